/*
 * Prints address records as a ruled table, from choosing the rows to drawing each page. PrintList
 * takes the row range from PrintRange, gets the page capacity from CalcRecordsPerPage, then has
 * one TListPageRenderer draw page after page. A row index passed by reference carries the position
 * from one DrawPage call to the next. The capacity is computed before anything is drawn, so the
 * vertical arithmetic of CalcRecordsPerPage and DrawPage must change together. Positions are in
 * device units, while texts stay CP932 until they are widened for measuring or drawing.
 */
#include "printdialogs/ListPrtRender.h"

#include <algorithm>
#include <cstdio>

#include "app/listwindow/AdrsList.h"
#include "app/books/AdrsListDefs.h"
#include "app/shared/AppSubFont.h"
#include "app/shared/AppSubText.h"
#include "platform/text/Cp932Wide.h"
#include "platform/table/DateTime.h"
#include "app/shared/FieldCipher.h"
#include "platform/draw/PrinterMetrics.h"
#include "app/settings/Settings.h"
#include "platform/SilentAbort.h"
#include "platform/text/SjisLiteral.h"
#include "platform/table/Table.h"
#include "platform/table/TableError.h"
#include "app/shared/TelHyphen.h"
#include "platform/text/TrimBlanks.h"

namespace qv {

namespace {

using text::Sjis;

// The half-width katakana U: its height is the line height, its width the unit of column widths.
constexpr std::u16string_view kMeasureChar = u"\uFF73";

int RoundHalf(double v) { return static_cast<int>(RoundHalfAway(v)); }

// QRect takes a width and a height, so right and bottom are exclusive edges: left 10 and right 30
// give a width of 20.
QRect ToQRect(int left, int top, int right, int bottom) { return QRect(left, top, right - left, bottom - top); }

unsigned AlignFormat(int align) {
    switch (align) {
        case 1: return gdi::DT_CENTER;
        case 2: return gdi::DT_RIGHT;
        default: return gdi::DT_LEFT;
    }
}

std::u16string RenderWide(std::string_view cp932) { return cp932::ToWide(cp932); }
std::string Trim(const std::string& s) { return std::string(TrimBlanks(s)); }

// Strips every code unit up to and including the ASCII space, so control characters go too. The
// full-width space U+3000 lies above that bound and stays.
std::u16string TrimWide(std::u16string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && s[b] <= u' ') ++b;
    while (e > b && s[e - 1] <= u' ') --e;
    return std::u16string(s.substr(b, e - b));
}

// Only a CR LF pair becomes a space, and the extra step skips its LF: "a\r\nb" gives "a b". A lone
// CR or LF is copied unchanged.
std::string ReplaceLineBreaks(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') {
            out += ' ';
            ++i;
        } else {
            out += s[i];
        }
    }
    return out;
}

// A protected field's plain text; a field that does not decipher (another key, damaged text)
// prints empty rather than ending the whole job.
std::string Deciphered(const std::string& field) {
    try {
        return DecryptStr(Trim(field), ProtectKey());
    } catch (const SilentAbort&) {
    } catch (const EAESError&) {
    }
    return {};
}

// A zero or invalid value gives an empty text, so a date that was never set leaves its cell blank.
// The time-only form is the fallback when date is false.
std::string DateTimeText(TDateTime value, bool date, bool time) {
    if (value == 0 || !IsValidDateTime(value)) return {};
    int y, mo, d, h, mi, s, ms;
    DecodeDateTime(value, y, mo, d, h, mi, s, ms);
    char buf[32];
    if (date && time) std::snprintf(buf, sizeof buf, "%04d/%02d/%02d %02d:%02d:%02d", y, mo, d, h, mi, s);
    else if (date) std::snprintf(buf, sizeof buf, "%04d/%02d/%02d", y, mo, d);
    else std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", h, mi, s);
    return buf;
}

// Short headings; the other items print their caption.
struct ShortHeading {
    int item;
    const char* text;
};
constexpr ShortHeading kShortHeadings[] = {
    {1, "No."},   {3, "顧CD"},  {4, "TEL"},     {5, "代表"},    {6, "FAX"},     {7, "初期掲載"},
    {8, "携帯1"}, {9, "携帯2"}, {10, "〒"},     {13, "住CD"},   {14, "個会"},   {23, "URL"},
    {24, "E-Mail1"}, {25, "E-Mail2"}, {26, "連名1"}, {27, "連名2"}, {28, "連名3"}, {29, "連名4"},
    {30, "連名5"}, {31, "連名ﾏｲﾅﾝﾊﾞｰ1"}, {32, "連名ﾏｲﾅﾝﾊﾞｰ2"}, {33, "連名ﾏｲﾅﾝﾊﾞｰ3"}, {34, "連名ﾏｲﾅﾝﾊﾞｰ4"},
    {35, "連名ﾏｲﾅﾝﾊﾞｰ5"}, {56, "ｼﾝﾎﾞﾙ"},
};

