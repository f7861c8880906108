// SPDX-License-Identifier: MIT
// The configuration file beside the program: its name, made from the program's path, and the
// reading of its text into the argument text as DOS text mode reads it, each line's newline
// turned into a blank.
#pragma once

#include <string_view>

#include "base/byte_buffer.hpp"
#include "base/text_encoding.hpp"

// A new string (args_alloc): path cut at the last "." behind the last "\" or "/", then ".cfg"
// appended; a last component without a dot simply gets ".cfg". A lead byte followed by a
// valid trail byte is stepped over as one character, so a trail byte 0x5C is no separator (in
// Shift-JIS; in UTF-8 no byte of a multi-byte character is "\", "/" or "."). The case of the
// path is kept.
char* config_file_name(const char* path, TextEncoding encoding);

// Where the reading of a file fed in pieces stands between two pieces.
struct ConfigDecoder {
    bool after_cr = false;       // the last byte was a CR: an LF now is the same line end
    bool dropping_line = false;  // a NUL was met: the rest of its line, newline included, goes
    bool ended = false;          // a 0x1A was met, or the file is UTF-16: the text has ended
    bool utf16 = false;          // the file begins with a UTF-16 byte order mark
    bool past_start = false;     // the start of the file has been judged (a mark or none)
    char start[3] = {};          // the file's first bytes, held while they may begin a mark
    unsigned char start_length = 0;
};

// Appends the text of the next piece of the file: CR LF is one newline and so is a CR alone,
// a newline becomes a blank, a NUL loses the rest of its line with its newline (so the next
// line follows without a blank), and a 0x1A ends the text. A UTF-8 byte order mark at the
// start of the file is skipped; a UTF-16 one (FF FE or FE FF) ends the text at once, with
// utf16 set.
void decode_config_bytes(ConfigDecoder& decoder, std::string_view piece, ByteBuffer& text);

// Ends the decoding after the last piece: the bytes of a file too short for a mark are its
// text.
void finish_config_bytes(ConfigDecoder& decoder, ByteBuffer& text);

// Appends the text of the file called name when it is a regular file. Anything else (missing,
// unreadable, a directory, a FIFO, a device, a socket) adds nothing. When the host fails to
// open or read the file, the run ends: with the argument layer's memory message for want of
// memory, with "can't read" and the file's name otherwise; a file in UTF-16 ends it with
// "can't read `<name>' in UTF-16".
void read_config_file(const char* name, ByteBuffer& text);
