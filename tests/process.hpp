// SPDX-License-Identifier: MIT
// Runs a program for the end-to-end tests and captures what it writes.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct RunSpec {
    std::string program = COLFIT_BINARY;  // the file executed
    std::vector<std::string> argv;        // argv[0] first; empty runs it with no argv at all
    std::optional<std::vector<std::string>> env;  // NAME=value; unset keeps the test's own
    std::string input;                            // written to standard input, which is then closed
    std::string cwd;                              // empty: the test's own directory
    std::string stdout_path;                      // non-empty: standard output goes to this file
    std::string stdin_path;                       // non-empty: standard input comes from this path
    bool close_stdin = false;                     // run with standard input at end of file at once
};

struct RunResult {
    std::string out;
    std::string err;
    int status = -1;  // exit status, or 128 + signal number when killed
};

RunResult run_program(const RunSpec& spec);

// Waits for the child and gives its exit status, or 128 + the signal that ended it.
int wait_for_exit(pid_t pid);

// The test's own environment with XARGS set to value, or removed when value is null.
std::vector<std::string> environment_with_xargs(const char* value);

// Runs the built colfit with the given words after argv[0] (which is the binary's path).
RunResult run_colfit(std::vector<std::string> words, std::string input = {});

// A printable rendering of bytes for failure messages: ASCII as is, others as \xNN.
std::string show_bytes(std::string_view bytes);

// A new empty directory under the system's temporary directory, removed with its contents
// when the object goes.
struct TempDir {
    std::string path;
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string file(std::string_view name) const { return path + "/" + std::string(name); }
    // Writes bytes to a file below the directory (parent directories must exist).
    void write(std::string_view name, std::string_view bytes) const;
    void mkdir(std::string_view name) const;
};

std::string read_file(const std::string& path);

// Copies the built program to the path to (replacing a file there), executable by everyone:
// a test that runs the program as another user runs such a copy, since the build tree may
// lie in a home that no one else can enter.
void copy_program(const std::string& to);
