// The PDF printer, always present: it prints the whole paper (no unprintable margins) at the
// resolution its settings give (600 x 600 dpi by default), makes the copies itself, and writes the
// file the user names when the job starts, whole or not at all.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/printer/PrinterDevice.h"

class QWidget;

namespace qv {

// Asks where a PDF goes; none when the user cancels.
class IPdfFileChooser {
public:
    virtual ~IPdfFileChooser() = default;
    virtual std::optional<std::filesystem::path> Choose(const std::filesystem::path& suggested) = 0;
};
// The save dialog of the program.
std::unique_ptr<IPdfFileChooser> MakeQtPdfFileChooser();

constexpr int kPdfDefaultDpi = 600;
constexpr std::uint16_t kPdfDriverVersion = 0x0100;
// The PDF printer's name (CP932).
std::string PdfPrinterName();

// A job starts in the folder the last PDF went to, whichever window printed it and through whichever
// printer object: the windows put their own settings records back before each job, so the record's
// folder alone is the one their records were saved with. The folder is kept for the process, and
// in settingsFile (PDF PRINTER / Folder) for later runs when one is given; empty: in memory only.
// Reads the folder kept there.
void KeepPdfFolderIn(const std::filesystem::path& settingsFile);

class PdfPrinterDevice final : public IPrinterDevice {
public:
    // chooser: the program's save dialog when null.
    explicit PdfPrinterDevice(std::unique_ptr<IPdfFileChooser> chooser = nullptr);
    ~PdfPrinterDevice() override;

    std::string Name() const override;
    std::string Driver() const override;
    std::string Port() const override;
    std::uint16_t DriverVersion() const override { return kPdfDriverVersion; }
    std::vector<PaperSize> Papers() const override;
    DevModeRecord Defaults() const override;
    void Validate(DevModeRecord& dm) const override;
    PageGeometry Geometry(const DevModeRecord& dm) const override;
    void BeginJob(DevModeRecord& dm, const std::string& title) override;
    void EndJob(const DevModeRecord& dm, const std::string& title, const std::vector<DisplayList>& pages) override;
    void AbortJob() override { output_.clear(); }

    // The file a job started with (empty when none).
    const std::filesystem::path& Output() const { return output_; }

private:
    std::unique_ptr<IPdfFileChooser> chooser_;
    std::filesystem::path output_;
};

// The suggested file of a job: in UserFileFolder(folder) (SaveDialog.h), the title with characters
// that cannot be in a file name replaced, ".pdf".
std::filesystem::path SuggestedPdfPath(const std::string& folderUtf8, const std::string& titleCp932);

// Writes pages (recorded at dpiX x dpiY) as a PDF of the given paper (0.1 mm, portrait) and
// orientation, copies times in order, into path through a file beside it that becomes path only
// when everything is written. Throws PrintError.
void WritePdf(const std::filesystem::path& path, const std::vector<DisplayList>& pages, int dpiX, int dpiY, int width, int length,
              bool landscape, int copies, const std::string& titleCp932);

}  // namespace qv
