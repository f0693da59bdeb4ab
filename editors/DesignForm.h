// The message-side design editor (文面印刷).
#pragma once

#include "EditorWindow.h"

namespace qv {

class TDesignForm final : public TEditorWindow {
    Q_OBJECT
public:
    explicit TDesignForm(EditorServices services = {});

protected:
    bool ChoosePaper(std::function<void()>& apply) override;
};

}  // namespace qv
