// A text file written line by line: CP932 bytes as they are given, each line ended by CR LF.
//
// A new file, or one written over, is written beside its final name and put in place by Commit,
// so that a failure half-way leaves no torn file and the old contents stay; an appended file is
// written to in place, and Abandon cuts it back to the length it had when it was opened.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include <sys/types.h>

namespace qv {

class TLineFile {
public:
    enum class Mode { Create, Append };

    TLineFile() = default;
    // An open file that was neither committed nor abandoned is abandoned.
    ~TLineFile();
    TLineFile(const TLineFile&) = delete;
    TLineFile& operator=(const TLineFile&) = delete;

    // Create: a new file, or the file emptied (its old contents stay until Commit). Append: the
    // existing file's end, or a new file when there is none. Only a regular file is opened. False
    // (nothing changed) when the file or its temporary companion cannot be opened; errno tells why.
    bool Open(const std::filesystem::path& file, Mode mode);
    bool IsOpen() const { return fd_ >= 0; }
    const std::filesystem::path& File() const { return file_; }

    // Adds line and CR LF. False once a write has failed (later lines are dropped).
    bool WriteLine(std::string_view line);
    // Writes what is buffered, closes the file and, for Create, puts it in place of the final name.
    // False on any failure; the file is then abandoned.
    bool Commit();
    // Closes without keeping anything written since Open: a temporary file is removed (the old file
    // stays as it was), an appended file is cut back to its old length.
    void Abandon();
    bool Failed() const { return failed_; }
    std::int64_t LinesWritten() const { return lines_; }

private:
    bool Flush();

    std::filesystem::path file_;
    std::filesystem::path temp_;  // Create: the companion written, renamed at Commit
    int fd_ = -1;
    Mode mode_ = Mode::Create;
    off_t startLength_ = 0;  // Append: the length at Open
    std::string buffer_;
    bool failed_ = false;
    std::int64_t lines_ = 0;
};

}  // namespace qv
