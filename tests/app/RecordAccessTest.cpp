/*
 * Checks how address book entries pass between the table and what the list shows: fields into a
 * record and back, cells into texts, all cells at once into the word search, and steps through the
 * sorted rows. The main fixture gives each of its tests an empty table in a temporary directory,
 * and two derived fixtures fill it with two and with forty entries. What is read in bulk or ahead
 * is held against the same cells read from the table one row at a time. Group names and the
 * administrator's password and mode are global, so the fixture resets the globals before and after
 * each test.
 */
#include "app/books/RecordAccess.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>

#include "app/books/AdrsListDefs.h"
#include "app/shared/AppSubText.h"
#include "app/books/DeleteEntries.h"
#include "app/books/NarrowDown.h"
#include "app/books/RowIndex.h"
#include "app/listtools/WordSch.h"
#include <QPushButton>
#include <chrono>
#include <optional>
#include "app/books/BookCopy.h"
#include "platform/text/Cp932Wide.h"
#include "platform/testing/FakeLibraryLoader.h"
#include "app/shared/FieldCipher.h"
#include "platform/testing/ScriptedMessageBox.h"
#include "app/settings/Settings.h"
#include "platform/text/SjisLiteral.h"
#include "platform/table/Table.h"
#include "app/shared/TelHyphen.h"
#include "platform/testing/TempDir.h"
#include "outside/Vornek/VornekApi.h"

namespace {

using namespace qv;
using text::Sjis;
namespace fs = std::filesystem;

// The hyphenation library knows one number.
int FakeGetHyphen(const char* tel, char* out, const char*, const vornek::SystemTime*) {
    // Every other number gets a nonzero result and leaves out untouched. The tests count on such
    // numbers being shown without hyphens, as 0699999999 is.
    if (std::strcmp(tel, "0312345678") != 0) return 3;
    // Twelve characters are copied and no terminating zero; where the text ends is left to the
    // caller.
    std::memcpy(out, "03-1234-5678", 12);
    return 0;
}

std::u16string W(std::string_view utf8) { return cp932::ToWide(Sjis(utf8)); }

// Members are destroyed in reverse order, so adrs_ goes before tmp_, the directory that holds its
// file.
class Book : public ::testing::Test {
protected:
    void SetUp() override {
        ResetGlobals();
        FinalizeHyphenDll();
        // The library has to be registered before LoadHyphenDll asks for it, and under the
        // directory given there, "/prog/".
        loader_.AddLibrary("/prog/Vornek.so", {{"GetHyphen", FakeLibraryLoader::Entry(&FakeGetHyphen)}});
        ASSERT_EQ(LoadHyphenDll("/prog/", "/prog/Dic/"), kHyphenDllOk);
        // Tests encipher with this key what the cells are expected to show deciphered; a value
        // made with another key does not decipher.
        key_ = ProtectKey();
        file_ = tmp_.path() / kAdrsTableName;
        table::Table::Create(file_, AdrsTableDef(), kBuiltInTablePassword);
        adrs_.SetFileName(file_);
        adrs_.Open(kBuiltInTablePassword);
    }
    // AheadBook also calls this in the middle of a test, followed by SetUp. The table stays open
    // here, so that test closes it itself before it removes the file.
    void TearDown() override {
        FreeHyphenDll();
        FinalizeHyphenDll();
        ResetGlobals();
    }

    // Appends an entry; set fills its fields. Returns its RecNo.
    template <class F>
    int Add(F set) {
        // The order is fixed: Append starts the new entry, set fills it, Post stores it. RecNo is
        // read afterwards because the table assigns it, and the cursor still stands on the new
        // entry then.
        adrs_.Append();
        set(adrs_);
        adrs_.Post();
        return adrs_.GetInteger("RecNo");
    }

    // An entry in group 2 whose fields fill most kinds of cell: a telephone number and its kind,
    // a month, an address split over three fields, an enciphered number, a name with a character
    // CP932 lacks, a note over two lines, a symbol with its colour and a time of entry.
    void FillCellKinds(table::Table& t) {
        t.SetInteger("Group", 2);
        t.SetString("Tel", "0312345678");
        t.SetInteger("TelDiv", 3);
        t.SetString("PubDate", "201503");
        t.SetString("Pos", "1234567");
        // The blank after this field and the one before Adrs2 must be gone when the address cell
        // joins the three fields.
        t.SetString("Tdfkn", Sjis("東京都 "));
        t.SetString("Adrs1", Sjis("千代田区"));
        t.SetString("Adrs2", Sjis(" 丸の内"));
        t.SetString("MyNumber", EncryptStr("123456789012", key_));
        t.SetString("NameKanji", EncodeWideHex(u" 山田\u00E9 "));
        t.SetString("Joint1", Sjis("花子"));
        t.SetString("Note", " a\r\nb ");
        t.SetString("SymbolMark", Sjis("★"));
        t.SetInteger("SymbolColor", 0xFF);
        t.SetDateTime("AddDateTime", EncodeDateTime(2015, 3, 4, 5, 6, 7));
    }

