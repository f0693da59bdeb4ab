// The import button over a book of the data module, offscreen: its refusals, the safety copy, the
// run and the completion message.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include <QCheckBox>
#include <QRadioButton>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "app/books/AdrsFolders.h"
#include "app/books/DBInfo.h"
#include "dataexchange/FImport.h"
#include "dataexchange/FImportRun.h"
#include "platform/MessageBoxService.h"
#include "platform/testing/ScriptedMessageBox.h"
#include "app/settings/Settings.h"
#include "platform/text/SjisLiteral.h"
#include "platform/table/Table.h"
#include "platform/testing/TempDir.h"
#include "tests/support/TestFolders.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using text::Sjis;

class ImportButton : public ::testing::Test {
protected:
    void SetUp() override {
        ResetGlobals();
        ProgramGlobals& g = G();
        g.gUserPath = (tmp.path() / "user").string() + "/";
        fs::create_directories(g.gUserPath);
        SetDataPath((tmp.path() / "data").string());
        g.gExePath = test_folders::Program().string() + "/";
        bookDir = BookFolderPath(g.gAdrsPath, Sjis("顧客"));
        fs::create_directories(bookDir);
        table::Table::Create(bookDir / kAdrsTableName, AdrsTableDef(), kBuiltInTablePassword);
        g.gAdrsFolders = {{Sjis("顧客"), Sjis("顧客"), kAdrsNormal}};
        g.gAdrsIndex = 0;
        DMQuvarn215 = new TDMQuvarn215(DataModuleSettingsFromGlobals());
        DMQuvarn215->CreateAdrsTable(Sjis("顧客"));
        fs::create_directories(g.gOtherPath);
        table::Table::Create(fs::path(g.gOtherPath) / kSenderTableName, SenderTableDef(), kBuiltInTablePassword);
        DMQuvarn215->CreateSenderTable();
        window = std::make_unique<TFileImport>(nullptr);
        window->SetImportRun(RunFileImport);
    }
    void TearDown() override {
        window.reset();
        delete DMQuvarn215;
        DMQuvarn215 = nullptr;
        ResetGlobals();
    }
    void Load(std::string_view bytes) {
        ASSERT_TRUE(window->LoadSourceFile(QString::fromStdString(tmp.WriteFile("in.csv", bytes).string())));
    }
    void Assign(int item, int column) {
        window->SelectItem(item);
        window->SelectColumn(column);
        window->SetOrAddCurrentColumn();
    }
    // A file to add from: the customer code from its first column, the item nameItem from its
    // second; the first line skipped, no address completed.
    void LoadForAdding(std::string_view bytes, int nameItem) {
        Load(bytes);
        Assign(2, 0);
        Assign(nameItem, 1);
        window->chkSkipRecord->setChecked(true);
        window->chkNotAutoSupplement->setChecked(true);
    }
    static fs::path ErrorFile() { return fs::path(G().gDataPath) / "InError.txt"; }
    int Rows() {
        table::Table t(bookDir / kAdrsTableName);
        t.Open(kBuiltInTablePassword);
        return t.RecordCount();
    }
    bool BackupTaken() const { return fs::exists(fs::path(G().gDataPath) / "backup.imp" / "Adrs"); }

    TempDir tmp;
    fs::path bookDir;
    ScriptedMessageBox boxes;
    std::unique_ptr<TFileImport> window;
};

TEST_F(ImportButton, RefusalsComeBeforeTheSafetyCopy) {
    boxes.QueueAnswers({IDOK, IDOK, IDOK, IDOK});
    window->btnImportClick();
    EXPECT_TRUE(boxes.TextIs(0, "テキストファイルが読み込まれていません  "));
    Load(Sjis("顧客コード,名前\r\n"));
    window->btnImportClick();
    EXPECT_TRUE(boxes.TextIs(1, "入力する項目がセットされていません  "));

    Assign(2, 0);
    window->chkSkipRecord->setChecked(true);
    window->btnImportClick();
    EXPECT_TRUE(boxes.TextIs(2, "指定したテキストファイルには  \r\n内容が１件しかありませんでした  "));

    G().gAdminPassword = "x";
    Assign(18, 1);
    window->btnImportClick();
    EXPECT_TRUE(boxes.TextIs(3, "管理者モードでなければマイナンバー項目や  \r\n保護メモ項目などに対して取り込むことはできません  "));
    EXPECT_TRUE(boxes.FlagsAre(3, MB_OK | MB_ICONWARNING));
    EXPECT_FALSE(BackupTaken());
    EXPECT_EQ(window->result(), 0);
}

