// The text output of search results: its lines, the choice of the file, the line file that holds
// them, the output of all hits against a scripted library, and the item selection dialogs.
#include <QApplication>
#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/app/WaitFor.h"
#include "platform/testing/FakeSaveDialog.h"
#include "app/settings/Settings.h"
#include "app/shared/DestinationWork.h"
#include "entry/CpItmSet.h"
#include "search/EItmSel.h"
#include "platform/testing/FakeLibraryLoader.h"
#include "platform/testing/FileBytes.h"
#include "platform/testing/FileSizeLimit.h"
#include "platform/IniFile.h"
#include "platform/SaveDialog.h"
#include "search/SchCtgryThred.h"
#include "search/SchOutput.h"
#include "platform/testing/ScriptedMessageBox.h"
#include "platform/text/SjisLiteral.h"
#include "platform/testing/TempDir.h"
#include "dictionaries/Zelmot17.h"

namespace {

using namespace qv;
using qv::testing_support::WaitFor;
using text::Sjis;

// Follows search results from a row or record to the bytes in a file. Small builders make rows,
// records and item lists; the first tests turn them into lines, and the next ones cover the line
// file and the choice of its name. The job tests then run a real worker against C functions that
// read their script through gOut, which therefore must be set before the worker runs and cleared
// after it is gone. Queued box and dialog answers are used in order, so they come before the call
// that asks. The dialogs and a killed child process close the file.
template <std::size_t N>
void Set(char (&field)[N], const std::string& s) {
    std::memset(field, 0, N);
    std::memcpy(field, s.data(), std::min(s.size(), N - 1));
}

// Texts are given as UTF-8 and stored in Shift_JIS, as the line code expects them; the number and
// the date are ASCII and need no conversion. Fields not set stay zero.
TAreaSearchRow Row(const char* tel, int kind, const char* name, const char* address, const char* pub) {
    TAreaSearchRow r{};
    Set(r.Tel, tel);
    r.TelKind = kind;
    Set(r.Name, Sjis(name));
    Set(r.Address, Sjis(address));
    Set(r.PubDate, pub);
    return r;
}

// One fixed record of which only the kind, the postal code and the corporate form vary. Its number
// differs from that of the row it is paired with, so a line shows which of the two it was built
// from.
TTelSearchResult Record(int kind, const char* pos, int corpForm) {
    TTelSearchResult r{};
    Set(r.Tel, "03-1234-5678");
    r.TelKind = kind;
    Set(r.Pos, pos);
    // The blank at the end is deliberate: the expected lines hold the name without it.
    Set(r.Name, Sjis("山田商店 "));
    Set(r.NameKana, Sjis("ﾔﾏﾀﾞｼｮｳﾃﾝ"));
    Set(r.Tdfkn, Sjis("東京都"));
    Set(r.City, Sjis("千代田区"));
    Set(r.Town, Sjis("丸の内"));
    Set(r.Chome, Sjis("一丁目"));
    Set(r.AdrsDetail, Sjis("２－３"));
    Set(r.TdfknKana, Sjis("ﾄｳｷｮｳﾄ"));
    Set(r.CityKana, Sjis("ﾁﾖﾀﾞｸ"));
    Set(r.TownKana, Sjis("ﾏﾙﾉｳﾁ"));
    // The code column shows only the first five digits, 13101.
    Set(r.AdrsCode, "13101001001000");
    r.CorpForm = corpForm;
    Set(r.PubDate, "201604");
    return r;
}

// Items by table row, in the order given, each output unless its row is in off.
TOutputItems Items(std::vector<int> rows, std::vector<int> off = {}) {
    TOutputItems items;
    for (int r : rows) items.push_back({r, r, std::find(off.begin(), off.end(), r) == off.end()});
    return items;
}

TOutputItems AllItems() { return Items({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}); }

TEST(ResultLines, RowsAndRecordsGiveTheirColumns) {
    struct Case {
        const char* what;
        TAreaSearchRow row;
        bool fetched;  // the full record is found
        TTelSearchResult rec;
        TOutputItems items;
        const char* line;  // UTF-8
    };
    const TAreaSearchRow row = Row("03-1111-2222", 0, "山田商店", "東京都千代田区丸の内", "201604");
    // The kind decides where the number goes: 0 under item 0, 1 under item 2, 2 under both, and 3
    // under item 0 with 代表 in item 1. From a row alone, item 5 is the prefecture cut from the
    // front of the address and empty for an address such as "x", and the name fills both item 10
    // and item 12. With a record the names split: a corporate form of 3 fills items 9 and 10, one
    // of 99 fills 11 and 12. Postal codes of 7 and 5 digits get a hyphen after the third, one of 6
    // stays as it is.
    const std::vector<Case> cases = {
        {"row, kind 0: telephone only", row, false, {}, Items({0, 1, 2, 5, 10, 12, 14}),
         "03-1111-2222,,,東京都,山田商店,山田商店,2016年04月"},
        {"row, kind 1: FAX only", Row("0311112222", 1, "A", "大阪府x", "199501"), false, {}, Items({0, 1, 2, 5}),
         ",,0311112222,大阪府"},
        {"row, kind 2: both", Row("0311112222", 2, "A", "x", "199501"), false, {}, Items({0, 1, 2, 5}),
         "0311112222,,0311112222,"},
        {"row, kind 3: main number", Row("0311112222", 3, "A", "x", "199501"), false, {}, Items({0, 1, 2}),
         "0311112222,代表,"},
        {"row: the full record's items stay empty", row, false, {}, Items({3, 4, 6, 7, 8, 9, 11, 13}), ",,,,,,,"},
        {"order as given", row, false, {}, Items({14, 0}), "2016年04月,03-1111-2222"},
        {"items off are left out", row, false, {}, Items({0, 5, 10}, {5}), "03-1111-2222,山田商店"},
        {"all items off: no line", row, false, {}, Items({0, 5}, {0, 5}), ""},
        {"record, company, postal code of 7", row, true, Record(0, "1000005", 3), AllItems(),
         "03-1234-5678,,,100-0005,ﾄｳｷｮｳﾄﾁﾖﾀﾞｸﾏﾙﾉｳﾁ,東京都,千代田区,丸の内一丁目２－３,13101,ﾔﾏﾀﾞｼｮｳﾃﾝ,山田商店,,,"
         "会社,2016年04月"},
        {"record, private person, postal code of 5", row, true, Record(2, "10000", 99), Items({0, 2, 3, 9, 10, 11, 12, 13}),
         "03-1234-5678,03-1234-5678,100-00,,,ﾔﾏﾀﾞｼｮｳﾃﾝ,山田商店,個人"},
        {"record, postal code of 6 unchanged", row, true, Record(3, "100000", 3), Items({1, 3}), "代表,100000"},
        {"a failed fetch gives the row's values", row, false, {}, Items({0, 3, 10}), "03-1111-2222,,山田商店"},
        {"a comma in a value is quoted", Row("0311112222", 0, "A,\"B\"", "x", "199501"), false, {}, Items({10, 0}),
         "\"A,\"\"B\"\"\",0311112222"},
    };
    for (const Case& c : cases) {
        int fetches = 0;
        // Hands over the case's record even when it reports failure, so the line has to go by the
        // return value and not by what was written into rec.
        const ResultRecordFetch fetch = [&](const TAreaSearchRow&, TTelSearchResult& rec) {
            ++fetches;
            rec = c.rec;
            return c.fetched;
        };
        EXPECT_EQ(ResultRowLine(c.items, c.row, fetch), Sjis(c.line)) << c.what;
        // A failed fetch counts as well: the call has to happen exactly when the items ask for
        // something the row lacks.
        EXPECT_EQ(fetches > 0, NeedsFullRecord(c.items)) << c.what << ": fetched only for the full record's items";
    }
}

TEST(ResultLines, HeaderNamesTheItemsOutputInOrder) {
    // Item 0 is off, so 14 and 10 remain in the order given and not in table order.
    EXPECT_EQ(ResultHeaderLine(Items({14, 0, 10}, {0})), Sjis("初期掲載年月,会社名"));
    EXPECT_EQ(ResultHeaderLine(Items({0}, {0})), "");
}

TEST(OutputItemSettings, StoredListsOrFallBackToTheTable) {
    const std::vector<int> numbers = SearchExportNumbers();
    struct Case {
        const char* what;
        std::string index, flags;
        int firstNumber;
        bool firstOutput, secondOutput;
    };
    // The two lists fail differently. A bad flag list costs only the flags: the order starting
    // with 14 stays and every item is output. A bad number list costs both: the flags are all 0
    // there, yet the items come back in table order and switched on.
    const std::vector<Case> cases = {
        {"valid", "14,0,1,2,3,4,5,6,7,8,9,10,11,12,13", "0,1,1,1,1,1,1,1,1,1,1,1,1,1,1", 14, false, true},
        {"flags of another count: all output", "14,0,1,2,3,4,5,6,7,8,9,10,11,12,13", "0,1", 14, true, true},
        {"14 numbers: table order, all", "14,0,1,2,3,4,5,6,7,8,9,10,11,12", "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0", 0, true, true},
        {"not a number: table order, all", "x,0,1,2,3,4,5,6,7,8,9,10,11,12,13", "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0", 0,
         true, true},
        {"missing", "", "", 0, true, true},
    };
    for (const Case& c : cases) {
        const TOutputItems items = ReadOutputItems(c.index, c.flags, numbers);
        ASSERT_EQ(items.size(), 15u) << c.what;
        EXPECT_EQ(items[0].Number, c.firstNumber) << c.what;
        EXPECT_EQ(items[0].Index, c.firstNumber) << c.what;
        EXPECT_EQ(items[0].Output, c.firstOutput) << c.what;
        EXPECT_EQ(items[1].Output, c.secondOutput) << c.what;
    }
    // An unknown number points at row 0; written back, the lists are what was read.
    const TOutputItems odd = ReadOutputItems("99,1,2,3,4,5,6,7,8,9,10,11,12,13,14", "1,0,1,1,1,1,1,1,1,1,1,1,1,1,1", numbers);
    // Only Index falls back to 0. Number keeps the 99, which is why the list written back below
    // equals the one read.
    EXPECT_EQ(odd[0].Index, 0);
    EXPECT_EQ(OutputItemIndexList(odd), "99,1,2,3,4,5,6,7,8,9,10,11,12,13,14");
    EXPECT_EQ(OutputItemFlagList(odd), "1,0,1,1,1,1,1,1,1,1,1,1,1,1,1");
}

TEST(OutputItemOrder, MovesAtTheEndsDoNothingAndRestoreKeepsTheChecks) {
    OutputItemOrder order(Items({0, 1, 2, 3}, {2}));
    // Each move returns the row where the item ends up, so a move that cannot happen returns the
    // row it was given.
    EXPECT_EQ(order.MoveUp(0), 0);
    EXPECT_EQ(order.MoveToTop(0), 0);
    EXPECT_EQ(order.MoveDown(3), 3);
    EXPECT_EQ(order.MoveToBottom(3), 3);
    EXPECT_EQ(OutputItemIndexList(order.Items()), "0,1,2,3");
    // From 0,1,2,3 the item in row 2 goes first: 2,0,1,3. Moving row 0 down gives 0,2,1,3, and
    // sending the new row 0 to the bottom gives 2,1,3,0.
    EXPECT_EQ(order.MoveToTop(2), 0);
    EXPECT_EQ(OutputItemIndexList(order.Items()), "2,0,1,3");
    EXPECT_EQ(order.MoveDown(0), 1);
    EXPECT_EQ(order.MoveToBottom(0), 3);
    EXPECT_EQ(OutputItemIndexList(order.Items()), "2,1,3,0");
    // The order is now 2,1,0,3, so the two calls below check item 2 and uncheck item 1: SetChecked
    // goes by the current row and not by the item's number. After the restore the flags read
    // 1,0,1,1, each with its item.
    EXPECT_EQ(order.MoveUp(3), 2);
    order.SetChecked(0, true);
    order.SetChecked(1, false);
    order.RestoreOrder();
    EXPECT_EQ(OutputItemIndexList(order.Items()), "0,1,2,3");
    EXPECT_EQ(OutputItemFlagList(order.Items()), "1,0,1,1");
    for (int r = 0; r < 4; ++r) order.SetChecked(r, false);
    EXPECT_FALSE(order.AnyChecked());
    order.CheckAll();
    EXPECT_EQ(OutputItemFlagList(order.Items()), "1,1,1,1");
}

// ---- the line file ----

TEST(LineFile, NewOverwrittenAndAppendedFiles) {
    TempDir dir;
    const auto file = dir.path() / "out.csv";
    {
        TLineFile f;
        ASSERT_TRUE(f.Open(file, TLineFile::Mode::Create));
        // A new file takes its name only at the commit, so until then whatever has that name is
        // untouched.
        EXPECT_FALSE(std::filesystem::exists(file)) << "written beside its name until the end";
        ASSERT_TRUE(f.WriteLine("a,b"));
        // An empty line still gets its CRLF, which is the second pair in the expected bytes.
        ASSERT_TRUE(f.WriteLine(""));
        ASSERT_TRUE(f.Commit());
    }
    EXPECT_EQ(ReadFileBytes(file), "a,b\r\n\r\n");
    {
        TLineFile f;
        ASSERT_TRUE(f.Open(file, TLineFile::Mode::Append));
        ASSERT_TRUE(f.WriteLine("c"));
        ASSERT_TRUE(f.Commit());
    }
    EXPECT_EQ(ReadFileBytes(file), "a,b\r\n\r\nc\r\n");
    {
        TLineFile f;  // abandoned: the appended lines are gone
        ASSERT_TRUE(f.Open(file, TLineFile::Mode::Append));
        ASSERT_TRUE(f.WriteLine("d"));
        f.Abandon();
    }
    EXPECT_EQ(ReadFileBytes(file), "a,b\r\n\r\nc\r\n");
    {
        TLineFile f;  // appended in place; dropped without a commit, cut back to its old lines
        ASSERT_TRUE(f.Open(file, TLineFile::Mode::Append));
        for (int i = 0; i < 5000; ++i) ASSERT_TRUE(f.WriteLine(std::string(99, 'e')));  // more than is buffered
        // 5000 lines of 99 characters and a CRLF make 505,000 bytes. Finding more than 262,144 in
        // the file itself before a commit shows that appending writes in place; the end of the
        // block then has to cut all of it off.
        EXPECT_GT(ReadFileBytes(file).size(), 256u * 1024);
    }
    EXPECT_EQ(ReadFileBytes(file), "a,b\r\n\r\nc\r\n");
    {
        TLineFile f;  // dropped without a commit: the old file stays
        ASSERT_TRUE(f.Open(file, TLineFile::Mode::Create));
        ASSERT_TRUE(f.WriteLine("x"));
    }
    EXPECT_EQ(ReadFileBytes(file), "a,b\r\n\r\nc\r\n");
    // A default-made iterator is the end, so the distance is the number of entries in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << "no companion left";
}

TEST(LineFile, FailuresKeepTheOldFile) {
    TempDir dir;
    const auto file = dir.WriteFile("old.csv", "old\r\n");
    {
        // Declared before the line file and so lifted after it: the clean-up of the unfinished
        // file still runs under the limit.
        FileSizeLimit full(4096);
        // Without the limit the loop below would write 100,000 lines of 62 bytes and find no
        // failure.
        ASSERT_TRUE(full.Active());
        TLineFile f;
        ASSERT_TRUE(f.Open(file, TLineFile::Mode::Create));
        bool ok = true;
        for (int i = 0; i < 100000 && ok; ++i) ok = f.WriteLine(std::string(60, 'x'));
        // Lines are buffered, so the failure may show in a write or only at the commit; either
        // will do. After a failed write the commit is not called.
        EXPECT_FALSE(ok && f.Commit());
    }
    EXPECT_EQ(ReadFileBytes(file), "old\r\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
    // A folder in the file's place, or a folder that is a file, is no file to write.
    std::filesystem::create_directory(dir.path() / "folder");
    TLineFile f;
    EXPECT_FALSE(f.Open(dir.path() / "folder", TLineFile::Mode::Create));
    EXPECT_FALSE(f.Open(dir.path() / "folder", TLineFile::Mode::Append));
    EXPECT_FALSE(f.Open(file / "x.csv", TLineFile::Mode::Create));
}

// ---- the choice of the output file ----


class OutputFile : public ::testing::Test {
protected:
    // The choice reads the remembered file and also replaces it, so calls within one test build on
    // each other.
    OutputFileChoice Choose() { return ChooseOutputFile(nullptr, remembered, dir.path(), dialog); }
    // The filter number decides the extension added to a name without one: 2 gives .csv and 3
    // gives .txt in the tests below.
    SaveDialogAnswer Answer(const std::filesystem::path& p, int filter = 1) {
        return {QString::fromStdString(p.string()), filter};
    }
    TempDir dir;
    ScriptedMessageBox boxes;
    FakeSaveDialog dialog;
    std::filesystem::path remembered;
};

TEST_F(OutputFile, RememberedFileKeptChangedOrCancelled) {
    const auto old = dir.WriteFile("old.txt", "x\r\n");
    remembered = old;
    boxes.QueueAnswers({IDNO, IDNO});  // keep it; then append
    // Two questions are asked in turn: whether to change the file, answered No, and then, as it
    // exists, whether to overwrite it. The No to the second one means append.
    OutputFileChoice c = Choose();
    EXPECT_TRUE(boxes.TextIs(0, old.string() + "  \r\nへ出力します  \r\n\r\n出力先を変更しますか？  "));
    EXPECT_TRUE(boxes.FlagsAre(0, MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2));
    EXPECT_TRUE(boxes.TextIs(1, "既にあるファイルを指定しました  \r\n上書きするなら「はい」  \r\n追加するなら「いいえ」  \r\n"
                                "中止するなら「キャンセル」  \r\nを選択してください  "));
    EXPECT_EQ(c.kind, OutputFileChoice::Append);
    EXPECT_FALSE(c.Header());
    // Keeping the remembered file must not open the dialog.
    EXPECT_TRUE(dialog.requests.empty());

    boxes.QueueAnswers({IDNO, IDYES});  // keep it; overwrite
    c = Choose();
    EXPECT_EQ(c.kind, OutputFileChoice::Overwrite);
    // Overwriting starts the file afresh and so needs the header that appending leaves out.
    EXPECT_TRUE(c.Header());

    boxes.QueueAnswer(IDCANCEL);
    EXPECT_EQ(Choose().kind, OutputFileChoice::Cancelled);

    // Changed: the dialog starts at the remembered file; a name without extension gets the filter's.
    boxes.QueueAnswer(IDYES);
    // The folder sub does not exist yet, and the name has no extension: filter 2 turns it into
    // new.csv.
    dialog.answers.push_back(Answer(dir.path() / "sub" / "new", 2));
    c = Choose();
    ASSERT_EQ(dialog.requests.size(), 1u);
    EXPECT_EQ(dialog.requests[0].folder.toStdString(), dir.path().string());
    EXPECT_EQ(dialog.requests[0].fileName, "old.txt");
    EXPECT_EQ(dialog.requests[0].filters.size(), 3u);
    // Nothing exists under the new name, so no question about overwriting follows.
    EXPECT_EQ(c.kind, OutputFileChoice::New);
    EXPECT_EQ(c.file, dir.path() / "sub" / "new.csv");
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "sub")) << "the missing folder is made";
    EXPECT_EQ(remembered, c.file);

