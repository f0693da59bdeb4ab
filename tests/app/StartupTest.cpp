// The start of the program in its order, followed with a recording fake of the services and the
// message box double: the administrator tool, the second copy, the install record, the start-up
// password, the copies of shipped files and the end of the run.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/AdminToolLock.h"
#include "platform/process/ProcessFacts.h"
#include "platform/text/Cp932.h"
#include "platform/testing/DeadTemporary.h"
#include "platform/testing/FailingFileOpen.h"
#include "platform/testing/FileBytes.h"
#include "platform/testing/MountsOfItsOwn.h"
#include "platform/testing/OtherUser.h"
#include "app/install/DirData.h"
#include "app/install/HdiRW.h"
#include "app/bookdata/HisInfo.h"
#include "platform/IniFile.h"
#include "platform/Mounts.h"
#include "app/settingsdialog/EnvModel.h"
#include "app/startup/Main.h"
#include "platform/PasswordCheck.h"
#include "app/help/ManualChannel.h"
#include "app/help/ManualRoute.h"
#include "app/help/PdfHelp.h"
#include "app/help/PdfManual.h"
#include "platform/testing/ProcessGuards.h"
#include "platform/RegistryStore.h"
#include "platform/testing/ScriptedMessageBox.h"
#include "app/settings/Settings.h"
#include "platform/text/SjisLiteral.h"
#include "platform/SingleInstance.h"
#include "app/startup/Splash.h"
#include "platform/testing/TempDir.h"
#include "platform/tempfiles/TempFiles.h"
#include "tests/app/WaitFor.h"
#include "tests/support/TestFolders.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using Log = std::vector<std::string>;

using text::Sjis;

using testing_support::WaitFor;

// A manual whose reader is there: records what the main form asks of it.
class RecordingManual final : public PdfManual {
public:
    explicit RecordingManual(Log& log) : log_(log) {}
    void LocateReader() override { log_.push_back("LocateReader"); }
    void SetFileName(const std::string& path) override { log_.push_back("file " + path); }
    void SetTitle(const std::string& title) override { log_.push_back("title " + title); }
    void SetPageOffset(int offset) override { log_.push_back("offset " + std::to_string(offset)); }
    void SetUseOffset(bool use) override { log_.push_back(use ? "use offset" : "no offset"); }
    bool NotReady() const override { return false; }
    std::string ErrorText() const override { return {}; }
    void ShowPage(int page) override { log_.push_back("page " + std::to_string(page)); }
    void CloseDocument() override { log_.push_back("CloseDocument"); }

private:
    Log& log_;
};

class RecordingServices final : public StartupServices {
public:
    explicit RecordingServices(Log& log) : log_(log) {}

    std::vector<std::string> ScanDrives(bool includeNetwork) override {
        log_.push_back("ScanDrives");
        splashWhileLoading = SplashForm() != nullptr;
        if (realDrives) return CreateDefaultStartupServices()->ScanDrives(includeNetwork);
        return {"/media/cdrom0"};
    }
    std::unique_ptr<PdfManual> CreatePdfManual() override {
        log_.push_back("CreatePdfManual");
        if (manualMaker) return manualMaker();
        if (manualLog) return std::make_unique<RecordingManual>(*manualLog);
        return std::make_unique<NullPdfManual>();
    }
    void LoadHyphenLibrary() override { log_.push_back("LoadHyphenLibrary"); }
    void FreeHyphenLibrary() override { log_.push_back("FreeHyphenLibrary"); }
    void CreateDataModule(QObject*) override { log_.push_back("CreateDataModule"); }
    void FreeDataModule() override { log_.push_back("FreeDataModule"); }
    void ScanAdrsFolders(bool applyPending) override {
        log_.push_back(applyPending ? "ScanAdrsFolders(apply)" : "ScanAdrsFolders");
        G().gAdrsFolders = books;
        G().gAdrsIndex = -1;
    }
    QDialog* CreateListWindow(QWidget*) override {
        log_.push_back("CreateListWindow");
        splashAtList = SplashForm() != nullptr;
        bookAtList = G().gAdrsName;
        bookResetAtList = G().gAdrsNameReset;
        auto* window = new QDialog();
        QTimer::singleShot(0, window, &QDialog::reject);  // the user closes it at once
        return window;
    }

    std::vector<TAdrsFolderInfo> books;
    Log* manualLog = nullptr;  // set: a manual with a reader
    std::function<std::unique_ptr<PdfManual>()> manualMaker;  // set: this manual
    bool realDrives = false;  // the program's own drive scan of this machine's mounts
    bool splashWhileLoading = false;
    bool splashAtList = false;
    std::string bookAtList;
    bool bookResetAtList = false;

private:
    Log& log_;
};

// Types into the start-up password prompt whenever it is up: a text and OK, or Cancel.
class PasswordScript : public QObject {
public:
    struct Step {
        std::string text;
        bool ok;
    };
    PasswordScript(Log& log, std::deque<Step> steps) : log_(log), steps_(std::move(steps)) {
        connect(&timer_, &QTimer::timeout, this, &PasswordScript::Tick);
        timer_.start(10);
    }
    std::vector<bool> clearedAfterOk;

private:
    void Tick() {
        TInputPassword* prompt = InputPassword();
        if (!prompt || !prompt->isVisible() || steps_.empty()) return;
        const Step step = steps_.front();
        steps_.pop_front();
        if (step.ok) {
            log_.push_back("typed " + step.text);
            prompt->medtPassword->setText(QString::fromStdString(step.text));
            prompt->btnOk->click();
            clearedAfterOk.push_back(prompt->medtPassword->text().isEmpty());
        } else {
            log_.push_back("cancel");
            prompt->btnCancel->click();
        }
    }

    Log& log_;
    std::deque<Step> steps_;
    QTimer timer_;
};

class StartupTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetGlobals();
        user = dir.path() / "user";
        exe = dir.path() / "exe";
        registry = dir.path() / "etc" / "registry.ini";
        setenv("QUVARN_APPDATA", user.c_str(), 1);
        setenv("QUVARN_EXEDIR", exe.c_str(), 1);
        setenv("QUVARN_REGISTRY", registry.c_str(), 1);
        dir.WriteFile("user/Quvarn215.ini", "[OPERATION]\r\nViewSplash=0\r\n");
        dir.WriteFile("exe/Common/History/Post.mtd", "shipped post");
        dir.WriteFile("exe/Common/History/Honor.mtd", "shipped honor");
        dir.WriteFile("exe/Category/Category.DB", "shipped category");
        savedUmask = ::umask(022);
        ::umask(savedUmask);
    }
    void TearDown() override {
        ::umask(savedUmask);  // the run makes the process's new files private
        unsetenv("QUVARN_APPDATA");
        unsetenv("QUVARN_EXEDIR");
        unsetenv("QUVARN_REGISTRY");
        ResetGlobals();
    }

    void SetStartPassword(std::string_view typed) {
        ASSERT_TRUE(RegistryWriter(registry).WriteString(kProgramKey, "Type", password::Hash(typed, 1000)));
    }

    // Runs the whole start-up; a run that hangs is ended after 20 seconds and fails the test.
    int Run(StartupServices& services) {
        bool hung = false;
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [&hung] {
            hung = true;
            QApplication::exit(1);
        });
        watchdog.start(20000);
        const int result = RunMainRoutine(services);
        EXPECT_FALSE(hung) << "the run did not end";
        return result;
    }

    TempDir dir;
    fs::path user, exe, registry;
    Log log;
    mode_t savedUmask = 022;
};

const Log kPreparations = {"ScanDrives", "CreatePdfManual", "LoadHyphenLibrary", "CreateDataModule"};
const Log kEnd = {"FreeDataModule", "FreeHyphenLibrary"};

