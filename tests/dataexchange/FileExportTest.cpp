// The text export: the chosen item rows, the values and bytes it writes from a temporary book, the
// record choice against a fake list, the destination questions, and the settings.
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <gtest/gtest.h>

#include <deque>
#include <memory>

#include "app/shared/AppSubText.h"
#include "app/books/DBInfo.h"
#include "platform/testing/DeadTemporary.h"
#include "entry/DestFile.h"
#include "dataexchange/ExportFrame.h"
#include "dataexchange/textmodel/FExportModel.h"
#include "app/shared/FieldCipher.h"
#include "platform/testing/FileBytes.h"
#include "platform/testing/FileSizeLimit.h"
#include "app/shared/ImeMode.h"
#include "platform/IniFile.h"
#include "platform/InputMethod.h"
#include "platform/LineFile.h"
#include "platform/SaveDialog.h"
#include "platform/testing/FakeSaveDialog.h"
#include "platform/testing/ScriptedMessageBox.h"
#include "platform/text/SjisLiteral.h"
#include "platform/table/Table.h"
#include "platform/testing/TempDir.h"
#include "platform/testing/TempHome.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using text::Sjis;

// The book's context gets this as protectKey, so text enciphered with it comes out plain, while
// text enciphered with another key ends a write as Undecipherable.
constexpr const char* kKey = "0123456789abcdef";

// Renders each row as position:item, so one string comparison checks a whole layout. Position 0
// marks a row joined to the column above it: "1:18 0:20 2:3" is column 1 made of items 18 and 20,
// then column 2 with item 3.
std::string Items(const TExportItemRows& rows) {
    std::string s;
    for (const TExportItemRow& r : rows.Rows())
        s += (s.empty() ? "" : " ") + std::to_string(r.Position) + ":" + std::to_string(r.Item);
    return s;
}

TEST(ExportItemRows, EditsKeepTheColumnsNumbered) {
    TExportItemRows rows;
    // Set and Join return the row the cursor goes to next, not a count. Set on row 0 fills it and
    // gives 1, the blank row; Join after row 0 puts item 20 at row 1 and gives that row.
    EXPECT_EQ(rows.Set(0, 18), 1);
    EXPECT_EQ(rows.Join(0, 20), 1);  // joined after row 0
    EXPECT_EQ(rows.Set(2, 3), 3);    // from the blank row: appended
    EXPECT_EQ(Items(rows), "1:18 0:20 2:3");
    // Three rows make two columns, because the joined row is grouped with the numbered row above
    // it.
    EXPECT_EQ(rows.Columns(), (std::vector<std::vector<int>>{{18, 20}, {3}}));
    // The first row has to be a numbered column, since a joined row there would have nothing to
    // join. Up therefore refuses here and returns the same row, while Down on row 0 lets the same
    // two rows change places by renumbering them: 1:18 0:20 2:3 becomes 1:20 2:18 3:3.
    EXPECT_FALSE(rows.CanUp(1)) << "a joined row at row 1 stays";
    EXPECT_EQ(rows.Up(1), 1);
    EXPECT_EQ(rows.Down(0), 1);  // row 0 down: the joined row becomes the first column
    EXPECT_EQ(Items(rows), "1:20 2:18 3:3");
    // The rows are 0 to 2, so row 3 is the blank one. The returned cursor changes but the layout
    // must not, which the Items check after these two moves proves.
    EXPECT_EQ(rows.Down(2), 3) << "the last row: only the cursor moves onto the blank row";
    EXPECT_EQ(rows.Up(3), 2) << "from the blank row only the cursor moves";
    EXPECT_EQ(Items(rows), "1:20 2:18 3:3");

    TExportItemRows joined;
    joined.Set(0, 1);
    joined.Join(0, 2);
    joined.Set(2, 3);
    // Item 1 goes, and item 2 loses the column it was joined to. It takes over number 1, so item 3
    // keeps number 2.
    EXPECT_EQ(joined.Delete(0), 0);
    EXPECT_EQ(Items(joined), "1:2 2:3") << "the joined row of a deleted column becomes a column";
    // Row 9 is past the end of the two rows left. The last one is deleted and the cursor returns
    // as 1, the new blank row.
    EXPECT_EQ(joined.Delete(9), 1) << "from the blank row the last row goes";
    EXPECT_EQ(Items(joined), "1:2");

    TExportItemRows full;
    full.SetAll();
    EXPECT_EQ(full.Count(), 81);
    // Each Join must add one row, or this loop would not end. It fills the list from the 81 rows
    // of SetAll up to the limit.
    for (int i = 0; full.Count() < kMaxExportRows; ++i) full.Join(i, 0);
    EXPECT_TRUE(full.Full());
    // A full list takes nothing more: the cursor stays on its row and the count on the limit.
    EXPECT_EQ(full.Set(0, 5), 0);
    EXPECT_EQ(full.Count(), kMaxExportRows);
    // SetAll replaces what is there instead of adding to it, so it works on a full list too and
    // brings the count back to 81.
    full.SetAll();
    EXPECT_EQ(full.Count(), 81);
}

