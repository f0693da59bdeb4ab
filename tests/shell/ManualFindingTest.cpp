// Finding one's way in the built manual, read back from the PDF with poppler's tools and QtPdf,
// not with the writer's own code: the index's pages hold its terms and its terms follow the
// syllabary by their readings; the outline goes to the chapters and the window pages; every page
// number that the contents, the index and the text print is a link to that page.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPdfBookmarkModel>
#include <QPdfDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>

#include "platform/testing/TempDir.h"
#include "tests/shell/ManualPageReading.h"
#include "tests/support/TestFolders.h"
#include "tools/manual/ManualIndex.h"
#include "tools/manual/ManualPages.h"
#include "tools/manual/ManualSources.h"
#include "tools/manual/ManualWindows.h"

namespace qv::manual {
namespace finding {
namespace {

namespace fs = std::filesystem;

fs::path BinDir() { return test_folders::Program(); }
fs::path SourceDir() { return test_folders::Source(); }
QString Manual() { return QString::fromStdString((BinDir() / "Quvarn215.pdf").string()); }

QString RunTool(const QString& program, const QStringList& args) {
    const QString tool = QStandardPaths::findExecutable(program);
    if (tool.isEmpty()) return {};
    QProcess p;
    p.start(tool, args);
    if (!p.waitForFinished(120000)) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// One page's text (0-based), its columns kept apart by blanks.
QString PageText(int page) {
    return RunTool(QStringLiteral("pdftotext"), {"-layout", "-enc", "UTF-8", "-f", QString::number(page + 1), "-l",
                                             QString::number(page + 1), Manual(), "-"});
}

QString Squeezed(QString s) {
    s.remove(QRegularExpression(QStringLiteral("[\\s\\x{3000}]")));
    s.replace(QChar(0xFF5E), QChar(0x301C));
    return s;
}

// The index's pages (0-based) as the writer noted them beside the manual.
std::pair<int, int> IndexPages() {
    std::ifstream in(BinDir() / "../manual/entries.tsv");
    std::string kind;
    while (std::getline(in, kind, '\t')) {
        std::string rest;
        std::getline(in, rest);
        int first = -1, last = -1;
        if (kind == "index" && std::sscanf(rest.c_str(), "%d\t%d", &first, &last) == 2) return {first, last};
    }
    return {-1, -1};
}

struct IndexRow {
    QString term;
    std::vector<int> pages;  // as printed, from 1
    int onPage;              // the index page it stands on (0-based)
};

// The index's rows as the PDF shows them: a term, then its pages ("12, 34"); a row longer than a
// line goes on in lines indented further, its pages too (a line of page numbers alone). The
// heading and each page's number at its foot are no rows; a row that cannot be read is noted in
// unread.
std::vector<IndexRow> ReadIndex(std::vector<QString>* unread = nullptr) {
    std::vector<IndexRow> rows;
    const auto [first, last] = IndexPages();
    static const QRegularExpression pagesAtEnd(QStringLiteral(R"re(^(.*?)[\s\x{3000}]+(\d+(?:,\s*\d+)*)\s*$)re"));
    static const QRegularExpression footer(QStringLiteral(R"re(^\s*\d+\s*$)re"));
    static const QRegularExpression pageList(QStringLiteral(R"re(^\d+(,\s*\d+)*,?$)re"));
    auto close = [&](const QString& text, int page) {
        const auto m = pagesAtEnd.match(text);
        if (!m.hasMatch()) {
            if (unread) unread->push_back(text);
            return;
        }
        IndexRow row{m.captured(1).trimmed(), {}, page};
        for (const QString& n : m.captured(2).split(QLatin1Char(','))) row.pages.push_back(n.trimmed().toInt());
        rows.push_back(row);
    };
    for (int page = first; page >= 0 && page <= last; ++page) {
        QStringList lines = PageText(page).split(QLatin1Char('\n'));
        lines.removeIf([](const QString& l) { return l.trimmed().isEmpty(); });
        if (!lines.isEmpty() && footer.match(lines.back()).hasMatch()) lines.removeLast();
        if (page == first && !lines.isEmpty() && lines.front().trimmed() == QStringLiteral("索引")) lines.removeFirst();
        qsizetype margin = 1000;
        for (const QString& l : lines) margin = std::min(margin, l.indexOf(l.trimmed()));
        QString open;
        for (const QString& line : lines) {
            const qsizetype indent = line.indexOf(line.trimmed());
            if (indent <= margin && !open.isEmpty()) {
                close(open, page);
                open.clear();
            }
            const QString part = line.trimmed();
            // Lines of Japanese join without a blank; a line of page numbers is the row's pages.
            const bool blank = !open.isEmpty() && ((open.back().unicode() < 0x80 && part[0].unicode() < 0x80) || pageList.match(part).hasMatch());
            open += (blank ? QStringLiteral(" ") : QString()) + part;
        }
        close(open, page);
    }
    return rows;
}

IndexReadings Readings() { return ReadIndexReadings(SourceDir() / "tools/manual/text/index-readings.tsv"); }

// Every page the index gives for a term holds the term: a menu's command that stands on the page
// after its menu's heading is listed with that page, not the heading's.
TEST(ManualIndex, EveryPageOfATermHoldsTheTerm) {
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) << "install poppler-utils";
    std::vector<QString> unread;
    const std::vector<IndexRow> rows = ReadIndex(&unread);
    ASSERT_GT(rows.size(), 300u) << "the index could not be read: build the target Manual";
    for (const QString& row : unread) ADD_FAILURE() << "an index row without its pages: \"" << row.toStdString() << "\"";
    std::map<int, QString> pages;
    int references = 0, wrong = 0;
    for (const IndexRow& row : rows) {
        for (int page : row.pages) {
            ++references;
            if (!pages.count(page)) pages[page] = Squeezed(PageText(page - 1));
            if (pages[page].contains(Squeezed(row.term))) continue;
            if (++wrong <= 20) ADD_FAILURE() << "the index gives page " << page << " for \"" << row.term.toStdString() << "\", which lacks it";
        }
    }
    EXPECT_EQ(wrong, 0) << "of " << references << " page references";
}

// The index follows the syllabary (五十音順) by the terms' readings, kanji terms among the kana
// ones; none begins with a blank.
TEST(ManualIndex, TermsFollowTheSyllabaryByTheirReadings) {
    const std::vector<IndexRow> rows = ReadIndex();
    ASSERT_GT(rows.size(), 300u) << "the index could not be read: build the target Manual";
    const IndexReadings readings = Readings();
    int outOfOrder = 0;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        if (!IndexBefore(rows[i].term, rows[i - 1].term, readings)) continue;
        if (++outOfOrder <= 10)
            ADD_FAILURE() << "\"" << rows[i].term.toStdString() << "\" (" << IndexReading(rows[i].term, readings).toStdString()
                          << ") stands after \"" << rows[i - 1].term.toStdString() << "\" ("
                          << IndexReading(rows[i - 1].term, readings).toStdString() << ")";
    }
    EXPECT_EQ(outOfOrder, 0);
    // The first kanji term comes among the terms read あ…, not after the kana.
    const auto firstKanji = std::find_if(rows.begin(), rows.end(), [](const IndexRow& r) {
        return !r.term.isEmpty() && r.term[0].unicode() >= 0x4E00 && r.term[0].unicode() <= 0x9FFF;
    });
    ASSERT_NE(firstKanji, rows.end());
    EXPECT_TRUE(IndexReading(firstKanji->term, readings).startsWith(QStringLiteral("あ"))) << firstKanji->term.toStdString();
}

TEST(ManualIndex, FindTheTitlesAWindowSetsInItsSource) {
    const std::string source =
        "namespace { const char* const kPrefixes[] = {\"宛名\", \"ラベル\"}; }\n"
        "A::A() { setWindowTitle(QStringLiteral(\"印刷　メニュー\")); }\n"
        "void A::Kind(int k) { setWindowTitle(QString::fromUtf8(kPrefixes[k]) + QStringLiteral(\"印刷　メニュー\")); }\n"
        "void B::Mode(bool a) { setWindowTitle(QString::fromUtf8(a ? \"絞り込み - 高度な設定\" : \"絞り込み\")); }\n"
        "void C::Book() { setWindowTitle(QString::fromLatin1(kProductTitle) + QStringLiteral(\" - \") + FromCp932(name)); }\n"
        "void D::Box() { box.setWindowTitle(FromCp932(request.caption)); }\n"
        "// setWindowTitle(\"注釈\")\n";
    std::vector<std::string> titles;
    for (const SourceTitle& t : WindowTitlesInSource("x.cpp", source)) titles.push_back(t.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"印刷　メニュー", "宛名印刷　メニュー", "ラベル印刷　メニュー", "絞り込み - 高度な設定", "絞り込み"}));