Log Concat(std::initializer_list<Log> parts) {
    Log all;
    for (const Log& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

TEST_F(StartupTest, WrongPasswordThenRightOneStartsTheList) {
    SetStartPassword("pw");
    dir.WriteFile("user/Data/History/Honor.mtd", "the user's own");
    ScriptedMessageBox boxes;
    boxes.QueueAnswer(IDOK);
    RecordingServices services(log);
    PasswordScript script(log, {{"wrong", true}, {"  pw ", true}});

    EXPECT_EQ(Run(services), 0);

    EXPECT_EQ(log, Concat({kPreparations,
                           {"typed wrong", "typed   pw ", "ScanAdrsFolders(apply)", "CreateListWindow"},
                           kEnd}));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_TRUE(boxes.TextIs(0, "パスワードが違います  \r\n正しいパスワードを入力してください  "));
    EXPECT_TRUE(boxes.CaptionIs(0, "Tovana2017 Ver.21.5 Omnar"));
    EXPECT_TRUE(boxes.FlagsAre(0, MB_ICONINFORMATION));
    ASSERT_FALSE(script.clearedAfterOk.empty());
    EXPECT_TRUE(script.clearedAfterOk[0]) << "a wrong password is cleared from the edit";

    // Shipped files: missing ones copied, the user's own never replaced.
    EXPECT_EQ(ReadFileBytes(user / "Data/History/Post.mtd"), "shipped post");
    EXPECT_EQ(ReadFileBytes(user / "Data/History/Honor.mtd"), "the user's own");
    EXPECT_EQ(ReadFileBytes(user / "Category/Category.DB"), "shipped category");
    // No data folder was stored: the default one is written back.
    EXPECT_EQ(IniFile(user / "Quvarn215.ini").ReadString("BASE", "DataPath", ""), user.string() + "/Data/");
    EXPECT_TRUE(G().gAdrsFolders.empty()) << "the end of the run frees the book list";
}

// The start-up password is echoed as "*", in a dialog border.
TEST(InputPassword, EchoesStarsInAFixedDialog) {
    TInputPassword prompt;
    prompt.show();
    EXPECT_EQ(prompt.medtPassword->echoMode(), QLineEdit::Password);
    EXPECT_EQ(prompt.medtPassword->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr,
                                                      prompt.medtPassword),
              '*');
    EXPECT_FALSE(prompt.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(prompt.minimumSize(), prompt.maximumSize());
    prompt.hide();
}

TEST_F(StartupTest, CancelledPasswordAsksAndEndsTheRun) {
    SetStartPassword("pw");
    ScriptedMessageBox boxes;
    boxes.QueueAnswers({IDNO, IDYES});
    RecordingServices services(log);
    PasswordScript script(log, {{"", false}, {"", false}});

    EXPECT_EQ(Run(services), 0);

    EXPECT_EQ(log, Concat({kPreparations, {"cancel", "cancel"}, kEnd}));
    ASSERT_EQ(boxes.Count(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_TRUE(boxes.TextIs(i, "Tovana2017 Ver.21.5 Omnar の起動を中止します  \r\nよろしいですか？  "));
        EXPECT_TRUE(boxes.FlagsAre(i, static_cast<unsigned>(MB_YESNO) | MB_ICONQUESTION));
    }
    EXPECT_FALSE(IniFile(user / "Quvarn215.ini").ValueExists("BASE", "DataPath"));
    EXPECT_FALSE(fs::exists(user / "Data/History/Post.mtd"));
}

// A start cancelled at the password ends before anything is written back: the settings file stays
// as it was, byte for byte and the same file, whether or not it notes folders that a killed export
// was writing into (or is missing). Those folders are swept by the next start that is let in.
TEST_F(StartupTest, AStartCancelledAtThePasswordLeavesTheSettingsFileAsItWas) {
    SetStartPassword("pw");
    const fs::path folder = dir.path() / "exports";
    const fs::path left = LeaveDeadTemporary(folder / "list.csv");
    const fs::path settings = user / "Quvarn215.ini";
    const std::string plain = "[OPERATION]\r\nViewSplash=0\r\n";
    const std::string noted = plain + "[DESTINATION WORK]\r\nCount=1\r\n1=0 " + folder.string() + "/\r\n";
    for (const std::string& before : {std::string(), plain, noted}) {
        SCOPED_TRACE(before);
        if (before.empty()) fs::remove(settings);
        else dir.WriteFile("user/Quvarn215.ini", before);
        struct stat was {};
        ::stat(settings.c_str(), &was);
        {
            ScriptedMessageBox boxes;
            boxes.QueueAnswers({IDYES});
            RecordingServices services(log);
            PasswordScript script(log, {{"", false}});
            EXPECT_EQ(Run(services), 0);
        }
        if (before.empty()) {
            EXPECT_FALSE(fs::exists(settings));
            continue;
        }
        EXPECT_EQ(ReadFileBytes(settings), before);
        struct stat is {};
        ASSERT_EQ(::stat(settings.c_str(), &is), 0);
        EXPECT_EQ(is.st_ino, was.st_ino) << "written anew";
        EXPECT_TRUE(fs::exists(left));
    }
    ScriptedMessageBox boxes;
    RecordingServices services(log);
    PasswordScript script(log, {{"pw", true}});
    EXPECT_EQ(Run(services), 0);
    EXPECT_FALSE(fs::exists(left));
    EXPECT_FALSE(IniFile(settings).SectionExists("DESTINATION WORK"));
}

TEST_F(StartupTest, EmptyPromptIsRefusedWithAMessage) {
    SetStartPassword("pw");
    ScriptedMessageBox boxes;
    boxes.QueueAnswer(IDOK);
    RecordingServices services(log);
    PasswordScript script(log, {{"", true}, {"pw", true}});

    Run(services);

    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_TRUE(boxes.TextIs(0, "パスワードを入力してください  "));
    EXPECT_EQ(log, Concat({kPreparations, {"typed ", "typed pw", "ScanAdrsFolders(apply)", "CreateListWindow"}, kEnd}));
}

TEST_F(StartupTest, NoPasswordGoesStraightToTheListWithTheBookChecked) {
    const fs::path data = dir.path() / "books";
    fs::create_directories(data);
    dir.WriteFile("user/Quvarn215.ini",
                  "[OPERATION]\r\nViewSplash=0\r\n[BASE]\r\nDataPath=" + data.string() + "\r\nAdrsName=Gone\r\n");
    // A damaged install record is told about, and the run goes on.
    dir.WriteFile("user/Quvarn215.hdi", std::string("\x09", 1));
    ScriptedMessageBox boxes;
    boxes.QueueAnswer(IDOK);
    RecordingServices services(log);
    services.books = {{"Book1", "Book1", 0}};

    EXPECT_EQ(Run(services), 0);

    EXPECT_EQ(log, Concat({kPreparations, {"ScanAdrsFolders(apply)", "CreateListWindow"}, kEnd}));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_TRUE(boxes.TextIs(0, "HDDインストール情報が正しくありません    \r\n"
                                "HDDインストールしなおす必要が必要があります  \r\nRC = 3  "));
    EXPECT_EQ(services.bookAtList, Sjis("アドレス"));
    EXPECT_TRUE(services.bookResetAtList);
    EXPECT_EQ(IniFile(user / "Quvarn215.ini").ReadString("BASE", "DataPath", ""), data.string())
        << "a usable data folder is not written back";
    EXPECT_EQ(G().gExePath, exe.string() + "/");
    EXPECT_EQ(G().gUserPath, user.string() + "/");
}

// Whether a start-up password is set is unknown while the registry cannot be read: the run stops
// with the administrator's message before anything else, and ends with a failure code.
TEST_F(StartupTest, RegistryThatCannotBeReadStopsTheRun) {
    SetStartPassword("pw");
    FailingFileOpen refused({registry});
    ScriptedMessageBox boxes;
    boxes.QueueAnswer(IDOK);
    RecordingServices services(log);
    PasswordScript script(log, {{"pw", true}});

    EXPECT_EQ(Run(services), 1);

    EXPECT_GT(refused.Refusals(), 0) << "the registry was really refused";
    EXPECT_TRUE(log.empty()) << "no preparations, no password prompt, no list window";
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_TRUE(boxes.TextIs(0, "パスワード設定ファイル（" + registry.string() +
                                    "）が読み込めません  \r\n管理者に連絡してください  "));
    EXPECT_TRUE(boxes.FlagsAre(0, MB_ICONERROR));
    EXPECT_TRUE(boxes.CaptionIs(0, "Tovana2017 Ver.21.5 Omnar"));
    EXPECT_FALSE(fs::exists(user / "Data"));
}

// What the run makes below the data folder holds one user's data: private whatever the umask
// the program was started with.
TEST_F(StartupTest, FoldersAndFilesMadeBelowTheDataFolderArePrivateWhateverTheUmask) {
    ::umask(0);
    RecordingServices services(log);
    EXPECT_EQ(Run(services), 0);
    const struct {
        fs::path path;
        mode_t mode;
    } made[] = {
        {user / "Data", 0700},
        {user / "Data" / "History", 0700},
        {user / "Data" / "History" / "Post.mtd", 0600},
        {user / "Category", 0700},
        {user / "Category" / "Category.DB", 0600},
    };
    for (const auto& m : made) EXPECT_EQ(ModeOf(m.path), m.mode) << m.path;
    // Whatever else writes there later (books, settings, histories) is made private as well.
    const fs::path later = user / "Data" / "later";
    ASSERT_TRUE(fs::create_directory(later));
    EXPECT_EQ(ModeOf(later), 0700u);
    dir.WriteFile("user/Data/later/file", "x");
    EXPECT_EQ(ModeOf(later / "file"), 0600u);
}

// The data folder and the folder of the outputs' notes below it hold what only the user may
// change: his own are made private and the run goes on; another user's, his file or FIFO in their
// place, a link in their place, or a folder on the way that others can write stops the start with
// a box that names it, before anything is read or written there.
TEST_F(StartupTest, TheUsersFoldersAreMadePrivateOrTheStartStops) {
    const std::string ownedByOther = "）はほかのユーザーのもののため、データの保存に使えません  \r\n"
                                     "持ち主を自分に変えるか、データの保存場所を変えてください  \r\n";
    const std::string writableByOthers = "）はほかのユーザーも書き込めるため、データの保存に使えません  \r\n"
                                         "ほかのユーザーが書き込めないようにするか、データの保存場所を変えてください  \r\n";
    const std::string aLink = "）はシンボリックリンクのため、データの保存に使えません  \r\n"
                              "リンクをフォルダーに置き換えてください  \r\n";

    const auto chmod = [](mode_t mode) { return [mode](const fs::path& f) { ASSERT_EQ(::chmod(f.c_str(), mode), 0); }; };
    const auto giveAway = [](const fs::path& f) { ASSERT_EQ(::chown(f.c_str(), kOtherUserId, kOtherGroupId), 0); };
    const auto linkToOwn = [](const fs::path& f) {
        fs::rename(f, f.string() + ".real");
        fs::create_directory_symlink(f.string() + ".real", f);
    };
    const auto othersFileInPlace = [](bool fifo) {
        return [fifo](const fs::path& f) {
            fs::remove_all(f);
            if (fifo) ASSERT_EQ(::mkfifo(f.c_str(), 0666), 0);
            else std::ofstream(f) << "his";
            ASSERT_EQ(::chown(f.c_str(), kOtherUserId, kOtherGroupId), 0);
        };
    };
    struct Case {
        const char* what;
        bool asRoot;  // gives a folder to another user
        fs::path folder;  // below the case's data folder ("" itself, ".." the folder it is in)
        std::function<void(const fs::path&)> prepare;
        std::string refusal;  // the box's lines after the folder's name; empty: the run goes on
    };
    const Case cases[] = {
        {"the data folder open to all", false, "", chmod(0777), ""},
        {"the data folder readable by all", false, "", chmod(0755), ""},
        {"the notes folder open to all", false, "OutputRuns", chmod(0777), ""},
        {"another user's data folder", true, "", giveAway, ownedByOther},
        {"another user's notes folder", true, "OutputRuns", giveAway, ownedByOther},
        {"a link in place of the data folder", false, "", linkToOwn, aLink},
        {"a link in place of the notes folder", false, "OutputRuns", linkToOwn, aLink},
        {"the data folder in a folder all may write", false, "..", chmod(0777), writableByOthers},
        {"another user's file in place of the data folder", true, "", othersFileInPlace(false), ownedByOther},
        {"another user's FIFO in place of the notes folder", true, "OutputRuns", othersFileInPlace(true), ownedByOther},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.asRoot && !CanRunAsOtherUser()) continue;  // needs root, who gives folders away
        ResetGlobals();
        const fs::path data = dir.path() / "cases" / c.what / "user";
        setenv("QUVARN_APPDATA", data.c_str(), 1);
        dir.WriteFile(data.lexically_relative(dir.path()) / "Quvarn215.ini", "[OPERATION]\r\nViewSplash=0\r\n");
        fs::create_directory(data / "OutputRuns");
        const fs::path folder = c.folder == ".." ? data.parent_path() : c.folder.empty() ? data : data / c.folder;
        c.prepare(folder);
        const auto stored = FileTree(data.parent_path());
        ScriptedMessageBox boxes;
        if (!c.refusal.empty()) boxes.QueueAnswer(IDOK);
        Log runLog;
        RecordingServices services(runLog);

        const int result = Run(services);

        if (c.refusal.empty()) {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(boxes.Count(), 0u);
            EXPECT_NE(std::find(runLog.begin(), runLog.end(), "CreateListWindow"), runLog.end()) << "the run went on";
            EXPECT_EQ(ModeOf(folder), 0700u);
            continue;
        }
        EXPECT_EQ(result, 1);
        EXPECT_TRUE(runLog.empty()) << "no preparations, no password prompt, no list window";
        EXPECT_EQ(boxes.Count(), 1u);
        if (boxes.Count() > 0) {
            EXPECT_TRUE(boxes.TextIs(0, "フォルダー（" + folder.string() + c.refusal + "起動を中止します  "));
            EXPECT_TRUE(boxes.FlagsAre(0, MB_ICONERROR));
            EXPECT_TRUE(boxes.CaptionIs(0, "Tovana2017 Ver.21.5 Omnar"));
        }
        EXPECT_EQ(FileTree(data.parent_path()), stored) << "nothing written in a refused place";
    }
    setenv("QUVARN_APPDATA", user.c_str(), 1);
}

// A run killed in the middle of a restore, an enciphered export and a settings write left its
// temporaries; the next start removes them, and keeps those of a process that runs.
TEST_F(StartupTest, TheStartRemovesWhatAKilledRunLeftAndKeepsWhatARunningOneWrites) {
    const pid_t killed = ::fork();
    if (killed == 0) ::_exit(0);
    ASSERT_GT(killed, 0);
    ::waitpid(killed, nullptr, 0);
    const auto temporary = [](const std::string& base, pid_t pid) {
        return "." + base + ".qvtmp-" + process::HostTag() + "-" + std::to_string(pid) + "-89abcdef";
    };
    const fs::path data = dir.path() / "books";
    const fs::path runtime = dir.path() / "run";
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all);  // the user's own, as a runtime folder is taken
    EnvGuard env;
    env.Set("XDG_RUNTIME_DIR", runtime.c_str());
    dir.WriteFile("user/Quvarn215.ini",
                  "[OPERATION]\r\nViewSplash=0\r\n[BASE]\r\nDataPath=" + data.string() + "\r\n");
    const std::vector<fs::path> stale = {
        dir.WriteFile("user/" + temporary("Quvarn215.ini", killed), "half"),
        dir.WriteFile("books/Adrs/Book1/" + temporary("Adrs.DB", killed), "half a book"),
        dir.WriteFile("books/Adrs/Book1/" + temporary("Adrs.DB", killed) + "-journal", "its journal"),
        dir.WriteFile("books/backup.imp/Adrs/Book1/" + temporary("Adrs.DB", killed), "half a copy"),
        dir.WriteFile("run/" + temporary("Encrypt", killed) + "/out.txt", "entries in the clear").parent_path(),
    };
    const std::vector<fs::path> kept = {
        dir.WriteFile("books/Adrs/Book1/Adrs.DB", "the book"),
        dir.WriteFile("books/Adrs/Book1/Adrs.DB-journal", "the book's unfinished write"),
        dir.WriteFile("books/Adrs/Book1/" + temporary("Adrs.DB", ::getpid()), "a running copy's"),
        dir.WriteFile("run/" + temporary("Encrypt", ::getpid()) + "/out.txt", "a running export's"),
    };
    RecordingServices services(log);
    services.books = {{"Book1", "Book1", 0}};

    EXPECT_EQ(Run(services), 0);

    for (const fs::path& p : stale) EXPECT_FALSE(fs::exists(p)) << p;
    for (const fs::path& p : kept) EXPECT_TRUE(fs::exists(p)) << p;
}

// Processes as a desktop session runs some hundreds of, each waiting until the crowd ends.
class ProcessCrowd {
public:
    explicit ProcessCrowd(int count) {
        if (::pipe(hold_) != 0) return;
        for (int i = 0; i < count; ++i) {
            const pid_t child = ::fork();
            if (child == 0) {
                ::close(hold_[1]);
                char c;
                while (::read(hold_[0], &c, 1) > 0) {
                }
                ::_exit(0);
            }
            if (child > 0) children_.push_back(child);
        }
        ::close(hold_[0]);
    }
    ~ProcessCrowd() {
        ::close(hold_[1]);
        for (const pid_t child : children_) ::waitpid(child, nullptr, 0);
    }
    ProcessCrowd(const ProcessCrowd&) = delete;
    ProcessCrowd& operator=(const ProcessCrowd&) = delete;

private:
    int hold_[2] = {-1, -1};
    std::vector<pid_t> children_;
};

// Names in the shared temporary folder, as this machine's temporaries of a process in a namespace
// the start cannot look into, cost the start's sweep of stale temporaries less than a second for
// ten thousand, among a desktop's processes: another user's are passed over at once, and the user's
// own (a sandboxed copy's) are looked for in one walk over the processes. None of them goes.
TEST_F(StartupTest, TenThousandNamesOfAnUnseenNamespaceAddLessThanASecondToTheSweep) {
    const fs::path shared = dir.path() / "tmp";
    const fs::path runtime = dir.path() / "run";
    fs::create_directories(shared);
    fs::create_directories(runtime);
    fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
    fs::permissions(runtime, fs::perms::owner_all);
    EnvGuard env;
    env.Set("TMPDIR", shared.c_str());
    env.Set("XDG_RUNTIME_DIR", runtime.c_str());
    G().gUserPath = user.string() + "/";
    const ProcessCrowd desktop(300);
    const auto sweep = [] {
        const auto begun = std::chrono::steady_clock::now();
        RemoveStaleTemporaries();
        return std::chrono::steady_clock::now() - begun;
    };
    const auto without = sweep();
    struct Case {
        const char* name;
        std::optional<uid_t> owner;
    };
    std::vector<Case> cases = {{"the user's own names, a sandboxed copy's", std::nullopt}};
    if (::geteuid() == 0) cases.push_back({"another user's names", kOtherUserId});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<fs::path> names = LeaveNamesOfAnUnseenNamespace(shared, 10000, c.owner);
        const auto took = sweep();
        EXPECT_LT(took - without, std::chrono::seconds(1))
            << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms against "
            << std::chrono::duration_cast<std::chrono::milliseconds>(without).count() << " ms without the names";
        EXPECT_TRUE(std::all_of(names.begin(), names.end(), [](const fs::path& name) { return fs::exists(name); }));
        for (const fs::path& name : names) fs::remove(name);
    }
}

