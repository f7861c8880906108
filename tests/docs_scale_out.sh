#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs every command of docs/scale-out.md (each `sh` block of the page, which reads input.txt
# and writes output.txt; in smaller pieces than the page's) on generated text with lead bytes
# before line feeds, and compares output.txt with one run of colfit over the whole input:
# UTF-8 text for a block that sets COLFIT_ENCODING=UTF-8, Shift-JIS text for the others. Checks first that the text is one that
# a cut at any line feed would convert otherwise.
# usage: docs_scale_out.sh PAGE COLFIT_BINARY MAKE_TEXT_SCRIPT
set -u
export LC_ALL=C
page=$1
make_text=$3
. "$(dirname "$0")/support/launch.sh"
for tool in parallel python3 split xargs; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "$tool is not installed; skipping (.ci/install-deps test installs GNU parallel)"
        exit 77
    fi
done
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# colfit first on the PATH, as the page's commands name it.
mkdir "$scratch/bin"
binary=$(launchable "$(cd "$(dirname "$2")" && pwd)/$(basename "$2")" "$scratch/launcher")
ln -s "$binary" "$scratch/bin/colfit"
PATH=$scratch/bin:$PATH
export PATH

# The blocks of the page, one file each, with the sizes of the pieces (--block 1M, split -C 1M)
# lowered to 64k so that the text below is cut about a hundred times.
awk -v dir="$scratch" '
    /^```sh$/ { n++; file = sprintf("%s/block%d.sh", dir, n); on = 1; next }
    /^```/ { on = 0; next }
    on { gsub(/--block 1M/, "--block 64k"); gsub(/-C 1M/, "-C 64k"); print > file }' "$page"
blocks=$(ls "$scratch"/block*.sh 2>/dev/null | wc -l)
[ "$blocks" -ge 4 ] || fail "the page has $blocks sh blocks, fewer than the four it shows"

python3 "$make_text" sjis-cuts 6144 38 >"$scratch/input.sjis"
python3 "$make_text" utf8 6144 38 >"$scratch/input.utf8"
colfit <"$scratch/input.sjis" >"$scratch/want.sjis" || fail "colfit fails on the Shift-JIS text"
COLFIT_ENCODING=UTF-8 colfit <"$scratch/input.utf8" >"$scratch/want.utf8" ||
    fail "colfit fails on the UTF-8 text"
# The text holds lead bytes before line feeds where a plain cut at a line feed falls.
(cd "$scratch" && parallel --pipepart -a input.sjis --block 64k -k colfit >plain.sjis)
if cmp -s "$scratch/plain.sjis" "$scratch/want.sjis"; then
    fail "cut at any line feed, the Shift-JIS text converts the same: it tests nothing"
fi

passed=0
for block in "$scratch"/block*.sh; do
    kind=sjis
    grep -q 'COLFIT_ENCODING=UTF-8' "$block" && kind=utf8
    run=$scratch/run
    rm -rf "$run"
    mkdir "$run"
    cp "$scratch/input.$kind" "$run/input.txt"
    if ! (cd "$run" && sh -e "$block") >"$scratch/block.log" 2>&1; then
        fail "$(basename "$block") fails: $(cat "$scratch/block.log")"
    elif ! cmp -s "$run/output.txt" "$scratch/want.$kind"; then
        fail "$(basename "$block") ($kind) converts otherwise than one run: $(tr '\n' ' ' <"$block")"
    else
        passed=$((passed + 1))
        echo "ok: $(basename "$block") ($kind, $(wc -c <"$run/input.txt") bytes):" \
            "$(grep -c . "$block") command lines give the bytes of one run"
    fi
done
echo "docs_scale_out: $passed of $blocks blocks give the bytes of one run"
[ "$failures" -eq 0 ]
