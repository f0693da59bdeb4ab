// Which windows are the program's and which the window manager frames, one rule that the Tab
// order, the screen reader's names, the captions' links and the work area share; and the one watch
// that tells them of each window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QWindow>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/shared/WidgetKinds.h"
#include "app/shared/WindowWatch.h"

namespace qv {

// A dialog of the program's, by a class of its own, and one built on Qt's message box.
class TKindsDialog : public QDialog {
public:
    using QDialog::QDialog;
};
class TKindsBox : public QMessageBox {};

namespace {

TEST(WidgetKinds, AWindowIsTheProgramsByWhatItIsBuiltOnAndFramedByItsTypeAndFlags) {
    const struct {
        const char* what;
        std::function<QWidget*()> make;
        WindowKind kind;
        bool framed;
    } cases[] = {
        {"a plain widget as a window", [] { return new QWidget; }, WindowKind::Program, true},
        {"a dialog of the program's class", [] { return new TKindsDialog; }, WindowKind::Program, true},
        {"a main window", [] { return new QMainWindow; }, WindowKind::Program, true},
        {"a tool window", [] { return new QWidget(nullptr, Qt::Tool); }, WindowKind::Program, true},
        // The name dictionary's pop-up places itself under its field, past the window manager.
        {"a frameless tool window past the window manager",
         [] { return new QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus | Qt::BypassWindowManagerHint); },
         WindowKind::Program, false},
        {"a frameless window", [] { return new QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint); }, WindowKind::Program, false},
        {"a window past the window manager", [] { return new QWidget(nullptr, Qt::Window | Qt::BypassWindowManagerHint); },
         WindowKind::Program, false},
        {"Qt's message box", [] { return new QMessageBox; }, WindowKind::Qts, true},
        {"a program's class on Qt's message box", [] { return new TKindsBox; }, WindowKind::Qts, true},
        {"Qt's file dialog", [] { return new QFileDialog; }, WindowKind::Qts, true},
        {"a window built on a line edit", [] { return new QLineEdit; }, WindowKind::Qts, true},
        {"the splash", [] { return new QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint); }, WindowKind::None, false},
        {"a pop-up", [] { return new QWidget(nullptr, Qt::Popup); }, WindowKind::None, false},
        {"a tool tip", [] { return new QWidget(nullptr, Qt::ToolTip); }, WindowKind::None, false},
    };
    for (const auto& c : cases) {
        std::unique_ptr<QWidget> w(c.make());
        EXPECT_EQ(KindOfWindow(*w), c.kind) << c.what;
        EXPECT_EQ(IsProgramWindow(*w), c.kind == WindowKind::Program) << c.what;
        EXPECT_EQ(IsFramedWindow(*w), c.framed) << c.what;
    }
    QWidget window;
    auto* control = new QLineEdit(&window);
    EXPECT_EQ(KindOfWindow(*control), WindowKind::None) << "a control";
    EXPECT_FALSE(IsFramedWindow(*control)) << "a control";
}

// What a follower heard, one line a moment: "shown Program" ...
struct Heard final : WindowFollower {
    explicit Heard(std::string n) : name(std::move(n)) {}
    void Shown(QWidget& w, WindowKind k) override { Note("shown", w, k); }
    void PartShown(QWidget& w, WindowKind k) override { Note("part", w, k); }
    void Hidden(QWidget& w, WindowKind k) override { Note("hidden", w, k); }
    void Activated(QWidget& w, WindowKind k) override { Note("activated", w, k); }
    void ResizedByProgram(QWidget& w, WindowKind k) override { Note("resized", w, k); }
    void Note(const char* moment, QWidget& w, WindowKind k) {
        lines.push_back(name + " " + moment + " " + w.objectName().toStdString() +
                        (k == WindowKind::Program ? " program" : k == WindowKind::Qts ? " qt" : " none"));
        if (log) log->push_back(lines.back());
    }
    std::string name;
    std::vector<std::string> lines;
    std::vector<std::string>* log = nullptr;
};

TEST(WindowWatch, TellsEachFollowerOnceWhatBefellWhichWindowInTheOrderTheyCame) {
    static Heard first("first"), second("second");
    std::vector<std::string> log;
    first.log = second.log = &log;
    FollowWindows(first);
    FollowWindows(second);
    FollowWindows(first);  // once however often

    // Each step, and what the two heard of it.
    QWidget window;
    window.setObjectName(QStringLiteral("window"));
    auto* layout = new QVBoxLayout(&window);
    auto* later = new QLineEdit(&window);
    layout->addWidget(later);
    later->hide();
    // Room for the part that shows later: showing it does not grow the window.
    window.resize(400, 300);
    QMessageBox box;
    box.setObjectName(QStringLiteral("box"));
    QWidget popUp(nullptr, Qt::Popup);
    popUp.setObjectName(QStringLiteral("popUp"));
    const auto both = [](const std::string& what) { return std::vector<std::string>{"first " + what, "second " + what}; };
    const struct {
        const char* step;
        std::function<void()> act;
        std::vector<std::string> heard;
    } steps[] = {
        {"the window shows", [&] { window.show(); }, both("shown window program")},
        {"the window is activated", [&] { QApplication::setActiveWindow(&window); }, both("activated window program")},
        {"a part of it shows later", [&] { later->show(); }, both("part window program")},
        {"the program resizes it", [&] { window.resize(window.size() + QSize(30, 20)); }, both("resized window program")},
        // The user's dragging comes from the window system.
        {"the user resizes it",
         [&] {
             window.windowHandle()->resize(window.size() + QSize(10, 10));
             QApplication::processEvents();
         },
         {}},
        {"it hides", [&] { window.hide(); }, both("hidden window program")},
        {"Qt's message box shows", [&] { box.show(); }, both("shown box qt")},
        {"a pop-up shows and hides", [&] { popUp.show(); popUp.hide(); }, {}},
    };
    // What was heard first: a message box lays itself out again as it shows, after its Shown.
    for (const auto& s : steps) {
        log.clear();
        s.act();
        const std::vector<std::string> first(log.begin(), log.begin() + std::min(log.size(), std::max<std::size_t>(s.heard.size(), 1)));
        EXPECT_EQ(first, s.heard) << s.step;
    }
    first.log = second.log = nullptr;
}

}  // namespace
}  // namespace qv
