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
// The steps, in main's order: read the texts, the pictures and the windows' titles (one road:
// WindowTitles); lay out the continuation and the index, whose pages the window pages and the
// contents name; draw every page; add the outline and the links; note where everything went.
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

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>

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

// What the command line names.
struct Arguments {
    QString output;      // the PDF
    fs::path texts;      // text/
    QString shots;       // the pictures and their index.tsv; empty: none
    QString pageMap;     // pages.tsv, entries.tsv beside it; empty: none
    fs::path sources;    // the program's sources; empty: none
};

// The hand-written texts: the window pages' by help context, and the first-start chapter.
struct Texts {
    std::map<int, ManualText> pages;
    std::unique_ptr<ManualText> firstStart;
};

// A picture of a window, captioned with the title its title bar showed.
struct Picture {
    QString file;
    QString caption;
};

// What the stage photographed (index.tsv): the pictures of each help context's windows, and the
// titles those windows show in their other states (a line without a picture).
struct Photographs {
    std::map<int, std::vector<Picture>> pictures;
    std::map<int, std::vector<QString>> otherTitles;
};

// The titles of the windows, by one road. Each window page has the page table's title: its
// heading, its line in the contents and the outline, the text of a reference to it. Its windows
// show others in their title bars, which a user looks a window up by: those photographed, those of
// the windows' other states, and those the sources give a window (ManualSources.h), under each page
// that gives them as its windows' titles (a dialog without a help context of its own, as
// 「文章の編集」, on the pages of the windows F1 leads to from it). Throws ManualTextError naming
// a text that has no window or another title than its page's.
class WindowTitles {
public:
    WindowTitles(const Photographs& shots, const std::map<int, ManualText>& texts, const fs::path& sources) {
        for (const HelpPage& h : kHelpPages) pages_[h.context] = h.title;
        for (const auto& [context, text] : texts) {
            const std::string_view* title = Page(context);
            if (!title) throw ManualTextError(text.file, 1, "no window has this help context");
            if (text.title != *title) throw ManualTextError(text.file, 1, "the title must be the page table's: " + std::string(*title));
        }
        for (const auto& [context, list] : shots.pictures)
            for (const Picture& shot : list) AddBar(context, shot.caption);
        for (const auto& [context, list] : shots.otherTitles)
            for (const QString& title : list) AddBar(context, title);
        if (sources.empty()) return;
        for (const SourceTitle& t : WindowTitlesInSources(sources))
            for (const auto& [context, text] : texts)
                if (NamesTitle(text, t.title, false)) AddBar(context, U(t.title));
    }

    // The page table's title of help context, nullptr when no window has it.
    const std::string_view* Page(int context) const {
        const auto it = pages_.find(context);
        return it == pages_.end() ? nullptr : &it->second;
    }
    // Every window page's title, by help context.
    const std::map<int, std::string_view>& Pages() const { return pages_; }
    int LastContext() const { return pages_.rbegin()->first; }
    // The titles the windows of help context show in their title bars where they differ from the
    // page's, each once, in the order met: photographed, in other states, from the sources.
    const std::vector<QString>& Bars(int context) const {
        static const std::vector<QString> none;
        const auto it = bars_.find(context);
        return it == bars_.end() ? none : it->second;
    }

private:
    void AddBar(int context, const QString& title) {
        const std::string_view* page = Page(context);
        std::vector<QString>& names = bars_[context];
        if (title.isEmpty() || (page && title == U(*page)) || std::find(names.begin(), names.end(), title) != names.end()) return;
        names.push_back(title);
    }

    std::map<int, std::string_view> pages_;
    std::map<int, std::vector<QString>> bars_;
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

