/*
 * Joins paths, turns digit text into packed nibbles and back, and reads files by position. There
 * are two ways to read: ReadUpTo works on a bare descriptor and leaves its file position alone,
 * while TDicFile goes through a C stream whose one position Seek, Read and ReadAt all move.
 * Descriptor gives -1 when no file is held, which ReadUpTo reports as a failure. The base is only
 * stored here; Seek and ReadAt take positions from the start of the file, so a caller adds the
 * base itself.
 */
#include "searchlib/FileHelpers.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace zelmot {

// A short count with failed false means the end of the file; a negative position also gives 0
// without setting failed.
std::size_t ReadUpTo(int fd, std::int64_t position, void* buffer, std::size_t size, bool& failed) {
    failed = fd < 0;
    if (fd < 0 || position < 0) return 0;
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::pread(fd, out + got, size - got, static_cast<off_t>(position) + static_cast<off_t>(got));
        if (n < 0) {
            if (errno == EINTR) continue;
            failed = true;
            break;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return got;
}

std::string JoinPath(std::string_view folder, std::string_view name) {
    if (name.empty()) return {};
    std::string path(folder);
    if (!path.empty() && path.back() != kPathDelimiter) path.push_back(kPathDelimiter);
    path.append(name);
    return path;
}

bool FileExistsIn(std::string_view name, std::string_view folder) {
    const std::string path = JoinPath(folder, name);
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::int64_t FileSizeIn(std::string_view name, std::string_view folder) {
    const std::string path = JoinPath(folder, name);
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return static_cast<std::int64_t>(st.st_size);
}

std::string ExtractDigits(std::string_view text, std::size_t limit) {
    std::string digits;
    for (std::size_t pos = 0; pos < text.size() && digits.size() < limit;) {
        const auto c = static_cast<unsigned char>(text[pos]);
        if (c >= '0' && c <= '9') {
            digits.push_back(static_cast<char>(c));
            ++pos;
            continue;
        }
        // Full-width digits are 0x824F-0x8258; any other double-byte character is stepped over whole.
        const bool lead = (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
        // Stepping over both bytes keeps the scan aligned, since a second byte may itself look
        // like a lead byte. The pair 82 52 gives '0' + 0x52 - 0x4F = '3'. A lead byte at the very
        // end of the text is skipped alone.
        if (lead && pos + 1 < text.size()) {
            const auto trail = static_cast<unsigned char>(text[pos + 1]);
            if (c == 0x82 && trail >= 0x4F && trail <= 0x58) digits.push_back(static_cast<char>('0' + trail - 0x4F));
            pos += 2;
        } else {
            ++pos;
        }
    }
    return digits;
}

// The digit count is lost: "123" and "1230" pack alike. Characters are not checked, only masked,
// so ':' (0x3A) gives nibble 10, which UnpackBcd turns back into ':'.
std::string PackBcd(std::string_view digits) {
    std::string packed;
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        const unsigned high = static_cast<unsigned char>(digits[i]) & 0x0Fu;
        const unsigned low = i + 1 < digits.size() ? static_cast<unsigned char>(digits[i + 1]) & 0x0Fu : 0u;
        packed.push_back(static_cast<char>(high << 4 | low));
    }
    return packed;
}

std::string UnpackBcd(const std::uint8_t* bytes, std::size_t count) {
    std::string text;
    text.reserve(2 * count);
    for (std::size_t i = 0; i < count; ++i) {
        text.push_back(static_cast<char>('0' + (bytes[i] >> 4)));
        text.push_back(static_cast<char>('0' + (bytes[i] & 0x0F)));
    }
    return text;
}

TDicFile::~TDicFile() { Close(); }

void TDicFile::Attach(std::FILE* handle) {
    Close();
    handle_ = handle;
    owned_ = false;
    base_ = 0;
}

bool TDicFile::Open(std::string_view folder, std::string_view name) {
    Close();
    const std::string path = JoinPath(folder, name);
    if (path.empty()) return false;
    // The "e" closes the descriptor in a program started by exec.
    handle_ = std::fopen(path.c_str(), "rbe");
    owned_ = handle_ != nullptr;
    base_ = 0;
    return handle_ != nullptr;
}

// An attached handle is only let go of. The base keeps its value here; Attach and Open set it back
// to 0.
void TDicFile::Close() {
    if (handle_ && owned_) std::fclose(handle_);
    handle_ = nullptr;
    owned_ = false;
}

std::size_t TDicFile::Read(void* buffer, std::size_t size, std::size_t count) {
    return handle_ ? std::fread(buffer, size, count, handle_) : 0;
}

// A position past the end is accepted; it shows only at the next read, which finds nothing.
bool TDicFile::Seek(std::int64_t position) {
    return handle_ && position >= 0 && ::fseeko(handle_, static_cast<off_t>(position), SEEK_SET) == 0;
}

int TDicFile::Descriptor() const { return handle_ ? ::fileno(handle_) : -1; }

std::int64_t TDicFile::Tell() const { return handle_ ? static_cast<std::int64_t>(::ftello(handle_)) : -1; }

// Asks the descriptor, so the stream's position does not move.
std::int64_t TDicFile::Length() const {
    struct stat st {};
    if (!handle_ || ::fstat(::fileno(handle_), &st) != 0) return -1;
    return static_cast<std::int64_t>(st.st_size);
}

// Without an open file a negative position makes the base -1, as Tell does.
void TDicFile::SetBase(std::int64_t position) { base_ = position < 0 ? Tell() : position; }

// In a file of 100 bytes, 10 bytes at 95 yield 5 and give Short, while at 100 they yield none and
// give EndOfFile. No file or a negative position fails in Seek and gives Short.
ReadStatus TDicFile::ReadAt(std::int64_t position, void* buffer, std::size_t size) {
    if (!Seek(position)) return ReadStatus::Short;
    const std::size_t got = std::fread(buffer, 1, size, handle_);
    if (got == size) return ReadStatus::Whole;
    const std::int64_t length = Length();
    // Nothing read at a position inside the file is a read error, so the length has to be compared
    // before calling it the end.
    if (got == 0 && length >= 0 && position >= length) return ReadStatus::EndOfFile;
    return ReadStatus::Short;
}

}  // namespace zelmot
