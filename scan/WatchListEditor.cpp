/*
 * Checks what the user types for the watch list and applies additions, edits and deletions to it.
 * Each change works on a snapshot of the entries and hands the whole result back with Assign. The
 * outcome tells the caller whether to show an input error and whether a new cycle should come
 * soon. The look-up serves only the check: the stored entry keeps the host as typed, not the
 * address it resolved to.
 */
#include "scan/WatchListEditor.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "query/StringWork.h"
#include "scan/ScanTargets.h"
#include "scan/WholeNumber.h"

namespace vistral {
namespace {

// Sorts in the list's standard order and hands the entries over in one step.
void AssignSorted(StringList& monitor, std::vector<std::string> entries) {
    // A local StringList does the sorting, so `monitor` is not given the entries unsorted.
    StringList staged;
    staged.Assign(std::move(entries));
    monitor.Assign(staged.TakeSorted());
}

}  // namespace

// A text without exactly two fields, such as a bare host, gets the default port.
std::string TypedPort(std::string_view typed) {
    return FieldCount(typed, ':') == 2 ? ExtractField(typed, 2, ':')
                                       : std::string(kDefaultPortText);
}

std::string TypedHost(std::string_view typed) {
    return ExtractField(typed, 1, ':');
}

bool CheckMonitorEntry(std::string_view typed, const HostResolver& resolve) {
    const std::string port = TypedPort(typed);
    const std::string address = resolve(TypedHost(typed));
    if (address.empty() || FieldCount(address, '.') != 4) {
        return false;
    }
    // Only the first number and the port have a lower bound; a dotted address
    // from the look-up has no negative numbers anyway.
    constexpr long long kNoLowerBound = std::numeric_limits<long long>::min();
    return WholeNumberWithin(ExtractField(address, 1, '.'), 1, 254) &&
           WholeNumberWithin(ExtractField(address, 2, '.'), kNoLowerBound, 255) &&
           WholeNumberWithin(ExtractField(address, 3, '.'), kNoLowerBound, 255) &&
           WholeNumberWithin(ExtractField(address, 4, '.'), kNoLowerBound, 254) &&
           WholeNumberWithin(port, 1, 65534);
}

// The port goes through a number and back, so two spellings that read as the same number give the
// same entry and the duplicate test can match them.
std::optional<std::string> StoredMonitorEntry(std::string_view typed) {
    const auto port = WholeNumber(TypedPort(typed));
    if (!port) {
        return std::nullopt;
    }
    return TypedHost(typed) + ":" + std::to_string(*port);
}

// Returns false and leaves `entries` as it was for an unreadable port or a duplicate. Entries are
// compared as text, so a host name and its address count as two.
bool AddMonitorEntry(std::vector<std::string>& entries, std::string_view typed) {
    auto entry = StoredMonitorEntry(typed);
    if (!entry || std::find(entries.begin(), entries.end(), *entry) != entries.end()) {
        return false;
    }
    entries.push_back(std::move(*entry));
    return true;
}

// Appends without looking up the host and without sorting; `monitor` is assigned only when the
// entry is new.
bool AddMonitorEntry(StringList& monitor, std::string_view typed) {
    std::vector<std::string> entries = monitor.Snapshot();
    if (!AddMonitorEntry(entries, typed)) {
        return false;
    }
    monitor.Assign(std::move(entries));
    return true;
}

std::string BoundedResolve(std::string_view host, std::chrono::milliseconds timeout,
                           NameCache& names) {
    const std::string name(host);
    // The wait has to come before Lookup, which reads the answer from the same cache.
    names.Await({name}, timeout);
    return names.Lookup(name);
}

HostResolver BoundedResolver(std::chrono::milliseconds timeout) {
    // The timeout is captured by value, so the resolver can outlive this call.
    return [timeout](std::string_view host) { return BoundedResolve(host, timeout); };
}

WatchListOutcome AddToWatchList(StringList& monitor, std::string_view typed,
                                const HostResolver& resolve) {
    if (typed.empty()) {
        return {};
    }
    WatchListOutcome outcome{.cycleSoon = true};
    const bool accepted = CheckMonitorEntry(typed, resolve);
    // Read after the check, whose look-up may take a while, so that changes made to the list
    // meanwhile are kept.
    std::vector<std::string> entries = monitor.Snapshot();
    if (accepted) {
        // The result is not needed: a duplicate raises no notice, and the list is sorted either
        // way.
        AddMonitorEntry(entries, typed);
    } else {
        outcome.notice = WatchListNotice::InputError;
    }
    // A refused text still leaves the list sorted.
    AssignSorted(monitor, std::move(entries));
    return outcome;
}

WatchListOutcome EditInWatchList(StringList& monitor, std::size_t position, std::string_view shown,
                                 std::string_view typed, const HostResolver& resolve) {
    if (shown.empty() || typed.empty()) {
        return {};
    }
    if (!CheckMonitorEntry(typed, resolve)) {
        return {.notice = WatchListNotice::InputError};
    }
    std::vector<std::string> entries = monitor.Snapshot();
    auto edited = entries.end();
    // The position counts only while it still holds the shown text. If the list has shifted since,
    // the first equal entry is taken instead.
    if (position < entries.size() && entries[position] == shown) {
        edited = entries.begin() + static_cast<std::ptrdiff_t>(position);
    } else {
        edited = std::find(entries.begin(), entries.end(), shown);
    }
    if (edited != entries.end()) {
        entries.erase(edited);
    }
    // Added after the erase, so that an entry edited to its own text is not refused as a duplicate
    // and then lost. When the shown entry is already gone, the typed one is still added.
    AddMonitorEntry(entries, typed);
    AssignSorted(monitor, std::move(entries));
    return {.cycleSoon = true};
}

WatchListOutcome DeleteFromWatchList(StringList& monitor, std::string_view shown) {
    if (shown.empty()) {
        return {};
    }
    std::vector<std::string> entries = monitor.Snapshot();
    const auto found = std::find(entries.begin(), entries.end(), shown);
    if (found == entries.end()) {
        return {};
    }
    entries.erase(found);
    // Removing one entry keeps the order of the others, so no sort is needed.
    monitor.Assign(std::move(entries));
    return {.cycleSoon = true};
}

}  // namespace vistral
