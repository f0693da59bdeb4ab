// The objects of a PDF as QPdfWriter writes it (one cross-reference table, each object at the
// offset the table gives), enough to go from page to page: the manual's writer turns the links it
// drew into links to its pages and adds the outline, and the manual's viewer reads the links and
// the outline back, which the PDF library of Qt 6.4 keeps to itself (its outline model also takes
// the better part of a second over the manual, on the window's thread).
//
// The viewer reads any file a program of the user names: it reads the table and then only the
// objects it follows, each within a bound, and walks the page tree and the outline without
// recursion, to a bounded depth.
#pragma once

#include <QByteArray>
#include <QList>
#include <QRectF>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace qv::pdf {

// Random access to the bytes of a file, so that a reader reads only what it looks at.
class PdfSource {
public:
    virtual ~PdfSource() = default;
    virtual qint64 Size() const = 0;
    // Up to length bytes from offset: fewer past the end, none on an error.
    virtual QByteArray Read(qint64 offset, qint64 length) const = 0;
};

// Bytes held whole (the manual's writer reads its own output so).
class PdfBytes final : public PdfSource {
public:
    explicit PdfBytes(QByteArray bytes) : bytes_(std::move(bytes)) {}
    qint64 Size() const override { return bytes_.size(); }
    QByteArray Read(qint64 offset, qint64 length) const override;

private:
    QByteArray bytes_;
};

// An open file read through its descriptor (owned; closed with the source), at offsets, never by
// its name again, and only up to size, the size it was checked at: what is added to it afterwards
// is never read. Stop, from any thread, makes every later read come back empty, so that a reader
// on another thread soon ends.
class PdfFile final : public PdfSource {
public:
    PdfFile(int fd, qint64 size);
    ~PdfFile() override;
    PdfFile(const PdfFile&) = delete;
    PdfFile& operator=(const PdfFile&) = delete;
    qint64 Size() const override { return size_; }
    QByteArray Read(qint64 offset, qint64 length) const override;
    // As Read, into data: the number of bytes read.
    qint64 ReadInto(char* data, qint64 offset, qint64 length) const;
    void Stop() { stopped_ = true; }

private:
    int fd_;
    qint64 size_ = 0;
    std::atomic<bool> stopped_{false};
};

class PdfObjects {
public:
    // What is read of a file that is not the writer's own: objects in the table, the bytes of one
    // object's dictionary, all bytes read, and the depth and the nodes of the page tree and the
    // outline walked. Far above the manual's (about ten thousand objects, a page tree one deep).
    static constexpr int kMaxObjects = 1 << 20;
    static constexpr qint64 kMaxObjectBytes = 1 << 20;
    static constexpr qint64 kMaxReadBytes = qint64(256) << 20;
    static constexpr int kMaxDepth = 256;
    static constexpr int kMaxNodes = 1 << 20;

    // Reads a file's bytes whole; false when they are not such a PDF (no table, an object not at
    // the offset the table gives).
    bool Read(const QByteArray& file);
    // Reads only the table of source; an object is read when asked for, from its offset. False
    // when there is no table to read.
    bool Open(std::shared_ptr<const PdfSource> source);
    // The file again: the objects in their order, the changed ones and the added ones in their new
    // form, a new table and trailer.
    QByteArray Write() const;

    // The text of object number between "N 0 obj" and "endobj" (of a stream, its dictionary);
    // empty when there is none or it cannot be read.
    QByteArray Object(int number) const;
    void Set(int number, const QByteArray& text);
    // A new object's number.
    int Add(const QByteArray& text);
    int Root() const { return root_; }
    // The document information dictionary's object; -1 when the file has none.
    int Info() const { return info_; }
    // The page objects in the order of the pages, of the page tree that catalog (the text of the
    // Root object) names: the tree walked to kMaxDepth, each node once, at most kMaxNodes of them.
    // Each page object's text goes to page, when given, in that order as it is read.
    std::vector<int> Pages(const QByteArray& catalog, const std::function<void(const QByteArray& page)>& page = {}) const;

private:
    // The bytes of object number as the table places them (up to the next object, or the table).
    QByteArray Raw(int number) const;
    qint64 EndOf(qint64 offset) const;
    QByteArray ReadBounded(qint64 offset, qint64 length) const;

