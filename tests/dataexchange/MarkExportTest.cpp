// The mark-file export: which entries give marks and with what titles, the overwrite and append
// writing, the window's messages and counts over a fake mark writer, and one run through the
// AtlasMate stand-in libraries.
#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <memory>

#include <sys/wait.h>
#include <unistd.h>

#include "app/shared/AppSubText.h"
#include "app/shared/DestinationWork.h"
#include "app/books/DBInfo.h"
#include "platform/testing/FileBytes.h"
#include "platform/IniFile.h"
#include "dataexchange/MExport.h"
#include "platform/SaveDialog.h"
#include "platform/testing/FakeSaveDialog.h"
#include "platform/testing/ScriptedMessageBox.h"
#include "app/settings/Settings.h"
#include "platform/text/SjisLiteral.h"
#include "platform/table/Table.h"
#include "platform/testing/TempDir.h"
#include "platform/testing/TempHome.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using text::Sjis;

// Stands in for the list window's rows. Row numbers map to entry numbers by an offset: with first
// = 3, row 2 is entry 5.
class MarkRows final : public IAdrsCopyRows {
public:
    int count = 0;
    std::vector<int> selected;
    int RowCount() const override { return count; }
    int SelCount() const override { return static_cast<int>(selected.size()); }
    // An empty selection gives -1. First and last are simply the ends of the vector, so tests must
    // give the selected rows in ascending order.
    int FirstSelected() const override { return selected.empty() ? -1 : selected.front(); }
    int LastSelected() const override { return selected.empty() ? -1 : selected.back(); }
    bool IsSelected(int row) const override { return std::find(selected.begin(), selected.end(), row) != selected.end(); }
    int first = 1;  // the entry of row 0
    int RecNo(int row) const override { return row + first; }
};

// One row to be written to the book. The name is UTF-16 and the company name is source text,
// because the table stores the two in different forms.
struct Entry {
    bool priv;
    const char16_t* name;
    const char* corp;
    std::int64_t lat, lon;
};

// Entries 1-6: two with positions (a person and a company), then zeros and negatives.
const Entry kEntries[] = {
    {true, u"山田 太郎", "", 128'412'345, 503'000'000},
    {false, u"", " 株式会社 サンプル ", 126'000'000, 502'000'000},
    {false, u"", "緯度なし", 0, 503'000'000},
    {false, u"", "経度なし", 128'000'000, 0},
    {false, u"", "負の緯度", -1, 503'000'000},
    {true, u"負の経度", "", 128'000'000, -5},
};

// Holds a book of six entries and a data module, and makes export windows whose mark writer is a
// fake. The globals are saved whole and put back afterwards. A window refers to the module, so it
// has to be gone before TearDown frees it.
class MarkBook : public ::testing::Test {
protected:
    void SetUp() override {
        ProgramGlobals& g = G();
        saved = g;
        g.gUserPath = (tmp.path() / "user").string() + "/";
        g.gDataPath = (tmp.path() / "data").string() + "/";
        g.gExePath = (tmp.path() / "bin").string() + "/";
        for (const std::string& d : {g.gUserPath, g.gDataPath, g.gExePath}) fs::create_directories(d);
        // Made with default settings; the table is then put into the module directly instead of
        // being opened through it.
        dm = std::make_unique<TDMQuvarn215>(TDataModuleSettings{});
        table::Table::Create(tmp.path() / "Adrs.DB", AdrsTableDef(), kBuiltInTablePassword);
        dm->AdrsTable = std::make_unique<table::Table>(tmp.path() / "Adrs.DB");
        dm->AdrsTable->Open(kBuiltInTablePassword);
        for (const Entry& e : kEntries) {
            table::Table& t = *dm->AdrsTable;
            t.Append();
            t.SetBoolean("PrivCorp", e.priv);
            // Names are stored as hex of their wide characters and company names as Shift-JIS
            // bytes, so the export has to decode the one and take the other as it is. RecNo is not
            // set; the tests find the entries as 1 to 6 in the order appended.
            t.SetString("NameKanji", EncodeWideHex(e.name));
            t.SetString("CorpKanji", Sjis(e.corp));
            t.SetInteger("Latitude", e.lat);
            t.SetInteger("Longitude", e.lon);
            t.Post();
        }
    }
    void TearDown() override {
        // The module closes its table before the globals are restored and before the temporary
        // folder goes.
        dm.reset();
        G() = saved;
    }
    // A window over rows 0..count-1 of the book with selected rows; freed when it closes.
    TMarkExport* Window(int count, std::vector<int> selected, int first = 1) {
        auto rows = std::make_unique<MarkRows>();
        rows->count = count;
        rows->first = first;
        rows->selected = std::move(selected);
        // A raw pointer, because the window deletes itself on closing. A test whose window stays
        // open has to delete it.
        auto* w = new TMarkExport(std::move(rows), *dm);
        w->SetMarkSaver([this](const fs::path& file, const TMark& m) {
            // Recorded before the failure check, so saved_ lists every mark tried, including those
            // that then fail.
            saved_.push_back({file, m.title});
            if (m.title == failing) return false;
            // Only ever adds to the file it is given, so replacing an old file is entirely up to
            // the export code.
            std::ofstream(file, std::ios::app) << m.title << "\n";
            return true;
        });
        return w;
    }
    TempDir tmp;
    ProgramGlobals saved;
    std::unique_ptr<TDMQuvarn215> dm;
    std::vector<std::pair<fs::path, std::string>> saved_;
    std::string failing;
};

