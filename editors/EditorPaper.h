// The paper records the editors keep a copy of: the address and label papers of Lyt.fmt and
// CstmL.fmt (with their multi-up grid, from the print dialogs' paper records) and the design
// papers of Dsn.fmt; and the rules the document applies to a paper just taken: the font scale it
// gives and the sides an address layout shows.
#pragma once

#include <cstddef>
#include <cstdint>

#include "PaperRecords.h"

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

// The font scale a paper of width x height (0.1 mm) gives the text objects: the longer side, or
// for a label editor's piece half of it (truncated) times three, so that a card scales like a
// postcard's half.
int PaperScaleFor(int width, int height, bool labelEditor);

// The sides an address layout shows on a paper just taken: a postcard both (0), or only the
// addressee (1) when it has fewer than 5 auto-layout areas (a return paper); an envelope the side
// chosen, addressee (1) or sender (2).
std::uint8_t AddressDisplaySides(const TPaperFormat& paper, bool senderSide);

}  // namespace qv
