// SPDX-License-Identifier: MIT
#include "convert/conversion_tables.hpp"

// Builds the rule set first, because the lookups of each encoding are derived from its rows. Only
// the chosen encoding's member is then filled; the others stay as the caller left them.
void build_conversion_tables(ConversionTables& tables, const TableChoice& choice) {
    tables.choice = choice;
    build_rule_set(tables.rules, choice.wide_paren);
    switch (choice.encoding) {
        case TextEncoding::shift_jis: {
            ShiftJisTables& t = tables.shift_jis;
            build_char_table(t.chars, tables.rules);
            // The scan and block tables are both derived from chars, so it must be complete.
            build_plain_scan(t.scan, t.chars);
            build_block_tables(t.blocks, t.chars);
            break;
        }
        case TextEncoding::utf8:
            build_utf8_rules(tables.utf8.rules, tables.rules);
            build_utf8_table(tables.utf8.chars, tables.utf8.rules);
            build_utf8_block_tables(tables.utf8.blocks, tables.utf8.chars);
            break;
        case TextEncoding::euc_jp:
            build_euc_jp_table(tables.euc_jp, tables.rules);
            break;
    }
}
