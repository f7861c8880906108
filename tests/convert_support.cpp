// SPDX-License-Identifier: MIT
#include "tests/convert_support.hpp"

#include <algorithm>
#include <memory>
#include <span>

#include "convert/convert_stream.hpp"
#include "convert/converter.hpp"
#include "tests/support/process.hpp"
#include "tests/support/temp_tree.hpp"

// Runs the converter in memory for tests, under option flags and a feeding plan that the tests
// choose. UseFlags stores the flags in one shared variable; convert_in_memory reads it, passes the
// two alignment flags as settings and picks the tables by parentheses form and encoding.
// convert_with then feeds the input chunk by chunk while append_to_string gathers the output, so a
// UseFlags object must be alive during a conversion that needs flags other than the defaults.
std::vector<ConvertFlags> all_flag_combinations() {
    std::vector<ConvertFlags> all;
    for (int bits = 0; bits < 8; ++bits)
        all.push_back({(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0});
    return all;
}

std::string describe(const ConvertFlags& flags) {
    std::string name;
    name += flags.align ? "align" : "-";
    name += flags.punct_align ? " punct" : " -";
    name += flags.wide_paren ? " wide" : " -";
    return name;
}

// Default flags give no words; punct_align alone gives "-p", "-n", "-1".
std::vector<std::string> options_for(const ConvertFlags& flags) {
    std::vector<std::string> words;
    if (flags.punct_align) words.push_back("-p");  // sets align too
    if (!flags.align) words.push_back("-n");       // after -p: punct stays, align goes
    if (!flags.wide_paren) words.push_back("-1");
    return words;
}

namespace {

// The flags that UseFlags set last: the settings of convert_in_memory.
ConvertFlags flags_in_use;

void append_to_string(void* context, const unsigned char* bytes, std::size_t count) {
    static_cast<std::string*>(context)->append(reinterpret_cast<const char*>(bytes), count);
}

}  // namespace

UseFlags::UseFlags(const ConvertFlags& flags) {
    flags_in_use = flags;
}
UseFlags::~UseFlags() {
    flags_in_use = ConvertFlags{};
}

const ConvertFlags& current_flags() {
    return flags_in_use;
}

// The alignment flags are no part of the key, since they reach the converter through
// ConvertSettings. An entry is never replaced once built, so the returned reference stays valid
// for later calls.
const ConversionTables& tables_for(const ConvertFlags& flags, TextEncoding encoding) {
    static std::unique_ptr<ConversionTables> made[2][3];
    auto& tables = made[flags.wide_paren][static_cast<int>(encoding)];
    if (tables == nullptr) {
        tables = std::make_unique<ConversionTables>();
        build_conversion_tables(*tables, {flags.wide_paren, encoding});
    }
    return *tables;
}

namespace {

std::string convert_with(std::string_view input, const FeedPlan& plan,
                         const ConversionTables& tables, const ConvertSettings& settings) {
    std::string output;
    std::vector<unsigned char> block(plan.output_block + converter_output_slack);
    Converter converter;
    converter_start(converter, tables, settings, block, {append_to_string, &output});
    converter_use_simd(converter, plan.simd);
    // The plan can only switch the block scan off; where the converter has it off already, it
    // stays off.
    converter.use_block_scan = converter.use_block_scan && plan.block_scan;

    auto bytes = std::span(reinterpret_cast<const unsigned char*>(input.data()), input.size());
    std::size_t next_size = 0;
    // Empty input skips the loop and goes straight to converter_finish.
    while (!bytes.empty()) {
        std::size_t size = bytes.size();
        if (!plan.chunk_sizes.empty()) {
            // The sizes repeat and the last chunk is cut to what is left: {3, 2} splits 9 bytes
            // into 3, 2, 3 and 1. At least one size must be above zero, or the loop makes no
            // progress.
            size = std::min(size, plan.chunk_sizes[next_size++ % plan.chunk_sizes.size()]);
        }
        // Each chunk in a buffer of its own, so that reading past it is caught.
        std::vector<unsigned char> chunk(bytes.begin(), bytes.begin() + static_cast<long>(size));
        converter_feed(converter, chunk);
        if (plan.flush_each_chunk) converter_flush(converter);
        bytes = bytes.subspan(size);
    }
    converter_finish(converter);
    return output;
}

}  // namespace

std::string convert_in_memory(std::string_view input, const FeedPlan& plan, TextEncoding encoding) {
    const ConvertSettings settings{flags_in_use.align, flags_in_use.punct_align};
    return convert_with(input, plan, tables_for(flags_in_use, encoding), settings);
}

// Every size starts at 1, so each chunk advances the input. Braced lists are evaluated left to
// right, so a given rng state yields the same sizes.
std::vector<std::size_t> random_chunks(std::mt19937_64& rng) {
    switch (rng() % 4) {
        case 0:
            return {};
        case 1:
            return {1};
        case 2:
            return {1 + rng() % 5, 1 + rng() % 3};
        default:
            return {1 + rng() % 200, 1 + rng() % 40, 1 + rng() % 7};
    }
}

std::vector<SimdPath> usable_simd_paths() {
    std::vector<SimdPath> paths;
    for (SimdPath path : all_simd_paths) {
        // A path that comes back as a different one is left out, which keeps a fallback from being
        // listed twice.
        if (usable_simd_path(path) == path) paths.push_back(path);
    }
    return paths;
}

std::string first_difference(std::string_view expected, std::string_view actual) {
    std::size_t at = 0;
    while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) ++at;
    // Starts up to 16 bytes before the difference: at 40 the excerpts cover bytes 24 to 71. If one
    // text is a prefix of the other, at is the shorter length, so from never passes the end of
    // either and substr cannot throw.
    std::size_t from = at < 16 ? 0 : at - 16;
    std::string text = "first difference at byte ";
    text += std::to_string(at);
    text += "\n  expected ...";
    text += show_bytes(expected.substr(from, 48));
    text += "\n  actual   ...";
    text += show_bytes(actual.substr(from, 48));
    return text;
}
