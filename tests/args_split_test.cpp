// SPDX-License-Identifier: MIT
// The argument splitter: word syntax, the two word buffers, the vector and entry 0.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "args/word_syntax.hpp"
#include "base/fatal.hpp"
#include "tests/args_support.hpp"
#include "tests/models/walker_model.hpp"
#include "tests/models/word_model.hpp"

namespace {

struct SplitCase {
    std::string text;
    Words words;
};

std::string numbered(std::size_t i) {
    std::string word = "w";
    word += std::to_string(i);
    return word;
}

class SplitTest : public ::testing::Test {
  protected:
    InEmptyDirectory in_empty_directory;  // wildcard words find nothing and stay literal
};

TEST_F(SplitTest, TextBecomesWords) {
    const SplitCase cases[] = {
        // Separators: blanks, tabs and line feeds, around and between words.
        {" a  b\tc ", {"a", "b", "c"}},
        {"a\nb\n\nc", {"a", "b", "c"}},
        {"", {}},
        {"   \t  ", {}},
        {"\n\n", {}},
        // Quotes keep separators; stretches side by side join; no quote character is copied.
        {"x'a b'y", {"xa by"}},
        {"'a'\"b\"", {"ab"}},
        {"'it''s'", {"its"}},
        {"\"it's\" 'say \"hi\"'", {"it's", "say \"hi\""}},
        {"'a\nb'", {"a\nb"}},
        {"'\t'", {"\t"}},
        // Empty words.
        {"''", {""}},
        {"\"\"", {""}},
        {"a '' b", {"a", "", "b"}},
        // A quote left open runs to the end of the text.
        {"\"a b", {"a b"}},
        {"'a \"b c", {"a \"b c"}},
        {"a 'b  c  ", {"a", "b  c"}},
        // Escapes: \" and \' outside and inside quotes, \{; other backslashes stay.
        {"\\\"", {"\""}},
        {"\\'x", {"'x"}},
        {"'a\\'b'", {"a'b"}},
        {"\"a\\\"b\"", {"a\"b"}},
        {"\"a\\'b\"", {"a'b"}},
        {"\\{a,b}", {"{a,b}"}},
        {"a\\b c:\\dir\\", {"a\\b", "c:\\dir\\"}},
        {"a\\\\b", {"a\\\\b"}},
        {"a\\", {"a\\"}},
        {"\\\\\"x y\"", {"\\\"x", "y"}},
        // Wildcard words that find nothing are appended as typed, quotes removed.
        {"'*.c'", {"*.c"}},
        {"x{a,b}", {"x{a,b}"}},
        {"'a b'*.none", {"a b*.none"}},
        // A double-byte character is never syntax; a lead byte takes any byte but NUL.
        {"\x81 b", {"\x81 b"}},
        {"\x81\"b c", {"\x81\"b", "c"}},
        {"\x81'b c", {"\x81'b", "c"}},
        {"\x83\x5C\"a b\"",
         {"\x83\x5C"
          "a b"}},
        {"\x83\x5C\\\"", {"\x83\x5C\""}},
        {"a\x81", {"a\x81"}},
        {"\x81", {"\x81"}},
        {"a \x81\t", {"a", "\x81"}},
        // The text ends at its first NUL; trailing carriage returns are trimmed.
        {std::string("a\0b", 3), {"a"}},
        {"a b\r\r", {"a", "b"}},
        {"a \r \r", {"a"}},
        // A carriage return inside the text is an ordinary byte here: the rule that it ends
        // the argument text is the configuration text's (see the assembly tests).
        {"a\rb c", {"a\rb", "c"}},
        {"'x\ry'", {"x\ry"}},
    };
    for (const auto& c : cases) {
        SplitResult result = split_text(c.text);
        EXPECT_EQ(shown(result.words), shown(c.words)) << "text: " << show_bytes(c.text);
        EXPECT_TRUE(result.well_formed) << show_bytes(c.text);
    }
}

struct WordCase {
    std::string text;
    std::string word;
    std::string pattern;
    bool wildcard;
    std::size_t consumed;  // bytes of text the word took
};

TEST(WordReader, LiteralAndPatternCopy) {
    const WordCase cases[] = {
        {"plain rest", "plain", "plain", false, 5},
        {"{a,b}.c", "{a,b}.c",
         "\x7F"
         "a,b}.c",
         true, 7},
        {"\\{a,b}", "{a,b}", "{a,b}", false, 6},
        {"'{a'", "{a", "{a", false, 4},
        {"\"{\"x*", "{x*", "{x*", true, 5},
        // A quoted wildcard character does not mark the word, but in a word marked by
        // another one it stands in the pattern copy as typed.
        {"'*'", "*", "*", false, 3},
        {"'*'x?", "*x?", "*x?", true, 5},
        {"[ab]", "[ab]", "[ab]", true, 4},
        {"a\\*", "a\\*", "a\\*", true, 3},
        // The byte after a lead byte is never a wildcard character.
        {"\x81*", "\x81*", "\x81*", false, 2},
        {"\x81{x", "\x81{x", "\x81{x", false, 3},
        {"a{b c", "a{b",
         "a\x7F"
         "b",
         true, 3},
        {"'a b'\tc", "a b", "a b", false, 5},
        {"x\ny", "x", "x", false, 1},
    };
    WordCopies copies;
    for (const auto& c : cases) {
        bool wildcard = true;
        const char* end = read_word(c.text.c_str(), copies, wildcard, TextEncoding::shift_jis);
        EXPECT_EQ(show_bytes(copies.word.c_str()), show_bytes(c.word)) << show_bytes(c.text);
        EXPECT_EQ(show_bytes(copies.pattern.c_str()), show_bytes(c.pattern)) << show_bytes(c.text);
        EXPECT_EQ(copies.word.length(), c.word.size()) << show_bytes(c.text);
        EXPECT_EQ(wildcard, c.wildcard) << show_bytes(c.text);
        EXPECT_EQ(static_cast<std::size_t>(end - c.text.c_str()), c.consumed) << show_bytes(c.text);
    }
}

// Both buffers grow when the write position reaches their last byte: at 255 first, then at
// every new end. A double-byte character written across such a point, and a brace whose
// pattern byte lands behind it, must come out intact in both copies.
TEST(WordReader, GrowsAcrossBufferBoundariesWithDoubleByteCharacters) {
    WordCopies copies;
    for (std::size_t boundary : {std::size_t{256}, std::size_t{512}, std::size_t{1024}}) {
        for (std::size_t at = boundary - 4; at <= boundary + 2; ++at) {
            std::string word = std::string(at, 'a') + "\x82\xA0" + "{" + std::string(40, 'b');
            std::string pattern = word;
            pattern[at + 2] = '\x7F';
            bool wildcard = false;
            read_word((word + " next").c_str(), copies, wildcard, TextEncoding::shift_jis);
            ASSERT_EQ(std::string(copies.word.view()), word) << "at " << at;
            ASSERT_EQ(std::string(copies.pattern.view()), pattern) << "at " << at;
            ASSERT_EQ(copies.word.c_str()[copies.word.length()], '\0');
            ASSERT_EQ(copies.pattern.c_str()[copies.pattern.length()], '\0');
            EXPECT_TRUE(wildcard);
        }
    }
}

TEST_F(SplitTest, LongWordsSurviveWhole) {
    for (std::size_t length : {std::size_t{255}, std::size_t{256}, std::size_t{257},
                               std::size_t{100'000}, std::size_t{1'000'000}}) {
        std::string word(length, 'w');
        word[length / 2] = '\x83';  // a double-byte character in the middle
        word[length / 2 + 1] = '\x5C';
        SplitResult result = split_text("a " + word + " z");
        ASSERT_EQ(result.words.size(), 3u) << length;
        EXPECT_EQ(result.words[1], word) << length;
        EXPECT_EQ(result.words[2], "z");
    }
}

// Entry 0 and 127 words fill the first 128 entries; the array grows and ends with exactly
// count + 1 entries, the last null.
TEST_F(SplitTest, VectorGrowsAndEndsWithNullEntry) {
    for (std::size_t words : {std::size_t{126}, std::size_t{127}, std::size_t{128},
                              std::size_t{300}, std::size_t{100'000}}) {
        std::string text;
        for (std::size_t i = 0; i < words; ++i) text += numbered(i) + " ";
        SplitResult result = split_text(text);
        ASSERT_EQ(result.words.size(), words);
        EXPECT_TRUE(result.well_formed) << words;
        EXPECT_EQ(result.words.front(), "w0");
        EXPECT_EQ(result.words.back(), numbered(words - 1));
    }
}

// The program's path names a file on a host whose names keep their case: it stays as given.
TEST_F(SplitTest, EntryZeroKeepsItsCase) {
    std::vector<char> entry0 = {'/', 'H', 'o', 'm', 'e', '/', 'P', 'r', 'o', 'j', 'e',
                                'c', 't', 's', '/', 'C', 'o', 'l', 'F', 'i', 't', '\0'};
    char text[] = " A B";
    ArgVector args = split_arguments(text, entry0.data(), TextEncoding::shift_jis);
    EXPECT_EQ(args.entries[0], entry0.data());
    EXPECT_STREQ(entry0.data(), "/Home/Projects/ColFit");
    SplitResult result = take_vector(args);
    EXPECT_EQ(shown(result.words), shown({"A", "B"}));  // words keep their case
}

TEST(LowerAscii, FoldsAsciiLettersAndStepsOverDoubleByteCharacters) {
    const std::pair<std::string, std::string> cases[] = {
        {"ABC xyz 019@[`{", "abc xyz 019@[`{"},
        {"\x83"
         "A\x83"
         "BC",
         "\x83"
         "A\x83"
         "Bc"},              // the trail bytes 'A' and 'B' stay
        {"A\x81", "a\x81"},  // a lead byte before NUL is ordinary
        {"\xA0"
         "A\xFD"
         "B",
         "\xA0"
         "a\xFD"
         "b"},  // not lead bytes
        {"\x81\x81"
         "A",
         "\x81\x81"
         "a"},
        {"", ""},
    };
    for (const auto& [input, expected] : cases) {
        std::vector<char> text(input.begin(), input.end());
        text.push_back('\0');
        EXPECT_EQ(lower_ascii(text.data(), TextEncoding::shift_jis), text.data());
        EXPECT_EQ(show_bytes(text.data()), show_bytes(expected));
    }
}

// Random texts over the bytes of the syntax (blanks, tabs, line feeds, carriage returns,
// quotes, backslashes, braces, wildcard characters, lead bytes and trail bytes that are syntax
// too): the splitter gives the words of the word model, each one literal, since a wildcard word
// finds nothing in the empty directory; the texts whose wildcard words could look outside it
// are left out.
TEST_F(SplitTest, AgreesWithTheWordModel) {
    const std::string alphabet =
        std::string(" \t\n\r\"'\\{}*?[]aB.,/") + "\x81\x83\x5C\x22\x7F\xE0";
    std::mt19937 random(20241220);
    int compared = 0;
    for (int round = 0; round < 20000; ++round) {
        const int length = std::uniform_int_distribution<int>(0, 24)(random);
        std::string text;
        for (int i = 0; i < length; ++i)
            text += alphabet[std::uniform_int_distribution<std::size_t>(
                0, alphabet.size() - 1)(random)];
        const std::vector<ModelWord> model = model_words(text);
        bool stays_home = true;
        for (const ModelWord& word : model)
            stays_home = stays_home && (!word.wildcard || expansion_stays_home(word.pattern));
        if (!stays_home) continue;
        Words expected;
        for (const ModelWord& word : model) expected.push_back(word.literal);
        const SplitResult result = split_text(text);
        ASSERT_EQ(shown(result.words), shown(expected)) << show_bytes(text);
        ASSERT_TRUE(result.well_formed) << show_bytes(text);
        ++compared;
    }
    EXPECT_GT(compared, 15000);
}

}  // namespace
