// The address-conversion library Hurmida.so: an address written before a municipal merger to the
// address of today, from the merger table Hurmida.dat in the program folder's AddConv/. Shared by
// the library, the program's binding and the tests.
//
// CvtAdrs answers true only when it converted the address (the output then holds it); code says
// why: kHurmidaConverted, kHurmidaUnchanged (no merger touches the address), kHurmidaNoData (the
// table is missing, unreadable or damaged) or kHurmidaBadCall (a null argument).
#pragma once

#include <cstddef>
#include <cstdint>

namespace qv {

#pragma pack(push, 1)
// Texts are CP932, zero-terminated within their fields.
struct TCvtAdrsInput {
    char Address[186];  // at most 184 bytes used
    char Folder[256];   // the folder of Hurmida.dat, with its final '/'
};
struct TCvtAdrsOutput {
    char Whole[186];        // the whole converted address
    char Prefecture[10];
    char Municipality[26];  // city, ward, county and town or village
    char Rest[152];         // the rest of the address
};
#pragma pack(pop)
static_assert(sizeof(TCvtAdrsInput) == 442);
static_assert(offsetof(TCvtAdrsInput, Address) == 0 && offsetof(TCvtAdrsInput, Folder) == 186);
static_assert(sizeof(TCvtAdrsOutput) == 374);
static_assert(offsetof(TCvtAdrsOutput, Whole) == 0 && offsetof(TCvtAdrsOutput, Prefecture) == 186 &&
              offsetof(TCvtAdrsOutput, Municipality) == 196 && offsetof(TCvtAdrsOutput, Rest) == 222);

enum : std::int32_t {
    kHurmidaConverted = 0,
    kHurmidaUnchanged = 1,
    kHurmidaNoData = 2,
    kHurmidaBadCall = 3,
};

extern "C" {
using CvtAdrsFn = bool (*)(const TCvtAdrsInput* input, TCvtAdrsOutput* output, std::int32_t* code);
}

inline constexpr const char* kHurmidaLibraryFile = "Hurmida.so";
inline constexpr const char* kHurmidaFunction = "CvtAdrs";
inline constexpr const char* kHurmidaDataFile = "Hurmida.dat";
// The folder of both conversion libraries' data, under the program folder.
inline constexpr const char* kAddConvFolder = "AddConv";

}  // namespace qv