    // The dialog closed without a file.
    boxes.QueueAnswer(IDYES);
    // An empty answer is a dialog closed without a choice; the file remembered from the step
    // before has to stay.
    dialog.answers.push_back(std::nullopt);
    EXPECT_EQ(Choose().kind, OutputFileChoice::Cancelled);
    EXPECT_EQ(remembered, dir.path() / "sub" / "new.csv");
}

TEST_F(OutputFile, NothingRememberedOrItsFolderGone) {
    // Without a remembered file the dialog opens at once, in the given folder and with a default
    // name.
    dialog.answers.push_back(Answer(dir.path() / "a", 3));
    OutputFileChoice c = Choose();
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_EQ(dialog.requests.back().folder.toStdString(), dir.path().string());
    EXPECT_EQ(dialog.requests.back().fileName, QString::fromUtf8("検索結果"));
    EXPECT_EQ(c.file, dir.path() / "a.txt");

    // A remembered file whose folder does not exist is treated as if none were remembered, so the
    // dialog starts in the default folder again.
    remembered = "/nonexistent-folder/x/result.csv";
    dialog.answers.push_back(Answer(dir.path() / "b.csv", 1));
    c = Choose();
    EXPECT_EQ(boxes.Count(), 0u) << "no question about a file whose folder is gone";
    EXPECT_EQ(dialog.requests.back().folder.toStdString(), dir.path().string());
    EXPECT_EQ(c.file, dir.path() / "b.csv");
}

