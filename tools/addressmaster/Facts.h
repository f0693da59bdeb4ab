// The tables of facts the master takes from outside the postal table (README.md names their
// sources): the position of each prefecture's office, and the area codes of every city.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace qv::addressmaster {

struct PrefectureFacts {
    double latitude;   // the prefectural office, degrees (world geodetic system)
    double longitude;
};

// Facts of prefecture 1-47; nullptr for any other number.
const PrefectureFacts* FactsOf(int prefecture);

// A row of AreaCodes.txt: the city's name (UTF-8, as the postal table spells it) and the areas
// that cover it, its main area first (dicapi::IsArea says what an area is: "03", "04-29").
struct CityAreaCodes {
    std::string name;
    std::vector<std::string> codes;
};
// The rows of a text in the form of AreaCodes.txt by JIS code. Throws MasterError at a line that
// is not one of its rows.
std::map<std::string, CityAreaCodes> ReadAreaCodeTable(std::string_view text);
// AreaCodes.txt, as the build embedded it; read once.
const std::map<std::string, CityAreaCodes>& AreaCodeTable();

}  // namespace qv::addressmaster
