// Files of narrow-down conditions, both in the data folder, binary, little-endian, with no
// signature or version.
//
// One item:
//   1      ItemNo (unsigned byte)
//   1      ValueKind (unsigned byte: 0 text, 1 list choice, 11 year-month range)
//   kind 0:  4 + L   text length L (signed 32-bit), then the L bytes of Text (CP932)
//   kind 1:  4       Value1 (signed 32-bit)
//   kind 11: 8       Value1, then Value2 (signed 32-bit each)
//   other kinds: nothing
//   1      Match (signed byte; -1 is the byte FF)
//   1      NotFlag (0 or 1)
// Fields that an item's kind does not store read back as 0 (an empty text).
//
// Search.lst, the list window's current condition:
//   1      item count N (unsigned)
//   ...    N items
//   1      AndAll (1 "すべて一致", 0 "いずれかが一致")
//
// Search.ptn, the narrow-down dialog's named patterns, in the order the dialog lists them:
//   1      pattern count P (unsigned)
//   per pattern:
//     1      name length (unsigned)
//     ...    the name (CP932)
//     1      item count N
//     ...    N items
//     1      AndAll
//
// Readers trust nothing: a negative text length, or any field that runs past the end of the file,
// is a short read. Search.lst with a short read gives no condition at all; Search.ptn keeps the
// patterns before the first one that is cut short. Writers build the whole file in memory and
// replace the old file atomically, so a failed save leaves the previous file as it was.
#include "app/books/NarrowDown.h"

#include <fstream>
#include <limits>

#include <QString>

#include "app/shared/AppSubMsgBox.h"
#include "app/shared/AppSubText.h"
#include "platform/text/Cp932.h"
#include "app/books/DBInfo.h"
#include "app/shared/FieldCipher.h"
#include "platform/text/MbcsSearch.h"
#include "platform/MessageBoxService.h"
#include "app/settings/Settings.h"
#include "platform/SilentAbort.h"
#include "platform/text/SjisLiteral.h"
#include "platform/tempfiles/TempFiles.h"

namespace fs = std::filesystem;

