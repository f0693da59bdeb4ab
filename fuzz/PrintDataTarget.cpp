// The print-data files of the editors (.gpl, .gpa, .gpc, .gpd): the thumbnail as the open dialog
// shows it, the whole file read into a document of each kind, drawn as the editor's card, the
// thumbnail and a printer page draw it, and saved again. What was read and saved reads back, and
// saving it again writes the same bytes.
#include <cstdlib>

#include <QImage>

#include "fuzz/FuzzTarget.h"
#include "editors/document/PrintDataFile.h"
#include "fuzz/PrintDocuments.h"
#include "printdialogs/core/PrtData.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qv::fuzz::StartQt();
    const std::string_view bytes = qv::fuzz::Bytes(data, size);
    const fs::path file = qv::fuzz::PutFile("layout.gpx", bytes);
    for (int k = 0; k < qv::kPrintDataKindCount; ++k) {
        std::string jpeg;
        if (qv::ReadPrintDataThumbnail(file, static_cast<qv::PrintDataKind>(k), jpeg) == qv::ThumbnailRead::Ok)
            (void)QImage::fromData(reinterpret_cast<const uchar*>(jpeg.data()), int(jpeg.size()), "JPG");
    }
    for (const qv::fuzz::DocumentKind& kind : qv::fuzz::DocumentKinds()) {
        auto doc = qv::fuzz::EmptyDocument(kind);
        bool paperFound = true;
        if (qv::ReadPrintData(*doc, bytes, qv::fuzz::SeedPaper, paperFound) != qv::PrintDataRead::Ok) continue;
        qv::fuzz::DrawDocument(*doc, 1.0);
        qv::fuzz::DrawDocument(*doc, 4.0);
        (void)qv::MakeThumbnail(*doc, 0);
        (void)qv::MakeThumbnail(*doc, 1);
        const std::string jpeg = qv::ThumbnailJpeg(*doc);
        const std::string saved = qv::PrintDataBytes(*doc, jpeg);
        auto back = qv::fuzz::EmptyDocument(kind);
        if (qv::ReadPrintData(*back, saved, qv::fuzz::SeedPaper, paperFound) != qv::PrintDataRead::Ok) std::abort();
        // What was saved is what a second save writes.
        if (qv::PrintDataBytes(*back, jpeg) != saved) std::abort();
    }
    return 0;
}

void qv::fuzz::WriteSeeds(const fs::path& folder) {
    StartQt();
    for (const DocumentKind& kind : DocumentKinds()) {
        auto doc = SeedDocument(kind);
        WriteSeed(folder, std::string(kind.name) + "-full", PrintDataBytes(*doc, ThumbnailJpeg(*doc)));
        auto empty = EmptyDocument(kind);
        SeedPaper(*empty);
        empty->InitNewLayout();
        WriteSeed(folder, std::string(kind.name) + "-new", PrintDataBytes(*empty, ThumbnailJpeg(*empty)));
    }
}
