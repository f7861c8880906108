// SPDX-License-Identifier: MIT
#include "tests/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

// Starts a child with piped standard streams, feeds it input while collecting its output, and
// turns its end into one status number. run_program does that work and leaves the final reaping to
// wait_for_exit; run_colfit only fills in a RunSpec for it. The remaining functions prepare what a
// run needs, such as an environment, a scratch directory or a copy of the binary, and read back or
// print what it left.
extern char** environ;

namespace {

void set_nonblocking(int fd) {
    // Only the writing end of the input pipe gets this flag, so the child's own standard input
    // stays blocking.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

}  // namespace

int wait_for_exit(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Exit code 3 gives 3; death by SIGKILL (9) gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

RunResult run_program(const RunSpec& spec) {
    // A child that exits before reading all of its input must not take the test down.
    signal(SIGPIPE, SIG_IGN);
    int in_pipe[2], out_pipe[2], err_pipe[2];
    if (pipe(in_pipe) != 0 || pipe(out_pipe) != 0 || pipe(err_pipe) != 0)
        throw std::runtime_error("pipe failed");

    // These arrays borrow the strings in spec, which must stay unchanged until execve has used
    // them.
    std::vector<char*> argv;
    for (const auto& word : spec.argv) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    // A set but empty list yields just the null terminator, so the child gets an empty environment
    // rather than the test's own.
    if (spec.env) {
        for (const auto& entry : *spec.env) envp.push_back(const_cast<char*>(entry.c_str()));
        envp.push_back(nullptr);
    }

    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        signal(SIGPIPE, SIG_DFL);
        if (spec.stdin_path.empty()) {
            dup2(in_pipe[0], 0);
        } else {
            int fd = open(spec.stdin_path.c_str(), O_RDONLY);
            if (fd < 0) _exit(126);
            dup2(fd, 0);
            close(fd);
        }
        if (spec.stdout_path.empty()) {
            dup2(out_pipe[1], 1);
        } else {
            int fd = open(spec.stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0) _exit(126);
            dup2(fd, 1);
            close(fd);
        }
        dup2(err_pipe[1], 2);
        // If the child kept in_pipe[1], its standard input would never reach end of file.
        for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]})
            close(fd);
        // Comes after the redirections, so relative stdin_path and stdout_path are resolved from
        // the test's directory, but a relative program from cwd.
        if (!spec.cwd.empty() && chdir(spec.cwd.c_str()) != 0) _exit(126);
        char** env = spec.env ? envp.data() : environ;
        execve(spec.program.c_str(), argv.data(), env);
        // Reached only when execve fails; _exit keeps the child from flushing stdio buffers copied
        // from the test.
        _exit(127);
    }
    // While the parent held the output pipes' writing ends, its reads would never see end of file.
    close(in_pipe[0]);
    close(out_pipe[1]);
    close(err_pipe[1]);
    set_nonblocking(in_pipe[1]);

    RunResult result;
    std::size_t written = 0;
    int in_fd = in_pipe[1];
    if (spec.close_stdin || spec.input.empty()) {
        close(in_fd);
        in_fd = -1;
    }
    int out_fd = out_pipe[0], err_fd = err_pipe[0];
    char chunk[65536];
    // Input and both outputs are served together, since a child blocked on a full output pipe may
    // stop reading its input. A stream sent to stdout_path reaches end of file at once and leaves
    // result.out empty.
    while (out_fd >= 0 || err_fd >= 0) {
        pollfd fds[3];
        int n = 0;
        if (out_fd >= 0) fds[n++] = {out_fd, POLLIN, 0};
        if (err_fd >= 0) fds[n++] = {err_fd, POLLIN, 0};
        if (in_fd >= 0) fds[n++] = {in_fd, POLLOUT, 0};
        if (poll(fds, n, -1) < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error("poll failed");
        }
        for (int i = 0; i < n; ++i) {
            if (fds[i].revents == 0) continue;
            if (fds[i].fd == in_fd) {
                // A blocking write larger than the room in the pipe could stall here even after
                // POLLOUT; non-blocking, it takes a part and written marks where to resume.
                ssize_t k = write(in_fd, spec.input.data() + written, spec.input.size() - written);
                if (k > 0) written += static_cast<std::size_t>(k);
                // A lasting error such as EPIPE counts the rest as written, so the pipe is closed
                // and output is still collected.
                if (k < 0 && errno != EAGAIN && errno != EINTR) written = spec.input.size();
                if (written == spec.input.size()) {
                    close(in_fd);
                    in_fd = -1;
                }
                continue;
            }
            // A reference, so that setting it to -1 below also ends the outer loop's wait for this
            // stream.
            int& fd = fds[i].fd == out_fd ? out_fd : err_fd;
            std::string& sink = fds[i].fd == out_fd ? result.out : result.err;
            ssize_t k = read(fd, chunk, sizeof chunk);
            if (k > 0) {
                sink.append(chunk, static_cast<std::size_t>(k));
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

RunResult run_colfit(std::vector<std::string> words, std::string input) {
    RunSpec spec;
    spec.argv.push_back(COLFIT_BINARY);
    for (auto& word : words) spec.argv.push_back(std::move(word));
    spec.input = std::move(input);
    return run_program(spec);
}

std::vector<std::string> environment_with_xargs(const char* value) {
    std::vector<std::string> env;
    // The "=" in the prefix keeps variables such as XARGS2. An empty value still adds "XARGS=",
    // unlike null.
    for (char** entry = environ; *entry != nullptr; ++entry)
        if (std::strncmp(*entry, "XARGS=", 6) != 0) env.emplace_back(*entry);
    if (value != nullptr) env.push_back(std::string("XARGS=") + value);
    return env;
}

std::string show_bytes(std::string_view bytes) {
    std::string shown;
    for (unsigned char c : bytes) {
        // The backslash is escaped too, so a literal \x0A in the data cannot be mistaken for a
        // line feed: it shows as \x5Cx0A.
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            shown += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            shown += hex;
        }
    }
    return shown;
}

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "colfit-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern holds the real name afterwards.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path = pattern;
}

TempDir::~TempDir() {
    // The error_code overloads report failures here instead of throwing out of the destructor.
    std::error_code ignored;
    // Restore permissions that a test may have taken away, so that everything can go.
    for (auto it = std::filesystem::recursive_directory_iterator(
             path, std::filesystem::directory_options::skip_permission_denied, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        // Links are skipped because permissions would follow them and change their targets. A
        // directory gets its rights back before the increment tries to enter it.
        if (!it->is_symlink(ignored) && it->is_directory(ignored))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
    }
    std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path, ignored);
}

void TempDir::write(std::string_view name, std::string_view bytes) const {
    std::ofstream out(file(name), std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Also catches a failed open, for instance when the parent directory is missing.
    if (!out) throw std::runtime_error("cannot write test file");
}

void TempDir::mkdir(std::string_view name) const {
    std::filesystem::create_directories(file(name));
}

void copy_program(const std::string& to) {
    namespace fs = std::filesystem;
    fs::copy_file(COLFIT_BINARY, to, fs::copy_options::overwrite_existing);
    // Replaces the copied mode with exactly 0755.
    fs::permissions(to, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
}

// A file that cannot be opened gives an empty string, just as an empty file does.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
