// The editors' window at work: its actions and their rules, the settings it keeps, the layout files
// it opens and saves, and its events. The menus and bars as built are in EditorWindowBars.cpp.
#include "editors/EditorWindow.h"

#include <algorithm>
#include <initializer_list>
#include <map>
#include <string_view>
#include <stdexcept>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QStatusTipEvent>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include "app/shared/AppSubMsgBox.h"
#include "app/shared/WorkArea.h"
#include "editors/EditorActions.h"
#include "editors/EditorPopup.h"
#include "app/books/DBInfo.h"
#include "printmodel/IllustRect.h"
#include "platform/IniFile.h"
#include "printmodel/LimitedScrollBox.h"
#include "platform/MessageBoxService.h"
#include "app/widgets/PaintPanel.h"
#include "editors/PictureCommands.h"
#include "editors/ProgramDialogs.h"
#include "editors/ProgramServices.h"
#include "printmodel/PrtInfo.h"
#include "platform/QtText.h"
#include "printdialogs/SenderData.h"
#include "app/settings/Settings.h"
#include "platform/text/SjisLiteral.h"
#include "platform/WaitCursor.h"
#include "editors/ObjectCommands.h"
#include "app/listwindow/AdrsList.h"
#include "printdialogs/LytPrt.h"
#include "editors/PrintCommands.h"
#include "editors/EditorCanvas.h"
#include "editors/CanvasEditing.h"
#include "editors/EditingInstall.h"
#include "app/shared/FormNames.h"

