#include "platform/LineFile.h"

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/tempfiles/FdIo.h"
#include "platform/FileOpen.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kBufferBytes = 256 * 1024;

// The creation mode of a new document: what the user's umask leaves of rw-rw-rw-.
mode_t NewFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// The file that is written for name: the file a link names, so that the link stays and the file
// the user keeps behind it (often in a synced or shared folder) gets the lines; else name itself.
// Absolute, so that its folder can be noted.
fs::path WrittenFile(const fs::path& name) {
    std::error_code ec;
    if (fs::is_symlink(name, ec)) {
        fs::path real = fs::canonical(name, ec);
        if (!ec) return real;
        // A link to nothing: it is written as a file of its own.
    }
    fs::path absolute = fs::absolute(name, ec);
    return ec ? name : absolute;
}

int OpenThroughSeam(const fs::path& file, int flags) { return FileOpener::Current().Open(file, flags, 0); }

}  // namespace

TLineFile::~TLineFile() {
    if (IsOpen()) Abandon();
}

void TLineFile::Reset() {
    file_.clear();
    target_.clear();
    temp_.clear();
    note_.reset();
    startLength_ = 0;
    buffer_.clear();
    failed_ = false;
    lines_ = 0;
}

bool TLineFile::Open(const fs::path& file, Mode mode) {
    if (IsOpen()) Abandon();
    Reset();
    file_ = file;
    target_ = WrittenFile(file);

    // What is there already: only a regular file (or nothing) may be written.
    struct stat st {};
    const bool exists = ::stat(target_.c_str(), &st) == 0;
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
        if (::access(target_.c_str(), W_OK) != 0) return false;
        if (st.st_nlink > 1) return OpenInPlace();
        source = FileOpener::Current().Open(target_, O_RDONLY | O_NONBLOCK | O_CLOEXEC, 0);
        struct stat opened {};
        if (source >= 0 && (::fstat(source, &opened) != 0 || !S_ISREG(opened.st_mode))) {
            ::close(source);
            errno = EISDIR;
            return false;
        }
        if (source < 0) return false;
        st = opened;
    }
    // Noted before the companion exists: a kill from here on leaves it where the next start looks.
    note_ = tempfiles::NoteDestination(target_.parent_path(), 0);
    int createError = EEXIST;
    for (int attempt = 0; attempt < 16 && fd_ < 0; ++attempt) {
        const fs::path temp = tempfiles::Beside(target_);
        const int fd = FileOpener::Current().Open(temp, O_WRONLY | O_CREAT | O_EXCL | O_NONBLOCK | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::fchmod(fd, exists ? (st.st_mode & 07777) : NewFileMode());
            fd_ = fd;
            temp_ = temp;
        } else if (errno != EEXIST) {
            createError = errno;
            break;
        }
    }
    if (fd_ < 0) {
        note_.reset();
        if (source >= 0) {
            ::close(source);
            // The user may write the file but not create one beside it: appended to in place.
            if (createError == EACCES || createError == EPERM) return OpenInPlace();
        }
        errno = createError;
        return false;
    }
    if (source >= 0) {
        const bool copied = ReadChunks(source, [&](std::string_view chunk) { return WriteAll(fd_, chunk); });
        const int error = errno;
        ::close(source);
        if (!copied) {
            Abandon();
            errno = error;
        }
    }
    return IsOpen();
}

bool TLineFile::OpenInPlace() {
    const int fd = FileOpener::Current().Open(target_, O_WRONLY | O_APPEND | O_NONBLOCK | O_CLOEXEC, 0);
    if (fd < 0) return false;
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        ::close(fd);
        errno = EISDIR;
        return false;
    }
    fd_ = fd;
    startLength_ = opened.st_size;
    return true;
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
    const bool closed = ::close(fd) == 0;
    if (!closed) failed_ = true;
    if (temp_.empty()) return closed;  // appended in place: synced already
    if (closed && ::rename(temp_.c_str(), target_.c_str()) == 0) {
        // Without the folder's sync a power cut soon after could bring the old file back. A folder
        // that cannot be synced holds the lines all the same.
        (void)tempfiles::SyncFolder(target_.parent_path(), OpenThroughSeam);
    } else {
        failed_ = true;
        ::unlink(temp_.c_str());
    }
    temp_.clear();
    note_.reset();
    return !failed_;
}

void TLineFile::Abandon() {
    if (!IsOpen()) return;
    buffer_.clear();
    if (temp_.empty() && ::ftruncate(fd_, startLength_) != 0) {
        // Nothing more can be done: the lines stay after the old contents.
    }
    ::close(fd_);
    fd_ = -1;
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
    note_.reset();
}

}  // namespace qv
