// The job loop on a recording job, and the list window's test book printed to a PDF and looked at
// with poppler's pdftoppm.
#include <QImage>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include "platform/testing/InkBoxes.h"
#include "tests/printdialogs/ListPrintFakes.h"
#include "tests/app/ListWindowFixture.h"
#include "tests/printdialogs/PdfListPrintJob.h"

namespace {

using namespace qv;
using namespace qv::list_print_testing;
using qv::list_window_testing::ListWindow;
namespace fs = std::filesystem;

// Pages into recordings, on the fixed metrics.
class RecordingJob : public IListPrintJob {
public:
    // The canvas is built on these metrics and on the last page, so both are declared before it:
    // members are destroyed in reverse order, and the canvas goes first.
    FixedTextMetrics metrics;
    // Held by pointer so that a page keeps its address when the vector grows; the canvas in use
    // was made on the list itself, and the tests read the pages after the job ends.
    std::vector<std::unique_ptr<DisplayList>> pages;
    std::unique_ptr<TCanvas> canvas;
    std::vector<std::string> log;
    // Set before the job starts, it makes BeginDoc return false with no page and no canvas made.
    bool refuse = false;

    TListPrintDevice Device() const override { return TestDevice(); }
    ITextMetrics& Metrics() override { return metrics; }
    void SetCopies(int n) override { log.push_back("copies " + std::to_string(n)); }
    // The title is logged before the refusal, so a refused job still shows that it was tried. A
    // document that starts gets its first page here, which means a job of three pages needs
    // NewPage called from outside twice.
    bool BeginDoc(const std::string& title) override {
        log.push_back("begin " + QString::fromStdU16String(cp932::ToWide(title)).toStdString());
        if (refuse) return false;
        NewPage();
        return true;
    }
    // Valid after BeginDoc has returned true; before that the pointer is null. NewPage replaces
    // the canvas, so a reference taken here must not be kept across pages.
    TCanvas& Canvas() override { return *canvas; }
    void NewPage() override {
        // Size and resolution repeat those of TestDevice, because the layout is reckoned from the
        // device while the drawing goes to this list; the two must change together.
        pages.push_back(std::make_unique<DisplayList>(QSize(800, 1100)));
        canvas = std::make_unique<TCanvas>(*pages.back(), metrics, DeviceCaps{96, 96});
    }
    void EndDoc() override { log.push_back("end"); }
};

// Rows whose reading fails hard after a number of rows.
class ThrowingRows : public FakeRows {
public:
    // Rows count from 0, so three rows are read normally and the fourth throws. The error
    // therefore comes out of the middle of a page and not from the start of the job.
    bool ReadRow(int i, TAdrsRecord& data) override {
        if (i == 3) throw std::runtime_error("disk gone");
        return FakeRows::ReadRow(i, data);
    }
};

TEST(ListPrintJob, PagesCopiesAndTitle) {
    // The pages hold 39, 39 and 22 rows, so the last one ends with row 100 and is numbered 3 of 3.
    // A change of font, offsets or page size in the test helpers changes this division.
    FakeRows rows = FakeRows::Numbered(100);  // 39 a page: 3 pages
    TLayoutInfo layout = TestLayout();
    layout.Copies = 3;
    layout.ViewPage = true;
    layout.PageType = 3;
    RecordingJob job;
    EXPECT_EQ(PrintList(job, layout, {{1, 4, 0}, {16, 20, 0}}, BuildItemFormats(), rows, 0, 0), 3);
    // Comparing the whole log fixes the order as well: the copies are set before the document
    // begins, and it ends exactly once.
    EXPECT_EQ(job.log, (std::vector<std::string>{"copies 3", "begin 一覧表データ", "end"}));
    ASSERT_EQ(job.pages.size(), 3u);
    const Recording last(*job.pages[2]);
    EXPECT_TRUE(last.Find("Page. 3 / 3"));
    EXPECT_TRUE(last.Find("100"));
    EXPECT_TRUE(last.Find("社100"));

    // A range of positions 5..7.
    layout.DataSelect = 1;
    // A fresh job, since pages and log pile up in one. Positions count from 1 and include both
    // ends: 5 to 7 reads the entries at indexes 4, 5 and 6.
    RecordingJob range;
    EXPECT_EQ(PrintList(range, layout, {{1, 4, 0}, {16, 20, 0}}, BuildItemFormats(), rows, 5, 7), 1);
    const Recording page(*range.pages[0]);
    EXPECT_TRUE(page.Find("社5") && page.Find("社7"));
    EXPECT_FALSE(page.Find("社4") || page.Find("社8"));
    EXPECT_TRUE(page.Find("Page. 1 / 1"));
}

TEST(ListPrintJob, NothingToPrint) {
    FakeRows rows = FakeRows::Numbered(10);
    TLayoutInfo layout = TestLayout();
    const TListPrintColumns columns = {{16, 20, 0}};
    // No record fits a page: no job at all, and no division by zero.
    layout.OffsetY = 3000;
    RecordingJob tooSmall;
    EXPECT_EQ(PrintList(tooSmall, layout, columns, BuildItemFormats(), rows, 0, 0), 0);
    // An empty log means that not even the copies were set, so the printer is left untouched when
    // the page has no room.
    EXPECT_TRUE(tooSmall.log.empty());
    // No rows selected.
    layout = TestLayout();
    layout.DataSelect = 0;
    RecordingJob none;
    EXPECT_EQ(PrintList(none, layout, columns, BuildItemFormats(), rows, 0, 0), 0);
    EXPECT_TRUE(none.log.empty());
    // The printer refuses the document.
    layout.DataSelect = 2;
    RecordingJob refused;
    refused.refuse = true;
    EXPECT_EQ(PrintList(refused, layout, columns, BuildItemFormats(), rows, 0, 0), 0);
    // The attempt is the last entry: a document that never began must not be ended.
    EXPECT_EQ(refused.log.back(), "begin 一覧表データ");
}

TEST(ListPrintJob, AnErrorWhileDrawingEndsTheDocument) {
    ThrowingRows rows;
    // Numbered makes plain FakeRows, so its entries are copied into the throwing kind.
    rows.entries = FakeRows::Numbered(10).entries;
    RecordingJob job;
    // Both halves matter: the error reaches the caller, and EndDoc has run on the way out, so the
    // printer is not left with an open document.
    EXPECT_THROW(PrintList(job, TestLayout(), {{16, 20, 0}}, BuildItemFormats(), rows, 0, 0), std::runtime_error);
    EXPECT_EQ(job.log.back(), "end");
}

// ---- the test book to a PDF ----

class ListPrintToPdf : public ListWindow {};

// Compares channel by channel. The heading and band colours used below differ from one another by
// 55 in two channels, so a tolerance of 24 absorbs small rendering differences without taking one
// colour for another.
bool Near(QRgb a, TColor b, int tolerance = 24) {
    const QColor c = ToQColor(b);
    return std::abs(qRed(a) - c.red()) <= tolerance && std::abs(qGreen(a) - c.green()) <= tolerance &&
           std::abs(qBlue(a) - c.blue()) <= tolerance;
}

// The book is printed to a PDF and drawn a second time into a display list. The list gives the
// positions, the rendered PDF gives the pixels, and the two are compared with the margin added.
TEST_F(ListPrintToPdf, TheBookPrintsWithHeadingLinesBandsAndNumbers) {
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    ASSERT_FALSE(tool.isEmpty()) << "pdftoppm not found: install the Debian package poppler-utils";
    TAddressList& list = Open();
    ASSERT_EQ(list.GetRecordCount(), 6);
    TAddressListRows rows(list);
    // The list's own columns as a layout: "No." first, the company name among them.
    const std::vector<int> shown = ListLayoutItems(list);
    ASSERT_EQ(int(shown.size()), list.GetColumnCount());
    EXPECT_EQ(shown.front(), 1);
    EXPECT_NE(std::find(shown.begin(), shown.end(), 16), shown.end());

    TLayoutInfo layout = TestLayout();
    layout.FontName = text::Sjis("ＭＳ 明朝");
    layout.FontSize = 11;
    layout.Title = text::Sjis("取引先一覧");
    layout.Lines.fill(true);
    layout.LineTypes = {1, 0, 1, 0, 3, 0};
    layout.HeaderColorExists = true;
    layout.HeaderColor = Rgb(200, 255, 200);
    layout.Colors = {Rgb(255, 200, 200), Rgb(200, 200, 255)};
    const TListPrintColumns columns = {{1, 4, 2}, {16, 30, 0}, {17, 20, 0}, {4, 13, 0}};
    const TItemFormats formats = BuildItemFormats();

    const int dpi = 96;
    const fs::path pdf = tmp.path() / "list.pdf";
    PdfListPrintJob job(QString::fromStdString(pdf.string()), dpi, 10.0);
    // The recording starts at the printable corner and the picture at the paper's corner. This one
    // offset is added to both x and y below.
    const int margin = job.Offset().y();
    ASSERT_EQ(PrintList(job, layout, columns, formats, rows, 0, 0), 1);
    ASSERT_EQ(job.pages, 1);

    // The same page recorded, with the same fonts, tells where everything lies.
    const TListPrintDevice device = job.Device();
    DisplayList recorded(QSize(device.PageWidth, device.PageHeight));
    {
        // The job loop is not used here, so the values the page needs are set by hand before
        // DrawPage. The last argument is the index of the last row: 0 to 5 are the six records.
        TCanvas canvas(recorded, QtMetrics(), {dpi, dpi});
        TListPageRenderer r(layout, columns, formats, device, rows);
        r.RecordsPerPage = CalcRecordsPerPage(layout, device, QtMetrics(), 6).RecordsPerPage;
        r.PageCount = 1;
        int start = 0;
        r.DrawPage(canvas, start, 5);
    }
    const Recording rec(recorded);
    for (const char* name : {"山田商事", "加藤薬品"}) EXPECT_TRUE(rec.Find(name)) << name;
    EXPECT_TRUE(rec.Find("6"));
    // The checks below rely on this order: entry 0 is the heading and entries 1 to 6 are the bands
    // from top to bottom.
    ASSERT_EQ(rec.fills.size(), 7u);  // the heading and six bands

    QProcess process;
    const QString out = QString::fromStdString((tmp.path() / "page").string());
    // Rendering at the job's own resolution makes one device unit one pixel, so no scaling is
    // needed. With -singlefile the tool adds no page number to the name, just the extension, hence
    // page.png below.
    process.start(tool, QStringList{QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-png"),
                                    QStringLiteral("-singlefile"), QString::fromStdString(pdf.string()), out});
    ASSERT_TRUE(process.waitForFinished(60000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    const QImage page(out + ".png");
    ASSERT_FALSE(page.isNull());
    const QImage grey = page.convertToFormat(QImage::Format_Grayscale8);

    // Heading texts have ink where the recording put them.
    for (const char* heading : {"No.", "会社名", "TEL"}) {
        const RecordedText* t = rec.Find(heading);
        ASSERT_TRUE(t) << heading;
        EXPECT_TRUE(InkBox(grey, QRect(t->x + margin, t->y + margin, 40, 16))) << heading;
    }
    // The lines: each horizontal row is dark across the table.
    for (int row : rec.HorizontalRows()) {
        // A line above the printable top has no row to look for there, so it is passed over.
        if (row < 0) continue;
        EXPECT_LT(qGray(page.pixel(margin + 3, margin + row)), 128) << row;
    }
    // Bands in their colours, alternating; the heading in its own.
    const int x = rec.fills[0].rect.right() - 2 + margin;
    auto middle = [&](const RecordedFill& f) { return f.rect.top() + f.rect.height() / 2 + margin; };
    EXPECT_TRUE(Near(page.pixel(x, middle(rec.fills[0])), layout.HeaderColor));
    // Band 1 takes colour 0, band 2 colour 1, band 3 colour 0 again; the heading at entry 0 is why
    // the index is shifted by one.
    for (std::size_t i = 1; i < rec.fills.size(); ++i)
        EXPECT_TRUE(Near(page.pixel(x, middle(rec.fills[i])), layout.Colors[(i - 1) % 2])) << i;
    // No ink below the printable bottom.
    const int bottom = margin + device.PageHeight;
    EXPECT_FALSE(InkBox(grey, QRect(0, bottom, grey.width(), grey.height() - bottom)));
    EXPECT_LT(rec.fills.back().rect.bottom(), device.PageHeight);
}

}  // namespace
