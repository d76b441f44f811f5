#pragma once
// Line breaks as a box or a tip shows them: our texts and the program's first
// ones break lines with CR LF and LF CR alike.

#include <QString>

namespace vistral::app {

// `text` with every CR LF, LF CR, lone CR and lone LF as one LF.
QString OneLineBreak(const QString& text);

}  // namespace vistral::app
