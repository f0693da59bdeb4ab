/*
 * Converts the item values of one line of a text import into an address entry. BuildEntry fills a
 * whole new record, while ApplyToEntry changes an existing table row, writing the fields of
 * assigned items where the value differs. Both index the values by item number and share the
 * converters for numbers, addresses, choices and encrypted fields. A ValueTally goes through all
 * conversions of a line and collects how many values were cut and which were dropped. The order
 * counts: the joints' names must be settled before their honorifics, numbers and flags and before
 * the joint owner, and SupplementAddress needs the finished address.
 */
#include "dataexchange/textmodel/ImportConvert.h"

#include <charconv>
#include <cstdint>
#include <unordered_map>

#include "app/bookdata/AdrsCopyEngine.h"
#include "app/shared/AppSubText.h"
#include "platform/text/Cp932.h"
#include "platform/text/Cp932Wide.h"
#include "entry/saving/EntryControls.h"
#include "app/shared/FieldCipher.h"
#include "platform/text/SjisLiteral.h"
#include "platform/table/Table.h"
#include "dataexchange/textmodel/TelRewrite.h"
#include "platform/text/TrimBlanks.h"

namespace qv {

namespace {

using text::Sjis;

std::string Trim(std::string_view s) { return std::string(TrimBlanks(s)); }
std::string Digits(std::string_view s) { return ExtractNumChars(s, kNumDigits); }

// The digits the address table keeps of a number: Tel, Fax and the portables alike.
std::size_t StoredNumberDigits() {
    // Taken from the table definition, so that the counting of cuts follows the field's width if
    // that changes; looked up once.
    static const std::size_t digits = [] {
        const table::TableDef& adrs = AdrsTableDef();
        return static_cast<std::size_t>(adrs.fields[static_cast<std::size_t>(adrs.FieldIndex("Tel"))].width);
    }();
    return digits;
}

// The values of a line not stored as given: those a field's width cut, each counted once (by the
// conversion as it cuts it, or by the table as it stores it), and those dropped, by why.
class ValueTally {
public:
    // A value given (not blank) of which nothing is stored.
    void Dropped(std::string_view given, TDroppedValue why) {
        // A blank value isn't counted, so callers may report a value without testing it first.
        if (!TrimBlanks(given).empty()) ++dropped_[why];
    }
    // The digits of value, a value without any dropped.
    std::string DigitsOf(std::string_view value) {
        std::string digits = Digits(value);
        // A text such as "abc" counts as dropped here, a blank one doesn't. Callers that go on to
        // check the digits must not count an empty result again.
        if (digits.empty()) Dropped(value, TDroppedValue::NoDigits);
        return digits;
    }
    // value cut to width CP932 bytes, without splitting a character.
    std::string Bytes(std::string_view value, std::size_t width) {
        std::string kept = cp932::CutBytes(value, width);
        // May keep a byte less than width where a double-byte character would be halved; however
        // much is lost, it is one cut.
        if (kept.size() < value.size()) Cut();
        return kept;
    }
    // value cut to its first width characters (digits, hexadecimal).
    std::string Head(std::string value, std::size_t width) {
        if (value.size() <= width) return value;
        Cut();
        // Cuts by bytes, so it suits nothing but single-byte text.
        value.resize(width);
        return value;
    }
    // The digits of a number, for the rewrite of old numbers, which works on thirteen. The field
    // keeps fewer: a number longer than that is cut, here or as it is stored, whatever the case.
    std::string NumberDigits(std::string_view value) {
        std::string digits = DigitsOf(value);
        // Counted against the field's width although up to thirteen digits are handed on. The mark
        // left by Cut keeps Stored from counting the same number again when the table shortens it.
        if (digits.size() > StoredNumberDigits()) Cut();
        if (digits.size() > 13) digits.resize(13);
        return digits;
    }
    // A value as the table stored it (stored is what it keeps): a cut unless its conversion, just
    // before, counted one already. Ends the value.
    void Stored(std::string_view given, std::string_view stored) {
        if (stored.size() < given.size() && !valueCut_) ++count_;
        // Cleared for the next value. BuildEntry doesn't call Stored, so there the conversions
        // alone do the counting.
        valueCut_ = false;
    }
    int Count() const { return count_; }
    const TDroppedValues& Drops() const { return dropped_; }

private:
    void Cut() {
        ++count_;
        valueCut_ = true;
    }
    int count_ = 0;
    bool valueCut_ = false;  // the value now being converted was cut
    TDroppedValues dropped_;
};

// A word's CP932 spelling, made once: every line of an import asks for the same few.
const std::string& SjisWord(const char* utf8Literal) {
    // The key is the address of the literal, not its text, so pass nothing but strings that stay
    // in place unchanged. Being per thread, the map needs no lock, and the returned reference
    // stays valid as more words are added.
    thread_local std::unordered_map<const char*, std::string> words;
    auto [it, added] = words.try_emplace(utf8Literal);
    if (added) it->second = Sjis(utf8Literal);
    return it->second;
}

bool OneOf(std::string_view v, std::initializer_list<const char*> utf8Words) {
    if (v.empty()) return false;  // most columns of most lines
    for (const char* w : utf8Words)
        if (v == SjisWord(w)) return true;
    return false;
}

// For Tel and Fax, whose old numbers are rewritten as of now. The portables go through
// NumberDigits alone.
std::string TelNumber(std::string_view value, TDateTime now, ValueTally& cuts) {
    const std::string digits = cuts.NumberDigits(value);
    return digits.empty() ? digits : RewriteOldTelNumber(digits, now, 13);
}

// cut is a number of hexadecimal characters, not of characters of the name.
std::string WideHex(std::string_view value, std::size_t cut, ValueTally& cuts) {
    return cuts.Head(EncodeWideHex(cp932::ToWide(value)), cut);
}

std::string Cipher(std::string_view plain, const TImportContext& ctx) { return EncryptStr(plain, ctx.protectKey).substr(0, 34); }
// The digits are cut to 13 before they are encrypted, so the tally counts a loss of the plain
// number. The limit of 34 on the encrypted text isn't counted.
std::string MyNumberField(std::string_view value, const TImportContext& ctx, ValueTally& cuts) {
    return Cipher(cuts.Bytes(cuts.DigitsOf(value), 13), ctx);
}
// The plain text is cut to 60 bytes, on a character boundary, before encryption. The value isn't
// trimmed.
std::string ProtectMemoField(std::string_view value, const TImportContext& ctx, ValueTally& cuts) {
    return EncryptStr(cuts.Bytes(value, 60), ctx.protectKey).substr(0, 130);
}

// A tab in the file stands for a line break within the value. Breaks come between lines and none
// is added at the end, unlike in ImportMemoText.
std::string TabsToCrLf(std::string_view s) {
    std::string out;
    for (char c : s) {
        if (c == '\t') out += "\r\n";
        else out += c;
    }
    return out;
}

// Items 15 and 16.
std::int32_t Position(std::string_view value, ValueTally& tally) {
    const std::string v = Trim(value);
    if (v.empty() || v == "0") return 0;
    // Tested before parsing, so a longer text is dropped even if it isn't a number, while a
    // shorter one that isn't a number throws.
    if (v.size() > 10) {
        tally.Dropped(v, TDroppedValue::NotValid);
        return 0;
    }
    long long n = 0;
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
    // from_chars stops at the first character it can't use, so the end must be checked too: "35.5"
    // reads 35, stops at the point and throws.
    if (ec != std::errc() || end != v.data() + v.size())
        throw EImportValueError(Sjis("緯度経度が数値ではありません"));
    // No lower bound is needed: with ten characters the smallest value is -999999999, which fits
    // into 32 bits.
    if (n > 2147483647LL) {
        tally.Dropped(v, TDroppedValue::NotValid);
        return 0;
    }
    return static_cast<std::int32_t>(n);
}

// Item 77: the value read as hexadecimal.
std::int32_t SymbolColor(std::string_view value, ValueTally& tally) {
    const std::string v = Trim(value);
    std::uint32_t n = 0;
    if (v.empty()) return kDefaultSymbolColor;
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n, 16);
    // "FF" gives 255; "0xFF" is dropped, since reading stops at the x. Eight digits fill the 32
    // bits, so FFFFFFFF is accepted and becomes -1 as a signed number.
    if (v.size() > 8 || ec != std::errc() || end != v.data() + v.size()) {
        tally.Dropped(v, TDroppedValue::NotValid);
        return kDefaultSymbolColor;
    }
    return static_cast<std::int32_t>(n);
}

std::string SymbolMark(std::string_view value, ValueTally& tally) {
    const std::string v = Trim(value);
    for (const std::string& mark : SymbolMarks())
        if (v == mark) return v;
    // A blank value may get here as well; Dropped doesn't count it.
    tally.Dropped(v, TDroppedValue::NotAChoice);
    return {};
}

// The stored group is the position in groupNames, from 0. The comparison is exact, and the first
// of equal names wins.
std::optional<int> GroupIndex(std::string_view v, const TImportContext& ctx) {
    for (std::size_t i = 0; i < ctx.groupNames.size(); ++i)
        if (v == ctx.groupNames[i]) return static_cast<int>(i);
    return std::nullopt;
}

// Gives the sender's record number, not its position in the list.
std::optional<std::int32_t> SenderOf(std::string_view v, const TImportContext& ctx) {
    for (const TSenderItem& s : ctx.senders)
        if (s.Title == v) return s.RecNo;
    return std::nullopt;
}

// Item 4.
std::int32_t TelDiv(std::string_view value) { return OneOf(Trim(value), {"代表", "代表電話"}) ? 3 : 0; }

bool ValidMoment(int y, int mo, int d, int h, int mi, int s) {
    static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Hours, minutes and seconds have no lower test because Num makes no negative numbers out of
    // digits.
    if (y < 1 || y > 9999 || mo < 1 || mo > 12 || d < 1 || h > 23 || mi > 59 || s > 59) return false;
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    // February is decided by the leap year rule, so 2000 has a 29th and 1900 hasn't.
    return d <= (mo == 2 ? (leap ? 29 : 28) : kDays[mo - 1]);
}

// The text must hold digits alone, and pos must not lie past its end. Num("20240315", 4, 2) gives
// 3.
int Num(std::string_view digits, std::size_t pos, std::size_t len) {
    int n = 0;
    for (char c : digits.substr(pos, len)) n = n * 10 + (c - '0');
    return n;
}

// Items 78 and 79 as a moment; date has more than 7 digits, time at least 6.
std::optional<TDateTime> Moment(const std::string& date, const std::string& time) {
    // Digits beyond the eighth of the date and the sixth of the time are ignored.
    const int y = Num(date, 0, 4), mo = Num(date, 4, 2), d = Num(date, 6, 2);
    const int h = Num(time, 0, 2), mi = Num(time, 2, 2), s = Num(time, 4, 2);
    if (!ValidMoment(y, mo, d, h, mi, s)) return std::nullopt;
    return EncodeDateTime(y, mo, d, h, mi, s);
}

// Items 10-12: the address split over Tdfkn and Adrs1-Adrs3.
struct AddressParts {
    std::string tdfkn, adrs1, adrs2, adrs3;
    bool step2 = false, step3 = false;  // whether there was something for Adrs2 / Adrs3
};

// What doesn't fit one line moves to the front of the next. If 40 single-byte characters follow
// the prefecture in item 10, 32 stay in Adrs1 and 8 go ahead of item 11 in Adrs2. Excess of Adrs2
// goes on to Adrs3, and what doesn't fit there is cut and counted.
AddressParts SplitAddress(const TImportValues& v, ValueTally& cuts) {
    AddressParts a;
    std::string overflow;
    const std::string first = Trim(v[10]);
    if (!first.empty()) {
        std::string pref, rest;
        SplitPrefecture(first, pref, rest);
        a.tdfkn = cuts.Bytes(pref, 8);
        const auto parts = SplitText(rest, 2, kSplitAtByte, 32, "");
        a.adrs1 = parts[0];
        overflow = parts[1];
    }
    if (!Trim(v[11]).empty() || !overflow.empty()) {
        // Set for an overflow too, so that ApplyToEntry writes Adrs2 even when item 11 isn't
        // assigned.
        a.step2 = true;
        const auto parts = SplitText(overflow + v[11], 2, kSplitAtByte, 100, "");
        a.adrs2 = parts[0];
        overflow = parts[1];
    } else {
        overflow.clear();
    }
    if (!Trim(v[12]).empty() || !overflow.empty()) {
        a.step3 = true;
        a.adrs3 = cuts.Bytes(overflow + v[12], 116);
    }
    // The split keeps a cut line at its width with a blank where a double-byte character would
    // have been halved; the stored lines are trimmed as every address line is.
    for (std::string* line : {&a.adrs1, &a.adrs2, &a.adrs3}) *line = Trim(*line);
    return a;
}

// The joint that v names among the joint names (wide), 0 when none.
int JointNamed(std::u16string_view v, const std::array<std::u16string, 5>& joints) {
    static const std::u16string kRenmei = u"連名";
    static const char16_t kFullDigits[] = u"１２３４５";
    for (int n = 1; n <= 5; ++n) {
        // A joint without a name can't be meant, not even by its number: "2" gives 0 when the
        // second joint is empty.
        if (joints[std::size_t(n - 1)].empty()) continue;
        // Three spellings are accepted for joint 2: its name, 連名２ with a full-width digit, and a
        // half-width 2.
        if (v == joints[std::size_t(n - 1)] || v == kRenmei + kFullDigits[n - 1] ||
            v == std::u16string(1, static_cast<char16_t>(u'0' + n)))
            return n;
    }
    return 0;
}

// The words an item of choices reads, each with the value it stands for.
struct ChoiceWord {
    const char* utf8;
    int value;
};
using Choices = std::initializer_list<ChoiceWord>;
// 1 is a private person, 0 a company; BuildEntry's use of the company name follows the same
// meaning.
constexpr Choices kPrivCorpWords = {{"個人", 1}, {"1", 1}, {"会社", 0}, {"法人", 0}, {"0", 0}};
// The flag says that the name is not printed, so the word for printing stands for 0.
constexpr Choices kIgnoreNameWords = {{"印刷する", 0}, {"0", 0}, {"印刷しない", 1}, {"未印刷", 1}, {"1", 1}};
constexpr Choices kPrintFlagWords = {{"印刷", 1}, {"1", 1}, {"0", 0}};
constexpr Choices kPrintTargetWords = {{"指定なし", 0}, {"0", 0}, {"印刷対象", 1}, {"1", 1}, {"印刷除外", 2}, {"2", 2}};

// The value the word value (trimmed) stands for among words; nullopt for a blank value, and for
// any other word, which is dropped.
std::optional<int> Choice(std::string_view value, Choices words, ValueTally& tally) {
    // The caller decides what no value means: BuildEntry puts in a default, ApplyToEntry leaves
    // the field as it is.
    if (value.empty()) return std::nullopt;
    for (const ChoiceWord& w : words)
        if (value == SjisWord(w.utf8)) return w.value;
    tally.Dropped(value, TDroppedValue::NotAChoice);
    return std::nullopt;
}

// Update mode: print flags, true / false / no change (a word that is none of the flag's).
std::optional<bool> PrintFlag(std::string_view value, ValueTally& tally) {
    const std::string v = Trim(value);
    // A blank value clears the flag, whereas a blank given to Choice means no change.
    if (v.empty()) return false;
    if (const auto c = Choice(v, kPrintFlagWords, tally)) return *c != 0;
    return std::nullopt;
}

// The writes of update mode: each field only when the value differs.
class EntrySink {
public:
    EntrySink(table::Table& t, ValueTally& cuts) : t_(t), cuts_(cuts) {}
    // The table cuts a text to its field's width.
    void Text(std::string_view field, std::string_view v) {
        std::string stored = t_.GetString(field);
        if (stored != v) {
            t_.SetString(field, v);
            changed_ = true;
            // Read back because the table may have kept less than it was given.
            stored = t_.GetString(field);
        }
        // Called for an unchanged text as well: it ends the value, and without it a cut noted by
        // the conversion would hide a cut of the next one.
        cuts_.Stored(v, stored);
    }
    void Int(std::string_view field, std::int32_t v) {
        if (t_.GetInteger(field) != v) {
            t_.SetInteger(field, v);
            changed_ = true;
        }
    }
    void Bool(std::string_view field, bool v) {
        if (t_.GetBoolean(field) != v) {
            t_.SetBoolean(field, v);
            changed_ = true;
        }
    }
    void Moment(std::string_view field, TDateTime v) {
        if (t_.GetDateTime(field) != v) {
            t_.SetDateTime(field, v);
            changed_ = true;
        }
    }
    // Tells ApplyToEntry whether to give the entry a new update time.
    bool Changed() const { return changed_; }
    table::Table& T() { return t_; }

private:
    table::Table& t_;
    ValueTally& cuts_;
    bool changed_ = false;
};

// The plain texts: the item, the field and the add mode's own cut (update mode stores the trimmed
// value and lets the table cut it).
struct PlainText {
    int item;
    const char* field;
    std::size_t addCut;
};
// ApplyToEntry goes by the field name and BuildEntry by the item number through SetPlainText, so a
// new row needs a case there too.
constexpr PlainText kPlainTexts[] = {
    {13, "AdrsKana", 100}, {19, "CorpKanji", 112}, {20, "CorpKana", 80}, {21, "Dptmnt", 100},
    {22, "Post", 50},      {23, "EmployeeNo", 15}, {25, "NameKana", 25}, {26, "Honor", 10},
    {28, "URL", 128},      {29, "EMail1", 64},     {30, "EMail2", 64},
};

}  // namespace

