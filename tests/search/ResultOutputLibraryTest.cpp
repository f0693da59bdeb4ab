// The output of all hits over the built Zelmot17.so and the tiny sample directory: the file holds
// the lines of the library's own rows and records, called directly, area after area.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "tests/app/WaitFor.h"
#include "tests/dictionaries/TinyDirectory.h"
#include "tests/searchlib/LoadedZelmot.h"
#include "app/shared/AppSubText.h"
#include "platform/testing/FileBytes.h"
#include "search/SchOutput.h"
#include "search/SchThred.h"
#include "platform/testing/TempDir.h"

namespace {

using namespace qv;
using qv::testing_support::SetField;
using qv::testing_support::TinyDirectory;
using qv::testing_support::WaitFor;

// Compares the worker's output file with the same search done by hand. The direct pass pages
// through each area, fetches the full record of each row by its index and builds the expected
// bytes. The worker then gets the same requests and items and writes a new file, which must match
// byte for byte. LibraryOwner counts the end of the output, which the test waits for before it
// closes and reads the file.
class LibraryOwner final : public TSearchWorkerOwner {
public:
    void PageSearchFinished() override {}
    void CountFinished() override {}
    void OutputFinished() override { ++finished; }
    int finished = 0;
};

TEST(ResultOutputOverTheTinyDirectory, TheFileHoldsTheLibrarysRowsAndRecords) {
    const TinyDirectory& tiny = TinyDirectory::Get();
    // Each request keeps a pointer to these lists, so they have to live until the worker is done.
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
        r.NameLists = &lists;
        requests.push_back(r);
    }
    TOutputItems items;
    // All fifteen items in reverse order with row 6 off, so the order and the omission both show
    // in the file.
    for (int i = 14; i >= 0; --i) items.push_back({i, i, i != 6});

    // The library directly: every row, and the full record of each.
    qv::testing::LoadedZelmot direct;
    const auto page = direct.Bind<CorpSearchAreaFunc>("corp_search_area");
    const auto telOne = direct.Bind<CorpSearchTelOneFunc>("corp_search_tel_one");
    std::string expected = ResultHeaderLine(items) + "\r\n";
    std::size_t rowsSeen = 0;
    // Taken by value: SearchMode changes in the copy, and the worker later gets the requests as
    // they were built.
    for (TAreaSearchRequest r : requests) {
        TAreaSearchCursor cursor{};
        // The limit ends the loop if the cursor should never report the end of the area.
        for (int call = 0; call < 1000; ++call) {
            // Mode 0 starts the area; mode 1 goes on from the cursor that the call before filled.
            r.SearchMode = call == 0 ? 0 : 1;
            std::vector<TAreaSearchRow> rows(kP);
            std::int32_t n = 0;
            const int code = page(&r, rows.data(), &n, &cursor, 10000, nullptr);
            ASSERT_TRUE(code == 0 || code == 1) << code;
            for (int i = 0; i < n; ++i) {
                TTelSearchRequest t{};
                // The length is bounded by the field, so a number that fills it without a NUL is
                // not read past its end.
                SetField(t.Tel, std::string(rows[i].Tel, strnlen(rows[i].Tel, sizeof rows[i].Tel)));
                t.AddAffix = 1;
                SetField(t.DataPath, tiny.Data());
                SetField(t.DicPath, tiny.Dic());
                TTelSearchResult rec{};
                ASSERT_EQ(telOne(&t, &rec, rows[i].Index), 0);
                SetField(rec.Tel, ExtractNumChars(std::string(rec.Tel, strnlen(rec.Tel, sizeof rec.Tel)), kNumDigits));
                expected += ResultLine(items, ResultRecordValues(rec)) + "\r\n";
                ++rowsSeen;
            }
            if (code != 0 || cursor.AreaEnded == 1) break;
        }
    }
    // Guards against two empty results agreeing: more than 2 * 50 rows are required.
    ASSERT_GT(rowsSeen, static_cast<std::size_t>(2 * kP)) << "a few pages";

    TempDir dir;
    const auto file = dir.path() / "all.csv";
    LibraryOwner owner;
    TSearchThread worker(testing_support::ZelmotFolder());
    worker.SetOwner(&owner);
    worker.SetRequests(requests, "", "");
    worker.SetJobKind(kOutputJob);
    worker.SetOutput(std::make_shared<TSearchResultFileOutput>(OutputFileChoice{OutputFileChoice::New, file}, items,
                                                               LibraryRecordFetch(tiny.Data(), tiny.Dic(), tiny.Dic())));
    worker.Prepare();
    worker.Resume();
    ASSERT_TRUE(WaitFor([&] { return owner.finished > 0; }, 60000));
    worker.CloseOutputFile();
    EXPECT_EQ(worker.ResultCode(), 0);
    EXPECT_EQ(worker.LinesWritten(), static_cast<std::int32_t>(rowsSeen));
    EXPECT_EQ(ReadFileBytes(file), expected);
}

}  // namespace
