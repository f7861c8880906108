#!/usr/bin/zsh -f
# SPDX-License-Identifier: MIT
# Checks the zsh completion of colfit in a real interactive zsh: which words it offers at a
# given point of a command line. The shell runs on a pseudo-terminal (zsh/zpty) with compinit
# and the completion directory first in fpath; compadd is wrapped so that every match that
# is really added is printed, and a tab is typed after each command line.
# usage: docs_completion_zsh.zsh COMPLETION_DIR
emulate -L zsh
setopt err_return no_unset
zmodload zsh/zpty

completion_dir=${1:a}
[[ -r $completion_dir/_colfit ]] || { print -r -- "no _colfit in $completion_dir"; exit 1 }
scratch=$(mktemp -d)
trap 'zpty -d shell 2>/dev/null; rm -rf $scratch' EXIT
mkdir -p $scratch/tree/dir
: >$scratch/tree/report.sjis
: >$scratch/tree/readme.txt
: >$scratch/tree/-n
: >"$scratch/tree/my file.txt"
integer failures=0

# offered LINE: the words offered for a tab typed after LINE, sorted, one a line.
offered() {
    local line
    local -a hits
    zpty shell zsh -f -i
    zpty -w shell "PS1=''; PS2=''; unsetopt beep; cd ${(q)scratch}/tree"
    zpty -w shell "fpath=(${(q)completion_dir} \$fpath); autoload -Uz compinit; compinit -u -d ${(q)scratch}/zcompdump"
    zpty -w shell 'zstyle ":completion:*" menu no; zstyle ":completion:*" list-prompt ""'
    # Calls that only ask (-O, -A, -D) add nothing and are left alone.
    zpty -w shell 'compadd() { if (( ${@[(I)-[OAD]*]} == 0 )); then local -a hits; builtin compadd -O hits "$@"; (( $#hits )) && print -r -l -- "<hit>"${^hits}; fi; builtin compadd "$@"; }'
    zpty -w shell 'print -r -- "<ready"">"'
    zpty -r -m shell line '*<ready>*'
    zpty -w -n shell "$1"$'\t'
    zpty -w shell $'\C-e\C-u''print -r -- "<done"">"'
    while zpty -r -t shell line || { sleep 0.05; zpty -r shell line }; do
        [[ $line == *'<done>'* ]] && break
        [[ $line == *'<hit>'* ]] && hits+=(${${line#*<hit>}%%$'\r'*})
    done
    zpty -d shell
    print -r -l -- ${(ou)hits}
}

expect() {  # expect WANTED LINE: WANTED is the offered words, each followed by a blank
    local got
    got=$(offered $2 | tr '\n' ' ')
    if [[ $got != $1 ]]; then
        print -r -- "FAIL '$2': offered '$got', wanted '$1'"
        failures+=1
    fi
}

# Options, while the program still scans for them.
expect '-- -/ -1 -2 -V -f -h -n -p ' 'colfit -'
expect '-- -/ -1 -2 -V -f -h -n -p ' 'colfit -p -'
expect '-n ' 'colfit -1 -n'
expect '-/ ' 'colfit -/'
# Behind "--", a lone "-" or a file name, every word is an operand.
expect '-n ' 'colfit -- -'
expect '-n ' 'colfit report.sjis -'
expect '-n ' 'colfit - -'
# File names.
expect 'readme.txt report.sjis ' 'colfit r'
expect 'readme.txt report.sjis ' 'colfit -p r'
expect 'my\ file.txt ' 'colfit my'
expect 'dir ' 'colfit d'

(( failures == 0 )) || exit 1
print "zsh completion: all cases passed"
