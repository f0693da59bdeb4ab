/*
 * Writes a Picture of filled figures as an enhanced metafile and reads such a file back. Writer
 * frames each record with Begin and End and fills in its size afterwards; WriteEmf adds the file's
 * totals to the header last. ReadEmf walks from record to record by their sizes and checks each
 * size before it reads the fields. A path spans several records, so ReadEmf gathers its points
 * between the begin and end records and makes a figure of them only at the fill record. A record
 * type it does not list refuses the whole file.
 */
#include "platform/stream/Emf.h"

#include <algorithm>
#include <stdexcept>

namespace qv::emf {
namespace {

enum : std::uint32_t {
    EMR_HEADER = 1,
    EMR_EOF = 14,
    EMR_SETPOLYFILLMODE = 19,
    EMR_MOVETOEX = 27,
    EMR_SELECTOBJECT = 37,
    EMR_ELLIPSE = 42,
    EMR_RECTANGLE = 43,
    EMR_ROUNDRECT = 44,
    EMR_LINETO = 54,
    EMR_BEGINPATH = 59,
    EMR_ENDPATH = 60,
    EMR_CLOSEFIGURE = 61,
    EMR_FILLPATH = 62,
    EMR_POLYGON16 = 86,
    EMR_POLYBEZIERTO16 = 88,
    // Only read: WriteEmf spells each line of a path as a record of its own.
    EMR_POLYLINETO16 = 89,
};
constexpr std::uint32_t kSignature = 0x464D4520;  // " EMF"
// The high bit marks a stock object, which every metafile player has, so no record has to create
// it.
constexpr std::uint32_t kBlackBrush = 0x80000004, kNullPen = 0x80000008;
// The header WriteEmf builds: 8 bytes of type and size, 32 of bounds and frame, 20 from signature
// to reserved, 12 for description and palette, 16 for the device's size.
constexpr std::size_t kHeaderSize = 88;
constexpr std::uint32_t kMaxPoints = 1'000'000;

class Writer {
public:
    std::string out;
    std::uint32_t records = 0;

    // Notes where the record starts and leaves its size 0 for End to fill in. There is one start_
    // alone, so a record must be ended before the next begins.
    void Begin(std::uint32_t type) {
        start_ = out.size();
        Put(type);
        Put(0);
        ++records;
    }
    void End() {
        // The size counts the type and size fields too: a line record with two numbers is 16
        // bytes.
        const auto size = std::uint32_t(out.size() - start_);
        for (int i = 0; i < 4; ++i) out[start_ + 4 + i] = char(size >> (8 * i));
    }
    void Put(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(char(v >> (8 * i)));
    }
    void PutSigned(std::int32_t v) { Put(std::uint32_t(v)); }
    // Throws rather than letting a coordinate wrap to another place. Callers write x and y in
    // pairs, which keeps the record a multiple of 4 bytes.
    void Put16(std::int32_t v) {
        if (v < INT16_MIN || v > INT16_MAX) throw std::invalid_argument("metafile coordinate beyond 16 bits");
        out.push_back(char(v & 0xFF));
        out.push_back(char((v >> 8) & 0xFF));
    }
    void Rect(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b) {
        PutSigned(l);
        PutSigned(t);
        PutSigned(r);
        PutSigned(b);
    }
    void Simple(std::uint32_t type) {
        Begin(type);
        End();
    }
    void Points16(std::uint32_t type, const std::vector<Point>& points) {
        Begin(type);
        // Starts from the opposite extremes, so the first point sets all four sides.
        std::int32_t l = INT32_MAX, t = INT32_MAX, r = INT32_MIN, b = INT32_MIN;
        for (const Point& p : points) {
            l = std::min(l, p.x);
            t = std::min(t, p.y);
            r = std::max(r, p.x);
            b = std::max(b, p.y);
        }
        Rect(l, t, r, b);
        Put(std::uint32_t(points.size()));
        for (const Point& p : points) {
            Put16(p.x);
            Put16(p.y);
        }
        End();
    }

private:
    std::size_t start_ = 0;
};

// Decodes little-endian numbers without checking the position; ReadEmf and Points16 compare the
// record's size first.
class Reader {
public:
    explicit Reader(std::string_view f) : f_(f) {}
    std::uint32_t U32(std::size_t at) const {
        return std::uint32_t(std::uint8_t(f_[at])) | std::uint32_t(std::uint8_t(f_[at + 1])) << 8 |
               std::uint32_t(std::uint8_t(f_[at + 2])) << 16 | std::uint32_t(std::uint8_t(f_[at + 3])) << 24;
    }
    std::int32_t S32(std::size_t at) const { return std::int32_t(U32(at)); }
    // Narrowing to 16 signed bits restores the sign: FF FF reads as -1, not 65535.
    std::int32_t S16(std::size_t at) const {
        return std::int16_t(std::uint16_t(std::uint8_t(f_[at]) | std::uint8_t(f_[at + 1]) << 8));
    }

private:
    std::string_view f_;
};

// The 16-bit points of a record at at (size bytes): bounds, count, points; none when the count
// does not fit the record.
std::optional<std::vector<Point>> Points16(const Reader& r, std::size_t at, std::size_t size) {
    // Type and size (8), bounds (16) and count (4) come before the first point.
    if (size < 28) return std::nullopt;
    const std::uint32_t count = r.U32(at + 24);
    // Divides instead of multiplying, so a huge count cannot overflow the test: a record of 40
    // bytes admits (40 - 28) / 4 = 3 points. It also comes before the reserve, which would
    // otherwise take memory for whatever count the file claims.
    if (count > kMaxPoints || count > (size - 28) / 4) return std::nullopt;
    std::vector<Point> points;
    points.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) points.push_back({r.S16(at + 28 + 4 * i), r.S16(at + 30 + 4 * i)});
    return points;
}

}  // namespace

