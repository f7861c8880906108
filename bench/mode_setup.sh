# SPDX-License-Identifier: MIT
# What the benchmarks of the other encodings (bench/utf8.sh, bench/euc_jp.sh) share, sourced by
# them: the work folder, the packages they need, a Release build of colfit ($colfit) and the
# corpora of COLFIT_BENCH_MB MB made by bench/make_corpus.py ($work/real.sjis, legacy.sjis).
# Sets repo, work, corpus_mb, runs and colfit, and defines say and compare_with_shift_jis.

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
work=${1:-$repo/bench/results}
corpus_script=${COLFIT_CORPUS_SCRIPT:-$repo/bench/make_corpus.py}
corpus_mb=${COLFIT_BENCH_MB:-64}
runs=${COLFIT_BENCH_RUNS:-10}
mkdir -p "$work"
work=$(cd "$work" && pwd)

say() { printf '== %s\n' "$*" >&2; }

missing=()
[ -f /usr/share/debian-reference/debian-reference.ja.txt.gz ] || missing+=(debian-reference-ja)
command -v hyperfine > /dev/null || missing+=(hyperfine)
command -v python3 > /dev/null || missing+=(python3)
command -v cmake > /dev/null || missing+=(cmake)
if [ ${#missing[@]} -gt 0 ]; then
    say "installing ${missing[*]}"
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" > /dev/null
fi

say "building colfit (Release) in $work/build"
cmake -S "$repo" -B "$work/build" -DCMAKE_BUILD_TYPE=Release -DCOLFIT_TESTS=OFF > /dev/null
cmake --build "$work/build" --target colfit -j "$(nproc)" > /dev/null
colfit=$work/build/colfit

if [ "$(cat "$work/corpus.size" 2> /dev/null)" != "$corpus_mb" ]; then
    say "making the ${corpus_mb} MB corpora"
    python3 "$corpus_script" "$corpus_mb" "$work" > /dev/null
    echo "$corpus_mb" > "$work/corpus.size"
fi

# compare_with_shift_jis MODE VALUE CHARSET SUFFIX: with $work/real.SUFFIX and legacy.SUFFIX, the
# corpora in iconv's CHARSET, checks on both corpora and every option set that the mode
# (COLFIT_ENCODING=VALUE, called MODE in the output) gives the CHARSET form of Shift-JIS mode's
# output, then times it beside Shift-JIS mode, the iconv pipeline it replaces and cat, and
# prints one table.
compare_with_shift_jis() {
    local mode=$1 value=$2 charset=$3 suffix=$4 corpus options
    say "$mode against Shift-JIS mode on both corpora"
    for corpus in real legacy; do
        for options in "" -n -p "-p -n" -1 "-1 -p" "-n -1" "-p -n -1"; do
            # shellcheck disable=SC2086
            if ! cmp -s <(COLFIT_ENCODING=$value "$colfit" $options < "$work/$corpus.$suffix") \
                    <("$colfit" $options < "$work/$corpus.sjis" | iconv -f CP932 -t "$charset"); then
                echo "bench: $mode differs on $corpus with options '$options'" >&2
                exit 1
            fi
        done
    done

    for corpus in real legacy; do
        say "hyperfine on $corpus"
        hyperfine -N --warmup 3 --runs "$runs" --export-json "$work/$corpus-$suffix.json" \
            -n "$mode" "env COLFIT_ENCODING=$value $colfit $work/$corpus.$suffix" \
            -n "Shift-JIS mode" "$colfit $work/$corpus.sjis" \
            -n "iconv | colfit | iconv" \
            "sh -c 'iconv -f $charset -t CP932 $work/$corpus.$suffix | $colfit | iconv -f CP932 -t $charset'" \
            -n "cat" "cat $work/$corpus.$suffix" > /dev/null
    done

    python3 - "$work" "$mode" "$suffix" << 'PY'
import json, os, sys
work, mode, suffix = sys.argv[1:4]
print('| corpus | command | median | MB/s of its input |')
print('|---|---|---:|---:|')
for corpus in ('real', 'legacy'):
    with open(os.path.join(work, corpus + '-' + suffix + '.json')) as f:
        results = {r['command']: r for r in json.load(f)['results']}
    for name, file_suffix in ((mode, suffix), ('Shift-JIS mode', 'sjis'),
                              ('iconv | colfit | iconv', suffix), ('cat', suffix)):
        size = os.path.getsize(os.path.join(work, corpus + '.' + file_suffix))
        median = results[name]['median']
        print('| %s.%s (%.0f MB) | %s | %.1f ms | %.0f |' % (
            corpus, file_suffix, size / 1e6, name.replace('|', '\\|'), median * 1e3,
            size / median / 1e6))
    ratio = results[mode]['median'] / results['Shift-JIS mode']['median']
    print('| %s | %s / Shift-JIS mode | %.2f× | |' % (corpus, mode, ratio))
PY
}