    // A field of a table of structs, where the unit sees the struct (its own, or its header's).
    const std::string views =
        "struct TModeView {\n    const char* Caption;  // UTF-8\n    bool UpdateDelete, ContinualAdd;\n};\n"
        "const TModeView& ModeView(int mode) {\n    static const TModeView views[] = {\n        {\"アドレス帳情報登録\", false, true},\n"
        "        {\"アドレス帳情報照会\", true, false},\n    };\n    return views[mode];\n}\n"
        "struct FieldRow { const char *caption, *edit; };\nconst FieldRow rows[] = {{\"用紙：幅\", \"edWidth\"}};\n";
    const std::string editor = "void E::Mode(int m) { setWindowTitle(U(ModeView(m).Caption)); }\nvoid E::Show(const TModeView& v) { setWindowTitle(U(v.Caption)); }\n";
    ProgramStructs structs{FieldTextsIn({views, editor}), {"TModeView"}};
    titles.clear();
    for (const SourceTitle& t : WindowTitlesInSource("e.cpp", editor, &structs)) titles.push_back(t.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"アドレス帳情報登録", "アドレス帳情報照会", "アドレス帳情報登録", "アドレス帳情報照会"}));
    structs.seen.clear();
    EXPECT_TRUE(WindowTitlesInSource("e.cpp", editor, &structs).empty()) << "a struct the unit does not see";
    const std::string labels = "void L::Row(const FieldRow& r) { setWindowTitle(U(r.caption)); }\n";
    EXPECT_TRUE(WindowTitlesInSource("l.cpp", labels, &structs).empty()) << "a struct the unit does not see";

    // In a program: the struct seen through the header of the window's header, its table in
    // another unit.
    TempDir tree;
    tree.WriteFile("entry/Model.h", "struct TModeView {\n    const char* Caption;\n    bool UpdateDelete, ContinualAdd;\n};\n");
    tree.WriteFile("entry/Model.cpp", "#include \"entry/Model.h\"\n" + views.substr(views.find("const TModeView&")));
    tree.WriteFile("entry/Editor.h", "#include \"entry/Model.h\"\nclass E;\n");
    tree.WriteFile("entry/Editor.cpp", "#include \"entry/Editor.h\"\n" + editor);
    std::set<std::string> found;
    for (const SourceTitle& t : WindowTitlesInSources(tree.path()))
        if (t.unit == "entry/Editor.cpp") found.insert(t.title);
    EXPECT_EQ(found, (std::set<std::string>{"アドレス帳情報登録", "アドレス帳情報照会"}));
}

