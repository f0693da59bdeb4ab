// Sender data in the layout frames: the record choice, the name and contact rules, the auto set's
// additional items, return papers and the label editor's sender mode, one sender alike through
// the address editor's frames and a design's sender block, and the sender commands over the
// document with the table, list and dialog doubles.
#include <gtest/gtest.h>

#include <algorithm>

#include <QAction>
#include <QString>

#include "editors/AddressFill.h"
#include "editors/AddressFillWindow.h"
#include "editors/LayoutForm.h"

#include "editors/testing/EditorDoubles.h"
#include "tests/editors/EditorWindowFixture.h"
#include "printmodel/MetaRect.h"
#include "editors/document/PrintDocument.h"
#include "platform/draw/PrinterMetrics.h"
#include "platform/testing/ScriptedMessageBox.h"
#include "printdialogs/SenderData.h"
#include "editors/SenderFill.h"
#include "app/settings/Settings.h"
#include "platform/text/SjisLiteral.h"
#include "platform/testing/TempDir.h"
#include "platform/draw/TextMetrics.h"

namespace {

using namespace qv;

// Frame texts are UTF-16; as UTF-8 they compare with plain literals and stay readable in a failure
// message.
std::string SenderU8(const std::u16string& s) { return QString::fromStdU16String(s).toStdString(); }
std::string SenderSjis(const char* utf8) { return text::Sjis(utf8); }

using Row = ScriptedTable::Row;

Row Sender(std::initializer_list<std::pair<const char*, const char*>> fields) { return ScriptedTable::FromUtf8(fields); }

// Runs a row through the real ReadSenderRecord, so the fill tests start from table fields and not
// from a hand-built record. The table has to stand on its row before it is read, hence First().
SenderRecord Record(const Row& row) {
    ScriptedTable t;
    t.rows = {row};
    t.First();
    return ReadSenderRecord(t);
}

// Shared rules for the fills. The date is fixed so that a printed date can be compared, and the
// hyphen stub knows one number: 0312345678 becomes 03-1234-5678, while other text passes through
// unchanged.
FillRules Rules(bool vertical = true) {
    FillRules r;
    r.vertical = vertical;
    r.today = QDate(2026, 4, 1);
    r.barcode = false;
    r.telHyphen = [](std::string_view tel) {
        return tel == "0312345678" ? std::string("03-1234-5678") : std::string(tel);
    };
    r.format.SetSendPosMark(1);
    r.format.SetSenderHonor(SenderSjis("行"));
    return r;
}

// Brackets mark where one joint line ends and the next begins, and make leading blanks visible: "[
// 次郎・三郎]" is a single line holding two names.
std::string Joints(const TNameRect& n) {
    std::string out;
    for (int i = 0; i < n.GetJointCount(); ++i) out += "[" + SenderU8(n.GetJointName(i)) + "]";
    return out;
}

// ---- the record ----

using SenderFillWindow = editortest::EditorWindowContext;

TEST(SenderChoice, EntryDefaultFirstRowAndTitles) {
    ScriptedTable t;
    // The second title has a blank on both sides, for the lookup by title further down.
    t.rows = {Sender({{"RecNo", "1"}, {"Title", "会社"}}), Sender({{"RecNo", "2"}, {"Title", " 自宅 "}}),
              Sender({{"RecNo", "3"}, {"Title", "実家"}})};
    // senderNo and defaultSender are read and also written by ChooseSenderRow, so a case holds
    // them before and after the call, together with the row the table must stand on.
    struct Case {
        const char* what;
        SenderChoice how;
        std::int32_t senderNo, defaultSender;
        bool found;
        std::int32_t row, senderAfter, defaultAfter;
    };
    // With EntryOrDefault the search goes from the entry's sender to the default and then to the
    // first row. Sender 9 and default 7 both miss, so row 1 is taken and both numbers become 1.
    // Own skips the default: sender 9 misses and becomes 1, while default 3 stays as it was.
    const Case cases[] = {
        {"the entry's sender", SenderChoice::EntryOrDefault, 3, 2, true, 3, 3, 2},
        {"none chosen: the default", SenderChoice::EntryOrDefault, 0, 2, true, 2, 2, 2},
        {"default gone: the first row becomes it", SenderChoice::EntryOrDefault, 9, 7, true, 1, 1, 1},
        {"own: the chosen one", SenderChoice::Own, 2, 3, true, 2, 2, 3},
        {"own gone: the first row, default untouched", SenderChoice::Own, 9, 3, true, 1, 1, 3},
    };
    for (const Case& c : cases) {
        // Copies, because the call overwrites both numbers.
        std::int32_t senderNo = c.senderNo, def = c.defaultSender;
        EXPECT_EQ(ChooseSenderRow(t, c.how, senderNo, def), c.found) << c.what;
        EXPECT_EQ(t.Int("RecNo"), c.row) << c.what;
        EXPECT_EQ(senderNo, c.senderAfter) << c.what;
        EXPECT_EQ(def, c.defaultAfter) << c.what;
    }
    std::int32_t senderNo = 0, def = 0;
    // Blanks around a title do not count on either side: "自宅  " finds the row titled " 自宅 ".
    EXPECT_TRUE(ChooseSenderRow(t, SenderChoice::ByTitle, senderNo, def, SenderSjis("自宅  ")));
    EXPECT_EQ(t.Int("RecNo"), 2);
    // An unknown title fails outright; there is no fallback to the first row as in the other
    // modes.
    EXPECT_FALSE(ChooseSenderRow(t, SenderChoice::ByTitle, senderNo, def, SenderSjis("別荘")));
    ScriptedTable empty;
    // Without rows there is nothing to fall back on, so even Own reports failure.
    EXPECT_FALSE(ChooseSenderRow(empty, SenderChoice::Own, senderNo, def));
}

// ---- text rules ----

TEST(SenderText, ContactCaptions) {
    struct Case {
        const char *head, *value, *caption, *text;
    };
    // The heading decides how the value is treated. Under tel and 携帯 a number is hyphenated and
    // then widened, so 0312345678 gives ０３ー１２３４ー５６７８, but under the full-width ＴＥＬ it is widened
    // without hyphens. Web and mail headings keep caption and value in half width, since an
    // address must stay as typed. Other headings are widened, with - turned into ー. An empty value
    // drops the caption too.
    const Case cases[] = {
        {"tel", "0312345678", "ｔｅｌ", "０３ー１２３４ー５６７８"},
        {"ＴＥＬ", "0312345678", "ＴＥＬ", "０３１２３４５６７８"},
        {"携帯", "0312345678", "携帯", "０３ー１２３４ー５６７８"},
        {"url", "https://a.jp/x-y", "url", "https://a.jp/x-y"},
        {"HP", "a.jp", "HP", "a.jp"},
        {"E-Mail", "a-b@c.jp", "E-Mail", "a-b@c.jp"},
        {"メールアドレス", "a@c.jp", "メールアドレス", "a@c.jp"},
        {"Mail", "a@c.jp", "Mail", "a@c.jp"},
        {"趣味", "囲碁1-2", "趣味", "囲碁１ー２"},
        {"tel", "", "", ""},
    };
    const FillRules rules = Rules(true);
    for (const Case& c : cases) {
        std::u16string caption, text;
        ContactItemTexts(SenderSjis(c.head), SenderSjis(c.value), rules, caption, text);
        EXPECT_EQ(SenderU8(caption), c.caption) << c.head;
        EXPECT_EQ(SenderU8(text), c.text) << c.head;
    }
}

TEST(SenderText, AutoAdditionalItemsTakeTheFirstTwoPrintedContacts) {
    // print holds the print flags of the four contacts. A code of 0 means that no item code is
    // expected, and the check of that code is skipped.
    struct Case {
        std::array<bool, 4> print;
        int found;
        int code1, code2;
        bool shown1, shown2;
    };
    // A contact's item code is 19 plus its index. Flags on the third and fourth give 2 + 19 = 21
    // and 3 + 19 = 22. With three flags set the third finds no frame left and the count stays 2; a
    // frame without a contact is hidden.
    const Case cases[] = {
        {{false, false, true, true}, 2, 21, 22, true, true},
        {{true, true, true, false}, 2, 19, 20, true, true},
        {{false, true, false, false}, 1, 20, 0, true, false},
        {{false, false, false, false}, 0, 0, 0, false, false},
    };
    for (const Case& c : cases) {
        TAdditionRect a, b;
        FrameSet frames;
        frames.items = {&a, &b};
        SenderRecord s;
        s.AdditionPrint = c.print;
        EXPECT_EQ(AssignAutoContacts(s, frames), c.found);
        if (c.code1) {
            EXPECT_EQ(a.ItemCode, c.code1);
        }
        if (c.code2) {
            EXPECT_EQ(b.ItemCode, c.code2);
        }
        EXPECT_EQ(a.Visible() != 0, c.shown1);
        EXPECT_EQ(b.Visible() != 0, c.shown2);
    }
}

TEST(SenderText, NamesJointsNotesAndTheJointArrangement) {
    // Note1 belongs to the first joint, 花子, and is in half-width kana, so a case can show both
    // whose note is used and that it is widened.
    const Row family = Sender({{"SelectInfo", "1"}, {"Name", "山田　太郎"}, {"NamePrint", "1"}, {"Joint1", "花子"},
                               {"JointPrint1", "1"}, {"Note1", "ｺﾒﾝﾄ"}, {"Joint2", "次郎"}, {"JointPrint2", "1"},
                               {"Joint3", "三郎"}, {"JointPrint3", "1"}});
    struct Case {
        const char* what;
        Row row;
        bool arrangement;
        const char *line, *note, *joints;
    };
    Row notOwn = family;
    notOwn["NamePrint"] = "0";
    // With the arrangement on, two given names share a line: 太郎・花子 on the name line, 次郎・三郎 on the
    // first joint line. With the own name off, 花子 moves up to the name line behind the family name
    // and brings her note along, leaving two joints. The company has no person's name, so its post
    // stands on the name line.
    const Case cases[] = {
        {"one joint per line with its note", family, false, "山田 太郎", "", "[ 花子][ 次郎][ 三郎]"},
        {"two given names per line", family, true, "山田 太郎・花子", "", "[ 次郎・三郎]"},
        {"own name not printed: the first joint with its note", notOwn, false, "山田 花子", "コメント",
         "[ 次郎][ 三郎]"},
        {"company", Sender({{"SelectInfo", "2"}, {"Name", ""}, {"Corp", "テスト商事"}, {"Post", "部長"}}), false,
         "部長", "", ""},
    };
    for (const Case& c : cases) {
        FillRules rules = Rules();
        rules.format.SetJointFamily(c.arrangement ? 1 : 0);
        // The frame set holds bare pointers, so the frames are locals that outlive the fill. Only
        // these three are set, leaving the sender without frames for company, department, post and
        // contacts.
        TPosRect pos;
        TAddressRect address;
        TNameRect name;
        FrameSet frames;
        frames.pos = &pos;
        frames.address[0] = &address;
        frames.name = &name;
        FillSender(Record(c.row), rules, frames);
        EXPECT_EQ(SenderU8(name.Name()), c.line) << c.what;
        EXPECT_EQ(SenderU8(name.Note()), c.note) << c.what;
        EXPECT_EQ(Joints(name), c.joints) << c.what;
        // The rules carry 行 as the sender honorific, yet a sender shown as sender gets none; it is
        // for senders printed as addressee.
        EXPECT_EQ(SenderU8(name.Honor()), "") << c.what;
    }
}

// Contacts 1 and 3 are printed and 2 is absent, so the auto set has to skip a gap and assign codes
// 19 and 21.
const Row kFullSender = Sender({{"RecNo", "5"}, {"Title", "自宅"}, {"Pos", "1000005"}, {"Tdfkn", "東京都"},
                                {"Adrs1", "千代田区1-2"}, {"Adrs2", "ビル3F"}, {"SelectInfo", "1"},
                                {"Name", "山田 太郎"}, {"NamePrint", "1"}, {"Joint1", "花子"}, {"JointPrint1", "1"},
                                {"Corp", "テスト商事"}, {"Dptmnt", "営業部"}, {"Post", "部長"}, {"Head1", "TEL"},
                                {"Addition1", "0312345678"}, {"AdditionPrint1", "1"}, {"Head3", "URL"},
                                {"Addition3", "https://a.jp/"}, {"AdditionPrint3", "1"}, {"Tel", "0312345678"}});

// One sender through the address editor's sender frames and through a design's sender block.
TEST(SenderText, AddressEditorFramesAndDesignBlockAgree) {
    // Both layouts are compared: in the auto one the contact items get their codes from the
    // sender, in the manual one the codes are fixed beforehand.
    for (bool manual : {false, true}) {
        PrintDocument doc(EditorKind::Address);
        doc.SetManualLayout(manual ? 1 : 0);
        TSenderRect block;
        const FrameSet editor = SenderFrames(doc);
        const FrameSet design = SenderBlockFrames(block, !manual);
        // The number of items must agree first, or the comparison of the texts would say nothing
        // useful.
        ASSERT_EQ(editor.items.size(), design.items.size());
        const SenderRecord s = Record(kFullSender);
        for (const FrameSet* f : {&editor, &design}) {
            if (!manual) AssignAutoContacts(s, *f);
            // In the auto layout the manual test in the condition stops this loop at once. In the
            // manual one the items get 19, 20 and so on, in the order of the contacts.
            for (std::size_t i = 0; manual && i < f->items.size(); ++i) f->items[i]->ItemCode = std::uint8_t(19 + i);
            FillSender(s, Rules(), *f);
        }
        // Flattens a frame set into one string so that a single comparison covers it. AddressLine
        // returns the frame that holds address line i and sets line to its place inside that
        // frame, which lets layouts with shared or separate address frames be read alike. Frames
        // that a layout lacks are skipped.
        const auto texts = [](const FrameSet& f) {
            std::string out = SenderU8(f.pos->PosText()) + "|" + SenderU8(f.name->Name()) + "|" + Joints(*f.name);
            for (int i = 0; i < 3; ++i) {
                int line = 0;
                if (TAddressRect* a = f.AddressLine(i, line)) out += "|" + SenderU8(a->GetLine(line));
            }
            for (TCorpRect* c : {f.corp, f.dptmnt, f.post})
                if (c) out += "|" + SenderU8(c->Text());
            for (TAdditionRect* item : f.items) out += "|" + SenderU8(item->Caption()) + ":" + SenderU8(item->Text());
            return out;
        };
        EXPECT_EQ(texts(editor), texts(design)) << manual;
        // Equality alone would also hold for two empty fills, so three known texts are looked for
        // as well.
        EXPECT_NE(texts(editor).find("〒１００-０００５"), std::string::npos) << texts(editor);
        EXPECT_NE(texts(editor).find("ＴＥＬ:０３ー１２３４ー５６７８"), std::string::npos) << texts(editor);
        EXPECT_NE(texts(editor).find("URL:https://a.jp/"), std::string::npos) << texts(editor);
    }
}

TEST(SenderText, ReturnPaperAndLabelSenderMode) {
    TPosRect pos;
    TAddressRect address;
    TNameRect name;
    TAdditionRect tel, date, contact;
    // Codes 1 and 2 are the phone number and the date; 19 is the first contact of the sender.
    tel.ItemCode = 1;
    date.ItemCode = 2;
    contact.ItemCode = 19;
    FrameSet frames;
    frames.pos = &pos;
    frames.address[0] = &address;
    frames.name = &name;
    frames.items = {&tel, &date, &contact};
    FillRules rules = Rules();
    // The addressee's postal mark has a setting of its own. With 2 the code appears without 〒,
    // although the sender's setting in Rules() stays at 1.
    rules.format.SetPosMark(2);

    // Sender as addressee: the honorific 行 is added and the printed joint 花子 is left out.
    FillAddresseeFromSender(Record(kFullSender), rules, frames);
    EXPECT_EQ(SenderU8(pos.PosText()), "１００-０００５");
    EXPECT_EQ(SenderU8(name.Name()), "山田 太郎");
    EXPECT_EQ(SenderU8(name.Honor()), "行");
    EXPECT_EQ(name.GetJointCount(), 0);
    Row jointOnly = kFullSender;
    // With the own name off, the first joint takes the name line, so the paper still names a
    // person.
    jointOnly["NamePrint"] = "0";
    FillAddresseeFromSender(Record(jointOnly), rules, frames);
    EXPECT_EQ(SenderU8(name.Name()), "山田 花子");

    // The label editor: with joints no honorific; a card none at all; items 1, 2 and contacts.
    FillLabelFromSender(Record(kFullSender), rules, frames);
    EXPECT_EQ(SenderU8(name.Name()), "山田 太郎");
    EXPECT_EQ(SenderU8(name.Honor()), "");
    // Item 1 carries the digits of the phone number in reverse order: 0312345678 becomes
    // 8765432130. The date below keeps its order, and both stay in half width, unlike the contact.
    EXPECT_EQ(SenderU8(tel.Text()), "8765432130");
    EXPECT_EQ(SenderU8(date.Text()), "20260401");
    EXPECT_EQ(SenderU8(contact.Caption()) + SenderU8(contact.Text()), "ＴＥＬ０３ー１２３４ー５６７８");
    Row alone = kFullSender;
    // Without a printed joint the honorific comes back, which shows that the joint had suppressed
    // it.
    alone["JointPrint1"] = "0";
    FillLabelFromSender(Record(alone), rules, frames);
    EXPECT_EQ(SenderU8(name.Honor()), "行");
    rules.card = true;
    FillLabelFromSender(Record(alone), rules, frames);
    EXPECT_EQ(SenderU8(name.Honor()), "");
}

// ---- the editor side ----

struct SenderEditor : ::testing::Test {
    // Sets up a new address layout with two senders and two address entries, the first of them
    // selected. The globals are reset before gExePath is set, since a later reset would drop the
    // path.
    SenderEditor() {
        ResetGlobals();
        G().gExePath = folder.path().string() + "/";
        doc.PaperFormat.Width = 1000;
        doc.PaperFormat.Height = 1480;
        doc.PaperFormat.AutoAreaCount = 9;
        // 0 shows addressee and sender, 1 the addressee alone and 2 the sender alone. An
        // AutoAreaCount of 9 stands for a postcard here; the tests use 4 for a return paper.
        doc.DisplaySides = 0;
        // Creates the auto frames, so it must run before the lines below index into AutoFrames.
        doc.InitNewLayout();
        // As a cleared document has them: the auto set's contact items wait for a sender.
        doc.AutoFrames[7]->SetVisible(0);
        doc.AutoFrames[8]->SetVisible(0);
        doc.DataFormSetting.SetJointFamily(0);
        // Sender 2 has a printed contact and sender 1 has none, so switching between them makes
        // the auto set's first contact item appear and disappear.
        senders.rows = {Sender({{"RecNo", "1"}, {"SelectInfo", "1"}, {"Name", "山田 太郎"}, {"NamePrint", "1"}}),
                        Sender({{"RecNo", "2"}, {"SelectInfo", "1"}, {"Name", "佐藤 花子"}, {"NamePrint", "1"},
                                {"Head1", "TEL"}, {"Addition1", "0312345678"}, {"AdditionPrint1", "1"}})};
        list.recNos = {10, 11};
        list.selected = {true, false};
        fill.rebuildViewRectList = [this] { log.push_back("rebuild"); };
        fill.repaint = [this] { log.push_back("repaint"); };
    }
    // gExePath points into the temporary folder, which is removed right after this body, so the
    // globals are reset first.
    ~SenderEditor() override { ResetGlobals(); }
    std::string SenderName() { return SenderU8(SenderFrames(doc).name->Name()); }
    // The first n frames of the drawing order, or fewer if it is shorter.
    std::vector<TDrawRect*> Front(std::size_t n) {
        return {doc.ZOrderList.begin(), doc.ZOrderList.begin() + std::min(n, doc.ZOrderList.size())};
    }

