#include "app/help/PdfLinks.h"

#include <QRegularExpression>

#include <algorithm>
#include <functional>
#include <set>

namespace qv::pdf {

namespace {

const QRegularExpression& ReferenceList() {
    static const QRegularExpression re(QStringLiteral(R"((\d+)\s+(\d+)\s+R)"));
    return re;
}

std::vector<int> References(const QByteArray& text) {
    std::vector<int> refs;
    auto it = ReferenceList().globalMatch(QString::fromLatin1(text));
    while (it.hasNext()) refs.push_back(it.next().captured(1).toInt());
    return refs;
}

// The contents of "/key [ … ]" (no nested arrays), or of the array object it refers to.
QByteArray ArrayOf(const PdfObjects& pdf, const QByteArray& dict, const QByteArray& key) {
    const int ref = Reference(dict, key);
    if (ref >= 0) return pdf.Object(ref);
    const QRegularExpression re(QStringLiteral("/%1\\s*\\[([^\\]]*)\\]").arg(QString::fromLatin1(key)));
    const auto m = re.match(QString::fromLatin1(dict));
    return m.hasMatch() ? m.captured(1).toLatin1() : QByteArray();
}

double PageHeight(const QByteArray& page) {
    const QList<double> box = Numbers(page, "MediaBox");
    return box.size() == 4 ? box[3] - box[1] : 842.0;
}

QByteArray Number(double v) { return QByteArray::number(v, 'f', 2); }

}  // namespace

int Reference(const QByteArray& dict, const QByteArray& key) {
    const QRegularExpression re(QStringLiteral("/%1\\s+(\\d+)\\s+\\d+\\s+R").arg(QString::fromLatin1(key)));
    const auto m = re.match(QString::fromLatin1(dict));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

QList<double> Numbers(const QByteArray& dict, const QByteArray& key) {
    const QRegularExpression re(QStringLiteral("/%1\\s*\\[([^\\]]*)\\]").arg(QString::fromLatin1(key)));
    const auto m = re.match(QString::fromLatin1(dict));
    QList<double> numbers;
    if (!m.hasMatch()) return numbers;
    for (const QString& part : m.captured(1).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
        bool ok = false;
        const double v = part.toDouble(&ok);
        if (!ok) return {};
        numbers << v;
    }
    return numbers;
}

QByteArray TextString(const QString& text) {
    QByteArray utf16("\xFE\xFF", 2);
    for (const QChar c : text) {
        utf16 += char(c.unicode() >> 8);
        utf16 += char(c.unicode() & 0xFF);
    }
    return "<" + utf16.toHex().toUpper() + ">";
}

QByteArray PageDestination(int pageObject, double pageHeight) {
    return "[" + QByteArray::number(pageObject) + " 0 R /XYZ 0 " + Number(pageHeight) + " 0]";
}

bool PdfObjects::Read(const QByteArray& file) {
    *this = PdfObjects();
    const int start = file.lastIndexOf("startxref");
    if (start < 0) return false;
    bool ok = false;
    const qsizetype table = file.mid(start + 9, 24).trimmed().split('\n').value(0).trimmed().toLongLong(&ok);
    if (!ok || table <= 0 || table >= file.size() || !file.mid(table).startsWith("xref")) return false;
    // The table: subsections "first count", then an entry of 20 bytes per object.
    std::map<qsizetype, int> byOffset;
    qsizetype at = table + 4;
    auto skipBlanks = [&] {
        while (at < file.size() && std::isspace(static_cast<unsigned char>(file[at]))) ++at;
    };
    skipBlanks();
    static const QRegularExpression subsection(QStringLiteral(R"(^(\d+) (\d+)\s*$)"));
    while (at < file.size() && !file.mid(at).startsWith("trailer")) {
        const qsizetype eol = file.indexOf('\n', at);
        if (eol < 0) return false;
        const auto m = subsection.match(QString::fromLatin1(file.mid(at, eol - at)));
        if (!m.hasMatch()) return false;
        const int first = m.captured(1).toInt(), count = m.captured(2).toInt();
        at = eol + 1;
        for (int i = 0; i < count; ++i, at += 20) {
            const QByteArray entry = file.mid(at, 20);
            if (entry.size() < 18) return false;
            if (entry[17] == 'n') byOffset[entry.left(10).toLongLong()] = first + i;
            next_ = std::max(next_, first + i + 1);
        }
        skipBlanks();
    }
    const QByteArray trailer = file.mid(at, start - at);
    root_ = Reference(trailer, "Root");
    info_ = Reference(trailer, "Info");
    if (root_ < 0 || byOffset.empty()) return false;
    head_ = file.left(byOffset.begin()->first);
    for (auto it = byOffset.begin(); it != byOffset.end(); ++it) {
        const auto following = std::next(it);
        const qsizetype end = following == byOffset.end() ? table : following->first;
        if (end <= it->first || end > file.size()) return false;
        const QByteArray raw = file.mid(it->first, end - it->first);
        if (!raw.startsWith(QByteArray::number(it->second) + " ")) return false;
        raw_[it->second] = raw;
        order_.push_back(it->second);
    }
    return true;
}

QByteArray PdfObjects::Object(int number) const {
    if (const auto c = changed_.find(number); c != changed_.end()) return c->second;
    const auto r = raw_.find(number);
    if (r == raw_.end()) return {};
    const QByteArray& raw = r->second;
    const qsizetype begin = raw.indexOf("obj");
    if (begin < 0) return {};
    qsizetype end = raw.indexOf("endobj", begin);
    const qsizetype stream = raw.indexOf("stream", begin);
    if (stream >= 0 && (end < 0 || stream < end)) end = stream;
    return raw.mid(begin + 3, end < 0 ? -1 : end - begin - 3).trimmed();
}

void PdfObjects::Set(int number, const QByteArray& text) { changed_[number] = text; }

int PdfObjects::Add(const QByteArray& text) {
    const int number = next_++;
    changed_[number] = text;
    order_.push_back(number);
    return number;
}

QByteArray PdfObjects::Write() const {
    QByteArray out = head_;
    std::map<int, qsizetype> offsets;
    for (int number : order_) {
        offsets[number] = out.size();
        const auto c = changed_.find(number);
        if (c == changed_.end()) {
            out += raw_.at(number);
            continue;
        }
        const auto r = raw_.find(number);
        // A changed stream object keeps its stream.
        QByteArray rest = "\nendobj\n";
        if (r != raw_.end()) {
            const qsizetype stream = r->second.indexOf("stream");
            const qsizetype endobj = r->second.indexOf("endobj");
            if (stream >= 0 && stream < endobj) rest = "\n" + r->second.mid(stream);
        }
        out += QByteArray::number(number) + " 0 obj\n" + c->second + rest;
        if (!out.endsWith('\n')) out += '\n';
    }
    const qsizetype table = out.size();
    out += "xref\n0 " + QByteArray::number(next_) + "\n0000000000 65535 f \n";
    for (int number = 1; number < next_; ++number) {
        const auto o = offsets.find(number);
        out += o == offsets.end() ? QByteArray("0000000000 65535 f \n")
                                  : QByteArray::number(o->second).rightJustified(10, '0') + " 00000 n \n";
    }
    out += "trailer\n<<\n/Size " + QByteArray::number(next_) + "\n";
    if (info_ >= 0) out += "/Info " + QByteArray::number(info_) + " 0 R\n";
    out += "/Root " + QByteArray::number(root_) + " 0 R\n>>\nstartxref\n" + QByteArray::number(table) + "\n%%EOF\n";
    return out;
}

std::vector<int> PdfObjects::Pages() const {
    std::vector<int> pages;
    std::set<int> seen;
    std::function<void(int)> walk = [&](int node) {
        if (!seen.insert(node).second) return;
        const QByteArray text = Object(node);
        static const QRegularExpression pagesType(QStringLiteral(R"(/Type\s*/Pages\b)"));
        if (pagesType.match(QString::fromLatin1(text)).hasMatch()) {
            for (int kid : References(ArrayOf(*this, text, "Kids"))) walk(kid);
        } else {
            pages.push_back(node);
        }
    };
    const int tree = Reference(Object(root_), "Pages");
    if (tree >= 0) walk(tree);
    return pages;
}

std::vector<std::vector<PageLink>> ReadPageLinks(const QByteArray& file) {
    PdfObjects pdf;
    if (!pdf.Read(file)) return {};
    const std::vector<int> pages = pdf.Pages();
    std::map<int, int> pageOf;
    for (std::size_t i = 0; i < pages.size(); ++i) pageOf[pages[i]] = int(i);
    static const QRegularExpression link(QStringLiteral(R"(/Subtype\s*/Link\b)"));
    static const QRegularExpression dest(QStringLiteral(R"(/(?:Dest|D)\s*\[\s*(\d+)\s+\d+\s+R)"));
    std::vector<std::vector<PageLink>> links(pages.size());
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const QByteArray page = pdf.Object(pages[i]);
        const double height = PageHeight(page);
        for (int annot : References(ArrayOf(pdf, page, "Annots"))) {
            const QString text = QString::fromLatin1(pdf.Object(annot));
            if (!link.match(text).hasMatch()) continue;
            const auto d = dest.match(text);
            const QList<double> r = Numbers(text.toLatin1(), "Rect");
            if (!d.hasMatch() || r.size() != 4) continue;
            const auto target = pageOf.find(d.captured(1).toInt());
            if (target == pageOf.end()) continue;
            const double left = std::min(r[0], r[2]), right = std::max(r[0], r[2]);
            const double bottom = std::min(r[1], r[3]), top = std::max(r[1], r[3]);
            links[i].push_back({QRectF(left, height - top, right - left, top - bottom), target->second});
        }
    }
    return links;
}

bool AddOutlineAndPageLinks(PdfObjects& pdf, const std::vector<OutlineEntry>& outline, QString* error) {
    auto fail = [&](const QString& why) {
        if (error) *error = why;
        return false;
    };
    const std::vector<int> pages = pdf.Pages();
    if (pages.empty()) return fail(QStringLiteral("the document has no pages"));
    std::vector<double> heights;
    for (int page : pages) heights.push_back(PageHeight(pdf.Object(page)));
    auto destination = [&](int page) { return PageDestination(pages[page], heights[page]); };

    static const QRegularExpression pageUri(QStringLiteral(R"(/URI\s*\(#page=(\d+)\))"));
    for (int page : pages) {
        for (int annot : References(ArrayOf(pdf, pdf.Object(page), "Annots"))) {
            const QByteArray text = pdf.Object(annot);
            const auto m = pageUri.match(QString::fromLatin1(text));
            if (!m.hasMatch()) continue;
            const int target = m.captured(1).toInt() - 1;
            if (target < 0 || target >= int(pages.size()))
                return fail(QStringLiteral("a link goes to page %1 of %2").arg(target + 1).arg(pages.size()));
            const QList<double> r = Numbers(text, "Rect");
            if (r.size() != 4) return fail(QStringLiteral("a link without its area"));
            pdf.Set(annot, "<<\n/Type /Annot\n/Subtype /Link\n/Rect [" + Number(r[0]) + " " + Number(r[1]) + " " + Number(r[2]) +
                               " " + Number(r[3]) + "]\n/Border [0 0 0]\n/Dest " + destination(target) + "\n>>");
        }
    }

    if (outline.empty()) return true;
    // Every entry's object first, so that each can name its neighbours.
    std::function<bool(const std::vector<OutlineEntry>&, int, std::vector<int>&)> build =
        [&](const std::vector<OutlineEntry>& entries, int parent, std::vector<int>& numbers) {
            for (std::size_t i = 0; i < entries.size(); ++i) numbers.push_back(pdf.Add({}));
            for (std::size_t i = 0; i < entries.size(); ++i) {
                const OutlineEntry& e = entries[i];
                if (e.page < 0 || e.page >= int(pages.size()))
                    return fail(QStringLiteral("the outline's \"%1\" goes to page %2 of %3").arg(e.title).arg(e.page + 1).arg(pages.size()));
                QByteArray text = "<<\n/Title " + TextString(e.title) + "\n/Parent " + QByteArray::number(parent) + " 0 R\n";
                if (i > 0) text += "/Prev " + QByteArray::number(numbers[i - 1]) + " 0 R\n";
                if (i + 1 < entries.size()) text += "/Next " + QByteArray::number(numbers[i + 1]) + " 0 R\n";
                std::vector<int> children;
                if (!build(e.children, numbers[i], children)) return false;
                if (!children.empty())
                    // Shut: a long list under its heading, opened by the reader's click.
                    text += "/First " + QByteArray::number(children.front()) + " 0 R\n/Last " +
                            QByteArray::number(children.back()) + " 0 R\n/Count -" + QByteArray::number(children.size()) + "\n";
                pdf.Set(numbers[i], text + "/Dest " + destination(e.page) + "\n>>");
            }
            return true;
        };
    const int root = pdf.Add({});
    std::vector<int> top;
    if (!build(outline, root, top)) return false;
    pdf.Set(root, "<<\n/Type /Outlines\n/First " + QByteArray::number(top.front()) + " 0 R\n/Last " +
                      QByteArray::number(top.back()) + " 0 R\n/Count " + QByteArray::number(top.size()) + "\n>>");
    QByteArray catalog = pdf.Object(pdf.Root());
    const qsizetype close = catalog.lastIndexOf(">>");
    if (close < 0) return fail(QStringLiteral("the document's catalog cannot be read"));
    catalog.insert(close, "/Outlines " + QByteArray::number(root) + " 0 R\n/PageMode /UseOutlines\n");
    pdf.Set(pdf.Root(), catalog);
    return true;
}

}  // namespace qv::pdf
