// The list window's commands: which are enabled when, and what the list tools, the book choice, the
// group names and the delete do to the list.
#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <fstream>
#include <set>

#include "app/books/AdrsFolders.h"
#include "app/listwindow/AdrsList.h"
#include "app/listwindow/AdrsListView.h"
#include "app/listtools/AdrsSch.h"
#include "app/books/AdrsSel.h"
#include "platform/AppInfo.h"
#include "app/shared/AppSubMsgBox.h"
#include "app/shared/WorkArea.h"
#include "entry/DtInqiry.h"
#include "app/listtools/DupliSch.h"
#include "app/books/GrpEdt.h"
#include "app/listtools/HdrSel.h"
#include "platform/IniFile.h"
#include "app/listtools/KeywdEdt.h"
#include "tests/app/ListWindowFixture.h"
#include "platform/MessageBoxService.h"
#include "app/books/NarrowDown.h"
#include "app/listtools/PrtctMemoEdt.h"
#include "platform/testing/ScriptedMessageBox.h"
#include "app/settings/Settings.h"
#include "platform/WaitCursor.h"
#include "app/listtools/WordSch.h"

namespace {

using namespace qv;
using namespace qv::list_window_testing;

// A modal runner that lets the test play the user's part in one kind of dialog and answers what
// the dialog answered.
template <class Dialog>
std::function<int(QDialog&)> Playing(std::function<void(Dialog&)> play) {
    return [play](QDialog& d) {
        auto* dialog = dynamic_cast<Dialog*>(&d);
        EXPECT_NE(dialog, nullptr) << d.objectName().toStdString();
        if (!dialog) return int(QDialog::Rejected);
        play(*dialog);
        return d.result();
    };
}

// The book dialog's user picks a listed book and presses OK.
void ChooseBook(TAddressSelect& select, const char* name) {
    auto* list = select.findChild<QListWidget*>("lvAdrs");
    ASSERT_NE(list, nullptr);
    const auto found = list->findItems(Q(name), Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << name;
    list->setCurrentItem(found.first());
    select.btnOkClick();
}

class ListCommands : public ListWindow {
protected:
    ListCommands() {
        // The program registers the entry editor at its start.
        RegisterFormMaker(FormKind::DataInquiry, MakeDataInquiry);
        factory.all = true;
        factory.make = [this](FormKind kind, QWidget*) -> QWidget* { return new FakeWindow(log, FormName(kind)); };
    }
    ~ListCommands() override {
        if (window) window->Windows().CloseAllForms();
    }

    // A book "傷" whose rows cannot be read: the description of the table sits in its first pages,
    // the rows come after them, and the second half of the file is junk.
    void MakeDamagedBook() {
        std::vector<Entry> entries;
        for (int i = 0; i < 60; ++i) entries.push_back({0, "名", "ﾒｲ", "0300000000", 3000});
        MakeBook("傷", entries);
        ListBook("傷");
        G().gAdrsName = Sjis("傷");
        const fs::path file = fs::path(G().gAdrsPath) / "傷" / kAdrsTableName;
        std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(0, std::ios::end);
        const auto size = static_cast<std::streamoff>(f.tellp());
        f.seekp(size / 2);
        const std::string junk(static_cast<std::size_t>(size - size / 2), '\x5a');
        f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
    }

    QAction* Act(const char* name) const { return window->Action(Q(name)); }
    void Trigger(const char* name) const { Act(name)->trigger(); }
    // Selects the rows given, the last of them focused.
    void Select(std::initializer_list<int> rows) const {
        window->lvAddress->clearSelection();
        for (int row : rows) window->SetSelected(row, true);
    }
    std::vector<int> SelectedRows() const {
        std::vector<int> out;
        for (int row = 0; row < window->GetRecordCount(); ++row)
            if (window->IsSelected(row)) out.push_back(row);
        return out;
    }
    FakeWindow* Add(FormKind kind, int sourceMode = IEntryEditor::kSourceAddressList) {
        auto* w = new FakeWindow(log, FormName(kind));
        w->sourceMode = sourceMode;
        window->Windows().Set(kind, w);
        return w;
    }
    Strings Enabled() const {
        Strings out;
        for (QAction* a : window->findChildren<QAction*>())
            if (a->objectName().startsWith("act") && a->isEnabled()) out.push_back(a->objectName().toStdString());
        std::sort(out.begin(), out.end());
        return out;
    }
    bool Logged(const std::string& entry) const { return std::find(log.begin(), log.end(), entry) != log.end(); }

    Strings log;
};

Strings Join(std::initializer_list<Strings> parts) {
    Strings out;
    for (const Strings& p : parts) out.insert(out.end(), p.begin(), p.end());
    std::sort(out.begin(), out.end());
    return out;
}

// ----- When the commands are enabled ------------------------------------------------------------------

TEST_F(ListCommands, EnablingFollowsTheBookTheRowsTheWindowsAndTheAdministratorPassword) {
    MakeBook("空", {});
    MakeBrokenBook("壊れ");
    ListBook("空");
    ListBook("壊れ");
    // The commands whose windows stand in this build, and those of the later parts.
    const Strings own = {"actCreate",      "actOpen",        "actEditGroup",       "actExit",
                         "actWordSearch",  "actAdrsSearch",  "actDuplicateSearch", "actKeywordEdit",
                         "actProtectMemoEdit", "actViewColumn", "actInitColumn",   "actReload",
                         "actVersion", "actNumerSearch", "actInfo", "actEnvironment"};
    const Strings ownWithRows = {"actDelete", "actAdrsCopy", "actInquiry"};
    const Strings later = {"actImportFile",  "actNameAdrsSearch", "actCategorySearch",
                           "actLayoutPrint", "actLabelPrint",     "actCardPrint",      "actDesignPrint",
                           "actBackup",         "actRestore"};
    // actMarkExport needs rows too, but a hidden action is never enabled.
    const Strings laterWithRows = {"actExportFile",  "actBatchChange",
                                   "actListPrint",      "actOptimize",    "actConvertKykbn",
                                   "actConvertAdrsPos", "actRepairIndex"};
    const Strings admin = {"actSwitchAdminMode"};
    struct Case {
        const char* what;
        const char* book;
        std::vector<int> selected;
        bool adminPassword;
        bool laterWindows;  // a factory that makes every window, as the finished program will; else this build's
        Strings enabled;
    };
    const Case cases[] = {
        {"no book", "壊れ", {}, false, false, Join({own})},
        {"no book, every window", "壊れ", {}, true, true, Join({own, later, admin})},
        {"empty book", "空", {}, false, false, Join({own})},
        {"empty book, every window", "空", {}, false, true, Join({own, later})},
        {"rows, none selected", "取引先", {}, false, false, Join({own, ownWithRows})},
        {"one row selected", "取引先", {2}, false, false, Join({own, ownWithRows})},
        {"several rows selected", "取引先", {0, 2, 5}, false, true, Join({own, ownWithRows, later, laterWithRows})},
        {"administrator password", "取引先", {1}, true, false, Join({own, ownWithRows, admin})},
        {"administrator password, every window", "取引先", {1, 3}, true, true,
         Join({own, ownWithRows, later, laterWithRows, admin})},
    };
    for (const Case& c : cases) {
        if (window) {
            window.reset();
            DMQuvarn215->FreeAdrsTable();
        }
        G().gAdrsName = Sjis(c.book);
        G().gAdminPassword = c.adminPassword ? "pbkdf2-sha256$1000$c2FsdA$aGFzaA" : "";
        // The start asks the update service only when told to: not here, where no service runs.
        G().gInfoCheck = G().gUpdateCheck = false;
        ScriptedMessageBox boxes;
        if (std::string_view(c.book) == "壊れ") boxes.QueueAnswer(IDOK);  // the data module's word
        window = std::make_unique<TAddressList>(nullptr, c.laterWindows ? factory : ProgramFormFactory());
        window->ContinueStartup();
        if (!c.selected.empty()) {
            window->lvAddress->clearSelection();
            for (int row : c.selected) window->SetSelected(row, true);
        } else if (window->GetRecordCount() > 0) {
            window->lvAddress->clearSelection();
        }
        EXPECT_EQ(Enabled(), c.enabled) << c.what;
    }
}

// ----- Delete -----------------------------------------------------------------------------------------

TEST_F(ListCommands, DeleteRemovesTheSelectionAndClosesTheEditorOfADeletedEntry) {
    Open();
    TAdrsRecord rec;
    ASSERT_TRUE(window->ReadRecord(3, rec));  // 井上電機 is the editor's entry
    Add(FormKind::DataInquiry);
    Add(FormKind::LayoutForm);
    window->SetSelected(1, true);  // and 青木工業
    ScriptedMessageBox boxes;
    boxes.QueueAnswer(IDNO);
    Trigger("actDelete");
    EXPECT_EQ(window->GetRecordCount(), 6);
    EXPECT_TRUE(boxes.TextIs(0, "選択したデータを削除します  \r\nよろしいですか？  "));
    EXPECT_TRUE(boxes.FlagsAre(0, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2));

    boxes.QueueAnswer(IDYES);
    Trigger("actDelete");
    EXPECT_EQ(Companies(), (Strings{"山田商事", "佐藤建設", "渡辺物産", "加藤薬品"}));
    EXPECT_EQ(DMQuvarn215->AdrsTable->RecordCount(), 4);
    EXPECT_EQ(SelectedRows(), (std::vector<int>{1}));  // the first selected row's place
    EXPECT_EQ(window->CurrentIndex(), -1);
    // The editor goes without asking to save the entry that is gone; the editors hear of the RecNos.
    EXPECT_TRUE(Logged("DataInquiry SetSkipSaveCheck"));
    EXPECT_TRUE(Logged("DataInquiry closed"));
    EXPECT_EQ(window->Windows().DataInquiry(), nullptr);
    EXPECT_TRUE(Logged("LayoutForm RecordsDeleted 2,4"));

    // The last row deleted: the new last row is selected.
    Select({3});
    boxes.QueueAnswer(IDYES);
    Trigger("actDelete");
    EXPECT_EQ(Companies(), (Strings{"山田商事", "佐藤建設", "渡辺物産"}));
    EXPECT_EQ(SelectedRows(), (std::vector<int>{2}));
}

// Writes beyond a size fail with EFBIG instead of ending the process.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{bytes, old_.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, previous_);
    }

private:
    rlimit old_{};
    void (*previous_)(int) = nullptr;
};

