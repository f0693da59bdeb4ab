#include "tools/manual/ManualWindows.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QTabBar>
#include <QRadioButton>
#include <QDeadlineTimer>
#include <QDateEdit>
#include <QDateTime>
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTextEdit>
#include <QImage>
#include <QLinearGradient>
#include <QMimeData>
#include <QUrl>
#include <QPainter>
#include <QStyleHints>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <tuple>
#include <type_traits>

#include "app/books/AdrsSel.h"
#include "app/books/DBInfo.h"
#include "app/books/GrpEdt.h"
#include "app/install/ChgDisc.h"
#include "app/install/DirData.h"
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
#include "dataexchange/BkupDat.h"
#include "dataexchange/ConstIn.h"
#include "dataexchange/DataExchangeForms.h"
#include "dataexchange/FExpPw.h"
#include "dataexchange/SetOrdVw.h"
#include "dictionaries/DicSch.h"
#include "editors/AddressFillWindow.h"
#include "editors/DesignCommands.h"
#include "editors/DesignForm.h"
#include "editors/ObjectCommands.h"
#include "editors/EditorWindow.h"
#include "editors/LabelForm.h"
#include "editors/LayoutForm.h"
#include "editors/document/EditorSettings.h"
#include "editors/document/PrintDataFile.h"
#include "editors/testing/EditorDoubles.h"
#include "entry/AddURL.h"
#include "entry/BatchChg.h"
#include "entry/CpItmSet.h"
#include "entry/DtInqiry.h"
#include "entry/OutputItems.h"
#include "app/news/Info.h"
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
#include "maplinks/RouteForms.h"
#include "platform/IniFile.h"
#include "platform/LibraryLoader.h"
#include "platform/ProcessLauncher.h"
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
#include "printmodel/OleDD.h"
#include "printdialogs/core/AddInfo.h"
#include "printdialogs/core/CstmLbl.h"
#include "printdialogs/core/CstmLyt.h"
#include "printdialogs/core/DataFrm.h"
#include "printdialogs/core/LblFmt.h"
#include "printdialogs/core/LytFmt.h"
#include "printdialogs/core/PrtData.h"
#include "printdialogs/SenderData.h"
#include "app/shared/AppSubFont.h"
#include "app/shared/TelHyphen.h"
#include "printdialogs/paper/PaperRecords.h"
#include "search/CtgryLst.h"
#include "search/CtgrySch.h"
#include "search/EItmSel.h"
#include "search/NmAdSch.h"
#include "search/TgtExcpt.h"
#include "tools/samplebook/SampleBook.h"
#include "outside/automation/RailStandIns.h"
#include "outside/mapcontrols/MapControlStandIns.h"
#include "outside/mapprograms/AutomationFactory.h"
#include "outside/mapprograms/IMapFanControl.h"
#include "outside/mapprograms/INodeDetector.h"
#include "outside/mapprograms/IProAtlasControl.h"
#include "outside/mapprograms/IRailServControl.h"
#include "platform/RegistryStore.h"
#include "platform/testing/AnsweringBoxes.h"
#include "platform/testing/ProcessGuards.h"
#include "tools/dirgen/Categories.h"
#include "tools/addressmaster/Dictionaries.h"
#include "tools/dirgen/SampleDirectory.h"
#include "tools/sampledata/ScaledPlaces.h"
#include "tools/manual/ManualText.h"

namespace qv::manual {

namespace fs = std::filesystem;

namespace {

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

// The libraries the windows load and the programs they start, passed on as asked; a file that is
// not there is noted, so that a picture of a window without its library never goes unnoticed.
class MissingFiles {
public:
    void Note(const fs::path& file) {
        std::error_code ec;
        if (!fs::exists(file, ec) && std::find(missing_.begin(), missing_.end(), file.string()) == missing_.end())
            missing_.push_back(file.string());
    }
    const std::vector<std::string>& Missing() const { return missing_; }

private:
    std::vector<std::string> missing_;
};

// The seam in force before self was installed, or the system's (dlopen, the process launcher).
template <class Seam>
Seam& Before(Seam* previous, std::type_identity_t<Seam>* self) {
    if (previous) return *previous;
    Seam::Install(nullptr);
    Seam& system = Seam::Current();
    Seam::Install(self);
    return system;
}

class NotingLoader final : public LibraryLoader {
public:
    explicit NotingLoader(MissingFiles& missing) : missing_(missing), previous_(LibraryLoader::Install(this)) {}
    ~NotingLoader() override { LibraryLoader::Install(previous_); }
    std::unique_ptr<LoadedLibrary> Load(const fs::path& path, std::string* error) override {
        missing_.Note(path);
        return Previous().Load(path, error);
    }

private:
    LibraryLoader& Previous() { return Before(previous_, this); }
    MissingFiles& missing_;
    LibraryLoader* previous_;
};

class NotingLauncher final : public ProcessLauncher {
public:
    explicit NotingLauncher(MissingFiles& missing) : missing_(missing), previous_(ProcessLauncher::Install(this)) {}
    ~NotingLauncher() override { ProcessLauncher::Install(previous_); }
    ProcessResult Run(const fs::path& program, const std::vector<std::string>& args, const fs::path& workingDir,
                      std::optional<std::chrono::milliseconds> wait) override {
        if (program.is_absolute()) missing_.Note(program);
        return Previous().Run(program, args, workingDir, wait);
    }
    bool OpenWithDesktop(const std::string& urlOrPath) override { return Previous().OpenWithDesktop(urlOrPath); }
    bool ShowFolder(const std::string& path) override { return Previous().ShowFolder(path); }

private:
    ProcessLauncher& Previous() { return Before(previous_, this); }
    MissingFiles& missing_;
    ProcessLauncher* previous_;
};

constexpr const char* kDemoBook = "取引先";
constexpr const char* kSecondBook = "個人";
constexpr int kDemoEntries = 60;

// The places of the address dictionaries: the demo directory's own, so that the area lists hold the
// cities and towns of its companies, and the other prefectures from the whole-country places, as
// the prefecture list of any installed dictionary holds all 47.
addressmaster::Master StageAddressMaster() {
    addressmaster::Master master = addressmaster::PlaceSetMaster(sampledata::SamplePlaceSet());
    const auto has = [&master](int number) {
        for (const addressmaster::MasterPrefecture& p : master.prefectures)
            if (p.number == number) return true;
        return false;
    };
    for (addressmaster::MasterPrefecture& p : addressmaster::PlaceSetMaster(sampledata::LargePlaceSet()).prefectures)
        if (!has(p.number)) master.prefectures.push_back(std::move(p));
    std::sort(master.prefectures.begin(), master.prefectures.end(),
              [](const auto& a, const auto& b) { return a.number < b.number; });
    return master;
}

// The demo user's own sender, as the sender editor registers one and makes it the standard: in the
// area the searches choose, with a contact line.
void WriteStageSender(const fs::path& dataFolder) {
    if (!DMQuvarn215->OpenSender()) return;
    table::Table& t = *DMQuvarn215->SenderTable;
    TSenderControls c;
    c.Title = QStringLiteral("本社");
    c.Name = QStringLiteral("山田　太郎");
    c.Tel = QStringLiteral("03-3211-1234");
    c.Fax = QStringLiteral("03-3211-1235");
    c.Pos = QStringLiteral("100-0005");
    c.Tdfkn = QStringLiteral("東京都");
    c.Adrs1 = QStringLiteral("千代田区丸の内");
    c.Adrs2 = QStringLiteral("１－２－３");
    c.Adrs3 = QStringLiteral("丸の内ビル５Ｆ");
    c.Head[0] = QStringLiteral("E-Mail");
    c.Addition[0] = QStringLiteral("info@yamada-shoji.example.co.jp");
    c.AdditionPrint[0] = true;
    if (AppendSender(t, 1, text::Sjis("本社"))) {
        t.Edit();
        WriteSenderRow(t, c);
        t.Post();
    }
    DMQuvarn215->CloseSender();
    WriteSenderIni(dataFolder / kSenderIniName, {1, 1});
}

}  // namespace

// Never the building machine's other fonts.
const QStringList& StageFontFamilies() {
    static const QStringList families = {QStringLiteral("IPAGothic"), QStringLiteral("IPAMincho"),
                                         QStringLiteral("IPAPGothic"), QStringLiteral("IPAPMincho")};
    return families;
}

struct ManualStage::Impl {
    MissingFiles missing;
    NotingLoader loader{missing};
    NotingLauncher launcher{missing};
    EnvGuard env;
    fs::path root, home;
    AnsweringBoxes boxes;
    NoDrives drives;
    PlentyOfSpace space;
    ScriptedEditorDialogs editorDialogs;
    GroupNames groups{};
    std::vector<TAdrsFolderInfo> folders;
    std::unique_ptr<TAddressList> list;
    std::vector<QPointer<QWidget>> kept;
    std::uint32_t firstEntryLatitude = 0, firstEntryLongitude = 0;  // ms
    // The print data saved on the stage so far (SavePrintData), for the open dialogs' lists.
    std::vector<StagePrintData> printData;
    bool printDataSaved = false;
    int cursorFlashTime = 0;  // the application's, put back with the stage

