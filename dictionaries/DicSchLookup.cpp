/*
 * Turns a typed key into a choice of towns or entries and shapes the chosen one into a fixed-width
 * TDicSchResult. Within TDicPageLookup the calls build on each other: Search makes and queries a
 * page's dictionary, Cities lists what it found, Towns selects one city inside that dictionary,
 * and Address reads a town of that selection. The book and directory look-ups stand apart and work
 * on a table or a library the caller names. Record text is CP932 bytes throughout, so widths are
 * byte counts, while prompts and error messages are returned as the source literals.
 */
#include "dictionaries/DicSchLookup.h"

#include <algorithm>

#include "dictionaries/AdrsDicClass.h"
#include "app/shared/AppSubText.h"
#include "platform/text/Cp932.h"
#include "dictionaries/DicLibrary.h"
#include "platform/IniFile.h"
#include "dictionaries/KykbnDicClass.h"
#include "dictionaries/PosDicClass.h"
#include "platform/QtText.h"
#include "app/shared/TelHyphen.h"
#include "dictionaries/Zelmot17.h"
#include "platform/table/Table.h"

namespace qv {

// The copy is field by field, so a field added to both records reaches the fill result only when a
// line is added here.
TDicFillResult ToFillResult(const TDicSchResult& s) {
    TDicFillResult r;
    r.Private = s.Private;
    r.Tel = s.Tel;
    r.TelKind = s.TelKind;
    r.Pos = s.Pos;
    r.Tdfkn = s.Tdfkn;
    r.Adrs1 = s.Adrs1;
    r.Adrs2 = s.Adrs2;
    r.Adrs3 = s.Adrs3;
    r.AdrsKana = s.AdrsKana;
    r.JisCode = s.JisCode;
    r.KajoCode = s.KajoCode;
    r.Name = s.Name;
    r.NameKana = s.NameKana;
    r.PubDate = s.PubDate;
    r.Latitude = s.Latitude;
    r.Longitude = s.Longitude;
    return r;
}
namespace {

std::string LookupTrim(std::string_view s) { return std::string(TrimBlanks(s)); }

// Trimmed and cut to the field's width, never splitting a character.
std::string Field(std::string_view s, std::size_t bytes) { return cp932::CutBytes(LookupTrim(s), bytes); }

// Taking the array by reference keeps its size N known, so a field that fills its whole array can
// be read with a bound; a plain pointer does not compile here.
template <std::size_t N>
std::string Fld(const char (&f)[N]) {
    return TrimmedField(f);
}

// The expansion can change the length, so callers cut to the field's width after it and not
// before.
std::string Expanded(const std::string& cp932) {
    const std::u16string w = ExpandCorpType(FromCp932(cp932).toStdU16String());
    return ToCp932(QString::fromStdU16String(w));
}

std::string LookupSjis(const char* utf8) { return ToCp932(QString::fromUtf8(utf8)); }

// The two strings pair up by position, 46 characters each: index 5 is ｶ in one and か in the other.
// Inserting or moving a character in one alone shifts the labels after it.
const char* const kKanaInitials = "ｱｲｳｴｵｶｷｸｹｺｻｼｽｾｿﾀﾁﾂﾃﾄﾅﾆﾇﾈﾉﾊﾋﾌﾍﾎﾏﾐﾑﾒﾓﾔﾕﾖﾗﾘﾙﾚﾛﾜｦﾝ";
const char* const kHiraInitials = "あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめもやゆよらりるれろわをん";

// Each pair is a half-open range of first bytes, and each begins where the one before ends, so a
// byte falls in one row at most: 0xB6 belongs to the second pair, not the first.
constexpr std::array<std::pair<unsigned char, unsigned char>, 10> kRowRanges = {{
    {0xB1, 0xB6}, {0xB6, 0xBB}, {0xBB, 0xC0}, {0xC0, 0xC5}, {0xC5, 0xCA},
    {0xCA, 0xCF}, {0xCF, 0xD4}, {0xD4, 0xD7}, {0xD7, 0xDC}, {0xDC, 0xDD},
}};

}  // namespace

// ----- Rules ---------------------------------------------------------------------------------------

const std::array<const char*, 11>& KanaRowFilterNames() {
    // The position is the filter number: 0 lists everything, and 1 to 10 use the pair at that
    // number minus one in kRowRanges, so both tables must keep the same order.
    static const std::array<const char*, 11> names = {"すべて", "あ行", "か行", "さ行", "た行", "な行",
                                                       "は行",   "ま行", "や行", "ら行", "わ行"};
    return names;
}

bool KanaRowPasses(int entry, unsigned char b) {
    // A number outside 1 to 10 filters nothing, rather than hiding all rows.
    if (entry <= 0 || entry > static_cast<int>(kRowRanges.size())) return true;
    const auto& [from, to] = kRowRanges[entry - 1];
    return b >= from && b < to;
}

std::string KanaRowLabel(unsigned char b) {
    // The byte offset found here serves as a character index into the hiragana, which works only
    // because the CP932 form has one byte for each kana.
    static const std::string kana = LookupSjis(kKanaInitials);  // one byte a character
    static const QString hira = QString::fromUtf8(kHiraInitials);
    const std::size_t p = kana.find(static_cast<char>(b));
    // A byte that is not in the table, such as a digit or a space, becomes its own label.
    if (p == std::string::npos) return std::string(1, static_cast<char>(b));
    return ToCp932(hira.mid(static_cast<int>(p), 1));
}

// The input must already be trimmed, since a leftover blank counts as an invalid character. The
// tests run from emptiness to content: "03-1234" passes, "03a" fails the character test, and "--"
// passes that one but fails for having no digit.
TInputCheck CheckNumberInput(const std::string& trimmed, const char* emptyPrompt) {
    TInputCheck c;
    if (trimmed.empty()) {
        // An empty box gets a prompt without the error flag, which lets the caller tell a hint
        // from a mistake.
        c.message = emptyPrompt;
    } else if (trimmed != ExtractNumChars(trimmed, kNumDigits | kNumHyphen)) {
        c.message = "半角の数字とハイフン以外は無効です。";
        c.error = true;
    } else if (ExtractNumChars(trimmed, kNumDigits).empty()) {
        c.message = "ハイフンのみは無効です。";
        c.error = true;
    } else {
        c.ok = true;
    }
    return c;
}

// Joined parts are cut only after joining, so a long early part takes room from the later ones.
TDicSchResult ResultFromDirectory(const TTelSearchResult& r) {
    TDicSchResult d;
    d.Tel = Field(Fld(r.Tel), 13);
    d.TelKind = r.TelKind;
    std::string pos = Fld(r.Pos);
    // Five or seven characters are taken as an unhyphenated code: "1234567" becomes "123-4567",
    // exactly the 8 bytes allowed below. Other lengths pass unchanged.
    if (pos.size() == 5 || pos.size() == 7) pos = pos.substr(0, 3) + "-" + pos.substr(3);
    d.Pos = Field(pos, 8);
    d.Tdfkn = Field(Fld(r.Tdfkn), 8);
    d.Adrs1 = Field(Fld(r.City), 32);
    d.Adrs2 = Field(Fld(r.Town) + Fld(r.Chome) + Fld(r.AdrsDetail), 100);
    d.AdrsKana = Field(Fld(r.TdfknKana) + Fld(r.CityKana) + Fld(r.TownKana) + Fld(r.ChomeKana) + Fld(r.DetailKana), 146);
    const std::string code = Fld(r.AdrsCode);
    d.JisCode = Field(code.substr(0, std::min<std::size_t>(5, code.size())), 5);
    // The size test keeps substr from starting past the end, which would throw. An 11-byte code
    // "12345678901" gives "12345" for JisCode and "678901" here.
    d.KajoCode = code.size() > 5 ? Field(code.substr(5, 6), 6) : std::string();
    d.Name = Field(Expanded(Fld(r.Name)), 120);
    d.NameKana = Field(Fld(r.NameKana), 62);
    d.PubDate = Field(Fld(r.PubDate), 6);
    // Rescales from 1/256 to 1/1000 steps: a raw 128 becomes 500. Working in long double keeps the
    // product from overflowing 32 bits before the division, as a raw 32000000 would.
    d.Latitude = static_cast<std::int32_t>(RoundHalfAway(static_cast<long double>(r.Latitude) * 1000 / 256));
    d.Longitude = static_cast<std::int32_t>(RoundHalfAway(static_cast<long double>(r.Longitude) * 1000 / 256));
    return d;
}

void FindBookTelMatches(table::Table& book, const std::string& digits, std::vector<TAdrsSchInfo>& matches,
                        std::vector<int>& recNos, std::string& label) {
    // The outputs are emptied first, so a search without a match leaves all three empty.
    matches.clear();
    recNos.clear();
    label.clear();
    static const std::array<const char*, 4> fields = {"Tel", "Fax", "Portable1", "Portable2"};
    static const std::array<const char*, 4> labels = {"TEL", "FAX", "携帯１", "携帯２"};
    std::vector<int> cols;
    // The order of these pushes fixes the column numbers used in the callback: 0 to 3 are the
    // numbers, 4 PrivCorp, 5 CorpKanji, 6 NameKanji and 7 RecNo.
    for (const char* f : fields) cols.push_back(book.FieldNo(f));
    cols.push_back(book.FieldNo("PrivCorp"));
    cols.push_back(book.FieldNo("CorpKanji"));
    cols.push_back(book.FieldNo("NameKanji"));
    cols.push_back(book.FieldNo("RecNo"));
    // One pass in row-number order; each field keeps its own matches, and the first field that has
    // any wins (rows of equal key come in row-number order on that field's index too).
    std::array<std::vector<std::pair<TAdrsSchInfo, int>>, 4> found;
    book.ReadColumns(cols, "", [&](const table::Table::ColumnRow& r) {
        for (std::size_t f = 0; f < fields.size(); ++f) {
            // The comparison is exact after trimming, so digits must be written the way the book
            // stores numbers, and must not be empty, or blank fields would match. A row can match
            // under several fields and is kept for each.
            if (LookupTrim(r.Text(f)) != digits) continue;
            TAdrsSchInfo info;
            info.PrivCorp = r.Boolean(4);
            // When PrivCorp is true, the person's name goes into Name and Person is left unset;
            // otherwise Name holds the company and Person the person.
            if (info.PrivCorp) {
                info.Name = LookupTrim(r.Text(6));
            } else {
                info.Name = LookupTrim(r.Text(5));
                info.Person = LookupTrim(r.Text(6));
            }
            found[f].emplace_back(std::move(info), r.Integer(7));
        }
        return true;
    });
    // If a number is one row's Fax and two rows' Portable1, only the Fax row is returned, with the
    // label FAX.
    for (std::size_t f = 0; f < fields.size(); ++f) {
        if (found[f].empty()) continue;
        for (auto& [info, recNo] : found[f]) {
            // Both lists grow together, so the same index gives a match and its row number.
            matches.push_back(std::move(info));
            recNos.push_back(recNo);
        }
        label = LookupSjis(labels[f]);
        return;
    }
}

// Section and key names must stay the same as in SaveKykbnSetting, or a saved choice is not read
// back.
TKykbnSetting LoadKykbnSetting(const std::filesystem::path& file) {
    IniFile ini(file);
    TKykbnSetting s;
    s.Save = ini.ReadBool("KYKBN", "Save", false);
    s.Tel = ini.ReadString("KYKBN", "Tel", "");
    return s;
}

bool SaveKykbnSetting(const std::filesystem::path& file, const TKykbnSetting& setting) {
    IniFile ini(file);
    ini.WriteBool("KYKBN", "Save", setting.Save);
    ini.WriteString("KYKBN", "Tel", setting.Tel);
    return ini.UpdateFile();
}

std::string AreaCodeToStore(bool checked, const std::string& hyphenated, bool hyphenOk) {
    // An empty result means there is nothing to keep: the box is unchecked or the number could not
    // be hyphenated.
    if (!checked || !hyphenOk) return {};
    const std::size_t p = hyphenated.find('-');
    // "03-1234-5678" gives "03"; a number with no hyphen, or with one in front, is returned whole.
    if (p == std::string::npos || p == 0) return hyphenated;
    return hyphenated.substr(0, p);
}

// ----- The pages' dictionaries ------------------------------------------------------------------

std::vector<TListedTown> ListedTowns(const std::vector<TDicTownRow>& rows, int kanaFilter) {
    std::vector<TListedTown> out;
    std::string prevLabel;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const TDicTownRow& r = rows[i];
        if (r.Kana.empty() && r.Name.empty()) continue;
        // A town without a reading gets a blank, which lies in no kana row, so it shows only while
        // no row filter is set.
        const unsigned char b = r.Kana.empty() ? ' ' : static_cast<unsigned char>(r.Kana[0]);
        if (!KanaRowPasses(kanaFilter, b)) continue;
        const std::string label = r.Kana.empty() ? std::string() : KanaRowLabel(b);
        // The row's original index travels with it, because filtering shifts list positions while
        // Address needs the dictionary's own number. The label appears only where it changes: あ,
        // あ, い is listed as あ, blank, い.
        out.push_back({static_cast<int>(i), FormatPostalCode(r.Postal), out.empty() || label != prevLabel ? label : std::string(),
                       r.Name, r.Office});
        // Updated only for listed rows, so skipped ones do not affect where a label is shown.
        prevLabel = label;
    }
    return out;
}

