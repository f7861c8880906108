// SPDX-License-Identifier: MIT
// The block converter of UTF-8 text: converts dense text 64 bytes at a time with vector
// instructions, as the Shift-JIS one does (convert/block_convert.hpp), with the same cursor,
// options and ends. Its tables hold the rules by the first two bytes of their sources (every
// source is a sequence of three bytes) and by the low bits of the third: a row of 64 code points
// for each pair of first two bytes that has a rule. Each instruction set has its own
// (convert/x86/), chosen at run time by the path.
#pragma once

#include <cstddef>
#include <cstdint>

#include "convert/block_convert.hpp"
#include "convert/simd_path.hpp"
#include "convert/utf8_rules.hpp"

// Rows of 64 code points that may hold rules; the built-in rules use six.
inline constexpr int utf8_block_rows = 8;

// What an entry of Utf8BlockTables::info says of a code point.
enum Utf8BlockInfo : unsigned char {
    utf8_column_more = 1,       // the replacement has one column more than the source
    utf8_column_less = 2,       // ... one less
    utf8_column_less_next = 4,  // ... one less again (two less with utf8_column_less)
    utf8_has_voiced = 8,        // a kana with a voiced form
    utf8_has_semi_voiced = 16,  // a kana with a semi-voiced form
    utf8_blank_like = 32,       // the replacement is two blanks, and so is the source wide
    utf8_stop = 64,             // writes the ideographic full stop or comma
};

struct Utf8BlockTables {
    bool usable;  // the rules fit the block converter
    int rows;     // rows in use, those of the kana first
    unsigned char row_first[utf8_block_rows], row_second[utf8_block_rows];  // their sources' bytes
    // By row * 64 + (third byte & 0x3F): the replacement's bytes (zero where it has fewer; a
    // first byte of 0 means no rule) and the entry's Utf8BlockInfo.
    alignas(64) unsigned char first[utf8_block_rows * 64];
    alignas(64) unsigned char second[utf8_block_rows * 64];
    alignas(64) unsigned char third[utf8_block_rows * 64];
    alignas(64) unsigned char info[utf8_block_rows * 64];
    // The second and third bytes of the kana's forms, in the first two rows; the forms share
    // the replacement's first byte.
    alignas(64) unsigned char voiced_second[128], voiced_third[128];
    alignas(64) unsigned char semi_voiced_second[128], semi_voiced_third[128];
    // The half-width marks' bytes; a mark without a rule is taken by no kana.
    bool has_voiced_mark, has_semi_voiced_mark;
    unsigned char voiced_mark[3], semi_voiced_mark[3];
};

// Derives the block converter's tables from the UTF-8 lookup. They are usable when the rules
// fit: every source of three bytes and in at most utf8_block_rows rows, the kana's in the first
// two; no replacement longer than its source, nor more than a column wider or two narrower, a
// blank-like one just two blanks for a source of two columns; the kana's forms as wide as the
// replacement and with its first byte, no kana blank-like or writing a stop, no mark a kana.
// When they do not, only the stream algorithm runs.
void build_utf8_block_tables(Utf8BlockTables& tables, const Utf8Table& table);

// Input bytes a block of UTF-8 text needs at hand: 64 and a kana of three bytes with the mark
// after it at its last byte.
inline constexpr std::ptrdiff_t utf8_block_window = 69;

using Utf8BlockConverter = BlockResult (*)(const Utf8BlockTables& tables, BlockCursor cursor,
                                           const unsigned char* in_end,
                                           const unsigned char* in_stop,
                                           const unsigned char* out_limit,
                                           const BlockOptions& options);

// The UTF-8 block converter of path, which must be usable and have one.
BlockResult convert_utf8_blocks(SimdPath path, const Utf8BlockTables& tables, BlockCursor cursor,
                                const unsigned char* in_end, const unsigned char* in_stop,
                                const unsigned char* out_limit, const BlockOptions& options);
