// The eleven exports: the frame around the engines (Engine.h).
//
// Every export builds its engine for the one call and releases it before returning; no engine
// state is kept between calls but the cursor the caller holds (what the library keeps of its files
// from call to call: FORMAT.md). Each export is one call for the folder watch (FolderWatch.h). The
// frame owns the rules for the caller's buffers, so no engine can leave rows or records of a
// failed call behind:
// - area pages: on 0 and 100 all MaxCount rows are written (found rows first, the rest zero), the
//   count and the cursor too; on any other code rows, count and cursor are zero-filled;
// - counts: the count on 0, otherwise 0;
// - corp_search_tel: on 0 the first count slots, the others left as they were; otherwise all eight
//   slots zero-filled and count 0;
// - corp_search_tel_one: on 0 the record; 1 when the search succeeded but no record has the index,
//   leaving the output as it was; otherwise zero-filled.
// Null pointers, a negative MaxCount and a progress function with an interval below 1 are outside
// the interface; they are answered without touching memory the library was not given (4 for null
// pointers, no rows for a negative MaxCount, an interval of 1).
#include "searchlib/AreaScanObserver.h"
#include "searchlib/Engine.h"
#include "searchlib/FolderWatch.h"
#include "searchlib/include/ZelmotRecords.h"

#include <algorithm>
#include <cstring>

namespace zelmot {
namespace {

AreaCall MakeCall(bool fax, std::int32_t interval, TSearchProgressFunc progress) {
    AreaCall call;
    call.fax = fax;
    call.progress = progress;
    call.interval = progress ? std::max<std::int32_t>(interval, 1) : 0;
    return call;
}

AreaCall MakeDialogCall(bool fax, TAreaScanObserver* observer) {
    AreaCall call;
    call.fax = fax;
    call.showDialog = true;
    call.observer = observer;
    return call;
}

std::int32_t AreaPage(const TAreaSearchRequest* request, TAreaSearchRow* rows, std::int32_t* count,
                      TAreaSearchCursor* cursor, const AreaCall& call) {
    const TCallScope scope;
    if (!request || !count || !cursor) return kInvalidRequest;
    const std::size_t maxCount = request->MaxCount > 0 ? static_cast<std::size_t>(request->MaxCount) : 0;
    const std::span<TAreaSearchRow> page(rows, rows ? maxCount : 0);
    std::fill(page.begin(), page.end(), TAreaSearchRow{});

    std::int32_t code = kInvalidRequest;
    std::int32_t found = 0;
    TAreaSearchCursor engineCursor = *cursor;
    if (request->NameLists && (rows || maxCount == 0))
        code = SearchAreaPage(*request, page, found, engineCursor, call);

    if (code == kOk || code == kStopped) {
        *count = std::clamp<std::int32_t>(found, 0, static_cast<std::int32_t>(page.size()));
        *cursor = engineCursor;
    } else {
        std::fill(page.begin(), page.end(), TAreaSearchRow{});
        *count = 0;
        *cursor = TAreaSearchCursor{};
    }
    return code;
}

std::int32_t AreaCount(const TAreaSearchRequest* request, std::int32_t* count, const AreaCall& call) {
    const TCallScope scope;
    if (!request || !count) return kInvalidRequest;
    std::int32_t found = 0;
    const std::int32_t code = request->NameLists ? CountArea(*request, found, call) : kInvalidRequest;
    *count = code == kOk ? found : 0;
    return code;
}

void ZeroFill(TTelSearchResult* results, std::size_t n) { std::fill(results, results + n, TTelSearchResult{}); }

}  // namespace
}  // namespace zelmot

using namespace zelmot;

extern "C" {

std::int32_t corp_search_area(const TAreaSearchRequest* request, TAreaSearchRow* rows, std::int32_t* count,
                              TAreaSearchCursor* cursor, std::int32_t interval, TSearchProgressFunc progress) {
    return AreaPage(request, rows, count, cursor, MakeCall(false, interval, progress));
}

std::int32_t corp_search_area_fax(const TAreaSearchRequest* request, TAreaSearchRow* rows, std::int32_t* count,
                                  TAreaSearchCursor* cursor, std::int32_t interval, TSearchProgressFunc progress) {
    return AreaPage(request, rows, count, cursor, MakeCall(true, interval, progress));
}

std::int32_t corp_search_area_count(const TAreaSearchRequest* request, std::int32_t* count, std::int32_t interval,
                                    TSearchProgressFunc progress) {
    return AreaCount(request, count, MakeCall(false, interval, progress));
}

std::int32_t corp_search_area_count_fax(const TAreaSearchRequest* request, std::int32_t* count,
                                        std::int32_t interval, TSearchProgressFunc progress) {
    return AreaCount(request, count, MakeCall(true, interval, progress));
}

std::int32_t corp5_search_area(const TAreaSearchRequest* request, TAreaSearchRow* rows, std::int32_t* count,
                               TAreaSearchCursor* cursor) {
    const auto dialog = MakeScanProgressDialog();
    return AreaPage(request, rows, count, cursor, MakeDialogCall(false, dialog.get()));
}

std::int32_t corp5_search_area_fax(const TAreaSearchRequest* request, TAreaSearchRow* rows, std::int32_t* count,
                                   TAreaSearchCursor* cursor) {
    const auto dialog = MakeScanProgressDialog();
    return AreaPage(request, rows, count, cursor, MakeDialogCall(true, dialog.get()));
}

std::int32_t corp5_search_area_count(const TAreaSearchRequest* request, std::int32_t* count) {
    const auto dialog = MakeScanProgressDialog();
    return AreaCount(request, count, MakeDialogCall(false, dialog.get()));
}

std::int32_t corp5_search_area_count_fax(const TAreaSearchRequest* request, std::int32_t* count) {
    const auto dialog = MakeScanProgressDialog();
    return AreaCount(request, count, MakeDialogCall(true, dialog.get()));
}

std::int32_t corp_search_tel(const TTelSearchRequest* request, TTelSearchResult* results, std::int32_t* count) {
    const TCallScope scope;
    if (!request || !results || !count) return kInvalidRequest;
    TelResults found{};
    std::int32_t n = 0;
    const std::int32_t code = SearchTelephone(*request, found, n);
    if (code != kOk) {
        ZeroFill(results, kTelResultSlots);
        *count = 0;
        return code;
    }
    n = std::clamp<std::int32_t>(n, 0, kTelResultSlots);
    std::copy(found.begin(), found.begin() + n, results);
    *count = n;
    return kOk;
}

std::int32_t corp_search_tel_one(const TTelSearchRequest* request, TTelSearchResult* result, std::int32_t index) {
    const TCallScope scope;
    if (!request || !result) return kInvalidRequest;
    TelResults found{};
    std::int32_t n = 0;
    const std::int32_t code = SearchTelephone(*request, found, n);
    if (code != kOk) {
        ZeroFill(result, 1);
        return code;
    }
    n = std::clamp<std::int32_t>(n, 0, kTelResultSlots);
    const auto hit = std::find_if(found.begin(), found.begin() + n,
                                  [index](const TTelSearchResult& r) { return r.Index == index; });
    if (hit == found.begin() + n) return kNotFound;
    *result = *hit;
    return kOk;
}

std::int32_t zor_tel_mask(const char* number, const char* folder) {
    const TCallScope scope;
    return (number && folder && IsMaskedNumber(number, folder)) ? 1 : 0;
}

}  // extern "C"
