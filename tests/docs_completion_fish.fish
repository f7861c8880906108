#!/usr/bin/fish --no-config
# SPDX-License-Identifier: MIT
# Checks the fish completion of colfit in fish itself: which words `complete -C` offers at a
# given point of a command line, in a fish started without any user configuration.
# usage: docs_completion_fish.fish COMPLETION_FILE
set -l completion $argv[1]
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

# expect WANTED LINE: WANTED is the offered words (without their descriptions), sorted, each
# followed by a blank.
function expect
    set -l got (complete -C "$argv[2]" | string replace -r '\t.*' '' | LC_ALL=C sort | string join ' ')
    if test -n "$got"
        set got "$got "
    end
    if test "$got" != "$argv[1]"
        echo "FAIL '$argv[2]': offered '$got', wanted '$argv[1]'"
        set -g failures (math $failures + 1)
    end
end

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
expect 'my file.txt ' 'colfit my'
expect 'dir/ ' 'colfit d'

cd /
rm -rf $scratch
test $failures -eq 0; or exit 1
echo "fish completion: all cases passed"
