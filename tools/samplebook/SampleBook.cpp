/*
 * Generates an address table filled with made-up but plausible entries. WriteSampleBook creates
 * the table, opens it and has one SampleEntries object append the records inside a single
 * transaction, then builds the indexes. AppendNext draws a town and decides between person and
 * company, and the remaining fields follow from those choices and from the word lists. Japanese
 * literals pass through Sjis before they are stored. The random draws share one sequence, so
 * adding or dropping a draw changes the fields and entries after it.
 */
#include "tools/samplebook/SampleBook.h"

#include <array>
#include <stdexcept>
#include <string_view>

#include "app/shared/AppSubText.h"
#include "app/books/DBInfo.h"
#include "app/shared/FieldCipher.h"
#include "platform/text/SjisLiteral.h"
#include "platform/text/WidthConvert.h"
#include "tools/sampledata/AddressSet.h"
#include "tools/sampledata/AreaCodes.h"

namespace qv::samplebook {
namespace {

// A word with its reading (half-width katakana) and a romanisation for mail and web addresses.
struct Word {
    const char* kanji;
    const char* kana;
    // Goes into addresses without Sjis, so it has to stay plain ASCII without spaces.
    const char* roman;
};

// The list mixes lengths, from 林 to 佐々木, and includes 髙田, whose first character is in CP932 but
// not in JIS X 0208.
constexpr Word kSurnames[] = {
    {"佐藤", "ｻﾄｳ", "sato"},          {"鈴木", "ｽｽﾞｷ", "suzuki"},     {"高橋", "ﾀｶﾊｼ", "takahashi"},
    {"田中", "ﾀﾅｶ", "tanaka"},        {"伊藤", "ｲﾄｳ", "ito"},          {"渡辺", "ﾜﾀﾅﾍﾞ", "watanabe"},
    {"山本", "ﾔﾏﾓﾄ", "yamamoto"},     {"中村", "ﾅｶﾑﾗ", "nakamura"},   {"小林", "ｺﾊﾞﾔｼ", "kobayashi"},
    {"加藤", "ｶﾄｳ", "kato"},          {"吉田", "ﾖｼﾀﾞ", "yoshida"},     {"山田", "ﾔﾏﾀﾞ", "yamada"},
    {"佐々木", "ｻｻｷ", "sasaki"},      {"山口", "ﾔﾏｸﾞﾁ", "yamaguchi"},  {"松本", "ﾏﾂﾓﾄ", "matsumoto"},
    {"井上", "ｲﾉｳｴ", "inoue"},        {"木村", "ｷﾑﾗ", "kimura"},       {"林", "ﾊﾔｼ", "hayashi"},
    {"斎藤", "ｻｲﾄｳ", "saito"},        {"清水", "ｼﾐｽﾞ", "shimizu"},     {"髙田", "ﾀｶﾀﾞ", "takada"},
    {"石川", "ｲｼｶﾜ", "ishikawa"},     {"前田", "ﾏｴﾀﾞ", "maeda"},       {"藤田", "ﾌｼﾞﾀ", "fujita"},
};

constexpr Word kGivenNames[] = {
    {"太郎", "ﾀﾛｳ", "taro"},      {"花子", "ﾊﾅｺ", "hanako"},   {"一郎", "ｲﾁﾛｳ", "ichiro"},  {"健", "ｹﾝ", "ken"},
    {"翔太", "ｼｮｳﾀ", "shota"},    {"美咲", "ﾐｻｷ", "misaki"},   {"大輔", "ﾀﾞｲｽｹ", "daisuke"}, {"陽子", "ﾖｳｺ", "yoko"},
    {"誠", "ﾏｺﾄ", "makoto"},      {"由美", "ﾕﾐ", "yumi"},      {"直樹", "ﾅｵｷ", "naoki"},    {"恵子", "ｹｲｺ", "keiko"},
    {"拓也", "ﾀｸﾔ", "takuya"},    {"愛", "ｱｲ", "ai"},          {"浩二", "ｺｳｼﾞ", "koji"},    {"真由美", "ﾏﾕﾐ", "mayumi"},
};

// Used for company names and for building names. The readings here and in kIndustries write small
// kana full size, as in ﾆﾂﾎﾟﾝ, unlike those of the given names.
constexpr Word kCompanyWords[] = {
    {"東洋", "ﾄｳﾖｳ", "toyo"},     {"日本", "ﾆﾂﾎﾟﾝ", "nippon"},  {"北斗", "ﾎｸﾄ", "hokuto"},  {"大和", "ﾔﾏﾄ", "yamato"},
    {"朝日", "ｱｻﾋ", "asahi"},     {"富士", "ﾌｼﾞ", "fuji"},      {"青葉", "ｱｵﾊﾞ", "aoba"},    {"桜", "ｻｸﾗ", "sakura"},
    {"三和", "ｻﾝﾜ", "sanwa"},     {"中央", "ﾁﾕｳｵｳ", "chuo"},    {"光", "ﾋｶﾘ", "hikari"},     {"若葉", "ﾜｶﾊﾞ", "wakaba"},
    {"丸山", "ﾏﾙﾔﾏ", "maruyama"}, {"太平洋", "ﾀｲﾍｲﾖｳ", "taiheiyo"}, {"みどり", "ﾐﾄﾞﾘ", "midori"}, {"ＡＢＣ", "ｴｰﾋﾞｰｼｰ", "abc"},
};

constexpr Word kIndustries[] = {
    {"商事", "ｼﾖｳｼﾞ", "shoji"},   {"工業", "ｺｳｷﾞﾖｳ", "kogyo"},  {"建設", "ｹﾝｾﾂ", "kensetsu"}, {"電機", "ﾃﾞﾝｷ", "denki"},
    {"食品", "ｼﾖｸﾋﾝ", "shokuhin"}, {"運輸", "ｳﾝﾕ", "unyu"},      {"印刷", "ｲﾝｻﾂ", "insatsu"},  {"不動産", "ﾌﾄﾞｳｻﾝ", "fudosan"},
    {"製作所", "ｾｲｻｸｼﾖ", "seisakusho"}, {"物産", "ﾌﾞﾂｻﾝ", "bussan"}, {"薬品", "ﾔｸﾋﾝ", "yakuhin"}, {"設計", "ｾﾂｹｲ", "sekkei"},
};

// Repeating an entry gives it more weight: three of the five picks are 株式会社.
constexpr const char* kLegalForms[] = {"株式会社", "株式会社", "株式会社", "有限会社", "合同会社"};
constexpr const char* kDepartments[] = {"営業部", "総務部", "経理部", "人事部", "開発部", "製造部", "企画部", "技術部"};
constexpr const char* kPosts[] = {"代表取締役", "取締役", "部長", "課長", "係長", "主任"};
constexpr const char* kKeywords[] = {"年賀状", "取引先", "見込み客", "仕入先", "同窓会", "町内会", "VIP", "要フォロー"};
constexpr const char* kNotes[] = {"打ち合わせ済み", "資料送付済み", "担当者変更あり", "午前中は不在が多い",
                                  "次回訪問は来月の予定"};
// Each text is followed by seven random digits before it is enciphered.
constexpr const char* kProtectMemos[] = {"取引口座 普通", "契約番号 K-", "暗証番号は別管理"};
constexpr std::int32_t kSymbolColors[] = {0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF, 0x808080};

// The fields this generator writes, looked up once per table.
enum FieldId {
    // These values are indexes into FieldNames() and so into fields_; the order here and there
    // must be identical, or values land in the wrong columns.
    fGroup, fCustomCode, fTel, fTelDiv, fFax, fPubDate, fPortable1, fPortable2, fPos, fTdfkn, fAdrs1, fAdrs2,
    fAdrs3, fAdrsKana, fJisCode, fKajoCode, fLatitude, fLongitude, fPrivCorp, fMyNumber, fCorpKanji, fCorpKana,
    fDptmnt, fPost, fEmployeeNo, fNameKanji, fNameKana, fHonor, fIgnoreName, fURL, fEMail1, fEMail2, fJoint1,
    // The + 5 leaves room for a numbered group: fJoint1 is 32, fJoint1 + 4 is the fifth joint
    // name, and fJointHonor1 starts at 37.
    fJointHonor1 = fJoint1 + 5, fJointOwner = fJointHonor1 + 5, fJointPrint, fJointPrint1,
    fPrintTarget = fJointPrint1 + 5, fSender, fKeyword1, fNote = fKeyword1 + 8, fProtectMemo1,
    fProtectNote = fProtectMemo1 + 10, fExtLink, fSymbolMark, fSymbolColor, fAddDateTime, fUpdDateTime, fCodeMain,
    fCodeSub, fCodeGenre, fFieldCount
};

// Lists the column names in the order of FieldId. A new field needs its name and its enumerator at
// the same place.
std::vector<std::string> FieldNames() {
    std::vector<std::string> names = {
        "Group", "CustomCode", "Tel", "TelDiv", "Fax", "PubDate", "Portable1", "Portable2", "Pos", "Tdfkn",
        "Adrs1", "Adrs2", "Adrs3", "AdrsKana", "JisCode", "KajoCode", "Latitude", "Longitude", "PrivCorp",
        "MyNumber", "CorpKanji", "CorpKana", "Dptmnt", "Post", "EmployeeNo", "NameKanji", "NameKana", "Honor",
        "IgnoreName", "URL", "EMail1", "EMail2"};
    // Each loop must add as many names as the enum leaves room for, here five.
    for (int i = 1; i <= 5; ++i) names.push_back(NumberedField("Joint", i));
    for (int i = 1; i <= 5; ++i) names.push_back(NumberedField("JointHonor", i));
    names.push_back("JointOwner");
    names.push_back("JointPrint");
    for (int i = 1; i <= 5; ++i) names.push_back(NumberedField("JointPrint", i));
    names.push_back("PrintTarget");
    names.push_back("Sender");
    for (int i = 1; i <= 8; ++i) names.push_back(NumberedField("Keyword", i));
    names.push_back("Note");
    for (int i = 1; i <= 10; ++i) names.push_back(NumberedField("ProtectMemo", i));
    for (const char* n : {"ProtectNote", "ExtLink", "SymbolMark", "SymbolColor", "AddDateTime", "UpdDateTime",
                          "CodeMain", "CodeSub", "CodeGenre"})
        names.push_back(n);
    return names;
}

using text::Sjis;
using width::FullWidthNumber;

// Sample positions are 1/256 seconds of arc; the table keeps milliseconds of arc.
std::int32_t Milliseconds(std::int32_t units) { return static_cast<std::int32_t>(static_cast<std::int64_t>(units) * 1000 / 256); }

}  // namespace

// An empty protectKey selects the one from ProtectKey(); otherwise the given key enciphers the
// protected fields.
SampleEntries::SampleEntries(std::uint32_t seed, std::string protectKey, bool myNumbers)
    : rng_(seed), key_(protectKey.empty() ? ProtectKey() : std::move(protectKey)), myNumbers_(myNumbers) {}

// Builds text rather than a number, so leading zeros stay and the length is exactly n; n = 0 gives
// an empty string.
std::string SampleEntries::Digits(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s.push_back(static_cast<char>('0' + Pick(10)));
    return s;
}

// Finds the check digit by trial: it draws the other digits, then tries 0 to 9 until
// CheckMyNumberDigit accepts one. If none fits, the outer loop draws a new body.
std::string SampleEntries::NumberWithCheckDigit(int kind) {
    for (;;) {
        std::string body = Digits(kind == kIndividualNumber ? 11 : 12);
        for (char d = '0'; d <= '9'; ++d) {
            // An individual number is 11 digits with the check digit last, 12 in all; a corporate
            // number has it in front of 12, 13 in all.
            const std::string number = kind == kIndividualNumber ? body + d : std::string(1, d) + body;
            if (CheckMyNumberDigit(number, kind) == kNumberValid) return number;
        }
    }
}

// Looks up the column numbers once and keeps them while the same table object is passed, so that a
// large book does not search by name for each record.
void SampleEntries::FieldNumbers(const table::Table& adrs) {
    if (numbered_ == &adrs && !fields_.empty()) return;
    fields_.clear();
    for (const std::string& name : FieldNames()) fields_.push_back(adrs.FieldNo(name));
    // Set after the lookups, so that if one throws for a new table, the next call starts over.
    numbered_ = &adrs;
}

// Appends one complete record to t, which must be open for writing. The town, the kind of entry
// and the names are drawn first; the fields are then set between Append and Post.
void SampleEntries::AppendNext(table::Table& t) {
    FieldNumbers(t);
    // Turns a FieldId into the table's column number; the setters below take the id, plus an
    // offset for numbered fields.
    auto f = [&](int id) { return fields_[static_cast<std::size_t>(id)]; };
    auto text = [&](int id, std::string_view cp932) { t.SetString(f(id), cp932); };
    auto number = [&](int id, std::int64_t v) { t.SetInteger(f(id), v); };
    auto myNumber = [&](const std::string& digits) {
        if (myNumbers_) text(fMyNumber, EncryptStr(digits, key_));
    };
    ++serial_;

    // Where: a town of the sample places.
    const auto& prefs = sampledata::AddressSet();
    // Each level is drawn by itself, so a prefecture's share of the entries does not depend on how
    // many towns it has.
    const auto& pref = prefs[Pick(static_cast<std::uint32_t>(prefs.size()))];
    const auto& city = pref.cities[Pick(static_cast<std::uint32_t>(pref.cities.size()))];
    const auto& town = city.towns[Pick(static_cast<std::uint32_t>(city.towns.size()))];
    const std::string cityCode = sampledata::CityCode(pref, city);
    // Null when the city has no known area code; fixedLine then falls back to 03.
    const sampledata::AreaCode* area = sampledata::AreaCodeOfCity(cityCode);
    auto fixedLine = [&]() {
        const std::string code = area ? area->code : "03";
        // Fills the number up to ten digits: 03 is followed by eight, a four-digit code by six.
        return code + Digits(10 - static_cast<int>(code.size()));
    };

    const bool person = Chance(35);
    // Drawn for companies as well, where they name the contact person.
    const Word& surname = kSurnames[Pick(std::size(kSurnames))];
    const Word& given = kGivenNames[Pick(std::size(kGivenNames))];

    t.Append();
    // Group 0, or one of the groups 1 to 10.
    number(fGroup, Chance(60) ? 0 : 1 + Pick(10));
    if (Chance(50)) text(fCustomCode, "C" + Digits(6));
    text(fTel, fixedLine());
    number(fTelDiv, Chance(10) ? 3 : 0);
    if (Chance(50)) text(fFax, fixedLine());
    if (!person && Chance(40)) {
        const int month = 1 + static_cast<int>(Pick(12));
        // Year and month as six digits, from 199001 to 201612; the month is padded, so March 1990
        // is 199003.
        text(fPubDate, std::to_string(1990 + Pick(27)) + (month < 10 ? "0" : "") + std::to_string(month));
    }
    // Mobile numbers have eleven digits, a three-digit prefix and eight more. A person always gets
    // one, a company sometimes.
    if (person || Chance(30)) text(fPortable1, std::string(Pick(2) ? "090" : "080") + Digits(8));
    if (Chance(5)) text(fPortable2, "070" + Digits(8));
    text(fPos, town.postalCode);
    text(fTdfkn, pref.name);
    text(fAdrs1, city.name);
    // Town and chome, then two numbers in full-width digits, such as １２－５.
    text(fAdrs2, town.town + town.chome + FullWidthNumber(1 + static_cast<int>(Pick(30))) + Sjis("－") +
                     FullWidthNumber(1 + static_cast<int>(Pick(20))));
    if (!person && Chance(50)) {
        const Word& b = kCompanyWords[Pick(std::size(kCompanyWords))];
        text(fAdrs3, Sjis(b.kanji) + Sjis("ビル") + FullWidthNumber(1 + static_cast<int>(Pick(12))) + Sjis("Ｆ"));
    }
    // The reading stops at the chome; the numbers and the building have none here.
    text(fAdrsKana, pref.kana + city.kana + town.townKana + town.chomeKana);
    text(fJisCode, cityCode);
    text(fKajoCode, town.key);
    // 35 degrees is 32,256,000 units and becomes 126,000,000 milliseconds. Milliseconds multiplies
    // in 64 bits because the product before the division does not fit in 32.
    number(fLatitude, Milliseconds(town.latitude));
    number(fLongitude, Milliseconds(town.longitude));
    t.SetBoolean(f(fPrivCorp), person);

    if (person) {
        // Individual numbers of some people, enciphered as the program keeps them; drawn without
        // myNumbers too, so that the other fields stay the same.
        if (Chance(20)) myNumber(NumberWithCheckDigit(kIndividualNumber));
        // The kanji name is parted by a full-width space, the reading by a half-width one.
        text(fNameKanji, Sjis(surname.kanji) + Sjis("　") + Sjis(given.kanji));
        text(fNameKana, Sjis(surname.kana) + " " + Sjis(given.kana));
        text(fHonor, Sjis("様"));
        // The remainder keeps the suffix to two digits, so it repeats after 100 entries: serial_
        // 105 gives 5.
        text(fEMail1, std::string(given.roman) + "." + surname.roman + std::to_string(serial_ % 100) + "@example.jp");
        // Family members as joint names.
        const int joints = Chance(30) ? 1 + static_cast<int>(Pick(3)) : 0;
        // At most three of the five places are filled, from the first on, each with its own
        // honorific and print flag.
        for (int j = 0; j < joints; ++j) {
            text(fJoint1 + j, Sjis(kGivenNames[Pick(std::size(kGivenNames))].kanji));
            text(fJointHonor1 + j, Sjis("様"));
            t.SetBoolean(f(fJointPrint1 + j), true);
        }
        t.SetBoolean(f(fJointPrint), true);
    } else {
        const Word& w = kCompanyWords[Pick(std::size(kCompanyWords))];
        const Word& ind = kIndustries[Pick(std::size(kIndustries))];
        const std::string form = Sjis(kLegalForms[Pick(std::size(kLegalForms))]);
        const std::string core = Sjis(w.kanji) + Sjis(ind.kanji);
        // The legal form stands before or after the name, as real companies have it; the reading
        // below leaves it out.
        text(fCorpKanji, Chance(70) ? form + core : core + form);
        text(fCorpKana, Sjis(w.kana) + Sjis(ind.kana));
        if (Chance(15)) myNumber(NumberWithCheckDigit(kCorporateNumber));
        // Either the company has a contact person with department and post, or it is addressed as
        // a whole.
        if (Chance(60)) {
            text(fDptmnt, Sjis(kDepartments[Pick(std::size(kDepartments))]));
            text(fPost, Sjis(kPosts[Pick(std::size(kPosts))]));
            text(fNameKanji, Sjis(surname.kanji) + Sjis("　") + Sjis(given.kanji));
            text(fNameKana, Sjis(surname.kana) + " " + Sjis(given.kana));
            text(fHonor, Sjis("様"));
            if (Chance(20)) text(fEmployeeNo, "E" + Digits(5));
        } else {
            // 御中 is the honorific for an organisation, 様 the one for a person.
            text(fHonor, Sjis("御中"));
            t.SetBoolean(f(fIgnoreName), true);
        }
        // Joins the two romanisations, so 東洋商事 gives a domain beginning with toyo-shoji.
        const std::string domain = std::string(w.roman) + "-" + ind.roman + ".example.co.jp";
        text(fURL, "https://www." + domain + "/");
        text(fEMail1, "info@" + domain);
        if (Chance(20)) text(fEMail2, std::string(surname.roman) + "@" + domain);
        t.SetBoolean(f(fJointPrint), true);
        if (Chance(10)) {
            number(fCodeMain, 1 + Pick(20));
            number(fCodeSub, 1 + Pick(50));
            number(fCodeGenre, 1 + Pick(9));
        }
    }

    number(fPrintTarget, Chance(80) ? 0 : 1 + Pick(2));
    number(fSender, Chance(70) ? 0 : 1);
    // The three places are drawn independently, so a later keyword can be set while an earlier one
    // is empty, and the same word can appear twice.
    for (int k = 0; k < 3; ++k)
        if (Chance(k == 0 ? 40 : 10)) text(fKeyword1 + k, Sjis(kKeywords[Pick(std::size(kKeywords))]));
    if (Chance(25)) {
        std::string note = Sjis(kNotes[Pick(std::size(kNotes))]);
        // A second line, which may repeat the first, gives notes with a line break.
        if (Chance(50)) note += "\r\n" + Sjis(kNotes[Pick(std::size(kNotes))]);
        text(fNote, note);
    }
    if (Chance(10)) {
        const char* memo = kProtectMemos[Pick(std::size(kProtectMemos))];
        // The text is converted before it is enciphered, so the cipher works on the same encoding
        // as the plain fields.
        text(fProtectMemo1, EncryptStr(Sjis(memo) + Digits(7), key_));
    }
    if (Chance(5)) text(fProtectNote, Sjis("保護メモ：") + Digits(4));
    if (Chance(5)) text(fExtLink, "https://www.example.jp/docs/" + Digits(4) + ".pdf");
    if (Chance(10)) {
        // Takes one of the first six marks, so SymbolMarks() must hold at least six.
        text(fSymbolMark, SymbolMarks()[Pick(6)]);
        number(fSymbolColor, kSymbolColors[Pick(std::size(kSymbolColors))]);
    }
    // Days stop at 28 so that the date exists in any month; the years run from 2015 to 2023.
    const TDateTime added = EncodeDateTime(2015 + static_cast<int>(Pick(9)), 1 + static_cast<int>(Pick(12)),
                                           1 + static_cast<int>(Pick(28)), static_cast<int>(Pick(24)),
                                           static_cast<int>(Pick(60)), static_cast<int>(Pick(60)));
    t.SetDateTime(f(fAddDateTime), added);
    // TDateTime counts days, with the time as the fraction. Draws of 12 and 250 put the update 12
    // days and 6 hours after the creation; it never comes before it.
    t.SetDateTime(f(fUpdDateTime), Chance(30) ? added + Pick(500) + Pick(1000) / 1000.0 : added);
    // Completes the record begun by Append.
    t.Post();
}

// Creates the table in folder and fills it with options.count entries; errors reach the caller as
// exceptions.
void WriteSampleBook(const std::filesystem::path& folder, const SampleBookOptions& options) {
    // Both limits are allowed; a count of 0 gives a table without records.
    if (options.count < 0 || options.count > kMaxAdrsRecords)
        throw std::invalid_argument("count must be 0 to " + std::to_string(kMaxAdrsRecords));
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / kAdrsTableName;
    // The indexes are left out here and built in one go after the last record, which saves
    // updating them for each entry.
    table::Table::Create(file, AdrsTableDef(), options.tablePassword, /*buildIndexes=*/false);
    table::Table t(file, /*exclusive=*/true);
    t.Open(options.tablePassword);
    SampleEntries entries(options.seed, options.protectKey, options.myNumbers);
    {
        // The block ends the transaction before the indexes are built. An exception in AppendNext
        // leaves it without reaching Commit.
        table::Transaction tx(t);
        for (int i = 0; i < options.count; ++i) entries.AppendNext(t);
        tx.Commit();
    }
    // Needed because the table was created without indexes; it has to come after the commit, when
    // the records are in place.
    t.RegenerateIndexes();
    t.Close();
}

}  // namespace qv::samplebook
