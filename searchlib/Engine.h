// The engines behind the exports. Exports.cpp is the frame: it checks the caller's pointers,
// applies the rules for what a call leaves in the caller's buffers, and calls these. Each engine
// lives in its own file; until it lands, a stub file stands in for it (see CMakeLists.txt).
#pragma once

#include "searchlib/include/ZelmotRecords.h"

#include <array>
#include <cstdint>
#include <span>

namespace zelmot {

class TAreaScanObserver;  // AreaScanObserver.h

// How an area export was called.
struct AreaCall {
    bool fax = false;        // the fax files corpfai1-3 and corpfam instead of corpai1-3 and corpam
    bool showDialog = false; // a corp5 export: the progress dialog for a whole-country scan
    std::int32_t interval = 0;
    TSearchProgressFunc progress = nullptr;  // may be null; interval is then not used
    // A corp5 export's progress window (may be null); used only when AreaCode is empty.
    TAreaScanObserver* observer = nullptr;
};

// One page of an area search. rows holds MaxCount zero-filled rows. On 0 and 100 the frame hands
// rows, count and cursor to the caller; on any other code it zero-fills them. cursor comes in as the
// caller passed it.
std::int32_t SearchAreaPage(const TAreaSearchRequest& request, std::span<TAreaSearchRow> rows,
                            std::int32_t& count, TAreaSearchCursor& cursor, const AreaCall& call);

// The number of matches of a whole area. The frame hands count to the caller on 0 only.
std::int32_t CountArea(const TAreaSearchRequest& request, std::int32_t& count, const AreaCall& call);

using TelResults = std::array<TTelSearchResult, kTelResultSlots>;

// Every entry that carries the request's number, each with its Index set to its slot. The frame
// delivers results[0] to results[count-1] on 0, and selects the one record for corp_search_tel_one.
std::int32_t SearchTelephone(const TTelSearchRequest& request, TelResults& results, std::int32_t& count);

// Whether the number is on the masked-number list Dbzormsk of the folder.
bool IsMaskedNumber(const char* number, const char* folder);

}  // namespace zelmot