// A delete that fails part-way undoes the rows it had deleted: the user gets the selection back
// whole, never a part of it.
TEST_F(ListCommands, AFailedDeleteLeavesEveryEntryOfTheSelection) {
    // A note of a page's size puts every entry on a page of its own, so that each delete adds a page
    // to the table's journal.
    std::vector<Entry> entries;
    for (const char* name : {"一", "二", "三", "四", "五", "六"}) entries.push_back({0, name, "ｱ", "0300000000", 3000});
    MakeBook("大型", entries);
    ListBook("大型");
    G().gAdrsName = Sjis("大型");
    // How far the journal grows with the first of the deletes: the limit lets that one through.
    const fs::path file = fs::path(G().gAdrsPath) / "大型" / kAdrsTableName;
    std::uintmax_t afterFirst = 0;
    {
        table::Table t(file);
        t.Open(kBuiltInTablePassword);
        t.StartTransaction();
        ASSERT_TRUE(t.FindKey({2}));
        t.Delete();
        afterFirst = fs::file_size(fs::path(file.string() + "-journal"));
        t.Rollback();
        t.Close();
    }
    Open();
    Select({1, 2, 3, 4});
    ScriptedMessageBox boxes;
    boxes.QueueAnswers({IDYES, IDOK});
    {
        FileSizeLimit limit(afterFirst + 512);
        Trigger("actDelete");
    }
    EXPECT_TRUE(boxes.TextIs(1, "選択したデータを削除できませんでした  "));
    EXPECT_TRUE(boxes.FlagsAre(1, MB_ICONERROR));
    EXPECT_TRUE(boxes.CaptionIs(1, "Tovana2017 Ver.21.5 Omnar"));
    EXPECT_EQ(DMQuvarn215->AdrsTable->RecordCount(), 6);
    EXPECT_EQ(window->GetRecordCount(), 6);
    EXPECT_EQ(SelectedRows(), (std::vector<int>{1, 2, 3, 4}));
    // The file itself agrees once the window has let it go.
    window.reset();
    DMQuvarn215->FreeAdrsTable();
    table::Table t(file);
    t.Open(kBuiltInTablePassword);
    EXPECT_EQ(t.RecordCount(), 6);
}

