#!/bin/sh
# SPDX-License-Identifier: MIT
# Checks a manual page, the English or the Japanese one: it renders without a single warning
# through groff and man, the rendered text shows the options and the messages as the program
# really writes them (the messages are taken from the built program itself), and its
# examples run.
# usage: docs_manpage.sh MANPAGE [COLFIT_BINARY]
# Exits 77 (skipped) when groff is not installed.
set -u
page=$1
binary=${2:-}
. "$(dirname "$0")/support/launch.sh"
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

if ! command -v groff >/dev/null 2>&1; then
    echo "groff is not installed; skipping (install groff-base or groff)"
    exit 77
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
[ -z "$binary" ] || binary=$(launchable "$binary" "$scratch/launcher")
export LC_ALL=C.UTF-8

# Every warning category on; any output on standard error is a fault.
if ! groff -k -man -Tutf8 -ww -z "$page" 2>"$scratch/groff.err" || [ -s "$scratch/groff.err" ]; then
    fail "groff reports:"
    cat "$scratch/groff.err"
fi
if command -v man >/dev/null 2>&1; then
    if ! MANWIDTH=80 MANPAGER=cat man --warnings -l "$page" >"$scratch/man.out" \
        2>"$scratch/man.err" || [ -s "$scratch/man.err" ]; then
        fail "man -l reports:"
        cat "$scratch/man.err"
    fi
    [ -s "$scratch/man.out" ] || fail "man -l rendered nothing"
else
    echo "note: man is not installed; checked with groff only"
fi

# The plain text as a terminal shows it (no bold, no underline).
groff -k -man -Tutf8 -P-cbou -rLL=80n "$page" >"$scratch/page.txt" 2>/dev/null
rendered=$scratch/page.txt

# The page's language decides the section names and the texts that lead into the example of
# the column rule.
if grep -qx '名前' "$rendered"; then
    sections='名前 書式 説明 オプション オペランド 設定ファイル 単語の区切り パターン 環境変数
        終了ステータス 診断メッセージ 例 ファイル 注意 関連項目 著作権'
    example_input='たとえば次の二行は'
    example_output='colfit はこれを次のように書く。'
    examples=例
    after_examples=ファイル
else
    sections='NAME SYNOPSIS DESCRIPTION OPTIONS OPERANDS CONFIGURATION_FILE WORDS PATTERNS
        ENVIRONMENT EXIT_STATUS DIAGNOSTICS EXAMPLES FILES CAVEATS SEE_ALSO COPYRIGHT'
    example_input='For example'
    example_output='colfit writes them as'
    examples=EXAMPLES
    after_examples=FILES
fi

# has TEXT WHY: the rendered page holds TEXT byte for byte on one line.
has() {
    grep -qF -- "$1" "$rendered" || fail "$2: the page lacks '$1'"
}

# has_wrapped TEXT WHY: the same, where TEXT is too long for one line of the page: each line
# break of the page and the indent behind it count as one blank.
has_wrapped() {
    awk '{ sub(/^ +/, ""); printf "%s%s", (NR > 1 ? " " : ""), $0 }' "$rendered" |
        grep -qF -- "$1" || fail "$2: the page lacks '$1'"
}

# Each option as an item of its own, with an ASCII hyphen.
for option in -/ -V -1 -2 -f -h -n -p; do
    grep -qE -- "^       $option( |$)" "$rendered" ||
        fail "option $option has no item of its own"
done
has 'colfit [-/V12fhnp] [--] [file...]' synopsis
for section in $sections; do
    section=$(printf '%s' "$section" | tr _ ' ')
    grep -qx -- "$section" "$rendered" || fail "section $section is missing"
done
has 'iconv -f UTF-8 -t CP932 in.txt | colfit | iconv -f CP932 -t UTF-8' 'UTF-8 pipeline'
has 'PREFIX/bin/colfit.cfg' 'configuration file'
has 'XARGS' environment
has 'NO_SORT' environment
has 'COLFIT_ENCODING' environment
has 'COLFIT_ENCODING=UTF-8 colfit in.txt' 'UTF-8 mode'
has 'COLFIT_ENCODING=EUC-JP colfit in.txt' 'EUC-JP mode'
has 'iconv -f CP932 -t EUC-JP-MS < T | COLFIT_ENCODING=EUC-JP colfit' 'EUC-JP mode'

# The messages, in the forms the page gives them: "name" for the program path, "file" for
# the operand.
has "name: can't open \`file'." diagnostics
has "name: can't read \`file'." diagnostics
has "name: can't write \`standard output'." diagnostics
has "name: can't convert \`file' into itself." diagnostics
has "colfit: can't read \`cfg'." diagnostics
has "colfit: can't read \`cfg' in UTF-16." diagnostics
has "colfit: can't list \`directory'." diagnostics
has "name: memory exhausted." diagnostics
has "name: illegal option -- c" diagnostics
has '/etc/colfit.cfg' 'configuration file of the package'
has 'PREFIX/etc/colfit.cfg' 'configuration file of an install from source'
has 'nkf(1), iconv(1)' 'see also'
has 'Copyright © 2026 the colfit authors.' copyright
has 'MIT' licence
has "name: can't search \`（'." diagnostics
has "name: can't search \`）'." diagnostics
has "name: can't use \`COLFIT_ENCODING=value'" diagnostics
has "xargs: not enought mem" diagnostics