    FakeLibraryLoader loader_;
    ScriptedMessageBox boxes_;
    TempDir tmp_;
    fs::path file_;
    table::Table adrs_;
    std::string key_;
};

TEST_F(Book, RecordTakesTheFieldsAsTheMappingSays) {
    const int recNo = Add([&](table::Table& t) {
        t.SetInteger("Group", 3);
        t.SetString("CustomCode", "  C-01 ");
        t.SetString("Tel", "0312345678");
        t.SetString("Fax", " 0699999999");
        t.SetInteger("TelDiv", 3);
        t.SetString("Adrs3", Sjis("\t１丁目 "));
        t.SetBoolean("PrivCorp", true);
        t.SetString("MyNumber", EncryptStr("123456789012", key_));
        t.SetString("ProtectMemo1", EncryptStr(Sjis("口座"), key_));
        t.SetString("ProtectNote", " keep blanks ");
        t.SetString("SymbolMark", Sjis("★ "));
        t.SetString("Note", "one\r\ntwo\r\n");
        t.SetString("NameKanji", EncodeWideHex(u"山田"));
        t.SetInteger("Sender", 4);
        t.SetBoolean("JointPrint3", true);
        t.SetDateTime("AddDateTime", EncodeDateTime(2015, 3, 4, 5, 6, 7));
    });
    // The mode is on to show that it matters to the cells and not to the record: MyNumber and
    // ProtectMemo below are expected in their enciphered form.
    G().gAdminMode = true;  // the protected fields stay enciphered all the same
    TAdrsRecord r;
    FillAdrsRecord(adrs_, r);
    EXPECT_EQ(r.RecNo, recNo);
    EXPECT_EQ(r.Group, 3);
    EXPECT_EQ(r.CustomCode, "C-01");
    EXPECT_EQ(r.Tel, "03-1234-5678");
    // The leading blank is trimmed, and the number stays without hyphens because the library does
    // not know it.
    EXPECT_EQ(r.Fax, "0699999999");
    EXPECT_EQ(r.TelDiv, 3);
    EXPECT_EQ(r.Adrs3.str(), Sjis("１丁目"));
    EXPECT_TRUE(r.PrivCorp);
    EXPECT_EQ(r.MyNumber, EncryptStr("123456789012", key_));
    EXPECT_EQ(r.ProtectMemo[0], EncryptStr(Sjis("口座"), key_));
    // Unlike CustomCode or Adrs3, this text and the symbol mark keep their blanks, so a trim
    // applied to every text would break them.
    EXPECT_EQ(r.ProtectNote, " keep blanks ");
    EXPECT_EQ(r.SymbolMark.str(), Sjis("★ "));
    ASSERT_TRUE(r.Note);
    // The line break that ends the note does not make a third, empty line.
    EXPECT_EQ(*r.Note, (std::vector<std::string>{"one", "two"}));
    // A field that was never filled leaves its pointer empty instead of pointing to an empty list.
    EXPECT_FALSE(r.ExtLink);
    EXPECT_EQ(r.NameKanji, EncodeWideHex(u"山田"));
    EXPECT_EQ(r.Sender, 4);
    // The fields are numbered from 1 and the array from 0, so JointPrint3 is element 2.
    EXPECT_TRUE(r.JointPrints[2]);
    EXPECT_DOUBLE_EQ(r.AddDateTime, EncodeDateTime(2015, 3, 4, 5, 6, 7));
    EXPECT_EQ(r.UpdDateTime, 0);
}

// An entry whose every field holds a value of its own: texts and numbers differ from field to
// field, and the eight flags of variant v are bit v of their numbers 1 to 8, so that over the
// variants 0 to 3 each flag is set somewhere and no two flags agree everywhere.
TAdrsRecord DistinctEntry(int v) {
    TAdrsRecord r;
    // k numbers the texts and numbers, b the flags. Assignments run in a fixed order, so for
    // variant 0 Group is 1001, CustomCode "v0f2", TelDiv 1003 and Fax "0600000004". A field
    // written to the wrong place then shows by its value.
    int k = 0, b = 0;
    const std::string tag = "v" + std::to_string(v) + "f";
    auto text = [&] { return tag + std::to_string(++k); };
    auto number = [&] { return 1000 * (v + 1) + ++k; };
    auto digits = [&] { return "0" + std::to_string(600000000 + 1000 * v + ++k); };
    // PrivCorp is flag 1 and is set in variant 0 alone, IgnoreName is flag 2 and set in variant 1
    // alone, JointPrint is flag 3 and set in both. The last of JointPrints is flag 8, set in
    // variant 3 alone, which is why four variants are needed.
    auto flag = [&] { return ((++b >> v) & 1) != 0; };
    r.RecNo = 999;  // the table numbers its rows itself
    r.Group = number();
    r.CustomCode = text();
    r.Tel = "0312345678";  // the one number the hyphenation library knows
    r.TelDiv = number();
    r.Fax = digits();
    r.PubDate = text();
    r.Portable1 = digits();
    r.Portable2 = digits();
    r.Pos = text();
    r.Tdfkn = text();
    r.Adrs1 = text();
    r.Adrs2 = text();
    r.Adrs3 = text();
    r.AdrsKana = text();
    r.JisCode = text();
    r.KajoCode = text();
    r.Latitude = number();
    r.Longitude = number();
    r.PrivCorp = flag();
    r.MyNumber = text();
    r.CorpKanji = text();
    r.CorpKana = text();
    r.Dptmnt = text();
    r.Post = text();
    r.EmployeeNo = text();
    r.NameKanji = text();
    r.NameKana = text();
    r.Honor = text();
    r.IgnoreName = flag();
    r.URL = text();
    r.EMail1 = text();
    r.EMail2 = text();
    for (auto& s : r.Joint) s = text();
    for (auto& s : r.JointHonor) s = text();
    for (auto& s : r.JointMyNumber) s = text();
    r.JointOwner = number();
    r.JointPrint = flag();
    for (bool& p : r.JointPrints) p = flag();
    r.PrintTarget = number();
    r.Sender = number();
    for (auto& s : r.Keyword) s = text();
    for (auto& s : r.ProtectMemo) s = text();
    r.ProtectNote = text();
    r.SymbolMark = text();
    r.SymbolColor = number();
    // The variant is the number of seconds, so the times differ from entry to entry too.
    r.AddDateTime = EncodeDateTime(2015, 3, 4, 5, 6, v);
    r.UpdDateTime = EncodeDateTime(2016, 7, 8, 9, 10, v);
    r.CodeMain = number();
    r.CodeSub = number();
    r.CodeGenre = number();
    // A braced list evaluates its elements from left to right, so the first line always gets the
    // lower number.
    r.Note = std::vector<std::string>{text(), text()};
    r.ExtLink = std::vector<std::string>{text(), text()};
    return r;
}

TEST_F(Book, EveryFieldOfAnEntryComesBackAsItWasWritten) {
    // All four entries are written before the first is read back, so a read that took its values
    // from the wrong row would show.
    std::vector<std::pair<int, TAdrsRecord>> written;
    for (int v = 0; v < 4; ++v) {
        const TAdrsRecord entry = DistinctEntry(v);
        TAdrsRecord expected = entry;
        // The 999 of the entry gives way to the number that the table assigned.
        expected.RecNo = Add([&](table::Table& t) {
            PutAdrsFields(t, entry);
            // The writer of the row stamps the times.
            t.SetDateTime("AddDateTime", entry.AddDateTime);
            t.SetDateTime("UpdDateTime", entry.UpdDateTime);
        });
        // The one field that is not read back as written: the table holds the bare digits and the
        // record gets the hyphenated form.
        expected.Tel = "03-1234-5678";
        written.emplace_back(v, expected);
    }
    for (const auto& [v, expected] : written) {
        ASSERT_TRUE(adrs_.FindKey({expected.RecNo}));
        // A new record for each entry, so that no value left from the one before can hide a field
        // that was not filled.
        TAdrsRecord read;
        FillAdrsRecord(adrs_, read);
        EXPECT_TRUE(read == expected) << "variant " << v;
    }
}

TEST(AdrsRecordMapping, NamesEveryFieldOfTheTableOnceInTableOrder) {
    std::vector<std::string> mapped;
    for (const TAdrsRecordField& f : AdrsRecordFields()) {
        // A count of 0 stands for a single field under its plain name; a count of n stands for n
        // fields whose names carry the numbers 1 to n.
        if (f.Count == 0) mapped.emplace_back(f.Name);
        for (int n = 1; n <= f.Count; ++n) mapped.push_back(NumberedField(f.Name, n));
    }
    std::vector<std::string> table;
    for (const auto& f : AdrsTableDef().fields) table.push_back(f.name);
    // Comparing the whole lists catches a field that is missing, doubled, unknown or out of place,
    // so a new table field needs its mapping at the same position.
    EXPECT_EQ(mapped, table);
}

TEST_F(Book, LongTextsAreCutWithoutSplittingACharacter) {
    Add([&](table::Table& t) {
        t.SetString("Adrs1", Sjis("あいうえおかきくけこさしすせそたちつてと"));  // 40 bytes into 32
        t.SetString("ProtectNote", std::string(1200, 'x'));
    });
    TAdrsRecord r;
    FillAdrsRecord(adrs_, r);
    // Sixteen of the twenty characters are left, two bytes each, which fills the 32 bytes exactly.
    EXPECT_EQ(r.Adrs1.str(), Sjis("あいうえおかきくけこさしすせそた"));
    EXPECT_EQ(r.ProtectNote.size(), 999u);
}

TEST_F(Book, CellTexts) {
    G().gGroupNames[2] = Sjis("取引先");
    const int recNo = Add([&](table::Table& t) { FillCellKinds(t); });
    ASSERT_TRUE(adrs_.FindKey({recNo}));
    // The ids are list columns. Column 0 is the row counted from 1, so row 4 shows "5". Column 1
    // looks the group number up in the global names, 12 shows the unset PrivCorp as a word, and 43
    // joins the mark and its colour 0xFF as eight hex digits. Columns 44 to 46 show one time
    // whole, as its date and as its time of day. Columns without a value give an empty text, not a
    // missing one.
    const struct {
        int id;
        std::u16string text;
    } cases[] = {
        {0, u"5"},
        {1, W("取引先")},
        {2, u""},
        {3, u"03-1234-5678"},
        {4, W("代表")},
        {5, u""},
        {6, W("2015年03月")},
        {9, u"123-4567"},
        {10, W("東京都千代田区丸の内")},
        {12, W("会社")},
        {13, u"123456789012"},
        {19, u"山田\u00E9"},
        {24, W("花子")},
        {42, u"a\r\nb"},
        {43, W("★,$000000FF")},
        {44, u"2015/03/04 05:06:07"},
        {45, u"2015/03/04"},
        {46, u"05:06:07"},
        {47, u""},
        {49, u""},
        {77, u""},
    };
    for (const auto& c : cases) {
        const auto text = CellText(adrs_, c.id, 4);
        // Stops here when there is no text at all, since the next line dereferences it.
        ASSERT_TRUE(text) << c.id;
        EXPECT_EQ(*text, c.text) << "column " << c.id;
    }

    // The administrator's password hides the number unless the administrator mode is on.
    G().gAdminPassword = "set";
    EXPECT_EQ(*CellText(adrs_, 13, 0), u"************");
    G().gAdminMode = true;
    EXPECT_EQ(*CellText(adrs_, 13, 0), u"123456789012");
}

TEST_F(Book, PostalCodesOfOtherLengthsStayAsTheyAre) {
    // Of these lengths only five is split, after the third digit; seven digits are split in the
    // same place, as the test above shows with 123-4567.
    for (const auto& [stored, shown] : std::vector<std::pair<const char*, const char*>>{
             {"12345", "123-45"}, {"123456", "123456"}, {"123", "123"}, {"", ""}}) {
        Add([stored = stored](table::Table& t) { t.SetString("Pos", stored); });  // clang 14 cannot capture a binding
        // Add leaves the cursor on the entry it posted, so the cell read here is that of the new
        // entry.
        EXPECT_EQ(*CellText(adrs_, 9, 0), W(shown)) << stored;
    }
}

TEST_F(Book, ARowStopsAtAFieldThatDoesNotDecipher) {
    const int recNo = Add([&](table::Table& t) {
        t.SetString("Tel", "0312345678");
        t.SetString("MyNumber", "0C00112233445566778899AABBCCDDEEFF");  // not the key's
        t.SetString("CorpKanji", Sjis("商事"));
    });
    const auto cells = ReadRowCells(adrs_, recNo, 0, {3, 13, 14});
    ASSERT_TRUE(cells);
    // Column 13 fails, so 14 is empty although CorpKanji holds a text, while column 3, read before
    // it, stays. The result keeps one cell for each column asked for.
    EXPECT_EQ(*cells, (std::vector<std::u16string>{u"03-1234-5678", u"", u""}));
    // An entry that does not exist gives no value, which a caller can tell from a row of empty
    // cells.
    EXPECT_FALSE(ReadRowCells(adrs_, recNo + 1, 0, {3}));
}

// ---- the cells of every entry at once: the word search's texts ----

// Two entries that fill every kind of cell.
class SearchBook : public Book {
protected:
    void SetUp() override {
        Book::SetUp();
        G().gGroupNames[2] = Sjis("取引先");
        first_ = Add([&](table::Table& t) {
            FillCellKinds(t);
            t.SetString("CorpKanji", Sjis("山田商事"));
            t.SetString("Keyword1", Sjis("得意先"));
        });
        // The counterpart of the first entry: another value of PrivCorp, a name stored as plain
        // CP932 and a number that does not decipher, which leaves the cells after it empty when
        // the row is read.
        second_ = Add([&](table::Table& t) {
            t.SetString("Tel", "0612345678");
            t.SetBoolean("PrivCorp", true);
            t.SetString("MyNumber", "0C00112233445566778899AABBCCDDEEFF");  // does not decipher
            t.SetString("CorpKanji", Sjis("大阪物産"));
            t.SetString("NameKanji", Sjis("佐藤"));
        });
    }
    int first_ = 0, second_ = 0;
};

TEST_F(SearchBook, CellTextsOfABulkReadAreTheCursorsCellTexts) {
    // Taken once from the table and used for every row of the bulk read, where the cells are not
    // looked up through the cursor.
    const TCellFields fields = CellFieldsOf(adrs_);
    std::vector<int> all, columnOf;
    // All fields are read in table order, so columnOf maps each field to its own index.
    for (std::size_t f = 0; f < adrs_.Definition().fields.size(); ++f) {
        all.push_back(static_cast<int>(f));
        columnOf.push_back(static_cast<int>(f));
    }
    std::vector<std::vector<std::optional<std::u16string>>> bulk;
    adrs_.ReadColumns(all, "", [&](const table::Table::ColumnRow& row) {
        bulk.emplace_back();
        // The row number 6 is the same as in the cursor's call below, as column 0 depends on it.
        for (int id = 0; id < kAdrsListColumnCount; ++id) bulk.back().push_back(CellText(row, columnOf, fields, id, 6));
        return true;
    });
    ASSERT_EQ(bulk.size(), 2u);
    // The second entry was added right after the first, so RecNo minus first_ is the index into
    // the bulk rows, 0 or 1. Cells are compared as optionals: where one side has no text, the
    // other must have none either.
    for (int recNo : {first_, second_}) {
        ASSERT_TRUE(adrs_.FindKey({recNo}));
        for (int id = 0; id < kAdrsListColumnCount; ++id)
            EXPECT_EQ(bulk[static_cast<std::size_t>(recNo - first_)][static_cast<std::size_t>(id)], CellText(adrs_, id, 6))
                << "entry " << recNo << ", column " << id;
    }
}

// The kept texts answer as the cells of each row read one by one would, for every column.
TEST_F(SearchBook, TheWordSearchTextsAnswerAsTheRowsCells) {
    std::vector<int> columns;
    for (int id = 0; id < kAdrsListColumnCount; ++id)
        if (id != kColSymbol) columns.push_back(id);
    // Some words must not be found. "山田商事山田" would match only if the company's cell ran on into
    // the name's, and "***" only if the mask itself were searched. "1" and "2" occur in the row
    // number, which depends on the row and not on the entry.
    const std::vector<std::u16string> words = {
        u"03-1234", W("取引先"), W("代表"), W("2015年03月"), u"123-4567", W("都千代田区丸"), u"123456789012",
        W("会社"), W("個人"), W("山田"), u"\u00E9", W("花子"), W("得意先"), u"a\r\nb", u"2015/03/04 05:06",
        u"05:06:07", W("★"), u"FF", W("佐藤"), W("物産"), u"06-", u"2", u"1", W("商事") + u"\u00E9",
        W("山田商事山田"), u"***",
    };
    for (bool masked : {false, true}) {
        // The mask depends on the password at the time of Prepare, so it is set first, and each
        // round starts with new texts.
        G().gAdminPassword = masked ? "set" : "";
        TWordSearchTexts texts;
        texts.Prepare(adrs_, columns);
        ASSERT_EQ(texts.Size(), 2u);
        for (const std::u16string& word : words) {
            for (int row : {0, 1}) {
                const int recNo = row == 0 ? first_ : second_;
                // The expected answer comes from the cells of the row, read one by one, joined by
                // "or" over the columns.
                auto cells = ReadRowCells(adrs_, recNo, row, columns);
                ASSERT_TRUE(cells);
                bool expected = false;
                for (std::size_t i = 0; i < columns.size(); ++i) {
                    const bool myNumber = columns[i] == 13 || (columns[i] >= 29 && columns[i] <= 33);
                    if (masked && myNumber) continue;  // never searched while masked
                    expected = expected || (*cells)[i].find(word) != std::u16string::npos;
                }
                // Compared as an optional, so that "no such entry" does not pass for "not found".
                EXPECT_EQ(texts.Contains(recNo, row, word), std::optional<bool>(expected))
                    << QString::fromStdU16String(word).toStdString() << ", row " << row << (masked ? ", masked" : "");
            }
        }
    }
    G().gAdminPassword.clear();
    TWordSearchTexts texts;
    texts.Prepare(adrs_, {3});
    EXPECT_EQ(texts.Contains(second_ + 1, 0, u"03"), std::nullopt);  // no such entry
    EXPECT_EQ(texts.Contains(first_, 0, W("山田")), std::optional<bool>(false));  // a column not shown
}

TEST_F(SearchBook, TheWordSearchTextsAreReadAgainWhenWhatTheyShowChanged) {
    TWordSearchTexts texts;
    // Every call goes through the same texts object and prepares it again. Whether it reads the
    // table anew is up to Prepare, and the steps below each change one thing that it has to
    // notice. The result is dereferenced unchecked, so first_ has to exist.
    auto finds = [&](const std::vector<int>& columns, std::string_view word) {
        texts.Prepare(adrs_, columns);
        return *texts.Contains(first_, 0, W(word));
    };
    EXPECT_TRUE(finds({1, 14}, "山田商事"));
    EXPECT_FALSE(finds({1}, "山田商事"));  // other columns
    EXPECT_TRUE(finds({1}, "取引先"));
    // Nothing is written to the table here, so a check of the table alone would keep the old name.
    G().gGroupNames[2] = Sjis("仕入先");
    EXPECT_TRUE(finds({1}, "仕入先"));
    ASSERT_TRUE(adrs_.FindKey({first_}));
    adrs_.Edit();
    adrs_.SetInteger("Group", 0);
    adrs_.Post();
    EXPECT_FALSE(finds({1}, "仕入先"));
    // Another connection's write shows too.
    table::Table other(file_);
    // A second connection to the same file; adrs_ itself makes no write in this step.
    other.Open(kBuiltInTablePassword);
    ASSERT_TRUE(other.FindKey({first_}));
    other.Edit();
    other.SetInteger("Group", 2);
    other.Post();
    EXPECT_TRUE(finds({1}, "仕入先"));
    // Unmasked by the administrator mode.
    G().gAdminPassword = "set";
    EXPECT_FALSE(finds({13}, "123456789012"));
    // The password stays set and only the mode changes, which must be enough to have the number
    // read again.
    G().gAdminMode = true;
    EXPECT_TRUE(finds({13}, "123456789012"));
}

// ---- what the list reads ahead, against every kind of write ----

// Forty entries over a few groups, numbers, addresses and keywords, so that the searches and
// narrow-downs below keep some rows and leave others.
class AheadBook : public Book {
protected:
    void SetUp() override {
        Book::SetUp();
        G().gGroupNames[1] = Sjis("仕入先");
        G().gGroupNames[2] = Sjis("取引先");
        // One transaction around all forty entries, so they reach the book in a single commit.
        table::Transaction tx(adrs_);
        for (int i = 0; i < 40; ++i) recNos_.push_back(Add([&](table::Table& t) { Fill(t, i); }));
        tx.Commit();
        // A copy of the book that parted from it by one commit each: put back, it has the book's
        // change counter. The book then opens as the list window finds it, with no write of its own.
        adrs_.Close();
        fs::copy_file(file_, backup_, fs::copy_options::overwrite_existing);
        for (const fs::path& file : {file_, backup_}) {
            table::Table t(file);
            t.Open(kBuiltInTablePassword);
            // Both files change the same entry, and the words differ: "新しい" is found in the copy's
            // version and not in the book's.
            ASSERT_TRUE(t.FindKey({recNos_[6]}));
            t.Edit();
            t.SetString("CorpKanji", Sjis(file == backup_ ? "新しい商会" : "元の商会"));
            t.Post();
        }
        adrs_.Open(kBuiltInTablePassword);
        for (int id = 0; id < kAdrsListColumnCount; ++id)
            if (id != kColSymbol) columns_.push_back(id);
        TNarrowDownItem tel, address, keyword;
        // Entry 1 has a number starting with 03, an address with 区 and a keyword ending in 客, so
        // it meets all three items; entry 0 meets none of them.
        tel.ItemNo = kFieldTel, tel.Text = "03", tel.Match = kMatchPrefix;
        address.ItemNo = kFieldAddress, address.Text = Sjis("区"), address.Match = kMatchContains;
        keyword.ItemNo = kFieldKeyword1, keyword.Text = Sjis("客"), keyword.Match = kMatchSuffix;
        condition_.Items = {tel, address, keyword};
    }
    // The remainders by 2 to 7 spread the values so that they coincide differently from entry to
    // entry. Entry 0 gets 06, 大阪府, 堺市, 佐藤物産 and 見込み; entry 1 gets 03, 東京都, 千代田区, 山田商事 and 得意客.
    static void Fill(table::Table& t, int i) {
        t.SetInteger("Group", i % 3);
        t.SetString("Tel", (i % 2 ? "03" : "06") + std::to_string(1000000 + i * 7));
        t.SetString("Tdfkn", Sjis(i % 4 ? "東京都" : "大阪府"));
        t.SetString("Adrs1", Sjis(i % 5 ? "千代田区" : "堺市"));
        t.SetString("CorpKanji", Sjis(i % 6 ? "山田商事" : "佐藤物産"));
        t.SetString("Keyword1", Sjis(i % 7 ? "得意客" : "見込み"));
        t.SetBoolean("PrivCorp", i % 2 == 0);
    }