// ---- a book ----

class ExportBook : public ::testing::Test {
protected:
    // Builds an empty book and the context the line builder draws on. Only some slots are filled:
    // groups 1 to 10 have names and sender 2 alone has a title, which lets the tests ask for a
    // number that has no text behind it.
    void SetUp() override {
        book = tmp.path() / "Adrs.DB";
        table::Table::Create(book, AdrsTableDef(), kBuiltInTablePassword);
        adrs = std::make_unique<table::Table>(book);
        adrs->Open(kBuiltInTablePassword);
        ctx.protectKey = kKey;
        // No test creates this folder, so there is no hyphen dictionary to read. The telephone
        // values below are checked with editHyphen off.
        ctx.hyphenDicFolder = (tmp.path() / "noDic").string();
        for (int i = 1; i <= 10; ++i) ctx.groupNames[static_cast<std::size_t>(i)] = "G" + std::to_string(i);
        ctx.senderTitles[2] = Sjis("本社");
        std::array<std::string, 8> keywords;
        std::array<std::string, 10> memos;
        // The caption has a blank inside it. The header written for item 54 must come out without
        // that blank, as キーワード1.
        for (int i = 0; i < 8; ++i) keywords[static_cast<std::size_t>(i)] = Sjis("キー ワード") + std::to_string(i + 1);
        for (int i = 0; i < 10; ++i) memos[static_cast<std::size_t>(i)] = Sjis("メモ") + std::to_string(i + 1);
        captions = FileExportCaptions(keywords, memos);
    }
    // The next entry (the book numbers them 1, 2, 3 ...) with the fields given.
    void Add(int recNo, std::vector<std::pair<const char*, std::string>> texts,
             std::vector<std::pair<const char*, std::int64_t>> numbers = {}) {
        // recNo is not stored in the entry; it is only compared with the running count, so a test
        // cannot go on to ask for an entry under a wrong number. A failed ASSERT leaves this
        // helper but not the test that called it.
        ASSERT_EQ(recNo, ++added) << "entries are numbered in order";
        adrs->Append();
        for (const auto& [f, v] : texts) adrs->SetString(f, v);
        for (const auto& [f, v] : numbers) adrs->SetInteger(f, v);
        adrs->Post();
    }
    // The value of item for entry recNo.
    std::string Value(int item, int recNo, TExportOptions options = {}) {
        // A layout of one item makes the builder ask for the fields that item needs. The table is
        // then read through the builder's own field list, as ItemValue expects its values in that
        // arrangement.
        TExportItemRows rows;
        rows.Set(0, item);
        TExportLineBuilder builder(*adrs, rows, options, ctx);
        // Stays when no entry has the number asked for, so a missing entry is not mistaken for an
        // empty value.
        std::string out = "<none>";
        // The first column read is compared with recNo, which relies on builder.Fields() putting
        // the entry number first.
        adrs->ReadColumns(builder.Fields(), "", [&](const table::Table::ColumnRow& r) {
            if (r.Integer(0) == recNo) out = builder.ItemValue(item, r);
            return true;
        });
        return out;
    }
    // The number of the entry added last. A test that appends to the table directly has to raise
    // it itself, or its next Add fails the order check.
    int added = 0;
    // Declared before the table, and so destroyed after it: the table is gone by the time the
    // folder with its file is removed.
    TempDir tmp;
    fs::path book;
    std::unique_ptr<table::Table> adrs;
    TExportContext ctx;
    std::vector<std::string> captions;
};

