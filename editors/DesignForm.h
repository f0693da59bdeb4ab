// The message-side design editor (文面印刷).
#pragma once

#include "editors/EditorWindow.h"

namespace qv {

class TDesignForm final : public TEditorWindow {
    Q_OBJECT
public:
    explicit TDesignForm(EditorServices services = {});

    // The sender block's items from the sender table.
    void FillSenderBlock();

protected:
    bool ChoosePaper(std::function<void()>& apply) override;
};

}  // namespace qv
