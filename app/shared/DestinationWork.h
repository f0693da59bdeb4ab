// A backup or an export writes into a folder the user chose, each file under a temporary name
// (TempFiles.h) until it is whole. A run that is killed leaves them there, out of reach of the
// start's removal of temporaries, which looks at the program's own folders only. So a run first
// removes the temporaries of dead processes from its destination, and notes the destination in the
// settings file while it works; the next start removes those of every folder still noted (a run
// that was killed) and forgets them.
//
// Quvarn215.ini, section DESTINATION WORK: Count, and keys "1" .. Count, each "<depth> <folder>"
// (depth: the folder levels below the folder that the run writes into; the folder CP932, with a
// trailing '/'). A folder that CP932 cannot spell, or a settings file that cannot be read, is
// swept but not noted. Works of this process on one folder share its note: the first notes it, the
// last forgets it. The settings file is written only when a note comes or goes.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/LineFile.h"
#include "platform/RunRecovery.h"

namespace qv {

class TDestinationWork {
public:
    TDestinationWork(const std::filesystem::path& folder, int depth);
    ~TDestinationWork();
    TDestinationWork(const TDestinationWork&) = delete;
    TDestinationWork& operator=(const TDestinationWork&) = delete;

private:
    std::string note_;  // the note this work holds; empty when none
};

// The start's part, once the run is let in (after the start-up password): the noted folders swept
// and forgotten. The number of files and folders removed.
std::size_t SweepNotedDestinations();

// Fills the lower floors' seam (tempfiles::NoteDestination) with works of this kind, so that a
// line file, or anything else that writes a temporary into a folder of the user's, notes it
// without its caller's asking. A work that ends off the interface thread (the search worker's
// output) leaves its note to be forgotten there, where the settings file is written. And gives
// the line files their run notes' folder (RunNotesFolder), so that an output written in place
// notes its run there.
void InstallDestinationNotes();

// OutputRuns/ in the app-data folder: the notes of the line files written in place, and the private
// copies of files emptied for an overwrite. Empty without an app-data folder.
std::filesystem::path RunNotesFolder();
// The start's part for them, beside the sweep: the files of the runs a kill left put back, each
// told through tell before its note goes (none: taken as told).
std::vector<RecoveredRun> RecoverNotedRuns(const RunTeller& tell = {});
// Tells of a file of a killed run: put back, or left as it is (and why), naming where its old
// contents are kept.
void TellRunLeft(const RecoveredRun& run);
// The start's part: RecoverNotedRuns, each run told (TellRunLeft) before its note goes, so that a
// start stopped before it tells leaves the run to be told by the next.
void TellRunsLeft();

}  // namespace qv
