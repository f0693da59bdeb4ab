// The paper codes of the system's DEVMODE (DMPAPER_*) beside Qt's page sizes, with the Japanese
// names the printers list them by. Sizes are portrait, in 0.1 mm.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <QPageSize>

namespace qv {

struct PaperSize {
    std::int16_t code = 0;
    std::string name;  // CP932
    int width = 0;     // 0.1 mm, portrait
    int length = 0;
    bool operator==(const PaperSize&) const = default;
};

constexpr std::int16_t DMPAPER_LETTER = 1;
constexpr std::int16_t DMPAPER_A4 = 9;
constexpr std::int16_t DMPAPER_JAPANESE_POSTCARD = 43;

struct PaperCode {
    std::int16_t code;
    QPageSize::PageSizeId id;
    const char* name;  // UTF-8
    int width, length;
};

// Every code the program knows; code 256 (a user size) is not among them.
const std::vector<PaperCode>& PaperCodes();
const PaperCode* FindPaperCode(std::int16_t code);
const PaperCode* FindPaperCode(QPageSize::PageSizeId id);
// The printer's paper entry of a known code.
PaperSize PaperOf(const PaperCode& code);
// The entry of a user size (code 256), as printers list it.
PaperSize UserSizePaper();
// A page size of width x length (0.1 mm), matched to Qt's own when it is one.
QPageSize PageSizeOf(int width, int length);

}  // namespace qv
