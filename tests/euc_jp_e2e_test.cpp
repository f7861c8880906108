// SPDX-License-Identifier: MIT
// EUC-JP mode end to end, through the built binary: the words and the file names, read as
// EUC-JP characters.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/encoding_run.hpp"
#include "tests/support/process.hpp"
#include "tests/support/show_bytes.hpp"
#include "tests/support/temp_tree.hpp"

namespace {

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
