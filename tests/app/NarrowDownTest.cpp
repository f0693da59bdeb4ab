/*
 * Tests the filter that picks address entries by conditions on their fields, and the byte layouts
 * in which such conditions are saved. The matching tests start from one base entry, let each row
 * of a table change it a little, and pass it to a matcher whose context carries the condition, the
 * group choice, the off switch and the hiding of My Number. The storage tests share one worked
 * condition and its bytes: it is encoded, decoded, cut short, written to a file and read again.
 * Named patterns hold the same bytes behind a name, so a change to the condition's layout shows in
 * both groups.
 */
#include "app/books/NarrowDown.h"

#include <gtest/gtest.h>

#include <functional>

#include "app/shared/AppSubText.h"
#include "tests/app/FakeEntry.h"
#include "app/shared/FieldCipher.h"
#include "platform/testing/FileBytes.h"
#include "platform/testing/ScriptedMessageBox.h"
#include "app/settings/Settings.h"
#include "platform/text/SjisLiteral.h"
#include "platform/testing/TempDir.h"

namespace {

using namespace qv;
using qv::testing_support::FakeEntry;
using text::Sjis;
namespace fs = std::filesystem;

// BaseEntry enciphers My Number with this key and the match test hands the same one to the matcher
// as ProtectKey. If the two differed, the cases that expect to find "1234" at the start of the
// number would fail.
constexpr const char* kNarrowKey = "3948kq210zdwhnsa";

// Takes the text as UTF-8 and keeps it in Shift_JIS, the form in which the fields are compared and
// the files written.
TNarrowDownItem TextItem(int itemNo, std::string_view utf8, int match) {
    TNarrowDownItem i;
    i.ItemNo = itemNo;
    i.ValueKind = kNarrowText;
    i.Text = Sjis(utf8);
    // An empty text drops the match kind it was given, because no text together with kMatchNone is
    // how a condition asks for a blank field.
    i.Match = i.Text.empty() ? kMatchNone : match;
    return i;
}
TNarrowDownItem Blank(int itemNo) { return TextItem(itemNo, "", kMatchNone); }
// value is the index of the choice in the field's list, counted from 0; notFlag turns the result
// round, so the item holds for entries that do not have that choice.
TNarrowDownItem ListItem(int itemNo, int value, bool notFlag = false) {
    TNarrowDownItem i;
    i.ItemNo = itemNo;
    i.ValueKind = kNarrowList;
    i.Value1 = value;
    i.NotFlag = notFlag;
    return i;
}
// The months are numbers of the form year times 100 plus month: 201501 is January 2015. The item
// is tied to kFieldPubDate, the field the range cases change.
TNarrowDownItem Range(int from, int to) {
    TNarrowDownItem i;
    i.ItemNo = kFieldPubDate;
    i.ValueKind = kNarrowYearMonth;
    i.Value1 = from;
    i.Value2 = to;
    return i;
}
// Stores its arguments as they are, without the conversion and the blank rule of TextItem. Names
// need this, as their text is already in wide-hex form, and so do the combinations that no
// ordinary item has, such as a text kind on a list row.
TNarrowDownItem Raw(int itemNo, int kind, std::string text, int match, int v1 = 0) {
    TNarrowDownItem i;
    i.ItemNo = itemNo;
    i.ValueKind = kind;
    i.Text = std::move(text);
    i.Match = match;
    i.Value1 = v1;
    return i;
}

// Gives the wide-hex form in which BaseEntry stores the name and in which the conditions on names
// carry their text.
std::string Wide(std::u16string_view s) { return EncodeWideHex(s); }

// One row of the table. The last three members have defaults, so a row that needs only the last
// must spell out the ones before it: "false, 0, false, true" expects no match, with no group
// choice, the condition switched on and My Number hidden.
struct MatchCase {
    const char* name;
    std::vector<TNarrowDownItem> items;
    bool andAll;
    std::function<void(FakeEntry&)> entry;
    bool expected;
    int viewGroup = 0;
    bool disable = false;
    bool myNumberHidden = false;
};

// One entry that the cases change a little: company "株式会社ｃA商事", telephone 0312345678.
FakeEntry BaseEntry() {
    // The stray spaces are deliberate. Those round the company name make the prefix and suffix
    // cases depend on trimming, and the one after 千代田区 would break the search for 都千代田区丸 if the
    // address parts were joined untrimmed.
    FakeEntry e(7, {{EntryText::Tel, "0312345678"},
                    {EntryText::CorpKanji, "  株式会社ｃA商事 "},
                    {EntryText::Tdfkn, "東京都"},
                    {EntryText::Adrs1, "千代田区 "},
                    {EntryText::Adrs2, "丸の内"},
                    {EntryText::Dptmnt, "営業部"},
                    {EntryText::PubDate, "201501"},
                    {EntryText::SymbolMark, "★"}});
    // The name is stored in wide-hex form here; the rows that test a plainly stored name overwrite
    // it through SetRaw.
    e.SetRaw(EntryText::NameKanji, Wide(u"山田太郎"));
    e.SetRaw(EntryText::MyNumber, EncryptStr("123456789012", kNarrowKey));
    return e;
}

// Each row gives its items, whether all of them must hold, a change to the base entry and the
// expected answer. The row looking for ア guards against matching bytes instead of characters: in
// Shift_JIS ｃA is 82 83 41 and ア is 83 41, so a plain byte search would find ア starting in the
// middle of ｃ.
std::vector<MatchCase> MatchCases() {
    // For the rows that test the base entry as it stands.
    auto none = [](FakeEntry&) {};
    // Further down, the group rows show that a choice is one above the group it keeps: 1 keeps
    // entries without a group, 3 keeps group 2. Switching the condition off skips its items but
    // not the group choice. A hidden My Number fails even the blank test, so the answer does not
    // tell whether a number is there. The symbol rows take index 5 as the last of six marks, which
    // makes 6 out of range.
    return {
        // Text items and their match kinds (fields are trimmed before the test).
        {"prefix holds", {TextItem(11, "株式", kMatchPrefix)}, true, none, true},
        {"prefix needs the first occurrence at the start", {TextItem(11, "商事", kMatchPrefix)}, true, none, false},
        {"contains", {TextItem(11, "会社", kMatchContains)}, true, none, true},
        {"contains never starts inside a character", {TextItem(11, "ア", kMatchContains)}, true, none, false},
        {"suffix", {TextItem(11, "商事", kMatchSuffix)}, true, none, true},
        {"suffix longer than the field", {TextItem(1, "00312345678", kMatchSuffix)}, true, none, false},
        {"case-sensitive", {TextItem(11, "ｃa", kMatchContains)}, true, none, false},
        {"no width folding", {TextItem(1, "０３", kMatchPrefix)}, true, none, false},
        {"history item", {TextItem(12, "営業", kMatchPrefix)}, true, none, true},
        {"blank test holds for blanks only", {Blank(16)}, true, [](FakeEntry& e) { e.Set(EntryText::URL, "   "); },
         true},
        {"blank test fails on text", {Blank(11)}, true, none, false},
        {"address joined across fields", {TextItem(8, "都千代田区丸", kMatchContains)}, true, none, true},
        {"name compared in stored form", {Raw(kFieldName, kNarrowText, Wide(u"山田"), kMatchPrefix)}, true, none,
         true},
        {"name suffix in stored form", {Raw(kFieldName, kNarrowText, Wide(u"太郎"), kMatchSuffix)}, true, none, true},
        // Names stored as plain text are a legal stored form: compared by the characters they stand for.
        {"name stored plain, prefix", {Raw(kFieldName, kNarrowText, Wide(u"山田"), kMatchPrefix)}, true,
         [](FakeEntry& e) { e.SetRaw(EntryText::NameKanji, Sjis(" 山田太郎 ")); }, true},
        {"name stored plain, contains", {Raw(kFieldName, kNarrowText, Wide(u"田太"), kMatchContains)}, true,
         [](FakeEntry& e) { e.SetRaw(EntryText::NameKanji, Sjis("山田太郎")); }, true},
        {"name stored plain, suffix", {Raw(kFieldName, kNarrowText, Wide(u"太郎"), kMatchSuffix)}, true,
         [](FakeEntry& e) { e.SetRaw(EntryText::NameKanji, Sjis("山田太郎")); }, true},
        {"name stored plain, other name", {Raw(kFieldName, kNarrowText, Wide(u"鈴木"), kMatchPrefix)}, true,
         [](FakeEntry& e) { e.SetRaw(EntryText::NameKanji, Sjis("山田太郎")); }, false},
        {"name stored plain, prefix not at the start", {Raw(kFieldName, kNarrowText, Wide(u"太郎"), kMatchPrefix)},
         true, [](FakeEntry& e) { e.SetRaw(EntryText::NameKanji, Sjis("山田太郎")); }, false},
        {"name stored plain, blank test", {Blank(kFieldName)}, true,
         [](FakeEntry& e) { e.SetRaw(EntryText::NameKanji, "  "); }, true},
        {"name stored plain beginning with @", {Raw(kFieldName, kNarrowText, Wide(u"@ho"), kMatchPrefix)}, true,
         [](FakeEntry& e) { e.SetRaw(EntryText::NameKanji, "@home"); }, true},
        {"wide-hex name contains across characters", {Raw(kFieldName, kNarrowText, Wide(u"田太"), kMatchContains)},
         true, none, true},
        {"joint name stored plain", {Raw(kFieldJoint5, kNarrowText, Wide(u"花子"), kMatchContains)}, true,
         [](FakeEntry& e) { e.SetRaw(EntryText::Joint5, Sjis("山田花子")); }, true},
        {"joint name stored wide-hex", {Raw(kFieldJoint1, kNarrowText, Wide(u"花子"), kMatchSuffix)}, true,
         [](FakeEntry& e) { e.SetRaw(EntryText::Joint1, Wide(u"山田花子")); }, true},
        {"keyword 8", {TextItem(31, "VIP", kMatchContains)}, true,
         [](FakeEntry& e) { e.Set(EntryText::Keyword8, "xVIPx"); }, true},
        {"note", {TextItem(32, "至急", kMatchContains)}, true,
         [](FakeEntry& e) { e.Set(EntryText::Note, "折返し\r\n至急"); }, true},
        // My Number: deciphered, hidden from all but the administrator.
        {"my number in plain", {TextItem(kFieldMyNumber, "1234", kMatchPrefix)}, true, none, true},
        {"my number hidden", {TextItem(kFieldMyNumber, "1234", kMatchPrefix)}, true, none, false, 0, false, true},
        {"my number blank test hidden", {Blank(kFieldMyNumber)}, true,
         [](FakeEntry& e) { e.SetRaw(EntryText::MyNumber, ""); }, false, 0, false, true},
        {"my number blank test", {Blank(kFieldMyNumber)}, true,
         [](FakeEntry& e) { e.SetRaw(EntryText::MyNumber, ""); }, true},
        {"my number that does not decipher", {TextItem(kFieldMyNumber, "1", kMatchContains)}, true,
         [](FakeEntry& e) { e.SetRaw(EntryText::MyNumber, "0C00112233"); }, false},
        // List choices.
        {"main number", {ListItem(kFieldTelDiv, 0)}, true, [](FakeEntry& e) { e.telDiv = 3; }, true},
        {"main number not", {ListItem(kFieldTelDiv, 0, true)}, true, [](FakeEntry& e) { e.telDiv = 3; }, false},
        {"not a main number, inverted", {ListItem(kFieldTelDiv, 0, true)}, true, none, true},
        {"private", {ListItem(kFieldPrivCorp, 0)}, true, [](FakeEntry& e) { e.privCorp = true; }, true},
        {"company", {ListItem(kFieldPrivCorp, 1)}, true, none, true},
        {"company, entry private", {ListItem(kFieldPrivCorp, 1)}, true, [](FakeEntry& e) { e.privCorp = true; },
         false},
        {"symbol", {ListItem(kFieldSymbolMark, 5)}, true, none, true},
        {"symbol compared untrimmed", {ListItem(kFieldSymbolMark, 5)}, true,
         [](FakeEntry& e) { e.Set(EntryText::SymbolMark, "★ "); }, false},
        {"other symbol, inverted", {ListItem(kFieldSymbolMark, 0, true)}, true, none, true},
        // Year-month range, both ends inclusive.
        {"first month of the range", {Range(201501, 201512)}, true, none, true},
        {"last month of the range", {Range(201501, 201512)}, true,
         [](FakeEntry& e) { e.Set(EntryText::PubDate, " 201512"); }, true},
        {"after the range", {Range(201501, 201512)}, true, [](FakeEntry& e) { e.Set(EntryText::PubDate, "201601"); },
         false},
        {"no date", {Range(201501, 201512)}, true, [](FakeEntry& e) { e.Set(EntryText::PubDate, ""); }, false},
        {"date not a number", {Range(201501, 201512)}, true,
         [](FakeEntry& e) { e.Set(EntryText::PubDate, "2015/1"); }, false},
        // Items only a hand-made file carries never hold.
        {"item beyond the table", {Raw(40, kNarrowText, "", kMatchNone)}, true, none, false},
        {"list choice on a text row", {Raw(11, kNarrowList, "", kMatchNone, 0)}, true, none, false},
        {"text on a list row", {Raw(kFieldTelDiv, kNarrowText, "", kMatchNone)}, true, none, false},
        {"unknown value kind", {Raw(11, 7, "", kMatchNone)}, true, none, false},
        {"text with no match kind", {Raw(11, kNarrowText, Sjis("株式"), kMatchNone)}, true, none, false},
        {"symbol index beyond the marks", {ListItem(kFieldSymbolMark, 6)}, true, none, false},
        // Combine modes.
        {"all: every item holds", {TextItem(1, "03", kMatchPrefix), TextItem(11, "商事", kMatchSuffix)}, true, none,
         true},
        {"all: one item fails",
         {TextItem(1, "03", kMatchPrefix), TextItem(11, "商事", kMatchSuffix), ListItem(kFieldTelDiv, 0)}, true, none,
         false},
        {"any: the third holds",
         {TextItem(1, "06", kMatchPrefix), TextItem(11, "銀行", kMatchSuffix), TextItem(12, "営業部", kMatchPrefix)},
         false, none, true},
        {"any: none holds", {TextItem(1, "06", kMatchPrefix), TextItem(11, "銀行", kMatchSuffix)}, false, none, false},
        // Group choice and switching the condition off.
        {"no items: every entry", {}, true, none, true},
        {"no items, any: every entry", {}, false, none, true},
        {"group choice 1 keeps entries without a group", {}, true, none, true, 1},
        {"group choice 1 drops grouped entries", {}, true, [](FakeEntry& e) { e.group = 2; }, false, 1},
        {"group choice 3 keeps group 2", {}, true, [](FakeEntry& e) { e.group = 2; }, true, 3},
        {"group choice 3 drops group 1", {}, true, [](FakeEntry& e) { e.group = 1; }, false, 3},
        {"disabled condition passes", {TextItem(1, "06", kMatchPrefix)}, true, none, true, 0, true},
        {"disabled condition keeps the group choice", {TextItem(1, "06", kMatchPrefix)}, true,
         [](FakeEntry& e) { e.group = 4; }, false, 1, true},
    };
}

TEST(NarrowDownMatch, Cases) {
    for (const auto& c : MatchCases()) {
        TNarrowDownCondition condition;
        condition.Items = c.items;
        condition.AndAll = c.andAll;
        TNarrowDownContext context;
        context.ViewGroup = c.viewGroup;
        // The context holds only the address of the condition, so the condition is declared before
        // the matcher in the same scope and outlives it.
        context.Condition = &condition;
        context.DisableSearch = c.disable;
        context.MyNumberHidden = c.myNumberHidden;
        context.ProtectKey = kNarrowKey;
        // A fresh entry for each row, so that a change made by one row does not reach the next.
        FakeEntry e = BaseEntry();
        c.entry(e);
        TNarrowDownMatcher matcher(context);
        EXPECT_EQ(matcher.Match(e), c.expected) << c.name;
        // The row index takes every entry without testing one when the matcher says so.
        if (matcher.AcceptsEvery()) {
            // This is checked one way only: a matcher that claims to take every entry must not do
            // so for a row that expects a refusal. A matcher that makes no such claim is still
            // right, as its Match has been tested above.
            EXPECT_TRUE(c.expected) << c.name;
        }
    }
    // A missing condition and one without items count the same, and with group choice 0 both take
    // everything. Group choice 1 alone is enough to make testing each entry necessary.
    TNarrowDownCondition none;
    EXPECT_TRUE(TNarrowDownMatcher(MakeNarrowDownContext(0, nullptr, false)).AcceptsEvery());
    EXPECT_TRUE(TNarrowDownMatcher(MakeNarrowDownContext(0, &none, false)).AcceptsEvery());
    EXPECT_FALSE(TNarrowDownMatcher(MakeNarrowDownContext(1, &none, false)).AcceptsEvery());
}

// My Number is hidden only when an administrator password is set and the administrator mode is
// off. The three steps go through no password, a password alone, and a password with the mode on.
TEST(NarrowDownMatch, ContextFollowsTheAdministratorState) {
    // The state is global to the process, so it is reset before the first check and again at the
    // end, to keep the password and the mode out of the other tests.
    ResetGlobals();
    EXPECT_FALSE(MakeNarrowDownContext(0, nullptr, false).MyNumberHidden);
    G().gAdminPassword = "pbkdf2-sha256$1$00$00";
    EXPECT_TRUE(MakeNarrowDownContext(0, nullptr, false).MyNumberHidden);
    G().gAdminMode = true;
    EXPECT_FALSE(MakeNarrowDownContext(0, nullptr, false).MyNumberHidden);
    ResetGlobals();
}

TEST(NarrowDownTable, RowsAndLists) {
    // Stops the test here if the row is missing, since the next lines read through the pointer.
    ASSERT_NE(AdrsFieldDef(33), nullptr);
    EXPECT_EQ(AdrsFieldDef(33)->Caption, Sjis("シンボルマーク"));
    EXPECT_EQ(AdrsFieldDef(8)->MaxLength, 256);
    EXPECT_EQ(AdrsFieldDef(29)->InputType, kInputHistory);
    // Row 33 is the last one: the number after it and a negative number both give null instead of
    // reading outside the table.
    EXPECT_EQ(AdrsFieldDef(34), nullptr);
    EXPECT_EQ(AdrsFieldDef(-1), nullptr);
    EXPECT_EQ(ValueKindOfRow(4), kNarrowYearMonth);
    EXPECT_EQ(ValueKindOfRow(9), kNarrowList);
    EXPECT_EQ(ValueKindOfRow(12), kNarrowText);
    // The order matters, because a condition stores the index and not the words: 0 is 個人 and 1 is
    // 会社, as the private and company rows of the match table expect.
    EXPECT_EQ(AdrsFieldList(9), (std::vector<std::string>{Sjis("個人"), Sjis("会社")}));
    EXPECT_EQ(AdrsFieldList(33).size(), 6u);
    EXPECT_TRUE(AdrsFieldList(11).empty());
}

// ---- files ----

std::string Hex(std::string_view hex) {
    std::string out;
    // The step is left to the body, as a space or a bar takes one character and a byte takes two
    // digits: "02 | 01" becomes the two bytes 02 and 01.
    for (std::size_t i = 0; i + 1 < hex.size();) {
        if (hex[i] == ' ' || hex[i] == '|') {
            ++i;
            continue;
        }
        out.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
        i += 2;
    }
    return out;
}

// The worked example: 電話番号 前方一致 "03", or 代表電話 以外.
TNarrowDownCondition Example() {
    TNarrowDownCondition c;
    c.Items = {TextItem(1, "03", kMatchPrefix), ListItem(kFieldTelDiv, 0, true)};
    // Differs from the default of true, so a reader that lost the combine mode would not compare
    // equal to this condition.
    c.AndAll = false;
    return c;
}
// The first byte counts the items. Each item begins with its number and its kind. The text item
// goes on with a length of four bytes, lowest first (02 00 00 00), the characters 30 33, the match
// kind and the not flag; the list item has a four-byte value in place of length and text. The last
// byte is the combine mode. That makes 1 + 10 + 8 + 1 = 20 bytes.
const char* const kExampleBytes = "02 | 01 00 02 00 00 00 30 33 00 00 | 02 01 00 00 00 00 FF 01 | 00";

TEST(SearchList, ExampleBytes) {
    EXPECT_EQ(EncodeSearchList(Example()), Hex(kExampleBytes));
    EXPECT_EQ(DecodeSearchList(Hex(kExampleBytes)), Example());
}

TEST(SearchList, EveryKindRoundTrips) {
    TNarrowDownCondition c;
    // The last item has a kind of 7, which the matcher never lets hold, yet it must come back from
    // the file unchanged.
    c.Items = {Blank(11), TextItem(kFieldName, "", kMatchNone), Range(199501, 201612), ListItem(33, 5, true),
               Raw(12, 7, "", 2)};
    // Set directly, because the name's text is stored in wide-hex form and TextItem would have
    // dropped the match kind of an empty text.
    c.Items[1].Text = Wide(u"髙橋");
    c.Items[1].Match = kMatchContains;
    const auto bytes = EncodeSearchList(c);
    ASSERT_TRUE(bytes);
    const auto back = DecodeSearchList(*bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, c);
    EXPECT_EQ(back->Items[0].Match, kMatchNone);
}

// A list item is stored with its value but without a text or a second value. What was left in
// those two members is lost on the way and must read back as the defaults, not as leftovers.
TEST(SearchList, FieldsTheKindDoesNotStoreReadBackEmpty) {
    TNarrowDownItem i = ListItem(2, 0);
    i.Text = "x";
    i.Value2 = 9;
    TNarrowDownCondition c;
    c.Items = {i};
    const auto back = DecodeSearchList(*EncodeSearchList(c));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Items[0], ListItem(2, 0));
}

