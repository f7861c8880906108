// SPDX-License-Identifier: MIT
// UTF-8 mode end to end, through the built binary: the values of COLFIT_ENCODING, the UTF-8
// sample and its expected output, and the property that ties the two modes together on the
// Shift-JIS sample and on random code page 932 text under every option set:
//   iconv -f CP932 -t UTF-8 < T | COLFIT_ENCODING=UTF-8 colfit OPTS
//   equals  colfit OPTS < T | iconv -f CP932 -t UTF-8
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "tests/convert_support.hpp"
#include "tests/models/reference_utf8_converter.hpp"
#include "tests/support/encoding_run.hpp"
#include "tests/support/process.hpp"
#include "tests/support/program_copy.hpp"
#include "tests/support/temp_tree.hpp"
#include "tests/utf8_support.hpp"

namespace {

// Messages begin with entry 0: the path the program was started under, letter case and all.
std::string program() {
    return shown_entry0(COLFIT_BINARY);
}

std::string source_file(const std::string& name) {
    return read_file(std::string(COLFIT_SOURCE_DIR) + "/" + name);
}

// --- The variable ---------------------------------------------------------------------------

// The reason that the message for an unknown value gives.
const std::string encodings_accepted =
    "(it takes SJIS, Shift_JIS, CP932, UTF-8, UTF8, EUC-JP, EUCJP or EUC-JP-MS)";

struct EncodingCase {
    const char* value;  // null: unset
    const char* mode;   // "sjis", "utf8" or "error"
};

TEST(EncodingVariable, NamesInAnyCaseAndNothingElse) {
    const EncodingCase cases[] = {
        {nullptr, "sjis"},      {"SJIS", "sjis"},    {"sjis", "sjis"},    {"Shift_JIS", "sjis"},
        {"SHIFT_JIS", "sjis"},  {"CP932", "sjis"},   {"cp932", "sjis"},   {"UTF-8", "utf8"},
        {"utf-8", "utf8"},      {"Utf-8", "utf8"},   {"UTF8", "utf8"},    {"utf8", "utf8"},
        {"", "error"},          {"latin1", "error"}, {"UTF-16", "error"}, {"utf-8 ", "error"},
        {"Shift-JIS", "error"}, {"EUC_JP", "error"}, {"932", "error"},
    };
    // "Ａ" in each encoding: the other encoding's reading of it is not converted.
    const std::string sjis_a = "\x82\x60";
    const std::string utf8_a = "\xEF\xBC\xA1";
    for (const EncodingCase& c : cases) {
        SCOPED_TRACE(c.value == nullptr ? "(unset)" : c.value);
        RunResult r = run_in(c.value, {}, sjis_a + "|" + utf8_a + "\n");
        if (std::string(c.mode) == "error") {
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, program() + ": can't use `COLFIT_ENCODING=" + c.value + "' " +
                                 encodings_accepted + ".\n");
            EXPECT_EQ(r.status, 1);
        } else if (std::string(c.mode) == "sjis") {
            // 0xEF 0xBC pairs as one character and 0xA1 is "｡": the mangling UTF-8 mode avoids.
            EXPECT_EQ(r.out, "A|\xEF\xBC\x81\x42\n");
            EXPECT_EQ(r.err, "");
            EXPECT_EQ(r.status, 0);
        } else {
            EXPECT_EQ(r.out, sjis_a + "|A\n");
            EXPECT_EQ(r.err, "");
            EXPECT_EQ(r.status, 0);
        }
    }
}

// The unknown value is reported before any option is acted on or any input read.
TEST(EncodingVariable, ReportedBeforeOptionsAndInput) {
    RunResult r = run_in("latin1", {"-V", "no-such-file"}, "");
    EXPECT_EQ(r.err,
              program() + ": can't use `COLFIT_ENCODING=latin1' " + encodings_accepted + ".\n");
    EXPECT_EQ(r.status, 1);
    r = run_in("latin1", {"-h"}, "");
    EXPECT_EQ(r.err,
              program() + ": can't use `COLFIT_ENCODING=latin1' " + encodings_accepted + ".\n");
    EXPECT_EQ(r.status, 1);
}