TEST_F(OutputFile, AFolderThatCannotBeMadeIsRefused) {
    // A plain file stands where the parent folder would have to be, so creating sub beneath it
    // must fail.
    const auto blocker = dir.WriteFile("plain", "");
    dialog.answers.push_back(Answer(blocker / "sub" / "a.txt"));
    boxes.QueueAnswer(IDOK);
    EXPECT_EQ(Choose().kind, OutputFileChoice::Cancelled);
    EXPECT_TRUE(boxes.TextIs(0, "フォルダーが作成できませんでした  "));
    EXPECT_TRUE(boxes.FlagsAre(0, MB_OK | MB_ICONHAND));
}

TEST(ResultRows, OverwriteWritesAHeaderAndAppendNone) {
    TempDir dir;
    const auto file = dir.path() / "r.csv";
    const TAreaSearchRow a = Row("0311112222", 0, "甲", "x", "201601"), b = Row("0322223333", 0, "乙", "x", "201602");
    const TOutputItems items = Items({0, 10});
    // The order matters: the second round appends to the file that the first one committed.
    for (TLineFile::Mode mode : {TLineFile::Mode::Create, TLineFile::Mode::Append}) {
        TLineFile f;
        ASSERT_TRUE(f.Open(file, mode));
        // The result counts rows only, so it is 2 with and without the header. Items 0 and 10 come
        // from the row itself, so no fetch function is needed.
        EXPECT_EQ(WriteResultRows(f, mode == TLineFile::Mode::Create, items, {&a, &b}, nullptr), 2);
        ASSERT_TRUE(f.Commit());
    }
    EXPECT_EQ(ReadFileBytes(file), Sjis("電話番号,会社名\r\n0311112222,甲\r\n0322223333,乙\r\n"
                                        "0311112222,甲\r\n0322223333,乙\r\n"));
}

