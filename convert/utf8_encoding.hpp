// SPDX-License-Identifier: MIT
// UTF-8 as the stream algorithm reads it (convert/stream_algorithm.hpp): a well-formed sequence
// is one character, any other byte a character by itself (base/utf8.hpp); a sequence that the
// bytes at hand begin but do not finish waits for the rest. The half-width marks are three
// bytes each.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/utf8.hpp"
#include "convert/char_action.hpp"
#include "convert/conversion_tables.hpp"
#include "convert/path_parts.hpp"

struct Utf8 {
    using Tables = Utf8Tables;
    static constexpr bool lead_before_switch = true;  // every byte from 0x80 up is one
    // A kana of three bytes and the mark after it, or the four bytes that a copy reads, are
    // at hand well within it.
    static constexpr std::ptrdiff_t margin = 9;
    static constexpr std::ptrdiff_t mark_length = 3;
    static constexpr std::int64_t mark_width = 1;
    static constexpr std::ptrdiff_t scan_window = utf8_scan_window;
    static constexpr bool has_block_converter = true;
    static constexpr std::ptrdiff_t block_window = utf8_block_window;

    static const Tables& tables(const ConversionTables& t) { return t.utf8; }
    static const StreamTable& stream(const Tables& t) { return t.chars.stream; }

    template <bool near_end>
    static CharRead read(const Tables& t, unsigned char, const unsigned char* p,
                         const unsigned char* end, bool final) {
        const Utf8Char c = read_utf8(p, end);
        if (c.status == Utf8Status::incomplete && !final) return {nullptr, 0};
        return {&utf8_action(t.chars, c), c.length};
    }

    template <bool near_end>
    static Mark mark_at(const Tables& t, const unsigned char* q, const unsigned char* end,
                        bool final) {
        if (near_end && q == end) return final ? Mark::none : Mark::hold;
        if (*q != 0xEF) return Mark::none;  // the first byte of both marks
        const CharRead next = read<near_end>(t, *q, q, end, final);
        if (next.length == 0) return Mark::hold;
        return mark_of(t.chars.stream, next.action->code);
    }

    static const Utf8Rules& scan_tables(const Tables& t) { return t.rules; }
    static bool scan_fits(const Tables& t) { return t.rules.scan_fits; }
    static PlainScanner<Utf8Rules> plain_scan(const PathParts& parts) { return parts.utf8_scan; }

    static const Utf8BlockTables& block_tables(const Tables& t) { return t.blocks; }
    static bool blocks_fit(const Tables& t) { return t.blocks.usable; }
    static Utf8BlockConverter block_converter(const PathParts& parts) { return parts.utf8_blocks; }
};