// The windows whose titles the index leaves out, and why.
const struct {
    const char* unit;
    const char* why;
} kUnindexedWindows[] = {
    {"dataexchange/MExport.cpp", "the mark file window, whose command the list window hides"},
    {"searchlib/ScanProgressDialog.cpp", "the search library's progress window, for calls the program does not make"},
};

// Every title a window can show is in the index: each title the sources give a window (where its
// unit declares its help context, with that context's page, which F1 opens in it), and those the
// views show in their other states, with the view's page. A window whose dialog has no help
// context of its own (「文章の編集」) is listed with the pages that give its title.
TEST(ManualIndex, ListsEveryTitleOfAWindow) {
    const std::vector<IndexRow> rows = ReadIndex();
    ASSERT_GT(rows.size(), 300u) << "the index could not be read: build the target Manual";
    std::set<int> pages;  // the contexts with a page
    for (const HelpPage& p : kHelpPages) pages.insert(p.context);
    auto listedWith = [&](const QString& title, int page) {
        return std::any_of(rows.begin(), rows.end(), [&](const IndexRow& r) {
            return Squeezed(r.term) == Squeezed(title) &&
                   (page < 0 || std::find(r.pages.begin(), r.pages.end(), page) != r.pages.end());
        });
    };
    int titles = 0;
    for (const WindowView& view : WindowViews())
        for (const char* title : view.otherTitles) {
            ++titles;
            EXPECT_TRUE(listedWith(QString::fromUtf8(title), view.context + kPageOffset + 1))
                << view.name << ": \"" << title << "\" with page " << view.context + kPageOffset + 1;
        }
    for (const SourceTitle& t : WindowTitlesInSources(SourceDir())) {
        if (std::any_of(std::begin(kUnindexedWindows), std::end(kUnindexedWindows), [&](const auto& u) { return t.unit == u.unit; }))
            continue;
        ++titles;
        const QString title = QString::fromStdString(t.title);
        const int context = DeclaredHelpContext(t.unit);
        const int page = pages.count(context) ? context + kPageOffset + 1 : -1;
        EXPECT_TRUE(listedWith(title, page)) << t.unit << " shows the title 「" << t.title << "」, which the index lacks"
                                             << (page > 0 ? " with page " + std::to_string(page) : std::string())
                                             << ": a sentence of the page's 目的 gives it (この画面のタイトルバーには「…」と表示されます)";
    }
    EXPECT_GE(titles, 60);
}

