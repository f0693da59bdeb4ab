// Writes the manual Quvarn215.pdf. Page 0 is the cover, pages 1 to 3 the contents (the chapter for
// the first start on its first line, then every window page under its title and under each title
// its windows show in their title bars); help context n opens page n + 3 (ManualPages.h), which
// holds the window's pictures, what it is for, how one gets there and where its sections continue.
// The sections (items, tasks, messages) follow the last window page in the order of the windows,
// then the chapter for the first start, then the index: window titles, the entries of every page
// (buttons, fields, menus, tasks, messages) and the menu commands, each with its pages. The text of
// each page is a hand-written file of text/ (ManualText.h); the pictures come from ManualShots,
// which photographs the windows off screen. Every page is set in IPA Gothic as real text, so that a
// PDF reader's search and pdftotext find it.
//
// Usage: WriteManual OUTPUT.pdf TEXTFOLDER [SHOTFOLDER [PAGEMAP [SOURCEFOLDER]]]
//   SHOTFOLDER holds index.tsv (context, PNG file, caption per line; a line without a file names a
//   title the window shows in another state) and the PNG files;
//   PAGEMAP receives one line per window page: context, its page, the first and last page of its
//   sections (0-based; -1 -1 when it has none), for the tests that read the manual back; beside it,
//   entries.tsv: "entry", context (-1 the first-start chapter), page and name of each ### entry,
//   and "index", the first and last page of the index;
//   SOURCEFOLDER holds the program's sources, whose window titles (ManualSources.h) go into the
//   contents and the index under each page that gives them as its windows' titles.
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QDateTime>
#include <QHashSeed>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextStream>
#include <QAbstractTextDocumentLayout>
#include <QSaveFile>
#include <QFileInfo>
#include <QDir>

#include <cstdio>
#include <map>
#include <memory>
#include <set>

#include "app/help/PdfLinks.h"
#include "tools/manual/ManualIndex.h"
#include "tools/manual/ManualPages.h"
#include "tools/manual/ManualSources.h"
#include "tools/manual/ManualText.h"

namespace {

using namespace qv::manual;
namespace fs = std::filesystem;

QString U(std::string_view utf8) { return QString::fromUtf8(utf8.data(), static_cast<int>(utf8.size())); }

const QString kFont = QStringLiteral("IPAGothic");
constexpr int kCover = 0;
constexpr int kFirstContentsPage = 1;

struct Shot {
    QString file;
    QString caption;
};

// Where a section or entry of the continuation starts (0-based page).
struct Anchors {
    std::map<int, std::map<std::string, int>> sectionPage;              // context -> section -> page
    std::map<int, std::vector<std::pair<std::string, int>>> entryPages;  // context (-1 the chapter) -> (entry, page) in order
    std::map<int, std::pair<int, int>> range;                            // context -> first, last page
    // context -> entry -> the page of each command of a menu's entry, in order (a long menu runs
    // onto the next page)
    std::map<int, std::map<std::string, std::vector<std::pair<QString, int>>>> commandPages;
    int firstStartPage = -1;
};

std::map<int, std::string_view> Titles() {
    std::map<int, std::string_view> titles;
    for (const auto& h : kHelpPages) titles[h.context] = h.title;
    return titles;
}

int WindowPage(int context) { return context + kPageOffset; }

// A link to a page (0-based): the PDF writer makes an anchor a link with this address, which the
// writer turns into a link to the page once the pages are written (PdfLinks.h).
QString PageLink(int page, const QString& html) { return QStringLiteral("<a href=\"#page=%1\">%2</a>").arg(page + 1).arg(html); }
QString PageLink(int page) { return PageLink(page, QString::number(page + 1)); }

// The commands a menu's entry lists, one a line as "- command：what it does".
std::vector<QString> MenuCommands(const std::string& entry, const std::vector<std::string>& lines) {
    std::vector<QString> commands;
    if (!QString::fromStdString(entry).endsWith(QStringLiteral("メニュー"))) return commands;
    for (const std::string& line : lines) {
        const QString l = QString::fromUtf8(line.data(), int(line.size()));
        const int colon = l.indexOf(QStringLiteral("："));
        if (!l.startsWith(QStringLiteral("- ")) || colon < 3) continue;
        commands.push_back(l.mid(2, colon - 2).trimmed());
    }
    return commands;
}

class Writer {
public:
    Writer(QPdfWriter& pdf, QPainter& p) : pdf_(pdf), p_(p) {
        const QRect full = p.viewport();
        body_ = full.adjusted(250, 250, -250, -330);
    }

