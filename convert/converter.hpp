// The stream converter as a record fed with chunks of bytes. convert_stream runs it over a file;
// tests and fuzzers feed it any chunk sizes without files. Characters, CR LF pairs and a kana
// with its mark may be split across chunks: the converter holds what it cannot decide yet.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// Where the converted text goes: called with each full output block and with the rest when
// the converter is flushed or finished.
struct ConvertSink {
    void (*write)(void* context, const unsigned char* bytes, std::size_t count);
    void* context;
};

// The output block needs this many bytes beyond the point at which it is handed over.
inline constexpr std::size_t converter_output_slack = 4096;

struct Converter {
    // State of the stream; only the difference of the two columns matters, so plain text
    // leaves it alone.
    std::int64_t column_gap;  // in_column - out_column: how far the input is ahead on this line
    bool blank_pending;       // a run of blanks has been read and not written yet
    int held_count;           // bytes of a character cut off at the end of the last chunk
    unsigned char held[2];    // those bytes

    // Settings, taken from the option flags when the stream starts.
    bool align;           // opt_align
    bool punct_align;     // opt_punct_align
    bool use_block_scan;  // skip runs of plain characters a block at a time

    // The output block and where it goes.
    unsigned char* out_begin;    // start of the block
    unsigned char* out;          // next byte to write
    unsigned char* out_hand_at;  // once out passes this, a block is handed to the sink
    std::size_t block_size;      // bytes handed over at a time
    ConvertSink sink;
};

// Starts a stream: fresh state, flags from opt_align and opt_punct_align, output into block
// (whose last converter_output_slack bytes are working room). prepare_conversion must have run.
void converter_start(Converter& converter, std::span<unsigned char> block, ConvertSink sink);

// Converts the next chunk of the input.
void converter_feed(Converter& converter, std::span<const unsigned char> chunk);

// Hands everything converted so far to the sink. A character cut off at the chunk end stays held.
void converter_flush(Converter& converter);

// The input has ended: converts what is held, drops a pending run of blanks and hands all the
// output to the sink.
void converter_finish(Converter& converter);
