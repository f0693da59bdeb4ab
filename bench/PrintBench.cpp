// Printing through the drawing layer, against its target:
//   a postcard's display list (60 vertical text runs with advances) into a PDF   <= 5 ms a page
// The list is recorded once at 600 dpi with the IPA fonts and played into one PDF page per
// postcard.
// And the text objects, on the entries of a generated sample book at 600 dpi with the IPA fonts:
//   Prepare of 1,000 addressee postal codes and three-line vertical addresses      <= 1 s
//   the same with a name with two joint names (or a company entry)                  <= 3 s
//   1,000 such postcards printed to the PDF printer, with the customer barcode     <= 5 s
// (figures for another count are given per 1,000). Prints the figures with their targets and ends
// with 1 when one is missed.
// And a message-side page (a free text in a round double frame, centred and wrapped, and the sender
// block in compact and detailed form, horizontal and vertical), recorded at 600 dpi and printed
// into a PDF page of its own; and a design page (a photo cut by a mask shape, a picture without
// its white and a tiled background) likewise.
//
//   print_bench [PAGES [PDF_FILE]]   PAGES postcards (20 for the display list and 1,000 for the
//                                    book when not given); the book's postcards are kept in
//                                    PDF_FILE when given, else written to a private temporary folder;
//                                    the message-side and design pages go beside it
//                                    (NAME-message.pdf, NAME-design.pdf).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include "printmodel/AddressRect.h"
#include "printmodel/BarRect.h"
#include "app/shared/AppSubFont.h"
#include "printmodel/NameRect.h"
#include "platform/text/Cp932Wide.h"
#include "app/books/DBInfo.h"
#include "platform/printer/DevMode.h"
#include "platform/printer/PdfPrinter.h"
#include "tests/printmodel/DesignPage.h"
#include "platform/stream/Emf.h"
#include "tools/masks/MaskShapes.h"
#include "tests/printmodel/MessagePage.h"
#include "printmodel/PosRect.h"
#include "platform/printer/PrinterService.h"
#include "tools/samplebook/SampleBook.h"
#include "platform/table/Table.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

using namespace qv;

double Ms(Clock::time_point from) { return std::chrono::duration<double, std::milli>(Clock::now() - from).count(); }

AppFont VerticalFace(const char* face, int height) {
    AppFont font;
    font.font.setFamily(QString::fromUtf8(face));
    font.height = height;
    MakeVerticalFont(font);
    return font;
}

// 100 x 148 mm at 600 dpi: a postal code in its boxes and 60 vertical runs set character by
// character with advances, as the address and name objects set them.
DisplayList Postcard() {
    DisplayList list(QSize(2362, 3496));
    TCanvas canvas(list, QtMetrics(), {600, 600});
    canvas.SetBkMode(gdi::TRANSPARENT);
    AppFont code;
    code.font.setFamily(QString::fromUtf8("ＭＳ 明朝"));
    code.height = -90;
    canvas.SetFont(code);
    const int pitches[] = {165, 165, 180, 161, 161, 161, 135};
    const std::u16string digits = u"1000001";
    ExtTextOutWide(canvas, 1030, 280, pitches, 7, digits.data(), nullptr, 0);

    const std::u16string lines[] = {u"東京都千代田区千代田１－２", u"霞が関ビル、ッー３０階AB。", u"株式会社クヴァルン商事",
                                    u"営業部第二課", u"山田太郎様"};
    for (int run = 0; run < 60; ++run) {
        const std::u16string& text = lines[run % 5];
        canvas.SetFont(VerticalFace(run % 2 ? "ＭＳ ゴシック" : "ＭＳ 明朝", -40));
        std::vector<int> advances = canvas.CharAdvances(text);
        for (int& a : advances) a += 4;  // spread a little, as the name object does
        const int x = 2250 - (run / 5) * 170, y = 560 + (run % 5) * 580;
        ExtTextOutWide(canvas, x, y, advances.data(), int(text.size()), text.data(), nullptr, 0);
    }
    return list;
}

class ToFile final : public IPdfFileChooser {
public:
    explicit ToFile(fs::path file) : file_(std::move(file)) {}
    std::optional<fs::path> Choose(const fs::path&) override { return file_; }

private:
    fs::path file_;
};

struct CardTexts {
    std::u16string pos;
    std::u16string lines[3];
    bool company = false;
    std::u16string name, corp, dept, post;
};

