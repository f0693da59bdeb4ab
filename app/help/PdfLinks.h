// The objects of a PDF as QPdfWriter writes it (one cross-reference table, each object at the
// offset the table gives), enough to go from page to page: the manual's writer turns the links it
// drew into links to its pages and adds the outline, and the manual's viewer reads the links back,
// which the PDF library of Qt 6.4 keeps to itself.
#pragma once

#include <QByteArray>
#include <QList>
#include <QRectF>
#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace qv::pdf {

class PdfObjects {
public:
    // Reads a file's bytes; false when they are not such a PDF (no table, an offset astray).
    bool Read(const QByteArray& file);
    // The file again: the objects in their order, the changed ones and the added ones in their new
    // form, a new table and trailer.
    QByteArray Write() const;

    // The text of object number between "N 0 obj" and "endobj" (of a stream, its dictionary);
    // empty when there is none.
    QByteArray Object(int number) const;
    void Set(int number, const QByteArray& text);
    // A new object's number.
    int Add(const QByteArray& text);
    int Root() const { return root_; }
    // The document information dictionary's object; -1 when the file has none.
    int Info() const { return info_; }
    // The page objects in the order of the pages.
    std::vector<int> Pages() const;

private:
    QByteArray head_;
    std::map<int, QByteArray> raw_;      // as read: "N 0 obj ... endobj" and what follows up to the next
    std::map<int, QByteArray> changed_;  // the text of changed and added objects
    std::vector<int> order_;
    int root_ = -1;
    int info_ = -1;
    int next_ = 1;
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
// The links to pages that each page holds (one list per page); empty when the file cannot be read.
std::vector<std::vector<PageLink>> ReadPageLinks(const QByteArray& file);

// An entry of an outline: its title, the page it opens (0-based) and its entries below it.
struct OutlineEntry {
    QString title;
    int page = 0;
    std::vector<OutlineEntry> children;
};
// Gives the document the outline (shown when the document opens) and turns every link whose
// address is "#page=N" (N counted from 1, as a reader counts) into a link to that page; false
// when a link names a page the document lacks or the file cannot be read.
bool AddOutlineAndPageLinks(PdfObjects& pdf, const std::vector<OutlineEntry>& outline, QString* error = nullptr);

}  // namespace qv::pdf
