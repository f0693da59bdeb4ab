// The hook through which a corp5 area scan shows its progress window.
//
// The corp5 exports take no progress callback; when one of them scans the whole country (an empty
// AreaCode) the library shows a small window with the matches so far, the prefecture being scanned
// and a stop button. The area engine knows nothing of windows: it calls an observer, and the
// exports hand it the one that MakeScanProgressDialog builds. Without an observer (every other
// call, a corp5 call with an area code, or a build without the window) the scan runs unobserved.
//
// Calls, all on the thread that called the export:
//   ScanStarted()              once, before the first master block is read
//   RecordExamined(found, p)   after each record the scan examined that did not end the page or
//                              the area: found = rows of the page (a page scan) or matches (a
//                              count) so far, p = the record's prefecture number (from its first
//                              two area-code characters; 0 when they are not digits). Return false
//                              to stop: the export then returns 100 (a page scan with AreaEnded 1
//                              and the rows found so far, a count with 0).
//   ScanEnded()                once when the scan returns for any reason, after ScanStarted
// The observer decides how often it repaints and pumps events; the engine calls it for every
// record and keeps the call cheap to make.
#pragma once

#include <cstdint>
#include <memory>

namespace zelmot {

class TAreaScanObserver {
public:
    virtual ~TAreaScanObserver() = default;
    virtual void ScanStarted() {}
    virtual bool RecordExamined(std::int32_t found, int prefecture) {
        (void)found;
        (void)prefecture;
        return true;
    }
    virtual void ScanEnded() {}
};

// The progress window of the corp5 exports, or null when none can be shown. Zelmot17.so links one
// definition: ScanProgressDialogStub.cpp (none) until the window lands.
std::unique_ptr<TAreaScanObserver> MakeScanProgressDialog();

}  // namespace zelmot