// Postal codes and addresses of count entries of a sample book written into folder.
std::vector<CardTexts> BookPostcards(int count, const fs::path& folder) {
    samplebook::SampleBookOptions options;
    options.count = count;
    samplebook::WriteSampleBook(folder, options);
    table::Table adrs(folder / "Adrs.DB");
    adrs.Open(options.tablePassword);
    std::vector<CardTexts> cards;
    for (adrs.First(); !adrs.Eof(); adrs.Next()) {
        CardTexts c;
        c.pos = cp932::ToWide(adrs.GetString("Pos"));
        c.lines[0] = cp932::ToWide(adrs.GetString("Tdfkn") + adrs.GetString("Adrs1"));
        c.lines[1] = cp932::ToWide(adrs.GetString("Adrs2"));
        c.lines[2] = cp932::ToWide(adrs.GetString("Adrs3"));
        c.company = !adrs.GetBoolean("PrivCorp") && !adrs.GetString("CorpKanji").empty();
        c.name = cp932::ToWide(adrs.GetString("NameKanji"));
        c.corp = cp932::ToWide(adrs.GetString("CorpKanji"));
        c.dept = cp932::ToWide(adrs.GetString("Dptmnt"));
        c.post = cp932::ToWide(adrs.GetString("Post"));
        cards.push_back(std::move(c));
    }
    return cards;
}

AppFont Mincho() {
    AppFont f;
    SetFontAttrs(&f, kShiftJisCharset, cp932::FromWide(u"ＭＳ 明朝"), 12, 0);
    return f;
}

// The addressee's postal code in its boxes, the address along the right edge and the customer
// barcode under the code boxes, in 1/96 inch.
struct PostcardObjects {
    TPosRect pos;
    TAddressRect address;
    TNameRect name;
    TBarcodeRect barcode;
    BarcodeFolders folders;
    PostcardObjects() {
        const fs::path program = QCoreApplication::applicationDirPath().toStdString();
        folders = {program, program / "Dic", program};
        barcode.SetSizeIndex(0);
        barcode.SetLayoutRect({98, 520, 0, 0});
        for (TMetaRect* r : {static_cast<TMetaRect*>(&pos), static_cast<TMetaRect*>(&address), static_cast<TMetaRect*>(&name)}) {
            r->SetFont(Mincho());
            r->RecalcFontHeight();
        }
        pos.SetLayoutRect({166, 45, 346, 75});
        address.SetLayoutRect({250, 100, 360, 460});
        name.SetLayoutRect({110, 100, 240, 500});
        name.SetCorpBreak(1);
    }
    void Fill(const CardTexts& c) {
        pos.SetPosText(c.pos);
        const std::u16string joined = c.lines[0] + c.lines[1] + c.lines[2];
        if (joined.empty())
            barcode.ClearBarcode();
        else
            barcode.MakeBarcode(cp932::FromWide(c.pos), cp932::FromWide(joined), folders);
        for (int i = 0; i < 3; ++i) address.SetLine(i, c.lines[i]);
        name.ClearContents();
        name.SetPrivCorp(c.company ? kNameCompany : kNamePrivate);
        name.SetName(c.name);
        name.SetHonor(c.company && c.name.empty() ? u"御中" : u"様");
        if (c.company) {
            name.SetCorpName(c.corp);
            name.SetCorpItem(0, c.dept);
            name.SetPost(c.post);
        } else {
            name.SetJointCount(2);
            name.SetJointName(0, u"花子");
            name.SetJointHonor(0, u"様");
            name.SetJointName(1, u"一郎");
            name.SetJointHonor(1, u"様");
        }
    }
};

// Returns false when a target is missed.
bool BookBench(int count, const fs::path& folder, const fs::path& pdf) {
    const std::vector<CardTexts> cards = BookPostcards(count, folder / "book");

    auto devices = std::vector<std::unique_ptr<IPrinterDevice>>();
    devices.push_back(std::make_unique<PdfPrinterDevice>(std::make_unique<ToFile>(pdf)));
    PrinterService service(std::move(devices), 0);
    ScopedPrinterService scoped(service);
    ScopedPrinterMetrics metrics(service);
    devmode::SetShort(service.Settings(), devmode::kPaperSize, DMPAPER_JAPANESE_POSTCARD);
    service.Current().Validate(service.Settings());
    ScopedLayoutGlobals globals(PrintFileVersion, 1480);

    PostcardObjects objects;
    auto start = Clock::now();
    for (const CardTexts& c : cards) {
        objects.Fill(c);
        objects.pos.Prepare(false);
        objects.address.Prepare(false);
    }
    const double prepareMs = Ms(start) * 1000.0 / double(cards.size());
    start = Clock::now();
    for (const CardTexts& c : cards) {
        objects.Fill(c);
        objects.name.Prepare(false);
    }
    const double withNameMs = prepareMs + Ms(start) * 1000.0 / double(cards.size());

    start = Clock::now();
    service.Title = cp932::FromWide(u"宛名");
    service.BeginDoc();
    for (std::size_t i = 0; i < cards.size(); ++i) {
        if (i > 0) service.NewPage();
        objects.Fill(cards[i]);
        for (TMetaRect* r : {static_cast<TMetaRect*>(&objects.pos), static_cast<TMetaRect*>(&objects.address),
                             static_cast<TMetaRect*>(&objects.name)}) {
            r->Prepare(false);
            r->CalcPrinterRect({0, 0}, false);
            r->DrawPrinter(service.Canvas(), 0, 0);
        }
        objects.barcode.CalcPrinterRect({0, 0}, false);
        objects.barcode.DrawPrinter(service.Canvas(), 0, 0);
    }
    service.EndDoc();
    const double printMs = Ms(start) * 1000.0 / double(cards.size());

    std::printf("Prepare of postal code and address, per 1,000 %8.1f ms   (target <= 1000 ms)\n", prepareMs);
    std::printf("... and the name, per 1,000                   %8.1f ms   (target <= 3000 ms)\n", withNameMs);
    std::printf("postcards to the PDF printer, per 1,000       %8.1f ms   (target <= 5000 ms)\n", printMs);
    return prepareMs <= 1000 && withNameMs <= 3000 && printMs <= 5000;
}

