// List printing's pages: the headings and cell texts of the printed items, how many records fit a
// page, and the page drawing in the printer's device pixels on any canvas (the printer's page, or a
// recording for tests and the preview). The layout and the rows (IListPrintRows) it prints by are in
// ListPrtLayout.h; the pages go to the printer through IListPrintJob.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QPoint>

#include "platform/draw/Canvas.h"
#include "app/books/DBInfo.h"
#include "printdialogs/core/ListPrt.h"
#include "printdialogs/core/ListPrtLayout.h"

namespace qv {

class IPrinterMetrics;
class TAddressList;

// The figures of the printer the pages are drawn for: resolution and printable page, device pixels.
struct TListPrintDevice {
    int DpiX = 96, DpiY = 96;
    int PageWidth = 0, PageHeight = 0;

    static TListPrintDevice From(const IPrinterMetrics& metrics);
    double ScaleX() const { return DpiX / 96.0; }
    double ScaleY() const { return DpiY / 96.0; }
    // 0.1 mm to device pixels.
    QPoint MMToDevice(int x, int y) const;
    // Points to vertical device pixels.
    int PointToDevice(int points) const;
};

// The list window's rows and the open book's entries (DMQuvarn215's address table).
class TAddressListRows : public IListPrintRows {
public:
    explicit TAddressListRows(TAddressList& list) : list_(list) {}
    int RecordCount() const override;
    int SelCount() const override;
    bool IsSelected(int index) const override;
    int SelectedIndex() const override;
    int LastSelectedIndex() const override;
    bool ReadRow(int index, TAdrsRecord& data) override;

private:
    TAddressList& list_;
};

// The print items of the columns the list window shows, in its order (the address-list layout).
std::vector<int> ListLayoutItems(const TAddressList& list);

// The heading of an item (CP932): the item's caption trimmed, or its short heading.
std::string GetHeading(int item, const TItemFormats& formats);
// The text an item prints for one entry; the running number is the caller's.
std::u16string GetCellText(int item, const TAdrsRecord& data, const TLayoutInfo& layout);
// Characters of a text (a surrogate pair counts one).
std::size_t CharacterCount(std::u16string_view s);
// "Page. 2 / 5" and the other page-number forms (CP932).
std::string PageNumberText(int pageType, int pageNo, int pageCount);
// "2026/ 7/ 3".
std::string PrintDateText(TDateTime date);

// The rows a job prints: positions start..last and how many records that is.
struct TListPrintRange {
    int Start = 0, Last = -1;
    int RecordCount = 0;
};
// beginPos, endPos: the 1-based range of DataSelect 1.
TListPrintRange PrintRange(const TLayoutInfo& layout, const IListPrintRows& rows, int beginPos, int endPos);

struct TPageCounts {
    int RecordsPerPage = 0;
    int SheetCount = 0;  // pages of one copy
};
// Records per page and pages for recordCount records; both 0 when not a record fits a page.
// Lines are counted at the larger of the point size and the font's measured line height, so
// that the last band never runs past the page.
TPageCounts CalcRecordsPerPage(const TLayoutInfo& layout, const TListPrintDevice& device, ITextMetrics& metrics,
                               int recordCount);
// How many of the columns, from the first, the page holds whole; the page drawing cuts the next
// one at the right edge and leaves out the rest.
int ColumnsThatFit(const TLayoutInfo& layout, const TListPrintColumns& columns, const TListPrintDevice& device,
                   ITextMetrics& metrics);
// "12 件" and "3 枚" of the window's labels (CP932).
std::string RecordsPerPageText(const TPageCounts& counts);
std::string SheetCountText(const TPageCounts& counts, int copies);

// A rectangle as the page drawing speaks of them: right and bottom exclusive.
struct TPageRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const TPageRect&) const = default;
};

// Draws pages of one job.
class TListPageRenderer {
public:
    TListPageRenderer(const TLayoutInfo& layout, const TListPrintColumns& columns, const TItemFormats& formats,
                      const TListPrintDevice& device, IListPrintRows& rows);

    // The print font (face, size, style, charset of the layout); the page drawing sets its height.
    AppFont PrintFont;
    int MarginX = 0, MarginY = 0;
    int PageNo = 1, PageCount = 0;
    int RecordsPerPage = 0;
    // Protected cells show one "*" per character (the preview outside administrator mode).
    bool MaskProtected = false;

    // Draws one page from row position start; start becomes the row after the last one examined.
    void DrawPage(TCanvas& canvas, int& start, int last);
    // Draws line kind in rect when it is on; for the horizontal kinds rect's top and bottom become
    // its first and last pixel rows.
    void DrawRuledLine(TCanvas& canvas, int kind, TPageRect& rect) const;
    // First and last pixel rows (kinds 0-2) or columns (3-5) of a line of kind placed at position:
    // its middle row or column for kinds 0-2 and 4, its first column for 3, its end (exclusive) for 5.
    std::pair<int, int> GetLineExtent(int position, int kind) const;

private:
    int Thickness(int kind) const;
    void SetPrintFont(TCanvas& canvas, bool title) const;

    const TLayoutInfo& layout_;
    const TListPrintColumns& columns_;
    const TItemFormats& formats_;
    TListPrintDevice device_;
    IListPrintRows& rows_;
};

// The printer side of a job: copies, the document, its pages as canvases in device pixels with
// (0, 0) at the printable area's top-left corner. The printer service implements it.
class IListPrintJob {
public:
    virtual ~IListPrintJob() = default;
    virtual TListPrintDevice Device() const = 0;
    virtual ITextMetrics& Metrics() = 0;
    virtual void SetCopies(int copies) = 0;
    // False when the document could not be started (nothing is printed then).
    virtual bool BeginDoc(const std::string& title) = 0;
    virtual TCanvas& Canvas() = 0;
    virtual void NewPage() = 0;
    virtual void EndDoc() = 0;
};

// The job title of list printing (CP932): "一覧表データ".
std::string ListPrintJobTitle();

// Prints every page of the layout's rows on job; the number of pages drawn (0: nothing to print,
// or the document could not be started). The document is ended whatever happens while drawing.
int PrintList(IListPrintJob& job, const TLayoutInfo& layout, const TListPrintColumns& columns,
              const TItemFormats& formats, IListPrintRows& rows, int beginPos, int endPos);

}  // namespace qv
