// SPDX-License-Identifier: MIT
// NEON: the plain scans of Shift-JIS and UTF-8 text, in 16-byte registers. Every aarch64
// processor has NEON, so these need no test of the processor and no target attributes. NEON
// has no instruction that gathers one bit of each byte into a mask; the masks are gathered with
// inserting shifts and pairwise additions instead.
#include <arm_neon.h>

#include <cstdint>

#include "convert/arm/instruction_sets.hpp"
#include "convert/plain_scan_loops.hpp"
#include "convert/scan_halves.hpp"

namespace {

inline uint8x16_t bytes(unsigned char value) {
    return vdupq_n_u8(value);
}

inline uint8x16_t in_range(uint8x16_t x, unsigned char low, unsigned char high) {
    return vcleq_u8(vsubq_u8(x, bytes(low)), bytes(static_cast<unsigned char>(high - low)));
}

// The mask of 64 bytes that vld4q loaded (register j holding bytes j, j + 4, j + 8, ...), a
// bit for each byte in order: each inserting shift puts the classes of two registers side by
// side in every byte, and the narrowing shift joins each two bytes' halves, in six instructions.
inline std::uint64_t bits_of(uint8x16_t q0, uint8x16_t q1, uint8x16_t q2, uint8x16_t q3) {
    const uint8x16_t t01 = vsriq_n_u8(q1, q0, 1);
    const uint8x16_t t23 = vsriq_n_u8(q3, q2, 1);
    const uint8x16_t t = vsriq_n_u8(t23, t01, 2);
    const uint8x16_t both = vsriq_n_u8(t, t, 4);
    return vget_lane_u64(vreinterpret_u64_u8(vshrn_n_u16(vreinterpretq_u16_u8(both), 4)), 0);
}

// The mask of 32 bytes in two registers, a bit for each byte in order: the bytes weighted by
// their bit and added up in pairs three times.
inline std::uint64_t bits_of(uint8x16_t q0, uint8x16_t q1) {
    static constexpr uint8x16_t weights = {1, 2, 4, 8, 16, 32, 64, 128,
                                           1, 2, 4, 8, 16, 32, 64, 128};
    uint8x16_t sums = vpaddq_u8(vandq_u8(q0, weights), vandq_u8(q1, weights));
    sums = vpaddq_u8(sums, sums);
    sums = vpaddq_u8(sums, sums);
    return vgetq_lane_u32(vreinterpretq_u32_u8(sums), 0);
}

// What the shared scans of UTF-8 and EUC-JP text ask of the registers.
struct NeonLanes {
    using Reg = uint8x16_t;
    static Reg bytes(unsigned char value) { return ::bytes(value); }
    static std::uint64_t bits_of(Reg a, Reg b) { return ::bits_of(a, b); }
    static Reg either(Reg a, Reg b) { return vorrq_u8(a, b); }
};

// --- The plain scan of Shift-JIS text -------------------------------------------------------
// A block of 64 bytes in four registers, loaded apart by vld4q: a byte's class depends only on
// it and the byte after it, which a second vld4q one byte on puts in the same place.

struct ShiftJisConstants {
    uint8x16_t trails_a, trails_b;  // bitmaps of second bytes
    uint8x16_t lead_a, lead_b, blank_like_lead;
    unsigned char rule_low, rule_high;
};

// The byte classes of a quarter of a block (every fourth byte).
struct QuarterClasses {
    uint8x16_t lead, blank, line_end, run_stop, attention;
};

inline QuarterClasses classify(const ShiftJisConstants& k, uint8x16_t x, uint8x16_t next) {
    QuarterClasses q;
    q.lead = vorrq_u8(in_range(x, 0x81, 0x9F), in_range(x, 0xE0, 0xFC));
    q.blank = vceqq_u8(x, bytes(' '));
    q.line_end = vceqq_u8(x, bytes('\n'));
    q.run_stop =
        vorrq_u8(vorrq_u8(q.line_end, vceqq_u8(x, bytes('\r'))), vceqq_u8(x, k.blank_like_lead));
    // Second bytes 0x40 to 0xBF index the bitmaps (byte (t - 0x40) / 8, bit (t - 0x40) % 8);
    // outside that range the index is 16 or more, for which the table lookup gives 0.
    const uint8x16_t offset = vsubq_u8(next, bytes(scan_trail_low));
    const uint8x16_t index = vshrq_n_u8(offset, 3);
    const uint8x16_t bit = vshlq_u8(bytes(1), vreinterpretq_s8_u8(vandq_u8(offset, bytes(7))));
    const uint8x16_t row = vorrq_u8(vandq_u8(vceqq_u8(x, k.lead_a), vqtbl1q_u8(k.trails_a, index)),
                                    vandq_u8(vceqq_u8(x, k.lead_b), vqtbl1q_u8(k.trails_b, index)));
    q.attention = vorrq_u8(vtstq_u8(row, bit), in_range(x, k.rule_low, k.rule_high));
    return q;
}

// The classes of a block as scan_shift_jis_blocks asks for them.
struct BlockClasses {
    QuarterClasses q[4];
    std::uint64_t lead() const { return bits_of(q[0].lead, q[1].lead, q[2].lead, q[3].lead); }
    std::uint64_t blanks() const { return bits_of(q[0].blank, q[1].blank, q[2].blank, q[3].blank); }
    std::uint64_t run_stop() const {
        return bits_of(q[0].run_stop, q[1].run_stop, q[2].run_stop, q[3].run_stop);
    }
    std::uint64_t line_ends(bool blanks) const {
        if (!blanks) return bits_of(q[0].line_end, q[1].line_end, q[2].line_end, q[3].line_end);
        return bits_of(vorrq_u8(q[0].line_end, q[0].blank), vorrq_u8(q[1].line_end, q[1].blank),
                       vorrq_u8(q[2].line_end, q[2].blank), vorrq_u8(q[3].line_end, q[3].blank));
    }
    std::uint64_t attention() const {
        return bits_of(q[0].attention, q[1].attention, q[2].attention, q[3].attention);
    }
    // The bitmaps are looked up here, in the registers.
    std::uint64_t pair_candidates() const { return 0; }
};

template <bool columns_agree>
ScanStop scan_shift_jis(const PlainScan& scan, const unsigned char* in, const unsigned char* in_end,
                        unsigned char* out, const unsigned char* out_limit, bool align,
                        bool punct) {
    const bool stops = punct && !columns_agree;
    const ShiftJisConstants k{vld1q_u8(scan.trails[stops][0]),
                              vld1q_u8(scan.trails[stops][1]),
                              bytes(scan.leads[0]),
                              bytes(scan.leads[1]),
                              bytes(scan.blank_like_lead),
                              scan.rule_low,
                              scan.rule_high};
    const auto masks = [&k](const unsigned char* at) {
        const uint8x16x4_t x = vld4q_u8(at);
        const uint8x16x4_t next = vld4q_u8(at + 1);
        return BlockClasses{{classify(k, x.val[0], next.val[0]), classify(k, x.val[1], next.val[1]),
                             classify(k, x.val[2], next.val[2]),
                             classify(k, x.val[3], next.val[3])}};
    };
    const auto copy = [](unsigned char* to, const unsigned char* from) {
        vst1q_u8_x4(to, vld1q_u8_x4(from));
    };
    return scan_shift_jis_blocks<columns_agree>(scan, in, in_end, out, out_limit, align, punct,
                                                masks, copy);
}

// --- The plain scan of UTF-8 text -----------------------------------------------------------
// 32 bytes in two registers.

inline Utf8Classes<NeonLanes> classify(const Utf8Constants<NeonLanes>& k, const unsigned char* p,
                                       unsigned char* to) {
    const uint8x16_t v = vld1q_u8(p);
    const uint8x16_t second = vld1q_u8(p + 1);
    const uint8x16_t third = vld1q_u8(p + 2);
    const uint8x16_t second_80 = vceqq_u8(second, k.x80);
    const uint8x16_t quote = vandq_u8(vandq_u8(vceqq_u8(v, k.e2), second_80),
                                      vceqq_u8(vandq_u8(third, k.quote_bits), k.quotes));
    const uint8x16_t space =
        vandq_u8(vandq_u8(vceqq_u8(v, k.e3), second_80), vcleq_u8(third, k.space_last));
    const uint8x16_t full_width = vandq_u8(vceqq_u8(v, k.ef), vcgeq_u8(second, k.xbc));
    const uint8x16_t minus =
        vandq_u8(vandq_u8(vceqq_u8(v, k.e2), vceqq_u8(second, k.x88)), vceqq_u8(third, k.x92));
    vst1q_u8(to, v);
    return {vorrq_u8(vorrq_u8(quote, minus), vorrq_u8(space, full_width)), vceqq_u8(v, k.blank),
            vorrq_u8(vceqq_u8(v, k.lf), vceqq_u8(v, k.cr)), space};
}

// --- The plain scan of EUC-JP text ----------------------------------------------------------
// 32 bytes in two registers.

inline EucJpClasses<NeonLanes> classify(const EucJpConstants<NeonLanes>& k, const unsigned char* p,
                                        unsigned char* to) {
    const uint8x16_t v = vld1q_u8(p);
    const uint8x16_t second = vld1q_u8(p + 1);
    vst1q_u8(to, v);
    return {vcleq_u8(vsubq_u8(v, k.a1), k.x5d),
            vorrq_u8(vceqq_u8(v, k.lead0), vceqq_u8(v, k.lead1)),
            vorrq_u8(vceqq_u8(v, k.x8e), vceqq_u8(v, k.x8f)),
            vandq_u8(vceqq_u8(v, k.a1), vceqq_u8(second, k.a1)),
            vceqq_u8(v, k.blank),
            vorrq_u8(vceqq_u8(v, k.lf), vceqq_u8(v, k.cr))};
}

}  // namespace

