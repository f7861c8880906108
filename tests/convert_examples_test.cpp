// SPDX-License-Identifier: MIT
// The converter's worked examples and edge cases, as one table: each case runs through the
// reference converter, the production converter in memory (whole, byte by byte, and without
// the plain scan) and the built program.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "convert/converter.hpp"
#include "tests/convert_support.hpp"
#include "tests/models/reference_converter.hpp"
#include "tests/support/process.hpp"
#include "tests/support/temp_tree.hpp"

namespace {

const ConvertFlags standard{};                         // no options
const ConvertFlags no_align{false, false, true};       // -n
const ConvertFlags punct{true, true, true};            // -p
const ConvertFlags punct_no_align{false, true, true};  // -p -n
const ConvertFlags narrow{true, false, false};         // -1

struct Case {
    const char* what;
    ConvertFlags flags;
    std::string input;
    std::string expected;
};

// Shift-JIS bytes used below: Ａ 82 60, Ｂ 82 61, Ｃ 82 62, Ｄ 82 63, 　 81 40, 。 81 42,
// 、 81 41, （ 81 69, ） 81 6A; ｱ B1, ｲ B2, ｳ B3, ｶ B6, ｷ B7, ﾊ CA, ﾞ DE, ﾟ DF, ｡ A1, ､ A4;
// ア 83 41, イ 83 43, ウ 83 45, ヴ 83 94, カ 83 4A, ガ 83 4B, キ 83 4C, パ 83 70, ゛ 81 4A,
// ゜ 81 4B.
const std::vector<Case> cases = {
    // The worked examples.
    {"1: blanks brought back to the input column", standard, "\x82\x60\x82\x61  C\n", "AB    C\n"},
    {"2: the output ahead, the run vanishes", standard, "\xB1\xB2\xB3  X",
     "\x83\x41\x83\x43\x83\x45X"},
    {"3: voiced kana, kana at the end", standard, "\xB6\xDE\xB7", "\x83\x4B\x83\x4C"},
    {"4: re-spacing behind the full stop", punct, "\x82\x60\x82\x61\x81\x42\x82\x62\x82\x63",
     "AB\x81\x42  CD"},
    {"5: full-width space aligned", standard, "\x82\x60\x81\x40\x82\x61", "A   B"},
    {"5: full-width space with -n", no_align, "\x82\x60\x81\x40\x82\x61", "A  B"},
    {"6: trailing blanks", standard, "A   \n", "A\n"},

    // Blanks.
    {"empty input", standard, "", ""},
    {"blank line of blanks and full-width spaces", standard, "  \x81\x40 \n", "\n"},
    {"the same with -n", no_align, "  \x81\x40 \n", "     \n"},
    {"leading blanks kept", standard, "   x", "   x"},
    {"trailing blanks at the end of the input", standard, "x  ", "x"},
    {"full-width spaces extend a run", standard,
     "a\x81\x40\x81\x40"
     "b",
     "a    b"},
    {"full-width space in a trailing run", standard, "a \x81\x40 \n", "a\n"},
    {"a tab counts one column", standard, "\x82\x60\t x", "A\t  x"},
    {"a run ended by a kana", standard, "\x82\x60 \xB6", "A  \x83\x4A"},
    {"blanks with -n", no_align, "\x82\x60  x", "A  x"},
    {"a run of blanks longer than a block", standard, std::string(200, ' ') + "x",
     std::string(200, ' ') + "x"},
    {"a long run of blanks ending the line", standard, "x" + std::string(130, ' ') + "\r\n",
     "x\r\n"},
    {"a long run behind text that shrank", standard,
     "\x82\x60\x82\x61" + std::string(100, ' ') + "x", "AB" + std::string(102, ' ') + "x"},

    // Kana and marks.
    {"ka voiced", standard, "\xB6\xDE", "\x83\x4B"},
    {"ha semi-voiced", standard, "\xCA\xDF", "\x83\x70"},
    {"ka has no semi-voiced form", standard, "\xB6\xDF", "\x83\x4A\x81\x4B"},
    {"u has no semi-voiced form", standard, "\xB3\xDF", "\x83\x45\x81\x4B"},
    {"u voiced", standard, "\xB3\xDE", "\x83\x94"},
    {"mark after a blank is converted alone", standard, "\xB6 \xDE", "\x83\x4A\x81\x4A"},
    {"lone voiced mark", standard, "\xDE", "\x81\x4A"},
    {"kana reads a double-byte character ahead", standard, "\xB6\x82\x60",
     "\x83\x4A"
     "A"},
    {"kana at the end", standard, "\xB6", "\x83\x4A"},
    {"kana then a blank run", standard, "\xB6 x", "\x83\x4Ax"},
    {"kana twice", standard, "\xB6\xB6\xDE", "\x83\x4A\x83\x4B"},

    // NUL and malformed Shift-JIS.
    {"NUL alone", standard, std::string("\x82\x60\0 x", 5), std::string("A\0  x", 5)},
    {"lead byte and NUL count two columns", standard, std::string("\x82\x60\x81\0 x", 6),
     std::string("A\x81\0  x", 6)},
    {"kana then NUL", standard, std::string("\xB6\0", 2), std::string("\x83\x4A\0", 3)},
    {"lead byte takes the newline", standard, "\x82\x60\x81\n x", "A\x81\n  x"},
    {"lead byte and newline end a run", standard, "\x82\x60 \x81\nx\n", "A  \x81\nx\n"},
    {"lead byte at the end", standard, "x\x81", "x\x81"},
    {"lead byte at the end ends a run", standard, "\x82\x60 \x81", "A  \x81"},
    {"bytes without rules count one column", standard, "\x82\x60\x80 x\xA0\xFD\xFE\xFF",
     "A\x80  x\xA0\xFD\xFE\xFF"},
    {"code after full-width z is copied", standard, "\x82\x9B", "\x82\x9B"},

    // Punctuation.
    {"half-width stop and comma", standard, "\xA1\xA4", "\x81\x42\x81\x41"},
    {"run behind a converted full stop", punct, "\x82\x60\x82\x61\x82\x62\xA1x", "ABC\x81\x42  x"},
    {"no run behind it without -p", standard, "\x82\x60\x82\x61\x82\x62\xA1x", "ABC\x81\x42x"},
    {"run behind a copied comma", punct, "\x82\x60\x81\x41x", "A\x81\x41 x"},
    {"-p -n: the run behind a stop, then the blank", punct_no_align, "\x82\x60\x81\x42 x",
     "A\x81\x42  x"},
    {"-p -n: a stop then text", punct_no_align, "\x82\x60\x81\x42x", "A\x81\x42 x"},
    {"-p -n: a stop at the end of a line", punct_no_align, "\x82\x60\x81\x42\n", "A\x81\x42\n"},

    // Parentheses.
    {"wide parentheses", standard, "\x81\x69\x82\x60\x81\x6A", " (A) "},
    {"narrow parentheses", narrow, "\x81\x69\x82\x60\x81\x6A", "(A)"},
    {"narrow parentheses move the text", narrow, "\x81\x69\x82\x60\x81\x6A x", "(A)    x"},

    // Line ends of the host: CR LF is one newline and stays CR LF.
    {"CR LF drops trailing blanks", standard, "A   \r\n", "A\r\n"},
    {"CR LF resets the columns", standard, "\x82\x60\r\n x", "A\r\n x"},
    {"lone LF stays LF", standard, "\x82\x60\n x", "A\n x"},
    {"a lone CR is one column", standard, "\x82\x60 \rx", "A  \rx"},
    {"CR then CR LF", standard, "a \r\r\n", "a \r\r\n"},
    {"lead byte takes the CR, the LF is a newline", standard, "\x82\x60\x81\r\n x", "A\x81\r\n x"},
    {"lead byte and CR end a run", standard, "\x82\x60 \x81\r\n", "A  \x81\r\n"},
    {"kana then CR LF", standard, "\xB6\r\n", "\x83\x4A\r\n"},
    {"kana then blanks then CR LF", standard, "\xB6  \r\n", "\x83\x4A\r\n"},
    {"kana, CR, mark", standard, "\xB6\r\xDE", "\x83\x4A\r\x81\x4A"},
    {"Ctrl-Z is ordinary", standard, "\x82\x60\x1A x\n", "A\x1A  x\n"},
    {"CR at the end of the input", standard, "a \r", "a \r"},
    {"-p -n: CR LF after a stop", punct_no_align, "\x82\x60\x81\x42\r\n", "A\x81\x42\r\n"},
};

TEST(ConvertExamples, EveryPathGivesTheExpectedBytes) {
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " [" + describe(c.flags) + "] input " +
                     show_bytes(c.input));
        UseFlags use{c.flags};
        EXPECT_EQ(show_bytes(reference_convert(c.input, c.flags.align, c.flags.punct_align,
                                               c.flags.wide_paren)),
                  show_bytes(c.expected))
            << "reference";
        EXPECT_EQ(show_bytes(convert_in_memory(c.input)), show_bytes(c.expected)) << "whole";
        EXPECT_EQ(show_bytes(convert_in_memory(c.input, {.chunk_sizes = {1}})),
                  show_bytes(c.expected))
            << "byte by byte";
        EXPECT_EQ(show_bytes(convert_in_memory(
                      c.input, {.chunk_sizes = {2, 1}, .block_scan = false, .output_block = 1})),
                  show_bytes(c.expected))
            << "character by character, tiny output block";