const char* SearchFailureText(int page, int result) {
    // One line for each page, in page order; the first text answers result 4 and the second result
    // 8.
    static const std::array<std::array<const char*, 2>, 3> texts = {{
        {"入力した局番に誤りがあります。", "該当する局番は見つかりませんでした。"},
        {"入力した郵便番号に誤りがあります。", "該当する住所は見つかりませんでした。"},
        {"入力した住所に誤りがあります。", "該当する住所は見つかりませんでした。"},
    }};
    if (page < 0 || page > 2) return nullptr;
    if (result == 4) return texts[std::size_t(page)][0];
    if (result == 8) return texts[std::size_t(page)][1];
    // Other results have no text, so the caller must be ready for nullptr.
    return nullptr;
}

std::string TownListPrompt(int page, bool lookInDirectory, bool directoryMasked) {
    if (page == kDicPagePos) return "郵便番号検索結果から住所を選択してください。";
    if (page == kDicPageAdrs) return "住所検索結果から住所を選択してください。";
    // Only the telephone page reaches this point. Its area-code list can follow a directory
    // look-up that showed nothing, and the prefix then says why.
    std::string prefix;
    if (lookInDirectory)
        prefix = directoryMasked ? "該当するデータは表示できません。" : "該当するデータは見つかりませんでした。";
    return prefix + "局番検索結果から住所を選択してください。";
}

