// The paper format files: the shipped papers of Common/Lyt.fmt (read only) and the user's custom
// papers of CstmL.fmt in the data folder, as raw little-endian records with their accessors, and
// the rules every reader and writer follows: format ids, registering and deleting custom papers,
// deriving a custom paper from its base, the barcode lengths, the writing direction of labels and
// cards, and the label sheet as shown (turned for landscape records) with its limits.
//
// A CstmL.fmt that exists but is not ours (foreign signature) or cannot be read is never written
// over or deleted: the dialogs then work without custom papers and cannot register any.
//
// No Qt: the paper tool writes Lyt.fmt with it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/stream/LayoutStream.h"  // TRect

namespace qv {

enum TPaperKind : std::uint8_t { pkPostcard = 0, pkEnvelope = 1, pkLabel = 2, pkCard = 3 };

#pragma pack(push, 1)
struct TPaperFormat {
    std::uint8_t Kind;
    char Category[21];  // short strings: a length byte and the CP932 bytes
    char Name[34];
    std::int32_t Direction;
    std::int32_t Width;   // 0.1 mm
    std::int32_t Height;
    char Picture[16];
    std::int32_t AutoAreaCount;
    TRect AutoAreas[13];  // 1/96 inch from the piece's top-left corner
    std::int32_t ManualAreaCount;
    TRect ManualAreas[22];
    std::int32_t GridNo;  // 1-based; 0 none
};
struct TPaperGrid {
    std::int32_t SheetWidth, SheetHeight, Columns, Rows, MarginLeft, MarginTop, SpacingX, SpacingY;
};
struct TCustomPaper {
    std::int32_t Id;
    std::int32_t BaseIndex;
    TPaperFormat Format;
    std::int32_t Horizontal;
};
#pragma pack(pop)

static_assert(sizeof(TPaperFormat) == 656);
static_assert(offsetof(TPaperFormat, Name) == 22 && offsetof(TPaperFormat, Direction) == 56);
static_assert(offsetof(TPaperFormat, Picture) == 68 && offsetof(TPaperFormat, AutoAreaCount) == 84);
static_assert(offsetof(TPaperFormat, AutoAreas) == 88 && offsetof(TPaperFormat, ManualAreaCount) == 296);
static_assert(offsetof(TPaperFormat, ManualAreas) == 300 && offsetof(TPaperFormat, GridNo) == 652);
static_assert(sizeof(TPaperGrid) == 32);
static_assert(sizeof(TCustomPaper) == 668 && offsetof(TCustomPaper, Format) == 8 && offsetof(TCustomPaper, Horizontal) == 664);

// ---- the paper's range ----

// Sheets and papers in 0.1 mm: no sheet larger than 594 mm (A2) nor smaller than 50 mm, no piece
// of a grid smaller than 5 mm.
inline constexpr int kSheetMin = 500, kSheetMax = 5940, kPieceMin = 50;
// The most pieces a side of a sheet holds (at least one): no more than fit the sheet, and no
// more than pieces of kPieceMin would, however small the piece.
int MostPieces(int sheet, int piece);
// Records and grids as the files are read: every size, count and area kept inside the paper's
// range (areas inside kLayoutCoordinateLimit), so that a damaged file cannot make the dialogs
// and editors compute past the int limits or allocate without bound. A record of the range is
// kept as it is.
TPaperFormat InPaperRange(TPaperFormat f);
TPaperGrid InPaperRange(TPaperGrid g);

// ---- short strings ----

template <std::size_t N>
std::string ShortString(const char (&field)[N]) {
    const std::size_t n = std::min<std::size_t>(static_cast<unsigned char>(field[0]), N - 1);
    return std::string(field + 1, n);
}
// Stores text cut to the field (N - 1 bytes) on a character boundary; the rest of the field zeroed.
void SetShortString(char* field, std::size_t size, std::string_view text);
template <std::size_t N>
void SetShortString(char (&field)[N], std::string_view text) {
    SetShortString(field, N, text);
}

// ---- the files ----

// Lyt.fmt, CstmL.fmt and Dsn.fmt begin with their signature, every byte inverted, followed by
// little-endian 32-bit header values.
enum class SignedFileRead { Missing, Foreign, Unreadable, Ok };
// The whole file into bytes, and whether it begins with signature.
SignedFileRead ReadSignedFile(const std::filesystem::path& file, std::string_view signature, std::string& bytes);
// The header value at; 0 where the bytes end before it.
std::int32_t SignedFileInt(const std::string& bytes, std::size_t at);
// Appends v as a little-endian 32-bit header value.
void PutSignedFileInt(std::string& out, std::int32_t v);

inline constexpr const char* kShippedPaperFile = "Lyt.fmt";
inline constexpr const char* kCustomPaperFile = "CstmL.fmt";
inline constexpr std::string_view kShippedSignature = "Pelmir Layout FormatFile";
inline constexpr std::string_view kCustomSignature = "Pelmir Custom FormatFile";

struct ShippedPapers {
    std::vector<TPaperFormat> formats;
    std::vector<TPaperGrid> grids;
    // The grid of a record (GridNo 1-based); a zeroed grid when it has none or it is missing.
    TPaperGrid GridOf(const TPaperFormat& f) const;
    int FirstOfKind(std::uint8_t kind) const;  // -1 when none
};

enum class CustomFileState { Missing, Ours, Foreign, Unreadable };

struct CustomPapers {
    std::int32_t lastId = 0;
    std::vector<TCustomPaper> papers;
    std::vector<TPaperGrid> grids;
    CustomFileState state = CustomFileState::Missing;
    // Whether this file may be written (or deleted): ours or none yet.
    bool Writable() const { return state == CustomFileState::Missing || state == CustomFileState::Ours; }
    const TCustomPaper* Find(std::int32_t id) const;  // by Id
    int IndexOf(std::int32_t id) const;               // -1 when none
    TPaperGrid GridOf(const TCustomPaper& p) const;
    bool HasKind(std::uint8_t kind) const;
};

// A missing file or one with a foreign signature gives no papers; a short file gives records and
// grids zero-filled where its data end.
ShippedPapers LoadShippedPapers(const std::filesystem::path& file);
CustomPapers LoadCustomPapers(const std::filesystem::path& file);
// The file's bytes from the tables.
std::string ShippedPaperBytes(const ShippedPapers& papers);
std::string CustomPaperBytes(const CustomPapers& papers);
// Writes the custom file whole (atomically), or deletes it when no paper is left; nothing when
// the file is not writable (foreign or unreadable). False when writing failed.
bool SaveCustomPapers(const CustomPapers& papers, const std::filesystem::path& file);
// Writes bytes to file whole: a temporary file beside it, then renamed over it. Private (0600)
// unless mode says otherwise (the program's own shipped files are 0644).
bool WriteFileWhole(const std::filesystem::path& file, std::string_view bytes, unsigned mode = 0600);

// Registers paper (everything but Id filled) with the next Id; a label or card brings its grid,
// which is appended and numbered. Returns the new Id.
std::int32_t RegisterCustomPaper(CustomPapers& papers, TCustomPaper paper, const TPaperGrid* grid);
// Removes the paper at index; a label's or card's own grid goes with it and the later grids of
// custom labels and cards move up (custom postcards and envelopes number grids of Lyt.fmt).
void DeleteCustomPaper(CustomPapers& papers, std::size_t index);

// The name a custom paper stores: trimmed, at most 30 characters and the field's 33 bytes.
std::string CustomPaperName(std::string_view typed);
// Whether a custom paper of kind already bears name (compared as stored).
bool CustomNameUsed(const CustomPapers& papers, std::uint8_t kind, std::string_view name);

// ---- geometry ----

// 0.1 mm to 1/96 inch, rounded half away from zero.
int PieceExtent(int tenthMm);
// The barcode's area index in the automatic and manual lists; -1 for none (cards).
int BarcodeAreaIndex(const TPaperFormat& f, bool manual);
// A copy of base with the piece size width x height and every area derived again from base's.
TPaperFormat DeriveFormat(const TPaperFormat& base, int width, int height);
// The custom record derived from base (shipped index baseIndex) under name, sized width x height.
TCustomPaper MakeCustomPaper(const TPaperFormat& base, int baseIndex, std::string_view name, int width, int height);

// Lengths handed to FitBarcodeSize.
int LayoutBarcodeLength(const TPaperFormat& f);                          // postcards and envelopes
int LabelBarcodeLength(const TPaperFormat& f, bool custom);               // the new label dialog
int CustomLabelBarcodeLength(const TPaperFormat& built, const TPaperFormat& base);
struct BarcodeFit {
    bool noBarcode = true;
    std::uint8_t size = 0;
};
BarcodeFit FitBarcode(int length);

// Horizontal writing of a label or card (height less than width, or a card of Direction 1).
bool IsHorizontalPaper(const TPaperFormat& f);
// The Horizontal stored in a custom label or card (height not greater than width, ...).
std::int32_t StoredHorizontal(const TPaperFormat& base);

// ---- a label sheet as shown ----

struct LabelShown {
    int sheetWidth = 0, sheetHeight = 0, columns = 1, rows = 1, marginLeft = 0, marginTop = 0, spacingX = 0, spacingY = 0;
    int width = 0, height = 0;  // the piece
    bool operator==(const LabelShown&) const = default;
};
struct LabelLimits {
    int maxWidth = 0, maxHeight = 0, maxColumns = 1, maxRows = 1, maxMarginLeft = 0, maxMarginTop = 0, maxSpacingX = 0,
        maxSpacingY = 0;
};
// Landscape records (Direction not 0) show the sheet turned a quarter.
LabelShown ShownFromStored(const TPaperFormat& f, const TPaperGrid& g);
void StoreShown(const LabelShown& shown, TPaperFormat& f, TPaperGrid& g);
LabelLimits ComputeLabelLimits(const LabelShown& shown);
// Every value kept inside the limits its neighbours give, in the order the form applies them.
LabelShown ClampShown(LabelShown shown);

}  // namespace qv