// Readings and the order they give, on terms of the manual's kinds.
TEST(ManualIndex, ReadingsAndOrder) {
    const IndexReadings readings = Readings();
    const struct {
        const char* term;
        const char* reading;
    } cases[] = {
        {"宛名印刷", "あてないんさつ"},
        {"アドレス帳の切り替え", "あどれすちょうのきりかえ"},  // katakana as hiragana, a kanji's kana ending kept
        {" 駅すぱあと", "えきすぱあと"},                       // a blank before the term does not count
        {"「名称住所検索」（20ページ）", "めいしょうじゅうしょけんさく」（20ぺーじ）"},
        {"ひとつ下へ", "ひとつしたへ"},
        // Readings a word takes in the terms where its other reading is MeCab's or the table's first.
        {"他のアドレス帳にコピー", "ほかのあどれすちょうにこぴー"},
        {"Tovana2017 Ver.21.5 Omnarの電話帳データをインストール中．．．", "Tovana2017 Ver.21.5 Omnarのでんわちょうでーたをいんすとーるちゅう．．"},
        {"起動時パスワードの入力", "きどうじぱすわーどのにゅうりょく"},
        {"画面を閉じる時", "がめんをとじるとき"},
        {"一枚のサイズ・用紙サイズ・カード数", "いちまいのさいず・ようしさいず・かーどすう"},
        {"データの局番変換を行います", "でーたのきょくばんへんかんをおこないます"},
    };
    for (const auto& c : cases) EXPECT_EQ(IndexReading(QString::fromUtf8(c.term), readings).toStdString(), c.reading) << c.term;
    EXPECT_THROW(IndexReading(QString::fromUtf8("鬱"), readings), std::runtime_error) << "a kanji without a reading";

    const struct {
        const char* before;
        const char* after;
    } order[] = {
        {"宛名印刷", "一覧表の印刷"},
        {"印刷", "ウィンドウ"},
        {"宛名", "アドレス帳"},  // あて… before あど…: て before と
        {"駅すぱあと", "オプション"},
        {"名称一覧", "メニュー"},
    };
    for (const auto& c : order) {
        const QString a = QString::fromUtf8(c.before), b = QString::fromUtf8(c.after);
        EXPECT_TRUE(IndexBefore(a, b, readings)) << c.before << " before " << c.after;
        EXPECT_FALSE(IndexBefore(b, a, readings)) << c.after << " not before " << c.before;
    }
    EXPECT_EQ(IndexTerm(QString::fromUtf8("　駅すぱあと ")), QString::fromUtf8("駅すぱあと"));
}

// The words MeCab considers for a line (its lattice): each with its place (UTF-8 byte offsets)
// and its reading in katakana ("" for a word it does not know).
struct MecabWord {
    int from, to;
    QString reading;
};