std::string WriteEmf(const Picture& picture) {
    Writer w;
    w.Begin(EMR_HEADER);
    w.Rect(0, 0, picture.width - 1, picture.height - 1);  // bounds, inclusive
    // The frame in 0.01 mm, for a device of the picture's size at 96 dpi.
    w.Rect(0, 0, std::int32_t(picture.width * 2540LL / 96), std::int32_t(picture.height * 2540LL / 96));
    w.Put(kSignature);
    w.Put(0x10000);
    w.Put(0);  // bytes: set below
    w.Put(0);  // records: set below
    // The handle count is 16 bits, low byte first. It stays 1, the entry kept for the metafile
    // itself, since no record creates an object.
    w.out.push_back(1);  // handles
    w.out.push_back(0);
    w.out.push_back(0);  // reserved
    w.out.push_back(0);
    w.Put(0);  // no description
    w.Put(0);
    w.Put(0);  // no palette
    w.PutSigned(picture.width);
    w.PutSigned(picture.height);
    // The device's size in millimetres at 96 dpi: 960 pixels give 254. The LL keeps the product
    // from overflowing 32 bits.
    w.PutSigned(std::int32_t(picture.width * 254LL / 960));
    w.PutSigned(std::int32_t(picture.height * 254LL / 960));
    w.End();

    // Selected once for all figures: they are filled black and get no outline.
    for (std::uint32_t object : {kBlackBrush, kNullPen}) {
        w.Begin(EMR_SELECTOBJECT);
        w.Put(object);
        w.End();
    }
    for (const Figure& f : picture.figures) {
        switch (f.kind) {
            case FigureKind::Polygon:
                // The fill mode stays in force from record to record, so it is written before each
                // polygon and path and none inherits the mode of the figure before it.
                w.Begin(EMR_SETPOLYFILLMODE);
                w.PutSigned(f.fillMode);
                w.End();
                w.Points16(EMR_POLYGON16, f.points);
                break;
            case FigureKind::Rectangle:
            case FigureKind::Ellipse:
                w.Begin(f.kind == FigureKind::Rectangle ? EMR_RECTANGLE : EMR_ELLIPSE);
                w.Rect(f.left, f.top, f.right, f.bottom);
                w.End();
                break;
            case FigureKind::RoundRect:
                w.Begin(EMR_ROUNDRECT);
                w.Rect(f.left, f.top, f.right, f.bottom);
                w.PutSigned(f.cornerWidth);
                w.PutSigned(f.cornerHeight);
                w.End();
                break;
            case FigureKind::Path: {
                if (f.types.size() != f.points.size()) throw std::invalid_argument("path points and types differ in number");
                w.Begin(EMR_SETPOLYFILLMODE);
                w.PutSigned(f.fillMode);
                w.End();
                w.Simple(EMR_BEGINPATH);
                for (std::size_t i = 0; i < f.points.size();) {
                    // The close mark is a bit on top of the point's type, so it is taken off for
                    // the comparison and looked at again once the point is written.
                    const std::uint8_t type = f.types[i] & ~PT_CLOSEFIGURE;
                    std::size_t last = i;
                    if (type == PT_MOVETO || type == PT_LINETO) {
                        w.Begin(type == PT_MOVETO ? EMR_MOVETOEX : EMR_LINETO);
                        w.PutSigned(f.points[i].x);
                        w.PutSigned(f.points[i].y);
                        w.End();
                        ++i;
                    } else if (type == PT_BEZIERTO && i + 3 <= f.points.size()) {
                        // A curve takes three points, two controls and its end, and the close mark
                        // counts on the third. These go out as 16-bit numbers and can throw in
                        // Put16, while moves and lines hold 32 bits.
                        w.Points16(EMR_POLYBEZIERTO16, {f.points[i], f.points[i + 1], f.points[i + 2]});
                        last = i + 2;
                        i += 3;
                    } else {
                        throw std::invalid_argument("path point of unknown type");
                    }
                    if (f.types[last] & PT_CLOSEFIGURE) w.Simple(EMR_CLOSEFIGURE);
                }
                w.Simple(EMR_ENDPATH);
                w.Begin(EMR_FILLPATH);
                // The bounds given are the whole picture's, not the path's own.
                w.Rect(0, 0, picture.width - 1, picture.height - 1);
                w.End();
                break;
            }
        }
    }
    // The end record is 20 bytes: no palette entries, the offset 16 where they would start, and
    // its own size once more as the last field.
    w.Begin(EMR_EOF);
    w.Put(0);
    w.Put(16);
    w.Put(20);
    w.End();
    // Both totals are known only now. The header is the first record, so its fields lie at 48 and
    // 52 of the output; the record count includes the header and the end record.
    const auto bytes = std::uint32_t(w.out.size());
    for (int i = 0; i < 4; ++i) {
        w.out[48 + i] = char(bytes >> (8 * i));
        w.out[52 + i] = char(w.records >> (8 * i));
    }
    return w.out;
}

