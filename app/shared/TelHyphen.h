// The telephone-hyphenation library Vornek.so, bound once per run with a load count: the hidden
// main form holds one count for the whole run, and the dictionary wrappers load and free around
// their own work, which only moves the count.
//
// Result codes: 0 success, 11 the library could not be loaded, 12 it has no GetHyphen, 13 a
// lookup while no library is loaded. A failed load is remembered for the run: later loads answer
// the same code at once, without another message.
#pragma once

#include <string>
#include <string_view>

namespace qv {

enum : int {
    kHyphenDllOk = 0,
    kHyphenDllLoadFailed = 11,
    kHyphenDllNoFunction = 12,
    kHyphenDllNotLoaded = 13,
};

// Counts the call; the first loads Vornek.so from dllFolder and remembers dicFolder (both folders;
// a trailing '/' is optional). A failure is reported once in a message box.
int LoadHyphenDll(const std::string& dllFolder, const std::string& dicFolder);

// Lowers the count; the last one frees the library. Pair each LoadHyphenDll with one call,
// whatever its result.
void FreeHyphenDll();

// Replaces tel by its hyphenated form when the library gives one (result 0); otherwise tel stays
// and the library's result, or 13, is returned. An empty dicFolder means the remembered one.
// Safe from worker threads.
int GetTelHyphen(std::string& tel, std::string_view dicFolder);

// The display form of a telephone or fax number: trimmed, and hyphenated when the library is
// loaded and gives a form. Safe from worker threads.
std::string FormatTelHyphen(std::string_view tel, std::string_view dicFolder);

// Frees the library and forgets the count, the folder and a remembered failure (the end of the
// run; tests).
void FinalizeHyphenDll();

}  // namespace qv
