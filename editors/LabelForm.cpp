/*
 * Sets up the label editor window, turns it into the card editor on request, and lets the user
 * choose a paper. The constructor starts in label mode, and SetCardMode() has to come before the
 * first show, when the fixed frames are created. List notifications go straight to the data fill
 * installed on this window.
 */
#include "editors/LabelForm.h"

#include "editors/PaperChange.h"
#include "editors/AddressFillWindow.h"

#include "platform/QtText.h"

namespace qv {

TLabelForm::TLabelForm(EditorServices services) : TEditorWindow(EditorKind::Label, std::move(services)) {
    setObjectName("LabelForm");
    doc_.SetLabelMode(kLabelModeLabel);
    // The frames and the settings wait for the first show: the mode decides both.
    InstallPaperCommand(*this, *dialogs_);
    InstallDataFill(*this);
}

// Works one way only: false is ignored and does not lead back from cards to labels.
void TLabelForm::SetCardMode(bool value) {
    if (!value) return;
    doc_.SetLabelMode(kLabelModeCard);
    doc_.DisplaySides = 2;
    doc_.Caption = doc_.EditorTitle();
    SetTitleCaption();
    // The card editor has its own page in the manual.
    setProperty("helpContext", HelpContext());
    ApplyFileHints();
}

void TLabelForm::PrepareDocument() { doc_.CreateFixedFrames(); }

// Changes nothing in the document itself. On OK the choices are captured by value in apply, which
// the caller runs when the change is to take effect; on cancel apply stays as it was.
bool TLabelForm::ChoosePaper(std::function<void()>& apply) {
    auto dialog = dialogs_->NewLabelDialog();
    dialog->SetPaperKind(IsCardMode() ? 3 : 2);
    dialog->SetFormatId(doc_.LayoutReady ? doc_.PaperId : 0);
    dialog->SetSenderData(doc_.DisplaySides == 2);
    if (dialog->Execute() != kModalOk) return false;
    const TPaperChoice choice = dialog->PaperChoice();
    const bool horizontal = dialog->IsHorizontal();
    const bool sender = dialog->IsSenderData();
    apply = [this, choice, horizontal, sender] {
        doc_.PaperId = choice.FormatId;
        doc_.PaperFormat = choice.PaperFormat;
        doc_.PaperGrid = choice.PaperGrid;
        doc_.NoBarcode = choice.NoBarcode ? 1 : 0;
        doc_.BarcodeSize = choice.BarcodeSize;
        doc_.Horizontal = horizontal ? 1 : 0;
        // 2 stands for the sender's data and 1 for the address side, matching the test that preset
        // the dialog above.
        doc_.DisplaySides = sender ? 2 : 1;
    };
    return true;
}

void TLabelForm::RecordsChanged(const std::vector<std::int32_t>&) { InstallDataFill(*this).RecordsChanged(); }
void TLabelForm::RecordsDeleted(const std::vector<std::int32_t>&) { InstallDataFill(*this).RecordsDeleted(); }
void TLabelForm::ListChanged() { InstallDataFill(*this).ListChanged(); }

}  // namespace qv
