// Administrator mode, the about dialog's texts and the manual: the password check, the version and
// system labels, the page rule and error codes of the manual, and the built manual itself.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QInputMethodQueryEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPdfDocument>
#include <QPdfPageNavigator>
#include <QPdfSelection>
#include <QPdfView>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <thread>

#include <csignal>
#include <poll.h>
#include <sys/wait.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "app/shared/TabOrder.h"
#include "platform/WindowPlaces.h"
#include "platform/testing/FakeProcessLauncher.h"
#include "tools/manual/ManualPages.h"
#include "app/help/ManualChannel.h"
#include "app/help/ManualRoute.h"
#include "app/help/ManualViewer.h"
#include "platform/MessageBoxService.h"
#include "platform/PasswordCheck.h"
#include "app/help/PdfHelp.h"
#include "app/widgets/ProgramIcon.h"
#include "platform/testing/ProcessGuards.h"
#include "platform/testing/ScriptedMessageBox.h"
#include "app/settings/Settings.h"
#include "platform/text/SjisLiteral.h"
#include "app/help/SwtichAdmin.h"
#include "platform/testing/TempDir.h"
#include "app/help/VerInfo.h"
#include "app/shared/AppSubForm.h"
#include "tests/app/WaitFor.h"
#include "tests/support/TestFolders.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// ----- Administrator mode ------------------------------------------------------------------------

TEST(AdminPassword, TheCheckAgainstTheStoredHash) {
    const std::string stored = password::Hash("Adm1n-Pass", 1000);
    const std::string sixteen = password::Hash("abcdefghijklmnop", 1000);
    struct Case {
        const char* what;
        std::string typed;
        std::string stored;
        AdminPasswordCheck expected;
    };
    const Case cases[] = {
        {"exact", "Adm1n-Pass", stored, AdminPasswordCheck::Match},
        {"blanks around it", "  Adm1n-Pass\t", stored, AdminPasswordCheck::Match},
        {"other letter case", "adm1n-pass", stored, AdminPasswordCheck::Mismatch},
        {"a blank inside", "Adm1n -Pass", stored, AdminPasswordCheck::Mismatch},
        {"sixteen characters", "abcdefghijklmnop", sixteen, AdminPasswordCheck::Match},
        {"no password set", "anything", "", AdminPasswordCheck::Mismatch},
        {"a damaged stored value", "Adm1n-Pass", stored.substr(0, stored.size() - 3), AdminPasswordCheck::Damaged},
        {"an old reversible form", "Adm1n-Pass", "0A1B2C3D4E5F60718293A4B5C6D7E8F9", AdminPasswordCheck::Damaged},
    };
    for (const Case& c : cases) EXPECT_EQ(CheckAdminPassword(c.typed, c.stored), c.expected) << c.what;
}

TEST(AdminPassword, TheDialogSaysWhyAndStaysOpen) {
    ResetGlobals();
    G().gAdminPassword = password::Hash("secret", 1000);
    TSwitchAdminMode dialog;
    dialog.edtPassword->setText(QStringLiteral("abcdefghijklmnopq"));
    EXPECT_EQ(dialog.edtPassword->text().size(), 16) << "a 17th character cannot be typed";
    {
        ScriptedMessageBox boxes;
        boxes.QueueAnswer(IDOK);
        dialog.edtPassword->setText(QStringLiteral("Secret"));
        dialog.btnSwitchClick();
        EXPECT_TRUE(boxes.TextIs(0, "パスワードが違います  "));
        EXPECT_TRUE(boxes.FlagsAre(0, MB_ICONWARNING));
        EXPECT_EQ(dialog.result(), 0);
    }
    {
        G().gAdminPassword = "pbkdf2-sha256$x";
        ScriptedMessageBox boxes;
        boxes.QueueAnswer(IDOK);
        dialog.btnSwitchClick();
        EXPECT_TRUE(boxes.TextIs(0, "管理者パスワードの設定が正しくありません  \r\n管理者モード設定ツールで設定し直してください  "));
    }
    G().gAdminPassword = password::Hash("secret", 1000);
    dialog.edtPassword->setText(QStringLiteral(" secret "));
    dialog.btnSwitchClick();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    ResetGlobals();
}

// ----- The about dialog's texts ------------------------------------------------------------------

