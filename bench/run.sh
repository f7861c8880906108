#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Measures colfit against nkf and a plain 16 KB copy loop on the two benchmark corpora and
# prints one table: median times, MB/s and ratios (hyperfine, side by side), the target ratios
# from the medians and from the fastest runs, instructions per byte (callgrind), peak resident
# size, start-up time, and the system calls per file and the time of a run over 10,000 small
# files. colfit runs once on each path the processor has (scalar, SSE2, AVX2, AVX-512, forced with
# COLFIT_SIMD), side by side. The converter alone, in process, is measured too
# (bench/convert_bench.cpp, Google Benchmark): the figure that shows a change to it.
#
# Usage: bench/run.sh [WORK_DIR]        (default: bench/results, which git ignores; the memory
#        check keeps two inputs of COLFIT_BENCH_BIG_MB there, 2 GB by default)
# Environment:
#   COLFIT_CORPUS_SCRIPT  the corpus maker (default: bench/make_corpus.py)
#   COLFIT_BENCH_MB       corpus size in MB (default 64)
#   COLFIT_BENCH_RUNS     hyperfine runs per command, and repetitions of each in-process
#                         benchmark (default 10)
#   COLFIT_BENCH_ROUNDS   rounds the runs are spread over (default 5)
#   COLFIT_BENCH_BIG_MB   size of the large inputs of the memory check (default 1024)
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
work=${1:-$repo/bench/results}
corpus_script=${COLFIT_CORPUS_SCRIPT:-$repo/bench/make_corpus.py}
corpus_mb=${COLFIT_BENCH_MB:-64}
runs=${COLFIT_BENCH_RUNS:-10}
rounds=${COLFIT_BENCH_ROUNDS:-5}
big_mb=${COLFIT_BENCH_BIG_MB:-1024}
mkdir -p "$work"
work=$(cd "$work" && pwd)

say() { printf '== %s\n' "$*" >&2; }

# Tools and the text the corpora are made from.
"$repo/.ci/install-deps" build bench >&2

# A Release build of its own with the in-process benchmark, and the copy loop built the same way.
say "building colfit (Release) in $work/build"
cmake -S "$repo" -B "$work/build" -DCMAKE_BUILD_TYPE=Release -DCOLFIT_TESTS=OFF \
    -DCOLFIT_BENCHMARKS=ON > /dev/null
cmake --build "$work/build" --target colfit colfit_convert_bench -j "$(nproc)" > /dev/null
colfit=$work/build/colfit
convert_bench=$work/build/bench/colfit_convert_bench
c++ -O2 -o "$work/copy_loop" "$repo/bench/copy_loop.cpp"
copy_loop=$work/copy_loop

# The corpora, made once per size.
if [ "$(cat "$work/corpus.size" 2> /dev/null)" != "$corpus_mb" ]; then
    say "making the ${corpus_mb} MB corpora"
    python3 "$corpus_script" "$corpus_mb" "$work" > /dev/null
    echo "$corpus_mb" > "$work/corpus.size"
fi

# The paths this processor runs; the widest is the one colfit chooses by itself.
paths=(scalar)
grep -qw sse2 /proc/cpuinfo && paths+=(sse2)
grep -qw avx2 /proc/cpuinfo && grep -qw bmi2 /proc/cpuinfo && paths+=(avx2)
if [[ " ${paths[*]} " == *" avx2 "* ]] && grep -qw avx512_vbmi2 /proc/cpuinfo &&
    grep -qw avx512vbmi /proc/cpuinfo && grep -qw avx512bw /proc/cpuinfo; then
    paths+=(avx512)
fi
echo "${paths[*]}" > "$work/paths"

# Throughput, all commands side by side on each corpus. Every command goes through env, so
# that each pays the same for it. The runs come in rounds, each command a few runs a round, so
# that a change of load on a shared machine falls on all commands alike; the median is taken
# over the runs of all rounds.
for corpus in real legacy; do
    file=$work/$corpus.sjis
    say "hyperfine on $corpus.sjis (paths: ${paths[*]}; $rounds rounds)"
    commands=()
    for path in "${paths[@]}"; do
        for option in "" -n -p -1; do
            commands+=(-n "colfit $path${option:+ $option}"
                "env COLFIT_SIMD=$path $colfit${option:+ $option} $file")
        done
    done
    for ((round = 1; round <= rounds; round++)); do
        hyperfine -N --warmup 1 --runs "$(((runs + rounds - 1) / rounds))" \
            --export-json "$work/$corpus-$round.json" "${commands[@]}" \
            -n "nkf -S -s -Z2" "env nkf -S -s -Z2 $file" \
            -n "copy loop" "env $copy_loop $file" > /dev/null
    done
