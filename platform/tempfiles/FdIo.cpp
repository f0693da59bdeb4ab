/*
 * Loops over write and read until the bytes are gone or the end is reached, so a short transfer or
 * a signal does not show to the caller.
 */
#include "platform/tempfiles/FdIo.h"

#include <cerrno>

#include <unistd.h>

namespace qv {

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        // The system may take only part: of 10 bytes with 4 taken, 6 go round again.
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool ReadChunks(int fd, const std::function<bool(std::string_view chunk)>& take) {
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) return true;
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (!take(std::string_view(buffer, static_cast<std::size_t>(n)))) return true;
    }
}

}  // namespace qv
