// The worker thread behind a directory search form: it fetches result pages (with a page cache and
// one page of look-ahead), counts all hits, or runs the output of all hits, and hands each finished
// job back to its form on the interface thread. The business-category search and the
// name-and-address search each have their own worker (SchCtgryThred.h, SchThred.h); both are this
// one design, differing only in the form they report to and in their own stop flag.
//
// A job: while the worker waits, the form sets the inputs (SetRequests, SetJobKind, SetPageMove,
// SetOutput), calls Prepare last and then Resume. The worker runs the job and calls the form's
// completion operation on the interface thread while it waits; afterwards it waits for the next
// Resume. The form reads the outputs in its completion operation or later, never while a job runs.
// RequestStop is the only call made while a job runs.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "searchlib/include/ZelmotRecords.h"

class QObject;

namespace qv {

class TLineFile;

// The form's side: its three completion operations, called on the interface thread.
class TSearchWorkerOwner {
public:
    virtual ~TSearchWorkerOwner() = default;
    virtual void PageSearchFinished() = 0;
    virtual void CountFinished() = 0;
    virtual void OutputFinished() = 0;
};

// The result of an output job whose file did not open or could not be written (not a library code).
inline constexpr std::int32_t kOutputFileError = -1;
// The result of an output job whose file another output was writing.
inline constexpr std::int32_t kOutputFileBusy = -2;

// The library reports progress (and so notices a stop) after this many records.
inline constexpr std::int32_t kSearchProgressInterval = 10000;

enum SearchJobKind : int { kPageSearchJob = 0, kOutputJob = 1, kCountJob = 2 };
enum SearchPageMove : int { kNewSearch = 0, kNextPage = 1, kPriorPage = 2, kRepeatPage = 3 };

// What the output of all hits works with: the worker's requests (their name lists set), the
// progress function and stop flag of the worker's unit, and the outputs it fills.
struct TSearchOutputJob {
    std::vector<TAreaSearchRequest>& requests;
    TSearchProgressFunc progress;
    const std::atomic<bool>& stop;
    std::int32_t& foundCount;    // rows the library returned
    std::int32_t& linesWritten;
    std::int32_t& replacedValues;  // values written with '?' for what the file cannot hold
};

// The output of all hits (written by the result text output): opened by Prepare, run as the
// output job on the worker thread, closed by CloseOutputFile.
class TSearchOutput {
public:
    virtual ~TSearchOutput() = default;
    // False when the file could not be opened; the job then ends with kOutputFileError.
    virtual bool Open() = 0;
    // After a failed Open: whether another output was writing the file (the job then ends with
    // kOutputFileBusy).
    virtual bool Busy() const { return false; }
    // Writes every hit; the job's result code (kOutputFileError when a write failed).
    virtual std::int32_t Run(TSearchOutputJob& job) = 0;
    virtual void Close() = 0;
    // The file written, once the job has ended: what its failure was (nullptr: not told).
    virtual const TLineFile* Written() const { return nullptr; }
};

// GetRow's error: "検索結果の取得に失敗しました" in CP932.
class ESearchRowError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TSearchWorker {
public:
    // Stops a running job, lets the worker end without handing over, waits for it and releases
    // the library. On the interface thread.
    virtual ~TSearchWorker();
    TSearchWorker(const TSearchWorker&) = delete;
    TSearchWorker& operator=(const TSearchWorker&) = delete;

    void SetOwner(TSearchWorkerOwner* owner) { owner_ = owner; }
    // Copies the requests and keeps the two name lists (each name followed by ","), to which
    // every request's NameLists then points.
    void SetRequests(const std::vector<TAreaSearchRequest>& requests, const std::string& include,
                     const std::string& exclude);
    void SetJobKind(int kind) { jobKind_ = kind; }
    void SetPageMove(int move) { pageMove_ = move; }
    void SetOutput(std::shared_ptr<TSearchOutput> output) { output_ = std::move(output); }
    const TSearchOutput* OutputWritten() const { return output_.get(); }

    // Last call before Resume: the job is waiting, FoundCount 0, the stop flag clear; the output
    // job opens its file (a failure is kept for the job to report).
    void Prepare();
    // Lets the worker run the prepared job.
    void Resume();
    // Asks the running job to stop; it ends with result 100.
    void RequestStop() { stop_ = true; }
    void CloseOutputFile();

    // A row of the page shown; throws ESearchRowError outside the page.
    const TAreaSearchRow& GetRow(int index) const;

    std::int32_t ResultCode() const { return resultCode_; }
    std::int32_t FoundCount() const { return foundCount_; }
    int PageNo() const { return pageNo_; }
    bool IsFirstPage() const { return isFirstPage_; }
    bool IsLastPage() const { return isLastPage_; }
    std::int32_t LinesWritten() const { return linesWritten_; }
    std::int32_t ReplacedValues() const { return replacedValues_; }
    int PageMove() const { return pageMove_; }
    int JobKind() const { return jobKind_; }

protected:
    // Loads the search library from programFolder (a failed load has been reported; every later
    // call then answers 103) and starts the thread, waiting for its first job. stop and progress
    // are the unit's own: progress reads stop. On the interface thread, where the hand-overs run.
    TSearchWorker(const std::string& programFolder, std::atomic<bool>& stop, TSearchProgressFunc progress);
private:
    void Run();
    void PageSearch();
    void Count();
    void Output();
    void HandOver(void (TSearchWorkerOwner::*finished)());

    void NextArea();
    void AddRows(std::int32_t n);
    void CachePage(std::int32_t rows);
    void ShowCachedPage();
    void ShowStoppedPage(std::int32_t n);

    // The worker's state, written by the form only while the worker waits.
    TSearchWorkerOwner* owner_ = nullptr;
    std::vector<TAreaSearchRequest> requests_;
    std::string includeText_, excludeText_;
    TSearchNameLists nameLists_{};
    int jobKind_ = kPageSearchJob;
    int pageMove_ = kNewSearch;
    bool go_ = false;
    std::shared_ptr<TSearchOutput> output_;
    bool outputOpen_ = false;

    // Outputs and the page search's state, kept between jobs until the next new search.
    std::int32_t resultCode_ = 0;
    std::int32_t foundCount_ = 0;
    std::int32_t linesWritten_ = 0;
    std::int32_t replacedValues_ = 0;
    int pageNo_ = 0;
    bool isFirstPage_ = true;
    bool isLastPage_ = true;
    std::size_t areaIndex_ = 0;
    std::int32_t pageSize_ = 0;
    std::vector<TAreaSearchRow> rows_;      // the page shown
    std::vector<TAreaSearchRow> callRows_;  // one call's rows
    std::vector<TAreaSearchRow> carry_;     // rows of the page not yet complete
    std::int32_t carryCount_ = 0;
    std::vector<std::vector<TAreaSearchRow>> pageCache_;
    TAreaSearchCursor cursor_{};
    TAreaSearchCursor cacheCursor_{};

    std::atomic<bool>& stop_;
    TSearchProgressFunc progress_;

    // Waiting between jobs and in the hand-over.
    std::mutex mutex_;
    std::condition_variable wake_;
    bool resumed_ = false;
    bool terminating_ = false;
    bool handedOver_ = false;
    std::unique_ptr<QObject> interfaceThread_;  // lives on the interface thread; hand-overs run there
    std::thread thread_;
};

}  // namespace qv
