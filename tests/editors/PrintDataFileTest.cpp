/*
 * Checks the binary print-data files of the editors, from single bytes up to saving and opening
 * through a window, and the file of object defaults. A document filled with sample objects is
 * turned into bytes and read into an empty one of the same kind; comparing the bytes of both shows
 * whether anything was lost. Damaged, cut and oversized input has to be refused without leaving a
 * trace in the document. The paper is not part of the round trip: a loader supplies it during the
 * read, so most tests pass their own, and one goes through real paper files. The fixtures keep
 * globals, metrics and folders fixed, as the expected bytes and sizes depend on them.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <fstream>
#include <functional>

#include <QApplication>

#include "app/shared/AppSubFont.h"
#include "editors/testing/EditorDoubles.h"
#include "platform/testing/FileSizeLimit.h"
#include "editors/LayoutForm.h"
#include "editors/document/ObjectDefaults.h"
#include "printdialogs/core/PaperPanel.h"
#include "editors/document/PrintDataFile.h"
#include "platform/draw/PrinterMetrics.h"
#include "platform/QtText.h"
#include "editors/testing/SampleObjects.h"
#include "platform/testing/ScriptedMessageBox.h"
#include "app/settings/Settings.h"
#include "platform/text/SjisLiteral.h"
#include "platform/testing/TempDir.h"
#include "platform/draw/TextMetrics.h"
#include "tests/support/ReproFiles.h"

namespace {

using namespace qv;
namespace fs = std::filesystem;

// Reads in binary mode so that no byte is translated; a file that cannot be opened gives an empty
// string.
std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Creates or empties the file, but does not create its folder; tests that need one make it first.
void WriteAll(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

// Copies the four bytes instead of casting the pointer, so the offset need not be aligned. The
// caller must keep at + 4 within the string.
std::int32_t Int32At(const std::string& b, std::size_t at) {
    std::int32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

void PutInt32At(std::string& b, std::size_t at, std::int32_t v) { std::memcpy(b.data() + at, &v, 4); }

// A postcard of 100 x 148 mm in tenths of a millimetre. The 9 automatic and 21 manual areas match
// the 30 frames of an address layout, and no two of them are the same rectangle.
TPaperFormat Postcard() {
    TPaperFormat paper{};
    paper.Kind = 0;
    paper.Width = 1000;
    paper.Height = 1480;
    paper.AutoAreaCount = 9;
    for (int i = 0; i < 9; ++i) paper.AutoAreas[i] = {10 * i, 10, 10 * i + 50, 100};
    paper.ManualAreaCount = 21;
    for (int i = 0; i < 21; ++i) paper.ManualAreas[i] = {5 * i, 20, 5 * i + 40, 120};
    return paper;
}

// A loader that hands every document a 100 x 148 mm paper, or reports it gone.
PaperLoader Paper(bool found = true) {
    // The paper is filled in even when found is false, so a document whose paper is reported gone
    // still has a size to work with. A design reads DesignPaper, the other kinds PaperFormat,
    // whose Kind has to suit the label or card mode.
    return [found](PrintDocument& doc) {
        if (doc.Kind() == EditorKind::Design) {
            doc.DesignPaper.Width = 1000;
            doc.DesignPaper.Height = 1480;
        } else {
            doc.PaperFormat = Postcard();
            if (doc.Kind() == EditorKind::Label) doc.PaperFormat.Kind = doc.IsCard() ? 3 : 2;
        }
        return found;
    };
}

// Base of the file tests: resets the globals before and after a test, points the data and program
// paths at a temporary folder, and replaces text and printer metrics with fixed ones.
struct Files : ::testing::Test {
    Files() {
        ResetGlobals();
        SetDataPath(folder.path().string());
        G().gExePath = folder.path().string() + "/";
    }
    ~Files() override { ResetGlobals(); }

    struct Kind {
        const char* what;
        EditorKind kind;
        std::uint8_t labelMode;
    };
    // Label and card share one editor kind and differ in the mode alone. The tests pick entries by
    // position: 0 address, 1 label, 2 card, 3 design.
    static constexpr Kind kKinds[] = {{"address", EditorKind::Address, kLabelModeLabel},
                                      {"label", EditorKind::Label, kLabelModeLabel},
                                      {"card", EditorKind::Label, kLabelModeCard},
                                      {"design", EditorKind::Design, kLabelModeLabel}};

    static std::unique_ptr<PrintDocument> Empty(const Kind& k) {
        auto doc = std::make_unique<PrintDocument>(k.kind);
        // The mode comes before the frames because it decides how many there are: 21 for a label,
        // 19 for a card.
        doc->SetLabelMode(k.labelMode);
        doc->CreateFixedFrames();
        return doc;
    }

    // A new document of a kind with one object of every kind in front of its frames (and, in a
    // design, a coloured background and a sender block at the back).
    static std::unique_ptr<PrintDocument> Full(const Kind& k) {
        auto doc = Empty(k);
        // Builds a loader and calls it at once, so the paper is there before the objects are
        // placed.
        Paper()(*doc);
        doc->DisplaySides = k.kind == EditorKind::Label ? 1 : 0;
        AddObjectOfEveryKind(*doc);
        return doc;
    }

    // The saved bytes of the automatic and then the manual frames. Taken before a read, they serve
    // as a snapshot that shows whether the read altered a frame.
    static std::vector<std::string> FrameStreams(const PrintDocument& doc) {
        std::vector<std::string> out;
        for (const OwnedFrames* set : {&doc.AutoFrames, &doc.ManualFrames})
            for (const auto& f : *set) {
                TStream s;
                f->SaveToStream(s);
                out.push_back(s.Bytes());
            }
        return out;
    }

    // Nothing of a failed read is left in the document.
    static void ExpectUntouched(const PrintDocument& doc, const std::vector<std::string>& frames, const std::string& what) {
        EXPECT_TRUE(doc.ZOrderList.empty()) << what;
        EXPECT_TRUE(doc.FreeObjects().empty()) << what;
        EXPECT_FALSE(doc.SenderBlock) << what;
        EXPECT_FALSE(doc.LayoutReady) << what;
        EXPECT_EQ(doc.DataFormSetting, TDataFormSetting()) << what;
        EXPECT_EQ(FrameStreams(doc), frames) << what;
    }

    TempDir folder;
    ScopedLayoutGlobals layoutGlobals{0, 0};
    // The metrics objects are declared before the scoped overrides that refer to them, so they are
    // also destroyed after them.
    FixedTextMetrics metrics;
    ScopedMetaRectMetrics useMetrics{metrics};
    FixedPrinterMetrics printer;
    ScopedPrinterMetrics usePrinter{printer};
    ScriptedMessageBox boxes;
};

TEST_F(Files, NewAddressLayoutBeginsWithTheGoldenHeadAndHoldsThirtyFrames) {
    auto doc = Full(kKinds[0]);
    const std::string bytes = PrintDataBytes(*doc, "JPG");
    std::string sig;
    // The signature is stored with each character's bits inverted.
    for (char c : std::string("Pelmir Layout File")) sig += char(~c);
    // The parts in order: 18 bytes of signature, 4 of version, 28 of header, 4 of thumbnail
    // length, the 3 bytes passed as thumbnail, and a 108-byte record.
    ASSERT_GT(bytes.size(), 18u + 4 + 28 + 4 + 3 + 108);
    EXPECT_EQ(bytes.substr(0, 18), sig);
    // Little-endian 0x0258, which is 600.
    EXPECT_EQ(bytes.substr(18, 4), std::string("\x58\x02\x00\x00", 4));
    const std::string header = bytes.substr(22, 28);
    for (std::size_t i : {6u, 7u, 24u, 25u, 26u, 27u}) EXPECT_EQ(header[i], '\0') << i;
    EXPECT_EQ(header[4], 0);  // both sides
    // Offset 12 of the header holds the number of texts, here the single sample text.
    EXPECT_EQ(Int32At(header, 12), 1);
    EXPECT_EQ(Int32At(bytes, 50), 3);
    EXPECT_EQ(bytes.substr(54, 3), "JPG");

    // The frames follow the 108-byte record one by one, the unplaced ones at -1.
    TStream in(bytes.substr(57 + 108));
    int frames = 0, unplaced = 0;
    for (const OwnedFrames* set : {&doc->AutoFrames, &doc->ManualFrames})
        for (const auto& f : *set) {
            StreamReader r(in, "test");
            // A frame is stored as its position in the z-order followed by its own bytes. Frames
            // outside the z-order are written too, with -1, so the number of records does not
            // depend on what is shown.
            const std::int32_t place = r.Int32("place");
            const auto at = std::find(doc->ZOrderList.begin(), doc->ZOrderList.end(), f.get());
            EXPECT_EQ(place, at == doc->ZOrderList.end() ? -1 : at - doc->ZOrderList.begin());
            unplaced += place == -1;
            TStream own;
            f->SaveToStream(own);
            EXPECT_EQ(r.Bytes(own.Size(), "frame"), own.Bytes());
            ++frames;
        }
    EXPECT_EQ(frames, 30);
    // Six of the thirty frames are in the z-order of a new address layout.
    EXPECT_EQ(unplaced, 30 - 6);
}

TEST_F(Files, EveryKindReadsBackToTheSameBytes) {
    // Frames of both sets together, in the order of kKinds; a design has none.
    const std::size_t frameCounts[] = {30, 21, 19, 0};
    for (std::size_t i = 0; i < std::size(kKinds); ++i) {
        const Kind& k = kKinds[i];
        auto doc = Full(k);
        EXPECT_EQ(doc->AutoFrames.size() + doc->ManualFrames.size(), frameCounts[i]) << k.what;
        if (k.kind == EditorKind::Label && !doc->IsCard()) {
            // The manual set active, its additional item unlike the auto set's: reading must not
            // hand one set's items to the other.
            doc->Loading = true;
            doc->SetManualLayout(1);
            doc->Loading = false;
            auto* item = dynamic_cast<TAdditionRect*>(doc->ManualFrames[8].get());
            ASSERT_TRUE(item);
            item->ItemCode = 5;
            item->SetVisible(1);
        }
        const std::string bytes = PrintDataBytes(*doc, ThumbnailJpeg(*doc));
        // The target must have the kind and mode of the source, as its own fixed frames take up
        // the frame records.
        auto back = Empty(k);
        bool found = false;
        ASSERT_EQ(ReadPrintData(*back, bytes, Paper(), found), PrintDataRead::Ok) << k.what;
        EXPECT_TRUE(found);
        EXPECT_EQ(back->ZOrderList.size(), doc->ZOrderList.size()) << k.what;
        EXPECT_EQ(back->FreeObjects().size(), 4u) << k.what;
        // 100 mm at 96 dpi: 100 / 25.4 x 96 = 377.95, rounded to 378.
        EXPECT_EQ(back->PaperPixelWidth, 378) << k.what;
        std::string jpeg;
        PrintDataHead head;
        ASSERT_EQ(ParsePrintDataHead(bytes, DocumentDataKind(*doc), head), HeadRead::Ok);
        // The thumbnail is taken from the file's head and not drawn again, so the comparison is
        // about the document data.
        EXPECT_EQ(PrintDataBytes(*back, head.jpeg), bytes) << k.what;
        // The print wizard's open dialog reads the same head.
        const fs::path file = folder.path() / (std::string(k.what) + ".bin");
        WriteAll(file, bytes);
        EXPECT_EQ(ReadPrintDataThumbnail(file, DocumentDataKind(*doc), jpeg), ThumbnailRead::Ok);
        EXPECT_EQ(jpeg, head.jpeg);
        // The last text and figure become the defaults of new ones, which is no change of the
        // defaults themselves.
        EXPECT_EQ(back->DefaultWord->Align(), 4) << k.what;
        EXPECT_EQ(back->DefaultFigure->FigureKind(), 2) << k.what;
        EXPECT_EQ(back->DefaultsChanged, k.kind == EditorKind::Design) << k.what;  // a design's sender block
    }
}

// A document saved, read and saved again gives the same bytes both times, even where an object
// has grown past the farthest coordinate a file holds (a QR code sized to its symbol when drawn).
TEST_F(Files, ASecondSaveWritesTheBytesOfTheFirst) {
    const fs::path repro = ReproDir();
    constexpr std::int32_t L = kLayoutCoordinateLimit;
    struct Case {
        const char* what;
        const Kind& kind;
        std::function<std::unique_ptr<PrintDocument>()> make;
    };
    // Each case carries a function that builds its document, since one comes from a stored file
    // and the others are made from samples.
    std::vector<Case> cases = {{"QR code at the far corner", kKinds[3], [&] {
                                    auto doc = Empty(kKinds[3]);
                                    bool found = false;
                                    const std::string bytes = ReadAll(repro / "printdata-design-rect-changes-at-second-save.gpd");
                                    EXPECT_EQ(ReadPrintData(*doc, bytes, Paper(), found), PrintDataRead::Ok);
                                    return doc;
                                }}};
    // The lambda is run after this loop has ended. Its captured k still refers to an element of
    // the static kKinds array, so the reference remains valid.
    for (const Kind& k : kKinds)
        cases.push_back({k.what, k, [&k] {
                             // Every free object reaching past the far corner.
                             auto doc = Full(k);
                             for (TDrawRect* o : doc->FreeObjects()) {
                                 // Begins 10 units inside the limit and ends 90 beyond it to the
                                 // right and 40 below, so the far edges cannot be stored as they
                                 // are.
                                 o->SetLayoutRect({L - 10, L - 10, L + 90, L + 40});
                                 // A picture has a mask rectangle besides its layout rectangle,
                                 // and both must cross the limit.
                                 if (auto* picture = dynamic_cast<TIllustRect*>(o)) picture->SetMaskRect({L - 10, L - 10, L + 90, L + 40});
                             }
                             return doc;
                         }});
    for (const Case& c : cases) {
        auto doc = c.make();
        // Drawing can change an object's size, so the thumbnail has to be made before the first
        // bytes are taken.
        const std::string jpeg = ThumbnailJpeg(*doc);  // drawn as a save draws it
        const std::string first = PrintDataBytes(*doc, jpeg);
        auto back = Empty(c.kind);
        bool found = false;
        ASSERT_EQ(ReadPrintData(*back, first, Paper(), found), PrintDataRead::Ok) << c.what;
        // Compared inside EXPECT_TRUE so that a failure does not print two whole binary files.
        EXPECT_TRUE(PrintDataBytes(*back, jpeg) == first) << c.what;
    }
}

TEST_F(Files, ACutFileIsRefusedAtEveryOffsetAndLeavesNothingBehind) {
    for (const Kind& k : kKinds) {
        auto doc = Full(k);
        const std::string bytes = PrintDataBytes(*doc, "");
        // One document takes all the cut reads of a kind, so anything a refused read left behind
        // would still be there in the later ones.
        auto back = Empty(k);
        const auto frames = FrameStreams(*back);
        // Runs from an empty file to one that lacks its last byte.
        for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
            bool found = false;
            const PrintDataRead r = ReadPrintData(*back, bytes.substr(0, cut), Paper(), found);
            ASSERT_NE(r, PrintDataRead::Ok) << k.what << " cut at " << cut;
            // The result is checked at every offset, the whole document at every 97th and at the
            // last one, because saving all frames again for each cut would cost far more time.
            if (cut % 97 == 0 || cut + 1 == bytes.size()) ExpectUntouched(*back, frames, std::string(k.what) + " cut");
        }
        ExpectUntouched(*back, frames, k.what);
    }
}

TEST_F(Files, DamagedCountsPlacesAndLengthsAreRefused) {
    auto doc = Full(kKinds[0]);
    const std::string good = PrintDataBytes(*doc, "");
    // The thumbnail is empty here, so the body follows directly after its length and the 108-byte
    // record: 22 + 28 + 4 + 108 = 162.
    const std::size_t header = 22, body = 22 + 28 + 4 + 108;
    // The offset of the first free object's place: after the thirty frames.
    TStream in(good.substr(body));
    for (const OwnedFrames* set : {&doc->AutoFrames, &doc->ManualFrames})
        for (const auto& f : *set) {
            TStream own;
            f->SaveToStream(own);
            // Steps over one frame record: four bytes of place and the frame's own bytes, whose
            // length is found by saving it again.
            in.SetPosition(in.Position() + 4 + own.Size());
        }
    const std::size_t picturePlace = body + in.Position();
    const std::size_t firstFramePlace = body;  // the addressee postal code, placed

    struct Case {
        const char* what;
        std::size_t at;
        std::int32_t value;
    };
    // The offsets 12 and 16 hold the text and figure counts, and 28 is the thumbnail length just
    // behind the header. The layout has ten placed objects, four free ones and six frames, so
    // valid places are 0 to 9: 40 and 500 lie beyond them, and 1 is already held by the text
    // behind the picture.
    const Case cases[] = {
        {"huge text count", header + 12, 1000000},
        {"negative figure count", header + 16, -1},
        {"negative thumbnail length", header + 28, -5},
        {"thumbnail past the end", header + 28, 1 << 30},
        {"place below -1", picturePlace, -2},
        {"repeated place", picturePlace, 1},
        {"place beyond the objects", picturePlace, 500},
        {"frame place beyond", firstFramePlace, 40},
    };
    auto back = Empty(kKinds[0]);
    const auto frames = FrameStreams(*back);
    for (const Case& c : cases) {
        // Each case damages a new copy, so one altered number is the sole reason for the refusal.
        std::string bad = good;
        PutInt32At(bad, c.at, c.value);
        bool found = false;
        EXPECT_EQ(ReadPrintData(*back, bad, Paper(), found), PrintDataRead::Damaged) << c.what;
        ExpectUntouched(*back, frames, c.what);
    }
    std::string foreign = good;
    // The plain letter where the inverted one belongs. A wrong signature has its own result, apart
    // from Damaged.
    foreign[0] = 'P';
    bool found = false;
    EXPECT_EQ(ReadPrintData(*back, foreign, Paper(), found), PrintDataRead::WrongSignature);

    // A free object left out (-1) is dropped and the order closes up behind it.
    std::string dropped = good;
    PutInt32At(dropped, picturePlace, -1);
    ASSERT_EQ(ReadPrintData(*back, dropped, Paper(), found), PrintDataRead::Ok);
    EXPECT_TRUE(back->IllustList.empty());
    EXPECT_EQ(back->ZOrderList.size(), doc->ZOrderList.size() - 1);
    // The vacant place must not stay in the list as a null pointer.
    EXPECT_EQ(std::count(back->ZOrderList.begin(), back->ZOrderList.end(), nullptr), 0);
    // The text was directly behind the picture and moves up to the front.
    EXPECT_EQ(back->ZOrderList.front(), back->WordList.front().get());
}

TEST_F(Files, ADesignWithoutBackgroundOrSenderHasNothingBeforeItsPictures) {
    auto doc = Full(kKinds[3]);
    doc->BackImage->Clear();
    // The sender block is the rearmost object. It leaves the z-order before it is freed, so that
    // the list does not keep a pointer to a deleted object.
    doc->ZOrderList.pop_back();
    doc->SenderBlock.reset();
    const std::string bytes = PrintDataBytes(*doc, "");
    const std::size_t header = 18 + 4;
    EXPECT_EQ(bytes[header + 4], 0);
    EXPECT_EQ(bytes[header + 24], 0);
    // A design's header is 32 bytes, four more than that of the address layout; the thumbnail
    // length and the 108-byte record follow it.
    const std::size_t firstPicture = header + 32 + 4 + 108;
    TStream picture;
    StreamWriter(picture).Int32(0);  // the picture's place: it is the frontmost object
    doc->IllustList[0]->SaveToStream(picture);
    EXPECT_EQ(bytes.substr(firstPicture, picture.Size()), picture.Bytes());
}

TEST_F(Files, TheBarcodeFollowsThePaperItIsReadWith) {
    // Customer barcodes: 8 pt needs 68.2 mm, 11 pt 93 mm. Shipped labels measure their longer
    // side; custom labels their height when written across, else their width; postcards and
    // envelopes their height unless written across.
    struct Case {
        const char* what;
        Kind kind;
        std::int32_t paperId;
        std::int32_t direction;
        int width, height;
        bool noBarcode;
        std::uint8_t size;
    };
    // With 60 mm the deciding side is too short for 8 pt and the barcode is dropped. 70 mm is
    // enough for 8 pt but not for 11, so the size falls from index 3 to 0. Where the 100 mm side
    // decides, index 3 stays. The postcard and the custom label react to direction in opposite
    // ways.
    const Case cases[] = {
        {"shipped label", kKinds[1], 0, 1, 1000, 600, false, 3},
        {"custom label, down", kKinds[1], -1, 0, 1000, 600, false, 3},
        {"custom label, across", kKinds[1], -1, 1, 1000, 600, true, 0},
        {"custom label, across, 8 pt", kKinds[1], -1, 1, 1000, 700, false, 0},
        {"postcard", kKinds[0], 0, 0, 1000, 600, true, 0},
        {"postcard across", kKinds[0], 0, 1, 1000, 600, false, 3},
    };
    for (const Case& c : cases) {
        auto doc = Full(c.kind);
        TBarcodeRect* barcode = doc->Barcode(false);
        ASSERT_TRUE(barcode) << c.what;
        barcode->SetVisible(1);
        barcode->SetSizeIndex(3);
        // The barcode is saved visible, at the largest size used here and in the z-order, so a
        // change seen after reading was made by the read.
        doc->ZOrderList.push_back(barcode);
        doc->PaperId = c.paperId;
        const std::string bytes = PrintDataBytes(*doc, "");
        auto back = Empty(c.kind);
        bool found = false;
        // The loader supplies the case's paper during the read, which is when the barcode is
        // fitted to it.
        const PaperLoader loader = [&](PrintDocument& d) {
            d.PaperFormat = Postcard();
            d.PaperFormat.Kind = c.kind.kind == EditorKind::Label ? 2 : 0;
            d.PaperFormat.Direction = c.direction;
            d.PaperFormat.Width = c.width;
            d.PaperFormat.Height = c.height;
            return true;
        };
        ASSERT_EQ(ReadPrintData(*back, bytes, loader, found), PrintDataRead::Ok) << c.what;
        EXPECT_EQ(back->NoBarcode != 0, c.noBarcode) << c.what;
        TBarcodeRect* read = back->Barcode(false);
        // Counted and not just searched for, so a barcode placed twice would fail as well.
        const bool placed = std::count(back->ZOrderList.begin(), back->ZOrderList.end(), read) == 1;
        EXPECT_EQ(placed, !c.noBarcode) << c.what;
        EXPECT_EQ(read->Visible() != 0, !c.noBarcode) << c.what;
        if (!c.noBarcode) {
            EXPECT_EQ(read->SizeIndex(), c.size) << c.what;
        }
    }
}

// The program folder and the data folder of the paper files, for one test.
struct ScopedEnv {
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        // The old value is copied into a string because setenv may invalidate the pointer that
        // getenv returned.
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    // Holds the pointer, not a copy, so the name must outlive the object; the string literals used
    // below do.
    const char* name_;
    std::optional<std::string> old_;
};

TEST_F(Files, ThePaperOfAFileIsFoundInThePaperFiles) {
    // Both variables are set before PaperFiles::Default() is asked for its paths and stay set
    // until the test ends.
    ScopedEnv exe("QUVARN_EXEDIR", folder.path().string());
    ScopedEnv data("QUVARN_APPDATA", (folder.path() / "appdata").string());
    fs::create_directories(folder.path() / "Common");
    fs::create_directories(folder.path() / "appdata");

    ShippedPapers shipped;
    shipped.formats = {Postcard(), Postcard()};
    shipped.formats[1].Kind = 2;
    shipped.formats[1].Width = 900;
    shipped.formats[1].Height = 500;
    WriteAll(folder.path() / "Common" / kShippedPaperFile, ShippedPaperBytes(shipped));
    CustomPapers custom;
    TCustomPaper paper{};
    paper.Format = Postcard();
    paper.Format.Kind = pkLabel;  // a custom paper is found only by the editor it fits
    paper.Format.Width = 1200;
    paper.Horizontal = 1;
    // Registration returns the paper's id; a document refers to a custom paper by the negated id
    // and to a shipped one by its index from 0.
    const std::int32_t id = RegisterCustomPaper(custom, paper, nullptr);
    WriteAll(PaperFiles::Default().custom, CustomPaperBytes(custom));
    std::string design;
    // The same bit inversion as in the layout file's signature.
    for (char c : std::string("Pelmir Design FormatFile")) design += char(~c);
    // The length is given because the text contains zero bytes, at which a plain literal would
    // end.
    design += std::string("\x02\0\0\0", 4) + std::string(8, '\0');
    for (int width : {1000, 1480}) {
        TDesignPaper record{};
        record.Width = width;
        // Gives 1000 x 1480 and then 1480 x 1000, so index 1 is the landscape paper.
        record.Height = 2480 - width;
        design.append(reinterpret_cast<const char*>(&record), sizeof record);
    }
    WriteAll(folder.path() / "Common" / "Dsn.fmt", design);

    struct Case {
        const char* what;
        Kind kind;
        std::int32_t paperId;
        bool found;
        int width;
    };
    // A design index past the end is different from the rest: the load still returns true, but the
    // width is 0 and a message is shown. The other kinds return false for a paper that is not
    // there, be it an index past the end or an unknown custom id.
    const Case cases[] = {
        {"shipped postcard", kKinds[0], 0, true, 1000},
        {"shipped label", kKinds[1], 1, true, 900},
        {"beyond the shipped papers", kKinds[0], 2, false, 0},
        {"custom paper", kKinds[1], -id, true, 1200},
        {"deleted custom paper", kKinds[0], -id - 1, false, 0},
        {"design, landscape", kKinds[3], 1, true, 1480},
        {"design beyond the file", kKinds[3], 2, true, 0},
    };
    for (const Case& c : cases) {
        auto doc = Empty(c.kind);
        doc->PaperId = c.paperId;
        // A design record the file does not hold is told as a missing paper file.
        if (c.kind.kind == EditorKind::Design && c.width == 0) boxes.QueueAnswer(IDOK);
        EXPECT_EQ(LoadDocumentPaper(*doc), c.found) << c.what;
        const int width = c.kind.kind == EditorKind::Design ? doc->DesignPaper.Width : doc->PaperFormat.Width;
        if (c.found) {
            EXPECT_EQ(width, c.width) << c.what;
        }
    }
    auto label = Empty(kKinds[1]);
    label->PaperId = -id;
    LoadDocumentPaper(*label);
    // The writing direction of a custom paper is passed on to the document along with its format.
    EXPECT_EQ(label->Horizontal, 1);
}

TEST_F(Files, ThumbnailOfAPostcard) {
    // The longer side becomes the limit and the other follows in proportion: 378 x 200 / 559 =
    // 135.2 gives 135, and 378 x 500 / 559 = 338.1 gives 338.
    EXPECT_EQ(ThumbnailSize(378, 559, 200), QSize(135, 200));
    EXPECT_EQ(ThumbnailSize(559, 378, 500), QSize(500, 338));
    auto doc = Full(kKinds[0]);
    // Noted before the drawing, which needs a smaller zoom than the one the objects are left with.
    const double zoom = doc->WordList[0]->Zoom();
    const QImage image = MakeThumbnail(*doc);
    EXPECT_EQ(image.size(), QSize(135, 200));
    EXPECT_EQ(image.pixel(134, 199), qRgb(255, 255, 255));
    EXPECT_FALSE(ThumbnailJpeg(*doc).empty());
    // The objects keep their own zoom.
    EXPECT_EQ(doc->WordList[0]->Zoom(), zoom);
}

// Adds the layout folder and a ready PrintDataIO to the file fixture. The base constructor runs
// first, so the global paths are set when the folder is created.
struct Saving : Files {
    Saving() { fs::create_directories(G().gLayoutPath); }
    fs::path Target() const { return fs::path(G().gLayoutPath) / "葉書.gpl"; }
    // The names in the layout folder, sorted because directory iteration has no fixed order.
    // Comparing the whole list also reveals backup or temporary files left by a save.
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(G().gLayoutPath)) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    PrintDataIO io{Paper()};
};

TEST_F(Saving, ReplacesTheOldFileWithoutLeavingABackup) {
    auto doc = Full(kKinds[0]);
    WriteAll(Target(), "old");
    WriteAll(fs::path(G().gLayoutPath) / "$$葉書.gpl", "older");  // a leftover of an earlier save
    ASSERT_TRUE(io.SaveToFile(*doc, Target(), false));
    EXPECT_EQ(Names(), std::vector<std::string>{"葉書.gpl"});
    auto back = Empty(kKinds[0]);
    ASSERT_TRUE(io.LoadFromFile(*back, Target()));
    EXPECT_TRUE(back->LayoutReady);
    EXPECT_FALSE(back->Modified);
    EXPECT_EQ(back->FileName, Target());
    // The caption is the editor's title and the file name without its extension.
    EXPECT_EQ(back->Caption, text::Sjis("宛名印刷 - 葉書"));
    EXPECT_EQ(back->FreeObjects().size(), 4u);
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(Saving, AFailedWriteKeepsTheOldFile) {
    auto doc = Full(kKinds[0]);
    WriteAll(Target(), "old bytes");
    // Two answers, for the failed write and for the folder that cannot be made.
    boxes.QueueAnswers({IDOK, IDOK});
    {
        // Limits file sizes to 200 bytes so that the write breaks off part way. The scope ends
        // before the test writes files of its own again.
        FileSizeLimit full(200);
        // Without a working limit the save would succeed and the test would say nothing about
        // failures.
        ASSERT_TRUE(full.Active());
        EXPECT_FALSE(io.SaveToFile(*doc, Target(), false));
    }
    EXPECT_EQ(ReadAll(Target()), "old bytes");
    EXPECT_EQ(Names(), std::vector<std::string>{"葉書.gpl"});
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_TRUE(boxes.TextIs(0, "保存できませんでした  "));

    // A folder that cannot be made: a regular file stands in its way.
    WriteAll(folder.path() / "plain", "x");
    EXPECT_FALSE(io.SaveToFile(*doc, folder.path() / "plain" / "a.gpl", true));
    EXPECT_EQ(boxes.Count(), 2u);
    // The obstacle must still be a plain file, not removed to make room for the folder.
    EXPECT_TRUE(fs::is_regular_file(folder.path() / "plain"));
}

TEST_F(Saving, UnreadableFilesAndAMissingPaper) {
    auto doc = Full(kKinds[0]);
    WriteAll(Target(), "not a layout at all");
    boxes.QueueAnswers({IDOK, IDOK});
    auto back = Empty(kKinds[0]);
    EXPECT_FALSE(io.LoadFromFile(*back, Target()));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_TRUE(boxes.TextIs(0, "このファイルは有効な形式ではありません  "));
    EXPECT_FALSE(back->LayoutReady);

    // The paper of the file is gone: read all the same, told, and the paper command follows.
    ASSERT_TRUE(io.SaveToFile(*doc, Target(), false));
    PrintDataIO gone(Paper(false));
    int paperCommands = 0;
    back->Hooks.changePaper = [&](PrintDocument& d) {
        // The hook must find the file name already set, since the paper command works on the
        // opened document.
        EXPECT_EQ(d.FileName, Target());
        ++paperCommands;
    };
    // A missing paper is reported, yet the load counts as successful.
    EXPECT_TRUE(gone.LoadFromFile(*back, Target()));
    EXPECT_EQ(paperCommands, 1);
    ASSERT_EQ(boxes.Count(), 2u);
    EXPECT_TRUE(boxes.TextIs(1, "選択された宛名レイアウトは用紙情報が削除されています  "));
    EXPECT_TRUE(back->LayoutReady);
}

// A picture inside a print-data file is held to the same size limit: the file is refused with
// the message about the picture, and the document stays empty.
TEST_F(Saving, APictureAboveTheSizeLimitRefusesTheFile) {
    auto doc = Full(kKinds[0]);
    TGraphic crafted;
    crafted.kind = TGraphic::Kind::Jpeg;
    // The bitmap is a mere 4 x 3 while the JPEG bytes claim 60000 x 60000. The save goes through,
    // and the refusal falls to the read.
    crafted.bitmap = Dib::Make(4, 3, 24);
    crafted.jpeg = ReadAll(ReproFile("picture-jpeg-60000x60000.jpg"));
    doc->IllustList.front()->SetGraphic(&crafted);
    ASSERT_TRUE(io.SaveToFile(*doc, Target(), false));
    boxes.QueueAnswer(IDOK);
    auto back = Empty(kKinds[0]);
    EXPECT_FALSE(io.LoadFromFile(*back, Target()));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_TRUE(boxes.TextIs(0, "画像が大きすぎます  "));
    EXPECT_FALSE(back->LayoutReady);
    EXPECT_TRUE(back->FreeObjects().empty());
}

TEST_F(Saving, SaveAsAddsTheNameToTheRecentFilesAndSaveDoesNot) {
    ScriptedEditorDialogs dialogs;
    EditorServices s;
    s.dialogs = &dialogs;
    s.files = std::make_shared<PrintDataIO>(Paper());
    s.settingsFile = folder.path() / "Quvarn215.ini";
    s.workArea = [] { return QRect(0, 0, 1280, 1024); };
    s.hasPrinter = [] { return false; };
    dialogs.newLayout.choice.PaperFormat = Postcard();
    TLayoutForm form(s);
    form.NewLayout();
    ASSERT_TRUE(form.Document().LayoutReady);

    dialogs.save.title = text::Sjis("葉書");
    // The single answer serves the failing save further down, which accounts for the one box
    // counted at the end.
    boxes.QueueAnswer(IDOK);
    form.SaveLayoutAs();
    EXPECT_EQ(form.Document().FileName, Target());
    ASSERT_EQ(form.Document().RecentFiles.size(), 1u);
    EXPECT_FALSE(form.Document().Modified);
    EXPECT_EQ(form.windowTitle(), QString::fromUtf8("宛名印刷 - 葉書"));

    // A later write that fails: bytes, flag, name and title stay.
    const std::string saved = ReadAll(Target());
    form.Document().Modified = true;
    // Emptied so that an entry added by a plain save would be noticed.
    form.Document().RecentFiles.clear();
    {
        // 100 bytes are too few for a layout, so this save fails; the limit is lifted again before
        // the next one.
        FileSizeLimit full(100);
        form.SaveLayout();
    }
    EXPECT_EQ(ReadAll(Target()), saved);
    EXPECT_TRUE(form.Document().Modified);
    EXPECT_EQ(form.Document().FileName, Target());
    EXPECT_EQ(form.windowTitle(), QString::fromUtf8("宛名印刷 - 葉書"));

    form.SaveLayout();
    EXPECT_FALSE(form.Document().Modified);
    EXPECT_TRUE(form.Document().RecentFiles.empty());

    // And it opens again, by its title.
    form.Document().Modified = false;
    form.OpenTitle(text::Sjis("葉書"));
    EXPECT_EQ(boxes.Count(), 1u);
    EXPECT_TRUE(form.Document().LayoutReady);
    EXPECT_EQ(form.Document().FreeObjects().size(), 0u);
    // The new layout had no free objects, so the opened one holds just the six frames placed by
    // default.
    EXPECT_EQ(form.Document().ZOrderList.size(), 6u);
    EXPECT_FALSE(form.Document().Modified);
}

TEST_F(Saving, AChangedPaperAfterOpeningStaysModified) {
    ScriptedEditorDialogs dialogs;
    EditorServices s;
    s.dialogs = &dialogs;
    // The loader reports the paper as gone, which makes opening the file run the paper command.
    s.files = std::make_shared<PrintDataIO>(Paper(false));
    s.settingsFile = folder.path() / "Quvarn215.ini";
    s.workArea = [] { return QRect(0, 0, 1280, 1024); };
    s.hasPrinter = [] { return false; };
    auto doc = Full(kKinds[0]);
    ASSERT_TRUE(PrintDataIO(Paper()).SaveToFile(*doc, Target(), true));

    TLayoutForm form(s);
    // Plays the part of a paper command that changes the document. Opening must not clear the flag
    // or reset the caption after the hook has run, or the change would go unnoticed.
    form.Document().Hooks.changePaper = [](PrintDocument& d) {
        d.Modified = true;
        d.Caption = d.EditorTitle() + text::Sjis(" - 葉書 (更新)");
    };
    boxes.QueueAnswer(IDOK);
    form.OpenTitle(text::Sjis("葉書"));
    EXPECT_TRUE(boxes.TextIs(0, "選択された宛名レイアウトは用紙情報が削除されています  "));
    EXPECT_TRUE(form.Document().Modified);
    EXPECT_EQ(form.windowTitle(), QString::fromUtf8("宛名印刷 - 葉書 (更新)"));
    EXPECT_EQ(form.Document().FileName, Target());
}

TEST_F(Saving, TheWindowReadsTheDefaultsWhenMadeAndWritesThemWhenChanged) {
    ScriptedEditorDialogs dialogs;
    // The print menu is answered with Cancel, so the window stays open while its pending events
    // are processed.
    dialogs.printMenu.result = kModalCancel;
    EditorServices s;
    s.dialogs = &dialogs;
    s.files = std::make_shared<PrintDataIO>(Paper());
    s.settingsFile = folder.path() / "Quvarn215.ini";
    s.workArea = [] { return QRect(0, 0, 1280, 1024); };
    s.hasPrinter = [] { return false; };
    // The unchanged round comes first: it expects no defaults file, and the changed round creates
    // one.
    for (bool changed : {false, true}) {
        TLayoutForm form(s);
        EXPECT_EQ(FaceName(form.Document().DefaultWord->Font()), text::Sjis("ＭＳ Ｐゴシック"));
        form.show();
        QApplication::processEvents();
        // The width is altered in both rounds, so DefaultsChanged alone decides whether closing
        // writes the file.
        form.Document().DefaultFigure->SetLineWidth(9);
        form.Document().DefaultsChanged = changed;
        EXPECT_TRUE(form.close());
        EXPECT_EQ(fs::exists(ObjectDefaultsFile()), changed);
    }
    TLayoutForm again(s);
    EXPECT_EQ(again.Document().DefaultFigure->LineWidth(), 9);
}

// ---- the defaults file ----

TEST_F(Files, DefaultsWithoutAFileAreGothicTwelveBlack) {
    for (const Kind& k : kKinds) {
        auto doc = Empty(k);
        std::unique_ptr<TSenderRect> kept;
        LoadObjectDefaults(*doc, ObjectDefaultsFile(), kept);
        EXPECT_EQ(FaceName(doc->DefaultWord->Font()), text::Sjis("ＭＳ Ｐゴシック")) << k.what;
        EXPECT_EQ(doc->DefaultWord->Font().font.pointSize(), 12) << k.what;
        EXPECT_EQ(doc->DefaultWord->Font().color, kBlack) << k.what;
        // With no file there is no sender part to hand over, so kept stays empty.
        EXPECT_FALSE(kept);
    }
}

TEST_F(Files, DefaultsFileRoundsAndKeepsTheDesignPart) {
    const fs::path file = ObjectDefaultsFile();
    const Kind& design = kKinds[3];
    const Kind& address = kKinds[0];

    // The design editor writes its sender default; the address editor keeps it through its own write.
    auto d = Empty(design);
    AppFont font = d->DefaultSender->GetFont();
    SetFontAttrs(&font, kShiftJisCharset, text::Sjis("ＭＳ 明朝"), 20, 0);
    d->DefaultSender->SetFont(font);
    d->DefaultFigure->SetLineWidth(7);
    // Without this flag the save would leave the file alone.
    d->DefaultsChanged = true;
    ASSERT_TRUE(SaveObjectDefaults(*d, file, nullptr));

    auto a = Empty(address);
    std::unique_ptr<TSenderRect> kept;
    // An address layout has no use for the sender default, so the load hands that part to the
    // caller in kept.
    LoadObjectDefaults(*a, file, kept);
    EXPECT_EQ(a->DefaultFigure->LineWidth(), 7);
    ASSERT_TRUE(kept);
    a->DefaultWord->SetAlign(5);
    a->DefaultsChanged = true;
    // Passing kept back writes the sender part again; otherwise this save would drop it, as the
    // nullptr save below shows.
    ASSERT_TRUE(SaveObjectDefaults(*a, file, kept.get()));

    auto d2 = Empty(design);
    LoadObjectDefaults(*d2, file, kept);
    // The design editor's font has survived a save by the address editor, next to that editor's
    // own change to the text default.
    EXPECT_EQ(FaceName(d2->DefaultSender->GetFont()), text::Sjis("ＭＳ 明朝"));
    EXPECT_EQ(d2->DefaultWord->Align(), 5);

    // A file of the head and the two streams only: the design editor's built-in sender defaults.
    a->DefaultsChanged = true;
    ASSERT_TRUE(SaveObjectDefaults(*a, file, nullptr));
    auto d3 = Empty(design);
    LoadObjectDefaults(*d3, file, kept);
    EXPECT_EQ(FaceName(d3->DefaultSender->GetFont()), text::Sjis("ＭＳ Ｐゴシック"));
    EXPECT_EQ(d3->DefaultSender->GetFont().color, kBlack);
    EXPECT_EQ(d3->DefaultFigure->LineWidth(), 7);
    TSenderRect builtIn;
    // The expected item rectangles come from a new sender block reset in the same way, not from
    // numbers written here.
    builtIn.ResetItemRect(-1);
    for (int i = 0; i < 18; ++i) EXPECT_EQ(d3->DefaultSender->ItemRect(i), builtIn.ItemRect(i)) << i;

    // Nothing changed: the file is not touched.
    const auto stamp = fs::last_write_time(file);
    const std::string before = ReadAll(file);
    d3->DefaultsChanged = false;
    // Having nothing to write counts as success.
    EXPECT_TRUE(SaveObjectDefaults(*d3, file, nullptr));
    EXPECT_EQ(fs::last_write_time(file), stamp);
    EXPECT_EQ(ReadAll(file), before);

    // A foreign file reads nothing and is still black.
    WriteAll(file, std::string(40, 'x'));
    auto a2 = Empty(address);
    // A value set beforehand shows that loading a foreign file leaves the existing defaults as
    // they are.
    a2->DefaultWord->SetAlign(3);
    LoadObjectDefaults(*a2, file, kept);
    EXPECT_EQ(a2->DefaultWord->Align(), 3);
    EXPECT_EQ(a2->DefaultWord->Font().color, kBlack);
}

}  // namespace
