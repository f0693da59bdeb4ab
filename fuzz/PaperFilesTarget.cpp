// The paper files: the shipped papers (Common/Lyt.fmt), the user's custom papers (CstmL.fmt) and the
// design papers (Common/Dsn.fmt). Each is read as the papers' own code reads it, every paper's grid
// and preview is made, the custom papers are saved again, and the new-layout and new-label dialogs
// are opened over the files, every choice shown and the custom dialog started from each paper. The
// input stands for one file at a time while the others are the shipped ones.
#include <QListWidget>

#include "printdialogs/core/CstmLbl.h"
#include "printdialogs/core/CstmLyt.h"
#include "tools/designpapers/DesignPaperTable.h"
#include "printdialogs/paper/DesignPapers.h"
#include "fuzz/FuzzTarget.h"
#include "printdialogs/core/LblFmt.h"
#include "printdialogs/core/LytFmt.h"
#include "printdialogs/paper/PaperLists.h"
#include "printdialogs/core/PaperPanel.h"
#include "printdialogs/paper/PaperRecords.h"
#include "tools/paperformats/PaperFormatTable.h"
#include "fuzz/QtWalk.h"

namespace fs = std::filesystem;

namespace {

const std::string& ShippedBytes() {
    static const std::string bytes = qv::ShippedPaperBytes(qv::papertable::ShippedPaperTable());
    return bytes;
}

// Custom papers as the custom dialogs register them: a postcard, an envelope and a label with its grid.
qv::CustomPapers SeedCustomPapers() {
    const qv::ShippedPapers shipped = qv::papertable::ShippedPaperTable();
    qv::CustomPapers custom;
    for (std::uint8_t kind : {qv::pkPostcard, qv::pkEnvelope, qv::pkLabel, qv::pkCard}) {
        const int base = shipped.FirstOfKind(kind);
        if (base < 0) continue;
        qv::TCustomPaper paper{};
        paper.BaseIndex = base;
        paper.Format = qv::DeriveFormat(shipped.formats[std::size_t(base)], 1100, 1600);
        qv::SetShortString(paper.Format.Name, qv::CustomPaperName("\x83\x4a\x83\x58\x83\x5e\x83\x80"));  // カスタム
        const qv::TPaperGrid grid = shipped.GridOf(shipped.formats[std::size_t(base)]);
        qv::RegisterCustomPaper(custom, paper, kind >= qv::pkLabel ? &grid : nullptr);
    }
    return custom;
}

void Previews(const qv::TPaperFormat& f, const qv::TPaperGrid& grid) {
    (void)qv::LayoutPreview(f, &grid, QSize(200, 200));
    (void)qv::LabelPreview(f, &grid, QSize(200, 200));
    (void)qv::BarcodeAreaIndex(f, false);
    (void)qv::BarcodeAreaIndex(f, true);
}

void ReadFiles(const qv::PaperFiles& files, const fs::path& design) {
    const qv::ShippedPapers shipped = qv::LoadShippedPapers(files.shipped);
    for (std::uint8_t kind = 0; kind < 4; ++kind) (void)qv::CategoryEntries(shipped, kind);
    (void)qv::BasePostcardEntries(shipped);
    for (const qv::TPaperFormat& f : shipped.formats) {
        Previews(f, shipped.GridOf(f));
        (void)qv::DeriveFormat(f, 1000, 1480);
    }
    qv::CustomPapers custom = qv::LoadCustomPapers(files.custom);
    for (std::uint8_t kind = 0; kind < 4; ++kind) (void)qv::CustomPaperEntries(custom, kind);
    for (const qv::TCustomPaper& p : custom.papers) Previews(p.Format, custom.GridOf(p));
    if (custom.Writable()) qv::SaveCustomPapers(custom, qv::fuzz::ScratchDir() / "saved" / "CstmL.fmt");
    for (const qv::TDesignPaper& p : qv::LoadDesignPapers(design).papers) (void)qv::DesignPaperName(p);
}

// The dialogs as the editors open them; the custom dialogs are made and started, never shown.
void OpenDialogs(const qv::PaperFiles& files) {
    const qv::ShippedPapers shipped = qv::LoadShippedPapers(files.shipped);
    const qv::CustomPapers custom = qv::LoadCustomPapers(files.custom);
    {
        qv::TNewLayoutDialog dialog(nullptr, files);
        dialog.SetCustomRunner([&](const qv::TPaperFormat& start, int base, qv::TCustomPaper&) {
            qv::TCustomLayoutFormatDialog started(&dialog, shipped, custom, files.pictures);
            started.Start(start, base);
            return false;
        });
        qv::fuzz::WalkChoices(dialog);
        for (QListWidget* list : dialog.findChildren<QListWidget*>())
            for (int row = 0; row < list->count() && row < 12; ++row) {
                list->setCurrentRow(row);
                dialog.Register();
            }
    }
    for (std::uint8_t kind : {qv::pkLabel, qv::pkCard}) {
        qv::TNewLabelDialog dialog(nullptr, files);
        dialog.SetPaperKind(kind);
        dialog.SetCustomRunner([&](const qv::TPaperFormat& start, const qv::TPaperGrid& grid, int base,
                                   qv::TCustomPaper&, qv::TPaperGrid&) {
            qv::TCustomLabelDialog started(&dialog, shipped, custom);
            started.Start(start, grid, base);
            return false;
        });
        qv::fuzz::WalkChoices(dialog);
        for (QListWidget* list : dialog.findChildren<QListWidget*>())
            for (int row = 0; row < list->count() && row < 12; ++row) {
                list->setCurrentRow(row);
                dialog.Register();
            }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qv::fuzz::StartQt();
    static const std::string customBytes = qv::CustomPaperBytes(SeedCustomPapers());
    static const std::string designBytes = qv::DesignPaperBytes(qv::designpapers::ShippedDesignPapers());
    const std::string_view bytes = qv::fuzz::Bytes(data, size);
    const struct {
        std::string_view shipped, custom, design;
    } rounds[] = {{bytes, customBytes, designBytes}, {ShippedBytes(), bytes, bytes}};
    for (const auto& r : rounds) {
        qv::PaperFiles files;
        files.shipped = qv::fuzz::PutFile("exe/Common/Lyt.fmt", r.shipped);
        files.custom = qv::fuzz::PutFile("data/CstmL.fmt", r.custom);
        files.pictures = qv::fuzz::ScratchDir() / "exe" / "Common" / "Format";
        const fs::path design = qv::fuzz::PutFile("exe/Common/Dsn.fmt", r.design);
        ReadFiles(files, design);
        OpenDialogs(files);
    }
    return 0;
}

void qv::fuzz::WriteSeeds(const fs::path& folder) {
    WriteSeed(folder, "Lyt.fmt", ShippedBytes());
    WriteSeed(folder, "CstmL.fmt", CustomPaperBytes(SeedCustomPapers()));
    WriteSeed(folder, "Dsn.fmt", DesignPaperBytes(designpapers::ShippedDesignPapers()));
}
