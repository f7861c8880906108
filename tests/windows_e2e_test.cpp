// SPDX-License-Identifier: MIT
// colfit.exe, the Windows build, run under Wine from the Linux test host: the same bytes as
// the Linux build over a table of samples, its messages, the configuration file beside
// colfit.exe, command lines as cmd.exe hands them over (from a batch file), drive letters,
// hidden and system files, Shift-JIS file names under a Japanese and an English locale, and
// a command line and a program folder that code page 932 cannot hold.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/process.hpp"
#include "tests/support/temp_tree.hpp"
#include "tests/support/terminal.hpp"

namespace {

const std::string wine_run = COLFIT_WINE_RUN;
const std::string windows_program = COLFIT_WINDOWS_PROGRAM;

// The Windows form of a Linux path as Wine shows it to the program (drive Z: is "/").
std::string windows_path(std::string path) {
    for (char& c : path)
        if (c == '/') c = '\\';
    return "Z:" + path;
}

// Entry 0 as colfit.exe writes it in its messages: its own path, lower-cased.
std::string entry0_of(const std::string& program) {
    std::string entry = windows_path(program);
    for (char& c : entry)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return entry;
}

// The test's environment with the variables in extra set (NAME=value each).
std::vector<std::string> environment_with(const std::vector<std::string>& extra) {
    std::vector<std::string> env;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        std::string_view kept(*entry);
        bool replaced = false;
        for (const std::string& item : extra)
            if (kept.substr(0, kept.find('=') + 1) == item.substr(0, item.find('=') + 1))
                replaced = true;
        if (!replaced) env.emplace_back(kept);
    }
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

// Runs a Windows program under Wine: its words, standard input, folder and environment.
RunResult run_windows(const std::string& program, std::vector<std::string> words,
                      std::string input = {}, std::string cwd = {},
                      std::vector<std::string> env = {}) {
    RunSetup setup;
    setup.program = wine_run;
    setup.emulated = true;
    setup.argv = {wine_run, program};
    for (auto& word : words) setup.argv.push_back(std::move(word));
    setup.input = std::move(input);
    setup.close_stdin = setup.input.empty();
    setup.cwd = std::move(cwd);
    if (!env.empty()) setup.env = environment_with(env);
    return run_program(setup);
}

RunResult run_linux(std::vector<std::string> words, std::string input = {}) {
    RunSetup setup;
    setup.argv = {COLFIT_BINARY};
    for (auto& word : words) setup.argv.push_back(std::move(word));
    setup.input = std::move(input);
    setup.close_stdin = setup.input.empty();
    return run_program(setup);
}

std::string all_bytes() {
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i));
    return bytes + "\r\n" + bytes;
}

struct Sample {
    const char* name;
    std::string bytes;
};

const std::vector<Sample>& samples() {
    static const std::vector<Sample> table = {
        {"empty", ""},
        {"full-width letters, digits and space, CR LF",
         "\x82\x60\x82\x61\x82\x62\x81\x40\x82\x50\x82\x51\x82\x52\r\n"},
        {"half-width kana with voiced marks", "\xb6\xde\xb7\xde \xca\xdf\xce\xdf\n"},
        {"columns after blank runs", "\x82\x60\x82\x61    x\r\n\xb6\xde  \xb7  y\r\n   z\n"},
        {"a lone CR and a lone LF stay", "a\rb\nc\r\n\r"},
        {"Ctrl-Z is an ordinary byte", "x\x1ay\r\n\x1a"},
        {"parentheses and punctuation", "\x81\x69\x82\x81\x81\x6a\x81\x42  \x81\x41  a\r\n"},
        {"a lead byte at the end", "abc\x81"},
        {"every byte value", all_bytes()},
        {"a long line", std::string(200000, '\xb6') + "\xde\r\n"},
    };
    return table;
}

// Same input, same options: the same output bytes, status and messages as the Linux build.
TEST(WindowsSameBytes, EverySampleUnderEveryOptionSet) {
    const std::vector<std::vector<std::string>> option_sets = {{},     {"-n"},  {"-p"},
                                                               {"-1"}, {"-pn"}, {"-1", "-p"}};
    for (const Sample& sample : samples()) {
        for (const auto& options : option_sets) {
            const RunResult linux_run = run_linux(options, sample.bytes);
            const RunResult windows_run = run_windows(windows_program, options, sample.bytes);
            std::string shown_options;
            for (const auto& option : options) shown_options += option + " ";
            SCOPED_TRACE(std::string(sample.name) + " with " + shown_options);
            EXPECT_EQ(windows_run.status, linux_run.status);
            EXPECT_EQ(windows_run.err, linux_run.err);
            EXPECT_EQ(windows_run.out, linux_run.out)
                << "Linux:   " << show_bytes(linux_run.out.substr(0, 200)) << "\n"
                << "Windows: " << show_bytes(windows_run.out.substr(0, 200));
        }
    }
}

