/*
 * Builds the lists a paper is chosen from, turns a choice into a format id and works out the
 * rectangles of a preview. Shipped entries carry a record index and custom entries an Id, and the
 * format id tells the two apart by its sign. The shipped lists rely on the order of the records,
 * since equal names or categories are merged by runs. Both previews find the scale first, then
 * place pieces and areas relative to the card, not the panel.
 */
#include "printdialogs/paper/PaperLists.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/shared/AppSubText.h"
#include "platform/text/SjisLiteral.h"

namespace qv {

namespace {


// QRect takes both corner points as inclusive while Right and Bottom are exclusive, hence the - 1:
// Left 10 and Right 20 at scale 0.5 give pixels 5 to 9, a width of 5.
QRect Scaled(const TRect& r, double scale, QPoint origin) {
    const int left = RoundHalfAwayInt(r.Left * scale), top = RoundHalfAwayInt(r.Top * scale);
    return QRect(QPoint(left, top) + origin, QPoint(RoundHalfAwayInt(r.Right * scale) - 1, RoundHalfAwayInt(r.Bottom * scale) - 1) + origin);
}

QRect Centred(QSize panel, int width, int height) {
    return QRect((panel.width() - width) / 2, (panel.height() - height) / 2 - 1, width, height);
}

// The pieces a side of a grid shows: the stored count, but no more than the sheet holds.
int ShownPieces(int count, int sheet, int piece) { return std::min(count, MostPieces(sheet, piece)); }

// The pieces of p.pieceSize row by row from origin, gap apart.
void AddPieces(PaperPreview& p, QPoint origin, QSize gap, int columns, int rows) {
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            p.pieces.push_back(QRect(QPoint(origin.x() + c * (p.pieceSize.width() + gap.width()),
                                            origin.y() + r * (p.pieceSize.height() + gap.height())),
                                     p.pieceSize));
}

}  // namespace

std::vector<ListEntry> CategoryEntries(const ShippedPapers& papers, std::uint8_t kind) {
    std::vector<ListEntry> out;
    std::string previous;
    bool first = true;
    for (std::size_t i = 0; i < papers.formats.size(); ++i) {
        const TPaperFormat& f = papers.formats[i];
        const std::string category = ShortString(f.Category);
        // A run is judged against the record just before, whatever its kind, so previous has to
        // move on before the kind test skips a record.
        const bool changed = first || category != previous;
        first = false;
        previous = category;
        if (f.Kind != kind || !changed) continue;
        // Runs A, B, A list A once, with the index of its first run.
        if (FindEntry(out, category) < 0) out.push_back({category, std::int32_t(i)});
    }
    return out;
}

std::vector<ListEntry> LayoutPaperEntries(const ShippedPapers& papers, int first) {
    std::vector<ListEntry> out;
    if (first < 0 || std::size_t(first) >= papers.formats.size()) return out;
    const std::string category = ShortString(papers.formats[std::size_t(first)].Category);
    std::string taken;
    bool any = false;
    for (std::size_t i = std::size_t(first); i < papers.formats.size(); ++i) {
        const TPaperFormat& f = papers.formats[i];
        // A record of another category is passed over without touching taken, so it does not end a
        // run of the same name. LabelPaperEntries stops at such a record instead.
        if (ShortString(f.Category) != category) continue;
        const std::string name = ShortString(f.Name);
        if (any && name == taken) continue;
        any = true;
        taken = name;
        const int at = FindEntry(out, name);
        if (at < 0) {
            out.push_back({name, std::int32_t(i)});
            continue;
        }
        // A later run of a listed name: numbered after the name's entries, so no two read alike.
        const std::string dash = text::Sjis("－");
        // Finds the end of the name's numbered entries. With X and Y listed, a second run of X
        // finds none and goes in at position 1 with the number 2; a third run goes in at position
        // 2 with the number 3.
        int last = at, count = 1;
        for (std::size_t k = std::size_t(at) + 1; k < out.size() && out[k].text.rfind(name + dash, 0) == 0; ++k) {
            last = int(k);
            ++count;
        }
        out.insert(out.begin() + last + 1, {name + dash + ToFullWidth(std::to_string(count + 1)), std::int32_t(i)});
    }
    return out;
}

std::vector<ListEntry> LabelPaperEntries(const ShippedPapers& papers, int first) {
    std::vector<ListEntry> out;
    if (first < 0 || std::size_t(first) >= papers.formats.size()) return out;
    const std::string category = ShortString(papers.formats[std::size_t(first)].Category);
    std::string added;
    for (std::size_t i = std::size_t(first); i < papers.formats.size(); ++i) {
        const TPaperFormat& f = papers.formats[i];
        if (ShortString(f.Category) != category) break;
        const std::string name = ShortString(f.Name);
        // Only the entry just added is compared, so a name that returns after another one is
        // listed again under the same text.
        if (!out.empty() && name == added) continue;
        out.push_back({name, std::int32_t(i)});
        added = name;
    }
    return out;
}

std::vector<ListEntry> CustomPaperEntries(const CustomPapers& papers, std::uint8_t kind) {
    std::vector<ListEntry> out;
    for (const TCustomPaper& p : papers.papers)
        if (p.Format.Kind == kind) out.push_back({ShortString(p.Format.Name), p.Id});
    return out;
}

std::vector<ListEntry> BasePostcardEntries(const ShippedPapers& papers) {
    std::vector<ListEntry> out;
    std::string added;
    for (std::size_t i = 0; i < papers.formats.size(); ++i) {
        const TPaperFormat& f = papers.formats[i];
        if (f.Kind != pkPostcard || f.GridNo > 0) continue;
        const std::string name = ShortString(f.Name);
        if (!out.empty() && name == added) continue;
        out.push_back({name, std::int32_t(i)});
        added = name;
    }
    return out;
}

int FindEntry(const std::vector<ListEntry>& entries, const std::string& text) {
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].text == text) return int(i);
    return -1;
}

