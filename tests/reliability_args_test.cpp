// SPDX-License-Identifier: MIT
// Bad and extreme input to the argument layer and the wildcard walker, end to end: huge,
// unreadable and odd configuration files, very long patterns and words, file names with every
// byte value Linux allows, 100,000 operands and a directory tree 100 levels deep. Each case
// has its expected outcome, and none may lose a word or a file.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/process.hpp"
#include "tests/reliability_process.hpp"

namespace {

bool heavy() {
    const char* value = std::getenv("COLFIT_HEAVY");
    return value != nullptr && *value != '\0' && std::string(value) != "0";
}

std::string hex(unsigned value) {
    static const char digits[] = "0123456789ABCDEF";
    return {digits[(value >> 4) & 15], digits[value & 15]};
}

// A copy of the program in a directory of its own, which reads colfit.cfg beside it.
class InstalledCopy : public ::testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::copy_file(COLFIT_BINARY, program());
        chmod(dir.path.c_str(), 0755);
    }
    std::string program() const { return dir.file("colfit"); }
    std::string cant_open(const std::string& word) const {
        return program() + ": can't open `" + word + "'.\n";
    }
    FaultyRun setup_for(std::vector<std::string> words, std::string input = {}) const {
        FaultyRun setup;
        setup.run.program = program();
        setup.run.argv = {program()};
        for (auto& word : words) setup.run.argv.push_back(std::move(word));
        setup.run.cwd = dir.path;
        setup.run.input = std::move(input);
        setup.run.close_stdin = setup.run.input.empty();
        return setup;
    }
    RunResult run(std::vector<std::string> words, std::string input = {}) const {
        return run_faulted(setup_for(std::move(words), std::move(input)));
    }
    void write_config(const std::string& text) const { dir.write("colfit.cfg", text); }
    TempDir dir;
};

// "Ａ", two blanks, "Ｂ": the options in effect show in how the blanks come out.
const std::string probe_in = "\x82\x60  \x82\x61\n";
const std::string probe_default = "A   B\n";  // aligned
const std::string probe_no_align = "A  B\n";  // -n: the blanks copied

// Options at the top, operands at both ends of a long stretch of blank lines, CR LF lines and
// one line of a megabyte: every word arrives, whatever lies between them.
TEST_F(InstalledCopy, HugeConfigurationFile) {
    const std::size_t size = heavy() ? (std::size_t{100} << 20) : (std::size_t{8} << 20);
    dir.write("a.txt", probe_in);
    dir.write("b.txt", probe_in);
    std::string config = "-p -n\r\na.txt\n";
    const std::string filler = "   \t  \r\n\n \t\n";
    config += std::string(1 << 20, ' ') + "\n";
    while (config.size() < size) config += filler;
    config += "b.txt";
    write_config(config);
    RunResult result = run({});
    EXPECT_EQ(result.out, probe_no_align + probe_no_align);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
}

// A configuration file that cannot be read counts as a missing one.
TEST_F(InstalledCopy, ConfigurationThatIsADirectory) {
    dir.mkdir("colfit.cfg");
    RunResult result = run({}, probe_in);
    EXPECT_EQ(result.out, probe_default);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
}

TEST_F(InstalledCopy, UnreadableConfiguration) {
    write_config("-n\n");
    chmod(dir.file("colfit.cfg").c_str(), 0);
    FaultyRun unreadable = setup_for({}, probe_in);
    unreadable.as_nobody = can_run_as_nobody();
    if (!unreadable.as_nobody && access(dir.file("colfit.cfg").c_str(), R_OK) == 0)
        GTEST_SKIP() << "the file stays readable to this user";
    RunResult result = run_faulted(unreadable);
    EXPECT_EQ(result.out, probe_default);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
}

TEST_F(InstalledCopy, ConfigurationLinkedToDevNull) {
    ASSERT_EQ(symlink("/dev/null", dir.file("colfit.cfg").c_str()), 0);
    RunResult result = run({}, probe_in);
    EXPECT_EQ(result.out, probe_default);
    EXPECT_EQ(result.status, 0);
}

// A configuration file that is not a regular file holds no default arguments: a FIFO must not
// hold the start of the program until some other process opens it for writing, and a link to
// /dev/zero must not be read for ever.
TEST_F(InstalledCopy, ConfigurationThatIsAFifo) {
    ASSERT_EQ(mkfifo(dir.file("colfit.cfg").c_str(), 0644), 0);
    FaultyRun fifo = setup_for({}, probe_in);
    fifo.time_limit = 10;
    RunResult result = run_faulted(fifo);
    EXPECT_EQ(result.out, probe_default);
    EXPECT_EQ(result.status, 0);
}

