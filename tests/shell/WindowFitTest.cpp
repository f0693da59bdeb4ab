// Every window and dialog of the program, opened at its first-start size over a fresh data folder
// on a screen whose work area is what a 1366 x 768 screen with a 40-pixel panel leaves: each must
// fit, show its texts whole, keep its tool bars' buttons in view, press OK on Enter, open on the
// screen, name each of its controls to a screen reader and say what kind of window it is
// (WindowFit.h). The list of windows is checked against the classes in the sources, so a
// new window cannot be left out unnoticed.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QScreen>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>

#include "printdialogs/core/AddInfo.h"
#include "entry/AddURL.h"
#include "app/listwindow/AdrsList.h"
#include "app/shared/AccessibleNames.h"
#include "app/shared/AppSubForm.h"
#include "app/shared/TabOrder.h"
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
#include "printdialogs/LytDtl.h"
#include "printdialogs/core/LytFmt.h"
#include "printdialogs/LytFont.h"
#include "printdialogs/LytPrt.h"
#include "app/startup/Main.h"
#include "app/help/ManualViewer.h"
#include "maplinks/MapFan.h"
#include "platform/MessageBoxService.h"
#include "platform/testing/AnsweringBoxes.h"
#include "printdialogs/NewDesignDialog.h"
#include "search/NmAdSch.h"
#include "maplinks/NoriMain.h"
#include "maplinks/NoriSel.h"
#include "printdialogs/paper/PaperRecords.h"
#include "platform/printer/PrintSetupForm.h"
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
#include "dataexchange/FImport.h"
#include "app/startup/Splash.h"
#include "search/TgtExcpt.h"
#include "dictionaries/TntNMDic.h"
#include "entry/WebSch.h"
#include "tests/shell/WindowCases.h"
#include "tests/shell/WindowFit.h"
#include "tools/manual/ManualPages.h"
#include "tools/manual/ManualWindows.h"
#include "printdialogs/WordEdit.h"
#include "app/listtools/WordSch.h"
#include "printdialogs/WordSet.h"
#include "platform/IniFile.h"
#include "platform/WindowPlaces.h"
#include "app/settings/Settings.h"
#include "app/shared/WindowRules.h"
#include "app/shared/WorkArea.h"
#include "app/settingsdialog/Env.h"
#include "tests/support/TestFolders.h"

namespace qv::list_window_testing {
namespace {

using windowfit::kMaxClient;

// The manual's stage: the program's windows registered, the list window open over the demo books of
// a fresh data folder, the program folder where the build put the program. One for all cases.
class Windows : public ::testing::Test {
public:
    static void SetUpTestSuite() {
        // As the program and the manual's viewer start: the rules every window follows (the work
        // area, what a screen reader is told, the order Tab moves in, where the focus goes as a
        // dialog closes); and a screen reader listening.
        InstallWindowRules();
        QAccessible::setActive(true);
        stage_.Open();
    }
    static void TearDownTestSuite() { stage_.Close(); }

    static manual::ManualStage& Stage() { return *stage_; }
    static TAddressList* List() { return (*stage_).List(); }
    static QWidget* Make(FormKind kind) { return ProgramFormFactory().Create(kind, List()); }

private:
    static inline windowcases::SuiteStage stage_;
};

using windowcases::WindowCase;

const std::vector<WindowCase>& Cases() { return windowcases::ProgramWindows(); }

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
    const std::filesystem::path root = test_folders::Source();
    const std::regex declaration(R"(class\s+(\w+)\s*(?:final\s*)?:\s*([^{;]+)\{)");
    const std::regex base(R"(public\s+(?:\w+::)*(\w+))");
    std::map<std::string, std::vector<std::string>> bases;
    for (const char* folder : {"app", "dictionaries", "entry", "search", "maplinks", "printmodel", "printdialogs", "editors",
                               "dataexchange", "searchlib", "platform"}) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root / folder)) {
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
    const std::set<std::string> inSources = WindowClassesInSources();
    std::set<std::string> listed(kNotWindows);
    for (const WindowCase& c : Cases()) listed.insert(c.name);
    for (const std::string& name : inSources)
        EXPECT_TRUE(listed.count(name)) << name << " is a window class that this test does not open";
    for (const std::string& name : listed)
        EXPECT_TRUE(inSources.count(name)) << name << " is listed but no longer in the sources";
}

class WindowFits : public Windows, public ::testing::WithParamInterface<WindowCase> {};

using windowcases::ModalGuard;

// A picture of the screen with the window, for a look at it as a user sees it (run on xcb), when
// QV_WINDOW_SHOT_DIR names a folder for it.
void SaveShot(QWidget& w, const std::string& name) {
    const char* shots = std::getenv("QV_WINDOW_SHOT_DIR");
    if (!shots) return;
    // Pages and previews draw in the background for a while.
    const QDeadlineTimer drawn(1500);
    while (!drawn.hasExpired()) QApplication::processEvents(QEventLoop::AllEvents, 50);
    const QString file = QString::fromUtf8(shots) + "/" + QString::fromStdString(name) + ".png";
    w.screen()->grabWindow(0).save(file);
}

// The window of c made on the stage and shown as the program shows it (the list window is shown
// already), kept when closed; null when it could not be made or closed itself at once.
QPointer<QWidget> OpenShown(const WindowCase& c) {
    QPointer<QWidget> w = c.make(Windows::Stage());
    if (!w) return w;
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    if (w != Windows::List()) w->show();
    for (int i = 0; i < 5 && w; ++i) QApplication::processEvents();
    return w;
}

const WindowCase& CaseNamed(const std::string& name) {
    const auto c = std::find_if(Cases().begin(), Cases().end(), [&](const WindowCase& c) { return c.name == name; });
    if (c == Cases().end()) throw std::logic_error(name + " is no window case");
    return *c;
}

// A window that remembers its place (and its size) in section of the settings file, and writes
// them when it is closed, or else when it is destroyed.
struct RememberingWindow {
    const char* window;
    const char* section;
    bool savesOnClose;
};

// Writes values (key, value) into section of the settings file, as an earlier session left them.
void Remember(const char* section, std::initializer_list<std::pair<const char*, int>> values) {
    IniFile ini(SettingsFilePath());
    for (const auto& [key, value] : values) ini.WriteInteger(section, key, value);
    ASSERT_TRUE(ini.UpdateFile());
}

// Closes w as the user closes r's window, so that it writes what it remembers.
void CloseRemembering(QPointer<QWidget>& w, const RememberingWindow& r) {
    // An editor asks before it closes on changes: there are none to keep.
    if (auto* editor = qobject_cast<TEditorWindow*>(w.data())) editor->Document().Modified = false;
    if (r.savesOnClose) w->close();
    delete w.data();
}

