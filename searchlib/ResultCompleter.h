// Completes a telephone search result: the hyphenated number (Hyphenation.h, with the DBHYP and
// DBHYPADD of the dictionary folder) and the address texts of the entry's address code
// (AddressCodes.h, with its dbmtad.dat).
#pragma once

#include "searchlib/Hyphenation.h"
#include "searchlib/include/ZelmotRecords.h"

#include <cstddef>
#include <string_view>

namespace zelmot {

class TResultCompleter {
public:
    // today gives the date on which DBHYPADD records take effect: the UTC date unless a test
    // fixes one.
    explicit TResultCompleter(DateSource today = CurrentUtcDate) : today_(today) {}

    // Writes the number hyphenated, or on any code but kHyphenated the number as given, into
    // dest (zero-filled first; the text is cut to leave its terminating zero). The folder ends in
    // a path delimiter: the file names are joined to it directly. Gives the hyphenation's code.
    int CompleteTel(std::string_view number, char* dest, std::size_t destSize, std::string_view folder);
    // The same with DBHYP reached through table (read once by a caller that completes many results).
    int CompleteTel(std::string_view number, char* dest, std::size_t destSize, std::string_view folder,
                    THyphenLookup& table);

    // Copies postal code, names, readings and position of the address code into the result, each
    // text zero-filled and cut to the size the result keeps of it. A code that is not found leaves
    // the result as it was. The dictionary's answers are kept between calls while dbmtad.dat stays
    // the same (FileCache.h).
    void CompleteAddress(std::string_view code, TTelSearchResult* result, std::string_view folder);

    int LastCode() const { return lastCode_; }

private:
    int Complete(std::string_view number, char* dest, std::size_t destSize, std::string_view folder,
                 THyphenLookup* table);

    DateSource today_;
    int lastCode_ = kNotHyphenated;
};

}  // namespace zelmot
