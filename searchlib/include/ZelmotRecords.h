// The boundary of the search library Zelmot17.so: its eleven exported functions and the fixed-size
// records that cross it. Shared by the library, the program's binding and the tests; nothing else
// defines these layouts.
//
// Every record is caller-owned memory that the library fills; the library keeps no pointer after a
// call returns and allocates nothing that the caller frees. Integers are 32-bit little-endian,
// texts CP932, zero-terminated inside their field and zero-filled beyond it; path fields carry the
// file system's bytes and end in "/". The byte offsets below are the interface, so each one is
// checked at compile time.
//
// 64-bit layout of the area condition record: the record was designed with a 4-byte pointer at
// offset 0 and 616 bytes in all. A pointer no longer fits there, so on 64-bit Linux offset 0 keeps
// 4 reserved bytes (zero) and the pointer to the name lists moves to the end, at offset 616: the
// record is 624 bytes and every other field keeps its offset. The other records hold no pointer and
// keep their sizes: telephone condition 532, area row 264, telephone result 588, cursor 44.
//
// The exports use the platform's C calling convention and C linkage; the program loads the library
// with dlopen and binds them by name (kZelmotExportNames).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#if defined(ZELMOT_BUILDING_LIBRARY)
#define ZELMOT_API __attribute__((visibility("default")))
#else
#define ZELMOT_API
#endif

static_assert(std::endian::native == std::endian::little, "the records are little-endian");
static_assert(sizeof(void*) == 8, "the area condition record is laid out for 64-bit pointers");

