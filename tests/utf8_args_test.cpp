// SPDX-License-Identifier: MIT
// Words and names in UTF-8: the matcher on code points, the splitter and the command-tail
// encoder with UTF-8 words, and the configuration file's name. Each table has the Shift-JIS
// reading beside the UTF-8 one where they differ, which is the point of UTF-8 mode.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "args/config_file.hpp"
#include "args/split_arguments.hpp"
#include "args/word_syntax.hpp"
#include "base/bytes.hpp"
#include "tests/args_support.hpp"
#include "wildcard/match_wildcard.hpp"

namespace {

const std::string brace(1, static_cast<char>(BRACE_MARK));

struct MatchCase {
    std::string pattern;
    std::string name;
    int utf8;       // the result in UTF-8 mode
    int shift_jis;  // the result when the same bytes are read as Shift-JIS
};

TEST(Utf8Matcher, CodePointsAndCaseBlindAscii) {
    const MatchCase cases[] = {
        // One UTF-8 character is one character, whatever its length.
        {"?", "字", 1, 0},  // 0xE5 0xAD is a pair in Shift-JIS, 0x97 one more
        {"??", "字", 0, 1},
        {"?.txt", "é.txt", 1, 0},  // 0xC3 and 0xA9 are two characters in Shift-JIS
        {"???", "😀", 0, 0},        // four bytes: one character, or two pairs
        {"?", "😀", 1, 0},
        {"x字", "X字", 1, 1},  // ASCII letters match in either case
        {"*.TXT", "字.txt", 1, 1},
        // Classes and ranges compare code points.
        {"[一-龥].c", "丁.c", 1, 0},
        {"[一-龥].c", "a.c", 0, 0},
        {"[^一-龥].c", "a.c", 1, 1},
        {"[^一-龥].c", "丁.c", 0, 0},
        {"[à-ÿ]", "é", 1, 0},
        {"[a-z]", "Q", 1, 1},
        {"[ア-オ]", "イ", 1, 0},
        // Full-width letters are never folded.
        {"Ａ", "ａ", 0, 0},
        // Lists of alternatives hold whole characters.
        {brace + "字,x}.c", "字.c", 1, 1},
        {brace + "字,漢}.c", "漢.c", 1, 1},
        {brace + "字,漢}.c", "a.c", 0, 0},
        // Bytes outside well-formed sequences are characters of their own, above every code
        // point, so no range of code points holds them.
        {"?", "\xFF", 1, 1},
        {"\xFF", "\xFF", 1, 1},
        {"[à-ÿ]", "\xE9", 0, 0},
        {"[^à-ÿ]", "\xE9", 1, 1},
        {"??", "\xE5\xAD", 1, 0},  // a cut sequence: two bytes, two characters
        {"?", "\xE5\xAD", 0, 1},
        // Syntax inside a Shift-JIS pair is syntax in UTF-8: 0x97 0x5B is a pair in Shift-JIS.
        {"字[a]", "字a", 1, 0},
    };
    for (const MatchCase& c : cases) {
        EXPECT_EQ(match_wildcard(c.name.c_str(), c.pattern.c_str(), TextEncoding::utf8), c.utf8)
            << show_bytes(c.pattern) << " against " << show_bytes(c.name);
        EXPECT_EQ(match_wildcard(c.name.c_str(), c.pattern.c_str(), TextEncoding::shift_jis),
                  c.shift_jis)
            << "Shift-JIS: " << show_bytes(c.pattern) << " against " << show_bytes(c.name);
    }
}

TEST(Utf8Matcher, ReadsEveryCharacterWhole) {
    // read_char on a name of every kind of character gives the code points in turn.
    const std::string name = "a\u00E9\u5B57\U0001F600\xFF\xE5\xAD";
    const unsigned expected[] = {0x61,
                                 0xE9,
                                 0x5B57,
                                 0x1F600,
                                 utf8_byte_code + 0xFF,
                                 utf8_byte_code + 0xE5,
                                 utf8_byte_code + 0xAD};
    auto at = reinterpret_cast<const unsigned char*>(name.c_str());
    for (unsigned code : expected) EXPECT_EQ(read_char(at, TextEncoding::utf8), code);
    EXPECT_EQ(*at, '\0');
}

SplitResult split_utf8(const std::string& text) {
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back('\0');
    char entry0[] = "prog";
    return take_vector(split_arguments(buffer.data(), entry0, TextEncoding::utf8));
}

TEST(Utf8Splitter, CharactersAreNeverSyntax) {
    const std::pair<std::string, Words> cases[] = {
        // 字 ends in 0x97, a Shift-JIS lead byte that would take the blank behind it.
        {"x字 y", {"x字", "y"}},
        {"字\t字", {"字", "字"}},
        // 表 (0xE8 0xA1 0xA8) and ソ (0xE3 0x82 0xBD) hold no byte of the syntax either.
        {"'表 ソ' \"a b\"", {"表 ソ", "a b"}},
        // 0x97 before a quote: the quote still opens a stretch.
        {"字'a b'", {"字a b"}},
        {"字\\\"", {"字\""}},
        // Bytes outside well-formed sequences are ordinary bytes.
        {"\xFF \x81 \xE5", {"\xFF", "\x81", "\xE5"}},
        {"é  ", {"é"}},
    };
    for (const auto& [text, words] : cases) {
        SplitResult r = split_utf8(text);
        EXPECT_EQ(shown(r.words), shown(words)) << show_bytes(text);
        EXPECT_TRUE(r.well_formed);
    }
    // The same texts read as Shift-JIS pair 0x97 with the byte behind it.
    EXPECT_EQ(shown(split_text("x字 y").words), shown({"x字 y"}));
}

std::string encode_utf8(Words words) {
    std::vector<char*> pointers;
    for (auto& word : words) pointers.push_back(word.data());
    std::string tail(command_tail_length(pointers, TextEncoding::utf8), '\0');
    write_command_tail(pointers, tail.data(), TextEncoding::utf8);
    return tail;
}

// Every word comes back whole in UTF-8: there is no lead byte to lose the byte behind it.
TEST(Utf8CommandTail, EveryWordComesBackWhole) {
    const std::vector<Words> cases = {
        {"x字", "y"},
        {"字", "字 字", "字'", "字\""},
        {"a\x81", "b"},  // a lone lead byte of Shift-JIS is an ordinary byte
        {"\x81 ", "\x97\t"},
        {"é.txt", "*.字", "{字,x}"},
        {""},
    };
    for (const Words& words : cases) {
        SplitResult r = split_utf8(" " + encode_utf8(words));
        EXPECT_EQ(shown(r.words), shown(words));
    }
    // Random words of UTF-8 characters, syntax and stray bytes (no backslash: in a word a
    // backslash before a quote is the user's own escape, kept as it stands).
    const std::vector<std::string> pieces = {"字", "é", "😀", " ", "\t",   "'",    "\"",  "*",
                                             "{",  "}", ",", "a", "\xFF", "\x81", "\x97"};
    std::mt19937_64 rng(17);
    for (int n = 0; n < 2000; ++n) {
        Words words(1 + rng() % 4);
        for (std::string& word : words)
            for (std::size_t i = rng() % 6; i > 0; --i) word += pieces[rng() % pieces.size()];
        // Wildcard words would be expanded; an empty directory would leave them literal, but
        // there is no need to list any directory here.
        bool wild = false;
        for (const std::string& word : words)
            wild = wild || word.find_first_of("*?[{") != std::string::npos;
        if (wild) continue;
        SplitResult r = split_utf8(" " + encode_utf8(words));
        ASSERT_EQ(shown(r.words), shown(words)) << show_bytes(encode_utf8(words));
    }
}

TEST(Utf8ConfigName, NoPairsInThePath) {
    struct Case {
        const char* path;
        const char* utf8;
        const char* shift_jis;
    } cases[] = {
        // 0x97 0x5C is a pair in Shift-JIS, so its backslash hides the dot of "a.b".
        {"/opt/a.b字\\c", "/opt/a.b字\\c.cfg", "/opt/a.cfg"},
        {"/opt/字/colfit", "/opt/字/colfit.cfg", "/opt/字/colfit.cfg"},
        {"/opt/v1.0/字.bin", "/opt/v1.0/字.cfg", "/opt/v1.0/字.cfg"},
    };
    for (const Case& c : cases) {
        char* utf8 = config_file_name(c.path, TextEncoding::utf8);
        char* shift_jis = config_file_name(c.path, TextEncoding::shift_jis);
        EXPECT_STREQ(utf8, c.utf8);
        EXPECT_STREQ(shift_jis, c.shift_jis);
        std::free(utf8);
        std::free(shift_jis);
    }
}

}  // namespace
