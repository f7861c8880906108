// Reading the configuration file into the argument text, as DOS text mode reads it, each
// line's newline turned into a blank.
#pragma once

#include <string_view>

#include "args/arg_text.hpp"

// Where the reading of a file fed in pieces stands between two pieces.
struct ConfigDecoder {
    bool pending_cr = false;     // the last byte was a CR; the next byte decides what it is
    bool dropping_line = false;  // a NUL was met: the rest of its line, newline included, goes
    bool ended = false;          // a 0x1A was met: the file's text has ended
};

// Appends the text of the next piece of the file: CR LF is one newline and a lone CR stays,
// a newline becomes a blank, a NUL loses the rest of its line with its newline (so the next
// line follows without a blank), and a 0x1A ends the text.
void decode_config_bytes(ConfigDecoder& decoder, std::string_view piece, ArgText& text);

// Ends the decoding after the last piece: a CR that ended the file stays.
void finish_config_bytes(ConfigDecoder& decoder, ArgText& text);

// Appends the text of the file called name. A file that is missing, cannot be opened or is a
// directory adds nothing; a read error ends the reading and keeps what was read before it.
void read_config_file(const char* name, ArgText& text);
