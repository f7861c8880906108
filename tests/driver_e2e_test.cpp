// SPDX-License-Identifier: MIT
// The driver end to end: options, operands, messages and exit statuses of the built binary.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/process.hpp"
#include "tests/support/program_copy.hpp"
#include "tests/support/temp_tree.hpp"

namespace {

const std::string usage = "usage: colfit [-/V12fhnp] file...\n";

// Messages begin with entry 0: the path the program was started under, letter case and all.
std::string program() {
    return shown_entry0(COLFIT_BINARY);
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
    RunSetup setup;
    setup.argv = {"", "-x"};
    RunResult r = run_program(setup);
    EXPECT_EQ(r.err, ": illegal option -- x\n" + usage);
    EXPECT_EQ(r.status, 1);

    setup.argv = {"", "no-such-file"};
    r = run_program(setup);
    EXPECT_EQ(r.err, "colfit: can't open `no-such-file'.\n");
    EXPECT_EQ(r.status, 1);
}

TEST(Operands, NoneReadsStandardInput) {
    RunResult r = run_colfit({}, "a  b\n\x82\x60\n");
    EXPECT_EQ(r.out, "a  b\nA\n");
    EXPECT_EQ(r.status, 0);
}

TEST(Operands, EmptyInputWritesNothing) {
    RunSetup setup;
    setup.argv = {COLFIT_BINARY};
    setup.stdin_path = "/dev/null";
    RunResult r = run_program(setup);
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
    RunSetup setup;
    setup.argv = {COLFIT_BINARY, "--", "-n"};
    setup.cwd = dir.path;
    RunResult r = run_program(setup);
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
    RunSetup setup;
    setup.argv = {COLFIT_BINARY};
    setup.stdin_path = dir.path;  // a directory: every read fails
    RunResult r = run_program(setup);
    EXPECT_EQ(r.err, cant("read", "-"));
    EXPECT_EQ(r.status, 1);
}

TEST(Errors, WriteErrorIsReported) {
    TempDir dir;
    dir.write("a.txt", "some text\n");
    RunSetup setup;
    setup.argv = {COLFIT_BINARY, dir.file("a.txt")};
    setup.stdout_path = "/dev/full";
    RunResult r = run_program(setup);
    EXPECT_EQ(r.err, cant("write", "standard output"));
    EXPECT_EQ(r.status, 1);
}

TEST(Errors, WriteErrorOnALargeOutputIsReportedOnce) {
    RunSetup setup;
    setup.argv = {COLFIT_BINARY};
    setup.input = std::string(1 << 20, 'x');
    setup.stdout_path = "/dev/full";
    RunResult r = run_program(setup);
    EXPECT_EQ(r.err, cant("write", "standard output"));
    EXPECT_EQ(r.status, 1);
}

// --- Inputs and outputs that fail or are not plain files, end to end: operands that are
// directories, FIFOs, unreadable files or /dev/null; standard input that cannot be read;
// standard output that is full, closed or a pipe nobody reads; and a single line far larger than
// memory, converted in constant memory. Every failure must be reported with its line and status
// 1 after all the output produced before it, and no failure may end with status 0.

// Two small inputs with their converted forms: full-width letters become ASCII.
const std::string first_in = "\x82\x60\x82\x61 1\n", first_out = "AB   1\n";
const std::string second_in = "\xB6\xDE 2\n", second_out = "\x83\x4B 2\n";

// A copy of the program beside the operands: the unprivileged user must reach the files and
// the program.
class FaultyOperands : public ::testing::Test, protected ProgramCopy {
  protected:
    void SetUp() override {
        dir.write("a.txt", first_in);
        dir.write("b.txt", second_in);
        dir.mkdir("sub");
    }
    RunResult run(std::vector<std::string> words, bool as_nobody = false) {
        RunSetup run = setup(std::move(words));
        run.as_nobody = as_nobody;
        return run_program(run);
    }
    // A message as the program writes it: it begins with argv[0] as the program was given it.
    std::string cant(const std::string& verb, const std::string& object) const {
        return shown_entry0(program) + ": can't " + verb + " `" + object + "'.\n";
    }
};

TEST_F(FaultyOperands, DirectoryEndsTheRunAfterTheOutputBeforeIt) {
    RunResult result = run({"a.txt", "sub", "b.txt"});
    EXPECT_EQ(result.out, first_out);
    EXPECT_EQ(result.err, cant("open", "sub"));
    EXPECT_EQ(result.status, 1);
    result = run({"a.txt", "."});
    EXPECT_EQ(result.err, cant("open", "."));
    EXPECT_EQ(result.status, 1);
}

TEST_F(FaultyOperands, MissingFileEndsTheRun) {
    RunResult result = run({"a.txt", "b.txt", "none.txt", "a.txt"});
    EXPECT_EQ(result.out, first_out + second_out);
    EXPECT_EQ(result.err, cant("open", "none.txt"));
    EXPECT_EQ(result.status, 1);
}

TEST_F(FaultyOperands, DevNullIsAnEmptyInput) {
    RunResult result = run({"a.txt", "/dev/null", "b.txt", "/dev/null"});
    EXPECT_EQ(result.out, first_out + second_out);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
}

TEST_F(FaultyOperands, UnreadableFileCannotBeOpened) {
    dir.write("secret.txt", "x\n");
    chmod(dir.file("secret.txt").c_str(), 0);
    const bool as_nobody = can_run_as_nobody();
    if (!as_nobody && access(dir.file("secret.txt").c_str(), R_OK) == 0)
        GTEST_SKIP() << "the file stays readable to this user";
    RunResult result = run({"a.txt", "secret.txt", "b.txt"}, as_nobody);
    EXPECT_EQ(result.out, first_out);
    EXPECT_EQ(result.err, cant("open", "secret.txt"));
    EXPECT_EQ(result.status, 1);
}

TEST_F(FaultyOperands, FifoIsReadToItsEnd) {
    const std::string fifo = dir.file("pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    // The writer opens the FIFO, which waits for the program to open it for reading.
    std::string text;
    for (int i = 0; i < 20000; ++i) text += first_in;  // more than one pipe buffer
    const pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        alarm(60);  // never outlive a program that did not open the FIFO
        FILE* out = std::fopen(fifo.c_str(), "w");
        if (out == nullptr) _exit(1);
        std::fwrite(text.data(), 1, text.size(), out);
        _exit(std::fclose(out) == 0 ? 0 : 1);
    }
    RunResult result = run({"b.txt", "pipe", "b.txt"});
    int status = 0;
    waitpid(writer, &status, 0);
    std::string expected = second_out;
    for (int i = 0; i < 20000; ++i) expected += first_out;
    expected += second_out;
    EXPECT_TRUE(result.out == expected) << result.out.size() << " bytes of " << expected.size();
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
}

// Standard input that is a directory or closed cannot be read: the read error ends the run
// with the operand as given, "-" for standard input, after what was converted before it.
TEST_F(FaultyOperands, UnreadableStandardInput) {
    RunSetup directory_input = setup({"a.txt", "-", "b.txt"});
    directory_input.close_stdin = false;
    directory_input.stdin_path = dir.path;
    RunResult result = run_program(directory_input);
    EXPECT_EQ(result.out, first_out);
    EXPECT_EQ(result.err, cant("read", "-"));
    EXPECT_EQ(result.status, 1);

    RunSetup closed = setup({});
    closed.no_stdin = true;
    result = run_program(closed);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, cant("read", "-"));
    EXPECT_EQ(result.status, 1);
}