# The same messages as the built program writes them.
if [ -n "$binary" ]; then
    "$binary" -V </dev/null 2>"$scratch/v.err" >/dev/null
    version_line=$(head -n 1 "$scratch/v.err")
    [ -n "$version_line" ] || fail "the program wrote no version line"
    has "$version_line" "version line of the program"

    "$binary" -h </dev/null 2>"$scratch/h.err" >/dev/null
    [ $? -eq 1 ] || fail "-h does not exit with status 1"
    usage_line=$(cat "$scratch/h.err")
    has "$usage_line" "usage line of the program"

    # These messages begin with the path the program was started under, letter case and
    # all; it is cut off as text (capitals, blanks or characters that sed would read in it
    # change nothing) and the rest must be what the page shows.
    "$binary" -x </dev/null 2>"$scratch/x.err" >/dev/null
    line=$(head -n 1 "$scratch/x.err")
    rest=${line#"$binary"}
    if [ "$rest" = "$line" ]; then
        fail "the illegal-option line does not begin with '$binary': '$line'"
    else
        has "name${rest%x}c" "illegal-option line of the program"
    fi

    "$binary" "$scratch/none" </dev/null 2>"$scratch/o.err" >/dev/null
    line=$(cat "$scratch/o.err")
    rest=${line#"$binary"}
    if [ "$rest" = "$line" ]; then
        fail "the open failure does not begin with '$binary': '$line'"
    else
        has "name${rest%%"$scratch/none"*}file${rest#*"$scratch/none"}" "open failure of the program"
    fi

    COLFIT_ENCODING=latin1 "$binary" </dev/null 2>"$scratch/e.err" >/dev/null
    line=$(cat "$scratch/e.err")
    rest=${line#"$binary"}
    if [ "$rest" = "$line" ]; then
        fail "the unknown-encoding message does not begin with '$binary': '$line'"
    else
        has_wrapped "name${rest%%latin1*}value${rest#*latin1}" "unknown encoding of the program"
    fi
fi

# The example of the column rule is what the program makes of it.
if [ -n "$binary" ] && command -v iconv >/dev/null 2>&1; then
    example() {  # the indented block of the page that follows the line beginning with $1
        awk -v from="$1" '
            { line = $0; gsub(/ +/, " ", line) }
            !on && index(line, " " from) == 1 { on = 1; next }
            on && /^           [^ ]/ { print substr($0, 12); seen = 1; next }
            on && seen && /[^ ]/ { exit }' "$rendered"
    }
    example "$example_input" >"$scratch/example.in"
    example "$example_output" >"$scratch/example.want"
    if [ ! -s "$scratch/example.in" ] || [ ! -s "$scratch/example.want" ]; then
        fail "the example of the column rule is not found in the page"
    else
        iconv -f UTF-8 -t CP932 "$scratch/example.in" | "$binary" |
            iconv -f CP932 -t UTF-8 >"$scratch/example.got"
        cmp -s "$scratch/example.got" "$scratch/example.want" || {
            fail "the program converts the example otherwise than the page shows:"
            cat "$scratch/example.got"
        }
        COLFIT_ENCODING=UTF-8 "$binary" <"$scratch/example.in" >"$scratch/example.utf8"
        cmp -s "$scratch/example.utf8" "$scratch/example.want" || {
            fail "UTF-8 mode converts the example otherwise than the page shows:"
            cat "$scratch/example.utf8"
        }
    fi
fi

# The examples: every command of the examples section runs with status 0, in a scratch
# folder with the files they name and a copy of the program first on the PATH, whose
# configuration file stands in for /etc/colfit.cfg.
if [ -n "$binary" ]; then
    awk -v from="$examples" -v to="$after_examples" '
        $0 == from { on = 1; next }
        $0 == to { on = 0 }
        on && /^           [^ ]/ { print substr($0, 12) }' "$rendered" >"$scratch/examples"
    [ "$(wc -l <"$scratch/examples")" -ge 7 ] || fail "the examples are not found in the page"
    run=$scratch/run
    mkdir -p "$run/bin" "$run/logs/a" "$run/logs/b"
    cp "$binary" "$run/bin/colfit"
    for file in report.txt in.txt memo.txt header.txt body.txt footer.txt -notes.txt \
        logs/a/day1.txt logs/b/day2.log; do
        printf 'line of %s\n' "$file" >"$run/$file"
    done
    while IFS= read -r command; do
        command=$(printf '%s' "$command" | sed "s|/etc/colfit.cfg|$run/bin/colfit.cfg|")
        (cd "$run" && PATH="$run/bin:$PATH" sh -c "$command" </dev/null >"$scratch/example.out" 2>&1) ||
            fail "the example '$command' fails: $(cat "$scratch/example.out")"
    done <"$scratch/examples"
    grep -qx -- -p "$run/bin/colfit.cfg" 2>/dev/null ||
        fail "the example that writes the configuration file wrote none"
    [ -s "$run/report.new" ] && [ -s "$run/page.txt" ] || fail "the examples wrote no output file"
fi

if [ "$failures" -ne 0 ]; then exit 1; fi
echo "manual page: renders cleanly, shows what the program writes, and its examples run"
