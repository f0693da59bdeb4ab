/*
 * Makes the two data files of the address conversion from the town dictionary Tirvane.dat.
 * WriteAddConv exchanges the dictionary's header line to get Selvarn.dat, loads that file again,
 * and uses the cities it finds there to decide which mergers go into Hurmida.dat. The order is
 * fixed by this: Selvarn.dat must be in place before it is loaded, and Hurmida.dat depends on the
 * result.
 */
#include "tools/addconv/Mergers.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <system_error>

#include "outside/dictdata/DicData.h"
#include "platform/text/SjisLiteral.h"
#include "platform/tempfiles/TempFiles.h"

namespace qv::addconv {

namespace {

using text::Sjis;

// Sources: the Ministry of Internal Affairs and Communications' record of municipal mergers
// (総務省 市町村合併資料集, 合併の経過) and, for the wards of the designated cities, the day the
// wards were set up. Each municipality of today is checked against the postal table when the data
// are written (WriteAddConv leaves out what the dictionary does not know).
const std::vector<Merger> kTable = {
    {"2001-01-21", "東京都", "", "田無市", "西東京市", "", "総務省 市町村合併資料集: 田無市・保谷市の新設合併"},
    {"2001-01-21", "東京都", "", "保谷市", "西東京市", "", "総務省 市町村合併資料集: 田無市・保谷市の新設合併"},
    {"2001-05-01", "埼玉県", "", "与野市", "さいたま市中央区", "",
     "総務省 市町村合併資料集: 浦和市・大宮市・与野市の新設合併; 中央区の設置 2003-04-01"},
    {"2002-04-01", "香川県", "大川郡", "津田町", "さぬき市", "津田町", "総務省 市町村合併資料集: 大川郡5町の新設合併"},
    {"2003-04-01", "静岡県", "", "清水市", "静岡市清水区", "",
     "総務省 市町村合併資料集: 静岡市・清水市の新設合併; 清水区の設置 2005-04-01"},
    {"2005-02-01", "大阪府", "南河内郡", "美原町", "堺市美原区", "",
     "総務省 市町村合併資料集: 美原町の堺市への編入; 美原区の設置 2006-04-01"},
    {"2005-03-21", "新潟県", "", "豊栄市", "新潟市北区", "",
     "総務省 市町村合併資料集: 豊栄市ほかの新潟市への編入; 北区の設置 2007-04-01"},
    {"2005-04-01", "兵庫県", "城崎郡", "城崎町", "豊岡市", "城崎町", "総務省 市町村合併資料集: 豊岡市・城崎郡5町ほかの新設合併"},
    {"2011-11-11", "石川県", "石川郡", "野々市町", "野々市市", "", "総務省 市町村合併資料集: 野々市町の市制施行"},
    {"2012-01-04", "愛知県", "愛知郡", "長久手町", "長久手市", "", "総務省 市町村合併資料集: 長久手町の市制施行"},
    {"2012-10-01", "埼玉県", "南埼玉郡", "白岡町", "白岡市", "", "総務省 市町村合併資料集: 白岡町の市制施行"},
    {"2013-01-01", "千葉県", "山武郡", "大網白里町", "大網白里市", "", "総務省 市町村合併資料集: 大網白里町の市制施行"},
    {"2014-01-01", "岩手県", "岩手郡", "滝沢村", "滝沢市", "", "総務省 市町村合併資料集: 滝沢村の市制施行"},
};

// Gives the same empty string for a file that cannot be opened and for an empty one; the caller's
// header check turns both down.
std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return {};
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool WriteReplacing(const std::filesystem::path& file, const std::string& bytes, std::string* error) {
    if (tempfiles::ReplaceFile(file, bytes)) return true;
    if (error) *error = "cannot write " + file.string();
    return false;
}

}  // namespace

const std::vector<Merger>& Mergers() { return kTable; }

bool WriteAddConv(const std::filesystem::path& dicFolder, const std::filesystem::path& outFolder,
                  const std::vector<Merger>& mergers, std::vector<std::string>& report, std::string* error) {
    static constexpr std::string_view kTirvaneHeader = "# Tirvane 2\n";
    std::string tirvane = ReadFile(dicFolder / "Tirvane.dat");
    // compare stops at the end of a shorter text, so an empty file is simply unequal. The line
    // feed is part of the header, so a file with CR LF line ends does not match.
    if (tirvane.compare(0, kTirvaneHeader.size(), kTirvaneHeader) != 0) {
        if (error) *error = (dicFolder / "Tirvane.dat").string() + " is missing or not a dictionary of towns";
        return false;
    }
    // The rest of the dictionary is carried over byte for byte, already in the encoding of the
    // target.
    const std::string selvarn = "# Selvarn 2\n" + tirvane.substr(kTirvaneHeader.size());

    std::error_code ec;
    std::filesystem::create_directories(outFolder, ec);
    if (!WriteReplacing(outFolder / "Selvarn.dat", selvarn, error)) return false;
    // Read back through the library's own reader, so that a file it refuses is never shipped.
    const std::string folder = outFolder.string() + "/";
    const auto d = dicapi::LoadDicData(folder.c_str(), "Selvarn.dat", "Selvarn");
    if (!d) {
        if (error) *error = "the town data in " + (outFolder / "Selvarn.dat").string() + " cannot be read back";
        return false;
    }

    std::ostringstream out;
    out << "# Hurmida 1\n";
    for (const Merger& m : mergers) {
        // The table is UTF-8 and the dictionary's names CP932, so they can be compared only after
        // conversion. The prefecture has to match too, since a city name can occur in two
        // prefectures. The whole name counts: the row of 与野市 needs a city named さいたま市中央区, ward
        // included.
        const std::string pref = Sjis(m.prefecture), city = Sjis(m.municipality);
        bool known = false;
        for (const dicapi::City& c : d->cities)
            if (c.name == city && d->PrefectureOf(c).name == pref) known = true;
        if (!known) {
            // Exactly one line for each merger left out, because main subtracts the size of the
            // report to get the number written.
            report.push_back(std::string(m.date) + " " + m.prefecture + m.county + m.former + " -> " + m.prefecture +
                             m.municipality + ": the postal table has no such municipality; left out");
            continue;
        }
        // A record has eight fields. Empty ones are still written, so for 田無市, which has no
        // county, two tabs stand side by side and the later fields keep their places.
        out << "M\t" << m.date << '\t' << pref << '\t' << Sjis(m.county) << '\t' << Sjis(m.former) << '\t' << city << '\t'
            << Sjis(m.restPrefix) << '\t' << Sjis(m.source) << '\n';
    }
    return WriteReplacing(outFolder / "Hurmida.dat", out.str(), error);
}

}  // namespace qv::addconv
