#include "app/LineBreaks.h"

namespace vistral::app {

QString OneLineBreak(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != QLatin1Char('\n') && c != QLatin1Char('\r')) {
            out += c;
            continue;
        }
        out += QLatin1Char('\n');
        // The other half of a pair, in either order, belongs to the same break.
        const QChar other = c == QLatin1Char('\n') ? QLatin1Char('\r') : QLatin1Char('\n');
        if (i + 1 < text.size() && text[i + 1] == other) {
            ++i;
        }
    }
    return out;
}

}  // namespace vistral::app
