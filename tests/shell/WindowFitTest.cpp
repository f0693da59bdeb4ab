// Every window and dialog of the program, opened at its first-start size over a fresh data folder
// on a screen whose work area is what a 1366 x 768 screen with a 40-pixel panel leaves: each must
// fit, show its texts whole, keep its tool bars' buttons in view, press OK on Enter and open on the
// screen (WindowFit.h). The list of windows is checked against the classes in the sources, so a
// new window cannot be left out unnoticed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QSplitter>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "printdialogs/core/AddInfo.h"
#include "entry/AddURL.h"
#include "app/listwindow/AdrsList.h"
#include "app/listtools/AdrsSch.h"
#include "app/books/AdrsSel.h"
#include "printdialogs/BackImageDialog.h"
#include "app/install/ChgDisc.h"
#include "entry/CpItmSet.h"
#include "printdialogs/core/CstmLbl.h"
#include "printdialogs/core/CstmLyt.h"
#include "search/CtgryLst.h"
#include "search/CtgrySch.h"
#include "printdialogs/core/DataFrm.h"
#include "editors/DesignForm.h"
#include "dictionaries/DicSch.h"
#include "printdialogs/DsnPrt.h"
#include "entry/DtInqiry.h"
#include "app/listtools/DupliSch.h"
#include "search/EItmSel.h"
#include "editors/testing/EditorDoubles.h"
#include "maplinks/ExpMain.h"
#include "maplinks/ExpSch.h"
#include "maplinks/ExpSel.h"
#include "dataexchange/FExpPw.h"
#include "printdialogs/FgrSet.h"
#include "app/books/GrpEdt.h"
#include "app/install/HDDInst.h"
#include "app/listtools/HdrSel.h"
#include "printdialogs/IlstSet.h"
#include "entry/InputLst.h"
#include "app/listtools/KeywdEdt.h"
#include "printdialogs/LPPrevw.h"
#include "editors/LabelForm.h"
#include "editors/LayoutForm.h"
#include "printdialogs/core/LblFmt.h"
#include "printdialogs/ListPrtForm.h"
#include "tests/app/ListWindowFixture.h"
#include "printdialogs/LytDtl.h"
#include "printdialogs/core/LytFmt.h"
#include "printdialogs/LytFont.h"
#include "printdialogs/LytPrt.h"
#include "app/startup/Main.h"
#include "app/help/ManualViewer.h"
#include "maplinks/MapFan.h"
#include "platform/MessageBoxService.h"
#include "printdialogs/NewDesignDialog.h"
#include "search/NmAdSch.h"
#include "maplinks/NoriMain.h"
#include "maplinks/NoriSel.h"
#include "printdialogs/paper/PaperRecords.h"
#include "platform/printer/PrintSetupForm.h"
#include "tests/shell/ProgramWindows.h"
#include "maplinks/ProAtlas.h"
#include "printdialogs/PrtMenu.h"
#include "printdialogs/PrtOpen.h"
#include "printdialogs/PrtSave.h"
#include "app/listtools/PrtctMemoEdt.h"
#include "printdialogs/QRCode.h"
#include "entry/QRMap.h"
#include "printdialogs/Sender.h"
#include "printdialogs/SenderSettingDialog.h"
#include "dataexchange/SetOrdVw.h"
#include "dataexchange/ConstIn.h"
#include "app/startup/Splash.h"
#include "search/TgtExcpt.h"
#include "dictionaries/TntNMDic.h"
#include "entry/WebSch.h"
#include "tests/shell/WindowFit.h"
#include "tools/manual/ManualPages.h"
#include "tools/manual/ManualWindows.h"
#include "printdialogs/WordEdit.h"
#include "app/listtools/WordSch.h"
#include "printdialogs/WordSet.h"
#include "tests/support/MachineDoubles.h"

