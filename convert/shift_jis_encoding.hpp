// SPDX-License-Identifier: MIT
// Shift-JIS as the stream algorithm reads it (convert/stream_algorithm.hpp): a lead byte and the
// byte after it are one character of two bytes, any other byte a character by itself; a lead
// byte that ends the input stands alone. The half-width marks are one byte each.
#pragma once

#include <cstddef>
#include <cstdint>

#include "convert/char_action.hpp"
#include "convert/conversion_tables.hpp"
#include "convert/path_parts.hpp"

struct ShiftJis {
    using Tables = ShiftJisTables;
    // The one-byte kana and the lead bytes without rules are as common as the lead bytes with
    // rules: the jump through the table of kinds serves them all.
    static constexpr bool lead_before_switch = false;
    static constexpr std::ptrdiff_t margin = 3;  // a character of two bytes and a mark after it
    static constexpr std::ptrdiff_t mark_length = 1;
    static constexpr std::int64_t mark_width = 1;
    static constexpr std::ptrdiff_t scan_window = ::scan_window;
    static constexpr bool has_block_converter = true;
    static constexpr std::ptrdiff_t block_window = ::block_window;

    static const Tables& tables(const ConversionTables& t) { return t.shift_jis; }
    static const StreamTable& stream(const Tables& t) { return t.chars.stream; }

    template <bool near_end>
    static CharRead read(const Tables& t, unsigned char b, const unsigned char* p,
                         const unsigned char* end, bool final) {
        if (!near_end || end - p >= 2) return {&t.chars.lead_actions[b][p[1]], 2};
        if (!final) return {nullptr, 0};
        return {&t.chars.lead_actions[b][0], 1};
    }

    template <bool near_end>
    static Mark mark_at(const Tables& t, const unsigned char* q, const unsigned char* end,
                        bool final) {
        if (near_end && q == end) return final ? Mark::none : Mark::hold;
        return mark_of(t.chars.stream, t.chars.stream.single_actions[*q].code);
    }

    static const PlainScan& scan_tables(const Tables& t) { return t.scan; }
    static bool scan_fits(const Tables& t) { return t.scan.usable; }
    static PlainScanner<PlainScan> plain_scan(const PathParts& parts) {
        return parts.shift_jis_scan;
    }

    static const BlockTables& block_tables(const Tables& t) { return t.blocks; }
    static bool blocks_fit(const Tables& t) { return t.blocks.usable; }
    static BlockConverter block_converter(const PathParts& parts) { return parts.shift_jis_blocks; }
};
