// SPDX-License-Identifier: MIT
// Builds the program's argument vector from the configuration file beside the program and the
// command line, and replaces the process's count and vector with it.
#pragma once

#include "base/byte_buffer.hpp"
#include "base/text_encoding.hpp"
#include "platform/host.hpp"

// On return argv holds argc entries followed by a null entry: entry 0 is the process's
// argv[0], lower-cased in place only where the host's file names ignore case (empty when the
// host passed none; argc may be 0 on entry),
// then the words of the configuration file, then the words of the command line. Ends the
// process itself on its own errors.
// The encoding says how the configuration file's name, the words and the names of wildcard
// words are read.
void build_arguments(int& argc, char**& argv, TextEncoding encoding);

// The argument text: the text of the configuration file called config_name (none when it is
// null), a blank, and the command tail. A carriage return in the configuration text ends the
// whole argument text there: the rest of the file and the command tail are left out.
ByteBuffer assemble_argument_text(const char* config_name, const CommandTail& tail,
                                  TextEncoding encoding);