// MeCab's words of each line; empty when MeCab is not installed or has no dictionary that gives
// readings.
std::vector<std::vector<MecabWord>> MecabWords(const std::vector<QString>& lines) {
    const QString mecab = QStandardPaths::findExecutable(QStringLiteral("mecab"));
    if (mecab.isEmpty()) return {};
    QProcess p;
    p.start(mecab, {QStringLiteral("-a"), QStringLiteral("--node-format=%ps\t%pe\t%f[7]\t%s\n"),
                    QStringLiteral("--unk-format=%ps\t%pe\t\t1\n"), QStringLiteral("--eos-format=EOS\n"),
                    QStringLiteral("--bos-format=")});
    if (!p.waitForStarted(10000)) return {};
    for (const QString& l : lines) p.write((QString(l).replace(QLatin1Char('\n'), QLatin1Char(' ')) + QLatin1Char('\n')).toUtf8());
    p.closeWriteChannel();
    if (!p.waitForFinished(120000) || p.exitCode() != 0) return {};
    std::vector<std::vector<MecabWord>> words(1);
    bool anyReading = false;
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        if (line == QLatin1String("EOS")) {
            words.emplace_back();
            continue;
        }
        const QStringList f = line.split(QLatin1Char('\t'));
        if (f.size() < 4) continue;
        const bool known = f[3] != QLatin1String("1") && !f[2].isEmpty() && f[2] != QLatin1String("*");
        words.back().push_back({f[0].toInt(), f[1].toInt(), known ? f[2] : QString()});
        anyReading = anyReading || known;
    }
    words.pop_back();
    if (!anyReading || words.size() != lines.size()) return {};
    return words;
}

QString Hiragana(const QString& kana) {
    QString out = kana;
    for (QChar& c : out)
        if (c.unicode() >= 0x30A1 && c.unicode() <= 0x30F6) c = QChar(char16_t(c.unicode() - 0x60));
    return out;
}

// The readings MeCab gives a stretch of a line (bytes from, to) as one word it knows: a word just
// that long, or one that goes on into the kana after the stretch (上書 of 上書き), the kana taken
// off. Empty: MeCab does not know the stretch as a word (a compound it reads piece by piece, where
// it would miss the voicing of 文字揃え, is not its word).
std::set<QString> MecabReadings(const std::vector<MecabWord>& words, const QByteArray& line, int from, int to) {
    std::set<QString> readings;
    for (const MecabWord& w : words) {
        if (w.from != from || w.to < to || w.reading.isEmpty()) continue;
        const QString reading = Hiragana(w.reading);
        const QString rest = Hiragana(QString::fromUtf8(line.mid(to, w.to - to)));
        const bool kana = std::all_of(rest.begin(), rest.end(), [](QChar c) { return c.unicode() >= 0x3041 && c.unicode() <= 0x309F; });
        if (kana && reading.endsWith(rest)) readings.insert(reading.chopped(rest.size()));
    }
    return readings;
}

// Two readings alike but for the voicing of a kana after the first (色付き いろつき, いろづき) and
// ず/づ, じ/ぢ, which dictionaries write either way (図形 ずけい, づけい).
bool AlikeReadings(const QString& a, const QString& b) {
    static const QString voiced = QStringLiteral("がぎぐげござじずぜぞだぢづでどばびぶべぼぱぴぷぺぽ"),
                         plain = QStringLiteral("かきくけこさしすせそたちつてとはひふへほはひふへほ");
    auto plainOf = [&](const QString& s) {
        QString out = s;
        for (qsizetype i = 0; i < out.size(); ++i) {
            if (const qsizetype v = voiced.indexOf(out[i]); v >= 0 && i > 0) out[i] = plain[v];
            if (out[i] == QChar(0x3062)) out[i] = QChar(0x3058);  // ぢ as じ
            if (out[i] == QChar(0x3065)) out[i] = QChar(0x305A);  // づ as ず
        }
        return out;
    };
    return plainOf(a) == plainOf(b);
}

// The words whose reading in the table is right where MeCab knows none like it, and why.
const struct {
    const char* word;
    const char* why;
} kMecabMisreads[] = {
    {"両端", "両端の枠 is りょうはしの…; MeCab knows only りょうたん"},
};

