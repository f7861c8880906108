// SPDX-License-Identifier: MIT
// EUC-JP mode end to end, through the built binary: the values of COLFIT_ENCODING, the EUC-JP
// sample and its expected output, the property that ties the two modes together on the
// Shift-JIS sample and on random Shift-JIS text under every option set:
//   iconv -f CP932 -t EUC-JP-MS < T | COLFIT_ENCODING=EUC-JP colfit OPTS
//   equals  colfit OPTS < T | iconv -f CP932 -t EUC-JP-MS
// for T that iconv carries to EUC-JP and back unchanged; and the words and the file names, read
// as EUC-JP characters.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "tests/convert_support.hpp"
#include "tests/euc_jp_support.hpp"
#include "tests/support/encoding_run.hpp"
#include "tests/support/process.hpp"
#include "tests/support/show_bytes.hpp"
#include "tests/support/temp_tree.hpp"

namespace {

std::string source_file(const std::string& name) {
    return read_file(std::string(COLFIT_SOURCE_DIR) + "/" + name);
}

// --- The variable and the sample ------------------------------------------------------------

TEST(EucJpMode, TheValuesThatNameIt) {
    // "Ａ" in EUC-JP, and a half-width kana with its voiced mark.
    const std::string input = "\xA3\xC1|\x8E\xB6\x8E\xDE\n";
    for (const char* value :
         {"EUC-JP", "euc-jp", "Euc-Jp", "EUCJP", "eucjp", "EUC-JP-MS", "euc-jp-ms"}) {
        SCOPED_TRACE(value);
        const RunResult r = run_in(value, {}, input);
        EXPECT_EQ(show_bytes(r.out), show_bytes("A|\xA5\xAC\n"));
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 0);
    }
    // Read as Shift-JIS the same bytes are other characters.
    EXPECT_NE(run_in(nullptr, {}, input).out, "A|\xA5\xAC\n");
}

TEST(EucJpSample, GivesItsExpectedOutput) {
    const RunResult r =
        run_in("EUC-JP", {std::string(COLFIT_SOURCE_DIR) + "/examples/report.eucjp"}, "");
    const std::string expected = source_file("examples/report.eucjp.expected");
    EXPECT_EQ(r.out, expected) << first_difference(expected, r.out);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

// The property on one text T, under one option set, through the binary.
void expect_property(const std::string& text, const std::vector<std::string>& options,
                     const std::string& what) {
    const std::optional<std::string> euc = euc_jp_form(text);
    ASSERT_TRUE(euc) << what << ": does not come back from EUC-JP unchanged";
    const RunResult shift_jis = run_in(nullptr, options, text);
    const std::optional<std::string> expected = cp932_to_euc_jp_iconv(shift_jis.out);
    ASSERT_TRUE(expected) << what << ": Shift-JIS mode's output has no EUC-JP form";
    const RunResult euc_jp = run_in("EUC-JP", options, *euc);
    std::string shown_options;
    for (const std::string& o : options) shown_options += " " + o;
    ASSERT_EQ(euc_jp.out, *expected) << what << " with" << shown_options << "\n"
                                     << first_difference(*expected, euc_jp.out);
    EXPECT_EQ(euc_jp.status, 0);
}

TEST(EucJpProperty, ShiftJisSampleUnderEveryOptionSet) {
    const std::string sample = source_file("examples/report.sjis");
    for (const ConvertFlags& flags : all_flag_combinations())
        expect_property(sample, options_for(flags), "examples/report.sjis");
}

TEST(EucJpProperty, RandomShiftJisTextUnderEveryOptionSet) {
    std::mt19937_64 rng(37);
    int compared = 0;
    for (int n = 0; n < 64; ++n) {
        const std::string text = random_shift_jis(rng);
        if (!euc_jp_form(text)) continue;
        const ConvertFlags flags = all_flag_combinations()[static_cast<std::size_t>(n) % 8];
        expect_property(text, options_for(flags), "random text " + std::to_string(n));
        ++compared;
    }
    EXPECT_GT(compared, 48);
}

// --- Words and names ---------------------------------------------------------------------

// EUC-JP names.
const std::string de = "\xA5\xC7";               // デ
const std::string ji = "\xBB\xFA";               // 字: 0xFA is a Shift-JIS lead byte
const std::string kan = "\xB4\xC1";              // 漢
const std::string ichi = "\xB0\xEC";             // 一
const std::string first_kanji = "\xB0\xA1";      // 亜, the first kanji of JIS X 0208
const std::string last_kanji = "\xF4\xA6";       // 熙, the last
const std::string a = "\xA5\xA2";                // ア
const std::string o = "\xA5\xAA";                // オ
const std::string half_de = "\x8E\xC3\x8E\xDE";  // ﾃﾞ

struct NameCase {
    const char* what;
    std::vector<std::string> words;
    std::vector<std::string> converted;  // in this order
};

TEST(EucJpNames, PatternsAndWordsEndToEnd) {
    NamedFiles files({de + "\xA1\xBC\xA5\xBF.txt", de + ".txt", "d.txt", half_de + ".txt", "x" + ji,
                      "y", kan + "/" + ichi + ".c", kan + "/a.c", kan + "/B.C", ji + "/a.c",
                      a + ".txt", o + ".txt"});
    const NameCase cases[] = {
        {"a pattern that begins with a katakana (データ.txt and デ.txt)",
         {de + "*.txt"},
         {de + ".txt", de + "\xA1\xBC\xA5\xBF.txt"}},
        {"a name that ends in a Shift-JIS lead byte", {"x" + ji, "y"}, {"x" + ji, "y"}},
        // Sorted by bytes: d (0x64), ﾃﾞ (0x8E), ア (0xA5 0xA2), デ (0xA5 0xC7), オ (0xA5 0xAA).
        {"one character for a question mark",
         {"?.txt"},
         {"d.txt", a + ".txt", o + ".txt", de + ".txt"}},
        {"a half-width kana and its mark are two characters", {"??.txt"}, {half_de + ".txt"}},
        {"a class of katakana", {"[" + a + "-" + o + "].txt"}, {a + ".txt", o + ".txt"}},
        {"a class of kanji",
         {kan + "/[" + first_kanji + "-" + last_kanji + "].c"},
         {kan + "/" + ichi + ".c"}},
        {"a negated class of kanji",
         {kan + "/[^" + first_kanji + "-" + last_kanji + "].*"},
         {kan + "/B.C", kan + "/a.c"}},
        {"a list of katakana", {"{" + a + "," + o + "}.txt"}, {a + ".txt", o + ".txt"}},
        {"a wildcard directory of kanji",
         {"[" + kan + "]/?.c"},
         {kan + "/B.C", kan + "/a.c", kan + "/" + ichi + ".c"}},
        {"a backslash behind a kanji separates", {ji + "\\[a].c"}, {ji + "/a.c"}},
    };
    for (const char* value : {"EUC-JP", "eucjp", "euc-jp-ms"}) {
        for (const NameCase& c : cases) {
            SCOPED_TRACE(std::string(value) + ": " + c.what);
            RunResult r = run_in(value, c.words, "", files.dir.path);
            EXPECT_EQ(r.out, lines(c.converted));
            EXPECT_EQ(r.err, "");
            EXPECT_EQ(r.status, 0);
        }
    }
}

}  // namespace
