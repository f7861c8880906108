// SPDX-License-Identifier: MIT
// EUC-JP as the stream algorithm reads it (convert/stream_algorithm.hpp): ASCII; 0x8E and a
// half-width kana; two bytes 0xA1 to 0xFE; 0x8F and two such bytes; any other byte, and a lead
// whose following bytes do not complete it, a character by itself (base/euc_jp.hpp). A lead
// that the bytes at hand end waits for the rest. The half-width marks are two bytes each. There
// is no block converter.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/euc_jp.hpp"
#include "convert/char_action.hpp"
#include "convert/conversion_tables.hpp"
#include "convert/euc_jp_table.hpp"
#include "convert/path_parts.hpp"

struct EucJp {
    using Tables = EucJpTable;
    // Most characters of Japanese text begin with a lead (legacy.eucjp: 160 ms, 164 without).
    static constexpr bool lead_before_switch = true;
    // A kana and the mark after it, or the four bytes that a copy reads, are at hand within it.
    static constexpr std::ptrdiff_t margin = 4;
    static constexpr std::ptrdiff_t mark_length = 2;
    static constexpr std::int64_t mark_width = 1;
    static constexpr std::ptrdiff_t scan_window = euc_jp_scan_window;
    static constexpr bool has_block_converter = false;

    static const Tables& tables(const ConversionTables& t) { return t.euc_jp; }
    static const StreamTable& stream(const Tables& t) { return t.stream; }

    template <bool near_end>
    static CharRead read(const Tables& t, unsigned char b, const unsigned char* p,
                         const unsigned char* end, bool final) {
        // A byte by itself is copied.
        const CharRead lone{&t.stream.single_actions[b], 1};
        if (b == euc_jp_x0212_lead) {
            for (std::ptrdiff_t i = 1; i < 3; ++i) {
                if (near_end && end - p == i) return final ? lone : CharRead{nullptr, 0};
                if (!is_euc_jp_byte(p[i])) return lone;
            }
            return {lone.action, 3};  // JIS X 0212 has no rules: copied
        }
        if (near_end && end - p < 2) return final ? lone : CharRead{nullptr, 0};
        const unsigned char second = p[1];
        if (!(b == euc_jp_kana_lead ? is_euc_jp_kana(second) : is_euc_jp_byte(second))) return lone;
        return {&t.lead_actions[b][second], 2};
    }

    template <bool near_end>
    static Mark mark_at(const Tables& t, const unsigned char* q, const unsigned char* end,
                        bool final) {
        if (near_end && q == end) return final ? Mark::none : Mark::hold;
        if (*q != euc_jp_kana_lead) return Mark::none;  // the first byte of both marks
        if (near_end && end - q < 2) return final ? Mark::none : Mark::hold;
        return mark_of(t.stream, t.lead_actions[euc_jp_kana_lead][q[1]].code);
    }

    static const EucJpTable& scan_tables(const Tables& t) { return t; }
    static bool scan_fits(const Tables& t) { return t.scan_fits; }
    static PlainScanner<EucJpTable> plain_scan(const PathParts& parts) { return parts.euc_jp_scan; }
};
