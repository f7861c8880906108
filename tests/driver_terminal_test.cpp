// SPDX-License-Identifier: MIT
// Output to a terminal is not held back: each line's conversion appears once its input line
// has been read, while the input is still open. Nor is output held back from a reader while
// the program waits for an input that another process or a person gives.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "tests/support/process.hpp"
#include "tests/support/temp_tree.hpp"
#include "tests/support/terminal.hpp"

namespace {

// Reads from fd until want has arrived or ten seconds pass without it.
std::string read_until(int fd, const std::string& want) {
    std::string got;
    while (got.find(want) == std::string::npos) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 10000) <= 0) break;
        char chunk[256];
        ssize_t n = read(fd, chunk, sizeof chunk);
        if (n <= 0) break;
        got.append(chunk, static_cast<std::size_t>(n));
    }
    return got;
}

// Starts colfit with standard output on the terminal and standard input from in_fd.
pid_t start(const PseudoTerminal& tty, int in_fd, int close_in_child) {
    pid_t pid = fork();
    if (pid == 0) {
        dup2(in_fd, 0);
        dup2(tty.slave, 1);
        if (close_in_child >= 0) close(close_in_child);
        exec_colfit();
        _exit(127);
    }
    return pid;
}

// Starts colfit with the words, standard input from in_fd and standard output into out_fd;
// the child closes the descriptors of keep_out, which are the parent's ends.
pid_t start_with(const std::vector<const char*>& words, int in_fd, int out_fd,
                 std::initializer_list<int> keep_out) {
    const std::vector<std::string> argv(words.begin(), words.end());
    pid_t pid = fork();
    if (pid == 0) {
        dup2(in_fd, 0);
        dup2(out_fd, 1);
        for (int fd : keep_out) close(fd);
        exec_colfit(argv);
        _exit(127);
    }
    return pid;
}

int finish(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(TerminalOutput, EachLineAppearsWhileThePipeIsOpen) {
    PseudoTerminal tty;
    if (!tty.missing.empty()) GTEST_SKIP() << tty.missing;
    int in[2];
    ASSERT_EQ(pipe(in), 0);
    pid_t pid = start(tty, in[0], in[1]);
    close(in[0]);

    ASSERT_EQ(write(in[1], "\x82\x60  x\n", 6), 6);
    EXPECT_EQ(read_until(tty.master, "A   x\n"), "A   x\n");
    ASSERT_EQ(write(in[1], "\xB6\xDE\n", 3), 3);  // a kana whose mark decides at once
    EXPECT_EQ(read_until(tty.master, "\x83\x4B\n"), "\x83\x4B\n");
    close(in[1]);
    EXPECT_EQ(finish(pid), 0);
}

TEST(TerminalOutput, LinesTypedAtTheTerminalAppearAtOnce) {
    PseudoTerminal tty;
    if (!tty.missing.empty()) GTEST_SKIP() << tty.missing;
    pid_t pid = start(tty, tty.slave, -1);

    ASSERT_EQ(write(tty.master, "\x82\x61\xB1\n", 4), 4);
    EXPECT_EQ(read_until(tty.master, "B\x83\x41\n"), "B\x83\x41\n");
    ASSERT_EQ(write(tty.master, "\x04", 1), 1);  // end of input at the start of a line
    EXPECT_EQ(finish(pid), 0);
}

// A file, then standard input that gives nothing yet, into a pipe: the file's output reaches
// the pipe's reader before the program waits for standard input, a pipe or a terminal alike
// (output gathered over several inputs is handed over first). What is typed at a terminal
// then comes out line by line, into a pipe as well.
TEST(WaitingInput, OutputOfTheInputsBeforeReachesThePipeFirst) {
    TempDir dir;
    dir.write("a.txt", "\x82\x60\x82\x61 1\n");
    const std::string a = dir.file("a.txt");
    for (const bool from_terminal : {false, true}) {
        SCOPED_TRACE(from_terminal ? "standard input a terminal" : "standard input a pipe");
        PseudoTerminal tty;
        if (from_terminal && !tty.missing.empty()) GTEST_SKIP() << tty.missing;
        int in[2], out[2];
        ASSERT_EQ(pipe(in), 0);
        ASSERT_EQ(pipe(out), 0);
        const int input = from_terminal ? tty.slave : in[0];
        const pid_t pid = start_with({a.c_str(), "-"}, input, out[1], {in[1], out[0]});
        close(in[0]);
        close(out[1]);

        EXPECT_EQ(read_until(out[0], "AB   1\n"), "AB   1\n");
        if (from_terminal) {
            ASSERT_EQ(write(tty.master, "\xB6\xDE\n", 3), 3);
            EXPECT_EQ(read_until(out[0], "\x83\x4B\n"), "\x83\x4B\n");
            ASSERT_EQ(write(tty.master, "\x04", 1), 1);
        }
        close(in[1]);
        EXPECT_EQ(finish(pid), 0);
        close(out[0]);
    }
}

}  // namespace