TEST(SearchList, ShortOrBrokenFilesGiveNothing) {
    const std::string whole = Hex(kExampleBytes);
    // Tries each length from 0 to 19 of the 20 bytes. Even the longest, which lacks only the
    // combine mode, must give nothing, not a condition with a guessed mode.
    for (std::size_t cut = 0; cut < whole.size(); ++cut)
        EXPECT_FALSE(DecodeSearchList(whole.substr(0, cut))) << "cut at " << cut;
    // A negative text length, and one that runs past the end.
    EXPECT_FALSE(DecodeSearchList(Hex("01 | 0B 00 FF FF FF FF 00 00 | 01")));
    // The length says 16 while only four bytes follow it. The line above has a length of -1, which
    // must be refused before it is used as a size.
    EXPECT_FALSE(DecodeSearchList(Hex("01 | 0B 00 10 00 00 00 41 00 00 | 01")));
}

// The count of items is a single byte, so 255 is the most it can tell. One item more must make the
// encoding fail, as the count would otherwise wrap round to 0.
TEST(SearchList, TooManyItemsCannotBeStored) {
    TNarrowDownCondition c;
    c.Items.assign(256, Blank(0));
    EXPECT_FALSE(EncodeSearchList(c));
    c.Items.resize(255);
    EXPECT_TRUE(EncodeSearchList(c));
}

