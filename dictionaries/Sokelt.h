// The program's binding of the address-code library Sokelt.so: one library for the whole program
// under a reference count, and the lookup that completes an address record with readings and a
// position.
//
// Result codes: 0 loaded (or already counted), 101 the library could not be loaded, 102 it lacks
// SOKELTAdrs, 103 a lookup while it is not loaded; otherwise the lookup passes the library's code
// through (0 found).
//
// Only the load that raises the count from 0 loads: later loads answer 0 even when that load
// failed, and their lookups then answer 103. Pair every LoadSokelt with one FreeSokelt, except
// where a holder keeps its reference only when the load succeeded.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "outside/Sokelt/SokeltApi.h"

namespace qv {

using sokelt::TSokeltRecord;

enum : std::int32_t {
    kSokeltLoaded = 0,
    kSokeltLoadFailed = 101,
    kSokeltMissingExport = 102,
    kSokeltNotLoaded = 103,
};

inline constexpr const char* kSokeltLibraryFile = "Sokelt.so";

// folder: the program folder when empty.
std::int32_t LoadSokelt(const std::string& folder);
void FreeSokelt();
// code: 11 characters; rec is zero-filled before the call.
std::int32_t SokeltLookup(std::string_view code, TSokeltRecord& rec, const std::string& dicFolder);

// The 11-character lookup key of an address: the JIS code followed by the kajo code, filled up
// with "0" on the right (and cut at 11).
std::string SokeltKey(std::string_view jisCode, std::string_view kajoCode);

// Completion of a dictionary wrapper's record: takes and gives back one reference around the
// lookup. True with rec filled when the lookup found the code.
bool SokeltComplete(const std::string& dllFolder, const std::string& dicFolder, std::string_view jisCode,
                    std::string_view kajoCode, TSokeltRecord& rec);

// Takes over a found record into an address record of the wrappers: with texts, the postal code
// (formatted), prefecture, city and town (town followed by chome) with their readings; always the
// position.
template <typename Record>
void ApplySokelt(Record& r, const TSokeltRecord& s, bool texts);

}  // namespace qv

#include "dictionaries/SokeltApply.h"
