/*
 * Derives the sort keys first and the order from them, then one search text per data row.
 */
#include "ui/PreparedRows.h"

#include "ui/GridSortFilter.h"

namespace vistral::ui {

PreparedRows PrepareRows(const std::vector<GridRow>& content, GridSort sort) {
    PreparedRows prepared;
    if (sort.column >= 0) {
        prepared.sort = sort;
        prepared.sortKeys = SortKeys(content, sort);
        prepared.order = RowsInOrder(prepared.sortKeys, sort.descending);
    }
    // Row 0 is the header; the test keeps empty content from wrapping size() - 1 into a huge
    // reserve.
    prepared.searchTexts.reserve(content.empty() ? 0 : content.size() - 1);
    for (std::size_t r = 1; r < content.size(); ++r) {
        prepared.searchTexts.push_back(SearchText(content[r]));
    }
    return prepared;
}

}  // namespace vistral::ui
