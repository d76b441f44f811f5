#pragma once
// A list of texts shared between threads. Every operation is atomic with
// respect to the others; readers get a copy.

#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace vistral {

class StringList {
  public:
    using Key = std::function<std::string_view(std::string_view)>;

    void Add(std::string entry);
    void Assign(std::vector<std::string> entries);
    void Clear();
    void Sort();  // the standard order
    std::size_t Size() const;
    std::vector<std::string> Snapshot() const;

    // Sorts the entries, hands them over and leaves the list empty, in one step.
    std::vector<std::string> TakeSorted();

    // When an entry has the same key as `entry` (compared exactly), the first
    // such entry is removed, `entry` appended and the list sorted; otherwise
    // `entry` is only appended.
    void InsertOrReplace(std::string entry, const Key& key);

  private:
    void SortLocked();

    mutable std::mutex mutex_;
    std::vector<std::string> entries_;
    // entries_[0, sorted_) is known to be in the standard order.
    std::size_t sorted_ = 0;
};

// Stores a server row in the list of found servers, keyed by its address.
void StoreServerRow(StringList& found, std::string row);

}  // namespace vistral
