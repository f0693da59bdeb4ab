// Every dictionary written from one address master (formats in FORMAT.md beside this file): the
// master file itself, the search library's dbmtad.dat and DBHYP, the hyphenation library's
// Vornek.dic, the data files of the dictionary libraries Pamuro, Lunaro, Mebrix, Koduna, Tirvane
// and Sokelt, and the name dictionary of Tessaly.
#pragma once

#include "tools/addressmaster/AddressMaster.h"

#include <filesystem>
#include <string>
#include <vector>

namespace qv::addressmaster {

// A surname (kind 'S') or given name ('M') with its reading (half-width katakana) and its written
// form, CP932.
struct NameEntry {
    char kind = 'S';
    std::string reading;
    std::string name;
    long cost = 0;
};
// The widths of the name library's item: reading and written form in 12 bytes each, a zero
// included.
inline constexpr std::size_t kNameReadingBytes = 11, kNameBytes = 11;

struct NameCounts {
    std::size_t read = 0, kept = 0;
};
// The surname and given-name entries of the IPA dictionary (Noun.name.csv converted to UTF-8),
// those that fit the item's widths, once each, ascending by kind, reading and cost.
std::vector<NameEntry> ReadNameEntries(const std::filesystem::path& csv, NameCounts* counts = nullptr);

// The data files of the dictionary libraries and the libraries that read them.
struct StandInFile {
    const char* library;
    const char* file;
    const char* records;  // the record kinds it holds, in the order they come
};
const std::vector<StandInFile>& StandInFiles();

// Writes every dictionary into folder (created when missing), each file whole or not at all.
// The master must pass CheckMaster. Throws MasterError (and the dictionary writer's errors).
void WriteAllDictionaries(const Master& master, const std::vector<NameEntry>& names, const std::filesystem::path& folder);

// Writes the data files of the dictionary libraries alone (StandInFiles), for a folder whose
// search-library dictionaries come from elsewhere. Throws as WriteAllDictionaries.
void WriteLibraryDictionaries(const Master& master, const std::filesystem::path& folder);

// Reads back each dictionary library's file written into folder and compares its answer for every
// address code and postal code with what folder/dbmtad.dat says for the same code. Returns the
// faults (empty when all agree).
std::vector<std::string> CheckAgreement(const std::filesystem::path& folder);

}  // namespace qv::addressmaster
