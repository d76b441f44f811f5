/*
 * Collects the shown columns' headers from the language texts, placing each at its column id's
 * index.
 */
#include "ui/GridColumns.h"

namespace vistral::ui {

GridHeaders GridHeadersIn(const app::InterfaceTexts& texts) {
    GridHeaders headers;
    for (const VisibleColumn& column : kColumnTable) {
        headers[static_cast<std::size_t>(column.id)] = (texts.*column.header).toStdString();
    }
    return headers;
}

}  // namespace vistral::ui