TEST_F(ExportBook, ValuesFollowTheItemRules) {
    // The Note mixes line ends on purpose: both CR LF pairs must become a tab each, while the lone
    // CR stays, giving "a\t\tb\rc". The blank before the telephone number must be dropped.
    Add(1, {{"Pos", "1234567"}, {"PubDate", "202301"}, {"Note", "a\r\n\r\nb\rc"}, {"Tel", " 031234567"}, {"Joint2", EncodeWideHex(u"花子")}},
        {{"SymbolColor", 255}, {"TelDiv", 3}, {"IgnoreName", 1}, {"JointOwner", 2}, {"Group", 3}, {"Sender", 2},
         {"PrintTarget", 2}});
    // Shares the Joint2 name with entry 1 but has JointOwner 0, so item 45 must give NameKanji
    // here and Joint2 there. Sender 9 has no title and PrintTarget 7 has no text, so both come out
    // empty.
    Add(2, {{"Pos", "12345"}, {"PubDate", "2023"}, {"NameKanji", EncodeWideHex(u"山田 太郎")},
            {"Joint2", EncodeWideHex(u"花子")}},
        {{"SymbolColor", -1}, {"JointOwner", 0}, {"Sender", 9}, {"PrintTarget", 7}});
    // Six digits are neither a five-digit nor a seven-digit code, so they must come out without a
    // hyphen. JointOwner 6 picks no name.
    Add(3, {{"Pos", "123456"}}, {{"JointOwner", 6}});
    // The fourth entry needs SetDateTime, which Add does not offer, so it is appended by hand and
    // the count is raised to match.
    ++added;
    adrs->Append();
    adrs->SetDateTime("AddDateTime", EncodeDateTime(2024, 5, 1, 9, 5, 7));
    // Enciphered with the key that the context holds, so item 17 must give the plain digits back.
    adrs->SetString("MyNumber", EncryptStr("123456789012", kKey));
    adrs->Post();
    TExportOptions noHyphen;
    noHyphen.editHyphen = false;
    struct Case {
        int item, recNo;
        bool hyphen;
        const char* utf8;
    };
    // One line for each rule and its edges. Item 9 sets a hyphen after three digits, 12345
    // becoming 123-45, and leaves the text alone when editHyphen is off. Item 6 sets a slash after
    // the year even when no month follows, 2023 becoming 2023/. Item 76 writes the colour as eight
    // hex digits, so -1 is FFFFFFFF. Numbers without a text behind them and dates that were not
    // set give an empty value.
    const Case cases[] = {
        {9, 1, true, "123-4567"},  {9, 2, true, "123-45"},   {9, 3, true, "123456"}, {9, 1, false, "1234567"},
        {6, 1, true, "2023/01"},   {6, 2, true, "2023/"},    {6, 3, true, ""},
        {76, 1, true, "000000FF"}, {76, 2, true, "FFFFFFFF"},
        {62, 1, true, "a\t\tb\rc"},
        {4, 1, true, "代表"},      {4, 2, true, ""},
        {26, 1, true, "印刷しない"}, {26, 2, true, "印刷する"},
        {45, 1, true, "花子"},     {45, 2, true, "山田 太郎"}, {45, 3, true, ""},
        {1, 1, true, "G3"},        {1, 2, true, ""},
        {53, 1, true, "本社"},     {53, 2, true, ""},
        {52, 1, true, "印刷除外"}, {52, 2, true, ""},
        {3, 1, false, "031234567"},
        {77, 4, true, "2024/05/01"}, {78, 4, true, "09:05:07"}, {77, 1, true, ""},
        {17, 4, true, "123456789012"},
        {16, 1, true, "会社"},     {0, 3, true, "3"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Value(c.item, c.recNo, c.hyphen ? TExportOptions{} : noHyphen), Sjis(c.utf8))
            << "item " << c.item << " of entry " << c.recNo;
}

TEST_F(ExportBook, WriterBytesWithJoinedColumnsHeaderAndQuotes) {
    Add(1, {{"CorpKanji", Sjis("山田商事")}, {"Dptmnt", Sjis("営業部")}, {"Tel", "0312345678"}});
    Add(2, {{"CorpKanji", Sjis("A,\"B\"")}, {"Tel", ""}});
    Add(3, {{"CorpKanji", Sjis("丙")}});
    // Two columns from three rows: items 18 and 20 share the first, item 3 is the second.
    TExportItemRows rows;
    rows.Set(0, 18);
    rows.Join(0, 20);
    rows.Set(2, 3);
    TExportOptions options;
    options.bindDblQuote = true;
    options.editHyphen = false;
    const fs::path file = tmp.path() / "out.csv";
    // The first pass makes the file and the second adds the same text to it, so the end result
    // must be the text twice.
    for (auto mode : {TLineFile::Mode::Create, TLineFile::Mode::Append}) {
        TLineFile f;
        ASSERT_TRUE(f.Open(file, mode));
        // An entry deleted meanwhile (99 is not in the book) is skipped.
        const auto r = WriteAddressTextFile(f, *adrs, {2, 99, 1}, rows, options, ctx, captions);
        EXPECT_EQ(r.status, TExportWriteResult::Written);
        // The count covers the entries written, not the header: three numbers are asked for, one
        // is not in the book, two lines remain.
        EXPECT_EQ(r.lines, 2);
    }
    // The header stays unquoted even with bindDblQuote on, and joins the captions with ＋, while
    // the joined values meet with nothing between them. Entry 2 comes first because the order of
    // the numbers given is kept, not that of the book. Quotes inside a value are doubled, and an
    // empty value is still written as a pair of quotes.
    const std::string once = Sjis("会社名＋部署,電話番号\r\n\"A,\"\"B\"\"\",\"\"\r\n\"山田商事営業部\",\"0312345678\"\r\n");
    EXPECT_EQ(ReadFileBytes(file), once + once) << "appending repeats the header";

    // Without quoting only the value that needs it is quoted; blanks leave the header's captions.
    options.bindDblQuote = false;
    TExportItemRows keyword;
    keyword.Set(0, 54);
    keyword.Set(1, 18);
    TLineFile f;
    // Create replaces what the two passes above left in the same file.
    ASSERT_TRUE(f.Open(file, TLineFile::Mode::Create));
    WriteAddressTextFile(f, *adrs, {2}, keyword, options, ctx, captions);
    // Entry 2 has no keyword, so its line begins with a bare comma. f is still open while the
    // bytes are read, so the write must have put everything in the file by the time it returns.
    EXPECT_EQ(ReadFileBytes(file), Sjis("キーワード1,会社名\r\n,\"A,\"\"B\"\"\"\r\n"));
}

TEST_F(ExportBook, FailuresLeaveTheFileAsItWas) {
    Add(1, {{"MyNumber", EncryptStr("123456789012", "another key 0123")}});  // not of this key
    Add(2, {{"CorpKanji", Sjis("乙")}});
    TExportItemRows rows;
    rows.Set(0, 18);
    // Item 17 is what brings the decipher failure about; item 18 alone would be written without
    // trouble.
    rows.Set(1, 17);
    const fs::path old = tmp.WriteFile("old.csv", "old\r\n");
    for (auto mode : {TLineFile::Mode::Create, TLineFile::Mode::Append}) {
        TLineFile f;
        ASSERT_TRUE(f.Open(old, mode));
        // Entry 2 is good and comes before the failing entry 1, so the failure arrives when there
        // is already a line to write. The result names the failing entry, and the old bytes must
        // still be there in both modes.
        const auto r = WriteAddressTextFile(f, *adrs, {2, 1}, rows, {}, ctx, captions);
        EXPECT_EQ(r.status, TExportWriteResult::Undecipherable);
        EXPECT_EQ(r.recNo, 1);
        EXPECT_EQ(ReadFileBytes(old), "old\r\n");
    }
    const fs::path fresh = tmp.path() / "new.csv";
    {
        // The inner block ends the life of the TLineFile before the check below, which wants no
        // file left where there was none.
        TLineFile f;
        ASSERT_TRUE(f.Open(fresh, TLineFile::Mode::Create));
        EXPECT_EQ(WriteAddressTextFile(f, *adrs, {1}, rows, {}, ctx, captions).status, TExportWriteResult::Undecipherable);
    }
    EXPECT_FALSE(fs::exists(fresh));
    // A full disk while appending: cut back to the old length.
    rows.Delete(1);
    // One transaction holds the 3000 entries. Their numbers go on from the two already there, 3 to
    // 3002.
    adrs->StartTransaction();
    for (int i = 0; i < 3000; ++i) Add(3 + i, {{"CorpKanji", std::string(100, 'x')}});
    adrs->Commit();
    std::vector<std::int32_t> all;
    for (int i = 0; i < 3000; ++i) all.push_back(3 + i);
    {
        // 3000 values of 100 bytes come to 300,000 bytes, far over the limit of 65,536, so the
        // write fails part of the way through. The limit is declared before f and outlives it, so
        // cutting the file back has to work while the limit is still in force.
        FileSizeLimit limit(64 * 1024);
        ASSERT_TRUE(limit.Active());
        TLineFile f;
        ASSERT_TRUE(f.Open(old, TLineFile::Mode::Append));
        EXPECT_EQ(WriteAddressTextFile(f, *adrs, all, rows, {}, ctx, captions).status, TExportWriteResult::FileError);
    }
    EXPECT_EQ(ReadFileBytes(old), "old\r\n");
}

TEST(FileExportSettings, LayoutRoundTripAndBadValues) {
    TempDir tmp;
    IniFile ini(tmp.path() / "Quvarn215.ini");
    TFileExportSettings s;
    s.rows.Set(0, 18);
    s.rows.Join(0, 20);
    s.rows.Set(2, 3);
    s.dataSelect = 2;
    s.options.bindDblQuote = true;
    s.normalFile = "/x/a.csv";
    ini.WriteString(kFileExportSection, "Layout7", "9");  // left from an earlier layout
    WriteFileExportSettings(ini, s);
    // Each column has its own Layout entry, with joined items separated by commas. The entry left
    // at Layout7 must come back empty, or an old column would survive a shorter layout.
    EXPECT_EQ(ini.ReadString(kFileExportSection, "Layout1", ""), "18,20");
    EXPECT_EQ(ini.ReadString(kFileExportSection, "Layout2", ""), "3");
    EXPECT_EQ(ini.ReadString(kFileExportSection, "Layout7", ""), "");
    const TFileExportSettings back = ReadFileExportSettings(ini);
    EXPECT_EQ(Items(back.rows), Items(s.rows));
    EXPECT_EQ(back.dataSelect, 2);
    EXPECT_TRUE(back.options.bindDblQuote);
    EXPECT_EQ(back.normalFile, "/x/a.csv");

    IniFile bad(tmp.path() / "b.ini");
    bad.WriteString(kFileExportSection, "Layout1", "1,2");
    // Layout1 is kept as read. The 81 here ends the reading, so the valid 4 in Layout3 is not
    // taken either.
    bad.WriteString(kFileExportSection, "Layout2", "81");
    bad.WriteString(kFileExportSection, "Layout3", "4");
    // Choices outside their range are not an error; both fall back to 0.
    bad.WriteInteger(kFileExportSection, "DataSelect", 5);
    bad.WriteInteger(kFileExportSection, "Type", 3);
    const TFileExportSettings b = ReadFileExportSettings(bad);
    EXPECT_EQ(Items(b.rows), "1:1 0:2") << "reading stops at an item outside 0-80";
    EXPECT_EQ(b.dataSelect, 0);
    EXPECT_EQ(b.outputType, 0);
}

// ---- the record choice over a fake list ----

class FakeRows final : public IAdrsCopyRows {
public:
    // Plain fields that a test sets directly. Nothing tells the panel of a change, so the test has
    // to call UpdateDataRange or Recount afterwards.
    int count = 0;
    // Must be kept in ascending order, because the first and last selected rows are read from its
    // two ends.
    std::vector<int> selected;
    int RowCount() const override { return count; }
    int SelCount() const override { return static_cast<int>(selected.size()); }
    int FirstSelected() const override { return selected.empty() ? -1 : selected.front(); }
    int LastSelected() const override { return selected.empty() ? -1 : selected.back(); }
    bool IsSelected(int row) const override { return std::find(selected.begin(), selected.end(), row) != selected.end(); }
    // Added to a zero-based row to give the entry number. The high default keeps the two kinds of
    // number apart; the window tests set 1, so that row 0 is entry 1 of their book.
    int recNoBase = 1000;
    int RecNo(int row) const override { return recNoBase + row; }
};

TEST(DataSelectPanel, BoundsTypingAndTheRowsVisited) {
    auto owned = std::make_unique<FakeRows>();
    // The panel takes the list over, and this reference lets the test go on changing it. It holds
    // as long as the panel does.
    FakeRows& rows = *owned;
    TDataSelectPanel panel(std::move(owned), "出力データ件数：", nullptr);
    // The bounds asked for do not matter while the list has no rows: everything becomes 0.
    panel.InitDataRange(1, 5, 3);
    EXPECT_EQ(panel.Range().low, 0);
    EXPECT_EQ(panel.Range().high, 0);
    EXPECT_EQ(panel.DataCount(), 0) << "an empty list";

    rows.count = 1000;
    panel.UpdateDataRange();
    EXPECT_EQ(panel.Range().begin, 1);
    EXPECT_EQ(panel.Range().end, 1000);
    panel.edtRangeBegin->setText("995");
    panel.RangeEdited(panel.edtRangeBegin);
    // 995 and 10 would be 1005, so the step stops at the last row, 1000.
    panel.StepRange(panel.edtRangeBegin, 10);  // Page Up
    EXPECT_EQ(panel.Range().begin, 1000);
    // Letters, a minus sign, nothing, a number past the last row and a lone blank are each
    // refused, and the edit gets its last good number back.
    for (const char* bad : {"12a", "-3", "", "1001", " "}) {
        panel.edtRangeEnd->setText(bad);
        panel.RangeEdited(panel.edtRangeEnd);
        EXPECT_EQ(panel.edtRangeEnd->text(), "1000") << bad;
    }
    // Blanks around a number are allowed. The begin stood at 1000 and follows the end down to 20,
    // leaving a range of one row.
    panel.edtRangeEnd->setText(" 20 ");
    panel.RangeEdited(panel.edtRangeEnd);
    EXPECT_EQ(panel.Range().begin, 20) << "an end below the begin lowers the begin";
    EXPECT_EQ(panel.DataCount(), 1);

    rows.selected = {2, 5, 9};
    // From here the selection decides and not the range. RowsToVisit gives zero-based list rows,
    // unlike the range, which counts from 1.
    panel.rbList->setChecked(true);
    EXPECT_EQ(panel.DataCount(), 3);
    EXPECT_EQ(panel.RowsToVisit(), (std::vector<int>{2, 5, 9}));
    rows.count = 400;  // narrowed: the range becomes the whole new list
    panel.Recount();
    EXPECT_EQ(panel.Range().end, 400);
}

TEST(DataSelectPanel, TheRangeEditsTakeNumbersWithTheInputMethodClosed) {
    TDataSelectPanel panel(std::make_unique<FakeRows>(), "出力データ件数：", nullptr);
    // Six characters allow row numbers up to 999999.
    for (QLineEdit* edit : {panel.edtRangeBegin, panel.edtRangeEnd}) {
        EXPECT_TRUE(IsNumberInput(*edit)) << edit->objectName().toStdString();
        EXPECT_EQ(edit->maxLength(), 6);
    }
}

// ---- the destination ----

TEST(ExportDestination, AnswersAndExtensions) {
    TempDir tmp;
    ScriptedMessageBox boxes;
    FakeSaveDialog dialog;
    const DestinationType& text = TextExportDestination();
    const DestinationType& exe = SelfExtractingDestination();
    const DestinationType& mark = MarkFileDestination();
    fs::path remembered;
    // Queues one reply of the save dialog: the path typed and the number of the file type picked,
    // which decides the extension when the name has none.
    auto answer = [&](const fs::path& p, int filter) {
        dialog.answers.push_back(SaveDialogAnswer{QString::fromStdString(p.string()), filter});
    };
    // The same bare name ends in .csv with type 2 and, in the next call, in .txt with type 3.
    answer(tmp.path() / "name", 2);
    EXPECT_EQ(ChooseDestinationFile(nullptr, remembered, tmp.path(), dialog, text).file, tmp.path() / "name.csv");
    EXPECT_EQ(dialog.requests.back().fileName, QString::fromUtf8("アドレス帳"));
    // Cleared before each further choice, because a remembered file would bring up the question
    // whether to keep it.
    remembered.clear();
    answer(tmp.path() / "name", 3);
    EXPECT_EQ(ChooseDestinationFile(nullptr, remembered, tmp.path(), dialog, text).file, tmp.path() / "name.txt");
    remembered.clear();
    // This destination allows one extension only: book.txt is turned into book.exe instead of
    // getting a second ending.
    answer(tmp.path() / "book.txt", 1);
    EXPECT_EQ(ChooseDestinationFile(nullptr, remembered, tmp.path(), dialog, exe).file, tmp.path() / "book.exe");
    remembered.clear();
    answer(tmp.path() / "marks", 2);
    EXPECT_EQ(ChooseDestinationFile(nullptr, remembered, tmp.path(), dialog, mark).file, tmp.path() / "marks.mri");
    EXPECT_EQ(dialog.requests.back().fileName, "Mark01.mri");
    remembered.clear();
    // With type 1 an extension the user typed is left as it is.
    answer(tmp.path() / "marks.dat", 1);
    EXPECT_EQ(ChooseDestinationFile(nullptr, remembered, tmp.path(), dialog, mark).file, tmp.path() / "marks.dat");

    // The existing-file questions: Yes 0, No 1, Cancel 9; the self-extracting one Yes 0, No 9.
    tmp.WriteFile("book.exe", "x");
    tmp.WriteFile("name.csv", "x");
    struct Case {
        const DestinationType* type;
        const char* file;
        int answer, code;
    };
    const Case cases[] = {{&text, "name.csv", IDYES, 0}, {&text, "name.csv", IDNO, 1}, {&text, "name.csv", IDCANCEL, 9},
                          {&exe, "book.exe", IDYES, 0},  {&exe, "book.exe", IDNO, 9}};
    // No dialog answer is queued here, since keeping the remembered file leads straight to the
    // question about overwriting it. No means 1 for the text export but 9, the same as Cancel, for
    // the self-extracting file.
    for (const Case& c : cases) {
        remembered = tmp.path() / c.file;
        boxes.QueueAnswers({IDNO, c.answer});  // keep the stored file, then the existing-file question
        EXPECT_EQ(ChooseDestinationFile(nullptr, remembered, tmp.path(), dialog, *c.type).Code(), c.code) << c.file;
    }
    EXPECT_TRUE(boxes.TextIs(boxes.Count() - 1, "既にあるファイルを指定しました  \r\n上書きしてもよろしいですか？  "));
}

}  // namespace
}  // namespace qv

