// The barcode and QR-code objects: sizes and the fit to a paper, moving without resizing, the
// library binding and its messages, the address handed to the library, the streams, the QR data
// texts, and symbols read back with zbarimg from the bitmap and from a printed PDF.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include "tests/printmodel/ZbarRead.h"

#include "app/shared/AppSubText.h"
#include "printmodel/BarRect.h"
#include "platform/draw/Canvas.h"
#include "platform/text/Cp932.h"
#include "platform/testing/FakeLibraryLoader.h"
#include "printmodel/ImageUtils.h"
#include "platform/testing/InkBoxes.h"
#include "platform/draw/PrinterMetrics.h"
#include "outside/QRmaker/QRmakerControl.h"
#include "platform/testing/ScriptedMessageBox.h"
#include "platform/text/SjisLiteral.h"
#include "outside/Strobika/StrobikaApi.h"
#include "platform/testing/TempDir.h"

namespace {

using namespace qv;
using qv::text::Sjis;

// FitBarcodeSize takes a width in tenths of a millimetre and picks the largest size whose length
// is below it: 800 passes 744 but not 806, so index 1. The length must be strictly smaller, so 683
// fits the 682 of index 0 while 682 does not, and on failure the output is left alone.
TEST(BarcodeSize, TheFourSizesAndTheFitToAWidth) {
    const int heights[] = {11, 12, 13, 15}, lengths[] = {258, 281, 304, 351}, tenths[] = {682, 744, 806, 930};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(BarcodeHeight(i), heights[i]);
        EXPECT_EQ(BarcodeLength(i), lengths[i]);
        EXPECT_EQ(BarcodeLengthTenthMm(i), tenths[i]);
    }
    const std::pair<int, int> fits[] = {{683, 0}, {800, 1}, {807, 2}, {1000, 3}};
    for (auto [width, index] : fits) {
        int got = -1;
        EXPECT_TRUE(FitBarcodeSize(width, got)) << width;
        EXPECT_EQ(got, index) << width;
    }
    int untouched = 7;
    EXPECT_FALSE(FitBarcodeSize(682, untouched));
    EXPECT_EQ(untouched, 7);
}

// The rectangle's size follows from the size index and the direction, whatever is asked for. Going
// from index 0 to 2 adds 46 to the width and 2 to the height, half on each side: left goes from
// 100 to 77 and top from 100 to 99.
TEST(BarcodeRect, SizeCentresAndMovingKeepsTheSize) {
    TBarcodeRect bar;
    bar.SetLayoutRect({100, 100, 500, 500});  // forced to the size of index 0
    EXPECT_EQ(bar.GetLayoutRect(), (TRect{100, 100, 358, 111}));
    bar.SetSizeIndex(2);
    EXPECT_EQ(bar.GetLayoutRect(), (TRect{77, 99, 381, 112}));
    // At zoom 2 the corner 77, 99 lies at 154, 198 on screen. The new corner 165, 194 halves to
    // 82.5, rounded to 83, and 97; the far corner 900, 900 is ignored and the size stays 304 by
    // 13.
    bar.SetZoom(2);
    // Dragging a handle: the screen rectangle grows, the object only moves.
    bar.SetScreenRect({154 + 11, 198 - 4, 900, 900});
    EXPECT_EQ(bar.GetLayoutRect(), (TRect{83, 97, 387, 110}));
    // Direction 0 stands the barcode upright: the 304 becomes the height and the 13 the width,
    // with the top left corner kept.
    bar.SetHorizontal(0);
    bar.SetLayoutRect({10, 20, 11, 21});
    EXPECT_EQ(bar.GetLayoutRect(), (TRect{10, 20, 23, 324}));
    EXPECT_EQ(bar.GetCursor(15, 25), Qt::ArrowCursor);
}

