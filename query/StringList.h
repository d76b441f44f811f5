#pragma once
// A list of texts shared between threads. Every operation is atomic with
// respect to the others; readers get a copy.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace vistral {

class StringList {
  public:
    using Key = std::string_view (*)(std::string_view);

    void Add(std::string entry);
    void Assign(std::vector<std::string> entries);
    void Clear();
    void Sort();  // the standard order
    std::size_t Size() const;
    std::vector<std::string> Snapshot() const;

    // Sorts the entries, hands them over and leaves the list empty, in one step.
    std::vector<std::string> TakeSorted();

    // Moves `from`'s entries here and leaves `from` empty, in one step. They are
    // not sorted here: a reader sees them in the standard order (Snapshot sorts
    // its copy), so the caller's thread pays only for the move.
    void TakeUnsorted(StringList& from);

    // When an entry has the same key as `entry` (compared exactly), the first
    // such entry is removed, `entry` appended and the list sorted; otherwise
    // `entry` is only appended. Entries are found through an index by key, and
    // the sort is left to whoever looks at the list next: what they see is the
    // same. `keep`, when given, may carry into `entry` what the replaced entry
    // knew and it does not.
    using Keep = bool (*)(std::string_view replaced, std::string& entry);
    void InsertOrReplace(std::string entry, Key key, Keep keep = nullptr);

  private:
    std::string_view KeyAt(std::size_t position) const { return indexKey_(entries_[position]); }
    void SortLocked();
    void ForgetIndexLocked();
    void IndexLocked(Key key);
    // The slot of `key` in index_: the one holding its entry, else the free
    // one where it would go.
    std::size_t SlotLocked(std::string_view key) const;
    // Adds entries_[position] to the index unless its key is there already.
    void AddToIndexLocked(std::size_t position);

    mutable std::mutex mutex_;
    std::vector<std::string> entries_;
    // entries_[0, unsortedUntil_) are shown in the standard order, as if sorted
    // at the latest replace; the entries behind them stay in the order added.
    std::size_t unsortedUntil_ = 0;
    // The position of each key among entries_[0, indexed_), for `indexKey_`:
    // open addressing over positions plus one (0 is a free slot), found by the
    // key of the entry there, at most half full. Four bytes a slot and no key
    // copied; a position stays valid as the vector grows, where a view into an
    // entry would not (a short one lives inside it).
    std::vector<std::uint32_t> index_;
    Key indexKey_ = nullptr;
    std::size_t indexed_ = 0;
};

// Stores a server row in the list of found servers, keyed by its address; a
// row without a bots count keeps the one its server's previous row told.
void StoreServerRow(StringList& found, std::string row);

}  // namespace vistral
