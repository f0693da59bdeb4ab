// "カスタム用紙の作成": a custom postcard or envelope derived from a shipped base paper with a name
// and a size of its own; every size change derives the frames' places again from the base.
#pragma once

#include <QDialog>

#include "printdialogs/core/PaperPanel.h"
#include "printdialogs/paper/PaperRecords.h"

class QLineEdit;
class QListWidget;
class QComboBox;
class QRadioButton;
class QStackedWidget;

namespace qv {

class TPrtNumberEdit;

class TCustomLayoutFormatDialog : public QDialog {
    Q_OBJECT
public:
    TCustomLayoutFormatDialog(QWidget* owner, const ShippedPapers& shipped, const CustomPapers& custom,
                              std::filesystem::path pictures);
    // Starts from record start derived from shipped record baseIndex.
    void Start(const TPaperFormat& start, int baseIndex);
    TCustomPaper Result() const;
    const TPaperFormat& Built() const { return built_; }
    int BaseIndex() const { return base_; }
    bool BarcodeFits() const { return barcodeFits_; }
    int HelpContext() const { return helpContext_; }

    // Width or height (0.1 mm) as the up-downs take them: kept inside 500-5940.
    void SetPaperSize(int width, int height);
    void accept() override;

private:
    void ChooseBase();
    void SetBase(int index);
    void ShowValues();
    void UpdatePreview();

    const ShippedPapers& shipped_;
    const CustomPapers& custom_;
    std::filesystem::path pictures_;
    TPaperFormat built_{};
    int base_ = 0;
    bool barcodeFits_ = true;
    int helpContext_ = 77;
    bool updating_ = false;
    QImage picture_;

    QLineEdit* edName = nullptr;
    QStackedWidget* pages = nullptr;
    QListWidget *lbPostcard = nullptr, *lbEnvelope = nullptr;
    QComboBox* cbxEnvCategory = nullptr;
    QRadioButton *rbPostCardV = nullptr, *rbPostCardH = nullptr;
    QRadioButton *rbEnvCardV = nullptr, *rbEnvCardH = nullptr, *rbEnvWordV = nullptr, *rbEnvWordH = nullptr;
    // The millimetre editors with their up-downs (edPaperWidth, edPaperHeight inside).
    TPrtNumberEdit *udPaperWidth = nullptr, *udPaperHeight = nullptr;
    QWidget* pnlPreview = nullptr;
    TPaperCard* pnlCard = nullptr;
};

}  // namespace qv
