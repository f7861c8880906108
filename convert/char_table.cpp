// SPDX-License-Identifier: MIT
#include "convert/char_table.hpp"

#include <cstring>
#include <initializer_list>

#include "base/bytes.hpp"

namespace {

OutputText text_of(const RuleText& entry) {
    if (entry.text == nullptr) return OutputText{};
    return output_text(reinterpret_cast<const unsigned char*>(entry.text), std::strlen(entry.text),
                       entry.width);
}

RuleAction rule_of(const WidthRule& row) {
    RuleAction rule{};
    rule.replacement = text_of(row.replacement);
    rule.voiced = text_of(row.voiced);
    rule.semi_voiced = text_of(row.semi_voiced);
    rule.source_width = row.source.width;
    const char* text = row.replacement.text;
    rule.blank_like = text[0] == ' ' && text[1] == ' ';
    rule.stop_or_comma = text[0] != '\0' && is_stop_or_comma(static_cast<unsigned char>(text[0]),
                                                             static_cast<unsigned char>(text[1]));
    return rule;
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
    StreamTable& stream = table.stream;
    // Start again from no rules at all.
    for (int row = 0; row < table.rows_used; ++row) {
        for (CharAction& action : table.pair_actions[row]) action = CharAction{};
    }
    for (CharAction& action : stream.single_actions) action = CharAction{};
    std::memset(table.lead_rows, 0, sizeof table.lead_rows);
    table.rows_used = 1;

    for (std::size_t i = 0; rules.rows[i].source.text != nullptr; ++i)
        stream.rules[i + 1] = rule_of(rules.rows[i]);

    // A character has a rule only if it is the source of a row, so asking find_rule about every
    // source answers for all characters; find_rule decides which row a character gets.
    for (std::size_t i = 0; rules.rows[i].source.text != nullptr; ++i) {
        const char* source = rules.rows[i].source.text;
        auto first = static_cast<unsigned char>(source[0]);
        auto second = static_cast<unsigned char>(first == 0 ? 0 : source[1]);
        const std::uint8_t code = code_of(rules, find_rule(rules, first, second));
        CharAction action = action_of(stream.rules[code], code);
        if (is_sjis_lead(first)) {
            lead_row(table, first)[second] = action;
        } else if (second == 0) {
            stream.single_actions[first] = action;
        }
        // A two-byte source whose first byte is no lead byte is never read as one character.
    }

    // The ideographic full stop and comma start a run under opt_punct_align when copied.
    for (unsigned char second : {0x41, 0x42}) {
        CharAction& action = lead_row(table, 0x81)[second];
        if (action.code == 0) action.kind = ActionKind::copy_stop;
    }

    CharKind by_byte[256];
    for (int b = 0; b < 256; ++b) {
        auto byte = static_cast<unsigned char>(b);
        table.lead_actions[b] = table.pair_actions[table.lead_rows[b]];
        by_byte[b] = CharKind::plain;
        if (is_sjis_lead(byte)) {
            by_byte[b] = table.lead_rows[b] != 0 ? CharKind::lead : CharKind::lead_plain;
        } else if (stream.single_actions[b].code != 0) {
            by_byte[b] = CharKind::single;
        }
    }
    fill_kinds(stream, by_byte);
    stream.voiced_code = mark_code(stream.single_actions[voiced_mark].code);
    stream.semi_voiced_code = mark_code(stream.single_actions[semi_voiced_mark].code);
}
