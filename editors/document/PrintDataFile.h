// The print-data files of the editors (.gpl, .gpa, .gpc, .gpd): the bytes of a document, reading
// them back into an emptied document, the thumbnail at the head of a file, and writing a file over
// an old one without a moment in which neither is there.
//
// A file is outside input: every count is checked against the bytes left before anything is made
// from it, the places of the objects must name each position of the drawing order exactly once,
// and a file that ends early or holds a damaged object leaves the document as empty as it was;
// reading never stops half-way through filling it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <QImage>
#include <QSize>

#include "editors/document/PrintDataIO.h"
#include "editors/document/PrintDocument.h"
#include "printdialogs/core/PrtData.h"

namespace qv {

// The kind of file a document is saved as.
PrintDataKind DocumentDataKind(const PrintDocument& doc);

// ---- thumbnail ----

// The size of a thumbnail of a paper of w x h layout units in a square box of box pixels: the
// longer side fills the box, sizes rounded to the nearest, ties to even.
QSize ThumbnailSize(int paperWidth, int paperHeight, int box);
// The document drawn small on white: sizeIndex 0 a 200-pixel box (what files hold), 1 a 500-pixel
// box. A null image for a document without a paper size.
QImage MakeThumbnail(PrintDocument& doc, int sizeIndex = 0);
// The thumbnail as the JPEG that files hold.
std::string ThumbnailJpeg(PrintDocument& doc);

// ---- the file's bytes ----

// The whole file: head, thumbnail (jpeg), data-format record, background, fixed frames, free
// objects and sender block, each object after its place in the drawing order.
std::string PrintDataBytes(const PrintDocument& doc, std::string_view jpeg);

// PictureTooLarge: whole but for a picture above the size limit (Dib.h).
enum class PrintDataRead { Ok, WrongSignature, Damaged, PictureTooLarge };
// Takes the paper of doc.PaperId into the document's paper members; false when that paper no
// longer exists.
using PaperLoader = std::function<bool(PrintDocument&)>;
// The program's paper loader: the shipped papers of Common/Lyt.fmt in the program folder and the
// custom papers of CstmL.fmt, where the paper dialogs find them; the design papers of
// Common/Dsn.fmt (a design whose record is not found keeps the paper it has).
bool LoadDocumentPaper(PrintDocument& doc);

// Reads a whole file's bytes into an emptied document. Ok: the document holds the file (not yet
// named, not yet filled); paperFound tells whether its paper still exists. Otherwise the document
// is as it was.
PrintDataRead ReadPrintData(PrintDocument& doc, std::string_view bytes, const PaperLoader& loadPaper, bool& paperFound);

// ---- writing a file ----

// Writes bytes to target: into a private temporary file beside it, the old file kept meanwhile as
// "$$" + its name (a link, or a copy where links fail), then the new file renamed over the name and
// the "$$" file removed. The folder is made when missing. False when anything failed: the target
// then holds what it held, and neither the temporary file nor the "$$" file is left.
bool ReplaceFileKeepingBackup(const std::filesystem::path& target, std::string_view bytes);

// ---- the editors' reader and writer ----

class PrintDataIO final : public IPrintDataIO {
public:
    // Without a loader the program's own (LoadDocumentPaper) is used.
    explicit PrintDataIO(PaperLoader loadPaper = {});
    ~PrintDataIO() override;

    // Tells the user about a file it cannot read; the document is then empty.
    bool LoadFromFile(PrintDocument& doc, const std::filesystem::path& file) override;
    // Tells the user when it cannot write; the document is then unchanged.
    bool SaveToFile(PrintDocument& doc, const std::filesystem::path& file, bool newName) override;
    void LoadObjectDefaults(PrintDocument& doc) override;
    void SaveObjectDefaults(PrintDocument& doc) override;

private:
    PaperLoader loadPaper_;
    // The design editor's sender defaults as the address and label editors found them in the
    // defaults file, written back when they write it.
    std::unique_ptr<TSenderRect> keptSender_;
};

}  // namespace qv
