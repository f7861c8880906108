// SPDX-License-Identifier: MIT
// The plain scans of the aarch64 instruction sets, one file for each set (neon.cpp); paths.cpp
// puts them together into the paths. NEON is part of every aarch64 processor, so nothing here
// asks the processor first.
#pragma once

#include "convert/euc_jp_table.hpp"
#include "convert/plain_scan.hpp"
#include "convert/utf8_rules.hpp"

// NEON (Advanced SIMD).
ScanStop shift_jis_scan_neon(const PlainScan& scan, const unsigned char* in,
                             const unsigned char* in_end, unsigned char* out,
                             const unsigned char* out_limit, const ScanOptions& options);
ScanStop utf8_scan_neon(const Utf8Rules& rules, const unsigned char* in,
                        const unsigned char* in_end, unsigned char* out,
                        const unsigned char* out_limit, const ScanOptions& options);
ScanStop euc_jp_scan_neon(const EucJpTable& table, const unsigned char* in,
                          const unsigned char* in_end, unsigned char* out,
                          const unsigned char* out_limit, const ScanOptions& options);
