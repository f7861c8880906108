/*
 * Drops from the view what each write accepted, until it is empty.
 */
#include "platform/raw_write.hpp"

#include <unistd.h>

#include <cerrno>

void write_raw(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t written = write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            // Interrupted before any byte went out, so the same bytes are retried.
            if (errno == EINTR) continue;
            return;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}