// ----- The book choice --------------------------------------------------------------------------------

TEST_F(ListCommands, ABookThatCannotBeOpenedLeavesTheOpenBookOpenAndShown) {
    MakeBrokenBook("壊れ");
    ListBook("壊れ");
    Open();
    window->SetModalRunner(Playing<TAddressSelect>([](TAddressSelect& s) { ChooseBook(s, "壊れ"); }));
    ScriptedMessageBox boxes;
    boxes.QueueAnswer(IDOK);
    Trigger("actOpen");
    EXPECT_TRUE(boxes.TextIs(0, "アドレス帳ファイルがオープンできませんでした  "));
    EXPECT_EQ(window->windowTitle(), Q("Tovana2017 Ver.21.5 Omnar - 取引先"));
    EXPECT_EQ(G().gAdrsName, Sjis("取引先"));
    EXPECT_EQ(G().gAdrsIndex, 0);
    EXPECT_EQ(IniFile(SettingsFilePath()).ReadString("BASE", "AdrsName", ""), Sjis("取引先"));
    // The rows are the open book's, read from its table.
    ASSERT_EQ(window->GetRecordCount(), 6);
    TAdrsRecord rec;
    ASSERT_TRUE(window->ReadRecord(2, rec));
    EXPECT_EQ(rec.CorpKanji, Sjis("佐藤建設"));
    EXPECT_EQ(DMQuvarn215->OpenCount(TDMQuvarn215::Adrs), 1);

    // Another book opens with its groups; the choice is kept.
    window->SetModalRunner(Playing<TAddressSelect>([](TAddressSelect& s) { ChooseBook(s, "個人"); }));
    Trigger("actOpen");
    EXPECT_EQ(window->windowTitle(), Q("Tovana2017 Ver.21.5 Omnar - 個人"));
    EXPECT_EQ(G().gAdrsIndex, 1);
    EXPECT_EQ(Companies(), (Strings{"個人一"}));
    EXPECT_EQ(window->cbxGroup->itemText(2), Q(" 1： グループ１"));
    EXPECT_EQ(IniFile(SettingsFilePath()).ReadString("BASE", "AdrsName", ""), Sjis("個人"));
    EXPECT_EQ(DMQuvarn215->OpenCount(TDMQuvarn215::Adrs), 1);
}

// A book whose table opens but whose rows cannot be read (damaged pages): the damage is told once,
// as damage, and the book stays closed with an empty list, however often the list is refreshed,
// until the user chooses another book.
// Events until done() or a few seconds have passed.
template <class Done>
void ProcessEventsUntil(Done done, int ms = 10000) {
    const QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired()) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

