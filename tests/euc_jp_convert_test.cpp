// SPDX-License-Identifier: MIT
// EUC-JP mode's conversion: a table of cases that only EUC-JP text has, through the reference
// model and the converter on every path, cut anywhere; the converter against the plain model
// on random bytes (broken characters, 0x8E and 0x8F at the end, CR LF, long blank runs) with
// random chunking; and the property that ties the two modes together: for Shift-JIS text T that
// iconv carries to EUC-JP and back unchanged, EUC-JP mode on euc(T) equals euc(Shift-JIS mode
// on T), under every option set, and the EUC-JP model on euc(T) equals euc(the Shift-JIS
// reference on T).
//
// COLFIT_DIFF_CASES sets the number of random inputs (default 20000); COLFIT_DIFF_SEED the seed.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "convert/conversion_tables.hpp"
#include "tests/convert_support.hpp"
#include "tests/euc_jp_support.hpp"
#include "tests/models/reference_converter.hpp"
#include "tests/models/reference_euc_jp_converter.hpp"
#include "tests/support/show_bytes.hpp"

namespace {

std::uint64_t env_number(const char* name, std::uint64_t fallback) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? std::strtoull(value, nullptr, 10) : fallback;
}

std::string hex_both(const std::string& expected, const std::string& actual) {
    return "\n  expected " + show_bytes(expected) + "\n  actual   " + show_bytes(actual);
}

TEST(EucJpTables, TheRulesInEucJp) {
    for (const ConvertFlags& flags : {ConvertFlags{}, ConvertFlags{true, false, false}}) {
        const EucJpTable& table = tables_for(flags, TextEncoding::euc_jp).euc_jp;
        // The plain scan's view: the symbols' row and the letters' and digits' row.
        EXPECT_TRUE(table.scan_fits);
        EXPECT_EQ(table.rule_leads[0], 0xA1);
        EXPECT_EQ(table.rule_leads[1], 0xA3);
        // The full-width minus, the full-width space, a letter, the kana and their marks.
        EXPECT_EQ(table.lead_actions[0xA1][0xDD].kind, ActionKind::text);
        EXPECT_EQ(table.lead_actions[0xA1][0xA1].kind, ActionKind::blank_like);
        EXPECT_EQ(table.lead_actions[0xA3][0xC1].kind, ActionKind::text);
        EXPECT_EQ(table.lead_actions[0x8E][0xB6].kind, ActionKind::kana);
        EXPECT_NE(table.stream.voiced_code, no_mark);
        EXPECT_NE(table.stream.semi_voiced_code, no_mark);
        // The full stop and comma without a rule; kanji and JIS X 0212 are copied.
        EXPECT_EQ(table.lead_actions[0xA1][0xA3].kind, ActionKind::copy_stop);
        EXPECT_EQ(table.lead_actions[0xA1][0xA2].kind, ActionKind::copy_stop);
        EXPECT_EQ(table.lead_actions[0xB0][0xA1].code, 0);
        EXPECT_EQ(table.stream.kinds[1][0x8F], CharKind::lead);
        EXPECT_EQ(table.stream.kinds[1][0xFF], CharKind::plain);
        // The parentheses of -1 are one column.
        const CharAction& left = table.lead_actions[0xA1][0xCA];
        EXPECT_EQ(left.kind, ActionKind::text);
        EXPECT_EQ(left.length, flags.wide_paren ? 2 : 1);
    }
}

struct Case {
    const char* name;
    std::string input;
    std::string expected;  // with the default options
};