// The index is the layout's page type. The first three formats take the page number alone and the
// last three also take the page count, so a new entry must keep the number before the count and
// extend the range check in PageNumberText.
const char* const kPageFormats[] = {"Page. %d", "- %d -", "%d ページ", "Page. %d / %d", "- %d / %d -", "%d / %d ページ"};

}  // namespace

// ---- device ----

TListPrintDevice TListPrintDevice::From(const IPrinterMetrics& m) {
    return {m.DpiX(), m.DpiY(), m.PageWidth(), m.PageHeight()};
}

// The arguments are tenths of a millimetre, 254 to the inch. At 600 dpi, 100 (10 mm) gives 100 /
// 254 * 600 = 236.2, rounded to 236.
QPoint TListPrintDevice::MMToDevice(int x, int y) const {
    return QPoint(RoundHalf(x / 254.0 * DpiX), RoundHalf(y / 254.0 * DpiY));
}

// A point is 1/72 inch, measured by the vertical resolution because the result serves as a height:
// 10 points at 600 dpi give 83.
int TListPrintDevice::PointToDevice(int points) const { return MulDiv(points, DpiY, 72); }

// ---- rows of the list window ----

int TAddressListRows::RecordCount() const { return list_.GetRecordCount(); }
int TAddressListRows::SelCount() const { return list_.GetSelCount(); }
bool TAddressListRows::IsSelected(int index) const { return list_.IsSelected(index); }
int TAddressListRows::SelectedIndex() const { return list_.GetSelectedIndex(); }
int TAddressListRows::LastSelectedIndex() const { return list_.GetLastSelectedIndex(); }

// Reads through the shared address table, so it moves that table's cursor. False means the row
// could not be read. The record may be partly filled by then, so a caller must not use it after a
// failure.
bool TAddressListRows::ReadRow(int index, TAdrsRecord& data) {
    if (!DMQuvarn215 || !DMQuvarn215->AdrsTable) return false;
    table::Table& t = *DMQuvarn215->AdrsTable;
    try {
        if (!t.Active()) return false;
        // FindKey searches by the index in force, so one chosen elsewhere is cleared before the
        // record number is looked up. It is not set again afterwards.
        if (!t.IndexName().empty()) t.SetIndexName("");
        if (!t.FindKey({list_.GetRecNo(index)})) return false;
        FillAdrsRecord(t, data);
        // The cell texts hyphenate the numbers themselves.
        data.Tel = Trim(t.GetString("Tel"));
        data.Fax = Trim(t.GetString("Fax"));
        data.Portable1 = Trim(t.GetString("Portable1"));
        data.Portable2 = Trim(t.GetString("Portable2"));
    } catch (const table::TableError&) {
        return false;
    }
    return true;
}

// Keeps the window's column order. A column without a definition is left out, so the result can be
// shorter than the column count and its positions need not match the window's.
std::vector<int> ListLayoutItems(const TAddressList& list) {
    std::vector<int> items;
    for (int i = 0; i < list.GetColumnCount(); ++i)
        if (const TAdrsListColumnDef* def = AdrsListColumn(list.GetColumnItem(i))) items.push_back(def->PrintItem);
    return items;
}

// ---- texts ----

std::size_t CharacterCount(std::u16string_view s) {
    std::size_t n = 0;
    // A high surrogate takes the unit after it along, so a surrogate pair counts as one character.
    // DrawPage relies on this to print one asterisk per character. A high surrogate at the very
    // end still counts as one.
    for (std::size_t i = 0; i < s.size(); ++i, ++n)
        if (s[i] >= 0xD800 && s[i] <= 0xDBFF && i + 1 < s.size()) ++i;
    return n;
}

// The range check comes first because item later indexes formats. A short heading wins over the
// caption, so changing the caption of an item listed in kShortHeadings has no effect here.
std::string GetHeading(int item, const TItemFormats& formats) {
    if (item < 0 || item >= kListPrintItemCount || item == kItemBlank) return {};
    for (const ShortHeading& h : kShortHeadings)
        if (h.item == item) return Sjis(h.text);
    return Trim(formats[std::size_t(item)].Caption);
}

