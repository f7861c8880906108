// SPDX-License-Identifier: MIT
#include "convert/plain_scan.hpp"

#include <cstdint>
#include <cstring>

#include "base/bytes.hpp"
#include "convert/block_kernel.hpp"
#include "convert/char_table.hpp"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define COLFIT_HAVE_AVX2_KERNEL 1
#endif

namespace {

constexpr unsigned trail_low = 0x40;  // the bitmaps cover the second bytes 0x40 to 0xBF
constexpr unsigned trail_count = 0x80;

bool processor_has_kernel() {
#ifdef COLFIT_HAVE_AVX2_KERNEL
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

// The kernel tests a few byte classes at once; it fits when the rules use no more than it can
// test: one range of one-byte characters with rules, at most two lead bytes with rules (their
// second bytes in 0x40 to 0xBF), blank-like characters under one lead byte only, and blank,
// LF and CR without rules of their own.
bool derive_plain_scan(PlainScan& scan, const CharTable& table) {
    scan = PlainScan{};

    int low = -1, high = -1;
    for (int b = 0; b < 256; ++b) {
        if (table.kinds[1][b] != CharKind::single) continue;
        if (table.single_actions[b].kind == ActionKind::blank_like) return false;
        if (low < 0) low = b;
        high = b;
    }
    if (low < 0) {
        low = high = 0x81;  // no such character: test a lead byte, which never stands alone
    } else {
        for (int b = low; b <= high; ++b) {
            if (table.kinds[1][b] != CharKind::single) return false;
        }
    }
    scan.rule_low = static_cast<unsigned char>(low);
    scan.rule_high = static_cast<unsigned char>(high);
    if (table.kinds[1][0x20] != CharKind::blank || table.kinds[1][0x0A] != CharKind::newline ||
        table.kinds[1][0x0D] != CharKind::plain)
        return false;

    int leads = 0;
    int blank_like_lead = -1;
    for (int lead = 0; lead < 256; ++lead) {
        if (table.kinds[1][lead] != CharKind::lead) continue;
        if (leads == 2) return false;
        const CharAction* row = table.lead_actions[lead];
        for (unsigned second = 0; second < 256; ++second) {
            ActionKind kind = row[second].kind;
            if (kind == ActionKind::copy) continue;
            if (second < trail_low || second >= trail_low + trail_count) return false;
            unsigned bit = second - trail_low;
            auto mask = static_cast<unsigned char>(1u << (bit % 8));
            scan.trails[1][leads][bit / 8] |= mask;
            if (kind == ActionKind::copy_stop) continue;
            scan.trails[0][leads][bit / 8] |= mask;
            if (kind == ActionKind::blank_like) {
                if (blank_like_lead >= 0 && blank_like_lead != lead) return false;
                blank_like_lead = lead;
            }
        }
        scan.leads[leads++] = static_cast<unsigned char>(lead);
    }
    if (leads == 0) scan.leads[0] = 0x81;  // no such lead: its empty bitmaps find nothing
    if (leads < 2) {
        scan.leads[1] = scan.leads[0];
        std::memcpy(scan.trails[0][1], scan.trails[0][0], 16);
        std::memcpy(scan.trails[1][1], scan.trails[1][0], 16);
    }
    // Without blank-like characters, LF stands in: it already ends runs of blanks.
    scan.blank_like_lead =
        static_cast<unsigned char>(blank_like_lead >= 0 ? blank_like_lead : '\n');
    return true;
}

#ifdef COLFIT_HAVE_AVX2_KERNEL

#define COLFIT_AVX2 __attribute__((target("avx2,bmi,lzcnt")))

// Bytes in [low, high] (unsigned), in two instructions: x - low + 0x80 compares as a signed
// byte below high - low - 0x7F exactly when x - low is at most high - low.
COLFIT_AVX2 inline __m256i in_range(__m256i x, unsigned char low, unsigned char high) {
    __m256i shifted = _mm256_add_epi8(x, _mm256_set1_epi8(static_cast<char>(0x80 - low)));
    return _mm256_cmpgt_epi8(_mm256_set1_epi8(static_cast<char>(high - low - 0x7F)), shifted);
}

COLFIT_AVX2 inline std::uint64_t bits_of(__m256i low_half, __m256i high_half) {
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(low_half)) |
           static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(high_half)))
               << 32;
}

