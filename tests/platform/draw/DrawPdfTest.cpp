// The installed IPA fonts through the canvas, and a vertical postcard address printed to PDF:
// what poppler renders of the PDF must put ink where the display list, played into an image,
// puts it (InkBoxes.h).
#include <QFontDatabase>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include "platform/draw/Canvas.h"
#include "platform/printer/PdfPrinter.h"
#include "platform/testing/InkBoxes.h"
#include "platform/testing/TempDir.h"

namespace {

using namespace qv;
using namespace qv::gdi;

void RequireIpaFonts() {
    const QStringList families = QFontDatabase::families();
    ASSERT_TRUE(families.contains("IPAMincho") && families.contains("IPAGothic"))
        << "install the Debian packages fonts-ipafont-mincho and fonts-ipafont-gothic";
}

AppFont Face(const char* face, int height) {
    AppFont font;
    font.font.setFamily(QString::fromUtf8(face));
    font.height = height;
    return font;
}

TEST(IpaFonts, HeightAndAdvanceAtPrinterResolution) {
    RequireIpaFonts();
    DisplayList list;
    TCanvas canvas(list, QtMetrics(), {600, 600});
    for (const char* face : {"ＭＳ 明朝", "ＭＳ ゴシック", "@ＭＳ 明朝"}) {
        SCOPED_TRACE(face);
        canvas.SetFont(Face(face, -40));
        EXPECT_GT(canvas.TextHeight(u"一"), 40);  // character height plus the face's leading
        EXPECT_EQ(canvas.FontMetrics().em, 40);
        EXPECT_EQ(canvas.TextWidth(u"一"), canvas.CharAdvances(u"一")[0]);
        EXPECT_EQ(canvas.TextWidth(u"一"), 40);  // a full-width character is one em
        EXPECT_EQ(canvas.TextWidth(u"1"), 20);   // half-width
    }
    // A positive height is the whole cell.
    canvas.SetFont(Face("ＭＳ 明朝", 45));
    EXPECT_NEAR(canvas.TextHeight(u"一"), 45, 1);
}

// Qt's faces stop at 65,535 pixels; a text asked for far beyond (a damaged layout, a large
// paper scaled to the printer) is neither measured nor drawn, horizontal or vertical, and the
// largest size still drawn keeps its advance.
TEST(IpaFonts, TextTallerThanAnyFaceDrawsNothing) {
    RequireIpaFonts();
    struct Case {
        int height;
        bool drawn;
    };
    const Case cases[] = {{-32767, true}, {-32768, false}, {-65536, false}, {-7206256, false}, {2147483647, false}};
    for (const char* face : {"ＭＳ 明朝", "@ＭＳ ゴシック"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(face) + " " + std::to_string(c.height));
            DisplayList list(QSize(200, 200));
            TCanvas canvas(list, QtMetrics(), {600, 600});
            AppFont font = Face(face, c.height);
            if (face[0] == '@') MakeVerticalFont(font);
            canvas.SetFont(font);
            EXPECT_EQ(canvas.TextWidth(u"一ー"), c.drawn ? 2 * 32767 : 0);
            canvas.TextOut(10, 10, u"一ー");
            QImage image(200, 200, QImage::Format_RGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            list.Play(painter, QPoint(0, 0));
            painter.end();
            if (!c.drawn) { EXPECT_FALSE(InkBox(image.convertToFormat(QImage::Format_Grayscale8), image.rect())); }
        }
    }
}

// A glyph squashed one way (a face a pixel wide, a picture shrunk along one side only) is small in
// area yet hundreds of pixels long: FreeType cannot make a bitmap of it, and Qt then read a bitmap
// that was never made. It is drawn as a line of ink across its length.
TEST(IpaFonts, GlyphSquashedOneWayIsDrawnAcrossItsLength) {
    RequireIpaFonts();
    struct Case {
        const char* face;
        int width;       // of the font; 0: the face's own
        double squash;   // of the picture, vertically
    };
    const Case cases[] = {{"@ＭＳ 明朝", 1, 1}, {"@ＭＳ ゴシック", 2, 1}, {"ＭＳ 明朝", 0, 1.0 / 500}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.face) + " " + std::to_string(c.width));
        DisplayList list(QSize(1200, int(200 / c.squash)));
        TCanvas canvas(list, QtMetrics(), {600, 600});
        AppFont font = Face(c.face, -952);
        font.width = c.width;
        if (c.face[0] == '@') MakeVerticalFont(font);
        canvas.SetFont(font);
        canvas.SetBkMode(TRANSPARENT);
        canvas.TextOut(c.face[0] == '@' ? 1100 : 100, int(50 / c.squash), u"東");
        QImage image(1200, 200, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.scale(1, c.squash);
        list.Play(painter, QPoint(0, 0));
        painter.end();
        const auto ink = InkBox(image.convertToFormat(QImage::Format_Grayscale8), image.rect());
        ASSERT_TRUE(ink.has_value());
        EXPECT_GT(ink->width(), 600);
        EXPECT_LT(ink->height(), 10);
    }
}

