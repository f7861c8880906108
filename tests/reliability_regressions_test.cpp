// Faults that the fuzzers found, each kept as the smallest input that showed it. The same inputs
// lie in fuzz/corpus/<target>/regress-*, so the fuzzers replay them too.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/convert_support.hpp"
#include "tests/process.hpp"
#include "tests/reference_converter.hpp"

namespace {

struct ConverterRegression {
    const char* what;
    ConvertFlags flags;
    std::string input;
    std::string expected;
};

const ConverterRegression converter_regressions[] = {
    // fuzz_converter, regress-blank-run-before-last-cr: a CR that ends the input is a lone CR,
    // an ordinary character, so the run of blanks before it is written; a converter that took
    // it for the start of a CR LF line end dropped the blank.
    {"blank run before a CR that ends the input", {true, false, false}, " \r", " \r"},
    {"the same behind text", {true, false, true}, "\x82\x60  \r", "A   \r"},
};

TEST(ConverterRegressions, InMemoryAndThroughTheProgram) {
    for (const ConverterRegression& c : converter_regressions) {
        std::vector<FeedPlan> plans(3);
        plans[1].chunk_sizes = {1};
        plans[2].block_scan = false;
        plans[2].output_block = 1;
        {
            UseFlags use{c.flags};
            EXPECT_EQ(show_bytes(reference_convert(c.input, c.flags.align, c.flags.punct_align)),
                      show_bytes(c.expected))
                << c.what;
            for (const FeedPlan& plan : plans)
                EXPECT_EQ(show_bytes(convert_in_memory(c.input, plan)), show_bytes(c.expected))
                    << c.what;
        }
        RunResult result = run_colfit(options_for(c.flags), c.input);
        EXPECT_EQ(show_bytes(result.out), show_bytes(c.expected)) << c.what;
        EXPECT_EQ(result.status, 0) << c.what;
    }
}

}  // namespace