// The readings of index-readings.tsv against MeCab's, word by word as the index's terms use them,
// where MeCab is installed and knows the word (as one of its words, not a compound it makes of
// several): the table's reading must be one of those MeCab considers for that place of the term,
// voicing after the first kana aside. A reading that is no reading of the word (宛名 あてめい,
// 範囲外 read はず…) is caught; the wrong one of a word's readings is not (MeCab's choice in
// context is no better than the table's: it reads 他のアドレス帳 た…), which the order's cases
// check for the terms that need it.
TEST(ManualIndex, ReadingsAreReadingsMecabKnows) {
    std::vector<IndexRow> rows = ReadIndex();
    ASSERT_GT(rows.size(), 300u) << "the index could not be read: build the target Manual";
    std::vector<QString> terms;
    for (const IndexRow& r : rows) terms.push_back(IndexTerm(r.term));
    const std::vector<std::vector<MecabWord>> mecab = MecabWords(terms);
    // ./test.sh installs MeCab with the tests' packages: in CI (which sets CI) its absence is a fault
    // of the set-up, and a wrong reading must not pass unseen; elsewhere the check is skipped.
    const QString ci = qEnvironmentVariable("CI");
    if (mecab.empty() && !ci.isEmpty() && ci != QLatin1String("0") && ci.compare(QLatin1String("false"), Qt::CaseInsensitive) != 0)
        FAIL() << "MeCab with a dictionary of readings is not installed (mecab, mecab-ipadic-utf8: scripts/install-deps.sh --tests)";
    if (mecab.empty()) GTEST_SKIP() << "MeCab with a dictionary of readings is not installed (mecab, mecab-ipadic-utf8)";
    const IndexReadings readings = Readings();
    int checked = 0;
    std::set<QString> reported;
    for (std::size_t i = 0; i < terms.size(); ++i) {
        const QString& term = terms[i];
        const QByteArray line = term.toUtf8();
        for (const IndexReadingPart& part : IndexReadingParts(term, readings)) {
            if (!part.fromTable) continue;
            const QString word = term.mid(part.at, part.length);
            if (std::any_of(std::begin(kMecabMisreads), std::end(kMecabMisreads), [&](const auto& m) { return word == QString::fromUtf8(m.word); }))
                continue;
            const int from = int(term.left(part.at).toUtf8().size()), to = int(term.left(part.at + part.length).toUtf8().size());
            const std::set<QString> offered = MecabReadings(mecab[i], line, from, to);
            if (offered.empty()) continue;
            ++checked;
            const bool alike = std::any_of(offered.begin(), offered.end(), [&](const QString& r) { return AlikeReadings(r, part.reading); });
            if (alike || !reported.insert(word + part.reading).second) continue;
            ADD_FAILURE() << "index-readings.tsv reads " << word.toStdString() << " " << part.reading.toStdString() << "; in \""
                          << term.left(40).toStdString() << "\" MeCab reads it "
                          << QStringList(offered.begin(), offered.end()).join(QStringLiteral(" / ")).toStdString();
        }
    }
    EXPECT_GT(checked, 100) << "MeCab knew too few of the words";
}

