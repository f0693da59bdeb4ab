#include "tools/paperformats/PaperFormatTable.h"

#include <cstring>
#include <stdexcept>

#include "printmodel/BarRect.h"
#include "platform/text/SjisLiteral.h"

namespace qv::papertable {

namespace {

using text::Sjis;

// Fractions of the piece's extent (1/96 inch) to a rectangle.
struct Frac {
    double l, t, r, b;
};

TRect At(const Frac& f, int ex, int ey) {
    return {int(f.l * ex), int(f.t * ey), int(f.r * ex), int(f.b * ey)};
}

// The barcode's area: the largest size that fits the reading length, placed at (x, y) and kept
// inside the piece.
TRect BarcodeArea(bool horizontal, double fx, double fy, int ex, int ey) {
    int size = 0;
    FitBarcodeSize(horizontal ? int(ex * 254.0 / 96) : int(ey * 254.0 / 96), size);
    const int length = BarcodeLength(size), height = BarcodeHeight(size);
    const int w = horizontal ? length : height, h = horizontal ? height : length;
    const int left = std::max(0, std::min(int(fx * ex), ex - w)), top = std::max(0, std::min(int(fy * ey), ey - h));
    return {left, top, left + w, top + h};
}

// Splits r into n strips across (vertical writing: columns from the right) or down.
std::vector<TRect> Strips(const TRect& r, int n, bool vertical) {
    std::vector<TRect> out;
    for (int i = 0; i < n; ++i) {
        if (vertical) {
            const int w = r.Width() / n, right = r.Right - i * w;
            out.push_back({right - w, r.Top, right, r.Bottom});
        } else {
            const int h = r.Height() / n, top = r.Top + i * h;
            out.push_back({r.Left, top, r.Right, top + h});
        }
    }
    return out;
}

// Splits a line into two parts along it, the first taking the given share of its length.
std::vector<TRect> Along(const TRect& l, bool vertical, double share) {
    if (vertical) {
        const int cut = l.Top + int(l.Height() * share);
        return {{l.Left, l.Top, l.Right, cut}, {l.Left, cut, l.Right, l.Bottom}};
    }
    const int cut = l.Left + int(l.Width() * share);
    return {{l.Left, l.Top, cut, l.Bottom}, {cut, l.Top, l.Right, l.Bottom}};
}

// Splits r into two lines as Strips does and each line into two parts along it, line by line.
// Four frames of a small piece stay tall enough to read this way, where four strips would be a
// few pixels each.
std::vector<TRect> TwoByTwo(const TRect& r, bool vertical, double firstShare, double secondShare) {
    const std::vector<TRect> lines = Strips(r, 2, vertical);
    std::vector<TRect> out = Along(lines[0], vertical, firstShare);
    for (const TRect& part : Along(lines[1], vertical, secondShare)) out.push_back(part);
    return out;
}

// Company and department on the first line, post and name on the second, the name with the
// larger share.
std::vector<TRect> NameParts(const TRect& name, bool vertical) { return TwoByTwo(name, vertical, 0.5, 0.35); }

void SetAreas(TPaperFormat& f, const std::vector<TRect>& autoAreas, const std::vector<TRect>& manualAreas) {
    f.AutoAreaCount = int(autoAreas.size());
    for (std::size_t i = 0; i < autoAreas.size(); ++i) f.AutoAreas[i] = autoAreas[i];
    f.ManualAreaCount = int(manualAreas.size());
    for (std::size_t i = 0; i < manualAreas.size(); ++i) f.ManualAreas[i] = manualAreas[i];
}

// Postcards and envelopes: addressee postal code, address, name, barcode, then the sender's
// postal code, address, name and contacts (none on a reply card).
void AddressAreas(TPaperFormat& f, bool vertical, bool sender) {
    const int ex = PieceExtent(f.Width), ey = PieceExtent(f.Height);
    const TRect pos = At({0.44, 0.08, 0.92, 0.135}, ex, ey);
    TRect address, name, sPos, sAddress, sName, contact1, contact2;
    TRect barcode;
    if (vertical) {
        address = At({0.70, 0.18, 0.90, 0.80}, ex, ey);
        name = At({0.40, 0.18, 0.64, 0.88}, ex, ey);
        barcode = BarcodeArea(false, 0.93, 0.18, ex, ey);
        sPos = At({0.05, 0.90, 0.32, 0.94}, ex, ey);
        sAddress = At({0.23, 0.46, 0.36, 0.88}, ex, ey);
        sName = At({0.12, 0.46, 0.22, 0.88}, ex, ey);
        contact1 = At({0.07, 0.46, 0.11, 0.88}, ex, ey);
        contact2 = At({0.02, 0.46, 0.06, 0.88}, ex, ey);
    } else {
        // The address starts below the stamp's place in the top-left corner of a postcard.
        address = At({0.10, 0.26, 0.92, 0.44}, ex, ey);
        name = At({0.10, 0.47, 0.92, 0.62}, ex, ey);
        barcode = BarcodeArea(true, 0.04, 0.65, ex, ey);
        sPos = At({0.06, 0.74, 0.40, 0.78}, ex, ey);
        sAddress = At({0.06, 0.79, 0.62, 0.88}, ex, ey);
        sName = At({0.06, 0.89, 0.62, 0.95}, ex, ey);
        contact1 = At({0.64, 0.79, 0.96, 0.87}, ex, ey);
        contact2 = At({0.64, 0.87, 0.96, 0.95}, ex, ey);
    }
    std::vector<TRect> autoAreas = {pos, address, name, barcode};
    std::vector<TRect> manual = {pos};
    for (const TRect& r : Strips(address, 3, vertical)) manual.push_back(r);
    // Company, department and post share the name's room with the name.
    const std::vector<TRect> nameParts = Strips(name, 4, vertical);
    manual.insert(manual.end(), {nameParts[0], nameParts[1], nameParts[2], nameParts[3], barcode});
    if (sender) {
        autoAreas.insert(autoAreas.end(), {sPos, sAddress, sName, contact1, contact2});
        manual.push_back(sPos);
        for (const TRect& r : Strips(sAddress, 3, vertical)) manual.push_back(r);
        const std::vector<TRect> senderParts = NameParts(sName, vertical);
        manual.insert(manual.end(), {senderParts[0], senderParts[1], senderParts[2], senderParts[3]});
        // A contact column of vertical writing is one line wide: its two contacts share its length.
        for (const TRect& contact : {contact1, contact2})
            for (const TRect& r : vertical ? Along(contact, true, 0.5) : Strips(contact, 2, false)) manual.push_back(r);
    }
    SetAreas(f, autoAreas, manual);
}

// Labels and cards: postal code, address, name, four additions (and a label's barcode last).
// The lines share the piece evenly, the company, department, post and name two to a line and the
// additions likewise, so that even the smallest label gives every line about 3.5 mm.
void PieceAreas(TPaperFormat& f, bool horizontal) {
    const int ex = PieceExtent(f.Width), ey = PieceExtent(f.Height);
    const bool label = f.Kind == pkLabel;
    TRect pos, address, name, additions, barcode;
    if (horizontal) {
        // Eight lines down: the postal code, three address lines, two name lines and two lines of
        // additions; a label keeps the bottom for the barcode.
        const double top = 0.02, bottom = label ? 0.90 : 0.97, line = (bottom - top) / 8;
        auto lines = [&](int first, int count) { return At({0.05, top + first * line, 0.95, top + (first + count) * line}, ex, ey); };
        pos = At({0.05, top, 0.45, top + line}, ex, ey);
        address = lines(1, 3);
        name = lines(4, 2);
        additions = lines(6, 2);
        barcode = BarcodeArea(true, 0.05, 0.91, ex, ey);
    } else {
        // The postal code across the top, then seven columns from the right: three address lines,
        // two name lines and two lines of additions; a label keeps the left edge for the barcode.
        const double left = label ? 0.11 : 0.03, right = 0.97, line = (right - left) / 7;
        auto lines = [&](int first, int count) { return At({right - (first + count) * line, 0.10, right - first * line, 0.97}, ex, ey); };
        pos = At({0.40, 0.02, 0.97, 0.08}, ex, ey);
        address = lines(0, 3);
        name = lines(3, 2);
        additions = lines(5, 2);
        barcode = BarcodeArea(false, 0.01, 0.10, ex, ey);
    }
    const std::vector<TRect> adds = TwoByTwo(additions, !horizontal, 0.5, 0.5);
    std::vector<TRect> autoAreas = {pos, address, name, adds[0], adds[1], adds[2], adds[3]};
    std::vector<TRect> manual = {pos};
    for (const TRect& r : Strips(address, 3, !horizontal)) manual.push_back(r);
    for (const TRect& r : NameParts(name, !horizontal)) manual.push_back(r);
    manual.insert(manual.end(), adds.begin(), adds.end());
    if (label) {
        autoAreas.push_back(barcode);
        manual.push_back(barcode);
    }
    SetAreas(f, autoAreas, manual);
}

TPaperFormat Record(std::uint8_t kind, const char* category, const char* name, int direction, int width, int height,
                    const char* picture, int gridNo) {
    TPaperFormat f;
    std::memset(static_cast<void*>(&f), 0, sizeof f);
    f.Kind = kind;
    SetShortString(f.Category, Sjis(category));
    SetShortString(f.Name, Sjis(name));
    f.Direction = direction;
    f.Width = width;
    f.Height = height;
    SetShortString(f.Picture, picture);
    f.GridNo = gridNo;
    return f;
}

struct Envelope {
    const char *category, *name, *picture, *turnedPicture;
    int width, height;
};
struct LabelSheet {
    const char* name;
    int width, height, columns, rows, spacingX, spacingY;
};

}  // namespace

ShippedPapers ShippedPaperTable() {
    ShippedPapers p;
    // Postcards: 縦書き, 横書き.
    struct Card {
        const char *name, *picture;
        bool sender;
    };
    const Card cards[] = {{"通常はがき", "Hagaki.bmp", true}, {"往復はがき（往信）", "Ofuku.bmp", true},
                          {"往復はがき（返信）", "Ofuku.bmp", false}};
    for (const Card& c : cards)
        for (int direction : {0, 1}) {
            TPaperFormat f = Record(pkPostcard, "はがき", c.name, direction, 1000, 1480, c.picture, 0);
            AddressAreas(f, direction == 0, c.sender);
            p.formats.push_back(f);
        }
    // Envelopes: 縦 paper 縦書き, 縦 paper 横書き, 横 paper 横書き.
    const Envelope envelopes[] = {
        {"長形封筒", "長形3号", "Naga3.bmp", "Naga3Y.bmp", 1200, 2350}, {"長形封筒", "長形4号", "Naga4.bmp", "Naga4Y.bmp", 900, 2050},
        {"角形封筒", "角形2号", "Kaku2.bmp", "Kaku2Y.bmp", 2400, 3320}, {"洋形封筒", "洋形2号", "You2.bmp", "You2Y.bmp", 1140, 1620},
        {"洋形封筒", "洋形4号", "You4.bmp", "You4Y.bmp", 1050, 2350},
    };
    for (const Envelope& e : envelopes)
        for (int direction : {0, 1, 2}) {
            const bool turned = direction == 2;
            TPaperFormat f = Record(pkEnvelope, e.category, e.name, direction, turned ? e.height : e.width,
                                    turned ? e.width : e.height, turned ? e.turnedPicture : e.picture, 0);
            AddressAreas(f, direction == 0, true);
            p.formats.push_back(f);
        }
    // A4 label sheets: 縦, 横 (the piece as it lies on the turned sheet); one grid each.
    const LabelSheet labels[] = {
        {"A4 10面（86.4×50.8）", 864, 508, 2, 5, 0, 0}, {"A4 12面（86.4×42.3）", 864, 423, 2, 6, 0, 0},
        {"A4 18面（70.0×42.3）", 700, 423, 3, 6, 0, 0}, {"A4 21面（70.0×38.1）", 700, 381, 3, 7, 0, 0},
        {"A4 24面（66.0×33.9）", 660, 339, 3, 8, 25, 0},
    };
    for (const LabelSheet& l : labels) {
        const int usedX = l.columns * l.width + (l.columns - 1) * l.spacingX, usedY = l.rows * l.height + (l.rows - 1) * l.spacingY;
        p.grids.push_back({2100, 2970, l.columns, l.rows, (2100 - usedX) / 2, (2970 - usedY) / 2, l.spacingX, l.spacingY});
        const int grid = int(p.grids.size());
        for (int direction : {0, 1}) {
            TPaperFormat f = Record(pkLabel, "A4ラベル", l.name, direction, direction ? l.height : l.width,
                                    direction ? l.width : l.height, "", grid);
            PieceAreas(f, IsHorizontalPaper(f));
            p.formats.push_back(f);
        }
    }
    // Business cards 91 x 55 on A4, ten to a sheet: 縦 paper 横書き, 横 paper 横書き, 横 paper 縦書き.
    p.grids.push_back({2100, 2970, 2, 5, 140, 110, 0, 0});
    const int cardGrid = int(p.grids.size());
    for (int direction : {0, 1, 2}) {
        TPaperFormat f = Record(pkCard, "名刺", "A4 10面（91×55）", direction, direction ? 550 : 910, direction ? 910 : 550, "", cardGrid);
        PieceAreas(f, IsHorizontalPaper(f));
        p.formats.push_back(f);
    }
    return p;
}

std::vector<Picture> ShippedPictures() {
    // White pieces at 96 dpi with the seven red postal-code boxes where the postal service puts
    // them (from the top-right corner), and the stamp's place on postcards.
    struct Blank {
        const char* file;
        int width, height;  // 0.1 mm
        bool stamp;
    };
    const Blank blanks[] = {{"Hagaki.bmp", 1000, 1480, true}, {"Ofuku.bmp", 1000, 1480, true}, {"Naga3.bmp", 1200, 2350, false},
                            {"Naga4.bmp", 900, 2050, false},  {"Kaku2.bmp", 2400, 3320, false}, {"You2.bmp", 1140, 1620, false},
                            {"You4.bmp", 1050, 2350, false}};
    std::vector<Picture> out;
    for (const Blank& b : blanks) {
        const int w = PieceExtent(b.width), h = PieceExtent(b.height);
        Dib dib = Dib::Make(w, h, 24);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) dib.SetRaw(x, y, 0xFFFFFF);
        // Frames three pixels wide, so that they stay visible in the dialogs' small previews.
        auto frame = [&](int left, int top, int right, int bottom, std::uint32_t colour) {
            for (int y = top; y <= bottom; ++y)
                for (int x = left; x <= right; ++x) {
                    const bool edge = x - left < 3 || right - x < 3 || y - top < 3 || bottom - y < 3;
                    if (edge && x >= 0 && x < w && y >= 0 && y < h) dib.SetRaw(x, y, colour);
                }
        };
        // Boxes of 5.7 x 8 mm at pitches of 7 mm (6.8 mm for the last four), the first 44 mm
        // from the right edge of a postcard's 100 mm, 12 mm from the top.
        const double mm = 96 / 25.4;
        const double right = b.width / 10.0 - 8.0;
        const double pitches[] = {7.0, 7.0, 7.9, 6.8, 6.8, 6.8, 6.8};
        double x = right - 48.0;
        for (double pitch : pitches) {
            frame(int(x * mm), int(12 * mm), int((x + 5.7) * mm), int(20 * mm), 0xE03030);
            x += pitch;
        }
        if (b.stamp) frame(int(kStamp.left * mm), int(kStamp.top * mm), int(kStamp.right * mm), int(kStamp.bottom * mm), 0xC0C0C0);
        // An envelope fed turned: the same envelope a quarter turn clockwise.
        if (!b.stamp) {
            std::string turned = b.file;
            turned.insert(turned.size() - 4, "Y");
            if (auto t = RotateBitmap(dib, 1)) out.push_back({turned, std::move(*t)});
        }
        out.push_back({b.file, std::move(dib)});
    }
    return out;
}

void WriteShippedPapers(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder / "Format", ec);
    if (ec) throw std::runtime_error("cannot create " + (folder / "Format").string());
    if (!WriteFileWhole(folder / kShippedPaperFile, ShippedPaperBytes(ShippedPaperTable()), 0644))
        throw std::runtime_error("cannot write " + (folder / kShippedPaperFile).string());
    for (const Picture& p : ShippedPictures())
        if (!WriteFileWhole(folder / "Format" / p.file, WriteBmp(p.bitmap), 0644))
            throw std::runtime_error("cannot write " + (folder / "Format" / p.file).string());
}

}  // namespace qv::papertable
