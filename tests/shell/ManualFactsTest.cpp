// What a page states of its window, read from the window opened on the manual's stage as a user
// meets it: a first state, when a control can be used, the choices a list or a group offers, what a
// choice shows or allows, where a folder choice starts, the shortcut of a command, and the window a
// page says it is opened from. A page that says the opposite of the program fails.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSet>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "app/listtools/AdrsSch.h"
#include "app/listwindow/AdrsList.h"
#include "app/settingsdialog/Env.h"
#include "app/shared/AccessibleNames.h"
#include "app/shared/AppSubFont.h"
#include "dataexchange/ConstIn.h"
#include "dataexchange/FileSets.h"
#include "dataexchange/textmodel/ImportAssignment.h"
#include "platform/QtText.h"
#include "platform/draw/DrawFont.h"
#include "platform/testing/TempDir.h"
#include "platform/text/SjisLiteral.h"
#include "printdialogs/LytFont.h"
#include "printdialogs/PrtMenu.h"
#include "printdialogs/core/PrtEdits.h"
#include "tests/shell/ManualPageReading.h"
#include "tests/support/TestFolders.h"
#include "tools/manual/ManualSources.h"
#include "tools/manual/ManualText.h"
#include "tools/manual/ManualWindows.h"
#include "tools/manual/WindowFacts.h"

namespace qv::manual {
namespace facts {
namespace {

namespace fs = std::filesystem;

fs::path BinDir() { return test_folders::Program(); }
fs::path TextFolder() { return test_folders::Source() / "tools/manual/text"; }

QString U8(const std::string& s) { return QString::fromStdString(s); }
std::string Name(const QAbstractButton& b) { return StripMnemonic(b.text().toStdString()); }

// The name an entry's heading gives its control: "バックアップ（ボタン）" names バックアップ.
std::string ControlName(const std::string& heading) {
    return WithoutBlanks(U8(heading).remove(QRegularExpression(QStringLiteral("（[^）]*）$"))).toStdString());
}

const WindowView* FindView(int context, const char* name = nullptr) {
    for (const WindowView& v : WindowViews())
        if (v.context == context && (!name || std::string(v.name) == name)) return &v;
    return nullptr;
}

template <class T>
T* Part(QWidget& window, const char* name) {
    T* part = window.findChild<T*>(QLatin1String(name));
    EXPECT_NE(part, nullptr) << "the window has no " << name;
    return part;
}

class ManualFacts : public ::testing::Test {
protected:
    // The view of help context (of the class name, when given) opened on the stage.
    QWidget* Open(int context, const char* name = nullptr) {
        const WindowView* view = FindView(context, name);
        EXPECT_NE(view, nullptr) << "the manual has no view of help context " << context;
        return view ? ShowView(Stage(), *view, 0) : nullptr;
    }
    ManualStage& Stage() {
        if (!stage_) stage_ = std::make_unique<ManualStage>(tmp_.path() / "stage", BinDir());
        return *stage_;
    }
    void Close(QWidget* w) { CloseView(Stage(), w); }

private:
    TempDir tmp_;
    std::unique_ptr<ManualStage> stage_;
};

// The claims whose checks press the windows' controls one by one, each window opened afresh: the
// longest, run as a part of their own beside the rest.
class ManualSteps : public ManualFacts {};

// Runs act (a click, a command) and hands seen each window it opens while that window is open; a
// dialog that runs modally is then closed as キャンセル closes it, and a menu that drops down as
// Esc closes it, so that act returns. Windows that are not modal are closed once act and what it
// queued are done.
void WithWindowsOpenedBy(const std::function<void()>& act, const std::function<void(QWidget&)>& seen) {
    // Guarded: a window deleted in between may leave its address to the next one.
    std::vector<QPointer<QWidget>> known, opened;
    const auto isKnown = [&known](QWidget* w) { return std::any_of(known.begin(), known.end(), [w](const auto& k) { return k == w; }); };
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) known.emplace_back(w);
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        // A menu a button drops down is no window: closed, it lets the button's click return.
        if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
        for (QWidget* w : QApplication::topLevelWidgets()) {
            const bool window = w->windowType() == Qt::Window || w->windowType() == Qt::Dialog;
            if (!window || !w->isVisible() || isKnown(w)) continue;
            known.emplace_back(w);
            opened.emplace_back(w);
            seen(*w);
            if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog->isVisible() && dialog->isModal()) dialog->reject();
        }
    });
    watch.start();
    act();
    const QDeadlineTimer queued(300);
    while (!queued.hasExpired()) QApplication::processEvents(QEventLoop::AllEvents, 20);
    watch.stop();
    for (QPointer<QWidget>& w : opened)
        if (w && w->isVisible()) w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The commands of a window (its menus' and tool bars' actions) by the name the manual gives them.
std::map<std::string, QAction*> Commands(QWidget& window) {
    std::map<std::string, QAction*> commands;
    for (QAction* a : window.findChildren<QAction*>())
        if (!a->isSeparator() && !a->menu())
            commands.emplace(StripMnemonic(a->text().section(QLatin1Char('\t'), 0, 0).toStdString()), a);
    return commands;
}

// ----- The facts of single windows -----------------------------------------------------------------

// 名刺の用紙の設定: the paper's direction decides whether the cards can be written vertically.
TEST_F(ManualFacts, TheCardsWritingFollowsThePapersDirection) {
    QWidget* w = Open(98, "TCustomLabelDialog");
    ASSERT_NE(w, nullptr);
    auto* portrait = Part<QRadioButton>(*w, "rbV");
    auto* landscape = Part<QRadioButton>(*w, "rbH");
    auto* vertical = Part<QRadioButton>(*w, "rbWordV");
    ASSERT_TRUE(portrait && landscape && vertical);
    std::map<std::string, bool> verticalAllowed;  // 「縦」, 「横」
    for (QRadioButton* direction : {portrait->isChecked() ? landscape : portrait, portrait->isChecked() ? portrait : landscape}) {
        direction->click();
        ASSERT_TRUE(direction->isChecked());
        verticalAllowed["「" + Name(*direction) + "」"] = vertical->isEnabled();
    }
    Close(w);
    const std::string passage = EntryText(98, "項目", "横書き・縦書き");
    std::vector<std::pair<std::string, bool>> horizontalOnly, both;
    for (const auto& [direction, allowed] : verticalAllowed) {
        horizontalOnly.push_back({direction, !allowed});
        both.push_back({direction, allowed});
    }
    ExpectNamesExactly(SentencesWith(passage, {"横書きだけ"}), horizontalOnly, "only horizontal writing");
    ExpectNamesExactly(SentencesWith(passage, {"縦書きも選べ"}), both, "vertical writing as well");
}

// The group box a control stands in (the nearest), nullptr when none.
QGroupBox* GroupOf(QWidget& control) {
    for (QWidget* p = control.parentWidget(); p; p = p->parentWidget())
        if (auto* g = qobject_cast<QGroupBox*>(p)) return g;
    return nullptr;
}

// A group's entry names its choices in its heading ("回転（左90°・右90°・180°・実行）" for the group
// 回転): every option of the group (its radio buttons and check boxes), and nothing the group does
// not show (a button, an option or a field's label of it).
TEST_F(ManualFacts, AGroupsEntryNamesEachOfItsChoices) {
    static const QRegularExpression listing(QStringLiteral("^([^（]+)（([^）]+・[^）]+)）$"));
    int groups = 0;
    for (const auto& [context, text] : FilledTexts(TextFolder())) {
        std::map<std::string, std::set<std::string>> named;  // a group's title -> the choices its entry names
        for (const ManualEntry& e : text.Section("項目").entries)
            if (const auto m = listing.match(U8(WithoutBlanks(e.name))); m.hasMatch())
                for (const QString& part : m.captured(2).split(QStringLiteral("・"))) named[m.captured(1).toStdString()].insert(part.toStdString());
        if (named.empty()) continue;
        for (const WindowView& view : WindowViews()) {
            if (view.context != context) continue;
            QWidget* w = ShowView(Stage(), view, 0);
            if (!w) continue;
            for (QGroupBox* g : w->findChildren<QGroupBox*>()) {
                const auto entry = named.find(WithoutBlanks(StripMnemonic(g->title().toStdString())));
                if (entry == named.end()) continue;
                ++groups;
                std::set<std::string> shown;
                for (QAbstractButton* b : g->findChildren<QAbstractButton*>()) {
                    if (b->isHidden() || Name(*b).empty()) continue;
                    const std::string name = WithoutBlanks(Name(*b));
                    shown.insert(name);
                    const bool option = qobject_cast<QRadioButton*>(b) || qobject_cast<QCheckBox*>(b);
                    if (option && GroupOf(*b) == g) {
                        EXPECT_TRUE(entry->second.count(name)) << context << ".md's entry " << entry->first << "（…） does not name "
                                                               << name << " of the group " << entry->first << " of " << view.name;
                    }
                }
                for (QLabel* l : g->findChildren<QLabel*>())
                    shown.insert(WithoutBlanks(l->text().remove(QRegularExpression(QStringLiteral("[：:]$"))).toStdString()));
                for (const std::string& part : entry->second)
                    EXPECT_TRUE(shown.count(part)) << context << ".md's entry " << entry->first << "（…） names " << part
                                                   << ", which the group " << entry->first << " of " << view.name << " does not show";
            }
            Close(w);
        }
    }
    EXPECT_GE(groups, 4) << "too few groups were found by their entries";
}

// デザインの用紙の設定: each kind of paper lists the papers the page says, 「はがき」を選ぶと「はがき」が…
TEST_F(ManualFacts, TheDesignPapersAreThoseTheListShows) {
    QWidget* w = Open(105);
    ASSERT_NE(w, nullptr);
    auto* kinds = Part<QComboBox>(*w, "cbxKind");
    auto* papers = Part<QListWidget>(*w, "lbFormat");
    ASSERT_TRUE(kinds && papers);
    std::map<std::string, std::vector<std::string>> shown;
    for (int k = 0; k < kinds->count(); ++k) {
        kinds->setCurrentIndex(k);
        for (int i = 0; i < papers->count(); ++i) shown[kinds->itemText(k).toStdString()].push_back(papers->item(i)->text().toStdString());
    }
    Close(w);
    std::map<std::string, std::vector<std::string>> said;
    static const QRegularExpression listing(QStringLiteral("「([^」]+)」を選ぶと((?:「[^」]+」)+)が"));
    static const QRegularExpression quoted(QStringLiteral("「([^」]+)」"));
    const QString passage = U8(WithoutBlanks(EntryText(105, "項目", "用紙の一覧")));
    for (auto m = listing.globalMatch(passage); m.hasNext();) {
        const auto found = m.next();
        const QString papers = found.captured(2);
        for (auto q = quoted.globalMatch(papers); q.hasNext();)
            said[found.captured(1).toStdString()].push_back(q.next().captured(1).toStdString());
    }
    EXPECT_EQ(said, shown) << "105.md's 用紙の一覧: " << passage.toStdString();
}

