#!/usr/bin/zsh -f
# SPDX-License-Identifier: MIT
# Checks the zsh completion of colfit in a real interactive zsh: which words it offers at a
# given point of a command line. The shell runs on a pseudo-terminal (zsh/zpty) with compinit
# and the completion directory first in fpath; compadd is wrapped so that every match that
# is really added is printed, and a tab is typed after each command line.
# usage: docs_completion_zsh.zsh COMPLETION_DIR
# The cases are the table in completion_cases.txt beside this script.
emulate -L zsh
setopt err_return no_unset
zmodload zsh/zpty
# Without a pseudo terminal (a chroot or container with no /dev/pts) there is nothing to test
# on: skipped (77) with the reason.
if ! zpty_failure=$(zpty probe true 2>&1); then
    print -r -- "SKIP: no pseudo terminal can be opened: $zpty_failure"
    exit 77
fi
zpty -d probe 2>/dev/null || true

completion_dir=${1:a}
cases=${0:A:h}/completion_cases.txt
[[ -r $cases ]] || { print -r -- "FAIL: no table of cases at $cases"; exit 1 }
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
    # The tab says when its completion is over: what is typed before that would be typeahead,
    # which a slow completion may meet and give up for.
    zpty -w shell 'complete-and-mark() { zle expand-or-complete; print -r -- "<completed"">" }; zle -N complete-and-mark; bindkey "^I" complete-and-mark'
    zpty -w shell 'print -r -- "<ready"">"'
    zpty -r -m shell line '*<ready>*'
    zpty -w -n shell "$1"$'\t'
    local completed=0
    while zpty -r -t shell line || { sleep 0.05; zpty -r shell line }; do
        [[ $line == *'<done>'* ]] && break
        [[ $line == *'<hit>'* ]] && hits+=(${${line#*<hit>}%%$'\r'*})
        if (( ! completed )) && [[ $line == *'<completed>'* ]]; then
            completed=1
            zpty -w shell $'\C-e\C-u''print -r -- "<done"">"'
        fi
    done
    zpty -d shell
    print -r -l -- ${(ou)${(Q)hits}}
}

expect() {  # expect WANTED LINE: the words offered at the end of LINE, joined by blanks
    local got
    got=${(j: :)${(f)"$(offered $2)"}}
    if [[ $got != $1 ]]; then
        print -r -- "FAIL '$2': offered '$got', wanted '$1'"
        failures+=1
    fi
}

local line want
while IFS=$'\t' read -r line want; do
    [[ -z $line || $line == '#'* ]] || expect $want $line
done <$cases

(( failures == 0 )) || exit 1
print "zsh completion: all cases passed"