TEST(AboutTexts, VersionAndSystemLabels) {
    EXPECT_EQ(FormatAppVersion(21, 5, 0, 0), "(21.5)");
    EXPECT_EQ(FormatAppVersion(21, 5, 1, 0), "(21.5.1)");
    EXPECT_EQ(FormatAppVersion(21, 5, 0, 7), "(21.5)");

    struct Case {
        TWinOsRecord os;
        const char* label;
    };
    const Case cases[] = {
        {{2, 10, 0, 17134, 1, false, "", 48}, "Windows 10 Pro  [10.00.17134 ]"},
        {{2, 10, 0, 17763, 3, false, "", 0}, "Windows Server  [10.00.17763 ]"},
        {{2, 6, 1, 7601, 1, false, "Service Pack 1 ", 1}, "Windows 7 Ultimate  [6.01.7601 Service Pack 1]"},
        {{2, 6, 1, 7601, 3, false, "", 6}, "Windows Server 2008 R2  [6.01.7601 ]"},
        {{2, 6, 4, 9600, 1, false, "", 0}, "Windows NT 6.x (unknown)  [6.04.9600 ]"},
        {{2, 5, 1, 2600, 1, true, "Service Pack 3", 0}, "Windows XP Home Edition  [5.01.2600 Service Pack 3]"},
        {{2, 5, 1, 2600, 1, false, "", 0}, "Windows XP Professional  [5.01.2600 ]"},
        {{2, 5, 2, 3790, 1, false, "", 0}, "Windows XP  [5.02.3790 ]"},
        {{2, 4, 0, 1381, 1, false, "Service Pack 6", 0}, "Windows NT 4.0  [4.00.1381 Service Pack 6]"},
        {{2, 11, 0, 1, 1, false, "", 0}, "  [11.00.1 ]"},
        {{1, 4, 10, (4u << 24) | (10u << 16) | 2222u, 0, false, " A ", 0}, "Windows 98 SE  [4.10.2222A]"},
        {{1, 4, 0, (4u << 24) | 1111u, 0, false, "", 0}, "Windows 95 OSR 2  [4.00.1111]"},
        {{1, 4, 0, (4u << 24) | 1213u, 0, false, "", 0}, "Windows 95 OSR 2.1  [4.00.1213]"},
        {{1, 4, 90, (4u << 24) | (90u << 16) | 3000u, 0, false, "", 0}, "Windows Me  [4.90.3000]"},
        {{0, 3, 10, 8, 0, false, "", 0}, "Win32s on Windows3.1 [3.10.8]"},
    };
    for (const Case& c : cases) EXPECT_EQ(WindowsOsLabel(c.os), c.label);

    EXPECT_EQ(LinuxOsLabel("NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n", "6.1.0-18-amd64"),
              "Debian GNU/Linux 12 (bookworm)  [6.1.0-18-amd64]");
    EXPECT_EQ(LinuxOsLabel("", "6.1.0"), "Linux  [6.1.0]");

    EXPECT_EQ(FormatMemoryText(1536ull * 1024 * 1024, 16ull * 1024 * 1024 * 1024),
              "利用可能なメモリ:  1,572,864 / 16,777,216 (KB)");
    EXPECT_EQ(FormatMemoryText(1535, 100), "利用可能なメモリ:  1 / 0 (KB)");  // 1.499 and 0.098 KB
    EXPECT_EQ(FormatMemoryPercent(1, 3), "[33.3 %]");
    EXPECT_EQ(FormatMemoryPercent(0, 0), "[0.0 %]");
}

TEST(AboutTexts, TheDialogShowsThisProgramAndOpensItsLinks) {
    FakeProcessLauncher launcher;
    TVersionInfo dialog;
    EXPECT_EQ(dialog.lblAppVersion->text(), QStringLiteral("(21.5)"));
    EXPECT_TRUE(dialog.lblOSVersion->text().contains(QStringLiteral("  [")));
    EXPECT_TRUE(dialog.lblMemoryAvailable->text().startsWith(QString::fromUtf8("利用可能なメモリ:  ")));
    EXPECT_TRUE(OpenLink(kProductUrl));
    ASSERT_EQ(launcher.Opened().size(), 1u);
    EXPECT_EQ(launcher.Opened()[0], kProductUrl);
    launcher.openResult = false;
    EXPECT_TRUE(OpenLink(kMakerUrl));  // the desktop failed: xdg-open
    ASSERT_EQ(launcher.Runs().size(), 1u);
    EXPECT_EQ(launcher.Runs()[0].program, fs::path("xdg-open"));
    EXPECT_EQ(launcher.Runs()[0].args, std::vector<std::string>{kMakerUrl});
}

// The box shown as the program shows it: Tab ordered by place, the window active.
void ShowAsAUserSeesIt(TVersionInfo& dialog) {
    dialog.show();
    QApplication::processEvents();
    OrderTabsByPlace(dialog);
    dialog.activateWindow();
}

// The two links are reached by Tab, after one another and before OK, open with Space or Enter as a
// button does, and are said by their texts.
TEST(AboutTexts, TheLinksAreReachedByTabAndOpenFromTheKeyboard) {
    FakeProcessLauncher launcher;
    TVersionInfo dialog;
    ShowAsAUserSeesIt(dialog);
    dialog.btnOK->setFocus(Qt::TabFocusReason);
    struct Link {
        QLabel* label;
        Qt::Key key;
        const char* url;
        const char* spoken;
    };
    const Link links[] = {{dialog.lblURL, Qt::Key_Space, kMakerUrl, "Kessa"},
                          {dialog.lblURLApp, Qt::Key_Return, kProductUrl, "製品の紹介ページ"}};
    std::size_t opened = 0;
    for (const Link& l : links) {
        SCOPED_TRACE(l.spoken);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), l.label);
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(l.label);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->text(QAccessible::Name).toStdString(), l.spoken);
        QTest::keyClick(l.label, l.key);
        ASSERT_EQ(launcher.Opened().size(), ++opened);
        EXPECT_EQ(launcher.Opened().back(), l.url);
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), dialog.btnOK);
}

// The box opens on OK: the Enter that a user presses to close it closes it, and opens no link.
TEST(AboutTexts, EnterClosesTheBoxAsItOpens) {
    FakeProcessLauncher launcher;
    TVersionInfo dialog;
    ShowAsAUserSeesIt(dialog);
    QApplication::processEvents();
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget(), dialog.btnOK);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(launcher.Opened().empty());
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

// The links are blue and underlined, and on a dark palette (qt6ct's darker scheme) a blue that reads
// on the window: pure blue there was 1.9:1.
TEST(AboutTexts, TheLinksReadOnADarkPalette) {
    const QPalette was = QApplication::palette();
    for (const QRgb window : {QRgb(0xefefef), QRgb(0x222020)}) {
        QPalette p = was;
        p.setColor(QPalette::Window, QColor(window));
        QApplication::setPalette(p);
        TVersionInfo dialog;
        for (QLabel* link : {dialog.lblURL, dialog.lblURLApp}) {
            link->ensurePolished();
            const QColor text = link->palette().color(QPalette::WindowText);
            const QColor under = dialog.palette().color(QPalette::Window);
            EXPECT_GE(ContrastRatio(text, under), 4.5) << text.name().toStdString() << " on " << under.name().toStdString();
            EXPECT_EQ(text.hsvHue(), 240) << text.name().toStdString();
            EXPECT_TRUE(link->font().underline());
        }
    }
    QApplication::setPalette(was);
}

