// The station library stand-in Morvask.so from the program folder, over a station file written
// at test time from the sample places.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/LibraryLoader.h"
#include "outside/Morvask/MorvaskApi.h"
#include "platform/text/SjisLiteral.h"
#include "outside/Morvask/StationGeometry.h"
#include "platform/testing/TempDir.h"
#include "tests/support/TestFolders.h"
#include "tools/sampledata/ScaledPlaces.h"
#include "tools/stationwriter/StationWriter.h"

namespace {

namespace fs = std::filesystem;
using morvask::TStationRecord;
using qv::text::Sjis;

// Reads a fixed-size field that may have no terminator: strnlen stops at the field's size, so a
// name that fills every byte is not read past its end.
std::string Text(const char* field, std::size_t size) { return std::string(field, strnlen(field, size)); }

class MorvaskTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        // The two ASSERTs end SetUp at the first failure, so that no test body runs with a null
        // library or function pointer.
        library = qv::LibraryLoader::Current().Load(qv::test_folders::Program() / "Morvask.so", &error);
        ASSERT_NE(library, nullptr) << error;
        search = library->Function<morvask::StationSearchFromPointFn>("StationSearchFromPoint");
        lineList = library->Function<morvask::LineListFn>("LineList");
        listEx = library->Function<morvask::StationListExFn>("StationListEx");
        ASSERT_TRUE(search && lineList && listEx);
        qv::stationwriter::WriteStationFile(dir.path() / morvask::kStationFile,
                                            qv::sampledata::SamplePlaceSet().prefectures);
        dic = dir.path().string() + "/";
    }

    // Asks twice, as the interface expects: the first call, without a buffer, sets count, and the
    // second fills that many records and sets count again, to which the vector is cut. If the
    // first call fails, the second is left out and the list is empty; rc then tells why, for
    // instance 8 for a key that matches nothing.
    std::vector<TStationRecord> List(const std::string& key, int* rc = nullptr) const {
        std::int32_t count = 0;
        int r = listEx(key.c_str(), &count, nullptr, dic.c_str());
        std::vector<TStationRecord> out;
        if (r == 0) {
            out.resize(static_cast<std::size_t>(count));
            r = listEx(key.c_str(), &count, out.data(), dic.c_str());
            out.resize(static_cast<std::size_t>(count));
        }
        if (rc) *rc = r;
        return out;
    }

    qv::TempDir dir;
    std::string dic;
    // Owns the loaded library that the three function pointers below point into, so they hold only
    // while it lives. Being declared after dir, it is destroyed before the folder is removed.
    std::unique_ptr<qv::LoadedLibrary> library;
    morvask::StationSearchFromPointFn search = nullptr;
    morvask::LineListFn lineList = nullptr;
    morvask::StationListExFn listEx = nullptr;
};

// Turns degrees into the integer positions that the sample places and the library's search share.
constexpr std::int32_t Deg(double degrees) { return qv::sampledata::PositionFromDegrees(degrees); }

TEST_F(MorvaskTest, NearStationsComeNearestFirstWithTheirDirections) {
    // A little south-west of 東京 station, in 千代田区: 東京 lies north-east and is nearest.
    std::array<TStationRecord, 4> found{};
    // Every number starts as 1, so a zero latitude further down can only have been written by the
    // library.
    found.fill(TStationRecord{1, 1, {}, {}, {}, 1, 1, 1});  // the library clears what it does not fill
    ASSERT_EQ(search(Deg(35.6790), Deg(139.7650), found.data(), dic.c_str()), 0);
    EXPECT_EQ(Text(found[0].Name, sizeof found[0].Name), Sjis("東京"));
    EXPECT_EQ(found[0].Direction, 2);  // 北東
    EXPECT_EQ(Text(found[0].KickCode, sizeof found[0].KickCode).size(), 6u);
    // The bound of 4 keeps the count inside the array if no end row was written. With three
    // stations found, rows 0 to 2 count and row 3 stops the loop, giving 3.
    int rows = 0;
    while (rows < 4 && found[static_cast<std::size_t>(rows)].Latitude != 0) ++rows;
    EXPECT_EQ(rows, 3) << "at most three, then a zero latitude";
    for (int i = 0; i < rows; ++i) {
        EXPECT_LE(found[static_cast<std::size_t>(i)].Distance, morvask::kSearchRadius);
        EXPECT_GE(found[static_cast<std::size_t>(i)].Direction, 1);
        EXPECT_LE(found[static_cast<std::size_t>(i)].Direction, 8);
        // Neighbours are compared with "at most", as two stations may be equally far away.
        if (i > 0) {
            EXPECT_LE(found[static_cast<std::size_t>(i - 1)].Distance, found[static_cast<std::size_t>(i)].Distance);
        }
    }
    // 秋葉原 lies due north-north-east of the point, 新宿 to the west.
    const auto row = [&](const char* name) {
        return std::find_if(found.begin(), found.end(), [&](const TStationRecord& r) { return Text(r.Name, sizeof r.Name) == Sjis(name); });
    };
    // This has to be an ASSERT: the next line dereferences the iterator, which is end() when the
    // station is not among the rows.
    ASSERT_NE(row("秋葉原"), found.end());
    EXPECT_EQ(row("秋葉原")->Direction, 1);

    // Far out at sea nothing is found.
    EXPECT_EQ(search(Deg(30.0), Deg(140.0), found.data(), dic.c_str()), 8);
    // The array still holds the rows of the search before, so the zero shows that the library
    // clears the first row even when it finds nothing.
    EXPECT_EQ(found[0].Latitude, 0);
}

