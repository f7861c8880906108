#!/usr/bin/fish --no-config
# SPDX-License-Identifier: MIT
# Checks the fish completion of colfit in fish itself: which words `complete -C` offers at a
# given point of a command line, in a fish started without any user configuration.
# usage: docs_completion_fish.fish COMPLETION_FILE
# The cases are the table in completion_cases.txt beside this script.
set -l completion $argv[1]
set -g cases (status dirname)/completion_cases.txt
test -r $cases; or begin
    echo "FAIL: no table of cases at $cases"
    exit 1
end
test -r "$completion"; or begin
    echo "no completion file at $completion"
    exit 1
end
source $completion

set -g scratch (mktemp -d)
mkdir -p $scratch/dir
touch $scratch/report.sjis $scratch/readme.txt $scratch/-n "$scratch/my file.txt"
cd $scratch
set -g failures 0

# expect WANTED LINE: the words offered at the end of LINE (without their descriptions, a
# folder without its trailing "/"), sorted and joined by blanks, are WANTED.
function expect
    set -l words
    for word in (complete -C "$argv[2]" | string replace -r '\t.*' '')
        test -d "$word"; and set word (string replace -r '/$' '' -- $word)
        set -a words $word
    end
    set -l got (printf '%s\n' $words | LC_ALL=C sort | string join ' ')
    if test "$got" != "$argv[1]"
        echo "FAIL '$argv[2]': offered '$got', wanted '$argv[1]'"
        set -g failures (math $failures + 1)
    end
end

while read -l case
    string match -qr '^(#|$)' -- $case; and continue
    set -l fields (string split \t -- $case)
    expect $fields[2] $fields[1]
end <$cases

cd /
rm -rf $scratch
test $failures -eq 0; or exit 1
echo "fish completion: all cases passed"
