// The manual's viewer finds its way as a reader does: the outline beside the pages, a click on a
// link to a page, and a search that shows each match marked where it stands. Over a small PDF made
// here as the manual's writer makes its own (QPdfWriter, its links made links to pages): a word on
// an otherwise blank page shows whether the mark lies on the word. The page comes first, the links
// and the outline after it, all of them from the file the viewer checked.
#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPdfSearchModel>
#include <QPdfView>
#include <QPdfWriter>
#include <QTextDocument>
#include <QToolButton>
#include <QTreeView>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "app/help/ManualViewer.h"
#include "app/help/PdfLinks.h"
#include "platform/FileOpen.h"
#include "platform/testing/TempDir.h"
#include "tests/app/LargeManual.h"
#include "tests/app/WaitFor.h"

namespace qv {
namespace {

const QString kWord = QString::fromUtf8("目印");
const QString kLinkText = QString::fromUtf8("3ページへ");

// Three pages: a link to the third on the first, the word alone on the second (low) and on the
// third (high); an outline of two entries.
std::string MakeFixture(const std::filesystem::path& folder) {
    const QString file = QString::fromStdString((folder / "fixture.pdf").string());
    {
        QPdfWriter writer(file);
        writer.setResolution(72);
        writer.setTitle(QStringLiteral("fixture"));
        QPainter p(&writer);
        QFont font(QStringLiteral("IPAGothic"));
        font.setPointSize(20);
        QTextDocument doc;
        doc.documentLayout()->setPaintDevice(&writer);
        doc.setDefaultFont(font);
        doc.setHtml(QStringLiteral("<p><a href=\"#page=3\">%1</a></p>").arg(kLinkText));
        p.translate(80, 120);
        doc.drawContents(&p);
        p.resetTransform();
        p.setFont(font);
        writer.newPage();
        p.drawText(QPointF(300, 620), kWord);
        writer.newPage();
        p.drawText(QPointF(90, 160), kWord);
        p.end();
    }
    QFile in(file);
    EXPECT_TRUE(in.open(QIODevice::ReadOnly));
    pdf::PdfObjects objects;
    EXPECT_TRUE(objects.Read(in.readAll()));
    in.close();
    EXPECT_TRUE(pdf::AddOutlineAndPageLinks(objects, {{QStringLiteral("はじめ"), 0, {}}, {QStringLiteral("最後"), 2, {}}}));
    QFile out(file);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(objects.Write());
    return file.toStdString();
}

void Settle() {
    for (int i = 0; i < 20; ++i) QApplication::processEvents();
}

void Click(QWidget* w, const QPoint& at) {
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QApplication::sendEvent(w, &release);
    Settle();
}

// The dark pixels (print) within area of the view as it shows now; waiting, until there are some
// (the pages are drawn in the background).
int DarkPixels(TManualViewer& v, const QRectF& area, bool wait = true) {
    int dark = 0;
    for (int attempt = 0; attempt < (wait ? 100 : 1) && dark == 0; ++attempt) {
        Settle();
        const QImage shown = v.pdfView->viewport()->grab().toImage();
        const QRect r = area.toAlignedRect().intersected(shown.rect());
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (qGray(shown.pixel(x, y)) < 90) ++dark;
        if (dark == 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return dark;
}

// The links of the fixture, read back (the writer cuts a text where its script changes: one link
// for each part).
void ExpectFixtureLinks(const TManualViewer& v) {
    ASSERT_EQ(v.Links().size(), 3u);
    ASSERT_FALSE(v.Links()[0].empty());
    for (const pdf::PageLink& link : v.Links()[0]) EXPECT_EQ(link.target, 2);
    EXPECT_TRUE(v.Links()[1].empty());
}

// Shown and drawn; true once the links have come.
bool ShowUntilLinked(TManualViewer& v) {
    v.show();
    return testing_support::WaitFor([&] { return !v.Links().empty(); }, 20000);
}

class ManualViewerWay : public ::testing::Test {
protected:
    void SetUp() override {
        file = MakeFixture(tmp.path());
        v.SetManual(file);
        ASSERT_EQ(v.LoadFile(file), QPdfDocument::Error::None);
        ASSERT_TRUE(ShowUntilLinked(v));
        // Placed, then lower than the second page's word stands below the top of its page.
        Settle();
        v.resize(760, 420);
        Settle();
    }
    TempDir tmp;
    std::string file;
    TManualViewer v;
};

TEST_F(ManualViewerWay, TheOutlineAndALinkGoToTheirPages) {
    ASSERT_TRUE(v.tvOutline->isVisible()) << "the outline beside the pages";
    QAbstractItemModel* outline = v.tvOutline->model();
    ASSERT_EQ(outline->rowCount(), 2);
    v.tvOutline->clicked(outline->index(1, 0));
    Settle();
    EXPECT_EQ(v.Page(), 2) << "the outline's second entry";
    v.tvOutline->clicked(outline->index(0, 0));
    Settle();
    EXPECT_EQ(v.Page(), 0);

    ExpectFixtureLinks(v);
    // Where the link's text stands, as the document's own text search finds it.
    QPdfSearchModel search;
    search.setDocument(v.document);
    search.setSearchString(kLinkText);
    const QList<QPdfLink> found = search.resultsOnPage(0);
    ASSERT_EQ(found.size(), 1);
    const QRectF text = v.ViewArea(0, found[0].rectangles().value(0));
    ASSERT_FALSE(text.isEmpty());
    Click(v.pdfView->viewport(), text.center().toPoint() + QPoint(0, int(text.height()) * 3));
    EXPECT_EQ(v.Page(), 0) << "a click beside the link stays";
    Click(v.pdfView->viewport(), text.center().toPoint());
    EXPECT_EQ(v.Page(), 2) << "a click on the link";
}

// Find shows the page of the match with the match marked on it, the first one found by Enter as
// each next one; the next search the next match.
TEST_F(ManualViewerWay, TheSearchShowsAndMarksEachMatch) {
    v.SetPage(0);
    Settle();
    v.edtFind->setText(kWord);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(v.edtFind, &enter);
    Settle();
    for (const int expected : {1, 2, 1}) {
        EXPECT_EQ(v.LastMatch().page, expected);
        EXPECT_EQ(v.Page(), expected);
        const QRectF mark = v.MarkedArea();
        ASSERT_FALSE(mark.isEmpty());
        EXPECT_TRUE(QRectF(v.pdfView->viewport()->rect()).contains(mark)) << "the match is in sight";
        EXPECT_GT(DarkPixels(v, mark), 20) << "the mark lies on the word";
        EXPECT_EQ(DarkPixels(v, mark.translated(0, mark.height() * 2), false), 0) << "below the word the page is blank";
        v.tbtnFindNext->click();
        Settle();
    }
    v.edtFind->setText(QStringLiteral("x"));
    EXPECT_TRUE(v.MarkedArea().isEmpty()) << "a new text takes the mark away";
}

// The page comes first: the links and the outline are not read on the window's thread as the file
// loads, and come after it from a thread of their own.
TEST(ManualViewerGuide, TheLinksAndTheOutlineComeAfterThePage) {
    TempDir tmp;
    const std::string file = MakeFixture(tmp.path());
    TManualViewer v;
    v.SetManual(file);
    ASSERT_EQ(v.LoadFile(file), QPdfDocument::Error::None);
    EXPECT_TRUE(v.Links().empty()) << "read before the page is shown";
    EXPECT_EQ(v.tvOutline->model()->rowCount(), 0) << "read before the page is shown";
    ASSERT_TRUE(ShowUntilLinked(v));
    ExpectFixtureLinks(v);
    EXPECT_EQ(v.tvOutline->model()->rowCount(), 2);
    EXPECT_TRUE(v.tvOutline->isVisible());
}

// Opens as the system does, then puts a named pipe where the file opened was, as a program of the
// user that swaps the names to and fro would; the pipe's other end is opened and closed again and
// again, so that a reader waiting in its open is let go.
class SwappedForAPipe final : public FileOpener {
public:
    SwappedForAPipe(std::filesystem::path file, std::filesystem::path pipe)
        : file_(std::move(file)), pipe_(std::move(pipe)), previous_(FileOpener::Install(this)) {
        freer_ = std::thread([this] {
            while (!done_) {
                const int writer = ::open(file_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (writer >= 0) ::close(writer);
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    }
    ~SwappedForAPipe() override {
        FileOpener::Install(previous_);
        done_ = true;
        freer_.join();
    }
    int Open(const std::filesystem::path& file, int flags, mode_t mode) override {
        const int fd = FileOpener::System().Open(file, flags, mode);
        if (fd >= 0 && file == file_) std::filesystem::rename(pipe_, file_);
        return fd;
    }

private:
    std::filesystem::path file_, pipe_;
    FileOpener* previous_;
    std::atomic<bool> done_{false};
    std::thread freer_;
};

// The file checked is the one read, links and all: a pipe put in its place under the same name
// afterwards is never opened.
TEST(ManualViewerGuide, EverythingIsReadFromTheFileChecked) {
    TempDir tmp;
    const std::string file = MakeFixture(tmp.path());
    const std::filesystem::path pipe = tmp.path() / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    TManualViewer v;
    {
        SwappedForAPipe swapped(file, pipe);
        v.SetManual(file);
        ASSERT_EQ(v.LoadFile(file), QPdfDocument::Error::None);
        ASSERT_TRUE(ShowUntilLinked(v)) << "the links were looked for in the pipe";
    }
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the name was not swapped";
    ExpectFixtureLinks(v);
    EXPECT_EQ(v.PageCount(), 3);
}

// Opens another file when asked for one: a name swapped between its look and its open.
class OpensInstead final : public FileOpener {
public:
    OpensInstead(std::filesystem::path asked, std::filesystem::path opened)
        : asked_(std::move(asked)), opened_(std::move(opened)), previous_(FileOpener::Install(this)) {}
    ~OpensInstead() override { FileOpener::Install(previous_); }
    int Open(const std::filesystem::path& file, int flags, mode_t mode) override {
        return FileOpener::System().Open(file == asked_ ? opened_ : file, flags, mode);
    }

private:
    std::filesystem::path asked_, opened_;
    FileOpener* previous_;
};

// The window opens the manual it is told of and no other file: the manual by a name of its own (a
// link) is the manual; a copy of it, another PDF (a tree no manual has), a named pipe and a file
// that is not there are refused before the document reads anything of them, as is the manual's
// name when what it opens is another file. The manual stays shown.
TEST(ManualViewerGuide, OnlyTheManualIsOpened) {
    TempDir tmp;
    const std::filesystem::path manual = MakeFixture(tmp.path());
    const std::filesystem::path copy = tmp.path() / "copy.pdf";
    std::filesystem::copy_file(manual, copy);
    const std::filesystem::path link = tmp.path() / "link.pdf";
    std::filesystem::create_symlink(manual, link);
    const std::filesystem::path pipe = tmp.path() / "pipe.pdf";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::filesystem::path deep = WritePdf(tmp.path() / "deep.pdf", DeepPageTree(20000));
    enum Outcome { Loaded, NotTheManual, Missing };
    const struct {
        const char* what;
        std::filesystem::path file;
        Outcome outcome;
        std::filesystem::path opened;  // what the open gives instead (empty: the file)
    } cases[] = {
        {"the manual", manual, Loaded, {}},
        {"a copy of it", copy, NotTheManual, {}},
        {"another PDF", deep, NotTheManual, {}},
        {"a named pipe", pipe, NotTheManual, {}},
        {"nothing there", tmp.path() / "none.pdf", Missing, {}},
        {"its name, opening a copy", manual, NotTheManual, copy},
        {"a link to it", link, Loaded, {}},
    };
    TManualViewer v;
    v.SetManual(manual);
    ASSERT_EQ(v.LoadFile(manual), QPdfDocument::Error::None);
    int reads = 0;
    QObject::connect(v.document, &QPdfDocument::statusChanged, [&](QPdfDocument::Status status) {
        reads += status == QPdfDocument::Status::Loading;
    });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<OpensInstead> instead;
        if (!c.opened.empty()) instead.emplace(c.file, c.opened);
        const int before = reads;
        const TManualViewer::LoadResult got = v.LoadFile(c.file);
        EXPECT_EQ(got.notTheManual, c.outcome == NotTheManual);
        EXPECT_EQ(got.Loaded(), c.outcome == Loaded);
        if (c.outcome == Missing) {
            EXPECT_EQ(got.error, QPdfDocument::Error::FileNotFound);
        }
        if (c.outcome == Loaded) continue;
        EXPECT_EQ(reads, before) << "the document read the file";
        EXPECT_EQ(v.PageCount(), 3) << "the manual is no longer shown";
    }
}

// A program of the user flips the name the viewer is asked for between the manual and a named pipe
// or a device, as fast as it can, while request after request loads it: the pipe and the device
// are never opened (the system tells every open of them), whichever name comes between the
// viewer's look and its open, and the manual still loads whenever the name names it. Both ways of
// putting a name in place: another file renamed over it, and a link renamed over it.
TEST(ManualViewerGuide, ANameFlippedToAPipeOrADeviceNeverGetsThemOpened) {
    TempDir tmp;
    const std::filesystem::path manual = MakeFixture(tmp.path());
    const std::filesystem::path pipe = tmp.path() / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    std::vector<std::filesystem::path> others{pipe};
    // A device of its own (the one /dev/zero is), so that no other program's opens are counted.
    const std::filesystem::path zero = tmp.path() / "zero";
    if (::mknod(zero.c_str(), S_IFCHR | 0600, ::makedev(1, 5)) == 0) others.push_back(zero);
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    for (const std::filesystem::path& other : others) ASSERT_GE(::inotify_add_watch(watch, other.c_str(), IN_OPEN), 0);
    const auto opensSeen = [watch] {
        int seen = 0;
        alignas(inotify_event) char events[4096];
        for (ssize_t n; (n = ::read(watch, events, sizeof events)) > 0;)
            for (ssize_t at = 0; at < n; at += ssize_t(sizeof(inotify_event) + reinterpret_cast<inotify_event*>(events + at)->len))
                seen += (reinterpret_cast<inotify_event*>(events + at)->mask & IN_OPEN) != 0;
        return seen;
    };
    // Older systems tell a place taken without opening anything (O_PATH) as an open too.
    ::close(::open(pipe.c_str(), O_PATH | O_CLOEXEC));
    if (opensSeen() > 0) GTEST_SKIP() << "the system tells a path taken as an open";
    const std::filesystem::path asked = tmp.path() / "Quvarn215.pdf";
    const std::filesystem::path staged = tmp.path() / "staged";
    enum class Way { File, Link };
    for (const Way way : {Way::File, Way::Link}) {
        SCOPED_TRACE(way == Way::File ? "files renamed over the name" : "links renamed over the name");
        std::atomic<bool> done{false};
        std::thread flipper([&] {
            for (std::size_t i = 0; !done; ++i) {
                // The manual every other time, else the pipe or the device in turn.
                const std::filesystem::path& to = i % 2 == 0 ? manual : others[(i / 2) % others.size()];
                std::error_code ignored;
                std::filesystem::remove(staged, ignored);
                const int made = way == Way::File ? ::link(to.c_str(), staged.c_str()) : ::symlink(to.c_str(), staged.c_str());
                if (made == 0) ::rename(staged.c_str(), asked.c_str());
            }
        });
        TManualViewer v;
        v.SetManual(manual);
        int loaded = 0;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (int request = 0; request < 300 && std::chrono::steady_clock::now() < until; ++request)
            loaded += v.LoadFile(asked.string()).Loaded();
        done = true;
        flipper.join();
        EXPECT_EQ(opensSeen(), 0) << "the pipe or the device was opened";
        EXPECT_GT(loaded, 0) << "the manual was never loaded";
    }
    ::close(watch);
}

// The viewer program's window follows the rules of the program's windows (installed as the
// viewer program starts): Tab goes through it as the screen reads, the outline on the left before
// the pages beside it, and back.
TEST(ManualViewerGuide, TabGoesFromTheOutlineToThePages) {
    PrepareManualViewerProgram(*qApp);
    TempDir tmp;
    const std::string file = MakeFixture(tmp.path());
    TManualViewer v;
    v.SetManual(file);
    ASSERT_EQ(v.LoadFile(file), QPdfDocument::Error::None);
    ASSERT_TRUE(ShowUntilLinked(v));
    ASSERT_TRUE(v.tvOutline->isVisible());
    v.activateWindow();
    ASSERT_TRUE(testing_support::WaitFor([&] { return v.isActiveWindow(); }));
    v.tvOutline->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(testing_support::WaitFor([&] { return v.tvOutline->hasFocus(); }));
    const auto press = [](Qt::Key key, Qt::KeyboardModifiers modifiers) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(QApplication::focusWidget(), &event);
        QWidget* now = QApplication::focusWidget();
        return now ? now->objectName().toStdString() : std::string("none");
    };
    EXPECT_EQ(press(Qt::Key_Tab, Qt::NoModifier), "pdfView");
    EXPECT_EQ(press(Qt::Key_Backtab, Qt::ShiftModifier), "tvOutline");
}

// Appends to a PDF an update, as an incremental save writes one, that leaves it its first page
// alone.
void AppendOnePageUpdate(const std::string& file) {
    QFile f(QString::fromStdString(file));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const QByteArray original = f.readAll();
    pdf::PdfObjects objects;
    ASSERT_TRUE(objects.Read(original));
    const std::vector<int> pages = objects.Pages(objects.Object(objects.Root()));
    ASSERT_FALSE(pages.empty());
    const qsizetype mark = original.lastIndexOf("startxref");
    ASSERT_GE(mark, 0);
    const QByteArray previousTable = original.mid(mark + 9).trimmed().split('\n').value(0).trimmed();
    const QByteArray tree = QByteArray::number(objects.Add({}));
    const QByteArray root = QByteArray::number(tree.toInt() + 1);
    const auto entry = [](qint64 offset) { return QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n"; };
    QByteArray update = "\n";
    const qint64 treeAt = original.size() + update.size();
    update += tree + " 0 obj\n<< /Type /Pages /Kids [" + QByteArray::number(pages.front()) + " 0 R] /Count 1 >>\nendobj\n";
    const qint64 rootAt = original.size() + update.size();
    update += root + " 0 obj\n<< /Type /Catalog /Pages " + tree + " 0 R >>\nendobj\n";
    const qint64 tableAt = original.size() + update.size();
    update += "xref\n0 1\n0000000000 65535 f \n" + tree + " 2\n" + entry(treeAt) + entry(rootAt) + "trailer\n<< /Size " +
              QByteArray::number(root.toInt() + 1) + " /Root " + root + " 0 R /Prev " + previousTable + " >>\nstartxref\n" +
              QByteArray::number(tableAt) + "\n%%EOF\n";
    ASSERT_EQ(f.write(update), update.size());
}

// The file is read as it was checked, within the bound on its size: what is added to it once it
// is checked (here an update that would leave it one page) is read neither by the document nor
// for the links.
TEST(ManualViewerGuide, WhatIsAddedToTheFileOnceItIsCheckedIsNotRead) {
    TempDir tmp;
    const std::string file = MakeFixture(tmp.path());
    TManualViewer v;
    bool grown = false;
    QObject::connect(v.document, &QPdfDocument::statusChanged, [&](QPdfDocument::Status status) {
        // The document begins to read: the file has been checked by then.
        if (status != QPdfDocument::Status::Loading || grown) return;
        grown = true;
        AppendOnePageUpdate(file);
    });
    v.SetManual(file);
    ASSERT_EQ(v.LoadFile(file), QPdfDocument::Error::None);
    ASSERT_TRUE(grown);
    EXPECT_EQ(v.PageCount(), 3);
    ASSERT_TRUE(ShowUntilLinked(v));
    ExpectFixtureLinks(v);
    QPdfDocument updated;
    ASSERT_EQ(updated.load(QString::fromStdString(file)), QPdfDocument::Error::None);
    EXPECT_EQ(updated.pageCount(), 1) << "the update leaves one page";
}

// What the page tree shows before the PDF library reads the file, and whether it is a manual's:
// read whole through the table, within the bounds on pages, nodes, told counts and levels.
TEST(ManualPageTree, OnlyATreeAManualCanHaveIsTaken) {
    using pdf::PageTreeFault;
    TempDir tmp;
    const auto objects = [](std::vector<std::string> o) { return o; };
    // The pages under one node that tells count of them (empty: tells none).
    const auto telling = [](int pages, const std::string& count) {
        std::vector<std::string> o = FlatPageTree(pages);
        o[1] = o[1].substr(0, o[1].find("/Count")) + (count.empty() ? "" : "/Count " + count) + " >>";
        return o;
    };
    const auto emptyNodes = [](int nodes) {
        std::string kids;
        for (int i = 0; i < nodes; ++i) kids += std::to_string(i + 3) + " 0 R ";
        std::vector<std::string> o{"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [" + kids + "] >>"};
        for (int i = 0; i < nodes; ++i) o.push_back("<< /Type /Pages /Kids [] /Count 0 >>");
        return o;
    };
    const auto untypedChain = [](int depth) {
        std::vector<std::string> o = DeepPageTree(depth);
        for (int i = 1; i <= depth; ++i) o[std::size_t(i)] = "<< /Kids [" + std::to_string(i + 2) + " 0 R] >>";
        return o;
    };
    const std::string padding(std::size_t(pdf::PdfObjects::kMaxObjectBytes) + 100, ' ');
    const struct {
        const char* what;
        std::vector<std::string> objects;  // empty: the file below
        PageTreeFault fault;
        bool inStreams = false;
        std::string file = {};
    } cases[] = {
        {"the pages under one node", FlatPageTree(pdf::kMostManualPages), PageTreeFault::None},
        {"a page more", FlatPageTree(pdf::kMostManualPages + 1), PageTreeFault::TooManyPages},
        {"a page more, their count untold", telling(pdf::kMostManualPages + 1, ""), PageTreeFault::TooManyPages},
        {"a node that tells more pages than it holds", telling(2, "1000000"), PageTreeFault::TooManyPages},
        {"a node that tells a count no number holds", telling(2, "99999999999"), PageTreeFault::TooManyPages},
        {"nodes past the bound, no page among them", emptyNodes(pdf::kMostManualNodes), PageTreeFault::TooManyPages},
        {"a page at the deepest level", DeepPageTree(pdf::kMostManualDepth), PageTreeFault::None},
        {"a level deeper", DeepPageTree(pdf::kMostManualDepth + 1), PageTreeFault::TooDeep},
        {"20,000 levels", DeepPageTree(20000), PageTreeFault::TooDeep},
        {"nodes of no type, with kids, a level deeper", untypedChain(pdf::kMostManualDepth + 1), PageTreeFault::TooDeep},
        {"a node named again", objects({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [2 0 R 3 0 R] /Count 1 >>",
                                        "<< /Type /Page /Parent 2 0 R >>"}),
         PageTreeFault::None},
        {"a node the table does not place", objects({"<< /Type /Catalog /Pages 2 0 R >>",
                                                     "<< /Type /Pages /Kids [3 0 R 9 0 R] /Count 2 >>",
                                                     "<< /Type /Page /Parent 2 0 R >>"}),
         PageTreeFault::Unreadable},
        {"a node past the bound of an object's bytes",
         objects({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [" + padding + "3 0 R] /Count 1 >>",
                  "<< /Type /Page /Parent 2 0 R >>"}),
         PageTreeFault::Unreadable},
        {"its kids past the bound of an object's bytes",
         objects({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids 4 0 R /Count 1 >>",
                  "<< /Type /Page /Parent 2 0 R >>", "[" + padding + "3 0 R]"}),
         PageTreeFault::Unreadable},
        {"its objects in object streams", FlatPageTree(3), PageTreeFault::Unreadable, true},
        {"no table", {}, PageTreeFault::Unreadable, false, "%PDF-1.4\nnot really a pdf"},
        {"as the manual's writer writes it", {}, PageTreeFault::None, false, "fixture"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::filesystem::path file = c.file == "fixture" ? std::filesystem::path(MakeFixture(tmp.path()))
                                           : c.objects.empty() ? tmp.WriteFile("tree.pdf", c.file)
                                                               : WritePdf(tmp.path() / "tree.pdf", c.objects, c.inStreams);
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        const auto source = std::make_shared<pdf::PdfFile>(fd, qint64(std::filesystem::file_size(file)));
        EXPECT_EQ(pdf::JudgePageTree(pdf::PageTreeOf(source)), c.fault);
    }
}

// A help request while the window stands behind another brings it to the front: raised and
// activated where the window system lets a program do so, shown anew where it does not (Wayland);
// a window in front already is not shown anew. The page asked for is shown either way.
TEST(ManualViewerGuide, ARequestBringsTheWindowToTheFront) {
    const struct {
        const char* platform;
        ComeForward way;
    } platforms[] = {{"wayland", ComeForward::ShowAnew},
                     {"wayland-egl", ComeForward::ShowAnew},
                     {"xcb", ComeForward::RaiseAndActivate},
                     {"offscreen", ComeForward::RaiseAndActivate}};
    for (const auto& p : platforms) EXPECT_EQ(HowToComeForward(QString::fromLatin1(p.platform)), p.way) << p.platform;

    class Shows final : public QObject {
    public:
        int shown = 0, hidden = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            shown += event->type() == QEvent::Show;
            hidden += event->type() == QEvent::Hide;
            return false;
        }
    };
    TempDir tmp;
    const std::string file = MakeFixture(tmp.path());
    for (const ComeForward way : {ComeForward::RaiseAndActivate, ComeForward::ShowAnew}) {
        SCOPED_TRACE(way == ComeForward::ShowAnew ? "shown anew" : "raised");
        TManualViewer v(nullptr, way);
        Shows shows;
        v.installEventFilter(&shows);
        v.SetManual(file);
        ASSERT_EQ(v.LoadFile(file), QPdfDocument::Error::None);
        v.ShowPage(0);
        ASSERT_TRUE(testing_support::WaitFor([&] { return v.isActiveWindow(); }));
        QWidget inFront;
        inFront.show();
        inFront.activateWindow();
        ASSERT_TRUE(testing_support::WaitFor([&] { return inFront.isActiveWindow(); }));

        v.ShowPage(2);
        EXPECT_TRUE(testing_support::WaitFor([&] { return v.isActiveWindow(); })) << "left behind";
        EXPECT_EQ(shows.hidden, way == ComeForward::ShowAnew ? 1 : 0);
        EXPECT_EQ(shows.shown, way == ComeForward::ShowAnew ? 2 : 1);
        EXPECT_TRUE(v.isVisible());
        EXPECT_TRUE(testing_support::WaitFor([&] { return v.Page() == 2; }));

        v.ShowPage(1);
        EXPECT_EQ(shows.shown, way == ComeForward::ShowAnew ? 2 : 1) << "in front already";
        EXPECT_TRUE(testing_support::WaitFor([&] { return v.Page() == 1; }));
    }
}

// The viewer program's window tells a screen reader that it is a window (a frame), as the
// program's own windows do, not a pane inside one.
TEST(ManualViewerGuide, TheViewersWindowIsAWindowToAScreenReader) {
    PrepareManualViewerProgram(*qApp);
    TManualViewer v;
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&v)->role(), QAccessible::Window);
}

}  // namespace
}  // namespace qv