std::string DroppedValueReason(TDroppedValue why) {
    switch (why) {
    case TDroppedValue::NoDigits: return Sjis("数字のない番号・日付");
    case TDroppedValue::NotFound: return Sjis("登録されていないグループ・差出人・連名の値");
    case TDroppedValue::NotAChoice: return Sjis("指定できる語でない値");
    case TDroppedValue::NotValid: return Sjis("範囲外の緯度経度・色・日時");
    }
    return {};
}

// Each line ends with a line break, the last one included: "a", tab, "b" becomes "a\r\nb\r\n". A
// blank value gives an empty text, not a lone line break.
std::string ImportMemoText(std::string_view value) {
    const std::string v = Trim(value);
    if (v.empty()) return {};
    std::string out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = v.find('\t', start);
        out.append(v, start, tab == std::string::npos ? std::string::npos : tab - start);
        out += "\r\n";
        if (tab == std::string::npos) break;
        start = tab + 1;
    }
    return out;
}

namespace {

// Splits at tabs as ImportMemoText does, but for the record, which takes a list of lines; nullopt
// stands for no memo.
TLineList MemoLines(std::string_view value) {
    const std::string v = Trim(value);
    if (v.empty()) return std::nullopt;
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = v.find('\t', start);
        lines.push_back(v.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) break;
        start = tab + 1;
    }
    return lines;
}

