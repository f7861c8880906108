// SPDX-License-Identifier: MIT
// Fuzz target: UTF-8 mode's conversion, two properties.
//
// Input: two bytes of choices, up to seven chunk sizes, then the text.
//   byte 0, bits 0-2  the option flags: opt_align, opt_punct_align, opt_wide_paren
//           bit 3     1: the text is read as code page 932 (the codes it does not decode are
//                     left out) and both modes are compared; 0: the text is taken as it is,
//                     as UTF-8 mode's input, and compared with the plain UTF-8 reference
//           bit 4     the block scan is switched off
//           bits 5-7  the size of the output block (1 byte to 64 KB)
//   byte 1, bits 0-2  how many chunk sizes follow (0 stands for 256), as in fuzz_converter
//           bit 3     the output is handed over after every chunk
// Properties: for code page 932 text T, the UTF-8 converter on glibc's UTF-8 form of T writes
// glibc's UTF-8 form of what the Shift-JIS converter writes for T; on any bytes, the UTF-8
// converter writes what the plain reference writes, however the text is cut into chunks.
#include <iconv.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/bytes.hpp"
#include "convert/converter.hpp"
#include "convert/unicode_tables.hpp"
#include "fuzz/fuzz_support.hpp"
#include "tests/models/reference_utf8_converter.hpp"

namespace {

// glibc's UTF-8 form of code page 932 text.
std::optional<std::string> cp932_to_utf8(std::string_view text) {
    static iconv_t cd = iconv_open("UTF-8", "CP932");
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    std::string out(text.size() * 3 + 4, '\0');
    char* in_p = const_cast<char*>(text.data());
    std::size_t in_left = text.size();
    char* out_p = out.data();
    std::size_t out_left = out.size();
    if (iconv(cd, &in_p, &in_left, &out_p, &out_left) == static_cast<std::size_t>(-1))
        return std::nullopt;
    out.resize(static_cast<std::size_t>(out_p - out.data()));
    return out;
}

// The codes of text that code page 932 decodes, in order.
std::string cp932_codes(std::string_view text) {
    std::string kept;
    for (std::size_t i = 0; i < text.size();) {
        auto b = static_cast<unsigned char>(text[i]);
        if (is_sjis_lead(b)) {
            if (i + 1 < text.size() &&
                cp932_pair[cp932_lead_row(b)][static_cast<unsigned char>(text[i + 1])] !=
                    cp932_no_character)
                kept.append(text.substr(i, 2));
            i += 2;
            continue;
        }
        if (cp932_single[b] != cp932_no_character) kept += text[i];
        ++i;
    }
    return kept;
}

template <typename Start, typename Feed, typename Flush, typename Finish>
std::string run_chunked(std::string_view text, const std::vector<std::size_t>& chunk_sizes,
                        bool flush_each, Start start, Feed feed, Flush flush, Finish finish) {
    std::string output;
    start(output);
    feed_in_chunks(text, chunk_sizes, [&](std::span<const unsigned char> chunk) {
        feed(chunk);
        if (flush_each) flush();
    });
    finish();
    return output;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input{data, size};
    const std::uint8_t choices = input.take_byte();
    const std::uint8_t chunking = input.take_byte();
    const std::vector<std::size_t> chunk_sizes = take_chunk_sizes(input, chunking);
    const bool align = (choices & 1) != 0;
    const bool punct_align = (choices & 2) != 0;
    const bool wide_paren = (choices & 4) != 0;
    const bool both_modes = (choices & 8) != 0;
    const ConvertSettings settings{align, punct_align};

    std::string text(input.rest());
    std::string expected;
    if (both_modes) {
        text = cp932_codes(text);
        std::string shift_jis;
        {
            std::vector<unsigned char> block(65536 + converter_output_slack);
            Converter converter;
            converter_start(converter, tables_for(wide_paren, TextEncoding::shift_jis), settings,
                            block, {append_output, &shift_jis});
            converter_feed(converter, std::span(reinterpret_cast<const unsigned char*>(text.data()),
                                                text.size()));
            converter_finish(converter);
        }
        std::optional<std::string> utf8_text = cp932_to_utf8(text);
        std::optional<std::string> utf8_expected = cp932_to_utf8(shift_jis);
        require(utf8_text.has_value(), "code page 932 text decodes");
        require(utf8_expected.has_value(), "Shift-JIS mode's output decodes");
        text = *utf8_text;
        expected = *utf8_expected;
    } else {
        expected = reference_utf8_convert(text, align, punct_align, wide_paren);
    }

    std::vector<unsigned char> block(output_blocks[choices >> 5] + converter_output_slack);
    Converter converter;
    std::string output = run_chunked(
        text, chunk_sizes, (chunking & 8) != 0,
        [&](std::string& out) {
            converter_start(converter, tables_for(wide_paren, TextEncoding::utf8), settings, block,
                            {append_output, &out});
            if ((choices & 16) != 0) converter.use_block_scan = false;
        },
        [&](std::span<const unsigned char> chunk) { converter_feed(converter, chunk); },
        [&] { converter_flush(converter); }, [&] { converter_finish(converter); });
    if (output != expected)
        property_failed(both_modes ? "the UTF-8 form of Shift-JIS mode's output"
                                   : "the UTF-8 reference converter's output",
                        expected, output);
    return 0;
}
