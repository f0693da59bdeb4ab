// The design papers of Common/Dsn.fmt (read only): each paper a pair of consecutive records, the
// portrait one first and the landscape one (sides exchanged) at the next index. The design
// editor's paper id is a record index.
//
// No Qt: the paper tool writes Dsn.fmt with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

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
static_assert(sizeof(TDesignPaper) == 92 && offsetof(TDesignPaper, Name) == 32);
static_assert(offsetof(TDesignPaper, Orientation) == 64 && offsetof(TDesignPaper, Width) == 68);

enum : std::uint8_t { kDesignPostcard = 0, kDesignPlain = 1 };

inline constexpr const char* kDesignPaperFile = "Dsn.fmt";
inline constexpr std::string_view kDesignSignature = "Pelmir Design FormatFile";

struct DesignPapers {
    // False for a missing or unreadable file and for a foreign signature.
    bool valid = false;
    // Only the records the file holds whole, at most as many as its count says.
    std::vector<TDesignPaper> papers;
};

DesignPapers LoadDesignPapers(const std::filesystem::path& file);
// The file's bytes from the records.
std::string DesignPaperBytes(const std::vector<TDesignPaper>& papers);
// One record; the name is cut to 31 bytes on a character boundary.
TDesignPaper MakeDesignPaper(std::uint8_t kind, std::string_view cp932Name, std::int32_t orientation, std::int32_t width,
                             std::int32_t height);
// The name of a record (CP932).
std::string DesignPaperName(const TDesignPaper& paper);

}  // namespace qv
