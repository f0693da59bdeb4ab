// The rewriting of telephone numbers that were valid before the number changes: the old mobile and
// pager prefixes, the old Osaka numbers without their third digit and the old area code 0720.
// The text import applies it to every number it reads; the maintenance tools reuse it.
#pragma once

#include <string>
#include <string_view>

#include "platform/table/DateTime.h"

namespace qv {

// Digits only. 010/020/030/040/080 → 09x, 050/060 → 07x (x the second digit); a number of fewer
// than ten digits beginning 06 → 066. Numbers of 3 digits or fewer, or of more than 10, stay.
std::string RewriteOldNumber(std::string_view number);
// 0720 → 0728 for numbers of more than 4 digits, once today is 1 January 2000 or later.
std::string RewriteOldAreaCode(std::string_view number, TDateTime today);
// Both rewrites in turn, each result cut to maxDigits.
std::string RewriteOldTelNumber(std::string_view number, TDateTime today, std::size_t maxDigits = 13);

}  // namespace qv