TEST_P(WindowFits, AtItsFirstStartSize) {
    AnsweringBoxes boxes;
    ModalGuard guard;
    QPointer<QWidget> w = OpenShown(GetParam());
    ASSERT_TRUE(w) << "could not be made, or closed itself";
    const bool isList = w == List();

    std::vector<std::string> faults;
    auto add = [&](std::vector<std::string> more) { faults.insert(faults.end(), more.begin(), more.end()); };
    add(windowfit::SizeFaults(*w));
    add(windowfit::PlacementFaults(*w, w->screen()->availableGeometry()));
    add(windowfit::ToolBarFaults(*w));
    add(windowfit::CutTextFaults(*w));
    add(windowfit::DefaultButtonFaults(*w));
    add(windowfit::FieldsOfDigits(*w, GetParam().name).faults);
    add(windowfit::UnnamedControlFaults(*w));
    add(windowfit::TabOrderFaults(*w));
    add(windowfit::TabRoundFaults(*w));
    add(windowfit::RoleFaults(*w));
    std::string all;
    for (const std::string& f : faults) all += "\n  " + f;
    EXPECT_TRUE(faults.empty()) << GetParam().name << ":" << all;
    EXPECT_TRUE(guard.opened.empty()) << "opened a dialog of its own: " << guard.opened.front();
    // A window that declares a help context of its own has its picture and its check on that page of
    // the manual.
    if (const int context = w->property("helpContext").toInt(); context != 0 && context != 999) {
        bool viewed = false;
        for (const manual::WindowView& v : manual::WindowViews()) viewed = viewed || v.name == GetParam().name;
        EXPECT_TRUE(viewed) << GetParam().name << " declares help context " << context
                            << " but tools/manual/ManualWindows.cpp has no view of it";
    }

    SaveShot(*w, GetParam().name);

    if (!isList && w) {
        w->hide();
        delete w.data();
    }
    Stage().ReleaseKept();
}

INSTANTIATE_TEST_SUITE_P(Program, WindowFits, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<WindowCase>& info) { return info.param.name; });

// On a dark palette (qt6ct's darker scheme under Fusion) the captions of check boxes and radio
// buttons still read, the blue of a checked one too, in every window.
TEST_F(Windows, CaptionsReadOnADarkPalette) {
    AnsweringBoxes boxes;
    ModalGuard guard;
    const QPalette was = QApplication::palette();
    QApplication::setPalette(windowfit::DarkerPalette());
    for (const WindowCase& c : Cases()) {
        QPointer<QWidget> w = OpenShown(c);
        if (!w) continue;
        const std::vector<std::string> faults = windowfit::FaintCaptionFaults(*w);
        std::string all;
        for (const std::string& f : faults) all += "\n  " + f;
        EXPECT_TRUE(faults.empty()) << c.name << ":" << all;
        if (w != List() && w) {
            w->hide();
            delete w.data();
        }
        Stage().ReleaseKept();
    }
    QApplication::setPalette(was);
}

// On a dark palette a box the user ticks shows its caption in the program's blue, one that reads on
// what is drawn under it: 照会's 代表電話 on its tab page's pane (lighter than the window), and
// 名称住所検索's 住所省略 as the other ticked boxes do.
TEST_F(Windows, TickedBoxesReadInTheirBlueWhereTheyStand) {
    AnsweringBoxes boxes;
    ModalGuard guard;
    const QPalette was = QApplication::palette();
    QApplication::setPalette(windowfit::DarkerPalette());
    const struct {
        const char* window;
        const char* box;
    } cases[] = {{"TDataInquiry", "chkMainNumber"}, {"TNameAdrsSearch", "chkOmissionAdrs"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.window) + " " + c.box);
        QPointer<QWidget> w = OpenShown(CaseNamed(c.window));
        ASSERT_TRUE(w);
        auto* box = w->findChild<QCheckBox*>(QLatin1String(c.box));
        ASSERT_NE(box, nullptr);
        // Its page shown, and ticked with Space as a user ticks it.
        for (QTabWidget* tabs : w->findChildren<QTabWidget*>())
            for (int i = 0; i < tabs->count(); ++i)
                if (tabs->widget(i)->isAncestorOf(box)) tabs->setCurrentIndex(i);
        QApplication::processEvents();
        if (!box->isChecked()) {
            box->setFocus();
            QTest::keyClick(box, Qt::Key_Space);
            QApplication::processEvents();
        }
        ASSERT_TRUE(box->isChecked());
        box->ensurePolished();
        EXPECT_EQ(box->palette().color(QPalette::WindowText).name().toStdString(),
                  CheckedCaptionColour(*box).name().toStdString())
            << "not in the blue of a ticked box";
        std::string all;
        for (const std::string& f : windowfit::FaintCaptionFaults(*w)) all += "\n  " + f;
        EXPECT_EQ(all, "");
        if (w != List() && w) {
            w->hide();
            delete w.data();
        }
        Stage().ReleaseKept();
    }
    QApplication::setPalette(was);
}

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
        QPointer<QWidget> w = c.make(Stage());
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
        Stage().ReleaseKept();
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

// The program's own windows are windows to a screen reader, whatever class they are built on; a
// dialog is a dialog.
TEST_F(Windows, SayWhatKindOfWindowTheyAre) {
    AnsweringBoxes boxes;
    const std::vector<std::pair<FormKind, QAccessible::Role>> cases = {
        {FormKind::DataInquiry, QAccessible::Window},
        {FormKind::NameAdrsSearch, QAccessible::Window},
        {FormKind::ListPrint, QAccessible::Window},
        {FormKind::Environment, QAccessible::Dialog},
    };
    for (const auto& [kind, role] : cases) {
        std::unique_ptr<QWidget> w(Make(kind));
        ASSERT_TRUE(w) << FormName(kind);
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        EXPECT_EQ(QAccessible::queryAccessibleInterface(w.get())->role(), role) << FormName(kind);
    }
    EXPECT_EQ(QAccessible::queryAccessibleInterface(List())->role(), QAccessible::Window) << "the list window";
}

// What Tab stops at, by name: the part a compound control hands the focus to (a tab widget's tabs,
// a spin box's edit) by its compound's.
std::string StopName(const QWidget* w) {
    while (w->parentWidget() && w->parentWidget()->focusProxy() == w) w = w->parentWidget();
    return w->objectName().toStdString();
}

QPointer<QWidget> OpenCase(const std::string& name) {
    const auto c = std::find_if(Cases().begin(), Cases().end(), [&](const WindowCase& c) { return c.name == name; });
    return c == Cases().end() ? QPointer<QWidget>() : OpenShown(*c);
}

