#include "search/SearchWorker.h"

#include <algorithm>
#include <cstring>

#include <QCoreApplication>
#include <QObject>

#include "platform/SilentAbort.h"
#include "platform/text/SjisLiteral.h"
#include "dictionaries/Zelmot17.h"

namespace qv {
namespace {

// The cursor of a new search: zero, with the last two words -1.
TAreaSearchCursor NewSearchCursor() {
    TAreaSearchCursor cursor{};
    cursor.FirstPage = -1;
    cursor.AreaEnded = -1;
    return cursor;
}

}  // namespace

TSearchWorker::TSearchWorker(const std::string& programFolder, std::atomic<bool>& stop, TSearchProgressFunc progress)
    : stop_(stop), progress_(progress), interfaceThread_(std::make_unique<QObject>()) {
    LoadZelmot17(programFolder);  // a failure has been shown; the calls then answer 103
    thread_ = std::thread([this] { RunSwallowingSilentAbort([this] { Run(); }); });
}

TSearchWorker::~TSearchWorker() {
    stop_ = true;
    {
        const std::lock_guard lock(mutex_);
        terminating_ = true;
    }
    wake_.notify_all();
    thread_.join();
    // A hand-over the worker posted but that never ran goes with its receiver.
    interfaceThread_.reset();
    FreeZelmot17();
}

void TSearchWorker::SetRequests(const std::vector<TAreaSearchRequest>& requests, const std::string& include,
                                const std::string& exclude) {
    requests_ = requests;
    includeText_ = include;
    excludeText_ = exclude;
    nameLists_.Include = includeText_.c_str();
    nameLists_.Exclude = excludeText_.c_str();
    for (TAreaSearchRequest& r : requests_) r.NameLists = &nameLists_;
}

void TSearchWorker::Prepare() {
    go_ = true;
    foundCount_ = 0;
    stop_ = false;
    if (jobKind_ == kOutputJob) {
        linesWritten_ = 0;
        replacedValues_ = 0;
        outputOpen_ = output_ && output_->Open();
    }
}

void TSearchWorker::Resume() {
    {
        const std::lock_guard lock(mutex_);
        resumed_ = true;
    }
    wake_.notify_all();
}

void TSearchWorker::CloseOutputFile() {
    if (output_ && outputOpen_) output_->Close();
    outputOpen_ = false;
}

const TAreaSearchRow& TSearchWorker::GetRow(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= rows_.size())
        throw ESearchRowError(text::Sjis("検索結果の取得に失敗しました"));
    return rows_[static_cast<std::size_t>(index)];
}

void TSearchWorker::Run() {
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return resumed_ || terminating_; });
            if (terminating_) return;
            resumed_ = false;
        }
        if (!go_) continue;
        go_ = false;
        switch (jobKind_) {
            case kPageSearchJob: PageSearch(); break;
            case kOutputJob: Output(); break;
            case kCountJob: Count(); break;
            default: break;
        }
    }
}

