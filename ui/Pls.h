#pragma once
// The details window: one server's players and rules in a grid, and a summary
// of six lines under it. Its width follows the grid's columns.

#include <QWidget>
#include <array>

class QFrame;
class QLabel;
class QTableWidget;

namespace vistral::ui {

// PSG's columns as designed: nick or rule, frags or value, and so on.
inline constexpr std::array<int, 4> kPSGDesignWidths{144, 49, 128, 75};

// The window's width for these column widths: each width plus its grid line,
// plus 29 for the scroll bar and the frame.
int DetailsWindowWidth(const std::array<int, 4>& columns);

class Tplrs : public QWidget {
    Q_OBJECT
  public:
    explicit Tplrs(QWidget* parent = nullptr);

    static constexpr int kDesignWidth = 430;
    static constexpr int kDesignHeight = 422;
    static constexpr int kPanelHeight = 111;
    static constexpr int kHeaderRowHeight = 18;
    static constexpr int kRowHeight = 15;
    static constexpr int kSummaryLines = 6;

    // The grid. Its header row is the horizontal header; the first data row is row 0.
    QTableWidget* PSG() const { return PSG_; }
    QFrame* Panel1() const { return Panel1_; }
    // Line 0 to 5 of the summary: Label1..Label6 and Label7..Label12.
    QLabel* CaptionLabel(int line) const { return captions_.at(static_cast<std::size_t>(line)); }
    QLabel* ValueLabel(int line) const { return values_.at(static_cast<std::size_t>(line)); }

    std::array<int, 4> ColumnWidths() const;
    // Fixes the window's width to DetailsWindowWidth of the current columns,
    // so that only its height can be changed by the user.
    void ApplyWidthRule();

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void LayOut();

    QTableWidget* PSG_;
    QFrame* Panel1_;
    std::array<QLabel*, kSummaryLines> captions_{};
    std::array<QLabel*, kSummaryLines> values_{};
};

}  // namespace vistral::ui
