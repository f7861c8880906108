// SPDX-License-Identifier: MIT
// The directory walker: wildcard words over fixture trees become the files they name, with
// the host's rules (letter case as found and as typed, "/" written for every separator).
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "base/arg_vector.hpp"
#include "tests/models/walker_model.hpp"
#include "tests/support/process.hpp"
#include "tests/support/temp_tree.hpp"
#include "wildcard/expand_wildcard.hpp"

namespace {

// The pattern copy that the splitter makes of a word without quotes: each "{" starts a list.
std::string pattern_copy(std::string word) {
    std::replace(word.begin(), word.end(), '{', '\x7F');
    return word;
}

struct Expansion {
    int result = 0;
    std::vector<std::string> entries;  // in the order appended
    std::size_t capacity = 0;

    std::vector<std::string> sorted() const {
        std::vector<std::string> names = entries;
        std::sort(names.begin(), names.end());
        return names;
    }
};

// Expands a word (with the working directory as it is) into a new vector; the pattern copy is
// an exact-size buffer, and it must come back unchanged.
Expansion expand(const std::string& word) {
    const std::string pattern = pattern_copy(word);
    std::vector<char> copy(pattern.begin(), pattern.end());
    copy.push_back('\0');
    copy.shrink_to_fit();
    ArgVector args = make_arg_vector();
    Expansion expansion;
    expansion.result = expand_wildcard(copy.data(), args, TextEncoding::shift_jis);
    EXPECT_EQ(std::string(copy.data(), copy.size() - 1), pattern)
        << "pattern not restored: " << show_bytes(word);
    EXPECT_LT(args.count, args.capacity) << "no slot left for the null entry";
    for (std::size_t i = 0; i < args.count; ++i) {
        expansion.entries.emplace_back(args.entries[i]);
        std::free(args.entries[i]);
    }
    expansion.capacity = args.capacity;
    std::free(args.entries);
    return expansion;
}

void symlink_or_fail(const std::string& target, const std::string& link) {
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0) << link;
}

// prefix, the number and suffix, as one name.
std::string numbered(const char* prefix, int number, const char* suffix) {
    char name[64];
    std::snprintf(name, sizeof name, "%s%d%s", prefix, number, suffix);
    return name;
}

struct WalkCase {
    std::string word;
    std::vector<std::string> entries;  // sorted
    int result = 0;
};

using Names = std::vector<std::string>;

const WalkCase source_tree_cases[] = {
    // the last component yields files, matched without regard to letter case
    {"*.c", {"A.C"}},
    {"*.C", {"A.C"}},
    {"*", {"MAKEFILE"}},  // a star alone takes names without an extension
    {"*.*", {"A.C", "B.H", "MAKEFILE", "README.TXT"}},
    {"a.*", {"A.C"}},
    {"[a-c].?", {"A.C", "B.H"}},
    {"{a,b}.?", {"A.C", "B.H"}},
    {".*", {}},  // names that begin with "." never match
    // the directory text stays as typed, and "\" as well as "/" separates
    {"SRC/*.c", {"SRC/MAIN.C", "SRC/UTIL.C"}},
    {"SRC\\*.C", {"SRC/MAIN.C", "SRC/UTIL.C"}},
    {"src/*.c", {}},  // no directory src on a host whose names keep their case
    {"./*.H", {"./B.H"}},
    {"SRC//*.H", {"SRC//UTIL.H"}},
    {"SRC/../*.H", {"SRC/../B.H"}},
    {"SRC/m*", {}},  // every file of SRC has an extension
    {"nodir/*.c", {}},
    // wildcard directories
    {"*/*.c", {"SRC/MAIN.C", "SRC/UTIL.C"}},
    {"*\\*.c", {"SRC/MAIN.C", "SRC/UTIL.C"}},
    {"*/*", {}},
    {"*/*.*", {"DOCS/A.TXT", "SRC/MAIN.C", "SRC/UTIL.C", "SRC/UTIL.H"}},
    {"*/SUB/*.c", {"DOCS/SUB/Z.C", "SRC/SUB/X.C"}},
    {"*/sub/*.c", {}},
    {"*/*/*.*", {"DOCS/SUB/Z.C", "SRC/SUB/X.C", "SRC/SUB/Y.TXT"}},
    {"*/*/*", {}},
    {"s*/SUB/*.c", {"SRC/SUB/X.C"}},
    {"SRC/s?b/*.c", {"SRC/SUB/X.C"}},
    {"SRC/*/x.c", {"SRC/SUB/X.C"}},  // a last component without wildcards is matched too
    {"SRC/*/X.C", {"SRC/SUB/X.C"}},
    {"SRC/*.c/x", {}},  // no directory matches *.c
    {"{s,d}*/*.txt", {"DOCS/A.TXT"}},
    {"*/", {}},
    // malformed components: -1 once a name reaches them, from any level; nothing appended
    {"[z", {}, -1},
    {"*/[z", {}, -1},
    {"*/SUB/{x,y", {}, -1},
    {"nodir/[z", {}, 0},  // no name ever reaches the component
};

