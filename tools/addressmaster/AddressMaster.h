// The address master: every postal code of the country with its prefecture, city and town, the
// telephone area codes of each city (AreaCodes.txt), and what the postal table lacks made
// deterministically (README.md beside this file says how): the 6-character town code (kajo code)
// of each town, one large office per city and the positions of cities and towns. Every dictionary of the program is
// written from it (Dictionaries.h), so they all agree with one another and with the directory.
//
// Texts are CP932; readings half-width katakana with small kana written large (ﾄｳｷﾖｳﾄ) and ASCII
// digits where the name has digits. Positions are in 1/256 seconds of arc.
#pragma once

#include "tools/sampledata/AddressSet.h"
#include "tools/sampledata/AreaCodes.h"
#include "tools/sampledata/ScaledPlaces.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace qv::addressmaster {

class MasterError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct MasterTown {
    std::string kajo;        // 6 characters, unique within the city
    std::string postalCode;  // 7 digits
    std::string name;        // may be empty: the postal code covers the rest of the city
    std::string kana;
    bool exactReading = false;  // from the dictionary's place entries; else derived
    std::int32_t latitude = 0;
    std::int32_t longitude = 0;
};

struct MasterOffice {
    std::string postalCode;  // a code of its own, used by no town
    std::string name;
    std::string kana;
    std::string kajo;        // the town it lies in
};

struct MasterCity {
    std::string jis;   // 5 digits
    std::string name;  // without the prefecture
    std::string kana;
    // The fixed-line codes whose areas cover the city, with their leading zero, its main code
    // first (a city split between areas has several).
    std::vector<std::string> areaCodes;
    std::int32_t latitude = 0;
    std::int32_t longitude = 0;
    std::vector<MasterTown> towns;  // ascending by kajo
    std::vector<MasterOffice> offices;
};

struct MasterPrefecture {
    int number = 0;
    std::string name;
    std::string kana;
    std::vector<MasterCity> cities;  // ascending by JIS code
};

struct Master {
    std::vector<MasterPrefecture> prefectures;  // ascending; only those with cities
};

// The postal table as the package publishes it (package/master/*.json), decoded: one row per
// postal code and town, texts UTF-8.
struct PostalRow {
    std::string postalCode;
    std::string jis;
    std::string town;
};
struct PostalTable {
    std::map<int, std::string> prefectures;  // number → name (UTF-8)
    std::map<std::string, std::pair<std::string, std::string>> cities;  // JIS → name, reading (UTF-8)
    std::vector<PostalRow> rows;  // ascending by postal code
    std::size_t leftOut = 0;      // codes the package keeps only as a 5-digit group (see README)
};
// Reads pref.json, city.json, zip5.json and zip7.json of the folder. Throws MasterError.
PostalTable ReadPostalTable(const std::filesystem::path& folder);

// Place readings: name (UTF-8) → reading (UTF-8 katakana), from the place entries of the IPA
// dictionary (Noun.place.csv converted to UTF-8); of several entries the one of lowest cost.
std::map<std::string, std::string> ReadPlaceReadings(const std::filesystem::path& csv);

// A reader that derives a katakana reading (UTF-8) from a name, as MeCab does; nullopt when it
// cannot. Absent when the tool was built without MeCab.
using ReadingDeriver = std::function<std::optional<std::string>(const std::string& name)>;
ReadingDeriver MeCabDeriver();  // empty function when MeCab is not available

// Katakana (UTF-8) → the reading form of the master (CP932 half-width, small kana large); the
// characters that have no half-width form or are not kana are dropped, and *complete says whether
// any was.
// Names keep their small kana (ｷｮｳｺ), as the reading typed into a name field has them.
std::string ReadingForm(const std::string& katakanaUtf8, bool* complete = nullptr, bool smallKanaLarge = true);
// True for a reading of the master: half-width katakana and ASCII digits only.
bool IsReading(const std::string& cp932);

// Builds the master. Throws MasterError when the inputs contradict themselves (the area code
// table names a city otherwise than the postal table). A city that the area code table lacks is
// left without area codes, which CheckMaster reports.
Master BuildMaster(const PostalTable& postal, const std::map<std::string, std::string>& placeReadings,
                   const ReadingDeriver& derive);

// The consistency of the master: every town's postal code belongs to a city whose JIS code
// names its prefecture, kajo codes and office codes are unique within their city and postal codes
// of offices used by no town, readings are readings, every field fits the dictionaries. Returns the
// faults found (empty when none).
std::vector<std::string> CheckMaster(const Master& master);

// Codes whose towns are known: postal code, JIS code, city and town (UTF-8).
struct KnownCode {
    const char* postalCode;
    const char* jis;
    const char* city;
    const char* town;
};
const std::vector<KnownCode>& KnownCodes();
// The faults of the known codes found in the master; a code absent from it is a fault only when
// required is set.
std::vector<std::string> CheckKnownCodes(const Master& master, bool required);

// The area-code table of the master: the fixed-line codes with the cities they are the main code
// of (every code of a city is in the table, so that numbers of all of them are hyphenated), and
// the service codes (mobile, free dial...) of the sample table.
std::vector<qv::sampledata::AreaCode> MasterAreaCodes(const Master& master);
// The master as the places of the sample writers and of the directory generator.
// The place set shares each code's exchanges out among its cities, so that a telephone number
// tells its city (the telephone-prefix dictionary answers at most 20 cities for a number).
std::vector<qv::sampledata::SamplePrefecture> MasterPlaces(const Master& master);
qv::sampledata::PlaceSet MasterPlaceSet(const Master& master);
// The other way: a place set as a master, for dictionaries that must agree with a directory
// generated from the set (the manual's stage). A town of blocks is one master town, as the postal
// table lists a town: its code that of the whole town (block 000), its postal code and position
// those of its first block. Every city gets the one fixed-line code the set serves it by, and no
// large office.
Master PlaceSetMaster(const qv::sampledata::PlaceSet& places);

// Counts for the tool's report.
struct MasterCounts {
    std::size_t cities = 0, towns = 0, exactReadings = 0, offices = 0;
};
MasterCounts Count(const Master& master);

// The master as a file (FORMAT.md: AddressMaster.txt) and back. Throws MasterError.
void WriteMasterFile(const Master& master, const std::filesystem::path& file);
Master ReadMasterFile(const std::filesystem::path& file);

// Writes bytes to a temporary file beside the target and renames it over the target.
void WriteFileWhole(const std::filesystem::path& file, const std::string& bytes);

}  // namespace qv::addressmaster