// The byte classes of one half block (32 bytes) that the block test needs.
struct HalfClasses {
    __m256i lead;       // lead bytes, whether or not they begin a character here
    __m256i blank;      // 0x20
    __m256i line_end;   // LF
    __m256i run_stop;   // LF, CR and the lead of the blank-like characters
    __m256i attention;  // one-byte characters with a rule; leads of double-byte ones
};

struct KernelConstants {
    __m256i trails_a, trails_b;  // bitmaps of second bytes, in both lanes
    __m256i bit_of;              // 1 << (n % 8) for n = 0..15
    __m256i lead_a, lead_b, blank_like_lead;
    unsigned char rule_low, rule_high;
};

COLFIT_AVX2 inline HalfClasses classify(const KernelConstants& k, const unsigned char* at) {
    __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 1));
    HalfClasses h;
    h.lead = _mm256_or_si256(in_range(bytes, 0x81, 0x9F), in_range(bytes, 0xE0, 0xFC));
    h.blank = _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(' '));
    h.line_end = _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('\n'));
    h.run_stop = _mm256_or_si256(
        _mm256_or_si256(h.line_end, _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('\r'))),
        _mm256_cmpeq_epi8(bytes, k.blank_like_lead));

    // Second bytes 0x40 to 0xBF index the bitmaps (byte (t - 0x40) / 8, bit (t - 0x40) % 8);
    // outside that range the index has its top bit set and the lookup gives 0.
    __m256i offset = _mm256_sub_epi8(next, _mm256_set1_epi8(static_cast<char>(trail_low)));
    __m256i index =
        _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi16(offset, 3), _mm256_set1_epi8(0x0F)),
                        _mm256_and_si256(offset, _mm256_set1_epi8(static_cast<char>(0x80))));
    __m256i bit = _mm256_shuffle_epi8(k.bit_of, _mm256_and_si256(offset, _mm256_set1_epi8(7)));
    __m256i row = _mm256_or_si256(_mm256_and_si256(_mm256_cmpeq_epi8(bytes, k.lead_a),
                                                   _mm256_shuffle_epi8(k.trails_a, index)),
                                  _mm256_and_si256(_mm256_cmpeq_epi8(bytes, k.lead_b),
                                                   _mm256_shuffle_epi8(k.trails_b, index)));
    __m256i pair_rule = _mm256_cmpeq_epi8(_mm256_and_si256(row, bit), bit);
    h.attention = _mm256_or_si256(pair_rule, in_range(bytes, k.rule_low, k.rule_high));
    return h;
}

// The first blank of the run of blanks that contains the blank at bit end.
inline unsigned run_start(std::uint64_t blanks, unsigned end) {
    std::uint64_t run_starts = blanks & ~(blanks << 1) & (~0ULL >> (63 - end));
    return 63 - static_cast<unsigned>(__builtin_clzll(run_starts));
}

// The first blank of the first run of blanks that a plain copy must not take because it
// reaches a line end, a CR or a blank-like character (the converter decides those); 64 when
// there is none. A run that goes on past the block is judged with the next block.
inline unsigned first_unsafe_run(std::uint64_t blanks, std::uint64_t stops, unsigned char after,
                                 unsigned char blank_like_lead) {
    bool after_stops = after == '\n' || after == '\r' || after == blank_like_lead;
    std::uint64_t next_blank = (blanks >> 1) | (static_cast<std::uint64_t>(after == ' ') << 63);
    std::uint64_t next_stop = (stops >> 1) | (static_cast<std::uint64_t>(after_stops) << 63);
    std::uint64_t unsafe = blanks & ~next_blank & next_stop;
    if (unsafe == 0) return 64;
    unsigned end = static_cast<unsigned>(__builtin_ctzll(unsafe));
    return run_start(blanks, end);
}

