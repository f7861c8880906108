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