// ---- the output of all hits against a scripted library ----

struct OutputScript {
    std::vector<int> areas;  // rows per area
    // Calls are counted from 1, so 0 here and in errorAtCall means that it never happens.
    int stopAtCall = 0;
    int errorAtCall = 0;
    int calls = 0;
    // Lets the library function ask for a stop from within its own call. The fixture owns the
    // worker.
    TSearchWorker* worker = nullptr;
};
// The library's functions are plain C functions without a context argument, so the running test's
// script reaches them through this pointer.
OutputScript* gOut = nullptr;

// Serves one page of an area. With 10 rows and a MaxCount of 4, three calls give rows 0-3, 4-7 and
// 8-9, and the last one marks the area as ended. Each row's number names its area and position,
// such as A0-5, so a line that is lost, doubled or out of order shows in the file.
std::int32_t OutArea(const TAreaSearchRequest* r, TAreaSearchRow* rows, std::int32_t* count, TAreaSearchCursor* cursor,
                     std::int32_t, TSearchProgressFunc progress) {
    OutputScript& s = *gOut;
    const int call = ++s.calls;
    *count = 0;
    // The count is already 0 here, so a failing call leaves no rows to write.
    if (call == s.errorAtCall) return 83;
    // Area codes are an A and the index; the letter is skipped.
    const int area = std::atoi(r->AreaCode + 1);
    const int total = s.areas[static_cast<std::size_t>(area)];
    // Mode 0 starts the area over; otherwise the offset kept in the cursor by the call before is
    // used. FirstBlock serves here as a plain row offset.
    const int from = r->SearchMode == 0 ? 0 : cursor->FirstBlock;
    const int n = std::min(r->MaxCount, total - from);
    for (int i = 0; i < n; ++i) std::snprintf(rows[i].Tel, sizeof rows[i].Tel, "A%d-%d", area, from + i);
    *count = n;
    cursor->FirstBlock = from + n;
    cursor->AreaEnded = from + n >= total ? 1 : 0;
    // Stops after the page is filled and counted, so the rows of the stopped call are still there
    // to be written.
    if (call == s.stopAtCall) {
        s.worker->RequestStop();
        progress(0, 0);
        return zelmot::kStopped;
    }
    // An area without rows answers kNotFound, which must not end the job while other areas remain.
    return n > 0 ? zelmot::kOk : zelmot::kNotFound;
}
// This and the next three are there so that the library's functions can all be bound; the output
// of item 0 needs no record.
std::int32_t OutTelOne(const TTelSearchRequest*, TTelSearchResult*, std::int32_t) { return 1; }
std::int32_t OutTel(const TTelSearchRequest*, TTelSearchResult*, std::int32_t*) { return 1; }
std::int32_t OutCount(const TAreaSearchRequest*, std::int32_t*, std::int32_t, TSearchProgressFunc) { return 1; }
std::int32_t OutMask(const char*, const char*) { return 0; }