// The outline, as QtPdf reads it: the contents, every window page under 画面 with its page, the
// sections of every window page under 項目・操作の手順・メッセージ, the first-start chapter and
// the index, each at the page that holds its heading.
TEST(ManualOutline, GoesToTheChaptersAndEveryWindowPage) {
    QPdfDocument doc;
    ASSERT_EQ(doc.load(Manual()), QPdfDocument::Error::None);
    QPdfBookmarkModel outline;
    outline.setDocument(&doc);
    std::map<QString, QModelIndex> top;
    for (int r = 0; r < outline.rowCount(); ++r) top[outline.index(r, 0).data().toString()] = outline.index(r, 0);
    const auto pageOf = [](const QModelIndex& i) { return i.data(int(QPdfBookmarkModel::Role::Page)).toInt(); };
    for (const char* chapter : {"目次", "画面", "索引"}) ASSERT_TRUE(top.count(QString::fromUtf8(chapter))) << chapter;
    EXPECT_EQ(pageOf(top[QStringLiteral("目次")]), 1);
    EXPECT_EQ(pageOf(top[QStringLiteral("索引")]), IndexPages().first);
    EXPECT_TRUE(Squeezed(PageText(pageOf(top[QStringLiteral("索引")]))).startsWith(QStringLiteral("索引")));

    // The entries under an entry, each a title and its page (two windows may share a title).
    const auto entriesUnder = [&](const QModelIndex& parent) {
        std::set<std::pair<QString, int>> entries;
        for (int r = 0; r < outline.rowCount(parent); ++r) {
            const QModelIndex i = outline.index(r, 0, parent);
            entries.insert({i.data().toString(), pageOf(i)});
        }
        return entries;
    };
    // Each entry under 画面 is the page's title, told apart from another page's of the same title.
    const std::set<std::pair<QString, int>> listed = entriesUnder(top[QStringLiteral("画面")]);
    EXPECT_EQ(listed.size(), std::size(kHelpPages));
    std::set<QString> names;
    for (const auto& [name, page] : listed) EXPECT_TRUE(names.insert(name).second) << name.toStdString() << " stands twice under 画面";
    const auto listedAt = [](const std::set<std::pair<QString, int>>& entries, const QString& title, int page) {
        return std::any_of(entries.begin(), entries.end(), [&](const auto& e) { return e.second == page && e.first.startsWith(title); });
    };
    for (const HelpPage& p : kHelpPages) {
        const QString title = QString::fromUtf8(p.title.data(), int(p.title.size()));
        const int page = p.context + kPageOffset;
        EXPECT_TRUE(listedAt(listed, title, page)) << p.title << " with page " << page + 1;
        EXPECT_TRUE(Squeezed(PageText(page)).startsWith(Squeezed(title))) << p.title << ": page " << page + 1;
    }

    // The sections of every window page, at the page where they begin under the window's title
    // and its 「（NNページの続き）」, as the writer noted it beside the manual (pages.tsv).
    const QString sectionsChapter = QStringLiteral("項目・操作の手順・メッセージ");
    ASSERT_TRUE(top.count(sectionsChapter)) << "the outline has no entry for the sections";
    std::map<int, int> sectionsStart;  // context -> the page its sections begin on
    {
        std::ifstream pages(BinDir() / "../manual/pages.tsv");
        std::string context;
        int windowPage, first, last;
        while (pages >> context >> windowPage >> first >> last)
            if (context != "first-start" && first >= 0) sectionsStart[std::stoi(context)] = first;
    }
    ASSERT_EQ(sectionsStart.size(), std::size(kHelpPages)) << "pages.tsv does not say where each window's sections begin";
    const std::set<std::pair<QString, int>> sections = entriesUnder(top[sectionsChapter]);
    EXPECT_EQ(sections.size(), std::size(kHelpPages));
    for (const HelpPage& p : kHelpPages) {
        const QString title = QString::fromUtf8(p.title.data(), int(p.title.size()));
        const int page = sectionsStart[p.context];
        EXPECT_TRUE(listedAt(sections, title, page)) << p.title << "'s sections with page " << page + 1;
        const QString heading = Squeezed(title + QStringLiteral("（%1ページの続き）").arg(p.context + kPageOffset + 1));
        EXPECT_TRUE(Squeezed(PageText(page)).contains(heading)) << p.title << ": page " << page + 1 << " lacks " << heading.toStdString();
    }
}

// Whether the text of a link goes on in the next piece: a blank before a page number, or a
// reference cut before its closing bracket (「…」（12ペ｜ージ）).
bool Unfinished(const QString& shown) {
    const QString t = shown.trimmed();
    if (t.isEmpty()) return true;
    if (t.contains(QStringLiteral("「")) && !t.contains(QStringLiteral("」"))) return true;
    return t.lastIndexOf(QStringLiteral("（")) > t.lastIndexOf(QStringLiteral("）"));
}

