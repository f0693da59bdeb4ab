/*
 * Keeps the search conditions of a form in memory and turns them into and out of a small binary
 * file. Load reads the file's bytes, ReadShc parses them through Reader and ReadEntry, and the
 * first entry becomes the current conditions. AddCurrent, Delete and ApplyHistoryLimit change the
 * list and end in Save, which runs WriteShc and replaces the whole file. ReadEntry and WriteEntry
 * must agree on field order and widths, since the format has no tags or separators. Load comes
 * first: it discards the list and the current conditions held in memory.
 */
#include "search/conditions/SearchCond.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <optional>

#include <QString>

#include <unistd.h>

#include "app/shared/AppSubMsgBox.h"
#include "platform/text/Cp932.h"
#include "platform/tempfiles/FdIo.h"
#include "platform/FileOpen.h"
#include "app/settings/Settings.h"
#include "platform/tempfiles/TempFiles.h"

namespace qv {
namespace {

// One byte more than each text field for its length, and four per integer: 35 for the name, 16 for
// four integers, 9 + 9 for the two periods, 16 for four integers, 85 in all. A field added to an
// entry must be added here too, because ReadShc divides by this size.
constexpr std::size_t kEntryFixedBytes = 85;    // up to the codes
constexpr std::size_t kCategoryTailBytes = 8;   // MainCode, SubCode
// A conditions file holds a few dozen entries; one far beyond that is not ours.
constexpr std::size_t kMaxFileBytes = 16u << 20;

// Apart from 0, which means no codes in the file, the kind is also the number of digits in each
// code.
bool IsCodeKind(int kind) { return kind == 0 || kind == 2 || kind == 5 || kind == 8; }

// Low byte first, whatever the machine's own order. The shifts work on the unsigned value, so
// negative numbers keep their bit pattern: -1 becomes four FF bytes.
void PutInt(std::string& out, std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
}

// A short string: one length byte and size bytes, cut without splitting a character.
void PutShortString(std::string& out, std::string_view s, std::size_t size) {
    // The field always takes size + 1 bytes. With size 8, "202401" gives the byte 6, the six
    // digits and two zeros.
    const std::size_t n = cp932::CutLength(s, size);
    out.push_back(static_cast<char>(n));
    out.append(s.substr(0, n));
    out.append(size - n, '\0');
}

// A cursor over bytes it does not own, so they must outlive it. Each read checks what is left
// before touching the data. A failed read may already have moved pos_ or changed its output, so
// the caller must give up on the entry.
class Reader {
public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}
    std::size_t Left() const { return bytes_.size() - pos_; }
    bool Int(int& v) {
        if (Left() < 4) return false;
        std::uint32_t u = 0;
        // Without the cast to unsigned char, a byte of 0x80 or more could be sign-extended and set
        // all the higher bits.
        for (int i = 0; i < 4; ++i) u |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes_[pos_ + i])) << (8 * i);
        pos_ += 4;
        v = static_cast<std::int32_t>(u);
        return true;
    }
    // A short string of size bytes; a length beyond the field or text that is not CP932 is damage.
    bool ShortString(std::string& s, std::size_t size) {
        if (Left() < size + 1) return false;
        const std::size_t n = static_cast<unsigned char>(bytes_[pos_]);
        if (n > size) return false;
        s.assign(bytes_.substr(pos_ + 1, n));
        // Moves past the padding as well, however short the text is, so the next field starts at
        // its fixed place.
        pos_ += size + 1;
        return cp932::IsValid(s);
    }

private:
    std::string_view bytes_;
    std::size_t pos_ = 0;
};

