// SPDX-License-Identifier: MIT
// The driver end to end: options, operands, messages and exit statuses of the built binary.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/process.hpp"

namespace {

const std::string usage = "usage: colfit [-/V12fhnp] file...\n";

// Messages begin with entry 0: the path the program was started under, letter case and all.
std::string program() {
    return COLFIT_BINARY;
}

std::string cant(const std::string& verb, const std::string& object) {
    return program() + ": can't " + verb + " `" + object + "'.\n";
}

struct OptionCase {
    const char* name;
    std::vector<std::string> words;
    std::string input;
    std::string out;
};

// "Ａ　Ｂ" shows opt_align, "ＡＢ。ＣＤ" opt_punct_align, "（Ａ）" opt_wide_paren.
const std::string wide_space = "\x82\x60\x81\x40\x82\x61";
const std::string stop_line = "\x82\x60\x82\x61\x81\x42\x82\x62\x82\x63";
const std::string parens = "\x81\x69\x82\x60\x81\x6A";

// Parameters print as their names, which keeps the test names short.
void PrintTo(const OptionCase& c, std::ostream* os) {
    *os << c.name;
}

class OptionEffect : public testing::TestWithParam<OptionCase> {};

TEST_P(OptionEffect, SetsTheFlags) {
    const OptionCase& c = GetParam();
    RunResult r = run_colfit(c.words, c.input);
    EXPECT_EQ(show_bytes(r.out), show_bytes(c.out));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

INSTANTIATE_TEST_SUITE_P(Options, OptionEffect,
                         testing::Values(
                             // opt_align
                             OptionCase{"Default", {}, wide_space, "A   B"},
                             OptionCase{"NoAlign", {"-n"}, wide_space, "A  B"},
                             OptionCase{"FullAgain", {"-n", "-f"}, wide_space, "A   B"},
                             OptionCase{"PunctThenNoAlign", {"-pn"}, wide_space, "A  B"},
                             OptionCase{"NoAlignThenPunct", {"-np"}, wide_space, "A   B"},
                             // opt_punct_align
                             OptionCase{"NoPunctByDefault",
                                        {},
                                        stop_line,
                                        "AB\x81\x42"
                                        "CD"},
                             OptionCase{"Punct", {"-p"}, stop_line, "AB\x81\x42  CD"},
                             OptionCase{
                                 "PunctSurvivesNoAlign", {"-pn"}, stop_line, "AB\x81\x42  CD"},
                             OptionCase{"FullDropsPunct",
                                        {"-p", "-f"},
                                        stop_line,
                                        "AB\x81\x42"
                                        "CD"},
                             OptionCase{"SlashDropsPunct",
                                        {"-p/"},
                                        stop_line,
                                        "AB\x81\x42"
                                        "CD"},
                             // opt_wide_paren
                             OptionCase{"WideParens", {}, parens, " (A) "},
                             OptionCase{"NarrowParens", {"-1"}, parens, "(A)"},
                             OptionCase{"WideAgain", {"-1", "-2"}, parens, " (A) "},
                             OptionCase{"SlashRestoresParens", {"-1", "-/"}, parens, " (A) "},
                             OptionCase{"SlashRestoresAlign", {"-n/"}, wide_space, "A   B"},
                             OptionCase{"LastOneWins", {"-2", "-1"}, parens, "(A)"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct ErrorCase {
    const char* name;
    std::vector<std::string> words;
    std::string err;  // "@" stands for entry 0 as messages show it
};

void PrintTo(const ErrorCase& c, std::ostream* os) {
    *os << c.name;
}

class OptionError : public testing::TestWithParam<ErrorCase> {};

TEST_P(OptionError, EndsWithUsageAndStatus1) {
    const ErrorCase& c = GetParam();
    RunResult r = run_colfit(c.words, "input that must not be read\n");
    std::string expected = c.err;
    if (auto at = expected.find('@'); at != std::string::npos) expected.replace(at, 1, program());
    EXPECT_EQ(show_bytes(r.err), show_bytes(expected));
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Options, OptionError,
    testing::Values(ErrorCase{"Help", {"-h"}, usage},
                    ErrorCase{"HelpAfterGoodOptions", {"-np", "-h"}, usage},
                    ErrorCase{"Illegal", {"-x"}, "@: illegal option -- x\n" + usage},
                    ErrorCase{"CaseMatters", {"-v"}, "@: illegal option -- v\n" + usage},
                    ErrorCase{"CapitalF", {"-F"}, "@: illegal option -- F\n" + usage},
                    ErrorCase{"Colon", {"-:"}, "@: illegal option -- :\n" + usage},
                    ErrorCase{"IllegalInsideWord", {"-nx"}, "@: illegal option -- x\n" + usage},
                    ErrorCase{"VersionThenIllegal",
                              {"-V", "-q"},
                              "colfit ver. 1.00\n@: illegal option -- q\n" + usage}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Version, PrintsAndGoesOn) {
    RunResult r = run_colfit({"-V"}, "text\n");
    EXPECT_EQ(r.err, "colfit ver. 1.00\n");
    EXPECT_EQ(r.out, "text\n");
    EXPECT_EQ(r.status, 0);

    r = run_colfit({"-VV"}, "text\n");
    EXPECT_EQ(r.err, "colfit ver. 1.00\ncolfit ver. 1.00\n");
    EXPECT_EQ(r.out, "text\n");
}

TEST(EmptyEntryZero, MessagesUseTheBuiltInName) {
    RunSpec spec;
    spec.argv = {"", "-x"};
    RunResult r = run_program(spec);
    EXPECT_EQ(r.err, ": illegal option -- x\n" + usage);
    EXPECT_EQ(r.status, 1);

    spec.argv = {"", "no-such-file"};
    r = run_program(spec);
    EXPECT_EQ(r.err, "colfit: can't open `no-such-file'.\n");
    EXPECT_EQ(r.status, 1);
}

TEST(Operands, NoneReadsStandardInput) {
    RunResult r = run_colfit({}, "a  b\n\x82\x60\n");
    EXPECT_EQ(r.out, "a  b\nA\n");
    EXPECT_EQ(r.status, 0);
}

TEST(Operands, EmptyInputWritesNothing) {
    RunSpec spec;
    spec.argv = {COLFIT_BINARY};
    spec.stdin_path = "/dev/null";
    RunResult r = run_program(spec);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

TEST(Operands, FilesInOrderWithDashForStandardInput) {
    TempDir dir;
    dir.write("a.txt", "first\n");
    dir.write("b.txt", "\x82\x60 second");
    RunResult r = run_colfit({dir.file("a.txt"), "-", dir.file("b.txt"), "-"}, "from stdin\n");
    // A later "-" adds nothing: standard input is already at its end. The run pending at the
    // end of b.txt is dropped, and the next input starts afresh.
    EXPECT_EQ(r.out, "first\nfrom stdin\nA  second");
    EXPECT_EQ(r.status, 0);
}

TEST(Operands, LoneDashEndsOptions) {
    RunResult r = run_colfit({"-", "-n"}, "x\n");
    EXPECT_EQ(r.out, "x\n");
    EXPECT_EQ(r.err, cant("open", "-n"));
    EXPECT_EQ(r.status, 1);
}

TEST(Operands, DoubleDashEndsOptionsAndIsConsumed) {
    TempDir dir;
    dir.write("-n", "dash file\n");
    RunSpec spec;
    spec.argv = {COLFIT_BINARY, "--", "-n"};
    spec.cwd = dir.path;
    RunResult r = run_program(spec);
    EXPECT_EQ(r.out, "dash file\n");
    EXPECT_EQ(r.status, 0);
}

TEST(Operands, FirstFileNameEndsOptions) {
    TempDir dir;
    dir.write("a.txt", "all of a\n");
    RunResult r = run_colfit({dir.file("a.txt"), "-n"});
    EXPECT_EQ(r.out, "all of a\n");
    EXPECT_EQ(r.err, cant("open", "-n"));
    EXPECT_EQ(r.status, 1);
}

TEST(Operands, MissingThirdOfFiveStopsThere) {
    TempDir dir;
    for (const char* name : {"1", "2", "4", "5"}) dir.write(name, std::string(name) + "\n");
    RunResult r =
        run_colfit({dir.file("1"), dir.file("2"), dir.file("3"), dir.file("4"), dir.file("5")});
    EXPECT_EQ(r.out, "1\n2\n");
    EXPECT_EQ(r.err, cant("open", dir.file("3")));
    EXPECT_EQ(r.status, 1);
}

TEST(Operands, DirectoryCannotBeOpened) {
    TempDir dir;
    RunResult r = run_colfit({dir.path});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, cant("open", dir.path));
    EXPECT_EQ(r.status, 1);
}

TEST(Operands, CharacterDeviceIsReadLikeAFile) {
    RunResult r = run_colfit({"/dev/null"});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 0);
}

TEST(Errors, ReadErrorOnAFileIsReported) {
    TempDir dir;
    dir.write("a.txt", "before\n");
    // Reading a process's memory at offset 0 fails with an I/O error.
    RunResult r = run_colfit({dir.file("a.txt"), "/proc/self/mem", dir.file("a.txt")});
    EXPECT_EQ(r.out, "before\n");
    EXPECT_EQ(r.err, cant("read", "/proc/self/mem"));
    EXPECT_EQ(r.status, 1);
}

TEST(Errors, ReadErrorOnStandardInputNamesTheDash) {
    TempDir dir;
    RunSpec spec;
    spec.argv = {COLFIT_BINARY};
    spec.stdin_path = dir.path;  // a directory: every read fails
    RunResult r = run_program(spec);
    EXPECT_EQ(r.err, cant("read", "-"));
    EXPECT_EQ(r.status, 1);
}

TEST(Errors, WriteErrorIsReported) {
    TempDir dir;
    dir.write("a.txt", "some text\n");
    RunSpec spec;
    spec.argv = {COLFIT_BINARY, dir.file("a.txt")};
    spec.stdout_path = "/dev/full";
    RunResult r = run_program(spec);
    EXPECT_EQ(r.err, cant("write", "standard output"));
    EXPECT_EQ(r.status, 1);
}

TEST(Errors, WriteErrorOnALargeOutputIsReportedOnce) {
    RunSpec spec;
    spec.argv = {COLFIT_BINARY};
    spec.input = std::string(1 << 20, 'x');
    spec.stdout_path = "/dev/full";
    RunResult r = run_program(spec);
    EXPECT_EQ(r.err, cant("write", "standard output"));
    EXPECT_EQ(r.status, 1);
}

}  // namespace
