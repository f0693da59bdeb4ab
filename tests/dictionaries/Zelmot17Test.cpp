// The search-library binding against a fake library: counted loads, refused libraries, the
// preparation every wrapper makes before its call, and calls that overlap on several threads.
#include "dictionaries/Zelmot17.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/testing/FakeLibraryLoader.h"
#include "platform/testing/ScriptedMessageBox.h"

namespace {

using namespace qv;

// Cleared memory reads 0 and untouched memory still reads this, so a nonzero value tells the two
// apart.
constexpr std::uint8_t kGuard = 0xAB;

// What the fake exports saw when they were called.
struct Seen {
    int calls = 0;
    std::string dataPath;  // the whole 256-byte field
    std::string dicPath;
    bool outputsClear = false;  // every output the wrapper clears was zero at the call
    std::int32_t index = -1;
    std::int32_t interval = 0;
    TSearchProgressFunc progress = nullptr;
    std::array<std::uint8_t, sizeof(TAreaSearchCursor)> cursor{};
};
// The fakes are plain functions without a context argument, so what they saw goes through this
// global. SetUp empties it before each test. The two fakes used with a second thread,
// BlockingCount and AnsweringTelOne, leave it alone.
Seen gSeen;

// Copies the fields by their size rather than as C strings, so a test can see the bytes behind the
// terminator, or that there is none. The folders are those of the latest call, while calls adds
// up.
template <typename Request>
void Record(const Request* r) {
    ++gSeen.calls;
    gSeen.dataPath.assign(r->DataPath, sizeof r->DataPath);
    gSeen.dicPath.assign(r->DicPath, sizeof r->DicPath);
}

// A length of 0 passes, which is what an area request for no rows needs.
bool AllZero(const void* p, std::size_t n) {
    const auto* b = static_cast<const std::uint8_t*>(p);
    for (std::size_t i = 0; i < n; ++i)
        if (b[i] != 0) return false;
    return true;
}

bool AllGuard(const void* p, std::size_t n) {
    const auto* b = static_cast<const std::uint8_t*>(p);
    for (std::size_t i = 0; i < n; ++i)
        if (b[i] != kGuard) return false;
    return true;
}

// The fakes leave their outputs as they found them and answer a code of their own, so that a test
// sees both what the wrapper cleared and that the code came through.
std::int32_t FakeTel(const TTelSearchRequest* r, TTelSearchResult* results, std::int32_t* count) {
    Record(r);
    gSeen.outputsClear = *count == 0 && AllZero(results, sizeof(TTelSearchResult) * kTelResultSlots);
    // The recording fakes answer 61, 62, 100 and 83, all different, so a code also tells which
    // export the wrapper reached.
    return 61;
}
std::int32_t FakeTelOne(const TTelSearchRequest* r, TTelSearchResult* result, std::int32_t index) {
    Record(r);
    gSeen.outputsClear = AllZero(result, sizeof *result);
    gSeen.index = index;
    return 62;
}
std::int32_t FakeArea(const TAreaSearchRequest* r, TAreaSearchRow* rows, std::int32_t* count,
                      TAreaSearchCursor* cursor, std::int32_t interval, TSearchProgressFunc progress) {
    Record(r);
    // A negative MaxCount counts as no rows; cast straight to size_t it would become a huge
    // length.
    const std::size_t n = r->MaxCount > 0 ? static_cast<std::size_t>(r->MaxCount) : 0;
    gSeen.outputsClear = *count == 0 && AllZero(rows, sizeof(TAreaSearchRow) * n);
    // The cursor is copied instead of checked for zeros: it is input as well, and the wrapper must
    // hand it on unchanged.
    std::memcpy(gSeen.cursor.data(), cursor, sizeof *cursor);
    gSeen.interval = interval;
    gSeen.progress = progress;
    return 100;
}
std::int32_t FakeAreaCount(const TAreaSearchRequest* r, std::int32_t* count, std::int32_t interval,
                           TSearchProgressFunc progress) {
    Record(r);
    gSeen.outputsClear = *count == 0;
    gSeen.interval = interval;
    gSeen.progress = progress;
    return 83;
}
// Neither this fake nor the next two records a call; they are there so that the load finds the
// seven names it asks for.
std::int32_t FakeAreaFax(const TAreaSearchRequest*, TAreaSearchRow*, std::int32_t*, TAreaSearchCursor*, std::int32_t,
                         TSearchProgressFunc) {
    return 0;
}
std::int32_t FakeAreaCountFax(const TAreaSearchRequest*, std::int32_t*, std::int32_t, TSearchProgressFunc) { return 0; }
std::int32_t FakeTelMask(const char*, const char*) { return 0; }
// The tests compare its address to see that the wrapper passes the callback on; none of the fakes
// calls it.
std::int32_t Progress(std::int32_t, std::int32_t) { return 1; }

// These are the keys of AllExports, and the two must agree: for a name absent there, the erase in
// the refusal test would do nothing.
const char* const kSevenNames[] = {
    "corp_search_tel",      "corp_search_tel_one",        "corp_search_area", "corp_search_area_count",
    "corp_search_area_fax", "corp_search_area_count_fax", "zor_tel_mask",
};

FakeLibraryLoader::Exports AllExports() {
    return {
        {"corp_search_tel", FakeLibraryLoader::Entry(&FakeTel)},
        {"corp_search_tel_one", FakeLibraryLoader::Entry(&FakeTelOne)},
        {"corp_search_area", FakeLibraryLoader::Entry(&FakeArea)},
        {"corp_search_area_count", FakeLibraryLoader::Entry(&FakeAreaCount)},
        {"corp_search_area_fax", FakeLibraryLoader::Entry(&FakeAreaFax)},
        {"corp_search_area_count_fax", FakeLibraryLoader::Entry(&FakeAreaCountFax)},
        {"zor_tel_mask", FakeLibraryLoader::Entry(&FakeTelMask)},
    };
}

template <typename T>
void FillGuard(T& value) {
    std::memset(&value, kGuard, sizeof value);
}

// Zeros the field first, then copies at most N bytes. A text of 256 bytes fills a 256-byte field
// to the end and leaves no terminator, a case the folder test relies on.
template <std::size_t N>
void FillWholeField(char (&field)[N], const std::string& text) {
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(text.size(), N));
}

