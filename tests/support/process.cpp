// SPDX-License-Identifier: MIT
#include "tests/support/process.hpp"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

// Starts a program in a child process under the conditions of a RunSetup and gathers what it
// writes and how it ends. run_program calls run_once, which makes three pipes and forks;
// start_child applies the setup and executes the program, while the parent feeds input and drains
// both outputs from a single poll loop, so that a full pipe on one side cannot stall the other.
// The exit status is collected after both outputs have ended. If program_launcher is set, it is
// executed in place of the program and given the program's path.
extern char** environ;

namespace {

constexpr uid_t nobody = 65534;

void set_nonblocking(int fd) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// The words that the file executed for setup is handed, null-terminated and pointing into
// setup: the host command's, then the launcher's with the program, then argv.
std::vector<char*> words_executed(const RunSetup& setup) {
    std::vector<char*> argv;
    auto add = [&argv](const std::string& word) {
        argv.push_back(const_cast<char*>(word.c_str()));
    };
    for (const auto& word : setup.host_command) add(word);
    std::size_t first_word = 0;  // of setup.argv, the first that the program is given
    if (!program_launcher.empty()) {
        add(program_launcher);
        if (!launcher_argv0_option.empty() && !setup.argv.empty()) {
            add(launcher_argv0_option);
            add(setup.argv[0]);
        }
        add(setup.program);
        first_word = 1;
    }
    for (std::size_t i = first_word; i < setup.argv.size(); ++i) add(setup.argv[i]);
    argv.push_back(nullptr);
    return argv;
}

// The file executed for setup.
const std::string& file_executed(const RunSetup& setup) {
    if (!setup.host_command.empty()) return setup.host_command[0];
    return program_launcher.empty() ? setup.program : program_launcher;
}

// Sets up the child and executes the program; never returns.
[[noreturn]] void start_child(const RunSetup& setup, int in_read, int out_write, int err_write,
                              const char* file, char** argv, char** envp) {
    signal(SIGPIPE, setup.ignore_sigpipe ? SIG_IGN : SIG_DFL);
    int in_fd = in_read;
    if (!setup.stdin_path.empty()) in_fd = open(setup.stdin_path.c_str(), O_RDONLY);
    int out_fd = out_write;
    if (!setup.stdout_path.empty())
        out_fd = open(setup.stdout_path.c_str(),
                      O_WRONLY | O_CREAT | (setup.stdout_append ? O_APPEND : O_TRUNC), 0644);
    if (in_fd < 0 || out_fd < 0) _exit(126);
    dup2(in_fd, 0);
    dup2(out_fd, 1);
    dup2(err_write, 2);
    for (int fd = 3; fd < 1024; ++fd) close(fd);
    if (setup.no_stdin) close(0);
    if (setup.no_stdout) close(1);
    if (setup.nonblocking_stdin) set_nonblocking(0);
    if (setup.nonblocking_stdout) set_nonblocking(1);
    if (!setup.cwd.empty() && chdir(setup.cwd.c_str()) != 0) _exit(126);
    if (setup.as_nobody &&
        (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0))
        _exit(126);
    if (setup.file_size) {
        rlimit limit{*setup.file_size, *setup.file_size};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
    }
    if (setup.descriptors) {
        rlimit limit{*setup.descriptors, *setup.descriptors};
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(126);
    }
    if (setup.address_space) {
        rlimit limit{*setup.address_space, *setup.address_space};
        if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(126);
    }
    // A short limit is there to catch a program that loops; under a launcher the start of the
    // emulated host alone can take seconds on a loaded machine, so it gets the default.
    const unsigned limit =
        program_launcher.empty() ? setup.time_limit : std::max(setup.time_limit, 120u);
    alarm(limit);  // kept across execve
    execve(file, argv, envp);
    _exit(127);
}

}  // namespace

