// The telephone search against directories that the data writer makes: every written entry comes
// back by its number with every field as written, through the built Zelmot17.so; the index search
// and the telephone master codec on their own; missing files and damaged texts.
#include "tests/searchlib/GeneratedEntries.h"
#include "tests/searchlib/LoadedZelmot.h"
#include "tests/searchlib/ScratchDir.h"
#include "searchlib/TelSearch.h"
#include "tests/searchlib/UnwatchedWriting.h"

#include "searchlib/CorpAffix.h"
#include "platform/text/Cp932.h"
#include "searchlib/RecordFields.h"
#include "searchlib/Hyphenation.h"
#include "searchlib/ResultCompleter.h"
#include "platform/text/SjisLiteral.h"
#include "tools/dictwriter/DictionaryWriter.h"
#include "tools/dirwriter/DirectoryWriter.h"
#include "tools/dirwriter/PreparedDirectory.h"
#include "tools/dirwriter/TelWriter.h"
#include "tools/sampledata/AddressSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <map>
#include <memory>
#include <random>
#include <set>

using namespace zelmot;
using qv::dirwriter::DirectoryEntry;
using qv::testing::MakeEntries;
using qv::testing::ScratchDir;
using qv::testing::TelText;
using qv::text::Sjis;

namespace {

// Starts from a zeroed request and copies at most size minus one bytes into each text field, so
// every field keeps its terminating zero. Both folders go in with the closing "/" that Folder()
// adds. The affix is on by default, so a test of the stored name has to pass 0.
TTelSearchRequest Request(const std::string& tel, const ScratchDir& data, const ScratchDir& dic, int addAffix = 1) {
    TTelSearchRequest request{};
    std::strncpy(request.Tel, tel.c_str(), sizeof request.Tel - 1);
    request.AddAffix = addAffix;
    std::strncpy(request.DataPath, data.Folder().c_str(), sizeof request.DataPath - 1);
    std::strncpy(request.DicPath, dic.Folder().c_str(), sizeof request.DicPath - 1);
    return request;
}

// The record the search must give for entry e at position index of its number.
TTelSearchResult Expected(const DirectoryEntry& e, int index, const TTelSearchRequest& request) {
    // Zeroed first, because Same compares whole records: the bytes after each text, and the fields
    // that this function does not set, have to be zero here as well.
    TTelSearchResult r{};
    TResultCompleter completer;
    completer.CompleteTel(request.Tel, r.Tel, sizeof r.Tel, request.DicPath);  // DBHYP scanned record by record
    r.Index = index;
    r.TelKind = e.telKind;
    // An AddAffix of 1 composes the name with its legal form; with another value the stored name
    // is expected. CorpForm is set from the entry in either case.
    const std::string name = request.AddAffix == 1 ? AppendCorpAffix(e.corpForm, e.name) : e.name;
    // The copies below take the text without a terminating zero, which the zeroed record supplies.
    // They are not limited by the field, so an entry passed here needs texts shorter than their
    // fields.
    std::memcpy(r.Name, name.data(), name.size());
    std::memcpy(r.NameKana, e.nameKana.data(), e.nameKana.size());
    // The address fields come from the library's own completer, run on the entry's area code and
    // the request's dictionary folder, while the detail, code and date after it come straight from
    // the entry.
    completer.CompleteAddress(e.areaCode, &r, request.DicPath);
    std::memcpy(r.AdrsDetail, e.detail.data(), e.detail.size());
    // Eleven digits of area code and three zeros make the fourteen copied bytes: "13101001001"
    // becomes "13101001001000". A shorter area code would make the copy read past the composed
    // text.
    std::memcpy(r.AdrsCode, (e.areaCode + "000").data(), 14);
    r.CorpForm = e.corpForm;
    std::memcpy(r.PubDate, e.pubMonth.data(), 6);
    return r;
}

// Turns the CP932 texts into UTF-8 for failure messages. It prints a selection of the fields: a
// difference in one left out, such as Latitude or DetailKana, fails the comparison although both
// printed lines look alike.
std::string Describe(const TTelSearchResult& r) {
    const auto text = [](const auto& field) { return qv::cp932::ToUtf8Lossy(FieldText(field)); };
    return "Tel=" + text(r.Tel) + " Index=" + std::to_string(r.Index) + " Kind=" + std::to_string(r.TelKind) +
           " Form=" + std::to_string(r.CorpForm) + " Pub=" + text(r.PubDate) + " Code=" + text(r.AdrsCode) +
           " Pos=" + text(r.Pos) + " Name=" + text(r.Name) + " Kana=" + text(r.NameKana) +
           " Detail=" + text(r.AdrsDetail) + " City=" + text(r.City);
}

// Stricter than comparing texts: bytes left over after a terminating zero count as a difference
// too. Both records must therefore have been zeroed or fully written before they are compared.
bool Same(const TTelSearchResult& a, const TTelSearchResult& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A written directory with its dictionaries and the loaded library.
class WrittenDirectory {
public:
    // Writes the master and index files into one scratch folder and the dictionaries into another,
    // then groups the entries by number. A test that damages files needs a WrittenDirectory of its
    // own, since the files are written here and nowhere else in the class.
    explicit WrittenDirectory(std::vector<DirectoryEntry> entries) : entries_(std::move(entries)) {
        const qv::testing::UnwatchedWriting unwatched;
        qv::dirwriter::WriteDirectory(qv::dirwriter::Prepare(entries_), data_.Path());
        qv::dictwriter::WriteSampleDictionaries(dic_.Path());
        // The pointers lead into entries_, which must not grow or be reordered from here on. Each
        // group keeps the order in which the entries were given, and ExpectEveryEntryFound takes
        // the place in the group as the Index of the record.
        for (const auto& e : entries_) byNumber_[e.tel].push_back(&e);
    }

    const ScratchDir& Data() const { return data_; }
    const ScratchDir& Dic() const { return dic_; }
    const std::map<std::string, std::vector<const DirectoryEntry*>>& ByNumber() const { return byNumber_; }

    // Takes the results as a reference to an array of exactly kTelResultSlots records, so a caller
    // with a smaller array does not compile.
    std::int32_t Search(const TTelSearchRequest& request, TTelSearchResult (&results)[kTelResultSlots],
                        std::int32_t& count) const {
        return zelmot_.Bind<CorpSearchTelFunc>("corp_search_tel")(&request, results, &count);
    }
    // The caller names the function type, and nothing ties that type to the name passed: a wrong
    // pair compiles and goes wrong at the call.
    template <typename F>
    F Bind(const char* name) const {
        return zelmot_.Bind<F>(name);
    }
    // Hands the result over as the caller filled it, so that a test can see whether the library
    // wrote to it.
    std::int32_t SearchOne(const TTelSearchRequest& request, TTelSearchResult& result, std::int32_t index) const {
        return zelmot_.Bind<CorpSearchTelOneFunc>("corp_search_tel_one")(&request, &result, index);
    }

    // Every entry of every n-th number found with every field as written.
    void ExpectEveryEntryFound(int addAffix, std::size_t everyNth = 1) const {
        // Counts numbers, not entries, in the text order of the map: with everyNth 7 it checks the
        // first, the eighth, the fifteenth number and so on, each with its whole group. everyNth
        // must be at least 1, being a divisor.
        std::size_t i = 0;
        for (const auto& [tel, group] : byNumber_) {
            if (i++ % everyNth != 0) continue;
            const TTelSearchRequest request = Request(tel, data_, dic_, addAffix);
            // Left without a value on purpose of the comparison below: a byte that the library
            // fails to write in a delivered record would not be reliably zero, and Same would then
            // see it.
            TTelSearchResult results[kTelResultSlots];
            // No group has -1 entries, so a call that leaves the count untouched is noticed.
            std::int32_t count = -1;
            ASSERT_EQ(Search(request, results, count), kOk) << tel;
            // A wrong count ends the function before the records are compared, since the slots
            // beyond the delivered ones hold nothing to compare. ASSERT leaves this function and
            // not the test that called it.
            ASSERT_EQ(count, static_cast<std::int32_t>(group.size())) << tel;
            for (std::size_t k = 0; k < group.size(); ++k) {
                const TTelSearchResult expected = Expected(*group[k], static_cast<int>(k), request);
                EXPECT_TRUE(Same(results[k], expected))
                    << tel << " position " << k << "\n got      " << Describe(results[k]) << "\n expected "
                    << Describe(expected);
                // The lookup of a single record must give the same bytes as slot k of the full
                // search, its Index included.
                TTelSearchResult one;
                ASSERT_EQ(SearchOne(request, one, static_cast<std::int32_t>(k)), kOk);
                EXPECT_TRUE(Same(one, expected)) << tel << " single record " << k;
            }
        }
    }

private:
    std::vector<DirectoryEntry> entries_;
    ScratchDir data_;
    ScratchDir dic_;
    std::map<std::string, std::vector<const DirectoryEntry*>> byNumber_;
    // Declared last and so destroyed first, before the scratch folders whose files the library
    // reads are removed.
    qv::testing::LoadedZelmot zelmot_;
};

// The tests of this suite share one directory, written once before the first of them, because
// writing it costs far more than a lookup. They may only read it; tests that remove, cut or add
// files build their own.
class TelSearchRoundTrip : public ::testing::Test {
protected:
    static void SetUpTestSuite() { directory_ = new WrittenDirectory(MakeEntries(1500, 20240611)); }
    static void TearDownTestSuite() {
        // A plain static pointer is not destroyed at program end, so without this the two scratch
        // folders would stay on the disk.
        delete directory_;
        directory_ = nullptr;
    }
    static WrittenDirectory* directory_;
};
WrittenDirectory* TelSearchRoundTrip::directory_ = nullptr;


TEST(TelSearchIndex, FindsTheLastKeyAtOrBelowTheValue) {
    std::mt19937 rng(7);
    for (std::size_t keys : {256u, 512u, 1024u}) {
        // The fill runs from a single key through two, a third and all but one to a full page,
        // where no unused key follows the last.
        for (std::size_t used : {std::size_t{1}, std::size_t{2}, keys / 3, keys - 1, keys}) {
            std::vector<std::uint32_t> values;
            std::uint32_t v = 1000;
            // Each key is 1 to 50 above the one before, so the keys ascend strictly and some are
            // direct neighbours. The first lies between 1001 and 1050.
            for (std::size_t i = 0; i < used; ++i) values.push_back(v += 1 + rng() % 50);
            // Unused places stay zero. Read as plain keys they would lie below every sought value,
            // so the search has to tell them from the keys in use.
            std::vector<std::uint8_t> page(keys * 4, 0);
            // The keys are stored with the high byte first: 1001, which is 0x3E9, becomes 00 00 03
            // E9.
            for (std::size_t i = 0; i < used; ++i)
                for (int b = 0; b < 4; ++b) page[i * 4 + b] = static_cast<std::uint8_t>(values[i] >> (24 - 8 * b));
            // Starts below the first key, which is at least 1001, and runs past the last one, so
            // both ends and every gap are sought.
            for (std::uint32_t sought = 990; sought <= v + 5; ++sought) {
                // Entry 0 when every key is above the value.
                const auto at = std::upper_bound(values.begin(), values.end(), sought);
                // upper_bound gives the first key above the value, and the one before it is
                // wanted. With the keys 1001 and 1040, the values 1001 and 1039 lead to entry 0,
                // 1040 and 1045 to entry 1, and 995 to entry 0.
                const std::size_t want = at == values.begin() ? 0 : static_cast<std::size_t>(at - values.begin()) - 1;
                ASSERT_EQ(FindKeyPosition(page.data(), keys, sought), want)
                    << keys << " keys, " << used << " used, value " << sought;
            }
        }
    }
}

// Fills one block with random groups until the encoder refuses one, then reads the block back and
// compares it with the accepted groups.
TEST(TelMasterCodec, EntriesComeBackAsEncodedAndAGroupThatDoesNotFitIsRefusedWhole) {
    using Entry = qv::dirwriter::TelMasterEncoder::Entry;
    std::mt19937 rng(11);
    qv::dirwriter::TelMasterEncoder encoder;
    std::vector<Entry> written;
    std::uint32_t number = 16'777'216;
    for (int g = 0;; ++g) {
        const int size = 1 + static_cast<int>(rng() % 8);
        const std::uint32_t increases[] = {1, 2, 9, 10, 99, 100, 12345, 999'999'999 - number};
        // The first group keeps the starting number. Each later one adds a step from the table,
        // limited so that the number never passes 999,999,999.
        number += g == 0 ? 0 : std::min(increases[rng() % 7], 999'999'999 - number);
        std::vector<Entry> group;
        // All entries of a group carry one number, and all but the last say that the same number
        // follows. The detail key is 0 in about a third of them. The month is any number from
        // 190001 to 262000, so values such as 190050 that are no calendar month must come back
        // unchanged too.
        for (int k = 0; k < size; ++k)
            group.push_back({number, static_cast<int>(rng() % 16), static_cast<std::uint32_t>(rng() % (1u << 23)),
                             k + 1 < size, rng() % 3 ? static_cast<std::uint32_t>(rng() % (1u << 20)) : 0,
                             static_cast<std::uint32_t>(1 + rng() % ((1u << 18) - 1)), static_cast<std::uint32_t>(190001 + rng() % 72000)});
        // The refused group is not added to the written ones. Had the encoder kept part of it, the
        // reader would find an entry too many after the loop below.
        if (!encoder.AppendGroup(group)) break;
        written.insert(written.end(), group.begin(), group.end());
    }
    // Guards against an encoder that refuses early, which would leave the comparison below with
    // little or nothing to check.
    ASSERT_GT(written.size(), 100u);
    const auto block = encoder.TakeBlock();
    // Checked before the reader is set on the bytes, since it is given a pointer without a length.
    ASSERT_EQ(block.size(), TelMasterBlock::kBytes);
    TelMasterBlock reader(block.data());
    for (const Entry& w : written) {
        const auto e = reader.Next();
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->number, w.number);
        EXPECT_EQ(e->form, w.form);
        EXPECT_EQ(e->nameOrdinal, w.nameOrdinal);
        EXPECT_EQ(e->sameNumberFollows, w.sameNumberFollows);
        EXPECT_EQ(e->detailKey, w.detailKey);
        EXPECT_EQ(e->addressRow, w.addressRow);
        EXPECT_EQ(e->month, w.month);
    }
    EXPECT_FALSE(reader.Next().has_value()) << "the zero tail ends the entries";
}

TEST_F(TelSearchRoundTrip, EveryWrittenEntryIsFoundByItsNumberWithEveryFieldAsWritten) {
    // The 1,500 entries must spread over more than 1,000 numbers, or the walk over the numbers
    // would prove little.
    ASSERT_GT(directory_->ByNumber().size(), 1000u);
    directory_->ExpectEveryEntryFound(1);
}

TEST_F(TelSearchRoundTrip, WithoutTheAffixTheNameIsAsStoredAndTheFormStillDelivered) {
    // With 0 for the affix, Expected takes the name as it was written but still sets CorpForm from
    // the entry. Every seventh number is enough here, as the test above goes through all of them.
    directory_->ExpectEveryEntryFound(0, 7);
}

// A row of an area search names its entry by number and position; the single-record lookup must
// fetch that very entry, or a registration from the row would take another company's record.
TEST_F(TelSearchRoundTrip, EveryAreaRowFetchesItsOwnEntry) {
    const auto area = directory_->Bind<CorpSearchAreaFunc>("corp_search_area");
    // The request holds a pointer to these lists, so they have to outlive the loop of calls below.
    TSearchNameLists noKeywords = {"", ""};
    TAreaSearchRequest request{};
    request.Marker = 1;
    request.MaxCount = 200;
    request.AddAffix = 1;
    request.NameLists = &noKeywords;
    std::strcpy(request.DataPath, directory_->Data().Folder().c_str());
    std::strcpy(request.DicPath, directory_->Dic().Folder().c_str());
    // Carried from call to call: each page goes on from where the cursor was left by the one
    // before.
    TAreaSearchCursor cursor{};
    // As many rows as MaxCount allows one page; the two numbers must change together.
    std::vector<TAreaSearchRow> rows(200);
    std::size_t seen = 0;
    for (int page = 0;; ++page) {
        // Mode 0 starts the walk, mode 1 asks for the page after the cursor.
        request.SearchMode = page == 0 ? 0 : 1;
        std::int32_t count = 0;
        const std::int32_t rc = area(&request, rows.data(), &count, &cursor, 10'000, nullptr);
        // Not found is accepted as well as success, and ends the walk below; the total at the end
        // shows whether it came too early.
        ASSERT_TRUE(rc == kOk || rc == kNotFound) << rc;
        for (std::int32_t i = 0; i < count; ++i) {
            const TAreaSearchRow& row = rows[static_cast<std::size_t>(i)];
            TTelSearchResult one;
            // The number goes back just as the row shows it. Request adds the affix by default and
            // the area request has AddAffix 1, so the two names are composed alike and can be
            // compared.
            ASSERT_EQ(directory_->SearchOne(Request(row.Tel, directory_->Data(), directory_->Dic()), one, row.Index), kOk)
                << row.Tel << " " << row.Index;
            EXPECT_STREQ(one.Name, row.Name) << row.Tel << " " << row.Index;
            EXPECT_STREQ(one.PubDate, row.PubDate) << row.Tel << " " << row.Index;
            EXPECT_EQ(one.TelKind, row.TelKind) << row.Tel << " " << row.Index;
            ++seen;
        }
        if (rc != kOk || cursor.AreaEnded) break;
    }
    std::size_t entries = 0;
    for (const auto& [tel, group] : directory_->ByNumber()) entries += group.size();
    // Without this total the test would pass on an area search that gives few rows or none, since
    // the checks above run per row.
    EXPECT_EQ(seen, entries);
}

TEST_F(TelSearchRoundTrip, SingleRecordOfAnIndexBeyondTheResultsLeavesTheOutputAlone) {
    const auto& [tel, group] = *directory_->ByNumber().begin();
    TTelSearchResult one;
    // A pattern that no cleared or delivered record has, so that any write to the record shows.
    std::memset(&one, 0xAB, sizeof one);
    const TTelSearchResult before = one;
    const auto request = Request(tel, directory_->Data(), directory_->Dic());
    // Positions count from 0, so the size of the group is the first index beyond it: for a number
    // with two entries, index 2.
    EXPECT_EQ(directory_->SearchOne(request, one, static_cast<std::int32_t>(group.size())), kNotFound);
    EXPECT_TRUE(Same(one, before));
}

// Sends numbers that are absent, too short or too long, or no number at all. Each must answer not
// found with a count of 0 and every slot cleared.
TEST_F(TelSearchRoundTrip, NumbersThatNoEntryCarriesOrThatAreNoNumbersGiveOne) {
    const auto& numbers = directory_->ByNumber();
    // Held as values, since the gaps between neighbours are sought by arithmetic; the leading zero
    // falls away, "0312345678" becoming 312345678.
    std::set<std::uint32_t> values;
    for (const auto& [tel, group] : numbers) values.insert(static_cast<std::uint32_t>(std::stoul(tel)));
    std::vector<std::string> absent = {"016000000", "0999999999", "01234567890", "3-1234-5678", "", "0"};
    // Adds the value just after an entry wherever the next entry leaves room: between 312345678
    // and 312345690 it takes 312345679. The list stops at 60 numbers, the six fixed ones included.
    // The set must not be empty, as the loop looks one element ahead from the start.
    for (auto it = values.begin(); std::next(it) != values.end() && absent.size() < 60; ++it)
        if (*std::next(it) - *it > 1) absent.push_back(TelText(*it + 1));  // between two entries
    for (const auto& tel : absent) {
        TTelSearchResult results[kTelResultSlots];
        // Filled with a pattern, and the count set to 5, so that the zeros expected below can come
        // from the call alone. The single-record lookup differs: for an index beyond the results
        // it leaves its output as it was.
        std::memset(results, 0xAB, sizeof results);
        std::int32_t count = 5;
        EXPECT_EQ(directory_->Search(Request(tel, directory_->Data(), directory_->Dic()), results, count), kNotFound)
            << tel;
        EXPECT_EQ(count, 0);
        for (const auto& r : results) EXPECT_TRUE(Same(r, TTelSearchResult{})) << tel;
    }
}

TEST_F(TelSearchRoundTrip, ANumberWrittenWithHyphensGivesTheSameRecords) {
    const auto& [tel, group] = *std::next(directory_->ByNumber().begin(), 9);
    // The hyphens go after the third and sixth digit, whatever the area code: "0312345678" becomes
    // "031-234-5678". Their places must not matter.
    const std::string hyphenated = tel.substr(0, 3) + "-" + tel.substr(3, 3) + "-" + tel.substr(6);
    TTelSearchResult plain[kTelResultSlots], written[kTelResultSlots];
    std::int32_t n1 = 0, n2 = 0;
    ASSERT_EQ(directory_->Search(Request(tel, directory_->Data(), directory_->Dic()), plain, n1), kOk);
    ASSERT_EQ(directory_->Search(Request(hyphenated, directory_->Data(), directory_->Dic()), written, n2), kOk);
    ASSERT_EQ(n1, n2);
    // Whole records are compared, the Tel field included, so the number in the result must not
    // depend on how the request wrote it.
    for (int k = 0; k < n1; ++k) EXPECT_TRUE(Same(plain[k], written[k])) << k;
}

TEST(TelSearchMasked, MaskedNumbersAreRefusedWithTwoBeforeAnyDirectoryFileIsRead) {
    WrittenDirectory directory(MakeEntries(40, 5));
    std::vector<std::string> masked;
    // Takes the first five numbers in the order of the map.
    for (const auto& [tel, group] : directory.ByNumber())
        if (masked.size() < 5) masked.push_back(tel);
    qv::dictwriter::WriteMaskedNumbers(directory.Dic().Path() / "Dbzormsk", masked);
    // The eleventh number, well past the five masked ones, serves as the control: it shows that a
    // refusal comes from the list.
    const std::string kept = std::next(directory.ByNumber().begin(), 10)->first;
    // The second round removes the first telephone index. Masked numbers are still refused with
    // the same code while the control number fails on the index, which proves that the list is
    // consulted before the index.
    for (bool withoutData : {false, true}) {
        if (withoutData) std::filesystem::remove(directory.Data().Path() / "corpti1");
        for (const auto& tel : masked) {
            // Each number is tried plain and with a hyphen after its second digit, since a hyphen
            // must not carry a masked number past the list.
            for (const std::string& written : {tel, tel.substr(0, 2) + "-" + tel.substr(2)}) {
                TTelSearchResult results[kTelResultSlots];
                std::memset(results, 0xAB, sizeof results);
                std::int32_t count = 3;
                const auto request = Request(written, directory.Data(), directory.Dic());
                EXPECT_EQ(directory.Search(request, results, count), kMasked) << written;
                EXPECT_EQ(count, 0);
                for (const auto& r : results) EXPECT_TRUE(Same(r, TTelSearchResult{}));
                TTelSearchResult one;
                std::memset(&one, 0xAB, sizeof one);
                EXPECT_EQ(directory.SearchOne(request, one, 0), kMasked);
                // A masked number clears the single record, unlike an index beyond the results,
                // which leaves it untouched.
                EXPECT_TRUE(Same(one, TTelSearchResult{}));
            }
        }
        TTelSearchResult results[kTelResultSlots];
        std::int32_t count = 0;
        EXPECT_EQ(directory.Search(Request(kept, directory.Data(), directory.Dic()), results, count),
                  withoutData ? kTelIndex1Error : kOk);
    }
}

TEST(TelSearchFiles, EachUnreadableFileGivesItsCodeAndTheOptionalOnesLeaveFieldsEmpty) {
    // One number with a detail, one without.
    std::vector<DirectoryEntry> entries = MakeEntries(30, 3);
    entries[0].detail = Sjis("丸の内ビル１Ｆ");
    // A kind other than 0 is needed for the corpft cases below: they expect TelKind 0, and with an
    // entry of kind 0 the loss of the file would not show.
    entries[0].telKind = 2;
    entries[1].detail.clear();
    const std::string withDetail = entries[0].tel, withoutDetail = entries[1].tel;
    // If both entries had one number, a single search would give both and the two columns of
    // expected codes could not be told apart.
    ASSERT_NE(withDetail, withoutDetail);

    struct Case {
        const char* file;
        bool truncate;  // cut to one byte instead of removing
        std::int32_t withDetail;
        std::int32_t withoutDetail;
    };
    // Each file is removed or cut to one byte. The telephone and name files fail both searches,
    // the detail files just the one with a detail, and the last four rows fail neither but leave
    // fields empty.
    const Case cases[] = {
        {"corpti1", false, kTelIndex1Error, kTelIndex1Error},
        {"corpti2", true, kTelIndex2Error, kTelIndex2Error},
        {"corptm", false, kTelMasterError, kTelMasterError},
        {"corpci1", true, kNameIndex1Error, kNameIndex1Error},
        {"corpci2", false, kNameIndex2Error, kNameIndex2Error},
        {"corpcm", true, kNameMasterError, kNameMasterError},
        {"corpbi1", false, kDetailIndex1Error, kOk},
        {"corpbi2", true, kDetailIndex2Error, kOk},
        {"corpbm", false, kDetailMasterError, kOk},  // a detail key of 0 opens no detail file
        {"corpkm", false, kOk, kOk},
        {"corpftm", false, kOk, kOk},
        {"corpfti1", true, kOk, kOk},
        {"dbmtad.dat", false, kOk, kOk},
    };
    for (const Case& c : cases) {
        // Written anew for each case, so that one damaged file at a time is tested.
        WrittenDirectory directory(entries);
        const bool inDic = std::string(c.file) == "dbmtad.dat";
        const auto path = (inDic ? directory.Dic() : directory.Data()).Path() / c.file;
        if (c.truncate) std::filesystem::resize_file(path, 1);
        else std::filesystem::remove(path);
        for (const auto& [tel, want] : {std::pair{withDetail, c.withDetail}, std::pair{withoutDetail, c.withoutDetail}}) {
            TTelSearchResult results[kTelResultSlots];
            std::int32_t count = 0;
            const auto request = Request(tel, directory.Data(), directory.Dic());
            ASSERT_EQ(directory.Search(request, results, count), want) << c.file << " " << tel;
            // A failed search has no records to compare; its code was checked above.
            if (want != kOk) continue;
            const auto& group = directory.ByNumber().at(tel);
            for (int k = 0; k < count; ++k) {
                // Starts from the record of a whole directory and then blanks what the lost file
                // would have supplied.
                TTelSearchResult expected = Expected(*group[static_cast<std::size_t>(k)], k, request);
                const std::string file = c.file;
                if (file == "corpkm" || file == "dbmtad.dat") {
                    // no address texts; without the row not even the code
                    std::memset(expected.Pos, 0, sizeof expected.Pos);
                    // This and the next line clear runs of neighbouring fields, from the first
                    // named up to but not including the second, so AdrsDetail and DetailKana keep
                    // their values. They rest on the order of the fields in TTelSearchResult: a
                    // field added inside a run is cleared with it.
                    std::memset(expected.Tdfkn, 0, offsetof(TTelSearchResult, AdrsDetail) - offsetof(TTelSearchResult, Tdfkn));
                    std::memset(expected.TdfknKana, 0, offsetof(TTelSearchResult, DetailKana) - offsetof(TTelSearchResult, TdfknKana));
                    expected.Latitude = expected.Longitude = 0;
                    if (file == "corpkm") std::memset(expected.AdrsCode, 0, sizeof expected.AdrsCode);
                }
                // Matches both corpftm and corpfti1: without either of them the kind is unknown
                // and comes back as 0.
                if (file.starts_with("corpft")) expected.TelKind = 0;
                EXPECT_TRUE(Same(results[k], expected)) << c.file << " " << tel << " " << k << "\n got      "
                                                         << Describe(results[k]) << "\n expected " << Describe(expected);
            }
        }
    }
}

// The index levels are kept in memory from call to call while their folder stays unchanged: one
// cut short or written back in place after a lookup is read again by the next.
TEST(TelSearchFiles, AnIndexChangedInPlaceIsReadAgainByTheNextCall) {
    SetRemovableRule([](const std::string&) { return false; });  // watched, wherever the scratch folder is
    WrittenDirectory directory(MakeEntries(30, 3));
    const auto request = Request(directory.ByNumber().begin()->first, directory.Data(), directory.Dic());
    // Calls the search linked into this program instead of the loaded library, so that it runs
    // under the rule set above. The call scope covers one search, as each search here stands for a
    // separate call.
    const auto search = [&] {
        const TCallScope call;
        TelResults results{};
        std::int32_t count = 0;
        return SearchTelephone(request, results, count);
    };
    const std::pair<const char*, std::int32_t> cases[] = {
        {"corpti1", kTelIndex1Error}, {"corpti2", kTelIndex2Error},
        {"corpci1", kNameIndex1Error}, {"corpci2", kNameIndex2Error},
    };
    // Every round leaves its file whole again, so the next one starts from a directory that
    // answers.
    for (const auto& [file, cutShort] : cases) {
        const auto path = directory.Data().Path() / file;
        std::string bytes(std::filesystem::file_size(path), '\0');
        std::ifstream(path, std::ios::binary).read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // This search has to come before the cut: it brings the index levels into memory, and the
        // test is about whether they are then read again.
        ASSERT_EQ(search(), kOk) << file;
        std::filesystem::resize_file(path, 1);
        EXPECT_EQ(search(), cutShort) << file;
        // Opened for reading and writing, the existing file is neither replaced nor emptied first:
        // the bytes go back into the same file, which grows from one byte to its old size.
        std::fstream(path, std::ios::binary | std::ios::in | std::ios::out).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        EXPECT_EQ(search(), kOk) << file << " written back";
    }
    // The rule belongs to the library and not to this test, so it is taken back for the tests that
    // follow.
    SetRemovableRule(nullptr);
}

TEST(TelSearchFiles, NamesLongerThanTheResultFieldAreCutAtACharacterBoundary) {
    // Data of another writer may hold names of up to 125 bytes; with the affix or without, the
    // result's name keeps whole characters and its terminating zero.
    const std::string longName = [] {
        std::string s;
        // Two characters of two bytes each take turns, 62 in all, which makes 124 bytes. A cut at
        // an odd byte would split one of them.
        for (int i = 0; i < 62; ++i) s += Sjis(i % 2 ? "社" : "あ");
        return s;
    }();
    // Filled by hand instead of through Prepare, as WrittenDirectory does it, to write exactly
    // these names.
    qv::dirwriter::PreparedDirectory prepared;
    struct Written {
        std::string tel;
        std::string name;
        int form;
    };
    const Written names[] = {
        {"0312345678", longName, 0},                    // 124 bytes, no affix
        {"0312345679", longName.substr(0, 116), 2},     // 116 bytes and the affix after it
        {"0312345680", longName.substr(0, 114), 1},     // 114 bytes and the affix before it: 120
    };
    for (const Written& w : names) {
        DirectoryEntry e;
        e.tel = w.tel;
        e.areaCode = "13101001001";
        e.corpForm = w.form;
        e.pubMonth = "202401";
        e.name = w.name;
        prepared.entries.push_back(e);
    }
    prepared.addressCodes = {"13101001001"};
    // The names above are listed by ascending number, and the telephone order keeps that sequence.
    for (std::uint32_t i = 0; i < 3; ++i)
        prepared.telephoneOrder.push_back({i, qv::dirwriter::TelValue(names[i].tel), 0, false, i + 1, 0, 1});
    ScratchDir data, dic;
    qv::dirwriter::WriteDirectory(prepared, data.Path());
    qv::dictwriter::WriteSampleDictionaries(dic.Path());
    qv::testing::LoadedZelmot zelmot;
    const auto search = zelmot.Bind<CorpSearchTelFunc>("corp_search_tel");
    for (const Written& w : names) {
        for (int affix : {0, 1}) {
            TTelSearchResult results[kTelResultSlots];
            std::int32_t count = 0;
            const auto request = Request(w.tel, data, dic, affix);
            ASSERT_EQ(search(&request, results, &count), kOk) << w.tel;
            // Forms 1 and 2 share an affix: (1 + 1) / 2 and (2 + 1) / 2 both give 1. An odd form
            // puts it before the name, an even one after it.
            const std::string affixText(LegalFormAffix((w.form + 1) / 2));
            const std::string composed = !affix ? w.name : w.form % 2 ? affixText + w.name : w.name + affixText;
            // The length is limited by the field, so a name without its terminating zero gives the
            // full field size and fails the next check instead of reading on.
            const std::string got(results[0].Name, strnlen(results[0].Name, sizeof results[0].Name));
            EXPECT_LT(got.size(), sizeof results[0].Name) << w.tel;
            EXPECT_TRUE(qv::cp932::IsValid(got)) << w.tel;
            // At most 119 bytes of text fit before the zero. The 124-byte name of two-byte
            // characters comes back with 59 of them, 118 bytes, as the 60th would need byte 120.
            // The shorter names without affix come back whole.
            EXPECT_EQ(got, qv::cp932::CutBytes(composed, 119)) << w.tel << " affix " << affix;
        }
    }
}

TEST(TelSearchLarge, IndexesOfSeveralPagesLeadToTheirBlocks) {
    // Enough entries for more than one page of every second index level of the telephone master,
    // the names and the details.
    WrittenDirectory directory(MakeEntries(45'000, 99, 30'000));
    for (const char* file : {"corpti2", "corpci2", "corpbi2"}) {
        const std::string name = file;
        // The size of one page of that file. A file larger than this has a second page, which the
        // lookups below need in order to test the step from the first index level to the right
        // page.
        const std::size_t page = name == "corpti2" ? 2048 : 1024;
        ASSERT_GT(std::filesystem::file_size(directory.Data().Path() / file), page) << file;
    }
    // Every 97th number, so that the lookups spread over the whole range of pages without
    // searching for each of the entries.
    directory.ExpectEveryEntryFound(1, 97);
}

// The table read once and searched by halves answers as the file read record by record does.
TEST(HyphenTable, AnswersAsTheRecordByRecordScan) {
    ScratchDir dir;
    const auto sample = qv::dictwriter::SampleHyphenRecords();
    std::string whole;
    for (const auto& r : sample) {
        const std::string digits = [&] {
            char d[8];
            // Five digits with leading zeros, so that each digit has a fixed place in the record;
            // a value above 99999 would not fit the layout.
            std::snprintf(d, sizeof d, "%05u", r.value);
            return std::string(d);
        }();
        // A record is three bytes of half-byte digits: the code length, then the five digits of
        // the value. Length 2 and value 3123 give the digits 03123 and the bytes 20 31 23.
        whole += static_cast<char>(r.codeLength << 4 | (digits[0] - '0'));
        whole += static_cast<char>((digits[1] - '0') << 4 | (digits[2] - '0'));
        whole += static_cast<char>((digits[3] - '0') << 4 | (digits[4] - '0'));
    }
    // Puts the second half before the first. Dividing by 3 and multiplying again places the cut
    // between two records: 33 bytes are cut at 15, not at 16. The records stay whole while their
    // order breaks, which a search by halves cannot rely on.
    std::string unsorted = whole.substr(whole.size() / 2 / 3 * 3) + whole.substr(0, whole.size() / 2 / 3 * 3);
    const struct {
        const char* what;
        std::optional<std::string> bytes;  // nullopt: no file
    } tables[] = {
        {"sample", whole},
        {"cut inside its last record", whole.substr(0, whole.size() - 1)},
        {"cut early", whole.substr(0, 3 * 40 + 2)},
        {"out of order", unsorted},
        {"empty", std::string()},
        {"missing", std::nullopt},
    };
    std::vector<std::string> numbers = {"0312345678", "031234", "0111234567", "0422123456", "0562123456", "099999999",
                                        "0100000000", "0999999999", "01234", "011111111"};
    std::mt19937 rng(3);
    // Random values from 16,777,216 to 999,999,998, written out as telephone numbers.
    for (int i = 0; i < 300; ++i) numbers.push_back(TelText(16'777'216 + rng() % 983'222'783));
    for (const auto& table : tables) {
        // Removes the table of the round before, so that the missing case really has no file.
        std::filesystem::remove(dir.Path() / "DBHYP");
        if (table.bytes) dir.Write("DBHYP", *table.bytes);
        // Loaded after the file is in place and once per table, then used for all the numbers,
        // while the scan below is given the path.
        THyphenTable loaded(dir.Folder() + "DBHYP");
        for (const auto& number : numbers) {
            char scanned[kHyphenOutputSize], searched[kHyphenOutputSize];
            // Both calls get the same date and the same path for the additional table, which this
            // test never writes, so a difference can come from the main table alone.
            const int a = HyphenateTel(number, scanned, dir.Folder() + "DBHYP", dir.Folder() + "DBHYPADD", {2024, 1, 1});
            const int b = HyphenateTel(number, searched, loaded, dir.Folder() + "DBHYPADD", {2024, 1, 1});
            EXPECT_EQ(a, b) << table.what << " " << number;
            EXPECT_STREQ(scanned, searched) << table.what << " " << number;
        }
    }
}

}  // namespace
