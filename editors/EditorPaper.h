// The paper records the editors keep a copy of: the address and label papers of Lyt.fmt and
// CstmL.fmt (with their multi-up grid) and the design papers of Dsn.fmt; and the few rules the
// document applies to them on its own: the font scale a paper gives and its size in layout units.
#pragma once

#include <cstddef>
#include <cstdint>

#if __has_include("PaperRecords.h")
#include "PaperRecords.h"
#else
#include "LayoutStream.h"  // TRect

namespace qv {

// The print dialogs' paper records (their unit brings the files and the dialogs); the editors
// read only these fields.
enum TPaperKind : std::uint8_t { pkPostcard = 0, pkEnvelope = 1, pkLabel = 2, pkCard = 3 };

#pragma pack(push, 1)
struct TPaperFormat {
    std::uint8_t Kind;
    char Category[21];
    char Name[34];
    std::int32_t Direction;
    std::int32_t Width;  // 0.1 mm
    std::int32_t Height;
    char Picture[16];
    std::int32_t AutoAreaCount;
    TRect AutoAreas[13];  // 1/96 inch
    std::int32_t ManualAreaCount;
    TRect ManualAreas[22];
    std::int32_t GridNo;
};
struct TPaperGrid {
    std::int32_t SheetWidth, SheetHeight, Columns, Rows, MarginLeft, MarginTop, SpacingX, SpacingY;
};
#pragma pack(pop)
static_assert(sizeof(TPaperFormat) == 656 && offsetof(TPaperFormat, AutoAreas) == 88);
static_assert(sizeof(TPaperGrid) == 32);

}  // namespace qv
#endif

#include <string>

namespace qv {

// A record of Dsn.fmt (92 bytes; the editor reads kind, name, orientation and size).
#pragma pack(push, 1)
struct TDesignPaper {
    std::uint8_t Kind;  // 0 postcard, 1 plain paper
    char Reserved1[31];
    char Name[32];  // length byte and up to 31 CP932 bytes
    std::int32_t Orientation;  // 0 portrait, 1 landscape
    std::int32_t Width;        // 0.1 mm
    std::int32_t Height;
    char Reserved2[16];
};
#pragma pack(pop)
static_assert(sizeof(TDesignPaper) == 92 && offsetof(TDesignPaper, Width) == 68);

// The paper's picture file name (CP932, empty when it names none).
std::string PaperPictureName(const TPaperFormat& paper);

// 0.1 mm to layout units (1/96 inch), rounded half away from zero.
int TenthMmToLayout(int tenthMm);

// The font scale a paper of width x height (0.1 mm) gives the text objects: the longer side, or
// for a label editor's piece half of it (truncated) times three, so that a card scales like a
// postcard's half.
int PaperScaleFor(int width, int height, bool labelEditor);

// The sides an address layout shows on a paper just taken: a postcard both (0), or only the
// addressee (1) when it has fewer than 5 auto-layout areas (a return paper); an envelope the side
// chosen, addressee (1) or sender (2).
std::uint8_t AddressDisplaySides(const TPaperFormat& paper, bool senderSide);

}  // namespace qv
