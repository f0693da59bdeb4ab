#include "DesignForm.h"

#include "AddressFillWindow.h"
#include "DesignCommands.h"

namespace qv {

TDesignForm::TDesignForm(EditorServices services) : TEditorWindow(EditorKind::Design, std::move(services)) {
    setObjectName("DesignForm");
    Prepare();
    InstallDataFill(*this);
    InstallDesignCommands(*this);
}

bool TDesignForm::ChoosePaper(std::function<void()>& apply) {
    apply = nullptr;
    return true;
}

void TDesignForm::FillSenderBlock() {
    if (DesignCommands* commands = DesignCommandsOf(*this)) commands->FillSenderBlock();
}

}  // namespace qv
