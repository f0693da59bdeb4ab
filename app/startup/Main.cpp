#include "app/startup/Main.h"

#include <QApplication>
#include <QEventLoop>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QToolTip>
#include <QVBoxLayout>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "platform/AppInfo.h"
#include "app/shared/WindowRules.h"
#include "app/shared/AppSubForm.h"
#include "app/shared/AppSubMsgBox.h"
#include "app/shared/AppSubSystem.h"
#include "platform/text/Cp932.h"
#include "app/books/DBInfo.h"
#include "app/shared/EnterKey.h"
#include "app/shared/DestinationWork.h"
#include "platform/Folders.h"
#include "app/install/HdiRW.h"
#include "platform/MessageBoxService.h"
#include "app/shared/OkCancelRow.h"
#include "platform/PasswordCheck.h"
#include "platform/printer/PdfPrinter.h"
#include "app/help/PdfHelp.h"
#include "app/help/PdfManual.h"
#include "app/startup/ProgramStyle.h"
#include "platform/QtText.h"
#include "app/settings/Settings.h"
#include "platform/SingleInstance.h"
#include "platform/text/PathText.h"
#include "platform/text/SjisLiteral.h"
#include "platform/AdminToolLock.h"
#include "app/startup/Splash.h"
#include "app/update/UpdDlg.h"
#include "platform/tempfiles/TempFiles.h"
#include "platform/WaitCursor.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

using text::Sjis;

// The application's own box (not the positioned one): no owner, where the system puts it.
void ShowAppBox(const std::string& text, unsigned flags) {
    MsgBoxRequest box;
    box.text = text;
    box.caption = kProductTitle;
    box.flags = flags;
    box.placement = MsgBoxPlacement::System;
    MessageBoxService::Current().Show(box);
}

bool IsFolder(const fs::path& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

bool IsFile(const fs::path& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

// Copies a file whole: into a private temporary name beside the target, then renamed over it,
// so that a target is never left half written. The copy is 0600.
bool CopyFileWhole(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    const fs::path temp = tempfiles::Beside(to);
    bool copied = fs::copy_file(from, temp, fs::copy_options::overwrite_existing, ec);
    // copy_file gives the copy the shipped file's mode, whatever the umask; the copy is the user's.
    if (copied) {
        fs::permissions(temp, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace, ec);
        copied = !ec;
    }
    if (!copied) {
        std::error_code ignored;
        fs::remove(temp, ignored);
        return false;
    }
    fs::rename(temp, to, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(temp, ignored);
        return false;
    }
    return true;
}

// The three search-name tables shipped in the program's Category folder: each a set of files
// whose first is the table's main file.
const std::vector<std::string>* const kCategoryTableSets[] = {&CategoryTableFiles, &TargetTableFiles,
                                                              &ExceptionTableFiles};
// The history lists shipped in the program's Common/History folder.
constexpr const char* kShippedHistoryFiles[] = {"Post.mtd", "Honor.mtd"};

// Hint timings of the application: 300 ms before a hint shows (the program's style), shown for
// 20 seconds.
class HintTimings : public QObject {
public:
    static constexpr int kHidePauseMs = 20000;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::ToolTip || !watched->isWidgetType()) return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (widget->toolTip().isEmpty() || widget->toolTipDuration() >= 0) return false;
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), widget->toolTip(), widget, QRect(),
                           kHidePauseMs);
        return true;
    }
};

// F1 anywhere: the help context of the focused window (the property "helpContext" of the widget
// or its nearest parent that has one; 0 when none) goes to the main form's help handler.
class HelpHandler : public QObject {
public:
    explicit HelpHandler(TMainForm& form) : form_(form) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(event)->key() != Qt::Key_F1) return false;
        if (!watched->isWidgetType()) return false;
        int context = 0;
        for (QObject* o = QApplication::focusWidget() ? QApplication::focusWidget() : watched; o; o = o->parent()) {
            const QVariant value = o->property("helpContext");
            if (value.isValid()) {
                context = value.toInt();
                break;
            }
        }
        form_.AppHelp(context);
        return true;
    }