// Only the folders are stored here; each dictionary is made at the first search of its page.
TDicPageLookup::TDicPageLookup(std::string exeFolder, std::string dicFolder)
    : exeFolder_(std::move(exeFolder)), dicFolder_(std::move(dicFolder)) {}

// Deleting the dictionaries through unique_ptr needs their complete types, which the headers
// included above provide.
TDicPageLookup::~TDicPageLookup() = default;

namespace {
// A number's search in a dictionary made when first asked, with the number as the dictionary writes it.
template <std::size_t N, class Dic>
int SearchNumber(std::unique_ptr<Dic>& dic, const std::string& exeFolder, const std::string& dicFolder,
                 const std::string& key, std::string& formatted) {
    // The object is kept for later searches. If its constructor throws, the pointer stays empty
    // and the next search tries again.
    if (!dic) dic = std::make_unique<Dic>(exeFolder, dicFolder);
    // The size comes from the dictionary class itself, so the buffer matches what that class
    // writes.
    char out[N] = {};
    const int r = dic->Search(key, out);
    if (r == 0) formatted = Fld(out);
    return r;
}
}  // namespace

int TDicPageLookup::Search(int page, const std::string& key, std::string& formatted) {
    // Cleared up front, so a failed search, or one on the address page, which has no formatted
    // number, leaves it empty.
    formatted.clear();
    if (page == kDicPageTel)
        return SearchNumber<TKykbnSearch::kFormattedTelSize>(kykbn_, exeFolder_, dicFolder_, key, formatted);
    if (page == kDicPagePos)
        return SearchNumber<TPosSearch::kFormattedPostalSize>(pos_, exeFolder_, dicFolder_, key, formatted);
    if (!adrs_) adrs_ = std::make_unique<TAdrsSearch>(exeFolder_, dicFolder_);
    return adrs_->Search(key);
}

