// The search windows' result half driven through the worker over a scripted library: status
// panels and buttons after a page, a last page, a count, an error and a stop with its repeat;
// the numbering over pages, Page Down at the end of a page, and the conditions kept after a job.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/testing/FakeSaveDialog.h"
#include "platform/testing/FileSizeLimit.h"
#include "platform/testing/FileBytes.h"
#include "tests/search/NoAreas.h"
#include "tests/app/ListWindowFixture.h"
#include "search/NmAdSch.h"
#include "tests/app/WaitFor.h"
#include "app/settingsdialog/ColorDlg.h"
#include "app/shared/AppSubForm.h"
#include "search/CtgrySch.h"
#include "entry/DtInqiry.h"
#include "platform/testing/FakeLibraryLoader.h"
#include "search/SchCtgryThred.h"
#include "platform/testing/ScriptedMessageBox.h"
#include "app/settings/Settings.h"
#include "platform/text/SjisLiteral.h"
#include "platform/testing/TempDir.h"
#include "platform/testing/TempHome.h"
#include "platform/IniFile.h"
#include "dictionaries/Zelmot17.h"

namespace {

using namespace qv;
using qv::testing_support::WaitFor;

// The scripted library: one area of `total` rows; a call may fail or be stopped.
struct Script {
    int total = 0;
    int calls = 0;
    int errorAtCall = 0;
    int stopAtCall = 0;
    TSearchWorker* worker = nullptr;
    std::vector<std::string> names;  // the rows' names (CP932 bytes), by row number
    // While set, every call waits: a job that runs as long as the test wants.
    std::atomic<bool> hold{false};
};
Script* gScript = nullptr;

std::int32_t ScriptedArea(const TAreaSearchRequest* r, TAreaSearchRow* rows, std::int32_t* count,
                          TAreaSearchCursor* cursor, std::int32_t, TSearchProgressFunc progress) {
    Script& s = *gScript;
    while (s.hold) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const int call = ++s.calls;
    *count = 0;
    if (call == s.errorAtCall) {
        std::memset(cursor, 0, sizeof *cursor);
        return 83;
    }
    const TAreaSearchCursor zero{};
    if (r->SearchMode == 1 && std::memcmp(cursor, &zero, sizeof zero) == 0) {
        cursor->AreaEnded = 1;
        return zelmot::kNotFound;
    }
    const int from = r->SearchMode == 0 ? 0 : cursor->FirstBlock - 1;
    int n = std::min(r->MaxCount, s.total - from);
    bool stopped = false;
    if (call == s.stopAtCall) {
        s.worker->RequestStop();
        stopped = progress(from, 0) == 0;
        if (stopped) n /= 2;
    }
    for (int i = 0; i < n; ++i) {
        std::snprintf(rows[i].Tel, sizeof rows[i].Tel, "0%d", 300000000 + from + i);
        if (static_cast<std::size_t>(from + i) < s.names.size())
            std::snprintf(rows[i].Name, sizeof rows[i].Name, "%s", s.names[static_cast<std::size_t>(from + i)].c_str());
    }
    *count = n;
    cursor->FirstBlock = from + n + 1;
    cursor->AreaEnded = from + n >= s.total ? 1 : 0;
    if (stopped) return zelmot::kStopped;
    return n > 0 ? zelmot::kOk : zelmot::kNotFound;
}
std::int32_t ScriptedCount(const TAreaSearchRequest*, std::int32_t* count, std::int32_t, TSearchProgressFunc) {
    *count = gScript->total;
    return gScript->total > 0 ? zelmot::kOk : zelmot::kNotFound;
}
std::int32_t NoTel(const TTelSearchRequest*, TTelSearchResult*, std::int32_t*) { return 1; }
std::int32_t NoTelOne(const TTelSearchRequest*, TTelSearchResult*, std::int32_t) { return 1; }
std::int32_t NoCountFax(const TAreaSearchRequest*, std::int32_t*, std::int32_t, TSearchProgressFunc) { return 1; }
std::int32_t NoMask(const char*, const char*) { return 0; }

using qv::testing_support::NoAreas;

class CategoryJobs : public ::testing::Test {
protected:
    void SetUp() override {
        gScript = &script;
        loader.AddLibrary("/prog/Zelmot17.so",
                          {{"corp_search_tel", FakeLibraryLoader::Entry(&NoTel)},
                           {"corp_search_tel_one", FakeLibraryLoader::Entry(&NoTelOne)},
                           {"corp_search_area", FakeLibraryLoader::Entry(&ScriptedArea)},
                           {"corp_search_area_count", FakeLibraryLoader::Entry(&ScriptedCount)},
                           {"corp_search_area_fax", FakeLibraryLoader::Entry(&ScriptedArea)},
                           {"corp_search_area_count_fax", FakeLibraryLoader::Entry(&NoCountFax)},
                           {"zor_tel_mask", FakeLibraryLoader::Entry(&NoMask)}});
        before = G();
        std::filesystem::create_directories(tmp.path() / "Quvarn215");
        G().gHddInstalled = false;
        G().gSearchDrive = tmp.path().string();
        Open();
    }
    // The window (again: it reads its settings as it opens).
    void Open() {
        w.reset();
        boxes.QueueAnswer(IDOK);  // the test folder has no category file
        w = std::make_unique<TCategorySearch>(nullptr, std::make_unique<NoAreas>(), tmp.path() / "Ctgry.shc");
        w->SetCategoryTable(ParseCategoryLines(text::Sjis("1,1,農業,米作\n")));
        w->SetWorker(std::make_unique<TSearchCategoryThread>("/prog/"));
        script.worker = w->Worker();
    }
    void TearDown() override {
        w.reset();
        gScript = nullptr;
        G() = before;
    }
    void Wait() { ASSERT_TRUE(WaitFor([&] { return !w->IsSearching(); }, 10000)); }
    std::string Status(int panel) const { return w->StatusText(panel).toStdString(); }
    std::filesystem::path OutputFile(const std::string& name) const { return tmp.path() / (name + ".csv"); }
    // The hits of names, all selected, written by both outputs (the selected rows, all hits) as
    // 会社名 alone, each into the file OutputFile(its name), the files limited to limit bytes while
    // they are written (0: no limit): each output's name and the last message it showed (UTF-8).
    std::vector<std::pair<std::string, std::string>> OutputBoth(std::vector<std::string> names, rlim_t limit = 0);

