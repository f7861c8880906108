// SPDX-License-Identifier: MIT
// Fuzz target: UTF-8 mode's conversion, two properties.
//
// Input: two bytes of choices, up to seven chunk sizes, then the text.
//   byte 0, bits 0-2  the option flags: opt_align, opt_punct_align, opt_wide_paren
//           bit 3     1: the text is read as code page 932 (the codes it does not decode are
//                     left out) and both modes are compared; 0: the text is taken as it is,
//                     as UTF-8 mode's input, and compared with the plain UTF-8 reference
//           bit 4     the plain scan is switched off
//           bits 5-7  the size of the output block (1 byte to 64 KB)
//   byte 1, bits 0-2  how many chunk sizes follow (0 stands for 256), as in fuzz_converter
//           bit 3     the output is handed over after every chunk
//           bits 4-6  the instructions used in both modes (simd_paths in fuzz_support.hpp)
// Properties: for code page 932 text T, the UTF-8 converter on glibc's UTF-8 form of T writes
// glibc's UTF-8 form of what the Shift-JIS converter writes for T; on any bytes, the UTF-8
// converter writes what the plain reference writes, however the text is cut into chunks.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "convert/converter.hpp"
#include "fuzz/fuzz_support.hpp"
#include "tests/models/reference_utf8_converter.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input{data, size};
    const ModeChoices mode = take_mode_choices(input);
    const auto& [align, punct_align, wide_paren, both_modes, block_scan, flush_each, output_block,
                 path, chunk_sizes] = mode;
    const ConvertSettings settings = mode.settings();

    std::string text(input.rest());
    std::string expected;
    if (both_modes) {
        text = cp932_codes(text);
        const std::string shift_jis =
            convert_in_chunks(tables_for(wide_paren, TextEncoding::shift_jis), settings, path, text,
                              {}, false, 65536, true);
        std::optional<std::string> utf8_text = iconv_text("UTF-8", "CP932", text);
        std::optional<std::string> utf8_expected = iconv_text("UTF-8", "CP932", shift_jis);
        require(utf8_text.has_value(), "code page 932 text decodes");
        require(utf8_expected.has_value(), "Shift-JIS mode's output decodes");
        text = *utf8_text;
        expected = *utf8_expected;
    } else {
        expected = reference_utf8_convert(text, align, punct_align, wide_paren);
    }

    const std::string output =
        convert_in_chunks(tables_for(wide_paren, TextEncoding::utf8), settings, path, text,
                          chunk_sizes, flush_each, output_block, block_scan);
    if (output != expected)
        property_failed(both_modes ? "the UTF-8 form of Shift-JIS mode's output"
                                   : "the UTF-8 reference converter's output",
                        expected, output);
    return 0;
}
