// The area scans split over the library's threads give what the scan record by record gives, byte
// for byte: every count, every page of a paged walk (rows, count, cursor, code), every progress
// report, and every stop wherever it falls. Each case runs once record by record (no split, one
// thread) and then in each shape of the table below: one to eight threads, the chunks of the
// library and chunks of a block or a few (so that a small directory is split as finely as a large
// one, the ring of slots wraps and helpers wait for room), and each walk of the lanes this
// processor has. Over the tiny directory, a generated whole-country directory of 30,000 entries,
// damaged copies of it, and the bench directory when search_bench has made it.
#include "searchlib/AreaLanes.h"
#include "searchlib/AreaMaster.h"
#include "searchlib/AreaSearch.h"
#include "searchlib/MaskedNumbers.h"
#include "searchlib/Engine.h"
#include "searchlib/ScanPool.h"
#include "tests/searchlib/ScratchDir.h"
#include "platform/text/SjisLiteral.h"
#include "tests/searchlib/UnwatchedWriting.h"
#include "tests/support/TestFolders.h"
#include "tools/dirgen/Generator.h"
#include "tools/dirgen/SampleDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using qv::text::Sjis;

// How a scan is run: the reference has no split at all.
struct Shape {
    const char* label;
    int threads;
    std::int64_t chunkBlocks;  // 0: no split
    std::int64_t pageLead;
    int walk;  // ChooseAreaLaneWalk
};

const Shape kRecordByRecord{"record by record", 1, 0, 0, -1};

const Shape kOneThread{"one thread", 1, 256, 32, -1};
const Shape kEightThreads{"eight threads", 8, 256, 32, -1};
const Shape kBlockAChunk{"eight threads, a block a chunk", 8, 1, 0, -1};
const Shape kFiveBlocksAChunk{"three threads, five blocks a chunk, AVX2 lanes", 3, 5, 1, 2};
// Every shape for a small directory; the larger ones, which take longer, in fewer.
const Shape kEveryShape[] = {
    kOneThread,
    {"two threads", 2, 256, 32, -1},
    kEightThreads,
    kBlockAChunk,
    kFiveBlocksAChunk,
    {"four threads, seven blocks a chunk, blocks one by one", 4, 7, 2, 0},
};
const Shape kSomeShapes[] = {kOneThread, kEightThreads, kBlockAChunk};
const Shape kDamageShapes[] = {kEightThreads, kFiveBlocksAChunk};

void Use(const Shape& shape) {
    zelmot::SetScanThreads(shape.threads);
    zelmot::SetScanSplitShape({shape.chunkBlocks, shape.pageLead});
    zelmot::ChooseAreaLaneWalk(shape.walk);
}

// Back to the library's own choices after each test.
struct DefaultShape {
    ~DefaultShape() {
        zelmot::SetScanThreads(0);
        zelmot::SetScanSplitShape({});
        zelmot::ChooseAreaLaneWalk(-1);
    }
};

// The progress function's calls, and the call that answers 0 (none when 0).
std::vector<std::pair<std::int32_t, std::int32_t>> reports;
std::size_t stopAtReport = 0;

std::int32_t Record(std::int32_t processed, std::int32_t found) {
    reports.emplace_back(processed, found);
    return reports.size() == stopAtReport ? 0 : 1;
}

// Everything one call hands back or reports: the bytes of its rows up to the last one that is not
// all zeros (the rest of the page's rows are zeros), its cursor's bytes.
struct Outcome {
    std::string what;
    std::int32_t code = 0;
    std::int32_t count = 0;
    std::string rows;
    std::string cursor;
    std::vector<std::pair<std::int32_t, std::int32_t>> reports;
};

bool SameBytes(const Outcome& a, const Outcome& b) {
    return a.code == b.code && a.count == b.count && a.rows == b.rows && a.cursor == b.cursor && a.reports == b.reports;
}

template <typename T>
std::string BytesOf(const T* values, std::size_t n) {
    std::string bytes(reinterpret_cast<const char*>(values), n * sizeof(T));
    bytes.erase(bytes.find_last_not_of('\0') + 1);
    return bytes;
}