namespace qv {

namespace {

namespace fs = std::filesystem;

using ::qv::forms::U;

// "Short|Long": the short part is the tool tip, the long part goes to the status bar.
void SetHint(QAction* action, const QString& hint) {
    // Splits at the first bar: "Open|Opens a layout" gives the tip "Open" and the status text
    // "Opens a layout". Without a bar both get the whole text.
    const int bar = hint.indexOf(u'|');
    action->setToolTip(bar < 0 ? hint : hint.left(bar));
    action->setStatusTip(bar < 0 ? hint : hint.mid(bar + 1));
}

// What each editor calls the thing it edits in its hints: "宛名", "ラベル", "名刺"; the design
// editor speaks of its design.
struct HintWords {
    // FileHints fills these by position, so a change of their order has to be made in both of its
    // lists too.
    QString newHint, openHint, closeHint, saveHint, saveAsHint, printHint, exitHint;
};
HintWords FileHints(EditorIdentity id, const QString& title) {
    if (id.kind == EditorKind::Design)
        return {U("新規作成|新しく文面のデザインを作成します"), U("開く|保存された文面デザインを開きます"),
                U("現在開いている文面デザインを閉じます"), U("上書き保存|編集中の文面デザインを保存します"),
                U("編集中の文面デザインに名前を付けて保存します"),
                U("印刷|表示中の文面デザインでアドレス帳データを印刷します"), U("印刷の終了|") + title + U("を終了します")};
    const QString w = id.kind == EditorKind::Address ? U("宛名") : id.IsCard() ? U("名刺") : U("ラベル");
    return {U("新規作成|新しく") + w + U("のレイアウトを作成します"),
            U("開く|保存された") + w + U("レイアウトを開きます"),
            U("現在開いている") + w + U("レイアウトを閉じます"),
            U("上書き保存|編集中の") + w + U("レイアウトを保存します"),
            U("編集中の") + w + U("レイアウトに名前を付けて保存します"),
            U("印刷|表示中の") + w + U("レイアウトでアドレス帳データを印刷します"),
            U("印刷の終了|") + title + U("を終了します")};
}

// The file name without folder and last extension, in CP932 as the captions and the dialogs take
// it.
std::string TitleOf(const fs::path& file) { return ToCp932(QString::fromStdString(file.stem().string())); }

}  // namespace

TEditorWindow::TEditorWindow(EditorKind kind, EditorServices services)
    : QMainWindow(nullptr), doc_(kind), services_(std::move(services)) {
    // Dialogs handed in through the services are used but not owned. Without them the window makes
    // its own and keeps them in ownedDialogs_ for as long as it lives.
    dialogs_ = services_.dialogs;
    if (!dialogs_) {
        // The address list is looked up each time rows are asked for, not once here, so a list
        // that is loaded or gone later is taken into account.
        ownedDialogs_ = std::make_unique<ProgramDialogs>(
            this, [] { return AddressList ? MakeLayoutPrintRows(*AddressList) : nullptr; }, DMQuvarn215);
        dialogs_ = ownedDialogs_.get();
    }
    doc_.MessageOwner = this;
    doc_.Caption = doc_.EditorTitle();
    doc_.LayoutReady = false;

    // The picture masks the picture objects offer, as far as the program folder has them.
    const fs::path folder = services_.programFolder.empty() ? fs::path(G().gExePath) : services_.programFolder;
    for (int n = 1; n <= 13; ++n) {
        // Builds the names Itm01.emf to Itm13.emf. A missing file is skipped, and the error code
        // keeps the check from throwing.
        const fs::path mask = folder / "Common" / "Mask" / ((n < 10 ? "Itm0" : "Itm") + std::to_string(n) + ".emf");
        std::error_code ec;
        if (fs::is_regular_file(mask, ec)) AddIllustMaskFile(mask);
    }

    // The enabling rules follow the events of every control of the window, as the idle
    // updates of the actions do.
    qApp->installEventFilter(this);
    // Actions come before everything that looks them up by name: SetCommand silently ignores a
    // name without an action, so a command hooked earlier would be lost.
    BuildActions();
    BuildMenus();
    BuildToolBars();
    BuildStatusBar();
    SetTitleCaption();
    setProperty("helpContext", HelpContext());
    InstallObjectCommands(*this, *dialogs_);
    InstallPrinting(*this);
    if (services_.files) services_.files->LoadObjectDefaults(doc_);
    InstallCanvas(*this);
    InstallEditing(*this);
    InstallCanvasEditing(*this);
    InstallPictureCommands(*this);
}

// closeEvent clears the masks too; doing it here covers a window destroyed without being closed.
TEditorWindow::~TEditorWindow() { ClearIllustMaskFiles(); }

// Finds the action by the object name BuildActions gave it. The result is null when this editor
// does not have that action.
QAction* TEditorWindow::Action(const char* name) const { return findChild<QAction*>(QString::fromLatin1(name)); }

fs::path TEditorWindow::SettingsFile() const {
    return services_.settingsFile.empty() ? SettingsFilePath() : services_.settingsFile;
}

void TEditorWindow::BuildActions() {
    const EditorIdentity id = Identity();
    std::map<std::string, QActionGroup*> groups;
    for (const EditorActionDef& def : EditorActionDefs()) {
        if (!EditorHasAction(def, id)) continue;
        auto* a = new QAction(U(def.caption), this);
        a->setObjectName(QString::fromLatin1(def.name));
        if (*def.shortcut) a->setShortcut(QKeySequence(QString::fromLatin1(def.shortcut)));
        if (*def.hint) SetHint(a, U(def.hint));
        a->setData(def.tag);
        switch (def.style) {
        // A command stays disabled until SetCommand gives it something to do, so an action nobody
        // has hooked cannot be chosen.
        case ActionStyle::Command: a->setEnabled(false); break;
        case ActionStyle::Check: a->setCheckable(true); break;
        case ActionStyle::Radio: {
            // The reference points into the map, so a group made here is found again by the next
            // action of the same name. The group makes its actions exclusive, and the one with tag
            // 0 starts checked.
            QActionGroup*& group = groups[def.group];
            if (!group) group = new QActionGroup(this);
            a->setCheckable(true);
            a->setChecked(def.tag == 0);
            group->addAction(a);
            break;
        }
        case ActionStyle::Parent: break;
        }
        // Shortcuts work while the menu bar is hidden and in every child of the window.
        addAction(a);
    }
    // Starting values only; LoadSettings later replaces the tool bar and menu choices with the
    // stored ones. These lookups are not tested for null, so every editor must have the three
    // actions.
    Action("actPrintRange")->setChecked(true);
    Action("mmiToolBar")->setChecked(true);
    Action("mmiShowMenu")->setChecked(true);

    // The first member is what the command does, the second its enabling rule. Members left empty
    // leave that side of the action alone.
    SetCommand("actNew", {[this] { NewLayout(); }, [this] { return doc_.FileCommandsEnabled(); }, {}, {}});
    SetCommand("actOpen",
               {[this] { OpenLayout(); }, [this] { return doc_.FileCommandsEnabled() && services_.files; }, {}, {}});
    SetCommand("actClose", {[this] { CloseLayout(); }, [this] { return doc_.LayoutReady; }, {}, {}});
    SetCommand("actSave", {[this] { SaveLayout(); },
                           [this] {
                               // Saving is offered for changes, and also for an unchanged layout
                               // that has no file yet.
                               return services_.files &&
                                      (doc_.Modified || (doc_.LayoutReady && doc_.FileName.empty()));
                           },
                           {},
                           {}});
    SetCommand("actSaveAs", {[this] { SaveLayoutAs(); }, [this] { return doc_.LayoutReady && services_.files; }, {}, {}});
    SetCommand("actExit", {[this] { close(); }, {}, {}, {}});
    // Nothing runs for the entry itself; the items of its sub-menu open the files.
    SetCommand("actRecent", {{}, [this] { return !doc_.RecentFiles.empty(); }, {}, {}});

    connect(Action("mmiToolBar"), &QAction::toggled, this, [this](bool on) {
        // The connection is made before BuildToolBars runs, so the panel may not exist yet.
        if (pnlToolBar_) pnlToolBar_->setVisible(on);
    });

    // Esc leaves the editor.
    auto* esc = new QAction(this);
    esc->setObjectName("actEscape");
    esc->setShortcut(QKeySequence(Qt::Key_Escape));
    // Goes through close(), so closeEvent still asks about unsaved changes.
    connect(esc, &QAction::triggered, this, &QWidget::close);
    addAction(esc);

    ApplyFileHints();
}

// Hooks a command to an action or replaces the one already there. Each action has one entry in
// commands_, and its connection is kept so that it can be undone.
void TEditorWindow::SetCommand(const char* name, EditorCommand command) {
    QAction* action = Action(name);
    if (!action) return;
    auto it = std::find_if(commands_.begin(), commands_.end(), [action](const HookedCommand& c) { return c.action == action; });
    if (it == commands_.end()) it = commands_.insert(commands_.end(), HookedCommand{action, {}, {}});
    // Without this a replaced command would still run beside the new one. For a new entry the
    // connection is empty and nothing happens.
    disconnect(it->connection);
    it->command = std::move(command);
    if (it->command.run) {
        // The connection holds its own copy, so it does not depend on an entry of commands_ that
        // may be moved or replaced.
        auto run = it->command.run;
        // The enabling rules run again once the command is over (a dialog it showed included).
        it->connection = connect(action, &QAction::triggered, this, [this, run] {
            run();
            ScheduleUpdate();
        });
    }
    // Without a rule nothing would ever lift the disabled state BuildActions set, so the action is
    // enabled here once.
    if (!it->command.enabled) action->setEnabled(true);
    ApplyCommandRules();
}

// Asks every hooked rule again and applies the answers. The rules run often, after clicks, keys
// and commands, so they should be quick and change nothing.
void TEditorWindow::ApplyCommandRules() {
    for (const HookedCommand& c : commands_) {
        if (c.command.enabled) c.action->setEnabled(c.command.enabled());
        if (c.command.checked) {
            c.action->setCheckable(true);
            // Setting the check emits toggled but not triggered, so the command itself does not
            // run from here.
            c.action->setChecked(c.command.checked());
        }
        if (c.command.visible) c.action->setVisible(c.command.visible());
    }
}

int TEditorWindow::CurrentObjectKind() const {
    const TDrawRect* current = doc_.CurrentObject();
    return current ? static_cast<int>(current->GetKind()) : static_cast<int>(kNoCurrentObject);
}

// Replaces the general hints of the action table with ones naming what this editor edits. Prepare
// calls it again, because the label editor's mode can change the words.
void TEditorWindow::ApplyFileHints() {
    const HintWords h = FileHints(Identity(), FromCp932(doc_.EditorTitle()));
    SetHint(Action("actNew"), h.newHint);
    SetHint(Action("actOpen"), h.openHint);
    SetHint(Action("actClose"), h.closeHint);
    SetHint(Action("actSave"), h.saveHint);
    SetHint(Action("actSaveAs"), h.saveAsHint);
    SetHint(Action("actPrint"), h.printHint);
    SetHint(Action("actExit"), h.exitHint);
}

void TEditorWindow::Prepare() {
    // showEvent calls this on every show, but the settings and the start state must be applied
    // only once.
    if (prepared_) return;
    prepared_ = true;
    // Comes first because Identity() chooses the title, the minimum size and the sections of the
    // settings file read below.
    PrepareDocument();
    // Hints and title follow the mode the label editor has been given by now.
    ApplyFileHints();
    doc_.Caption = doc_.EditorTitle();
    SetTitleCaption();
    // Set before LoadSettings, so the stored size is applied with the minimum already in force.
    setMinimumSize(MinClientWidth(Identity()), kMinClientHeight);
    LoadSettings();
}

void TEditorWindow::LoadSettings() {
    const IniFile ini(SettingsFile());
    const EditorIdentity id = Identity();
    const char* section = SettingsSection(id);

    QScreen* screen = QGuiApplication::primaryScreen();
    // The work area comes from the services if they give one, else from the primary screen, else a
    // fixed 1024 x 768.
    const QRect work = services_.workArea ? services_.workArea()
                                          : (screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768));
    const double dpi = screen ? screen->logicalDotsPerInch() : 96.0;
    const WindowPlacement place = PlaceEditorWindow(ReadGeometry(ini, section), id, work, dpi, ToolRowWidth());
    resize(place.clientSize);
    move(place.pos);
    // Maximized only after the normal size and place are set, so restoring the window returns to
    // them.
    if (ini.ReadBool(section, "Max", false)) setWindowState(windowState() | Qt::WindowMaximized);