namespace qv::list_window_testing {
namespace {

using windowfit::kMaxClient;

// Boxes are not what this test looks at: each is answered as closing it would be, and noted.
class AnsweringBoxes final : public MessageBoxService {
public:
    AnsweringBoxes() : previous_(&MessageBoxService::Current()) { Install(this); }
    ~AnsweringBoxes() override { Install(previous_); }
    int Show(const MsgBoxRequest& r) override {
        texts.push_back(r.text);
        return (r.flags & MB_TYPEMASK) == MB_OK ? IDOK : IDCANCEL;
    }
    std::vector<std::string> texts;

private:
    MessageBoxService* previous_;
};

using testing_support::NoDrives;
using testing_support::PlentyOfSpace;
class NoLayoutRows final : public ILayoutPrintRows {
public:
    int RecordCount() const override { return 0; }
    bool IsSelected(int) const override { return false; }
    int SelectedIndex() const override { return -1; }
    std::int32_t RecNo(int) const override { return 0; }
    std::optional<int> PrintTarget(std::int32_t) const override { return std::nullopt; }
};

class Windows;
using Maker = std::function<QWidget*(Windows&)>;

struct WindowCase {
    const char* name;  // the class
    Maker make;
};

// The data folder of the list window's tests, the program's windows registered, the program folder
// where the build put the program (dictionaries, papers, libraries).
class Windows : public ListWindow {
public:
    Windows() {
        ProgramGlobals& g = G();
        const char* bin = std::getenv("QV_BIN_DIR");
        g.gExePath = std::string(bin ? bin : ".") + "/";
        setenv("QUVARN_EXEDIR", bin ? bin : ".", 1);
        g.gInfoCheck = g.gUpdateCheck = false;
        windowfit::RegisterProgramWindows();
        RegisterFormMaker(FormKind::DataInquiry, MakeDataInquiry);
        window = std::make_unique<TAddressList>(nullptr, ProgramFormFactory());
        // Its first show starts the book as the program's start does.
        window->show();
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
    }
    ~Windows() override {
        window->Windows().CloseAllForms();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    TAddressList* List() { return window.get(); }
    QWidget* Make(FormKind kind) { return ProgramFormFactory().Create(kind, List()); }

    // The print editors with scripted dialogs: their start menu must not wait for a user.
    EditorServices EditorWith() {
        EditorServices s;
        s.dialogs = &editorDialogs;
        return s;
    }

    NoDrives drives;
    PlentyOfSpace space;
    ScriptedEditorDialogs editorDialogs;
    std::vector<TAdrsFolderInfo> folders = G().gAdrsFolders;
    GroupNames groups{};
    std::vector<std::unique_ptr<QWidget>> keep;
};

QWidget* Owned(Windows& w) { return w.List(); }

const std::vector<WindowCase>& Cases() {
    static const std::vector<WindowCase> cases = {
        // the list window and what it opens
        {"TAddressList", [](Windows& w) -> QWidget* { return w.List(); }},
        {"TNameAdrsSearch", [](Windows& w) { return w.Make(FormKind::NameAdrsSearch); }},
        {"TCategorySearch", [](Windows& w) { return w.Make(FormKind::CategorySearch); }},
        {"TDataInquiry", [](Windows& w) { return w.Make(FormKind::DataInquiry); }},
        {"TAddressCopy", [](Windows& w) { return w.Make(FormKind::AddressCopy); }},
        {"TFileExport", [](Windows& w) { return w.Make(FormKind::FileExport); }},
        {"TMarkExport", [](Windows& w) { return w.Make(FormKind::MarkExport); }},
        {"TListPrint", [](Windows& w) { return w.Make(FormKind::ListPrint); }},
        {"TLayoutForm", [](Windows& w) -> QWidget* { return new TLayoutForm(w.EditorWith()); }},
        {"TLabelForm", [](Windows& w) -> QWidget* { return new TLabelForm(w.EditorWith()); }},
        {"TDesignForm", [](Windows& w) -> QWidget* { return new TDesignForm(w.EditorWith()); }},
        {"TBatchChange", [](Windows& w) { return w.Make(FormKind::BatchChange); }},
        {"TFileImport", [](Windows& w) { return w.Make(FormKind::FileImport); }},
        {"TBackupData", [](Windows& w) { return w.Make(FormKind::BackupData); }},
        {"TRestoreData", [](Windows& w) { return w.Make(FormKind::RestoreData); }},
        {"TOptimizeData", [](Windows& w) { return w.Make(FormKind::OptimizeData); }},
        {"TConvertKykbn", [](Windows& w) { return w.Make(FormKind::ConvertKykbn); }},
        {"TConvertAdrsPos", [](Windows& w) { return w.Make(FormKind::ConvertAdrsPos); }},
        {"TRepairIndex", [](Windows& w) { return w.Make(FormKind::RepairIndex); }},
        {"TInfoDialog", [](Windows& w) { return w.Make(FormKind::InfoDialog); }},
        {"TEnvironment", [](Windows& w) { return w.Make(FormKind::Environment); }},
        {"TSwitchAdminMode", [](Windows& w) { return w.Make(FormKind::SwitchAdminMode); }},
        {"TVersionInfo", [](Windows& w) { return w.Make(FormKind::VersionInfo); }},
        // the start and the list window's own dialogs
        {"TSplashForm", [](Windows&) -> QWidget* { return new TSplashForm(); }},
        {"TInputPassword", [](Windows& w) -> QWidget* { return new TInputPassword(Owned(w)); }},
        {"TManualViewer", [](Windows&) -> QWidget* {
             auto* v = new TManualViewer();
             v->LoadFile(G().gExePath + "Quvarn215.pdf");
             return v;
         }},
        {"TAddressSelect",
         [](Windows& w) -> QWidget* { return new TAddressSelect(Owned(w), w.folders, G().gAdrsPath); }},
        {"TGruopEdit", [](Windows& w) -> QWidget* {
             return new TGruopEdit(Owned(w), w.groups, std::filesystem::path(G().gAdrsPath) / "取引先");
         }},
        {"TAddressSearch", [](Windows& w) -> QWidget* { return new TAddressSearch(Owned(w)); }},
        {"TDuplicateSearch", [](Windows& w) -> QWidget* { return new TDuplicateSearch(Owned(w)); }},
        {"TWordSearch", [](Windows& w) -> QWidget* { return new TWordSearch(Owned(w)); }},
        {"THeaderSelect", [](Windows& w) -> QWidget* { return new THeaderSelect(Owned(w)); }},
        {"TKeywordEdit", [](Windows& w) -> QWidget* { return new TKeywordEdit(Owned(w)); }},
        {"TProtectMemoEdit", [](Windows& w) -> QWidget* { return new TProtectMemoEdit(Owned(w)); }},
        {"TChangeDisc", [](Windows& w) -> QWidget* { return new TChangeDisc(w.drives, Owned(w)); }},
        {"THDDInstall", [](Windows& w) -> QWidget* { return new THDDInstall(w.drives, w.space, Owned(w)); }},
        // dictionaries
        {"TDicSearch", [](Windows& w) -> QWidget* { return new TDicSearch(Owned(w)); }},
        {"TTntNameDic", [](Windows& w) -> QWidget* { return new TTntNameDic(Owned(w)); }},
        // the searches' and the entry editor's dialogs
        {"TCategoryList", [](Windows& w) -> QWidget* { return new TCategoryList(Owned(w)); }},
        {"TTargetException", [](Windows& w) -> QWidget* { return new TTargetException(Owned(w)); }},
        {"TOriginalEdit",
         [](Windows& w) -> QWidget* { return new TOriginalEdit(Owned(w), TSearchNameTables::Program()); }},
        {"TExportItemSelect", [](Windows& w) -> QWidget* { return new TExportItemSelect(Owned(w), 0); }},
        {"TCopyItemSet", [](Windows& w) -> QWidget* { return new TCopyItemSet(Owned(w)); }},
        {"TInputList", [](Windows& w) -> QWidget* { return new TInputList(Owned(w)); }},
        {"TQRCodeMap", [](Windows& w) -> QWidget* { return new TQRCodeMap(Owned(w)); }},
        {"TWebSearch", [](Windows& w) -> QWidget* { return new TWebSearch(Owned(w)); }},
        {"TAddExtURL", [](Windows& w) -> QWidget* { return new TAddExtURL(Owned(w)); }},
        // maps and routes
        {"TMapFanView", [](Windows& w) -> QWidget* { return new TMapFanView(Owned(w)); }},
        {"TProAtlasView", [](Windows& w) -> QWidget* { return new TProAtlasView(Owned(w)); }},
        {"TExpertMain", [](Windows& w) -> QWidget* { return new TExpertMain(Owned(w)); }},
        {"TExpertSelectStation", [](Windows& w) -> QWidget* { return new TExpertSelectStation(Owned(w)); }},
        {"TExpertSearchCondition", [](Windows& w) -> QWidget* { return new TExpertSearchCondition(Owned(w)); }},
        {"TNorikaeMain", [](Windows& w) -> QWidget* { return new TNorikaeMain(Owned(w)); }},
        {"TNorikaeSelectStation", [](Windows& w) -> QWidget* { return new TNorikaeSelectStation(Owned(w)); }},
        // data exchange
        {"TConstantInput", [](Windows& w) -> QWidget* { return new TConstantInput(Owned(w), 40); }},
        {"TSetOrderView", [](Windows& w) -> QWidget* { return new TSetOrderView(Owned(w)); }},
        {"TFileExportPassword", [](Windows& w) -> QWidget* { return new TFileExportPassword(Owned(w)); }},
        // printing
        {"TListPrintPreview", [](Windows& w) -> QWidget* {
             auto* print = dynamic_cast<TListPrint*>(w.Make(FormKind::ListPrint));
             w.keep.emplace_back(print);
             return new TListPrintPreview(*print);
         }},
        {"TPrintMenuDialog", [](Windows& w) -> QWidget* { return new TPrintMenuDialog(Owned(w)); }},
        {"TPrintDataOpenDialog", [](Windows& w) -> QWidget* { return new TPrintDataOpenDialog(Owned(w)); }},
        {"TPrintDataSaveDialog", [](Windows& w) -> QWidget* { return new TPrintDataSaveDialog(Owned(w)); }},
        {"TNewLayoutDialog", [](Windows& w) -> QWidget* { return new TNewLayoutDialog(Owned(w)); }},
        {"TNewLabelDialog", [](Windows& w) -> QWidget* { return new TNewLabelDialog(Owned(w)); }},
        {"TCustomLayoutFormatDialog", [](Windows& w) -> QWidget* {
             const PaperFiles files = PaperFiles::Default();
             return new TCustomLayoutFormatDialog(Owned(w), LoadShippedPapers(files.shipped),
                                                  LoadCustomPapers(files.custom), files.pictures);
         }},
        {"TCustomLabelDialog", [](Windows& w) -> QWidget* {
             const PaperFiles files = PaperFiles::Default();
             return new TCustomLabelDialog(Owned(w), LoadShippedPapers(files.shipped), LoadCustomPapers(files.custom));
         }},
        {"TLayoutPrintDialog", [](Windows& w) -> QWidget* {
             return new TLayoutPrintDialog(Owned(w), std::make_unique<NoLayoutRows>());
         }},
        {"TSenderForm", [](Windows& w) -> QWidget* { return new TSenderForm(Owned(w), DMQuvarn215); }},
        {"TQRCodeSettingDialog", [](Windows& w) -> QWidget* { return new TQRCodeSettingDialog(Owned(w), DMQuvarn215); }},
        {"TWordEditDialog", [](Windows& w) -> QWidget* { return new TWordEditDialog(Owned(w)); }},
        {"TWordSettingDialog", [](Windows& w) -> QWidget* { return new TWordSettingDialog(Owned(w)); }},
        {"TIllustSettingDialog", [](Windows& w) -> QWidget* { return new TIllustSettingDialog(Owned(w)); }},
        {"TFigureSettingDialog", [](Windows& w) -> QWidget* { return new TFigureSettingDialog(Owned(w)); }},
        {"TAdditionInfoDialog", [](Windows& w) -> QWidget* { return new TAdditionInfoDialog(Owned(w)); }},
        {"TDataFormDialog", [](Windows& w) -> QWidget* { return new TDataFormDialog(Owned(w)); }},
        {"TLayoutDetailDialog", [](Windows& w) -> QWidget* { return new TLayoutDetailDialog(Owned(w)); }},
        {"TLayoutFontDialog", [](Windows& w) -> QWidget* { return new TLayoutFontDialog(Owned(w)); }},
        {"TNewDesignDialog", [](Windows& w) -> QWidget* { return new TNewDesignDialog(Owned(w)); }},
        {"TDesignPrintDialog", [](Windows& w) -> QWidget* { return new TDesignPrintDialog(Owned(w)); }},
        {"TBackImageDialog", [](Windows& w) -> QWidget* { return new TBackImageDialog(Owned(w)); }},
        {"TSenderSettingDialog", [](Windows& w) -> QWidget* {
             return new TSenderSettingDialog(nullptr, nullptr, Owned(w));
         }},
        {"TPrintSetupForm", [](Windows& w) -> QWidget* { return new TPrintSetupForm(Printer(), Owned(w)); }},
    };
    return cases;
}

// Classes derived from a widget class that are parts of windows, not windows, and bases whose
// windows are listed by their own classes.
const std::set<std::string> kNotWindows = {
    // parts
    "TStatusBar", "TUpDown", "TPaintPanel", "TLineTypeGrid", "TMaskThumbBox", "TColorPanel", "TFramePage",
    "TPaperCard", "TPrtNumberEdit", "TQRPreviewBox", "TObjPreview", "LineSample",
    // bases
    "TDirectorySearchForm", "TEditorWindow", "TItemSelectDialog", "TItemNameEdit", "TPrintDataFileDialog", "TMapWindow",
    "TRouteMain",
    // the search library's progress window lives in the library; its own test checks its size
    "CTypeMsgDialog",
};

// The window classes of the sources: every class derived, directly or through another such class,
// from QDialog, QMainWindow or QWidget.
std::set<std::string> WindowClassesInSources() {
    const char* root = std::getenv("QV_SOURCE_DIR");
    if (!root) return {};
    const std::regex declaration(R"(class\s+(\w+)\s*(?:final\s*)?:\s*([^{;]+)\{)");
    const std::regex base(R"(public\s+(?:\w+::)*(\w+))");
    std::map<std::string, std::vector<std::string>> bases;
    for (const char* folder : {"app", "dictionaries", "entry", "search", "maplinks", "printmodel", "printdialogs", "editors",
                               "dataexchange", "searchlib", "platform"}) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(std::filesystem::path(root) / folder)) {
            const auto ext = entry.path().extension();
            if (ext != ".h" && ext != ".cpp") continue;
            std::ifstream in(entry.path());
            std::stringstream text;
            text << in.rdbuf();
            const std::string s = text.str();
            for (std::sregex_iterator m(s.begin(), s.end(), declaration), end; m != end; ++m) {
                const std::string list = (*m)[2];
                for (std::sregex_iterator b(list.begin(), list.end(), base); b != end; ++b)
                    bases[(*m)[1]].push_back((*b)[1]);
            }
        }
    }
    std::set<std::string> windows;
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& [name, of] : bases) {
            if (windows.count(name)) continue;
            for (const std::string& b : of) {
                if (b == "QDialog" || b == "QMainWindow" || b == "QWidget" || windows.count(b)) {
                    windows.insert(name);
                    grew = true;
                    break;
                }
            }
        }
    }
    return windows;
}

