// SPDX-License-Identifier: MIT
#include "convert/convert_stream.hpp"

#include <cstdio>

#include "convert/utf8_converter.hpp"
#include "platform/host.hpp"

namespace {

// Input is read and output written in blocks of this size; the output block has the
// converter's working room beyond it. Both are static: the converter allocates nothing.
constexpr std::size_t block_size = 65536;
unsigned char input_block[block_size];
unsigned char output_block[block_size + converter_output_slack];

// Standard output as the converter's sink: once a write has failed, nothing more is written.
void write_to_stdout(void* context, const unsigned char* bytes, std::size_t count) {
    bool& failed = *static_cast<bool*>(context);
    if (!failed && !write_output(bytes, count)) failed = true;
}

// The stream loop, the same for the converter of either encoding.
template <typename AnyConverter>
ConvertResult convert_with(std::FILE* input, const ConvertSettings& settings) {
    bool write_failed = false;
    AnyConverter converter;
    converter_start(converter, settings, output_block, {write_to_stdout, &write_failed});

    // Text typed at a terminal, or read by someone watching a terminal, goes out line by line
    // as it comes in; otherwise it moves in whole blocks.
    if (is_terminal(fileno(stdout)) || is_terminal(fileno(input))) {
        for (std::size_t count; (count = read_line(input, input_block, block_size)) > 0;) {
            converter_feed(converter, {input_block, count});
            if (input_block[count - 1] == '\n') {
                converter_flush(converter);
                if (std::fflush(stdout) != 0) write_failed = true;
            }
            if (write_failed) return ConvertResult::write_error;
        }
    } else {
        for (std::size_t count = block_size; count == block_size;) {
            count = std::fread(input_block, 1, block_size, input);
            converter_feed(converter, {input_block, count});
            if (write_failed) return ConvertResult::write_error;
        }
    }

    // A read error ends the input as its end would; the output up to it still goes out.
    converter_finish(converter);
    if (write_failed) return ConvertResult::write_error;
    return std::ferror(input) ? ConvertResult::read_error : ConvertResult::done;
}

}  // namespace

ConvertResult convert_stream(std::FILE* input, const ConvertSettings& settings) {
    if (settings.encoding == TextEncoding::utf8)
        return convert_with<Utf8Converter>(input, settings);
    return convert_with<Converter>(input, settings);
}