    doc_.RecentFiles = ReadHistory(ini, section, PrintDataFolder(EditorDataKind(id)));

    const char* view = ViewSection(id);
    const bool toolBar = ini.ReadBool(view, "ToolBar", true);
    Action("mmiToolBar")->setChecked(toolBar);
    // setChecked signals only a change of state. The action is already checked, so a stored "true"
    // would emit nothing; the panel is therefore set directly.
    pnlToolBar_->setVisible(toolBar);
    Action("mmiShowMenu")->setChecked(ini.ReadBool(view, "Menu", true));

    const bool printer = services_.hasPrinter ? services_.hasPrinter() : ProgramPrinter().HasPrinter();
    // Without a printer PrinterInfo stays null, which SaveSettings tests before saving it.
    if (printer) doc_.PrinterInfo = std::make_unique<TPrinterInfo>(fs::path(G().gUserPath) / PrinterSettingsFile(id));

    // The default sender is shared by the program: it is read only while it is still 0, so an
    // editor opened later keeps a value already set. The design editor does not read it.
    if (id.kind != EditorKind::Design && gDefaultSender == 0)
        gDefaultSender = ReadSenderIni(fs::path(G().gDataPath) / kSenderIniName).Default;
    // Readers registered by other parts of the editor run last, when the window's own settings are
    // in place.
    for (const auto& read : SettingsReaders) read(ini);
}

