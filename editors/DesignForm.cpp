/*
 * Builds the design editor's window on the shared editor base and supplies its paper choice.
 * Construction runs Prepare, then installs the paper command, the data fill and the design
 * commands; InstallPaperCommand dereferences dialogs_, so that must be set by then. ChoosePaper
 * alters no document itself but hands back a closure that does.
 */
#include "editors/DesignForm.h"

#include "editors/PaperChange.h"
#include "editors/document/PaperLoad.h"
#include "editors/AddressFillWindow.h"
#include "editors/DesignCommands.h"

namespace qv {

TDesignForm::TDesignForm(EditorServices services) : TEditorWindow(EditorKind::Design, std::move(services)) {
    setObjectName("DesignForm");
    Prepare();
    InstallPaperCommand(*this, *dialogs_);
    InstallDataFill(*this);
    InstallDesignCommands(*this);
}

bool TDesignForm::ChoosePaper(std::function<void()>& apply) {
    // Shows the dialog and sets apply only when a usable paper was chosen; on false, apply is
    // untouched.
    auto dialog = dialogs_->NewDesignDialog();
    dialog->SetPaperIndex(doc_.LayoutReady ? doc_.PaperId : 0);
    if (dialog->Execute() != kModalOk) return false;
    const std::int32_t index = dialog->PaperIndex();
    TDesignPaper paper{};
    dialog->GetPaper(paper);
    // Never a document without a paper size: the canvas divides by it.
    if (paper.Width <= 0 || paper.Height <= 0) {
        ShowPaperFileMissing(this);
        return false;
    }
    // Index and paper are copied, since the dialog is gone when this runs; the form itself must
    // still exist.
    apply = [this, index, paper] {
        doc_.PaperId = index;
        doc_.DesignPaper = paper;
    };
    return true;
}

void TDesignForm::FillSenderBlock() {
    // Does nothing when the form has no design commands.
    if (DesignCommands* commands = DesignCommandsOf(*this)) commands->FillSenderBlock();
}

}  // namespace qv