// True for an empty string; ReadEntry rules that out with its own length check.
bool IsDigits(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<TSearchConditionEntry> ReadEntry(Reader& in, ShcLayout layout) {
    TSearchConditionEntry e;
    if (!in.ShortString(e.Name, TSearchConditionEntry::kNameBytes) || !in.Int(e.MatchKind) || !in.Int(e.Reserved) ||
        !in.Int(e.TelKindMask) || !in.Int(e.CorpForm) || !in.ShortString(e.PubFrom, TSearchConditionEntry::kPubBytes) ||
        !in.ShortString(e.PubTo, TSearchConditionEntry::kPubBytes) || !in.Int(e.PageSize) || !in.Int(e.AreaChoice) ||
        !in.Int(e.CodeCount) || !in.Int(e.CodeKind))
        return std::nullopt;
    if (e.CodeCount <= 0 || !IsCodeKind(e.CodeKind)) return std::nullopt;
    if (e.CodeKind == 0) {
        // Kind 0 has no code bytes in the file, so whatever count was stored, the entry gets one
        // empty code and a count of 1 to match.
        e.CodeCount = 1;
        e.Codes.assign(1, std::string());
    } else {
        // Dividing what is left avoids a product that could overflow. For kind 5 each code takes 6
        // bytes, so with 60 bytes left a count of 11 is refused.
        const auto k = static_cast<std::size_t>(e.CodeKind);
        // The count is checked against what the file still holds before anything is allocated.
        if (static_cast<std::size_t>(e.CodeCount) > in.Left() / (k + 1)) return std::nullopt;
        e.Codes.reserve(static_cast<std::size_t>(e.CodeCount));
        for (int i = 0; i < e.CodeCount; ++i) {
            std::string code;
            if (!in.ShortString(code, k) || code.size() != k || !IsDigits(code)) return std::nullopt;
            e.Codes.push_back(std::move(code));
        }
    }
    if (layout == ShcLayout::Category && (!in.Int(e.MainCode) || !in.Int(e.SubCode))) return std::nullopt;
    return e;
}

void WriteEntry(std::string& out, const TSearchConditionEntry& e, ShcLayout layout) {
    PutShortString(out, e.Name, TSearchConditionEntry::kNameBytes);
    PutInt(out, e.MatchKind);
    PutInt(out, e.Reserved);
    PutInt(out, e.TelKindMask);
    PutInt(out, e.CorpForm);
    PutShortString(out, e.PubFrom, TSearchConditionEntry::kPubBytes);
    PutShortString(out, e.PubTo, TSearchConditionEntry::kPubBytes);
    PutInt(out, e.PageSize);
    PutInt(out, e.AreaChoice);
    PutInt(out, e.CodeCount);
    PutInt(out, e.CodeKind);
    if (e.CodeKind == 2 || e.CodeKind == 5 || e.CodeKind == 8) {
        const auto k = static_cast<std::size_t>(e.CodeKind);
        // Writes exactly CodeCount fields, padding with empty ones if Codes is shorter, so that
        // the next entry starts where the stored count says it does.
        for (int i = 0; i < e.CodeCount; ++i) {
            const std::string code = static_cast<std::size_t>(i) < e.Codes.size() ? e.Codes[static_cast<std::size_t>(i)] : std::string();
            PutShortString(out, code, k);
        }
    }
    if (layout == ShcLayout::Category) {
        PutInt(out, e.MainCode);
        PutInt(out, e.SubCode);
    }
}

bool SameNoCase(std::string_view a, std::string_view b) { return cp932::CompareBytesNoCase(a, b) == 0; }

// The whole file: Missing, Unreadable, or Opened with the bytes.
ReadOpen ReadFile(const std::filesystem::path& file, std::string& bytes) {
    int fd = -1;
    const ReadOpen opened = OpenRegularForReading(file, fd);
    if (opened != ReadOpen::Opened) return opened;
    const bool read = ReadChunks(fd, [&](std::string_view chunk) {
        bytes.append(chunk);
        return bytes.size() <= kMaxFileBytes;  // the entries it needs lie at the front
    });
    ::close(fd);
    return read ? ReadOpen::Opened : ReadOpen::Unreadable;
}

}  // namespace

std::filesystem::path ConditionFilePath(ShcLayout layout) {
    return std::filesystem::path(G().gDataPath) / (layout == ShcLayout::Category ? "Ctgry.shc" : "NmAd.shc");
}

// Sets the count from the list itself, so the two agree when the entry is written.
void TSearchConditionEntry::SetArea(int areaChoice, const std::vector<std::string>& codes, int codeKind) {
    AreaChoice = areaChoice;
    Codes = codes;
    CodeKind = codeKind;
    CodeCount = static_cast<int>(codes.size());
}

// Reserved never counts. MatchKind counts only for the name and address layout, MainCode and
// SubCode only for the category one.
bool SameConditions(const TSearchConditionEntry& saved, const TSearchConditionEntry& current, ShcLayout layout) {
    if (!SameNoCase(saved.Name, current.Name) || saved.TelKindMask != current.TelKindMask ||
        saved.CorpForm != current.CorpForm || !SameNoCase(saved.PubFrom, current.PubFrom) ||
        !SameNoCase(saved.PubTo, current.PubTo) || saved.PageSize != current.PageSize ||
        saved.CodeCount != current.CodeCount || saved.CodeKind != current.CodeKind || saved.AreaChoice != current.AreaChoice)
        return false;
    // Keeps saved.Codes[i] below in range. Extra saved codes do not matter here, as CodeCount has
    // already been compared.
    if (saved.Codes.size() < current.Codes.size()) return false;
    for (std::size_t i = 0; i < current.Codes.size(); ++i)
        if (!SameNoCase(saved.Codes[i], current.Codes[i])) return false;
    if (layout == ShcLayout::Category) return saved.MainCode == current.MainCode && saved.SubCode == current.SubCode;
    return saved.MatchKind == current.MatchKind;
}

std::string WriteShc(const std::vector<const TSearchConditionEntry*>& entries, ShcLayout layout) {
    std::string out;
    PutInt(out, static_cast<std::int32_t>(entries.size()));
    for (const TSearchConditionEntry* e : entries) WriteEntry(out, *e, layout);
    return out;
}