// The message-side page, or the design page, into its own PDF file.
void SamplePageBench(const fs::path& pdf, bool design) {
    FixedPrinterMetrics printer;
    printer.dpiX = printer.dpiY = 600;
    printer.pageWidth = 2362;
    printer.pageHeight = 3496;
    ScopedPrinterMetrics metrics(printer);
    ScopedLayoutGlobals globals(PrintFileVersion, 1480);
    auto start = Clock::now();
    DisplayList list(QSize(2362, 3496));
    TCanvas canvas(list, QtMetrics(), {600, 600});
    if (design) {
        const fs::path mask = pdf.parent_path() / "Itm04.emf";
        {
            std::FILE* f = std::fopen(mask.c_str(), "wb");
            if (!f) throw std::runtime_error("cannot write " + mask.string());
            const std::string bytes = emf::WriteEmf(MaskShapes()[3]);
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
        sample::DesignPage page(mask);
        page.Print(canvas);
        fs::remove(mask);
    } else {
        sample::MessagePage page;
        page.Print(canvas);
    }
    const double recordMs = Ms(start);
    start = Clock::now();
    {
        QPdfWriter writer(QString::fromStdString(pdf.string()));
        writer.setResolution(600);
        writer.setPageSize(QPageSize(QPageSize::Postcard));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter(&writer);
        list.Play(painter, QPoint(0, 0));
    }
    std::printf("%s page: prepared and drawn %8.1f ms, into a PDF %8.1f ms\n", design ? "design      " : "message-side", recordMs, Ms(start));
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int pages = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    const int cards = argc > 1 ? std::min(pages, 100000) : 1000;
    std::string tmpl = (fs::temp_directory_path() / "qvprintbench-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) return 2;
    const fs::path work(tmpl);
    const std::string pdf = (work / "postcards.pdf").string();
    const fs::path bookPdf = argc > 2 ? fs::absolute(argv[2]) : work / "book.pdf";

    auto start = Clock::now();
    const DisplayList list = Postcard();
    const double recordMs = Ms(start);

    start = Clock::now();
    {
        QPdfWriter writer(QString::fromStdString(pdf));
        writer.setResolution(600);
        writer.setPageSize(QPageSize(QPageSize::Postcard));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter(&writer);
        for (int page = 0; page < pages; ++page) {
            if (page > 0) writer.newPage();
            list.Play(painter, QPoint(0, 0));
        }
    }
    const double perPage = Ms(start) / pages;

    std::printf("recording one postcard (60 vertical runs)   %8.2f ms\n", recordMs);
    std::printf("postcard display list into a PDF, per page  %8.2f ms   (target <= 5 ms)\n", perPage);
    bool met = perPage <= 5.0;
    try {
        met = BookBench(cards, work, bookPdf) && met;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        met = false;
    }
    const fs::path messagePdf = argc > 2 ? bookPdf.parent_path() / (bookPdf.stem().string() + "-message.pdf") : work / "message.pdf";
    const fs::path designPdf = argc > 2 ? bookPdf.parent_path() / (bookPdf.stem().string() + "-design.pdf") : work / "design.pdf";
    try {
        SamplePageBench(messagePdf, false);
        SamplePageBench(designPdf, true);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        met = false;
    }
    std::error_code ec;
    fs::remove_all(work, ec);
    if (argc > 2) std::printf("PDF: %s\nPDF: %s\nPDF: %s\n", bookPdf.c_str(), messagePdf.c_str(), designPdf.c_str());
    return met ? 0 : 1;
}
