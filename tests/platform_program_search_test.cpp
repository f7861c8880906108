// SPDX-License-Identifier: MIT
// Finding the running program as the shell found it, for a host that cannot report the
// program's path itself: entry 0 with a separator as it stands, a bare name along PATH.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "platform/program_search.hpp"
#include "tests/support/temp_tree.hpp"

namespace {

std::string found(const char* argv0, const char* search_path, const std::string& start) {
    ByteBuffer path = find_started_program(argv0, search_path, start.c_str());
    return std::string(path.view());
}

// A tree of folders along a search path: one without the program, one with a file of its name
// that may not be executed, one with a folder of its name, and two with the program.
struct SearchTree {
    TempDir dir;
    SearchTree() {
        for (const char* folder : {"empty", "plain", "nested", "bin", "later", "cwd"})
            dir.mkdir(folder);
        dir.write("plain/colfit", "not executable\n");
        dir.mkdir("nested/colfit");
        chmod(dir.file("nested/colfit").c_str(), 0755);
        for (const char* program : {"bin/colfit", "later/colfit", "cwd/colfit"}) {
            dir.write(program, "#!/bin/sh\n");
            chmod(dir.file(program).c_str(), 0755);
        }
    }
    std::string path(std::initializer_list<const char*> folders) const {
        std::string text;
        bool first = true;
        for (const char* folder : folders) {
            if (!first) text += ":";
            first = false;
            if (*folder != '\0') text += dir.file(folder);
        }
        return text;
    }
};

TEST(ProgramSearch, BareNameIsTheFirstExecutableRegularFileAlongThePath) {
    SearchTree tree;
    const std::string start = tree.dir.file("cwd");
    struct Case {
        std::string search_path;
        std::string expected;
    };
    const Case cases[] = {
        {tree.path({"empty", "plain", "nested", "bin", "later"}), tree.dir.file("bin/colfit")},
        {tree.path({"later", "bin"}), tree.dir.file("later/colfit")},
        // Not found: no path at all, never the working folder.
        {tree.path({"empty", "plain", "nested"}), ""},
        {"", start + "/colfit"},  // one empty entry: the current folder, as for execvp
        {tree.path({"empty", ""}), start + "/colfit"},
        {tree.path({"", "bin"}), start + "/colfit"},
        {tree.path({"bin"}) + ":", tree.dir.file("bin/colfit")},
        {"/nonexistent:" + tree.path({"bin"}), tree.dir.file("bin/colfit")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(found("colfit", c.search_path.c_str(), start), c.expected) << c.search_path;
}

TEST(ProgramSearch, RelativeEntriesAreTakenFromTheStartingFolder) {
    SearchTree tree;
    EXPECT_EQ(found("colfit", "empty:bin", tree.dir.path), tree.dir.file("bin/colfit"));
    EXPECT_EQ(found("colfit", "./later", tree.dir.path), tree.dir.path + "/./later/colfit");
}

TEST(ProgramSearch, EntryZeroWithASeparatorIsThePath) {
    SearchTree tree;
    const std::string start = tree.dir.path;
    const std::string everywhere = tree.path({"bin"});
    EXPECT_EQ(found("/usr/local/bin/colfit", everywhere.c_str(), start), "/usr/local/bin/colfit");
    EXPECT_EQ(found("./cwd/colfit", everywhere.c_str(), start), start + "/./cwd/colfit");
    EXPECT_EQ(found("later/colfit", everywhere.c_str(), start), start + "/later/colfit");
    EXPECT_EQ(found("later/colfit", everywhere.c_str(), ""), "later/colfit");
}

TEST(ProgramSearch, NothingToSearchForFindsNothing) {
    SearchTree tree;
    const std::string everywhere = tree.path({"bin"});
    EXPECT_EQ(found(nullptr, everywhere.c_str(), tree.dir.path), "");
    EXPECT_EQ(found("", everywhere.c_str(), tree.dir.path), "");
    // No PATH: the C library's own search path, which holds no program of this name.
    EXPECT_EQ(found("colfit-not-installed-anywhere", nullptr, tree.dir.path), "");
}

}  // namespace
