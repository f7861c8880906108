// SPDX-License-Identifier: MIT
// Temporary trees of files for the tests: a directory removed with its contents when it goes,
// the fixture tree of the wildcard tests (each file holding its own path, so converting the
// files that a word yields shows which they were and in what order), and a working directory
// that holds nothing.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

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

// A file at path below dir that holds its own path and a newline.
void add_file(const TempDir& dir, const std::string& path);

// Plain files, SRC and DOCS with a SUB each, CORE empty, and a hidden file.
void build_source_tree(const TempDir& dir);

// Makes a directory the working directory while it lives.
struct InDirectory {
    std::filesystem::path saved;  // the working directory before
    explicit InDirectory(const std::string& path);
    ~InDirectory();
    InDirectory(const InDirectory&) = delete;
    InDirectory& operator=(const InDirectory&) = delete;
};

// Makes an empty directory the working directory for the life of the object, so that a
// wildcard word never meets a file of the test's own directory.
struct InEmptyDirectory {
    TempDir dir;
    InDirectory in_it{dir.path};
};