done

# Instructions per byte, on 4 MB of each corpus with the default options (start-up included),
# on the paths valgrind runs (it has no AVX-512).
for corpus in real legacy; do
    head -c 4194304 "$work/$corpus.sjis" > "$work/$corpus-4m.sjis"
    for path in scalar sse2 avx2; do
        [[ " ${paths[*]} " == *" $path "* ]] || continue
        say "callgrind on 4 MB of $corpus.sjis, $path"
        COLFIT_SIMD=$path valgrind --tool=callgrind \
            --callgrind-out-file="$work/callgrind-$corpus-$path.out" \
            "$colfit" "$work/$corpus-4m.sjis" > /dev/null 2> "$work/callgrind-$corpus-$path.log"
    done
done

# The converter alone, in process, on the first 8 MB of each corpus: every path and option set,
# and a copy of the same bytes. The repetitions are interleaved at random, so that a change of
# load falls on all of them alike.
say "in process: the converter alone on 8 MB of each corpus"
"$convert_bench" legacy="$work/legacy.sjis" real="$work/real.sjis" \
    --benchmark_repetitions="$runs" --benchmark_enable_random_interleaving=true \
    --benchmark_min_time=0.05 --benchmark_out="$work/convert.json" \
    --benchmark_out_format=json > /dev/null 2>&1

# Peak resident size: 1 MB, a large input, the same as one single line, and from a pipe.
say "peak memory (${big_mb} MB inputs)"
head -c 1048576 "$work/legacy.sjis" > "$work/legacy-1m.sjis"
big_bytes=$((big_mb * 1048576))
if [ "$(stat -L -c %s "$work/legacy-big.sjis" 2> /dev/null)" != "$big_bytes" ]; then
    : > "$work/legacy-big.sjis"
    while [ "$(stat -L -c %s "$work/legacy-big.sjis")" -lt "$big_bytes" ]; do
        cat "$work/legacy.sjis" >> "$work/legacy-big.sjis"
    done
    truncate -s "$big_bytes" "$work/legacy-big.sjis"
    tr -d '\r\n' < "$work/legacy-big.sjis" > "$work/line-big.sjis"
fi
# The median of five runs: a single figure moves by up to 100 KB with the address layout.
rss() {
    for _ in 1 2 3 4 5; do
        /usr/bin/time -o "$work/rss.tmp" -f %M "$@" > /dev/null && cat "$work/rss.tmp"
    done | sort -n | sed -n 3p
}
rss_small=$(rss "$colfit" "$work/legacy-1m.sjis")
rss_big=$(rss "$colfit" "$work/legacy-big.sjis")
rss_line=$(rss "$colfit" "$work/line-big.sjis")
rss_pipe=$(for _ in 1 2 3 4 5; do
    cat "$work/legacy-big.sjis" | /usr/bin/time -o "$work/rss.tmp" -f %M "$colfit" > /dev/null &&
        cat "$work/rss.tmp"
done | sort -n | sed -n 3p)
rss_cat=$(rss cat "$work/legacy-1m.sjis")

# Start-up, against cat on a 100-byte file.
say "start-up"
head -c 100 "$work/real.sjis" > "$work/small.sjis"
hyperfine -N --warmup 50 --runs 1000 --export-json "$work/startup.json" \
    -n "colfit" "$colfit $work/small.sjis" -n "cat" "cat $work/small.sjis" > /dev/null

# Expansion of one word over 100,000 files in one directory, against find | sort. colfit -h
# expands its words, then prints its usage and ends with status 1 before converting anything.
say "expansion over 100,000 files"
if [ "$(find "$work/expand" -maxdepth 1 -type f 2> /dev/null | wc -l)" != 100000 ]; then
    rm -rf "$work/expand"
    mkdir -p "$work/expand"
    (cd "$work/expand" && seq -f 'file%06g.txt' 1 100000 | shuf --random-source=/dev/zero |
        xargs touch)