void TEditorWindow::SaveSettings() {
    // Written once at most, and not at all for a window that was never prepared, since it has
    // loaded no settings and would overwrite the stored ones with its initial state.
    if (settingsSaved_ || !prepared_) return;
    settingsSaved_ = true;
    // Read afresh: the setting dialogs and the other windows may have written meanwhile.
    IniFile ini(SettingsFile());
    const EditorIdentity id = Identity();
    const char* section = SettingsSection(id);
    const bool max = isMaximized();
    const QRect normal = max ? normalGeometry() : geometry();
    const QPoint frameOffset = geometry().topLeft() - frameGeometry().topLeft();
    // The normal geometry leaves out the window frame while the stored position includes it, so
    // the frame's offset is taken off. With an offset of (8, 31) a normal position of (208, 231)
    // is stored as (200, 200).
    const QPoint pos = max ? normal.topLeft() - frameOffset : frameGeometry().topLeft();
    QScreen* screen = QGuiApplication::primaryScreen();
    WriteGeometry(ini, section, pos, ChosenSize(*this, normal.size()), max, screen ? screen->logicalDotsPerInch() : 96.0);
    WriteHistory(ini, section, doc_.RecentFiles);
    const char* view = ViewSection(id);
    ini.WriteBool(view, "ToolBar", Action("mmiToolBar")->isChecked());
    ini.WriteBool(view, "Menu", Action("mmiShowMenu")->isChecked());
    if (doc_.PrinterInfo) {
        try {
            doc_.PrinterInfo->Save();
        } catch (const std::runtime_error& e) {
            // A failure here is reported and the remaining settings are still written.
            ShowMsgBoxPos(this, e.what(), "", MB_OK | MB_ICONERROR);
        }
    }
    for (const auto& write : SettingsWriters) write(ini);
    // The result is only reported: a failed write does not keep the window from closing.
    if (!ini.UpdateFile()) ShowSaveFailed(this, ini.FileName());
}