// A condition of the table of cases, with its keyword lists (CP932).
struct Condition {
    Condition(const char* label_, std::string area_, std::int32_t kinds_ = 0, std::int32_t form_ = 0, std::string from_ = "",
              std::string to_ = "", std::string include_ = "", std::string exclude_ = "", std::string houseNo_ = "",
              bool fax_ = false)
        : label(label_), area(std::move(area_)), kinds(kinds_), form(form_), from(std::move(from_)), to(std::move(to_)),
          include(std::move(include_)), exclude(std::move(exclude_)), houseNo(std::move(houseNo_)), fax(fax_) {}
    const char* label;
    std::string area;
    std::int32_t kinds;
    std::int32_t form;
    std::string from, to;
    std::string include, exclude;
    std::string houseNo;
    bool fax;
};

std::vector<Condition> Conditions(bool large) {
    std::vector<Condition> c = {
        {"whole country", ""},
        {"whole country, kinds, legal form and period", "", 1 | 8, 1, "200001", "201012"},
        {"whole country, one keyword", "", 0, 0, "", "", Sjis("工業,")},
        {"whole country, 3 include and 2 exclude keywords", "", 0, 1, "", "", Sjis("建設,工業,商事,"), Sjis("不動産,運輸,")},
        {"whole country, a keyword in about one name of 1,000", "", 0, 0, "", "",
         Sjis(std::string(qv::dirgen::kRareWord) + ",")},
        {"a prefecture", "13"},
        {"a prefecture with filters", "27", 1 | 2, 2, "2005", ""},
        {"a city", "13101"},
        {"fax files", "", 0, 0, "", "", "", "", "", true},
    };
    if (large) return {c[0], c[1], c[4], c[5], c[6]};
    c.push_back({"a town with a house number", "", 0, 0, "", "", "", "", "12-3"});
    return c;
}

TAreaSearchRequest RequestOf(const Condition& c, const std::string& data, const std::string& dic, std::int32_t rows,
                             TSearchNameLists& lists) {
    TAreaSearchRequest r{};
    std::strncpy(r.AreaCode, c.area.c_str(), sizeof r.AreaCode - 1);
    std::strncpy(r.HouseNo, c.houseNo.c_str(), sizeof r.HouseNo - 1);
    r.Marker = 1;
    r.TelKindMask = c.kinds;
    std::strncpy(r.PubFrom, c.from.c_str(), sizeof r.PubFrom - 1);
    std::strncpy(r.PubTo, c.to.c_str(), sizeof r.PubTo - 1);
    r.CorpForm = c.form;
    r.AddAffix = 1;
    r.MatchKind = 1;
    r.MaxCount = rows;
    std::strncpy(r.DataPath, data.c_str(), sizeof r.DataPath - 1);
    std::strncpy(r.DicPath, dic.c_str(), sizeof r.DicPath - 1);
    lists = {c.include.c_str(), c.exclude.c_str()};
    r.NameLists = &lists;
    return r;
}

zelmot::AreaCall CallOf(const Condition& c, std::int32_t interval) {
    zelmot::AreaCall call;
    call.fax = c.fax;
    call.interval = interval;
    call.progress = Record;
    return call;
}

Outcome Count(const std::string& what, const TAreaSearchRequest& request, const zelmot::AreaCall& call, std::size_t stopAt) {
    reports.clear();
    stopAtReport = stopAt;
    Outcome o;
    o.what = what;
    o.code = zelmot::CountArea(request, o.count, call);
    o.reports = reports;
    return o;
}

Outcome Page(const std::string& what, const TAreaSearchRequest& request, const TAreaSearchCursor& cursor,
             const zelmot::AreaCall& call, std::size_t stopAt) {
    reports.clear();
    stopAtReport = stopAt;
    Outcome o;
    o.what = what;
    static std::vector<TAreaSearchRow> rows;
    rows.assign(static_cast<std::size_t>(request.MaxCount), TAreaSearchRow{});
    TAreaSearchCursor after = cursor;
    o.code = zelmot::SearchAreaPage(request, rows, o.count, after, call);
    o.rows = BytesOf(rows.data(), rows.size());
    o.cursor = BytesOf(&after, 1);
    o.reports = reports;
    return o;
}

// A directory and how much of it the cases walk.
struct Directory {
    std::string label;
    std::string data, dic;
    bool large = false;  // fewer conditions, fewer reports, the first pages of each walk only
};

