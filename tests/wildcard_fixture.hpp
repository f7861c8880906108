// SPDX-License-Identifier: MIT
// The fixture tree of the wildcard tests: each file holds its own path, so converting the
// files that a word yields shows which they were and in what order.
#pragma once

#include <string>

#include "tests/process.hpp"

inline void add_file(const TempDir& dir, const std::string& path) {
    dir.write(path, path + "\n");
}

// Plain files, SRC and DOCS with a SUB each, CORE empty, and a hidden file.
inline void build_source_tree(const TempDir& dir) {
    for (const char* d : {"SRC/SUB", "DOCS/SUB", "CORE"}) dir.mkdir(d);
    for (const char* f :
         {"A.C", "B.H", "README.TXT", "MAKEFILE", ".HIDDEN", "SRC/MAIN.C", "SRC/UTIL.C",
          "SRC/UTIL.H", "SRC/SUB/X.C", "SRC/SUB/Y.TXT", "DOCS/A.TXT", "DOCS/SUB/Z.C"})
        add_file(dir, f);
}