extern "C" {

// The keyword lists of an area search. Each list holds keywords each followed by "," (the last one
// too) and ends at its zero byte; an empty text means no keyword. Exclude counts only together with
// at least one include keyword. A keyword is at most 101 bytes.
struct TSearchNameLists {
    const char* Include;
    const char* Exclude;
};

#pragma pack(push, 1)

// Condition of an area search or count.
struct TAreaSearchRequest {
    std::uint8_t Reserved[4];    // zero; the 32-bit layout's pointer slot
    char AreaCode[12];           // empty (whole country) or 2, 5, 8 or 11 digits
    char HouseNo[44];            // house number ("12-3"); only search mode 0 with an 11-digit code
    std::int32_t Marker;         // must be 1
    std::int32_t TelKindMask;    // bit k = telephone kind k wanted; 0 and 15 mean every kind
    char PubFrom[8];             // earliest month of first publication: "", YYYY or YYYYMM
    char PubTo[8];               // latest month of first publication: "", YYYY or YYYYMM
    std::int32_t CorpForm;       // 0 none, 1-7 one legal form, 8 accepted, selects nothing more
    std::int32_t SearchMode;     // 0 first page, 1 next page, 2 previous page, 3 same page again
    std::int32_t AddAffix;       // 1: the legal-form affix is put into each row's Name
    std::int32_t MatchKind;      // one keyword: 0 at the start, 1 anywhere, 2 at the end, 3 whole
    std::int32_t MaxCount;       // page size: number of rows the caller's array holds
    char DataPath[256];          // folder of the area index and master files, ending in "/"
    char DicPath[256];           // folder of Dbzormsk and dbmtad.dat, ending in "/"
    const TSearchNameLists* NameLists;  // the keywords; never null
};

// One row of an area search.
struct TAreaSearchRow {
    char Tel[16];                // "0" and the stored number's digits, no hyphens
    std::int32_t TelKind;        // 0 line, 1 fax, 2 telephone and fax, 3 main number
    std::int32_t Index;          // position of the entry in corp_search_tel's result list
    char Name[126];              // company name, with the legal-form affix when AddAffix is 1
    char Address[106];           // prefecture name and the rest of the address
    char PubDate[8];             // month of first publication, YYYYMM
};

// Continuation cursor of a paged area search; opaque to the caller, who keeps one per page and
// passes it back unchanged. A record position is (block, number, ordinal).
struct TAreaSearchCursor {
    std::int32_t FirstBlock;     // first match of the whole search (set by mode 0)
    std::int32_t FirstNumber;
    std::int32_t FirstOrdinal;
    std::int32_t PageBlock;      // first row of the delivered page
    std::int32_t PageNumber;
    std::int32_t PageOrdinal;
    std::int32_t NextBlock;      // first match after the page; set only when the page filled up
    std::int32_t NextNumber;
    std::int32_t NextOrdinal;
    std::int32_t FirstPage;      // 1 when the page is the first page of the search
    std::int32_t AreaEnded;      // 1 when no next page exists
};

// Condition of a telephone search.
struct TTelSearchRequest {
    char Tel[16];                // telephone number; hyphens allowed
    std::int32_t AddAffix;       // 1: the legal-form affix is put into the result's Name
    char DataPath[256];          // folder of the telephone, name, detail, address-code and fax files
    char DicPath[256];           // folder of Dbzormsk, DBHYP, DBHYPADD and dbmtad.dat
};

// The full record of one directory entry.
struct TTelSearchResult {
    char Tel[16];                // requested number hyphenated, or as given
    std::int32_t Index;          // position in the result list, 0 first
    std::int32_t TelKind;        // from the fax files; 0 when none is recorded
    char Pos[8];                 // postal code, 7 digits
    char Name[120];              // company name (at most 119 bytes)
    char NameKana[62];           // reading, half-width katakana
    char Tdfkn[10];              // prefecture
    char City[26];
    char Town[38];
    char Chome[38];              // block
    char AdrsDetail[82];         // house number and building; empty when the entry has none
    char TdfknKana[10];
    char CityKana[26];
    char TownKana[38];
    char ChomeKana[34];
    char DetailKana[34];         // reserved, always zero
    char AdrsCode[16];           // the 11-character address code followed by "000"
    std::uint8_t Padding[2];     // zero
    std::int32_t CorpForm;       // legal-form code 0-14
    char PubDate[8];             // month of first publication, YYYYMM
    std::int32_t Latitude;       // 1/256 seconds of arc
    std::int32_t Longitude;      // 1/256 seconds of arc
};

#pragma pack(pop)

// Progress callback of the area exports: called with the master records examined so far in this
// call and the rows or matches found so far; returning 0 stops the search (result 100).
typedef std::int32_t (*TSearchProgressFunc)(std::int32_t Processed, std::int32_t Found);

ZELMOT_API std::int32_t corp_search_area(const TAreaSearchRequest* request, TAreaSearchRow* rows,
                                         std::int32_t* count, TAreaSearchCursor* cursor,
                                         std::int32_t interval, TSearchProgressFunc progress);
ZELMOT_API std::int32_t corp_search_area_fax(const TAreaSearchRequest* request, TAreaSearchRow* rows,
                                             std::int32_t* count, TAreaSearchCursor* cursor,
                                             std::int32_t interval, TSearchProgressFunc progress);
ZELMOT_API std::int32_t corp_search_area_count(const TAreaSearchRequest* request, std::int32_t* count,
                                               std::int32_t interval, TSearchProgressFunc progress);
ZELMOT_API std::int32_t corp_search_area_count_fax(const TAreaSearchRequest* request, std::int32_t* count,
                                                   std::int32_t interval, TSearchProgressFunc progress);
ZELMOT_API std::int32_t corp5_search_area(const TAreaSearchRequest* request, TAreaSearchRow* rows,
                                          std::int32_t* count, TAreaSearchCursor* cursor);
ZELMOT_API std::int32_t corp5_search_area_fax(const TAreaSearchRequest* request, TAreaSearchRow* rows,
                                              std::int32_t* count, TAreaSearchCursor* cursor);
ZELMOT_API std::int32_t corp5_search_area_count(const TAreaSearchRequest* request, std::int32_t* count);
ZELMOT_API std::int32_t corp5_search_area_count_fax(const TAreaSearchRequest* request, std::int32_t* count);
ZELMOT_API std::int32_t corp_search_tel(const TTelSearchRequest* request, TTelSearchResult* results,
                                        std::int32_t* count);
ZELMOT_API std::int32_t corp_search_tel_one(const TTelSearchRequest* request, TTelSearchResult* result,
                                            std::int32_t index);
// 1 in the low-order byte when the number is on the masked-number list of the folder; the three
// higher bytes carry no meaning.
ZELMOT_API std::int32_t zor_tel_mask(const char* number, const char* folder);

}  // extern "C"

