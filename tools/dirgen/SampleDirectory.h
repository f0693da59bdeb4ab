// Writing a generated directory as the product disc holds it, and the dictionaries that go with it.
//
//   data root (the disc's Quvarn215/ folder)
//     the 17 common files: corpai1-3, corpam, corpbi1-2, corpbm, corpci1-2, corpcm, corpfti1-2,
//     corpftm, corpkm, corpti1-2, corptm; with them the fax area files corpfai1-3, corpfam
//     13001/ ... 18042/   the 72 category folders, each corpai1-3 and corpam of its entries
//   dictionary folder (the program's Dic/)
//     dbmtad.dat, DBHYP, DBHYPADD, Dbzormsk, dbctgry.dat, Morvask.dat (the station library's)
//
// The hand-made profiles write the same dbmtad.dat and DBHYP as the program's sample
// dictionaries; the whole-country profiles write those of the grown place set. The data root is
// written into a temporary folder beside it and renamed into place when complete, so a data root
// that exists is whole.
#pragma once

#include "tools/dirgen/Profiles.h"
#include "tools/sampledata/ScaledPlaces.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace qv::dirgen {

struct WrittenDirectory {
    std::size_t entries = 0;
    std::size_t files = 0;         // directory data files
    std::uintmax_t masterBytes = 0;  // size of the root's corpam
};

// Writes the dictionaries of the profile into folder (created when missing): each file whole or
// not at all. Throws std::runtime_error (the dictionary and directory writers' errors).
// places, when given, replaces the profile's own place set (as in Generate).
void WriteDictionaries(const Profile& profile, const std::vector<std::string>& maskedNumbers,
                       const std::filesystem::path& folder, const sampledata::PlaceSet* places = nullptr);

// Generates the profile and writes its dictionaries into dicFolder, then its directory data into
// dataRoot, which must not exist yet. Throws std::runtime_error; a failed run leaves no data root.
WrittenDirectory WriteSampleDirectory(const Profile& profile, std::uint64_t seed, const std::filesystem::path& dataRoot,
                                      const std::filesystem::path& dicFolder,
                                      const sampledata::PlaceSet* places = nullptr);

}  // namespace qv::dirgen
