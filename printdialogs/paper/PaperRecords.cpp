/*
 * Reads, limits, changes and writes the shipped and custom paper files, and does the size
 * arithmetic for papers and label sheets. Both files open with an inverted signature and
 * little-endian integers, followed by raw paper records and then raw grid records, so the struct
 * layout is the file format. Loading clamps the records, since later code walks arrays by their
 * counts. Papers name their grid by a number counted from 1, which registering and deleting must
 * keep in step. ShownFromStored and StoreShown convert a label sheet between its stored and shown
 * frames; the limits apply to the shown one.
 */
#include "printdialogs/paper/PaperRecords.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

#include "printmodel/BarRect.h"
#include "platform/text/Cp932.h"
#include "platform/text/SjisLiteral.h"
#include "platform/tempfiles/TempFiles.h"

namespace qv {

namespace {

// The caller makes sure four bytes are there. The cast to unsigned char keeps a byte above 127
// from spreading its sign: FC 02 00 00 in hex gives 764.
std::int32_t Le32(const std::string& bytes, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(bytes[at + std::size_t(i)]);
    return static_cast<std::int32_t>(v);
}

std::string Inverted(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(~c);
    return out;
}

// Count records of Size from at, zero-filled where the bytes end.
template <typename Record>
std::vector<Record> Records(const std::string& bytes, std::size_t& at, std::int32_t count) {
    std::vector<Record> out;
    // A damaged count cannot make us allocate more than the file could hold.
    const std::size_t n = count <= 0 ? 0 : std::min<std::size_t>(std::size_t(count), bytes.size() / sizeof(Record) + 1);
    // The + 1 above lets in a last record cut by the end of the file: 1000 bytes allow at most two
    // 656-byte records, whatever the count says.
    out.resize(n);
    for (Record& r : out) {
        std::memset(static_cast<void*>(&r), 0, sizeof r);
        if (at < bytes.size()) std::memcpy(&r, bytes.data() + at, std::min(sizeof r, bytes.size() - at));
        at += sizeof r;
    }
    return out;
}

int Round(double x) { return static_cast<int>(x < 0 ? -std::floor(-x + 0.5) : std::floor(x + 0.5)); }

}  // namespace

// At least 1, even for a piece larger than the sheet or of no size. A piece below kPieceMin counts
// as kPieceMin, which bounds the result. Spacing is ignored: 2100 / 500 gives 4.
int MostPieces(int sheet, int piece) {
    return piece > 0 ? std::max(1, std::clamp(sheet, 0, kSheetMax) / std::max(piece, kPieceMin)) : 1;
}

TPaperFormat InPaperRange(TPaperFormat f) {
    f.Width = std::clamp(f.Width, 0, kSheetMax);
    f.Height = std::clamp(f.Height, 0, kSheetMax);
    // Loops elsewhere walk the area arrays by these counts, so a count from a damaged file must
    // not exceed the arrays.
    f.AutoAreaCount = std::clamp(f.AutoAreaCount, 0, int(std::size(f.AutoAreas)));
    f.ManualAreaCount = std::clamp(f.ManualAreaCount, 0, int(std::size(f.ManualAreas)));
    for (TRect& r : f.AutoAreas) r = ClampedToLayout(r);
    for (TRect& r : f.ManualAreas) r = ClampedToLayout(r);
    return f;
}

TPaperGrid InPaperRange(TPaperGrid g) {
    // The sheet is clamped before Columns and Rows, whose limits are computed from it.
    for (std::int32_t* v : {&g.SheetWidth, &g.SheetHeight, &g.MarginLeft, &g.MarginTop, &g.SpacingX, &g.SpacingY})
        *v = std::clamp(*v, 0, kSheetMax);
    g.Columns = std::clamp(g.Columns, 0, MostPieces(g.SheetWidth, kPieceMin));
    g.Rows = std::clamp(g.Rows, 0, MostPieces(g.SheetHeight, kPieceMin));
    return g;
}

SignedFileRead ReadSignedFile(const std::filesystem::path& file, std::string_view signature, std::string& bytes) {
    using Read = SignedFileRead;
    std::error_code ec;
    // symlink_status looks at the link itself, so a link to nowhere is Unreadable and not Missing;
    // LoadCustomPapers keeps the two apart.
    if (!std::filesystem::exists(std::filesystem::symlink_status(file, ec))) return Read::Missing;
    if (!std::filesystem::is_regular_file(file, ec)) return Read::Unreadable;
    std::ifstream in(file, std::ios::binary);
    if (!in) return Read::Unreadable;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) return Read::Unreadable;
    if (bytes.size() < signature.size() || bytes.compare(0, signature.size(), Inverted(signature)) != 0) return Read::Foreign;
    return Read::Ok;
}

