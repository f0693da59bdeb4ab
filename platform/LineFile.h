// A text file written line by line: CP932 bytes as they are given, each line ended by CR LF.
//
// The file stays the user's: whoever owns it, its group, mode, extended attributes, links and the
// rules of its folder are left to the file, as the shell's ">>" leaves them.
//
//  Append    in place, with O_APPEND: a file that exists is opened without O_CREAT, a missing one
//            made with O_CREAT | O_EXCL, a link opened as the path it is (a link to a missing file
//            makes the file it names). A write-only file takes the append.
//  Create    a file the writer may replace unchanged (its own, of one name, whose group, mode and
//            extended attributes a companion can take) is written into a companion beside it and
//            renamed over it at Commit; a missing one likewise. Any other file is emptied and
//            written in place, its old contents kept in a private copy until Commit.
//
// One output at a time per file: a second line file on the same file (the same device and inode,
// by whatever name) is refused in this process (Busy), and a write lock of the whole file (an
// open-file-description lock, which fcntl locks of other programs see) held while it is open
// refuses another program that takes one.
//
// Whole after a failure or a kill. Abandon, or a failed write, puts the old contents back at once
// (an appended file cut back to its old length, a new file removed, an emptied file refilled from
// its copy). The private copy is synced and read back (its length and checksum) before the file's
// first byte changes; a copy that does not come back whole refuses the overwrite (NoRoomForCopy),
// the file untouched. Against a kill, a run in place is noted in the run-notes folder before its
// first byte (the file's name, device, inode, birth time and generation, old length, and before
// each write the lengths it may leave with a checksum of the run's bytes up to each), and the next
// start (RecoverRuns) does what Abandon would have done, but only to that very file holding, after
// its old length, exactly the run's own bytes; another writer's bytes are never cut. Any other file
// is left as it is, its private copy kept where the user finds it, and said so. A kill stops a
// write only between pages of the file, so each write's note holds the checksum at every page
// boundary it crosses as well. A new file is noted before it is made. A companion's folder is noted instead (tempfiles::NoteDestination):
// the next start removes a companion that a killed run left there.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>
#include <sys/types.h>

#include "platform/tempfiles/TempFiles.h"

namespace qv {

struct Reach;

class TLineFile {
public:
    enum class Mode { Create, Append };

    TLineFile() = default;
    // An open file that was neither committed nor abandoned is abandoned.
    ~TLineFile();
    TLineFile(const TLineFile&) = delete;
    TLineFile& operator=(const TLineFile&) = delete;

    // Create: a new file, or the file emptied. Append: after the existing file's contents, or a new
    // file when there is none. Only a regular file is opened. False (nothing changed) when the file
    // cannot be opened or noted; errno tells why, and Busy() whether another output writes it.
    bool Open(const std::filesystem::path& file, Mode mode);
    bool IsOpen() const { return fd_ >= 0; }
    const std::filesystem::path& File() const { return file_; }
    // The last Open was refused because another output (of this program or another) writes the file.
    bool Busy() const { return busy_; }

    // Adds line and CR LF. False once a write has failed (later lines are dropped).
    bool WriteLine(std::string_view line);
    // Writes what is buffered, syncs it and keeps it: the companion renamed over the file and the
    // folder synced, or the file written in place synced and its note dropped. False on any
    // failure; the file is then abandoned.
    bool Commit();
    // Closes without keeping anything written since Open; the file is as it was.
    void Abandon();
    bool Failed() const { return failed_; }
    std::int64_t LinesWritten() const { return lines_; }

    // Why the last Open or run failed, beyond errno.
    enum class Problem {
        None,
        NoRoomForCopy,  // the overwrite was refused: the private copy did not fit; the file is untouched
        LeftAsIs,       // another writer wrote the file during the run: the run is not cut out of it
        NotPutBack,     // the old contents could not be put back (the next start tries again)
    };
    Problem LastProblem() const { return problem_; }
    // LeftAsIs, NotPutBack: where the old contents are kept (empty: nowhere, as for an append).
    const std::filesystem::path& KeptCopy() const { return kept_; }

    // The folder of the run notes (made 0700 when first used) and of the private copies; empty, the
    // default: runs are not noted, and a private copy goes into the private working folder.
    // Returns the folder it replaces.
    static std::filesystem::path SetRunNotes(std::filesystem::path folder);

    // What the next start did with a run that a kill left noted.
    struct Recovered {
        enum Outcome {
            CutBack,   // an appended file: its old length again
            Removed,   // a file the run made: gone again
            Restored,  // an emptied file: its old contents again
            Left,      // the file changed (or went) since the run: left as it is
            Failed,    // it could not be put back; the note stays for the next start
            InUse,     // another program holds the file locked; the note stays for the next start
            Damaged,   // the note cannot be read whole: the file is left as it is
            OtherHost, // the note names another machine (or this one under its former name): left
        };
        std::filesystem::path file;
        Outcome outcome;
        // Left, Failed, Damaged, OtherHost: where the file's old contents are kept, when a copy of
        // them was made (beside the file or in the documents folder; Failed: in the notes folder).
        std::filesystem::path kept;
        std::string host;  // OtherHost: the machine the note names
    };
    // Puts back the files of the runs noted in folder whose process is gone, and drops their notes.
    static std::vector<Recovered> RecoverRuns(const std::filesystem::path& folder);

private:
    enum class Way { Companion, Append, New, Overwrite };

    bool OpenAppend(const std::filesystem::path& name);
    bool OpenCreate(const std::filesystem::path& name);
    bool OpenCompanion(const std::filesystem::path& name, const struct stat& st);
    bool OpenOverwrite(const std::filesystem::path& name);
    // Takes fd (a file opened for writing) as this run's: checks, claims and locks it.
    bool Take(int fd);
    bool NotePending(const std::filesystem::path& name);
    bool BeginInPlace(Way way, const std::filesystem::path& name);
    bool WriteNote();
    bool Flush();
    bool PutBack();
    void Refuse(int error);
    void DropRun();
    void Close();
    void Reset();

    std::filesystem::path file_;    // the name given
    std::filesystem::path target_;  // a companion's file, or the file a new run made (removed on Abandon)
    std::filesystem::path temp_;    // the companion written, renamed at Commit
    std::filesystem::path copy_;    // Overwrite: the private copy of the old contents
    std::filesystem::path note_;    // the run's note
    std::filesystem::path noted_;   // the file as its note names it
    std::unique_ptr<tempfiles::DestinationNote> folderNote_;  // the companion's folder, while it is there
    Way way_ = Way::Append;
    int fd_ = -1;      // what is written
    int lockFd_ = -1;  // Companion: the file replaced, locked
    int noteFd_ = -1;
    dev_t dev_ = 0;
    ino_t ino_ = 0;
    std::string born_, generation_;  // the file's birth time and generation ("-": not known)
    std::string copySum_;            // Overwrite: the checksum of the copy, read back
    unsigned long long copyDev_ = 0, copyIno_ = 0;
    bool pending_ = false;           // New: noted, not made yet
    bool emptied_ = false;           // Overwrite: the file was emptied
    std::shared_ptr<Reach> reach_;  // in place: the length and checksum the writes so far leave
    Problem problem_ = Problem::None;
    std::filesystem::path kept_;
    bool claimed_ = false;
    off_t oldLength_ = 0;
    std::string buffer_;
    bool failed_ = false;
    bool busy_ = false;
    std::int64_t lines_ = 0;
};

}  // namespace qv
