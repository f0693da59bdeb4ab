// The manual answers F1 in every window: each window that declares a help context is opened over
// the demo data (the manual's own table of views, tools/manual/ManualWindows.h), its context is
// read from the window as the F1 handler finds it, the page is computed by the program's own help
// route (TPDFHelp), and that page with its continuation, read back from the built manual, must name
// the window's title and each of its visible push and tool buttons. The windows' contexts and the
// page table must agree both ways.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "app/help/PdfHelp.h"
#include "platform/testing/TempDir.h"
#include "platform/text/SjisLiteral.h"
#include "tools/manual/ManualPages.h"
#include "tools/manual/ManualText.h"
#include "tools/manual/ManualWindows.h"

namespace qv::manual {
namespace {

namespace fs = std::filesystem;

// The help contexts whose pages are checked against their windows: every one. While the texts of
// a range of contexts are being written, lower this to leave the higher ones out for a while.
constexpr int kCheckedUpTo = 999;

fs::path BinDir() {
    const char* bin = std::getenv("QV_BIN_DIR");
    return bin ? fs::path(bin) : fs::path();
}
fs::path SourceDir() {
    const char* src = std::getenv("QV_SOURCE_DIR");
    return src ? fs::path(src) : fs::path();
}
fs::path TextFolder() { return SourceDir() / "tools/manual/text"; }

// The page the program opens for a help context: the manual's help object with a viewer that notes
// the page it is asked for.
class NotingViewer final : public IPdfViewer {
public:
    explicit NotingViewer(int* page) : page_(page) {}
    int Locate() override { return 0; }
    int Open(const std::string&, int page, int*) override {
        *page_ = page;
        return 0;
    }
    void Close(const std::string&) override {}

private:
    int* page_;
};

int PageOpenedFor(int context) {
    int page = -1;
    TPDFHelp help(std::make_unique<NotingViewer>(&page));
    // As the program's start sets it up.
    PrepareProgramManual(help, BinDir().string() + "/");
    help.ShowPage(context == 999 ? 0 : context);
    return page;
}

// The pages of a window's sections, as the writer laid them out (build/manual/pages.tsv).
std::map<int, std::pair<int, int>> ContinuationPages() {
    std::map<int, std::pair<int, int>> pages;
    std::ifstream in(BinDir() / "../manual/pages.tsv");
    std::string context;
    int page, first, last;
    while (in >> context >> page >> first >> last)
        if (context != "first-start") pages[std::stoi(context)] = {first, last};
    return pages;
}

// Text without blanks and line breaks: the manual breaks lines anywhere in Japanese.
QString Squeezed(QString s) {
    s.remove(QRegularExpression(QStringLiteral("[\\s\\x{3000}]")));
    return s;
}

// The text of pages first to last (0-based) of the built manual, through pdftotext.
QString PdfText(int first, int last) {
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (tool.isEmpty()) return {};
    QProcess p;
    p.start(tool, {"-enc", "UTF-8", "-f", QString::number(first + 1), "-l", QString::number(last + 1),
                   QString::fromStdString((BinDir() / "Quvarn215.pdf").string()), "-"});
    if (!p.waitForFinished(60000)) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// What the page of context and its continuation say: from the PDF, else (no pdftotext) from the
// text file the writer set.
QString PageAndContinuation(int context, const std::map<int, std::pair<int, int>>& continuation) {
    const int page = PageOpenedFor(context);
    QString text = PdfText(page, page);
    if (text.isEmpty() && QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
        const fs::path file = ManualTextFile(TextFolder(), context);
        return fs::exists(file) ? QString::fromStdString(ReadManualText(file).AllText()) : QString();
    }
    const auto c = continuation.find(context);
    if (c != continuation.end() && c->second.first >= 0) text += PdfText(c->second.first, c->second.second);
    return text;
}

// The name the manual gives a button: its caption without the mnemonic, or, icon-only, its tool tip.
QString ButtonCaption(const QAbstractButton& b) {
    const auto* tool = qobject_cast<const QToolButton*>(&b);
    if (tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly) return {};
    return QString::fromStdString(StripMnemonic(b.text().toStdString()));
}

// The visible push and tool buttons of a window's state: on a page of a tab widget other than the
// first, those of that page (the window's common buttons belong to its first page).
std::vector<QAbstractButton*> VisibleButtons(QWidget& window) {
    QWidget* scope = &window;
    if (auto* tabs = window.findChild<QTabWidget*>(); tabs && tabs->currentIndex() > 0) scope = tabs->currentWidget();
    std::vector<QAbstractButton*> buttons;
    for (QAbstractButton* b : scope->findChildren<QAbstractButton*>()) {
        if (!qobject_cast<QPushButton*>(b) && !qobject_cast<QToolButton*>(b)) continue;
        if (!b->isVisibleTo(&window) || b->objectName().startsWith(QLatin1String("qt_"))) continue;
        // Parts of Qt's own controls (tab scrollers, spin arrows), not the window's buttons.
        if (qobject_cast<QTabBar*>(b->parentWidget())) continue;
        if (ButtonCaption(*b).isEmpty() && b->toolTip().isEmpty()) continue;
        buttons.push_back(b);
    }
    return buttons;
}

class ManualPages : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_FALSE(BinDir().empty()) << "run through ctest, which names the program folder";
    }
    TempDir tmp;
};

// Every window of the checked contexts: its page and continuation name its title and its buttons.
TEST_F(ManualPages, NameEveryWindowsTitleAndButtons) {
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        << "pdftotext not found: install the Debian package poppler-utils";
    const auto continuation = ContinuationPages();
    ASSERT_FALSE(continuation.empty()) << "the writer's page map is missing: build the target Manual";
    ManualStage stage(tmp.path() / "stage", BinDir());
    for (const WindowView& view : WindowViews()) {
        if (view.context > kCheckedUpTo) continue;
        SCOPED_TRACE(std::string(view.name) + ", help context " + std::to_string(view.context));
        const fs::path file = ManualTextFile(TextFolder(), view.context);
        EXPECT_TRUE(fs::exists(file)) << file << " is missing: the page of " << view.name << " has no text";
        QWidget* w = ShowView(stage, view, 0);
        if (!w) {
            ADD_FAILURE() << "could not be opened";
            continue;
        }
        const int context = HelpContextOf(*w);
        EXPECT_EQ(context, view.context) << "F1 finds another help context";
        const QString page = Squeezed(PageAndContinuation(context, continuation));
        EXPECT_TRUE(page.contains(Squeezed(w->windowTitle()))) << "the title " << w->windowTitle().toStdString();
        for (QAbstractButton* b : VisibleButtons(*w)) {
            const QString caption = Squeezed(ButtonCaption(*b)), tip = Squeezed(b->toolTip());
            EXPECT_TRUE((!caption.isEmpty() && page.contains(caption)) || (!tip.isEmpty() && page.contains(tip)))
                << "the button " << b->objectName().toStdString() << " \"" << (caption.isEmpty() ? tip : caption).toStdString()
                << "\" is named neither on page " << PageOpenedFor(context) + 1 << " nor in its continuation";
        }
        CloseView(stage, w);
    }
}

// Each help context a window declares has its page in the table, each page of the table is
// declared by a window, and the page of a context that several windows share names each of them.
TEST_F(ManualPages, AgreeWithTheWindowsHelpContextsBothWays) {
    std::set<int> table;
    for (const HelpPage& p : kHelpPages) EXPECT_TRUE(table.insert(p.context).second) << p.context << " is in the table twice";
    ManualStage stage(tmp.path() / "stage", BinDir());
    std::map<int, std::set<QString>> declared;  // context -> the titles of the windows that declare it
    for (const WindowView& view : WindowViews()) {
        SCOPED_TRACE(view.name);
        QWidget* w = ShowView(stage, view, 0);
        ASSERT_TRUE(w) << "could not be opened";
        const int context = HelpContextOf(*w);
        EXPECT_EQ(context, view.context) << "the window declares another help context than its view says";
        declared[context].insert(w->windowTitle());
        CloseView(stage, w);
    }
    for (const auto& [context, titles] : declared)
        EXPECT_TRUE(table.count(context)) << "help context " << context << " of " << titles.begin()->toStdString()
                                          << " has no page in the table";
    for (int context : table)
        if (context <= kCheckedUpTo)
            EXPECT_TRUE(declared.count(context)) << "help context " << context << " of the table is declared by no window";
    for (const auto& [context, titles] : declared) {
        if (titles.size() < 2 || context > kCheckedUpTo) continue;
        const int page = PageOpenedFor(context);
        const QString text = Squeezed(PdfText(page, page));
        for (const QString& title : titles)
            EXPECT_TRUE(text.contains(Squeezed(title))) << "the page of help context " << context << " does not name "
                                                        << title.toStdString();
    }
}

// A text file that breaks the format stops the build with its name and line.
TEST(ManualText, RefusesABrokenFileNamingItsLine) {
    const struct {
        const char* what;
        const char* text;
        int line;
    } cases[] = {
        {"no title", "目的\n", 1},
        {"sections out of order", "# t\n## 開き方\n", 2},
        {"an entry on the window's page", "# t\n## 目的\n### x\n", 3},
        {"a reference without a number", "# t\n## 目的\n{{ab}}\n", 3},
        {"a reference to no page", "# t\n## 目的\nok\n## 開き方\n- {{4}}\n", 5},
        {"a section missing", "# t\n## 目的\n## 開き方\n## 項目\n## 操作の手順\n", 5},
    };
    for (const auto& c : cases) {
        try {
            ParseManualText(c.text, "x/038.md");
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const ManualTextError& e) {
            EXPECT_NE(std::string(e.what()).find("x/038.md:" + std::to_string(c.line) + ":"), std::string::npos)
                << c.what << ": " << e.what();
        }
    }
    const ManualText ok = ParseManualText("# t\n## 目的\na\n\nb\n## 開き方\n- x\n## 項目\n### 登録\ny\n## 操作の手順\n## メッセージ\n", "f");
    EXPECT_EQ(ok.Section("項目").entries.at(0).name, "登録");
    EXPECT_EQ(ok.Section("目的").lines, (std::vector<std::string>{"a", "", "b"}));
}

TEST(ManualText, NamesButtonsWithoutTheirMnemonics) {
    for (const auto& [caption, name] : std::vector<std::pair<std::string, std::string>>{
             {"登録(&R)", "登録"}, {"&OK", "OK"}, {"名前を付けて保存(&A)...", "名前を付けて保存"}, {"A&&B", "A&B"}})
        EXPECT_EQ(StripMnemonic(caption), name) << caption;
}

}  // namespace
}  // namespace qv::manual
