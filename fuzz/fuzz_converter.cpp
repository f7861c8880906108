// SPDX-License-Identifier: MIT
// Fuzz target: the production converter against the plain reference converter, byte for byte.
//
// Input: two bytes of choices, up to seven chunk sizes, then the text.
//   byte 0, bits 0-2  the option flags: opt_align, opt_punct_align, opt_wide_paren
//           bit 3     the plain scan is switched off
//           bit 4     the output is handed over after every chunk
//           bits 5-7  the size of the output block (1 byte to 64 KB)
//   byte 1, bits 0-2  how many chunk sizes follow; the text is fed in chunks of those sizes in
//                     turn (0 stands for 256), each in a heap buffer of exactly its size, so
//                     that a read past a chunk is caught; with none it goes in whole
//           bits 3-5  the instructions used (simd_paths in fuzz_support.hpp: the
//                     processor's widest, none, SSE2, AVX2 or AVX-512)
// Property: every output byte is what the reference converter writes for the whole text, for
// every flag combination, however the text is cut into chunks and the output into blocks.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "convert/block_convert.hpp"
#include "convert/convert_stream.hpp"
#include "convert/converter.hpp"
#include "fuzz/fuzz_support.hpp"
#include "tests/models/reference_converter.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input{data, size};
    const std::uint8_t choices = input.take_byte();
    const std::uint8_t chunking = input.take_byte();
    const std::vector<std::size_t> chunk_sizes = take_chunk_sizes(input, chunking);
    const std::string_view text = input.rest();
    const bool align = (choices & 1) != 0;
    const bool punct_align = (choices & 2) != 0;
    const bool wide_paren = (choices & 4) != 0;

    std::string output;
    std::vector<unsigned char> block(output_blocks[choices >> 5] + converter_output_slack);
    Converter converter;
    converter_start(converter, tables_for(wide_paren, TextEncoding::shift_jis),
                    {align, punct_align}, block, {append_output, &output});
    converter_use_simd(converter, simd_paths[(chunking >> 3) & 7]);
    if ((choices & 8) != 0) converter.use_block_scan = false;
    feed_in_chunks(text, chunk_sizes, [&](std::span<const unsigned char> chunk) {
        converter_feed(converter, chunk);
        if ((choices & 16) != 0) converter_flush(converter);
    });
    converter_finish(converter);

    const std::string expected = reference_convert(text, align, punct_align, wide_paren);
    if (output != expected) property_failed("the reference converter's output", expected, output);
    return 0;
}
