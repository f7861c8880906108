// SPDX-License-Identifier: MIT
// Wildcard words end to end: the built program, started in a fixture tree with words that no
// shell has expanded, converts the files that each word names. Every file holds its own path
// and a newline, so standard output shows which files a word yielded and in what order.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/process.hpp"
#include "tests/support/program_copy.hpp"
#include "tests/support/temp_tree.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Paths = std::vector<std::string>;

// Messages begin with entry 0: the path the program was started under.
std::string cant_open(const std::string& word) {
    return shown_entry0(COLFIT_BINARY) + ": can't open `" + word + "'.\n";
}

// What converting these files writes: their contents, one after the other.
std::string contents_of(const Paths& paths) {
    std::string out;
    for (const std::string& path : paths) out += path + "\n";
    return out;
}

RunResult run_in(const std::string& cwd, const std::vector<std::string>& words,
                 const char* xargs = nullptr) {
    RunSetup setup;
    setup.argv.push_back(COLFIT_BINARY);
    setup.argv.insert(setup.argv.end(), words.begin(), words.end());
    setup.cwd = cwd;
    setup.close_stdin = true;
    setup.env = environment_with_xargs(xargs);
    return run_program(setup);
}

void expect_run(const RunResult& result, const std::string& out, const std::string& err, int status,
                const std::string& what) {
    EXPECT_EQ(show_bytes(result.out), show_bytes(out)) << what;
    EXPECT_EQ(show_bytes(result.err), show_bytes(err)) << what;
    EXPECT_EQ(result.status, status) << what;
}

// One word: the files it yields in output order, or none, and then the word itself reaches
// the driver, which cannot open it.
struct WordCase {
    std::string word;
    Paths files;
};

void expect_words(const std::string& cwd, const std::vector<WordCase>& cases) {
    for (const WordCase& c : cases) {
        const RunResult result = run_in(cwd, {c.word});
        if (c.files.empty()) {
            expect_run(result, "", cant_open(c.word), 1, show_bytes(c.word));
        } else {
            expect_run(result, contents_of(c.files), "", 0, show_bytes(c.word));
        }
    }
}

TEST(WildcardEndToEnd, SourceTree) {
    TempDir dir;
    build_source_tree(dir);
    expect_words(dir.path,
                 {
                     {"*.c", {"A.C"}},
                     {"*.C", {"A.C"}},
                     {"*", {"MAKEFILE"}},
                     {"*.*", {"A.C", "B.H", "MAKEFILE", "README.TXT"}},
                     {"a.*", {"A.C"}},
                     {"[a-c].?", {"A.C", "B.H"}},
                     {"{a,b}.?", {"A.C", "B.H"}},
                     {"SRC/*.c", {"SRC/MAIN.C", "SRC/UTIL.C"}},
                     {"SRC\\*.C", {"SRC/MAIN.C", "SRC/UTIL.C"}},
                     {"*/*.c", {"SRC/MAIN.C", "SRC/UTIL.C"}},
                     {"*\\*.c", {"SRC/MAIN.C", "SRC/UTIL.C"}},
                     {"*/SUB/*.c", {"DOCS/SUB/Z.C", "SRC/SUB/X.C"}},
                     {"*/*/*.*", {"DOCS/SUB/Z.C", "SRC/SUB/X.C", "SRC/SUB/Y.TXT"}},
                     {"s*/SUB/*.c", {"SRC/SUB/X.C"}},
                     {"SRC/s?b/*.c", {"SRC/SUB/X.C"}},
                     {"SRC/*/x.c", {"SRC/SUB/X.C"}},
                     {std::string(10000, '*'), {"MAKEFILE"}},
                     // words that yield nothing stay as typed
                     {"src/*.c", {}},  // the directory text keeps its case: there is no src
                     {"*/sub/*.c", {}},
                     {"SRC/m*", {}},
                     {"SRC/*.c/x", {}},
                     {"nodir/*.c", {}},
                     {".*", {}},
                     {"[z", {}},  // malformed
                     {"*/[z", {}},
                     {"{a,b.?", {}},
                 });
}