TEST(ExpandWildcard, SourceTree) {
    TempDir dir;
    build_source_tree(dir);
    InDirectory in(dir.path);
    for (const WalkCase& c : source_tree_cases) {
        const Expansion expansion = expand(c.word);
        EXPECT_EQ(expansion.result, c.result) << show_bytes(c.word);
        EXPECT_EQ(expansion.sorted(), c.entries) << show_bytes(c.word);
    }
}

TEST(ExpandWildcard, AbsoluteDirectoryTextIsKept) {
    TempDir dir;
    build_source_tree(dir);
    const Expansion expansion = expand(dir.path + "/*/SUB/*.C");
    EXPECT_EQ(expansion.sorted(), (Names{dir.path + "/DOCS/SUB/Z.C", dir.path + "/SRC/SUB/X.C"}));
}

// The names of the files in a directory, in the order the host lists them.
Names listing_order(const std::string& path) {
    Names names;
    for (const auto& entry : std::filesystem::directory_iterator(path))
        if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
    return names;
}

TEST(ExpandWildcard, EntriesComeInDirectoryOrder) {
    TempDir dir;
    for (int i = 0; i < 40; ++i) add_file(dir, numbered("F", i * 7919 % 1000, ".C"));
    dir.mkdir("SUB.C");
    InDirectory in(dir.path);
    EXPECT_EQ(expand("*.c").entries, listing_order(dir.path));
}

TEST(ExpandWildcard, ThreeHundredFilesGrowTheVectorByStepsOf128) {
    TempDir dir;
    for (int i = 0; i < 300; ++i) add_file(dir, numbered("N", 1000 + i, ".TXT"));
    InDirectory in(dir.path);
    const Expansion expansion = expand("n*.txt");
    EXPECT_EQ(expansion.entries.size(), 300u);
    EXPECT_EQ(expansion.capacity, 384u);
    EXPECT_EQ(expansion.sorted().front(), "N1000.TXT");
    EXPECT_EQ(expansion.sorted().back(), "N1299.TXT");
}

// This host has no drive letters: a ":" is a byte of the name like any other.
TEST(ExpandWildcard, ColonIsAnOrdinaryByte) {
    TempDir dir;
    dir.mkdir("c:");
    add_file(dir, "c:a.c");
    add_file(dir, "c:/B.C");
    add_file(dir, "D.C");
    InDirectory in(dir.path);
    EXPECT_EQ(expand("c:*.c").sorted(), Names{"c:a.c"});
    EXPECT_EQ(expand("c:/*.c").sorted(), Names{"c:/B.C"});
    EXPECT_EQ(expand("*.c").sorted(), (Names{"D.C", "c:a.c"}));
}

// Names of 255 bytes, twelve directories deep: the path buffer grows far past its first size.
TEST(ExpandWildcard, LongNamesAndDeepPaths) {
    TempDir dir;
    const std::string directory(255, 'D');
    const std::string file = std::string(251, 'f') + ".TXT";
    std::string path, word;
    for (int depth = 0; depth < 12; ++depth) {
        path += directory + "/";
        word += "*/";
    }
    dir.mkdir(path);
    add_file(dir, path + file);
    add_file(dir, directory + "/" + file);
    InDirectory in(dir.path);
    EXPECT_EQ(expand("*/*.txt").entries, Names{directory + "/" + file});
    EXPECT_EQ(expand(word + "F*.TXT").entries, Names{path + file});
    EXPECT_EQ(expand(word + "*").entries, Names{});
}

// Shift-JIS names whose trail byte is 0x5C: in the directory text, in a wildcard component and
// in a directory descended into, that byte separates nothing.
TEST(ExpandWildcard, ShiftJisNamesWithTrailByteBackslash) {
    const std::string hyo = "\x95\x5C";  // 表
    const std::string so = "\x83\x5C";   // ソ
    TempDir dir;
    dir.mkdir(hyo);
    add_file(dir, hyo + "/Q.C");
    add_file(dir, so + ".C");
    add_file(dir, so + so);
    InDirectory in(dir.path);
    const WalkCase cases[] = {
        {hyo + "/*.c", {hyo + "/Q.C"}},
        {hyo + "\\*.c", {hyo + "/Q.C"}},
        {hyo + "*/*.c", {hyo + "/Q.C"}},
        {"*/*.c", {hyo + "/Q.C"}},
        {"?/*.c", {hyo + "/Q.C"}},
        {"?"
         "?/*.c",
         {}},
        {"*.c", {so + ".C"}},
        {so + "*", {so + so}},
        {"*" + so, {so + so}},
        {"[" + so + "]" + so, {so + so}},
    };
    for (const WalkCase& c : cases) {
        const Expansion expansion = expand(c.word);
        EXPECT_EQ(expansion.result, c.result) << show_bytes(c.word);
        EXPECT_EQ(expansion.sorted(), c.entries) << show_bytes(c.word);
    }
}

