// The area search over a directory our writer makes: every filter, every search mode, paging
// forwards and back across blocks and areas, house-number paging, progress and stop, the codes of
// bad requests, and rows compared field by field with the writer's input. The expected rows come
// from a plain model of the rules over the entries, in the writer's master order.
#include "searchlib/AreaIndex.h"
#include "searchlib/AreaMaster.h"
#include "searchlib/AreaScanObserver.h"
#include "searchlib/AreaSearch.h"
#include "searchlib/CorpAffix.h"
#include "searchlib/Engine.h"
#include "tests/searchlib/LoadedZelmot.h"
#include "platform/text/MbcsSearch.h"
#include "platform/text/Prefectures.h"
#include "searchlib/RecordFields.h"
#include "tests/searchlib/ScratchDir.h"
#include "platform/text/SjisLiteral.h"
#include "tests/searchlib/UnwatchedWriting.h"
#include "tools/dictwriter/DictionaryWriter.h"
#include "tools/dirwriter/AreaWriter.h"
#include "tools/dirwriter/CommandLine.h"
#include "tools/dirwriter/OutputFiles.h"
#include "tools/dirwriter/PreparedDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using qv::dirwriter::DirectoryEntry;
using qv::text::Sjis;

// The places of the fixture, in UTF-8; the dictionary names them and the addresses begin with them.
struct Place {
    // Eleven characters that DictionaryPlaces cuts into three: two for the prefecture, three for
    // the city, six for the town key. "13101001001" gives 13, 101 and "001001". The first five
    // must be digits because they go through std::stoi; the last six stay text, so a letter may
    // stand there.
    const char* code;
    const char* city;
    const char* town;
    // Empty for a place without this level. DictionaryPlaces then leaves the town's chome fields
    // unset, and MakeEntries appends nothing to the address.
    const char* chome;
    int weight;  // how many entries of 20 go there
};

// The rows must stay in code order, because DictionaryPlaces compares a row's prefecture and city
// only with the last ones it added. The weights add up to 20, so a weight of 8 draws about 4000 of
// the fixture's 10000 entries; several tests need that code to fill many pages.
const Place kPlaces[] = {
    {"01101001000", "札幌市中央区", "北一条西", "", 1},
    {"13101001001", "千代田区", "丸の内", "一丁目", 8},  // many blocks of one 11-character code
    {"13101001002", "千代田区", "丸の内", "二丁目", 2},
    {"13101002000", "千代田区", "大手町", "", 2},
    {"13101003000", "千代田区", "無番町", "", 1},      // not in the dictionary
    {"13101A01001", "千代田区", "外神田", "一丁目", 1},  // a letter in character 6
    {"13102001001", "中央区", "銀座", "一丁目", 2},
    {"14101001000", "横浜市鶴見区", "港町", "", 2},
    {"47201001000", "那覇市", "久茂地", "", 1},
};

// Builds the nested prefecture, city and town lists in one pass over kPlaces, opening a new
// prefecture or city when the number differs from the last one added.
std::vector<qv::sampledata::SamplePrefecture> DictionaryPlaces() {
    std::vector<qv::sampledata::SamplePrefecture> prefs;
    for (const auto& p : kPlaces) {
        const std::string code = p.code;
        // MakeEntries still makes entries for this code, so the search meets records whose place
        // has no dictionary names.
        if (code == "13101003000") continue;
        const int number = std::stoi(code.substr(0, 2));
        if (prefs.empty() || prefs.back().number != number) {
            qv::sampledata::SamplePrefecture pref;
            pref.number = number;
            pref.kana = std::string(qv::text::PrefectureReading(number));
            pref.name = std::string(qv::text::PrefectureName(number));
            prefs.push_back(pref);
        }
        auto& cities = prefs.back().cities;
        const int city = std::stoi(code.substr(2, 3));
        // The list searched belongs to the current prefecture, so city 101 of prefecture 13 and
        // city 101 of prefecture 14 stay two cities: a new prefecture starts with an empty list.
        if (cities.empty() || cities.back().code != city) {
            qv::sampledata::SampleCity c;
            c.code = city;
            c.kana = Sjis("ｼ");
            c.name = Sjis(p.city);
            cities.push_back(c);
        }
        qv::sampledata::SampleTown town;
        // Kept as text and not as a number: "13101A01001" gives "A01001", and the leading zeros of
        // "001001" are part of the key.
        town.key = code.substr(5);
        town.postalCode = "1000001";
        town.townKana = Sjis("ﾁﾖｳ");
        town.town = Sjis(p.town);
        if (*p.chome) {
            town.chomeKana = Sjis("ﾁﾖｳﾒ");
            town.chome = Sjis(p.chome);
        }
        cities.back().towns.push_back(town);
    }
    return prefs;
}

// Writes n in full-width digits as UTF-8, so 12 becomes "１２"; the caller converts to CP932 later.
// The digits are strings because each takes several bytes. n must not be negative: a minus sign
// would index outside the table.
std::string FullWidth(int n) {
    static const char* digits[] = {"０", "１", "２", "３", "４", "５", "６", "７", "８", "９"};
    std::string s;
    for (const char c : std::to_string(n)) s += digits[c - '0'];
    return s;
}

// Deterministic numbers for the entries.
class Dice {
public:
    // Returns a number from 0 to n - 1; n must be above 0. The state advances by a linear
    // congruential step with unsigned wrap-around. The low bits of such a generator repeat after
    // short periods, so the shift by 33 drops them before the remainder is taken.
    int Below(int n) {
        state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<int>((state_ >> 33) % static_cast<unsigned>(n));
    }

private:
    // A fixed start makes the fixture repeatable. The draws form one sequence, so adding or
    // removing a single draw in MakeEntries changes the entries that follow it.
    unsigned long long state_ = 20240611;
};