    // Every answer of the word search and the narrow-down from what was read ahead, against the
    // same answers read from the table now.
    void ExpectAnswersOfTheTable(TBookCopy& copy, TWordSearchTexts& texts) {
        // No entry made by Fill holds "新しい". Four of the writes bring it in, so it shows whether
        // an answer was read before or after them.
        const std::vector<std::u16string> words = {u"03-", W("取引先"), W("仕入先"), W("山田"), W("物産"), W("堺"),
                                                   W("得意客"), W("個人"), u"06", W("新しい")};
        for (const TNarrowDownCondition* condition : {static_cast<const TNarrowDownCondition*>(nullptr), static_cast<const TNarrowDownCondition*>(&condition_)}) {
            for (int viewGroup : {0, 2}) {
                SCOPED_TRACE(testing::Message() << (condition ? "narrowed down" : "every entry") << ", view " << viewGroup);
                TRowQuery query;
                query.SortType = 2;
                // Group 2 is the one that entry 4 is moved to, so the view has to gain a row after
                // that write.
                query.ViewGroup = viewGroup;
                query.NarrowDown = condition;
                // Loaded from the table for each combination, so the expected rows never come from
                // anything read ahead.
                TBookCopy fresh;
                fresh.Load(adrs_);
                TRowIndex expected, rows;
                expected.Rebuild(fresh, query, -1);
                // The copy is loaded again only if it is empty or says that it is out of date. A
                // write that IsCurrent missed would leave old rows here and fail the comparison
                // below.
                if (copy.Size() == 0 || !copy.IsCurrent(adrs_)) copy.Load(adrs_);  // as the list does
                rows.Rebuild(copy, query, -1);
                // A failed ASSERT leaves only this helper, not the test that called it.
                ASSERT_EQ(rows.Rows(), expected.Rows());
                // Prepared after the write and before the first question, in the order that the
                // answers rely on.
                texts.Prepare(adrs_, columns_);
                for (int row = 0; row < rows.GetRecordCount(); ++row) {
                    const auto cells = ReadRowCells(adrs_, rows.GetRecNo(row), row, columns_);
                    ASSERT_TRUE(cells);
                    for (const std::u16string& word : words) {
                        bool found = false;
                        for (const std::u16string& cell : *cells) found = found || cell.find(word) != std::u16string::npos;
                        EXPECT_EQ(texts.Contains(rows.GetRecNo(row), row, word), std::optional<bool>(found))
                            << "row " << row << ", " << QString::fromStdU16String(word).toStdString();
                    }
                }
            }
        }
    }
    // Reads ahead as the list window does, in parts of a few entries; at most `parts` of them.
    bool ReadAhead(TBookCopy& copy, TWordSearchTexts& texts, int parts = 1000) {
        // A part is limited to 7, and the loop ends as soon as the reading reports that it is
        // complete.
        for (int i = 0; i < parts; ++i)
            if (ReadListAhead(copy, texts, adrs_, columns_, 7)) return true;
        // Bounded, so a reading that never completes fails the test instead of hanging it.
        return false;
    }

