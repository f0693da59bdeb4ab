// "カスタム用紙の作成" for labels and business cards: a custom sheet derived from a shipped base
// with its own sheet, piece, counts, margins and spacings. The values are shown as the user sees
// the sheet (turned for a landscape record) and kept inside the limits each other leave.
#pragma once

#include <QDialog>

#include "printdialogs/core/PaperPanel.h"
#include "printdialogs/paper/PaperRecords.h"

class QComboBox;
class QLineEdit;
class QListWidget;
class QRadioButton;

namespace qv {

class TPrtNumberEdit;

class TCustomLabelDialog : public QDialog {
    Q_OBJECT
public:
    TCustomLabelDialog(QWidget* owner, const ShippedPapers& shipped, const CustomPapers& custom);
    void Start(const TPaperFormat& start, const TPaperGrid& grid, int baseIndex);
    TCustomPaper Result() const;
    TPaperGrid ResultGrid() const { return grid_; }
    const TPaperFormat& Built() const { return built_; }
    const LabelShown& Shown() const { return shown_; }
    const LabelLimits& Limits() const { return limits_; }
    bool BarcodeFits() const { return barcodeFits_; }
    int HelpContext() const { return helpContext_; }

    // Applies shown values as the form does after any change.
    void ApplyShown(LabelShown shown);
    void accept() override;

private:
    struct Field {
        TPrtNumberEdit* edit;
        int LabelShown::*member;
    };
    void ChooseBase();
    void ShowControls();
    void UpdatePreview();

    const ShippedPapers& shipped_;
    const CustomPapers& custom_;
    TPaperFormat built_{};
    TPaperGrid grid_{};
    LabelShown shown_;
    LabelLimits limits_;
    int base_ = 0;
    bool barcodeFits_ = true;
    int helpContext_ = 90;
    bool updating_ = false;
    std::uint8_t kind_ = pkLabel;

    QLineEdit* edName = nullptr;
    QComboBox* cbxCategory = nullptr;
    QListWidget* lbPaper = nullptr;
    QRadioButton *rbV = nullptr, *rbH = nullptr, *rbWordH = nullptr, *rbWordV = nullptr;
    std::vector<Field> fields_;
    QWidget* pnlPreview = nullptr;
    TPaperCard* pnlCard = nullptr;
};

}  // namespace qv