fi
hyperfine -N -i --warmup 3 --runs "$runs" --export-json "$work/expand.json" \
    -n "colfit" "$colfit -h $work/expand/*" \
    -n "find | sort" "sh -c 'find $work/expand -maxdepth 1 -type f | sort'" > /dev/null 2>&1

# Many small files: 10,000 files of 1-4 KB (consecutive pieces of real.sjis) through one
# wildcard word. The system calls of one run are counted (strace -c), the run is timed.
say "10,000 small files"
if [ "$(find "$work/small" -maxdepth 1 -name '*.txt' 2> /dev/null | wc -l)" != 10000 ]; then
    rm -rf "$work/small"
    mkdir -p "$work/small"
    python3 - "$work/real.sjis" "$work/small" << 'EOF'
import random, sys
text = open(sys.argv[1], 'rb').read()
sizes = random.Random(36)
at = 0
for i in range(10000):
    size = sizes.randint(1024, 4096)
    if at + size > len(text):
        at = 0
    open('%s/file%05d.txt' % (sys.argv[2], i), 'wb').write(text[at:at + size])
    at += size
EOF
fi
strace -f -c -o "$work/small-strace.txt" "$colfit" "$work/small/*.txt" > /dev/null
hyperfine -N --warmup 3 --runs "$runs" --export-json "$work/small.json" \
    -n "colfit" "$colfit $work/small/*.txt" > /dev/null

python3 - "$work" "$rss_small" "$rss_big" "$rss_line" "$rss_pipe" "$rss_cat" "$big_mb" "$rounds" << 'EOF'
import json, os, re, subprocess, sys, datetime, statistics

work, rss_small, rss_big, rss_line, rss_pipe, rss_cat, big_mb, rounds = sys.argv[1:]

def machine():
    model = re.search(r'Model name:\s*(.*)', subprocess.run(['lscpu'], capture_output=True, text=True).stdout)
    return '%s, %s CPUs, Linux %s' % (model.group(1).strip() if model else 'unknown CPU', os.cpu_count(), os.uname().release)

print('colfit benchmark, %s, %s' % (datetime.date.today().isoformat(), machine()))
print()
paths = open(os.path.join(work, 'paths')).read().split()
options = ('', ' -n', ' -p', ' -1')
# The times of each command over all rounds.
results = {}
for corpus in ('real', 'legacy'):
    times = {}
    for round in range(1, int(rounds) + 1):
        for r in json.load(open(os.path.join(work, '%s-%d.json' % (corpus, round))))['results']:
            times.setdefault(r['command'], []).extend(r['times'])
    results[corpus] = {name: {'median': statistics.median(t), 'fastest': min(t)}
                       for name, t in times.items()}

print('| corpus | command | median | MB/s | nkf time / time | time / copy loop |')
print('|---|---|---:|---:|---:|---:|')
for corpus in ('real', 'legacy'):
    size = os.path.getsize(os.path.join(work, corpus + '.sjis'))
    r = results[corpus]
    nkf = r['nkf -S -s -Z2']['median']
    copy = r['copy loop']['median']
    names = ['colfit %s%s' % (path, option) for path in paths for option in options]
    for name in names + ['nkf -S -s -Z2', 'copy loop']:
        median = r[name]['median']
        print('| %s.sjis (%.0f MB) | %s | %.1f ms | %.0f | %.1f | %.2f |' % (
            corpus, size / 1e6, name, median * 1e3, size / median / 1e6, nkf / median, median / copy))
print()

def ratio(corpus, name, against, figure='median'):
    return results[corpus][name][figure] / results[corpus][against][figure]

# The targets from the medians; then the same from each command's fastest run, the one a shared
# machine slowed least, which shows what the code does when the others leave it alone.
for figure in ('median', 'fastest'):
    print('| target (%s times) | ' % figure + ' | '.join(paths) + ' | target |')
    print('|---|' + '---:|' * len(paths) + '---|')
    for option in options:
        cells = ['%.2f' % ratio('legacy', 'colfit %s%s' % (p, option), 'copy loop', figure)
                 for p in paths]
        print('| legacy.sjis, time / copy loop, %s | %s | <= 6 AVX2, <= 3 AVX-512 |' % (
            option.strip() or 'default', ' | '.join(cells)))
    cells = ['%.1f' % (1 / ratio('legacy', 'colfit %s' % p, 'nkf -S -s -Z2', figure))
             for p in paths]
    print('| legacy.sjis, nkf -S -s -Z2 time / colfit time | %s | >= 20 |' % ' | '.join(cells))
    for option in options:
        cells = ['%.2f' % ratio('real', 'colfit %s%s' % (p, option), 'copy loop', figure)
                 for p in paths]
        print('| real.sjis, time / copy loop, %s | %s | no worse%s |' % (
            option.strip() or 'default', ' | '.join(cells),
            '; <= 4 SSE2' if option == '' else '; <= 2.5' if option == ' -p' else ''))
    print()
