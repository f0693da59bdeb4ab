#include "app/books/AdrsFolders.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "platform/text/Cp932.h"
#include "platform/testing/FailingFileOpen.h"
#include "platform/testing/FileBytes.h"
#include "platform/table/FileLock.h"
#include "platform/IniFile.h"
#include "platform/testing/LockHolderProcess.h"
#include "platform/text/SjisLiteral.h"
#include "platform/testing/TempDir.h"

namespace {

using namespace qv;
namespace fs = std::filesystem;
using text::Sjis;

std::string FolderUtf8(std::string_view cp932) { return cp932::ToUtf8Lossy(cp932); }

// The Adrs folder of a temporary data folder. A book's table holds "book <folder>" so that a test
// sees where each book's data went.
class BookFolders {
public:
    BookFolders() : adrs_(tmp_.path() / "Adrs") { fs::create_directories(adrs_); }

    const fs::path& adrs() const { return adrs_; }
    const fs::path& root() const { return tmp_.path(); }

    void Book(const std::string& folder, const std::string& table = "Adrs.DB") {
        tmp_.WriteFile(fs::path("Adrs") / folder / table, "book " + folder);
    }
    void File(const std::string& relative, const std::string& bytes = "x") {
        tmp_.WriteFile(fs::path("Adrs") / relative, bytes);
    }
    void Ini(const char* name, const std::string& utf8) { tmp_.WriteFile(fs::path("Adrs") / name, Sjis(utf8)); }

