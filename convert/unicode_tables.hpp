// SPDX-License-Identifier: MIT
// The Unicode facts UTF-8 mode needs, generated at build time (tools/make_unicode_tables.cpp):
// how code page 932 decodes its codes, the JIS forms of its characters, and the display width
// of every code point.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr std::uint16_t cp932_no_character = 0xFFFF;
inline constexpr int cp932_lead_count = 60;  // 0x81 to 0x9F and 0xE0 to 0xFC

extern const char unicode_version[];             // of the width data, e.g. "15.0.0"
extern const std::size_t cp932_encodable_count;  // code points that code page 932 writes

// The code point of a one-byte code, or cp932_no_character (lead bytes included).
extern const std::uint16_t cp932_single[256];
// The code point of a lead byte and a second byte, or cp932_no_character.
extern const std::uint16_t cp932_pair[cp932_lead_count][256];

// A code point that a JIS-table decoder (glibc's SHIFT_JIS or EUC-JP) gives for a double-byte
// code where code page 932 gives another, and code page 932's reading of that code: U+2212
// MINUS SIGN for U+FF0D, U+301C WAVE DASH for U+FF5E, and so on. UTF-8 mode reads the JIS form
// as its counterpart: the same width and the same rule. The one-byte readings of JIS-Roman
// (U+00A5 for 0x5C, U+203E for 0x7E) are no JIS forms: they keep one column and no rule.
struct JisForm {
    char32_t jis_form;
    char32_t cp932;
};
extern const std::size_t jis_form_count;
extern const JisForm jis_forms[];  // by jis_form, ascending

extern const std::uint8_t width_block_of[0x110000 / 256];
extern const std::uint8_t width_blocks[][256];

// The code point UTF-8 mode reads c as: its counterpart when c is a JIS form, else c.
inline char32_t cp932_counterpart(char32_t c) {
    std::size_t low = 0, high = jis_form_count;
    while (low < high) {
        const std::size_t middle = (low + high) / 2;
        if (jis_forms[middle].jis_form == c) return jis_forms[middle].cp932;
        if (jis_forms[middle].jis_form < c) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return c;
}

constexpr int cp932_lead_row(unsigned char lead) {
    return lead <= 0x9F ? lead - 0x81 : lead - 0xE0 + 0x1F;
}

// Display columns of a code point: code page 932's byte count for what it writes, else two for
// East Asian wide and full-width, none for combining marks and format characters, else one.
inline int code_point_width(char32_t c) {
    if (c >= 0x110000) return 1;
    return width_blocks[width_block_of[c >> 8]][c & 0xFF];
}