TEST(BarcodeRect, StreamCarriesTheOldVisibilityByteBelowVersion200) {
    TBarcodeRect bar;
    bar.SetSizeIndex(3);
    bar.SetHorizontal(0);
    TStream stream;
    {
        ScopedLayoutGlobals g(PrintFileVersion, 0);
        bar.SaveToStream(stream);
    }
    // Four 32-bit coordinates, the visibility byte, then one byte each for size and direction.
    EXPECT_EQ(stream.Size(), 16u + 1 + 2);
    // Version 199: rectangle, then the object's own visibility byte, size, direction.
    TStream v199;
    StreamWriter w(v199);
    w.Rect({1, 2, 3, 4});
    w.Byte(0);
    w.Byte(2);
    w.Byte(1);
    struct Case {
        int version;
        std::string bytes;
        std::uint8_t visible, size, horizontal;
    };
    // Version 200 has no visibility byte: after the rectangle come size 1 and direction 0, and the
    // object reads as visible. That makes 18 bytes against the 19 of version 199.
    TStream v200;
    StreamWriter w2(v200);
    w2.Rect({1, 2, 3, 4});
    w2.Byte(1);
    w2.Byte(0);
    const Case cases[] = {{199, v199.Bytes(), 0, 2, 1}, {200, v200.Bytes(), 1, 1, 0}, {600, stream.Bytes(), 1, 3, 0}};
    for (const Case& c : cases) {
        // The stream does not carry its version; the loader takes it from the layout globals,
        // which therefore have to be set before LoadFromStream. Checking that no byte is left over
        // shows that the layout for that version was used.
        ScopedLayoutGlobals g(c.version, 0);
        TBarcodeRect read;
        TStream s(c.bytes);
        read.LoadFromStream(s);
        EXPECT_EQ(s.Left(), 0u) << c.version;
        EXPECT_EQ(read.Visible(), c.visible) << c.version;
        EXPECT_EQ(read.SizeIndex(), c.size) << c.version;
        EXPECT_EQ(read.Horizontal(), c.horizontal) << c.version;
    }
}

// ---- the library binding, on the fake loader ----

std::string g_address;
// The fake is handed over as a plain function pointer and can capture nothing, so what it sees
// goes into globals. This one holds the permission bits as decimal text.
std::string g_folderMode;
std::string g_file;
int g_vertical = -1;

// Writes a 2 x 1 bitmap, noting what it was given and the mode of the folder it writes into.
std::int32_t FakeCreateAdrsBar(const char* pos, const char* address, std::int32_t vertical, char* work, const char*,
                               const char*, const char* fileName) {
    g_address = address;
    g_vertical = vertical;
    // The folder is examined while the call runs, because the file is already deleted when
    // MakeBarcode returns.
    g_file = fileName;
    struct stat st {};
    ::stat(std::filesystem::path(fileName).parent_path().c_str(), &st);
    g_folderMode = std::to_string(st.st_mode & 0777);
    // Any result other than 0 stands for a failure; no file is written in that case.
    if (std::string(pos) == "bad") return 5;
    Dib dib = Dib::Make(2, 1, 1);
    std::ofstream(fileName, std::ios::binary) << WriteBmp(dib);
    return 0;
}

// The count of library references is shared by the whole process, so each test has to end with
// none. TearDown runs before the members are destroyed, so the fake loader is still in place for
// the check.
struct BindingTest : ::testing::Test {
    FakeLibraryLoader loader;
    TempDir dir;
    BarcodeFolders folders{dir.path(), dir.path() / "Dic", dir.path()};
    void TearDown() override { EXPECT_EQ(BarcodeLibraryReferences(), 0); }
};

