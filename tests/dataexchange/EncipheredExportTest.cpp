// The enciphered text export: the password checks and the saved password file, the block handed
// to Nirasko.so and its results through a fake loader, and the round trip through our own
// Nirasko.so and its restore program.
#include <sys/stat.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <cstring>
#include <deque>

#include "app/books/DBInfo.h"
#include "app/shared/AppSubText.h"
#include "dataexchange/FExport.h"
#include "dataexchange/FExpPw.h"
#include "dataexchange/FExportCipher.h"
#include "platform/testing/FakeLibraryLoader.h"
#include "platform/testing/FileBytes.h"
#include "platform/IniFile.h"
#include "dataexchange/Nirasko.h"
#include "platform/SaveDialog.h"
#include "platform/testing/FakeSaveDialog.h"
#include "platform/testing/ProcessGuards.h"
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

// The password dialog the export opens, once it is up: the password typed twice and 設定 pressed.
void AnswerPasswordDialog(const char* password) {
    // The zero timer fires when an event loop next runs, which is the password dialog's own modal
    // loop. It must therefore be set before the export is started, because that call blocks until
    // the dialog closes. The lambda keeps the bare pointer, so the password has to live until
    // then, as a string literal does.
    QTimer::singleShot(0, [password] {
        auto* d = qobject_cast<TFileExportPassword*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr) << "the password dialog is not up";
        d->edtPassword1->setText(password);
        d->edtPassword2->setText(password);
        d->SetClick();
    });
}

// Points the program's folders at a temporary directory for one test. gExePath is the exception:
// it names the folder of the built programs, where the real Nirasko.so is looked for.
class UserFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // The copy is taken before any path is changed, so that TearDown can put the whole set of
        // globals back.
        saved = G();
        G().gUserPath = (tmp.path() / "user").string() + "/";
        G().gDataPath = (tmp.path() / "data").string() + "/";
        G().gExePath = test_folders::Program().string() + "/";
        fs::create_directories(G().gUserPath);
        fs::create_directories(G().gDataPath);
    }
    void TearDown() override { G() = saved; }
    TempDir tmp;
    ProgramGlobals saved;
};

