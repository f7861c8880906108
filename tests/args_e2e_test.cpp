// SPDX-License-Identifier: MIT
// The argument layer end to end: a copy of the program in a temporary directory, with its
// configuration file beside it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/process.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Words = std::vector<std::string>;

const std::string version_line = "colfit ver. 1.00\n";
const std::string usage_line = "usage: colfit [-/V12fhnp] file...\n";
// "（Ａ）" and a newline: shows -1 (narrow parentheses) against the default.
const std::string parens_input = "\x81\x69\x82\x60\x81\x6A\n";
const std::string narrow_parens = "(A)\n";
const std::string wide_parens = " (A) \n";
// "ＡＢ", two blanks, "C": shows -n (no realignment) against the default.
const std::string columns_input = "\x82\x60\x82\x61  C\n";
const std::string aligned = "AB    C\n";
const std::string not_aligned = "AB  C\n";

class ArgsEndToEnd : public ::testing::Test {
  protected:
    TempDir dir;
    std::string program = dir.file("colfit");

    void SetUp() override { copy_program(program); }

    void configure(std::string_view bytes) const { dir.write("colfit.cfg", bytes); }

    // Runs the copy in the temporary directory with argv[0] its full path.
    RunResult run(const Words& words, std::string input = {}, const char* xargs = nullptr) const {
        RunSpec spec;
        spec.program = program;
        spec.argv.push_back(program);
        spec.argv.insert(spec.argv.end(), words.begin(), words.end());
        spec.input = std::move(input);
        spec.close_stdin = spec.input.empty();
        spec.cwd = dir.path;
        spec.env = environment_with_xargs(xargs);
        return run_program(spec);
    }

    // The message that the driver writes when word cannot be opened; it begins with argv[0]
    // as the program was given it.
    std::string cant_open(const std::string& word) const {
        return program + ": can't open `" + word + "'.\n";
    }
};

void expect_run(const RunResult& result, const std::string& out, const std::string& err,
                int status) {
    EXPECT_EQ(show_bytes(result.out), show_bytes(out));
    EXPECT_EQ(show_bytes(result.err), show_bytes(err));
    EXPECT_EQ(result.status, status);
}

// --- Configuration file

TEST_F(ArgsEndToEnd, MissingEmptyOrDirectoryConfigurationAddsNothing) {
    expect_run(run({}, parens_input), wide_parens, "", 0);
    configure("");
    expect_run(run({}, parens_input), wide_parens, "", 0);
    fs::remove(dir.file("colfit.cfg"));
    dir.mkdir("colfit.cfg");
    expect_run(run({"-1"}, parens_input), narrow_parens, "", 0);
}

TEST_F(ArgsEndToEnd, TwoOptionLinesWithLfOrCrLf) {
    for (const char* file : {"-1\n-V\n", "-1\r\n-V\r\n", "-1\n-V"}) {
        configure(file);
        expect_run(run({}, parens_input), narrow_parens, version_line, 0);
    }
}

// A CR not followed by LF ends the whole argument text: the rest of the file and the command
// line are ignored.
TEST_F(ArgsEndToEnd, LoneCarriageReturnEndsTheArgumentText) {
    configure("-V\r-1\n-h\n");
    expect_run(run({"-x", "missing.txt"}, parens_input), wide_parens, version_line, 0);
}

TEST_F(ArgsEndToEnd, LineLongerThan256BytesIsReadWhole) {
    dir.write("a.txt", "A\n");
    dir.write("b.txt", "B\n");
    std::string path;  // one word of 305 bytes
    for (int i = 0; i < 150; ++i) path += "./";
    path += "a.txt";
    std::string line = path;
    for (int i = 0; i < 60; ++i) line += " b.txt";  // words across every 256-byte boundary
    configure(line + "\n");
    std::string expected = "A\n";
    for (int i = 0; i < 60; ++i) expected += "B\n";
    expect_run(run({}), expected, "", 0);
}

TEST_F(ArgsEndToEnd, QuoteOpenedInConfigurationContinuesIntoCommandLine) {
    dir.write("my  file.txt", "mine\n");
    configure("\"my\n");
    expect_run(run({"file.txt"}), "mine\n", "", 0);
}

TEST_F(ArgsEndToEnd, NulLosesTheRestOfItsLine) {
    dir.write("ab.txt", "AB\n");
    configure(std::string("a\0junk -x\nb.txt\n", 17));
    expect_run(run({}), "AB\n", "", 0);
}