void TEditorWindow::SetTitleCaption() { setWindowTitle(FromCp932(doc_.Caption)); }

// True means the caller may drop the current layout: it was unchanged, has been saved, or the user
// gave up the changes. Callers must stop on false and leave everything as it is.
bool TEditorWindow::QuerySave() {
    if (!doc_.Modified) return true;
    // A minimized window is brought back first, so the user sees which layout the question is
    // about.
    if (isMinimized()) showNormal();
    const SavePromptTexts texts = SavePrompts(Identity());
    const int answer = ShowMsgBoxPos(this, text::Sjis(texts.ask), "", MB_YESNOCANCEL | MB_ICONQUESTION);
    // Any answer other than yes or no, such as a closed box, counts as cancel.
    if (answer == IDCANCEL || (answer != IDYES && answer != IDNO)) return false;
    if (answer == IDYES) {
        SaveLayout();
        // SaveLayout returns nothing, so the flag tells the outcome: it is still set after a
        // failed write or a cancelled name dialog, and then the layout must not be dropped.
        return !doc_.Modified;
    }
    // Giving up changes is asked a second time with No as the default button; the text depends on
    // whether the layout has a file to go back to.
    const std::string& again = doc_.FileName.empty() ? texts.discardNew : texts.revertNamed;
    if (ShowMsgBoxPos(this, text::Sjis(again), "", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES) return false;
    // Cleared so that a second call for the same layout does not ask again.
    doc_.Modified = false;
    return true;
}

void TEditorWindow::ResetView() {
    // The paper panel and the scroll position belong to the canvas; emptying the document is what
    // the window itself owes.
    doc_.ClearLayout();
    doc_.LayoutReady = false;
}

// The paper is chosen first but only kept in apply. Nothing of the open layout changes until the
// user has also answered QuerySave, so cancelling at either step leaves it intact.
void TEditorWindow::NewLayout() {
    if (!doc_.FileCommandsEnabled()) return;
    std::function<void()> apply;
    if (!ChoosePaper(apply)) return;
    // Redraws at once what the closed dialog covered, before the next question appears.
    repaint();
    if (!QuerySave()) return;
    WaitCursor wait;
    ResetView();
    doc_.FileName.clear();
    // Has to precede InitNewLayout, which lays out the document on the paper now in place.
    if (apply) apply();
    doc_.InitNewLayout();
    // A new layout counts as changed from the start, so closing it asks whether to save.
    doc_.Modified = true;
    SetTitleCaption();
    UpdateActions();
}

void TEditorWindow::OpenLayout() {
    if (!services_.files || !doc_.FileCommandsEnabled()) return;
    auto dialog = dialogs_->OpenDialog();
    dialog->SetFileKind(EditorMenuKind(Identity()));
    if (doc_.Kind() == EditorKind::Address) dialog->SetPaperKind(doc_.PaperFormat.Kind);
    dialog->SetCurrentTitle(doc_.FileName.empty() ? std::string() : TitleOf(doc_.FileName));
    const int result = dialog->Execute();
    // Taken over even when the dialog is cancelled, since files may have changed while it was
    // open; UpdateActions then rebuilds the recent menu.
    doc_.FilesChanged = dialog->FilesChanged();
    if (result != kModalOk) return;
    const std::string title = dialog->GetTitle();
    dialog.reset();
    // Asked only after a file has been chosen, so a cancelled dialog does not bother the user with
    // it.
    if (!QuerySave()) return;
    OpenTitle(title);
}

// Gives the full path for a title, or nothing when it is empty or holds a forbidden character;
// only the second case shows a message.
std::optional<fs::path> TEditorWindow::TitlePath(const std::string& cp932Title) {
    if (cp932Title.empty()) return std::nullopt;
    // The dialogs refuse these characters already; the title is checked again because it becomes
    // part of a path here.
    if (HasForbiddenTitleChar(cp932Title)) {
        ShowMsgBoxPos(this, ForbiddenTitleCharsMessage(), "", MB_OK | MB_ICONEXCLAMATION);
        return std::nullopt;
    }
    return PrintDataPath(EditorDataKind(Identity()), cp932Title);
}

// Does not ask about unsaved changes itself: OpenLayout and OpenRecent call QuerySave first, and
// the start menu comes up before any layout is open.
void TEditorWindow::OpenTitle(const std::string& cp932Title) {
    if (!services_.files) return;
    const std::optional<fs::path> file = TitlePath(cp932Title);
    if (!file) return;
    WaitCursor wait;
    // The old layout is gone from here on, so a failed reading cannot return to it; the else
    // branch below leaves a closed document without a name.
    ResetView();
    // A paper change that follows the reading (its paper is gone) leaves the document modified
    // and titled as changed.
    doc_.Modified = false;
    if (services_.files->LoadFromFile(doc_, *file)) {
        doc_.FileName = *file;
        // The file goes to the front and its older entry is removed after that. The list's length
        // is cut later, in RebuildRecentMenu.
        doc_.RecentFiles.insert(doc_.RecentFiles.begin(), *file);
        DedupeRecentFiles(doc_.RecentFiles);
        if (!doc_.Modified) doc_.Caption = doc_.EditorTitle() + " - " + TitleOf(*file);
    } else {
        doc_.CloseDocument();
        doc_.FileName.clear();
    }
    SetTitleCaption();
    UpdateActions();
}

void TEditorWindow::CloseLayout() {
    // While the preview is shown this closes the preview, which arrives with the print preview.
    if (doc_.State() == DocumentState::Preview) return;
    if (!QuerySave()) return;
    doc_.CloseDocument();
    // Without a name the next Save goes to SaveLayoutAs and cannot overwrite the file just closed.
    doc_.FileName.clear();
    SetTitleCaption();
    UpdateActions();
}

// Saves under the present name, or asks for one when there is none. The modified flag is cleared
// only after a successful write, which is what QuerySave relies on.
void TEditorWindow::SaveLayout() {
    if (!doc_.FileCommandsEnabled()) return;
    if (doc_.FileName.empty() || !services_.files) {
        SaveLayoutAs();
        return;
    }
    if (services_.files->SaveToFile(doc_, doc_.FileName, false)) {
        doc_.Modified = false;
        doc_.Caption = doc_.EditorTitle() + " - " + TitleOf(doc_.FileName);
        SetTitleCaption();
    }
    UpdateActions();
}

// Asks for a title and saves under it. Name, recent list and caption change only after the file is
// written, and every early return leaves Modified as it was.
void TEditorWindow::SaveLayoutAs() {
    if (!services_.files || !doc_.FileCommandsEnabled()) return;
    auto dialog = dialogs_->SaveDialog();
    dialog->SetFileKind(EditorMenuKind(Identity()));
    if (doc_.Kind() == EditorKind::Address) dialog->SetPaperKind(doc_.PaperFormat.Kind);
    dialog->SetCurrentTitle(doc_.FileName.empty() ? std::string() : TitleOf(doc_.FileName));
    const int result = dialog->Execute();
    doc_.FilesChanged = dialog->FilesChanged();
    if (result != kModalOk) return;
    const std::string title = dialog->GetTitle();
    dialog.reset();
    const std::optional<fs::path> file = TitlePath(title);
    if (!file) return;
    // A failed write leaves the name, the modified flag and the title as they were.
    if (!services_.files->SaveToFile(doc_, *file, true)) return;
    doc_.FileName = *file;
    doc_.RecentFiles.insert(doc_.RecentFiles.begin(), *file);
    DedupeRecentFiles(doc_.RecentFiles);
    doc_.Modified = false;
    doc_.Caption = doc_.EditorTitle() + " - " + TitleOf(*file);
    SetTitleCaption();
    UpdateActions();
}

// Offers new (0), open (1) or the last file (2). When the menu is switched off, the choice worked
// out here is carried out directly.
void TEditorWindow::ShowStartMenu() {
    std::uint8_t choice = 0;
    std::error_code ec;
    // The last file is proposed only if it still exists; otherwise a new layout is.
    if (services_.files && !doc_.RecentFiles.empty() && fs::exists(doc_.RecentFiles.front(), ec)) choice = 2;
    if (Action("mmiShowMenu")->isChecked()) {
        auto dialog = dialogs_->PrintMenuDialog();
        dialog->SetKind(EditorMenuKind(Identity()));
        dialog->SetChoice(choice);
        // Cancelling leaves the editor empty and does not take over the dialog's show-menu box.
        if (dialog->Execute() != kModalOk) return;
        choice = dialog->GetChoice();
        Action("mmiShowMenu")->setChecked(dialog->GetShowMenu());
    }
    repaint();
    switch (choice) {
    case 0: NewLayout(); break;
    case 1: OpenLayout(); break;
    case 2:
        if (!doc_.RecentFiles.empty()) OpenTitle(TitleOf(doc_.RecentFiles.front()));
        break;
    default: break;
    }
}

void TEditorWindow::OpenRecent(std::size_t index) {
    if (index >= doc_.RecentFiles.size()) return;
    // A copy, not a reference: saving under a new name in QuerySave inserts into the list and
    // would leave a reference pointing at another entry or at freed memory.
    const fs::path file = doc_.RecentFiles[index];
    // The open file itself: nothing to do.
    if (!doc_.FileName.empty() && SamePath(file, doc_.FileName)) return;
    if (!QuerySave()) return;
    // Only the title is passed on; TitlePath builds the path again in the print-data folder.
    OpenTitle(TitleOf(file));
}

void TEditorWindow::RebuildRecentMenu() {
    DedupeRecentFiles(doc_.RecentFiles);
    // The cut comes after removing duplicates, so repeated entries do not push out other files.
    if (doc_.RecentFiles.size() > kMaxRecentFiles) doc_.RecentFiles.resize(kMaxRecentFiles);
    mmiRecent_->clear();
    const QString hint = U(RecentItemHint(Identity()));
    for (std::size_t i = 0; i < doc_.RecentFiles.size(); ++i) {
        const fs::path& file = doc_.RecentFiles[i];
        QAction* item = mmiRecent_->addAction(QString::fromStdString(RecentItemCaption(i, file)));
        item->setStatusTip(hint);
        std::error_code ec;
        // A file that is gone stays in the menu but cannot be chosen.
        item->setEnabled(services_.files && fs::exists(file, ec));
        connect(item, &QAction::triggered, this, [this, i] { OpenRecent(i); });
    }
    // Records the shown count and clears FilesChanged, the two things UpdateActions tests, so the
    // menu is not rebuilt on every update.
    recentShown_ = doc_.RecentFiles.size();
    doc_.FilesChanged = false;
}

void TEditorWindow::UpdateActions() {
    if (recentShown_ != doc_.RecentFiles.size() || doc_.FilesChanged) RebuildRecentMenu();
    // Runs before the button below, which copies the state of the action bound to the current
    // object's kind and would otherwise show the previous state.
    ApplyCommandRules();
    if (viewSetButton_) {
        const char* bound = ViewSetAction(CurrentObjectKind());
        // The button is disabled when the kind has no settings command or this editor lacks the
        // action.
        QAction* a = bound ? Action(bound) : nullptr;
        viewSetButton_->setEnabled(a && a->isEnabled() && a->isVisible());
    }
}

// Gathers any number of requests into one update, which runs when control returns to the event
// loop and the event that caused it has been handled.
void TEditorWindow::ScheduleUpdate() {
    if (updateQueued_) return;
    updateQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the update, so a request made during it queues another run and is not
        // lost.
        updateQueued_ = false;
        UpdateActions();
    });
}

