#include "tools/manual/ManualWindows.h"

#include <QApplication>
#include <QComboBox>
#include <QRadioButton>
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
#include "editors/EditorWindow.h"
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
#include "maplinks/MapDispatch.h"
#include "maplinks/MapFan.h"
#include "maplinks/ProAtlas.h"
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
#include "tests/support/MachineDoubles.h"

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

QWidget* MapWindow(QWidget* w) {
    w->setProperty("helpContext", kEntryMapHelpContext);
    return w;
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

// The first shipped paper of kind, for the editors' start menu to lay out.
TPaperFormat ShippedPaper(std::uint8_t kind) {
    const ShippedPapers papers = LoadShippedPapers(PaperFiles::Default().shipped);
    for (const TPaperFormat& f : papers.formats)
        if (f.Kind == kind) return f;
    return {};
}

QWidget* Editor(ManualStage& s, EditorKind kind, bool card = false) {
    // The start menu makes a new layout on a shipped paper, as a user's first choice would.
    s.impl->editorDialogs.newLayout.choice.PaperFormat = ShippedPaper(pkPostcard);
    s.impl->editorDialogs.newLabel.choice.PaperFormat = ShippedPaper(card ? pkCard : pkLabel);
    s.impl->editorDialogs.layoutPrint.previewRequested = false;
    TEditorWindow* w = nullptr;
    switch (kind) {
    case EditorKind::Address: w = new TLayoutForm(s.impl->Editor()); break;
    case EditorKind::Label: {
        auto* label = new TLabelForm(s.impl->Editor());
        if (card) label->SetCardMode(true);
        w = label;
        break;
    }
    case EditorKind::Design: w = new TDesignForm(s.impl->Editor()); break;
    }
    return w;
}

// An editor's print preview, reached as the user does: 印刷, then プレビュー in the wizard, over
// the first entries of the book.
QWidget* EditorPreview(ManualStage& s, EditorKind kind, bool card = false) {
    auto* w = dynamic_cast<TEditorWindow*>(Editor(s, kind, card));
    if (!w) return nullptr;
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->show();
    const QDeadlineTimer started(300);
    while (!started.hasExpired()) QApplication::processEvents(QEventLoop::AllEvents, 50);
    s.impl->editorDialogs.layoutPrint.previewRequested = true;
    s.impl->editorDialogs.layoutPrint.dataList = {1, 2, 3, 4};
    if (QAction* print = w->Action("actPrint")) print->trigger();
    s.impl->editorDialogs.layoutPrint.previewRequested = false;
    return w;
}

// The index of the first shipped paper of kind: the custom-paper dialogs start from one.
int FirstShippedPaper(const ShippedPapers& papers, std::uint8_t kind) {
    for (std::size_t i = 0; i < papers.formats.size(); ++i)
        if (papers.formats[i].Kind == kind) return int(i);
    return -1;
}

QWidget* CustomLayoutPaper(ManualStage& s, std::uint8_t kind) {
    const PaperFiles files = PaperFiles::Default();
    const ShippedPapers shipped = LoadShippedPapers(files.shipped);
    auto* w = new TCustomLayoutFormatDialog(Owner(s), shipped, LoadCustomPapers(files.custom), files.pictures);
    if (const int base = FirstShippedPaper(shipped, kind); base >= 0) w->Start(shipped.formats[std::size_t(base)], base);
    return w;
}

QWidget* CustomLabelPaper(ManualStage& s, std::uint8_t kind) {
    const PaperFiles files = PaperFiles::Default();
    const ShippedPapers shipped = LoadShippedPapers(files.shipped);
    auto* w = new TCustomLabelDialog(Owner(s), shipped, LoadCustomPapers(files.custom));
    if (const int base = FirstShippedPaper(shipped, kind); base >= 0)
        w->Start(shipped.formats[std::size_t(base)], TPaperGrid{}, base);
    return w;
}

QWidget* NewLayoutPaper(ManualStage& s, int kind) {
    auto* w = new TNewLayoutDialog(Owner(s));
    if (auto* box = w->findChild<QComboBox*>(QStringLiteral("cbxPaperKind"))) box->setCurrentIndex(kind);
    return w;
}

QWidget* NewLabelPaper(ManualStage& s, std::uint8_t kind) {
    auto* w = new TNewLabelDialog(Owner(s));
    w->SetPaperKind(kind);
    return w;
}

QWidget* PrintDataFile(ManualStage& s, std::uint8_t paperKind, std::uint8_t fileKind) {
    auto* w = new TPrintDataOpenDialog(Owner(s));
    w->SetPaperKind(paperKind);
    w->SetFileKind(fileKind);
    return w;
}

QWidget* LayoutPrint(ManualStage& s, int paperKind) {
    auto* w = new TLayoutPrintDialog(Owner(s), std::make_unique<NoLayoutRows>());
    w->SetPaperKind(paperKind);
    return w;
}

QWidget* QRCodeKind(ManualStage& s, const char* radio) {
    auto* w = new TQRCodeSettingDialog(Owner(s), DMQuvarn215);
    // As a click on the kind does: checked and focused.
    if (auto* b = w->findChild<QRadioButton*>(QString::fromLatin1(radio))) {
        b->setChecked(true);
        b->setFocus();
    }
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
        // The map windows take their help context from the map dispatch that opens them; the
        // program's gives the entry editor's maps this page.
        {60, "TProAtlasView", [](ManualStage& s) -> QWidget* { return MapWindow(new TProAtlasView(Owner(s))); }},
        {60, "TMapFanView", [](ManualStage& s) -> QWidget* { return MapWindow(new TMapFanView(Owner(s))); }},
        {61, "TExpertMain", [](ManualStage& s) -> QWidget* { return new TExpertMain(Owner(s)); }},
        {61, "TNorikaeMain", [](ManualStage& s) -> QWidget* { return new TNorikaeMain(Owner(s)); }},
        {63, "TAddressCopy", [](ManualStage& s) { return Make(s, FormKind::AddressCopy); }},
        {65, "TBatchChange", [](ManualStage& s) { return Make(s, FormKind::BatchChange); }},
        // data exchange
        {66, "TFileImport", [](ManualStage& s) { return Make(s, FormKind::FileImport); }},
        {66, "TSetOrderView", [](ManualStage& s) -> QWidget* { return new TSetOrderView(Owner(s)); }},
        {66, "TConstantInput", [](ManualStage& s) -> QWidget* { return new TConstantInput(Owner(s), 40); }},
        {70, "TFileExport", [](ManualStage& s) { return Make(s, FormKind::FileExport); }},
        {72, "TFileExportPassword", [](ManualStage& s) -> QWidget* { return new TFileExportPassword(Owner(s)); }},
        // the print editors and their dialogs
        {74, "TLayoutForm", [](ManualStage& s) { return Editor(s, EditorKind::Address); }},
        {75, "TPrintMenuDialog", [](ManualStage& s) -> QWidget* { return new TPrintMenuDialog(Owner(s)); }},
        {76, "TNewLayoutDialog", [](ManualStage& s) { return NewLayoutPaper(s, 0); }},
        {77, "TCustomLayoutFormatDialog", [](ManualStage& s) { return CustomLayoutPaper(s, pkPostcard); }},
        {78, "TPrintDataOpenDialog", [](ManualStage& s) { return PrintDataFile(s, 0, 0); }},
        {79, "TLayoutPrintDialog", [](ManualStage& s) { return LayoutPrint(s, 0); }},
        {81, "TLayoutForm", [](ManualStage& s) { return EditorPreview(s, EditorKind::Address); }},
        {82, "TNewLayoutDialog", [](ManualStage& s) { return NewLayoutPaper(s, 1); }},
        {83, "TCustomLayoutFormatDialog", [](ManualStage& s) { return CustomLayoutPaper(s, pkEnvelope); }},
        {84, "TPrintDataOpenDialog", [](ManualStage& s) { return PrintDataFile(s, 1, 0); }},
        {85, "TLayoutPrintDialog", [](ManualStage& s) { return LayoutPrint(s, 1); }},
        {87, "TLabelForm", [](ManualStage& s) { return Editor(s, EditorKind::Label); }},
        {89, "TNewLabelDialog", [](ManualStage& s) { return NewLabelPaper(s, pkLabel); }},
        {90, "TCustomLabelDialog", [](ManualStage& s) { return CustomLabelPaper(s, pkLabel); }},
        {91, "TPrintDataOpenDialog", [](ManualStage& s) { return PrintDataFile(s, 0, 1); }},
        {92, "TLayoutPrintDialog", [](ManualStage& s) { return LayoutPrint(s, 2); }},
        {94, "TLabelForm", [](ManualStage& s) { return EditorPreview(s, EditorKind::Label); }},
        {95, "TLabelForm", [](ManualStage& s) { return Editor(s, EditorKind::Label, true); }},
        {97, "TNewLabelDialog", [](ManualStage& s) { return NewLabelPaper(s, pkCard); }},
        {98, "TCustomLabelDialog", [](ManualStage& s) { return CustomLabelPaper(s, pkCard); }},
        {99, "TPrintDataOpenDialog", [](ManualStage& s) { return PrintDataFile(s, 0, 2); }},
        {100, "TLayoutPrintDialog", [](ManualStage& s) { return LayoutPrint(s, 3); }},
        {102, "TLabelForm", [](ManualStage& s) { return EditorPreview(s, EditorKind::Label, true); }},
        {103, "TDesignForm", [](ManualStage& s) { return Editor(s, EditorKind::Design); }},
        {105, "TNewDesignDialog", [](ManualStage& s) -> QWidget* { return new TNewDesignDialog(Owner(s)); }},
        {106, "TPrintDataOpenDialog", [](ManualStage& s) { return PrintDataFile(s, 0, 3); }},
        {107, "TDesignPrintDialog", [](ManualStage& s) -> QWidget* { return new TDesignPrintDialog(Owner(s)); }},
        {111, "TLayoutFontDialog", [](ManualStage& s) -> QWidget* { return new TLayoutFontDialog(Owner(s)); }},
        {112, "TLayoutDetailDialog", [](ManualStage& s) -> QWidget* { return new TLayoutDetailDialog(Owner(s)); }},
        {113, "TLayoutDetailDialog", [](ManualStage& s) { return AtTab(new TLayoutDetailDialog(Owner(s)), 2); }},
        // As the address editor opens them: for its paper.
        {114, "TDataFormDialog", [](ManualStage& s) -> QWidget* {
             auto* w = new TDataFormDialog(Owner(s));
             w->SetPaperKind(pkPostcard);
             return w;
         }},
        {116, "TAdditionInfoDialog", [](ManualStage& s) -> QWidget* {
             auto* w = new TAdditionInfoDialog(Owner(s));
             w->SetPaperKind(pkPostcard);
             return w;
         }},
        {117, "TSenderForm", [](ManualStage& s) -> QWidget* { return new TSenderForm(Owner(s), DMQuvarn215); }},
        {120, "TSenderSettingDialog",
         [](ManualStage& s) -> QWidget* { return new TSenderSettingDialog(nullptr, nullptr, Owner(s)); }},
        {121, "TBackImageDialog", [](ManualStage& s) -> QWidget* { return new TBackImageDialog(Owner(s)); }},
        {123, "TIllustSettingDialog", [](ManualStage& s) -> QWidget* { return new TIllustSettingDialog(Owner(s)); }},
        {124, "TIllustSettingDialog", [](ManualStage& s) { return AtTab(new TIllustSettingDialog(Owner(s)), 2); }},
        {126, "TWordSettingDialog", [](ManualStage& s) -> QWidget* { return new TWordSettingDialog(Owner(s)); }},
        {127, "TWordSettingDialog", [](ManualStage& s) { return AtTab(new TWordSettingDialog(Owner(s)), 2); }},
        {128, "TFigureSettingDialog", [](ManualStage& s) -> QWidget* { return new TFigureSettingDialog(Owner(s)); }},
        {129, "TQRCodeSettingDialog", [](ManualStage& s) { return QRCodeKind(s, "rbText"); }},
        {130, "TQRCodeSettingDialog", [](ManualStage& s) { return QRCodeKind(s, "rbMail"); }},
        // list printing
        {134, "TListPrint", [](ManualStage& s) { return ListPrintPage(s, 0); }},
        {136, "TListPrint", [](ManualStage& s) { return ListPrintPage(s, 1); }},
        {137, "TListPrint", [](ManualStage& s) { return ListPrintPage(s, 2); }},
        {138, "TListPrint", [](ManualStage& s) { return ListPrintPage(s, 3); }},
        {139, "TListPrintPreview", [](ManualStage& s) -> QWidget* {
             auto* print = dynamic_cast<TListPrint*>(Make(s, FormKind::ListPrint));
             s.Keep(print);
             return print ? new TListPrintPreview(*print) : nullptr;
         }},
        // upkeep
        {140, "TBackupData", [](ManualStage& s) { return Make(s, FormKind::BackupData); }},
        {141, "TRestoreData", [](ManualStage& s) { return Make(s, FormKind::RestoreData); }},
        {142, "TOptimizeData", [](ManualStage& s) { return Make(s, FormKind::OptimizeData); }},
        {142, "TConvertKykbn", [](ManualStage& s) { return Make(s, FormKind::ConvertKykbn); }},
        {143, "TRepairIndex", [](ManualStage& s) { return Make(s, FormKind::RepairIndex); }},
        {143, "TConvertAdrsPos", [](ManualStage& s) { return Make(s, FormKind::ConvertAdrsPos); }},
        {147, "TInfoDialog", [](ManualStage& s) { return Make(s, FormKind::InfoDialog); }},
    };
    return views;
}

QWidget* ShowView(ManualStage& stage, const WindowView& view, int settleMs) {
    QPointer<QWidget> w = view.open(stage);
    if (!w) return nullptr;
    if (w != stage.List()) {
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->show();
    }
    for (int i = 0; i < 3 && w; ++i) QApplication::processEvents();
    const QDeadlineTimer drawn(settleMs);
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
