// The program's binding of the search library Zelmot17.so: one library for the whole program,
// loaded by file name from a folder the caller gives and kept under a reference count, and four
// wrappers that prepare the caller's records, call the library and pass its code through.
//
// Result codes of the binding (the library's own codes, ZelmotRecords.h, pass through unchanged):
//   0    loaded, or already loaded
//   101  the library file could not be loaded
//   102  the library lacks one of the functions the program binds (it is released again)
//   103  a wrapper was called while the library is not loaded
//   104  a folder of the condition record does not fit its field with its final "/"
//
// Pair every LoadZelmot17 with one FreeZelmot17, whatever it answered: a failed load keeps its
// count too, and the next load after the count has gone back to 0 tries the file again.
//
// Threads: the search workers, the entry editor and the dictionary dialog call the wrappers from
// several threads at once; the library is reentrant (searchlib/FORMAT.md). The binding's own state
// is locked only for as long as it takes to read or change it, never around a call into the
// library, so a telephone lookup never waits behind a long area scan. A free while a call is
// running takes effect for later calls; the running one keeps the library until it returns.
#pragma once

#include <cstdint>
#include <string>

#include "searchlib/include/ZelmotRecords.h"

namespace qv {

enum : std::int32_t {
    kZelmotLoaded = 0,
    kZelmotLoadFailed = 101,
    kZelmotMissingExport = 102,
    kZelmotNotLoaded = 103,
    kZelmotFolderTooLong = 104,
};

// The library's file name in the program folder.
inline constexpr const char* kZelmotLibraryFile = "Zelmot17.so";

// Takes one reference and makes sure Zelmot17.so is loaded from folder (normally the program
// folder). Failures are shown in the application's message box. 0, 101 or 102.
std::int32_t LoadZelmot17(const std::string& folder);

// Gives one reference back; the last one releases the library. Extra calls do nothing.
void FreeZelmot17();

// Each wrapper: 103 when the library is not loaded and 104 when a folder is too long, both with
// nothing touched; otherwise the request's DataPath and DicPath are trimmed of blanks and control
// characters and end in one "/" (written back into the request), the outputs are cleared, and
// the library's code is returned.

// corp_search_tel: results is kTelResultSlots records, all cleared; count set to 0 first.
std::int32_t CorpSearchTel(TTelSearchRequest& request, TTelSearchResult* results, std::int32_t& count);

// corp_search_tel_one: the one record cleared first.
std::int32_t CorpSearchTelOne(TTelSearchRequest& request, TTelSearchResult& result, std::int32_t index);

// corp_search_area: rows is request.MaxCount rows, all cleared; count set to 0 first. The cursor
// goes in as the caller keeps it (a zero-filled one starts the area).
std::int32_t CorpSearchArea(TAreaSearchRequest& request, TAreaSearchRow* rows, std::int32_t& count,
                            TAreaSearchCursor& cursor, std::int32_t interval, TSearchProgressFunc progress);

// corp_search_area_count: count set to 0 first.
std::int32_t CorpSearchAreaCount(TAreaSearchRequest& request, std::int32_t& count, std::int32_t interval,
                                 TSearchProgressFunc progress);

}  // namespace qv
