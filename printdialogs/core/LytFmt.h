// The paper of an address-side layout, "新規作成" (or "用紙の変更"): a shipped or custom postcard or
// envelope, its direction and, for envelopes, the side laid out; custom papers are registered
// through the custom paper dialog and deleted here. The custom papers are written back when the
// dialog goes, after OK or Cancel (never while CstmL.fmt is someone else's file).
#pragma once

#include <functional>

#include <QDialog>

#include "printdialogs/core/EditorContracts.h"
#include "printdialogs/core/PaperFormatModel.h"
#include "printdialogs/core/PaperPanel.h"
#include "printdialogs/paper/PaperRecords.h"

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QStackedWidget;

namespace qv {

class TNewLayoutDialog : public QDialog, public TPaperFormatModel, public INewLayoutDialog {
    Q_OBJECT
public:
    // Shown modally (the editors' contract).
    int Execute() override { return exec(); }
    TPaperChoice PaperChoice() const override { return {FormatId, PaperFormat, PaperGrid, NoBarcode, BarcodeSize}; }
    explicit TNewLayoutDialog(QWidget* owner, PaperFiles files = PaperFiles::Default());
    ~TNewLayoutDialog() override;

    void SetChangeMode(bool change) override;
    void SetFormatId(std::int32_t id) override;
    void SetSenderSide(bool sender) override;
    bool IsSenderSide() const override;

    int HelpContext() const { return helpContext_; }
    const PaperPreview& Preview() const { return preview_; }

    // The buttons' work, for the form and for tests. Register takes the custom paper dialog's
    // answer from runCustom (the dialog itself when not given).
    void Register();
    void Delete();
    void reject() override;

    // Replaces the custom paper dialog (tests): returns false for Cancel, else fills paper.
    using CustomRunner = std::function<bool(const TPaperFormat& start, int baseIndex, TCustomPaper& paper)>;
    void SetCustomRunner(CustomRunner runner) { runner_ = std::move(runner); }

protected:
    TPaperGrid GridOf(const TPaperFormat& f, const TCustomPaper* custom) const override;
    int BarcodeLength(const TPaperFormat& f, bool custom) const override;

private:
    bool Postcards() const;
    bool CustomCategory() const;
    void FillPaperList();
    void Choose();
    void ApplyChoice(std::int32_t id);
    void SetRadios(const TPaperFormat& f, bool custom);
    void UpdatePreview();
    void KindChanged();
    void CategoryChanged();
    void AddCustomCategory();

    PaperFiles files_;
    int helpContext_ = 76;
    bool updating_ = false;
    CustomRunner runner_;
    PaperPreview preview_;
    QImage picture_;

    QComboBox* cbxPaperKind = nullptr;
    QStackedWidget* pgcPapers = nullptr;
    QComboBox *cbxPstCategory = nullptr, *cbxEnvCategory = nullptr;
    QListWidget *lbPostcard = nullptr, *lbEnvelope = nullptr;
    QRadioButton *rbPostCardV = nullptr, *rbPostCardH = nullptr;
    QRadioButton *rbEnvCardV = nullptr, *rbEnvCardH = nullptr, *rbEnvWordV = nullptr, *rbEnvWordH = nullptr;
    QRadioButton *rbEnvAdrs = nullptr, *rbEnvSender = nullptr;
    QPushButton *bbtnPstAdd = nullptr, *bbtnPstDelete = nullptr, *bbtnEnvAdd = nullptr, *bbtnEnvDelete = nullptr;
    QLabel *lblPieceSize = nullptr, *lblPaperSize = nullptr, *lblCount = nullptr, *lblEnvSize = nullptr;
    QWidget* pnlPreview = nullptr;
    TPaperCard* pnlCard = nullptr;
    QLabel* lblNoBarcode = nullptr;
};

}  // namespace qv
