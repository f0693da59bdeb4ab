// The default objects' file DrRect.def of the data folder, read by each editor as its window is
// made; new texts, figures and sender blocks take its defaults and are drawn; a changed default is
// written back and reads again.
#include <cstdlib>

#include "fuzz/FuzzTarget.h"
#include "editors/document/ObjectDefaults.h"
#include "fuzz/PrintDocuments.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qv::fuzz::StartQt();
    const fs::path file = qv::fuzz::PutFile("DrRect.def", qv::fuzz::Bytes(data, size));
    for (const qv::fuzz::DocumentKind& kind : qv::fuzz::DocumentKinds()) {
        auto doc = qv::fuzz::EmptyDocument(kind);
        std::unique_ptr<qv::TSenderRect> kept;
        qv::LoadObjectDefaults(*doc, file, kept);
        // New objects as the editors make them from the defaults.
        qv::TWordRect word;
        word.Assign(*doc->DefaultWord);
        qv::TFigureRect figure;
        figure.Assign(*doc->DefaultFigure);
        for (qv::TDrawRect* o : {static_cast<qv::TDrawRect*>(&word), static_cast<qv::TDrawRect*>(&figure)})
            doc->ZOrderList.push_back(o);
        if (doc->DefaultSender) doc->ZOrderList.push_back(doc->DefaultSender.get());
        qv::fuzz::SeedPaper(*doc);
        qv::fuzz::DrawDocument(*doc, 1.0);
        doc->ZOrderList.clear();
        doc->DefaultsChanged = true;
        const fs::path again = qv::fuzz::ScratchDir() / "again" / "DrRect.def";
        fs::create_directories(again.parent_path());
        if (!qv::SaveObjectDefaults(*doc, again, kept.get())) std::abort();
        auto back = qv::fuzz::EmptyDocument(kind);
        std::unique_ptr<qv::TSenderRect> keptBack;
        qv::LoadObjectDefaults(*back, again, keptBack);
    }
    return 0;
}

void qv::fuzz::WriteSeeds(const fs::path& folder) {
    StartQt();
    for (const DocumentKind& kind : DocumentKinds()) {
        auto doc = EmptyDocument(kind);
        WriteSeed(folder, std::string(kind.name) + ".def", ObjectDefaultsBytes(*doc, nullptr));
    }
}
