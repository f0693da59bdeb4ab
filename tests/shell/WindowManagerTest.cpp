// The program's windows under a real window manager on a 1366 x 768 screen with a 30-pixel panel at
// its foot, as a new user first meets them: Enter pressed once in a dialog just opened does what
// its default button does, a dialog closed leaves the user in the window that opened it (a window
// that asks as it opens among them), and the search windows lie on the work area the panel leaves,
// title bar and border included. The keys are real key events from the X server (xdotool).
// run_window_manager_test.sh starts the X server and the window manager, whose title bars are
// taller than the frame the program allows for; run any other way the test is skipped.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <type_traits>

#include "app/books/AdrsSel.h"
#include "app/listwindow/AdrsList.h"
#include "app/listwindow/ListWindowForms.h"
#include "app/install/DirData.h"
#include "app/books/GrpEdt.h"
#include "app/shared/AppSubMsgBox.h"
#include "app/shared/WorkArea.h"
#include "app/shared/EnterKey.h"
#include "app/shared/WindowRules.h"
#include "dataexchange/BkupDat.h"
#include "editors/DesignForm.h"
#include "editors/EditorForms.h"
#include "platform/MessageBoxService.h"
#include "platform/QtMessageBox.h"
#include "printdialogs/NewDesignDialog.h"
#include "printdialogs/PrtMenu.h"
#include "platform/testing/AnsweringBoxes.h"
#include "platform/testing/TempDir.h"
#include "platform/testing/WholeLines.h"
#include "platform/text/SjisLiteral.h"
#include "tests/app/ListWindowFixture.h"
#include "dataexchange/DataExchangeForms.h"
#include "entry/BatchChg.h"
#include "entry/DtInqiry.h"
#include "printdialogs/ListPrtForm.h"
#include "search/CtgrySch.h"
#include "search/NmAdSch.h"
#include "tests/support/TestFolders.h"

