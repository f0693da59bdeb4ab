/*
 * Turns a print document into the bytes of a data file and back, and puts those bytes on disk.
 * Reading parses a head, then the body in a fixed order: data format, background or fixed frames,
 * the four object lists, sender. Each object is preceded by its place in the stacking order, from
 * which ZOrderList is rebuilt. New objects are collected aside and fixed frames are snapshotted,
 * so damage found midway can be undone. Writing must mirror the reading order exactly, since
 * nothing in the body names the next object. PrintDataIO adds the messages, hooks and document
 * flags around these steps.
 */
#include "editors/document/PrintDataFile.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QPainter>

#include "app/shared/AppSubFont.h"
#include "app/shared/AppSubMsgBox.h"
#include "platform/draw/Canvas.h"
#include "platform/draw/DisplayList.h"
#include "editors/document/EditorSettings.h"
#include "platform/tempfiles/FdIo.h"
#include "printmodel/ImageUtils.h"
#include "platform/MessageBoxService.h"
#include "editors/document/ObjectDefaults.h"
#include "editors/document/PaperLoad.h"
#include "printdialogs/core/PaperPanel.h"
#include "printdialogs/paper/PaperRecords.h"
#include "platform/QtText.h"
#include "printmodel/Resample.h"
#include "app/settings/Settings.h"
#include "editors/document/UndoReplay.h"
#include "platform/text/SjisLiteral.h"
#include "platform/tempfiles/TempFiles.h"
#include "platform/draw/TextMetrics.h"
#include "platform/WaitCursor.h"

namespace fs = std::filesystem;

