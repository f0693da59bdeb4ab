// The manual's links and outline as the viewer reads them from whatever file a program of the user
// names: through the file's descriptor, the page tree's shape first (whether it is a manual's), then
// the table, the page tree, each page's links and the outline. Whatever the bytes, the walk of the
// shape stops a step past its bounds and a tree taken is within them, every link goes to a page of
// the document, every entry of the outline to a page of it or none, and the outline, walked as the
// window walks it into its tree, stays within the reader's bounds.
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <QTextDocument>

#include <fcntl.h>

#include "app/help/PdfLinks.h"
#include "fuzz/FuzzTarget.h"
#include "tests/app/LargeManual.h"

namespace fs = std::filesystem;
namespace pdf = qv::pdf;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path file = qv::fuzz::PutFile("manual.pdf", qv::fuzz::Bytes(data, size));
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    const auto source = std::make_shared<pdf::PdfFile>(fd, qint64(size));
    const pdf::PageTreeFacts tree = pdf::PageTreeOf(source);
    if (tree.pages > pdf::kMostManualPages + 1 || tree.nodes > 2 * pdf::kMostManualNodes + 1 ||
        tree.depth > pdf::kMostManualDepth + 1)
        std::abort();
    if (pdf::JudgePageTree(tree) == pdf::PageTreeFault::None &&
        (!tree.readable || tree.pages > pdf::kMostManualPages || tree.depth > pdf::kMostManualDepth ||
         tree.mostTold > pdf::kMostManualPages))
        std::abort();
    const pdf::PdfGuide guide = pdf::ReadGuide(source);
    const int pages = int(guide.links.size());
    for (const auto& links : guide.links)
        for (const pdf::PageLink& link : links)
            if (link.target < 0 || link.target >= pages) std::abort();
    int entries = 0;
    std::vector<std::pair<const std::vector<pdf::OutlineEntry>*, int>> todo{{&guide.outline, 1}};
    while (!todo.empty()) {
        const auto [level, depth] = todo.back();
        todo.pop_back();
        if (depth > pdf::PdfObjects::kMaxDepth) std::abort();
        for (const pdf::OutlineEntry& entry : *level) {
            if (++entries > pdf::PdfObjects::kMaxNodes || entry.page < -1 || entry.page >= pages) std::abort();
            if (!entry.children.empty()) todo.emplace_back(&entry.children, depth + 1);
        }
    }
    return 0;
}

namespace {

QByteArray N(int n) { return QByteArray::number(n); }

// Three pages as the manual's writer makes its own: a link on the first to the third, turned into
// a link to that page, and an outline of two entries, one with an entry below it.
QByteArray Written() {
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&out);
        writer.setResolution(72);
        QPainter p(&writer);
        QTextDocument doc;
        doc.documentLayout()->setPaintDevice(&writer);
        doc.setHtml(QStringLiteral("<p><a href=\"#page=3\">3ページへ</a></p>"));
        p.translate(80, 120);
        doc.drawContents(&p);
        p.resetTransform();
        writer.newPage();
        p.drawText(QPointF(300, 620), QStringLiteral("目印"));
        writer.newPage();
        p.end();
    }
    pdf::PdfObjects objects;
    if (!objects.Read(out.data()) ||
        !pdf::AddOutlineAndPageLinks(objects, {{QStringLiteral("はじめ"), 0, {{QStringLiteral("下"), 1, {}}}},
                                               {QStringLiteral("最後"), 2, {}}}))
        std::abort();
    return objects.Write();
}

// The written file with its page tree and its outline each under a chain of depth nodes, each the
// only one below the one above (a reader that followed such a chain by recursion would run out of
// stack; one without a bound on depth would walk all of it), or, with depth 0, with a page-tree
// node and an outline entry that name themselves again.
QByteArray Reshaped(const QByteArray& written, int depth) {
    pdf::PdfObjects objects;
    if (!objects.Read(written)) std::abort();
    QByteArray catalog = objects.Object(objects.Root());
    const int tree = pdf::Reference(catalog, "Pages");
    const int outlines = pdf::Reference(catalog, "Outlines");
    int pagesTop = tree, outlineTop = -1;
    if (depth == 0) {
        pagesTop = objects.Add({});
        objects.Set(pagesTop, "<< /Type /Pages /Kids [" + N(pagesTop) + " 0 R " + N(tree) + " 0 R] /Count 3 >>");
        outlineTop = objects.Add({});
        objects.Set(outlineTop, "<< /Title (again) /First " + N(outlineTop) + " 0 R /Next " + N(outlineTop) + " 0 R >>");
    }
    for (int i = 0; i < depth; ++i) {
        pagesTop = objects.Add("<< /Type /Pages /Kids [" + N(pagesTop) + " 0 R] /Count 3 >>");
        outlineTop = objects.Add("<< /Title (deep)" + (outlineTop < 0 ? QByteArray() : " /First " + N(outlineTop) + " 0 R") + " >>");
    }
    catalog.replace("/Pages " + N(tree) + " 0 R", "/Pages " + N(pagesTop) + " 0 R");
    catalog.replace("/Outlines " + N(outlines) + " 0 R", "/Outlines " + N(objects.Add("<< /Type /Outlines /First " + N(outlineTop) + " 0 R >>")) + " 0 R");
    objects.Set(objects.Root(), catalog);
    return objects.Write();
}

}  // namespace

void qv::fuzz::WriteSeeds(const fs::path& folder) {
    StartQt();
    const QByteArray written = Written();
    const auto seed = [&folder](const char* name, const QByteArray& bytes) {
        WriteSeed(folder, name, std::string_view(bytes.constData(), std::size_t(bytes.size())));
    };
    seed("written.pdf", written);
    seed("named-again.pdf", Reshaped(written, 0));
    seed("deep-20000.pdf", Reshaped(written, 20000));
    // Trees just past the bounds of a manual's, as the viewer refuses them: a level deeper, a page
    // more, and the pages in object streams, which the reader does not read.
    seed("deep-past-the-bound.pdf", Reshaped(written, pdf::kMostManualDepth));
    WritePdf(folder / "pages-past-the-bound.pdf", FlatPageTree(pdf::kMostManualPages + 1));
    WritePdf(folder / "object-streams.pdf", FlatPageTree(3), true);
}
