#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Measures colfit against nkf, iconv and a plain 16 KB copy loop on the two benchmark corpora
# and prints one table: median times, MB/s and ratios (hyperfine, side by side), the target
# ratios from the medians and from the fastest runs, instructions per byte (callgrind, both
# modes), peak resident size, start-up time, and the system calls per file and the time of a run
# over 10,000 small files. colfit runs once on each path the processor has (scalar, SSE2, AVX2,
# AVX-512, AVX-512 with the vector scan of run ends, forced with COLFIT_SIMD), side by side; bench/paths.sh adds UTF-8 mode on the
# corpora's UTF-8 forms. The converter alone, in process, is measured too
# (bench/convert_bench.cpp, Google Benchmark): the figure that shows a change to it. The
# throughput of every path in both modes and of the peers is drawn as a chart of horizontal bars
# (gnuplot, SVG) from the figures of the run itself.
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
#   COLFIT_BENCH_CPU      the processor bench/paths.sh pins its run to (default 3)
#   COLFIT_BENCH_CHART    where the chart goes (default docs/performance.svg)
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
work=${1:-$repo/bench/results}
corpus_script=${COLFIT_CORPUS_SCRIPT:-$repo/bench/make_corpus.py}
corpus_mb=${COLFIT_BENCH_MB:-64}
runs=${COLFIT_BENCH_RUNS:-10}
rounds=${COLFIT_BENCH_ROUNDS:-5}
big_mb=${COLFIT_BENCH_BIG_MB:-1024}
chart=${COLFIT_BENCH_CHART:-$repo/docs/performance.svg}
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

# The paths this processor runs. colfit chooses the widest by itself, but avx512 where it also
# runs avx512-scan (the vector scan of run ends, measured beside the loop).
paths=(scalar)
grep -qw sse2 /proc/cpuinfo && paths+=(sse2)
grep -qw avx2 /proc/cpuinfo && grep -qw bmi2 /proc/cpuinfo && paths+=(avx2)
if [[ " ${paths[*]} " == *" avx2 "* ]] && grep -qw avx512_vbmi2 /proc/cpuinfo &&
    grep -qw avx512vbmi /proc/cpuinfo && grep -qw avx512bw /proc/cpuinfo &&
    grep -qw avx512_vpopcntdq /proc/cpuinfo; then
    paths+=(avx512 avx512-scan)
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
            -n "iconv -f CP932 -t UTF-8" "env iconv -f CP932 -t UTF-8 $file" \
            -n "copy loop" "env $copy_loop $file" > /dev/null
    done
done

# Both modes on each path beside the copy loop on the same file, pinned to one processor: the
# figures of UTF-8 mode.
say "bench/paths.sh: both modes on each path"
"$repo/bench/paths.sh" "$work" > "$work/paths.md"

# Instructions per byte, on 4 MB of each corpus and the UTF-8 form of those 4 MB (in UTF-8 mode)
# with the default options (start-up included), on the paths valgrind runs (it has no AVX-512).
for corpus in real legacy; do
    head -c 4194304 "$work/$corpus.sjis" > "$work/$corpus-4m.sjis"
    # The cut may split the last character, which iconv then leaves out.
    iconv -c -f CP932 -t UTF-8 "$work/$corpus-4m.sjis" > "$work/$corpus-4m.utf8" || true
    for form in sjis utf8; do
        mode=
        [ "$form" = utf8 ] && mode=COLFIT_ENCODING=UTF-8
        for path in scalar sse2 avx2; do
            [[ " ${paths[*]} " == *" $path "* ]] || continue
            say "callgrind on 4 MB of $corpus.$form, $path"
            env $mode COLFIT_SIMD=$path valgrind --tool=callgrind \
                --callgrind-out-file="$work/callgrind-$corpus.$form-$path.out" \
                "$colfit" "$work/$corpus-4m.$form" > /dev/null \
                2> "$work/callgrind-$corpus.$form-$path.log"
        done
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

title = 'colfit benchmark, %s, %s' % (datetime.date.today().isoformat(), machine())
print(title)
open(os.path.join(work, 'chart-title.txt'), 'w').write(title)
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
    for name in names + ['nkf -S -s -Z2', 'iconv -f CP932 -t UTF-8', 'copy loop']:
        median = r[name]['median']
        print('| %s.sjis (%.0f MB) | %s | %.1f ms | %.0f | %.1f | %.2f |' % (
            corpus, size / 1e6, name, median * 1e3, size / median / 1e6, nkf / median, median / copy))
print()

def ratio(corpus, name, against, figure='median'):
    return results[corpus][name][figure] / results[corpus][against][figure]

# strace -c: one line per call (calls in the fourth column, errors before the name when there
# are any), then the total.
calls = {}
for line in open(os.path.join(work, 'small-strace.txt')):
    fields = line.split()
    if len(fields) >= 5 and fields[0][0].isdigit():
        calls[fields[-1]] = int(fields[3])
files = 10000
calls_per_file = calls['total'] / files

# The medians of bench/paths.sh: both modes on each path, in one pinned run.
both = {r['command']: statistics.median(r['times'])
        for r in json.load(open(os.path.join(work, 'paths.json')))['results']}

# The target figures of the speed work, each path a column. The system calls do not depend on
# the path: they are counted once, on the path colfit chooses (the widest but avx512-scan).
chosen = [p for p in paths if p != 'avx512-scan'][-1]
print('| target figure (median times) | ' + ' | '.join(paths) + ' | target |')
print('|---|' + '---:|' * len(paths) + '---|')
def row(figure, cells, target):
    print('| %s | %s | %s |' % (figure, ' | '.join(cells), target))
