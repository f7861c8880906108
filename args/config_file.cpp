#include "args/config_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr char end_of_text = 0x1A;

// Bytes that are text as they stand, in a line that is being kept.
bool is_plain(char c) {
    return c != '\n' && c != '\r' && c != '\0' && c != end_of_text;
}

}  // namespace

void decode_config_bytes(ConfigDecoder& decoder, std::string_view piece, ArgText& text) {
    if (decoder.ended) return;
    reserve_arg_text(text, piece.size() + 1);  // a CR held from the piece before, at most
    char* out = text.bytes + text.fill;
    // The newline that ends a line: a blank, unless a NUL lost the line's rest.
    auto end_line = [&decoder, &out] {
        if (!decoder.dropping_line) *out++ = ' ';
        decoder.dropping_line = false;
    };
    for (std::size_t i = 0; i < piece.size(); ++i) {
        char c = piece[i];
        if (decoder.pending_cr) {
            decoder.pending_cr = false;
            if (c == '\n') {
                end_line();
                continue;
            }
            if (!decoder.dropping_line) *out++ = '\r';
        }
        if (is_plain(c)) {
            std::size_t end = i + 1;
            while (end < piece.size() && is_plain(piece[end])) ++end;
            if (!decoder.dropping_line) {
                std::memcpy(out, piece.data() + i, end - i);
                out += end - i;
            }
            i = end - 1;
        } else if (c == end_of_text) {
            decoder.ended = true;
            break;
        } else if (c == '\r') {
            decoder.pending_cr = true;
        } else if (c == '\n') {
            end_line();
        } else {
            decoder.dropping_line = true;
        }
    }
    text.fill = static_cast<std::size_t>(out - text.bytes);
    text.bytes[text.fill] = '\0';
}

void finish_config_bytes(ConfigDecoder& decoder, ArgText& text) {
    if (decoder.pending_cr && !decoder.dropping_line) append_arg_text(text, "\r", 1);
    decoder.pending_cr = false;
}

void read_config_file(const char* name, ArgText& text) {
    // Only a regular file holds default arguments. Anything else adds nothing, as a missing
    // file: a FIFO would hold the start-up until some process writes to it, a device such as
    // /dev/zero would be read for ever, and a directory cannot be read at all. The open does
    // not wait for a FIFO's writer.
    int fd = open(name, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return;
    }
    ConfigDecoder decoder;
    char piece[65536];
    while (!decoder.ended) {
        ssize_t got = read(fd, piece, sizeof piece);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        decode_config_bytes(decoder, std::string_view(piece, static_cast<std::size_t>(got)), text);
    }
    finish_config_bytes(decoder, text);
    close(fd);
}