std::vector<std::string> TDicPageLookup::Cities(int page) const {
    // A page that has not been searched yet has no dictionary and yields an empty list. Otherwise
    // the list position is the city number that Towns expects.
    std::vector<std::string> out;
    if (page == kDicPageTel && kykbn_) {
        for (int i = 0; i < kykbn_->GetCityCount(); ++i) out.push_back(Fld(kykbn_->GetCity(i)->Name));
    } else if (page == kDicPagePos && pos_) {
        for (int i = 0; i < pos_->GetCityCount(); ++i) out.push_back(Fld(pos_->GetCity(i)->Name));
    } else if (page == kDicPageAdrs && adrs_) {
        for (int i = 0; i < adrs_->GetCityCount(); ++i) {
            const TAdrsCityItem* c = adrs_->GetCity(i);
            out.push_back(Fld(c->Tdfkn) + Fld(c->City));
        }
    }
    return out;
}

std::vector<TDicTownRow> TDicPageLookup::Towns(int page, int city, bool offices) {
    // A search must have been made on this page first, since the dictionary is used without a
    // test. SelectCity changes the dictionary's state, and a later Address call reads from the
    // city chosen here.
    std::vector<TDicTownRow> rows;
    if (page == kDicPageTel) {
        kykbn_->SelectCity(city);
        for (int i = 0; i < kykbn_->GetTownCount(); ++i) {
            const TKykbnTownItem* t = kykbn_->GetTown(i);
            // Reads at most one byte, so the field needs no terminator, and a zero first byte
            // gives an empty reading.
            rows.push_back({Fld(t->Postal), std::string(t->KanaRow, strnlen(t->KanaRow, 1)), Fld(t->Name), {}});
        }
    } else if (page == kDicPagePos) {
        pos_->SelectCity(city, offices ? 1 : 0);
        for (int i = 0; i < pos_->GetTownCount(); ++i) {
            const TPosTownItem* t = pos_->GetTown(i);
            // Offices and towns share an index; a town past the office count gets a blank office.
            // The telephone page ignores the offices flag.
            rows.push_back({Fld(t->Postal), Fld(t->NameKana), Fld(t->Name),
                            offices && i < pos_->GetOfficeCount() ? Fld(pos_->GetOffice(i)->Name) : std::string()});
        }
    } else {
        adrs_->SelectCity(city, offices ? 1 : 0);
        for (int i = 0; i < adrs_->GetTownCount(); ++i) {
            const TAdrsTownItem* t = adrs_->GetTown(i);
            rows.push_back({Fld(t->Postal), Fld(t->NameKana), Fld(t->Name),
                            offices && i < adrs_->GetOfficeCount() ? Fld(adrs_->GetOffice(i)->Name) : std::string()});
        }
    }
    return rows;
}