namespace qv::list_window_testing {
namespace {

// The screen and the panel the window manager keeps free of windows.
constexpr QSize kScreen{1366, 768};
constexpr int kPanel = 30;

bool WaitFor(const std::function<bool()>& done, int ms = 8000) {
    const QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

void Settle(int ms) { WaitFor([] { return false; }, ms); }

// A tool run while the events go on (the window manager and the program answer meanwhile).
std::string Run(const QString& program, const QStringList& arguments) {
    QProcess tool;
    tool.start(program, arguments);
    if (!WaitFor([&] { return tool.state() == QProcess::NotRunning; }, 10000)) return program.toStdString() + " hangs";
    if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return program.toStdString() + " failed: " + tool.readAllStandardError().toStdString();
    return {};
}

// Keys from the keyboard (xdotool, to the window with the input focus): Enter, or the keys a step
// names, pressed once in each of a row of windows as it becomes the active window and has been so
// for a moment, as a user looks before pressing. It runs from a timer, so it goes on inside the
// modal dialogs' own event loops; a window that does not come in time ends the row, and the modal
// dialogs still open are closed so that the test goes on.
class EnterPresses {
public:
    struct Target {
        Target(std::function<QWidget*()> w, QStringList k = {QStringLiteral("Return")})
            : window(std::move(w)), keys(std::move(k)) {}
        template <class F, class = std::enable_if_t<std::is_invocable_v<F>>>
        Target(F f) : Target(std::function<QWidget*()>(f)) {}
        std::function<QWidget*()> window;
        QStringList keys;
    };
    // seen: called once with each window when it is about to get its Enter.
    EnterPresses(std::vector<Target> targets, std::function<void(QWidget&)> seen = {})
        : targets_(std::move(targets)), seen_(std::move(seen)), deadline_(10000) {
        QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
        timer_.start(20);
    }

    // Waits until the row is done or given up; the number of windows that got their Enter.
    std::size_t Wait() {
        WaitFor([this] { return !timer_.isActive(); }, 15000);
        return pressed_;
    }
    std::string failed;

private:
    void Tick() {
        if (xdotool_.state() != QProcess::NotRunning) return;
        if (failed.empty() && (xdotool_.exitStatus() != QProcess::NormalExit || xdotool_.exitCode() != 0))
            failed = "xdotool failed: " + xdotool_.readAllStandardError().toStdString();
        if (pressed_ >= targets_.size() || !failed.empty() || deadline_.hasExpired()) {
            // A button a key clicks answers a moment later (its press shown first).
            if (!doneSince_.isValid()) doneSince_.start();
            if (doneSince_.elapsed() < 500) return;
            if (QWidget* modal = QApplication::activeModalWidget()) {
                if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
                else modal->close();
                return;
            }
            timer_.stop();
            return;
        }
        QWidget* w = targets_[pressed_].window();
        if (!w || !w->isActiveWindow()) {
            activeSince_.invalidate();
            return;
        }
        if (!activeSince_.isValid()) activeSince_.start();
        if (activeSince_.elapsed() < 300) return;
        if (seen_) seen_(*w);
        activeSince_.invalidate();
        const QStringList keys = targets_[pressed_].keys;
        ++pressed_;
        deadline_.setRemainingTime(10000);
        xdotool_.start(QStringLiteral("xdotool"), QStringList{QStringLiteral("key")} + keys);
    }

    std::vector<Target> targets_;
    std::function<void(QWidget&)> seen_;
    QDeadlineTimer deadline_;
    QElapsedTimer activeSince_;
    QElapsedTimer doneSince_;
    QTimer timer_;
    QProcess xdotool_;
    std::size_t pressed_ = 0;
};

// The modal dialog of class T, when one is up.
template <class T>
T* Modal() {
    return qobject_cast<T*>(QApplication::activeModalWidget());
}

// What a tool run while the events go on writes; empty when it fails.
std::string Output(const QString& program, const QStringList& arguments) {
    QProcess tool;
    tool.start(program, arguments);
    if (!WaitFor([&] { return tool.state() == QProcess::NotRunning; }, 10000)) return {};
    if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) return {};
    return tool.readAllStandardOutput().toStdString();
}

// The screen in the X server's own pixels, which a scaled screen (Qt's 1.25 at 120 dots per inch)
// shows fewer of to the program.
QSize NativeScreen() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return (QSizeF(screen->geometry().size()) * screen->devicePixelRatio()).toSize();
}

// A panel along the screen's foot, as a desktop's task bar, kPanel of the X server's pixels high:
// the window manager leaves its strip out of the work area.
void ReservePanel() {
    static QWidget* panel = nullptr;
    QScreen* screen = QGuiApplication::primaryScreen();
    const qreal scale = screen->devicePixelRatio();
    const QSize native = NativeScreen();
    if (!panel) {
        panel = new QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
        const QRect g = screen->geometry();
        const int high = qRound(kPanel / scale);
        panel->setGeometry(0, g.height() - high, g.width(), high);
        panel->show();
        // The strut the panel reserves at the screen's foot, which the window manager takes out
        // of the work area.
        const std::string strut = Run(QStringLiteral("xprop"),
                                      {"-id", QString::number(panel->winId()), "-f", "_NET_WM_STRUT_PARTIAL", "32c", "-set",
                                       "_NET_WM_STRUT_PARTIAL",
                                       QStringLiteral("0, 0, 0, %1, 0, 0, 0, 0, 0, 0, 0, %2").arg(kPanel).arg(native.width() - 1)});
        ASSERT_EQ(strut, "");
    }
    const int workHigh = qRound((native.height() - kPanel) / scale);
    ASSERT_TRUE(WaitFor([&] { return std::abs(screen->availableGeometry().height() - workHigh) <= 1; }))
        << "the window manager does not leave the panel's strip out of the work area: "
        << screen->availableGeometry().height() << " px high";
}

// Where w's frame lies, in the X server's own pixels: its client's place and size and the frame's
// extents round it, as the X server and the window manager have them.
std::optional<QRect> NativeFrame(const QWidget& w) {
    const QString id = QString::number(w.winId());
    const std::string info = Output(QStringLiteral("xwininfo"), {"-id", id});
    const std::string extents = Output(QStringLiteral("xprop"), {"-id", id, "_NET_FRAME_EXTENTS"});
    const auto number = [&](const char* label) -> std::optional<int> {
        const std::size_t at = info.find(label);
        if (at == std::string::npos) return std::nullopt;
        return std::atoi(info.c_str() + at + std::strlen(label));
    };
    const auto x = number("Absolute upper-left X:"), y = number("Absolute upper-left Y:");
    const auto width = number("Width:"), height = number("Height:");
    int left = 0, right = 0, top = 0, bottom = 0;
    const std::size_t eq = extents.find('=');
    if (!x || !y || !width || !height || eq == std::string::npos ||
        std::sscanf(extents.c_str() + eq + 1, " %d, %d, %d, %d", &left, &right, &top, &bottom) != 4)
        return std::nullopt;
    return QRect(*x - left, *y - top, *width + left + right, *height + top + bottom);
}

// The box a case looks at stands on the screen; the others are answered as closing them would be.
class ScreenBoxes final : public AnsweringBoxes {
public:
    int Show(const MsgBoxRequest& r) override {
        if (whileUp && r.text.rfind(upFor, 0) == 0) {
            // The box on the screen for a while; then what the case looks at, and OK.
            QTimer::singleShot(800, [this] {
                whileUp();
                if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) box->accept();
            });
            return QtMessageBox().Show(r);
        }
        if (real) {
            answer = QtMessageBox().Show(r);
            return answer;
        }
        return AnsweringBoxes::Show(r);
    }
    bool real = false;  // the program's own box on the screen
    int answer = 0;
    // The box whose text begins with upFor (CP932) stands on the screen while whileUp runs.
    std::string upFor;
    std::function<void()> whileUp;
};

