#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Package check: builds the Debian package with CPack in its own build directory, checks its
# control data and its contents list, installs it into a scratch root with dpkg, runs the
# installed program on the sample, removes it again and checks that nothing is left. As root,
# and when colfit is not installed on this machine already, it also does a real `dpkg -i` and
# `dpkg -r`. Last it checks `cmake --install --prefix` and `man` on the installed page.
#
# Environment: COLFIT_PKG_BUILD (build directory, default build-pkg), COLFIT_SAMPLE and
# COLFIT_EXPECTED (default examples/report.sjis and examples/report.expected),
# COLFIT_PKG_SYSTEM=0 to leave out the real install.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$(pwd)
build=${COLFIT_PKG_BUILD:-$source_dir/build-pkg}
sample=${COLFIT_SAMPLE:-$source_dir/examples/report.sjis}
expected=${COLFIT_EXPECTED:-$source_dir/examples/report.expected}
export PATH="$PATH:/usr/sbin:/sbin"
export LC_ALL=C.UTF-8

# Each step is one check: it passes when none of its tests fail.
failures=0
steps_passed=0
steps_failed=0
failures_at_step=0
in_step=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
end_step() {
    if [ "$in_step" -eq 1 ]; then
        if [ "$failures" -eq "$failures_at_step" ]; then
            steps_passed=$((steps_passed + 1))
        else
            steps_failed=$((steps_failed + 1))
        fi
    fi
    in_step=0
}
step() {
    end_step
    echo "-- $*"
    in_step=1
    failures_at_step=$failures
}

# What this check needs, installed where missing.
.ci/install-deps package

scratch=$(mktemp -d)
system_installed=0
cleanup() {
    if [ "$system_installed" -eq 1 ]; then dpkg -r colfit >/dev/null 2>&1 || true; fi
    rm -rf "$scratch"
}
trap cleanup EXIT

[ -f "$sample" ] || { echo "FAIL: no sample at $sample"; exit 1; }
[ -f "$expected" ] || { echo "FAIL: no expected output at $expected"; exit 1; }

# check_sample PROGRAM WHAT: PROGRAM converts the sample to the expected bytes.
check_sample() {
    if ! "$1" "$sample" >"$scratch/sample.out" 2>"$scratch/sample.err"; then
        fail "$2: exit status $? on the sample: $(cat "$scratch/sample.err")"
    elif ! cmp -s "$scratch/sample.out" "$expected"; then
        fail "$2: the sample converts differently than $expected"
        cmp "$scratch/sample.out" "$expected" || true
    fi
}

# check_man PAGE WHAT: man renders PAGE without a warning.
check_man() {
    if ! MANWIDTH=80 MANPAGER=cat man --warnings "$1" >"$scratch/man.out" 2>"$scratch/man.err" ||
        [ -s "$scratch/man.err" ] || ! grep -q '^NAME' "$scratch/man.out"; then
        fail "$2: man does not render $1 cleanly: $(cat "$scratch/man.err")"
    fi
}

step "building the package in $build"
cmake -S "$source_dir" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCOLFIT_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null
rm -f "$build"/colfit_*.deb
(cd "$build" && cpack -G DEB >/dev/null)

