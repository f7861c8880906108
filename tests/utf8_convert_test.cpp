// SPDX-License-Identifier: MIT
// UTF-8 mode's conversion: the rules in their UTF-8 form, the width table, a table of cases
// that only UTF-8 text has, the UTF-8 converter against the plain reference on random input,
// and the property that ties the two modes together: for text that code page 932 can encode,
// converting its UTF-8 form gives the UTF-8 form of what Shift-JIS mode gives.
//
// COLFIT_DIFF_CASES sets the number of random inputs (default 20000); COLFIT_DIFF_SEED the seed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <random>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "base/bytes.hpp"
#include "base/utf8.hpp"
#include "convert/conversion_tables.hpp"
#include "convert/converter.hpp"
#include "convert/rule_table.hpp"
#include "convert/unicode_tables.hpp"
#include "convert/utf8_rules.hpp"
#include "tests/convert_support.hpp"
#include "tests/models/reference_converter.hpp"
#include "tests/models/reference_utf8_converter.hpp"
#include "tests/support/process.hpp"
#include "tests/support/temp_tree.hpp"
#include "tests/utf8_support.hpp"

namespace {

// Checks the UTF-8 converter in layers: first its rules and widths against the Shift-JIS tables
// and iconv, then fixed cases with written-out results, then two converters fed in turns, and last
// random text. Expected output comes from a plain reference converter or, for code page text, from
// Shift-JIS mode itself. The in-memory conversion helpers take no options, so a test sets them
// with a UseFlags object before it converts and hands the same values to the reference as
// arguments. Random texts and feed plans come from separate generators whose seeds derive from one
// number, so the seed and case number in a failure message lead back to the same input.
std::uint64_t env_number(const char* name, std::uint64_t fallback) {
    const char* value = std::getenv(name);
    // An empty variable counts as unset. The base is fixed at 10, so a leading zero does not turn
    // the number octal.
    return value != nullptr && *value != '\0' ? std::strtoull(value, nullptr, 10) : fallback;
}

// The string is built with the length that write_utf8 returns, because the buffer has no
// terminator. Four bytes are the longest UTF-8 form of a code point.
std::string utf8(char32_t c) {
    unsigned char bytes[4];
    int n = write_utf8(c, bytes);
    return std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(n));
}

// The rules in UTF-8 of each parentheses form.
const Utf8Rules& rules_in_utf8(bool wide_paren) {
    // The flags stand in the order align, punct_align, wide_paren, so the two results differ only
    // in the last one. The result is a reference into tables kept elsewhere, not a copy.
    return tables_for({true, false, wide_paren}, TextEncoding::utf8).utf8.rules;
}

// --- The rules in UTF-8 ---------------------------------------------------------------------

TEST(Utf8Rules, EveryRowDecodesWithTheWidthsOfShiftJis) {
    UseFlags use({});
    for (std::size_t i = 0; i < rule_count; ++i) {
        const WidthRule& row = rule_table[i];
        // The rules are numbered from 1, one above their row: row 0 of the table is rule 1, and
        // the last row is rule rule_count.
        const Utf8Rule& rule = rules_in_utf8(true).rules[i + 1];
        SCOPED_TRACE("row " + std::to_string(i));
        EXPECT_EQ(rule.source_width, row.source.width);
        EXPECT_EQ(rule.replacement.width, row.replacement.width);
        EXPECT_EQ(rule.voiced.present, row.voiced.text != nullptr);
        EXPECT_EQ(rule.semi_voiced.present, row.semi_voiced.text != nullptr);
        // The width of a voiced form means something only where the row has one; its presence was
        // compared just above.
        if (row.voiced.text != nullptr) {
            EXPECT_EQ(rule.voiced.width, row.voiced.width);
        }
        // The UTF-8 form is glibc's reading of the Shift-JIS text.
        std::optional<std::string> expected = cp932_to_utf8_iconv(row.replacement.text);
        // Stops here when iconv refuses the text, since the comparison below dereferences the
        // optional.
        ASSERT_TRUE(expected);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(rule.replacement.bytes),
                              rule.replacement.length),
                  *expected);
        // Compares addresses, not contents: the lookup must lead back to this very entry. It
        // therefore relies on tables_for giving the same object for the same arguments, and it
        // would also catch two rules that share a source.
        EXPECT_EQ(find_utf8_rule(rules_in_utf8(true), rule.source), &rule);
    }
}