TEST_F(MarkBook, OnlyPositivePositionsGiveMarksWithTheirTitles) {
    // Entry 1 is asked for last and 99 does not exist. Getting entry 2 before entry 1 shows that
    // the order asked counts, not the order in the book.
    const std::vector<TMark> marks = CollectMarks(*dm->AdrsTable, {2, 3, 4, 5, 6, 99, 1});
    ASSERT_EQ(marks.size(), 2u) << "zero or negative coordinates and a missing entry give none";
    EXPECT_EQ(marks[0].title, Sjis(" 株式会社 サンプル ")) << "the company name as stored, blanks kept";
    EXPECT_EQ(marks[0].latitude, 126'000'000);
    EXPECT_EQ(marks[0].longitude, 502'000'000);
    EXPECT_EQ(marks[1].title, Sjis("山田 太郎")) << "a private person's decoded name, in the order asked";
}

TEST_F(MarkBook, OverwritingAndAppending) {
    const fs::path file = tmp.WriteFile("marks.mri", "old\n");
    const std::vector<TMark> marks{{"a", 1, 1}, {"b", 2, 2}};
    failing = "a";
    // A failing title refuses one mark, and "*" refuses all of them. Like the fixture's writer, it
    // appends.
    auto save = [this](const fs::path& f, const TMark& m) {
        if (m.title == failing || failing == "*") return false;
        std::ofstream(f, std::ios::app) << m.title << "\n";
        return true;
    };
    int steps = 0;
    // The second argument chooses between appending (false) and overwriting (true). Here "a" fails
    // and "b" is added after the old text, so 1 is returned although the progress moved twice.
    EXPECT_EQ(WriteMarks(file, false, marks, save, [&] { ++steps; }), 1);
    EXPECT_EQ(steps, 2) << "the progress moves for a mark not written too";
    EXPECT_EQ(ReadFileBytes(file), "old\nb\n");
    failing = "*";
    // An overwrite replaces the old file only once at least one mark has been written.
    EXPECT_EQ(WriteMarks(file, true, marks, save), 0);
    EXPECT_EQ(ReadFileBytes(file), "old\nb\n") << "no mark written: the old file stays";
    failing.clear();
    // Now both marks succeed, and neither the old line nor the appended one is left.
    EXPECT_EQ(WriteMarks(file, true, marks, save), 2);
    EXPECT_EQ(ReadFileBytes(file), "a\nb\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(tmp.path()), fs::directory_iterator()), 5)
        << "no private folder left beside the file (user, data, bin, Adrs.DB, marks.mri)";
}

// A run killed in the middle of an overwrite leaves its private folder in the user's folder; the
// next start finds it there and removes it.
TEST_F(MarkBook, AKilledOverwriteLeavesItsPrivateFolderToTheNextStart) {
    const fs::path folder = tmp.path() / "maps";
    const fs::path file = tmp.WriteFile("maps/marks.mri", "old\n");
    // The overwrite runs in a child process, because the kill has to end it without any destructor
    // or clean-up running.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const std::vector<TMark> marks{{"a", 1, 1}, {"b", 2, 2}};
        WriteMarks(file, true, marks, [](const fs::path& f, const TMark& m) {
            // The kill comes on the second mark, when "a" has already been written and the
            // overwrite is half done.
            if (m.title == "b") ::kill(::getpid(), SIGKILL);
            std::ofstream(f, std::ios::app) << m.title << "\n";
            return true;
        });
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child that got through the overwrite would exit with 0 and fail here, so the counts below
    // are about a killed run only.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    // The two entries are the old mark file and the private folder beside it.
    ASSERT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2) << "no private folder left";
    // The parent can only know of the folder from a note that outlived the child.
    EXPECT_GT(SweepNotedDestinations(), 0u);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    // The old file keeps its text because the killed run had written to the private folder only.
    EXPECT_EQ(ReadFileBytes(file), "old\n");
}

