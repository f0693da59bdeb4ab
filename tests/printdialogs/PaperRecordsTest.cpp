// The paper format files and their rules: the custom file as papers are registered and deleted,
// a foreign file left alone, deriving a custom paper, the label sheet as shown and its limits,
// and the shipped papers the paper tool writes.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "printmodel/AdditionRect.h"
#include "app/shared/AppSubFont.h"
#include "platform/text/Cp932Wide.h"
#include "printmodel/DrawRect.h"
#include "printdialogs/paper/PaperLists.h"
#include "printdialogs/paper/PaperRecords.h"
#include "tools/paperformats/PaperFormatTable.h"
#include "platform/text/SjisLiteral.h"
#include "platform/testing/TempDir.h"
#include "platform/draw/TextMetrics.h"

namespace {

using namespace qv;
using qv::text::Sjis;

std::string Bytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
std::int32_t Int(const std::string& b, std::size_t at) {
    std::int32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

// A zeroed record of kind, width x height and direction.
TPaperFormat Sized(std::uint8_t kind, int width, int height, int direction = 0) {
    TPaperFormat f;
    std::memset(static_cast<void*>(&f), 0, sizeof f);
    f.Kind = kind;
    f.Direction = direction;
    f.Width = width;
    f.Height = height;
    return f;
}

TCustomPaper Paper(std::uint8_t kind, const char* name, std::int32_t gridNo = 0) {
    TCustomPaper p;
    std::memset(static_cast<void*>(&p), 0, sizeof p);
    p.Format.Kind = kind;
    SetShortString(p.Format.Name, Sjis(name));
    p.Format.GridNo = gridNo;
    return p;
}

TEST(CustomPaperFile, RegisterAndDeleteTheLastPaper) {
    TempDir dir;
    const auto file = dir.path() / kCustomPaperFile;
    CustomPapers papers = LoadCustomPapers(file);
    EXPECT_EQ(papers.state, CustomFileState::Missing);
    EXPECT_EQ(RegisterCustomPaper(papers, Paper(pkPostcard, "私製はがき", 3), nullptr), 1);
    ASSERT_TRUE(SaveCustomPapers(papers, file));
    const std::string b = Bytes(file);
    ASSERT_EQ(b.size(), 40u + 668);
    EXPECT_EQ(Int(b, 24), 1);   // last Id
    EXPECT_EQ(Int(b, 28), 1);   // papers
    EXPECT_EQ(Int(b, 32), 708); // grid table
    EXPECT_EQ(Int(b, 36), 0);
    EXPECT_EQ(Int(b, 40 + 8 + 652), 3);  // a postcard keeps the grid number of its base

    papers = LoadCustomPapers(file);
    EXPECT_EQ(papers.state, CustomFileState::Ours);
    DeleteCustomPaper(papers, 0);
    ASSERT_TRUE(SaveCustomPapers(papers, file));
    EXPECT_FALSE(std::filesystem::exists(file));
    papers = LoadCustomPapers(file);
    EXPECT_EQ(RegisterCustomPaper(papers, Paper(pkEnvelope, "封筒"), nullptr), 1);  // numbering starts again
}

TEST(CustomPaperFile, DeletingAGridOwnerRenumbersLabelsAndCardsOnly) {
    CustomPapers papers;
    const TPaperGrid g1{2100, 2970, 1, 1, 0, 0, 0, 0}, g2{2100, 2970, 2, 2, 0, 0, 0, 0}, g3{2100, 2970, 3, 3, 0, 0, 0, 0};
    RegisterCustomPaper(papers, Paper(pkLabel, "一"), &g1);
    RegisterCustomPaper(papers, Paper(pkPostcard, "葉書", 2), nullptr);
    RegisterCustomPaper(papers, Paper(pkCard, "二"), &g2);
    RegisterCustomPaper(papers, Paper(pkLabel, "三"), &g3);
    ASSERT_EQ(papers.grids.size(), 3u);
    DeleteCustomPaper(papers, 2);  // the card, owner of grid 2
    ASSERT_EQ(papers.grids.size(), 2u);
    EXPECT_EQ(papers.grids[1].Columns, 3);
    EXPECT_EQ(papers.papers[0].Format.GridNo, 1);
    EXPECT_EQ(papers.papers[1].Format.GridNo, 2);  // the postcard's grid is one of Lyt.fmt
    EXPECT_EQ(papers.papers[2].Format.GridNo, 2);  // was 3
    EXPECT_EQ(papers.lastId, 4);
}

TEST(CustomPaperFile, OneKindsRegistrationKeepsTheOthersBytes) {
    TempDir dir;
    const auto file = dir.path() / kCustomPaperFile;
    CustomPapers papers;
    const TPaperGrid g{2100, 2970, 2, 5, 140, 110, 0, 0};
    RegisterCustomPaper(papers, Paper(pkCard, "名刺"), &g);
    RegisterCustomPaper(papers, Paper(pkLabel, "ラベル"), &g);
    ASSERT_TRUE(SaveCustomPapers(papers, file));
    const std::string before = Bytes(file);
    CustomPapers reread = LoadCustomPapers(file);
    RegisterCustomPaper(reread, Paper(pkPostcard, "葉書"), nullptr);
    ASSERT_TRUE(SaveCustomPapers(reread, file));
    const std::string after = Bytes(file);
    // The cards, labels and grids are the same bytes, moved by the one record before the grids.
    EXPECT_EQ(after.substr(40, 2 * 668), before.substr(40, 2 * 668));
    EXPECT_EQ(after.substr(40 + 3 * 668), before.substr(40 + 2 * 668));
    EXPECT_EQ(Int(after, 24), 3);
}

TEST(CustomPaperFile, ForeignOrShortFiles) {
    TempDir dir;
    const auto file = dir.path() / kCustomPaperFile;
    const auto foreign = dir.WriteFile(kCustomPaperFile, "Somebody else's settings file");
    CustomPapers papers = LoadCustomPapers(file);
    EXPECT_EQ(papers.state, CustomFileState::Foreign);
    EXPECT_FALSE(papers.Writable());
    EXPECT_TRUE(papers.papers.empty());
    EXPECT_TRUE(SaveCustomPapers(papers, file));  // neither deleted nor written over
    RegisterCustomPaper(papers, Paper(pkPostcard, "x"), nullptr);
    EXPECT_TRUE(SaveCustomPapers(papers, file));
    EXPECT_EQ(Bytes(file), "Somebody else's settings file");

    // A file that ends inside its second record: that record is zero-filled from there.
    CustomPapers two;
    RegisterCustomPaper(two, Paper(pkPostcard, "一"), nullptr);
    RegisterCustomPaper(two, Paper(pkPostcard, "二"), nullptr);
    const std::string whole = CustomPaperBytes(two);
    dir.WriteFile(kCustomPaperFile, whole.substr(0, 40 + 668 + 10));
    const CustomPapers cut = LoadCustomPapers(file);
    ASSERT_EQ(cut.papers.size(), 2u);
    EXPECT_EQ(cut.papers[1].Id, 2);
    EXPECT_EQ(ShortString(cut.papers[1].Format.Name), "");
    EXPECT_EQ(ShortString(cut.papers[0].Format.Name), Sjis("一"));
}

TEST(CustomPaperName, TrimmedCutAndCompared) {
    EXPECT_EQ(CustomPaperName(Sjis("　私製 ")), Sjis("私製"));
    EXPECT_EQ(CustomPaperName(std::string(40, 'a')), std::string(30, 'a'));
    std::string kanji;
    for (int i = 0; i < 20; ++i) kanji += Sjis("紙");
    EXPECT_EQ(CustomPaperName(kanji), kanji.substr(0, 32));  // 33 bytes would split the 17th
    CustomPapers papers;
    TCustomPaper p = Paper(pkLabel, "");
    SetShortString(p.Format.Name, CustomPaperName(kanji));
    RegisterCustomPaper(papers, p, nullptr);
    EXPECT_TRUE(CustomNameUsed(papers, pkLabel, CustomPaperName(kanji + Sjis("紙"))));
    EXPECT_FALSE(CustomNameUsed(papers, pkCard, CustomPaperName(kanji)));
}

TEST(DeriveFormat, FromTheBaseEveryTime) {
    TPaperFormat base;
    std::memset(static_cast<void*>(&base), 0, sizeof base);
    base.Kind = pkPostcard;
    base.Direction = 1;  // 横書き: the barcode runs across
    base.Width = 1000;
    base.Height = 1480;
    base.AutoAreaCount = 4;
    base.AutoAreas[0] = {10, 20, 16, 24};        // scaled down to 6 x 4 at the same size
    base.AutoAreas[1] = {100, 100, 300, 200};
    base.AutoAreas[3] = {14, 520, 365, 535};     // the barcode, 351 x 15
    const TPaperFormat once = DeriveFormat(base, 900, 1480);
    const TPaperFormat twice = DeriveFormat(base, 900, 1480);
    EXPECT_EQ(std::memcmp(&once, &twice, sizeof once), 0);
    const TPaperFormat via = DeriveFormat(DeriveFormat(base, 1200, 1000), 900, 1480);
    EXPECT_NE(std::memcmp(&via, &once, sizeof once), 0);  // deriving from a derived record drifts
    EXPECT_EQ(once.AutoAreas[0], (TRect{9, 20, 19, 30}));  // 5 x 4 becomes 10 x 10
    EXPECT_EQ(once.AutoAreas[1], (TRect{90, 100, 270, 200}));
    // 90 mm is 340 units: the barcode keeps its 351 x 15 and ends at the piece's right edge.
    EXPECT_EQ(once.AutoAreas[3], (TRect{340 - 351, 520, 340, 535}));
    const TCustomPaper custom = MakeCustomPaper(base, 4, Sjis(" 細長 "), 900, 1480);
    EXPECT_EQ(ShortString(custom.Format.Category), Sjis("カスタム"));
    EXPECT_EQ(ShortString(custom.Format.Name), Sjis("細長"));
    EXPECT_EQ(custom.BaseIndex, 4);
}

TEST(LabelSheet, LimitsOfA4WithPiecesOf70By30) {
    LabelShown s;
    s.sheetWidth = 2100;
    s.sheetHeight = 2970;
    s.width = 700;
    s.height = 300;
    s.columns = 3;
    s.rows = 9;
    LabelLimits l = ComputeLabelLimits(s);
    EXPECT_EQ(l.maxColumns, 3);
    EXPECT_EQ(l.maxRows, 9);
    EXPECT_EQ(l.maxMarginLeft, 0);
    EXPECT_EQ(l.maxSpacingX, 0);
    s.columns = 2;
    s.marginLeft = 100;
    EXPECT_EQ(ComputeLabelLimits(s).maxSpacingX, 600);
    s.spacingX = 900;
    EXPECT_EQ(ClampShown(s).spacingX, 600);
    s.columns = 1;
    EXPECT_EQ(ComputeLabelLimits(s).maxSpacingX, 0);
    EXPECT_EQ(ClampShown(s).spacingX, 0);
    s.width = 1500;  // only one column fits
    EXPECT_EQ(ComputeLabelLimits(s).maxColumns, 1);
}

TEST(LabelSheet, LandscapeCardShownTurnedAndStoredBack) {
    const TPaperFormat f = Sized(pkCard, 550, 910, 1);
    const TPaperGrid g{2100, 2970, 2, 5, 130, 110, 10, 0};
    const LabelShown s = ShownFromStored(f, g);
    EXPECT_EQ(s.sheetWidth, 2970);
    EXPECT_EQ(s.sheetHeight, 2100);
    EXPECT_EQ(s.columns, 5);
    EXPECT_EQ(s.rows, 2);
    EXPECT_EQ(s.marginLeft, 110);
    EXPECT_EQ(s.marginTop, 2100 - 910 * 2 - 10 - 130);  // the sheet's right margin
    EXPECT_EQ(s.spacingY, 10);
    TPaperFormat f2 = f;
    TPaperGrid g2{};
    StoreShown(s, f2, g2);
    EXPECT_EQ(std::memcmp(&g2, &g, sizeof g), 0);
    EXPECT_EQ(ShownFromStored(f2, g2), s);
}

// ---- damaged paper files ----

// Every int of a record and of a grid set to one value, as a damaged file may hold them.
TCustomPaper Filled(std::int32_t v) {
    TCustomPaper p = Paper(pkLabel, "壊れた用紙", 1);
    TPaperFormat& f = p.Format;
    for (std::int32_t* field : {&f.Direction, &f.Width, &f.Height, &f.AutoAreaCount, &f.ManualAreaCount}) *field = v;
    for (TRect& r : f.AutoAreas) r = {v, v, v, v};
    for (TRect& r : f.ManualAreas) r = {v, -v, v, v == INT32_MIN ? 0 : -v};
    return p;
}

// Papers and grids read from damaged files keep inside the paper's range, so that deriving,
// turning, limiting and previewing them stays inside the int range (the sanitizer build checks)
// and a preview holds no more pieces than the sheet does.
TEST(DamagedPaperFiles, EveryValueIsKeptInsideThePapersRange) {
    TempDir dir;
    const std::int32_t values[] = {INT32_MIN, -1000000, -1, 0, 7, 1000000, INT32_MAX};
    for (const std::int32_t v : values) {
        SCOPED_TRACE(v);
        CustomPapers custom;
        custom.lastId = 1;
        custom.papers = {Filled(v)};
        custom.grids = {TPaperGrid{v, v, v, v, v, v, v, v}};
        ShippedPapers shipped;
        shipped.formats = {custom.papers[0].Format};
        shipped.grids = custom.grids;
        ASSERT_TRUE(WriteFileWhole(dir.path() / kCustomPaperFile, CustomPaperBytes(custom)));
        ASSERT_TRUE(WriteFileWhole(dir.path() / kShippedPaperFile, ShippedPaperBytes(shipped)));
        const CustomPapers readCustom = LoadCustomPapers(dir.path() / kCustomPaperFile);
        const ShippedPapers readShipped = LoadShippedPapers(dir.path() / kShippedPaperFile);
        ASSERT_EQ(readCustom.papers.size(), 1u);
        ASSERT_EQ(readShipped.formats.size(), 1u);
        for (const auto& [f, g] : {std::pair{readCustom.papers[0].Format, readCustom.grids.at(0)},
                                   std::pair{readShipped.formats[0], readShipped.grids.at(0)}}) {
            for (int side : {f.Width, f.Height, g.SheetWidth, g.SheetHeight, g.MarginLeft, g.MarginTop, g.SpacingX, g.SpacingY}) {
                EXPECT_GE(side, 0);
                EXPECT_LE(side, kSheetMax);
            }
            EXPECT_GE(f.AutoAreaCount, 0);
            EXPECT_LE(f.AutoAreaCount, 13);
            EXPECT_GE(f.ManualAreaCount, 0);
            EXPECT_LE(f.ManualAreaCount, 22);
            for (const TRect& r : f.ManualAreas)
                for (std::int32_t c : {r.Left, r.Top, r.Right, r.Bottom}) EXPECT_LE(std::abs(c), kLayoutCoordinateLimit);
            EXPECT_LE(g.Columns, kSheetMax / kPieceMin);
            EXPECT_LE(g.Rows, kSheetMax / kPieceMin);
            if (v >= 0 && v <= kSheetMax) {  // a value of the range is kept as it is
                EXPECT_EQ(f.Width, v);
                EXPECT_EQ(g.SheetHeight, v);
                EXPECT_EQ(f.AutoAreas[2], (TRect{v, v, v, v}));
            }
            // What the dialogs and editors compute from a paper.
            DeriveFormat(f, 1000, 1480);
            const LabelShown shown = ShownFromStored(f, g);
            ComputeLabelLimits(shown);
            ClampShown(shown);
            const int barcode = BarcodeAreaIndex(f, true);
            EXPECT_LT(barcode, 22);
            FitBarcode(LayoutBarcodeLength(f));
            FitBarcode(LabelBarcodeLength(f, true));
            for (const PaperPreview& preview : {LayoutPreview(f, &g, QSize(300, 400)), LabelPreview(f, &g, QSize(300, 400))})
                EXPECT_LE(preview.pieces.size(), std::size_t(kSheetMax / kPieceMin) * (kSheetMax / kPieceMin));
        }
    }
}

// A grid claiming more pieces than its sheet holds shows what the sheet holds, in both previews.
TEST(PaperPreview, NoMorePiecesThanTheSheetHolds) {
    const TPaperFormat f = Sized(pkLabel, 910, 550);
    for (const TPaperGrid& g : {TPaperGrid{2100, 2970, INT32_MAX, INT32_MAX, 0, 0, 0, 0}, TPaperGrid{2100, 2970, 2, 5, 0, 0, 0, 0}}) {
        EXPECT_EQ(LayoutPreview(f, &g, QSize(300, 400)).pieces.size(), 10u);
        EXPECT_EQ(LabelPreview(f, &g, QSize(300, 400)).pieces.size(), 10u);
    }
}

TEST(ShippedPapers, TheGeneratedFileHoldsTheTableInItsOrder) {
    TempDir dir;
    papertable::WriteShippedPapers(dir.path());
    const ShippedPapers p = LoadShippedPapers(dir.path() / kShippedPaperFile);
    ASSERT_FALSE(p.formats.empty());
    EXPECT_EQ(p.formats[0].Kind, pkPostcard);
    EXPECT_EQ(ShortString(p.formats[0].Name), Sjis("通常はがき"));
    EXPECT_EQ(p.formats[0].Width, 1000);
    EXPECT_EQ(p.formats[0].Height, 1480);
    for (const TPaperFormat& f : p.formats) {
        const std::string name = ShortString(f.Name);
        const int counts[4][2] = {{9, 21}, {9, 21}, {8, 13}, {7, 12}};
        if (name != Sjis("往復はがき（返信）")) {
            EXPECT_EQ(f.AutoAreaCount, counts[f.Kind][0]) << name;
            EXPECT_EQ(f.ManualAreaCount, counts[f.Kind][1]) << name;
        } else {
            EXPECT_LT(f.AutoAreaCount, 5);  // a reply card has no sender
        }
        if (f.Kind <= pkEnvelope) {
            EXPECT_FALSE(ShortString(f.Picture).empty()) << name;  // every address paper
        }
        if (!ShortString(f.Picture).empty()) {
            EXPECT_TRUE(std::filesystem::exists(dir.path() / "Format" / ShortString(f.Picture))) << name;
        }
        if (f.Kind >= pkLabel) {
            EXPECT_GT(f.GridNo, 0) << name;
        }
    }
    // The business cards: the piece as it lies on the sheet, and its writing direction.
    const int first = p.FirstOfKind(pkCard);
    ASSERT_GE(first, 0);
    const int sizes[3][2] = {{910, 550}, {550, 910}, {550, 910}};
    const bool horizontal[3] = {true, true, false};
    for (int v = 0; v < 3; ++v) {
        const TPaperFormat& f = p.formats[std::size_t(first + v)];
        EXPECT_EQ(f.Direction, v);
        EXPECT_EQ(f.Width, sizes[v][0]);
        EXPECT_EQ(f.Height, sizes[v][1]);
        EXPECT_EQ(IsHorizontalPaper(f), horizontal[v]) << v;
        EXPECT_EQ(p.GridOf(f).Columns, 2);
        EXPECT_EQ(p.GridOf(f).Rows, 5);
    }
    // A shipped file with a foreign signature gives nothing.
    dir.WriteFile(kShippedPaperFile, "not a paper file at all, no");
    EXPECT_TRUE(LoadShippedPapers(dir.path() / kShippedPaperFile).formats.empty());
}

bool Overlap(const TRect& a, const TRect& b) {
    return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}

// Every frame of every shipped paper lies inside its piece (a barcode only where one fits), no two
// frames of one layout overlap, and no frame of a postcard reaches into the stamp's place. On
// labels and cards every text frame is at least a readable line thick: a frame of a few pixels
// draws its text unreadably small and an additional item not at all.
TEST(ShippedPapers, EveryFrameFitsItsPieceAndIsALineThick) {
    const int readableLine = PieceExtent(35);  // 3.5 mm
    const double mm = 96 / 25.4;
    const TRect stamp{int(papertable::kStamp.left * mm), int(papertable::kStamp.top * mm),
                      int(papertable::kStamp.right * mm), int(papertable::kStamp.bottom * mm)};
    const ShippedPapers p = papertable::ShippedPaperTable();
    for (std::size_t index = 0; index < p.formats.size(); ++index) {
        const TPaperFormat& f = p.formats[index];
        const int ex = PieceExtent(f.Width), ey = PieceExtent(f.Height);
        const bool barcodeFits =
            !FitBarcode(f.Kind >= pkLabel ? LabelBarcodeLength(f, false) : LayoutBarcodeLength(f)).noBarcode;
        for (bool manual : {false, true}) {
            const int count = manual ? f.ManualAreaCount : f.AutoAreaCount;
            const TRect* areas = manual ? f.ManualAreas : f.AutoAreas;
            const int barcode = BarcodeAreaIndex(f, manual);
            for (int i = 0; i < count; ++i) {
                SCOPED_TRACE(::testing::Message() << "paper " << index << (manual ? " manual " : " auto ") << i);
                const TRect& r = areas[i];
                EXPECT_FALSE(r.IsEmpty());
                if (i != barcode || barcodeFits) {
                    EXPECT_TRUE(r.Left >= 0 && r.Top >= 0 && r.Right <= ex && r.Bottom <= ey);
                }
                if (i != barcode && f.Kind >= pkLabel) {
                    EXPECT_GE(std::min(r.Width(), r.Height()), readableLine);
                }
                if (f.Kind == pkPostcard) {
                    EXPECT_FALSE(Overlap(r, stamp));
                }
                for (int j = 0; j < i; ++j) EXPECT_FALSE(Overlap(r, areas[j])) << "and " << j;
            }
        }
    }
}

// An additional item placed in a label's or card's own frames draws its line on every paper.
TEST(ShippedPapers, AdditionsDrawInTheirFrames) {
    FixedTextMetrics metrics;
    ScopedMetaRectMetrics useMetrics{metrics};
    ScopedLayoutGlobals globals{PrintFileVersion, 1480};
    AppFont font;
    SetFontAttrs(&font, kShiftJisCharset, cp932::FromWide(u"ＭＳ 明朝"), 12, 0);
    const ShippedPapers p = papertable::ShippedPaperTable();
    for (std::size_t index = 0; index < p.formats.size(); ++index) {
        const TPaperFormat& f = p.formats[index];
        if (f.Kind < pkLabel) continue;
        // The four additions follow the postal code, address and name in the automatic layout.
        for (int i = 3; i < 7; ++i) {
            TAdditionRect a;
            a.SetFont(font);
            a.RecalcFontHeight();
            a.SetHorizontal(IsHorizontalPaper(f) ? 1 : 0);
            a.SetLayoutRect(f.AutoAreas[i]);
            a.SetCaption(u"TEL");
            a.SetText(u"03-1234-5678");
            a.Prepare(false);
            bool drawn = false;
            for (const DrawOp& op : a.Metafile().List().Ops()) drawn = drawn || std::holds_alternative<TextOp>(op);
            EXPECT_TRUE(drawn) << "paper " << index << " addition " << i - 2;
        }
    }
}

TEST(PaperDirection, SquarePapersAndBarcodeLengths) {
    TPaperFormat square;
    std::memset(static_cast<void*>(&square), 0, sizeof square);
    square.Kind = pkLabel;
    square.Width = square.Height = 500;
    EXPECT_FALSE(IsHorizontalPaper(square));   // height < width
    EXPECT_EQ(StoredHorizontal(square), 1);    // height <= width
    square.Kind = pkCard;
    square.Direction = 1;
    EXPECT_TRUE(IsHorizontalPaper(square));
    TPaperFormat f = square;
    f.Kind = pkPostcard;
    f.Direction = 0;
    f.Width = 1000;
    f.Height = 1480;
    EXPECT_EQ(LayoutBarcodeLength(f), 1480);
    f.Direction = 1;
    EXPECT_EQ(LayoutBarcodeLength(f), 1000);
    EXPECT_EQ(FitBarcode(1000).size, 3);
    EXPECT_TRUE(FitBarcode(600).noBarcode);
    f.Kind = pkLabel;
    EXPECT_EQ(LabelBarcodeLength(f, false), 1480);
    EXPECT_EQ(LabelBarcodeLength(f, true), 1480);  // Direction 1: the height
}

}  // namespace
