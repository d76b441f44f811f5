/*
 * Keeps a mutex-guarded vector of texts whose sorting is put off: unsortedUntil_ marks the head
 * that readers must see in standard order, and Snapshot and TakeSorted sort it when the list is
 * read. InsertOrReplace finds an earlier entry through a hash index, which is brought up to date
 * only there. The index stores positions, so whatever reorders or drops entries must also reset
 * it. Methods ending in Locked expect mutex_ to be held already.
 */
#include "query/StringList.h"

#include <algorithm>
#include <functional>
#include <utility>

#include "query/ServerRow.h"
#include "query/StandardOrder.h"

namespace vistral {
namespace {

void SortHead(std::vector<std::string>& entries, std::size_t count) {
    std::sort(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(count),
              [](const std::string& a, const std::string& b) { return StandardLess(a, b); });
}

}  // namespace

// The entry lands behind unsortedUntil_ and keeps its place until a later sort or replace;
// IndexLocked picks it up when next needed.
void StringList::Add(std::string entry) {
    const std::lock_guard lock(mutex_);
    entries_.push_back(std::move(entry));
}

void StringList::Assign(std::vector<std::string> entries) {
    const std::lock_guard lock(mutex_);
    entries_ = std::move(entries);
    unsortedUntil_ = 0;
    ForgetIndexLocked();
}

void StringList::Clear() {
    const std::lock_guard lock(mutex_);
    entries_.clear();
    unsortedUntil_ = 0;
    ForgetIndexLocked();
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
    std::vector<std::string> copy = entries_;
    // Only the copy is reordered, so the positions held in the index stay right.
    SortHead(copy, unsortedUntil_);
    return copy;
}

std::vector<std::string> StringList::TakeSorted() {
    const std::lock_guard lock(mutex_);
    SortLocked();
    return std::exchange(entries_, {});
}

void StringList::TakeUnsorted(StringList& from) {
    // Locking the same mutex twice below would be undefined behaviour.
    if (&from == this) {
        return;
    }
    // Takes both mutexes without deadlock, even when two threads move entries in opposite
    // directions.
    const std::scoped_lock lock(mutex_, from.mutex_);
    entries_ = std::exchange(from.entries_, {});
    from.unsortedUntil_ = 0;
    from.ForgetIndexLocked();
    unsortedUntil_ = entries_.size();
    ForgetIndexLocked();
}

void StringList::InsertOrReplace(std::string entry, Key key, Keep keep) {
    const std::lock_guard lock(mutex_);
    IndexLocked(key);
    // An empty table must not reach SlotLocked, whose mask would wrap round from 0 - 1.
    const std::uint32_t found = index_.empty() ? 0 : index_[SlotLocked(key(entry))];
    if (found == 0) {
        // Indexed once in place: the index reads the key from the entry.
        entries_.push_back(std::move(entry));
        AddToIndexLocked(indexed_);
        ++indexed_;
        return;
    }
    // Removing the old entry, appending the new one and sorting shows the same
    // as replacing it where it stands and sorting everything up to here later.
    std::string& replaced = entries_[found - 1];
    // Must run before the move below, while the old text still exists, and must leave the key of
    // `entry` unchanged, as the index keeps pointing here.
    if (keep != nullptr) {
        keep(replaced, entry);
    }
    replaced = std::move(entry);
    unsortedUntil_ = entries_.size();
}

void StringList::SortLocked() {
    SortHead(entries_, entries_.size());
    unsortedUntil_ = 0;
    ForgetIndexLocked();  // positions moved
}

void StringList::ForgetIndexLocked() {
    index_.clear();
    indexed_ = 0;
}

void StringList::IndexLocked(Key key) {
    if (key != indexKey_) {
        ForgetIndexLocked();
        indexKey_ = key;
    }
    // Entries added another way since: the first of a key is the one replaced.
    for (; indexed_ < entries_.size(); ++indexed_) {
        AddToIndexLocked(indexed_);
    }
}

std::size_t StringList::SlotLocked(std::string_view key) const {
    const std::size_t mask = index_.size() - 1;
    // Sizes are powers of two, so the mask picks a slot: with 16 slots, hash 35 starts at 3, and a
    // probe past 15 wraps to 0. The free half ends the search.
    std::size_t slot = std::hash<std::string_view>{}(key)&mask;
    while (index_[slot] != 0 && KeyAt(index_[slot] - 1) != key) {
        slot = (slot + 1) & mask;
    }
    return slot;
}

void StringList::AddToIndexLocked(std::size_t position) {
    // With 16 slots, position 7 still fits (8 * 2 = 16), while position 8 (18) doubles the table
    // to 32.
    if ((position + 1) * 2 > index_.size()) {
        // Twice the room, and the positions so far placed again.
        std::vector<std::uint32_t> old = std::move(index_);
        index_.assign(std::max<std::size_t>(16, old.size() * 2), 0);
        for (const std::uint32_t held : old) {
            if (held != 0) {
                index_[SlotLocked(KeyAt(held - 1))] = held;
            }
        }
    }
    std::uint32_t& slot = index_[SlotLocked(KeyAt(position))];
    // A taken slot means a duplicate key, and the earlier position stays.
    if (slot == 0) {
        slot = static_cast<std::uint32_t>(position + 1);
    }
}

void StoreServerRow(StringList& found, std::string row) {
    found.InsertOrReplace(std::move(row), &RowKey,
                          [](std::string_view replaced, std::string& replacing) {
                              return KeepBotsCount(replaced, replacing);
                          });
}

}  // namespace vistral
