// 書式の設定: how a layout turns address-book data into printed text (the first 60 bytes of its
// data-format record): the address conversions, the legal-entity form of company names, the postal
// marks and the honorifics. The editors hand it their record and take it back after OK.
#pragma once

#include <cstdint>
#include <vector>

#include <QDialog>

#include "printdialogs/core/EditorContracts.h"
#include "platform/stream/DataFormSetting.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace qv {

// The editors that own a data-format record.
enum class TFormatEditor { Address, Label, Card, Design };

// The record of a new layout: zero but for the sizes, ratios, spacing, honorifics and postal marks
// its editor starts with. paperPicture: the address editor's paper shows a picture of the paper
// (which prints its own postal marks).
TDataFormSetting NewLayoutDataFormat(TFormatEditor editor, bool paperPicture = false);

class TDataFormDialog : public QDialog, public IDataFormDialog {
    Q_OBJECT
public:
    // Shown modally (the editors' contract).
    int Execute() override { return exec(); }
    static constexpr int kHelpContext = 114;
    // The honorifics' room in the record, in CP932 bytes.
    static constexpr int kHonorBytes = 10;

    explicit TDataFormDialog(QWidget* owner);

    // Shows bytes 0-59 of format: any value of a three-way choice other than 0 and 1 shows its
    // third button.
    void SetDataFormat(const TDataFormSetting& format) override;
    // Writes the controls into bytes 0-59 of format; bytes 60-107 stay as they are.
    void GetDataFormat(TDataFormSetting& format) const override;
    // 0 postcard, 1 envelope, 2 label, 3 business card.
    void SetPaperKind(std::uint8_t kind) override;
    // The design editor's sender block: no addressee, no honorifics.
    void SetDesignMode(bool design) override;

private:
    QCheckBox *ckbTdfkn_, *ckbVertNumeral_, *ckbChineseNumeral_, *ckbConnect_;
    std::vector<QRadioButton*> corpOmit_, posMark_, sendPosMark_;
    QLabel *lblPosMark_, *lblSendPosMark_;
    QGroupBox* gbxHonor_;
    QLineEdit *edDefHonor_, *edCorpHonor_, *edPostHonor_, *edSenderHonor_;
    QLabel* lblNote_;
};

}  // namespace qv
