// SPDX-License-Identifier: MIT
// EUC-JP characters as every part of EUC-JP mode reads them: ASCII; 0x8E and a byte 0xA1 to
// 0xDF (a half-width kana, one column); two bytes 0xA1 to 0xFE (JIS X 0208 and the
// user-defined rows, two columns); 0x8F and two bytes 0xA1 to 0xFE (JIS X 0212, two columns).
// Any other byte, and a lead whose following bytes do not complete it, is a character by
// itself of one column, so a broken character never takes a line end with it.
#pragma once

#include <cstddef>

enum class EucJpStatus : unsigned char {
    whole,       // length bytes form the character
    lone,        // the first byte is a character by itself
    incomplete,  // the bytes at hand begin a character that they do not finish
};

struct EucJpChar {
    EucJpStatus status;
    unsigned char length;  // bytes taken: the character's length when whole, else 1
    unsigned char width;   // display columns
};

constexpr bool is_euc_jp_byte(unsigned char c) {
    return c >= 0xA1 && c <= 0xFE;
}

constexpr bool is_euc_jp_kana(unsigned char c) {
    return c >= 0xA1 && c <= 0xDF;
}

inline constexpr unsigned char euc_jp_kana_lead = 0x8E;   // before a half-width kana
inline constexpr unsigned char euc_jp_x0212_lead = 0x8F;  // before two bytes of JIS X 0212

// The character at p; at least one byte lies before end.
constexpr EucJpChar read_euc_jp(const unsigned char* p, const unsigned char* end) {
    const unsigned char lead = p[0];
    const std::ptrdiff_t at_hand = end - p;
    constexpr EucJpChar lone{EucJpStatus::lone, 1, 1};
    constexpr EucJpChar incomplete{EucJpStatus::incomplete, 1, 1};
    if (is_euc_jp_byte(lead)) {
        if (at_hand < 2) return incomplete;
        return is_euc_jp_byte(p[1]) ? EucJpChar{EucJpStatus::whole, 2, 2} : lone;
    }
    if (lead == euc_jp_kana_lead) {
        if (at_hand < 2) return incomplete;
        return is_euc_jp_kana(p[1]) ? EucJpChar{EucJpStatus::whole, 2, 1} : lone;
    }
    if (lead == euc_jp_x0212_lead) {
        for (std::ptrdiff_t i = 1; i < 3; ++i) {
            if (i == at_hand) return incomplete;
            if (!is_euc_jp_byte(p[i])) return lone;
        }
        return {EucJpStatus::whole, 3, 2};
    }
    return lead < 0x80 ? EucJpChar{EucJpStatus::whole, 1, 1} : lone;
}

// The character at p in a NUL-terminated string: the terminator completes no character, so
// the read never goes past it.
constexpr EucJpChar read_euc_jp_terminated(const unsigned char* p) {
    return read_euc_jp(p, p + 3);
}