class UnderWindowManager : public ListWindow {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != QStringLiteral("xcb") || !std::getenv("QV_WINDOW_MANAGER"))
            GTEST_SKIP() << "needs an X server with a window manager: run through run_window_manager_test.sh";
        // The panel first: it is the desktop's, not one of the program's windows.
        ASSERT_NO_FATAL_FAILURE(ReservePanel());
        // As the program's start sets them up.
        PressDefaultOnFirstEnter();
        InstallWindowRules();
        const std::filesystem::path bin = test_folders::Program();
        G().gExePath = bin.string() + "/";
        setenv("QUVARN_EXEDIR", bin.c_str(), 1);
        G().gInfoCheck = G().gUpdateCheck = false;
        // The windows these tests open, as the program registers them at its start.
        RegisterDataExchangeForms();
        RegisterListPrintForms();
        RegisterFormMaker(FormKind::CategorySearch, MakeCategorySearch);
        RegisterFormMaker(FormKind::NameAdrsSearch, MakeNameAdrsSearch);
        RegisterFormMaker(FormKind::BatchChange, [](QWidget* owner) { return MakeBatchChange(owner, nullptr); });
        RegisterEditorForms();
        RegisterFormMaker(FormKind::DataInquiry, MakeDataInquiry);
        window = std::make_unique<TAddressList>(nullptr, ProgramFormFactory());
        window->show();
        ASSERT_TRUE(WaitFor([&] { return window->GetRecordCount() > 0 && window->isActiveWindow(); }))
            << "the list window did not open";
    }
    void TearDown() override {
        if (window) window->Windows().CloseAllForms();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Shows dialog modally, presses Enter once it is active; its result.
    int EnterInto(QDialog& dialog) {
        EnterPresses press({[&]() -> QWidget* { return &dialog; }});
        const int result = dialog.exec();
        EXPECT_EQ(press.Wait(), 1u) << "the dialog never became the active window";
        EXPECT_EQ(press.failed, "");
        return result;
    }

    void Shot(const char* name) {
        if (const char* dir = std::getenv("QV_WINDOW_SHOT_DIR"))
            QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromUtf8(dir) + "/" + QString::fromUtf8(name));
    }

    ScreenBoxes boxes;
    // Room on the disk for the backup.
    class PlentyOfSpace final : public IDiskSpace {
    public:
        std::uint64_t FreeBytes(const std::filesystem::path&) override { return 1ull << 40; }
        std::uint32_t ClusterSize(const std::filesystem::path&) override { return 4096; }
    } space;
};