// Two failures with different bookkeeping: a library that cannot be loaded still takes a reference
// and is not reported again, while one that lacks the function is unloaded at once and leaves the
// count at 0.
TEST_F(BindingTest, AMissingLibraryOrFunctionGivesItsMessage) {
    {
        ScriptedMessageBox boxes;
        boxes.QueueAnswer(IDOK);
        EXPECT_EQ(LoadBarcodeLibrary(dir.path()), kBarcodeLoadFailed);
        EXPECT_TRUE(boxes.TextIs(0, "Strobika.so\r\nDLLのロードに失敗しました"));
        EXPECT_TRUE(boxes.CaptionIs(0, "Strobika.so LoadLibrary Error"));
        EXPECT_TRUE(boxes.FlagsAre(0, MB_OK | MB_ICONERROR));
        EXPECT_EQ(BarcodeLibraryReferences(), 1);  // taken all the same; the next takes one at once
        // Only one answer is queued, because this second call shows no message. It raises the
        // count to 2, which the two FreeBarcodeLibrary calls below bring back to 0.
        EXPECT_EQ(LoadBarcodeLibrary(dir.path()), kBarcodeOk);
        EXPECT_EQ(CreateBarcodeFile("1000005", "", 0, dir.path(), dir.path(), dir.path() / "b.bmp"), kBarcodeNotLoaded);
        FreeBarcodeLibrary();
        FreeBarcodeLibrary();
    }
    // The library is present but its list of functions is empty, so loading succeeds and the
    // look-up of CreateAdrsBar fails.
    loader.AddLibrary(dir.path() / "Strobika.so", {});
    ScriptedMessageBox boxes;
    boxes.QueueAnswer(IDOK);
    EXPECT_EQ(LoadBarcodeLibrary(dir.path()), kBarcodeNoFunction);
    EXPECT_TRUE(boxes.TextIs(0, "CreateAdrsBar\r\n関数の割り当てに失敗しました"));
    EXPECT_TRUE(boxes.CaptionIs(0, "Strobika.so GetProcAddress Error"));
    EXPECT_EQ(BarcodeLibraryReferences(), 0);
    EXPECT_EQ(loader.Unloads(dir.path() / "Strobika.so"), 1);
    {
        // An object whose library lacked the function gives back no reference it does not hold.
        boxes.QueueAnswer(IDOK);
        TBarcodeRect bar;
        bar.MakeBarcode("1000005", "x", folders);
        EXPECT_TRUE(bar.LibraryLoaded());
        EXPECT_TRUE(bar.Bitmap().IsEmpty());
    }
}

// The two objects share one loaded library: two references, one load, and one unload when the
// block ends and both are gone. The bitmap is read into the object before its file is deleted.
TEST_F(BindingTest, TheBarcodeComesThroughAPrivateFolderAndTheAddressIsCut) {
    loader.AddLibrary(dir.path() / "Strobika.so", {{"CreateAdrsBar", FakeLibraryLoader::Entry(&FakeCreateAdrsBar)}});
    {
        TBarcodeRect one, two;
        std::string address;
        for (int i = 0; i < 300; ++i) address += Sjis("あ");
        one.MakeBarcode("1000005", address, folders);
        EXPECT_EQ(g_address.size(), 254u);  // byte 255 would be the lead byte of the 128th
        EXPECT_EQ(g_address, address.substr(0, 254));
        EXPECT_EQ(g_folderMode, std::to_string(0700));
        EXPECT_FALSE(std::filesystem::exists(g_file));
        EXPECT_EQ(g_vertical, 0);
        EXPECT_EQ(one.Bitmap().width, 2);
        // Half-width text goes full-width.
        two.SetHorizontal(0);
        two.MakeBarcode("1000005", "1-2", folders);
        EXPECT_EQ(g_address, Sjis("１－２"));
        EXPECT_EQ(g_vertical, 1);
        EXPECT_EQ(BarcodeLibraryReferences(), 2);
        EXPECT_EQ(loader.Loads(dir.path() / "Strobika.so"), 1);
        // A failed call also drops the bitmap left from the call before, so an old barcode is not
        // shown for a new address.
        two.MakeBarcode("bad", "1", folders);
        EXPECT_TRUE(two.Bitmap().IsEmpty());
        // Nothing is left behind in the work folder.
        EXPECT_FALSE(std::filesystem::exists(dir.path() / "Barcode.bmp"));
    }
    EXPECT_EQ(loader.Unloads(dir.path() / "Strobika.so"), 1);
}

