// SPDX-License-Identifier: MIT
// Matching of one file name against one path component of a wildcard pattern: "*", "?", ".",
// character classes, lists of alternatives (introduced by BRACE_MARK), the characters of the
// run's encoding read whole, ASCII letter case ignored on both sides.
#pragma once

#include "base/text_encoding.hpp"

// The code of the character at `at`, and `at` moved behind it: a lead byte followed by a trail
// byte is one double-byte character (lead * 256 + trail), any other byte one character whose
// code is its value. In UTF-8 a well-formed sequence is one character whose code is its code
// point, and any other byte one character whose code, utf8_byte_code + its value, lies above
// every code point. In EUC-JP a character of one to three bytes (base/euc_jp.hpp) is one
// character whose code is its bytes read as one number, high byte first: a byte by itself
// (0x00 to 0xFF) stays below every character of two bytes (0x8EA1 up), and those below every
// one of three (0x8FA1A1 up). `at` must not point at the terminator.
unsigned read_char(const unsigned char*& at, TextEncoding encoding);

inline constexpr unsigned utf8_byte_code = 0x110000;

// "A" to "Z" become "a" to "z"; every other code, double-byte and half-width ones too, stays.
constexpr unsigned fold_ascii(unsigned code) {
    return code >= 0x41 && code <= 0x5A ? code + 0x20 : code;
}

// 1 when name matches pattern, 0 when it does not, -1 when matching reaches a malformed class
// or list with a name character to compare there; a malformed pattern never gives 1. Reads
// both strings no further than their terminators and allocates nothing.
//
// The result is the one of plain backtracking at every "*". Runs of "*" count as one, a star
// that no list follows needs no recursion, and a star's last try (at the "." or the end) is
// made in the same call, so the recursion goes at most as deep as the smaller of the number
// of "*" runs ahead of the pattern's last list and the number of name characters other than
// "."; without a list it does not recurse at all.
int match_wildcard(const char* name, const char* pattern, TextEncoding encoding);