// Counts the ends of outputs instead of setting a flag, because one worker runs several jobs in a
// test and each wait looks for the next end.
class Owner final : public TSearchWorkerOwner {
public:
    void PageSearchFinished() override {}
    void CountFinished() override {}
    void OutputFinished() override { ++outputs; }
    int outputs = 0;
};

class OutputOfAllHits : public ::testing::Test {
protected:
    void SetUp() override {
        gOut = &script;
        // The path has to be the folder given to the worker in Run plus the library's name.
        // OutArea also answers for the FAX search.
        loader.AddLibrary("/prog/Zelmot17.so", {{"corp_search_tel", FakeLibraryLoader::Entry(&OutTel)},
                                                {"corp_search_tel_one", FakeLibraryLoader::Entry(&OutTelOne)},
                                                {"corp_search_area", FakeLibraryLoader::Entry(&OutArea)},
                                                {"corp_search_area_count", FakeLibraryLoader::Entry(&OutCount)},
                                                {"corp_search_area_fax", FakeLibraryLoader::Entry(&OutArea)},
                                                {"corp_search_area_count_fax", FakeLibraryLoader::Entry(&OutCount)},
                                                {"zor_tel_mask", FakeLibraryLoader::Entry(&OutMask)}});
    }
    void TearDown() override {
        // The worker goes first: its thread could still be in OutArea, which reads the script
        // through gOut.
        worker.reset();
        gOut = nullptr;
    }
    // Runs the job over areas of the given sizes into file; the worker's result code.
    std::int32_t Run(const std::vector<int>& areas, OutputFileChoice choice) {
        script.areas = areas;
        // Only the counter starts over; the stop and error calls stay as the test set them, so a
        // second run has to clear them itself.
        script.calls = 0;
        if (!worker) worker = std::make_unique<TSearchCategoryThread>("/prog/");
        worker->SetOwner(&owner);
        script.worker = worker.get();
        std::vector<TAreaSearchRequest> requests(areas.size());
        for (std::size_t a = 0; a < areas.size(); ++a) {
            std::snprintf(requests[a].AreaCode, sizeof requests[a].AreaCode, "A%d", static_cast<int>(a));
            // The page size that decides which call holds which rows: five rows take two calls.
            requests[a].MaxCount = 4;
            std::strcpy(requests[a].DataPath, "/disc/");
            std::strcpy(requests[a].DicPath, "/prog/Dic/");
        }
        worker->SetRequests(requests, "", "");
        worker->SetJobKind(kOutputJob);
        // A new output object for each run. The fetch function may be empty because item 0 is
        // taken from the row.
        worker->SetOutput(std::make_shared<TSearchResultFileOutput>(choice, Items({0}), nullptr));
        // Read before the start, so a quick finish cannot be missed.
        const int before = owner.outputs;
        worker->Prepare();
        worker->Resume();
        EXPECT_TRUE(WaitFor([&] { return owner.outputs > before; }, 10000));
        // Closed before the caller compares the bytes of the file.
        worker->CloseOutputFile();
        return worker->ResultCode();
    }
    // The expected lines of one area for the rows from up to but not including to, in the form
    // that OutArea gives its numbers.
    static std::string Lines(int area, int from, int to) {
        std::string s;
        for (int i = from; i < to; ++i) s += "A" + std::to_string(area) + "-" + std::to_string(i) + "\r\n";
        return s;
    }
    TempDir dir;
    FakeLibraryLoader loader;
    OutputScript script;
    Owner owner;
    std::unique_ptr<TSearchWorker> worker;
};

