// The printer state and the paper helpers over test printers: which printer and settings a
// settings file gives (and every way a file can be wrong), the paper choice, and the metrics.
#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "platform/testing/FakePrinter.h"
#include "platform/testing/FileBytes.h"
#include "platform/printer/PdfPrinter.h"
#include "printmodel/PrtInfo.h"
#include "printmodel/PrtUtils.h"
#include "platform/text/SjisLiteral.h"
#include "platform/testing/TempDir.h"

namespace {

using namespace qv;
using namespace qv::devmode;

// Turns a record into a string so that it can be joined to the size field and compared with what a
// file holds.
std::string Bytes(const DevModeRecord& dm) { return std::string(dm.begin(), dm.end()); }

// Builds a settings file: a four-byte size, lowest byte first, then the record. The size is a
// separate argument so that a test can write one that disagrees with the record. A size of 70000
// (0x11170) gives the bytes 70 11 01 00, and -1 gives FF FF FF FF.
std::string PiFile(const DevModeRecord& dm, std::int32_t size) {
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i) out[i] = char((std::uint32_t(size) >> (8 * i)) & 0xFF);
    return out + Bytes(dm);
}

// Two printers, the first the system's default; a fresh printer object per service.
struct Printers {
    // Both pointers only observe: the service owns the devices, so they are valid as long as this
    // object keeps its service.
    FakePrinterDevice* a;
    FakePrinterDevice* b;
    std::unique_ptr<PrinterService> service;
    // The setup function runs after the standard names and version are set, so it can replace
    // them, and before the service receives the devices, so the service is built over the finished
    // printers.
    explicit Printers(std::function<void(FakePrinterDevice&, FakePrinterDevice&)> setup = nullptr) {
        auto da = std::make_unique<FakePrinterDevice>(), db = std::make_unique<FakePrinterDevice>();
        a = da.get();
        b = db.get();
        a->name = "Printer A";
        b->name = "Printer B";
        // Equal to the default version of StoredB, so a record from StoredB() fits this printer
        // and one from StoredB(2) does not.
        b->driverVersion = 3;
        if (setup) setup(*a, *b);
        std::vector<std::unique_ptr<IPrinterDevice>> devices;
        devices.push_back(std::move(da));
        devices.push_back(std::move(db));
        service = std::make_unique<PrinterService>(std::move(devices), 0);
    }
};

// Printer B in landscape with 4 copies, as a settings file holds it.
DevModeRecord StoredB(std::uint16_t version = 3) {
    // A device of its own supplies the record, so the stored settings never pass through the
    // printers under test.
    FakePrinterDevice b;
    b.name = "Printer B";
    b.driverVersion = version;
    DevModeRecord dm = b.Defaults();
    SetShort(dm, kOrientation, DMORIENT_LANDSCAPE);
    SetShort(dm, kCopies, 4);
    return dm;
}