// Each word's names are sorted by themselves, behind the words before them.
TEST(WildcardEndToEnd, EachWordSortedOnItsOwn) {
    TempDir dir;
    build_source_tree(dir);
    expect_run(run_in(dir.path, {"README.TXT", "*/*/*.c", "B.H", "*.?"}),
               contents_of({"README.TXT", "DOCS/SUB/Z.C", "SRC/SUB/X.C", "B.H", "A.C", "B.H"}), "",
               0, "four words");
}

// The names of a directory's entries in the order the host lists them, those that are
// directories or not as asked, without names that begin with ".".
Paths listed(const std::string& path, bool directories) {
    Paths names;
    for (const auto& entry : fs::directory_iterator(path)) {
        const std::string name = entry.path().filename().string();
        if (name[0] != '.' && entry.is_directory() == directories) names.push_back(name);
    }
    return names;
}

// XARGS with NO_SORT anywhere in it keeps the order of the walk: directory order at every
// level. In lower case it is not the switch.
TEST(WildcardEndToEnd, NoSortKeepsTheOrderOfTheWalk) {
    TempDir dir;
    for (const char* d : {"P", "K", "X", "B", "M"}) {
        dir.mkdir(d);
        for (const char* f : {"T.C", "E.C", "Q.C", "A.C"}) add_file(dir, std::string(d) + "/" + f);
    }
    Paths walk, sorted;
    for (const std::string& d : listed(dir.path, true))
        for (const std::string& f : listed(dir.file(d), false)) walk.push_back(d + "/" + f);
    sorted = walk;
    std::sort(sorted.begin(), sorted.end());
    ASSERT_NE(walk, sorted) << "the host lists these in sorted order; pick other names";
    expect_run(run_in(dir.path, {"*/*.c"}, "-x NO_SORT"), contents_of(walk), "", 0, "NO_SORT");
    expect_run(run_in(dir.path, {"*/*.c"}, "no_sort"), contents_of(sorted), "", 0, "no_sort");
    expect_run(run_in(dir.path, {"*/*.c"}), contents_of(sorted), "", 0, "XARGS unset");
}

// A wildcard word among the default arguments of the configuration file is expanded like
// one on the command line, in the directory the program is started in.
TEST(WildcardEndToEnd, WordInConfigurationFile) {
    TempDir dir;
    dir.mkdir("bin");
    dir.mkdir("work/SUB");
    const std::string program = dir.file("bin/colfit");
    copy_program(program);
    dir.write("bin/colfit.cfg", "-n *.c\nSUB/?.TXT\n");
    for (const char* f : {"B.C", "A.C", "SUB/X.TXT", "SUB/LONG.TXT"})
        dir.write("work/" + std::string(f), std::string(f) + "\n");
    RunSetup setup;
    setup.program = program;
    setup.argv = {program, "SUB/*.TXT"};
    setup.cwd = dir.file("work");
    setup.close_stdin = true;
    setup.env = environment_with_xargs(nullptr);
    expect_run(run_program(setup),
               contents_of({"A.C", "B.C", "SUB/X.TXT", "SUB/LONG.TXT", "SUB/X.TXT"}), "", 0,
               "configuration");
}

TEST(WildcardEndToEnd, LongNamesShiftJisNamesAndManyFiles) {
    TempDir dir;
    const std::string directory(255, 'D');
    const std::string file = std::string(251, 'F') + ".TXT";
    dir.mkdir(directory);
    add_file(dir, directory + "/" + file);
    const std::string hyo = "\x95\x5C";  // 表: its trail byte is a backslash
    dir.mkdir(hyo);
    add_file(dir, hyo + "/Q.C");
    dir.mkdir("MANY");
    Paths many;
    for (int i = 0; i < 300; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "MANY/N%03d.LOG", i);
        add_file(dir, name);
        many.push_back(name);
    }
    expect_words(dir.path, {
                               {"*/*.txt", {directory + "/" + file}},
                               {"D*/F*", {}},
                               {hyo + "/*.c", {hyo + "/Q.C"}},
                               {hyo + "\\*.c", {hyo + "/Q.C"}},
                               {hyo + "*/*.c", {hyo + "/Q.C"}},
                               {"?/*.C", {hyo + "/Q.C"}},
                               {"*/*.C", {hyo + "/Q.C"}},
                               {"MANY/N*.log", many},
                           });
}