const std::vector<Case>& euc_jp_cases() {
    static const std::vector<Case> cases = {
        {"full-width letters", "\xA3\xC1\xA3\xC2  x", "AB    x"},
        {"the full-width minus",
         "AB\xA1\xDD"
         "001  X",
         "AB-001   X"},
        {"kana and voiced mark", "\x8E\xB6\x8E\xDE  x", "\xA5\xAC  x"},
        {"kana and semi-voiced mark", "\x8E\xCA\x8E\xDF", "\xA5\xD1"},
        {"kana without a semi-voiced form", "\x8E\xB6\x8E\xDF", "\xA5\xAB\xA1\xAC"},
        {"kana then a cut kana lead", "\x8E\xB6\x8E", "\xA5\xAB\x8E"},
        {"kana then a broken kana", "\x8E\xB6\x8E\x41", "\xA5\xAB\x8E\x41"},
        {"a lone voiced mark", "\x8E\xDE", "\xA1\xAB"},
        {"full-width space run", "\xA3\xC1\xA1\xA1\xA3\xC2", "A   B"},
        {"kanji and hiragana are copied", "\xB4\xC1\xA4\xA2  \xA3\xC1", "\xB4\xC1\xA4\xA2  A"},
        {"JIS X 0212 is copied", "\x8F\xB0\xA1\xA3\xC1  x",
         "\x8F\xB0\xA1"
         "A   x"},
        {"a broken lead stands alone", "\xA3\x41\xA3\xC1  x",
         "\xA3\x41"
         "A   x"},
        {"a broken JIS X 0212 lead", "\x8F\xA1\x41\xA3\xC1",
         "\x8F\xA1\x41"
         "A"},
        {"a kana lead before a line end", "\x8E\n\xA3\xC1  x", "\x8E\nA   x"},
        {"a pair lead before CR LF", "\xA3\r\n  \xA3\xC1", "\xA3\r\n  A"},
        {"0x8E at the end", "\xA3\xC1\x8E", "A\x8E"},
        {"0x8F at the end", "\xA3\xC1\x8F", "A\x8F"},
        {"0x8F and one byte at the end", "\xA3\xC1\x8F\xB0", "A\x8F\xB0"},
        {"a pair lead at the end", "\xA3\xC1\xB0", "A\xB0"},
        {"bytes that begin nothing", "\x80\xA0\xFF  \xA3\xC1", "\x80\xA0\xFF  A"},
        {"CR LF keeps its bytes", "\xA3\xC1  \r\n\xA3\xC2 x", "A\r\nB  x"},
        {"trailing blanks dropped", "x  \xA1\xA1\r\ny", "x\r\ny"},
        {"output ahead", "\x8E\xB1\x8E\xB2\x8E\xB3  X", "\xA5\xA2\xA5\xA4\xA5\xA6X"},
        {"a long blank run", "\xA3\xC1" + std::string(3000, ' ') + "x",
         "A" + std::string(3001, ' ') + "x"},
        {"a run of blanks before kanji", "ab   " + std::string(40, '\xB0') + "  \xA3\xC1",
         "ab   " + std::string(40, '\xB0') + "  A"},
    };
    return cases;
}

TEST(EucJpCases, TableThroughModelAndConverterOnEveryPath) {
    UseFlags use({});
    for (const Case& c : euc_jp_cases()) {
        SCOPED_TRACE(c.name);
        const std::string model = reference_euc_jp_convert(c.input, true, false, true);
        EXPECT_EQ(model, c.expected) << hex_both(c.expected, model);
        for (SimdPath path : usable_simd_paths()) {
            SCOPED_TRACE("path " + std::to_string(static_cast<int>(path)));
            const std::string whole =
                euc_jp_convert_in_memory(c.input, {.chunk_sizes = {}, .simd = path});
            EXPECT_EQ(whole, c.expected) << hex_both(c.expected, whole);
            const std::string bytewise = euc_jp_convert_in_memory(
                c.input,
                {.chunk_sizes = {1}, .simd = path, .output_block = 1, .flush_each_chunk = true});
            EXPECT_EQ(bytewise, c.expected) << hex_both(c.expected, bytewise);
            // Behind plain text and kanji of every length, so that each case meets the plain
            // scan anywhere, and a pair cut by the scan's block.
            for (std::size_t pad = 0; pad < 70; ++pad) {
                for (const std::string& unit : {std::string("p"), std::string("\xB0\xA1")}) {
                    std::string before;
                    for (std::size_t i = 0; i < pad; ++i) before += unit;
                    const std::string got = euc_jp_convert_in_memory(
                        before + c.input,
                        {.chunk_sizes = {pad + 1, 3}, .simd = path, .output_block = 7});
                    ASSERT_EQ(got, before + c.expected)
                        << "behind " << pad << " of " << show_bytes(unit)
                        << hex_both(before + c.expected, got);
                }
            }
        }
    }
}

// Random bytes with EUC-JP in them: whole characters with and without rules, broken and cut
// ones, leads at the end, CR LF, long runs of blanks and of kanji, any byte.
class EucJpMaker {
  public:
    explicit EucJpMaker(std::uint64_t seed) : rng_(seed) {}

    std::string make() {
        std::string s;
        std::size_t pieces = rng_() % 4 == 0 ? 100 + rng_() % 600 : rng_() % 40;
        for (std::size_t i = 0; i < pieces; ++i) piece(s);
        if (rng_() % 4 == 0) s += pick_end();
        return s;
    }