TEST_F(ListCommands, ADamagedBookIsToldOnceAndStaysClosedUntilAnotherIsChosen) {
    MakeDamagedBook();
    ScriptedMessageBox boxes;
    boxes.QueueAnswer(IDOK);
    Open();
    // The open reads the group index; the rows themselves are read in parts right after it.
    ProcessEventsUntil([&] { return boxes.Count() > 0; });
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_TRUE(boxes.TextIs(0, "テーブル「Adrs.DB」が壊れています")) << boxes.TextUtf8(0);
    EXPECT_TRUE(boxes.FlagsAre(0, MB_ICONERROR));
    EXPECT_EQ(window->GetRecordCount(), 0);

    window->cbxGroupClick(2);
    window->cbxGroupClick(0);
    window->cbxSortClick(3);
    window->sbtnSortDirectionClick();
    window->RefreshList(true, true, false);
    EXPECT_EQ(boxes.Count(), 1u) << "the damage is told once";
    EXPECT_EQ(window->GetRecordCount(), 0);
    EXPECT_FALSE(Act("actDelete")->isEnabled());

    window->SetModalRunner(Playing<TAddressSelect>([](TAddressSelect& s) { ChooseBook(s, "個人"); }));
    Trigger("actOpen");
    EXPECT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(Companies(), (Strings{"個人一"}));
    EXPECT_EQ(DMQuvarn215->OpenCount(TDMQuvarn215::Adrs), 1);
}

// The rows read after the open wait while a modal window or a command may be using the table.
TEST_F(ListCommands, TheRowsAreReadAfterTheOpenOnlyWhenNothingElseWorks) {
    MakeDamagedBook();
    ScriptedMessageBox boxes;
    boxes.QueueAnswer(IDOK);
    Open();
    {
        QDialog modal(window.get());
        modal.setModal(true);
        modal.show();
        ProcessEventsUntil([] { return false; }, 400);
        EXPECT_EQ(boxes.Count(), 0u) << "read under a modal window";
    }
    {
        WaitCursor command;
        ProcessEventsUntil([] { return false; }, 400);
        EXPECT_EQ(boxes.Count(), 0u) << "read while a command works";
    }
    ProcessEventsUntil([&] { return boxes.Count() > 0; });
    EXPECT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(window->GetRecordCount(), 0);
}

// The address space a test lets the process grow by, so that a large allocation fails.
class AddressSpaceLimit {
public:
    explicit AddressSpaceLimit(std::size_t extraBytes) {
        getrlimit(RLIMIT_AS, &old_);
        std::ifstream status("/proc/self/status");
        std::string line;
        std::size_t usedKiB = 0;
        while (std::getline(status, line))
            if (line.rfind("VmSize:", 0) == 0) usedKiB = std::stoul(line.substr(7));
        rlimit limit{static_cast<rlim_t>(usedKiB * 1024 + extraBytes), old_.rlim_max};
        setrlimit(RLIMIT_AS, &limit);
    }
    ~AddressSpaceLimit() { setrlimit(RLIMIT_AS, &old_); }

private:
    rlimit old_{};
};

// The in-memory copy of the book cannot be made (here: no memory for a condition's texts): the
// program goes on with an empty list and says so, and the next refresh can read the book again.
TEST_F(ListCommands, ACopyOfTheBookThatCannotBeMadeIsToldAndTheProgramGoesOn) {
    std::vector<Entry> entries;
    for (int i = 0; i < 1100; ++i) entries.push_back({0, "名", "ﾒｲ", "0300000000", 30000});
    MakeBook("大量", entries);
    ListBook("大量");
    G().gAdrsName = Sjis("大量");
    Open();
    ASSERT_EQ(window->GetRecordCount(), 1100);
    TNarrowDownItem note;
    note.ItemNo = 32;  // 備考
    note.Text = "x";
    note.Match = kMatchContains;
    window->NarrowDown.Items = {note};
    ScriptedMessageBox boxes;
    boxes.QueueAnswer(IDOK);
    {
        AddressSpaceLimit limit(16u << 20);  // the notes take 33 MB
        window->RefreshList(false, true, false);
    }
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_TRUE(boxes.TextIs(0, "アドレス帳が読み出せませんでした  ")) << boxes.TextUtf8(0);
    EXPECT_EQ(window->GetRecordCount(), 0);
    window->NarrowDown.Clear();
    window->RefreshList(false, true, false);
    EXPECT_EQ(window->GetRecordCount(), 1100);
}

// The book order and the window's place that cannot be written are told, each file once.
TEST_F(ListCommands, FailedSavesOfTheBookOrderAndThePlacementAreTold) {
    Open();
    ScriptedMessageBox boxes;
    boxes.QueueAnswers({IDOK, IDOK, IDOK});
    {
        FileSizeLimit full(0);  // as a full disk: nothing can be written
        window->Windows().CloseAllForms();
        window.reset();
    }
    auto saveFailed = [](const fs::path& file) { return "保存できませんでした  \r\n" + file.string() + "  "; };
    ASSERT_EQ(boxes.Count(), 3u);
    EXPECT_TRUE(boxes.TextIs(0, saveFailed(fs::path(G().gDataPath) / kAdrsListIniFile)));  // columns
    EXPECT_TRUE(boxes.TextIs(1, saveFailed(fs::path(G().gAdrsPath) / kAdrsMngFile)));      // book order
    EXPECT_TRUE(boxes.TextIs(2, saveFailed(SettingsFilePath())));  // duplicate display and placement
}