TEST_F(ArgsEndToEnd, ControlZEndsTheConfigurationText) {
    dir.write("a.txt", "A\n");
    dir.write("b.txt", "B\n");
    configure("a.txt\x1A-x\nmissing.txt\n");
    expect_run(run({"b.txt"}), "A\nB\n", "", 0);
}

TEST_F(ArgsEndToEnd, CommandLineOptionsOverrideConfigurationOptions) {
    configure("-n\n");
    expect_run(run({}, columns_input), not_aligned, "", 0);
    expect_run(run({"-f"}, columns_input), aligned, "", 0);
}

TEST_F(ArgsEndToEnd, FileNameInConfigurationEndsOptionScanning) {
    dir.write("a.txt", "A\n");
    configure("a.txt\n");
    expect_run(run({"-n"}), "A\n", cant_open("-n"), 1);
}

TEST_F(ArgsEndToEnd, ConfigurationWordsAreSplitWithQuotesAndEscapes) {
    dir.write("xa by", "1\n");
    dir.write("c d", "2\n");
    dir.write("\"q\".txt", "3\n");
    dir.write("e{f}", "4\n");
    dir.write("it's", "5\n");
    configure("x'a b'y  \"c d\"\t\\\"q\\\".txt\n e\\{f} \"it's\"\n");
    expect_run(run({}), "1\n2\n3\n4\n5\n", "", 0);
}

TEST_F(ArgsEndToEnd, MegabyteConfigurationAndMegabyteWord) {
    std::string file;
    while (file.size() < 1'000'000) file += "-f\r\n";
    configure(file + "-V\n");
    expect_run(run({}, columns_input), aligned, version_line, 0);
    configure("-n" + std::string(1'000'000, 'f') + "V\n");
    expect_run(run({}, columns_input), aligned, version_line, 0);
}

// --- Command line

TEST_F(ArgsEndToEnd, HostWordsComeBackAsTyped) {
    const Words names = {"my file.txt",         "it's.txt",
                         "say\"hi\".txt",       "tab\tand\rcr\n.txt",
                         "back\\slash \\ .txt", "\x83\x5C\x95\x5C.txt"};
    std::string expected;
    for (std::size_t i = 0; i < names.size(); ++i) {
        dir.write(names[i], std::to_string(i) + "\n");
        expected += std::to_string(i) + "\n";
    }
    expect_run(run(names), expected, "", 0);
}

TEST_F(ArgsEndToEnd, SplitterEscapesOnTheCommandLineKeepTheirMeaning) {
    dir.write("\"q\".txt", "q\n");
    expect_run(run({"\\\"q\\\".txt"}), "q\n", "", 0);
    expect_run(run({"nothing*.txt"}), "", cant_open("nothing*.txt"), 1);
    expect_run(run({"\\{x,y}"}), "", cant_open("{x,y}"), 1);
}

TEST_F(ArgsEndToEnd, EmptyWordIsAnOperand) {
    expect_run(run({""}), "", cant_open(""), 1);
}

TEST_F(ArgsEndToEnd, ThreeHundredOperandsAreAllConverted) {
    Words operands;
    std::string expected;
    for (int i = 0; i < 300; ++i) {
        std::string name = "operand-" + std::to_string(i) + ".txt";
        dir.write(name, "line " + std::to_string(i) + "\n");
        operands.push_back(name);
        expected += "line " + std::to_string(i) + "\n";
    }
    expect_run(run(operands), expected, "", 0);
}