// Size of the result array that corp_search_tel fills.
inline constexpr int kTelResultSlots = 8;

// The exported names, for binding by name and for the export check.
inline constexpr const char* kZelmotExportNames[] = {
    "corp_search_tel",         "corp_search_tel_one",      "corp_search_area",
    "corp_search_area_count",  "corp_search_area_fax",     "corp_search_area_count_fax",
    "corp5_search_area",       "corp5_search_area_count",  "corp5_search_area_fax",
    "corp5_search_area_count_fax", "zor_tel_mask",
};

// Function pointer types for binding by name.
using CorpSearchAreaFunc = decltype(&corp_search_area);
using CorpSearchAreaCountFunc = decltype(&corp_search_area_count);
using Corp5SearchAreaFunc = decltype(&corp5_search_area);
using Corp5SearchAreaCountFunc = decltype(&corp5_search_area_count);
using CorpSearchTelFunc = decltype(&corp_search_tel);
using CorpSearchTelOneFunc = decltype(&corp_search_tel_one);
using ZorTelMaskFunc = decltype(&zor_tel_mask);

// Result codes of the exports.
namespace zelmot {
enum ResultCode : std::int32_t {
    kOk = 0,               // rows, a count or records delivered
    kNotFound = 1,         // no row on this page / no match / number invalid or unknown / no such index
    kMasked = 2,           // telephone search: the number is on the masked-number list
    kInvalidRequest = 4,   // area search or count: the request failed validation
    kTelIndex1Error = 60,  // corpti1
    kTelIndex2Error = 61,  // corpti2
    kTelMasterError = 62,  // corptm
    kNameIndex1Error = 63,  // corpci1
    kNameIndex2Error = 64,  // corpci2
    kNameMasterError = 65,  // corpcm
    kDetailIndex1Error = 66,  // corpbi1
    kDetailIndex2Error = 67,  // corpbi2
    kDetailMasterError = 68,  // corpbm
    kAreaIndex1Error = 80,  // corpai1 / corpfai1
    kAreaIndex2Error = 81,  // corpai2 / corpfai2
    kAreaIndex3Error = 82,  // corpai3 / corpfai3
    kAreaMasterError = 83,  // corpam / corpfam
    kStopped = 100,        // stopped by the progress callback or the progress dialog
};
}  // namespace zelmot

