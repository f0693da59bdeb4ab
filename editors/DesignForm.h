// The message-side design editor (文面印刷).
#pragma once

#include "EditorWindow.h"

namespace qv {

class TDesignForm final : public TEditorWindow {
    Q_OBJECT
public:
    explicit TDesignForm(EditorServices services = {});

protected:
    // New keeps the paper the document has until the design paper dialog is there.
    bool ChoosePaper(std::function<void()>& apply) override;
};

}  // namespace qv