// Every dialog of the list window opens centred on it once it has its own size (its layout gives
// it that only when it is shown), inside the screen's work area.
TEST_F(ListCommands, DialogsOpenCentredOnTheListWindowOnceShown) {
    // Shown as the program shows it: the start goes on once the window is on the screen.
    window = std::make_unique<TAddressList>(nullptr, factory);
    const QRect work = window->screen()->availableGeometry();
    window->setGeometry(work.x() + 30, work.y() + 20, work.width() - 60, work.height() - 40);
    window->show();
    // The start goes on after the window's first paint.
    ProcessEventsUntil([&] { return window->GetRecordCount() > 0; });
    ASSERT_EQ(window->GetRecordCount(), 6);
    const char* commands[] = {"actOpen",       "actEditGroup",       "actWordSearch", "actDuplicateSearch",
                              "actKeywordEdit", "actProtectMemoEdit", "actViewColumn", "actAdrsSearch"};
    for (const char* command : commands) {
        QRect placed, owner;
        QSize laidOut;
        bool fixedBorder = false;
        window->SetModalRunner([&](QDialog& d) {
            d.show();
            QApplication::processEvents();
            // A dialog border: no maximise button, and a size the user cannot change.
            fixedBorder = !(d.windowFlags() & Qt::WindowMaximizeButtonHint) &&
                          d.windowFlags().testFlag(Qt::CustomizeWindowHint) && d.minimumSize() == d.maximumSize();
            placed = d.frameGeometry();
            owner = window->frameGeometry();
            laidOut = d.sizeHint();
            d.hide();
            return int(QDialog::Rejected);
        });
        Trigger(command);
        ASSERT_TRUE(placed.isValid()) << command << " opened no dialog";
        EXPECT_EQ(placed.topLeft(), CenteredFormPos(placed.size(), &owner, work)) << command;
        EXPECT_LE(std::abs(placed.center().x() - owner.center().x()), 1) << command;
        EXPECT_GE(placed.width(), laidOut.width()) << command << " has the size its layout gives it";
        EXPECT_TRUE(fixedBorder) << command;
    }
    window->hide();
}

// Books moved in the dialog move the open book's entry too; the group names then still go to it.
TEST_F(ListCommands, ReorderedBooksKeepTheOpenBookFound) {
    Open();
    window->SetModalRunner(Playing<TAddressSelect>([](TAddressSelect& s) {
        s.findChild<QListWidget*>("lvAdrs")->setCurrentRow(1);  // 個人
        s.actUpExecute();
        s.reject();
    }));
    Trigger("actOpen");
    ASSERT_EQ(G().gAdrsFolders[0].Name, Sjis("個人"));
    EXPECT_EQ(G().gAdrsIndex, 1);
    window->SetModalRunner(Playing<TGruopEdit>([](TGruopEdit& e) {
        e.findChild<QLineEdit*>("edtGroup2")->setText(Q("仕入先"));
        e.btnOkClick();
    }));
    Trigger("actEditGroup");
    EXPECT_EQ(ReadGroupNames(fs::path(G().gAdrsPath) / "取引先")[2], Sjis("仕入先"));
    EXPECT_EQ(ReadGroupNames(fs::path(G().gAdrsPath) / "個人")[2], Sjis("グループ２"));
}

TEST_F(ListCommands, AChoiceThatCannotBeWrittenIsReported) {
    Open();
    // The settings file cannot be replaced while a folder stands in its place.
    const fs::path settings = SettingsFilePath();
    fs::remove(settings);
    fs::create_directory(settings);
    window->SetModalRunner(Playing<TAddressSelect>([](TAddressSelect& s) { ChooseBook(s, "個人"); }));
    ScriptedMessageBox boxes;
    boxes.QueueAnswer(IDOK);
    Trigger("actOpen");
    EXPECT_EQ(window->GetRecordCount(), 1);  // the book is open all the same
    EXPECT_TRUE(boxes.TextIs(0, "保存できませんでした  \r\n" + settings.string() + "  "));
    EXPECT_TRUE(boxes.FlagsAre(0, MB_OK | MB_ICONERROR));
    // A file that could not be read is never written in this run: the choices saved as the
    // window closes are refused as well.
    fs::remove(settings);
    boxes.QueueAnswer(IDOK);
    window.reset();
    EXPECT_TRUE(boxes.TextIs(1, "保存できませんでした  \r\n" + settings.string() + "  "));
    EXPECT_FALSE(fs::exists(settings));
}

// ----- Group names ------------------------------------------------------------------------------------

TEST_F(ListCommands, NewGroupNamesReachTheGroupChoiceAndTheOpenWindows) {
    Open();
    Add(FormKind::DataInquiry);
    Add(FormKind::ListPrint);
    window->SetModalRunner(Playing<TGruopEdit>([](TGruopEdit& e) {
        e.findChild<QLineEdit*>("edtGroup2")->setText(Q("仕入先"));
        e.btnOkClick();
    }));
    Trigger("actEditGroup");
    EXPECT_EQ(window->cbxGroup->itemText(3), Q(" 2： 仕入先"));
    EXPECT_EQ(ReadGroupNames(fs::path(G().gAdrsPath) / "取引先")[2], Sjis("仕入先"));
    EXPECT_TRUE(Logged("DataInquiry RefreshGroupList"));
    EXPECT_TRUE(Logged("ListPrint RefreshPreview"));
    // The group column shows the new name.
    int group = -1;
    for (int c = 0; c < window->GetColumnCount(); ++c)
        if (window->GetColumnItem(c) == 1) group = c;
    EXPECT_EQ(window->lvAddress->CellText(2, group), Q("仕入先"));
}