    std::shared_ptr<const PdfSource> source_;
    std::vector<qint64> offsets_;  // by object number; -1 for none
    std::vector<qint64> starts_;   // the objects' offsets in order, the table's last
    std::map<int, QByteArray> changed_;  // the text of changed and added objects
    std::vector<int> order_;
    int root_ = -1;
    int info_ = -1;
    int next_ = 1;
    mutable qint64 readLeft_ = 0;
};

// The number N of "/key N 0 R" in a dictionary's text; -1 when the key has no reference.
int Reference(const QByteArray& dict, const QByteArray& key);
// The numbers of "/key [a b c …]"; empty when the key has no such array.
QList<double> Numbers(const QByteArray& dict, const QByteArray& key);
// A text as a PDF text string (UTF-16 with its byte-order mark, in hexadecimal).
QByteArray TextString(const QString& text);
// A destination: the top of the page object, the reader's zoom kept.
QByteArray PageDestination(int pageObject, double pageHeight);

// A link of a page to another page: its area in points from the page's top left, and the page it
// goes to (0-based).
struct PageLink {
    QRectF area;
    int target = -1;
};

// An entry of an outline: its title, the page it opens (0-based; -1 read back when it names no
// page of the document) and its entries below it.
struct OutlineEntry {
    QString title;
    int page = 0;
    std::vector<OutlineEntry> children;
};

// What a reader goes by besides the pages: the links to pages that each page holds (one list per
// page) and the outline, read back as AddOutlineAndPageLinks writes them. Empty when the file
// cannot be read; an outline deeper than kMaxDepth, or past kMaxNodes entries, is cut there.
struct PdfGuide {
    std::vector<std::vector<PageLink>> links;
    std::vector<OutlineEntry> outline;
};
PdfGuide ReadGuide(const PdfObjects& pdf);
PdfGuide ReadGuide(std::shared_ptr<const PdfSource> source);

// What the page tree of a file shows before the PDF library reads it (PageTreeOf), and whether it
// is the tree of a manual (JudgePageTree). The PDF library walks the tree by recursion and trusts the
// count a node tells: a tree a thousand levels deep holds it for good, a hundred thousand pages, or
// a node that tells a million, for many seconds, on the viewer's one thread. The manual's writer
// makes one node over all its pages (some three hundred).
//
// The rule: a manual's tree is read whole through the table (every node an object the table
// places), holds at most kMostManualPages pages in at most kMostManualNodes nodes, none of which
// tells a count above kMostManualPages, and its pages lie at most kMostManualDepth levels below its
// top. A node is a page unless it is of type Pages or has kids, as the library takes it.
inline constexpr int kMostManualPages = 10000;
inline constexpr int kMostManualNodes = 2 * kMostManualPages;
inline constexpr int kMostManualDepth = 64;

struct PageTreeFacts {
    bool readable = false;  // the table, the catalog and every node walked were read
    int pages = 0;          // pages counted; the walk stops past a bound, so more than it may be there
    int nodes = 0;          // nodes counted, pages among them
    int depth = 0;          // the deepest level met (the top's 0, a page below it 1)
    qint64 mostTold = 0;    // the largest count a node tells
};
// Walks the tree of source as far as the rule needs: no further than one step past any bound.
PageTreeFacts PageTreeOf(std::shared_ptr<const PdfSource> source);
enum class PageTreeFault { None, Unreadable, TooManyPages, TooDeep };
PageTreeFault JudgePageTree(const PageTreeFacts& facts);

// Gives the document the outline (shown when the document opens) and turns every link whose
// address is "#page=N" (N counted from 1, as a reader counts) into a link to that page; false
// when a link names a page the document lacks or the file cannot be read.
bool AddOutlineAndPageLinks(PdfObjects& pdf, const std::vector<OutlineEntry>& outline, QString* error = nullptr);

}  // namespace qv::pdf
