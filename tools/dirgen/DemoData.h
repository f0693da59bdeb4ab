// The demo directory for a machine without the product disc.
//
// The program finds the directory data on the disc, or in the folder that the settings file's
// override (section "HIDDEN PARAMETER", key "Path") names as the disc's root; the data lie in that
// folder's Quvarn215/. EnsureDemoData makes such a folder of its own:
//
//   <app-data folder>/DemoDisc/Quvarn215/   the demo profile's directory data
//   <program folder>/Dic/                   its dictionaries and the category file dbctgry.dat
//   <app-data folder>/Quvarn215.ini         HIDDEN PARAMETER / Path = <app-data folder>/DemoDisc
//
// It never changes what exists: the data are written only when the override is not set (or names
// the demo folder) and the demo folder has no data yet; a dictionary file only when it is missing;
// the override only when the key is absent, so an administrator's own setting stays as it is.
// The one exception is the demo's own data when the places they were made from have changed (an
// address master was built since): DemoDisc/Places.txt names the places, and demo data of other
// places are written anew, with each dictionary whose bytes differ, so directory and dictionaries
// agree.
//
// Everything of a user's own goes into his data folder: the program folder, which every user of the
// machine shares, is written only where it lacks a dictionary (the same for every user), so a user
// who may not write it gets demo data of his own from a program folder that holds them. The data
// are written aside first and come into place only once the dictionaries are there: a run that
// fails leaves no demo folder.
#pragma once

#include "tools/dirgen/Profiles.h"
#include "tools/sampledata/ScaledPlaces.h"

#include <filesystem>
#include <ostream>

namespace qv::dirgen {

struct DemoDataResult {
    bool wroteDirectory = false;
    int wroteDictionaries = 0;  // files written into Dic/
    bool setOverride = false;
};

// Throws std::runtime_error when something cannot be written (the message names what and why).
// places replaces the profile's places when given; source names them (one line of text).
DemoDataResult EnsureDemoData(const Profile& profile, const std::filesystem::path& appData,
                              const std::filesystem::path& programFolder, std::ostream& log,
                              const sampledata::PlaceSet* places = nullptr, const std::string& source = "sample places");

}  // namespace qv::dirgen
