/*
 * Keeps the sample directory's business categories in one constant table and derives from it both
 * the folder names and the text of dbctgry.dat. Categories() hands out the table itself, and
 * callers such as the counting tool pass each row's Code() to CategoryFolderName() to find its
 * folder. WriteCategoryFile() takes the finished text from CategoryFileText() and puts it on disk.
 * Names stay UTF-8 in the table and become CP932 only while that text is built.
 */
#include "tools/dirgen/Categories.h"

#include "tools/dirwriter/OutputFiles.h"

#include "platform/text/SjisLiteral.h"

#include <array>
#include <cstdio>

namespace qv::dirgen {
namespace {

// Rows of one main code share one of these constants, so the name is spelled alike throughout its
// run of lines. Like the sub names, they must stay free of ASCII commas, since the file text is
// joined without quoting.
constexpr const char* kBuild = "建設業";
constexpr const char* kMake = "製造業";
constexpr const char* kWholesale = "卸売業";
constexpr const char* kRetail = "小売業";
constexpr const char* kFood = "飲食・宿泊業";
constexpr const char* kService = "サービス業";

// Weights: the sizes of the folders' area masters on the product disc, in kilobytes, so the sample
// directory's categories are as unevenly filled as the real ones.
constexpr std::array<Category, 72> kCategories = {{
    {13, 1, kBuild, "総合工事", "建設", "ｹﾝｾﾂ", 56},
    {13, 2, kBuild, "土木工事", "土木", "ﾄﾞﾎﾞｸ", 54},
    {13, 3, kBuild, "建築工事", "工務店", "ｺｳﾑﾃﾝ", 138},
    {13, 4, kBuild, "電気工事", "電設", "ﾃﾞﾝｾﾂ", 136},
    {13, 5, kBuild, "管工事", "設備", "ｾﾂﾋﾞ", 32},
    {13, 6, kBuild, "塗装工事", "塗装", "ﾄｿｳ", 16},
    {13, 7, kBuild, "内装工事", "内装", "ﾅｲｿｳ", 608},
    {14, 1, kMake, "食料品製造", "食品", "ｼﾖｸﾋﾝ", 312},
    {14, 2, kMake, "金属製品製造", "製作所", "ｾｲｻｸｼﾖ", 12},
    {14, 3, kMake, "機械器具製造", "精機", "ｾｲｷ", 16},
    {15, 1, kWholesale, "食料品卸", "食糧", "ｼﾖｸﾘﾖｳ", 140},
    {15, 2, kWholesale, "衣料品卸", "繊維", "ｾﾝｲ", 32},
    {15, 3, kWholesale, "建材卸", "建材", "ｹﾝｻﾞｲ", 90},
    {15, 4, kWholesale, "機械器具卸", "機工", "ｷｺｳ", 172},
    {15, 5, kWholesale, "医薬品卸", "薬品", "ﾔｸﾋﾝ", 42},
    {15, 6, kWholesale, "各種商品卸", "商事", "ｼﾖｳｼﾞ", 1188},
    {16, 1, kRetail, "食料品店", "ストア", "ｽﾄｱ", 1790},
    {16, 2, kRetail, "衣料品店", "洋品店", "ﾖｳﾋﾝﾃﾝ", 1004},
    {16, 3, kRetail, "家具・インテリア", "家具店", "ｶｸﾞﾃﾝ", 512},
    {16, 4, kRetail, "電器店", "電器", "ﾃﾞﾝｷ", 298},
    {16, 5, kRetail, "書店", "書店", "ｼﾖﾃﾝ", 180},
    {16, 6, kRetail, "花店", "生花店", "ｾｲｶﾃﾝ", 48},
    {16, 7, kRetail, "薬局", "薬局", "ﾔﾂｷﾖｸ", 190},
    {16, 8, kRetail, "自動車販売", "自動車", "ｼﾞﾄﾞｳｼﾔ", 850},
    {16, 9, kRetail, "燃料店", "燃料", "ﾈﾝﾘﾖｳ", 6},
    {17, 1, kFood, "食堂・レストラン", "食堂", "ｼﾖｸﾄﾞｳ", 3114},
    {17, 2, kFood, "そば・うどん", "そば店", "ｿﾊﾞﾃﾝ", 918},
    {17, 3, kFood, "すし", "寿司", "ｽｼ", 6598},
    {17, 4, kFood, "喫茶店", "珈琲店", "ｺｰﾋｰﾃﾝ", 58},
    {17, 5, kFood, "旅館・ホテル", "旅館", "ﾘﾖｶﾝ", 212},
    {18, 1, kService, "理容", "理容室", "ﾘﾖｳｼﾂ", 1296},
    {18, 2, kService, "美容", "美容室", "ﾋﾞﾖｳｼﾂ", 7382},
    {18, 3, kService, "クリーニング", "クリーニング", "ｸﾘｰﾆﾝｸﾞ", 478},
    {18, 4, kService, "公衆浴場", "浴場", "ﾖｸｼﾞﾖｳ", 12},
    {18, 5, kService, "写真", "写真館", "ｼﾔｼﾝｶﾝ", 1944},
    {18, 6, kService, "葬儀", "葬祭", "ｿｳｻｲ", 52},
    {18, 7, kService, "結婚式場", "会館", "ｶｲｶﾝ", 1056},
    {18, 8, kService, "旅行", "観光", "ｶﾝｺｳ", 8},
    {18, 9, kService, "不動産", "不動産", "ﾌﾄﾞｳｻﾝ", 2726},
    {18, 10, kService, "駐車場", "パーキング", "ﾊﾟｰｷﾝｸﾞ", 2818},
    {18, 11, kService, "自動車整備", "自動車整備", "ｼﾞﾄﾞｳｼﾔｾｲﾋﾞ", 858},
    {18, 12, kService, "運送", "運送", "ｳﾝｿｳ", 1866},
    {18, 13, kService, "倉庫", "倉庫", "ｿｳｺ", 960},
    {18, 14, kService, "タクシー", "交通", "ｺｳﾂｳ", 1550},
    {18, 15, kService, "広告", "広告", "ｺｳｺｸ", 1860},
    {18, 16, kService, "印刷", "印刷", "ｲﾝｻﾂ", 776},
    {18, 17, kService, "デザイン", "デザイン", "ﾃﾞｻﾞｲﾝ", 560},
    {18, 18, kService, "情報処理", "情報システム", "ｼﾞﾖｳﾎｳｼｽﾃﾑ", 468},
    {18, 19, kService, "病院・診療所", "医院", "ｲｲﾝ", 3528},
    {18, 20, kService, "歯科", "歯科医院", "ｼｶｲｲﾝ", 1154},
    {18, 21, kService, "接骨・整体", "整骨院", "ｾｲｺﾂｲﾝ", 2178},
    {18, 22, kService, "動物病院", "動物病院", "ﾄﾞｳﾌﾞﾂﾋﾞﾖｳｲﾝ", 256},
    {18, 23, kService, "介護", "ケアセンター", "ｹｱｾﾝﾀｰ", 138},
    {18, 24, kService, "保育", "保育園", "ﾎｲｸｴﾝ", 18},
    {18, 25, kService, "学習塾", "学習塾", "ｶﾞｸｼﾕｳｼﾞﾕｸ", 5288},
    {18, 26, kService, "音楽教室", "音楽教室", "ｵﾝｶﾞｸｷﾖｳｼﾂ", 210},
    {18, 27, kService, "自動車教習所", "自動車学校", "ｼﾞﾄﾞｳｼﾔｶﾞﾂｺｳ", 56},
    {18, 28, kService, "弁護士", "法律事務所", "ﾎｳﾘﾂｼﾞﾑｼﾖ", 636},
    {18, 29, kService, "司法書士", "司法書士事務所", "ｼﾎｳｼﾖｼｼﾞﾑｼﾖ", 338},
    {18, 30, kService, "税理士", "税理士事務所", "ｾﾞｲﾘｼｼﾞﾑｼﾖ", 1622},
    {18, 31, kService, "行政書士", "行政書士事務所", "ｷﾞﾖｳｾｲｼﾖｼｼﾞﾑｼﾖ", 138},
    {18, 32, kService, "社会保険労務士", "社労士事務所", "ｼﾔﾛｳｼｼﾞﾑｼﾖ", 52},
    {18, 33, kService, "建築設計", "設計事務所", "ｾﾂｹｲｼﾞﾑｼﾖ", 96},
    {18, 34, kService, "警備", "警備保障", "ｹｲﾋﾞﾎｼﾖｳ", 56},
    {18, 35, kService, "ビル管理", "ビルメンテナンス", "ﾋﾞﾙﾒﾝﾃﾅﾝｽ", 24},
    {18, 36, kService, "廃棄物処理", "環境サービス", "ｶﾝｷﾖｳｻｰﾋﾞｽ", 48},
    {18, 37, kService, "人材派遣", "スタッフサービス", "ｽﾀﾂﾌｻｰﾋﾞｽ", 536},
    {18, 38, kService, "保険代理店", "保険サービス", "ﾎｹﾝｻｰﾋﾞｽ", 340},
    {18, 39, kService, "リース・レンタル", "リース", "ﾘｰｽ", 76},
    {18, 40, kService, "冠婚葬祭互助会", "互助会", "ｺﾞｼﾞﾖｶｲ", 58},
    {18, 41, kService, "スポーツ施設", "スポーツクラブ", "ｽﾎﾟｰﾂｸﾗﾌﾞ", 194},
    {18, 42, kService, "ペット", "ペットショップ", "ﾍﾟﾂﾄｼﾖﾂﾌﾟ", 196},
}};

}  // namespace

// The span refers to the constant array and its string literals, so it stays valid for the whole
// run. The array size is fixed at 72: an extra row fails to compile, but a missing one leaves a
// last element with code 0 and null names.
std::span<const Category> Categories() { return kCategories; }

// Pads with zeros to at least five digits: 13 * 1000 + 1 gives "13001", while 42 would give
// "00042". Sixteen bytes hold any 32-bit int with its sign and terminator.
std::string CategoryFolderName(int code) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%05d", code);
    return buf;
}

std::string CategoryFileText() {
    std::string out;
    // Nothing is sorted here, so the table's row order becomes the line order. The first row gives
    // "13,1,建設業,総合工事" and "\r\n", its codes unpadded, unlike the folder names.
    for (const Category& c : kCategories)
        out += std::to_string(c.main) + "," + std::to_string(c.sub) + "," + text::Sjis(c.mainName) + "," +
               text::Sjis(c.subName) + "\r\n";
    return out;
}

void WriteCategoryFile(const std::filesystem::path& folder) {
    const std::string text = CategoryFileText();
    dirwriter::OutputFileSet files(folder);
    // The bytes are passed as a view of the local string, which therefore has to outlive this
    // call; size() leaves out the terminating null.
    files.Create("dbctgry.dat").Write({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    // Must come last: the file takes its final name only at the commit, so an exception from the
    // line above skips it.
    files.CommitAll();
}

}  // namespace qv::dirgen
