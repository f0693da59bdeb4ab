// The list window in tests: fakes of the windows it opens, a factory of them, and a data folder
// with two books (取引先 with six entries, 個人 with one) that the window opens at its start.
#pragma once

#include <QCloseEvent>
#include <QItemSelectionModel>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/listwindow/AdrsList.h"
#include "app/listwindow/AdrsListView.h"
#include "app/books/AdrsSel.h"
#include "app/books/DBInfo.h"
#include "app/shared/FieldCipher.h"
#include "app/books/GrpEdt.h"
#include "platform/IniFile.h"
#include "app/listwindow/ListWindowForms.h"
#include "app/settings/Settings.h"
#include "platform/text/SjisLiteral.h"
#include "platform/table/Table.h"
#include "platform/testing/TempDir.h"

namespace qv::list_window_testing {

namespace fs = std::filesystem;
using text::Sjis;
using Strings = std::vector<std::string>;

inline QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

// ----- Fakes of the windows the list window opens -------------------------------------------------

// One fake serves every modeless kind: it records the calls and may refuse to close.
class FakeWindow : public QWidget, public IEntryEditor, public ILabelEditor, public IListPrint {
public:
    // Keeps a reference to the log, so the log must outlive the window. Fakes given the same log
    // write into it in turn, which lets a test check the order of calls across windows; each line
    // starts with the window's name.
    FakeWindow(Strings& log, std::string name) : log_(log), name_(std::move(name)) {}
    // Read at each close, so a test can refuse one close and allow the next by changing it in
    // between.
    bool refuse = false;
    bool cardMode = false;
    int sourceMode = kSourceAddressList;
    int recNo = -1;