namespace qv {

namespace {

using text::Sjis;

// ---- the item table ----

// How the test reads an item's field.
enum class Read : std::uint8_t {
    Text,       // one text field, trimmed
    WideText,   // one text field, trimmed, compared as the characters it stands for (wide-hex or plain)
    Address,    // Tdfkn, Adrs1, Adrs2, Adrs3, each trimmed, joined
    MyNumber,   // deciphered, untrimmed; hidden from all but the administrator
    TelDiv,     // list "代表": TelDiv 3
    PrivCorp,   // list "個人", "会社"
    Symbol,     // list of the six marks, the field untrimmed
    YearMonth,  // PubDate as a number
};

struct FieldRow {
    const char* caption;  // UTF-8
    int inputType;
    int maxLength;
    Read read;
    EntryText field;
};

constexpr std::array<FieldRow, kAdrsFieldDefCount> kFieldRows = {{
    {"顧客コード", kInputFree, 20, Read::Text, EntryText::CustomCode},
    {"電話番号", kInputFree, 13, Read::Text, EntryText::Tel},
    {"代表電話", kInputList, 0, Read::TelDiv, EntryText::Tel},
    {"FAX番号", kInputFree, 13, Read::Text, EntryText::Fax},
    {"初期掲載年月", kInputYearMonth, 0, Read::YearMonth, EntryText::PubDate},
    {"携帯番号1", kInputFree, 13, Read::Text, EntryText::Portable1},
    {"携帯番号2", kInputFree, 13, Read::Text, EntryText::Portable2},
    {"〒", kInputFree, 8, Read::Text, EntryText::Pos},
    {"住所", kInputFree, 256, Read::Address, EntryText::Tdfkn},
    {"個人会社区分", kInputList, 0, Read::PrivCorp, EntryText::CustomCode},
    {"マイナンバー", kInputFree, 13, Read::MyNumber, EntryText::MyNumber},
    {"会社名", kInputFree, 112, Read::Text, EntryText::CorpKanji},
    {"部署", kInputHistory, 100, Read::Text, EntryText::Dptmnt},
    {"役職", kInputHistory, 50, Read::Text, EntryText::Post},
    {"従業員番号", kInputFree, 15, Read::Text, EntryText::EmployeeNo},
    {"名前", kInputFree, 15, Read::WideText, EntryText::NameKanji},
    {"URL", kInputFree, 128, Read::Text, EntryText::URL},
    {"メールアドレス1", kInputFree, 64, Read::Text, EntryText::EMail1},
    {"メールアドレス2", kInputFree, 64, Read::Text, EntryText::EMail2},
    {"連名1", kInputFree, 11, Read::WideText, EntryText::Joint1},
    {"連名2", kInputFree, 11, Read::WideText, EntryText::Joint2},
    {"連名3", kInputFree, 11, Read::WideText, EntryText::Joint3},
    {"連名4", kInputFree, 11, Read::WideText, EntryText::Joint4},
    {"連名5", kInputFree, 11, Read::WideText, EntryText::Joint5},
    {"キーワード1", kInputFree, 100, Read::Text, EntryText::Keyword1},
    {"キーワード2", kInputFree, 100, Read::Text, EntryText::Keyword2},
    {"キーワード3", kInputFree, 100, Read::Text, EntryText::Keyword3},
    {"キーワード4", kInputFree, 100, Read::Text, EntryText::Keyword4},
    {"キーワード5", kInputFree, 100, Read::Text, EntryText::Keyword5},
    {"キーワード6", kInputHistory, 100, Read::Text, EntryText::Keyword6},
    {"キーワード7", kInputHistory, 100, Read::Text, EntryText::Keyword7},
    {"キーワード8", kInputHistory, 100, Read::Text, EntryText::Keyword8},
    {"備考", kInputFree, 0, Read::Text, EntryText::Note},
    {"シンボルマーク", kInputList, 0, Read::Symbol, EntryText::SymbolMark},
}};

const std::array<TAdrsFieldDef, kAdrsFieldDefCount>& FieldDefs() {
    static const auto defs = [] {
        std::array<TAdrsFieldDef, kAdrsFieldDefCount> out;
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i] = TAdrsFieldDef{Sjis(kFieldRows[i].caption), kFieldRows[i].inputType, kFieldRows[i].maxLength};
        return out;
    }();
    return defs;
}

// ---- the test ----

bool StartsWith(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

bool EndsWith(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// A whole decimal number, as the year-month field is read: optional sign and digits only.
std::optional<long long> ParseDecimal(std::string_view s) {
    std::size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    if (i == s.size()) return std::nullopt;
    long long value = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') return std::nullopt;
        value = value * 10 + (s[i] - '0');
        if (value > std::numeric_limits<std::int32_t>::max() + 1LL) return std::nullopt;
    }
    return negative ? -value : value;
}

// ---- byte reading and writing ----

class Reader {
public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}

    bool Byte(std::uint8_t& out) {
        if (pos_ + 1 > bytes_.size()) return false;
        out = static_cast<std::uint8_t>(bytes_[pos_++]);
        return true;
    }
    bool Int32(std::int32_t& out) {
        if (pos_ + 4 > bytes_.size()) return false;
        std::uint32_t v = 0;
        for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<std::uint8_t>(bytes_[pos_ + static_cast<std::size_t>(i)]);
        pos_ += 4;
        out = static_cast<std::int32_t>(v);
        return true;
    }
    bool Bytes(std::size_t count, std::string& out) {
        if (count > bytes_.size() - pos_) return false;
        out.assign(bytes_.substr(pos_, count));
        pos_ += count;
        return true;
    }

private:
    std::string_view bytes_;
    std::size_t pos_ = 0;
};

void PutByte(std::string& out, std::uint8_t v) { out.push_back(static_cast<char>(v)); }

void PutInt32(std::string& out, std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
}

bool ReadItem(Reader& r, TNarrowDownItem& item) {
    item = TNarrowDownItem{};
    std::uint8_t itemNo = 0, kind = 0, match = 0, notFlag = 0;
    if (!r.Byte(itemNo) || !r.Byte(kind)) return false;
    item.ItemNo = itemNo;
    item.ValueKind = kind;
    switch (kind) {
        case kNarrowText: {
            std::int32_t length = 0;
            if (!r.Int32(length) || length < 0) return false;
            if (!r.Bytes(static_cast<std::size_t>(length), item.Text)) return false;
            break;
        }
        case kNarrowList:
            if (!r.Int32(item.Value1)) return false;
            break;
        case kNarrowYearMonth:
            if (!r.Int32(item.Value1) || !r.Int32(item.Value2)) return false;
            break;
        default:
            break;
    }
    if (!r.Byte(match) || !r.Byte(notFlag)) return false;
    item.Match = static_cast<std::int8_t>(match);
    item.NotFlag = notFlag != 0;
    return true;
}

bool WriteItem(std::string& out, const TNarrowDownItem& item) {
    PutByte(out, static_cast<std::uint8_t>(item.ItemNo));
    PutByte(out, static_cast<std::uint8_t>(item.ValueKind));
    switch (item.ValueKind) {
        case kNarrowText:
            if (item.Text.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) return false;
            PutInt32(out, static_cast<std::int32_t>(item.Text.size()));
            out += item.Text;
            break;
        case kNarrowList: PutInt32(out, item.Value1); break;
        case kNarrowYearMonth:
            PutInt32(out, item.Value1);
            PutInt32(out, item.Value2);
            break;
        default: break;
    }
    PutByte(out, static_cast<std::uint8_t>(static_cast<std::int8_t>(item.Match)));
    PutByte(out, item.NotFlag ? 1 : 0);
    return true;
}

bool ReadCondition(Reader& r, TNarrowDownCondition& condition) {
    condition.Clear();
    std::uint8_t count = 0, andAll = 0;
    if (!r.Byte(count)) return false;
    condition.Items.resize(count);
    for (auto& item : condition.Items)
        if (!ReadItem(r, item)) return false;
    if (!r.Byte(andAll)) return false;
    condition.AndAll = andAll != 0;
    return true;
}

bool WriteCondition(std::string& out, const TNarrowDownCondition& condition) {
    if (condition.Items.size() > 255) return false;
    PutByte(out, static_cast<std::uint8_t>(condition.Items.size()));
    for (const auto& item : condition.Items)
        if (!WriteItem(out, item)) return false;
    PutByte(out, condition.AndAll ? 1 : 0);
    return true;
}

// The whole file; nullopt when it does not exist or cannot be read. Condition files are small: one
// beyond 64 MiB is not one of ours.
std::optional<std::string> ReadWholeFile(const fs::path& file) {
    std::error_code ec;
    const auto size = fs::file_size(file, ec);
    if (ec || size > (64u << 20)) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes(static_cast<std::size_t>(size), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

bool WriteWholeFile(const fs::path& file, const std::string& bytes) { return tempfiles::ReplaceFile(file, bytes); }

// Writes bytes, or removes the file when there is nothing to keep; the message on failure.
bool SaveOrRemove(const fs::path& file, bool empty, const std::optional<std::string>& bytes, const char* failure) {
    bool ok = true;
    if (empty) {
        std::error_code ec;
        fs::remove(file, ec);
        ok = !ec;
    } else {
        ok = bytes && WriteWholeFile(file, *bytes);
    }
    if (!ok) ShowMsgBoxPos(nullptr, Sjis(failure), std::string(), MB_OK | MB_ICONERROR);
    return ok;
}

}  // namespace

// ---- the item table ----

const TAdrsFieldDef* AdrsFieldDef(int row) {
    if (row < 0 || row >= kAdrsFieldDefCount) return nullptr;
    return &FieldDefs()[static_cast<std::size_t>(row)];
}

int ValueKindOfRow(int row) {
    if (row < 0 || row >= kAdrsFieldDefCount) return -1;
    switch (kFieldRows[static_cast<std::size_t>(row)].inputType) {
        case kInputList: return kNarrowList;
        case kInputYearMonth: return kNarrowYearMonth;
        default: return kNarrowText;
    }
}

const std::vector<std::string>& AdrsFieldList(int row) {
    static const std::vector<std::string> none;
    static const std::vector<std::string> telDiv = {Sjis("代表")};
    static const std::vector<std::string> privCorp = {Sjis("個人"), Sjis("会社")};
    static const std::vector<std::string> symbols(SymbolMarks().begin(), SymbolMarks().end());
    switch (row) {
        case kFieldTelDiv: return telDiv;
        case kFieldPrivCorp: return privCorp;
        case kFieldSymbolMark: return symbols;
        default: return none;
    }
}

// ---- the test ----

TNarrowDownContext MakeNarrowDownContext(int viewGroup, const TNarrowDownCondition* condition, bool disableSearch) {
    TNarrowDownContext c;
    c.ViewGroup = viewGroup;
    c.Condition = condition;
    c.DisableSearch = disableSearch;
    c.MyNumberHidden = !G().gAdminPassword.empty() && !G().gAdminMode;
    c.ProtectKey = ProtectKey();
    return c;
}

namespace {

void AddNeedsOfRow(int itemNo, TFieldNeeds& needs) {
    if (itemNo < 0 || itemNo >= kAdrsFieldDefCount) return;
    const FieldRow& row = kFieldRows[static_cast<std::size_t>(itemNo)];
    switch (row.read) {
        case Read::Text:
        case Read::WideText:
        case Read::MyNumber:
        case Read::YearMonth:
        case Read::Symbol: needs.Add(row.field); break;
        case Read::Address:
            for (EntryText f : {EntryText::Tdfkn, EntryText::Adrs1, EntryText::Adrs2, EntryText::Adrs3}) needs.Add(f);
            break;
        case Read::TelDiv: needs.TelDiv = true; break;
        case Read::PrivCorp: needs.PrivCorp = true; break;
    }
}

}  // namespace

TFieldNeeds NeedsOf(const TNarrowDownCondition& condition) {
    TFieldNeeds needs;
    for (const auto& item : condition.Items) AddNeedsOfRow(item.ItemNo, needs);
    return needs;
}

TFieldNeeds EveryNarrowDownNeed() {
    TFieldNeeds needs;
    for (int row = 0; row < kAdrsFieldDefCount; ++row) AddNeedsOfRow(row, needs);
    return needs;
}

TNarrowDownMatcher::TNarrowDownMatcher(TNarrowDownContext context) : context_(std::move(context)) {}

bool TNarrowDownMatcher::InViewGroup(int viewGroup, std::int32_t group) {
    return viewGroup < 1 || group == viewGroup - 1;
}

bool TNarrowDownMatcher::ConditionApplies() const {
    const TNarrowDownCondition* c = context_.Condition;
    return c && !c->Items.empty() && !context_.DisableSearch;
}

bool TNarrowDownMatcher::AcceptsEvery() const { return context_.ViewGroup < 1 && !ConditionApplies(); }

bool TNarrowDownMatcher::Match(const TEntryView& entry) {
    if (!InViewGroup(context_.ViewGroup, entry.Group())) return false;
    if (!ConditionApplies()) return true;
    const TNarrowDownCondition* c = context_.Condition;
    // All items required: the first failing one decides; one sufficing: the first holding one.
    for (const auto& item : c->Items)
        if (MatchItem(item, entry) != c->AndAll) return !c->AndAll;
    return c->AndAll;
}

bool TNarrowDownMatcher::MatchText(const TNarrowDownItem& item, std::string_view field) const {
    if (item.Text.empty()) return field.empty();
    switch (item.Match) {
        case kMatchPrefix: return StartsWith(field, item.Text);
        case kMatchContains: return text::ContainsAtCharBoundary(field, item.Text);
        case kMatchSuffix: return EndsWith(field, item.Text);
        default: return false;
    }
}

// Names are stored either wide-hex or plain (both are legal stored forms, and older books hold
// plain text), so both sides are compared as the characters they stand for. Wide characters make
// every test land on whole characters.
bool TNarrowDownMatcher::MatchWideText(const TNarrowDownItem& item, std::string_view field) const {
    const std::u16string typed = DecodeWideHex(item.Text);
    const std::u16string stored = DecodeWideHex(field);
    const std::u16string_view s(stored);
    if (typed.empty()) return s.empty();
    switch (item.Match) {
        case kMatchPrefix: return s.starts_with(typed);
        case kMatchContains: return s.find(typed) != std::u16string_view::npos;
        case kMatchSuffix: return s.ends_with(typed);
        default: return false;
    }
}

bool TNarrowDownMatcher::MatchItem(const TNarrowDownItem& item, const TEntryView& entry) {
    if (item.ItemNo < 0 || item.ItemNo >= kAdrsFieldDefCount || item.ValueKind != ValueKindOfRow(item.ItemNo))
        return false;
    const FieldRow& row = kFieldRows[static_cast<std::size_t>(item.ItemNo)];
    bool r = false;
    switch (row.read) {
        case Read::Text: return MatchText(item, TrimBlanks(entry.Text(row.field)));
        case Read::WideText: return MatchWideText(item, TrimBlanks(entry.Text(row.field)));
        case Read::Address:
            joined_.clear();
            for (EntryText f : {EntryText::Tdfkn, EntryText::Adrs1, EntryText::Adrs2, EntryText::Adrs3})
                joined_ += TrimBlanks(entry.Text(f));
            return MatchText(item, joined_);
        case Read::MyNumber: {
            if (context_.MyNumberHidden) return false;
            std::string plain;
            try {
                plain = DecryptStr(entry.Text(EntryText::MyNumber), context_.ProtectKey);
            } catch (const SilentAbort&) {
                return false;
            } catch (const EAESError&) {
                return false;
            }
            return MatchText(item, plain);
        }
        case Read::YearMonth: {
            const auto value = ParseDecimal(TrimBlanks(entry.Text(EntryText::PubDate)));
            return value && item.Value1 <= *value && *value <= item.Value2;
        }
        case Read::TelDiv: r = entry.TelDiv() == 3 ? item.Value1 == 0 : item.Value1 == 1; break;
        case Read::PrivCorp: r = entry.PrivCorp() ? item.Value1 == 0 : item.Value1 == 1; break;
        case Read::Symbol:
            r = item.Value1 >= 0 && item.Value1 < static_cast<std::int32_t>(SymbolMarks().size()) &&
                entry.Text(EntryText::SymbolMark) == SymbolMarks()[static_cast<std::size_t>(item.Value1)];
            break;
    }
    return item.NotFlag ? !r : r;
}

// ---- files ----

std::optional<std::string> EncodeSearchList(const TNarrowDownCondition& condition) {
    std::string out;
    if (!WriteCondition(out, condition)) return std::nullopt;
    return out;
}

std::optional<TNarrowDownCondition> DecodeSearchList(std::string_view bytes) {
    Reader r(bytes);
    TNarrowDownCondition condition;
    if (!ReadCondition(r, condition)) return std::nullopt;
    return condition;
}

std::optional<std::string> EncodePatterns(const std::vector<TNarrowDownPattern>& patterns) {
    if (patterns.size() > 255) return std::nullopt;
    std::string out;
    PutByte(out, static_cast<std::uint8_t>(patterns.size()));
    for (const auto& p : patterns) {
        if (p.Name.size() > 255) return std::nullopt;
        PutByte(out, static_cast<std::uint8_t>(p.Name.size()));
        out += p.Name;
        if (!WriteCondition(out, p.Condition)) return std::nullopt;
    }
    return out;
}

std::vector<TNarrowDownPattern> DecodePatterns(std::string_view bytes) {
    Reader r(bytes);
    std::vector<TNarrowDownPattern> patterns;
    std::uint8_t count = 0;
    if (!r.Byte(count)) return patterns;
    for (int i = 0; i < count; ++i) {
        TNarrowDownPattern p;
        std::uint8_t nameLength = 0;
        if (!r.Byte(nameLength) || !r.Bytes(nameLength, p.Name)) break;
        if (!ReadCondition(r, p.Condition)) break;
        patterns.push_back(std::move(p));
    }
    return patterns;
}

bool LoadSearchList(const fs::path& file, TNarrowDownCondition& condition) {
    condition.Clear();
    const auto bytes = ReadWholeFile(file);
    if (!bytes) return false;
    auto read = DecodeSearchList(*bytes);
    if (!read) return false;
    condition = std::move(*read);
    return true;
}

bool SaveSearchList(const fs::path& file, const TNarrowDownCondition& condition) {
    return SaveOrRemove(file, condition.Items.empty(), EncodeSearchList(condition),
                        "絞り込み条件が保存できませんでした  ");
}

std::vector<TNarrowDownPattern> LoadPatterns(const fs::path& file) {
    const auto bytes = ReadWholeFile(file);
    return bytes ? DecodePatterns(*bytes) : std::vector<TNarrowDownPattern>{};
}

bool SavePatterns(const fs::path& file, const std::vector<TNarrowDownPattern>& patterns) {
    return SaveOrRemove(file, patterns.empty(), EncodePatterns(patterns), "パターンが保存できませんでした  ");
}

}  // namespace qv