TEST(WindowList, HoldsEveryWindowClassOfTheSources) {
    ASSERT_NE(std::getenv("QV_SOURCE_DIR"), nullptr) << "run through ctest, which names the source folder";
    const std::set<std::string> inSources = WindowClassesInSources();
    std::set<std::string> listed(kNotWindows);
    for (const WindowCase& c : Cases()) listed.insert(c.name);
    for (const std::string& name : inSources)
        EXPECT_TRUE(listed.count(name)) << name << " is a window class that this test does not open";
    for (const std::string& name : listed)
        EXPECT_TRUE(inSources.count(name)) << name << " is listed but no longer in the sources";
}

class WindowFits : public Windows, public ::testing::WithParamInterface<WindowCase> {};

// A window that opens a modal dialog of its own while it is shown would stop the test: the dialog
// is closed and named.
class ModalGuard : public QObject {
public:
    ModalGuard() {
        timer_.setInterval(50);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                opened.push_back(modal->metaObject()->className());
                if (auto* d = qobject_cast<QDialog*>(modal)) d->reject();
                else modal->close();
            }
        });
        timer_.start();
    }
    std::vector<std::string> opened;

private:
    QTimer timer_;
};

TEST_P(WindowFits, AtItsFirstStartSize) {
    AnsweringBoxes boxes;
    ModalGuard guard;
    QPointer<QWidget> w = GetParam().make(*this);
    ASSERT_TRUE(w) << "could not be made";
    const bool isList = w == List();
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    if (!isList) w->show();
    for (int i = 0; i < 5 && w; ++i) QApplication::processEvents();
    ASSERT_TRUE(w) << "closed itself";

    std::vector<std::string> faults;
    auto add = [&](std::vector<std::string> more) { faults.insert(faults.end(), more.begin(), more.end()); };
    add(windowfit::SizeFaults(*w));
    add(windowfit::PlacementFaults(*w, w->screen()->availableGeometry()));
    add(windowfit::ToolBarFaults(*w));
    add(windowfit::CutTextFaults(*w));
    add(windowfit::DefaultButtonFaults(*w));
    std::string all;
    for (const std::string& f : faults) all += "\n  " + f;
    EXPECT_TRUE(faults.empty()) << GetParam().name << ":" << all;
    EXPECT_TRUE(guard.opened.empty()) << "opened a dialog of its own: " << guard.opened.front();
    // A window that declares a help context of its own has its picture and its check on that page of
    // the manual.
    if (const int context = w->property("helpContext").toInt(); context != 0 && context != 999) {
        bool viewed = false;
        for (const manual::WindowView& v : manual::WindowViews()) viewed = viewed || std::string(v.name) == GetParam().name;
        EXPECT_TRUE(viewed) << GetParam().name << " declares help context " << context
                            << " but tools/manual/ManualWindows.cpp has no view of it";
    }

    // A picture of the screen with the window, for a look at it as a user sees it (run on xcb).
    if (const char* shots = std::getenv("QV_WINDOW_SHOT_DIR")) {
        // Pages and previews draw in the background for a while.
        const QDeadlineTimer drawn(1500);
        while (!drawn.hasExpired()) QApplication::processEvents(QEventLoop::AllEvents, 50);
        const QString file = QString::fromUtf8(shots) + "/" + QString::fromLatin1(GetParam().name) + ".png";
        w->screen()->grabWindow(0).save(file);
    }

    if (!isList && w) {
        w->hide();
        delete w.data();
    }
    keep.clear();
}

