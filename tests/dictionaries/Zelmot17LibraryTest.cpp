// The binding over the built Zelmot17.so and the tiny sample directory: the wrappers give the
// library's own answers (called directly with folders in their final form), also while a count
// runs on one thread and telephone lookups on others.
#include "dictionaries/Zelmot17.h"

#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/searchlib/LoadedZelmot.h"
#include "tests/dictionaries/TinyDirectory.h"

namespace {

using namespace qv;
using qv::testing_support::SetField;
using qv::testing_support::TinyDirectory;

// Compares raw memory, so bytes behind a text's terminator and in unused result slots count too;
// both sides must start from the same contents.
bool SameBytes(const void* a, const void* b, std::size_t n) { return std::memcmp(a, b, n) == 0; }

// Holds one counted load for the wrappers and, in direct_, a way to the same exports without them.
// A comparison gives the wrapper the loose folders and the direct call the exact ones, so equal
// answers also show that the wrapper put the folders right.
class Zelmot17OverTheTinyDirectory : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(LoadZelmot17(testing_support::ZelmotFolder()), kZelmotLoaded); }
    void TearDown() override { FreeZelmot17(); }

    // The folders as the library wants them, and as a caller might give them.
    static std::string Data() { return TinyDirectory::Get().Data(); }
    static std::string Dic() { return TinyDirectory::Get().Dic(); }
    // Drops the last character, the delimiter, and puts blanks around the rest: "/d/Data/" becomes
    // "  /d/Data ", which the wrapper has to turn back into "/d/Data/".
    static std::string LooseData() { return "  " + Data().substr(0, Data().size() - 1) + " "; }
    static std::string LooseDic() { return Dic().substr(0, Dic().size() - 1) + "\t"; }

    // The request keeps a pointer to lists, which is static so that it outlives this call and the
    // requests made here.
    static TAreaSearchRequest Area(const char* code, std::int32_t maxCount, bool loose) {
        static const TSearchNameLists lists{"", ""};
        TAreaSearchRequest r{};
        SetField(r.AreaCode, code);
        r.Marker = 1;
        r.MaxCount = maxCount;
        r.AddAffix = 1;
        SetField(r.DataPath, loose ? LooseData() : Data());
        SetField(r.DicPath, loose ? LooseDic() : Dic());
        r.NameLists = &lists;
        return r;
    }
    static TTelSearchRequest Tel(const std::string& number, bool loose) {
        TTelSearchRequest r{};
        SetField(r.Tel, number);
        r.AddAffix = 1;
        SetField(r.DataPath, loose ? LooseData() : Data());
        SetField(r.DicPath, loose ? LooseDic() : Dic());
        return r;
    }

    // Every number of the directory's rows, paged through the wrapper and the library side by side.
    std::vector<std::string> PageThroughTheCountry() {
        // Returns the distinct numbers in sorted order. The requests are built anew for each page;
        // the position in the search is carried by the two cursors, one for each side, so they
        // live outside the loop and must not be mixed.
        const auto page = direct_.Bind<CorpSearchAreaFunc>("corp_search_area");
        constexpr std::int32_t kPage = 50;
        std::set<std::string> numbers;
        TAreaSearchCursor viaBinding{}, viaLibrary{};
        for (int call = 0;; ++call) {
            SCOPED_TRACE("page " + std::to_string(call));
            TAreaSearchRequest loose = Area("", kPage, true);
            TAreaSearchRequest exact = Area("", kPage, false);
            // Mode 0 goes with the first page and its zeroed cursor, mode 1 with later pages,
            // which go on from the cursor the previous call left.
            loose.SearchMode = exact.SearchMode = call == 0 ? 0 : 1;
            std::array<TAreaSearchRow, kPage> rowsB{}, rowsL{};
            std::int32_t countB = -1, countL = -1;
            const int codeB = CorpSearchArea(loose, rowsB.data(), countB, viaBinding, 10000, nullptr);
            const int codeL = page(&exact, rowsL.data(), &countL, &viaLibrary, 10000, nullptr);
            EXPECT_EQ(codeB, codeL);
            EXPECT_EQ(countB, countL);
            EXPECT_TRUE(SameBytes(&rowsB, &rowsL, sizeof rowsB));
            EXPECT_TRUE(SameBytes(&viaBinding, &viaLibrary, sizeof viaBinding));
            EXPECT_TRUE(SameBytes(&loose, &exact, sizeof loose)) << "the folders written back in their final form";
            for (std::int32_t i = 0; i < countB; ++i) numbers.insert(rowsB[static_cast<std::size_t>(i)].Tel);
            // Ends on an error code, at the end of the area or at the first mismatch; the call
            // limit stops a cursor that does not advance. Calls are numbered from 0, so at most
            // 1002 pages, or 50100 rows, are fetched.
            if (codeB != 0 || viaBinding.AreaEnded == 1 || ::testing::Test::HasFailure() || call > 1000) break;
        }
        return {numbers.begin(), numbers.end()};
    }

    qv::testing::LoadedZelmot direct_;
};

