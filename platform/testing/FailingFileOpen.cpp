/*
 * Brings the listed paths and each path to be opened to one absolute form, compares them, and
 * either refuses the open or forwards it.
 */
#include "platform/testing/FailingFileOpen.h"

#include <algorithm>
#include <system_error>

namespace qv {
namespace {

// Works on the text of the path: "a/../b" matches "b", but a link to a listed file does not match
// it.
std::filesystem::path Normal(const std::filesystem::path& p) {
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(p, ec);
    return (ec ? p : absolute).lexically_normal();
}

}  // namespace

FailingFileOpen::FailingFileOpen(std::initializer_list<std::filesystem::path> paths, int error)
    : previous_(FileOpener::Install(this)), error_(error) {
    for (const auto& p : paths) paths_.push_back(Normal(p));
}

FailingFileOpen::~FailingFileOpen() { FileOpener::Install(previous_); }

int FailingFileOpen::Open(const std::filesystem::path& file, int flags, mode_t mode) {
    if (std::find(paths_.begin(), paths_.end(), Normal(file)) != paths_.end()) {
        ++refusals_;
        // Set after the comparison, whose path calls may change errno.
        errno = error_;
        return -1;
    }
    return (previous_ ? *previous_ : FileOpener::System()).Open(file, flags, mode);
}

}  // namespace qv