// Zero past the end, so a file cut inside its header reads as holding no records.
std::int32_t SignedFileInt(const std::string& bytes, std::size_t at) { return at + 4 <= bytes.size() ? Le32(bytes, at) : 0; }
void PutSignedFileInt(std::string& out, std::int32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xFF);
}

// The first byte holds the length, which leaves size - 1 bytes for the text. The field is zeroed
// first so that the tail of a longer earlier text does not reach the file.
void SetShortString(char* field, std::size_t size, std::string_view text) {
    std::memset(field, 0, size);
    const std::string cut = cp932::CutBytes(text, size - 1);
    field[0] = static_cast<char>(cut.size());
    std::memcpy(field + 1, cut.data(), cut.size());
}

// GridNo counts from 1; 0 and numbers beyond the table give a default grid.
TPaperGrid ShippedPapers::GridOf(const TPaperFormat& f) const {
    if (f.GridNo > 0 && std::size_t(f.GridNo) <= grids.size()) return grids[std::size_t(f.GridNo) - 1];
    return TPaperGrid{};
}

int ShippedPapers::FirstOfKind(std::uint8_t kind) const {
    for (std::size_t i = 0; i < formats.size(); ++i)
        if (formats[i].Kind == kind) return int(i);
    return -1;
}

// The pointer goes into papers, so it must not be used after a paper is registered or deleted.
const TCustomPaper* CustomPapers::Find(std::int32_t id) const {
    const int i = IndexOf(id);
    return i < 0 ? nullptr : &papers[std::size_t(i)];
}

int CustomPapers::IndexOf(std::int32_t id) const {
    for (std::size_t i = 0; i < papers.size(); ++i)
        if (papers[i].Id == id) return int(i);
    return -1;
}

TPaperGrid CustomPapers::GridOf(const TCustomPaper& p) const {
    if (p.Format.GridNo > 0 && std::size_t(p.Format.GridNo) <= grids.size()) return grids[std::size_t(p.Format.GridNo) - 1];
    return TPaperGrid{};
}

bool CustomPapers::HasKind(std::uint8_t kind) const {
    for (const TCustomPaper& p : papers)
        if (p.Format.Kind == kind) return true;
    return false;
}

ShippedPapers LoadShippedPapers(const std::filesystem::path& file) {
    ShippedPapers out;
    std::string bytes;
    if (ReadSignedFile(file, kShippedSignature, bytes) != SignedFileRead::Ok) return out;
    std::size_t at = 36;
    // Formats must be read before grids: Records moves at along, and the grids start where the
    // formats end. The table offset stored at 28 is not used.
    out.formats = Records<TPaperFormat>(bytes, at, SignedFileInt(bytes, 24));
    out.grids = Records<TPaperGrid>(bytes, at, SignedFileInt(bytes, 32));
    for (TPaperFormat& f : out.formats) f = InPaperRange(f);
    for (TPaperGrid& g : out.grids) g = InPaperRange(g);
    return out;
}