    EditorServices Editor() {
        EditorServices s;
        s.dialogs = &editorDialogs;
        return s;
    }
    QWidget* Make(FormKind kind) { return ProgramFormFactory().Create(kind, list.get()); }
};

ManualStage::ManualStage(const fs::path& root, const fs::path& programFolder) : impl(std::make_unique<Impl>()) {
    // A text caret that blinks is drawn or not as the moment of the picture falls: a steady one
    // is in every picture of a focused field alike, so that two runs take the same pictures.
    impl->cursorFlashTime = QGuiApplication::styleHints()->cursorFlashTime();
    QGuiApplication::styleHints()->setCursorFlashTime(0);
    ResetGlobals();
    gDefaultSender = 0;
    SetListedFontFamilies(StageFontFamilies());
    ProgramGlobals& g = G();
    // A fresh stage each time: the pictures show the demo data, never what a run left.
    fs::remove_all(root);
    // The user's folders as on a fresh machine, under a home of the stage's own: nothing of the
    // machine that builds the manual (its home, its settings, its registry) reaches a window.
    const fs::path home = root / "home";
    const fs::path appData = home / ".local/share/Kessa/Quvarn215";
    impl->root = root;
    impl->home = home;
    impl->env.Set("HOME", home.c_str());
    impl->env.Set("XDG_DATA_HOME", (home / ".local/share").c_str());
    impl->env.Set("XDG_CONFIG_HOME", (home / ".config").c_str());
    impl->env.Set("QUVARN_APPDATA", appData.c_str());
    impl->env.Set("QUVARN_REGISTRY", (root / "registry.ini").c_str());
    fs::create_directories(appData);
    fs::create_directories(home / ".config");
    g.gUserPath = appData.string() + "/";
    SetDataPath(g.gUserPath + "Data");
    for (const std::string& f : {g.gAdrsPath, g.gOtherPath, g.gHistoryPath}) fs::create_directories(f);
    g.gInfoCheck = g.gUpdateCheck = false;

    // The program folder: the build's, but for its dictionaries, which are those of a small
    // directory the stage writes where the demo data lie (the searches show its companies), and
    // the address dictionaries of the area lists, written from the same places rather than taken
    // from the building machine, so that the pictures are the same on every machine.
    const fs::path program = root / "program";
    fs::create_directories(program);
    for (const fs::directory_entry& e : fs::directory_iterator(programFolder))
        if (e.path().filename() != "Dic") fs::create_symlink(e.path(), program / e.path().filename());
    const fs::path disc = appData / "DemoDisc";
    dirgen::WriteSampleDirectory(*dirgen::FindProfile("tiny"), dirgen::kDefaultSeed, disc / "Quvarn215", program / "Dic");
    addressmaster::WriteLibraryDictionaries(StageAddressMaster(), program / "Dic");
    if (fs::is_directory(programFolder / "Dic"))
        for (const fs::directory_entry& e : fs::directory_iterator(programFolder / "Dic"))
            if (!fs::exists(program / "Dic" / e.path().filename()))
                fs::create_symlink(e.path(), program / "Dic" / e.path().filename());
    g.gExePath = program.string() + "/";
    impl->env.Set("QUVARN_EXEDIR", program.c_str());
    g.gHddInstalled = false;
    g.gSearchDrive = disc.string();

    // The map controls' and the route service's stand-ins, registered as their installer does.
    RegistryWriter registry(root / "registry.ini");
    for (const char* name : {kProAtlasControlClass, kMapFanMapClass, kMapFanAdrsClass, kRailServControlClass, kNodeDetectorClass})
        registry.WriteString(ClassKeyPath(name), "StandIn", "1");
    // The route program's folder, which the route form only remembers.
    registry.WriteString(ClassKeyPath(kRailServControlClass), standin::kRailServPathValue, std::string(kUsersHome) + "/Norikae/");
    standin::RegisterMapControlStandIns();
    standin::RegisterRailStandIns();

    samplebook::SampleBookOptions demo;
    demo.count = kDemoEntries;
    // Protected data are not for pictures.
    demo.myNumbers = false;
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
    std::map<std::int32_t, std::pair<std::uint32_t, std::uint32_t>> positions;  // RecNo -> latitude, longitude
    {
        table::Table adrs(fs::path(g.gAdrsPath) / kDemoBook / kAdrsTableName);
        adrs.Open(kBuiltInTablePassword);
        for (adrs.First(); !adrs.Eof(); adrs.Next())
            positions[adrs.GetInteger("RecNo")] = {std::uint32_t(adrs.GetInteger("Latitude")),
                                                   std::uint32_t(adrs.GetInteger("Longitude"))};
    }
    IniFile ini(SettingsFilePath());
    ini.WriteString("BASE", "AdrsName", g.gAdrsName);
    // As the demo data's set-up leaves it on a machine without the disc.
    ini.WriteString("HIDDEN PARAMETER", "Path", g.gSearchDrive);
    ini.UpdateFile();
    // What the program's start loads and copies into the user's folders: the telephone numbers'
    // hyphenation, the search names and histories.
    LoadHyphenDll(g.gExePath, g.gExePath + "Dic/");
    CopyShippedHistoryFiles();
    DMQuvarn215 = new TDMQuvarn215(DataModuleSettingsFromGlobals());
    CopyShippedCategoryTables();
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
    WriteStageSender(g.gDataPath);
    impl->list->LoadSenderList();
    std::tie(impl->firstEntryLatitude, impl->firstEntryLongitude) = positions[impl->list->GetRecNo(0)];
}

ManualStage::~ManualStage() {
    ReleaseKept();
    if (impl->list) impl->list->Windows().CloseAllForms();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    impl->list.reset();
    delete DMQuvarn215;
    DMQuvarn215 = nullptr;
    FreeHyphenDll();
    ResetGlobals();
    gDefaultSender = 0;
    SetListedFontFamilies(std::nullopt);
    QGuiApplication::styleHints()->setCursorFlashTime(impl->cursorFlashTime);
}

TAddressList* ManualStage::List() { return impl->list.get(); }
std::vector<std::string> ManualStage::MissingFromProgramFolder() const { return impl->missing.Missing(); }
const std::vector<StagePrintData>& ManualStage::SavedPrintData() const { return impl->printData; }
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

// Lets the window work until done says so (a search runs on a thread of its own).
template <class Done>
void AwaitWork(Done done) {
    const QDeadlineTimer limit(30000);
    while (!done() && !limit.hasExpired()) QApplication::processEvents(QEventLoop::AllEvents, 50);
}

// A directory search at its work: its conditions set as a user sets them, 検索 pressed, the first
// page of hits of the stage's directory shown.
// The item dialogs with the items their openers hand them on a fresh machine: every item, in the
// table's order (a user who never chose any).
QWidget* ExportItems(ManualStage& s, int context) {
    auto* w = new TExportItemSelect(Owner(s), context);
    w->SetItems(ReadOutputItems("", "", SearchExportNumbers()));
    return w;
}

QWidget* CopyItems(ManualStage& s) {
    auto* w = new TCopyItemSet(Owner(s));
    w->SetItems(ReadOutputItems("", "", AdrsExportNumbers()), true);
    return w;
}

// The columns of the list window, as its command hands them over.
QWidget* ListColumns(ManualStage& s) {
    auto* w = new THeaderSelect(Owner(s));
    w->SetColumns(s.List()->ListSettings().Columns);
    return w;
}

// The news as a fresh machine shows them at its first start: the welcome text.
QWidget* News(ManualStage& s) {
    auto* w = dynamic_cast<TInfoDialog*>(Make(s, FormKind::InfoDialog));
    if (w) w->ShowNews(true);
    return w;
}

// The area a user of the demo chooses before a search: a region, one of its prefectures and one of
// its cities, so that each of the three lists shows what it offers.
struct StageArea {
    const char* region;
    const char* prefecture;
    const char* city;
};
constexpr StageArea kStageArea{"東京都", "東京都", "千代田区"};

// The moment the windows show as now where they show the day: never the day of the build.
const QDateTime kStageMoment(QDate(2025, 4, 1), QTime(9, 0));

// An item of an area list by its name: the part after the kana heading and its TAB.
void ChooseItem(QListWidget* list, const char* name) {
    for (int i = 0; i < list->count(); ++i) {
        QListWidgetItem* item = list->item(i);
        if (item->text().section(QLatin1Char('\t'), -1) != QString::fromUtf8(name)) continue;
        list->setCurrentItem(item, QItemSelectionModel::ClearAndSelect);
        list->scrollToItem(item);
        // The area lists answer a click once the events of the click have passed.
        QApplication::processEvents();
        return;
    }
}

void ChooseArea(TDirectorySearchForm* w, const StageArea& area) {
    const int region = w->cbxArea->findText(QString::fromUtf8(area.region));
    if (region < 0 || !w->cbxArea->isEnabled()) return;
    w->cbxArea->setCurrentIndex(region);
    emit w->cbxArea->activated(region);
    QApplication::processEvents();
    ChooseItem(w->lbxTdfkn, area.prefecture);
    ChooseItem(w->lbxCity, area.city);
}

QWidget* SearchWithResults(ManualStage& s, FormKind kind) {
    auto* w = dynamic_cast<TDirectorySearchForm*>(Make(s, kind));
    if (!w) return nullptr;
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->show();
    QApplication::processEvents();
    // The category with the most companies, and the companies named after its trade.
    const dirgen::Category* largest = nullptr;
    for (const dirgen::Category& c : dirgen::Categories())
        if (!largest || c.weight > largest->weight) largest = &c;
    if (auto* category = dynamic_cast<TCategorySearch*>(w)) {
        for (QListWidget* list : {category->lbxMain, category->lbxSub}) {
            const auto found =
                list->findItems(QString::fromUtf8(list == category->lbxMain ? largest->mainName : largest->subName), Qt::MatchExactly);
            if (!found.isEmpty()) list->setCurrentItem(found.front());
        }
    } else if (auto* name = dynamic_cast<TNameAdrsSearch*>(w)) {
        name->rbRear->click();
        name->nmedtName->setText(QString::fromUtf8(largest->word));
    }
    ChooseArea(w, kStageArea);
    w->bbtnSearch->click();
    AwaitWork([w] { return !w->IsSearching(); });
    return w;
}

// The map windows at the position of the list's first entry, as its map button opens them.
template <class View>
QWidget* MapWindow(ManualStage& s) {
    auto* w = new View(Owner(s));
    TMapSearchParams p;
    p.Latitude = s.impl->firstEntryLatitude;
    p.Longitude = s.impl->firstEntryLongitude;
    w->SetSearchParams(p);
    w->setProperty("helpContext", kEntryMapHelpContext);
    return w;
}

// A route form as the entry editor's route button opens it for the list's first entry: its
// nearest stations found.
QWidget* RouteForm(ManualStage& s, int rootSoft) {
    return MakeRouteForm(Owner(s), rootSoft, std::int32_t(s.impl->firstEntryLatitude),
                         std::int32_t(s.impl->firstEntryLongitude))
        .release();
}

QWidget* Environment(ManualStage& s, int page) {
    auto* w = dynamic_cast<TEnvironment*>(Make(s, FormKind::Environment));
    if (w) w->SetActivePage(page);
    return w;
}

QWidget* DictionaryPage(ManualStage& s, int page) { return AtTab(new TDicSearch(Owner(s)), page); }

// The list printing window on its page, its date the stage's day: the preview prints it in the
// header.
QWidget* ListPrintPage(ManualStage& s, int page) {
    auto* w = dynamic_cast<TListPrint*>(Make(s, FormKind::ListPrint));
    if (!w) return w;
    if (auto* date = w->findChild<QDateEdit*>(QStringLiteral("dtpDate"))) date->setDate(kStageMoment.date());
    w->ShowPage(page);
    return w;
}

// 対象除外選択 as the name search opens it: あいまい chosen and a search name with shipped names to
// search with it and to leave out.
QWidget* TargetException(ManualStage& s) {
    auto* search = dynamic_cast<TNameAdrsSearch*>(Make(s, FormKind::NameAdrsSearch));
    if (!search) return nullptr;
    s.Keep(search);
    search->rbAmbiguous->click();
    search->nmedtName->setText(QStringLiteral("美容院"));
    auto* w = new TTargetException(search, TSearchNameTables::Program());
    w->SetSearchName(search->CurrentName());
    return w;
}

// The entry editor over the list's first entry, kept while a dialog of its buttons is photographed.
TDataInquiry* KeptEntryEditor(ManualStage& s) {
    auto* editor = dynamic_cast<TDataInquiry*>(EntryEditorPage(s, 0));
    if (editor) s.Keep(editor);
    return editor;
}

// The first shipped paper of kind with its sheet, as the paper dialogs hand them to the editors'
// start menu.
TPaperChoice ShippedPaper(std::uint8_t kind) {
    const ShippedPapers papers = LoadShippedPapers(PaperFiles::Default().shipped);
    TPaperChoice choice;
    for (const TPaperFormat& f : papers.formats)
        if (f.Kind == kind) {
            choice.PaperFormat = f;
            choice.PaperGrid = papers.GridOf(f);
            break;
        }
    return choice;
}

QWidget* Editor(ManualStage& s, EditorKind kind, bool card = false, std::uint8_t layoutPaper = pkPostcard) {
    // The start menu makes a new layout on a shipped paper, as a user's first choice would.
    s.impl->editorDialogs.newLayout.choice = ShippedPaper(layoutPaper);
    s.impl->editorDialogs.newLabel.choice = ShippedPaper(card ? pkCard : pkLabel);
    // The paper dialog writes across a paper wider than high, as the user's dialog does.
    s.impl->editorDialogs.newLabel.horizontal = IsHorizontalPaper(s.impl->editorDialogs.newLabel.choice.PaperFormat);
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

// An editor shown until its start menu (which runs after the first show) has made its layout.
TEditorWindow* StartedEditor(ManualStage& s, EditorKind kind, bool card = false, std::uint8_t layoutPaper = pkPostcard) {
    auto* w = dynamic_cast<TEditorWindow*>(Editor(s, kind, card, layoutPaper));
    if (!w) return nullptr;
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->show();
    const QDeadlineTimer started(300);
    while (!started.hasExpired()) QApplication::processEvents(QEventLoop::AllEvents, 50);
    return w;
}

// An editor's print preview, reached as the user does: 印刷, then プレビュー in the wizard, over
// the first entries of the book.
QWidget* EditorPreview(ManualStage& s, EditorKind kind, bool card = false) {
    TEditorWindow* w = StartedEditor(s, kind, card);
    if (!w) return nullptr;
    s.impl->editorDialogs.layoutPrint.previewRequested = true;
    // The wizard's choice: a sheet of labels or cards full of the list's first entries whose
    // addressee stands on a line of its own. A person at a company with department and post, or
    // with joint names, stacks three or four lines into the name's room, in letters too small to
    // read once the sheet is shrunk onto the manual's page.
    TDataList& chosen = s.impl->editorDialogs.layoutPrint.dataList;
    chosen.clear();
    for (int i = 0; i < s.List()->GetRecordCount() && chosen.size() < 10; ++i) {
        TAdrsRecord entry;
        if (!s.List()->ReadRecord(i, entry)) continue;
        const bool joints = std::any_of(entry.Joint.begin(), entry.Joint.end(), [](const auto& j) { return !j.empty(); });
        if (entry.Dptmnt.empty() && entry.Post.empty() && !joints) chosen.push_back(s.List()->GetRecNo(i));
    }
    if (QAction* print = w->Action("actPrint")) print->trigger();
    s.impl->editorDialogs.layoutPrint.previewRequested = false;
    return w;
}

// A photograph-like picture for the design: a sunrise over hills.
QImage Sunrise() {
    // 80 x 53 mm at 96 dpi: it fits the lower half of a postcard.
    QImage image(300, 200, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(300.0 / 480, 200.0 / 320);
    QLinearGradient sky(0, 0, 0, 320);
    sky.setColorAt(0, QColor(70, 110, 190));
    sky.setColorAt(0.7, QColor(250, 200, 140));
    p.fillRect(QRect(0, 0, 480, 320), sky);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(230, 60, 40));
    p.drawEllipse(QPointF(240, 210), 60, 60);
    p.setBrush(QColor(60, 110, 70));
    p.drawEllipse(QPointF(90, 380), 260, 150);
    p.setBrush(QColor(40, 90, 60));
    p.drawEllipse(QPointF(420, 400), 240, 160);
    return image;
}

// The design editor at its work: a new design with a greeting and a picture on it, made as a user
// makes them.
TEditorWindow* DesignWithTextAndPicture(ManualStage& s) {
    TEditorWindow* w = StartedEditor(s, EditorKind::Design);
    if (!w) return nullptr;
    s.impl->editorDialogs.wordEdit.typed =
        QStringList{QStringLiteral("謹賀新年"), QString(), QStringLiteral("旧年中は大変お世話になりました"),
                    QStringLiteral("本年もよろしくお願い申し上げます")};
    if (QAction* word = w->Action("actWord")) word->trigger();
    s.impl->editorDialogs.wordEdit.typed.reset();
    const fs::path picture = s.impl->root / "sunrise.jpg";
    // Dropped on the lower half of the paper, as a user drops a photograph from the file manager.
    auto* drop = w->findChild<TFileDD*>(QStringLiteral("FileDrop"));
    auto* card = w->findChild<QWidget*>(QStringLiteral("pnlCard"));
    if (drop && card && Sunrise().save(QString::fromStdString(picture.string()), "JPG")) {
        QMimeData files;
        files.setUrls({QUrl::fromLocalFile(QString::fromStdString(picture.string()))});
        drop->DragEnter(&files);
        drop->Drop(&files, {}, card->mapToGlobal(QPoint(card->width() / 10, card->height() * 3 / 5)));
    }
    return w;
}

// Print data of every kind saved as a user saves them (名前を付けて保存 writes the editor's
// document), dated the stage's day, so that the open dialogs list them with their previews: once
// per stage.
void SavePrintData(ManualStage& s) {
    if (s.impl->printDataSaved) return;
    s.impl->printDataSaved = true;
    const struct {
        EditorKind editor;
        int context;  // the editor's
        bool card;
        std::uint8_t paper;  // of a layout
        PrintDataKind kind;
        const char* title;
    } saved[] = {
        {EditorKind::Address, 74, false, pkPostcard, PrintDataKind::Layout, "年賀状の宛名"},
        {EditorKind::Address, 74, false, pkEnvelope, PrintDataKind::Layout, "請求書の封筒"},
        {EditorKind::Label, 87, false, pkPostcard, PrintDataKind::Label, "取引先の宛名ラベル"},
        {EditorKind::Label, 95, true, pkPostcard, PrintDataKind::Card, "山田の名刺"},
        {EditorKind::Design, 103, false, pkPostcard, PrintDataKind::Design, "年賀状の文面"},
    };
    for (const auto& d : saved) {
        TEditorWindow* w = d.editor == EditorKind::Design ? DesignWithTextAndPicture(s) : StartedEditor(s, d.editor, d.card, d.paper);
        if (!w) continue;
        const std::optional<fs::path> file = PrintDataPath(d.kind, text::Sjis(d.title));
        PrintDataIO files;
        if (file && files.SaveToFile(w->Document(), *file, true)) {
            std::error_code ec;
            fs::last_write_time(*file,
                                fs::file_time_type::clock::now() +
                                    std::chrono::seconds(kStageMoment.toSecsSinceEpoch() - QDateTime::currentSecsSinceEpoch()),
                                ec);
            s.impl->printData.push_back({d.context, d.paper, QString::fromUtf8(d.title)});
        }
        w->hide();
        delete w;
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The dialogs an editor opens over its layout, as its commands open them on the layout of a new
// document (kept until the view is closed).
struct EditorDocument {
    TEditorWindow* editor;
    PrintDocument* doc;
};

EditorDocument KeptDocument(ManualStage& s, EditorKind kind) {
    TEditorWindow* w = kind == EditorKind::Design ? DesignWithTextAndPicture(s) : StartedEditor(s, kind);
    if (w) s.Keep(w);
    return {w, w ? &w->Document() : nullptr};
}

QWidget* LayoutFont(ManualStage& s) {
    const auto [editor, doc] = KeptDocument(s, EditorKind::Address);
    auto* w = new TLayoutFontDialog(editor ? static_cast<QWidget*>(editor) : Owner(s));
    // フォントの設定 on the addressee's name, the frame a user sets first.
    if (doc)
        for (TDrawRect* frame : doc->FixedFrames)
            if (auto* meta = dynamic_cast<TMetaRect*>(frame)) {
                w->SetSampleFont(meta->Font());
                break;
            }
    return w;
}

QWidget* LayoutDetail(ManualStage& s, int page) {
    const auto [editor, doc] = KeptDocument(s, EditorKind::Address);
    auto* w = new TLayoutDetailDialog(editor ? static_cast<QWidget*>(editor) : Owner(s));
    if (doc) ShowLayoutDetail(*doc, *w);
    return AtTab(w, page);
}

QWidget* AdditionInfo(ManualStage& s) {
    const auto [editor, doc] = KeptDocument(s, EditorKind::Label);
    auto* w = new TAdditionInfoDialog(editor ? static_cast<QWidget*>(editor) : Owner(s));
    if (doc) ShowAdditionInfo(*doc, *w);
    return w;
}

QWidget* DataFormat(ManualStage& s) {
    const auto [editor, doc] = KeptDocument(s, EditorKind::Address);
    auto* w = new TDataFormDialog(editor ? static_cast<QWidget*>(editor) : Owner(s));
    if (doc) ShowDataFormat(*doc, *w);
    return w;
}

// 差出人の編集 as its opener shows it: over the sender table it opens for the dialog's lifetime,
// at the standard sender.
QWidget* SenderEditor(ManualStage& s) {
    struct SenderTableOpen final : QObject {
        SenderTableOpen() { DMQuvarn215->OpenSender(); }
        ~SenderTableOpen() override { DMQuvarn215->CloseSender(); }
    };
    auto* open = new SenderTableOpen;
    auto* w = new TSenderForm(Owner(s), DMQuvarn215);
    open->setParent(w);
    w->SenderRecNo = ReadSenderIni(fs::path(G().gDataPath) / kSenderIniName).Default;
    return w;
}

// 差出人情報の表示設定 of the design's sender block (差出人情報 with the standard sender), with the
// list window's senders to choose from.
QWidget* SenderSetting(ManualStage& s) {
    const auto [editor, doc] = KeptDocument(s, EditorKind::Design);
    auto* design = dynamic_cast<TDesignForm*>(editor);
    s.impl->editorDialogs.senderForm.chosen = 1;
    if (QAction* sender = design ? design->Action("actSender") : nullptr; sender && sender->isEnabled()) sender->trigger();
    DesignCommands* commands = design ? DesignCommandsOf(*design) : nullptr;
    if (!commands || !doc->SenderBlock) return nullptr;
    const DataFillServices senders = ProgramDataFillServices(design);
    auto* w = new TSenderSettingDialog(
        senders.list,
        [commands](TSenderRect& block, std::int32_t recNo, const TDataFormSetting& format) {
            commands->FillPreview(block, recNo, format);
        },
        design);
    w->SetSenderRect(*doc->SenderBlock);
    w->SetScale(gPaperScale);
    w->DataForm = doc->DataFormSetting;
    return w;
}

// A dialog of an object of the design as the editors open it, at a page: over the object of its
// kind selected (the design's greeting for 文字の設定, its picture for 表示の設定).
template <class Dialog, class Object>
QWidget* ObjectSetting(ManualStage& s, std::vector<std::unique_ptr<Object>> PrintDocument::*objects, int page) {
    const auto [editor, doc] = KeptDocument(s, EditorKind::Design);
    auto* w = new Dialog(editor ? static_cast<QWidget*>(editor) : Owner(s));
    if (doc && !((*doc).*objects).empty()) w->LoadFromRect(*((*doc).*objects).front());
    return AtTab(w, page);
}

// 図形の設定 as 図形 opens it: over the new figure the editor makes from its figure defaults.
QWidget* FigureSetting(ManualStage& s) {
    const auto [editor, doc] = KeptDocument(s, EditorKind::Design);
    std::unique_ptr<TFigureRect> handed;
    s.impl->editorDialogs.figureEdit = [&handed](TFigureRect& figure) {
        handed = std::make_unique<TFigureRect>();
        handed->Assign(figure);
    };
    s.impl->editorDialogs.objectSettingResult = kModalOk;
    if (QAction* figure = editor ? editor->Action("actFigure") : nullptr) figure->trigger();
    s.impl->editorDialogs.figureEdit = nullptr;
    auto* w = new TFigureSettingDialog(editor ? static_cast<QWidget*>(editor) : Owner(s));
    if (handed) w->LoadFromRect(*handed);
    return w;
}

// The backup wizard proposes a new folder named after the moment; the picture shows the one of the
// stage's moment, not the moment of the build.
QWidget* BackupProposal(ManualStage& s) {
    auto* w = dynamic_cast<TBackupData*>(Make(s, FormKind::BackupData));
    if (w)
        w->edtDest->setText(w->edtDest->text().replace(QRegularExpression(QStringLiteral("\\d{8} \\d{6}/$")),
                                                       kStageMoment.toString(QStringLiteral("yyyyMMdd HHmmss/"))));
    return w;
}

// The papers a custom-paper dialog reads while it is open: it keeps references to them, as to the
// papers of the editor that opens it in the program. They go with the dialog.
struct HeldPapers final : QObject {
    HeldPapers() {
        const PaperFiles files = PaperFiles::Default();
        shipped = LoadShippedPapers(files.shipped);
        custom = LoadCustomPapers(files.custom);
    }
    ShippedPapers shipped;
    CustomPapers custom;
};

QWidget* NewLayoutPaper(ManualStage& s, int kind);
QWidget* NewLabelPaper(ManualStage& s, std::uint8_t kind);

// The paper dialog's button that opens カスタム用紙の作成.
void PressRegister(QDialog& paperDialog) {
    for (QPushButton* b : paperDialog.findChildren<QPushButton*>())
        if (b->isVisibleTo(&paperDialog) && StripMnemonic(b->text().toStdString()) == "登録") {
            b->click();
            return;
        }
}

// カスタム用紙の作成 as 登録 of the paper dialog opens it: from the paper chosen there (the
// first of the kind), with what the paper dialog hands it (the paper, its sheet, the shipped paper
// it starts from).
QWidget* CustomLayoutPaper(ManualStage& s, std::uint8_t kind) {
    auto* opener = dynamic_cast<TNewLayoutDialog*>(NewLayoutPaper(s, kind == pkEnvelope ? 1 : 0));
    if (!opener) return nullptr;
    s.Keep(opener);
    std::optional<std::pair<TPaperFormat, int>> handed;
    opener->SetCustomRunner([&handed](const TPaperFormat& start, int base, TCustomPaper&) {
        handed.emplace(start, base);
        return false;
    });
    PressRegister(*opener);
    if (!handed) return nullptr;
    auto* papers = new HeldPapers;
    auto* w = new TCustomLayoutFormatDialog(opener, papers->shipped, papers->custom, PaperFiles::Default().pictures);
    papers->setParent(w);
    w->Start(handed->first, handed->second);
    return w;
}

QWidget* CustomLabelPaper(ManualStage& s, std::uint8_t kind) {
    auto* opener = dynamic_cast<TNewLabelDialog*>(NewLabelPaper(s, kind));
    if (!opener) return nullptr;
    s.Keep(opener);
    struct Handed {
        TPaperFormat start;
        TPaperGrid grid;
        int base;
    };
    std::optional<Handed> handed;
    opener->SetCustomRunner([&handed](const TPaperFormat& start, const TPaperGrid& grid, int base, TCustomPaper&, TPaperGrid&) {
        handed = Handed{start, grid, base};
        return false;
    });
    PressRegister(*opener);
    if (!handed) return nullptr;
    auto* papers = new HeldPapers;
    auto* w = new TCustomLabelDialog(opener, papers->shipped, papers->custom);
    papers->setParent(w);
    w->Start(handed->start, handed->grid, handed->base);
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

// 開く over the print data the user saved.
QWidget* PrintDataFile(ManualStage& s, std::uint8_t paperKind, std::uint8_t fileKind) {
    SavePrintData(s);
    auto* w = new TPrintDataOpenDialog(Owner(s));
    w->SetPaperKind(paperKind);
    w->SetFileKind(fileKind);
    return w;
}

// The print wizard over the list window's entries, as the editors' 印刷 opens it.
QWidget* LayoutPrint(ManualStage& s, int paperKind) {
    auto* w = new TLayoutPrintDialog(Owner(s), MakeLayoutPrintRows(*s.List()));
    w->SetPaperKind(paperKind);
    return w;
}

// QRコードの設定 as the editor opens it on a code of the user's layout: kind 0 the company's home
// page as a text, 2 a mail to the user's sender address.
QWidget* QRCodeKind(ManualStage& s, int kind) {
    TQRCodeRect code;
    TQRContents c = QRContentsOf(code);
    c.Kind = QRKindCode(kind, 0);
    c.Text = QStringLiteral("https://www.yamada-shoji.example.co.jp/");
    c.MailTo = QStringLiteral("info@yamada-shoji.example.co.jp");
    c.Subject = QStringLiteral("お問い合わせ");
    ApplyQRContents(code, c);
    auto* w = new TQRCodeSettingDialog(Owner(s), DMQuvarn215);
    w->LoadFromRect(code);
    // F1 answers for the kind the focus is on, as after a click on it.
    if (auto* b = w->findChild<QRadioButton*>(QString::fromLatin1(kind == 2 ? "rbMail" : "rbText"))) b->setFocus();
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
        {17, "TNameAdrsSearch", [](ManualStage& s) { return SearchWithResults(s, FormKind::NameAdrsSearch); }},
        {21, "TCategoryList", [](ManualStage& s) -> QWidget* { return new TCategoryList(Owner(s)); }},
        {22, "TTargetException", [](ManualStage& s) { return TargetException(s); }},
        {23, "TOriginalEdit",
         [](ManualStage& s) -> QWidget* { return new TOriginalEdit(Owner(s), TSearchNameTables::Program()); }},
        {26, "TExportItemSelect", [](ManualStage& s) { return ExportItems(s, 26); }},
        {27, "TCategorySearch", [](ManualStage& s) { return SearchWithResults(s, FormKind::CategorySearch); }},
        {32, "TExportItemSelect", [](ManualStage& s) { return ExportItems(s, 32); }},
        {34, "TDicSearch", [](ManualStage& s) { return DictionaryPage(s, 0); }},
        {36, "TDicSearch", [](ManualStage& s) { return DictionaryPage(s, 1); }},
        {37, "TDicSearch", [](ManualStage& s) { return DictionaryPage(s, 2); }},
        {38, "TAddressList", [](ManualStage& s) -> QWidget* { return s.List(); }},
        {40, "TAddressSelect",
         [](ManualStage& s) -> QWidget* { return new TAddressSelect(Owner(s), s.impl->folders, G().gAdrsPath); },
         {"アドレス帳の作成", "アドレス帳の切り替え"}},
        {42, "THeaderSelect", [](ManualStage& s) { return ListColumns(s); }},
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
        {53, "TWebSearch", [](ManualStage& s) -> QWidget* {
             TDataInquiry* editor = KeptEntryEditor(s);
             return editor ? editor->MakeWebSearch().release() : nullptr;
         }},
        {53, "TQRCodeMap", [](ManualStage& s) -> QWidget* {
             TDataInquiry* editor = KeptEntryEditor(s);
             return editor ? editor->MakeQRMap().release() : nullptr;
         }},
        {54, "TDataInquiry", [](ManualStage& s) { return EntryEditorPage(s, 1); }},
        {55, "TDataInquiry", [](ManualStage& s) { return EntryEditorPage(s, 2); }},
        {56, "TDataInquiry", [](ManualStage& s) { return EntryEditorPage(s, 3); }},
        {57, "TDataInquiry", [](ManualStage& s) { return EntryEditorPage(s, 4); }},
        {57, "TAddExtURL", [](ManualStage& s) -> QWidget* { return new TAddExtURL(Owner(s)); }},
        {58, "TInputList", [](ManualStage& s) -> QWidget* { return new TInputList(Owner(s)); }},
        {60, "TCopyItemSet", [](ManualStage& s) { return CopyItems(s); }},
        // The map windows take their help context from the map dispatch that opens them; the
        // program's gives the entry editor's maps this page.
        {60, "TProAtlasView", [](ManualStage& s) { return MapWindow<TProAtlasView>(s); }},
        {60, "TMapFanView", [](ManualStage& s) { return MapWindow<TMapFanView>(s); }},
        {61, "TExpertMain", [](ManualStage& s) { return RouteForm(s, 0); }},
        {61, "TNorikaeMain", [](ManualStage& s) { return RouteForm(s, 1); }},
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
        // As the address editor opens it on a fresh machine: its kind named, 新規 chosen, no last file.
        {75, "TPrintMenuDialog", [](ManualStage& s) -> QWidget* {
             auto* w = new TPrintMenuDialog(Owner(s));
             w->SetKind(EditorMenuKind({EditorKind::Address, kLabelModeLabel}));
             w->SetChoice(0);
             return w;
         }},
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
        {103, "TDesignForm", [](ManualStage& s) -> QWidget* { return DesignWithTextAndPicture(s); }},
        {105, "TNewDesignDialog", [](ManualStage& s) -> QWidget* { return new TNewDesignDialog(Owner(s)); }, {"用紙の設定", "用紙の変更"}},
        {106, "TPrintDataOpenDialog", [](ManualStage& s) { return PrintDataFile(s, 0, 3); }},
        {107, "TDesignPrintDialog", [](ManualStage& s) -> QWidget* { return new TDesignPrintDialog(Owner(s)); }},
        {111, "TLayoutFontDialog", [](ManualStage& s) { return LayoutFont(s); }},
        {112, "TLayoutDetailDialog", [](ManualStage& s) { return LayoutDetail(s, 0); }},
        {113, "TLayoutDetailDialog", [](ManualStage& s) { return LayoutDetail(s, 2); }},
        {114, "TDataFormDialog", [](ManualStage& s) { return DataFormat(s); }},
        // As the label editor opens it over its new layout: the four items and the labels' barcode.
        {116, "TAdditionInfoDialog", [](ManualStage& s) { return AdditionInfo(s); }, {"バーコードの設定"}},
        {117, "TSenderForm", [](ManualStage& s) { return SenderEditor(s); }},
        {120, "TSenderSettingDialog", [](ManualStage& s) { return SenderSetting(s); }},
        {121, "TBackImageDialog", [](ManualStage& s) -> QWidget* { return new TBackImageDialog(Owner(s)); }},
        {123, "TIllustSettingDialog", [](ManualStage& s) { return ObjectSetting<TIllustSettingDialog>(s, &PrintDocument::IllustList, 0); }},
        {124, "TIllustSettingDialog", [](ManualStage& s) { return ObjectSetting<TIllustSettingDialog>(s, &PrintDocument::IllustList, 2); }},
        {126, "TWordSettingDialog", [](ManualStage& s) { return ObjectSetting<TWordSettingDialog>(s, &PrintDocument::WordList, 0); }},
        {127, "TWordSettingDialog", [](ManualStage& s) { return ObjectSetting<TWordSettingDialog>(s, &PrintDocument::WordList, 2); }},
        {128, "TFigureSettingDialog", [](ManualStage& s) { return FigureSetting(s); }},
        {129, "TQRCodeSettingDialog", [](ManualStage& s) { return QRCodeKind(s, 0); }},
        {130, "TQRCodeSettingDialog", [](ManualStage& s) { return QRCodeKind(s, 2); }},
        // list printing
        {134, "TListPrint", [](ManualStage& s) { return ListPrintPage(s, 0); }},
        {136, "TListPrint", [](ManualStage& s) { return ListPrintPage(s, 1); }},
        {137, "TListPrint", [](ManualStage& s) { return ListPrintPage(s, 2); }},
        {138, "TListPrint", [](ManualStage& s) { return ListPrintPage(s, 3); }},
        {139, "TListPrintPreview", [](ManualStage& s) -> QWidget* {
             auto* print = dynamic_cast<TListPrint*>(ListPrintPage(s, 0));
             if (!print) return nullptr;
             s.Keep(print);
             // プレビューを開く
             print->TogglePreview();
             return print->Preview();
         }},
        // upkeep
        {140, "TBackupData", [](ManualStage& s) { return BackupProposal(s); }},
        {141, "TRestoreData", [](ManualStage& s) { return Make(s, FormKind::RestoreData); }},
        {142, "TOptimizeData", [](ManualStage& s) { return Make(s, FormKind::OptimizeData); }},
        {142, "TConvertKykbn", [](ManualStage& s) { return Make(s, FormKind::ConvertKykbn); }},
        {143, "TRepairIndex", [](ManualStage& s) { return Make(s, FormKind::RepairIndex); }},
        {143, "TConvertAdrsPos", [](ManualStage& s) { return Make(s, FormKind::ConvertAdrsPos); }},
        {147, "TInfoDialog", [](ManualStage& s) { return News(s); }},
    };
    return views;
}

void EditTexts(QWidget& window, const std::function<QString(const QString&)>& edit) {
    auto put = [&](const QString& text, auto&& set) {
        const QString edited = edit(text);
        if (edited != text) set(edited);
    };
    put(window.windowTitle(), [&](const QString& t) { window.setWindowTitle(t); });
    std::vector<QWidget*> parts{&window};
    for (QWidget* w : window.findChildren<QWidget*>())
        if (w->isVisibleTo(&window)) parts.push_back(w);
    for (QWidget* w : parts) {
        if (auto* label = qobject_cast<QLabel*>(w)) {
            put(label->text(), [&](const QString& t) { label->setText(t); });
        } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
            put(group->title(), [&](const QString& t) { group->setTitle(t); });
        } else if (auto* tabs = qobject_cast<QTabBar*>(w)) {
            for (int i = 0; i < tabs->count(); ++i) put(tabs->tabText(i), [&](const QString& t) { tabs->setTabText(i, t); });
        } else if (auto* header = qobject_cast<QHeaderView*>(w); header && header->model()) {
            for (int i = 0; i < header->count(); ++i)
                put(header->model()->headerData(i, header->orientation()).toString(),
                    [&](const QString& t) { header->model()->setHeaderData(i, header->orientation(), t); });
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            put(button->text(), [&](const QString& t) { button->setText(t); });
        } else if (auto* line = qobject_cast<QLineEdit*>(w)) {
            put(line->text(), [&](const QString& t) { line->setText(t); });
        } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
            for (int i = 0; i < combo->count(); ++i) put(combo->itemText(i), [&](const QString& t) { combo->setItemText(i, t); });
            if (combo->isEditable()) put(combo->currentText(), [&](const QString& t) { combo->setEditText(t); });
        } else if (auto* memo = qobject_cast<QPlainTextEdit*>(w)) {
            put(memo->toPlainText(), [&](const QString& t) { memo->setPlainText(t); });
        } else if (auto* rich = qobject_cast<QTextEdit*>(w)) {
            put(rich->toPlainText(), [&](const QString& t) { rich->setPlainText(t); });
        } else if (auto* view = qobject_cast<QAbstractItemView*>(w); view && view->model()) {
            // Every cell, also those scrolled out of sight, down to the first few hundred rows.
            QAbstractItemModel& model = *view->model();
            std::function<void(const QModelIndex&)> rows = [&](const QModelIndex& parent) {
                for (int r = 0; r < std::min(model.rowCount(parent), 500); ++r) {
                    for (int c = 0; c < model.columnCount(parent); ++c) {
                        const QModelIndex cell = model.index(r, c, parent);
                        put(cell.data(Qt::DisplayRole).toString(),
                            [&](const QString& t) { model.setData(cell, t, Qt::DisplayRole); });
                    }
                    if (model.hasChildren(model.index(r, 0, parent))) rows(model.index(r, 0, parent));
                }
            };
            rows(QModelIndex());
        }
    }
}

std::vector<QString> VisibleTexts(QWidget& window) {
    std::vector<QString> texts;
    EditTexts(window, [&](const QString& t) {
        if (!t.isEmpty()) texts.push_back(t);
        return t;
    });
    return texts;
}

QWidget* ShowView(ManualStage& stage, const WindowView& view, int settleMs) {
    QPointer<QWidget> w = view.open(stage);
    if (!w) return nullptr;
    // The stage's folders as the user's own (the home of a user on a fresh machine), before the
    // window is laid out, so that a window sized to a folder's name is as wide from any build
    // folder; and again once it has filled itself in.
    const QString home = QString::fromStdString(stage.impl->home.string());
    auto asUsers = [&] { EditTexts(*w, [&](const QString& t) { return QString(t).replace(home, QString::fromUtf8(kUsersHome)); }); };
    if (w != stage.List()) asUsers();
    if (w != stage.List()) {
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->show();
    }
    for (int i = 0; i < 3 && w; ++i) QApplication::processEvents();
    const QDeadlineTimer drawn(settleMs);
    while (!drawn.hasExpired() && w) QApplication::processEvents(QEventLoop::AllEvents, 50);
    if (!w) return nullptr;
    asUsers();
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
