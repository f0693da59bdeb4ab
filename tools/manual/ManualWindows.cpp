#include "tools/manual/ManualWindows.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QTabWidget>
#include <QTimer>

#include <cstdlib>

#include "app/books/AdrsSel.h"
#include "app/books/DBInfo.h"
#include "app/books/GrpEdt.h"
#include "app/install/ChgDisc.h"
#include "app/install/HDDInst.h"
#include "app/listtools/AdrsSch.h"
#include "app/listtools/DupliSch.h"
#include "app/listtools/HdrSel.h"
#include "app/listtools/KeywdEdt.h"
#include "app/listtools/PrtctMemoEdt.h"
#include "app/listtools/WordSch.h"
#include "app/listwindow/AdrsList.h"
#include "app/listwindow/ListWindowForms.h"
#include "app/settings/Settings.h"
#include "app/settingsdialog/Env.h"
#include "app/startup/Main.h"
#include "dataexchange/ConstIn.h"
#include "dataexchange/DataExchangeForms.h"
#include "dataexchange/FExpPw.h"
#include "dataexchange/SetOrdVw.h"
#include "dictionaries/DicSch.h"
#include "editors/DesignForm.h"
#include "editors/LabelForm.h"
#include "editors/LayoutForm.h"
#include "editors/testing/EditorDoubles.h"
#include "entry/AddURL.h"
#include "entry/BatchChg.h"
#include "entry/CpItmSet.h"
#include "entry/DtInqiry.h"
#include "entry/InputLst.h"
#include "entry/QRMap.h"
#include "entry/WebSch.h"
#include "maplinks/ExpMain.h"
#include "maplinks/ExpSch.h"
#include "maplinks/ExpSel.h"
#include "maplinks/NoriMain.h"
#include "maplinks/NoriSel.h"
#include "platform/IniFile.h"
#include "platform/MessageBoxService.h"
#include "platform/text/SjisLiteral.h"
#include "printdialogs/BackImageDialog.h"
#include "printdialogs/DsnPrt.h"
#include "printdialogs/FgrSet.h"
#include "printdialogs/IlstSet.h"
#include "printdialogs/LPPrevw.h"
#include "printdialogs/ListPrtForm.h"
#include "printdialogs/LytDtl.h"
#include "printdialogs/LytFont.h"
#include "printdialogs/LytPrt.h"
#include "printdialogs/NewDesignDialog.h"
#include "printdialogs/PrtMenu.h"
#include "printdialogs/PrtOpen.h"
#include "printdialogs/PrtSave.h"
#include "printdialogs/QRCode.h"
#include "printdialogs/Sender.h"
#include "printdialogs/SenderSettingDialog.h"
#include "printdialogs/WordEdit.h"
#include "printdialogs/WordSet.h"
#include "printdialogs/core/AddInfo.h"
#include "printdialogs/core/CstmLbl.h"
#include "printdialogs/core/CstmLyt.h"
#include "printdialogs/core/DataFrm.h"
#include "printdialogs/core/LblFmt.h"
#include "printdialogs/core/LytFmt.h"
#include "printdialogs/paper/PaperRecords.h"
#include "search/CtgryLst.h"
#include "search/CtgrySch.h"
#include "search/EItmSel.h"
#include "search/NmAdSch.h"
#include "search/TgtExcpt.h"
#include "tools/samplebook/SampleBook.h"