// Tab reaches the controls of the entry editor, the search windows, the sender window and others
// as the screen shows them, where the forms make and lay out their controls in another order: a
// button right after the field it stands beside, before the next field of its row; a row before
// the one below it; a box's controls together; a window's first control first. The group names, in
// two columns, follow their numbers.
TEST_F(Windows, TabReachesTheControlsInTheOrderTheScreenShowsThem) {
    AnsweringBoxes boxes;
    ModalGuard guard;
    struct Run {
        const char* window;
        const char* page;  // a tab widget and the pages it shows, one after another
        std::vector<int> shown;
        std::vector<std::string> stops;  // one after another
        bool first = false;              // the window's first stops
    };
    const std::vector<Run> runs = {
        {"TDataInquiry", "pgctlData", {0}, {"cbxGroup", "bbtnEditGroup", "edtCustomCode", "edtTel", "chkMainNumber", "bbtnTelSch", "edtFax"}},
        {"TDataInquiry", "pgctlData", {0}, {"edtJisCode", "bbtnGetJisCode", "edtPos", "bbtnPosSch", "edtTdfkn", "edtAdrs1", "bbtnAdrsSearch", "edtAdrs2"}},
        {"TDataInquiry", "pgctlData", {0}, {"sbtnPriv", "sbtnCorp", "bbtnMap", "bbtnQRMap", "bbtnRoot", "bbtnWebSearch", "nmedtCorpKanji"}},
        {"TDataInquiry", "pgctlData", {0}, {"cbxPost", "bbtnPost", "edtEmployeeNo", "nmedtNameKanji", "nmedtNameKana", "cbxHonor", "bbtnHonor", "chkIgnoreName"}},
        {"TDataInquiry", "pgctlData", {1}, {"edtURL", "bbtnGetURL", "bbtnOpenURL", "edtEMail1", "bbtnEMail1", "edtEMail2"}},
        {"TDataInquiry", "pgctlData", {1}, {"nmedtJoint1", "cbxJointHonor1", "edtJointMyNumber1", "sbtnJointPrint1", "nmedtJoint2"}},
        {"TNameAdrsSearch", nullptr, {0}, {"nmcbxName", "bbtnNameList", "cbxGetCount", "rbFront", "rbAmbiguous", "rbRear", "rbFull", "bbtnTargetException", "cbxArea"}},
        {"TSenderForm", "pgcInfo", {0}, {"edtTitle", "ckbDefault", "btnFirst", "btnPrior", "btnNext", "btnLast", "btnNew", "btnDelete", "nmedtName",
                                       "edtTel", "bbtnTelSearch", "edtFax", "edtPos", "bbtnPosSearch", "edtTdfkn", "edtAdrs1", "bbtnAdrsSearch",
                                       "edtAdrs2", "edtAdrs3", "ckbJoint", "ckbCorp", "pgcInfo", "nmedtJoint1", "edtNote1", "nmedtJoint2"}},
        {"TSenderForm", "pgcInfo", {0}, {"edtNote5", "sbtnNamePrint", "sbtnJointPrint1", "sbtnJointPrint2"}},
        {"TSenderForm", "pgcInfo", {2}, {"pgcInfo", "cbxHead1", "edtAddition1", "sbtnAdditionPrint1", "cbxHead2"}},
        // The search conditions, then the result's tool bar over its list (made before them).
        {"TNameAdrsSearch", nullptr, {0}, {"chkOmissionAdrs", "bbtnCount", "bbtnFileExport", "bbtnSearch", "bbtnPrior", "bbtnNext", "bbtnStop",
                                         "bbtnClose", "sbtnInquiry", "sbtnFileExport", "sbtnExportItemSelect", "lvResult"}},
        {"TCategorySearch", nullptr, {0}, {"chkOmissionAdrs", "bbtnCount", "bbtnSearch", "bbtnPrior", "bbtnNext", "bbtnStop", "bbtnClose",
                                         "sbtnInquiry", "sbtnFileExport", "sbtnExportItemSelect", "lvResult"}},
        // Two columns of items: the addressee's, then the sender's.
        {"TLayoutDetailDialog", nullptr, {0}, {"ckbName", "ckbCorp", "ckbDptmnt", "ckbPost", "ckbS_Pos", "ckbS_Address1", "ckbS_Address2",
                                             "ckbS_Address3", "ckbS_Name"}},
        // A list, the buttons beside it, then the candidates' list.
        {"TTargetException", nullptr, {0}, {"lbxTarget", "btnMove00", "btnMove01", "btnMove02", "btnMove03", "btnOriginal0",
                                          "lbxTargetCandidate", "lbxException"}},
        // The pages first, their buttons below them after.
        {"TDicSearch", nullptr, {0}, {"pgctlDicType", "edtTelSch", "bbtnTelSch", "chkSaveTel"}, true},
        // Its list of several matches shown and gone: still the pages first.
        {"TDicSearch", "pgctlDicSch", {1, 0}, {"pgctlDicType", "edtTelSch", "bbtnTelSch", "chkSaveTel"}, true},
        // The list, the buttons beside it, then the option under them.
        {"TCopyItemSet", nullptr, {0}, {"lvItem", "btnAllCheck", "btnResort", "chkLastReturn", "btnOk"}, true},
        // The links, then OK.
        {"TVersionInfo", nullptr, {0}, {"lblURL", "lblURLApp", "btnOK"}, true},
        // Numbered down two columns: by the numbers.
        {"TGruopEdit", nullptr, {0}, {"edtGroup1", "edtGroup2", "edtGroup3", "edtGroup4", "edtGroup5", "edtGroup6", "edtGroup7",
                                    "edtGroup8", "edtGroup9", "edtGroup10", "btnOk"}},
    };
    for (const Run& run : runs) {
        SCOPED_TRACE(run.window + (run.page ? " page " + std::to_string(run.shown.back()) : std::string()));
        QPointer<QWidget> w = OpenCase(run.window);
        ASSERT_TRUE(w);
        if (run.page) {
            auto* tabs = w->findChild<QTabWidget*>(QLatin1String(run.page));
            auto* stack = w->findChild<QStackedWidget*>(QLatin1String(run.page));
            ASSERT_TRUE(tabs || stack) << run.page;
            for (int index : run.shown) {
                if (tabs) tabs->setCurrentIndex(index);
                else stack->setCurrentIndex(index);
                for (int i = 0; i < 3; ++i) QApplication::processEvents();
            }
        }
        std::vector<std::string> chain;
        for (const QWidget* stop : windowfit::TabStops(*w)) chain.push_back(StopName(stop));
        const auto first = run.first ? chain.begin() : std::find(chain.begin(), chain.end(), run.stops.front());
        std::string all;
        for (const std::string& n : chain) all += " " + n;
        ASSERT_NE(first, chain.end()) << run.stops.front() << " is no Tab stop:" << all;
        const std::vector<std::string> met(first, first + std::min<std::ptrdiff_t>(chain.end() - first, run.stops.size()));
        EXPECT_EQ(met, run.stops) << "Tab's stops:" << all;
        if (w != List()) {
            if (auto* editor = qobject_cast<TEditorWindow*>(w.data())) editor->Document().Modified = false;
            w->hide();
            delete w.data();
        }
        Stage().ReleaseKept();
    }
}