#include "dataexchange/FExport.h"
#include "app/settings/Settings.h"

namespace qv {
namespace {

// The window over a temporary book and a fake list: its refusals before anything is written.
class ExportWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ProgramGlobals& g = G();
        // The globals belong to the whole test program, so a full copy is taken before the first
        // change and put back in TearDown. The paths are moved into the temporary folder before
        // the data module and the window are made.
        saved = g;
        g.gUserPath = (tmp.path() / "user").string() + "/";
        g.gDataPath = (tmp.path() / "data").string() + "/";
        fs::create_directories(g.gUserPath);
        fs::create_directories(g.gDataPath);
        dm = std::make_unique<TDMQuvarn215>(TDataModuleSettings{});
        table::Table::Create(tmp.path() / "Adrs.DB", AdrsTableDef(), kBuiltInTablePassword);
        dm->AdrsTable = std::make_unique<table::Table>(tmp.path() / "Adrs.DB");
        dm->AdrsTable->Open(kBuiltInTablePassword);
        for (int i = 0; i < 3; ++i) {
            dm->AdrsTable->Append();
            dm->AdrsTable->SetString("CorpKanji", Sjis("社") + std::to_string(i));
            dm->AdrsTable->Post();
        }
        auto rows = std::make_unique<FakeRows>();
        rows->count = 3;
        // Rows 0 and 2 are entries 1 and 3 here, so an export of the selection must hold 社0 and 社2
        // and skip 社1.
        rows->selected = {0, 2};
        rows->recNoBase = 1;
        window = std::make_unique<TFileExport>(std::move(rows), *dm, nullptr);
        // No stored settings choose the enciphered type; these cases are about the plain one.
        window->rbNormal->setChecked(true);
    }
    void TearDown() override {
        // The window was given a reference to the data module, so it has to go first.
        window.reset();
        dm.reset();
        G() = saved;
    }
    TempDir tmp;
    ProgramGlobals saved;
    std::unique_ptr<TDMQuvarn215> dm;
    std::unique_ptr<TFileExport> window;
};