// Links are followed: to a directory, it is descended into; to a file, it is a file; a
// dangling one is left out; a loop back to the top ends where the word ends.
TEST(WildcardEndToEnd, SymbolicLinks) {
    TempDir dir;
    dir.mkdir("REAL");
    add_file(dir, "REAL/F.C");
    add_file(dir, "TARGET.X");
    add_file(dir, "PLAIN");
    for (const auto& [target, link] : {std::pair{"REAL", "LINKED"},
                                       {"TARGET.X", "FILE.C"},
                                       {"MISSING.C", "GONE.C"},
                                       {".", "LOOP"}})
        ASSERT_EQ(symlink(target, dir.file(link).c_str()), 0) << link;
    expect_words(
        dir.path,
        {
            {"*.c", {"TARGET.X"}},                            // FILE.C
            {"*/*.c", {"REAL/F.C", "TARGET.X", "REAL/F.C"}},  // LINKED/, LOOP/FILE.C, REAL/
            {"*/*/*", {"PLAIN"}},                             // LOOP/LOOP/PLAIN
            {"L*/L*/L*/L*/L*/L*/*.x", {"TARGET.X"}},
            {"G*.c", {}},
        });
}

// A directory that cannot be read yields nothing, and the walk goes on past it. Reading
// permissions do not bind root, so as root the program runs as nobody.
TEST(WildcardEndToEnd, UnreadableDirectory) {
    TempDir dir;
    ASSERT_EQ(chmod(dir.path.c_str(), 0755), 0);
    dir.mkdir("LOCKED");
    dir.mkdir("OPEN");
    add_file(dir, "LOCKED/B.C");
    add_file(dir, "OPEN/A.C");
    ASSERT_EQ(chmod(dir.file("LOCKED").c_str(), 0311), 0);  // may be passed, not listed
    RunSetup setup;
    if (geteuid() == 0) {
        setup.host_command = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534",
                              "--clear-groups"};
        if (access(setup.host_command[0].c_str(), X_OK) != 0)
            GTEST_SKIP() << "no setpriv to drop root";
    }
    setup.argv = {COLFIT_BINARY, "*/*.c"};
    setup.cwd = dir.path;
    setup.close_stdin = true;
    setup.env = environment_with_xargs(nullptr);
    RunResult result = run_program(setup);
    if (result.status == 126 || result.status == 127) GTEST_SKIP() << "cannot run as nobody";
    expect_run(result, contents_of({"OPEN/A.C"}), "", 0, "*/*.c");
    setup.argv.back() = "LOCKED/*.c";
    expect_run(run_program(setup), "", cant_open("LOCKED/*.c"), 1, "LOCKED/*.c");
}

// 100,000 files in one directory, only when COLFIT_LARGE_TESTS is set.
TEST(WildcardEndToEnd, HundredThousandFiles) {
    if (std::getenv("COLFIT_LARGE_TESTS") == nullptr) GTEST_SKIP() << "COLFIT_LARGE_TESTS unset";
    TempDir dir;
    dir.mkdir("BIG");
    Paths files;
    for (int i = 0; i < 100000; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "BIG/F%06d.TXT", i);
        const int fd = open(dir.file(name).c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        const std::string content = std::string(name) + "\n";
        ASSERT_EQ(write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
        close(fd);
        files.push_back(name);
    }
    expect_words(dir.path, {{"BIG/*.txt", files}});
}

}  // namespace