// Enter pressed once in each dialog a new user meets first does what the dialog's default button
// does, wherever the dialog put the focus: the design editor's start menu goes on to the paper, the
// paper dialog takes the paper, the book dialog creates the book, and the backup question answers
// its default いいえ (no backup).
TEST_F(UnderWindowManager, EnterInADialogJustOpenedPressesItsDefaultButton) {
    {
        SCOPED_TRACE("文面印刷: its start menu, then 用紙の設定");
        // How each dialog ended: its result, -1 while it is open.
        std::map<std::string, int> results;
        auto watched = [&](QDialog* dialog) -> QWidget* {
            if (dialog && !results.count(dialog->objectName().toStdString())) {
                const std::string name = dialog->objectName().toStdString();
                results[name] = -1;
                QObject::connect(dialog, &QDialog::finished, [&results, name](int r) { results[name] = r; });
            }
            return dialog;
        };
        EnterPresses press({[&] { return watched(Modal<TPrintMenuDialog>()); },
                            [&] { return watched(Modal<TNewDesignDialog>()); }},
                           [&](QWidget& w) {
                               if (qobject_cast<TNewDesignDialog*>(&w)) Shot("shot-dialogs-after-return.png");
                           });
        window->Action("actDesignPrint")->trigger();
        const std::size_t pressed = press.Wait();
        EXPECT_EQ(press.failed, "");
        EXPECT_EQ(results["PrintMenuDialog"], QDialog::Accepted) << "Enter did not take the start menu's OK";
        EXPECT_EQ(pressed, 2u) << "用紙の設定 did not follow the start menu";
        EXPECT_EQ(results["NewDesignDialog"], QDialog::Accepted) << "Enter did not take 用紙の設定's OK";
    }
    {
        SCOPED_TRACE("アドレス帳の作成");
        TAddressSelect select(window.get(), G().gAdrsFolders, G().gAdrsPath);
        CenterFormOnOwner(&select, window.get());
        select.SetAdrsName(Sjis("新しい取引先"));
        select.SetMode(TAddressSelect::ModeCreate);
        const std::size_t books = G().gAdrsFolders.size();
        EXPECT_EQ(EnterInto(select), QDialog::Accepted) << "Enter did not take OK";
        ASSERT_EQ(G().gAdrsFolders.size(), books + 1) << "no book was created";
        EXPECT_EQ(G().gAdrsFolders.back().Name, Sjis("新しい取引先"));
    }
    {
        // Once the user has typed, Enter goes on as the dialog's controls say: from the name to
        // OK, which the next Enter presses. (The letter replaces the name proposed, which stands
        // selected.)
        SCOPED_TRACE("アドレス帳の作成 after a letter typed");
        TAddressSelect select(window.get(), G().gAdrsFolders, G().gAdrsPath);
        CenterFormOnOwner(&select, window.get());
        select.SetAdrsName(Sjis("支店"));
        select.SetMode(TAddressSelect::ModeCreate);
        const auto onOk = [&]() -> QWidget* {
            const QWidget* focus = QApplication::focusWidget();
            return focus && focus->objectName() == QStringLiteral("btnOk") ? &select : nullptr;
        };
        EnterPresses press({{[&]() -> QWidget* { return &select; }, {QStringLiteral("x"), QStringLiteral("Return")}},
                            onOk});
        EXPECT_EQ(select.exec(), QDialog::Accepted);
        EXPECT_EQ(press.Wait(), 2u) << "Enter after the letter did not move on to OK";
        EXPECT_EQ(press.failed, "");
        EXPECT_EQ(G().gAdrsFolders.back().Name, Sjis("x"));
    }
    {
        SCOPED_TRACE("the backup question");
        TBackupData backup(space, window.get());
        backup.show();
        const fs::path destination = tmp.path() / "backup";
        backup.edtDest->setText(QString::fromStdString(destination.string()));
        ASSERT_TRUE(backup.btnNextClick());
        boxes.real = true;
        EnterPresses press({[] { return Modal<QMessageBox>(); }});
        backup.btnBackupClick();
        EXPECT_EQ(press.Wait(), 1u) << "the question never became the active window";
        EXPECT_EQ(press.failed, "");
        boxes.real = false;
        EXPECT_EQ(boxes.answer, IDNO) << "Enter did not give the question's default answer";
        EXPECT_FALSE(fs::exists(destination)) << "a backup was made";
        backup.hide();
    }
}