TEST_F(ExportWindow, ProtectedItemsAndTheRowLimitAreRefused) {
    TFileExport& w = *window;
    EXPECT_FALSE(w.btnExport->isEnabled()) << "no item chosen";
    // The row of the source grid is the item number: row 17 is item 17.
    w.sgSrc->setCurrentCell(17, 0);  // マイナンバー
    w.SetClick();
    EXPECT_EQ(w.panel->DataCount(), 2);
    EXPECT_TRUE(w.btnExport->isEnabled());

    ScriptedMessageBox boxes;
    // With an admin password set and admin mode off, the first refusal is due. Turning admin mode
    // on below gets past it and meets the second one, which wants the enciphered type for such
    // items.
    G().gAdminPassword = "pbkdf2-sha256$1$x$y";
    G().gAdminMode = false;
    boxes.QueueAnswer(IDOK);
    w.ExportClick();
    EXPECT_TRUE(boxes.TextIs(0, "管理者モードでなければマイナンバー項目や  \r\n保護メモ項目などを出力できません  "));
    EXPECT_TRUE(boxes.FlagsAre(0, MB_OK | MB_ICONWARNING));
    G().gAdminMode = true;
    boxes.QueueAnswer(IDOK);
    w.ExportClick();
    EXPECT_TRUE(boxes.TextIs(1, "マイナンバー項目や保護メモ項目などを出力する場合  \r\n"
                                "出力タイプを「暗号化出力」にする必要があります  "));
    EXPECT_EQ(boxes.Count(), 2u) << "nothing asked after a refusal";

    w.AllDeleteClick();
    EXPECT_FALSE(w.btnExport->isEnabled());
    // AllSet gives 81 rows and each AddClick one more until the list is full, so both ways of
    // adding a row must then be refused, each with its own box.
    w.AllSetClick();
    while (!w.ItemRows().Full()) w.AddClick();
    boxes.QueueAnswers({IDOK, IDOK});
    w.SetClick();
    w.AddClick();
    EXPECT_TRUE(boxes.TextIs(2, "セットできる最大項目数は150項目です  "));
    EXPECT_TRUE(boxes.TextIs(3, "セットできる最大項目数は150項目です  "));
    EXPECT_EQ(w.ItemRows().Count(), kMaxExportRows);
}

