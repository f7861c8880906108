// SPDX-License-Identifier: MIT
#include "convert/char_table.hpp"

#include <cstring>
#include <initializer_list>

#include "base/bytes.hpp"

namespace {

OutputText output_text(const RuleText& entry) {
    OutputText out{};
    if (entry.text == nullptr) return out;
    out.present = true;
    out.length = static_cast<std::uint16_t>(std::strlen(entry.text));
    out.width = entry.width;
    out.bytes = reinterpret_cast<const unsigned char*>(entry.text);
    if (out.length <= sizeof out.padded) std::memcpy(out.padded, entry.text, out.length);
    return out;
}

RuleAction rule_of(const WidthRule& row) {
    RuleAction rule{};
    rule.replacement = output_text(row.replacement);
    rule.voiced = output_text(row.voiced);
    rule.semi_voiced = output_text(row.semi_voiced);
    rule.source_width = row.source.width;
    const char* text = row.replacement.text;
    rule.blank_like = text[0] == ' ' && text[1] == ' ';
    rule.stop_or_comma = text[0] != '\0' && is_stop_or_comma(static_cast<unsigned char>(text[0]),
                                                             static_cast<unsigned char>(text[1]));
    return rule;
}

// The action of a character whose rule is code (0: none).
CharAction action_of(const CharTable& table, std::uint8_t code) {
    CharAction action{};
    action.code = code;
    if (code == 0) return action;  // copy
    const RuleAction& rule = table.rules[code];
    int gap = rule.source_width - rule.replacement.width;
    if (rule.voiced.present || rule.semi_voiced.present) {
        action.kind = ActionKind::kana;
    } else if (rule.blank_like) {
        action.kind = ActionKind::blank_like;
    } else if (rule.replacement.length > sizeof action.bytes || gap < -128 || gap > 127) {
        action.kind = ActionKind::long_text;
    } else {
        action.kind = rule.stop_or_comma ? ActionKind::text_stop : ActionKind::text;
        action.length = static_cast<std::uint8_t>(rule.replacement.length);
        action.gap = static_cast<std::int8_t>(gap);
        std::memcpy(action.bytes, rule.replacement.padded, sizeof action.bytes);
    }
    return action;
}

std::uint8_t code_of(const RuleSet& rules, const WidthRule* row) {
    return row == nullptr ? 0 : static_cast<std::uint8_t>(row - rules.rows + 1);
}

// The row of pair_actions that holds the characters of a lead byte, taken when first needed.
CharAction* lead_row(CharTable& table, unsigned char lead) {
    if (table.lead_rows[lead] == 0)
        table.lead_rows[lead] = static_cast<std::uint8_t>(table.rows_used++);
    return table.pair_actions[table.lead_rows[lead]];
}

}  // namespace

void build_char_table(CharTable& table, const RuleSet& rules) {
    // Start again from no rules at all.
    for (int row = 0; row < table.rows_used; ++row) {
        for (CharAction& action : table.pair_actions[row]) action = CharAction{};
    }
    for (CharAction& action : table.single_actions) action = CharAction{};
    std::memset(table.lead_rows, 0, sizeof table.lead_rows);
    table.rows_used = 1;

    for (std::size_t i = 0; rules.rows[i].source.text != nullptr; ++i)
        table.rules[i + 1] = rule_of(rules.rows[i]);

    // A character has a rule only if it is the source of a row, so asking find_rule about every
    // source answers for all characters; find_rule decides which row a character gets.
    for (std::size_t i = 0; rules.rows[i].source.text != nullptr; ++i) {
        const char* source = rules.rows[i].source.text;
        auto first = static_cast<unsigned char>(source[0]);
        auto second = static_cast<unsigned char>(first == 0 ? 0 : source[1]);
        CharAction action = action_of(table, code_of(rules, find_rule(rules, first, second)));
        if (is_sjis_lead(first)) {
            lead_row(table, first)[second] = action;
        } else if (second == 0) {
            table.single_actions[first] = action;
        }
        // A two-byte source whose first byte is no lead byte is never read as one character.
    }

    // The ideographic full stop and comma start a run under opt_punct_align when copied.
    for (unsigned char second : {0x41, 0x42}) {
        CharAction& action = lead_row(table, 0x81)[second];
        if (action.code == 0) action.kind = ActionKind::copy_stop;
    }

    for (int b = 0; b < 256; ++b) {
        auto byte = static_cast<unsigned char>(b);
        table.lead_actions[b] = table.pair_actions[table.lead_rows[b]];
        for (int align = 0; align < 2; ++align) {
            CharKind kind = CharKind::plain;
            if (is_sjis_lead(byte)) {
                kind = table.lead_rows[b] != 0 ? CharKind::lead : CharKind::lead_plain;
            } else if (table.single_actions[b].code != 0) {
                kind = CharKind::single;
            } else if (b == ' ' && align == 1) {
                kind = CharKind::blank;
            } else if (b == '\n') {
                kind = CharKind::newline;
            }
            table.kinds[align][b] = kind;
        }
    }
}