    // The page a section of a window's page starts on, -1 when it is not laid out.
    int SectionPage(int context, const std::string& section) const {
        const auto c = sectionPage.find(context);
        if (c == sectionPage.end()) return -1;
        const auto s = c->second.find(section);
        return s == c->second.end() ? -1 : s->second;
    }
    const std::vector<std::pair<std::string, int>>& EntryPages(int context) const {
        static const std::vector<std::pair<std::string, int>> none;
        const auto it = entryPages.find(context);
        return it == entryPages.end() ? none : it->second;
    }
    const std::vector<std::pair<QString, int>>& CommandPages(int context, const std::string& entry) const {
        static const std::vector<std::pair<QString, int>> none;
        const auto c = commandPages.find(context);
        if (c == commandPages.end()) return none;
        const auto e = c->second.find(entry);
        return e == c->second.end() ? none : e->second;
    }
};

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

    QPainter& Painter() { return p_; }

    QRect body_;

private:
    QPdfWriter& pdf_;
    QPainter& p_;
};

QString Escape(const std::string& s) { return U(s).toHtmlEscaped(); }

// One line of hand-written text as HTML: references to pages, **emphasis**.
class Inline {
public:
    explicit Inline(const WindowTitles& titles) : titles_(titles) {}
    QString operator()(const std::string& line, const fs::path& file) const {
        const std::string expanded = ExpandReferences(line, [&](int context) -> std::string {
            const std::string_view* title = titles_.Page(context);
            if (!title) throw ManualTextError(file, 0, "{{" + std::to_string(context) + "}} names no window's page");
            const std::string page = std::to_string(WindowPage(context) + 1);
            return "\x01" + page + "\x04" + std::string(*title) + "\x02" + page + "\x03";
        });
        QString html = U(expanded).toHtmlEscaped();
        static const QRegularExpression reference(QStringLiteral("\x01(\\d+)\x04(.*?)\x02(\\d+)\x03"));
        html.replace(reference, QStringLiteral("<a href=\"#page=\\1\">「\\2」（\\3ページ）</a>"));
        static const QRegularExpression bold(QStringLiteral(R"(\*\*(.+?)\*\*)"));
        html.replace(bold, QStringLiteral("<b>\\1</b>"));
        return html;
    }