TEST_F(ExportWindow, AnExportWritesTheChosenRowsAndSavesTheSettings) {
    TFileExport& w = *window;
    w.sgSrc->setCurrentCell(18, 0);  // 会社名
    w.SetClick();
    ScriptedMessageBox boxes;
    FakeSaveDialog dialog;
    InstallSaveDialog(&dialog);
    // The name has no extension; type 2 makes it out.csv, and that full name is also what the
    // settings must remember.
    dialog.answers.push_back(SaveDialogAnswer{QString::fromStdString((tmp.path() / "out").string()), 2});
    boxes.QueueAnswers({IDYES, IDOK});
    w.ExportClick();
    // The installed dialog is a local of this test, so it is taken out again before it goes out of
    // scope.
    InstallSaveDialog(nullptr);
    EXPECT_TRUE(boxes.TextIs(1, "テキストファイルの出力が完了しました  \r\n\r\n対象件数 : 2 件  \r\n出力件数 : 2 件  "));
    EXPECT_EQ(ReadFileBytes(tmp.path() / "out.csv"), Sjis("会社名\r\n社0\r\n社2\r\n"));
    // Opens the settings file afresh, so the values must have been written to disk by the export
    // itself.
    const IniFile ini(SettingsFilePath());
    EXPECT_EQ(ini.ReadString(kFileExportSection, "Layout1", ""), "18");
    EXPECT_EQ(ini.ReadString(kFileExportSection, "FileNormal", ""), (tmp.path() / "out.csv").string());
}