print('| callgrind, 4 MB, default options | path | instructions | per byte |')
print('|---|---|---:|---:|')
for corpus in ('real', 'legacy'):
    for path in ('scalar', 'sse2', 'avx2'):
        name = os.path.join(work, 'callgrind-%s-%s.out' % (corpus, path))
        if not os.path.exists(name):
            continue
        text = open(name).read()
        total = int(re.search(r'^(?:summary|totals): (\d+)', text, re.M).group(1))
        print('| %s.sjis | %s | %d | %.2f |' % (corpus, path, total, total / 4194304))
print()
print('Target: at most 8 instructions per byte on the AVX2 path (valgrind cannot run AVX-512).')
print()
# The in-process benchmark: MB/s of each repetition, the median and (in brackets) the fastest.
speeds = {}
for b in json.load(open(os.path.join(work, 'convert.json')))['benchmarks']:
    if b.get('run_type') == 'iteration':
        speeds.setdefault(b['run_name'], []).append(b['bytes_per_second'] / 1e6)
def speed(name):
    s = speeds[name]
    return '%.0f (%.0f)' % (statistics.median(s), max(s))
print('| in process, first 8 MB, MB/s median (fastest) | path | default | -n | -p | -1 |')
print('|---|---|---:|---:|---:|---:|')
for corpus in ('real', 'legacy'):
    for path in paths:
        print('| %s.sjis | %s | %s |' % (corpus, path, ' | '.join(
            speed('%s/%s/%s' % (path, corpus, option.strip() or 'default')) for option in options)))
    print('| %s.sjis | copy, 64 KB at a time | %s | | | |' % (corpus, speed('copy/' + corpus)))
print()
print('| peak resident size | KB |')
print('|---|---:|')
print('| colfit, 1 MB file | %s |' % rss_small)
print('| colfit, %s MB file | %s |' % (big_mb, rss_big))
print('| colfit, %s MB file that is one single line | %s |' % (big_mb, rss_line))
print('| colfit, %s MB from a pipe | %s |' % (big_mb, rss_pipe))
print('| cat, 1 MB file (for reference) | %s |' % rss_cat)
print()
print('Target: under 4096 KB, and the same within 5%% for 1 MB and %s MB.' % big_mb)
print()
start = {r['command']: r for r in json.load(open(os.path.join(work, 'startup.json')))['results']}
colfit, cat = start['colfit']['median'], start['cat']['median']
print('Start-up on a 100-byte file: colfit %.2f ms, cat %.2f ms, ratio %.2f (target: at most 1.5).' % (
    colfit * 1e3, cat * 1e3, colfit / cat))
print()
expand = {r['command']: r for r in json.load(open(os.path.join(work, 'expand.json')))['results']}
colfit, find = expand['colfit']['median'], expand['find | sort']['median']
print('Expansion of one word over 100,000 files: colfit %.1f ms, find | sort %.1f ms, ratio %.2f (target: at most 2).' % (
    colfit * 1e3, find * 1e3, colfit / find))
print()
# strace -c: one line per call (calls in the fourth column, errors before the name when there
# are any), then the total.
calls = {}
for line in open(os.path.join(work, 'small-strace.txt')):
    fields = line.split()
    if len(fields) >= 5 and fields[0][0].isdigit():
        calls[fields[-1]] = int(fields[3])
files = 10000
small = json.load(open(os.path.join(work, 'small.json')))['results'][0]
print('| 10,000 files of 1-4 KB through one wildcard word | figure |')
print('|---|---:|')
print('| system calls per file (target: at most 6) | %.2f |' % (calls['total'] / files))
for name, count in sorted(calls.items(), key=lambda item: -item[1]):
    if name != 'total' and count >= files // 100:
        print('| %s per file | %.2f |' % (name, count / files))
print('| median time | %.1f ms |' % (small['median'] * 1e3))
EOF
