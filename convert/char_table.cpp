#include "convert/char_table.hpp"

#include <cstring>
#include <initializer_list>

#include "convert/rule_index.hpp"
#include "convert/sjis.hpp"

CharTable char_table;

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

RuleAction action_of(const WidthRule& row) {
    RuleAction action{};
    action.replacement = output_text(row.replacement);
    action.voiced = output_text(row.voiced);
    action.semi_voiced = output_text(row.semi_voiced);
    action.source_width = row.source.width;
    action.kana = action.voiced.present || action.semi_voiced.present;
    const char* text = row.replacement.text;
    action.blank_like = text[0] == ' ' && text[1] == ' ';
    action.stop_or_comma = text[0] != '\0' && is_stop_or_comma(static_cast<unsigned char>(text[0]),
                                                                static_cast<unsigned char>(text[1]));
    return action;
}

std::uint8_t code_of(const WidthRule* row) {
    return row == nullptr ? no_rule : static_cast<std::uint8_t>(row - rule_table + 1);
}

// The row of pair_codes that holds the characters of a lead byte, taken when first needed.
std::uint8_t lead_row(unsigned char lead) {
    CharTable& table = char_table;
    if (table.lead_rows[lead] == 0) table.lead_rows[lead] = static_cast<std::uint8_t>(table.rows_used++);
    return table.lead_rows[lead];
}

}  // namespace

void build_char_table() {
    CharTable& table = char_table;

    // Start again from no rules at all.
    for (int row = 0; row < table.rows_used; ++row) std::memset(table.pair_codes[row], 0, 256);
    std::memset(table.lead_rows, 0, sizeof table.lead_rows);
    std::memset(table.single_codes, 0, sizeof table.single_codes);
    table.rows_used = 1;

    // A character has a rule only if it is the source of a row, so asking find_rule about every
    // source answers for all characters; find_rule decides which row a character gets.
    for (std::size_t i = 0; rule_table[i].source.text != nullptr; ++i) {
        table.actions[i + 1] = action_of(rule_table[i]);
        const char* source = rule_table[i].source.text;
        auto first = static_cast<unsigned char>(source[0]);
        auto second = static_cast<unsigned char>(first == 0 ? 0 : source[1]);
        std::uint8_t code = code_of(find_rule(first, second));
        if (is_sjis_lead(first)) {
            table.pair_codes[lead_row(first)][second] = code;
        } else if (second == 0) {
            table.single_codes[first] = code;
        }
        // A two-byte source whose first byte is no lead byte is never read as one character.
    }

    // The ideographic full stop and comma start a run under opt_punct_align when copied.
    for (unsigned char second : {0x41, 0x42}) {
        std::uint8_t& code = table.pair_codes[lead_row(0x81)][second];
        if (code == no_rule) code = stop_or_comma_code;
    }

    for (int align = 0; align < 2; ++align) {
        for (int b = 0; b < 256; ++b) {
            CharKind kind = CharKind::plain;
            if (is_sjis_lead(static_cast<unsigned char>(b))) {
                kind = table.lead_rows[b] != 0 ? CharKind::lead : CharKind::lead_plain;
            } else if (table.single_codes[b] != no_rule) {
                kind = CharKind::rule;
            } else if (b == ' ' && align == 1) {
                kind = CharKind::blank;
            } else if (b == '\n') {
                kind = CharKind::newline;
            }
            table.kinds[align][b] = kind;
        }
    }
}