// The item number selects the field, and the result is plain text even for protected fields, which
// are deciphered here. Masking is left to DrawPage, so any other caller has to apply it itself. An
// unknown item gives an empty text.
std::u16string GetCellText(int item, const TAdrsRecord& r, const TLayoutInfo& layout) {
    auto text = [](const std::string& s) { return RenderWide(Trim(s)); };
    auto tel = [](const std::string& s) { return RenderWide(FormatTelHyphen(Trim(s), "")); };
    switch (item) {
        case 2:
            // Group 0 and numbers beyond the loaded group names print nothing; the bounds test
            // also guards the index.
            return r.Group > 0 && r.Group < int(G().gGroupNames.size()) ? RenderWide(G().gGroupNames[std::size_t(r.Group)])
                                                                         : std::u16string();
        case 3: return text(r.CustomCode);
        case 4: return tel(r.Tel);
        case 5: return r.TelDiv == 3 ? RenderWide(Sjis("○")) : std::u16string();
        case 6: return tel(r.Fax);
        case 7: {
            const std::string d = Trim(r.PubDate);
            if (d.empty()) return {};
            // "202404" becomes "2024/04". The start of the second part is capped at the text's
            // size because substr throws when it starts past the end; a short "99" thus gives
            // "99/".
            return RenderWide(d.substr(0, 4) + "/" + d.substr(std::min<std::size_t>(4, d.size()), 2));
        }
        case 8: return tel(r.Portable1);
        case 9: return tel(r.Portable2);
        case 10: {
            const std::string p = Trim(r.Pos);
            // Only lengths 5 and 7 get a hyphen after the third digit: "1000001" becomes
            // "100-0001" and "10000" becomes "100-00". Other lengths print as stored.
            return RenderWide(p.size() == 5 || p.size() == 7 ? p.substr(0, 3) + "-" + p.substr(3) : p);
        }
        case 11:
            return RenderWide((layout.IgnoreTdfkn ? std::string() : Trim(r.Tdfkn)) + Trim(r.Adrs1) + Trim(r.Adrs2) +
                        Trim(r.Adrs3));
        case 12: return text(r.AdrsKana);
        case 13: return text(r.JisCode);
        case 14: return RenderWide(Sjis(r.PrivCorp ? "個人" : "会社"));
        case 15: return RenderWide(Deciphered(r.MyNumber));
        case 16: return text(r.CorpKanji);
        case 17: return text(r.CorpKana);
        case 18: return text(r.Dptmnt);
        case 19: return text(r.Post);
        case 20: return text(r.EmployeeNo);
        // The name is decoded straight to wide text, so it must not go through RenderWide, which
        // expects CP932. The joint names below follow the same rule.
        case 21: return TrimWide(DecodeWideHex(r.NameKanji.str()));
        case 22: return text(r.NameKana);
        case 23: return text(r.URL);
        case 24: return text(r.EMail1);
        case 25: return text(r.EMail2);
        case 44: {
            std::string note;
            if (r.Note)
                for (std::size_t i = 0; i < r.Note->size(); ++i) note += (i ? " " : "") + (*r.Note)[i];
            return RenderWide(note);
        }
        case 55: return RenderWide(ReplaceLineBreaks(r.ProtectNote.str()));
        case 56: return text(r.SymbolMark);
        case 57: return RenderWide(DateTimeText(r.AddDateTime, true, true));
        case 58: return RenderWide(DateTimeText(r.AddDateTime, true, false));
        case 59: return RenderWide(DateTimeText(r.AddDateTime, false, true));
        case 60: return RenderWide(DateTimeText(r.UpdDateTime, true, true));
        case 61: return RenderWide(DateTimeText(r.UpdDateTime, true, false));
        case 62: return RenderWide(DateTimeText(r.UpdDateTime, false, true));
        default: break;
    }
    // These items come in consecutive runs, so subtracting the run's first number gives the array
    // index: item 28 reads Joint[2]. The ranges must stay in step with the array sizes.
    if (item >= 26 && item <= 30) return TrimWide(DecodeWideHex(r.Joint[std::size_t(item - 26)].str()));
    if (item >= 31 && item <= 35) return RenderWide(Deciphered(r.JointMyNumber[std::size_t(item - 31)]));
    if (item >= kItemKeyword1 && item <= kItemKeyword8) return text(r.Keyword[std::size_t(item - kItemKeyword1)]);
    if (item >= kItemProtectMemo1 && item <= kItemProtectMemo10)
        return RenderWide(Deciphered(r.ProtectMemo[std::size_t(item - kItemProtectMemo1)]));
    return {};  // the blank, the running number (the page drawing's) and unknown items
}

// An unknown page type falls back to the first format. Both numbers are passed every time, and
// printf ignores the surplus count in the formats that lack it. Type 4 on page 2 of 5 gives "- 2 /
// 5 -".
std::string PageNumberText(int pageType, int pageNo, int pageCount) {
    if (pageType < 0 || pageType > 5) pageType = 0;
    char buf[64];
    std::snprintf(buf, sizeof buf, Sjis(kPageFormats[pageType]).c_str(), pageNo, pageCount);
    return buf;
}