// Pads to the full field, for comparison with all 256 bytes: "/prog/Dic/" has 10 characters and
// gets 246 zeros. The text must not be longer than 256, or the subtraction wraps round.
std::string Field(const std::string& text) { return text + std::string(256 - text.size(), '\0'); }

// The default folders already have their final form, so a test that is not about folders gets them
// to the library unchanged.
TTelSearchRequest TelRequest(const std::string& data = "/dir/Quvarn215/", const std::string& dic = "/prog/Dic/") {
    TTelSearchRequest r{};
    FillWholeField(r.Tel, "0312345678");
    r.AddAffix = 1;
    FillWholeField(r.DataPath, data);
    FillWholeField(r.DicPath, dic);
    return r;
}

TAreaSearchRequest AreaRequest(std::int32_t maxCount, const std::string& data = "/dir/Quvarn215/",
                               const std::string& dic = "/prog/Dic/") {
    static const TSearchNameLists lists{"", ""};
    TAreaSearchRequest r{};
    r.Marker = 1;
    r.MaxCount = maxCount;
    FillWholeField(r.DataPath, data);
    FillWholeField(r.DicPath, dic);
    r.NameLists = &lists;
    return r;
}

// Loads run against a fake loader and scripted message boxes. The load count belongs to the
// binding and outlives a test, so it has to be back at zero before the next test starts.
class Zelmot17Binding : public ::testing::Test {
protected:
    void SetUp() override { gSeen = {}; }
    void TearDown() override {
        // A failing test may leave references behind; extra frees do nothing.
        for (int i = 0; i < 16; ++i) FreeZelmot17();
    }