// 環境設定's 参照 of the data folder: where the folder dialog starts when the typed folder is not there.
TEST_F(ManualFacts, TheDataFolderChoiceStartsWhereThePageSays) {
    auto* w = dynamic_cast<TEnvironment*>(Open(2));
    ASSERT_NE(w, nullptr);
    fs::path started;
    w->selectFolder = [&started](fs::path& folder) {
        started = folder;
        return false;
    };
    auto* typed = Part<QComboBox>(*w, "cbxDataPath");
    auto* browse = Part<QAbstractButton>(*w, "btnDataPath");
    ASSERT_TRUE(typed && browse);
    typed->setEditText(QDir::homePath() + QStringLiteral("/どこにもないフォルダー"));
    browse->click();
    Close(w);
    ASSERT_FALSE(started.empty()) << "参照 opened no folder choice";
    const QString relative = QDir(QDir::homePath()).relativeFilePath(QDir::cleanPath(QString::fromStdString(started.string())));
    // The home folder by its name, any other by its path under it.
    const std::string shown = relative == QStringLiteral(".") ? "ホームフォルダーから" : "~/" + relative.toStdString() + "）から";
    const std::string passage = SentencesWith(EntryText(2, "項目", "参照"), {"選び始め"});
    EXPECT_NE(passage.find(WithoutBlanks(shown)), std::string::npos) << "the folder choice starts at " << shown << "; 002.md: " << passage;
    for (const char* other : {"ホームフォルダーから", "~/"})
        if (shown.find(other) == std::string::npos) {
            EXPECT_EQ(passage.find(other), std::string::npos) << "the folder choice starts at " << shown << "; 002.md: " << passage;
        }
}

// 開く of the address editor: the print data of postcards and those of envelopes are one list.
TEST_F(ManualFacts, PostcardsAndEnvelopesShareTheirList) {
    std::map<int, std::set<QString>> listed;  // help context of the open dialog -> its titles
    for (int context : {78, 84}) {
        QWidget* w = Open(context);
        ASSERT_NE(w, nullptr);
        if (auto* files = Part<QTreeWidget>(*w, "lvFiles"))
            for (int i = 0; i < files->topLevelItemCount(); ++i) listed[context].insert(files->topLevelItem(i)->text(0));
        Close(w);
    }
    bool postcardsWithEnvelopes = false, envelopesWithPostcards = false, saved[2] = {false, false};
    for (const StagePrintData& d : Stage().SavedPrintData()) {
        if (d.editorContext != 74) continue;
        const bool envelope = d.paperKind == 1;
        saved[envelope] = true;
        (envelope ? envelopesWithPostcards : postcardsWithEnvelopes) |= listed[envelope ? 78 : 84].count(d.title) > 0;
    }
    ASSERT_TRUE(saved[0] && saved[1]) << "the stage saved no postcard or no envelope layout";
    EXPECT_EQ(postcardsWithEnvelopes, envelopesWithPostcards) << "one list lists the other's data, the other not";
    const Wording shared = {{"同じ一覧"}, {"だけが並びます", "の画面に並びます"}};
    for (int context : {78, 84})
        ExpectSays(SentencesWith(SectionText(context, "目的"), {"一覧に並び"}), postcardsWithEnvelopes, shared,
                   std::to_string(context) + ".md: the postcards' and the envelopes' data are " +
                       (postcardsWithEnvelopes ? "one list" : "two lists"));
}

// フォントの設定's サンプル: the sample text a face of each kind (書体) shows.
TEST_F(ManualFacts, TheFontSampleIsThatOfTheFacesKind) {
    TLayoutFontDialog dialog(nullptr, {{text::Sjis("IPAGothic"), kShiftJisCharset}, {"DejaVu Sans", kAnsiCharset}});
    dialog.show();
    auto* faces = Part<QListWidget>(dialog, "lbFont");
    auto* kind = Part<QLabel>(dialog, "lblCharset");
    auto* sample = Part<QLabel>(dialog, "pnlSample");
    ASSERT_TRUE(faces && kind && sample);
    const std::string passage = EntryText(111, "項目", "サンプル");
    ASSERT_FALSE(passage.empty()) << "111.md has no entry サンプル";
    std::set<QString> kinds;
    for (int row = 0; row < faces->count(); ++row) {
        faces->setCurrentRow(row);
        kinds.insert(kind->text());
        // The sample the page gives the kind: the first quoted after 「kind」.
        const QString text = U8(WithoutBlanks(passage));
        const qsizetype named = text.indexOf(QStringLiteral("「") + kind->text() + QStringLiteral("」"));
        static const QRegularExpression quoted(QStringLiteral("「([^」]+)」"));
        const auto given = named < 0 ? QRegularExpressionMatch() : quoted.match(text, named + kind->text().size() + 2);
        EXPECT_EQ(given.captured(1).toStdString(), WithoutBlanks(sample->text().toStdString()))
            << "a face of the kind " << kind->text().toStdString() << " shows 「" << sample->text().toStdString()
            << "」; 111.md: " << passage;
    }
    EXPECT_EQ(kinds.size(), 2u) << "the two faces are of one kind";
}

// The name the manual gives a button: its caption without the mnemonic, or, showing a picture
// alone, the short part of its tool tip ("short|long").
std::string ButtonName(const QAbstractButton& b) {
    const std::string caption = WithoutBlanks(Name(b));
    if (!caption.empty()) return caption;
    return WithoutBlanks(b.toolTip().section(QLatin1Char('|'), 0, 0).toStdString());
}

// The controls of window a step can name: each a way to press it (click the button, run the command,
// show the tab), buttons first, as a user sees them. Two of one name (two 編集 buttons) are both.
std::vector<std::function<void()>> Controls(QWidget& window, const std::string& name) {
    std::vector<std::function<void()>> presses;
    for (QAbstractButton* b : window.findChildren<QAbstractButton*>())
        if (b->isVisibleTo(&window) && b->isEnabled() && ButtonName(*b) == name)
            presses.push_back([b = QPointer<QAbstractButton>(b)] {
                if (b) b->click();
            });
    for (const auto& [command, action] : Commands(window))
        if (WithoutBlanks(command) == name && action->isEnabled())
            presses.push_back([a = QPointer<QAction>(action)] {
                if (a) a->trigger();
            });
    for (QTabBar* tabs : window.findChildren<QTabBar*>())
        for (int i = 0; i < tabs->count(); ++i)
            if (WithoutBlanks(StripMnemonic(tabs->tabText(i).toStdString())) == name)
                presses.push_back([t = QPointer<QTabBar>(tabs), i] {
                    if (t) t->setCurrentIndex(i);
                });
    return presses;
}

// The controls a step presses, in order ("{{17}}で「あいまい」を選び、対象除外選択ボタンを押します":
// あいまい, 対象除外選択): before each を押, を選 or をクリック, the last 「…」, else the longest end
// of the words before it that names a control of window ("…の右にある名称一覧ボタン": 名称一覧).
// Empty when one of them names no control.
std::vector<std::string> StepControls(const QString& step, QWidget& window) {
    static const QRegularExpression verb(QStringLiteral("を押|を選|をクリック"));
    static const QRegularExpression quoted(QStringLiteral("「([^」]+)」"));
    std::vector<std::string> controls;
    qsizetype from = 0;
    for (auto v = verb.globalMatch(step); v.hasNext();) {
        const auto found = v.next();
        const QString words = step.mid(from, found.capturedStart() - from);
        from = found.capturedEnd();
        std::string control;
        for (auto q = quoted.globalMatch(words); q.hasNext();) control = WithoutBlanks(q.next().captured(1).toStdString());
        if (control.empty()) {
            QString plain = words.trimmed();
            if (plain.endsWith(QStringLiteral("ボタン"))) plain.chop(3);
            for (qsizetype n = plain.size(); n >= 2 && control.empty(); --n)
                if (const std::string end = WithoutBlanks(plain.right(n).toStdString()); !Controls(window, end).empty()) control = end;
        }
        if (control.empty() || Controls(window, control).empty()) return {};
        controls.push_back(control);
    }
    return controls;
}

// A page's 開き方 that opens its window from another names that window: done in it on the stage,
// the step ("{{27}}の検索結果の一覧の上にある項目設定ボタンを押します") opens a window, or shows a
// page of the window, whose F1 finds this page. Steps the stage cannot take (a right click, a
// menu that drops down, an editor's dialogs, which the stage scripts) are passed over.
TEST_F(ManualSteps, OpeningStepsLeadFromTheWindowTheyName) {
    static const QRegularExpression reference(QStringLiteral("\\{\\{(\\d+)\\}\\}"));
    int taken = 0;
    for (const auto& [context, text] : FilledTexts(TextFolder())) {
        std::vector<QString> furtherSteps;  // the lines that name no other window
        for (const std::string& raw : text.Section("開き方").lines)
            if (!U8(raw).contains(reference)) furtherSteps.push_back(U8(raw));
        for (const std::string& raw : text.Section("開き方").lines) {
            const QString line = U8(raw);
            std::vector<std::pair<int, qsizetype>> references;  // help context, where its reference ends
            for (auto r = reference.globalMatch(line); r.hasNext();) {
                const auto m = r.next();
                references.push_back({m.captured(1).toInt(), m.capturedEnd()});
            }
            // One window to begin in, its step in the sentence after it.
            if (references.size() != 1 || references[0].first == context || !FindView(references[0].first)) continue;
            static const QStringList untaken = {QStringLiteral("右クリック"), QStringLiteral("ダブルクリック"),
                                                QStringLiteral("出てくるメニュー"), QStringLiteral("矢印")};
            if (std::any_of(untaken.begin(), untaken.end(), [&](const QString& w) { return line.contains(w); })) continue;
            const QString step = line.mid(references[0].second).section(QStringLiteral("。"), 0, 0);
            SCOPED_TRACE(std::to_string(context) + ".md: " + raw);
            QWidget* from = Open(references[0].first);
            if (!from) continue;
            const std::vector<std::string> controls = StepControls(step, *from);
            // What each control of the last name opens, after the ones before it (the first of a name).
            std::vector<std::set<int>> reached;
            if (!controls.empty()) {
                const std::size_t ways = Controls(*from, controls.back()).size();
                for (std::size_t way = 0; way < ways && from; ++way) {
                    std::set<int>& contexts = reached.emplace_back();
                    QPointer<QWidget> window(from);
                    WithWindowsOpenedBy(
                        [&] {
                            for (std::size_t i = 0; i < controls.size() && window; ++i) {
                                const auto presses = Controls(*window, controls[i]);
                                const std::size_t which = i + 1 == controls.size() ? way : 0;
                                if (which < presses.size()) presses[which]();
                            }
                        },
                        [&](QWidget& opened) {
                            // A window of several pages opens at its first: the page's further
                            // steps ("画面の上の「書式」のボタンを押すと、このページになります").
                            if (HelpContextOf(opened) != context)
                                for (const QString& further : furtherSteps)
                                    for (const std::string& control : StepControls(further, opened))
                                        if (const auto presses = Controls(opened, control); !presses.empty()) presses.front()();
                            contexts.insert(HelpContextOf(opened));
                        });
                    if (window && HelpContextOf(*window) != references[0].first) contexts.insert(HelpContextOf(*window));
                    if (!window) from = nullptr;
                }
            }
            if (from) Close(from);
            reached.erase(std::remove_if(reached.begin(), reached.end(), [](const std::set<int>& c) { return c.empty(); }), reached.end());
            if (reached.empty()) continue;
            ++taken;
            std::string opened;
            for (const std::set<int>& contexts : reached)
                for (int c : contexts) opened += std::to_string(c) + " ";
            EXPECT_TRUE(std::any_of(reached.begin(), reached.end(), [&](const std::set<int>& c) { return c.count(context) > 0; }))
                << "the step opens the page(s) of help context(s) " << opened << "in " << references[0].first << ", not " << context;
        }
    }
    EXPECT_GE(taken, 25) << "too few opening steps could be taken on the stage";
}