CustomPapers LoadCustomPapers(const std::filesystem::path& file) {
    CustomPapers out;
    std::string bytes;
    switch (ReadSignedFile(file, kCustomSignature, bytes)) {
    case SignedFileRead::Missing: return out;
    case SignedFileRead::Foreign: out.state = CustomFileState::Foreign; return out;
    case SignedFileRead::Unreadable: out.state = CustomFileState::Unreadable; return out;
    case SignedFileRead::Ok: break;
    }
    out.state = CustomFileState::Ours;
    // The header holds lastId at 24, the paper count at 28, the grid table's offset at 32 and the
    // grid count at 36, with records from 40. CustomPaperBytes has to write the same order.
    out.lastId = SignedFileInt(bytes, 24);
    std::size_t at = 40;
    out.papers = Records<TCustomPaper>(bytes, at, SignedFileInt(bytes, 28));
    out.grids = Records<TPaperGrid>(bytes, at, SignedFileInt(bytes, 36));
    for (TCustomPaper& p : out.papers) p.Format = InPaperRange(p.Format);
    for (TPaperGrid& g : out.grids) g = InPaperRange(g);
    return out;
}

std::string ShippedPaperBytes(const ShippedPapers& papers) {
    std::string out = Inverted(kShippedSignature);
    PutSignedFileInt(out, std::int32_t(papers.formats.size()));
    PutSignedFileInt(out, std::int32_t(36 + 656 * papers.formats.size()));
    PutSignedFileInt(out, std::int32_t(papers.grids.size()));
    for (const TPaperFormat& f : papers.formats) out.append(reinterpret_cast<const char*>(&f), sizeof f);
    for (const TPaperGrid& g : papers.grids) out.append(reinterpret_cast<const char*>(&g), sizeof g);
    return out;
}

std::string CustomPaperBytes(const CustomPapers& papers) {
    std::string out = Inverted(kCustomSignature);
    PutSignedFileInt(out, papers.lastId);
    PutSignedFileInt(out, std::int32_t(papers.papers.size()));
    PutSignedFileInt(out, std::int32_t(40 + 668 * papers.papers.size()));
    PutSignedFileInt(out, std::int32_t(papers.grids.size()));
    for (const TCustomPaper& p : papers.papers) out.append(reinterpret_cast<const char*>(&p), sizeof p);
    for (const TPaperGrid& g : papers.grids) out.append(reinterpret_cast<const char*>(&g), sizeof g);
    return out;
}

bool WriteFileWhole(const std::filesystem::path& file, std::string_view bytes, unsigned mode) {
    return tempfiles::ReplaceFile(file, bytes, static_cast<mode_t>(mode));
}

bool SaveCustomPapers(const CustomPapers& papers, const std::filesystem::path& file) {
    if (!papers.Writable()) return true;  // someone else's file: left as it is
    if (papers.papers.empty()) {
        std::error_code ec;
        // Removing a file that is not there sets no error, so saving an empty list twice succeeds.
        std::filesystem::remove(file, ec);
        return !ec;
    }
    return WriteFileWhole(file, CustomPaperBytes(papers));
}

std::int32_t RegisterCustomPaper(CustomPapers& papers, TCustomPaper paper, const TPaperGrid* grid) {
    // Taken from lastId and not from the list's size, so an Id freed by DeleteCustomPaper is not
    // handed out again while lastId is kept.
    paper.Id = ++papers.lastId;
    if (grid && (paper.Format.Kind == pkLabel || paper.Format.Kind == pkCard)) {
        papers.grids.push_back(*grid);
        paper.Format.GridNo = std::int32_t(papers.grids.size());
    }
    papers.papers.push_back(paper);
    return paper.Id;
}

void DeleteCustomPaper(CustomPapers& papers, std::size_t index) {
    if (index >= papers.papers.size()) return;
    // A copy, since erase moves the next record into this place.
    const TCustomPaper removed = papers.papers[index];
    papers.papers.erase(papers.papers.begin() + std::ptrdiff_t(index));
    const bool ownsGrid = removed.Format.Kind == pkLabel || removed.Format.Kind == pkCard;
    const std::int32_t no = removed.Format.GridNo;
    if (!ownsGrid || no <= 0 || std::size_t(no) > papers.grids.size()) return;
    papers.grids.erase(papers.grids.begin() + (no - 1));
    // Closes the gap left in grids: when grid 2 goes, the label that used 3 finds its grid at 2.
    // Other kinds own no grid here and keep their number.
    for (TCustomPaper& p : papers.papers)
        if ((p.Format.Kind == pkLabel || p.Format.Kind == pkCard) && p.Format.GridNo >= no) --p.Format.GridNo;
}

