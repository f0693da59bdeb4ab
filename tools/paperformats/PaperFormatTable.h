// The shipped papers: real Japanese postcards, envelopes, A4 label sheets and business cards on A4,
// as the records of Common/Lyt.fmt in the order the paper dialogs rely on (the variants of a paper
// next to each other, the postcards first, the records of a category together), and the pictures
// of the blank postcards and envelopes for Common/Format/.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/stream/Dib.h"
#include "printdialogs/paper/PaperRecords.h"

namespace qv::papertable {

ShippedPapers ShippedPaperTable();

// The stamp's place on the pictures of postcards, in mm from the top-left corner; no frame of a
// postcard reaches into it.
struct MmBox {
    double left, top, right, bottom;
};
inline constexpr MmBox kStamp{8, 8, 30, 35};

struct Picture {
    std::string file;  // in Format/
    Dib bitmap;
};
std::vector<Picture> ShippedPictures();

// Writes folder/Lyt.fmt and folder/Format/*.bmp; throws std::runtime_error naming what failed.
void WriteShippedPapers(const std::filesystem::path& folder);

}  // namespace qv::papertable
