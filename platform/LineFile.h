// A text file written line by line: CP932 bytes as they are given, each line ended by CR LF.
//
// A file is written beside its final name and put in place by Commit, so that a failure or a kill
// half-way leaves no torn file and the old contents stay: an appended file's companion starts as a
// copy of it. The companion's folder is noted while it is there (tempfiles::NoteDestination), so
// that the next start removes a companion that a killed run left in a folder of the user's.
//
// A link is followed: the file it names is written, beside itself, and the link stays. Two cases
// are appended to in place instead, as a companion cannot stand in for them: a file of more names
// than one (a hard link; a new file put in place would part this name from the others), and a file
// the user may write in a folder where the user may not create files. There a kill half-way can
// leave a line cut in two after the old contents; a failure cuts the file back to its old length.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include <sys/types.h>

#include "platform/tempfiles/TempFiles.h"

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
    // Writes what is buffered and puts the file in place: the companion renamed over the file and
    // the folder synced, or the file appended to in place synced. False on any failure; the file is
    // then abandoned.
    bool Commit();
    // Closes without keeping anything written since Open: the companion is removed, or a file
    // appended to in place is cut back to its old length; the file stays as it was.
    void Abandon();
    bool Failed() const { return failed_; }
    std::int64_t LinesWritten() const { return lines_; }

private:
    bool Flush();
    bool OpenInPlace();
    void Reset();

    std::filesystem::path file_;    // the name given
    std::filesystem::path target_;  // the file written: file_, or the file its link names
    std::filesystem::path temp_;    // the companion written, renamed at Commit; empty in place
    std::unique_ptr<tempfiles::DestinationNote> note_;  // the companion's folder, while it is there
    int fd_ = -1;
    off_t startLength_ = 0;  // in place: the length at Open
    std::string buffer_;
    bool failed_ = false;
    std::int64_t lines_ = 0;
};

}  // namespace qv