TEST(SearchListFile, LoadAndSave) {
    TempDir tmp;
    const fs::path file = tmp.path() / kSearchListFile;
    TNarrowDownCondition c = Example();
    // The condition holds the example before this call. A missing file must not only return false
    // but also clear it to the defaults, without items and with AndAll true, so that an earlier
    // condition does not stay in force.
    EXPECT_FALSE(LoadSearchList(file, c));
    EXPECT_TRUE(c.Items.empty());
    EXPECT_TRUE(c.AndAll);

    ASSERT_TRUE(SaveSearchList(file, Example()));
    EXPECT_EQ(ReadFileBytes(file), Hex(kExampleBytes));
    EXPECT_TRUE(LoadSearchList(file, c));
    EXPECT_EQ(c, Example());

    // Cut off in its last byte: no condition, not one without its combine mode.
    tmp.WriteFile(kSearchListFile, Hex(kExampleBytes).substr(0, 19));
    EXPECT_FALSE(LoadSearchList(file, c));
    EXPECT_EQ(c, TNarrowDownCondition{});

    // No items: the file goes.
    ASSERT_TRUE(SaveSearchList(file, TNarrowDownCondition{}));
    EXPECT_FALSE(fs::exists(file));
}

TEST(SearchListFile, FailedSaveSaysSoAndKeepsTheFile) {
    TempDir tmp;
    ScriptedMessageBox boxes;
    // The failing save shows a message box; the answer is queued beforehand so that the test does
    // not wait for a person.
    boxes.QueueAnswer(IDOK);
    // The folder "missing" is never made, so the file cannot be created in it.
    EXPECT_FALSE(SaveSearchList(tmp.path() / "missing" / kSearchListFile, Example()));
    EXPECT_TRUE(boxes.TextIs(0, "絞り込み条件が保存できませんでした  "));
    EXPECT_TRUE(boxes.FlagsAre(0, MB_OK | MB_ICONERROR));
}

