#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Throughput of colfit.exe under Wine beside the Linux build, on the two benchmark corpora:
# median times and MB/s (hyperfine, output into a file: Wine reports /dev/null as a character
# device, which colfit treats as a terminal, and a pipe would measure its reader), and the
# start-up of each on an empty input, which the figures include.
#
# Usage: bench/windows.sh [WORK_DIR]     (default: bench/results)
# Environment: COLFIT_BENCH_MB (corpus size, default 64), COLFIT_BENCH_RUNS (default 10).
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
work=${1:-$repo/bench/results}
corpus_mb=${COLFIT_BENCH_MB:-64}
runs=${COLFIT_BENCH_RUNS:-10}
mkdir -p "$work"
work=$(cd "$work" && pwd)

say() { printf '== %s\n' "$*" >&2; }

"$repo/.ci/install-deps" build bench windows >&2

say "building colfit (Release) in $work/build and colfit.exe in $work/build-win"
cmake -S "$repo" -B "$work/build" -DCMAKE_BUILD_TYPE=Release -DCOLFIT_TESTS=OFF >/dev/null
cmake --build "$work/build" --target colfit -j "$(nproc)" >/dev/null
cmake -S "$repo" -B "$work/build-win" -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCOLFIT_TESTS=OFF >/dev/null
cmake --build "$work/build-win" --target colfit wine_prefix -j "$(nproc)" >/dev/null
colfit=$work/build/colfit
wine_run=$work/build-win/wine-run
colfit_exe=$work/build-win/colfit.exe
trap '"$wine_run" --stop' EXIT

if [ "$(cat "$work/corpus.size" 2>/dev/null)" != "$corpus_mb" ]; then
    say "making the ${corpus_mb} MB corpora"
    python3 "$repo/bench/make_corpus.py" "$corpus_mb" "$work" >/dev/null
    echo "$corpus_mb" >"$work/corpus.size"
fi
: >"$work/empty.sjis"

for corpus in real legacy empty; do
    file=$work/$corpus.sjis
    say "hyperfine on $corpus.sjis"
    hyperfine -N --output="$work/windows-output" --warmup 3 --runs "$runs" --export-json "$work/windows-$corpus.json" \
        -n "colfit (Linux)" "$colfit $file" \
        -n "colfit.exe (Wine)" "$wine_run $colfit_exe $file" >/dev/null
done

printf '%-10s %-18s %12s %10s\n' corpus command "median ms" "MB/s"
for corpus in real legacy empty; do
    bytes=$(stat -c %s "$work/$corpus.sjis")
    python3 - "$work/windows-$corpus.json" "$corpus" "$bytes" <<'EOF'
import json, statistics, sys
results = json.load(open(sys.argv[1]))["results"]
corpus, size = sys.argv[2], int(sys.argv[3])
for r in results:
    median = statistics.median(r["times"])
    rate = f"{size / median / 1e6:.0f}" if size else "-"
    print(f"{corpus:<10} {r['command']:<18} {median * 1000:12.1f} {rate:>10}")
EOF
done