// The reference's reports decide where the stops fall, so every shape stops at the same points.
std::vector<std::size_t> StopPoints(std::size_t reportCount, unsigned seed) {
    std::vector<std::size_t> at = {1};
    if (reportCount > 1) at.push_back(reportCount);
    std::mt19937 dice(seed);
    for (int i = 0; i < 4 && reportCount > 2; ++i) at.push_back(2 + dice() % (reportCount - 1));
    return at;
}

// Every outcome of the cases over one directory, in one shape.
std::vector<Outcome> RunCases(const Directory& dir, const Shape& shape, const std::vector<Outcome>* reference) {
    Use(shape);
    std::vector<Outcome> out;
    const std::size_t pageLimit = dir.large ? 30 : 100'000;
    for (const Condition& c : Conditions(dir.large)) {
        TSearchNameLists lists{};
        const std::string label = dir.label + ", " + c.label;
        // The count, its reports every 7 records, and stops at some of them.
        const TAreaSearchRequest count = RequestOf(c, dir.data, dir.dic, 0, lists);
        const std::int32_t every = dir.large ? 997 : 7;
        out.push_back(Count(label + ": count", count, CallOf(c, every), 0));
        const std::size_t counted = reference ? (*reference)[out.size() - 1].reports.size() : out.back().reports.size();
        for (const std::size_t stop : StopPoints(counted, static_cast<unsigned>(out.size())))
            out.push_back(Count(label + ": count stopped at report " + std::to_string(stop), count, CallOf(c, every), stop));

        // Paged walks of two page sizes, reports every 100 records; each page is also asked again
        // (mode 3) now and then.
        for (const std::int32_t size : {97, 1000}) {
            TAreaSearchRequest page = RequestOf(c, dir.data, dir.dic, size, lists);
            TAreaSearchCursor cursor{};
            for (std::size_t p = 0; p < pageLimit; ++p) {
                page.SearchMode = p == 0 ? 0 : 1;
                const std::string where = label + ": page " + std::to_string(p) + " of " + std::to_string(size);
                out.push_back(Page(where, page, cursor, CallOf(c, 100), 0));
                const std::int32_t code = out.back().code;
                TAreaSearchCursor next{};
                std::memcpy(&next, out.back().cursor.data(), out.back().cursor.size());
                if (p % 7 == 1) {
                    TAreaSearchRequest again = page;
                    again.SearchMode = 3;
                    out.push_back(Page(where + " again", again, next, CallOf(c, 100), 0));
                }
                if (code != zelmot::kOk || next.AreaEnded != 0) break;
                cursor = next;
            }
        }

        // The first page of 700 rows stopped at some of its reports (every 10 records).
        TAreaSearchRequest first = RequestOf(c, dir.data, dir.dic, 700, lists);
        out.push_back(Page(label + ": first page", first, {}, CallOf(c, 10), 0));
        const std::size_t paged = reference ? (*reference)[out.size() - 1].reports.size() : out.back().reports.size();
        for (const std::size_t stop : StopPoints(paged, static_cast<unsigned>(out.size())))
            out.push_back(Page(label + ": first page stopped at report " + std::to_string(stop), first, {}, CallOf(c, 10), stop));
    }
    return out;
}

void ExpectSameOutcomes(const Directory& dir, std::span<const Shape> shapes) {
    const DefaultShape restore;
    const std::vector<Outcome> reference = RunCases(dir, kRecordByRecord, nullptr);
    // The cases do find something, and the reference reports as it goes.
    ASSERT_GT(std::count_if(reference.begin(), reference.end(), [](const Outcome& o) { return o.count > 0; }), 10);
    ASSERT_GT(std::count_if(reference.begin(), reference.end(), [](const Outcome& o) { return o.code == zelmot::kStopped; }), 10);
    for (const Shape& shape : shapes) {
        if (shape.walk > zelmot::AreaLaneWalksAvailable()) continue;
        SCOPED_TRACE(shape.label);
        const std::vector<Outcome> got = RunCases(dir, shape, &reference);
        ASSERT_EQ(got.size(), reference.size());
        int differences = 0;
        for (std::size_t i = 0; i < got.size() && differences < 10; ++i) {
            if (SameBytes(got[i], reference[i])) continue;
            ++differences;
            ADD_FAILURE() << got[i].what << ": code " << got[i].code << " (record by record " << reference[i].code << "), count "
                          << got[i].count << " (" << reference[i].count << "), " << got[i].reports.size() << " reports ("
                          << reference[i].reports.size() << ")";
        }
    }
}

