// What a page states of its window, read from the window opened on the manual's stage as a user
// meets it: a first state, when a control can be used, the choices a list or a group offers, what a
// choice shows or allows, where a folder choice starts, the shortcut of a command, and the window a
// page says it is opened from. A page that says the opposite of the program fails.
#include <gtest/gtest.h>

#include <QAbstractButton>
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
#include <QListWidget>
#include <QPointer>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSet>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/listwindow/AdrsList.h"
#include "app/settingsdialog/Env.h"
#include "app/shared/AccessibleNames.h"
#include "app/shared/AppSubFont.h"
#include "platform/draw/DrawFont.h"
#include "platform/testing/TempDir.h"
#include "platform/text/SjisLiteral.h"
#include "printdialogs/LytFont.h"
#include "printdialogs/core/PrtEdits.h"
#include "tests/shell/ManualPageReading.h"
#include "tests/support/TestFolders.h"
#include "tools/manual/ManualText.h"
#include "tools/manual/ManualWindows.h"

namespace qv::manual {
namespace facts {
namespace {

namespace fs = std::filesystem;

fs::path BinDir() { return test_folders::Program(); }
fs::path TextFolder() { return test_folders::Source() / "tools/manual/text"; }

QString U8(const std::string& s) { return QString::fromStdString(s); }
std::string Name(const QAbstractButton& b) { return StripMnemonic(b.text().toStdString()); }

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
    for (const auto& [context, text] : ReadManualTexts(TextFolder())) {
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
                    if (option && GroupOf(*b) == g)
                        EXPECT_TRUE(entry->second.count(name)) << context << ".md's entry " << entry->first << "（…） does not name "
                                                               << name << " of the group " << entry->first << " of " << view.name;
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
TEST_F(ManualFacts, OpeningStepsLeadFromTheWindowTheyName) {
    static const QRegularExpression reference(QStringLiteral("\\{\\{(\\d+)\\}\\}"));
    int taken = 0;
    for (const auto& [context, text] : ReadManualTexts(TextFolder())) {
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

// A limit a page gives a field ("20文字まで", "50.0mmから594.0mmまで") is what the field takes
// when typed into: the longest text of a field that stops the typing, the least and the greatest
// measure.
TEST_F(ManualFacts, LimitsAreTheFields) {
    static const QRegularExpression characters(QStringLiteral("(\\d+)文字まで"));
    static const QRegularExpression measures(QStringLiteral("(\\d+\\.\\d)mmから(\\d+\\.\\d)mmまで"));
    int checked = 0;
    for (const auto& [context, text] : ReadManualTexts(TextFolder())) {
        std::vector<const ManualEntry*> claims;
        for (const ManualEntry& e : text.Section("項目").entries) {
            std::string all;
            for (const std::string& l : e.lines) all += WithoutBlanks(l);
            if (characters.match(U8(all)).hasMatch() || measures.match(U8(all)).hasMatch()) claims.push_back(&e);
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
                    auto* line = qobject_cast<QLineEdit*>(field->second);
                    if (auto* combo = qobject_cast<QComboBox*>(field->second); combo && combo->lineEdit()) line = combo->lineEdit();
                    auto* number = qobject_cast<TPrtNumberEdit*>(field->second);
                    if (!number && field->second->parentWidget()) number = qobject_cast<TPrtNumberEdit*>(field->second->parentWidget());
                    if (const auto m = measures.match(U8(all)); m.hasMatch() && number) {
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
                    } else if (const auto c = characters.match(U8(all));
                               c.hasMatch() && line && !number && line->maxLength() < 32767 && FieldNames(e->name).size() == 1 &&
                               U8(all).count(characters) == 1) {
                        // One field, one limit: a field that takes any length is measured when it
                        // is saved, in its own words; several fields' limits in one entry are not
                        // told apart here.
                        ++checked;
                        const int most = c.captured(1).toInt();
                        line->clear();
                        line->insert(QString(most + 5, QLatin1Char('x')));
                        EXPECT_EQ(line->text().size(), most) << where << " takes " << line->text().size() << " characters typed";
                    }
                }
            }
            Close(w);
        }
    }
    EXPECT_GE(checked, 8) << "too few of the pages' limits were found in their windows";
}

// ----- Claims of many pages ---------------------------------------------------------------------------

// A first state a page states ("最初はチェックされています"), of the check box its entry names, is
// the window's on a fresh machine.
TEST_F(ManualFacts, FirstStatesAreTheWindowsOnAFreshMachine) {
    const char* const kChecked = "最初はチェックされています";
    const char* const kUnchecked = "最初はチェックされていません";
    int claims = 0;
    for (const auto& [context, text] : ReadManualTexts(TextFolder())) {
        std::vector<std::pair<std::string, bool>> said;  // a check box's name, checked
        for (const ManualEntry& e : text.Section("項目").entries) {
            std::string all;
            for (const std::string& l : e.lines) all += WithoutBlanks(l);
            for (const auto& [words, checked] : {std::pair{kChecked, true}, std::pair{kUnchecked, false}})
                if (all.find(words) != std::string::npos) said.push_back({WithoutBlanks(e.name), checked});
        }
        if (said.empty()) continue;
        QWidget* w = Open(context);
        if (!w) continue;
        std::map<std::string, QCheckBox*> boxes;
        for (QCheckBox* b : w->findChildren<QCheckBox*>()) boxes[WithoutBlanks(Name(*b))] = b;
        for (const auto& [name, checked] : said) {
            ++claims;
            const auto box = boxes.find(name);
            if (box == boxes.end()) {
                ADD_FAILURE() << context << ".md states the first state of " << name << ", which the window has no check box of";
                continue;
            }
            EXPECT_EQ(box->second->isChecked(), checked)
                << context << ".md says " << name << (checked ? " is" : " is not") << " checked at first; the window shows it "
                << (box->second->isChecked() ? "checked" : "unchecked");
        }
        Close(w);
    }
    EXPECT_GE(claims, 2);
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
    for (const auto& [context, text] : ReadManualTexts(TextFolder())) {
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

}  // namespace
}  // namespace facts
}  // namespace qv::manual