TEST_F(MorvaskTest, EveryTownOfThePlacesHasAStationWithinTheRadius) {
    for (const auto& pref : qv::sampledata::SamplePlaceSet().prefectures)
        for (const auto& city : pref.cities)
            for (const auto& town : city.towns) {
                std::array<TStationRecord, 4> found{};
                EXPECT_EQ(search(town.latitude, town.longitude, found.data(), dic.c_str()), 0)
                    << qv::sampledata::AddressCode(pref, city, town);
            }
}

TEST_F(MorvaskTest, LinesAndStationListsByKanaAndByName) {
    const std::vector<TStationRecord> tokyo = List(Sjis("東京"));
    ASSERT_FALSE(tokyo.empty());
    std::int32_t count = 0;
    // Without a name buffer the call only reports how many lines the station has.
    ASSERT_EQ(lineList(tokyo[0].Serial, &count, nullptr, dic.c_str()), 0);
    EXPECT_EQ(count, 4);
    // The buffer has room for all four names, and its 'x' filling makes a missing terminator show:
    // the name compared below would then run on into x's.
    std::vector<char> names(static_cast<std::size_t>(count) * morvask::kLineNameBytes, 'x');
    // count goes in as the room, in names, and comes back as the number written: here 2, although
    // the station has 4 lines.
    count = 2;  // room for two only
    ASSERT_EQ(lineList(tokyo[0].Serial, &count, names.data(), dic.c_str()), 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(Text(names.data(), morvask::kLineNameBytes), Sjis("ＪＲ山手線"));
    EXPECT_EQ(lineList(999999, &count, nullptr, dic.c_str()), 8);

    // One half-width kana: the readings that begin with it.
    const std::vector<TStationRecord> shi = List(Sjis("ｼ"));
    ASSERT_FALSE(shi.empty());
    // A half-width kana is a single byte in Shift-JIS, so comparing the first byte compares the
    // whole first character.
    for (const TStationRecord& r : shi) EXPECT_EQ(r.Reading[0], Sjis("ｼ")[0]) << Text(r.Name, sizeof r.Name);
    EXPECT_TRUE(std::any_of(shi.begin(), shi.end(), [](const TStationRecord& r) { return Text(r.Name, sizeof r.Name) == Sjis("新宿"); }));

    // A longer key matches whole characters only: the trail byte of one character and the lead
    // byte of the next do not make a third.
    int rc = 0;
    EXPECT_TRUE(List(Sjis("宿"), &rc).size() >= 1);
    const std::string shinjuku = Sjis("新宿");
    // 新宿 is four bytes in Shift-JIS, two for each character. Bytes 1 and 2 are the trail byte of 新
    // and the lead byte of 宿, which a plain byte search would find inside the name.
    EXPECT_TRUE(List(shinjuku.substr(1, 2), &rc).empty());
    EXPECT_EQ(rc, 8);
    EXPECT_TRUE(List("", &rc).empty());
    EXPECT_EQ(rc, 8);
}

TEST_F(MorvaskTest, AMissingOrDamagedFileAnswersNoData) {
    std::array<TStationRecord, 4> found{};
    const std::string missing = (dir.path() / "none").string();
    EXPECT_EQ(search(Deg(35.68), Deg(139.76), found.data(), missing.c_str()), morvask::kNoData);
    qv::TempDir damaged;
    damaged.WriteFile(morvask::kStationFile, "MORVASK 1\n1\tABC\t1\t1\tx\tx\n");  // a short kick code
    const std::string folder = damaged.path().string();
    std::int32_t count = 0;
    EXPECT_EQ(listEx("x", &count, nullptr, folder.c_str()), morvask::kNoData);
    // The folder is the good one here, so the answer is about the null result array alone. For the
    // search that is an error, unlike in the list calls, where null asks for the count.
    EXPECT_EQ(search(Deg(35.68), Deg(139.76), nullptr, dic.c_str()), morvask::kBadArgument);
}

}  // namespace

namespace {

// The whole-country places of the large profiles: the file is written, and every town has a
// station within the radius by the library's own measure.
TEST(StationWriter, TheWholeCountryPlacesGetAStationNearEveryTown) {
    const auto& places = qv::sampledata::LargePlaceSet().prefectures;
    // The same list is written to the file and measured below, so the distances are checked
    // without loading the library.
    const std::vector<qv::stationwriter::Station> stations = qv::stationwriter::StationsOf(places);
    qv::TempDir dir;
    ASSERT_NO_THROW(qv::stationwriter::WriteStationFile(dir.path() / morvask::kStationFile, stations));
    std::size_t towns = 0;
    for (const auto& pref : places)
        for (const auto& city : pref.cities) {
            // Only stations less than 60 km from the city's position are tried for its towns,
            // which spares comparing each town with the whole country. The narrowing can make the
            // test fail for a town whose one station lies further from the city, but cannot make
            // it pass wrongly.
            std::vector<const qv::stationwriter::Station*> near;
            for (const auto& s : stations)
                if (morvask::DistanceMetres(city.latitude, city.longitude, s.latitude, s.longitude) < 60'000) near.push_back(&s);
            for (const auto& town : city.towns) {
                ++towns;
                const bool served = std::any_of(near.begin(), near.end(), [&](const auto* s) {
                    return morvask::DistanceMetres(town.latitude, town.longitude, s->latitude, s->longitude) <= morvask::kSearchRadius;
                });
                ASSERT_TRUE(served) << qv::sampledata::AddressCode(pref, city, town);
            }
        }
    // Without any towns the loops above would pass having checked nothing.
    EXPECT_GT(towns, 0u);
}

}  // namespace