// The order shows where a pair has several faults: two empty texts report the first, and an empty
// second text is reported as such and not as a mismatch. Length is counted in Shift-JIS bytes,
// with 7 and 17 refused and 8 and 16 accepted. Three full-width digits make 6 bytes and fail on
// length before their characters are looked at, while four make 8 and fail on the characters. Case
// matters in the comparison.
TEST(PasswordChecks, InTheirOrder) {
    struct Case {
        const char* first;
        const char* second;
        PasswordFault fault;
    };
    const Case cases[] = {
        {"", "", PasswordFault::FirstEmpty},
        {"abcd1234", "", PasswordFault::SecondEmpty},
        {"abc1234", "abc1234", PasswordFault::Length},
        {"abcdefgh123456789", "abcdefgh123456789", PasswordFault::Length},
        {"abcd efg", "abcd efg", PasswordFault::Character},
        {"abcdefg_", "abcdefg_", PasswordFault::Character},
        {"１２３４", "１２３４", PasswordFault::Character},  // four full-width digits: 8 bytes
        {"１２３", "１２３", PasswordFault::Length},         // three: 6 bytes
        {"abcDefgh", "abcdefgh", PasswordFault::Mismatch},
        {"abcd1234", "abcd1234", PasswordFault::None},
        {"ABCDefgh12345678", "ABCDefgh12345678", PasswordFault::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckPasswordTexts(Sjis(c.first), Sjis(c.second)), c.fault) << c.first << " / " << c.second;
}

// Four dialogs in turn share one password file: the first writes it, the second reads it back, the
// third meets a damaged one and deletes it. One box is expected in the whole test, for the
// mismatch.
TEST_F(UserFolder, TheDialogSaysTheFaultAndSavesThePassword) {
    ScriptedMessageBox boxes;
    {
        TFileExportPassword dialog(nullptr);
        dialog.edtPassword1->setText("abcDefgh");
        dialog.edtPassword2->setText("abcdefgh");
        boxes.QueueAnswer(IDOK);
        dialog.SetClick();
        EXPECT_TRUE(boxes.TextIs(0, "確認用パスワードが一致しません  \r\n再度入力してください  "));
        EXPECT_TRUE(boxes.FlagsAre(0, MB_OK | MB_ICONINFORMATION));
        EXPECT_TRUE(dialog.edtPassword2->text().isEmpty()) << "the second edit is emptied";
        EXPECT_NE(dialog.result(), QDialog::Accepted);

        // The first edit kept its text after the mismatch, so typing the second again is enough
        // for the dialog to accept.
        dialog.edtPassword2->setText("abcDefgh");
        dialog.chkSavePassword->setChecked(true);
        dialog.SetClick();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.Password(), "abcDefgh");
    }
    const fs::path file = fs::path(G().gUserPath) / "FExport.pwd";
    EXPECT_EQ(ReadFileBytes(file), PasswordFileBytes("abcDefgh"));
    // The file holds a password, so its mode must give read and write to the owner and nothing to
    // group or others.
    EXPECT_EQ((fs::status(file).permissions() & fs::perms::all), fs::perms::owner_read | fs::perms::owner_write);
    // The check on the file compares it with the function's own result, so the layout is pinned
    // here by literal bytes: the length 8 in four bytes, low byte first, then one byte for each of
    // the eight characters. The brace form is needed because a plain C string would end at the
    // first zero.
    const std::string expected{8, 0, 0, 0, '\x9E', '\x9D', '\x9C', '\xCE', '\xCD', '\xCC', '\xCB', '\xCA'};
    EXPECT_EQ(PasswordFileBytes("abc12345"), expected);
    {
        // The constructor reads the saved file, so the box and both edits are filled before
        // anything is clicked.
        TFileExportPassword again(nullptr);
        EXPECT_TRUE(again.chkSavePassword->isChecked());
        EXPECT_EQ(again.edtPassword1->text(), "abcDefgh");
        EXPECT_EQ(again.edtPassword2->text(), "abcDefgh");
    }
    // Eight characters with an underscore: the length is acceptable and the file is well formed,
    // so it is the character check that rejects it.
    std::string bad = PasswordFileBytes("abcd_fgh");
    tmp.WriteFile("user/FExport.pwd", bad);
    {
        TFileExportPassword damaged(nullptr);
        EXPECT_FALSE(damaged.chkSavePassword->isChecked()) << "a bad character clears the box";
        EXPECT_TRUE(damaged.edtPassword1->text().isEmpty());
        EXPECT_TRUE(damaged.edtPassword2->text().isEmpty());
        EXPECT_TRUE(fs::exists(file)) << "the file stays until the next 設定";
        damaged.edtPassword1->setText("abcd1234");
        damaged.edtPassword2->setText("abcd1234");
        damaged.SetClick();
    }
    EXPECT_FALSE(fs::exists(file)) << "設定 with saving off deletes it";
    // The count is still 1, so neither the damaged file nor the later accepted clicks raised a
    // message.
    EXPECT_EQ(boxes.Count(), 1u);
}

// ---- the block and the library's results through a fake loader ----

// The work's text as the export writes it: line by line, each ended by CR LF.
void WriteText(const TEncipherWork& work, std::string_view lines) {
    const std::unique_ptr<TExportLines> text = work.CreateText();
    // These ASSERTs return from this helper only. A caller goes on after a failure here, with the
    // failure recorded.
    ASSERT_TRUE(text);
    ASSERT_TRUE(text->WriteLine(lines));
    ASSERT_TRUE(text->Commit());
}

// The library's entry is a plain function pointer and can capture nothing, so the fake leaves what
// it was given in these globals and takes its return code from gAnswer.
nirasko::TDCSXCreateParams gReceived;
std::string gReceivedName;
std::int32_t gAnswer = 0;

std::int32_t FakeCreate(nirasko::TDCSXCreateParams* params, char* name, void*) {
    // The block is copied whole because the pointer belongs to the caller, and the test reads the
    // bytes long after the call has returned.
    gReceived = *params;
    gReceivedName = name;
    return gAnswer;
}

