// A small address master for the seeds of the address targets, written through the project's own
// writers: the master file and every dictionary made from it, and the conversion libraries' data.
#pragma once

#include <filesystem>

namespace qv::fuzz {

// Writes AddressMaster.txt and the dictionaries of a master of two prefectures into folder.
void WriteSeedDictionaries(const std::filesystem::path& folder);

// Writes Hurmida.dat and Selvarn.dat from the dictionaries of dicFolder into folder.
void WriteSeedConversionData(const std::filesystem::path& dicFolder, const std::filesystem::path& folder);

}  // namespace qv::fuzz