std::string PrintDateText(TDateTime date) {
    int y = 0, mo = 0, d = 0, h, mi, s, ms;
    DecodeDateTime(date, y, mo, d, h, mi, s, ms);
    char buf[32];
    // Month and day are padded with blanks, not zeros as in DateTimeText: 1 April 2024 prints as
    // "2024/ 4/ 1".
    std::snprintf(buf, sizeof buf, "%4d/%2d/%2d", y, mo, d);
    return buf;
}

std::string ListPrintJobTitle() { return Sjis("一覧表データ"); }

// ---- page counts ----

TListPrintRange PrintRange(const TLayoutInfo& layout, const IListPrintRows& rows, int beginPos, int endPos) {
    TListPrintRange r;
    // Start and Last are zero-based and inclusive, and RecordCount is the number of rows expected
    // to print. The three agree for a span or the whole list, but a selection can have gaps.
    switch (layout.DataSelect) {
        case 0:
            r.Start = rows.SelectedIndex();
            r.Last = rows.LastSelectedIndex();
            // The span from the first to the last selected row may hold unselected ones, so the
            // count comes from the selection itself. DrawPage skips the others.
            r.RecordCount = r.Start < 0 ? 0 : rows.SelCount();
            break;
        case 1:
            // The positions are one-based and get clamped to the list: 3 to 5 gives rows 2 to 4
            // and a count of 3. A reversed span counts 0.
            r.Start = std::max(0, beginPos - 1);
            r.Last = std::min(endPos - 1, rows.RecordCount() - 1);
            r.RecordCount = std::max(0, r.Last - r.Start + 1);
            break;
        default:
            r.Start = 0;
            r.Last = rows.RecordCount() - 1;
            r.RecordCount = rows.RecordCount();
            break;
    }
    // Start is negative only when nothing is selected. RecordCount is 0 by then, which gives zero
    // sheets and makes PrintList stop before drawing.
    if (r.Start < 0) r.Last = -1;
    return r;
}

namespace {

// The font of the page texts at the printer's resolution, and the title's (a third larger, bold).
AppFont PageFont(const AppFont& printFont, const TListPrintDevice& device, int fontSize, bool title) {
    AppFont f = printFont;
    // Replaces the height with one for the printer's resolution. The minus sign follows the GDI
    // convention, where a negative height means the character height without internal leading.
    f.height = -device.PointToDevice(fontSize);
    if (title) {
        // The division comes first and truncates: -83 / 3 = -27, times 4 = -108. Page counting and
        // drawing both take the title font from here, so their title heights agree.
        f.height = (f.height / 3) * 4;
        f.font.setBold(true);
    }
    return f;
}

AppFont LayoutFont(const TLayoutInfo& layout) {
    AppFont font;
    SetFontAttrs(&font, layout.FontCharset, Trim(layout.FontName), layout.FontSize, unsigned(layout.FontStyle));
    return font;
}

// The line height of font on a canvas of the device.
int MeasuredLineHeight(const AppFont& font, const TListPrintDevice& device, ITextMetrics& metrics) {
    // The canvas records into a display list that is thrown away, so text can be measured before
    // the print job has begun.
    DisplayList scratch;
    TCanvas canvas(scratch, metrics, {device.DpiX, device.DpiY});
    canvas.SetFont(font);
    return canvas.TextHeight(kMeasureChar);
}

// The width of one half-width character of font on a canvas of the device: the unit of the columns.
int MeasuredCharWidth(const AppFont& font, const TListPrintDevice& device, ITextMetrics& metrics) {
    DisplayList scratch;
    TCanvas canvas(scratch, metrics, {device.DpiX, device.DpiY});
    canvas.SetFont(font);
    return canvas.TextWidth(kMeasureChar);
}

// The line type picks a factor of 1, 2 or 3, which is scaled to the device. A horizontal line is
// thick in the vertical direction and so uses ScaleY; a vertical one uses ScaleX. With a scale of
// 6.25, type 1 gives 12.5, rounded to 13.
int ThicknessOf(const TLayoutInfo& layout, const TListPrintDevice& device, int kind) {
    const int type = layout.LineTypes[std::size_t(kind)];
    const int k = type == 1 || type == 4 ? 2 : type == 2 ? 3 : 1;
    const bool horizontal = kind <= kLineBottom;
    return RoundHalf((horizontal ? device.ScaleY() : device.ScaleX()) * k);
}

}  // namespace