// Runs one work through five failures, then reads the block left by the last call that reached the
// fake. The work survives a failed attempt, so a single text file serves all the cases.
TEST_F(UserFolder, TheBlockAndTheLibrarysResults) {
    const fs::path dest = tmp.path() / "out" / "book.exe";
    std::optional<TEncipherWork> work = TEncipherWork::Make(dest, tmp.path());
    ASSERT_TRUE(work);
    EXPECT_EQ(work->TextFile().filename(), "book.txt");
    EXPECT_EQ(fs::status(work->Folder()).permissions() & fs::perms::all, fs::perms::owner_all);
    WriteText(*work, "x");

    FakeLibraryLoader loader;
    // The fake loader is keyed by path, so this must match the path that the export builds from
    // gExePath.
    const fs::path lib = fs::path(G().gExePath) / "Nirasko.so";
    ScriptedMessageBox boxes;
    struct Case {
        const char* missing;  // an export the library lacks; nullptr: none; "*": no library
        std::int32_t answer;
        std::vector<const char*> texts;
    };
    // A missing library or a missing function gives two boxes, first what could not be loaded and
    // then the general failure with RC = 103. A code returned by the library gives one box: 11 has
    // its own text about free space, and 7 falls to the general text with its number.
    const Case cases[] = {
        {"*", 0, {"Nirasko.so LoadLibrary Error\r\nDLLのロードに失敗しました", "暗号化出力に失敗しました  \r\nRC = 103  "}},
        {"DCSXCreate", 0,
         {"DCSXCreate (Nirasko.so) GetProcAddress Error\r\n関数の割り当てに失敗しました", "暗号化出力に失敗しました  \r\nRC = 103  "}},
        {"DCSXCreate_TC", 0,
         {"DCSXCreate_TC (Nirasko.so) GetProcAddress Error\r\n関数の割り当てに失敗しました",
          "暗号化出力に失敗しました  \r\nRC = 103  "}},
        {nullptr, 11, {"空き容量が足りなかったため出力できませんでした  "}},
        {nullptr, 7, {"暗号化出力に失敗しました  \r\nRC = 7  "}},
    };
    for (const Case& c : cases) {
        if (c.missing && std::string(c.missing) == "*") {
            loader.FailLoad(lib);
        } else {
            // Both exports are present unless the case removes one, so the two missing-function
            // cases show that either name alone is enough to stop the work.
            FakeLibraryLoader::Exports exports{{"DCSXCreate", FakeLibraryLoader::Entry(&FakeCreate)},
                                               {"DCSXCreate_TC", FakeLibraryLoader::Entry(&FakeCreate)}};
            if (c.missing) exports.erase(c.missing);
            loader.AddLibrary(lib, exports);
        }
        gAnswer = c.answer;
        // The boxes pile up over the cases, so each case checks its texts from the count at its
        // start.
        const std::size_t before = boxes.Count();
        for (std::size_t i = 0; i < c.texts.size(); ++i) boxes.QueueAnswer(IDOK);
        EXPECT_FALSE(MakeSelfExtractingFile(nullptr, "abc12345", work->TextFile(), dest, G().gExePath));
        ASSERT_EQ(boxes.Count() - before, c.texts.size()) << c.answer;
        for (std::size_t i = 0; i < c.texts.size(); ++i) {
            EXPECT_TRUE(boxes.TextIs(before + i, c.texts[i])) << i;
            EXPECT_TRUE(boxes.FlagsAre(before + i, MB_OK | MB_ICONERROR));
        }
        // The load count must be back at zero after each failure, or the library would stay loaded
        // into the next case.
        EXPECT_EQ(NiraskoLoadCount(), 0);
        EXPECT_FALSE(fs::exists(dest));
    }
    // The block is read as raw bytes because the library sees offsets and not field names: 40 zero
    // bytes, the password from 40, a 32-bit flag at 84 and the folder from 88. A field moved or
    // resized in the struct would fail here even if the code still compiled.
    const auto* bytes = reinterpret_cast<const char*>(&gReceived);
    EXPECT_EQ(std::string(bytes, 40), std::string(40, '\0'));
    EXPECT_STREQ(bytes + 40, "abc12345");
    std::int32_t flag = 0;
    std::memcpy(&flag, bytes + 84, 4);
    EXPECT_EQ(flag, 1);
    // The folder goes in with a closing slash and the file name travels as a separate argument, so
    // the two can be joined directly.
    EXPECT_EQ(std::string(bytes + 88), work->Folder().string() + "/");
    EXPECT_EQ(gReceivedName, "book.txt");
    EXPECT_EQ(loader.Loads(lib), loader.Unloads(lib));
}

// ---- the round trip ----

