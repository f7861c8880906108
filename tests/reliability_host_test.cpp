// SPDX-License-Identifier: MIT
// The host misbehaving or set up oddly, end to end: directories that may be read but not
// searched, an input that is the output file, descriptors handed over non-blocking, a walk
// short of descriptors or memory, standard output closed with nothing to write, a program
// whose file was deleted while it runs, and single system calls made to fail under strace.
// Each run ends with all the output and status 0, or with one clear message, status 1 and
// output that the faultless run begins with.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/support/process.hpp"
#include "tests/support/program_copy.hpp"
#include "tests/support/temp_tree.hpp"

extern char** environ;

namespace {

// The line that begins with the program's name (its argv[0]).
std::string cant(const std::string& program, const std::string& verb, const std::string& object,
                 const std::string& reason = "") {
    return program + ": can't " + verb + " `" + object + "'" + (reason.empty() ? "" : " ") +
           reason + ".\n";
}

const std::string memory_message = "xargs: not enought mem\r\n";

// A text that grows when converted (half-width kana become full-width), lines numbered.
std::string sample_text(std::size_t bytes) {
    std::string text;
    for (int line = 0; text.size() < bytes; ++line)
        text += std::to_string(line) + "  \xB6\xDE\xB7\x82\x60   \xB1\xB2\xB3 end\n";
    return text;
}

// The program's output for text, from a plain run.
std::string converted(const std::string& text) {
    RunResult plain = run_colfit({}, text);
    EXPECT_EQ(plain.status, 0);
    return plain.out;
}

// A copy of the program in a directory that every user can reach.
class HostFaults : public ::testing::Test {
  protected:
    // Runs the copy with words in the directory, standard input empty.
    RunSetup setup(std::vector<std::string> words) const {
        RunSetup run = copy.setup(std::move(words));
        run.time_limit = 60;
        return run;
    }
    ProgramCopy copy;
    const TempDir& dir = copy.dir;
    const std::string& program = copy.program;
};

// Walker: an entry that cannot be examined is left out.
TEST_F(HostFaults, UnsearchableDirectoryYieldsNothing) {
    if (!can_run_as_nobody()) GTEST_SKIP() << "needs root to run the program as another user";
    dir.mkdir("ok");
    dir.mkdir("noexec");
    dir.write("ok/a.c", "\x82\x60 ok\n");
    dir.write("noexec/a.c", "hidden\n");
    chmod(dir.file("noexec").c_str(), 0644);  // readable, not searchable
    RunSetup run = setup({"*/*.c"});
    run.as_nobody = true;
    RunResult result = run_program(run);
    EXPECT_EQ(result.out, "A  ok\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
    chmod(dir.file("noexec").c_str(), 0755);
}

// The input is the output file and the output would be read back: refused before that input
// is converted, the file left as it was; earlier inputs are converted.
TEST_F(HostFaults, InputThatIsTheOutputIsRefused) {
    const std::string text = sample_text(160 * 1024);
    const std::string small = "\x82\x60\x82\x61\n";
    struct Case {
        std::vector<std::string> words;
        bool from_stdin;  // the file is standard input as well
        std::string object;
        std::string appended;  // to the file before the refusal
    };
    const std::vector<Case> cases = {
        {{"f"}, false, "f", ""},
        {{"small", "f", "small"}, false, "f", "AB\n"},
        {{}, true, "-", ""},
        {{"-"}, true, "-", ""},
    };
    for (const Case& c : cases) {
        dir.write("f", text);
        dir.write("small", small);
        RunSetup run = setup(c.words);
        run.stdout_path = dir.file("f");
        run.stdout_append = true;
        // A program that reads its output back grows the file at disk speed: it is stopped
        // (SIGXFSZ) long before the disk is full.
        run.file_size = 4 * text.size();
        run.time_limit = 20;
        if (c.from_stdin) run.stdin_path = dir.file("f");
        RunResult result = run_program(run);
        EXPECT_EQ(result.err, cant(program, "convert", c.object, "into itself")) << c.object;
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(read_file(dir.file("f")), text + c.appended) << c.object;
    }
    // Output truncated by the shell: nothing is left to read back; the file ends empty.
    dir.write("f", text);
    RunSetup truncated = setup({"f"});
    truncated.stdout_path = dir.file("f");
    RunResult result = run_program(truncated);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(read_file(dir.file("f")), "");
    // The same file read to its end before (offset at the end): nothing is read back either.
    dir.write("f", text);
    RunSetup at_end = setup({"-"});
    at_end.stdout_path = dir.file("f");
    at_end.stdout_append = true;
    at_end.stdin_path = dir.file("f");
    at_end.host_command = {"/bin/sh", "-c", "cat >/dev/null; exec \"$@\"", "sh"};
    at_end.argv = {program, "-"};
    result = run_program(at_end);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(read_file(dir.file("f")), text);
    // An output file that was empty until an earlier input's output reached it: those bytes
    // would be read back too, also where they were gathered to be written later.
    dir.write("f", "");
    RunSetup after_output = setup({"small", "f"});
    after_output.stdout_path = dir.file("f");
    after_output.stdout_append = true;
    after_output.file_size = 4 * text.size();
    after_output.time_limit = 20;
    result = run_program(after_output);
    EXPECT_EQ(result.err, cant(program, "convert", "f", "into itself"));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(read_file(dir.file("f")), "AB\n");
}

// Standard input handed over non-blocking with no data yet: waited for, nothing lost.
TEST_F(HostFaults, NonBlockingInputIsWaitedFor) {
    const std::string text = sample_text(300 * 1024);
    RunSetup run = setup({});
    run.close_stdin = false;
    run.nonblocking_stdin = true;
    std::size_t given = 0;
    run.produce = [&](char* buffer, std::size_t room) {
        if (given == 0) std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const std::size_t count = std::min(room, std::min<std::size_t>(4096, text.size() - given));
        std::copy_n(text.data() + given, count, buffer);
        given += count;
        return count;
    };
    RunResult result = run_program(run);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(result.out == converted(text)) << result.out.size() << " bytes out";
}

// Standard output handed over non-blocking to a slow reader: waited for, nothing lost.
TEST_F(HostFaults, NonBlockingOutputIsWaitedFor) {
    const std::string text = sample_text(1700 * 1024);
    dir.write("big", text);
    RunSetup run = setup({"big"});
    run.nonblocking_stdout = true;
    std::string out;
    run.consume = [&](std::string_view bytes) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        out.append(bytes);
    };
    RunResult result = run_program(run);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(out == converted(text)) << out.size() << " bytes out";
}

// A walk needs one directory open at a time; with none to spare it says so.
TEST_F(HostFaults, WalkShortOfDescriptors) {
    dir.mkdir("a");
    dir.mkdir("a/b");
    dir.mkdir("a/b/c");
    dir.write("a/b/c/f.c", "\x82\x60\n");
    RunSetup run = setup({"*/*/*/*.c"});
    run.descriptors = 4;  // standard input, output, error and one more
    RunResult result = run_program(run);
    EXPECT_EQ(result.out, "A\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
    // With none to spare the loader cannot start the program; a listing that finds no
    // descriptor is InjectedFault.WalkOpenOutOfDescriptors.
}

// A walk short of memory ends with the memory message, never by taking the word for one that
// names no file: every limit of the address space around the smallest working one.
TEST_F(HostFaults, WalkShortOfMemory) {
    if (built_with_address_sanitizer()) GTEST_SKIP() << "the address space cannot be limited";
    for (const char* name : {"a", "b", "c", "d"}) {
        dir.mkdir(name);
        dir.write(std::string(name) + "/x", std::string(name) + "\n");
    }
    const std::size_t smallest = smallest_working_address_space();
    int successes = 0, exhausted = 0;
    for (std::size_t limit = smallest - (1 << 20); limit < smallest + (3 << 20);
         limit += 64 * 1024) {
        RunSetup run = setup({"*/*"});
        run.address_space = limit;
        RunResult result = run_program(run);
        if (loader_refused_to_start(result)) continue;  // the program never ran
        if (result.status == 0) {
            EXPECT_EQ(result.out, "a\nb\nc\nd\n") << limit;
            EXPECT_EQ(result.err, "") << limit;
            ++successes;
        } else {
            EXPECT_EQ(result.out, "") << limit;
            EXPECT_EQ(result.err, memory_message) << limit;
            EXPECT_EQ(result.status, 1) << limit;
            ++exhausted;
        }
    }
    EXPECT_GT(successes, 0);
    EXPECT_GT(exhausted, 0);
}

// Standard output closed: with nothing to write that is no error; with output it is.
TEST_F(HostFaults, ClosedOutputWithNothingWritten) {
    RunSetup run = setup({"/dev/null"});
    run.no_stdout = true;
    RunResult result = run_program(run);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);

    dir.write("one", "x\n");
    run = setup({"one"});
    run.no_stdout = true;
    result = run_program(run);
    EXPECT_EQ(result.err, cant(program, "write", "standard output"));
    EXPECT_EQ(result.status, 1);
}

// A program whose file was deleted reads the configuration file beside where it was.
TEST_F(HostFaults, DeletedProgramReadsItsConfiguration) {
    dir.write("colfit.cfg", "from-cfg\r\n");
    dir.write("colfit (deleted).cfg", "decoy\r\n");
    dir.write("from-cfg", "\x82\x60 configured\n");
    dir.write("decoy", "wrong file\n");
    const int image = open(program.c_str(), O_RDONLY);
    ASSERT_GE(image, 0);
    ASSERT_EQ(unlink(program.c_str()), 0);
    RunSetup run = setup({});
    // The child starts the program through this process's descriptor, which it does not keep.
    run.program = "/proc/" + std::to_string(getpid()) + "/fd/" + std::to_string(image);
    run.argv = {"colfit"};
    RunResult result = run_program(run);
    close(image);
    EXPECT_EQ(result.out, "A  configured\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
}

// Without /proc the program cannot read its own path: it is found as the shell found it, and
// a configuration file in the working folder is never taken for the program's own. The
// program runs in a mount namespace of its own with an empty /proc.
TEST(HostWithoutProc, ConfigurationIsFoundAsTheShellFoundTheProgram) {
    if (access("/usr/bin/unshare", X_OK) != 0) GTEST_SKIP() << "unshare is not installed";
    if (built_with_address_sanitizer())
        GTEST_SKIP() << "the sanitizers' runtime reads /proc to start and to check for leaks";
    TempDir dir;
    dir.mkdir("bin");
    dir.mkdir("work");
    const std::string program = dir.file("bin/colfit");
    copy_program(program);
    dir.write("bin/colfit.cfg", "from-program-folder\r\n");
    dir.write("work/colfit.cfg", "from-working-folder\r\n");
    for (const char* name : {"from-program-folder", "from-working-folder", "word"})
        dir.write(std::string("work/") + name, std::string(name) + "\n");
    struct Case {
        const char* argv0;
        std::string search_path;
        std::string out;
    };
    const Case cases[] = {
        {"colfit", "/nonexistent:" + dir.file("bin"), "from-program-folder\nword\n"},
        {"../bin/colfit", "/nonexistent", "from-program-folder\nword\n"},
        {"colfit", "/nonexistent", "word\n"},    // not found: no configuration file at all
        {"colfit", "/nonexistent:.", "word\n"},  // only the folder that PATH names counts
    };
    for (const Case& c : cases) {
        // Exit status 99: this machine cannot give the program a /proc of its own.
        RunSetup run;
        run.program = "/usr/bin/unshare";
        run.argv = {"unshare",
                    geteuid() == 0 ? "-m" : "-rm",
                    "--",
                    "/bin/bash",
                    "-c",
                    "/bin/mount -t tmpfs none /proc 2>/dev/null && [ ! -e /proc/self/exe ] || "
                    "exit 99; cd \"$1\" && PATH=$2 exec -a \"$3\" \"$4\" word",
                    "bash",
                    dir.file("work"),
                    c.search_path,
                    c.argv0,
                    program};
        run.close_stdin = true;
        RunResult result = run_program(run);
        if (result.status == 99 ||
            (result.status == 1 && result.out.empty() && result.err.starts_with("unshare: ")))
            GTEST_SKIP() << "no mount namespace with a /proc of its own: " << result.err;
        EXPECT_EQ(result.out, c.out) << c.argv0 << " along " << c.search_path;
        EXPECT_EQ(result.err, "") << c.argv0 << " along " << c.search_path;
        EXPECT_EQ(result.status, 0) << c.argv0 << " along " << c.search_path;
    }
}

// Single system calls made to fail (strace's fault injection); the whole sweep is
// tests/fault_sweep.py. -P limits the failure to the calls on one path, named as the program
// names it (relative names from the working folder) or by a descriptor open on it. The
// failures but the last come while the arguments are built, before the program takes its
// name from argv[0], so their messages begin with the built-in name.
struct Injection {
    const char* name;
    std::vector<std::string> words;  // after the program; the tree below is the working folder
    const char* call;
    const char* error;
    const char* path;  // in the directory, or "" for every call; "out" is standard output
    const char* when;
    bool succeeds;     // otherwise the message below and status 1
    const char* verb;  // of that message; null for the memory message
    const char* object;
};

// Parameters print as their names, which keeps the test names short.
void PrintTo(const Injection& c, std::ostream* os) {
    *os << c.name;
}

const Injection injections[] = {
    // Interrupted and "try again" calls on the streams are made again.
    {"ReadInterrupted", {"in"}, "read", "EINTR", "in", "1", true, "", ""},
    {"ReadTryAgain", {"in"}, "read", "EAGAIN", "in", "2", true, "", ""},
    {"WriteInterrupted", {"in"}, "write", "EINTR", "", "1", true, "", ""},
    {"WriteTryAgain", {"in"}, "write", "EAGAIN", "", "2", true, "", ""},
    {"OpenInterrupted", {"in"}, "openat", "EINTR", "in", "1", true, "", ""},
    {"CloseOfInputInterrupted", {"in"}, "close", "EINTR", "in", "1", true, "", ""},
    {"CloseOfOutputInterrupted", {"in"}, "close", "EINTR", "out", "1", true, "", ""},
    {"WalkOpenInterrupted", {"d/*"}, "openat", "EINTR", "d/", "1", true, "", ""},
    {"WalkListingInterrupted", {"d/*"}, "getdents64", "EINTR", "d", "1", true, "", ""},
    // Examining a file or a directory is made again after an interruption, like every call
    // but close: the configuration file, an input, the output, a directory to list and an
    // entry found in it.
    {"ConfigurationExaminedInterrupted",
     {"in"},
     "newfstatat",
     "EINTR",
     "colfit.cfg",
     "1",
     true,
     "",
     ""},
    {"InputExaminedInterrupted", {"in"}, "newfstatat", "EINTR", "in", "1", true, "", ""},
    {"OutputExaminedInterrupted", {"in"}, "newfstatat", "EINTR", "out", "1", true, "", ""},
    {"WalkOpenExaminedInterrupted", {"d/*"}, "newfstatat", "EINTR", "d", "1", true, "", ""},
    {"WalkDirectoryExaminedInterrupted", {"d/*"}, "newfstatat", "EINTR", "d", "2", true, "", ""},
    {"WalkEntryExaminedInterrupted", {"d/*"}, "newfstatat", "EINTR", "d", "3", true, "", ""},
    {"PathReadInterrupted", {"in"}, "readlink", "EINTR", "", "1", true, "", ""},
    // A configuration file that is there but cannot be read is no missing one.
    {"ConfigurationOpenFails",
     {"in"},
     "openat",
     "EIO",
     "colfit.cfg",
     "1",
     false,
     "read",
     "colfit.cfg"},
    {"ConfigurationOpenOutOfDescriptors",
     {"in"},
     "openat",
     "EMFILE",
     "colfit.cfg",
     "1",
     false,
     "read",
     "colfit.cfg"},
    {"ConfigurationOpenOutOfMemory",
     {"in"},
     "openat",
     "ENOMEM",
     "colfit.cfg",
     "1",
     false,
     nullptr,
     ""},
    {"ConfigurationReadFails",
     {"in"},
     "read",
     "EIO",
     "colfit.cfg",
     "1",
     false,
     "read",
     "colfit.cfg"},
    {"ConfigurationExaminedFails",
     {"in"},
     "newfstatat",
     "EIO",
     "colfit.cfg",
     "1",
     false,
     "read",
     "colfit.cfg"},
    // A directory that cannot be listed for a failure of the host ends the run.
    {"WalkOpenOutOfDescriptors", {"d/*"}, "openat", "EMFILE", "d/", "1", false, "list", "d/"},
    {"WalkOpenOutOfMemory", {"d/*"}, "openat", "ENOMEM", "d/", "1", false, nullptr, ""},
    {"WalkListingFails", {"d/*"}, "getdents64", "EIO", "d", "1", false, "list", "d/"},
    {"WalkListingOutOfMemory", {"d/*"}, "getdents64", "ENOMEM", "d", "1", false, nullptr, ""},
    // A read that fails behind a kana whose mark comes in the next block: the kana is not
    // written as if the input had ended there (the output is the start of the whole output).
    {"ReadFailsBehindAKana", {"cut"}, "read", "EIO", "cut", "2", false, "read", "cut"},
};

// The test's environment; in a sanitizer build without the leak check, which cannot work in
// a traced process.
std::vector<std::string> environment_under_strace() {
    std::vector<std::string> env;
    std::string asan = "ASAN_OPTIONS=detect_leaks=0";
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        if (text.starts_with("ASAN_OPTIONS=")) {
            asan = text + ":detect_leaks=0";
        } else {
            env.push_back(text);
        }
    }
    env.push_back(asan);
    return env;
}

// Many small files through one wildcard word: each costs its open, one status call, the reads
// up to its end and its close, and no terminal test; the output of them all goes out in
// writes of 64 KB, not one for each file. The calls of a run over 100 files are counted
// against those of a run over 200 (strace), so that the start-up and the walk drop out.
TEST_F(HostFaults, SmallFilesCostFewCallsEach) {
    if (access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "strace is not installed";
    const std::string text = sample_text(100);
    dir.mkdir("few");
    dir.mkdir("many");
    for (int i = 0; i < 200; ++i) {
        const std::string name = "f" + std::to_string(1000 + i) + ".txt";
        if (i < 100) dir.write("few/" + name, text);
        dir.write("many/" + name, text);
    }
    struct Calls {
        std::size_t total = 0, writes = 0, terminal_tests = 0, output = 0;
    };
    auto count_calls = [&](const std::string& word) {
        RunSetup run = setup({word});
        run.host_command = {"/usr/bin/strace", "-qq", "-o", dir.file("trace"), "--"};
        run.env = environment_under_strace();
        const RunResult result = run_program(run);
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.status, 0);
        Calls calls;
        calls.output = result.out.size();
        const std::string trace = read_file(dir.file("trace"));
        for (std::size_t at = 0, end; at < trace.size(); at = end + 1) {
            end = std::min(trace.find('\n', at), trace.size());
            const std::string_view line = std::string_view(trace).substr(at, end - at);
            if (line.empty() || line.starts_with("+++") || line.starts_with("---")) continue;
            ++calls.total;
            if (line.starts_with("write(1,")) ++calls.writes;
            if (line.starts_with("ioctl(")) ++calls.terminal_tests;
        }
        return calls;
    };
    const Calls few = count_calls("few/*.txt"), many = count_calls("many/*.txt");
    ASSERT_EQ(many.output, 2 * few.output);
    EXPECT_LE(many.total - few.total, 6u * 100) << "calls for 100 more files";
    EXPECT_EQ(many.terminal_tests, few.terminal_tests) << "terminal tests for 100 more files";
    EXPECT_LE(many.writes, many.output / 65536 + 1) << "writes of " << many.output << " bytes";
}

class InjectedFault : public HostFaults, public ::testing::WithParamInterface<Injection> {};

TEST_P(InjectedFault, EndsAsItMust) {
    const Injection& c = GetParam();
    if (access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "strace is not installed";
    if (std::string_view(c.call) == "readlink" && built_with_address_sanitizer())
        GTEST_SKIP() << "the sanitizers' runtime reads the program's path before the program";
    dir.write("colfit.cfg", "-p\r\n");
    dir.write("in", sample_text(100 * 1024));
    dir.write("cut", std::string(65535, 'a') + "\xB6\xDE\n");
    dir.mkdir("d");
    dir.write("d/a", "\x82\x60\n");
    dir.write("d/b", "\xB6\xDE\n");
    symlink("a", dir.file("d/link").c_str());

    RunSetup faultless = setup(c.words);
    const RunResult expected = run_program(faultless);
    ASSERT_EQ(expected.status, 0) << expected.err;

    RunSetup run = setup(c.words);
    run.stdout_path = dir.file("out");
    std::vector<std::string>& strace = run.host_command;
    strace = {"/usr/bin/strace", "-qq", "-o", "/dev/null"};
    if (*c.path != '\0') strace.insert(strace.end(), {"-P", c.path});
    strace.insert(
        strace.end(),
        {"-e", std::string("trace=") + c.call, "-e",
         std::string("inject=") + c.call + ":error=" + c.error + ":when=" + c.when, "--"});
    run.env = environment_under_strace();
    RunResult result = run_program(run);
    result.out = read_file(dir.file("out"));
    // strace says where a relative path led; that line (which begins with strace's argv[0])
    // is not the program's.
    std::size_t note = result.err.find("strace: Requested path");
    if (note != std::string::npos) {
        note = result.err.rfind('\n', note) == std::string::npos ? 0
                                                                 : result.err.rfind('\n', note) + 1;
        result.err.erase(note, result.err.find('\n', note) + 1 - note);
    }
    if (c.succeeds) {
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.status, 0);
        EXPECT_TRUE(result.out == expected.out) << result.out.size() << " bytes out";
        return;
    }
    const std::string object =
        std::string(c.object) == "colfit.cfg" ? dir.file(c.object) : c.object;
    // The operand's read fails in the driver, which has taken the program's name by then.
    const std::string name = std::string(c.object) == "cut" ? program : "colfit";
    EXPECT_EQ(result.err, c.verb == nullptr ? memory_message : cant(name, c.verb, object));
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(expected.out.starts_with(result.out))
        << "the " << result.out.size() << " bytes out are not the start of the faultless output";
}

INSTANTIATE_TEST_SUITE_P(Calls, InjectedFault, ::testing::ValuesIn(injections),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
