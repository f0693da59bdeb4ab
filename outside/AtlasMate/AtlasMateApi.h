// The exported interface of AtlasMate's three libraries (Atm95.so: the map window and the mesh
// conversions; DTMap32.so: the position of a telephone number; MarkDll.so: mark files), shared by
// the stand-ins, the program's link and the tests. Records are packed, little-endian.
//
// Mesh positions follow the public regional mesh scheme (JIS X 0410): the primary code is the
// first-order mesh (latitude × 1.5 in the hundreds, longitude − 100 below), the first sub-code the
// second-order mesh (row × 10 + column, 8 × 8), the second sub-code the third-order mesh
// (row × 10 + column, 10 × 10); X and Y are the milliseconds of arc east and north of the
// third-order mesh's south-west corner. A position outside the scheme is the all-zero mesh.
#pragma once

#include <cstddef>
#include <cstdint>

namespace atlasmate {

#pragma pack(push, 1)

struct TAtlasMeshPos {
    std::uint16_t Primary;
    std::uint8_t Sub1;
    std::uint8_t Sub2;
    std::int32_t X;
    std::int32_t Y;
};
static_assert(sizeof(TAtlasMeshPos) == 12);
static_assert(offsetof(TAtlasMeshPos, Sub1) == 2 && offsetof(TAtlasMeshPos, Sub2) == 3);
static_assert(offsetof(TAtlasMeshPos, X) == 4 && offsetof(TAtlasMeshPos, Y) == 8);

struct TAtlasWindowPos {
    TAtlasMeshPos Mesh;
    std::uint16_t Ten;   // 10
    std::uint16_t Zero;  // 0
};
static_assert(sizeof(TAtlasWindowPos) == 16);
static_assert(offsetof(TAtlasWindowPos, Ten) == 12 && offsetof(TAtlasWindowPos, Zero) == 14);

struct TAtlasBearings {
    std::uint16_t LonDegrees, LonMinutes, LonSeconds, LonMilliseconds;
    std::uint16_t LatDegrees, LatMinutes, LatSeconds, LatMilliseconds;
};
static_assert(sizeof(TAtlasBearings) == 16);
static_assert(offsetof(TAtlasBearings, LatDegrees) == 8 && offsetof(TAtlasBearings, LatMilliseconds) == 14);

// Texts, zero-padded: the mesh as hexadecimal (4 digits primary, 2 and 2 sub-codes), X and Y decimal.
struct TDTMapAdrsResult {
    char Mesh[10];
    char X[8];
    char Y[8];
    char Rest[98];
};
static_assert(sizeof(TDTMapAdrsResult) == 124);
static_assert(offsetof(TDTMapAdrsResult, X) == 10 && offsetof(TDTMapAdrsResult, Y) == 18);

struct TAtlasMark {
    std::uint16_t One;        // 1
    std::uint16_t Zero;       // 0
    std::uint8_t Mesh[4];     // the first four bytes of a TAtlasMeshPos
    std::int32_t X;
    std::int32_t Y;
    char Title[512];          // zero-terminated CP932
    std::uint16_t EndZero;    // 0
    std::uint16_t EndOne;     // 1
};
static_assert(sizeof(TAtlasMark) == 532);
static_assert(offsetof(TAtlasMark, Mesh) == 4 && offsetof(TAtlasMark, X) == 8 && offsetof(TAtlasMark, Y) == 12);
static_assert(offsetof(TAtlasMark, Title) == 16 && offsetof(TAtlasMark, EndZero) == 528 &&
              offsetof(TAtlasMark, EndOne) == 530);

#pragma pack(pop)

// DTMapAdrs codes.
enum : int {
    kDTMapFound = 0,
    kDTMapNearOnly = 1,   // only the region of the number is known: a position near it
    kDTMapWrongDisc = 3,  // no number table in the data folder
    kDTMapBadNumber = 4,  // not a telephone number
    kDTMapNotFound = 8,
};

extern "C" {
// Opens the map (parent window, 400, position, 1); returns when the map was closed, with the mesh
// shown last in pos->Mesh. 0 = shown.
using AtlasCreateWindow2Fn = int (*)(void* parent, int style, TAtlasWindowPos* pos, int flags);
using AtlasMeshToBearingsFn = void (*)(const TAtlasMeshPos* mesh, TAtlasBearings* bearings, int flags);
using AtlasBearingsToMeshFn = void (*)(TAtlasMeshPos* mesh, const TAtlasBearings* bearings, int flags);
// tel: digits; dataFolder: the AtlasMate data folder ending in "dtmp/".
using DTMapAdrsFn = int (*)(const char* tel, TDTMapAdrsResult* result, const char* dataFolder);
// Writes count marks to file (the mark file's version 1; mode 2 appends). 0 = written.
using AtlasSaveMarkFileFn = std::uint16_t (*)(const char* file, int version, const TAtlasMark* marks, int count,
                                              int mode);
}

}  // namespace atlasmate

namespace qv {

// The registry keys under which AtlasMate 5 and 4 record their program folder.
inline constexpr const char* kAtlasMate5Key = "HKEY_LOCAL_MACHINE\\SOFTWARE\\SSY\\AtlasMate95\\5.0\\program";
inline constexpr const char* kAtlasMate4Key = "HKEY_LOCAL_MACHINE\\SOFTWARE\\SSY\\AtlasMate95\\4.0\\program";

}  // namespace qv
