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

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "tools/manual/ManualIndex.h"
#include "tools/manual/ManualPages.h"
#include "tools/manual/ManualWindows.h"

namespace qv::manual {
namespace finding {
namespace {

namespace fs = std::filesystem;

fs::path BinDir() {
    const char* bin = std::getenv("QV_BIN_DIR");
    return bin ? fs::path(bin) : fs::path();
}
fs::path SourceDir() {
    const char* src = std::getenv("QV_SOURCE_DIR");
    return src ? fs::path(src) : fs::path();
}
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
// line goes on in lines indented further. The heading and each page's number at its foot are no
// rows.
std::vector<IndexRow> ReadIndex() {
    std::vector<IndexRow> rows;
    const auto [first, last] = IndexPages();
    static const QRegularExpression pagesAtEnd(QStringLiteral(R"re(^(.*?)[\s\x{3000}]+(\d+(?:,\s*\d+)*)\s*$)re"));
    static const QRegularExpression footer(QStringLiteral(R"re(^\s*\d+\s*$)re"));
    auto close = [&](const QString& text, int page) {
        const auto m = pagesAtEnd.match(text);
        if (!m.hasMatch()) return;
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
            // Lines of Japanese join without a blank.
            const bool blank = !open.isEmpty() && open.back().unicode() < 0x80 && part[0].unicode() < 0x80;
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
    const std::vector<IndexRow> rows = ReadIndex();
    ASSERT_GT(rows.size(), 300u) << "the index could not be read: build the target Manual";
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

// A window that shows other titles in other states is listed under each of them, with its page.
TEST(ManualIndex, ListsEveryTitleOfAWindow) {
    const std::vector<IndexRow> rows = ReadIndex();
    ASSERT_GT(rows.size(), 300u) << "the index could not be read: build the target Manual";
    int titles = 0;
    for (const WindowView& view : WindowViews()) {
        for (const char* title : view.otherTitles) {
            ++titles;
            const bool listed = std::any_of(rows.begin(), rows.end(), [&](const IndexRow& r) {
                return r.term == QString::fromUtf8(title) &&
                       std::find(r.pages.begin(), r.pages.end(), view.context + kPageOffset + 1) != r.pages.end();
            });
            EXPECT_TRUE(listed) << view.name << ": \"" << title << "\" with page " << view.context + kPageOffset + 1;
        }
    }
    EXPECT_GE(titles, 2);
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
    };
    for (const auto& c : cases) EXPECT_EQ(IndexReading(QString::fromUtf8(c.term), readings), QString::fromUtf8(c.reading)) << c.term;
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

// The outline, as QtPdf reads it: the contents, every window page under 画面 with its page, the
// first-start chapter and the index, each at the page that holds its heading.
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

    const QModelIndex windows = top[QStringLiteral("画面")];
    std::set<std::pair<QString, int>> listed;  // two windows may share a title
    for (int r = 0; r < outline.rowCount(windows); ++r) {
        const QModelIndex i = outline.index(r, 0, windows);
        listed.insert({i.data().toString(), pageOf(i)});
    }
    EXPECT_EQ(listed.size(), std::size(kHelpPages));
    for (const HelpPage& p : kHelpPages) {
        const QString title = QString::fromUtf8(p.title.data(), int(p.title.size()));
        const int page = p.context + kPageOffset;
        EXPECT_TRUE(listed.count({title, page})) << p.title << " with page " << page + 1;
        EXPECT_TRUE(Squeezed(PageText(page)).startsWith(Squeezed(title))) << p.title << ": page " << page + 1;
    }
}

// The links as poppler reads them: every page number printed in the contents, the index and the
// text's references 「…」（Nページ） is a link, and a link that shows a page number goes to that
// page.
TEST(ManualLinks, EveryPageNumberIsALinkToItsPage) {
    const QString xml = RunTool(QStringLiteral("pdftohtml"), {"-xml", "-i", "-q", "-stdout", Manual()});
    ASSERT_FALSE(xml.isEmpty()) << "pdftohtml (poppler-utils) found nothing";
    static const QRegularExpression pageElement(QStringLiteral(R"re(<page number="(\d+)"(.*?)</page>)re"),
                                                QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression link(QStringLiteral(R"re(<a href="[^"#]*#(\d+)">(.*?)</a>)re"));
    static const QRegularExpression textElement(QStringLiteral(R"re(<text [^>]*>(.*?)</text>)re"));
    static const QRegularExpression reference(QStringLiteral(R"re(（\d+ページ)re"));
    const auto [firstIndex, lastIndex] = IndexPages();
    int links = 0, wrong = 0, unlinked = 0;
    for (auto pages = pageElement.globalMatch(xml); pages.hasNext();) {
        const auto page = pages.next();
        const int number = page.captured(1).toInt();  // from 1
        const QString body = page.captured(2);
        for (auto it = link.globalMatch(body); it.hasNext();) {
            const auto m = it.next();
            ++links;
            const QString shown = m.captured(2);
            bool isNumber = false;
            const int named = shown.toInt(&isNumber);
            if (isNumber && named != m.captured(1).toInt() && ++wrong <= 10)
                ADD_FAILURE() << "page " << number << ": the link on \"" << shown.toStdString() << "\" goes to page "
                              << m.captured(1).toStdString();
        }
        // What is left of each line without its links: no page reference, and on the index's
        // pages no page number (but the page's own at its foot).
        std::vector<QString> rest;
        for (auto it = textElement.globalMatch(body); it.hasNext();) rest.push_back(it.next().captured(1).remove(link));
        for (std::size_t i = 0; i < rest.size(); ++i) {
            const QString& t = rest[i];
            const bool footer = t.trimmed() == QString::number(number);
            const bool indexNumber = number - 1 >= firstIndex && number - 1 <= lastIndex && !footer &&
                                     QRegularExpression(QStringLiteral(R"re((^|\x{3000}|\s{2}|,)\s*\d+(,\s*\d+)*,?\s*$)re")).match(t).hasMatch();
            if ((reference.match(t).hasMatch() || indexNumber) && ++unlinked <= 10)
                ADD_FAILURE() << "page " << number << ": a page number without its link in \"" << t.toStdString() << "\"";
        }
    }
    EXPECT_GT(links, 2000);
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(unlinked, 0);
}

}  // namespace
}  // namespace finding
}  // namespace qv::manual
