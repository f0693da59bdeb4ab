/*
 * Binds the editing commands to an editor window by action name. InstallEditing installs undo
 * replay on the window's document, then wraps each operation so that running it changes the
 * document and afterwards refreshes the card, the caption and the command states. Tables pair
 * action names with the variant of the operation they run. The names must match those of the
 * editor's action table, as the binding goes by string.
 */
#include "editors/EditingInstall.h"

#include <QWidget>

#include "editors/Arrange.h"
#include "editors/EditorClipboard.h"
#include "editors/EditorWindow.h"
#include "platform/QtText.h"
#include "editors/document/UndoReplay.h"

namespace qv {

namespace {

// After a command: the card shows the change, the caption its mark, the commands their state.
void Refresh(TEditorWindow& window) {
    // The card is looked up by its object name, and a window without one still gets its caption
    // and actions updated.
    if (auto* card = window.findChild<QWidget*>(QStringLiteral("pnlCard"))) card->update();
    window.setWindowTitle(FromCp932(window.Document().Caption));
    window.UpdateActions();
}

using DocRule = bool (*)(const PrintDocument&);

}  // namespace

void InstallEditing(TEditorWindow& window) {
    // The commands below keep references to this document and to the window, so both must outlive
    // them.
    PrintDocument& doc = window.Document();
    InstallUndoReplay(doc);

    // Builds one command from its parts. A null run leaves it without an action and a null rule
    // without an enabling test.
    auto command = [&window, &doc](const char* name, std::function<void(PrintDocument&)> run, DocRule enabled) {
        TEditorWindow::EditorCommand c;
        if (run)
            c.run = [&window, &doc, run] {
                // While a preview metafile is present the command leaves the document alone,
                // whatever its enabling rule says, and nothing is refreshed.
                if (doc.PreviewMetafile) return;
                run(doc);
                Refresh(window);
            };
        if (enabled) c.enabled = [&doc, enabled] { return enabled(doc); };
        window.SetCommand(name, std::move(c));
    };

    // Undo and redo share one function; the flag picks the direction.
    command("actUndo", [](PrintDocument& d) { UndoExecute(d, false); }, UndoEnabled);
    command("actRedo", [](PrintDocument& d) { UndoExecute(d, true); }, RedoEnabled);
    command("actCopy", [](PrintDocument& d) { CopyObjects(d); }, CopyEnabled);
    command("actPaste", [](PrintDocument& d) { PasteObjects(d); }, PasteEnabled);
    command("actDelete", [](PrintDocument& d) { DeleteObjects(d); }, DeleteEnabled);

    // The three sub-menus run nothing; their enabling covers the commands under them.
    command("actRectPos", nullptr, RectPosEnabled);
    command("actRectUnite", nullptr, RectUniteEnabled);
    command("actZOrder", nullptr, ZOrderEnabled);

    static const struct {
        const char* name;
        PaperCentre how;
    } kCentre[] = {{"actPaperCenterV", PaperCentre::Vertical},
                   {"actPaperCenterH", PaperCentre::Horizontal},
                   {"actPaperCenter", PaperCentre::Both}};
    // Each closure copies its own variant, so the commands do not depend on the loop variable.
    for (const auto& c : kCentre) command(c.name, [how = c.how](PrintDocument& d) { CentreOnPaper(d, how); }, nullptr);

    static const struct {
        const char* name;
        EqualSpacing how;
    } kEqual[] = {{"actEqualPaperH", EqualSpacing::PaperH},
                  {"actEqualPaperV", EqualSpacing::PaperV},
                  {"actEqualEndsH", EqualSpacing::EndsH},
                  {"actEqualEndsV", EqualSpacing::EndsV}};
    // Unlike the centring and aligning commands, these carry the sub-menu's rule themselves.
    for (const auto& c : kEqual) command(c.name, [how = c.how](PrintDocument& d) { SpaceEqually(d, how); }, RectUniteEnabled);

    static const struct {
        const char* name;
        AlignTo how;
    } kAlign[] = {{"actRectTop", AlignTo::Top},         {"actRectBottom", AlignTo::Bottom}, {"actRectRight", AlignTo::Right},
                  {"actRectLeft", AlignTo::Left},       {"actRectCenterV", AlignTo::CentreV}, {"actRectCenterH", AlignTo::CentreH},
                  {"actRectCenter", AlignTo::Centre},   {"actRectWidth", AlignTo::Width},   {"actRectHeight", AlignTo::Height},
                  {"actRectSize", AlignTo::Size}};
    for (const auto& c : kAlign) command(c.name, [how = c.how](PrintDocument& d) { AlignToCurrent(d, how); }, nullptr);

    static const struct {
        const char* name;
        StackMove how;
        DocRule enabled;
    } kStack[] = {{"actTop", StackMove::Front, ZOrderFrontEnabled},
                  {"actUp", StackMove::Forward, ZOrderFrontEnabled},
                  {"actDown", StackMove::Backward, ZOrderBackEnabled},
                  {"actBottom", StackMove::Back, ZOrderBackEnabled}};
    // Both upward moves share one rule and both downward moves the other.
    for (const auto& c : kStack) command(c.name, [how = c.how](PrintDocument& d) { MoveInDrawingOrder(d, how); }, c.enabled);

    command("actDefaultLayout", [](PrintDocument& d) { DefaultLayout(d); }, DefaultLayoutEnabled);
}

}  // namespace qv