TEST_F(InstalledCopy, ConfigurationLinkedToDevZero) {
    ASSERT_EQ(symlink("/dev/zero", dir.file("colfit.cfg").c_str()), 0);
    FaultyRun zero = setup_for({}, probe_in);
    zero.time_limit = 10;
    RunResult result = run_faulted(zero);
    EXPECT_EQ(result.out, probe_default);
    EXPECT_EQ(result.status, 0);
}

// Patterns of 10,000 stars. A run of stars matches what one star matches, so the words are
// "*", "*.*" and a pattern that can match nothing, and each comes out at once.
TEST_F(InstalledCopy, PatternsOfTenThousandStars) {
    dir.mkdir("w");
    dir.write("w/a.txt", "a\n");
    dir.write("w/b.c", "b\n");
    dir.write("w/noext", "n\n");
    const std::string stars(10000, '*');
    RunResult result = run({"w/" + stars});
    EXPECT_EQ(result.out, "n\n");
    EXPECT_EQ(result.status, 0);

    result = run({"w/" + stars + "." + stars});
    EXPECT_EQ(result.out, "a\nb\nn\n");
    EXPECT_EQ(result.status, 0);

    std::string alternating;
    for (int i = 0; i < 5000; ++i) alternating += "*a";
    const std::string no_match = "w/" + alternating + "{x,y}";
    result = run({no_match});
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, cant_open(no_match));
    EXPECT_EQ(result.status, 1);

    const std::string malformed = "w/" + stars + "[";
    result = run({malformed});
    EXPECT_EQ(result.err, cant_open(malformed));
    EXPECT_EQ(result.status, 1);
}

// A word of a megabyte reaches the driver whole: as options, as a file name in the message
// that it cannot be opened, and as a wildcard word that matches nothing. The command line
// carries at most 128 KB in one word, so the megabyte comes from the configuration file.
TEST_F(InstalledCopy, WordOfOneMegabyte) {
    write_config("-" + std::string(1 << 20, 'n') + "\n");
    RunResult result = run({}, probe_in);
    EXPECT_EQ(result.out, probe_no_align);
    EXPECT_EQ(result.status, 0);

    const std::string name(1 << 20, 'w');
    write_config(name + "\n");
    result = run({});
    EXPECT_TRUE(result.err == cant_open(name)) << result.err.size() << " bytes of message";
    EXPECT_EQ(result.status, 1);

    const std::string pattern = name + "*";
    write_config(pattern);
    result = run({});
    EXPECT_TRUE(result.err == cant_open(pattern)) << result.err.size() << " bytes of message";
    EXPECT_EQ(result.status, 1);

    const std::string long_word = std::string(100 * 1024, 'v');
    std::filesystem::remove(dir.file("colfit.cfg"));
    result = run({long_word});
    EXPECT_TRUE(result.err == cant_open(long_word));
    EXPECT_EQ(result.status, 1);
}

// 100,000 operands, on the command line and in the configuration file: every one converted,
// in order, and the missing one behind them reported.
TEST_F(InstalledCopy, HundredThousandOperands) {
    dir.write("a", "\x82\x60");
    dir.write("b", "\x82\x61\n");
    std::vector<std::string> words(100000, "a");
    words.push_back("b");
    words.push_back("none");
    RunResult result = run(words);
    EXPECT_TRUE(result.out == std::string(100000, 'A') + "B\n") << result.out.size();
    EXPECT_EQ(result.err, cant_open("none"));
    EXPECT_EQ(result.status, 1);

    std::string config;
    for (int i = 0; i < 100000; ++i) config += "a\n";
    write_config(config + "b\n");
    result = run({"none"});
    EXPECT_TRUE(result.out == std::string(100000, 'A') + "B\n") << result.out.size();
    EXPECT_EQ(result.err, cant_open("none"));
    EXPECT_EQ(result.status, 1);
}

