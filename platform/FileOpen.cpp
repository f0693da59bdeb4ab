/*
 * Opens files through a replaceable opener and sorts the outcome for readers, checking the
 * descriptor itself so that the file tested is the file later read.
 */
#include "platform/FileOpen.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qv {
namespace {

class SystemOpener final : public FileOpener {
public:
    int Open(const std::filesystem::path& file, int flags, mode_t mode) override {
        int fd;
        // A signal can interrupt an open that waits; only that failure is tried again.
        do fd = ::open(file.c_str(), flags, mode);
        while (fd < 0 && errno == EINTR);
        return fd;
    }
};

SystemOpener gSystem;
FileOpener* gInstalled = nullptr;

}  // namespace

FileOpener& FileOpener::Current() { return gInstalled ? *gInstalled : gSystem; }
FileOpener& FileOpener::System() { return gSystem; }

FileOpener* FileOpener::Install(FileOpener* opener) {
    FileOpener* previous = gInstalled;
    gInstalled = opener;
    return previous;
}

ReadOpen OpenRegularForReading(const std::filesystem::path& file, int& fd) {
    fd = -1;
    // O_NOCTTY keeps a terminal in the file's place from becoming the process's controlling
    // terminal.
    const int opened = FileOpener::Current().Open(file, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0);
    // ENOTDIR counts as missing: where a is a plain file, a/b cannot exist.
    if (opened < 0) return errno == ENOENT || errno == ENOTDIR ? ReadOpen::Missing : ReadOpen::Unreadable;
    struct stat st {};
    if (::fstat(opened, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(opened);
        return ReadOpen::Unreadable;
    }
    fd = opened;
    return ReadOpen::Opened;
}

}  // namespace qv
