#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Each instruction path the processor has (scalar, SSE2, AVX2, AVX-512 and AVX-512 with the
# vector scan of run ends, forced with COLFIT_SIMD) in both modes, Shift-JIS on the corpora of
# bench/run.sh and UTF-8 on their UTF-8 forms, beside the copy loop on the same file: one
# hyperfine run pinned to one processor, so that every command meets the same load. Prints the
# medians and each over the copy loop's.
#
# Usage: bench/paths.sh [WORK_DIR]      (default: bench/results; bench/run.sh must have filled it:
#        the Release build, the copy loop and the corpora are taken from there)
# Environment:
#   COLFIT_BENCH_RUNS  hyperfine runs per command (default 20)
#   COLFIT_BENCH_CPU   the processor the run is pinned to (default 3)
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
work=${1:-$repo/bench/results}
runs=${COLFIT_BENCH_RUNS:-20}
cpu=${COLFIT_BENCH_CPU:-3}
colfit=$work/build/colfit
copy_loop=$work/copy_loop
for needed in "$colfit" "$copy_loop" "$work/real.sjis" "$work/legacy.sjis" "$work/paths"; do
    [ -e "$needed" ] || { echo "paths.sh: no $needed; run bench/run.sh $work first" >&2; exit 1; }
done
read -r -a paths < "$work/paths"

# The UTF-8 forms, made once from the corpora as they stand.
for corpus in real legacy; do
    if [ ! -e "$work/$corpus.utf8" ] || [ "$work/$corpus.sjis" -nt "$work/$corpus.utf8" ]; then
        iconv -f CP932 -t UTF-8 "$work/$corpus.sjis" > "$work/$corpus.utf8"
    fi
done

commands=()
for corpus in real legacy; do
    for form in sjis utf8; do
        mode=
        [ "$form" = utf8 ] && mode="COLFIT_ENCODING=UTF-8 "
        for path in "${paths[@]}"; do
            commands+=(-n "$corpus.$form $path" "env ${mode}COLFIT_SIMD=$path $colfit $work/$corpus.$form")
        done
        commands+=(-n "$corpus.$form copy loop" "env $copy_loop $work/$corpus.$form")
    done
done
taskset -c "$cpu" hyperfine -N --warmup 2 --runs "$runs" --export-json "$work/paths.json" \
    "${commands[@]}" > /dev/null

python3 - "$work" "${paths[@]}" << 'EOF'
import json, os, statistics, sys

work, paths = sys.argv[1], sys.argv[2:]
median = {r['command']: statistics.median(r['times'])
          for r in json.load(open(os.path.join(work, 'paths.json')))['results']}
print('| input | ' + ' | '.join(paths) + ' | copy loop |')
print('|---|' + '---:|' * (len(paths) + 1))
for name in ('real.sjis', 'real.utf8', 'legacy.sjis', 'legacy.utf8'):
    copy = median[name + ' copy loop']
    cells = ['%.1f ms (%.2f)' % (median['%s %s' % (name, p)] * 1e3, median['%s %s' % (name, p)] / copy)
             for p in paths]
    mode = ', UTF-8 mode' if name.endswith('utf8') else ''
    print('| %s (%.0f MB)%s | %s | %.1f ms |' % (
        name, os.path.getsize(os.path.join(work, name)) / 1e6, mode, ' | '.join(cells), copy * 1e3))
EOF
