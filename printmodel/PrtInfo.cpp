/*
 * Restores a printer and its settings record from a file, or falls back to the default printer,
 * and converts layout measures to that printer's pixels. The file is a 4-byte little-endian length
 * followed by the record, and saving writes the same form. Loading and selecting both work through
 * the shared Printer() object and move its current selection. The metrics describe whatever
 * printer is current there, so they are read only after the selection is made. Changes to the
 * object's own record reach the printer object only through Select.
 */
#include "printmodel/PrtInfo.h"

#include <cerrno>
#include <stdexcept>


#include <unistd.h>

#include "app/shared/AppSubText.h"
#include "platform/text/Cp932.h"
#include "platform/draw/DrawTypes.h"
#include "platform/FileOpen.h"
#include "platform/QtText.h"
#include "platform/text/SjisLiteral.h"
#include "platform/tempfiles/TempFiles.h"
#include "platform/text/TrimBlanks.h"

namespace qv {
namespace {

// Reads up to size bytes; fewer when the file ends.
std::size_t ReadUpTo(int fd, std::uint8_t* out, std::size_t size) {
    // A read may deliver less than was asked for, so the loop goes on until size is reached. End
    // of file and a read error both end it, and the caller sees either as a short count.
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, out + got, size - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += std::size_t(n);
    }
    return got;
}

// Owns the descriptor, so that each early return in TryLoad closes the file.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { ::close(fd_); }
    int get() const { return fd_; }

private:
    int fd_;
};

// A printer's name as its settings record keeps it: cut to the record's name field, trimmed.
std::string StoredName(const std::string& name) {
    // Trimmed a second time because the cut can leave blanks at the new end.
    return std::string(TrimBlanks(cp932::CutBytes(TrimBlanks(name), devmode::kDeviceNameSize - 1)));
}

}  // namespace

TPrinterInfo::TPrinterInfo(std::filesystem::path fileName) : FileName(std::move(fileName)) { LoadFromFile(); }

// A false result and an exception are treated alike. TryLoad may have replaced DevMode and moved
// the printer selection before it failed; ReadDefaultPrinter overwrites both.
void TPrinterInfo::LoadFromFile() {
    if (!std::filesystem::exists(FileName)) {
        ReadDefaultPrinter();
        return;
    }
    bool loaded = false;
    try {
        loaded = TryLoad();
    } catch (const std::exception&) {
        loaded = false;
    }
    if (!loaded) ReadDefaultPrinter();
}

void TPrinterInfo::ReadDefaultPrinter() {
    PrinterService& printer = Printer();
    printer.SetPrinterIndex(-1);
    const PrinterService::Selection sel = printer.GetPrinter();
    // The printer object keeps whatever paper the last job set (a postcard, say): this function
    // has no settings of its own yet, so it starts from the driver's.
    printer.SetPrinter(sel.device, sel.driver, sel.port, nullptr);
    ReadPrinter(printer.PrinterIndex());
}

void TPrinterInfo::Select() {
    PrinterService& printer = Printer();
    printer.SetPrinter(Device, Driver, Port, &DevMode);
    // A printer that is gone leaves the current one as it is.
    if (TrimBlanks(printer.GetPrinter().device) != TrimBlanks(Device)) return;
    printer.Current().Validate(printer.Settings());
    // The handle points to the printer object's block, so it is fetched again after the selection,
    // and the metrics are then read for the same printer. When the printer is gone, the return
    // above leaves both as they were.
    DevModeHandle = printer.GetPrinter().handle;
    ReadMetrics();
}

