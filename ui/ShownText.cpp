#include "ui/ShownText.h"

#include <QToolTip>

#include "query/TextCodec.h"

namespace vistral::ui {
namespace {

// A character takes at most 4 bytes of UTF-8, so this many bytes hold more
// characters than a cell shows, in either reading.
constexpr std::size_t kBytesRead = 4 * static_cast<std::size_t>(kLongestCellText) + 4;

bool IsContinuation(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

ShownText ShownText::FromServer(std::string_view bytes) {
    return ShownText(FromUtf8(DisplayUtf8(bytes)));
}

ShownText ShownText::FromPlayerName(std::string_view bytes) {
    return ShownText(FromUtf8(DisplayName(bytes)));
}

ShownText ShownText::FromCell(std::string_view bytes) {
    std::string_view head = bytes.substr(0, kBytesRead);
    // A UTF-8 character cut in two would make the head read as Windows-1251.
    for (int back = 0; back < 3 && head.size() < bytes.size() && !head.empty() &&
                       IsContinuation(bytes[head.size()]);
         ++back) {
        head.remove_suffix(1);
    }
    QString text = FromUtf8(DisplayUtf8(head));
    qsizetype end = 0;
    for (int shown = 0; shown < kLongestCellText && end < text.size(); ++shown) {
        end += text.at(end).isHighSurrogate() && end + 1 < text.size() ? 2 : 1;
    }
    if (end == text.size() && head.size() == bytes.size()) {
        return ShownText(std::move(text));
    }
    text.truncate(end);
    return ShownText(text + QChar(0x2026));
}

ShownText ShownText::FromText(const QString& text) {
    QString shown;
    shown.reserve(text.size());
    for (const char32_t c : text.toUcs4()) {
        if (c != U'\n' && c != U'\r' && IsShownAsMark(c)) {
            shown += QChar(static_cast<char16_t>(kShownForControl));
        } else {
            shown += QString::fromUcs4(&c, 1);
        }
    }
    return ShownText(std::move(shown));
}

ShownText ShownText::Fill(const QString& format, std::initializer_list<ShownText> parts) {
    // One pass, so a "%2" a server put in the first part stays as it is.
    QString text;
    for (qsizetype i = 0; i < format.size(); ++i) {
        if (format[i] == QLatin1Char('%') && i + 1 < format.size() && format[i + 1].isDigit()) {
            const int n = format[i + 1].digitValue();
            if (n >= 1 && static_cast<std::size_t>(n) <= parts.size()) {
                text += (parts.begin() + (n - 1))->text_;
                ++i;
                continue;
            }
        }
        text += format[i];
    }
    return FromText(text);
}

ShownText ShownText::operator+(const ShownText& other) const {
    return ShownText(text_ + other.text_);
}

QString ShownText::MenuText() const {
    QString text = text_;
    return text.replace(QLatin1Char('&'), QLatin1String("&&"));
}

QString ShownText::Rich() const {
    QString lines = text_;
    lines.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    lines.replace(QLatin1String("\n\r"), QLatin1String("\n"));
    lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // Kept on its lines with its runs of blanks, as a plain tip would be; the
    // <p> makes Qt read it as rich text even when nothing in it needed escaping.
    return QStringLiteral("<p style='white-space:pre'>") +
           lines.toHtmlEscaped().replace(QLatin1Char('\n'), QLatin1String("<br>")) +
           QStringLiteral("</p>");
}

QString ShownText::Markup() const {
    return text_.toHtmlEscaped();
}

void ShowTip(const QPoint& globalPos, const ShownText& text, QWidget* widget, const QRect& area) {
    QToolTip::showText(globalPos, text.Rich(), widget, area);
}

}  // namespace vistral::ui
