/*
 * Sets up the address editor window and lets the user choose its paper. Unlike the label editor it
 * prepares the document in the constructor, as no later mode switch affects it. List notifications
 * go straight to the data fill installed on this window.
 */
#include "editors/LayoutForm.h"

#include "editors/PaperChange.h"
#include "editors/AddressFillWindow.h"
#include "editors/EditorCanvas.h"

namespace qv {

TLayoutForm::TLayoutForm(EditorServices services) : TEditorWindow(EditorKind::Address, std::move(services)) {
    setObjectName("LayoutForm");
    Prepare();
    InstallPaperCommand(*this, *dialogs_);
    InstallDataFill(*this);
}

bool TLayoutForm::ChoosePaper(std::function<void()>& apply) {
    auto dialog = dialogs_->NewLayoutDialog();
    // Without a finished layout there is no current paper to preselect, and 0 is passed instead.
    dialog->SetFormatId(doc_.LayoutReady ? doc_.PaperId : 0);
    if (doc_.PaperFormat.Kind == kPaperEnvelope && doc_.DisplaySides == 2) dialog->SetSenderSide(true);
    if (dialog->Execute() != kModalOk) return false;
    const TPaperChoice choice = dialog->PaperChoice();
    const bool senderSide = dialog->IsSenderSide();
    // Runs later, at the caller's wish, so it works on copies of the dialog's answers. Until then
    // the document keeps its old paper.
    apply = [this, choice, senderSide] {
        doc_.PaperId = choice.FormatId;
        doc_.PaperFormat = choice.PaperFormat;
        doc_.PaperGrid = choice.PaperGrid;
        doc_.NoBarcode = choice.NoBarcode ? 1 : 0;
        doc_.BarcodeSize = choice.BarcodeSize;
        // A postcard ignores the dialog's side: 4 auto areas give 1 (address side), 5 or more give
        // 0 (both sides). Other papers take 2 for the sender's side and 1 for the address side.
        if (choice.PaperFormat.Kind == kPaperPostcard)
            doc_.DisplaySides = choice.PaperFormat.AutoAreaCount < 5 ? 1 : 0;
        else
            doc_.DisplaySides = senderSide ? 2 : 1;
        doc_.Loading = true;
        doc_.SetManualLayout(0);
        doc_.Loading = false;
    };
    return true;
}

void TLayoutForm::RecordsChanged(const std::vector<std::int32_t>&) { InstallDataFill(*this).RecordsChanged(); }
void TLayoutForm::RecordsDeleted(const std::vector<std::int32_t>&) { InstallDataFill(*this).RecordsDeleted(); }
void TLayoutForm::ListChanged() { InstallDataFill(*this).ListChanged(); }
void TLayoutForm::TurnLayout180() { qv::TurnLayout180(doc_); }

}  // namespace qv