TPageCounts CalcRecordsPerPage(const TLayoutInfo& layout, const TListPrintDevice& device, ITextMetrics& metrics,
                               int recordCount) {
    const AppFont font = LayoutFont(layout);
    // From here h is the height still free below the top margin. Each block takes off what
    // DrawPage will use, and atTop stays true while nothing is placed above the table.
    int h = device.PageHeight - device.MMToDevice(layout.OffsetX, layout.OffsetY).y();
    bool atTop = true;
    if (!TrimBlanks(layout.Title).empty()) {
        // The title takes two of its own lines. The larger of a point-based estimate and the
        // measured height is reserved, so at least the measured height is covered. Size 10 at 600
        // dpi estimates 15 points, 125 units, doubled to 250.
        const int byPoints = 2 * device.PointToDevice((layout.FontSize / 2) * 3);
        h -= std::max(byPoints, 2 * MeasuredLineHeight(PageFont(font, device, layout.FontSize, true), device, metrics));
        atTop = false;
    }
    const int l0 = std::max(device.PointToDevice(layout.FontSize), MeasuredLineHeight(PageFont(font, device, layout.FontSize, false), device, metrics));
    const int g = RoundHalf(l0 / 2.0);
    if (layout.ViewDate) {
        if (layout.DatePosY == 0) {
            h -= l0 + g;
            atTop = false;
        } else {
            h -= l0;
        }
    }
    if (layout.ViewPage) {
        if (layout.PagePosY == 0) atTop = false;
        // Date and page number on the same edge share one line, already taken off for the date.
        // Only when their horizontal positions match as well do they stack and need a second line.
        if (layout.ViewDate && layout.DatePosY == layout.PagePosY) {
            if (layout.DatePosX == layout.PagePosX) h -= l0;
        } else {
            h -= layout.PagePosY == 0 ? l0 + g : l0;
        }
    }
    // A table that starts right at the margin is moved down by half a gap and half the top line,
    // so that its upper edge does not rise above the margin. DrawPage makes the same shift.
    if (atTop) {
        h -= g / 2;
        if (layout.Lines[kLineTop]) h -= (ThicknessOf(layout, device, kLineTop) - 1) / 2;
    }
    // Takes off the heading row and its gap. Half a gap is given back because the table ends
    // halfway into the gap after the last record.
    int e = h + g / 2 - l0 - g;
    if (layout.Lines[kLineBottom]) e -= ThicknessOf(layout, device, kLineBottom) / 2;
    const int perRecord = l0 * std::max(1, layout.RowCount) + g;
    TPageCounts counts;
    // With l0 = 40, g = 20, one line per record and h = 3000, e is 2950 and a record takes 60, so
    // 49 fit. For 120 records the rounding up below gives (120 + 48) / 49 = 3 sheets.
    counts.RecordsPerPage = perRecord > 0 ? e / perRecord : 0;
    // When not even one record fits, empty counts are returned. This also keeps the next line from
    // dividing by zero, and PrintList then prints nothing.
    if (counts.RecordsPerPage <= 0) return {};
    counts.SheetCount = (std::max(0, recordCount) + counts.RecordsPerPage - 1) / counts.RecordsPerPage;
    return counts;
}

int ColumnsThatFit(const TLayoutInfo& layout, const TListPrintColumns& columns, const TListPrintDevice& device,
                   ITextMetrics& metrics) {
    // The page's own arithmetic: columns one character apart after the left margin and the left
    // line's room, up to the page's right edge less the right line's room.
    const int cw = MeasuredCharWidth(PageFont(LayoutFont(layout), device, layout.FontSize, false), device, metrics);
    const int limit = device.PageWidth - (layout.Lines[kLineRight] ? (cw * 2) / 3 : 0);
    int left = device.MMToDevice(layout.OffsetX, layout.OffsetY).x() + (layout.Lines[kLineLeft] ? (cw * 2) / 3 : 0);
    // Counts only columns that fit whole. With a character width of 20, no margin and a limit of
    // 600, widths 10 and 20 end at 200 and 620, so the result is 1. DrawPage would still draw the
    // second column, cut to the limit.
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (i) left += cw;
        left += cw * columns[i].Width;
        if (left > limit) return int(i);
    }
    return int(columns.size());
}

std::string RecordsPerPageText(const TPageCounts& counts) { return std::to_string(counts.RecordsPerPage) + Sjis(" 件"); }

std::string SheetCountText(const TPageCounts& counts, int copies) {
    return std::to_string(copies * counts.SheetCount) + Sjis(" 枚");
}

// ---- the page ----

TListPageRenderer::TListPageRenderer(const TLayoutInfo& layout, const TListPrintColumns& columns,
                                     const TItemFormats& formats, const TListPrintDevice& device, IListPrintRows& rows)
    : PrintFont(LayoutFont(layout)), layout_(layout), columns_(columns), formats_(formats), device_(device), rows_(rows) {
    const QPoint margins = device.MMToDevice(layout.OffsetX, layout.OffsetY);
    MarginX = margins.x();
    MarginY = margins.y();
}

