// SPDX-License-Identifier: MIT
#include "args/config_file.hpp"

#include <cstring>

#include "base/bytes.hpp"
#include "base/fatal.hpp"
#include "platform/host.hpp"

char* config_file_name(const char* path, TextEncoding encoding) {
    static constexpr char suffix[] = ".cfg";
    std::size_t length = std::strlen(path);
    std::size_t cut = length;  // the dot of the extension, or the end when there is none
    for (std::size_t i = 0; i < length; ++i) {
        auto c = static_cast<unsigned char>(path[i]);
        if (encoding == TextEncoding::shift_jis && is_sjis_lead(c) &&
            is_sjis_trail(static_cast<unsigned char>(path[i + 1]))) {
            ++i;
        } else if (c == '\\' || c == '/') {
            cut = length;
        } else if (c == '.') {
            cut = i;
        }
    }
    auto* name = static_cast<char*>(args_alloc(cut + sizeof suffix));
    std::memcpy(name, path, cut);
    std::memcpy(name + cut, suffix, sizeof suffix);
    return name;
}

namespace {

constexpr char end_of_text = 0x1A;

// Bytes that are text as they stand, in a line that is being kept.
bool is_plain(char c) {
    return c != '\n' && c != '\r' && c != '\0' && c != end_of_text;
}

}  // namespace

void decode_config_bytes(ConfigDecoder& decoder, std::string_view piece, ByteBuffer& text) {
    if (decoder.ended) return;
    text.reserve(piece.size() + 1);  // a CR held from the piece before, at most
    char* const begin = text.data();
    char* out = begin + text.length();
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
    text.set_length(static_cast<std::size_t>(out - begin));
}

void finish_config_bytes(ConfigDecoder& decoder, ByteBuffer& text) {
    if (decoder.pending_cr && !decoder.dropping_line) text.push('\r');
    decoder.pending_cr = false;
}

void read_config_file(const char* name, ByteBuffer& text) {
    struct Reading {
        ConfigDecoder decoder;
        ByteBuffer& text;
    } reading{{}, text};
    auto take = [](void* context, std::string_view piece) {
        auto& r = *static_cast<Reading*>(context);
        decode_config_bytes(r.decoder, piece, r.text);
        return !r.decoder.ended;
    };
    switch (read_regular_file(name, take, &reading)) {
        case FileReading::read:
            finish_config_bytes(reading.decoder, text);
            break;
        case FileReading::none:
            break;
        // A file of default arguments that is there but cannot be read must not be taken for
        // none: the run would go on with other options than the user keeps in it.
        case FileReading::no_memory:
            args_out_of_memory();
        case FileReading::failed:
            fatal_cant("read", name, 1);
    }
}