// An export that fills the disk says that the disk is full, in the backup's words, and leaves no
// file behind.
TEST_F(ExportWindow, AnExportToAFullDiskSaysTheDiskIsFull) {
    dm->AdrsTable->StartTransaction();
    for (int i = 0; i < 2000; ++i) {
        dm->AdrsTable->Append();
        dm->AdrsTable->SetString("CorpKanji", std::string(100, 'x'));
        dm->AdrsTable->Post();
    }
    dm->AdrsTable->Commit();
    // The fixture's list has only three rows, so this test needs its own list and window: the 3
    // entries from SetUp and the 2000 added here. Nothing is selected in it, hence the choice of
    // all rows below.
    auto rows = std::make_unique<FakeRows>();
    rows->count = 2003;
    rows->recNoBase = 1;
    TFileExport w(std::move(rows), *dm, nullptr);
    w.rbNormal->setChecked(true);
    w.panel->rbAll->setChecked(true);
    w.sgSrc->setCurrentCell(18, 0);  // 会社名
    w.SetClick();
    ScriptedMessageBox boxes;
    FakeSaveDialog dialog;
    InstallSaveDialog(&dialog);
    const fs::path out = tmp.path() / "out.csv";
    dialog.answers.push_back(SaveDialogAnswer{QString::fromStdString((tmp.path() / "out").string()), 2});
    boxes.QueueAnswers({IDYES, IDOK});
    {
        // The block lifts the limit again before the checks, so that they do not run under it.
        FileSizeLimit full(64 * 1024);  // the list is some 200 KB
        ASSERT_TRUE(full.Active());
        w.ExportClick();
    }
    InstallSaveDialog(nullptr);
    EXPECT_TRUE(boxes.TextIs(1, "保存できませんでした  \r\n" + out.string() + "  \r\n空き容量が足りません  ")) << boxes.TextUtf8(1);
    EXPECT_TRUE(boxes.FlagsAre(1, MB_OK | MB_ICONERROR));
    EXPECT_FALSE(fs::exists(out));
}

