// SPDX-License-Identifier: MIT
#include "convert/conversion_tables.hpp"

void build_conversion_tables(ConversionTables& tables, const TableChoice& choice) {
    tables.choice = choice;
    build_rule_set(tables.rules, choice.wide_paren);
    switch (choice.encoding) {
        case TextEncoding::shift_jis:
        case TextEncoding::euc_jp:
            build_char_table(tables.chars, tables.rules);
            build_plain_scan(tables.scan, tables.chars);
            build_block_tables(tables.blocks, tables.chars);
            break;
        case TextEncoding::utf8:
            build_utf8_rules(tables.utf8, tables.rules);
            break;
    }
}
