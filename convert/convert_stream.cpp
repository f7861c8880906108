// SPDX-License-Identifier: MIT
#include "convert/convert_stream.hpp"

#include <cstdio>
#include <span>

#include "convert/conversion_tables.hpp"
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

}  // namespace

ConvertResult convert_stream(std::FILE* input, bool by_line, const ConversionTables& tables,
                             const ConvertSettings& settings) {
    bool write_failed = false;
    Converter converter;
    converter_start(converter, tables, settings, output_block, {write_to_stdout, &write_failed});

    long count;
    while ((count = read_input(input, input_block, block_size, by_line)) > 0) {
        std::span<const unsigned char> rest(input_block, static_cast<std::size_t>(count));
        if (!by_line) converter_feed(converter, rest);
        while (by_line && !rest.empty()) {
            // A piece may hold several lines (a file, a pipe): each goes out when it is whole.
            std::size_t line = 0;
            while (line < rest.size() && rest[line++] != '\n') {
            }
            converter_feed(converter, rest.first(line));
            if (rest[line - 1] == '\n') {
                converter_flush(converter);
                if (!hand_over_output()) write_failed = true;
            }
            rest = rest.subspan(line);
        }
        if (write_failed) return ConvertResult::write_error;
    }

    // After a read error only what the bytes read so far decide goes out: a kana held for its
    // mark, a character cut in two or a pending run of blanks would be decided by bytes that
    // never came, and the output must be the start of what the whole input gives.
    if (count < 0) {
        converter_flush(converter);
        return write_failed ? ConvertResult::write_error : ConvertResult::read_error;
    }
    converter_finish(converter);
    return write_failed ? ConvertResult::write_error : ConvertResult::done;
}
