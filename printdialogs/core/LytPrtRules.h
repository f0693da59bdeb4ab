// The rules of the address print wizard, free of widgets: which entries print, the range bounds,
// the sheet count, whether the layout fits the printable area, and the settings it keeps per
// paper family.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qv {

class IniFile;

using TDataList = std::vector<std::int32_t>;

// The rows of the address-book list, in its order and narrowing, and the print target of an entry.
class ILayoutPrintRows {
public:
    virtual ~ILayoutPrintRows() = default;
    virtual int RecordCount() const = 0;
    virtual bool IsSelected(int index) const = 0;
    virtual int SelectedIndex() const = 0;  // first selected row, -1 when none
    virtual std::int32_t RecNo(int index) const = 0;
    // The entry's PrintTarget (0 none, 1 印刷, 2 除外); none when the entry is gone.
    virtual std::optional<int> PrintTarget(std::int32_t recNo) const = 0;
};

// The paper families: 0 postcard, 1 envelope, 2 label, 3 business card.
enum : int { kPaperPostcard = 0, kPaperEnvelope = 1, kPaperLabel = 2, kPaperCard = 3 };

// Range choices (the radio buttons' tags) and limit choices.
enum : int { kRangeShown = 0, kRangeSelected = 1, kRangeNumbers = 2, kRangeAll = 3 };
enum : int { kLimitNone = 0, kLimitPrintOnly = 1, kLimitNoExcluded = 2 };

// The record numbers to print. The shown entry is the first selected row; with none selected the
// list is empty (nothing to print), never an entry -1.
TDataList BuildDataList(const ILayoutPrintRows& rows, int range, int limit, int start, int end);

// The range bounds, 1-based: 1 <= start <= end <= count (both 1 when the list is empty).
struct TRangeBounds {
    int start = 1, end = 1;
    bool operator==(const TRangeBounds&) const = default;
};
// A typed or stepped start: clamped to 1..count; above the end it raises the end.
TRangeBounds WithStart(TRangeBounds b, int start, int count);
// A typed or stepped end: clamped to 1..count; below the start it lowers the start.
TRangeBounds WithEnd(TRangeBounds b, int end, int count);
// The stored bounds: start clamped to 1..count, end to start..count.
TRangeBounds StoredBounds(int start, int end, int count);

// Sheets for the chosen entries, copies and the pieces of a multi-up sheet.
int SheetCount(bool multiUp, bool dataPage, int entries, int printsPerEntry, int startPosition, int piecesPerSheet,
               int copies);

// The layout's extent (1/96 inch) against the printer's printable area (device pixels of the
// physical page: offsets as left and top, page width and height as size).
struct TContentRect {
    int left = 0, top = 0, right = 0, bottom = 0;
};
struct TPrintableArea {
    int dpiX = 96, dpiY = 96;
    int left = 0, top = 0, width = 0, height = 0;
};
// offsetX, offsetY: the scroll positions (500 = none); flap in 0.1 mm (envelopes, else 0).
bool ContentFits(const TContentRect& content, int offsetX, int offsetY, int flap, const TPrintableArea& area);

// "左：" / "右：" and "上：" / "下：" with the distance from 500 in millimetres ("1.5 mm"), UTF-8.
std::string OffsetCaption(bool horizontal, int position);

// The wizard's settings section of a paper family.
const char* LayoutPrintSection(int paperKind);

struct TLayoutPrintSettings {
    int Range = 0;
    int Limit = 0;
    int StartRange = 1, EndRange = 1;
    int OffsetX = 500, OffsetY = 500;
    int Flap = 0;
    bool Reverse = false;
    int LabelStart = 1, LabelCount = 1;
    int Page = 0;
    int Copy = 1;
};
// What the wizard reads at show: recordCount fits the range bounds; the envelope, multi-up and
// after-preview keys only where they apply (the others keep the values in s).
void ReadLayoutPrintSettings(const IniFile& ini, int paperKind, int recordCount, bool multiUp, bool afterPreview,
                             TLayoutPrintSettings& s);
// What the wizard writes on print or preview.
void WriteLayoutPrintSettings(IniFile& ini, int paperKind, bool dataPage, bool multiUp, const TLayoutPrintSettings& s);

// The print question of a paper family (CP932).
std::string LayoutPrintQuestion(int paperKind);
// The wizard's caption and help context of a paper family.
const char* LayoutPrintCaption(int paperKind);
int LayoutPrintHelpContext(int paperKind);

}  // namespace qv
