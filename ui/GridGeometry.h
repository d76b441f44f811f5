#pragma once
// The shape of the two server grids, in one place: column widths, row and
// header heights, the room of the scroll bar, and the main window's width that
// follows from them. The window, the drawing and the mouse handling all read it.

#include <array>
#include <cstddef>
#include <span>

#include "ui/GridColumns.h"

namespace vistral::ui {

// The shown columns as designed; a stored width leaves out the grid line after it.
inline constexpr std::array<int, kVisibleColumns> kGridDesignWidths = [] {
    std::array<int, kVisibleColumns> widths{};
    for (std::size_t i = 0; i < widths.size(); ++i) {
        widths[i] = kColumnTable[i].designWidth;
    }
    return widths;
}();

// A view's section holds a column (or a row) and the grid line after it.
inline constexpr int kGridLine = 1;
inline constexpr int kCellHeight = 17;
inline constexpr int kRowSection = kCellHeight + kGridLine;  // rows and the header
// The vertical scroll bar; the main window keeps exactly this room beside the columns.
inline constexpr int kScrollBarWidth = 16;

// Positions of the pictures and texts within a cell, from its left and top;
// the drawing and the tips read them.
inline constexpr int kTextOffset = 2;   // the standard text, from the left and from the top
inline constexpr int kPictureLeft = 2;  // the picture before the text
inline constexpr int kTextAfterPicture = 18;
inline constexpr int kSecureFromRight = 34;  // column 0's two pictures at its right end
inline constexpr int kSystemFromRight = 17;

// The main window's width for the shown columns as stored: each with its grid
// line, plus the scroll bar.
constexpr int MainWindowWidth(std::span<const int> columns) {
    int width = kScrollBarWidth;
    for (const int column : columns) {
        width += column + kGridLine;
    }
    return width;
}

}  // namespace vistral::ui
