// SPDX-License-Identifier: MIT
// convert_stream end to end: the built program on large inputs from a pipe, from a file operand
// and from standard input redirected from a file, with characters placed across the 16384-byte
// stream buffers and the converter's 65536-byte blocks; compared with the reference converter.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "tests/convert_support.hpp"
#include "tests/models/reference_converter.hpp"
#include "tests/support/process.hpp"
#include "tests/support/temp_tree.hpp"
#include "tests/support/terminal.hpp"

namespace {

// Text like a report: full-width letters, half-width kana with marks, blanks, kanji, CR LF.
std::string report_text(std::size_t size, std::uint64_t seed) {
    static const char* const pieces[] = {"\x82\x60\x82\x61\x82\x62",
                                         "\xB6\xDE\xB7\xDE",
                                         "\xCA\xDF",
                                         "   ",
                                         " ",
                                         "\x81\x40",
                                         "\x88\x9F\x88\xA0",
                                         "\x82\xA0\x82\xA2",
                                         "abc",
                                         "\r\n",
                                         "\n",
                                         "\x81\x42",
                                         "\x81\x69",
                                         "\x81\x6A",
                                         "\xB1",
                                         "\t",
                                         "12.5"};
    std::mt19937_64 rng(seed);
    std::string text;
    while (text.size() < size) text += pieces[rng() % std::size(pieces)];
    text.resize(size);
    return text;
}

// Inputs whose size, or whose awkward character, falls on a buffer or block boundary.
std::vector<std::string> boundary_inputs() {
    std::vector<std::string> inputs;
    const std::size_t boundaries[] = {16384, 65536, 3 * 65536};
    const std::string awkward[] = {"\xB6\xDE", "\r\n", "\x82\x60", "  \r\n", "\x81\x40 x"};
    for (std::size_t boundary : boundaries) {
        for (const std::string& piece : awkward) {
            for (std::size_t before : {std::size_t{1}, std::size_t{0}}) {
                // The piece starts just before the boundary, so that it is split across it.
                std::string text = report_text(boundary - before - 1, boundary + before);
                text += "\n";
                text.resize(boundary - before, 'x');
                text += piece;
                text += report_text(2000, boundary);
                inputs.push_back(text);
            }
        }
        inputs.push_back(report_text(boundary - 1, 1));
        inputs.push_back(report_text(boundary, 2));
        inputs.push_back(report_text(boundary + 1, 3));
    }
    return inputs;
}

TEST(ConvertStream, LargeInputsThroughAPipe) {
    UseFlags defaults{ConvertFlags{}};
    for (const std::string& input : boundary_inputs()) {
        std::string expected = reference_convert(input, true, false, true);
        RunResult run = run_colfit({}, input);
        ASSERT_EQ(run.status, 0);
        ASSERT_EQ(run.err, "");
        ASSERT_TRUE(run.out == expected) << first_difference(expected, run.out);
    }
}

// The same inputs as file operands, one run per flag combination; each file is a stream of
// its own.
TEST(ConvertStream, LargeInputsAsOperandsUnderEveryFlagCombination) {
    TempDir dir;
    const std::vector<std::string> inputs = boundary_inputs();
    std::vector<std::string> names;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        names.push_back(dir.file("in" + std::to_string(i)));
        dir.write("in" + std::to_string(i), inputs[i]);
    }
    for (const ConvertFlags& flags : all_flag_combinations()) {
        UseFlags use{flags};
        std::string expected;
        for (const std::string& input : inputs)
            expected += reference_convert(input, flags.align, flags.punct_align, flags.wide_paren);
        std::vector<std::string> words = options_for(flags);
        words.insert(words.end(), names.begin(), names.end());
        RunResult run = run_colfit(words);
        ASSERT_EQ(run.status, 0);
        ASSERT_EQ(run.err, "");
        ASSERT_TRUE(run.out == expected) << describe(flags) << "\n"
                                         << first_difference(expected, run.out);
    }
}

TEST(ConvertStream, LargeFileAsOperandAndAsRedirectedInput) {
    UseFlags defaults{ConvertFlags{}};
    TempDir dir;
    std::string text = report_text(1 << 20, 7);
    dir.write("big.txt", text);
    std::string expected = reference_convert(text, true, false, true);

    RunResult operand = run_colfit({dir.file("big.txt")});
    EXPECT_EQ(operand.status, 0);
    EXPECT_TRUE(operand.out == expected) << first_difference(expected, operand.out);

    RunSetup setup;
    setup.argv = {COLFIT_BINARY};
    setup.stdin_path = dir.file("big.txt");
    RunResult redirected = run_program(setup);
    EXPECT_EQ(redirected.status, 0);
    EXPECT_TRUE(redirected.out == expected) << first_difference(expected, redirected.out);
}

// Every input starts at column 0 with no run and nothing held: what one input leaves pending
// (blanks, a kana waiting for its mark, a lead byte, a CR) does not reach into the next.
TEST(ConvertStream, EachInputStartsAfresh) {
    UseFlags defaults{ConvertFlags{}};
    TempDir dir;
    const std::vector<std::string> texts = {"\x82\x60\x82\x61  ",
                                            "\xDE"
                                            "x  y",
                                            "\xB6",
                                            "\xDE\x81",
                                            "\x40\r",
                                            "\n\x82\x60 z"};
    std::vector<std::string> words;
    std::string expected;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        std::string name = "in" + std::to_string(i);
        dir.write(name, texts[i]);
        words.push_back(dir.file(name));
        expected += reference_convert(texts[i], true, false, true);
    }
    RunResult run = run_colfit(words);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(show_bytes(run.out), show_bytes(expected));
}

// Standard input named twice: the second time it is at its end and adds nothing.
TEST(ConvertStream, StandardInputTwice) {
    UseFlags defaults{ConvertFlags{}};
    std::string text = report_text(100000, 9);
    RunResult run = run_colfit({"-", "-"}, text);
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.out == reference_convert(text, true, false, true));
}

// A line typed at a terminal reaches standard output (here a pipe) before the input ends.
TEST(ConvertStream, InputFromATerminalGoesOutLineByLine) {
    PseudoTerminal tty;
    if (!tty.missing.empty()) GTEST_SKIP() << tty.missing;
    const int master = tty.master;
    const int slave = tty.slave;
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(slave, 0);
        dup2(out[1], 1);
        close(out[0]);
        exec_colfit();
        _exit(127);
    }
    close(out[1]);
    ASSERT_EQ(write(master, "\x82\x60  \xB6\xDE\n", 7), 7);
    std::string got;
    const std::string want = "A   \x83\x4B\n";
    while (got.size() < want.size()) {
        pollfd p{out[0], POLLIN, 0};
        if (poll(&p, 1, 10000) <= 0) break;
        char chunk[64];
        ssize_t n = read(out[0], chunk, sizeof chunk);
        if (n <= 0) break;
        got.append(chunk, static_cast<std::size_t>(n));
    }
    EXPECT_EQ(show_bytes(got), show_bytes(want));
    ASSERT_EQ(write(master, "\x04", 1), 1);  // end of input
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    close(out[0]);
}

}  // namespace
