// SPDX-License-Identifier: MIT
// The host interface on Linux and other POSIX systems.
#include "platform/host.hpp"
#include "platform/program_search.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

// Failures that mean "there is nothing to be had here": the name is absent, a component of it
// is no directory, a link loops, or the modes forbid it.
bool means_not_there(int error) {
    return error == ENOENT || error == ENOTDIR || error == ELOOP || error == EACCES ||
           error == ENAMETOOLONG;
}

bool says_try_again(int error) {
    return error == EAGAIN || error == EWOULDBLOCK;
}

// Waits until fd is ready for events. A descriptor left non-blocking by whoever passed it on
// says "try again" when it has nothing yet; the data are waited for, not lost. False when even
// the wait fails.
bool wait_until_ready(int fd, short events) {
    pollfd entry{fd, events, 0};
    for (;;) {
        // Ready, or in a state (an error, a hang-up) that the next call reports itself.
        if (poll(&entry, 1, -1) > 0) return true;
        if (errno != EINTR && errno != EAGAIN) return false;
    }
}

// Reads fd, going on after interruptions and waiting when it says "try again".
long read_retrying(int fd, void* buffer, std::size_t size) {
    for (;;) {
        const ssize_t count = read(fd, buffer, size);
        if (count >= 0) return count;
        if (errno == EINTR) continue;
        if (says_try_again(errno) && wait_until_ready(fd, POLLIN)) continue;
        return -1;
    }
}

// Opens name, going on after interruptions.
int open_retrying(const char* name, int flags) {
    for (;;) {
        const int fd = open(name, flags);
        if (fd >= 0 || errno != EINTR) return fd;
    }
}

// The status of name below the directory open as dir (AT_FDCWD: the working folder), symbolic
// links followed, going on after interruptions.
bool status_at(int dir, const char* name, struct stat& info) {
    for (;;) {
        if (fstatat(dir, name, &info, 0) == 0) return true;
        if (errno != EINTR) return false;
    }
}

// The status of an open descriptor, going on after interruptions.
bool status_of(int fd, struct stat& info) {
    for (;;) {
        if (fstat(fd, &info) == 0) return true;
        if (errno != EINTR) return false;
    }
}

}  // namespace

void prepare_standard_streams() {}

void use_text_encoding(TextEncoding) {}

const bool entry0_is_program_path = false;
const bool host_keeps_separators = false;
const bool host_has_drive_letters = false;

CommandTail command_tail(int argc, char** argv) {
    CommandTail tail{};
    if (argc > 1 && argv != nullptr)
        tail.words = std::span<char* const>(argv + 1, static_cast<std::size_t>(argc - 1));
    return tail;
}

namespace {

// The kernel writes " (deleted)" behind the link of a program whose file has been removed
// since it started. The mark is no part of the name (the configuration file beside the
// program keeps its own name), unless a file of that very name is the running program.
void drop_deleted_mark(ByteBuffer& path) {
    constexpr std::string_view mark = " (deleted)";
    const std::string_view text(path.data(), path.length());
    if (text.size() <= mark.size() || !text.ends_with(mark)) return;
    struct stat named, running;
    if (status_at(AT_FDCWD, path.c_str(), named) &&
        status_at(AT_FDCWD, "/proc/self/exe", running) && named.st_dev == running.st_dev &&
        named.st_ino == running.st_ino)
        return;
    path.set_length(text.size() - mark.size());
}

}  // namespace

namespace {

// Whether path names a regular file that this process may execute.
bool is_executable_file(const char* path) {
    struct stat info;
    return status_at(AT_FDCWD, path, info) && S_ISREG(info.st_mode) &&
           faccessat(AT_FDCWD, path, X_OK, AT_EACCESS) == 0;
}

// folder "/" name, a relative result behind start_folder.
ByteBuffer joined_path(std::string_view start_folder, std::string_view folder,
                       std::string_view name) {
    ByteBuffer path(256, 256);
    if (!folder.starts_with('/') && !start_folder.empty()) {
        path.append(start_folder);
        if (!start_folder.ends_with('/')) path.push('/');
    }
    path.append(folder);
    if (!folder.empty() && !folder.ends_with('/')) path.push('/');
    path.append(name);
    return path;
}

// The working folder, or the empty text when the host cannot tell it.
ByteBuffer working_folder() {
    ByteBuffer folder(256, 256);
    for (;;) {
        if (getcwd(folder.data(), folder.capacity()) != nullptr) {
            folder.set_length(std::strlen(folder.c_str()));
            return folder;
        }
        if (errno != ERANGE) break;
        folder.reserve(folder.capacity());
    }
    folder.set_length(0);
    return folder;
}

}  // namespace

