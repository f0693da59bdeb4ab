// Directory entries from a hand-made TSV file, for small fixtures.
//
// File format (UTF-8, one entry per line, fields separated by one tab, no quoting):
// - Lines that begin with "#" and empty lines are ignored; a UTF-8 byte-order mark and line ends
//   of "\r\n" are accepted.
// - The first other line is the header: the names of the columns, in any order, each once.
//   Required: tel, area, month, name. Optional (default): kind (0), form (0), reading (empty),
//   address (empty), detail (empty), category (none).
// - Every following line has one field per column.
//
//   column   content                                            example
//   tel      9 or 10 digits, "0" then a digit 1-9, no hyphens   0312345678
//   kind     telephone kind: 0 line, 1 fax, 2 both, 3 main      0
//   area     11-character area code                             13101001001
//   form     legal-form code 0-15 (1 （株） before the name,    1
//            2 after it, ... 14 （社） after it)
//   month    month of first publication, YYYYMM                 202401
//   name     company name, full-width only, at most 56 chars    山田商事
//   reading  reading of the name, half-width only               ﾔﾏﾀﾞｼｮｳｼﾞ
//   address  the address after the prefecture, full-width only 千代田区丸の内一丁目２－３
//   detail   house number and building, full-width only         丸の内ビル１Ｆ
//   category business sub-categories (main x 1000 + sub)         13001,18002
//            separated by ","; the entry is written into each
//            one's folder as well as the data root
//
// Texts are stored as CP932, so a character CP932 lacks is refused. Every line is checked as it is
// read (CheckEntry); an error names the line and the column.
#pragma once

#include "tools/dirwriter/DirectoryEntry.h"

#include <filesystem>
#include <istream>
#include <vector>

namespace qv::dirwriter {

// Throws DirWriterError ("line 7: name: ...").
std::vector<DirectoryEntry> ReadTsv(std::istream& in);
std::vector<DirectoryEntry> ReadTsvFile(const std::filesystem::path& path);

}  // namespace qv::dirwriter
