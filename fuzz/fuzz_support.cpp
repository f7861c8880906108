// SPDX-License-Identifier: MIT
#include "fuzz/fuzz_support.hpp"

#include <iconv.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <utility>

#include "base/bytes.hpp"
#include "convert/unicode_tables.hpp"
#include "tests/support/show_bytes.hpp"

// Backs the fuzz targets with failure reporting, header decoding, a chunked converter run and the
// text conversions that expected results are built from. Header bytes are consumed in order, so
// the chunk sizes are read only after the choice bytes, and what then remains is the text. A run
// collects its output in one string through the append callback. Conversion tables and iconv
// descriptors are kept in function-level statics and reused from one input to the next.
void property_failed(const char* what, std::string_view expected, std::string_view actual) {
    std::fprintf(stderr, "\n*** property broken: %s\n", what);
    // Both sides are empty when require reports a failure, so only the message is printed then.
    if (!expected.empty() || !actual.empty()) {
        // Stops at the shorter length when one side is a prefix of the other: "abc" against "abcd"
        // gives 3.
        std::size_t at = 0;
        while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) ++at;
        std::fprintf(stderr, "    expected (%zu bytes): %s\n", expected.size(),
                     show_bytes(expected.substr(0, 512)).c_str());
        std::fprintf(stderr, "    actual   (%zu bytes): %s\n", actual.size(),
                     show_bytes(actual.substr(0, 512)).c_str());
        std::fprintf(stderr, "    first difference at byte %zu\n", at);
    }
    std::abort();
}

const ConversionTables& tables_for(bool wide_paren, TextEncoding encoding) {
    static std::unique_ptr<ConversionTables> made[2][3];
    // The encoding's numeric value is the index, so it must stay within 0 to 2.
    auto& tables = made[wide_paren][static_cast<int>(encoding)];
    if (tables == nullptr) {
        tables = std::make_unique<ConversionTables>();
        build_conversion_tables(*tables, {wide_paren, encoding});
    }
    return *tables;
}

void append_output(void* context, const unsigned char* bytes, std::size_t count) {
    static_cast<std::string*>(context)->append(reinterpret_cast<const char*>(bytes), count);
}

std::vector<std::size_t> take_chunk_sizes(FuzzInput& input, std::uint8_t chunking) {
    std::vector<std::size_t> chunk_sizes;
    for (int i = 0; i < (chunking & 7); ++i) {
        const std::uint8_t chunk = input.take_byte();
        chunk_sizes.push_back(chunk == 0 ? 256 : chunk);
    }
    return chunk_sizes;
}

ModeChoices take_mode_choices(FuzzInput& input) {
    const std::uint8_t choices = input.take_byte();
    const std::uint8_t chunking = input.take_byte();
    // The values are positional and must follow the member order of ModeChoices. Bit 4 is
    // inverted: setting it turns the block scan off.
    ModeChoices mode{(choices & 1) != 0,
                     (choices & 2) != 0,
                     (choices & 4) != 0,
                     (choices & 8) != 0,
                     (choices & 16) == 0,
                     (chunking & 8) != 0,
                     output_blocks[choices >> 5],
                     simd_paths[(chunking >> 4) & 7],
                     {}};
    mode.chunk_sizes = take_chunk_sizes(input, chunking);
    return mode;
}

std::string convert_in_chunks(const ConversionTables& tables, const ConvertSettings& settings,
                              SimdPath path, std::string_view text,
                              const std::vector<std::size_t>& chunk_sizes, bool flush_each,
                              std::size_t output_block, bool block_scan) {
    std::string output;
    std::vector<unsigned char> block(output_block + converter_output_slack);
    Converter converter;
    converter_start(converter, tables, settings, block, {append_output, &output});
    converter_use_simd(converter, path);
    if (!block_scan) converter.use_block_scan = false;
    feed_in_chunks(text, chunk_sizes, [&](std::span<const unsigned char> chunk) {
        converter_feed(converter, chunk);
        if (flush_each) converter_flush(converter);
    });
    converter_finish(converter);
    return output;
}

std::optional<std::string> iconv_text(const char* to, const char* from, std::string_view text) {
    // One descriptor for each direction, made once, kept for the whole run (never freed, so
    // that the leak check at exit sees them held) and reset before every use.
    static auto* descriptors = new std::map<std::pair<std::string, std::string>, iconv_t>;
    // A new map entry starts as null, which marks a descriptor not yet opened. A failed open stays
    // stored as -1 and is not tried again.
    iconv_t& cd = (*descriptors)[{to, from}];
    if (cd == nullptr) cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    // Returns the descriptor to its initial state, since an earlier text may have failed partway
    // through.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    std::string out(text.size() * 4 + 8, '\0');
    char* in_p = const_cast<char*>(text.data());
    std::size_t in_left = text.size();
    char* out_p = out.data();
    std::size_t out_left = out.size();
    // Invalid or cut-off input and a full buffer all end here as no result.
    if (iconv(cd, &in_p, &in_left, &out_p, &out_left) == static_cast<std::size_t>(-1))
        return std::nullopt;
    // Writes out whatever the descriptor still holds, which must happen before the length is
    // taken.
    if (iconv(cd, nullptr, nullptr, &out_p, &out_left) == static_cast<std::size_t>(-1))
        return std::nullopt;
    out.resize(static_cast<std::size_t>(out_p - out.data()));
    return out;
}

std::string cp932_codes(std::string_view text) {
    std::string kept;
    for (std::size_t i = 0; i < text.size();) {
        auto b = static_cast<unsigned char>(text[i]);
        if (is_sjis_lead(b)) {
            if (i + 1 < text.size() &&
                cp932_pair[cp932_lead_row(b)][static_cast<unsigned char>(text[i + 1])] !=
                    cp932_no_character)
                kept.append(text.substr(i, 2));
            // Skips both bytes even when the pair was dropped, so the second is never read as a
            // single. A lead byte at the very end is dropped too: at index 4 of 5, i becomes 6 and
            // the loop ends.
            i += 2;
            continue;
        }
        if (cp932_single[b] != cp932_no_character) kept += text[i];
        ++i;
    }
    return kept;
}
