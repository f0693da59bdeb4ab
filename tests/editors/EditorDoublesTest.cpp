/*
 * Checks the scripted doubles that stand in for the address table, the address list, the editors'
 * dialogs and the image tool. Each test fills a double's public fields, drives it through its
 * methods and compares the answers, and for the list and the dialogs also the recorded calls. The
 * tests share no state, since each builds its own double.
 */
#include <gtest/gtest.h>

#include "editors/testing/EditorDoubles.h"

namespace {

using namespace qv;

TEST(ScriptedTable, FindsRowsByRecNoAndExactTitleInTableOrder) {
    ScriptedTable t;
    t.rows = {{{"RecNo", "3"}, {"Title", "Home"}, {"NamePrint", "1"}}, {{"RecNo", "9"}, {"Title", "Office"}}};
    EXPECT_TRUE(t.LocateTitle("Office"));
    EXPECT_EQ(t.Int("RecNo"), 9);
    EXPECT_FALSE(t.LocateTitle("office"));  // case-sensitive
    EXPECT_TRUE(t.LocateRecNo(3));
    EXPECT_TRUE(t.Bool("NamePrint"));
    EXPECT_EQ(t.Text("Missing"), "");
    EXPECT_FALSE(t.LocateRecNo(4));
    std::vector<std::int32_t> order;
    // First rewinds the table, so the failed lookup of 4 has no effect on the walk: it collects 3,
    // then 9, and ends when Next answers false.
    for (bool ok = t.First(); ok; ok = t.Next()) order.push_back(t.Int("RecNo"));
    EXPECT_EQ(order, (std::vector<std::int32_t>{3, 9}));
    t.openResult = false;
    EXPECT_FALSE(t.Open());
    EXPECT_EQ(t.openCount, 0);
}

TEST(ScriptedAddressList, RowsSelectionAndSendersAsTheListWindowAnswers) {
    ScriptedAddressList list;
    list.recNos = {5, 6, 7};
    list.senders = {{"Home", 1}};
    EXPECT_EQ(list.GetSelectedIndex(), -1);
    list.SelectRow(9, true, false);  // beyond the end: the last row
    // Row 9 was clamped to index 2 and this call adds row 0 beside it, so two rows are selected, 0
    // the first and 2 the last. The log still holds the 9 as passed.
    list.SelectRow(0, false, true);
    EXPECT_EQ(list.GetSelCount(), 2);
    EXPECT_EQ(list.GetSelectedIndex(), 0);
    EXPECT_EQ(list.GetLastSelectedIndex(), 2);
    EXPECT_FALSE(list.IsSelected(3));
    EXPECT_EQ(list.GetRecNo(3), -1);
    EXPECT_EQ(list.GetSenderTitle(1), "");
    EXPECT_EQ(list.GetSenderRecNo(1), -1);
    list.SetSender(7, 1);
    EXPECT_EQ(list.log, (CallLog{"SelectRow 9 1 0", "SelectRow 0 0 1", "SetSender 7 1"}));
}

TEST(ScriptedEditorDialogs, DialogsAnswerTheirScriptAndLogAfterTheyAreFreed) {
    ScriptedEditorDialogs dialogs;
    // Each dialog writes only its own part of the record: NameSize 5 comes from the first and
    // PosMark 1 from the second, while the mark 2 and the size 4 are never copied.
    dialogs.layoutDetail.detailOut.SetNameSize(5);
    dialogs.layoutDetail.detailOut.SetPosMark(2);  // outside the bytes the dialog writes
    dialogs.layoutDetail.out.senderAddition[3] = true;
    dialogs.dataForm.formatOut.SetPosMark(1);
    dialogs.dataForm.formatOut.SetNameSize(4);  // outside the bytes the dialog writes
    TDataFormSetting record;
    {
        auto d = dialogs.LayoutDetailDialog();
        d->SetPaperKind(2);
        d->SetSenderAdditionVisible(3, false);
        ASSERT_EQ(d->Execute(), kModalOk);
        d->GetLayoutDetail(record);
        EXPECT_TRUE(d->GetSenderAdditionVisible(3));
    }
    {
        auto d = dialogs.DataFormDialog();
        d->Execute();
        d->GetDataFormat(record);
    }
    EXPECT_EQ(record.NameSize(), 5);
    EXPECT_EQ(record.PosMark(), 1);
    EXPECT_EQ(dialogs.made, (std::vector<std::string>{"LayoutDetailDialog", "DataFormDialog"}));
    EXPECT_TRUE(LogHas(*dialogs.log, "SetPaperKind 2"));

    dialogs.senderForm.result = kModalCancel;
    auto sender = dialogs.SenderForm();
    sender->SetSenderRecNo(4);
    EXPECT_EQ(sender->Execute(), kModalCancel);
    EXPECT_TRUE(LogHas(*dialogs.log, "SetSenderRecNo 4"));

    dialogs.figureEdit = [](TFigureRect& f) { f.SetLineWidth(3); };
    TFigureRect figure;
    auto fd = dialogs.FigureSettingDialog();
    fd->LoadFromRect(figure);
    fd->Execute();
    // The edit runs on the dialog's own copy, so the figure passed to LoadFromRect keeps its
    // width.
    EXPECT_EQ(fd->EditRect().LineWidth(), 3);
    EXPECT_NE(figure.LineWidth(), 3);
}

TEST(ScriptedImageTool, WindowAppearsAfterPollsAndAnswersGoToTheHandler) {
    ScriptedImageTool tool;
    FixedClock clock;
    tool.windowAfterPolls = 2;
    std::filesystem::path got;
    tool.SetAnswerHandler([&](const std::filesystem::path& p) { got = p; });
    tool.Start();
    while (!tool.WindowShown()) clock.Sleep(100);
    // Two polls answer false before the third sees the window, and each costs a sleep of 100.
    EXPECT_EQ(clock.slept, 200);
    tool.Send("/pictures/a.bmp");
    EXPECT_EQ(got, "/pictures/a.bmp");
}

}  // namespace
