// SPDX-License-Identifier: MIT
// The plain scans and block converters of the x86-64 instruction sets, one file for each set
// (sse2.cpp, avx2.cpp, avx512.cpp); paths.cpp puts them together into the paths. Each function is
// compiled for its instructions and may only run where the processor has them.
#pragma once

#include "convert/block_convert.hpp"
#include "convert/euc_jp_table.hpp"
#include "convert/plain_scan.hpp"
#include "convert/utf8_blocks.hpp"
#include "convert/utf8_rules.hpp"

// SSE2, which every x86-64 processor has.
ScanStop shift_jis_scan_sse2(const PlainScan& scan, const unsigned char* in,
                             const unsigned char* in_end, unsigned char* out,
                             const unsigned char* out_limit, const ScanOptions& options);
ScanStop utf8_scan_sse2(const Utf8Rules& rules, const unsigned char* in,
                        const unsigned char* in_end, unsigned char* out,
                        const unsigned char* out_limit, const ScanOptions& options);
ScanStop euc_jp_scan_sse2(const EucJpTable& table, const unsigned char* in,
                          const unsigned char* in_end, unsigned char* out,
                          const unsigned char* out_limit, const ScanOptions& options);

// AVX2 (with BMI, BMI2, LZCNT and POPCNT).
ScanStop shift_jis_scan_avx2(const PlainScan& scan, const unsigned char* in,
                             const unsigned char* in_end, unsigned char* out,
                             const unsigned char* out_limit, const ScanOptions& options);
ScanStop utf8_scan_avx2(const Utf8Rules& rules, const unsigned char* in,
                        const unsigned char* in_end, unsigned char* out,
                        const unsigned char* out_limit, const ScanOptions& options);
ScanStop euc_jp_scan_avx2(const EucJpTable& table, const unsigned char* in,
                          const unsigned char* in_end, unsigned char* out,
                          const unsigned char* out_limit, const ScanOptions& options);
BlockResult shift_jis_blocks_avx2(const BlockTables& tables, BlockCursor cursor,
                                  const unsigned char* in_end, const unsigned char* in_stop,
                                  const unsigned char* out_limit, const BlockOptions& options);
BlockResult utf8_blocks_avx2(const Utf8BlockTables& tables, BlockCursor cursor,
                             const unsigned char* in_end, const unsigned char* in_stop,
                             const unsigned char* out_limit, const BlockOptions& options);

// AVX-512 (F, BW, VL, VBMI, VBMI2, VPOPCNTDQ), the attribute its code is compiled with.
#define COLFIT_AVX512                                                              \
    __attribute__((                                                                \
        target("avx512f,avx512bw,avx512vl,avx512vbmi,avx512vbmi2,avx512vpopcntdq," \
               "bmi,bmi2,lzcnt,popcnt")))
BlockResult shift_jis_blocks_avx512(const BlockTables& tables, BlockCursor cursor,
                                    const unsigned char* in_end, const unsigned char* in_stop,
                                    const unsigned char* out_limit, const BlockOptions& options);
BlockResult utf8_blocks_avx512(const Utf8BlockTables& tables, BlockCursor cursor,
                               const unsigned char* in_end, const unsigned char* in_stop,
                               const unsigned char* out_limit, const BlockOptions& options);
// The same with the run ends of a block written by a vector scan (convert/x86/avx512_run_ends.hpp).
BlockResult shift_jis_blocks_avx512_scan(const BlockTables& tables, BlockCursor cursor,
                                         const unsigned char* in_end, const unsigned char* in_stop,
                                         const unsigned char* out_limit,
                                         const BlockOptions& options);
BlockResult utf8_blocks_avx512_scan(const Utf8BlockTables& tables, BlockCursor cursor,
                                    const unsigned char* in_end, const unsigned char* in_stop,
                                    const unsigned char* out_limit, const BlockOptions& options);