// Runs the built file with input on its standard input; its exit status.
int RunBuilt(const fs::path& exe, const QByteArray& input) {
    QProcess p;
    p.start(QString::fromStdString(exe.string()), {});
    // A program that does not start or that crashes gives -1, which cannot be taken for the 0, 1
    // or 2 that the tests expect.
    if (!p.waitForStarted(10000)) return -1;
    p.write(input);
    // Closing the channel gives the program an end of input, so it cannot wait for more than the
    // one password line.
    p.closeWriteChannel();
    p.waitForFinished(60000);
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

TEST_F(UserFolder, TheBuiltFileGivesTheTextBackOnlyForThePassword) {
    const fs::path dest = tmp.path() / "out" / "book.exe";
    fs::create_directories(dest.parent_path());
    std::optional<TEncipherWork> work = TEncipherWork::Make(dest, tmp.path());
    ASSERT_TRUE(work);
    const std::string text = Sjis("会社名,電話\r\n株式会社サンプル,03-1234-5678\r\n");
    // The last CR LF is missing here because WriteLine adds it. The expected text above has it.
    WriteText(*work, Sjis("会社名,電話\r\n株式会社サンプル,03-1234-5678"));
    ScriptedMessageBox boxes;
    // A destination that cannot be replaced (a folder of that name): the copy's own message, and
    // nothing half-copied beside it.
    const fs::path blocked = tmp.path() / "out" / "blocked.exe";
    fs::create_directories(blocked);
    boxes.QueueAnswer(IDOK);
    EXPECT_FALSE(MakeSelfExtractingFile(nullptr, "abc12345", work->TextFile(), blocked, G().gExePath));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_TRUE(boxes.TextIs(0, "出力先へコピーできませんでした  \r\n" + blocked.string() + "  "));
    EXPECT_TRUE(fs::is_directory(blocked));
    // A plain remove fails on a folder that is not empty, so this also shows that the failed copy
    // put nothing inside.
    fs::remove(blocked);
    EXPECT_TRUE(fs::is_empty(tmp.path() / "out"));

    // The same work is used again, so the failed copy must have left its text in place. Success
    // shows no box, and the count stays at 1.
    ASSERT_TRUE(MakeSelfExtractingFile(nullptr, "abc12345", work->TextFile(), dest, G().gExePath));
    EXPECT_EQ(boxes.Count(), 1u);
    // The owner needs the execute bit to run the result, and nobody else gets any access.
    EXPECT_EQ(fs::status(dest).permissions() & fs::perms::all, fs::perms::owner_all);

    const fs::path restored = tmp.path() / "out" / "book.txt";
    // The password differs in its last digit alone. The exit status is 1 and no file appears, so a
    // wrong guess leaves no damaged text behind.
    EXPECT_EQ(RunBuilt(dest, "abc12346\n"), 1) << "a wrong password";
    EXPECT_FALSE(fs::exists(restored));
    // RunBuilt sets no working directory, so finding the text in out shows that the program writes
    // it beside itself.
    EXPECT_EQ(RunBuilt(dest, "abc12345\n"), 0);
    EXPECT_EQ(ReadFileBytes(restored), text);
    EXPECT_EQ(RunBuilt(dest, "abc12345\n"), 2) << "never over an existing file";
    EXPECT_EQ(ReadFileBytes(restored), text);
}

// The work's folder is reached through its descriptor: its name renamed aside and a link to another
// folder put in its place once it is made (as one who may write in the folder above could), the
// text, the library's file and the copy out still go into and out of the folder made, the folder
// is emptied where it went, and nothing reaches the folder the link names.
TEST_F(UserFolder, TheWorkStaysInTheFolderMadeWhateverItsNameBecomes) {
    EnvGuard env;
    // With the variable unset, the work's folder is made under the path passed to Make. The check
    // on the parent below depends on that, and so does the renaming within tmp.
    env.Set("XDG_RUNTIME_DIR", nullptr);
    const fs::path dest = tmp.path() / "out" / "book.exe";
    fs::create_directories(dest.parent_path());
    std::optional<TEncipherWork> work = TEncipherWork::Make(dest, tmp.path());
    ASSERT_TRUE(work);
    // NamedTextFile gives the path by the folder's name, which is needed here to find and rename
    // it. TextFile is what the export is given afterwards.
    const fs::path named = work->NamedTextFile().parent_path();
    ASSERT_EQ(named.parent_path(), tmp.path());
    const fs::path aside = tmp.path() / "aside", theirs = tmp.path() / "theirs";
    fs::rename(named, aside);
    fs::create_directory(theirs);
    fs::create_directory_symlink(theirs, named);

    WriteText(*work, Sjis("株式会社サンプル,03-1234-5678"));
    const std::string text = Sjis("株式会社サンプル,03-1234-5678\r\n");
    EXPECT_EQ(ReadFileBytes(aside / "book.txt"), text);
    ScriptedMessageBox boxes;
    ASSERT_TRUE(MakeSelfExtractingFile(nullptr, "abc12345", work->TextFile(), dest, G().gExePath));
    EXPECT_TRUE(fs::exists(aside / "book.exe"));
    // The clean-up happens when the work is destroyed, so it is destroyed here, before the folders
    // are looked at.
    work.reset();
    EXPECT_TRUE(fs::is_empty(aside)) << "the text in the clear is gone with the work";
    EXPECT_TRUE(fs::is_empty(theirs));
    // The copy in out must stand by itself, since the work and its folder's contents are already
    // gone.
    EXPECT_EQ(RunBuilt(dest, "abc12345\n"), 0);
    EXPECT_EQ(ReadFileBytes(tmp.path() / "out" / "book.txt"), text);
}

class CipherRows final : public IAdrsCopyRows {
public:
    int RowCount() const override { return 2; }
    int SelCount() const override { return 0; }
    int FirstSelected() const override { return -1; }
    int LastSelected() const override { return -1; }
    bool IsSelected(int) const override { return false; }
    int RecNo(int row) const override { return row + 1; }
};

TEST_F(UserFolder, TheWindowExportsEncipheredAndLeavesTheUsersEncryptTmp) {
    TDMQuvarn215 dm{TDataModuleSettings{}};
    table::Table::Create(tmp.path() / "Adrs.DB", AdrsTableDef(), kBuiltInTablePassword);
    dm.AdrsTable = std::make_unique<table::Table>(tmp.path() / "Adrs.DB");
    dm.AdrsTable->Open(kBuiltInTablePassword);
    for (const char* name : {"社一", "社二"}) {
        dm.AdrsTable->Append();
        dm.AdrsTable->SetString("CorpKanji", Sjis(name));
        dm.AdrsTable->Post();
    }
    // The user's own folder holds a file with the same name as the export's text file, so an
    // export that worked in this place would overwrite or delete it.
    const fs::path own = tmp.WriteFile("out/Encrypt.Tmp/book.txt", "mine");
    TFileExport w(std::make_unique<CipherRows>(), dm, nullptr);
    EXPECT_TRUE(w.rbEncrypt->isChecked()) << "the stored type's default";
    // CipherRows reports no selected rows, so the export is set to take all of them.
    w.panel->rbAll->setChecked(true);
    w.sgSrc->setCurrentCell(18, 0);  // 会社名
    w.SetClick();
    w.chkOutHeader->setChecked(false);

    ScriptedMessageBox boxes;
    FakeSaveDialog dialog;
    // The installed pointer refers to a local object, so it is taken out again right after the
    // export, before that object goes out of scope.
    InstallSaveDialog(&dialog);
    dialog.answers.push_back(SaveDialogAnswer{QString::fromStdString((tmp.path() / "out" / "book.txt").string()), 1});
    boxes.QueueAnswers({IDYES, IDOK});
    // Set before ExportClick, which opens the modal dialog and does not return until it has been
    // answered.
    AnswerPasswordDialog("Secret99");
    w.ExportClick();
    InstallSaveDialog(nullptr);
    ASSERT_EQ(boxes.Count(), 2u);
    EXPECT_TRUE(boxes.TextIs(1, "テキストファイルの出力が完了しました  \r\n\r\n対象件数 : 2 件  \r\n出力件数 : 2 件  "));
    const fs::path exe = tmp.path() / "out" / "book.exe";
    EXPECT_EQ(ReadFileBytes(own), "mine");
    EXPECT_EQ(FileTree(tmp.path() / "out").size(), 2u) << "only the built file and the user's own";
    fs::remove_all(tmp.path() / "out" / "Encrypt.Tmp");
    EXPECT_EQ(RunBuilt(exe, "Secret99\n"), 0);
    EXPECT_EQ(ReadFileBytes(tmp.path() / "out" / "book.txt"), Sjis("社一\r\n社二\r\n"));
    const IniFile ini(SettingsFilePath());
    // The dialog's answer was book.txt, but the setting remembers the file really built, book.exe.
    EXPECT_EQ(ini.ReadString("FILE EXPORT", "FileEncrypt", ""), exe.string());
    EXPECT_EQ(ini.ReadInteger("FILE EXPORT", "Type", -1), 0);
}

// A name kept in wide text with a character that CP932 lacks, and a company name that another
// program wrote into the book with one, are written with '?' in its place by both output types,
// and the completion message says how many values held such characters.
TEST_F(UserFolder, BothTypesSayHowManyValuesHeldCharactersTheFileCannotHold) {
    TDMQuvarn215 dm{TDataModuleSettings{}};
    table::Table::Create(tmp.path() / "Adrs.DB", AdrsTableDef(), kBuiltInTablePassword);
    dm.AdrsTable = std::make_unique<table::Table>(tmp.path() / "Adrs.DB");
    dm.AdrsTable->Open(kBuiltInTablePassword);
    // Only the emoji has no place in CP932. The circled digit and the two variant kanji do, and
    // must come through unchanged.
    for (const char16_t* name : {u"山田😀太郎①髙﨑", u"佐藤"}) {
        dm.AdrsTable->Append();
        dm.AdrsTable->SetString("NameKanji", EncodeWideHex(name));
        dm.AdrsTable->Post();
    }
    // Plain SQL goes round the table class and its text handling, leaving UTF-8 text with the
    // emoji in the second record's company name.
    ASSERT_EQ(sqlite3_exec(dm.AdrsTable->Handle(), "UPDATE Adrs SET CorpKanji = '株😀' WHERE RecNo = 2", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    struct Case {
        const char* what;
        bool enciphered;
        const char* chosen;  // the save dialog's answer, under out/
        int filter;
        const char* written;  // the text file as written, under out/
    };
    // The plain case answers with a bare name and filter 2, and the file gets .csv. The enciphered
    // case is compared after the built file has restored book.txt.
    const Case cases[] = {
        {"plain", false, "plain", 2, "plain.csv"},
        {"enciphered", true, "book.txt", 1, "book.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts without the folder, so no output of the case before can be mistaken for
        // its own.
        fs::remove_all(tmp.path() / "out");
        TFileExport w(std::make_unique<CipherRows>(), dm, nullptr);
        (c.enciphered ? w.rbEncrypt : w.rbNormal)->setChecked(true);
        w.panel->rbAll->setChecked(true);
        w.AllDeleteClick();  // the items the case before saved
        // The order of adding sets the order of the columns: the name comes first and the company
        // second.
        w.sgSrc->setCurrentCell(23, 0);  // 名前
        w.SetClick();
        w.sgSrc->setCurrentCell(18, 0);  // 会社名
        w.SetClick();
        w.chkOutHeader->setChecked(false);
        ScriptedMessageBox boxes;
        FakeSaveDialog dialog;
        InstallSaveDialog(&dialog);
        dialog.answers.push_back(SaveDialogAnswer{QString::fromStdString((tmp.path() / "out" / c.chosen).string()), c.filter});
        boxes.QueueAnswers({IDYES, IDOK});
        if (c.enciphered) AnswerPasswordDialog("Secret99");
        w.ExportClick();
        InstallSaveDialog(nullptr);
        ASSERT_EQ(boxes.Count(), 2u);
        // The count is of values and not of rows or characters: one name in the first record and
        // one company in the second make 2.
        EXPECT_TRUE(boxes.TextIs(1, "テキストファイルの出力が完了しました  \r\n\r\n対象件数 : 2 件  \r\n出力件数 : 2 件  \r\n"
                                    "Shift-JISで書けない文字を含む値が 2 件あり、「?」に置き換えました  "));
        if (c.enciphered) {
            fs::remove_all(tmp.path() / "out" / "Encrypt.Tmp");
            ASSERT_EQ(RunBuilt(tmp.path() / "out" / "book.exe", "Secret99\n"), 0);
        }
        // Both types must give the same bytes. The emoji is two UTF-16 units but becomes a single
        // '?', and the first record's empty company leaves a bare comma at the end of its line.
        EXPECT_EQ(ReadFileBytes(tmp.path() / "out" / c.written), Sjis("山田?太郎①髙﨑,\r\n佐藤,株?\r\n"));
    }
}

}  // namespace
}  // namespace qv