// The fields of a window by the captions a user knows them by (the captions linked to them as the
// program links them for a screen reader), blanks and a closing colon left out.
std::map<std::string, QWidget*> NamedFields(QWidget& window) {
    LinkCaptions(window);
    std::map<std::string, QWidget*> fields;
    const auto name = [](QString text) {
        text.remove(QRegularExpression(QStringLiteral("[：:]$")));
        return WithoutBlanks(StripMnemonic(text.toStdString()));
    };
    for (QLabel* l : window.findChildren<QLabel*>())
        if (l->buddy()) fields.emplace(name(l->text()), l->buddy());
    for (QWidget* w : window.findChildren<QWidget*>())
        if (!w->accessibleName().isEmpty()) fields.emplace(name(w->accessibleName()), w);
    return fields;
}

// The names an entry's heading gives its fields: "用紙：幅・高さ" names 用紙：幅 and 用紙：高さ.
std::vector<std::string> FieldNames(const std::string& heading) {
    std::vector<std::string> names;
    QString prefix;
    for (QString part : U8(WithoutBlanks(heading)).remove(QRegularExpression(QStringLiteral("（[^）]*）"))).split(QStringLiteral("・"))) {
        if (const qsizetype colon = part.indexOf(QStringLiteral("：")); colon >= 0) prefix = part.left(colon + 1);
        else part = prefix + part;
        names.push_back(part.toStdString());
    }
    return names;
}

// A range of measures a page gives a field ("50.0mmから594.0mmまで") is what the field takes when
// typed into: the least and the greatest measure. (The lengths of text fields are checked by
// CharacterLimitsAreTheFields.)
TEST_F(ManualFacts, MeasuresAreTheFields) {
    static const QRegularExpression measures(QStringLiteral("(\\d+\\.\\d)mmから(\\d+\\.\\d)mmまで"));
    static const QRegularExpression filledRange(QStringLiteral("^\\d+\\.\\d～\\d+\\.\\d(mm)?$"));
    int checked = 0, byReference = 0;
    for (const auto& [context, text] : FilledTexts(TextFolder())) {
        // A measure a {{range:…}} gives is the field's own bounds (WindowFacts reads them).
        for (const FilledFact& f : text.facts)
            if (f.kind == "range" && filledRange.match(U8(f.text)).hasMatch()) ++byReference;
        std::vector<const ManualEntry*> claims;
        for (const ManualEntry& e : text.Section("項目").entries) {
            std::string all;
            for (const std::string& l : e.lines) all += WithoutBlanks(l);
            if (measures.match(U8(all)).hasMatch()) claims.push_back(&e);
        }
        if (claims.empty()) continue;
        for (const WindowView& view : WindowViews()) {
            if (view.context != context) continue;
            QWidget* w = ShowView(Stage(), view, 0);
            if (!w) continue;
            const std::map<std::string, QWidget*> fields = NamedFields(*w);
            for (const ManualEntry* e : claims) {
                std::string all;
                for (const std::string& l : e->lines) all += WithoutBlanks(l);
                for (const std::string& name : FieldNames(e->name)) {
                    const auto field = fields.find(name);
                    if (field == fields.end()) continue;
                    const std::string where = std::to_string(context) + ".md, " + name + " of " + view.name;
                    auto* number = qobject_cast<TPrtNumberEdit*>(field->second);
                    if (!number && field->second->parentWidget()) number = qobject_cast<TPrtNumberEdit*>(field->second->parentWidget());
                    const auto m = measures.match(U8(all));
                    if (!m.hasMatch() || !number) continue;
                    ++checked;
                    const int least = qRound(m.captured(1).toDouble() * 10), most = qRound(m.captured(2).toDouble() * 10);
                    const auto typed = [&](int tenths) {
                        number->SetValue(least == tenths ? most : least);
                        number->Editor()->setText(QString::number(tenths / 10.0, 'f', 1));
                        number->ApplyText();
                        return number->Value();
                    };
                    EXPECT_EQ(typed(most), most) << where << " does not take " << most / 10.0 << " mm";
                    EXPECT_NE(typed(most + 1), most + 1) << where << " takes more than " << most / 10.0 << " mm";
                    EXPECT_EQ(typed(least), least) << where << " does not take " << least / 10.0 << " mm";
                    EXPECT_NE(typed(least - 1), least - 1) << where << " takes less than " << least / 10.0 << " mm";
                }
            }
            Close(w);
        }
    }
    EXPECT_GE(checked + byReference, 8) << "too few of the pages' measures were found in their windows or given by reference";
}

// ----- Claims of many pages ---------------------------------------------------------------------------

// A first state a page states ("最初はチェックされています", of an option "初めはこちらです"), of the
// check box or the option its entry names, is the window's on a fresh machine.
TEST_F(ManualFacts, FirstStatesAreTheWindowsOnAFreshMachine) {
    const struct {
        const char* words;
        bool checked;
    } kStates[] = {{"最初はチェックされています", true}, {"最初はチェックされていません", false}, {"初めはこちらです", true}};
    int claims = 0;
    for (const auto& [context, text] : FilledTexts(TextFolder())) {
        std::vector<std::pair<std::string, bool>> said;  // a check box's or an option's name, checked
        for (const ManualEntry& e : text.Section("項目").entries) {
            std::string all;
            for (const std::string& l : e.lines) all += WithoutBlanks(l);
            for (const auto& state : kStates)
                if (all.find(state.words) != std::string::npos) said.push_back({ControlName(e.name), state.checked});
        }
        if (said.empty()) continue;
        QWidget* w = Open(context);
        if (!w) continue;
        std::map<std::string, QAbstractButton*> boxes;
        for (QAbstractButton* b : w->findChildren<QAbstractButton*>())
            if (qobject_cast<QCheckBox*>(b) || qobject_cast<QRadioButton*>(b)) boxes[WithoutBlanks(Name(*b))] = b;
        for (const auto& [name, checked] : said) {
            ++claims;
            const auto box = boxes.find(name);
            if (box == boxes.end()) {
                ADD_FAILURE() << context << ".md states the first state of " << name << ", which the window has no check box or option of";
                continue;
            }
            EXPECT_EQ(box->second->isChecked(), checked)
                << context << ".md says " << name << (checked ? " is" : " is not") << " checked at first; the window shows it "
                << (box->second->isChecked() ? "checked" : "unchecked");
        }
        Close(w);
    }
    EXPECT_GE(claims, 4);
}

// When a control can be used, as its entry says: checked in the states the rule names.
TEST_F(ManualFacts, EnablingRulesAreTheWindows) {
    // 環境設定 - アドレス帳: the confirmation and the exception are for the automatic saves alone.
    for (const char* entry : {"保存前に確認メッセージを表示する", "検索した直後のデータは登録保存の対象にしない"}) {
        SCOPED_TRACE(entry);
        QWidget* w = Open(6);
        ASSERT_NE(w, nullptr);
        auto* changeData = Part<QCheckBox>(*w, "chkChangeData");
        auto* formClose = Part<QCheckBox>(*w, "chkFormClose");
        QCheckBox* ruled = nullptr;
        for (QCheckBox* b : w->findChildren<QCheckBox*>())
            if (WithoutBlanks(Name(*b)) == WithoutBlanks(entry)) ruled = b;
        ASSERT_TRUE(changeData && formClose && ruled);
        std::map<std::pair<bool, bool>, bool> enabled;
        for (const bool a : {false, true})
            for (const bool b : {false, true}) {
                // Clicked as a user clicks them.
                if (changeData->isChecked() != a) changeData->click();
                if (formClose->isChecked() != b) formClose->click();
                enabled[{a, b}] = ruled->isEnabled();
            }
        Close(w);
        const bool eitherAlone = !enabled[{false, false}] && enabled[{true, false}] && enabled[{false, true}] && enabled[{true, true}];
        ExpectSays(SentencesWith(EntryText(6, "項目", entry), {"選べ"}), eitherAlone,
                   {{"上の2つのどちらかをチェックしたときだけ選べます"}, {"いつでも選べます"}},
                   eitherAlone ? "usable when either of the two above is checked" : "usable otherwise");
    }

    // 重複データの表示's 解除, opened as the list window's command opens it: before and while the
    // list shows duplicates.
    TAddressList* list = Stage().List();
    QAction* command = Commands(*list)["重複データの表示"];
    ASSERT_NE(command, nullptr) << "the list window has no command 重複データの表示";
    std::vector<bool> clearUsable;
    const auto open = [&](const std::function<void(QWidget&)>& inside) {
        WithWindowsOpenedBy([&] { command->trigger(); }, inside);
    };
    open([&](QWidget& d) {
        if (auto* clear = d.findChild<QAbstractButton*>(QStringLiteral("btnClear"))) clearUsable.push_back(clear->isEnabled());
        // The first item, 表示: the list shows the duplicates.
        if (auto* item = d.findChild<QComboBox*>(QStringLiteral("cbxItem1"))) item->setCurrentIndex(0);
        if (auto* show = d.findChild<QAbstractButton*>(QStringLiteral("btnView"))) show->click();
    });
    open([&](QWidget& d) {
        if (auto* clear = d.findChild<QAbstractButton*>(QStringLiteral("btnClear"))) {
            clearUsable.push_back(clear->isEnabled());
            clear->click();  // the list as it was
        }
    });
    ASSERT_EQ(clearUsable.size(), 2u) << "the command opened no window with 重複データ表示の解除";
    const bool onlyWhileShown = !clearUsable[0] && clearUsable[1];
    ExpectSays(SentencesWith(EntryText(49, "項目", "重複データ表示の解除"), {"押せ"}), onlyWhileShown,
               {{"重複データを表示しているときだけ押せます"}, {"いつでも押せます"}},
               onlyWhileShown ? "usable only while duplicates are shown" : "usable also when no duplicates are shown");
}

