// SPDX-License-Identifier: MIT
#include "convert/euc_jp_table.hpp"

#include <cstring>
#include <initializer_list>

#include "base/fatal.hpp"

namespace {

// Turns the rule rows into the lookups that the stream algorithm and the plain scan read for
// EUC-JP. One pass moves each row's texts to EUC-JP and files its action under the source; the
// lead pointers, scan bitmaps, byte kinds and mark codes are derived from the result, so they must
// follow it. A row that cannot be moved, or a lead byte for which no row is left, ends in
// fatal_cant.
OutputText text_of(const EucJpText& text) {
    return text.present ? output_text(text.bytes, text.length, text.width) : OutputText{};
}

bool begins_with_stop_or_comma(const EucJpText& text) {
    return text.length >= 2 && text.bytes[0] == 0xA1 &&
           (text.bytes[1] == euc_jp_comma || text.bytes[1] == euc_jp_full_stop);
}

}  // namespace

void build_euc_jp_table(EucJpTable& table, const RuleSet& set) {
    std::memset(&table, 0, sizeof table);
    StreamTable& stream = table.stream;
    std::uint8_t lead_rows[256] = {};
    // Row 0 is never handed out: it stays zeroed for the bytes without rules, so 0 in lead_rows
    // can mean that no row was taken.
    int rows_used = 1;
    // The row of a lead byte, taken when first needed.
    const auto row_of = [&](unsigned char lead, const char* source_text) {
        if (lead_rows[lead] == 0) {
            if (rows_used == euc_jp_max_rows) fatal_cant("index", source_text, 1);
            lead_rows[lead] = static_cast<std::uint8_t>(rows_used++);
        }
        return table.pair_actions[lead_rows[lead]];
    };

    CharKind by_byte[256];
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<unsigned char>(b);
        const bool lead =
            is_euc_jp_byte(byte) || byte == euc_jp_kana_lead || byte == euc_jp_x0212_lead;
        by_byte[b] = lead ? CharKind::lead : CharKind::plain;
    }
    table.scan_fits = true;
    for (std::size_t i = 0; i < rule_count && set.rows[i].source.text != nullptr; ++i) {
        const WidthRule& row = set.rows[i];
        // Code 0 means no rule, so the first row gets code 1; the tests for a free entry below
        // rely on this.
        const auto code = static_cast<std::uint8_t>(i + 1);
        if (!has_euc_jp_form(row)) fatal_cant("move", row.source.text, 1);
        const EucJpRule& moved = table.rules[code] = euc_jp_rule(row);
        RuleAction& rule = stream.rules[code];
        rule.replacement = text_of(moved.replacement);
        rule.voiced = text_of(moved.voiced);
        rule.semi_voiced = text_of(moved.semi_voiced);
        rule.source_width = moved.source.width;
        rule.blank_like = moved.replacement.bytes[0] == ' ' && moved.replacement.bytes[1] == ' ';
        rule.stop_or_comma = begins_with_stop_or_comma(moved.replacement);
        const CharAction action = action_of(rule, code);
        // The first row for a source wins, as find_rule takes the first row of its chain.
        const unsigned char* source = moved.source.bytes;
        if (moved.source.length == 1) {
            if (stream.single_actions[source[0]].code == 0)
                stream.single_actions[source[0]] = action;
            by_byte[source[0]] = CharKind::single;
            // The scan's bitmaps cover two-byte characters only, so a one-byte source rules the
            // scan out.
            table.scan_fits = false;
        } else if (moved.source.length == 2) {
            CharAction& entry = row_of(source[0], row.source.text)[source[1]];
            if (entry.code == 0) entry = action;
        }
        // No Shift-JIS text moves to a character of three bytes.
    }

    // The ideographic full stop and comma start a run under opt_punct_align when copied.
    for (unsigned char second : {euc_jp_comma, euc_jp_full_stop}) {
        CharAction& action = row_of(0xA1, "\xA1\xA3")[second];
        if (action.code == 0) action.kind = ActionKind::copy_stop;
    }

    int leads_found = 0;
    for (int b = 0; b < 256; ++b) {
        table.lead_actions[b] = table.pair_actions[lead_rows[b]];
        if (lead_rows[b] == 0 || !is_euc_jp_byte(static_cast<unsigned char>(b))) continue;
        // rule_leads has room for two leads; a third turns the scan off.
        if (leads_found == 2) table.scan_fits = false;
        if (leads_found < 2) table.rule_leads[leads_found++] = static_cast<unsigned char>(b);
    }
    // 0xA1 has a row by now, so at least one lead was found; a lone one fills both slots.
    if (leads_found == 1) table.rule_leads[1] = table.rule_leads[0];
    for (int punct = 0; punct < 2; ++punct) {
        for (int lead = 0; lead < 2; ++lead) {
            const CharAction* row = table.lead_actions[table.rule_leads[lead]];
            for (int second = 0x80; second < 0x100; ++second) {
                const ActionKind kind = row[second].kind;
                // A copied stop or comma is marked only in the set for punct 1.
                if (kind == ActionKind::copy || (kind == ActionKind::copy_stop && punct == 0))
                    continue;
                const int bit = second - 0x80;
                // One bit per second byte from 0x80 up: 0xA3 gives bit 35, which is mask 0x08 in
                // byte 4.
                table.scan_trails[punct][lead][bit >> 3] |=
                    static_cast<unsigned char>(1 << (bit & 7));
            }
        }
    }
    fill_kinds(stream, by_byte);
    // Both half-width marks are 0x8E and a second byte, so their codes come from that lead's row,
    // once lead_actions is set.
    const CharAction* kana = table.lead_actions[euc_jp_kana_lead];
    stream.voiced_code = mark_code(kana[0xDE].code);
    stream.semi_voiced_code = mark_code(kana[0xDF].code);
}
