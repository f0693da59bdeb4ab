// WriteSearchNames <program folder>: writes the search names that ship with the program into
// Category/: Category.DB (names with their half-width katakana readings over the kana rows),
// Target.DB (names searched together with a name, some chosen) and Exception.DB (names left out
// of a name's results, some chosen). The user's own items (Original.DB) are not shipped.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/text/Cp932.h"
#include "app/books/DBInfo.h"
#include "platform/table/Table.h"

namespace {

// A reading and its written form, both UTF-8 in the source; Cp turns them into code page 932 only
// when a record is written.
struct Name {
    const char* kana;  // half-width katakana
    const char* kanji;
};

// Kept in order of the reading, because main numbers the records by position: 居酒屋 gets RecNo 0, 医者
// gets 1, and a name inserted between them would renumber all that follow. 病院 and 美容院 have
// readings that differ only in a small or full-size ﾖ, so that character must be kept exactly.
const Name kNames[] = {
    {"ｲｻﾞｶﾔ", "居酒屋"},       {"ｲｼｬ", "医者"},           {"ｳﾄﾞﾝ", "うどん"},         {"ｴｲｶﾞｶﾝ", "映画館"},
    {"ｵﾝｾﾝ", "温泉"},           {"ｶﾌｪ", "カフェ"},         {"ｶﾞｯｺｳ", "学校"},         {"ｷｯｻﾃﾝ", "喫茶店"},
    {"ｸﾘｰﾆﾝｸﾞ", "クリーニング"}, {"ｹｰｷ", "ケーキ"},         {"ｺｳﾑﾃﾝ", "工務店"},       {"ｻｶﾔ", "酒屋"},
    {"ｼｶ", "歯科"},             {"ｽｼ", "寿司"},             {"ｾｲｺﾂｲﾝ", "整骨院"},       {"ｿﾊﾞ", "そば"},
    {"ﾀｸｼｰ", "タクシー"},       {"ﾁｭｳｶﾘｮｳﾘ", "中華料理"},   {"ﾃﾝﾌﾟﾗ", "天ぷら"},       {"ﾄｺﾔ", "床屋"},
    {"ﾅｲｶ", "内科"},            {"ﾆｸﾔ", "肉屋"},           {"ﾈｲﾙ", "ネイル"},         {"ﾊﾟﾝ", "パン"},
    {"ﾋﾞｮｳｲﾝ", "病院"},         {"ﾋﾞﾖｳｲﾝ", "美容院"},       {"ﾌﾄﾞｳｻﾝ", "不動産"},     {"ﾍﾞﾝﾄｳ", "弁当"},
    {"ﾎﾃﾙ", "ホテル"},          {"ﾏｯｻｰｼﾞ", "マッサージ"},   {"ﾐｿ", "味噌"},           {"ﾒｶﾞﾈ", "眼鏡"},
    {"ﾔｷﾆｸ", "焼肉"},           {"ﾔｯｷｮｸ", "薬局"},         {"ﾕｳﾋﾞﾝｷｮｸ", "郵便局"},   {"ﾖｳﾁｴﾝ", "幼稚園"},
    {"ﾗｰﾒﾝ", "ラーメン"},       {"ﾘｮｶﾝ", "旅館"},           {"ﾚｽﾄﾗﾝ", "レストラン"},   {"ﾛｰｿｸ", "ろうそく"},
    {"ﾜｶﾞｼ", "和菓子"},         {"ﾜｼｮｸ", "和食"},
};

// One row shape serves both tables; which meaning applies depends on the array the row stands in.
struct Related {
    const char* category;  // the search name (a name above)
    const char* name;      // searched with it (Target.DB) or left out (Exception.DB)
    bool chosen;
};

// The category is stored as text, not as the number of a name, so it has to be spelled exactly as
// in kNames.
const Related kTargets[] = {
    {"病院", "医院", true},           {"病院", "クリニック", true},     {"病院", "診療所", false},
    {"病院", "医療センター", false},  {"カフェ", "珈琲", true},         {"カフェ", "コーヒー", true},
    {"カフェ", "喫茶", false},        {"ラーメン", "らーめん", true},   {"ラーメン", "中華そば", false},
    {"美容院", "美容室", true},       {"美容院", "ヘアサロン", false},  {"寿司", "すし", true},
    {"寿司", "鮨", true},             {"ホテル", "旅館", false},        {"ホテル", "ビジネスホテル", true},
    {"歯科", "デンタル", true},       {"歯科", "歯医者", false},        {"不動産", "住宅", false},
};

// Each name here contains the text of its category, as 動物病院 contains 病院.
const Related kExceptions[] = {
    {"病院", "動物病院", true},       {"病院", "病院前", false},        {"カフェ", "ネットカフェ", false},
    {"カフェ", "カフェテリア", true}, {"ラーメン", "ラーメン材料", true}, {"美容院", "美容院用品", false},
    {"寿司", "寿司桶", true},         {"ホテル", "ホテル用品", true},    {"歯科", "歯科技工", false},
};

// A text that cannot be converted makes value() throw, which ends the run through the handler in
// main.
std::string Cp(const char* utf8) { return qv::cp932::FromUtf8(utf8).value(); }

// Replaces the table with an empty one, so a repeated run doesn't add to old records. Taking the
// error code keeps remove from throwing.
void Fresh(const std::filesystem::path& file, const qv::table::TableDef& def) {
    std::error_code ec;
    std::filesystem::remove(file, ec);
    qv::table::Table::Create(file, def, qv::kBuiltInTablePassword);
}

// Numbers the records from 0 in array order and commits them together; an exception on the way
// skips the commit.
void WriteRelated(const std::filesystem::path& file, const qv::table::TableDef& def, const Related* rows, std::size_t count) {
    Fresh(file, def);
    qv::table::Table t(file, true);
    t.Open(qv::kBuiltInTablePassword);
    // Declared after the table, so it is destroyed first, while the table it works on still
    // exists.
    qv::table::Transaction tx(t);
    for (std::size_t i = 0; i < count; ++i) {
        t.Append();
        t.SetInteger("RecNo", static_cast<std::int64_t>(i));
        t.SetString("Name", Cp(rows[i].name));
        t.SetString("Category", Cp(rows[i].category));
        // Related carries no reading, and none is looked up in kNames.
        t.SetString("CategoryKana", "");
        t.SetBoolean("Show", rows[i].chosen);
        t.Post();
    }
    tx.Commit();
}

}  // namespace

