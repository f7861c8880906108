// SPDX-License-Identifier: MIT
// The argument layer end to end: a copy of the program in a temporary directory, with its
// configuration file beside it.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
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

// A copy of the program in a temporary directory, run there with argv[0] its full path.
class ArgsEndToEnd : public ::testing::Test, protected ProgramCopy {};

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

// A CR not followed by LF (a DOS editor that wrote no line end at the end) ends its line and
// nothing more: the lines behind it and the command line's words all count.
TEST_F(ArgsEndToEnd, LoneCarriageReturnEndsItsLine) {
    for (const char* file : {"-1\r-V\r", "-1\r-V", "-1\r\r\n-V\r", "-1\n-V\r"}) {
        configure(file);
        expect_run(run({}, parens_input), narrow_parens, version_line, 0);
    }
    dir.write("a.txt", parens_input);
    configure("-1\r");
    expect_run(run({"a.txt"}, "x\n"), narrow_parens, "", 0);
}

// The run with the configuration file and COLFIT_ENCODING as given (unset when null).
RunResult run_encoded(const ProgramCopy& copy, const char* encoding, std::vector<std::string> words,
                      std::string input) {
    RunSetup run = copy.setup(std::move(words), std::move(input));
    std::erase_if(*run.env, [](const std::string& e) { return e.starts_with("COLFIT_ENCODING="); });
    if (encoding != nullptr) run.env->push_back(std::string("COLFIT_ENCODING=") + encoding);
    return run_program(run);
}

// A UTF-8 byte order mark at the start of the file (Notepad's "UTF-8 with BOM") is no part of
// its text, in either encoding; anywhere else its bytes are text.
TEST_F(ArgsEndToEnd, ByteOrderMarkAtTheStartIsSkipped) {
    for (const char* encoding : {static_cast<const char*>(nullptr), "UTF-8"}) {
        const std::string shown = encoding == nullptr ? "Shift-JIS" : encoding;
        configure("-1\r\n");
        const RunResult plain = run_encoded(*this, encoding, {}, parens_input);
        ASSERT_EQ(plain.status, 0) << plain.err;
        for (const char* file : {"\xEF\xBB\xBF-1\r\n", "\xEF\xBB\xBF-1", "\xEF\xBB\xBF\n-1\n"}) {
            configure(file);
            const RunResult marked = run_encoded(*this, encoding, {}, parens_input);
            EXPECT_EQ(show_bytes(marked.out), show_bytes(plain.out))
                << shown << " " << show_bytes(file);
            EXPECT_EQ(marked.err, "") << shown << " " << show_bytes(file);
            EXPECT_EQ(marked.status, 0) << shown << " " << show_bytes(file);
        }
        configure("-1\n\xEF\xBB\xBF");
        EXPECT_EQ(run_encoded(*this, encoding, {}, parens_input).err, cant_open("\xEF\xBB\xBF"))
            << shown;
    }
}