std::vector<TSearchConditionEntry> ReadShc(std::string_view bytes, ShcLayout layout, std::size_t maxEntries) {
    std::vector<TSearchConditionEntry> entries;
    Reader in(bytes);
    int count = 0;
    if (!in.Int(count)) return entries;
    // Each entry takes at least its fixed fields: a count beyond that is never trusted for a size.
    const std::size_t perEntry = kEntryFixedBytes + (layout == ShcLayout::Category ? kCategoryTailBytes : 0);
    // With 200 bytes left in the category layout, at 93 bytes an entry, at most 2 entries fit,
    // even if the header claims 1000.
    const std::size_t fits = in.Left() / perEntry;
    const std::size_t wanted = count > 0 ? std::min({static_cast<std::size_t>(count), maxEntries, fits}) : 0;
    entries.reserve(wanted);
    while (entries.size() < wanted) {
        auto e = ReadEntry(in, layout);
        // Entries vary in length with their codes, so after a damaged one there is no telling
        // where the next begins.
        if (!e) break;
        entries.push_back(std::move(*e));
    }
    return entries;
}

// Does not clear unreadable_: after one failed read, this object's Save keeps refusing, even if a
// later Load succeeds.
void SearchConditionHistory::Load(int hisCount) {
    saved_.clear();
    chosen_ = -1;
    current_ = TSearchConditionEntry{};
    std::string bytes;
    const ReadOpen opened = ReadFile(file_, bytes);
    if (opened == ReadOpen::Unreadable) {
        // Reported once; the file is kept as it is for the rest of the run.
        unreadable_ = true;
        ShowReadFailed(file_);
        return;
    }
    if (opened != ReadOpen::Opened) return;
    // Asks for one entry even with the history off, since the current conditions are restored from
    // it.
    auto entries = ReadShc(bytes, layout_, static_cast<std::size_t>(std::max(hisCount, 1)));
    if (entries.empty()) return;
    // Copied before the list is moved away on the next line.
    current_ = entries.front();
    if (hisCount > 0) saved_ = std::move(entries);
}

bool SearchConditionHistory::Save(QWidget* owner) const {
    if (unreadable_) return false;
    // The saved entries as they are; the conditions in force stand in for an empty list, so that
    // the last search comes back at the next start even without a history.
    std::vector<const TSearchConditionEntry*> entries;
    // Only pointers are gathered; they hold because saved_ does not change before WriteShc
    // returns.
    for (const auto& e : saved_) entries.push_back(&e);
    if (entries.empty()) entries.push_back(&current_);
    const std::string bytes = WriteShc(entries, layout_);
    const bool ok = tempfiles::ReplaceFile(file_, bytes);
    if (!ok) ShowSaveFailed(owner, file_);
    return ok;
}

void SearchConditionHistory::AddCurrent(TSearchConditionEntry entry, int hisCount, QWidget* owner) {
    // Cut before the comparison below: saved names were cut the same way, so an overlong name
    // would otherwise never match its own earlier entry.
    entry.Name = cp932::CutBytes(entry.Name, TSearchConditionEntry::kNameBytes);
    entry.Reserved = 1;
    current_ = std::move(entry);
    if (hisCount > 0) {
        const auto found = std::find_if(saved_.begin(), saved_.end(),
                                        [this](const TSearchConditionEntry& s) { return SameConditions(s, current_, layout_); });
        if (found != saved_.end()) {
            // Moves the match to the front and shifts those before it back by one: A B C D with C
            // found becomes C A B D. The saved entry itself stays, so a name differing only in
            // case keeps its earlier spelling.
            std::rotate(saved_.begin(), found, found + 1);
        } else {
            saved_.insert(saved_.begin(), current_);
            // One insertion needs one removal, and the last entry is the oldest. Shortening a list
            // to a lowered limit is left to ApplyHistoryLimit.
            if (saved_.size() > static_cast<std::size_t>(hisCount)) saved_.pop_back();
        }
        chosen_ = 0;
    }
    Save(owner);
}

// Leaves current_ and the file alone. The pointer leads into saved_, so it must not be used after
// a call that changes the list.
const TSearchConditionEntry* SearchConditionHistory::Choose(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= saved_.size()) return nullptr;
    chosen_ = index;
    return &saved_[static_cast<std::size_t>(index)];
}

bool SearchConditionHistory::Delete(int index, QWidget* owner) {
    if (index < 0 || static_cast<std::size_t>(index) >= saved_.size()) return false;
    saved_.erase(saved_.begin() + index);
    // chosen_ is an index, not tied to an entry: with 2 chosen out of three, a deletion leaves two
    // entries and resets it to -1.
    if (chosen_ >= static_cast<int>(saved_.size())) chosen_ = -1;
    Save(owner);
    return true;
}

void SearchConditionHistory::ApplyHistoryLimit(int hisCount, QWidget* owner) {
    const std::size_t limit = static_cast<std::size_t>(std::max(hisCount, 0));
    // Drops from the end, the oldest first. A limit of 0 or less empties the list, and Save then
    // writes current_ alone.
    if (saved_.size() > limit) saved_.resize(limit);
    if (chosen_ >= static_cast<int>(saved_.size())) chosen_ = -1;
    Save(owner);
}

// A name's position is the index that Choose and Delete expect, so fetch the names again after the
// list changes.
std::vector<std::string> SearchConditionHistory::Names() const {
    std::vector<std::string> names;
    for (const auto& e : saved_) names.push_back(e.Name);
    return names;
}

}  // namespace qv
