#!/bin/bash
# SPDX-License-Identifier: MIT
# Checks the bash completion of colfit: which words it offers at a given point of a command
# line, with and without the bash-completion framework loaded.
# usage: docs_completion.sh COMPLETION_FILE
set -u
completion=$1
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

expect() {
    local want=$1
    shift
    local got
    got=$(complete_line "$@" | tr '\n' ' ')
    if [[ $got != "$want" ]]; then
        echo "FAIL [$mode] '$*': offered '$got', wanted '$want'"
        failures=$((failures + 1))
    fi
}

run_cases() {
    cd "$scratch" || exit 1
    # Options, while the program still scans for them.
    expect '-- -/ -1 -2 -V -f -h -n -p ' colfit -
    expect '-- -/ -1 -2 -V -f -h -n -p ' colfit -p -
    expect '-n ' colfit -1 -n
    expect '-/ ' colfit -/
    # Behind "--", a lone "-" or a file name, every word is an operand.
    expect '-n ' colfit -- -
    expect '-n ' colfit report.sjis -
    expect '-n ' colfit - -
    # File names.
    expect 'readme.txt report.sjis ' colfit r
    expect 'readme.txt report.sjis ' colfit -p r
    expect 'my file.txt ' colfit my
    expect 'dir ' colfit d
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