TEST_F(OutputOfAllHits, EveryAreaWrittenOnceWithOneHeader) {
    const auto file = dir.path() / "all.csv";
    // Area 0 takes two pages, 4 rows and 1, area 1 has none and area 2 has 3, which makes 8 lines.
    // The result is 0 although one area found nothing, and the header is not repeated for a later
    // page or area.
    EXPECT_EQ(Run({5, 0, 3}, {OutputFileChoice::New, file}), 0);
    EXPECT_EQ(worker->LinesWritten(), 8);
    EXPECT_EQ(ReadFileBytes(file), Sjis("電話番号\r\n") + Lines(0, 0, 5) + Lines(2, 0, 3));
}

TEST_F(OutputOfAllHits, NoHitLeavesAnEmptyFileWithoutHeader) {
    const auto file = dir.WriteFile("old.csv", "old\r\n");
    // The old contents go even though nothing was found, and the header waits for a first row that
    // does not come. The result is 1.
    EXPECT_EQ(Run({0, 0}, {OutputFileChoice::Overwrite, file}), 1);
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(ReadFileBytes(file), "");
}

TEST_F(OutputOfAllHits, AStopOrALibraryErrorKeepsTheLinesWritten) {
    const auto file = dir.path() / "stop.csv";
    script.stopAtCall = 2;  // the second call of area 0 (rows 4-7) stops
    // Two pages of 4 had arrived when the stop came; all 8 lines stay, and the result is 100.
    EXPECT_EQ(Run({10}, {OutputFileChoice::New, file}), 100);
    EXPECT_EQ(worker->LinesWritten(), 8);
    EXPECT_EQ(ReadFileBytes(file), Sjis("電話番号\r\n") + Lines(0, 0, 8));

    script.stopAtCall = 0;
    // The three rows of area 0 fit in one call, so call 2 is the first of area 1. Its code 83
    // comes back as the job's result, and the lines of area 0 stay behind the old ones, without a
    // header as the file is appended to.
    script.errorAtCall = 2;  // area 1 fails
    const auto appended = dir.WriteFile("app.csv", "old\r\n");
    EXPECT_EQ(Run({3, 3}, {OutputFileChoice::Append, appended}), 83);
    EXPECT_EQ(worker->LinesWritten(), 3);
    EXPECT_EQ(ReadFileBytes(appended), "old\r\n" + Lines(0, 0, 3));
}

TEST_F(OutputOfAllHits, AFileThatCannotBeOpenedEndsWithTheFileError) {
    std::filesystem::create_directory(dir.path() / "folder");
    // A folder has the file's name, so opening fails before the first search call.
    EXPECT_EQ(Run({3}, {OutputFileChoice::New, dir.path() / "folder"}), kOutputFileError);
    EXPECT_EQ(script.calls, 0) << "nothing asked of the library";
}

// ---- the dialogs ----

TEST(ExportItemSelect, CancelLeavesTheOpenersArrayAndOkNeedsACheck) {
    const TOutputItems opener = Items({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}, {3});
    TExportItemSelect dialog(nullptr, 32);
    dialog.SetItems(opener);
    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("出力項目の設定"));
    EXPECT_EQ(dialog.lvItem->item(0)->text(), QString::fromUtf8("電話番号"));
    EXPECT_EQ(dialog.lvItem->item(3)->checkState(), Qt::Unchecked);
    dialog.lvItem->setCurrentRow(14);
    // Moves the current row to the top. The selection goes with the item, so the next move acts on
    // the same one.
    dialog.MoveClick(0);
    EXPECT_EQ(dialog.lvItem->item(0)->text(), QString::fromUtf8("初期掲載年月"));
    EXPECT_EQ(dialog.lvItem->currentRow(), 0);
    dialog.btnCancel->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    TOutputItems kept = opener;  // the opener takes nothing back after a cancel
    EXPECT_EQ(OutputItemIndexList(kept), OutputItemIndexList(opener));

    TExportItemSelect none(nullptr, 32);
    none.SetItems(opener);
    // With every item unchecked, OK has to show the message and leave the dialog open.
    for (int r = 0; r < none.lvItem->count(); ++r) none.lvItem->item(r)->setCheckState(Qt::Unchecked);
    ScriptedMessageBox boxes;
    boxes.QueueAnswer(IDOK);
    none.OkClick();
    EXPECT_TRUE(boxes.TextIs(0, "出力する項目は１つ以上選択してください  "));
    EXPECT_TRUE(boxes.FlagsAre(0, MB_OK | MB_ICONINFORMATION));
    EXPECT_NE(none.result(), QDialog::Accepted);
    // One checked item is enough, and the same dialog can then be accepted.
    none.lvItem->item(5)->setCheckState(Qt::Checked);
    none.OkClick();
    EXPECT_EQ(none.result(), QDialog::Accepted);
    TOutputItems back;
    none.GetItems(back);
    EXPECT_EQ(OutputItemFlagList(back), "0,0,0,0,0,1,0,0,0,0,0,0,0,0,0");
}

