#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The instructions an aarch64 colfit executes on one file, on the portable path and on the NEON
# path, counted under qemu-aarch64 (there is no ARM hardware to time, and Debian's qemu-user has
# no plugins): with one instruction per translation block and no chaining, qemu's log has one
# "Trace" line per executed instruction. A run on an empty file (start-up, exit) is subtracted.
#
# Usage: bench/qemu_count.sh COLFIT FILE [OPTION...]   (COLFIT_ENCODING is passed on)
set -euo pipefail
colfit=$1
file=$2
shift 2
options=("$@")
empty=$(mktemp)
trap 'rm -f "$empty"' EXIT
# count PATH INPUT: the instructions of one run.
count() {
    COLFIT_SIMD=$1 qemu-aarch64 -L /usr/aarch64-linux-gnu -singlestep -d nochain,exec \
        -D /dev/stderr "$colfit" "${options[@]}" "$2" 2>&1 >/dev/null | grep -c '^Trace'
}
bytes=$(wc -c <"$file")
for path in scalar neon; do
    base=$(count "$path" "$empty")
    total=$(count "$path" "$file")
    awk -v p="$path" -v n=$((total - base)) -v b="$bytes" -v o="${options[*]}" -v f="$(basename "$file")" \
        'BEGIN { printf "%-6s %-14s %-4s %12d instructions  %6.3f a byte\n", p, f, o, n, n / b }'
done
