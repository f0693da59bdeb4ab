// The printer that one print function last used, with its complete settings record, kept in a
// printer-settings file of its own (Layout.pi, Label.pi, Card.pi, Design.pi, LstPrint.pi), and the
// device metrics that turn layout units (1/96 inch) into printer pixels.
//
// Creating one selects the stored printer in the program's printer object (Printer()): the last
// object created or re-read decides which printer the next job uses.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include <QPoint>
#include <QRect>

#include "platform/printer/PrinterService.h"

namespace qv {

// A settings file's record above this size is not a settings record but a damaged file.
constexpr std::int32_t kMaxPrinterFileRecord = 64 * 1024;

class TPrinterInfo {
public:
    // Keeps fileName and loads it (LoadFromFile). Needs at least one printer, which the PDF
    // printer always is.
    explicit TPrinterInfo(std::filesystem::path fileName);

    std::string Device;  // CP932
    std::string Driver;
    std::string Port;
    qv::DevModeHandle DevModeHandle = nullptr;  // the printer object's block; not owned
    int DpiX = 0, DpiY = 0;
    int PhysicalWidth = 0, PhysicalHeight = 0;
    int PhysicalOffsetX = 0, PhysicalOffsetY = 0;
    int RightMargin = 0, BottomMargin = 0;
    double ScaleX = 0, ScaleY = 0;  // printer pixels per 1/96 inch
    std::filesystem::path FileName;
    DevModeRecord DevMode;  // our own copy
    std::int32_t DevModeSize = 0;

    // The stored printer with its stored settings; a missing file, or anything wrong with the file
    // or the printer, gives the system's default printer with its driver's own settings, without a
    // word: never the paper another print function left in the printer object.
    void LoadFromFile();
    // Makes this object's printer, with its own settings, the printer object's current one, so that
    // a job prints on the paper of its own print function whatever another one chose meanwhile.
    void Select();
    // Printer index (-1: the default) becomes current; its state is copied in.
    void ReadPrinter(int index);
    void ReadCurrentPrinter();
    // Writes the file (whole or not at all); throws std::runtime_error with the program's message.
    void Save() const;
    void ReadMetrics();

    // The name of the stored paper. Error: 0 ok, 1 the printer lists no paper. A code the printer
    // does not list gives its first paper, whose code replaces the stored one.
    void GetPaperName(int& error, std::string& paperName);
    QRect GetPrintableScreenRect(int x, int y) const;
    QPoint GetScreenPageSize() const;
    QPoint MMToDevice(QPoint tenthMm) const;  // 0.1 mm to device pixels
    int PointToDevice(int points) const;     // a font size to vertical device pixels
    int GetOrientation() const;
    int GetCopies() const;
    void SetCopies(int copies);

private:
    bool TryLoad();
    void ReadDefaultPrinter();
};

}  // namespace qv