TEST(CopyItemSet, CaptionsFollowTheirItems) {
    std::array<std::string, 8> keywords;
    std::array<std::string, 10> memos;
    for (std::size_t i = 0; i < 8; ++i) keywords[i] = Sjis("鍵") + std::to_string(i);
    for (std::size_t i = 0; i < 10; ++i) memos[i] = Sjis("メモ") + std::to_string(i);
    // The captions for the keywords and memos are set in among the fixed ones: keyword 0 is at 47
    // and memo 9 at 65.
    const std::vector<std::string> captions = CopyItemCaptions("", keywords, memos);
    ASSERT_EQ(captions.size(), 73u);
    EXPECT_EQ(captions[2], Sjis("共通マイナンバー"));
    EXPECT_EQ(captions[47], Sjis("鍵0"));
    EXPECT_EQ(captions[65], Sjis("メモ9"));
    EXPECT_EQ(captions[46], Sjis("差出人"));
    // A name passed in takes the place of the fixed caption in row 2.
    EXPECT_EQ(CopyItemCaptions(Sjis("法人番号"), keywords, memos)[2], Sjis("法人番号"));

    TCopyItemSet dialog(nullptr, captions);
    dialog.SetItems(ReadOutputItems("", "", AdrsExportNumbers()), false);
    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("コピーする項目の設定"));
    dialog.lvItem->setCurrentRow(47);  // 鍵0 to the top: its caption goes with it
    dialog.MoveClick(0);
    // Rows 0 to 46 have moved down by one: 差出人 goes from 46 to 47, while 鍵1, which was below the
    // moved row, stays at 48.
    EXPECT_EQ(dialog.lvItem->item(0)->text(), QString::fromUtf8("鍵0"));
    EXPECT_EQ(dialog.lvItem->item(48)->text(), QString::fromUtf8("鍵1"));
    EXPECT_EQ(dialog.lvItem->item(47)->text(), QString::fromUtf8("差出人")) << "a table item in row 47 keeps its own";
    dialog.lvItem->setCurrentRow(1);
    // 3 sends the row to the bottom. Row 1 holds グループ, the first item before the earlier move, and
    // it ends in row 72, the last.
    dialog.MoveClick(3);
    EXPECT_EQ(dialog.lvItem->item(72)->text(), QString::fromUtf8("グループ"));
    // Row 0 is 鍵0 at this point, so its check has to be found at row 47 after the restore.
    dialog.lvItem->item(0)->setCheckState(Qt::Unchecked);
    dialog.RestoreClick();
    EXPECT_EQ(dialog.lvItem->item(47)->text(), QString::fromUtf8("鍵0"));
    EXPECT_EQ(dialog.lvItem->item(47)->checkState(), Qt::Unchecked) << "the check goes with the item";
    dialog.chkLastReturn->setChecked(true);
    TOutputItems items;
    bool lastReturn = false;
    dialog.GetItems(items, lastReturn);
    EXPECT_TRUE(lastReturn);
    // The items come back in table order, with the one unchecked item at its own number.
    EXPECT_FALSE(items[47].Output);
    EXPECT_EQ(items[47].Number, 47);
}

}  // namespace