private:
    TMainForm& form_;
};

// Why a folder of the user's data is refused, and what he can do, after the folder's name.
struct FolderRefusal {
    folders::FolderFault fault;
    const char* text;  // UTF-8
};
constexpr FolderRefusal kFolderRefusals[] = {
    {folders::FolderFault::OtherOwner,
     "）はほかのユーザーのもののため、データの保存に使えません  \r\n"
     "持ち主を自分に変えるか、データの保存場所を変えてください  \r\n"},
    {folders::FolderFault::OthersWrite,
     "）はほかのユーザーも書き込めるため、データの保存に使えません  \r\n"
     "ほかのユーザーが書き込めないようにするか、データの保存場所を変えてください  \r\n"},
    {folders::FolderFault::Link,
     "）はシンボリックリンクのため、データの保存に使えません  \r\n"
     "リンクをフォルダーに置き換えてください  \r\n"},
};

// True when check found a folder that another user could change; told, for the start to stop.
// A folder that is missing or cannot be made is no such folder: the start goes on as it always
// did without one.
bool RefusedAndTold(const folders::FolderCheck& check) {
    for (const FolderRefusal& refusal : kFolderRefusals) {
        if (refusal.fault != check.fault) continue;
        ShowAppBox(Sjis("フォルダー（") + text::PathText(check.folder) + Sjis(refusal.text) + Sjis("起動を中止します  "),
                   MB_ICONERROR);
        return true;
    }
    return false;
}

// The data folder, and the folder of the notes of the outputs written in place below it, made
// private (the notes folder as each output finds it); false (told) when either is refused, before
// anything is written there.
bool UserFoldersUsable() {
    if (RefusedAndTold(folders::MakeAppDataFolder())) return false;
    ProgramGlobals& g = G();
    g.gUserPath = GetAppDataFolder();
    const fs::path notes = RunNotesFolder();
    return notes.empty() || !RefusedAndTold(TLineFile::MakeRunNotes(notes));
}

QPointer<TInputPassword> gInputPassword;
TMainForm* gMainForm = nullptr;

}  // namespace

// ---------------------------------------------------------------------------------------------
// Main routine

std::string GetAppDataFolder() {
    const std::string folder = GetCommonAppDataFolder();
    return folder.empty() ? G().gExePath : folder;
}

void ReadHddInstallState() {
    ProgramGlobals& g = G();
    g.gHddInstalled = false;
    g.gHddDataPath.clear();

    THdiRecord rec;
    rec.FileName = fs::path(g.gUserPath) / kHdiFileName;
    rec.Header = kProgramName;
    const int result = ReadHdiFile(rec);
    const THdiEntry& slot = rec.Entries[0];
    switch (result) {
        case HdiOk:
            if (slot.PathLength >= 0) {
                g.gHddInstalled = true;
                g.gHddDataPath = g.gUserPath;
                if (slot.PathLength > 0 && IsFolder(fs::path(slot.Path))) g.gHddDataPath = WithTrailingSlash(slot.Path);
            }
            if (g.gHddInstalled && !IsFolder(fs::path(g.gHddDataPath) / "Dt00")) {
                ShowAppBox(Sjis("HDDインストールしたOmnarの電話帳データが  \r\n"
                                "HDD内に見つかりません  \r\n\r\n"
                                "CD-ROMを検索するようにします  "),
                           MB_ICONINFORMATION);
                g.gHddInstalled = false;
            }
            break;
        case HdiNoFile:
            break;
        case HdiOtherProgram:
            ShowAppBox(Sjis("別のソフトウェアのHDDインストール情報が見つかりました  \r\n"
                            "HDDインストールしなおす必要が必要があります  "),
                       MB_ICONINFORMATION);
            break;
        default:
            ShowAppBox(Sjis("HDDインストール情報が正しくありません    \r\n"
                            "HDDインストールしなおす必要が必要があります  \r\n"
                            "RC = ") +
                           std::to_string(result) + "  ",
                       MB_ICONINFORMATION);
            break;
    }
}