bool TPrinterInfo::TryLoad() {
    int fd = -1;
    if (OpenRegularForReading(FileName, fd) != ReadOpen::Opened) return false;
    Fd file(fd);
    std::uint8_t head[4];
    if (ReadUpTo(file.get(), head, 4) != 4) return false;
    // Lowest byte first: 2C 01 00 00 gives 300. A top byte of 80 or more gives a negative size,
    // which is refused below.
    const std::int32_t size = std::int32_t(std::uint32_t(head[0]) | std::uint32_t(head[1]) << 8 | std::uint32_t(head[2]) << 16 |
                                           std::uint32_t(head[3]) << 24);
    // The size comes from the file: it is believed only as far as the file and a sane record go.
    if (size < 0 || size > kMaxPrinterFileRecord) return false;
    DevModeRecord stored(std::size_t(size), 0);
    if (ReadUpTo(file.get(), stored.data(), stored.size()) != stored.size()) return false;
    DevModeSize = size;
    DevMode = stored;

    PrinterService& printer = Printer();
    // The record's own device name identifies the printer. Installed names go through StoredName
    // before the comparison, because a long name was cut when it was put in the record.
    const std::string wanted(TrimBlanks(devmode::DeviceName(stored)));
    bool matched = false;
    PrinterService::Selection sel;
    // Each candidate becomes the current printer while it is compared, and the first match ends
    // the search. If two names are the same once cut, the earlier printer is taken.
    for (int i = 0; i < printer.Count() && !matched; ++i) {
        printer.SetPrinterIndex(i);
        sel = printer.GetPrinter();
        printer.SetPrinter(sel.device, sel.driver, sel.port, nullptr);  // earlier changes are dropped
        sel = printer.GetPrinter();
        matched = StoredName(sel.device) == wanted;
    }
    if (!matched) return false;

    DevModeRecord& block = *sel.handle;
    // Settings stored under another driver version are not applied. The block goes back unchanged,
    // and the false result leads to the default printer, not to the one matched here.
    if (devmode::GetWord(block, devmode::kDriverVersion) != devmode::GetWord(stored, devmode::kDriverVersion)) {
        printer.SetPrinter(sel.device, sel.driver, sel.port, sel.handle);
        return false;
    }
    // Only the common length is copied. With 200 stored bytes and a block of 220, the last 20 keep
    // the driver's values; a longer record is cut to the block.
    std::copy_n(stored.begin(), std::min(stored.size(), block.size()), block.begin());
    printer.Current().Validate(block);
    printer.SetPrinter(sel.device, sel.driver, sel.port, sel.handle);

    // Read again so that the fields and the handle are those the printer object holds after
    // SetPrinter. DevMode keeps the bytes as they came from the file.
    sel = printer.GetPrinter();
    Device = sel.device;
    Driver = sel.driver;
    Port = sel.port;
    DevModeHandle = sel.handle;
    ReadMetrics();
    return true;
}

void TPrinterInfo::ReadPrinter(int index) {
    PrinterService& printer = Printer();
    printer.SetPrinterIndex(index);
    const PrinterService::Selection sel = printer.GetPrinter();
    // A full copy, so later edits to DevMode, such as SetCopies, do not touch the printer object's
    // block.
    DevMode = *sel.handle;
    DevModeSize = std::int32_t(DevMode.size());
    Device = sel.device;
    Driver = sel.driver;
    Port = sel.port;
    DevModeHandle = sel.handle;
    ReadMetrics();
}

void TPrinterInfo::ReadCurrentPrinter() { ReadPrinter(Printer().PrinterIndex()); }

void TPrinterInfo::Save() const {
    const QString name = QString::fromStdString(FileName.string());
    tempfiles::PendingFile file(FileName);
    const std::uint32_t n = std::uint32_t(DevModeSize);
    const char head[4] = {char(n & 0xFF), char((n >> 8) & 0xFF), char((n >> 16) & 0xFF), char((n >> 24) & 0xFF)};
    // Limited by both the vector and DevModeSize, so the write cannot run past the record; a
    // negative size counts as 0.
    const std::size_t size = std::min<std::size_t>(DevMode.size(), std::size_t(std::max(DevModeSize, 0)));
    // The chain stops at the first failure, so Commit is reached only when both parts were
    // written.
    const bool ok = file.Write(std::string_view(head, 4)) &&
                    file.Write(std::string_view(reinterpret_cast<const char*>(DevMode.data()), size)) && file.Commit();
    if (!ok) throw std::runtime_error(text::Sjis("プリンタ設定ファイルを保存できませんでした  \r\n") + ToCp932(name) + "  ");
}

