// SPDX-License-Identifier: MIT
// Finding the running program as the shell found it, on a POSIX host that cannot report the
// program's path itself (no /proc in a chroot or container). Without it the configuration
// file would be looked for beside a bare entry 0, that is in the working folder, which
// whoever may write there would then fill with the options and files of every run.
#pragma once

#include "base/byte_buffer.hpp"

// The path that argv0 was started from: argv0 itself when it holds a "/" (a relative one
// joined to start_folder, the working folder when the program started); a bare name searched
// along search_path as execvp searches it (the first entry that holds a regular file of that
// name which may be executed; an empty entry is the current folder; null stands for the C
// library's default, "/bin:/usr/bin"), relative entries joined to start_folder too. With an
// empty start_folder relative results stay relative. The empty text when argv0 is null or
// empty, or no entry holds the program.
ByteBuffer find_started_program(const char* argv0, const char* search_path,
                                const char* start_folder);