namespace {

using namespace qv;

// 選択出力 twice: a new file with the chosen columns and its header, then the same rows appended
// without a second header.
TEST(SelectedRowsOutput, NewFileThenAppendedWithOneHeader) {
    TempDir dir;
    ScriptedMessageBox boxes;
    FakeSaveDialog dialog;
    const TAreaSearchRow a = Row("03-1111-2222", 3, "甲商店", "東京都千代田区", "201601");
    const TAreaSearchRow b = Row("06-3333-4444", 1, "乙", "大阪府大阪市", "199912");
    TOutputItems items = Items({14, 10, 0, 1, 2, 5}, {2});  // reordered, FAX left out
    // Empty at first, so the first run opens the dialog; the chosen path stays here, and the
    // second run asks about it instead.
    std::filesystem::path exportFile;
    int started = 0;
    std::vector<std::int64_t> finished;
    // Both runs share the items and the remembered file. The two callbacks record that an output
    // began and how many rows it wrote.
    auto run = [&] {
        return OutputSelectedRows(nullptr, {&a, &b}, items, exportFile, dir.path(), dialog, nullptr,
                                  [&] { ++started; }, [&](std::int64_t n) { finished.push_back(n); });
    };
    dialog.answers.push_back(SaveDialogAnswer{QString::fromStdString((dir.path() / "out").string()), 2});
    // The first answer confirms the output, the second closes the message with the number of rows.
    boxes.QueueAnswers({IDYES, IDOK});
    EXPECT_EQ(run(), 2);
    EXPECT_TRUE(boxes.TextIs(0, "2 件のデータを  \r\nCSV形式でテキストファイルに出力します  \r\nよろしいですか？  "));
    EXPECT_TRUE(boxes.TextIs(1, "2 件のデータを出力しました  "));
    EXPECT_EQ(exportFile, dir.path() / "out.csv");

    boxes.QueueAnswers({IDYES, IDNO, IDNO, IDOK});  // keep the file, append
    EXPECT_EQ(run(), 2);
    // b has kind 1, a FAX number only, and the FAX column is switched off, so its number appears
    // nowhere and both telephone columns are empty.
    const std::string rows = Sjis("2016年01月,甲商店,03-1111-2222,代表,東京都\r\n1999年12月,乙,,,大阪府\r\n");
    EXPECT_EQ(ReadFileBytes(exportFile), Sjis("初期掲載年月,会社名,電話番号,代表電話,都道府県\r\n") + rows + rows);
    EXPECT_EQ(started, 2);
    EXPECT_EQ(finished, (std::vector<std::int64_t>{2, 2}));

    // The callbacks are not reached either: started stays at 2, and the result is -1 rather than a
    // count of 0.
    boxes.QueueAnswer(IDNO);  // the question answered No: nothing happens
    EXPECT_EQ(run(), -1);
    EXPECT_EQ(started, 2);

    // A file that cannot be written ends with a message naming it.
    std::filesystem::create_directory(dir.path() / "folder.csv");
    // An existing folder under the file's name: the answers confirm, keep the name and choose to
    // overwrite, and only the opening fails. The last answer closes the message about it.
    exportFile = dir.path() / "folder.csv";
    boxes.QueueAnswers({IDYES, IDNO, IDYES, IDOK});
    EXPECT_EQ(run(), -1);
    EXPECT_NE(boxes.TextUtf8(boxes.Count() - 1).find("folder.csv"), std::string::npos);
}

// An output killed half-way leaves its file appended to in place, and its note in the user's
// folder (no companion beside the file); the next start cuts the file back to its old contents.
// Both outputs: the selected rows and all hits.
TEST(KilledOutput, IsCutBackByTheNextStart) {
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path& file)> run;  // in the child, which it kills
    };
    const TAreaSearchRow a = Row("03-1111-2222", 3, "甲商店", "東京都千代田区", "201601");
    const Case cases[] = {
        {"selected rows",
         [&](const std::filesystem::path& file) {
             // Made in the child, since the answers are used up there. With the limit set below,
             // the append is expected to end the process before the last of them is needed.
             ScriptedMessageBox boxes;
             boxes.QueueAnswers({IDYES, IDNO, IDNO, IDOK});  // keep the remembered file, append
             FakeSaveDialog dialog;
             std::filesystem::path exportFile = file;
             OutputSelectedRows(nullptr, {&a}, Items({0}), exportFile, file.parent_path(), dialog, nullptr, nullptr,
                                nullptr);
         }},
        {"all hits",
         [](const std::filesystem::path& file) {
             // Kept open until the kill, as the worker keeps it.
             auto* output = new TSearchResultFileOutput({OutputFileChoice::Append, file}, Items({0}), nullptr);
             // Nothing is written here; the process ends with the output open, so the note is all
             // that the next start has to go by.
             output->Open();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, so the counts of files and notes below belong to one run
        // only.
        TempDir dir;
        const ProgramGlobals saved = G();
        // Places the notes inside this case's folder, for the child, which inherits the value, and
        // for the recovery in the parent.
        G().gUserPath = (dir.path() / "user").string() + "/";
        std::filesystem::create_directories(G().gUserPath);
        const std::string old(64 * 1024, 'o');
        const auto file = dir.WriteFile("out/list.csv", old);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child does not leave this block: it ends by a signal in the run or by the kill after
        // it, and so never goes on with the test as a second copy.
        if (child == 0) {
            // As the program runs once it is let in; the file-size limit ends it in the middle of
            // its write, or the kill once the output is open.
            InstallDestinationNotes();
            // The limit of 32,768 bytes lies below the 65,536 the file already has, so a write at
            // its end raises SIGXFSZ. That signal is set to its default because, if ignored, the
            // write would just fail and the process live on. Core files are switched off.
            const rlimit noCore{0, 0}, half{static_cast<rlim_t>(old.size() / 2), RLIM_INFINITY};
            ::setrlimit(RLIMIT_CORE, &noCore);
            ::signal(SIGXFSZ, SIG_DFL);
            ::setrlimit(RLIMIT_FSIZE, &half);
            c.run(file);
            ::raise(SIGKILL);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        // True for either end, the size limit or the kill.
        EXPECT_TRUE(WIFSIGNALED(status)) << status;
        // With the error code, a folder that does not exist gives an end iterator and so counts as
        // empty instead of throwing.
        const auto entries = [&](const std::filesystem::path& folder) {
            std::error_code ec;
            return std::distance(std::filesystem::directory_iterator(folder, ec), std::filesystem::directory_iterator());
        };
        EXPECT_EQ(entries(file.parent_path()), 1) << "no companion beside the file";
        // Plays the part of the next start in the parent, after waitpid has made sure that the
        // child is gone.
        const std::vector<RecoveredRun> runs = RecoverNotedRuns();
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs[0].outcome, RecoveredRun::CutBack);
        // Compared with the whole old contents, so a cut too short or too long would both show.
        EXPECT_EQ(ReadFileBytes(file), old);
        EXPECT_EQ(entries(RunNotesFolder()), 0) << "the note goes with its run";
        G() = saved;
    }
}

}  // namespace