int TEditorWindow::ToolRowWidth() const {
    // The main row holds the view tool bar in its spacer; the command row its small buttons.
    const int mainRow = mainToolBar_->sizeHint().width() + viewToolBar_->sizeHint().width();
    // The wider of the two rows counts: 600 + 200 against 640 gives 800.
    return std::max(mainRow, commandToolBar_->sizeHint().width());
}

void TEditorWindow::LayoutToolBars() {
    // Resize events can arrive before the bars are built.
    if (!pnlSpacer_ || !viewToolBar_) return;
    const QSize need = viewToolBar_->sizeHint();
    // Aligns the view bar to the right of the spacer. In a spacer of 300 a bar of 220 starts at
    // 80; in one of 200 the result is -20 and the bar is hidden, so it does not cover its
    // neighbours.
    const int left = pnlSpacer_->width() - need.width();
    viewToolBar_->setGeometry(left, std::max(0, (pnlSpacer_->height() - need.height()) / 2), need.width(),
                              need.height());
    viewToolBar_->setVisible(left >= 0);
}

bool TEditorWindow::eventFilter(QObject* watched, QEvent* e) {
    if (watched == pnlSpacer_ && (e->type() == QEvent::Resize || e->type() == QEvent::Show)) LayoutToolBars();
    // A click or a key in any of the window's controls may change what the commands can do.
    if (e->type() == QEvent::MouseButtonRelease || e->type() == QEvent::KeyRelease) {
        // Events of other windows are left out here. The update is only queued, because the
        // control itself has not handled the event yet.
        if (auto* w = qobject_cast<QWidget*>(watched); w && w->window() == this) ScheduleUpdate();
    }
    // The event is always passed on, so watching does not change how the controls behave.
    return QMainWindow::eventFilter(watched, e);
}

