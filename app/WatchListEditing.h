#pragma once
// The Monitor tab's add, edit and delete as the main window runs them: the
// prompts and the message, around the watch-list editor of the scan folder.
// Each returns true when the cycle should come soon (ScanCycle::WatchListChanged).

#include <cstddef>
#include <string>

#include "app/Lang.h"
#include "app/Prompts.h"
#include "query/StringList.h"
#include "scan/WatchListEditor.h"

class QTableView;

namespace vistral::app {}  // namespace vistral::app
namespace vistral::ui {
class ServerGridModel;
}  // namespace vistral::ui
namespace vistral::app {
using ui::ServerGridModel;

// The Monitor grid's row shown selected (ui::HighlightedRow): its place in the
// watch list, the grid's rows being the list in order, and its column 0 as
// stored. With no row shown selected the entry is empty: nothing to act on.
struct MonitorSelection {
    std::size_t position = 0;
    std::string entry;
};
MonitorSelection SelectedMonitorEntry(const QTableView& sg2, const ServerGridModel& model);

// Addserver1Click.
bool AddServer(Prompts& prompts, const InterfaceTexts& texts, StringList& monitor,
               const HostResolver& resolve = BoundedResolver());

// Edit1Click.
bool EditServer(Prompts& prompts, const InterfaceTexts& texts, StringList& monitor,
                const MonitorSelection& selected, const HostResolver& resolve = BoundedResolver());

// Deleteserver1Click.
bool DeleteServer(Prompts& prompts, const InterfaceTexts& texts, StringList& monitor,
                  const MonitorSelection& selected);

}  // namespace vistral::app