namespace {
// The fields the area-code and the address dictionaries' records share.
template <class Record>
void PutAddress(const Record& a, TDicSchResult& result) {
    // Works for both record types because their members have the same names. The coordinates are
    // copied unscaled, unlike the directory's.
    result.Pos = Field(Fld(a.Pos), 8);
    result.Tdfkn = Field(Fld(a.Tdfkn), 8);
    result.Adrs1 = Field(Fld(a.City), 32);
    result.Adrs2 = Field(Fld(a.Town), 100);
    result.AdrsKana = Field(Fld(a.TdfknKana) + Fld(a.CityKana) + Fld(a.TownKana), 146);
    result.JisCode = Field(Fld(a.JisCode), 5);
    result.KajoCode = Field(Fld(a.KajoCode), 6);
    result.Latitude = a.Latitude;
    result.Longitude = a.Longitude;
}
}  // namespace

TDicSchResult TDicPageLookup::Address(int page, int town) {
    // The town number counts within the city last given to Towns, so it must be the index kept in
    // the listed row, not the row's position on screen.
    TDicSchResult result;
    if (page == kDicPageTel) {
        const TKykbnAddressRecord* a = kykbn_->GetAddress(town, true);
        // Only the telephone page fills Tel, and it leaves Name and NameKana unset; the other two
        // pages do the reverse.
        result.Tel = Field(Fld(a->Tel), 13);
        PutAddress(*a, result);
        return result;
    }
    const TDicAddressRecord* a = page == kDicPagePos ? pos_->GetAddress(town, true) : adrs_->GetAddress(town, true);
    PutAddress(*a, result);
    result.Name = Field(Expanded(Fld(a->Name)), 120);
    result.NameKana = Field(Fld(a->NameKana), 62);
    return result;
}

