// SPDX-License-Identifier: MIT
// The EUC-JP per-character lookup, made from the rows of a rule set (after narrow_parentheses,
// for each parentheses form) moved to EUC-JP (convert/euc_jp_rules.hpp), in the compact form of
// convert/char_action.hpp: a row of actions, by second byte, for each lead byte of characters
// with a rule, and one row of copies for every other lead.
#pragma once

#include <cstdint>

#include "base/euc_jp.hpp"
#include "convert/char_action.hpp"
#include "convert/euc_jp_rules.hpp"
#include "convert/rule_index.hpp"

// Rows of pair_actions: row 0 for the leads without rules; the built-in rules use three more
// (0xA1 symbols, 0xA3 letters and digits, 0x8E half-width kana).
inline constexpr int euc_jp_max_rows = 8;

struct EucJpTable {
    StreamTable stream;                             // kinds, one-byte characters, rules
    EucJpRule rules[rule_count + 1];                // the rows in EUC-JP, by rule code; [0] unused
    const CharAction* lead_actions[256];            // a lead byte's row, by second byte
    CharAction pair_actions[euc_jp_max_rows][256];  // the rows
    // The plain scan's view: the lead bytes 0xA1 to 0xFE of the characters that have a rule
    // or start a run of blanks behind them (the same byte twice when there is one), and
    // whether they and the one-byte characters fit it: at most two such leads, and no one-byte
    // character with a rule.
    unsigned char rule_leads[2];
    // Bitmaps over the second bytes 0x80 to 0xFF under each of those leads, bit b of byte i for
    // 0x80 + 8 i + b: the characters that need work; [0] while not re-spacing behind the full
    // stop and comma, [1] while re-spacing behind them too.
    unsigned char scan_trails[2][2][16];
    bool scan_fits;
};

// The EUC-JP ideographic comma "、" and full stop "。": 0xA1 and these.
inline constexpr unsigned char euc_jp_comma = 0xA2;
inline constexpr unsigned char euc_jp_full_stop = 0xA3;

// Fills table from the rows of set. Ends the process through fatal_cant when a row has no
// EUC-JP form or the rows need more lead bytes than the table has rows.
void build_euc_jp_table(EucJpTable& table, const RuleSet& set);
