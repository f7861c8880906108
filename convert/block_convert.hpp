// SPDX-License-Identifier: MIT
// The block converter of Shift-JIS text: converts dense text 64 bytes at a time with vector
// instructions, for the stretches where nearly every character needs work. It keeps the stream
// converter's state (the column gap and the pending run of blanks) and stops only between whole
// characters, so the stream converter can take over at any point it returns. Each instruction
// set has its own (convert/x86/), chosen at run time by the path (convert/simd_path.hpp).
#pragma once

#include <cstddef>
#include <cstdint>

#include "convert/char_table.hpp"
#include "convert/simd_path.hpp"

// What stands in BlockTables::pair_short for the first of the two-byte replacements.
inline constexpr unsigned char pair_text_mark = 0xF0;

// The rules as the block converters look them up. Replacements have one or two bytes; a first
// byte of 0 means no rule, a second byte of 0 a one-byte replacement.
struct BlockTables {
    bool usable;                // the rules fit the block converter
    unsigned char single_base;  // one-byte characters with rules are single_base + 0..63
    unsigned char trail_base;   // second bytes of double-byte rules are trail_base + 0..127
    unsigned char leads[2];     // the lead bytes of the double-byte rules
    int pair_rows;              // rows of 16 second bytes that hold them, 1 to 8
    // One-byte characters, by code - single_base: the replacement's bytes, and what the voiced
    // and semi-voiced forms add to its second byte (0: there is no such form). The forms share
    // the replacement's first byte.
    alignas(64) unsigned char single_first[64];
    alignas(64) unsigned char single_second[64];
    alignas(64) unsigned char voiced_add[64];
    alignas(64) unsigned char semi_voiced_add[64];
    // The same by class: the one-byte characters whose replacements have the same first byte and
    // whose forms add the same have the same class, and class 0 has no rule. The AVX2 converter
    // looks up only this table, and the class in the three after it.
    alignas(64) unsigned char single_class[64];
    alignas(16) unsigned char class_first[16];
    alignas(16) unsigned char class_voiced_add[16];
    alignas(16) unsigned char class_semi_voiced_add[16];
    // Double-byte characters, by lead and second byte - trail_base.
    alignas(64) unsigned char pair_first[2][128];
    alignas(64) unsigned char pair_second[2][128];
    // The same first bytes, but pair_text_mark + k for the two-byte replacement k, which is
    // pair_text_first[k] and pair_text_second[k]: the AVX2 converter looks up only this table,
    // and the few two-byte replacements in those. Replacement 0 is two blanks, whether a rule
    // has it or not. The one-byte replacements of double-byte characters are ASCII.
    alignas(64) unsigned char pair_short[2][128];
    alignas(16) unsigned char pair_text_first[16];
    alignas(16) unsigned char pair_text_second[16];
};

// Derives the block converter's tables from a converter's table. They are usable when the rules
// fit (each character's replacement of at most two bytes and as many columns as bytes, one-byte
// rules within 64 codes and in at most 15 classes, double-byte rules under at most two lead
// bytes with their second bytes within 128 codes, their one-byte replacements ASCII and at most
// 15 two-byte replacements besides two blanks); when they do not, only the stream converter
// runs.
void build_block_tables(BlockTables& tables, const CharTable& table);

// Where a conversion stands between two characters.
struct BlockCursor {
    const unsigned char* in;  // the next input byte, the first of a character
    unsigned char* out;       // the next output byte
    std::int64_t gap;         // input columns minus output columns on the current line
    bool blank_pending;       // a run of blanks is held back
};

// Input bytes a block needs at hand: 64 and the byte after them.
inline constexpr std::ptrdiff_t block_window = 65;

// Blocks converted before any of them is written out.
inline constexpr unsigned block_group = 8;

// Output bytes a call may write beyond out_limit: a group of blocks, each of which writes at
// most 128 bytes and 128 blanks, and a piece of 128 bytes written beyond the last.
inline constexpr std::size_t block_output_reach = block_group * 256 + 128;

// How a call ended.
enum class BlockEnd : std::uint8_t {
    input,     // fewer than block_window bytes are left, or in_stop was reached
    output,    // out passed out_limit
    plain,     // blocks needed no work: the plain scan may take over
    long_run,  // a run of blanks ends with more blanks than a block writes; the cursor stands
               // at the character that ends it, with the run pending
};

struct BlockResult {
    BlockCursor cursor;
    BlockEnd end;
};

// What a block converter is asked to do.
struct BlockOptions {
    bool align;             // runs of blanks are held back and re-spaced (opt_align)
    bool punct_align;       // also behind the ideographic full stop and comma (opt_punct_align)
    unsigned plain_blocks;  // blocks in a row that need no work (1 or more) end a call
};

// A block converter: converts whole blocks from cursor.in while block_window bytes are left
// before in_end, until cursor.in passes in_stop, cursor.out passes out_limit (up to
// block_output_reach bytes beyond it are written) or options.plain_blocks blocks in a row
// needed no work. The tables must fit.
using BlockConverter = BlockResult (*)(const BlockTables& tables, BlockCursor cursor,
                                       const unsigned char* in_end, const unsigned char* in_stop,
                                       const unsigned char* out_limit, const BlockOptions& options);

// The block converter of path, which must be usable and have one.
BlockResult convert_blocks(SimdPath path, const BlockTables& tables, BlockCursor cursor,
                           const unsigned char* in_end, const unsigned char* in_stop,
                           const unsigned char* out_limit, const BlockOptions& options);
