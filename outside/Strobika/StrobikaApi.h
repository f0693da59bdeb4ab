// The customer-barcode library Strobika.so as the program calls it: one function that writes the
// postal customer barcode of a postal code and an address as a 1-bit bitmap file.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qv {

inline constexpr const char* kStrobikaLibraryFile = "Strobika.so";
// The work buffer the caller hands over, filled with zeros; its contents are not used afterwards.
inline constexpr std::size_t kStrobikaWorkSize = 42;

enum : std::int32_t {
    kStrobikaOk = 0,
    kStrobikaBadArgument = 1,    // a null text or file name
    kStrobikaBadPostalCode = 2,  // the postal code is not seven digits
    kStrobikaWriteFailed = 3,    // the bitmap file could not be written
};

// All texts zero-terminated CP932. vertical: 1 the bars run downwards, 0 across. 0 when the
// bitmap was written to fileName.
using CreateAdrsBarFn = std::int32_t (*)(const char* posCode, const char* address, std::int32_t vertical, char* work,
                                         const char* libraryFolder, const char* dicFolder, const char* fileName);

}  // namespace qv