    // Whose data the table in folder holds, or "" when the folder holds no table.
    std::string TableOf(const std::string& folder) const {
        const fs::path p = adrs_ / folder / "Adrs.DB";
        return fs::exists(p) ? ReadFileBytes(p) : std::string();
    }

private:
    TempDir tmp_;
    fs::path adrs_;
};

// Pending operations as "D folder" / "R old/new" (UTF-8), in file order.
std::vector<std::string> OpsOf(const fs::path& adrs) {
    std::vector<std::string> out;
    const PendingOps ops = ReadPendingOpsRaw(adrs);
    for (const auto& d : ops.Deletes) out.push_back("D " + FolderUtf8(d));
    for (const auto& r : ops.Renames) out.push_back("R " + FolderUtf8(r.OldName) + "/" + FolderUtf8(r.NewName));
    return out;
}

std::vector<std::string> ListOf(const AdrsScanResult& r) {
    std::vector<std::string> out;
    for (const auto& f : r.Folders) out.push_back(FolderUtf8(f.Name) + "|" + FolderUtf8(f.Folder) + "|" + std::to_string(f.State));
    return out;
}

using Strings = std::vector<std::string>;

struct ScanCase {
    const char* title;
    Strings books;     // book folders
    Strings files;     // further files below Adrs
    const char* mng;   // AdrsMng.ini (UTF-8), nullptr for none
    const char* op;    // AdrsOp.ini (UTF-8), nullptr for none
    bool apply;
    Strings list;      // "Name|Folder|State"
    Strings opsAfter;  // pending operations left in AdrsOp.ini
    Strings tables;    // "folder=whose data" after the scan
    Strings gone;      // folders that no longer exist
    std::size_t refused = 0;
};

const ScanCase kScanCases[] = {
    {"stored order first, then the others sorted; unknown and repeated names dropped",
     {"A", "B", "C", "D"}, {}, "[SORT]\r\n1=C\r\n2=A\r\n3=Z\r\n4=c\r\n", nullptr, true,
     {"C|C|0", "A|A|0", "B|B|0", "D|D|0"}, {}, {}, {}},
    {"a folder without a table is no book, a table in another letter case is one",
     {"A"}, {"N/Group.dat", "low/adrs.db"}, nullptr, nullptr, true, {"A|A|0", "low|low|0"}, {}, {}, {}},
    {"deletion carried out", {"A", "B"}, {}, "[SORT]\r\n1=A\r\n2=B\r\n",
     "[DELETE]\r\nCount=1\r\n1=A\r\n", true, {"B|B|0"}, {}, {"B=book B"}, {"A"}},
    {"deletion only shown", {"A", "B"}, {}, nullptr, "[DELETE]\r\nCount=1\r\n1=a\r\n", false,
     {"|A|1", "B|B|0"}, {"D a"}, {"A=book A"}, {}},
    {"deletion of a folder that is gone is done and marks nothing", {"A"}, {}, nullptr,
     "[DELETE]\r\nCount=1\r\n1=Q\r\n", true, {"A|A|0"}, {}, {}, {}},
    {"deletion of a folder with a sub-folder: files go, the entry stays", {"A", "B"}, {"A/sub/keep"}, nullptr,
     "[DELETE]\r\nCount=1\r\n1=A\r\n", true, {"B|B|0"}, {"D A"}, {"A="}, {}},
    {"rename carried out, its place in the order kept", {"A", "B", "C"}, {"A/Group.dat"},
     "[SORT]\r\n1=C\r\n2=A\r\n3=B\r\n", "[RENAME]\r\nCount=1\r\n1=A/Z\r\n", true,
     {"C|C|0", "Z|Z|0", "B|B|0"}, {}, {"Z=book A"}, {"A"}},
    {"rename only shown", {"A"}, {}, nullptr, "[RENAME]\r\nCount=1\r\n1=A/Z\r\n", false, {"Z|A|2"},
     {"R A/Z"}, {"A=book A"}, {}},
    {"rename into an existing folder moves the files in", {"A"}, {"E/note.txt"}, nullptr,
     "[RENAME]\r\nCount=1\r\n1=A/E\r\n", true, {"E|E|0"}, {}, {"E=book A"}, {"A"}},
    {"rename in letter case only", {"abc"}, {}, nullptr, "[RENAME]\r\nCount=1\r\n1=abc/ABC\r\n", true,
     {"ABC|ABC|0"}, {}, {"ABC=book abc"}, {"abc"}},
    {"rename chain shown as its last name", {"A"}, {}, nullptr, "[RENAME]\r\nCount=2\r\n1=A/B\r\n2=B/C\r\n", false,
     {"C|A|2"}, {"R A/B", "R B/C"}, {}, {}},
    {"rename chain carried out", {"A"}, {}, nullptr, "[RENAME]\r\nCount=2\r\n1=A/B\r\n2=B/C\r\n", true, {"C|C|0"},
     {}, {"C=book A"}, {"A", "B"}},
    // B is in the way (its Group.dat would meet A's), so A->B fails; B->C must wait for it
    // instead of counting as done, or the name C would be lost.
    {"rename chain whose first step fails keeps the final name", {"A"}, {"A/Group.dat", "B/Group.dat"}, nullptr,
     "[RENAME]\r\nCount=2\r\n1=A/B\r\n2=B/C\r\n", true, {"C|A|2"}, {"R A/B", "R B/C"}, {"A=book A"}, {"C"}},
    {"rename onto the folder of a book deleted first", {"X", "X（1）"}, {}, nullptr,
     "[DELETE]\r\nCount=1\r\n1=X\r\n[RENAME]\r\nCount=1\r\n1=X（1）/X\r\n", true, {"X|X|0"}, {},
     {"X=book X（1）"}, {"X（1）"}},
    // The deletion of X fails (a sub-folder stays): moving the new book in would let the next
    // start delete it with X.
    {"rename onto the folder of a deletion that stays pending waits", {"X", "X（1）"}, {"X/sub/keep"}, nullptr,
     "[DELETE]\r\nCount=1\r\n1=X\r\n[RENAME]\r\nCount=1\r\n1=X（1）/X\r\n", true, {"X|X（1）|2"},
     {"D X", "R X（1）/X"}, {"X（1）=book X（1）", "X="}, {}},
    {"rename onto a folder still to be renamed away waits", {"A", "C"}, {"A/Group.dat", "B/Group.dat"}, nullptr,
     "[RENAME]\r\nCount=2\r\n1=A/B\r\n2=C/A\r\n", true, {"B|A|2", "A|C|2"}, {"R A/B", "R C/A"},
     {"A=book A", "C=book C"}, {}},
    {"folders differing only in case: the first counts", {"ABC", "abc"}, {}, nullptr, nullptr, true, {"ABC|ABC|0"},
     {}, {}, {}},
    {"names that are no single folder are refused, never followed", {"A"}, {},
     "[SORT]\r\n1=../x\r\n2=A\r\n",
     "[DELETE]\r\nCount=3\r\n1=../x\r\n2=..\r\n3=A/../../y\r\n[RENAME]\r\nCount=3\r\n1=../x/z\r\n2=A\r\n3=A/B\\C\r\n",
     true, {"A|A|0"}, {}, {"A=book A"}, {}, 7},
    {"Count is trusted no further than the keys; keys beyond Count are no entries", {"A", "B"}, {}, nullptr,
     "[DELETE]\r\nCount=2000000000\r\n1=A\r\n[RENAME]\r\nCount=1\r\n1=B/C\r\n2=C/D\r\n", true, {"C|C|0"}, {},
     {"C=book B"}, {"A", "B", "D"}},
};

TEST(ScanAdrsFolders, PendingOperationsAndOrder) {
    for (const ScanCase& c : kScanCases) {
        SCOPED_TRACE(c.title);
        BookFolders f;
        // Beside the Adrs folder, where a planted "../x" would lead.
        f.File("../x/Adrs.DB");
        f.File("../y/keep");
        for (const auto& b : c.books) f.Book(b);
        for (const auto& file : c.files) f.File(file);
        if (c.mng) f.Ini(kAdrsMngFile, c.mng);
        if (c.op) f.Ini(kAdrsOpFile, c.op);
        const std::string opBefore = c.op ? ReadFileBytes(f.adrs() / kAdrsOpFile) : std::string();

        const AdrsScanResult r = ScanAdrsFolders(f.adrs(), c.apply);

        EXPECT_EQ(ListOf(r), c.list);
        EXPECT_EQ(OpsOf(f.adrs()), c.opsAfter);
        if (c.apply) {
            EXPECT_EQ(fs::exists(f.adrs() / kAdrsOpFile), !c.opsAfter.empty()) << "AdrsOp.ini after all ops are done";
        } else if (c.op) {
            EXPECT_EQ(ReadFileBytes(f.adrs() / kAdrsOpFile), opBefore) << "a scan without pending work writes nothing";
        }
        for (const auto& t : c.tables) {
            const auto eq = t.find('=');
            EXPECT_EQ(f.TableOf(t.substr(0, eq)), t.substr(eq + 1)) << t;
        }
        for (const auto& g : c.gone) EXPECT_FALSE(fs::exists(f.adrs() / g)) << g;
        EXPECT_EQ(r.RefusedEntries.size(), c.refused);
        // Outside the Adrs folder nothing is touched, whatever the files say.
        EXPECT_TRUE(fs::exists(f.root() / "x" / "Adrs.DB"));
        EXPECT_TRUE(fs::exists(f.root() / "y" / "keep"));
    }
}

// Only the numbered keys that are there are visited: one high key beside the largest Count used
// to walk two thousand million keys at every start.
TEST(ScanAdrsFolders, AHighKeyBesideTheLargestCountIsReadAtOnce) {
    BookFolders f;
    for (const char* b : {"A", "B"}) f.Book(b);
    f.Ini(kAdrsOpFile,
          "[DELETE]\r\nCount=2147483647\r\n999999999=A\r\n"
          "[RENAME]\r\nCount=2147483647\r\n2000000000=B/C\r\n3=x/y\r\n");
    auto scan = std::async(std::launch::async, [&] { return ScanAdrsFolders(f.adrs(), true); });
    ASSERT_EQ(scan.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "the scan walks every number";
    const AdrsScanResult r = scan.get();
    EXPECT_EQ(ListOf(r), Strings{"C|C|0"});
    EXPECT_EQ(f.TableOf("C"), "book B");
    EXPECT_FALSE(fs::exists(f.adrs() / "A"));
    EXPECT_FALSE(fs::exists(f.adrs() / kAdrsOpFile));
}

// Another copy of the program on the same data folder may have a book open whose deletion or
// rename this start would carry out: the book stays, its operation stays pending, and the
// operations of books nobody holds are carried out all the same.
TEST(ScanAdrsFolders, ABookAnotherCopyHasOpenIsNeitherDeletedNorMoved) {
    BookFolders f;
    for (const char* b : {"A", "B", "C", "D"}) f.Book(b);
    f.File("A/Group.dat");
    f.Ini(kAdrsOpFile, "[DELETE]\r\nCount=2\r\n1=A\r\n2=C\r\n[RENAME]\r\nCount=2\r\n1=B/Z\r\n2=D/Y\r\n");
    {
        LockHolderProcess holdsA(f.adrs() / "A" / "Adrs.DB");
        LockHolderProcess holdsB(f.adrs() / "B" / "Adrs.DB");
        ASSERT_TRUE(holdsA.Holding());
        ASSERT_TRUE(holdsB.Holding());
        std::unique_ptr<table::FileLock> probe;
        ASSERT_EQ(table::FileLock::Acquire(f.adrs() / "A" / "Adrs.DB", true, probe), table::FileLock::Result::Refused);

        const AdrsScanResult r = ScanAdrsFolders(f.adrs(), true);
        EXPECT_EQ(ListOf(r), (Strings{"|A|1", "Z|B|2", "Y|Y|0"}));
        EXPECT_EQ(OpsOf(f.adrs()), (Strings{"D A", "R B/Z"}));
        EXPECT_EQ(f.TableOf("A"), "book A");
        EXPECT_TRUE(fs::exists(f.adrs() / "A" / "Group.dat"));
        EXPECT_EQ(f.TableOf("B"), "book B");
        EXPECT_EQ(f.TableOf("Y"), "book D");
        EXPECT_FALSE(fs::exists(f.adrs() / "C"));
        EXPECT_FALSE(fs::exists(f.adrs() / "Z"));
    }
    // Once the other copy has ended, the next start finishes the work.
    EXPECT_EQ(ListOf(ScanAdrsFolders(f.adrs(), true)), (Strings{"Y|Y|0", "Z|Z|0"}));
    EXPECT_FALSE(fs::exists(f.adrs() / "A"));
    EXPECT_FALSE(fs::exists(f.adrs() / kAdrsOpFile));
}

// Operations nobody could read are no operations to drop: the file stays as it is.
TEST(ScanAdrsFolders, AnUnreadableOperationsFileIsLeftAsItIs) {
    BookFolders f;
    f.Book("A");
    f.Ini(kAdrsOpFile, "[DELETE]\r\nCount=1\r\n1=A\r\n");
    const fs::path file = f.adrs() / kAdrsOpFile;
    const std::string before = ReadFileBytes(file);
    FailingFileOpen unreadable({file});
    EXPECT_EQ(ListOf(ScanAdrsFolders(f.adrs(), true)), Strings{"A|A|0"});
    EXPECT_FALSE(AppendPendingRename(f.adrs(), "A", "B"));
    ASSERT_GT(unreadable.Refusals(), 0);
    EXPECT_EQ(ReadFileBytes(file), before);
}

TEST(ScanAdrsFolders, ReportsWhatItLeftOutInOneMessage) {
    BookFolders f;
    f.Book("ABC");
    f.Book("abc");
    f.Book("Ok");
    f.Ini(kAdrsOpFile, "[DELETE]\r\nCount=1\r\n1=../x\r\n");
    // A name CP932 cannot spell cannot be kept in the settings: listed as unusable.
    f.Book("bad\xF0\x9F\x98\x80");

    const AdrsScanResult r = ScanAdrsFolders(f.adrs(), false);
    EXPECT_EQ(ListOf(r), (Strings{"ABC|ABC|0", "Ok|Ok|0"}));
    EXPECT_EQ(r.CaseDuplicates, Strings{"abc"});
    EXPECT_EQ(r.UnusableFolders, Strings{"bad?"});
    EXPECT_EQ(r.RefusedEntries, Strings{"../x"});

    const std::string message = FolderUtf8(AdrsScanMessage(r));
    for (const char* name : {"\r\nabc\r\n", "\r\nbad?\r\n", "\r\n../x\r\n"}) {
        EXPECT_NE(message.find(name), std::string::npos) << name << " in " << message;
    }

    BookFolders clean;
    clean.Book("A");
    EXPECT_EQ(AdrsScanMessage(ScanAdrsFolders(clean.adrs(), true)), "");
}

TEST(ScanAdrsFolders, MissingAdrsFolderGivesNoBooks) {
    TempDir tmp;
    const AdrsScanResult r = ScanAdrsFolders(tmp.path() / "Adrs", true);
    EXPECT_TRUE(r.Folders.empty());
    EXPECT_FALSE(fs::exists(tmp.path() / "Adrs"));
}

TEST(PendingOps, AppendsNumberFromTheCountAndReadBack) {
    const struct {
        const char* title;
        const char* before;  // AdrsOp.ini, nullptr for none
        Strings after;
    } cases[] = {
        {"no file", nullptr, {"D A", "R B/C"}},
        {"existing entries kept", "[DELETE]\r\nCount=1\r\n1=Q\r\n", {"D Q", "D A", "R B/C"}},
        {"a bad Count starts from 1", "[DELETE]\r\nCount=-4\r\n[RENAME]\r\nCount=x\r\n", {"D A", "R B/C"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        BookFolders f;
        if (c.before) f.Ini(kAdrsOpFile, c.before);
        ASSERT_TRUE(AppendPendingDelete(f.adrs(), "A"));
        ASSERT_TRUE(AppendPendingRename(f.adrs(), "B", "C"));
        EXPECT_EQ(OpsOf(f.adrs()), c.after);
    }
}

TEST(PendingOps, FailedSaveReportsFalse) {
    BookFolders f;
    fs::create_directories(f.adrs() / kAdrsOpFile);  // a folder where the file should go
    EXPECT_FALSE(AppendPendingDelete(f.adrs(), "A"));
    EXPECT_FALSE(AppendPendingRename(f.adrs(), "A", "B"));
}

TEST(PendingOps, DeletionPendingIgnoresCase) {
    BookFolders f;
    f.Ini(kAdrsOpFile, "[DELETE]\r\nCount=1\r\n1=Book\r\n");
    EXPECT_TRUE(IsDeletionPending(f.adrs(), "BOOK"));
    EXPECT_FALSE(IsDeletionPending(f.adrs(), "Other"));
}

TEST(AdrsOrder, WrittenOrderIsTheNextScansOrder) {
    BookFolders f;
    for (const char* b : {"A", "B", "C"}) f.Book(b);
    f.Ini(kAdrsMngFile, "[SORT]\r\n1=A\r\n2=B\r\n3=C\r\n4=Old\r\n");
    ASSERT_TRUE(WriteAdrsOrder(f.adrs(), {{"C", "C", 0}, {"", "A", 1}, {"B", "B", 0}}));
    EXPECT_EQ(ListOf(ScanAdrsFolders(f.adrs(), false)), (Strings{"C|C|0", "A|A|0", "B|B|0"}));

    // An empty list writes nothing.
    const std::string before = ReadFileBytes(f.adrs() / kAdrsMngFile);
    ASSERT_TRUE(WriteAdrsOrder(f.adrs(), {}));
    EXPECT_EQ(ReadFileBytes(f.adrs() / kAdrsMngFile), before);
}

TEST(IsSafeFolderName, OnePathComponentOnly) {
    const struct {
        std::string name;
        bool safe;
    } cases[] = {
        {"A", true},
        {"..a", true},
        {Sjis("ソフト表"), true},  // 0x5C as the second byte of a character is no separator
        {"", false},
        {".", false},
        {"..", false},
        {"a/b", false},
        {"a\\b", false},
        {"a\tb", false},
        {"\x82", false},  // a lone lead byte
    };
    for (const auto& c : cases) EXPECT_EQ(IsSafeFolderName(c.name), c.safe) << FolderUtf8(c.name);
}

}  // namespace
