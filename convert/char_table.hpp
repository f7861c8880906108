// SPDX-License-Identifier: MIT
// The Shift-JIS per-character lookup, derived from find_rule once the rules are final (after
// narrow_parentheses, for each parentheses form): what find_rule answers by walking a chain, this
// answers with one or two array reads, in the compact form of convert/char_action.hpp.
#pragma once

#include <cstdint>

#include "convert/char_action.hpp"
#include "convert/rule_index.hpp"

inline constexpr int max_lead_rows = 129;  // row 0 for the leads without rules, one per lead

struct CharTable {
    StreamTable stream;                           // kinds, one-byte characters, rules
    const CharAction* lead_actions[256];          // a lead byte's row, by second byte
    CharAction pair_actions[max_lead_rows][256];  // the rows
    std::uint8_t lead_rows[256];                  // row of each lead byte, 0 without rules
    int rows_used;                                // rows filled, row 0 included
};

// The two bytes of the ideographic full stop "。" and comma "、".
constexpr bool is_stop_or_comma(unsigned char first, unsigned char second) {
    return first == 0x81 && (second == 0x42 || second == 0x41);
}

// The Shift-JIS half-width voiced and semi-voiced marks.
inline constexpr unsigned char voiced_mark = 0xDE;
inline constexpr unsigned char semi_voiced_mark = 0xDF;

// Fills table from find_rule over rules and the rows it returns (narrowed or not).
void build_char_table(CharTable& table, const RuleSet& rules);

// The action for the character (first, second) as the converter forms it: second is the byte
// after a lead byte (0 when the input ends there) and 0 for any other byte.
inline const CharAction& char_action(const CharTable& table, unsigned char first,
                                     unsigned char second) {
    CharKind kind = table.stream.kinds[1][first];
    if (kind == CharKind::lead || kind == CharKind::lead_plain)
        return table.lead_actions[first][second];
    return table.stream.single_actions[first];
}