TEST_F(Zelmot17OverTheTinyDirectory, TheWrappersGiveTheLibrarysOwnAnswers) {
    const std::vector<std::string> numbers = PageThroughTheCountry();
    ASSERT_GT(numbers.size(), 1000u) << "the whole country paged through";

    const auto count = direct_.Bind<CorpSearchAreaCountFunc>("corp_search_area_count");
    for (const char* code : {"", "13", "27", "99"}) {
        SCOPED_TRACE(std::string("count of area ") + code);
        TAreaSearchRequest loose = Area(code, 0, true);
        TAreaSearchRequest exact = Area(code, 0, false);
        std::int32_t viaBinding = -1, viaLibrary = -1;
        EXPECT_EQ(CorpSearchAreaCount(loose, viaBinding, 10000, nullptr), count(&exact, &viaLibrary, 10000, nullptr));
        EXPECT_EQ(viaBinding, viaLibrary);
    }

    const auto tel = direct_.Bind<CorpSearchTelFunc>("corp_search_tel");
    const auto telOne = direct_.Bind<CorpSearchTelOneFunc>("corp_search_tel_one");
    std::map<int, int> codes;
    // Taking each seventh number keeps the run short. More than 1000 numbers still give at least
    // 143 lookups, which leaves room for the demand below that over 100 of them answer 0.
    for (std::size_t n = 0; n < numbers.size(); n += 7) {
        SCOPED_TRACE(numbers[n]);
        TTelSearchRequest loose = Tel(numbers[n], true);
        TTelSearchRequest exact = Tel(numbers[n], false);
        std::array<TTelSearchResult, kTelResultSlots> viaBinding{}, viaLibrary{};
        std::int32_t countB = -1, countL = -1;
        const int code = CorpSearchTel(loose, viaBinding.data(), countB);
        EXPECT_EQ(code, tel(&exact, viaLibrary.data(), &countL));
        EXPECT_EQ(countB, countL);
        EXPECT_TRUE(SameBytes(&viaBinding, &viaLibrary, sizeof viaBinding));
        ++codes[code];
        // With a count of 2 the indexes run 0, 1, 2; with a count of 0, index 0 is still tried,
        // and a count left at -1 skips the loop.
        for (std::int32_t index = 0; index <= countB; ++index) {  // one past the last: not found
            TTelSearchResult oneB{}, oneL{};
            EXPECT_EQ(CorpSearchTelOne(loose, oneB, index), telOne(&exact, &oneL, index)) << index;
            EXPECT_TRUE(SameBytes(&oneB, &oneL, sizeof oneB)) << index;
        }
        if (::testing::Test::HasFailure()) break;
    }
    EXPECT_GT(codes[0], 100) << "numbers found";
}

// Takes its expected answers on a single thread first, then repeats the same calls from four
// threads at once. The threads add to atomic tallies, and the checks are made after the joins.
TEST_F(Zelmot17OverTheTinyDirectory, ACountOnOneThreadWhileOthersFetchRecords) {
    std::vector<std::string> numbers = PageThroughTheCountry();
    ASSERT_FALSE(numbers.empty());

    // The answers of one thread alone.
    TAreaSearchRequest countRequest = Area("", 0, true);
    std::int32_t total = -1;
    ASSERT_EQ(CorpSearchAreaCount(countRequest, total, 10000, nullptr), 0);
    struct Expected {
        TTelSearchRequest request;
        int code;
        TTelSearchResult record;
    };
    std::vector<Expected> expected;
    for (std::size_t n = 0; n < numbers.size(); n += 3) {
        Expected e{Tel(numbers[n], true), 0, {}};
        e.code = CorpSearchTelOne(e.request, e.record, 0);
        expected.push_back(e);
    }

    constexpr int kCountRounds = 200;
    constexpr int kFetchers = 3;
    std::atomic<bool> counting{true};
    std::atomic<int> wrongCounts{0}, wrongRecords{0}, fetched{0};
    std::thread counter([&] {
        for (int round = 0; round < kCountRounds; ++round) {
            TAreaSearchRequest r = Area("", 0, true);
            std::int32_t n = -1;
            if (CorpSearchAreaCount(r, n, 1000, nullptr) != 0 || n != total) ++wrongCounts;
        }
        counting = false;
    });
    std::vector<std::thread> fetchers;
    for (int f = 0; f < kFetchers; ++f) {
        fetchers.emplace_back([&, f] {
            // Each fetcher walks the numbers from its own place, at least once through.
            std::size_t done = 0;
            // Fetchers start at 0, 97 and 194, wrapped by the modulo. The counting flag keeps them
            // busy until the last count is done; the test on done makes each finish a whole walk
            // even if the counts end sooner.
            for (std::size_t i = static_cast<std::size_t>(f) * 97; counting || done < expected.size(); ++i, ++done) {
                const Expected& e = expected[i % expected.size()];
                // Each lookup works on its own copy, since the wrapper writes the folders back
                // into the request and expected is shared by the fetchers.
                TTelSearchRequest r = e.request;
                TTelSearchResult record;
                // The expected record began as zeros, so this one can match only if the wrapper
                // cleared whatever bytes the library leaves unwritten.
                std::memset(&record, 0xAB, sizeof record);
                const int code = CorpSearchTelOne(r, record, 0);
                if (code != e.code || !SameBytes(&record, &e.record, sizeof record)) ++wrongRecords;
                ++fetched;
            }
        });
    }
    counter.join();
    for (auto& t : fetchers) t.join();
    EXPECT_EQ(wrongCounts.load(), 0);
    EXPECT_EQ(wrongRecords.load(), 0);
    EXPECT_GE(fetched.load(), kFetchers * static_cast<int>(expected.size()));
}

}  // namespace
