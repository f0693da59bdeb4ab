/*
 * Converts between calendar parts and the stored day number by way of a day count from 1970,
 * shifted by kUnixEpochDays. The sign needs care in both directions: below zero the time of day is
 * subtracted from the whole day when encoding, and its absolute value is taken when decoding.
 * NowDateTime feeds the local clock through the same encoder.
 */
#include "platform/table/DateTime.h"

#include <chrono>
#include <cmath>

namespace qv {
namespace {

// Days from 1899-12-30 to 1970-01-01.
constexpr long kUnixEpochDays = 25569;

// Days since 1970-01-01 of a proleptic Gregorian date (Howard Hinnant's algorithm).
long DaysFromCivil(long y, unsigned m, unsigned d) {
    // Years run from March, so January and February belong to the year before and a leap day falls
    // last. For 1970-01-01 this gives y 1969, era 4, yoe 369, doy 306 and a result of 0.
    y -= m <= 2;
    // Rounds down for negative years too, which keeps yoe within 0 to 399.
    const long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long>(doe) - 719468;
}

void CivilFromDays(long z, int& y, int& m, int& d) {
    z += 719468;
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // The corrections remove leap days before dividing: the last day of an era, doe 146096, gives
    // 399 where a plain division by 365 would give 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(static_cast<long>(yoe) + era * 400 + (m <= 2));
}

}  // namespace

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int millisecond) {
    const long days = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) + kUnixEpochDays;
    // For 06:00 the time is 0.25, so 1899-12-31 becomes 1.25 and 1899-12-29 becomes -1.25.
    const double time = ((hour * 60.0 + minute) * 60.0 + second + millisecond / 1000.0) / 86400.0;
    // Before 1899-12-30 the fraction counts away from zero, as the stored format has it.
    return days >= 0 ? days + time : days - time;
}

bool IsValidDateTime(TDateTime value) {
    // Before 1899-12-30 the fraction counts away from zero: -693593.5 is noon of 1 January 0001.
    return std::isfinite(value) && value > kMinDateTime - 1 && value < kMaxDateTime;
}

void DecodeDateTime(TDateTime value, int& year, int& month, int& day, int& hour, int& minute, int& second,
                    int& millisecond) {
    if (!IsValidDateTime(value)) {
        year = month = day = hour = minute = second = millisecond = 0;
        return;
    }
    // Truncation, not floor, matches the encoder: -1.25 splits into day -1 and 0.25, which is
    // 21600000 ms or 06:00.
    const double whole = std::trunc(value);
    long long ms = std::llround(std::fabs(value - whole) * 86400000.0);
    long days = static_cast<long>(whole);
    if (ms >= 86400000LL) {  // rounding reached the next day
        ms -= 86400000LL;
        days += value >= 0 ? 1 : -1;
    }
    CivilFromDays(days - kUnixEpochDays, year, month, day);
    hour = static_cast<int>(ms / 3600000);
    minute = static_cast<int>(ms / 60000 % 60);
    second = static_cast<int>(ms / 1000 % 60);
    millisecond = static_cast<int>(ms % 1000);
}

TDateTime NowDateTime() {
    // Seconds and milliseconds come from one clock reading, so they cannot disagree across a
    // second boundary.
    const auto now = std::chrono::system_clock::now();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    const std::time_t secs = static_cast<std::time_t>(ms / 1000);
    std::tm local{};
    localtime_r(&secs, &local);
    return EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                          local.tm_sec, static_cast<int>(ms % 1000));
}

}  // namespace qv
