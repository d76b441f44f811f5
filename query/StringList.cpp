#include "query/StringList.h"

#include <algorithm>
#include <utility>

#include "query/ServerRow.h"
#include "query/StandardOrder.h"

namespace vistral {

void StringList::Add(std::string entry) {
    const std::lock_guard lock(mutex_);
    entries_.push_back(std::move(entry));
}

void StringList::Assign(std::vector<std::string> entries) {
    const std::lock_guard lock(mutex_);
    entries_ = std::move(entries);
    sorted_ = 0;
}

void StringList::Clear() {
    const std::lock_guard lock(mutex_);
    entries_.clear();
    sorted_ = 0;
}

void StringList::Sort() {
    const std::lock_guard lock(mutex_);
    SortLocked();
}

std::size_t StringList::Size() const {
    const std::lock_guard lock(mutex_);
    return entries_.size();
}

std::vector<std::string> StringList::Snapshot() const {
    const std::lock_guard lock(mutex_);
    return entries_;
}

std::vector<std::string> StringList::TakeSorted() {
    const std::lock_guard lock(mutex_);
    SortLocked();
    sorted_ = 0;
    return std::exchange(entries_, {});
}

void StringList::InsertOrReplace(std::string entry, const Key& key) {
    const std::lock_guard lock(mutex_);
    const std::string_view wanted = key(entry);
    const auto found = std::find_if(entries_.begin(), entries_.end(),
                                    [&](const std::string& e) { return key(e) == wanted; });
    if (found == entries_.end()) {
        entries_.push_back(std::move(entry));
        return;
    }
    if (static_cast<std::size_t>(found - entries_.begin()) < sorted_) {
        --sorted_;
    }
    entries_.erase(found);
    entries_.push_back(std::move(entry));
    SortLocked();
}

void StringList::SortLocked() {
    // The sorted head stays; only the tail added since is sorted and merged in.
    const auto less = [](const std::string& a, const std::string& b) { return StandardLess(a, b); };
    const auto head = entries_.begin() + static_cast<std::ptrdiff_t>(sorted_);
    std::sort(head, entries_.end(), less);
    std::inplace_merge(entries_.begin(), head, entries_.end(), less);
    sorted_ = entries_.size();
}

void StoreServerRow(StringList& found, std::string row) {
    found.InsertOrReplace(std::move(row), [](std::string_view r) { return RowKey(r); });
}

}  // namespace vistral
