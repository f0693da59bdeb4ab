/*
 * Reads design papers, shipped papers and custom papers back from their files and checks what a
 * document takes from them. The fixture writes intact shipped files into a temporary program
 * folder; tests then replace, damage or remove them before loading. A failed load must leave the
 * document's paper as it was, which is checked with marker values set beforehand. The loaders
 * differ in how they report failure: a message box for some cases, only a return value for others.
 * Barcode fitting and the limits on paper sizes are covered as well.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "platform/text/Cp932.h"
#include "tests/editors/PaperFixture.h"
#include "editors/PrintableRect.h"

namespace {

using namespace qv;
using namespace qv::papertest;

// Binary mode keeps the bytes as stored, without newline translation. A file that cannot be opened
// gives an empty string, so callers check the size before they index into it.
std::string FileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Puts the lowest byte last, so the bytes 08 00 00 00 give 8. The cast to unsigned char keeps
// bytes from 0x80 up from being sign-extended into the higher ones. Four bytes must be present
// from the given offset.
std::int32_t Le32(const std::string& bytes, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(bytes[at + std::size_t(i)]);
    return std::int32_t(v);
}

// ---- Dsn.fmt ----

TEST_F(PaperContext, ShippedDesignPapersArePortraitLandscapePairs) {
    const std::string bytes = FileBytes(files.design);
    // Stops here if the header is incomplete, since the reads below rely on its 36 bytes.
    ASSERT_GE(bytes.size(), 36u);
    std::string signature = bytes.substr(0, 24);
    // The signature is stored with its bits inverted: 'P', 0x50, is 0xAF in the file.
    for (char& c : signature) c = static_cast<char>(~c);
    EXPECT_EQ(signature, "Pelmir Design FormatFile");
    EXPECT_EQ(Le32(bytes, 24), 8);
    // A 36-byte header and eight records of 92 bytes make 772 bytes.
    EXPECT_EQ(bytes.size(), 36u + 8 * 92);

    const DesignPapers read = LoadDesignPapers(files.design);
    ASSERT_TRUE(read.valid);
    struct Expect {
        std::uint8_t kind;
        const char* name;
        int width, height;
    };
    // Four entries describe eight records: entry i stands for record 2i upright and record 2i + 1
    // with width and height exchanged. A4 is thus at 2 and 3, the indexes other tests use.
    const Expect expected[] = {{0, "はがき", 1000, 1480}, {1, "A4", 2100, 2970}, {1, "B5", 1820, 2570}, {1, "A5", 1480, 2100}};
    ASSERT_EQ(read.papers.size(), 8u);
    for (std::size_t i = 0; i < 4; ++i) {
        const TDesignPaper& portrait = read.papers[2 * i];
        const TDesignPaper& landscape = read.papers[2 * i + 1];
        SCOPED_TRACE(expected[i].name);
        for (const TDesignPaper* p : {&portrait, &landscape}) {
            EXPECT_EQ(p->Kind, expected[i].kind);
            EXPECT_EQ(DesignPaperName(*p), text::Sjis(expected[i].name));
        }
        EXPECT_EQ(std::vector<int>({portrait.Orientation, portrait.Width, portrait.Height}),
                  std::vector<int>({0, expected[i].width, expected[i].height}));
        EXPECT_EQ(std::vector<int>({landscape.Orientation, landscape.Width, landscape.Height}),
                  std::vector<int>({1, expected[i].height, expected[i].width}));
    }
}

TEST(DesignPaperRecords, NamesAreCutOnACharacterBoundaryAndDamagedCountsReadOnlyWholeRecords) {
    const TDesignPaper p = MakeDesignPaper(1, text::Sjis("あいうえおかきくけこさしすせそたち"), 0, 10, 20);  // 34 bytes
    EXPECT_EQ(DesignPaperName(p), text::Sjis("あいうえおかきくけこさしすせそ"));  // 30 bytes: no half character

    TempDir dir;
    std::string bytes = DesignPaperBytes({p, p});
    // Byte 24 is the low byte of the record count.
    bytes[24] = 100;  // more records than the file holds
    // Cutting 10 bytes leaves the second record with 82 of its 92, so only the first can be read
    // whole. The file still counts as valid.
    bytes.resize(bytes.size() - 10);
    const auto file = dir.WriteFile("Dsn.fmt", bytes);
    const DesignPapers read = LoadDesignPapers(file);
    EXPECT_TRUE(read.valid);
    EXPECT_EQ(read.papers.size(), 1u);
}

TEST_F(PaperContext, DesignPaperFileMissingOrForeignIsReportedAndChangesNothing) {
    struct Case {
        const char* what;
        bool write;
        std::string bytes;
    };
    std::string foreign = FileBytes(files.design);
    // One wrong letter is enough to make the file foreign: the signature now decodes with an x in
    // place of the m.
    foreign[3] = static_cast<char>(~'x');
    const Case cases[] = {{"foreign signature", true, foreign}, {"missing file", false, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removed in both cases, so that the second really runs without a file; the bytes for the
        // first were read above.
        std::filesystem::remove(files.design);
        if (c.write) folder.WriteFile("Common/Dsn.fmt", c.bytes);
        PrintDocument doc(EditorKind::Design);
        doc.PaperId = 2;
        // A marker: if the failed load wrote to the paper, 1234 would be gone.
        doc.DesignPaper.Width = 1234;
        // The message boxes are shared by the cases, so each case counts from where the previous
        // one ended.
        const std::size_t before = boxes.Count();
        boxes.QueueAnswer(IDOK);
        EXPECT_EQ(LoadDesignPaper(doc, files), PaperLoadResult::NoFile);
        ASSERT_EQ(boxes.Count(), before + 1);
        EXPECT_TRUE(boxes.TextIs(before, "用紙情報ファイルが見つかりません  "));
        EXPECT_TRUE(boxes.FlagsAre(before, MB_OK | MB_ICONERROR));
        EXPECT_EQ(doc.DesignPaper.Width, 1234);
        EXPECT_EQ(doc.PaperPixelWidth, 0);
    }
}

TEST_F(PaperContext, DesignPaperByIndexAndAnIndexPastTheRecords) {
    PrintDocument doc(EditorKind::Design);
    doc.PaperId = 3;  // A4 landscape
    EXPECT_EQ(LoadDesignPaper(doc, files), PaperLoadResult::Loaded);
    EXPECT_EQ(doc.DesignPaper.Width, 2970);
    EXPECT_EQ(doc.PaperPixelWidth, PieceExtent(2970));
    EXPECT_EQ(doc.PaperPixelHeight, PieceExtent(2100));
    EXPECT_EQ(gPaperScale, 2970);

    // Past the records: told as a missing paper file, nothing changed.
    for (std::int32_t id : {8, -1, 1000}) {
        doc.PaperId = id;
        boxes.QueueAnswer(IDOK);
        EXPECT_EQ(LoadDesignPaper(doc, files), PaperLoadResult::NoPaper) << id;
        EXPECT_EQ(doc.DesignPaper.Width, 2970);
    }
    // One box for each of the three failed loads; the successful one showed none.
    ASSERT_EQ(boxes.Count(), 3u);
    EXPECT_TRUE(boxes.TextIs(2, "用紙情報ファイルが見つかりません  "));
    EXPECT_TRUE(boxes.FlagsAre(2, MB_OK | MB_ICONERROR));
}

// A file read back fits its barcode as the paper dialog did on New.
TEST_F(PaperContext, ReadBackBarcodesFitAsTheDialogDid) {
    struct Case {
        const char* what;
        EditorKind kind;
        std::int32_t id;
        TPaperFormat format;
        int length;  // what the dialog fits
    };
    // Four cases fit the longer side, whichever way the paper lies. The custom label, told apart
    // by its negative id, has the same 400 x 700 format as the shipped one but is fitted to 400
    // instead of 700.
    const Case cases[] = {
        {"postcard", EditorKind::Address, 0, Paper(pkPostcard, 1000, 1480), 1480},
        {"envelope lying", EditorKind::Address, 0, Paper(pkEnvelope, 2350, 1200, 9, 21, 2), 2350},
        {"shipped label", EditorKind::Label, 3, Paper(pkLabel, 400, 700), 700},
        {"custom label", EditorKind::Label, -3, Paper(pkLabel, 400, 700), 400},
        {"too short for any", EditorKind::Label, 3, Paper(pkLabel, 300, 200), 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PrintDocument doc(c.kind);
        doc.PaperId = c.id;
        doc.PaperFormat = c.format;
        FitPaperBarcode(doc);
        // The expected values come from FitBarcode itself, so the loop checks which length was
        // chosen, not the fitting.
        const BarcodeFit fit = FitBarcode(c.length);
        EXPECT_EQ(doc.NoBarcode, fit.noBarcode ? 1 : 0);
        EXPECT_EQ(doc.BarcodeSize, fit.size);
    }
    // Shows that FitBarcode tells lengths apart; if it gave one answer for everything, the loop
    // above would pass with any length.
    EXPECT_TRUE(FitBarcode(300).noBarcode);
    EXPECT_FALSE(FitBarcode(1480).noBarcode);
}

// Papers of any size in damaged paper files: the editors take them inside the paper's range, so
// the font scale and the paper's pixels follow without overflowing.
TEST_F(PaperContext, PapersOfAnySizeAreTakenInsideThePapersRange) {
    for (const std::int32_t size : {INT32_MIN, -1, 0, 5940, 5941, INT32_MAX}) {
        SCOPED_TRACE(size);
        // Negative sizes count as 0 and sizes above kSheetMax as kSheetMax; what lies between is
        // kept.
        const std::int32_t kept = std::clamp(size, 0, kSheetMax);
        ShippedPapers shipped;
        // A single square record, so id 0 finds it and width and height are limited alike.
        shipped.formats = {Paper(pkLabel, size, size)};
        folder.WriteFile("Common/Lyt.fmt", ShippedPaperBytes(shipped));
        folder.WriteFile("Common/Dsn.fmt", DesignPaperBytes({MakeDesignPaper(kDesignPlain, "A", 0, size, size)}));
        PrintDocument label(EditorKind::Label);
        label.PaperId = 0;
        ASSERT_EQ(LoadPaperFormat(label, files), PaperLoadResult::Loaded);
        // The label's scale is one and a half times the kept size, halved first in whole numbers,
        // while the design's further down is the kept size itself.
        EXPECT_EQ(gPaperScale, kept / 2 * 3);
        PrintDocument design(EditorKind::Design);
        design.PaperId = 0;
        ASSERT_EQ(LoadDesignPaper(design, files), PaperLoadResult::Loaded);
        EXPECT_EQ(gPaperScale, kept);
        EXPECT_EQ(design.PaperPixelWidth, PieceExtent(kept));
    }
}

// ---- Lyt.fmt and CstmL.fmt ----

TEST_F(PaperContext, ShippedPaperFileWithAForeignSignatureIsReportedAndChangesNothing) {
    std::string bytes = FileBytes(files.shipped);
    // Only the first byte changes. The records behind it are intact, so the refusal rests on the
    // signature alone.
    bytes[0] = 'x';
    folder.WriteFile("Common/Lyt.fmt", bytes);
    PrintDocument doc(EditorKind::Address);
    doc.PaperFormat.Width = 777;
    boxes.QueueAnswer(IDOK);
    EXPECT_EQ(LoadPaperFormat(doc, files), PaperLoadResult::NoFile);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_TRUE(boxes.TextIs(0, "用紙情報ファイルが見つかりません  "));
    EXPECT_TRUE(boxes.FlagsAre(0, MB_OK | MB_ICONERROR));
    EXPECT_EQ(doc.PaperFormat.Width, 777);
}

TEST_F(PaperContext, ShippedPaperIdPastTheRecordsIsAMissingPaper) {
    const std::size_t count = LoadShippedPapers(files.shipped).formats.size();
    PrintDocument doc(EditorKind::Address);
    doc.PaperFormat.Width = 777;
    // Valid ids run from 0 to count - 1, so this is the first one past the end. Unlike a design
    // index out of range, it gives NoPaper without a message box.
    doc.PaperId = std::int32_t(count);
    EXPECT_EQ(LoadPaperFormat(doc, files), PaperLoadResult::NoPaper);
    EXPECT_EQ(doc.PaperFormat.Width, 777);
    EXPECT_EQ(boxes.Count(), 0u);
}

// The three card records of Lyt.fmt: which way the printer takes the sheet and which way the
// cards are written.
TEST_F(PaperContext, CardsByDirectionValue) {
    const ShippedPapers shipped = LoadShippedPapers(files.shipped);
    struct Case {
        int direction;
        std::int16_t orientation;
        std::uint8_t horizontal;
    };
    // Only direction 0 gives orientation 1, and only direction 2 gives cards that are not written
    // horizontally, so the two values cannot be derived from each other.
    const Case cases[] = {{0, 1, 1}, {1, 2, 1}, {2, 2, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.direction);
        int id = -1;
        // Finds the card by its direction instead of a fixed id, so the test does not depend on
        // the order of the records. If none matches, id stays -1 and the check below ends the
        // test.
        for (std::size_t i = 0; i < shipped.formats.size(); ++i)
            if (shipped.formats[i].Kind == pkCard && shipped.formats[i].Direction == c.direction) id = int(i);
        ASSERT_GE(id, 0);
        PrintDocument doc(EditorKind::Label);
        doc.SetLabelMode(kLabelModeCard);
        doc.CreateFixedFrames();
        doc.PaperId = id;
        // Neither 0 nor 1, so the value checked below must have been written by the load.
        doc.Horizontal = 7;
        ASSERT_EQ(LoadPaperFormat(doc, files), PaperLoadResult::Loaded);
        EXPECT_EQ(doc.Horizontal, c.horizontal);
        EXPECT_EQ(PrinterPaperFor(doc).orientation, c.orientation);
        EXPECT_EQ(doc.PaperGrid.Columns, 2);  // the sheet's grid came with it
    }
}

TEST_F(PaperContext, CustomPaperFitsTheEditorAndBringsItsWritingDirection) {
    CustomPapers customs;
    TCustomPaper label{};
    label.Format = Paper(pkLabel, 700, 400);
    label.Horizontal = 0;  // stored, though the piece is wider than high
    // Registering returns the paper's id; documents refer to a custom paper by the negated value,
    // as the cases below do.
    const std::int32_t labelId = RegisterCustomPaper(customs, label, nullptr);
    TCustomPaper postcard{};
    postcard.Format = Paper(pkPostcard, 1000, 1480);
    const std::int32_t postcardId = RegisterCustomPaper(customs, postcard, nullptr);
    // LoadCustomPaper reads the file, so papers that are only registered in memory would not be
    // found.
    ASSERT_TRUE(SaveCustomPapers(customs, files.custom));

    struct Case {
        const char* what;
        EditorKind kind;
        std::uint8_t mode;
        std::int32_t id;
        bool found;
    };
    // A paper is found only where its kind fits the editor and, for labels, the mode: the same
    // label id works in label mode but not in card mode or in the address editor.
    const Case cases[] = {
        {"label in the label editor", EditorKind::Label, kLabelModeLabel, -labelId, true},
        {"label in the card editor", EditorKind::Label, kLabelModeCard, -labelId, false},
        {"postcard in the address editor", EditorKind::Address, 0, -postcardId, true},
        {"label in the address editor", EditorKind::Address, 0, -labelId, false},
        {"no such id", EditorKind::Address, 0, -99, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PrintDocument doc(c.kind);
        if (c.kind == EditorKind::Label) {
            doc.SetLabelMode(c.mode);
            doc.CreateFixedFrames();
        }
        doc.PaperId = c.id;
        doc.Horizontal = 5;
        EXPECT_EQ(LoadCustomPaper(doc, files), c.found);
        // A new document has a pixel width of 0, so the width also tells whether a paper was taken
        // over.
        EXPECT_EQ(doc.PaperPixelWidth != 0, c.found);
        if (c.found && c.kind == EditorKind::Label) {
            EXPECT_EQ(doc.Horizontal, 0);
        }
    }

    // With the file gone even a registered id is not found. The count of 0 covers the failed
    // lookups above too: the caller learns of a missing custom paper from the return value alone.
    std::filesystem::remove(files.custom);
    PrintDocument doc(EditorKind::Address);
    doc.PaperId = -postcardId;
    EXPECT_FALSE(LoadCustomPaper(doc, files));
    EXPECT_EQ(boxes.Count(), 0u);
}

}  // namespace
