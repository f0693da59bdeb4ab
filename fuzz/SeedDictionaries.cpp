/*
 * Builds a tiny postal table in memory, makes an address master of it and writes that with its
 * dictionaries; the second function makes conversion data from a dictionary folder, so that folder
 * has to be filled before it is called.
 */
#include "fuzz/SeedDictionaries.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "tools/addconv/Mergers.h"
#include "tools/addressmaster/AddressMaster.h"
#include "tools/addressmaster/Dictionaries.h"

namespace qv::fuzz {

void WriteSeedDictionaries(const std::filesystem::path& folder) {
    using namespace qv::addressmaster;
    PostalTable postal;
    postal.prefectures = {{13, "東京都"}, {28, "兵庫県"}};
    postal.cities = {{"13101", {"千代田区", "チヨダク"}}, {"28209", {"豊岡市", "トヨオカシ"}}};
    // The city code of a row must be a key of cities, and its first two digits a key of
    // prefectures: 28209 leads to 28. The row with an empty town stands for the city as a whole.
    postal.rows = {
        {"1000005", "13101", "丸の内"},
        {"1000014", "13101", "永田町"},
        {"1010051", "13101", "神田神保町"},
        {"6680000", "28209", ""},
        {"6680001", "28209", "大磯町"},
        {"6696101", "28209", "城崎町湯島"},
    };
    const std::map<std::string, std::string> readings = {
        {"丸の内", "マルノウチ"}, {"永田町", "ナガタチョウ"}, {"大磯町", "オオイソチョウ"}};
    const Master master = BuildMaster(postal, readings, {});
    // These strings are CP932 bytes, unlike the literals above, so they are written as escapes
    // that do not depend on the encoding of the source.
    const std::vector<NameEntry> names = {{'M', "\xc0\xdb\xb3", "\x91\xbe\x98\x59", 100},      // ﾀﾛｳ 太郎
                                          {'S', "\xbd\xbd\xde\xb7", "\x97\xe9\x96\xd8", 100}};  // ｽｽﾞｷ 鈴木
    WriteAllDictionaries(master, names, folder);
}

void WriteSeedConversionData(const std::filesystem::path& dicFolder, const std::filesystem::path& folder) {
    std::vector<std::string> report;
    std::string error;
    if (!qv::addconv::WriteAddConv(dicFolder, folder, qv::addconv::Mergers(), report, &error))
        throw std::runtime_error(error);
}

}  // namespace qv::fuzz