// The two differ in item kinds, in combine mode and in the length of their names, so a reader that
// loses its place after the first cannot return the second correctly.
std::vector<TNarrowDownPattern> TwoPatterns() {
    TNarrowDownCondition second;
    second.Items = {Range(201001, 201003)};
    return {{Sjis("東京の代表"), Example()}, {Sjis("新規"), second}};
}

TEST(SearchPatterns, Bytes) {
    const auto bytes = EncodePatterns({{"AB", Example()}});
    ASSERT_TRUE(bytes);
    // One pattern, a name of two bytes, the name itself, and then a complete condition with its
    // own item count and combine mode.
    EXPECT_EQ(*bytes, Hex("01 | 02 41 42 |") + Hex(kExampleBytes));
    EXPECT_EQ(DecodePatterns(*bytes), (std::vector<TNarrowDownPattern>{{"AB", Example()}}));
}

TEST(SearchPatterns, ReadingStopsAtTheFirstShortPattern) {
    const std::string bytes = *EncodePatterns(TwoPatterns());
    EXPECT_EQ(DecodePatterns(bytes), TwoPatterns());
    EXPECT_TRUE(DecodePatterns("").empty());
    // The count, the length of the name, the name and the condition: the five characters take two
    // bytes each in Shift_JIS, so the first pattern ends after 1 + 1 + 10 + 20 = 32 bytes.
    const std::size_t firstEnd = 1 + 1 + Sjis("東京の代表").size() + Hex(kExampleBytes).size();
    for (std::size_t cut = 1; cut < bytes.size(); ++cut) {
        const auto read = DecodePatterns(bytes.substr(0, cut));
        // From 32 bytes on the first pattern is whole and is kept, though the count promises two.
        // A single condition cut short gives nothing; a list of patterns gives those read before
        // the cut.
        EXPECT_EQ(read.size(), cut >= firstEnd ? 1u : 0u) << "cut at " << cut;
    }
}

