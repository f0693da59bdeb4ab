/*
 * Builds the list of windows the tests open and holds the stage they open them on. ProgramWindows
 * joins two sources: the manual's views, cut down to one per name, and a short table of windows
 * without a picture. An entry is just a name and a maker, so no window exists until a caller runs
 * the maker with an open stage. SuiteStage must be opened before it is dereferenced, as its
 * pointer is null until Open and again after Close.
 */
#include "tests/shell/WindowCases.h"

#include <cstdlib>
#include <set>

#include "app/help/ManualViewer.h"
#include "app/listwindow/AdrsList.h"
#include "app/settings/Settings.h"
#include "app/startup/Splash.h"
#include "dictionaries/TntNMDic.h"
#include "maplinks/ExpSch.h"
#include "maplinks/ExpSel.h"
#include "maplinks/NoriSel.h"
#include "platform/printer/PrintSetupForm.h"
#include "printdialogs/PrtSave.h"
#include "printdialogs/WordEdit.h"
#include "platform/testing/TempDir.h"
#include "tests/support/TestFolders.h"
#include "tools/manual/ManualWindows.h"

namespace qv::windowcases {

namespace {

QWidget* Owned(manual::ManualStage& s) { return s.List(); }

QWidget* Made(manual::ManualStage& s, FormKind kind) { return ProgramFormFactory().Create(kind, s.List()); }

// The windows the manual has no picture of (they declare no help context of their own).
const std::vector<WindowCase>& WindowsWithoutView() {
    using S = manual::ManualStage;
    static const std::vector<WindowCase> cases = {
        {"TMarkExport", [](S& s) { return Made(s, FormKind::MarkExport); }},
        {"TVersionInfo", [](S& s) { return Made(s, FormKind::VersionInfo); }},
        {"TSplashForm", [](S&) -> QWidget* { return new TSplashForm(); }},
        {"TManualViewer", [](S&) -> QWidget* {
             // The path is read when the maker runs, not when the table is built. Nothing is put
             // between gExePath and the file name, so gExePath has to end in a separator.
             auto* v = new TManualViewer();
             v->LoadFile(G().gExePath + "Quvarn215.pdf");
             return v;
         }},
        {"TTntNameDic", [](S& s) -> QWidget* { return new TTntNameDic(Owned(s)); }},
        {"TExpertSelectStation", [](S& s) -> QWidget* { return new TExpertSelectStation(Owned(s)); }},
        {"TExpertSearchCondition", [](S& s) -> QWidget* { return new TExpertSearchCondition(Owned(s)); }},
        {"TNorikaeSelectStation", [](S& s) -> QWidget* { return new TNorikaeSelectStation(Owned(s)); }},
        {"TPrintDataSaveDialog", [](S& s) -> QWidget* { return new TPrintDataSaveDialog(Owned(s)); }},
        {"TWordEditDialog", [](S& s) -> QWidget* { return new TWordEditDialog(Owned(s)); }},
        {"TPrintSetupForm", [](S& s) -> QWidget* { return new TPrintSetupForm(Printer(), Owned(s)); }},
    };
    return cases;
}

}  // namespace

const std::vector<WindowCase>& ProgramWindows() {
    static const std::vector<WindowCase> cases = [] {
        std::vector<WindowCase> all;
        std::set<std::string> seen;
        // insert reports false for a name already seen, so the order of the views decides which
        // one stands for a class.
        for (const manual::WindowView& v : manual::WindowViews())
            if (seen.insert(v.name).second) all.push_back({v.name, v.open});
        // These are not checked against seen: a class that gains a view in the manual has to leave
        // the table, or it is listed twice.
        for (const WindowCase& c : WindowsWithoutView()) all.push_back(c);
        return all;
    }();
    return cases;
}

SuiteStage::SuiteStage() = default;
SuiteStage::~SuiteStage() { Close(); }

// Close comes before a second Open: assigning dir_ first would destroy the old folder while the
// old stage still stands in it.
void SuiteStage::Open() {
    dir_ = std::make_unique<TempDir>();
    stage_ = std::make_unique<manual::ManualStage>(dir_->path() / "stage", test_folders::Program());
}

void SuiteStage::Close() {
    // The stage's windows and files before the folder that holds them.
    stage_.reset();
    dir_.reset();
}

}  // namespace qv::windowcases
