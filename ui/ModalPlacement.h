#pragma once
// Where a modal box or dialog opens: above every window of the program. The
// details window stays on top of other windows, so a box that is merely
// owned by the main window would open hidden under it.

class QWidget;

namespace vistral::ui {

// The program's window a modal should stand over: the modal already open,
// else a shown window that stays on top, else the active window, else
// `fallback` (the main window).
QWidget* TopmostWindow(QWidget* fallback);

// Whether any shown window of the program but `except` stays on top.
bool AnyWindowStaysOnTop(const QWidget* except = nullptr);

// Readies `modal` (not yet shown) to open above every window of the program:
// owned by TopmostWindow for the window manager, and staying on top itself
// while any other window of the program does.
void PlaceAbove(QWidget& modal, QWidget* fallback);

}  // namespace vistral::ui