// Output that cannot be written: small outputs fail when they are written out at the end,
// large ones while the run goes on; both with the write line and status 1.
class FaultyOutput : public ::testing::Test {
  protected:
    void SetUp() override {
        dir.write("small.txt", first_in);
        std::string large;
        while (large.size() < (1 << 20)) large += first_in;
        dir.write("large.txt", large);
    }
    TempDir dir;
};

TEST_F(FaultyOutput, FullDevice) {
    for (const char* file : {"small.txt", "large.txt"}) {
        RunSetup setup;
        setup.argv = {COLFIT_BINARY, dir.file(file)};
        setup.stdout_path = "/dev/full";
        RunResult result = run_program(setup);
        EXPECT_EQ(result.err, cant("write", "standard output")) << file;
        EXPECT_EQ(result.status, 1) << file;
    }
}

TEST_F(FaultyOutput, ClosedDescriptor) {
    RunSetup setup;
    setup.argv = {COLFIT_BINARY, dir.file("small.txt")};
    setup.no_stdout = true;
    RunResult result = run_program(setup);
    EXPECT_EQ(result.err, cant("write", "standard output"));
    EXPECT_EQ(result.status, 1);
}

// A pipe whose reader has gone: with SIGPIPE's default action the signal ends the process,
// which is a failure status too; with SIGPIPE ignored the write error is reported.
TEST_F(FaultyOutput, PipeWithoutReader) {
    for (const char* file : {"small.txt", "large.txt"}) {
        RunSetup killed;
        killed.argv = {COLFIT_BINARY, dir.file(file)};
        killed.stdout_reader_gone = true;
        RunResult result = run_program(killed);
        EXPECT_EQ(result.status, 128 + SIGPIPE) << file;
        EXPECT_EQ(result.err, "") << file;

        RunSetup ignored = killed;
        ignored.ignore_sigpipe = true;
        result = run_program(ignored);
        EXPECT_EQ(result.err, cant("write", "standard output")) << file;
        EXPECT_EQ(result.status, 1) << file;
    }
}

// One line without a newline, streamed through the program in a limited address space: the
// converter holds nothing per line, so memory does not grow with the line. 64 MB in the normal
// run, 1 GB with COLFIT_HEAVY set. Each unit "Ａ", a blank and "ｶﾞ" becomes "A", two blanks and
// "ガ", which brings the output back to the input column, so the output repeats exactly.
TEST(SingleHugeLine, ConvertsInConstantMemory) {
    const std::size_t total = heavy_sizes() ? (std::size_t{1} << 30) : (std::size_t{64} << 20);
    const std::string unit_in = "\x82\x60 \xB6\xDE", unit_out = "A  \x83\x4B";
    const std::size_t units = total / unit_in.size();

    RunSetup setup;
    setup.argv = {COLFIT_BINARY};
    if (!built_with_address_sanitizer())
        setup.address_space = smallest_working_address_space() + (std::size_t{16} << 20);
    std::size_t produced = 0;
    setup.produce = [&](char* buffer, std::size_t room) {
        std::size_t written = 0;
        while (produced < units && room - written >= unit_in.size()) {
            unit_in.copy(buffer + written, unit_in.size());
            written += unit_in.size();
            ++produced;
        }
        return written;
    };
    std::size_t received = 0;
    bool matches = true;
    setup.consume = [&](std::string_view bytes) {
        for (char c : bytes) {
            if (c != unit_out[received % unit_out.size()]) matches = false;
            ++received;
        }
    };
    RunResult result = run_program(setup);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(received, units * unit_out.size());
    EXPECT_TRUE(matches);
}

}  // namespace