// A file in UTF-16 (what Windows PowerShell 5.1 writes with ">") is refused with a message
// that names it, whatever the encoding of the run: read as bytes it would give words that
// no one wrote.
TEST_F(ArgsEndToEnd, Utf16ConfigurationIsRefused) {
    using namespace std::string_literals;
    dir.write("a.txt", parens_input);
    const std::string refused =
        "colfit: can't read `" + shown_path(dir.file("colfit.cfg")) + "' in UTF-16.\n";
    for (const char* encoding : {static_cast<const char*>(nullptr), "UTF-8"}) {
        for (const std::string& file : {"\xFF\xFE-\0"
                                        "1\0\r\0\n\0"s,
                                        "\xFE\xFF\0-\0"
                                        "1"s,
                                        "\xFF\xFE"s}) {
            configure(file);
            const RunResult result = run_encoded(*this, encoding, {"a.txt"}, "");
            EXPECT_EQ(result.out, "") << show_bytes(file);
            EXPECT_EQ(result.err, refused) << show_bytes(file);
            EXPECT_EQ(result.status, 1) << show_bytes(file);
        }
    }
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

// A word that ends in a lone lead byte cannot pass in Shift-JIS mode unless it is the last:
// mostly a UTF-8 name ("あ" ends in 0x82). The run says so and how to read such names,
// before any file is converted.
TEST_F(ArgsEndToEnd, WordEndingInALeadByteThatCannotPass) {
    const std::string a = "\xE3\x81\x82";  // "あ" in UTF-8
    dir.write(a, "in UTF-8\n");
    dir.write("b", "b\n");
    const std::string refused =
        "colfit: can't pass `" + a +
        "' ending in a Shift-JIS lead byte; for UTF-8 names set COLFIT_ENCODING=UTF-8.\n";
    expect_run(run({"b", a, "b"}), "", refused, 1);
    expect_run(run({"x\x81", a, "b"}), "",
               "colfit: can't pass `x\x81' ending in a Shift-JIS "
               "lead byte; for UTF-8 names set COLFIT_ENCODING=UTF-8.\n",
               1);
    // The last word passes whole; a lead byte with its partner is no lone one.
    expect_run(run({"b", a}), "b\nin UTF-8\n", "", 0);
    expect_run(run({"\x82\x60", "b"}), "", cant_open("\x82\x60"), 1);
    // In UTF-8 mode every word passes.
    expect_run(run_encoded(*this, "UTF-8", {a, "b"}, ""), "in UTF-8\nb\n", "", 0);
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

    RunSetup through_link;
    through_link.program = dir.file("link/prog");
    through_link.argv = {dir.file("link/prog")};
    through_link.close_stdin = true;
    RunResult result = run_program(through_link);
    EXPECT_EQ(result.err, version_line);
    EXPECT_EQ(result.status, 0);

    // argv[0] without a directory, started where another colfit.cfg lies.
    RunSetup bare_name;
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
    RunSetup setup;
    setup.program = dir.file("prog.bin");
    setup.argv = {setup.program};
    setup.close_stdin = true;
    RunResult result = run_program(setup);
    EXPECT_EQ(result.err, version_line);
    EXPECT_EQ(result.status, 0);
}

// File names keep their letter case here, so the messages name the program as it was started:
// a lowered path would name a file that does not exist.
TEST(ArgsProgramPath, EntryZeroIsArgvZeroAsGiven) {
    TempDir dir;
    copy_program(dir.file("colfit"));
    RunSetup setup;
    setup.program = dir.file("colfit");
    setup.argv = {"/Some/Where/PROG.EXE", "-x"};
    setup.cwd = dir.path;
    RunResult result = run_program(setup);
    EXPECT_EQ(result.err, "/Some/Where/PROG.EXE: illegal option -- x\n" + usage_line);
    EXPECT_EQ(result.status, 1);
    setup.argv = {"/Some/Where/PROG.EXE", "No.Such"};
    result = run_program(setup);
    EXPECT_EQ(result.err, "/Some/Where/PROG.EXE: can't open `No.Such'.\n");
    EXPECT_EQ(result.status, 1);

    // A copy in a folder with capitals and a blank, started by its full path.
    dir.mkdir("My Tools");
    const std::string program = dir.file("My Tools/ColFit");
    copy_program(program);
    setup.program = program;
    setup.argv = {program, "No.Such"};
    result = run_program(setup);
    EXPECT_EQ(result.err, program + ": can't open `No.Such'.\n");
    EXPECT_EQ(result.status, 1);
}

// Without any argv the configuration is still found through the executable's path.
TEST(ArgsProgramPath, NoArgvAtAll) {
    TempDir dir;
    copy_program(dir.file("colfit"));
    dir.write("colfit.cfg", "No.Such\n");
    RunSetup setup;
    setup.program = dir.file("colfit");
    setup.cwd = dir.path;
    RunResult result = run_program(setup);
    EXPECT_EQ(result.err, "colfit: can't open `No.Such'.\n");
    EXPECT_EQ(result.status, 1);
}

// --- Bad and extreme input to the argument layer and the wildcard walker, end to end: huge,
// unreadable and odd configuration files, very long patterns and words, file names with every
// byte value Linux allows, 100,000 operands and a directory tree 100 levels deep. Each case
// has its expected outcome, and none may lose a word or a file.

std::string hex(unsigned value) {
    static const char digits[] = "0123456789ABCDEF";
    return {digits[(value >> 4) & 15], digits[value & 15]};
}

// The same, for the cases of bad and extreme input.
class InstalledCopy : public ::testing::Test, protected ProgramCopy {};

// "Ａ", two blanks, "Ｂ": the options in effect show in how the blanks come out.
const std::string probe_in = "\x82\x60  \x82\x61\n";
const std::string probe_default = "A   B\n";  // aligned
const std::string probe_no_align = "A  B\n";  // -n: the blanks copied

// Options at the top, operands at both ends of a long stretch of blank lines, CR LF lines and
// one line of a megabyte: every word arrives, whatever lies between them.
TEST_F(InstalledCopy, HugeConfigurationFile) {
    const std::size_t size = heavy_sizes() ? (std::size_t{100} << 20) : (std::size_t{8} << 20);
    dir.write("a.txt", probe_in);
    dir.write("b.txt", probe_in);
    std::string config = "-p -n\r\na.txt\n";
    const std::string filler = "   \t  \r\n\n \t\n";
    config += std::string(1 << 20, ' ') + "\n";
    while (config.size() < size) config += filler;
    config += "b.txt";
    configure(config);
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
    configure("-n\n");
    chmod(dir.file("colfit.cfg").c_str(), 0);
    RunSetup unreadable = setup({}, probe_in);
    unreadable.as_nobody = can_run_as_nobody();
    if (!unreadable.as_nobody && access(dir.file("colfit.cfg").c_str(), R_OK) == 0)
        GTEST_SKIP() << "the file stays readable to this user";
    RunResult result = run_program(unreadable);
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
    RunSetup fifo = setup({}, probe_in);
    fifo.time_limit = 10;
    RunResult result = run_program(fifo);
    EXPECT_EQ(result.out, probe_default);
    EXPECT_EQ(result.status, 0);
}

// A socket cannot be opened as a file at all (ENXIO): it is no regular file, and so holds no
// default arguments either.
TEST_F(InstalledCopy, ConfigurationThatIsASocket) {
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string name = dir.file("colfit.cfg");
    ASSERT_LT(name.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, name.c_str(), name.size() + 1);
    ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    RunResult result = run({}, probe_in);
    close(listener);
    EXPECT_EQ(result.out, probe_default);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
}

TEST_F(InstalledCopy, ConfigurationLinkedToDevZero) {
    ASSERT_EQ(symlink("/dev/zero", dir.file("colfit.cfg").c_str()), 0);
    RunSetup zero = setup({}, probe_in);
    zero.time_limit = 10;
    RunResult result = run_program(zero);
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
    configure("-" + std::string(1 << 20, 'n') + "\n");
    RunResult result = run({}, probe_in);
    EXPECT_EQ(result.out, probe_no_align);
    EXPECT_EQ(result.status, 0);

    const std::string name(1 << 20, 'w');
    configure(name + "\n");
    result = run({});
    EXPECT_TRUE(result.err == cant_open(name)) << result.err.size() << " bytes of message";
    EXPECT_EQ(result.status, 1);

    const std::string pattern = name + "*";
    configure(pattern);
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
    configure(config + "b\n");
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