// Names are any bytes: a name that ends in a lead byte is followed by the separator the
// walker writes, and a lead byte of the word pairs with a "/" behind it. The directory listed
// is the one the walker's own reading of the word names (found in fuzzing: a pair of a lead
// byte and "/" in the word's literal start made the listing look for a directory cut at that
// "/").
TEST(ExpandWildcard, LeadBytesBeforeSeparators) {
    TempDir dir;
    dir.mkdir("x\x96");
    add_file(dir, "x\x96/f.c");
    add_file(dir, "\xF7\xFF\xFF");
    InDirectory in(dir.path);
    const WalkCase cases[] = {
        {"*/*.c", {"x\x96/f.c"}},
        {"x*/*.c", {"x\x96/f.c"}},
        // One component: 0xF7 0x7F and 0x96 "/" are pairs to the walker, while the matcher
        // reads a list behind 0xF7 that never closes: malformed, in the working directory.
        {"\xF7\x7Fz\x96/?", {}, -1},
    };
    for (const WalkCase& c : cases) {
        const Expansion expansion = expand(c.word);
        EXPECT_EQ(expansion.result, c.result) << show_bytes(c.word);
        EXPECT_EQ(expansion.sorted(), c.entries) << show_bytes(c.word);
    }
}

// Symbolic links are followed: one to a directory is descended into, one to a file is a file,
// a dangling or self-referring one is left out, and a loop back to the top ends where the word
// has no more components.
TEST(ExpandWildcard, SymbolicLinks) {
    TempDir dir;
    dir.mkdir("REAL");
    add_file(dir, "REAL/F.C");
    add_file(dir, "PLAIN");
    InDirectory in(dir.path);
    symlink_or_fail("REAL", "LINKED");
    symlink_or_fail("REAL/F.C", "FILE.C");
    symlink_or_fail("MISSING.C", "GONE.C");
    symlink_or_fail("SELF", "SELF");
    symlink_or_fail(".", "LOOP");
    const WalkCase cases[] = {
        {"*.c", {"FILE.C"}},
        {"*", {"PLAIN"}},
        {"*/*.c", {"LINKED/F.C", "LOOP/FILE.C", "REAL/F.C"}},
        {"*/*/*.c", {"LOOP/LINKED/F.C", "LOOP/LOOP/FILE.C", "LOOP/REAL/F.C"}},
        {"*/*/*", {"LOOP/LOOP/PLAIN"}},
        {"L*/*", {"LOOP/PLAIN"}},
        {"S*/*", {}},
    };
    for (const WalkCase& c : cases) {
        const Expansion expansion = expand(c.word);
        EXPECT_EQ(expansion.result, c.result) << show_bytes(c.word);
        EXPECT_EQ(expansion.sorted(), c.entries) << show_bytes(c.word);
    }
    // Twenty levels through the loop: the word's depth bounds the walk.
    std::string word;
    for (int i = 0; i < 20; ++i) word += "L*/";
    const Expansion deep = expand(word + "PLAIN");
    ASSERT_EQ(deep.entries.size(), 1u);
    EXPECT_EQ(deep.entries[0].size(), 20 * 5 + 5);
}