// A shortcut a page gives a command (「重複データの表示」を選びます（Ctrl+D）, "- 照会：…（Ctrl+I）")
// is the command's in its window: the window a reference before the command names, else the page's.
TEST_F(ManualFacts, ShortcutsAreThoseOfTheCommands) {
    static const QRegularExpression key(QStringLiteral("(?<![A-Za-z])((?:Ctrl\\+)?(?:Shift\\+)?(?:F[0-9]{1,2}|[A-Z0-9]))(?![A-Za-z0-9])"));
    static const QRegularExpression quoted(QStringLiteral("「([^」]+)」"));
    static const QRegularExpression reference(QStringLiteral("\\{\\{(\\d+)\\}\\}"));
    struct Said {
        int page, window;
        std::string command, key, line;
    };
    std::vector<Said> said;
    for (const auto& [context, text] : FilledTexts(TextFolder())) {
        std::vector<std::string> lines;
        for (const ManualSection& s : text.sections) {
            lines.insert(lines.end(), s.lines.begin(), s.lines.end());
            for (const ManualEntry& e : s.entries) lines.insert(lines.end(), e.lines.begin(), e.lines.end());
        }
        for (const std::string& raw : lines) {
            const QString line = U8(raw);
            for (auto k = key.globalMatch(line); k.hasNext();) {
                const auto found = k.next();
                const QString shortcut = found.captured(1);
                if (!shortcut.contains(QLatin1Char('+')) && !shortcut.startsWith(QLatin1Char('F'))) continue;  // a letter alone
                // Given beside a command: in the brackets after it, （Ctrl+D）, （…、Ctrl+Sと同じです）.
                const qsizetype open = line.lastIndexOf(QStringLiteral("（"), found.capturedStart());
                if (open < 0 || line.lastIndexOf(QStringLiteral("）"), found.capturedStart()) > open) continue;
                // The command: the last 「…」 before the key, else the item's own ("- 照会：…").
                QString command;
                qsizetype at = -1;
                const QString before = line.left(found.capturedStart());
                for (auto q = quoted.globalMatch(before); q.hasNext();) {
                    const auto m = q.next();
                    command = m.captured(1);
                    at = m.capturedStart();
                }
                if (command.isEmpty() && line.startsWith(QStringLiteral("- ")) && line.indexOf(QStringLiteral("：")) > 2 &&
                    line.indexOf(QStringLiteral("：")) < found.capturedStart()) {
                    command = line.mid(2, line.indexOf(QStringLiteral("：")) - 2);
                    at = 0;
                }
                if (command.isEmpty()) continue;
                int window = context;
                const QString beforeCommand = line.left(at);
                for (auto r = reference.globalMatch(beforeCommand); r.hasNext();) window = r.next().captured(1).toInt();
                said.push_back({context, window, WithoutBlanks(command.toStdString()), shortcut.toStdString(), raw});
            }
        }
    }
    // help context -> its window's commands, each with its shortcuts
    std::map<int, std::map<std::string, QStringList>> commandsOf;
    const auto commandsIn = [&](int context) -> const std::map<std::string, QStringList>& {
        if (!commandsOf.count(context)) {
            auto& commands = commandsOf[context];
            if (QWidget* w = FindView(context) ? Open(context) : nullptr) {
                for (const auto& [name, action] : Commands(*w))
                    for (const QKeySequence& k : action->shortcuts()) commands[WithoutBlanks(name)] << k.toString(QKeySequence::PortableText);
                for (const auto& [name, action] : Commands(*w)) commands.try_emplace(WithoutBlanks(name));
                Close(w);
            }
        }
        return commandsOf[context];
    };
    int checked = 0;
    for (const Said& s : said) {
        const QStringList* keys = nullptr;
        for (int window : {s.window, s.page}) {
            const auto& commands = commandsIn(window);
            if (const auto it = commands.find(s.command); it != commands.end()) {
                keys = &it->second;
                break;
            }
        }
        if (!keys) continue;  // a button's or a list's key, not a command's
        ++checked;
        EXPECT_TRUE(keys->contains(QString::fromStdString(s.key)))
            << s.page << ".md gives 「" << s.command << "」 the shortcut " << s.key << "; its command has "
            << (keys->isEmpty() ? QStringLiteral("none") : keys->join(QStringLiteral(", "))).toStdString() << ": " << s.line;
    }
    EXPECT_GE(checked, 40) << "too few of the pages' shortcuts were found as commands";
}

// ----- Facts the program holds in one place ---------------------------------------------------------
// Each claim of these kinds that a page makes is read against the program; what cannot be read is
// listed here by page, with why, so that a reader sees what is not checked: a claim of such a kind
// neither read nor listed fails, and so does a listed one the page no longer makes.

// A length a page gives a field: 「全角N文字（半角M文字）」 or 「全角でN文字、半角でM文字まで」 (CP932
// bytes: a full-width character takes two), 「全角N文字まで」, 「半角M文字まで」, or 「N文字まで」 and
// 「（名前）はN文字、」 (as many characters of either width).
struct LengthClaim {
    int page = 0;
    std::string section, entry;  // where the claim stands (the entry empty before the first)
    std::string claim;           // the words as the page writes them
    std::string before;          // its sentence up to it, blanks left out
    int full = -1, half = -1, any = -1;
};

std::vector<LengthClaim> LengthClaims() {
    static const QRegularExpression pattern(QStringLiteral(
        "全角で?(\\d+)文字(?:（半角(\\d+)文字）|、半角で?(\\d+)文字)(?:まで)?|全角(\\d+)文字まで|半角(\\d+)文字まで|(\\d+)文字まで|(?<=は)(\\d+)文字(?=[、）]|など)"));
    std::vector<LengthClaim> claims;
    for (const auto& [context, text] : FilledTexts(TextFolder()))
        for (const ManualSection& section : text.sections) {
            const auto read = [&, context = context](const std::string& entry, const std::vector<std::string>& lines) {
                for (const std::string& raw : lines) {
                    const QString line = U8(WithoutBlanks(raw));
                    for (auto m = pattern.globalMatch(line); m.hasNext();) {
                        const auto found = m.next();
                        LengthClaim c{context, section.name, entry, found.captured(0).toStdString(), {}};
                        const qsizetype from = line.lastIndexOf(QStringLiteral("。"), found.capturedStart()) + 1;
                        c.before = line.mid(from, found.capturedStart() - from).toStdString();
                        const auto n = [&](int g) { return found.captured(g).isEmpty() ? -1 : found.captured(g).toInt(); };
                        if (n(1) >= 0) {
                            c.full = n(1);
                            c.half = n(2) >= 0 ? n(2) : n(3);
                        } else if (n(4) >= 0) {
                            c.full = n(4);
                        } else if (n(5) >= 0) {
                            c.half = n(5);
                        } else if (const int plain = std::max(n(6), n(7)); c.before.find("半角") != std::string::npos) {
                            c.half = plain;  // "半角の数字とハイフンで入力します（13文字まで）"
                        } else {
                            c.any = plain;  // "20文字まで", "グループ名は20文字、…"
                        }
                        claims.push_back(c);
                    }
                }
            };
            read("", section.lines);
            for (const ManualEntry& e : section.entries) read(e.name, e.lines);
        }
    return claims;
}

std::string Where(const LengthClaim& c) {
    return (c.page < 100 ? "0" : "") + std::string(c.page < 10 ? "0" : "") + std::to_string(c.page) + ".md, " + c.section +
           (c.entry.empty() ? "" : " 「" + c.entry + "」") + ": 「" + c.claim + "」";
}

// The claims of lengths this test cannot read: no window on the stage shows the field, the field has
// no caption the window links to it (by which the test finds a field; a {{len:…}} reference reads
// it), or it takes any length and measures it when it is saved (in its own words, which its box
// gives).
struct UnreadClaim {
    int page;
    const char* claim;
    const char* why;
};
const UnreadClaim kUnreadLengths[] = {
    {40, "全角で50文字、半角で100文字まで", "the stage opens its window and the field, but this test finds a field by the caption the window links to it, which this one lacks: write it {{len:…}}"},  // アドレス帳の名前
    {40, "全角50文字（半角100文字）", "a box's text: the name is measured when the book is made"},  // アドレス帳の名前の長さは全角で５０文字分までです
    {78, "100文字まで", "no window the stage opens for the page has a field its caption names"},  // タイトル
    {84, "100文字まで", "no window the stage opens for the page has a field its caption names"},  // タイトル
    {91, "100文字まで", "no window the stage opens for the page has a field its caption names"},  // タイトル
    {99, "100文字まで", "no window the stage opens for the page has a field its caption names"},  // タイトル
    {106, "100文字まで", "no window the stage opens for the page has a field its caption names"},  // タイトル
};

// The clause a claim closes: its sentence up to it, after the last 、 ("会社名は全角56文字（半角112
// 文字）まで、フリガナは…": フリガナは).
std::string Clause(const LengthClaim& c) {
    const std::size_t comma = c.before.rfind("、");
    return comma == std::string::npos ? c.before : c.before.substr(comma + std::string("、").size());
}

// The field a claim is of: of the fields its entry's heading names, the one its clause names last,
// nearest the claim (by its name or the end of it: フリガナ of 会社名フリガナ; 役職 in 「部署（…）と
// 役職（全角25文字まで）」); else the one field the heading names. Only an entry whose heading names
// no field of the window is read by the field its clause names: a word of the sentence (名前 in
// 「差出人を見分けるための名前です」) never outweighs the entry's own field.
QWidget* ClaimedField(const LengthClaim& c, const std::map<std::string, QWidget*>& fields) {
    const std::string clause = Clause(c);
    std::set<QWidget*> named;
    QWidget* nearest = nullptr;
    std::size_t nearestAt = 0;
    for (const std::string& name : FieldNames(c.entry)) {
        const auto f = fields.find(name);
        if (f == fields.end()) continue;
        named.insert(f->second);
        const QString whole = U8(name);
        for (qsizetype n = whole.size(); n >= 2; --n)
            if (const std::size_t at = clause.rfind(whole.right(n).toStdString()); at != std::string::npos) {
                if (!nearest || at >= nearestAt) {
                    nearest = f->second;
                    nearestAt = at;
                }
                break;
            }
    }
    if (nearest) return nearest;
    if (!named.empty()) return named.size() == 1 ? *named.begin() : nullptr;
    // The name ending last, the longest of those (会社名フリガナ before フリガナ).
    QWidget* found = nullptr;
    std::size_t foundEnd = 0, foundLength = 0;
    for (const auto& [name, field] : fields) {
        const std::size_t at = clause.rfind(name);
        if (U8(name).size() < 2 || at == std::string::npos) continue;
        const std::size_t end = at + name.size();
        if (!found || end > foundEnd || (end == foundEnd && name.size() > foundLength)) {
            found = field;
            foundEnd = end;
            foundLength = name.size();
        }
    }
    return found;
}

// What a field keeps of full-width and of half-width characters, typed a few more than the claim
// allows.
struct Keeps {
    int full, half;
};
Keeps Measure(QWidget* field, const LengthClaim& c) {
    field = TextField(field);
    if (!field) return {-1, -1};
    const int most = std::max({c.full, c.half, c.any});
    return {KeptFullWidth(field, most + 5), KeptHalfWidth(field, 2 * most + 5)};
}

// Whether what the field keeps is what the claim says.
bool Says(const LengthClaim& c, const Keeps& k) {
    if (c.any >= 0) return k.half == c.any && (k.full == c.any || k.full == 0);
    return (c.full < 0 || k.full == c.full) && (c.half < 0 || k.half == c.half);
}