ScanStop shift_jis_scan_neon(const PlainScan& scan, const unsigned char* in,
                             const unsigned char* in_end, unsigned char* out,
                             const unsigned char* out_limit, const ScanOptions& options) {
    if (options.columns_agree)
        return scan_shift_jis<true>(scan, in, in_end, out, out_limit, options.align, options.punct);
    return scan_shift_jis<false>(scan, in, in_end, out, out_limit, options.align, options.punct);
}

ScanStop euc_jp_scan_neon(const EucJpTable& table, const unsigned char* in,
                          const unsigned char* in_end, unsigned char* out,
                          const unsigned char* out_limit, const ScanOptions& options) {
    return scan_euc_jp_halves<NeonLanes>(table, in, in_end, out, out_limit, options,
                                         [](const auto& k, const unsigned char* p,
                                            unsigned char* to) { return classify(k, p, to); });
}

ScanStop utf8_scan_neon(const Utf8Rules&, const unsigned char* in, const unsigned char* in_end,
                        unsigned char* out, const unsigned char* out_limit,
                        const ScanOptions& options) {
    return scan_utf8_halves<NeonLanes>(in, in_end, out, out_limit, options,
                                       [](const auto& k, const unsigned char* p,
                                          unsigned char* to) { return classify(k, p, to); });
}