// No rule is added: the source of every rule is the reading of exactly one code of the code
// page, so no other code page 932 character meets a rule in UTF-8 mode.
TEST(Utf8Rules, EachSourceIsTheReadingOfOneCode) {
    UseFlags use({});
    // A multiset, because code page 932 has characters with more than one code. A plain set would
    // merge them, and the count of 1 asked for below would prove nothing.
    std::multiset<char32_t> readings;
    for (unsigned b = 0; b < 256; ++b)
        if (cp932_single[b] != cp932_no_character) readings.insert(cp932_single[b]);
    // Goes through all 256 trail values of each lead row; combinations that are no character are
    // left out by the marker, as for the single bytes.
    for (int row = 0; row < cp932_lead_count; ++row)
        for (unsigned trail = 0; trail < 256; ++trail)
            if (cp932_pair[row][trail] != cp932_no_character)
                readings.insert(cp932_pair[row][trail]);
    for (std::size_t i = 1; i <= rule_count; ++i)
        EXPECT_EQ(readings.count(rules_in_utf8(true).rules[i].source), 1u) << "rule code " << i;
}

TEST(Utf8Rules, TheFormsGlibcGives) {
    UseFlags use({});
    struct Case {
        char32_t source;
        std::string replacement;
    } cases[] = {
        {U'\uFF3C', "\\"},     {U'\uFFE5', "\\"},     {U'\uFFE3', "~"},
        {U'\u3000', "  "},     {U'\uFF61', "\u3002"}, {U'\uFF9E', "\u309B"},
        {U'\uFF9F', "\u309C"}, {U'\uFF0D', "-"},      {U'\u201D', "\""},
        {U'\uFF08', " ("},     {U'\uFF09', ") "},     {U'\u2212', "-"},  // the JIS form of U+FF0D
    };
    for (const Case& c : cases) {
        const Utf8Rule* rule = find_utf8_rule(rules_in_utf8(true), c.source);
        // Has to be an assertion that ends the test, because the next check dereferences the rule.
        ASSERT_NE(rule, nullptr) << std::hex << static_cast<unsigned>(c.source);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(rule->replacement.bytes),
                              rule->replacement.length),
                  c.replacement);
    }
    // Forms without a rule, in Shift-JIS mode as in UTF-8 mode.
    for (char32_t c :
         {U'\uFF5E', U'\u301C', U'\uFF07', U'\uFF02', U'\u00A5', U'\u203E', U'\uFFE4', U'A'})
        EXPECT_EQ(find_utf8_rule(rules_in_utf8(true), c), nullptr)
            << std::hex << static_cast<unsigned>(c);
    // The narrow form turns the full-width parenthesis into one byte and one column, the wide form
    // into a blank and the parenthesis, two bytes. The wide form is looked up again last, so
    // preparing the narrow one must not have changed it.
    UseFlags narrowed({true, false, false});
    EXPECT_EQ(find_utf8_rule(rules_in_utf8(false), U'\uFF08')->replacement.length, 1);
    EXPECT_EQ(find_utf8_rule(rules_in_utf8(false), U'\uFF08')->replacement.width, 1);
    EXPECT_EQ(find_utf8_rule(rules_in_utf8(true), U'\uFF08')->replacement.length, 2);
}

// --- Widths -----------------------------------------------------------------------------------

