// The design editor's print dialog (文面印刷): the printer and its paper, the fine offsets of the
// print, the copies (made by the printer), the limited-printer option, the warning that the design
// may not fit into the printable area, and the confirmation. Its choices are kept in the settings
// file's section DESIGN PRINT.
#pragma once

#include <functional>
#include <string>

#include <QDialog>

#include "printdialogs/core/EditorContracts.h"
#include "printdialogs/core/LytPrtRules.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;
class QSpinBox;

namespace qv {

class IniFile;

// What the design editor asks of its print dialog.
class IDesignPrintDialog : public IModalDialog {
public:
    // The union of the placed objects (1/96 inch); not called for a design without objects.
    virtual void SetContentRect(const TContentRect& rect) = 0;
    // Horizontal and vertical offset in 0.1 mm (scroll position - 500).
    virtual void GetOffset(int& x, int& y) const = 0;
    virtual bool GetLimitedPrinter() const = 0;
    // The printer set-up was confirmed (also when the dialog was then cancelled).
    virtual bool IsPrinterChanged() const = 0;
};

// ---- the rules, free of widgets ----

inline constexpr const char* kDesignPrintSection = "DESIGN PRINT";
constexpr int kOffsetNone = 500, kOffsetMax = 1000;
constexpr int kMinCopies = 1, kMaxCopies = 1000;

struct TDesignPrintSettings {
    int OffsetX = kOffsetNone, OffsetY = kOffsetNone;
    int Copy = 1;
    bool LimitedPrinter = false;
};
// Offsets outside 0-1000 are taken into the range; copies outside 1-1000 read as 1.
TDesignPrintSettings ReadDesignPrintSettings(const IniFile& ini);
void WriteDesignPrintSettings(IniFile& ini, const TDesignPrintSettings& s);

// The side ("上："/"下：", "左："/"右：") and the amount ("1.2 mm") of an offset position (UTF-8).
std::string OffsetSide(bool horizontal, int position);
std::string OffsetAmount(int position);
// "%d 枚" (UTF-8).
std::string SheetCountCaption(int copies);
// The copies edit left with text: a number 0 and above is taken into 1-1000, anything else gives
// back the previous value.
int CopiesFromText(const std::string& text, int previous);
// The content at the current printer's resolution, moved by the offsets, against its printable
// area: true when it may not fit.
bool DesignMayNotFit(const TContentRect& content, int offsetX, int offsetY, const TPrintableArea& area);

// ---- the dialog ----

class TDesignPrintDialog : public QDialog, public IDesignPrintDialog {
    Q_OBJECT
public:
    // Reads its settings from the program's settings file and shows the program's printer.
    explicit TDesignPrintDialog(QWidget* owner);
    ~TDesignPrintDialog() override;

    int Execute() override;
    void SetContentRect(const TContentRect& rect) override;
    void GetOffset(int& x, int& y) const override;
    bool GetLimitedPrinter() const override;
    bool IsPrinterChanged() const override { return PrinterChanged; }

    TContentRect ContentRect{};
    bool PrinterChanged = false;

    void LoadSettings();
    void SaveSettings();
    void CheckPrintArea();
    int Copies() const { return copies_; }
    void SetCopies(int copies);
    void CommitCopyText();
    void StepCopies(int delta);

    // Handlers as the widgets reach them.
    void scbVertChange();
    void scbHorzChange();
    void bbtnPrintersClick();
    void btnPrintClick();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void RefreshPrinter();

    int copies_ = 1;

    QLabel* pnlPrinter_ = nullptr;
    QLabel* pnlPaperSize_ = nullptr;
    QLabel* pnlOriental_ = nullptr;
    QPushButton* bbtnPrinters_ = nullptr;
    QScrollBar* scbVert_ = nullptr;
    QScrollBar* scbHorz_ = nullptr;
    QLabel* lblVert_ = nullptr;
    QLabel* lblOffsetV_ = nullptr;
    QLabel* lblHorz_ = nullptr;
    QLabel* lblOffsetH_ = nullptr;
    QLineEdit* edCopy_ = nullptr;
    QSpinBox* udCopy_ = nullptr;
    QLabel* lblCopy_ = nullptr;
    QCheckBox* ckbLimitedPrinter_ = nullptr;
    QLabel* lblRangeInfo_ = nullptr;
    QPushButton* btnPrint_ = nullptr;
    QPushButton* btnCancel_ = nullptr;
};

}  // namespace qv