// ---- QR codes ----

TEST(QRCodeRect, DataTexts) {
    // Fields that are empty or belong to another kind are left out, and the order follows the
    // kind, not the setters: MAILTO writes the body before the subject. MECARD and MATMSG put a
    // backslash before separators, though a comma in a telephone stays bare; MEMORY escapes
    // nothing. MEMORY numbers only the filled entries, so a lone second telephone becomes TEL1.
    // MAILTO without a recipient gives an empty text.
    struct Case {
        std::uint8_t kind;
        std::vector<std::pair<const char*, const char*>> fields;
        const char* text;
    };
    const Case cases[] = {
        {qkText, {{"text", "a;b"}}, "a;b"},
        {qkMecard,
         {{"name", "山田;太郎"}, {"kana", "ﾔﾏﾀﾞ,ﾀﾛｳ"}, {"tel1", "03:1234"}, {"mail1", "a@b.jp"}},
         "MECARD:N:山田\\;太郎;SOUND:ﾔﾏﾀﾞ\\,ﾀﾛｳ;TEL:03\\:1234;EMAIL:a@b.jp;;"},
        {qkMecard, {{"tel2", "1,2\\"}, {"memo", "m"}}, "MECARD:TEL:1,2\\\\;NOTE:m;;"},
        {qkMecard, {{"text", "ignored"}}, ""},
        {qkMecard, {{"name", "ソ"}}, "MECARD:N:ソ;;"},  // a trail byte 0x5C is no backslash
        {qkMemory, {{"memo", "memo"}, {"tel2", "090"}}, "MEMORY:memo\r\nTEL1:090\r\n"},
        {qkMemory,
         {{"name", "a;b"}, {"kana", "k"}, {"tel1", "1"}, {"tel2", "2"}, {"mail2", "m2"}},
         "MEMORY:\r\nNAME1:a;b\r\nNAME2:k\r\nTEL1:1\r\nTEL2:2\r\nMAIL1:m2\r\n"},
        {qkMatmsg, {{"to", "a@b"}, {"subject", "s:1"}, {"body", "b;"}}, "MATMSG:TO:a@b;SUB:s\\:1;BODY:b\\;;;"},
        {qkMailto, {{"to", "a@b"}, {"subject", "s"}, {"body", "b"}}, "MAILTO:a@b\r\nBODY:b\r\nSUBJECT:s\r\n"},
        {qkMailto, {{"subject", "s"}}, ""},
    };
    for (const Case& c : cases) {
        TQRCodeRect qr;
        qr.SetKind(c.kind);
        for (auto [field, value] : c.fields) {
            const std::string v = Sjis(value), f = field;
            if (f == "text") qr.SetText(v);
            if (f == "name") qr.SetName(v);
            if (f == "kana") qr.SetKana(v);
            if (f == "tel1") qr.SetTel(0, v);
            if (f == "tel2") qr.SetTel(1, v);
            if (f == "mail1") qr.SetMail(0, v);
            if (f == "mail2") qr.SetMail(1, v);
            if (f == "memo") qr.SetMemo(v);
            if (f == "to") qr.SetMailTo(v);
            if (f == "subject") qr.SetSubject(v);
            if (f == "body") qr.SetBody(v);
        }
        EXPECT_EQ(qr.DataText(), Sjis(c.text)) << c.text;
    }
}

