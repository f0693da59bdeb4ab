// The printer set-up dialog (プリンターの設定): the printers of the printer object, the PDF printer
// among them, with the paper, orientation and copies of the chosen one. It lists what the program
// can print on itself, so that the list never comes out empty where the system's print dialog
// knows no queue, and every text is the program's own.
#pragma once

#include <optional>
#include <vector>

#include <QDialog>
#include <QString>

#include "platform/printer/PrinterService.h"

class QComboBox;
class QRadioButton;
class QSpinBox;

namespace qv {

// What the dialog says when the printer chosen lacks the paper that was chosen, naming that paper
// and the one in its place.
QString PaperChangedText(const QString& before, const QString& after);

class TPrintSetupForm final : public QDialog {
public:
    // Shows the printers of service with its current printer and that printer's settings.
    TPrintSetupForm(const PrinterService& service, QWidget* owner);

    // What the controls hold.
    PrintSetupChoice Choice() const;

private:
    // Fills the paper box with the papers of printer index, choosing the paper of dm.
    void ShowPapers(int index, const DevModeRecord& dm);

    const PrinterService& service_;
    QComboBox* cbxPrinter_ = nullptr;
    QComboBox* cbxPaper_ = nullptr;
    QRadioButton* rbPortrait_ = nullptr;
    QRadioButton* rbLandscape_ = nullptr;
    QSpinBox* edtCopies_ = nullptr;
    std::vector<PaperSize> papers_;
    PaperExtent userSize_;  // a user size the record held, kept while it is chosen
};

class FormPrintSetupDialog final : public IPrintSetupDialog {
public:
    std::optional<PrintSetupChoice> Choose(const PrinterService& service, QWidget* owner) override;
};

}  // namespace qv
