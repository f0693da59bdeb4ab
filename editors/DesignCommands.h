// The message-side design editor's own commands: the background chosen and cleared, the sender
// block added, the sender chosen in the sender editor, the block's display settings (carried on to
// the selected pictures and texts), its whole-block and item-by-item handling, its standard
// arrangement, and the fill of the block from the sender table. Each works on the document and the
// dialogs; every recorded command leaves one undo step.
#pragma once

#include <functional>

#include "printdialogs/core/EditorContracts.h"
#include "editors/NewObjectPlacement.h"
#include "editors/document/PrintDocument.h"
#include "editors/SenderBlockFill.h"

namespace qv {

class TDesignForm;

// What the design editor's commands reach outside the document. Unset members do nothing (no
// sender table, no list window, no grid).
struct DesignCommandServices {
    IEditorTable* senderTable = nullptr;
    IEditorAddressList* list = nullptr;
    TelHyphenFn telHyphen;
    std::function<GridSnap()> grid;
    // The frame-choice list shows this entry of PrintDocument::ViewRectList.
    std::function<void(int)> chooseViewRect;
    std::function<void()> repaint;
    std::function<void()> captionChanged;
    // The check mark of 各情報を個別に配置 (set from the block's handling by the update rule too).
    std::function<void(bool)> senderLayoutChecked;
};

class DesignCommands {
public:
    DesignCommands(PrintDocument& doc, IEditorDialogs& dialogs, DesignCommandServices services = {});

    void BackImage();
    void BackClear();
    // Adds the sender block; enabled with a design, at least one sender and no block yet.
    void Sender();
    bool SenderEnabled() const;
    void SenderEdit();
    // The display settings of the block (the current object).
    void SenderSet();
    // Whole block or item by item; checked while item by item.
    void SenderLayout();
    bool SenderLayoutChecked() const;
    void SenderDef();
    bool SenderCurrent() const;

    // The block's items from the sender table.
    void FillSenderBlock();
    // The settings dialog's preview of the sender row senderRecNo.
    void FillPreview(TSenderRect& block, std::int32_t senderRecNo, const TDataFormSetting& format);

private:
    void NewGroup(std::uint8_t kind);
    void StoreSelection(int state);
    int ZIndex(const TDrawRect* object) const;
    int Record(const TDrawRect& object, int listIndex);
    void MarkModified();
    void Repaint();
    // DefaultSender takes the block's attributes, with the default frame and upright.
    void BlockToDefault(const TSenderRect& block);

    PrintDocument& doc_;
    IEditorDialogs& dialogs_;
    DesignCommandServices services_;
};

// A new block's start rectangle by its writing direction (layout units).
inline constexpr TRect kNewHorizontalSenderRect{50, 50, 275, 200};
inline constexpr TRect kNewVerticalSenderRect{50, 50, 200, 275};

// Hooks the commands up to the design editor's actions and makes FillSenderBlock its refill.
void InstallDesignCommands(TDesignForm& window);
// The same with the services given (tests).
DesignCommands& InstallDesignCommands(TDesignForm& window, DesignCommandServices services);
// The window's commands; nullptr before InstallDesignCommands.
DesignCommands* DesignCommandsOf(TDesignForm& window);

}  // namespace qv
