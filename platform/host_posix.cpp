// SPDX-License-Identifier: MIT
// The host interface on Linux and other POSIX systems.
#include "platform/host.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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

ByteBuffer program_path(const char* argv0) {
    // readlink does not say how long the target is; a result that fills the buffer may have
    // been cut, so the buffer grows until the target fits with room to spare.
    ByteBuffer path(256, 256);
    for (;;) {
        ssize_t length = readlink("/proc/self/exe", path.data(), path.capacity());
        if (length <= 0) break;
        if (static_cast<std::size_t>(length) < path.capacity()) {
            path.set_length(static_cast<std::size_t>(length));
            return path;
        }
        path.reserve(path.capacity());
    }
    path.set_length(0);
    if (argv0 != nullptr) path.append(argv0);
    return path;
}

bool file_names_ignore_case() {
    return false;
}

bool is_terminal(int fd) {
    return isatty(fd) == 1;
}

std::size_t read_line(std::FILE* input, unsigned char* block, std::size_t size) {
    return read_stream_line(input, block, size);
}

bool write_output(const unsigned char* bytes, std::size_t count) {
    return std::fwrite(bytes, 1, count, stdout) == count;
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

std::FILE* open_input(const char* name) {
    std::FILE* input = std::fopen(name, "r");
    if (input == nullptr) return nullptr;
    struct stat info;
    if (fstat(fileno(input), &info) == 0 && S_ISDIR(info.st_mode)) {
        std::fclose(input);
        return nullptr;
    }
    return input;
}

bool read_regular_file(const char* name, bool (*take)(void* context, std::string_view piece),
                       void* context) {
    // The open does not wait for a FIFO's writer; the kind is then read off the open file.
    int fd = open(name, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return false;
    }
    char piece[65536];
    for (;;) {
        ssize_t got = read(fd, piece, sizeof piece);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        if (!take(context, std::string_view(piece, static_cast<std::size_t>(got)))) break;
    }
    // Not retried on EINTR: the descriptor is released either way, and a second close could
    // release one that another part of the program has opened meanwhile.
    close(fd);
    return true;
}

namespace {

DIR* stream_of(const SearchRecord& record) {
    return static_cast<DIR*>(record.handle);
}

void end_search(SearchRecord& record) {
    // closedir also releases the descriptor; nothing useful can be done about its failure.
    if (record.handle != nullptr) closedir(stream_of(record));
    record.handle = nullptr;
}

}  // namespace

SearchRecord::~SearchRecord() {
    end_search(*this);
}

const char* find_first(char* search_path, unsigned mask, SearchRecord& record) {
    end_search(record);
    record.mask = mask;
    // "/" is never the second byte of a double-byte character, so the last one ends the
    // directory part.
    char* last_separator = std::strrchr(search_path, '/');
    if (last_separator == nullptr) {
        record.handle = opendir(".");
    } else {
        const char kept = last_separator[1];
        last_separator[1] = '\0';
        record.handle = opendir(search_path);
        last_separator[1] = kept;
    }
    return record.handle != nullptr ? find_next(record) : nullptr;
}

const char* find_next(SearchRecord& record) {
    DIR* stream = stream_of(record);
    if (stream == nullptr) return nullptr;
    while (const dirent* found = readdir(stream)) {
        // The kind that the listing reports saves a status call per entry; a symbolic link,
        // or a file system that does not report kinds, needs one (which follows links).
        bool is_directory;
        if (found->d_type != DT_LNK && found->d_type != DT_UNKNOWN) {
            is_directory = found->d_type == DT_DIR;
        } else {
            struct stat status;
            if (fstatat(dirfd(stream), found->d_name, &status, 0) != 0) continue;
            is_directory = S_ISDIR(status.st_mode);
        }
        if (is_directory && (record.mask & search_all) == 0) continue;
        record.attribute = is_directory ? attribute_directory : 0;
        return found->d_name;
    }
    return nullptr;
}
