// The printer object: the PDF printer's files (paper, orientation, copies, where the ink lands,
// never half a file), jobs on a test printer, the setup dialog, and the printers of this machine.
#include <functional>

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include "platform/testing/FakePrinter.h"
#include "platform/testing/FileBytes.h"
#include "platform/testing/InkBoxes.h"
#include "platform/printer/PdfPrinter.h"
#include "platform/printer/PrinterService.h"
#include "platform/QtText.h"
#include "platform/QvApplication.h"
#include "platform/SilentAbort.h"
#include "platform/text/SjisLiteral.h"
#include "platform/testing/TempDir.h"
#include "platform/testing/TempHome.h"

namespace {

using namespace qv;
using namespace qv::devmode;

// Takes the place of the save dialog: the test sets the answer beforehand and afterwards reads
// what the printer proposed.
class FixedChooser final : public IPdfFileChooser {
public:
    // Empty stands for a cancelled dialog, which makes BeginDoc throw SilentAbort.
    std::optional<std::filesystem::path> answer;
    // Overwritten by each Choose, so it holds the proposal of the latest job only.
    std::filesystem::path suggested;
    std::optional<std::filesystem::path> Choose(const std::filesystem::path& s) override {
        suggested = s;
        return answer;
    }
};

// A printer service whose one device is the PDF printer, with the chooser and the device still in
// reach. Both raw pointers point into objects the service owns, so they are good for as long as
// service lives.
struct PdfService {
    FixedChooser* chooser;
    PdfPrinterDevice* pdf;
    std::unique_ptr<PrinterService> service;
    PdfService() {
        auto c = std::make_unique<FixedChooser>();
        // Taken before the unique_ptr is moved away. The move hands over ownership but leaves the
        // object at its address, so the pointer still holds.
        chooser = c.get();
        auto d = std::make_unique<PdfPrinterDevice>(std::move(c));
        pdf = d.get();
        std::vector<std::unique_ptr<IPrinterDevice>> devices;
        devices.push_back(std::move(d));
        service = std::make_unique<PrinterService>(std::move(devices), 0);
        // metrics is declared last, yet it already exists here: members are constructed before the
        // constructor's body runs.
        service->SetJobTextMetrics(&metrics);
    }
    FixedTextMetrics metrics;
};

// Gives the tool's standard output, or an empty string when the tool is not installed, does not
// start or runs longer than a minute. The exit code is not looked at, so callers judge by what the
// output holds.
QString Run(const QString& tool, const QStringList& args) {
    const QString path = QStandardPaths::findExecutable(tool);
    if (path.isEmpty()) return {};
    QProcess p;
    p.start(path, args);
    if (!p.waitForFinished(60000)) {
        p.kill();
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Values that pdfinfo did not report stay zero, so a tool that failed shows up as a wrong page
// count or size in the test.
struct PdfFacts {
    int pages = 0;
    double width = 0, height = 0;  // points
};

PdfFacts Info(const std::filesystem::path& pdf) {
    PdfFacts f;
    const QString out = Run("pdfinfo", {QString::fromStdString(pdf.string())});
    // pdfinfo pads its columns with blanks, which \s+ takes up: "Pages:          4" gives 4. The
    // colon keeps this pattern off the "Page size:" line, whose two numbers the next one captures.
    const auto pages = QRegularExpression(R"(Pages:\s+(\d+))").match(out);
    const auto size = QRegularExpression(R"(Page size:\s+([\d.]+) x ([\d.]+) pts)").match(out);
    if (pages.hasMatch()) f.pages = pages.captured(1).toInt();
    if (size.hasMatch()) {
        f.width = size.captured(1).toDouble();
        f.height = size.captured(2).toDouble();
    }
    return f;
}

// The ink of page (1-based) rendered at 300 dpi.
std::optional<QRect> PageInk(const std::filesystem::path& pdf, int page, const std::filesystem::path& folder) {
    const QString base = QString::fromStdString((folder / ("page" + std::to_string(page))).string());
    // -f and -l name the same page, so one page is rendered. With -singlefile no page number is
    // added to the name, and -gray makes the extension .pgm, which is the name read back below.
    Run("pdftoppm", {"-r", "300", "-gray", "-singlefile", "-f", QString::number(page), "-l", QString::number(page),
                     QString::fromStdString(pdf.string()), base});
    const QImage image(base + ".pgm");
    // No image means the tool is missing or the page does not exist. The empty result lets the
    // caller tell this from ink in the wrong place.
    if (image.isNull()) return std::nullopt;
    return InkBox(image.convertToFormat(QImage::Format_Grayscale8), image.rect());
}

// A point is 1/72 inch and an inch is 254 tenths of a millimetre. The postcard's 1480 becomes
// 419.5 points and its 1000 becomes 283.5.
constexpr double kPointsPerTenthMm = 72 / 254.0;

// Runs a whole job for each case, then checks the file with the poppler tools rather than with the
// code that wrote it. The second case has unequal resolutions, so swapping the axes anywhere would
// move the ink.
TEST(PdfPrinter, WritesTheChosenPaperAndPutsInkWhereItWasDrawn) {
    ASSERT_FALSE(QStandardPaths::findExecutable("pdfinfo").isEmpty()) << "install the Debian package poppler-utils";
    struct Case {
        const char* what;
        std::int16_t paper;
        std::int16_t orientation;
        int dpiX, dpiY;
        int copies;
        double widthPt, heightPt;
    } cases[] = {
        {"landscape postcard", DMPAPER_JAPANESE_POSTCARD, DMORIENT_LANDSCAPE, 600, 600, 1, 1480 * kPointsPerTenthMm, 1000 * kPointsPerTenthMm},
        {"A4 at 300 x 150 dpi, two copies", DMPAPER_A4, DMORIENT_PORTRAIT, 300, 150, 2, 2100 * kPointsPerTenthMm, 2970 * kPointsPerTenthMm},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        PdfService s;
        ScopedPrinterService scoped(*s.service);
        DevModeRecord& dm = s.service->Settings();
        SetShort(dm, kPaperSize, c.paper);
        SetShort(dm, kOrientation, c.orientation);
        SetShort(dm, kCopies, std::int16_t(c.copies));
        SetDword(dm, kPrivateDpiX, std::uint32_t(c.dpiX));
        SetDword(dm, kPrivateDpiY, std::uint32_t(c.dpiY));
        // The record was edited field by field, so it goes through the driver's correction before
        // the job uses it. The values of both cases must come out unchanged, as the dpi checks
        // below show.
        s.service->Current().Validate(dm);
        // The PDF gets a folder of its own, so that listing it later shows any leftover. The
        // rendered pages go one level up for the same reason.
        const auto out = dir.path() / "out" / "宛名.pdf";
        std::filesystem::create_directories(out.parent_path());
        s.chooser->answer = out;

        Printer().Title = text::Sjis("宛名");
        Printer().BeginDoc();
        // The pointer is kept across NewPage, so the canvas has to remain the same object for the
        // whole job.
        TCanvas* canvas = &Printer().Canvas();
        EXPECT_EQ(Printer().PageWidth(), Printer().Geometry().physicalWidth);  // the whole paper
        EXPECT_EQ(Printer().PhysicalOffsetX(), 0);
        EXPECT_EQ(canvas->Caps().dpiX, c.dpiX);
        EXPECT_EQ(canvas->Caps().dpiY, c.dpiY);
        // Page 1: a square from 10 mm to 20 mm; page 2: from 30 mm to 40 mm.
        canvas->Brush() = {kBlack, BrushStyle::Solid};
        auto square = [&](int fromTenthMm) {
            // Each edge is converted with the resolution of its own axis. At 300 x 150 dpi the
            // edge at 10 mm is pixel 118 across but 59 down, and on paper the shape is still
            // square.
            canvas->Rectangle(TenthMmToPixels(fromTenthMm, c.dpiX), TenthMmToPixels(fromTenthMm, c.dpiY),
                              TenthMmToPixels(fromTenthMm + 100, c.dpiX), TenthMmToPixels(fromTenthMm + 100, c.dpiY));
        };
        square(100);
        Printer().NewPage();
        square(300);
        Printer().EndDoc();
        EXPECT_FALSE(Printer().Printing());

        // Only the finished file is there, and the next job starts in its folder.
        std::vector<std::filesystem::path> files;
        for (const auto& e : std::filesystem::directory_iterator(out.parent_path())) files.push_back(e.path());
        // Comparing the whole list catches a temporary file left beside the PDF as well as a
        // missing PDF.
        EXPECT_EQ(files, std::vector<std::filesystem::path>{out});
        EXPECT_EQ(s.chooser->suggested.filename().string(), "宛名.pdf");
        // The finished job has written the folder into the settings record, where the next
        // suggestion can find it.
        EXPECT_EQ(PrivateFolder(s.service->Settings()), out.parent_path().string());

        const PdfFacts facts = Info(out);
        // Two pages are drawn per copy, and the copies are written out as real pages: the A4 case
        // has 4.
        EXPECT_EQ(facts.pages, 2 * c.copies);
        EXPECT_NEAR(facts.width, c.widthPt, 0.5);
        EXPECT_NEAR(facts.height, c.heightPt, 0.5);
        // Copies come collated: 1 2 1 2.
        const double px = 300 / 25.4;
        for (int page = 1; page <= facts.pages; ++page) {
            SCOPED_TRACE(page);
            // Odd pages carry the first square and even pages the second. At 300 dpi a millimetre
            // is 11.81 pixels, so the first runs from 118.1 to 236.2 and the second from 354.3 to
            // 472.4. One pixel of the 150 dpi axis covers two rendered ones, hence the tolerance
            // of 2.
            const double from = (page % 2 ? 10 : 30) * px, to = (page % 2 ? 20 : 40) * px;
            const auto ink = PageInk(out, page, dir.path());
            ASSERT_TRUE(ink.has_value());
            EXPECT_NEAR(ink->left(), from, 2);
            EXPECT_NEAR(ink->top(), from, 2);
            // QRect::right() and bottom() name the last pixel inside, so one is added to compare
            // with the edge itself.
            EXPECT_NEAR(ink->right() + 1, to, 2);
            EXPECT_NEAR(ink->bottom() + 1, to, 2);
        }
    }
}

// Goes through three ways a job ends without output: no file chosen, a file that cannot be
// written, and a job aborted midway. After each one the printer must be idle again, or the next
// BeginDoc would be refused.
TEST(PdfPrinter, CancelledOrFailedJobsLeaveNoFile) {
    TempDir dir;
    PdfService s;
    ScopedPrinterService scoped(*s.service);
    // The user cancels the file choice: the job does not start.
    s.chooser->answer.reset();
    // A cancelled choice throws SilentAbort and not PrintError, so callers can tell the user's own
    // decision from a failure. No job exists afterwards, which is why asking for the canvas
    // throws.
    EXPECT_THROW(Printer().BeginDoc(), SilentAbort);
    EXPECT_FALSE(Printer().Printing());
    EXPECT_THROW(Printer().Canvas(), PrintError);

    // A folder that is not there: the job ends with the program's message and no file.
    const auto out = dir.path() / "gone" / "x.pdf";
    // The folder is never created, yet BeginDoc and the drawing succeed: the failure comes out of
    // EndDoc, when the file is to be made.
    s.chooser->answer = out;
    Printer().BeginDoc();
    Printer().Canvas().Rectangle(0, 0, 100, 100);
    try {
        Printer().EndDoc();
        ADD_FAILURE() << "no error";
    } catch (const PrintError& e) {
        // rfind with position 0 can match only at the very start, so this tests a prefix and
        // leaves the rest of the message open.
        EXPECT_EQ(std::string(e.what()).rfind(text::Sjis("PDFファイルを作成できませんでした"), 0), 0u);
    }
    EXPECT_FALSE(Printer().Printing());
    // The job must not create the missing folder on its own either.
    EXPECT_FALSE(std::filesystem::exists(out.parent_path()));

    // An earlier file of the same name stays as it was when the job is dropped.
    const auto kept = dir.WriteFile("kept.pdf", "earlier");
    // BeginDoc must leave the chosen file untouched: if it opened or emptied it right away, the
    // earlier content would be lost although the job is dropped.
    s.chooser->answer = kept;
    Printer().BeginDoc();
    Printer().Abort();
    EXPECT_FALSE(Printer().Printing());
    EXPECT_EQ(ReadFileBytes(kept), "earlier");
}

// A job title becomes a file name. Path separators turn into underscores, so "a/b\c" cannot lead
// into another folder, and a title that leaves no usable name, such as ".." or blanks, becomes 印刷.
TEST(PdfPrinter, SuggestedFileName) {
    TempDir dir;
    const std::string folder = dir.path().string();
    EXPECT_EQ(SuggestedPdfPath(folder, text::Sjis("顧客一覧")), dir.path() / "顧客一覧.pdf");
    EXPECT_EQ(SuggestedPdfPath(folder, "a/b\\c"), dir.path() / "a_b_c.pdf");
    EXPECT_EQ(SuggestedPdfPath(folder, ".."), dir.path() / "印刷.pdf");
    EXPECT_EQ(SuggestedPdfPath(folder, "  "), dir.path() / "印刷.pdf");
    // A folder that is gone: TheSaveDialogStartsInTheDocumentsFolderOrTheLastOne.
}

// The save dialog of a PDF starts in the folder the last job went to, else in the desktop's
// documents folder, else in the home folder: never in the working folder the program was started
// from (a source checkout for ./run.sh).
TEST(PdfPrinter, TheSaveDialogStartsInTheDocumentsFolderOrTheLastOne) {
    // The home and documents folders come from this temporary home, so the result does not depend
    // on the machine's own folders.
    TempHome home;
    const std::filesystem::path documents = home.Documents(), last = home.path() / "PDF";
    std::filesystem::create_directories(last);
    struct Case {
        const char* what;
        bool documentsExist;
        std::string stored;
        std::filesystem::path folder;
    } cases[] = {
        {"first job", true, "", documents},
        {"after a job", true, last.string(), last},
        {"the last folder was removed", true, (home.path() / "gone").string(), documents},
        {"no documents folder", false, "", home.path()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The state on disk is set anew for each case, so a case does not rely on what the one
        // before it left.
        if (c.documentsExist) std::filesystem::create_directories(documents);
        else std::filesystem::remove_all(documents);
        EXPECT_EQ(SuggestedPdfPath(c.stored, "x").parent_path(), c.folder);
    }
}

// The windows put their own settings record back before each job, and an editor opened again
// reads the record it saved when it closed: neither holds the folder a job chose since. The next
// job starts where the last PDF went all the same, in the same window, in another printer object,
// and in the next run through the settings file.
TEST(PdfPrinter, TheNextJobStartsWhereTheLastPdfWent) {
    TempHome home;
    TempDir dir;
    // The remembered folder belongs to the process and not to one printer object, so it is cleared
    // here and again at the end to keep this test and others apart.
    KeepPdfFolderIn({});
    const std::filesystem::path chosen = dir.path() / "印刷物", settings = dir.path() / "Quvarn215.ini",
                                otherRun = dir.path() / "other.ini";
    // The folder has to exist: a remembered folder that is gone is passed over in favour of the
    // documents folder.
    std::filesystem::create_directories(chosen);
    // A job's suggested folder; the user answers with a file in chosen.
    auto job = [&](PdfService& s) {
        // The proposal is recorded before the answer is given, so each call reports what was
        // remembered up to then. The job is aborted and still leaves its folder behind: choosing
        // the file is enough, no PDF has to be finished.
        ScopedPrinterService scoped(*s.service);
        s.chooser->answer = chosen / "一覧.pdf";
        Printer().Title = text::Sjis("一覧");
        Printer().BeginDoc();
        Printer().Abort();
        return s.chooser->suggested.parent_path();
    };

    KeepPdfFolderIn(settings);
    PdfService window;
    // Copied before the first job, so this record knows nothing of the folder chosen later.
    // Putting it back must not bring the old suggestion back with it.
    const DevModeRecord own = window.service->Settings();
    const PrinterService::Selection printer = window.service->GetPrinter();
    EXPECT_EQ(job(window), home.Documents()) << "the first job";
    DevModeRecord putBack = own;
    window.service->SetPrinter(printer.device, printer.driver, printer.port, &putBack);
    EXPECT_EQ(job(window), chosen) << "the same window, its record put back";
    PdfService editor;
    EXPECT_EQ(job(editor), chosen) << "another printer object";

    // Switching to a settings file that holds no folder also drops the one in memory, so the
    // suggestion falls back to the documents folder.
    KeepPdfFolderIn(otherRun);
    PdfService fresh;
    EXPECT_EQ(job(fresh), home.Documents()) << "a run whose settings keep no folder";
    // Going back to the first file plays the part of a restart: the folder stored there by the
    // earlier jobs is found again.
    KeepPdfFolderIn(settings);
    PdfService nextRun;
    EXPECT_EQ(job(nextRun), chosen) << "the next run";
    KeepPdfFolderIn({});
}

// Each case damages a default record in one way, and Validate must turn it into one that can be
// printed. The geometry is computed from the corrected record, which shows that the corrected
// values are the ones used.
TEST(PdfPrinter, DriverCorrectsWhatItCannotPrint) {
    PdfPrinterDevice pdf;
    struct Case {
        const char* what;
        std::function<void(DevModeRecord&)> change;
        std::int16_t paper, orientation, copies;
        int dpiX, dpiY;
    } cases[] = {
        {"defaults", [](DevModeRecord&) {}, DMPAPER_A4, 1, 1, 600, 600},
        {"unknown paper, orientation 7, 0 copies", [](DevModeRecord& dm) {
             SetShort(dm, kPaperSize, 999);
             SetShort(dm, kOrientation, 7);
             SetShort(dm, kCopies, 0);
         }, DMPAPER_A4, 1, 1, 600, 600},
        {"user size without a size", [](DevModeRecord& dm) { SetShort(dm, kPaperSize, DMPAPER_USER); }, DMPAPER_A4, 1, 1, 600, 600},
        {"resolution 10 x 360", [](DevModeRecord& dm) {
             // The axes are corrected one by one: 10 is refused and becomes 600, while 360 is
             // accepted and stays.
             SetDword(dm, kPrivateDpiX, 10);
             SetDword(dm, kPrivateDpiY, 360);
         }, DMPAPER_A4, 1, 1, 600, 360},
        {"a short record", [](DevModeRecord& dm) { dm.resize(50); }, DMPAPER_A4, 1, 1, 600, 600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DevModeRecord dm = pdf.Defaults();
        c.change(dm);
        pdf.Validate(dm);
        // The record cut to 50 bytes must be back at full length, since the fields read below lie
        // at fixed places in it.
        EXPECT_EQ(dm.size(), std::size_t(kRecordSize));
        EXPECT_EQ(DeviceName(dm), PdfPrinterName());
        EXPECT_EQ(GetShort(dm, kPaperSize), c.paper);
        EXPECT_EQ(GetShort(dm, kOrientation), c.orientation);
        EXPECT_EQ(GetShort(dm, kCopies), c.copies);
        const PageGeometry g = pdf.Geometry(dm);
        EXPECT_EQ(g.dpiX, c.dpiX);
        EXPECT_EQ(g.dpiY, c.dpiY);
        // No case ends in landscape, as orientation 7 is corrected to portrait, so the width comes
        // from A4's 210 mm and the height from its 297 mm.
        EXPECT_EQ(g.physicalWidth, TenthMmToPixels(2100, c.dpiX));
        EXPECT_EQ(g.pageHeight, TenthMmToPixels(2970, c.dpiY));
    }
}

TEST(PrinterJob, PagesAreRecordedAtThePrintersPage) {
    auto device = std::make_unique<FakePrinterDevice>();
    // Taken before the device moves into the service. The test reads the finished jobs through it
    // later, while the service owns the object.
    FakePrinterDevice& fake = *device;
    // Resolutions, offsets and margins all differ, so a mix-up of axes or sides gives a wrong
    // number instead of passing by chance.
    fake.dpiX = 360;
    fake.dpiY = 180;
    fake.offsetX = 30;
    fake.offsetY = 17;
    fake.rightMargin = 45;
    fake.bottomMargin = 23;
    std::vector<std::unique_ptr<IPrinterDevice>> devices;
    devices.push_back(std::move(device));
    PrinterService service(std::move(devices), 0);
    FixedTextMetrics metrics;
    service.SetJobTextMetrics(&metrics);
    ScopedPrinterService scoped(service);
    EXPECT_EQ(CurrentPrinterMetrics().DpiX(), 360);
    EXPECT_EQ(CurrentPrinterMetrics().PhysicalOffsetY(), 17);
    EXPECT_EQ(CurrentPrinterMetrics().PageHeight(), TenthMmToPixels(2970, 180) - 17 - 23);

    service.Title = "job";
    service.BeginDoc();
    // The refused second start must not disturb the running job: the drawing below goes on in it,
    // and one job arrives at the device.
    EXPECT_THROW(service.BeginDoc(), PrintError);
    service.Canvas().Pen().width = 3;
    service.Canvas().MoveTo(0, 0);
    service.Canvas().LineTo(10, 10);
    service.NewPage();
    service.Canvas().LineTo(20, 20);  // pen and position carry over to the next page
    EXPECT_EQ(service.PageNumber(), 2);
    service.EndDoc();
    ASSERT_EQ(fake.jobs.size(), 1u);
    const auto& job = fake.jobs[0];
    EXPECT_EQ(job.title, "job");
    ASSERT_EQ(job.pages.size(), 2u);
    for (const DisplayList& page : job.pages) {
        // A page is the printable area, not the paper. Across, 210 mm at 360 dpi is 2976 pixels,
        // less 30 on the left and 45 on the right: 2901.
        EXPECT_EQ(page.Size(), QSize(TenthMmToPixels(2100, 360) - 30 - 45, TenthMmToPixels(2970, 180) - 17 - 23));
        // One operation per page: MoveTo records nothing by itself, and the second page does not
        // repeat the line of the first.
        ASSERT_EQ(page.Ops().size(), 1u);
    }
    const auto& line = std::get<LineOp>(job.pages[1].Ops()[0]);
    EXPECT_EQ(line.pen.width, 3);
    // The start (10, 10) is where the line on page 1 ended, as no MoveTo was called after NewPage.
    EXPECT_EQ(line.points, (std::vector<QPoint>{{10, 10}, {20, 20}}));
}

// Drives ExecutePrintSetup with scripted answers, first a cancelled dialog and then a full choice,
// and checks what reaches the service.
TEST(PrinterSetup, TheChoiceBecomesTheCurrentPrinter) {
    std::vector<std::unique_ptr<IPrinterDevice>> devices;
    devices.push_back(std::make_unique<FakePrinterDevice>());
    auto other = std::make_unique<FakePrinterDevice>();
    other->name = "Other";
    devices.push_back(std::move(other));
    PrinterService service(std::move(devices), 0);
    ScopedPrinterService scoped(service);
    ScriptedPrintSetupDialog dialog;
    // The dialog is registered by address and lives on this function's stack, so it is taken out
    // again at the end. Left in place, the pointer would dangle for the tests that follow.
    SetPrintSetupDialog(&dialog);

    // An empty answer is the Cancel button: the call returns false and the current printer stays.
    dialog.answers.push_back(std::nullopt);
    EXPECT_FALSE(ExecutePrintSetup(nullptr));
    EXPECT_EQ(service.PrinterIndex(), 0);

    PrintSetupChoice choice;
    choice.printer = 1;
    choice.paperCode = DMPAPER_USER;
    // In tenths of a millimetre, so 90 x 205 mm. The sizes describe the sheet upright, whatever
    // the orientation.
    choice.width = 900;
    choice.length = 2050;
    choice.orientation = DMORIENT_LANDSCAPE;
    choice.copies = 3;
    dialog.answers.push_back(choice);
    EXPECT_TRUE(ExecutePrintSetup(nullptr));
    EXPECT_EQ(service.PrinterIndex(), 1);
    EXPECT_EQ(service.Orientation(), DMORIENT_LANDSCAPE);
    EXPECT_EQ(service.Copies(), 3);
    EXPECT_EQ(GetShort(service.Settings(), kPaperWidth), 900);
    // The size counts only if its bits in the fields mask are set, so storing the two numbers
    // alone would not be enough.
    EXPECT_EQ(GetDword(service.Settings(), kFields) & (DM_PAPERWIDTH | DM_PAPERLENGTH), DM_PAPERWIDTH | DM_PAPERLENGTH);
    EXPECT_EQ(service.PageWidth(), TenthMmToPixels(2050, 600));  // across, landscape
    SetPrintSetupDialog(nullptr);
}

// No test service is set here, so this runs against the printers actually installed. It checks
// only what holds on any machine: the PDF printer exists and is listed last.
TEST(ThisMachinesPrinters, ThePdfPrinterIsAlwaysThere) {
    PrinterService& printer = Printer();
    const std::vector<std::string> names = printer.Printers();
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.back(), PdfPrinterName());
    // The default can be foretold only when the PDF printer is alone. With queues present it
    // depends on the machine's setup.
    if (names.size() == 1) {
        EXPECT_EQ(printer.DefaultIndex(), 0);
    }
    EXPECT_GT(printer.DpiX(), 0);
}

}  // namespace

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>

#include "platform/printer/PrintSetupForm.h"
#include "platform/testing/ScriptedMessageBox.h"
#include "platform/MessageBoxService.h"
#include "tests/support/SingleByteFields.h"

namespace {

QStringList ComboItems(const QComboBox& box) {
    QStringList items;
    for (int i = 0; i < box.count(); ++i) items << box.itemText(i);
    return items;
}

// Every caption of the dialog: a word in Latin letters ("Advanced", "Options") would be a text
// the user cannot read in the program's language.
QStringList LatinCaptions(const QWidget& form) {
    QStringList latin;
    // Three letters in a row count as a word, so short marks such as "A4" or "OK" pass.
    const QRegularExpression word(QStringLiteral("[A-Za-z]{3,}"));
    auto check = [&](const QString& text) {
        if (text.contains(word)) latin << text;
    };
    check(form.windowTitle());
    // findChildren goes through all levels of nesting, and QAbstractButton covers push buttons,
    // radio buttons and check boxes alike. Entries of combo boxes are not looked at, so a printer
    // may have a Latin name.
    for (const QLabel* l : form.findChildren<QLabel*>()) check(l->text());
    for (const QAbstractButton* b : form.findChildren<QAbstractButton*>()) check(b->text());
    for (const QGroupBox* g : form.findChildren<QGroupBox*>()) check(g->title());
    return latin;
}

TEST(PrintSetupForm, ListsThePdfPrinterChosenByDefaultInJapanese) {
    // A machine without printer queues: the PDF printer alone, the default.
    PdfService pdfOnly;
    // A machine with a queue that is not the default.
    std::vector<std::unique_ptr<IPrinterDevice>> devices;
    auto queue = std::make_unique<FakePrinterDevice>();
    queue->name = "Office";
    devices.push_back(std::move(queue));
    devices.push_back(std::make_unique<PdfPrinterDevice>(std::make_unique<FixedChooser>()));
    PrinterService withQueue(std::move(devices), 1);
    // Index -1 asks for the default printer, here number 1, the PDF printer. The form must then
    // open on it although the queue is listed first.
    withQueue.SetPrinterIndex(-1);

    struct Case {
        const char* name;
        PrinterService& service;
        QStringList printers;
    } cases[] = {
        {"PDF printer alone", *pdfOnly.service, {FromCp932(PdfPrinterName())}},
        {"with a queue", withQueue, {QStringLiteral("Office"), FromCp932(PdfPrinterName())}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPrintSetupForm form(c.service, nullptr);
        // The controls are found by object name, so renaming one in the form breaks these tests at
        // run time, not when they are compiled.
        const auto* printers = form.findChild<QComboBox*>(QStringLiteral("cbxPrinter"));
        ASSERT_NE(printers, nullptr);
        EXPECT_EQ(ComboItems(*printers), c.printers);
        EXPECT_EQ(printers->currentText(), FromCp932(PdfPrinterName()));
        EXPECT_EQ(LatinCaptions(form), QStringList());
        const auto* papers = form.findChild<QComboBox*>(QStringLiteral("cbxPaper"));
        ASSERT_NE(papers, nullptr);
        EXPECT_GT(papers->count(), 1);
        EXPECT_EQ(form.Choice().paperCode, DMPAPER_A4);
        // The rows of the box stand in the service's order, which lets the row serve as the
        // printer's index.
        EXPECT_EQ(form.Choice().printer, c.service.PrinterIndex());
    }
}

// The printers are shown as the system describes them, by name where it gives no description; the
// copies box is as wide as its numbers, not as the dialog.
TEST(PrintSetupForm, ShowsThePrintersDescriptionsAndANarrowCopiesBox) {
    std::vector<std::unique_ptr<IPrinterDevice>> devices;
    auto described = std::make_unique<FakePrinterDevice>();
    described->name = "Office-MFP";
    described->description = text::Sjis("総務部 複合機");
    devices.push_back(std::move(described));
    auto bare = std::make_unique<FakePrinterDevice>();
    bare->name = "Lobby";
    devices.push_back(std::move(bare));
    devices.push_back(std::make_unique<PdfPrinterDevice>(std::make_unique<FixedChooser>()));
    PrinterService service(std::move(devices), 0);
    service.SetPrinterIndex(0);

    TPrintSetupForm form(service, nullptr);
    const auto* printers = form.findChild<QComboBox*>(QStringLiteral("cbxPrinter"));
    ASSERT_NE(printers, nullptr);
    // The second printer has no description and is shown by its name.
    EXPECT_EQ(ComboItems(*printers),
              (QStringList{QStringLiteral("総務部 複合機"), QStringLiteral("Lobby"), FromCp932(PdfPrinterName())}));
    EXPECT_EQ(form.Choice().printer, 0);
    EXPECT_EQ(service.Printers().front(), "Office-MFP") << "the settings keep the queue's name";

    // Widths are settled only once the form has been laid out, so it is shown and its events are
    // processed before anything is measured.
    form.adjustSize();
    form.show();
    QApplication::processEvents();
    const auto* copies = form.findChild<QSpinBox*>(QStringLiteral("edtCopies"));
    ASSERT_NE(copies, nullptr);
    EXPECT_FALSE(AcceptsInputMethod(*const_cast<QSpinBox*>(copies))) << "digits only: no input method";
    EXPECT_LE(copies->width(), copies->sizeHint().width());
    EXPECT_LT(copies->width(), printers->width());
}

// Checks both directions: the form takes its first state from the service's settings, and Choice
// reads back what the controls hold.
TEST(PrintSetupForm, TheControlsMakeTheChoice) {
    std::vector<std::unique_ptr<IPrinterDevice>> devices;
    devices.push_back(std::make_unique<FakePrinterDevice>());
    devices.push_back(std::make_unique<PdfPrinterDevice>(std::make_unique<FixedChooser>()));
    PrinterService service(std::move(devices), 1);
    ScopedPrinterService scoped(service);
    service.SetPrinterIndex(1);
    DevModeRecord& dm = service.Settings();
    // Set before the form is made, because the form fills its controls from the record when it is
    // constructed.
    SetShort(dm, kOrientation, DMORIENT_LANDSCAPE);
    SetShort(dm, kCopies, 4);
    SetShort(dm, kPaperSize, DMPAPER_JAPANESE_POSTCARD);

    TPrintSetupForm form(service, nullptr);
    PrintSetupChoice choice = form.Choice();
    EXPECT_EQ(choice.printer, 1);
    EXPECT_EQ(choice.orientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(choice.copies, 4);
    EXPECT_EQ(choice.paperCode, DMPAPER_JAPANESE_POSTCARD);

    // Another printer keeps the paper it has too; portrait and two copies are taken as set.
    form.findChild<QComboBox*>(QStringLiteral("cbxPrinter"))->setCurrentIndex(0);
    form.findChild<QRadioButton*>(QStringLiteral("rbPortrait"))->setChecked(true);
    form.findChild<QSpinBox*>(QStringLiteral("edtCopies"))->setValue(2);
    choice = form.Choice();
    EXPECT_EQ(choice.printer, 0);
    EXPECT_EQ(choice.paperCode, DMPAPER_JAPANESE_POSTCARD);
    EXPECT_EQ(choice.orientation, DMORIENT_PORTRAIT);
    EXPECT_EQ(choice.copies, 2);
    // Choice only hands the values over; this call carries them to the service, which is checked
    // next.
    ApplyPrintSetup(service, choice);
    EXPECT_EQ(service.PrinterIndex(), 0);
    EXPECT_EQ(service.Copies(), 2);
}

// A printer without the paper chosen (はがき) starts with its first one: the dialog says which paper
// took whose place; a printer that has the paper says nothing.
TEST(PrintSetupForm, APaperThePrinterLacksIsSaidWhenItChanges) {
    std::vector<std::unique_ptr<IPrinterDevice>> devices;
    auto letter = std::make_unique<FakePrinterDevice>();
    letter->name = "Letter only";
    // A4 is deliberately second: falling back to the first paper gives Letter, which cannot be
    // confused with a fallback to the usual A4.
    letter->papers = {PaperSize{DMPAPER_LETTER, text::Sjis("レター"), 2159, 2794}, PaperSize{DMPAPER_A4, "A4", 2100, 2970}};
    devices.push_back(std::move(letter));
    devices.push_back(std::make_unique<FakePrinterDevice>());  // A4 and the postcard
    devices.push_back(std::make_unique<FakePrinterDevice>());
    PrinterService service(std::move(devices), 1);
    service.SetPrinterIndex(1);
    SetShort(service.Settings(), kPaperSize, DMPAPER_JAPANESE_POSTCARD);
    // The name comes from the program's paper table, converted from CP932 to UTF-8, so the
    // expected message follows the table if the wording there changes.
    const std::string postcard = FromCp932(PaperOf(*FindPaperCode(DMPAPER_JAPANESE_POSTCARD)).name).toStdString();

    ScriptedMessageBox boxes;
    TPrintSetupForm form(service, nullptr);
    auto* printers = form.findChild<QComboBox*>(QStringLiteral("cbxPrinter"));
    printers->setCurrentIndex(2);
    EXPECT_EQ(boxes.Count(), 0u) << "the other printer has the postcard";
    // Queued before the printer is changed, because the message appears while setCurrentIndex is
    // still running and needs its answer then.
    boxes.QueueAnswer(IDOK);
    printers->setCurrentIndex(0);
    EXPECT_EQ(form.Choice().paperCode, DMPAPER_LETTER) << "the paper choice stays the first paper";
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_TRUE(boxes.TextIs(0, "このプリンターには用紙「" + postcard + "」がないため、\r\n用紙を「レター」に変えました。"));
    EXPECT_TRUE(boxes.FlagsAre(0, MB_OK | MB_ICONINFORMATION));
    // The form owns the message, so it belongs to the setup dialog and not to some other window.
    EXPECT_EQ(boxes.Requests()[0].owner, &form);
}

TEST(QtTranslation, QtsOwnTextsAreJapanese) {
    ASSERT_TRUE(qv::InstallQtTranslation(*qApp)) << "install the Debian package qt6-translations-l10n";
    // translate returns the source text when no translation is loaded, so without the catalogue
    // this would give the English "Cancel".
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("キャンセル"));
}

}  // namespace
