#include "query/StringList.h"

#include <gtest/gtest.h>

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

std::vector<std::string> Names(const std::vector<std::string>& rows) {
    std::vector<std::string> names;
    for (const auto& row : rows) {
        names.push_back(RowField(row, Field::Address) + "=" + RowField(row, Field::Name));
    }
    return names;
}

TEST(StoreServerRow, AppendsNewAddressesWithoutSorting) {
    StringList found;
    StoreServerRow(found, Row("127.0.0.4:27015", "a"));
    StoreServerRow(found, Row("127.0.0.10:27015", "b"));
    EXPECT_EQ(Names(found.Snapshot()),
              (std::vector<std::string>{"127.0.0.4:27015=a", "127.0.0.10:27015=b"}));
}

TEST(StoreServerRow, ReplacesTheRowOfTheSameAddressAndSortsTheList) {
    StringList found;
    StoreServerRow(found, Row("127.0.0.4:27015", "old"));
    StoreServerRow(found, Row("127.0.0.5:27015", "b"));
    StoreServerRow(found, Row("127.0.0.10:27015", "c"));
    StoreServerRow(found, Row("127.0.0.4:27015", "new"));
    EXPECT_EQ(Names(found.Snapshot()),
              (std::vector<std::string>{"127.0.0.10:27015=c", "127.0.0.4:27015=new",
                                        "127.0.0.5:27015=b"}));
    // Keys are compared exactly: a different case is another server.
    StoreServerRow(found, Row("HOST:1", "h"));
    StoreServerRow(found, Row("host:1", "h2"));
    EXPECT_EQ(found.Size(), 5u);
}

TEST(StoreServerRow, KeepsOneRowPerAddressForThousandsOfServers) {
    StringList found;
    constexpr int kServers = 3000;
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < kServers; ++i) {
            const std::string address =
                "127.0." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1) + ":27015";
            StoreServerRow(found, Row(address, pass == 0 ? "first" : "second"));
        }
    }
    const auto rows = found.TakeSorted();
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(kServers));
    EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end(), StandardLess));
    for (const auto& row : rows) {
        EXPECT_EQ(RowField(row, Field::Name), "second");
    }
    EXPECT_EQ(found.Size(), 0u);
}

TEST(StringList, ConcurrentStoresAndSnapshotsLoseNothing) {
    StringList found;
    constexpr int kPerThread = 500;
    std::vector<std::jthread> writers;
    for (int t = 0; t < 4; ++t) {
        writers.emplace_back([&found, t] {
            for (int i = 0; i < kPerThread; ++i) {
                StoreServerRow(found,
                               Row("127.1." + std::to_string(t) + "." + std::to_string(i), "r"));
                StoreServerRow(found,
                               Row("127.1." + std::to_string(t) + "." + std::to_string(i), "s"));
            }
        });
    }
    std::size_t taken = 0;
    for (int i = 0; i < 50; ++i) {
        for (const auto& snapshot : found.Snapshot()) {
            EXPECT_EQ(FieldCount(snapshot, kRowSeparator), kRowFieldCount);
        }
    }
    writers.clear();
    taken += found.TakeSorted().size();
    EXPECT_EQ(taken, 4u * kPerThread);
}

}  // namespace
}  // namespace vistral