    // The line as plain text, a reference as it prints: 「title」（Nページ）.
    std::string Plain(const std::string& line) const {
        return ExpandReferences(line, [&](int context) {
            return "「" + std::string(*titles_.Page(context)) + "」（" + std::to_string(WindowPage(context) + 1) + "ページ）";
        });
    }

private:
    const WindowTitles& titles_;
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

// ----- Reading -----------------------------------------------------------------------------------

// The texts; throws ManualTextError naming the file that breaks the format (WindowTitles checks
// each page's title).
// The facts the texts name are those ManualShots wrote beside the pictures.
Texts ReadTexts(const fs::path& folder, const QString& shots) {
    Texts texts;
    const FactTable facts = shots.isEmpty() ? FactTable() : FactTable::Read(fs::path(shots.toStdString()) / kFactsFile);
    texts.pages = ReadManualTexts(folder, &facts);
    if (fs::exists(folder / "first-start.md"))
        texts.firstStart = std::make_unique<ManualText>(ReadManualText(folder / "first-start.md", &facts));
    return texts;
}

Photographs ReadPhotographs(const QString& folder) {
    Photographs shots;
    if (folder.isEmpty()) return shots;
    QFile index(folder + QStringLiteral("/index.tsv"));
    if (!index.open(QIODevice::ReadOnly)) return shots;
    QTextStream in(&index);
    in.setEncoding(QStringConverter::Utf8);
    while (!in.atEnd()) {
        const QStringList f = in.readLine().split(QLatin1Char('\t'));
        if (f.size() != 3) continue;
        if (f[1].isEmpty()) shots.otherTitles[f[0].toInt()].push_back(f[2]);
        else shots.pictures[f[0].toInt()].push_back({folder + "/" + f[1], f[2]});
    }
    return shots;
}

// ----- The continuation: the sections of the window pages, then the first-start chapter ---------

struct ContinuationBlock {
    QString html;
    int context;          // -1: the first-start chapter
    std::string section;  // empty: the chapter's heading
    std::string entry;
    bool keepWithNext = false;
    std::vector<QString> commands;  // of a menu's entry
};

// A page's sections (from the first after those on the window's page, or all) as blocks, each
// entry a block of its own.
void AddSections(std::vector<ContinuationBlock>& blocks, const ManualText& text, int context, bool all, const Inline& inl) {
    for (std::size_t s = all ? 0 : kPageSections; s < text.sections.size(); ++s) {
        const ManualSection& section = text.sections[s];
        blocks.push_back({QStringLiteral("<h3 style=\"margin-top:30px; margin-bottom:8px\">■ %1</h3>%2")
                              .arg(Escape(section.name), Paragraphs(section.lines, inl, text.file)),
                          context, section.name, "", !section.entries.empty(), {}});
        for (const ManualEntry& e : section.entries)
            blocks.push_back({QStringLiteral("<p style=\"margin-top:20px; margin-bottom:4px\"><b>%1</b></p>%2")
                                  .arg(inl(e.name, text.file), Paragraphs(e.lines, inl, text.file)),
                              context, section.name, e.name, false, MenuCommands(e.name, e.lines)});
    }
}

std::vector<ContinuationBlock> ContinuationBlocks(const Texts& texts, const Inline& inl) {
    std::vector<ContinuationBlock> blocks;
    for (const auto& [context, text] : texts.pages) {
        blocks.push_back({QStringLiteral("<h2 style=\"margin-top:80px; margin-bottom:10px\">%1 <span style=\"font-size:9pt; "
                                         "font-weight:normal\">（%2の続き）</span></h2>")
                              .arg(Escape(text.title))
                              .arg(PageLink(WindowPage(context), QStringLiteral("%1ページ").arg(WindowPage(context) + 1))),
                          context, "", "", true, {}});
        AddSections(blocks, text, context, false, inl);
    }
    if (texts.firstStart) {
        blocks.push_back({QStringLiteral("<h1>%1</h1>").arg(Escape(texts.firstStart->title)), -1, "", "", true, {}});
        AddSections(blocks, *texts.firstStart, -1, true, inl);
    }
    return blocks;
}

// A block laid out: its part from clipTop, clipHeight high, at top of page.
struct Placed {
    std::shared_ptr<QTextDocument> doc;
    int page, top, clipTop, clipHeight;
};

// The pages after the window pages: the continuation, then the index.
struct Flow {
    std::vector<Placed> placed;
    Anchors anchors;
    int lastTextPage = -1;  // of the continuation
    int firstIndexPage = -1;
    int LastPage(int firstContinuation) const { return placed.empty() ? firstContinuation - 1 : placed.back().page; }
};

// The page each command of a menu's entry is on: a menu longer than what is left of a page runs
// onto the next one.
std::vector<std::pair<QString, int>> CommandPages(const ContinuationBlock& b, const std::shared_ptr<QTextDocument>& doc,
                                                  const std::vector<Placed>& placed, int page) {
    std::vector<std::pair<QString, int>> pages;
    QTextCursor from(doc.get());
    for (const QString& command : b.commands) {
        const QString shown = QString(command).remove(QStringLiteral("**"));
        const QTextCursor found = doc->find(shown + QStringLiteral("："), from, QTextDocument::FindCaseSensitively);
        int at = page;
        if (!found.isNull()) {
            from = found;
            const QTextBlock block = found.block();
            const QTextLine line = block.layout()->lineForTextPosition(found.selectionStart() - block.position());
            const qreal y = doc->documentLayout()->blockBoundingRect(block).top() + (line.isValid() ? line.y() + line.height() / 2 : 0);
            for (std::size_t k = placed.size(); k-- > 0 && placed[k].doc == doc;)
                if (y >= placed[k].clipTop && y < placed[k].clipTop + placed[k].clipHeight) at = placed[k].page;
        }
        pages.push_back({command, at});
    }
    return pages;
}

// Lays the continuation out from firstPage: a block goes whole onto the next page when it does not
// fit, a heading with the block after it; a block taller than a page is cut across pages.
void LayOutContinuation(const Writer& w, const std::vector<ContinuationBlock>& blocks, int firstPage, Flow& flow) {
    Anchors& anchors = flow.anchors;
    const int height = w.body_.height();
    int page = firstPage, y = 0;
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
            flow.placed.push_back({docs[i], page, y, clip, part});
            clip += part;
            y += part;
            if (clip < h) {
                ++page;
                y = 0;
            }
        }
        if (b.context >= 0) anchors.range[b.context].second = page;
        if (!b.commands.empty()) anchors.commandPages[b.context][b.entry] = CommandPages(b, docs[i], flow.placed, page);
    }
    flow.lastTextPage = flow.placed.empty() ? firstPage - 1 : flow.placed.back().page;
}

