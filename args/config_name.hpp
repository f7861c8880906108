// The name of the configuration file: the program's path with the extension of its last
// component replaced by ".cfg".
#pragma once

// A new string (args_alloc): path cut at the last "." behind the last "\" or "/", then ".cfg"
// appended; a last component without a dot simply gets ".cfg". A lead byte followed by a
// valid trail byte is stepped over as one character, so a trail byte 0x5C is no separator.
// The case of the path is kept.
char* config_file_name(const char* path);
