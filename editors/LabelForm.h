// The label editor (ラベル印刷), which becomes the business-card editor (名刺印刷) when told so
// before its first show.
#pragma once

#include "editors/EditorWindow.h"
#include "app/listwindow/ListWindowForms.h"

namespace qv {

class TLabelForm final : public TEditorWindow, public ILabelEditor {
    Q_OBJECT
public:
    explicit TLabelForm(EditorServices services = {});

    void SetCardMode(bool value) override;
    bool IsCardMode() const override { return doc_.LabelMode == kLabelModeCard; }

    // The list window's notifications refill the frames from its selected row.
    void RecordsChanged(const std::vector<std::int32_t>&) override;
    void RecordsDeleted(const std::vector<std::int32_t>&) override;
    void ListChanged() override;

protected:
    bool ChoosePaper(std::function<void()>& apply) override;
    void PrepareDocument() override;
};

}  // namespace qv