// A group of choices is one stop of Tab, at its chosen button: after the user was on another of
// its buttons and the window chose (as a record shown or a remembered setting does), Tab from the
// control before the group lands on the chosen one, where Space keeps the choice; and after a
// choice clicked the window keeps its order by place, its round of Tab and back whole.
TEST_F(Windows, AGroupOfChoicesStopsTabAtItsChosenButtonWhereItStands) {
    AnsweringBoxes boxes;
    ModalGuard guard;
    struct Group {
        const char* window;
        const char* other;   // where the user was
        const char* chosen;  // what the window chose then
    };
    const std::vector<Group> groups = {
        {"TDataInquiry", "sbtnPriv", "sbtnCorp"},
        {"TFileImport", "rbImportUpdate", "rbImportAdd"},
        {"TAddressCopy", "rbDestUpdate", "rbNotUpdate"},
        {"TAddressCopy", "rbOr", "rbAnd"},
        {"TNameAdrsSearch", "rbFront", "rbAmbiguous"},
        {"TFileExport", "rbEncrypt", "rbNormal"},
    };
    for (const Group& g : groups) {
        SCOPED_TRACE(std::string(g.window) + " " + g.chosen);
        QPointer<QWidget> w = OpenCase(g.window);
        ASSERT_TRUE(w);
        w->activateWindow();
        QApplication::processEvents();
        auto* other = w->findChild<QAbstractButton*>(QLatin1String(g.other));
        auto* chosen = w->findChild<QAbstractButton*>(QLatin1String(g.chosen));
        ASSERT_TRUE(other && chosen);
        other->setEnabled(true);
        chosen->setEnabled(true);
        other->setChecked(true);
        other->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        chosen->setChecked(true);
        // The stop before the group, where the chain stands.
        const std::vector<QWidget*> stops = windowfit::TabStops(*w);
        const auto at = std::find_if(stops.begin(), stops.end(), [&](QWidget* s) { return s == other || s == chosen; });
        ASSERT_NE(at, stops.end());
        ASSERT_NE(at, stops.begin());
        QWidget* before = *std::prev(at);
        before->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        QTest::keyClick(before, Qt::Key_Tab);
        QApplication::processEvents();
        EXPECT_EQ(QApplication::focusWidget(), chosen)
            << "Tab from " << StopName(before) << " lands on "
            << (QApplication::focusWidget() ? StopName(QApplication::focusWidget()) : std::string("nothing"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        EXPECT_TRUE(chosen->isChecked()) << "Space changed the choice";

        // The window ordered anew while the user is there (as it is once a part of it shows), and
        // the other clicked as a user clicks it: the order by place stays.
        OrderTabsByPlace(*w);
        QTest::mouseClick(other, Qt::LeftButton);
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
        ASSERT_TRUE(other->isChecked());
        std::string faults;
        for (const std::string& f : windowfit::TabOrderFaults(*w)) faults += "\n  " + f;
        for (const std::string& f : windowfit::TabRoundFaultsOnThisPage(*w)) faults += "\n  " + f;
        EXPECT_TRUE(faults.empty()) << "after a click on " << g.other << ":" << faults;
        if (auto* editor = qobject_cast<TEditorWindow*>(w.data())) editor->Document().Modified = false;
        w->hide();
        delete w.data();
        Stage().ReleaseKept();
    }
}

// A modal dialog closed with Esc gives the focus back to the window the user opened it from,
// whichever window owns it: the group names' dialog, which the list window makes (and centres) for
// the entry editor too, leaves the entry editor active, where the user's next Esc is the editor's.
TEST_F(Windows, ADialogClosedGivesTheFocusBackToTheWindowItWasOpenedFrom) {
    AnsweringBoxes boxes;
    struct Opening {
        const char* window;
        const char* button;  // pressed with Space
        const char* dialog;  // its title
    };
    const std::vector<Opening> openings = {
        {"TDataInquiry", "bbtnEditGroup", "グループ名の設定"},
        {"TDataInquiry", "bbtnCopySetting", "コピーする項目の設定"},
        {"TDataInquiry", "bbtnDptmnt", "入力リストの編集"},
        {"TAddressList", "sbtnEditGroup", "グループ名の設定"},
        {"TSenderForm", "bbtnDptmnt", "入力リストの編集"},
    };
    for (const Opening& o : openings) {
        SCOPED_TRACE(std::string(o.window) + " " + o.button);
        QPointer<QWidget> w = OpenCase(o.window);
        ASSERT_TRUE(w);
        w->raise();
        w->activateWindow();
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
        ASSERT_EQ(QApplication::activeWindow(), w.data());
        auto* button = w->findChild<QAbstractButton*>(QLatin1String(o.button));
        ASSERT_NE(button, nullptr);
        // The entry editor enables its aids as an entry is edited.
        button->setEnabled(true);
        button->setFocusPolicy(Qt::StrongFocus);
        button->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        // Esc pressed in the dialog, as a user presses it, once it is there.
        QString closed;
        QTimer esc;
        esc.setInterval(20);
        QObject::connect(&esc, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible()) return;
            closed = modal->windowTitle();
            esc.stop();
            QTest::keyClick(modal->focusWidget() ? modal->focusWidget() : modal, Qt::Key_Escape);
        });
        esc.start();
        QTest::keyClick(button, Qt::Key_Space);
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
        esc.stop();
        EXPECT_EQ(closed.toStdString(), o.dialog);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the dialog did not close";
        QWidget* active = QApplication::activeWindow();
        EXPECT_EQ(active, w.data()) << "active: " << (active ? active->metaObject()->className() : "none");
        if (w != List()) {
            if (auto* editor = qobject_cast<TEditorWindow*>(w.data())) editor->Document().Modified = false;
            w->hide();
            delete w.data();
        }
        Stage().ReleaseKept();
    }
}

// Once the text import has read a file, its grids hold the file's items and the program's: Tab
// still goes round the window and back, through the grids and out of them.
TEST_F(Windows, TabGoesRoundTheTextImportOnceItHasReadAFile) {
    AnsweringBoxes boxes;
    ModalGuard guard;
    const std::filesystem::path file = std::filesystem::path(G().gDataPath).parent_path() / "import-tab.csv";
    {
        std::ofstream out(file, std::ios::binary);
        out << "name,tel,zip\r\nA,03-1234-5678,105-0011\r\nB,06-1234-5678,530-0001\r\n";
    }
    QPointer<QWidget> w = OpenCase("TFileImport");
    ASSERT_TRUE(w);
    auto* import = qobject_cast<TFileImport*>(w.data());
    ASSERT_NE(import, nullptr);
    // As the user reads it: the file's name typed, then Enter.
    auto* name = w->findChild<QLineEdit*>(QStringLiteral("edtFile"));
    ASSERT_NE(name, nullptr);
    w->activateWindow();
    name->setFocus();
    QApplication::processEvents();
    QTest::keyClicks(name, QString::fromStdString(file.string()));
    QTest::keyClick(name, Qt::Key_Return);
    QApplication::processEvents();
    ASSERT_TRUE(import->FileLoaded()) << "the file was not read";
    std::string faults;
    for (const std::string& f : windowfit::TabRoundFaults(*w)) faults += "\n  " + f;
    EXPECT_TRUE(faults.empty()) << faults;
    w->hide();
    delete w.data();
    Stage().ReleaseKept();
    std::filesystem::remove(file);
}