// Valid tells whether the symbol still matches the data. It is lost when the kind changes or a
// field the kind uses gets a new value, but not when the same value is set again or the field is
// not part of the text.
TEST(QRCodeRect, OneControlForTheLiveObjectsAndWhatInvalidatesTheSymbol) {
    // Counted from the number already alive, so objects from elsewhere do not matter.
    const int before = TQRCodeRect::LiveObjects();
    {
        TQRCodeRect a;
        TQRCodeRect b;
        EXPECT_EQ(TQRCodeRect::LiveObjects(), before + 2);
        a.SetText("x");
        a.Prepare(false);
        EXPECT_TRUE(a.Valid());
        a.SetName("n");  // a field of another kind
        EXPECT_TRUE(a.Valid());
        a.SetKind(qkMecard);
        EXPECT_FALSE(a.Valid());
        a.Prepare(false);
        a.SetName("n");  // unchanged
        EXPECT_TRUE(a.Valid());
        a.SetName("m");
        EXPECT_FALSE(a.Valid());
        // Assign copies the contents but neither the upside-down flag nor the finished symbol, so
        // b keeps 0 and still needs a Prepare.
        a.SetUpsideDown(1);
        b.Assign(a);
        EXPECT_EQ(b.Name(), "m");
        EXPECT_EQ(b.UpsideDown(), 0);
        EXPECT_FALSE(b.Valid());
    }
    EXPECT_EQ(TQRCodeRect::LiveObjects(), before);
}

// The same bytes are read under both versions. The upside-down flag is the last byte: version 300
// leaves it unread and keeps 0, version 301 takes it.
TEST(QRCodeRect, StreamAndTheUpsideDownByteAbove300) {
    TQRCodeRect qr;
    qr.SetKind(qkMatmsg);
    qr.SetSize(5);
    qr.SetColor(0x0000FF);
    qr.SetMailTo("to");
    qr.SetBody(Sjis("本文"));
    qr.SetTel(1, "2");
    qr.SetUpsideDown(1);
    TStream stream;
    qr.SaveToStream(stream);
    for (int version : {300, 301}) {
        ScopedLayoutGlobals g(version, 0);
        TStream s(stream.Bytes());
        TQRCodeRect read;
        read.LoadFromStream(s);
        EXPECT_EQ(s.Left(), version == 300 ? 1u : 0u);
        EXPECT_EQ(read.UpsideDown(), version == 300 ? 0 : 1);
        EXPECT_EQ(read.Size(), 5);
        EXPECT_EQ(read.Color(), 0x0000FFu);
        EXPECT_EQ(read.Kind(), qkMatmsg);
        EXPECT_EQ(read.Body(), Sjis("本文"));
        EXPECT_EQ(read.GetTel(1), "2");
        EXPECT_EQ(read.DataText(), qr.DataText());
    }
    ScopedLayoutGlobals g(PrintFileVersion, 0);
    // A stream that ends early throws, and the object keeps its default kind instead of the stored
    // qkMatmsg.
    TStream cut(stream.Bytes().substr(0, stream.Size() - 10));
    TQRCodeRect read;
    EXPECT_THROW(read.LoadFromStream(cut), LayoutStreamError);
    EXPECT_EQ(read.Kind(), qkText);
}