// Makes count entries whose telephone numbers do not fall from one to the next. Places, forms,
// months, names and addresses are drawn independently of the number, so the master order by area
// differs from the order in which the entries are made.
std::vector<DirectoryEntry> MakeEntries(int count) {
    static const char* families[] = {"山田", "鈴木", "佐藤", "高橋", "田中", "伊藤", "渡辺", "中村", "小林", "加藤"};
    static const char* trades[] = {"商事", "建設", "工業", "電機", "物産", "キッチン", "カフ゛シキ", "カブシキ",
                                   "ショップ", "薬局", "不動産販売", "運輸倉庫"};
    // Repeated values are weights: 0 is three times as likely as 1. Condition::Matches pairs legal
    // form f with the values 2f - 1 and 2f, so 7 and 8 belong to form 4, and 13 and 14 to form 7.
    // The value 15 lies outside the pairs of forms 1 to 7.
    static const int forms[] = {0, 0, 0, 1, 2, 2, 3, 4, 5, 8, 13, 14, 15, 7};
    // One slot for each unit of weight, so that an even draw over the slots gives the weighted
    // draw over the places.
    std::vector<int> placeOf;
    for (std::size_t i = 0; i < std::size(kPlaces); ++i)
        for (int w = 0; w < kPlaces[i].weight; ++w) placeOf.push_back(static_cast<int>(i));

    Dice dice;
    std::vector<DirectoryEntry> entries;
    // Each new number adds 1 to 50, so 10000 entries raise it by at most 500000. It keeps nine
    // digits, and the leading zero added below makes every telephone number ten characters long.
    std::uint32_t value = 312000000;
    // Counts the entries on the current number. The limit of 4 in the test below keeps ordinals
    // within 0 to 3; a new number sets the count back to 1.
    int sharing = 1;
    for (int i = 0; i < count; ++i) {
        const Place& place = kPlaces[placeOf[static_cast<std::size_t>(dice.Below(static_cast<int>(placeOf.size())))]];
        DirectoryEntry e;
        // Some numbers carry several entries (ordinals 0, 1, ...); the others rise.
        if (i > 0 && sharing < 4 && dice.Below(8) == 0) {
            ++sharing;
        } else {
            value += 1 + static_cast<std::uint32_t>(dice.Below(50));
            sharing = 1;
        }
        e.tel = "0" + std::to_string(value);
        e.telKind = dice.Below(4);
        e.areaCode = place.code;
        e.corpForm = forms[dice.Below(static_cast<int>(std::size(forms)))];
        e.pubMonth = std::to_string(1995 + dice.Below(30)) + (dice.Below(2) ? "0" : "1") + std::to_string(dice.Below(3));
        // The draw above gives the months 00, 01, 02, 10, 11 and 12. Month 00 does not exist, so
        // "199500" becomes "199501". A year such as 2000 is not touched, because the string ends
        // with the month.
        if (e.pubMonth.ends_with("00")) e.pubMonth.back() = '1';
        std::string name = std::string(families[dice.Below(10)]) + trades[dice.Below(12)];
        if (dice.Below(25) == 0) name += families[0];          // 山田 twice now and then
        if (dice.Below(30) == 0) name += "（株）";               // the affix written into the name
        e.name = Sjis(name);
        // The prefecture is left out here, since the writer's input has none. AreaDirectory puts
        // its name in front when it builds the expected address.
        std::string address = std::string(place.city) + place.town + place.chome;
        switch (dice.Below(8)) {
        case 0: break;  // no house number
        case 1: address += FullWidth(1 + dice.Below(40)) + "番地"; break;
        // Six draws of eight end here, giving for example "１２－３". House numbers run from 1 to 40
        // and the second part from 1 to 12, which the house-number paging test relies on when it
        // asks for 99 as a number past them all.
        default: address += FullWidth(1 + dice.Below(40)) + "－" + FullWidth(1 + dice.Below(12)); break;
        }
        e.address = Sjis(address);
        // The two draws are independent, so an entry can lie in both categories, in one or in
        // none.
        if (dice.Below(3) == 0) e.categories.push_back(13001);
        if (dice.Below(7) == 0) e.categories.push_back(18002);
        entries.push_back(e);
    }
    return entries;
}

// One row as the writer was given it.
struct Expected {
    std::string tel;
    // The number as Prepare gives it, not parsed from tel. The mask set and the cursor's number
    // fields are compared with this value.
    std::uint32_t number = 0;
    int kind = 0;
    // Tells apart the entries that share one telephone number. A number alone does not name a
    // record, which is why the cursor carries an ordinal beside it.
    int ordinal = 0;
    int form = 0;
    std::string area;
    std::string name;     // as stored
    std::string address;  // prefecture name and address
    std::string month;
};

// Runs the engine's own normalisation on a copy, so the model and the search agree on what counts
// as the same spelling. The buffer starts as zeros and at most its size less one is copied, which
// keeps a terminator for the call that changes it in place.
std::string Normalised(std::string_view text) {
    char buffer[zelmot::kNormaliseBuffer] = {};
    std::memcpy(buffer, text.data(), std::min(text.size(), sizeof buffer - 1));
    zelmot::NormaliseKeyword(buffer);
    return buffer;
}

