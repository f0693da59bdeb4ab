// The paper of a label or business-card layout, "新規作成" (or "用紙の変更"): a shipped or custom
// label sheet or card sheet with its direction and the side whose data fill the frames; custom
// sheets are registered through the custom label dialog (with their grid) and deleted here. The
// custom papers are written back when the dialog goes (never while CstmL.fmt is someone else's).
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

class TNewLabelDialog : public QDialog, public TPaperFormatModel, public INewLabelDialog {
    Q_OBJECT
public:
    // Shown modally (the editors' contract).
    int Execute() override { return exec(); }
    TPaperChoice PaperChoice() const override { return {FormatId, PaperFormat, PaperGrid, NoBarcode, BarcodeSize}; }
    explicit TNewLabelDialog(QWidget* owner, PaperFiles files = PaperFiles::Default());
    ~TNewLabelDialog() override;

    void SetPaperKind(std::uint8_t kind) override;
    void SetFormatId(std::int32_t id) override;
    void SetSenderData(bool sender) override;
    bool IsSenderData() const override;
    void SetChangeMode(bool change) override;
    bool IsHorizontal() const override;
    bool GetGrid(int index, TPaperGrid& out) const;

    int HelpContext() const { return helpContext_; }
    const PaperPreview& Preview() const { return preview_; }

    void Register();
    void Delete();
    void reject() override;

    using CustomRunner = std::function<bool(const TPaperFormat& start, const TPaperGrid& grid, int baseIndex,
                                            TCustomPaper& paper, TPaperGrid& paperGrid)>;
    void SetCustomRunner(CustomRunner runner) { runner_ = std::move(runner); }

protected:
    TPaperGrid GridOf(const TPaperFormat& f, const TCustomPaper* custom) const override;
    int BarcodeLength(const TPaperFormat& f, bool custom) const override;

private:
    struct Page {
        std::uint8_t kind;
        QComboBox* category;
        QListWidget* list;
        QRadioButton *paperV, *paperH, *wordH, *wordV, *adrs, *sender;
        QPushButton *add, *remove;
        QLabel* count;
    };
    Page& Current() { return pgcPapers_ == 0 ? label_ : card_; }
    const Page& Current() const { return pgcPapers_ == 0 ? label_ : card_; }
    Page& PageOf(std::uint8_t kind) { return kind == pkCard ? card_ : label_; }
    Page MakePage(QWidget* parent, std::uint8_t kind);
    bool CustomCategory(const Page& p) const;
    void FillPaperList(Page& p);
    void ShowPage(std::uint8_t kind);
    void Choose();
    void ApplyChoice(std::int32_t id);
    void SetRadios(const TPaperFormat& f, bool custom);
    void UpdatePreview();
    void CategoryChanged(Page& p);
    void EnableShippedRadios(Page& p);

    PaperFiles files_;
    bool customLoaded_ = false;
    int helpContext_ = 89;
    bool updating_ = false;
    int pgcPapers_ = 0;
    CustomRunner runner_;
    PaperPreview preview_;

    QStackedWidget* pages_ = nullptr;
    Page label_{}, card_{};
    QLabel *lblPieceSize = nullptr, *lblPaperSize = nullptr;
    QWidget* pnlPreview = nullptr;
    TPaperCard* pnlCard = nullptr;
    QLabel* lblNoBarcode = nullptr;
};

}  // namespace qv
