// SPDX-License-Identifier: MIT
#include "tests/support/temp_tree.hpp"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

// Makes and removes temporary directory trees, fills them with small files and switches the
// working directory for a scope. The constructors take hold of a directory and the destructors let
// it go, without throwing; the helpers that write files reach the disk through TempDir::write.
TempDir::TempDir() {
    // A name that no other directory has, made with the standard library alone, so that the
    // tests built for Windows have temporary trees too.
    static std::mt19937_64 names{std::random_device{}()};
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[32];
        // The mask keeps 48 bits, at most 12 hex digits, so the name has 24 characters and fits
        // with its end mark.
        std::snprintf(name, sizeof name, "colfit-test-%012llx",
                      static_cast<unsigned long long>(names() & 0xFFFFFFFFFFFF));
        std::error_code error;
        // Gives false without an error when the name is already taken, so a clash just leads to
        // another attempt.
        if (std::filesystem::create_directory(base / name, error)) {
            path = (base / name).generic_string();
            return;
        }
    }
    throw std::runtime_error("cannot make a temporary directory");
}

TempDir::~TempDir() {
    std::error_code ignored;
    // Restore permissions that a test may have taken away, so that everything can go.
    for (auto it = std::filesystem::recursive_directory_iterator(
             path, std::filesystem::directory_options::skip_permission_denied, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        // Links are passed over because setting permissions follows them and would change a target
        // outside the tree.
        if (!it->is_symlink(ignored) && it->is_directory(ignored))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
    }
    // The iterator yields only what lies below path, so the top directory is restored separately.
    std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path, ignored);
}

void TempDir::write(std::string_view name, std::string_view bytes) const {
    std::ofstream out(file(name), std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open leaves the stream failed too, so this check covers it.
    if (!out) throw std::runtime_error("cannot write test file");
}

void TempDir::mkdir(std::string_view name) const {
    std::filesystem::create_directories(file(name));
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as an empty string.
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

InDirectory::InDirectory(const std::string& path) : saved(std::filesystem::current_path()) {
    std::filesystem::current_path(path);
}

InDirectory::~InDirectory() {
    std::error_code error;
    std::filesystem::current_path(saved, error);
    // A destructor must not throw, and going on would run later tests in the wrong directory.
    if (error) std::abort();
}