TEST(Utf8Widths, EveryClass) {
    // The widths below hold for this version of the Unicode data. If the tables are generated from
    // another one, this line points to the cause before single widths start to differ.
    EXPECT_STREQ(unicode_version, "15.0.0");
    struct Case {
        char32_t c;
        int width;
        // Printed when the width is wrong; it names the class of character and, where that
        // decides, its standing in the code page.
        const char* why;
    } cases[] = {
        {U'A', 1, "ASCII"},
        {U'\t', 1, "a control character in the code page"},
        {U'\uFF71', 1, "half-width katakana"},
        {U'\u3042', 2, "hiragana"},
        {U'\u4E00', 2, "kanji"},
        {U'\u2500', 2, "box drawing: ambiguous, two bytes in the code page"},
        {U'\u00B1', 2, "plus-minus: ambiguous, two bytes in the code page"},
        {U'\u2212', 2, "minus sign: written as 0x81 0x7C"},
        {U'\u301C', 2, "wave dash: written as 0x81 0x60"},
        {U'\uFF5E', 2, "full-width tilde"},
        {U'\u00A5', 1, "yen sign: written as 0x5C"},
        {U'\uE000', 2, "private use: the code page's user area"},
        {U'\uAC00', 2, "Hangul syllable: wide, outside the code page"},
        {U'\U0001F600', 2, "emoji: wide"},
        {U'\U00020B9F', 2, "ideograph beyond the BMP: wide"},
        {U'\u00E9', 1, "e acute: neutral, outside the code page"},
        {U'\u00BD', 1, "one half: ambiguous, outside the code page"},
        {U'\u0301', 0, "combining acute accent"},
        {U'\u20DD', 0, "enclosing circle"},
        {U'\u200B', 0, "zero-width space"},
        {U'\uFEFF', 0, "zero-width no-break space"},
        {U'\u1160', 0, "Hangul medial vowel"},
        {U'\U000E0001', 0, "language tag"},
        {U'\U0010FFFD', 1, "last plane, private use"},
    };
    for (const Case& c : cases) EXPECT_EQ(code_point_width(c.c), c.width) << c.why;
}

// What code page 932 writes in two bytes is two columns, what it writes in one is one.
TEST(Utf8Widths, AgreeWithTheCodePage) {
    std::size_t checked = 0;
    for (char32_t c = 0; c < 0x10000; ++c) {
        // Surrogates have no UTF-8 form, so there is nothing to hand to iconv. The loop can end at
        // 0x10000 because code page 932 holds no character beyond that plane.
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        std::optional<std::string> bytes = utf8_to_cp932_iconv(utf8(c));
        // A character that the code page cannot write has no byte count to compare with; its width
        // is left to the table of classes above.
        if (!bytes || bytes->empty()) continue;
        ASSERT_EQ(code_point_width(c), static_cast<int>(bytes->size()))
            << std::hex << static_cast<unsigned>(c);
        ++checked;
    }
    // Without this count the test would also pass if iconv refused every character and nothing had
    // been compared.
    EXPECT_EQ(checked, cp932_encodable_count);
}

// --- Cases only UTF-8 text has ------------------------------------------------------------------

struct Utf8Case {
    const char* name;
    std::string input;
    // The blanks make up for changed widths. In the emoji case the input has 2 + 2 + 2 columns
    // before B; the first letter shrinks to one column, so the run grows to three blanks and 1 + 2
    // + 3 is 6 again. In "output ahead" the three kana grow from 3 columns to 6, past column 5
    // where X stood, so both blanks go and X follows at once.
    std::string expected;  // with the default options
};