std::string Told(const Keeps& k) {
    return "the field keeps " + std::to_string(k.full) + " full-width and " + std::to_string(k.half) + " half-width characters";
}

// A length a page gives a field ("全角10文字（半角20文字）まで", "13文字まで") is what the field keeps
// when a user types into it: read from the window the page is about, the field its sentence or its
// entry names. The import's fixed value takes the length of the item the sentence names, from the
// import's own table, as the import opens it.
TEST_F(ManualFacts, CharacterLimitsAreTheFields) {
    const std::vector<LengthClaim> claims = LengthClaims();
    std::map<std::string, int> importItems;  // an import item's name -> its number
    for (int item = 1; item <= kImportItemCount; ++item) importItems[WithoutBlanks(FromCp932(ImportItemName(item)).toStdString())] = item;
    std::vector<std::pair<const LengthClaim*, std::string>> unread;  // and why
    int checked = 0, byReference = 0;
    std::set<int> pages;
    for (const LengthClaim& c : claims) pages.insert(c.page);
    for (int page : pages) {
        std::vector<const LengthClaim*> open;
        for (const LengthClaim& c : claims)
            if (c.page == page) open.push_back(&c);
        for (const WindowView& view : WindowViews()) {
            if (view.context != page || open.empty()) continue;
            QWidget* w = ShowView(Stage(), view, 0);
            if (!w) continue;
            const std::map<std::string, QWidget*> fields = NamedFields(*w);
            for (auto it = open.begin(); it != open.end();) {
                const LengthClaim& c = **it;
                // Filled in from the field its reference names, measured as this test measures.
                if (FilledByReference(PageText(c.page), c.claim)) {
                    ++byReference;
                    it = open.erase(it);
                    continue;
                }
                Keeps keeps{-1, -1};
                if (qobject_cast<TConstantInput*>(w)) {
                    // The item the sentence names last, its field as the import opens it.
                    int item = 0;
                    std::size_t end = 0;
                    const std::string clause = Clause(c);
                    for (const auto& [name, number] : importItems)
                        if (const std::size_t at = clause.rfind(name); U8(name).size() >= 3 && at != std::string::npos && at + name.size() >= end) {
                            item = number;
                            end = at + name.size();
                        }
                    if (!item) {
                        ++it;
                        continue;
                    }
                    TConstantInput input(w, ImportConstMaxLength(item));
                    input.show();
                    keeps = Measure(input.edtConst, c);
                } else if (QWidget* field = ClaimedField(c, fields)) {
                    keeps = Measure(field, c);
                } else {
                    ++it;
                    continue;
                }
                if (keeps.half < 0) {
                    ++it;
                    continue;
                }
                if (keeps.half >= 2 * std::max({c.full, c.half, c.any}) + 5) {
                    unread.push_back({&c, "its field takes any length"});
                } else {
                    ++checked;
                    EXPECT_TRUE(Says(c, keeps)) << Where(c) << " (" << view.name << "): " << Told(keeps);
                }
                it = open.erase(it);
            }
            Close(w);
        }
        for (const LengthClaim* c : open) unread.push_back({c, "no field of the page's windows is found by a caption linked to it"});
    }
    std::multiset<std::pair<int, std::string>> listed;
    for (const UnreadClaim& u : kUnreadLengths) listed.insert({u.page, u.claim});
    std::string notRead;
    for (const auto& [c, why] : unread) {
        notRead += "\n  " + Where(*c) + ": " + why;
        const auto l = listed.find({c->page, c->claim});
        if (l == listed.end()) {
            ADD_FAILURE() << Where(*c) << " cannot be read from the program (" << why
                          << "): give its field a caption the window links, or list it as not read";
            continue;
        }
        listed.erase(l);
    }
    for (const auto& [page, claim] : listed) ADD_FAILURE() << page << ".md no longer says 「" << claim << "」 of a field it cannot read";
    std::cout << "Lengths the pages give by reference: " << byReference << "\nLengths the pages give that are not read from the program:"
              << notRead << std::endl;
    EXPECT_GE(checked + byReference, 30) << "too few of the pages' lengths were read from their windows";
}

// What a result column of the backup and the restore can say (要因) is the program's table of
// results: a page that names the reasons names every one and no other.
// A name kept in bytes is cut only as the user leaves its field: the limit is what it keeps then,
// while a field for a number that puts its value right as it is left keeps its typed limit.
TEST(ManualFieldLimits, AFieldThatCutsAsItIsLeftIsMeasuredAsLeft) {
    QLineEdit name;
    name.setMaxLength(20);
    QObject::connect(&name, &QLineEdit::editingFinished, &name, [&name] {
        QString kept;
        int bytes = 0;
        for (const QChar c : name.text()) {
            bytes += c.unicode() < 0x80 ? 1 : 2;
            if (bytes > 20) break;
            kept += c;
        }
        if (kept != name.text()) name.setText(kept);
    });
    const FieldLimit limit = MeasureLimit(&name);
    EXPECT_TRUE(limit.limited);
    EXPECT_EQ(LengthFact(limit.full, limit.half, limit.digitsOnly), "全角10文字（半角20文字）");
}

TEST(ManualFactsOfTables, TheCausesOfAFailedCopyAreTheProgramsTable) {
    std::set<std::string> reasons, marks;
    for (int code = 0; code < 256; ++code) {
        if (*CopyResultReason(code)) reasons.insert(CopyResultReason(code));
        if (*CopyResultMark(code)) marks.insert(CopyResultMark(code));
    }
    ASSERT_GE(reasons.size(), 3u);
    static const QRegularExpression quoted(QStringLiteral("「([^」]+)」"));
    int pages = 0;
    for (int context : {140, 141}) {
        const std::string passage = SentencesWith(EntryText(context, "項目", "結果の一覧"), {"要因には"});
        if (passage.empty()) continue;
        ++pages;
        std::set<std::string> named;
        for (auto q = quoted.globalMatch(U8(passage.substr(passage.find("要因には")))); q.hasNext();)
            named.insert(q.next().captured(1).toStdString());
        EXPECT_EQ(named, reasons) << context << ".md's 結果の一覧 names the reasons " << passage;
    }
    EXPECT_GE(pages, 1) << "no page names the reasons of the result list";
    for (int context : {140, 141}) {
        const std::string passage = WithoutBlanks(EntryText(context, "項目", "結果の一覧"));
        for (const std::string& mark : marks) EXPECT_NE(passage.find(mark), std::string::npos) << context << ".md does not explain " << mark;
    }
}

// Entries whose control leads where the stage cannot follow, by page and control.
const UnreadClaim kUnfollowedEntries[] = {
    {81, "閉じる", "the preview returns to the print wizard, which the stage scripts"},
    {94, "閉じる", "the preview returns to the print wizard, which the stage scripts"},
    {102, "閉じる", "the preview returns to the print wizard, which the stage scripts"},
};

// An entry of 項目 named after a button or a command of its window whose text refers to other pages
// ("OK を押すと用紙を選ぶ画面（{{76}}…）に進みます"): what the control opens is the window of one of
// them. A control that opens no window with a page (a box, a folder choice) is passed over.
TEST_F(ManualSteps, AnEntrysReferencesAreTheWindowsItsControlOpens) {
    static const QRegularExpression reference(QStringLiteral("\\{\\{(\\d+)\\}\\}"));
    int taken = 0;
    for (const auto& [context, text] : FilledTexts(TextFolder())) {
        std::vector<std::pair<std::string, std::set<int>>> entries;  // a control's name, the pages its entry refers to
        for (const ManualEntry& e : text.Section("項目").entries) {
            std::set<int> refers;
            for (const std::string& l : e.lines)
                for (auto r = reference.globalMatch(U8(l)); r.hasNext();) refers.insert(r.next().captured(1).toInt());
            refers.erase(context);
            if (!refers.empty()) entries.push_back({ControlName(e.name), refers});
        }
        if (entries.empty()) continue;
        for (const WindowView& view : WindowViews()) {
            if (view.context != context) continue;
            for (const auto& [name, refers] : entries) {
                if (std::any_of(std::begin(kUnfollowedEntries), std::end(kUnfollowedEntries),
                                [&, &name = name](const UnreadClaim& u) { return u.page == context && name == u.claim; }))
                    continue;
                // Two controls of one name (編集（部署）, 編集（役職）): what one of them opens.
                std::set<int> opened;
                bool leads = false;
                for (std::size_t way = 0;; ++way) {
                    QPointer<QWidget> w = ShowView(Stage(), view, 0);
                    if (!w) break;
                    const auto presses = Controls(*w, name);
                    if (way >= presses.size()) {
                        Close(w);
                        break;
                    }
                    std::set<int> these;
                    WithWindowsOpenedBy(presses[way], [&](QWidget& shown) {
                        if (const int c = HelpContextOf(shown); c > 0 && c != context) these.insert(c);
                    });
                    if (w && HelpContextOf(*w) > 0 && HelpContextOf(*w) != context) these.insert(HelpContextOf(*w));
                    if (w) Close(w);
                    opened.insert(these.begin(), these.end());
                    leads = leads || std::any_of(these.begin(), these.end(), [&, &refers = refers](int c) { return refers.count(c) > 0; });
                }
                if (opened.empty()) continue;
                ++taken;
                std::string said, seen;
                for (int r : refers) said += " {{" + std::to_string(r) + "}}";
                for (int c : opened) seen += " " + std::to_string(c);
                EXPECT_TRUE(leads) << context << ".md's entry " << name << " refers to" << said << "; its control in " << view.name
                                   << " opens the page(s) of help context(s)" << seen;
            }
        }
    }
    EXPECT_GE(taken, 10) << "too few entries' controls opened a window on the stage";
}

// The items of the lists, drop-downs, menus, groups of options and group boxes of check boxes a
// window shows, each list by its items.
std::vector<std::vector<std::string>> ChoiceLists(QWidget& window) {
    std::vector<std::vector<std::string>> lists;
    for (QComboBox* box : window.findChildren<QComboBox*>()) {
        auto& items = lists.emplace_back();
        // A blank choice (none) is no item a page names.
        for (int i = 0; i < box->count(); ++i)
            if (!box->itemText(i).trimmed().isEmpty()) items.push_back(WithoutBlanks(StripMnemonic(box->itemText(i).toStdString())));
    }
    for (QListWidget* list : window.findChildren<QListWidget*>()) {
        auto& items = lists.emplace_back();
        for (int i = 0; i < list->count(); ++i) items.push_back(WithoutBlanks(list->item(i)->text().toStdString()));
    }
    // A menu a button drops down is the button's list; those of the menu bar are the commands'
    // (「表示」→「表示倍率」), not the lists of the window's boxes.
    std::set<QMenu*> droppedDown;
    for (QPushButton* b : window.findChildren<QPushButton*>()) droppedDown.insert(b->menu());
    for (QToolButton* b : window.findChildren<QToolButton*>()) droppedDown.insert(b->menu());
    for (QMenu* menu : window.findChildren<QMenu*>()) {
        if (!droppedDown.count(menu)) continue;
        auto& items = lists.emplace_back();
        for (QAction* a : menu->actions())
            if (!a->isSeparator()) items.push_back(WithoutBlanks(StripMnemonic(a->text().section(QLatin1Char('\t'), 0, 0).toStdString())));
    }
    std::map<QWidget*, std::vector<std::string>> groups;  // the options of one parent
    for (QRadioButton* option : window.findChildren<QRadioButton*>()) groups[option->parentWidget()].push_back(WithoutBlanks(Name(*option)));
    for (auto& [parent, items] : groups) lists.push_back(items);
    groups.clear();  // the check boxes of one group box (線の方向)
    for (QCheckBox* box : window.findChildren<QCheckBox*>())
        if (qobject_cast<QGroupBox*>(box->parentWidget())) groups[box->parentWidget()].push_back(WithoutBlanks(Name(*box)));
    for (auto& [parent, items] : groups) lists.push_back(items);
    return lists;
}

