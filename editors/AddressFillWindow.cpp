/*
 * Binds one editor window to the objects that fill its document from the address list and the
 * sender table. InstallDataFill puts a holder with two fills under the window, then points the
 * document's hooks, the fills' callbacks and the window's commands at them. The commands thus run
 * from window to fill, and the fills call back to the canvas, the window and each other. Services
 * that aren't handed in come from ProgramDataFillServices, whose list bridge looks for the list
 * window on demand, so the editor also works while no such window exists.
 */
#include "editors/AddressFillWindow.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QPointer>

#include "app/listwindow/AdrsList.h"
#include "editors/DataModuleTable.h"
#include "editors/EditorCanvas.h"
#include "editors/EditorWindow.h"
#include "editors/ProgramServices.h"
#include "platform/QtText.h"
#include "editors/SenderFill.h"

namespace qv {

namespace {

// The list window as the editors see it: found among the top-level windows when first needed and
// again after it went away.
class ListWindowBridge final : public IEditorAddressList, public IEditorListWindows {
public:
    // Without a list window the counts read 0 and the indexes and record numbers -1, so callers
    // see an empty list instead of having to test for the window.
    int GetRecordCount() const override { return List() ? List()->GetRecordCount() : 0; }
    int GetSelCount() const override { return List() ? List()->GetSelCount() : 0; }
    bool IsSelected(int index) const override { return List() && List()->IsSelected(index); }
    int GetSelectedIndex() const override { return List() ? List()->GetSelectedIndex() : -1; }
    int GetLastSelectedIndex() const override { return List() ? List()->GetLastSelectedIndex() : -1; }
    // The range is checked here, so a stale index never reaches the list: with 3 records, index 3
    // gives -1.
    std::int32_t GetRecNo(int index) const override {
        return List() && index >= 0 && index < List()->GetRecordCount() ? List()->GetRecNo(index) : -1;
    }
    // An empty list is left alone, but the index itself is passed on unchecked.
    void SelectRow(int index, bool exclusive, bool makeVisible) override {
        if (List() && List()->GetRecordCount() > 0) List()->SelectRow(index, exclusive, makeVisible);
    }
    int GetSenderCount() const override { return List() ? List()->GetSenderCount() : 0; }
    std::string GetSenderTitle(int index) const override {
        std::string title;
        if (List()) List()->GetSenderTitle(index, title);
        return title;
    }
    std::int32_t GetSenderRecNo(int index) const override { return List() ? List()->GetSenderRecNo(index) : -1; }
    void LoadSenderList() override {
        if (List()) List()->LoadSenderList();
    }
    void SetSender(std::int32_t recNo, std::int32_t senderRecNo) override {
        if (List()) List()->SetSender(recNo, senderRecNo);
    }

    bool ListWindowExists() const override { return List() != nullptr; }
    void ShowListWindow() override { Show(List()); }
    bool EntryEditorExists() const override { return EntryEditor() != nullptr; }
    void ShowEntryEditor() override { Show(EntryEditor()); }
    void ExecuteInquiry() override {
        if (List()) List()->actInquiryExecute();
    }

private:
    // QPointer turns null when the window is destroyed, so the next call searches again instead of
    // using a dead pointer. The cache is mutable because the const getters refill it. If several
    // list windows are open, the first one found is kept.
    TAddressList* List() const {
        if (!list_)
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* l = qobject_cast<TAddressList*>(w)) {
                    list_ = l;
                    break;
                }
        return list_.data();
    }
    // The entry editor is reached through the list window's own register of windows, so without a
    // list window there is no entry editor either.
    QWidget* EntryEditor() const { return List() ? List()->Windows().Get(FormKind::DataInquiry) : nullptr; }
    static void Show(QWidget* window) {
        if (!window) return;
        // A minimized window is only restored; raising and activating are for one that is already
        // at its normal or maximized size.
        if (window->isMinimized()) {
            window->showNormal();
            return;
        }
        window->show();
        window->raise();
        window->activateWindow();
    }

    mutable QPointer<TAddressList> list_;
};

// What the program's services own, alive as long as the window that holds it.
class ProgramFillParts final : public QObject {
public:
    // Being a child of the owner is what keeps the parts alive: the services hold plain pointers
    // into this object.
    explicit ProgramFillParts(QObject* owner) : QObject(owner) { setObjectName("ProgramFillParts"); }
    ListWindowBridge bridge;
    // Both stay null when there is no data module.
    std::unique_ptr<DataModuleTable> adrs, sender;
    SystemClock clock;
};

// Keeps both fills at a fixed heap address for as long as the window lives, so the callbacks may
// hold references to them. Its object name is the key HolderOf searches by.
class DataFillHolder final : public QObject {
public:
    DataFillHolder(TEditorWindow& window, const DataFillServices& services)
        : QObject(&window), fill(window.Document(), services), sender(window.Document(), services) {
        setObjectName("DataFillHolder");
    }
    DocumentDataFill fill;
    DocumentSenderFill sender;
};

DataFillHolder* HolderOf(TEditorWindow& window) {
    return window.findChild<DataFillHolder*>("DataFillHolder", Qt::FindDirectChildrenOnly);
}

}  // namespace

