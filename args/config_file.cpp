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

using namespace std::string_view_literals;

constexpr std::string_view utf8_mark = "\xEF\xBB\xBF"sv;
constexpr std::string_view utf16_marks[] = {"\xFF\xFE"sv, "\xFE\xFF"sv};

// Whether the first bytes of a file may still grow into a byte order mark.
bool may_begin_mark(std::string_view bytes) {
    return utf8_mark.starts_with(bytes) || utf16_marks[0].starts_with(bytes) ||
           utf16_marks[1].starts_with(bytes);
}

// Judges the start of the file, byte by byte across pieces: gives how many bytes of piece it
// took. A UTF-8 mark is dropped, a UTF-16 one ends the text; bytes that begin no mark stay
// held (decoder.start) for the caller to write, and the byte that told is left in the piece.
std::size_t judge_start(ConfigDecoder& decoder, std::string_view piece) {
    for (std::size_t taken = 0; taken < piece.size(); ++taken) {
        decoder.start[decoder.start_length++] = piece[taken];
        const std::string_view start(decoder.start, decoder.start_length);
        if (start == utf16_marks[0] || start == utf16_marks[1]) {
            decoder.utf16 = decoder.ended = decoder.past_start = true;
            return taken + 1;
        }
        if (start == utf8_mark) {
            decoder.start_length = 0;
            decoder.past_start = true;
            return taken + 1;
        }
        if (!may_begin_mark(start)) {
            --decoder.start_length;
            decoder.past_start = true;
            return taken;
        }
    }
    return piece.size();
}

}  // namespace

void decode_config_bytes(ConfigDecoder& decoder, std::string_view piece, ByteBuffer& text) {
    if (decoder.ended) return;
    // The start of the file: a byte order mark, or bytes of the text held meanwhile.
    if (!decoder.past_start) {
        piece.remove_prefix(judge_start(decoder, piece));
        if (decoder.ended || !decoder.past_start) return;
    }
    const std::string_view held(decoder.start, decoder.start_length);
    decoder.start_length = 0;
    text.reserve(piece.size() + held.size());
    char* const begin = text.data();
    char* out = begin + text.length();
    // Held bytes begin a mark: plain text, none of them a line end, NUL or 0x1A.
    std::memcpy(out, held.data(), held.size());
    out += held.size();
    // The newline that ends a line: a blank, unless a NUL lost the line's rest.
    auto end_line = [&decoder, &out] {
        if (!decoder.dropping_line) *out++ = ' ';
        decoder.dropping_line = false;
    };
    for (std::size_t i = 0; i < piece.size(); ++i) {
        char c = piece[i];
        if (decoder.after_cr) {
            decoder.after_cr = false;
            if (c == '\n') continue;  // CR LF: one line end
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
            // A CR ends its line whether an LF follows it or not.
            end_line();
            decoder.after_cr = true;
        } else if (c == '\n') {
            end_line();
        } else {
            decoder.dropping_line = true;
        }
    }
    text.set_length(static_cast<std::size_t>(out - begin));
}

void finish_config_bytes(ConfigDecoder& decoder, ByteBuffer& text) {
    if (!decoder.past_start) {
        text.append(std::string_view(decoder.start, decoder.start_length));
        decoder.start_length = 0;
        decoder.past_start = true;
    }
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
            // Read as bytes, UTF-16 would give words that no one wrote.
            if (reading.decoder.utf16) fatal_cant("read", name, 1, "in UTF-16");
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
