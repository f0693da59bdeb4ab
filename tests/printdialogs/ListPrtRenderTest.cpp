#include "printdialogs/ListPrtRender.h"

#include <cstring>

#include <gtest/gtest.h>

#include "app/shared/AppSubText.h"
#include "platform/table/DateTime.h"
#include "platform/testing/FakeLibraryLoader.h"
#include "app/shared/FieldCipher.h"
#include "tests/printdialogs/ListPrintFakes.h"
#include "platform/testing/ScriptedMessageBox.h"
#include "app/settings/Settings.h"
#include "app/shared/TelHyphen.h"
#include "outside/Vornek/VornekApi.h"

namespace {

using namespace qv;
using namespace qv::list_print_testing;
using text::Sjis;

// Draws pages of rows on recordings, as the job does.
struct Pages {
    TLayoutInfo layout = TestLayout();
    TListPrintColumns columns = {{1, 4, 0}, {16, 20, 0}};
    TItemFormats formats = BuildItemFormats();
    FakeRows rows;
    FixedTextMetrics metrics;
    std::vector<DisplayList> pages;
    std::vector<int> starts;  // the start position each page began with

    void Draw(int perPage, int pageCount, int start = 0, int last = -2) {
        if (last == -2) last = rows.RecordCount() - 1;
        TListPageRenderer r(layout, columns, formats, TestDevice(), rows);
        r.RecordsPerPage = perPage;
        r.PageCount = pageCount;
        pages.clear();
        for (int p = 1; p <= pageCount; ++p) {
            starts.push_back(start);
            pages.emplace_back(QSize(800, 1100));
            TCanvas canvas(pages.back(), metrics, {96, 96});
            r.PageNo = p;
            r.DrawPage(canvas, start, last);
        }
    }
    Recording Page(int p) const { return Recording(pages[std::size_t(p - 1)]); }
};

// ---- texts ----

TEST(ListPrtTexts, PageNumbersDatesAndHeadings) {
    EXPECT_EQ(PageNumberText(3, 2, 5), "Page. 2 / 5");
    EXPECT_EQ(PageNumberText(0, 2, 5), "Page. 2");
    EXPECT_EQ(PageNumberText(1, 2, 5), "- 2 -");
    EXPECT_EQ(PageNumberText(2, 2, 5), Sjis("2 ページ"));
    EXPECT_EQ(PageNumberText(4, 2, 5), "- 2 / 5 -");
    EXPECT_EQ(PageNumberText(5, 2, 5), Sjis("2 / 5 ページ"));
    EXPECT_EQ(PrintDateText(EncodeDateTime(2026, 7, 3)), "2026/ 7/ 3");
    EXPECT_EQ(PrintDateText(EncodeDateTime(2026, 12, 24)), "2026/12/24");

    ResetGlobals();
    const TItemFormats f = BuildItemFormats();
    EXPECT_EQ(GetHeading(0, f), "");
    EXPECT_EQ(GetHeading(1, f), "No.");
    EXPECT_EQ(GetHeading(4, f), "TEL");
    EXPECT_EQ(GetHeading(10, f), Sjis("〒"));
    EXPECT_EQ(GetHeading(16, f), Sjis("会社名"));
    EXPECT_EQ(GetHeading(33, f), Sjis("連名ﾏｲﾅﾝﾊﾞｰ3"));
    EXPECT_EQ(GetHeading(36, f), G().gKeywordNames[0]);
    EXPECT_EQ(GetHeading(56, f), Sjis("ｼﾝﾎﾞﾙ"));
    EXPECT_EQ(GetHeading(63, f), "");
    EXPECT_EQ(RecordsPerPageText({12, 3}), Sjis("12 件"));
    EXPECT_EQ(SheetCountText({12, 3}, 2), Sjis("6 枚"));
}

// A hyphenation library that knows one number.
int FakeGetHyphen(const char* tel, char* out, const char*, const vornek::SystemTime*) {
    if (std::strcmp(tel, "0312345678") != 0) return 3;
    std::memcpy(out, "03-1234-5678", 12);
    return 0;
}

TEST(ListPrtTexts, CellTexts) {
    ResetGlobals();
    G().gGroupNames[2] = Sjis("得意先");
    FinalizeHyphenDll();
    FakeLibraryLoader loader;
    ScriptedMessageBox boxes;
    loader.AddLibrary("/prog/Vornek.so", {{"GetHyphen", FakeLibraryLoader::Entry(&FakeGetHyphen)}});
    ASSERT_EQ(LoadHyphenDll("/prog/", "/prog/Dic/"), kHyphenDllOk);

    TAdrsRecord r;
    r.Group = 2;
    r.CustomCode = " C-01 ";
    r.Tel = "0312345678";
    r.Fax = "0999999999";
    r.TelDiv = 3;
    r.PubDate = "202607";
    r.Pos = "1234567";
    r.Tdfkn = Sjis("東京都");
    r.Adrs1 = Sjis("千代田区 ");
    r.Adrs2 = Sjis("丸の内");
    r.Adrs3 = Sjis("1-1");
    r.PrivCorp = true;
    r.MyNumber = EncryptStr("123456789012", ProtectKey());
    r.JointMyNumber[2] = EncryptStr("210987654321", ProtectKey());
    r.ProtectMemo[9] = EncryptStr(Sjis("秘密"), ProtectKey());
    r.NameKanji = EncodeWideHex(u"髙\U00020B9F");  // outside Shift-JIS: kept in the hex form
    r.Joint[0] = Sjis(" 花子 ");
    r.Keyword[7] = Sjis(" 鍵 ");
    r.Note = std::vector<std::string>{"a", "b"};
    r.ProtectNote = "x\r\ny";
    r.SymbolMark = Sjis(" ★ ");
    r.AddDateTime = EncodeDateTime(2026, 7, 3, 9, 5, 7);
    r.UpdDateTime = EncodeDateTime(2025, 12, 31, 23, 59, 58);
    TLayoutInfo layout;

    const struct {
        int item;
        const char* text;
    } cases[] = {
        {0, ""},
        {1, ""},  // the page drawing numbers the records
        {2, "得意先"},
        {3, "C-01"},
        {4, "03-1234-5678"},
        {5, "○"},
        {6, "0999999999"},  // the library gives no form
        {7, "2026/07"},
        {10, "123-4567"},
        {11, "東京都千代田区丸の内1-1"},
        {14, "個人"},
        {15, "123456789012"},
        {21, "髙\U00020B9F"},
        {26, "花子"},
        {33, "210987654321"},
        {43, "鍵"},
        {44, "a b"},
        {54, "秘密"},
        {55, "x y"},
        {56, "★"},
        {57, "2026/07/03 09:05:07"},
        {58, "2026/07/03"},
        {59, "09:05:07"},
        {60, "2025/12/31 23:59:58"},
        {61, "2025/12/31"},
        {62, "23:59:58"},
        {63, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        EXPECT_EQ(QString::fromStdU16String(GetCellText(c.item, r, layout)).toStdString(), c.text);
    }

    const struct {
        const char* pos;
        const char* text;
    } postal[] = {{"1234567", "123-4567"}, {"12345", "123-45"}, {"123456", "123456"}, {"", ""}};
    for (const auto& p : postal) {
        r.Pos = p.pos;
        EXPECT_EQ(QString::fromStdU16String(GetCellText(10, r, layout)).toStdString(), p.text);
    }
    layout.IgnoreTdfkn = true;
    EXPECT_EQ(QString::fromStdU16String(GetCellText(11, r, layout)).toStdString(), "千代田区丸の内1-1");
    r.TelDiv = 1;
    r.PubDate = "";
    r.PrivCorp = false;
    r.MyNumber = "00ZZ";  // damaged: printed empty, the job goes on
    r.AddDateTime = 0;
    for (int item : {5, 7, 15, 57}) EXPECT_EQ(GetCellText(item, r, layout), u"") << item;
    EXPECT_EQ(QString::fromStdU16String(GetCellText(14, r, layout)).toStdString(), "会社");
    FinalizeHyphenDll();
}

// ---- page counts ----

TEST(ListPrtPageCounts, MeasuredLinesAndPagesThatHoldNothing) {
    FixedTextMetrics metrics;
    TLayoutInfo l = TestLayout();
    // 1100 - 4 (G div 2) = 1096; E = 1096 + 4 - 18 - 9 = 1073; 1073 div 27 = 39, with the measured
    // line of 18 rather than the point size's 16 (which would put 44 on the page and run past it).
    TPageCounts c = CalcRecordsPerPage(l, TestDevice(), metrics, 100);
    EXPECT_EQ(c.RecordsPerPage, 39);
    EXPECT_EQ(c.SheetCount, 3);
    EXPECT_EQ(CalcRecordsPerPage(l, TestDevice(), metrics, 0).SheetCount, 0);

    const struct {
        const char* what;
        int fontSize, offsetY, rows;
    } nothing[] = {{"margin past the page", 12, 3000, 1}, {"a large font of three lines below a deep margin", 30, 2500, 3}};
    for (const auto& n : nothing) {
        SCOPED_TRACE(n.what);
        l.FontSize = n.fontSize;
        l.OffsetY = n.offsetY;
        l.RowCount = n.rows;
        c = CalcRecordsPerPage(l, TestDevice(), metrics, 100);
        EXPECT_EQ(c.RecordsPerPage, 0);
        EXPECT_EQ(c.SheetCount, 0);
    }
}

TEST(ListPrtPageCounts, TheLowestBandStaysOnThePage) {
    // Every top and bottom text, all lines at triple weight, three lines a record.
    Pages p;
    p.layout.Title = "T";
    p.layout.ViewDate = p.layout.ViewPage = true;
    p.layout.DatePosY = 0;
    p.layout.PagePosY = 1;
    p.layout.RowCount = 3;
    p.layout.Lines.fill(true);
    p.layout.LineTypes.fill(2);
    p.layout.Colors = {Rgb(200, 200, 255)};
    for (int size : {7, 12, 30}) {
        SCOPED_TRACE(size);
        p.layout.FontSize = size;
        p.rows = FakeRows::Numbered(200);
        const TPageCounts c = CalcRecordsPerPage(p.layout, TestDevice(), p.metrics, 200);
        ASSERT_GT(c.RecordsPerPage, 0);
        p.Draw(c.RecordsPerPage, 1);
        const Recording rec = p.Page(1);
        const int em = MulDiv(size, 96, 72);
        const int lineHeight = em + em / 8;
        int lowest = 0;
        for (const RecordedFill& f : rec.fills) lowest = std::max(lowest, f.rect.bottom());
        for (int row : rec.HorizontalRows()) lowest = std::max(lowest, row);
        // Above the page number's line at the bottom.
        EXPECT_LT(lowest, 1100 - lineHeight);
    }
}

// ---- the page ----

TEST(ListPrtPage, TitleDateAndPageNumberShareLines) {
    // Title: 16 x 4/3 = 20 high (22 with its descent), in a band of 44. Text: 18 high, G = 9.
    const struct {
        const char* what;
        int dateX, dateY, pageX, pageY;
        int dateTop, pageTop, headingTop;
    } cases[] = {
        {"date top right, page top left: one line", 2, 0, 0, 0, 44, 44, 71},
        {"both top right: the page number below", 2, 0, 2, 0, 44, 62, 89},
        {"both bottom right: the date above", 2, 1, 2, 1, 1064, 1082, 44},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Pages p;
        p.rows = FakeRows::Numbered(1);
        p.layout.Title = Sjis("一覧");
        p.layout.TitlePosX = 1;
        p.layout.ViewDate = p.layout.ViewPage = true;
        p.layout.PrintDate = EncodeDateTime(2026, 7, 3);
        p.layout.DatePosX = c.dateX;
        p.layout.DatePosY = c.dateY;
        p.layout.PagePosX = c.pageX;
        p.layout.PagePosY = c.pageY;
        p.layout.PageType = 3;
        p.Draw(10, 5);
        const Recording rec = Recording(p.pages[1]);  // page 2
        const RecordedText* title = rec.Find("一覧");
        ASSERT_TRUE(title);
        EXPECT_EQ(title->y, 11);                 // centred in its band of 44
        EXPECT_EQ(title->x, (800 - 40) / 2);     // two characters of 20
        const RecordedText* date = rec.Find("2026/ 7/ 3");
        const RecordedText* page = rec.Find("Page. 2 / 5");
        ASSERT_TRUE(date && page);
        EXPECT_EQ(date->y, c.dateTop);
        EXPECT_EQ(date->x, 800 - 80);
        EXPECT_EQ(page->y, c.pageTop);
        EXPECT_EQ(page->x, c.pageX == 2 ? 800 - 88 : 0);
        const RecordedText* heading = rec.Find("No.");
        ASSERT_TRUE(heading);
        EXPECT_EQ(heading->y, c.headingTop);
    }
}

TEST(ListPrtPage, HeadingBelowTheMargin) {
    const struct {
        bool topLine;
        int type;
        int headingTop;
    } cases[] = {{false, 0, 4}, {true, 0, 4}, {true, 2, 5}};  // G div 2, then (C0 - 1) div 2
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        Pages p;
        p.rows = FakeRows::Numbered(1);
        p.layout.OffsetX = 254;  // 25.4 mm: 96 pixels at 96 dpi
        p.layout.OffsetY = 254;
        p.layout.Lines[kLineTop] = c.topLine;
        p.layout.LineTypes[kLineTop] = c.type;
        p.Draw(10, 1);
        const Recording rec = p.Page(1);
        const RecordedText* heading = rec.Find("No.");
        ASSERT_TRUE(heading);
        EXPECT_EQ(heading->y, 96 + c.headingTop);
        EXPECT_EQ(heading->x, 96);
    }
}

TEST(ListPrtPage, InnerLinesEveryThirdRecordButNotAfterTheLast) {
    Pages p;
    p.rows = FakeRows::Numbered(23);
    p.layout.Lines[kLineInnerHorz] = true;
    p.layout.HorzInterval = 3;
    p.Draw(10, 3);
    // Heading at 4, its bottom 22; records from 31 every 27: record j ends at 31 + 27j - 9, and its
    // line lies in the middle of the gap below.
    const std::vector<int> rows = {107, 188, 269};
    EXPECT_EQ(p.Page(1).HorizontalRows(), rows);
    EXPECT_EQ(p.Page(2).HorizontalRows(), rows);
    EXPECT_TRUE(p.Page(3).HorizontalRows().empty());
    EXPECT_EQ(p.starts, (std::vector<int>{0, 10, 20}));
    ASSERT_TRUE(p.Page(3).Find("社23"));
    EXPECT_TRUE(p.Page(3).Find("23"));  // running numbers go on from page to page
}

TEST(ListPrtPage, BandColoursStartAgainOnEachPage) {
    Pages p;
    p.rows = FakeRows::Numbered(5);
    const TColor c1 = Rgb(255, 0, 0), c2 = Rgb(0, 0, 255), head = Rgb(0, 255, 0);
    p.layout.Colors = {c1, c2};
    p.layout.HeaderColorExists = true;
    p.layout.HeaderColor = head;
    p.Draw(3, 2);
    const Recording first = p.Page(1), second = p.Page(2);
    ASSERT_EQ(first.fills.size(), 4u);
    EXPECT_EQ(first.fills[0].color, head);
    EXPECT_EQ(first.fills[0].rect, QRect(QPoint(0, 0), QPoint(8 * 24 + 8 - 1, 4 + 18 + 4 - 1)));
    EXPECT_EQ(first.fills[1].color, c1);
    EXPECT_EQ(first.fills[1].rect, QRect(QPoint(0, 27), QPoint(199, 49 + 4 - 1)));
    EXPECT_EQ(first.fills[2].color, c2);
    EXPECT_EQ(first.fills[3].color, c1);
    ASSERT_EQ(second.fills.size(), 3u);
    EXPECT_EQ(second.fills[1].color, c1);
    EXPECT_EQ(second.fills[2].color, c2);
}

TEST(ListPrtPage, RunningNumbersAndPassedOverRows) {
    Pages p;
    p.rows = FakeRows::Numbered(40);
    p.Draw(12, 3);
    const RecordedText* first = nullptr;
    for (const RecordedText& t : p.Page(3).texts)
        if (t.x == 0 && t.y > 22) {
            first = &t;
            break;
        }
    ASSERT_TRUE(first);
    EXPECT_EQ(first->text, "25");

    // Selected rows only; a row whose entry is gone is neither drawn nor counted.
    Pages s;
    s.rows = FakeRows::Numbered(10);
    s.rows.selected = {1, 3, 4, 6, 8};
    s.rows.missing = {4};
    s.layout.DataSelect = 0;
    s.Draw(2, 2, 1, 8);
    EXPECT_TRUE(s.Page(1).Find("社2") && s.Page(1).Find("社4"));
    EXPECT_TRUE(s.Page(2).Find("社7") && s.Page(2).Find("社9"));
    EXPECT_FALSE(s.Page(2).Find("社5"));
    EXPECT_EQ(s.starts, (std::vector<int>{1, 4}));
    EXPECT_TRUE(s.Page(2).Find("3") && s.Page(2).Find("4"));
}

TEST(ListPrtPage, ColumnsWiderThanThePage) {
    Pages p;
    p.rows = FakeRows::Numbered(1);
    p.columns = {{16, 60, 0}, {17, 60, 0}, {3, 10, 0}};
    p.rows.entries[0].CorpKana = std::string(100, 'k');
    p.layout.Lines[kLineRight] = true;
    p.layout.Lines[kLineBottom] = true;
    p.Draw(10, 1);
    const Recording rec = p.Page(1);
    // The right pad is 16 div 3 = 5: the limit is 795. The second column starts at 488 and is cut
    // there; the third would start at 803 and is not drawn.
    EXPECT_TRUE(rec.Find("会社名"));
    const RecordedText* kana = nullptr;
    for (const RecordedText& t : rec.texts)
        if (t.text.rfind("kkk", 0) == 0) kana = &t;
    ASSERT_TRUE(kana);
    EXPECT_EQ(kana->x, 488);
    ASSERT_TRUE(kana->clip);
    EXPECT_EQ(kana->clip->right(), 794);
    EXPECT_FALSE(rec.Find(Sjis("顧CD")));
    // The bottom line runs to the page's edge; the right line stands on the limit.
    ASSERT_FALSE(rec.lines.empty());
    EXPECT_EQ(rec.lines.front().from.x(), 0);
    EXPECT_EQ(rec.lines.front().to.x(), 800);
    EXPECT_EQ(rec.VerticalColumns(), std::vector<int>{799});
}

TEST(ListPrtPage, RuledLineWeights) {
    const struct {
        int type;
        int firstRow, lastRow;
        PenStyle style;
    } cases[] = {
        {0, 15, 15, PenStyle::Solid}, {1, 15, 16, PenStyle::Solid}, {2, 14, 16, PenStyle::Solid},
        {3, 15, 15, PenStyle::Dot},   {4, 15, 16, PenStyle::Dot},   {5, 15, 15, PenStyle::DashDot},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        Pages p;
        p.layout.Lines.fill(true);
        p.layout.LineTypes.fill(c.type);
        TListPageRenderer r(p.layout, p.columns, p.formats, {192, 192, 800, 1100}, p.rows);
        // At 192 dpi the scale is 2: weights 1, 2, 3 are 2, 4, 6 pixels.
        DisplayList list;
        TCanvas canvas(list, p.metrics, {192, 192});
        TPageRect rect{0, 10, 100, 20};
        r.DrawRuledLine(canvas, kLineTop, rect);
        const Recording rec(list);
        const int k = c.type == 1 || c.type == 4 ? 2 : c.type == 2 ? 3 : 1;
        ASSERT_EQ(int(rec.lines.size()), 2 * k);
        EXPECT_EQ(rect.top, 15 - (2 * k - 1) / 2);
        EXPECT_EQ(rect.bottom, 15 + k);
        EXPECT_EQ(rec.lines.front().style, c.style);
        EXPECT_EQ(rec.lines.front().from, QPoint(0, rect.top));
        EXPECT_EQ(rec.lines.front().to, QPoint(100, rect.top));

        TListPageRenderer r96(p.layout, p.columns, p.formats, TestDevice(), p.rows);
        EXPECT_EQ(r96.GetLineExtent(15, kLineTop), std::make_pair(c.firstRow, c.lastRow));
        EXPECT_EQ(r96.GetLineExtent(10, kLineLeft), std::make_pair(10, 10 + k - 1));
        EXPECT_EQ(r96.GetLineExtent(20, kLineRight), std::make_pair(20 - k, 19));
    }
    // A line that is off draws nothing and leaves the rectangle.
    Pages p;
    TListPageRenderer r(p.layout, p.columns, p.formats, TestDevice(), p.rows);
    DisplayList list;
    TCanvas canvas(list, p.metrics, {96, 96});
    TPageRect rect{0, 10, 100, 20};
    r.DrawRuledLine(canvas, kLineBottom, rect);
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(rect, (TPageRect{0, 10, 100, 20}));
}

TEST(ListPrtPage, FramingLines) {
    Pages p;
    p.rows = FakeRows::Numbered(2);
    p.layout.Lines.fill(true);
    p.Draw(10, 1);
    const Recording rec = p.Page(1);
    // Left pad 5. Heading at 4 (no title), top line in (0, -5, R, 4): row -1; the separator in
    // (0, 22, R, 31): row 26; record 1 ends at 49, its line at 53; record 2 ends at 76, the
    // bottom line in (0, 76, R, 85): row 80.
    EXPECT_EQ(rec.HorizontalRows(), (std::vector<int>{-1, 26, 53, 80}));
    // Left line at 0; inner vertical lines in the middle of the gaps after the columns of 4 and 20
    // (5 + 32 = 37, gap to 45: 41); the right line ends at the last cell's right + the pad.
    const int lastRight = 5 + 8 * 4 + 8 + 8 * 20;
    EXPECT_EQ(rec.VerticalColumns(), (std::vector<int>{0, lastRight + 5 - 1, 41}));
}

}  // namespace