std::optional<Picture> ReadEmf(std::string_view f) {
    const Reader r(f);
    if (f.size() < kHeaderSize || r.U32(0) != EMR_HEADER || r.U32(40) != kSignature) return std::nullopt;
    const std::uint32_t headerSize = r.U32(4);
    // A longer header is accepted and what follows the first 88 bytes is passed over.
    if (headerSize < kHeaderSize || headerSize % 4 != 0 || headerSize > f.size()) return std::nullopt;
    Picture picture;
    const std::int32_t left = r.S32(8), top = r.S32(12), right = r.S32(16), bottom = r.S32(20);
    // The bounds are inclusive, so the size is right + 1 and bottom + 1; INT32_MAX is refused
    // because adding 1 would overflow.
    if (left != 0 || top != 0 || right < 0 || bottom < 0 || right >= INT32_MAX || bottom >= INT32_MAX) return std::nullopt;
    picture.width = right + 1;
    picture.height = bottom + 1;

    std::int32_t fillMode = ALTERNATE;
    // inPath holds from the begin to the end record, pathEnded from the end to the fill record.
    // Points are taken only in the first state, a fill only in the second.
    bool inPath = false, pathEnded = false;
    Figure path;
    std::size_t at = headerSize;
    while (at < f.size()) {
        if (f.size() - at < 8) return std::nullopt;
        const std::uint32_t type = r.U32(at), size = r.U32(at + 4);
        // A size below 8 could leave the walk standing still, and one beyond the rest of the file
        // would let the field reads below run past its end.
        if (size < 8 || size % 4 != 0 || size > f.size() - at) return std::nullopt;
        auto need = [&](std::size_t n) { return size >= n; };
        switch (type) {
            // The one way to a result: whatever follows the end record is not looked at.
            case EMR_EOF: return picture;
            // Passed over, since a Picture carries no pen or brush.
            case EMR_SELECTOBJECT: break;
            case EMR_SETPOLYFILLMODE: {
                if (!need(12)) return std::nullopt;
                fillMode = r.S32(at + 8);
                if (fillMode != ALTERNATE && fillMode != WINDING) return std::nullopt;
                break;
            }
            case EMR_POLYGON16: {
                if (inPath) return std::nullopt;
                auto points = Points16(r, at, size);
                if (!points || points->size() < 3) return std::nullopt;
                Figure fig;
                fig.kind = FigureKind::Polygon;
                fig.points = std::move(*points);
                fig.fillMode = fillMode;
                picture.figures.push_back(std::move(fig));
                break;
            }
            case EMR_RECTANGLE:
            case EMR_ELLIPSE:
            case EMR_ROUNDRECT: {
                // Type and size take 8 bytes and the rectangle 16, so 24; a round rectangle has
                // two corner sizes more, so 32.
                if (inPath || !need(type == EMR_ROUNDRECT ? 32 : 24)) return std::nullopt;
                Figure fig;
                fig.kind = type == EMR_RECTANGLE ? FigureKind::Rectangle : type == EMR_ELLIPSE ? FigureKind::Ellipse : FigureKind::RoundRect;
                fig.left = r.S32(at + 8);
                fig.top = r.S32(at + 12);
                fig.right = r.S32(at + 16);
                fig.bottom = r.S32(at + 20);
                if (type == EMR_ROUNDRECT) {
                    fig.cornerWidth = r.S32(at + 24);
                    fig.cornerHeight = r.S32(at + 28);
                }
                picture.figures.push_back(fig);
                break;
            }
            case EMR_BEGINPATH:
                // Starts empty, so points of an earlier path that was never filled are dropped.
                path = Figure{};
                path.kind = FigureKind::Path;
                inPath = true;
                pathEnded = false;
                break;
            case EMR_MOVETOEX:
            case EMR_LINETO: {
                if (!need(16)) return std::nullopt;
                if (!inPath) return std::nullopt;
                // A line needs a point to start from, so a path has to begin with a move.
                if (type == EMR_LINETO && path.points.empty()) return std::nullopt;
                if (path.points.size() >= kMaxPoints) return std::nullopt;
                path.points.push_back({r.S32(at + 8), r.S32(at + 12)});
                path.types.push_back(type == EMR_MOVETOEX ? PT_MOVETO : PT_LINETO);
                break;
            }
            case EMR_POLYBEZIERTO16:
            case EMR_POLYLINETO16: {
                if (!inPath || path.points.empty()) return std::nullopt;
                auto points = Points16(r, at, size);
                if (!points || points->empty() || (type == EMR_POLYBEZIERTO16 && points->size() % 3 != 0)) return std::nullopt;
                // Points16 limits one record; this limits the sum over all records of the path.
                if (path.points.size() + points->size() > kMaxPoints) return std::nullopt;
                for (const Point& p : *points) {
                    path.points.push_back(p);
                    // Every point of a curve record gets the curve type. Six points are two
                    // curves, which WriteEmf writes back as two records of three.
                    path.types.push_back(type == EMR_POLYBEZIERTO16 ? PT_BEZIERTO : PT_LINETO);
                }
                break;
            }
            case EMR_CLOSEFIGURE:
                if (!inPath || path.types.empty()) return std::nullopt;
                // Marks the last point so far, the same place where WriteEmf looks for the mark.
                path.types.back() |= PT_CLOSEFIGURE;
                break;
            case EMR_ENDPATH:
                if (!inPath) return std::nullopt;
                inPath = false;
                pathEnded = true;
                break;
            case EMR_FILLPATH:
                if (!pathEnded || path.points.empty()) return std::nullopt;
                // Takes the mode in force at the fill, which may have been set after the path
                // began.
                path.fillMode = fillMode;
                picture.figures.push_back(std::move(path));
                // The points were moved out, so the path is made empty again. With pathEnded
                // cleared, a second fill without a new path is refused.
                path = Figure{};
                pathEnded = false;
                break;
            default: return std::nullopt;
        }
        at += size;
    }
    return std::nullopt;  // no end record
}

}  // namespace qv::emf