std::size_t RemoveStaleTemporaries() {
    const ProgramGlobals& g = G();
    // The app-data folder keeps its files at the top and in Category/; the data folder keeps
    // books three levels down (Adrs/<book>/, and backup.imp/Adrs/<book>/ of the safety copies).
    // One sweep: the processes of other namespaces are looked for once for all the folders.
    tempfiles::StaleSweep sweep;
    std::size_t removed = 0;
    if (!g.gUserPath.empty()) removed += sweep.Remove(g.gUserPath, 1);
    if (!g.gDataPath.empty()) removed += sweep.Remove(g.gDataPath, 3);
    std::error_code ec;
    const fs::path systemTemp = fs::temp_directory_path(ec);
    const fs::path runtime = tempfiles::PrivateWorkParent({});
    if (!runtime.empty()) removed += sweep.Remove(runtime, 0);
    if (!ec && runtime != systemTemp) removed += sweep.Remove(systemTemp, 0);
    return removed;
}

int RunMainRoutine(StartupServices& services) {
    // Everything the program creates below the data folder (books, settings, histories, copies)
    // holds one user's data: private whatever the umask the program was started with.
    ::umask(077);
    if (IsAdminToolRunning()) return 0;
    ProgramGlobals& g = G();
    g.gExePath = WithTrailingSlash(folders::ProgramFolder().string());
    if (!UserFoldersUsable()) return 1;

    SingleInstance instance;
    if (CheckSingleInstance(instance, true)) return 0;
    // The instance object removes the marker and releases the lock however this routine ends.
    instance.SetWindowMarker();
    QObject::connect(&instance, &SingleInstance::activateRequested, &BringApplicationToFront);

    // No application display name: the window system would append it to every window's title,
    // and a title is the form's caption alone.
    QApplication::setApplicationName(kProgramName);
    QApplication::setStyle(new TProgramStyle());
    HintTimings hints;
    qApp->installEventFilter(&hints);
    PressDefaultOnFirstEnter();
    InstallWindowRules();
    // The splash may close before the list window opens: the run ends with the main form only.
    QApplication::setQuitOnLastWindowClosed(false);

    // A settings file that cannot be read is said so once, before anything reads it.
    InstallReadFailureReport();
    // An update the updater was stopped in is finished or undone before anything reads the
    // program's files.
    FinishStoppedUpdate();
    // Beside the other file choices the settings remember: the folder the last PDF went to.
    KeepPdfFolderIn(SettingsFilePath());
    ReadHddInstallState();
    ReadViewSplash();
    if (g.gViewSplash) ShowSplash();

    TMainForm mainForm(services);
    QObject::connect(&mainForm, &TMainForm::closed, qApp, &QCoreApplication::quit);
    QApplication::exec();
    qApp->removeEventFilter(&hints);
    return mainForm.Stopped() ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------
// TMainForm

TMainForm::TMainForm(StartupServices& services, QObject* parent) : QObject(parent), services_(services) {
    setObjectName("MainForm");
    gMainForm = this;
    SetListWindowHost(this);
    if (!LoadSettings()) {
        // Told about already; the run ends without the password prompt or the list window.
        stopped_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                closed_ = true;
                emit closed();
            },
            Qt::QueuedConnection);
        return;
    }

    manual_ = services_.CreatePdfManual();
    if (!manual_) manual_ = std::make_unique<NullPdfManual>();
    PrepareProgramManual(*manual_, G().gExePath);
    applicationHandler_ = std::make_unique<HelpHandler>(*this);
    qApp->installEventFilter(applicationHandler_.get());

    RemoveStaleTemporaries();
    services_.LoadHyphenLibrary();
    services_.CreateDataModule(this);
    CopyCategoryTables();

    while (SplashForm()) {
        QThread::msleep(1);
        QApplication::processEvents();
    }
    QMetaObject::invokeMethod(this, &TMainForm::MainStart, Qt::QueuedConnection);
}

