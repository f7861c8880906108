// SPDX-License-Identifier: MIT
// The floor for any filter that reads and writes every byte once: a plain loop of 16 KB reads
// and writes from a file (or standard input) to standard output. The benchmark compares the
// converter with it.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace {

// Writes all of count bytes, retrying after interruptions and short writes.
bool write_all(int fd, const char* bytes, ssize_t count) {
    while (count > 0) {
        ssize_t n = write(fd, bytes, static_cast<size_t>(count));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        count -= n;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    int in = argc > 1 ? open(argv[1], O_RDONLY) : 0;
    if (in < 0) {
        std::perror(argv[1]);
        return 1;
    }
    static char buffer[16384];
    for (;;) {
        ssize_t n = read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            std::perror("read");
            return 1;
        }
        if (n == 0) return 0;
        if (!write_all(1, buffer, n)) {
            std::perror("write");
            return 1;
        }
    }
}
