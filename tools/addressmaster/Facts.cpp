#include "tools/addressmaster/Facts.h"

#include "tools/addressmaster/AddressMaster.h"
#include "outside/dictdata/DicData.h"

#include <algorithm>
#include <set>

namespace qv::addressmaster {

std::string_view AreaCodesText();  // AreaCodes.txt, embedded by the build

namespace {

// Prefectures 1 to 47: the position of the prefectural office as the Geospatial Information
// Authority of Japan lists the offices' positions, rounded to four decimals of a degree.
constexpr PrefectureFacts kFacts[47] = {
    {43.0642, 141.3469},  // 北海道 札幌
    {40.8244, 140.7400},  // 青森県 青森
    {39.7036, 141.1527},  // 岩手県 盛岡
    {38.2689, 140.8721},  // 宮城県 仙台
    {39.7186, 140.1024},  // 秋田県 秋田
    {38.2404, 140.3633},  // 山形県 山形
    {37.7503, 140.4676},  // 福島県 福島
    {36.3418, 140.4468},  // 茨城県 水戸
    {36.5657, 139.8836},  // 栃木県 宇都宮
    {36.3911, 139.0608},  // 群馬県 前橋
    {35.8570, 139.6489},  // 埼玉県 さいたま
    {35.6051, 140.1233},  // 千葉県 千葉
    {35.6895, 139.6917},  // 東京都 新宿
    {35.4478, 139.6425},  // 神奈川県 横浜
    {37.9026, 139.0236},  // 新潟県 新潟
    {36.6953, 137.2113},  // 富山県 富山
    {36.5947, 136.6256},  // 石川県 金沢
    {36.0652, 136.2216},  // 福井県 福井
    {35.6642, 138.5684},  // 山梨県 甲府
    {36.6513, 138.1810},  // 長野県 長野
    {35.3912, 136.7223},  // 岐阜県 岐阜
    {34.9769, 138.3831},  // 静岡県 静岡
    {35.1802, 136.9066},  // 愛知県 名古屋
    {34.7303, 136.5086},  // 三重県 津
    {35.0045, 135.8686},  // 滋賀県 大津
    {35.0210, 135.7556},  // 京都府 京都
    {34.6863, 135.5200},  // 大阪府 大阪
    {34.6913, 135.1830},  // 兵庫県 神戸
    {34.6851, 135.8329},  // 奈良県 奈良
    {34.2260, 135.1675},  // 和歌山県 和歌山
    {35.5036, 134.2383},  // 鳥取県 鳥取
    {35.4723, 133.0505},  // 島根県 松江
    {34.6618, 133.9344},  // 岡山県 岡山
    {34.3966, 132.4596},  // 広島県 広島
    {34.1859, 131.4714},  // 山口県 山口
    {34.0658, 134.5593},  // 徳島県 徳島
    {34.3401, 134.0434},  // 香川県 高松
    {33.8417, 132.7661},  // 愛媛県 松山
    {33.5597, 133.5311},  // 高知県 高知
    {33.6064, 130.4181},  // 福岡県 福岡
    {33.2494, 130.2988},  // 佐賀県 佐賀
    {32.7448, 129.8737},  // 長崎県 長崎
    {32.7898, 130.7417},  // 熊本県 熊本
    {33.2381, 131.6126},  // 大分県 大分
    {31.9111, 131.4239},  // 宮崎県 宮崎
    {31.5602, 130.5581},  // 鹿児島県 鹿児島
    {26.2124, 127.6809},  // 沖縄県 那覇
};

}  // namespace

const PrefectureFacts* FactsOf(int prefecture) {
    return prefecture >= 1 && prefecture <= 47 ? &kFacts[prefecture - 1] : nullptr;
}

namespace {

bool AllDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::vector<std::string_view> Split(std::string_view s, char at) {
    std::vector<std::string_view> out;
    for (std::size_t start = 0;;) {
        const std::size_t end = s.find(at, start);
        out.push_back(s.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) return out;
        start = end + 1;
    }
}

}  // namespace

std::map<std::string, CityAreaCodes> ReadAreaCodeTable(std::string_view text) {
    std::map<std::string, CityAreaCodes> table;
    std::size_t number = 0;
    for (const std::string_view line : Split(text, '\n')) {
        ++number;
        if (line.empty() || line[0] == '#') continue;
        const auto bad = [&](const std::string& why) {
            return MasterError("the area code table, line " + std::to_string(number) + ": " + why);
        };
        const auto fields = Split(line, '\t');
        if (fields.size() != 3 || fields[2].empty()) throw bad("not a JIS code, its area codes and its name");
        const std::string jis(fields[0]);
        if (jis.size() != 5 || !AllDigits(jis)) throw bad("\"" + jis + "\" is not a 5-digit JIS code");
        CityAreaCodes row{std::string(fields[2]), {}};
        std::set<std::string_view> seen;
        for (const std::string_view code : Split(fields[1], ',')) {
            // Fixed-line codes: 2 to 5 digits with the leading zero (03, 0422, 04992).
            if (!dicapi::IsArea(code)) throw bad("\"" + std::string(code) + "\" is not an area code of 2 to 5 digits beginning with 0");
            if (!seen.insert(code).second) throw bad("the area code " + std::string(code) + " is given twice");
            row.codes.emplace_back(code);
        }
        if (!table.emplace(jis, std::move(row)).second) throw bad("the city " + jis + " is given twice");
    }
    return table;
}

const std::map<std::string, CityAreaCodes>& AreaCodeTable() {
    static const std::map<std::string, CityAreaCodes> table = ReadAreaCodeTable(AreaCodesText());
    return table;
}

}  // namespace qv::addressmaster
