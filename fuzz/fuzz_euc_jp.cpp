// SPDX-License-Identifier: MIT
// Fuzz target: EUC-JP mode's conversion, two properties.
//
// Input: two bytes of choices, up to seven chunk sizes, then the text.
//   byte 0, bits 0-2  the option flags: opt_align, opt_punct_align, opt_wide_paren
//           bit 3     1: the text is read as code page 932 (the codes it does not decode are
//                     left out) and, when glibc carries it to EUC-JP-MS and back unchanged,
//                     both modes are compared; 0: the text is taken as it is, as EUC-JP mode's
//                     input, and compared with the plain EUC-JP reference model
//           bit 4     the plain scan is switched off
//           bits 5-7  the size of the output block (1 byte to 64 KB)
//   byte 1, bits 0-2  how many chunk sizes follow (0 stands for 256), as in fuzz_converter
//           bit 3     the output is handed over after every chunk
//           bits 4-6  the instructions used in both modes (simd_paths in fuzz_support.hpp)
// Properties: for Shift-JIS text T that iconv carries to EUC-JP and back unchanged, the EUC-JP
// converter on euc(T) writes euc(what the Shift-JIS converter writes for T); on any bytes, the
// EUC-JP converter writes what the plain model writes, however the text is cut into chunks.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "convert/converter.hpp"
#include "fuzz/fuzz_support.hpp"
#include "tests/models/reference_euc_jp_converter.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input{data, size};
    const ModeChoices mode = take_mode_choices(input);
    const auto& [align, punct_align, wide_paren, both_modes, block_scan, flush_each, output_block,
                 path, chunk_sizes] = mode;
    const ConvertSettings settings = mode.settings();

    std::string text(input.rest());
    std::string expected;
    if (both_modes) {
        const std::string shift_jis_text = cp932_codes(text);
        std::optional<std::string> euc_text = iconv_text("EUC-JP-MS", "CP932", shift_jis_text);
        if (!euc_text || iconv_text("CP932", "EUC-JP-MS", *euc_text) != shift_jis_text)
            return 0;  // the property is about text that comes back unchanged
        const std::string shift_jis =
            convert_in_chunks(tables_for(wide_paren, TextEncoding::shift_jis), settings, path,
                              shift_jis_text, {}, false, 65536, true);
        std::optional<std::string> euc_expected = iconv_text("EUC-JP-MS", "CP932", shift_jis);
        require(euc_expected.has_value(), "Shift-JIS mode's output has an EUC-JP form");
        text = *euc_text;
        expected = *euc_expected;
    } else {
        expected = reference_euc_jp_convert(text, align, punct_align, wide_paren);
    }

    const std::string output =
        convert_in_chunks(tables_for(wide_paren, TextEncoding::euc_jp), settings, path, text,
                          chunk_sizes, flush_each, output_block, block_scan);
    if (output != expected)
        property_failed(both_modes ? "the EUC-JP form of Shift-JIS mode's output"
                                   : "the EUC-JP reference model's output",
                        expected, output);
    return 0;
}
