/*
 * OpenFile consults one process-wide hook first, and only an errno from it keeps open(2) from
 * running.
 */
#include "FileOpenSeam.h"

#include <cerrno>
#include <utility>

#include <fcntl.h>

namespace qv::seam {
namespace {

OpenHook& Hook() {
    // Built on first use, so a hook can be set even during other files' static initialisation.
    static OpenHook hook;
    return hook;
}

}  // namespace

int OpenFile(const std::filesystem::path& path, int flags, mode_t mode) {
    if (const OpenHook& hook = Hook()) {
        if (const std::optional<int> error = hook(path, flags)) {
            errno = *error;
            return -1;
        }
    }
    int fd;
    do {
        fd = ::open(path.c_str(), flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

OpenHook SetOpenHook(OpenHook hook) { return std::exchange(Hook(), std::move(hook)); }

}  // namespace qv::seam