std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void WriteFile(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A directory written once for the whole program, or one that a parent process wrote.
class Generated {
public:
    explicit Generated(const qv::dirgen::Profile& profile) : scratch_(std::make_unique<qv::testing::ScratchDir>()), root_(scratch_->Path()) {
        const qv::testing::UnwatchedWriting unwatched;
        qv::dirgen::WriteSampleDirectory(profile, qv::dirgen::kDefaultSeed, root_ / "data", root_ / "dic");
    }
    // The parent's folder, left to the parent to remove.
    explicit Generated(fs::path parents) : root_(std::move(parents)) {}

    Directory In(const std::string& label) const { return {label, (root_ / "data").string() + "/", (root_ / "dic").string() + "/"}; }
    fs::path Master() const { return root_ / "data" / "corpam"; }
    const fs::path& Root() const { return root_; }

private:
    std::unique_ptr<qv::testing::ScratchDir> scratch_;
    fs::path root_;
};

const qv::dirgen::Profile kSplitProfile{"split", 30'000, true, 300, 0.02};

// A death test's child is this program started again for that one test, and it would write the
// whole-country directory again before reaching the statement under test: ten seconds under
// ThreadSanitizer. The parent names its folder here instead.
constexpr const char* kParentsWholeCountry = "QV_SPLIT_TESTS_WHOLE_COUNTRY";

Generated& Tiny() {
    static Generated tiny(*qv::dirgen::FindProfile("tiny"));
    return tiny;
}

Generated& WholeCountry() {
    static Generated whole = [] {
        const char* parents = std::getenv(kParentsWholeCountry);
        return parents && *parents ? Generated(fs::path(parents)) : Generated(kSplitProfile);
    }();
    return whole;
}

TEST(SplitScan, TheTinyDirectoryGivesWhatTheScanRecordByRecordGives) { ExpectSameOutcomes(Tiny().In("tiny"), kEveryShape); }

TEST(SplitScan, AWholeCountryDirectoryGivesWhatTheScanRecordByRecordGives) {
    const Directory dir = WholeCountry().In("whole country");
    ASSERT_GT(fs::file_size(WholeCountry().Master()), 2 * 256 * zelmot::kAreaBlockSize) << "several chunks of the library's own size";
    ExpectSameOutcomes(dir, kSomeShapes);
}

// Damage in the middle of the master: each scan ends where the scan record by record ends, with 83
// after the same reports, or stopped before it.
TEST(SplitScan, DamagedMastersEndWhereTheScanRecordByRecordEnds) {
    const std::string master = ReadFile(WholeCountry().Master());
    const std::size_t blocks = master.size() / zelmot::kAreaBlockSize;
    struct Damage {
        const char* label;
        std::string (*make)(std::string bytes, std::size_t blocks);
    };
    const Damage damages[] = {
        {"a record's name too long in the middle block",
         [](std::string bytes, std::size_t blocks) {
             const std::size_t at = blocks / 2 * zelmot::kAreaBlockSize;
             auto* block = reinterpret_cast<std::uint8_t*>(bytes.data() + at);
             zelmot::DescrambleAreaBlock(block);
             // The third record's name length: after its header and new address characters.
             zelmot::TAreaAddressText previous;
             zelmot::TAreaRecord record;
             std::size_t pos = 0;
             for (int i = 0; i < 2; ++i) pos += zelmot::DecodeRecord(block, pos, previous, record);
             const std::size_t nameLength = block[pos + 14] == 255 ? pos + 15 : pos + 16 + 2 * std::size_t{block[pos + 15]};
             block[nameLength] = 63;
             zelmot::DescrambleAreaBlock(block);
             return bytes;
         }},
        {"cut inside a block after two thirds",
         [](std::string bytes, std::size_t blocks) {
             bytes.resize(blocks * 2 / 3 * zelmot::kAreaBlockSize + 1000);
             return bytes;
         }},
        {"a block of zeros after a third",
         [](std::string bytes, std::size_t blocks) {
             std::string zeros(zelmot::kAreaBlockSize, '\0');
             zelmot::DescrambleAreaBlock(reinterpret_cast<std::uint8_t*>(zeros.data()));
             bytes.replace(blocks / 3 * zelmot::kAreaBlockSize, zeros.size(), zeros);
             return bytes;
         }},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.label);
        qv::testing::ScratchDir copy;
        const Directory original = WholeCountry().In("");
        fs::copy(original.data, copy.Path(), fs::copy_options::recursive);
        WriteFile(copy.Path() / "corpam", d.make(master, blocks));
        Directory dir{d.label, copy.Folder(), original.dic, true};
        ExpectSameOutcomes(dir, kDamageShapes);
    }
}

// The bench directory of search_bench (a million entries), when it has been made.
TEST(SplitScan, TheBenchDirectoryGivesWhatTheScanRecordByRecordGives) {
    const fs::path bench = qv::test_folders::Program().parent_path() / "bench-data" / "bench";
    if (!fs::exists(bench / "Quvarn215" / "corpam")) GTEST_SKIP() << "no bench data (bench/search_bench makes it)";
    ExpectSameOutcomes({"bench", (bench / "Quvarn215").string() + "/", (bench / "Dic").string() + "/", true}, kSomeShapes);
}

// The vector walks of the lanes find the places, filter bits and ends that the walk one block after
// another finds: over every block of the generated directory, and over blocks mutated at random,
// with and without a masked-number list.
TEST(AreaLanes, EveryWalkFindsWhatTheWalkOneByOneFinds) {
    const std::string master = ReadFile(WholeCountry().Master());
    std::vector<std::uint8_t> blocks(master.begin(), master.end());
    const std::size_t count = blocks.size() / zelmot::kAreaBlockSize;
    for (std::size_t b = 0; b < count; ++b) zelmot::DescrambleAreaBlock(blocks.data() + b * zelmot::kAreaBlockSize);
    // Mutated copies: random bytes of each block changed, so that walks end early, run past the
    // block or meet prefixes and lengths beyond their limits.
    std::mt19937 dice(7);
    std::vector<std::uint8_t> mutated = blocks;
    for (std::size_t b = 0; b < count; ++b)
        for (int i = 0; i < 12; ++i) mutated[b * zelmot::kAreaBlockSize + dice() % zelmot::kAreaBlockSize] = static_cast<std::uint8_t>(dice());
    // Every third number of the written blocks on a masked list, so that the filter's bit varies.
    std::vector<std::uint32_t> listed;
    for (std::size_t b = 0; b < count; ++b) {
        zelmot::TAreaRecordWalker<false> walker;
        walker.Start(blocks.data() + b * zelmot::kAreaBlockSize);
        zelmot::TAreaRecord record;
        for (int i = 0; walker.Next(record) == zelmot::TAreaRecordWalker<false>::Step::Record; ++i)
            if (i % 3 == 0) listed.push_back(record.Number);
    }
    const zelmot::TMaskedNumberList::Values masked(listed);
    const zelmot::TMaskFilter maskFilter{masked.filter.data(), masked.wordShift};
    const zelmot::TQuickFilter filters[] = {
        {0xF, 0, 0xFFFFFF, 0xFFFF, {}},
        {1 | 8, 0x200001, 0x201012 - 0x200001, 1u << 1 | 1u << 2, maskFilter},
        {0, 0, 0, 0, maskFilter},
    };
    std::vector<std::uint8_t> lanes(zelmot::kAreaLanes * zelmot::kAreaLaneBytes, 0);
    zelmot::TAreaLaneRecords want, got;
    std::size_t checked = 0, damaged = 0;
    for (const auto* source : {&blocks, &mutated}) {
        for (std::size_t first = 0; first < count; first += zelmot::kAreaLanes) {
            for (std::size_t l = 0; l < zelmot::kAreaLanes; ++l) {
                std::uint8_t* lane = lanes.data() + l * zelmot::kAreaLaneBytes;
                if (first + l < count) {
                    std::memcpy(lane, source->data() + (first + l) * zelmot::kAreaBlockSize, zelmot::kAreaBlockSize);
                } else {
                    lane[0] = 0;
                }
            }
            for (const zelmot::TQuickFilter& filter : filters) {
                zelmot::WalkAreaLanesOneByOne(lanes.data(), filter, want);
                for (int walk = 2; walk <= zelmot::AreaLaneWalksAvailable(); ++walk) {
                    zelmot::ChooseAreaLaneWalk(walk);
                    zelmot::WalkAreaLanes(lanes.data(), filter, got);
                    for (std::size_t l = 0; l < zelmot::kAreaLanes; ++l) {
                        ASSERT_EQ(got.counts[l], want.counts[l]) << "walk " << walk << " block " << first + l;
                        ASSERT_EQ(got.damaged[l], want.damaged[l]) << "walk " << walk << " block " << first + l;
                        ASSERT_EQ(zelmot::TAreaLaneRecords::BitsOf(got.passing, l), zelmot::TAreaLaneRecords::BitsOf(want.passing, l))
                            << "walk " << walk << " block " << first + l;
                        ASSERT_EQ(zelmot::TAreaLaneRecords::BitsOf(got.sure, l), zelmot::TAreaLaneRecords::BitsOf(want.sure, l))
                            << "walk " << walk << " block " << first + l;
                        for (int k = 0; k < want.counts[l]; ++k)
                            ASSERT_EQ(got.Place(l, static_cast<std::size_t>(k)), want.Place(l, static_cast<std::size_t>(k)))
                                << "walk " << walk << " block " << first + l << " record " << k;
                    }
                }
                zelmot::ChooseAreaLaneWalk(-1);
            }
            for (std::size_t l = 0; l < zelmot::kAreaLanes && first + l < count; ++l) {
                ++checked;
                damaged += want.damaged[l] ? 1 : 0;
            }
        }
    }
    EXPECT_GT(damaged, count / 3) << "the mutations damage many blocks";
    EXPECT_LT(damaged, checked) << "and the written blocks are whole";
}

}  // namespace

