// SPDX-License-Identifier: MIT
// What each instruction path gives each encoding: its plain scan and its block converter. The
// folder of the processor's instruction sets (convert/x86/) fills the table; a path gives null
// for what it does not have, and scalar gives nothing.
#pragma once

#include "convert/block_convert.hpp"
#include "convert/euc_jp_table.hpp"
#include "convert/plain_scan.hpp"
#include "convert/simd_path.hpp"
#include "convert/utf8_blocks.hpp"
#include "convert/utf8_rules.hpp"

struct PathParts {
    PlainScanner<PlainScan> shift_jis_scan;  // needs PlainScan::usable
    BlockConverter shift_jis_blocks;         // needs BlockTables::usable
    PlainScanner<Utf8Rules> utf8_scan;       // needs Utf8Rules::scan_fits
    Utf8BlockConverter utf8_blocks;          // needs Utf8BlockTables::usable
    PlainScanner<EucJpTable> euc_jp_scan;    // needs EucJpTable::scan_fits
};

// What path gives, for a path the processor runs.
const PathParts& path_parts(SimdPath path);