// A directory that cannot be read yields nothing, and the rest of the walk goes on. Reading
// permissions do not bind root, so a child gives up root before it expands.
TEST(ExpandWildcard, UnreadableDirectoryYieldsNothing) {
    TempDir dir;
    ASSERT_EQ(chmod(dir.path.c_str(), 0755), 0);
    dir.mkdir("OPEN");
    dir.mkdir("LOCKED");
    add_file(dir, "OPEN/A.C");
    add_file(dir, "LOCKED/B.C");
    ASSERT_EQ(chmod(dir.file("LOCKED").c_str(), 0311), 0);  // may be passed, not listed

    int channel[2];
    ASSERT_EQ(pipe(channel), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(channel[0]);
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
        if (chdir(dir.path.c_str()) != 0) _exit(4);
        std::string report;
        for (const char* word : {"LOCKED/*.C", "*/*.C", "LOCKED/B.C"}) {
            std::vector<char> pattern(word, word + std::strlen(word) + 1);
            ArgVector args = make_arg_vector();
            const int result = expand_wildcard(pattern.data(), args, TextEncoding::shift_jis);
            report += std::to_string(result) + ":";
            for (std::size_t i = 0; i < args.count; ++i)
                report += std::string(args.entries[i]) + ",";
            report += ";";
        }
        if (write(channel[1], report.data(), report.size()) != static_cast<ssize_t>(report.size()))
            _exit(5);
        _exit(0);
    }
    close(channel[1]);
    std::string report;
    char chunk[256];
    for (ssize_t n; (n = read(channel[0], chunk, sizeof chunk)) > 0;)
        report.append(chunk, static_cast<std::size_t>(n));
    close(channel[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 3) GTEST_SKIP() << "cannot give up root here";
    ASSERT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(report, "0:;0:OPEN/A.C,;0:;");
}

// 100,000 files in one directory, only when COLFIT_LARGE_TESTS is set (it takes a few seconds
// to make them).
TEST(ExpandWildcard, HundredThousandFiles) {
    if (std::getenv("COLFIT_LARGE_TESTS") == nullptr) GTEST_SKIP() << "COLFIT_LARGE_TESTS unset";
    TempDir dir;
    const int files = 100000;
    for (int i = 0; i < files; ++i) {
        const std::string name = dir.file(numbered("F", 100000 + i, ".TXT"));
        const int fd = open(name.c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        close(fd);
    }
    InDirectory in(dir.path);
    const Expansion expansion = expand("*.txt");
    ASSERT_EQ(expansion.entries.size(), static_cast<std::size_t>(files));
    const Names sorted = expansion.sorted();
    EXPECT_EQ(sorted.front(), "F100000.TXT");
    EXPECT_EQ(sorted.back(), "F199999.TXT");
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
}

// Random words over a tree with the cases the walker must get right (letter case, hidden names,
// Shift-JIS names whose trail byte is a backslash, links to a directory, to a file and to
// nothing, empty directories): the names each word yields are the ones the walker model finds,
// and a word with a malformed component yields nothing. No word climbs out of the tree, whose
// surroundings other processes change.
TEST(ExpandWildcard, AgreesWithTheWalkerModel) {
    TempDir dir;
    build_source_tree(dir);
    const std::string hyo = "\x95\x5C";  // 表
    dir.mkdir(hyo + "/sub");
    add_file(dir, hyo + "/Q.C");
    add_file(dir, hyo + "/sub/" + hyo + ".txt");
    add_file(dir, "SRC/.HIDDEN.C");
    add_file(dir, "SRC/main.c");
    dir.mkdir("EMPTY");
    symlink_or_fail("SRC", dir.file("LINKDIR"));
    symlink_or_fail("A.C", dir.file("LINK.C"));
    symlink_or_fail("NOWHERE", dir.file("DANGLING.C"));
    InDirectory in_tree(dir.path);

    const std::vector<std::string> pieces = {
        "*",
        "?",
        "*.*",
        "*.C",
        "*.c",
        "S*",
        "s?c",
        "[A-M]*",
        "[^S]*",
        "{src,docs}",
        "{SUB,EMPTY}",
        "SUB",
        "sub",
        "*.{c,txt}",
        "M?IN.C",
        "[",
        "{x",
        "*.",
        ".",
        hyo,
        hyo + "*",
        "*" + hyo,
        "[\x95\x5C-\x95\x5D]*",
        "LINK*",
        "D*",
        "README.TXT",
        "Q.C",
    };
    std::mt19937 random(20241220);
    int with_names = 0;
    for (int round = 0; round < 3000; ++round) {
        const int levels = std::uniform_int_distribution<int>(1, 3)(random);
        std::string word;
        for (int level = 0; level < levels; ++level) {
            if (level > 0)
                word += std::uniform_int_distribution<int>(0, 3)(random) == 0 ? "\\" : "/";
            word +=
                pieces[std::uniform_int_distribution<std::size_t>(0, pieces.size() - 1)(random)];
        }
        const ModelExpansion expected = model_expand(pattern_copy(word));
        const Expansion got = expand(word);
        if (expected.malformed) {
            EXPECT_EQ(got.result, -1) << show_bytes(word);
            continue;
        }
        EXPECT_EQ(got.result, 0) << show_bytes(word);
        std::vector<std::string> names = got.entries;
        std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
            return std::lexicographical_compare(
                a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
                    return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
                });
        });
        EXPECT_EQ(names, expected.names) << show_bytes(word);
        with_names += !names.empty();
    }
    EXPECT_GT(with_names, 300);
}

}  // namespace