TEST_F(ImportButton, UpdateByCodeDropsTheCodeItem) {
    Load(Sjis("顧客コード,名前\r\nA1,x\r\n"));
    window->rbImportUpdate->setChecked(true);
    window->rbCustomCode->setChecked(true);
    Assign(2, 0);
    boxes.QueueAnswers({IDOK, IDOK});
    window->btnImportClick();
    EXPECT_TRUE(boxes.TextIs(0, "顧客コードで突き合わすため  \r\n顧客コード欄にセットした内容は反映されません  "));
    EXPECT_TRUE(boxes.TextIs(1, "入力する項目がセットされていません  "));
    EXPECT_FALSE(window->Assignment().Assigned(2));
    EXPECT_FALSE(BackupTaken());
}

TEST_F(ImportButton, ARunCopiesTheBookImportsAndReports) {
    LoadForAdding(Sjis("顧客コード,名前\r\nA1,山田\r\nA2,佐藤\r\n"), 24);
    boxes.QueueAnswer(IDNO);
    window->btnImportClick();
    EXPECT_TRUE(boxes.FlagsAre(0, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2));
    EXPECT_EQ(Rows(), 0);
    EXPECT_FALSE(BackupTaken());

    boxes.QueueAnswers({IDYES, IDOK});
    window->btnImportClick();
    EXPECT_TRUE(boxes.TextIs(1, "テキストファイルの取り込みを開始します  \r\nよろしいですか？  "));
    EXPECT_TRUE(boxes.TextIs(2, "テキストファイルの追加取り込みが完了しました  \r\n\r\n読込件数 : 2 件  \r\n登録件数 : 2 件  "))
        << boxes.TextUtf8(2);
    EXPECT_EQ(Rows(), 2);
    EXPECT_TRUE(fs::exists(fs::path(G().gDataPath) / "backup.imp" / "Adrs" / "顧客" / kAdrsTableName));
    EXPECT_EQ(window->result(), QDialog::Accepted);
}

TEST_F(ImportButton, AUtf8SourceIsRefusedBeforeTheRun) {
    // Names in ASCII: the file is chosen, and only its lines are UTF-8 (this file's own encoding).
    LoadForAdding("code,name\r\nA1,山田\r\nA2,佐藤\r\n", 24);
    boxes.QueueAnswer(IDOK);
    window->btnImportClick();
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_TRUE(boxes.TextIs(0, "指定したテキストファイルはShift-JIS形式ではありません  \r\n"
                                "Shift-JIS形式で保存したファイルを指定してください  "))
        << boxes.TextUtf8(0);
    EXPECT_EQ(Rows(), 0);
    EXPECT_FALSE(BackupTaken());
    EXPECT_FALSE(fs::exists(ErrorFile()));
    EXPECT_NE(window->result(), QDialog::Accepted);
}