    // A block of HTML as wide as the page, in the writer's font.
    std::unique_ptr<QTextDocument> Block(const QString& html, double points = 10.5) const {
        auto doc = std::make_unique<QTextDocument>();
        doc->documentLayout()->setPaintDevice(&pdf_);
        QFont font(kFont);
        font.setPointSizeF(points);
        doc->setDefaultFont(font);
        doc->setDocumentMargin(0);
        // Links in the text's colour of a link, not underlined: a printed page stays calm.
        doc->setDefaultStyleSheet(QStringLiteral("a { color: #1a4f9c; text-decoration: none; }"));
        doc->setHtml(html);
        doc->setTextWidth(body_.width());
        return doc;
    }

    void Draw(QTextDocument& doc, int top, int clipTop = 0, int clipHeight = -1) {
        p_.save();
        p_.translate(body_.left(), top - clipTop);
        const qreal h = clipHeight < 0 ? doc.size().height() : clipHeight;
        doc.drawContents(&p_, QRectF(0, clipTop, body_.width(), h));
        p_.restore();
    }

    void NewPage(int index) {
        if (index > 0) pdf_.newPage();
        if (index != kCover) {
            QFont f(kFont);
            f.setPointSize(9);
            p_.setFont(f);
            p_.drawText(QRect(body_.left(), body_.bottom() + 120, body_.width(), 150), Qt::AlignCenter,
                        QString::number(index + 1));
        }
    }

    QRect body_;

private:
    QPdfWriter& pdf_;
    QPainter& p_;
};

QString Escape(const std::string& s) { return U(s).toHtmlEscaped(); }

// One line of hand-written text as HTML: references to pages, **emphasis**.
class Inline {
public:
    Inline(const std::map<int, std::string_view>& titles, const std::set<int>& known) : titles_(titles), known_(known) {}
    QString operator()(const std::string& line, const fs::path& file) const {
        const std::string expanded = ExpandReferences(line, [&](int context) -> std::string {
            const auto it = titles_.find(context);
            if (it == titles_.end() || !known_.count(context))
                throw ManualTextError(file, 0, "{{" + std::to_string(context) + "}} names no window's page");
            const std::string page = std::to_string(WindowPage(context) + 1);
            return "\x01" + page + "\x04" + std::string(it->second) + "\x02" + page + "\x03";
        });
        QString html = U(expanded).toHtmlEscaped();
        static const QRegularExpression reference(QStringLiteral("\x01(\\d+)\x04(.*?)\x02(\\d+)\x03"));
        html.replace(reference, QStringLiteral("<a href=\"#page=\\1\">「\\2」（\\3ページ）</a>"));
        static const QRegularExpression bold(QStringLiteral(R"(\*\*(.+?)\*\*)"));
        html.replace(bold, QStringLiteral("<b>\\1</b>"));
        return html;
    }

private:
    const std::map<int, std::string_view>& titles_;
    const std::set<int>& known_;
};

// Lines of a section or entry as HTML paragraphs: lines of one paragraph are joined, a list item
// ("- …", "1. …") is a paragraph of its own with a hanging indent.
QString Paragraphs(const std::vector<std::string>& lines, const Inline& inl, const fs::path& file) {
    static const QRegularExpression numbered(QStringLiteral(R"(^(\d+)\.\s+(.*)$)"));
    QString html;
    QString open;
    auto flush = [&] {
        if (!open.isEmpty()) html += QStringLiteral("<p style=\"margin-top:0; margin-bottom:6px\">%1</p>").arg(open);
        open.clear();
    };
    for (const std::string& line : lines) {
        if (line.empty()) {
            flush();
            continue;
        }
        const QString q = U(line);
        const auto m = numbered.match(q);
        if (line.rfind("- ", 0) == 0 || m.hasMatch()) {
            flush();
            const QString mark = m.hasMatch() ? m.captured(1) + QStringLiteral(".") : QStringLiteral("・");
            const std::string rest = m.hasMatch() ? m.captured(2).toStdString() : line.substr(2);
            html += QStringLiteral("<table cellspacing=0 cellpadding=0 style=\"margin-bottom:3px\"><tr>"
                                   "<td width=\"60\" align=\"right\">%1&nbsp;</td><td>%2</td></tr></table>")
                        .arg(mark, inl(rest, file));
            continue;
        }
        open += inl(line, file);
    }
    flush();
    return html;
}

struct ContinuationBlock {
    QString html;
    int context;          // -1: the first-start chapter
    std::string section;  // empty: the chapter's heading
    std::string entry;
    bool keepWithNext = false;
    std::vector<QString> commands;  // of a menu's entry
};

// The moment the manual is dated (its PDF's CreationDate and ModDate): SOURCE_DATE_EPOCH when the
// build sets it, else the time of the sources that the build passes in QV_SOURCES_TIME (seconds since
// 1970), never the moment of the build, so that two builds of one commit write the same bytes.
QDateTime ManualDate() {
    for (const char* name : {"SOURCE_DATE_EPOCH", "QV_SOURCES_TIME"}) {
        bool ok = false;
        const qint64 seconds = qEnvironmentVariable(name).toLongLong(&ok);
        if (ok && seconds >= 0) return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
    }
    return QDateTime(QDate(2025, 4, 1), QTime(0, 0), Qt::UTC);
}

// Puts the manual's date into the document information, in place of the moment QPdfWriter wrote.
void DateTheDocument(qv::pdf::PdfObjects& pdf, const QDateTime& when) {
    if (pdf.Info() < 0) return;
    QByteArray info = pdf.Object(pdf.Info());
    static const QRegularExpression written(QStringLiteral(R"(/(CreationDate|ModDate)\s*\([^)]*\)\s*)"));
    info = QString::fromLatin1(info).remove(written).toLatin1();
    const QByteArray date = "(D:" + when.toUTC().toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() + "Z)";
    const qsizetype end = info.lastIndexOf(">>");
    if (end < 0) return;
    info.insert(end, "/CreationDate " + date + "\n/ModDate " + date + "\n");
    pdf.Set(pdf.Info(), info);
}

}  // namespace

