// SPDX-License-Identifier: MIT
#include "convert/converter.hpp"

#include <cstring>

#include "convert/conversion_tables.hpp"
#include "convert/converter_parts.hpp"
#include "convert/euc_jp_encoding.hpp"
#include "convert/path_parts.hpp"
#include "convert/shift_jis_encoding.hpp"
#include "convert/stream_algorithm.hpp"
#include "convert/utf8_encoding.hpp"

namespace {

// Points the converter at the plain scan and the block converter of parts, where the tables of
// encoding E fit them.
template <typename E>
void use_path(Converter& c, const PathParts& parts) {
    const typename E::Tables& tables = E::tables(*c.tables);
    c.path = &parts;
    c.use_block_scan = E::scan_fits(tables) && E::plain_scan(parts) != nullptr;
    c.use_blocks = false;
    if constexpr (E::has_block_converter)
        c.use_blocks = E::blocks_fit(tables) && E::block_converter(parts) != nullptr;
}

}  // namespace

void converter_start(Converter& c, const ConversionTables& tables, const ConvertSettings& settings,
                     std::span<unsigned char> block, ConvertSink sink) {
    c.column_gap = 0;
    c.blank_pending = false;
    c.held_count = 0;
    c.align = settings.align;
    c.punct_align = settings.punct_align;
    c.tables = &tables;
    switch (tables.choice.encoding) {
        case TextEncoding::shift_jis:
            c.convert = stream_algorithm::convert_bytes<ShiftJis>;
            break;
        case TextEncoding::utf8:
            c.convert = stream_algorithm::convert_bytes<Utf8>;
            break;
        case TextEncoding::euc_jp:
            c.convert = stream_algorithm::convert_bytes<EucJp>;
            break;
    }
    output_start(c.output, block, sink);
    converter_use_simd(c, detected_simd_path());
}

void converter_use_simd(Converter& c, SimdPath path) {
    const PathParts& parts = path_parts(usable_simd_path(path));
    switch (c.tables->choice.encoding) {
        case TextEncoding::shift_jis:
            use_path<ShiftJis>(c, parts);
            break;
        case TextEncoding::utf8:
            use_path<Utf8>(c, parts);
            break;
        case TextEncoding::euc_jp:
            use_path<EucJp>(c, parts);
            break;
    }
}

void converter_feed(Converter& c, std::span<const unsigned char> chunk) {
    // The held bytes are finished with those that follow, one byte at a time (each byte either
    // decides what is held or adds to it, and nothing is held beyond the room for it), then
    // the rest goes through in one piece.
    while (c.held_count > 0 && !chunk.empty()) {
        unsigned char joined[sizeof c.held + 1];
        std::size_t count = static_cast<std::size_t>(c.held_count);
        std::memcpy(joined, c.held, count);
        joined[count++] = chunk.front();
        chunk = chunk.subspan(1);
        c.held_count = 0;
        c.convert(c, joined, joined + count, false);
    }
    if (!chunk.empty()) c.convert(c, chunk.data(), chunk.data() + chunk.size(), false);
}

void converter_flush(Converter& c) {
    c.output.out = hand_over(c.output, c.output.out, true);
}

void converter_finish(Converter& c) {
    if (c.held_count > 0) {
        unsigned char held[sizeof c.held];
        std::size_t count = static_cast<std::size_t>(c.held_count);
        std::memcpy(held, c.held, count);
        c.held_count = 0;
        c.convert(c, held, held + count, true);
    }
    c.blank_pending = false;
    c.column_gap = 0;
    c.output.out = hand_over(c.output, c.output.out, true);
}
