// SPDX-License-Identifier: MIT
// The block kernel: finds, 64 bytes at a time, how far the input goes on with characters that
// the converter would copy unchanged without touching its state, and copies them at once.
#pragma once

#include <cstddef>

#include "convert/char_table.hpp"

// What the kernel knows of the rules, derived from a CharTable by build_plain_scan.
struct PlainScan {
    bool usable;  // the rules fit the kernel and the processor has the instructions for it
    unsigned char rule_low, rule_high;  // the one-byte characters with a rule are these bytes
    unsigned char leads[2];             // the lead bytes that have characters with a rule
    // Bitmaps over the second bytes 0x40 to 0xBF of each of those leads: [0] the characters
    // with a rule, [1] those plus the ideographic full stop and comma.
    unsigned char trails[2][2][16];  // [with stops][lead]
    unsigned char blank_like_lead;   // lead byte of the characters that extend a run of blanks
};

// Fills scan from table; leaves it unusable when the rules do not fit.
void build_plain_scan(PlainScan& scan, const CharTable& table);

// Input bytes the kernel reads for one block: 64 and the byte after them.
inline constexpr std::ptrdiff_t scan_window = 65;

struct ScanStop {
    const unsigned char* in;  // the first character not copied
    unsigned char* out;       // where its output goes
};

// Copies the characters at the start of [in, in_end) that need no attention to out and stops at
// the first one that does, when fewer than scan_window bytes are left, or once out has passed
// out_limit (up to 64 bytes beyond it are written). Requires scan.usable, in at the start
// of a character and no run of blanks pending. columns_agree: the output stands at the input
// column, so that a run of blanks followed by text on the same line is copied too.
ScanStop scan_plain(const PlainScan& scan, const unsigned char* in, const unsigned char* in_end,
                    unsigned char* out, const unsigned char* out_limit, bool columns_agree,
                    bool align, bool punct);