#include "app/books/AdrsListDefs.h"
#include "printdialogs/core/ListPrtSettings.h"
#include "platform/IniFile.h"
#include "platform/printer/PdfPrinter.h"
#include "printdialogs/PrinterListPrintJob.h"
#include "printmodel/PrtInfo.h"
#include "platform/testing/TempDir.h"

namespace {

// The print items of the columns a new user's address list shows.
std::vector<int> DefaultListItems() {
    const TAdrsListSettings settings = DefaultListSettings(96);
    std::vector<int> items;
    for (int slot : ShownColumns(settings))
        items.push_back(AdrsListColumn(settings.Columns[std::size_t(slot)].Item)->PrintItem);
    return items;
}

// A new user's first list: the template the window starts with (the address list's layout), the
// stored settings' defaults, and the list printer as it comes without LstPrint.pi (the PDF printer,
// A4), measured with the installed fonts. It must print every column, 名前 the last of them.
TEST(ListPrtFirstList, PrintsEveryColumnOnTheNewUsersPaper) {
    TempDir dir;
    InstallFontSubstitutes();
    std::vector<std::unique_ptr<IPrinterDevice>> devices;
    devices.push_back(std::make_unique<PdfPrinterDevice>());
    PrinterService service(std::move(devices), 0);
    ScopedPrinterService scoped(service);

    const TItemFormats formats = BuildItemFormats();
    TListTemplates templates;
    templates.Load(dir.path(), dir.path(), DefaultListItems(), {}, formats);
    ASSERT_EQ(templates.Custom.front().Name, ListLayoutName());
    const TListPrintColumns columns = templates.Custom.front().Columns;
    ASSERT_FALSE(columns.empty());
    EXPECT_EQ(GetHeading(columns.back().Item, formats), Sjis("名前"));
    const TLayoutInfo layout = ReadListPrintSettings(IniFile(dir.path() / "none.ini", "")).Layout;

    // A printer the user set up keeps its orientation; a new one prints across A4.
    struct Case {
        const char* what;
        std::optional<std::int16_t> stored;
        int orientation;
        bool whole;
    } cases[] = {
        {"never set up", std::nullopt, 2, true},
        {"set up across", devmode::DMORIENT_LANDSCAPE, 2, true},
        {"set up down", devmode::DMORIENT_PORTRAIT, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::filesystem::path file = dir.path() / (std::string(c.what) + ".pi");
        if (c.stored) {
            service.SetPrinterIndex(0);
            service.SetPrinter(service.GetPrinter().device, service.GetPrinter().driver, service.GetPrinter().port, nullptr);
            TPrinterInfo setUp(file);
            devmode::SetShort(setUp.DevMode, devmode::kOrientation, *c.stored);
            setUp.Save();
        }
        const std::unique_ptr<TPrinterInfo> printer = OpenListPrinter(file);
        EXPECT_EQ(printer->GetOrientation(), c.orientation);
        int error = 0;
        std::string paper;
        printer->GetPaperName(error, paper);
        EXPECT_EQ(paper, Sjis("A4"));
        const int fit = ColumnsThatFit(layout, columns, TListPrintDevice::From(service), QtMetrics());
        EXPECT_EQ(fit == int(columns.size()), c.whole) << fit << " of " << columns.size();
    }
}

}  // namespace