// ----- The index -----------------------------------------------------------------------------------

// A term of the index (plain text for the order, HTML for the page) with its pages (0-based).
struct Term {
    QString html;
    std::set<int> pages;
};
using Terms = std::map<QString, Term>;

// The page titles, the windows' title-bar titles, every ### entry and every menu command, each with
// its pages.
Terms IndexTerms(const Texts& texts, const WindowTitles& titles, const Anchors& anchors, const Inline& inl) {
    Terms terms;
    auto addTerm = [&](const QString& plain, const QString& html, int page) {
        Term& t = terms[IndexTerm(plain)];
        if (t.html.isEmpty()) t.html = html.trimmed();
        t.pages.insert(page);
    };
    static const QRegularExpression marks(QStringLiteral(R"(\*\*)"));
    for (const auto& [context, title] : titles.Pages()) {
        addTerm(U(title), U(title).toHtmlEscaped(), WindowPage(context));
        for (const QString& bar : titles.Bars(context)) addTerm(bar, bar.toHtmlEscaped(), WindowPage(context));
    }
    if (texts.firstStart) addTerm(U(texts.firstStart->title), Escape(texts.firstStart->title), anchors.firstStartPage);
    auto addEntries = [&](const ManualText& text, int context) {
        const auto& pages = anchors.EntryPages(context);
        std::size_t at = 0;
        for (std::size_t s = context < 0 ? 0 : kPageSections; s < text.sections.size(); ++s) {
            for (const ManualEntry& e : text.sections[s].entries) {
                if (at >= pages.size() || pages[at].first != e.name) continue;
                const int page = pages[at++].second;
                addTerm(U(inl.Plain(e.name)).remove(marks), inl(e.name, text.file), page);
                // A menu's commands, each with the page its line is on.
                for (const auto& [command, commandPage] : anchors.CommandPages(context, e.name))
                    addTerm(QString(command).remove(marks), command.toHtmlEscaped(), commandPage);
            }
        }
    };
    for (const auto& [context, text] : texts.pages) addEntries(text, context);
    if (texts.firstStart) addEntries(*texts.firstStart, -1);
    return terms;
}

// The terms in the order of the syllabary, each by its reading; throws when a term has none.
std::vector<const Terms::value_type*> IndexOrder(const Terms& terms, const fs::path& textFolder) {
    std::vector<const Terms::value_type*> order;
    for (const auto& t : terms) order.push_back(&t);
    const IndexReadings readings = ReadIndexReadings(textFolder / "index-readings.tsv");
    for (const auto* t : order) IndexReading(t->first, readings);  // every term has its reading
    std::stable_sort(order.begin(), order.end(), [&](const auto* a, const auto* b) { return IndexBefore(a->first, b->first, readings); });
    return order;
}