    std::vector<std::int32_t> recNos_;
    std::vector<int> columns_;
    TNarrowDownCondition condition_;
    fs::path backup_ = tmp_.path() / "Backup.DB";
};

TEST_F(AheadBook, WhatIsReadAheadAnswersAsTheTableAfterEveryKindOfWrite) {
    using Write = std::function<void()>;
    auto edit = [&](std::int32_t recNo, auto set) {
        ASSERT_TRUE(adrs_.FindKey({recNo}));
        adrs_.Edit();
        set(adrs_);
        adrs_.Post();
    };
    // The writes only run later, each after a new SetUp. They capture by reference and index
    // recNos_ when they run, so they get the entry numbers of the book that is current then.
    const struct {
        const char* what;
        Write write;
    } writes[] = {
        {"an entry edited", [&] { edit(recNos_[3], [](table::Table& t) {
             t.SetString("Tel", "0699999999");
             t.SetString("CorpKanji", Sjis("新しい会社"));
         }); }},
        {"an entry's group moved", [&] { edit(recNos_[4], [](table::Table& t) { t.SetInteger("Group", 2); }); }},
        {"a new entry", [&] { Add([](table::Table& t) { Fill(t, 1); t.SetString("Keyword1", Sjis("新しい客")); }); }},
        {"an entry deleted", [&] {
             ASSERT_TRUE(adrs_.FindKey({recNos_[5]}));
             adrs_.Delete();
         }},
        {"a selection deleted", [&] {
             // The first entry, one from the middle and the last, deleted without a progress
             // callback.
             DeleteEntries(adrs_, {recNos_[0], recNos_[10], recNos_[39]}, {});
         }},
        {"many entries changed in one transaction", [&] {
             table::Transaction tx(adrs_);
             // Entries 0, 3 and so on up to 39, fourteen in all, change together with five new
             // ones, yet the file sees a single commit.
             for (int i = 0; i < 40; i += 3)
                 edit(recNos_[static_cast<std::size_t>(i)], [](table::Table& t) { t.SetString("Adrs1", Sjis("堺市")); });
             for (int i = 0; i < 5; ++i) Add([i](table::Table& t) { Fill(t, i); });
             tx.Commit();
         }},
        {"a change rolled back", [&] {
             // Without a Commit the change is undone when tx goes out of scope at the end of the
             // write, and the answers must be those from before.
             table::Transaction tx(adrs_);
             edit(recNos_[1], [](table::Table& t) { t.SetString("Tel", "0611111111"); });
         }},
        {"another connection's write", [&] {
             table::Table other(file_);
             other.Open(kBuiltInTablePassword);
             ASSERT_TRUE(other.FindKey({recNos_[2]}));
             other.Edit();
             other.SetString("CorpKanji", Sjis("新しい商店"));
             other.Post();
         }},
        {"the book put back from a copy while it was closed", [&] {
             // The file is replaced while this connection is closed. Its change counter is the
             // same as before, so the counter alone cannot show that the contents differ.
             adrs_.Close();
             fs::copy_file(backup_, file_, fs::copy_options::overwrite_existing);
             adrs_.Open(kBuiltInTablePassword);
         }},
    };
    for (const auto& w : writes) {
        for (bool midway : {false, true}) {
            SCOPED_TRACE(testing::Message() << w.what << (midway ? ", while the list read ahead" : ", after it read ahead"));
            // Each case starts from a new book, built by hand within the one test. SetUp appends
            // to recNos_ and columns_, so both are emptied first, or the indexes used by the
            // writes would point to entries of the book before.
            TearDown();
            adrs_.Close();
            fs::remove(file_);
            recNos_.clear();
            columns_.clear();
            SetUp();
            TBookCopy copy;
            copy.Load(adrs_);
            TWordSearchTexts texts;
            // In the midway case nine parts have to leave the reading unfinished, or it would test
            // the same as the other case. Fewer entries or larger parts would need another count.
            ASSERT_EQ(ReadAhead(copy, texts, midway ? 9 : 1000), !midway);
            w.write();
            // Asked twice: first right after the write, with whatever was read before it, then
            // again once the reading ahead has run to its end.
            ExpectAnswersOfTheTable(copy, texts);
            ASSERT_TRUE(ReadAhead(copy, texts));
            ExpectAnswersOfTheTable(copy, texts);
        }
    }
}

// ---- deleting entries ----

// A delete cancelled from its progress dialog puts every entry back.
TEST_F(Book, ACancelledDeleteLeavesEveryEntry) {
    std::vector<std::int32_t> recNos;
    {
        table::Transaction tx(adrs_);
        for (int i = 0; i < 600; ++i) recNos.push_back(Add([&](table::Table& t) { t.SetString("Tel", std::to_string(i)); }));
        tx.Commit();
    }
    // The whole book, and then only ten entries: a cancel has to work for a short selection as
    // well.
    for (const std::vector<std::int32_t>& doomed :
         {recNos, std::vector<std::int32_t>(recNos.begin(), recNos.begin() + 10)}) {
        SCOPED_TRACE(doomed.size());
        // The clock moves a second at every look: the dialog shows at once.
        auto now = std::chrono::steady_clock::time_point();
        TLongWork::Options options = DeleteWorkOptions();
        // Only the clock is replaced, the other options are those of the real delete. The lambda
        // refers to now, which therefore has to outlive work.
        options.Now = [&now] { return now += std::chrono::seconds(1); };
        TLongWork work(nullptr, options);
        bool pressed = false;
        const TDeleteResult result = DeleteEntries(adrs_, doomed, [&](std::size_t done, std::size_t total) {
            // The answer is taken before the button is pressed, so this call still returns the
            // earlier one and a later Step has to report the cancel.
            const bool goOn = work.Step(done, total);
            // The dialog exists only once enough time has passed; pressed keeps the button from
            // being clicked again.
            if (work.Dialog() && !pressed) {
                auto* cancel = work.Dialog()->findChild<QPushButton*>(QStringLiteral("btnCancel"));
                EXPECT_NE(cancel, nullptr);
                if (cancel) cancel->click();
                pressed = true;
            }
            return goOn;
        });
        EXPECT_TRUE(pressed);
        EXPECT_TRUE(result.Cancelled);
        // Entries deleted before the cancel count as not deleted, since the whole delete is taken
        // back.
        EXPECT_TRUE(result.Deleted.empty());
        EXPECT_EQ(adrs_.RecordCount(), 600);
        for (std::int32_t recNo : doomed) EXPECT_TRUE(adrs_.FindKey({recNo})) << recNo;
        // A transaction left open here would take in the writes that follow.
        EXPECT_FALSE(adrs_.InTransaction());
    }
    // Not cancelled: gone, in the order asked, without the one that was not there.
    const TDeleteResult result = DeleteEntries(adrs_, {recNos[5], 9999, recNos[2]}, {});
    EXPECT_FALSE(result.Cancelled);
    EXPECT_EQ(result.Deleted, (std::vector<std::int32_t>{recNos[5], recNos[2]}));
    // Two of the 600 are gone; the number that was not there does not count.
    EXPECT_EQ(adrs_.RecordCount(), 598);
}

// ---- reading by row and navigation ----

class FakeAccessView : public IRowView {
public:
    // Set after construction, because the row index takes the view in its constructor. It must be
    // set before a row is selected.
    TRowIndex* rows = nullptr;
    std::set<int> selected;
    int focused = -1;
    void ResetRows(int) override { selected.clear(); }
    int SelectedCount() const override { return static_cast<int>(selected.size()); }
    int FocusedRow() const override { return focused; }
    void SetRowSelected(int row, bool select) override {
        if (select)
            selected.insert(row);
        else
            selected.erase(row);
        // Passes each change of selection back to the row index, so that the two agree on what is
        // selected.
        rows->SelectItemChanged(row, select);
    }
    void FocusRow(int row) override { focused = row; }
    void ScrollIntoView(int) override {}
};

TEST_F(Book, NavigationThroughTheShownRows) {
    // The entries get the numbers 1, 2 and 3 in this order, which differs from the order of their
    // telephone numbers, so a row cannot be mistaken for a RecNo.
    for (const char* tel : {"0333", "0311", "0322"}) Add([&](table::Table& t) { t.SetString("Tel", tel); });
    TBookCopy copy;
    copy.Load(adrs_);
    FakeAccessView view;
    TRowIndex rows(&view);
    view.rows = &rows;
    TRowQuery q;
    q.SortType = 2;
    rows.Rebuild(copy, q, -1);  // 2 (0311), 3 (0322), 1 (0333)
    TRecordAccess access(rows, &adrs_);
    TAdrsRecord r;

    EXPECT_FALSE(access.ReadPrior(r));  // no current row
    ASSERT_TRUE(access.ReadNext(r));    // no current row: the first
    EXPECT_EQ(r.RecNo, 2);
    EXPECT_EQ(rows.CurrentIndex, 0);
    // The step also moves the selection, and it replaces the old one: after ReadLast only row 2 is
    // selected.
    EXPECT_EQ(view.selected, (std::set<int>{0}));
    ASSERT_TRUE(access.ReadLast(r));
    EXPECT_EQ(r.RecNo, 1);
    EXPECT_EQ(view.selected, (std::set<int>{2}));
    // A step past the end fails and leaves the current row alone, so the ReadPrior that follows
    // starts from the last row and reaches entry 3.
    EXPECT_FALSE(access.ReadNext(r));
    ASSERT_TRUE(access.ReadPrior(r));
    EXPECT_EQ(r.RecNo, 3);
    ASSERT_TRUE(access.ReadFirst(r));
    EXPECT_EQ(r.RecNo, 2);
    EXPECT_FALSE(access.ReadRecord(3, r));  // outside: no message
    EXPECT_EQ(boxes_.Count(), 0u);

    ASSERT_TRUE(access.ReadRecordByRecNo(3, r));
    // Reading by number leaves no current row, although entry 3 is among the shown rows.
    EXPECT_EQ(rows.CurrentIndex, -1);

    // The answer has to be queued before the call that shows the message.
    boxes_.QueueAnswer(IDOK);
    r.Tel = "kept";
    EXPECT_FALSE(access.ReadRecordByRecNo(99, r));
    EXPECT_TRUE(boxes_.TextIs(0, "アドレス帳が読み出せませんでした  "));
    EXPECT_TRUE(boxes_.FlagsAre(0, MB_OK | MB_ICONERROR));
    // A failed read leaves the record as it was.
    EXPECT_EQ(r.Tel, "kept");
}

TEST_F(Book, ARowWhoseEntryIsGoneSaysSo) {
    const int recNo = Add([](table::Table& t) { t.SetString("Tel", "1"); });
    TBookCopy copy;
    copy.Load(adrs_);
    TRowIndex rows;
    rows.Rebuild(copy, TRowQuery{}, -1);
    ASSERT_TRUE(adrs_.FindKey({recNo}));
    // Deleted after the rows were built, so row 0 still exists and names an entry that is gone.
    // This case shows the message, while a row outside the range stays silent.
    adrs_.Delete();
    TRecordAccess access(rows, &adrs_);
    TAdrsRecord r;
    boxes_.QueueAnswer(IDOK);
    EXPECT_FALSE(access.ReadRecord(0, r));
    EXPECT_TRUE(boxes_.TextIs(0, "アドレス帳が読み出せませんでした  "));
}

// ---- senders ----

TEST_F(Book, SetSenderWritesTheEntry) {
    const int recNo = Add([](table::Table& t) { t.SetInteger("Sender", 1); });
    EXPECT_TRUE(SetSender(adrs_, recNo, 7));
    // Read through a second connection, so the new sender must have reached the file and not just
    // the cursor of adrs_.
    table::Table other(file_);
    other.Open(kBuiltInTablePassword);
    ASSERT_TRUE(other.FindKey({recNo}));
    EXPECT_EQ(other.GetInteger("Sender"), 7);
    // A missing entry makes the call return false.
    EXPECT_FALSE(SetSender(adrs_, recNo + 5, 7));
}

TEST(SenderList, EverySenderInOrderWithItsOpenPaired) {
    TempDir tmp;
    TDataModuleSettings s;
    s.DataPath = tmp.path();
    s.AdrsPath = tmp.path() / "Adrs";
    s.OtherPath = tmp.path() / "Other";
    s.HistoryPath = tmp.path() / "History";
    s.CategoryPath = tmp.path() / "Category";
    TDMQuvarn215 dm(s);
    dm.CreateSenderTable();
    ASSERT_TRUE(dm.OpenSender());
    // Stored as 5 and then 2, while the list is expected to give 2 first.
    for (int recNo : {5, 2}) {
        dm.SenderTable->Append();
        dm.SenderTable->SetInteger("RecNo", recNo);
        // The blanks at both ends must be missing from the titles in the list.
        dm.SenderTable->SetString("Title", " " + Sjis("本社") + std::to_string(recNo) + " ");
        dm.SenderTable->Post();
    }
    const auto senders = LoadSenderList(dm);
    EXPECT_EQ(senders, (std::vector<TSenderItem>{{Sjis("本社") + "2", 2}, {Sjis("本社") + "5", 5}}));
    // The one open left is the test's own from above: LoadSenderList has closed whatever it
    // opened, and CloseSender below ends the last one.
    EXPECT_EQ(dm.OpenCount(TDMQuvarn215::Sender), 1);
    dm.CloseSender();
}

}  // namespace
