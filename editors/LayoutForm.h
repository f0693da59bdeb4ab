// The address-side layout editor (宛名印刷).
#pragma once

#include "editors/EditorWindow.h"
#include "app/listwindow/ListWindowForms.h"

namespace qv {

class TLayoutForm final : public TEditorWindow, public IPrintEditor {
    Q_OBJECT
public:
    explicit TLayoutForm(EditorServices services = {});

    // The list window's notifications refill the frames from its selected row.
    void RecordsChanged(const std::vector<std::int32_t>&) override;
    void RecordsDeleted(const std::vector<std::int32_t>&) override;
    void ListChanged() override;

    // Printing and its preview turn the layout by half a turn before and after they render.
    void TurnLayout180();

protected:
    bool ChoosePaper(std::function<void()>& apply) override;
};

}  // namespace qv