// A postcard's address side at 600 dpi (100 x 148 mm): postal code, a vertical address with a
// short number upright, the name, and a line turned by 180 degrees.
DisplayList Postcard() {
    DisplayList list(QSize(2362, 3496));
    TCanvas canvas(list, QtMetrics(), {600, 600});
    canvas.SetBkMode(TRANSPARENT);
    canvas.SetFont(Face("ＭＳ 明朝", -90));
    const int pitches[] = {165, 165, 180, 161, 161, 161, 135};
    const std::u16string code = u"1000001";
    ExtTextOutWide(canvas, 1030, 280, pitches, 7, code.data(), nullptr, 0);

    AppFont vertical = Face("ＭＳ 明朝", -110);
    MakeVerticalFont(vertical);
    canvas.SetFont(vertical);
    canvas.TextOut(2050, 650, u"東京都千代田区千代田１－２ー、ッ");
    canvas.TextOut(1900, 900, u"AB12番地。");
    canvas.SetFont([] {
        AppFont f = Face("ＭＳ ゴシック", -220);
        MakeVerticalFont(f);
        return f;
    }());
    canvas.TextOut(1300, 700, u"山田太郎様");

    AppFont turned = Face("ＭＳ ゴシック", -80);
    RotateFont180(turned);
    canvas.SetFont(turned);
    canvas.TextOut(2000, 3300, u"差出人１２３");
    return list;
}

TEST(PrintedText, InkOfEveryCellAgreesBetweenPdfAndPlayback) {
    RequireIpaFonts();
    TempDir dir;
    const DisplayList list = Postcard();
    const InkRendering r = RenderInk(list, 600, dir.path());
    ASSERT_EQ(r.error, "");
    std::vector<QRect> boxes;
    for (const TextCell& c : list.Cells()) boxes.push_back(c.box);
    for (const std::string& fault : CompareInk(r, boxes)) ADD_FAILURE() << fault;
}

TEST(PrintedText, ReadsAsAVerticalAddress) {
    RequireIpaFonts();
    TempDir dir;
    const DisplayList list = Postcard();
    const InkRendering r = RenderInk(list, 600, dir.path());
    ASSERT_EQ(r.error, "");
    auto find = [&](char16_t c) {
        for (const TextCell& cell : list.Cells())
            if (cell.text == std::u16string(1, c)) return cell;
        ADD_FAILURE() << "no cell";
        return TextCell{};
    };
    auto ink = [&](char16_t c) {
        const TextCell cell = find(c);
        const auto box = InkBox(r.pdf, ToInkPixels(r, cell.box));
        EXPECT_TRUE(box.has_value()) << int(c);
        return std::make_pair(ToInkPixels(r, cell.box), box.value_or(QRect()));
    };
    // 、 and ッ of the vertical forms sit in the upper right of their cells.
    for (char16_t c : {u'、', u'ッ'}) {
        const auto [cell, box] = ink(c);
        EXPECT_GT(box.center().x(), cell.center().x()) << int(c);
        EXPECT_LT(box.center().y(), cell.center().y()) << int(c);
    }
    // ー and the turned － run down the column.
    for (char16_t c : {u'ー', u'－'}) {
        const auto [cell, box] = ink(c);
        EXPECT_GT(box.height(), 2 * box.width()) << int(c);
    }
    // Kanji stand upright in a column: each cell lies below the one before.
    const auto [cell1, box1] = ink(u'東');
    const auto [cell2, box2] = ink(u'京');
    EXPECT_GT(box2.top(), box1.bottom());
    // Half-width letters lie on their side: "B" is wider than tall.
    const auto [cellA, boxA] = ink(u'B');
    EXPECT_GT(boxA.width(), boxA.height());
    (void)cell1;
    (void)cell2;
    (void)cellA;
}

QString Compatible(const char16_t* text) { return QString::fromStdU16String(text).normalized(QString::NormalizationForm_KC); }

