// SPDX-License-Identifier: MIT
// Inputs and outputs that fail or are not plain files, end to end: operands that are
// directories, FIFOs, unreadable files or /dev/null; standard input that cannot be read;
// standard output that is full, closed or a pipe nobody reads; and a single line far larger than
// memory, converted in constant memory. Every failure must be reported with its line and status
// 1 after all the output produced before it, and no failure may end with status 0.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/process.hpp"
#include "tests/reliability_process.hpp"

namespace {

// A message as the program writes it: it begins with argv[0] as the program was given it.
std::string cant(const std::string& verb, const std::string& object,
                 const std::string& program = COLFIT_BINARY) {
    return program + ": can't " + verb + " `" + object + "'.\n";
}

bool heavy() {
    const char* value = std::getenv("COLFIT_HEAVY");
    return value != nullptr && *value != '\0' && std::string(value) != "0";
}

// Two small inputs with their converted forms: full-width letters become ASCII.
const std::string first_in = "\x82\x60\x82\x61 1\n", first_out = "AB   1\n";
const std::string second_in = "\xB6\xDE 2\n", second_out = "\x83\x4B 2\n";

class FaultyOperands : public ::testing::Test {
  protected:
    void SetUp() override {
        dir.write("a.txt", first_in);
        dir.write("b.txt", second_in);
        dir.mkdir("sub");
        // The unprivileged user must reach the files and the program.
        chmod(dir.path.c_str(), 0755);
        copy_program(program);
    }
    RunResult run(std::vector<std::string> words, bool as_nobody = false) {
        FaultyRun setup;
        setup.run.program = program;
        setup.run.argv = {program};
        for (auto& word : words) setup.run.argv.push_back(std::move(word));
        setup.run.cwd = dir.path;
        setup.run.close_stdin = true;
        setup.as_nobody = as_nobody;
        return run_faulted(setup);
    }
    std::string cant(const std::string& verb, const std::string& object) const {
        return ::cant(verb, object, program);
    }
    TempDir dir;
    const std::string program = dir.file("colfit");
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
    FaultyRun setup;
    setup.run.program = program;
    setup.run.argv = {program, "a.txt", "-", "b.txt"};
    setup.run.cwd = dir.path;
    setup.run.stdin_path = dir.path;
    RunResult result = run_faulted(setup);
    EXPECT_EQ(result.out, first_out);
    EXPECT_EQ(result.err, cant("read", "-"));
    EXPECT_EQ(result.status, 1);

    FaultyRun closed;
    closed.run.program = program;
    closed.run.argv = {program};
    closed.no_stdin = true;
    result = run_faulted(closed);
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
        FaultyRun setup;
        setup.run.argv = {COLFIT_BINARY, dir.file(file)};
        setup.run.stdout_path = "/dev/full";
        RunResult result = run_faulted(setup);
        EXPECT_EQ(result.err, cant("write", "standard output")) << file;
        EXPECT_EQ(result.status, 1) << file;
    }
}

TEST_F(FaultyOutput, ClosedDescriptor) {
    FaultyRun setup;
    setup.run.argv = {COLFIT_BINARY, dir.file("small.txt")};
    setup.no_stdout = true;
    RunResult result = run_faulted(setup);
    EXPECT_EQ(result.err, cant("write", "standard output"));
    EXPECT_EQ(result.status, 1);
}

// A pipe whose reader has gone: with SIGPIPE's default action the signal ends the process,
// which is a failure status too; with SIGPIPE ignored the write error is reported.
TEST_F(FaultyOutput, PipeWithoutReader) {
    for (const char* file : {"small.txt", "large.txt"}) {
        FaultyRun killed;
        killed.run.argv = {COLFIT_BINARY, dir.file(file)};
        killed.stdout_reader_gone = true;
        RunResult result = run_faulted(killed);
        EXPECT_EQ(result.status, 128 + SIGPIPE) << file;
        EXPECT_EQ(result.err, "") << file;

        FaultyRun ignored = killed;
        ignored.ignore_sigpipe = true;
        result = run_faulted(ignored);
        EXPECT_EQ(result.err, cant("write", "standard output")) << file;
        EXPECT_EQ(result.status, 1) << file;
    }
}

// One line without a newline, streamed through the program in a limited address space: the
// converter holds nothing per line, so memory does not grow with the line. 64 MB in the normal
// run, 1 GB with COLFIT_HEAVY set. Each unit "Ａ", a blank and "ｶﾞ" becomes "A", two blanks and
// "ガ", which brings the output back to the input column, so the output repeats exactly.
TEST(SingleHugeLine, ConvertsInConstantMemory) {
    const std::size_t total = heavy() ? (std::size_t{1} << 30) : (std::size_t{64} << 20);
    const std::string unit_in = "\x82\x60 \xB6\xDE", unit_out = "A  \x83\x4B";
    const std::size_t units = total / unit_in.size();

    FaultyRun setup;
    setup.run.argv = {COLFIT_BINARY};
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
    RunResult result = run_faulted(setup);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(received, units * unit_out.size());
    EXPECT_TRUE(matches);
}

}  // namespace
