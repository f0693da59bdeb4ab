// How to open the window(s) of each help context, for the manual's pictures and for the tests that
// tie each window to its page: one table of views, each a help context, the window's class and a
// function that makes the window over the demo data and puts it into the state in which that
// context applies (the page of a window with pages, the view of a dialog with two views). Every
// message box is answered as closing it would be.
#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <filesystem>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qv {
class TAddressList;
}

namespace qv::manual {

class ManualStage;

// Print data the stage saved as a user does: in the editor of a help context, on a paper kind (of
// the address editor's layouts), under a title.
struct StagePrintData {
    int editorContext;
    std::uint8_t paperKind;
    QString title;
};

struct WindowView {
    int context;        // the help context the window declares in this state
    const char* name;   // its class
    std::function<QWidget*(ManualStage&)> open;  // made, in its state; shown by ShowView
    // The titles the window shows in its other states (UTF-8), which the contents and the index
    // list beside the one photographed.
    std::vector<const char*> otherTitles = {};
};

// Every view, in the order of the help contexts.
const std::vector<WindowView>& WindowViews();

// The stage the windows are opened on, made afresh under root: a home of its own (HOME, the XDG
// folders, QUVARN_APPDATA and QUVARN_REGISTRY point there while the stage lives) whose data folder
// holds the demo books (a book of generated entries without My Numbers that the list window
// opens, and a second book) and the tiny sample directory as the demo disc; a program folder that
// is programFolder (papers, libraries) but for Dic/, which holds the directory's dictionaries; the
// map controls' stand-ins; the program's windows registered, the list window open, and a
// message-box double that answers every box. One at a time.
class ManualStage {
public:
    ManualStage(const std::filesystem::path& root, const std::filesystem::path& programFolder);
    ~ManualStage();
    ManualStage(const ManualStage&) = delete;
    ManualStage& operator=(const ManualStage&) = delete;

    TAddressList* List();
    // What the windows asked the program folder for (a library loaded, a program started) that was
    // not there, as the stage's paths: the pictures were taken before it was built.
    std::vector<std::string> MissingFromProgramFolder() const;
    // The print data saved for the open dialogs' views so far, in the order saved.
    const std::vector<StagePrintData>& SavedPrintData() const;
    // The windows made so far that the stage deletes after the view (an owner of a dialog).
    void Keep(QWidget* w);
    void ReleaseKept();

    struct Impl;
    std::unique_ptr<Impl> impl;
};

// The font families the stage's font lists offer: those the program draws the stored faces with.
const QStringList& StageFontFamilies();

// The home the stage's folders show as: a user's on a fresh machine.
inline constexpr const char* kUsersHome = "/home/yamada";

// How long a view paints before its picture is taken (ManualShots) and its picture checked.
inline constexpr int kShotSettleMs = 100;

// Opens view on the stage, shows it and lets it paint for settleMs (pages and previews draw in the
// background for a while; a test that reads no pixels needs none); nullptr when it could not be
// made or closed itself. Its texts show the stage's home as kUsersHome. The window is the caller's
// to close (CloseView).
QWidget* ShowView(ManualStage& stage, const WindowView& view, int settleMs = kShotSettleMs);
void CloseView(ManualStage& stage, QWidget* window);

// The texts the window shows: its title, and of its visible parts the captions, the group boxes'
// titles, the tabs, the fields' texts, the drop-downs' entries, the item views' cells (also those
// scrolled out of sight) and their headings.
std::vector<QString> VisibleTexts(QWidget& window);
// Calls edit with each of those texts and puts back what it returns when that differs.
void EditTexts(QWidget& window, const std::function<QString(const QString&)>& edit);

// The help context F1 finds in window: the property "helpContext" of the focused widget or its
// nearest parent that has one, as the program's help handler looks for it (0 when none).
int HelpContextOf(QWidget& window);

}  // namespace qv::manual