std::string CustomPaperName(std::string_view typed) {
    std::size_t from = 0, to = typed.size();
    // Blanks at both ends, half- and full-width.
    for (;;) {
        if (from < to && typed[from] == ' ') ++from;
        else if (to - from >= 2 && typed.substr(from, 2) == "\x81\x40") from += 2;
        else break;
    }
    for (;;) {
        // The bytes 81 40 can also be the second byte of one character followed by @, so they
        // count as a blank only where a character starts. The leading loop needs no such test, as
        // it steps from one character start to the next.
        if (to > from && typed[to - 1] == ' ') --to;
        else if (to - from >= 2 && typed.substr(to - 2, 2) == "\x81\x40" && cp932::CutLength(typed.substr(from, to - from), to - from - 2) == to - from - 2) to -= 2;
        else break;
    }
    std::string name(typed.substr(from, to - from));
    std::size_t chars = 0, at = 0;
    while (at < name.size() && chars < 30) {
        at += cp932::CharLength(name, at);
        ++chars;
    }
    return cp932::CutBytes(name.substr(0, at), sizeof(TPaperFormat::Name) - 1);
}

bool CustomNameUsed(const CustomPapers& papers, std::uint8_t kind, std::string_view name) {
    // Compared in the cut form that is stored, or a long name would not match itself. Blanks are
    // not trimmed here, so name should already have been through CustomPaperName.
    const std::string stored = cp932::CutBytes(name, sizeof(TPaperFormat::Name) - 1);
    for (const TCustomPaper& p : papers.papers)
        if (p.Format.Kind == kind && ShortString(p.Format.Name) == stored) return true;
    return false;
}

// From 0.1 mm to units of 96 per inch, 254 tenths being one inch: 1000 gives 377.95, rounded to
// 378.
int PieceExtent(int tenthMm) { return Round(tenthMm / 254.0 * 96.0); }

// -1 means no barcode area and also comes out for a label without areas; DeriveFormat then treats
// no area as the barcode.
int BarcodeAreaIndex(const TPaperFormat& f, bool manual) {
    switch (f.Kind) {
    case pkPostcard:
    case pkEnvelope: return manual ? 8 : 3;
    case pkLabel: return (manual ? f.ManualAreaCount : f.AutoAreaCount) - 1;
    default: return -1;
    }
}

TPaperFormat DeriveFormat(const TPaperFormat& base, int width, int height) {
    TPaperFormat f = base;
    f.Width = width;
    f.Height = height;
    // A base side of zero gives no ratio, so the areas keep their place along it.
    const double sx = base.Width ? double(width) / base.Width : 1.0, sy = base.Height ? double(height) / base.Height : 1.0;
    const int extentX = PieceExtent(width), extentY = PieceExtent(height);
    // The barcode keeps inside the piece across its reading direction.
    const bool alongX = ((f.Kind == pkPostcard || f.Kind == pkEnvelope) && f.Direction != 0) || (f.Kind == pkLabel && f.Direction == 0);
    auto derive = [&](const TRect* from, TRect* to, int count, int barcode) {
        for (int i = 0; i < count && i < (from == base.AutoAreas ? 13 : 22); ++i) {
            const TRect& a = from[i];
            TRect& r = to[i];
            if (i == barcode) {
                // The barcode moves but keeps its size. Going from 1000 to 500 wide gives sx 0.5
                // and extentX 189; with alongX, a barcode 60 wide at 300 goes to 150, then back to
                // 129 so that it ends at 189.
                const int w = a.Width(), h = a.Height();
                int left = Round(a.Left * sx), top = Round(a.Top * sy);
                if (alongX)
                    left = std::min(std::max(left, 0), extentX - w);
                else
                    top = std::min(std::max(top, 0), extentY - h);
                r = {left, top, left + w, top + h};
                continue;
            }
            r = {Round(a.Left * sx), Round(a.Top * sy), Round(a.Right * sx), Round(a.Bottom * sy)};
            // Shrinking leaves an area at least 10 units a side: one from 0 to 30 at 0.2 would end
            // at 6 and is widened to 10.
            if (r.Right - r.Left < 10) r.Right = r.Left + 10;
            if (r.Bottom - r.Top < 10) r.Bottom = r.Top + 10;
        }
    };
    derive(base.AutoAreas, f.AutoAreas, base.AutoAreaCount, BarcodeAreaIndex(base, false));
    derive(base.ManualAreas, f.ManualAreas, base.ManualAreaCount, BarcodeAreaIndex(base, true));
    return f;
}

