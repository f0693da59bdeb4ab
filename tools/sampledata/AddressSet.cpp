// The source of the sample places. Kept in a file of its own: every dictionary and the directory
// generator derive from it, so this is the one file to change when the set grows.
#include "tools/sampledata/AddressSet.h"

#include "platform/text/Prefectures.h"
#include "platform/text/SjisLiteral.h"
#include "platform/text/WidthConvert.h"

#include <cstdio>
#include <initializer_list>

namespace qv::sampledata {
namespace {

using qv::text::Sjis;

// A row yields one SampleTown per block, or a single one when blocks is 0. Texts are UTF-8 here
// and become CP932 in TownEntries; positions are in degrees. The number forms the first half of
// the town key, so it must be unique within its city and ascend from row to row, because nothing
// sorts the towns later.
struct TownSource {
    int number;  // 1 to 999
    const char* kana;
    const char* name;
    const char* postalCode;
    double latitude;
    double longitude;
    int blocks;  // 0: the town has no blocks
};

// Codes must be unique and ascending within a prefecture, since BuildPrefectures keeps the order
// of the rows. A new city also needs an entry in AreaCodes.cpp: without one AreaCodeOfCity returns
// nullptr and ResolveCityCodes throws when the place sets are built.
struct CitySource {
    int code;
    const char* kana;
    const char* name;
    double latitude;
    double longitude;
    std::initializer_list<TownSource> towns;
};

// An initializer_list refers to its elements without owning them. The nested lists of the constant
// table below live as long as the program; a record filled from a temporary list would be left
// dangling.
struct PrefectureSource {
    int number;  // names and readings come from the prefecture table of the text library
    std::initializer_list<CitySource> cities;
};

// Real prefectures, cities and towns with plausible postal codes and positions; the telephone area
// codes that serve each city are in AreaCodes.cpp.
const std::initializer_list<PrefectureSource> kPrefectures = {
    {1, {
        {101, "ｻﾂﾎﾟﾛｼﾁﾕｳｵｳｸ", "札幌市中央区", 43.0554, 141.3409, {
            {1, "ｷﾀ1ｼﾞﾖｳﾆｼ", "北一条西", "0600001", 43.0625, 141.3500, 3},
            {2, "ｵｵﾄﾞｵﾘﾆｼ", "大通西", "0600042", 43.0597, 141.3460, 4},
            {3, "ﾐﾅﾐ1ｼﾞﾖｳﾆｼ", "南一条西", "0600061", 43.0578, 141.3470, 2},
        }},
        {102, "ｻﾂﾎﾟﾛｼｷﾀｸ", "札幌市北区", 43.0908, 141.3409, {
            {1, "ｷﾀ7ｼﾞﾖｳﾆｼ", "北七条西", "0600807", 43.0700, 141.3450, 3},
            {2, "ｼﾝｺﾄﾆ", "新琴似", "0010901", 43.1180, 141.3180, 0},
        }},
        {202, "ﾊｺﾀﾞﾃｼ", "函館市", 41.7687, 140.7288, {
            {1, "ﾜｶﾏﾂﾁﾖｳ", "若松町", "0400063", 41.7735, 140.7260, 0},
            {2, "ﾎﾝﾁﾖｳ", "本町", "0400011", 41.7800, 140.7500, 0},
        }},
        {210, "ｲﾜﾐｻﾞﾜｼ", "岩見沢市", 43.1961, 141.7759, {
            {1, "4ｼﾞﾖｳﾆｼ", "四条西", "0680024", 43.1990, 141.7730, 3},
        }},
        {224, "ﾁﾄｾｼ", "千歳市", 42.8210, 141.6509, {
            {1, "ｼﾉﾉﾒﾁﾖｳ", "東雲町", "0660043", 42.8230, 141.6530, 4},
        }},
        {428, "ﾕｳﾊﾞﾘｸﾞﾝﾅｶﾞﾇﾏﾁﾖｳ", "夕張郡長沼町", 43.0106, 141.6953, {
            {1, "ﾁﾕｳｵｳ", "中央", "0691300", 43.0110, 141.6950, 0},
        }},
        {429, "ﾕｳﾊﾞﾘｸﾞﾝｸﾘﾔﾏﾁﾖｳ", "夕張郡栗山町", 43.0564, 141.7847, {
            {1, "ﾁﾕｳｵｳ", "中央", "0691500", 43.0560, 141.7850, 3},
        }},
    }},
    {13, {
        {101, "ﾁﾖﾀﾞｸ", "千代田区", 35.6940, 139.7536, {
            {1, "ﾏﾙﾉｳﾁ", "丸の内", "1000005", 35.6812, 139.7671, 3},
            {2, "ｶﾝﾀﾞｼﾞﾝﾎﾞｳﾁﾖｳ", "神田神保町", "1010051", 35.6960, 139.7576, 3},
            {3, "ﾅｶﾞﾀﾁﾖｳ", "永田町", "1000014", 35.6759, 139.7450, 2},
        }},
        {104, "ｼﾝｼﾞﾕｸｸ", "新宿区", 35.6938, 139.7036, {
            {1, "ﾆｼｼﾝｼﾞﾕｸ", "西新宿", "1600023", 35.6896, 139.6917, 3},
            {2, "ｶﾌﾞｷﾁﾖｳ", "歌舞伎町", "1600021", 35.6951, 139.7020, 2},
        }},
        {113, "ｼﾌﾞﾔｸ", "渋谷区", 35.6640, 139.6982, {
            {1, "ﾄﾞｳｹﾞﾝｻﾞｶ", "道玄坂", "1500043", 35.6580, 139.6970, 2},
            {2, "ｼﾞﾝﾅﾝ", "神南", "1500041", 35.6640, 139.7000, 1},
        }},
        {201, "ﾊﾁｵｳｼﾞｼ", "八王子市", 35.6664, 139.3160, {
            {1, "ｱｻﾋﾁﾖｳ", "旭町", "1920083", 35.6570, 139.3390, 0},
            {2, "ﾐﾖｳｼﾞﾝﾁﾖｳ", "明神町", "1920046", 35.6600, 139.3430, 4},
        }},
        {202, "ﾀﾁｶﾜｼ", "立川市", 35.6939, 139.4077, {
            {1, "ｱｹﾎﾞﾉﾁﾖｳ", "曙町", "1900012", 35.7000, 139.4150, 3},
        }},
        {203, "ﾑｻｼﾉｼ", "武蔵野市", 35.7178, 139.5661, {
            {1, "ｷﾁｼﾞﾖｳｼﾞﾎﾝﾁﾖｳ", "吉祥寺本町", "1800004", 35.7060, 139.5790, 4},
        }},
        {204, "ﾐﾀｶｼ", "三鷹市", 35.6836, 139.5596, {
            {1, "ｼﾓﾚﾝｼﾞﾔｸ", "下連雀", "1810013", 35.6990, 139.5600, 3},
        }},
        {361, "ｵｵｼﾏﾏﾁ", "大島町", 34.7500, 139.3557, {
            {1, "ﾓﾄﾏﾁ", "元町", "1000101", 34.7510, 139.3560, 0},
        }},
    }},
    {14, {
        {101, "ﾖｺﾊﾏｼﾂﾙﾐｸ", "横浜市鶴見区", 35.5085, 139.6823, {
            {1, "ﾂﾙﾐﾁﾕｳｵｳ", "鶴見中央", "2300051", 35.5080, 139.6800, 4},
        }},
        {104, "ﾖｺﾊﾏｼﾅｶｸ", "横浜市中区", 35.4440, 139.6368, {
            {1, "ﾔﾏｼﾀﾁﾖｳ", "山下町", "2310023", 35.4430, 139.6470, 0},
            {2, "ﾎﾝﾁﾖｳ", "本町", "2310005", 35.4490, 139.6360, 4},
        }},
        {131, "ｶﾜｻｷｼｶﾜｻｷｸ", "川崎市川崎区", 35.5308, 139.7029, {
            {1, "ｴｷﾏｴﾎﾝﾁﾖｳ", "駅前本町", "2100007", 35.5310, 139.6980, 0},
        }},
        {206, "ｵﾀﾞﾜﾗｼ", "小田原市", 35.2647, 139.1522, {
            {1, "ｻｶｴﾁﾖｳ", "栄町", "2500011", 35.2580, 139.1560, 4},
        }},
        {212, "ｱﾂｷﾞｼ", "厚木市", 35.4431, 139.3621, {
            {1, "ﾅｶﾁﾖｳ", "中町", "2430018", 35.4400, 139.3650, 4},
        }},
    }},
    {23, {
        {101, "ﾅｺﾞﾔｼﾁｸｻｸ", "名古屋市千種区", 35.1663, 136.9468, {
            {1, "ｲﾏｲｹ", "今池", "4640850", 35.1670, 136.9360, 5},
        }},
        {106, "ﾅｺﾞﾔｼﾅｶｸ", "名古屋市中区", 35.1681, 136.9098, {
            {1, "ｻｶｴ", "栄", "4600008", 35.1680, 136.9060, 5},
            {2, "ﾆｼｷ", "錦", "4600003", 35.1710, 136.9010, 3},
        }},
        {204, "ｾﾄｼ", "瀬戸市", 35.2236, 137.0842, {
            {1, "ｵｲﾜｹﾁﾖｳ", "追分町", "4890813", 35.2240, 137.0840, 0},
        }},
        {211, "ﾄﾖﾀｼ", "豊田市", 35.0827, 137.1560, {
            {1, "ﾆｼﾏﾁ", "西町", "4710025", 35.0830, 137.1520, 6},
        }},
    }},
    {27, {
        {127, "ｵｵｻｶｼｷﾀｸ", "大阪市北区", 34.7055, 135.5100, {
            {1, "ｳﾒﾀﾞ", "梅田", "5300001", 34.7010, 135.4960, 3},
            {2, "ｿﾈｻﾞｷ", "曽根崎", "5300057", 34.7020, 135.5020, 2},
        }},
        {128, "ｵｵｻｶｼﾁﾕｳｵｳｸ", "大阪市中央区", 34.6813, 135.5096, {
            {1, "ﾎﾝﾏﾁ", "本町", "5410053", 34.6830, 135.5020, 4},
            {2, "ﾅﾝﾊﾞ", "難波", "5420076", 34.6660, 135.5010, 5},
        }},
        {141, "ｻｶｲｼｻｶｲｸ", "堺市堺区", 34.5733, 135.4829, {
            {1, "ﾐﾅﾐｶﾜﾗﾏﾁ", "南瓦町", "5900078", 34.5730, 135.4830, 0},
        }},
        {214, "ﾄﾝﾀﾞﾊﾞﾔｼｼ", "富田林市", 34.4996, 135.5979, {
            {1, "ﾄｷﾜﾁﾖｳ", "常盤町", "5840036", 34.4990, 135.5980, 0},
        }},
    }},
    {47, {
        {201, "ﾅﾊｼ", "那覇市", 26.2124, 127.6809, {
            {1, "ｲｽﾞﾐｻﾞｷ", "泉崎", "9000021", 26.2100, 127.6790, 2},
            {2, "ｸﾓｼﾞ", "久茂地", "9000015", 26.2150, 127.6780, 3},
        }},
        {209, "ﾅｺﾞｼ", "名護市", 26.5917, 127.9775, {
            {1, "ﾐﾅﾄ", "港", "9050014", 26.5900, 127.9740, 2},
        }},
    }},
};

// Pads to three digits, so 7 becomes "007". A value above 999 is not cut but comes out longer,
// which would break the fixed six characters of a town key.
std::string ThreeDigits(int n) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%03d", n);
    return buf;
}

// Blocks are numbered from 1 and named with full-width digits ("１丁目"); they lie a little apart
// from one another, north-east of the town's position.
std::vector<SampleTown> TownEntries(const TownSource& src) {
    std::vector<SampleTown> out;
    // A town without blocks still needs one entry, so the loop runs once for it; src.blocks, not
    // blocks, tells the two cases apart further down.
    const int blocks = src.blocks > 0 ? src.blocks : 1;
    for (int b = 1; b <= blocks; ++b) {
        SampleTown t;
        // Town 1 with 3 blocks gives 001001, 001002 and 001003; without blocks it gives 001000.
        // Counting b upwards leaves the keys ascending, as SampleCity requires.
        t.key = ThreeDigits(src.number) + ThreeDigits(src.blocks > 0 ? b : 0);
        t.postalCode = src.postalCode;
        t.townKana = Sjis(src.kana);
        t.town = Sjis(src.name);
        if (src.blocks > 0) {
            t.chomeKana = Sjis(std::to_string(b) + "ﾁﾖｳﾒ");
            t.chome = qv::width::FullWidthNumber(b) + Sjis("丁目");
        }
        // Block 1 sits on the town's own position, as does the single entry of a town without
        // blocks. Rounding comes after the offset, so errors do not add up: latitude 43.0625 is
        // stored as 39686400, and block 3 at 43.0655 as 39689165 (39689164.8 rounded).
        t.latitude = PositionFromDegrees(src.latitude + 0.0015 * (b - 1));
        t.longitude = PositionFromDegrees(src.longitude + 0.0010 * (b - 1));
        out.push_back(std::move(t));
    }
    return out;
}

// Turns the nested source rows into the public structures in source order. Nothing is sorted or
// checked for duplicates, so the order promised in the header rests on the table alone.
std::vector<SamplePrefecture> BuildPrefectures() {
    std::vector<SamplePrefecture> out;
    for (const auto& p : kPrefectures) {
        // Name and reading are copied as the library gives them, without a call to Sjis, unlike
        // the city and town texts.
        SamplePrefecture pref{p.number, std::string(qv::text::PrefectureReading(p.number)),
                              std::string(qv::text::PrefectureName(p.number)), {}};
        for (const auto& c : p.cities) {
            SampleCity city{c.code, Sjis(c.kana), Sjis(c.name), PositionFromDegrees(c.latitude),
                            PositionFromDegrees(c.longitude), {}};
            // The vector returned by TownEntries lives until its loop ends, so its entries can be
            // moved out rather than copied.
            for (const auto& t : c.towns)
                for (auto& entry : TownEntries(t)) city.towns.push_back(std::move(entry));
            pref.cities.push_back(std::move(city));
        }
        out.push_back(std::move(pref));
    }
    return out;
}

}  // namespace

const std::vector<SamplePrefecture>& AddressSet() {
    // The work is done at the first call, and a build that ends in an exception is tried again at
    // the next one. Callers share one const set, so whoever needs to extend it works on a copy, as
    // BuildLarge does.
    static const std::vector<SamplePrefecture> set = BuildPrefectures();
    return set;
}

// Both parts are padded with zeros: prefecture 1 and city 101 give 01101. The padding matters
// because AreaCodeOfCity compares the code as text.
std::string CityCode(const SamplePrefecture& pref, const SampleCity& city) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d%03d", pref.number, city.code);
    return buf;
}

// Prefecture 13, city 104 and town key 001002 give 13104001002. The caller must pass a city of
// that prefecture and a town of that city, as a mismatch is not noticed.
std::string AddressCode(const SamplePrefecture& pref, const SampleCity& city, const SampleTown& town) {
    return CityCode(pref, city) + town.key;
}

}  // namespace qv::sampledata