TEST_F(MarkBook, NoMarkMessagesFollowTheRecordChoice) {
    ScriptedMessageBox boxes;
    const char* const texts[] = {"一覧で選択したデータの中には  \r\n地図情報を持つデータがありませんでした  ",
                                 "指定した範囲のデータの中には  \r\n地図情報を持つデータがありませんでした  ",
                                 "一覧に表示されているデータの中には  \r\n地図情報を持つデータがありませんでした  "};
    for (int choice = 0; choice < 3; ++choice) {
        // Rows 0 to 3 are entries 3 to 6. The list choice therefore looks at entries 3 and 5, the
        // last choice at all four, and each of them lacks a usable latitude or longitude.
        TMarkExport* w = Window(4, {0, 2}, 3);  // entries 3-6: none has a position
        QRadioButton* buttons[] = {w->panel->rbList, w->panel->rbRange, w->panel->rbAll};
        buttons[choice]->setChecked(true);
        boxes.QueueAnswer(IDOK);
        w->ExportClick();
        ASSERT_EQ(boxes.Count(), static_cast<std::size_t>(choice + 1)) << "no question follows";
        EXPECT_TRUE(boxes.TextIs(choice, texts[choice]));
        EXPECT_TRUE(boxes.FlagsAre(choice, MB_OK | MB_ICONINFORMATION));
        // With no mark to write the window stays open, so the test frees it.
        delete w;
    }
    // The mark writer was not called for any of the three choices.
    EXPECT_TRUE(saved_.empty());
    EXPECT_EQ(NoMarkMessage(2), Sjis(texts[2]));
}

TEST_F(MarkBook, AnOutputAsksWritesCountsAndCloses) {
    ScriptedMessageBox boxes;
    FakeSaveDialog dialog;
    InstallSaveDialog(&dialog);
    // The answer has no file ending and names a folder that is not there yet; the output must
    // still end up in out/marks.mri.
    dialog.answers.push_back(SaveDialogAnswer{QString::fromStdString((tmp.path() / "out" / "marks").string()), 1});
    // Turns null when the window is destroyed, which lets the test see the window delete itself.
    QPointer<TMarkExport> w = Window(6, {});
    w->panel->rbAll->setChecked(true);
    // One of the two marks fails, so the three numbers differ: 6 entries chosen, 2 with a position
    // in the question, 1 written.
    failing = Sjis("山田 太郎");
    boxes.QueueAnswers({IDYES, IDOK});
    w->ExportClick();
    InstallSaveDialog(nullptr);
    ASSERT_EQ(boxes.Count(), 2u);
    EXPECT_TRUE(boxes.TextIs(0, "地図情報を持つ 2 件のデータを  \r\nマークファイルとして出力します  \r\nよろしいですか？  "));
    EXPECT_TRUE(boxes.FlagsAre(0, MB_YESNO | MB_ICONQUESTION));
    EXPECT_TRUE(boxes.TextIs(1, "マークファイルの出力が完了しました  \r\n\r\n対象件数 : 6 件  \r\n出力件数 : 1 件  "))
        << "対象件数 is the record choice's count, 出力件数 the marks written";
    const fs::path file = tmp.path() / "out" / "marks.mri";
    EXPECT_EQ(ReadFileBytes(file), Sjis(" 株式会社 サンプル ") + "\n");
    // No event loop runs here, so the deferred delete has to be sent by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull()) << "the window closes itself";

    const IniFile ini(SettingsFilePath());
    // The choices are stored counting from 0, so 2 is the third one, all entries.
    EXPECT_EQ(ini.ReadInteger(kMarkExportSection, "DataSelect", -1), 2);
    EXPECT_EQ(ini.ReadString(kMarkExportSection, "File", ""), file.string());

    // The next window proposes the saved file; No at the question writes nothing.
    w = Window(6, {});
    EXPECT_EQ(w->MarkFile(), file);
    EXPECT_TRUE(w->panel->rbAll->isChecked());
    boxes.QueueAnswer(IDNO);
    // Drops the marks of the first output, so the check below is about the refused one alone.
    saved_.clear();
    w->ExportClick();
    EXPECT_TRUE(saved_.empty());
    // Answering No leaves the window open, so it has not deleted itself.
    delete w;
}