        RunResult run = run_colfit(options_for(c.flags), c.input);
        EXPECT_EQ(show_bytes(run.out), show_bytes(c.expected)) << "program";
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.status, 0);
    }
}

// The same cases placed between long plain texts, so that the plain scan meets them at every
// offset of its 64-byte blocks; the reference converter gives the expected bytes.
TEST(ConvertExamples, SameAfterPlainTextOfEveryLength) {
    for (const Case& c : cases) {
        UseFlags use{c.flags};
        for (std::size_t lead_in = 0; lead_in < 130; ++lead_in) {
            // Plain text that leaves the columns in step and ends a line, then the case.
            std::string prefix(lead_in, 'x');
            for (std::size_t i = 0; i + 2 <= lead_in / 3; i += 2)
                prefix.replace(i * 3, 2, "\x82\xA0");
            prefix += '\n';
            std::string input = prefix + c.input + "\n" + prefix;
            std::string expected =
                reference_convert(input, c.flags.align, c.flags.punct_align, c.flags.wide_paren);
            std::string actual = convert_in_memory(input);
            ASSERT_EQ(actual, expected)
                << c.what << " after " << lead_in << " bytes [" << describe(c.flags) << "]\n"
                << first_difference(expected, actual);
        }
    }
}

void append_to(void* context, const unsigned char* bytes, std::size_t count) {
    static_cast<std::string*>(context)->append(reinterpret_cast<const char*>(bytes), count);
}

