#include "args/config_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace {

constexpr char end_of_text = 0x1A;

}  // namespace

void decode_config_bytes(ConfigDecoder& decoder, std::string_view piece, ArgText& text) {
    if (decoder.ended) return;
    reserve_arg_text(text, piece.size() + 1);  // a CR held from the piece before, at most
    char* out = text.bytes + text.fill;
    for (char c : piece) {
        if (decoder.pending_cr) {
            decoder.pending_cr = false;
            if (c == '\n') {
                if (decoder.dropping_line) {
                    decoder.dropping_line = false;
                } else {
                    *out++ = ' ';
                }
                continue;
            }
            if (!decoder.dropping_line) *out++ = '\r';
        }
        if (c == end_of_text) {
            decoder.ended = true;
            break;
        }
        if (c == '\r') {
            decoder.pending_cr = true;
        } else if (c == '\n') {
            if (decoder.dropping_line) {
                decoder.dropping_line = false;
            } else {
                *out++ = ' ';
            }
        } else if (c == '\0') {
            decoder.dropping_line = true;
        } else if (!decoder.dropping_line) {
            *out++ = c;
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
    int fd = open(name, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    // A directory opens, but its first read fails, so it adds nothing either.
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