TMainForm::~TMainForm() {
    ProgramGlobals& g = G();
    g.gDesignClipboard.reset();
    if (!stopped_) {
        services_.FreeDataModule();
        services_.FreeHyphenLibrary();
    }
    if (applicationHandler_) qApp->removeEventFilter(applicationHandler_.get());
    applicationHandler_.reset();
    manual_.reset();
    g.gAdrsFolders.clear();
    if (gMainForm == this) gMainForm = nullptr;
    if (ListWindowHost() == this) SetListWindowHost(nullptr);
}

TMainForm* MainForm() { return gMainForm; }

bool TMainForm::ManualAvailable() const { return manual_ && !dynamic_cast<const NullPdfManual*>(manual_.get()); }

bool TMainForm::LoadSettings() {
    SettingsEnvironment env;
    env.scanDrives = [this](bool includeNetwork) { return services_.ScanDrives(includeNetwork); };
    return qv::LoadSettings(env);
}

bool TMainForm::SaveDataPath() { return qv::SaveDataPath(); }

void TMainForm::CopyHistoryFiles() { CopyShippedHistoryFiles(); }

void TMainForm::CopyCategoryTables() { CopyShippedCategoryTables(); }

void CopyShippedHistoryFiles() {
    const fs::path target(G().gHistoryPath);
    if (!IsFolder(target) && !folders::CreatePrivateFolder(target)) return;
    const fs::path source = fs::path(G().gExePath) / "Common" / "History";
    for (const char* name : kShippedHistoryFiles) {
        if (!IsFile(target / name) && IsFile(source / name)) CopyFileWhole(source / name, target / name);
    }
}

void CopyShippedCategoryTables() {
    ProgramGlobals& g = G();
    g.gCategoryPath = g.gUserPath + "Category/";
    const fs::path target(g.gCategoryPath);
    if (!IsFolder(target) && !folders::CreatePrivateFolder(target)) return;
    const fs::path source = fs::path(g.gExePath) / "Category";
    for (const std::vector<std::string>* files : kCategoryTableSets) {
        if (files->empty() || IsFile(target / files->front())) continue;
        for (const std::string& file : *files) CopyFileWhole(source / file, target / file);
    }
}

void TMainForm::ScanAdrsFolders(bool applyPending) { services_.ScanAdrsFolders(applyPending); }

bool TMainForm::AppHelp(int context) {
    if (manual_->NotReady()) {
        const std::string text = manual_->ErrorText() + "\r\n\r\n" + Sjis("スタートメニューから『") + kProductTitle +
                                 Sjis("』を開き  ") + "\r\n" + Sjis("「操作ガイドの使用について」をご確認ください  ");
        ShowMsgBoxPos(nullptr, text, kProductTitle, MB_ICONWARNING, kMsgBoxSystem);
        return false;
    }
    manual_->ShowPage(context == 999 ? 0 : context);
    return true;
}

bool TMainForm::Close() {
    if (closed_) return true;
    if (listWindow_) {
        listWindow_->reject();
        return false;
    }
    FormClose();
    closed_ = true;
    emit closed();
    return true;
}

void TMainForm::FormClose() {
    WaitCursor wait;
    if (manual_) manual_->CloseDocument();
}

