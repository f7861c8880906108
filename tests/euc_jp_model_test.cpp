// SPDX-License-Identifier: MIT
// The plain EUC-JP reference model: a table of cases worked out by hand and the shipped EUC-JP
// sample. The property that ties it to the Shift-JIS reference is checked beside the
// converter's (tests/euc_jp_convert_test.cpp).
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/convert_support.hpp"
#include "tests/euc_jp_support.hpp"
#include "tests/models/reference_euc_jp_converter.hpp"
#include "tests/support/show_bytes.hpp"
#include "tests/support/temp_tree.hpp"

namespace {

// Input and expected hold raw EUC-JP bytes, so columns have to be counted by character and not by
// byte.
struct Case {
    const char* name;
    std::string input;
    std::string expected;
    // Braces give align, punct_align and wide_paren in that order. A row that leaves them out runs
    // with aligning on, punctuation aligning off and parentheses two columns wide.
    ConvertFlags flags = {};
};

TEST(EucJpModel, CasesByHand) {
    // Text behind a blank run keeps its input column where it can. In the first row three
    // full-width characters and two blanks put x at column 8, so the three columns of AB1 are
    // followed by five blanks. In "output ahead" three half-width kana grow from three columns to
    // six, already past X's column 5, and the run vanishes. Some literals are split before a
    // letter such as A because a hex escape would take it in as another digit.
    const Case cases[] = {
        {"full-width letters and digits", "\xA3\xC1\xA3\xC2\xA3\xB1  x", "AB1     x"},
        {"full-width minus", "AB\xA1\xDD\x30\x30\x31  X", "AB-001   X"},
        {"half-width kana becomes full-width", "\x8E\xB1  X", "\xA5\xA2 X"},
        {"kana and voiced mark", "\x8E\xB6\x8E\xDE", "\xA5\xAC"},
        {"kana and semi-voiced mark", "\x8E\xCA\x8E\xDF", "\xA5\xD1"},
        {"kana without a semi-voiced form", "\x8E\xB6\x8E\xDF", "\xA5\xAB\xA1\xAC"},
        {"full-width space is a blank run", "\xA3\xC1\xA1\xA1\xA3\xC2", "A   B"},
        {"kanji keep their columns", "\xB4\xC1\xBB\xFA  x", "\xB4\xC1\xBB\xFA  x"},
        {"JIS X 0212 is two columns", "\x8F\xB0\xA1\xA3\xC1  x",
         "\x8F\xB0\xA1"
         "A   x"},
        {"a broken lead is one column", "\xA3\x41\xA3\xC1  x",
         "\xA3\x41"
         "A   x"},
        {"a kana lead before ASCII", "\x8E\x41\xA3\xC1  x",
         "\x8E\x41"
         "A   x"},
        {"a kana lead at the end", "\xA3\xC1\x8E", "A\x8E"},
        {"a JIS X 0212 lead at the end", "\xA3\xC1\x8F\xB0", "A\x8F\xB0"},
        {"a lone byte never takes a line end", "\xA3\xC1\xB0\n  \xA3\xC1", "A\xB0\n  A"},
        {"CR LF keeps its two bytes", "\xA3\xC1  \r\n\xA3\xC2 x", "A\r\nB  x"},
        {"trailing blanks dropped", "x  \xA1\xA1\r\ny", "x\r\ny"},
        {"output ahead", "\x8E\xB1\x8E\xB2\x8E\xB3  X", "\xA5\xA2\xA5\xA4\xA5\xA6X"},
        {"full stop with -p",
         "\x8E\xA1"
         "x  y",
         "\xA1\xA3x y",
         {true, true, true}},
        {"the full stop itself with -p",
         "\xA1\xA3\xA3\xC1  y",
         "\xA1\xA3"
         "A   y",
         {true, true, true}},
        {"parentheses with -1", "\xA1\xCA\xA3\xC1\xA1\xCB  y", "(A)     y", {true, false, false}},
        {"no aligning with -n", "\xA3\xC1  x", "A  x", {false, false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UseFlags use(c.flags);
        // The model takes its options as arguments, so they must be the row's own. Both sides go
        // through show_bytes so that a mismatch prints readable bytes, and EXPECT lets the
        // remaining rows run.
        EXPECT_EQ(show_bytes(reference_euc_jp_convert(c.input, c.flags.align, c.flags.punct_align,
                                                      c.flags.wide_paren)),
                  show_bytes(c.expected));
    }
}

TEST(EucJpModel, TheShippedSample) {
    UseFlags use({});
    const std::string sample = read_file(std::string(COLFIT_SOURCE_DIR) + "/examples/report.eucjp");
    const std::string expected =
        read_file(std::string(COLFIT_SOURCE_DIR) + "/examples/report.eucjp.expected");
    // The three literals spell out the default options, matching the binary's run on this sample
    // without options.
    EXPECT_EQ(reference_euc_jp_convert(sample, true, false, true), expected);
}

// The EUC-JP sample is the EUC-JP form of the Shift-JIS one, and so is its output.
TEST(EucJpModel, TheSampleIsTheEucJpFormOfTheShiftJisOne) {
    const std::string sample = read_file(std::string(COLFIT_SOURCE_DIR) + "/examples/report.eucjp");
    const std::string expected =
        read_file(std::string(COLFIT_SOURCE_DIR) + "/examples/report.eucjp.expected");
    // The conversion returns an optional, and an empty one never equals a string, so text that
    // iconv cannot carry fails here too. A change to one sample therefore needs the same change in
    // the other.
    EXPECT_EQ(
        cp932_to_euc_jp_iconv(read_file(std::string(COLFIT_SOURCE_DIR) + "/examples/report.sjis")),
        sample);
    // No converter or model runs here: the two stored outputs are compared with each other.
    EXPECT_EQ(cp932_to_euc_jp_iconv(
                  read_file(std::string(COLFIT_SOURCE_DIR) + "/examples/report.expected")),
              expected);
}

}  // namespace