ByteBuffer find_started_program(const char* argv0, const char* search_path,
                                const char* start_folder) {
    const std::string_view name = argv0 != nullptr ? argv0 : "";
    const std::string_view start = start_folder;
    if (name.empty()) return ByteBuffer(1, 256);
    if (name.find('/') != std::string_view::npos) {
        const std::size_t cut = name.rfind('/') + 1;
        return joined_path(start, name.substr(0, cut), name.substr(cut));
    }
    std::string_view entries = search_path != nullptr ? search_path : "/bin:/usr/bin";
    for (;;) {
        const std::size_t colon = entries.find(':');
        ByteBuffer candidate = joined_path(start, entries.substr(0, colon), name);
        if (is_executable_file(candidate.c_str())) return candidate;
        if (colon == std::string_view::npos) break;
        entries.remove_prefix(colon + 1);
    }
    return ByteBuffer(1, 256);
}

ByteBuffer program_path(const char* argv0) {
    // readlink does not say how long the target is; a result that fills the buffer may have
    // been cut, so the buffer grows until the target fits with room to spare.
    ByteBuffer path(256, 256);
    for (;;) {
        ssize_t length = readlink("/proc/self/exe", path.data(), path.capacity());
        if (length < 0 && errno == EINTR) continue;
        if (length <= 0) break;
        if (static_cast<std::size_t>(length) < path.capacity()) {
            path.set_length(static_cast<std::size_t>(length));
            drop_deleted_mark(path);
            return path;
        }
        path.reserve(path.capacity());
    }
    // No /proc: the program is found as the shell found it, which started it from the working
    // folder of now.
    const ByteBuffer start = working_folder();
    return find_started_program(argv0, std::getenv("PATH"), start.c_str());
}

bool file_names_ignore_case() {
    return false;
}

namespace {

// What one status call tells of a descriptor. Only a character device can be a terminal:
// other kinds need no question to the terminal driver.
struct Examined {
    bool is_terminal = false;
    bool is_file = false;  // a regular file
    bool is_directory = false;
    std::uint64_t volume = 0, index = 0;
};

Examined examine_descriptor(int fd) {
    Examined examined;
    struct stat info;
    if (!status_of(fd, info)) {
        examined.is_terminal = isatty(fd) == 1;
        return examined;
    }
    examined.is_terminal = S_ISCHR(info.st_mode) && isatty(fd) == 1;
    examined.is_file = S_ISREG(info.st_mode);
    examined.is_directory = S_ISDIR(info.st_mode);
    examined.volume = info.st_dev;
    examined.index = info.st_ino;
    return examined;
}

}  // namespace

OutputFile examine_output() {
    const Examined output = examine_descriptor(STDOUT_FILENO);
    return {output.is_terminal, output.is_file, output.volume, output.index};
}

namespace {

// Standard output's gathering room, lent by gather_output, and the bytes waiting in it.
std::span<unsigned char> gather_room;
std::size_t gathered = 0;

// Writes all of bytes to standard output.
bool write_all(const unsigned char* bytes, std::size_t count) {
    while (count > 0) {
        const ssize_t written = write(STDOUT_FILENO, bytes, count);
        if (written > 0) {
            bytes += written;
            count -= static_cast<std::size_t>(written);
        } else if (written == 0 ||
                   (errno != EINTR &&
                    !(says_try_again(errno) && wait_until_ready(STDOUT_FILENO, POLLOUT)))) {
            return false;
        }
    }
    return true;
}

}  // namespace