// A size from a damaged file or a caller stays in the dialog's range: the symbol is never larger
// than a size of 5 makes it.
TEST(QRCodeRect, SizesOutsideTheRangeAreKeptInside) {
    TQRCodeRect qr;
    qr.SetText("1");
    TStream stream;
    qr.SaveToStream(stream);
    const std::size_t sizeAt = 16 + 1;  // after the position and the visibility byte
    const struct {
        std::int32_t stored;
        int kept;
    } cases[] = {{3, 3}, {0, 1}, {-7, 1}, {6, 5}, {22015, 5}, {INT32_MAX, 5}, {INT32_MIN, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        std::string bytes = stream.Bytes();
        // The stored size is overwritten in place, since SetSize would already bring it into the
        // range 1 to 5 and the loader would never meet such a value.
        std::memcpy(bytes.data() + sizeAt, &c.stored, 4);
        ScopedLayoutGlobals g(PrintFileVersion, 0);
        TStream s(bytes);
        TQRCodeRect read;
        read.LoadFromStream(s);
        EXPECT_EQ(read.Size(), c.kept);
        read.Prepare(false);
        // The text 1 fits the smallest symbol, 21 modules wide; with a quiet zone of 4 on each
        // side that is 29, each drawn at as many pixels as the size.
        EXPECT_EQ(read.Bitmap().width, 29 * c.kept);
        TQRCodeRect set;
        set.SetSize(c.stored);
        EXPECT_EQ(set.Size(), c.kept);
    }
}

using qv::testing_support::ZbarRead;

TEST(QRCodeRect, SymbolReadsBackAndSizesTheObject) {
    TempDir dir;
    TQRCodeRect qr;
    qr.SetLayoutRect({10, 10, 10, 10});
    qr.SetText(Sjis("MECARD:N:山田;TEL:0312345678;;"));
    // Colours are set with blue in the high byte and come out of the bitmap with red there, so
    // 0x800000 is read back as 0x000080.
    qr.SetColor(0x800000);  // navy
    qr.Prepare(false);
    const Dib& symbol = qr.Bitmap();
    ASSERT_FALSE(symbol.IsEmpty());
    EXPECT_EQ(symbol.palette, (std::vector<std::uint32_t>{0xFFFFFF, 0x000080}));
    EXPECT_EQ(symbol.Rgb(0, 0), 0xFFFFFFu);  // quiet zone
    // The quiet zone is 4 modules of 3 pixels, so the first dark pixel lies at 12, 12.
    EXPECT_EQ(symbol.Rgb(4 * 3, 4 * 3), 0x000080u);  // the corner of the finder pattern
    // The object is as large as the symbol: modules x 3 pixels at 96 dpi.
    EXPECT_EQ(qr.GetLayoutRect().Width(), symbol.width);
    EXPECT_EQ(qr.GetLayoutRect().Height(), symbol.height);
    EXPECT_EQ(qr.GetLayoutRect().Left, 10);
    // The CP932 bytes come back as they went in.
    EXPECT_EQ(ZbarRead(ToQImage(symbol), dir.path()), Sjis("MECARD:N:山田;TEL:0312345678;;"));

    // Upside down: every pixel takes the place of its opposite.
    const Dib upright = symbol;
    // symbol refers to the object's own bitmap, which the next Prepare redraws; the comparison
    // needs the copy taken above.
    qr.SetUpsideDown(1);
    qr.Prepare(false);
    ASSERT_EQ(qr.Bitmap().width, upright.width);
    for (int y = 0; y < upright.height; y += 5)
        for (int x = 0; x < upright.width; x += 5)
            ASSERT_EQ(qr.Bitmap().Raw(x, y), upright.Raw(upright.width - 1 - x, upright.height - 1 - y));
    EXPECT_EQ(ZbarRead(ToQImage(qr.Bitmap()), dir.path()), Sjis("MECARD:N:山田;TEL:0312345678;;"));

    // An empty text is a field of the background colour; a text too long for a symbol draws nothing.
    qr.SetText("");
    qr.SetBackColor(0x00FFFF);
    qr.Prepare(false);
    ASSERT_FALSE(qr.Bitmap().IsEmpty());
    for (int y = 0; y < qr.Bitmap().height; y += 7)
        for (int x = 0; x < qr.Bitmap().width; x += 7) ASSERT_EQ(qr.Bitmap().Rgb(x, y), 0xFFFF00u);
    const TRect blank = qr.GetLayoutRect();
    // No QR symbol holds more than 7,089 digits. The bitmap becomes empty, but the object keeps
    // the rectangle it had.
    qr.SetText(std::string(8000, '1'));
    qr.Prepare(false);
    EXPECT_TRUE(qr.Bitmap().IsEmpty());
    EXPECT_EQ(qr.GetLayoutRect(), blank);
}

// Printing swaps in a bitmap drawn for the printer's resolution while the layout rectangle stays
// the same; EndPrint puts the screen bitmap back, so it comes after DrawPrinter.
TEST(QRCodeRect, PrintedAtThePrintersResolutionReadsBackFromThePdf) {
    FixedPrinterMetrics printer;
    printer.dpiX = printer.dpiY = 600;
    ScopedPrinterMetrics use(printer);
    TQRCodeRect qr;
    qr.SetText("https://example.jp/?q=1");
    qr.SetLayoutRect({96, 96, 96, 96});
    qr.Prepare(false);
    const TRect screen = qr.GetLayoutRect();
    const int screenWidth = qr.Bitmap().width;
    qr.CalcPrinterRect({0, 0}, true);
    EXPECT_TRUE(qr.Printing());
    EXPECT_EQ(qr.GetLayoutRect(), screen);  // the same millimetres
    // 3 pixels at 96 dpi are 18.75 at 600, rounded to 19. Dividing the screen width by 3 gives the
    // number of modules, so they all stay equally wide.
    EXPECT_EQ(qr.Bitmap().width, screenWidth / 3 * 19);  // a module of 3 pixels at 96 dpi is 19 at 600
    DisplayList page(QSize(1200, 1200));
    TCanvas canvas(page, QtMetrics(), {600, 600});
    qr.DrawPrinter(canvas, 0, 0);
    qr.EndPrint();
    EXPECT_FALSE(qr.Printing());
    EXPECT_EQ(qr.Bitmap().width, screenWidth);

    TempDir dir;
    const InkRendering r = RenderInk(page, 600, dir.path());
    ASSERT_EQ(r.error, "");
    QImage pdf = r.pdf.convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(ZbarRead(pdf, dir.path()), "https://example.jp/?q=1");
}

// However large the size and the resolution, the symbol stays within the largest paper at
// 1,200 dpi, its modules whole.
TEST(QRmakerControl, TheSymbolNeverOutgrowsAPage) {
    // The pixels per module are size times dpi over 96, so 5 at 2,400 gives 125, kept between 1
    // and the most whole pixels that fit. For 29 modules the upper end is 967, a side of 28,043.
    // Unlike TQRCodeRect, the control does not limit the size itself to 5.
    const struct {
        std::int16_t size, dpi;
        int pixels;  // per module
    } cases[] = {{3, 96, 3},           {5, 2400, 125},      {22015, 96, 967}, {INT16_MAX, INT16_MAX, 967},
                 {5, INT16_MAX, 967}, {-3, 96, 1},         {0, 0, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + " at " + std::to_string(c.dpi));
        TQRmakerControl control;
        control.SetData("1");
        control.SetSize(c.size);
        control.SetResolution(c.dpi);
        ASSERT_TRUE(control.Refresh());
        EXPECT_EQ(control.Picture().width, 29 * c.pixels);
        EXPECT_EQ(control.Picture().height, 29 * c.pixels);
        EXPECT_LE(control.Picture().width, TQRmakerControl::kLargestSide);
        EXPECT_GT(control.WidthMm(), 0);
        EXPECT_LE(control.WidthMm(), TQRmakerControl::kLargestSide / 96.0 * 25.4 + 1);
    }
}

TEST(QRmakerControl, MillimetresIncludeTheQuietZone) {
    TQRmakerControl control;
    control.SetData("1");
    control.SetSize(4);
    control.SetResolution(300);
    ASSERT_TRUE(control.Refresh());
    EXPECT_EQ(control.Modules(), 21 + 8);
    // The millimetres come from the size at 96 dpi, not from the rounded pixels: 29 x 4 is 116
    // pixels, about 30.7 mm, whatever the resolution.
    EXPECT_FLOAT_EQ(control.WidthMm(), float(29 * 4 / 96.0 * 25.4));
    EXPECT_EQ(control.Picture().width, 29 * 13);  // 4 x 300 / 96 = 12.5, rounded
    // Kanji go in kanji mode: 8 kanji fit version 1 at level M, their 16 bytes would not.
    std::string kanji;
    for (int i = 0; i < 8; ++i) kanji += Sjis("漢");
    // Version 1 at level M holds 14 bytes or 8 kanji. A fall back to byte mode would need a larger
    // symbol and show in the module count.
    control.SetData(kanji);
    ASSERT_TRUE(control.Refresh());
    EXPECT_EQ(control.Modules(), 21 + 8);
}

}  // namespace
