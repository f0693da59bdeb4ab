// The address-code library Selvarn.so: an address to its address code, reading and postal code,
// from Selvarn.dat in the program folder's AddConv/ (the address master's cities and towns).
// Shared by the library, the program's binding and the tests.
//
// The library exports eight functions with one signature; only YAdrsTo answers, the others
// answer false with kSelvarnNotProvided. YAdrsTo answers true when the address names a city it
// knows (the output then holds the city's code and readings, and the town's reading and postal
// code when a town fits); code: kSelvarnFound, kSelvarnNotFound, kSelvarnNoData (Selvarn.dat is
// missing, unreadable or damaged), kSelvarnBadCall (a null argument).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace qv {

#pragma pack(push, 1)
// Texts are CP932 (readings half-width katakana), zero-terminated within their fields.
struct TYAdrsToInput {
    char Reserved[194];  // left zero
    char Address[186];
    char Folder[256];  // the folder of Selvarn.dat, with its final '/'
};
struct TYAdrsToOutput {
    char JisCode[6];  // the city's 5-digit address code
    char Unused[188];
    char PrefectureKana[10];
    char MunicipalityKana[26];
    char RestKana[152];
    char Postal[8];  // 7 digits
};
#pragma pack(pop)
static_assert(sizeof(TYAdrsToInput) == 636);
static_assert(offsetof(TYAdrsToInput, Address) == 194 && offsetof(TYAdrsToInput, Folder) == 380);
static_assert(sizeof(TYAdrsToOutput) == 390);
static_assert(offsetof(TYAdrsToOutput, JisCode) == 0 && offsetof(TYAdrsToOutput, PrefectureKana) == 194 &&
              offsetof(TYAdrsToOutput, MunicipalityKana) == 204 && offsetof(TYAdrsToOutput, RestKana) == 230 &&
              offsetof(TYAdrsToOutput, Postal) == 382);

enum : std::int32_t {
    kSelvarnFound = 0,
    kSelvarnNotFound = 1,
    kSelvarnNoData = 2,
    kSelvarnBadCall = 3,
    kSelvarnNotProvided = 4,
};

extern "C" {
using YAdrsToFn = bool (*)(const TYAdrsToInput* input, TYAdrsToOutput* output, std::int32_t* code);
// The shape of the seven exports that do not answer.
using SelvarnOtherFn = bool (*)(const void* input, void* output, std::int32_t* code);
}

inline constexpr const char* kSelvarnLibraryFile = "Selvarn.so";
inline constexpr const char* kSelvarnDataFile = "Selvarn.dat";
// Every export, in the order the program binds them.
inline constexpr std::array<const char*, 8> kSelvarnFunctions = {
    "YZipTo", "YAdrsTo", "YJis2To", "YJis5To", "YJgZipTo", "YJgNameTo", "YJgJis5To", "YJgZipToEx"};

}  // namespace qv