// A home folder whose name CP932 lacks: the default data folder cannot be stored. Every start uses
// it as it is, with the stored book and no switch of folders, and tells once that the save failed.
TEST_F(StartupTest, DefaultDataFolderThatCannotBeStoredIsUsedAndToldOnceAStart) {
    const fs::path home = dir.path() / "josé";
    setenv("QUVARN_APPDATA", home.c_str(), 1);
    dir.WriteFile("josé/Quvarn215.ini", Sjis("[OPERATION]\r\nViewSplash=0\r\n[BASE]\r\nAdrsName=取引先\r\n"));
    for (int run = 1; run <= 2; ++run) {
        ScriptedMessageBox boxes;
        boxes.QueueAnswer(IDOK);
        RecordingServices services(log);
        services.books = {{Sjis("取引先"), Sjis("取引先"), 0}};

        EXPECT_EQ(Run(services), 0);

        ASSERT_EQ(boxes.Count(), 1u) << "run " << run;
        EXPECT_TRUE(boxes.TextIs(0, "保存できませんでした  \r\n" + (dir.path() / "jos?/Quvarn215.ini").string() + "  "));
        EXPECT_TRUE(boxes.FlagsAre(0, MB_OK | MB_ICONERROR));
        EXPECT_EQ(services.bookAtList, Sjis("取引先")) << "run " << run;
        EXPECT_FALSE(services.bookResetAtList) << "run " << run;
        EXPECT_TRUE(fs::is_directory(home / "Data/History")) << "the default folder is used";
        EXPECT_FALSE(IniFile(home / "Quvarn215.ini").ValueExists("BASE", "DataPath"));
    }
}