namespace {

// The library's own number of threads: half the processors (the memory bus is full by then), less
// those that other work keeps busy, and always the caller.
TEST(ScanPool, TheOwnNumberOfThreadsLeavesBusyProcessorsAlone) {
    struct Case {
        int processors, online, runnableBesidesCaller, threads;
    };
    const Case cases[] = {
        {8, 8, 0, 4},    // a quiet machine: half the processors fill the memory bus
        {3, 3, 0, 2},
        {32, 32, 0, 8},  // at most eight
        {8, 8, 3, 4},    // three threads of other work leave five, the caller's included
        {8, 8, 5, 3},
        {8, 8, 7, 1},    // every other processor busy: the caller alone
        {8, 8, 40, 1},   // many more ready to run than processors
        {4, 8, 2, 2},    // a process bound to four of eight processors
        {2, 8, 0, 1},    // one or two processors: one thread
        {8, 8, -1, 4},   // the machine's load unknown: half the processors
        {8, 0, 3, 4},    // the processors online unknown
    };
    for (const Case& c : cases)
        EXPECT_EQ(zelmot::ScanThreadsFor(c.processors, c.online, c.runnableBesidesCaller), c.threads)
            << c.processors << " processors, " << c.online << " online, " << c.runnableBesidesCaller << " ready to run";
}

// The library object ends the pool when the process ends, which may happen from a scan's own
// progress function (the host closing while a search runs): the helpers must leave the scan to its
// caller instead of waiting for it, and the scan still counts what it counts. In a process of its
// own, since the pool stays ended.
std::int32_t EndThePoolAtTheThirdReport(std::int32_t processed, std::int32_t found) {
    if (Record(processed, found) != 0 && reports.size() == 3) {
        // Time for the helpers to fill the ring of slots and wait for the caller to merge.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        zelmot::EndScanPool();
    }
    return 1;
}

TEST(ScanPoolDeathTest, EndingThePoolDuringAScanLeavesItToItsCaller) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const Directory dir = WholeCountry().In("whole country");
    const Condition all{"whole country", ""};
    TSearchNameLists lists{};
    const TAreaSearchRequest request = RequestOf(all, dir.data, dir.dic, 0, lists);
    std::int32_t expected = 0;
    {
        const DefaultShape restore;
        Use(kRecordByRecord);
        ASSERT_EQ(zelmot::CountArea(request, expected, CallOf(all, 100)), zelmot::kOk);
    }
    ::setenv(kParentsWholeCountry, WholeCountry().Root().c_str(), 1);
    EXPECT_EXIT(
        {
            Use(kBlockAChunk);
            zelmot::AreaCall call = CallOf(all, 100);
            call.progress = EndThePoolAtTheThirdReport;
            reports.clear();
            stopAtReport = 0;
            std::int32_t count = 0;
            const std::int32_t code = zelmot::CountArea(request, count, call);
            std::exit(code == zelmot::kOk && count == expected && reports.size() > 3 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    ::unsetenv(kParentsWholeCountry);
}

}  // namespace