// The save dialog starts where the user keeps his files, not in the data folder: in the folder of
// the file written last when it is there, else in the documents folder; from the file button and
// from the output alike.
TEST_F(MarkBook, TheSaveDialogStartsInTheUsersFolders) {
    TempHome home;
    ScriptedMessageBox boxes;
    FakeSaveDialog dialog;
    InstallSaveDialog(&dialog);
    for (const StartFolderCase& c : StartFolderCases(home, tmp.path(), "marks.mri")) {
        SCOPED_TRACE(c.what);
        IniFile ini(SettingsFilePath());
        // Stored before the window is made, since a new window proposes the file named in the
        // settings.
        ini.WriteString(kMarkExportSection, "File", c.stored.string());
        ASSERT_TRUE(ini.UpdateFile());
        std::unique_ptr<TMarkExport> w(Window(6, {}));
        w->panel->rbAll->setChecked(true);
        // Queued once for the file button and again further down for the output, where the
        // question about the marks is answered first.
        for (int answer : c.answers) boxes.QueueAnswer(answer);
        w->ChooseMarkFile();
        boxes.QueueAnswer(IDYES);  // output the marks?
        for (int answer : c.answers) boxes.QueueAnswer(answer);
        w->ExportClick();
        // One request from the button and one from the output; both have to start in the same
        // folder.
        ASSERT_EQ(dialog.requests.size(), 2u);
        for (const SaveDialogRequest& request : dialog.requests)
            EXPECT_EQ(request.folder.toStdString(), c.folder.string());
        // Emptied so that the next case again counts from 0.
        dialog.requests.clear();
    }
    InstallSaveDialog(nullptr);
}

TEST_F(MarkBook, TheAtlasMateStandInHoldsOneMarkPerEntry) {
    const char* standIns = std::getenv("QV_STANDINS_DIR");
    ASSERT_TRUE(standIns) << "QV_STANDINS_DIR names the built stand-ins (ctest sets it)";
    // Both libraries have to be in the program's folder before the output starts.
    for (const char* lib : {"Atm95.so", "MarkDll.so"}) fs::copy_file(fs::path(standIns) / lib, fs::path(G().gExePath) / lib);
    const fs::path file = tmp.path() / "data" / "Mark01.mri";
    ScriptedMessageBox boxes;
    FakeSaveDialog dialog;
    InstallSaveDialog(&dialog);
    dialog.answers.push_back(SaveDialogAnswer{QString::fromStdString(file.string()), 1});
    auto* w = Window(6, {});
    // An empty function takes out the fixture's fake writer, so the marks go through the
    // libraries.
    w->SetMarkSaver({});  // the AtlasMate link
    w->panel->rbAll->setChecked(true);
    boxes.QueueAnswers({IDYES, IDOK});
    w->ExportClick();
    InstallSaveDialog(nullptr);
    EXPECT_TRUE(boxes.TextIs(1, "マークファイルの出力が完了しました  \r\n\r\n対象件数 : 6 件  \r\n出力件数 : 2 件  "));
    const std::string bytes = ReadFileBytes(file);
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 3) << bytes;  // its header and two marks
    // In each line the title follows a tab and ends the line; searching with both shows that
    // nothing was cut off or added, blanks included.
    EXPECT_NE(bytes.find(Sjis("\t山田 太郎\n")), std::string::npos);
    EXPECT_NE(bytes.find(Sjis("\t 株式会社 サンプル \n")), std::string::npos);
    // Lets the closed window be destroyed now, before TearDown frees the data module it refers to.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
}  // namespace qv