    // A wrapper answers 103 exactly when no library is loaded.
    static bool IsLoaded() {
        // Asks by making a real count call, so with a library loaded it reaches the fake export
        // and adds to gSeen.calls. The default folders rule out a folder refusal, and any code but
        // 103 counts as loaded.
        TAreaSearchRequest r = AreaRequest(0);
        std::int32_t count = 0;
        return CorpSearchAreaCount(r, count, 0, nullptr) != kZelmotNotLoaded;
    }

    const std::filesystem::path lib = "/prog/Zelmot17.so";
    FakeLibraryLoader loader;
    ScriptedMessageBox boxes;
};

// The count goes 1, 2, 1, 0, and the file is loaded and unloaded at the two ends. The spare free
// must not take the count below zero, or the next load would not bring the file back.
TEST_F(Zelmot17Binding, TwoUsersShareOneLoadUntilBothHaveFreedIt) {
    loader.AddLibrary(lib, AllExports());
    EXPECT_EQ(LoadZelmot17("/prog/"), kZelmotLoaded);
    EXPECT_EQ(LoadZelmot17("/prog/"), kZelmotLoaded);
    EXPECT_EQ(loader.Attempts(lib), 1);

    FreeZelmot17();
    EXPECT_TRUE(IsLoaded());
    EXPECT_EQ(loader.Unloads(lib), 0);
    FreeZelmot17();
    EXPECT_FALSE(IsLoaded());
    EXPECT_EQ(loader.Unloads(lib), 1);
    FreeZelmot17();  // one too many does nothing

    // The next user loads the file again.
    EXPECT_EQ(LoadZelmot17("/prog"), kZelmotLoaded);
    EXPECT_EQ(loader.Loads(lib), 2);
    FreeZelmot17();
    EXPECT_EQ(loader.Unloads(lib), 2);
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(Zelmot17Binding, AMissingLibraryIsReportedOnEveryLoadAndItsCountHeldUntilFreed) {
    boxes.QueueAnswers({IDOK, IDOK});
    EXPECT_EQ(LoadZelmot17("/prog/"), kZelmotLoadFailed);
    EXPECT_EQ(LoadZelmot17("/prog/"), kZelmotLoadFailed);  // no library yet: tried again
    EXPECT_EQ(loader.Attempts(lib), 2);
    ASSERT_EQ(boxes.Count(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_TRUE(boxes.TextIs(i, "Zelmot17.so LoadLibrary Error  \r\nDLLのロードに失敗しました  "));
        EXPECT_TRUE(boxes.CaptionIs(i, "Tovana2017 Ver.21.5 Omnar"));
        EXPECT_TRUE(boxes.FlagsAre(i, MB_OK | MB_ICONERROR));
        EXPECT_EQ(boxes.Requests()[i].placement, MsgBoxPlacement::System);
        EXPECT_EQ(boxes.Requests()[i].owner, nullptr);
    }
    EXPECT_FALSE(IsLoaded());

    // The two failed loads still count: the library that appears now stays until three frees.
    loader.AddLibrary(lib, AllExports());
    EXPECT_EQ(LoadZelmot17("/prog/"), kZelmotLoaded);
    // Three loads have counted, so two frees bring 3 down to 1 and the third unloads.
    FreeZelmot17();
    FreeZelmot17();
    EXPECT_TRUE(IsLoaded());
    FreeZelmot17();
    EXPECT_FALSE(IsLoaded());
    EXPECT_EQ(loader.Unloads(lib), 1);
}

TEST_F(Zelmot17Binding, ALibraryLackingAnyOfTheSevenFunctionsIsRefusedAndReleased) {
    for (const char* missing : kSevenNames) {
        SCOPED_TRACE(missing);
        // A box of its own for each name, so that its count starts at 0 and index 0 is this
        // round's message.
        ScriptedMessageBox box;
        box.QueueAnswer(IDOK);
        auto exports = AllExports();
        exports.erase(missing);
        loader.AddLibrary(lib, exports);
        // The loader's unload count runs on through the loop, so the refusal is measured as a step
        // of one from here.
        const int unloads = loader.Unloads(lib);

        EXPECT_EQ(LoadZelmot17("/prog/"), kZelmotMissingExport);
        ASSERT_EQ(box.Count(), 1u);
        EXPECT_TRUE(box.TextIs(0, std::string(missing) +
                                      " (Zelmot17.so) GetProcAddress Error  \r\n関数の割り当てに失敗しました  "));
        EXPECT_TRUE(box.CaptionIs(0, "Tovana2017 Ver.21.5 Omnar"));
        EXPECT_TRUE(box.FlagsAre(0, MB_OK | MB_ICONERROR));
        EXPECT_EQ(loader.Unloads(lib), unloads + 1);
        EXPECT_FALSE(IsLoaded());
        FreeZelmot17();  // the caller's matching free finds nothing to give back

        // The refused load gave its count back: a whole library now goes with one free.
        loader.AddLibrary(lib, AllExports());
        EXPECT_EQ(LoadZelmot17("/prog/"), kZelmotLoaded);
        FreeZelmot17();
        EXPECT_FALSE(IsLoaded());
    }
    // The functions the program never binds may be missing.
    auto exports = AllExports();
    loader.AddLibrary(lib, exports);
    EXPECT_EQ(LoadZelmot17("/prog/"), kZelmotLoaded);
}

// A failed load keeps its count, so a refused load that gives back its own leaves 1 and not 0. The
// library must be released all the same, as calls would otherwise reach a library without one of
// its functions.
TEST_F(Zelmot17Binding, ALibraryLackingAFunctionNeverStaysLoadedBehindAnEarlierFailedLoad) {
    boxes.QueueAnswers({IDOK, IDOK});
    EXPECT_EQ(LoadZelmot17("/prog/"), kZelmotLoadFailed);  // its user has not freed it yet
    auto exports = AllExports();
    exports.erase("corp_search_area_count");
    loader.AddLibrary(lib, exports);
    EXPECT_EQ(LoadZelmot17("/prog/"), kZelmotMissingExport);
    FreeZelmot17();
    // The wrapper of the missing function must not find a library to call.
    TAreaSearchRequest r = AreaRequest(0);
    std::int32_t count = 7;
    EXPECT_EQ(CorpSearchAreaCount(r, count, 10000, nullptr), kZelmotNotLoaded);
    EXPECT_EQ(loader.Unloads(lib), 1);
    FreeZelmot17();
}

TEST_F(Zelmot17Binding, AfterTheLastFreeEveryWrapperAnswers103AndTouchesNothing) {
    loader.AddLibrary(lib, AllExports());
    ASSERT_EQ(LoadZelmot17("/prog/"), kZelmotLoaded);
    FreeZelmot17();

    // These folders need trimming or a delimiter, so any preparation done before the check for a
    // library would change the requests and show in the comparison below.
    TTelSearchRequest tel = TelRequest("  /dir/Quvarn215  ", "/prog/Dic");
    const TTelSearchRequest telBefore = tel;
    TAreaSearchRequest area = AreaRequest(3, " /dir/Quvarn215", "\t/prog/Dic");
    const TAreaSearchRequest areaBefore = area;
    std::array<TTelSearchResult, kTelResultSlots> results;
    TTelSearchResult one;
    std::array<TAreaSearchRow, 3> rows;
    TAreaSearchCursor cursor;
    // The guard bytes and the count of -5 can survive only if the wrappers return before they
    // clear their outputs.
    FillGuard(results);
    FillGuard(one);
    FillGuard(rows);
    FillGuard(cursor);
    std::int32_t count = -5;

    EXPECT_EQ(CorpSearchTel(tel, results.data(), count), kZelmotNotLoaded);
    EXPECT_EQ(CorpSearchTelOne(tel, one, 0), kZelmotNotLoaded);
    EXPECT_EQ(CorpSearchArea(area, rows.data(), count, cursor, 10000, &Progress), kZelmotNotLoaded);
    EXPECT_EQ(CorpSearchAreaCount(area, count, 10000, &Progress), kZelmotNotLoaded);

    EXPECT_EQ(count, -5);
    EXPECT_TRUE(AllGuard(&results, sizeof results));
    EXPECT_TRUE(AllGuard(&one, sizeof one));
    EXPECT_TRUE(AllGuard(&rows, sizeof rows));
    EXPECT_TRUE(AllGuard(&cursor, sizeof cursor));
    EXPECT_EQ(std::memcmp(&tel, &telBefore, sizeof tel), 0);
    EXPECT_EQ(std::memcmp(&area, &areaBefore, sizeof area), 0);
    EXPECT_EQ(gSeen.calls, 0);
}

TEST_F(Zelmot17Binding, FoldersReachTheLibraryTrimmedWithOneDelimiterOrAreRefusedWhole) {
    loader.AddLibrary(lib, AllExports());
    ASSERT_EQ(LoadZelmot17("/prog/"), kZelmotLoaded);

    // Lengths around the limit of 255 characters plus the terminator. "/" and 253 letters make
    // 254, and the delimiter brings them to 255, which fits; with 254 letters the result would be
    // 256 and is refused. "/" and 249 letters with 6 blanks fill all 256 bytes, but trim to 250
    // and end as 251.
    const std::string a249(249, 'a'), a253(253, 'a'), a254(254, 'a');
    struct Case {
        const char* what;
        std::string given;
        std::string reaches;  // empty: refused with 104
    };
    const Case cases[] = {
        {"no delimiter", "/dir/Quvarn215", "/dir/Quvarn215/"},
        {"blanks around", "   /dir/Quvarn215   ", "/dir/Quvarn215/"},
        {"control characters", "\t\r\n/dir/Quvarn215/\r\n", "/dir/Quvarn215/"},
        {"delimiter there", "/dir/Quvarn215/", "/dir/Quvarn215/"},
        {"blanks after the delimiter", "/dir/Quvarn215/  ", "/dir/Quvarn215/"},
        {"inner blank kept", " /dir/Quvarn 215 ", "/dir/Quvarn 215/"},
        {"empty", "", "/"},
        {"only blanks", "   ", "/"},
        {"254 bytes: 255 with the delimiter", "/" + a253, "/" + a253 + "/"},
        {"255 bytes ending in the delimiter", "/" + a253 + "/", "/" + a253 + "/"},
        {"255 bytes: 256 with the delimiter", "/" + a254, ""},
        {"256 bytes, no zero in the field", "/" + a254 + "/", ""},
        {"256 bytes, no zero, trailing blanks", "/" + a249 + "      ", "/" + a249 + "/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string& given = c.given;
        ASSERT_LE(given.size(), 256u);

        // The data folder of a telephone request, the dictionary folder of an area request.
        TTelSearchRequest tel = TelRequest(given, "/prog/Dic/");
        const TTelSearchRequest telBefore = tel;
        TTelSearchResult one;
        FillGuard(one);
        // Emptied for each case, so that calls is 0 after two refusals and 2 when both wrappers
        // get through.
        gSeen = {};
        const int telCode = CorpSearchTelOne(tel, one, 3);

        TAreaSearchRequest area = AreaRequest(0, "/dir/Quvarn215/", given);
        const TAreaSearchRequest areaBefore = area;
        std::int32_t count = -5;
        // Kept before the area call, because Record overwrites dataPath with that request's
        // folder.
        const int telCalls = gSeen.calls;
        const std::string telData = gSeen.dataPath;
        const int areaCode = CorpSearchAreaCount(area, count, 10000, nullptr);

        if (c.reaches.empty()) {
            EXPECT_EQ(telCode, kZelmotFolderTooLong);
            EXPECT_EQ(areaCode, kZelmotFolderTooLong);
            EXPECT_EQ(gSeen.calls, 0);
            EXPECT_TRUE(AllGuard(&one, sizeof one));
            EXPECT_EQ(count, -5);
            EXPECT_EQ(std::memcmp(&tel, &telBefore, sizeof tel), 0);
            EXPECT_EQ(std::memcmp(&area, &areaBefore, sizeof area), 0);
            // A delimiter or terminator written past the 256 bytes would land in this pointer.
            EXPECT_EQ(area.NameLists, areaBefore.NameLists);  // the field after DicPath
        } else {
            EXPECT_EQ(telCode, 62);
            EXPECT_EQ(areaCode, 83);
            EXPECT_EQ(telCalls, 1);
            EXPECT_EQ(gSeen.calls, 2);
            EXPECT_EQ(telData, Field(c.reaches));
            EXPECT_EQ(gSeen.dicPath, Field(c.reaches));
            // Written back for the caller too; the other folder already had its form.
            EXPECT_EQ(std::string(tel.DataPath, 256), Field(c.reaches));
            EXPECT_EQ(std::string(tel.DicPath, 256), Field("/prog/Dic/"));
            EXPECT_EQ(std::string(area.DicPath, 256), Field(c.reaches));
            EXPECT_STREQ(tel.Tel, "0312345678");
        }
    }
}

TEST_F(Zelmot17Binding, EachWrapperClearsExactlyItsOutputsAndPassesTheCodeThrough) {
    loader.AddLibrary(lib, AllExports());
    ASSERT_EQ(LoadZelmot17("/prog/"), kZelmotLoaded);
    // Spare records behind the output arrays; if they still hold the guard bytes afterwards, the
    // clearing stopped in time.
    constexpr std::size_t kGuardRecords = 2;

    {
        SCOPED_TRACE("telephone: all 8 results");
        TTelSearchRequest r = TelRequest();
        std::array<TTelSearchResult, kTelResultSlots + kGuardRecords> results;
        FillGuard(results);
        std::int32_t count = -5;
        EXPECT_EQ(CorpSearchTel(r, results.data(), count), 61);
        EXPECT_TRUE(gSeen.outputsClear);
        EXPECT_EQ(count, 0);
        EXPECT_TRUE(AllGuard(&results[kTelResultSlots], kGuardRecords * sizeof(TTelSearchResult)));
    }
    {
        SCOPED_TRACE("one telephone record");
        TTelSearchRequest r = TelRequest();
        std::array<TTelSearchResult, 1 + kGuardRecords> results;
        FillGuard(results);
        EXPECT_EQ(CorpSearchTelOne(r, results[0], 5), 62);
        EXPECT_TRUE(gSeen.outputsClear);
        EXPECT_EQ(gSeen.index, 5);
        EXPECT_TRUE(AllGuard(&results[1], kGuardRecords * sizeof(TTelSearchResult)));
    }
    // With 20, rows 0 to 19 must be zero and rows 20 to 51 untouched, 32 in all; 50 ends right at
    // the spare records, and 0 clears nothing, so even the first row keeps its guard bytes.
    for (const std::int32_t maxCount : {50, 20, 1, 0}) {
        SCOPED_TRACE("area rows: " + std::to_string(maxCount));
        TAreaSearchRequest r = AreaRequest(maxCount);
        std::array<TAreaSearchRow, 50 + kGuardRecords> rows;
        FillGuard(rows);
        TAreaSearchCursor cursor;
        FillGuard(cursor);
        std::int32_t count = -5;
        EXPECT_EQ(CorpSearchArea(r, rows.data(), count, cursor, 10000, &Progress), 100);
        EXPECT_TRUE(gSeen.outputsClear);
        EXPECT_EQ(count, 0);
        EXPECT_TRUE(AllZero(rows.data(), static_cast<std::size_t>(maxCount) * sizeof(TAreaSearchRow)));
        EXPECT_TRUE(AllGuard(&rows[static_cast<std::size_t>(maxCount)],
                             (rows.size() - static_cast<std::size_t>(maxCount)) * sizeof(TAreaSearchRow)));
        // The cursor goes in as the caller keeps it.
        EXPECT_TRUE(AllGuard(gSeen.cursor.data(), gSeen.cursor.size()));
        EXPECT_TRUE(AllGuard(&cursor, sizeof cursor));
        EXPECT_EQ(gSeen.interval, 10000);
        EXPECT_EQ(gSeen.progress, &Progress);
    }
    {
        SCOPED_TRACE("area count");
        TAreaSearchRequest r = AreaRequest(50);
        std::int32_t count = -5;
        EXPECT_EQ(CorpSearchAreaCount(r, count, 2500, &Progress), 83);
        EXPECT_TRUE(gSeen.outputsClear);
        EXPECT_EQ(gSeen.interval, 2500);
        EXPECT_EQ(gSeen.progress, &Progress);
    }
}

// A count that runs until the test lets it go, and tells whether a telephone lookup on another
// thread was answered while it ran. Bounded waits: a binding that holds the lookup behind the count
// fails the test instead of hanging it.
std::atomic<bool> gCountStarted{false};
// Both point at promises local to the test, since a plain function gets no context to reach them
// by. They must be set before the worker starts and stay valid until it has joined.
std::promise<void>* gLookupDone = nullptr;
std::promise<void>* gCountMayEnd = nullptr;
// Can run once for each pair of promises, because get_future may be called only once on a promise.
std::int32_t BlockingCount(const TAreaSearchRequest*, std::int32_t* count, std::int32_t, TSearchProgressFunc) {
    gCountStarted = true;
    // False when 20 seconds pass without an answered lookup; the code is then 99 rather than 0.
    const bool answered = gLookupDone->get_future().wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    // Holds the count open past the lookup, so the test can give back its references while the
    // call is running.
    gCountMayEnd->get_future().wait_for(std::chrono::seconds(20));
    *count = 1;
    return answered ? 0 : 99;
}
std::int32_t AnsweringTelOne(const TTelSearchRequest*, TTelSearchResult* result, std::int32_t) {
    // The result is filled before the promise is set. A second call would make set_value throw, so
    // the test does a single lookup.
    result->Index = 7;
    gLookupDone->set_value();
    return 0;
}

// The main thread takes the load count from 1 to 2 with its own load, then back to 1 and 0, all
// while the worker is inside BlockingCount. The unload has to wait until that call returns,
// whereas the frees return without waiting for it.
TEST_F(Zelmot17Binding, ALookupIsNotHeldBehindARunningCountAndAFreeWaitsForNeither) {
    auto exports = AllExports();
    exports["corp_search_area_count"] = FakeLibraryLoader::Entry(&BlockingCount);
    exports["corp_search_tel_one"] = FakeLibraryLoader::Entry(&AnsweringTelOne);
    loader.AddLibrary(lib, exports);
    std::promise<void> lookupDone, countMayEnd;
    gLookupDone = &lookupDone;
    gCountMayEnd = &countMayEnd;
    gCountStarted = false;

    ASSERT_EQ(LoadZelmot17("/prog/"), kZelmotLoaded);  // the search worker's reference
    // Written by the worker and read after the join, which orders the two, so it needs no atomic.
    std::int32_t countCode = -1;
    std::thread worker([&] {
        TAreaSearchRequest r = AreaRequest(0);
        std::int32_t n = 0;
        countCode = CorpSearchAreaCount(r, n, 10000, nullptr);
    });
    while (!gCountStarted) std::this_thread::yield();

    // The dictionary dialog's lookup on this thread, with its own load and free, while the count runs.
    EXPECT_EQ(LoadZelmot17("/prog/"), kZelmotLoaded);
    TTelSearchRequest tel = TelRequest();
    TTelSearchResult result{};
    // If the binding held this lookup behind the count, it would start only after the count's
    // waits had run out, and countCode would be 99.
    EXPECT_EQ(CorpSearchTelOne(tel, result, 0), 0);
    EXPECT_EQ(result.Index, 7);
    FreeZelmot17();
    // The worker's reference given back while its count still runs: later calls find no library,
    // the running one keeps it until it returns.
    FreeZelmot17();
    // Has to come after the last free: with a library still loaded, the question would run
    // BlockingCount a second time, and its get_future would throw.
    EXPECT_FALSE(IsLoaded());
    EXPECT_EQ(loader.Unloads(lib), 0);

    // Lets the worker's call return; the join then makes sure that the unload has taken place
    // before it is counted.
    countMayEnd.set_value();
    worker.join();
    EXPECT_EQ(countCode, 0) << "the lookup waited for the count";
    EXPECT_EQ(loader.Unloads(lib), 1);
    gLookupDone = gCountMayEnd = nullptr;
}

}  // namespace