// The group names' dialog the entry editor opens, which the list window makes (and centres), closed
// with Esc leaves the entry editor active: the window manager gives the focus to the dialog's
// owner, the list window, where the user's next Esc would end the program.
TEST_F(UnderWindowManager, ADialogClosedGivesTheFocusBackToTheWindowItWasOpenedFrom) {
    window->SelectRow(0, true, true);
    window->Action("actInquiry")->trigger();
    QWidget* editor = nullptr;
    ASSERT_TRUE(WaitFor([&] {
        editor = QApplication::activeWindow();
        return editor && editor != window.get();
    })) << "the entry editor did not open";
    auto* edit = editor->findChild<QPushButton*>(QStringLiteral("bbtnEditGroup"));
    ASSERT_NE(edit, nullptr);
    edit->setEnabled(true);
    Settle(300);
    EnterPresses press({{[]() -> QWidget* { return Modal<TGruopEdit>(); }, {QStringLiteral("Escape")}}});
    edit->click();
    EXPECT_EQ(press.Wait(), 1u) << "グループ名の設定 never became the active window";
    EXPECT_EQ(press.failed, "");
    // As the window manager has settled.
    Settle(800);
    QWidget* active = QApplication::activeWindow();
    EXPECT_EQ(active, editor) << "active: " << (active ? active->metaObject()->className() : "none");
}

// Where the window manager stacks the program's windows, from the bottom up: their places in its
// list, by window id; -1 for a window it does not list.
int StackingPlace(const QWidget& w) {
    const std::string list = Output(QStringLiteral("xprop"), {"-root", "_NET_CLIENT_LIST_STACKING"});
    const std::size_t hash = list.find('#');
    if (hash == std::string::npos) return -1;
    int place = 0;
    for (const QString& id : QString::fromStdString(list.substr(hash + 1)).split(',', Qt::SkipEmptyParts)) {
        bool ok = false;
        if (id.trimmed().toULongLong(&ok, 16) == w.winId() && ok) return place;
        ++place;
    }
    return -1;
}