void gather_output(std::span<unsigned char> buffer) {
    gather_room = buffer;
    gathered = 0;
}

bool hand_over_output() {
    // Bytes whose write failed are not offered again: the run ends on the failure.
    const std::size_t count = gathered;
    gathered = 0;
    return write_all(gather_room.data(), count);
}

bool write_output(const unsigned char* bytes, std::size_t count) {
    // What leaves room in the buffer waits there for more.
    if (gathered + count < gather_room.size()) {
        std::memcpy(gather_room.data() + gathered, bytes, count);
        gathered += count;
        return true;
    }
    // A block the size of the buffer (the converter's, from a large input) goes out as it
    // stands, after what waits, and is not copied; a smaller one fills the buffer up and
    // leaves its rest waiting.
    if (count >= gather_room.size()) return hand_over_output() && write_all(bytes, count);
    const std::size_t top_up = gather_room.size() - gathered;
    std::memcpy(gather_room.data() + gathered, bytes, top_up);
    gathered = gather_room.size();
    if (!hand_over_output()) return false;
    std::memcpy(gather_room.data(), bytes + top_up, count - top_up);
    gathered = count - top_up;
    return true;
}

void write_raw(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t written = write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

namespace {

// Examines the input's descriptor against output; gives whether it is a directory.
bool examine_input(InputFile& input, const OutputFile& output) {
    const Examined examined = examine_descriptor(fileno(input.stream));
    input.is_terminal = examined.is_terminal;
    input.is_file = examined.is_file;
    input.is_output = examined.is_file && output.is_file && examined.volume == output.volume &&
                      examined.index == output.index;
    return examined.is_directory;
}

}  // namespace

InputFile open_input(const char* name, const OutputFile& output) {
    // fopen opens the descriptor and nothing more; fdopen would ask for its flags again.
    InputFile input{};
    do input.stream = std::fopen(name, "r");
    while (input.stream == nullptr && errno == EINTR);
    if (input.stream != nullptr && examine_input(input, output)) {
        std::fclose(input.stream);
        input.stream = nullptr;
    }
    return input;
}

InputFile examine_standard_input(const OutputFile& output) {
    // A directory as standard input is left to fail when it is read.
    InputFile input{stdin, false, false, false};
    examine_input(input, output);
    return input;
}

long read_input(std::FILE* input, unsigned char* buffer, std::size_t size, bool) {
    // A terminal gives a line at a time of itself, a pipe what it holds: no stop at the end
    // of a line is needed here.
    return read_retrying(fileno(input), buffer, size);
}

bool reads_back_output(std::FILE* stream) {
    const int fd = fileno(stream);
    // With standard output closed when the program started, an input may have been given its
    // descriptor: the writes then fail on their own.
    if (fd == STDOUT_FILENO) return false;
    struct stat input, output;
    if (!status_of(STDOUT_FILENO, output) || !S_ISREG(output.st_mode)) return false;
    if (!status_of(fd, input) || input.st_dev != output.st_dev || input.st_ino != output.st_ino)
        return false;
    // The same file: what the output appends or overwrites is read back unless the input has
    // nothing left to read (a file just truncated by the shell's ">" is empty).
    off_t offset;
    do offset = lseek(fd, 0, SEEK_CUR);
    while (offset < 0 && errno == EINTR);
    return offset < 0 || offset < input.st_size;
}

bool close_output() {
    // Everything else was written to the descriptor itself. Not retried on EINTR: the
    // descriptor is released either way. EBADF: standard output was never open, and so
    // nothing was written to it.
    if (!hand_over_output()) return false;
    return close(STDOUT_FILENO) == 0 || errno == EINTR || errno == EBADF;
}

FileReading read_regular_file(const char* name, bool (*take)(void* context, std::string_view piece),
                              void* context) {
    // The open does not wait for a FIFO's writer; the kind is then read off the open file.
    const int fd = open_retrying(name, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        const int error = errno;
        if (means_not_there(error)) return FileReading::none;
        // A special file may refuse to be opened at all (a socket: ENXIO; a device without
        // its driver: ENODEV, ENXIO); being no regular file, it is none of the program's.
        struct stat info;
        if (status_at(AT_FDCWD, name, info) && !S_ISREG(info.st_mode)) return FileReading::none;
        return error == ENOMEM ? FileReading::no_memory : FileReading::failed;
    }
    FileReading result = FileReading::read;
    struct stat info;
    char piece[65536];
    if (!status_of(fd, info)) {
        result = errno == ENOMEM ? FileReading::no_memory : FileReading::failed;
    } else if (!S_ISREG(info.st_mode)) {
        result = FileReading::none;
    } else {
        for (;;) {
            const long got = read_retrying(fd, piece, sizeof piece);
            if (got < 0) result = errno == ENOMEM ? FileReading::no_memory : FileReading::failed;
            if (got <= 0 || !take(context, std::string_view(piece, static_cast<std::size_t>(got))))
                break;
        }
    }
    // Not retried on EINTR: the descriptor is released either way, and a second close could
    // release one that another part of the program has opened meanwhile.
    close(fd);
    return result;
}

namespace {

DIR* stream_of(const SearchRecord& record) {
    return static_cast<DIR*>(record.handle);
}

// Ends the search with the host's reason for the failure that errno holds.
const char* search_failed(SearchRecord& record) {
    record.failure = errno == ENOMEM ? SearchFailure::no_memory : SearchFailure::failed;
    end_search(record);
    return nullptr;
}

// Opens the directory to list, or gives null: absent or not readable (failure none), or the
// host failed.
DIR* open_listing(const char* path, SearchRecord& record) {
    DIR* stream;
    do stream = opendir(path);
    while (stream == nullptr && errno == EINTR);
    if (stream == nullptr) {
        if (!means_not_there(errno)) search_failed(record);
        return nullptr;
    }
    // A directory that may be read but not searched lists names whose entries cannot be
    // examined (nor opened): the kinds the listing reports would yield names that name nothing
    // reachable. One status call through the directory tells.
    struct stat status;
    if (!status_at(dirfd(stream), ".", status)) {
        const int error = errno;
        closedir(stream);
        errno = error;
        if (!means_not_there(error)) search_failed(record);
        return nullptr;
    }
    return stream;
}

}  // namespace

void end_search(SearchRecord& record) {
    // closedir also releases the descriptor; nothing useful can be done about its failure.
    if (record.handle != nullptr) closedir(stream_of(record));
    record.handle = nullptr;
}

SearchRecord::~SearchRecord() {
    end_search(*this);
}

const char* find_first(char* search_path, std::size_t directory_length, unsigned mask,
                       SearchRecord& record) {
    end_search(record);
    record.mask = mask;
    record.failure = SearchFailure::none;
    if (directory_length == 0) {
        record.handle = open_listing(".", record);
    } else {
        const char kept = search_path[directory_length];
        search_path[directory_length] = '\0';
        record.handle = open_listing(search_path, record);
        search_path[directory_length] = kept;
    }
    return record.handle != nullptr ? find_next(record) : nullptr;
}

const char* find_next(SearchRecord& record) {
    DIR* stream = stream_of(record);
    if (stream == nullptr) return nullptr;
    for (;;) {
        errno = 0;
        const dirent* found = readdir(stream);
        if (found == nullptr) {
            if (errno == 0) return nullptr;
            if (errno == EINTR) continue;  // the listing goes on where it stood
            return search_failed(record);
        }
        // The kind that the listing reports saves a status call per entry; a symbolic link,
        // or a file system that does not report kinds, needs one (which follows links).
        bool is_directory;
        if (found->d_type != DT_LNK && found->d_type != DT_UNKNOWN) {
            is_directory = found->d_type == DT_DIR;
        } else {
            struct stat status;
            if (!status_at(dirfd(stream), found->d_name, status)) {
                if (means_not_there(errno)) continue;  // dangling, looping or out of reach
                return search_failed(record);
            }
            is_directory = S_ISDIR(status.st_mode);
        }
        if (is_directory && (record.mask & search_all) == 0) continue;
        record.attribute = is_directory ? attribute_directory : 0;
        return found->d_name;
    }
}
