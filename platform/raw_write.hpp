// Unbuffered, unformatted writes to a descriptor, for the diagnostics that bypass stdio.
#pragma once

#include <string_view>

// Writes all of bytes to fd, going on after partial writes and interruptions. A failure is
// dropped: these writes carry diagnostics, which have nowhere else to go.
void write_raw(int fd, std::string_view bytes);
