// SPDX-License-Identifier: MIT
#include "tests/support/temp_tree.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "colfit-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    // Restore permissions that a test may have taken away, so that everything can go.
    for (auto it = std::filesystem::recursive_directory_iterator(
             path, std::filesystem::directory_options::skip_permission_denied, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        if (!it->is_symlink(ignored) && it->is_directory(ignored))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
    }
    std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path, ignored);
}

void TempDir::write(std::string_view name, std::string_view bytes) const {
    std::ofstream out(file(name), std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write test file");
}

void TempDir::mkdir(std::string_view name) const {
    std::filesystem::create_directories(file(name));
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void add_file(const TempDir& dir, const std::string& path) {
    dir.write(path, path + "\n");
}

void build_source_tree(const TempDir& dir) {
    for (const char* d : {"SRC/SUB", "DOCS/SUB", "CORE"}) dir.mkdir(d);
    for (const char* f :
         {"A.C", "B.H", "README.TXT", "MAKEFILE", ".HIDDEN", "SRC/MAIN.C", "SRC/UTIL.C",
          "SRC/UTIL.H", "SRC/SUB/X.C", "SRC/SUB/Y.TXT", "DOCS/A.TXT", "DOCS/SUB/Z.C"})
        add_file(dir, f);
}

InDirectory::InDirectory(const std::string& path) : saved(open(".", O_RDONLY | O_DIRECTORY)) {
    if (saved < 0 || chdir(path.c_str()) != 0) std::abort();
}

InDirectory::~InDirectory() {
    if (fchdir(saved) != 0) std::abort();
    close(saved);
}