void PrintTo(const WindowCase& c, std::ostream* out) { *out << c.name; }

INSTANTIATE_TEST_SUITE_P(Program, WindowFits, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<WindowCase>& info) { return std::string(info.param.name); });

// Every help context a program window declares, on any page of its tab widgets, has its page in
// the manual's page table and a view of that window in that state (tools/manual/ManualWindows.cpp),
// so that the manual's tests check the page against the window: the windows are all the window
// classes of the sources, as listed above, not the manual's own table of views.
TEST_F(Windows, EveryHelpContextOfAWindowHasItsPageAndItsView) {
    AnsweringBoxes boxes;
    ModalGuard guard;
    std::set<int> pages;
    for (const manual::HelpPage& p : manual::kHelpPages) pages.insert(p.context);
    std::set<std::pair<std::string, int>> views;
    for (const manual::WindowView& v : manual::WindowViews()) views.insert({v.name, v.context});
    for (const WindowCase& c : Cases()) {
        QPointer<QWidget> w = c.make(*this);
        if (!w) continue;
        const bool isList = w == List();
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        if (!isList) w->show();
        QApplication::processEvents();
        std::set<int> declared;
        // The window's own contexts: the focused widget's or its nearest parent's up to the window
        // (F1 goes on to the owner, whose context is the owner's).
        auto note = [&] {
            if (!w) return;
            QWidget* focus = w->focusWidget();
            for (QWidget* o = focus ? focus : w.data(); o; o = o == w ? nullptr : o->parentWidget()) {
                if (const QVariant v = o->property("helpContext"); v.isValid()) {
                    if (v.toInt() != 0 && v.toInt() != 999) declared.insert(v.toInt());
                    break;
                }
            }
        };
        note();
        for (QTabWidget* tabs : w ? w->findChildren<QTabWidget*>() : QList<QTabWidget*>()) {
            if (!tabs->isVisibleTo(w)) continue;
            for (int i = 0; i < tabs->count() && w; ++i) {
                if (!tabs->isTabEnabled(i)) continue;
                tabs->setCurrentIndex(i);
                QApplication::processEvents();
                note();
            }
        }
        for (int context : declared) {
            EXPECT_TRUE(pages.count(context)) << c.name << " declares help context " << context
                                              << ", which has no page in tools/manual/ManualPages.h";
            EXPECT_TRUE(views.count({c.name, context})) << c.name << " declares help context " << context
                                                        << ", which tools/manual/ManualWindows.cpp has no view of";
        }
        if (!isList && w) {
            w->hide();
            delete w.data();
        }
        keep.clear();
    }
}

