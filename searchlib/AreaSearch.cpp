#include "AreaSearch.h"

#include "AddressCodes.h"
#include "AreaIndex.h"
#include "AreaLanes.h"
#include "AreaMaster.h"
#include "CorpAffix.h"
#include "Cp932.h"
#include "KeptBuffers.h"
#include "MaskedNumbers.h"
#include "MbcsSearch.h"
#include "RecordFields.h"
#include "ScanPool.h"
#include "WidthTable.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zelmot {
namespace {

constexpr std::size_t kMaxKeywordBytes = 101;
constexpr std::size_t kAffixedMax = 120;       // AppendCorpAffix keeps the first 120 bytes
constexpr std::size_t kAffixBytes = 6;         // "（株）"
constexpr std::size_t kHouseTailBytes = 41;
constexpr std::size_t kFullAreaCode = 11;

struct SmallKana {
    std::uint16_t small;
    std::uint16_t full;
};

// The small kana and ヶ ヵ, and the characters the normalisation makes of them.
constexpr SmallKana kSmallKana[] = {
    {0x829F, 0x82A0}, {0x82A1, 0x82A2}, {0x82A3, 0x82A4}, {0x82A5, 0x82A6}, {0x82A7, 0x82A8},  // ぁぃぅぇぉ
    {0x82C1, 0x82C2}, {0x82E1, 0x82E2}, {0x82E3, 0x82E4}, {0x82E5, 0x82E6}, {0x82EC, 0x82ED},  // っゃゅょゎ
    {0x8340, 0x8341}, {0x8342, 0x8343}, {0x8344, 0x8345}, {0x8346, 0x8347}, {0x8348, 0x8349},  // ァィゥェォ
    {0x8362, 0x8363}, {0x8383, 0x8384}, {0x8385, 0x8386}, {0x8387, 0x8388}, {0x838E, 0x838F},  // ッャュョヮ
    {0x8396, 0x8350}, {0x8395, 0x834A},                                                        // ヶヵ
};

// Kana have the lead bytes 0x82 and 0x83: one table over those 512 codes.
std::uint16_t FoldSmallKana(std::uint16_t code) {
    static const std::array<std::uint16_t, 512> folded = [] {
        std::array<std::uint16_t, 512> table{};
        for (std::size_t i = 0; i < table.size(); ++i) table[i] = static_cast<std::uint16_t>(0x8200 + i);
        for (const auto& k : kSmallKana) table[k.small - 0x8200u] = k.full;
        return table;
    }();
    return code >= 0x8200 && code <= 0x83FF ? folded[code - 0x8200u] : code;
}

std::uint16_t CodeAt(std::string_view s, std::size_t pos) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(s[pos]) << 8 | static_cast<unsigned char>(s[pos + 1]));
}

// A character that a raw name can only show as itself at the same place: no small kana folds into
// it, and no legal-form affix holds it (see KeywordAnchor).
bool IsAnchorChar(std::uint16_t code) {
    for (const auto& k : kSmallKana)
        if (k.full == code) return false;
    for (int form = 1; form <= 7; ++form) {
        const std::string_view affix = LegalFormAffix(form);
        for (std::size_t pos = 0; pos + 1 < affix.size(); pos += 2)
            if (CodeAt(affix, pos) == code) return false;
    }
    return true;
}

// The longest run of anchor characters of a normalised keyword; empty when it has none.
//
// Why a name may be passed over when no keyword's anchor occurs in its bytes: for a name made of
// double-byte characters only, normalisation keeps every character at its byte offset and changes
// only small kana (into characters that are no anchors); the affix that the several-keyword test
// puts around the name holds no anchor either. So wherever a keyword occurs in such a normalised
// (and affixed) name, its anchor stands in the stored name's bytes. Names with single bytes are
// always tested in full.
std::string_view KeywordAnchor(std::string_view keyword) {
    std::size_t bestStart = 0;
    std::size_t bestLength = 0;
    std::size_t runStart = std::string_view::npos;
    for (std::size_t pos = 0; pos < keyword.size();) {
        const std::size_t length = qv::cp932::CharLength(keyword, pos);
        if (length == 2 && IsAnchorChar(CodeAt(keyword, pos))) {
            if (runStart == std::string_view::npos) runStart = pos;
            if (pos + 2 - runStart > bestLength) {
                bestStart = runStart;
                bestLength = pos + 2 - runStart;
            }
        } else {
            runStart = std::string_view::npos;
        }
        pos += length;
    }
    return keyword.substr(bestStart, bestLength);
}

// True when the name is double-byte characters only (a lead byte and a byte other than zero).
bool IsPlainDoubleByte(std::string_view name) {
    if (name.size() % 2 != 0) return false;
    for (std::size_t pos = 0; pos < name.size(); pos += 2)
        if (!qv::cp932::IsLeadByte(name[pos]) || name[pos + 1] == 0) return false;
    return true;
}

// The legal-form affix of code put around text into out (room for text + 6 bytes), cut to 120
// bytes at a character boundary; codes other than 1-14 give the text as it is.
std::size_t AffixInto(int code, std::string_view text, char* out) {
    if (code < 1 || code > 14) {
        std::memcpy(out, text.data(), text.size());
        return text.size();
    }
    const std::string_view affix = LegalFormAffix((code + 1) / 2);
    std::size_t n = 0;
    if (code % 2 == 1) {
        std::memcpy(out, affix.data(), affix.size());
        std::memcpy(out + affix.size(), text.data(), text.size());
    } else {
        std::memcpy(out, text.data(), text.size());
        std::memcpy(out + text.size(), affix.data(), affix.size());
    }
    n = affix.size() + text.size();
    return qv::cp932::CutLength(std::string_view(out, n), kAffixedMax);
}

// Whether needle occurs in text at a character boundary; a zero byte ends the text.
bool ContainsAtBoundary(std::string_view text, std::string_view needle) {
    for (std::size_t pos = 0; pos < text.size() && text[pos] != 0; pos += qv::cp932::CharLength(text, pos))
        if (text[pos] == needle[0] && text.size() - pos >= needle.size() &&
            std::memcmp(text.data() + pos, needle.data(), needle.size()) == 0)
            return true;
    return false;
}

// Whether the needle (at least one byte) occurs in a record's name, at any byte. The name lies in
// a master block, which kAreaBlockSlack readable bytes follow (AreaMaster.h): each step reads 16
// bytes whatever the name's length, looks for places where the needle's first and last bytes both
// match, masks off places past the name and compares the rest.
[[gnu::always_inline]] inline bool NameContains(const char* name, std::size_t size, std::string_view needle) {
    const std::size_t k = needle.size();
    if (k > size) return false;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(name);
    const auto* n = reinterpret_cast<const std::uint8_t*>(needle.data());
    const std::size_t places = size - k + 1;
#if defined(__SSE2__)
    static_assert(kAreaBlockSlack >= 16);
    const __m128i first = _mm_set1_epi8(static_cast<char>(n[0]));
    const __m128i last = _mm_set1_epi8(static_cast<char>(n[k - 1]));
    for (std::size_t i = 0; i < places; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i + k - 1));
        auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, last))));
        if (places - i < 16) mask &= (1u << (places - i)) - 1;
        while (mask != 0) {
            const unsigned bit = static_cast<unsigned>(__builtin_ctz(mask));
            if (k <= 2 || std::memcmp(bytes + i + bit + 1, n + 1, k - 2) == 0) return true;
            mask &= mask - 1;
        }
    }