row('UTF-8 mode on legacy.utf8 / Shift-JIS mode on legacy.sjis (the same text)',
    ['%.2f' % (both['legacy.utf8 ' + p] / both['legacy.sjis ' + p]) for p in paths], '<= 1.5')
row('UTF-8 mode on real.utf8 / Shift-JIS mode on real.sjis',
    ['%.2f' % (both['real.utf8 ' + p] / both['real.sjis ' + p]) for p in paths], '<= 1.2 (keep)')
row('legacy.sjis default options / -n',
    ['%.2f' % ratio('legacy', 'colfit ' + p, 'colfit %s -n' % p) for p in paths], '<= 1.3')
row('legacy.sjis default / 16 KB copy loop',
    ['%.2f' % ratio('legacy', 'colfit ' + p, 'copy loop') for p in paths],
    '<= 5 AVX2, <= 3 AVX-512')
row('system calls per file, 10,000 files of 1-4 KB through one wildcard word',
    ['%.2f' % calls_per_file if p == chosen else '' for p in paths], '<= 6')
row('real.sjis / copy loop', ['%.2f' % ratio('real', 'colfit ' + p, 'copy loop') for p in paths],
    '<= 4 SSE2')
print()
print('Both modes on each path in one run pinned to one processor (bench/paths.sh): the median and,')
print('in brackets, the time over the copy loop\'s')
print()
print(open(os.path.join(work, 'paths.md')).read())

# The chart's data: MB/s of each command's input with the default options and the colour of its
# bar (Shift-JIS mode, UTF-8 mode, the peers), one block per corpus; Shift-JIS mode and the peers
# from the side-by-side rounds above, UTF-8 mode from bench/paths.sh.
with open(os.path.join(work, 'chart.dat'), 'w') as out:
    for corpus in ('real', 'legacy'):
        sjis = os.path.getsize(os.path.join(work, corpus + '.sjis')) / 1e6
        utf8 = os.path.getsize(os.path.join(work, corpus + '.utf8')) / 1e6
        bars = [('colfit %s, Shift-JIS mode' % p,
                 sjis / results[corpus]['colfit ' + p]['median'], 0x2f6fb3) for p in paths]
        bars += [('colfit %s, UTF-8 mode (%s.utf8)' % (p, corpus),
                  utf8 / both['%s.utf8 %s' % (corpus, p)], 0x5bb55b) for p in paths]
        bars += [(name, sjis / results[corpus][name]['median'], 0x999999)
                 for name in ('nkf -S -s -Z2', 'iconv -f CP932 -t UTF-8', 'copy loop')]
        out.write('# %s: label, MB/s, colour\n' % corpus)
        for label, speed, colour in reversed(bars):
            out.write('"%s" %.0f %d\n' % (label, speed, colour))
        out.write('\n\n')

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
print('| callgrind, 4 MB of each corpus (its UTF-8 form in UTF-8 mode), default options | path | instructions | per input byte |')
print('|---|---|---:|---:|')
for input in ('real.sjis', 'real.utf8', 'legacy.sjis', 'legacy.utf8'):
    corpus, form = input.split('.')
    for path in ('scalar', 'sse2', 'avx2'):
        name = os.path.join(work, 'callgrind-%s-%s.out' % (input, path))
        if not os.path.exists(name):
            continue
        text = open(name).read()
        total = int(re.search(r'^(?:summary|totals): (\d+)', text, re.M).group(1))
        size = os.path.getsize(os.path.join(work, '%s-4m.%s' % (corpus, form)))
        print('| %s (%d bytes) | %s | %d | %.2f |' % (input, size, path, total, total / size))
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
small = json.load(open(os.path.join(work, 'small.json')))['results'][0]
print('| 10,000 files of 1-4 KB through one wildcard word | figure |')
print('|---|---:|')
print('| system calls per file (target: at most 6) | %.2f |' % calls_per_file)
for name, count in sorted(calls.items(), key=lambda item: -item[1]):
    if name != 'total' and count >= files // 100:
        print('| %s per file | %.2f |' % (name, count / files))
print('| median time | %.1f ms |' % (small['median'] * 1e3))
EOF

# The chart: horizontal bars, each labelled with its MB/s, one panel per corpus.
say "chart: $chart"
gnuplot << EOF
set terminal svg size 960,960 dynamic enhanced font "sans,12" background "white"
set output "$chart"
set multiplot layout 2,1 title "$(cat "$work/chart-title.txt")\nMB/s of each input, default options, median times (longer is faster)"
set style fill solid 0.8 border -1
set grid xtics
set xtics nomirror
set ytics nomirror scale 0 noenhanced
set xrange [0:*]
set xlabel "MB/s"
set lmargin 38
set offsets 0, graph 0.12, 0.5, 0.5
unset key
do for [block = 0:1] {
    set title (block == 0 ? "real.sjis: Japanese documentation as it is" : \
        "legacy.sjis: the same with full-width letters and digits and half-width kana")
    plot "$work/chart.dat" index block using (\$2 / 2):0:(\$2 / 2):(0.4):3:yticlabels(1) \
            with boxxyerror linecolor rgb variable title "MB/s", \
        "" index block using 2:0:(sprintf(" %d", \$2)) with labels left title "figures"
}
unset multiplot
EOF