// A screen reader walking the entry editor's first page with Tab says each field by its caption:
// the first twenty fields, in the order Tab reaches them.
TEST_F(Windows, TheEntryEditorsFieldsAreReadByTheirCaptions) {
    AnsweringBoxes boxes;
    std::unique_ptr<QWidget> w(Make(FormKind::DataInquiry));
    ASSERT_TRUE(w);
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->show();
    QApplication::processEvents();
    std::vector<std::string> read;
    for (QWidget* f = w->nextInFocusChain(); f && f != w.get() && read.size() < 20; f = f->nextInFocusChain()) {
        const bool field = qobject_cast<QLineEdit*>(f) || qobject_cast<QComboBox*>(f) || qobject_cast<QPlainTextEdit*>(f);
        if (field && (f->focusPolicy() & Qt::TabFocus) && f->isVisibleTo(w.get()) && !f->focusProxy())
            read.push_back(windowfit::SpokenName(*f).toStdString());
    }
    const std::vector<std::string> captions = {
        "グループ", "顧客コード", "電話番号", "FAX番号", "携帯電話1", "携帯電話2", "掲載年月",
        "JISコード", "郵便番号", "都道府県", "住所1", "住所2", "住所3", "住所フリガナ",
        "会社名", "会社名フリガナ", "部署", "役職", "社員番号", "氏名",
    };
    EXPECT_EQ(read, captions);
    w->hide();
}

// Controls whose caption says too little alone, or is shared, are named as a user says them: by
// the word a sign stands for, with the heading over their column, by what a toggle prints.
TEST_F(Windows, ControlsAreNamedAsAUserSaysThem) {
    AnsweringBoxes boxes;
    ModalGuard guard;
    struct Named {
        const char* window;
        const char* control;
        const char* spoken;
    };
    const std::vector<Named> names = {
        {"TSenderForm", "edtTel", "TEL"},  // a caption that says enough alone stays as it is
        {"TSenderForm", "edtPos", "郵便番号"},  // beside 「〒」
        {"TSenderForm", "edtTdfkn", "都道府県"},  // the four fields beside 「住所」
        {"TSenderForm", "edtAdrs1", "住所1"},
        {"TSenderForm", "edtAdrs2", "住所2"},
        {"TSenderForm", "edtAdrs3", "住所3"},
        {"TSenderForm", "nmedtJoint1", "連名1"},  // beside 「1」 under 「連名」
        {"TSenderForm", "nmedtJoint5", "連名5"},
        {"TSenderForm", "edtNote1", "連名1 備考"},
        {"TSenderForm", "edtNote5", "連名5 備考"},
        {"TSenderForm", "sbtnNamePrint", "差出人を印刷"},  // the toggles 「本」「1」…「5」
        {"TSenderForm", "sbtnJointPrint1", "連名1を印刷"},
        {"TSenderForm", "sbtnJointPrint5", "連名5を印刷"},
        {"TSenderForm", "sbtnAdditionPrint1", "連絡先1を印刷"},  // 「1」…「4」
        {"TSenderForm", "sbtnAdditionPrint4", "連絡先4を印刷"},
        {"TDataInquiry", "sbtnJointPrint1", "連名1を印刷"},  // all showing 「印刷」
        {"TDataInquiry", "sbtnJointPrint5", "連名5を印刷"},
        {"TDataInquiry", "sbtnJointPrintM", "本人の宛名を印刷"},
        {"TDataInquiry", "sbtnPrintTarget", "印刷対象"},
        {"TDataInquiry", "sbtnPrintException", "印刷除外"},
        {"TListPrint", "edMarginX", "左余白"},  // 「余白：」「左」
        {"TListPrint", "edMarginY", "上余白"},
        {"TListPrint", "cbxTemplateType", "テンプレート："},
        {"TListPrint", "cbxTemplateName", "テンプレート名"},  // not its group's title
        {"TDataInquiry", "bbtnEditGroup", "グループ名の設定"},  // four buttons show 「編集」
        {"TDataInquiry", "bbtnDptmnt", "部署リストの編集"},
        {"TDataInquiry", "bbtnKeyword6", "キーワード６の編集"},
        {"TKeywordEdit", "edtKeyword1", "キーワード項目１"},  // beside 「１」
        {"TKeywordEdit", "cbxKeyword1", "キーワード項目１ 入力モード"},
        {"TProtectMemoEdit", "edtProtectMemo2", "保護メモ項目２"},
        {"TGruopEdit", "edtGroup1", "グループ項目１"},  // beside 「１：」, as the window's messages call it
        {"TGruopEdit", "edtGroup10", "グループ項目１０"},
        {"TExpertSelectStation", "edName", "駅名"},  // beside the radio button 「駅名：」, in 「駅検索：」
        {"TSenderForm", "bbtnDptmnt", "部署リストの編集"},  // both 「編集」 on the 会社 page
        {"TSenderForm", "bbtnPost", "役職リストの編集"},
        {"TDataInquiry", "bbtnEMail1", "メールアドレス1にメール"},  // both 「メール」, one tip
        {"TDataInquiry", "bbtnEMail2", "メールアドレス2にメール"},
        {"TListPrint", "bbtnDeleteTemplate", "テンプレートの削除"},  // three show 「削除」
        {"TListPrint", "bbtnDelete", "印刷項目の削除"},
        {"TListPrint", "sbtnColorDel", "データの背景色の削除"},
        {"TRestoreData", "btnSourceBrowse", "復元元の参照"},  // both 「参照」
        {"TRestoreData", "btnDestBrowse", "復元するフォルダーの参照"},
        {"TVersionInfo", "lblURL", "Kessa"},  // the links
        {"TVersionInfo", "lblURLApp", "製品の紹介ページ"},
    };
    std::string open;
    QPointer<QWidget> w;
    auto close = [&] {
        if (w && w != List()) {
            w->hide();
            delete w.data();
        }
        Stage().ReleaseKept();
    };
    for (const Named& n : names) {
        if (open != n.window) {
            close();
            open = n.window;
            w = OpenCase(n.window);
        }
        ASSERT_TRUE(w) << n.window;
        QWidget* control = w->findChild<QWidget*>(QLatin1String(n.control));
        ASSERT_NE(control, nullptr) << n.window << " " << n.control;
        // What takes the focus for it is what a screen reader meets.
        while (control->focusProxy()) control = control->focusProxy();
        EXPECT_EQ(windowfit::SpokenName(*control).toStdString(), n.spoken) << n.window << " " << n.control;
    }
    close();
}

