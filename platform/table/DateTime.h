// Date-times as the stored records know them: a double counting days since 30 December 1899, the
// fraction being the time of day (so 1.5 is 31 December 1899, 12:00). Local time, as the user sees it.
#pragma once

#include <ctime>

namespace qv {

using TDateTime = double;

// The current local date and time, to the millisecond.
TDateTime NowDateTime();

// From and to calendar parts (local time). EncodeDateTime does not check its arguments.
TDateTime EncodeDateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                         int millisecond = 0);
void DecodeDateTime(TDateTime value, int& year, int& month, int& day, int& hour, int& minute, int& second,
                    int& millisecond);

}  // namespace qv
