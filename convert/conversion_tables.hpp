// SPDX-License-Identifier: MIT
// The conversion tables: everything the converters look up, built once for a choice of the
// parentheses form and the encoding from the built-in rows, and read only from then on. Each
// value owns its rows, so values for both forms convert side by side.
#pragma once

#include "base/text_encoding.hpp"
#include "convert/block_convert.hpp"
#include "convert/char_table.hpp"
#include "convert/euc_jp_table.hpp"
#include "convert/plain_scan.hpp"
#include "convert/rule_index.hpp"
#include "convert/utf8_blocks.hpp"
#include "convert/utf8_rules.hpp"

// What the tables are built for.
struct TableChoice {
    bool wide_paren = true;  // the full-width parentheses keep two columns (opt_wide_paren)
    TextEncoding encoding = TextEncoding::shift_jis;  // of the text read and written
};

// The tables of Shift-JIS text: the per-character lookup, and the plain scan's and the block
// converter's views of it.
struct ShiftJisTables {
    CharTable chars;
    PlainScan scan;
    BlockTables blocks;
};

// The tables of UTF-8 text: the rules in UTF-8 (which the plain scan reads too), the
// per-character lookup made from them, and the block converter's view of that.
struct Utf8Tables {
    Utf8Rules rules;
    Utf8Table chars;
    Utf8BlockTables blocks;
};

// Built in place and never copied: the index and the lookups point into the value. The
// Shift-JIS tables stand first: at the value's own address, the stream algorithm's loop needs
// one register less for them (0.5% fewer instructions by callgrind on dense text).
struct ConversionTables {
    ShiftJisTables shift_jis;  // built for Shift-JIS only
    Utf8Tables utf8;           // built for UTF-8 only
    EucJpTable euc_jp;         // built for EUC-JP only: the rules in EUC-JP and their lookup
    RuleSet rules;             // the rows of the parentheses form, and their index
    TableChoice choice;
};

// Builds the tables for choice into tables, which the caller provides zeroed (static storage,
// or value-initialised) and reads only from then on; the driver lends static storage, so that
// the tables take no memory that may run out once the program has started. Ends the process
// through fatal_cant when the rows cannot be made into them (narrow_parentheses,
// build_utf8_rules).
void build_conversion_tables(ConversionTables& tables, const TableChoice& choice);
