#include "platform/LineFile.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/tempfiles/FdIo.h"
#include "platform/FileOpen.h"
#include "platform/tempfiles/TempFiles.h"

namespace qv {
namespace {

constexpr std::size_t kBufferBytes = 256 * 1024;

// The creation mode of a new document: what the user's umask leaves of rw-rw-rw-.
mode_t NewFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

TLineFile::~TLineFile() {
    if (IsOpen()) Abandon();
}

bool TLineFile::Open(const std::filesystem::path& file, Mode mode) {
    if (IsOpen()) Abandon();
    file_ = file;
    temp_.clear();
    buffer_.clear();
    failed_ = false;
    lines_ = 0;

    // What is there already: only a regular file (or nothing) may be written.
    struct stat st {};
    const bool exists = ::stat(file.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) {
        errno = EISDIR;
        return false;
    }
    // Whatever is written goes to a companion in the same folder, so that the rename at Commit
    // stays on one file system; it takes the old file's mode, or a new document's. An appended
    // file's old contents are copied into it first: until Commit the file stays as it was, also
    // when the run is killed half-way. A file that may not be written to is not appended to.
    int source = -1;
    if (mode == Mode::Append && exists) {
        if (::access(file.c_str(), W_OK) != 0) return false;
        source = FileOpener::Current().Open(file, O_RDONLY | O_NONBLOCK | O_CLOEXEC, 0);
        struct stat opened {};
        if (source >= 0 && (::fstat(source, &opened) != 0 || !S_ISREG(opened.st_mode))) {
            ::close(source);
            errno = EISDIR;
            return false;
        }
        if (source < 0) return false;
        st = opened;
    }
    for (int attempt = 0; attempt < 16 && fd_ < 0; ++attempt) {
        const std::filesystem::path temp = tempfiles::Beside(file);
        const int fd = FileOpener::Current().Open(temp, O_WRONLY | O_CREAT | O_EXCL | O_NONBLOCK | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::fchmod(fd, exists ? (st.st_mode & 07777) : NewFileMode());
            fd_ = fd;
            temp_ = temp;
        } else if (errno != EEXIST) {
            break;
        }
    }
    if (source >= 0) {
        const bool copied = fd_ >= 0 && ReadChunks(source, [&](std::string_view chunk) { return WriteAll(fd_, chunk); });
        const int error = errno;
        ::close(source);
        if (fd_ >= 0 && !copied) {
            Abandon();
            errno = error;
        }
    }
    return IsOpen();
}

bool TLineFile::Flush() {
    if (failed_ || !IsOpen()) return false;
    if (!WriteAll(fd_, buffer_)) failed_ = true;
    buffer_.clear();
    return !failed_;
}

bool TLineFile::WriteLine(std::string_view line) {
    if (failed_ || !IsOpen()) return false;
    buffer_.append(line);
    buffer_.append("\r\n");
    ++lines_;
    if (buffer_.size() >= kBufferBytes) return Flush();
    return true;
}

bool TLineFile::Commit() {
    if (!IsOpen()) return false;
    if (!Flush() || ::fsync(fd_) != 0) {
        failed_ = true;
        Abandon();
        return false;
    }
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
        failed_ = true;
        if (!temp_.empty()) ::unlink(temp_.c_str());
        temp_.clear();
        return false;
    }
    if (!temp_.empty()) {
        if (::rename(temp_.c_str(), file_.c_str()) != 0) {
            failed_ = true;
            ::unlink(temp_.c_str());
            temp_.clear();
            return false;
        }
        temp_.clear();
    }
    return true;
}

void TLineFile::Abandon() {
    if (!IsOpen()) return;
    buffer_.clear();
    ::close(fd_);
    fd_ = -1;
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
}

}  // namespace qv
