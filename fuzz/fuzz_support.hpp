// SPDX-License-Identifier: MIT
// What the fuzz targets share: reporting a broken property, reading the fuzzer's bytes as a
// small header of choices followed by the payload, and the converter targets' setup and runs.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/text_encoding.hpp"
#include "convert/conversion_tables.hpp"
#include "convert/converter.hpp"
#include "convert/simd_path.hpp"

// Writes what broke, with both sides shown, and aborts, so that libFuzzer keeps the input.
[[noreturn]] void property_failed(const char* what, std::string_view expected,
                                  std::string_view actual);

// Aborts with the message when the property does not hold.
inline void require(bool holds, const char* what) {
    if (!holds) property_failed(what, "", "");
}

// The fuzzer's input taken from the front: choices first, what is left is the payload.
struct FuzzInput {
    const std::uint8_t* data;
    std::size_t size;

    // The next byte, or 0 once the input is used up.
    std::uint8_t take_byte() {
        if (size == 0) return 0;
        --size;
        return *data++;
    }
    std::string_view rest() const { return {reinterpret_cast<const char*>(data), size}; }
};

// What the header of the UTF-8 and EUC-JP targets chooses (each target's comment gives the
// bits): the options, whether the text goes through Shift-JIS mode for the property, the plain
// scan, the output block, the chunks, handing over after each chunk, and the instruction path.
struct ModeChoices {
    bool align, punct_align, wide_paren, both_modes, block_scan, flush_each;
    std::size_t output_block;
    SimdPath path;
    std::vector<std::size_t> chunk_sizes;
    ConvertSettings settings() const { return {align, punct_align}; }
};
ModeChoices take_mode_choices(FuzzInput& input);

// The conversion tables of the parentheses form in the encoding, made once per process.
const ConversionTables& tables_for(bool wide_paren, TextEncoding encoding);

// A converter sink that appends to the std::string at context.
void append_output(void* context, const unsigned char* bytes, std::size_t count);

// The instruction paths the converter targets choose among by three bits: AVX-512 (the path taken
// by default where the processor has it), none, SSE2, AVX2, AVX-512 with the vector scan of run
// ends, then none, SSE2 and AVX2 again (each is lowered to what the processor has when the
// converter takes it).
inline constexpr SimdPath simd_paths[8] = {
    SimdPath::avx512,      SimdPath::scalar, SimdPath::sse2, SimdPath::avx2,
    SimdPath::avx512_scan, SimdPath::scalar, SimdPath::sse2, SimdPath::avx2};

// The output block sizes the converter targets choose among.
inline constexpr std::size_t output_blocks[8] = {1, 2, 3, 17, 64, 1000, 4096, 65536};

// The chunk sizes of a converter target: the low three bits of chunking say how many bytes
// follow in the input, each a size (0 stands for 256).
std::vector<std::size_t> take_chunk_sizes(FuzzInput& input, std::uint8_t chunking);

// Calls feed with text in chunks of the sizes in turn (in one piece when there are none), each
// in a heap buffer of exactly its size, so that a read past a chunk is caught.
template <typename Feed>
void feed_in_chunks(std::string_view text, const std::vector<std::size_t>& chunk_sizes, Feed feed) {
    std::size_t fed = 0;
    for (std::size_t turn = 0; fed < text.size(); ++turn) {
        std::size_t count = text.size() - fed;
        if (!chunk_sizes.empty()) count = std::min(count, chunk_sizes[turn % chunk_sizes.size()]);
        auto chunk = std::make_unique<unsigned char[]>(count);
        text.copy(reinterpret_cast<char*>(chunk.get()), count, fed);
        feed(std::span<const unsigned char>(chunk.get(), count));
        fed += count;
    }
}

// The production converter on text with the tables and settings and at most the instructions
// of path: fed in chunks of the sizes (feed_in_chunks), the output handed over after every chunk
// when flush_each, in blocks of output_block bytes, the plain scan switched off unless
// block_scan.
std::string convert_in_chunks(const ConversionTables& tables, const ConvertSettings& settings,
                              SimdPath path, std::string_view text,
                              const std::vector<std::size_t>& chunk_sizes, bool flush_each,
                              std::size_t output_block, bool block_scan);

// The text converted by glibc's iconv from the encoding from to the encoding to, or nothing when
// iconv does not take all of it.
std::optional<std::string> iconv_text(const char* to, const char* from, std::string_view text);

// The codes of text that code page 932 decodes, in order.
std::string cp932_codes(std::string_view text);
