// The business categories of the sample directory and the category file dbctgry.dat.
//
// The directory disc holds 72 sub-categories under the main categories 13 to 18, each a folder
// named by its five-digit code (main x 1000 + sub: 13001 ... 18042) with the area files of its
// entries. The category search lists them from dbctgry.dat in the program's dictionary folder:
//
//   dbctgry.dat   CP932 text, one sub-category per line, "\r\n" after each line:
//                 main code,sub code,main name,sub name
//                 (decimal codes, no blanks, no quotes; names are double-byte text without commas)
//
// Lines are in code order, so each main category is one run of lines and is listed once.
#pragma once

#include <cstddef>
#include <filesystem>
#include <span>
#include <string>

namespace qv::dirgen {

struct Category {
    int main = 0;              // 13-18
    int sub = 0;               // 1-42
    const char* mainName;      // UTF-8
    const char* subName;       // UTF-8
    const char* word;          // UTF-8: the word companies of the category put in their names
    const char* wordKana;      // UTF-8 half-width reading of the word
    int weight;                // relative number of entries (the disc's folder sizes in KB)
    int Code() const { return main * 1000 + sub; }
};

// The 72 sub-categories in code order.
std::span<const Category> Categories();

// "13001" for code 13001: the name of the category's folder under the data root.
std::string CategoryFolderName(int code);

// The text of dbctgry.dat (CP932).
std::string CategoryFileText();

// Writes dbctgry.dat into folder (temporary file and rename). Throws dirwriter::DirWriterError.
void WriteCategoryFile(const std::filesystem::path& folder);

}  // namespace qv::dirgen