TEST(WindowsSameBytes, ShippedSamplesFromFiles) {
    const std::string source = COLFIT_SOURCE_DIR;
    const RunResult sjis = run_windows(windows_program, {"examples/report.sjis"}, {}, source);
    EXPECT_EQ(sjis.status, 0) << sjis.err;
    EXPECT_EQ(sjis.out, read_file(source + "/examples/report.expected"));
    const RunResult utf8 = run_windows(windows_program, {"examples/report.utf8"}, {}, source,
                                       {"COLFIT_ENCODING=UTF-8"});
    EXPECT_EQ(utf8.status, 0) << utf8.err;
    EXPECT_EQ(utf8.out, read_file(source + "/examples/report.utf8.expected"));
}

// On a console the converted text is shown as the characters it holds (here through the
// terminal that Wine's console writes to, in UTF-8), never as raw 932 bytes.
TEST(WindowsConsole, OutputIsShownAsCharacters) {
    if (!std::filesystem::exists("/usr/bin/script")) GTEST_SKIP() << "no script(1)";
    if (const PseudoTerminal tty; !tty.missing.empty()) GTEST_SKIP() << tty.missing;
    RunSetup setup;
    setup.program = "/usr/bin/script";
    setup.argv = {setup.program, "-qec", wine_run + " " + windows_program + " examples/report.sjis",
                  "/dev/null"};
    setup.cwd = COLFIT_SOURCE_DIR;
    setup.close_stdin = true;
    const RunResult run = run_program(setup);
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string product_code = "\xe5\x95\x86\xe5\x93\x81\xe3\x82\xb3\xe3\x83\xbc\xe3\x83\x89";
    EXPECT_NE(run.out.find(product_code), std::string::npos) << show_bytes(run.out.substr(0, 200));
    EXPECT_EQ(run.out.find("\x8f\xa4\x95\x69"), std::string::npos) << "932 bytes on the console";
}

TEST(WindowsMessages, OptionsAndOperands) {
    const std::string entry0 = entry0_of(windows_program);
    const std::string usage = "usage: colfit [-/V12fhnp] file...\n";
    struct Case {
        std::vector<std::string> words;
        std::string err;
        int status;
    };
    const Case cases[] = {
        {{"-h"}, usage, 1},
        {{"-x"}, entry0 + ": illegal option -- x\n" + usage, 1},
        {{"-:"}, entry0 + ": illegal option -- :\n" + usage, 1},
        {{"-V"}, "colfit ver. 1.00\n", 0},
        {{"no-such-file"}, entry0 + ": can't open `no-such-file'.\n", 1},
        {{"--", "-n"}, entry0 + ": can't open `-n'.\n", 1},
    };
    for (const Case& c : cases) {
        const RunResult run = run_windows(windows_program, c.words);
        SCOPED_TRACE(c.words[0]);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.out, "");
    }
}

// A folder holding a copy of colfit.exe and text files that hold their own names, so that the
// output shows which files a command line named, in which order.
class WindowsFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        program_ = dir_.file("colfit.exe");
        std::filesystem::copy_file(windows_program, program_);
        dir_.mkdir("Sub");
        for (const char* name :
             {"a.txt", "b.txt", "my file.txt", "it's.txt", "{a,b}.txt", "Sub/C.TXT", "Sub/d.txt"})
            dir_.write(name, std::string("[") + name + "]\n");
    }

    // Runs a batch file holding the command line as typed, through cmd.exe.
    RunResult run_batch(const std::string& line, std::vector<std::string> env = {}) const {
        dir_.write("run.bat", "@" + line + "\r\n");
        return run_windows("cmd", {"/c", "run.bat"}, {}, dir_.path, std::move(env));
    }

    RunResult run_here(std::vector<std::string> words, std::vector<std::string> env = {}) const {
        return run_windows(program_, std::move(words), {}, dir_.path, std::move(env));
    }

    TempDir dir_;
    std::string program_;
};