void TPrinterInfo::ReadMetrics() {
    const PageGeometry g = Printer().Geometry();
    DpiX = g.dpiX;
    DpiY = g.dpiY;
    PhysicalWidth = g.physicalWidth;
    PhysicalHeight = g.physicalHeight;
    PhysicalOffsetX = g.offsetX;
    PhysicalOffsetY = g.offsetY;
    // The far margins are what remains of the sheet: 4960 physical pixels less 4760 printable and
    // an offset of 100 leave 100.
    RightMargin = PhysicalWidth - g.pageWidth - PhysicalOffsetX;
    BottomMargin = PhysicalHeight - g.pageHeight - PhysicalOffsetY;
    ScaleX = DpiX / 96.0;
    ScaleY = DpiY / 96.0;
}

void TPrinterInfo::GetPaperName(int& error, std::string& paperName) {
    error = 0;
    paperName.clear();
    // The papers come from the printer object's current printer but the code from this object's
    // DevMode, so this printer must be the current one when the method is called.
    const std::vector<PaperSize> papers = Printer().Device(Printer().PrinterIndex()).Papers();
    if (papers.empty()) {
        error = 1;
        return;
    }
    const std::int16_t code = devmode::GetShort(DevMode, devmode::kPaperSize);
    for (const PaperSize& p : papers)
        if (p.code == code) {
            paperName = p.name;
            return;
        }
    paperName = papers.front().name;
    devmode::SetShort(DevMode, devmode::kPaperSize, papers.front().code);
}

QRect TPrinterInfo::GetPrintableScreenRect(int x, int y) const {
    // The scales are 0 until ReadMetrics has run, and the divisions below need them positive.
    if (ScaleX <= 0 || ScaleY <= 0) return QRect(x, y, 0, 0);
    const int left = x + int(RoundHalfAway(PhysicalOffsetX / ScaleX));
    const int top = y + int(RoundHalfAway(PhysicalOffsetY / ScaleY));
    const int width = int(RoundHalfAway((PhysicalWidth - RightMargin) / ScaleX)) - x;
    const int height = int(RoundHalfAway((PhysicalHeight - BottomMargin) / ScaleY)) - y;
    return QRect(left, top, width, height);
}

QPoint TPrinterInfo::GetScreenPageSize() const {
    if (ScaleX <= 0 || ScaleY <= 0) return QPoint(0, 0);
    // At 600 dpi the scale is 6.25, so a sheet 4960 pixels wide gives 793.6 and is returned as
    // 794.
    return QPoint(int(RoundHalfAway(PhysicalWidth / ScaleX)), int(RoundHalfAway(PhysicalHeight / ScaleY)));
}

// An inch is 254 tenths of a millimetre: 1000 (100 mm) at 600 dpi gives 2362.
QPoint TPrinterInfo::MMToDevice(QPoint p) const { return QPoint(MulDiv(p.x(), DpiX, 254), MulDiv(p.y(), DpiY, 254)); }

// An inch is 72 points: 12 points at 600 dpi give 100 pixels.
int TPrinterInfo::PointToDevice(int points) const { return MulDiv(points, DpiY, 72); }

int TPrinterInfo::GetOrientation() const { return devmode::GetShort(DevMode, devmode::kOrientation); }

int TPrinterInfo::GetCopies() const { return devmode::GetShort(DevMode, devmode::kCopies); }

void TPrinterInfo::SetCopies(int copies) {
    if (GetCopies() != copies) devmode::SetShort(DevMode, devmode::kCopies, std::int16_t(copies));
}

}  // namespace qv