// The program has an icon of its own: the about dialog's picture, and every window's once installed.
TEST(AboutTexts, TheProgramsIconIsTheDialogsPictureAndEveryWindowsIcon) {
    const QIcon icon = ProgramIcon();
    ASSERT_FALSE(icon.isNull());
    for (int size : {16, 32, 48, 256}) {
        const QImage image = icon.pixmap(size, size).toImage();
        ASSERT_EQ(image.size(), QSize(size, size));
        // Drawn, not blank: the corners are clear and the middle is not.
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << size;
        EXPECT_GT(qAlpha(image.pixel(size / 2, size / 2)), 200) << size;
    }
    // A window hands the window system every size the icon lists, converted and copied each time
    // a window is made: only the small ones are listed, the large ones are drawn when asked for.
    for (const QSize& size : icon.availableSizes()) EXPECT_LE(size.width(), 64) << size.width();
    EXPECT_FALSE(icon.availableSizes().isEmpty());
    TVersionInfo dialog;
    const auto* picture = dialog.findChild<QLabel*>(QStringLiteral("imgIcon"));
    ASSERT_NE(picture, nullptr);
    EXPECT_FALSE(picture->pixmap().isNull());
    EXPECT_EQ(picture->pixmap().size(), QSize(48, 48));

    const QIcon before = QApplication::windowIcon();
    InstallProgramIcon();
    QWidget window;
    EXPECT_EQ(window.windowIcon().cacheKey(), icon.cacheKey());
    EXPECT_EQ(dialog.windowIcon().cacheKey(), icon.cacheKey());
    QApplication::setWindowIcon(before);
}

// ----- The manual --------------------------------------------------------------------------------

class FakeViewer : public IPdfViewer {
public:
    int locate = 0;
    int openResult = 0;
    int detail = 0;
    std::vector<int>* pages;
    explicit FakeViewer(std::vector<int>* log) : pages(log) {}
    int Locate() override { return locate; }
    int Open(const std::string&, int page, int* d) override {
        pages->push_back(page);
        *d = detail;
        return openResult;
    }
    void Close(const std::string&) override { pages->push_back(-1); }
};

class Manual : public ::testing::Test {
protected:
    Manual() { file = tmp.WriteFile("Quvarn215.pdf", "%PDF-1.4\n"); }
    TPDFHelp Make(int locate = 0, int openResult = 0, int detail = 0) {
        auto viewer = std::make_unique<FakeViewer>(&pages);
        viewer->locate = locate;
        viewer->openResult = openResult;
        viewer->detail = detail;
        TPDFHelp help(std::move(viewer));
        help.SetTitle(text::Sjis("Tovana2017 Ver.21.5 Omnar 操作ガイド"));
        help.LocateReader();
        help.SetFileName(file.string());
        help.SetPageOffset(3);
        help.SetUseOffset(true);
        return help;
    }
    TempDir tmp;
    fs::path file;
    std::vector<int> pages;
};

TEST_F(Manual, HelpContextNOpensPageNPlusThree) {
    TPDFHelp help = Make();
    ASSERT_FALSE(help.NotReady());
    EXPECT_EQ(help.ErrorCode(), 0);
    for (int context : {5, 0, 1, 147}) help.ShowPage(context);
    help.CloseDocument();
    EXPECT_EQ(pages, (std::vector<int>{8, 0, 4, 150, -1}));
}