namespace qv::manual {

namespace fs = std::filesystem;

namespace {

// Every box answered as closing it would be: the pictures and the tests look at windows, not boxes.
class AnsweringBoxes final : public MessageBoxService {
public:
    AnsweringBoxes() : previous_(&MessageBoxService::Current()) { Install(this); }
    ~AnsweringBoxes() override { Install(previous_); }
    int Show(const MsgBoxRequest& r) override { return (r.flags & MB_TYPEMASK) == MB_OK ? IDOK : IDCANCEL; }

private:
    MessageBoxService* previous_;
};

// A machine without optical drives and with room on its disk.
class NoDrives final : public IDriveTable {
public:
    std::vector<TDriveEntry> Scan() override { return {}; }
};
class PlentyOfSpace final : public IDiskSpace {
public:
    std::uint64_t FreeBytes(const fs::path&) override { return 1ull << 40; }
    std::uint32_t ClusterSize(const fs::path&) override { return 4096; }
};
class NoLayoutRows final : public ILayoutPrintRows {
public:
    int RecordCount() const override { return 0; }
    bool IsSelected(int) const override { return false; }
    int SelectedIndex() const override { return -1; }
    std::int32_t RecNo(int) const override { return 0; }
    std::optional<int> PrintTarget(std::int32_t) const override { return std::nullopt; }
};

constexpr const char* kDemoBook = "取引先";
constexpr const char* kSecondBook = "個人";
constexpr int kDemoEntries = 60;

}  // namespace

struct ManualStage::Impl {
    AnsweringBoxes boxes;
    NoDrives drives;
    PlentyOfSpace space;
    ScriptedEditorDialogs editorDialogs;
    GroupNames groups{};
    std::vector<TAdrsFolderInfo> folders;
    std::unique_ptr<TAddressList> list;
    std::vector<QPointer<QWidget>> kept;

