// SPDX-License-Identifier: MIT
// Helpers shared by the converter's tests: the three option flags of a conversion, preparing
// the rules for them, and running the production converter in memory in chunks of chosen sizes.
#pragma once

#include <cstddef>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "base/text_encoding.hpp"
#include "convert/block_convert.hpp"
#include "convert/conversion_tables.hpp"

struct ConvertFlags {
    bool align = true;         // opt_align
    bool punct_align = false;  // opt_punct_align
    bool wide_paren = true;    // opt_wide_paren
};

// All eight combinations, and a short name for messages ("align punct wide", "- - -").
std::vector<ConvertFlags> all_flag_combinations();
std::string describe(const ConvertFlags& flags);

// The options that give these flags on the command line.
std::vector<std::string> options_for(const ConvertFlags& flags);

// Makes flags the flags of convert_in_memory and of the reference converters' callers until
// the destructor restores the defaults.
class UseFlags {
  public:
    explicit UseFlags(const ConvertFlags& flags);
    ~UseFlags();
    UseFlags(const UseFlags&) = delete;
    UseFlags& operator=(const UseFlags&) = delete;
};

// How the production converter is run in memory.
struct FeedPlan {
    std::vector<std::size_t> chunk_sizes;  // sizes of the chunks fed, repeated; empty: all at once
    bool block_scan = true;                // let the plain scan run (when the processor has it)
    SimdPath simd = SimdPath::avx512;  // the widest instructions used, if the processor has them
    std::size_t output_block = 65536;  // bytes handed to the sink at a time
    bool flush_each_chunk = false;     // hand the output over after every chunk
};

// The conversion tables for the parentheses form of flags in the encoding, made once per
// process and kept.
const ConversionTables& tables_for(const ConvertFlags& flags, TextEncoding encoding);

// The flags of the innermost UseFlags.
const ConvertFlags& current_flags();

// Chunk sizes for a FeedPlan, chosen by rng: all at once, byte by byte, or repeated runs of
// small and larger sizes.
std::vector<std::size_t> random_chunks(std::mt19937_64& rng);

// Converts input as one stream with the production converter of the encoding under the
// current flags.
std::string convert_in_memory(std::string_view input, const FeedPlan& plan = {},
                              TextEncoding encoding = TextEncoding::shift_jis);

// The paths this processor runs, each once: scalar always.
std::vector<SimdPath> usable_simd_paths();

// Where two outputs part, with the bytes around that point, for failure messages.
std::string first_difference(std::string_view expected, std::string_view actual);
