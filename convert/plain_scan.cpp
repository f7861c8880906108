// SPDX-License-Identifier: MIT
#include "convert/plain_scan.hpp"

#include <cstdint>
#include <cstring>

#include "convert/char_table.hpp"

namespace {

constexpr unsigned trail_low = scan_trail_low;
constexpr unsigned trail_count = 0x80;

// The scan tests a few byte classes at once; it fits when the rules use no more than it can
// test: one range of one-byte characters with rules, at most two lead bytes with rules (their
// second bytes in 0x40 to 0xBF), blank-like characters under one lead byte only, and blank,
// LF and CR without rules of their own.
bool derive_plain_scan(PlainScan& scan, const CharTable& table) {
    scan = PlainScan{};

    int low = -1, high = -1;
    for (int b = 0; b < 256; ++b) {
        if (table.stream.kinds[1][b] != CharKind::single) continue;
        if (table.stream.single_actions[b].kind == ActionKind::blank_like) return false;
        if (low < 0) low = b;
        high = b;
    }
    if (low < 0) {
        low = high = 0x81;  // no such character: test a lead byte, which never stands alone
    } else {
        for (int b = low; b <= high; ++b) {
            if (table.stream.kinds[1][b] != CharKind::single) return false;
        }
    }
    scan.rule_low = static_cast<unsigned char>(low);
    scan.rule_high = static_cast<unsigned char>(high);
    if (table.stream.kinds[1][0x20] != CharKind::blank ||
        table.stream.kinds[1][0x0A] != CharKind::newline ||
        table.stream.kinds[1][0x0D] != CharKind::plain)
        return false;

    int leads = 0;
    int blank_like_lead = -1;
    for (int lead = 0; lead < 256; ++lead) {
        if (table.stream.kinds[1][lead] != CharKind::lead) continue;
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

}  // namespace

void build_plain_scan(PlainScan& scan, const CharTable& table) {
    PlainScan derived;
    bool fits = derive_plain_scan(derived, table);
    scan = derived;
    scan.usable = fits;
}
