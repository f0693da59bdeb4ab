#include "DesignForm.h"

#include "AddressFillWindow.h"

namespace qv {

TDesignForm::TDesignForm(EditorServices services) : TEditorWindow(EditorKind::Design, std::move(services)) {
    setObjectName("DesignForm");
    Prepare();
    InstallDataFill(*this);
}

bool TDesignForm::ChoosePaper(std::function<void()>& apply) {
    apply = nullptr;
    return true;
}

}  // namespace qv
