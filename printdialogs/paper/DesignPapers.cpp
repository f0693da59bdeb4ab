/*
 * Turns a file of fixed 92-byte records into TDesignPaper values and back. The layout is a 24-byte
 * inverted signature, the record count at byte 24, two more integers, then the records from byte
 * 36. LoadDesignPapers and DesignPaperBytes must agree on this layout, and records are copied as
 * raw memory, so the packed struct is itself the file format.
 */
#include "printdialogs/paper/DesignPapers.h"

#include <algorithm>
#include <cstring>

#include "printdialogs/paper/PaperRecords.h"

namespace qv {

namespace {

constexpr std::size_t kHeaderSize = 36;

}  // namespace

DesignPapers LoadDesignPapers(const std::filesystem::path& file) {
    DesignPapers out;
    std::string bytes;
    // A file too short to hold the count is not one.
    if (ReadSignedFile(file, kDesignSignature, bytes) != SignedFileRead::Ok || bytes.size() < 28) return out;
    out.valid = true;
    const std::int32_t count = SignedFileInt(bytes, 24);
    // Only whole records count, so a cut tail is dropped: 270 bytes leave 234 after the header,
    // which is 2 records, even if the count says 5.
    const std::size_t whole = bytes.size() > kHeaderSize ? (bytes.size() - kHeaderSize) / sizeof(TDesignPaper) : 0;
    const std::size_t n = count <= 0 ? 0 : std::min<std::size_t>(std::size_t(count), whole);
    out.papers.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        TDesignPaper& p = out.papers[i];
        std::memcpy(&p, bytes.data() + kHeaderSize + i * sizeof(TDesignPaper), sizeof(TDesignPaper));
        // Kept inside the paper's range, as the other paper files are.
        p.Width = std::clamp(p.Width, 0, kSheetMax);
        p.Height = std::clamp(p.Height, 0, kSheetMax);
    }
    return out;
}

std::string DesignPaperBytes(const std::vector<TDesignPaper>& papers) {
    std::string out(kDesignSignature);
    for (char& c : out) c = static_cast<char>(~c);
    // The signature is 24 bytes long, so the count lands at 24 and the two zeros fill the header
    // up to 36.
    PutSignedFileInt(out, static_cast<std::int32_t>(papers.size()));
    PutSignedFileInt(out, 0);
    PutSignedFileInt(out, 0);
    for (const TDesignPaper& p : papers) out.append(reinterpret_cast<const char*>(&p), sizeof p);
    return out;
}

TDesignPaper MakeDesignPaper(std::uint8_t kind, std::string_view cp932Name, std::int32_t orientation, std::int32_t width,
                             std::int32_t height) {
    TDesignPaper p;
    std::memset(static_cast<void*>(&p), 0, sizeof p);
    p.Kind = kind;
    SetShortString(p.Name, cp932Name);
    p.Orientation = orientation;
    p.Width = width;
    p.Height = height;
    return p;
}

std::string DesignPaperName(const TDesignPaper& paper) { return ShortString(paper.Name); }

}  // namespace qv
