# SPDX-License-Identifier: MIT
# What the benchmarks of the other encodings (bench/utf8.sh, bench/euc_jp.sh) share, sourced by
# them: the work folder, the packages they need, a Release build of colfit ($colfit) and the
# corpora of COLFIT_BENCH_MB MB made by bench/make_corpus.py ($work/real.sjis, legacy.sjis).
# Sets repo, work, corpus_mb, runs and colfit, and defines say.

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
