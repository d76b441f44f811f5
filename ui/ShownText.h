#pragma once
// The one way a server's text reaches the screen. A server may send anything,
// markup included, and Qt reads whatever looks like markup as such in tips,
// labels and boxes (loading the files an <img> names); a notification's body is
// markup too. A ShownText is plain text with its control and direction
// characters made visible; it has no conversion to QString of its own, so every
// sink says which form it takes.

#include <QString>
#include <initializer_list>
#include <string_view>

#include "query/IPWork.h"

class QPoint;
class QRect;
class QWidget;

namespace vistral::ui {

// The most characters a cell shows: the longest watch-list entry that can be
// valid, a host name, ':' and a port. Nothing a server sends is that long.
inline constexpr int kLongestCellText = static_cast<int>(kLongestHostName) + 1 + 5;

class ShownText {
  public:
    ShownText() = default;

    // Bytes as a server sent them: valid UTF-8 as such, else Windows-1251.
    static ShownText FromServer(std::string_view bytes);
    // A player's name: as FromServer, or a mark where it would show nothing.
    static ShownText FromPlayerName(std::string_view bytes);
    // A grid cell's bytes: as FromServer, and a longer text shows its first
    // kLongestCellText characters and an ellipsis; only its first bytes are
    // read, so a huge entry costs no more than a short one.
    static ShownText FromCell(std::string_view bytes);
    // A text as a view shows it (a cell's display text), or one of the
    // program's own texts: control characters are made visible, except the
    // line breaks the program's own texts hold.
    static ShownText FromText(const QString& text);

    // The program's text `format` with %1, %2, … filled by `parts` in one pass.
    static ShownText Fill(const QString& format, std::initializer_list<ShownText> parts);
    ShownText operator+(const ShownText& other) const;

    bool IsEmpty() const { return text_.isEmpty(); }

    // For what never reads markup: an item view's cell, a label or box told
    // Qt::PlainText, a window title, a line edit, the clipboard, an accessible name.
    const QString& Plain() const { return text_; }
    // For a tip, which takes anything that looks like markup as such: escaped,
    // its blanks and line breaks kept, and sure to be read as rich text.
    QString Rich() const;
    // For a desktop notification's body: &, <, > and quotes as entities.
    QString Markup() const;
    // For a menu item, which takes '&' as the mark of its key: every '&' doubled.
    QString MenuText() const;

    bool operator==(const ShownText&) const = default;

  private:
    explicit ShownText(QString text) : text_(std::move(text)) {}
    QString text_;
};

// Shows `text` as the tip of `area` in `widget`, as QToolTip::showText would.
void ShowTip(const QPoint& globalPos, const ShownText& text, QWidget* widget, const QRect& area);

}  // namespace vistral::ui
