// SPDX-License-Identifier: MIT
// The order of a wildcard word's names and the XARGS switch that keeps directory order.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "args/split_arguments.hpp"

namespace {

// Checks the byte order of names, the sorting of an argument vector's tail, and the switch that
// turns sorting off. The comparison and the test of the XARGS text are called directly with
// literals. The last test goes through the process environment and the global no_sort_switch, so
// each change of a variable needs a new read_no_sort_switch() before the switch is looked at.
TEST(SortNames, UnsignedBytesDecide) {
    const std::pair<std::string, std::string> ordered[] = {
        {"a", "b"},
        {"a", "ab"},  // a prefix first
        {"", "a"},
        {"B", "a"},                  // bytes, not letters
        {"a.txt", "a\x82\xA0.txt"},  // a double-byte character after every ASCII byte
        {"az", "a\x81\x40"},
        {"\x7F", "\x80"},
        {"\x9F\xFC", "\xE0\x40"},
    };
    for (const auto& [first, second] : ordered) {
        // Both directions are asked, so a comparison that is true for either order fails. With
        // signed chars "\x80" would be -128 and come before "\x7F".
        EXPECT_TRUE(name_before(first.c_str(), second.c_str())) << first << " < " << second;
        EXPECT_FALSE(name_before(second.c_str(), first.c_str())) << second << " < " << first;
    }
    EXPECT_FALSE(name_before("same", "same"));
}

// Sorting starts at index 3: "z" and "y" are out of order on purpose and must stay so, and the
// duplicate "a.txt" must survive.
TEST(SortNames, OnlyTheNewEntriesMove) {
    std::vector<std::string> names = {"prog", "z", "y", "c.txt", "a.txt", "b.txt", "a.txt"};
    // The entries point into the strings of names, which must not be resized or destroyed while
    // they are in use.
    std::vector<char*> entries;
    for (auto& name : names) entries.push_back(name.data());
    entries.push_back(nullptr);
    // The count is 7, without the closing null; the last value, 8, includes it.
    ArgVector args{entries.data(), names.size(), entries.size()};
    sort_names(args, 3);
    std::vector<std::string> sorted(args.entries, args.entries + args.count);
    EXPECT_EQ(sorted,
              (std::vector<std::string>{"prog", "z", "y", "a.txt", "a.txt", "b.txt", "c.txt"}));
    EXPECT_EQ(entries.back(), nullptr);
}

TEST(NoSortSwitch, ValueContainsNoSortCaseSensitive) {
    EXPECT_FALSE(xargs_asks_no_sort(nullptr));
    EXPECT_FALSE(xargs_asks_no_sort(""));
    EXPECT_TRUE(xargs_asks_no_sort("NO_SORT"));
    EXPECT_TRUE(xargs_asks_no_sort("DEBUG NO_SORT"));
    EXPECT_TRUE(xargs_asks_no_sort("xNO_SORTy"));
    EXPECT_FALSE(xargs_asks_no_sort("no_sort"));
    EXPECT_FALSE(xargs_asks_no_sort("NO SORT"));
    EXPECT_FALSE(xargs_asks_no_sort("NO_SOR"));
}

// Restores XARGS as the test found it.
struct SavedXargs {
    // Empty means XARGS was unset, which differs from set to "". The text is copied because a
    // later setenv may invalidate getenv's pointer.
    std::optional<std::string> value;
    SavedXargs() {
        if (const char* v = std::getenv("XARGS")) value = v;
    }
    ~SavedXargs() {
        if (value) {
            setenv("XARGS", value->c_str(), 1);
        } else {
            unsetenv("XARGS");
        }
    }
};

TEST(NoSortSwitch, ReadFromTheEnvironment) {
    SavedXargs saved;
    setenv("XARGS", "A NO_SORT B", 1);
    read_no_sort_switch();
    EXPECT_TRUE(no_sort_switch);
    setenv("XARGS", "no_sort", 1);
    read_no_sort_switch();
    EXPECT_FALSE(no_sort_switch);
    setenv("xargs", "NO_SORT", 1);  // the variable's name counts exactly as well
    unsetenv("XARGS");
    read_no_sort_switch();
    EXPECT_FALSE(no_sort_switch);
    unsetenv("xargs");
}

}  // namespace
