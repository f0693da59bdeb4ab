// The window every print layout editor lives in: a parentless main window over one PrintDocument,
// with its settings, its start menu, the file commands, the save prompt, the recent-files menu, the
// tool bars and the status bar. TLayoutForm, TLabelForm and TDesignForm add what differs.
//
// The rules sit in EditorSettings and in PrintDocument; what the window adds is the order of
// things and the widgets. Reading and writing print-data files goes through IPrintDataIO; a window
// made without one keeps Open and Save disabled.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <QMainWindow>
#include <QPointer>

#include "printdialogs/core/EditorContracts.h"
#include "editors/document/EditorSettings.h"
#include "editors/document/PrintDataIO.h"
#include "editors/document/PrintDocument.h"

class QAction;
class QLabel;
class QMenu;
class QTimer;
class QToolBar;
class QToolButton;

namespace qv {

class IniFile;
struct PopupItemDef;

// What a window is made with. Unset members take the program's own.
struct EditorServices {
    // The dialogs; nullptr: the program's real dialogs, owned by the window.
    IEditorDialogs* dialogs = nullptr;
    std::shared_ptr<IPrintDataIO> files;
    // The settings file; empty: Quvarn215.ini of the per-user data folder.
    std::filesystem::path settingsFile;
    // The program folder whose Common/Mask/ holds the picture masks; empty: gExePath.
    std::filesystem::path programFolder;
    // The work area the window opens in; unset: the primary screen's.
    std::function<QRect()> workArea;
    // Whether a printer is installed; unset: the printer service's answer.
    std::function<bool()> hasPrinter;
};

class TEditorWindow : public QMainWindow {
    Q_OBJECT
public:
    ~TEditorWindow() override;

    PrintDocument& Document() { return doc_; }
    const PrintDocument& Document() const { return doc_; }
    EditorIdentity Identity() const { return {doc_.Kind(), doc_.LabelMode}; }
    int HelpContext() const { return EditorHelpContext(Identity()); }

    // Reads the window's settings and sets the window up; runs once (at creation, the label
    // editor at its first show).
    void Prepare();

    // The save prompt: true when the document may be discarded.
    bool QuerySave();

    // The file commands (also reached through the actions).
    void NewLayout();
    void OpenLayout();
    void CloseLayout();
    void SaveLayout();
    void SaveLayoutAs();
    // The start menu, as the window runs it after its first show.
    void ShowStartMenu();
    // Opens the file of a title in the editor's folder, as the open dialog and the start menu do.
    void OpenTitle(const std::string& cp932Title);
    // A click on recent-files item index.
    void OpenRecent(std::size_t index);

    // Runs every enabling rule now (the idle updater does it after events).
    void UpdateActions();
    // The view tool bar shows only when the spacer is wide enough for it.
    void LayoutToolBars();
    // The client width at which both tool rows show all their buttons.
    int ToolRowWidth() const;

    QAction* Action(const char* name) const;

    // What a command does and when it is enabled, checked and visible, as the command code hooks
    // it up; the idle updater runs the three rules. Unset rules leave that state alone; an action
    // no command was set for stays disabled.
    struct EditorCommand {
        std::function<void()> run;
        std::function<bool()> enabled;
        std::function<bool()> checked;
        std::function<bool()> visible;
    };
    void SetCommand(const char* name, EditorCommand command);

    // The kind of the current object (TDrawRectKind), or kNoCurrentObject.
    int CurrentObjectKind() const;
    // The card's pop-up menu, its items shown for the current object (the canvas calls it on a
    // right click).
    void ShowCardPopup(const QPoint& globalPos);
    QMenu* CardPopupMenu() const { return popupMenu_; }
    // Shows or hides the pop-up items for the current object and binds pmiViewSet.
    void PreparePopup();
    // The dialogs the window opens.
    IEditorDialogs& Dialogs() { return *dialogs_; }
    // Parts of the window with settings of their own: read after the window's settings, written
    // into the same file before it is saved.
    std::vector<std::function<void(const IniFile&)>> SettingsReaders;
    std::vector<std::function<void(IniFile&)>> SettingsWriters;

protected:
    TEditorWindow(EditorKind kind, EditorServices services);

    // The paper dialog of New; false when cancelled. The document's paper is set only after the
    // save prompt, so the choice is returned through apply.
    virtual bool ChoosePaper(std::function<void()>& apply) = 0;
    // Extra preparation of an editor before its settings are read.
    virtual void PrepareDocument() {}
    // Hints of the file commands; the card editor has its own.
    void ApplyFileHints();
    void SetTitleCaption();

    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

    PrintDocument doc_;
    IEditorDialogs* dialogs_ = nullptr;

private:
    // The file of a title in the editor's folder; none for an empty or refused title (a refused one
    // is told about).
    std::optional<std::filesystem::path> TitlePath(const std::string& cp932Title);
    void BuildActions();
    void BuildMenus();
    void BuildToolBars();
    void BuildStatusBar();
    void BuildPopupMenu();
    void ApplyCommandRules();
    void LoadSettings();
    void SaveSettings();
    void RebuildRecentMenu();
    void ResetView();
    void ScheduleUpdate();
    std::filesystem::path SettingsFile() const;

    EditorServices services_;
    std::unique_ptr<IEditorDialogs> ownedDialogs_;
    bool prepared_ = false;
    bool shownOnce_ = false;
    bool settingsSaved_ = false;
    bool updateQueued_ = false;
    std::size_t recentShown_ = std::size_t(-1);

    QWidget* pnlToolBar_ = nullptr;
    QToolBar* mainToolBar_ = nullptr;
    QToolBar* commandToolBar_ = nullptr;
    QWidget* pnlSpacer_ = nullptr;
    QToolBar* viewToolBar_ = nullptr;
    QMenu* mmiRecent_ = nullptr;
    QLabel* statusHint_ = nullptr;
    QLabel* statusZoom_ = nullptr;
    QMenu* popupMenu_ = nullptr;
    // The pop-up's items with the table entry each stands for.
    std::vector<std::pair<const PopupItemDef*, QAction*>> popupItems_;
    QToolButton* viewSetButton_ = nullptr;
    struct HookedCommand {
        QAction* action;
        EditorCommand command;
        QMetaObject::Connection connection;
    };
    std::vector<HookedCommand> commands_;
};

}  // namespace qv