#define ZELMOT_CHECK_FIELD(record, field, offset) \
    static_assert(offsetof(record, field) == (offset), #record "." #field " is at " #offset)

ZELMOT_CHECK_FIELD(TAreaSearchRequest, Reserved, 0);
ZELMOT_CHECK_FIELD(TAreaSearchRequest, AreaCode, 4);
ZELMOT_CHECK_FIELD(TAreaSearchRequest, HouseNo, 16);
ZELMOT_CHECK_FIELD(TAreaSearchRequest, Marker, 60);
ZELMOT_CHECK_FIELD(TAreaSearchRequest, TelKindMask, 64);
ZELMOT_CHECK_FIELD(TAreaSearchRequest, PubFrom, 68);
ZELMOT_CHECK_FIELD(TAreaSearchRequest, PubTo, 76);
ZELMOT_CHECK_FIELD(TAreaSearchRequest, CorpForm, 84);
ZELMOT_CHECK_FIELD(TAreaSearchRequest, SearchMode, 88);
ZELMOT_CHECK_FIELD(TAreaSearchRequest, AddAffix, 92);
ZELMOT_CHECK_FIELD(TAreaSearchRequest, MatchKind, 96);
ZELMOT_CHECK_FIELD(TAreaSearchRequest, MaxCount, 100);
ZELMOT_CHECK_FIELD(TAreaSearchRequest, DataPath, 104);
ZELMOT_CHECK_FIELD(TAreaSearchRequest, DicPath, 360);
ZELMOT_CHECK_FIELD(TAreaSearchRequest, NameLists, 616);
static_assert(sizeof(TAreaSearchRequest) == 624);

ZELMOT_CHECK_FIELD(TAreaSearchRow, Tel, 0);
ZELMOT_CHECK_FIELD(TAreaSearchRow, TelKind, 16);
ZELMOT_CHECK_FIELD(TAreaSearchRow, Index, 20);
ZELMOT_CHECK_FIELD(TAreaSearchRow, Name, 24);
ZELMOT_CHECK_FIELD(TAreaSearchRow, Address, 150);
ZELMOT_CHECK_FIELD(TAreaSearchRow, PubDate, 256);
static_assert(sizeof(TAreaSearchRow) == 264);

ZELMOT_CHECK_FIELD(TAreaSearchCursor, FirstBlock, 0);
ZELMOT_CHECK_FIELD(TAreaSearchCursor, FirstNumber, 4);
ZELMOT_CHECK_FIELD(TAreaSearchCursor, FirstOrdinal, 8);
ZELMOT_CHECK_FIELD(TAreaSearchCursor, PageBlock, 12);
ZELMOT_CHECK_FIELD(TAreaSearchCursor, PageNumber, 16);
ZELMOT_CHECK_FIELD(TAreaSearchCursor, PageOrdinal, 20);
ZELMOT_CHECK_FIELD(TAreaSearchCursor, NextBlock, 24);
ZELMOT_CHECK_FIELD(TAreaSearchCursor, NextNumber, 28);
ZELMOT_CHECK_FIELD(TAreaSearchCursor, NextOrdinal, 32);
ZELMOT_CHECK_FIELD(TAreaSearchCursor, FirstPage, 36);
ZELMOT_CHECK_FIELD(TAreaSearchCursor, AreaEnded, 40);
static_assert(sizeof(TAreaSearchCursor) == 44);

ZELMOT_CHECK_FIELD(TTelSearchRequest, Tel, 0);
ZELMOT_CHECK_FIELD(TTelSearchRequest, AddAffix, 16);
ZELMOT_CHECK_FIELD(TTelSearchRequest, DataPath, 20);
ZELMOT_CHECK_FIELD(TTelSearchRequest, DicPath, 276);
static_assert(sizeof(TTelSearchRequest) == 532);

ZELMOT_CHECK_FIELD(TTelSearchResult, Tel, 0);
ZELMOT_CHECK_FIELD(TTelSearchResult, Index, 16);
ZELMOT_CHECK_FIELD(TTelSearchResult, TelKind, 20);
ZELMOT_CHECK_FIELD(TTelSearchResult, Pos, 24);
ZELMOT_CHECK_FIELD(TTelSearchResult, Name, 32);
ZELMOT_CHECK_FIELD(TTelSearchResult, NameKana, 152);
ZELMOT_CHECK_FIELD(TTelSearchResult, Tdfkn, 214);
ZELMOT_CHECK_FIELD(TTelSearchResult, City, 224);
ZELMOT_CHECK_FIELD(TTelSearchResult, Town, 250);
ZELMOT_CHECK_FIELD(TTelSearchResult, Chome, 288);
ZELMOT_CHECK_FIELD(TTelSearchResult, AdrsDetail, 326);
ZELMOT_CHECK_FIELD(TTelSearchResult, TdfknKana, 408);
ZELMOT_CHECK_FIELD(TTelSearchResult, CityKana, 418);
ZELMOT_CHECK_FIELD(TTelSearchResult, TownKana, 444);
ZELMOT_CHECK_FIELD(TTelSearchResult, ChomeKana, 482);
ZELMOT_CHECK_FIELD(TTelSearchResult, DetailKana, 516);
ZELMOT_CHECK_FIELD(TTelSearchResult, AdrsCode, 550);
ZELMOT_CHECK_FIELD(TTelSearchResult, Padding, 566);
ZELMOT_CHECK_FIELD(TTelSearchResult, CorpForm, 568);
ZELMOT_CHECK_FIELD(TTelSearchResult, PubDate, 572);
ZELMOT_CHECK_FIELD(TTelSearchResult, Latitude, 580);
ZELMOT_CHECK_FIELD(TTelSearchResult, Longitude, 584);
static_assert(sizeof(TTelSearchResult) == 588);

#undef ZELMOT_CHECK_FIELD
