// SPDX-License-Identifier: MIT
// The wildcard matcher: the table of cases, Shift-JIS characters, long star runs, and a seeded
// comparison with plain backtracking over random patterns and names.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "base/bytes.hpp"
#include "tests/models/matcher_model.hpp"
#include "tests/support/process.hpp"
#include "tests/support/temp_tree.hpp"
#include "wildcard/match_wildcard.hpp"

namespace {

// The pattern copy's byte for an opening brace that starts a list, as a string piece.
const std::string L = "\x7F";

struct MatchCase {
    std::string pattern;
    std::string name;
    int result;
};

// Runs the matcher on exact-size copies, so that the sanitizer build catches a read past
// either terminator.
int match(const std::string& name, const std::string& pattern) {
    std::vector<char> name_copy(name.begin(), name.end());
    name_copy.push_back('\0');
    name_copy.shrink_to_fit();
    std::vector<char> pattern_copy(pattern.begin(), pattern.end());
    pattern_copy.push_back('\0');
    pattern_copy.shrink_to_fit();
    return match_wildcard(name_copy.data(), pattern_copy.data(), TextEncoding::shift_jis);
}

const MatchCase match_cases[] = {
    // letter case
    {"abc", "ABC", 1},
    {"ABC", "abc", 1},
    // "*" stops at a "."
    {"*", "abc", 1},
    {"*", "abc.txt", 0},
    {"*", "", 1},
    {"*", ".", 0},
    {"*.*", "abc", 1},
    {"*.*", "abc.txt", 1},
    {"*.*", "", 1},
    {"*.*", ".", 1},
    {"*.*", "a.b.c", 0},
    {"*.*.*", "a.b.c", 1},
    {"*.", "abc", 1},
    {"*.", "abc.", 1},
    {"a*b", "ab", 1},
    {"a*b", "a.b", 0},
    // "?" and "."
    {"???", "abc", 1},
    {"???", "ab", 0},
    {"?.?", "a.b", 1},
    {"???", "a.b", 0},
    {"", "", 1},
    {"", "x", 0},
    {".", "", 1},
    {".", ".", 1},
    // classes
    {"[a-c]bc", "Abc", 1},
    {"[A-C]bc", "abc", 1},
    {"[^a]bc", "abc", 0},
    {"[Z-a]zz", "Zzz", 0},  // the bounds fold to z and a: an empty range
    {"[A-z]", "_", 0},      // the bounds fold to a and z
    {"[0-Z]", "[", 1},
    {"[]]bc", "]bc", 1},
    {"[^]]bc", "abc", 1},
    {"[^]]bc", "]bc", 0},
    {"[a-]", "a", 1},
    {"[a-]", "-", 1},
    {"[a-]", "b", 0},
    {"[]", "abc", -1},
    {"[a", "abc", -1},
    {"[a", "", 0},
    {"[a", ".", 0},
    {"[a-", "a", -1},
    {"[a-.]", "a", -1},
    {"[.]", "a", -1},
    {"a*[z", "abc", -1},
    {"*[z", "abc", -1},
    // lists of alternatives
    {L + "a,b}bc", "abc", 1},
    {L + "ab,a}c", "abc", 1},
    {L + "a,ab}c", "abc", 1},
    {L + "a,ab}b", "ab", 0},  // the longer alternative wins and nothing is retried
    {L + "x,y}bc", "abc", 0},
    {L + "a,", "abc", -1},
    {L + "}", "abc", -1},
    {L + "a.b}", "a.b", -1},
    {L + "a}", "", 0},
    {L + "a}", ".a", 0},
    {L + "a,}bc", "abc", 1},
    {L + ",a}bc", "abc", 0},  // its only alternative is the two characters comma and a
    {L + ",}bc", ",bc", 1},
    {L + "}bc}", "}bc", 1},
    {L + "a,,b}b", "ab", 1},
    {L + "a,,b}", ",b", 1},
    {L + "abcdef}", "abc", 0},
    {L + "abcd,ab}", "ab", 1},
    {"*." + L + "y,z}", "x.y", 1},
    // Shift-JIS
    {"?", "\x83\x41", 1},  // ア
    {"??", "\x83\x41", 0},
    {"\x83\x41", "\x83\x61", 0},             // ア, ヂ: double-byte codes are never folded
    {"\x82\x60", "\x82\x81", 0},             // full-width A, a
    {"\x81\x5B*", "\x81\x5Bx", 1},           // the trail byte 0x5B opens no class
    {L + "\x81\x7D}", "\x81\x7D", 1},        // the trail byte 0x7D does not end the list
    {"[\x83\x41-\x83\x49]", "\x83\x43", 1},  // [ア-オ] against イ
    {"?", "\x83", 1},
    {"\x83", "\x83", 1},
    {"??", "\xB1\xB1", 1},  // half-width katakana are single bytes
    // further cases: a trail byte 0x5C, a lead byte before the terminator, "{" as a literal
    {"\x95\x5C*", "\x95\x5Cq", 1},
    {"\x95\x5C*", "\x95q", 0},
    {"*\x83", "ab\x83", 1},
    {"[\x83]", "\x83", -1},      // 0x83 0x5D is one character: the "]" is taken into it
    {"[\x83-\xA0]", "\x83", 1},  // 0xA0 is no lead byte: the "]" stays the end
    {"{a}", "{a}", 1},
    {"*" + L + "ab,a}", "xab", 1},
    {"*" + L + "b}b", "abb", 1},
    {"*" + L + "ab,b}b", "xabb", 1},  // the star's run grows past the list's failed pick
};

TEST(MatchWildcard, TableOfCases) {
    for (const MatchCase& c : match_cases) {
        EXPECT_EQ(match(c.name, c.pattern), c.result)
            << "pattern " << show_bytes(c.pattern) << ", name " << show_bytes(c.name);
    }
}

// Star runs of any length: one run counts as one star, and the last try of a run costs no
// recursion, so none of these can exhaust the stack (the sanitizer build has the smaller
// margin) or take exponential time.
TEST(MatchWildcard, LongRunsOfStars) {
    const std::string stars(10000, '*');
    EXPECT_EQ(match("abc", stars), 1);
    EXPECT_EQ(match("abc.txt", stars), 0);
    EXPECT_EQ(match("abc.txt", stars + "." + stars), 1);
    EXPECT_EQ(match("abc", stars + "[z"), -1);

    std::string star_dots;
    for (int i = 0; i < 5000; ++i) star_dots += "*.";
    EXPECT_EQ(match("abc", star_dots), 1);
    EXPECT_EQ(match("a.b", star_dots), 1);
    EXPECT_EQ(match("a.b.c", star_dots + "x"), 0);

    const std::string long_name(255, 'a');
    std::string star_letters;
    for (int i = 0; i < 5000; ++i) star_letters += "*a";
    EXPECT_EQ(match(long_name, star_letters), 0);  // 5000 letters against 255
    EXPECT_EQ(match(long_name, star_letters.substr(0, 2 * 255)), 1);
    EXPECT_EQ(match(long_name, star_letters.substr(0, 40) + "b"), 0);

    std::string star_lists;  // every star followed by a list: the recursive case
    for (int i = 0; i < 5000; ++i) star_lists += "*" + L + "a}";
    EXPECT_EQ(match(long_name, star_lists), 0);
    EXPECT_EQ(match(long_name, star_lists.substr(0, 4 * 255)), 1);
    EXPECT_EQ(match(long_name, star_lists.substr(0, 4 * 40) + "b"), 0);
    EXPECT_EQ(match(long_name, star_lists.substr(0, 4 * 40) + "[z"), -1);
}

std::string collapse_star_runs(const std::string& pattern) {
    std::string collapsed;
    for (char c : pattern)
        if (c != '*' || collapsed.empty() || collapsed.back() != '*') collapsed += c;
    return collapsed;
}

std::string random_text(std::mt19937& random, const std::string& alphabet, std::size_t max) {
    std::string text(std::uniform_int_distribution<std::size_t>(0, max)(random), '\0');
    for (char& c : text)
        c = alphabet[std::uniform_int_distribution<std::size_t>(0, alphabet.size() - 1)(random)];
    return text;
}

// A pattern built from well-formed elements, now and then a malformed one: random bytes
// seldom make a list whose alternatives lead a star's run astray.
std::string random_pattern(std::mt19937& random) {
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    auto letter = [&] { return std::string(1, "abaA"[pick(4)]); };
    std::string pattern;
    for (int elements = pick(7); elements > 0; --elements) {
        switch (pick(9)) {
            case 0:
            case 1:
                pattern += pick(5) == 0 ? std::string("\x83\x41") : letter();
                break;
            case 2:
                pattern += "?";
                break;
            case 3:
            case 4:
                pattern += pick(4) == 0 ? "**" : "*";
                break;
            case 5:
                pattern += ".";
                break;
            case 6: {
                pattern += pick(3) == 0 ? "[^" : "[";
                for (int members = 1 + pick(2); members > 0; --members)
                    pattern += pick(2) == 0 ? letter() : letter() + "-" + letter();
                if (pick(8) != 0) pattern += "]";
                break;
            }
            default: {
                pattern += L;
                for (int alternatives = 1 + pick(3); alternatives > 0; --alternatives) {
                    for (int length = 1 + pick(4); length > 0; --length) pattern += letter();
                    if (alternatives > 1) pattern += ",";
                }
                if (pick(10) != 0) pattern += "}";
                break;
            }
        }
    }
    return pattern;
}

// Stars, each followed by a list, then a short tail: the shape in which a longer run of an
// earlier star can reach a later star at an earlier place, which is where backtracking must
// not cut corners.
std::string random_star_lists(std::mt19937& random) {
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    std::string pattern;
    for (int lists = 1 + pick(3); lists > 0; --lists) {
        pattern += pick(3) == 0 ? "" : "*";
        pattern += L;
        for (int alternatives = 1 + pick(3); alternatives > 0; --alternatives) {
            pattern += random_text(random, "ab", 3) + "ab"[pick(2)];
            pattern += alternatives > 1 ? "," : "}";
        }
        if (pick(6) == 0) pattern += ".";
    }
    pattern += pick(2) == 0 ? "*" : "";
    pattern += random_text(random, "ab?", 3);
    return pattern;
}

// A name made from a pattern: each star becomes a few name bytes, each "?" one, and the other
// bytes stay or go at random, so that the names match far more often than random ones.
std::string name_like(std::mt19937& random, const std::string& pattern,
                      const std::string& name_bytes) {
    std::string name;
    for (char c : pattern) {
        const auto roll = std::uniform_int_distribution<int>(0, 3)(random);
        if (c == '*') {
            name += random_text(random, name_bytes, 3);
        } else if (c == '?') {
            name += random_text(random, name_bytes, 1);
        } else if (roll != 0) {
            name += c;
        }
    }
    return name;
}

// Random patterns over the syntax bytes, letters and Shift-JIS lead and trail bytes (trail
// bytes that are also syntax among them), against random names over a similar mix. The
// matcher must give what plain backtracking gives; a run of stars must match what one star
// matches; results are 1, 0 or -1, and a pattern that gives -1 for some name never gives 1.
TEST(MatchWildcard, AgreesWithPlainBacktrackingOnRandomInput) {
    const std::string pattern_bytes = std::string("****??..[[]]^--,,}}{") + L + L + L +
                                      "aAbBzZ_0\x83\x41\x61\x81\x5B\x7D\x5D\x95\x5C\xB1\xE5";
    const std::string name_bytes =
        std::string("aAbBzZ_0...,}]-[^{") + L + "\x83\x41\x61\x81\x5B\x7D\x5D\x95\x5C\xB1\xE5";
    std::mt19937 random(20240607);
    const int patterns = 90000;
    const int names_per_pattern = 12;
    int seen[3] = {0, 0, 0};
    for (int i = 0; i < patterns; ++i) {
        const std::string pattern = i % 3 == 0   ? random_text(random, pattern_bytes, 14)
                                    : i % 3 == 1 ? random_pattern(random)
                                                 : random_star_lists(random);
        const std::string collapsed = collapse_star_runs(pattern);
        bool gave_malformed = false, gave_match = false;
        for (int j = 0; j < names_per_pattern; ++j) {
            const std::string name =
                j % 3 == 0   ? random_text(random, name_bytes, 10)
                : j % 3 == 1 ? random_text(random, j % 2 == 0 ? "abA.\x83\x41" : "ab", 10)
                             : name_like(random, pattern, name_bytes);
            const int result = match(name, pattern);
            ASSERT_TRUE(result == 1 || result == 0 || result == -1) << result;
            const int expected = model_match(name, pattern);
            ASSERT_EQ(result, expected)
                << "pattern " << show_bytes(pattern) << ", name " << show_bytes(name);
            ASSERT_EQ(model_match(name, collapsed), expected)
                << "pattern " << show_bytes(pattern) << ", name " << show_bytes(name);
            gave_malformed |= result == -1;
            gave_match |= result == 1;
            ++seen[result + 1];
        }
        ASSERT_FALSE(gave_malformed && gave_match) << "pattern " << show_bytes(pattern);
    }
    // The mix reaches every outcome often enough to mean something.
    EXPECT_GT(seen[0], patterns / 20);
    EXPECT_GT(seen[2], patterns / 20);
}

}  // namespace
