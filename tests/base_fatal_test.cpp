// SPDX-License-Identifier: MIT
// The fatal helpers when memory runs out: the allocate-or-die helpers of both families in
// process, and the program under a limited address space. Every exhaustion must end with its exact
// message and status 1, with nothing written to standard output and no crash; the address
// sanitizer's build cannot limit its address space, so these tests skip there.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/fatal.hpp"
#include "tests/support/process.hpp"
#include "tests/support/program_copy.hpp"
#include "tests/support/temp_tree.hpp"

namespace {

const std::string args_message = "xargs: not enought mem\r\n";

// Bytes of address space this process has mapped now.
std::size_t mapped_now() {
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    statm >> pages;
    return pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// Leaves this process 64 MB of address space beyond what it has mapped.
void limit_address_space() {
    const rlim_t limit = mapped_now() + (rlim_t{64} << 20);
    rlimit value{limit, limit};
    if (setrlimit(RLIMIT_AS, &value) != 0) std::abort();
}

class Exhaustion : public ::testing::Test {
  protected:
    void SetUp() override {
        if (built_with_address_sanitizer())
            GTEST_SKIP() << "the address sanitizer cannot run in a limited address space";
    }
};

using ExhaustionDeathTest = Exhaustion;

TEST_F(ExhaustionDeathTest, XallocEndsWithItsMessage) {
    EXPECT_EXIT(
        {
            program_name = "prog";
            limit_address_space();
            xalloc(std::size_t{256} << 20);
        },
        ::testing::ExitedWithCode(1), "^prog: memory exhausted\\.\n$");
}

TEST_F(ExhaustionDeathTest, ArgsAllocEndsWithItsMessage) {
    EXPECT_EXIT(
        {
            limit_address_space();
            args_alloc(std::size_t{256} << 20);
        },
        ::testing::ExitedWithCode(1), "^xargs: not enought mem\r\n$");
}

TEST_F(ExhaustionDeathTest, ArgsReallocEndsWithItsMessage) {
    EXPECT_EXIT(
        {
            limit_address_space();
            void* block = args_alloc(16);
            args_realloc(block, std::size_t{256} << 20);
        },
        ::testing::ExitedWithCode(1), "^xargs: not enought mem\r\n$");
}

// The program, copied beside a configuration file, in an address space a little larger than it
// needs for an empty run.
class LimitedProgram : public Exhaustion, protected ProgramCopy {
  protected:
    RunResult run(std::size_t extra, std::string input = {}) {
        RunSetup limited = setup({}, std::move(input));
        limited.address_space = smallest_working_address_space() + extra;
        return run_program(limited);
    }
};

// The argument text of a large configuration file outgrows the space (args_realloc).
TEST_F(LimitedProgram, HugeConfigurationFile) {
    std::string config;
    while (config.size() < (std::size_t{48} << 20)) config += "-f -n\n";
    configure(config);
    RunResult result = run(std::size_t{16} << 20, "x\n");
    EXPECT_EQ(show_bytes(result.err), show_bytes(args_message));
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.status, 1);
}

// One word larger than the space: its two copies grow until they cannot.
TEST_F(LimitedProgram, HugeWord) {
    configure("-" + std::string(std::size_t{12} << 20, 'n'));
    RunResult result = run(std::size_t{16} << 20, "x\n");
    EXPECT_EQ(show_bytes(result.err), show_bytes(args_message));
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.status, 1);
}

// Very many short words: the entries, each its own block, and the vector run out.
TEST_F(LimitedProgram, VeryManyWords) {
    std::string config;
    while (config.size() < (std::size_t{8} << 20)) config += "-f\n";
    configure(config);
    RunResult result = run(std::size_t{16} << 20, "x\n");
    EXPECT_EQ(show_bytes(result.err), show_bytes(args_message));
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.status, 1);
}

// Every limit from below the smallest working space to well above it: the run ends either in
// full success or with one of the exhaustion messages and status 1 (or the dynamic loader
// refuses to start the program at all, before any of its code runs), never with a crash, a
// partial output or a silent success.
TEST_F(LimitedProgram, EveryLimitEndsCleanly) {
    std::string config;
    for (int i = 0; i < 20000; ++i) config += "-f ";
    configure(config + "\n");
    const std::string input = "\x82\x60\x82\x61\n", output = "AB\n";
    const std::string xalloc_message = program + ": memory exhausted.\n";
    int succeeded = 0, exhausted = 0;
    const std::size_t smallest = smallest_working_address_space();
    for (std::size_t limit = smallest - (std::size_t{1} << 20);
         limit < smallest + (std::size_t{6} << 20); limit += 64 * 1024) {
        RunResult result = run(limit - smallest, input);
        if (loader_refused_to_start(result)) continue;
        if (result.status == 0) {
            EXPECT_EQ(result.out, output) << "limit " << limit;
            EXPECT_EQ(result.err, "") << "limit " << limit;
            ++succeeded;
            continue;
        }
        EXPECT_EQ(result.status, 1) << "limit " << limit << ": " << show_bytes(result.err);
        EXPECT_TRUE(result.err == args_message || result.err == xalloc_message)
            << "limit " << limit << ": " << show_bytes(result.err);
        EXPECT_EQ(result.out, "") << "limit " << limit;
        ++exhausted;
    }
    EXPECT_GT(succeeded, 0);
    EXPECT_GT(exhausted, 0);
}

}  // namespace