// Each case gets a fresh directory and fresh printers, then constructs a TPrinterInfo from the
// file. A usable file must bring back Printer B with its settings, and each other one must end at
// the default printer with that printer's own record.
TEST(PrinterInfoFile, WhatAFileGives) {
    const DevModeRecord b = StoredB();
    DevModeRecord removed = b;
    // No test printer has this name, while the rest of the record stays valid, so only the name
    // lookup can turn the file down.
    SetDeviceName(removed, "Printer C");
    const std::string full = PiFile(b, std::int32_t(b.size()));
    DevModeRecord huge = b;
    // The padded record still names Printer B with the right version, and its size field will
    // agree with its length. Only the upper limit of 65536 bytes can therefore reject it.
    huge.resize(70000, 0);
    struct Case {
        const char* what;
        std::optional<std::string> file;  // none: no file
        bool storedPrinter;               // else the default printer
    } cases[] = {
        {"no file", std::nullopt, false},
        {"empty", std::string(), false},
        {"1 byte", full.substr(0, 1), false},
        {"3 bytes", full.substr(0, 3), false},
        {"shorter than its size field", full.substr(0, full.size() - 1), false},
        {"size field only", full.substr(0, 4), false},
        {"printer removed or renamed", PiFile(removed, std::int32_t(removed.size())), false},
        {"another driver version", PiFile(StoredB(2), std::int32_t(b.size())), false},
        {"size above 64 KiB", PiFile(huge, 70000), false},
        {"negative size", PiFile(b, -1), false},
        {"the stored printer", full, true},
        {"followed by more bytes", full + "xyz", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const auto file = dir.path() / "Layout.pi";
        if (c.file) dir.WriteFile("Layout.pi", *c.file);
        Printers p;
        // TPrinterInfo is given no service and works with the scoped one, so this must stand
        // before the info is constructed.
        ScopedPrinterService scoped(*p.service);
        TPrinterInfo info(file);
        EXPECT_EQ(info.FileName, file);
        EXPECT_EQ(info.Device, c.storedPrinter ? "Printer B" : "Printer A");
        EXPECT_EQ(p.service->GetPrinter().device, info.Device);
        // This compares the handles themselves: the info must refer to the very block the service
        // uses, not to one with equal contents.
        EXPECT_EQ(info.DevModeHandle, p.service->GetPrinter().handle);
        if (c.storedPrinter) {
            EXPECT_TRUE(info.DevMode == b);  // the bytes as read
            EXPECT_EQ(info.GetOrientation(), DMORIENT_LANDSCAPE);
            EXPECT_EQ(info.GetCopies(), 4);
            EXPECT_EQ(p.service->Orientation(), DMORIENT_LANDSCAPE);  // the printer object took them
            EXPECT_EQ(p.service->Copies(), 4);
        } else {
            // Without a usable file the info's own copy has to equal the contents of the default
            // printer's block.
            EXPECT_TRUE(info.DevMode == *p.service->GetPrinter().handle);
            EXPECT_EQ(info.GetOrientation(), DMORIENT_PORTRAIT);
        }
        EXPECT_EQ(info.DevModeSize, std::int32_t(info.DevMode.size()));
        // The file is left as it was until the next Save, which writes the current settings.
        EXPECT_EQ(std::filesystem::exists(file), c.file.has_value());
        info.Save();
        // After Save the file holds exactly the size and the record. A missing file is created, a
        // damaged one is replaced, and the "xyz" behind the valid record is gone.
        EXPECT_TRUE(ReadFileBytes(file) == PiFile(info.DevMode, info.DevModeSize));
    }
}

// A print function that has no settings of its own (no file, or one that cannot be used) starts
// from the driver's paper, not from the postcard another function left in the printer object; and
// each function's Select gives the printer object back its own paper.
TEST(PrinterInfoFile, EachFunctionKeepsItsOwnPaper) {
    // The empty string stands for no file at all. "x" is written as a one-byte file, too short
    // even for the four-byte size field.
    for (const char* listFile : {"", "x"}) {
        SCOPED_TRACE(*listFile ? "an unusable file" : "no file");
        TempDir dir;
        Printers p;
        ScopedPrinterService scoped(*p.service);
        TPrinterInfo layout(dir.path() / "Layout.pi");
        // SetPrinterPaper changes the shared printer object, and ReadCurrentPrinter then takes the
        // result into layout's own record. This leaves the postcard in the printer object when
        // list is constructed below.
        SetPrinterPaper(DMPAPER_JAPANESE_POSTCARD, DMORIENT_PORTRAIT, 1000, 1480);
        layout.ReadCurrentPrinter();
        ASSERT_EQ(GetShort(layout.DevMode, kPaperSize), DMPAPER_JAPANESE_POSTCARD);

        if (*listFile) dir.WriteFile("LstPrint.pi", listFile);
        TPrinterInfo list(dir.path() / "LstPrint.pi");
        EXPECT_EQ(list.Device, "Printer A");
        EXPECT_EQ(GetShort(list.DevMode, kPaperSize), DMPAPER_A4);
        // Checking the copy in list is not enough: constructing it must also have put the shared
        // printer object back to A4.
        EXPECT_EQ(GetShort(p.service->Settings(), kPaperSize), DMPAPER_A4);
        int error = -1;
        std::string paper;
        list.GetPaperName(error, paper);
        EXPECT_EQ(paper, "A4");

        // At this point the printer object holds list's A4, so the postcard can only come from the
        // record layout kept for itself.
        layout.Select();
        EXPECT_EQ(GetShort(p.service->Settings(), kPaperSize), DMPAPER_JAPANESE_POSTCARD);
        EXPECT_EQ(layout.DevModeHandle, p.service->GetPrinter().handle);
        list.Select();
        EXPECT_EQ(GetShort(p.service->Settings(), kPaperSize), DMPAPER_A4);
        // The geometry follows the selection too: the service's values have to agree with the ones
        // list holds after its Select.
        EXPECT_EQ(p.service->PhysicalOffsetX(), list.PhysicalOffsetX);
        EXPECT_EQ(p.service->Geometry().physicalHeight, list.PhysicalHeight);
    }
}

// A function whose printer is on another queue takes that queue back; a printer that is gone
// leaves the current one.
TEST(PrinterInfoFile, SelectTakesTheFunctionsOwnPrinter) {
    TempDir dir;
    Printers p;
    ScopedPrinterService scoped(*p.service);
    const DevModeRecord b = StoredB();
    dir.WriteFile("Design.pi", PiFile(b, std::int32_t(b.size())));
    TPrinterInfo design(dir.path() / "Design.pi");
    // This info has no file, so constructing it moves the service to the default printer, although
    // design had just chosen Printer B.
    TPrinterInfo list(dir.path() / "LstPrint.pi");
    EXPECT_EQ(p.service->GetPrinter().device, "Printer A");
    design.Select();
    EXPECT_EQ(p.service->GetPrinter().device, "Printer B");
    EXPECT_EQ(p.service->Orientation(), DMORIENT_LANDSCAPE);
    // Only the Device name changes, while the record still names Printer B. As the last Select
    // leaves Printer A in place, the lookup must go by Device.
    design.Device = "Printer C";
    // Makes Printer A current first, so that the failed lookup that follows has a known printer to
    // leave alone.
    list.Select();
    design.Select();
    EXPECT_EQ(p.service->GetPrinter().device, "Printer A");
}

// Runs two sessions over one file. The first chooses a printer other than the default, changes
// paper and copies and saves; the second starts with new printer objects, so whatever differs from
// their defaults can only come from the file.
TEST(PrinterInfoFile, SavedSettingsComeBackAtTheNextStart) {
    TempDir dir;
    const auto file = dir.path() / "LstPrint.pi";
    std::string saved;
    {
        Printers p;
        ScopedPrinterService scoped(*p.service);
        TPrinterInfo info(file);
        ASSERT_EQ(info.Device, "Printer A");
        info.ReadPrinter(1);
        // The paper is found by its code here, so no width or length has to be given.
        SetPrinterPaper(DMPAPER_JAPANESE_POSTCARD, DMORIENT_LANDSCAPE, 0, 0);
        info.ReadCurrentPrinter();
        info.SetCopies(2);
        info.Save();
        saved = ReadFileBytes(file);
    }
    Printers p;
    ScopedPrinterService scoped(*p.service);
    TPrinterInfo info(file);
    EXPECT_EQ(info.Device, "Printer B");
    EXPECT_EQ(GetShort(*p.service->GetPrinter().handle, kPaperSize), DMPAPER_JAPANESE_POSTCARD);
    EXPECT_EQ(p.service->Orientation(), DMORIENT_LANDSCAPE);
    EXPECT_EQ(p.service->Copies(), 2);  // SetCopies reaches the printer through the file
    info.Save();
    // Loading and saving again without a change must reproduce the file byte for byte.
    EXPECT_TRUE(ReadFileBytes(file) == saved);
}

// Uses a record 500 bytes longer than the printer's block, with a size field that agrees, so the
// file is accepted. The info keeps the full length, while the printer's block must stay at
// kRecordSize and still take over the orientation.
TEST(PrinterInfoFile, StoredRecordNeverWritesBeyondThePrintersBlock) {
    DevModeRecord big = StoredB();
    big.resize(big.size() + 500, 0xEE);
    TempDir dir;
    dir.WriteFile("Card.pi", PiFile(big, std::int32_t(big.size())));
    Printers p;
    ScopedPrinterService scoped(*p.service);
    TPrinterInfo info(dir.path() / "Card.pi");
    EXPECT_EQ(info.Device, "Printer B");
    EXPECT_EQ(info.DevModeSize, std::int32_t(big.size()));
    EXPECT_EQ(p.service->GetPrinter().handle->size(), std::size_t(kRecordSize));
    EXPECT_EQ(p.service->Orientation(), DMORIENT_LANDSCAPE);
}

// The two long names differ only in their sixteenth character. The stored name ends after fifteen
// characters of two bytes each, so the file cannot tell the two printers apart.
TEST(PrinterInfoFile, LongPrinterNamesMatchByTheirStoredStart) {
    const std::string longName = text::Sjis("営業部カラーレーザープリンター３階");  // 34 bytes
    const std::string sibling = text::Sjis("営業部カラーレーザープリンター２階");
    for (const std::string& first : {std::string("Printer A"), sibling}) {
        Printers p([&](FakePrinterDevice& a, FakePrinterDevice& b) {
            a.name = first;
            b.name = longName;
        });
        DevModeRecord dm = p.b->Defaults();
        ASSERT_EQ(DeviceName(dm), text::Sjis("営業部カラーレーザープリンター"));  // 30 bytes: a character is never cut
        TempDir dir;
        dir.WriteFile("Label.pi", PiFile(dm, std::int32_t(dm.size())));
        ScopedPrinterService scoped(*p.service);
        TPrinterInfo info(dir.path() / "Label.pi");
        // Every printer whose name begins with the stored bytes matches; the first is taken.
        EXPECT_EQ(info.Device, first == sibling ? sibling : longName);
    }
}

TEST(PrinterInfoFile, PdfPrinterAndItsPaperComeBack) {
    TempDir dir;
    const auto file = dir.path() / "Design.pi";
    // Builds the same pair of printers for both sessions, with the fake one as the default. The
    // PDF printer can therefore be current in the second session only because the file names it.
    auto make = [] {
        std::vector<std::unique_ptr<IPrinterDevice>> devices;
        devices.push_back(std::make_unique<FakePrinterDevice>());
        devices.push_back(std::make_unique<PdfPrinterDevice>());
        return std::make_unique<PrinterService>(std::move(devices), 0);
    };
    {
        auto service = make();
        ScopedPrinterService scoped(*service);
        TPrinterInfo info(file);
        info.ReadPrinter(1);
        // With code 0 the paper is chosen by its size in tenths of a millimetre: 1000 x 1480 is
        // the 100 x 148 mm postcard, which the second session must find again by name.
        SetPrinterPaper(0, DMORIENT_LANDSCAPE, 1000, 1480);
        info.ReadCurrentPrinter();
        info.Save();
    }
    auto service = make();
    ScopedPrinterService scoped(*service);
    TPrinterInfo info(file);
    EXPECT_EQ(info.Device, PdfPrinterName());
    std::string printer, paper;
    int orientation = 0;
    GetPrinterPaperInfo(printer, paper, orientation);
    EXPECT_EQ(printer, PdfPrinterName());
    EXPECT_EQ(paper, text::Sjis("はがき"));
    EXPECT_EQ(orientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(info.DpiX, 600);
    EXPECT_EQ(info.PhysicalWidth, 3496);  // 148 mm at 600 dpi, across
    EXPECT_EQ(info.PhysicalOffsetX, 0);
    EXPECT_EQ(info.RightMargin, 0);
}

// The lookup result is dereferenced unchecked, so the code has to be one that FindPaperCode knows.
PaperSize Paper(std::int16_t code) { return PaperOf(*FindPaperCode(code)); }

// Covers the order of choice: the given code if the printer lists it, a listed paper of the wanted
// size, a user size, and otherwise the paper already set. The last two cases list paper 13 first,
// so it is the one in force before the call and the one that must remain.
TEST(PrinterPaper, SetPrinterPaperChoosesThePaper) {
    struct Case {
        const char* what;
        std::vector<PaperSize> papers;
        // A value other than 0 makes the fake driver change the user width it is given. The
        // requested 1000 is then not kept, and the choice must fall back to the earlier paper.
        int alterUserWidth;
        std::int16_t paperSize;
        std::int16_t code;  // expected
        int width, length;  // expected user size (with the two bits set), or 0
    } cases[] = {
        {"a listed 100 x 148 paper", {Paper(DMPAPER_A4), Paper(43), UserSizePaper()}, 0, 0, 43, 0, 0},
        {"by its code", {Paper(DMPAPER_A4), Paper(43)}, 0, 43, 43, 0, 0},
        {"only user sizes", {Paper(DMPAPER_A4), UserSizePaper()}, 0, 0, DMPAPER_USER, 1000, 1480},
        {"a code not listed, user sizes", {Paper(DMPAPER_A4), UserSizePaper()}, 0, 43, DMPAPER_USER, 1000, 1480},
        {"a driver that alters the size", {Paper(13), Paper(DMPAPER_A4), UserSizePaper()}, 5, 0, 13, 0, 0},
        {"neither: the paper stays", {Paper(13), Paper(DMPAPER_A4)}, 0, 0, 13, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Printers p([&](FakePrinterDevice& a, FakePrinterDevice&) {
            a.papers = c.papers;
            a.alterUserWidth = c.alterUserWidth;
        });
        ScopedPrinterService scoped(*p.service);
        // Plants a scale of 50 so that the check for 100 below proves that SetPrinterPaper resets
        // it.
        SetShort(p.service->Settings(), kScale, 50);
        // The size is passed as for portrait although the orientation is landscape. The user-size
        // cases expect width 1000 and length 1480, so the two are not swapped.
        SetPrinterPaper(c.paperSize, DMORIENT_LANDSCAPE, 1000, 1480);
        const DevModeRecord& dm = *p.service->GetPrinter().handle;
        EXPECT_EQ(GetShort(dm, kPaperSize), c.code);
        EXPECT_EQ(GetShort(dm, kOrientation), DMORIENT_LANDSCAPE);
        EXPECT_EQ(GetShort(dm, kScale), 100);
        // Both bits must be set for a user size and neither for a listed paper, so a leftover
        // width or length is never marked as valid.
        const std::uint32_t bits = GetDword(dm, kFields) & (DM_PAPERWIDTH | DM_PAPERLENGTH);
        if (c.width) {
            EXPECT_EQ(GetShort(dm, kPaperWidth), c.width);
            EXPECT_EQ(GetShort(dm, kPaperLength), c.length);
            EXPECT_EQ(bits, DM_PAPERWIDTH | DM_PAPERLENGTH);
        } else {
            EXPECT_EQ(bits, 0u);
        }
        // The starting text shows whether the call wrote a name; it would remain if the chosen
        // code were not among the listed papers.
        std::string printer, paper = "unchanged";
        int orientation = 0;
        GetPrinterPaperInfo(printer, paper, orientation);
        EXPECT_EQ(printer, "Printer A");
        EXPECT_EQ(orientation, DMORIENT_LANDSCAPE);
        const auto listed = std::find_if(c.papers.begin(), c.papers.end(), [&](const PaperSize& s) { return s.code == c.code; });
        EXPECT_EQ(paper, listed != c.papers.end() ? listed->name : "unchanged");
    }
}

TEST(PrinterPaper, GetPaperName) {
    Printers p([](FakePrinterDevice& a, FakePrinterDevice& b) {
        a.papers = {Paper(13), Paper(DMPAPER_A4)};
        b.noPapers = true;
    });
    ScopedPrinterService scoped(*p.service);
    TempDir dir;
    TPrinterInfo info(dir.path() / "x.pi");
    int error = -1;
    std::string name = "old";
    // Changes only the info's own record and not the printer object, which shows that GetPaperName
    // starts from that record.
    SetShort(info.DevMode, kPaperSize, DMPAPER_A4);
    info.GetPaperName(error, name);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(name, "A4");
    // A code the printer does not list: its first paper, which the stored copy now holds.
    SetShort(info.DevMode, kPaperSize, 999);
    info.GetPaperName(error, name);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(name, "B5 (JIS)");
    EXPECT_EQ(GetShort(info.DevMode, kPaperSize), 13);

    // Printer B lists no papers, so there is no first one to fall back on: the error becomes 1 and
    // the old name is cleared instead of being left standing.
    info.ReadPrinter(1);
    info.GetPaperName(error, name);
    EXPECT_EQ(error, 1);
    EXPECT_EQ(name, "");
}

// Checks the conversions from device pixels, tenths of a millimetre and points at a square
// resolution and at one whose two directions differ, so that a mix-up of the horizontal and
// vertical dpi shows.
TEST(PrinterMetricsOfInfo, AtTwoResolutions) {
    struct Case {
        int dpiX, dpiY, offsetX, offsetY, right, bottom;
        // A4 is 210 x 297 mm. At 600 dpi, 210 / 25.4 x 600 = 4960.6 gives 4961; at 180 dpi, 297 /
        // 25.4 x 180 = 2104.7 gives 2105.
        int physW, physH;
        QPoint screenPage;
        // For the first row the scale is 600 / 96 = 6.25, so the left is 100 / 6.25 = 16 and the
        // width is (4961 - 80) / 6.25 = 780.96, rounded to 781.
        QRect printable;  // at 0, 0
        QPoint postcard;  // MMToDevice(1000, 1480)
        // Points follow the vertical resolution: in the second row 10 x 180 / 72 = 25, and one
        // point is 2.5, rounded to 3. Minus one point must give -3, so halves round away from
        // zero.
        int tenPoints, onePoint;
    } cases[] = {
        {600, 600, 100, 50, 80, 120, 4961, 7016, {794, 1123}, {16, 8, 781, 1103}, {2362, 3496}, 83, 8},
        {360, 180, 30, 17, 45, 23, 2976, 2105, {794, 1123}, {8, 9, 782, 1110}, {1417, 1049}, 25, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dpiX);
        Printers p([&](FakePrinterDevice& a, FakePrinterDevice&) {
            a.dpiX = c.dpiX;
            a.dpiY = c.dpiY;
            a.offsetX = c.offsetX;
            a.offsetY = c.offsetY;
            a.rightMargin = c.right;
            a.bottomMargin = c.bottom;
            a.papers = {Paper(DMPAPER_A4)};
        });
        ScopedPrinterService scoped(*p.service);
        TempDir dir;
        TPrinterInfo info(dir.path() / "m.pi");
        EXPECT_EQ(info.DpiX, c.dpiX);
        EXPECT_EQ(info.DpiY, c.dpiY);
        EXPECT_EQ(info.PhysicalWidth, c.physW);
        EXPECT_EQ(info.PhysicalHeight, c.physH);
        EXPECT_EQ(info.PhysicalOffsetX, c.offsetX);
        EXPECT_EQ(info.PhysicalOffsetY, c.offsetY);
        EXPECT_EQ(info.RightMargin, c.right);
        EXPECT_EQ(info.BottomMargin, c.bottom);
        EXPECT_DOUBLE_EQ(info.ScaleX, c.dpiX / 96.0);
        EXPECT_DOUBLE_EQ(info.ScaleY, c.dpiY / 96.0);
        EXPECT_EQ(info.GetScreenPageSize(), c.screenPage);
        EXPECT_EQ(info.GetPrintableScreenRect(0, 0), c.printable);
        const QRect moved = info.GetPrintableScreenRect(10, 20);
        EXPECT_EQ(moved.topLeft(), c.printable.topLeft() + QPoint(10, 20));
        // The origin moves and the size shrinks by the same amount, so the right and bottom edges
        // stay where they were.
        EXPECT_EQ(moved.size(), c.printable.size() - QSize(10, 20));
        EXPECT_EQ(info.MMToDevice({1000, 1480}), c.postcard);
        EXPECT_EQ(info.MMToDevice({-1000, -1480}), -c.postcard);
        EXPECT_EQ(info.PointToDevice(10), c.tenPoints);
        EXPECT_EQ(info.PointToDevice(1), c.onePoint);
        EXPECT_EQ(info.PointToDevice(-1), -c.onePoint);
        // The drawing objects see the same printer.
        EXPECT_EQ(CurrentPrinterMetrics().DpiY(), c.dpiY);
        EXPECT_EQ(CurrentPrinterMetrics().PhysicalOffsetX(), c.offsetX);
        // The page width is the printable part only: 4961 - 100 - 80 = 4781 in the first row.
        EXPECT_EQ(CurrentPrinterMetrics().PageWidth(), c.physW - c.offsetX - c.right);
    }
}

}  // namespace