// Windows that ask something as they open, before the window manager has activated them: 番号検索's
// entry editor its telephone look-up, the search windows without the address dictionaries that
// they are missing. Closed, the dialog leaves the user in the window that asked, over the list
// window: the look-up cancelled, in 登録; a number of the book found and the question answered, in
// 照会, which the next Esc closes and not the list window (whose Esc ends the program). Keys from
// the keyboard throughout, the window opened by its shortcut in the list window.
TEST_F(UnderWindowManager, AWindowThatAsksAsItOpensKeepsTheUserOnceAnswered) {
    boxes.real = true;
    const QStringList found = {"ctrl+a", "0", "3", "1", "2", "3", "4", "5", "6", "7", "8", "Return"};
    const auto lookUp = []() -> QWidget* {
        QWidget* modal = QApplication::activeModalWidget();
        return modal && modal->objectName() == QStringLiteral("DicSearch") ? modal : nullptr;
    };
    const auto box = [] { return Modal<QMessageBox>(); };
    const struct {
        const char* what;
        FormKind kind;
        bool dictionaries;  // the program folder holds the address dictionaries
        const char* shortcut;
        std::vector<EnterPresses::Target> steps;  // after the shortcut
        const char* caption;                      // the window's, active once the dialog has closed
        bool escCloses;                           // Esc closes the window
    } cases[] = {
        {"番号検索, the look-up cancelled", FormKind::DataInquiry, true, "ctrl+n",
         {{lookUp, {QStringLiteral("Escape")}}}, "アドレス帳情報登録", true},
        {"番号検索, a number of the book found", FormKind::DataInquiry, true, "ctrl+n",
         {{lookUp, found}, {box, {QStringLiteral("y")}}}, "アドレス帳情報照会", true},
        {"名称住所検索 without the dictionaries", FormKind::NameAdrsSearch, false, "ctrl+s",
         {{box, {QStringLiteral("Return")}}}, nullptr, false},
        {"カテゴリ検索 without the dictionaries", FormKind::CategorySearch, false, "ctrl+c",
         {{box, {QStringLiteral("Return")}}}, nullptr, false},
    };
    // The program folder's files, but an empty dictionary folder.
    TempDir bare;
    const std::filesystem::path bin = test_folders::Program();
    for (const auto& entry : std::filesystem::directory_iterator(bin))
        if (entry.path().filename() != "Dic") std::filesystem::create_symlink(entry.path(), bare.path() / entry.path().filename());
    std::filesystem::create_directories(bare.path() / "Dic");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        G().gExePath = (c.dictionaries ? bin : bare.path()).string() + "/";
        const auto opened = [&, kind = c.kind] { return window->Windows().Get(kind); };
        std::vector<EnterPresses::Target> steps{
            {[&]() -> QWidget* { return window.get(); }, {QString::fromLatin1(c.shortcut)}}};
        steps.insert(steps.end(), c.steps.begin(), c.steps.end());
        EnterPresses press(steps);
        EXPECT_EQ(press.Wait(), steps.size()) << "a window in the row never became the active window";
        EXPECT_EQ(press.failed, "");
        // As the window manager has settled.
        Settle(800);
        QWidget* asked = opened();
        ASSERT_NE(asked, nullptr) << "the window did not open";
        QWidget* active = QApplication::activeWindow();
        EXPECT_EQ(active, asked) << "active: " << (active ? active->windowTitle().toStdString() : "none");
        if (c.caption) {
            EXPECT_EQ(asked->windowTitle().toStdString(), c.caption);
        }
        EXPECT_GT(StackingPlace(*asked), StackingPlace(*window)) << "the list window lies over the window";
        if (!c.escCloses) {
            asked->close();
            Settle(200);
            continue;
        }
        // The next Esc is the window's.
        EnterPresses esc({{[] { return QApplication::activeWindow(); }, {QStringLiteral("Escape")}}});
        EXPECT_EQ(esc.Wait(), 1u);
        Settle(500);
        EXPECT_TRUE(window->isVisible()) << "Esc closed the list window";
        ASSERT_TRUE(WaitFor([&] { return !opened() || !opened()->isVisible(); })) << "Esc did not close the window";
    }
    G().gExePath = bin.string() + "/";
    boxes.real = false;
}

// The questions a new user meets answer to their letters from the keyboard, with Alt and without,
// whichever button is their default: Y for はい, N for いいえ. (いいえ is also what closing a question
// without キャンセル answers: N is pressed in one with キャンセル, whose closing answers キャンセル.)
TEST_F(UnderWindowManager, QuestionsAnswerToTheirLetters) {
    const struct {
        const char* text;
        unsigned flags;
        std::vector<std::pair<const char*, int>> keys;
    } questions[] = {
        {"テキストファイルの取り込みを開始します  \r\nよろしいですか？  ", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2,
         {{"y", IDYES}, {"alt+y", IDYES}}},
        {"データのバックアップを行います  \r\nよろしいですか？  ", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2,
         {{"y", IDYES}, {"alt+y", IDYES}}},
        {"変更内容を保存しますか？  ", MB_YESNOCANCEL | MB_ICONQUESTION, {{"n", IDNO}, {"alt+n", IDNO}}},
    };
    for (const auto& q : questions) {
        for (const auto& [key, expected] : q.keys) {
            SCOPED_TRACE(std::string(key) + ": " + q.text);
            MsgBoxRequest request;
            request.owner = window.get();
            request.text = Sjis(q.text);
            request.flags = q.flags;
            EnterPresses press({{[] { return Modal<QMessageBox>(); }, {QString::fromLatin1(key)}}});
            const int answer = QtMessageBox().Show(request);
            EXPECT_EQ(press.Wait(), 1u) << "the question never became the active window";
            EXPECT_EQ(press.failed, "");
            EXPECT_EQ(answer, expected);
        }
    }
}

