// One address book as the folder scan lists it. The scan that fills the list, with its pending
// renames and deletions, lives with the book folders; the record is here because the program-wide
// list of books (ProgramGlobals::gAdrsFolders) is declared with the other globals.
#pragma once

#include <cstdint>
#include <string>

namespace qv {

struct TAdrsFolderInfo {
    enum : std::uint8_t { Normal = 0, DeletePending = 1, RenamePending = 2 };

    std::string Name;    // the name shown for the book (CP932); empty while its deletion is pending
    std::string Folder;  // the book's folder under gAdrsPath: one path component (UTF-8)
    std::uint8_t State = Normal;
};

}  // namespace qv
