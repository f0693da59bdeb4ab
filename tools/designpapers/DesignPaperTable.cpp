/*
 * Builds the design paper records from a constant table and writes them to one file. Each table
 * row yields two records, so the four rows become eight, and the whole file is replaced by the
 * writer on every run.
 */
#include "tools/designpapers/DesignPaperTable.h"

#include <stdexcept>

#include "printdialogs/paper/PaperRecords.h"
#include "platform/text/SjisLiteral.h"

namespace qv::designpapers {

namespace {

struct Shipped {
    std::uint8_t kind;
    const char* name;  // UTF-8
    int width, height;  // portrait, 0.1 mm
};

constexpr Shipped kPapers[] = {
    {kDesignPostcard, "はがき", 1000, 1480},
    {kDesignPlain, "A4", 2100, 2970},
    {kDesignPlain, "B5", 1820, 2570},
    {kDesignPlain, "A5", 1480, 2100},
};

}  // namespace

std::vector<TDesignPaper> ShippedDesignPapers() {
    std::vector<TDesignPaper> out;
    for (const Shipped& p : kPapers) {
        const std::string name = text::Sjis(p.name);
        out.push_back(MakeDesignPaper(p.kind, name, 0, p.width, p.height));
        // The same sheet turned: width and height change places, so A4 becomes 2970 by 2100.
        out.push_back(MakeDesignPaper(p.kind, name, 1, p.height, p.width));
    }
    return out;
}

void WriteShippedDesignPapers(const std::filesystem::path& folder) {
    std::error_code ec;
    // An error here is not examined; a missing folder shows up as the failed write below.
    std::filesystem::create_directories(folder, ec);
    const std::filesystem::path file = folder / kDesignPaperFile;
    if (!WriteFileWhole(file, DesignPaperBytes(ShippedDesignPapers()), 0644))
        throw std::runtime_error("cannot write " + file.string());
}

}  // namespace qv::designpapers