// The search windows open at the size they keep for a first start, cut to the screen, and centred
// on the list window: the title bar and border the window manager adds keep them on the work area,
// clear of the panel.
TEST_F(UnderWindowManager, TheSearchWindowsLieOnTheWorkArea) {
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_EQ(work, QRect(QPoint(0, 0), QSize(kScreen.width(), kScreen.height() - kPanel)));
    for (FormKind kind : {FormKind::NameAdrsSearch, FormKind::CategorySearch}) {
        SCOPED_TRACE(FormName(kind));
        window->Action(kind == FormKind::NameAdrsSearch ? "actNameAdrsSearch" : "actCategorySearch")->trigger();
        ASSERT_TRUE(WaitFor([&] { return window->Windows().Get(kind) != nullptr; })) << "the window did not open";
        QWidget* w = window->Windows().Get(kind);
        ASSERT_TRUE(WaitFor([&] { return w->isActiveWindow(); })) << "the window did not become active";
        Settle(500);
        const QRect frame = w->frameGeometry();
        EXPECT_GT(frame.height() - w->height(), 34) << "the window manager's frame is not the tall one of this test";
        EXPECT_TRUE(work.contains(frame)) << "frame " << frame.x() << "," << frame.y() << " " << frame.width() << " x "
                                          << frame.height() << " leaves the work area";
        if (kind == FormKind::NameAdrsSearch) Shot("shot-dialogs-name-search.png");
        w->close();
        Settle(200);
    }
}

// Without the address dictionaries each search window says so as it opens, and while that message
// is up the window already lies on the work area, frame and all, clear of the panel. With
// QV_WINDOW_SHOT_DIR set the screen with 名称住所検索's message is saved there.
TEST_F(UnderWindowManager, TheSearchWindowsLieOnTheWorkAreaWhileTheySayTheDictionariesAreMissing) {
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    // The program folder's files, but an empty dictionary folder.
    TempDir program;
    const std::filesystem::path bin = test_folders::Program();
    for (const auto& entry : std::filesystem::directory_iterator(bin))
        if (entry.path().filename() != "Dic") std::filesystem::create_symlink(entry.path(), program.path() / entry.path().filename());
    std::filesystem::create_directories(program.path() / "Dic");
    G().gExePath = program.path().string() + "/";
    for (FormKind kind : {FormKind::NameAdrsSearch, FormKind::CategorySearch}) {
        SCOPED_TRACE(FormName(kind));
        std::optional<QRect> frame;
        boxes.upFor = text::Sjis("住所辞書がインストールされていません。");
        boxes.whileUp = [&] {
            QWidget* w = window->Windows().Get(kind);
            if (!w) return;
            frame = w->frameGeometry();
            if (kind == FormKind::NameAdrsSearch) Shot("shot-name-search-no-dictionaries.png");
        };
        window->Action(kind == FormKind::NameAdrsSearch ? "actNameAdrsSearch" : "actCategorySearch")->trigger();
        ASSERT_TRUE(WaitFor([&] { return frame.has_value(); })) << "no message of the missing dictionaries";
        EXPECT_GT(frame->height() - window->Windows().Get(kind)->height(), 34)
            << "the window manager's frame is not the tall one of this test";
        EXPECT_TRUE(work.contains(*frame)) << "frame " << frame->x() << "," << frame->y() << " " << frame->width() << " x "
                                           << frame->height() << " leaves the work area while the message is up";
        boxes.whileUp = nullptr;
        Settle(200);
        window->Windows().Get(kind)->close();
        Settle(200);
    }
}

