// The manual answers F1 in every window: each window that declares a help context is opened over
// the demo data (the manual's own table of views, tools/manual/ManualWindows.h), its context is
// read from the window as the F1 handler finds it, the page is computed by the program's own help
// route (TPDFHelp) and must carry the page's heading; the page's hand-written text must name the
// window's title, give each visible push and tool button an entry of its own and name each command
// of its menus. The windows' contexts and the page table must agree both ways; the contents and the
// index, read back from the built manual, must list every window under its title bar's title and
// every entry with its page.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFile>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QRegularExpression>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "app/help/PdfHelp.h"
#include "platform/testing/TempDir.h"
#include "platform/text/SjisLiteral.h"
#include "tests/support/TestFolders.h"
#include "tools/manual/ManualPages.h"
#include "tests/shell/ManualPageReading.h"
#include "tools/manual/ManualText.h"
#include "tools/manual/ManualWindows.h"

namespace qv::manual {
namespace {

namespace fs = std::filesystem;

// The help contexts whose pages are checked against their windows: every one. While the texts of
// a range of contexts are being written, lower this to leave the higher ones out for a while.
constexpr int kCheckedUpTo = 999;

fs::path BinDir() { return test_folders::Program(); }
fs::path SourceDir() { return test_folders::Source(); }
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

// Where the writer put the entries of the pages and the index (build/manual/entries.tsv, beside
// pages.tsv): each entry's context (-1 the first-start chapter), page (0-based) and name.
struct EntryPlace {
    int context;
    int page;
    QString name;
};
struct WrittenPlaces {
    std::vector<EntryPlace> entries;
    int firstIndexPage = -1, lastIndexPage = -1;
    int firstStartPage = -1;
};
WrittenPlaces ReadWrittenPlaces() {
    WrittenPlaces places;
    QFile file(QString::fromStdString((BinDir() / "../manual/entries.tsv").string()));
    if (file.open(QIODevice::ReadOnly)) {
        while (!file.atEnd()) {
            const QStringList f = QString::fromUtf8(file.readLine()).chopped(1).split(QLatin1Char('\t'));
            if (f.size() == 4 && f[0] == QLatin1String("entry")) places.entries.push_back({f[1].toInt(), f[2].toInt(), f[3]});
            if (f.size() == 3 && f[0] == QLatin1String("index")) places.firstIndexPage = f[1].toInt(), places.lastIndexPage = f[2].toInt();
        }
    }
    std::ifstream pages(BinDir() / "../manual/pages.tsv");
    std::string context;
    int page, first, last;
    while (pages >> context >> page >> first >> last)
        if (context == "first-start") places.firstStartPage = page;
    return places;
}

// Text without blanks and line breaks: the manual breaks lines anywhere in Japanese. The font
// prints the full-width tilde as the wave dash.
QString Squeezed(QString s) {
    s.remove(QRegularExpression(QStringLiteral("[\\s\\x{3000}]")));
    s.replace(QChar(0xFF5E), QChar(0x301C));
    return s;
}

// The text of pages first to last (0-based) of the built manual, through pdftotext; with layout,
// the columns of a line kept apart by blanks.
QString PdfText(int first, int last, bool layout = false) {
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (tool.isEmpty()) return {};
    QProcess p;
    QStringList args = {"-enc", "UTF-8", "-f", QString::number(first + 1), "-l", QString::number(last + 1),
                        QString::fromStdString((BinDir() / "Quvarn215.pdf").string()), "-"};
    if (layout) args.prepend(QStringLiteral("-layout"));
    p.start(tool, args);
    if (!p.waitForFinished(60000)) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The name the manual gives a button: the caption it shows, without the mnemonic, or, showing an
// icon alone, its tool tip (the short part, as the windows write hints "short|long"; a tool bar's
// button that of its action).
QString ButtonName(const QAbstractButton& b) {
    const auto* tool = qobject_cast<const QToolButton*>(&b);
    const QString caption = QString::fromStdString(StripMnemonic(b.text().toStdString())).trimmed();
    const bool iconOnly = tool && !b.icon().isNull() && tool->toolButtonStyle() == Qt::ToolButtonIconOnly;
    if (!iconOnly && !caption.isEmpty()) return caption;
    QString tip = b.toolTip();
    if (tip.isEmpty() && tool && tool->defaultAction()) tip = tool->defaultAction()->toolTip();
    return tip.section(QLatin1Char('|'), 0, 0).trimmed();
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
        // Parts of controls, not the window's buttons: Qt's tab scrollers and the arrows of the
        // program's number fields, which step the number beside them.
        if (qobject_cast<QTabBar*>(b->parentWidget())) continue;
        if (b->parentWidget()->inherits("qv::TUpDown") || b->parentWidget()->inherits("qv::TPrtNumberEdit") ||
            b->parentWidget()->objectName().startsWith(QLatin1String("ud")))
            continue;
        buttons.push_back(b);
    }
    return buttons;
}

// The names an entry's heading gives: the whole, and each of its parts ("前方一致・あいまい",
// "線の色（色の選択のボタン）" name 線の色 and 色の選択 as well).
std::set<QString> NamesOfEntry(const QString& heading) {
    static const QRegularExpression separators(QStringLiteral("[・、/／（）()「」\\s\\x{3000}]+"));
    std::set<QString> names = {Squeezed(heading)};
    // "罫線・色（ページの切り替え）" names the button 罫線・色.
    static const QRegularExpression note(QStringLiteral("（[^（）]*）$"));
    names.insert(Squeezed(QString(heading).remove(note)));
    for (QString part : heading.split(separators, Qt::SkipEmptyParts)) {
        names.insert(part);
        if (part.endsWith(QStringLiteral("のボタン"))) names.insert(part.chopped(4));
    }
    return names;
}

QString U8(const std::string& s) { return QString::fromStdString(s); }

// The commands of a window's menu bar, as the manual names them.
std::vector<QString> MenuCommands(QWidget& window) {
    std::vector<QString> commands;
    std::function<void(QMenu*)> walk = [&](QMenu* menu) {
        for (QAction* a : menu->actions()) {
            if (a->isSeparator() || !a->isVisible()) continue;
            if (a->menu()) walk(a->menu());
            else if (const QString name = U8(StripMnemonic(a->text().section(QLatin1Char('\t'), 0, 0).toStdString())); !name.isEmpty())
                commands.push_back(name);
        }
    };
    for (QMenuBar* bar : window.findChildren<QMenuBar*>())
        if (bar->isVisibleTo(&window))
            for (QAction* a : bar->actions())
                if (a->menu() && a->isVisible()) walk(a->menu());
    return commands;
}

// A page names its window's title in its heading ("# 環境設定 - 基本設定" names 環境設定,
// "# グループ名の設定・キーワード項目の設定" both of its windows), or, for a window whose title
// differs, in a sentence of its 目的 or 開き方 that gives it as the title (画面のタイトルは「…」).
// A word that merely occurs on the page (a button's 検索) names no title.
TEST(ManualTitles, AreNamedByTheHeadingNotByAWordOnThePage) {
    const ManualText text = ParseManualText(
        "# 名称住所検索・名称一覧\n## 目的\n検索を押すと探します。地図の画面のタイトルは「MapFan」です。\n## 開き方\n- "
        "「検索」を選びます\n## 項目\n## 操作の手順\n## メッセージ\n",
        "x/017.md");
    const struct {
        const char* title;
        bool named;
    } cases[] = {
        {"名称住所検索・名称一覧", true}, {"名称住所検索", true}, {"名称一覧", true}, {"MapFan", true},
        {"検索", false},  // a word of the page, quoted too, but given as no title
        {"名称", false},
    };
    for (const auto& c : cases) EXPECT_EQ(NamesTitle(text, c.title), c.named) << c.title;
    EXPECT_FALSE(NamesTitle(text, "名称一覧", false)) << "a part of the heading, not asked for";
}

class ManualPages : public ::testing::Test {
protected:
    TempDir tmp;
};

// Every window of the checked contexts: F1 opens the page with its heading; the page's text names
// the window's title (a picture's caption, made from the window, proves nothing), gives each
// visible button an entry of its own in 項目 (two buttons of one caption, two entries), and lists
// every command the window's menus show in the entry of its menu. A step that says to press a button in a window names one
// of that window's buttons.
TEST_F(ManualPages, NameEveryWindowsTitleAndButtons) {
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        << "pdftotext not found: install the Debian package poppler-utils";
    ManualStage stage(tmp.path() / "stage", BinDir());
    std::map<int, std::set<QString>> buttonsOf;  // context -> the names of its windows' buttons
    std::map<int, std::string_view> tableTitles;
    for (const HelpPage& p : kHelpPages) tableTitles[p.context] = p.title;
    for (const WindowView& view : WindowViews()) {
        if (view.context > kCheckedUpTo) continue;
        SCOPED_TRACE(std::string(view.name) + ", help context " + std::to_string(view.context));
        const fs::path file = ManualTextFile(TextFolder(), view.context);
        if (!fs::exists(file)) {
            ADD_FAILURE() << file << " is missing: the page of " << view.name << " has no text";
            continue;
        }
        const ManualText text = FilledText(file);
        QWidget* w = ShowView(stage, view, 0);
        if (!w) {
            ADD_FAILURE() << "could not be opened";
            continue;
        }
        const int context = HelpContextOf(*w);
        EXPECT_EQ(context, view.context) << "F1 finds another help context";
        const int page = PageOpenedFor(context);
        EXPECT_TRUE(Squeezed(PdfText(page, page)).contains(Squeezed(U8(std::string(tableTitles[context])))))
            << "page " << page + 1 << ", which F1 opens, is not the page of help context " << context;
        EXPECT_TRUE(NamesTitle(text, w->windowTitle().toStdString()))
            << "the window's title " << w->windowTitle().toStdString() << " is neither the heading of " << file.filename()
            << " (" << text.title << ") nor a part of it, nor given as the title in its 目的 or 開き方";
        std::map<QString, int> entriesNaming;
        for (const ManualEntry& e : text.Section("項目").entries)
            for (const QString& name : NamesOfEntry(U8(e.name))) ++entriesNaming[Squeezed(name)];
        std::map<QString, int> buttonsNamed;
        for (QAbstractButton* b : VisibleButtons(*w)) {
            const QString name = ButtonName(*b);
            if (name.isEmpty()) {
                ADD_FAILURE() << "the button " << b->objectName().toStdString() << " of "
                              << b->parentWidget()->metaObject()->className() << " "
                              << b->parentWidget()->objectName().toStdString()
                              << " shows an icon alone and has no tool tip: no user can name it";
                continue;
            }
            ++buttonsNamed[Squeezed(name)];
        }
        // The buttons a step may send the user to, whatever page of the window is shown.
        for (QAbstractButton* b : w->findChildren<QAbstractButton*>())
            if (b->isVisibleTo(w) && !ButtonName(*b).isEmpty()) buttonsOf[context].insert(ButtonName(*b));
        for (const auto& [name, count] : buttonsNamed)
            EXPECT_GE(entriesNaming[name], count)
                << count << " button(s) \"" << name.toStdString() << "\" and " << entriesNaming[name] << " entries \"### "
                << name.toStdString() << "\" in 項目 of " << file.filename();
        // A menu's entry ("### ファイルメニュー") lists its commands as "- command：what it does".
        std::set<QString> listedCommands;
        for (const ManualEntry& e : text.Section("項目").entries) {
            if (!U8(e.name).endsWith(QStringLiteral("メニュー"))) continue;
            for (const std::string& raw : e.lines)
                if (const QString l = U8(raw); l.startsWith(QStringLiteral("- ")) && l.contains(QStringLiteral("：")))
                    listedCommands.insert(Squeezed(l.mid(2).section(QStringLiteral("："), 0, 0)));
        }
        for (const QString& command : MenuCommands(*w))
            EXPECT_TRUE(listedCommands.count(Squeezed(command)))
                << "the menu command " << command.toStdString() << " is not listed in a menu's entry of " << file.filename();
        CloseView(stage, w);
    }
    // A step that says to press a button in a window (the last page named before it on its line,
    // else the page's own) names a button of that window: "…OKを押します" an OK, "…の編集ボタンを
    // 押します" an 編集.
    // An OK that answers a box ("…と出たら OK", "確認のメッセージで OK") is the box's, and one after
    // another press on its line ("設定 を押し、… OK") that of the dialog the press opened.
    static const QRegularExpression event(
        QStringLiteral("\\{\\{(\\d+)\\}\\}|OK\\s*を押|([^、。「」（）\\s{}]+)ボタンを押"));
    for (const auto& [context, text] : FilledTexts(TextFolder())) {
        for (const ManualEntry& step : text.Section("操作の手順").entries) {
            for (const std::string& raw : step.lines) {
                const QString line = U8(raw);
                int target = context;
                qsizetype since = 0;
                for (auto m = event.globalMatch(line); m.hasNext();) {
                    const auto e = m.next();
                    if (!e.captured(1).isEmpty()) {
                        target = e.captured(1).toInt();
                        since = e.capturedEnd();
                        continue;
                    }
                    QString button = QStringLiteral("OK");
                    if (!e.captured(2).isEmpty()) {
                        button = e.captured(2).section(QStringLiteral("の"), -1);
                        if (button.isEmpty()) continue;  // "…鉛筆のボタン": a picture, not a name
                    } else {
                        const QString before = line.mid(since, e.capturedStart() - since);
                        bool elsewhere = false;
                        for (const char* word : {"と出たら", "メッセージ", "確認", "を押し", "画面で"})
                            elsewhere = elsewhere || before.contains(QString::fromUtf8(word));
                        if (elsewhere) continue;
                    }
                    if (!buttonsOf.count(target)) continue;
                    EXPECT_TRUE(buttonsOf[target].count(button))
                        << text.file.filename() << ", " << step.name << ": \"" << raw << "\": the window of help context "
                        << target << " has no button " << button.toStdString();
                }
            }
        }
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
    for (int context : table) {
        if (context > kCheckedUpTo) continue;
        EXPECT_TRUE(declared.count(context)) << "help context " << context << " of the table is declared by no window";
    }
    for (const auto& [context, titles] : declared) {
        if (titles.size() < 2 || context > kCheckedUpTo) continue;
        const int page = PageOpenedFor(context);
        const QString text = Squeezed(PdfText(page, page));
        for (const QString& title : titles)
            EXPECT_TRUE(text.contains(Squeezed(title))) << "the page of help context " << context << " does not name "
                                                        << title.toStdString();
    }
}

// A blank-tolerant pattern for a text the PDF may space or break anywhere.
QString Loose(const QString& text) {
    QString pattern;
    for (const QChar c : Squeezed(text)) pattern += QRegularExpression::escape(QString(c)) + QStringLiteral("[\\s\\x{3000}]*");
    return pattern;
}

// The contents start with the chapter for the first start (where a new user looks), and list every
// window under the title its title bar shows, with its page.
TEST_F(ManualPages, ContentsListTheFirstStartFirstAndEveryWindowUnderItsTitle) {
    const QString contents = PdfText(1, kPageOffset, true);
    ASSERT_FALSE(contents.isEmpty()) << "pdftotext found nothing: install poppler-utils, build the target Manual";
    const ManualText firstStart = FilledText(TextFolder() / "first-start.md");
    // The first line after the heading and the columns' captions.
    QStringList lines = contents.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    lines.erase(std::remove_if(lines.begin(), lines.end(), [](const QString& l) { return l.trimmed().isEmpty(); }), lines.end());
    ASSERT_GE(lines.size(), 3);
    EXPECT_TRUE(Squeezed(lines[2]).startsWith(Squeezed(U8(firstStart.title)))) << "the contents' first line: " << lines[2].toStdString();
    ManualStage stage(tmp.path() / "stage", BinDir());
    for (const WindowView& view : WindowViews()) {
        QWidget* w = ShowView(stage, view, 0);
        if (!w) continue;
        const QString title = w->windowTitle();
        const QRegularExpression row(QStringLiteral("(^|\\n)[\\s\\x{3000}]*") + Loose(title) + QStringLiteral("\\s+") +
                                     QString::number(PageOpenedFor(view.context) + 1) + QStringLiteral("\\b"));
        EXPECT_TRUE(row.match(contents).hasMatch()) << view.name << ": the contents do not list \"" << title.toStdString()
                                                    << "\" with page " << PageOpenedFor(view.context) + 1;
        CloseView(stage, w);
    }
}

// The index lists every window under its title bar's title and under its page's title, and every
// entry of every page (buttons, fields, menus, tasks, messages) with the page it is on.
TEST_F(ManualPages, IndexListsEveryWindowTitleAndEveryEntryWithItsPage) {
    const WrittenPlaces places = ReadWrittenPlaces();
    ASSERT_GE(places.firstIndexPage, 0) << "the writer's entries.tsv is missing: build the target Manual";
    const QString index = PdfText(places.firstIndexPage, places.lastIndexPage, true);
    ASSERT_FALSE(index.isEmpty());
    auto listed = [&](const QString& term, int page) {
        const QRegularExpression row(QStringLiteral("(^|\\n)[\\s\\x{3000}]*") + Loose(term) +
                                     QStringLiteral("[\\s\\x{3000}]+((\\d+,\\s*)*)") + QString::number(page + 1) +
                                     QStringLiteral("(?!\\d)"));
        return row.match(index).hasMatch();
    };
    ManualStage stage(tmp.path() / "stage", BinDir());
    for (const WindowView& view : WindowViews()) {
        QWidget* w = ShowView(stage, view, 0);
        if (!w) continue;
        EXPECT_TRUE(listed(w->windowTitle(), PageOpenedFor(view.context)))
            << view.name << ": the index does not list \"" << w->windowTitle().toStdString() << "\" with page "
            << PageOpenedFor(view.context) + 1;
        CloseView(stage, w);
    }
    // Every ### entry of every file, where the writer says it put it: the page holds it, and the
    // index points there.
    std::map<int, ManualText> texts = FilledTexts(TextFolder());
    texts.emplace(-1, FilledText(TextFolder() / "first-start.md"));
    std::map<int, std::vector<EntryPlace>> placed;
    for (const EntryPlace& e : places.entries) placed[e.context].push_back(e);
    std::map<int, QString> pageText;
    for (const auto& [context, text] : texts) {
        std::vector<std::string> names;
        for (const ManualSection& s : text.sections)
            for (const ManualEntry& e : s.entries) names.push_back(e.name);
        const auto& where = placed[context];
        ASSERT_EQ(where.size(), names.size()) << text.file.filename() << ": the writer placed another number of entries";
        for (std::size_t i = 0; i < names.size(); ++i) {
            const EntryPlace& e = where[i];
            EXPECT_EQ(e.name, U8(names[i])) << text.file.filename();
            // References read as the writer prints them; marks do not print.
            QString shown = U8(ExpandReferences(names[i], [&](int c) {
                for (const HelpPage& p : kHelpPages)
                    if (p.context == c)
                        return "「" + std::string(p.title) + "」（" + std::to_string(c + kPageOffset + 1) + "ページ）";
                return std::string();
            }));
            shown.remove(QStringLiteral("**"));
            if (!pageText.count(e.page)) pageText[e.page] = Squeezed(PdfText(e.page, e.page));
            EXPECT_TRUE(pageText[e.page].contains(Squeezed(shown)))
                << text.file.filename() << ": \"" << names[i] << "\" is not on page " << e.page + 1;
            EXPECT_TRUE(listed(shown, e.page))
                << text.file.filename() << ": the index does not list \"" << names[i] << "\" with page " << e.page + 1;
        }
    }
}

// A window's page says what the window is for and how to reach it in more than a line or two.
TEST_F(ManualPages, EveryWindowPageSaysEnough) {
    for (const HelpPage& p : kHelpPages) {
        const int page = PageOpenedFor(p.context);
        const QString text = Squeezed(PdfText(page, page));
        EXPECT_GE(text.size(), 300) << "the page of help context " << p.context << " (" << p.title << ") holds "
                                    << text.size() << " characters";
    }
}

// The first-start chapter tells how to set and clear the passwords: every command of the
// administrator tool, as the tool itself lists them.
TEST(ManualFirstStart, NamesEveryCommandOfTheAdministratorTool) {
    QProcess tool;
    tool.start(QString::fromStdString((BinDir() / "Quvarn215Admin").string()), {QStringLiteral("--help")});
    ASSERT_TRUE(tool.waitForFinished(10000)) << "Quvarn215Admin did not run";
    const QString usage = QString::fromUtf8(tool.readAllStandardError());
    static const QRegularExpression command(QStringLiteral("\\b[a-z]+(-[a-z]+)*\\b"));
    const QString chapter = U8(FilledText(TextFolder() / "first-start.md").AllText());
    int commands = 0;
    for (auto m = command.globalMatch(usage.section(QLatin1Char(':'), 1)); m.hasNext(); ++commands) {
        const QString name = m.next().captured(0);
        EXPECT_TRUE(chapter.contains(QStringLiteral("Quvarn215Admin ") + name))
            << "the first-start chapter does not tell \"Quvarn215Admin " << name.toStdString() << "\"";
    }
    EXPECT_GE(commands, 4) << "the tool's usage: " << usage.toStdString();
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
        {"a fact of no kind", "# t\n## 目的\n{{limit:edtTitle}}\n", 3},
        {"a fact without its control", "# t\n## 目的\nok\n{{len:}}\n", 4},
        {"a typed fact without why", "# t\n## 目的\n{{typed:15文字}}\n", 3},
        {"a reference left open", "# t\n## 目的\n{{len:edtTitle\n", 3},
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

// A fact's reference is filled from the program's facts, in the page's own windows or in those of
// the help context it names; one the facts do not hold stops the build naming the file and line,
// as does a page that is no window's naming a control without its window.
TEST(ManualText, FillsFactsFromTheProgramAndRefusesAnUnknownOne) {
    FactTable facts;
    facts.Add(117, "edtTitle", "len", "全角15文字（半角30文字）");
    facts.Add(117, "", "title", "「差出人の編集」");
    facts.Add(74, "actSenderEdit", "menu", "「編集」→「差出人の編集」");
    facts.Add(0, "kSenderJoints", "count", "5人");
    facts.Add(117, "cbxKind", "items", "「すべて」「未指定のみ」");
    facts.Add(117, "btnColor", "tip", "「色の変更」");
    facts.Add(3, "TChangeDisc/btnRefresh", "button", "更新");
    facts.Add(3, "TChangeDisc", "title", "「ディスクの変更」");
    facts.Add(117, "udWidth", "range", "50.0～594.0mm");
    facts.Add(0, "kInputListNameBytes[1]", "count", "全角25文字（半角50文字）");
    const struct {
        const char* line;
        const char* filled;  // nullptr: refused
    } cases[] = {
        {"名前です（{{len:edtTitle}}まで）。", "名前です（全角15文字（半角30文字）まで）。"},
        {"{{title:}}と{{title:117}}", "「差出人の編集」と「差出人の編集」"},
        {"{{menu:074/actSenderEdit}}を選び、{{74}}に戻ります", "「編集」→「差出人の編集」を選び、{{74}}に戻ります"},
        {"{{count:kSenderJoints}}まで", "5人まで"},
        {"{{typed:最大50件|the list is cut when it is saved}}です", "最大50件です"},
        {"{{len:edtTitel}}", nullptr},
        {"{{len:74/edtTitle}}", nullptr},
        {"{{title:74}}", nullptr},
        {"{{count:kNoSuchConstant}}", nullptr},
        {"{{button:edtTitle}}", nullptr},
        {"{{item:cbxKind=未指定のみ}}を選ぶ", "「未指定のみ」を選ぶ"},
        {"{{item:cbxKind=指定のみ}}", nullptr},
        {"{{item:cbxKind=全部}}", nullptr},
        {"{{item:cbxKind}}", nullptr},
        {"{{item:edtTitle=すべて}}", nullptr},
        {"{{tip:btnColor}}と表示されます", "「色の変更」と表示されます"},
        {"{{tip:edtTitle}}", nullptr},
        {"{{button:003/TChangeDisc/btnRefresh}}を押します", "更新を押します"},
        {"{{button:003/THDDInstall/btnRefresh}}", nullptr},
        {"{{title:003/TChangeDisc}}", "「ディスクの変更」"},
        {"{{title:003/THDDInstall}}", nullptr},
        {"{{range:udWidth}}", "50.0～594.0mm"},
        {"{{range:udHeight}}", nullptr},
        {"{{count:kInputListNameBytes[1]}}まで", "全角25文字（半角50文字）まで"},
        {"{{count:kInputListNameBytes[6]}}", nullptr},
    };
    for (const auto& c : cases) {
        try {
            const std::string filled = FillFacts(c.line, 117, facts, "x/117.md", 9);
            EXPECT_TRUE(c.filled) << c.line << ": accepted as " << filled;
            if (c.filled) {
                EXPECT_EQ(filled, c.filled);
            }
        } catch (const ManualTextError& e) {
            EXPECT_FALSE(c.filled) << c.line << ": " << e.what();
            EXPECT_NE(std::string(e.what()).find("x/117.md:9:"), std::string::npos) << e.what();
        }
    }
    EXPECT_THROW(FillFacts("{{len:edtTitle}}", 0, facts, "x/first-start.md", 3), ManualTextError);
    const ManualText page = ParseManualText("# t\n## 目的\n{{len:edtTitle}}まで\n## 開き方\n## 項目\n## 操作の手順\n## メッセージ\n",
                                            "x/117.md", &facts);
    EXPECT_EQ(page.Section("目的").lines.at(0), "全角15文字（半角30文字）まで");
    ASSERT_EQ(page.facts.size(), 1u);
    EXPECT_EQ(page.facts[0].reference, "len:edtTitle");
    // Without the facts a reader keeps the references as written.
    EXPECT_EQ(ParseManualText("# t\n## 目的\n{{len:x}}\n## 開き方\n## 項目\n## 操作の手順\n## メッセージ\n", "x/117.md")
                  .Section("目的").lines.at(0),
              "{{len:x}}");
    // A limit as the pages give it: of each width, of characters of either width, of digits.
    EXPECT_EQ(LengthFact(15, 30, false), "全角15文字（半角30文字）");
    EXPECT_EQ(LengthFact(15, 15, false), "15文字");
    EXPECT_EQ(LengthFact(0, 13, false), "半角13文字");
    EXPECT_EQ(LengthFact(0, 13, true), "13桁");
}

TEST(ManualText, NamesButtonsWithoutTheirMnemonics) {
    for (const auto& [caption, name] : std::vector<std::pair<std::string, std::string>>{
             {"登録(&R)", "登録"}, {"&OK", "OK"}, {"名前を付けて保存(&A)...", "名前を付けて保存"}, {"A&&B", "A&B"}})
        EXPECT_EQ(StripMnemonic(caption), name) << caption;
}

}  // namespace
}  // namespace qv::manual