// A choice a page lists ("「表示しない」「小さめ」「ふつう」「大きめ」から選びます", "「用紙全体」や
// 200%～50%から選びます", "20件・50件・100件・200件から選びます"): the run of quoted items and
// percentages right before から選, else the three or more items parted by 、 or ・ after its を.
struct ListClaim {
    int page;
    std::string sentence;
    std::vector<std::string> items;                      // quoted, and percentages ("200%")
    std::vector<std::pair<std::string, std::string>> ranges;  // 200%～50%
    bool whole;                                          // every item named (no や)
};

std::vector<ListClaim> ListClaims() {
    static const QRegularExpression run(QStringLiteral(
        "((?:「[^「」]+」|\\d+%(?:[～〜]\\d+%)?)(?:(?:や|または|、)?(?:「[^「」]+」|\\d+%(?:[～〜]\\d+%)?))+|「[^「」]+」(?:や|または)\\d+%(?:[～〜]\\d+%)?)(?:の形)?$"));
    static const QRegularExpression item(QStringLiteral("「([^「」]+)」|(\\d+%)[～〜](\\d+%)|(\\d+%)"));
    std::vector<ListClaim> claims;
    for (const auto& [context, text] : FilledTexts(TextFolder())) {
        std::vector<std::string> lines;
        for (const ManualSection& s : text.sections)
            for (const ManualEntry& e : s.entries) lines.insert(lines.end(), e.lines.begin(), e.lines.end());
        for (const std::string& raw : lines)
            for (const QString& sentence : U8(WithoutBlanks(raw)).split(QStringLiteral("。"))) {
                const qsizetype choose = sentence.indexOf(QStringLiteral("から選"));
                if (choose < 0) continue;
                const auto m = run.match(sentence.left(choose));
                if (!m.hasMatch()) {
                    // Unquoted, after を: "件数を、20件・50件・100件・200件から選びます", "地域を、全国、
                    // 北海道・東北、…から選びます" (a name may hold ・ when 、 parts them).
                    const QString before = sentence.left(choose);
                    const qsizetype object = before.lastIndexOf(QStringLiteral("を"));
                    if (object < 0 || before.endsWith(QStringLiteral("」"))) continue;
                    QString run = before.mid(object + 1);
                    if (run.startsWith(QStringLiteral("、"))) run.remove(0, 1);
                    const QStringList parts = run.split(run.contains(QStringLiteral("、")) ? QStringLiteral("、") : QStringLiteral("・"));
                    if (parts.size() < 3 || std::any_of(parts.begin(), parts.end(), [](const QString& p) {
                            return p.isEmpty() || p.size() > 12 || p.contains(QStringLiteral("「")) || p.contains(QStringLiteral("（"));
                        }))
                        continue;
                    ListClaim c{context, sentence.toStdString(), {}, {}, true};
                    for (const QString& p : parts) c.items.push_back(p.toStdString());
                    claims.push_back(c);
                    continue;
                }
                // Two lists one after the other (「右に寄せる」…、「上に寄せる」…): the last.
                QString items = m.captured(1);
                if (const qsizetype apart = items.lastIndexOf(QStringLiteral("」、「")); apart >= 0) items = items.mid(apart + 2);
                ListClaim c{context, sentence.toStdString(), {}, {}, !items.contains(QStringLiteral("や"))};
                for (auto i = item.globalMatch(items); i.hasNext();) {
                    const auto found = i.next();
                    if (!found.captured(1).isEmpty()) c.items.push_back(found.captured(1).toStdString());
                    else if (!found.captured(2).isEmpty()) c.ranges.push_back({found.captured(2).toStdString(), found.captured(3).toStdString()});
                    else c.items.push_back(found.captured(4).toStdString());
                }
                if (c.items.size() + c.ranges.size() >= 2) claims.push_back(c);
            }
    }
    return claims;
}

// Lists a page gives that the stage cannot read: their first item, and why.
const UnreadClaim kUnreadLists[] = {
    {116, "8", "the sizes the list offers follow the paper (the stage's label paper takes 8 alone), as the page says"},
    {134, "Page.1", "the list writes the forms with *** for the number (Page. ***); the page gives them as printed"},
};

// The choices a page lists are the items of the window's list that holds the first of them, in its
// order: a range of percentages runs from its first to its last without a gap, and a list named
// whole (without や) is the list.
TEST_F(ManualFacts, ChoicesAPageListsAreTheWindowsLists) {
    const std::vector<ListClaim> claims = ListClaims();
    std::map<int, std::vector<std::vector<std::string>>> listsOf;
    for (const ListClaim& c : claims) {
        if (listsOf.count(c.page)) continue;
        auto& lists = listsOf[c.page];
        for (const WindowView& view : WindowViews()) {
            if (view.context != c.page) continue;
            if (QWidget* w = ShowView(Stage(), view, 0)) {
                const auto more = ChoiceLists(*w);
                lists.insert(lists.end(), more.begin(), more.end());
                Close(w);
            }
        }
    }
    std::multiset<std::pair<int, std::string>> listed;
    for (const UnreadClaim& u : kUnreadLists)
        if (u.page) listed.insert({u.page, u.claim});
    std::string notRead;
    int checked = 0;
    for (const ListClaim& c : claims) {
        const std::string first = c.items.empty() ? c.ranges.front().first : c.items.front();
        const auto& lists = listsOf[c.page];
        const auto list = std::find_if(lists.begin(), lists.end(), [&](const std::vector<std::string>& l) {
            return std::find(l.begin(), l.end(), first) != l.end();
        });
        if (list == lists.end() || listed.count({c.page, first})) {
            if (FilledByReference(PageText(c.page), ItemsFact(c.items))) continue;
            notRead += "\n  " + std::to_string(c.page) + ".md: " + c.sentence;
            const auto l = listed.find({c.page, first});
            if (l == listed.end())
                ADD_FAILURE() << c.page << ".md lists choices no list of its window holds, 「" << first << "」 first: " << c.sentence;
            else
                listed.erase(l);
            continue;
        }
        ++checked;
        const std::vector<std::string>& shown = *list;
        const auto at = [&](const std::string& item) { return std::find(shown.begin(), shown.end(), item) - shown.begin(); };
        std::vector<std::string> said;
        for (const std::string& i : c.items) said.push_back(i);
        for (const auto& [from, to] : c.ranges) {
            const auto a = at(from), b = at(to);
            EXPECT_TRUE(a < std::ptrdiff_t(shown.size()) && b < std::ptrdiff_t(shown.size()) && a <= b)
                << c.page << ".md: the range " << from << "～" << to << " is not in the list: " << c.sentence;
            if (a < std::ptrdiff_t(shown.size()) && b < std::ptrdiff_t(shown.size()))
                for (auto i = a; i <= b; ++i) said.push_back(shown[std::size_t(i)]);
        }
        for (const std::string& i : said)
            EXPECT_LT(at(i), std::ptrdiff_t(shown.size())) << c.page << ".md names 「" << i << "」, which the list does not hold: " << c.sentence;
        std::vector<std::string> order = said;
        std::sort(order.begin(), order.end(), [&](const std::string& a, const std::string& b) { return at(a) < at(b); });
        if (c.ranges.empty()) {
            EXPECT_EQ(said, order) << c.page << ".md names the choices out of the list's order: " << c.sentence;
        }
        if (c.whole) {
            EXPECT_EQ(std::set<std::string>(said.begin(), said.end()), std::set<std::string>(shown.begin(), shown.end()))
                << c.page << ".md names the choices as the whole list: " << c.sentence;
        }
    }
    for (const auto& [page, first] : listed) ADD_FAILURE() << page << ".md no longer lists 「" << first << "」 first";
    std::cout << "Lists the pages give that are not read from the program:" << notRead << std::endl;
    EXPECT_GE(checked, 10) << "too few of the pages' lists were found in their windows";
}

// The titles a page gives in its sentences on the title bar (この画面のタイトルバーには「…」と表示され
// ます) are titles its windows show: as its views stage them, in their other states, or as the
// sources title a window of its help context (a dialog the window opens, of any title the program
// gives); and each view's title is one the page gives.
TEST_F(ManualFacts, TitlesAPageGivesAreThoseItsWindowsShow) {
    std::map<int, std::set<std::string>> shown, photographed;
    for (const WindowView& view : WindowViews()) {
        if (QWidget* w = ShowView(Stage(), view, 0)) {
            photographed[view.context].insert(WithoutBlanks(w->windowTitle().toStdString()));
            Close(w);
        }
        for (const char* t : view.otherTitles) shown[view.context].insert(WithoutBlanks(t));
    }
    for (auto& [context, titles] : photographed) shown[context].insert(titles.begin(), titles.end());
    std::set<std::string> any;  // every title of the program, dialogs without a page of their own too
    for (const SourceTitle& t : WindowTitlesInSources(test_folders::Source())) {
        any.insert(WithoutBlanks(t.title));
        if (const int context = DeclaredHelpContext(t.unit)) shown[context].insert(WithoutBlanks(t.title));
    }
    for (const auto& [context, titles] : shown) any.insert(titles.begin(), titles.end());
    static const QRegularExpression quoted(QStringLiteral("「([^」]+)」"));
    static const QRegularExpression reference(QStringLiteral("\\{\\{(\\d+)\\}\\}"));
    int sentences = 0;
    for (const auto& [context, text] : FilledTexts(TextFolder())) {
        for (const char* section : {"目的", "開き方"})
            for (const std::string& line : text.Section(section).lines)
                for (const QString& sentence : U8(WithoutBlanks(line)).split(QStringLiteral("。"))) {
                    const qsizetype bar = sentence.indexOf(QStringLiteral("タイトルバー"));
                    if (bar < 0) continue;
                    ++sentences;
                    // The page's window's own title (この画面のタイトルバーには…), or that of a
                    // dialog it opens ("印刷設定で開く画面のタイトルバーには…"), which may have no page.
                    std::set<std::string> titles = sentence.contains(QStringLiteral("この画面のタイトルバー")) ? shown[context] : any;
                    for (auto r = reference.globalMatch(sentence); r.hasNext();) {
                        const auto& more = shown[r.next().captured(1).toInt()];
                        titles.insert(more.begin(), more.end());
                    }
                    bool first = sentence.contains(QStringLiteral("この画面のタイトルバー")) && photographed.count(context);
                    for (auto q = quoted.globalMatch(sentence, bar); q.hasNext(); first = false) {
                        const std::string title = q.next().captured(1).toStdString();
                        EXPECT_TRUE(titles.count(title)) << context << ".md gives the title 「" << title
                                                         << "」, which no window of its page shows: " << sentence.toStdString();
                        // The title it gives first is that of the state the page is about, as
                        // the page's opener stages it; other states' come after it.
                        if (first) {
                            EXPECT_TRUE(photographed[context].count(title))
                                << context << ".md gives first the title 「" << title << "」, which its window does not show as its opener opens it: "
                                << sentence.toStdString();
                        }
                    }
                }
        for (const std::string& title : photographed[context])
            EXPECT_TRUE(NamesTitle(text, title)) << context << ".md does not give the title its window shows: 「" << title << "」";
    }
    EXPECT_GE(sentences, 30);
}