#else
    for (std::size_t i = 0; i < places; ++i)
        if (bytes[i] == n[0] && std::memcmp(bytes + i, n, k) == 0) return true;
#endif
    return false;
}

// Compares the month's characters with a bound over the bound's length (4 or 6 characters).
int CompareMonth(const std::uint8_t* bcd, std::string_view bound) {
    for (std::size_t i = 0; i < bound.size() && i < 6; ++i) {
        const std::uint8_t byte = bcd[i / 2];
        const auto c = static_cast<unsigned char>(0x30 + (i % 2 == 0 ? byte >> 4 : byte & 0x0F));
        const auto b = static_cast<unsigned char>(bound[i]);
        if (c != b) return c < b ? -1 : 1;
    }
    return 0;
}

// A month's three BCD bytes read as one big-endian number ("packed", as TQuickFilter reads it).
// Comparing over a bound's length keeps the order of these numbers, so the months that a bound lets
// through are one range of them.
constexpr std::int32_t kPackedMonths = 1 << 24;

int CompareMonthWith(std::int32_t packed, std::string_view bound) {
    const std::uint8_t bcd[3] = {static_cast<std::uint8_t>(packed >> 16), static_cast<std::uint8_t>(packed >> 8),
                                 static_cast<std::uint8_t>(packed)};
    return CompareMonth(bcd, bound);
}

// The first packed month at or after the bound (kPackedMonths when none is); 0 for no bound.
std::int32_t FirstMonthFrom(std::string_view from) {
    std::int32_t low = 0, high = kPackedMonths;
    while (!from.empty() && low < high) {
        const std::int32_t mid = low + (high - low) / 2;
        if (CompareMonthWith(mid, from) >= 0) high = mid;
        else low = mid + 1;
    }
    return low;
}

// The last packed month at or before the bound (-1 when none is); the last of all for no bound.
std::int32_t LastMonthTo(std::string_view to) {
    std::int32_t low = -1, high = kPackedMonths - 1;
    while (!to.empty() && low < high) {
        const std::int32_t mid = low + (high - low + 1) / 2;
        if (CompareMonthWith(mid, to) <= 0) low = mid;
        else high = mid - 1;
    }
    return to.empty() ? high : low;
}

