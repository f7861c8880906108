#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Throughput of UTF-8 mode on the UTF-8 forms of the two benchmark corpora, beside Shift-JIS
# mode on the corpora themselves and beside the pipeline a user needs without UTF-8 mode
# (iconv to code page 932, colfit, iconv back). Also checks, on both corpora and every option
# set, that UTF-8 mode gives the UTF-8 form of Shift-JIS mode's output. Prints one table.
#
# Usage: bench/utf8.sh [WORK_DIR]        (default: bench/results, which git ignores)
# Environment: COLFIT_CORPUS_SCRIPT, COLFIT_BENCH_MB (default 64), COLFIT_BENCH_RUNS (default
# 10), as for bench/run.sh.
set -euo pipefail

# shellcheck source=bench/mode_setup.sh
source "$(dirname "$0")/mode_setup.sh"

for corpus in real legacy; do
    iconv -f CP932 -t UTF-8 "$work/$corpus.sjis" > "$work/$corpus.utf8"
done

compare_with_shift_jis "UTF-8 mode" UTF-8 UTF-8 utf8
