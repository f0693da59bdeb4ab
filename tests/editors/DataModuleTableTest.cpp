/*
 * Reads the data module's sender table through a cursor after filling it through the module's own
 * dataset. The rows go in with record number 5 before 2, so reading order, lookup by title and
 * lookup by number each give a result that tells them apart. The open count is read after Open and
 * after Close, which shows that the cursor takes one use of the table and gives it back. Once
 * closed, the cursor moves to no row.
 */
#include <gtest/gtest.h>

#include "editors/DataModuleTable.h"
#include "platform/text/SjisLiteral.h"
#include "platform/table/Table.h"
#include "platform/testing/TempDir.h"

namespace {

using namespace qv;

TEST(DataModuleTable, SenderRowsByRecNoExactTitleAndTableOrder) {
    TempDir tmp;
    TDataModuleSettings s;
    s.DataPath = tmp.path();
    s.AdrsPath = tmp.path() / "Adrs";
    s.OtherPath = tmp.path() / "Other";
    s.HistoryPath = tmp.path() / "History";
    s.CategoryPath = tmp.path() / "Category";
    TDMQuvarn215 dm(s);
    dm.CreateSenderTable();
    DataModuleTable senders(dm, TDMQuvarn215::Sender);
    ASSERT_TRUE(senders.Open());
    EXPECT_EQ(dm.OpenCount(TDMQuvarn215::Sender), 1);
    // Number 5 goes in first, so the 2, 5 order read back below cannot be the order of insertion.
    for (int recNo : {5, 2}) {
        dm.SenderTable->Append();
        dm.SenderTable->SetInteger("RecNo", recNo);
        dm.SenderTable->SetString("Title", text::Sjis(recNo == 5 ? "本社" : "Home"));
        dm.SenderTable->SetBoolean("NamePrint", recNo == 5);
        dm.SenderTable->Post();
    }
    EXPECT_EQ(senders.RecordCount(), 2);
    std::vector<std::int32_t> order;
    for (bool ok = senders.First(); ok; ok = senders.Next()) order.push_back(senders.Int("RecNo"));
    EXPECT_EQ(order, (std::vector<std::int32_t>{2, 5}));  // the primary index
    ASSERT_TRUE(senders.LocateTitle(text::Sjis("本社")));
    EXPECT_EQ(senders.Int("RecNo"), 5);
    EXPECT_TRUE(senders.Bool("NamePrint"));
    EXPECT_FALSE(senders.LocateTitle("home"));  // exact and case-sensitive
    ASSERT_TRUE(senders.LocateRecNo(2));
    EXPECT_EQ(senders.Text("Title"), "Home");
    // An unknown field reads as empty text instead of failing.
    EXPECT_EQ(senders.Text("NoSuchField"), "");
    EXPECT_FALSE(senders.LocateRecNo(9));
    senders.Close();
    EXPECT_EQ(dm.OpenCount(TDMQuvarn215::Sender), 0);
    EXPECT_FALSE(senders.First());  // closed: nothing to read
}

}  // namespace
