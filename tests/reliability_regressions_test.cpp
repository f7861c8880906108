// SPDX-License-Identifier: MIT
// Faults that the fuzzers found, each kept as the smallest input that showed it. The same inputs
// lie in fuzz/corpus/<target>/regress-*, so the fuzzers replay them too. A fault may be a hang,
// so every conversion here runs in a child process with a time limit.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/convert_support.hpp"
#include "tests/process.hpp"
#include "tests/reference_converter.hpp"
#include "tests/reliability_process.hpp"

namespace {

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
    // regress-long-blank-run-at-start: a run of blanks longer than the block kernel's 64-byte
    // window, with the output at the input's column, must end; the kernel kept stopping at the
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
    bool same = reference_convert(c.input, c.flags.align, c.flags.punct_align) == c.expected;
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
        FaultyRun setup;
        setup.run.argv = {COLFIT_BINARY};
        for (const std::string& option : options_for(c.flags)) setup.run.argv.push_back(option);
        setup.run.input = c.input;
        setup.time_limit = 5;
        RunResult result = run_faulted(setup);
        EXPECT_EQ(show_bytes(result.out), show_bytes(c.expected)) << c.what;
        EXPECT_EQ(result.status, 0) << c.what;
    }
}

}  // namespace
