// SPDX-License-Identifier: MIT
// UTF-8 characters as every part of UTF-8 mode reads them: a well-formed sequence (shortest
// form, no surrogates, at most U+10FFFF) is one character; any other byte is a character by
// itself that stands for no code point.
#pragma once

#include <cstddef>

enum class Utf8Status : unsigned char {
    valid,       // length bytes form the code point
    invalid,     // the first byte is a character by itself
    incomplete,  // the bytes at hand begin a valid sequence that they do not finish
};

struct Utf8Char {
    Utf8Status status;
    unsigned char length;  // bytes taken: the sequence's length when valid, else 1
    char32_t code;         // the code point when valid
};

// The range of the second byte of a sequence that begins with lead, or {1, 0} when lead begins
// none; the third and fourth bytes are always 0x80 to 0xBF.
struct Utf8SecondRange {
    unsigned char low, high, length;
};

constexpr Utf8SecondRange utf8_second_range(unsigned char lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return {0x80, 0xBF, 2};
    if (lead == 0xE0) return {0xA0, 0xBF, 3};
    if (lead == 0xED) return {0x80, 0x9F, 3};
    if (lead >= 0xE1 && lead <= 0xEF) return {0x80, 0xBF, 3};
    if (lead == 0xF0) return {0x90, 0xBF, 4};
    if (lead >= 0xF1 && lead <= 0xF3) return {0x80, 0xBF, 4};
    if (lead == 0xF4) return {0x80, 0x8F, 4};
    return {1, 0, 1};
}

// The character at p; at least one byte lies before end.
constexpr Utf8Char read_utf8(const unsigned char* p, const unsigned char* end) {
    const unsigned char lead = p[0];
    if (lead < 0x80) return {Utf8Status::valid, 1, lead};
    // The common three-byte form first: kana, kanji and the full-width forms.
    if (lead >= 0xE1 && lead <= 0xEF && lead != 0xED && end - p >= 3 && (p[1] & 0xC0) == 0x80 &&
        (p[2] & 0xC0) == 0x80)
        return {
            Utf8Status::valid, 3,
            static_cast<char32_t>(((lead & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F))};
    const Utf8SecondRange range = utf8_second_range(lead);
    if (range.length == 1) return {Utf8Status::invalid, 1, 0};
    const std::ptrdiff_t at_hand = end - p;
    char32_t code = lead & (0x7F >> range.length);
    for (std::ptrdiff_t i = 1; i < range.length; ++i) {
        if (i == at_hand) return {Utf8Status::incomplete, 1, 0};
        const unsigned char low = i == 1 ? range.low : 0x80;
        const unsigned char high = i == 1 ? range.high : 0xBF;
        if (p[i] < low || p[i] > high) return {Utf8Status::invalid, 1, 0};
        code = (code << 6) | (p[i] & 0x3F);
    }
    return {Utf8Status::valid, range.length, code};
}

// Writes the UTF-8 form of a code point (at most U+10FFFF, no surrogate) to out and gives the
// number of bytes, 1 to 4.
constexpr int write_utf8(char32_t c, unsigned char* out) {
    if (c < 0x80) {
        out[0] = static_cast<unsigned char>(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = static_cast<unsigned char>(0xC0 | (c >> 6));
        out[1] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = static_cast<unsigned char>(0xE0 | (c >> 12));
        out[1] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
        out[2] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = static_cast<unsigned char>(0xF0 | (c >> 18));
    out[1] = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
    out[2] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
    out[3] = static_cast<unsigned char>(0x80 | (c & 0x3F));
    return 4;
}

// The character at p in a NUL-terminated string: the terminator is no continuation byte, so
// the read never goes past it.
constexpr Utf8Char read_utf8_terminated(const unsigned char* p) {
    return read_utf8(p, p + 4);
}
