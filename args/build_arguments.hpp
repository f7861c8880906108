// Builds the program's argument vector and replaces the process's count and vector with it.
#pragma once

// On return argv holds argc entries followed by a null entry; entry 0 is the program path
// (empty when the host passed none). Ends the process itself on its own errors.
void build_arguments(int& argc, char**& argv);
