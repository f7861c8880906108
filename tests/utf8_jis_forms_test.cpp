// SPDX-License-Identifier: MIT
// UTF-8 mode on text that came through a JIS-table decoder (glibc's SHIFT_JIS or EUC-JP): each
// JIS form counts the columns of its code page 932 counterpart and has its rule, so that
//   UTF-8 mode on (iconv -f SHIFT_JIS of T), its JIS forms then mapped to their counterparts,
//   equals UTF-8 mode on (iconv -f CP932 of T)
// for Shift-JIS text T that both decoders read. The one-byte JIS-Roman readings U+00A5 and
// U+203E are no JIS forms: one column and no rule.
//
// COLFIT_DIFF_CASES sets the number of random inputs (default 20000); COLFIT_DIFF_SEED the seed.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "base/utf8.hpp"
#include "convert/conversion_tables.hpp"
#include "convert/unicode_tables.hpp"
#include "convert/utf8_rules.hpp"
#include "tests/convert_support.hpp"
#include "tests/models/reference_utf8_converter.hpp"
#include "tests/support/show_bytes.hpp"
#include "tests/utf8_support.hpp"

namespace {

std::uint64_t env_number(const char* name, std::uint64_t fallback) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? std::strtoull(value, nullptr, 10) : fallback;
}

TEST(JisForms, TheSixCodesThatCodePage932ReadsOtherwise) {
    const JisForm expected[] = {
        {U'\u00A2', U'\uFFE0'}, {U'\u00A3', U'\uFFE1'}, {U'\u00AC', U'\uFFE2'},
        {U'\u2016', U'\u2225'}, {U'\u2212', U'\uFF0D'}, {U'\u301C', U'\uFF5E'},
    };
    ASSERT_EQ(jis_form_count, std::size(expected));
    for (std::size_t i = 0; i < jis_form_count; ++i) {
        EXPECT_EQ(jis_forms[i].jis_form, expected[i].jis_form) << i;
        EXPECT_EQ(jis_forms[i].cp932, expected[i].cp932) << i;
        EXPECT_EQ(cp932_counterpart(expected[i].jis_form), expected[i].cp932);
        EXPECT_EQ(code_point_width(expected[i].jis_form), code_point_width(expected[i].cp932));
        EXPECT_EQ(code_point_width(expected[i].jis_form), 2);
    }
    for (char32_t c : {U'\u00A5', U'\u203E', U'\uFF0D', U'A', U'\u3000'})
        EXPECT_EQ(cp932_counterpart(c), c) << std::hex << static_cast<unsigned>(c);
    EXPECT_EQ(code_point_width(U'\u00A5'), 1);
    EXPECT_EQ(code_point_width(U'\u203E'), 1);
}

TEST(JisForms, TheRuleOfTheCounterpart) {
    for (const ConvertFlags& flags : {ConvertFlags{}, ConvertFlags{true, false, false}}) {
        UseFlags use(flags);
        const Utf8Tables& tables = tables_for(flags, TextEncoding::utf8).utf8;
        const Utf8Rules& rules = tables.rules;
        // The action the converter looks up for a code point.
        auto code_of = [&tables](char32_t c) {
            const Utf8Char read{Utf8Status::valid, 3, c};
            return utf8_action(tables.chars, read).code;
        };
        for (std::size_t i = 0; i < jis_form_count; ++i) {
            EXPECT_EQ(find_utf8_rule(rules, jis_forms[i].jis_form),
                      find_utf8_rule(rules, jis_forms[i].cp932))
                << std::hex << static_cast<unsigned>(jis_forms[i].jis_form);
            EXPECT_EQ(code_of(jis_forms[i].jis_form), code_of(jis_forms[i].cp932))
                << std::hex << static_cast<unsigned>(jis_forms[i].jis_form);
        }
        EXPECT_NE(code_of(U'\u2212'), 0);
        EXPECT_NE(find_utf8_rule(rules, U'\u2212'), nullptr);
        EXPECT_EQ(find_utf8_rule(rules, U'\u00A5'), nullptr);
        EXPECT_EQ(find_utf8_rule(rules, U'\u203E'), nullptr);
        // The block scan stops at the minus sign: it keeps its place in UTF-8 mode.
        EXPECT_TRUE(rules.scan_fits);
    }
}