    EditorServices Editor() {
        EditorServices s;
        s.dialogs = &editorDialogs;
        return s;
    }
    QWidget* Make(FormKind kind) { return ProgramFormFactory().Create(kind, list.get()); }
};

ManualStage::ManualStage(const fs::path& root, const fs::path& programFolder) : impl(std::make_unique<Impl>()) {
    ResetGlobals();
    ProgramGlobals& g = G();
    g.gExePath = programFolder.string() + "/";
    setenv("QUVARN_EXEDIR", programFolder.c_str(), 1);
    g.gInfoCheck = g.gUpdateCheck = false;
    // A fresh data folder each time: the pictures show the demo data, never what a run left.
    fs::remove_all(root);
    g.gUserPath = (root / "user").string() + "/";
    fs::create_directories(g.gUserPath);
    SetDataPath((root / "data").string());
    for (const std::string& f : {g.gAdrsPath, g.gOtherPath, g.gHistoryPath}) fs::create_directories(f);
    samplebook::SampleBookOptions demo;
    demo.count = kDemoEntries;
    samplebook::WriteSampleBook(fs::path(g.gAdrsPath) / kDemoBook, demo);
    demo.count = 5;
    demo.seed = 2;
    samplebook::WriteSampleBook(fs::path(g.gAdrsPath) / kSecondBook, demo);
    g.gAdrsFolders = {{text::Sjis(kDemoBook), text::Sjis(kDemoBook), kAdrsNormal},
                      {text::Sjis(kSecondBook), text::Sjis(kSecondBook), kAdrsNormal}};
    g.gAdrsName = text::Sjis(kDemoBook);
    GroupNames names = ReadGroupNames(fs::path(g.gAdrsPath) / kDemoBook);
    names[1] = text::Sjis("営業");
    names[2] = text::Sjis("仕入先");
    SaveGroupNames(fs::path(g.gAdrsPath) / kDemoBook, names);
    impl->groups = names;
    IniFile ini(SettingsFilePath());
    ini.WriteString("BASE", "AdrsName", g.gAdrsName);
    ini.UpdateFile();
    DMQuvarn215 = new TDMQuvarn215(DataModuleSettingsFromGlobals());
    impl->folders = g.gAdrsFolders;

    RegisterDataExchangeForms();
    RegisterListPrintForms();
    RegisterFormMaker(FormKind::CategorySearch, MakeCategorySearch);
    RegisterFormMaker(FormKind::NameAdrsSearch, MakeNameAdrsSearch);
    RegisterFormMaker(FormKind::DataInquiry, MakeDataInquiry);
    // Without the address-continuation lookup: nothing here looks an address up.
    RegisterFormMaker(FormKind::BatchChange, [](QWidget* owner) { return MakeBatchChange(owner, nullptr); });
    impl->list = std::make_unique<TAddressList>(nullptr, ProgramFormFactory());
    // Its first show starts the book as the program's start does.
    impl->list->show();
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    impl->list->SelectRow(0, true, true);
}

ManualStage::~ManualStage() {
    ReleaseKept();
    if (impl->list) impl->list->Windows().CloseAllForms();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    impl->list.reset();
    delete DMQuvarn215;
    DMQuvarn215 = nullptr;
    ResetGlobals();
}

TAddressList* ManualStage::List() { return impl->list.get(); }
void ManualStage::Keep(QWidget* w) { impl->kept.emplace_back(w); }
void ManualStage::ReleaseKept() {
    for (QPointer<QWidget>& w : impl->kept) delete w.data();
    impl->kept.clear();
}

namespace {

QWidget* Owner(ManualStage& s) { return s.List(); }
QWidget* Make(ManualStage& s, FormKind kind) { return s.impl->Make(kind); }

// A window of several pages at page n of its tab widget (the window's own page change sets its
// help context, as a click on the tab does).
QWidget* AtTab(QWidget* w, int n) {
    if (!w) return w;
    if (auto* tabs = w->findChild<QTabWidget*>()) tabs->setCurrentIndex(n);
    return w;
}

QWidget* EntryEditorPage(ManualStage& s, int page) {
    s.List()->SelectRow(0, true, true);
    s.List()->actInquiryExecute();
    QWidget* w = s.List()->Windows().Get(FormKind::DataInquiry);
    if (!w) w = Make(s, FormKind::DataInquiry);
    return AtTab(w, page);
}

QWidget* Environment(ManualStage& s, int page) {
    auto* w = dynamic_cast<TEnvironment*>(Make(s, FormKind::Environment));
    if (w) w->SetActivePage(page);
    return w;
}

QWidget* DictionaryPage(ManualStage& s, int page) { return AtTab(new TDicSearch(Owner(s)), page); }

QWidget* ListPrintPage(ManualStage& s, int page) {
    auto* w = dynamic_cast<TListPrint*>(Make(s, FormKind::ListPrint));
    if (w) w->ShowPage(page);
    return w;
}

}  // namespace

const std::vector<WindowView>& WindowViews() {
    static const std::vector<WindowView> views = {
        {1, "TInputPassword", [](ManualStage& s) -> QWidget* { return new TInputPassword(Owner(s)); }},
        {2, "TEnvironment", [](ManualStage& s) { return Environment(s, 0); }},
        {3, "THDDInstall", [](ManualStage& s) -> QWidget* { return new THDDInstall(s.impl->drives, s.impl->space, Owner(s)); }},
        {3, "TChangeDisc", [](ManualStage& s) -> QWidget* { return new TChangeDisc(s.impl->drives, Owner(s)); }},
        {5, "TEnvironment", [](ManualStage& s) { return Environment(s, 1); }},
        {6, "TEnvironment", [](ManualStage& s) { return Environment(s, 2); }},
        {7, "TEnvironment", [](ManualStage& s) { return Environment(s, 3); }},
        {8, "TEnvironment", [](ManualStage& s) { return Environment(s, 4); }},
        {9, "TEnvironment", [](ManualStage& s) { return Environment(s, 5); }},
        {10, "TEnvironment", [](ManualStage& s) { return Environment(s, 6); }},
        {12, "TSwitchAdminMode", [](ManualStage& s) { return Make(s, FormKind::SwitchAdminMode); }},
        {17, "TNameAdrsSearch", [](ManualStage& s) { return Make(s, FormKind::NameAdrsSearch); }},
        {21, "TCategoryList", [](ManualStage& s) -> QWidget* { return new TCategoryList(Owner(s)); }},
        {22, "TTargetException", [](ManualStage& s) -> QWidget* { return new TTargetException(Owner(s)); }},
        {23, "TOriginalEdit",
         [](ManualStage& s) -> QWidget* { return new TOriginalEdit(Owner(s), TSearchNameTables::Program()); }},
        {26, "TExportItemSelect", [](ManualStage& s) -> QWidget* { return new TExportItemSelect(Owner(s), 26); }},
        {27, "TCategorySearch", [](ManualStage& s) { return Make(s, FormKind::CategorySearch); }},
        {32, "TExportItemSelect", [](ManualStage& s) -> QWidget* { return new TExportItemSelect(Owner(s), 32); }},
        {34, "TDicSearch", [](ManualStage& s) { return DictionaryPage(s, 0); }},
        {36, "TDicSearch", [](ManualStage& s) { return DictionaryPage(s, 1); }},
        {37, "TDicSearch", [](ManualStage& s) { return DictionaryPage(s, 2); }},
        {38, "TAddressList", [](ManualStage& s) -> QWidget* { return s.List(); }},
        {40, "TAddressSelect",
         [](ManualStage& s) -> QWidget* { return new TAddressSelect(Owner(s), s.impl->folders, G().gAdrsPath); }},
        {42, "THeaderSelect", [](ManualStage& s) -> QWidget* { return new THeaderSelect(Owner(s)); }},
        {43, "TGruopEdit", [](ManualStage& s) -> QWidget* {
             return new TGruopEdit(Owner(s), s.impl->groups, fs::path(G().gAdrsPath) / kDemoBook);
         }},
        {43, "TKeywordEdit", [](ManualStage& s) -> QWidget* { return new TKeywordEdit(Owner(s)); }},
        {44, "TProtectMemoEdit", [](ManualStage& s) -> QWidget* { return new TProtectMemoEdit(Owner(s)); }},
        {45, "TWordSearch", [](ManualStage& s) -> QWidget* { return new TWordSearch(Owner(s)); }},
        {46, "TAddressSearch", [](ManualStage& s) -> QWidget* {
             auto* w = new TAddressSearch(Owner(s));
             if (w->ViewType() != 0) w->btnChangeViewClick();
             return w;
         }},
        {47, "TAddressSearch", [](ManualStage& s) -> QWidget* {
             auto* w = new TAddressSearch(Owner(s));
             if (w->ViewType() == 0) w->btnChangeViewClick();
             return w;
         }},
        {49, "TDuplicateSearch", [](ManualStage& s) -> QWidget* { return new TDuplicateSearch(Owner(s)); }},
        {52, "TDataInquiry", [](ManualStage& s) { return EntryEditorPage(s, 0); }},
        {53, "TWebSearch", [](ManualStage& s) -> QWidget* { return new TWebSearch(Owner(s)); }},
        {53, "TQRCodeMap", [](ManualStage& s) -> QWidget* { return new TQRCodeMap(Owner(s)); }},
        {54, "TDataInquiry", [](ManualStage& s) { return EntryEditorPage(s, 1); }},
        {55, "TDataInquiry", [](ManualStage& s) { return EntryEditorPage(s, 2); }},
        {56, "TDataInquiry", [](ManualStage& s) { return EntryEditorPage(s, 3); }},
        {57, "TDataInquiry", [](ManualStage& s) { return EntryEditorPage(s, 4); }},
        {57, "TAddExtURL", [](ManualStage& s) -> QWidget* { return new TAddExtURL(Owner(s)); }},
        {58, "TInputList", [](ManualStage& s) -> QWidget* { return new TInputList(Owner(s)); }},
        {60, "TCopyItemSet", [](ManualStage& s) -> QWidget* { return new TCopyItemSet(Owner(s)); }},
        {61, "TExpertMain", [](ManualStage& s) -> QWidget* { return new TExpertMain(Owner(s)); }},
        {61, "TNorikaeMain", [](ManualStage& s) -> QWidget* { return new TNorikaeMain(Owner(s)); }},
        {63, "TAddressCopy", [](ManualStage& s) { return Make(s, FormKind::AddressCopy); }},
        {65, "TBatchChange", [](ManualStage& s) { return Make(s, FormKind::BatchChange); }},
    };
    return views;
}

QWidget* ShowView(ManualStage& stage, const WindowView& view) {
    QPointer<QWidget> w = view.open(stage);
    if (!w) return nullptr;
    if (w != stage.List()) {
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->show();
    }
    // Pages and previews draw in the background for a while.
    const QDeadlineTimer drawn(300);
    while (!drawn.hasExpired() && w) QApplication::processEvents(QEventLoop::AllEvents, 50);
    return w.data();
}

void CloseView(ManualStage& stage, QWidget* window) {
    if (window && window != stage.List()) {
        window->hide();
        delete window;
    }
    stage.ReleaseKept();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

int HelpContextOf(QWidget& window) {
    QWidget* focus = window.focusWidget();
    for (QObject* o = focus ? static_cast<QObject*>(focus) : &window; o; o = o->parent()) {
        const QVariant value = o->property("helpContext");
        if (value.isValid()) return value.toInt();
    }
    return 0;
}

}  // namespace qv::manual
