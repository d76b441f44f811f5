#pragma once
// Editing the watch list: the check a typed address must pass, the form an
// entry is kept in, and the add, edit and delete of the Monitor tab. No window:
// the handlers ask and show, these functions decide and say what to show.
//
// The window thread is the watch list's only writer. Each change is worked out
// on a copy and handed to the list in one step, so the scan and refresh threads
// see the list wholly before or wholly after it.

#include <array>
#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "query/IPWork.h"
#include "query/NameCache.h"
#include "query/Packets.h"
#include "query/StringList.h"

namespace vistral {

// The default server port as the text a typed address would hold.
inline constexpr auto kDefaultPortDigits = [] {
    std::array<char, 6> digits{};  // up to 65535, and the terminating zero
    std::size_t length = 0;
    for (unsigned rest = kDefaultServerPort; rest != 0; rest /= 10) {
        ++length;
    }
    for (unsigned rest = kDefaultServerPort; rest != 0; rest /= 10) {
        digits[--length] = static_cast<char>('0' + rest % 10);
    }
    return digits;
}();
inline constexpr std::string_view kDefaultPortText{kDefaultPortDigits.data()};

// The port text of a typed address: its second field at ':' when it has
// exactly two fields, else the default port (no colon, or more than one).
std::string TypedPort(std::string_view typed);
// The host text of a typed address: its first field at ':'.
std::string TypedHost(std::string_view typed);

// True when the host resolves to a dotted address of four whole numbers a.b.c.d
// with a in 1..254, b and c at most 255 and d at most 254, and the port is a
// whole number in 1..65534.
bool CheckMonitorEntry(std::string_view typed, const HostResolver& resolve = ResolveHost);

// The stored form: the host as typed, ":", the port written without leading
// zeros. Nothing when the port text is not a whole number.
std::optional<std::string> StoredMonitorEntry(std::string_view typed);

// Appends the stored form unless an entry equal to it (letter case counts) is
// already there. True when it was appended.
bool AddMonitorEntry(std::vector<std::string>& entries, std::string_view typed);
bool AddMonitorEntry(StringList& monitor, std::string_view typed);

// How long the window waits for a name look-up before taking it as failed.
inline constexpr std::chrono::milliseconds kResolveBound{2000};

// The address of `host` through `names`, the one bounded place for look-ups
// (a few threads, answers kept a while); empty when no answer came within
// `timeout`. A look-up still running when this gives up ends on its own.
std::string BoundedResolve(std::string_view host, std::chrono::milliseconds timeout = kResolveBound,
                           NameCache& names = HostNames());

// A resolver for the window: BoundedResolve with `timeout`.
HostResolver BoundedResolver(std::chrono::milliseconds timeout = kResolveBound);

// What a change asks of the window.
enum class WatchListNotice {
    None,
    InputError,  // sInputError in a plain message box
};

struct WatchListOutcome {
    WatchListNotice notice = WatchListNotice::None;
    bool cycleSoon = false;  // the cycle timer to 500 ms: ScanCycle::WatchListChanged()
    bool operator==(const WatchListOutcome&) const = default;
};

// The add prompt answered `typed` ("" for Cancel). Empty: nothing happens.
// Otherwise an accepted text is added, a refused one reported; either way the
// list is sorted and the cycle comes soon.
WatchListOutcome AddToWatchList(StringList& monitor, std::string_view typed,
                                const HostResolver& resolve = ResolveHost);

// The Monitor grid shows `shown` for the entry at `position` of the list (its
// rows below the header are the list in order), and the edit prompt answered
// `typed` (`shown` itself for Cancel). An accepted text replaces the entry and
// the list is sorted; a refused one changes nothing. When the grid is older
// than the list and `position` no longer holds `shown`, the first entry equal
// to `shown` is the one replaced; when there is none, the text is only added.
WatchListOutcome EditInWatchList(StringList& monitor, std::size_t position, std::string_view shown,
                                 std::string_view typed, const HostResolver& resolve = ResolveHost);

// The user confirmed deleting `shown`: the first entry equal to it goes, the
// order of the others stays. Nothing happens when there is none.
WatchListOutcome DeleteFromWatchList(StringList& monitor, std::string_view shown);

}  // namespace vistral
