/*
 * Tests the picture tool from its line protocol up to the running program. Fixed tables go through
 * the protocol's own functions, which parse and build lines, judge picture files and place the
 * tool's window. An ImageToolRequest is then driven against a scripted tool, and its effects are
 * read from the call log, the message boxes and the wait cursor. After that come the routing of a
 * chosen picture, the folder the picture dialog remembers and a real process talking over a
 * socket. Whatever takes time is awaited through WaitFor, which keeps the event loop turning
 * meanwhile.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <functional>

#include <QApplication>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QElapsedTimer>
#include <QWidget>
#include <QThread>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "editors/testing/EditorDoubles.h"
#include "editors/ImageToolBridge.h"
#include "outside/Feldrin/ImageToolProtocol.h"
#include "outside/Feldrin/PictureDialog.h"
#include "platform/testing/OtherUser.h"
#include "platform/testing/ProcessGuards.h"
#include "platform/testing/ScriptedMessageBox.h"
#include "platform/testing/TempDir.h"
#include "platform/testing/TempHome.h"
#include "tests/support/TestFolders.h"

namespace {

using namespace qv;
namespace fs = std::filesystem;
namespace it = qv::imagetool;
using namespace std::chrono_literals;

// Runs the event loop until done() or ms have passed; done()'s last answer.
template <class F>
bool WaitFor(F done, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        // Asked once more at the deadline, so a condition met by the last round of events still
        // counts as success.
        if (clock.elapsed() > ms) return done();
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        // processEvents returns at once when nothing is pending; without this pause the loop would
        // keep a processor core busy for the whole wait.
        QThread::msleep(2);
    }
    return true;
}

// ParseLine takes a line without its newline, while SelectLine and PathLine build lines that end
// in one. Keywords are case-sensitive, a trailing \r is dropped, and a path is the whole rest of
// the line, blanks included.
TEST(ImageToolProtocol, LinesAndTheirLimit) {
    struct Case {
        std::string line;
        it::Command command;
        std::string path;
        QRect opener;
    };
    // A frame needs exactly four numbers and a size above zero, and its left plus width and top
    // plus height must not exceed INT_MAX. So 2147483547 + 100 = 2147483647 is just taken, and
    // 2147483600 + 100 is refused.
    const Case cases[] = {
        {"SELECT", it::Command::Select, "", {}},
        {"SELECT 10 -20 300 400", it::Command::Select, "", QRect(10, -20, 300, 400)},
        {"SELECT 10 20 0 400", it::Command::Unknown, "", {}},
        {"SELECT 10 20 300", it::Command::Unknown, "", {}},
        {"SELECT 10 20 300 400 5", it::Command::Unknown, "", {}},
        {"SELECT a b c d", it::Command::Unknown, "", {}},
        // Frames whose right or bottom edge would leave int, and those just within it.
        {"SELECT 2147483600 0 100 100", it::Command::Unknown, "", {}},
        {"SELECT 0 2147483600 10 100", it::Command::Unknown, "", {}},
        {"SELECT 2147483400 0 100 100", it::Command::Select, "", QRect(2147483400, 0, 100, 100)},
        {"SELECT 99999999999 0 10 10", it::Command::Unknown, "", {}},
        {"SELECT 2147483547 0 100 100", it::Command::Select, "", QRect(2147483547, 0, 100, 100)},
        {"SELECT -2147483648 -2147483648 2 2", it::Command::Select, "", QRect(INT_MIN, INT_MIN, 2, 2)},
        {"CLOSE\r", it::Command::Close, "", {}},
        {"PATH /home/u/写真/a b.jpg", it::Command::Path, "/home/u/写真/a b.jpg", {}},
        {"PATH ", it::Command::Unknown, "", {}},
        {"select", it::Command::Unknown, "", {}},
        {"QUIT", it::Command::Unknown, "", {}},
    };
    for (const Case& c : cases) {
        // All three parts are compared for every line, so a refused line must also come back with
        // an empty path and a null frame, not with half-read values.
        const it::Message m = it::ParseLine(c.line);
        EXPECT_EQ(m.command, c.command) << c.line;
        EXPECT_EQ(m.path.string(), c.path) << c.line;
        EXPECT_EQ(m.opener, c.opener) << c.line;
    }
    EXPECT_EQ(it::SelectLine(), "SELECT\n");
    EXPECT_EQ(it::SelectLine(QRect(10, -20, 300, 400)), "SELECT 10 -20 300 400\n");
    EXPECT_EQ(it::ParseLine("SELECT 10 -20 300 400").opener, QRect(10, -20, 300, 400));

    // A path too long for one line gives an empty string instead of a cut path, which would name a
    // different file.
    EXPECT_TRUE(it::PathLine("/a/" + std::string(5000, 'b') + ".jpg").empty());
    EXPECT_EQ(it::PathLine("/a/b.jpg"), "PATH /a/b.jpg\n");
    EXPECT_EQ(it::SocketPath().filename(), "Feldrin.sock");
}

// The pictures the editors can use, and nothing else: BMP and JPEG files by name and by their
// first bytes (a PNG renamed .jpg would never reach the paper).
TEST(ImageToolProtocol, OnlyRegularPictureFilesAreTaken) {
    TempDir dir;
    // The strings are built from C literals, so the closing \x00 of the bitmap ends the literal
    // and is not stored: the file holds three bytes, and the test shows that these are enough.
    const std::string jpeg = "\xFF\xD8\xFF\xE0", bitmap = "BM\x36\x00", png = "\x89PNG\r\n";
    const fs::path jpg = dir.WriteFile("a.JPG", jpeg);
    // Opening a pipe for reading blocks until somebody writes to it. The check must therefore
    // refuse it by its file type before reading first bytes, or the test would hang.
    ASSERT_EQ(::mkfifo((dir.path() / "pipe.jpg").c_str(), 0600), 0);
    fs::create_directory(dir.path() / "folder.bmp");
    EXPECT_TRUE(it::IsAcceptablePicturePath(jpg));
    EXPECT_TRUE(it::IsAcceptablePicturePath(dir.WriteFile("b.jpeg", jpeg)));
    EXPECT_TRUE(it::IsAcceptablePicturePath(dir.WriteFile("d.bmp", bitmap)));
    // A start of image followed by anything: the editors decide, and say why they refuse.
    EXPECT_TRUE(it::IsAcceptablePicturePath(dir.WriteFile("e.jpg", "\xFF\xD8\x2E\xE0")));
    EXPECT_FALSE(it::IsAcceptablePicturePath(dir.WriteFile("c.png", png)));
    // Name and content have to agree: PNG bytes under a .jpg name fail, and so do JPEG bytes under
    // a .bmp name. An empty file has no first bytes to show.
    EXPECT_FALSE(it::IsAcceptablePicturePath(dir.WriteFile("png.jpg", png)));
    EXPECT_FALSE(it::IsAcceptablePicturePath(dir.WriteFile("jpeg.bmp", jpeg)));
    EXPECT_FALSE(it::IsAcceptablePicturePath(dir.WriteFile("empty.jpg", "")));
    // A relative path is refused outright, since its meaning depends on the working folder of the
    // process that reads it.
    EXPECT_FALSE(it::IsAcceptablePicturePath("a.jpg"));
    EXPECT_FALSE(it::IsAcceptablePicturePath(dir.path() / "missing.bmp"));
    EXPECT_FALSE(it::IsAcceptablePicturePath(dir.path() / "pipe.jpg"));
    EXPECT_FALSE(it::IsAcceptablePicturePath(dir.path() / "folder.bmp"));
}

// The tool's window stands beside the window that asked for it, on the screen.
TEST(ImageToolProtocol, TheToolsWindowStandsBesideItsOpener) {
    // The tool keeps 8 pixels away from its opener. On the right that gives 100 + 600 + 8 = 708;
    // where the right has no room, the left gives 700 - 300 - 8 = 392.
    const QRect screen(0, 0, 1366, 728);
    const QSize tool(300, 260);
    // The middle is counted from QRect::center(), which rounds down: 1365 / 2 = 682, less half the
    // tool's width, is 532, not 533. The case pulled up ends at 728 - 260 = 468, the lowest top
    // that still shows the whole tool.
    struct Case {
        const char* what;
        QRect opener;
        QPoint at;
    } cases[] = {
        {"right of it", QRect(100, 100, 600, 500), QPoint(708, 100)},
        {"left of it", QRect(700, 50, 600, 500), QPoint(392, 50)},
        {"over its middle when neither side has room", QRect(0, 0, 1366, 728), QPoint(532, 233)},
        {"pulled up onto the screen", QRect(100, 600, 400, 300), QPoint(508, 468)},
        {"no opener: the screen's middle", QRect(), QPoint(532, 233)},
        {"at the right edge of int", QRect(2147483400, 0, 100, 100), QPoint(1066, 0)},
        {"at the left edge of int", QRect(INT_MIN, INT_MIN, 2, 2), QPoint(0, 0)},
    };
    // The two openers at the edges of int guard the arithmetic: 2147483400 + 100 + 8 + 300 and
    // INT_MIN - 308 both leave the range of int, so sums made in int would overflow before the
    // result could be pulled back onto the screen.
    for (const Case& c : cases) {
        const QPoint at = it::PlaceBeside(tool, c.opener, screen);
        EXPECT_EQ(at, c.at) << c.what;
        EXPECT_TRUE(screen.contains(QRect(at, tool))) << c.what;
    }
}

// Drives a request against the scripted tool. The tool's windowAfterPolls sets how many looks it
// takes until its window is there, so a huge number stands for a tool that never comes up.
struct ToolCommand : ::testing::Test {
    ScriptedMessageBox boxes;
    ScriptedImageTool tool;
    QWidget owner;
    std::vector<bool> waits;
    // The second time is the limit of the whole wait; AToolThatNeverComesEndsTheWaitInTime
    // shortens it to 300 ms.
    std::unique_ptr<ImageToolRequest> Request(ImageToolRequest::Timing timing = {10ms, 2000ms}) {
        auto r = std::make_unique<ImageToolRequest>(&owner, tool, timing);
        // Taken from its parent so that the returned pointer is the sole owner and the widget
        // cannot delete the request as well.
        r->setParent(nullptr);
        r->OnWaitingChanged = [this](bool w) { waits.push_back(w); };
        return r;
    }
};

// With the window already there nothing is started and nothing is waited for. The opener passed on
// is the frame geometry, window borders included, since the tool is placed beside the whole
// window.
TEST_F(ToolCommand, ARunningToolIsRaisedAndAskedAgain) {
    auto request = Request();
    owner.setGeometry(120, 90, 500, 400);
    request->Run();
    request->Run();
    EXPECT_EQ(tool.log, (CallLog{"BringToFront", "BringToFront"}));
    EXPECT_EQ(tool.lastOpener, owner.frameGeometry());
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(ToolCommand, AMissingToolIsReported) {
    tool.windowAfterPolls = 1000;
    tool.programExists = false;
    // The answer is queued before Run(), because the box comes up inside that call.
    boxes.QueueAnswer(IDOK);
    auto request = Request();
    request->Run();
    EXPECT_TRUE(tool.log.empty());
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_TRUE(boxes.TextIs(0, "画像参照ツールがみつかりません  "));
    EXPECT_TRUE(boxes.FlagsAre(0, MB_OK | MB_ICONINFORMATION));
}

TEST_F(ToolCommand, AStartedToolIsAskedOnceItRuns) {
    tool.windowAfterPolls = 3;
    auto request = Request();
    request->Run();
    EXPECT_TRUE(request->Waiting());
    // Override cursors form a stack in Qt, so the null check after the wait proves that every
    // cursor set was also taken back.
    EXPECT_EQ(QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : Qt::ArrowCursor, Qt::WaitCursor);
    EXPECT_TRUE(WaitFor([&] { return !request->Waiting(); }, 2000));
    EXPECT_EQ(tool.log, (CallLog{"Start", "BringToFront"}));
    // Exactly one change each way: the handler is not called again for each look at the tool.
    EXPECT_EQ(waits, (std::vector<bool>{true, false}));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(ToolCommand, AToolThatNeverComesEndsTheWaitInTime) {
    tool.windowAfterPolls = 1000000;
    boxes.QueueAnswer(IDOK);
    auto request = Request({10ms, 300ms});
    const auto start = std::chrono::steady_clock::now();
    request->Run();
    EXPECT_TRUE(WaitFor([&] { return !request->Waiting(); }, 3000));
    const auto took = std::chrono::steady_clock::now() - start;
    // The lower bound shows that the request does not give up early; the upper one leaves room for
    // a slow machine but stays far below WaitFor's own 3 seconds.
    EXPECT_GE(took, 300ms);
    EXPECT_LT(took, 1500ms);
    EXPECT_EQ(tool.log, (CallLog{"Start"}));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_TRUE(boxes.TextIs(0, "画像参照ツールがみつかりません  "));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(ToolCommand, StoppingEndsTheWaitQuietly) {
    tool.windowAfterPolls = 1000000;
    auto request = Request();
    request->Run();
    request->Stop();
    // The condition is never true, so this simply turns the event loop for 50 ms and lets a timer
    // that is still running show itself.
    WaitFor([] { return false; }, 50);
    EXPECT_FALSE(request->Waiting());
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// Five deliveries, three answers: the missing file reaches nobody, and neither does the last one,
// after Forget. Destroying the dialog object is enough to end its registration, and the editor
// gets the next picture again.
TEST(ImageToolAnswers, TheDialogFirstThenTheEditorThenNobody) {
    TempDir dir;
    const fs::path picture = dir.WriteFile("a.bmp", "BM");
    ImageToolAnswers answers;
    std::vector<std::string> got;
    auto editor = std::make_unique<QObject>();
    auto dialog = std::make_unique<QObject>();
    answers.SetEditor(editor.get(), [&](const fs::path&) { got.push_back("editor"); });
    answers.Deliver(picture);
    answers.SetDialog(dialog.get(), [&](const fs::path&) { got.push_back("dialog"); });
    answers.Deliver(picture);
    answers.Deliver(dir.path() / "b.bmp");  // no such file
    dialog.reset();
    answers.Deliver(picture);
    answers.Forget(editor.get());
    answers.Deliver(picture);
    EXPECT_EQ(got, (std::vector<std::string>{"editor", "dialog", "editor"}));
}

// The tool's 「画像の選択」 opens among the user's files, not in the folder the tool was started
// from (the program's, or the source checkout for ./run.sh), and is offered again in the folder it
// was left in, unless that folder is gone.
TEST(PictureDialog, OpensInTheUsersFolders) {
    TempHome home;
    TempDir dir;
    QWidget window;
    std::unique_ptr<QFileDialog> dialog(it::MakePictureDialog(&window));
    // Without a parent the dialog belongs to the unique_ptr alone and is not deleted a second time
    // with the window.
    dialog->setParent(nullptr);
    EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8("画像の選択"));
    EXPECT_EQ(dialog->directory().absolutePath().toStdString(), home.Documents().string());

    const fs::path pictures = dir.path() / "写真";
    fs::create_directories(pictures);
    dialog->setDirectory(QString::fromStdString(pictures.string()));
    it::OfferPictureDialog(*dialog);
    EXPECT_EQ(dialog->directory().absolutePath().toStdString(), pictures.string()) << "left there";
    dialog->hide();
    fs::remove_all(pictures);
    it::OfferPictureDialog(*dialog);
    EXPECT_EQ(dialog->directory().absolutePath().toStdString(), home.Documents().string()) << "that folder is gone";
    dialog->hide();
}

// The folder outlives the tool, a new process each time: kept in the tool's own settings file when
// the dialog is closed, also when the picture was chosen by typing its full path into ファイル名
// (the dialog itself stays in the folder it showed).
TEST(PictureDialog, KeepsItsFolderAcrossRuns) {
    TempHome home;
    TempDir dir;
    const fs::path pictures = dir.path() / "写真", trip = dir.path() / "旅行";
    fs::create_directories(pictures);
    fs::create_directories(trip);
    std::ofstream(trip / "富士.bmp") << "BM";
    QWidget window;
    // One call stands for one run of the tool: a new dialog is made, offered, used and destroyed.
    // The folder is read before use() acts, so the returned value shows what the run before it has
    // stored.
    auto run = [&](const std::function<void(QFileDialog&)>& use) {
        std::unique_ptr<QFileDialog> dialog(it::MakePictureDialog(&window));
        it::OfferPictureDialog(*dialog);
        const std::string shown = dialog->directory().absolutePath().toStdString();
        use(*dialog);
        return shown;
    };

    EXPECT_EQ(run([&](QFileDialog& d) {
                  d.setDirectory(QString::fromStdString(pictures.string()));
                  d.reject();
              }),
              home.Documents().string());
    EXPECT_EQ(run([&](QFileDialog& d) {
                  auto* name = d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                  ASSERT_TRUE(name);
                  name->setText(QString::fromStdString((trip / "富士.bmp").string()));
                  // accept() is protected in QFileDialog but public in QDialog. The call is
                  // virtual, so the file dialog's own version still runs and checks the typed
                  // name.
                  static_cast<QDialog&>(d).accept();  // as 開く does
                  ASSERT_EQ(d.result(), QDialog::Accepted);
                  EXPECT_EQ(d.directory().absolutePath().toStdString(), trip.string()) << "the same run";
              }),
              pictures.string())
        << "left there when the tool closed";
    EXPECT_EQ(run([](QFileDialog& d) { d.reject(); }), trip.string()) << "the typed picture's folder";
    EXPECT_EQ(it::PictureToolSettingsFile(), home.path() / ".config" / "Kessa" / "Feldrin.ini");

    fs::remove_all(trip);
    EXPECT_EQ(run([](QFileDialog& d) { d.reject(); }), home.Documents().string()) << "that folder is gone";
}

// The real tool, answering from its environment.
TEST(ImageToolBridge, TheRealToolAnswersAndCloses) {
    const fs::path bin = test_folders::Program();
    TempDir dir;
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::blue);
    const fs::path picture = dir.path() / "chosen.jpg";
    ASSERT_TRUE(image.save(QString::fromStdString(picture.string()), "JPG"));
    const fs::path runtime = dir.path() / "run";
    fs::create_directory(runtime);
    // The XDG rules want the runtime folder to be open to its owner alone.
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    // Copied before setenv, which may invalidate the text getenv points to. Afterwards the old
    // pointer merely tells whether the variable was set, so that it can be unset again if it was
    // not.
    const std::string saved = old ? old : "";
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    ::setenv("FELDRIN_TEST_ANSWER", picture.c_str(), 1);

    ImageToolBridge bridge(bin);
    std::vector<fs::path> got;
    bridge.SetAnswerHandler([&](const fs::path& p) { got.push_back(p); });
    ASSERT_TRUE(bridge.ProgramExists());
    EXPECT_FALSE(bridge.WindowShown());
    bridge.Start();
    // Start() does not wait for the window, and a new process needs its time, hence the generous
    // limit.
    EXPECT_TRUE(WaitFor([&] { return bridge.WindowShown(); }, 10000));
    bridge.BringToFront(QRect(100, 100, 640, 480));
    EXPECT_TRUE(WaitFor([&] { return !got.empty(); }, 5000));
    EXPECT_EQ(got, (std::vector<fs::path>{picture}));
    bridge.Close();
    // The socket file disappearing from the runtime folder is the sign that the tool has really
    // shut down.
    EXPECT_TRUE(WaitFor([&] { return !fs::exists(runtime / "Feldrin.sock"); }, 5000));
    EXPECT_FALSE(bridge.WindowShown());

    ::unsetenv("FELDRIN_TEST_ANSWER");
    if (old) ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    else ::unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
