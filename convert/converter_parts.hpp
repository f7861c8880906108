// SPDX-License-Identifier: MIT
// What the Shift-JIS and the UTF-8 stream converters share: the output block (writing blanks
// and long texts into it, handing full blocks to the sink) and the bytes held back at the end
// of a chunk. The converter records (Converter, Utf8Converter) are alike in the fields these
// use; each converter passes in its own convert_bytes, which converts [p, end), final when the
// input ends at end, and holds a character cut off at end.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>

#include "convert/converter.hpp"

// Points the output at block, whose last converter_output_slack bytes are working room.
void output_start(ConvertOutput& output, std::span<unsigned char> block, ConvertSink sink);

// Hands the sink whole blocks (all of the output when everything is set) and moves what is
// left to the start of the block. Returns the new write position.
unsigned char* hand_over(ConvertOutput& output, unsigned char* out, bool everything);

// Writes count copies of fill, or the bytes of text when it is not null, handing blocks over
// as they fill up: for output of any length.
unsigned char* write_long(ConvertOutput& output, unsigned char* out, std::int64_t count,
                          unsigned char fill, const unsigned char* text);

// Writes count blanks at out, which has at least 8 bytes of room.
inline unsigned char* write_blanks(ConvertOutput& output, unsigned char* out, std::int64_t count) {
    if (count <= 8) {
        std::memset(out, ' ', 8);
        return out + count;
    }
    return write_long(output, out, count, ' ', nullptr);
}

// Starts a stream: fresh state, the settings both converters read, output into block.
template <typename StreamConverter>
void start_stream(StreamConverter& c, const ConvertSettings& settings,
                  std::span<unsigned char> block, ConvertSink sink) {
    c.column_gap = 0;
    c.blank_pending = false;
    c.held_count = 0;
    c.align = settings.align;
    c.punct_align = settings.punct_align;
    output_start(c.output, block, sink);
}

// Holds the bytes [p, end) of a character that needs bytes beyond the chunk.
template <typename StreamConverter>
void hold_rest(StreamConverter& c, const unsigned char* p, const unsigned char* end) {
    c.held_count = static_cast<int>(end - p);
    std::memcpy(c.held, p, static_cast<std::size_t>(c.held_count));
}

// Feeds the next chunk: the held bytes are finished with those that follow, one byte at a
// time (each byte either decides what is held or adds to it, and nothing is held beyond the
// room for it), then the rest goes through convert in one piece.
template <typename StreamConverter>
void feed_stream(StreamConverter& c, std::span<const unsigned char> chunk,
                 void (*convert)(StreamConverter&, const unsigned char*, const unsigned char*,
                                 bool)) {
    while (c.held_count > 0 && !chunk.empty()) {
        unsigned char joined[sizeof c.held + 1];
        std::size_t count = static_cast<std::size_t>(c.held_count);
        std::memcpy(joined, c.held, count);
        joined[count++] = chunk.front();
        chunk = chunk.subspan(1);
        c.held_count = 0;
        convert(c, joined, joined + count, false);
    }
    if (!chunk.empty()) convert(c, chunk.data(), chunk.data() + chunk.size(), false);
}

// The input has ended: converts what is held, drops a pending run of blanks and hands all the
// output to the sink.
template <typename StreamConverter>
void finish_stream(StreamConverter& c, void (*convert)(StreamConverter&, const unsigned char*,
                                                       const unsigned char*, bool)) {
    if (c.held_count > 0) {
        unsigned char held[sizeof c.held];
        std::size_t count = static_cast<std::size_t>(c.held_count);
        std::memcpy(held, c.held, count);
        c.held_count = 0;
        convert(c, held, held + count, true);
    }
    c.blank_pending = false;
    c.column_gap = 0;
    c.output.out = hand_over(c.output, c.output.out, true);
}
