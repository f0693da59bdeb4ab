// Address-book entries in the layout frames: the text rules on a document's frame set, the label
// editor's additional items, and the editor side (which entry, notifications, navigation, the
// entry command, window switching) over the table and list-window doubles.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QString>

#include "editors/AddressFill.h"
#include "editors/AddressFillWindow.h"
#include "editors/testing/EditorDoubles.h"
#include "tests/editors/EditorWindowFixture.h"
#include "editors/LayoutForm.h"
#include "printmodel/MetaRect.h"
#include "editors/document/PrintDocument.h"
#include "platform/draw/PrinterMetrics.h"
#include "platform/QtText.h"
#include "platform/testing/ScriptedMessageBox.h"
#include "printdialogs/SenderData.h"
#include "app/settings/Settings.h"
#include "platform/text/SjisLiteral.h"
#include "platform/testing/TempDir.h"
#include "platform/draw/TextMetrics.h"

namespace {

using namespace qv;

// Frames hold UTF-16 while the expected texts are UTF-8 literals, so each frame text passes
// through here before it is compared.
std::string U8(const std::u16string& s) { return QString::fromStdU16String(s).toStdString(); }
// Settings and table fields are Shift-JIS bytes; a plain UTF-8 literal with Japanese text in it
// must not be stored in them directly.
std::string S(const char* utf8) { return text::Sjis(utf8); }

using Row = ScriptedTable::Row;

Row Entry(std::initializer_list<std::pair<const char*, const char*>> fields) { return ScriptedTable::FromUtf8(fields); }

// Runs the text rules alone, without a list window or a selection: Run reads one row, fills the
// document's active frame set and hands the set back for Line, Honor and Joints to read.
struct Fill : ::testing::Test {
    Fill() {
        doc.PaperFormat.AutoAreaCount = 9;
        // The three defaults differ so that a result shows which one was taken: 様 for a named
        // person, 御中 for a company or department, 殿 for a post.
        doc.DataFormSetting.SetDefHonor(S("様"));
        doc.DataFormSetting.SetCorpHonor(S("御中"));
        doc.DataFormSetting.SetPostHonor(S("殿"));
        HideBarcodes();
    }
    void HideBarcodes() {
        // Goes through both frame sets, automatic and manual; Barcode may return null for a set,
        // hence the check.
        for (bool manual : {false, true})
            if (TBarcodeRect* b = doc.Barcode(manual)) b->SetVisible(0);
    }
    // Fills the active set with one entry.
    FrameSet Run(const Row& row) {
        // The table stands on its first row before ReadAddressEntry reads it. Rules are taken from
        // the document anew on each call, so a setting changed between two runs takes effect in
        // the second. The returned set points at the document's own frames, so a later Run
        // overwrites what an earlier result shows.
        ScriptedTable table;
        table.rows = {row};
        table.First();
        FillRules rules = DocumentDataFill(doc, {}).Rules();
        rules.today = QDate(2026, 4, 1);
        rules.telHyphen = [](std::string_view tel) {
            return tel == "0312345678" ? std::string("03-1234-5678") : std::string(tel);
        };
        const FrameSet frames = AddresseeFrames(doc);
        // The table-driven tests reuse one document, so texts of the previous case have to go
        // before the next entry is filled in.
        frames.Clear();
        FillAddressee(ReadAddressEntry(table), rules, frames);
        return frames;
    }
    std::string Line(const FrameSet& f) const { return U8(f.name->Name()); }
    std::string Honor(const FrameSet& f) const { return U8(f.name->Honor()); }
    // Writes each joint as [name|honorific] in frame order, for example "[ 花子|様]"; the space
    // before 花子 belongs to the stored name and marks a joint printed without a family name.
    std::string Joints(const FrameSet& f) const {
        std::string out;
        for (int i = 0; i < f.name->GetJointCount(); ++i)
            out += "[" + U8(f.name->GetJointName(i)) + "|" + U8(f.name->GetJointHonor(i)) + "]";
        return out;
    }

