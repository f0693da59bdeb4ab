// Date-times as the stored records know them: a double counting days since 30 December 1899, the
// fraction being the time of day (so 1.5 is 31 December 1899, 12:00). Local time, as the user sees it.
#pragma once

#include <ctime>

namespace qv {

using TDateTime = double;

// The current local date and time, to the millisecond.
TDateTime NowDateTime();

// The stored values that are dates: 1 January 0001 to 31 December 9999, as the stored format
// knows them. Anything else (a value a damaged or foreign file holds, not a number) is no date.
inline constexpr TDateTime kMinDateTime = -693593.0;
inline constexpr TDateTime kMaxDateTime = 2958466.0;  // 10000-01-01, not included
bool IsValidDateTime(TDateTime value);

// From and to calendar parts (local time). EncodeDateTime does not check its arguments;
// DecodeDateTime gives all parts 0 for a value that is no date.
TDateTime EncodeDateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                         int millisecond = 0);
void DecodeDateTime(TDateTime value, int& year, int& month, int& day, int& hour, int& minute, int& second,
                    int& millisecond);

}  // namespace qv
