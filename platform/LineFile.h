// A text file written line by line: CP932 bytes as they are given, each line ended by CR LF.
//
// Every file is written beside its final name and put in place by Commit, so that a failure or a
// kill half-way leaves no torn file and the old contents stay: an appended file's companion starts
// as a copy of it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>


namespace qv {

class TLineFile {
public:
    enum class Mode { Create, Append };

    TLineFile() = default;
    // An open file that was neither committed nor abandoned is abandoned.
    ~TLineFile();
    TLineFile(const TLineFile&) = delete;
    TLineFile& operator=(const TLineFile&) = delete;

    // Create: a new file, or the file emptied. Append: after the existing file's contents, or a new
    // file when there is none. Either way the file keeps its old contents until Commit. Only a
    // regular file is opened. False (nothing changed) when the file or its temporary companion
    // cannot be opened, or the old contents cannot be copied; errno tells why.
    bool Open(const std::filesystem::path& file, Mode mode);
    bool IsOpen() const { return fd_ >= 0; }
    const std::filesystem::path& File() const { return file_; }

    // Adds line and CR LF. False once a write has failed (later lines are dropped).
    bool WriteLine(std::string_view line);
    // Writes what is buffered, closes the companion and puts it in place of the final name. False
    // on any failure; the file is then abandoned.
    bool Commit();
    // Closes without keeping anything written since Open: the companion is removed and the file
    // stays as it was.
    void Abandon();
    bool Failed() const { return failed_; }
    std::int64_t LinesWritten() const { return lines_; }

private:
    bool Flush();

    std::filesystem::path file_;
    std::filesystem::path temp_;  // the companion written, renamed at Commit
    int fd_ = -1;
    std::string buffer_;
    bool failed_ = false;
    std::int64_t lines_ = 0;
};

}  // namespace qv