// Both condition drop-downs of both search windows start at 「指定しない」: each has a caption of
// its own, shown beside it.
TEST_F(Windows, TheSearchWindowsLabelTheirConditionDropDowns) {
    AnsweringBoxes boxes;
    for (FormKind kind : {FormKind::CategorySearch, FormKind::NameAdrsSearch}) {
        std::unique_ptr<QWidget> w(Make(kind));
        ASSERT_TRUE(w);
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->show();
        QApplication::processEvents();
        for (const auto& [combo, caption] : {std::pair{"cbxCorpDiv", "法人格："}, {"cbxPubFromYear", "初期掲載年月："}}) {
            const QLabel* label = nullptr;
            for (const QLabel* l : w->findChildren<QLabel*>())
                if (l->buddy() && l->buddy()->objectName() == QLatin1String(combo)) label = l;
            ASSERT_NE(label, nullptr) << FormName(kind) << ": " << combo << " has no caption";
            EXPECT_EQ(label->text(), QString::fromUtf8(caption)) << FormName(kind);
            EXPECT_TRUE(label->isVisible()) << FormName(kind);
            // Beside its drop-down: on its row, just left of it.
            const QRect l = label->geometry(), c = label->buddy()->geometry();
            EXPECT_LT(std::abs(l.center().y() - c.center().y()), c.height()) << FormName(kind);
            EXPECT_LE(l.right(), c.left()) << FormName(kind);
            EXPECT_LT(c.left() - l.right(), 20) << FormName(kind);
        }
        w->hide();
    }
}

