#!/bin/bash
# SPDX-License-Identifier: MIT
# Checks the bash completion of colfit: which words it offers at a given point of a command
# line, with and without the bash-completion framework loaded.
# usage: docs_completion.sh COMPLETION_FILE
# The cases are the table in completion_cases.txt beside this script, shared with the zsh
# and fish checks.
set -u
completion=$1
cases=$(dirname "$0")/completion_cases.txt
[[ -r $cases ]] || { echo "FAIL: no table of cases at $cases"; exit 1; }
failures=0
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/dir"
: >"$scratch/report.sjis"
: >"$scratch/readme.txt"
: >"$scratch/-n"
: >"$scratch/my file.txt"

# complete WORD... : the words of the command line, the last being the one under the cursor;
# prints the offered words sorted, one a line.
complete_line() {
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE="${COMP_WORDS[*]}"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    _colfit colfit "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort
}

# expect WANTED LINE: the words offered at the end of LINE, joined by blanks, are WANTED.
expect() {
    local want=$1 got
    local -a words
    read -ra words <<<"$2"
    got=$(complete_line "${words[@]}" | paste -sd ' ')
    if [[ $got != "$want" ]]; then
        echo "FAIL [$mode] '$2': offered '$got', wanted '$want'"
        failures=$((failures + 1))
    fi
}

run_cases() {
    cd "$scratch" || exit 1
    local line want
    while IFS=$'\t' read -r line want; do
        [[ -z $line || $line == '#'* ]] || expect "$want" "$line"
    done <"$cases"
}

# shellcheck source=/dev/null
mode=plain
(
    source "$completion"
    [[ $(complete -p colfit) == "complete -F _colfit colfit" ]] || {
        echo "FAIL [$mode] completion not registered"
        exit 1
    }
    run_cases
    exit $((failures > 0))
) || failures=$((failures + 1))

framework=/usr/share/bash-completion/bash_completion
if [[ -r $framework ]]; then
    mode=bash-completion
    (
        source "$framework"
        source "$completion"
        run_cases
        exit $((failures > 0))
    ) || failures=$((failures + 1))
else
    echo "note: $framework not installed; checked without the framework only"
fi

if ((failures)); then exit 1; fi
echo "completion: all cases passed"
