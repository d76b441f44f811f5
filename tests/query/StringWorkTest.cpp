#include "query/StringWork.h"

#include <gtest/gtest.h>

namespace vistral {
namespace {

struct CountCase {
    std::string_view text;
    std::size_t count;
};

TEST(FieldCount, CountsOnlyNonEmptyRuns) {
    const CountCase cases[] = {
        {"::a::b::", 2}, {"", 0}, {":::", 0}, {"a", 1}, {"a:b:c", 3}, {":a", 1}, {"a:", 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FieldCount(c.text, ':'), c.count) << c.text;
    }
}

struct ExtractCase {
    std::string_view text;
    std::size_t n;
    std::string_view field;
};

TEST(ExtractField, TakesFieldNAndTheLastRunBeyondIt) {
    const ExtractCase cases[] = {
        {"a::b", 2, "b"},
        {"::a:b:", 1, "a"},
        {"host", 2, "host"},  // asking for a port that is
                              // not there gives the host
        {"a:b:", 3, ""},
        {"a:b", 3, "b"},
        {"a:b", 0, "b"},
        {"", 1, ""},
        {":::", 1, ""},
        {":::", 0, ""},
        {"", 0, ""},
        {"::a::b::", 2, "b"},
        {"::a::b::", 5, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExtractField(c.text, c.n, ':'), c.field) << c.text << " n=" << c.n;
    }
}

TEST(ExtractField, ComparesExactBytesAndHandlesLongTexts) {
    const std::string row = std::string("a\x86") + "b\x86\x86" + "c";
    EXPECT_EQ(ExtractField(row, 3, '\x86'), "c");
    // No 16-bit limit on positions.
    const std::string longText = std::string(70000, 'x') + ":tail";
    EXPECT_EQ(FieldCount(longText, ':'), 2u);
    EXPECT_EQ(ExtractField(longText, 2, ':'), "tail");
}

struct InfoCase {
    std::string_view key;
    std::string_view info;
    std::string_view value;
};

TEST(InfoValue, FindsTheFieldAfterTheFirstMatch) {
    const InfoCase cases[] = {
        {"MAP", "\\hostname\\Arena\\map\\de_dust", "de_dust"},
        {"players", "\\hostname\\Arena\\map\\de_dust", "Noname Server"},
        // The key first occurs as a value: the field after that value wins.
        {"map", "\\name\\map\\map\\de_dust", "map"},
        {"hostname", "", "Noname Server"},
        // A match in the last field: the field after it is the last run again.
        {"map", "\\hostname\\Arena\\map", "map"},
        {"map", "\\hostname\\Arena\\map\\", "Noname Server"},
        // Only ASCII letters fold: 0xC0 and 0xE0 stay different.
        {"\xC0", "\\\xE0\\x", "Noname Server"},
        {"Players", "\\\\players\\\\12\\", "12"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(InfoValue(c.key, c.info), c.value) << c.key << " in " << c.info;
        // Many keys from one walk give what each gives alone, wherever it stands.
        const std::string_view keys[] = {"hostname", c.key, "players", c.key};
        std::string values[std::size(keys)];
        InfoValues(keys, c.info, values);
        for (std::size_t k = 0; k < std::size(keys); ++k) {
            EXPECT_EQ(values[k], InfoValue(keys[k], c.info)) << keys[k] << " in " << c.info;
        }
    }
}

}  // namespace
}  // namespace vistral