TEST_F(ArgsEndToEnd, HundredThousandWords) {
    std::string file;
    for (int i = 0; i < 99'999; ++i) file += "-f\n";
    configure(file + "-V\n");
    expect_run(run({"-n"}, columns_input), not_aligned, version_line, 0);
}

TEST_F(ArgsEndToEnd, HundredKilobyteWord) {
    std::string word(100'000, 'x');
    expect_run(run({word}), "", cant_open(word), 1);
    configure(word + "\n");
    expect_run(run({}), "", cant_open(word), 1);
}

// --- Wildcard words and the XARGS switch

TEST_F(ArgsEndToEnd, QuotedWildcardWordExpandsInsideItsDirectory) {
    dir.mkdir("data dir");
    dir.write("data dir/b.txt", "b\n");
    dir.write("data dir/a.txt", "a\n");
    dir.write("data dir/c.doc", "c\n");
    expect_run(run({"data dir/*.txt"}), "a\nb\n", "", 0);
}

TEST_F(ArgsEndToEnd, NoSortKeepsDirectoryOrder) {
    dir.mkdir("d");
    for (const char* name : {"m.txt", "b.txt", "x.txt", "a.txt", "q.txt", "c.txt"})
        dir.write(std::string("d/") + name, std::string(name) + "\n");
    std::string listed;
    for (const auto& entry : fs::directory_iterator(dir.file("d")))
        listed += entry.path().filename().string() + "\n";
    expect_run(run({"d/*.txt"}, {}, "sorted? NO_SORT please"), listed, "", 0);
    expect_run(run({"d/*.txt"}, {}, "no_sort"), "a.txt\nb.txt\nc.txt\nm.txt\nq.txt\nx.txt\n", "",
               0);
}

// --- Program path

TEST(ArgsProgramPath, ConfigurationBesideTheExecutableHoweverStarted) {
    TempDir dir;
    dir.mkdir("bin");
    dir.mkdir("link");
    dir.mkdir("work");
    copy_program(dir.file("bin/colfit"));
    dir.write("bin/colfit.cfg", "-V\n");
    dir.write("link/prog.cfg", "-h\n");
    dir.write("work/colfit.cfg", "-h\n");
    fs::create_symlink("../bin/colfit", dir.file("link/prog"));

    RunSpec through_link;
    through_link.program = dir.file("link/prog");
    through_link.argv = {dir.file("link/prog")};
    through_link.close_stdin = true;
    RunResult result = run_program(through_link);
    EXPECT_EQ(result.err, version_line);
    EXPECT_EQ(result.status, 0);

    // argv[0] without a directory, started where another colfit.cfg lies.
    RunSpec bare_name;
    bare_name.program = dir.file("bin/colfit");
    bare_name.argv = {"colfit", "missing.txt"};
    bare_name.cwd = dir.file("work");
    result = run_program(bare_name);
    EXPECT_EQ(result.err, version_line + "colfit: can't open `missing.txt'.\n");
    EXPECT_EQ(result.status, 1);
}

TEST(ArgsProgramPath, CopyUnderAnotherNameReadsItsOwnConfiguration) {
    TempDir dir;
    copy_program(dir.file("prog.bin"));
    dir.write("prog.cfg", "-V\n");
    dir.write("colfit.cfg", "-h\n");
    RunSpec spec;
    spec.program = dir.file("prog.bin");
    spec.argv = {spec.program};
    spec.close_stdin = true;
    RunResult result = run_program(spec);
    EXPECT_EQ(result.err, version_line);
    EXPECT_EQ(result.status, 0);
}

// File names keep their letter case here, so the messages name the program as it was started:
// a lowered path would name a file that does not exist.
TEST(ArgsProgramPath, EntryZeroIsArgvZeroAsGiven) {
    TempDir dir;
    copy_program(dir.file("colfit"));
    RunSpec spec;
    spec.program = dir.file("colfit");
    spec.argv = {"/Some/Where/PROG.EXE", "-x"};
    spec.cwd = dir.path;
    RunResult result = run_program(spec);
    EXPECT_EQ(result.err, "/Some/Where/PROG.EXE: illegal option -- x\n" + usage_line);
    EXPECT_EQ(result.status, 1);
    spec.argv = {"/Some/Where/PROG.EXE", "No.Such"};
    result = run_program(spec);
    EXPECT_EQ(result.err, "/Some/Where/PROG.EXE: can't open `No.Such'.\n");
    EXPECT_EQ(result.status, 1);

    // A copy in a folder with capitals and a blank, started by its full path.
    dir.mkdir("My Tools");
    const std::string program = dir.file("My Tools/ColFit");
    copy_program(program);
    spec.program = program;
    spec.argv = {program, "No.Such"};
    result = run_program(spec);
    EXPECT_EQ(result.err, program + ": can't open `No.Such'.\n");
    EXPECT_EQ(result.status, 1);
}

// Without any argv the configuration is still found through the executable's path.
TEST(ArgsProgramPath, NoArgvAtAll) {
    TempDir dir;
    copy_program(dir.file("colfit"));
    dir.write("colfit.cfg", "No.Such\n");
    RunSpec spec;
    spec.program = dir.file("colfit");
    spec.cwd = dir.path;
    RunResult result = run_program(spec);
    EXPECT_EQ(result.err, "colfit: can't open `No.Such'.\n");
    EXPECT_EQ(result.status, 1);
}

}  // namespace