    // IEntryEditor
    int SourceMode() const override { return sourceMode; }
    int ViewActive() const override { return 1; }
    void StartNewEntry() override {}
    // What SaveIfModified returns; a test sets another value to play a different outcome of the
    // save.
    int saveAnswer = kSaveNothing;
    int SaveIfModified(bool, bool) override {
        Log("SaveIfModified");
        return saveAnswer;
    }
    // Keeps the number as well, so that GetRecNo then answers with the record last shown.
    void ShowForInquiry(const TAdrsRecord& rec) override {
        recNo = rec.RecNo;
        Log("ShowForInquiry " + std::to_string(rec.RecNo));
    }
    // Not logged; a test reads sourceMode instead.
    void SetSourceMode(int mode) override { sourceMode = mode; }
    void SetSkipSaveCheck(bool) override { Log("SetSkipSaveCheck"); }
    int GetRecNo() const override { return recNo; }
    void UpdateNavigation() override { Log("UpdateNavigation"); }
    void RefreshGroupList() override { Log("RefreshGroupList"); }
    void RefreshSenderList() override { Log("RefreshSenderList"); }
    void SetSender(int) override {}
    void UpdateKeywordLabels() override { Log("UpdateKeywordLabels"); }
    void UpdateKeywordImeModes() override { Log("UpdateKeywordImeModes"); }
    void UpdateProtectMemoLabels() override { Log("UpdateProtectMemoLabels"); }
    void UpdateProtectMemoImeModes() override { Log("UpdateProtectMemoImeModes"); }
    void UpdateProtectMemoAccess() override {}
    void UpdateLinkHints() override {}
    void ShowCommonMyNumber() override {}
    void ApplyBatchChange(const TAdrsRecord&, const std::array<bool, 16>&) override { Log("ApplyBatchChange"); }
    // ILabelEditor
    void RecordsChanged(const std::vector<std::int32_t>&) override { Log("RecordsChanged"); }
    // Logs the numbers in the order given, joined by commas: 2 and 5 give "RecordsDeleted 2,5".
    // RecordsChanged logs the call without its numbers.
    void RecordsDeleted(const std::vector<std::int32_t>& recNos) override {
        std::string list;
        for (std::int32_t r : recNos) list += (list.empty() ? "" : ",") + std::to_string(r);
        Log("RecordsDeleted " + list);
    }
    void ListChanged() override { Log("ListChanged"); }
    // Once on, card mode stays on: a later call with false does not clear it.
    void SetCardMode(bool value) override { cardMode = cardMode || value; }
    bool IsCardMode() const override { return cardMode; }
    // IListPrint
    void UpdateDataRange() override { Log("UpdateDataRange"); }
    void UpdateKeywordNames() override { Log("UpdateKeywordNames"); }
    void UpdateProtectMemoNames() override { Log("UpdateProtectMemoNames"); }
    void RefreshPreview() override { Log("RefreshPreview"); }
    void UpdateListLayoutTemplate() override { Log("UpdateListLayoutTemplate"); }

protected:
    // An ignored close event leaves the window open and makes QWidget::close() return false, which
    // is how the caller learns of the refusal. Both outcomes are logged.
    void closeEvent(QCloseEvent* event) override {
        Log(refuse ? "close refused" : "closed");
        if (refuse) event->ignore();
        else event->accept();
    }

private:
    void Log(const std::string& what) { log_.push_back(name_ + " " + what); }
    Strings& log_;
    std::string name_;
};

// The news dialog of the start: scripted answers, recorded calls.
class FakeInfoDialog : public QWidget, public IInfoDialog {
public:
    // reachable is what Connect returns and closeForUpdate what CloseForUpdate returns; both are
    // fixed for the life of the dialog.
    FakeInfoDialog(Strings& log, bool reachable, bool closeForUpdate)
        : log_(log), reachable_(reachable), closeForUpdate_(closeForUpdate) {}
    bool Connect(bool silent) override {
        log_.push_back(std::string("Connect ") + (silent ? "silent" : "loud"));
        return reachable_;
    }
    void ShowNews(bool firstStart) override { log_.push_back(std::string("ShowNews ") + (firstStart ? "first" : "later")); }
    void ShowModalOver(QWidget*) override { log_.push_back("ShowModal"); }
    bool GetInfoCheck() const override { return false; }  // the user unticks the news
    bool GetUpdateCheck() const override { return true; }
    void ApplyUpdate() override { log_.push_back("ApplyUpdate"); }
    bool CloseForUpdate() const override { return closeForUpdate_; }

private:
    Strings& log_;
    bool reachable_;
    bool closeForUpdate_;
};

// Makes what make returns. It claims the news dialog only, or, with all, every window.
class FakeFactory : public TFormFactory {
public:
    // While this is empty, Has claims no window, even with all set, and Create returns null.
    std::function<QWidget*(FormKind, QWidget*)> make;
    bool all = false;
    bool Has(FormKind kind) const override { return make && (all || kind == FormKind::InfoDialog); }
    QWidget* Create(FormKind kind, QWidget* owner) override { return make ? make(kind, owner) : nullptr; }
};

// ----- A data folder with two books --------------------------------------------------------------

struct Entry {
    int group;
    const char* corpKanji;  // UTF-8
    const char* corpKana;
    const char* tel;
    // With 0 the note field is not set at all.
    int noteBytes = 0;              // a note of that many "x"
    const char* myNumber = nullptr;  // stored enciphered
};

// RecNo 1..6 in this order.
inline const std::vector<Entry> kEntries = {
    {0, "山田商事", "ﾔﾏﾀﾞｼｮｳｼﾞ", "0312345678"}, {1, "青木工業", "ｱｵｷｺｳｷﾞｮｳ", "0612345678"},
    {2, "佐藤建設", "ｻﾄｳｹﾝｾﾂ", "0522223333"},   {1, "井上電機", "ｲﾉｳｴﾃﾞﾝｷ", "0111112222"},
    {0, "渡辺物産", "ﾜﾀﾅﾍﾞﾌﾞｯｻﾝ", "0924445555"}, {2, "加藤薬品", "ｶﾄｳﾔｸﾋﾝ", "0755556666"},
};

// The constructor lays out the folders, books, settings and data module but opens no window, so a
// test can still change globals, books or the factory before it calls Open.
class ListWindow : public ::testing::Test {
protected:
    ListWindow() {
        ResetGlobals();
        ProgramGlobals& g = G();
        g.gUserPath = (tmp.path() / "user").string() + "/";
        fs::create_directories(g.gUserPath);
        // Must come before the loop and MakeBook, which use the folder paths held in the globals.
        SetDataPath((tmp.path() / "data").string());
        for (const std::string& f : {g.gAdrsPath, g.gOtherPath, g.gHistoryPath}) fs::create_directories(f);
        MakeBook("取引先", kEntries);
        MakeBook("個人", {{0, "個人一", "ｺｼﾞﾝｲﾁ", "0300000001"}});
        // The globals hold the names in Shift-JIS, while the folders on the disc are named in
        // UTF-8, as MakeBook and the path below have them.
        g.gAdrsFolders = {{Sjis("取引先"), Sjis("取引先"), kAdrsNormal}, {Sjis("個人"), Sjis("個人"), kAdrsNormal}};
        g.gAdrsName = Sjis("取引先");
        GroupNames names = ReadGroupNames(fs::path(g.gAdrsPath) / "取引先");
        // Only group 1 gets a new name, the group of 青木工業 and 井上電機; the others stay as read.
        names[1] = Sjis("営業");
        SaveGroupNames(fs::path(g.gAdrsPath) / "取引先", names);
        // A settings file exists: not the first start.
        IniFile ini(SettingsFilePath());
        ini.WriteString("BASE", "AdrsName", g.gAdrsName);
        ini.UpdateFile();

        // Made last, because its settings are taken from the globals filled in above.
        DMQuvarn215 = new TDMQuvarn215(DataModuleSettingsFromGlobals());
    }
    // The window goes first, while the data module and the globals still exist; the pointer is
    // cleared so that the next test does not find a deleted module.
    ~ListWindow() override {
        window.reset();
        delete DMQuvarn215;
        DMQuvarn215 = nullptr;
        ResetGlobals();
    }