namespace qv {

namespace {

constexpr int kThumbnailBoxes[2] = {200, 500};

// Little-endian on any host. Each byte passes through uint8_t first, because a negative char would
// otherwise spread its sign over the higher bytes. The caller guarantees that at + 3 lies inside
// the view.
std::int32_t Int32At(std::string_view b, std::size_t at) {
    return std::int32_t(std::uint32_t(std::uint8_t(b[at])) | std::uint32_t(std::uint8_t(b[at + 1])) << 8 |
                        std::uint32_t(std::uint8_t(b[at + 2])) << 16 | std::uint32_t(std::uint8_t(b[at + 3])) << 24);
}

void PutInt32At(std::string& b, std::size_t at, std::int32_t v) {
    for (int i = 0; i < 4; ++i) b[at + std::size_t(i)] = char((std::uint32_t(v) >> (8 * i)) & 0xFF);
}

std::string TitleOfFile(const fs::path& file) { return ToCp932(QString::fromStdString(file.stem().string())); }

// The place goes before the object's own stream, which is where the reader expects it. The reader
// takes -1 as an object that is not on the paper.
void WriteObject(const PrintDocument& doc, TStream& out, const TDrawRect& object) {
    StreamWriter w(out);
    w.Int32(ZIndexOf(doc, &object));
    object.SaveToStream(out);
}

// Throws the same type as a failing stream read, so the single catch in ReadPrintData rolls back
// for both.
[[noreturn]] void Damaged(const char* what) { throw LayoutStreamError(what); }

struct Header {
    std::int32_t paperId = 0;
    std::uint8_t sides = 0, manual = 0;       // address, label, card
    std::uint8_t background = 0, sender = 0;  // design
    std::int32_t counts[4] = {0, 0, 0, 0};   // pictures, texts, figures, QR codes
};

// Offsets must match HeaderBytes. The counts sit at 8, 12, 16 and 20 for every editor, while bytes
// 4, 5 and 24 depend on the kind. Byte 24 exists only in the 32-byte design header, so it may be
// read only when design is true.
Header ParseHeader(std::string_view h, bool design) {
    Header r;
    r.paperId = Int32At(h, 0);
    if (design) {
        r.background = std::uint8_t(h[4]);
        r.sender = std::uint8_t(h[24]);
    } else {
        r.sides = std::uint8_t(h[4]);
        r.manual = std::uint8_t(h[5]);
    }
    for (int i = 0; i < 4; ++i) r.counts[i] = Int32At(h, 8 + 4 * std::size_t(i));
    return r;
}

// The string starts zero-filled, so bytes that no line below sets are written as 0. Flags are
// normalised to 0 or 1, apart from DisplaySides, which is stored as it is.
std::string HeaderBytes(const PrintDocument& doc) {
    const bool design = doc.Kind() == EditorKind::Design;
    std::string h(design ? 32 : 28, '\0');
    PutInt32At(h, 0, doc.PaperId);
    if (design) {
        h[4] = char(doc.BackImage && doc.BackImage->Kind() != 0 ? 1 : 0);
        h[24] = char(doc.SenderBlock ? 1 : 0);
    } else {
        h[4] = char(doc.DisplaySides);
        h[5] = char(doc.ManualLayout == 1 ? 1 : 0);
    }
    PutInt32At(h, 8, std::int32_t(doc.IllustList.size()));
    PutInt32At(h, 12, std::int32_t(doc.WordList.size()));
    PutInt32At(h, 16, std::int32_t(doc.FigureList.size()));
    PutInt32At(h, 20, std::int32_t(doc.QRCodeList.size()));
    return h;
}

// An object read with its place.
struct Placed {
    // Not an owner: it points to a fixed frame of the document or to an object held by one of the
    // lists in ReadResult. Moving the owning unique_ptr leaves the address valid.
    TDrawRect* object;
    std::int32_t place;
};

// Everything a file holds, read and checked, before any of it goes into the document.
struct ReadResult {
    Header header;
    TDataFormSetting dataForm;
    std::unique_ptr<TBackImage> background;
    // Fixed frames come first, which CheckPlaces relies on when it tells them from free objects by
    // index.
    std::vector<Placed> placed;  // every object with its place, in file order
    std::vector<std::unique_ptr<TIllustRect>> pictures;
    std::vector<std::unique_ptr<TWordRect>> texts;
    std::vector<std::unique_ptr<TFigureRect>> figures;
    std::vector<std::unique_ptr<TQRCodeRect>> qrCodes;
    std::unique_ptr<TSenderRect> sender;
};

template <class T>
void ReadList(TStream& in, std::int32_t count, std::vector<std::unique_ptr<T>>& list, std::vector<Placed>& placed) {
    // Every entry holds at least its place: a count beyond that cannot be right.
    if (count < 0 || std::uint64_t(count) > in.Left() / 4) Damaged("object count");
    // With 40 bytes left a count of 10 still passes the test above and 11 does not, so a corrupt
    // count cannot start a huge loop. A count that passes but is still too high ends when a read
    // throws.
    for (std::int32_t i = 0; i < count; ++i) {
        StreamReader r(in, "print data");
        const std::int32_t place = r.Int32("place");
        auto object = std::make_unique<T>();
        object->LoadFromStream(in);
        // The raw pointer is taken before the move below empties the unique_ptr.
        placed.push_back({object.get(), place});
        list.push_back(std::move(object));
    }
}

// Places repeat nowhere and stay below the number of objects that were on the paper when the file
// was written: those placed now and the free objects left out (-1). Gaps the left-out objects
// leave close up when the order is built.
void CheckPlaces(const std::vector<Placed>& placed, std::size_t fixedCount) {
    // A fixed frame at -1 was not on the paper and does not count, but a free object at -1 does,
    // since it took up a place when the file was written. Example: fixed places 0 and -1, free
    // places 3, -1 and 1 give a bound of 4, so 3 is valid and the gap at 2 closes later.
    std::size_t bound = 0;
    for (std::size_t i = 0; i < placed.size(); ++i) {
        const std::int32_t place = placed[i].place;
        if (place < -1) Damaged("place");
        if (place >= 0 || i >= fixedCount) ++bound;
    }
    std::vector<bool> taken(bound, false);
    for (const Placed& p : placed) {
        if (p.place < 0) continue;
        // The range test comes first because it guards the index into taken. A repeated place
        // would make one object overwrite another in the order built from these numbers.
        if (std::size_t(p.place) >= bound || taken[std::size_t(p.place)]) Damaged("place");
        taken[std::size_t(p.place)] = true;
    }
}

// Keeps the objects of a list that are on the paper.
template <class T>
void KeepPlaced(std::vector<std::unique_ptr<T>>& from, std::vector<std::unique_ptr<T>>& to,
                const std::vector<Placed>& placed) {
    // The destination's old objects are destroyed here, so ZOrderList must no longer point to them
    // when this runs.
    to.clear();
    for (auto& object : from) {
        const auto it = std::find_if(placed.begin(), placed.end(), [&](const Placed& p) { return p.object == object.get(); });
        if (it != placed.end() && it->place >= 0) to.push_back(std::move(object));
    }
    // Destroys the objects left behind, those with place -1. They were never entered in the
    // stacking order, so no pointer to them remains there.
    from.clear();
}

void SetNameRatios(TNameRect& name, const TDataFormSetting& d) {
    // The setting counts tenths taken off the full size: 0 gives 1.0 and 3 gives 0.7.
    name.SetCorpRatio((10 - d.CorpRatio()) / 10.0);
    name.SetDptmntRatio((10 - d.DptmntRatio()) / 10.0);
    name.SetPostRatio((10 - d.PostRatio()) / 10.0);
}

// New texts and figures look like the last ones of the file.
void TakeDefaultsFrom(PrintDocument& doc) {
    // Works on the lists after the unplaced objects were dropped, so the last text is one that is
    // really on the paper. An empty list leaves the existing default as it is.
    if (!doc.WordList.empty()) {
        const TWordRect& last = *doc.WordList.back();
        TWordRect& d = *doc.DefaultWord;
        AppFont font = last.Font();
        // A default for new texts has to be able to show Japanese, so a font of another charset
        // gives up its family and charset but keeps its remaining attributes.
        if (font.charset != kShiftJisCharset) {
            font.font.setFamily(FromCp932(text::Sjis("ＭＳ Ｐゴシック")));
            font.charset = kShiftJisCharset;
        }
        d.SetFont(font);
        d.SetHorizontal(last.Horizontal());
        d.SetAlign(last.Align());
        d.SetWrap(last.Wrap());
        d.SetFontSizeIndex(last.FontSizeIndex());
        d.SetVHRatio(last.VHRatio());
        d.SetLineSpace(last.LineSpace());
    }
    if (!doc.FigureList.empty()) {
        const TFigureRect& last = *doc.FigureList.back();
        TFigureRect& d = *doc.DefaultFigure;
        d.SetFigureKind(last.FigureKind());
        d.SetLineDirs(last.LineDirs());
        d.SetDiameter(0, last.GetDiameter(0));
        d.SetDiameter(1, last.GetDiameter(1));
        d.SetFrame(last.Frame());
        d.SetBack(last.Back());
        d.SetGradation(last.Gradation());
        d.SetLineType(last.LineType());
        d.SetLineWidth(last.LineWidth());
        d.SetLineColor(last.LineColor());
        d.SetColor1(last.Color1());
        d.SetColor2(last.Color2());
        d.SetAngle(last.Angle());
    }
}

void RecalcFrameFonts(PrintDocument& doc) {
    for (OwnedFrames* set : {&doc.AutoFrames, &doc.ManualFrames})
        for (auto& f : *set)
            if (auto* m = dynamic_cast<TMetaRect*>(f.get())) m->RecalcFontHeight();
}

void SetUpSenderBlock(PrintDocument& doc, TSenderRect& block) {
    // The default is copied before the data format's sizes and ratios are applied to the block, so
    // it keeps the values as stored in the file. Its frame and upside-down state are reset because
    // they belong to this one block.
    doc.DefaultSender->Assign(block);
    doc.DefaultSender->Frame().Reset();
    if (doc.DefaultSender->GetUpsideDown()) doc.DefaultSender->SetUpsideDown(0);
    // Makes the later SaveObjectDefaults write the file; without the flag it returns at once.
    doc.DefaultsChanged = true;
    const TDataFormSetting& d = doc.DataFormSetting;
    block.CompactName().SizeStep = d.SendNameSize();
    block.DetailName().SizeStep = d.SendNameSize();
    block.DetailCompany().SizeStep = d.SendNameSize();
    for (int i = 0; i < 2; ++i) block.GetDptmnt(i)->SizeStep = d.SendNameSize();
    block.DetailPost().SizeStep = d.SendNameSize();
    SetNameRatios(block.CompactName(), d);
    // Recalculated only after the size steps and ratios above are all set, since the heights
    // should follow from both.
    block.RecalcFontHeights();
    block.CompactAddress().SetVertNumeral(d.VertNumeral());
    for (int i = 0; i < 3; ++i) block.GetAddress(i)->SetVertNumeral(d.VertNumeral());
}

// The file's paper and what follows from it: the barcode that fits, the font scale, the size in
// layout units and the printable area.
void TakePaper(PrintDocument& doc) {
    // The same barcode fit and paper state as New, so that a file read back agrees with it.
    FitPaperBarcode(doc);
    DerivePaperState(doc);
}

void CheckBarcode(PrintDocument& doc) {
    if (doc.Kind() == EditorKind::Design || doc.IsCard()) return;
    TBarcodeRect* barcode = doc.Barcode(false);
    if (!barcode) return;
    // Only a barcode in the stacking order needs fitting, so ZOrderList must already be rebuilt.
    // Searching by pointer also yields the iterator that the erase below uses.
    const auto it = std::find(doc.ZOrderList.begin(), doc.ZOrderList.end(), barcode);
    if (it == doc.ZOrderList.end()) return;
    if (doc.NoBarcode) {
        barcode->ClearBarcode();
        barcode->SetVisible(0);
        doc.ZOrderList.erase(it);
    } else if (doc.BarcodeSize < barcode->SizeIndex()) {
        // The size is only ever lowered: a fitted size of 2 turns a stored 4 into 2, but leaves a
        // stored 1 alone.
        barcode->SetSizeIndex(doc.BarcodeSize);
    }
}

const char* MissingPaperMessage(const PrintDocument& doc) {
    if (doc.Kind() == EditorKind::Address) return "選択された宛名レイアウトは用紙情報が削除されています  ";
    return doc.IsCard() ? "選択された名刺は用紙情報が削除されています  " : "選択されたラベルは用紙情報が削除されています  ";
}

// Whether a file holds a regular file's bytes; a folder or a device is not a print-data file.
bool ReadWholeFile(const fs::path& file, std::string& bytes) {
    // A failure of any kind becomes false, which LoadFromFile reports with the same message as a
    // wrong signature.
    try {
        bytes = TStream::FromFile(file).Bytes();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// A link to the old file under the backup name, or a copy where the file system has no links.
bool KeepBackup(const fs::path& target, const fs::path& backup) {
    std::error_code ec;
    fs::remove(backup, ec);  // a leftover of an earlier save is only an older copy
    // link() fails if the name already exists, hence the removal above. The link keeps the old
    // contents reachable under the backup name even after the rename has put new contents under
    // the target's name.
    if (::link(target.c_str(), backup.c_str()) == 0) return true;
    return fs::copy_file(target, backup, fs::copy_options::overwrite_existing, ec) && !ec;
}

}  // namespace

PrintDataKind DocumentDataKind(const PrintDocument& doc) { return EditorDataKind({doc.Kind(), doc.LabelMode}); }

// ---- thumbnail ----

QSize ThumbnailSize(int paperWidth, int paperHeight, int box) {
    // The smaller of the two ratios makes both sides fit the box. A paper of 1000 x 1480 in a box
    // of 200 gives 200 / 1480, about 0.135, and so 135 x 200. A paper without extent gives an
    // invalid size, which MakeThumbnail turns into a null image.
    if (paperWidth <= 0 || paperHeight <= 0) return {};
    const double s = std::min(double(box) / paperWidth, double(box) / paperHeight);
    // nearbyint rounds ties to even in the default rounding mode.
    return {int(std::nearbyint(paperWidth * s)), int(std::nearbyint(paperHeight * s))};
}

// Draws with the document's own objects at a temporary zoom, so it needs a non-const document and
// must put back each value it changes. Size index 1 selects the larger box; any other index gives
// the smaller one.
QImage MakeThumbnail(PrintDocument& doc, int sizeIndex) {
    const int box = kThumbnailBoxes[sizeIndex == 1 ? 1 : 0];
    const int w = doc.PaperPixelWidth, h = doc.PaperPixelHeight;
    const QSize size = ThumbnailSize(w, h, box);
    if (size.isEmpty()) return {};
    // The unrounded scale is what the objects are zoomed by; the rounded size only sets the
    // bitmap's dimensions.
    const double s = std::min(double(box) / w, double(box) / h);
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);

    // The paper picture goes straight onto the white image before any object, so that it lies
    // beneath them. It is resampled to the exact thumbnail size, and the copy leaves the
    // document's picture unscaled.
    if (doc.Kind() == EditorKind::Address && doc.PaperImage && !doc.PaperImage->IsEmpty()) {
        Dib source = *doc.PaperImage;
        Dib scaled;
        ResampleBitmap(&source, &scaled, size.width(), ResampleMode::Area, size.height());
        QPainter p(&image);
        p.drawImage(QPoint(0, 0), ToQImage(scaled));
    }
    {
        QPainter painter(&image);
        PainterSink sink(painter, true);
        TCanvas canvas(sink, QtMetrics(), DeviceCaps{96, 96});
        if (doc.Kind() == EditorKind::Design && doc.BackImage && doc.BackImage->Kind() != 0) {
            TBackImage& back = *doc.BackImage;
            const double zoom = back.Zoom();
            // For the thumbnail the background covers the whole paper rather than the printable
            // area. Prepare has to follow each change of rectangle or zoom, so it runs once before
            // drawing and again after the screen values are restored.
            back.SetRect({0, 0, w, h});
            back.SetZoom(s);
            back.Prepare(true);
            back.Draw(canvas, 0, 0);
            back.SetRect(doc.PrintableRect);
            back.SetZoom(zoom);
            back.Prepare(true);
        }
        // The front of ZOrderList is the topmost object, so drawing runs from the back and the
        // first entry is painted last.
        for (auto it = doc.ZOrderList.rbegin(); it != doc.ZOrderList.rend(); ++it) {
            TDrawRect* object = *it;
            const double zoom = object->Zoom();
            auto* picture = dynamic_cast<TIllustRect*>(object);
            // Pictures are smoothed only while the thumbnail is drawn. The old flag is put back
            // along with the zoom, so the editor's view does not change.
            const std::uint8_t smooth = picture ? picture->Smooth() : 0;
            object->SetZoom(s);
            if (picture) picture->SetSmooth(1);
            object->DrawScreen(canvas, 0, 0);
            if (picture) picture->SetSmooth(smooth);
            object->SetZoom(zoom);
        }
    }
    return image;
}

std::string ThumbnailJpeg(PrintDocument& doc) {
    const QImage image = MakeThumbnail(doc, 0);
    // A paper without size gives an empty string, and the file is then written with an empty
    // preview.
    if (image.isNull()) return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.convertToFormat(QImage::Format_RGB888).save(&buffer, "JPG");
    return std::string(bytes.constData(), std::size_t(bytes.size()));
}

// ---- the file's bytes ----

std::string PrintDataBytes(const PrintDocument& doc, std::string_view jpeg) {
    // The document's kind and mode select the head, and the same value is expected again when the
    // file is read, so a file made for another kind is turned away there.
    const PrintDataKind kind = DocumentDataKind(doc);
    std::string out = PrintDataHeadBytes(kind, PrintFileVersion, HeaderBytes(doc), jpeg);
    TStream body;
    StreamWriter w(body);
    w.Record(doc.DataFormSetting.Bytes().data(), TDataFormSetting::kSize);
    if (doc.Kind() == EditorKind::Design) {
        if (doc.BackImage && doc.BackImage->Kind() != 0) doc.BackImage->SaveToStream(body);
    } else {
        // Both sets are written, not just the one in use, and neither has a count in the header.
        // The reader walks its own two sets in the same order, so their sizes and order are part
        // of the format.
        for (const OwnedFrames* set : {&doc.AutoFrames, &doc.ManualFrames})
            for (const auto& f : *set) WriteObject(doc, body, *f);
    }
    for (const auto& o : doc.IllustList) WriteObject(doc, body, *o);
    for (const auto& o : doc.WordList) WriteObject(doc, body, *o);
    for (const auto& o : doc.FigureList) WriteObject(doc, body, *o);
    for (const auto& o : doc.QRCodeList) WriteObject(doc, body, *o);
    // Comes last and only when byte 24 of the header says so; both tests look at SenderBlock and
    // must stay in step.
    if (doc.Kind() == EditorKind::Design && doc.SenderBlock) WriteObject(doc, body, *doc.SenderBlock);
    out += body.Bytes();
    return out;
}

bool LoadDocumentPaper(PrintDocument& doc) {
    const EditorPaperFiles files = EditorPaperFiles::Default();
    // A design has no missing-paper path: a record it cannot find leaves the paper as it is (the
    // paper loader has told the user).
    if (doc.Kind() == EditorKind::Design) {
        LoadDesignPaper(doc, files);
        return true;
    }
    // The sign of PaperId chooses the source: 0 and above is a shipped paper, below 0 a custom
    // one.
    if (doc.PaperId >= 0) return LoadPaperFormat(doc, files) == PaperLoadResult::Loaded;
    return LoadCustomPaper(doc, files);
}

// Works in two phases: everything up to CheckPlaces can fail and is undone, while everything after
// it changes the document and does not report failure. A paper that cannot be found is no error
// here; it comes back through paperFound with the result still Ok.
PrintDataRead ReadPrintData(PrintDocument& doc, std::string_view bytes, const PaperLoader& loadPaper, bool& paperFound) {
    paperFound = true;
    const bool design = doc.Kind() == EditorKind::Design;
    PrintDataHead head;
    switch (ParsePrintDataHead(bytes, DocumentDataKind(doc), head)) {
    case HeadRead::WrongSignature: return PrintDataRead::WrongSignature;
    case HeadRead::Damaged: return PrintDataRead::Damaged;
    case HeadRead::Ok: break;
    }

    // The fixed frames are read in place: what they held is kept aside to be put back when the
    // file turns out to be damaged.
    std::vector<TStream> kept;
    for (const OwnedFrames* set : {&doc.AutoFrames, &doc.ManualFrames})
        for (const auto& f : *set) {
            // Taken before SetManualLayout, because that switch already moves contents between the
            // two sets.
            kept.emplace_back();
            f->SaveToStream(kept.back());
        }

    const int previousVersion = LoadedFileVersion;
    const FrameRefs previousSet = doc.FixedFrames;
    const std::uint8_t previousManual = doc.ManualLayout;
    ReadResult r;
    r.header = ParseHeader(head.header, design);
    if (!design) {
        // The set is chosen before the frames are read: switching hands the barcode and the
        // additional items of one set to the other.
        doc.Loading = true;
        doc.SetManualLayout(r.header.manual == 1 ? 1 : 0);
        doc.Loading = false;
    }
    try {
        // Set before the first object is read, so that the streams are taken in the file's version
        // rather than that of an earlier file. The catch block puts the old number back.
        LoadedFileVersion = head.version;
        TStream in{std::string(bytes.substr(head.end))};
        StreamReader reader(in, "print data");
        reader.Record(r.dataForm.Bytes().data(), TDataFormSetting::kSize, "data format");
        if (design && r.header.background) {
            r.background = std::make_unique<TBackImage>();
            r.background->LoadFromStream(in);
        }
        for (const OwnedFrames* set : {&doc.AutoFrames, &doc.ManualFrames})
            for (const auto& f : *set) {
                const std::int32_t place = reader.Int32("place");
                f->LoadFromStream(in);
                r.placed.push_back({f.get(), place});
            }
        ReadList(in, r.header.counts[0], r.pictures, r.placed);
        ReadList(in, r.header.counts[1], r.texts, r.placed);
        ReadList(in, r.header.counts[2], r.figures, r.placed);
        ReadList(in, r.header.counts[3], r.qrCodes, r.placed);
        if (design && r.header.sender) {
            const std::int32_t place = reader.Int32("place");
            r.sender = std::make_unique<TSenderRect>();
            r.sender->LoadFromStream(in);
            r.placed.push_back({r.sender.get(), place});
        }
        // The last step that can reject the file. The code after it uses the places as indexes
        // without testing them again.
        CheckPlaces(r.placed, doc.AutoFrames.size() + doc.ManualFrames.size());
    } catch (const LayoutStreamError& e) {
        // The snapshots were written by this program's own SaveToStream, so they are read back
        // under PrintFileVersion and not under the version of the damaged file.
        ScopedLayoutGlobals own(PrintFileVersion, gPaperScale);
        std::size_t i = 0;
        for (const OwnedFrames* set : {&doc.AutoFrames, &doc.ManualFrames})
            for (const auto& f : *set) {
                kept[i].SetPosition(0);
                f->LoadFromStream(kept[i++]);
            }
        // The set and the flag are assigned directly. Calling SetManualLayout again would move
        // contents between sets that have just been restored.
        doc.FixedFrames = previousSet;
        doc.ManualLayout = previousManual;
        LoadedFileVersion = previousVersion;
        return dynamic_cast<const PictureTooLargeError*>(&e) ? PrintDataRead::PictureTooLarge : PrintDataRead::Damaged;
    }

    // ---- the file is whole: into the document ----
    doc.PaperId = r.header.paperId;
    // A caller's loader takes precedence over the standard one. Either needs PaperId, which is why
    // it is set first.
    paperFound = loadPaper ? loadPaper(doc) : LoadDocumentPaper(doc);
    if (!design) doc.DisplaySides = r.header.sides;
    TakePaper(doc);
    doc.DataFormSetting = r.dataForm;
    if (design) {
        const int width = doc.DesignPaper.Width, height = doc.DesignPaper.Height;
        if (r.background) doc.BackImage->Assign(*r.background);
        doc.BackImage->SetPaperSize({width, height});
        doc.BackImage->SetRect(doc.PrintableRect);
    }

    // As many slots as objects are enough, because the bound in CheckPlaces never exceeds that
    // number. Places 0, 1 and 3 of four objects fill three slots, and the empty one is skipped
    // below.
    std::vector<TDrawRect*> order(r.placed.size(), nullptr);
    for (const Placed& p : r.placed)
        if (p.place >= 0) order[std::size_t(p.place)] = p.object;
    // Cleared before KeepPlaced destroys the document's former objects, to which the old entries
    // may point.
    doc.ZOrderList.clear();
    for (TDrawRect* object : order)
        if (object) doc.ZOrderList.push_back(object);
    KeepPlaced(r.pictures, doc.IllustList, r.placed);
    KeepPlaced(r.texts, doc.WordList, r.placed);
    KeepPlaced(r.figures, doc.FigureList, r.placed);
    KeepPlaced(r.qrCodes, doc.QRCodeList, r.placed);
    if (!design) {
        doc.ApplyDataFormToFrames();
        // Follows the data format's values, which can change what the font heights are computed
        // from.
        RecalcFrameFonts(doc);
    }
    for (auto& t : doc.WordList) t->RecalcFontHeight();
    TakeDefaultsFrom(doc);
    CheckBarcode(doc);
    if (r.sender) {
        const auto placed = std::find_if(r.placed.begin(), r.placed.end(),
                                         [&](const Placed& p) { return p.object == r.sender.get(); });
        // The search cannot miss, since the sender was added to placed right after it was read.
        // With place -1 the block is dropped when r goes out of scope.
        if (placed->place >= 0) {
            SetUpSenderBlock(doc, *r.sender);
            doc.SenderBlock = std::move(r.sender);
        }
    }
    return PrintDataRead::Ok;
}

// ---- writing a file ----

bool ReplaceFileKeepingBackup(const fs::path& path, std::string_view bytes) {
    std::error_code ec;
    fs::path target = path;
    if (fs::is_symlink(target, ec)) {
        // Renaming over a symlink would replace the link itself, so the file it leads to becomes
        // the target. If it cannot be resolved, the link's own path is kept.
        const fs::path resolved = fs::canonical(target, ec);
        if (!ec) target = resolved;
    }
    fs::path folder = target.parent_path();
    if (folder.empty()) folder = ".";
    fs::create_directories(folder, ec);
    if (ec || !fs::is_directory(folder, ec)) return false;

    // A new file is readable and writable by its owner only; an existing one passes its permission
    // bits on to the replacement.
    mode_t mode = 0600;
    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    // Anything but a regular file, such as a folder or device, is refused before a temporary file
    // is made.
    if (exists && !S_ISREG(old.st_mode)) return false;
    if (exists) mode = old.st_mode & 07777;

    fs::path temp;
    // Created beside the target so that both are on one file system, without which rename() could
    // not swap them in a single step.
    const int fd = tempfiles::CreateBeside(target, temp, mode);
    if (fd < 0) return false;
    // fchmod sets the exact mode whatever the umask took away. The data is synced before the
    // rename, so that a crash cannot leave the new name on incomplete contents.
    bool ok = ::fchmod(fd, mode) == 0 && WriteAll(fd, bytes) && ::fsync(fd) == 0;
    // close stands on the left so that it runs even when a step above failed; its own error counts
    // too.
    ok = (::close(fd) == 0) && ok;
    // The old "a.dat" is kept as "$$a.dat" in the same folder. A failed backup does not stop the
    // save.
    const fs::path backup = folder / ("$$" + target.filename().string());
    const bool backedUp = ok && exists && KeepBackup(target, backup);
    // Until this succeeds the target still holds its old contents, so every earlier failure leaves
    // it untouched.
    if (ok) ok = ::rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) ::unlink(temp.c_str());
    // Needed only during the swap, so it goes in either outcome: after a failed rename the old
    // file is still under its own name.
    if (backedUp) fs::remove(backup, ec);
    if (!ok) return false;
    // Syncing the folder makes the rename itself durable. The new file is already in place, so an
    // error here does not turn the save into a failure.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

// ---- the editors' reader and writer ----

PrintDataIO::PrintDataIO(PaperLoader loadPaper) : loadPaper_(std::move(loadPaper)) {}
PrintDataIO::~PrintDataIO() = default;

bool PrintDataIO::LoadFromFile(PrintDocument& doc, const fs::path& file) {
    WaitCursor wait;
    std::string bytes;
    bool paperFound = true;
    const PrintDataRead result = ReadWholeFile(file, bytes) ? ReadPrintData(doc, bytes, loadPaper_, paperFound)
                                                             : PrintDataRead::WrongSignature;
    if (result != PrintDataRead::Ok) {
        // Clears the layout even where ReadPrintData has restored the frames, and marks the
        // document as not ready, so a failed load ends with an empty editor rather than the
        // earlier layout.
        doc.ClearLayout();
        doc.LayoutReady = false;
        ShowMsgBoxPos(doc.MessageOwner,
                      text::Sjis(result == PrintDataRead::PictureTooLarge ? kPictureTooLargeMessage
                                                                          : "このファイルは有効な形式ではありません  "),
                      "", MB_OK | MB_ICONINFORMATION);
        return false;
    }
    doc.FileName = file;
    // Put at the front first and deduplicated afterwards, so the file just opened leads the list.
    doc.RecentFiles.insert(doc.RecentFiles.begin(), file);
    DedupeRecentFiles(doc.RecentFiles);
    doc.Caption = doc.EditorTitle() + " - " + TitleOfFile(file);
    doc.Modified = false;
    doc.LayoutReady = true;
    const bool design = doc.Kind() == EditorKind::Design;
    // A design has something to fill only when it holds a sender block; the other editors have
    // their fixed frames. The hooks are optional, so each is tested before the call.
    if ((!design || doc.SenderBlock) && doc.Hooks.fillFrames) doc.Hooks.fillFrames(doc);
    if (doc.Hooks.rebuildViewRectList) doc.Hooks.rebuildViewRectList(doc);
    // Sides 0 and 2 tick the sender, any other value leaves it unticked.
    if (doc.Kind() == EditorKind::Address) doc.SenderChecked = doc.DisplaySides == 0 || doc.DisplaySides == 2;
    if (paperFound || design) {
        if (doc.Hooks.layoutView) doc.Hooks.layoutView(doc);
    } else {
        // The file itself was read, so the load still returns true. The user is told first and
        // then led to choose another paper, in place of the usual layout of the view.
        ShowMsgBoxPos(doc.MessageOwner, text::Sjis(MissingPaperMessage(doc)), "", MB_OK | MB_ICONINFORMATION);
        if (doc.Hooks.changePaper) doc.Hooks.changePaper(doc);
    }
    return true;
}

// Writes the bytes and reports failure to the user, but leaves FileName, Modified and the recent
// files as they are. The unnamed flag has no effect.
bool PrintDataIO::SaveToFile(PrintDocument& doc, const fs::path& file, bool) {
    WaitCursor wait;
    // The sender block is stored whole; item-by-item placing ends with the save.
    if (doc.SenderBlock && doc.SenderBlock->BlockMode != 1) {
        doc.SenderBlock->BlockMode = 1;
        // The view is laid out again before the thumbnail is made, so the preview shows the block
        // as it is stored.
        if (doc.Hooks.layoutView) doc.Hooks.layoutView(doc);
    }
    const std::string bytes = PrintDataBytes(doc, ThumbnailJpeg(doc));
    if (!ReplaceFileKeepingBackup(file, bytes)) {
        ShowMsgBoxPos(doc.MessageOwner, text::Sjis("保存できませんでした  "), "", MB_OK | MB_ICONERROR);
        return false;
    }
    return true;
}

void PrintDataIO::LoadObjectDefaults(PrintDocument& doc) {
    // keptSender_ has to live from this load to the matching save, because it carries the design
    // editor's sender through an editor that does not use it.
    qv::LoadObjectDefaults(doc, ObjectDefaultsFile(), keptSender_);
}

void PrintDataIO::SaveObjectDefaults(PrintDocument& doc) {
    // The window closes whatever happens here; the defaults are only a convenience.
    qv::SaveObjectDefaults(doc, ObjectDefaultsFile(), keptSender_.get());
}

}  // namespace qv