int TListPageRenderer::Thickness(int kind) const { return ThicknessOf(layout_, device_, kind); }

void TListPageRenderer::SetPrintFont(TCanvas& canvas, bool title) const {
    // Each call derives the font afresh from PrintFont, so switching between title and body does
    // not pile up enlargement or bold.
    canvas.SetFont(PageFont(PrintFont, device_, layout_.FontSize, title));
}

// Both ends are inclusive. The left line grows rightwards from its position, the right line ends
// just before it, and the others are centred with the spare unit after it: thickness 3 at 100
// covers 99 to 101, thickness 4 covers 99 to 102.
std::pair<int, int> TListPageRenderer::GetLineExtent(int position, int kind) const {
    const int c = Thickness(kind);
    switch (kind) {
        case kLineLeft: return {position, position + c - 1};
        case kLineRight: return {position - c, position - 1};
        default: return {position - (c - 1) / 2, position + c / 2};
    }
}

// For a horizontal line, rect goes in as the space to centre in and comes back with top and bottom
// set to the rows drawn, which DrawPage uses as table edges. A vertical line, or one switched off,
// leaves rect unchanged.
void TListPageRenderer::DrawRuledLine(TCanvas& canvas, int kind, TPageRect& rect) const {
    if (kind < 0 || kind > 5 || !layout_.Lines[std::size_t(kind)]) return;
    const int type = layout_.LineTypes[std::size_t(kind)];
    TPen& pen = canvas.Pen();
    // Thickness is built from parallel strokes one unit wide, because GDI pens show dotted and
    // dashed styles only at that width.
    pen.width = 1;
    pen.color = kBlack;
    pen.style = type == 3 || type == 4 ? PenStyle::Dot : type == 5 ? PenStyle::DashDot : PenStyle::Solid;
    if (kind <= kLineBottom) {
        const auto [first, lastRow] = GetLineExtent(rect.top + (rect.bottom - rect.top) / 2, kind);
        for (int row = first; row <= lastRow; ++row) {
            canvas.MoveTo(rect.left, row);
            canvas.LineTo(rect.right, row);
        }
        rect.top = first;
        rect.bottom = lastRow;
        return;
    }
    const int position = kind == kLineLeft ? rect.left : kind == kLineRight ? rect.right : rect.left + (rect.right - rect.left) / 2;
    const auto [first, lastColumn] = GetLineExtent(position, kind);
    for (int x = first; x <= lastColumn; ++x) {
        canvas.MoveTo(x, rect.top);
        canvas.LineTo(x, rect.bottom);
    }
}

