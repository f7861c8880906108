// SPDX-License-Identifier: MIT
// The block converter against the reference converter: the stream converter and the block
// converter take turns over each input, at random points, as the stream converter hands over.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "convert/block_convert.hpp"
#include "convert/char_table.hpp"
#include "convert/converter.hpp"
#include "tests/convert_support.hpp"
#include "tests/models/reference_converter.hpp"
#include "tests/support/process.hpp"
#include "tests/support/temp_tree.hpp"

namespace {

void append_to_string(void* context, const unsigned char* bytes, std::size_t count) {
    static_cast<std::string*>(context)->append(reinterpret_cast<const char*>(bytes), count);
}

// Dense text of the kind the block converter is for.
std::string dense_input(std::mt19937_64& rng) {
    static const char* const units[] = {
        "\x82\x60", "\x82\x81", "\x82\x4F", "\x81\x40", "\x81\x42", "\x81\x41", "\x81\x69",
        "\x81\x6A", "\xB6",     "\xB6\xDE", "\xCA\xDF", "\xB3\xDE", "\xB3\xDF", "\xDE",
        "\xDF",     "\xA1",     "\xA4",     " ",        "  ",       "    ",     "\n",
        "\r\n",     "\r",       "x",        "\x88\xA0", "\x82\x82", "\x81\x81", "\x82",
        "\x81",     "\x82\n",   "\x81\r",   "\x81 ",    "\t",       "\0",       "\xA0",
        "\xFD",     "\x82\xDE", "\x83\x40", "\x81\x44", "\x81\x97"};
    std::string s;
    const std::size_t pieces = rng() % 400;
    for (std::size_t i = 0; i < pieces; ++i) {
        if (rng() % 50 == 0) {
            s.append(rng() % 200, rng() % 2 ? ' ' : 'a');
            continue;
        }
        const char* unit = units[rng() % std::size(units)];
        std::size_t len = std::char_traits<char>::length(unit);
        if (len == 0) len = 1;  // NUL
        s.append(unit, len);
    }
    return s;
}

std::string convert_taking_turns(std::string_view input, SimdPath path,
                                 const ConversionTables& tables, const ConvertFlags& flags,
                                 std::mt19937_64& rng) {
    std::string output;
    std::vector<unsigned char> block(1000 + converter_output_slack);
    Converter converter;
    const ConvertSettings settings{flags.align, flags.punct_align};
    converter_start(converter, tables, settings, block, {append_to_string, &output});
    converter_use_simd(converter, SimdPath::scalar);
    const auto* p = reinterpret_cast<const unsigned char*>(input.data());
    const auto* const end = p + input.size();
    while (p < end) {
        if (converter.held_count == 0 && rng() % 2 == 0) {
            BlockCursor cursor{p, converter.output.out, converter.column_gap,
                               converter.blank_pending};
            const unsigned char* stop = p + static_cast<std::ptrdiff_t>(rng() % 1000);
            const auto plain_blocks = static_cast<unsigned>(1 + rng() % 3);
            BlockResult r = convert_blocks(path, tables.shift_jis.blocks, cursor, end, stop,
                                           converter.output.hand_at,
                                           {flags.align, flags.punct_align, plain_blocks});
            p = r.cursor.in;
            converter.output.out = r.cursor.out;
            converter.column_gap = r.cursor.gap;
            converter.blank_pending = r.cursor.blank_pending;
            if (r.end == BlockEnd::output) converter_flush(converter);
            if (r.end != BlockEnd::long_run && r.end != BlockEnd::input) continue;
        }
        std::size_t count = std::min<std::size_t>(end - p, 1 + rng() % 80);
        std::vector<unsigned char> chunk(p, p + count);
        converter_feed(converter, chunk);
        p += count;
    }
    converter_finish(converter);
    return output;
}

TEST(BlockConvert, MatchesReferenceTakingTurnsWithTheStreamConverter) {
    const char* cases_text = std::getenv("COLFIT_BLOCK_CASES");
    const std::uint64_t cases = cases_text ? std::strtoull(cases_text, nullptr, 10) : 2000;
    for (SimdPath path : {SimdPath::avx2, SimdPath::avx512}) {
        if (usable_simd_path(path) != path) continue;
        for (const ConvertFlags& flags : all_flag_combinations()) {
            const ConversionTables& tables = tables_for(flags, TextEncoding::shift_jis);
            ASSERT_TRUE(tables.shift_jis.blocks.usable);
            for (std::uint64_t n = 0; n < cases; ++n) {
                std::mt19937_64 rng(n * 31 + 7);
                std::string input = dense_input(rng);
                std::string expected =
                    reference_convert(input, flags.align, flags.punct_align, flags.wide_paren);
                std::string actual = convert_taking_turns(input, path, tables, flags, rng);
                ASSERT_EQ(expected, actual) << simd_path_name(path) << " [" << describe(flags)
                                            << "] case " << n << "\n  input " << show_bytes(input)
                                            << "\n  " << first_difference(expected, actual);
            }
        }
    }
}

// A call writes at most block_output_reach bytes beyond out_limit, whatever the text: the
// caller's working room is sized by it. Each input is converted with out_limit at the start of
// the output, so that one group of blocks goes out, from a gap of up to 64 columns.
TEST(BlockConvert, WritesNoFurtherThanItsReach) {
    const std::string kana(700, '\xB6');  // one byte in, two out
    std::string held_runs;                // blanks held in runs, each run then written out
    for (int i = 0; i < 40; ++i) held_runs += std::string(15, ' ') + "\x82\x60";
    std::string letters_and_runs;  // letters that lose a column each, then the blanks for them
    for (int i = 0; i < 40; ++i) letters_and_runs += "\x82\x60\x82\x61\x82\x62  x";
    std::vector<std::string> inputs = {kana, held_runs, letters_and_runs};
    std::mt19937_64 rng(5);
    for (int i = 0; i < 200; ++i) inputs.push_back(dense_input(rng));

    constexpr unsigned char untouched = 0xEE;
    for (SimdPath path : {SimdPath::avx2, SimdPath::avx512}) {
        if (usable_simd_path(path) != path) continue;
        for (const ConvertFlags& flags : all_flag_combinations()) {
            const BlockTables& tables = tables_for(flags, TextEncoding::shift_jis).shift_jis.blocks;
            const BlockOptions options{flags.align, flags.punct_align, 1};
            for (const std::string& input : inputs) {
                for (std::int64_t gap : {0, 17, 64}) {
                    std::vector<unsigned char> output(block_output_reach + 4096, untouched);
                    const auto* in = reinterpret_cast<const unsigned char*>(input.data());
                    const BlockResult r = convert_blocks(
                        path, tables, {in, output.data(), gap, false}, in + input.size(),
                        in + input.size(), output.data(), options);
                    const std::size_t reach =
                        static_cast<std::size_t>(r.cursor.out - output.data());
                    std::size_t touched = output.size();
                    while (touched > 0 && output[touched - 1] == untouched) --touched;
                    ASSERT_LE(touched, block_output_reach)
                        << simd_path_name(path) << " [" << describe(flags) << "] gap " << gap
                        << ", output ends at " << reach << "\n  input " << show_bytes(input);
                }
            }
        }
    }
}

// The block tables take the two-byte replacements of double-byte characters into a small table
// of their own: up to 15 besides two blanks, and the rules with one-byte replacements only when
// those are ASCII. Rules beyond that leave the tables unusable rather than converted wrongly.
TEST(BlockConvert, TablesHoldFifteenTwoByteReplacementsBesidesTwoBlanks) {
    ConvertFlags narrow_parens;
    narrow_parens.wide_paren = false;  // the parentheses then write one byte
    const CharTable& narrow_table =
        tables_for(narrow_parens, TextEncoding::shift_jis).shift_jis.chars;
    const auto table = std::make_unique<CharTable>(narrow_table);
    // The double-byte rules that write one byte, each given a two-byte replacement of its own.
    std::vector<std::uint8_t> codes;
    for (int lead = 0; lead < 256; ++lead) {
        if (table->stream.kinds[1][lead] != CharKind::lead) continue;
        for (int second = 0; second < 256; ++second) {
            const std::uint8_t code = table->lead_actions[lead][second].code;
            if (code != 0 && table->stream.rules[code].replacement.length == 1 &&
                std::find(codes.begin(), codes.end(), code) == codes.end())
                codes.push_back(code);
        }
    }
    ASSERT_GE(codes.size(), 17u);
    static unsigned char texts[16][2];
    const auto give_text = [&](std::uint8_t code, int n) {
        texts[n][0] = 'a';
        texts[n][1] = static_cast<unsigned char>('A' + n);
        OutputText& text = table->stream.rules[code].replacement;
        text.length = 2;
        text.width = 2;
        text.bytes = texts[n];
    };
    // The only two-byte replacement is then the two blanks of the ideographic space, which the
    // table begins with: 15 more fit, not 16.
    for (int n = 0; n < 15; ++n) give_text(codes[n], n);
    const auto tables = std::make_unique<BlockTables>();
    build_block_tables(*tables, *table);
    EXPECT_TRUE(tables->usable);
    EXPECT_EQ(tables->pair_text_first[0], ' ');
    EXPECT_EQ(tables->pair_text_second[0], ' ');
    EXPECT_EQ(tables->pair_text_second[15], 'A' + 14);
    give_text(codes[15], 15);
    build_block_tables(*tables, *table);
    EXPECT_FALSE(tables->usable);

    // A one-byte replacement that is not ASCII.
    const auto kana_rule = std::make_unique<CharTable>(narrow_table);
    static const unsigned char kana[] = {0xB1};
    kana_rule->stream.rules[codes[16]].replacement.bytes = kana;
    build_block_tables(*tables, *kana_rule);
    EXPECT_FALSE(tables->usable);
}

// The block tables put the one-byte rules into classes, by the first byte of the replacement and
// what the voiced and semi-voiced forms add: up to 15 besides the class of no rule. Every
// character's class gives back what it has; more classes leave the tables unusable.
TEST(BlockConvert, TablesHoldFifteenClassesOfOneByteRules) {
    const auto table = std::make_unique<CharTable>(
        tables_for(ConvertFlags{}, TextEncoding::shift_jis).shift_jis.chars);
    const auto tables = std::make_unique<BlockTables>();
    const auto classes_used = [&] {
        std::vector<int> used{0};
        for (int i = 0; i < 64; ++i) {
            const int c = tables->single_class[i];
            EXPECT_LT(c, 16);
            EXPECT_EQ(tables->class_first[c], tables->single_first[i]) << i;
            EXPECT_EQ(tables->class_voiced_add[c], tables->voiced_add[i]) << i;
            EXPECT_EQ(tables->class_semi_voiced_add[c], tables->semi_voiced_add[i]) << i;
            if (std::find(used.begin(), used.end(), c) == used.end()) used.push_back(c);
        }
        return static_cast<int>(used.size());
    };
    build_block_tables(*tables, *table);
    ASSERT_TRUE(tables->usable);
    const int classes = classes_used();
    EXPECT_GE(classes, 5);  // no rule, the symbols, the kana without forms and with each

    // Kana without forms, each then given a one-byte replacement of its own; the last keeps its
    // replacement, so that no class empties.
    std::vector<std::uint8_t> codes;
    for (int b = 0; b < 256; ++b) {
        if (table->stream.kinds[1][b] != CharKind::single) continue;
        const std::uint8_t code = table->stream.single_actions[b].code;
        const RuleAction& rule = table->stream.rules[code];
        if (!rule.voiced.present && !rule.semi_voiced.present && !rule.stop_or_comma &&
            rule.replacement.length == 2 && rule.replacement.bytes[0] == 0x83 &&
            std::find(codes.begin(), codes.end(), code) == codes.end())
            codes.push_back(code);
    }
    ASSERT_GE(codes.size(), static_cast<std::size_t>(16 - classes + 2));
    static unsigned char letters[16];
    const auto give_letter = [&](int n) {
        letters[n] = static_cast<unsigned char>('a' + n);
        OutputText& text = table->stream.rules[codes[n]].replacement;
        text.length = 1;
        text.width = 1;
        text.bytes = letters + n;
    };
    for (int n = 0; n < 16 - classes; ++n) give_letter(n);
    build_block_tables(*tables, *table);
    EXPECT_TRUE(tables->usable);
    EXPECT_EQ(classes_used(), 16);
    give_letter(16 - classes);
    build_block_tables(*tables, *table);
    EXPECT_FALSE(tables->usable);
}

}  // namespace
