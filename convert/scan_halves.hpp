// SPDX-License-Identifier: MIT
// What the plain scans of UTF-8 and EUC-JP text share on the instruction sets of 16-byte
// registers (SSE2, NEON): the bytes they compare with, the classes of 16 bytes, and the two
// halves of 32 bytes as the scan loops ask for them. An instruction set gives a Lanes type with
// its register (Lanes::Reg), a register of one byte (Lanes::bytes), the mask of two registers
// of classes (Lanes::bits_of) and the OR of two (Lanes::either), and the classify functions that
// find the classes of 16 bytes.
#pragma once

#include <cstdint>

#include "convert/euc_jp_table.hpp"
#include "convert/plain_scan_loops.hpp"

// --- UTF-8 ----------------------------------------------------------------------------------

template <typename Lanes>
struct Utf8Constants {
    typename Lanes::Reg blank, lf, cr, e2, e3, ef, x80, xbc, x88, x92, quote_bits, quotes,
        space_last;
};

template <typename Lanes>
Utf8Constants<Lanes> utf8_constants(const ScanOptions& options) {
    const auto bytes = Lanes::bytes;
    return {bytes(' '), bytes('\n'), bytes('\r'), bytes(0xE2), bytes(0xE3), bytes(0xEF),
            bytes(0x80), bytes(0xBC), bytes(0x88),
            bytes(0x92),  // U+2212: E2 88 92
            bytes(0xFA),
            bytes(0x98),  // 98 99 9C 9D under FA
            // U+3000, and U+3001 and U+3002 while re-spacing behind them.
            bytes(options.punct ? 0x82 : 0x80)};
}

// The classes of 16 bytes.
template <typename Lanes>
struct Utf8Classes {
    typename Lanes::Reg work, blank, line_end, space;
};

// The classes of 32 bytes as scan_utf8_blocks asks for them.
template <typename Lanes>
struct Utf8Halves {
    Utf8Classes<Lanes> low, high;
    std::uint64_t work() const { return Lanes::bits_of(low.work, high.work); }
    std::uint64_t blanks() const { return Lanes::bits_of(low.blank, high.blank); }
    std::uint64_t line_ends() const { return Lanes::bits_of(low.line_end, high.line_end); }
    std::uint64_t run_breaks() const {
        return Lanes::bits_of(Lanes::either(low.line_end, low.space),
                              Lanes::either(high.line_end, high.space));
    }
};

// The UTF-8 plain scan, 32 bytes in two registers, with classify(constants, at, to) finding the
// classes of the 16 bytes at at (and copying them to to).
template <typename Lanes, typename Classify>
[[gnu::always_inline]] inline ScanStop scan_utf8_halves(
    const unsigned char* in, const unsigned char* in_end, unsigned char* out,
    const unsigned char* out_limit, const ScanOptions& options, const Classify& classify) {
    const Utf8Constants<Lanes> k = utf8_constants<Lanes>(options);
    const auto masks = [&](const unsigned char* p, unsigned char* to) {
        return Utf8Halves<Lanes>{classify(k, p, to), classify(k, p + 16, to + 16)};
    };
    return scan_utf8_blocks(in, in_end, out, out_limit, options, masks);
}

// --- EUC-JP ---------------------------------------------------------------------------------

template <typename Lanes>
struct EucJpConstants {
    typename Lanes::Reg blank, lf, cr, a1, x5d, lead0, lead1, x8e, x8f;
};

template <typename Lanes>
EucJpConstants<Lanes> euc_jp_constants(const EucJpTable& table) {
    const auto bytes = Lanes::bytes;
    return {bytes(' '),
            bytes('\n'),
            bytes('\r'),
            bytes(0xA1),
            bytes(0xFE - 0xA1),
            bytes(table.rule_leads[0]),
            bytes(table.rule_leads[1]),
            bytes(euc_jp_kana_lead),
            bytes(euc_jp_x0212_lead)};
}

// The classes of 16 bytes.
template <typename Lanes>
struct EucJpClasses {
    typename Lanes::Reg pair_bytes, rule_leads, other_leads, spaces, blanks, line_ends;
};

// The classes of 32 bytes as scan_euc_jp_blocks asks for them; the rule leads' second bytes
// are left to the loop.
template <typename Lanes>
struct EucJpHalves {
    EucJpClasses<Lanes> low, high;
    std::uint64_t pair_bytes() const { return Lanes::bits_of(low.pair_bytes, high.pair_bytes); }
    std::uint64_t rule_leads() const { return Lanes::bits_of(low.rule_leads, high.rule_leads); }
    static std::uint64_t rule_hits() { return 0; }
    std::uint64_t other_leads() const { return Lanes::bits_of(low.other_leads, high.other_leads); }
    std::uint64_t spaces() const { return Lanes::bits_of(low.spaces, high.spaces); }
    std::uint64_t blanks() const { return Lanes::bits_of(low.blanks, high.blanks); }
    std::uint64_t line_ends() const { return Lanes::bits_of(low.line_ends, high.line_ends); }
};

// The EUC-JP plain scan, 32 bytes in two registers, with classify as for scan_utf8_halves.
template <typename Lanes, typename Classify>
[[gnu::always_inline]] inline ScanStop scan_euc_jp_halves(
    const EucJpTable& table, const unsigned char* in, const unsigned char* in_end,
    unsigned char* out, const unsigned char* out_limit, const ScanOptions& options,
    const Classify& classify) {
    const EucJpConstants<Lanes> k = euc_jp_constants<Lanes>(table);
    const auto masks = [&](const unsigned char* p, unsigned char* to) {
        return EucJpHalves<Lanes>{classify(k, p, to), classify(k, p + 16, to + 16)};
    };
    return scan_euc_jp_blocks(table, in, in_end, out, out_limit, options, masks);
}