std::string shown_path(const std::string& path) {
    if (program_launcher.empty() || !launcher_argv0_option.empty()) return path;
    // Wine shows the Linux root as drive Z:.
    std::string shown = "Z:" + path;
    for (char& c : shown)
        if (c == '/') c = '\\';
    return shown;
}

std::string shown_entry0(const std::string& argv0) {
    if (program_launcher.empty() || !launcher_argv0_option.empty()) return argv0;
    std::string entry = shown_path(argv0);
    for (char& c : entry)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return entry;
}

void exec_colfit(const std::vector<std::string>& words) {
    RunSetup setup;
    setup.argv = {COLFIT_BINARY};
    setup.argv.insert(setup.argv.end(), words.begin(), words.end());
    execve(file_executed(setup).c_str(), words_executed(setup).data(), environ);
}

int wait_for_exit(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A signal is reported as a shell does it: SIGALRM, 14, from the time limit gives 142.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

namespace {

RunResult run_once(const RunSetup& setup) {
    // A child that ends before reading all of its input must not take the test down; the
    // child sets its own SIGPIPE action.
    signal(SIGPIPE, SIG_IGN);
    int in_pipe[2], out_pipe[2], err_pipe[2];
    if (pipe2(in_pipe, O_CLOEXEC) != 0 || pipe2(out_pipe, O_CLOEXEC) != 0 ||
        pipe2(err_pipe, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    std::vector<char*> argv = words_executed(setup);
    const std::string& file = file_executed(setup);
    std::vector<char*> envp;
    if (setup.env) {
        for (const auto& entry : *setup.env) envp.push_back(const_cast<char*>(entry.c_str()));
        envp.push_back(nullptr);
    }

    // A reader that is gone must be gone before the child can write, or the first write races
    // with the close.
    if (setup.stdout_reader_gone) close(out_pipe[0]);

    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0)
        start_child(setup, in_pipe[0], out_pipe[1], err_pipe[1], file.c_str(), argv.data(),
                    setup.env ? envp.data() : environ);
    close(in_pipe[0]);
    close(out_pipe[1]);
    close(err_pipe[1]);

    RunResult result;
    int in_fd = in_pipe[1];
    int out_fd = out_pipe[0];
    int err_fd = err_pipe[0];
    if (setup.stdout_reader_gone) out_fd = -1;
    if (!setup.produce && (setup.close_stdin || setup.input.empty())) {
        close(in_fd);
        in_fd = -1;
    }
    if (in_fd >= 0) set_nonblocking(in_fd);

    std::string pending;  // produced and not yet written
    std::size_t input_at = 0;
    std::vector<char> chunk(1 << 16);
    // Writes what it can of the input; gives false at its end.
    auto feed = [&]() {
        for (;;) {
            if (pending.empty()) {
                if (setup.produce) {
                    pending.resize(chunk.size());
                    pending.resize(setup.produce(pending.data(), pending.size()));
                } else if (input_at < setup.input.size()) {
                    pending = setup.input.substr(input_at, chunk.size());
                    input_at += pending.size();
                }
                if (pending.empty()) return false;
            }
            const ssize_t k = write(in_fd, pending.data(), pending.size());
            if (k < 0) return errno == EAGAIN || errno == EINTR;  // false: the reader is gone
            pending.erase(0, static_cast<std::size_t>(k));
        }
    };

    while (out_fd >= 0 || err_fd >= 0) {
        pollfd fds[3];
        int n = 0;
        if (out_fd >= 0) fds[n++] = {out_fd, POLLIN, 0};
        if (err_fd >= 0) fds[n++] = {err_fd, POLLIN, 0};
        if (in_fd >= 0) fds[n++] = {in_fd, POLLOUT, 0};
        if (poll(fds, static_cast<nfds_t>(n), -1) < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error("poll failed");
        }
        for (int i = 0; i < n; ++i) {
            if (fds[i].revents == 0) continue;
            if (fds[i].fd == in_fd) {
                if (!feed()) {
                    close(in_fd);
                    in_fd = -1;
                }
                continue;
            }
            const bool is_out = fds[i].fd == out_fd;
            int& fd = is_out ? out_fd : err_fd;
            const ssize_t k = read(fd, chunk.data(), chunk.size());
            if (k > 0) {
                std::string_view bytes(chunk.data(), static_cast<std::size_t>(k));
                if (!is_out) {
                    result.err.append(bytes);
                } else if (setup.consume) {
                    setup.consume(bytes);
                } else {
                    result.out.append(bytes);
                }
            } else if (k == 0 || (errno != EAGAIN && errno != EINTR)) {
                close(fd);
                fd = -1;
            }
        }
    }
    if (in_fd >= 0) close(in_fd);
    result.status = wait_for_exit(pid);
    return result;
}

}  // namespace

RunResult run_program(const RunSetup& setup) {
    RunResult result = run_once(setup);
    // Wine now and then ends a program at its start with status 1 and nothing written (seen on
    // a loaded machine, once in some hundreds of starts). colfit never ends with status 1
    // without a message, so such a run is the emulator's and is started again.
    const bool repeatable = (setup.emulated || !program_launcher.empty()) && !setup.produce &&
                            !setup.consume && setup.stdout_path.empty();
    // At most three runs in all. Callbacks are excluded because their state cannot be rewound, and
    // a stdout_path because result.out is then empty even after a good run.
    for (int again = 0;
         again < 2 && repeatable && result.status == 1 && result.out.empty() && result.err.empty();
         ++again)
        result = run_once(setup);
    return result;
}

RunResult run_colfit(std::vector<std::string> words, std::string input) {
    RunSetup setup;
    setup.argv.push_back(COLFIT_BINARY);
    for (auto& word : words) setup.argv.push_back(std::move(word));
    setup.input = std::move(input);
    return run_program(setup);
}

std::vector<std::string> environment_with_xargs(const char* value) {
    std::vector<std::string> env;
    // The "=" is part of the comparison, so XARGSX=1 is kept. A null value leaves the variable
    // unset, an empty one sets it to nothing.
    for (char** entry = environ; *entry != nullptr; ++entry)
        if (std::strncmp(*entry, "XARGS=", 6) != 0) env.emplace_back(*entry);
    if (value != nullptr) env.push_back(std::string("XARGS=") + value);
    return env;
}

bool heavy_sizes() {
    const char* value = std::getenv("COLFIT_HEAVY");
    return value != nullptr && *value != '\0' && std::string(value) != "0";
}

bool built_with_address_sanitizer() {
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}

bool can_run_as_nobody() {
    return geteuid() == 0;
}

bool loader_refused_to_start(const RunResult& result) {
    // A failed execve in start_child also gives 127 but writes no message, so the loader's text
    // tells the two apart.
    return result.status == 127 && result.out.empty() &&
           (result.err.find("error while loading shared libraries") != std::string::npos ||
            result.err.find("cannot allocate TLS data structures") != std::string::npos);
}

std::size_t smallest_working_address_space() {
    static const std::size_t smallest = [] {
        auto works = [](std::size_t bytes) {
            RunSetup setup;
            setup.argv = {COLFIT_BINARY};
            setup.close_stdin = true;
            setup.address_space = bytes;
            RunResult result = run_program(setup);
            return result.status == 0 && result.err.empty();
        };
        std::size_t low = 1 << 20, high = std::size_t{1} << 30;  // fails, works
        if (!works(high)) throw std::runtime_error("colfit does not run in 1 GB");
        // high has been seen to work and low is taken to fail. Both are multiples of 4096, so
        // middle lies strictly between them and the gap shrinks each time, in about 18 runs.
        while (high - low > 4096) {
            const std::size_t middle = (low + high) / 2 / 4096 * 4096;
            (works(middle) ? high : low) = middle;
        }
        return high;
    }();
    return smallest;
}
