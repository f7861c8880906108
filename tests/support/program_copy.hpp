// SPDX-License-Identifier: MIT
// A copy of the built program in a temporary directory of its own: it reads the configuration
// file beside itself, so each test gives it the defaults it needs without touching the build.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tests/support/process.hpp"
#include "tests/support/temp_tree.hpp"

// Copies the built program to path (parent directories must exist), executable by everyone,
// so that it also runs as the unprivileged user.
void copy_program(const std::string& path);

struct ProgramCopy {
    TempDir dir;          // readable and searchable by everyone
    std::string program;  // the copy's full path

    // The copy at name below dir.
    explicit ProgramCopy(std::string_view name = "colfit");

    // Writes the configuration file beside the copy.
    void configure(std::string_view bytes) const;

    // The copy run in dir with argv[0] its full path and the words behind it; standard input
    // is closed at once when input is empty. XARGS is set to xargs, or removed when it is null.
    RunSetup setup(std::vector<std::string> words, std::string input = {},
                   const char* xargs = nullptr) const;
    RunResult run(std::vector<std::string> words, std::string input = {},
                  const char* xargs = nullptr) const {
        return run_program(setup(std::move(words), std::move(input), xargs));
    }

    // The message that the driver writes when word cannot be opened; it begins with argv[0]
    // as the program was given it.
    std::string cant_open(const std::string& word) const;
};