std::size_t DecimalInto(std::uint32_t value, char* out) {
    char reversed[10];
    std::size_t n = 0;
    do {
        reversed[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (std::size_t i = 0; i < n; ++i) out[i] = reversed[n - 1 - i];
    return n;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The single-byte form of the character at pos when it is a digit or "-" (full-width "０"-"９" are
// 0x824F-0x8258 and "－" is 0x817C in the C runtime's table); any other character gives 0.
char HouseChar(std::string_view text, std::size_t pos, std::size_t length) {
    if (length == 1) {
        const char c = text[pos];
        return IsDigit(c) || c == '-' ? c : 0;
    }
    const std::uint16_t code = CodeAt(text, pos);
    if (code >= 0x824F && code <= 0x8258) return static_cast<char>('0' + (code - 0x824F));
    if (code == 0x817C) return '-';
    return 0;
}

// What a split scan found in one block (TAreaSearchEngine::Examine, TAreaSplit).
struct TBlockVerdict {
    enum class End : std::uint8_t {
        None,     // every record examined; the scan goes on with the next block
        Area,     // the record after the examined ones lies after the area
        Damaged,  // the record after the examined ones is damaged
        Short,    // the block could not be read whole
        File,     // the master ends before the block
    };
    std::uint16_t records = 0;  // examined: the block's records, or those before its end
    End end = End::None;
    std::array<std::uint64_t, 2> matches{};  // bit i: record i matches
    bool AnyMatch() const { return (matches[0] | matches[1]) != 0; }
};
static_assert(kMaxBlockRecords <= 128, "two words of match bits");

// The matches among records from to to - 1.
int CountMatches(const std::array<std::uint64_t, 2>& bits, int from, int to) {
    int n = 0;
    for (int w = 0; w < 2; ++w) {
        const int low = std::max(from - 64 * w, 0);
        const int high = std::min(to - 64 * w, 64);
        if (low >= high) continue;
        const std::uint64_t below = high == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << high) - 1;
        n += std::popcount(bits[static_cast<std::size_t>(w)] & below & ~((std::uint64_t{1} << low) - 1));
    }
    return n;
}

class TAreaSearchEngine {
public:
    TAreaSearchEngine(const TAreaSearchRequest& request, const AreaCall& call);
    TAreaSearchEngine(const TAreaSearchEngine&) = delete;
    TAreaSearchEngine& operator=(const TAreaSearchEngine&) = delete;

    std::int32_t SearchPage(std::span<TAreaSearchRow> rows, std::int32_t& count, TAreaSearchCursor& cursor);
    std::int32_t Count(std::int32_t& count);

    // Examines the records of the first `blocks` lanes of kAreaLanes (AreaLanes.h; the others
    // begin with a zero byte) as the record-by-record scan past its resume record would: which
    // match, and where a block ends the scan. Reads only the engine's conditions, so any thread may
    // call it.
    void Examine(const std::uint8_t* lanes, std::size_t blocks, bool skipBefore, TBlockVerdict* verdicts) const;

private:
    enum class Keywords { None, Single, Several };
    enum class Scan { Page, Count };

    struct Keyword {
        char text[kNormaliseBuffer] = {};
        std::size_t length = 0;
        std::string_view View() const { return {text, length}; }
    };

    struct RingEntry {
        TAreaSearchRow row;
        std::uint32_t number;
        std::int32_t ordinal;
    };

    // Calls ScanStarted and, on every way out, ScanEnded.
    class ObservedScan {
    public:
        explicit ObservedScan(TAreaScanObserver* observer) : observer_(observer) {
            if (observer_) observer_->ScanStarted();
        }
        ~ObservedScan() {
            if (observer_) observer_->ScanEnded();
        }
        ObservedScan(const ObservedScan&) = delete;
        ObservedScan& operator=(const ObservedScan&) = delete;

    private:
        TAreaScanObserver* observer_;
    };

    // Where a forward scan stands between blocks.
    struct ForwardScan {
        bool resume;      // records are passed over until the one the cursor's Next fields name
        bool skipBefore;  // records before the area are passed over (not when resuming)
        bool firstPage;   // the first match starts the search (mode 0)
        bool firstMatch = true;
    };

    static void LoadKeywords(const char* list, std::vector<Keyword>& keywords);
    std::int32_t Dispatch();
    std::int32_t StartScan(Scan scan);
    template <Scan kScan>
    std::int32_t ScanForward(std::int64_t block, bool resume, bool firstPage);
    template <Scan kScan>
    std::optional<std::int32_t> ScanRecords(std::int64_t block, ForwardScan& scan);
    template <Scan kScan>
    std::optional<std::int32_t> ScanSplit(std::int64_t& block, ForwardScan& scan);
    template <Scan kScan>
    std::optional<std::int32_t> MergeBlock(std::int64_t block, const TBlockVerdict& verdict, ForwardScan& scan);
    template <Scan kScan>
    std::int32_t Finish();
    std::int64_t SplitEnd(std::int64_t from);
    bool PassOver(std::int32_t records, const std::array<std::uint64_t, 2>* matches);
    std::int32_t ScanBackward();
    std::int32_t PageAtHouseNumber(std::int32_t result);
    // Counts one record examined and reports progress; false when the caller stops the scan.
    bool Tick(const std::uint8_t* areaBytes) { return --untilReport_ != 0 || Report(areaBytes); }
    // Records from one report to the next: every record for a progress window, the interval for a
    // progress function, else as good as never.
    std::int32_t ReportSpacing() const {
        return observer_ ? 1 : call_.progress ? call_.interval : std::numeric_limits<std::int32_t>::max();
    }
    bool Report(const std::uint8_t* areaBytes);
    std::int32_t Stopped(Scan scan);
    bool NamedEarlierInBlock(const TAreaRecord& record) const;
    bool NameMayMatch(std::string_view stored) const;
    // Tests 2 to 6 of the record filter (the area test comes first, in the scans); cheapest first.
    bool Accepts(const TAreaRecord& record) const {
        return quick_.Passes(record.AreaBytes - 4) != 0 &&
               AcceptsFurther(record.Number, record.FormCode, {record.Name, record.NameLength});
    }
    // The tests after telephone kind and period: legal form (it fails more records than the masked
    // numbers), masked numbers, keywords. Given the fields it reads, not the record: a count's
    // records then stay in registers.
    bool AcceptsFurther(std::uint32_t number, int formCode, std::string_view name) const {
        return (quick_.FormPasses(formCode) || NameHoldsAffix(name)) && PassesMaskAndKeywords(number, formCode, name);
    }
    // The legal-form test of a record whose code does not pass by itself: the affix in the name as
    // stored, at a character boundary (it is then also somewhere in the bytes: most names fail
    // there).
    bool NameHoldsAffix(std::string_view name) const {
        return NameContains(name.data(), name.size(), formAffix_) && ContainsAtBoundary(name, formAffix_);
    }
    bool PassesMaskAndKeywords(std::uint32_t number, int formCode, std::string_view name) const {
        return !masked_.ContainsStored(number) && (keywords_ == Keywords::None || KeywordsMatch(formCode, name));
    }
    // The tests after the quick ones for the record at a place of a lane block (AreaLanes.h) that
    // passed them: byName when its legal-form code does not pass by itself.
    [[gnu::always_inline]] bool Takes(const std::uint8_t* block, std::uint32_t place, bool byName) const {
        const std::uint8_t* p = block + TAreaLaneRecords::RecordAt(place);
        const std::size_t nameAt = TAreaLaneRecords::NameAt(place);
        const std::string_view name(reinterpret_cast<const char*>(block + nameAt), 2 * std::size_t{block[nameAt - 1]});
        return (!byName || NameHoldsAffix(name)) && PassesMaskAndKeywords(AreaRecordNumber(p), p[10] & 0x0F, name);
    }
    bool KeywordsMatch(int formCode, std::string_view stored) const;
    void BuildRow(TAreaSearchRow& row, const TAreaRecord& record, int kind) const;
    void ClearRows();

    TAreaSearchRequest request_;
    AreaCall call_;
    std::string_view areaCode_;
    std::string_view pubFrom_;
    std::string_view pubTo_;
    // The tests of Accepts that need no text, as masks, so that they take no branch each.
    TQuickFilter quick_;
    std::string_view formAffix_;   // of a legal form 1-7
    std::string_view dataPath_;
    std::string_view dicPath_;
    std::vector<Keyword> include_;
    std::vector<Keyword> exclude_;
    Keywords keywords_ = Keywords::None;
    std::vector<std::string_view> anchors_;  // empty: every block is tested record by record
    TMaskedNumberList masked_;
    TAreaMaster master_;
    std::span<TAreaSearchRow> rows_;
    std::int32_t rowCount_ = 0;
    std::int32_t pageSize_ = 0;
    TAreaSearchCursor cursor_{};
    std::int32_t processed_ = 0;    // records examined up to the last report (one counter a record is enough)
    std::int32_t reportSpacing_ = 0;  // ReportSpacing when the countdown began
    std::int32_t untilReport_ = 0;  // records until Report is due (ReportSpacing)
    TAreaScanObserver* observer_ = nullptr;
    bool stoppedByObserver_ = false;
};

TAreaSearchEngine::TAreaSearchEngine(const TAreaSearchRequest& request, const AreaCall& call)
    : request_(request), call_(call) {
    if (call_.progress && call_.interval < 1) call_.interval = 1;
    areaCode_ = FieldText(request_.AreaCode);
    pubFrom_ = FieldText(request_.PubFrom);
    pubTo_ = FieldText(request_.PubTo);
    const std::int32_t mask = request_.TelKindMask;
    quick_.kindBits = mask == 0 || mask == 15 ? 0xFu : static_cast<std::uint32_t>(mask) & 0xFu;
    quick_.firstMonth = FirstMonthFrom(pubFrom_);
    const std::int32_t lastMonth = LastMonthTo(pubTo_);
    if (lastMonth < quick_.firstMonth) quick_.kindBits = 0;  // an empty period: nothing passes
    quick_.monthSpan = lastMonth < quick_.firstMonth ? 0 : static_cast<std::uint32_t>(lastMonth - quick_.firstMonth);
    const std::int32_t form = request_.CorpForm;
    if (form >= 1 && form <= 7) {
        formAffix_ = LegalFormAffix(form);
        quick_.formBits = 1u << (2 * form - 1) | 1u << (2 * form);
    }
    dataPath_ = FieldText(request_.DataPath);
    dicPath_ = FieldText(request_.DicPath);
    if (request_.NameLists) {
        LoadKeywords(request_.NameLists->Include, include_);
        LoadKeywords(request_.NameLists->Exclude, exclude_);
    }
    if (include_.empty()) {
        keywords_ = Keywords::None;
    } else if (include_.size() == 1 && exclude_.empty()) {
        keywords_ = Keywords::Single;
    } else {
        keywords_ = Keywords::Several;
    }
    if (keywords_ != Keywords::None) {
        for (const auto& k : include_) {
            const std::string_view anchor = KeywordAnchor(k.View());
            if (anchor.empty()) {
                anchors_.clear();
                break;
            }
            anchors_.push_back(anchor);
        }
    }
    if (call_.showDialog && areaCode_.empty()) observer_ = call_.observer;
    untilReport_ = reportSpacing_ = ReportSpacing();
}

void TAreaSearchEngine::LoadKeywords(const char* list, std::vector<Keyword>& keywords) {
    if (!list) return;
    // Each keyword ends at its ","; a last one without it still counts.
    for (const char* p = list; *p != 0;) {
        const char* comma = std::strchr(p, ',');
        const std::string_view text(p, comma ? static_cast<std::size_t>(comma - p) : std::strlen(p));
        Keyword& k = keywords.emplace_back();
        const std::size_t n = qv::cp932::CutLength(text, kMaxKeywordBytes);
        std::memcpy(k.text, text.data(), n);
        NormaliseKeyword(k.text);
        k.length = std::strlen(k.text);
        if (!comma) break;
        p = comma + 1;
    }
}

std::int32_t TAreaSearchEngine::SearchPage(std::span<TAreaSearchRow> rows, std::int32_t& count,
                                           TAreaSearchCursor& cursor) {
    rows_ = rows;
    pageSize_ = static_cast<std::int32_t>(rows.size());
    rowCount_ = 0;
    if (ValidateAreaRequest(request_) != kOk) return kInvalidRequest;
    masked_.Open(dicPath_);
    quick_.masked = masked_.Filter();
    cursor_ = cursor;
    const std::int32_t result = Dispatch();
    count = rowCount_;
    cursor = cursor_;
    return result;
}

std::int32_t TAreaSearchEngine::Count(std::int32_t& count) {
    rows_ = {};
    pageSize_ = 0;
    rowCount_ = 0;
    if (ValidateAreaRequest(request_) != kOk) return kInvalidRequest;
    masked_.Open(dicPath_);
    quick_.masked = masked_.Filter();
    const std::int32_t result = StartScan(Scan::Count);
    count = rowCount_;
    return result;
}

std::int32_t TAreaSearchEngine::StartScan(Scan scan) {
    std::int64_t start = 0;
    const std::int32_t found = FindStartBlock(dataPath_, areaCode_, call_.fax, start);
    if (found != kOk) return found;
    if (!master_.Open(dataPath_, call_.fax)) return kAreaMasterError;
    return scan == Scan::Count ? ScanForward<Scan::Count>(start, false, true) : ScanForward<Scan::Page>(start, false, true);
}

std::int32_t TAreaSearchEngine::Dispatch() {
    switch (request_.SearchMode) {
    case 0:
        return PageAtHouseNumber(StartScan(Scan::Page));
    case 1:
        if (!master_.Open(dataPath_, call_.fax)) return kAreaMasterError;
        return ScanForward<Scan::Page>(cursor_.NextBlock, true, false);
    case 3: {
        const TAreaSearchCursor kept = cursor_;
        cursor_.NextBlock = cursor_.PageBlock;
        cursor_.NextNumber = cursor_.PageNumber;
        cursor_.NextOrdinal = cursor_.PageOrdinal;
        std::int32_t result = kAreaMasterError;
        if (master_.Open(dataPath_, call_.fax)) result = ScanForward<Scan::Page>(cursor_.NextBlock, true, false);
        cursor_ = kept;
        return result;
    }
    case 2:
        if (!master_.Open(dataPath_, call_.fax)) return kAreaMasterError;
        return ScanBackward();
    default:
        return kInvalidRequest;
    }
}

bool TAreaSearchEngine::Report(const std::uint8_t* areaBytes) {
    processed_ += reportSpacing_;
    untilReport_ = reportSpacing_ = ReportSpacing();
    if (call_.progress && processed_ % call_.interval == 0 && call_.progress(processed_, rowCount_) == 0) return false;
    if (observer_ && !observer_->RecordExamined(rowCount_, AreaPrefecture(areaBytes))) {
        stoppedByObserver_ = true;
        return false;
    }
    return true;
}

std::int32_t TAreaSearchEngine::Stopped(Scan scan) {
    if (stoppedByObserver_) {
        if (scan == Scan::Page) cursor_.AreaEnded = 1;
        if (scan == Scan::Count) rowCount_ = 0;
    }
    return kStopped;
}

// Whether a record before this one in the current block carries its number and ordinal. A cursor
// names a record by block, number and ordinal, and a resumed scan stops at the first record that
// fits: a position naming a later twin would hand out the same page for ever, so the block counts
// as damaged.
bool TAreaSearchEngine::NamedEarlierInBlock(const TAreaRecord& record) const {
    TAreaBlockDecoder walker;
    walker.Start(master_.Block());
    TAreaRecord earlier;
    while (walker.Next(earlier) == TAreaBlockDecoder::Step::Record && earlier.AreaBytes != record.AreaBytes)
        if (earlier.Number == record.Number && earlier.Ordinal == record.Ordinal) return true;
    return false;
}

std::atomic<std::int64_t> splitChunkBlocks{TScanSplitShape{}.chunkBlocks};
std::atomic<std::int64_t> splitPageLead{TScanSplitShape{}.pageLead};

// The blocks a thread examines side by side, descrambled, each followed by its zero slack.
struct alignas(64) TLaneBlocks {
    TLaneBlocks() { std::memset(bytes, 0, sizeof bytes); }
    std::uint8_t bytes[kAreaLanes * kAreaLaneBytes];
};

// A condition variable that is told only when someone waits on it: a split scan tells about every
// chunk, and a wake-up call with nobody to wake still costs a system call. A waiter looks for a
// while before it sleeps: most waits here are shorter than a chunk's examination (about 0.1 ms),
// and on a virtual machine waking a sleeper costs the waker some 15 microseconds and the sleeper
// several times that, and the woken threads then queue for the mutex one after another (a split
// over eight threads once spent most of its time so).
class TSignal {
public:
    template <typename Ready>
    void WaitUntil(std::mutex& mutex, Ready ready) {
        if (SpinUntil(ready)) return;
        std::unique_lock<std::mutex> lock(mutex);
        waiting_.fetch_add(1, std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_seq_cst);  // pairs with Tell's: one sees the other
        condition_.wait(lock, ready);
        waiting_.fetch_sub(1, std::memory_order_relaxed);
    }
    // After the change that may make a waiter ready is stored.
    void Tell(std::mutex& mutex) {
        std::atomic_thread_fence(std::memory_order_seq_cst);
        if (waiting_.load(std::memory_order_relaxed) == 0) return;
        {
            const std::lock_guard<std::mutex> lock(mutex);  // the waiter is asleep or has not looked yet
        }
        condition_.notify_all();
    }

private:
    static constexpr auto kLooking = std::chrono::microseconds(50);

    // Whether ready() came true within kLooking.
    template <typename Ready>
    static bool SpinUntil(Ready ready) {
        const auto until = std::chrono::steady_clock::now() + kLooking;
        for (;;) {
            for (int i = 0; i < 64; ++i) {
                if (ready()) return true;
#if defined(__SSE2__)
                _mm_pause();
#endif
            }
            if (std::chrono::steady_clock::now() >= until) return false;
        }
    }

    std::condition_variable condition_;
    std::atomic<int> waiting_{0};
};

// A forward scan's blocks from `from` to `end`, cut into chunks that helpers and the caller examine
// in any order, each into a slot of a ring, while the caller merges the slots in block order. A
// chunk is taken only while its slot is free (at most kSlots chunks after the last one merged), so
// the memory stays a window, the lanes and a few verdicts a thread, whatever the area holds.
class TAreaSplit final : public TScanJob {
public:
    // Eight chunks a thread ahead of the merge, so that helpers seldom find the ring full while the
    // caller examines a chunk of its own or a thread is held up (with two a thread, eight threads
    // spent most of a scan waiting for room).
    static constexpr std::int64_t kSlots = 8 * kMaxScanThreads;

    TAreaSplit(const TAreaSearchEngine& engine, TAreaFile& file, std::uint8_t* callerWindow, std::int64_t from,
               std::int64_t end, std::int64_t chunkBlocks, bool skipBefore)
        : engine_(engine), file_(file), from_(from), end_(end), chunkBlocks_(chunkBlocks), skipBefore_(skipBefore),
          chunks_((end - from + chunkBlocks - 1) / chunkBlocks), limit_(chunks_), room_(Rooms().Take()),
          callerWindow_(callerWindow) {
        for (Slot& slot : room_->slots) slot.chunk.store(-1, std::memory_order_relaxed);
    }
    ~TAreaSplit() override { Rooms().Give(std::move(room_)); }

    std::int64_t Chunks() const { return chunks_; }
    std::int64_t FirstBlock(std::int64_t chunk) const { return from_ + chunk * chunkBlocks_; }

    // The verdicts of chunk c in block order, up to the first that ends the scan, once they are
    // there; the caller examines later chunks itself while it waits. Chunks are awaited in order.
    std::span<const TBlockVerdict> Await(std::int64_t c) {
        Slot& slot = SlotOf(c);
        while (slot.chunk.load(std::memory_order_acquire) != c) {
            std::int64_t mine = 0;
            if (TryClaim(mine) == Claim::Taken) {
                ExamineChunk(mine, callerWindow_, room_->lanes);
                continue;
            }
            // Chunk c is taken (it is the first unmerged one, and there was no room or none was
            // left) and whoever took it fills it.
            ready_.WaitUntil(mutex_, [&] { return slot.chunk.load(std::memory_order_acquire) == c; });
        }
        return {slot.verdicts.data(), slot.count};
    }

    // Chunk c is merged: its slot may take a later chunk.
    void Merged(std::int64_t c) {
        merged_.store(c + 1, std::memory_order_release);
        freed_.Tell(mutex_);
    }

    // No chunk is taken from now on.
    void Cancel() { Limit(0); }

    void Release() override {
        released_.store(true, std::memory_order_release);
        freed_.Tell(mutex_);
    }

    void Help() override {
        // A helper keeps its window for its life: fresh memory would be faulted in at every scan.
        thread_local const std::unique_ptr<TAreaWindow> window(new TAreaWindow);
        thread_local const std::unique_ptr<TLaneBlocks> lanes(new TLaneBlocks);
        while (!released_.load(std::memory_order_acquire)) {
            std::int64_t c = 0;
            switch (TryClaim(c)) {
            case Claim::Taken:
                ExamineChunk(c, window->bytes, *lanes);
                break;
            case Claim::None:
                return;
            case Claim::Wait:
                freed_.WaitUntil(mutex_, [&] {
                    const std::int64_t next = next_.load(std::memory_order_acquire);
                    return next >= limit_.load(std::memory_order_acquire) ||
                           next < merged_.load(std::memory_order_acquire) + kSlots || released_.load(std::memory_order_acquire);
                });
                break;
            }
        }
    }

private:
    enum class Claim { Taken, Wait, None };

    struct Slot {
        std::atomic<std::int64_t> chunk{-1};  // the chunk whose verdicts the slot holds
        std::size_t count = 0;
        std::array<TBlockVerdict, kAreaWindowBlocks> verdicts;
    };

    // What a split needs besides the helpers' own: kept from one scan to the next.
    struct Room {
        std::array<Slot, kSlots> slots;
        TLaneBlocks lanes;  // the caller's
    };

    static TKeptBuffers<Room>& Rooms() {
        static auto* rooms = new TKeptBuffers<Room>(2);  // never destroyed: a scan may end while the process does
        return *rooms;
    }

    Slot& SlotOf(std::int64_t c) { return room_->slots[static_cast<std::size_t>(c % kSlots)]; }

    Claim TryClaim(std::int64_t& c) {
        c = next_.load(std::memory_order_relaxed);
        for (;;) {
            if (c >= limit_.load(std::memory_order_acquire)) return Claim::None;
            if (c >= merged_.load(std::memory_order_acquire) + kSlots) return Claim::Wait;
            if (next_.compare_exchange_weak(c, c + 1, std::memory_order_acq_rel)) return Claim::Taken;
        }
    }

    // No chunk at or after `chunks` is taken (the scan ends before it).
    void Limit(std::int64_t chunks) {
        std::int64_t limit = limit_.load(std::memory_order_relaxed);
        while (chunks < limit && !limit_.compare_exchange_weak(limit, chunks, std::memory_order_acq_rel)) {
        }
        freed_.Tell(mutex_);
    }

    void ExamineChunk(std::int64_t c, std::uint8_t* window, TLaneBlocks& lanes) {
        Slot& slot = SlotOf(c);
        const std::int64_t first = FirstBlock(c);
        const auto blocks = static_cast<std::size_t>(std::min(chunkBlocks_, end_ - first));
        const TBlockRun run = ReadBlockRun(file_, first, blocks, window);
        std::size_t n = 0;
        bool ended = false;
        for (std::size_t group = 0; group < run.whole && !ended; group += kAreaLanes) {
            const std::size_t count = std::min(kAreaLanes, run.whole - group);
            for (std::size_t l = 0; l < kAreaLanes; ++l) {
                std::uint8_t* lane = lanes.bytes + l * kAreaLaneBytes;
                if (l < count) {
                    DescrambleAreaBlockInto(window + (group + l) * kAreaBlockSize, lane);
                } else {
                    lane[0] = 0;
                }
            }
            std::array<TBlockVerdict, kAreaLanes> verdicts;
            engine_.Examine(lanes.bytes, count, skipBefore_, verdicts.data());
            for (std::size_t l = 0; l < count && !ended; ++l) {
                slot.verdicts[n++] = verdicts[l];
                ended = verdicts[l].end != TBlockVerdict::End::None;
            }
        }
        if (!ended && n < blocks) {
            TBlockVerdict& v = slot.verdicts[n++];
            v = TBlockVerdict{};
            v.end = run.cutAfter ? TBlockVerdict::End::Short : TBlockVerdict::End::File;
            ended = true;
        }
        if (ended) Limit(c + 1);
        slot.count = n;
        slot.chunk.store(c, std::memory_order_release);
        ready_.Tell(mutex_);
    }

    const TAreaSearchEngine& engine_;
    TAreaFile& file_;
    const std::int64_t from_, end_, chunkBlocks_;
    const bool skipBefore_;
    const std::int64_t chunks_;
    std::atomic<std::int64_t> next_{0};    // the next chunk to take
    std::atomic<std::int64_t> limit_;      // chunks from here on are not taken
    std::atomic<std::int64_t> merged_{0};  // chunks merged
    std::atomic<bool> released_{false};    // helpers leave (Release)
    std::mutex mutex_;
    TSignal ready_;  // a slot was filled (the caller waits)
    TSignal freed_;  // a slot was freed, or the limit lowered (helpers wait)
    std::unique_ptr<Room> room_;
    std::uint8_t* callerWindow_;
};

// Forward scan of search modes 0, 1 and 3 and of the count. resume: skip records up to the one the
// cursor's Next fields name (modes 1 and 3), which also means records before the area are not
// skipped. firstPage: the first match starts the search (mode 0).
//
// Once past its resume record (and, for a page, past its first blocks, within which most pages
// fill), a scan without
// a progress window splits the blocks that may still hold its area among the library's threads
// (ScanSplit); a progress window wants every record on this thread, and a scan that never finds
// its resume record (a stale cursor) reads on alone.
template <TAreaSearchEngine::Scan kScan>
std::int32_t TAreaSearchEngine::ScanForward(std::int64_t block, bool resume, bool firstPage) {
    const ObservedScan observed(observer_);
    ForwardScan scan{resume, !resume, firstPage};
    bool maySplit = observer_ == nullptr && splitChunkBlocks.load(std::memory_order_relaxed) > 0;
    std::int64_t lead = kScan == Scan::Page ? splitPageLead.load(std::memory_order_relaxed) : 0;
    for (;; ++block) {
        if (maySplit && !scan.resume && lead-- <= 0) {
            maySplit = false;
            if (const auto code = ScanSplit<kScan>(block, scan)) return *code;
        }
        const ReadStatus status = master_.ReadBlock(block);
        if (status == ReadStatus::EndOfFile) return Finish<kScan>();
        if (status != ReadStatus::Whole) return kAreaMasterError;
        if (const auto code = ScanRecords<kScan>(block, scan)) return *code;
    }
}

template <TAreaSearchEngine::Scan kScan>
std::int32_t TAreaSearchEngine::Finish() {
    if constexpr (kScan == Scan::Page) cursor_.AreaEnded = 1;
    return rowCount_ > 0 ? kOk : kNotFound;
}

// The records of the block in master_, one by one: the code that ends the scan, or none to go on.
template <TAreaSearchEngine::Scan kScan>
std::optional<std::int32_t> TAreaSearchEngine::ScanRecords(std::int64_t block, ForwardScan& scan) {
    using Walker = TAreaRecordWalker<kScan == Scan::Page>;  // a count shows no address
    Walker decoder;
    TAreaRecord record;
    const std::string_view areaCode = areaCode_;  // kept in a register over the records
    decoder.Start(master_.Block());
    for (;;) {
        const auto step = decoder.Next(record);
        if (step == Walker::Step::End) return std::nullopt;
        if (step == Walker::Step::Damaged) return kAreaMasterError;
        if (scan.resume) {
            if (record.Number == static_cast<std::uint32_t>(cursor_.NextNumber) && record.Ordinal == cursor_.NextOrdinal) {
                scan.resume = false;
            } else {
                if (!Tick(record.AreaBytes)) return Stopped(kScan);
                continue;
            }
        }
        const int kind = AreaKind(record.AreaBytes);
        const int area = areaCode.empty() ? 0 : CompareAreaCode(areaCode, record.AreaBytes);
        if (area < 0) return Finish<kScan>();
        if ((area == 0 || !scan.skipBefore) && Accepts(record)) {
            if constexpr (kScan == Scan::Count) {
                ++rowCount_;
            } else {
                if (scan.firstMatch) {
                    scan.firstMatch = false;
                    if (NamedEarlierInBlock(record)) return kAreaMasterError;
                    cursor_.PageBlock = static_cast<std::int32_t>(block);
                    cursor_.PageNumber = static_cast<std::int32_t>(record.Number);
                    cursor_.PageOrdinal = record.Ordinal;
                    if (scan.firstPage) {
                        cursor_.FirstBlock = cursor_.PageBlock;
                        cursor_.FirstNumber = cursor_.PageNumber;
                        cursor_.FirstOrdinal = cursor_.PageOrdinal;
                        cursor_.FirstPage = 1;
                    } else {
                        cursor_.FirstPage = 0;
                    }
                }
                if (rowCount_ == pageSize_) {
                    // The page is full: this match begins the next one.
                    if (NamedEarlierInBlock(record)) return kAreaMasterError;
                    cursor_.NextBlock = static_cast<std::int32_t>(block);
                    cursor_.NextNumber = static_cast<std::int32_t>(record.Number);
                    cursor_.NextOrdinal = record.Ordinal;
                    cursor_.AreaEnded = 0;
                    return kOk;
                }
                BuildRow(rows_[static_cast<std::size_t>(rowCount_)], record, kind);
                ++rowCount_;
            }
        }
        if (!Tick(record.AreaBytes)) return Stopped(kScan);
    }
}

// The block after the last that may hold records of the area: for an area, the block after the
// last whose index key lies before the next area; never past the master's last whole block. The
// index only says how far to split: the scan's own tests decide where the area ends.
std::int64_t TAreaSearchEngine::SplitEnd(std::int64_t from) {
    const std::int64_t size = master_.File().Size();
    if (size < 0) return from;
    std::int64_t end = size / static_cast<std::int64_t>(kAreaBlockSize);
    if (!areaCode_.empty() && static_cast<unsigned char>(areaCode_.back()) < 0xFF) {
        std::string next(areaCode_);
        next.back() = static_cast<char>(next.back() + 1);
        std::int64_t last = 0;
        if (FindStartBlock(dataPath_, next, call_.fax, last) == kOk) end = std::min(end, last + 1);
    }
    return end;
}

// The blocks from `block` to SplitEnd examined by the library's threads and merged here in block
// order, so that rows, counts, cursor and progress reports are those of the scan record by record:
// a count takes each block's verdict; a page passes over blocks without a match and reads a block
// with one (or with the scan's end) again record by record. On going on, `block` is the block after
// the split ones.
template <TAreaSearchEngine::Scan kScan>
std::optional<std::int32_t> TAreaSearchEngine::ScanSplit(std::int64_t& block, ForwardScan& scan) {
    const std::int64_t end = SplitEnd(block);
    // A page may end at any block, and the helpers finish the chunks they have taken before the
    // call returns: its chunks are smaller.
    constexpr std::int64_t kPageChunkBlocks = 64;
    std::int64_t chunkBlocks = splitChunkBlocks.load(std::memory_order_relaxed);
    if constexpr (kScan == Scan::Page) chunkBlocks = std::min(chunkBlocks, kPageChunkBlocks);
    if (end <= block || chunkBlocks <= 0) return std::nullopt;
    TAreaSplit split(*this, master_.File(), master_.Window(), block, end, chunkBlocks, scan.skipBefore);
    const auto helpers = std::min<std::int64_t>(ScanThreads() - 1, split.Chunks() - 1);
    const TScanHelp help(split, static_cast<int>(helpers));
    for (std::int64_t c = 0; c < split.Chunks(); ++c) {
        const std::span<const TBlockVerdict> verdicts = split.Await(c);
        for (std::size_t i = 0; i < verdicts.size(); ++i) {
            const std::int64_t at = split.FirstBlock(c) + static_cast<std::int64_t>(i);
            if (const auto code = MergeBlock<kScan>(at, verdicts[i], scan)) {
                split.Cancel();
                return code;
            }
        }
        split.Merged(c);
    }
    block = end;
    return std::nullopt;
}

template <TAreaSearchEngine::Scan kScan>
std::optional<std::int32_t> TAreaSearchEngine::MergeBlock(std::int64_t block, const TBlockVerdict& verdict,
                                                          ForwardScan& scan) {
    using End = TBlockVerdict::End;
    if (verdict.end == End::Short) return kAreaMasterError;
    if (verdict.end == End::File) return Finish<kScan>();
    if constexpr (kScan == Scan::Page) {
        if (verdict.end != End::None || verdict.AnyMatch()) {
            if (master_.ReadOne(block) != ReadStatus::Whole) return kAreaMasterError;
            return ScanRecords<kScan>(block, scan);
        }
        if (!PassOver(verdict.records, nullptr)) return Stopped(kScan);
    } else {
        if (!PassOver(verdict.records, &verdict.matches)) return Stopped(kScan);
        if (verdict.end == End::Area) return Finish<kScan>();
        if (verdict.end == End::Damaged) return kAreaMasterError;
    }
    return std::nullopt;
}

// Counts records examined elsewhere as Tick counts them one by one, with the matches among them
// (when given) added before each record's report: false when a report stops the scan.
bool TAreaSearchEngine::PassOver(std::int32_t records, const std::array<std::uint64_t, 2>* matches) {
    std::int32_t done = 0;
    while (records - done >= untilReport_) {
        const std::int32_t through = done + untilReport_;
        if (matches) rowCount_ += CountMatches(*matches, done, through);
        done = through;
        if (!Report(nullptr)) return false;
    }
    if (matches) rowCount_ += CountMatches(*matches, done, records);
    untilReport_ -= records - done;
    return true;
}

// The walk of the blocks side by side with the quick tests (AreaLanes.h), then for each block the
// area test and the rest of the tests for the few records that passed.
void TAreaSearchEngine::Examine(const std::uint8_t* lanes, std::size_t blocks, bool skipBefore, TBlockVerdict* verdicts) const {
    using Bits = TAreaLaneRecords::Bits;
    TAreaLaneRecords found;
    WalkAreaLanes(lanes, quick_, found);
    const bool plain = keywords_ == Keywords::None;
    for (std::size_t l = 0; l < blocks; ++l) {
        const std::uint8_t* block = lanes + l * kAreaLaneBytes;
        TBlockVerdict& verdict = verdicts[l];
        verdict = TBlockVerdict{};
        verdict.end = found.damaged[l] ? TBlockVerdict::End::Damaged : TBlockVerdict::End::None;
        const auto records = static_cast<std::size_t>(found.counts[l]);
        std::size_t examined = records;
        Bits inArea = {~std::uint64_t{0}, ~std::uint64_t{0}};
        if (!areaCode_.empty()) {
            for (std::size_t k = 0; k < records; ++k) {
                const int area = CompareAreaCode(areaCode_, block + TAreaLaneRecords::RecordAt(found.Place(l, k)) + 4);
                if (area < 0) {
                    examined = k;
                    verdict.end = TBlockVerdict::End::Area;
                    break;
                }
                if (area > 0 && skipBefore) inArea[k / 64] &= ~(std::uint64_t{1} << (k % 64));
            }
        }
        verdict.records = static_cast<std::uint16_t>(examined);
        // Most records are decided by the walk's bits alone: they fail the quick tests, or they are
        // sure to pass when no keyword is asked for. The others go through the remaining tests.
        const Bits passing = TAreaLaneRecords::BitsOf(found.passing, l);
        const Bits sure = TAreaLaneRecords::BitsOf(found.sure, l);
        std::uint64_t matches[2] = {0, 0};
        for (std::size_t w = 0; w < 2; ++w) {
            const std::size_t below = std::min<std::size_t>(examined - std::min(examined, 64 * w), 64);
            const std::uint64_t examinedBits = below == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << below) - 1;
            const std::uint64_t candidates = passing[w] & examinedBits & inArea[w];
            const std::uint64_t decided = plain ? sure[w] & candidates : 0;
            matches[w] = decided;
            for (std::uint64_t others = candidates & ~decided; others != 0; others &= others - 1) {
                const std::size_t k = 64 * w + static_cast<std::size_t>(std::countr_zero(others));
                const std::uint32_t place = found.Place(l, k);
                const bool byName = (place & TAreaLaneRecords::kFormPasses) == 0;
                matches[w] |= std::uint64_t{Takes(block, place, byName)} << (k % 64);
            }
        }
        verdict.matches = {matches[0], matches[1]};
    }
}

// Search mode 2: the page before the cursor's page, gathered block by block backward from the
// page's first row and filled from the bottom up.
std::int32_t TAreaSearchEngine::ScanBackward() {
    // No page lies before the first one; and a page of no rows has nothing to gather.
    if (cursor_.FirstPage == 1 || pageSize_ == 0) return kNotFound;
    std::vector<RingEntry> ring(static_cast<std::size_t>(pageSize_));
    const std::size_t capacity = ring.size();
    std::int32_t filled = 0;
    TAreaBlockDecoder decoder;
    TAreaRecord record;
    for (std::int64_t block = cursor_.PageBlock;; --block) {
        if (block < 0) return kNotFound;
        if (master_.ReadBlock(block) != ReadStatus::Whole) return kAreaMasterError;
        decoder.Start(master_.Block());
        std::size_t oldest = 0;
        std::size_t kept = 0;
        for (;;) {
            const auto step = decoder.Next(record);
            if (step == TAreaBlockDecoder::Step::End) break;
            if (step == TAreaBlockDecoder::Step::Damaged) return kAreaMasterError;
            if (record.Number == static_cast<std::uint32_t>(cursor_.PageNumber) && record.Ordinal == cursor_.PageOrdinal)
                break;
            if (CompareAreaCode(areaCode_, record.AreaBytes) != 0) continue;
            const int kind = AreaKind(record.AreaBytes);
            if (!Accepts(record)) continue;
            RingEntry& slot = ring[(oldest + kept) % capacity];
            if (kept == capacity) {
                oldest = (oldest + 1) % capacity;
            } else {
                ++kept;
            }
            BuildRow(slot.row, record, kind);
            slot.number = record.Number;
            slot.ordinal = record.Ordinal;
        }
        for (std::size_t k = kept; k-- > 0;) {
            const RingEntry& entry = ring[(oldest + k) % capacity];
            rows_[static_cast<std::size_t>(pageSize_ - 1 - filled)] = entry.row;
            ++filled;
            if (filled == pageSize_) {
                cursor_.NextBlock = cursor_.PageBlock;
                cursor_.NextNumber = cursor_.PageNumber;
                cursor_.NextOrdinal = cursor_.PageOrdinal;
                cursor_.PageBlock = static_cast<std::int32_t>(block);
                cursor_.PageNumber = static_cast<std::int32_t>(entry.number);
                cursor_.PageOrdinal = entry.ordinal;
                cursor_.AreaEnded = 0;
                cursor_.FirstPage =
                    cursor_.PageNumber == cursor_.FirstNumber && cursor_.PageOrdinal == cursor_.FirstOrdinal ? 1 : 0;
                rowCount_ = pageSize_;
                return kOk;
            }
        }
    }
}

// After a first page of an 11-character area with a house number: moves on page by page until the
// page whose last address reaches the house number.
std::int32_t TAreaSearchEngine::PageAtHouseNumber(std::int32_t result) {
    const std::string_view houseNo = FieldText(request_.HouseNo);
    // A page of no rows has no last address to compare.
    if (result != kOk || areaCode_.size() != kFullAreaCode || houseNo.empty() || cursor_.AreaEnded != 0 || pageSize_ == 0)
        return result;
    std::size_t prefixLength = 0;
    TAddressCodeRecord place{};
    if (LookupAddressCode(areaCode_, &place, dicPath_))
        prefixLength = FieldText(place.Tdfkn).size() + FieldText(place.City).size() + FieldText(place.Town).size() +
                       FieldText(place.Chome).size();
    const HouseKey target = HouseNumberKey(houseNo);
    for (;;) {
        const std::string_view address = FieldText(rows_[static_cast<std::size_t>(pageSize_ - 1)].Address);
        const std::string_view tail =
            prefixLength < address.size() ? address.substr(prefixLength).substr(0, kHouseTailBytes) : std::string_view();
        if (HouseNumberKey(tail) >= target) break;
        request_.SearchMode = 1;
        ClearRows();
        result = ScanForward<Scan::Page>(cursor_.NextBlock, true, false);
        if (result != kOk || cursor_.AreaEnded == 1) break;
    }
    return result;
}

void TAreaSearchEngine::ClearRows() {
    std::fill(rows_.begin(), rows_.end(), TAreaSearchRow{});
    rowCount_ = 0;
}


// False when the stored name cannot match whatever its normalised form: a name of double-byte
// characters only that holds no keyword's anchor (see KeywordAnchor). Without anchors any name may.
bool TAreaSearchEngine::NameMayMatch(std::string_view stored) const {
    if (anchors_.empty()) return true;
    for (const auto anchor : anchors_)
        if (NameContains(stored.data(), stored.size(), anchor)) return true;
    return !IsPlainDoubleByte(stored);
}

bool TAreaSearchEngine::KeywordsMatch(int formCode, std::string_view stored) const {
    if (!NameMayMatch(stored)) return false;
    char name[kNormaliseBuffer] = {};
    std::memcpy(name, stored.data(), std::min(stored.size(), kNormaliseBuffer - 1));
    NormaliseKeyword(name);
    const std::string_view normalised(name, std::strlen(name));

    if (keywords_ == Keywords::Single) {
        const std::string_view keyword = include_.front().View();
        const std::size_t p = qv::text::FindAtCharBoundary(normalised, keyword);
        switch (request_.MatchKind) {
        case 0: return p == 0;
        case 1: return p != std::string_view::npos;
        case 2: return p != std::string_view::npos && p + keyword.size() == normalised.size();
        default: return p == 0 && normalised.size() == keyword.size();
        }
    }
    char affixed[kNormaliseBuffer + kAffixBytes];
    const std::string_view text(affixed, AffixInto(formCode, normalised, affixed));
    const auto occurs = [&](const Keyword& k) { return qv::text::ContainsAtCharBoundary(text, k.View()); };
    return std::any_of(include_.begin(), include_.end(), occurs) && std::none_of(exclude_.begin(), exclude_.end(), occurs);
}

void TAreaSearchEngine::BuildRow(TAreaSearchRow& row, const TAreaRecord& record, int kind) const {
    char tel[12];
    tel[0] = '0';
    SetField(row.Tel, std::string_view(tel, 1 + DecimalInto(record.Number, tel + 1)));
    row.TelKind = kind;
    row.Index = record.Ordinal;

    const std::string_view stored = TextOf(record.Name, record.NameLength);
    char name[2 * kMaxAreaNameChars + kAffixBytes];
    if (request_.AddAffix == 1) {
        SetField(row.Name, std::string_view(name, AffixInto(record.FormCode, stored, name)));
    } else {
        SetField(row.Name, stored);
    }

    const std::string_view prefecture = GetPrefectureName(AreaPrefecture(record.AreaBytes));
    const std::string_view text = TextOf(record.AdrsText, record.AdrsLength);
    char address[16 + 2 * kMaxAreaAddressChars];
    const std::size_t prefLength = std::min(prefecture.size(), std::size_t{16});
    // A damaged record's prefecture outside 1-47 has no name (and no bytes to copy from).
    if (prefLength != 0) std::memcpy(address, prefecture.data(), prefLength);
    if (!text.empty()) std::memcpy(address + prefLength, text.data(), text.size());
    SetField(row.Address, std::string_view(address, prefLength + text.size()));

    char month[6];
    UnpackMonth(record.MonthBcd, month);
    SetField(row.PubDate, std::string_view(month, sizeof month));
}

}  // namespace

void SetScanSplitShape(const TScanSplitShape& shape) {
    splitChunkBlocks.store(std::clamp<std::int64_t>(shape.chunkBlocks, 0, kAreaWindowBlocks), std::memory_order_relaxed);
    splitPageLead.store(std::max<std::int64_t>(shape.pageLead, 0), std::memory_order_relaxed);
}

void NormaliseKeyword(char* text) {
    char result[kNormaliseLimit + 2];
    std::size_t n = 0;
    for (std::size_t i = 0; text[i] != 0 && n < kNormaliseLimit;) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::uint16_t code = 0;
        if (qv::cp932::IsLeadByte(c) && text[i + 1] != 0) {
            code = FoldSmallKana(static_cast<std::uint16_t>(c << 8 | static_cast<unsigned char>(text[i + 1])));
            i += 2;
        } else {
            code = qv::text::FullWidthCode(c);  // 0: dropped
            i += 1;
        }
        if (code != 0) {
            result[n++] = static_cast<char>(code >> 8);
            result[n++] = static_cast<char>(code & 0xFF);
        }
    }
    if (n < kNormalisedKept) {
        std::memcpy(text, result, n);
        text[n] = 0;
    } else {
        std::memcpy(text, result, kNormalisedKept);
    }
}