TEST_F(StartupTest, SplashStaysItsTimeBeforeTheListOpens) {
    dir.WriteFile("user/Quvarn215.ini", "");
    RecordingServices services(log);
    const auto start = std::chrono::steady_clock::now();
    Run(services);
    EXPECT_TRUE(services.splashWhileLoading);
    EXPECT_FALSE(services.splashAtList);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(TSplashForm::kShowMs));
}

// The start with a mount that does not answer (its FUSE daemon stopped, as a share whose server
// has gone) comes as it comes without the mount, and leaves that mount out of its drives; a share
// that answers is listed where network drives are asked for. Run in a mount namespace of its own
// by StartsInMountsOfItsOwn below, so that no other program on the machine meets the mount.
TEST_F(StartupTest, AMountThatDoesNotAnswerNeitherHoldsTheStartNorIsListed) {
    if (!InMountsOfItsOwn()) GTEST_SKIP() << "run by StartupMounts.StartsInMountsOfItsOwn";
    const fs::path image = dir.path() / "stick.img";
    ASSERT_TRUE(MakeFatImage(image));
    // A start; without a drive found its first question is that no drive can be searched.
    const auto start = [&](bool networkAsked, bool driveFound) {
        dir.WriteFile("user/Quvarn215.ini", std::string("[OPERATION]\r\nViewSplash=0\r\n[HIDDEN PARAMETER]\r\n") +
                                                "SearchDriveExtend=" + (networkAsked ? "1" : "0") + "\r\n");
        ScriptedMessageBox boxes;
        if (!driveFound) boxes.QueueAnswer(IDOK);
        RecordingServices services(log);
        services.realDrives = true;
        const auto begun = std::chrono::steady_clock::now();
        EXPECT_EQ(Run(services), 0);
        const auto took = std::chrono::steady_clock::now() - begun;
        EXPECT_EQ(boxes.Count(), driveFound ? 0u : 1u);
        if (!driveFound && boxes.Count() == 1) {
            EXPECT_TRUE(boxes.TextIs(0, "使用可能な CD-ROM/DVD-ROM ドライブが検出できませんでした  \r\n"
                                        "CD-ROM/DVD-ROM を使用した検索は利用できません  "));
        }
        return took;
    };
    const auto without = start(true, false);
    struct Case {
        const char* name;
        const char* subtype;  // "": a stick's FUSE mount, of type fuse.fusefat
        bool answers;
        bool networkAsked;
        bool listed;
        bool inSharedTemp = false;  // mounted in the shared temporary folder, which the start sweeps
    };
    const Case cases[] = {
        {"a share whose server has gone, network drives asked for", "sshfs", false, true, false},
        {"a share whose server has gone, network drives not asked for", "sshfs", false, false, false},
        {"a stick whose FUSE driver hangs", "", false, true, false},
        {"a share that answers, network drives asked for", "sshfs", true, true, true},
        {"a share that answers, network drives not asked for", "sshfs", true, false, false},
        {"a share whose server has gone, mounted in the shared temporary folder", "sshfs", false, false, false, true},
    };
    const fs::path sharedTemp = dir.path() / "tmp";
    fs::create_directories(sharedTemp);
    EnvGuard env;
    env.Set("TMPDIR", sharedTemp.c_str());
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path point = (c.inSharedTemp ? sharedTemp : dir.path()) / ("mount" + std::to_string(n++));
        FuseMount mount(image, point, c.subtype);
        ASSERT_TRUE(mount.Mounted());
        if (!c.answers) mount.StopAnswering();
        // The kernel keeps what a FUSE mount told of its root for a second; past that a look at the
        // mount point asks the daemon, as it does at a start long after the server has gone.
        if (c.inSharedTemp) std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        const auto took = start(c.networkAsked, c.listed);
        EXPECT_LT(took, without + std::chrono::seconds(3)) << "the start waited on the mount";
        const bool listed = std::find(G().gDrives.begin(), G().gDrives.end(), point.string()) != G().gDrives.end();
        EXPECT_EQ(listed, c.listed);
    }
}