// RecordsPerPage, PageNo and PageCount must be set beforehand. start comes in as the first row to
// look at and goes out as the first row for the next page; last is inclusive.
void TListPageRenderer::DrawPage(TCanvas& canvas, int& start, int last) {
    using namespace gdi;
    const int x0 = MarginX, y0 = MarginY;
    const int r = device_.PageWidth, b = device_.PageHeight;
    canvas.Brush().style = BrushStyle::Clear;
    canvas.SetBkMode(TRANSPARENT);
    canvas.Pen() = TPen{};
    auto fill = [&](TColor color, int left, int top, int right, int bottom) {
        canvas.Brush() = TBrush{color, BrushStyle::Solid};
        canvas.FillRect(ToQRect(left, top, right, bottom));
        canvas.Brush().style = BrushStyle::Clear;
    };
    auto text = [&](std::u16string_view s, int left, int top, int right, int bottom, unsigned format) {
        QRect rect = ToQRect(left, top, right, bottom);
        // Without DT_NOPREFIX an ampersand in a name or company would vanish and underline the
        // character after it.
        canvas.DrawText(s, rect, format | DT_NOPREFIX);
    };
    int y = y0;

    if (!layout_.Title.empty()) {
        SetPrintFont(canvas, true);
        const int lt = canvas.TextHeight(kMeasureChar);
        text(RenderWide(layout_.Title), x0, y, r, y + 2 * lt, DT_SINGLELINE | DT_VCENTER | AlignFormat(layout_.TitlePosX));
        y += 2 * lt;
    }
    SetPrintFont(canvas, false);
    const int l = canvas.TextHeight(kMeasureChar);
    const int cw = canvas.TextWidth(kMeasureChar);
    const int g = RoundHalf(l / 2.0);

    const bool pageSamePlace = layout_.ViewPage && layout_.PagePosX == layout_.DatePosX && layout_.PagePosY == layout_.DatePosY;
    if (layout_.ViewDate) {
        const std::u16string date = RenderWide(PrintDateText(layout_.PrintDate));
        const unsigned format = DT_SINGLELINE | DT_TOP | AlignFormat(layout_.DatePosX);
        if (layout_.DatePosY == 1) {
            // When the page number goes to the same corner, the date moves up one line to leave
            // the bottom line free for it.
            text(date, x0, b - l - (pageSamePlace ? l : 0), r, b, format);
        } else {
            text(date, x0, y, r, y + l, format);
            // y moves past the date only if the page number will not stand beside it. On a shared
            // line y stays, and the page number block below makes the advance for both.
            if (!layout_.ViewPage || layout_.PagePosY == 1) y += l + g;
            else if (layout_.PagePosX == layout_.DatePosX) y += l;
        }
    }
    if (layout_.ViewPage) {
        const std::u16string page = RenderWide(PageNumberText(layout_.PageType, PageNo, PageCount));
        const unsigned format = DT_SINGLELINE | AlignFormat(layout_.PagePosX);
        if (layout_.PagePosY == 1) {
            text(page, x0, b - l, r, b, format);
        } else {
            text(page, x0, y, r, y + l, format);
            y += l + g;
        }
    }

    const int leftPad = layout_.Lines[kLineLeft] ? (cw * 2) / 3 : 0;
    const int rightPad = layout_.Lines[kLineRight] ? (cw * 2) / 3 : 0;
    const int limit = r - rightPad;
    if (y == y0) {
        y += g / 2;
        if (layout_.Lines[kLineTop]) y += (Thickness(kLineTop) - 1) / 2;
    }
    int widths = 0;
    for (const TListPrintColumn& c : columns_) widths += c.Width;
    const int tableRight =
        std::min(r, x0 + leftPad + cw * widths + cw * std::max(0, int(columns_.size()) - 1) + rightPad);

    // The cells of one row: each column's left and right; columns from the limit on are not drawn.
    struct Cell {
        int left, right;
    };
    std::vector<Cell> cells;
    {
        int left = x0 + leftPad;
        for (std::size_t i = 0; i < columns_.size(); ++i) {
            if (i) left += cw;
            // Stopping here instead of skipping keeps cells a leading part of columns_, so the
            // same index serves both in the loops below.
            if (left >= limit) break;
            const int right = std::min(left + cw * columns_[i].Width, limit);
            cells.push_back({left, right});
            left = right;
        }
    }
    const int lastRight = cells.empty() ? x0 + leftPad : cells.back().right;

    // Heading row.
    if (layout_.HeaderColorExists) fill(layout_.HeaderColor, x0, y - g / 2, tableRight, y + l + g / 2);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const int item = columns_[i].Item;
        if (item == kItemBlank) continue;
        text(RenderWide(GetHeading(item, formats_)), cells[i].left, y, cells[i].right, y + l,
             DT_SINGLELINE | DT_VCENTER | AlignFormat(columns_[i].Align));
    }
    // The upper edge from which the vertical lines start: the middle of the gap above the heading
    // or, with a top line, that line's first row.
    int topEdge = y - g / 2;
    if (layout_.Lines[kLineTop]) {
        TPageRect rect{x0, y - g, tableRight, y};
        DrawRuledLine(canvas, kLineTop, rect);
        topEdge = rect.top;
    }
    const int headingBottom = y + l;
    y = headingBottom + g;
    int bandTop = y - g / 2;
    // The line under the heading uses the top line's settings too. The first record's colour band
    // starts just past it, since a fill drawn later would cover it.
    if (layout_.Lines[kLineTop]) {
        TPageRect rect{x0, headingBottom, tableRight, y};
        DrawRuledLine(canvas, kLineTop, rect);
        bandTop = rect.bottom + 1;
    }

    // Records.
    const int rowLines = std::max(1, layout_.RowCount);
    // At least 1, because the record count is taken modulo this value below.
    const int interval = std::max(1, layout_.HorzInterval);
    int lastCellBottom = headingBottom;
    int j = 0;
    int e = start;
    int next = start;
    TAdrsRecord data;
    for (; e <= last && j < RecordsPerPage; ++e) {
        // Set before the skips, so unselected and unreadable rows are passed for good while j
        // counts only printed ones. With two records per page and rows 1 and 4 selected, the page
        // ends with next = 5.
        next = e + 1;
        if (layout_.DataSelect == 0 && !rows_.IsSelected(e)) continue;
        if (!rows_.ReadRow(e, data)) continue;
        const int cellBottom = y + l * rowLines;
        if (!layout_.Colors.empty())
            fill(layout_.Colors[std::size_t(j) % layout_.Colors.size()], x0, bandTop, tableRight, cellBottom + g / 2);
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const int item = columns_[i].Item;
            // Continues the numbering across pages: with 49 records per page, the first record on
            // page 3 gets 2 * 49 + 0 + 1 = 99.
            std::u16string cell = item == kItemRunningNo
                                            ? RenderWide(std::to_string((PageNo - 1) * RecordsPerPage + j + 1))
                                            : GetCellText(item, data, layout_);
            if (cell.empty()) continue;
            // Replaces the deciphered text with one asterisk per character. Empty cells were
            // skipped above and stay blank.
            if (MaskProtected && IsProtectedItem(item)) cell = std::u16string(CharacterCount(cell), u'*');
            text(cell, cells[i].left, y, cells[i].right, cellBottom, DT_TOP | DT_WORDBREAK | AlignFormat(columns_[i].Align));
        }
        ++j;
        lastCellBottom = cellBottom;
        y = cellBottom + g;
        // Draws a line after every interval-th record, such as the 3rd and 6th for 3. The last
        // place on the page and the last row of the range are left out, as the bottom line belongs
        // there.
        if (layout_.Lines[kLineInnerHorz] && j % interval == 0 && j < RecordsPerPage && e < last) {
            TPageRect rect{x0, cellBottom, tableRight, y};
            DrawRuledLine(canvas, kLineInnerHorz, rect);
            bandTop = rect.bottom + 1;
        } else {
            bandTop = y - g / 2;
        }
    }
    start = next;

    int bottomEdge = y - g / 2;
    if (layout_.Lines[kLineBottom]) {
        // Centres the line in the gap under the last record. If no record was printed,
        // lastCellBottom is still the heading's bottom and the line closes the heading row.
        TPageRect rect{x0, lastCellBottom, tableRight, y};
        DrawRuledLine(canvas, kLineBottom, rect);
        bottomEdge = rect.bottom;
    }
    // The vertical lines come last because their lower end is known only once the records and the
    // bottom line are placed.
    if (layout_.Lines[kLineLeft]) {
        TPageRect rect{x0, topEdge, x0 + leftPad, bottomEdge};
        DrawRuledLine(canvas, kLineLeft, rect);
    }
    if (layout_.Lines[kLineRight]) {
        TPageRect rect{lastRight, topEdge, lastRight + rightPad, bottomEdge};
        DrawRuledLine(canvas, kLineRight, rect);
    }
    if (layout_.Lines[kLineInnerVert] && !columns_.empty()) {
        // x is the right edge of a column, and each line is centred in the one-character gap after
        // it. With cells starting at 100, a character width of 20 and widths 10 and 5, the first
        // gap is 300 to 320 and the next x is 420.
        int x = std::min(x0 + leftPad + cw * columns_[0].Width, limit);
        for (std::size_t i = 1; i < columns_.size() && x < limit; ++i) {
            TPageRect rect{x, topEdge, x + cw, bottomEdge};
            DrawRuledLine(canvas, kLineInnerVert, rect);
            x += cw + cw * columns_[i].Width;
        }
    }
}

