// The path of the running program as the host reports it, from which the configuration
// file's name is made.
#pragma once

// A new string (args_alloc): the target of /proc/self/exe, which names the executable file
// however the program was started (through a symbolic link, or found along PATH); argv0 only
// when the host cannot say; the empty string when argv0 is null as well.
char* program_path(const char* argv0);