template <bool columns_agree>
COLFIT_AVX2 ScanStop scan_blocks(const PlainScan& scan, const unsigned char* in,
                                 const unsigned char* in_end, unsigned char* out,
                                 const unsigned char* out_limit, bool align, bool punct) {
    // A run of blanks started behind a full stop or comma while the columns agree writes no
    // blanks when it ends, and goes on or is dropped exactly as one that starts later: the
    // full stop and comma are plain then.
    const bool stops = punct && !columns_agree;
    KernelConstants k;
    k.trails_a = _mm256_broadcastsi128_si256(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(scan.trails[stops][0])));
    k.trails_b = _mm256_broadcastsi128_si256(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(scan.trails[stops][1])));
    k.bit_of = _mm256_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4,
                                8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128);
    k.lead_a = _mm256_set1_epi8(static_cast<char>(scan.leads[0]));
    k.lead_b = _mm256_set1_epi8(static_cast<char>(scan.leads[1]));
    k.blank_like_lead = _mm256_set1_epi8(static_cast<char>(scan.blank_like_lead));
    k.rule_low = scan.rule_low;
    k.rule_high = scan.rule_high;

    while (in_end - in >= scan_window && out <= out_limit) {
        HalfClasses low = classify(k, in);
        HalfClasses high = classify(k, in + 32);

        std::uint64_t lead_starts = leads_beginning_characters(bits_of(low.lead, high.lead));
        std::uint64_t starts = ~(lead_starts << 1);
        std::uint64_t stop = bits_of(low.attention, high.attention) & starts;
        // The characters of this block end at limit: a character that begins at byte 63 ends
        // in the next block, and so may a run of blanks.
        unsigned limit = 64 - static_cast<unsigned>(lead_starts >> 63);
        if (columns_agree) {
            if (align) {
                std::uint64_t blanks = bits_of(low.blank, high.blank) & starts;
                unsigned first = first_unsafe_run(blanks, bits_of(low.run_stop, high.run_stop),
                                                  in[64], scan.blank_like_lead);
                if (first < 64) stop |= 1ULL << first;
                // A run of blanks that goes on past the block is left to the next block,
                // or to the converter when it fills this one.
                if ((blanks >> 63) != 0 && in[64] == ' ') {
                    limit = run_start(blanks, 63);
                    if (limit == 0) stop |= 1;
                }
            }
        } else {
            __m256i low_work = align ? _mm256_or_si256(low.line_end, low.blank) : low.line_end;
            __m256i high_work = align ? _mm256_or_si256(high.line_end, high.blank) : high.line_end;
            stop |= bits_of(low_work, high_work) & starts;
        }

        // The block goes out whole; only the bytes up to the first stop count.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32),
                            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 32)));
        unsigned first_stop = stop != 0 ? static_cast<unsigned>(__builtin_ctzll(stop)) : 64;
        if (first_stop < limit || limit == 0) {
            in += first_stop;
            out += first_stop;
            break;
        }
        in += limit;
        out += limit;
    }
    return {in, out};
}

#endif

}  // namespace

void build_plain_scan(PlainScan& scan, const CharTable& table) {
    PlainScan derived;
    bool fits = derive_plain_scan(derived, table);
    scan = derived;
    scan.usable = fits && processor_has_kernel();
}

ScanStop scan_plain(const PlainScan& scan, const unsigned char* in, const unsigned char* in_end,
                    unsigned char* out, const unsigned char* out_limit, bool columns_agree,
                    bool align, bool punct) {
#ifdef COLFIT_HAVE_AVX2_KERNEL
    if (columns_agree) return scan_blocks<true>(scan, in, in_end, out, out_limit, align, punct);
    return scan_blocks<false>(scan, in, in_end, out, out_limit, align, punct);
#else
    (void)scan, (void)in_end, (void)out_limit, (void)columns_agree, (void)align, (void)punct;
    return {in, out};
#endif
}
