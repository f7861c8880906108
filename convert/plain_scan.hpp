// SPDX-License-Identifier: MIT
// The plain scans: each finds, a block at a time, how far the input goes on with characters that
// the converter would copy unchanged without touching its state, and copies them at once. Each
// instruction set has its own for each encoding (convert/x86/); this says what they are asked
// and give back, and holds the Shift-JIS scan's view of the rules.
#pragma once

#include <cstddef>

#include "convert/char_table.hpp"

// The second bytes that the bitmaps of PlainScan cover: scan_trail_low to scan_trail_low + 0x7F.
inline constexpr unsigned scan_trail_low = 0x40;

// What the Shift-JIS plain scan knows of the rules, derived from a CharTable by build_plain_scan.
struct PlainScan {
    bool usable;                        // the rules fit the scan
    unsigned char rule_low, rule_high;  // the one-byte characters with a rule are these bytes
    unsigned char leads[2];             // the lead bytes that have characters with a rule
    // Bitmaps over the second bytes 0x40 to 0xBF of each of those leads: [0] the characters
    // with a rule, [1] those plus the ideographic full stop and comma.
    unsigned char trails[2][2][16];  // [with stops][lead]
    unsigned char blank_like_lead;   // lead byte of the characters that extend a run of blanks
};

// Fills scan from table; leaves it unusable when the rules do not fit.
void build_plain_scan(PlainScan& scan, const CharTable& table);

// Input bytes the Shift-JIS plain scan reads for one block: 64 and the byte after them.
inline constexpr std::ptrdiff_t scan_window = 65;

// Input bytes the UTF-8 plain scan reads for 32 bytes of input: the two after them decide the
// last ones.
inline constexpr std::ptrdiff_t utf8_scan_window = 34;

// Input bytes the EUC-JP plain scan reads for 32 bytes of input: the two after them decide
// whether a run of blanks at the end goes on.
inline constexpr std::ptrdiff_t euc_jp_scan_window = 34;

struct ScanStop {
    const unsigned char* in;  // the first character not copied
    unsigned char* out;       // where its output goes
};

// What a plain scan is asked to do.
struct ScanOptions {
    bool columns_agree;  // the output stands at the input column, so that a run of blanks
                         // followed by text on the same line is copied too
    bool align;          // runs of blanks are held back (opt_align)
    bool punct;          // also behind the ideographic full stop and comma (opt_punct_align)
};

// A plain scan over text whose rules scan_tables describes: copies the characters at the start
// of [in, in_end) that need no attention to out and stops at the first one that does, when
// fewer than its window of bytes are left, or once out has passed out_limit (up to a block
// beyond it is written). Requires tables that fit the scan, in at the start of a character
// and no run of blanks pending.
template <typename ScanTables>
using PlainScanner = ScanStop (*)(const ScanTables& scan_tables, const unsigned char* in,
                                  const unsigned char* in_end, unsigned char* out,
                                  const unsigned char* out_limit, const ScanOptions& options);