// The text of a PDF as a reader's search finds it: pdftotext's words with the blanks and line
// breaks of its layout left out, in compatibility form (the upright digits, the full-width signs
// and the half-width ones read alike).
QString ExtractedText(const std::filesystem::path& pdf) {
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (tool.isEmpty()) return QStringLiteral("pdftotext not found: install the Debian package poppler-utils");
    QProcess p;
    p.start(tool, {"-enc", "UTF-8", QString::fromStdString(pdf.string()), "-"});
    if (!p.waitForFinished(30000)) return QStringLiteral("pdftotext did not finish");
    QString text = QString::fromUtf8(p.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
    text.remove(QRegularExpression(QStringLiteral("\\s")));
    return text;
}

// A vertical address through the PDF printer reads back as it was written: the dashes, the
// parallel, the wave and the proportional face's kana and digits, drawn with the face's vertical
// forms, keep their characters, as the same line written across the page does. Across the page a
// glyph that two characters share reads as the lower of them (— for ―, 〜 for ～), as it always has.
TEST(PrintedText, VerticalFormsKeepTheirCharactersInThePdf) {
    RequireIpaFonts();
    const std::u16string line = u"丸の内１－１－１￡￠￢―∥―～";
    struct Case {
        const char* face;
        bool vertical;
        const char16_t* reads;
    };
    const Case cases[] = {{"ＭＳ 明朝", true, line.c_str()},
                          {"ＭＳ ゴシック", true, line.c_str()},
                          {"ＭＳ Ｐゴシック", true, line.c_str()},
                          {"ＭＳ 明朝", false, u"丸の内１－１－１￡￠￢—∥—〜"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.face) + (c.vertical ? " vertical" : " across"));
        DisplayList page(QSize(2362, 3496));
        TCanvas canvas(page, QtMetrics(), {600, 600});
        canvas.SetBkMode(TRANSPARENT);
        AppFont font = Face(c.face, -110);
        if (c.vertical) MakeVerticalFont(font);
        canvas.SetFont(font);
        canvas.TextOut(c.vertical ? 2050 : 100, c.vertical ? 400 : 1000, line);
        TempDir dir;
        const std::filesystem::path file = dir.path() / "address.pdf";
        WritePdf(file, {page}, 600, 600, 1000, 1480, false, 1, "address");
        EXPECT_EQ(ExtractedText(file).toStdString(), Compatible(c.reads).toStdString());
    }
}

}  // namespace

namespace {

TEST(PrintedShapes, InkOfEveryFigureAgreesBetweenPdfAndPlayback) {
    TempDir dir;
    FixedTextMetrics metrics;
    DisplayList list(QSize(1200, 1200));
    TCanvas canvas(list, metrics, {600, 600});
    struct Figure {
        QRect box;
        void (*draw)(TCanvas&, const QRect&);
    };
    const Figure figures[] = {
        {QRect(100, 100, 300, 200), [](TCanvas& c, const QRect& r) {
             c.Pen() = TPen{kBlack, 12, PenStyle::InsideFrame};
             c.Brush().style = BrushStyle::Clear;
             c.Rectangle(r.left(), r.top(), r.right() + 1, r.bottom() + 1);
         }},
        {QRect(500, 100, 300, 200), [](TCanvas& c, const QRect& r) {
             c.Pen() = TPen{kBlack, 8, PenStyle::InsideFrame};
             c.Brush() = TBrush{Rgb(40, 40, 40), BrushStyle::Solid};
             c.RoundRect(r.left(), r.top(), r.right() + 1, r.bottom() + 1, 60, 60);
         }},
        {QRect(100, 400, 300, 300), [](TCanvas& c, const QRect& r) {
             c.Pen() = TPen{kBlack, 6, PenStyle::InsideFrame};
             c.Brush().style = BrushStyle::Clear;
             c.Ellipse(r.left(), r.top(), r.right() + 1, r.bottom() + 1);
         }},
        {QRect(500, 400, 400, 300), [](TCanvas& c, const QRect& r) {
             c.Pen() = TPen{kBlack, 1, PenStyle::Clear};
             c.Brush() = TBrush{kBlack, BrushStyle::Solid};
             c.Polygon({r.topLeft(), QPoint(r.right() + 1, r.top() + 150), QPoint(r.left() + 100, r.bottom() + 1)});
         }},
        {QRect(100, 800, 800, 300), [](TCanvas& c, const QRect& r) {
             c.Pen() = TPen{kBlack, 10, PenStyle::Solid};
             c.BeginPath();
             c.MoveTo(r.left() + 5, r.bottom() - 5);
             c.PolyBezierTo({QPoint(r.left() + 200, r.top() + 5), QPoint(r.left() + 600, r.top() + 5), QPoint(r.right() - 5, r.bottom() - 5)});
             c.EndPath();
             c.StrokePath();
         }},
    };
    std::vector<QRect> boxes;
    for (const Figure& f : figures) {
        f.draw(canvas, f.box);
        boxes.push_back(f.box);
    }
    const InkRendering r = RenderInk(list, 600, dir.path());
    ASSERT_EQ(r.error, "");
    for (const std::string& fault : CompareInk(r, boxes)) ADD_FAILURE() << fault;
    // The inside-frame border lies within its rectangle.
    EXPECT_EQ(InkBox(r.pdf, ToInkPixels(r, QRect(0, 0, 450, 350))), ToInkPixels(r, figures[0].box));
}

}  // namespace