// Splits at commas and normalises each word. "a,b," and "a,b" both give two words, and an empty
// list gives none. Splitting by bytes works in CP932 because a comma's value cannot be the second
// byte of a two-byte character.
std::vector<std::string> Keywords(const std::string& list) {
    std::vector<std::string> words;
    std::string word;
    for (const char c : list) {
        if (c == ',') {
            words.push_back(Normalised(word));
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) words.push_back(Normalised(word));
    return words;
}

// A condition and the rules of the record filter, written plainly.
struct Condition {
    // The defaults switch each filter off, so a condition with just a label and an area selects by
    // area alone. The default match kind 1 accepts a keyword anywhere in the name.
    Condition(const char* label_, std::string area_, int kindMask_ = 0, std::string from_ = "", std::string to_ = "",
              int corpForm_ = 0, std::string include_ = "", std::string exclude_ = "", int matchKind_ = 1)
        : label(label_), area(std::move(area_)), kindMask(kindMask_), from(std::move(from_)), to(std::move(to_)),
          corpForm(corpForm_), include(std::move(include_)), exclude(std::move(exclude_)), matchKind(matchKind_) {}

    const char* label;
    std::string area;
    // Bit k stands for kind k, so 0b0101 takes kinds 0 and 2. Both 0 and 15 let every kind
    // through.
    int kindMask;
    std::string from, to;
    int corpForm;
    std::string include, exclude;  // CP932 keyword lists
    int matchKind;

    // Decides whether one record belongs in the result. The cheap field tests and the mask come
    // first, then the legal form, then the keywords, whose rules depend on how many words were
    // given.
    bool Matches(const Expected& x, const std::set<std::uint32_t>& masked) const {
        // A prefix test: "13101" takes every code that begins with it, an eleven-character code
        // takes that place alone, and an empty area takes the whole country.
        if (x.area.compare(0, area.size(), area) != 0) return false;
        if (kindMask != 0 && kindMask != 15 && !(kindMask & (1 << x.kind))) return false;
        // Compares just as many characters as the bound has. A bound of "2008" therefore covers
        // the whole year at either end: "200811" is cut to "2008" and kept by an upper bound of
        // "2008", while "200901" is dropped.
        if (!from.empty() && x.month.compare(0, from.size(), from) < 0) return false;
        if (!to.empty() && x.month.compare(0, to.size(), to) > 0) return false;
        if (masked.count(x.number)) return false;
        // A record passes by its stored form or by carrying the affix in its name. For form 1 that
        // means the values 1 and 2, or a name with the affix written into it and some other value.
        // 0 and 8 skip this test altogether.
        if (corpForm >= 1 && corpForm <= 7 && x.form != 2 * corpForm - 1 && x.form != 2 * corpForm &&
            !qv::text::ContainsAtCharBoundary(x.name, zelmot::LegalFormAffix(corpForm)))
            return false;
        const auto in = Keywords(include);
        const auto out = Keywords(exclude);
        // Returns before the exclusions are looked at, so an exclude list without an include list
        // changes nothing.
        if (in.empty()) return true;
        const std::string name = Normalised(x.name);
        // The match kind counts only here, with a single include word and no exclusion. The name
        // is compared without its affix.
        if (in.size() == 1 && out.empty()) {
            // Finds the first occurrence and no later one, which matters for kind 2. In "山田商事山田"
            // the keyword "山田" is found at 0 and ends at byte 4 of 12, so the name does not match
            // although it ends with the keyword.
            const std::size_t p = qv::text::FindAtCharBoundary(name, in[0]);
            switch (matchKind) {
            case 0: return p == 0;
            case 1: return p != std::string::npos;
            case 2: return p != std::string::npos && p + in[0].size() == name.size();
            default: return name == in[0];
            }
        }
        // With several words or with exclusions the affix joins the searched text, so a keyword
        // can span the affix and the name. One include word must be found and no exclude word may
        // be; the match kind plays no part.
        const std::string text = zelmot::AppendCorpAffix(x.form, name);
        const auto found = [&](const std::string& k) { return qv::text::ContainsAtCharBoundary(text, k); };
        return std::any_of(in.begin(), in.end(), found) && std::none_of(out.begin(), out.end(), found);
    }
};

struct Page {
    std::int32_t code = -1;
    std::vector<TAreaSearchRow> rows;  // MaxCount rows
    std::int32_t count = 0;
    TAreaSearchCursor cursor{};
};

// Stops at the field's size if there is no terminator, so a field that is full to its end is still
// read within its bounds.
std::string Field(const char* text, std::size_t size) { return std::string(text, strnlen(text, size)); }

// The row holds exactly the text, its terminator and zeros.
template <std::size_t N>
::testing::AssertionResult FieldIs(const char (&field)[N], const std::string& text) {
    if (std::string_view(field, strnlen(field, N)) != text) return ::testing::AssertionFailure() << "holds another text";
    // Leftover bytes after the text would not show in a string comparison, but they would break
    // the tests that compare whole pages with memcmp.
    for (std::size_t i = text.size(); i < N; ++i)
        if (field[i] != 0) return ::testing::AssertionFailure() << "is not zero-filled after its text";
    return ::testing::AssertionSuccess();
}

// Expects the affix in the name, so it suits results of requests with AddAffix 1, as Request sets
// it. The checks do not stop the test, so one wrong row reports all of its differing fields, with
// where naming the page and row.
void ExpectRow(const TAreaSearchRow& row, const Expected& x, const std::string& where) {
    EXPECT_TRUE(FieldIs(row.Tel, x.tel)) << where << " tel " << Field(row.Tel, 16) << " want " << x.tel;
    EXPECT_EQ(row.TelKind, x.kind) << where;
    EXPECT_EQ(row.Index, x.ordinal) << where;
    EXPECT_TRUE(FieldIs(row.Name, zelmot::AppendCorpAffix(x.form, x.name))) << where;
    EXPECT_TRUE(FieldIs(row.Address, x.address)) << where;
    EXPECT_TRUE(FieldIs(row.PubDate, x.month)) << where;
}

// The fixture directory: written once for the whole program.
class AreaDirectory {
public:
    // The order matters. The dictionary is written before the address prefixes are read from it,
    // and the prefixes are set before both WriteAreaFiles and AreaMasterOrder, so the files and
    // the model are made from the same prepared directory.
    AreaDirectory() {
        const qv::testing::UnwatchedWriting unwatched;
        const auto entries = MakeEntries(10000);
        qv::dictwriter::WriteAddressDictionary(dic_.Path() / "dbmtad.dat", DictionaryPlaces());
        directory_ = qv::dirwriter::Prepare(entries);
        directory_.addressPrefix = qv::dirwriter::AddressPrefixFromDictionary(dic_.Path());
        {
            // The inner block ends the life of the file set after CommitAll, before any test opens
            // the directory.
            qv::dirwriter::OutputFileSet files(data_.Path());
            qv::dirwriter::WriteAreaFiles(directory_, files);
            files.CommitAll();
        }
        // Two steps lead to an entry: the master order gives a position in telephoneOrder, and the
        // record there gives the index of the entry. The number and ordinal come from that record,
        // the other fields from the entry as it was made.
        for (const std::size_t position : qv::dirwriter::AreaMasterOrder(directory_)) {
            const auto& p = directory_.telephoneOrder[position];
            const auto& e = directory_.entries[p.entry];
            Expected x;
            x.tel = e.tel;
            x.number = p.number;
            x.kind = e.telKind;
            x.ordinal = p.ordinal;
            x.form = e.corpForm;
            x.area = e.areaCode;
            x.name = e.name;
            x.address = std::string(qv::text::PrefectureName(std::stoi(e.areaCode.substr(0, 2)))) + e.address;
            x.month = e.pubMonth;
            rows_.push_back(x);
            // Pushed together with rows_, so one index serves both lists. The category test
            // depends on that.
            categories_.push_back(e.categories);
        }
        // Every 40th row's number is masked.
        std::vector<std::string> masked;
        // Masking works by number, not by row: if row 40 shares its number with three others, all
        // four disappear from the results. The strings go into the mask file and the numbers into
        // the set that the model uses.
        for (std::size_t i = 0; i < rows_.size(); i += 40) {
            masked.push_back(rows_[i].tel);
            masked_.insert(rows_[i].number);
        }
        qv::dictwriter::WriteMaskedNumbers(dic_.Path() / "Dbzormsk", masked);
    }

    // Built on the first call and kept to the end of the program, because writing 10000 entries
    // for every test would be slow. The tests share it and must leave its files as they are.
    static AreaDirectory& Get() {
        static AreaDirectory directory;
        return directory;
    }

    std::vector<Expected> Matching(const Condition& c) const {
        std::vector<Expected> out;
        for (const auto& x : rows_)
            if (c.Matches(x, masked_)) out.push_back(x);
        return out;
    }

    // Turns a model condition into a request for the engine. Fields not set here stay zero, among
    // them the house number. The keyword lists are kept by this object, so the returned request
    // stays usable as long as the fixture lives and can be copied freely.
    TAreaSearchRequest Request(const Condition& c, int maxCount, int mode = 0) {
        lists_.push_back(std::make_unique<Lists>(c.include, c.exclude));
        TAreaSearchRequest r{};
        std::strcpy(r.AreaCode, c.area.c_str());
        r.Marker = 1;
        r.TelKindMask = c.kindMask;
        std::strcpy(r.PubFrom, c.from.c_str());
        std::strcpy(r.PubTo, c.to.c_str());
        r.CorpForm = c.corpForm;
        r.SearchMode = mode;
        // ExpectRow compares names with their affix, so this is the default; a test that wants
        // plain names resets it.
        r.AddAffix = 1;
        r.MatchKind = c.matchKind;
        r.MaxCount = maxCount;
        std::strcpy(r.DataPath, data_.Folder().c_str());
        std::strcpy(r.DicPath, dic_.Folder().c_str());
        r.NameLists = &lists_.back()->lists;
        return r;
    }

    static Page Search(const TAreaSearchRequest& request, const TAreaSearchCursor& cursor,
                       const zelmot::AreaCall& call = {}) {
        Page page;
        // resize fills new rows with zeros, so rows the search does not reach compare as empty. A
        // negative MaxCount gives no rows instead of a huge size.
        page.rows.resize(static_cast<std::size_t>(std::max(request.MaxCount, 0)));
        // The search updates the page's copy. The caller's cursor stays as it was and can be used
        // again for other modes.
        page.cursor = cursor;
        page.code = zelmot::SearchAreaPage(request, page.rows, page.count, page.cursor, call);
        return page;
    }

    // Every page from mode 0 on, with mode 1 while more may follow.
    std::vector<Page> AllPages(TAreaSearchRequest request) {
        std::vector<Page> pages;
        request.SearchMode = 0;
        pages.push_back(Search(request, {}));
        // Stops on any code but kOk, so a condition that selects nothing gives a single page. The
        // limit on the number of pages ends the loop if a faulty search never reports the end of
        // the area.
        while (pages.back().code == zelmot::kOk && pages.back().cursor.AreaEnded == 0 && pages.size() < 10000) {
            request.SearchMode = 1;
            pages.push_back(Search(request, pages.back().cursor));
        }
        return pages;
    }

    const std::vector<Expected>& Rows() const { return rows_; }
    const std::vector<std::vector<int>>& Categories() const { return categories_; }
    const std::set<std::uint32_t>& Masked() const { return masked_; }
    std::string DataFolder() const { return data_.Folder(); }
    std::string DicFolder() const { return dic_.Folder(); }
    const qv::dirwriter::PreparedDirectory& Prepared() const { return directory_; }

private:
    // Owns the keyword strings that a request points to. The pointers lead into this object's own
    // strings, and a short string may be stored inside the string object itself, so an instance
    // must not be moved. The list of requests therefore holds them through unique_ptr, where
    // growth moves the pointers alone.
    struct Lists {
        Lists(std::string in, std::string out) : include(std::move(in)), exclude(std::move(out)) {
            lists = {include.c_str(), exclude.c_str()};
        }
        std::string include, exclude;
        TSearchNameLists lists;
    };
    qv::testing::ScratchDir data_, dic_;
    qv::dirwriter::PreparedDirectory directory_;
    // Every record in master order, masked ones included. Progress counts examined records, so the
    // tests of progress need the masked ones too.
    std::vector<Expected> rows_;
    std::vector<std::vector<int>> categories_;
    std::set<std::uint32_t> masked_;
    std::vector<std::unique_ptr<Lists>> lists_;
};

void ExpectPagesAre(const std::vector<Page>& pages, const std::vector<Expected>& expected, int maxCount,
                    const std::string& label) {
    // Runs on across the pages, so that the rows of all pages together are compared with one list.
    std::size_t k = 0;
    for (std::size_t p = 0; p < pages.size(); ++p) {
        const Page& page = pages[p];
        const std::string where = label + " page " + std::to_string(p);
        if (expected.empty()) {
            EXPECT_EQ(page.code, zelmot::kNotFound) << where;
            EXPECT_EQ(page.cursor.AreaEnded, 1) << where;
            continue;
        }
        ASSERT_EQ(page.code, zelmot::kOk) << where;
        const bool last = p + 1 == pages.size();
        EXPECT_EQ(page.cursor.AreaEnded, last ? 1 : 0) << where;
        EXPECT_EQ(page.cursor.FirstPage, p == 0 ? 1 : 0) << where;
        // A page that is not the last must be full; the last one may be shorter.
        if (!last) {
            EXPECT_EQ(page.count, maxCount) << where;
        }
        for (int i = 0; i < page.count && k < expected.size(); ++i, ++k)
            ExpectRow(page.rows[static_cast<std::size_t>(i)], expected[k], where + " row " + std::to_string(i));
        for (std::size_t i = static_cast<std::size_t>(page.count); i < page.rows.size(); ++i)
            EXPECT_TRUE(FieldIs(page.rows[i].Tel, "")) << where << ": rows after the found ones stay empty";
    }
    // Pages that end too early leave k below the number of expected rows.
    EXPECT_EQ(k, expected.size()) << label;
}

class AreaSearch : public ::testing::Test {
protected:
    AreaDirectory& dir = AreaDirectory::Get();
};

TEST_F(AreaSearch, TheFixtureSpansManyBlocksAndAreas) {
    // More than one level-3 page, so the start block is found through a level-2 entry above 0.
    EXPECT_GT(std::filesystem::file_size(dir.DataFolder() + "corpam"), 129u * zelmot::kAreaBlockSize);
    EXPECT_GT(std::filesystem::file_size(dir.DataFolder() + "corpai3"), zelmot::kAreaIndexPageSize);
}

TEST_F(AreaSearch, EachFilterGivesTheRowsOfItsRule) {
    const std::string yamada = Sjis("山田");
    // A single full-size kana. It has to find names written with the small form as well, such as
    // "キッチン", once both sides are normalised.
    const std::string tsu = Sjis("ツ");
    const Condition conditions[] = {
        {"whole country", ""},
        {"first prefecture", "01"},
        {"prefecture", "13"},
        {"last prefecture", "47"},
        {"city", "13101"},
        {"town", "13101001"},
        {"town and block", "13101001001"},
        {"letter in the code", "13101A01001"},
        {"code the dictionary lacks", "13101003000"},
        {"area without entries", "13103"},
        {"kinds 0 and 2", "13", 0b0101},
        {"kind 3 only", "", 0b1000},
        {"mask 15", "14", 15},
        {"from a year", "", 0, "2010"},
        {"to a month", "", 0, "", "201003"},
        {"between years", "13", 0, "2005", "2008"},
        {"from and to months", "", 0, "200311", "200402"},
        {"legal form 1", "", 0, "", "", 1},
        {"legal form 2", "", 0, "", "", 2},
        {"legal form 4", "13", 0, "", "", 4},
        {"legal form 7", "", 0, "", "", 7},
        {"legal form 8 selects no form", "13", 0, "", "", 8},
        {"one keyword at the start", "", 0, "", "", 0, yamada + ",", "", 0},
        {"one keyword anywhere", "", 0, "", "", 0, yamada + ",", "", 1},
        {"one keyword at the end, first occurrence only", "", 0, "", "", 0, yamada + ",", "", 2},
        {"one keyword, the whole name", "", 0, "", "", 0, Sjis("山田商事") + ",", "", 3},
        {"small kana match their full-size keyword", "", 0, "", "", 0, Sjis("キツチン") + ",", "", 1},
        {"full-size keyword", "13", 0, "", "", 0, tsu + ",", "", 1},
        {"half-width keyword with the voiced mark apart", "", 0, "", "", 0, Sjis("ｶﾌﾞｼｷ") + ",", "", 1},
        {"a keyword without its comma", "", 0, "", "", 0, Sjis("運輸"), "", 1},
        {"several keywords", "", 0, "", "", 0, Sjis("山田,鈴木,"), "", 1},
        {"a keyword meeting the affix", "", 0, "", "", 0, Sjis("（株）山田,ｘｙｚ,"), "", 1},
        {"a keyword after the affix", "", 0, "", "", 0, Sjis("商事（有）,ｘｙｚ,"), "", 1},
        {"include and exclude", "13", 0, "", "", 0, Sjis("商事,建設,"), yamada + ",", 0},
        {"exclude without include has no effect", "14", 0, "", "", 0, "", yamada + ","},
        {"no name has it", "", 0, "", "", 0, Sjis("存在しない,"), "", 1},
        {"everything at once", "13101", 0b0111, "2000", "2020", 2, Sjis("商事,建設,工業,"), Sjis("鈴木,")},
    };
    for (const auto& c : conditions) {
        const auto expected = dir.Matching(c);
        std::int32_t count = -1;
        // Each condition is checked twice: as a count, which MaxCount 0 does not limit, and as
        // pages of 50 whose rows are compared one by one. Finding nothing must give kNotFound
        // together with a count of 0.
        const std::int32_t code = zelmot::CountArea(dir.Request(c, 0), count, {});
        EXPECT_EQ(code, expected.empty() ? zelmot::kNotFound : zelmot::kOk) << c.label;
        EXPECT_EQ(count, static_cast<std::int32_t>(expected.size())) << c.label;
        ExpectPagesAre(dir.AllPages(dir.Request(c, 50)), expected, 50, c.label);
    }
    // The conditions above do select something, and not everything.
    EXPECT_GT(dir.Matching(conditions[24]).size(), 0u);
    // The places are fixed: 23 is the keyword anywhere and 24 the same keyword at the end. Names
    // with "山田" at the front but not at the end make the second set smaller. A condition inserted
    // above these two shifts both indexes.
    EXPECT_LT(dir.Matching(conditions[24]).size(), dir.Matching(conditions[23]).size());
}

TEST_F(AreaSearch, RowsLeaveOutTheAffixOnRequest) {
    Condition c{"town", "13102001001"};
    // Large enough for all rows of this town, so one page holds the whole result and can be
    // compared by index.
    TAreaSearchRequest r = dir.Request(c, 5000);
    r.AddAffix = 0;
    const Page page = AreaDirectory::Search(r, {});
    const auto expected = dir.Matching(c);
    ASSERT_EQ(page.count, static_cast<std::int32_t>(expected.size()));
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_TRUE(FieldIs(page.rows[i].Name, expected[i].name)) << i;
}

// Forward and back through pages of several sizes; the pages cross block and area boundaries.
TEST_F(AreaSearch, PagesForwardBackAndAgain) {
    const Condition conditions[] = {{"whole country", ""}, {"town", "13101001"}, {"block", "13101001001"},
                                    {"legal form 1 in 13", "13", 0, "", "", 1}};
    for (const auto& c : conditions) {
        // Size 1 makes every match a page boundary, so entries that share one telephone number are
        // also split between pages. 7 and 64 place the boundaries differently within the blocks.
        for (const int size : {1, 7, 64}) {
            const std::string label = std::string(c.label) + " size " + std::to_string(size);
            const TAreaSearchRequest request = dir.Request(c, size);
            const auto pages = dir.AllPages(request);
            const auto expected = dir.Matching(c);
            ExpectPagesAre(pages, expected, size, label);
            if (c.area.empty() && size == 1) continue;  // 10000 pages: the walk forward is enough
            for (std::size_t p = 0; p < pages.size(); ++p) {
                const std::string where = label + " page " + std::to_string(p);
                TAreaSearchRequest again = request;
                // Mode 3 reads the cursor's own page again. Rows and cursor must come back byte
                // for byte, so repeating the call any number of times does not move the position.
                again.SearchMode = 3;
                const Page same = AreaDirectory::Search(again, pages[p].cursor);
                EXPECT_EQ(same.code, pages[p].code) << where;
                EXPECT_EQ(std::memcmp(&same.cursor, &pages[p].cursor, sizeof same.cursor), 0) << where << ": cursor changed";
                EXPECT_EQ(std::memcmp(same.rows.data(), pages[p].rows.data(), same.rows.size() * sizeof(TAreaSearchRow)), 0)
                    << where;

                TAreaSearchRequest back = request;
                // Mode 2 goes back one page from the cursor's page. The result is compared with
                // the page that the walk forward gave, which finds matches that are skipped or
                // repeated at a boundary.
                back.SearchMode = 2;
                const Page previous = AreaDirectory::Search(back, pages[p].cursor);
                if (p == 0) {
                    EXPECT_EQ(previous.code, zelmot::kNotFound) << where << ": no page before the first";
                    continue;
                }
                ASSERT_EQ(previous.code, zelmot::kOk) << where;
                EXPECT_EQ(previous.count, size) << where;
                EXPECT_EQ(std::memcmp(previous.rows.data(), pages[p - 1].rows.data(), previous.rows.size() * sizeof(TAreaSearchRow)), 0)
                    << where << ": not the page before";
                // The page fields must be those of the earlier page, and the next fields must
                // point at the start of the page we came from. With p = 1 the result is the first
                // page, so FirstPage must be set again.
                const TAreaSearchCursor& want = pages[p - 1].cursor;
                EXPECT_EQ(previous.cursor.PageBlock, want.PageBlock) << where;
                EXPECT_EQ(previous.cursor.PageNumber, want.PageNumber) << where;
                EXPECT_EQ(previous.cursor.PageOrdinal, want.PageOrdinal) << where;
                EXPECT_EQ(previous.cursor.NextBlock, pages[p].cursor.PageBlock) << where;
                EXPECT_EQ(previous.cursor.NextNumber, pages[p].cursor.PageNumber) << where;
                EXPECT_EQ(previous.cursor.NextOrdinal, pages[p].cursor.PageOrdinal) << where;
                EXPECT_EQ(previous.cursor.FirstPage, p == 1 ? 1 : 0) << where;
                EXPECT_EQ(previous.cursor.AreaEnded, 0) << where;
                // The page before, continued forward, is this page again.
                TAreaSearchRequest forward = request;
                // Shows that a cursor made by mode 2 can be carried on with mode 1, and not only
                // that its fields look right.
                forward.SearchMode = 1;
                const Page next = AreaDirectory::Search(forward, previous.cursor);
                EXPECT_EQ(std::memcmp(next.rows.data(), pages[p].rows.data(), next.rows.size() * sizeof(TAreaSearchRow)), 0)
                    << where;
            }
        }
    }
}

TEST_F(AreaSearch, APageOfNoRowsPointsAtTheFirstMatch) {
    const Condition c{"block", "13101001001"};
    // With room for no rows, the search still looks for the first match. It reports success and
    // leaves the next fields on that match, so a following mode 1 call starts there.
    const Page page = AreaDirectory::Search(dir.Request(c, 0), {});
    const auto expected = dir.Matching(c);
    EXPECT_EQ(page.code, zelmot::kOk);
    EXPECT_EQ(page.count, 0);
    EXPECT_EQ(page.cursor.AreaEnded, 0);
    EXPECT_EQ(static_cast<std::uint32_t>(page.cursor.NextNumber), expected[0].number);
    EXPECT_EQ(page.cursor.NextOrdinal, expected[0].ordinal);
}

TEST_F(AreaSearch, APageThatFillsWithTheAreasLastMatchIsTheLast) {
    // MaxCount equals the number of matches, so a full page alone does not show that more follows.
    // Prefecture 13 has other areas behind it in the master, while 47 runs to the end of the data,
    // so both ways of ending are covered.
    for (const auto& c : {Condition{"prefecture", "13"}, Condition{"last area of the master", "47"}}) {
        const auto expected = dir.Matching(c);
        const Page page = AreaDirectory::Search(dir.Request(c, static_cast<int>(expected.size())), {});
        EXPECT_EQ(page.code, zelmot::kOk) << c.label;
        EXPECT_EQ(page.count, static_cast<std::int32_t>(expected.size())) << c.label;
        EXPECT_EQ(page.cursor.AreaEnded, 1) << c.label;
    }
}

TEST_F(AreaSearch, AStaleCursorFindsNothingMore) {
    const Condition c{"prefecture", "14"};
    TAreaSearchRequest request = dir.Request(c, 5);
    request.SearchMode = 1;
    TAreaSearchCursor cursor{};
    cursor.NextBlock = 0;
    // The fixture's numbers start at 312000000, so no record can have this one. The search has to
    // end with nothing found instead of starting at some nearby record.
    cursor.NextNumber = 12345;  // no such record
    const Page page = AreaDirectory::Search(request, cursor);
    EXPECT_EQ(page.code, zelmot::kNotFound);
    EXPECT_EQ(page.cursor.AreaEnded, 1);
    // This cursor still has the number set above, because Search worked on a copy. A block before
    // the start of the file must give the same answer.
    cursor.NextBlock = -5;
    EXPECT_EQ(AreaDirectory::Search(request, cursor).code, zelmot::kNotFound);
}

// The house number of each row as the paging reads it: after the dictionary's names of the code.
zelmot::HouseKey TailKey(const std::string& address, const std::string& prefix) {
    // An address no longer than the names has no house number. This also keeps substr from
    // throwing when the prefix is the longer of the two.
    if (prefix.size() >= address.size()) return zelmot::HouseNumberKey("");
    // Counts bytes: both strings are CP932, and the caller must pass the prefix that the address
    // really begins with, since it is not compared here. At most 41 bytes after it are read.
    return zelmot::HouseNumberKey(std::string_view(address).substr(prefix.size(), 41));
}

TEST_F(AreaSearch, TheMasterOrdersHouseNumbersAsThePagingReadsThem) {
    const std::string prefix = Sjis("東京都千代田区丸の内一丁目");
    std::vector<zelmot::HouseKey> keys;
    for (const auto& x : dir.Rows())
        if (x.area == "13101001001") keys.push_back(TailKey(x.address, prefix));
    // Guards the test itself: with few keys the order would prove little.
    ASSERT_GT(keys.size(), 1000u);
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    // Codes are ordered as text, where letters follow digits. "13101A01001" therefore comes after
    // "13101003000" and before "13102001001".
    EXPECT_TRUE(std::is_sorted(dir.Rows().begin(), dir.Rows().end(),
                               [](const Expected& a, const Expected& b) { return a.area < b.area; }));
}

TEST_F(AreaSearch, HouseNumberPagingDeliversThePageWhereTheNumberBegins) {
    const std::string prefix = Sjis("東京都千代田区丸の内一丁目");
    const Condition c{"block", "13101001001"};
    const auto expected = dir.Matching(c);
    const int size = 20;
    // Chosen around the drawn range of 1 to 40 and 1 to 12: a number in the middle, the lowest,
    // the highest, and 99, which lies above them all and leads to the last page. The final one is
    // the first again in full-width characters.
    for (const std::string& house : {std::string("12-3"), std::string("1"), std::string("25-11"), std::string("40-12"),
                                     std::string("99"), Sjis("１２－３")}) {
        TAreaSearchRequest request = dir.Request(c, size);
        std::strcpy(request.HouseNo, house.c_str());
        const zelmot::HouseKey target = zelmot::HouseNumberKey(house);
        // The model: from the first page, on while the page is full, more follows and its last
        // address lies below the house number.
        std::size_t page = 0;
        while ((page + 1) * size < expected.size() && TailKey(expected[(page + 1) * size - 1].address, prefix) < target) ++page;
        const Page got = AreaDirectory::Search(request, {});
        ASSERT_EQ(got.code, zelmot::kOk) << house;
        ExpectRow(got.rows[0], expected[page * size], house + " first row");
        // The last page may hold fewer than 20 rows, as happens when the number asked for lies
        // above all addresses.
        const std::size_t rows = std::min<std::size_t>(size, expected.size() - page * size);
        EXPECT_EQ(got.count, static_cast<std::int32_t>(rows)) << house;
        for (std::size_t i = 0; i < rows; ++i) ExpectRow(got.rows[i], expected[page * size + i], house);
        EXPECT_EQ(got.cursor.FirstPage, page == 0 ? 1 : 0) << house;
        // The first fields keep pointing at the area's first match even when the page delivered
        // lies further on.
        EXPECT_EQ(static_cast<std::uint32_t>(got.cursor.FirstNumber), expected[0].number) << house;
        if (house == "12-3") {
            EXPECT_GT(page, 0u);
            // The page's last address reaches 12-3; the page before ends below it.
            EXPECT_GE(TailKey(Field(got.rows[size - 1].Address, 106), prefix), target);
            EXPECT_LT(TailKey(expected[page * size - 1].address, prefix), target);
        }
    }
    // Only an 11-character area pages by house number.
    Condition town{"town", "13101001"};
    TAreaSearchRequest request = dir.Request(town, size);
    std::strcpy(request.HouseNo, "30-1");
    const Page got = AreaDirectory::Search(request, {});
    // With eight characters the house number is ignored, so the search returns the first page from
    // the first match.
    EXPECT_EQ(got.cursor.FirstPage, 1);
    ExpectRow(got.rows[0], dir.Matching(town)[0], "town");
}

TEST_F(AreaSearch, ProgressIsReportedEveryIntervalAndStops) {
    // The callback is a plain function pointer, so the lambda cannot capture anything. Static
    // variables carry its state and must be reset before each use.
    static std::vector<std::pair<std::int32_t, std::int32_t>> calls;
    static int stopAt = 0;
    // Returns 0, which asks for a stop, on the call numbered stopAt. The entry is added first, so
    // the size is at least 1 and a stopAt of 0 means no stop.
    const TSearchProgressFunc progress = [](std::int32_t processed, std::int32_t found) -> std::int32_t {
        calls.emplace_back(processed, found);
        return static_cast<int>(calls.size()) == stopAt ? 0 : 1;
    };
    zelmot::AreaCall call;
    call.progress = progress;
    call.interval = 100;

    // A whole-country count examines every record once, and each report carries the matches among
    // the records examined so far: with reports at block ends, inside blocks and at every record.
    const Condition all{"whole country", "", 0, "", "", 1};
    std::int32_t count = 0;
    for (const std::int32_t interval : {100, 7, 1}) {
        call.interval = interval;
        calls.clear();
        stopAt = 0;
        EXPECT_EQ(zelmot::CountArea(dir.Request(all, 0), count, call), zelmot::kOk);
        EXPECT_EQ(count, static_cast<std::int32_t>(dir.Matching(all).size()));
        // Only full intervals are reported. With 10000 records and an interval of 7 that makes
        // 1428 calls, the last at record 9996, and the remaining four records bring no further
        // call.
        ASSERT_EQ(calls.size(), dir.Rows().size() / static_cast<std::size_t>(interval)) << interval;
        std::int32_t found = 0;
        std::size_t examined = 0;
        // Advances the model by one interval per report, keeping the running total. Masked and
        // filtered records raise the first number of a report but not the second.
        for (std::size_t i = 0; i < calls.size(); ++i) {
            for (; examined < static_cast<std::size_t>(interval) * (i + 1); ++examined)
                found += all.Matches(dir.Rows()[examined], dir.Masked()) ? 1 : 0;
            ASSERT_EQ(calls[i], std::make_pair(static_cast<std::int32_t>(examined), found)) << interval << " call " << i;
        }
    }
    call.interval = 100;

    // Stopped on the first call with interval 1: at most one row, the cursor's next fields and
    // AreaEnded as they came in.
    call.interval = 1;
    calls.clear();
    stopAt = 1;
    // Arbitrary values that a completed search would replace, so finding them again shows that a
    // stopped page leaves these fields alone.
    TAreaSearchCursor in{};
    in.NextBlock = 77;
    in.NextNumber = 88;
    in.AreaEnded = 5;
    const Page page = AreaDirectory::Search(dir.Request(all, 10), in, call);
    EXPECT_EQ(page.code, zelmot::kStopped);
    EXPECT_LE(page.count, 1);
    EXPECT_EQ(page.cursor.NextBlock, 77);
    EXPECT_EQ(page.cursor.NextNumber, 88);
    EXPECT_EQ(page.cursor.AreaEnded, 5);
    calls.clear();
    stopAt = 3;
    EXPECT_EQ(zelmot::CountArea(dir.Request(all, 0), count, call), zelmot::kStopped);
    // The scan must end at the very call that returned 0, without one more report.
    EXPECT_EQ(calls.size(), 3u);

    // Mode 1 passes over the records before the resume record, a block before it too, and counts
    // them.
    const Condition block{"block", "13101001001"};
    const auto pages = dir.AllPages(dir.Request(block, 50));
    ASSERT_GT(pages.size(), 2u);
    TAreaSearchRequest next = dir.Request(block, 50);
    next.SearchMode = 1;
    calls.clear();
    stopAt = 0;
    // This cursor continues at page 2. Moving its block back by one while keeping number and
    // ordinal makes the search start too early, so it has to pass over records until it meets the
    // resume record.
    TAreaSearchCursor early = pages[1].cursor;
    ASSERT_GT(early.NextBlock, 0);
    --early.NextBlock;
    const Page resumed = AreaDirectory::Search(next, early, call);
    EXPECT_EQ(resumed.code, zelmot::kOk);
    EXPECT_EQ(std::memcmp(resumed.rows.data(), pages[2].rows.data(), 50 * sizeof(TAreaSearchRow)), 0);
    // The interval is still 1, so 50 calls would cover the delivered rows alone; the additional
    // ones are the records passed over.
    EXPECT_GT(calls.size(), 50u);
    EXPECT_EQ(calls.front().second, 0) << "the first records are passed over";

    // Mode 2 reports nothing.
    next.SearchMode = 2;
    calls.clear();
    EXPECT_EQ(AreaDirectory::Search(next, pages[2].cursor, call).code, zelmot::kOk);
    EXPECT_TRUE(calls.empty());
}

// Stands in for the corp5 progress window.
class RecordingObserver : public zelmot::TAreaScanObserver {
public:
    void ScanStarted() override { ++started; }
    // Returns false on the record numbered stopAfter, which asks for a stop. The count is at least
    // 1 here, so the default of -1 never matches.
    bool RecordExamined(std::int32_t found, int prefecture) override {
        ++records;
        lastFound = found;
        // Adds a prefecture only when it differs from the last one. A scan in order lists each
        // once, while a jump back would show as a repeated entry.
        if (prefectures.empty() || prefectures.back() != prefecture) prefectures.push_back(prefecture);
        return records != stopAfter;
    }
    void ScanEnded() override { ++ended; }
    int started = 0, ended = 0, records = 0, stopAfter = -1;
    std::int32_t lastFound = 0;
    std::vector<int> prefectures;
};

TEST_F(AreaSearch, AWholeCountryScanOfACorp5CallIsObserved) {
    const Condition all{"whole country", ""};
    RecordingObserver observer;
    zelmot::AreaCall call;
    // The observer is used when this flag is set and the area is the whole country; the end of the
    // test checks each of the two conditions missing.
    call.showDialog = true;
    call.observer = &observer;
    std::int32_t count = 0;
    EXPECT_EQ(zelmot::CountArea(dir.Request(all, 0), count, call), zelmot::kOk);
    EXPECT_EQ(observer.started, 1);
    EXPECT_EQ(observer.ended, 1);
    EXPECT_EQ(observer.records, static_cast<int>(dir.Rows().size()));
    EXPECT_EQ(observer.lastFound, count);
    EXPECT_EQ(observer.prefectures, (std::vector<int>{1, 13, 14, 47}));

    // Stopped: a count gives 0, a page the rows so far with AreaEnded 1.
    RecordingObserver stopping;
    stopping.stopAfter = 30;
    call.observer = &stopping;
    // Preset so that the 0 expected below must have been written by the stopped count.
    count = -1;
    EXPECT_EQ(zelmot::CountArea(dir.Request(all, 0), count, call), zelmot::kStopped);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(stopping.ended, 1);
    RecordingObserver stoppingPage;
    stoppingPage.stopAfter = 30;
    call.observer = &stoppingPage;
    // Room for 100 rows, so the page cannot fill before the observer stops it at record 30.
    const Page page = AreaDirectory::Search(dir.Request(all, 100), {}, call);
    EXPECT_EQ(page.code, zelmot::kStopped);
    const auto& rows = dir.Rows();
    // The only filter that acts here is the mask, so the rows found are the first 30 records less
    // the masked ones. At least the very first record is masked.
    EXPECT_EQ(page.count, std::count_if(rows.begin(), rows.begin() + 30,
                                        [&](const Expected& x) { return !dir.Masked().count(x.number); }));
    EXPECT_EQ(page.cursor.AreaEnded, 1);
    for (int i = 0; i < page.count; ++i) ExpectRow(page.rows[static_cast<std::size_t>(i)], dir.Matching(all)[static_cast<std::size_t>(i)], "stopped");

    // An area, or a call that is no corp5 call, is not observed.
    RecordingObserver unused;
    // One observer serves both calls below, so a single check covers an area search with the flag
    // set and a whole-country search without it.
    call.observer = &unused;
    EXPECT_EQ(zelmot::CountArea(dir.Request(Condition{"prefecture", "13"}, 0), count, call), zelmot::kOk);
    call.showDialog = false;
    EXPECT_EQ(zelmot::CountArea(dir.Request(all, 0), count, call), zelmot::kOk);
    EXPECT_EQ(unused.started + unused.records, 0);
}

// Checks the bytes, padding included. The reference keeps an array's type, so passing the three
// rows checks all of them and not just the first.
template <typename T>
bool IsZero(const T& value) {
    const auto* p = reinterpret_cast<const unsigned char*>(&value);
    return std::all_of(p, p + sizeof value, [](unsigned char c) { return c == 0; });
}

// Through the built library: bad conditions, missing files, the fax files and the corp5 exports.
TEST_F(AreaSearch, TheExportsAnswerAsTheEngine) {
    const qv::testing::LoadedZelmot library;
    const auto search = library.Bind<CorpSearchAreaFunc>("corp_search_area");
    const auto searchFax = library.Bind<CorpSearchAreaFunc>("corp_search_area_fax");
    const auto countFax = library.Bind<CorpSearchAreaCountFunc>("corp_search_area_count_fax");
    const auto search5 = library.Bind<Corp5SearchAreaFunc>("corp5_search_area");
    const auto count5 = library.Bind<Corp5SearchAreaCountFunc>("corp5_search_area_count");

    const Condition all{"whole country", ""};
    // Each case changes one field of a request that is otherwise good, so the code returned can be
    // traced to that field. The lambdas capture nothing and so convert to the plain function
    // pointer in the struct.
    const struct {
        const char* label;
        void (*change)(TAreaSearchRequest&);
        std::int32_t code;
    } bad[] = {
        {"area of 3 characters", [](TAreaSearchRequest& r) { std::strcpy(r.AreaCode, "131"); }, zelmot::kInvalidRequest},
        {"marker 0", [](TAreaSearchRequest& r) { r.Marker = 0; }, zelmot::kInvalidRequest},
        {"mode 5", [](TAreaSearchRequest& r) { r.SearchMode = 5; }, zelmot::kInvalidRequest},
        {"month of 5", [](TAreaSearchRequest& r) { std::strcpy(r.PubTo, "20101"); }, zelmot::kInvalidRequest},
        {"form 9", [](TAreaSearchRequest& r) { r.CorpForm = 9; }, zelmot::kInvalidRequest},
        {"no data", [](TAreaSearchRequest& r) { std::strcpy(r.DataPath, "/nonexistent/"); }, zelmot::kAreaIndex1Error},
    };
    for (const auto& b : bad) {
        TAreaSearchRequest r = dir.Request(all, 3);
        b.change(r);
        TAreaSearchRow rows[3];
        // Filled with a value that is not zero, as are the count and the cursor, so the zeros
        // expected after a refused call must have come from the export itself.
        std::memset(rows, 0xAB, sizeof rows);
        std::int32_t count = 9;
        TAreaSearchCursor cursor;
        std::memset(&cursor, 0xAB, sizeof cursor);
        EXPECT_EQ(search(&r, rows, &count, &cursor, 10000, nullptr), b.code) << b.label;
        EXPECT_TRUE(IsZero(rows)) << b.label;
        EXPECT_TRUE(IsZero(cursor)) << b.label;
        EXPECT_EQ(count, 0) << b.label;
    }

    // The fax files hold the entries of kinds 1 and 2.
    const Condition faxKinds{"kinds 1 and 2", "", 0b0110};
    std::int32_t count = 0;
    TAreaSearchRequest r = dir.Request(all, 0);
    EXPECT_EQ(countFax(&r, &count, 10000, nullptr), zelmot::kOk);
    EXPECT_EQ(count, static_cast<std::int32_t>(dir.Matching(faxKinds).size()));
    r = dir.Request(Condition{"prefecture", "14"}, 4000);
    std::vector<TAreaSearchRow> rows(4000);
    TAreaSearchCursor cursor{};
    ASSERT_EQ(searchFax(&r, rows.data(), &count, &cursor, 10000, nullptr), zelmot::kOk);
    const auto fax14 = dir.Matching(Condition{"", "14", 0b0110});
    ASSERT_EQ(count, static_cast<std::int32_t>(fax14.size()));
    for (std::size_t i = 0; i < fax14.size(); ++i) ExpectRow(rows[i], fax14[i], "fax");

    // corp5 with an area: the same page as corp_search_area.
    r = dir.Request(Condition{"prefecture", "13"}, 30);
    std::vector<TAreaSearchRow> rows5(30);
    TAreaSearchCursor cursor5{};
    std::int32_t found5 = 0;
    // Here cursor still holds the values of the fax search, while cursor5 starts as zeros. That
    // both end equal shows that a new search in mode 0 does not let old values through.
    ASSERT_EQ(search(&r, rows.data(), &count, &cursor, 10000, nullptr), zelmot::kOk);
    ASSERT_EQ(search5(&r, rows5.data(), &found5, &cursor5), zelmot::kOk);
    EXPECT_EQ(found5, count);
    EXPECT_EQ(std::memcmp(rows5.data(), rows.data(), 30 * sizeof(TAreaSearchRow)), 0);
    EXPECT_EQ(std::memcmp(&cursor5, &cursor, sizeof cursor), 0);
    r = dir.Request(all, 0);
    EXPECT_EQ(count5(&r, &found5), zelmot::kOk);
    EXPECT_EQ(found5, static_cast<std::int32_t>(dir.Matching(all).size()));
}

TEST_F(AreaSearch, EachCategoryFolderHoldsItsEntries) {
    for (const int category : {13001, 18002}) {
        const std::string folder = dir.DataFolder() + std::to_string(category) + "/";
        std::set<std::string> files;
        for (const auto& f : std::filesystem::directory_iterator(folder)) files.insert(f.path().filename().string());
        // Exactly these names: unlike the main directory, a category folder has no fax files.
        EXPECT_EQ(files, (std::set<std::string>{"corpai1", "corpai2", "corpai3", "corpam"})) << category;

        std::vector<Expected> expected;
        for (std::size_t i = 0; i < dir.Rows().size(); ++i) {
            // Uses the shared index of rows and categories. Masked records are left out by hand,
            // since no Condition knows about categories.
            const auto& cats = dir.Categories()[i];
            if (std::find(cats.begin(), cats.end(), category) != cats.end() && !dir.Masked().count(dir.Rows()[i].number))
                expected.push_back(dir.Rows()[i]);
        }
        ASSERT_FALSE(expected.empty());
        TAreaSearchRequest r = dir.Request(Condition{"whole country", ""}, 100000);
        // Only the data path moves to the category's folder. The dictionary path stays, so the
        // same mask file applies.
        std::strcpy(r.DataPath, folder.c_str());
        const Page page = AreaDirectory::Search(r, {});
        ASSERT_EQ(page.count, static_cast<std::int32_t>(expected.size())) << category;
        for (std::size_t i = 0; i < expected.size(); ++i) ExpectRow(page.rows[i], expected[i], std::to_string(category));
    }
    // No entry was given this category, so the writer must not leave an empty folder for it.
    EXPECT_FALSE(std::filesystem::exists(dir.DataFolder() + "13002"));
}

// Row fields that would not hold their texts: a name of 62 characters with its affix, an address
// longer than the row's field. Each is cut at a character boundary and keeps its terminator.
TEST(AreaRows, LongTextsAreCutAtCharacterBoundaries) {
    qv::testing::ScratchDir data;
    std::string name;
    for (int i = 0; i < 62; ++i) name += Sjis("長");
    std::string address;
    for (int i = 0; i < 100; ++i) address += Sjis("町");
    std::string block;
    const std::uint8_t head[] = {0x12, 0x34, 0x56, 0x78, 0x13, 0x10, 0x10, 0x01, 0x00, 0x10, 0x01, 0x20, 0x10, 0x04};
    block.append(reinterpret_cast<const char*>(head), sizeof head);
    block += static_cast<char>(0);
    // The length bytes count two-byte characters, not bytes: 200 bytes of address are stored as
    // 100, and the 124 bytes of name as 62.
    block += static_cast<char>(address.size() / 2);
    block += address;
    block += static_cast<char>(name.size() / 2);
    block += name;
    // The master is read in whole blocks, so the single record is padded with zeros to a full one.
    // This has to come before the scrambling, which works on the whole block.
    block.resize(zelmot::kAreaBlockSize, '\0');
    zelmot::DescrambleAreaBlock(reinterpret_cast<std::uint8_t*>(block.data()));
    data.Write("corpam", block);
    std::string page(zelmot::kAreaIndexPageSize, '\0');
    // The master has one block, so one entry is enough, and the same page can serve as all three
    // index files.
    zelmot::EncodeIndexEntry("13101001001", reinterpret_cast<std::uint8_t*>(page.data()));
    data.Write("corpai1", page);
    data.Write("corpai2", page);
    data.Write("corpai3", page);

    const TSearchNameLists none = {"", ""};
    TAreaSearchRequest r{};
    r.Marker = 1;
    r.MaxCount = 1;
    r.AddAffix = 1;
    std::strcpy(r.DataPath, data.Folder().c_str());
    r.NameLists = &none;
    TAreaSearchRow row;
    // The bytes behind each cut text must be zeros written by the search, not ones that were there
    // before.
    std::memset(&row, 0xAB, sizeof row);
    std::int32_t count = 0;
    TAreaSearchCursor cursor{};
    ASSERT_EQ(zelmot::SearchAreaPage(r, std::span(&row, 1), count, cursor, {}), zelmot::kOk);
    // The affix takes 6 bytes and the name 124, together 130. The first 120 remain: three
    // characters of affix and 57 of the name.
    EXPECT_TRUE(FieldIs(row.Name, (Sjis("（株）") + name).substr(0, 120)));
    EXPECT_TRUE(FieldIs(row.Address, (Sjis("東京都") + address).substr(0, 104)));  // 105 would split a character
    EXPECT_TRUE(FieldIs(row.Tel, "0305419896"));
    EXPECT_TRUE(FieldIs(row.PubDate, "201004"));
}

TEST(AreaWriter, TheCommandLineTakesCategoriesAndTheDictionary) {
    qv::testing::ScratchDir dir;
    // The stream is a temporary, so it is closed at the end of the statement and the file is
    // complete before the command line reads it. The row with the higher house number comes first,
    // so the order of the results cannot come from the input.
    std::ofstream(dir.Path() / "in.tsv") << "tel\tarea\tmonth\tname\taddress\tcategory\tkind\n"
                                            "0312345678\t13101001001\t202401\t山田商事\t千代田区丸の内一丁目１０－１\t13001,18002\t1\n"
                                            "0312345679\t13101001001\t202401\t鈴木商事\t千代田区丸の内一丁目２－３\t\t0\n";
    qv::dictwriter::WriteAddressDictionary(dir.Path() / "dbmtad.dat", DictionaryPlaces());
    std::ostringstream out, err;
    const std::vector<std::string> args = {(dir.Path() / "in.tsv").string(), (dir.Path() / "data").string(), dir.Folder()};
    ASSERT_EQ(qv::dirwriter::RunCommandLine(args, out, err), 0) << err.str();
    // The first row has kind 1, so the fax master must exist as well. Its two categories, written
    // as one field with a comma, must each get a folder.
    for (const char* file : {"corpam", "corpfam", "13001/corpam", "18002/corpai3"})
        EXPECT_TRUE(std::filesystem::exists(dir.Path() / "data" / file)) << file;
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "data" / "13001" / "corpfam"));

    // 2-3 before 10-1 after the dictionary's names.
    const TSearchNameLists none = {"", ""};
    TAreaSearchRequest r{};
    r.Marker = 1;
    r.MaxCount = 2;
    std::strcpy(r.DataPath, (dir.Path() / "data/").c_str());
    r.NameLists = &none;
    TAreaSearchRow rows[2];
    std::int32_t count = 0;
    TAreaSearchCursor cursor{};
    ASSERT_EQ(zelmot::SearchAreaPage(r, rows, count, cursor, {}), zelmot::kOk);
    // House numbers are compared as numbers: 2 is below 10, although "10" would come first as
    // text.
    EXPECT_EQ(Field(rows[0].Tel, 16), "0312345679");
    EXPECT_EQ(Field(rows[1].Tel, 16), "0312345678");

    // Category 19001 is refused. The run has to return 1, name the column in its message and leave
    // no master behind.
    std::ofstream(dir.Path() / "bad.tsv") << "tel\tarea\tmonth\tname\tcategory\n0312345678\t13101001001\t202401\t山田\t19001\n";
    const std::vector<std::string> badArgs = {(dir.Path() / "bad.tsv").string(), (dir.Path() / "data2").string()};
    EXPECT_EQ(qv::dirwriter::RunCommandLine(badArgs, out, err), 1);
    EXPECT_NE(err.str().find("category"), std::string::npos) << err.str();
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "data2" / "corpam"));
}

}  // namespace