// The form's completion operation runs on the interface thread while the worker waits here. The
// wait ends early when the worker is being destroyed: the interface thread is then inside the
// destructor and would never run the hand-over, and a blocking call would never return.
void TSearchWorker::HandOver(void (TSearchWorkerOwner::*finished)()) {
    {
        const std::lock_guard lock(mutex_);
        if (terminating_) return;
        handedOver_ = false;
    }
    QMetaObject::invokeMethod(
        interfaceThread_.get(),
        [this, finished] {
            if (owner_) (owner_->*finished)();
            {
                const std::lock_guard lock(mutex_);
                handedOver_ = true;
            }
            wake_.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock lock(mutex_);
    wake_.wait(lock, [this] { return handedOver_ || terminating_; });
}

void TSearchWorker::NextArea() {
    ++areaIndex_;
    cursor_ = {};
    // The library reads search mode 1 with a zero cursor as "nothing more in this area".
    if (areaIndex_ < requests_.size()) requests_[areaIndex_].SearchMode = 0;
}

void TSearchWorker::CachePage(std::int32_t rows) {
    pageCache_.emplace_back(carry_.begin(), carry_.begin() + rows);
    cacheCursor_ = cursor_;
}

// The n rows of the last call join the rows carried; every full page goes into the cache and the
// rest is carried to the next page.
void TSearchWorker::AddRows(std::int32_t n) {
    const std::int32_t p = pageSize_;
    if (carryCount_ + n < p) {
        std::copy_n(callRows_.begin(), n, carry_.begin() + carryCount_);
        carryCount_ += n;
        return;
    }
    const std::int32_t take = p - carryCount_;
    std::copy_n(callRows_.begin(), take, carry_.begin() + carryCount_);
    CachePage(p);
    std::fill(carry_.begin(), carry_.end(), TAreaSearchRow{});
    carryCount_ = n - take;
    std::copy_n(callRows_.begin() + take, carryCount_, carry_.begin());
}

void TSearchWorker::ShowCachedPage() {
    std::fill(rows_.begin(), rows_.end(), TAreaSearchRow{});
    const auto& page = pageCache_[static_cast<std::size_t>(pageNo_ - 1)];
    std::copy(page.begin(), page.end(), rows_.begin());
    foundCount_ = static_cast<std::int32_t>(page.size());
    if (static_cast<std::size_t>(pageNo_) == pageCache_.size()) cursor_ = cacheCursor_;
    isFirstPage_ = pageNo_ == 1;
    isLastPage_ = areaIndex_ >= requests_.size() && pageCache_.size() <= static_cast<std::size_t>(pageNo_);
}

// What a stopped page search shows (for display only; nothing of it is kept): the page asked for
// when the stop came in the look-ahead after it was complete, else the rows carried for it and
// those of the stopped call.
void TSearchWorker::ShowStoppedPage(std::int32_t n) {
    isFirstPage_ = pageNo_ == 1;
    if (pageCache_.size() >= static_cast<std::size_t>(pageNo_)) {
        std::fill(rows_.begin(), rows_.end(), TAreaSearchRow{});
        const auto& page = pageCache_[static_cast<std::size_t>(pageNo_ - 1)];
        std::copy(page.begin(), page.end(), rows_.begin());
        foundCount_ = static_cast<std::int32_t>(page.size());
        return;
    }
    std::fill(rows_.begin(), rows_.end(), TAreaSearchRow{});
    std::copy_n(carry_.begin(), carryCount_, rows_.begin());
    const std::int32_t more = std::min(n, pageSize_ - carryCount_);
    std::copy_n(callRows_.begin(), more, rows_.begin() + carryCount_);
    foundCount_ = carryCount_ + more;
}

void TSearchWorker::PageSearch() {
    if (pageMove_ == kNewSearch) {
        pageSize_ = requests_.empty() ? 0 : std::max<std::int32_t>(requests_.front().MaxCount, 0);
        pageNo_ = 1;
        isFirstPage_ = isLastPage_ = true;
        areaIndex_ = 0;
        rows_.assign(static_cast<std::size_t>(pageSize_), TAreaSearchRow{});
        callRows_.assign(static_cast<std::size_t>(pageSize_), TAreaSearchRow{});
        carry_.assign(static_cast<std::size_t>(pageSize_), TAreaSearchRow{});
        carryCount_ = 0;
        cursor_ = NewSearchCursor();
        pageCache_.clear();
        cacheCursor_ = {};
        for (TAreaSearchRequest& r : requests_) r.SearchMode = 0;
    } else if (pageMove_ == kNextPage) {
        ++pageNo_;
    } else if (pageMove_ == kPriorPage) {
        pageNo_ = std::max(pageNo_ - 1, 1);
    }

    std::int32_t result = zelmot::kOk;
    if (pageSize_ <= 0) {
        result = zelmot::kInvalidRequest;  // no page size: nothing can be fetched
    } else if (pageCache_.size() < static_cast<std::size_t>(pageNo_)) {
        result = zelmot::kNotFound;
        while (foundCount_ <= pageSize_ && areaIndex_ < requests_.size()) {
            TAreaSearchRequest& request = requests_[areaIndex_];
            const TAreaSearchCursor before = cursor_;
            std::int32_t n = 0;
            result = CorpSearchArea(request, callRows_.data(), n, cursor_, kSearchProgressInterval, progress_);
            if (stop_) result = zelmot::kStopped;
            n = std::clamp(n, 0, pageSize_);
            foundCount_ += n;
            if (result == zelmot::kOk) {
                AddRows(n);
                if (cursor_.AreaEnded != 0)
                    NextArea();
                else
                    request.SearchMode = 1;
            } else if (result == zelmot::kNotFound) {
                NextArea();
            } else if (result == zelmot::kStopped) {
                // Back to where this call began, so that a repeat fetches its rows again and the
                // rows carried and cached before it stay as they are.
                cursor_ = before;
                ShowStoppedPage(n);
                break;
            } else {
                break;
            }
            if (areaIndex_ >= requests_.size()) {
                if (carryCount_ > 0) CachePage(carryCount_);
                carryCount_ = 0;
                break;
            }
        }
        if (result == zelmot::kNotFound && (foundCount_ > 0 || !pageCache_.empty())) result = zelmot::kOk;
    }
    if (result == zelmot::kOk) {
        if (pageCache_.size() >= static_cast<std::size_t>(pageNo_)) {
            ShowCachedPage();
        } else {
            result = zelmot::kNotFound;
            foundCount_ = 0;
        }
    }
    resultCode_ = result;
    HandOver(&TSearchWorkerOwner::PageSearchFinished);
}

void TSearchWorker::Count() {
    std::int32_t result = zelmot::kNotFound;
    for (TAreaSearchRequest& request : requests_) {
        std::int32_t n = 0;
        result = CorpSearchAreaCount(request, n, kSearchProgressInterval, progress_);
        foundCount_ += n;
        if (stop_) result = zelmot::kStopped;
        if (result != zelmot::kOk && result != zelmot::kNotFound) break;
    }
    if (result == zelmot::kNotFound && foundCount_ > 0) result = zelmot::kOk;
    resultCode_ = result;
    HandOver(&TSearchWorkerOwner::CountFinished);
}

void TSearchWorker::Output() {
    if (!output_ || !outputOpen_) {
        resultCode_ = output_ && output_->Busy() ? kOutputFileBusy : kOutputFileError;
    } else {
        TSearchOutputJob job{requests_, progress_, stop_, foundCount_, linesWritten_, replacedValues_};
        resultCode_ = output_->Run(job);
    }
    HandOver(&TSearchWorkerOwner::OutputFinished);
}

}  // namespace qv
