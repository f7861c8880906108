#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Throughput of EUC-JP mode on the EUC-JP forms of the two benchmark corpora (iconv, code page
# 932 to EUC-JP-MS), beside Shift-JIS mode on the corpora themselves and beside the pipeline a
# user needs without EUC-JP mode (iconv to code page 932, colfit, iconv back). Also checks, on
# both corpora and every option set, that EUC-JP mode gives the EUC-JP form of Shift-JIS mode's
# output. Prints one table.
#
# Usage: bench/euc_jp.sh [WORK_DIR]        (default: bench/results, which git ignores)
# Environment: COLFIT_CORPUS_SCRIPT, COLFIT_BENCH_MB (default 64), COLFIT_BENCH_RUNS (default
# 10), as for bench/run.sh.
set -euo pipefail

# shellcheck source=bench/mode_setup.sh
source "$(dirname "$0")/mode_setup.sh"

for corpus in real legacy; do
    iconv -f CP932 -t EUC-JP-MS "$work/$corpus.sjis" > "$work/$corpus.eucjp"
    # The property holds for text that comes back unchanged.
    if ! iconv -f EUC-JP-MS -t CP932 "$work/$corpus.eucjp" | cmp -s - "$work/$corpus.sjis"; then
        echo "bench/euc_jp.sh: $corpus.sjis does not come back from EUC-JP unchanged" >&2
        exit 1
    fi
done

compare_with_shift_jis "EUC-JP mode" EUC-JP EUC-JP-MS eucjp
