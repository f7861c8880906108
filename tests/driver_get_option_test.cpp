// SPDX-License-Identifier: MIT
// The option scanner in process: the sequence of results and where scanning stops.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "driver/get_option.hpp"

namespace {

struct ScanResult {
    std::string results;  // one character per call; '.' marks the final -1
    // The scanner's index once -1 has come back: the argv position of the first word left over, or
    // the word count when none is. {"prog", "-n", "-p"} ends at 3.
    int first_operand;
};

// Scanner state lives in globals, so each scan must rewind them first or it would go on where the
// last one stopped. words is a by-value copy because argv holds mutable pointers into its strings.
ScanResult scan(std::vector<std::string> words, const char* options = "/V12fhnp") {
    option_index = 1;
    option_pos = 1;
    option_arg = nullptr;
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    ScanResult r;
    for (int c; (c = get_option(static_cast<int>(words.size()), argv.data(), options)) != -1;)
        r.results += static_cast<char>(c);
    r.results += '.';
    r.first_operand = option_index;
    return r;
}

// Silences diagnostics for tests that provoke '?' on purpose. The flag is global, so TearDown
// turns it back on for ScannerDiagnostics, which needs the messages.
class QuietScanner : public testing::Test {
  protected:
    void SetUp() override { option_errors = 0; }
    void TearDown() override { option_errors = 1; }
};

struct ScanCase {
    std::vector<std::string> words;
    std::string results;
    int first_operand;
};

TEST_F(QuietScanner, Sequences) {
    // A lone "-" is an operand and stays unconsumed (index 1), while "--" is consumed (index 2).
    // An unknown letter does not end its word: "-xn" yields '?' and then 'n'. "---" is no
    // terminator; its last two dashes are each reported as unknown.
    const ScanCase cases[] = {
        {{"prog"}, ".", 1},
        {{"prog", "-n", "-p"}, "np.", 3},
        {{"prog", "-fn", "file"}, "fn.", 2},
        {{"prog", "-", "-n"}, ".", 1},
        {{"prog", "--", "-n"}, ".", 2},
        {{"prog", "-n", "--"}, "n.", 3},
        {{"prog", "a.txt", "-n"}, ".", 1},
        {{"prog", "-xn", "b"}, "?n.", 2},
        {{"prog", "-:"}, "?.", 2},
        {{"prog", "-nx"}, "n?.", 2},
        {{"prog", "-V", "-V"}, "VV.", 3},
        {{"prog", "---"}, "??.", 2},
    };
    for (const ScanCase& c : cases) {
        ScanResult r = scan(c.words);
        EXPECT_EQ(r.results, c.results) << testing::PrintToString(c.words);
        EXPECT_EQ(r.first_operand, c.first_operand) << testing::PrintToString(c.words);
    }
}

TEST_F(QuietScanner, NoEntryZeroAtAllIsNeverRead) {
    option_index = 1;
    option_pos = 1;
    // With a null vector, any read of argv would crash the test.
    EXPECT_EQ(get_option(0, nullptr, "/V12fhnp"), -1);
}

TEST_F(QuietScanner, OptionArguments) {
    std::vector<std::string> words = {"prog", "-ofile", "-o", "next", "rest"};
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    option_index = 1;
    option_pos = 1;
    // "-ofile" carries its argument in the same word; the bare "-o" takes the next word, which
    // moves the index from 2 to 4 and leaves "rest" as the operand.
    EXPECT_EQ(get_option(5, argv.data(), "o:n"), 'o');
    EXPECT_STREQ(option_arg, "file");
    EXPECT_EQ(get_option(5, argv.data(), "o:n"), 'o');
    EXPECT_STREQ(option_arg, "next");
    EXPECT_EQ(get_option(5, argv.data(), "o:n"), -1);
    EXPECT_EQ(option_index, 4);

    ScanResult r = scan({"prog", "-o"}, "o:n");
    EXPECT_EQ(r.results, "?.");
}

// Runs the scanner with descriptor 2 sent into a pipe and returns what was written there.
std::string diagnostics_of(std::vector<std::string> words, const char* options) {
    int fds[2];
    if (pipe(fds) != 0) return "pipe failed";
    int saved = dup(2);
    dup2(fds[1], 2);
    scan(std::move(words), options);
    // Descriptor 2 is itself a write end of the pipe, so it must be restored and fds[1] closed
    // before reading; otherwise read would wait forever instead of returning 0.
    dup2(saved, 2);
    close(saved);
    close(fds[1]);
    std::string written;
    char chunk[256];
    for (ssize_t n; (n = read(fds[0], chunk, sizeof chunk)) > 0;) written.append(chunk, n);
    close(fds[0]);
    return written;
}

TEST(ScannerDiagnostics, BeginWithEntryZero) {
    EXPECT_EQ(diagnostics_of({"prog", "-x"}, "n"), "prog: illegal option -- x\n");
    EXPECT_EQ(diagnostics_of({"", "-x"}, "n"), ": illegal option -- x\n");
    EXPECT_EQ(diagnostics_of({"prog", "-o"}, "o:"), "prog: option requires an argument -- o\n");
}

}  // namespace