// The links as poppler reads them: every page number printed in the contents, the index and the
// text's references 「…」（Nページ） is a link, and a link goes where it says: one that shows a page
// number (12, 「…」（12ページ）, （12ページの続き）) to that page, a window's title in the contents
// to the page its row gives.
TEST(ManualLinks, EveryPageNumberIsALinkToItsPage) {
    const QString xml = RunTool(QStringLiteral("pdftohtml"), {"-xml", "-i", "-q", "-stdout", Manual()});
    ASSERT_FALSE(xml.isEmpty()) << "pdftohtml (poppler-utils) found nothing";
    static const QRegularExpression pageElement(QStringLiteral(R"re(<page number="(\d+)"(.*?)</page>)re"),
                                                QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression link(QStringLiteral(R"re(<a href="[^"#]*#(\d+)">(.*?)</a>)re"));
    static const QRegularExpression textElement(QStringLiteral(R"re(<text top="(\d+)" left="(\d+)"[^>]*>(.*?)</text>)re"));
    static const QRegularExpression reference(QStringLiteral(R"re(（\d+ページ)re"));
    static const QRegularExpression pageNamed(QStringLiteral(R"re((\d+)ページ)re"));
    const auto [firstIndex, lastIndex] = IndexPages();
    int links = 0, references = 0, wrong = 0, unlinked = 0;
    auto fault = [&](int page, const std::string& what) {
        if (++wrong <= 10) ADD_FAILURE() << "page " << page << ": " << what;
    };
    for (auto pages = pageElement.globalMatch(xml); pages.hasNext();) {
        const auto page = pages.next();
        const int number = page.captured(1).toInt();  // from 1
        const QString body = page.captured(2);
        // The links of the page in order; the pieces of one link that a line break splits read as
        // one. poppler gives some pieces twice, at the same place: once counts.
        struct Run {
            int target;
            QString shown;
        };
        std::vector<Run> runs;
        std::map<int, std::vector<Run>> rows;  // top -> the links of that line
        std::set<std::pair<QString, QString>> seen;  // place, text
        for (auto t = textElement.globalMatch(body); t.hasNext();) {
            const auto text = t.next();
            if (!seen.insert({text.captured(1) + QLatin1Char(',') + text.captured(2), text.captured(3)}).second) continue;
            for (auto it = link.globalMatch(text.captured(3)); it.hasNext();) {
                const auto m = it.next();
                ++links;
                const Run piece{m.captured(1).toInt(), m.captured(2)};
                rows[text.captured(1).toInt()].push_back(piece);
                if (!runs.empty() && runs.back().target == piece.target && Unfinished(runs.back().shown)) runs.back().shown += piece.shown;
                else runs.push_back(piece);
            }
        }
        for (const Run& r : runs) {
            bool isNumber = false;
            const int bare = r.shown.trimmed().toInt(&isNumber);
            if (isNumber && bare != r.target)
                fault(number, "the link on \"" + r.shown.toStdString() + "\" goes to page " + std::to_string(r.target));
            for (auto it = pageNamed.globalMatch(r.shown); it.hasNext();) {
                ++references;
                if (const int named = it.next().captured(1).toInt(); named != r.target)
                    fault(number, "the link on \"" + r.shown.toStdString() + "\" goes to page " + std::to_string(r.target));
            }
        }
        // A row of the contents: the title's link goes where the row's page number says.
        if (number - 1 >= 1 && number - 1 <= kPageOffset)
            for (const auto& [top, row] : rows) {
                const auto firstNumber = std::find_if(row.begin(), row.end(), [](const Run& r) {
                    bool isNumber = false;
                    r.shown.toInt(&isNumber);
                    return isNumber;
                });
                if (firstNumber == row.end()) continue;
                for (auto it = row.begin(); it != firstNumber; ++it)
                    if (it->target != firstNumber->target)
                        fault(number, "the contents' \"" + it->shown.toStdString() + "\" goes to page " + std::to_string(it->target) +
                                          ", its row says " + firstNumber->shown.toStdString());
            }
        // What is left of each line without its links: no page reference, and on the index's
        // pages no page number (but the page's own at its foot).
        for (auto it = textElement.globalMatch(body); it.hasNext();) {
            const QString t = it.next().captured(3).remove(link);
            const bool footer = t.trimmed() == QString::number(number);
            const bool indexNumber = number - 1 >= firstIndex && number - 1 <= lastIndex && !footer &&
                                     QRegularExpression(QStringLiteral(R"re((^|\x{3000}|\s{2}|,)\s*\d+(,\s*\d+)*,?\s*$)re")).match(t).hasMatch();
            if ((reference.match(t).hasMatch() || indexNumber) && ++unlinked <= 10)
                ADD_FAILURE() << "page " << number << ": a page number without its link in \"" << t.toStdString() << "\"";
        }
    }
    EXPECT_GT(links, 2000);
    EXPECT_GT(references, 500) << "the references 「…」（Nページ） were not read";
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(unlinked, 0);
}

}  // namespace
}  // namespace finding
}  // namespace qv::manual
