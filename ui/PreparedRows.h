#pragma once
// What a server grid needs of a refresh's rows besides their cells: the keys
// its sorted column orders by and the texts its filter searches. The refresh
// thread works them out with the rows, so that the window thread only swaps
// them in; a grid given none (or keys of another sort) makes its own.

#include <QString>
#include <cstdint>
#include <vector>

#include "scan/ServerGrid.h"

namespace vistral::ui {

// How a grid is sorted: its column (-1 for the standard order), whether the
// players count the humans alone, and which way.
struct GridSort {
    int column = -1;
    bool botsApart = false;
    bool descending = false;
    bool operator==(const GridSort&) const = default;
};

struct PreparedRows {
    GridSort sort;                        // what sortKeys and order were made for
    std::vector<std::uint64_t> sortKeys;  // SortKeys of sort; empty without a column
    std::vector<int> order;               // RowsInOrder of sortKeys; empty without a column
    std::vector<QString> searchTexts;     // SearchText of each data row
};

// For the data rows of `content` (the header row first), off the window thread.
PreparedRows PrepareRows(const std::vector<GridRow>& content, GridSort sort);

}  // namespace vistral::ui
