// SPDX-License-Identifier: MIT
// Fuzz target: the directory walker over real trees, built from the input in a temporary
// directory, against the plain walker model.
//
// Input: one byte, the number of entries (up to 24); for each entry a kind byte, a parent
// byte (one of the directories made so far, the tree's top first), a length byte and that
// many name bytes; then the wildcard word, as the splitter's pattern copy (0x7F opens a list).
// Kinds: file, directory, directory that cannot be read (mode 0311), directory that cannot be
// searched (mode 0644), symbolic link to an earlier entry, link to its own directory or the
// one above (a loop), dangling link, link to itself. Names are any bytes but NUL and "/"; "."
// and ".." become "x".
// Property: the walker's result is the model's, and so are the names it yields (in any order);
// the pattern copy comes back unchanged. Words that would leave the tree (from "/", through
// "..") are left out. Run as root, the walk is made with the effective user "nobody", so that
// the modes bite. A walk through loops visits every path the word's levels allow, which grows
// as the number of loops to the power of the levels (for the walker and the model alike, as
// for any expansion that follows links); to keep each input fast, a tree holds at most three
// links to entries or up (each a possible loop) and a word at most six components.
#include <fcntl.h>
#include <ftw.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/arg_vector.hpp"
#include "fuzz/fuzz_support.hpp"
#include "tests/models/walker_model.hpp"
#include "wildcard/expand_wildcard.hpp"
#include "wildcard/match_wildcard.hpp"

