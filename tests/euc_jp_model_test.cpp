// SPDX-License-Identifier: MIT
// The plain EUC-JP reference model: a table of cases worked out by hand, the shipped EUC-JP
// sample, and the property that ties it to the Shift-JIS reference: for Shift-JIS text T that
// iconv carries to EUC-JP and back unchanged, the model on euc(T) equals euc(the Shift-JIS
// reference on T), under every option set.
//
// COLFIT_DIFF_CASES sets the number of random inputs (default 20000); COLFIT_DIFF_SEED the seed.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "tests/convert_support.hpp"
#include "tests/euc_jp_support.hpp"
#include "tests/models/reference_converter.hpp"
#include "tests/models/reference_euc_jp_converter.hpp"
#include "tests/support/show_bytes.hpp"
#include "tests/support/temp_tree.hpp"

namespace {

std::uint64_t env_number(const char* name, std::uint64_t fallback) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? std::strtoull(value, nullptr, 10) : fallback;
}

struct Case {
    const char* name;
    std::string input;
    std::string expected;
    ConvertFlags flags = {};
};

TEST(EucJpModel, CasesByHand) {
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
    EXPECT_EQ(reference_euc_jp_convert(sample, true, false, true), expected);
    // The sample is the EUC-JP form of the Shift-JIS one, and so is its output.
    EXPECT_EQ(
        cp932_to_euc_jp_iconv(read_file(std::string(COLFIT_SOURCE_DIR) + "/examples/report.sjis")),
        sample);
    EXPECT_EQ(cp932_to_euc_jp_iconv(
                  read_file(std::string(COLFIT_SOURCE_DIR) + "/examples/report.expected")),
              expected);
}

TEST(EucJpModel, SameAsShiftJisReferenceOnEucJpForm) {
    const std::uint64_t seed = env_number("COLFIT_DIFF_SEED", 2024);
    const std::uint64_t cases = env_number("COLFIT_DIFF_CASES", 20000) / 4;
    std::mt19937_64 rng(seed + 38);
    const std::vector<ConvertFlags> flag_sets = all_flag_combinations();
    std::uint64_t compared = 0;
    for (std::uint64_t n = 0; n < cases; ++n) {
        const std::string text = random_shift_jis(rng);
        const std::optional<std::string> euc = euc_jp_form(text);
        if (!euc) continue;
        const ConvertFlags& flags = flag_sets[n % flag_sets.size()];
        UseFlags use(flags);
        const std::optional<std::string> expected = cp932_to_euc_jp_iconv(
            reference_convert(text, flags.align, flags.punct_align, flags.wide_paren));
        ASSERT_TRUE(expected) << "Shift-JIS output without an EUC-JP form, case " << n;
        const std::string actual =
            reference_euc_jp_convert(*euc, flags.align, flags.punct_align, flags.wide_paren);
        ASSERT_EQ(actual, *expected) << "case " << n << " (" << describe(flags) << ")\n"
                                     << first_difference(*expected, actual) << "\n  text "
                                     << show_bytes(text.substr(0, 400));
        ++compared;
    }
    EXPECT_GT(compared, cases * 9 / 10);
}

}  // namespace
