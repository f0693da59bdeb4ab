/*
 * Answers prefecture lookups from a UTF-8 list that is converted to CP932 once, on the first valid
 * request. Both lookups check the code and then return a view into the same static tables, so a
 * view stays usable until the statics are destroyed at exit.
 */
#include "platform/text/Prefectures.h"

#include "platform/text/SjisLiteral.h"

#include <array>
#include <string>

namespace qv::text {
namespace {

struct PrefectureSource {
    const char* name;
    const char* reading;
};

// A row's position is its code minus one, so rows must not be reordered. A row too few would still
// compile and leave null pointers for Sjis.
constexpr PrefectureSource kSources[kPrefectureCount] = {
    {"北海道", "ﾎﾂｶｲﾄﾞｳ"},   {"青森県", "ｱｵﾓﾘｹﾝ"},   {"岩手県", "ｲﾜﾃｹﾝ"},     {"宮城県", "ﾐﾔｷﾞｹﾝ"},
    {"秋田県", "ｱｷﾀｹﾝ"},     {"山形県", "ﾔﾏｶﾞﾀｹﾝ"},  {"福島県", "ﾌｸｼﾏｹﾝ"},    {"茨城県", "ｲﾊﾞﾗｷｹﾝ"},
    {"栃木県", "ﾄﾁｷﾞｹﾝ"},    {"群馬県", "ｸﾞﾝﾏｹﾝ"},   {"埼玉県", "ｻｲﾀﾏｹﾝ"},    {"千葉県", "ﾁﾊﾞｹﾝ"},
    {"東京都", "ﾄｳｷﾖｳﾄ"},    {"神奈川県", "ｶﾅｶﾞﾜｹﾝ"}, {"新潟県", "ﾆｲｶﾞﾀｹﾝ"},  {"富山県", "ﾄﾔﾏｹﾝ"},
    {"石川県", "ｲｼｶﾜｹﾝ"},    {"福井県", "ﾌｸｲｹﾝ"},     {"山梨県", "ﾔﾏﾅｼｹﾝ"},    {"長野県", "ﾅｶﾞﾉｹﾝ"},
    {"岐阜県", "ｷﾞﾌｹﾝ"},     {"静岡県", "ｼｽﾞｵｶｹﾝ"},  {"愛知県", "ｱｲﾁｹﾝ"},      {"三重県", "ﾐｴｹﾝ"},
    {"滋賀県", "ｼｶﾞｹﾝ"},     {"京都府", "ｷﾖｳﾄﾌ"},     {"大阪府", "ｵｵｻｶﾌ"},      {"兵庫県", "ﾋﾖｳｺﾞｹﾝ"},
    {"奈良県", "ﾅﾗｹﾝ"},      {"和歌山県", "ﾜｶﾔﾏｹﾝ"}, {"鳥取県", "ﾄﾂﾄﾘｹﾝ"},    {"島根県", "ｼﾏﾈｹﾝ"},
    {"岡山県", "ｵｶﾔﾏｹﾝ"},    {"広島県", "ﾋﾛｼﾏｹﾝ"},   {"山口県", "ﾔﾏｸﾞﾁｹﾝ"},  {"徳島県", "ﾄｸｼﾏｹﾝ"},
    {"香川県", "ｶｶﾞﾜｹﾝ"},    {"愛媛県", "ｴﾋﾒｹﾝ"},     {"高知県", "ｺｳﾁｹﾝ"},      {"福岡県", "ﾌｸｵｶｹﾝ"},
    {"佐賀県", "ｻｶﾞｹﾝ"},     {"長崎県", "ﾅｶﾞｻｷｹﾝ"},  {"熊本県", "ｸﾏﾓﾄｹﾝ"},    {"大分県", "ｵｵｲﾀｹﾝ"},
    {"宮崎県", "ﾐﾔｻﾞｷｹﾝ"},   {"鹿児島県", "ｶｺﾞｼﾏｹﾝ"}, {"沖縄県", "ｵｷﾅﾜｹﾝ"},
};

struct PrefectureTables {
    std::array<std::string, kPrefectureCount> names;
    std::array<std::string, kPrefectureCount> readings;
};

const PrefectureTables& GetTables() {
    // If Sjis throws, the static stays uninitialised and the next call tries again.
    static const PrefectureTables tables = [] {
        PrefectureTables t;
        for (int i = 0; i < kPrefectureCount; ++i) {
            t.names[i] = Sjis(kSources[i].name);
            t.readings[i] = Sjis(kSources[i].reading);
        }
        return t;
    }();
    return tables;
}

}  // namespace

std::string_view PrefectureName(int code) {
    // Checked before indexing, as code - 1 is the index: 13 reads entry 12, 東京都.
    if (code < 1 || code > kPrefectureCount) return {};
    return GetTables().names[code - 1];
}

std::string_view PrefectureReading(int code) {
    if (code < 1 || code > kPrefectureCount) return {};
    return GetTables().readings[code - 1];
}

}  // namespace qv::text
