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
// first byte, and a new file before it is made (RunNote.h), with the change time the run gives the
// file (a new file's folder) first, which no copy of its disk from before shows, and holds its note
// and its copy locked while it lives, from before any start can see them; a lock it cannot take
// stops the run before the file changes. The marked change time, the note and then the copy's name
// (the copy is named only once its note is) are on their disks before the file changes, so that a
// disk that stops there keeps what the start needs. The next start (RecoverRuns, RunRecovery.h) puts back what
// the run left through the same put-back as Abandon, but only to that very file holding, after its
// old length, exactly the run's own bytes; another writer's bytes are never cut. Any other file is left as it
// is, its private copy kept where the user finds it, and said so. A companion's folder is noted instead
// (tempfiles::NoteDestination): the next start removes a companion that a killed run left there.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>
#include <sys/types.h>

#include "platform/Folders.h"
#include "platform/NotedWrite.h"
#include "platform/tempfiles/FdIo.h"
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
    // file when there is none. Only a regular file is opened. False (nothing changed) when the file
    // cannot be opened or noted; errno tells why, and Busy() whether another output writes it.
    bool Open(const std::filesystem::path& file, Mode mode);
    bool IsOpen() const { return r_.fd.Valid(); }
    const std::filesystem::path& File() const { return r_.file; }
    // The last Open was refused because another output (of this program or another) writes the file.
    bool Busy() const { return r_.busy; }

    // Adds line and CR LF. False once a write has failed (later lines are dropped).
    bool WriteLine(std::string_view line);
    // Writes what is buffered, syncs it and keeps it: the companion renamed over the file and the
    // folder synced, or the file written in place synced and its note dropped. False on any
    // failure; the file is then abandoned.
    bool Commit();
    // Closes without keeping anything written since Open; the file is as it was.
    void Abandon();
    bool Failed() const { return r_.failed; }
    std::int64_t LinesWritten() const { return r_.lines; }

    // Why the last Open or run failed, beyond errno.
    enum class Problem {
        None,
        NoRoomForCopy,  // the overwrite was refused: the private copy did not fit; the file is untouched
        LeftAsIs,       // another writer wrote the file during the run: the run is not cut out of it
        NotPutBack,     // the old contents could not be put back (the next start tries again)
        NotTakenOut,    // the run's bytes could not be taken out (an append-only file): see RunStart
        NoRoom,         // a write found the disk full (or the file at its size limit): the file is as it was
    };
    Problem LastProblem() const { return r_.problem; }
    // LeftAsIs, NotPutBack: where the old contents are kept (empty: nowhere, as for an append).
    const std::filesystem::path& KeptCopy() const { return r_.kept; }
    // NotTakenOut: the run's bytes follow this many bytes of the file.
    std::int64_t RunStart() const { return r_.note.base; }

    // The folder of the run notes and of the private copies (MakeRunNotes before each noted run);
    // empty, the default: runs are not noted, and a private copy goes into the private working
    // folder. Returns the folder it replaces.
    static std::filesystem::path SetRunNotes(std::filesystem::path folder);
    // The run-notes folder made when missing and private, usable only when no other user can change
    // it (folders::OwnFolder, the folder alone the user's own): as each noted run finds it, and as
    // the start checks it before anything is written there. held: as OwnFolder's.
    static folders::FolderCheck MakeRunNotes(const std::filesystem::path& folder, UniqueFd* held = nullptr);

private:
    bool OpenAppend(const std::filesystem::path& name);
    bool OpenCreate(const std::filesystem::path& name);
    bool OpenCompanion(const std::filesystem::path& name, const struct stat& st);
    bool OpenOverwrite(const std::filesystem::path& name);
    // Takes fd (a file opened for writing) as this run's: checks, claims and locks it.
    bool Take(int fd);
    bool NotePending(const std::filesystem::path& name);
    bool BeginInPlace(RunKind kind, const std::filesystem::path& name);
    bool OpenNotes();
    bool WriteNote();
    bool Flush();
    bool PutBack();
    void Refuse(int error);
    // A write, a sync or a close of the run failed (errno tells why): the run has failed.
    void WriteFailed();
    void DropRun();
    void Close();

    // One run, from Open to its end; a new Open starts from a new one.
    struct Run {
        std::filesystem::path file;    // the name given
        std::filesystem::path target;  // a companion's file
        std::filesystem::path temp;    // the companion written, renamed at Commit
        std::unique_ptr<tempfiles::DestinationNote> folderNote;  // the companion's folder, while it is there
        RunNote note;                  // the kind of run; in place: what its note says
        std::filesystem::path notes;   // the run-notes folder (or the private copy's folder)
        std::string noteName;          // the note's name there ("": not noted)
        std::string copyName;          // Overwrite: the private copy's name there
        std::string copyTemp;          // its temporary name, until its note is in place ("": named)
        dev_t claimDev = 0;            // the file claimed in this process, while claimed
        ino_t claimIno = 0;
        UniqueFd fd;       // what is written
        UniqueFd lockFd;   // Companion: the file replaced, locked
        UniqueFd noteFd;   // the note, locked while the run lives
        UniqueFd copyFd;   // Overwrite: the private copy, locked likewise
        UniqueFd notesFd;  // the folder of notes
        Reach reach;       // in place: the length and checksum the writes so far leave
        Problem problem = Problem::None;
        std::filesystem::path kept;
        bool claimed = false;
        std::string buffer;
        bool failed = false;
        bool busy = false;
        std::int64_t lines = 0;
    };
    Run r_;
};

}  // namespace qv
