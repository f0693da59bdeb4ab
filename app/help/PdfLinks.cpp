/*
 * Finds the pages, links and outline of a PDF with a plain-text cross-reference table, and can
 * write such a file again with new ones. PdfObjects::Open loads the table, Object cuts out one
 * object's dictionary as raw text, and small finders built on FirstValue pull single keys from
 * that text. ReadGuide gathers links and outline from this, PageTreeOf measures the page tree
 * against limits, and AddOutlineAndPageLinks makes edits through Set and Add that Write puts into
 * a new file. Open or Read must succeed first. Reads share one byte budget, and once it is spent
 * objects look missing.
 */
#include "app/help/PdfLinks.h"

#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <functional>
#include <limits>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include <unistd.h>

namespace qv::pdf {

namespace {

// ----- The few parts of PDF's syntax the reader goes by -------------------------------------------

using View = std::string_view;
constexpr std::size_t kNone = View::npos;

View ViewOf(const QByteArray& bytes) { return {bytes.constData(), std::size_t(bytes.size())}; }

bool IsWhite(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0'; }
// strchr also finds the terminating zero of its list, so '\0' has to be ruled out first; it counts
// as white space instead.
bool IsDelimiter(char c) { return c != '\0' && std::strchr("()<>[]{}/%", c) != nullptr; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// Whether a name or a keyword ends before at.
bool EndsAt(View text, std::size_t at) { return at >= text.size() || IsWhite(text[at]) || IsDelimiter(text[at]); }

std::size_t SkipWhite(View text, std::size_t at) {
    while (at < text.size() && IsWhite(text[at])) ++at;
    return at;
}

// The whole number at at (at most ten digits), and the place after it; kNone when there is none.
std::size_t Digits(View text, std::size_t at, qint64& value) {
    value = 0;
    // Ten digits always fit a qint64. An eleventh makes the whole number invalid instead of
    // cutting it short, so "12345678901" gives kNone and not 1234567890.
    std::size_t i = at;
    while (i < text.size() && IsDigit(text[i]) && i - at < 10) value = value * 10 + (text[i++] - '0');
    if (i == at || (i < text.size() && IsDigit(text[i]))) return kNone;
    return i;
}

// "N G R" at at: N, and at moved past it; -1, at unmoved, when there is none there.
int ReferenceAt(View text, std::size_t& at) {
    qint64 number = 0, generation = 0;
    std::size_t i = Digits(text, at, number);
    // White space must follow both numbers, and the R must end as a word, so "12 0 RG" is no
    // reference.
    if (i == kNone || i >= text.size() || !IsWhite(text[i])) return -1;
    i = Digits(text, SkipWhite(text, i), generation);
    if (i == kNone || i >= text.size() || !IsWhite(text[i])) return -1;
    i = SkipWhite(text, i);
    // Ten digits can exceed an int (9999999999), so the bound is checked before the cast below.
    if (i >= text.size() || text[i] != 'R' || !EndsAt(text, i + 1) || number > INT_MAX) return -1;
    at = i + 1;
    return int(number);
}

// The first value of "/key" in text that parse takes (parse gets the place after the name and its
// blanks and says whether it took the value there).
template <typename Parse>
bool FirstValue(View text, View key, Parse parse) {
    // A flat scan of the text that does not follow nesting: a key inside an inner dictionary is
    // found too, which is how the "/D" of a link's action is reached. When parse refuses a value,
    // the search goes on to the next "/key".
    for (std::size_t at = text.find('/'); at != kNone; at = text.find('/', at + 1)) {
        const std::size_t after = at + 1 + key.size();
        // The name must end right after the key, or "/D" would also match the start of "/Dest".
        if (text.compare(at + 1, key.size(), key) != 0 || !EndsAt(text, after)) continue;
        if (parse(SkipWhite(text, after))) return true;
    }
    return false;
}

View Key(const QByteArray& key) { return ViewOf(key); }

// The name that is the value of "/key" ("Pages" of "/Type /Pages"); empty when there is none.
View NameValue(View text, View key) {
    View name;
    FirstValue(text, key, [&](std::size_t at) {
        if (at >= text.size() || text[at] != '/') return false;
        std::size_t end = at + 1;
        while (!EndsAt(text, end)) ++end;
        name = text.substr(at + 1, end - at - 1);
        return true;
    });
    return name;
}

// The contents of the array that is the value of "/key" (no nested arrays); kNone when none.
std::pair<std::size_t, std::size_t> ArrayValue(View text, View key) {
    std::pair<std::size_t, std::size_t> found{kNone, kNone};
    FirstValue(text, key, [&](std::size_t at) {
        if (at >= text.size() || text[at] != '[') return false;
        // The first ']' ends the array, which is why a nested one would cut it short.
        const std::size_t close = text.find(']', at + 1);
        if (close == kNone) return false;
        found = {at + 1, close};
        return true;
    });
    return found;
}

// Every "N G R" of text, in order.
std::vector<int> References(View text) {
    std::vector<int> refs;
    for (std::size_t at = 0; at < text.size();) {
        // Starts only at the first digit of a run; otherwise the tail of an overlong number would
        // pass as a number of its own. In "5 12 0 R" the try at 5 fails on the missing R, at stays
        // put, and the scan moves on to find 12.
        if (IsDigit(text[at]) && (at == 0 || !IsDigit(text[at - 1]))) {
            const int ref = ReferenceAt(text, at);
            if (ref >= 0) {
                refs.push_back(ref);
                continue;
            }
        }
        ++at;
    }
    return refs;
}

// The contents of "/key [ … ]", or of the array object it refers to.
QByteArray ArrayOf(const PdfObjects& pdf, const QByteArray& dict, const QByteArray& key) {
    // A referred array comes back with its brackets, a direct one without them. References skips
    // brackets, so its callers need not tell the two apart.
    const int ref = Reference(dict, key);
    if (ref >= 0) return pdf.Object(ref);
    const auto [begin, end] = ArrayValue(ViewOf(dict), Key(key));
    return begin == kNone ? QByteArray() : dict.mid(qsizetype(begin), qsizetype(end - begin));
}

// The page object a destination ("/Dest [N 0 R …]", or "/D" of an action) goes to; -1 for none.
int DestinationOf(View text) {
    int page = -1;
    // "Dest" is tried before "D". Only an array that begins with a page reference is taken; a
    // destination given by name leaves -1.
    for (const View key : {View("Dest"), View("D")}) {
        FirstValue(text, key, [&](std::size_t at) {
            if (at >= text.size() || text[at] != '[') return false;
            at = SkipWhite(text, at + 1);
            page = ReferenceAt(text, at);
            return page >= 0;
        });
        if (page >= 0) return page;
    }
    return -1;
}

// A text string's bytes as text: UTF-16 after its byte-order mark, else one character a byte.
QString Decoded(const QByteArray& bytes) {
    if (bytes.size() < 2 || uchar(bytes[0]) != 0xFE || uchar(bytes[1]) != 0xFF) return QString::fromLatin1(bytes);
    QString text;
    // High byte first, as TextString writes it. A single byte left over at the end is dropped.
    for (qsizetype i = 2; i + 1 < bytes.size(); i += 2) text += QChar(char16_t(uchar(bytes[i]) << 8 | uchar(bytes[i + 1])));
    return text;
}

// The text string that is the value of "/key": hexadecimal (<…>) or literal ((…)); empty when none.
QString TextValue(View text, View key) {
    QByteArray bytes;
    FirstValue(text, key, [&](std::size_t at) {
        if (at >= text.size()) return false;
        if (text[at] == '<') {
            int high = -1;
            for (std::size_t i = at + 1; i < text.size() && text[i] != '>'; ++i) {
                const char c = text[i];
                // Setting bit 0x20 turns A-F into a-f, so both cases are read by one test.
                // Anything else, such as a line break within the string, is skipped.
                const int digit = IsDigit(c) ? c - '0' : (c | 0x20) >= 'a' && (c | 0x20) <= 'f' ? (c | 0x20) - 'a' + 10 : -1;
                if (digit < 0) continue;
                if (high < 0) high = digit;
                else bytes += char(high << 4 | digit), high = -1;
            }
            // An odd number of digits ends as if a 0 followed: <414> gives the bytes 41 and 40.
            if (high >= 0) bytes += char(high << 4);
            return true;
        }
        if (text[at] != '(') return false;
        // Balanced parentheses belong to the string: in (a(b)c) depth goes 1, 2, 1, 0 and the text
        // is a(b)c. An escaped parenthesis is added without touching depth.
        int depth = 1;
        for (std::size_t i = at + 1; i < text.size(); ++i) {
            char c = text[i];
            if (c == '\\' && i + 1 < text.size()) {
                c = text[++i];
                if (c == 'n') c = '\n';
                else if (c == 'r') c = '\r';
                else if (c == 't') c = '\t';
            } else if (c == '(') {
                ++depth;
            } else if (c == ')' && --depth == 0) {
                break;
            }
            bytes += c;
        }
        return true;
    });
    return Decoded(bytes);
}

// Measured from the page's own MediaBox, top minus bottom; 842 is used when that is not four
// numbers. Links are turned top-down with this height, and destinations point at it.
double PageHeight(const QByteArray& page) {
    const QList<double> box = Numbers(page, "MediaBox");
    return box.size() == 4 ? box[3] - box[1] : 842.0;
}

// Fixed notation with two decimals, since PDF has no exponent form for numbers.
QByteArray Number(double v) { return QByteArray::number(v, 'f', 2); }

}  // namespace

// ----- Sources -------------------------------------------------------------------------------------

QByteArray PdfBytes::Read(qint64 offset, qint64 length) const {
    // The length is clipped by subtraction, so a huge length cannot overflow offset + length. An
    // offset outside the bytes gives an empty result.
    if (offset < 0 || length <= 0 || offset >= bytes_.size()) return {};
    return bytes_.mid(qsizetype(offset), qsizetype(std::min(length, bytes_.size() - offset)));
}

// Takes over the descriptor, which the destructor closes. A negative size counts as an empty file.
PdfFile::PdfFile(int fd, qint64 size) : fd_(fd), size_(std::max<qint64>(size, 0)) {}

PdfFile::~PdfFile() {
    if (fd_ >= 0) ::close(fd_);
}

QByteArray PdfFile::Read(qint64 offset, qint64 length) const {
    if (stopped_ || fd_ < 0 || offset < 0 || length <= 0 || offset >= size_) return {};
    QByteArray bytes(qsizetype(std::min(length, size_ - offset)), Qt::Uninitialized);
    // The buffer starts uninitialized, so it is cut to the bytes really read; after a short read
    // none of the unset rest gets out.
    bytes.truncate(qsizetype(ReadInto(bytes.data(), offset, bytes.size())));
    return bytes;
}

// Reads at a given place with pread, which leaves the descriptor's own position alone. Returns how
// many bytes arrived, fewer than asked when the file ends early, a read fails or stopped_ is set
// between two pieces.
qint64 PdfFile::ReadInto(char* data, qint64 offset, qint64 length) const {
    if (fd_ < 0 || offset < 0 || offset >= size_) return 0;
    length = std::min(length, size_ - offset);
    qint64 got = 0;
    while (got < length && !stopped_) {
        const ssize_t n = ::pread(fd_, data + got, std::size_t(length - got), off_t(offset + got));
        // Must come before the test below, or a signal would pass for a failed read.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += n;
    }
    return got;
}

// ----- The objects -------------------------------------------------------------------------------

int Reference(const QByteArray& dict, const QByteArray& key) {
    const View text = ViewOf(dict);
    int ref = -1;
    // A value that is no reference sets ref back to -1 and the search continues, so the result is
    // either a real reference or -1.
    FirstValue(text, Key(key), [&](std::size_t at) { return (ref = ReferenceAt(text, at)) >= 0; });
    return ref;
}

QList<double> Numbers(const QByteArray& dict, const QByteArray& key) {
    const auto [begin, end] = ArrayValue(ViewOf(dict), Key(key));
    QList<double> numbers;
    if (begin == kNone) return numbers;
    for (const QByteArray& part : dict.mid(qsizetype(begin), qsizetype(end - begin)).simplified().split(' ')) {
        if (part.isEmpty()) continue;
        bool ok = false;
        const double v = part.toDouble(&ok);
        // One part that is not a number empties the whole list, so a caller that checks for four
        // numbers never works with a partly read rectangle.
        if (!ok) return {};
        numbers << v;
    }
    return numbers;
}

// Writes the byte-order mark and then each UTF-16 unit high byte first, as hexadecimal: "A"
// becomes <FEFF0041>. No character needs escaping this way, and Decoded reads the same form back.
QByteArray TextString(const QString& text) {
    QByteArray utf16("\xFE\xFF", 2);
    for (const QChar c : text) {
        utf16 += char(c.unicode() >> 8);
        utf16 += char(c.unicode() & 0xFF);
    }
    return "<" + utf16.toHex().toUpper() + ">";
}

// For object 12 and height 842 this is "[12 0 R /XYZ 0 842.00 0]": the top left corner of the
// page, with the zoom left as it is.
QByteArray PageDestination(int pageObject, double pageHeight) {
    return "[" + QByteArray::number(pageObject) + " 0 R /XYZ 0 " + Number(pageHeight) + " 0]";
}

// Drops whatever was loaded or changed before. After false some fields may already be filled, so
// the objects may be used only after true.
bool PdfObjects::Open(std::shared_ptr<const PdfSource> source) {
    *this = PdfObjects();
    if (!source) return false;
    source_ = std::move(source);
    readLeft_ = kMaxReadBytes;
    const qint64 size = source_->Size();
    // "startxref", the table's offset and the end mark close to the end.
    const qint64 tailAt = std::max<qint64>(0, size - 1024);
    const QByteArray tail = ReadBounded(tailAt, size - tailAt);
    // The last mark counts, because the word may also occur earlier in the tail.
    const qsizetype mark = tail.lastIndexOf("startxref");
    if (mark < 0) return false;
    const qint64 startxref = tailAt + mark;
    bool ok = false;
    // Nine characters skip the word itself. From "\n12345\n%%EOF" the trimming and the split leave
    // "12345".
    const qint64 table = tail.mid(mark + 9, 24).trimmed().split('\n').value(0).trimmed().toLongLong(&ok);
    // The table and the trailer: 20 bytes an entry, a few lines besides.
    const qint64 tableBytes = startxref - table;
    // The size is judged before anything is read, so a false offset cannot ask for a huge block.
    // The product is taken in qint64 to keep it from overflowing an int.
    if (!ok || table <= 0 || tableBytes <= 0 || tableBytes > qint64(kMaxObjects) * 20 + 65536) return false;
    const QByteArray t = ReadBounded(table, tableBytes);
    // A short read is refused as well. So is a file whose table is a compressed stream object,
    // since that does not begin with "xref".
    if (t.size() != tableBytes || !t.startsWith("xref")) return false;
    const View text = ViewOf(t);
    // Subsections "first count", then an entry of 20 bytes per object.
    std::vector<std::pair<qint64, int>> byOffset;
    std::size_t at = SkipWhite(text, 4);
    while (at < text.size() && text.compare(at, 7, "trailer") != 0) {
        const std::size_t eol = text.find('\n', at);
        qint64 first = 0, count = 0;
        std::size_t i = Digits(text, at, first);
        if (eol == kNone || i == kNone || i >= eol || text[i] != ' ') return false;
        i = Digits(text, i + 1, count);
        // Nothing but blanks may follow the count on its line: SkipWhite has to get past the line
        // end.
        if (i == kNone || SkipWhite(text, i) <= eol || first + count > kMaxObjects) return false;
        at = eol + 1;
        for (qint64 n = first; n < first + count; ++n, at += 20) {
            if (at + 18 > text.size()) return false;
            // An entry is ten digits of offset, a blank, five digits of generation, a blank and
            // the letter, which puts the letter at index 17. Only 'n' entries are in use.
            if (text[at + 17] == 'n') {
                qint64 offset = 0;
                // Exactly ten digits must be there, and the object has to lie before the table.
                // This also catches entries that are not 20 bytes long, since the places then
                // drift.
                if (Digits(text, at, offset) != at + 10 || offset <= 0 || offset >= table) return false;
                byOffset.emplace_back(offset, int(n));
            }
            // Free entries count too, so a number that Add hands out is above every number in the
            // table.
            next_ = std::max(next_, int(n) + 1);
        }
        at = SkipWhite(text, at);
    }
    const QByteArray trailer = t.mid(qsizetype(std::min(at, text.size())));
    root_ = Reference(trailer, "Root");
    info_ = Reference(trailer, "Info");
    if (root_ < 0 || byOffset.empty()) return false;
    std::sort(byOffset.begin(), byOffset.end());
    // -1 marks a number without an object in the file. Numbers given out later by Add lie past the
    // end of this list, so Raw and Object check its size first.
    offsets_.assign(std::size_t(next_), -1);
    for (std::size_t i = 0; i < byOffset.size(); ++i) {
        const auto [offset, number] = byOffset[i];
        // Two objects at one offset, or one listed twice: not a table of this writer's.
        if ((i > 0 && byOffset[i - 1].first == offset) || offsets_[std::size_t(number)] >= 0) return false;
        offsets_[std::size_t(number)] = offset;
        starts_.push_back(offset);
        order_.push_back(number);
    }
    // The table's own offset closes the list so that the last object has an end: with objects at
    // 15 and 90 and the table at 200, EndOf gives 90 for the first and 200 for the second.
    starts_.push_back(table);
    return true;
}

bool PdfObjects::Read(const QByteArray& file) {
    if (!Open(std::make_shared<PdfBytes>(file))) return false;
    // The writer's own file, held whole: every object is read, none is cut. Each begins with its
    // number where the table places it.
    readLeft_ = std::numeric_limits<qint64>::max();
    for (const int number : order_) {
        const QByteArray head = QByteArray::number(number) + " ";
        if (ReadBounded(offsets_[std::size_t(number)], head.size()) != head) return false;
    }
    return true;
}

// The next larger start is taken as the object's end, which relies on starts_ being sorted. Past
// the last start the offset itself comes back, an extent of zero.
qint64 PdfObjects::EndOf(qint64 offset) const {
    const auto next = std::upper_bound(starts_.begin(), starts_.end(), offset);
    return next == starts_.end() ? offset : *next;
}

// Every read from the source goes through here and is charged by the bytes it returned, so reading
// an object twice costs twice. Being const does not keep it from changing readLeft_.
QByteArray PdfObjects::ReadBounded(qint64 offset, qint64 length) const {
    if (!source_ || readLeft_ <= 0) return {};
    QByteArray bytes = source_->Read(offset, std::min(length, readLeft_));
    readLeft_ -= bytes.size();
    return bytes;
}

// The object as it stands in the file, its number, stream and end mark included; changes made by
// Set are not in it.
QByteArray PdfObjects::Raw(int number) const {
    if (number < 0 || number >= int(offsets_.size()) || offsets_[std::size_t(number)] < 0) return {};
    const qint64 offset = offsets_[std::size_t(number)];
    return ReadBounded(offset, EndOf(offset) - offset);
}

QByteArray PdfObjects::Object(int number) const {
    // A changed text wins over the file, so later steps see earlier edits.
    if (const auto c = changed_.find(number); c != changed_.end()) return c->second;
    if (number < 0 || number >= int(offsets_.size()) || offsets_[std::size_t(number)] < 0) return {};
    const qint64 offset = offsets_[std::size_t(number)];
    const qint64 extent = EndOf(offset) - offset;
    // The dictionary, not a stream after it: a first piece, and only when it does not end there,
    // more, up to the bound.
    constexpr qint64 kPiece = 4096;
    QByteArray raw = ReadBounded(offset, std::min(extent, kPiece));
    const auto ends = [&raw] { return raw.indexOf("endobj") >= 0 || raw.indexOf("stream") >= 0; };
    // A first piece shorter than kPiece means the source or the budget ran out, so asking again is
    // pointless. With an extent of 10000 below the bound, 5904 bytes follow the first 4096.
    if (extent > kPiece && raw.size() == kPiece && !ends())
        raw += ReadBounded(offset + kPiece, std::min(extent, kMaxObjectBytes) - kPiece);
    // The object must begin with its own number; a table entry that points elsewhere gives an
    // empty text instead of another object's.
    if (!raw.startsWith(QByteArray::number(number) + " ")) return {};
    const qsizetype begin = raw.indexOf("obj");
    if (begin < 0) return {};
    qsizetype end = raw.indexOf("endobj", begin);
    const qsizetype stream = raw.indexOf("stream", begin);
    // Whichever comes first ends the dictionary: the stream's start or the object's end.
    if (stream >= 0 && (end < 0 || stream < end)) end = stream;
    // With neither mark found the text runs to the end of what was read and may be cut off.
    // PageTreeOf looks for the closing brackets for that reason.
    return raw.mid(begin + 3, end < 0 ? -1 : end - begin - 3).trimmed();
}

// Takes the dictionary alone, without "N 0 obj" or an end mark. The number must come from the
// table or from Add: Write goes by order_ and would leave out any other.
void PdfObjects::Set(int number, const QByteArray& text) { changed_[number] = text; }

// The text may be empty at first and filled in by Set, which lets objects name each other before
// they are written.
int PdfObjects::Add(const QByteArray& text) {
    const int number = next_++;
    changed_[number] = text;
    order_.push_back(number);
    return number;
}

// Copies unchanged objects byte for byte and builds a new table from the places where they land.
// It needs Read beforehand, not Open alone: under Open's budget the copies could come back short
// or empty.
QByteArray PdfObjects::Write() const {
    QByteArray out = starts_.empty() ? QByteArray() : ReadBounded(0, starts_.front());
    std::map<int, qsizetype> offsets;
    for (int number : order_) {
        offsets[number] = out.size();
        const auto c = changed_.find(number);
        if (c == changed_.end()) {
            out += Raw(number);
            continue;
        }
        // A changed stream object keeps its stream.
        QByteArray rest = "\nendobj\n";
        const QByteArray raw = Raw(number);
        const qsizetype stream = raw.indexOf("stream");
        const qsizetype endobj = raw.indexOf("endobj");
        // Everything from the stream on, its end marks included, is taken from the old bytes. An
        // added object has no old bytes and keeps the plain ending.
        if (stream >= 0 && stream < endobj) rest = "\n" + raw.mid(stream);
        out += QByteArray::number(number) + " 0 obj\n" + c->second + rest;
        if (!out.endsWith('\n')) out += '\n';
    }
    const qsizetype table = out.size();
    out += "xref\n0 " + QByteArray::number(next_) + "\n0000000000 65535 f \n";
    for (int number = 1; number < next_; ++number) {
        const auto o = offsets.find(number);
        // Ten digits and ten further characters make the 20 bytes that Open steps by. Numbers
        // without an object are written as free entries.
        out += o == offsets.end() ? QByteArray("0000000000 65535 f \n")
                                  : QByteArray::number(o->second).rightJustified(10, '0') + " 00000 n \n";
    }
    out += "trailer\n<<\n/Size " + QByteArray::number(next_) + "\n";
    if (info_ >= 0) out += "/Info " + QByteArray::number(info_) + " 0 R\n";
    out += "/Root " + QByteArray::number(root_) + " 0 R\n>>\nstartxref\n" + QByteArray::number(table) + "\n%%EOF\n";
    return out;
}

// Calls page for each page in the same order as the returned list, so what a caller collects there
// can be indexed by page number.
std::vector<int> PdfObjects::Pages(const QByteArray& catalog, const std::function<void(const QByteArray&)>& page) const {
    std::vector<int> pages;
    const int tree = Reference(catalog, "Pages");
    if (tree < 0) return pages;
    // Depth first, the kids of a node in their order; each node once, so that a tree that names
    // its own nodes again ends.
    struct Node {
        int number;
        int depth;
    };
    std::vector<Node> todo{{tree, 0}};
    std::unordered_set<int> seen;
    while (!todo.empty() && int(seen.size()) < kMaxNodes) {
        const Node node = todo.back();
        todo.pop_back();
        if (!seen.insert(node.number).second) continue;
        const QByteArray text = Object(node.number);
        // Whatever is not marked as "Pages" counts as a page, even an object that could not be
        // read, so the numbers of later pages do not shift.
        if (NameValue(ViewOf(text), "Type") != "Pages") {
            pages.push_back(node.number);
            if (page) page(text);
            continue;
        }
        if (node.depth >= kMaxDepth) continue;
        const std::vector<int> kids = References(ViewOf(ArrayOf(*this, text, "Kids")));
        // Pushed last to first, because the stack gives back the newest: kids 4, 7, 9 go on as 9,
        // 7, 4 and 4 is read first.
        for (auto kid = kids.rbegin(); kid != kids.rend() && todo.size() < std::size_t(kMaxNodes); ++kid)
            todo.push_back({*kid, node.depth + 1});
    }
    return pages;
}

// ----- What the viewer reads ------------------------------------------------------------------------

PdfGuide ReadGuide(const PdfObjects& pdf) {
    PdfGuide guide;
    const QByteArray catalog = pdf.Object(pdf.Root());
    // Each page's links as the walk reads the page, each to the page object its destination names;
    // to that page's number once every page is known.
    const std::vector<int> pages = pdf.Pages(catalog, [&](const QByteArray& page) {
        // Every page gets a list, even an empty one; otherwise links would no longer line up with
        // the page numbers.
        std::vector<PageLink>& links = guide.links.emplace_back();
        const double height = PageHeight(page);
        for (int annot : References(ViewOf(ArrayOf(pdf, page, "Annots")))) {
            const QByteArray text = pdf.Object(annot);
            if (NameValue(ViewOf(text), "Subtype") != "Link") continue;
            const int target = DestinationOf(ViewOf(text));
            const QList<double> r = Numbers(text, "Rect");
            if (target < 0 || r.size() != 4) continue;
            // The rectangle may name any two opposite corners, so its sides are sorted first.
            const double left = std::min(r[0], r[2]), right = std::max(r[0], r[2]);
            const double bottom = std::min(r[1], r[3]), top = std::max(r[1], r[3]);
            // PDF counts upwards from the bottom, the result downwards from the top: on a page 842
            // high, [50 700 150 720] becomes left 50, top 122, width 100, height 20. The target is
            // still an object number here.
            links.push_back({QRectF(left, height - top, right - left, top - bottom), target});
        }
    });
    std::unordered_map<int, int> pageOf;
    for (std::size_t i = 0; i < pages.size(); ++i) pageOf.emplace(pages[i], int(i));
    const auto pageNumber = [&pageOf](int object) {
        const auto found = pageOf.find(object);
        return found == pageOf.end() ? -1 : found->second;
    };
    for (std::vector<PageLink>& links : guide.links) {
        for (PageLink& link : links) link.target = pageNumber(link.target);
        // Links that lead to something outside the page list are dropped. Outline entries in the
        // same position stay, with page -1.
        std::erase_if(links, [](const PageLink& link) { return link.target < 0; });
    }

    // The outline: each level's entries along their "Next", the levels below them after it.
    struct Level {
        int first;
        int depth;
        std::vector<OutlineEntry>* into;  // complete before any level below it is read
    };
    const int outlines = Reference(catalog, "Outlines");
    std::vector<Level> todo;
    if (outlines >= 0) todo.push_back({Reference(pdf.Object(outlines), "First"), 0, &guide.outline});
    std::unordered_set<int> seen;
    while (!todo.empty()) {
        const Level level = todo.back();
        todo.pop_back();
        std::vector<std::pair<std::size_t, int>> below;
        // An item seen before ends the chain, so a "Next" that leads back cannot loop. The seen
        // set spans all levels, which bounds the whole outline.
        for (int item = level.first; item >= 0 && int(seen.size()) < PdfObjects::kMaxNodes && seen.insert(item).second;) {
            const QByteArray text = pdf.Object(item);
            level.into->push_back({TextValue(ViewOf(text), "Title"), pageNumber(DestinationOf(ViewOf(text))), {}});
            // The index is kept and not a pointer, because a later push_back may move the entries.
            if (const int child = Reference(text, "First"); child >= 0) below.emplace_back(level.into->size() - 1, child);
            item = Reference(text, "Next");
        }
        if (level.depth + 1 >= PdfObjects::kMaxDepth) continue;
        for (const auto& [index, child] : below) todo.push_back({child, level.depth + 1, &(*level.into)[index].children});
    }
    return guide;
}

// Gives an empty guide when the source cannot be opened, the same as for a document without pages
// or outline.
PdfGuide ReadGuide(std::shared_ptr<const PdfSource> source) {
    PdfObjects pdf;
    if (!pdf.Open(std::move(source))) return {};
    return ReadGuide(pdf);
}

namespace {

// The whole number that is the value of "/key"; -1 when there is none, past any bound when it has
// more digits than a count can have.
qint64 CountValue(View text, View key) {
    qint64 count = -1;
    FirstValue(text, key, [&](std::size_t at) {
        qint64 value = 0;
        if (at >= text.size() || !IsDigit(text[at])) return false;
        // An overlong number becomes the largest value, so it still fails the page limit and does
        // not look like a missing count.
        count = Digits(text, at, value) == kNone ? std::numeric_limits<qint64>::max() : value;
        return true;
    });
    return count;
}

// Asks only whether the name is there; its value may be anything.
bool HasKey(View text, View key) {
    return FirstValue(text, key, [](std::size_t) { return true; });
}

}  // namespace

PageTreeFacts PageTreeOf(std::shared_ptr<const PdfSource> source) {
    PageTreeFacts facts;
    PdfObjects pdf;
    if (!pdf.Open(std::move(source))) return facts;
    const int tree = Reference(pdf.Object(pdf.Root()), "Pages");
    if (tree < 0) return facts;
    // Set only once a page tree is found; the loop below takes it back when a node cannot be read
    // whole.
    facts.readable = true;
    struct Node {
        int number;
        int depth;
    };
    // Every node named counts, each time it is named; each is read once, and whole: a dictionary
    // or an array cut at the bound of an object's bytes may hide what the library reads.
    std::vector<Node> todo{{tree, 0}};
    facts.nodes = 1;
    std::unordered_set<int> seen;
    const auto whole = [](const QByteArray& text, const char* open, const char* close) {
        return text.startsWith(open) && text.endsWith(close);
    };
    // Judged before each node, so the walk stops at the first limit passed. The figures are then
    // incomplete but already enough for the verdict.
    while (!todo.empty() && JudgePageTree(facts) == PageTreeFault::None) {
        const Node node = todo.back();
        todo.pop_back();
        if (!seen.insert(node.number).second) continue;
        facts.depth = std::max(facts.depth, node.depth);
        const QByteArray text = pdf.Object(node.number);
        const int kidsObject = Reference(text, "Kids");
        // With the kids listed in the node itself, "[]" passes the test below and the node's own
        // brackets decide.
        const QByteArray kidsArray = kidsObject >= 0 ? pdf.Object(kidsObject) : QByteArray("[]");
        if (!whole(text, "<<", ">>") || !whole(kidsArray, "[", "]")) {
            facts.readable = false;
            break;
        }
        const View dict = ViewOf(text);
        facts.mostTold = std::max(facts.mostTold, CountValue(dict, "Count"));
        // Stricter than Pages: a node with "Kids" is followed even when its type does not say
        // "Pages", so a mislabelled branch is measured too.
        if (NameValue(dict, "Type") != "Pages" && !HasKey(dict, "Kids")) {
            ++facts.pages;
            continue;
        }
        const std::vector<int> kids = References(ViewOf(kidsObject >= 0 ? kidsArray : ArrayOf(pdf, text, "Kids")));
        // Clamped before the cast, so a very long list still takes nodes past the limit without
        // overflowing the int.
        facts.nodes += int(std::min<std::size_t>(kids.size(), kMostManualNodes + 1));
        if (facts.nodes > kMostManualNodes) break;
        for (auto kid = kids.rbegin(); kid != kids.rend(); ++kid) todo.push_back({*kid, node.depth + 1});
    }
    return facts;
}

// Unreadable comes first because the other figures mean little then. Values equal to a limit still
// pass.
PageTreeFault JudgePageTree(const PageTreeFacts& facts) {
    if (!facts.readable) return PageTreeFault::Unreadable;
    if (facts.depth > kMostManualDepth) return PageTreeFault::TooDeep;
    if (facts.pages > kMostManualPages || facts.nodes > kMostManualNodes || facts.mostTold > kMostManualPages)
        return PageTreeFault::TooManyPages;
    return PageTreeFault::None;
}

// Turns links of the form "#page=N" into direct page destinations and then adds the outline. On
// false some objects may already be changed or added, so pdf should not be written then.
bool AddOutlineAndPageLinks(PdfObjects& pdf, const std::vector<OutlineEntry>& outline, QString* error) {
    auto fail = [&](const QString& why) {
        if (error) *error = why;
        return false;
    };
    QByteArray catalog = pdf.Object(pdf.Root());
    std::vector<double> heights;
    std::vector<std::vector<int>> annots;
    const std::vector<int> pages = pdf.Pages(catalog, [&](const QByteArray& page) {
        heights.push_back(PageHeight(page));
        annots.push_back(References(ViewOf(ArrayOf(pdf, page, "Annots"))));
    });
    if (pages.empty()) return fail(QStringLiteral("the document has no pages"));
    // Expects a page index already checked against pages; both lists are filled by the same walk.
    auto destination = [&](int page) { return PageDestination(pages[page], heights[page]); };

    static const QRegularExpression pageUri(QStringLiteral(R"(/URI\s*\(#page=(\d+)\))"));
    for (const std::vector<int>& links : annots) {
        for (int annot : links) {
            const QByteArray text = pdf.Object(annot);
            const auto m = pageUri.match(QString::fromLatin1(text));
            if (!m.hasMatch()) continue;
            // Pages count from 1 in the link and from 0 here: "#page=3" gives 2. A number too
            // large for an int reads as 0 and is refused below as -1.
            const int target = m.captured(1).toInt() - 1;
            if (target < 0 || target >= int(pages.size()))
                return fail(QStringLiteral("a link goes to page %1 of %2").arg(target + 1).arg(pages.size()));
            const QList<double> r = Numbers(text, "Rect");
            if (r.size() != 4) return fail(QStringLiteral("a link without its area"));
            // The whole dictionary is replaced, so the old URI action goes and only the area is
            // kept.
            pdf.Set(annot, "<<\n/Type /Annot\n/Subtype /Link\n/Rect [" + Number(r[0]) + " " + Number(r[1]) + " " + Number(r[2]) +
                               " " + Number(r[3]) + "]\n/Border [0 0 0]\n/Dest " + destination(target) + "\n>>");
        }
    }

    if (outline.empty()) return true;
    // Every entry's object first, so that each can name its neighbours.
    std::function<bool(const std::vector<OutlineEntry>&, int, std::vector<int>&)> build =
        [&](const std::vector<OutlineEntry>& entries, int parent, std::vector<int>& numbers) {
            // Numbers are given to a whole level before any text is made: entry 0 has to name
            // entry 1 as its "Next" before that one is built.
            for (std::size_t i = 0; i < entries.size(); ++i) numbers.push_back(pdf.Add({}));
            for (std::size_t i = 0; i < entries.size(); ++i) {
                const OutlineEntry& e = entries[i];
                if (e.page < 0 || e.page >= int(pages.size()))
                    return fail(QStringLiteral("the outline's \"%1\" goes to page %2 of %3").arg(e.title).arg(e.page + 1).arg(pages.size()));
                QByteArray text = "<<\n/Title " + TextString(e.title) + "\n/Parent " + QByteArray::number(parent) + " 0 R\n";
                if (i > 0) text += "/Prev " + QByteArray::number(numbers[i - 1]) + " 0 R\n";
                if (i + 1 < entries.size()) text += "/Next " + QByteArray::number(numbers[i + 1]) + " 0 R\n";
                std::vector<int> children;
                // Children are finished before their parent's text, which needs the first and last
                // of their numbers.
                if (!build(e.children, numbers[i], children)) return false;
                if (!children.empty())
                    // Shut: a long list under its heading, opened by the reader's click.
                    text += "/First " + QByteArray::number(children.front()) + " 0 R\n/Last " +
                            QByteArray::number(children.back()) + " 0 R\n/Count -" + QByteArray::number(children.size()) + "\n";
                pdf.Set(numbers[i], text + "/Dest " + destination(e.page) + "\n>>");
            }
            return true;
        };
    // Added before the entries, since the top level names it as "Parent"; its text follows once
    // their numbers are known.
    const int root = pdf.Add({});
    std::vector<int> top;
    if (!build(outline, root, top)) return false;
    pdf.Set(root, "<<\n/Type /Outlines\n/First " + QByteArray::number(top.front()) + " 0 R\n/Last " +
                      QByteArray::number(top.back()) + " 0 R\n/Count " + QByteArray::number(top.size()) + "\n>>");
    // The last ">>" closes the catalog itself, as inner dictionaries end before it. The new keys
    // go just in front of it.
    const qsizetype close = catalog.lastIndexOf(">>");
    if (close < 0) return fail(QStringLiteral("the document's catalog cannot be read"));
    catalog.insert(close, "/Outlines " + QByteArray::number(root) + " 0 R\n/PageMode /UseOutlines\n");
    pdf.Set(pdf.Root(), catalog);
    return true;
}

}  // namespace qv::pdf
