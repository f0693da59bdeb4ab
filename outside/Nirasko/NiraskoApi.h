// What the program and the enciphering library Nirasko.so share: the parameter block and the
// file-name buffer DCSXCreate takes, and its results.
//
// DCSXCreate reads the text file named by the buffer in the block's folder and writes, in the same
// folder, a self-extracting program under the same base name with the extension ".exe" that gives
// the text back only for the block's password. Path fields carry the file system's bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace nirasko {

#pragma pack(push, 1)
struct TDCSXCreateParams {
    char Reserved[40];   // zero
    char Password[44];   // zero-terminated
    std::int32_t Flag;   // 1
    char Folder[256];    // the text file's folder with a trailing '/', zero-terminated
};
#pragma pack(pop)
static_assert(sizeof(TDCSXCreateParams) == 344);
static_assert(offsetof(TDCSXCreateParams, Password) == 40);
static_assert(offsetof(TDCSXCreateParams, Flag) == 84);
static_assert(offsetof(TDCSXCreateParams, Folder) == 88);

inline constexpr std::size_t kFileNameBufferSize = 256;

enum : std::int32_t {
    kCreated = 0,
    kBadArguments = 1,
    kTextUnreadable = 2,
    kStubMissing = 3,
    kWriteFailed = 4,
    kCipherFailed = 5,
    kDiskFull = 11,
};

// DCSXCreate and DCSXCreate_TC: block, file-name buffer, window handle.
using DCSXCreateFn = std::int32_t (*)(TDCSXCreateParams* params, char* fileName, void* window);

// The restore program that Nirasko.so puts in front of the enciphered text; it lies next to the
// library.
inline constexpr const char* kStubFile = "NiraskoSfx";

}  // namespace nirasko