// The index after the chapter, from a page of its own: one line per term, its pages after it.
void LayOutIndex(const Writer& w, const std::vector<const Terms::value_type*>& order, Flow& flow) {
    flow.firstIndexPage = flow.lastTextPage + 1;
    const int height = w.body_.height();
    int page = flow.firstIndexPage, y = 0;
    auto place = [&](std::shared_ptr<QTextDocument> doc) {
        const int h = int(doc->size().height());
        if (y > 0 && y + h > height) {
            ++page;
            y = 0;
        }
        flow.placed.push_back({doc, page, y, 0, h});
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

// ----- The contents ---------------------------------------------------------------------------------

// The contents: the first-start chapter first (a user who has just installed the program looks
// there), every window page with the page its sections start on, each title its windows show in
// their title bars below it, then the index; shared out over pages 1 to 3 in the largest type at
// which every page fits.
class Contents {
public:
    Contents(const Writer& w, const Texts& texts, const WindowTitles& titles, const Flow& flow) {
        const Anchors& anchors = flow.anchors;
        if (texts.firstStart)
            rows_.push_back(QStringLiteral("<tr><td><b>%1</b></td><td align=\"right\">%2</td><td></td></tr>")
                                .arg(PageLink(anchors.firstStartPage, Escape(texts.firstStart->title)), PageLink(anchors.firstStartPage)));
        for (const auto& [context, title] : titles.Pages()) {
            const int cont = anchors.SectionPage(context, kSectionNames[kPageSections]);
            const QString contText = cont >= 0 ? PageLink(cont) : QStringLiteral("―");
            const int page = WindowPage(context);
            rows_.push_back(QStringLiteral("<tr><td>%1</td><td align=\"right\">%2</td><td align=\"right\">%3</td></tr>")
                                .arg(PageLink(page, U(title).toHtmlEscaped()), PageLink(page), contText));
            for (const QString& bar : titles.Bars(context))
                rows_.push_back(QStringLiteral("<tr><td>　　%1</td><td align=\"right\">%2</td><td align=\"right\">%3</td></tr>")
                                    .arg(PageLink(page, bar.toHtmlEscaped()), PageLink(page), contText));
        }
        rows_.push_back(QStringLiteral("<tr><td><b>%1</b></td><td align=\"right\">%2</td><td></td></tr>")
                            .arg(PageLink(flow.firstIndexPage, QStringLiteral("索引")), PageLink(flow.firstIndexPage)));
        perPage_ = (rows_.size() + kPages - 1) / kPages;
        for (; points_ > 6; points_ -= 0.5) {
            bool fits = true;
            for (int index = kFirstContentsPage; index <= kPageOffset; ++index)
                fits = fits && w.Block(Page(index), points_)->size().height() <= w.body_.height();
            if (fits) break;
        }
    }

    void Draw(Writer& w, int index) const {
        auto doc = w.Block(Page(index), points_);
        w.Draw(*doc, w.body_.top());
    }

private:
    static constexpr int kPages = kPageOffset;

    QString Page(int index) const {
        QString html = QStringLiteral("<h1>目次%1</h1>").arg(index == kFirstContentsPage ? QString() : QStringLiteral("（続き）"));
        html += QStringLiteral("<table width=\"100%\" cellspacing=0 cellpadding=2>"
                               "<tr><th align=\"left\">画面・章</th><th align=\"right\">ページ</th><th align=\"right\">項目・手順・メッセージ</th></tr>");
        for (std::size_t r = (index - kFirstContentsPage) * perPage_; r < rows_.size() && r < (index - kFirstContentsPage + 1) * perPage_; ++r)
            html += rows_[r];
        return html + QStringLiteral("</table>");
    }

    std::vector<QString> rows_;
    std::size_t perPage_ = 0;
    double points_ = 10;
};

// ----- The pages ------------------------------------------------------------------------------------

void DrawCover(Writer& w) {
    QFont heading(kFont);
    heading.setPointSize(24);
    w.Painter().setFont(heading);
    w.Painter().drawText(w.body_, Qt::AlignCenter | Qt::TextWordWrap, U(kManualTitle));
}

// A page of a number no window uses: the manual's heading alone.
void DrawUnusedPage(Writer& w) {
    QFont heading(kFont);
    heading.setPointSize(20);
    w.Painter().setFont(heading);
    w.Painter().drawText(w.body_, Qt::AlignTop | Qt::AlignLeft, U(kManualTitle));
}

// The text of a window's page below its heading: 目的 and 開き方, then where its other sections
// continue, each with its entries and their pages.
QString WindowPageText(const ManualText& text, int context, const Anchors& anchors, const Inline& inl) {
    QString rest;
    for (int s = 0; s < kPageSections; ++s) {
        const ManualSection& section = text.sections[s];
        rest += QStringLiteral("<h3 style=\"margin-top:6px; margin-bottom:3px\">■ %1</h3>%2")
                    .arg(Escape(section.name), Paragraphs(section.lines, inl, text.file));
    }
    rest += QStringLiteral("<h3 style=\"margin-top:6px; margin-bottom:3px\">■ このあとの説明</h3>");
    for (std::size_t s = kPageSections; s < kSectionNames.size(); ++s) {
        const ManualSection& section = text.sections[s];
        QString names;
        for (const auto& [entry, page] : anchors.EntryPages(context)) {
            bool here = false;
            for (const ManualEntry& e : section.entries) here = here || e.name == entry;
            if (here) names += QStringLiteral("%1（%2）　").arg(inl(entry, text.file), PageLink(page));
        }
        const int at = anchors.SectionPage(context, section.name);
        rest += QStringLiteral("<p style=\"margin-top:2px; margin-bottom:4px\"><b>%1</b>　%2　%3</p>")
                    .arg(Escape(section.name), PageLink(at, QStringLiteral("%1ページ").arg(at + 1)),
                         names.isEmpty() ? QStringLiteral("（項目なし）") : names);
    }
    return rest;
}

// The pictures of a window side by side from y, in room, each captioned with its window's title;
// returns how tall they stand.
int DrawPictures(Writer& w, const std::vector<Picture>& list, int y, int room) {
    QPainter& p = w.Painter();
    const int n = int(list.size());
    const int cellWidth = (w.body_.width() - (n - 1) * 40) / n;
    QFont caption(kFont);
    caption.setPointSize(9);
    const int captionHeight = 60;
    int tallest = 0;
    for (int i = 0; i < n; ++i) {
        const QImage image(list[i].file);
        if (image.isNull()) continue;
        const QSize size = image.size().scaled(cellWidth, room - captionHeight, Qt::KeepAspectRatio);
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
    return tallest;
}

// The page of a window's help context: its title, its pictures, what it is for, how one gets there
// and where its sections continue.
void DrawWindowPage(Writer& w, int context, std::string_view title, const ManualText* text, const std::vector<Picture>* pictures,
                    const Anchors& anchors, const Inline& inl) {
    auto head = w.Block(QStringLiteral("<h1 style=\"margin-bottom:6px\">%1</h1>").arg(U(title).toHtmlEscaped()), 11);
    const QString rest = text ? WindowPageText(*text, context, anchors, inl) : QStringLiteral("<p>この画面の説明はまだありません。</p>");
    // The text at 10 points, smaller while it leaves less than a third of the page for the pictures.
    std::unique_ptr<QTextDocument> body;
    const int room = w.body_.height() - int(head->size().height());
    for (double points = 10; points >= 6.5; points -= 0.5) {
        body = w.Block(rest, points);
        if (!pictures || body->size().height() <= room * 2 / 3) break;
    }
    int y = w.body_.top();
    w.Draw(*head, y);
    y += int(head->size().height());
    const int pictureRoom = room - int(body->size().height()) - 40;
    if (pictures && pictureRoom > 200) y += DrawPictures(w, *pictures, y, pictureRoom) + 20;
    w.Draw(*body, y);
}

// Every page in order: the cover, the contents, the window pages, then the continuation and the
// index as laid out.
void DrawPages(Writer& w, const Texts& texts, const WindowTitles& titles, const Photographs& shots, const Flow& flow,
               const Contents& contents, const Inline& inl, int lastPage) {
    for (int index = 0; index <= lastPage; ++index) {
        w.NewPage(index);
        if (index == kCover) {
            DrawCover(w);
        } else if (index <= kPageOffset) {
            contents.Draw(w, index);
        } else if (index <= WindowPage(titles.LastContext())) {
            const int context = index - kPageOffset;
            const std::string_view* title = titles.Page(context);
            if (!title) {
                DrawUnusedPage(w);
                continue;
            }
            const auto text = texts.pages.find(context);
            const auto pictures = shots.pictures.find(context);
            DrawWindowPage(w, context, *title, text == texts.pages.end() ? nullptr : &text->second,
                           pictures == shots.pictures.end() ? nullptr : &pictures->second, flow.anchors, inl);
        } else {
            for (const Placed& pl : flow.placed)
                if (pl.page == index) w.Draw(*pl.doc, w.body_.top() + pl.top, pl.clipTop, pl.clipHeight);
        }
    }
}

// ----- The outline and the file -----------------------------------------------------------------

// A window page's entry in the outline: its title, and where another page has the same title, the
// window it is opened from, the first its 開き方 refers to (「出力項目の設定（カテゴリ検索）」), so
// that a reader tells the two apart.
QString OutlineTitle(int context, const WindowTitles& titles, const Texts& texts) {
    const QString title = U(*titles.Page(context));
    int sharing = 0;
    for (const auto& [other, otherTitle] : titles.Pages()) sharing += U(otherTitle) == title ? 1 : 0;
    const auto text = texts.pages.find(context);
    if (sharing < 2 || text == texts.pages.end()) return title;
    static const QRegularExpression reference(QStringLiteral("\\{\\{(\\d+)\\}\\}"));
    for (const std::string& line : text->second.Section(kSectionNames[1]).lines)
        if (const auto m = reference.match(U(line)); m.hasMatch())
            if (const std::string_view* from = titles.Page(m.captured(1).toInt()))
                return QStringLiteral("%1（%2）").arg(title, U(*from));
    return title;
}

// The outline a reader shows beside the pages: the contents, the first-start chapter, every window
// page under 画面, the sections of each under 項目・操作の手順・メッセージ, the index; by page.
std::vector<qv::pdf::OutlineEntry> Outline(const Texts& texts, const WindowTitles& titles, const Flow& flow, int firstContinuation) {
    std::vector<qv::pdf::OutlineEntry> outline;
    outline.push_back({QStringLiteral("目次"), kFirstContentsPage, {}});
    if (texts.firstStart) outline.push_back({U(texts.firstStart->title), flow.anchors.firstStartPage, {}});
    qv::pdf::OutlineEntry windows{QStringLiteral("画面"), WindowPage(titles.Pages().begin()->first), {}};
    qv::pdf::OutlineEntry sections{QStringLiteral("項目・操作の手順・メッセージ"), firstContinuation, {}};
    for (const auto& [context, title] : titles.Pages()) {
        const QString entry = OutlineTitle(context, titles, texts);
        windows.children.push_back({entry, WindowPage(context), {}});
        const auto r = flow.anchors.range.find(context);
        if (r != flow.anchors.range.end()) sections.children.push_back({entry, r->second.first, {}});
    }
    outline.push_back(std::move(windows));
    if (!sections.children.empty()) outline.push_back(std::move(sections));
    outline.push_back({QStringLiteral("索引"), flow.firstIndexPage, {}});
    std::sort(outline.begin(), outline.end(), [](const auto& a, const auto& b) { return a.page < b.page; });
    return outline;
}

// The written PDF with the outline, the links drawn as anchors made links to pages, and the
// manual's date.
void FinishPdf(const QString& file, const std::vector<qv::pdf::OutlineEntry>& outline) {
    QFile written(file);
    qv::pdf::PdfObjects objects;
    QString error;
    if (!written.open(QIODevice::ReadOnly) || !objects.Read(written.readAll()) || !qv::pdf::AddOutlineAndPageLinks(objects, outline, &error))
        throw std::runtime_error("the outline and the links could not be added: " + error.toStdString());
    DateTheDocument(objects, ManualDate());
    written.close();
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(objects.Write()) < 0 || !out.commit())
        throw std::runtime_error("cannot write " + file.toStdString());
}

// pages.tsv (each window page, its page and its sections' first and last page; the first-start
// chapter's) and entries.tsv beside it (each entry's page, the index's pages), for the tests.
void WritePlaces(const QString& pageMap, const Texts& texts, const WindowTitles& titles, const Flow& flow, int lastPage) {
    QFile map(pageMap);
    if (!map.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw std::runtime_error("cannot write " + pageMap.toStdString());
    QTextStream out(&map);
    for (const auto& [context, title] : titles.Pages()) {
        const auto r = flow.anchors.range.find(context);
        const bool laid = r != flow.anchors.range.end();
        out << context << '\t' << WindowPage(context) << '\t' << (laid ? r->second.first : -1) << '\t' << (laid ? r->second.second : -1)
            << '\n';
    }
    if (texts.firstStart)
        out << "first-start\t" << flow.anchors.firstStartPage << '\t' << flow.anchors.firstStartPage << '\t' << flow.lastTextPage << '\n';
    QFile entries(QFileInfo(map).dir().filePath(QStringLiteral("entries.tsv")));
    if (!entries.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw std::runtime_error("cannot write " + entries.fileName().toStdString());
    QTextStream e(&entries);
    e.setEncoding(QStringConverter::Utf8);
    for (const auto& [context, list] : flow.anchors.entryPages)
        for (const auto& [name, page] : list) e << "entry\t" << context << '\t' << page << '\t' << U(name) << '\n';
    e << "index\t" << flow.firstIndexPage << '\t' << lastPage << '\n';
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
    const Arguments args{QString::fromLocal8Bit(argv[1]), argv[2], argc >= 4 ? QString::fromLocal8Bit(argv[3]) : QString(),
                         argc >= 5 ? QString::fromLocal8Bit(argv[4]) : QString(), argc >= 6 ? fs::path(argv[5]) : fs::path()};
    try {
        const Texts texts = ReadTexts(args.texts, args.shots);
        const Photographs shots = ReadPhotographs(args.shots);
        const WindowTitles titles(shots, texts.pages, args.sources);

        QPdfWriter pdf(args.output);
        pdf.setTitle(U(kManualTitle));
        pdf.setCreator(QStringLiteral("Quvarn215"));
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setResolution(300);
        QPainter painter(&pdf);
        if (!painter.isActive()) throw std::runtime_error("cannot write " + args.output.toStdString());
        Writer w(pdf, painter);
        const Inline inl(titles);

        // The continuation and the index first: the window pages and the contents name their pages.
        const int firstContinuation = WindowPage(titles.LastContext()) + 1;
        Flow flow;
        LayOutContinuation(w, ContinuationBlocks(texts, inl), firstContinuation, flow);
        const Terms terms = IndexTerms(texts, titles, flow.anchors, inl);
        LayOutIndex(w, IndexOrder(terms, args.texts), flow);
        const int lastPage = flow.LastPage(firstContinuation);
        const Contents contents(w, texts, titles, flow);

        DrawPages(w, texts, titles, shots, flow, contents, inl, lastPage);
        if (!painter.end()) throw std::runtime_error("cannot write " + args.output.toStdString());
        FinishPdf(args.output, Outline(texts, titles, flow, firstContinuation));
        if (!args.pageMap.isEmpty()) WritePlaces(args.pageMap, texts, titles, flow, lastPage);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "WriteManual: %s\n", e.what());
        return 1;
    }
    return 0;
}