// Each call makes a new set of parts under the owner. The returned struct can be copied freely,
// but its pointers end with the owner.
DataFillServices ProgramDataFillServices(QObject* owner) {
    auto* parts = new ProgramFillParts(owner);
    DataFillServices s;
    // Without the data module the table pointers in the services are null, while the list, windows
    // and clock are still set.
    if (DMQuvarn215) {
        parts->adrs = std::make_unique<DataModuleTable>(*DMQuvarn215, TDMQuvarn215::Adrs);
        parts->sender = std::make_unique<DataModuleTable>(*DMQuvarn215, TDMQuvarn215::Sender);
    }
    s.adrsTable = parts->adrs.get();
    s.senderTable = parts->sender.get();
    s.list = &parts->bridge;
    s.windows = &parts->bridge;
    s.clock = &parts->clock;
    s.folders = ProgramBarcodeFolders();
    s.telHyphen = ProgramTelHyphen();
    return s;
}

DocumentDataFill* DataFillOf(TEditorWindow& window) {
    DataFillHolder* holder = HolderOf(window);
    return holder ? &holder->fill : nullptr;
}

DocumentSenderFill* SenderFillOf(TEditorWindow& window) {
    DataFillHolder* holder = HolderOf(window);
    return holder ? &holder->sender : nullptr;
}

// A window that already has its fills keeps them, with hooks and commands untouched.
DocumentDataFill& InstallDataFill(TEditorWindow& window) {
    if (DocumentDataFill* fill = DataFillOf(window)) return *fill;
    return InstallDataFill(window, ProgramDataFillServices(&window));
}

// The old holder goes first, since HolderOf finds by name and could otherwise return the outdated
// one. References taken from an earlier call end here; the hooks and commands that captured them
// are set anew below.
DocumentDataFill& InstallDataFill(TEditorWindow& window, DataFillServices services) {
    // Another set of services replaces the fill made before.
    delete HolderOf(window);
    auto* holder = new DataFillHolder(window, services);
    DocumentDataFill& fill = holder->fill;
    DocumentSenderFill& sender = holder->sender;
    PrintDocument& doc = window.Document();
    // The design's sender block has a fill of its own.
    if (doc.Kind() != EditorKind::Design) {
        doc.Hooks.fillFrames = [&fill](PrintDocument&) { fill.FillAll(); };
        // What a print job and the preview fill entry by entry.
        doc.Hooks.fillAddressFrames = [&fill](PrintDocument&, std::int32_t recNo) { fill.FillAddressFrames(recNo); };
        doc.Hooks.fillSenderFrames = [&sender](PrintDocument&) { return sender.FillSenderFrames(); };
        doc.Hooks.senderNo = [](const PrintDocument& d) { return d.SenderNo; };
    }
    // The canvas is looked up at each call, so it may be installed after the fills or be absent.
    sender.syncViewRect = [&window] {
        if (TEditorCanvas* canvas = CanvasOf(window)) canvas->SyncViewRect();
    };
    // The card is a widget of its own: updating the window alone leaves the old entry on it.
    fill.repaint = [&window] {
        if (TEditorCanvas* canvas = CanvasOf(window)) canvas->InvalidateCard();
        window.update();
    };
    // The address fill has the sender block refilled through this callback and needs no knowledge
    // of the sender fill.
    fill.fillSender = [&sender] { sender.Refill(); };
    // This is a copy, so it has to come after fill.repaint has been set.
    sender.repaint = fill.repaint;
    sender.rebuildViewRectList = [&doc] {
        if (doc.Hooks.rebuildViewRectList) doc.Hooks.rebuildViewRectList(doc);
    };

    // The position in this array is the tag handed to Move and MoveEnabled: actFirst is 0 and
    // actLast is 3, so the order must not change.
    static constexpr const char* kMoves[] = {"actFirst", "actPrior", "actNext", "actLast"};
    for (int tag = 0; tag < 4; ++tag)
        window.SetCommand(kMoves[tag], {[&fill, tag] { fill.Move(tag); }, [&fill, tag] { return fill.MoveEnabled(tag); },
                                        {}, {}});
    // The slots hold, in order, what the command does, whether it is enabled and whether it is
    // checked; an empty slot leaves that part out.
    window.SetCommand("actEditData", {[&fill] { fill.EditData(); }, [&fill] { return fill.EditDataEnabled(); }, {}, {}});
    window.SetCommand("actAdrsList", {[&fill] { fill.FormChange(0); }, [&fill] { return fill.AdrsListEnabled(); }, {}, {}});
    window.SetCommand("actAdrsView", {[&fill] { fill.FormChange(1); }, [&fill] { return fill.AdrsViewEnabled(); }, {}, {}});

    // The design editor's sender commands belong to its sender block.
    if (doc.Kind() == EditorKind::Design) return fill;
    window.SetCommand("actSenderEdit", {[&window, &sender] { sender.SenderEdit(window.Dialogs()); },
                                        [&sender] { return sender.SenderEditEnabled(); }, {}, {}});
    if (doc.Kind() == EditorKind::Address) {
        // The action's check mark has turned before the command runs.
        QAction* action = window.Action("actSender");
        // The title is set after ShowSender so that it shows the caption as the document has it by
        // then. A missing action counts as unchecked.
        window.SetCommand("actSender", {[&window, &sender, &doc, action] {
                                            sender.ShowSender(action && action->isChecked());
                                            window.setWindowTitle(FromCp932(doc.Caption));
                                        },
                                        [&sender] { return sender.SenderEnabled(); },
                                        [&doc] { return doc.SenderChecked; }, {}});
    }
    return fill;
}

}  // namespace qv
