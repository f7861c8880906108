// SPDX-License-Identifier: MIT
// Running the built program under the conditions of the fault tests: a limited address space,
// the unprivileged user, SIGPIPE ignored, standard output into a pipe that nobody reads, and
// input and output too large to hold in memory, streamed through callbacks.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

#include "tests/process.hpp"

struct FaultyRun {
    RunSpec run;  // program, argv, environment, working directory, input and output files
    std::optional<std::size_t> address_space;  // RLIMIT_AS for the program, in bytes
    bool as_nobody = false;                    // run as uid and gid 65534
    bool ignore_sigpipe = false;               // SIGPIPE ignored; its default action otherwise
    bool stdout_reader_gone = false;  // standard output: a pipe whose reading end is closed
    bool no_stdin = false;            // descriptor 0 closed: the program has no input
    bool no_stdout = false;           // descriptor 1 closed: the program has no output
    unsigned time_limit = 120;        // seconds before SIGALRM ends the program
    // Standard input produced piece by piece instead of from run.input: fills up to room bytes
    // and gives how many it wrote, 0 at the end of the input.
    std::function<std::size_t(char* buffer, std::size_t room)> produce;
    // Standard output handed over as it arrives instead of being kept in the result.
    std::function<void(std::string_view bytes)> consume;
};

RunResult run_faulted(const FaultyRun& setup);

// The address sanitizer reserves terabytes of shadow memory, so a limit on the address space
// cannot be tested in its build.
bool built_with_address_sanitizer();

// Whether programs can be run as the unprivileged user: the tests run as root.
bool can_run_as_nobody();

// The smallest address space, in bytes, in which the built program converts an empty input,
// found once by bisection; the memory tests set their limits relative to it.
std::size_t smallest_working_address_space();