void TEditorWindow::showEvent(QShowEvent* e) {
    // Runs before the base class handles the show event, so the stored size and place are set
    // first; the tool bars are laid out afterwards.
    Prepare();
    QMainWindow::showEvent(e);
    LayoutToolBars();
    UpdateActions();
    if (!shownOnce_) {
        shownOnce_ = true;
        // Queued so that showEvent returns before the modal menu opens, and the window can appear
        // behind it. It comes with the first show only.
        QMetaObject::invokeMethod(this, [this] { ShowStartMenu(); }, Qt::QueuedConnection);
    }
}

void TEditorWindow::closeEvent(QCloseEvent* e) {
    // Refusing the event keeps the window open, with its settings not yet written.
    if (!QuerySave()) {
        e->ignore();
        return;
    }
    // The order matters: SaveSettings still needs PrinterInfo, and the object defaults are saved
    // before the layout is cleared.
    SaveSettings();
    doc_.PrinterInfo.reset();
    if (services_.files) services_.files->SaveObjectDefaults(doc_);
    doc_.ClearLayout();
    ClearIllustMaskFiles();
    e->accept();
}

void TEditorWindow::resizeEvent(QResizeEvent* e) {
    QMainWindow::resizeEvent(e);
    LayoutToolBars();
}

bool TEditorWindow::event(QEvent* e) {
    switch (e->type()) {
    case QEvent::StatusTip: {
        // Panel 0 shows the long hint, or nothing when it is blank.
        const QString tip = static_cast<QStatusTipEvent*>(e)->tip().trimmed();
        statusHint_->setText(tip);
        // Reported as handled, so the main window does not also show the tip in its own way.
        return true;
    }
    case QEvent::WindowActivate:
        // A modal dialog of the program stays in front of the editor the user clicked.
        if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != this && !isAncestorOf(modal)) {
            modal->raise();
            modal->activateWindow();
            // Ends the handling here: the dialog has been brought forward, and no update is queued
            // for this window.
            return true;
        }
        ScheduleUpdate();
        break;
    case QEvent::MouseButtonRelease:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
        ScheduleUpdate();
        break;
    default: break;
    }
    return QMainWindow::event(e);
}

}  // namespace qv
