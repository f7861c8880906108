// SPDX-License-Identifier: MIT
// Words and names in EUC-JP: the matcher on whole EUC-JP characters, the splitter and the
// command-tail encoder with EUC-JP words, and the configuration file's name. Each table has the
// Shift-JIS reading of the same bytes beside the EUC-JP one where they differ.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "args/config_file.hpp"
#include "args/split_arguments.hpp"
#include "args/word_syntax.hpp"
#include "base/bytes.hpp"
#include "base/euc_jp.hpp"
#include "tests/args_support.hpp"
#include "wildcard/match_wildcard.hpp"

namespace {

const std::string brace(1, static_cast<char>(BRACE_MARK));

// Characters in EUC-JP.
const std::string a = "\xA5\xA2";            // ア
const std::string i = "\xA5\xA4";            // イ
const std::string o = "\xA5\xAA";            // オ
const std::string ji = "\xBB\xFA";           // 字: 0xFA is a Shift-JIS lead byte
const std::string kan = "\xB4\xC1";          // 漢
const std::string first_kanji = "\xB0\xA1";  // 亜, the first kanji of JIS X 0208
const std::string last_kanji = "\xF4\xA6";   // 熙, the last
const std::string half_a = "\x8E\xB1";       // ｱ
const std::string half_n = "\x8E\xDD";       // ﾝ
const std::string half_i = "\x8E\xB2";       // ｲ
const std::string x0212 = "\x8F\xB0\xA1";    // 丂, a kanji of JIS X 0212
const std::string x0212_next = "\x8F\xB0\xA2";

struct MatchCase {
    std::string pattern;
    std::string name;
    int euc_jp;     // the result in EUC-JP mode
    int shift_jis;  // the result when the same bytes are read as Shift-JIS
};

TEST(EucJpMatcher, WholeCharactersAndCaseBlindAscii) {
    const MatchCase cases[] = {
        // One EUC-JP character is one character, whatever its length.
        {"?", i, 1, 0},  // 0xA5 and 0xA4 are two half-width kana in Shift-JIS
        {"??", i, 0, 1},
        {"?", half_a, 1, 1},
        {"?", x0212, 1, 0},  // 0x8F 0xB0 is a pair in Shift-JIS, 0xA1 one more
        {"??", x0212, 0, 1},
        {"?.txt", ji + ".txt", 1, 0},
        {"x" + ji, "X" + ji, 1, 1},  // ASCII letters match in either case
        {"*.TXT", ji + ".txt", 1, 1},
        // Classes and ranges compare whole characters: katakana, kanji, half-width kana.
        {"[" + a + "-" + o + "]", i, 1, 0},
        {"[" + a + "-" + o + "]", kan, 0, 0},
        {"[^" + a + "-" + o + "]", kan, 1, 0},
        {"[" + first_kanji + "-" + last_kanji + "].c", kan + ".c", 1, 0},
        {"[" + first_kanji + "-" + last_kanji + "].c", a + ".c", 0, 0},
        {"[^" + first_kanji + "-" + last_kanji + "].c", "a.c", 1, 1},
        {"[" + half_a + "-" + half_n + "]", half_i, 1, 1},
        {"[" + half_a + "-" + half_n + "]", i, 0, 0},
        {"[" + x0212 + "-" + x0212_next + "]", x0212_next, 1, 0},
        {"[" + ji + kan + "]", kan, 1, 0},
        // Lists of alternatives hold whole characters.
        {brace + ji + ",x}.c", ji + ".c", 1, 1},
        {brace + ji + "," + kan + "}.c", kan + ".c", 1, 1},
        {brace + ji + "," + kan + "}.c", "a.c", 0, 0},
        {brace + a + i + "," + a + "}" + o, a + i + o, 1, 1},
        // Bytes that begin no whole character are characters of their own, below every
        // character of two bytes, so a range of lone bytes holds no whole character.
        {"?", "\xFF", 1, 1},
        {"?a",
         "\xA1"
         "a",
         1, 1},  // a lead whose second byte is ASCII stands alone
        {"???",
         "\x8F\xA1"
         "a",
         1, 0},  // so does a cut JIS X 0212 lead, byte by byte
        {"?", "\x8E", 1, 1},
        {"[\xA1-\xFE]", "\xB0", 1, 1},
        {"[\xA1-\xFE]", first_kanji, 0, 0},
        {"[^\xA1-\xFE]", first_kanji, 1, 0},
        // Syntax behind a Shift-JIS lead byte is syntax in EUC-JP: 0xFA 0x5B is a pair in
        // Shift-JIS.
        {ji + "[a]", ji + "a", 1, 0},
    };
    for (const MatchCase& c : cases) {
        EXPECT_EQ(match_wildcard(c.name.c_str(), c.pattern.c_str(), TextEncoding::euc_jp), c.euc_jp)
            << show_bytes(c.pattern) << " against " << show_bytes(c.name);
        EXPECT_EQ(match_wildcard(c.name.c_str(), c.pattern.c_str(), TextEncoding::shift_jis),
                  c.shift_jis)
            << "Shift-JIS: " << show_bytes(c.pattern) << " against " << show_bytes(c.name);
    }
}

TEST(EucJpMatcher, ReadsEveryCharacterWhole) {
    // read_char on a name of every kind of character gives their codes in turn.
    const std::string name = "a" + i + half_a + x0212 + "\xFF\x8E\x41\x8F\xA1";
    const unsigned expected[] = {0x61, 0xA5A4, 0x8EB1, 0x8FB0A1, 0xFF, 0x8E, 0x41, 0x8F, 0xA1};
    auto at = reinterpret_cast<const unsigned char*>(name.c_str());
    for (unsigned code : expected) EXPECT_EQ(read_char(at, TextEncoding::euc_jp), code);
    EXPECT_EQ(*at, '\0');
}

// The reader of base/euc_jp.hpp, against every lead and every byte behind it.
TEST(EucJpCharacters, LengthsWidthsAndBrokenLeads) {
    for (unsigned lead = 0; lead < 256; ++lead) {
        for (unsigned next = 0; next < 256; ++next) {
            const unsigned char bytes[] = {static_cast<unsigned char>(lead),
                                           static_cast<unsigned char>(next), 0xA1};
            const EucJpChar c = read_euc_jp(bytes, bytes + 3);
            int length = 1;
            int width = 1;
            if (lead >= 0xA1 && lead <= 0xFE && next >= 0xA1 && next <= 0xFE) {
                length = 2;
                width = 2;
            } else if (lead == 0x8E && next >= 0xA1 && next <= 0xDF) {
                length = 2;
            } else if (lead == 0x8F && next >= 0xA1 && next <= 0xFE) {
                length = 3;
                width = 2;
            }
            const bool whole = length > 1 || lead < 0x80;
            ASSERT_EQ(c.status, whole ? EucJpStatus::whole : EucJpStatus::lone)
                << std::hex << lead << ' ' << next;
            ASSERT_EQ(c.length, length) << std::hex << lead << ' ' << next;
            ASSERT_EQ(c.width, width) << std::hex << lead << ' ' << next;
        }
    }
    // A lead at the end of the bytes at hand waits for the rest.
    const unsigned char cut[] = {0x8F, 0xA1};
    EXPECT_EQ(read_euc_jp(cut, cut + 1).status, EucJpStatus::incomplete);
    EXPECT_EQ(read_euc_jp(cut, cut + 2).status, EucJpStatus::incomplete);
    EXPECT_EQ(read_euc_jp(cut + 1, cut + 2).status, EucJpStatus::incomplete);
    const unsigned char kana_lead[] = {0x8E};
    EXPECT_EQ(read_euc_jp(kana_lead, kana_lead + 1).status, EucJpStatus::incomplete);
    const unsigned char high[] = {0x80, 0xFF};
    EXPECT_EQ(read_euc_jp(high, high + 1).status, EucJpStatus::lone);
    EXPECT_EQ(read_euc_jp(high + 1, high + 2).status, EucJpStatus::lone);
}

SplitResult split_euc_jp(const std::string& text) {
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back('\0');
    char entry0[] = "prog";
    return take_vector(split_arguments(buffer.data(), entry0, TextEncoding::euc_jp));
}

TEST(EucJpSplitter, CharactersAreNeverSyntax) {
    const std::pair<std::string, Words> cases[] = {
        // 字 ends in 0xFA, a Shift-JIS lead byte that would take the blank behind it.
        {"x" + ji + " y", {"x" + ji, "y"}},
        {ji + "\t" + ji, {ji, ji}},
        {"'" + a + " " + i + "' \"a b\"", {a + " " + i, "a b"}},
        // 0xFA before a quote: the quote still opens a stretch.
        {ji + "'a b'", {ji + "a b"}},
        {ji + "\\\"", {ji + "\""}},
        {half_a + " " + x0212, {half_a, x0212}},
        // Bytes of broken characters are ordinary bytes.
        {"\xFF \x8E \x8F", {"\xFF", "\x8E", "\x8F"}},
    };
    for (const auto& [text, words] : cases) {
        SplitResult r = split_euc_jp(text);
        EXPECT_EQ(shown(r.words), shown(words)) << show_bytes(text);
        EXPECT_TRUE(r.well_formed);
    }
    // The same text read as Shift-JIS pairs 0xFA with the blank behind it.
    EXPECT_EQ(shown(split_text("x" + ji + " y").words), shown({"x" + ji + " y"}));
}

std::string encode_euc_jp(Words words) {
    std::vector<char*> pointers;
    for (auto& word : words) pointers.push_back(word.data());
    std::string tail(command_tail_length(pointers, TextEncoding::euc_jp), '\0');
    write_command_tail(pointers, tail.data(), TextEncoding::euc_jp);
    return tail;
}

// Every word comes back whole in EUC-JP: no byte of a character pairs with the syntax.
TEST(EucJpCommandTail, EveryWordComesBackWhole) {
    const std::vector<std::string> pieces = {ji,  kan,    half_a, x0212,  " ",   "\t",
                                             "'", "\"",   "*",    "{",    "}",   ",",
                                             "a", "\xFF", "\x8E", "\x8F", "\xFA"};
    std::mt19937_64 rng(37);
    for (int n = 0; n < 2000; ++n) {
        Words words(1 + rng() % 4);
        for (std::string& word : words)
            for (std::size_t k = rng() % 6; k > 0; --k) word += pieces[rng() % pieces.size()];
        bool wild = false;
        for (const std::string& word : words)
            wild = wild || word.find_first_of("*?[{") != std::string::npos;
        if (wild) continue;
        SplitResult r = split_euc_jp(" " + encode_euc_jp(words));
        ASSERT_EQ(shown(r.words), shown(words)) << show_bytes(encode_euc_jp(words));
    }
}

TEST(EucJpConfigName, NoPairsInThePath) {
    struct Case {
        std::string path;
        std::string euc_jp;
        std::string shift_jis;
    } cases[] = {
        // 0xFA 0x5C is a pair in Shift-JIS, so its backslash hides the dot of "a.b".
        {"/opt/a.b" + ji + "\\c", "/opt/a.b" + ji + "\\c.cfg", "/opt/a.cfg"},
        {"/opt/" + ji + "/colfit", "/opt/" + ji + "/colfit.cfg", "/opt/" + ji + "/colfit.cfg"},
        {"/opt/v1.0/" + ji + ".bin", "/opt/v1.0/" + ji + ".cfg", "/opt/v1.0/" + ji + ".cfg"},
    };
    for (const Case& c : cases) {
        char* euc_jp = config_file_name(c.path.c_str(), TextEncoding::euc_jp);
        char* shift_jis = config_file_name(c.path.c_str(), TextEncoding::shift_jis);
        EXPECT_EQ(std::string(euc_jp), c.euc_jp);
        EXPECT_EQ(std::string(shift_jis), c.shift_jis);
        std::free(euc_jp);
        std::free(shift_jis);
    }
}

}  // namespace