// Where else the user meets a share whose server has gone: the free space of a destination (a
// backup's, a restore's, an install's) and the check of a data folder typed into 環境設定 are told
// within the time a mount is asked for: no room known, and not a local disk. Run in mounts of its
// own by StartupMounts.StartsInMountsOfItsOwn.
TEST(StaleShare, IsToldInTimeWhereverItIsAskedAbout) {
    if (!InMountsOfItsOwn()) GTEST_SKIP() << "run by StartupMounts.StartsInMountsOfItsOwn";
    TempDir dir;
    const fs::path image = dir.path() / "share.img", point = dir.path() / "share";
    ASSERT_TRUE(MakeFatImage(image));
    FuseMount share(image, point, "sshfs");
    ASSERT_TRUE(share.Mounted());
    EXPECT_GT(SystemDiskSpace().ClusterSize(point), 0u) << "a share that answers tells its disk";
    share.StopAnswering();
    const auto begun = std::chrono::steady_clock::now();
    EXPECT_EQ(SystemDiskSpace().FreeBytes(point), 0u);
    EXPECT_EQ(SystemDiskSpace().ClusterSize(point), 0u);
    EXPECT_EQ(CheckDataFolder((point / "データ").string(), SystemFileSystemTypeOf), DataFolderVerdict::NotLocal);
    EXPECT_LT(std::chrono::steady_clock::now() - begun, 3 * kMountAnswerLimit + std::chrono::seconds(2));
}

// The tests above in a run of this program of its own, in a mount namespace of its own, whose
// mounts are private. Where a start waits on the mount it is ended after a minute, and fails.
TEST(StartupMounts, StartsInMountsOfItsOwn) {
    if (InMountsOfItsOwn()) GTEST_SKIP() << "the run inside";
    if (const std::string why = WhyNoMountsOfItsOwn(); !why.empty()) GTEST_SKIP() << why;
    const int run = RunInMountsOfItsOwn(
        "StartupTest.AMountThatDoesNotAnswerNeitherHoldsTheStartNorIsListed:StaleShare.IsToldInTimeWhereverItIsAskedAbout",
        std::chrono::seconds(60));
    EXPECT_NE(run, -1) << "the run hung on a mount that does not answer";
    EXPECT_EQ(run, 0) << "the run in mounts of its own failed (its output is above)";
}

