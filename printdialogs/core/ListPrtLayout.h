// What list printing prints by, which its settings and its page drawing share: the layout the
// window edits and stores, and the rows of the address list that a job walks.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "app/bookdata/DBInfoTables.h"
#include "platform/draw/DrawTypes.h"

namespace qv {

struct TLayoutInfo {
    bool IgnoreTdfkn = false;
    std::string Title;  // CP932; empty: no title
    int TitlePosX = 1;
    bool ViewDate = false;
    TDateTime PrintDate = 0;
    int DatePosX = 2;
    int DatePosY = 0;  // 0 top, 1 bottom
    bool ViewPage = false;
    int PageType = 0;
    int PagePosX = 1;
    int PagePosY = 1;
    std::string FontName;  // CP932
    int FontSize = 10;     // points
    int FontStyle = 0;     // 1 bold, 2 italic
    int FontCharset = 128;
    int RowCount = 1;
    int OffsetX = 0, OffsetY = 0;  // 0.1 mm
    std::array<bool, 6> Lines{};   // top, inner horizontal, bottom, left, inner vertical, right
    std::array<int, 6> LineTypes{};
    int HorzInterval = 1;
    TColor HeaderColor = kWhite;
    bool HeaderColorExists = false;
    std::vector<TColor> Colors;
    int DataSelect = 2;  // 0 selected rows, 1 a range of positions, 2 all shown rows
    int Copies = 1;
};

enum : int { kLineTop = 0, kLineInnerHorz = 1, kLineBottom = 2, kLineLeft = 3, kLineInnerVert = 4, kLineRight = 5 };

// The rows of the address list that printing walks (row positions as the list shows them).
class IListPrintRows {
public:
    virtual ~IListPrintRows() = default;
    virtual int RecordCount() const = 0;
    virtual int SelCount() const = 0;
    virtual bool IsSelected(int index) const = 0;
    virtual int SelectedIndex() const = 0;      // first selected row, -1 when none
    virtual int LastSelectedIndex() const = 0;  // -1 when none
    // The entry of row index, its telephone numbers as stored (not yet hyphenated) and its
    // protected fields enciphered; false when the entry is no longer in the book.
    virtual bool ReadRow(int index, TAdrsRecord& data) = 0;
};

}  // namespace qv
