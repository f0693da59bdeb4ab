// The next start's repair of the runs a kill left (RecoverRuns): it acts only on what it can prove.
//
// A note is obeyed only when it is the user's own private file (regular, 0600, one link) and reads
// whole (RunNote.h); the file it names only when that is the very file the run wrote (its disk by
// its lasting name, its inode, birth time and generation), on this machine (its whole host name
// and machine id), and no other program holds it. A file on another disk than the note's is out of
// reach, not changed: the note stays until its disk is back (a disk named by its device number alone
// cannot be told from another, and its file counts as changed: DiskId.h). A note the start cannot trust (another
// user's, another's to write, damaged, a link or a folder in its place) chooses nothing: no path, no
// name and no file is taken from it; it is told once, by its own name, and only its own private copy (the user's,
// 0600, one link, bearing its name) is kept, in the documents folder. A copy under a trusted note
// refills the file only where its checksum proves it; another is told and kept once. Another user's
// files are never moved, copied or opened. A notes folder that cannot be written is left as it is.
// The run's files are found by their names inside the opened notes folder, however its path is
// spelled.
#pragma once

#include <filesystem>
#include <vector>

#include "platform/RunRepair.h"

namespace qv {

// Puts back the files of the runs noted in folder whose lock no one holds, and drops their notes;
// then removes the private copies no note names and no run holds.
std::vector<RecoveredRun> RecoverRuns(const std::filesystem::path& folder);

}  // namespace qv