// Options, messages and operands are those of Shift-JIS mode.
TEST(Utf8Mode, OptionsMessagesAndOperands) {
    RunResult r = run_in("UTF-8", {"-V", "-x"}, "");
    EXPECT_EQ(r.err, "colfit ver. 1.00\n" + program() +
                         ": illegal option -- x\nusage: colfit [-/V12fhnp] file...\n");
    EXPECT_EQ(r.status, 1);
    r = run_in("UTF-8", {"no-such-\xE5\xAD\x97"}, "");
    EXPECT_EQ(r.err, program() + ": can't open `no-such-\xE5\xAD\x97'.\n");
    EXPECT_EQ(r.status, 1);
    r = run_in("UTF-8", {"-1p", "-"}, "（Ａ）。Ｂ\r\n");
    EXPECT_EQ(r.out, "(A)。   B\r\n");
    EXPECT_EQ(r.status, 0);
}

// --- The samples ------------------------------------------------------------------------------

TEST(Utf8Sample, GivesItsExpectedOutput) {
    RunResult r = run_in("UTF-8", {std::string(COLFIT_SOURCE_DIR) + "/examples/report.utf8"}, "");
    const std::string expected = source_file("examples/report.utf8.expected");
    EXPECT_EQ(r.out, expected) << first_difference(expected, r.out);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    // The expected output is what the plain reference makes of the sample.
    UseFlags defaults({});
    EXPECT_EQ(reference_utf8_convert(source_file("examples/report.utf8"), true, false, true),
              expected);
}

// The property on one text T, under one option set, through the binary.
void expect_property(const std::string& text, const std::vector<std::string>& options,
                     const std::string& what) {
    std::optional<std::string> utf8_text = cp932_to_utf8_iconv(text);
    ASSERT_TRUE(utf8_text) << what << ": not code page 932 text";
    RunResult shift_jis = run_in(nullptr, options, text);
    std::optional<std::string> expected = cp932_to_utf8_iconv(shift_jis.out);
    ASSERT_TRUE(expected) << what << ": Shift-JIS mode's output does not decode";
    RunResult utf8 = run_in("UTF-8", options, *utf8_text);
    std::string shown_options;
    for (const std::string& o : options) shown_options += " " + o;
    ASSERT_EQ(utf8.out, *expected) << what << " with" << shown_options << "\n"
                                   << first_difference(*expected, utf8.out);
    EXPECT_EQ(utf8.status, 0);
}

TEST(Utf8Property, ShiftJisSampleUnderEveryOptionSet) {
    const std::string sample = source_file("examples/report.sjis");
    for (const ConvertFlags& flags : all_flag_combinations())
        expect_property(sample, options_for(flags), "examples/report.sjis");
}

// The sample read by a JIS-table decoder: its minus signs are U+2212, and they keep their
// columns as the full-width minus does.
TEST(Utf8Sample, ReadAsShiftJisGivesTheSameColumns) {
    const std::string sample = source_file("examples/report.sjis");
    const std::optional<std::string> jis = iconv_all("UTF-8", "SHIFT_JIS", sample);
    const std::optional<std::string> cp932 = cp932_to_utf8_iconv(sample);
    ASSERT_TRUE(jis && cp932);
    ASSERT_NE(jis->find("\u2212"), std::string::npos);
    for (const ConvertFlags& flags : all_flag_combinations()) {
        SCOPED_TRACE(describe(flags));
        RunResult read_as_jis = run_in("UTF-8", options_for(flags), *jis);
        RunResult read_as_cp932 = run_in("UTF-8", options_for(flags), *cp932);
        EXPECT_EQ(as_cp932_reads_it(read_as_jis.out), read_as_cp932.out)
            << first_difference(read_as_cp932.out, as_cp932_reads_it(read_as_jis.out));
        EXPECT_EQ(read_as_jis.status, 0);
    }
    const std::optional<std::string> expected =
        cp932_to_utf8_iconv(source_file("examples/report.expected"));
    ASSERT_TRUE(expected);
    EXPECT_EQ(as_cp932_reads_it(run_in("UTF-8", {}, *jis).out), *expected);
}