int SearchDirectoryTel(const TDirectoryFolders& folders, const std::string& digits,
                       std::array<TTelSearchResult, kTelResultSlots>& results, int& count) {
    // Returns 0 only when entries were found. 1 stands for no hit, a number under two characters
    // or a library that did not load; other codes come straight from CorpSearchTel.
    count = 0;
    if (digits.size() < 2) return 1;
    std::int32_t r = 1;
    std::int32_t found = 0;
    results = {};
    if (LoadZelmot17(folders.exe) == kZelmotLoaded) {
        TTelSearchRequest req{};
        // The request starts zeroed and each copy stops one byte short, so the texts stay
        // terminated even when cut.
        std::strncpy(req.Tel, digits.c_str(), sizeof req.Tel - 1);
        req.AddAffix = 1;
        std::strncpy(req.DataPath, folders.data.c_str(), sizeof req.DataPath - 1);
        std::strncpy(req.DicPath, folders.dic.c_str(), sizeof req.DicPath - 1);
        r = CorpSearchTel(req, results.data(), found);
        if (r == 0) {
            // Goes through all slots and skips those without a number, rather than relying on the
            // reported count.
            for (TTelSearchResult& res : results) {
                std::string tel = Fld(res.Tel);
                if (tel.empty()) continue;
                GetTelHyphen(tel, folders.dic);
                // The whole field is cleared before the hyphenated number is written back, so
                // nothing of the old text remains.
                std::memset(res.Tel, 0, sizeof res.Tel);
                std::strncpy(res.Tel, tel.c_str(), sizeof res.Tel - 1);
            }
        }
    }
    // Runs whether or not the load succeeded, so each search that gets this far ends with the
    // release.
    FreeZelmot17();
    // The library may report more hits than there are slots, so the count is capped at what
    // results can hold.
    count = r == 0 ? std::min<int>(found, kTelResultSlots) : 0;
    if (r == 0 && found > 0) return 0;
    // A search that ran without error but found nothing is turned from 0 into 1, so 0 always comes
    // with at least one hit.
    return r == 0 ? 1 : r;
}

}  // namespace qv