void SetPlainText(TAdrsRecord& r, int item, std::string_view v) {
    switch (item) {
    case 13: r.AdrsKana = v; break;
    case 19: r.CorpKanji = v; break;
    case 20: r.CorpKana = v; break;
    case 21: r.Dptmnt = v; break;
    case 22: r.Post = v; break;
    case 23: r.EmployeeNo = v; break;
    case 25: r.NameKana = v; break;
    case 26: r.Honor = v; break;
    case 28: r.URL = v; break;
    case 29: r.EMail1 = v; break;
    case 30: r.EMail2 = v; break;
    // An item without a case is passed over silently, so the cases must cover the items of
    // kPlainTexts.
    default: break;
    }
}

}  // namespace

// Doesn't ask what was assigned: a blank value just gives the field its default. r is emptied
// first, so nothing of its former content remains. cutValues and dropped may be null.
void BuildEntry(const TImportValues& v, const TImportContext& ctx, TAdrsRecord& r, int* cutValues, TDroppedValues* dropped) {
    ValueTally cuts;
    ClearAdrsRecord(r);
    {
        const std::string g = Trim(v[1]);
        const std::optional<int> group = GroupIndex(g, ctx);
        if (!group) cuts.Dropped(g, TDroppedValue::NotFound);
        // An unknown group is counted as dropped and the entry goes into group 0; a blank one goes
        // there uncounted.
        r.Group = group.value_or(0);
    }
    r.CustomCode = cuts.Bytes(Trim(v[2]), 20);
    r.Tel = TelNumber(v[3], ctx.now, cuts);
    r.TelDiv = TelDiv(v[4]);
    r.Fax = TelNumber(v[5], ctx.now, cuts);
    r.PubDate = cuts.Head(cuts.DigitsOf(v[6]), 8);
    r.Portable1 = cuts.NumberDigits(v[7]);
    r.Portable2 = cuts.NumberDigits(v[8]);
    r.Pos = cuts.Head(cuts.DigitsOf(v[9]), 7);
    const AddressParts a = SplitAddress(v, cuts);
    r.Tdfkn = a.tdfkn;
    r.Adrs1 = a.adrs1;
    r.Adrs2 = a.adrs2;
    r.Adrs3 = a.adrs3;
    r.JisCode = cuts.Bytes(Trim(v[14]), 5);
    r.Latitude = Position(v[15], cuts);
    r.Longitude = Position(v[16], cuts);
    // Without a usable word the entry counts as a private person, until the company name is looked
    // at further down.
    r.PrivCorp = Choice(Trim(v[17]), kPrivCorpWords, cuts).value_or(1) != 0;
    r.MyNumber = MyNumberField(v[18], ctx, cuts);
    for (const PlainText& p : kPlainTexts) SetPlainText(r, p.item, cuts.Bytes(Trim(v[std::size_t(p.item)]), p.addCut));
    r.NameKanji = WideHex(Trim(v[24]), 75, cuts);
    r.IgnoreName = Choice(Trim(v[27]), kIgnoreNameWords, cuts).value_or(0) != 0;
    std::array<std::u16string, 5> jointNames;
    for (std::size_t n = 0; n < 5; ++n) {
        r.Joint[n] = WideHex(v[31 + n], 55, cuts);
        const std::string name = Trim(v[31 + n]);
        // Kept for the joint owner below, which may be given by name.
        jointNames[n] = cp932::ToWide(name);
        if (name.empty()) {
            // A joint's honorific, number or print flag without the joint: nowhere to go.
            for (const std::size_t item : {36 + n, 41 + n, 48 + n}) cuts.Dropped(v[item], TDroppedValue::NotFound);
            // The fields that belong to the joint stay as ClearAdrsRecord left them.
            continue;
        }
        r.JointHonor[n] = cuts.Bytes(Trim(v[36 + n]), 10);
        r.JointMyNumber[n] = MyNumberField(v[41 + n], ctx, cuts);
        r.JointPrints[n] = Choice(Trim(v[48 + n]), kPrintFlagWords, cuts).value_or(0) != 0;
    }
    {
        const std::string owner = Trim(v[46]);
        // 0 stands for the entry's own person, named by a blank, the name from item 24, 本人 or "0".
        // Joints are 1 to 5, so a 0 from JointNamed means that nothing matched.
        if (owner.empty() || owner == Trim(v[24]) || OneOf(owner, {"本人"}) || owner == "0") {
            r.JointOwner = 0;
        } else {
            r.JointOwner = JointNamed(cp932::ToWide(owner), jointNames);
            if (r.JointOwner == 0) cuts.Dropped(owner, TDroppedValue::NotFound);
        }
    }
    r.JointPrint = Choice(Trim(v[47]), kPrintFlagWords, cuts).value_or(0) != 0;
    r.PrintTarget = Choice(Trim(v[53]), kPrintTargetWords, cuts).value_or(0);
    {
        const std::string sender = Trim(v[54]);
        const std::optional<std::int32_t> id = SenderOf(sender, ctx);
        if (!id) cuts.Dropped(sender, TDroppedValue::NotFound);
        r.Sender = id.value_or(0);
    }
    for (std::size_t n = 0; n < 8; ++n) r.Keyword[n] = cuts.Bytes(v[55 + n], 100);
    r.Note = MemoLines(v[63]);
    for (std::size_t n = 0; n < 10; ++n) r.ProtectMemo[n] = ProtectMemoField(v[64 + n], ctx, cuts);
    // Tabs are replaced before the cut, so each line break takes two of the 1000 bytes.
    r.ProtectNote = cuts.Bytes(TabsToCrLf(Trim(v[74])), 1000);
    r.ExtLink = MemoLines(v[75]);
    r.SymbolMark = SymbolMark(v[76], cuts);
    r.SymbolColor = SymbolColor(v[77], cuts);
    {
        const std::string date = Digits(v[78]);
        std::string time = Digits(v[79]);
        std::optional<TDateTime> when;
        if (date.size() > 7) {
            // A date without a time of its own is the start of its day.
            const bool noTime = time.size() < 6;
            if (noTime) time = "000000";
            when = Moment(date, time);
            // The time alone is reported here, because the date was used. This can't coincide with
            // the next case, so item 79 isn't counted twice.
            if (when && noTime) cuts.Dropped(v[79], TDroppedValue::NotValid);
        }
        // Without a valid moment both values are lost and the entry gets the time of the import,
        // without its milliseconds.
        if (!when)
            for (const std::size_t item : {78, 79}) cuts.Dropped(v[item], TDroppedValue::NotValid);
        r.AddDateTime = when ? *when : WithoutMilliseconds(ctx.now);
        r.UpdDateTime = ctx.now;
    }
    // Must follow the reading of item 17, which it overrides. A company name makes the entry a
    // company, unless setCorpNoName is on and a personal name is given as well. With priorityClass
    // a filled item 17 is left to stand, even if its word was dropped.
    if (ctx.options.setCorp && !Trim(v[19]).empty() && (!ctx.options.priorityClass || Trim(v[17]).empty()))
        r.PrivCorp = ctx.options.setCorpNoName ? !Trim(v[24]).empty() : false;
    if (!ctx.options.notAutoSupplement) SupplementAddress(ctx, r);
    // SupplementAddress may have put in texts of any length, so the three codes are brought to
    // their widths once more; this isn't counted, as it is no loss of a value from the file.
    r.Pos = cp932::CutBytes(r.Pos.str(), 7);
    r.JisCode = cp932::CutBytes(r.JisCode.str(), 5);
    r.KajoCode = cp932::CutBytes(r.KajoCode.str(), 6);
    if (cutValues) *cutValues = cuts.Count();
    if (dropped) *dropped = cuts.Drops();
}