    // Declared before doc, so the scripted boxes are in place while the document is built and
    // until it is destroyed.
    ScriptedMessageBox boxes;
    PrintDocument doc{EditorKind::Address};
};

using AddressFillWindow = editortest::EditorWindowContext;

// Mark 1 puts 〒 in front and a hyphen after the third digit, 2 the hyphen alone, 0 neither. A code
// of three digits gets no hyphen, and an empty one stays empty even with mark 1, so no lone 〒 is
// printed.
TEST(AddressFillText, PostalCodeMarks) {
    struct Case {
        const char* pos;
        int mark;
        const char* out;
    };
    const Case cases[] = {
        {"1234567", 1, "〒１２３-４５６７"}, {"1234567", 2, "１２３-４５６７"}, {"1234567", 0, "１２３４５６７"},
        {"123", 1, "〒１２３"},             {"123", 2, "１２３"},           {"", 1, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(U8(PostalCodeText(c.pos, c.mark)), c.out) << c.pos << " " << c.mark;
}

// The last case goes through several steps: 東京都港区10-2 loses its prefecture, 10 becomes 一〇 digit by
// digit, and the hyphen becomes the vertical ー. With both connectNo and vertical set, の wins,
// since no hyphen is left for the vertical form to replace.
TEST(AddressFillText, AddressLineConversionsInOrder) {
    struct Case {
        const char* line;
        bool hide, numerals, connectNo, vertical;
        const char* out;
    };
    const Case cases[] = {
        {"東京都港区1-2-3", false, false, true, false, "東京都港区１の２の３"},
        {"港区1-2-3", false, false, false, true, "港区１ー２ー３"},
        {"港区1-2-3", false, false, false, false, "港区１－２－３"},
        {"港区1-2-3", false, false, true, true, "港区１の２の３"},
        {"東京都港区10-2", true, true, false, true, "港区一〇ー二"},
    };
    for (const Case& c : cases) {
        TDataFormSetting f;
        f.SetHideTdfkn(c.hide);
        f.SetChineseNumeral(c.numerals);
        f.SetConnectNo(c.connectNo);
        EXPECT_EQ(U8(AddressLineText(S(c.line), f, c.vertical)), c.out) << c.line;
    }
}

TEST_F(Fill, AutoSetPostalCodeAddressAndName) {
    doc.DataFormSetting.SetPosMark(1);
    const FrameSet f = Run(Entry({{"Pos", "1000005"}, {"Tdfkn", "東京都"}, {"Adrs1", "千代田区丸の内2-7"},
                                  {"Adrs2", "東京ビル21F"}, {"NameKanji", "山田　太郎"}, {"PrivCorp", "1"},
                                  {"JointPrint", "1"}, {"Sender", "7"}}));
    EXPECT_EQ(U8(f.pos->PosText()), "〒１００-０００５");
    EXPECT_EQ(U8(f.address[0]->GetLine(0)), "東京都千代田区丸の内２ー７");
    EXPECT_EQ(U8(f.address[0]->GetLine(1)), "東京ビル２１Ｆ");
    EXPECT_EQ(Line(f), "山田 太郎");
    EXPECT_EQ(Honor(f), "様");
    EXPECT_EQ(f.name->NameType(), kNamePrivate);
}

// What the entry editor stores of "−" and "〜" as Mozc types them (and the five other characters
// JIS X 0208 spells apart from CP932) prints as the CP932 character, where "？" once stood.
TEST_F(Fill, JisSpellingsTypedIntoAnEntryPrintAsTheirCp932Characters) {
    struct Case {
        const char* typed;
        const char* cp932;  // the same character as CP932 spells it
    };
    const Case cases[] = {
        {"−", "－"}, {"〜", "～"}, {"‖", "∥"}, {"—", "―"}, {"¢", "￠"}, {"£", "￡"}, {"¬", "￢"},
    };
    // Returns both address lines joined with "|", so the checks do not depend on which line the
    // text lands in. The row is built by hand because adrs2 is already CP932, whereas Entry takes
    // UTF-8.
    auto printed = [&](const std::string& adrs2) {
        Row row;
        row["Adrs2"] = adrs2;
        const FrameSet f = Run(row);
        std::string lines;
        for (int i = 0; i < 2; ++i) lines += U8(f.address[0]->GetLine(i)) + "|";
        return lines;
    };
    for (const Case& c : cases) {
        // as the entry editor stores what was typed
        const std::string typed = printed(ToCp932(QString::fromUtf8("ビル1") + QString::fromUtf8(c.typed) + QStringLiteral("2")));
        // Both sides go through the same filling, so the width conversion of ビル1 and 2 cancels out
        // and the typed character alone can make a difference.
        EXPECT_EQ(typed, printed(S("ビル1") + S(c.cp932) + "2")) << c.typed;
        EXPECT_EQ(typed.find("？"), std::string::npos) << c.typed << " " << typed;
        // Two empty results would be equal and free of "？" as well; this check makes sure that
        // something was printed.
        EXPECT_NE(typed.find("ビル"), std::string::npos) << c.typed << " " << typed;
    }
}

// Private persons: the joint owner, the joint entries, their families and honorifics.
TEST_F(Fill, PrivatePersonJoints) {
    // JointOwner n puts joint n on the name line, and the entry's own name then joins the others
    // if JointPrint is 1. Without an owner or a printed own name, the first printed joint moves
    // up. A joint without a family name takes the entry's; one of the same family as the name line
    // is kept as a space and the given name, one of another family in full. So owner 2, 山田 次郎,
    // leaves 山田 太郎 as "[ 太郎|先生]".
    struct Case {
        const char* what;
        Row row;
        const char *line, *honor, *joints;
    };
    const Case cases[] = {
        {"joint 1 with a given name only",
         Entry({{"NameKanji", "山田 太郎"}, {"JointPrint", "1"}, {"Joint1", "花子"}, {"JointPrint1", "1"}}), "山田 太郎",
         "様", "[ 花子|様]"},
        {"joint owner 2 of the same family",
         Entry({{"NameKanji", "山田 太郎"}, {"Honor", "先生"}, {"JointPrint", "1"}, {"JointOwner", "2"},
                {"Joint2", "山田 次郎"}, {"JointHonor2", "殿"}}),
         "山田 次郎", "殿", "[ 太郎|先生]"},
        {"joint owner without honorific takes the default",
         Entry({{"NameKanji", "山田 太郎"}, {"JointOwner", "2"}, {"Joint2", "次郎"}}), "山田 次郎", "様", ""},
        {"joint owner of another family",
         Entry({{"NameKanji", "山田 太郎"}, {"JointPrint", "1"}, {"JointOwner", "1"}, {"Joint1", "佐藤 花子"}}),
         "佐藤 花子", "様", "[山田 太郎|様]"},
        {"own name not printed and no printed joint",
         Entry({{"NameKanji", "山田 太郎"}, {"Joint1", "花子"}}), "", "", ""},
        {"first printed joint becomes the name line",
         Entry({{"NameKanji", "山田 太郎"}, {"Joint1", "花子"}, {"JointPrint1", "1"}, {"Joint2", "次郎"},
                {"JointPrint2", "1"}}),
         "山田 花子", "様", "[ 次郎|様]"},
        {"printed joint of another family keeps its full name",
         Entry({{"NameKanji", "山田 太郎"}, {"JointPrint", "1"}, {"Joint3", "佐藤 花子"}, {"JointPrint3", "1"}}),
         "山田 太郎", "様", "[佐藤 花子|様]"},
        {"joint owner's honorific as stored, the others' in full width",
         Entry({{"NameKanji", "山田 太郎"}, {"JointOwner", "1"}, {"Joint1", "一郎"}, {"JointHonor1", "ｸﾝ"},
                {"Joint2", "二郎"}, {"JointPrint2", "1"}, {"JointHonor2", "ｸﾝ"}}),
         "山田 一郎", "ｸﾝ", "[ 二郎|クン]"},
    };
    for (const Case& c : cases) {
        Row row = c.row;
        // Added to a copy of each row here, so that the cases need not name it; 1 marks a private
        // person and 0, in the tests below, a company.
        row["PrivCorp"] = "1";
        const FrameSet f = Run(row);
        EXPECT_EQ(Line(f), c.line) << c.what;
        EXPECT_EQ(Honor(f), c.honor) << c.what;
        EXPECT_EQ(Joints(f), c.joints) << c.what;
    }
}

TEST_F(Fill, CompaniesInTheAutoSet) {
    // The name line takes the first there is of name, post, department and company, and the
    // honorific goes with it: 様, 殿, 御中, 御中. IgnoreName skips the name. What moves up to the name
    // line is emptied in its own place, so 部長 on the line leaves the post item "" and is not
    // printed twice.
    struct Case {
        const char* what;
        Row row;
        bool card;
        const char *line, *honor, *corp, *dptmnt, *post;
    };
    const Case cases[] = {
        {"name with its honorific",
         Entry({{"NameKanji", "鈴木 一郎"}, {"CorpKanji", "テスト商事"}, {"Dptmnt", "営業部"}, {"Post", "部長"}}),
         false, "鈴木 一郎", "様", "テスト商事", "営業部", "部長"},
        {"ignore name: the post with the post honorific",
         Entry({{"NameKanji", "鈴木 一郎"}, {"IgnoreName", "1"}, {"CorpKanji", "テスト商事"}, {"Dptmnt", "営業部"},
                {"Post", "部長"}}),
         false, "部長", "殿", "テスト商事", "営業部", ""},
        {"no name: the department with the company honorific",
         Entry({{"CorpKanji", "テスト商事"}, {"Dptmnt", "営業部"}}), false, "営業部", "御中", "テスト商事", "", ""},
        {"no name, no post or department: the company",
         Entry({{"CorpKanji", "テスト商事"}}), false, "テスト商事", "御中", "", "", ""},
        {"nothing at all", Entry({}), false, "", "", "", "", ""},
        {"business card: no honorific",
         Entry({{"NameKanji", "鈴木 一郎"}, {"Honor", "様"}, {"IgnoreName", "1"}, {"Post", "部長"}}), true, "部長", "",
         "", "", ""},
    };
    for (const Case& c : cases) {
        // Kind 3 is the business card, which drops even an honorific stored in the entry. The
        // value is set in both directions because the document is shared by the cases.
        doc.PaperFormat.Kind = c.card ? 3 : 0;
        Row row = c.row;
        row["PrivCorp"] = "0";
        const FrameSet f = Run(row);
        EXPECT_EQ(f.name->NameType(), kNameCompany) << c.what;
        EXPECT_EQ(Line(f), c.line) << c.what;
        EXPECT_EQ(Honor(f), c.honor) << c.what;
        EXPECT_EQ(U8(f.name->CorpName()), c.corp) << c.what;
        // Item 1 of the name block holds the department and item 2 the post.
        EXPECT_EQ(U8(f.name->GetCorpItem(1)), c.dptmnt) << c.what;
        EXPECT_EQ(U8(f.name->GetCorpItem(2)), c.post) << c.what;
    }
}

TEST_F(Fill, CompaniesInTheManualSetMoveTheHonorific) {
    // The constructor hid the barcodes before the manual set was chosen, so they are hidden again
    // once it is active.
    doc.SetManualLayout(1);
    HideBarcodes();
    // Holds the same frames that Run fills later, so visibility set through probe is what the
    // rules see. Clear and the filling have to leave that visibility alone for the cases to work.
    const FrameSet probe = AddresseeFrames(doc);
    // In the manual set the company, department and post have frames and honorifics of their own.
    // The honorific sits on the name if that is printed, else on the post with 殿, else on the
    // department with 御中; with the name ignored and neither post nor department in the entry, the
    // company gets 御中. At most one frame carries it.
    struct Case {
        const char* what;
        bool namePrinted, postPrinted, card;
        Row row;
        const char *line, *honor, *corpHonor, *dptmntHonor, *postHonor;
    };
    const Row full = Entry({{"NameKanji", "鈴木 一郎"}, {"CorpKanji", "テスト商事"}, {"Dptmnt", "営業部"}, {"Post", "部長"}});
    const Case cases[] = {
        {"name printed", true, true, false, full, "鈴木 一郎", "様", "", "", ""},
        {"name not printed: on the post", false, true, false, full, "", "", "", "", "殿"},
        {"post not printed: on the department", false, false, false, full, "", "", "", "御中", ""},
        {"ignore name", true, true, false,
         Entry({{"NameKanji", "鈴木 一郎"}, {"IgnoreName", "1"}, {"CorpKanji", "テスト商事"}}), "", "", "御中", "", ""},
        {"business card", false, true, true, full, "", "", "", "", ""},
    };
    for (const Case& c : cases) {
        probe.name->SetVisible(c.namePrinted);
        probe.post->SetVisible(c.postPrinted);
        doc.PaperFormat.Kind = c.card ? 3 : 0;
        Row row = c.row;
        row["PrivCorp"] = "0";
        const FrameSet f = Run(row);
        ASSERT_TRUE(f.manual);
        // The text of a hidden name frame is not compared, but its honorific is: it has to be
        // empty once the honorific has moved to another frame.
        if (c.namePrinted) {
            EXPECT_EQ(Line(f), c.line) << c.what;
        }
        EXPECT_EQ(Honor(f), c.honor) << c.what;
        EXPECT_EQ(U8(f.corp->Honor()), c.corpHonor) << c.what;
        EXPECT_EQ(U8(f.dptmnt->Honor()), c.dptmntHonor) << c.what;
        EXPECT_EQ(U8(f.post->Honor()), c.postHonor) << c.what;
    }
}

TEST_F(Fill, LegalFormsNumeralsAndVerticalDashesOnTheNameBlock) {
    // Corp omit 1 shortens 株式会社 to （株）, in full width on the name line but in half width in the
    // company name; 2 spells the short form out again.
    doc.DataFormSetting.SetCorpOmit(1);
    doc.DataFormSetting.SetChineseNumeral(1);
    const FrameSet f = Run(Entry({{"PrivCorp", "0"}, {"NameKanji", "株式会社山田 3-1"}, {"CorpKanji", "株式会社山田"},
                                  {"Dptmnt", "第2課"}}));
    // These checks come before the second Run, which writes into the same frames. Chinese numerals
    // reach the name line and the department alike: 3-1 becomes 三ー一 and 第2課 becomes 第二課.
    EXPECT_EQ(Line(f), "（株）山田 三ー一");
    EXPECT_EQ(U8(f.name->CorpName()), "(株)山田");
    EXPECT_EQ(U8(f.name->GetCorpItem(1)), "第二課");

    doc.DataFormSetting.SetCorpOmit(2);
    doc.DataFormSetting.SetChineseNumeral(0);
    doc.PaperFormat.Direction = 1;  // horizontal
    const FrameSet g = Run(Entry({{"PrivCorp", "0"}, {"NameKanji", "(株)山田 3-1"}}));
    // On horizontal paper the hyphen becomes －, where the vertical name line above has ー.
    EXPECT_EQ(Line(g), "株式会社山田 ３－１");
}

TEST(AddressFillLabel, AdditionalItemsByKind) {
    ScriptedMessageBox boxes;
    PrintDocument doc(EditorKind::Label);
    doc.SetLabelMode(kLabelModeLabel);
    doc.CreateFixedFrames();
    doc.DisplaySides = 1;
    doc.Horizontal = 0;
    doc.DataFormSetting.SetChineseNumeral(1);
    doc.Barcode(false)->SetVisible(0);
    ScriptedTable table;
    // The fax and the first mobile number contain marks that telHyphen below does not add back,
    // which shows that stored marks are removed before the number is hyphenated.
    table.rows = {Entry({{"Tel", "0312345678"}, {"Fax", "03(1111)2222"}, {"Portable1", "090-1234-5678"},
                         {"Portable2", ""}, {"URL", "https://example.jp/"}, {"EMail1", "a@example.jp"},
                         {"EMail2", "b@example.jp"}, {"KeyWord1", "趣味"}, {"KeyWord8", "八"}})};
    table.First();
    FillRules rules = DocumentDataFill(doc, {}).Rules();
    rules.today = QDate(2026, 4, 1);
    rules.telHyphen = [](std::string_view tel) {
        return tel == "0312345678" ? std::string("03-1234-5678") : std::string(tel);
    };
    struct Case {
        int kind;
        const char *caption, *text;
    };
    // For kind 3, 0312345678 becomes 03-1234-5678 through telHyphen and then 〇三ー一二三四ー五六七八. Web and
    // mail addresses stay in half width with no conversion. Kinds 11 to 18 are KeyWord1 to
    // KeyWord8, so 18 prints 八. An empty Portable2 still keeps its caption 携帯, and a field missing
    // from the entry, as in 12, gives an empty text.
    const Case cases[] = {
        {1, "", "8765432130"},
        {2, "", "20260401"},
        {3, "ＴＥＬ", "〇三ー一二三四ー五六七八"},
        {4, "ＦＡＸ", "〇三一一一一二二二二"},
        {5, "携帯", "〇九〇一二三四五六七八"},
        {6, "携帯", ""},
        {7, "URL", "https://example.jp/"},
        {9, "E-Mail", "a@example.jp"},
        {10, "E-Mail", "b@example.jp"},
        {11, "", "趣味"},
        {18, "", "八"},
        {12, "", ""},
    };
    const FrameSet f = AddresseeFrames(doc);
    // Stops here if the label lacks its item frames, since the loop below indexes the first one.
    ASSERT_EQ(f.items.size(), 4u);
    for (const Case& c : cases) {
        // One frame serves all kinds: the code is set before the fill, which chooses caption and
        // text by it.
        f.items[0]->ItemCode = static_cast<std::uint8_t>(c.kind);
        f.Clear();
        FillAddressee(ReadAddressEntry(table), rules, f);
        EXPECT_EQ(U8(f.items[0]->Caption()), c.caption) << c.kind;
        EXPECT_EQ(U8(f.items[0]->Text()), c.text) << c.kind;
    }
    // A free text and the sender's contacts are left as they are.
    for (int kind : {0, 19}) {
        f.items[0]->ItemCode = static_cast<std::uint8_t>(kind);
        f.items[0]->SetText(u"自由");
        // The items are filled directly and without a Clear after SetText, so a lost 自由 could only
        // be the work of FillLabelItems.
        FillLabelItems(ReadAddressEntry(table), rules, f);
        EXPECT_EQ(U8(f.items[0]->Text()), "自由") << kind;
    }
}

// ---- the editor side ----

struct FakeListWindows final : IEditorListWindows {
    // These flags are the answers to the two Exists questions. Showing a window only logs the call
    // and does not set its flag, so a test changes the flags itself.
    bool list = true, entry = false;
    CallLog log;
    bool ListWindowExists() const override { return list; }
    void ShowListWindow() override { log.push_back("ShowListWindow"); }
    bool EntryEditorExists() const override { return entry; }
    void ShowEntryEditor() override { log.push_back("ShowEntryEditor"); }
    void ExecuteInquiry() override { log.push_back("ExecuteInquiry"); }
};

// Adds the editor side to Fill: three entries with the first one selected, and callbacks that log
// instead of painting. This log, the list's and the windows' are separate, so each check has to
// look in the right one.
struct Editor : Fill {
    Editor() {
        adrs.rows = {Entry({{"RecNo", "10"}, {"NameKanji", "山田 太郎"}, {"PrivCorp", "1"}, {"JointPrint", "1"},
                            {"Sender", "3"}}),
                     Entry({{"RecNo", "11"}, {"NameKanji", "佐藤 花子"}, {"PrivCorp", "1"}, {"JointPrint", "1"}}),
                     Entry({{"RecNo", "12"}, {"NameKanji", "鈴木 一郎"}, {"PrivCorp", "1"}, {"JointPrint", "1"}})};
        list.recNos = {10, 11, 12};
        list.selected = {true, false, false};
        // Without a ready layout the navigation stays disabled, as the navigation test shows.
        doc.LayoutReady = true;
        fill.fillSender = [this] { log.push_back("fillSender"); };
        fill.repaint = [this] { log.push_back("repaint"); };
    }
    std::string Shown() { return U8(AddresseeFrames(doc).name->Name()); }

    ScriptedTable adrs;
    ScriptedAddressList list;
    FakeListWindows windows;
    FixedClock clock;
    CallLog log;
    // Declared last because it is given the addresses of the members above and must not outlive
    // them.
    DocumentDataFill fill{doc, {&adrs, nullptr, &list, &windows, &clock, {}, {}}};
};

TEST_F(Editor, FillsTheSelectedEntryOrAGivenOne) {
    // Without an argument the selected row is used, here record 10. Its Sender field becomes
    // SenderNo 3, while record 12 has no such field and sets it back to 0 instead of keeping the
    // 3.
    fill.FillAddressFrames();
    EXPECT_EQ(Shown(), "山田 太郎");
    EXPECT_EQ(doc.SenderNo, 3);
    fill.FillAddressFrames(12);
    EXPECT_EQ(Shown(), "鈴木 一郎");
    EXPECT_EQ(doc.SenderNo, 0);
}

TEST_F(Editor, NothingToShowLeavesTheFramesEmpty) {
    struct Case {
        const char* what;
        // Spoils one condition for a single case; list and DisplaySides are put back at the end of
        // each round. In the cases a record number of -1 stands for the selected row.
        std::function<void(Editor&)> set;
        std::int32_t recNo;
    };
    const Case cases[] = {
        {"an entry the table does not hold", [](Editor&) {}, 99},
        {"no selected row", [](Editor& e) { e.list.selected.clear(); }, -1},
        {"an empty list", [](Editor& e) { e.list.recNos.clear(); }, -1},
        {"sender only", [](Editor& e) { e.doc.DisplaySides = 2; }, -1},
    };
    for (const Case& c : cases) {
        // Record 11 is shown first, so an empty name afterwards proves that the frames were
        // cleared and not merely never filled.
        fill.FillAddressFrames(11);
        ASSERT_EQ(Shown(), "佐藤 花子");
        Editor& self = *this;
        const auto saved = list;
        const auto sides = doc.DisplaySides;
        c.set(self);
        fill.FillAddressFrames(c.recNo);
        EXPECT_EQ(Shown(), "") << c.what;
        list = saved;
        doc.DisplaySides = sides;
    }
}

TEST_F(Editor, NotificationsRefillAsTheEditorPrints) {
    struct Case {
        EditorKind kind;
        int areas;
        std::uint8_t sides;
        const char* log;
    };
    // Sides 2 prints the sender alone, and four areas make a layout without address data; neither
    // may refill or repaint. Otherwise the sender is filled before the repaint, so that the
    // repaint shows both.
    const Case cases[] = {
        {EditorKind::Address, 9, 0, "fillSender repaint"},
        {EditorKind::Address, 9, 1, "fillSender repaint"},
        {EditorKind::Address, 9, 2, ""},
        {EditorKind::Address, 4, 1, ""},
    };
    for (const Case& c : cases) {
        doc.PaperFormat.AutoAreaCount = c.areas;
        doc.DisplaySides = c.sides;
        log.clear();
        fill.RecordsChanged();
        std::string got;
        for (const auto& l : log) got += (got.empty() ? "" : " ") + l;
        EXPECT_EQ(got, c.log) << c.areas << " " << int(c.sides);
    }
    // The refill follows the list's selection.
    doc.PaperFormat.AutoAreaCount = 9;
    doc.DisplaySides = 0;
    list.selected = {false, true, false};
    fill.ListChanged();
    EXPECT_EQ(Shown(), "佐藤 花子");
}

TEST(AddressFillLabelEditor, RefillsOnlyWithAddressData) {
    ScriptedMessageBox boxes;
    PrintDocument doc(EditorKind::Label);
    doc.CreateFixedFrames();
    doc.Barcode(false)->SetVisible(0);
    ScriptedTable adrs;
    adrs.rows = {Entry({{"RecNo", "5"}, {"NameKanji", "山田 太郎"}, {"PrivCorp", "1"}, {"JointPrint", "1"}})};
    ScriptedAddressList list;
    list.recNos = {5};
    list.selected = {true};
    int repaints = 0;
    DocumentDataFill fill(doc, {&adrs, nullptr, &list, nullptr, nullptr, {}, {}});
    fill.repaint = [&] { ++repaints; };
    // With sides 2 the label shows no address data, so the notification neither fills nor
    // repaints; switching to 1 lets the same call do both. fillSender stays unset, so the refill
    // has to work without it.
    doc.DisplaySides = 2;
    fill.ListChanged();
    EXPECT_EQ(repaints, 0);
    EXPECT_EQ(U8(AddresseeFrames(doc).name->Name()), "");
    doc.DisplaySides = 1;
    fill.ListChanged();
    EXPECT_EQ(repaints, 1);
    EXPECT_EQ(U8(AddresseeFrames(doc).name->Name()), "山田 太郎");
}

TEST_F(Editor, NavigationSelectsTheRowAndEnablesAtTheEnds) {
    struct Case {
        int selected;
        bool first, prior, next, last;
    };
    // First and prior go off on row 0 and next and last on row 2; from the middle row all four are
    // possible.
    const Case cases[] = {{0, false, false, true, true}, {1, true, true, true, true}, {2, true, true, false, false}};
    for (const Case& c : cases) {
        list.selected = {c.selected == 0, c.selected == 1, c.selected == 2};
        EXPECT_EQ(fill.MoveEnabled(kMoveFirst), c.first) << c.selected;
        EXPECT_EQ(fill.MoveEnabled(kMovePrior), c.prior) << c.selected;
        EXPECT_EQ(fill.MoveEnabled(kMoveNext), c.next) << c.selected;
        EXPECT_EQ(fill.MoveEnabled(kMoveLast), c.last) << c.selected;
    }
    list.selected = {false, true, false};
    for (auto [tag, row] : {std::pair{kMoveFirst, 0}, {kMovePrior, 0}, {kMoveNext, 2}, {kMoveLast, 2}}) {
        // Each step starts from the middle row again. The log is emptied too, or the "SelectRow 0
        // 1 1" left by kMoveFirst would also satisfy the check for kMovePrior.
        list.selected = {false, true, false};
        list.log.clear();
        fill.Move(tag);
        EXPECT_TRUE(LogHas(list.log, "SelectRow " + std::to_string(row) + " 1 1")) << tag;
        EXPECT_EQ(list.GetSelectedIndex(), row) << tag;
    }
    // Not without address data, rows or a document.
    list.selected = {false, true, false};
    // From here one condition at a time is broken and then restored. The enabled check in between
    // proves that the refusals came from the changed values and not from the selection.
    doc.DisplaySides = 2;
    EXPECT_FALSE(fill.MoveEnabled(kMoveNext));
    EXPECT_FALSE(fill.EditDataEnabled());
    doc.DisplaySides = 1;
    doc.PaperFormat.AutoAreaCount = 4;
    EXPECT_FALSE(fill.MoveEnabled(kMoveNext));
    doc.PaperFormat.AutoAreaCount = 9;
    EXPECT_TRUE(fill.MoveEnabled(kMoveNext));
    doc.LayoutReady = false;
    EXPECT_FALSE(fill.MoveEnabled(kMoveNext));
    doc.LayoutReady = true;
    list.recNos.clear();
    EXPECT_FALSE(fill.MoveEnabled(kMoveNext));
    EXPECT_FALSE(fill.EditDataEnabled());
}

TEST_F(Editor, EntryCommandAndWindowSwitching) {
    // With rows 1 and 2 selected, the command takes the first of them, makes it the sole selection
    // and then starts the inquiry.
    list.selected = {false, true, true};
    EXPECT_TRUE(fill.EditDataEnabled());
    fill.EditData();
    EXPECT_TRUE(LogHas(list.log, "SelectRow 1 1 1"));
    EXPECT_EQ(list.GetSelCount(), 1);
    EXPECT_TRUE(LogHas(windows.log, "ExecuteInquiry"));

    EXPECT_TRUE(fill.AdrsListEnabled());
    EXPECT_FALSE(fill.AdrsViewEnabled());
    // FormChange(1) goes to the entry editor and does nothing while that window does not exist;
    // FormChange(0) goes to the list.
    fill.FormChange(1);
    EXPECT_FALSE(LogHas(windows.log, "ShowEntryEditor"));
    windows.entry = true;
    EXPECT_TRUE(fill.AdrsViewEnabled());
    fill.FormChange(1);
    fill.FormChange(0);
    EXPECT_TRUE(LogHas(windows.log, "ShowEntryEditor"));
    EXPECT_TRUE(LogHas(windows.log, "ShowListWindow"));
}

// The address editor's window: a new postcard shows the selected entry, the navigation actions step
// through the list and the list's notification refills.
TEST_F(AddressFillWindow, NewPostcardShowsTheEntryAndTheActionsStep) {
    ChoosePostcard();

    ScriptedTable adrs;
    adrs.rows = {Entry({{"RecNo", "1"}, {"NameKanji", "山田 太郎"}, {"PrivCorp", "1"}, {"JointPrint", "1"},
                        {"Adrs1", "港区1-2"}}),
                 Entry({{"RecNo", "2"}, {"NameKanji", "佐藤 花子"}, {"PrivCorp", "1"}, {"JointPrint", "1"}})};
    ScriptedAddressList list;
    list.recNos = {1, 2};
    list.selected = {true, false};
    FakeListWindows windows;
    FixedClock clock;
    {
        // The inner block destroys the form before ResetGlobals runs and while the table, list and
        // windows it points to still exist.
        EditorServices services;
        services.dialogs = &dialogs;
        services.settingsFile = folder.path() / "Quvarn215.ini";
        services.workArea = [] { return QRect(0, 0, 1280, 1024); };
        services.hasPrinter = [] { return false; };
        TLayoutForm form(services);
        // Installed before NewLayout, so that the new postcard is filled as part of being made.
        InstallDataFill(form, {&adrs, nullptr, &list, &windows, &clock, {}, {}});
        form.NewLayout();
        PrintDocument& doc = form.Document();
        ASSERT_TRUE(doc.LayoutReady);
        const FrameSet f = AddresseeFrames(doc);
        EXPECT_EQ(U8(f.name->Name()), "山田 太郎");
        EXPECT_EQ(U8(f.name->Honor()), "様");
        EXPECT_EQ(U8(f.address[0]->GetLine(0)), "港区１ー２");

        form.UpdateActions();
        QAction* next = form.Action("actNext");
        ASSERT_NE(next, nullptr);
        EXPECT_TRUE(next->isEnabled());
        EXPECT_FALSE(form.Action("actPrior")->isEnabled());
        next->trigger();
        // The list double sends no notification of its own after the step, so the test passes it
        // on. The refill shows through f, which still points at the form's frames.
        form.ListChanged();
        EXPECT_EQ(U8(f.name->Name()), "佐藤 花子");
        // Enabled states are refreshed on this call; the second of two rows is now selected, so
        // next has to go off.
        form.UpdateActions();
        EXPECT_FALSE(next->isEnabled());
        EXPECT_EQ(form.Action("actAdrsList")->shortcut(), QKeySequence(Qt::Key_F6));
        form.Action("actAdrsList")->trigger();
        EXPECT_TRUE(LogHas(windows.log, "ShowListWindow"));
    }
    ResetGlobals();
}

}  // namespace
