// SPDX-License-Identifier: MIT
// The converter's output block: writing blanks and long texts into it, and handing full blocks
// to the sink.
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
