// The area search behind the area exports: the engine's set-up from a request and its keywords, a
// page and a count, the progress reports, and the public calls with the keyword and house-number
// texts. The scans themselves are in AreaScan.cpp.
#include "searchlib/AreaSearch.h"

#include "searchlib/AreaSearchEngine.h"

namespace zelmot {
namespace areasearch {

// Turns one request into the fields a scan tests, then runs that scan as a page or as a count.
// Each public call builds its own engine, so the cursor alone carries a paged search from one call
// to the next. This set-up runs before ValidateAreaRequest, so it has to cope with out-of-range
// values; SearchPage and Count then reject those before any scan starts. During a scan, Report
// passes on progress and asks whether to go on, and Stopped settles what a stopped call hands
// back.
TAreaSearchEngine::TAreaSearchEngine(const TAreaSearchRequest& request, const AreaCall& call)
    : request_(request), call_(call) {
    // Report takes a remainder by the interval, so it must not be zero.
    if (call_.progress && call_.interval < 1) call_.interval = 1;
    areaCode_ = FieldText(request_.AreaCode);
    pubFrom_ = FieldText(request_.PubFrom);
    pubTo_ = FieldText(request_.PubTo);
    const std::int32_t mask = request_.TelKindMask;
    quick_.kindBits = mask == 0 || mask == 15 ? 0xFu : static_cast<std::uint32_t>(mask) & 0xFu;
    quick_.firstMonth = FirstMonthFrom(pubFrom_);
    const std::int32_t lastMonth = LastMonthTo(pubTo_);
    if (lastMonth < quick_.firstMonth) quick_.kindBits = 0;  // an empty period: nothing passes
    // The guard matters because the difference is unsigned and a negative one would wrap to a huge
    // span.
    quick_.monthSpan = lastMonth < quick_.firstMonth ? 0 : static_cast<std::uint32_t>(lastMonth - quick_.firstMonth);
    const std::int32_t form = request_.CorpForm;
    // The range check also keeps the shifts below in bounds. Form 1 sets bits 1 and 2, form 7 sets
    // bits 13 and 14; form 8 is a valid request but sets none here.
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
    // Ends with one anchor for each included keyword or with none at all: a single keyword without
    // an anchor empties the list, as the others could not stand in for it.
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

// "a,,b" gives three keywords, the middle one empty, while "a," gives one because the loop ends at
// the terminator. A null or empty list adds nothing.
void TAreaSearchEngine::LoadKeywords(const char* list, std::vector<Keyword>& keywords) {
    if (!list) return;
    // Each keyword ends at its ","; a last one without it still counts.
    for (const char* p = list; *p != 0;) {
        const char* comma = std::strchr(p, ',');
        const std::string_view text(p, comma ? static_cast<std::size_t>(comma - p) : std::strlen(p));
        Keyword& k = keywords.emplace_back();
        const std::size_t n = qv::cp932::CutLength(text, kMaxKeywordBytes);
        // No terminator is copied, so the new element must already hold a 0 after these n bytes
        // for NormaliseKeyword to stop at.
        std::memcpy(k.text, text.data(), n);
        NormaliseKeyword(k.text);
        k.length = std::strlen(k.text);
        if (!comma) break;
        p = comma + 1;
    }
}

// The capacity of rows is the page size. A rejected request leaves count and cursor untouched;
// otherwise both are written back whatever the result, including after a stop.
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

// Adds the spacing that has just run out before choosing the next one, so processed_ stays in
// step. With an interval of 100, the callback runs at 300 but not at 250. If it returns 0, the
// observer is not asked and stoppedByObserver_ stays false.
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
    // A stop by the progress callback skips this block, so the count reached and the cursor stay
    // as they are.
    if (stoppedByObserver_) {
        if (scan == Scan::Page) cursor_.AreaEnded = 1;
        if (scan == Scan::Count) rowCount_ = 0;
    }
    return kStopped;
}

}  // namespace areasearch

// The public calls reach the engine and the keyword texts' helpers.
using namespace areasearch;

void NormaliseKeyword(char* text) {
    // The two spare bytes leave room for a whole pair written when n is just under the limit.
    char result[kNormaliseLimit + 2];
    std::size_t n = 0;
    for (std::size_t i = 0; text[i] != 0 && n < kNormaliseLimit;) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::uint16_t code = 0;
        // A lead byte right before the terminator is handled as a single byte, so the loop cannot
        // step past the end.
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
        // Writes no terminator: the byte after the kept part stays as the caller's buffer had it.
        std::memcpy(text, result, kNormalisedKept);
    }
}

// Builds three zero-padded groups of five digits, so that comparing keys as text follows numeric
// order: "12-3-4" becomes "00012,00003,00004". Missing or empty groups stay zero, as in "1--3",
// which gives "00001,00000,00003".
HouseKey HouseNumberKey(std::string_view text) {
    static constexpr HouseKey kZero = {'0', '0', '0', '0', '0', ',', '0', '0', '0', '0', '0', ',', '0', '0', '0', '0', '0'};
    HouseKey key = kZero;
    int group = 0;
    char run[5];
    std::size_t runLength = 0;
    bool overflow = false;
    // Writes the run into its group; false when the run was too long and the key is final.
    const auto close = [&]() {
        // Digits after the third group are ignored, even an overlong run.
        if (group > 2) return true;
        if (overflow) {
            key = kZero;
            // Six digits in the first group give "99999,00000,00000"; in a later group they reset
            // the whole key to zeros, the first group included.
            if (group == 0) std::fill_n(key.begin(), 5, '9');
            return false;
        }
        // Right-aligns the run: "3" in the second group lands at 1 * 6 + 4 = 10.
        std::copy_n(run, runLength, key.begin() + group * 6 + (5 - static_cast<int>(runLength)));
        return true;
    };
    for (std::size_t pos = 0; pos < text.size() && text[pos] != 0;) {
        const std::size_t length = qv::cp932::CharLength(text, pos);
        const char c = HouseChar(text, pos, length);
        pos += length;
        if (IsDigit(c)) {
            // Leading zeros count towards the five, so "000012" overflows.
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
            // Other characters end the parse, but the digits before them still count: "12A" gives
            // 12 in the first group.
            break;
        }
    }
    close();
    return key;
}

// Checks the text fields by length alone, not by their characters.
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