void SupplementAddress(const TImportContext& ctx, TAdrsRecord& r) {
    const std::string address = Trim(Trim(r.Tdfkn.str()) + Trim(r.Adrs1.str()) + Trim(r.Adrs2.str()) + Trim(r.Adrs3.str()));
    // The lookup is optional: without a function for it the record stays as it is.
    if (address.empty() || !ctx.lookupAddress) return;
    const std::size_t p = Digits(r.Pos.str()).size();
    const std::size_t j = Digits(r.JisCode.str()).size();
    // Nothing to fill in when the postal code has its 7 digits, JisCode its 5 and both coordinates
    // are set; this saves the lookup.
    if (p == 7 && j == 5 && r.Latitude != 0 && r.Longitude != 0) return;
    const std::optional<TConAdrsResult> found = ctx.lookupAddress(address);
    if (!found) return;
    // The arrays of the result may be filled to the last byte without a terminating zero, so the
    // length is limited to their size.
    auto field = [](const char* s, std::size_t n) { return std::string(s, strnlen(s, n)); };
    if (p != 7) r.Pos = Digits(field(found->Pos, sizeof found->Pos));
    // KajoCode is replaced together with JisCode, so that both come from the same result.
    if (j != 5) {
        r.JisCode = Trim(field(found->JisCode, sizeof found->JisCode));
        r.KajoCode = Trim(field(found->KajoCode, sizeof found->KajoCode));
    }
    // 0 means missing. The pair is replaced even if one of the two was given, so that both
    // describe the same point.
    if (r.Latitude == 0 || r.Longitude == 0) {
        r.Latitude = found->Latitude;
        r.Longitude = found->Longitude;
    }
}