namespace {

enum Kind : std::uint8_t {
    file,
    directory,
    unreadable_directory,
    unsearchable_directory,
    link_to_entry,
    link_up,
    dangling_link,
    link_to_itself,
    kind_count
};

std::string top;           // the tree's top, absolute
int start_directory = -1;  // the working directory the fuzzer started in
uid_t walker_uid = 0;      // the effective user of the walk; 0: not changed
gid_t walker_gid = 0;

int remove_entry(const char* path, const struct stat*, int, struct FTW*) {
    return remove(path);
}

struct Tree {
    std::vector<std::string> directories{""};  // relative to the top, "" for the top itself
    std::vector<std::string> entries;          // every entry made, relative to the top
    std::vector<std::pair<std::string, mode_t>> modes;  // set once everything is made
    int loops = 0;  // links that may lead to a directory, each a possible loop
};

std::string name_from(FuzzInput& input) {
    const std::size_t length = 1 + input.take_byte() % 12;
    std::string name;
    for (std::size_t i = 0; i < length && input.size > 0; ++i) {
        char c = static_cast<char>(input.take_byte());
        if (c == '\0' || c == '/') c = 'a' + static_cast<char>(i % 26);
        name += c;
    }
    if (name.empty() || name == "." || name == "..") name = "x";
    return name;
}

void build_tree(FuzzInput& input, Tree& tree) {
    const std::size_t count = input.take_byte() % 25;
    for (std::size_t i = 0; i < count && input.size > 0; ++i) {
        const auto kind = static_cast<Kind>(input.take_byte() % kind_count);
        const std::string parent = tree.directories[input.take_byte() % tree.directories.size()];
        const std::string name = name_from(input);
        const std::string relative = parent.empty() ? name : parent + "/" + name;
        const std::string path = top + "/" + relative;
        bool made = false;
        switch (kind) {
            case file: {
                const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
                made = fd >= 0;
                if (made) close(fd);
                break;
            }
            case directory:
            case unreadable_directory:
            case unsearchable_directory:
                made = mkdir(path.c_str(), 0755) == 0;
                if (made) {
                    tree.directories.push_back(relative);
                    if (kind != directory)
                        tree.modes.emplace_back(path, kind == unreadable_directory ? 0311 : 0644);
                }
                break;
            case link_to_entry: {
                const std::size_t choice = input.take_byte();
                const std::string target =
                    tree.entries.empty() ? top
                                         : top + "/" + tree.entries[choice % tree.entries.size()];
                if (++tree.loops > 3) break;
                made = symlink(target.c_str(), path.c_str()) == 0;
                break;
            }
            case link_up:
                // Never above the top: the walk stays inside the tree.
                if (++tree.loops > 3) break;
                made = symlink(parent.empty() || input.take_byte() % 2 == 0 ? "." : "..",
                               path.c_str()) == 0;
                break;
            case dangling_link:
                made = symlink("absent", path.c_str()) == 0;
                break;
            case link_to_itself:
                made = symlink(name.c_str(), path.c_str()) == 0;
                break;
            case kind_count:
                break;
        }
        if (made) tree.entries.push_back(relative);
    }
    for (const auto& [path, mode] : tree.modes) chmod(path.c_str(), mode);
}

void remove_tree(const Tree& tree) {
    for (const auto& [path, mode] : tree.modes) chmod(path.c_str(), 0755);
    nftw(top.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
}

// The word stays inside the tree: relative, without "..", with a wildcard somewhere.
bool stays_inside(const std::string& pattern) {
    if (pattern.empty() || pattern[0] == '/' || pattern[0] == '\\') return false;
    if (pattern.find("..") != std::string::npos) return false;
    if (std::count_if(pattern.begin(), pattern.end(),
                      [](char c) { return c == '/' || c == '\\'; }) > 5)
        return false;
    return pattern.find_first_of("*?[\x7F") != std::string::npos;
}

// Runs the walker and the model with the walk's own user as the effective one.
struct AsWalker {
    AsWalker() {
        if (walker_uid == 0) return;
        if (setegid(walker_gid) != 0 || seteuid(walker_uid) != 0) std::abort();
    }
    ~AsWalker() {
        if (walker_uid == 0) return;
        if (seteuid(0) != 0 || setegid(0) != 0) std::abort();
    }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char name[] = "/tmp/colfit-walker-XXXXXX";
    if (mkdtemp(name) == nullptr) std::abort();
    top = name;
    start_directory = open(".", O_RDONLY | O_DIRECTORY);
    if (geteuid() == 0) {
        const passwd* nobody = getpwnam("nobody");
        walker_uid = nobody != nullptr ? nobody->pw_uid : 65534;
        walker_gid = nobody != nullptr ? nobody->pw_gid : 65534;
    }
    std::atexit([] { rmdir(top.c_str()); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input{data, size};
    if (mkdir(top.c_str(), 0755) != 0 && errno != EEXIST) std::abort();
    chmod(top.c_str(), 0755);
    Tree tree;
    build_tree(input, tree);
    std::string pattern(input.rest());
    pattern.resize(std::strlen(pattern.c_str()));
    if (stays_inside(pattern) && chdir(top.c_str()) == 0) {
        std::vector<char> copy(pattern.begin(), pattern.end());
        copy.push_back('\0');
        ArgVector args = make_arg_vector();
        ModelExpansion model;
        int result;
        {
            AsWalker as_walker;
            result = expand_wildcard(copy.data(), args, TextEncoding::shift_jis);
            model = model_expand(pattern);
        }
        std::vector<std::string> names;
        for (std::size_t i = 0; i < args.count; ++i) {
            names.emplace_back(args.entries[i]);
            std::free(args.entries[i]);
        }
        std::free(args.entries);
        if (fchdir(start_directory) != 0) std::abort();

        if (std::string(copy.data()) != pattern)
            property_failed("the pattern copy comes back unchanged", pattern, copy.data());
        if ((result < 0) != model.malformed)
            property_failed("the walker finds the word malformed where the model does",
                            model.malformed ? "-1" : "0", std::to_string(result));
        if (result == 0) {
            std::sort(names.begin(), names.end());
            std::sort(model.names.begin(), model.names.end());
            std::string expected, actual;
            for (const auto& name : model.names) expected += name + "\n";
            for (const auto& name : names) actual += name + "\n";
            if (expected != actual)
                property_failed("the walker yields the model's names", expected, actual);
        }
    }
    remove_tree(tree);
    return 0;
}