TEST(SearchPatterns, LimitsOfTheLayout) {
    // The count of patterns and the length of a name take one byte each, so 256 of either must be
    // refused. The name here is short, so that the count alone is the reason.
    std::vector<TNarrowDownPattern> many(256, TNarrowDownPattern{"p", {}});
    EXPECT_FALSE(EncodePatterns(many));
    EXPECT_FALSE(EncodePatterns({{std::string(256, 'n'), {}}}));
}

TEST(SearchPatternFile, SaveLoadAndRemove) {
    TempDir tmp;
    const fs::path file = tmp.path() / kSearchPatternFile;
    // A missing file reads as an empty list, which is also what saving an empty list leaves
    // behind, as it removes the file.
    EXPECT_TRUE(LoadPatterns(file).empty());
    ASSERT_TRUE(SavePatterns(file, TwoPatterns()));
    EXPECT_EQ(LoadPatterns(file), TwoPatterns());
    ASSERT_TRUE(SavePatterns(file, {}));
    EXPECT_FALSE(fs::exists(file));

    ScriptedMessageBox boxes;
    boxes.QueueAnswer(IDOK);
    // The failure must be reported in the box as well as by the return value, with the wording for
    // patterns and not the one for conditions.
    EXPECT_FALSE(SavePatterns(tmp.path() / "missing" / kSearchPatternFile, TwoPatterns()));
    EXPECT_TRUE(boxes.TextIs(0, "パターンが保存できませんでした  "));
}

}  // namespace
