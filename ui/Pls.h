#pragma once
// The details window: one server's players and rules in a grid, and a summary
// of six lines under it; when asked, a chart of the server's last hour under
// that. Its width follows the grid's columns.

#include <QRect>
#include <QString>
#include <QWidget>
#include <array>
#include <vector>

#include "query/Details.h"
#include "ui/OuterHeight.h"

class QFrame;
class QLabel;
class QTableWidget;

namespace vistral::ui {

class ServerChart;

// PSG's columns as designed: nick or rule, frags or value, and so on.
inline constexpr std::array<int, 4> kPSGDesignWidths{144, 49, 128, 75};

// The window's width for these column widths: each width plus its grid line,
// plus 29 for the scroll bar and the frame.
int DetailsWindowWidth(const std::array<int, 4>& columns);

// "Server info: " or "Сервер инфо: " followed by the server's name.
QString DetailsCaption(bool russian, const QString& serverName);

// Everything runs on the window thread: the listener hands its decoded
// replies over before they reach ShowDetails.
class Tplrs : public QWidget {
    Q_OBJECT
  public:
    explicit Tplrs(QWidget* parent = nullptr);

    static constexpr int kDesignWidth = 430;
    static constexpr int kDesignHeight = 422;
    static constexpr int kDefaultHeight = 420;  // PHeight when nothing is stored
    static constexpr int kPanelHeight = 111;
    static constexpr int kHeaderRowHeight = 18;
    static constexpr int kRowHeight = 15;
    static constexpr int kSummaryLines = 6;
    // Kept between the window's bottom edge and the screen's.
    static constexpr int kScreenBottomRoom = 30;

    // The grid. Its header row is the horizontal header; the first data row is row 0.
    QTableWidget* PSG() const { return PSG_; }
    QFrame* Panel1() const { return Panel1_; }
    // Line 0 to 5 of the summary: Label1..Label6 and Label7..Label12.
    QLabel* CaptionLabel(int line) const { return captions_.at(static_cast<std::size_t>(line)); }
    QLabel* ValueLabel(int line) const { return values_.at(static_cast<std::size_t>(line)); }
    // The players and ping chart under the summary strip; hidden until asked for.
    ServerChart* Chart() const { return chart_; }
    bool ChartShown() const { return chartShown_; }
    // Shows or hides the chart: the window grows or shrinks by its height, so
    // the grid and the summary keep theirs.
    void SetChartShown(bool shown);

    // The stored outer height (PHeight) and column widths ("6" to "9"), held to what
    // the design and `area` (the screen's free area; by default that of the
    // window's screen) allow, then the width rule.
    void FormCreate(int height = kDefaultHeight,
                    const std::array<int, 4>& widths = kPSGDesignWidths, const QRect& area = {});

    // What is written back at close: the outer height without the chart, and
    // the four column widths.
    int PHeight() const;
    std::array<int, 4> ColumnWidths() const;

    // Fixes the window's width to DetailsWindowWidth of the current columns,
    // so that only its height can be changed by the user.
    void ApplyWidthRule();

    // One decoded value: `cells` as DetailsGridCells gives them (row 0 the
    // headers), texts as the server sent them. Replaces whatever was shown, so
    // a reply that comes again shows each player and rule once. `gameNote`, a
    // text of the program's own, follows the game line as it is.
    void ShowDetails(const std::vector<DetailsRow>& cells, const DetailsSummary& summary,
                     const QString& gameNote = {});
    // The value labels Label7..Label12 emptied.
    void EmptyValueLabels();
    // The previous server's rows gone: the header row over one empty row.
    void ResetDisplay();

    void SetServerCaption(bool russian, const QString& serverName);
    // A note put before the caption, such as that a reply came incomplete; an
    // empty one takes the last note away. A request's reset takes it away too.
    void SetCaptionNote(const QString& note);

    // Shows the window: centred over `mainWindow` at its first showing, where
    // it was left after that; moved up when its bottom edge is below the screen.
    void ShowOver(const QWidget* mainWindow);

  protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void FormShow();
    void FormResize();
    void PSGMouseUp();
    void LayOut();
    void SetCell(int row, int column, const QString& text);
    int ChartRoom() const;  // the chart's height while it shows, else 0

    QTableWidget* PSG_;
    QFrame* Panel1_;
    std::array<QLabel*, kSummaryLines> captions_{};
    std::array<QLabel*, kSummaryLines> values_{};
    ServerChart* chart_;
    bool chartShown_ = false;
    bool shownBefore_ = false;
    QString captionNote_;
    OuterHeight outerHeight_{*this};
};

}  // namespace vistral::ui
