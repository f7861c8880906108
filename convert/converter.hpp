// SPDX-License-Identifier: MIT
// The stream converter as a record fed with chunks of bytes, for text in the encoding of its
// tables. convert_stream runs it over a file; tests and fuzzers feed it any chunk sizes without
// files. Characters, CR LF pairs and a kana with its mark may be split across chunks: the
// converter holds what it cannot decide yet.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "convert/simd_path.hpp"

struct ConversionTables;
struct PathParts;

// What a conversion is asked to do besides what its tables were built for (the parentheses
// form and the encoding); the driver fills it from the option flags.
struct ConvertSettings {
    bool align = true;         // re-space the text after runs of blanks (opt_align)
    bool punct_align = false;  // also behind the ideographic full stop and comma (opt_punct_align)
};

// Where the converted text goes: called with each full output block and with the rest when
// the converter is flushed or finished.
struct ConvertSink {
    void (*write)(void* context, const unsigned char* bytes, std::size_t count);
    void* context;
};

// The output block needs this many bytes beyond the point at which it is handed over.
inline constexpr std::size_t converter_output_slack = 4096;

// A converter's output block and where it goes (convert/converter_parts.hpp works it).
struct ConvertOutput {
    unsigned char* begin;    // start of the block
    unsigned char* out;      // next byte to write
    unsigned char* hand_at;  // once out passes this, a block is handed to the sink
    std::size_t block_size;  // bytes handed over at a time
    ConvertSink sink;
};

// Bytes of the input that a converter may hold between two chunks, in any encoding: a kana
// and the beginning of the character after it.
inline constexpr std::size_t converter_held_room = 8;

struct Converter {
    // State of the stream; only the difference of the two columns matters, so plain text
    // leaves it alone.
    std::int64_t column_gap;  // in_column - out_column: how far the input is ahead on this line
    bool blank_pending;       // a run of blanks has been read and not written yet
    int held_count;           // bytes at the end of the last chunk not decided yet
    unsigned char held[converter_held_room];  // those bytes

    // Settings of the stream, fixed when it starts.
    bool align;                      // settings.align
    bool punct_align;                // settings.punct_align
    bool use_block_scan;             // skip runs of plain characters a block at a time
    bool use_blocks;                 // convert dense text 64 bytes at a time
    const PathParts* path;           // the plain scan and block converter of the path in use
    const ConversionTables* tables;  // the lookups, in the encoding of the text
    // The stream algorithm for that encoding: converts [p, end), final when the input ends at
    // end, and holds a character cut off at end.
    void (*convert)(Converter& converter, const unsigned char* p, const unsigned char* end,
                    bool final);

    ConvertOutput output;  // the output block and where it goes
};

// Starts a stream: fresh state, the given tables (kept by the caller until the stream is
// finished) and settings, output into block (whose last converter_output_slack bytes are
// working room). The converter keeps all of its state in the record: any number of them may
// run at once.
void converter_start(Converter& converter, const ConversionTables& tables,
                     const ConvertSettings& settings, std::span<unsigned char> block,
                     ConvertSink sink);

// Has the converter use at most the instructions of path (and the processor's), from now on.
void converter_use_simd(Converter& converter, SimdPath path);

// Converts the next chunk of the input.
void converter_feed(Converter& converter, std::span<const unsigned char> chunk);

// Hands everything converted so far to the sink. A character cut off at the chunk end stays held.
void converter_flush(Converter& converter);

// The input has ended: converts what is held, drops a pending run of blanks and hands all the
// output to the sink.
void converter_finish(Converter& converter);
