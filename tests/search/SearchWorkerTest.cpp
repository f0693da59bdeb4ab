// The search worker against a scripted library: areas of given row counts, a stop at call j, an
// error code at call k. Pages are compared with the rows of all areas laid end to end and cut into
// pages, which is what an uninterrupted search shows.
#include "search/SchCtgryThred.h"
#include "search/SchThred.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/app/WaitFor.h"
#include "platform/testing/FakeLibraryLoader.h"
#include "platform/testing/ScriptedMessageBox.h"
#include "platform/text/SjisLiteral.h"
#include "dictionaries/Zelmot17.h"

namespace {

using namespace qv;
using qv::testing_support::WaitFor;

// The scripted library. Area k of a request is AreaCode "A<k>"; its rows are "A<k>-<i>". The cursor
// keeps the next row + 1 in its first word, so a cursor that has seen a call is never zero.
struct Script {
    // Rows of each area, indexed by the number in AreaCode.
    std::vector<int> areas;
    int stopAtCall = 0;   // this call asks the worker to stop and is stopped by its progress check
    bool noticeStop = true;  // false: the call ends before its next progress check
    int errorAtCall = 0;  // this call fails with errorCode
    std::int32_t errorCode = 83;
    // Calls are numbered from 1, because the counter is raised before it is compared. A stopAtCall
    // or errorAtCall of 0 therefore never matches.
    int pageCalls = 0;
    int countCalls = 0;
    // Not owned; Start sets it to the worker under test, which the scripted calls ask to stop.
    TSearchWorker* worker = nullptr;
    bool holdCount = false;  // the count runs until its progress check says stop
    // Atomic because the job sets it while the test polls it from another thread.
    std::atomic<bool> countRunning{false};
};
// The library functions are plain functions without a context argument, so they reach the current
// script through this pointer.
Script* gScript = nullptr;

int AreaOf(const TAreaSearchRequest* r) { return std::atoi(r->AreaCode + 1); }

// Plays one page call: a scripted error comes first, then a continuation from a zero cursor, then
// the rows. Rows, cursor and result code always agree, so the worker can go on from any call that
// did not fail.
std::int32_t ScriptedArea(const TAreaSearchRequest* r, TAreaSearchRow* rows, std::int32_t* count,
                          TAreaSearchCursor* cursor, std::int32_t, TSearchProgressFunc progress) {
    Script& s = *gScript;
    const int call = ++s.pageCalls;
    *count = 0;
    if (call == s.errorAtCall) {
        // A failed call also loses its position: going on from this cursor in mode 1 would find
        // nothing more.
        std::memset(cursor, 0, sizeof *cursor);
        return s.errorCode;
    }
    const TAreaSearchCursor zero{};
    if (r->SearchMode == 1 && std::memcmp(cursor, &zero, sizeof zero) == 0) {
        cursor->AreaEnded = 1;  // as the library reads a zero cursor in mode 1: nothing more
        return zelmot::kNotFound;
    }
    const int total = s.areas[static_cast<std::size_t>(AreaOf(r))];
    // Undoes the + 1 of the stored position: after rows 0 to 4 FirstBlock is 6, so the next call
    // begins at row 5.
    const int from = r->SearchMode == 0 ? 0 : cursor->FirstBlock - 1;
    // With 7 rows in the area, 5 already given and MaxCount 5, this is min(5, 2) = 2. An empty
    // area gives 0.
    int n = std::min(r->MaxCount, total - from);
    bool stopped = false;
    // The stop is requested from inside the call, so it falls at the same point in each run. When
    // noticeStop is false the call delivers all its rows and its usual code, and the worker alone
    // knows of the stop.
    if (call == s.stopAtCall) {
        s.worker->RequestStop();
        stopped = s.noticeStop && progress(from, 0) == 0;
        // Half the rows are given, 2 of 5 for example. The cursor below is set from the reduced n,
        // so the rows held back come with the next call.
        if (stopped) n /= 2;
    }
    for (int i = 0; i < n; ++i) std::snprintf(rows[i].Tel, sizeof rows[i].Tel, "A%d-%d", AreaOf(r), from + i);
    *count = n;
    cursor->FirstBlock = from + n + 1;
    // The end is reported together with the last rows, so an area of exactly one page needs no
    // second, empty call.
    cursor->AreaEnded = from + n >= total ? 1 : 0;
    if (stopped) return zelmot::kStopped;
    return n > 0 ? zelmot::kOk : zelmot::kNotFound;
}

// Plays one count call with the same numbering of calls as the page search, but its own counter.
// An error leaves the count at 0, and a noticed stop reports half the area.
std::int32_t ScriptedCount(const TAreaSearchRequest* r, std::int32_t* count, std::int32_t, TSearchProgressFunc progress) {
    Script& s = *gScript;
    const int call = ++s.countCalls;
    *count = 0;
    if (call == s.errorAtCall) return s.errorCode;
    const int total = s.areas[static_cast<std::size_t>(AreaOf(r))];
    // Keeps the job inside the library until the progress check returns 0. The flag is raised
    // first, so a test can wait until the call is really under way.
    if (s.holdCount) {
        s.countRunning = true;
        while (progress(0, 0) != 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return zelmot::kStopped;
    }
    if (call == s.stopAtCall) {
        s.worker->RequestStop();
        if (s.noticeStop && progress(0, 0) == 0) {
            *count = total / 2;
            return zelmot::kStopped;
        }
    }
    *count = total;
    return total > 0 ? zelmot::kOk : zelmot::kNotFound;
}

// These four have no scripted behaviour: they return a fixed code and leave their output arguments
// untouched.
std::int32_t NoTel(const TTelSearchRequest*, TTelSearchResult*, std::int32_t*) { return 1; }
std::int32_t NoTelOne(const TTelSearchRequest*, TTelSearchResult*, std::int32_t) { return 1; }
std::int32_t NoCountFax(const TAreaSearchRequest*, std::int32_t*, std::int32_t, TSearchProgressFunc) { return 1; }
std::int32_t NoMask(const char*, const char*) { return 0; }

// Counts each kind of hand-over apart, so that a test can check which one came, while Total lets
// Job wait for whichever it is.
class Owner final : public TSearchWorkerOwner {
public:
    void PageSearchFinished() override { ++pages; }
    void CountFinished() override { ++counts; }
    void OutputFinished() override { ++outputs; }
    int pages = 0, counts = 0, outputs = 0;
    int Total() const { return pages + counts + outputs; }
};

// One shown page: its rows by number.
using Page = std::vector<std::string>;

// The reference for the page tests. Areas {3, 4} with p = 5 give A0-0, A0-1, A0-2, A1-0, A1-1 and
// then A1-2, A1-3. Empty areas leave no trace, and with no rows at all there are no pages.
std::vector<Page> ExpectedPages(const std::vector<int>& areas, int p) {
    std::vector<std::string> all;
    for (std::size_t a = 0; a < areas.size(); ++a)
        for (int i = 0; i < areas[a]; ++i) all.push_back("A" + std::to_string(a) + "-" + std::to_string(i));
    std::vector<Page> pages;
    for (std::size_t i = 0; i < all.size(); i += static_cast<std::size_t>(p))
        pages.emplace_back(all.begin() + static_cast<std::ptrdiff_t>(i),
                           all.begin() + static_cast<std::ptrdiff_t>(std::min(all.size(), i + static_cast<std::size_t>(p))));
    return pages;
}

// Each test sets the stop or error fields of the script, calls Start, and then runs jobs one at a
// time with Job. The settings must come after NewScript, which discards the earlier ones.
class SearchWorker : public ::testing::Test {
protected:
    void SetUp() override {
        NewScript();
        // The path must be the folder given to the worker in Start plus the library's file name,
        // or the worker finds no library.
        loader.AddLibrary("/prog/Zelmot17.so",
                          {{"corp_search_tel", FakeLibraryLoader::Entry(&NoTel)},
                           {"corp_search_tel_one", FakeLibraryLoader::Entry(&NoTelOne)},
                           {"corp_search_area", FakeLibraryLoader::Entry(&ScriptedArea)},
                           {"corp_search_area_count", FakeLibraryLoader::Entry(&ScriptedCount)},
                           {"corp_search_area_fax", FakeLibraryLoader::Entry(&ScriptedArea)},
                           {"corp_search_area_count_fax", FakeLibraryLoader::Entry(&NoCountFax)},
                           {"zor_tel_mask", FakeLibraryLoader::Entry(&NoMask)}});
    }
    void TearDown() override {
        // The worker goes first, since a job still running reads the script through gScript.
        worker.reset();
        gScript = nullptr;
    }

    // Frees the previous script and starts the call counters at zero again. A worker that may
    // still run a job must be destroyed before this.
    void NewScript() {
        script = std::make_unique<Script>();
        gScript = script.get();
    }

    // Builds a fresh worker with one request per area. The owner's counters are not reset here.
    void Start(const std::vector<int>& areas, int p) {
        script->areas = areas;
        worker = std::make_unique<TSearchCategoryThread>("/prog/");
        worker->SetOwner(&owner);
        // Needed before the first job, as a scripted stop calls RequestStop through this pointer.
        script->worker = worker.get();
        // The elements start zeroed, so fields not set below, SearchMode among them, are 0.
        std::vector<TAreaSearchRequest> requests(areas.size());
        for (std::size_t a = 0; a < areas.size(); ++a) {
            std::snprintf(requests[a].AreaCode, sizeof requests[a].AreaCode, "A%d", static_cast<int>(a));
            requests[a].Marker = 1;
            requests[a].MaxCount = p;
            std::strcpy(requests[a].DataPath, "/disc/Quvarn215/");
            std::strcpy(requests[a].DicPath, "/prog/Dic/");
        }
        worker->SetRequests(requests, "", "");
    }

    // Runs one job to its hand-over.
    void Job(int kind, int move = kNewSearch) {
        // Compared with the later total rather than with 0, so that several jobs can follow one
        // another on the same owner.
        const int before = owner.Total();
        worker->SetJobKind(kind);
        worker->SetPageMove(move);
        worker->Prepare();
        worker->Resume();
        // A failed ASSERT leaves only this helper, not the test that called it, which is why the
        // loops in the tests also check HasFailure.
        ASSERT_TRUE(WaitFor([&] { return owner.Total() > before; }, 10000)) << "no hand-over";
    }

    // Takes only the rows that were found; the row text names area and number, so a gap, a repeat
    // or a wrong order shows up in the comparison.
    Page Shown() const {
        Page page;
        for (int i = 0; i < worker->FoundCount(); ++i) page.emplace_back(worker->GetRow(i).Tel);
        return page;
    }

    FakeLibraryLoader loader;
    std::unique_ptr<Script> script;
    Owner owner;
    // Declared last and so destroyed first, while the loader, the script and the owner still
    // exist.
    std::unique_ptr<TSearchWorker> worker;
};

TEST_F(SearchWorker, PagesJoinAreasUpToThePageSizeAndKnowTheirEnds) {
    struct Case {
        const char* what;
        std::vector<int> areas;
        int p;
        int firstSearchCalls;  // library calls of the new search
        int walkCalls;         // library calls of the whole walk forward
    };
    // The call counts include the look-ahead that tells whether a page follows. For {3, 4, 5, 2}
    // with p = 5, two calls bring 3 + 4 = 7 rows: page 1 and two rows over, so no third call is
    // needed yet. For {6} the first call brings 5 rows without the end of the area, so a second
    // one is needed.
    const Case cases[] = {
        {"areas shorter than a page joined", {3, 4, 5, 2}, 5, 2, 4},
        {"exactly one page", {5}, 5, 1, 1},
        {"one page and one row", {6}, 5, 2, 2},
        {"areas of exact pages", {10, 5}, 5, 2, 3},
        {"empty areas between", {0, 12, 0, 0, 7, 1}, 5, 3, 9},
        {"one short area", {3}, 20, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Start(c.areas, c.p);
        const std::vector<Page> expected = ExpectedPages(c.areas, c.p);

        Job(kPageSearchJob, kNewSearch);
        EXPECT_EQ(script->pageCalls, c.firstSearchCalls);
        for (std::size_t k = 1;; ++k) {
            SCOPED_TRACE("page " + std::to_string(k));
            ASSERT_EQ(worker->ResultCode(), zelmot::kOk);
            // Guards the index below, should the worker offer more pages than there are.
            ASSERT_LE(k, expected.size());
            EXPECT_EQ(Shown(), expected[k - 1]);
            EXPECT_EQ(worker->FoundCount(), static_cast<int>(expected[k - 1].size()));
            EXPECT_EQ(worker->PageNo(), static_cast<int>(k));
            EXPECT_EQ(worker->IsFirstPage(), k == 1);
            EXPECT_EQ(worker->IsLastPage(), k == expected.size());
            if (worker->IsLastPage() || ::testing::Test::HasFailure()) break;
            Job(kPageSearchJob, kNextPage);
        }
        // Each part of an area is fetched once: {10, 5} takes two calls for the first area and one
        // for the second.
        EXPECT_EQ(script->pageCalls, c.walkCalls);

        // Back to the first page from the cache, without a call.
        for (int k = worker->PageNo() - 1; k >= 1; --k) {
            Job(kPageSearchJob, kPriorPage);
            EXPECT_EQ(Shown(), expected[static_cast<std::size_t>(k - 1)]);
            EXPECT_EQ(worker->IsFirstPage(), k == 1);
            // Every page reached by going back has a later one, so none of them may claim to be
            // the last.
            EXPECT_FALSE(worker->IsLastPage());
        }
        EXPECT_EQ(script->pageCalls, c.walkCalls);
        // The order matters: the worker must be gone before NewScript frees the script it uses.
        worker.reset();
        NewScript();
    }
}

TEST_F(SearchWorker, NoHitAnswersOneWithNoRows) {
    Start({0, 0, 0}, 20);
    Job(kPageSearchJob, kNewSearch);
    EXPECT_EQ(worker->ResultCode(), zelmot::kNotFound);
    EXPECT_EQ(worker->FoundCount(), 0);
    EXPECT_TRUE(worker->IsFirstPage());
    EXPECT_TRUE(worker->IsLastPage());
    // One call for each area: an empty area ends at its first call, and the search must try them
    // all before it answers that nothing was found.
    EXPECT_EQ(script->pageCalls, 3);
}

// For every call of a walk: the stop shows rows of the page asked for only (a beginning of it, or
// all of it), and repeating the page and paging on shows exactly the pages of a walk without stop.
TEST_F(SearchWorker, AStopAtAnyCallShowsThatPageAndARepeatGoesOnWithoutGapOrRepeat) {
    // 36 rows in all, so seven full pages and a last one of a single row, with an empty area and
    // areas both shorter and longer than a page.
    const std::vector<int> areas = {7, 3, 12, 0, 5, 9};
    constexpr int kP = 5;
    const std::vector<Page> expected = ExpectedPages(areas, kP);

    // A walk without a stop first measures how many calls there are to stop at.
    Start(areas, kP);
    Job(kPageSearchJob, kNewSearch);
    while (!worker->IsLastPage()) Job(kPageSearchJob, kNextPage);
    const int calls = script->pageCalls;
    ASSERT_GT(calls, 6);
    worker.reset();

    // Every call is stopped twice: the first half of the runs lets the library notice the stop,
    // the second half does not. Run 0 and run calls both stop at call 1.
    for (int run = 0; run < 2 * calls; ++run) {
        const int stopAt = run % calls + 1;
        const bool notice = run < calls;
        SCOPED_TRACE("stop at call " + std::to_string(stopAt) + (notice ? "" : ", not noticed by the library"));
        NewScript();
        script->stopAtCall = stopAt;
        script->noticeStop = notice;
        Start(areas, kP);
        std::vector<Page> shown;
        int stops = 0;
        Job(kPageSearchJob, kNewSearch);
        // Eight pages and one repeat need nine jobs, so 50 only bounds a walk that would not end.
        for (int jobs = 0; jobs < 50; ++jobs) {
            const std::size_t k = static_cast<std::size_t>(worker->PageNo());
            ASSERT_GE(k, 1u);
            ASSERT_LE(k, expected.size());
            // The page number is already that of the page asked for, so even a partial page can be
            // checked against its own expected rows.
            if (worker->ResultCode() == zelmot::kStopped) {
                ++stops;
                const Page partial = Shown();
                const Page& page = expected[k - 1];
                ASSERT_LE(partial.size(), page.size());
                EXPECT_TRUE(std::equal(partial.begin(), partial.end(), page.begin())) << "page " << k;
                EXPECT_EQ(worker->IsFirstPage(), k == 1);
                // Repeats the same page instead of moving on. The partial page is not recorded, so
                // shown holds completed pages only.
                Job(kPageSearchJob, kRepeatPage);
                continue;
            }
            ASSERT_EQ(worker->ResultCode(), zelmot::kOk);
            EXPECT_EQ(Shown(), expected[k - 1]) << "page " << k;
            EXPECT_EQ(worker->IsFirstPage(), k == 1);
            EXPECT_EQ(worker->IsLastPage(), k == expected.size());
            shown.push_back(Shown());
            if (worker->IsLastPage() || ::testing::Test::HasFailure()) break;
            Job(kPageSearchJob, kNextPage);
        }
        // The call counter runs on through the repeat, so the stop strikes once. It must be
        // reported even when the library finished its call without noticing.
        EXPECT_EQ(stops, 1);
        EXPECT_EQ(shown, expected);
        worker.reset();
        if (::testing::Test::HasFailure()) break;
    }
}

TEST_F(SearchWorker, AStopShowsThePartialPageOrInTheLookAheadTheCompletedOne) {
    struct Case {
        const char* what;
        std::vector<int> areas;
        int stopAt;
        Page shown;
    };
    // In the first case the call would bring 5 rows and the stop halves that to 2. In the second,
    // call 1 has already filled the page, so the stop in call 2 takes nothing from it but still
    // sets the result code.
    const Case cases[] = {
        {"inside the first page", {7}, 1, {"A0-0", "A0-1"}},
        // Page 1 fills with area 0; area 1 is fetched only to know whether a page follows.
        {"in the look-ahead", {5, 5}, 2, {"A0-0", "A0-1", "A0-2", "A0-3", "A0-4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NewScript();
        script->stopAtCall = c.stopAt;
        Start(c.areas, 5);
        Job(kPageSearchJob, kNewSearch);
        EXPECT_EQ(worker->ResultCode(), zelmot::kStopped);
        EXPECT_EQ(Shown(), c.shown);
        EXPECT_TRUE(worker->IsFirstPage());
        EXPECT_TRUE(worker->IsLastPage()) << "stopped on the first page: no next page offered";
        worker.reset();
    }
}

TEST_F(SearchWorker, AnErrorEndsThePageSearchWithItsCode) {
    // Calls 1 and 2 bring the rows of pages 1 and 2, so both are shown as found. Call 3 is for the
    // area that would make page 3, and only the job asking for that page reports the error.
    script->errorAtCall = 3;
    Start({5, 5, 5}, 5);
    Job(kPageSearchJob, kNewSearch);
    EXPECT_EQ(worker->ResultCode(), zelmot::kOk);
    Job(kPageSearchJob, kNextPage);  // from the cache
    EXPECT_EQ(worker->ResultCode(), zelmot::kOk);
    Job(kPageSearchJob, kNextPage);
    EXPECT_EQ(worker->ResultCode(), 83);
    EXPECT_EQ(script->pageCalls, 3);
}

TEST_F(SearchWorker, CountsAddUpAreasAndEndAtAStopOrAnError) {
    struct Case {
        const char* what;
        std::vector<int> areas;
        int stopAt, errorAt;
        bool noticeStop;
        std::int32_t result, found;
        int calls;
    };
    // A noticed stop adds half of its area: 3 + 0 + 4 / 2 = 5; an unnoticed one adds it whole, 7,
    // and is still reported as a stop. An area that fails adds nothing, and no area after a stop
    // or an error is called. In the last case the empty area must not turn the earlier hit into
    // "not found".
    const Case cases[] = {
        {"all areas", {3, 0, 40000, 2}, 0, 0, true, zelmot::kOk, 40005, 4},
        {"no hit", {0, 0}, 0, 0, true, zelmot::kNotFound, 0, 2},
        {"stopped on the last area", {3, 0, 4}, 3, 0, true, zelmot::kStopped, 5, 3},
        {"a stop the small last area ended before noticing", {3, 0, 4}, 3, 0, false, zelmot::kStopped, 7, 3},
        {"stopped on the first of three", {4, 6, 8}, 1, 0, true, zelmot::kStopped, 2, 1},
        {"an error at the second area", {4, 6, 8}, 0, 2, true, 83, 4, 2},
        {"a hit before an empty last area", {4, 0}, 0, 0, true, zelmot::kOk, 4, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NewScript();
        script->stopAtCall = c.stopAt;
        script->errorAtCall = c.errorAt;
        script->noticeStop = c.noticeStop;
        Start(c.areas, 50);
        Job(kCountJob);
        EXPECT_EQ(owner.counts, 1);
        EXPECT_EQ(worker->ResultCode(), c.result);
        EXPECT_EQ(worker->FoundCount(), c.found);
        EXPECT_EQ(script->countCalls, c.calls);
        worker.reset();
        // Back to zero, so that each case can expect exactly one count hand-over. The worker that
        // pointed to this owner is already gone.
        owner = Owner{};
    }
}

// The valid indexes follow the page size, not the number of hits: with p = 20 they are 0 to 19
// although only 3 rows were found, and -1 and 20 are the nearest ones outside.
TEST_F(SearchWorker, GetRowOutsideThePageIsRefused) {
    Start({3}, 20);
    Job(kPageSearchJob, kNewSearch);
    EXPECT_STREQ(worker->GetRow(0).Tel, "A0-0");
    EXPECT_STREQ(worker->GetRow(19).Tel, "");  // a row of the page, after the hits
    for (int index : {-1, 20}) {
        // Caught by hand because the text of the exception is checked as well as its type.
        try {
            worker->GetRow(index);
            ADD_FAILURE() << index;
        } catch (const ESearchRowError& e) {
            EXPECT_EQ(std::string(e.what()), text::Sjis("検索結果の取得に失敗しました"));
        }
    }
}

TEST_F(SearchWorker, WithoutTheLibraryEveryJobEndsWith103) {
    // The fixture's loader does know the library, so the test relies on this later one being used
    // instead.
    FakeLibraryLoader none;  // no Zelmot17.so anywhere
    ScriptedMessageBox boxes;
    // Queued before Start, because the message box comes up while the worker is being set up: one
    // is counted before any job has run.
    boxes.QueueAnswer(IDOK);
    Start({3, 3}, 20);
    EXPECT_EQ(boxes.Count(), 1u);
    Job(kPageSearchJob, kNewSearch);
    EXPECT_EQ(worker->ResultCode(), kZelmotNotLoaded);
    Job(kCountJob);
    EXPECT_EQ(worker->ResultCode(), kZelmotNotLoaded);
    // Destroyed here, while the local loader and message box still exist; TearDown would come
    // after they are gone.
    worker.reset();
}

// Covers both ways to have no output file: no output object at all, and one whose Open fails.
// Either way Run must not be called, and the owner must still hear of the end, or it would wait
// for ever.
TEST_F(SearchWorker, AnOutputWithoutItsFileStillHandsOver) {
    class FailingOutput final : public TSearchOutput {
    public:
        bool Open() override { return false; }
        std::int32_t Run(TSearchOutputJob&) override {
            ran = true;
            return 0;
        }
        void Close() override {}
        bool ran = false;
    };
    // The test keeps its own reference, so it can read ran after the jobs.
    auto output = std::make_shared<FailingOutput>();
    Start({3}, 20);
    Job(kOutputJob);  // no output set
    EXPECT_EQ(worker->ResultCode(), kOutputFileError);
    worker->SetOutput(output);
    Job(kOutputJob);
    EXPECT_EQ(worker->ResultCode(), kOutputFileError);
    EXPECT_FALSE(output->ran);
    EXPECT_EQ(owner.outputs, 2);
}

TEST_F(SearchWorker, DestroyingTheWorkerDuringAJobStopsItWithoutAHandOver) {
    script->holdCount = true;
    Start({3}, 20);
    worker->SetJobKind(kCountJob);
    worker->Prepare();
    worker->Resume();
    // Waits until the count is inside the library, so that the destruction below really meets a
    // running job.
    ASSERT_TRUE(WaitFor([&] { return script->countRunning.load(); }));
    worker.reset();  // returns: the running count sees the stop, and nothing is handed over
    // Delivers events still queued, so that a hand-over posted before the worker went would be
    // counted and fail the test.
    QCoreApplication::processEvents();
    EXPECT_EQ(owner.Total(), 0);
    EXPECT_EQ(loader.Unloads("/prog/Zelmot17.so"), 1);
}

TEST_F(SearchWorker, BothWorkersKeepTheirOwnStopFlag) {
    // Both workers call the same scripted library, so the area must be in place for the other
    // worker too.
    script->areas = {3};
    TSearchThread other("/prog/");
    Owner otherOwner;
    other.SetOwner(&otherOwner);
    std::vector<TAreaSearchRequest> requests(1);
    std::strcpy(requests[0].AreaCode, "A0");
    requests[0].Marker = 1;
    requests[0].MaxCount = 20;
    other.SetRequests(requests, "", "");

    Start({3}, 20);
    other.SetJobKind(kCountJob);
    other.Prepare();
    // Comes after the other worker's Prepare, so nothing done in Prepare can hide a flag shared by
    // the two.
    worker->RequestStop();  // this unit's flag; the other worker's job is not stopped
    other.Resume();
    ASSERT_TRUE(WaitFor([&] { return otherOwner.counts == 1; }));
    EXPECT_EQ(other.ResultCode(), zelmot::kOk);
    EXPECT_EQ(other.FoundCount(), 3);
}

}  // namespace
