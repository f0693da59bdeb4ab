/*
 * Turns the choices of a print run into record numbers, a sheet count and a fit test, and carries
 * them to and from the ini file. The functions share no state: rows, ini file and settings come in
 * as arguments. Bounds pass through StoredBounds when read and through WithStart or WithEnd when
 * edited, which gives BuildDataList an ordered, 1-based range. LayoutPrintSection picks the
 * section for both reading and writing, so the two stay in step.
 */
#include "printdialogs/core/LytPrtRules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/shared/AppSubText.h"
#include "platform/IniFile.h"
#include "platform/text/SjisLiteral.h"

namespace qv {

// Shown returns early, so the limit does not touch it. The other ranges walk the rows in list
// order, and an unknown range takes no row.
TDataList BuildDataList(const ILayoutPrintRows& rows, int range, int limit, int start, int end) {
    TDataList list;
    if (range == kRangeShown) {
        const int index = rows.SelectedIndex();
        if (index >= 0) list.push_back(rows.RecNo(index));
        return list;
    }
    const int count = rows.RecordCount();
    for (int i = 0; i < count; ++i) {
        // start and end count list positions from 1, not record numbers: 2 to 3 takes rows 1 and
        // 2.
        const bool take = range == kRangeSelected ? rows.IsSelected(i)
                          : range == kRangeNumbers ? (i + 1 >= start && i + 1 <= end)
                                                   : range == kRangeAll;
        if (!take) continue;
        const std::int32_t recNo = rows.RecNo(i);
        if (limit != kLimitNone) {
            const std::optional<int> target = rows.PrintTarget(recNo);
            // An entry without a target compares unequal to both numbers, so print-only drops it
            // and no-excluded keeps it.
            if (limit == kLimitPrintOnly && target != 1) continue;
            if (limit == kLimitNoExcluded && target == 2) continue;
        }
        list.push_back(recNo);
    }
    return list;
}

TRangeBounds WithStart(TRangeBounds b, int start, int count) {
    // The inner max keeps the upper limit at 1 for an empty list, since std::clamp needs low <=
    // high. With bounds 2..5 and count 10, a start of 8 gives 8..8.
    b.start = std::clamp(start, 1, std::max(count, 1));
    if (b.start > b.end) b.end = b.start;
    return b;
}

TRangeBounds WithEnd(TRangeBounds b, int end, int count) {
    b.end = std::clamp(end, 1, std::max(count, 1));
    if (b.end < b.start) b.start = b.end;
    return b;
}

TRangeBounds StoredBounds(int start, int end, int count) {
    TRangeBounds b;
    b.start = std::clamp(start, 1, std::max(count, 1));
    // The start wins here, unlike in WithEnd: a stored 7..3 with count 10 becomes 7..7.
    b.end = std::clamp(end, b.start, std::max(count, b.start));
    return b;
}

int SheetCount(bool multiUp, bool dataPage, int entries, int printsPerEntry, int startPosition, int piecesPerSheet,
               int copies) {
    const long long records = dataPage ? entries : 1;
    if (!multiUp) return int(std::min<long long>(records * copies, 0x7FFFFFFF));
    const long long pieces = std::max(piecesPerSheet, 1);
    const long long n = printsPerEntry * records;
    // Pieces skipped before startPosition use up room too, and adding pieces - 1 rounds up. Five
    // entries printed twice from position 4 on 12-piece sheets need (10 + 3 + 11) / 12 = 2 sheets.
    // The sums are long long and capped to int at the end.
    const long long sheets = (n + startPosition - 1 + pieces - 1) / pieces;
    return int(std::min<long long>(sheets * copies, 0x7FFFFFFF));
}

bool ContentFits(const TContentRect& c, int offsetX, int offsetY, int flap, const TPrintableArea& a) {
    const auto round = [](long double x) { return RoundHalfAway(x); };
    long long left = round((long double)a.dpiX * c.left / 96);
    long long top = round((long double)a.dpiY * c.top / 96);
    const long long width = round((long double)a.dpiX * (c.right - c.left) / 96);
    const long long height = round((long double)a.dpiY * (c.bottom - c.top) / 96);
    // Offsets and flap are tenths of a millimetre, 254 to the inch: offsetX 627 at 300 dpi moves
    // the content 127 / 254 * 300 = 150 pixels right. The size is rounded apart from the position,
    // so an offset cannot change it.
    left += round((offsetX - 500) / 254.0L * a.dpiX);
    top += round((offsetY - 500) / 254.0L * a.dpiY) + round(flap / 254.0L * a.dpiY);
    return left >= a.left && top >= a.top && left + width <= (long long)a.left + a.width &&
           top + height <= (long long)a.top + a.height;
}

std::string OffsetCaption(bool horizontal, int position) {
    const char* side = horizontal ? (position <= 500 ? "左：" : "右：") : (position <= 500 ? "上：" : "下：");
    char number[32];
    // Position 485 gives "左：1.5 mm"; exactly 500 counts as left or top with 0.0 mm.
    std::snprintf(number, sizeof number, "%.1f mm", std::abs(position - 500) / 10.0);
    return std::string(side) + number;
}

// Postcards and envelopes share one section, so each overwrites the other's range and offsets.
const char* LayoutPrintSection(int paperKind) {
    return paperKind == kPaperLabel ? "LABEL PRINT" : paperKind == kPaperCard ? "CARD PRINT" : "LAYOUT PRINT";
}

void ReadLayoutPrintSettings(const IniFile& ini, int paperKind, int recordCount, bool multiUp, bool afterPreview,
                             TLayoutPrintSettings& s) {
    const char* section = LayoutPrintSection(paperKind);
    s.Range = ini.ReadInteger(section, "Range", 0);
    if (s.Range < kRangeShown || s.Range > kRangeAll) s.Range = kRangeShown;
    // The limit does not apply to the shown entry: a stored limit goes with a stored range only.
    s.Limit = s.Range != kRangeShown ? ini.ReadInteger(section, "Limit", 0) : 0;
    if (s.Limit < kLimitNone || s.Limit > kLimitNoExcluded) s.Limit = kLimitNone;
    const TRangeBounds b = StoredBounds(ini.ReadInteger(section, "StartRange", 1),
                                        ini.ReadInteger(section, "EndRange", recordCount), recordCount);
    s.StartRange = b.start;
    s.EndRange = b.end;
    s.OffsetX = std::clamp(ini.ReadInteger(section, "OffsetX", 500), 0, 1000);
    s.OffsetY = std::clamp(ini.ReadInteger(section, "OffsetY", 500), 0, 1000);
    if (paperKind == kPaperEnvelope) {
        s.Flap = std::clamp(ini.ReadInteger(section, "Flap", 0), 0, 500);
        s.Reverse = ini.ReadBool(section, "Reverse", false);
    }
    if (multiUp) {
        // No upper limit is applied, as the pieces per sheet are not passed in.
        s.LabelStart = std::max(ini.ReadInteger(section, "LabelStart", 1), 1);
        s.LabelCount = std::clamp(ini.ReadInteger(section, "LabelCount", 1), 1, 100);
    }
    if (afterPreview) {
        // A missing Page key keeps the caller's value, while a missing Copy key gives 1.
        s.Page = std::clamp(ini.ReadInteger(section, "Page", s.Page), 0, 1);
        s.Copy = std::clamp(ini.ReadInteger(section, "Copy", 1), 1, 1000);
    }
}

void WriteLayoutPrintSettings(IniFile& ini, int paperKind, bool dataPage, bool multiUp, const TLayoutPrintSettings& s) {
    const char* section = LayoutPrintSection(paperKind);
    // Without a data page the stored range keys stay as they were, ready for the next layout that
    // has one.
    if (dataPage) {
        ini.WriteInteger(section, "Range", s.Range);
        ini.WriteInteger(section, "Limit", s.Limit);
        ini.WriteInteger(section, "StartRange", s.StartRange);
        ini.WriteInteger(section, "EndRange", s.EndRange);
    }
    ini.WriteInteger(section, "OffsetX", s.OffsetX);
    ini.WriteInteger(section, "OffsetY", s.OffsetY);
    if (paperKind == kPaperEnvelope) {
        ini.WriteInteger(section, "Flap", s.Flap);
        ini.WriteBool(section, "Reverse", s.Reverse);
    }
    if (multiUp) {
        ini.WriteInteger(section, "LabelStart", s.LabelStart);
        ini.WriteInteger(section, "LabelCount", s.LabelCount);
    }
    ini.WriteInteger(section, "Page", s.Page);
    ini.WriteInteger(section, "Copy", s.Copy);
}

std::string LayoutPrintQuestion(int paperKind) {
    const char* name = paperKind == kPaperLabel ? "ラベルレイアウト" : paperKind == kPaperCard ? "名刺レイアウト" : "宛名レイアウト";
    // The literals are joined as UTF-8 and converted once as a whole.
    return text::Sjis(std::string(name) + "を印刷します  \r\nよろしいですか？");
}

const char* LayoutPrintCaption(int paperKind) {
    return paperKind == kPaperLabel ? "ラベル印刷" : paperKind == kPaperCard ? "名刺印刷" : "宛名印刷";
}

int LayoutPrintHelpContext(int paperKind) {
    constexpr int contexts[] = {79, 85, 92, 100};
    // The table follows the paper family numbers; the clamp keeps an unknown family inside it.
    return contexts[std::clamp(paperKind, 0, 3)];
}

}  // namespace qv