  private:
    std::size_t pick(std::size_t n) { return rng_() % n; }
    std::string pick_end() {
        static const char* const ends[] = {"\x8E", "\x8F", "\x8F\xB0", "\xB0", "\xA1", "\r"};
        return ends[pick(std::size(ends))];
    }
    void piece(std::string& s) {
        static const char* const specials[] = {
            "\xA1\xA1", "\xA1\xA2", "\xA1\xA3", "\xA1\xCA",     "\xA1\xCB", "\xA1\xDD",
            "\xA1\xC0", "\xA1\xEF", "\xA1\xB1", "\xA1\xC1",     "\xA1\xC7", "\xA3\xC1",
            "\xA3\xE1", "\xA3\xB0", "\x8E\xDE", "\x8E\xDF",     "\x8E\xA1", "\x8E\xA4",
            "\xB0\xA1", "\xA4\xA2", "\xA5\xAB", "\x8F\xB0\xA1", "\xAD\xA1", "\xF5\xA1"};
        switch (pick(10)) {
            case 0:
                s.append(1 + pick(30), static_cast<char>('a' + pick(26)));
                break;
            case 1:
                s.append(pick(8) == 0 ? 1 + pick(300) : 1 + pick(3), ' ');
                break;
            case 2:
                s += pick(3) == 0 ? "\r\n" : pick(2) ? "\n" : "\r";
                break;
            case 3:
                s += '\x8E';
                s += static_cast<char>(0xA1 + pick(63));  // a half-width kana
                break;
            case 4:
                s += static_cast<char>(0xA1 + pick(94));
                s += static_cast<char>(0xA1 + pick(94));
                break;
            case 5:
            case 6:
                s += specials[pick(std::size(specials))];
                break;
            case 7: {
                // A character cut short, or a lead before a byte that completes nothing.
                const std::string whole = specials[pick(std::size(specials))];
                s += pick(2) ? whole.substr(0, whole.size() - 1)
                             : whole.substr(0, 1) + static_cast<char>(pick(0xA1));
                break;
            }
            case 8:
                for (std::size_t n = 1 + pick(80); n > 0; --n) s += "\xB4\xC1";
                break;
            default:
                s += static_cast<char>(pick(256));
                break;
        }
    }
    std::mt19937_64 rng_;
};

TEST(EucJpDifferential, ConverterAgainstModel) {
    const std::uint64_t seed = env_number("COLFIT_DIFF_SEED", 2024);
    const std::uint64_t cases = env_number("COLFIT_DIFF_CASES", 20000);
    EucJpMaker maker(seed);
    std::mt19937_64 rng(seed + 3);
    const std::vector<ConvertFlags> flag_sets = all_flag_combinations();
    const std::vector<SimdPath> paths = usable_simd_paths();
    for (std::uint64_t n = 0; n < cases; ++n) {
        const std::string input = maker.make();
        const ConvertFlags& flags = flag_sets[n % flag_sets.size()];
        UseFlags use(flags);
        const std::string expected =
            reference_euc_jp_convert(input, flags.align, flags.punct_align, flags.wide_paren);
        const FeedPlan plan{.chunk_sizes = random_chunks(rng),
                            .block_scan = rng() % 4 != 0,
                            .simd = paths[rng() % paths.size()],
                            .output_block = 1 + rng() % 300,
                            .flush_each_chunk = rng() % 2 == 0};
        const std::string actual = euc_jp_convert_in_memory(input, plan);
        ASSERT_EQ(actual, expected) << "seed " << seed << " case " << n << " (" << describe(flags)
                                    << ", path " << static_cast<int>(plan.simd) << ")\n"
                                    << first_difference(expected, actual) << "\n  input "
                                    << show_bytes(input.substr(0, 400));
    }
    RecordProperty("cases", static_cast<int>(cases));
}

TEST(EucJpProperty, SameAsShiftJisOnTheEucJpForm) {
    const std::uint64_t seed = env_number("COLFIT_DIFF_SEED", 2024);
    const std::uint64_t cases = env_number("COLFIT_DIFF_CASES", 20000) / 4;
    std::mt19937_64 rng(seed + 4);
    const std::vector<ConvertFlags> flag_sets = all_flag_combinations();
    std::uint64_t compared = 0;
    for (std::uint64_t n = 0; n < cases; ++n) {
        const std::string text = random_shift_jis(rng);
        const std::optional<std::string> euc = euc_jp_form(text);
        if (!euc) continue;
        const ConvertFlags& flags = flag_sets[n % flag_sets.size()];
        UseFlags use(flags);
        const std::optional<std::string> expected = cp932_to_euc_jp_iconv(convert_in_memory(text));
        ASSERT_TRUE(expected) << "Shift-JIS output without an EUC-JP form, case " << n;
        // The plain models are tied the same way.
        const std::optional<std::string> expected_by_model = cp932_to_euc_jp_iconv(
            reference_convert(text, flags.align, flags.punct_align, flags.wide_paren));
        ASSERT_EQ(expected_by_model, expected) << "case " << n;
        ASSERT_EQ(reference_euc_jp_convert(*euc, flags.align, flags.punct_align, flags.wide_paren),
                  *expected)
            << "the model, case " << n << " (" << describe(flags) << ")";
        const FeedPlan plan{.chunk_sizes = random_chunks(rng), .output_block = 1 + rng() % 300};
        const std::string actual = euc_jp_convert_in_memory(*euc, plan);
        ASSERT_EQ(actual, *expected) << "case " << n << " (" << describe(flags) << ")\n"
                                     << first_difference(*expected, actual) << "\n  text "
                                     << show_bytes(text.substr(0, 400));
        ++compared;
    }
    EXPECT_GT(compared, cases * 9 / 10);
}

}  // namespace
