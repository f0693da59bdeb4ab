// The exported interface of the telephone-hyphenation library Vornek.so, shared by the library
// and the program's binding.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vornek {

// The current time as the system's time record (UTC), 16 bytes.
struct SystemTime {
    std::uint16_t year;
    std::uint16_t month;      // 1-12
    std::uint16_t dayOfWeek;  // 0 = Sunday
    std::uint16_t day;
    std::uint16_t hour;
    std::uint16_t minute;
    std::uint16_t second;
    std::uint16_t milliseconds;
};
static_assert(sizeof(SystemTime) == 16);

// Size of the output buffer of GetHyphen: the hyphenated number, zero-terminated when shorter.
inline constexpr std::size_t kHyphenBufferSize = 14;

// Results of GetHyphen.
enum : int {
    kHyphenOk = 0,
    kHyphenBadArgument = 1,   // a null pointer
    kHyphenNotANumber = 2,    // characters other than digits, blanks and hyphens
    kHyphenUnknownCode = 3,   // no area code of the dictionary fits the number
    kHyphenNoDictionary = 4,  // the dictionary file is missing or unreadable
    kHyphenTooLong = 5,       // the hyphenated number does not fit the buffer
};

// GetHyphen: the hyphenated form of tel (digits as stored; blanks and hyphens are ignored) into
// out (kHyphenBufferSize bytes), using the dictionary in dicFolder (a folder path ending with
// '/'). now is accepted for the callers and not needed. Safe to call from any thread.
using GetHyphenFn = int (*)(const char* tel, char* out, const char* dicFolder, const SystemTime* now);

// The dictionary file's name in dicFolder.
inline constexpr const char* kDictionaryFile = "Vornek.dic";

}  // namespace vornek
