// SPDX-License-Identifier: MIT
// The Unicode facts UTF-8 mode needs, generated at build time (tools/make_unicode_tables.cpp):
// how code page 932 decodes its codes, and the display width of every code point.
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

extern const std::uint8_t width_block_of[0x110000 / 256];
extern const std::uint8_t width_blocks[][256];

constexpr int cp932_lead_row(unsigned char lead) {
    return lead <= 0x9F ? lead - 0x81 : lead - 0xE0 + 0x1F;
}

// Display columns of a code point: code page 932's byte count for what it writes, else two for
// East Asian wide and full-width, none for combining marks and format characters, else one.
inline int code_point_width(char32_t c) {
    if (c >= 0x110000) return 1;
    return width_blocks[width_block_of[c >> 8]][c & 0xFF];
}