TEST_F(Manual, ErrorCodesAndTheirTexts) {
    struct Case {
        const char* what;
        int locate, open, detail;
        bool removeFile;
        int code;
        const char* text;  // nullptr: no text
        bool shown;
    };
    const Case cases[] = {
        {"no viewer", 101, 0, 0, false, 101, "Adobe Reader がインストールされていません  ", false},
        {"viewer too old", 102, 0, 0, false, 102,
         "インストールされている Adobe Reader には対応していません  \r\nVer.9 以降の Adobe Reader をインストールしてください  ", false},
        {"manual missing", 0, 0, 0, true, 201, "『Tovana2017 Ver.21.5 Omnar 操作ガイド』が見つかりません  ", true},
        {"viewer unreachable", 0, 301, 0, false, 301, "PDFファイルの呼び出しができませんでした  \r\nRC = 301  ", false},
        {"viewer not answering", 0, 302, 0, false, 302, "PDFファイルの呼び出しができませんでした  \r\nRC = 302  ", true},
        {"file not opened", 0, 303, 4, false, 303, "PDFファイルの呼び出しができませんでした  \r\nRC = 303 / 4  ", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TPDFHelp help = Make(c.locate, c.open, c.detail);
        if (c.removeFile) fs::remove(file);
        ScriptedMessageBox boxes;
        if (c.shown) boxes.QueueAnswer(IDOK);
        if (!help.NotReady()) help.ShowPage(5);
        EXPECT_EQ(help.ErrorCode(), c.code);
        EXPECT_EQ(help.ErrorText(), text::Sjis(c.text));
        EXPECT_EQ(boxes.Count(), c.shown ? 1u : 0u);
        if (c.shown) { EXPECT_TRUE(boxes.FlagsAre(0, MB_ICONERROR)); }
        if (c.removeFile) file = tmp.WriteFile("Quvarn215.pdf", "%PDF-1.4\n");
    }
}

// The program's reader of the manual with no viewer program in the program folder: the help
// request says so, in the program's words, and waits for nothing.
TEST_F(Manual, AViewerThatCannotStartIsSaid) {
    const fs::path runtime = tmp.path() / "runtime";
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    const char* outer = std::getenv("XDG_RUNTIME_DIR");
    const std::string saved = outer ? outer : "";
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    TPDFHelp help(MakeManualReader(tmp.path()));
    PrepareProgramManual(help, tmp.path().string() + "/");
    ScriptedMessageBox boxes;
    boxes.QueueAnswer(IDOK);
    const auto start = std::chrono::steady_clock::now();
    help.ShowPage(5);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(help.ErrorCode(), 302);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_TRUE(boxes.TextIs(0, "PDFファイルの呼び出しができませんでした  \r\nRC = 302  \r\n"
                                "マニュアルの表示プログラム（Quvarn215Manual）がプログラムフォルダーにありません  "))
        << "and why";
    EXPECT_TRUE(boxes.FlagsAre(0, MB_ICONERROR));
    if (outer) setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    else unsetenv("XDG_RUNTIME_DIR");
}

// The viewer as the program finds it on the socket: it listens after a while, takes every
// connection and answers each with answer (nothing when empty).
class ListeningViewer {
public:
    ListeningViewer(fs::path socket, std::chrono::milliseconds after, std::string answer)
        : thread_([this, socket, after, answer] {
              std::this_thread::sleep_for(after);
              const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
              sockaddr_un address{};
              address.sun_family = AF_UNIX;
              std::strncpy(address.sun_path, socket.c_str(), sizeof address.sun_path - 1);
              ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
              ::listen(fd, 8);
              std::vector<int> taken;
              pollfd wait{fd, POLLIN, 0};
              while (!done_) {
                  if (::poll(&wait, 1, 50) <= 0) continue;
                  taken.push_back(::accept(fd, nullptr, nullptr));
                  if (!answer.empty()) (void)!::send(taken.back(), answer.data(), answer.size(), MSG_NOSIGNAL);
              }
              for (const int t : taken) ::close(t);
              ::close(fd);
          }) {}
    ~ListeningViewer() {
        done_ = true;
        thread_.join();
    }

private:
    std::atomic<bool> done_{false};
    std::thread thread_;
};

// What the viewer does or says reaches the user in the program's words, each help request within
// its bound: a viewer that starts listening late and then says nothing (the viewer's start and its
// answer together wait no longer than the request's bound), one that finds the file too large,
// one that finds its page tree no manual's (told by its number, as the document's own errors), and
// one that shows no manual but its own program folder's.
TEST_F(Manual, WhatTheViewerSaysIsToldInTime) {
    const struct {
        std::chrono::milliseconds listensAfter;
        std::string answer;
        int code;
        const char* text;
    } cases[] = {
        {1500ms, "", 302,
         "PDFファイルの呼び出しができませんでした  \r\nRC = 302  \r\nマニュアルの表示プログラムが応答しませんでした  "},
        {0ms, manualviewer::FailedLine(manualviewer::kFileTooLarge), 303,
         "PDFファイルの呼び出しができませんでした  \r\nRC = 303 / 100  \r\nマニュアルのファイルが大きすぎて表示できません  "},
        {0ms, manualviewer::FailedLine(manualviewer::kTooManyPages), 303,
         "PDFファイルの呼び出しができませんでした  \r\nRC = 303 / 102  "},
        {0ms, manualviewer::FailedLine(manualviewer::kNotTheManual), 303,
         "PDFファイルの呼び出しができませんでした  \r\nRC = 303 / 104  \r\n"
         "マニュアルの表示プログラムは、そのプログラムフォルダーのマニュアルのほかは表示しません  "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        const fs::path runtime = tmp.path() / ("runtime" + std::to_string(&c - cases));
        fs::create_directories(runtime);
        fs::permissions(runtime, fs::perms::owner_all);  // the user's own, as a runtime folder is taken
        EnvGuard env;
        env.Set("XDG_RUNTIME_DIR", runtime.c_str());
        tmp.WriteFile("Quvarn215Manual", "");
        const fs::path socket = manualviewer::SocketPath();
        ASSERT_EQ(socket.parent_path(), runtime);
        FakeProcessLauncher launcher;
        std::optional<ListeningViewer> viewer(std::in_place, socket, c.listensAfter, c.answer);
        // Listening before the request, when it listens at once.
        if (c.listensAfter == 0ms) {
            ASSERT_TRUE(testing_support::WaitFor([&] { return fs::exists(socket); }));
        }
        TPDFHelp help(MakeManualReader(tmp.path(), {}, 2000ms));
        PrepareProgramManual(help, tmp.path().string() + "/");
        ScriptedMessageBox boxes;
        boxes.QueueAnswer(IDOK);
        const auto start = std::chrono::steady_clock::now();
        help.ShowPage(5);
        const auto took = std::chrono::steady_clock::now() - start;
        viewer.reset();
        EXPECT_LT(took, 3000ms);
        EXPECT_EQ(launcher.Runs().size(), c.listensAfter > 0ms ? 1u : 0u);
        EXPECT_EQ(help.ErrorCode(), c.code);
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_TRUE(boxes.TextIs(0, c.text)) << boxes.TextUtf8(0);
    }
}

fs::path BuiltManual() { return test_folders::Program() / "Quvarn215.pdf"; }

// A viewer that holds its lock and answers nothing (here one stopped, as one caught in a loop
// answers nothing) would keep every later viewer from starting, and every help request would wait
// and fail: the next request ends it, starts another in its place and shows the manual, within
// the request's limit and the new viewer's start, without a box.
TEST(BuiltManual, AViewerThatDoesNotAnswerIsReplaced) {
    const fs::path bin = test_folders::Program();
    TempDir tmp;
    const fs::path runtime = tmp.path() / "runtime";
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
    EnvGuard env;
    env.Set("XDG_RUNTIME_DIR", runtime.c_str());
    env.Set("QT_QPA_PLATFORM", "offscreen");
    const fs::path socket = manualviewer::SocketPath();
    ASSERT_EQ(socket.parent_path(), runtime);
    const std::string viewerProgram = (bin / manualviewer::kProgramName).string();
    const pid_t stuck = ::fork();
    if (stuck == 0) {
        ::execl(viewerProgram.c_str(), viewerProgram.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ASSERT_GT(stuck, 0);
    const bool listened = testing_support::WaitFor([&] { return manualviewer::Ask(socket, manualviewer::PageLine(), 500ms).connected; }, 10000);
    ::kill(stuck, SIGSTOP);
    if (!listened) {
        ::kill(stuck, SIGKILL);
        ::waitpid(stuck, nullptr, 0);
        FAIL() << "the first viewer never listened";
    }

    constexpr auto kLimit = 3000ms;
    TPDFHelp help(MakeManualReader(bin, {}, kLimit));
    PrepareProgramManual(help, bin.string() + "/");
    ScriptedMessageBox boxes;
    const auto start = std::chrono::steady_clock::now();
    help.ShowPage(5);
    const auto took = std::chrono::steady_clock::now() - start;
    int status = 0;
    const bool ended = testing_support::WaitFor([&] { return ::waitpid(stuck, &status, WNOHANG) == stuck; }, 3000);
    if (!ended) {
        ::kill(stuck, SIGKILL);
        ::waitpid(stuck, nullptr, 0);
    }
    EXPECT_TRUE(ended) << "the viewer that did not answer runs on";
    EXPECT_EQ(help.ErrorCode(), 0);
    EXPECT_EQ(boxes.Count(), 0u) << (boxes.Count() ? boxes.TextUtf8(0) : "");
    EXPECT_LT(took, kLimit + 10000ms);
    const manualviewer::Exchange page = manualviewer::Ask(socket, manualviewer::PageLine(), 2000ms);
    EXPECT_EQ(page.answer.command, manualviewer::Command::At);
    EXPECT_EQ(page.answer.page, 5 + kManualPageOffset);
    help.CloseDocument();
}

TEST(BuiltManual, EveryHelpContextHasItsOwnPage) {
    QPdfDocument doc;
    ASSERT_EQ(doc.load(QString::fromStdString(BuiltManual().string())), QPdfDocument::Error::None);
    int last = 0;
    for (const auto& page : manual::kHelpPages) {
        last = std::max(last, page.context);
        const QString text = doc.getAllText(page.context + manual::kPageOffset).text();
        EXPECT_TRUE(text.contains(QString::fromUtf8(page.title.data(), static_cast<int>(page.title.size()))))
            << page.context << ": " << text.toStdString();
    }
    // The window pages end with the last context's; the sections of the windows follow it.
    ASSERT_GT(doc.pageCount(), last + manual::kPageOffset + 1);
    EXPECT_TRUE(doc.getAllText(last + manual::kPageOffset + 1).text().contains(QString::fromUtf8("ページの続き")));
    EXPECT_TRUE(doc.getAllText(0).text().contains(QString::fromUtf8("操作ガイド")));
}

// The program's help route, as its start sets the manual up, against the manual the build wrote:
// every window's context lands on the page that carries the window's title, the page the writer
// says it put there.
TEST(BuiltManual, TheProgramsRouteLandsOnTheWindowsPages) {
    QPdfDocument doc;
    ASSERT_EQ(doc.load(QString::fromStdString(BuiltManual().string())), QPdfDocument::Error::None);
    std::map<int, int> written;  // context -> page, as the writer laid the pages out
    std::ifstream table(BuiltManual().parent_path() / "../manual/pages.tsv");
    for (std::string context, page, first, last; table >> context >> page >> first >> last;)
        if (context != "first-start") written[std::stoi(context)] = std::stoi(page);
    ASSERT_FALSE(written.empty());

    std::vector<int> opened;
    TPDFHelp help(std::make_unique<FakeViewer>(&opened));
    PrepareProgramManual(help, BuiltManual().parent_path().string() + "/");
    ASSERT_FALSE(help.NotReady());
    for (const auto& page : manual::kHelpPages) {
        opened.clear();
        help.ShowPage(page.context);
        ASSERT_EQ(opened.size(), 1u) << page.context;
        EXPECT_EQ(opened[0], written[page.context]) << page.context;
        EXPECT_TRUE(doc.getAllText(opened[0]).text().contains(QString::fromUtf8(page.title.data(), int(page.title.size()))))
            << page.context << " opens page " << opened[0];
    }
    opened.clear();
    help.ShowPage(0);
    EXPECT_EQ(opened, std::vector<int>{0}) << "context 0: the cover";
}

// What the program and the viewer program say to each other: a request and its answers read back
// as they were written, and anything else refused, so that a garbled line closes the connection.
TEST(ManualChannel, LinesAreReadBackOrRefused) {
    namespace mv = manualviewer;
    const fs::path file = "/opt/操作 ガイド/Quvarn215.pdf";
    std::string line = mv::ShowLine(file, 39, QRect(-1366, 20, 640, 480));
    ASSERT_EQ(line.back(), '\n');
    line.pop_back();
    const mv::Message read = mv::ParseLine(line);
    EXPECT_EQ(read.command, mv::Command::Show);
    EXPECT_EQ(read.page, 39);
    EXPECT_EQ(read.opener, QRect(-1366, 20, 640, 480)) << "a screen left of the first one";
    EXPECT_EQ(read.file, file);
    EXPECT_TRUE(mv::ParseLine("SHOW 0 0 0 0 0 /m.pdf").opener.isEmpty()) << "no asking window";
    EXPECT_EQ(mv::ParseLine("SHOW 0 -2147483648 2147483646 2 2 /m.pdf").opener, QRect(INT_MIN, 2147483646, 2, 2))
        << "a frame at the very edges of int";
    const mv::Message at = mv::ParseLine("AT 40 256\r");
    EXPECT_EQ(at.command, mv::Command::At);
    EXPECT_EQ(at.page, 40);
    EXPECT_EQ(at.count, 256);
    EXPECT_EQ(mv::ParseLine("FAILED 3").error, 3);

    EXPECT_TRUE(mv::ShowLine("relative.pdf", 0, {}).empty());
    EXPECT_TRUE(mv::ShowLine("/a\nCLOSE", 0, {}).empty()) << "one line per request";
    EXPECT_TRUE(mv::ShowLine("/" + std::string(5000, 'x'), 0, {}).empty());
    for (const char* refused : {"SHOW 1 0 0 0 0 relative.pdf", "SHOW -1 0 0 0 0 /m.pdf", "SHOW 1 0 0 0 /m.pdf",
                                "SHOW 1 0 0 -5 4 /m.pdf", "SHOW x 0 0 0 0 /m.pdf", "SHOW 1 0 0 0 0", "AT 1", "AT 1 2 3",
                                "AT -1 2", "FAILED", "FAILED 1 2", "PAGE 3", "show 1 0 0 0 0 /m.pdf", "",
                                // frames whose right or bottom edge would leave int
                                "SHOW 0 2147483647 0 2 2 /x", "SHOW 0 0 2147483600 10 100 /x",
                                "SHOW 0 0 0 2147483648 2 /x"}) {
        EXPECT_EQ(mv::ParseLine(refused).command, mv::Command::Unknown) << refused;
    }
}

// The viewer's place: over the window that asked, with its frame within the screen's area free of
// panels, cut to it where the screen is smaller.
TEST(ManualViewerPlace, TheFrameStaysWithinTheFreeArea) {
    const QMargins frame(4, 30, 4, 4);
    const QSize wanted(820, 900);
    const struct {
        const char* what;
        QRect opener, available;
        QRect client;
    } cases[] = {
        // 1366 x 768 with a 30-pixel panel below: 704 high, so that the frame ends at the panel.
        {"panel below, over the list window", {100, 20, 900, 650}, {0, 0, 1366, 738}, {140, 30, 820, 704}},
        {"panel above", {100, 40, 900, 650}, {0, 30, 1366, 738}, {140, 60, 820, 704}},
        {"a dialog low at the right", {1100, 500, 260, 200}, {0, 0, 1366, 738}, {542, 30, 820, 704}},
        {"a small dialog in the middle", {583, 300, 200, 100}, {0, 0, 1366, 738}, {273, 30, 820, 704}},
        {"no window asked", {}, {0, 0, 1920, 1040}, {550, 83, 820, 900}},
        {"a screen smaller than the window", {}, {0, 0, 800, 600}, {4, 30, 792, 566}},
        {"a second screen to the right", {1500, 100, 400, 300}, {1366, 0, 1280, 1000}, {1370, 30, 820, 900}},
        // Openers as far as an int reaches: half a step over them must not leave int.
        {"an opener at the left edge of int", {INT_MIN, INT_MIN, 2, 2}, {0, 0, 1366, 738}, {4, 30, 820, 704}},
        {"an opener at the right edge of int", {2147483000, 2147483000, 600, 600}, {0, 0, 1366, 738}, {542, 30, 820, 704}},
    };
    for (const auto& c : cases) {
        const QRect client = ManualViewerGeometry(wanted, c.opener, c.available, frame);
        EXPECT_EQ(client, c.client) << c.what;
        EXPECT_TRUE(c.available.contains(client.marginsAdded(frame))) << c.what;
    }
}

// The viewer window as a help request shows it: over the asking window, wherever that is, with
// its frame within the free area of its screen.
TEST(BuiltManual, TheViewerOpensWithinTheFreeArea) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    for (const QRect& opener : {QRect(), QRect(screen.right() - 200, screen.bottom() - 150, 200, 150), QRect(0, 0, 300, 200)}) {
        TManualViewer v;
        v.SetManual(BuiltManual());
        ASSERT_EQ(v.LoadFile(BuiltManual().string()), QPdfDocument::Error::None);
        v.ShowPage(8, opener);
        QApplication::processEvents();
        const QRect frame = v.frameGeometry();
        EXPECT_TRUE(screen.contains(frame)) << "opener " << opener.x() << "," << opener.y() << ": " << frame.x() << ","
                                            << frame.y() << " " << frame.width() << "x" << frame.height();
    }
}

// Under a compositor that tells no work area and leaves the title bar to the program, the viewer's
// window, with the bar and borders the program draws (Qt's: 30 pixels and 3), ends on the screen
// even when the compositor puts it below a panel of its own (weston's: 32 pixels at the top).
TEST(BuiltManual, TheViewerFitsBelowAnUntoldPanelWhereItDrawsItsTitleBar) {
    SetWindowPlatformForTesting(QStringLiteral("wayland"));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    ASSERT_EQ(QGuiApplication::primaryScreen()->availableGeometry(), screen) << "a screen that tells no work area";
    {
        TManualViewer v;
        v.SetManual(BuiltManual());
        ASSERT_EQ(v.LoadFile(BuiltManual().string()), QPdfDocument::Error::None);
        v.ShowPage(8, QRect());
        QApplication::processEvents();
        const QRect frame = v.frameGeometry() != v.geometry() ? v.frameGeometry() : v.geometry().marginsAdded({3, 30, 3, 3});
        EXPECT_LE(32 + frame.height(), screen.height()) << frame.width() << "x" << frame.height();
    }
    SetWindowPlatformForTesting(QString());
}

// The page box is a number box as the program's others: the input method stays off in it, and
// full-width digits (typed with the input method on before, or pasted) are taken as digits.
TEST(BuiltManual, ThePageBoxTakesNumbersAsTheNumberFieldsDo) {
    TManualViewer v;
    v.SetManual(BuiltManual());
    ASSERT_EQ(v.LoadFile(BuiltManual().string()), QPdfDocument::Error::None);
    v.show();
    QApplication::processEvents();
    // The box takes the focus and answers the input method for its edit.
    QInputMethodQueryEvent query(Qt::ImEnabled);
    QApplication::sendEvent(v.spnPage, &query);
    EXPECT_FALSE(query.value(Qt::ImEnabled).toBool());
    const struct {
        const char* what;
        QString typed;
        int page;  // 0-based
    } cases[] = {
        {"half-width", QStringLiteral("12"), 11},
        {"full-width", QString::fromUtf8("２４"), 23},
        {"mixed", QString::fromUtf8("3９"), 38},
    };
    for (const auto& c : cases) {
        v.SetPage(0);
        v.spnPage->setFocus();
        v.spnPage->selectAll();
        for (QChar ch : c.typed) {
            QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(v.spnPage, &key);
        }
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(v.spnPage, &enter);
        QApplication::processEvents();
        EXPECT_EQ(v.Page(), c.page) << c.what;
    }
}

// A new size lays the pages out anew at another height: the page that was shown stays, as it
// does across a zoom, also after the user has turned to it.
TEST(BuiltManual, ANewSizeKeepsThePageShown) {
    const auto settle = [] {
        for (int i = 0; i < 20; ++i) QApplication::processEvents();
    };
    TManualViewer v;
    v.SetManual(BuiltManual());
    ASSERT_EQ(v.LoadFile(BuiltManual().string()), QPdfDocument::Error::None);
    v.resize(760, 560);
    v.show();
    settle();
    QScrollBar* bar = v.pdfView->verticalScrollBar();
    const auto offsetOf = [&](int page) {
        v.SetPage(0);
        v.SetPage(page);
        settle();
        return bar->value();
    };
    for (const QSize& size : {QSize(560, 560), QSize(760, 420), QSize(700, 560)}) {
        v.SetPage(56);
        settle();
        v.resize(size);
        settle();
        EXPECT_EQ(v.Page(), 56) << size.width() << "x" << size.height();
        const int kept = bar->value();
        EXPECT_EQ(kept, offsetOf(56)) << size.width() << "x" << size.height();
    }
}

// The first request of a run shows the page as a later request for it does: the page is found
// once the new window has its size, not before.
TEST(BuiltManual, TheFirstRequestShowsThePageAsALaterOneDoes) {
    const auto settle = [] {
        for (int i = 0; i < 20; ++i) QApplication::processEvents();
    };
    const auto scrolled = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QStringLiteral("ManualViewer") && w->isVisible())
                if (auto* view = w->findChild<QPdfView*>(QStringLiteral("pdfView"))) return view->verticalScrollBar()->value();
        return -1;
    };
    const std::unique_ptr<IPdfViewer> viewer = MakeQtPdfViewer(BuiltManual());
    int detail = 0;
    ASSERT_EQ(viewer->Open(BuiltManual().string(), 20, &detail), 0);
    settle();
    const int first = scrolled();
    ASSERT_EQ(viewer->Open(BuiltManual().string(), 8, &detail), 0);
    settle();
    ASSERT_EQ(viewer->Open(BuiltManual().string(), 20, &detail), 0);
    settle();
    EXPECT_GT(first, 0);
    EXPECT_EQ(first, scrolled());
}

// The first page asked for after another page: the view goes back to it, by a help request and by
// the viewer's own page number alike.
TEST(BuiltManual, TheFirstPageComesBackAfterAnother) {
    const auto settle = [] {
        for (int i = 0; i < 20; ++i) QApplication::processEvents();
    };
    TManualViewer v;
    v.SetManual(BuiltManual());
    ASSERT_EQ(v.LoadFile(BuiltManual().string()), QPdfDocument::Error::None);
    v.ShowPage(0);
    settle();
    QScrollBar* bar = v.pdfView->verticalScrollBar();
    const int top = bar->value();
    const struct {
        const char* what;
        std::function<void(int page)> go;
    } ways[] = {
        {"help request", [&](int page) { v.ShowPage(page); }},
        {"page number", [&](int page) { v.SetPage(page); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.what);
        way.go(12);
        settle();
        ASSERT_GT(bar->value(), top);
        way.go(0);
        settle();
        EXPECT_EQ(bar->value(), top);
        EXPECT_EQ(v.Page(), 0);
        EXPECT_EQ(v.spnPage->value(), 1);
    }
}

TEST(BuiltManual, TheViewerOpensAtThePageAndIsReused) {
    const std::unique_ptr<IPdfViewer> viewer = MakeQtPdfViewer(BuiltManual());
    int detail = 0;
    ASSERT_EQ(viewer->Open(BuiltManual().string(), 41, &detail), 0);
    ASSERT_EQ(viewer->Open(BuiltManual().string(), 8, &detail), 0);
    int windows = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() != QStringLiteral("ManualViewer") || !w->isVisible()) continue;
        ++windows;
        auto* view = w->findChild<QPdfView*>(QStringLiteral("pdfView"));
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->pageNavigator()->currentPage(), 8);
    }
    EXPECT_EQ(windows, 1);

    // Any other file is not the manual, and the window goes on showing the manual's page.
    TempDir tmp;
    const fs::path damaged = tmp.WriteFile("broken.pdf", "%PDF-1.4\nnot really a pdf");
    EXPECT_EQ(viewer->Open(damaged.string(), 0, &detail), 303);
    EXPECT_EQ(detail, manualviewer::kNotTheManual);
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QStringLiteral("ManualViewer") && w->isVisible()) {
            EXPECT_EQ(w->findChild<QPdfView*>(QStringLiteral("pdfView"))->pageNavigator()->currentPage(), 8);
        }
    }
}

