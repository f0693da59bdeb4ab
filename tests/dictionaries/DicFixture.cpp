/*
 * Builds a small address master in memory, has every dictionary written from it into a scratch
 * folder, and hands out the paths the dictionary tests need. The first call of Dictionaries()
 * creates one Holder, whose constructor does the writing; later calls return the same fixture.
 * NumberOf() reads the written Lunaro.dat instead of the master, so its numbers follow the
 * exchange runs that are really in the dictionary. The tests rely on the codes, names and order of
 * towns set here, so a change to the master shows up in their expected values.
 */
#include "tests/dictionaries/DicFixture.h"

#include <cstdlib>
#include <fstream>
#include <memory>
#include <stdexcept>

#include "tests/searchlib/ScratchDir.h"
#include "platform/text/SjisLiteral.h"
#include "tests/support/TestFolders.h"
#include "tools/addressmaster/Dictionaries.h"

namespace qv::testing {
namespace {

using namespace qv::addressmaster;
using qv::text::Sjis;

// 1/256 seconds of arc of a position in degrees.
std::int32_t Arc(double degrees) { return static_cast<std::int32_t>(degrees * 3600 * 256); }

// Codes are passed through as they are, while name and reading are converted with Sjis. Arc cuts
// off the fraction: 35.694 degrees gives 32895590.4, stored as 32895590.
MasterTown T(const char* kajo, const char* postal, const char* name, const char* kana, double lat, double lon) {
    return {kajo, postal, Sjis(name), Sjis(kana), true, Arc(lat), Arc(lon)};
}

Master FixtureMaster() {
    Master m;
    MasterPrefecture tokyo{13, Sjis("東京都"), Sjis("ﾄｳｷﾖｳﾄ"), {}};
    MasterCity chiyoda{"13101", Sjis("千代田区"), Sjis("ﾁﾖﾀﾞｸ"), {"03"}, Arc(35.694), Arc(139.7535), {}, {}};
    // The first town has neither name nor reading: it stands for the rest of the city, and the
    // town lists are expected to leave it out.
    chiyoda.towns = {T("001000", "1000000", "", "", 35.694, 139.7535), T("002000", "1000001", "千代田", "ﾁﾖﾀﾞ", 35.6836, 139.7541),
                     T("003000", "1000005", "丸の内", "ﾏﾙﾉｳﾁ", 35.6812, 139.7671)};
    // The last field is the code of the town 千代田 above. The office has a postal code of its own,
    // 1008111, which differs from that town's 1000001.
    chiyoda.offices = {{"1008111", Sjis("千代田区役所"), Sjis("ﾁﾖﾀﾞｸﾔｸｼﾖ"), "002000"}};
    MasterCity shinjuku{"13104", Sjis("新宿区"), Sjis("ｼﾝｼﾞﾕｸｸ"), {"03"}, Arc(35.6938), Arc(139.7034), {}, {}};
    // Runs from 001000 / 1600001 to 045000 / 1600045. The postal code's seven digits and the
    // terminator fill the buffer exactly, so a three-digit i would be cut short. All 45 readings
    // begin with ｼ, which the label and filter tests count on.
    for (int i = 1; i <= 45; ++i) {
        char kajo[8], postal[8];
        std::snprintf(kajo, sizeof kajo, "%03d000", i);
        std::snprintf(postal, sizeof postal, "16000%02d", i);
        shinjuku.towns.push_back({kajo, postal, Sjis("新町") + std::to_string(i), Sjis("ｼﾝﾏﾁ") + std::to_string(i), true,
                                  Arc(35.69 + i * 0.0001), Arc(139.70)});
    }
    MasterCity fuchuT{"13206", Sjis("府中市"), Sjis("ﾌﾁﾕｳｼ"), {"042"}, Arc(35.6689), Arc(139.4777), {}, {}};
    fuchuT.towns = {T("001000", "1830001", "浅間町", "ｾﾝｹﾞﾝﾁﾖｳ", 35.67, 139.49)};
    // The braces copy the cities, so their towns and offices must be complete by now; a town added
    // to chiyoda afterwards would not reach m.
    tokyo.cities = {chiyoda, shinjuku, fuchuT};
    MasterPrefecture osaka{27, Sjis("大阪府"), Sjis("ｵｵｻｶﾌ"), {}};
    MasterCity kita{"27127", Sjis("大阪市北区"), Sjis("ｵｵｻｶｼｷﾀｸ"), {"06"}, Arc(34.7055), Arc(135.4983), {}, {}};
    kita.towns = {T("001000", "5300001", "梅田", "ｳﾒﾀﾞ", 34.7025, 135.4959), T("002000", "5300002", "曽根崎新地", "ｿﾈｻﾞｷｼﾝﾁ", 34.6977, 135.4979),
                  T("003000", "5300057", "曽根崎", "ｿﾈｻﾞｷ", 34.7001, 135.5027)};
    osaka.cities = {kita};
    MasterPrefecture hiroshima{34, Sjis("広島県"), Sjis("ﾋﾛｼﾏｹﾝ"), {}};
    MasterCity fuchuH{"34208", Sjis("府中市"), Sjis("ﾌﾁﾕｳｼ"), {"0847"}, Arc(34.5683), Arc(133.2364), {}, {}};
    fuchuH.towns = {T("001000", "7260001", "出口町", "ﾃﾞｸﾞﾁﾁﾖｳ", 34.57, 133.24)};
    hiroshima.cities = {fuchuH};
    m.prefectures = {tokyo, osaka, hiroshima};
    return m;
}

// dir is declared first, so it exists before the constructor writes into it and is destroyed after
// fixture.
struct Holder {
    ScratchDir dir;
    DicFixture fixture;
    Holder() {
        fixture.folder = dir.Path() / "Dic";
        WriteAllDictionaries(FixtureMaster(), {}, fixture.folder);
        fixture.dic = fixture.folder.string() + "/";
        fixture.bin = test_folders::Program().string() + "/";
    }
};

}  // namespace

// Makes a ten-digit number from the first run of the city. The search for a tab starts at index 2,
// past the tab after "A", so it finds the one behind the area code; the five characters after it
// are the run's first value. A run starting at 31234 gives "0312346789". A code without a run
// throws, so a test can't go on with an empty number.
std::string DicFixture::NumberOf(const std::string& jis) const {
    std::ifstream in(folder / "Lunaro.dat", std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        // A <area code> <first> <last> <JIS code>
        if (line.rfind("A\t", 0) != 0 || line.substr(line.size() - 5) != jis) continue;
        const std::string first = line.substr(line.find('\t', 2) + 1, 5);
        return "0" + first + "6789";
    }
    throw std::runtime_error("no exchange run for " + jis);
}

// The static is initialised once, on the first call. If writing the dictionaries throws, it stays
// uninitialised and the next call tries again.
const DicFixture& Dictionaries() {
    static const std::unique_ptr<Holder> holder = std::make_unique<Holder>();
    return holder->fixture;
}

}  // namespace qv::testing
