// SPDX-License-Identifier: MIT
// The rule table, its index and the narrowing of the parentheses.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/bytes.hpp"
#include "convert/char_table.hpp"
#include "convert/path_parts.hpp"
#include "convert/plain_scan.hpp"
#include "convert/rule_index.hpp"
#include "convert/rule_table.hpp"
#include "tests/convert_support.hpp"

namespace {

// The tables of the default flags, for Shift-JIS.
const ConversionTables& default_tables() {
    return tables_for(ConvertFlags{}, TextEncoding::shift_jis);
}

int row_number(const RuleSet& rules, const WidthRule* row) {
    return row == nullptr ? -1 : static_cast<int>(row - rules.rows);
}

struct LookupCase {
    const char* what;
    // A one-byte source is looked up with 0 as its second byte.
    unsigned char first, second;
    int row;  // -1: no rule
};

// The half-width rows here follow their byte values: 0xA1 is row 97, so 0xB6 is row 97 + 0x15 =
// 118 and 0xDF is row 159. Digits and letters run the same way, so checking both ends of a range
// catches a row inserted or lost inside it.
const LookupCase lookup_cases[] = {
    {"full-width space", 0x81, 0x40, 0},
    {"half-width ka", 0xB6, 0x00, 118},
    {"ka with the voiced mark is no key", 0xB6, 0xDE, -1},
    // Chain 0x00.
    {"full-width equals", 0x81, 0x81, 30},
    {"full-width b", 0x82, 0x82, 68},
    // Chain 0xC1.
    {"half-width chi", 0xC1, 0x00, 129},
    // Chain 0xD0, three rows.
    {"full-width 3", 0x82, 0x52, 20},
    {"full-width low line", 0x81, 0x51, 65},
    {"half-width mi", 0xD0, 0x00, 144},
    // No rule.
    {"ASCII A", 0x41, 0x00, -1},
    {"code after full-width z", 0x82, 0x9B, -1},
    {"ideographic full stop is only a replacement", 0x81, 0x42, -1},
    {"wave dash", 0x81, 0x60, -1},
    {"lead byte with a second byte of 0", 0x81, 0x00, -1},
    {"one-byte source needs a second byte of 0", 0xB1, 0x01, -1},
    // Ends of the ranges.
    {"full-width 0", 0x82, 0x4F, 17},
    {"full-width 9", 0x82, 0x58, 26},
    {"full-width A", 0x82, 0x60, 34},
    {"full-width Z", 0x82, 0x79, 59},
    {"full-width a", 0x82, 0x81, 67},
    {"full-width z", 0x82, 0x9A, 92},
    {"overline", 0x81, 0x50, 96},
    {"half-width full stop", 0xA1, 0x00, 97},
    {"half-width semi-voiced mark", 0xDF, 0x00, 159},
};

class RuleIndexTest : public ::testing::Test {
  protected:
    const RuleSet& rules = default_tables().rules;
    int row_number(const WidthRule* row) const { return ::row_number(rules, row); }
};

TEST_F(RuleIndexTest, FindRuleAnswersByTheFirstTwoBytes) {
    for (const LookupCase& c : lookup_cases) {
        EXPECT_EQ(row_number(find_rule(rules, c.first, c.second)), c.row) << c.what;
    }
}

TEST_F(RuleIndexTest, EverySourceFindsItsOwnRow) {
    for (std::size_t i = 0; i < rule_count; ++i) {
        const char* source = rule_table[i].source.text;
        auto first = static_cast<unsigned char>(source[0]);
        auto second = static_cast<unsigned char>(source[1]);
        EXPECT_EQ(row_number(find_rule(rules, first, second)), static_cast<int>(i)) << "row " << i;
    }
}

TEST_F(RuleIndexTest, ChainsHoldTheirRowsInTableOrderUnderTheirKey) {
    std::array<int, 4> chains_with{};
    int nodes = 0;
    for (unsigned key = 0; key < 256; ++key) {
        int length = 0;
        int last_row = -1;
        for (const RuleNode* node = rules.index.heads[key]; node != nullptr; node = node->next) {
            const char* source = node->rule->source.text;
            EXPECT_EQ(rule_key(static_cast<unsigned char>(source[0]),
                               static_cast<unsigned char>(source[1])),
                      key);
            EXPECT_GT(row_number(node->rule), last_row) << "chain " << key;
            last_row = row_number(node->rule);
            ++length;
        }
        ASSERT_LE(length, 3) << "chain " << key;
        ++chains_with[length];
        nodes += length;
    }
    EXPECT_EQ(nodes, 160);
    EXPECT_EQ(chains_with[0], 256 - 117);
    EXPECT_EQ(chains_with[1], 76);
    EXPECT_EQ(chains_with[2], 39);
    EXPECT_EQ(chains_with[3], 2);
}

TEST_F(RuleIndexTest, SharedChainsInOrder) {
    auto rows_of = [&](unsigned key) {
        std::vector<int> rows;
        for (const RuleNode* n = rules.index.heads[key]; n != nullptr; n = n->next)
            rows.push_back(row_number(n->rule));
        return rows;
    };
    EXPECT_EQ(rows_of(0x00), (std::vector<int>{30, 68}));
    EXPECT_EQ(rows_of(0xC1), (std::vector<int>{0, 129}));
    EXPECT_EQ(rows_of(0xD0), (std::vector<int>{20, 65, 144}));
}

TEST(RuleTable, KanaRowsAndTheirForms) {
    EXPECT_STREQ(rule_table[118].voiced.text, "\x83\x4B");  // ｶ ガ
    EXPECT_EQ(rule_table[118].semi_voiced.text, nullptr);
    EXPECT_STREQ(rule_table[115].voiced.text, "\x83\x94");       // ｳ ヴ
    EXPECT_STREQ(rule_table[138].semi_voiced.text, "\x83\x70");  // ﾊ パ
    EXPECT_STREQ(rule_table[156].replacement.text, "\x83\x8F");  // ﾜ ワ
    EXPECT_STREQ(rule_table[112].replacement.text, "\x81\x5B");  // ｰ ー
    int voiced = 0, semi_voiced = 0;
    for (std::size_t i = 0; i < rule_count; ++i) {
        // A comparison adds 1 or 0, so this counts the rows that have a voiced form.
        voiced += rule_table[i].voiced.text != nullptr;
        semi_voiced += rule_table[i].semi_voiced.text != nullptr;
    }
    EXPECT_EQ(voiced, 1 + 15 + 5);  // rows 115, 118 to 132, 138 to 142
    EXPECT_EQ(semi_voiced, 5);
    // The table has one more row after its rule_count rules, with null texts to mark the end.
    const WidthRule& end = rule_table[rule_count];
    EXPECT_EQ(end.source.text, nullptr);
    EXPECT_EQ(end.replacement.text, nullptr);
}

// The row and its texts as bytes, to compare rows before and after narrowing.
std::string row_image(const WidthRule& row) {
    std::string image;
    for (const RuleText* t : {&row.source, &row.replacement, &row.voiced, &row.semi_voiced}) {
        image += t->text == nullptr ? std::string("<none>") : std::string(t->text);
        image += '/';
        image += std::to_string(t->width);
        image += ';';
    }
    return image;
}

TEST(NarrowParentheses, SwitchesTheTwoRowsAndNothingElse) {
    const auto rules = std::make_unique<RuleSet>();
    build_rule_set(*rules, true);
    const WidthRule* left = find_rule(*rules, 0x81, 0x69);
    const WidthRule* right = find_rule(*rules, 0x81, 0x6A);
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    EXPECT_STREQ(left->replacement.text, " (");
    EXPECT_EQ(left->replacement.width, 2);
    EXPECT_STREQ(right->replacement.text, ") ");
    EXPECT_EQ(right->replacement.width, 2);
    std::vector<std::string> before;
    for (std::size_t i = 0; i <= rule_count; ++i) before.push_back(row_image(rules->rows[i]));

    narrow_parentheses(*rules);

    EXPECT_STREQ(left->replacement.text, "(");
    EXPECT_EQ(left->replacement.width, 1);
    EXPECT_STREQ(right->replacement.text, ")");
    EXPECT_EQ(right->replacement.width, 1);
    EXPECT_STREQ(left->source.text, "\x81\x69");
    EXPECT_EQ(left->voiced.text, nullptr);
    for (std::size_t i = 0; i <= rule_count; ++i) {
        if (&rules->rows[i] == left || &rules->rows[i] == right) continue;
        EXPECT_EQ(row_image(rules->rows[i]), before[i]) << "row " << i;
    }
    // The built-in rows, and the sets made from them, keep the full-width form.
    EXPECT_STREQ(rule_table[9].replacement.text, " (");
    EXPECT_STREQ(find_rule(default_tables().rules, 0x81, 0x69)->replacement.text, " (");
}

// A set of the built-in rows with the source of row to_lose changed to a code without a rule,
// narrowed.
void narrow_without_row(std::size_t to_lose) {
    const auto rules = std::make_unique<RuleSet>();
    std::copy(rule_table.begin(), rule_table.end(), rules->rows);
    rules->rows[to_lose].source.text = "\x81\x01";
    build_rule_index(*rules);
    narrow_parentheses(*rules);
}

TEST(NarrowParenthesesDeathTest, MissingRowEndsWithTheSearchLine) {
    EXPECT_EXIT(
        {
            narrow_without_row(9);  // the left parenthesis is gone
        },
        ::testing::ExitedWithCode(1), "^colfit: can't search `\x81\x69'\\.\n$");
    EXPECT_EXIT({ narrow_without_row(10); }, ::testing::ExitedWithCode(1),
                "^colfit: can't search `\x81\x6A'\\.\n$");
}

// The converter's own lookup agrees with find_rule for every character it can form, and says
// what to do with it.
TEST(CharTable, AgreesWithFindRuleForEveryCharacter) {
    for (const ConvertFlags& flags : {ConvertFlags{}, ConvertFlags{true, false, false}}) {
        const ConversionTables& tables = tables_for(flags, TextEncoding::shift_jis);
        const CharTable& table = tables.shift_jis.chars;
        for (int first = 0; first < 256; ++first) {
            auto f = static_cast<unsigned char>(first);
            int seconds = is_sjis_lead(f) ? 256 : 1;
            for (int second = 0; second < seconds; ++second) {
                auto s = static_cast<unsigned char>(second);
                const CharAction& action = char_action(table, f, s);
                ASSERT_EQ(action.code - 1, row_number(tables.rules, find_rule(tables.rules, f, s)))
                    << std::hex << first << " " << second << " " << describe(flags);
                bool stop = is_stop_or_comma(f, s) && action.code == 0;
                ASSERT_EQ(action.kind == ActionKind::copy_stop, stop);
                if (action.kind == ActionKind::text) {
                    const WidthRule& row = tables.rules.rows[action.code - 1];
                    ASSERT_EQ(
                        std::string(reinterpret_cast<const char*>(action.bytes), action.length),
                        row.replacement.text);
                    ASSERT_EQ(action.gap, row.source.width - row.replacement.width);
                }
            }
        }
        const CharAction& left = char_action(table, 0x81, 0x69);
        EXPECT_EQ(left.kind, ActionKind::text);
        EXPECT_EQ(left.length, flags.wide_paren ? 2 : 1);
        EXPECT_EQ(left.gap, flags.wide_paren ? 0 : 1);
        EXPECT_EQ(char_action(table, 0x81, 0x40).kind, ActionKind::blank_like);
        EXPECT_EQ(char_action(table, 0xA1, 0).kind, ActionKind::text_stop);
        EXPECT_EQ(char_action(table, 0xB6, 0).kind, ActionKind::kana);
        EXPECT_EQ(char_action(table, 0xB1, 0).kind, ActionKind::text);
        EXPECT_EQ(char_action(table, 0x82, 0x60).gap, 1);
        EXPECT_EQ(char_action(table, 0xB1, 0).gap, -1);
    }
}

// COLFIT_SIMD names every path, so that a test or benchmark that forces one gets that one and
// not silently the processor's widest.
TEST(SimdPath, EveryPathByItsName) {
    for (SimdPath path : all_simd_paths)
        EXPECT_EQ(simd_path_named(simd_path_name(path)), path) << simd_path_name(path);
    for (const char* other : {"", "SSE2", "sse", "avx", "avx2 ", "widest"})
        EXPECT_EQ(simd_path_named(other), std::nullopt) << '"' << other << '"';
}

// Whatever path a caller asks for, the converters get one this processor runs, with the plain
// scans of its family. Tests and benchmarks name the widest path of either family (FeedPlan asks
// for avx512 by default); a wrong answer would leave them on the portable path without a word.
TEST(SimdPath, EveryWantedPathGivesOneTheProcessorRuns) {
    const std::vector<SimdPath> usable = usable_simd_paths();
    ASSERT_FALSE(usable.empty());
    EXPECT_EQ(usable.front(), SimdPath::scalar);
    const SimdPath widest = usable.back();
    for (SimdPath wanted : all_simd_paths) {
        const SimdPath given = usable_simd_path(wanted);
        EXPECT_NE(std::find(usable.begin(), usable.end(), given), usable.end())
            << simd_path_name(wanted) << " gave " << simd_path_name(given);
        EXPECT_EQ(usable_simd_path(given), given) << simd_path_name(given);
        // A path wider than the processor runs stands for its widest; one of the other family
        // for the path taken by default, which is the widest but the loop over run ends in
        // place of their vector scan.
        if (std::find(usable.begin(), usable.end(), wanted) == usable.end()) {
            const bool x86 = widest != SimdPath::neon;
            const bool other_family = (wanted == SimdPath::neon) == x86;
            const SimdPath by_default = widest == SimdPath::avx512_scan ? SimdPath::avx512 : widest;
            EXPECT_EQ(given, other_family ? by_default : widest) << simd_path_name(wanted);
        }
    }
    EXPECT_EQ(usable_simd_path(SimdPath::scalar), SimdPath::scalar);
}

TEST(SimdPath, EveryPathButScalarHasThePlainScans) {
    for (SimdPath path : usable_simd_paths()) {
        const PathParts& parts = path_parts(path);
        const bool vector = path != SimdPath::scalar;
        EXPECT_EQ(parts.shift_jis_scan != nullptr, vector) << simd_path_name(path);
        EXPECT_EQ(parts.utf8_scan != nullptr, vector) << simd_path_name(path);
    }
}

// On x86-64 the SSE2 path has the plain scans of both encodings and no block converter.
TEST(SimdPath, SseTwoHasThePlainScansOfBothEncodings) {
    if (usable_simd_path(SimdPath::sse2) != SimdPath::sse2)
        GTEST_SKIP() << "this processor has no SSE2 path";
    const PathParts& parts = path_parts(SimdPath::sse2);
    EXPECT_NE(parts.shift_jis_scan, nullptr);
    EXPECT_NE(parts.utf8_scan, nullptr);
    EXPECT_EQ(parts.shift_jis_blocks, nullptr);
}

// The plain scan takes the built-in rules, narrowed or not: without it the converter is still
// exact but slow, which no other test would notice.
TEST(PlainScan, FitsTheBuiltInRules) {
    if (path_parts(usable_simd_path(SimdPath::sse2)).shift_jis_scan == nullptr)
        GTEST_SKIP() << "this processor has no plain scan";
    for (const ConvertFlags& flags : all_flag_combinations()) {
        const PlainScan& scan = tables_for(flags, TextEncoding::shift_jis).shift_jis.scan;
        EXPECT_TRUE(scan.usable) << describe(flags);
        EXPECT_EQ(scan.rule_low, 0xA1);
        EXPECT_EQ(scan.rule_high, 0xDF);
        EXPECT_EQ(scan.blank_like_lead, 0x81);
    }
}

}  // namespace
