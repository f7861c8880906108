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
#include "convert/path_parts.hpp"
#include "convert/utf8_blocks.hpp"
#include "tests/convert_support.hpp"
#include "tests/models/reference_converter.hpp"
#include "tests/models/reference_utf8_converter.hpp"
#include "tests/support/process.hpp"
#include "tests/support/temp_tree.hpp"

namespace {

void append_to_string(void* context, const unsigned char* bytes, std::size_t count) {
    static_cast<std::string*>(context)->append(reinterpret_cast<const char*>(bytes), count);
}

// Up to 400 of the units, now and then a long run of blanks or letters; an empty unit stands for
// a NUL.
template <std::size_t count>
std::string dense_text(std::mt19937_64& rng, const char* const (&units)[count]) {
    std::string s;
    const std::size_t pieces = rng() % 400;
    for (std::size_t i = 0; i < pieces; ++i) {
        if (rng() % 50 == 0) {
            s.append(rng() % 200, rng() % 2 ? ' ' : 'a');
            continue;
        }
        const char* unit = units[rng() % count];
        std::size_t len = std::char_traits<char>::length(unit);
        if (len == 0) len = 1;  // NUL
        s.append(unit, len);
    }
    return s;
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
    return dense_text(rng, units);
}

// Converts input with the stream converter and blocks(cursor, end, stop, out_limit, options),
// a block converter, taking turns at random points.
template <typename Blocks>
std::string convert_taking_turns(std::string_view input, const Blocks& blocks,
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
            BlockResult r = blocks(cursor, end, stop, converter.output.hand_at,
                                   BlockOptions{flags.align, flags.punct_align, plain_blocks});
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

// On every path whose block converter for the encoding converter_of(path) gives (null: none),
// under every option set, the block converter on its tables (tables_of the conversion tables),
// taking turns with the stream converter, writes what reference writes for inputs of make_input;
// the built-in rules fit it. Gives whether a path had one.
template <typename MakeInput, typename Reference, typename ConverterOf, typename TablesOf>
bool expect_blocks_as_reference(TextEncoding encoding, const MakeInput& make_input,
                                const Reference& reference, const ConverterOf& converter_of,
                                const TablesOf& tables_of) {
    const char* cases_text = std::getenv("COLFIT_BLOCK_CASES");
    const std::uint64_t cases = cases_text ? std::strtoull(cases_text, nullptr, 10) : 2000;
    bool converted = false;
    for (SimdPath path : {SimdPath::avx2, SimdPath::avx512, SimdPath::avx512_scan}) {
        const auto converter = converter_of(path);
        if (usable_simd_path(path) != path || converter == nullptr) continue;
        converted = true;
        for (const ConvertFlags& flags : all_flag_combinations()) {
            const ConversionTables& tables = tables_for(flags, encoding);
            EXPECT_TRUE(tables_of(tables).usable) << describe(flags);
            for (std::uint64_t n = 0; n < cases; ++n) {
                std::mt19937_64 rng(n * 31 + 7);
                std::string input = make_input(rng);
                std::string expected =
                    reference(input, flags.align, flags.punct_align, flags.wide_paren);
                const auto call = [&](auto... a) { return converter(tables_of(tables), a...); };
                std::string actual = convert_taking_turns(input, call, tables, flags, rng);
                EXPECT_EQ(expected, actual) << simd_path_name(path) << " [" << describe(flags)
                                            << "] case " << n << "\n  input " << show_bytes(input)
                                            << "\n  " << first_difference(expected, actual);
                if (expected != actual) return converted;
            }
        }
    }
    return converted;
}

TEST(BlockConvert, MatchesReferenceTakingTurnsWithTheStreamConverter) {
    expect_blocks_as_reference(
        TextEncoding::shift_jis, dense_input, reference_convert,
        [](SimdPath path) { return path_parts(path).shift_jis_blocks; },
        [](const ConversionTables& t) -> const BlockTables& { return t.shift_jis.blocks; });
}

// On every path with a block converter (converter_of, as above), a call writes at most
// block_output_reach bytes beyond out_limit, whatever the text: the caller's working room is
// sized by it. Each input is converted with out_limit at the start of the output, so that one
// group of blocks goes out, from a gap of up to 64 columns.
template <typename ConverterOf, typename TablesOf>
void expect_within_reach(TextEncoding encoding, const std::vector<std::string>& inputs,
                         const ConverterOf& converter_of, const TablesOf& tables_of) {
    constexpr unsigned char untouched = 0xEE;
    for (SimdPath path : {SimdPath::avx2, SimdPath::avx512, SimdPath::avx512_scan}) {
        const auto converter = converter_of(path);
        if (usable_simd_path(path) != path || converter == nullptr) continue;
        for (const ConvertFlags& flags : all_flag_combinations()) {
            const auto& tables = tables_of(tables_for(flags, encoding));
            const BlockOptions options{flags.align, flags.punct_align, 1};
            for (const std::string& input : inputs) {
                for (std::int64_t gap : {0, 17, 64}) {
                    std::vector<unsigned char> output(block_output_reach + 4096, untouched);
                    const auto* in = reinterpret_cast<const unsigned char*>(input.data());
                    const BlockResult r =
                        converter(tables, {in, output.data(), gap, false}, in + input.size(),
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

// The inputs that go furthest: a character that writes more than it reads (700 bytes of it),
// blanks held in runs, each run then written out before a character, letters that lose a
// column each and then the blanks for them, and dense text of make_input.
template <typename MakeInput>
std::vector<std::string> reach_inputs(const std::string& widened, const std::string& after_run,
                                      const std::string& letters, const MakeInput& make_input) {
    std::string wide, held_runs, letters_and_runs;
    while (wide.size() < 700) wide += widened;
    for (int i = 0; i < 40; ++i) held_runs += std::string(15, ' ') + after_run;
    for (int i = 0; i < 40; ++i) letters_and_runs += letters + "  x";
    std::vector<std::string> inputs = {wide, held_runs, letters_and_runs};
    std::mt19937_64 rng(5);
    for (int i = 0; i < 200; ++i) inputs.push_back(make_input(rng));
    return inputs;
}

TEST(BlockConvert, WritesNoFurtherThanItsReach) {
    const auto inputs = reach_inputs("\xB6", "\x82\x60", "\x82\x60\x82\x61\x82\x62", dense_input);
    expect_within_reach(
        TextEncoding::shift_jis, inputs,
        [](SimdPath path) { return path_parts(path).shift_jis_blocks; },
        [](const ConversionTables& t) -> const BlockTables& { return t.shift_jis.blocks; });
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

// Dense UTF-8 text: full-width letters and half-width kana with their marks, the space, stops
// and quotation marks that have rules, blanks and line ends, and the bytes that begin no
// character or cut one short, with everything at every place of a block.
std::string dense_utf8_input(std::mt19937_64& rng) {
    static const char* const units[] = {"\uFF21",
                                        "\uFF41",
                                        "\uFF10",
                                        "\uFF5E",
                                        "\u3000",
                                        "\u3001",
                                        "\u3002",
                                        "\u2018",
                                        "\u2019",
                                        "\u201C",
                                        "\u201D",
                                        "\uFFE3",
                                        "\uFFE5",
                                        "\uFF76",
                                        "\uFF76\uFF9E",
                                        "\uFF8A\uFF9F",
                                        "\uFF73\uFF9E",
                                        "\uFF73\uFF9F",
                                        "\uFF9E",
                                        "\uFF9F",
                                        "\uFF61",
                                        "\uFF64",
                                        "\uFF67",
                                        "\uFF08",
                                        "\uFF09",
                                        "\uFF5F",
                                        "\uFFE0",
                                        "\u3042",
                                        "\u4E00",
                                        "\u00E9",
                                        "\U0001F600",
                                        " ",
                                        "  ",
                                        "    ",
                                        "\n",
                                        "\r\n",
                                        "\r",
                                        "x",
                                        "\t",
                                        "\x80",
                                        "\xBF",
                                        "\xE3\x80",
                                        "\xEF\xBD",
                                        "\xEF",
                                        "\xC0\x80",
                                        "\xED\xA0\x80",
                                        "\xF4\x90\x80\x80",
                                        "\xEF\xBD\xB6\xEF\xBE",
                                        "\uFF76 \uFF9E",
                                        "\xFF"};
    return dense_text(rng, units);
}

TEST(Utf8BlockConvert, MatchesReferenceTakingTurnsWithTheStreamConverter) {
    const bool converted = expect_blocks_as_reference(
        TextEncoding::utf8, dense_utf8_input, reference_utf8_convert,
        [](SimdPath path) { return path_parts(path).utf8_blocks; },
        [](const ConversionTables& t) -> const Utf8BlockTables& { return t.utf8.blocks; });
    if (!converted) GTEST_SKIP() << "no path of this processor has a UTF-8 block converter";
}

TEST(Utf8BlockConvert, WritesNoFurtherThanItsReach) {
    // The runs take a full-width space too.
    const auto inputs =
        reach_inputs("\uFF76", "\u3000\uFF21", "\uFF21\uFF22\uFF23", dense_utf8_input);
    expect_within_reach(
        TextEncoding::utf8, inputs, [](SimdPath path) { return path_parts(path).utf8_blocks; },
        [](const ConversionTables& t) -> const Utf8BlockTables& { return t.utf8.blocks; });
}

// The UTF-8 block tables, derived from the UTF-8 lookup: the rows of the built-in rules, what a
// letter and a kana write, and tables left unusable by rules that do not fit.
TEST(Utf8BlockConvert, TablesFromTheLookup) {
    const Utf8Table& lookup = tables_for(ConvertFlags{}, TextEncoding::utf8).utf8.chars;
    const auto tables = std::make_unique<Utf8BlockTables>();
    build_utf8_block_tables(*tables, lookup);
    ASSERT_TRUE(tables->usable);
    // U+20xx, U+22xx (the minus sign, the JIS form of U+FF0D), U+30xx and four of U+FFxx
    EXPECT_EQ(tables->rows, 7);
    const auto entry = [&](char32_t c) {
        for (int r = 0; r < tables->rows; ++r)
            if (tables->row_first[r] == (0xE0 | c >> 12) &&
                tables->row_second[r] == (0x80 | ((c >> 6) & 0x3F)))
                return r * 64 + static_cast<int>(c & 0x3F);
        return -1;
    };
    const int minus = entry(U'\u2212');
    ASSERT_GE(minus, 0);
    EXPECT_EQ(tables->first[minus], '-');
    const int letter = entry(U'\uFF21');
    ASSERT_GE(letter, 0);
    EXPECT_EQ(tables->first[letter], 'A');
    EXPECT_EQ(tables->second[letter], 0);
    EXPECT_EQ(tables->info[letter], utf8_column_less);
    const int kana = entry(U'\uFF76');  // KA: ka, with the voiced mark ga
    ASSERT_GE(kana, 0);
    ASSERT_LT(kana, 128);
    EXPECT_EQ(tables->first[kana], 0xE3);
    EXPECT_EQ(tables->second[kana], 0x82);
    EXPECT_EQ(tables->third[kana], 0xAB);
    EXPECT_EQ(tables->voiced_third[kana], 0xAC);
    EXPECT_EQ(tables->info[kana], utf8_column_more | utf8_has_voiced);
    EXPECT_EQ(tables->info[entry(U'\u3002')], utf8_stop);  // copied, but it holds a run back
    EXPECT_EQ(tables->info[entry(U'\u3000')], utf8_blank_like);
    EXPECT_TRUE(tables->has_voiced_mark);
    EXPECT_EQ(tables->voiced_mark[2], 0x9E);

    const auto code_of = [&](char32_t c) {
        return lookup.actions[lookup.action_codes[lookup.block_row[c >> 8]][c & 0xFF]].code;
    };
    const struct {
        const char* what;
        void (*change)(Utf8Table&, std::uint8_t letter_code, std::uint8_t kana_code);
    } unfit[] = {
        {"sources of one and two bytes",
         [](Utf8Table& t, std::uint8_t, std::uint8_t) { t.block_row[0] = t.block_row[0xFF]; }},
        {"a replacement longer than its source",
         [](Utf8Table& t, std::uint8_t letter_code, std::uint8_t) {
             t.stream.rules[letter_code].replacement.length = 4;
         }},
        {"a replacement two columns wider than its source",
         [](Utf8Table& t, std::uint8_t letter_code, std::uint8_t) {
             t.stream.rules[letter_code].replacement.width = 4;
         }},
        {"a kana's form wider than its replacement",
         [](Utf8Table& t, std::uint8_t, std::uint8_t kana_code) {
             t.stream.rules[kana_code].voiced.width = 3;
         }},
    };
    for (const auto& c : unfit) {
        const auto changed = std::make_unique<Utf8Table>(lookup);
        c.change(*changed, code_of(U'\uFF21'), code_of(U'\uFF76'));
        build_utf8_block_tables(*tables, *changed);
        EXPECT_FALSE(tables->usable) << c.what;
    }
}

}  // namespace
