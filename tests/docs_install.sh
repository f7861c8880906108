#!/bin/sh
# SPDX-License-Identifier: MIT
# Checks `cmake --install`: the layout under a prefix and under DESTDIR, that the installed
# program converts the sample, that it reads its configuration file beside its executable
# (PREFIX/bin/colfit.cfg) wherever it is started from, and that `man` renders the installed
# page.
# usage: docs_install.sh CMAKE BUILD_DIR SOURCE_DIR
set -u
export LC_ALL=C.UTF-8
cmake=$1
build=$2
. "$(dirname "$0")/support/launch.sh"
source=$3
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# The checks below expect the default layout. A build configured for a distribution's own
# (the Debian package's: /etc for the configuration file, zsh's vendor folder, no LICENSE
# beside the copyright file) would install outside the scratch prefix, into the real /etc.
cached() {  # cached VARIABLE: its value in the build's CMake cache
    sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"
}
if [ "$(cached CMAKE_INSTALL_SYSCONFDIR)" != etc ] ||
    [ "$(cached COLFIT_ZSH_COMPLETION_DIR)" != share/zsh/site-functions ] ||
    [ "$(cached COLFIT_INSTALL_LICENSE)" != ON ]; then
    echo "the build is configured for another layout than the default; skipping"
    exit 77
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

prefix=$scratch/p
"$cmake" --install "$build" --prefix "$prefix" >"$scratch/install.log" 2>&1 ||
    { cat "$scratch/install.log"; echo "FAIL: cmake --install"; exit 1; }
for file in bin/colfit share/man/man1/colfit.1 share/man/ja/man1/colfit.1 \
    share/bash-completion/completions/colfit share/zsh/site-functions/_colfit \
    share/fish/vendor_completions.d/colfit.fish share/doc/colfit/LICENSE \
    share/doc/colfit/examples/report.sjis; do
    [ -f "$prefix/$file" ] || fail "$file is not installed"
done
[ -x "$prefix/bin/colfit" ] || fail "bin/colfit is not executable"
[ -f "$prefix/etc/colfit.cfg" ] && [ ! -s "$prefix/etc/colfit.cfg" ] ||
    fail "etc/colfit.cfg is not installed empty"
[ "$(readlink "$prefix/bin/colfit.cfg")" = ../etc/colfit.cfg ] ||
    fail "bin/colfit.cfg is not a link to ../etc/colfit.cfg"

DESTDIR=$scratch/stage "$cmake" --install "$build" --prefix /opt/colfit >/dev/null 2>&1 ||
    fail "cmake --install with DESTDIR"
[ -x "$scratch/stage/opt/colfit/bin/colfit" ] || fail "DESTDIR: bin/colfit not under the stage"
[ -f "$scratch/stage/opt/colfit/share/man/man1/colfit.1" ] ||
    fail "DESTDIR: the manual page is not under the stage"

# The installed program on the sample.
sample=$source/examples/report.sjis
expected=$source/examples/report.expected
launch "$prefix/bin/colfit" "$sample" >"$scratch/report.out" 2>"$scratch/report.err" ||
    fail "the installed program fails on the sample: $(cat "$scratch/report.err")"
if [ -f "$expected" ]; then
    cmp -s "$scratch/report.out" "$expected" || fail "the sample converts differently than expected"
fi

# The configuration file beside the executable decides, not one in the current directory nor
# one beside the name the program was started by.
mkdir "$scratch/elsewhere"
printf '%s\n' '-x' >"$scratch/elsewhere/colfit.cfg"
printf '%s\r\n' '-1' >"$prefix/bin/colfit.cfg"
paren_input=$(printf '\201\151\202\140\201\152')   # the full-width "(A)"
for how in path absolute; do
    if [ "$how" = path ]; then
        out=$(cd "$scratch/elsewhere" && printf '%s' "$paren_input" | (PATH="$prefix/bin:$PATH" launch colfit) 2>&1)
    else
        out=$(cd "$scratch/elsewhere" && printf '%s' "$paren_input" | launch "$prefix/bin/colfit" 2>&1)
    fi
    [ "$out" = "(A)" ] ||
        fail "started by $how name: PREFIX/bin/colfit.cfg not used (got '$out', wanted '(A)')"
done
ln -s "$prefix/bin/colfit" "$scratch/elsewhere/link"
out=$(cd "$scratch/elsewhere" && printf '%s' "$paren_input" | launch ./link 2>&1)
[ "$out" = "(A)" ] || fail "through a symbolic link: PREFIX/bin/colfit.cfg not used (got '$out')"
rm -f "$prefix/bin/colfit.cfg"
out=$(printf '%s' "$paren_input" | launch "$prefix/bin/colfit" 2>&1)
[ "$out" = " (A) " ] || fail "without a configuration file: got '$out', wanted ' (A) '"

if command -v man >/dev/null 2>&1; then
    MANWIDTH=80 MANPAGER=cat man --warnings "$prefix/share/man/man1/colfit.1" \
        >"$scratch/man.out" 2>"$scratch/man.err"
    [ -s "$scratch/man.err" ] && fail "man on the installed page: $(cat "$scratch/man.err")"
    grep -q 'colfit' "$scratch/man.out" || fail "man did not render the installed page"
fi

if [ "$failures" -ne 0 ]; then exit 1; fi
echo "install: layout, DESTDIR, sample, configuration file and manual page all right"