void TMainForm::MainStart() {
    ProgramGlobals& g = G();
    if (!g.gStartPassword.empty()) {
        auto* prompt = new TInputPassword();
        const int result = prompt->exec();
        delete prompt;
        if (result != QDialog::Accepted) {
            Close();
            return;
        }
    }
    // The folders of the user's that an export or a backup was writing into when it was killed;
    // from here on every such write notes its folder. Not before the password: a start cancelled
    // there writes nothing.
    SweepNotedDestinations();
    // The files a killed output was writing in place: put back, or told of when they changed since.
    TellRunsLeft();
    InstallDestinationNotes();
    // A data folder that cannot be stored is told about once a start; the run goes on with it.
    if ((g.gDataPathReset || g.gDataPathUnstorable) && !SaveDataPath()) ShowSaveFailed(nullptr, SettingsFilePath());
    CopyHistoryFiles();
    ScanAdrsFolders(true);

    bool found = false;
    for (const TAdrsFolderInfo& book : g.gAdrsFolders) found = found || book.Name == g.gAdrsName;
    if (!found) {
        g.gAdrsName = Sjis("アドレス");
        g.gAdrsNameReset = true;
    }
    if (g.gAdrsFolders.empty()) g.gAdrsNameReset = true;

    listWindow_ = services_.CreateListWindow(nullptr);
    if (listWindow_) {
        // Not exec(): that would make the list window application-modal, and the windows of their
        // own (the entry editor with its task-bar button) would take no input while it is open.
        QEventLoop loop;
        QObject::connect(listWindow_, &QDialog::finished, &loop, &QEventLoop::quit);
        listWindow_->show();
        loop.exec();
        delete listWindow_.data();
    }
    Close();
}

// ---------------------------------------------------------------------------------------------
// TInputPassword

TInputPassword::TInputPassword(QWidget* parent) : QDialog(parent) {
    setObjectName("InputPassword");
    setWindowTitle(FromCp932(Sjis("起動時パスワードの入力")));
    setProperty("helpContext", kHelpContext);
    FixDialogBorder(*this);

    lblMsg1 = new QLabel(QString::fromLatin1(kProductTitle), this);
    lblMsg1->setObjectName("lblMsg1");
    lblMsg2 = new QLabel(QString::fromUtf8("を起動するためのパスワードを入力してください"), this);
    lblMsg2->setObjectName("lblMsg2");
    medtPassword = new QLineEdit(this);
    medtPassword->setObjectName("medtPassword");
    medtPassword->setAccessibleName(QString::fromUtf8("パスワード"));
    medtPassword->setMaxLength(kMaxLength);
    SetPasswordEcho(*medtPassword);
    medtPassword->setAttribute(Qt::WA_InputMethodEnabled, false);
    medtPassword->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    const OkCancelRow buttons = MakeOkCancelRow(this);
    btnOk = buttons.ok;
    btnOk->setDefault(true);
    btnCancel = buttons.cancel;
    connect(btnOk, &QPushButton::clicked, this, &TInputPassword::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &TInputPassword::btnCancelClick);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblMsg1);
    layout->addWidget(lblMsg2);
    layout->addWidget(medtPassword);
    layout->addLayout(buttons.row);
    gInputPassword = this;
}

TInputPassword::~TInputPassword() {
    if (gInputPassword == this) gInputPassword = nullptr;
}

void TInputPassword::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (QScreen* screen = QGuiApplication::primaryScreen()) move(screen->geometry().center() - rect().center());
    medtPassword->setFocus();
}

void TInputPassword::btnOkClick() {
    if (medtPassword->text().isEmpty()) {
        ShowMsgBoxPos(this, Sjis("パスワードを入力してください  "), kProductTitle, MB_ICONINFORMATION);
        medtPassword->setFocus();
        return;
    }
    if (!password::Verify(medtPassword->text().toStdString(), G().gStartPassword)) {
        ShowMsgBoxPos(this, Sjis("パスワードが違います  \r\n正しいパスワードを入力してください  "), kProductTitle,
                      MB_ICONINFORMATION);
        medtPassword->clear();
        medtPassword->setFocus();
        return;
    }
    accept();
}

void TInputPassword::btnCancelClick() { reject(); }

void TInputPassword::done(int result) {
    if (result != QDialog::Accepted) {
        const std::string text = std::string(kProductTitle) + Sjis(" の起動を中止します  \r\nよろしいですか？  ");
        if (ShowMsgBoxPos(this, text, kProductTitle, static_cast<unsigned>(MB_YESNO) | MB_ICONQUESTION) == IDNO) return;
    }
    QDialog::done(result);
}

TInputPassword* InputPassword() { return gInputPassword.data(); }

}  // namespace qv