TEST(Utf8Property, RandomCodePageTextUnderEveryOptionSet) {
    // Kana and marks, full-width forms and spaces, blanks, CR LF, stops and commas, kanji,
    // the forms without a rule, control bytes.
    const std::vector<std::string> pieces = {"\xB6",     "\xCA",     "\xB3",
                                             "\xDE",     "\xDF",     "\xA1",
                                             "\xA4",     "\x81\x40", "\x81\x41",
                                             "\x81\x42", "\x81\x69", "\x81\x6A",
                                             "\x82\x60", "\x82\x81", "\x82\x4F",
                                             "\x81\x5F", "\x81\x8F", "\x81\x50",
                                             "\x81\x60", "\x81\x7C", "\xFA\x56",
                                             "\x88\x9F", "\x83\x41", " ",
                                             "  ",       "    ",     "\r\n",
                                             "\n",       "\r",       "\t",
                                             "x",        "AB",       std::string(1, '\0')};
    std::mt19937_64 rng(17);
    for (int n = 0; n < 40; ++n) {
        std::string text;
        std::size_t count = 1 + rng() % 300;
        for (std::size_t i = 0; i < count; ++i) text += pieces[rng() % pieces.size()];
        const ConvertFlags flags = all_flag_combinations()[static_cast<std::size_t>(n) % 8];
        expect_property(text, options_for(flags), "random text " + std::to_string(n));
    }
}

// --- Words and names ---------------------------------------------------------------------

struct NameCase {
    const char* what;
    std::vector<std::string> words;
    std::vector<std::string> converted;  // in UTF-8 mode, in this order
};

TEST(Utf8Names, PatternsAndWordsEndToEnd) {
    NamedFiles files({"x字", "y", "a.txt", "Z.txt", "é.txt", "字.txt", "表.txt", "漢/一.c",
                      "漢/丁.c", "漢/a.c", "漢/B.C", "字/a.c"});
    const NameCase cases[] = {
        // 字 ends in 0x97, a Shift-JIS lead byte: as Shift-JIS this is one word.
        {"a name that ends in a Shift-JIS lead byte", {"x字", "y"}, {"x字", "y"}},
        // Sorted by bytes: Z (0x5A), a (0x61), é (0xC3 0xA9), 字 (0xE5), 表 (0xE8).
        {"names sorted by their bytes", {"*.txt"}, {"Z.txt", "a.txt", "é.txt", "字.txt", "表.txt"}},
        {"one character for a question mark",
         {"?.txt"},
         {"Z.txt", "a.txt", "é.txt", "字.txt", "表.txt"}},
        {"a class of kanji", {"漢/[一-龥].c"}, {"漢/一.c", "漢/丁.c"}},
        {"a negated class of kanji", {"漢/[^一-龥].*"}, {"漢/B.C", "漢/a.c"}},
        {"ASCII letters in either case", {"漢/*.C"}, {"漢/B.C", "漢/a.c", "漢/一.c", "漢/丁.c"}},
        {"a list of kanji", {"{字,表}.txt"}, {"字.txt", "表.txt"}},
        {"a wildcard directory of kanji", {"[漢]/?.c"}, {"漢/B.C", "漢/a.c", "漢/一.c", "漢/丁.c"}},
        {"a backslash behind a kanji separates", {"字\\[a].c"}, {"字/a.c"}},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.what);
        RunResult r = run_in("UTF-8", c.words, "", files.dir.path);
        EXPECT_EQ(r.out, lines(c.converted));
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 0);
    }
}

// The same words as Shift-JIS would pair the last byte of 字 with what follows it: the run
// says so and how to read such names.
TEST(Utf8Names, ShiftJisModeReadsThemOtherwise) {
    NamedFiles files({"x字", "y", "字/a.c"});
    RunResult r = run_in(nullptr, {"x字", "y"}, "", files.dir.path);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "colfit: can't pass `x字' ending in a Shift-JIS lead byte; for UTF-8 names "
              "set COLFIT_ENCODING=UTF-8.\n");
    EXPECT_EQ(r.out, "");
    r = run_in(nullptr, {"字\\[a].c"}, "", files.dir.path);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("can't open `字\\[a].c'."), std::string::npos) << r.err;
}

// The configuration file beside the program is read as UTF-8 too.
TEST(Utf8Names, ConfigurationFileWords) {
    NamedFiles files({"x字", "y", "字.txt"});
    TempDir bin;
    const std::string program_copy = bin.file("colfit");
    copy_program(program_copy);
    bin.write("colfit.cfg", "-n\r\n'x字' *.txt\r\n");
    RunSetup setup;
    setup.program = program_copy;
    setup.argv = {program_copy, "y"};
    setup.env = environment_with_encoding("utf8");
    setup.cwd = files.dir.path;
    RunResult r = run_program(setup);
    EXPECT_EQ(r.out, lines({"x字", "字.txt", "y"}));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

}  // namespace
