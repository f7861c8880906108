// SPDX-License-Identifier: MIT
// Fuzz target: reading the configuration file, whatever it holds (NUL, CR, 0x1A, long lines).
//
// Input: one byte of choices, up to seven piece sizes, then the file's contents.
//   byte 0, bits 0-2  how many piece sizes follow (each 1 to 255, 0 standing for 4096): the
//                     contents are also decoded fed in pieces of those sizes in turn
//           bits 3-7  all set: the contents are repeated to over 64 KB, for lines longer
//                     than one read of the file, and the pieces are 64 times larger
// Properties: the text read from a real file, the text decoded in pieces and the text of an
// independent model of DOS text-mode line reading are the same bytes, NUL-terminated at their
// length; the argument text built from the file is that text followed by one blank (no byte
// of the file cuts it short); and that argument text splits into the model's words. A file
// that begins with a UTF-16 byte order mark is refused.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "args/build_arguments.hpp"
#include "args/config_file.hpp"
#include "base/byte_buffer.hpp"
#include "fuzz/fuzz_support.hpp"
#include "fuzz/split_check.hpp"

namespace {

// Whether the file begins with a UTF-16 byte order mark, which the reader refuses.
bool is_utf16(std::string_view file) {
    return file.starts_with("\xFF\xFE") || file.starts_with("\xFE\xFF");
}

// The file's text as DOS text mode and line reading give it, a UTF-8 byte order mark at the
// start skipped: 0x1A ends the text, CR LF is one newline and so is a lone CR, each newline
// becomes a blank, and a NUL loses the rest of its line together with that line's newline.
std::string model_config_text(std::string_view file) {
    if (file.starts_with("\xEF\xBB\xBF")) file.remove_prefix(3);
    file = file.substr(0, file.find('\x1A'));
    std::string text;
    bool dropping = false;  // behind a NUL, until the line ends
    for (std::size_t i = 0; i < file.size(); ++i) {
        const char c = file[i];
        if (c == '\n' || c == '\r') {
            if (c == '\r' && i + 1 < file.size() && file[i + 1] == '\n') ++i;
            if (!dropping) text += ' ';
            dropping = false;
        } else if (c == '\0') {
            dropping = true;
        } else if (!dropping) {
            text += c;
        }
    }
    return text;
}

std::string text_of(const ByteBuffer& text) {
    if (text.c_str()[text.length()] != '\0')
        property_failed("the text is terminated at its fill", "", "");
    if (std::strlen(text.c_str()) != text.length())
        property_failed("the text holds no NUL", std::to_string(text.length()),
                        std::to_string(std::strlen(text.c_str())));
    if (text.length() >= text.capacity())
        property_failed("the fill lies inside the buffer", "", "");
    return {text.c_str(), text.length()};
}

// A file of this process's own, removed when it ends.
const std::string& config_path() {
    static const std::string path = [] {
        std::string name = "/tmp/colfit-fuzz-config-XXXXXX";
        int fd = mkstemp(name.data());
        if (fd < 0) std::abort();
        close(fd);
        return name;
    }();
    static const bool removed_at_exit = (std::atexit([] { unlink(path.c_str()); }), true);
    (void)removed_at_exit;
    return path;
}

void write_file(const std::string& path, std::string_view bytes) {
    int fd = open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) std::abort();
    while (!bytes.empty()) {
        ssize_t written = write(fd, bytes.data(), bytes.size());
        if (written <= 0) std::abort();
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    close(fd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input{data, size};
    const std::uint8_t choices = input.take_byte();
    std::vector<std::size_t> piece_sizes;
    for (int i = 0; i < (choices & 7); ++i) {
        const std::uint8_t piece = input.take_byte();
        piece_sizes.push_back(piece == 0 ? 4096 : piece);
    }
    std::string contents(input.rest());
    if ((choices >> 3) == 31 && !contents.empty()) {
        while (contents.size() <= 65536) contents += contents;
        for (std::size_t& piece : piece_sizes) piece *= 64;
    }
    const std::string expected = model_config_text(contents);

    // A UTF-16 file ends the run when it is read: only the decoder's verdict is checked.
    if (is_utf16(contents)) {
        ByteBuffer decoded(256, 256);
        ConfigDecoder decoder;
        decode_config_bytes(decoder, contents, decoded);
        if (!decoder.utf16 || decoded.length() != 0)
            property_failed("a UTF-16 file is refused", "nothing read", text_of(decoded));
        return 0;
    }

    // From a real file.
    write_file(config_path(), contents);
    ByteBuffer from_file(256, 256);
    read_config_file(config_path().c_str(), from_file);
    const std::string read = text_of(from_file);
    if (read != expected) property_failed("the text read from the file", expected, read);

    // Decoded in pieces, each in a buffer of exactly its size.
    ByteBuffer decoded(256, 256);
    ConfigDecoder decoder;
    std::size_t at = 0;
    for (std::size_t turn = 0; at < contents.size(); ++turn) {
        std::size_t count = contents.size() - at;
        if (!piece_sizes.empty()) count = std::min(count, piece_sizes[turn % piece_sizes.size()]);
        std::vector<char> piece(contents.begin() + static_cast<long>(at),
                                contents.begin() + static_cast<long>(at + count));
        decode_config_bytes(decoder, std::string_view(piece.data(), piece.size()), decoded);
        at += count;
    }
    finish_config_bytes(decoder, decoded);
    const std::string pieces = text_of(decoded);
    if (pieces != expected) property_failed("the text decoded in pieces", expected, pieces);

    // The argument text, with no command-line words.
    ByteBuffer argument =
        assemble_argument_text(config_path().c_str(), CommandTail{}, TextEncoding::shift_jis);
    const std::string joined = text_of(argument);
    const std::string expected_joined = expected + " ";
    if (joined != expected_joined)
        property_failed("the argument text built from the file", expected_joined, joined);

    if (contents.size() <= 65536) check_split(joined, "colfit");
    return 0;
}