// File names with every byte value Linux allows in a name (1 to 255 but "/"): each one given
// as an operand opens its own file, whatever the host's command tail and the splitter must do
// to carry it; and a wildcard word yields all of them, sorted by unsigned bytes.
TEST_F(InstalledCopy, FileNamesWithEveryByteValue) {
    dir.mkdir("all");
    std::vector<std::string> names;
    for (unsigned byte = 1; byte < 256; ++byte) {
        if (byte == '/') continue;
        const std::string name = "f" + std::string(1, static_cast<char>(byte)) + ".txt";
        dir.write("all/" + name, hex(byte) + "\n");
        names.push_back(name);
    }

    // Operands without wildcard characters: each names its file.
    std::vector<std::string> words;
    std::string expected;
    for (const std::string& name : names) {
        const char c = name[1];
        if (c == '*' || c == '?' || c == '[' || c == '{') continue;
        words.push_back("all/" + name);
        expected += read_file(dir.file("all/" + name));
    }
    RunResult result = run(words);
    EXPECT_EQ(show_bytes(result.out), show_bytes(expected));
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);

    // An operand with a wildcard character is the program's own pattern; alone in its
    // directory each of these names matches itself, or stays literal as a malformed pattern.
    for (const char c : {'*', '?', '[', '{'}) {
        const std::string sub = std::string("only") + hex(static_cast<unsigned char>(c));
        dir.mkdir(sub);
        const std::string name = std::string("f") + c + ".txt";
        dir.write(sub + "/" + name, "only\n");
        result = run({sub + "/" + name});
        EXPECT_EQ(result.out, "only\n") << name;
        EXPECT_EQ(result.status, 0) << name;
    }

    // The wildcard word: every name but "f..txt", whose "." ends the star's run.
    std::vector<std::string> matching;
    for (const std::string& name : names) {
        if (name != "f..txt") matching.push_back(name);
    }
    std::sort(matching.begin(), matching.end(), [](const std::string& a, const std::string& b) {
        return std::lexicographical_compare(
            a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
                return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
            });
    });
    expected.clear();
    for (const std::string& name : matching) expected += read_file(dir.file("all/" + name));
    result = run({"all/*.txt"});
    EXPECT_EQ(show_bytes(result.out), show_bytes(expected));
    EXPECT_EQ(result.status, 0);
}

// Removes a tree whose paths may be longer than the host allows in one path, one level at a
// time through directory descriptors.
void remove_tree_at(int parent, const char* name) {
    const int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    if (fd < 0) {
        unlinkat(parent, name, 0);
        return;
    }
    DIR* listing = fdopendir(fd);
    std::vector<std::string> entries;
    while (const dirent* entry = readdir(listing)) {
        const std::string entry_name = entry->d_name;
        if (entry_name != "." && entry_name != "..") entries.push_back(entry_name);
    }
    for (const std::string& entry : entries) remove_tree_at(dirfd(listing), entry.c_str());
    closedir(listing);
    unlinkat(parent, name, AT_REMOVEDIR);
}

// Removes the tree under dir called name when it goes, also when a test stops early.
struct TreeRemover {
    std::string dir;
    std::string name;
    ~TreeRemover() {
        const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
        remove_tree_at(fd, name.c_str());
        close(fd);
    }
};

// Builds levels directories named name, one inside the other, under dir, with the file
// f<level>.txt in each, holding its level. The paths may be too long to name, so it goes
// through directory descriptors.
void build_deep_tree(const std::string& dir, const std::string& name, int levels) {
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    for (int level = 1; level <= levels; ++level) {
        ASSERT_EQ(mkdirat(fd, name.c_str(), 0755), 0);
        const int next = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
        close(fd);
        fd = next;
        const std::string file = "f" + std::to_string(level) + ".txt";
        const int out = openat(fd, file.c_str(), O_WRONLY | O_CREAT, 0644);
        const std::string text = std::to_string(level) + "\n";
        ASSERT_EQ(write(out, text.data(), text.size()), static_cast<ssize_t>(text.size()));
        close(out);
    }
    close(fd);
}

// A wildcard word over a tree 100 levels deep: one wildcard component per level reaches the
// file at the bottom, and a word with a literal directory text down to level 99 too.
TEST_F(InstalledCopy, TreeAHundredLevelsDeep) {
    TreeRemover remover{dir.path, "d"};
    build_deep_tree(dir.path, "d", 100);
    std::string word;
    for (int level = 0; level < 100; ++level) word += "*/";
    RunResult result = run({word + "*.txt"});
    EXPECT_EQ(result.out, "100\n");
    EXPECT_EQ(result.status, 0);

    std::string literal;
    for (int level = 0; level < 99; ++level) literal += "d/";
    result = run({literal + "?/f*.txt", "d/*/*/f3.txt"});
    EXPECT_EQ(result.out, "100\n3\n");
    EXPECT_EQ(result.status, 0);
}

// With names of 60 bytes the bottom of the tree lies beyond the longest path the host opens
// (4096 bytes): the walk finds nothing there, so the word stays literal and cannot be opened,
// which is reported. The levels within reach still expand.
TEST_F(InstalledCopy, TreeDeeperThanTheLongestPath) {
    const std::string name(60, 'n');
    TreeRemover remover{dir.path, name};
    build_deep_tree(dir.path, name, 100);
    std::string word;
    for (int level = 0; level < 100; ++level) word += "*/";
    RunResult result = run({word + "*.txt"});
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, cant_open(word + "*.txt"));
    EXPECT_EQ(result.status, 1);

    std::string shallow;
    for (int level = 0; level < 10; ++level) shallow += "*/";
    result = run({shallow + "*.txt"});
    EXPECT_EQ(result.out, "10\n");
    EXPECT_EQ(result.status, 0);
}

}  // namespace