HouseKey HouseNumberKey(std::string_view text) {
    static constexpr HouseKey kZero = {'0', '0', '0', '0', '0', ',', '0', '0', '0', '0', '0', ',', '0', '0', '0', '0', '0'};
    HouseKey key = kZero;
    int group = 0;
    char run[5];
    std::size_t runLength = 0;
    bool overflow = false;
    // Writes the run into its group; false when the run was too long and the key is final.
    const auto close = [&]() {
        if (group > 2) return true;
        if (overflow) {
            key = kZero;
            if (group == 0) std::fill_n(key.begin(), 5, '9');
            return false;
        }
        std::copy_n(run, runLength, key.begin() + group * 6 + (5 - static_cast<int>(runLength)));
        return true;
    };
    for (std::size_t pos = 0; pos < text.size() && text[pos] != 0;) {
        const std::size_t length = qv::cp932::CharLength(text, pos);
        const char c = HouseChar(text, pos, length);
        pos += length;
        if (IsDigit(c)) {
            if (runLength < sizeof run) {
                run[runLength++] = c;
            } else {
                overflow = true;
            }
        } else if (c == '-') {
            if (!close()) return key;
            ++group;
            runLength = 0;
            overflow = false;
        } else {
            break;
        }
    }
    close();
    return key;
}

