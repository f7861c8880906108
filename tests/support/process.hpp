// SPDX-License-Identifier: MIT
// The one way the tests run a program: with its standard streams captured, and optionally under
// the conditions of the fault tests (a limited address space, the unprivileged user, SIGPIPE
// ignored, a reader that is gone, closed descriptors, input and output too large to hold in
// memory).
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/show_bytes.hpp"

// The command that programs under test are run through, the emulator of a build for another
// processor or system: empty for a program of this host. It is handed the program and the
// words after argv[0], and argv[0] itself after its option for it when it has one. A Windows
// build runs through its build tree's wine-run, and argv[0] does not reach a program under
// Wine; an aarch64 Linux build runs through qemu-aarch64, whose option -0 sets argv[0].
#ifndef COLFIT_LAUNCHER
#define COLFIT_LAUNCHER ""
#endif
#ifndef COLFIT_LAUNCHER_ARGV0
#define COLFIT_LAUNCHER_ARGV0 ""
#endif
inline const std::string program_launcher = COLFIT_LAUNCHER;
inline const std::string launcher_argv0_option = COLFIT_LAUNCHER_ARGV0;

// Entry 0 as a program started as argv0 shows it at the start of its messages: argv0 itself,
// or, under a launcher that cannot hand it over, the program's own path as Windows names it,
// lower-cased.
std::string shown_entry0(const std::string& argv0);

// An absolute path as the program under test names it: the path itself, or, under the
// launcher, its Windows form (drive Z:, backslashes), letter case kept.
std::string shown_path(const std::string& path);

struct RunSetup {
    std::string program = COLFIT_BINARY;  // the program; executed itself without a launcher
    std::vector<std::string> argv;        // argv[0] first; empty runs it with no argv at all
    // A program of this host that starts the one under test, its path first: its words come
    // before the launcher's and argv, and it is what gets executed.
    std::vector<std::string> host_command;
    std::optional<std::vector<std::string>> env;  // NAME=value; unset keeps the test's own
    std::string input;                            // written to standard input, which is then closed
    std::string cwd;                              // empty: the test's own directory
    std::string stdout_path;                      // non-empty: standard output goes to this file
    bool stdout_append = false;  // that file opened for appending (O_APPEND), not truncated
    std::string stdin_path;      // non-empty: standard input comes from this path
    bool close_stdin = false;    // run with standard input at end of file at once
    bool emulated = false;       // the program is started by Wine (also so under the launcher)

    // Conditions of the fault tests.
    std::optional<std::size_t> address_space;  // RLIMIT_AS for the program, in bytes
    bool as_nobody = false;                    // run as uid and gid 65534
    bool ignore_sigpipe = false;               // SIGPIPE ignored; its default action otherwise
    bool stdout_reader_gone = false;         // standard output: a pipe whose reading end is closed
    bool no_stdin = false;                   // descriptor 0 closed: the program has no input
    bool no_stdout = false;                  // descriptor 1 closed: the program has no output
    bool nonblocking_stdin = false;          // descriptor 0 handed over non-blocking (O_NONBLOCK)
    bool nonblocking_stdout = false;         // descriptor 1 handed over non-blocking
    std::optional<std::size_t> descriptors;  // RLIMIT_NOFILE for the program
    std::optional<std::size_t> file_size;    // RLIMIT_FSIZE: the largest file it may write
    unsigned time_limit = 120;               // seconds before SIGALRM ends the program
    // Standard input produced piece by piece instead of from input: fills up to room bytes
    // and gives how many it wrote, 0 at the end of the input.
    std::function<std::size_t(char* buffer, std::size_t room)> produce;
    // Standard output handed over as it arrives instead of being kept in the result.
    std::function<void(std::string_view bytes)> consume;
};

struct RunResult {
    std::string out;
    std::string err;
    int status = -1;  // exit status, or 128 + signal number when killed
};

RunResult run_program(const RunSetup& setup);

// In a child of the test: executes the built colfit with the words (after argv[0], which is
// the binary's path) in its place, through the launcher as run_program does; returns only when
// that fails.
void exec_colfit(const std::vector<std::string>& words = {});

// Waits for the child and gives its exit status, or 128 + the signal that ended it.
int wait_for_exit(pid_t pid);

// The test's own environment with XARGS set to value, or removed when value is null.
std::vector<std::string> environment_with_xargs(const char* value);

// Runs the built colfit with the given words after argv[0] (which is the binary's path).
RunResult run_colfit(std::vector<std::string> words, std::string input = {});

// Whether COLFIT_HEAVY (set, and not "0") asks for the heavy sizes of the fault tests.
bool heavy_sizes();

// The address sanitizer reserves terabytes of shadow memory, so a limit on the address space
// cannot be tested in its build.
bool built_with_address_sanitizer();

// Whether programs can be run as the unprivileged user: the tests run as root.
bool can_run_as_nobody();

// The smallest address space, in bytes, in which the built program converts an empty input,
// found once by bisection; the memory tests set their limits relative to it.
std::size_t smallest_working_address_space();

// Whether the dynamic loader gave up before any of the program's code ran, as it may in a
// limited address space: status 127, no output, and the loader's word for it, about a library
// it could not map or about the thread-local storage it could not allocate.
bool loader_refused_to_start(const RunResult& result);
