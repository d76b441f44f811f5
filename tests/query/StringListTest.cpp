#include "query/StringList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>

#include "query/ServerRow.h"
#include "query/StandardOrder.h"
#include "query/StringWork.h"

namespace vistral {
namespace {

ServerRow Row(std::string address, std::string name) {
    ServerFields fields;
    fields.texts.fill("x");
    fields[Field::Address] = std::move(address);
    fields[Field::Name] = std::move(name);
    return JoinServerRow(fields);
}

// "address=name" for each row of `rows`.
std::vector<std::string> Names(const std::vector<std::string>& rows) {
    std::vector<std::string> names;
    for (const auto& row : rows) {
        names.push_back(RowField(row, Field::Address) + "=" + RowField(row, Field::Name));
    }
    return names;
}

// One step on the list: store a row ("address=name"), add a plain entry the
// same way, or take the sorted list.
struct Step {
    enum { Store, Add, Take } what;
    std::string row;  // address=name
};

ServerRow RowOf(const std::string& text) {
    const auto eq = text.find('=');
    return Row(text.substr(0, eq), text.substr(eq + 1));
}

TEST(StoreServerRow, OrderAndReplaceRules) {
    using S = Step;
    struct Case {
        const char* what;
        std::vector<Step> steps;
        std::vector<std::string> shown;  // the list as a reader sees it afterwards
    };
    const Case cases[] = {
        {"new addresses are appended in arrival order",
         {{S::Store, "127.0.0.4:27015=a"},
          {S::Store, "127.0.0.10:27015=b"},
          {S::Store, "127.0.0.2:27015=c"}},
         {"127.0.0.4:27015=a", "127.0.0.10:27015=b", "127.0.0.2:27015=c"}},
        {"a later row of the same address replaces the earlier and sorts the list",
         {{S::Store, "127.0.0.4:27015=old"},
          {S::Store, "127.0.0.5:27015=b"},
          {S::Store, "127.0.0.10:27015=c"},
          {S::Store, "127.0.0.4:27015=new"}},
         {"127.0.0.10:27015=c", "127.0.0.4:27015=new", "127.0.0.5:27015=b"}},
        {"rows after a replace stay behind the sorted ones in arrival order",
         {{S::Store, "127.0.0.9:27015=a"},
          {S::Store, "127.0.0.3:27015=b"},
          {S::Store, "127.0.0.9:27015=a2"},
          {S::Store, "127.0.0.8:27015=c"},
          {S::Store, "127.0.0.1:27015=d"}},
         {"127.0.0.3:27015=b", "127.0.0.9:27015=a2", "127.0.0.8:27015=c", "127.0.0.1:27015=d"}},
        {"replacing a row that came after the last sort sorts them all",
         {{S::Store, "127.0.0.9:27015=a"},
          {S::Store, "127.0.0.9:27015=a2"},
          {S::Store, "127.0.0.8:27015=c"},
          {S::Store, "127.0.0.1:27015=d"},
          {S::Store, "127.0.0.8:27015=c2"}},
         {"127.0.0.1:27015=d", "127.0.0.8:27015=c2", "127.0.0.9:27015=a2"}},
        {"the third row of an address replaces the second",
         {{S::Store, "127.0.0.2:27015=1"},
          {S::Store, "127.0.0.1:27015=x"},
          {S::Store, "127.0.0.2:27015=2"},
          {S::Store, "127.0.0.2:27015=3"}},
         {"127.0.0.1:27015=x", "127.0.0.2:27015=3"}},
        {"keys are compared exactly: case and port count",
         {{S::Store, "HOST:1=a"},
          {S::Store, "host:1=b"},
          {S::Store, "127.0.0.1:2701=c"},
          {S::Store, "127.0.0.1:27015=d"}},
         {"HOST:1=a", "host:1=b", "127.0.0.1:2701=c", "127.0.0.1:27015=d"}},
        {"a taken list starts again empty, with nothing of the rows before",
         {{S::Store, "127.0.0.1:27015=a"},
          {S::Store, "127.0.0.2:27015=b"},
          {S::Take, ""},
          {S::Store, "127.0.0.2:27015=b2"},
          {S::Store, "127.0.0.3:27015=c"},
          {S::Store, "127.0.0.2:27015=b3"}},
         {"127.0.0.2:27015=b3", "127.0.0.3:27015=c"}},
        {"an entry added without a key check is replaced like a stored one",
         {{S::Add, "127.0.0.5:27015=a"},
          {S::Store, "127.0.0.4:27015=b"},
          {S::Store, "127.0.0.5:27015=a2"}},
         {"127.0.0.4:27015=b", "127.0.0.5:27015=a2"}},
        {"of two entries added with one key, the first is replaced",
         {{S::Add, "127.0.0.5:27015=a"},
          {S::Add, "127.0.0.5:27015=b"},
          {S::Store, "127.0.0.5:27015=c"}},
         {"127.0.0.5:27015=b", "127.0.0.5:27015=c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StringList found;
        for (const Step& step : c.steps) {
            switch (step.what) {
                case S::Store:
                    StoreServerRow(found, RowOf(step.row));
                    break;
                case S::Add:
                    found.Add(RowOf(step.row));
                    break;
                case S::Take:
                    found.TakeSorted();
                    break;
            }
        }
        EXPECT_EQ(Names(found.Snapshot()), c.shown);
        EXPECT_EQ(found.Size(), c.shown.size());
        // The tick's copy is the same rows in the standard order.
        std::vector<std::string> sorted = c.shown;
        std::sort(sorted.begin(), sorted.end(), [](const std::string& a, const std::string& b) {
            return StandardLess(RowOf(a), RowOf(b));
        });
        // Taken unsorted into another list, a reader of that list sees the same;
        // the list taken from is empty and stores afresh.
        StringList twin;
        for (const Step& step : c.steps) {
            step.what == S::Add     ? twin.Add(RowOf(step.row))
            : step.what == S::Store ? StoreServerRow(twin, RowOf(step.row))
                                    : static_cast<void>(twin.TakeSorted());
        }
        StringList shown;
        shown.Assign({Row("127.0.0.1:1", "stale")});
        shown.TakeUnsorted(twin);
        EXPECT_EQ(Names(shown.Snapshot()), sorted);
        EXPECT_EQ(twin.Size(), 0u);
        StoreServerRow(twin, RowOf(c.shown.front()));
        StoreServerRow(twin, RowOf(c.shown.front()));
        EXPECT_EQ(Names(twin.Snapshot()), std::vector<std::string>{c.shown.front()});
        EXPECT_EQ(Names(found.TakeSorted()), sorted);
        EXPECT_EQ(found.Size(), 0u);
    }
}

TEST(StoreServerRow, AssignedAndSortedListsAreReplacedAtTheirNewPositions) {
    StringList found;
    found.Assign({Row("127.0.0.9:27015", "a"), Row("127.0.0.1:27015", "b")});
    StoreServerRow(found, Row("127.0.0.9:27015", "a2"));
    found.Sort();  // moves the rows the index knew
    StoreServerRow(found, Row("127.0.0.1:27015", "b2"));
    EXPECT_EQ(Names(found.Snapshot()),
              (std::vector<std::string>{"127.0.0.1:27015=b2", "127.0.0.9:27015=a2"}));
}

// Two rows from each of 10,000 servers, the second replacing the first, in the
// arrival order of a sweep's replies: every server keeps exactly one row, the later.
TEST(StoreServerRow, KeepsOneRowPerAddressForTenThousandServers) {
    StringList found;
    constexpr int kServers = 10000;
    const auto address = [](int i) {
        return "127.1." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1) + ":27015";
    };
    for (int i = 0; i < kServers; ++i) {
        StoreServerRow(found, Row(address(i), "first"));
        if (i >= 100) {  // the second reply of a server comes a little later
            StoreServerRow(found, Row(address(i - 100), "second"));
        }
    }
    for (int i = kServers - 100; i < kServers; ++i) {
        StoreServerRow(found, Row(address(i), "second"));
    }
    const auto rows = found.TakeSorted();
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(kServers));
    EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end(), StandardLess));
    std::size_t second = 0;
    for (const auto& row : rows) {
        second += RowField(row, Field::Name) == "second";
    }
    EXPECT_EQ(second, static_cast<std::size_t>(kServers));
    EXPECT_EQ(found.Size(), 0u);
}