// Lines that are not Shift-JIS text, among lines that are: one saved as UTF-8 by another program,
// NULs where a field was, a line of NULs alone.
TEST_F(ImportButton, LinesThatAreNotShiftJisGoToTheErrorFileAndTheRunCountsThem) {
    const std::string utf8Line = "A2,テスト";  // this file's own UTF-8: not valid Shift-JIS
    const std::string nulField("A3,\0\0\0", 6);
    const std::string nulLine(8, '\0');
    LoadForAdding(Sjis("顧客コード,名前\r\nA1,山田\r\n") + utf8Line + "\r\n" + nulField + "\r\n" + nulLine + "\r\n", 24);
    boxes.QueueAnswers({IDYES, IDOK});
    window->btnImportClick();
    const std::string errorFile = ErrorFile().string();
    EXPECT_TRUE(boxes.TextIs(1, "テキストファイルの追加取り込みが完了しました  \r\n\r\n読込件数 : 4 件  \r\n登録件数 : 1 件  "
                                "\r\n\r\n取り込まなかった行 : 3 件  "
                                "\r\n　Shift-JISとして読めない文字が含まれていた : 1 件  "
                                "\r\n　NUL文字が含まれていた : 2 件  "
                                "\r\n（エラーファイル " + errorFile + " に出力しました）  "))
        << boxes.TextUtf8(1);
    EXPECT_EQ(Rows(), 1);
    std::ifstream in(ErrorFile(), std::ios::binary);
    const std::string errors((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(errors, "2," + Sjis("Shift-JISとして読めない文字が含まれていた") + "," + utf8Line + "\r\n" + "3," +
                          Sjis("NUL文字が含まれていた") + "," + nulField + "\r\n" + "4," + Sjis("NUL文字が含まれていた") +
                          "," + nulLine + "\r\n");
}

// The completion says how many lines were refused, for each reason, where the error file is, and how
// many values were cut to their field's width: lines of more fields than the first, a line with a
// NUL, a company name of 5,000 characters.
TEST_F(ImportButton, TheCompletionCountsEachKindOfRefusedLineAndTheValuesCut) {
    const std::string nulLine("A4,\0", 4);
    LoadForAdding(Sjis("顧客コード,会社名\r\nA1,港物流\r\nA2,多い,x\r\nA3,多い,x,y\r\n") + nulLine + "\r\nA5," +
                      Sjis(std::string(5000, 'x')) + "\r\n",
                  19);
    boxes.QueueAnswers({IDYES, IDOK});
    window->btnImportClick();
    const std::string errorFile = ErrorFile().string();
    EXPECT_TRUE(boxes.TextIs(1, "テキストファイルの追加取り込みが完了しました  \r\n\r\n読込件数 : 5 件  \r\n登録件数 : 2 件  "
                                "\r\n\r\n取り込まなかった行 : 3 件  "
                                "\r\n　１件目と項目数が不一致 : 2 件  "
                                "\r\n　NUL文字が含まれていた : 1 件  "
                                "\r\n（エラーファイル " + errorFile + " に出力しました）  "
                                "\r\n\r\n項目の長さを超えたため切り詰めた値 : 1 件  "))
        << boxes.TextUtf8(1);
    EXPECT_EQ(Rows(), 2);
}

// A line that repeats the header (as a file joined from two holds one): its 「電話番号」 in the number's
// column is no number, and the box says the value was not stored, and why.
TEST_F(ImportButton, TheCompletionCountsAValueNotStored) {
    LoadForAdding(Sjis("顧客コード,電話番号\r\nA1,03-1234-5678\r\nA2,電話番号\r\n"), 3);
    boxes.QueueAnswers({IDYES, IDOK});
    window->btnImportClick();
    EXPECT_TRUE(boxes.TextIs(1, "テキストファイルの追加取り込みが完了しました  \r\n\r\n読込件数 : 2 件  \r\n登録件数 : 2 件  "
                                "\r\n\r\n登録しなかった値 : 1 件  "
                                "\r\n　数字のない番号・日付 : 1 件  "))
        << boxes.TextUtf8(1);
}

// A file of a sane first line and one huge line after it, made sparse so that the test writes
// nothing to the disc: refused with the line's number before the run copies or touches the book.
TEST_F(ImportButton, AHugeLineRefusesTheFileBeforeTheRun) {
    Load("code,name\r\nA1,x\r\n");
    Assign(2, 0);
    Assign(24, 1);
    window->chkSkipRecord->setChecked(true);
    const fs::path file = tmp.path() / "in.csv";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << "code,name\r\nA1,";
    }
    fs::resize_file(file, std::uintmax_t{1} << 30);
    boxes.QueueAnswer(IDOK);
    window->btnImportClick();
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_TRUE(boxes.TextIs(0, "指定したテキストファイルの2行目は長すぎるため取り込めません  \r\n１行は1048576バイトまでです  "))
        << boxes.TextUtf8(0);
    EXPECT_EQ(Rows(), 0);
    EXPECT_FALSE(BackupTaken());

    // Chosen afresh, its first line alone is read, and not whole.
    const fs::path oneLine = tmp.path() / "one.csv";
    { std::ofstream out(oneLine, std::ios::binary); out << "code,"; }
    fs::resize_file(oneLine, std::uintmax_t{1} << 30);
    boxes.QueueAnswer(IDOK);
    EXPECT_FALSE(window->LoadSourceFile(QString::fromStdString(oneLine.string())));
    EXPECT_TRUE(boxes.TextIs(1, "指定したテキストファイルの1行目は長すぎるため取り込めません  \r\n１行は1048576バイトまでです  "))
        << boxes.TextUtf8(1);
}

}  // namespace
}  // namespace qv