// The table is built on the first call and lives until the program ends, so the reference stays
// valid for the callers.
const std::vector<Utf8Case>& utf8_cases() {
    static const std::vector<Utf8Case> cases = {
        // Characters outside code page 932 are copied and keep their columns on both sides.
        {"emoji then blanks", "Ａ😀  B", "A😀   B"},
        {"Hangul then blanks", "Ｂ한  x", "B한   x"},
        {"combining mark", "Ｃe\u0301  x", "Ce\u0301   x"},
        {"zero-width space", "\u200BＡ  x", "\u200BA   x"},
        {"e acute", "\u00E9Ａ  x", "\u00E9A   x"},
        {"four-byte ideograph", "\U00020B9F  ｱ", "\U00020B9F  ア"},
        {"full-width tilde has no rule", "\uFF5E  Ａ", "\uFF5E  A"},
        {"wave dash has no rule", "\u301C  Ａ", "\u301C  A"},
        {"full-width apostrophe has no rule", "\uFF07", "\uFF07"},
        {"yen sign has no rule", "\u00A5Ａ", "\u00A5A"},
        // Bytes outside well-formed sequences: one column each, copied.
        {"lone continuation byte", "\x80  Ａ", "\x80  A"},
        {"invalid byte 0xFF", "\xFF\xFE  x", "\xFF\xFE  x"},
        {"overlong slash", "\xC0\xAF  x", "\xC0\xAF  x"},
        {"surrogate", "\xED\xA0\x80  x", "\xED\xA0\x80  x"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80 x", "\xF4\x90\x80\x80 x"},
        {"cut sequence then rule", "\xE3\x81Ａ",
         "\xE3\x81"
         "A"},
        {"cut sequence before blanks", "\xEF\xBC  x", "\xEF\xBC  x"},
        {"truncated at the end", "Ａ\xE3\x81", "A\xE3\x81"},
        {"two-byte character at the end", "Ａ\u00E9", "A\u00E9"},
        {"three-byte character at the end", "Ａ\u4E00", "A\u4E00"},
        {"truncated four-byte at the end", "x\xF0\x9F\x98", "x\xF0\x9F\x98"},
        {"Shift-JIS bytes read as UTF-8", "\x82\x60  x", "\x82\x60  x"},
        // The kana lookahead in UTF-8.
        {"kana and voiced mark", "ｶﾞ", "ガ"},
        {"kana and semi-voiced mark", "ﾊﾟ", "パ"},
        {"kana without semi-voiced form", "ｶﾟ", "カ゜"},
        {"kana then the combining voiced mark", "ｶ\u3099", "カ\u3099"},
        {"kana then a cut mark", "ｶ\xEF\xBE", "カ\xEF\xBE"},
        {"kana then an invalid byte", "ｶ\xFF", "カ\xFF"},
        {"kana then a four-byte character", "ｶ😀", "カ😀"},
        {"kana at the end", "ｷ", "キ"},
        // Blank runs, full-width spaces and CR LF as in Shift-JIS mode.
        {"full-width space run", "Ａ\u3000Ｂ", "A   B"},
        {"trailing blanks dropped", "x  \u3000\r\ny", "x\r\ny"},
        {"output ahead", "ｱｲｳ  X", "アイウX"},
        {"lone CR ends a run", "Ａ \rx", "A  \rx"},
        {"byte order mark copied", "\uFEFFＡ  x", "\uFEFFA   x"},
    };
    return cases;
}

// One byte at a time, the output handed over after each.
const FeedPlan bytewise_plan{.chunk_sizes = {1}, .output_block = 1, .flush_each_chunk = true};

// Both strings go through show_bytes, since broken sequences would not print as they are and a
// zero-width character would not be seen at all.
std::string hex_both(const std::string& expected, const std::string& actual) {
    return "\n  expected " + show_bytes(expected) + "\n  actual   " + show_bytes(actual);
}

TEST(Utf8Cases, TableThroughReferenceAndConverter) {
    UseFlags use({});
    for (const Utf8Case& c : utf8_cases()) {
        SCOPED_TRACE(c.name);
        // The three flags spell out the default options that the expected column is written for.
        // Checking the reference here as well ties it to hand-written results before the random
        // tests rely on it.
        std::string reference = reference_utf8_convert(c.input, true, false, true);
        EXPECT_EQ(reference, c.expected) << hex_both(c.expected, reference);
        std::string whole = utf8_convert_in_memory(c.input);
        EXPECT_EQ(whole, c.expected) << hex_both(c.expected, whole);
        // With chunks of one byte, each multi-byte character, kana pair and CR LF is split between
        // calls, so the converter has to carry its state from one to the next.
        std::string bytewise = utf8_convert_in_memory(c.input, bytewise_plan);
        EXPECT_EQ(bytewise, c.expected) << hex_both(c.expected, bytewise);
        // Behind plain text of every length, so that each case meets the plain scan anywhere.
        for (std::size_t pad = 0; pad < 40; ++pad) {
            // The letter p has no rule and moves input and output by the same number of columns,
            // so the expected text is just the old one behind the same padding.
            std::string padded = std::string(pad, 'p') + c.input;
            std::string expected = std::string(pad, 'p') + c.expected;
            // The first chunk takes the padding and one byte of the case, which cuts a leading
            // multi-byte character in two. The small output block makes the output leave in pieces
            // too.
            std::string got =
                utf8_convert_in_memory(padded, {.chunk_sizes = {pad + 1, 3}, .output_block = 7});
            ASSERT_EQ(got, expected) << "behind " << pad << " bytes" << hex_both(expected, got);
        }
    }
}

// Receives converter output; context is the string to extend. Appending by count keeps zero bytes,
// which a terminated string would end at.
void append_text(void* context, const unsigned char* bytes, std::size_t count) {
    static_cast<std::string*>(context)->append(reinterpret_cast<const char*>(bytes), count);
}

// Two converters of UTF-8 text with tables of their own, one for each parentheses form, fed in
// turns in one process: each gives what its form gives alone.
TEST(Utf8Cases, BothParenthesesFormsSideBySide) {
    std::string input;
    for (int i = 0; i < 200; ++i) {
        input += "\uFF08\uFF21\uFF09  \uFF76\uFF9E\u3002\uFF22 x\r\n";
        // The padding runs from 0 to 69 letters and then starts over, so line lengths vary and the
        // 37-byte chunks cut the characters at changing places.
        input += std::string(static_cast<std::size_t>(i % 70), 'p') + "  \u3000 \uFF71 q\n";
    }
    const std::string expected_wide = reference_utf8_convert(input, true, false, true);
    const std::string expected_narrow = reference_utf8_convert(input, true, false, false);
    // If the two forms gave the same text for this input, mixing up their tables would go
    // unnoticed.
    ASSERT_NE(expected_wide, expected_narrow);

    // Declared before the converters that are started on them, so the tables are destroyed after
    // them.
    const auto wide_tables = std::make_unique<ConversionTables>();
    const auto narrow_tables = std::make_unique<ConversionTables>();
    build_conversion_tables(*wide_tables, {true, TextEncoding::utf8});
    build_conversion_tables(*narrow_tables, {false, TextEncoding::utf8});
    std::string out_wide, out_narrow;
    // The blocks differ in size, so the two converters hand over their output at different
    // moments. Both have the slack added on top of their nominal size.
    std::vector<unsigned char> block_wide(4096 + converter_output_slack);
    std::vector<unsigned char> block_narrow(100 + converter_output_slack);
    Converter wide, narrow;
    converter_start(wide, *wide_tables, {}, block_wide, {append_text, &out_wide});
    converter_start(narrow, *narrow_tables, {}, block_narrow, {append_text, &out_narrow});
    const auto bytes =
        std::span(reinterpret_cast<const unsigned char*>(input.data()), input.size());
    for (std::size_t at = 0; at < bytes.size(); at += 37) {
        const auto chunk = bytes.subspan(at, std::min<std::size_t>(37, bytes.size() - at));
        // The calls alternate, so anything the converters shared by mistake, such as a pending
        // kana or a column count, would show up in the other one's output.
        converter_feed(narrow, chunk);
        converter_feed(wide, chunk);
    }
    // The strings are compared only after both converters are finished, because output may still
    // be waiting in the blocks until then.
    converter_finish(wide);
    converter_finish(narrow);
    // Compared with == inside EXPECT_TRUE, so that a failure prints the first difference and not
    // two texts of several thousand bytes.
    EXPECT_TRUE(out_wide == expected_wide) << first_difference(expected_wide, out_wide);
    EXPECT_TRUE(out_narrow == expected_narrow) << first_difference(expected_narrow, out_narrow);
}

TEST(Utf8Cases, OptionsAsInShiftJis) {
    struct Case {
        // The flags are align, punct_align and wide_paren. In the first case the letters shrink
        // from 4 columns to 2, and two blanks behind the full stop bring C back to column 6. The
        // half-width stop of the second case takes 1 column and grows to 2, so one blank is enough
        // to reach column 5. With both alignments off, the full-width space simply becomes two
        // blanks.
        ConvertFlags flags;
        std::string input, expected;
    } cases[] = {
        {{true, true, true}, "ＡＢ。ＣＤ", "AB。  CD"},
        {{true, true, true}, "ＡＢ｡ＣＤ", "AB。 CD"},
        {{false, true, true}, "ＡＢ、 Ｃ", "AB、   C"},
        {{false, false, true}, "Ａ\u3000Ｂ", "A  B"},
        {{true, false, false}, "（Ａ）", "(A)"},
        {{true, false, true}, "（Ａ）", " (A) "},
    };
    for (const Case& c : cases) {
        // Has to come before the conversions, which take the options from here; the reference gets
        // them as arguments.
        UseFlags use(c.flags);
        SCOPED_TRACE(describe(c.flags) + ": " + show_bytes(c.input));
        EXPECT_EQ(
            reference_utf8_convert(c.input, c.flags.align, c.flags.punct_align, c.flags.wide_paren),
            c.expected);
        EXPECT_EQ(utf8_convert_in_memory(c.input), c.expected);
        EXPECT_EQ(utf8_convert_in_memory(c.input, bytewise_plan), c.expected);
    }
}

// --- Random input ---------------------------------------------------------------------------

// Pieces of UTF-8 text biased toward what matters: rule characters, kana and marks, blanks and
// full-width spaces, CR LF, stops and commas, characters of every width outside the code page,
// and broken sequences.
class Utf8Maker {
  public:
    explicit Utf8Maker(std::uint64_t seed) : rng_(seed) {}

    std::string make() {
        std::string s;
        // About one input in four is long, 100 to 699 pieces; the others have 0 to 39, so empty
        // input occurs too.
        std::size_t pieces = rng_() % 4 == 0 ? 100 + rng_() % 600 : rng_() % 40;
        for (std::size_t i = 0; i < pieces; ++i) piece(s);
        return s;
    }

  private:
    // Gives 0 to n - 1. A zero n would divide by zero, so callers must rule it out.
    std::size_t pick(std::size_t n) { return rng_() % n; }
    void piece(std::string& s) {
        static const char32_t specials[] = {
            U'\u3000', U'\u3001', U'\u3002', U'\uFF9E', U'\uFF9F',     U'\uFF76', U'\uFF8A',
            U'\uFF73', U'\uFF61', U'\uFF64', U'\uFF08', U'\uFF09',     U'\uFF21', U'\uFF41',
            U'\uFF10', U'\uFF3C', U'\uFFE5', U'\uFFE3', U'\u201C',     U'\u201D', U'\uFF5E',
            U'\u301C', U'\u3042', U'\u4E00', U'\uAC00', U'\U0001F600', U'\u0301', U'\u200B',
            U'\u00E9', U'\uFEFF', U'\u2018', U'\u2019', U'\uFF5F',     U'\uFFE0', U'\u3003',
            U'\u2212', U'\u2016', U'\u00A2', U'\u00A5', U'\u203E'};
        // Nine equally likely kinds; the special characters own two of them, cases 5 and 6.
        switch (pick(9)) {
            case 0:
                s.append(1 + pick(30), static_cast<char>('a' + pick(26)));
                break;
            case 1:
                s.append(pick(8) == 0 ? 1 + pick(100) : 1 + pick(3), ' ');
                // Mostly 1 to 3 blanks, as in ordinary text, but one run in eight may reach 100,
                // far longer than the width differences it has to absorb.
                break;
            case 2:
                s += pick(3) == 0 ? "\r\n" : pick(2) ? "\n" : "\r";
                break;
            case 3:
                // Covers U+FF61 to U+FF9F, the half-width punctuation, kana and both sound marks.
                s += utf8(U'\uFF61' + static_cast<char32_t>(pick(63)));
                break;
            case 4:
                // Covers U+FF01 to U+FF5E, the full-width forms of the printable ASCII characters.
                s += utf8(U'\uFF01' + static_cast<char32_t>(pick(94)));
                break;
            case 5:
            case 6:
                s += utf8(specials[pick(std::size(specials))]);
                break;
            case 7: {
                // A sequence cut short, or a byte that begins none.
                std::string whole = utf8(specials[pick(std::size(specials))]);
                // The prefix has at least one byte and lacks at least one: a three-byte character
                // leaves 1 or 2 bytes, a four-byte one 1 to 3. The inner condition keeps pick from
                // being called with 0.
                s += pick(2) ? whole.substr(0, 1 + pick(whole.size() - 1 ? whole.size() - 1 : 1))
                             : std::string(1, static_cast<char>(0x80 + pick(128)));
                break;
            }
            default:
                // Any byte value, including zero and lead bytes that may join with the piece that
                // follows.
                s += static_cast<char>(pick(256));
                break;
        }
    }
    std::mt19937_64 rng_;
};

TEST(Utf8Differential, ConverterAgainstReference) {
    const std::uint64_t seed = env_number("COLFIT_DIFF_SEED", 2024);
    const std::uint64_t cases = env_number("COLFIT_DIFF_CASES", 20000);
    Utf8Maker maker(seed);
    // Separate from the maker's generator, so changing how plans are drawn leaves the texts of a
    // given seed as they were.
    std::mt19937_64 rng(seed + 1);
    std::vector<ConvertFlags> flag_sets = all_flag_combinations();
    // The paths take turns, so that every flag set meets every path.
    const std::vector<SimdPath> paths = usable_simd_paths();
    for (std::uint64_t n = 0; n < cases; ++n) {
        std::string input = maker.make();
        const ConvertFlags& flags = flag_sets[n % flag_sets.size()];
        UseFlags use(flags);
        std::string expected =
            reference_utf8_convert(input, flags.align, flags.punct_align, flags.wide_paren);
        // The members of a braced list are evaluated in order, so the draws from rng happen in a
        // fixed sequence and a seed gives the same plans again.
        FeedPlan plan{.chunk_sizes = random_chunks(rng),
                      .block_scan = rng() % 2 == 0,
                      .simd = paths[(n / flag_sets.size()) % paths.size()],
                      .output_block = 1 + rng() % 300,
                      .flush_each_chunk = rng() % 2 == 0};
        std::string actual = utf8_convert_in_memory(input, plan);
        // Ends the test at the first mismatch. The message holds what is needed to repeat the
        // case, with the input cut to 400 bytes.
        ASSERT_EQ(actual, expected) << "seed " << seed << " case " << n << " (" << describe(flags)
                                    << ", " << simd_path_name(plan.simd) << ")\n"
                                    << first_difference(expected, actual) << "\n  input "
                                    << show_bytes(input.substr(0, 400));
    }
}

// Random text of code page 932: kana and marks, full-width forms, kanji, blanks and full-width
// spaces, CR LF, stops and commas, the codes that have no rule.
class Cp932Maker {
  public:
    explicit Cp932Maker(std::uint64_t seed) : rng_(seed) {}

    std::string make() {
        std::string s;
        std::size_t pieces = rng_() % 4 == 0 ? 100 + rng_() % 500 : rng_() % 40;
        while (pieces-- > 0) {
            std::string piece = one();
            // Only text the code page decodes.
            if (cp932_to_utf8_iconv(piece)) s += piece;
        }
        return s;
    }

  private:
    std::size_t pick(std::size_t n) { return rng_() % n; }
    std::string one() {
        switch (pick(8)) {
            case 0:
                return std::string(1 + pick(20), static_cast<char>('A' + pick(26)));
            case 1:
                return std::string(pick(6) == 0 ? 1 + pick(60) : 1 + pick(3), ' ');
            case 2:
                return pick(2) ? "\r\n" : pick(2) ? "\n" : "\r";
            case 3:
                // Covers 0xA1 to 0xDF, the single-byte half-width range.
                return std::string(1, static_cast<char>(0xA1 + pick(63)));
            case 4:
                // The two sound marks get a case of their own, so that they follow a kana more
                // often than the range above would make them.
                return std::string(1, static_cast<char>(pick(2) ? 0xDE : 0xDF));
            case 5: {
                // These are turned into strings as zero-terminated text, so an entry must not
                // contain a zero byte.
                static const char* forms[] = {"\x81\x40", "\x81\x41", "\x81\x42", "\x81\x60",
                                              "\x81\x69", "\x81\x6A", "\x82\x60", "\x82\x81",
                                              "\x81\x5F", "\x81\x8F", "\x81\x50", "\xFA\x56",
                                              "\x81\x7C", "\x88\x9F", "\x83\x41", "\x87\x40"};
                return forms[pick(std::size(forms))];
            }
            case 6: {
                // Leads run from 0x81 to 0x9F or from 0xE0 to 0xFC, trails from 0x40 to 0xFC. Not
                // all of these pairs are characters, 0x7F for one is no trail byte; make() drops
                // those that do not decode.
                unsigned lead = pick(2) ? 0x81 + pick(31) : 0xE0 + pick(29);
                unsigned trail = 0x40 + pick(189);
                return {static_cast<char>(lead), static_cast<char>(trail)};
            }
            default:
                return std::string(1, static_cast<char>(pick(0x80)));
        }
    }
    std::mt19937_64 rng_;
};

TEST(Utf8Property, SameAsShiftJisOnCodePageText) {
    const std::uint64_t seed = env_number("COLFIT_DIFF_SEED", 2024);
    // Each case converts twice and goes through iconv twice, and the default of 20000 becomes
    // 5000. The division is between integers, so a setting below 4 runs no case.
    const std::uint64_t cases = env_number("COLFIT_DIFF_CASES", 20000) / 4;
    Cp932Maker maker(seed);
    std::mt19937_64 rng(seed + 2);
    std::vector<ConvertFlags> flag_sets = all_flag_combinations();
    const std::vector<SimdPath> paths = usable_simd_paths();
    for (std::uint64_t n = 0; n < cases; ++n) {
        std::string text = maker.make();
        const ConvertFlags& flags = flag_sets[n % flag_sets.size()];
        UseFlags use(flags);
        // Both modes on the same path, the paths taking turns.
        const SimdPath path = paths[(n / flag_sets.size()) % paths.size()];
        // The Shift-JIS side keeps the default feeding and only has its path set; the random
        // chunks and output blocks are left to the UTF-8 side.
        FeedPlan at_once;
        at_once.simd = path;
        // One way round the square: convert in Shift-JIS, then decode the result. The other way
        // decodes the text first and converts it in UTF-8 mode; both must end at the same bytes
        // under the same flags.
        std::optional<std::string> expected = cp932_to_utf8_iconv(convert_in_memory(text, at_once));
        ASSERT_TRUE(expected) << "Shift-JIS output that does not decode, case " << n;
        std::optional<std::string> input = cp932_to_utf8_iconv(text);
        // Holds because the maker keeps only pieces that decode; a failure here points to the
        // maker, not to the converter.
        ASSERT_TRUE(input);
        FeedPlan plan{
            .chunk_sizes = random_chunks(rng), .simd = path, .output_block = 1 + rng() % 300};
        std::string actual = utf8_convert_in_memory(*input, plan);
        ASSERT_EQ(actual, *expected) << "seed " << seed << " case " << n << " (" << describe(flags)
                                     << ", " << simd_path_name(path) << ")\n"
                                     << first_difference(*expected, actual) << "\n  text "
                                     << show_bytes(text.substr(0, 400));
    }
}

}  // namespace
