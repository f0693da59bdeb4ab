/*
 * Prints to PDF: a settings record is checked and turned into a page size in pixels, the user
 * picks the file when the job begins, and the recorded pages are written there when it ends.
 * BeginJob keeps the chosen path in output_ and EndJob consumes it, so the two must come in that
 * order. The folder of the last file lives in one process-wide place shared by the device objects,
 * with a copy in the job's settings record and, if one is named, in an INI file.
 */
#include "platform/printer/PdfPrinter.h"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>

#include "platform/IniFile.h"
#include "platform/QtText.h"
#include "platform/SaveDialog.h"
#include "platform/SilentAbort.h"
#include "platform/text/Cp932.h"
#include "platform/text/SjisLiteral.h"
#include "platform/tempfiles/TempFiles.h"

namespace qv {
namespace {

using namespace devmode;

// Takes the value signed, so a stored 0xFFFFFFFF arrives as -1 and gives 600, as does the 0 read
// from a record that is too short.
int ValidDpi(std::int32_t dpi) { return dpi >= 72 && dpi <= 2400 ? int(dpi) : kPdfDefaultDpi; }

QString PathText(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

constexpr const char* kFolderSection = "PDF PRINTER";
constexpr const char* kFolderKey = "Folder";

// The folder the last PDF went to (UTF-8), and the settings file that keeps it between runs.
struct LastFolder {
    std::filesystem::path settingsFile;
    std::string folder;
};

LastFolder& Last() {
    static LastFolder last;
    return last;
}

// Memory is updated before the file is tried, so later jobs of this run use the folder even when
// it cannot be stored. An unchanged folder returns early and costs no write.
void RememberFolder(const std::string& folder) {
    LastFolder& last = Last();
    if (folder.empty() || folder == last.folder) return;
    last.folder = folder;
    if (last.settingsFile.empty()) return;
    // A folder the CP932 file cannot hold stays in memory; a file that cannot be written is not
    // worth a message in the middle of a print job: the next run starts in the documents folder.
    const std::optional<std::string> stored = cp932::FromUtf8(folder);
    if (!stored) return;
    IniFile ini(last.settingsFile);
    if (ini.ReadFailed()) return;
    ini.WriteString(kFolderSection, kFolderKey, *stored);
    ini.UpdateFile();
}

class QtPdfFileChooser final : public IPdfFileChooser {
public:
    std::optional<std::filesystem::path> Choose(const std::filesystem::path& suggested) override {
        QFileDialog dialog(QApplication::activeWindow(), QStringLiteral("名前を付けて保存"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setNameFilter(QStringLiteral("PDF ファイル (*.pdf)"));
        dialog.setDirectory(PathText(suggested.parent_path()));
        dialog.selectFile(PathText(suggested.filename()));
        PrepareFileDialog(dialog);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
        QString name = dialog.selectedFiles().front();
        if (!name.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) name += QStringLiteral(".pdf");
        return std::filesystem::path(name.toStdString());
    }
};

}  // namespace

std::unique_ptr<IPdfFileChooser> MakeQtPdfFileChooser() { return std::make_unique<QtPdfFileChooser>(); }

// The name Qt's print dialog lists it by.
std::string PdfPrinterName() { return text::Sjis("PDF ファイルに出力"); }

// After this chooser_ is not null, so BeginJob calls it unchecked.
PdfPrinterDevice::PdfPrinterDevice(std::unique_ptr<IPdfFileChooser> chooser)
    : chooser_(chooser ? std::move(chooser) : MakeQtPdfFileChooser()) {}

PdfPrinterDevice::~PdfPrinterDevice() = default;

std::string PdfPrinterDevice::Name() const { return PdfPrinterName(); }
std::string PdfPrinterDevice::Driver() const { return "Quvarn PDF"; }
std::string PdfPrinterDevice::Port() const { return "FILE:"; }

std::vector<PaperSize> PdfPrinterDevice::Papers() const {
    std::vector<PaperSize> papers;
    for (const PaperCode& c : PaperCodes()) papers.push_back(PaperOf(c));
    papers.push_back(UserSizePaper());
    return papers;
}

DevModeRecord PdfPrinterDevice::Defaults() const {
    DevModeRecord dm = NewRecord(Name(), kPdfDriverVersion);
    SetShort(dm, kPaperSize, DMPAPER_A4);
    SetDword(dm, kPrivateDpiX, kPdfDefaultDpi);
    SetDword(dm, kPrivateDpiY, kPdfDefaultDpi);
    return dm;
}

// Repairs the record in place. The size comes first, because writes past the end are dropped and a
// short record would stay short. The zeros added then fall to the checks below: orientation 0
// becomes portrait, scale 0 becomes 100, copies 0 become 1, paper 0 becomes A4 and dpi 0 becomes
// 600.
void PdfPrinterDevice::Validate(DevModeRecord& dm) const {
    // The driver keeps its own layout: a record of another size is read as far as it goes and
    // made whole.
    if (dm.size() != std::size_t(kRecordSize)) dm.resize(kRecordSize, 0);
    SetDeviceName(dm, Name());
    SetShort(dm, kSpecVersion, std::int16_t(kSpecVersionValue));
    SetShort(dm, kDriverVersion, std::int16_t(kPdfDriverVersion));
    SetShort(dm, kSize, kPublicSize);
    SetShort(dm, kDriverExtra, kPrivateSize);
    // Collected here but stored only after the paper is settled, since the width and length bits
    // depend on it.
    std::uint32_t fields = GetDword(dm, kFields) | DM_ORIENTATION | DM_PAPERSIZE | DM_SCALE | DM_COPIES | DM_COLLATE;
    const std::int16_t orientation = GetShort(dm, kOrientation);
    if (orientation != DMORIENT_PORTRAIT && orientation != DMORIENT_LANDSCAPE) SetShort(dm, kOrientation, DMORIENT_PORTRAIT);
    if (GetShort(dm, kScale) <= 0) SetShort(dm, kScale, 100);
    SetShort(dm, kCopies, std::int16_t(std::clamp<int>(GetShort(dm, kCopies), 1, 999)));
    const std::int16_t code = GetShort(dm, kPaperSize);
    if (code == DMPAPER_USER) {
        if (GetShort(dm, kPaperWidth) <= 0 || GetShort(dm, kPaperLength) <= 0) {
            SetShort(dm, kPaperSize, DMPAPER_A4);
            fields &= ~(DM_PAPERWIDTH | DM_PAPERLENGTH);
        } else {
            fields |= DM_PAPERWIDTH | DM_PAPERLENGTH;
        }
    } else {
        if (!FindPaperCode(code)) SetShort(dm, kPaperSize, DMPAPER_A4);
        fields &= ~(DM_PAPERWIDTH | DM_PAPERLENGTH);
    }
    SetDword(dm, kFields, fields);
    SetDword(dm, kPrivateDpiX, std::uint32_t(ValidDpi(std::int32_t(GetDword(dm, kPrivateDpiX)))));
    SetDword(dm, kPrivateDpiY, std::uint32_t(ValidDpi(std::int32_t(GetDword(dm, kPrivateDpiY)))));
    SetPrivateFolder(dm, PrivateFolder(dm));  // a damaged folder field becomes empty
}

PageGeometry PdfPrinterDevice::Geometry(const DevModeRecord& dm) const {
    PageGeometry g;
    g.dpiX = ValidDpi(std::int32_t(GetDword(dm, kPrivateDpiX)));
    g.dpiY = ValidDpi(std::int32_t(GetDword(dm, kPrivateDpiY)));
    // SelectedPaper has already turned the paper: A4 portrait at 600 dpi gives 2100 * 600 / 254 =
    // 4961 by 7016 pixels, and landscape the reverse. Page and physical size are equal and the
    // offsets stay 0, as no part of the paper is unprintable.
    const PaperExtent paper = SelectedPaper(dm, Papers());
    g.physicalWidth = g.pageWidth = TenthMmToPixels(paper.width, g.dpiX);
    g.physicalHeight = g.pageHeight = TenthMmToPixels(paper.length, g.dpiY);
    return g;
}

void KeepPdfFolderIn(const std::filesystem::path& settingsFile) {
    LastFolder& last = Last();
    last.settingsFile = settingsFile;
    last.folder.clear();
    if (!settingsFile.empty()) last.folder = cp932::ToUtf8Lossy(IniFile(settingsFile).ReadString(kFolderSection, kFolderKey, ""));
}

std::filesystem::path SuggestedPdfPath(const std::string& folderUtf8, const std::string& titleCp932) {
    const std::filesystem::path folder = UserFileFolder(std::filesystem::path(folderUtf8));
    QString name = TrimBlanks(FromCp932(titleCp932));
    // A separator left in the title would make part of it a folder: a/b becomes a_b.pdf.
    for (QChar& c : name)
        if (c == u'/' || c == u'\\' || c.unicode() < 0x20) c = u'_';
    // A blank title would give the bare name .pdf, so a fixed one is used.
    if (name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral("..")) name = QStringLiteral("印刷");
    return folder / (name + QStringLiteral(".pdf")).toStdString();
}

void PdfPrinterDevice::BeginJob(DevModeRecord& dm, const std::string& title) {
    output_.clear();
    // The record's folder is what a job before this process kept in a window's settings.
    std::error_code ec;
    const std::string& last = Last().folder;
    // The remembered folder wins only while it still exists; the error code form keeps a failing
    // check from throwing and falls back to the record's folder.
    const std::string folder = !last.empty() && std::filesystem::is_directory(last, ec) ? last : PrivateFolder(dm);
    const std::optional<std::filesystem::path> chosen = chooser_->Choose(SuggestedPdfPath(folder, title));
    if (!chosen || chosen->empty()) Abort();
    output_ = *chosen;
    // The next job starts in the folder this one went to.
    SetPrivateFolder(dm, output_.parent_path().string());
    RememberFolder(output_.parent_path().string());
}

void PdfPrinterDevice::EndJob(const DevModeRecord& dm, const std::string& title, const std::vector<DisplayList>& pages) {
    // The path is taken out before anything can throw, so a failed job cannot leave it for the
    // next. The clear() is needed because a moved-from path has no defined content.
    const std::filesystem::path output = std::move(output_);
    output_.clear();
    if (output.empty()) throw PrintError(text::Sjis("PDFファイルの出力先が決まっていません"));
    PaperExtent paper = SelectedPaper(dm, Papers());
    const bool landscape = GetShort(dm, kOrientation) == DMORIENT_LANDSCAPE;
    // SelectedPaper turned the paper for landscape, while WritePdf wants it portrait with the
    // orientation apart; swapping undoes the turn, so A4 arrives as 2100 x 2970 both ways.
    if (landscape) std::swap(paper.width, paper.length);
    WritePdf(output, pages, ValidDpi(std::int32_t(GetDword(dm, kPrivateDpiX))), ValidDpi(std::int32_t(GetDword(dm, kPrivateDpiY))),
             paper.width, paper.length, landscape, std::max<int>(1, GetShort(dm, kCopies)), title);
}

void WritePdf(const std::filesystem::path& path, const std::vector<DisplayList>& pages, int dpiX, int dpiY, int width, int length,
              bool landscape, int copies, const std::string& titleCp932) {
    const QString name = PathText(path);
    const std::string failed = text::Sjis("PDFファイルを作成できませんでした  \r\n") + ToCp932(name) + "  ";
    tempfiles::PendingFile pending(path);
    QFile file;
    // QFile writes through pending's descriptor and leaves closing it to pending.
    if (!pending.Opened() || !file.open(pending.Descriptor(), QIODevice::WriteOnly, QFileDevice::DontCloseHandle))
        throw PrintError(failed);
    {
        // Painter and writer go out of scope before the file is closed, so what they still hold
        // reaches it first.
        QPdfWriter writer(&file);
        writer.setTitle(FromCp932(titleCp932));
        writer.setCreator(QStringLiteral("Quvarn215"));
        writer.setResolution(dpiX);
        // A PDF page is whole points; Qt's own table rounds some papers away from their size (the
        // postcard becomes 284 x 419), so the size is given in points rounded from the paper's.
        const QSize points(int(std::lround(width * 72 / 254.0)), int(std::lround(length * 72 / 254.0)));
        // The postcard, 1000 x 1480, comes out as 283 x 420 points. The size goes in portrait, and
        // Qt turns the page itself by the orientation.
        writer.setPageLayout(QPageLayout(QPageSize(points, QString(), QPageSize::ExactMatch),
                                         landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        QPainter painter;
        if (!painter.begin(&writer)) throw PrintError(failed);
        bool first = true;
        // Whole sets in order: two copies of three pages give 1 2 3 1 2 3. The painter begins on a
        // page of its own, so newPage() is called only between pages; before the first it would
        // leave a blank sheet.
        for (int copy = 0; copy < copies; ++copy)
            for (const DisplayList& page : pages) {
                if (!first) writer.newPage();
                first = false;
                // Saved and restored so that the scale does not add up from page to page: for
                // pages recorded at 600 x 300 dpi, y is doubled once on each.
                painter.save();
                // The pages were recorded at dpiX x dpiY; the writer has one resolution.
                painter.scale(1.0, double(dpiX) / dpiY);
                page.Play(painter, QPoint(0, 0));
                painter.restore();
            }
        painter.end();
    }
    file.close();
    // Errors of the close count too, as buffered data may be written only then; Commit runs just
    // when there were none.
    if (file.error() != QFileDevice::NoError || !pending.Commit()) throw PrintError(failed);
}

}  // namespace qv
