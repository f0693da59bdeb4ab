// The area search engine's parts that its files share (AreaSearch.cpp: the engine's set-up, the
// public calls and the keyword texts; AreaScan.cpp: the scans of the master, their split over the
// library's threads and the record filter): the text and month helpers and the engine itself.
// Inside the library only.
#pragma once

#include "searchlib/AreaSearch.h"

#include "searchlib/AddressCodes.h"
#include "searchlib/AreaIndex.h"
#include "searchlib/AreaLanes.h"
#include "searchlib/AreaMaster.h"
#include "searchlib/CorpAffix.h"
#include "platform/text/Cp932.h"
#include "searchlib/KeptBuffers.h"
#include "searchlib/MaskedNumbers.h"
#include "platform/text/MbcsSearch.h"
#include "searchlib/RecordFields.h"
#include "searchlib/ScanPool.h"
#include "platform/text/WidthTable.h"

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

namespace zelmot::areasearch {

inline constexpr std::size_t kMaxKeywordBytes = 101;
inline constexpr std::size_t kAffixedMax = 120;       // AppendCorpAffix keeps the first 120 bytes
inline constexpr std::size_t kAffixBytes = 6;         // "（株）"
inline constexpr std::size_t kHouseTailBytes = 41;
inline constexpr std::size_t kFullAreaCode = 11;

struct SmallKana {
    std::uint16_t small;
    std::uint16_t full;
};

// The small kana and ヶ ヵ, and the characters the normalisation makes of them.
inline constexpr SmallKana kSmallKana[] = {
    {0x829F, 0x82A0}, {0x82A1, 0x82A2}, {0x82A3, 0x82A4}, {0x82A5, 0x82A6}, {0x82A7, 0x82A8},  // ぁぃぅぇぉ
    {0x82C1, 0x82C2}, {0x82E1, 0x82E2}, {0x82E3, 0x82E4}, {0x82E5, 0x82E6}, {0x82EC, 0x82ED},  // っゃゅょゎ
    {0x8340, 0x8341}, {0x8342, 0x8343}, {0x8344, 0x8345}, {0x8346, 0x8347}, {0x8348, 0x8349},  // ァィゥェォ
    {0x8362, 0x8363}, {0x8383, 0x8384}, {0x8385, 0x8386}, {0x8387, 0x8388}, {0x838E, 0x838F},  // ッャュョヮ
    {0x8396, 0x8350}, {0x8395, 0x834A},                                                        // ヶヵ
};

// Kana have the lead bytes 0x82 and 0x83: one table over those 512 codes.
inline std::uint16_t FoldSmallKana(std::uint16_t code) {
    static const std::array<std::uint16_t, 512> folded = [] {
        std::array<std::uint16_t, 512> table{};
        for (std::size_t i = 0; i < table.size(); ++i) table[i] = static_cast<std::uint16_t>(0x8200 + i);
        for (const auto& k : kSmallKana) table[k.small - 0x8200u] = k.full;
        return table;
    }();
    return code >= 0x8200 && code <= 0x83FF ? folded[code - 0x8200u] : code;
}

inline std::uint16_t CodeAt(std::string_view s, std::size_t pos) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(s[pos]) << 8 | static_cast<unsigned char>(s[pos + 1]));
}

// A character that a raw name can only show as itself at the same place: no small kana folds into
// it, and no legal-form affix holds it (see KeywordAnchor).
inline bool IsAnchorChar(std::uint16_t code) {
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
inline std::string_view KeywordAnchor(std::string_view keyword) {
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
inline bool IsPlainDoubleByte(std::string_view name) {
    if (name.size() % 2 != 0) return false;
    for (std::size_t pos = 0; pos < name.size(); pos += 2)
        if (!qv::cp932::IsLeadByte(name[pos]) || name[pos + 1] == 0) return false;
    return true;
}

// The legal-form affix of code put around text into out (room for text + 6 bytes), cut to 120
// bytes at a character boundary; codes other than 1-14 give the text as it is.
inline std::size_t AffixInto(int code, std::string_view text, char* out) {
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
inline bool ContainsAtBoundary(std::string_view text, std::string_view needle) {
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
    // Each byte spread over a register from a general one: _mm_set1_epi8 goes through the stack
    // here (a byte stored, four loaded), a stall at every call that cost a fifth of a count.
    const __m128i first = _mm_set1_epi32(static_cast<int>(n[0] * 0x01010101u));
    const __m128i last = _mm_set1_epi32(static_cast<int>(n[k - 1] * 0x01010101u));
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
inline int CompareMonth(const std::uint8_t* bcd, std::string_view bound) {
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
inline constexpr std::int32_t kPackedMonths = 1 << 24;

inline int CompareMonthWith(std::int32_t packed, std::string_view bound) {
    const std::uint8_t bcd[3] = {static_cast<std::uint8_t>(packed >> 16), static_cast<std::uint8_t>(packed >> 8),
                                 static_cast<std::uint8_t>(packed)};
    return CompareMonth(bcd, bound);
}

// The first packed month at or after the bound (kPackedMonths when none is); 0 for no bound.
inline std::int32_t FirstMonthFrom(std::string_view from) {
    std::int32_t low = 0, high = kPackedMonths;
    while (!from.empty() && low < high) {
        const std::int32_t mid = low + (high - low) / 2;
        if (CompareMonthWith(mid, from) >= 0) high = mid;
        else low = mid + 1;
    }
    return low;
}

// The last packed month at or before the bound (-1 when none is); the last of all for no bound.
inline std::int32_t LastMonthTo(std::string_view to) {
    std::int32_t low = -1, high = kPackedMonths - 1;
    while (!to.empty() && low < high) {
        const std::int32_t mid = low + (high - low + 1) / 2;
        if (CompareMonthWith(mid, to) <= 0) low = mid;
        else high = mid - 1;
    }
    return to.empty() ? high : low;
}

inline std::size_t DecimalInto(std::uint32_t value, char* out) {
    char reversed[10];
    std::size_t n = 0;
    do {
        reversed[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (std::size_t i = 0; i < n; ++i) out[i] = reversed[n - 1 - i];
    return n;
}

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The single-byte form of the character at pos when it is a digit or "-" (full-width "０"-"９" are
// 0x824F-0x8258 and "－" is 0x817C in the C runtime's table); any other character gives 0.
inline char HouseChar(std::string_view text, std::size_t pos, std::size_t length) {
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
inline int CountMatches(const std::array<std::uint64_t, 2>& bits, int from, int to) {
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

}  // namespace zelmot::areasearch
