// SPDX-License-Identifier: MIT
#include "convert/converter_parts.hpp"

#include <algorithm>

// Gathers output in one block and passes it to the sink in multiples of block_size; hand_over and
// write_long leave output.out alone, so the caller must keep the position they return.
void output_start(ConvertOutput& output, std::span<unsigned char> block, ConvertSink sink) {
    output.begin = block.data();
    output.out = block.data();
    output.block_size = block.size() - converter_output_slack;
    output.hand_at = output.begin + output.block_size;
    output.sink = sink;
}

unsigned char* hand_over(ConvertOutput& output, unsigned char* out, bool everything) {
    std::size_t used = static_cast<std::size_t>(out - output.begin);
    // With block_size 8192 and 9000 bytes used, 8192 go to the sink and 808 move to the start.
    std::size_t count = everything ? used : used - used % output.block_size;
    if (count == 0) return out;
    output.sink.write(output.sink.context, output.begin, count);
    std::memmove(output.begin, output.begin + count, used - count);
    return output.begin + (used - count);
}

unsigned char* write_long(ConvertOutput& output, unsigned char* out, std::int64_t count,
                          unsigned char fill, const unsigned char* text) {
    unsigned char* const block_end = output.hand_at + converter_output_slack;
    while (count > 0) {
        auto room = std::min<std::int64_t>(count, block_end - out);
        if (text != nullptr) {
            std::memcpy(out, text, static_cast<std::size_t>(room));
            text += room;
        } else {
            std::memset(out, fill, static_cast<std::size_t>(room));
        }
        out += room;
        count -= room;
        // Past hand_at at least one whole block leaves, so the next pass has more than
        // converter_output_slack bytes of room and the loop always advances.
        if (out > output.hand_at) out = hand_over(output, out, false);
    }
    return out;
}