TEST_F(WindowsFolder, CommandLinesFromABatchFile) {
    struct Case {
        const char* line;
        const char* out;
    };
    const Case cases[] = {
        {"colfit \"my file.txt\"", "[my file.txt]\n"},
        {"colfit 'my file.txt' a.txt", "[my file.txt]\n[a.txt]\n"},
        {"colfit my\" \"file.txt", "[my file.txt]\n"},
        {"colfit it\\'s.txt", "[it's.txt]\n"},
        {"colfit *.txt", "[a.txt]\n[b.txt]\n[it's.txt]\n[my file.txt]\n[{a,b}.txt]\n"},
        {"colfit {a,b}.txt", "[a.txt]\n[b.txt]\n"},
        {"colfit \\{a,b}.txt", "[{a,b}.txt]\n"},
        {"colfit '{a,b}.txt'", "[{a,b}.txt]\n"},
        {"colfit my\" \"f*.txt", "[my file.txt]\n"},
        {"colfit sub\\*.txt sub/?.txt", "[Sub/C.TXT]\n[Sub/d.txt]\n[Sub/C.TXT]\n[Sub/d.txt]\n"},
        {"colfit *\\[cd].txt", "[Sub/C.TXT]\n[Sub/d.txt]\n"},
        {"colfit -n a.txt > out.txt && colfit out.txt", "[a.txt]\n"},
    };
    for (const Case& c : cases) {
        const RunResult run = run_batch(c.line);
        SCOPED_TRACE(c.line);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, c.out);
    }
    // A quoted star is an ordinary character: the word stays as typed.
    const RunResult quoted = run_batch("colfit \"*.txt\"");
    EXPECT_EQ(quoted.status, 1);
    EXPECT_EQ(quoted.err, entry0_of(program_) + ": can't open `*.txt'.\n");
}

TEST_F(WindowsFolder, ConfigurationFileBesideTheProgram) {
    dir_.write("colfit.cfg", "-n\r\nb.txt\r\n");
    dir_.write("cols.txt", "\x82\x60    x\r\n");
    const RunResult run = run_here({"cols.txt"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "[b.txt]\nA    x\r\n");
    const RunResult linux_run = run_linux({"-n"}, "\x82\x60    x\r\n");
    EXPECT_EQ(run.out.substr(8), linux_run.out);
}

TEST_F(WindowsFolder, DriveLettersAndSeparatorsAsTyped) {
    const std::string folder = windows_path(dir_.path);
    const struct {
        std::string word;
        const char* out;
    } cases[] = {
        {"z:*.txt", "[a.txt]\n[b.txt]\n[it's.txt]\n[my file.txt]\n[{a,b}.txt]\n"},
        {"Z:s*\\d.*", "[Sub/d.txt]\n"},
        {folder + "\\SUB\\*.TXT", "[Sub/C.TXT]\n[Sub/d.txt]\n"},
        {folder + "/sub/c.*", "[Sub/C.TXT]\n"},
    };
    for (const auto& c : cases) {
        const RunResult run = run_here({c.word});
        SCOPED_TRACE(c.word);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, c.out);
    }
}