// Two converters with different settings, parentheses included, fed in turns in one process:
// each keeps its own state and settings, so each gives what it gives alone.
TEST(ConvertExamples, TwoConvertersWithDifferentSettingsRunSideBySide) {
    std::string input;
    for (int i = 0; i < 200; ++i) {
        input += "\x81\x69\x82\x60\x81\x6A  \xB6\xDE\x81\x42\x82\x61\x82\x62 x\r\n";
        input += std::string(static_cast<std::size_t>(i % 70), 'p') + "   \xB1\xB2 q\n";
    }
    const ConvertSettings first{true, false};   // no options
    const ConvertSettings second{false, true};  // -p -n, and -1 in its tables
    // Two values of their own, made side by side, each for its parentheses form.
    const auto first_tables = std::make_unique<ConversionTables>();
    const auto second_tables = std::make_unique<ConversionTables>();
    build_conversion_tables(*first_tables, {true, TextEncoding::shift_jis});
    build_conversion_tables(*second_tables, {false, TextEncoding::shift_jis});
    std::string expected_first;
    std::string expected_second;
    {
        UseFlags use{ConvertFlags{false, true, false}};
        expected_second = convert_in_memory(input);
    }
    expected_first = convert_in_memory(input);  // the defaults are back
    ASSERT_NE(expected_first, expected_second);
    ASSERT_EQ(expected_first, reference_convert(input, true, false, true));
    ASSERT_EQ(expected_second, reference_convert(input, false, true, false));

    std::string out_first;
    std::string out_second;
    std::vector<unsigned char> block_first(4096 + converter_output_slack);
    std::vector<unsigned char> block_second(100 + converter_output_slack);
    Converter a;
    Converter b;
    converter_start(a, *first_tables, first, block_first, {append_to, &out_first});
    converter_start(b, *second_tables, second, block_second, {append_to, &out_second});
    const auto bytes =
        std::span(reinterpret_cast<const unsigned char*>(input.data()), input.size());
    for (std::size_t at = 0; at < bytes.size(); at += 37) {
        const auto chunk = bytes.subspan(at, std::min<std::size_t>(37, bytes.size() - at));
        converter_feed(a, chunk);
        converter_feed(b, chunk);
    }
    converter_finish(b);
    converter_finish(a);
    EXPECT_TRUE(out_first == expected_first) << first_difference(expected_first, out_first);
    EXPECT_TRUE(out_second == expected_second) << first_difference(expected_second, out_second);
}