int main(int argc, char** argv) {
    // Objects that Qt keeps in hash tables (the fonts) are written in the tables' order: the same
    // from run to run only with the same seed.
    QHashSeed::setDeterministicGlobalSeed();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 3 || argc > 6) {
        std::fprintf(stderr, "usage: WriteManual OUTPUT.pdf TEXTFOLDER [SHOTFOLDER [PAGEMAP [SOURCEFOLDER]]]\n");
        return 2;
    }
    const fs::path textFolder = argv[2];
    std::map<int, ManualText> texts;
    std::unique_ptr<ManualText> firstStart;
    const std::map<int, std::string_view> titles = Titles();
    std::set<int> known;
    for (const auto& [c, t] : titles) known.insert(c);
    try {
        texts = ReadManualTexts(textFolder);
        for (const auto& [context, text] : texts) {
            const auto it = titles.find(context);
            if (it == titles.end()) throw ManualTextError(text.file, 1, "no window has this help context");
            if (text.title != it->second)
                throw ManualTextError(text.file, 1, "the title must be the page table's: " + std::string(it->second));
        }
        if (fs::exists(textFolder / "first-start.md"))
            firstStart = std::make_unique<ManualText>(ReadManualText(textFolder / "first-start.md"));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "WriteManual: %s\n", e.what());
        return 1;
    }

    std::map<int, std::vector<Shot>> shots;
    std::map<int, std::vector<QString>> otherTitles;  // titles of the windows in other states
    if (argc >= 4) {
        QFile index(QString::fromLocal8Bit(argv[3]) + QStringLiteral("/index.tsv"));
        if (index.open(QIODevice::ReadOnly)) {
            QTextStream in(&index);
            in.setEncoding(QStringConverter::Utf8);
            while (!in.atEnd()) {
                const QStringList f = in.readLine().split(QLatin1Char('\t'));
                if (f.size() != 3) continue;
                if (f[1].isEmpty()) otherTitles[f[0].toInt()].push_back(f[2]);
                else shots[f[0].toInt()].push_back({QString::fromLocal8Bit(argv[3]) + "/" + f[1], f[2]});
            }
        }
    }

    // The titles the windows can show, as the sources write them, under each page that gives
    // them as its windows' titles (a dialog without a help context of its own, as 「文章の編集」, on
    // the pages of the windows F1 leads to from it).
    if (argc >= 6)
        for (const SourceTitle& t : WindowTitlesInSources(argv[5]))
            for (const auto& [context, text] : texts)
                if (NamesTitle(text, t.title, false)) otherTitles[context].push_back(U(t.title));

    QPdfWriter pdf(QString::fromLocal8Bit(argv[1]));
    pdf.setTitle(U(kManualTitle));
    pdf.setCreator(QStringLiteral("Quvarn215"));
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setResolution(300);
    QPainter p(&pdf);
    if (!p.isActive()) {
        std::fprintf(stderr, "WriteManual: cannot write %s\n", argv[1]);
        return 1;
    }
    Writer w(pdf, p);
    const Inline inl(titles, known);
    int last = 0;
    for (const auto& [context, title] : titles) last = std::max(last, context);
    const int firstContinuation = WindowPage(last) + 1;

    // The continuation first: the window pages and the contents name its pages.
    std::vector<ContinuationBlock> blocks;
    try {
        auto addSections = [&](const ManualText& text, int context, bool all) {
            for (std::size_t s = all ? 0 : kPageSections; s < text.sections.size(); ++s) {
                const ManualSection& section = text.sections[s];
                blocks.push_back({QStringLiteral("<h3 style=\"margin-top:30px; margin-bottom:8px\">■ %1</h3>%2")
                                      .arg(Escape(section.name), Paragraphs(section.lines, inl, text.file)),
                                  context, section.name, "", !section.entries.empty()});
                for (const ManualEntry& e : section.entries)
                    blocks.push_back({QStringLiteral("<p style=\"margin-top:20px; margin-bottom:4px\"><b>%1</b></p>%2")
                                          .arg(inl(e.name, text.file), Paragraphs(e.lines, inl, text.file)),
                                      context, section.name, e.name, false, MenuCommands(e.name, e.lines)});
            }
        };
        for (const auto& [context, text] : texts) {
            blocks.push_back({QStringLiteral("<h2 style=\"margin-top:80px; margin-bottom:10px\">%1 <span style=\"font-size:9pt; "
                                             "font-weight:normal\">（%2の続き）</span></h2>")
                                  .arg(Escape(text.title))
                                  .arg(PageLink(WindowPage(context), QStringLiteral("%1ページ").arg(WindowPage(context) + 1))),
                              context, "", "", true});
            addSections(text, context, false);
        }
        if (firstStart) {
            blocks.push_back({QStringLiteral("<h1>%1</h1>").arg(Escape(firstStart->title)), -1, "", "", true});
            addSections(*firstStart, -1, true);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "WriteManual: %s\n", e.what());
        return 1;
    }

    // Lay the continuation out: a block goes whole onto the next page when it does not fit, a
    // heading with the block after it; a block taller than a page is cut across pages.
    struct Placed {
        std::shared_ptr<QTextDocument> doc;
        int page, top, clipTop, clipHeight;
    };
    std::vector<Placed> placed;
    Anchors anchors;
    {
        const int height = w.body_.height();
        int page = firstContinuation, y = 0;
        bool firstStartBegun = false;
        std::vector<std::shared_ptr<QTextDocument>> docs;
        for (const ContinuationBlock& b : blocks) docs.push_back(std::shared_ptr<QTextDocument>(w.Block(b.html).release()));
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            const ContinuationBlock& b = blocks[i];
            int h = int(docs[i]->size().height());
            int need = h;
            // A heading keeps the headings after it and the first block of text on its page.
            if (b.keepWithNext) {
                int following = 0;
                for (std::size_t j = i + 1; j < blocks.size(); ++j) {
                    following += int(docs[j]->size().height());
                    if (!blocks[j].keepWithNext) break;
                }
                need += std::min(following, height / 3);
            }
            // The first-start chapter begins on a page of its own.
            const bool chapter = b.context == -1 && !firstStartBegun;
            if ((chapter && y > 0) || (y > 0 && y + need > height && need <= height)) {
                ++page;
                y = 0;
            }
            if (chapter) {
                firstStartBegun = true;
                anchors.firstStartPage = page;
            }
            if (b.context >= 0) {
                auto& r = anchors.range[b.context];
                if (b.section.empty()) r.first = page;
                if (!b.section.empty() && b.entry.empty() && !anchors.sectionPage[b.context].count(b.section))
                    anchors.sectionPage[b.context][b.section] = page;
                if (!b.entry.empty()) anchors.entryPages[b.context].push_back({b.entry, page});
            }
            if (b.context == -1 && !b.entry.empty()) anchors.entryPages[-1].push_back({b.entry, page});
            for (int clip = 0; clip < h;) {
                const int part = std::min(h - clip, height - y);
                placed.push_back({docs[i], page, y, clip, part});
                clip += part;
                y += part;
                if (clip < h) {
                    ++page;
                    y = 0;
                }
            }
            if (b.context >= 0) anchors.range[b.context].second = page;
            // Each command of a menu's entry on the page its line is on: a menu longer than what
            // is left of a page runs onto the next one.
            if (!b.commands.empty()) {
                auto& pages = anchors.commandPages[b.context][b.entry];
                QTextCursor from(docs[i].get());
                for (const QString& command : b.commands) {
                    const QString shown = QString(command).remove(QStringLiteral("**"));
                    const QTextCursor found = docs[i]->find(shown + QStringLiteral("："), from, QTextDocument::FindCaseSensitively);
                    int at = page;
                    if (!found.isNull()) {
                        from = found;
                        const QTextBlock block = found.block();
                        const QTextLine line = block.layout()->lineForTextPosition(found.selectionStart() - block.position());
                        const qreal y = docs[i]->documentLayout()->blockBoundingRect(block).top() +
                                        (line.isValid() ? line.y() + line.height() / 2 : 0);
                        for (std::size_t k = placed.size(); k-- > 0 && placed[k].doc == docs[i];)
                            if (y >= placed[k].clipTop && y < placed[k].clipTop + placed[k].clipHeight) at = placed[k].page;
                    }
                    pages.push_back({command, at});
                }
            }
        }
    }
    const int lastTextPage = placed.empty() ? firstContinuation - 1 : placed.back().page;

    auto sectionPage = [&](int context, const std::string& section) {
        const auto c = anchors.sectionPage.find(context);
        if (c == anchors.sectionPage.end()) return -1;
        const auto s = c->second.find(section);
        return s == c->second.end() ? -1 : s->second;
    };

    // The titles the windows of each context show in their title bars, as photographed, where
    // they differ from the page's title: a user looks a window up by what its title bar says.
    std::map<int, std::vector<QString>> barTitles;
    for (const auto& [context, list] : shots) {
        const auto title = titles.find(context);
        for (const Shot& shot : list) {
            auto& names = barTitles[context];
            if (shot.caption.isEmpty() || (title != titles.end() && shot.caption == U(title->second)) ||
                std::find(names.begin(), names.end(), shot.caption) != names.end())
                continue;
            names.push_back(shot.caption);
        }
    }
    for (const auto& [context, list] : otherTitles) {
        auto& names = barTitles[context];
        const auto title = titles.find(context);
        for (const QString& other : list)
            if ((title == titles.end() || other != U(title->second)) && std::find(names.begin(), names.end(), other) == names.end())
                names.push_back(other);
    }

    // The index: each term (plain text for the order, HTML for the page) with its pages.
    struct Term {
        QString html;
        std::set<int> pages;  // 0-based
    };
    std::map<QString, Term> terms;
    auto addTerm = [&](const QString& plain, const QString& html, int page) {
        Term& t = terms[IndexTerm(plain)];
        if (t.html.isEmpty()) t.html = html.trimmed();
        t.pages.insert(page);
    };
    static const QRegularExpression marks(QStringLiteral(R"(\*\*)"));
    try {
        for (const auto& [context, title] : titles) {
            addTerm(U(title), U(title).toHtmlEscaped(), WindowPage(context));
            for (const QString& bar : barTitles[context]) addTerm(bar, bar.toHtmlEscaped(), WindowPage(context));
        }
        if (firstStart) addTerm(U(firstStart->title), Escape(firstStart->title), anchors.firstStartPage);
        auto addEntries = [&](const ManualText& text, int context) {
            const auto& pages = anchors.entryPages[context];
            std::size_t at = 0;
            for (std::size_t s = context < 0 ? 0 : kPageSections; s < text.sections.size(); ++s) {
                for (const ManualEntry& e : text.sections[s].entries) {
                    if (at >= pages.size() || pages[at].first != e.name) continue;
                    const int page = pages[at++].second;
                    const std::string plain = ExpandReferences(e.name, [&](int c) {
                        const auto t = titles.find(c);
                        return "「" + std::string(t->second) + "」（" + std::to_string(WindowPage(c) + 1) + "ページ）";
                    });
                    addTerm(U(plain).remove(marks), inl(e.name, text.file), page);
                    // A menu's commands, each with the page its line is on.
                    for (const auto& [command, commandPage] : anchors.commandPages[context][e.name])
                        addTerm(QString(command).remove(marks), command.toHtmlEscaped(), commandPage);
                }
            }
        };
        for (const auto& [context, text] : texts) addEntries(text, context);
        if (firstStart) addEntries(*firstStart, -1);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "WriteManual: %s\n", e.what());
        return 1;
    }
    // In the order of the syllabary, each term by its reading.
    std::vector<const std::pair<const QString, Term>*> order;
    for (const auto& t : terms) order.push_back(&t);
    try {
        const IndexReadings readings = ReadIndexReadings(textFolder / "index-readings.tsv");
        for (const auto* t : order) IndexReading(t->first, readings);  // every term has its reading
        std::stable_sort(order.begin(), order.end(), [&](const auto* a, const auto* b) { return IndexBefore(a->first, b->first, readings); });
    } catch (const std::exception& e) {
        std::fprintf(stderr, "WriteManual: %s\n", e.what());
        return 1;
    }

    // The index after the chapter, from a page of its own: one line per term, its pages after it.
    const int firstIndexPage = lastTextPage + 1;
    {
        const int height = w.body_.height();
        int page = firstIndexPage, y = 0;
        auto place = [&](std::shared_ptr<QTextDocument> doc) {
            const int h = int(doc->size().height());
            if (y > 0 && y + h > height) {
                ++page;
                y = 0;
            }
            placed.push_back({doc, page, y, 0, h});
            y += h;
        };
        place(std::shared_ptr<QTextDocument>(w.Block(QStringLiteral("<h1>索引</h1>")).release()));
        for (const auto* t : order) {
            QStringList pages;
            for (int pg : t->second.pages) pages << PageLink(pg);
            place(std::shared_ptr<QTextDocument>(
                w.Block(QStringLiteral("<p style=\"margin-top:0; margin-bottom:2px; margin-left:60px; text-indent:-60px\">%1　　%2</p>")
                            .arg(t->second.html, pages.join(QStringLiteral(", "))),
                        9)
                    .release()));
        }
    }
    const int lastPage = placed.empty() ? firstContinuation - 1 : placed.back().page;

    // The contents: the first-start chapter first (a user who has just installed the program looks
    // there), every window page with the page its sections start on, each title its windows show
    // in their title bars below it, then the index; shared out over pages 1 to 3.
    std::vector<QString> rows;
    if (firstStart)
        rows.push_back(QStringLiteral("<tr><td><b>%1</b></td><td align=\"right\">%2</td><td></td></tr>")
                           .arg(PageLink(anchors.firstStartPage, Escape(firstStart->title)), PageLink(anchors.firstStartPage)));
    for (const auto& [context, title] : titles) {
        const int cont = sectionPage(context, kSectionNames[kPageSections]);
        const QString contText = cont >= 0 ? PageLink(cont) : QStringLiteral("―");
        const int page = WindowPage(context);
        rows.push_back(QStringLiteral("<tr><td>%1</td><td align=\"right\">%2</td><td align=\"right\">%3</td></tr>")
                           .arg(PageLink(page, U(title).toHtmlEscaped()), PageLink(page), contText));
        for (const QString& bar : barTitles[context])
            rows.push_back(QStringLiteral("<tr><td>　　%1</td><td align=\"right\">%2</td><td align=\"right\">%3</td></tr>")
                               .arg(PageLink(page, bar.toHtmlEscaped()), PageLink(page), contText));
    }
    rows.push_back(QStringLiteral("<tr><td><b>%1</b></td><td align=\"right\">%2</td><td></td></tr>")
                       .arg(PageLink(firstIndexPage, QStringLiteral("索引")), PageLink(firstIndexPage)));
    constexpr int kContentsPages = kPageOffset;
    const std::size_t perPage = (rows.size() + kContentsPages - 1) / kContentsPages;
    auto contentsPage = [&](int index) {
        QString html = QStringLiteral("<h1>目次%1</h1>").arg(index == kFirstContentsPage ? QString() : QStringLiteral("（続き）"));
        html += QStringLiteral("<table width=\"100%\" cellspacing=0 cellpadding=2>"
                               "<tr><th align=\"left\">画面・章</th><th align=\"right\">ページ</th><th align=\"right\">項目・手順・メッセージ</th></tr>");
        for (std::size_t r = (index - kFirstContentsPage) * perPage; r < rows.size() && r < (index - kFirstContentsPage + 1) * perPage; ++r)
            html += rows[r];
        return html + QStringLiteral("</table>");
    };
    // The largest type at which every page of the contents fits its page.
    double contentsPoints = 10;
    for (; contentsPoints > 6; contentsPoints -= 0.5) {
        bool fits = true;
        for (int index = kFirstContentsPage; index <= kPageOffset; ++index)
            fits = fits && w.Block(contentsPage(index), contentsPoints)->size().height() <= w.body_.height();
        if (fits) break;
    }

    for (int index = 0; index <= lastPage; ++index) {
        w.NewPage(index);
        if (index == kCover) {
            QFont heading(kFont);
            heading.setPointSize(24);
            p.setFont(heading);
            p.drawText(w.body_, Qt::AlignCenter | Qt::TextWordWrap, U(kManualTitle));
            continue;
        }
        if (index <= kPageOffset) {
            auto doc = w.Block(contentsPage(index), contentsPoints);
            w.Draw(*doc, w.body_.top());
            continue;
        }
        if (index <= WindowPage(last)) {
            const int context = index - kPageOffset;
            const auto title = titles.find(context);
            if (title == titles.end()) {
                QFont heading(kFont);
                heading.setPointSize(20);
                p.setFont(heading);
                p.drawText(w.body_, Qt::AlignTop | Qt::AlignLeft, U(kManualTitle));
                continue;
            }
            const auto text = texts.find(context);
            QString html = QStringLiteral("<h1 style=\"margin-bottom:6px\">%1</h1>").arg(U(title->second).toHtmlEscaped());
            auto head = w.Block(html, 11);
            QString rest;
            if (text != texts.end()) {
                try {
                    for (int s = 0; s < kPageSections; ++s) {
                        const ManualSection& section = text->second.sections[s];
                        rest += QStringLiteral("<h3 style=\"margin-top:6px; margin-bottom:3px\">■ %1</h3>%2")
                                    .arg(Escape(section.name), Paragraphs(section.lines, inl, text->second.file));
                    }
                } catch (const std::exception& e) {
                    std::fprintf(stderr, "WriteManual: %s\n", e.what());
                    return 1;
                }
                rest += QStringLiteral("<h3 style=\"margin-top:6px; margin-bottom:3px\">■ このあとの説明</h3>");
                for (std::size_t s = kPageSections; s < kSectionNames.size(); ++s) {
                    const ManualSection& section = text->second.sections[s];
                    QString names;
                    for (const auto& [entry, page] : anchors.entryPages[context]) {
                        bool here = false;
                        for (const ManualEntry& e : section.entries) here = here || e.name == entry;
                        if (here) names += QStringLiteral("%1（%2）　").arg(inl(entry, text->second.file), PageLink(page));
                    }
                    const int at = sectionPage(context, section.name);
                    rest += QStringLiteral("<p style=\"margin-top:2px; margin-bottom:4px\"><b>%1</b>　%2　%3</p>")
                                .arg(Escape(section.name), PageLink(at, QStringLiteral("%1ページ").arg(at + 1)),
                                     names.isEmpty() ? QStringLiteral("（項目なし）") : names);
                }
            } else {
                rest = QStringLiteral("<p>この画面の説明はまだありません。</p>");
            }
            // The text at 10 points, smaller while it leaves less than a third of the page for the pictures.
            std::unique_ptr<QTextDocument> body;
            const int room = w.body_.height() - int(head->size().height());
            const bool pictures = shots.count(context) > 0;
            for (double points = 10; points >= 6.5; points -= 0.5) {
                body = w.Block(rest, points);
                if (!pictures || body->size().height() <= room * 2 / 3) break;
            }
            int y = w.body_.top();
            w.Draw(*head, y);
            y += int(head->size().height());
            const int pictureRoom = room - int(body->size().height()) - 40;
            if (pictures && pictureRoom > 200) {
                const auto& list = shots[context];
                const int n = int(list.size());
                // Side by side when there are several; each captioned with its window's title.
                const int cellWidth = (w.body_.width() - (n - 1) * 40) / n;
                QFont caption(kFont);
                caption.setPointSize(9);
                const int captionHeight = 60;
                int tallest = 0;
                for (int i = 0; i < n; ++i) {
                    const QImage image(list[i].file);
                    if (image.isNull()) continue;
                    const QSize size = image.size().scaled(cellWidth, pictureRoom - captionHeight, Qt::KeepAspectRatio);
                    // Never larger than the screen shows it at 150 dpi, so that small dialogs stay small.
                    const QSize natural = image.size() * 2;
                    const QSize shown = size.width() > natural.width() ? natural : size;
                    const int x = w.body_.left() + i * (cellWidth + 40) + (cellWidth - shown.width()) / 2;
                    p.drawImage(QRect(QPoint(x, y), shown), image);
                    p.setPen(QPen(Qt::gray, 3));
                    p.drawRect(QRect(QPoint(x, y), shown));
                    p.setPen(Qt::black);
                    p.setFont(caption);
                    p.drawText(QRect(x - 100, y + shown.height() + 8, shown.width() + 200, captionHeight), Qt::AlignHCenter | Qt::AlignTop,
                               QStringLiteral("図：%1").arg(list[i].caption));
                    tallest = std::max(tallest, shown.height() + captionHeight + 16);
                }
                y += tallest + 20;
            }
            w.Draw(*body, y);
            continue;
        }
        for (const Placed& pl : placed)
            if (pl.page == index) w.Draw(*pl.doc, w.body_.top() + pl.top, pl.clipTop, pl.clipHeight);
    }
    if (!p.end()) return 1;

    // The outline a reader shows beside the pages, and the links drawn above made links to pages.
    {
        std::vector<qv::pdf::OutlineEntry> outline;
        outline.push_back({QStringLiteral("目次"), kFirstContentsPage, {}});
        if (firstStart) outline.push_back({U(firstStart->title), anchors.firstStartPage, {}});
        qv::pdf::OutlineEntry windows{QStringLiteral("画面"), WindowPage(titles.begin()->first), {}};
        qv::pdf::OutlineEntry sections{QStringLiteral("項目・操作の手順・メッセージ"), firstContinuation, {}};
        for (const auto& [context, title] : titles) {
            windows.children.push_back({U(title), WindowPage(context), {}});
            const auto r = anchors.range.find(context);
            if (r != anchors.range.end()) sections.children.push_back({U(title), r->second.first, {}});
        }
        outline.push_back(std::move(windows));
        if (!sections.children.empty()) outline.push_back(std::move(sections));
        outline.push_back({QStringLiteral("索引"), firstIndexPage, {}});
        std::sort(outline.begin(), outline.end(), [](const auto& a, const auto& b) { return a.page < b.page; });

        QFile written(QString::fromLocal8Bit(argv[1]));
        qv::pdf::PdfObjects objects;
        QString error;
        if (!written.open(QIODevice::ReadOnly) || !objects.Read(written.readAll()) ||
            !qv::pdf::AddOutlineAndPageLinks(objects, outline, &error)) {
            std::fprintf(stderr, "WriteManual: the outline and the links could not be added: %s\n", qPrintable(error));
            return 1;
        }
        DateTheDocument(objects, ManualDate());
        written.close();
        QSaveFile out(QString::fromLocal8Bit(argv[1]));
        if (!out.open(QIODevice::WriteOnly) || out.write(objects.Write()) < 0 || !out.commit()) {
            std::fprintf(stderr, "WriteManual: cannot write %s\n", argv[1]);
            return 1;
        }
    }

    if (argc >= 5) {
        QFile map(QString::fromLocal8Bit(argv[4]));
        if (!map.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 1;
        QTextStream out(&map);
        for (const auto& [context, title] : titles) {
            const auto r = anchors.range.find(context);
            out << context << '\t' << WindowPage(context) << '\t' << (r != anchors.range.end() ? r->second.first : -1) << '\t'
                << (r != anchors.range.end() ? r->second.second : -1) << '\n';
        }
        if (firstStart) out << "first-start\t" << anchors.firstStartPage << '\t' << anchors.firstStartPage << '\t' << lastTextPage << '\n';
        QFile entries(QFileInfo(map).dir().filePath(QStringLiteral("entries.tsv")));
        if (!entries.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 1;
        QTextStream e(&entries);
        e.setEncoding(QStringConverter::Utf8);
        for (const auto& [context, list] : anchors.entryPages)
            for (const auto& [name, page] : list) e << "entry\t" << context << '\t' << page << '\t' << U(name) << '\n';
        e << "index\t" << firstIndexPage << '\t' << lastPage << '\n';
    }
    return 0;
}