// A control of window by its name, whatever its state: a button (by its caption, or its tool tip), a
// command of its menus, a menu, a tab.
struct NamedControl {
    QAbstractButton* button = nullptr;
    QAction* action = nullptr;
    bool found = false;
    bool Enabled() const { return button ? button->isEnabled() : action ? action->isEnabled() : true; }
};
NamedControl FindControl(QWidget& window, const std::string& name) {
    NamedControl c;
    for (QAbstractButton* b : window.findChildren<QAbstractButton*>())
        if (ButtonName(*b) == name && (!c.button || (b->isVisibleTo(&window) && !c.button->isVisibleTo(&window)))) c.button = b;
    if (!c.button)
        for (QAction* a : window.findChildren<QAction*>())
            if (!a->isSeparator() && WithoutBlanks(StripMnemonic(a->text().section(QLatin1Char('\t'), 0, 0).toStdString())) == name) c.action = a;
    c.found = c.button || c.action;
    for (QTabBar* tabs : window.findChildren<QTabBar*>())
        for (int i = 0; i < tabs->count() && !c.found; ++i) c.found = WithoutBlanks(StripMnemonic(tabs->tabText(i).toStdString())) == name;
    return c;
}

// The buttons and the menu commands the steps of a page name ("取り込み を押します", "「はい」を選びます"
// after a box, "{{38}} で「オプション」→「バックアップ」を選びます"), each with the windows its step can
// be in: the page's, and those the steps so far of its entry refer to. The answers of a box are
// every box's.
TEST_F(ManualFacts, StepsNameControlsOfTheirWindows) {
    static const QRegularExpression bare(QStringLiteral("(?:^|[\\s、。）])(([^\\s、。「」（）]+\\s)?([^\\s、。「」（）]+))\\s+(?:ボタン)?を押"));
    static const QRegularExpression quotedButton(QStringLiteral("「([^」]+)」(?:ボタン)?を押"));
    static const QRegularExpression menu(QStringLiteral("「([^」]+)」→「([^」]+)」(?:→「([^」]+)」)?"));
    static const QRegularExpression reference(QStringLiteral("\\{\\{(\\d+)\\}\\}"));
    static const std::set<std::string> kAnswers = {"はい", "いいえ", "OK", "キャンセル"};
    std::map<int, std::vector<QPointer<QWidget>>> windows;  // opened once per help context
    const auto windowsOf = [&](int context) -> std::vector<QPointer<QWidget>>& {
        if (!windows.count(context)) {
            auto& opened = windows[context];
            for (const WindowView& view : WindowViews())
                if (view.context == context)
                    if (QWidget* w = ShowView(Stage(), view, 0)) opened.emplace_back(w);
        }
        return windows[context];
    };
    int checked = 0;
    for (const auto& [context, text] : FilledTexts(TextFolder())) {
        if (!FindView(context)) continue;
        // The steps begin where the page's window is opened from.
        std::set<int> openers = {context};
        for (const std::string& l : text.Section("開き方").lines)
            for (auto r = reference.globalMatch(U8(l)); r.hasNext();) openers.insert(r.next().captured(1).toInt());
        // The steps of 操作の手順, and those of 開き方 as one more list of steps.
        std::vector<ManualEntry> steps = text.Section("操作の手順").entries;
        steps.push_back({"開き方", text.Section("開き方").lines});
        for (const ManualEntry& e : steps) {
            std::set<int> contexts = openers;
            for (const std::string& raw : e.lines) {
                const QString line = U8(raw);
                for (auto r = reference.globalMatch(line); r.hasNext();) contexts.insert(r.next().captured(1).toInt());
                // A name, the other name it may be ("次へ >" or ">"), a command.
                std::vector<std::tuple<std::string, std::string, bool>> named;
                for (auto m = bare.globalMatch(line); m.hasNext();) {
                    const auto found = m.next();
                    named.push_back({WithoutBlanks(found.captured(3).toStdString()), WithoutBlanks(found.captured(1).toStdString()), false});
                }
                for (auto m = quotedButton.globalMatch(line); m.hasNext();) {
                    const std::string name = WithoutBlanks(m.next().captured(1).toStdString());
                    named.push_back({name, name, false});
                }
                for (auto m = menu.globalMatch(line); m.hasNext();) {
                    const auto found = m.next();
                    const std::string name = WithoutBlanks(found.captured(found.captured(3).isEmpty() ? 2 : 3).toStdString());
                    named.push_back({name, name, true});
                }
                for (const auto& [name, longer, command] : named) {
                    if (kAnswers.count(name) || U8(name).endsWith(QStringLiteral("キー"))) continue;
                    bool found = false;
                    for (int c : contexts)
                        for (const QPointer<QWidget>& w : windowsOf(c))
                            found = found || (w && (FindControl(*w, name).found || FindControl(*w, longer).found));
                    ++checked;
                    EXPECT_TRUE(found) << context << ".md, 「" << e.name << "」 names the " << (command ? "command " : "button ")
                                       << name << ", which no window of its step has: " << raw;
                }
            }
        }
    }
    for (auto& [context, opened] : windows)
        for (QPointer<QWidget>& w : opened)
            if (w) Close(w);
    EXPECT_GE(checked, 60) << "too few of the steps' controls were found";
}

// ----- Enabling rules ---------------------------------------------------------------------------------

// The control a rule is of, and the names of those its page rules alike (the two check boxes below
// 「上の2つ」, which are not the two it speaks of).
struct Ruled {
    QWidget* control = nullptr;
    std::set<std::string> together;
};

// A state a rule's condition names, brought about in window both ways (holds: the condition holds);
// false when the window is not one it can be brought about in.
struct Condition {
    const char* words;  // the condition as the pages word it, blanks left out
    std::function<bool(QWidget& window, const Ruled& ruled, bool holds)> bring;
};

// Clicks button until it can no longer be used (a page at its end); false when it could not at once.
bool ClickWhileEnabled(QAbstractButton* button) {
    if (!button || !button->isEnabled()) return false;
    for (int i = 0; i < 200 && button->isEnabled(); ++i) {
        button->click();
        QApplication::processEvents();
    }
    return true;
}

// The check boxes of window above control (in the window's coordinates), the nearest first.
std::vector<QCheckBox*> CheckBoxesAbove(QWidget& window, const Ruled& ruled) {
    QWidget* control = ruled.control;
    std::vector<QCheckBox*> above;
    if (!control) return above;
    const int y = control->mapTo(&window, QPoint(0, 0)).y();
    for (QCheckBox* b : window.findChildren<QCheckBox*>())
        if (b->isVisibleTo(&window) && b->mapTo(&window, QPoint(0, 0)).y() < y && !ruled.together.count(WithoutBlanks(Name(*b))))
            above.push_back(b);
    std::sort(above.begin(), above.end(), [&](QCheckBox* a, QCheckBox* b) { return a->mapTo(&window, QPoint(0, 0)).y() > b->mapTo(&window, QPoint(0, 0)).y(); });
    return above;
}

void SetChecked(QAbstractButton* b, bool on) {
    if (b->isChecked() != on) b->click();
}

// The list window showing rows or none: a group of the book's chosen in its group box, as a user
// chooses it (a group none of whose entries the book holds empties the list).
bool BringRows(QWidget& w, bool rows) {
    auto* list = dynamic_cast<TAddressList*>(&w);
    if (!list || !list->cbxGroup) return false;
    for (int i = 0; i < list->cbxGroup->count(); ++i) {
        list->cbxGroup->setCurrentIndex(i);
        emit list->cbxGroup->activated(i);
        QApplication::processEvents();
        if ((list->GetRecordCount() > 0) == rows) return true;
    }
    return false;
}

// The advanced narrowing's list holding count conditions, each added as a user adds one: cleared,
// then a content typed and 追加 pressed for each.
bool BringConditions(QWidget& w, int count) {
    auto* add = w.findChild<QAbstractButton*>(QStringLiteral("bbtnAdd"));
    auto* clear = w.findChild<QAbstractButton*>(QStringLiteral("bbtnClear"));
    auto* content = w.findChild<QLineEdit*>(QStringLiteral("edtContent"));
    if (!add || !clear || !content || !add->isVisibleTo(&w)) return false;
    clear->click();
    for (int i = 0; i < count; ++i) {
        content->setText(QString::number(i + 1));
        add->click();
        QApplication::processEvents();
    }
    return true;
}