struct Case {
    const char* name;
    std::string input;
    std::string expected;  // with the default options
};

TEST(JisForms, ConvertedOnEveryPath) {
    const Case cases[] = {
        {"the minus sign becomes a hyphen", "AB\u2212001  X", "AB-001   X"},
        {"as the full-width minus does", "AB\uFF0D001  X", "AB-001   X"},
        {"the wave dash stays and counts two columns", "\u301C  ｱ  X", "\u301C  ア X"},
        {"the double vertical line stays", "\u2016  Ａ  X", "\u2016  A   X"},
        {"the cent, pound and not signs stay", "\u00A2\u00A3\u00AC  Ａ", "\u00A2\u00A3\u00AC  A"},
        {"the yen sign and the overline keep one column", "\u00A5\u203E  Ａ  X",
         "\u00A5\u203E  A   X"},
        {"a minus sign cut short", "\xE2\x88  X", "\xE2\x88  X"},
        {"a minus sign at the end", "A  \u2212", "A  -"},
    };
    UseFlags use({});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(show_bytes(reference_utf8_convert(c.input, true, false, true)),
                  show_bytes(c.expected));
        for (SimdPath path : usable_simd_paths()) {
            // Behind plain text of every length, so that each case meets the block scan anywhere.
            for (std::size_t pad = 0; pad < 70; ++pad) {
                const std::string padded = std::string(pad, 'p') + c.input;
                const std::string expected = std::string(pad, 'p') + c.expected;
                const std::string got = utf8_convert_in_memory(
                    padded, {.chunk_sizes = {pad + 1, 3}, .simd = path, .output_block = 7});
                ASSERT_EQ(show_bytes(got), show_bytes(expected))
                    << "path " << static_cast<int>(path) << ", behind " << pad << " bytes";
            }
        }
    }
}

// Random Shift-JIS text that both of glibc's decoders read: the six codes they read otherwise,
// the backslash and the tilde, their neighbours with rules, kana, blanks, line ends, kanji.
std::string random_shift_jis(std::mt19937_64& rng) {
    static const std::vector<std::string> pieces = {
        "\x81\x7C", "\x81\x60", "\x81\x61", "\x81\x91", "\x81\x92", "\x81\xCA",
        "\\",       "~",        "\x81\x5F", "\x81\x8F", "\x81\x50", "\x81\x40",
        "\x81\x41", "\x81\x42", "\x82\x60", "\x88\x9F", "\x83\x41", "\xB6",
        "\xDE",     "\xDF",     "\xA1",     " ",        "  ",       "      ",
        "\r\n",     "\n",       "\r",       "AB",       "1",        "\t"};
    std::string text;
    for (std::size_t n = rng() % 4 == 0 ? 100 + rng() % 400 : rng() % 40; n > 0; --n)
        text += pieces[rng() % pieces.size()];
    return text;
}

TEST(JisForms, ShiftJisReadingEqualsCodePage932Reading) {
    const std::uint64_t seed = env_number("COLFIT_DIFF_SEED", 2024);
    const std::uint64_t cases = env_number("COLFIT_DIFF_CASES", 20000) / 4;
    std::mt19937_64 rng(seed + 37);
    const std::vector<ConvertFlags> flag_sets = all_flag_combinations();
    for (std::uint64_t n = 0; n < cases; ++n) {
        const std::string text = random_shift_jis(rng);
        const ConvertFlags& flags = flag_sets[n % flag_sets.size()];
        UseFlags use(flags);
        const std::optional<std::string> jis = iconv_all("UTF-8", "SHIFT_JIS", text);
        const std::optional<std::string> cp932 = cp932_to_utf8_iconv(text);
        ASSERT_TRUE(jis && cp932) << show_bytes(text);
        const FeedPlan plan{.chunk_sizes = {1 + rng() % 50, 1 + rng() % 7},
                            .output_block = 1 + rng() % 300};
        const std::string expected = utf8_convert_in_memory(*cp932, plan);
        const std::string actual = as_cp932_reads_it(utf8_convert_in_memory(*jis, plan));
        ASSERT_EQ(actual, expected)
            << "case " << n << " (" << describe(flags) << ")\n"
            << first_difference(expected, actual) << "\n  text " << show_bytes(text.substr(0, 400));
    }
}

}  // namespace