TCustomPaper MakeCustomPaper(const TPaperFormat& base, int baseIndex, std::string_view name, int width, int height) {
    TCustomPaper p;
    // The record's raw bytes go to the file, so none may stay unset. Id remains 0 until
    // RegisterCustomPaper gives one.
    std::memset(static_cast<void*>(&p), 0, sizeof p);
    p.Format = DeriveFormat(base, width, height);
    SetShortString(p.Format.Category, text::Sjis("カスタム"));
    SetShortString(p.Format.Name, CustomPaperName(name));
    if (width != base.Width || height != base.Height) SetShortString(p.Format.Picture, "");
    p.BaseIndex = baseIndex;
    if (base.Kind == pkLabel || base.Kind == pkCard) p.Horizontal = StoredHorizontal(base);
    return p;
}

int LayoutBarcodeLength(const TPaperFormat& f) { return f.Direction != 0 ? f.Width : f.Height; }

int LabelBarcodeLength(const TPaperFormat& f, bool custom) {
    if (custom) return f.Direction != 0 ? f.Height : f.Width;
    return std::max(f.Width, f.Height);
}

// The base's longer side picks the side to measure, but the length is the built paper's: base 860
// x 420 built as 400 x 500 gives 400, not 500. A square base gives the width.
int CustomLabelBarcodeLength(const TPaperFormat& built, const TPaperFormat& base) {
    return base.Width >= base.Height ? built.Width : built.Height;
}

BarcodeFit FitBarcode(int length) {
    BarcodeFit fit;
    int index = 0;
    fit.noBarcode = !FitBarcodeSize(length, index);
    fit.size = static_cast<std::uint8_t>(fit.noBarcode ? 0 : index);
    return fit;
}

bool IsHorizontalPaper(const TPaperFormat& f) { return f.Height < f.Width || (f.Kind != pkLabel && f.Direction == 1); }

// Unlike in IsHorizontalPaper, a square counts as horizontal and Direction matters for cards only:
// 500 x 500 with Direction 0 gives 1 here and false there.
std::int32_t StoredHorizontal(const TPaperFormat& base) {
    return base.Height <= base.Width || (base.Kind == pkCard && base.Direction == 1) ? 1 : 0;
}

LabelShown ShownFromStored(const TPaperFormat& f, const TPaperGrid& g) {
    LabelShown s;
    s.width = f.Width;
    s.height = f.Height;
    if (f.Direction == 0) {
        s.sheetWidth = g.SheetWidth;
        s.sheetHeight = g.SheetHeight;
        s.columns = g.Columns;
        s.rows = g.Rows;
        s.marginLeft = g.MarginLeft;
        s.marginTop = g.MarginTop;
        s.spacingX = g.SpacingX;
        s.spacingY = g.SpacingY;
    } else {
        s.sheetWidth = g.SheetHeight;
        s.sheetHeight = g.SheetWidth;
        s.columns = g.Rows;
        s.rows = g.Columns;
        s.marginLeft = g.MarginTop;
        // The shown top margin is what remains at the far end of the stored sheet's width: 2100
        // with 3 columns of height 600, spacing 20 and left margin 100 gives 2100 - 1800 - 40 -
        // 100 = 160.
        s.marginTop = g.SheetWidth - f.Height * g.Columns - g.SpacingX * (g.Columns - 1) - g.MarginLeft;
        s.spacingX = g.SpacingY;
        s.spacingY = g.SpacingX;
    }
    return s;
}

