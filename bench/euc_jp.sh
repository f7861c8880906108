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

# The property, on the whole of both corpora.
say "EUC-JP mode against Shift-JIS mode on both corpora"
for corpus in real legacy; do
    for options in "" -n -p "-p -n" -1 "-1 -p" "-n -1" "-p -n -1"; do
        # shellcheck disable=SC2086
        if ! cmp -s <(COLFIT_ENCODING=EUC-JP "$colfit" $options < "$work/$corpus.eucjp") \
                <("$colfit" $options < "$work/$corpus.sjis" | iconv -f CP932 -t EUC-JP-MS); then
            echo "bench/euc_jp.sh: EUC-JP mode differs on $corpus with options '$options'" >&2
            exit 1
        fi
    done
done

for corpus in real legacy; do
    say "hyperfine on $corpus"
    hyperfine -N --warmup 3 --runs "$runs" --export-json "$work/$corpus-eucjp.json" \
        -n "EUC-JP mode" "env COLFIT_ENCODING=EUC-JP $colfit $work/$corpus.eucjp" \
        -n "Shift-JIS mode" "$colfit $work/$corpus.sjis" \
        -n "iconv | colfit | iconv" \
        "sh -c 'iconv -f EUC-JP-MS -t CP932 $work/$corpus.eucjp | $colfit | iconv -f CP932 -t EUC-JP-MS'" \
        -n "cat" "cat $work/$corpus.eucjp" > /dev/null
done

python3 - "$work" << 'PY'
import json, os, sys
work = sys.argv[1]
print('| corpus | command | median | MB/s of its input |')
print('|---|---|---:|---:|')
for corpus in ('real', 'legacy'):
    results = {r['command']: r for r in json.load(open(os.path.join(work, corpus + '-eucjp.json')))['results']}
    for name, suffix in (('EUC-JP mode', 'eucjp'), ('Shift-JIS mode', 'sjis'),
                         ('iconv | colfit | iconv', 'eucjp'), ('cat', 'eucjp')):
        size = os.path.getsize(os.path.join(work, corpus + '.' + suffix))
        median = results[name]['median']
        print('| %s.%s (%.0f MB) | %s | %.1f ms | %.0f |' % (
            corpus, suffix, size / 1e6, name.replace('|', '\\|'), median * 1e3,
            size / median / 1e6))
    ratio = results['EUC-JP mode']['median'] / results['Shift-JIS mode']['median']
    print('| %s | EUC-JP mode / Shift-JIS mode | %.2f× | |' % (corpus, ratio))
PY
