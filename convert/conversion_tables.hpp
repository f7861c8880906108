// SPDX-License-Identifier: MIT
// The conversion tables: everything the converters look up, built once for a choice of the
// parentheses form and the encoding from the built-in rows, and read only from then on. Each
// value owns its rows, so values for both forms convert side by side.
#pragma once

#include "base/text_encoding.hpp"
#include "convert/block_convert.hpp"
#include "convert/char_table.hpp"
#include "convert/plain_scan.hpp"
#include "convert/rule_index.hpp"
#include "convert/utf8_rules.hpp"

// What the tables are built for.
struct TableChoice {
    bool wide_paren = true;  // the full-width parentheses keep two columns (opt_wide_paren)
    TextEncoding encoding = TextEncoding::shift_jis;  // of the text read and written
};

// Built in place and never copied: the index and the per-character lookup point into the value.
struct ConversionTables {
    TableChoice choice;
    RuleSet rules;  // the rows of the parentheses form, and their index
    // Built for Shift-JIS only: the converter's per-character lookup, and the plain scan's and
    // the block converter's views of it.
    CharTable chars;
    PlainScan scan;
    BlockTables blocks;
    // Built for UTF-8 only: the rules in UTF-8.
    Utf8Rules utf8;
};

// Builds the tables for choice into tables, which the caller provides zeroed (static storage,
// or value-initialised) and reads only from then on; the driver lends static storage, so that the
// tables take no memory that may run out once the program has started. Ends the process through
// fatal_cant when the rows cannot be made into them (narrow_parentheses, build_utf8_rules).
void build_conversion_tables(ConversionTables& tables, const TableChoice& choice);