// The search goes from the match it showed to the next one, page after page, round the end of
// the document and back to where it started.
TEST(ManualSearch, TheNextMatchGoesRoundTheDocument) {
    const std::vector<int> counts = {0, 2, 0, 1, 0};  // matches per page
    auto on = [&](int page) { return counts[static_cast<std::size_t>(page)]; };
    const struct {
        const char* what;
        ManualMatch from;
        bool backwards;
        ManualMatch next;
    } cases[] = {
        {"from before the first page", {-1, 0}, false, {1, 0}},
        {"the second match of a page", {1, 0}, false, {1, 1}},
        {"on to the next page", {1, 1}, false, {3, 0}},
        {"round the end", {3, 0}, false, {1, 0}},
        {"a page without matches", {2, -1}, false, {3, 0}},
        {"backwards from after the last page", {-1, 0}, true, {3, 0}},
        {"backwards on a page", {1, 1}, true, {1, 0}},
        {"backwards round the start", {1, 0}, true, {3, 0}},
        {"backwards from a page without matches", {2, 1 << 30}, true, {1, 1}},
    };
    for (const auto& c : cases) EXPECT_EQ(NextManualMatch(5, c.from, c.backwards, on), c.next) << c.what;
    EXPECT_EQ(NextManualMatch(3, {0, 0}, false, [](int p) { return p == 2 ? 1 : 0; }), (ManualMatch{2, 0}));
    EXPECT_EQ(NextManualMatch(3, {2, 0}, false, [](int p) { return p == 2 ? 1 : 0; }), (ManualMatch{2, 0}))
        << "the only match comes round again";
    EXPECT_EQ(NextManualMatch(3, {-1, 0}, false, [](int) { return 0; }).page, -1) << "nowhere";
    EXPECT_EQ(NextManualMatch(0, {-1, 0}, false, on).page, -1) << "no pages";
}

