// SPDX-License-Identifier: MIT
// The stream converter for UTF-8 text, fed with chunks like the Shift-JIS one and writing
// through the same kind of sink: the same rules (in their UTF-8 form), the same blank runs, the
// same kana lookahead and CR LF handling. A byte that is not part of a well-formed sequence is
// copied as a one-column character. Characters, CR LF pairs and a kana with its mark may be
// split across chunks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "convert/converter.hpp"
#include "convert/plain_scan.hpp"

struct ConversionTables;
struct Utf8Rules;

struct Utf8Converter {
    std::int64_t column_gap;  // in_column - out_column: how far the input is ahead on this line
    bool blank_pending;       // a run of blanks has been read and not written yet
    int held_count;           // bytes at the end of the last chunk not decided yet
    unsigned char held[8];    // those bytes

    bool align;                      // re-space the text after runs of blanks
    bool punct_align;                // also after the ideographic full stop and comma
    bool use_block_scan;             // copy stretches that need no work a block at a time
    PlainScanner<Utf8Rules> scan;    // the plain scan that does it
    const ConversionTables* tables;  // the rules, for UTF-8

    ConvertOutput output;  // the output block and where it goes
};

// The same four calls as for the Shift-JIS converter. Starts a stream: fresh state, the given
// tables (built for UTF-8, kept by the caller until the stream is finished) and settings,
// output into block (whose last converter_output_slack bytes are working room).
void converter_start(Utf8Converter& converter, const ConversionTables& tables,
                     const ConvertSettings& settings, std::span<unsigned char> block,
                     ConvertSink sink);

// The widest instructions the plain scan may use: none with SimdPath::scalar, the path's
// otherwise (when the processor has it). The start chooses the widest the processor has.
void converter_use_simd(Utf8Converter& converter, SimdPath path);

void converter_feed(Utf8Converter& converter, std::span<const unsigned char> chunk);

// Hands everything converted so far to the sink; undecided bytes stay held.
void converter_flush(Utf8Converter& converter);

// The input has ended: converts what is held, drops a pending run and hands all output over.
void converter_finish(Utf8Converter& converter);