// A screen reader tells every button of a window from the others by its name, on every page, and
// has a name for each: the list printing's three 「削除」 (its template, a print item, a background
// colour) and the arrows of its number boxes, the restore's two 「参照」.
TEST_F(Windows, NoTwoButtonsAreSaidAlike) {
    AnsweringBoxes boxes;
    ModalGuard guard;
    for (const char* window : {"TListPrint", "TRestoreData"}) {
        SCOPED_TRACE(window);
        QPointer<QWidget> w = OpenCase(window);
        ASSERT_TRUE(w);
        std::map<std::string, std::vector<std::string>> said;
        for (QAbstractButton* b : w->findChildren<QAbstractButton*>())
            if (b->window() == w && !b->isHidden()) {
                // A part of a control of the form (a number box's arrow) by the control.
                const QString name = b->objectName().isEmpty() ? b->parentWidget()->objectName() + QStringLiteral("'s part")
                                                               : b->objectName();
                said[windowfit::SpokenName(*b).toStdString()].push_back(name.toStdString());
            }
        for (const auto& [name, buttons] : said) {
            std::string which;
            for (const std::string& b : buttons) which += " " + b;
            EXPECT_FALSE(name.empty()) << "said without a name:" << which;
            EXPECT_EQ(buttons.size(), 1u) << "said alike, 「" << name << "」:" << which;
        }
        w->hide();
        delete w.data();
        Stage().ReleaseKept();
    }
}

// The four buttons over the list printing's pages are tabs to a screen reader, the one of the page
// shown selected; each names its page.
TEST_F(Windows, TheListPrintsPageSwitchesArePageTabs) {
    AnsweringBoxes boxes;
    ModalGuard guard;
    QPointer<QWidget> w = OpenCase("TListPrint");
    ASSERT_TRUE(w);
    const char* pages[] = {"印刷内容", "書式", "罫線・色", "範囲・プリンター"};
    for (int i = 0; i < 4; ++i) {
        auto* b = w->findChild<QAbstractButton*>(QStringLiteral("sbtnPage%1").arg(i));
        ASSERT_NE(b, nullptr) << i;
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(b);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->role(), QAccessible::PageTab) << pages[i];
        EXPECT_EQ(a->text(QAccessible::Name).toStdString(), pages[i]);
        EXPECT_EQ(bool(a->state().selected), b->isChecked()) << pages[i];
    }
    auto* second = w->findChild<QAbstractButton*>(QStringLiteral("sbtnPage1"));
    QAccessible::queryAccessibleInterface(second)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QApplication::processEvents();
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(second)->state().selected) << "pressed, its page shows";
    w->hide();
    delete w.data();
    Stage().ReleaseKept();
}

// The windows kept on the work area as the program keeps them, on the screen ctest gives a part of
// the test.
class KeptWindows : public Windows {
public:
    static void SetUpTestSuite() {
        KeepWindowsOnWorkArea();
        Windows::SetUpTestSuite();
    }

    // The window of c shown, and activated for the first time as the window manager does once it
    // has framed it.
    static QPointer<QWidget> OpenActivated(const WindowCase& c);
};

// The program's windows on a screen of 960 x 540 (a 1920 x 1080 screen at 200 %), kept on it as the
// program keeps them: each lies on the screen, and a window whose controls need more room scrolls
// them, its default and closing buttons in view and not scrolled away, Tab still moving through
// them as the screen reads and stopping only at named controls.
class SmallScreen : public KeptWindows, public ::testing::WithParamInterface<WindowCase> {};

QPointer<QWidget> KeptWindows::OpenActivated(const WindowCase& c) {
    QPointer<QWidget> w = OpenShown(c);
    if (!w) return w;
    QApplication::sendEvent(w, new QEvent(QEvent::WindowActivate));
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    return w;
}

bool IsCommandButton(const QPushButton& b) {
    QString c = b.text();
    c.remove(QLatin1Char('&'));
    c = c.trimmed();
    static const QStringList closing = {QStringLiteral("OK"), QString::fromUtf8("ＯＫ"), QString::fromUtf8("閉じる"),
                                        QString::fromUtf8("キャンセル"), QString::fromUtf8("終了")};
    return b.isDefault() || closing.contains(c);
}

TEST_P(SmallScreen, EveryWindowLiesOnItWithItsCommandButtons) {
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    if (work.size() != QSize(960, 540)) GTEST_SKIP() << "needs the 960 x 540 screen ctest gives it";
    AnsweringBoxes boxes;
    ModalGuard guard;
    QPointer<QWidget> w = OpenActivated(GetParam());
    ASSERT_TRUE(w) << "could not be made, or closed itself";
    const bool isList = w == List();

    const QRect frame = w->frameGeometry();
    EXPECT_TRUE(work.contains(frame)) << GetParam().name << ": " << frame.width() << " x " << frame.height() << " at "
                                      << frame.x() << "," << frame.y();
    for (const QPushButton* b : w->findChildren<QPushButton*>()) {
        if (!b->isVisibleTo(w) || b->window() != w || !IsCommandButton(*b)) continue;
        const QRect at(b->mapToGlobal(QPoint(0, 0)), b->size());
        EXPECT_TRUE(work.contains(at)) << GetParam().name << ": \"" << b->text().toStdString() << "\" lies off the screen";
        EXPECT_EQ(b->visibleRegion().boundingRect(), b->rect())
            << GetParam().name << ": \"" << b->text().toStdString() << "\" is cut or scrolled away";
    }
    // A body scrolls a way only where the screen has no room for it: a bar below it where the
    // window is as wide as the screen, beside it where it is as high.
    for (const QAbstractScrollArea* area : w->findChildren<QAbstractScrollArea*>(QStringLiteral("qvBodyScroll"))) {
        EXPECT_TRUE(!area->horizontalScrollBar()->isVisible() || frame.width() == work.width())
            << GetParam().name << ": scrolls sideways in a window " << frame.width() << " wide";
        EXPECT_TRUE(!area->verticalScrollBar()->isVisible() || frame.height() == work.height())
            << GetParam().name << ": scrolls up and down in a window " << frame.height() << " high";
    }
    // What is scrolled is still read in order, and every stop of Tab has its name: a scroll area
    // that only holds the body is no stop of its own.
    std::string faults;
    for (const auto& found : {windowfit::UnnamedControlFaults(*w), windowfit::TabOrderFaults(*w)})
        for (const std::string& f : found) faults += "\n  " + f;
    EXPECT_TRUE(faults.empty()) << GetParam().name << ":" << faults;
    SaveShot(*w, GetParam().name + "-small-screen");
    if (!isList && w) {
        w->hide();
        delete w.data();
    }
    Stage().ReleaseKept();
}

INSTANTIATE_TEST_SUITE_P(Program, SmallScreen, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<WindowCase>& info) { return info.param.name; });

