# SPDX-License-Identifier: MIT
# Sourced by the shell tests: launch PROGRAM [ARGUMENT...] runs PROGRAM (a path, or a name
# found on the PATH) as a command would, through the launcher of a build for another processor
# when the test is given one (COLFIT_LAUNCHER, with COLFIT_LAUNCHER_ARGV0 its option that
# hands over argv[0]), as the C++ tests do (tests/support/process.hpp).
launch() {
    if [ -z "${COLFIT_LAUNCHER:-}" ]; then
        "$@"
        return
    fi
    launch_name=$1
    shift
    "$COLFIT_LAUNCHER" ${COLFIT_LAUNCHER_ARGV0:+"$COLFIT_LAUNCHER_ARGV0" "$launch_name"} \
        "$(command -v "$launch_name")" "$@"
}

# launchable PROGRAM DIR: the path of a command that runs PROGRAM with the words it is given,
# for a test that runs it by path many times or hands it to other commands: PROGRAM itself,
# or under a launcher a script DIR/NAME (NAME being PROGRAM's) that runs PROGRAM through it,
# handing over its own path as argv[0].
launchable() {
    if [ -z "${COLFIT_LAUNCHER:-}" ]; then
        printf '%s\n' "$1"
        return
    fi
    mkdir -p "$2"
    launch_script=$2/$(basename "$1")
    printf '#!/bin/sh\nexec %s %s %s "$@"\n' "'$COLFIT_LAUNCHER'" \
        "${COLFIT_LAUNCHER_ARGV0:+"'$COLFIT_LAUNCHER_ARGV0' \"\$0\""}" "'$1'" >"$launch_script"
    chmod +x "$launch_script"
    printf '%s\n' "$launch_script"
}
