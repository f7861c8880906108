// SPDX-License-Identifier: MIT
// The byte classes that every part of the program that scans text shares: the Shift-JIS lead
// and trail bytes, and the byte that marks a list of alternatives in a pattern copy.
#pragma once

constexpr bool is_sjis_lead(unsigned char c) {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

constexpr bool is_sjis_trail(unsigned char c) {
    return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC);
}

// The byte that stands, in a word's pattern copy, for an opening brace that starts a list of
// alternatives. The argument splitter writes it; the matcher and the walker read it.
inline constexpr unsigned char BRACE_MARK = 0x7F;