// The windows that remember their size, on the 960 x 540 screen after a session on a larger one:
// the size the user chose there is remembered, not the one this screen cut it to; a size the user
// gives a window here is remembered as given.
class SmallScreenSizes : public KeptWindows {};

TEST_F(SmallScreenSizes, TheSizeTheUserChoseIsRememberedNotTheCutOne) {
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    if (work.size() != QSize(960, 540)) GTEST_SKIP() << "needs the 960 x 540 screen ctest gives it";
    AnsweringBoxes boxes;
    ModalGuard guard;
    const RememberingWindow windows[] = {
        {"TNameAdrsSearch", TNameAdrsSearch::kSection, false},
        {"TCategorySearch", TCategorySearch::kSection, false},
        {"TListPrintPreview", "LIST PRINT PREVIEW", false},
        {"TLayoutForm", "LAYOUT", true},
        {"TWordEditDialog", "WORDEDIT", true},
    };
    const QSize chosen(960, 704);
    for (const RememberingWindow& r : windows) {
        for (const std::optional<QSize> given : {std::optional<QSize>(), std::optional<QSize>(QSize(800, 500))}) {
            SCOPED_TRACE(std::string(r.window) + (given ? " resized by the user" : ""));
            ASSERT_NO_FATAL_FAILURE(
                Remember(r.section, {{"Left", 0}, {"Top", 0}, {"Width", chosen.width()}, {"Height", chosen.height()}}));
            QPointer<QWidget> w = OpenActivated(CaseNamed(r.window));
            ASSERT_TRUE(w);
            EXPECT_TRUE(work.contains(w->frameGeometry())) << "the window does not lie on the screen";
            if (given) {
                w->resize(*given);
                QApplication::processEvents();
            }
            CloseRemembering(w, r);
            Stage().ReleaseKept();
            const IniFile ini(SettingsFilePath());
            const QSize stored(ini.ReadInteger(r.section, "Width", -1), ini.ReadInteger(r.section, "Height", -1));
            EXPECT_EQ(stored, given.value_or(chosen)) << stored.width() << " x " << stored.height();
        }
    }
}

// The entry editor on a 1024 x 600 screen, at a place remembered near the screen's right edge (or
// its foot): too tall for the screen, its body scrolls, and the window with its scroll bar lies on
// the screen, its closing button in view.
class NetbookScreen : public KeptWindows {};

TEST_F(NetbookScreen, TheEntryEditorFromARememberedPlaceLiesOnItWithItsScrollBar) {
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    if (work.size() != QSize(1024, 570)) GTEST_SKIP() << "needs the work area of a 1024 x 600 screen that ctest gives it";
    AnsweringBoxes boxes;
    ModalGuard guard;
    for (const QPoint remembered : {QPoint(1000, 40), QPoint(300, 580), QPoint(0, 0)}) {
        SCOPED_TRACE("remembered at " + std::to_string(remembered.x()) + "," + std::to_string(remembered.y()));
        ASSERT_NO_FATAL_FAILURE(Remember("DATA INQUIRY", {{"Left", remembered.x()}, {"Top", remembered.y()}}));
        QPointer<QWidget> w = OpenActivated(CaseNamed("TDataInquiry"));
        ASSERT_TRUE(w);
        const QRect frame = w->frameGeometry();
        EXPECT_TRUE(work.contains(frame)) << frame.width() << " x " << frame.height() << " at " << frame.x() << "," << frame.y();
        auto* close = w->findChild<QPushButton*>(QStringLiteral("btnClose"));
        ASSERT_NE(close, nullptr);
        EXPECT_TRUE(work.contains(QRect(close->mapToGlobal(QPoint(0, 0)), close->size()))) << "閉じる lies off the screen";
        EXPECT_EQ(close->visibleRegion().boundingRect(), close->rect()) << "閉じる is cut";
        for (const QAbstractScrollArea* area : w->findChildren<QAbstractScrollArea*>(QStringLiteral("qvBodyScroll"))) {
            const QScrollBar* bar = area->verticalScrollBar();
            if (!bar->isVisible()) continue;
            const QRect at(bar->mapToGlobal(QPoint(0, 0)), bar->size());
            EXPECT_TRUE(work.contains(at)) << "the scroll bar lies off the screen, its right edge at " << at.right();
        }
        delete w.data();
        Stage().ReleaseKept();
    }
}

// The settings dialog with a 14-point font on a 1366 x 768 screen at 120 dots per inch (Xft.dpi):
// on every page, with long paths for the data folder and the directory data, when 更新 finds a
// drive of a long path, and when the font grows while it stands at the screen's edge, it lies on
// the work area with its buttons; a long path does not widen it.
class LargeFont : public KeptWindows {};

// The width the window's controls take: its own, or its scrolled body's where that scrolls.
int ControlsWidth(const QWidget& window) {
    const auto* body = window.findChild<const QWidget*>(QStringLiteral("qvScrolledBody"));
    return body ? body->width() : window.width();
}