// The save dialog starts where the user keeps his files, not in the data folder: in the folder of
// the file written last when it is there, else in the documents folder; the enciphered type too.
TEST_F(ExportWindow, TheSaveDialogStartsInTheUsersFolders) {
    TempHome home;
    ScriptedMessageBox boxes;
    FakeSaveDialog dialog;
    InstallSaveDialog(&dialog);
    for (const StartFolderCase& c : StartFolderCases(home, tmp.path(), "out.csv")) {
        SCOPED_TRACE(c.what);
        IniFile ini(SettingsFilePath());
        ini.WriteString(kFileExportSection, "FileNormal", c.stored.string());
        // The stored path has to be on disk before the window is made, because each case builds a
        // new window to pick it up.
        ASSERT_TRUE(ini.UpdateFile());
        auto rows = std::make_unique<FakeRows>();
        rows->count = 1;
        TFileExport w(std::move(rows), *dm, nullptr);
        for (int answer : c.answers) boxes.QueueAnswer(answer);
        // No dialog answer is queued, so the choice ends as cancelled, code 9. The folder the
        // dialog was asked to open in is what counts.
        EXPECT_EQ(w.ChooseNormalFile(), 9);
        ASSERT_FALSE(dialog.requests.empty());
        EXPECT_EQ(dialog.requests.back().folder, QString::fromStdString(c.folder.string()));
    }

    window->sgSrc->setCurrentCell(18, 0);  // 会社名
    window->SetClick();
    window->rbEncrypt->setChecked(true);
    // Empties the requests of the cases above, so that the one counted below comes from this
    // click.
    dialog.requests.clear();
    boxes.QueueAnswers({IDYES});
    window->ExportClick();
    InstallSaveDialog(nullptr);
    ASSERT_EQ(dialog.requests.size(), 1u);
    EXPECT_EQ(dialog.requests[0].folder, QString::fromStdString(home.Documents().string()));
}

// An export killed half-way left its temporary beside the file it was writing; the next export
// into that folder removes it, and leaves no note for the start's sweep once it has ended.
TEST_F(ExportWindow, AnExportRemovesWhatAKilledExportLeftInItsFolder) {
    TFileExport& w = *window;
    w.sgSrc->setCurrentCell(18, 0);  // 会社名
    w.SetClick();
    const fs::path folder = tmp.path() / "chosen";
    const fs::path left = LeaveDeadTemporary(folder / "old.csv");
    ScriptedMessageBox boxes;
    FakeSaveDialog dialog;
    InstallSaveDialog(&dialog);
    // The new file has another name than the one whose temporary was left, so the clearing must go
    // by the folder and not by the file name.
    dialog.answers.push_back(SaveDialogAnswer{QString::fromStdString((folder / "out").string()), 2});
    boxes.QueueAnswers({IDYES, IDOK});
    w.ExportClick();
    InstallSaveDialog(nullptr);
    EXPECT_EQ(ReadFileBytes(folder / "out.csv"), Sjis("会社名\r\n社0\r\n社2\r\n"));
    EXPECT_FALSE(fs::exists(left));
    EXPECT_FALSE(IniFile(SettingsFilePath()).SectionExists("DESTINATION WORK"));
}

}  // namespace
}  // namespace qv