// The reverse of ShownFromStored. f.Direction chooses the frame, so it must be set before the
// call.
void StoreShown(const LabelShown& s, TPaperFormat& f, TPaperGrid& g) {
    f.Width = s.width;
    f.Height = s.height;
    if (f.Direction == 0) {
        g = {s.sheetWidth, s.sheetHeight, s.columns, s.rows, s.marginLeft, s.marginTop, s.spacingX, s.spacingY};
        return;
    }
    g.SheetWidth = s.sheetHeight;
    g.SheetHeight = s.sheetWidth;
    g.Columns = s.rows;
    g.Rows = s.columns;
    g.MarginTop = s.marginLeft;
    // Undoes the margin formula of ShownFromStored: 2100 - 1800 - 40 - 160 = 100, the stored left
    // margin again.
    g.MarginLeft = s.sheetHeight - s.rows * s.height - s.spacingY * (s.rows - 1) - s.marginTop;
    g.SpacingX = s.spacingY;
    g.SpacingY = s.spacingX;
}

LabelLimits ComputeLabelLimits(const LabelShown& s) {
    LabelLimits l;
    l.maxWidth = s.sheetWidth;
    l.maxHeight = s.sheetHeight;
    l.maxColumns = MostPieces(s.sheetWidth, s.width);
    l.maxRows = MostPieces(s.sheetHeight, s.height);
    // Margins are limited by the pieces alone, spacing by what pieces and margin leave: a 2100
    // sheet with three pieces of 600 and margin 100 allows a margin up to 300 and a spacing up to
    // 200 / 2 = 100.
    l.maxMarginLeft = std::max(0, s.sheetWidth - s.width * s.columns);
    l.maxMarginTop = std::max(0, s.sheetHeight - s.height * s.rows);
    l.maxSpacingX = s.columns > 1 ? std::max(0, (s.sheetWidth - s.width * s.columns - s.marginLeft) / (s.columns - 1)) : 0;
    l.maxSpacingY = s.rows > 1 ? std::max(0, (s.sheetHeight - s.height * s.rows - s.marginTop) / (s.rows - 1)) : 0;
    return l;
}

LabelShown ClampShown(LabelShown s) {
    // Low wins when the limits cross, a case std::clamp does not allow.
    auto clamp = [](int v, int low, int high) { return std::min(std::max(v, low), std::max(low, high)); };
    s.sheetWidth = clamp(s.sheetWidth, kSheetMin, kSheetMax);
    s.sheetHeight = clamp(s.sheetHeight, kSheetMin, kSheetMax);
    // Limits rest on the values settled before them, so they are computed anew after each step:
    // sheet, piece, counts, margins, spacing. On a 2100 sheet with pieces of 600, 5 columns become
    // 3, a margin of 400 becomes 300 and a spacing of 50 becomes 0.
    LabelLimits l = ComputeLabelLimits(s);
    s.width = clamp(s.width, kPieceMin, l.maxWidth);
    s.height = clamp(s.height, kPieceMin, l.maxHeight);
    l = ComputeLabelLimits(s);
    s.columns = clamp(s.columns, 1, l.maxColumns);
    s.rows = clamp(s.rows, 1, l.maxRows);
    l = ComputeLabelLimits(s);
    s.marginLeft = clamp(s.marginLeft, 0, l.maxMarginLeft);
    s.marginTop = clamp(s.marginTop, 0, l.maxMarginTop);
    l = ComputeLabelLimits(s);
    s.spacingX = clamp(s.spacingX, 0, l.maxSpacingX);
    s.spacingY = clamp(s.spacingY, 0, l.maxSpacingY);
    return s;
}

}  // namespace qv