// ----- Word search ------------------------------------------------------------------------------------

TEST_F(ListCommands, WordSearchSelectsEachRowWithTheWordInTurn) {
    Open();
    QString word = Q("藤");
    window->SetModalRunner(Playing<TWordSearch>([&word](TWordSearch& s) {
        s.edtWord->setText(word);
        s.accept();
    }));
    EXPECT_FALSE(Act("actWordNext")->isEnabled());
    Trigger("actWordSearch");
    EXPECT_EQ(window->SearchWord, Q("藤"));
    EXPECT_TRUE(Act("actWordNext")->isEnabled());
    EXPECT_EQ(SelectedRows(), (std::vector<int>{2}));  // 佐藤建設
    Trigger("actWordNext");
    EXPECT_EQ(SelectedRows(), (std::vector<int>{5}));  // 加藤薬品
    Trigger("actWordNext");
    EXPECT_EQ(SelectedRows(), (std::vector<int>{2}));  // round again

    word = Q("存在しない");
    ScriptedMessageBox boxes;
    boxes.QueueAnswer(IDOK);
    Trigger("actWordSearch");
    EXPECT_TRUE(boxes.TextIs(0, "指定した文字列は見つかりませんでした  "));
    EXPECT_TRUE(boxes.FlagsAre(0, MB_ICONINFORMATION));
    EXPECT_EQ(SelectedRows(), (std::vector<int>{2}));
    Trigger("actWordNext");  // still nowhere: no second message
    EXPECT_EQ(boxes.Count(), 1u);

    window->SetModalRunner(Playing<TWordSearch>([](TWordSearch& s) { s.btnClearClick(); }));
    Trigger("actWordSearch");
    EXPECT_TRUE(window->SearchWord.isEmpty());
    EXPECT_FALSE(Act("actWordNext")->isEnabled());
}