// --- Faults that the fuzzers found, each kept as the smallest input that showed it. The same
// inputs lie in fuzz/corpus/<target>/regress-*, so the fuzzers replay them too. A fault may be a
// hang, so every conversion here runs in a child process with a time limit.

struct ConverterRegression {
    const char* what;
    ConvertFlags flags;
    std::string input;
    std::string expected;
};

const std::string blanks(65, ' ');

const ConverterRegression converter_regressions[] = {
    // regress-blank-run-before-last-cr: a CR that ends the input is a lone CR, an ordinary
    // character, so the run of blanks before it is written; a converter that took it for the
    // start of a CR LF line end dropped the blank.
    {"blank run before a CR that ends the input", {true, false, false}, " \r", " \r"},
    {"the same behind text", {true, false, true}, "\x82\x60  \r", "A   \r"},
    // regress-long-blank-run-at-start: a run of blanks longer than the plain scan's 64-byte
    // window, with the output at the input's column, must end; the scan kept stopping at the
    // run without moving on.
    {"65 blanks alone", {true, false, true}, blanks, ""},
    {"65 blanks, then text", {true, true, true}, blanks + "y", blanks + "y"},
    {"text, 65 blanks, text", {true, false, false}, "x" + blanks + "y", "x" + blanks + "y"},
    {"200 blanks between lines",
     {true, false, true},
     "a\n" + std::string(200, ' ') + "b\n",
     "a\n" + std::string(200, ' ') + "b\n"},
};

// Runs the production converter in memory in every way of feeding it, in a child that a hang
// cannot keep; a difference is written to standard error and fails the child.
void convert_in_child(const ConverterRegression& c) {
    alarm(5);
    std::vector<FeedPlan> plans(3);
    plans[1].chunk_sizes = {1};
    plans[2].block_scan = false;
    plans[2].output_block = 1;
    UseFlags use{c.flags};
    bool same = reference_convert(c.input, c.flags.align, c.flags.punct_align,
                                  c.flags.wide_paren) == c.expected;
    if (!same) std::fprintf(stderr, "the reference differs\n");
    for (const FeedPlan& plan : plans) {
        const std::string out = convert_in_memory(c.input, plan);
        if (out != c.expected) {
            std::fprintf(stderr, "got %s\n", show_bytes(out).c_str());
            same = false;
        }
    }
    std::exit(same ? 0 : 1);
}

TEST(ConverterRegressionsDeathTest, InMemory) {
    for (const ConverterRegression& c : converter_regressions) {
        EXPECT_EXIT(convert_in_child(c), ::testing::ExitedWithCode(0), "") << c.what;
    }
}

TEST(ConverterRegressions, ThroughTheProgram) {
    for (const ConverterRegression& c : converter_regressions) {
        RunSetup setup;
        setup.argv = {COLFIT_BINARY};
        for (const std::string& option : options_for(c.flags)) setup.argv.push_back(option);
        setup.input = c.input;
        setup.time_limit = 5;
        RunResult result = run_program(setup);
        EXPECT_EQ(show_bytes(result.out), show_bytes(c.expected)) << c.what;
        EXPECT_EQ(result.status, 0) << c.what;
    }
}

}  // namespace