TEST_F(StartupTest, AdministratorToolRunningEndsTheStartWithItsMessage) {
    QProcess tool;
    tool.start(QString::fromStdString((test_folders::Program() / "Quvarn215Admin").string()), {"start-password"});
    ASSERT_TRUE(tool.waitForStarted());
    ASSERT_TRUE(WaitFor([] { return AdminToolLockHeld(); })) << "the tool holds its lock while it waits for input";

    // Also when another copy of the program runs, the tool's message comes first.
    SingleInstance other;
    ASSERT_EQ(other.Acquire(), SingleInstance::LockResult::Acquired);
    ScriptedMessageBox boxes;
    boxes.QueueAnswer(IDOK);
    RecordingServices services(log);
    EXPECT_EQ(Run(services), 0);
    EXPECT_TRUE(log.empty());
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_TRUE(boxes.TextIs(0, "「管理者モード設定ツール」が動作中です  \r\n"
                                "「管理者モード設定ツール」を終了してから実行してください  "));
    EXPECT_TRUE(boxes.FlagsAre(0, MB_ICONWARNING));
    EXPECT_TRUE(boxes.CaptionIs(0, "Tovana2017 Ver.21.5 Omnar"));

    // The tool finishes: the password is stored as a hash and the lock is gone.
    tool.write(" secret \n");
    tool.closeWriteChannel();
    ASSERT_TRUE(tool.waitForFinished(30000));
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    EXPECT_FALSE(AdminToolLockHeld());
    const std::string stored = RegistryStore(registry).ReadString(kProgramKey, "Type").value_or("");
    EXPECT_TRUE(password::Verify("secret", stored)) << stored;
}

TEST_F(StartupTest, SecondCopyAsksTheFirstToComeForwardAndEndsSilently) {
    SingleInstance first;
    ASSERT_EQ(first.Acquire(), SingleInstance::LockResult::Acquired);
    ASSERT_TRUE(first.SetWindowMarker());
    bool asked = false;
    QObject::connect(&first, &SingleInstance::activateRequested, [&asked] { asked = true; });

    RecordingServices services(log);
    EXPECT_EQ(Run(services), 0);
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(WaitFor([&asked] { return asked; }));
}

TEST_F(StartupTest, InstallRecordResults) {
    auto record = [](int slot, const std::string& path) {
        std::string r = "\x09" + EncodeHdiText("Quvarn215") + "\x01";
        r.push_back(static_cast<char>(slot));
        r += EncodeHdiText(std::string(18, ' '));
        r.push_back(static_cast<char>(path.size()));
        r.push_back('\0');
        return r + EncodeHdiText(path);
    };
    const std::string disk = (dir.path() / "disk").string();
    fs::create_directories(disk + "/Dt00");
    const std::string inUser = "<user>";
    struct Case {
        const char* what;
        std::string record;  // empty: no record file
        bool copyInUser;     // the data folder holds Dt00/
        bool installed;
        std::string dataPath;  // "<user>" for the data folder
        const char* box;       // expected message, UTF-8
    };
    const Case cases[] = {
        {"no record", "", true, false, "", nullptr},
        {"copy in the data folder", record(0, ""), true, true, inUser, nullptr},
        {"copy elsewhere", record(0, disk), false, true, disk + "/", nullptr},
        {"named folder gone: the data folder", record(0, disk + "x"), true, true, inUser, nullptr},
        {"slot 0 unused", record(2, ""), true, false, "", nullptr},
        {"copy removed", record(0, ""), false, false, "",
         "HDDインストールしたOmnarの電話帳データが  \r\nHDD内に見つかりません  \r\n\r\nCD-ROMを検索するようにします  "},
        {"another program's record", std::string("\x05") + EncodeHdiText("Other") + std::string(1, '\0'), true,
         false, "", "別のソフトウェアのHDDインストール情報が見つかりました  \r\nHDDインストールしなおす必要が必要があります  "},
        {"damaged record", "\x09" + EncodeHdiText("Quvarn215"), true, false, "",
         "HDDインストール情報が正しくありません    \r\nHDDインストールしなおす必要が必要があります  \r\nRC = 5  "},
    };
    for (const Case& c : cases) {
        TempDir run;
        const std::string userPath = run.path().string() + "/";
        if (c.copyInUser) fs::create_directories(run.path() / "Dt00");
        if (!c.record.empty()) run.WriteFile("Quvarn215.hdi", c.record);
        G().gUserPath = userPath;
        ScriptedMessageBox boxes;
        if (c.box) boxes.QueueAnswer(IDOK);

        ReadHddInstallState();

        EXPECT_EQ(G().gHddInstalled, c.installed) << c.what;
        if (c.installed) { EXPECT_EQ(G().gHddDataPath, c.dataPath == inUser ? userPath : c.dataPath) << c.what; }
        ASSERT_EQ(boxes.Count(), c.box ? 1u : 0u) << c.what;
        if (c.box) {
            EXPECT_TRUE(boxes.TextIs(0, c.box)) << c.what;
            EXPECT_TRUE(boxes.FlagsAre(0, MB_ICONINFORMATION)) << c.what;
            EXPECT_TRUE(boxes.CaptionIs(0, "Tovana2017 Ver.21.5 Omnar")) << c.what;
        }
    }
}

