#pragma once
// Servers the user waits on for a free slot: watched by their address cell,
// fed every refreshed grid, and reported once when a row shows room again.

#include <map>
#include <string>
#include <vector>

#include "scan/ServerGrid.h"

namespace vistral {

// A players cell "12 / 16" with fewer players than its maximum.
bool HasFreeSlot(std::string_view players);

class SlotWatch {
  public:
    // Watches the server with that address cell; `joinAtOnce` asks for the
    // join itself rather than only the news.
    void Watch(const std::string& address, bool joinAtOnce = false);
    void Unwatch(const std::string& address);
    bool Watched(const std::string& address) const;
    bool JoinsAtOnce(const std::string& address) const;

    struct Freed {
        GridRow row;  // the refreshed row that shows the free slot
        bool joinAtOnce = false;
    };
    // The watched servers among `rows` that show a free slot. Each is reported
    // once: its watch ends with the report. Rows of servers not watched, and
    // watched servers missing from `rows`, change nothing.
    std::vector<Freed> Refreshed(const std::vector<GridRow>& rows);

  private:
    std::map<std::string, bool> watched_;  // address cell -> join at once
};

}  // namespace vistral