TEST_F(LargeFont, TheSettingsDialogLiesOnTheWorkAreaWhateverItsPageAndPaths) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect work = screen->availableGeometry();
    // Qt scales a screen of 120 dots per inch by 1.25: its 1366 pixels are 1093 of the program's.
    if (screen->devicePixelRatio() != 1.25) GTEST_SKIP() << "needs the screen of 120 dots per inch that ctest gives it";
    AnsweringBoxes boxes;
    ModalGuard guard;
    const QFont wasFont = QApplication::font();
    QFont large = wasFont, small = wasFont;
    large.setPointSize(14);
    small.setPointSize(9);
    const std::string dataPath = G().gDataPath;
    const std::string searchDrive = IniFile(SettingsFilePath()).ReadString("HIDDEN PARAMETER", "Path", "");
    // Folders of long names, as a user's may be.
    const std::filesystem::path deep = std::filesystem::path(dataPath).parent_path() / std::string(60, 'd') / std::string(60, 'e');
    const std::string longData = (deep / "data").string(), longDrive = (deep / "disc").string();
    std::filesystem::create_directories(longData);
    std::filesystem::create_directories(longDrive);
    const auto setPaths = [&](const std::string& data, const std::string& drive) {
        G().gDataPath = data + "/";
        IniFile ini(SettingsFilePath());
        ini.WriteString("HIDDEN PARAMETER", "Path", drive);
        ASSERT_TRUE(ini.UpdateFile());
    };
    const struct {
        const char* what;
        bool longPaths;
        const QFont& font;  // while it opens; the large one after
        std::function<void(TEnvironment&)> then;
    } cases[] = {
        {"the stage's paths", false, large, {}},
        {"long paths", true, large, {}},
        {"更新 finds a drive of a long path", false, large,
         [&](TEnvironment& env) {
             env.scanDrives = [&](bool) { return std::vector<std::string>{longDrive}; };
             env.btnDriveRefreshClick();
         }},
        {"the font grows while it stands at the screen's right edge", false, small,
         [&](TEnvironment& env) {
             // Where the user dragged it.
             env.move(work.right() + 1 - env.frameGeometry().width(), env.y());
             QApplication::processEvents();
             QApplication::setFont(large);
         }},
    };
    const std::vector<std::string> drives = G().gDrives;
    int shortWidth = 0;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        ASSERT_NO_FATAL_FAILURE(setPaths(k.longPaths ? longData : dataPath.substr(0, dataPath.size() - 1),
                                         k.longPaths ? longDrive : searchDrive));
        QApplication::setFont(k.font);
        QPointer<QWidget> w = OpenActivated(CaseNamed("TEnvironment"));
        ASSERT_TRUE(w);
        auto* env = qobject_cast<TEnvironment*>(w.data());
        ASSERT_NE(env, nullptr);
        if (k.then) k.then(*env);
        for (int page = 0; page < kEnvPageCount; ++page) {
            env->SetActivePage(page);
            for (int i = 0; i < 3; ++i) QApplication::processEvents();
            const QRect frame = w->frameGeometry();
            EXPECT_TRUE(work.contains(frame)) << "page " << page << ": " << frame.width() << " x " << frame.height() << " at "
                                              << frame.x() << "," << frame.y();
            for (const QPushButton* b : {env->btnOK, env->btnCancel}) {
                const QRect at(b->mapToGlobal(QPoint(0, 0)), b->size());
                EXPECT_TRUE(work.contains(at)) << "page " << page << ": \"" << b->text().toStdString() << "\" lies off the screen";
                EXPECT_EQ(b->visibleRegion().boundingRect(), b->rect())
                    << "page " << page << ": \"" << b->text().toStdString() << "\" is cut";
            }
            if (shortWidth == 0) shortWidth = ControlsWidth(*w);
            EXPECT_LE(ControlsWidth(*w), shortWidth) << "page " << page << ": the dialog widens";
        }
        w->hide();
        delete w.data();
        Stage().ReleaseKept();
        G().gDrives = drives;
    }
    QApplication::setFont(wasFont);
    setPaths(dataPath.substr(0, dataPath.size() - 1), searchDrive);
}

// The text export with a 16-point font on a 1366 x 768 screen at 120 dots per inch: too tall for the
// screen, its body scrolls, and its button row (設定保存, 出力, 閉じる) stays below it, whole on the
// screen, as the entry editor's and the import's do.
TEST_F(LargeFont, TheTextExportsButtonRowStaysWholeOnTheScreen) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen->devicePixelRatio() != 1.25) GTEST_SKIP() << "needs the screen of 120 dots per inch that ctest gives it";
    const QRect work = screen->availableGeometry();
    AnsweringBoxes boxes;
    ModalGuard guard;
    const QFont wasFont = QApplication::font();
    QFont large = wasFont;
    large.setPointSize(16);
    QApplication::setFont(large);
    QPointer<QWidget> w = OpenActivated(CaseNamed("TFileExport"));
    ASSERT_TRUE(w);
    const QWidget* body = w->findChild<QWidget*>(QStringLiteral("qvScrolledBody"));
    EXPECT_NE(body, nullptr) << "the body does not scroll: the test needs a window too tall for the screen";
    for (const char* name : {"btnSave", "btnExport", "btnClose"}) {
        const auto* b = w->findChild<QPushButton*>(QLatin1String(name));
        ASSERT_NE(b, nullptr) << name;
        const QRect at(b->mapToGlobal(QPoint(0, 0)), b->size());
        EXPECT_TRUE(work.contains(at)) << name << " lies off the screen";
        EXPECT_EQ(b->visibleRegion().boundingRect(), b->rect()) << name << " is cut";
        EXPECT_FALSE(body && body->isAncestorOf(b)) << name << " scrolls with the body";
    }
    SaveShot(*w, "TFileExport-large-font");
    w->hide();
    delete w.data();
    Stage().ReleaseKept();
    QApplication::setFont(wasFont);
}

// A window closed where the window system does not tell where windows are (Wayland, where every
// window reads as lying at 0,0) leaves the place remembered for it as it was; where the system
// tells it, the window's place is remembered.
TEST_F(Windows, ClosingAWindowKeepsItsRememberedPlaceWhereTheSystemDoesNotTellIt) {
    AnsweringBoxes boxes;
    ModalGuard guard;
    const RememberingWindow windows[] = {
        {"TDataInquiry", "DATA INQUIRY", false},     {"TAddressCopy", "ADRS COPY", false},
        {"TSenderForm", "SENDER", true},             {"TListPrint", "LIST PRINT", false},
        {"TListPrintPreview", "LIST PRINT PREVIEW", false}, {"TLayoutForm", "LAYOUT", true},
        {"TLabelForm", "LABEL", true},               {"TNameAdrsSearch", TNameAdrsSearch::kSection, false},
        {"TCategorySearch", TCategorySearch::kSection, false}, {"TFileImport", "FILE IMPORT", false},
        {"TFileExport", "FILE EXPORT", false},       {"TMarkExport", "MARK EXPORT", false},
        {"TAddressList", "ADRS LIST", false},
    };
    const QPoint remembered(211, 97), movedTo(37, 29);
    for (const char* platform : {"wayland", "xcb"}) {
        const bool placesKnown = std::string(platform) == "xcb";
        for (const RememberingWindow& r : windows) {
            SCOPED_TRACE(std::string(platform) + " " + r.window);
            ASSERT_NO_FATAL_FAILURE(Remember(r.section, {{"Left", remembered.x()}, {"Top", remembered.y()}}));
            SetWindowPlatformForTesting(QString::fromLatin1(platform));
            QPointer<QWidget> w = CaseNamed(r.window).make(Stage());
            ASSERT_TRUE(w);
            const bool isList = w == List();
            w->setAttribute(Qt::WA_DeleteOnClose, false);
            if (!isList) w->show();
            QApplication::processEvents();
            // Where the user moved it, as far as the window system says.
            w->move(movedTo);
            QApplication::processEvents();
            if (isList) {
                IniFile ini(SettingsFilePath());
                List()->WritePlacement(ini);
                ASSERT_TRUE(ini.UpdateFile());
            } else {
                CloseRemembering(w, r);
            }
            Stage().ReleaseKept();
            SetWindowPlatformForTesting(QString());
            const IniFile ini(SettingsFilePath());
            const QPoint stored(ini.ReadInteger(r.section, "Left", -1), ini.ReadInteger(r.section, "Top", -1));
            EXPECT_EQ(stored, placesKnown ? movedTo : remembered) << stored.x() << "," << stored.y();
        }
    }
}

TEST(WindowScreen, IsTheWorkAreaOfA1366x768ScreenWithItsPanel) {
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(work.width(), 1366);
    EXPECT_EQ(work.height(), 728);
}

}  // namespace
}  // namespace qv::list_window_testing