// The build writes the lists that a new data folder starts with.
TEST(ShippedHistory, PostsAndHonorificsAreInTheProgramFolder) {
    const fs::path bin = test_folders::Program();
    const struct {
        const char* file;
        int itemSize;
        std::vector<std::string> items;
    } lists[] = {
        {"Post.mtd", 50, {"代表取締役", "取締役", "部長", "課長", "係長", "主任"}},
        {"Honor.mtd", 10, {"様", "殿", "御中", "先生", "各位"}},
    };
    for (const auto& list : lists) {
        THistoryData history(bin / "Common" / "History" / list.file, list.itemSize, false);
        ASSERT_TRUE(history.LoadFromFile()) << list.file;
        ASSERT_EQ(history.Count(), static_cast<int>(list.items.size())) << list.file;
        for (int i = 0; i < history.Count(); ++i) {
            std::string text;
            history.GetText(i, text);
            EXPECT_EQ(text, Sjis(list.items[i])) << list.file << " " << i;
            EXPECT_GT((*history.Items())[i].Stamp, 0.0);
        }
    }
}

TEST_F(StartupTest, HelpWithoutAReaderSaysSo) {
    G().gExePath = exe.string() + "/";
    G().gUserPath = user.string() + "/";
    RecordingServices services(log);
    ScriptedMessageBox boxes;
    boxes.QueueAnswer(IDOK);
    {
        TMainForm form(services);
        EXPECT_FALSE(form.AppHelp(5));
    }
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_TRUE(boxes.TextIs(0, "Adobe Reader がインストールされていません  \r\n\r\n"
                                "スタートメニューから『Tovana2017 Ver.21.5 Omnar』を開き  \r\n"
                                "「操作ガイドの使用について」をご確認ください  "));
    EXPECT_TRUE(boxes.FlagsAre(0, MB_ICONWARNING));
    EXPECT_EQ(log, Concat({kPreparations, kEnd})) << "the queued start message dies with the form";
}

TEST_F(StartupTest, HelpOpensTheManualAtTheContextsPage) {
    G().gExePath = exe.string() + "/";
    G().gUserPath = user.string() + "/";
    RecordingServices services(log);
    Log manual;
    services.manualLog = &manual;
    TMainForm form(services);
    EXPECT_EQ(MainForm(), &form);
    bool closed = false;
    QObject::connect(&form, &TMainForm::closed, [&closed] { closed = true; });

    for (int context : {999, 0, 5}) EXPECT_TRUE(form.AppHelp(context));
    QWidget window;
    window.setProperty("helpContext", 7);
    QWidget child(&window);
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QApplication::sendEvent(&child, &f1);
    EXPECT_TRUE(form.Close());
    EXPECT_TRUE(closed);

    const Log expected = {"LocateReader",
                          "file " + exe.string() + "/Quvarn215.pdf",
                          "title Tovana2017 Ver.21.5 Omnar " + Sjis("操作ガイド"),
                          "offset 3",
                          "use offset",
                          "page 0",
                          "page 0",
                          "page 5",
                          "page 7",
                          "CloseDocument"};
    EXPECT_EQ(manual, expected);
}

// F1 in a modal dialog: the manual opens at the dialog's page in the viewer program, a process of
// its own, whose pages turn while the dialog stays open (a modal loop holds every window of its own
// process, and would hold a viewer window there too); the end of the run closes the viewer.
TEST_F(StartupTest, HelpInAModalDialogOpensTheViewerProgramThatStaysUsable) {
    namespace mv = manualviewer;
    const fs::path binDir = test_folders::Program();
    ASSERT_TRUE(fs::is_regular_file(binDir / "Quvarn215.pdf"));
    fs::create_directories(exe);
    fs::create_symlink(binDir / "Quvarn215.pdf", exe / "Quvarn215.pdf");
    // A runtime folder of the test's own: a viewer the user runs is neither asked nor closed.
    const fs::path runtime = dir.path() / "runtime";
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    const char* outer = std::getenv("XDG_RUNTIME_DIR");
    const std::string savedRuntime = outer ? outer : "";
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    const fs::path socket = mv::SocketPath();
    ASSERT_EQ(socket.parent_path(), runtime);

    G().gExePath = exe.string() + "/";
    G().gUserPath = user.string() + "/";
    RecordingServices services(log);
    services.manualMaker = [&binDir] { return std::make_unique<TPDFHelp>(MakeManualReader(binDir)); };
    ScriptedMessageBox boxes;
    mv::Exchange shown, turned;
    bool stillModal = false;
    {
        TMainForm form(services);
        // Only the help route is wanted here, not the rest of the start.
        QCoreApplication::removePostedEvents(&form, QEvent::MetaCall);
        QDialog dialog;
        dialog.setProperty("helpContext", 36);
        QLineEdit field(&dialog);
        QTimer::singleShot(0, &dialog, [&] {
            field.setFocus();
            QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
            QApplication::sendEvent(&field, &f1);
            // Asked and answered while this process sits in the dialog's modal loop.
            shown = mv::Ask(socket, mv::PageLine());
            turned = mv::Ask(socket, mv::NextLine());
            stillModal = QApplication::activeModalWidget() == &dialog && dialog.isVisible();
            dialog.accept();
        });
        dialog.exec();
        EXPECT_TRUE(form.Close());
    }
    EXPECT_EQ(boxes.Count(), 0u);
    ASSERT_TRUE(shown.connected) << "no viewer listens";
    EXPECT_EQ(shown.answer.command, mv::Command::At);
    EXPECT_EQ(shown.answer.page, 36 + kManualPageOffset);
    EXPECT_GT(shown.answer.count, shown.answer.page + 1);
    EXPECT_EQ(turned.answer.command, mv::Command::At);
    EXPECT_EQ(turned.answer.page, 36 + kManualPageOffset + 1);
    EXPECT_TRUE(stillModal);
    EXPECT_TRUE(WaitFor([&] { return !mv::Ask(socket, mv::PageLine(), std::chrono::milliseconds(200)).connected; }, 10000))
        << "the viewer still runs after the end of the run";
    mv::Tell(socket, mv::CloseLine());  // whatever failed above, no viewer outlives the test

    if (outer) setenv("XDG_RUNTIME_DIR", savedRuntime.c_str(), 1);
    else unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
}  // namespace qv