// The text before '=': short entries whose keys live inside the string itself.
std::string_view BeforeEquals(std::string_view entry) {
    return entry.substr(0, entry.find('='));
}

// The index finds entries by the key read from the list, which moves short
// entries as it grows: each key must still find its entry, and only it.
TEST(StringList, IndexFindsShortEntriesAfterTheListGrows) {
    StringList list;
    constexpr int kKeys = 3000;
    for (int i = 0; i < kKeys; ++i) {
        list.InsertOrReplace(std::to_string(i) + "=a", &BeforeEquals);
    }
    list.Add("7=added");  // a second entry of a key, not the one replaced
    for (int i = kKeys - 1; i >= 0; --i) {
        list.InsertOrReplace(std::to_string(i) + "=b", &BeforeEquals);
    }
    const std::vector<std::string> entries = list.Snapshot();
    ASSERT_EQ(entries.size(), static_cast<std::size_t>(kKeys + 1));
    std::set<std::string> replaced;
    for (const std::string& entry : entries) {
        if (entry != "7=added") {
            EXPECT_EQ(entry.substr(entry.find('=')), "=b") << entry;
            replaced.insert(entry);
        }
    }
    EXPECT_EQ(replaced.size(), static_cast<std::size_t>(kKeys));
}

TEST(StringList, ConcurrentStoresSnapshotsAndTakesLoseNothing) {
    StringList found;
    constexpr int kPerThread = 2500;
    std::vector<std::jthread> writers;
    for (int t = 0; t < 4; ++t) {
        writers.emplace_back([&found, t] {
            for (int i = 0; i < kPerThread; ++i) {
                const std::string address =
                    "127.1." + std::to_string(t) + "." + std::to_string(i) + ":27015";
                StoreServerRow(found, Row(address, "r"));
                StoreServerRow(found, Row(address, "s"));
            }
        });
    }
    // Rows of one server may straddle a take; every server is in some take, and
    // no take holds a server twice.
    std::set<std::string> seen;
    std::size_t taken = 0;
    // Every other take goes through a second list, as the cycle's tick takes.
    StringList shown;
    bool unsorted = false;
    const auto take = [&] {
        unsorted = !unsorted;
        if (unsorted) {
            shown.TakeUnsorted(found);
        }
        const auto rows = unsorted ? shown.Snapshot() : found.TakeSorted();
        EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end(), StandardLess));
        for (const auto& row : rows) {
            EXPECT_EQ(FieldCount(row, kRowSeparator), kRowFieldCount);
            seen.insert(RowField(row, Field::Address));
            ++taken;
        }
    };
    for (int i = 0; i < 50; ++i) {
        const auto snapshot = found.Snapshot();
        std::set<std::string> keys;
        for (const auto& row : snapshot) {
            EXPECT_TRUE(keys.insert(RowField(row, Field::Address)).second);
        }
        take();
    }
    writers.clear();
    take();
    EXPECT_EQ(seen.size(), 4u * kPerThread);
    EXPECT_LE(taken, 2u * 4u * kPerThread);
}

}  // namespace
}  // namespace vistral