// The captions of the target and exclusion lists sit right above their lists: the height the area
// lists beside them need goes to the lists, not into a band between caption and list.
TEST_F(Windows, TheNameSearchsListsFollowTheirCaptions) {
    AnsweringBoxes boxes;
    std::unique_ptr<QWidget> w(Make(FormKind::NameAdrsSearch));
    ASSERT_TRUE(w);
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->show();
    // The condition half made taller, as the user drags the splitter down.
    auto* splitter = w->findChild<QSplitter*>(QStringLiteral("splitter"));
    ASSERT_NE(splitter, nullptr);
    splitter->setSizes({480, 160});
    QApplication::processEvents();
    for (const auto& [list, caption] : {std::pair{"lbxTarget", "対象に追加する名称："}, {"lbxException", "対象から除外する名称："}}) {
        const QWidget* box = w->findChild<QWidget*>(QLatin1String(list));
        const QLabel* label = nullptr;
        for (const QLabel* l : w->findChildren<QLabel*>())
            if (l->text() == QString::fromUtf8(caption)) label = l;
        ASSERT_TRUE(box && label) << list;
        // The caption as high as its text (a taller one shows its text in the middle of a band),
        // and the list right under it.
        EXPECT_LE(label->height(), label->sizeHint().height() + 4) << list;
        const int band = box->geometry().top() - label->geometry().bottom();
        EXPECT_LE(band, 12) << list << ": " << band << " px between caption and list";
    }
    w->hide();
}

TEST(WindowScreen, IsTheWorkAreaOfA1366x768ScreenWithItsPanel) {
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(work.width(), 1366);
    EXPECT_EQ(work.height(), 728);
}

}  // namespace
}  // namespace qv::list_window_testing