// On a 1024 x 600 screen at 120 dots per inch (which Qt scales by 1.25) with a 14-point font, every
// window's frame, its bottom border included, lies wholly on the work area, counted in the X
// server's own pixels: the list window, 照会, テキストファイルの出力 (at 16 points too), 一覧表の印刷,
// テキストファイルの取り込み and 他のアドレス帳にコピー, each as it has been activated and framed.
TEST_F(UnderWindowManager, AtALargerScaleEveryFrameLiesWhollyOnTheWorkArea) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen->devicePixelRatio() != 1.25)
        GTEST_SKIP() << "needs a screen scaled by 1.25: run through run_window_manager_test.sh with QT_FONT_DPI=120";
    const QSize native = NativeScreen();
    const QRect work(0, 0, native.width(), native.height() - kPanel);
    const QFont was = QApplication::font();
    const auto inside = [&](const QWidget& w, const std::string& what) {
        const std::optional<QRect> frame = NativeFrame(w);
        ASSERT_TRUE(frame) << what << ": its frame could not be read";
        EXPECT_TRUE(work.contains(*frame)) << what << ": frame " << frame->x() << "," << frame->y() << " " << frame->width()
                                           << " x " << frame->height() << " leaves the work area of " << work.height()
                                           << " px";
    };
    const struct {
        const char* action;  // nullptr: the list window
        int points;
    } cases[] = {{nullptr, 14},        {"actInquiry", 14},    {"actExportFile", 14}, {"actExportFile", 16},
                 {"actListPrint", 14}, {"actImportFile", 14}, {"actAdrsCopy", 14}};
    RegisterFormMaker(FormKind::DataInquiry, MakeDataInquiry);
    window->SetSelected(0, true);  // the entry 照会 shows
    for (const auto& c : cases) {
        const std::string what = std::string(c.action ? c.action : "the list window") + " at " + std::to_string(c.points) + " pt";
        QFont font = was;
        font.setPointSize(c.points);
        QApplication::setFont(font);
        Settle(300);
        if (!c.action) {
            inside(*window, what);
            continue;
        }
        // Looked at once it has been the active window for a moment, from a timer, so that a modal
        // dialog is looked at from inside its own loop; then closed.
        bool done = false;
        QElapsedTimer since;
        QPointer<QWidget> seen;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget* active = QApplication::activeWindow();
            if (!active || active == window.get() || !active->isVisible()) return;
            if (active != seen) {
                seen = active;
                since.start();
                return;
            }
            if (since.elapsed() < 600) return;
            poll.stop();
            inside(*active, what);
            if (auto* dialog = qobject_cast<QDialog*>(active)) dialog->reject();
            else active->close();
            done = true;
        });
        poll.start(50);
        QAction* action = window->Action(c.action);
        if (action->isEnabled()) action->trigger();
        else if (std::string(c.action) == "actInquiry") window->actInquiryExecute();
        EXPECT_TRUE(WaitFor([&] { return done; }, 15000)) << what << ": no window came";
        poll.stop();
        Settle(200);
    }
    QApplication::setFont(was);
}

// A message box shows every line of its text whole, however quickly the window manager frames it:
// the box opened many times over a window just opened, as a window that opens with a message
// shows it, and over the list window. (One box in four or five came out as wide as its title, its
// lines cut, when the window manager reported the size the box's window was made at.)
TEST_F(UnderWindowManager, MessageBoxesShowEveryLineWhole) {
    const char* texts[] = {
        "住所辞書がインストールされていません。\r\n\r\n地域（都道府県・市区町村・町域）の一覧が空のため、\r\n"
        "地域を指定した絞り込みはできません。検索は全国が対象です。",
        "「会社名」の3文字目（U+1F600）は保存できない文字です  \r\nこの文字を変えてから保存してください  ",
    };
    boxes.real = true;
    int opened = 0;
    for (int round = 0; round < 12; ++round) {
        for (const char* text : texts) {
            // Every other box over a window that has just come on the screen.
            std::unique_ptr<QWidget> fresh;
            QWidget* owner = window.get();
            if (round % 2 == 0) {
                fresh = std::make_unique<QWidget>(nullptr, Qt::Window);
                fresh->resize(600, 400);
                fresh->show();
                owner = fresh.get();
            }
            std::vector<std::string> cut;
            QTimer poll;
            QObject::connect(&poll, &QTimer::timeout, [&] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                if (!box || !box->isActiveWindow()) return;
                poll.stop();
                // What the user sees once the box has come.
                Settle(150);
                cut = CutMessageLines(*box);
                box->accept();
            });
            poll.start(10);
            ShowMsgBoxPos(owner, text::Sjis(text), "", MB_OK | MB_ICONINFORMATION);
            ++opened;
            std::string all;
            for (const std::string& line : cut) all += "\n  " + line;
            EXPECT_TRUE(cut.empty()) << "opening " << opened << ":" << all;
        }
    }
    boxes.real = false;
}

}  // namespace
}  // namespace qv::list_window_testing