// The viewer's own controls on the built manual: page number and count, previous and next page,
// the two zooms and the text search.
TEST(BuiltManual, TheViewerPagesZoomsAndFinds) {
    TManualViewer v;
    v.SetManual(BuiltManual());
    ASSERT_EQ(v.LoadFile(BuiltManual().string()), QPdfDocument::Error::None);
    v.show();
    QApplication::processEvents();
    const int pages = v.PageCount();
    ASSERT_GT(pages, 40);
    EXPECT_EQ(v.lblPageCount->text(), QString::fromUtf8("/ %1 ページ").arg(pages));
    EXPECT_EQ(v.windowTitle(), v.document->metaData(QPdfDocument::MetaDataField::Title).toString());

    v.SetPage(0);
    EXPECT_EQ(v.spnPage->value(), 1);
    EXPECT_FALSE(v.tbtnPrior->isEnabled());
    EXPECT_TRUE(v.tbtnNext->isEnabled());
    v.tbtnNext->click();
    EXPECT_EQ(v.Page(), 1);
    EXPECT_EQ(v.spnPage->value(), 2);
    v.spnPage->setValue(20);
    EXPECT_EQ(v.Page(), 19);
    v.tbtnPrior->click();
    EXPECT_EQ(v.Page(), 18);
    v.SetPage(pages + 5);
    EXPECT_EQ(v.Page(), pages - 1) << "past the end: the last page";
    EXPECT_FALSE(v.tbtnNext->isEnabled());

    v.tbtnFitPage->click();
    EXPECT_EQ(v.pdfView->zoomMode(), QPdfView::ZoomMode::FitInView);
    EXPECT_TRUE(v.tbtnFitPage->isChecked());
    EXPECT_FALSE(v.tbtnFitWidth->isChecked());
    v.tbtnFitWidth->click();
    EXPECT_EQ(v.pdfView->zoomMode(), QPdfView::ZoomMode::FitToWidth);
    EXPECT_TRUE(v.tbtnFitWidth->isChecked());
    // Another zoom keeps the page that was shown: the view's own offset, kept in pixels across
    // the new zoom, would show another page.
    const auto offsetOf = [&](int page) {
        v.SetPage(0);
        v.SetPage(page);
        QCoreApplication::processEvents();
        return v.pdfView->verticalScrollBar()->value();
    };
    for (const auto& [from, to] : {std::pair{v.tbtnFitWidth, v.tbtnFitPage}, std::pair{v.tbtnFitPage, v.tbtnFitWidth}}) {
        from->click();
        v.SetPage(30);
        QCoreApplication::processEvents();
        to->click();
        QCoreApplication::processEvents();
        const int kept = v.pdfView->verticalScrollBar()->value();
        EXPECT_EQ(v.Page(), 30) << to->objectName().toStdString();
        EXPECT_EQ(kept, offsetOf(30)) << to->objectName().toStdString();
    }

    // The pages that hold the word, as the document's own text tells.
    const QString word = QString::fromUtf8("カテゴリ検索");
    std::vector<int> holding;
    for (int p = 0; p < pages; ++p)
        if (v.document->getAllText(p).text().contains(word)) holding.push_back(p);
    ASSERT_GE(holding.size(), 2u);
    v.SetPage(holding[0] + 1);
    v.edtFind->setText(word);
    v.tbtnFindNext->click();
    const auto after = std::upper_bound(holding.begin(), holding.end(), holding[0]);
    const int expected = after != holding.end() ? *after : holding[0];
    EXPECT_EQ(v.LastMatch().page, expected);
    EXPECT_EQ(v.Page(), expected);
    EXPECT_TRUE(v.lblFind->isVisibleTo(&v));
    v.tbtnFindPrior->click();
    EXPECT_LE(v.LastMatch().page, expected);

    v.edtFind->setText(QString::fromUtf8("見当たらない言葉"));
    EXPECT_FALSE(v.Find(v.edtFind->text()));
    EXPECT_EQ(v.lblFind->text(), QString::fromUtf8("「見当たらない言葉」は見つかりませんでした"));

    v.CloseFile();
    EXPECT_EQ(v.PageCount(), 0);
    EXPECT_FALSE(v.tbtnNext->isEnabled());
    EXPECT_FALSE(v.edtFind->isEnabled());
}

}  // namespace
}  // namespace qv
