// The search worker over the built Zelmot17.so and the tiny sample directory: its pages and its
// count are those of the library called directly, area after area.
#include "search/SchThred.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "tests/app/WaitFor.h"
#include "tests/dictionaries/TinyDirectory.h"
#include "tests/searchlib/LoadedZelmot.h"

namespace {

using namespace qv;
using qv::testing_support::SetField;
using qv::testing_support::TinyDirectory;
using qv::testing_support::WaitFor;

// One counter serves all three hand-overs, as the run helper below only has to see that some job
// has ended since it started one.
class LibraryOwner final : public TSearchWorkerOwner {
public:
    void PageSearchFinished() override { ++finished; }
    void CountFinished() override { ++finished; }
    void OutputFinished() override { ++finished; }
    int finished = 0;
};

TEST(SearchWorkerOverTheTinyDirectory, PagesAndCountAreTheLibrarysOwn) {
    const TinyDirectory& tiny = TinyDirectory::Get();
    const TSearchNameLists lists{"", ""};
    constexpr int kP = 50;
    std::vector<TAreaSearchRequest> requests;
    for (const char* code : {"13", "27", "99", "01"}) {
        TAreaSearchRequest r{};
        SetField(r.AreaCode, code);
        r.Marker = 1;
        r.MaxCount = kP;
        r.AddAffix = 1;
        SetField(r.DataPath, tiny.Data());
        SetField(r.DicPath, tiny.Dic());
        // The request keeps a pointer, so lists must outlive every use of the requests.
        r.NameLists = &lists;
        requests.push_back(r);
    }

    // The library directly: every area from its start, page by page, the rows end to end.
    qv::testing::LoadedZelmot direct;
    const auto page = direct.Bind<CorpSearchAreaFunc>("corp_search_area");
    const auto count = direct.Bind<CorpSearchAreaCountFunc>("corp_search_area_count");
    std::vector<TAreaSearchRow> all;
    std::int32_t total = 0;
    // The loop works on a copy, so the SearchMode set here never reaches the requests later given
    // to the worker.
    for (TAreaSearchRequest r : requests) {
        // Each area starts with a zeroed cursor, which the calls then carry forward. The limit of
        // 1000 calls ends the loop even if the library never reports an end.
        TAreaSearchCursor cursor{};
        for (int call = 0; call < 1000; ++call) {
            r.SearchMode = call == 0 ? 0 : 1;
            std::vector<TAreaSearchRow> rows(kP);
            std::int32_t n = 0;
            const int code = page(&r, rows.data(), &n, &cursor, 10000, nullptr);
            ASSERT_TRUE(code == 0 || code == 1) << code;
            // Only the first n rows are results; the buffer is always a full page long.
            all.insert(all.end(), rows.begin(), rows.begin() + n);
            if (code != 0 || cursor.AreaEnded == 1) break;
        }
        std::int32_t n = 0;
        count(&r, &n, 10000, nullptr);
        total += n;
    }
    // More than 100 rows at 50 a page means at least three pages, so the walk below has a middle
    // page too.
    ASSERT_GT(all.size(), static_cast<std::size_t>(2 * kP)) << "a few pages";
    ASSERT_EQ(static_cast<std::int32_t>(all.size()), total);

    // Declared before the worker, so it is destroyed after it.
    LibraryOwner owner;
    TSearchThread worker(testing_support::ZelmotFolder());
    worker.SetOwner(&owner);
    worker.SetRequests(requests, "", "");
    const auto run = [&](int kind, int move) {
        // Read before Resume, so that a job which ends at once still counts as a change.
        const int before = owner.finished;
        worker.SetJobKind(kind);
        worker.SetPageMove(move);
        worker.Prepare();
        worker.Resume();
        return WaitFor([&] { return owner.finished > before; }, 30000);
    };

    ASSERT_TRUE(run(kPageSearchJob, kNewSearch));
    std::size_t at = 0;
    for (int k = 1; k < 100; ++k) {
        SCOPED_TRACE("page " + std::to_string(k));
        ASSERT_EQ(worker.ResultCode(), 0);
        // The last page may be short: with 120 rows and at = 100 it has min(50, 20) = 20.
        const std::size_t n = std::min<std::size_t>(kP, all.size() - at);
        ASSERT_EQ(worker.FoundCount(), static_cast<std::int32_t>(n));
        for (std::size_t i = 0; i < n; ++i)
            EXPECT_EQ(std::memcmp(&worker.GetRow(static_cast<int>(i)), &all[at + i], sizeof(TAreaSearchRow)), 0) << i;
        at += n;
        // A full page can also be the last: with 150 rows page 3 ends at 150 and no empty page 4
        // may be offered.
        EXPECT_EQ(worker.IsLastPage(), at == all.size());
        if (worker.IsLastPage() || ::testing::Test::HasFailure()) break;
        ASSERT_TRUE(run(kPageSearchJob, kNextPage));
    }
    EXPECT_EQ(at, all.size());

    worker.SetRequests(requests, "", "");
    ASSERT_TRUE(run(kCountJob, kNewSearch));
    EXPECT_EQ(worker.ResultCode(), 0);
    EXPECT_EQ(worker.FoundCount(), total);
}

}  // namespace