// ---- the job ----

int PrintList(IListPrintJob& job, const TLayoutInfo& layout, const TListPrintColumns& columns,
              const TItemFormats& formats, IListPrintRows& rows, int beginPos, int endPos) {
    const TListPrintDevice device = job.Device();
    const TListPrintRange range = PrintRange(layout, rows, beginPos, endPos);
    const TPageCounts counts = CalcRecordsPerPage(layout, device, job.Metrics(), range.RecordCount);
    // Zero sheets means either no rows in the range or a page too small for one record. Returning
    // here avoids starting an empty document.
    if (counts.SheetCount <= 0) return 0;

    TListPageRenderer renderer(layout, columns, formats, device, rows);
    renderer.RecordsPerPage = counts.RecordsPerPage;
    renderer.PageCount = counts.SheetCount;
    // A copy count of 0 or less still prints one copy, and 100 is the upper bound.
    job.SetCopies(std::clamp(layout.Copies, 1, 100));
    if (!job.BeginDoc(ListPrintJobTitle())) return 0;
    // Ends the document on every way out, including an exception while drawing. It is created only
    // after BeginDoc has succeeded, so a document that never began is not ended.
    struct End {
        IListPrintJob& job;
        ~End() { job.EndDoc(); }
    } end{job};
    int start = range.Start;
    for (int page = 1; page <= renderer.PageCount; ++page) {
        renderer.PageNo = page;
        renderer.DrawPage(job.Canvas(), start, range.Last);
        // A new page is started only between pages; one after the last would add a blank sheet.
        if (page < renderer.PageCount) job.NewPage();
    }
    // The sheets of a single copy; the number of copies is not multiplied in, unlike in
    // SheetCountText.
    return renderer.PageCount;
}

}  // namespace qv
