// SPDX-License-Identifier: MIT
// Runs of the program in a chosen encoding, for the end-to-end tests of each encoding: the
// environment with COLFIT_ENCODING set, and a directory of files that name themselves.
#pragma once

#include <string>
#include <vector>

#include "tests/support/process.hpp"
#include "tests/support/temp_tree.hpp"

// The test's own environment with COLFIT_ENCODING set to value, or removed when it is null.
std::vector<std::string> environment_with_encoding(const char* value);

// The program run with the words, the input and COLFIT_ENCODING=encoding (null: unset), in
// cwd (empty: the test's own directory).
RunResult run_in(const char* encoding, std::vector<std::string> words, std::string input,
                 std::string cwd = {});

// A directory of files that each hold their own name, its bytes shown in ASCII (so that no
// conversion changes it), and a newline: the output shows which files a run converted, and in
// which order.
struct NamedFiles {
    TempDir dir;
    explicit NamedFiles(const std::vector<std::string>& names);
};

// What a run that converts the files of NamedFiles in this order writes.
std::string lines(const std::vector<std::string>& names);