// Returns 2 for a wrong argument count, 1 for an exception and 0 on success. Each table has its
// own transaction, so a failure in a later one doesn't undo those already committed.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: WriteSearchNames <program folder>\n");
        return 2;
    }
    const std::filesystem::path folder = std::filesystem::path(argv[1]) / "Category";
    try {
        // Must come before the first Fresh, which creates its file in this folder; an existing
        // folder is no error.
        std::filesystem::create_directories(folder);
        const std::filesystem::path category = folder / qv::kCategoryTableName;
        Fresh(category, qv::CategoryTableDef());
        {
            qv::table::Table t(category, true);
            t.Open(qv::kBuiltInTablePassword);
            qv::table::Transaction tx(t);
            int recNo = 0;
            for (const Name& n : kNames) {
                t.Append();
                t.SetInteger("RecNo", recNo++);
                t.SetBoolean("Original", false);
                t.SetString("Kana", Cp(n.kana));
                t.SetString("Kanji", Cp(n.kanji));
                t.Post();
            }
            tx.Commit();
        }
        // The array decays to a pointer in the call, so its length is passed along.
        WriteRelated(folder / qv::kTargetTableName, qv::TargetTableDef(), kTargets, std::size(kTargets));
        WriteRelated(folder / qv::kExceptionTableName, qv::ExceptionTableDef(), kExceptions, std::size(kExceptions));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "WriteSearchNames: %s\n", e.what());
        return 1;
    }
    return 0;
}