std::int32_t ValidateAreaRequest(const TAreaSearchRequest& request) {
    const auto oneOf = [](std::size_t n, std::initializer_list<std::size_t> allowed) {
        return std::find(allowed.begin(), allowed.end(), n) != allowed.end();
    };
    const bool valid = oneOf(FieldText(request.AreaCode).size(), {0, 2, 5, 8, 11}) && request.Marker == 1 &&
                       request.SearchMode >= 0 && request.SearchMode <= 3 && request.MatchKind >= 0 &&
                       request.MatchKind <= 3 && oneOf(FieldText(request.PubFrom).size(), {0, 4, 6}) &&
                       oneOf(FieldText(request.PubTo).size(), {0, 4, 6}) && request.CorpForm >= 0 &&
                       request.CorpForm <= 8;
    return valid ? kOk : kInvalidRequest;
}

std::int32_t SearchAreaPage(const TAreaSearchRequest& request, std::span<TAreaSearchRow> rows, std::int32_t& count,
                            TAreaSearchCursor& cursor, const AreaCall& call) {
    TAreaSearchEngine engine(request, call);
    return engine.SearchPage(rows, count, cursor);
}

std::int32_t CountArea(const TAreaSearchRequest& request, std::int32_t& count, const AreaCall& call) {
    TAreaSearchEngine engine(request, call);
    return engine.Count(count);
}

}  // namespace zelmot
