// The data of the search benchmark: a generated profile on disk and the same entries in one SQLite
// table, made when absent and kept for later runs.
//
//   <folder>/<profile>/Quvarn215/   directory data (tools/dirgen)
//   <folder>/<profile>/Dic/         its dictionaries
//   <folder>/<profile>/entries.sqlite
//
// The SQLite table holds what the area count's filters look at, one row per entry whose number is
// not on the masked-number list (the library leaves those out too):
//
//   CREATE TABLE e(number INTEGER, area TEXT, kind INTEGER, form INTEGER, month INTEGER, nname BLOB)
//   number  the stored value of the telephone number (digits after the leading zero)
//   area    the 11-character address code         kind, form  telephone kind, legal-form code
//   month   first publication, YYYYMM as a number
//   nname   the name as the search normalises it (CP932): what one keyword is looked for in, and
//           where the legal-form affix is looked for; several keywords are looked for in it with
//           the entry's legal-form affix put around it (AffixedNameSql), so each text is stored once
//
// with an index on number and one on area (which covers a count by area).
#pragma once

#include "tools/dirgen/Profiles.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace qv::bench {

struct ProfileData {
    std::filesystem::path dataRoot;  // ends without "/"
    std::filesystem::path dicFolder;
    std::filesystem::path database;  // empty when not asked for
};

// Writes the profile's directory and dictionaries when its data root is absent, and, when
// withDatabase, its SQLite table when absent. Progress goes to stderr. Throws std::runtime_error.
ProfileData EnsureProfileData(const dirgen::Profile& profile, const std::filesystem::path& folder, bool withDatabase);

// The name as the area search compares it: half-width characters made full-width, other single
// bytes dropped, small kana made large (ヶ ケ, ヵ カ), at most 124 bytes of which the first 100
// replace the text's first 100.
std::string NormaliseName(const std::string& name);

// An SQL expression of the table's row: nname with the legal-form affix of its form put around it,
// as the search puts it around a name for several keywords.
std::string AffixedNameSql();

}  // namespace qv::bench