TEST_F(WindowsFolder, HiddenAndSystemFilesAreLeftOut) {
    dir_.write("hidden.txt", "[hidden.txt]\n");
    dir_.write("system.txt", "[system.txt]\n");
    const RunResult marked = run_batch("attrib +h hidden.txt && attrib +s system.txt");
    ASSERT_EQ(marked.status, 0) << marked.err;
    const RunResult run = run_here({"*.txt"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "[a.txt]\n[b.txt]\n[it's.txt]\n[my file.txt]\n[{a,b}.txt]\n");
    // Named as they are, they open as any file does.
    EXPECT_EQ(run_here({"hidden.txt", "system.txt"}).out, "[hidden.txt]\n[system.txt]\n");
}

// The locales that Wine takes its own from, made once for the test run: a Japanese and an
// English one, beside each other in a folder of the test's own (LOCPATH).
const std::string& test_locales() {
    static TempDir dir;
    static const bool made = [] {
        for (const char* locale : {"ja_JP", "en_US"}) {
            const std::string command = "localedef -i " + std::string(locale) + " -f UTF-8 " +
                                        dir.file(std::string(locale) + ".UTF-8") +
                                        " >/dev/null 2>&1";
            if (std::system(command.c_str()) != 0) return false;
        }
        return true;
    }();
    static const std::string none;
    return made ? dir.path : none;
}

TEST_F(WindowsFolder, ShiftJisFileNamesUnderJapaneseAndEnglishLocales) {
    if (test_locales().empty()) GTEST_SKIP() << "localedef cannot make ja_JP and en_US";
    // 表ソ.txt: both characters have "\" as their second byte in code page 932.
    const std::string utf8_name = "\xe8\xa1\xa8\xe3\x82\xbd.txt";
    dir_.write(utf8_name, "\x82\x60\x95\x5c\x83\x5c\r\n");
    dir_.write("caf\xc3\xa9.txt", "[caf\xc3\xa9.txt]\n");  // 932 has no é: never listed
    for (const char* locale : {"ja_JP.UTF-8", "en_US.UTF-8"}) {
        SCOPED_TRACE(locale);
        const std::vector<std::string> env = {"LOCPATH=" + test_locales(),
                                              std::string("LANG=") + locale, "LC_ALL="};
        // Words reach Wine in UTF-8, as a Linux shell passes them, and colfit.exe in UTF-16.
        const RunResult run = run_here({"*\xe8\xa1\xa8*.txt", utf8_name, "??.txt"}, env);
        EXPECT_EQ(run.status, 0) << run.err;
        const std::string converted = "A\x95\x5c\x83\x5c\r\n";
        EXPECT_EQ(run.out, converted + converted + converted);
    }
}

TEST_F(WindowsFolder, CommandLineThatCodePage932CannotHold) {
    const RunResult run = run_here({"caf\xc3\xa9.txt"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "xargs: the command line holds U+00E9, which code page 932 cannot hold\r\n");
    EXPECT_EQ(run.out, "");
}

// colfit.exe in a folder whose name code page 932 cannot hold (C:\Users\José\Tools): the
// configuration file beside it is read by its wide name, and the messages show entry 0 with
// a "?" for each character that 932 lacks. The words of the command line keep their rule.
TEST(WindowsProgramFolder, NameThatCodePage932CannotHold) {
    TempDir dir;
    const std::string folder = dir.file("Jos\xc3\xa9");
    std::filesystem::create_directory(folder);
    const std::string program = folder + "/colfit.exe";
    std::filesystem::copy_file(windows_program, program);
    dir.write("Jos\xc3\xa9/colfit.cfg", "-n\r\n");
    dir.write("Jos\xc3\xa9/cols.txt", "\x82\x60    x\r\n");
    const RunResult run = run_windows(program, {"cols.txt"}, {}, folder);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "A    x\r\n");  // -n from the configuration file
    const RunResult missing = run_windows(program, {"missing.txt"}, {}, folder);
    EXPECT_EQ(missing.err,
              entry0_of(dir.file("Jos?/colfit.exe")) + ": can't open `missing.txt'.\n");
    EXPECT_EQ(missing.status, 1);
    const RunResult word = run_windows(program, {"caf\xc3\xa9.txt"}, {}, folder);
    EXPECT_EQ(word.err,
              "xargs: the command line holds U+00E9, which code page 932 cannot hold\r\n");
    EXPECT_EQ(word.status, 1);
    // In UTF-8 mode the path is whole.
    const RunResult utf8 =
        run_windows(program, {"missing.txt"}, {}, folder, {"COLFIT_ENCODING=UTF-8"});
    EXPECT_EQ(utf8.err, entry0_of(program) + ": can't open `missing.txt'.\n");
    EXPECT_EQ(utf8.status, 1);
}

TEST_F(WindowsFolder, Utf8ModeTakesNamesThatCodePage932CannotHold) {
    dir_.write("caf\xc3\xa9.txt", "[caf\xc3\xa9.txt]\n");
    const RunResult run = run_here({"caf*.txt", "caf\xc3\xa9.txt"}, {"COLFIT_ENCODING=UTF-8"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "[caf\xc3\xa9.txt]\n[caf\xc3\xa9.txt]\n");
}

// In EUC-JP mode the command line and the names go through code page 20932.
TEST_F(WindowsFolder, EucJpModeGoesThroughCodePage20932) {
    dir_.write("\xe3\x83\x87\xe3\x83\xbc\xe3\x82\xbf.txt", "[data]\n");  // データ.txt
    dir_.write("\xe3\x83\x87.txt", "[de]\n");                            // デ.txt
    RunResult run = run_here({"\xe3\x83\x87*.txt"}, {"COLFIT_ENCODING=EUC-JP"});
    EXPECT_EQ(run.status, 0) << run.err;
    // Sorted by their EUC-JP bytes: デ. (0xA5 0xC7 0x2E) before データ (0xA5 0xC7 0xA1).
    EXPECT_EQ(run.out, "[de]\n[data]\n");
    // A Hangul syllable has no EUC-JP form.
    run = run_here({"\xed\x95\x9c.txt"}, {"COLFIT_ENCODING=EUC-JP"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "xargs: the command line holds U+D55C, which code page 20932 cannot hold\r\n");
}

}  // namespace