    // Creates the folder and its table and adds the entries in one transaction. The book is not
    // entered in the program's book list: the constructor does that for its two, and ListBook for
    // others.
    void MakeBook(const char* folder, const std::vector<Entry>& entries) {
        const fs::path dir = fs::path(G().gAdrsPath) / folder;
        fs::create_directories(dir);
        table::Table::Create(dir / kAdrsTableName, AdrsTableDef(), kBuiltInTablePassword);
        table::Table t(dir / kAdrsTableName);
        // The table must be opened with the password it was created with.
        t.Open(kBuiltInTablePassword);
        t.StartTransaction();
        for (const Entry& e : entries) {
            t.Append();
            t.SetInteger("Group", e.group);
            t.SetString("CorpKanji", Sjis(e.corpKanji));
            t.SetString("CorpKana", Sjis(e.corpKana));
            t.SetString("Tel", e.tel);
            if (e.noteBytes > 0) t.SetString("Note", std::string(static_cast<std::size_t>(e.noteBytes), 'x'));
            // Enciphered with the same key call the program offers, so the field holds no plain
            // number; without a number it is left unset.
            if (e.myNumber) t.SetString("MyNumber", EncryptStr(e.myNumber, ProtectKey()));
            t.Post();
        }
        t.Commit();
        t.Close();
    }

    // A book whose table cannot be opened: its file is no table.
    void MakeBrokenBook(const char* folder) {
        // Writes plain text under the table's file name, so the book's folder and file exist and
        // only opening the table fails.
        const fs::path dir = fs::path(G().gAdrsPath) / folder;
        fs::create_directories(dir);
        std::FILE* f = std::fopen((dir / kAdrsTableName).c_str(), "wb");
        std::fputs("no table", f);
        std::fclose(f);
    }
    // Adds a book to the program's book list.
    void ListBook(const char* name) { G().gAdrsFolders.push_back({Sjis(name), Sjis(name), kAdrsNormal}); }

    // Set factory.make and the globals before this call, as the startup runs within it. The
    // reference is good until Reopen or the end of the test. A second Open would build the new
    // window before the old one is destroyed; Reopen avoids that.
    TAddressList& Open() {
        window = std::make_unique<TAddressList>(nullptr, factory);
        window->ContinueStartup();
        return *window;
    }
    // Frees the old window first, then the data module's address table, so that the new window
    // starts from what is on the disc.
    void Reopen() {
        window.reset();
        DMQuvarn215->FreeAdrsTable();
        Open();
    }

    // The company names in the order the list shows them.
    Strings Companies() const {
        // Needs an open window, as do the helpers below.
        Strings out;
        const int column = CompanyColumn();
        for (int row = 0; row < window->GetRecordCount(); ++row)
            out.push_back(window->lvAddress->CellText(row, column).toStdString());
        return out;
    }
    // Finds the column by its item number, 14, and not by its place, so a changed column order
    // does not matter; -1 when the list has no such column.
    int CompanyColumn() const {
        for (int c = 0; c < window->GetColumnCount(); ++c)
            if (window->GetColumnItem(c) == 14) return c;
        return -1;
    }
    // One flag for each row, in the order shown, so a test can compare the whole selection at
    // once.
    std::vector<bool> Selection() const {
        std::vector<bool> out;
        for (int row = 0; row < window->GetRecordCount(); ++row) out.push_back(window->IsSelected(row));
        return out;
    }
    QItemSelectionModel* Model() const { return window->lvAddress->selectionModel(); }
    // An index in column 0, to be handed to the selection model above.
    QModelIndex Row(int row) const { return window->lvAddress->model()->index(row, 0); }

    // Declared first and so destroyed last: the folder outlives the factory and the window, and
    // the factory outlives the window that was given it.
    TempDir tmp;
    FakeFactory factory;
    std::unique_ptr<TAddressList> window;
};

}  // namespace qv::list_window_testing