    // The order of the members matters: metrics come before the scopes that install them, and the
    // document, tables and default sender before fill, which keeps references to them. Destruction
    // then runs the other way round.
    TempDir folder;
    ScopedLayoutGlobals layoutGlobals{0, 0};
    FixedTextMetrics metrics;
    ScopedMetaRectMetrics useMetrics{metrics};
    FixedPrinterMetrics printer;
    ScopedPrinterMetrics usePrinter{printer};
    ScriptedMessageBox boxes;
    PrintDocument doc{EditorKind::Address};
    ScriptedTable senders;
    ScriptedAddressList list;
    std::int32_t defaultSender = 0;
    CallLog log;
    // The address table slot is null, as these tests fill sender data alone. The default sender
    // goes in by pointer so that a fallback can be written back.
    DocumentSenderFill fill{doc, {nullptr, &senders, &list, nullptr, nullptr, {}, {}}, &defaultSender};
};

TEST_F(SenderEditor, TheDefaultSenderAndItsFallbacks) {
    defaultSender = 2;
    // 0 means that no sender is chosen, which lets the default decide.
    doc.SenderNo = 0;
    fill.FillSenderFrames();
    EXPECT_EQ(SenderName(), "佐藤 花子");
    EXPECT_EQ(doc.SenderNo, 2);
    // The default is gone: the first row, which stays the default for the session.
    defaultSender = 7;
    // The first fill stored 2 here. Left in place, that sender would be found and the missing
    // default never consulted.
    doc.SenderNo = 0;
    fill.FillSenderFrames();
    EXPECT_EQ(SenderName(), "山田 太郎");
    EXPECT_EQ(defaultSender, 1);
    // Back at 0: the fills have closed the table as often as they opened it.
    EXPECT_EQ(senders.openCount, 0);
}

TEST_F(SenderEditor, EmptyListShowsTheSenderOnlyOnTheSenderSide) {
    list.recNos.clear();
    doc.SenderNo = 2;
    doc.DisplaySides = 0;
    fill.FillSenderFrames();
    EXPECT_EQ(SenderName(), "");
    doc.DisplaySides = 2;
    fill.FillSenderFrames();
    EXPECT_EQ(SenderName(), "佐藤 花子");
    // With no sender left the frame is emptied; the name from the previous fill must not remain.
    senders.rows.clear();
    fill.FillSenderFrames();
    EXPECT_EQ(SenderName(), "");
}

// The auto set's contact items follow the sender in the drawing order; the history is emptied by
// the caller, never inside the fill.
TEST_F(SenderEditor, AutoItemsFollowTheSenderInTheDrawingOrder) {
    TDrawRect* item = doc.AutoFrames[7].get();
    // A dummy step whose survival shows that the fill leaves the history alone.
    doc.UndoHistory.Add(std::make_unique<TUndoDatas>(ukChange));
    doc.SenderNo = 2;
    // The result tells whether the drawing order changed. The first fill appends the item; the
    // second finds it there already and returns false.
    EXPECT_TRUE(fill.FillSenderFrames());
    EXPECT_EQ(std::count(doc.ZOrderList.begin(), doc.ZOrderList.end(), item), 1);
    EXPECT_EQ(doc.ZOrderList.back(), item);
    EXPECT_EQ(doc.UndoHistory.GetCount(), 1);
    EXPECT_FALSE(fill.FillSenderFrames());  // already in step

    // The item is selected when it is about to go. Sender 1 has no printed contact, so the refill
    // must also take the item out of the selection, which would otherwise point at a frame that is
    // no longer drawn, and move the index from 1 to 0.
    doc.Selection = {doc.AutoFrames[0].get(), item};
    doc.SelectionIndex = 1;
    doc.SenderNo = 1;
    // Refill, unlike FillSenderFrames, empties the undo history as well.
    fill.Refill();
    EXPECT_EQ(std::count(doc.ZOrderList.begin(), doc.ZOrderList.end(), item), 0);
    EXPECT_EQ(doc.Selection.size(), 1u);
    EXPECT_EQ(doc.SelectionIndex, 0);
    EXPECT_EQ(doc.UndoHistory.GetCount(), 0);
}

TEST_F(SenderEditor, ShowAndHideTheSenderAreOneUndoStepEach) {
    // Needed for the caption, which shows the file name without folder and extension.
    doc.FileName = "/x/年賀.gpl";
    const std::vector<TDrawRect*> withSender = doc.ZOrderList;
    const std::vector<TDrawRect*> senderFrames = {doc.AutoFrames[4].get(), doc.AutoFrames[5].get(),
                                                  doc.AutoFrames[6].get()};
    ASSERT_TRUE(fill.SenderEnabled());
    fill.ShowSender(false);
    EXPECT_EQ(doc.DisplaySides, 1);
    for (TDrawRect* f : senderFrames) EXPECT_EQ(std::count(doc.ZOrderList.begin(), doc.ZOrderList.end(), f), 0);
    EXPECT_EQ(doc.UndoHistory.GetCount(), 1);
    EXPECT_EQ(doc.UndoHistory.GetItem(0)->Kind(), ukDelete);
    // The three sender frames form one undo entry, so a single undo brings them back together.
    EXPECT_EQ(doc.UndoHistory.GetItem(0)->GetCount(), 3);
    EXPECT_EQ(doc.Caption, SenderSjis("宛名印刷 - 年賀 (更新)"));
    EXPECT_TRUE(doc.Modified);
    EXPECT_TRUE(LogHas(log, "rebuild"));

    fill.ShowSender(true);
    EXPECT_EQ(doc.DisplaySides, 0);
    // Shown again, the sender frames go to the front of the drawing order and keep their order
    // among themselves.
    EXPECT_EQ(Front(3), senderFrames);
    EXPECT_EQ(doc.UndoHistory.GetCount(), 2);
    // Index 0 is the newest entry: the add now stands before the earlier delete.
    EXPECT_EQ(doc.UndoHistory.GetItem(0)->Kind(), ukAdd);
    // A second round trip must neither lose frames nor enter them twice, so the size is compared
    // with the start.
    fill.ShowSender(false);
    fill.ShowSender(true);
    EXPECT_EQ(Front(3), senderFrames);
    EXPECT_EQ(doc.ZOrderList.size(), withSender.size());
    EXPECT_EQ(doc.Selection.size(), 0u);
    EXPECT_EQ(doc.SelectionIndex, -1);

    // Not on the sender side of an envelope, nor on a return paper.
    doc.DisplaySides = 2;
    EXPECT_FALSE(fill.SenderEnabled());
    doc.DisplaySides = 1;
    doc.PaperFormat.AutoAreaCount = 4;
    EXPECT_FALSE(fill.SenderEnabled());
}

TEST_F(SenderEditor, ChoosingAnotherSenderWritesTheShownEntryOnly) {
    struct Case {
        const char* what;
        std::uint8_t sides;
        int areas;
        bool rows;
        std::int32_t chosen;
        int result;
        bool written;
    };
    // The entry is written if the dialog is accepted, the sender differs from the shown one, the
    // list has entries and the paper shows an addressee who is not the sender. Each of the last
    // five cases breaks one of these conditions.
    const Case cases[] = {
        {"addressee and sender", 0, 9, true, 2, kModalOk, true},
        {"addressee only on a postcard", 1, 9, true, 2, kModalOk, true},
        {"the same sender", 0, 9, true, 1, kModalOk, false},
        {"cancelled", 0, 9, true, 2, kModalCancel, false},
        {"sender side of an envelope", 2, 9, true, 2, kModalOk, false},
        {"a return paper", 1, 4, true, 2, kModalOk, false},
        {"an empty list", 0, 9, false, 2, kModalOk, false},
    };
    for (const Case& c : cases) {
        ScriptedEditorDialogs dialogs;
        dialogs.senderForm.chosen = c.chosen;
        dialogs.senderForm.result = c.result;
        doc.DisplaySides = c.sides;
        doc.PaperFormat.AutoAreaCount = c.areas;
        // The form is preset with this number, which the log confirms below, and choosing 1 then
        // counts as no change.
        doc.SenderNo = 1;
        list.recNos = c.rows ? std::vector<std::int32_t>{10, 11} : std::vector<std::int32_t>{};
        // The second entry is selected, so a write must go to 11; one that took the first entry
        // would show up.
        list.selected = {false, true};
        // The list outlives the case, and an old SetSender line would pass for a new write.
        list.log.clear();
        fill.SenderEdit(dialogs);
        EXPECT_TRUE(LogHas(*dialogs.log, "SetSenderRecNo 1")) << c.what;
        EXPECT_TRUE(LogHas(list.log, "LoadSenderList")) << c.what;
        EXPECT_EQ(LogHas(list.log, "SetSender 11 2"), c.written) << c.what;
        // The document takes over the accepted choice even where no entry is written; a cancel
        // leaves it at 1.
        EXPECT_EQ(doc.SenderNo, c.result == kModalOk ? c.chosen : 1) << c.what;
        EXPECT_EQ(senders.openCount, 0) << c.what;
        // A return paper shows the chosen sender as its addressee.
        if (c.areas < 5) {
            EXPECT_EQ(SenderU8(AddresseeFrames(doc).name->Name()), "佐藤 花子") << c.what;
            // A table that cannot be opened is not closed either.
            senders.openResult = false;
            senders.log.clear();
            fill.SenderEdit(dialogs);
            EXPECT_TRUE(LogHas(senders.log, "Open")) << c.what;
            EXPECT_FALSE(LogHas(senders.log, "Close")) << c.what;
            // Restored for the cases that follow in the loop.
            senders.openResult = true;
        }
    }
}

// The label editor in sender mode fills its frames from its own sender; its sender editor works
// only there and writes no entry.
TEST(SenderFillLabel, SenderModeRefillAndEditor) {
    ScriptedMessageBox boxes;
    PrintDocument doc(EditorKind::Label);
    doc.CreateFixedFrames();
    doc.Barcode(false)->SetVisible(0);
    doc.LayoutReady = true;
    doc.DataFormSetting.SetSenderHonor(SenderSjis("行"));
    ScriptedTable adrs, senders;
    adrs.rows = {Sender({{"RecNo", "10"}, {"NameKanji", "鈴木 一郎"}, {"PrivCorp", "1"}, {"JointPrint", "1"}})};
    senders.rows = {Sender({{"RecNo", "1"}, {"SelectInfo", "1"}, {"Name", "山田 太郎"}, {"NamePrint", "1"}}),
                    Sender({{"RecNo", "2"}, {"SelectInfo", "1"}, {"Name", "佐藤 花子"}, {"NamePrint", "1"}})};
    ScriptedAddressList list;
    list.recNos = {10};
    list.selected = {true};
    // Differs from the first row on purpose, so that a label falling back on the default sender
    // would show 佐藤 花子.
    std::int32_t defaultSender = 2;
    const DataFillServices services{&adrs, &senders, &list, nullptr, nullptr, {}, {}};
    DocumentDataFill fill(doc, services);
    DocumentSenderFill sender(doc, services, &defaultSender);
    // FillAll knows nothing of the sender fill; in sender mode it goes through this hook.
    fill.fillSender = [&] { sender.Refill(); };
    // Fetched once and read after several fills, which write into the existing frames.
    const FrameSet frames = AddresseeFrames(doc);

    doc.DisplaySides = 2;
    EXPECT_TRUE(sender.SenderEditEnabled());
    fill.FillAll();
    EXPECT_EQ(SenderU8(frames.name->Name()), "山田 太郎");
    EXPECT_EQ(SenderU8(frames.name->Honor()), "行");
    // The first row becomes the label's own sender, and the session's default stays at 2.
    EXPECT_EQ(doc.SenderNo, 1);
    EXPECT_EQ(defaultSender, 2);

    ScriptedEditorDialogs dialogs;
    dialogs.senderForm.chosen = 2;
    sender.SenderEdit(dialogs);
    EXPECT_EQ(SenderU8(frames.name->Name()), "佐藤 花子");
    EXPECT_FALSE(LogHas(list.log, "SetSender 10 2"));

    // Leaving sender mode, the same frames take the address entry again.
    doc.DisplaySides = 1;
    EXPECT_FALSE(sender.SenderEditEnabled());
    fill.FillAll();
    EXPECT_EQ(SenderU8(frames.name->Name()), "鈴木 一郎");
}

// The address editor's window: a new postcard shows the default sender; the sender switch and the
// sender editor run through their actions.
TEST_F(SenderFillWindow, NewPostcardShowsTheSenderAndTheActionsWork) {
    ChoosePostcard();
    dialogs.senderForm.chosen = 2;

    ScriptedTable adrs, senders;
    adrs.rows = {Sender({{"RecNo", "10"}, {"NameKanji", "鈴木 一郎"}, {"PrivCorp", "1"}, {"JointPrint", "1"}})};
    senders.rows = {Sender({{"RecNo", "1"}, {"SelectInfo", "1"}, {"Name", "山田 太郎"}, {"NamePrint", "1"}}),
                    Sender({{"RecNo", "2"}, {"SelectInfo", "1"}, {"Name", "佐藤 花子"}, {"NamePrint", "1"}})};
    ScriptedAddressList list;
    list.recNos = {10};
    list.selected = {true};
    // A global, so it is set back at the end of the test for the ones that follow.
    gDefaultSender = 1;
    {
        // The form lives in this inner block so that it is destroyed before the globals are reset,
        // and before the tables and the list it was given.
        EditorServices services;
        services.dialogs = &dialogs;
        services.settingsFile = folder.path() / "Quvarn215.ini";
        services.workArea = [] { return QRect(0, 0, 1280, 1024); };
        services.hasPrinter = [] { return false; };
        TLayoutForm form(services);
        // Installed before NewLayout, so that the new postcard is filled as it is created.
        InstallDataFill(form, {&adrs, &senders, &list, nullptr, nullptr, {}, {}});
        form.NewLayout();
        PrintDocument& doc = form.Document();
        EXPECT_EQ(SenderU8(AddresseeFrames(doc).name->Name()), "鈴木 一郎");
        EXPECT_EQ(SenderU8(SenderFrames(doc).name->Name()), "山田 太郎");

        // Enabled and checked states are brought up to date by this call, so it is repeated after
        // a trigger before the states are read.
        form.UpdateActions();
        QAction* show = form.Action("actSender");
        ASSERT_TRUE(show->isEnabled());
        EXPECT_TRUE(show->isChecked());
        show->trigger();
        EXPECT_EQ(doc.DisplaySides, 1);
        form.UpdateActions();
        EXPECT_FALSE(show->isChecked());
        show->trigger();
        EXPECT_EQ(doc.DisplaySides, 0);
        EXPECT_EQ(doc.UndoHistory.GetCount(), 2);

        form.Action("actSenderEdit")->trigger();
        // The switch was turned back on above, so the edit affects both the selected entry 10 and
        // the sender shown on the postcard.
        EXPECT_TRUE(LogHas(list.log, "SetSender 10 2"));
        EXPECT_EQ(SenderU8(SenderFrames(doc).name->Name()), "佐藤 花子");
    }
    gDefaultSender = 0;
    ResetGlobals();
}

}  // namespace