// One row of the window's list chosen, or two (a list a user chooses several rows of, with Ctrl);
// the list's kind chosen in the window's drop-down until it shows two rows.
bool BringOneRowChosen(QWidget& w, bool one) {
    auto* kinds = w.findChild<QComboBox*>();
    for (int kind = 0; kinds && kind < kinds->count(); ++kind) {
        const QList<QAbstractItemView*> views = w.findChildren<QAbstractItemView*>();
        const bool shown = std::any_of(views.begin(), views.end(), [&](QAbstractItemView* v) {
            return v->selectionMode() == QAbstractItemView::ExtendedSelection && v->model() && v->model()->rowCount() >= 2;
        });
        if (shown) break;
        kinds->setCurrentIndex(kind);
        emit kinds->activated(kind);
        QApplication::processEvents();
    }
    for (QAbstractItemView* view : w.findChildren<QAbstractItemView*>()) {
        if (view->selectionMode() != QAbstractItemView::ExtendedSelection || !view->model() || view->model()->rowCount() < 2 ||
            !view->isVisibleTo(&w))
            continue;
        QItemSelectionModel* chosen = view->selectionModel();
        const auto row = [&](int r) { return view->model()->index(r, 0); };
        chosen->select(row(0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        if (!one) chosen->select(row(1), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QApplication::processEvents();
        return true;
    }
    return false;
}

const std::vector<Condition>& Conditions() {
    static const std::vector<Condition> conditions = {
        {"最初のページ",
         [](QWidget& w, const Ruled&, bool holds) {
             QAbstractButton* next = FindControl(w, "次ページ").button;
             QAbstractButton* prior = FindControl(w, "前ページ").button;
             if (!next || !prior) return false;
             for (int i = 0; i < 200 && prior->isEnabled(); ++i) prior->click();
             if (holds) return true;
             if (!next->isEnabled()) return false;  // a single page
             next->click();
             return true;
         }},
        {"最後のページ",
         [](QWidget& w, const Ruled&, bool holds) {
             QAbstractButton* next = FindControl(w, "次ページ").button;
             QAbstractButton* prior = FindControl(w, "前ページ").button;
             if (!next || !prior) return false;
             if (!ClickWhileEnabled(next)) return false;  // a single page
             if (!holds) prior->click();
             return true;
         }},
        {"上のチェックをした",
         [](QWidget& w, const Ruled& ruled, bool holds) {
             const auto above = CheckBoxesAbove(w, ruled);
             if (above.empty()) return false;
             SetChecked(above.front(), holds);
             return true;
         }},
        {"上の2つのどちらかをチェックした",
         [](QWidget& w, const Ruled& ruled, bool holds) {
             const auto above = CheckBoxesAbove(w, ruled);
             if (above.size() < 2) return false;
             SetChecked(above[0], false);
             SetChecked(above[1], holds);
             return true;
         }},
        {"どちらかのチェックが入っている",
         [](QWidget& w, const Ruled&, bool holds) {
             std::vector<QCheckBox*> boxes;
             for (QCheckBox* b : w.findChildren<QCheckBox*>())
                 if (b->isVisibleTo(&w)) boxes.push_back(b);
             if (boxes.size() != 2) return false;
             SetChecked(boxes[0], holds);
             SetChecked(boxes[1], false);
             return true;
         }},
        {"名称を1件だけ選んでいる", [](QWidget& w, const Ruled&, bool holds) { return BringOneRowChosen(w, holds); }},
        {"条件が1つもない", [](QWidget& w, const Ruled&, bool holds) { return BringConditions(w, holds ? 0 : 1); }},
        {"件ある",
         [](QWidget& w, const Ruled&, bool holds) {
             return BringConditions(w, holds ? TAddressSearch::kMaxItems : TAddressSearch::kMaxItems - 1);
         }},
        {"一覧に行がある", [](QWidget& w, const Ruled&, bool holds) { return BringRows(w, holds); }},
        {"一覧に行がない", [](QWidget& w, const Ruled&, bool holds) { return BringRows(w, !holds); }},
        {"前回の記録がある",
         [](QWidget& w, const Ruled&, bool holds) {
             auto* menu = dynamic_cast<TPrintMenuDialog*>(&w);
             if (!menu) return false;
             menu->SetChoice(holds ? 2 : 0);  // as the editor finds its last file or not
             return true;
         }},
    };
    return conditions;
}

// The options named in a condition 「追加」のとき: the option chosen, or another of its group.
bool BringOption(QWidget& w, const std::string& option, bool holds) {
    QRadioButton* named = nullptr;
    for (QRadioButton* r : w.findChildren<QRadioButton*>())
        if (WithoutBlanks(Name(*r)) == option) named = r;
    if (!named) return false;
    if (holds) {
        named->click();
        return named->isChecked();
    }
    for (QRadioButton* r : named->parentWidget()->findChildren<QRadioButton*>())
        if (r != named && r->isEnabled()) {
            r->click();
            return !named->isChecked();
        }
    return false;
}

// An enabling rule a page states: the control, the condition, and whether the control is usable
// when the condition holds.
struct EnablingRule {
    int page;
    std::string control, condition, sentence;
    bool usableWhenHolds;
};

std::vector<EnablingRule> EnablingRules() {
    static const QRegularExpression rule(QStringLiteral("^(.*?)(?:ときだけ|ときに|ときは|では)(押せ|選べ)(ます|ません)$"));
    std::vector<EnablingRule> rules;
    for (const auto& [context, text] : FilledTexts(TextFolder()))
        for (const ManualSection& s : text.sections)
            for (const ManualEntry& e : s.entries)
                for (const std::string& raw : e.lines) {
                    QString line = U8(WithoutBlanks(raw));
                    std::string control = ControlName(e.name);
                    // A menu's command, one a line: "- 一覧表印刷：…".
                    if (line.startsWith(QLatin1Char('-')) && line.contains(QStringLiteral("："))) {
                        control = line.mid(1, line.indexOf(QStringLiteral("：")) - 1).toStdString();
                        line = line.mid(line.indexOf(QStringLiteral("：")) + 1);
                    }
                    for (QString sentence : line.split(QStringLiteral("。"))) {
                        sentence.remove(QRegularExpression(QStringLiteral("^（|）$")));
                        const auto m = rule.match(sentence);
                        if (!m.hasMatch()) continue;
                        QString condition = m.captured(1);
                        std::string ruled = control;
                        // "一覧表印刷は一覧に行があるとき…": the control the sentence names first.
                        if (const qsizetype topic = condition.indexOf(QStringLiteral("は")); topic > 0 && !condition.left(topic).contains(QStringLiteral("、"))) {
                            ruled = condition.left(topic).toStdString();
                            condition = condition.mid(topic + 1);
                        }
                        rules.push_back({context, ruled, condition.toStdString(), sentence.toStdString(), m.captured(3) == QStringLiteral("ます")});
                    }
                }
    return rules;
}

// The rules the stage cannot bring about both ways, by page and condition, and why.
const UnreadClaim kUnreadRules[] = {
    {3, "インストール済みの", "no way to bring the condition about, and its opposite, on the stage is written here yet"},  // インストール
    {3, "インストールしていない", "no way to bring the condition about, and its opposite, on the stage is written here yet"},  // アンインストール
    {17, "あいまいを選び、名称を入力した", "no way to bring the condition about, and its opposite, on the stage is written here yet"},  // 対象除外選択
    {46, "絞り込みをしている", "no way to bring the condition about, and its opposite, on the stage is written here yet"},  // 絞り込みの解除
    {47, "絞り込みをしている", "no way to bring the condition about, and its opposite, on the stage is written here yet"},  // 絞り込みの解除
    {49, "重複データを表示している", "checked by the written-out case of EnablingRulesAreTheWindows"},  // 重複データ表示の解除
    {52, "アドレス帳一覧から照会している", "no way to bring the condition about, and its opposite, on the stage is written here yet"},  // 変更
    {52, "アドレス帳一覧から照会している", "no way to bring the condition about, and its opposite, on the stage is written here yet"},  // 削除
    {94, "最初のページ", "the stage's preview shows a single sheet"},  // 前ページ
    {94, "最後のページ", "the stage's preview shows a single sheet"},  // 次ページ
    {102, "最初のページ", "the stage's preview shows a single sheet"},  // 前ページ
    {102, "最後のページ", "the stage's preview shows a single sheet"},  // 次ページ
    {141, "今のデータ保存フォルダーに上書きした", "no way to bring the condition about, and its opposite, on the stage is written here yet"},  // データ保存フォルダーを復元したフォルダーに変更する
    {66, "ファイルを読み込んで「更新」を選んだ", "the stage's import window has read no file"},  // 顧客コード・レコード番号
};

// When a control can be used, as a page states it (「…ときだけ押せます」「…ときは押せません」,
// 「最初のページでは押せません」): found in the pages, each checked by opening the window and
// bringing about the state the rule names, and its opposite.
TEST_F(ManualFacts, EnablingRulesThePagesStateAreTheWindows) {
    const std::vector<EnablingRule> rules = EnablingRules();
    std::multiset<std::pair<int, std::string>> listed;
    for (const UnreadClaim& u : kUnreadRules)
        if (u.page) listed.insert({u.page, u.claim});
    std::string notRead;
    int checked = 0;
    for (const EnablingRule& r : rules) {
        std::string why = "the stage cannot bring its condition about";
        const Condition* condition = nullptr;
        for (const Condition& c : Conditions())
            if (r.condition.find(c.words) != std::string::npos) condition = &c;
        static const QRegularExpression option(QStringLiteral("^「([^」]+)」の$"));
        const auto named = option.match(U8(r.condition));
        bool read = false;
        if (condition || named.hasMatch()) {
            why = "no window of the page has the control in a state that can be brought about";
            Ruled ruled;
            for (const EnablingRule& other : rules)
                if (other.page == r.page && other.condition == r.condition) ruled.together.insert(other.control);
            for (const WindowView& view : WindowViews()) {
                if (view.context != r.page || read) continue;
                std::map<bool, std::vector<bool>> usable;  // the condition holds -> whether each control can be used
                for (const bool holds : {true, false}) {
                    // Let it settle as for its picture: the previews open after their wizard.
                    QPointer<QWidget> w = ShowView(Stage(), view, kShotSettleMs);
                    if (!w) continue;
                    // A heading of two controls ruled alike (顧客コード・レコード番号): each.
                    std::vector<std::string> names = {r.control};
                    if (!FindControl(*w, r.control).found) {
                        names.clear();
                        for (const QString& part : U8(r.control).split(QStringLiteral("・"))) names.push_back(part.toStdString());
                    }
                    const bool all = std::all_of(names.begin(), names.end(), [&](const std::string& n) { return FindControl(*w, n).found; });
                    ruled.control = FindControl(*w, names.front()).button;
                    const bool brought = all && (condition ? condition->bring(*w, ruled, holds) : BringOption(*w, named.captured(1).toStdString(), holds));
                    QApplication::processEvents();
                    if (brought && w)
                        for (const std::string& n : names) usable[holds].push_back(FindControl(*w, n).Enabled());
                    if (w) Close(w);
                }
                // The list as the other views show it: every entry of the book.
                if (r.condition.find("一覧に行が") != std::string::npos) BringRows(*Stage().List(), true);
                if (usable.size() != 2) continue;
                read = true;
                ++checked;
                const auto every = [](const std::vector<bool>& v) { return std::all_of(v.begin(), v.end(), [](bool b) { return b; }); };
                const auto none = [](const std::vector<bool>& v) { return std::none_of(v.begin(), v.end(), [](bool b) { return b; }); };
                const bool says = r.usableWhenHolds ? every(usable[true]) && none(usable[false]) : none(usable[true]) && every(usable[false]);
                EXPECT_TRUE(says) << r.page << ".md: " << r.sentence << " — in " << view.name << " " << r.control << " can "
                                  << (every(usable[true]) ? "" : "not ") << "be used when 「" << r.condition << "」 holds, and can "
                                  << (every(usable[false]) ? "" : "not ") << "be used when it does not";
            }
        }
        if (read) continue;
        notRead += "\n  " + std::to_string(r.page) + ".md " + r.control + ": " + r.sentence + " (" + why + ")";
        const auto l = listed.find({r.page, r.condition});
        if (l == listed.end())
            ADD_FAILURE() << r.page << ".md states when " << r.control << " can be used, which the test cannot check (" << why
                          << "): " << r.sentence << " — bring its condition 「" << r.condition << "」 about, or list it as not read";
        else
            listed.erase(l);
    }
    for (const auto& [page, condition] : listed) ADD_FAILURE() << page << ".md no longer states a rule on 「" << condition << "」";
    std::cout << "Enabling rules the pages state that are not read from the program:" << notRead << std::endl;
    EXPECT_GE(checked, 8) << "too few of the pages' enabling rules were checked";
}

}  // namespace
}  // namespace facts
}  // namespace qv::manual