// The texts the search keeps between searches follow the book: an entry that another window
// wrote is found after the list took it in, without a word about unreadable entries.
TEST_F(ListCommands, WordSearchFindsWhatTheBookHoldsNow) {
    Open();
    window->SetModalRunner(Playing<TWordSearch>([](TWordSearch& s) {
        s.edtWord->setText(Q("建設"));
        s.accept();
    }));
    Trigger("actWordSearch");
    EXPECT_EQ(SelectedRows(), (std::vector<int>{2}));  // 佐藤建設
    {
        table::Table other(fs::path(G().gAdrsPath) / "取引先" / kAdrsTableName);
        other.Open(kBuiltInTablePassword);
        other.Append();
        other.SetString("CorpKanji", Sjis("大和建設"));
        other.SetString("CorpKana", Sjis("ﾀﾞｲﾜｹﾝｾﾂ"));
        other.Post();
    }
    Trigger("actReload");
    const Strings companies = Companies();
    const auto added = std::find(companies.begin(), companies.end(), "大和建設");
    ASSERT_NE(added, companies.end());
    ScriptedMessageBox boxes;
    std::set<int> found;
    for (int i = 0; i < 2; ++i) {
        Trigger("actWordNext");
        for (int row : SelectedRows()) found.insert(row);
    }
    EXPECT_EQ(found, (std::set<int>{2, static_cast<int>(added - companies.begin())}));
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(ListCommands, WordSearchNeverFindsAMaskedNumber) {
    MakeBook("番号", {{0, "番号商事", "ﾊﾞﾝｺﾞｳ", "0300000002", 0, "123456789018"}});
    ListBook("番号");
    G().gAdrsName = Sjis("番号");
    G().gAdminPassword = "pbkdf2-sha256$1000$c2FsdA$aGFzaA";
    Open();
    window->SetModalRunner(Playing<TWordSearch>([](TWordSearch& s) {
        s.edtWord->setText(Q("5678"));
        s.accept();
    }));
    ScriptedMessageBox boxes;
    boxes.QueueAnswer(IDOK);
    Trigger("actWordSearch");
    EXPECT_TRUE(boxes.TextIs(0, "指定した文字列は見つかりませんでした  "));
    G().gAdminMode = true;
    Trigger("actWordSearch");
    EXPECT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(SelectedRows(), (std::vector<int>{0}));
}

// ----- Narrowing down and the duplicate display ---------------------------------------------------------

TEST_F(ListCommands, NarrowDownConditionReplacesTheDuplicateDisplayAndCanBeSuspended) {
    Open();
    Add(FormKind::LayoutForm);
    window->DupliItems = {1, 0};
    window->SetModalRunner(Playing<TAddressSearch>([](TAddressSearch& s) {
        s.cbxItem->setCurrentIndex(11);  // 会社名
        s.cbxItemChange();
        s.edtContent->setText(Q("藤"));
        s.cbxCondition->setCurrentIndex(kMatchContains);
        s.btnViewClick();
    }));
    Trigger("actAdrsSearch");
    ASSERT_EQ(window->NarrowDown.Items.size(), 1u);
    EXPECT_EQ(window->DupliItems, (std::array<int, 2>{0, 0}));
    EXPECT_EQ(Companies(), (Strings{"佐藤建設", "加藤薬品"}));
    EXPECT_TRUE(Act("actDisableSearch")->isEnabled());
    EXPECT_TRUE(Act("actCancelSearch")->isEnabled());
    EXPECT_TRUE(window->cbxSort->isEnabled());
    EXPECT_EQ(window->stbarInfo->PanelText(2), Q("絞り込み中"));
    EXPECT_TRUE(Logged("LayoutForm ListChanged"));

    Trigger("actDisableSearch");
    EXPECT_TRUE(Act("actDisableSearch")->isChecked());
    EXPECT_EQ(window->GetRecordCount(), 6);
    EXPECT_EQ(window->stbarInfo->PanelText(2), Q("絞り込み無効"));
    Trigger("actDisableSearch");
    EXPECT_EQ(window->GetRecordCount(), 2);

    // Cancelled while suspended: only the check goes, the rows shown were every row already.
    Trigger("actDisableSearch");
    Trigger("actCancelSearch");
    EXPECT_FALSE(Act("actDisableSearch")->isChecked());
    EXPECT_TRUE(window->NarrowDown.Items.empty());
    EXPECT_EQ(window->GetRecordCount(), 6);
    EXPECT_FALSE(Act("actDisableSearch")->isEnabled());
    EXPECT_FALSE(Act("actCancelSearch")->isEnabled());
    EXPECT_EQ(window->stbarInfo->PanelText(2), QString());
}

// A text the books cannot hold, given to "絞り込む": said, and the dialog stays with the text to
// mend, the condition in force as it was, in the dialog and in the list.
TEST_F(ListCommands, ARefusedNarrowDownKeepsTheDialogAndTheConditionInForce) {
    Open();
    const TNarrowDownItem inForce{11, kNarrowText, Sjis("藤"), 0, 0, kMatchContains, false};
    window->NarrowDown.Items = {inForce};
    window->RefreshList(false, true, false);
    ASSERT_EQ(Companies(), (Strings{"佐藤建設", "加藤薬品"}));
    const QString status = window->stbarInfo->PanelText(2);
    ScriptedMessageBox boxes;
    boxes.QueueAnswer(IDOK);
    bool played = false;
    window->SetModalRunner(Playing<TAddressSearch>([&](TAddressSearch& s) {
        played = true;
        s.show();
        s.edtContent->setText(QString::fromUtf8("\xF0\x9F\x98\x80"));  // 😀
        s.btnViewClick();
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_TRUE(boxes.TextIs(0, "「会社名」の1文字目（U+1F600）は検索できない文字です  \r\nこの文字を変えてから検索してください  "));
        EXPECT_TRUE(s.isVisible()) << "the dialog stays open";
        EXPECT_NE(s.result(), QDialog::Accepted);
        EXPECT_EQ(s.focusWidget(), s.edtContent);
        EXPECT_EQ(s.Items(), std::vector<TNarrowDownItem>{inForce});
        EXPECT_EQ(s.edtContent->text(), QString::fromUtf8("\xF0\x9F\x98\x80"));
        s.btnCancel->click();
    }));
    Trigger("actAdrsSearch");
    ASSERT_TRUE(played);
    EXPECT_EQ(window->NarrowDown.Items, std::vector<TNarrowDownItem>{inForce});
    EXPECT_EQ(Companies(), (Strings{"佐藤建設", "加藤薬品"}));
    EXPECT_EQ(window->stbarInfo->PanelText(2), status);
}

TEST_F(ListCommands, DuplicateDisplayDropsTheConditionAndHoldsTheSortChoice) {
    MakeBook("重複", {{0, "甲", "ｺｳ", "0311112222"}, {0, "乙", "ｵﾂ", "0399998888"}, {0, "丙", "ﾍｲ", "0311112222"}});
    ListBook("重複");
    G().gAdrsName = Sjis("重複");
    Open();
    window->NarrowDown.Items = {TNarrowDownItem{11, kNarrowText, Sjis("乙"), 0, 0, kMatchPrefix, false}};
    window->RefreshList(false, true, false);
    ASSERT_EQ(Companies(), (Strings{"乙"}));
    window->SetModalRunner(Playing<TDuplicateSearch>([](TDuplicateSearch& s) {
        s.cbxItem1->setCurrentIndex(0);  // 電話番号
        s.cbxItem2->setCurrentIndex(0);  // none
        s.btnViewClick();
    }));
    Trigger("actDuplicateSearch");
    EXPECT_EQ(window->DupliItems, (std::array<int, 2>{1, 0}));
    EXPECT_TRUE(window->NarrowDown.Items.empty());
    EXPECT_EQ(Companies(), (Strings{"甲", "丙"}));
    EXPECT_FALSE(window->cbxSort->isEnabled());
    EXPECT_FALSE(window->sbtnSortDirection->isEnabled());
    EXPECT_TRUE(Act("actCancelSearch")->isEnabled());
    EXPECT_EQ(window->stbarInfo->PanelText(2), Q("重複表示中"));

    Trigger("actDisableSearch");
    EXPECT_TRUE(window->cbxSort->isEnabled());
    EXPECT_EQ(window->GetRecordCount(), 3);
    Trigger("actDisableSearch");
    EXPECT_FALSE(window->cbxSort->isEnabled());
    Trigger("actCancelSearch");
    EXPECT_EQ(window->DupliItems, (std::array<int, 2>{0, 0}));
    EXPECT_TRUE(window->cbxSort->isEnabled());
    EXPECT_EQ(Companies(), (Strings{"甲", "乙", "丙"}));
}

// ----- Item names and columns ----------------------------------------------------------------------------

TEST_F(ListCommands, ItemNameChangesReachTheSortChoiceAndTheOpenWindows) {
    Open();
    Add(FormKind::DataInquiry);
    Add(FormKind::FileExport);
    Add(FormKind::ListPrint);
    struct Case {
        const char* what;
        const char* action;
        std::function<int(QDialog&)> play;
        Strings calls;  // what the open windows hear
    };
    const Case cases[] = {
        {"keyword name", "actKeywordEdit", Playing<TKeywordEdit>([](TKeywordEdit& e) {
             e.Edit(0)->setText(Q("担当"));
             e.btnOkClick();
         }),
         {"DataInquiry UpdateKeywordLabels", "FileExport UpdateKeywordNames", "ListPrint UpdateKeywordNames"}},
        {"keyword mode", "actKeywordEdit", Playing<TKeywordEdit>([](TKeywordEdit& e) {
             e.ModeList(1)->setCurrentIndex(4);
             e.btnOkClick();
         }),
         {"DataInquiry UpdateKeywordImeModes"}},
        {"protect-memo name", "actProtectMemoEdit", Playing<TProtectMemoEdit>([](TProtectMemoEdit& e) {
             e.Edit(9)->setText(Q("口座"));
             e.btnOkClick();
         }),
         {"DataInquiry UpdateProtectMemoLabels", "FileExport UpdateProtectMemoNames", "ListPrint UpdateProtectMemoNames"}},
        {"protect-memo mode", "actProtectMemoEdit", Playing<TProtectMemoEdit>([](TProtectMemoEdit& e) {
             e.ModeList(0)->setCurrentIndex(4);
             e.btnOkClick();
         }),
         {"DataInquiry UpdateProtectMemoImeModes"}},
        {"cancelled", "actKeywordEdit", [](QDialog&) { return int(QDialog::Rejected); }, {}},
    };
    for (const Case& c : cases) {
        log.clear();
        window->SetModalRunner(c.play);
        Trigger(c.action);
        Strings calls;
        for (const std::string& entry : log)
            if (entry.find("Keyword") != std::string::npos || entry.find("ProtectMemo") != std::string::npos)
                calls.push_back(entry);
        EXPECT_EQ(calls, c.calls) << c.what;
    }
    EXPECT_EQ(window->cbxSort->itemText(8), Q("担当順"));
    EXPECT_EQ(G().gKeywordNames[0], Sjis("担当"));
}

TEST_F(ListCommands, ColumnChoiceRebuildsTheListKeepingTheSelection) {
    Open();
    Add(FormKind::ListPrint);
    Select({3});
    window->SetModalRunner(Playing<THeaderSelect>([](THeaderSelect& h) {
        h.btnAllViewClick();
        h.btnOkClick();
    }));
    Trigger("actViewColumn");
    EXPECT_EQ(window->GetColumnCount(), 50);
    EXPECT_EQ(SelectedRows(), (std::vector<int>{3}));
    EXPECT_TRUE(Logged("ListPrint UpdateListLayoutTemplate"));

    // Widths back to the table's defaults.
    const int company = CompanyColumn();
    window->lvAddress->SetColumnWidth(company, 400);
    Trigger("actInitColumn");
    EXPECT_EQ(window->lvAddress->header()->sectionSize(company), ScaleByDpi(232, true));
    EXPECT_EQ(window->ListSettings().Columns[static_cast<std::size_t>(window->lvAddress->ShownColumns()[company])].Width,
              ScaleByDpi(232, true));
}

// ----- The entry editor ---------------------------------------------------------------------------------

TEST_F(ListCommands, InquiryShowsOneEntryAndOnlyBringsForwardTheOneShown) {
    Open();
    Select({0, 1, 4, 5, 2});  // row 2 focused
    Trigger("actInquiry");
    EXPECT_EQ(SelectedRows(), (std::vector<int>{2}));
    EXPECT_EQ(window->CurrentIndex(), 2);
    EXPECT_EQ(log, (Strings{"DataInquiry ShowForInquiry 3"}));

    log.clear();
    Trigger("actInquiry");  // the entry on show
    EXPECT_EQ(log, Strings{});

    // The focus on a row that is not selected: the first selected row stays.
    Select({1, 3, 4});
    window->lvAddress->FocusRow(0);
    Trigger("actInquiry");
    EXPECT_EQ(SelectedRows(), (std::vector<int>{1}));
    EXPECT_EQ(log, (Strings{"DataInquiry SaveIfModified", "DataInquiry ShowForInquiry 2"}));

    // The editor keeps its entry when the user cancels its save question.
    log.clear();
    dynamic_cast<FakeWindow*>(window->Windows().Get(FormKind::DataInquiry))->saveAnswer = IEntryEditor::kSaveCancelled;
    Select({5});
    Trigger("actInquiry");
    EXPECT_EQ(log, (Strings{"DataInquiry SaveIfModified"}));
}

}  // namespace
