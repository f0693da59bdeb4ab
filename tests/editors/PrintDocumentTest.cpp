/*
 * Checks how a PrintDocument sets up, switches, empties and closes its layout for the address,
 * label and design editors, with two table tests for side choice and rounding. Most layout tests
 * go through NewDocument, which repeats the order a paper choice needs: frames, paper, sides,
 * active set, then InitNewLayout. Those tests run on a fixture, because layouts read and write
 * program-wide values such as gExePath and gPaperScale. Hooks, scripted message boxes and a
 * recording page let the tests observe what the document asks of its surroundings. Frame lists are
 * compared by pointer, so identity and order are both checked.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "app/shared/AppSubText.h"
#include "platform/draw/Canvas.h"
#include "platform/text/Cp932Wide.h"
#include "editors/testing/EditorDoubles.h"
#include "editors/document/PrintDocument.h"
#include "platform/draw/PrinterMetrics.h"
#include "platform/testing/ScriptedMessageBox.h"
#include "printdialogs/SenderData.h"
#include "app/settings/Settings.h"
#include "platform/text/SjisLiteral.h"
#include "platform/testing/TempDir.h"
#include "platform/draw/TextMetrics.h"
#include "tests/support/TestFolders.h"

namespace {

using namespace qv;

// The program-wide values a document touches, reset before and after each test: the settings
// globals (the design clipboard among them), the default sender, the layout stream version and the
// paper scale; and the measuring and the printer the text frames use.
struct PrintContext : ::testing::Test {
    // Members are constructed before this body runs, so the temporary folder already exists when
    // its path goes into gExePath.
    PrintContext() {
        ResetGlobals();
        gDefaultSender = 0;
        // Paper pictures are looked up in Common/Format below this path. The folder starts without
        // them, so a paper that names a picture fails to load it unless the test writes the file
        // or points gExePath at BinDir().
        G().gExePath = folder.path().string();
    }
    // The body runs before the members are destroyed, so the globals are reset while the temporary
    // folder and the scoped metrics still exist.
    ~PrintContext() override {
        ResetGlobals();
        gDefaultSender = 0;
    }

    ScopedLayoutGlobals layoutGlobals{0, 0};
    TempDir folder;
    ScriptedMessageBox boxes;
    FixedTextMetrics metrics;
    // Members are built in declaration order and destroyed in reverse, so metrics has to stand
    // above this line, and printer above usePrinter.
    ScopedMetaRectMetrics useMetrics{metrics};
    FixedPrinterMetrics printer;
    ScopedPrinterMetrics usePrinter{printer};
};

// Writes a length-prefixed string: the byte count in field[0], the text from field[1], zeros
// behind it. "Hagaki.bmp" gives 10 followed by its ten characters. The text must fit in size - 1
// bytes, and its length in one byte.
void SetShort(char* field, std::size_t size, const std::string& text) {
    std::memset(field, 0, size);
    field[0] = static_cast<char>(text.size());
    std::memcpy(field + 1, text.data(), text.size());
}

// The shipped papers of this build's Common/Lyt.fmt, and their pictures' folder.
std::filesystem::path BinDir() { return test_folders::Program(); }

// The function-local static reads the paper file on the first call and hands the same records to
// later callers, so callers must copy a record before changing it.
const ShippedPapers& Shipped() {
    static const ShippedPapers papers = LoadShippedPapers(BinDir() / "Common" / kShippedPaperFile);
    return papers;
}

// The shipped record of kind, name (UTF-8) and direction value; a failed test and a zero record
// when Lyt.fmt lacks it.
TPaperFormat ShippedPaper(std::uint8_t kind, const char* name, int direction) {
    // The name alone does not identify a paper: 通常はがき is asked for with direction 0 and with
    // direction 1. The UTF-8 name is converted to Shift-JIS first because the records hold their
    // names in that encoding.
    for (const TPaperFormat& f : Shipped().formats)
        if (f.Kind == kind && ShortString(f.Name) == text::Sjis(name) && f.Direction == direction) return f;
    // A fatal assertion cannot be used in a function that returns a value, so the failure is
    // recorded and the test goes on with the zero record.
    ADD_FAILURE() << "Lyt.fmt (QV_BIN_DIR) has no paper " << name << " " << direction;
    return TPaperFormat{};
}

// Takes the record by value, so the shared shipped record keeps its picture. With the name emptied
// no picture is loaded, and the layout supplies the postal marks itself.
TPaperFormat WithoutPicture(TPaperFormat f) {
    SetShortString(f.Picture, "");
    return f;
}

// A paper record with distinct areas: auto area i at (20 + 30i, 10 + 40i), manual area i at
// (25 + 15i, 300 + 12i), each 60 x 30.
TPaperFormat Paper(std::uint8_t kind, int width, int height, int autoCount, int manualCount,
                   const std::string& picture = "", int direction = 0) {
    TPaperFormat p{};
    p.Kind = kind;
    p.Width = width;
    p.Height = height;
    p.Direction = direction;
    SetShort(p.Picture, sizeof p.Picture, picture);
    p.AutoAreaCount = autoCount;
    // Thirteen areas are filled whatever autoCount says; the count field alone tells how many
    // belong to the paper. For i = 2 the area is left 80, top 90, right 140, bottom 120.
    for (int i = 0; i < 13; ++i) p.AutoAreas[i] = {20 + 30 * i, 10 + 40 * i, 80 + 30 * i, 40 + 40 * i};
    p.ManualAreaCount = manualCount;
    for (int i = 0; i < 22; ++i) p.ManualAreas[i] = {25 + 15 * i, 300 + 12 * i, 85 + 15 * i, 330 + 12 * i};
    return p;
}

// A new document as the paper choice sets it up: paper copied in, sides set, the auto set made
// active while loading.
std::unique_ptr<PrintDocument> NewDocument(EditorKind kind, const TPaperFormat& paper, bool senderSide = false,
                                           std::uint8_t labelMode = kLabelModeLabel) {
    auto doc = std::make_unique<PrintDocument>(kind);
    // A label document starts without frames because its sets depend on the mode. The mode must
    // therefore be set before CreateFixedFrames, and both must come before the set is activated
    // below.
    if (kind == EditorKind::Label) {
        doc->SetLabelMode(labelMode);
        doc->CreateFixedFrames();
    }
    doc->PaperFormat = paper;
    if (kind == EditorKind::Design) {
        doc->DesignPaper.Width = paper.Width;
        doc->DesignPaper.Height = paper.Height;
    }
    // The side values are 0 for both sides, 1 for the addressee and 2 for the sender. Address
    // papers get theirs from the rule under test; for the other editors senderSide alone decides.
    doc->DisplaySides = kind == EditorKind::Address ? AddressDisplaySides(paper, senderSide) : (senderSide ? 2 : 1);
    // While Loading is set, SetManualLayout changes the active set without calling the
    // placeFixedFrames hook. It has to be cleared again so that later switches by a test do call
    // it.
    doc->Loading = true;
    doc->SetManualLayout(0);
    doc->Loading = false;
    // The layout is finished before the caller receives the document, so a hook that must take
    // part in InitNewLayout cannot be installed through this helper. Such a test builds its
    // document by hand.
    EXPECT_TRUE(doc->InitNewLayout());
    return doc;
}

// Text that cannot be converted becomes "?", which then shows up as an ordinary mismatch in the
// comparison.
std::string U8(const std::string& cp932) { return cp932::ToUtf8(cp932).value_or("?"); }

// ---- fixed frames ----

TEST(FixedFrames, CaptionsClassesAndItemCodesInFileOrder) {
    // itemCode is compared only for TAdditionRect frames; in the other rows the 0 is filler. The
    // contact lines have code 0 in the auto set and 19 to 22 in the manual set.
    struct Expect {
        const char* caption;
        std::uint8_t kind;
        std::uint8_t itemCode;
    };
    const std::vector<Expect> autoSet = {{"郵便番号", dkPos, 0},           {"住所", dkAddress, 0},
                                         {"名前", dkName, 0},              {"バーコード", dkBarcode, 0},
                                         {"差出人郵便番号", dkSenderPos, 0}, {"差出人住所", dkSenderAddress, 0},
                                         {"差出人名前", dkSenderName, 0},   {"差出人連絡先１", dkAddition, 0},
                                         {"差出人連絡先２", dkAddition, 0}};
    const std::vector<Expect> manualSet = {
        {"郵便番号", dkPos, 0},          {"住所１", dkAddress, 0},        {"住所２", dkAddress, 0},
        {"住所３", dkAddress, 0},        {"会社", dkName, 0},             {"部署", dkName, 0},
        {"役職", dkName, 0},             {"名前", dkName, 0},             {"バーコード", dkBarcode, 0},
        {"差出人郵便番号", dkSenderPos, 0}, {"差出人住所１", dkSenderAddress, 0}, {"差出人住所２", dkSenderAddress, 0},
        {"差出人住所３", dkSenderAddress, 0}, {"差出人会社", dkSenderName, 0}, {"差出人部署", dkSenderName, 0},
        {"差出人役職", dkSenderName, 0},  {"差出人名前", dkSenderName, 0},  {"差出人連絡先１", dkAddition, 19},
        {"差出人連絡先２", dkAddition, 20}, {"差出人連絡先３", dkAddition, 21}, {"差出人連絡先４", dkAddition, 22}};
    // The address editor has a single pair of sets, so its constructor already makes them and no
    // CreateFixedFrames call is needed.
    PrintDocument doc(EditorKind::Address);
    const auto check = [&](const OwnedFrames& set, const std::vector<Expect>& expect) {
        // A fatal assertion leaves only this lambda, so a wrong size in the auto set still lets
        // the manual set be checked. It also keeps the loop from indexing past expect.
        ASSERT_EQ(set.size(), expect.size());
        for (std::size_t i = 0; i < set.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(U8(doc.FrameCaption(set[i].get())), expect[i].caption);
            EXPECT_EQ(set[i]->GetKind(), expect[i].kind);
            if (auto* a = dynamic_cast<TAdditionRect*>(set[i].get())) {
                EXPECT_EQ(a->ItemCode, expect[i].itemCode);
            }
        }
    };
    check(doc.AutoFrames, autoSet);
    check(doc.ManualFrames, manualSet);
    EXPECT_TRUE(dynamic_cast<TCorpRect*>(doc.ManualFrames[4].get()));  // the company line is a line frame
    // FixedFrames points at the frames of the active set without owning them. Straight after
    // construction that is the auto set with its nine frames.
    ASSERT_EQ(doc.FixedFrames.size(), 9u);
    EXPECT_EQ(doc.FixedFrames[0], doc.AutoFrames[0].get());
}

TEST(FixedFrames, LabelAndCardSetsAndTheDesignHasNone) {
    struct Row {
        std::uint8_t mode;
        std::size_t autoCount, manualCount;
        bool barcode;
    };
    // The label sets are one frame longer than the card sets, 8 against 7 and 13 against 12, and
    // that frame is the barcode at the end. Without it the last frame of a card set must be of
    // another kind.
    for (const Row& r : {Row{kLabelModeLabel, 8, 13, true}, Row{kLabelModeCard, 7, 12, false}}) {
        SCOPED_TRACE(int(r.mode));
        PrintDocument doc(EditorKind::Label);
        EXPECT_TRUE(doc.AutoFrames.empty());  // made once the mode is known
        doc.SetLabelMode(r.mode);
        doc.CreateFixedFrames();
        ASSERT_EQ(doc.AutoFrames.size(), r.autoCount);
        ASSERT_EQ(doc.ManualFrames.size(), r.manualCount);
        EXPECT_EQ(doc.AutoFrames.back()->GetKind() == dkBarcode, r.barcode);
        EXPECT_EQ(doc.ManualFrames.back()->GetKind() == dkBarcode, r.barcode);
        EXPECT_EQ(U8(doc.FrameCaption(doc.ManualFrames[8].get())), "追加情報１");
        EXPECT_EQ(U8(doc.FrameCaption(doc.ManualFrames[7].get())), "名前");
        for (const auto& f : doc.ManualFrames) {  // no sender flags
            // The mask drops bit 7, so a kind that carries this bit is still judged by its lower
            // seven. The range test relies on the sender kinds having consecutive places from
            // dkSenderPos to dkSenderName.
            const int kind = f->GetKind() & 0x7F;
            EXPECT_TRUE(kind < dkSenderPos || kind > dkSenderName) << kind;
        }
    }
    PrintDocument design(EditorKind::Design);
    EXPECT_TRUE(design.AutoFrames.empty());
    EXPECT_TRUE(design.ManualFrames.empty());
    // The background exists from construction, before a paper is chosen; InitNewLayout later gives
    // it its size.
    EXPECT_TRUE(design.BackImage);
}

// ---- paper scale, sizes ----

TEST_F(PrintContext, PaperScaleAndPixelSizesFollowTheEditor) {
    struct Row {
        const char* name;
        EditorKind kind;
        std::uint8_t labelMode;
        TPaperFormat paper;
        int scale, pixelWidth, pixelHeight;
    };
    // The pixel sizes fit paper units of 0.1 mm at 96 dpi. The design paper is 1000 x 1480: 1000 *
    // 96 / 254 = 377.95 gives 378, and 1480 * 96 / 254 = 559.37 gives 559. Its scale, 1480, equals
    // the longer side, while the 91 mm card has 1365, one and a half times 910.
    const Row rows[] = {
        {"postcard", EditorKind::Address, 1, WithoutPicture(ShippedPaper(pkPostcard, "通常はがき", 0)), 1480, 378, 559},
        {"envelope", EditorKind::Address, 1, WithoutPicture(ShippedPaper(pkEnvelope, "長形3号", 2)), 2350, 888, 454},
        {"card", EditorKind::Label, kLabelModeCard, ShippedPaper(pkCard, "A4 10面（91×55）", 0), 1365, 344, 208},
        {"label", EditorKind::Label, kLabelModeLabel, ShippedPaper(pkLabel, "A4 18面（70.0×42.3）", 0), 1050, 265, 160},
        {"design", EditorKind::Design, 1, Paper(pkPostcard, 1000, 1480, 0, 0), 1480, 378, 559},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const auto doc = NewDocument(r.kind, r.paper, false, r.labelMode);
        // The scale is a global that belongs to the document laid out last, so it must be read
        // before the next row builds another one.
        EXPECT_EQ(gPaperScale, r.scale);
        EXPECT_EQ(doc->PaperPixelWidth, r.pixelWidth);
        EXPECT_EQ(doc->PaperPixelHeight, r.pixelHeight);
        // Without the paper-choice unit the printable area is the whole paper.
        EXPECT_EQ(doc->PrintableRect, (TRect{0, 0, r.pixelWidth, r.pixelHeight}));
    }
}

// ---- new documents ----

TEST_F(PrintContext, NewDocumentsByKind) {
    G().gExePath = BinDir().string();  // the shipped papers' pictures
    struct Row {
        const char* name;
        EditorKind kind;
        std::uint8_t labelMode;
        TPaperFormat paper;
        bool senderSide;
        std::uint8_t sides;
        int posMark, sendPosMark;
        const char* honor;  // standard honorific; company, post and sender follow it
        std::vector<std::size_t> zorder;  // indexes into the auto set, frontmost first
    };
    // In the auto set 0 to 2 are the addressee frames and 4 to 6 the sender frames. Side value 0
    // lists both groups, 1 the first and 2 the second; the barcode at index 3 and the contact
    // lines at 7 and 8 stay out of a new list. The two plain postcards differ only in the picture,
    // which turns both postal marks to 0.
    const Row rows[] = {
        {"postcard", EditorKind::Address, 1, WithoutPicture(ShippedPaper(pkPostcard, "通常はがき", 0)), false, 0, 2, 1, "様",
         {0, 1, 2, 4, 5, 6}},
        {"postcard with picture", EditorKind::Address, 1, ShippedPaper(pkPostcard, "通常はがき", 0), false, 0, 0, 0, "様",
         {0, 1, 2, 4, 5, 6}},
        {"return postcard", EditorKind::Address, 1, WithoutPicture(ShippedPaper(pkPostcard, "往復はがき（返信）", 0)), false,
         1, 2, 1, "様", {0, 1, 2}},
        {"envelope front", EditorKind::Address, 1, ShippedPaper(pkEnvelope, "長形3号", 0), false, 1, 0, 0, "様", {0, 1, 2}},
        {"envelope back", EditorKind::Address, 1, ShippedPaper(pkEnvelope, "長形3号", 0), true, 2, 0, 0, "様", {4, 5, 6}},
        {"label", EditorKind::Label, kLabelModeLabel, ShippedPaper(pkLabel, "A4 10面（86.4×50.8）", 0), false, 1, 2, 0, "様",
         {0, 1, 2}},
        {"card", EditorKind::Label, kLabelModeCard, ShippedPaper(pkCard, "A4 10面（91×55）", 0), false, 1, 1, 0, "", {0, 1, 2}},
        {"design", EditorKind::Design, 1, Paper(pkPostcard, 1000, 1480, 0, 0), false, 1, 0, 1, "", {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const auto doc = NewDocument(r.kind, r.paper, r.senderSide, r.labelMode);
        const TDataFormSetting& d = doc->DataFormSetting;
        // For labels and designs NewDocument assigns the side value directly, so comparing it
        // would only test the helper.
        if (r.kind == EditorKind::Address) {
            EXPECT_EQ(doc->DisplaySides, r.sides);
        }
        EXPECT_EQ(d.PosMark(), r.posMark);
        EXPECT_EQ(d.SendPosMark(), r.sendPosMark);
        EXPECT_EQ(U8(d.DefHonor()), r.honor);
        // The card and the design have no standard honorific, and for them the company honorific
        // has to be empty as well.
        if (*r.honor) {
            EXPECT_EQ(U8(d.CorpHonor()), "御中");
            EXPECT_EQ(U8(d.PostHonor()), "様");
            EXPECT_EQ(U8(d.SenderHonor()), "行");
        } else {
            EXPECT_EQ(d.CorpHonor(), "");
        }
        // Bytes 60-100: six size steps 3 (the design leaves the labels' one 0), ratios 3, 4, 5,
        // wide spacing on, the rest zero.
        const std::int32_t additions = r.kind == EditorKind::Design ? 0 : 3;
        EXPECT_EQ(std::vector<std::int32_t>({d.AddressSize(), d.NameSize(), d.AdditionSize(), d.SendAddressSize(),
                                             d.SendNameSize(), d.SendAdditionSize(), d.CorpRatio(), d.DptmntRatio(),
                                             d.PostRatio()}),
                  std::vector<std::int32_t>({3, 3, additions, 3, 3, 3, 3, 4, 5}));
        EXPECT_EQ(std::vector<int>({d.CharSpace(), d.NameAlign(), d.SendNameAlign(), d.JointFamily(), d.CorpBreak()}),
                  std::vector<int>({1, 0, 0, 0, 0}));
        // The list is compared by frame address and order. The design row has no indexes, so its
        // empty auto set is never accessed.
        FrameRefs expected;
        for (std::size_t i : r.zorder) expected.push_back(doc->AutoFrames[i].get());
        EXPECT_EQ(doc->ZOrderList, expected);
        EXPECT_TRUE(doc->LayoutReady);
        EXPECT_TRUE(doc->Modified);
        EXPECT_TRUE(doc->FileName.empty());
    }
    // A picture that cannot be loaded raises a message box, so a count of zero also shows that the
    // pictures named by these papers were read.
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(PrintContext, NewAddressFramesTakeThePaperAreasFontAndDirection) {
    const TPaperFormat paper = WithoutPicture(ShippedPaper(pkPostcard, "通常はがき", 1));  // written horizontally
    const auto doc = NewDocument(EditorKind::Address, paper);
    for (std::size_t i = 0; i < doc->AutoFrames.size(); ++i) {
        SCOPED_TRACE(i);
        const TDrawRect& f = *doc->AutoFrames[i];
        // The barcode's rectangle is not compared with its paper area, so this test promises
        // nothing about where it lies.
        if (f.GetKind() != dkBarcode) {
            EXPECT_EQ(f.GetLayoutRect(), paper.AutoAreas[i]);
        }
        if (auto* m = dynamic_cast<const TMetaRect*>(&f)) {
            EXPECT_EQ(U8(FaceName(m->Font())), "ＭＳ 明朝");
            EXPECT_EQ(m->Font().charset, kShiftJisCharset);
            EXPECT_EQ(m->Horizontal(), 1);
        }
    }
    // The argument picks the set: false is the auto set's barcode, true the manual set's.
    EXPECT_EQ(doc->Barcode(false)->Horizontal(), 1);
    // Index 20 is the last manual frame. It has its paper area although the auto set is active, so
    // a new layout also places frames of the inactive set.
    EXPECT_EQ(doc->ManualFrames[20]->GetLayoutRect(), paper.ManualAreas[20]);
    auto* name = doc->AutoFrame<TNameRect>(2);
    EXPECT_EQ(name->SizeStep, 3);
    // The settings hold the ratios as steps 3, 4 and 5, while the frame reports fractions. The
    // three pairs fit (10 - step) / 10, so step 3 is 0.7, step 4 is 0.6 and step 5 is 0.5.
    EXPECT_DOUBLE_EQ(name->CorpRatio(), 0.7);
    EXPECT_DOUBLE_EQ(name->DptmntRatio(), 0.6);
    EXPECT_DOUBLE_EQ(name->PostRatio(), 0.5);
    EXPECT_EQ(U8(doc->Caption), "宛名印刷 - 新規");
    EXPECT_TRUE(doc->SenderChecked);
}

TEST_F(PrintContext, LabelFramesTakeTheEditorsDirection) {
    auto doc = std::make_unique<PrintDocument>(EditorKind::Label);
    doc->SetLabelMode(kLabelModeLabel);
    doc->CreateFixedFrames();
    doc->PaperFormat = Paper(pkLabel, 701, 423, 3, 8, "", 0);
    // The paper says direction 0 and the document 1, so the checks below show which one wins. The
    // value must be set before InitNewLayout, which is why NewDocument is not used here.
    doc->Horizontal = 1;
    doc->DisplaySides = 1;
    doc->InitNewLayout();
    EXPECT_EQ(doc->AutoFrame<TAddressRect>(1)->Horizontal(), 1);
    EXPECT_EQ(doc->Barcode(true)->Horizontal(), 1);
    EXPECT_EQ(U8(doc->Caption), "ラベル印刷 - 新規");
}

TEST_F(PrintContext, APaperPictureThatCannotBeLoadedIsReportedAndLeftOut) {
    // The box opens inside NewDocument, so its answer has to be queued beforehand.
    boxes.QueueAnswer(IDOK);
    const TPaperFormat paper = ShippedPaper(pkPostcard, "通常はがき", 0);  // its picture is not in this folder
    const auto doc = NewDocument(EditorKind::Address, paper);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_TRUE(boxes.TextIs(0, "用紙の画像が読み込めませんでした  "));
    EXPECT_TRUE(boxes.FlagsAre(0, MB_OK | MB_ICONINFORMATION));
    EXPECT_FALSE(doc->PaperImage);
    EXPECT_FALSE(doc->PaperScreenImage);
    // A missing picture does not stop the layout: after the message the document is ready and has
    // its six frames listed.
    EXPECT_TRUE(doc->LayoutReady);
    EXPECT_EQ(doc->ZOrderList.size(), 6u);
    // The paper names a picture: its postal marks are printed on it, not by the layout.
    EXPECT_EQ(doc->DataFormSetting.PosMark(), 0);
}

TEST_F(PrintContext, APaperPictureOutsideThePictureFolderIsNotRead) {
    // The file really exists where "../Secret.bmp" leads from Common/Format. The missing image
    // below therefore comes from the refused path and not from an absent file.
    folder.WriteFile("Common/Secret.bmp", WriteBmp(Dib::Make(4, 4, 24)));
    boxes.QueueAnswer(IDOK);
    const auto doc = NewDocument(EditorKind::Address, Paper(pkPostcard, 1000, 1480, 9, 21, "../Secret.bmp"));
    EXPECT_FALSE(doc->PaperImage);
    EXPECT_EQ(boxes.Count(), 1u);
}

TEST_F(PrintContext, APaperPictureIsLoadedWithItsWorkBitmap) {
    folder.WriteFile("Common/Format/Hagaki.bmp", WriteBmp(Dib::Make(8, 12, 24)));
    const auto doc = NewDocument(EditorKind::Address, Paper(pkPostcard, 1000, 1480, 9, 21, "Hagaki.bmp"));
    ASSERT_TRUE(doc->PaperImage);
    EXPECT_EQ(doc->PaperImage->width, 8);
    EXPECT_TRUE(doc->PaperScreenImage);
    // A new document without picture drops both.
    doc->PaperFormat = Paper(pkPostcard, 1000, 1480, 9, 21);
    // ClearLayout leaves PaperFormat alone, so InitNewLayout works from the paper without a
    // picture assigned just above.
    doc->ClearLayout();
    doc->InitNewLayout();
    EXPECT_FALSE(doc->PaperImage);
    EXPECT_FALSE(doc->PaperScreenImage);
}

TEST_F(PrintContext, NewDesignSizesItsBackground) {
    const auto doc = NewDocument(EditorKind::Design, Paper(pkPostcard, 1000, 1480, 0, 0));
    // PaperSize is in paper units, whereas Area is in pixels like PrintableRect.
    EXPECT_EQ(doc->BackImage->PaperSize(), (TPoint{1000, 1480}));
    EXPECT_EQ(doc->BackImage->Area(), doc->PrintableRect);
    EXPECT_EQ(U8(doc->Caption), "文面印刷 - 新規");
    EXPECT_TRUE(doc->ZOrderList.empty());
}

// ---- emptying ----

TEST_F(PrintContext, ClearLayoutOnAnAddressLayout) {
    auto doc = NewDocument(EditorKind::Address, Paper(pkPostcard, 1000, 1480, 9, 21));
    doc->PaperId = 7;
    doc->FileName = "/tmp/x.gpl";
    doc->ManualFrames[4]->SetVisible(0);  // company line not printed
    // These are the two contact lines of the auto set. Clearing hides them and empties caption and
    // text, while the contact lines of the manual set end up visible.
    for (std::size_t i : {7u, 8u}) {
        auto* item = doc->AutoFrame<TAdditionRect>(i);
        item->SetVisible(1);
        item->SetCaption(u"TEL");
        item->SetText(u"03-1234-5678");
    }
    doc->ManualFrame<TAdditionRect>(17)->SetText(u"03-1234-5678");
    doc->Barcode(false)->SetVisible(1);
    doc->Barcode(true)->SetVisible(1);
    doc->WordList.push_back(std::make_unique<TWordRect>());
    // The z-order and the selection hold plain pointers to a word frame that WordList owns.
    // ClearLayout has to empty the three together, or the pointers would outlive the frame.
    doc->ZOrderList.insert(doc->ZOrderList.begin(), doc->WordList[0].get());
    doc->Selection = {doc->WordList[0].get()};
    doc->SelectionIndex = 0;
    doc->DataFormSetting.SetVertNumeral(1);
    // Changing the settings does not reach the frames until this call passes them on. The test can
    // then check that clearing resets the settings as well as the values held in the frames.
    doc->ApplyDataFormToFrames();
    doc->UndoHistory.Add(std::make_unique<TUndoDatas>(0));
    doc->ViewRectList.push_back({"x", doc->AutoFrames[0].get()});
    int actionsUpdated = 0;
    doc->Hooks.updateObjectActions = [&](PrintDocument&) { ++actionsUpdated; };

    doc->ClearLayout();

    for (const auto& f : doc->ManualFrames)
        if (f->GetKind() != dkBarcode) {
            EXPECT_EQ(f->Visible(), 1);
        }
    for (std::size_t i : {7u, 8u}) {
        const auto* item = doc->AutoFrame<TAdditionRect>(i);
        EXPECT_EQ(item->Visible(), 0);
        EXPECT_EQ(item->Caption(), u"");
        EXPECT_EQ(item->Text(), u"");
    }
    EXPECT_EQ(doc->ManualFrame<TAdditionRect>(17)->Text(), u"");
    // On an address layout the manual contact line keeps its item code, since the code belongs to
    // the frame's fixed place. Label items lose theirs, as the next test shows.
    EXPECT_EQ(doc->ManualFrame<TAdditionRect>(17)->ItemCode, 19);
    for (bool manual : {false, true}) {
        EXPECT_EQ(doc->Barcode(manual)->Visible(), 0);
        EXPECT_TRUE(doc->Barcode(manual)->Bitmap().IsEmpty());
    }
    EXPECT_EQ(doc->DataFormSetting, TDataFormSetting());
    EXPECT_EQ(doc->AutoFrame<TAddressRect>(1)->VertNumeral(), 0);
    // Index 12 is the third sender address line, so the check covers the sender side and the
    // manual set too.
    EXPECT_EQ(doc->ManualFrame<TAddressRect>(12)->VertNumeral(), 0);
    EXPECT_TRUE(doc->WordList.empty());
    EXPECT_TRUE(doc->ZOrderList.empty());
    EXPECT_TRUE(doc->Selection.empty());
    EXPECT_EQ(doc->SelectionIndex, -1);
    EXPECT_EQ(doc->Zoom, 0);
    EXPECT_EQ(doc->UndoHistory.GetCount(), 0);
    // The view list is not left empty: its single entry afterwards is the one captioned なし.
    ASSERT_EQ(doc->ViewRectList.size(), 1u);
    EXPECT_EQ(U8(doc->ViewRectList[0].caption), "なし");
    EXPECT_EQ(actionsUpdated, 1);
    // Clearing empties the content but keeps what identifies the document: paper number, file name
    // and paper record.
    EXPECT_EQ(doc->PaperId, 7);
    EXPECT_EQ(doc->FileName, "/tmp/x.gpl");
    EXPECT_EQ(doc->PaperFormat.AutoAreaCount, 9);
}

TEST_F(PrintContext, ClearLayoutOnLabelsAndDesigns) {
    auto label = NewDocument(EditorKind::Label, Paper(pkLabel, 701, 423, 3, 8));
    auto* item = label->ManualFrame<TAdditionRect>(9);
    item->ItemCode = 3;
    item->SetVisible(1);
    item->SetText(u"x");
    label->Barcode(true)->SetVisible(1);
    label->ClearLayout();
    // The pointer taken before ClearLayout is still used here, because fixed frames are reset in
    // place and not made anew.
    EXPECT_EQ(item->ItemCode, 0);
    EXPECT_EQ(item->Visible(), 0);
    EXPECT_EQ(item->Text(), u"");
    EXPECT_EQ(label->Barcode(true)->Visible(), 0);

    auto design = NewDocument(EditorKind::Design, Paper(pkPostcard, 1000, 1480, 0, 0));
    design->SenderBlock = std::make_unique<TSenderRect>();
    design->DataFormSetting.SetSendNameSize(5);
    design->ApplyDataFormToFrames();  // the block's name and company items take the sender name step
    EXPECT_EQ(design->SenderBlock->DetailPost().SizeStep, 5);
    EXPECT_EQ(design->SenderBlock->CompactName().SizeStep, 5);
    design->BackImage->SetKind(4);
    design->FigureList.push_back(std::make_unique<TFigureRect>());
    design->ClearLayout();
    // The sender block is removed altogether, while the background object stays and only has its
    // kind set back to 0.
    EXPECT_FALSE(design->SenderBlock);
    EXPECT_EQ(design->BackImage->Kind(), 0);
    EXPECT_TRUE(design->FigureList.empty());
    TDataFormSetting expected;
    // Cleared design settings differ from the defaults in this one value, the sender postal mark.
    // An address layout returns to the plain defaults.
    expected.SetSendPosMark(1);
    EXPECT_EQ(design->DataFormSetting, expected);
}

// ---- switching sets ----

TEST_F(PrintContext, SwitchingSetsCarriesTheBarcodeAndPlacesOnlyInADocument) {
    auto doc = NewDocument(EditorKind::Address, Paper(pkPostcard, 1000, 1480, 9, 21));
    doc->Barcode(false)->SetSizeIndex(2);
    doc->Barcode(false)->SetVisible(1);
    // The two barcodes start with different visibility, so the value found after the switch must
    // have been copied from the auto set.
    doc->Barcode(true)->SetVisible(0);
    std::vector<FrameRefs> placed;
    // The hook receives the frames of the set being left, which a caller can compare with the new
    // set in FixedFrames.
    doc->Hooks.placeFixedFrames = [&](PrintDocument&, const FrameRefs& old) { placed.push_back(old); };

    doc->SetManualLayout(1);
    EXPECT_EQ(doc->ManualLayout, 1);
    ASSERT_EQ(doc->FixedFrames.size(), 21u);
    EXPECT_EQ(doc->FixedFrames[20], doc->ManualFrames[20].get());
    EXPECT_EQ(doc->Barcode(true)->SizeIndex(), 2);
    EXPECT_EQ(doc->Barcode(true)->Visible(), 1);
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(placed[0].size(), 9u);  // the auto set was left

    doc->Loading = true;
    doc->SetManualLayout(0);
    EXPECT_EQ(placed.size(), 1u);  // not while loading
    // Loading suppresses only the hook; the active set itself still changes back to the nine auto
    // frames.
    EXPECT_EQ(doc->FixedFrames.size(), 9u);
}

TEST_F(PrintContext, SwitchingLabelSetsCarriesTheAdditionalItems) {
    auto doc = NewDocument(EditorKind::Label, Paper(pkLabel, 701, 423, 3, 8));
    // Additional items start at index 3 in the auto set and at 8 in the manual one, so item 2 is
    // frame 4 here and frame 9 after the switch.
    auto* item = doc->AutoFrame<TAdditionRect>(4);  // additional item 2 of the auto set
    item->ItemCode = 7;
    item->SetVisible(1);
    item->SetText(u"https://example.jp");
    doc->SetManualLayout(1);
    const auto* moved = doc->ManualFrame<TAdditionRect>(9);
    EXPECT_EQ(moved->ItemCode, 7);
    EXPECT_EQ(moved->Visible(), 1);
    EXPECT_EQ(moved->Text(), u"https://example.jp");
}

// ---- state ----

TEST_F(PrintContext, NoDocumentDocumentAndPreview) {
    PrintDocument doc(EditorKind::Label);
    doc.SetLabelMode(kLabelModeCard);
    doc.CreateFixedFrames();
    EXPECT_EQ(doc.State(), DocumentState::NoDocument);
    doc.PaperFormat = Paper(pkCard, 910, 550, 3, 8);
    doc.DisplaySides = 1;
    doc.InitNewLayout();
    EXPECT_EQ(doc.State(), DocumentState::Document);
    EXPECT_EQ(U8(doc.Caption), "名刺印刷 - 新規");
    EXPECT_TRUE(doc.FileCommandsEnabled());
    // A preview takes precedence over an open document: the layout is still there, but the state
    // becomes Preview and the file commands are disabled.
    doc.PreviewMetafile = std::make_unique<TMetafileEx>(10, 10);
    EXPECT_EQ(doc.State(), DocumentState::Preview);
    EXPECT_FALSE(doc.FileCommandsEnabled());
    // Called while the preview metafile is still set, so closing has to end the preview as well as
    // the layout to reach NoDocument.
    doc.CloseDocument();
    EXPECT_EQ(doc.State(), DocumentState::NoDocument);
    EXPECT_FALSE(doc.LayoutReady);
    EXPECT_EQ(U8(doc.Caption), "名刺印刷");
}

TEST(PaperRules, DisplaySidesOfAnAddressPaper) {
    struct Row {
        std::uint8_t kind;
        int autoCount;
        bool senderSide;
        std::uint8_t sides;
    };
    // For postcards the border lies between four and five auto areas, as index 4 is the first
    // sender frame: with five areas both sides fit on one paper, even when senderSide is true. An
    // envelope ignores the count of nine and follows senderSide.
    for (const Row& r : {Row{pkPostcard, 9, false, 0}, Row{pkPostcard, 5, true, 0}, Row{pkPostcard, 4, false, 1},
                         Row{pkEnvelope, 9, false, 1}, Row{pkEnvelope, 9, true, 2}}) {
        TPaperFormat p{};
        p.Kind = r.kind;
        p.AutoAreaCount = r.autoCount;
        EXPECT_EQ(AddressDisplaySides(p, r.senderSide), r.sides) << int(r.kind) << " " << r.autoCount;
    }
}

TEST(Rounding, HalfAwayAndHalfEven) {
    struct Row {
        long double x;
        std::int64_t away, even;
    };
    // The two functions differ only on exact halves whose neighbour away from zero is odd: 2.5
    // gives 3 or 2, and -0.5 gives -1 or 0. For 3.5 both give 4, and 1.5000001 is already past the
    // half, so both give 2.
    for (const Row& r : {Row{2.5L, 3, 2}, Row{3.5L, 4, 4}, Row{-2.5L, -3, -2}, Row{-3.5L, -4, -4}, Row{0.4999L, 0, 0},
                         Row{1.5000001L, 2, 2}, Row{-0.5L, -1, 0}, Row{377.95L, 378, 378}}) {
        EXPECT_EQ(RoundHalfAway(r.x), r.away) << double(r.x);
        EXPECT_EQ(RoundHalfEven(r.x), r.even) << double(r.x);
    }
}

// ---- a new postcard, filled and drawn ----

TEST_F(PrintContext, NewPostcardDrawsTheAddresseeFramesWhereThePaperPutsThem) {
    ScriptedAddressList list;
    list.recNos = {11, 12};
    // The second entry is the selected one, so the fill has to end at record 12. Row 11 holds
    // nothing but its number, and a wrong choice would leave the frames without text.
    list.selected = {false, true};
    ScriptedTable adrs;
    adrs.rows = {{{"RecNo", "11"}}, {{"RecNo", "12"}, {"Pos", "1000013"}, {"Adrs1", text::Sjis("東京都千代田区霞が関")},
                                     {"NameKanji", text::Sjis("山田 太郎")}}};
    PrintDocument doc(EditorKind::Address);
    // What the address fill does with the list's first selected row, in short.
    doc.Hooks.fillFrames = [&](PrintDocument& d) {
        // A failed fatal assertion leaves only the hook; the test itself continues and then fails
        // on the checks after the layout.
        ASSERT_TRUE(adrs.Open());
        ASSERT_TRUE(adrs.LocateRecNo(list.GetRecNo(list.GetSelectedIndex())));
        d.AutoFrame<TPosRect>(0)->SetPosText(cp932::ToWide(adrs.Text("Pos")));
        d.AutoFrame<TAddressRect>(1)->SetLine(0, cp932::ToWide(adrs.Text("Adrs1")));
        d.AutoFrame<TNameRect>(2)->SetName(cp932::ToWide(adrs.Text("NameKanji")));
        adrs.Close();
    };
    G().gExePath = BinDir().string();
    const TPaperFormat paper = ShippedPaper(pkPostcard, "通常はがき", 0);
    doc.PaperFormat = paper;
    doc.DisplaySides = AddressDisplaySides(paper, false);
    doc.Loading = true;
    doc.SetManualLayout(0);
    doc.Loading = false;
    ASSERT_TRUE(doc.InitNewLayout());
    EXPECT_TRUE(LogHas(adrs.log, "LocateRecNo 12"));

    // Drawn back to front on the recording backend, each frame's text starts in its paper
    // area.
    ASSERT_EQ(doc.ZOrderList.size(), 6u);
    // The list is frontmost first, so the loop goes from 5 down to 0. Testing before decrementing
    // keeps the unsigned index from wrapping below zero.
    for (std::size_t i = doc.ZOrderList.size(); i-- > 0;) {
        TDrawRect* frame = doc.ZOrderList[i];
        DisplayList page(QSize(doc.PaperPixelWidth, doc.PaperPixelHeight));
        TCanvas canvas(page, metrics, {96, 96});
        // At zoom 1 and offset 0, 0 the recorded positions can be compared with the paper areas
        // without conversion.
        frame->SetZoom(1.0);
        frame->DrawScreen(canvas, 0, 0);
        // List positions 3 to 5 are auto frames 4 to 6, so from here on i no longer matches an
        // area index. The early continue keeps the lookup below to positions where both agree.
        if (i >= 3) {
            EXPECT_TRUE(page.Cells().empty()) << i;  // the sender frames are not filled here
            continue;
        }
        const TRect& area = paper.AutoAreas[i];
        EXPECT_EQ(frame, doc.AutoFrames[i].get());
        const std::vector<TextCell> cells = page.Cells();
        // Without this check an undrawn frame would pass, because the loop over its cells would
        // not run at all.
        ASSERT_FALSE(cells.empty()) << i;
        // Only the top left corner of a cell has to lie in the area; a cell may reach beyond its
        // right or bottom edge.
        for (const TextCell& c : cells)
            EXPECT_TRUE(QRect(area.Left, area.Top, area.Width(), area.Height()).contains(c.box.topLeft()))
                << i << " " << c.box.x() << "," << c.box.y() << " " << c.box.width() << "x" << c.box.height();
    }
    EXPECT_EQ(doc.AutoFrame<TPosRect>(0)->PosText(), u"1000013");
    EXPECT_TRUE(doc.PaperImage);
    EXPECT_EQ(boxes.Count(), 0u);
}

}  // namespace
