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

# The property, on the whole of both corpora.
say "UTF-8 mode against Shift-JIS mode on both corpora"
for corpus in real legacy; do
    for options in "" -n -p "-p -n" -1 "-1 -p" "-n -1" "-p -n -1"; do
        # shellcheck disable=SC2086
        if ! cmp -s <(COLFIT_ENCODING=UTF-8 "$colfit" $options < "$work/$corpus.utf8") \
                <("$colfit" $options < "$work/$corpus.sjis" | iconv -f CP932 -t UTF-8); then
            echo "bench/utf8.sh: UTF-8 mode differs on $corpus with options '$options'" >&2
            exit 1
        fi
    done
done

for corpus in real legacy; do
    say "hyperfine on $corpus"
    hyperfine -N --warmup 3 --runs "$runs" --export-json "$work/$corpus-utf8.json" \
        -n "UTF-8 mode" "env COLFIT_ENCODING=UTF-8 $colfit $work/$corpus.utf8" \
        -n "Shift-JIS mode" "$colfit $work/$corpus.sjis" \
        -n "iconv | colfit | iconv" \
        "sh -c 'iconv -f UTF-8 -t CP932 $work/$corpus.utf8 | $colfit | iconv -f CP932 -t UTF-8'" \
        -n "cat" "cat $work/$corpus.utf8" > /dev/null
done

python3 - "$work" << 'PY'
import json, os, sys
work = sys.argv[1]
print('| corpus | command | median | MB/s of its input |')
print('|---|---|---:|---:|')
for corpus in ('real', 'legacy'):
    results = {r['command']: r for r in json.load(open(os.path.join(work, corpus + '-utf8.json')))['results']}
    for name, suffix in (('UTF-8 mode', 'utf8'), ('Shift-JIS mode', 'sjis'),
                         ('iconv | colfit | iconv', 'utf8'), ('cat', 'utf8')):
        size = os.path.getsize(os.path.join(work, corpus + '.' + suffix))
        median = results[name]['median']
        print('| %s.%s (%.0f MB) | %s | %.1f ms | %.0f |' % (
            corpus, suffix, size / 1e6, name.replace('|', '\\|'), median * 1e3,
            size / median / 1e6))
PY