arch=$(dpkg --print-architecture)
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
deb=$build/colfit_${version}_${arch}.deb
[ -f "$deb" ] || { echo "FAIL: cpack made no $deb:"; ls "$build"/*.deb 2>/dev/null; exit 1; }
echo "   $deb"

step "control data"
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = colfit ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)'"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture is '$(field Architecture)'"
[ "$(field Section)" = utils ] || fail "Section is '$(field Section)'"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
[ -n "$(field Description)" ] || fail "no Description"
field Depends | grep -q 'libc6' || fail "Depends does not name libc6: '$(field Depends)'"

step "contents list"
dpkg-deb -c "$deb" >"$scratch/contents"
awk '$1 !~ /^d/ { print $6 }' "$scratch/contents" | sort >"$scratch/files"
for file in ./usr/bin/colfit ./usr/share/man/man1/colfit.1 \
    ./usr/share/bash-completion/completions/colfit ./usr/share/doc/colfit/examples/report.sjis; do
    grep -qx -- "$file" "$scratch/files" || fail "the package lacks $file"
done
grep -v -e '^\./usr/bin/colfit$' -e '^\./usr/share/man/man1/colfit\.1$' \
    -e '^\./usr/share/bash-completion/completions/colfit$' -e '^\./usr/share/doc/colfit/' \
    "$scratch/files" >"$scratch/strays" || true
[ -s "$scratch/strays" ] && fail "files that do not belong in the package: $(cat "$scratch/strays")"
grep -q 'colfit\.cfg' "$scratch/files" && fail "the package ships a configuration file"
awk '$6 == "./usr/bin/colfit" { print $1, $2 }' "$scratch/contents" |
    grep -qx -- '-rwxr-xr-x root/root' || fail "usr/bin/colfit is not -rwxr-xr-x root/root"
awk '$2 != "root/root" { print $6 }' "$scratch/contents" >"$scratch/owners"
[ -s "$scratch/owners" ] && fail "entries not owned by root: $(cat "$scratch/owners")"

step "dpkg -i into a scratch root"
root=$scratch/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers"
: >"$root/var/lib/dpkg/status"
# The scratch root has no libc6 to satisfy the dependencies, and the machine's own path
# excludes (minimal images leave out /usr/share/man) must not thin out what is checked.
dpkg_root=(dpkg --root="$root" --force-depends --path-include='*')
[ "$(id -u)" -eq 0 ] || dpkg_root+=(--force-not-root)
"${dpkg_root[@]}" -i "$deb" >"$scratch/dpkg.log" 2>&1 || { cat "$scratch/dpkg.log"; fail "dpkg -i"; }
status=$(dpkg-query --admindir="$root/var/lib/dpkg" -W -f='${db:Status-Status}' colfit 2>/dev/null || true)
[ "$status" = installed ] || fail "after dpkg -i the status is '$status'"
for file in usr/bin/colfit usr/share/man/man1/colfit.1 usr/share/bash-completion/completions/colfit; do
    [ -f "$root/$file" ] || fail "dpkg -i did not install /$file"
done
check_sample "$root/usr/bin/colfit" "installed in the scratch root"
check_man "$root/usr/share/man/man1/colfit.1" "installed in the scratch root"
# The installed program takes its defaults from usr/bin/colfit.cfg beside it.
printf '%s\n' -n >"$root/usr/bin/colfit.cfg"
"$build/colfit" -n "$sample" >"$scratch/with-n.out"
"$root/usr/bin/colfit" "$sample" >"$scratch/cfg.out" 2>&1 || true
cmp -s "$scratch/cfg.out" "$scratch/with-n.out" || fail "the installed program ignores usr/bin/colfit.cfg"
rm "$root/usr/bin/colfit.cfg"

step "dpkg -r from the scratch root"
"${dpkg_root[@]}" -r colfit >"$scratch/dpkg.log" 2>&1 || { cat "$scratch/dpkg.log"; fail "dpkg -r"; }
status=$(dpkg-query --admindir="$root/var/lib/dpkg" -W -f='${db:Status-Status}' colfit 2>/dev/null || true)
[ -z "$status" ] || [ "$status" = not-installed ] || fail "after dpkg -r the status is '$status'"
find "$root" -mindepth 1 -path "$root/var" -prune -o -print >"$scratch/left"
[ -s "$scratch/left" ] && fail "dpkg -r left behind: $(cat "$scratch/left")"

if [ "${COLFIT_PKG_SYSTEM:-1}" != 0 ] && [ "$(id -u)" -eq 0 ] &&
    ! dpkg-query -W colfit >/dev/null 2>&1 && [ ! -e /usr/bin/colfit ]; then
    step "dpkg -i and dpkg -r on this machine"
    system_installed=1
    dpkg -i "$deb" >"$scratch/dpkg.log" 2>&1 || { cat "$scratch/dpkg.log"; fail "dpkg -i"; }
    check_sample /usr/bin/colfit "installed with dpkg -i"
    [ "$(command -v colfit)" = /usr/bin/colfit ] || fail "colfit is not found on the PATH"
    if [ -f /usr/share/man/man1/colfit.1 ]; then
        check_man colfit "installed with dpkg -i"
    else
        echo "   note: this machine's dpkg leaves out /usr/share/man; man colfit not checked"
    fi
    dpkg -r colfit >"$scratch/dpkg.log" 2>&1 || { cat "$scratch/dpkg.log"; fail "dpkg -r"; }
    system_installed=0
    status=$(dpkg-query -W -f='${db:Status-Status}' colfit 2>/dev/null || true)
    [ -z "$status" ] || [ "$status" = not-installed ] || fail "after dpkg -r the status is '$status'"
    for file in /usr/bin/colfit /usr/share/man/man1/colfit.1 \
        /usr/share/bash-completion/completions/colfit /usr/share/doc/colfit; do
        [ -e "$file" ] && fail "dpkg -r left $file behind"
    done
else
    end_step
    echo "-- real dpkg -i skipped (not root, colfit already on this machine, or COLFIT_PKG_SYSTEM=0)"
fi

step "cmake --install --prefix"
prefix=$scratch/p
cmake --install "$build" --prefix "$prefix" >/dev/null
check_sample "$prefix/bin/colfit" "cmake --install"
check_man "$prefix/share/man/man1/colfit.1" "cmake --install"

end_step
echo "package-check: $steps_passed passed, $steps_failed failed"
[ "$failures" -eq 0 ]