    Script script;
    FakeLibraryLoader loader;
    ProgramGlobals before;
    TempDir tmp;
    ScriptedMessageBox boxes;
    std::unique_ptr<TCategorySearch> w;
};

TEST_F(CategoryJobs, PagesNumberOnAndTheLastPageEndsPaging) {
    script.total = 45;
    w->bbtnSearch->click();
    Wait();
    ASSERT_EQ(w->GetResultCount(), 20);
    EXPECT_EQ(Status(6), "検索完了");
    EXPECT_EQ(Status(8), " 表示ページ： 1");
    EXPECT_EQ(Status(9), " 検索総件数： 20");
    EXPECT_FALSE(w->bbtnPrior->isEnabled());
    EXPECT_TRUE(w->bbtnNext->isEnabled());
    EXPECT_TRUE(w->bbtnClose->isEnabled());
    EXPECT_EQ(w->History().Saved().size(), 1u);  // the conditions of a new search are kept

    // Page Down on the last row of a full page turns the page.
    w->lvResult->setCurrentItem(w->lvResult->topLevelItem(19));
    EXPECT_TRUE(w->ResultKey(Qt::Key_PageDown, Qt::NoModifier));
    Wait();
    EXPECT_EQ(w->PageShown(), 2);
    EXPECT_EQ(w->lvResult->topLevelItem(0)->text(0).toStdString(), "21");
    EXPECT_TRUE(w->bbtnPrior->isEnabled());

    w->bbtnNext->click();
    Wait();
    ASSERT_EQ(w->GetResultCount(), 5);
    EXPECT_EQ(Status(9), " 検索総件数： 45");
    EXPECT_FALSE(w->bbtnNext->isEnabled());
    // On the last row of a short last page Page Down does nothing.
    w->lvResult->setCurrentItem(w->lvResult->topLevelItem(4));
    EXPECT_FALSE(w->ResultKey(Qt::Key_PageDown, Qt::NoModifier));

    // Back over visited pages the library is not asked again.
    const int calls = script.calls;
    w->bbtnPrior->click();
    Wait();
    EXPECT_EQ(w->PageShown(), 2);
    EXPECT_EQ(script.calls, calls);
}

TEST_F(CategoryJobs, CountErrorAndStopWithItsRepeat) {
    script.total = 45;
    boxes.QueueAnswers({IDYES, IDOK});
    w->bbtnCount->click();
    Wait();
    EXPECT_EQ(Status(5), " 件数： 45");
    EXPECT_EQ(Status(6), "確認完了");
    EXPECT_TRUE(boxes.TextIs(2, "45 件のデータが見つかりました  "));
    EXPECT_FALSE(w->bbtnNext->isEnabled());

    script.errorAtCall = script.calls + 1;
    boxes.QueueAnswer(IDOK);
    w->bbtnSearch->click();
    Wait();
    EXPECT_EQ(Status(6), " エラー");
    EXPECT_TRUE(boxes.TextIs(3, "カテゴリ検索エラー  \r\nRC = 83  "));
    EXPECT_EQ(w->GetResultCount(), 0);
    EXPECT_FALSE(w->bbtnPrior->isEnabled());

    // A stop on page 3 shows what was found and offers the repeat of that page.
    script.errorAtCall = 0;
    w->bbtnSearch->click();
    Wait();
    w->bbtnNext->click();
    Wait();
    ASSERT_EQ(w->PageShown(), 2);
    script.stopAtCall = script.calls + 1;
    w->bbtnNext->click();
    Wait();
    EXPECT_EQ(Status(6), "検索中断");
    EXPECT_EQ(w->PageShown(), 3);
    EXPECT_EQ(w->GetResultCount(), 2);
    EXPECT_EQ(w->bbtnNext->text().toStdString(), "再検索");
    EXPECT_TRUE(w->bbtnNext->isEnabled());
    w->bbtnNext->click();
    Wait();
    EXPECT_EQ(Status(6), "検索完了");
    EXPECT_EQ(w->PageShown(), 3);
    EXPECT_EQ(w->GetResultCount(), 5);
    EXPECT_EQ(w->bbtnNext->text().toStdString(), "次頁");
}

// Both outputs' save dialogs start where the user keeps his files, not in the data folder: in the
// folder of the file written last when it is there, else in the documents folder.
TEST_F(CategoryJobs, TheOutputDialogsStartInTheUsersFolders) {
    TempHome home;
    G().gUserPath = (tmp.path() / "user").string() + "/";
    G().gDataPath = (tmp.path() / "data").string() + "/";
    for (const std::string& d : {G().gUserPath, G().gDataPath}) std::filesystem::create_directories(d);
    FakeSaveDialog dialog;
    InstallSaveDialog(&dialog);
    script.total = 3;
    for (const StartFolderCase& c : StartFolderCases(home, tmp.path(), "out.csv")) {
        SCOPED_TRACE(c.what);
        w.reset();  // it keeps its output file as it closes
        IniFile ini(SettingsFilePath());
        ini.WriteString("CATEGORY SEARCH", "ExportFile", c.stored.string());
        ASSERT_TRUE(ini.UpdateFile());
        Open();
        w->bbtnSearch->click();
        Wait();
        w->lvResult->selectAll();
        boxes.QueueAnswer(IDYES);  // output the selected rows?
        for (int answer : c.answers) boxes.QueueAnswer(answer);
        w->SelectedOutputClick();
        boxes.QueueAnswer(IDYES);  // output all hits?
        for (int answer : c.answers) boxes.QueueAnswer(answer);
        w->FileExportClick();
        ASSERT_EQ(dialog.requests.size(), 2u);
        for (const SaveDialogRequest& request : dialog.requests)
            EXPECT_EQ(request.folder.toStdString(), c.folder.string());
        dialog.requests.clear();
    }
    InstallSaveDialog(nullptr);
}

// The output of the selected rows says in the status what it wrote; when the file dialog is
// cancelled or the file cannot be written, the status still shows the search as it was.
TEST_F(CategoryJobs, TheSelectedRowsOutputStatusSaysOnlyWhatWasWritten) {
    TempHome home;
    G().gUserPath = (tmp.path() / "user").string() + "/";
    G().gDataPath = (tmp.path() / "data").string() + "/";
    for (const std::string& d : {G().gUserPath, G().gDataPath}) std::filesystem::create_directories(d);
    FakeSaveDialog dialog;
    InstallSaveDialog(&dialog);
    script.total = 3;
    // A folder that cannot be made: its parent is a file.
    TempDir scratch;
    const std::filesystem::path blocked = scratch.WriteFile("plain", "x") / "out.csv";
    const std::filesystem::path written = scratch.path() / "out.csv";
    struct Case {
        const char* what;
        std::optional<SaveDialogAnswer> answer;
        std::vector<int> answers;         // to the question and to what the output says after it
        std::vector<std::string> status;  // panels 4, 5 and 6 afterwards
    };
    const Case cases[] = {
        {"cancelled", std::nullopt, {IDYES}, {"検索", " 件数： 3", "検索完了"}},
        {"not written", SaveDialogAnswer{QString::fromStdString(blocked.string()), 2}, {IDYES, IDOK},
         {"検索", " 件数： 3", "検索完了"}},
        {"written", SaveDialogAnswer{QString::fromStdString(written.string()), 2}, {IDYES, IDOK},
         {"ファイル出力", " 件数： 3", "出力完了"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Open();
        w->bbtnSearch->click();
        Wait();
        ASSERT_EQ((std::vector<std::string>{Status(4), Status(5), Status(6)}),
                  (std::vector<std::string>{"検索", " 件数： 3", "検索完了"}));
        w->lvResult->selectAll();
        dialog.answers = {c.answer};
        for (int answer : c.answers) boxes.QueueAnswer(answer);
        w->SelectedOutputClick();
        EXPECT_EQ(boxes.PendingAnswers(), 0u);
        EXPECT_EQ((std::vector<std::string>{Status(4), Status(5), Status(6)}), c.status);
    }
    EXPECT_TRUE(std::filesystem::exists(written));
    InstallSaveDialog(nullptr);
}

std::vector<std::pair<std::string, std::string>> CategoryJobs::OutputBoth(std::vector<std::string> names, rlim_t limit) {
    IniFile settings(SettingsFilePath());
    settings.WriteString("CATEGORY SEARCH", "ExportItemIndex", "10,0,1,2,3,4,5,6,7,8,9,11,12,13,14");
    settings.WriteString("CATEGORY SEARCH", "ExportItemExport", "1,0,0,0,0,0,0,0,0,0,0,0,0,0,0");  // 会社名 alone
    EXPECT_TRUE(settings.UpdateFile());
    Open();
    FakeSaveDialog dialog;
    InstallSaveDialog(&dialog);
    script.total = static_cast<int>(names.size());
    script.names = std::move(names);
    w->bbtnSearch->click();
    Wait();
    w->lvResult->selectAll();
    struct Case {
        const char* what;
        std::vector<int> answers;  // the question, the remembered file (when one is), the message
        void (TDirectorySearchForm::*click)();
    };
    const Case cases[] = {
        {"selected rows", {IDYES, IDOK}, &TDirectorySearchForm::SelectedOutputClick},
        {"all hits", {IDYES, IDYES, IDOK}, &TDirectorySearchForm::FileExportClick},
    };
    std::vector<std::pair<std::string, std::string>> said;
    for (const Case& c : cases) {
        dialog.answers.push_back(SaveDialogAnswer{QString::fromStdString(OutputFile(c.what).string()), 2});
        const std::size_t before = boxes.Count();
        for (int answer : c.answers) boxes.QueueAnswer(answer);
        std::optional<FileSizeLimit> full;
        if (limit > 0) full.emplace(limit);
        (w.get()->*c.click)();
        EXPECT_TRUE(WaitFor([&] { return boxes.Count() == before + c.answers.size(); }, 10000)) << c.what;
        full.reset();
        said.emplace_back(c.what, boxes.Count() > 0 ? boxes.TextUtf8(boxes.Count() - 1) : "");
    }
    InstallSaveDialog(nullptr);
    return said;
}

// A damaged directory record whose name holds bytes that are no CP932 character: both outputs
// write each as '?', so the file stays Shift-JIS text, and say in their completion message how
// many values held them.
TEST_F(CategoryJobs, BothOutputsWriteBytesTheFileCannotHoldAsQuestionMarksAndCountThem) {
    // An undefined code, a lone lead byte.
    for (const auto& [what, message] : OutputBoth({text::Sjis("甲"), text::Sjis("株") + "\x85\x40", "\x82"})) {
        SCOPED_TRACE(what);
        EXPECT_EQ(message, "3 件のデータを出力しました  \r\nShift-JISで書けない文字を含む値が 2 件あり、「?」に置き換えました  ");
        EXPECT_EQ(ReadFileBytes(OutputFile(what)), text::Sjis("会社名\r\n甲\r\n株?\r\n?\r\n"));
    }
}

// Both outputs into a disk that fills up say that the disk is full, in the backup's words, and leave
// no file behind.
TEST_F(CategoryJobs, BothOutputsToAFullDiskSayTheDiskIsFull) {
    // The hits are some 300 bytes.
    const std::vector<std::string> names = {std::string(100, 'a'), std::string(100, 'b'), std::string(100, 'c')};
    for (const auto& [what, message] : OutputBoth(names, 64)) {
        SCOPED_TRACE(what);
        EXPECT_EQ(message, "保存できませんでした  \r\n" + OutputFile(what).string() + "  \r\n空き容量が足りません  ");
        EXPECT_FALSE(std::filesystem::exists(OutputFile(what)));
    }
}

// Both search windows over the list window: while one searches, the other's five job buttons
// wait, and afterwards come back as they were.
class BothSearchWindows : public list_window_testing::ListWindow {
protected:
    BothSearchWindows() {
        gScript = &script;
        loader.AddLibrary("/prog/Zelmot17.so",
                          {{"corp_search_tel", FakeLibraryLoader::Entry(&NoTel)},
                           {"corp_search_tel_one", FakeLibraryLoader::Entry(&NoTelOne)},
                           {"corp_search_area", FakeLibraryLoader::Entry(&ScriptedArea)},
                           {"corp_search_area_count", FakeLibraryLoader::Entry(&ScriptedCount)},
                           {"corp_search_area_fax", FakeLibraryLoader::Entry(&ScriptedArea)},
                           {"corp_search_area_count_fax", FakeLibraryLoader::Entry(&NoCountFax)},
                           {"zor_tel_mask", FakeLibraryLoader::Entry(&NoMask)}});
        G().gHddInstalled = false;
        G().gSearchDrive = tmp.path().string();
        std::filesystem::create_directories(tmp.path() / "Quvarn215");
    }
    // The category window over the list, with one category and the scripted search worker.
    TCategorySearch* OpenCategoryWindow(TAddressList& list) {
        boxes.QueueAnswer(IDOK);  // the test folder has no category file
        auto* category = new TCategorySearch(&list, std::make_unique<NoAreas>(), tmp.path() / "Ctgry.shc");
        category->SetCategoryTable(ParseCategoryLines(text::Sjis("1,1,農業,米作\n")));
        category->SetWorker(std::make_unique<TSearchCategoryThread>("/prog/"));
        script.worker = category->Worker();
        list.Windows().Set(FormKind::CategorySearch, category);
        return category;
    }
    // The category window with the results of a search of total rows.
    TCategorySearch* CategoryWithResults(TAddressList& list, int total) {
        TCategorySearch* category = OpenCategoryWindow(list);
        script.total = total;
        category->bbtnSearch->click();
        EXPECT_TRUE(WaitFor([&] { return !category->IsSearching(); }, 10000));
        return category;
    }
    ~BothSearchWindows() override {
        script.hold = false;
        if (window) window->Windows().CloseAllForms();
        gScript = nullptr;
    }
    Script script;
    FakeLibraryLoader loader;
    ScriptedMessageBox boxes;
};

TEST_F(BothSearchWindows, WhileOneSearchesTheOthersButtonsWaitAndComeBackAsTheyWere) {
    TAddressList& list = Open();
    TCategorySearch* category = OpenCategoryWindow(list);
    auto* names = new TNameAdrsSearch(&list, std::make_unique<NoAreas>(), std::nullopt, tmp.path() / "NmAd.shc");
    list.Windows().Set(FormKind::NameAdrsSearch, names);
    // The name window stands on its second page: back yes, on no.
    names->bbtnPrior->setEnabled(true);
    names->bbtnNext->setEnabled(false);

    script.total = 45;
    script.hold = true;
    category->bbtnSearch->click();
    ASSERT_TRUE(category->IsSearching());
    for (QPushButton* b : {names->bbtnCount, names->bbtnFileExport, names->bbtnSearch, names->bbtnPrior, names->bbtnNext})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    script.hold = false;
    ASSERT_TRUE(WaitFor([&] { return !category->IsSearching(); }, 10000));
    EXPECT_TRUE(names->bbtnCount->isEnabled());
    EXPECT_TRUE(names->bbtnFileExport->isEnabled());
    EXPECT_TRUE(names->bbtnSearch->isEnabled());
    EXPECT_TRUE(names->bbtnPrior->isEnabled());
    EXPECT_FALSE(names->bbtnNext->isEnabled());
    // And the category window's own paging is its own again.
    EXPECT_TRUE(category->bbtnNext->isEnabled());
}

// A name condition with a character the directory's CP932 lacks is said before any job of either
// window: nothing is asked and the library is never called with "?" in its place.
TEST_F(BothSearchWindows, ANameTheDirectoryCannotHoldIsSaidAndNotSearchedFor) {
    TAddressList& list = Open();
    TCategorySearch* category = OpenCategoryWindow(list);
    auto* names = new TNameAdrsSearch(&list, std::make_unique<NoAreas>(), std::nullopt, tmp.path() / "NmAd.shc");
    list.Windows().Set(FormKind::NameAdrsSearch, names);
    const std::size_t before = boxes.Count();
    const char* said = "「名称」の3文字目（U+20BB7）は検索できない文字です  \r\nこの文字を変えてから検索してください  ";
    std::size_t box = before;
    for (TDirectorySearchForm* w : std::initializer_list<TDirectorySearchForm*>{category, names}) {
        w->show();
        w->nmedtName->setText(QString::fromUtf8("山田𠮷商店"));
        for (QPushButton* b : {w->bbtnSearch, w->bbtnCount, w->bbtnFileExport}) {
            SCOPED_TRACE(b->objectName().toStdString());
            boxes.QueueAnswer(IDOK);
            b->click();
            EXPECT_TRUE(boxes.TextIs(box++, said));
            EXPECT_FALSE(w->IsSearching());
            // The name box shown: the list of earlier names, or the plain edit without one.
            const QWidget* focus = w->focusWidget();
            EXPECT_TRUE(focus && focus->isVisible() &&
                        (focus == w->nmedtName || focus == w->nmcbxName || w->nmcbxName->isAncestorOf(focus)));
        }
    }
    EXPECT_EQ(boxes.Count(), before + 6);
    EXPECT_EQ(script.calls, 0);
}

// The result list takes the list colour only while the entry editor steps in that window's rows
// with its view active and the list colour is switched on. On a dark palette (qt6ct's darker
// scheme), whose light text the pale tint would all but hide, the rows' text reads on the list's
// colour either way.
TEST_F(BothSearchWindows, ResultListColouredWhileTheEditorStepsInIt) {
    const QPalette was = QApplication::palette();
    QPalette dark = was;
    dark.setColor(QPalette::Base, QColor(QRgb(0x3d3d3d)));
    dark.setColor(QPalette::Text, QColor(QRgb(0xdddddd)));
    QApplication::setPalette(dark);
    TAddressList& list = Open();
    boxes.QueueAnswer(IDOK);  // the test folder has no category file
    auto* category = new TCategorySearch(&list, std::make_unique<NoAreas>(), tmp.path() / "Ctgry.shc");
    list.Windows().Set(FormKind::CategorySearch, category);
    auto* names = new TNameAdrsSearch(&list, std::make_unique<NoAreas>(), std::nullopt, tmp.path() / "NmAd.shc");
    list.Windows().Set(FormKind::NameAdrsSearch, names);
    auto* editor = new TDataInquiry(&list);
    list.Windows().Set(FormKind::DataInquiry, editor);
    editor->SetSkipSaveCheck(true);
    const QColor tint = ColorFromBgr(G().gBGColor);
    ASSERT_NE(tint, names->lvResult->palette().color(QPalette::Base));
    struct Case {
        int mode, view;
        bool paint, categoryColoured, namesColoured;
    };
    const Case cases[] = {
        {IEntryEditor::kSourceCategorySearch, 1, true, true, false},
        {IEntryEditor::kSourceNameSearch, 1, true, false, true},
        {IEntryEditor::kSourceNameSearch, 0, true, false, false},  // a new entry is no row of the list
        {IEntryEditor::kSourceCategorySearch, 1, false, false, false},
        {IEntryEditor::kSourceAddressList, 1, true, false, false},
    };
    for (const Case& c : cases) {
        G().gBGPaint = c.paint;
        editor->SetSourceMode(c.mode);
        editor->SetViewActive(c.view);
        category->UpdateResultColor();
        names->UpdateResultColor();
        EXPECT_EQ(category->lvResult->palette().color(QPalette::Base) == tint, c.categoryColoured) << c.mode << c.view;
        EXPECT_EQ(names->lvResult->palette().color(QPalette::Base) == tint, c.namesColoured) << c.mode << c.view;
        for (const QTreeWidget* results : {category->lvResult, names->lvResult}) {
            const QColor text = results->palette().color(QPalette::Text), base = results->palette().color(QPalette::Base);
            EXPECT_GE(ContrastRatio(text, base), 4.5)
                << c.mode << c.view << ": " << text.name().toStdString() << " on " << base.name().toStdString();
        }
    }
    G().gBGPaint = true;
    QApplication::setPalette(was);
}

// An inquiry while the entry editor holds a typed new entry offers it for saving first; after
// "はい" the list window shows the entry it wrote, selected, even when the result row cannot be read.
TEST_F(BothSearchWindows, InquiryAfterSavingShowsTheWrittenEntry) {
    TAddressList& list = Open();
    TCategorySearch* category = CategoryWithResults(list, 3);
    ASSERT_GT(category->GetResultCount(), 0);

    auto* editor = new TDataInquiry(&list);
    list.Windows().Set(FormKind::DataInquiry, editor);
    editor->StartNewEntry();
    editor->findChild<QLineEdit*>("nmedtCorpKanji")->setText(QString::fromUtf8("新規登録商事"));
    const int before = list.GetRecordCount();
    boxes.QueueAnswer(IDYES);
    category->lvResult->clearSelection();
    category->lvResult->topLevelItem(0)->setSelected(true);
    category->sbtnInquiry->click();
    ASSERT_EQ(list.GetRecordCount(), before + 1);
    const auto companies = Companies();
    const auto it = std::find(companies.begin(), companies.end(), "新規登録商事");
    ASSERT_NE(it, companies.end());
    EXPECT_TRUE(list.IsSelected(static_cast<int>(it - companies.begin())));
    editor->SetSkipSaveCheck(true);
}

// 登録 of a search result shows the record as the book's new entry (照会, 変更 and 削除 on) with
// 登録 off, so that a second press adds nothing; the search keeps its row, and the next result
// offered for registering has 登録 on again.
TEST_F(BothSearchWindows, ARegisteredResultShowsAsAnEntryAndIsNotAddedTwice) {
    TAddressList& list = Open();
    TCategorySearch* category = CategoryWithResults(list, 3);
    ASSERT_GT(category->GetResultCount(), 1);

    auto* editor = new TDataInquiry(&list);
    list.Windows().Set(FormKind::DataInquiry, editor);
    editor->SetSourceMode(IEntryEditor::kSourceCategorySearch);
    category->SetCurrentIndex(1);
    const auto fill = [](TEntryControls& c) {
        c.Priv = false;
        c.CorpKanji = QString::fromUtf8("電話帳商事");
        c.Tel = QStringLiteral("0455551234");
    };
    editor->ShowForRegister(fill);
    auto* add = editor->findChild<QPushButton*>("btnAdd");
    auto* update = editor->findChild<QPushButton*>("btnUpdate");
    ASSERT_TRUE(add->isEnabled());
    EXPECT_FALSE(update->isEnabled());
    const int before = list.GetRecordCount();
    const std::size_t boxesBefore = boxes.Count();

    add->click();
    ASSERT_EQ(list.GetRecordCount(), before + 1);
    EXPECT_EQ(editor->windowTitle(), QString::fromUtf8("アドレス帳情報照会"));
    EXPECT_FALSE(add->isEnabled());
    EXPECT_TRUE(update->isEnabled());
    EXPECT_TRUE(editor->findChild<QPushButton*>("btnDelete")->isEnabled());
    EXPECT_GE(editor->GetRecNo(), 0);
    EXPECT_FALSE(editor->IsModified());
    EXPECT_EQ(category->CurrentIndex(), 1);
    EXPECT_EQ(editor->findChild<QLabel*>("lblNowRec")->text(), QStringLiteral("2"));

    add->click();
    EXPECT_EQ(list.GetRecordCount(), before + 1);
    EXPECT_EQ(boxes.Count(), boxesBefore);

    editor->ShowForRegister(fill);
    EXPECT_TRUE(add->isEnabled());
    EXPECT_EQ(editor->windowTitle(), QString::fromUtf8("アドレス帳情報登録"));
    editor->SetSkipSaveCheck(true);
}

}  // namespace