int FindValue(const std::vector<ListEntry>& entries, std::int32_t value) {
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].value == value) return int(i);
    return -1;
}

// Custom ids are negated to keep them apart from record indexes, which are 0 or more: Id 5 gives
// -5. Shipped variants must be neighbouring records, as value 12 with horizontal writing gives 13.
std::int32_t PostcardFormatId(bool custom, std::int32_t value, bool horizontalWriting) {
    return custom ? -value : value + (horizontalWriting ? 1 : 0);
}
// The offsets add up: from value 12 either flag alone gives 13 and both give 14.
std::int32_t EnvelopeFormatId(bool custom, std::int32_t value, bool horizontalWriting, bool landscape) {
    return custom ? -value : value + (horizontalWriting ? 1 : 0) + (landscape ? 1 : 0);
}
std::int32_t LabelFormatId(bool custom, std::int32_t value, bool landscape) { return custom ? -value : value + (landscape ? 1 : 0); }
std::int32_t CardFormatId(bool custom, std::int32_t value, bool verticalWriting, bool landscape) {
    return custom ? -value : value + (verticalWriting ? 1 : 0) + (landscape ? 1 : 0);
}

std::string SizeText(int width, int height) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.1f x %.1f mm", width / 10.0, height / 10.0);
    return buffer;
}

std::string CountText(int columns, int rows) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%d x %d ", columns, rows);
    return buffer + text::Sjis("枚");
}

PaperPreview LayoutPreview(const TPaperFormat& f, const TPaperGrid* grid, QSize panel) {
    PaperPreview p;
    const int ex = PieceExtent(grid ? grid->SheetWidth : f.Width), ey = PieceExtent(grid ? grid->SheetHeight : f.Height);
    // A paper without a size gives an empty preview with scale 0; the divisions below need both
    // extents above zero.
    if (ex <= 0 || ey <= 0) return p;
    // The tighter side decides, so both fit: a 1000 x 1480 paper is 378 x 559 units, and in a 300
    // x 300 panel the height gives 270 / 559, about 0.483, for a card of 183 x 270.
    p.scale = std::min(0.9 * panel.height() / ey, 0.9 * panel.width() / ex);
    p.card = Centred(panel, RoundHalfAwayInt(ex * p.scale), RoundHalfAwayInt(ey * p.scale));
    QPoint origin;
    if (grid) {
        // The 0.5 added before rounding keeps a piece from being smaller than its scaled extent:
        // 40.2 becomes 41, where LabelPreview gives 40.
        const int pw = RoundHalfAwayInt(p.scale * PieceExtent(f.Width) + 0.5), ph = RoundHalfAwayInt(p.scale * PieceExtent(f.Height) + 0.5);
        origin = QPoint(RoundHalfAwayInt(PieceExtent(grid->MarginLeft) * p.scale), RoundHalfAwayInt(PieceExtent(grid->MarginTop) * p.scale));
        const int gx = RoundHalfAwayInt(PieceExtent(grid->SpacingX) * p.scale), gy = RoundHalfAwayInt(PieceExtent(grid->SpacingY) * p.scale);
        p.pieceSize = QSize(pw, ph);
        AddPieces(p, origin, {gx, gy}, ShownPieces(grid->Columns, grid->SheetWidth, f.Width),
                  ShownPieces(grid->Rows, grid->SheetHeight, f.Height));
    } else {
        p.pieceSize = p.card.size();
    }
    // Areas are already in the units PieceExtent gives, so they need only the scale; origin is
    // zero without a grid and the first piece's corner with one.
    for (int i = 0; i < std::min(f.AutoAreaCount, 13); ++i) p.areas.push_back(Scaled(f.AutoAreas[i], p.scale, origin));
    return p;
}

PaperPreview LabelPreview(const TPaperFormat& f, const TPaperGrid* grid, QSize panel) {
    if (!grid) return LayoutPreview(f, nullptr, panel);
    PaperPreview p;
    // The grid is stored for the unturned sheet, so it is turned here before anything is measured.
    // The piece's own sides are already as shown and come straight from f.
    const LabelShown s = ShownFromStored(f, *grid);
    const int ex = PieceExtent(s.sheetWidth), ey = PieceExtent(s.sheetHeight);
    if (ex <= 0 || ey <= 0) return p;
    p.scale = std::min(0.9 * panel.height() / ey, 0.9 * panel.width() / ex);
    p.card = Centred(panel, RoundHalfAwayInt(ex * p.scale), RoundHalfAwayInt(ey * p.scale));
    const int pw = RoundHalfAwayInt(p.scale * PieceExtent(f.Width)), ph = RoundHalfAwayInt(p.scale * PieceExtent(f.Height));
    const QPoint origin(RoundHalfAwayInt(PieceExtent(s.marginLeft) * p.scale), RoundHalfAwayInt(PieceExtent(s.marginTop) * p.scale));
    const int gx = RoundHalfAwayInt(PieceExtent(s.spacingX) * p.scale), gy = RoundHalfAwayInt(PieceExtent(s.spacingY) * p.scale);
    p.pieceSize = QSize(pw, ph);
    AddPieces(p, origin, {gx, gy}, ShownPieces(s.columns, s.sheetWidth, s.width), ShownPieces(s.rows, s.sheetHeight, s.height));
    for (int i = 0; i < std::min(f.AutoAreaCount, 13); ++i) p.areas.push_back(Scaled(f.AutoAreas[i], p.scale, origin));
    return p;
}

}  // namespace qv