// Returns whether a field was written. Fields of unassigned items stay untouched, except for
// address lines reached by an overflow and the fields of a joint that has no name. cutValues and
// dropped may be null.
bool ApplyToEntry(const TImportValues& v, const ImportAssignment& assign, const TImportContext& ctx, table::Table& t,
                  int* cutValues, TDroppedValues* dropped) {
    ValueTally cuts;
    EntrySink s(t, cuts);
    auto has = [&](int item) { return assign.Assigned(item); };
    auto val = [&](int item) -> const std::string& { return v[std::size_t(item)]; };

    if (has(1)) {
        const std::string g = Trim(val(1));
        // A blank value sets group 0, while an unknown name leaves the entry's group and is
        // counted.
        if (g.empty()) s.Int("Group", 0);
        else if (const auto i = GroupIndex(g, ctx)) s.Int("Group", *i);
        else cuts.Dropped(g, TDroppedValue::NotFound);
    }
    if (has(2)) s.Text("CustomCode", Trim(val(2)));
    if (has(3)) s.Text("Tel", TelNumber(val(3), ctx.now, cuts));
    if (has(4)) s.Int("TelDiv", TelDiv(val(4)));
    if (has(5)) s.Text("Fax", TelNumber(val(5), ctx.now, cuts));
    if (has(6)) {
        const std::string d = cuts.DigitsOf(val(6));
        // "2024/03/15" gives 20240315 and stores 202403; "2024/3" has just five digits and is
        // dropped.
        const bool valid = d.size() > 5 && Num(d, 0, 4) >= 1 && Num(d, 4, 2) >= 1 && Num(d, 4, 2) <= 12;
        if (valid) s.Text("PubDate", d.substr(0, 6));
        else if (!d.empty()) cuts.Dropped(val(6), TDroppedValue::NotValid);
    }
    if (has(7)) s.Text("Portable1", cuts.NumberDigits(val(7)));
    if (has(8)) s.Text("Portable2", cuts.NumberDigits(val(8)));
    if (has(9)) s.Text("Pos", cuts.Head(cuts.DigitsOf(val(9)), 7));
    {
        const AddressParts a = SplitAddress(v, cuts);
        if (has(10)) {
            s.Text("Tdfkn", a.tdfkn);
            s.Text("Adrs1", a.adrs1);
        }
        // An assigned but blank item 11 empties Adrs2 unless item 10 spills over into it.
        if (has(11) || a.step2) s.Text("Adrs2", a.adrs2);
        if (has(12) || a.step3) s.Text("Adrs3", a.adrs3);
    }
    for (const PlainText& p : kPlainTexts)
        if (has(p.item)) s.Text(p.field, Trim(val(p.item)));
    if (has(14)) s.Text("JisCode", Trim(val(14)));
    if (has(15)) s.Int("Latitude", Position(val(15), cuts));
    if (has(16)) s.Int("Longitude", Position(val(16), cuts));
    if (has(17))
        if (const auto c = Choice(Trim(val(17)), kPrivCorpWords, cuts)) s.Bool("PrivCorp", *c != 0);
    if (has(18)) s.Text("MyNumber", MyNumberField(val(18), ctx, cuts));
    if (has(24)) s.Text("NameKanji", WideHex(Trim(val(24)), 75, cuts));
    if (has(27))
        if (const auto c = Choice(Trim(val(27)), kIgnoreNameWords, cuts)) s.Bool("IgnoreName", *c != 0);
    // Written before the loop below, which reads the names back from the table.
    for (int n = 1; n <= 5; ++n)
        if (has(30 + n)) s.Text(NumberedField("Joint", n), WideHex(Trim(val(30 + n)), 55, cuts));
    // The joints as they now stand decide what belongs to them.
    std::array<std::u16string, 5> joints;
    for (int n = 1; n <= 5; ++n) {
        // Read from the table, not from the line, so a joint that the file doesn't supply still
        // counts with its stored name.
        joints[std::size_t(n - 1)] = DecodeWideHex(TrimBlanks(t.GetString(NumberedField("Joint", n))));
        if (joints[std::size_t(n - 1)].empty()) {
            // A joint's honorific, number or print flag without the joint: nowhere to go.
            for (const int item : {35 + n, 40 + n, 47 + n})
                if (has(item)) cuts.Dropped(val(item), TDroppedValue::NotFound);
            // A joint without a name loses these fields even if their items aren't assigned.
            s.Text(NumberedField("JointHonor", n), "");
            s.Text(NumberedField("JointMyNumber", n), "");
            s.Bool(NumberedField("JointPrint", n), false);
            continue;
        }
        if (has(35 + n)) s.Text(NumberedField("JointHonor", n), Trim(val(35 + n)));
        if (has(40 + n)) s.Text(NumberedField("JointMyNumber", n), MyNumberField(val(40 + n), ctx, cuts));
        if (has(47 + n))
            if (const auto f = PrintFlag(val(47 + n), cuts)) s.Bool(NumberedField("JointPrint", n), *f);
    }
    if (has(46)) {
        const std::string owner = Trim(val(46));
        // A blank owner changes nothing here.
        if (!owner.empty()) {
            const std::u16string w = cp932::ToWide(owner);
            // Taken from the table after NameKanji was written above, so it is also right when the
            // file gives no name.
            const std::u16string name = DecodeWideHex(TrimBlanks(t.GetString("NameKanji")));
            if (w == name || OneOf(owner, {"本人"}) || owner == "0") s.Int("JointOwner", 0);
            else if (const int n = JointNamed(w, joints)) s.Int("JointOwner", n);
            else cuts.Dropped(owner, TDroppedValue::NotFound);
        }
    }
    if (has(47))
        if (const auto f = PrintFlag(val(47), cuts)) s.Bool("JointPrint", *f);
    if (has(53))
        if (const auto c = Choice(Trim(val(53)), kPrintTargetWords, cuts)) s.Int("PrintTarget", *c);
    if (has(54)) {
        const std::string sender = Trim(val(54));
        // As with the group, blank clears the sender and an unknown title leaves it.
        if (sender.empty()) s.Int("Sender", 0);
        else if (const auto id = SenderOf(sender, ctx)) s.Int("Sender", *id);
        else cuts.Dropped(sender, TDroppedValue::NotFound);
    }
    for (int n = 1; n <= 8; ++n)
        if (has(54 + n)) s.Text(NumberedField("Keyword", n), cuts.Bytes(Trim(val(54 + n)), 100));
    if (has(63)) s.Text("Note", ImportMemoText(val(63)));
    for (int n = 1; n <= 10; ++n)
        if (has(63 + n)) s.Text(NumberedField("ProtectMemo", n), ProtectMemoField(val(63 + n), ctx, cuts));
    if (has(74)) s.Text("ProtectNote", cuts.Bytes(TabsToCrLf(Trim(val(74))), 1000));
    if (has(75)) s.Text("ExtLink", ImportMemoText(val(75)));
    if (has(76)) s.Text("SymbolMark", SymbolMark(val(76), cuts));
    if (has(77)) s.Int("SymbolColor", SymbolColor(val(77), cuts));
    if (has(78) || has(79)) {
        // The moment of the entry is written only from a date and a time together.
        const std::string date = Digits(val(78)), time = Digits(val(79));
        std::optional<TDateTime> when;
        // There is no start of day in place of a missing time here: with one of the two missing or
        // too short, the entry keeps its moment and the assigned values count as dropped.
        if (has(78) && has(79) && date.size() > 7 && time.size() > 5) when = Moment(date, time);
        if (when) s.Moment("AddDateTime", *when);
        else
            for (const int item : {78, 79})
                if (has(item)) cuts.Dropped(val(item), TDroppedValue::NotValid);
    }
    // Handed out before the return, since values can be dropped or cut without any field changing.
    if (cutValues) *cutValues = cuts.Count();
    if (dropped) *dropped = cuts.Drops();
    // An entry whose fields already held the line's values keeps its old update time.
    if (!s.Changed()) return false;
    t.SetDateTime("UpdDateTime", ctx.now);
    return true;
}

}  // namespace qv
