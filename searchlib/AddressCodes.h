// The address-code dictionary dbmtad.dat: an 11-character address code (2 digits prefecture,
// 3 digits city, 6 characters town and block) to the postal code, the names and readings of
// prefecture, city, town and block, and the position of the place.
//
// File layout (little-endian integers; offsets relative to the start of the file):
//
//   0     6 x int32  SectionOffset[0..5]: start of sections 0 to 5; a section ends where the next
//                    starts, section 5 at the end of the file
//   24    47 x 22    prefecture records for prefectures 1 to 47 in order:
//                      0 u8 reading length, 1 u8 name length, 2 reading[8], 10 name[8],
//                      18 int32 offset of the prefecture's city table inside section 0
//                    a table's size is the next prefecture's offset minus its own; for
//                    prefecture 47 the size of section 0 minus its offset
//   section 0        city tables, 18-byte records ascending by city code:
//                      0 int16 city code (3 digits as a number, compared signed),
//                      2 int32, 6 int32 the city office's latitude and longitude (kept, not
//                      delivered), 10 int32 offset of the city's name pair in section 1,
//                      14 int32 offset of its town block in section 3
//                    a block's size is the next city's block offset minus its own; for the last
//                    city of a table the size of section 3 minus its offset
//   section 1        name pairs of the cities (at most 50 bytes each)
//   section 2        the Huffman code tree of all town blocks (Huffman.h)
//   section 3        town blocks, each coded with that tree; decoded, a run of 49-byte text
//                    records ascending by their first 6 bytes:
//                      0 town key (characters 6 to 11 of the code), 6 postal code (7 digits),
//                      13 latitude, 23 longitude (10 characters each, 1/256 seconds of arc),
//                      33 offset of the town's name pair in section 4, 40 offset of the block's
//                      name pair in section 5 (7 characters each), 47 CR LF (not read);
//                    numbers are decimal text read as atol reads it, each within its field
//   sections 4, 5    name pairs of the towns and of the blocks (at most 74 bytes each)
//
// A name pair: u8 reading length, u8 name length, the reading, the name.
//
// The reader trusts nothing in the file: offsets outside the file, sections out of order, names
// longer than their fields or their pair, and undecodable blocks end the lookup with 53; every
// text delivered is cut to its field and zero-terminated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "searchlib/FileCache.h"

namespace zelmot {

#pragma pack(push, 1)
// The dictionary's answer: texts CP932, zero-terminated and zero-filled.
struct TAddressCodeRecord {
    std::int32_t Latitude;   // 1/256 seconds of arc
    std::int32_t Longitude;
    char Pos[8];             // postal code, 7 digits
    char TdfknKana[10];      // prefecture reading (half-width katakana)
    char Tdfkn[10];          // prefecture
    char CityKana[26];
    char City[26];
    char TownKana[38];
    char Town[38];
    char ChomeKana[34];      // block reading
    char Chome[38];          // block
};
#pragma pack(pop)
static_assert(sizeof(TAddressCodeRecord) == 236);
static_assert(offsetof(TAddressCodeRecord, Pos) == 8);
static_assert(offsetof(TAddressCodeRecord, TdfknKana) == 16);
static_assert(offsetof(TAddressCodeRecord, Tdfkn) == 26);
static_assert(offsetof(TAddressCodeRecord, CityKana) == 36);
static_assert(offsetof(TAddressCodeRecord, City) == 62);
static_assert(offsetof(TAddressCodeRecord, TownKana) == 88);
static_assert(offsetof(TAddressCodeRecord, Town) == 126);
static_assert(offsetof(TAddressCodeRecord, ChomeKana) == 164);
static_assert(offsetof(TAddressCodeRecord, Chome) == 198);

// Why a lookup failed; the codes stay inside the library.
enum AddressLookupCode : int {
    kAddressFound = 0,
    kAddressBadCode = 4,      // not 11 bytes of digits (half- or full-width) and ASCII letters
    kAddressNotFound = 8,     // prefecture outside 1 to 47, or city or town not in the dictionary
    kAddressNoMemory = 41,
    kAddressDamaged = 53,     // a read returned too little, or the file contradicts itself
};

// Looks a code up in folder/dbmtad.dat (the folder may end in "/" or not) and gives the code of
// the outcome. The record is written only on kAddressFound. statted: how stat saw the file just now,
// when the caller did (it is not asked again).
int LookupAddressCodeWithResult(std::string_view code, TAddressCodeRecord* record, std::string_view folder,
                                const FileIdentity* statted = nullptr);

// True when the record was filled. A null or empty folder, a file that cannot be opened or any
// lookup error gives false and leaves the record untouched.
bool LookupAddressCode(std::string_view code, TAddressCodeRecord* record, std::string_view folder);

}  // namespace zelmot
