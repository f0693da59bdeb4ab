// The input list editor: its list operations, the refusals, the cancel question, and OK writing
// only the histories that changed.
#include <QLineEdit>
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/bookdata/HisInfo.h"
#include "entry/InputLst.h"
#include "platform/MessageBoxService.h"
#include "platform/QtText.h"
#include "platform/testing/ScriptedMessageBox.h"
#include "platform/text/SjisLiteral.h"
#include "platform/testing/TempDir.h"

namespace {

using namespace qv;
using text::Sjis;
using Rows = std::vector<std::string>;

// Puts the rows under kind 0 and leaves the other five lists empty. Kind 0 is the one a new model
// shows, so the table can read Rows() and Changed(0) without calling SetKind first.
TInputListModel ModelWith(Rows rows) {
    std::array<Rows, kInputListKinds> lists;
    lists[0] = std::move(rows);
    return TInputListModel(std::move(lists), {" A ", " B ", " C ", " D ", " E ", " F "});
}

// One row of the operations table: start and selection are set up, op runs, and the last four
// fields are what must hold afterwards. A refused operation has to leave rows, selection and the
// changed mark as they were.
struct OpCase {
    const char* what;
    Rows start;
    std::vector<int> selection;
    std::function<InputListRefusal(TInputListModel&)> op;
    InputListRefusal refusal;
    Rows rows;
    std::vector<int> selectedAfter;
    bool changed;
};

TEST(InputListModel, OperationsGiveTheseListsAndRefusals) {
    const auto add = [](const char* name) { return [name](TInputListModel& m) { return m.Add(name); }; };
    const auto change = [](const char* name) { return [name](TInputListModel& m) { return m.Change(name); }; };
    // Up, Down and Delete are wrapped so that they fit the same signature as Add and Change. The
    // None comes from the wrapper, so for these rows the refusal check says nothing about the
    // model; the rows, the selection and the changed mark carry the test.
    const auto up = [](TInputListModel& m) { m.Up(); return InputListRefusal::None; };
    const auto down = [](TInputListModel& m) { m.Down(); return InputListRefusal::None; };
    const auto del = [](TInputListModel& m) { m.Delete(); return InputListRefusal::None; };
    const std::string fullA = Sjis("ａ");
    const OpCase cases[] = {
        {"add goes on top, selected", {"x", "y"}, {1}, add("  new "), InputListRefusal::None, {"new", "x", "y"}, {0}, true},
        {"add of a blank name", {"x"}, {}, add("   "), InputListRefusal::EmptyName, {"x"}, {}, false},
        {"add of a listed name", {"x", "a"}, {}, add("a"), InputListRefusal::Duplicate, {"x", "a"}, {}, false},
        {"case differs: another name", {"a"}, {}, add("A"), InputListRefusal::None, {"A", "a"}, {0}, true},
        {"width differs: another name", {"a"}, {}, [&](TInputListModel& m) { return m.Add(fullA); },
         InputListRefusal::None, {fullA, "a"}, {0}, true},
        {"change to its own text", {"x", "y"}, {1}, change("y"), InputListRefusal::None, {"x", "y"}, {1}, true},
        {"change to another row's text", {"x", "y"}, {1}, change("x"), InputListRefusal::Duplicate, {"x", "y"}, {1}, false},
        {"change without a selection", {"x"}, {}, change("z"), InputListRefusal::NoneSelected, {"x"}, {}, false},
        {"change of several rows", {"x", "y"}, {0, 1}, change("z"), InputListRefusal::SeveralSelected, {"x", "y"}, {0, 1}, false},
        {"change of a blank name", {"x"}, {0}, change(" "), InputListRefusal::EmptyName, {"x"}, {0}, false},
        {"up with the first row selected", {"a", "b", "c"}, {0, 2}, up, InputListRefusal::None, {"a", "b", "c"}, {0, 2}, false},
        {"rows 2 and 3 up together", {"a", "b", "c", "d"}, {1, 2}, up, InputListRefusal::None, {"b", "c", "a", "d"}, {0, 1}, true},
        {"rows 2 and 3 down together", {"a", "b", "c", "d"}, {1, 2}, down, InputListRefusal::None, {"a", "d", "b", "c"}, {2, 3}, true},
        {"down with the last row selected", {"a", "b"}, {1}, down, InputListRefusal::None, {"a", "b"}, {1}, false},
        {"delete of rows apart", {"a", "b", "c", "d"}, {0, 2}, del, InputListRefusal::None, {"b", "d"}, {}, true},
        {"delete without a selection", {"a"}, {}, del, InputListRefusal::None, {"a"}, {}, false},
    };
    // Each case gets a model of its own, so no edit or changed mark carries over. For example, b
    // and c at {1, 2} in a b c d move up as a block past a: the rows become b c a d and the
    // selection follows to {0, 1}.
    for (const OpCase& c : cases) {
        TInputListModel m = ModelWith(c.start);
        m.SetSelection(c.selection);
        EXPECT_EQ(c.op(m), c.refusal) << c.what;
        EXPECT_EQ(m.Rows(), c.rows) << c.what;
        EXPECT_EQ(m.Selection(), c.selectedAfter) << c.what;
        // The mark records that an operation was carried out, not that the rows differ: changing y
        // to y leaves the same list and still counts. A move blocked at either end, or a delete
        // with nothing selected, does not count.
        EXPECT_EQ(m.Changed(0), c.changed) << c.what;
    }
}

TEST(InputListModel, TabsKeepTheirEditsAndTheQuestionNamesTheChangedLists) {
    std::array<Rows, kInputListKinds> lists;
    lists[2] = {"h"};
    TInputListModel m(std::move(lists), InputListCaptions());
    m.SetKind(2);
    ASSERT_EQ(m.Add(Sjis("様")), InputListRefusal::None);
    m.NameText() = "typed";
    m.SetKind(4);
    m.SetKind(7);  // ignored
    // Kinds run from 0 to 5, so 7 must leave the current list at 4; the Add that follows then
    // lands there.
    EXPECT_EQ(m.Kind(), 4);
    ASSERT_EQ(m.Add("k"), InputListRefusal::None);
    m.SetKind(2);
    EXPECT_EQ(m.Rows(), (Rows{Sjis("様"), "h"}));
    // The typed text belongs to its list: it comes back after the visit to kind 4, as the edited
    // rows do.
    EXPECT_EQ(m.NameText(), "typed");
    EXPECT_EQ(m.ChangedKinds(), (std::set<int>{2, 4}));
    // The question names the changed lists in kind order, one caption to a line, then a blank line
    // and the fixed text. Spaces and line ends are compared too.
    EXPECT_EQ(m.CancelQuestion(), m.Caption(2) + "  \r\n" + m.Caption(4) + "  \r\n" + "\r\n" +
                                      Sjis("以上のリストが変更されています  \r\nこのままキャンセルすると変更内容が破棄されますが  \r\nよろしいですか？  "));
    EXPECT_EQ(m.Caption(0), Sjis(" 部署 "));
}

// The six histories in a temporary folder.
class InputListDialog : public ::testing::Test {
protected:
    // Position k ties together a list's kind, its file and its item size in bytes. Each file is
    // saved with a single row, old0 to old5, so that a test can tell a rewritten list from an
    // untouched one.
    InputListDialog() {
        const char* files[] = {"Dptmnt.mtd", "Post.mtd", "Honor.mtd", "Keyword1.mtd", "Keyword2.mtd", "Keyword3.mtd"};
        const int sizes[] = {100, 50, 10, 100, 100, 100};
        for (std::size_t k = 0; k < lists.size(); ++k) {
            lists[k] = std::make_unique<THistoryData>(tmp.path() / files[k], sizes[k], true);
            lists[k]->LoadFromFile();
            lists[k]->Add("old" + std::to_string(k), 5);
            lists[k]->SaveToFile();
            histories[k] = lists[k].get();
        }
    }
    std::filesystem::file_time_type Stamp(int k) const { return std::filesystem::last_write_time(lists[std::size_t(k)]->FileName()); }
    // Loads the file into a history of its own, so the result is what stands on disk and not what
    // the fixture's or the dialog's objects hold in memory.
    Rows Read(int k) const {
        THistoryData h(lists[std::size_t(k)]->FileName(), lists[std::size_t(k)]->ItemSize(), false);
        h.LoadFromFile();
        Rows out;
        for (const auto& item : *h.Items()) out.push_back(item.Text);
        return out;
    }

    // Declared first and so destroyed last: the folder outlives the histories whose files lie in
    // it. The pointers in histories do not own; lists does.
    TempDir tmp;
    std::array<std::unique_ptr<THistoryData>, kInputListKinds> lists;
    std::array<THistoryData*, kInputListKinds> histories{};
    ScriptedMessageBox boxes;
};

TEST_F(InputListDialog, OkWritesOnlyTheChangedListsWithTheFirstRowNewest) {
    const auto untouched = Stamp(0);
    TInputList dialog(nullptr, histories);
    dialog.SetListKind(1);
    dialog.findChild<QLineEdit*>("edtName")->setText(FromCp932(Sjis("課長")));
    dialog.AddClick();
    dialog.SetListKind(5);
    dialog.Model().SetSelection({0});
    dialog.DeleteClick();
    dialog.OkClick();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.GetChangedKinds(), (std::set<int>{1, 5}));
    EXPECT_EQ(Read(1), (Rows{Sjis("課長"), "old1"}));
    EXPECT_TRUE(Read(5).empty());
    EXPECT_EQ(Stamp(0), untouched);
    THistoryData post(lists[1]->FileName(), 50, false);
    post.LoadFromFile();
    // The stamps count down from the number of rows: with two rows the top one gets 2.0 and the
    // next 1.0, which keeps the list's order as newest first.
    EXPECT_EQ((*post.Items())[0].Stamp, 2.0);
    EXPECT_EQ((*post.Items())[1].Stamp, 1.0);
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(InputListDialog, RefusalsAreSaidAndCancelAsksOnlyAfterAChange) {
    TInputList dialog(nullptr, histories);
    auto* name = dialog.findChild<QLineEdit*>("edtName");
    // Both answers are queued before the clicks that raise the boxes. The first is for old0, which
    // is already listed; the second is for an update with no row selected.
    boxes.QueueAnswers({IDOK, IDOK});
    name->setText(QStringLiteral("old0"));
    dialog.AddClick();
    EXPECT_TRUE(boxes.TextIs(0, "既に同じ名称が登録されています  "));
    dialog.UpdateClick();
    EXPECT_TRUE(boxes.TextIs(1, "変更するデータを選択してください  "));

    boxes.QueueAnswer(IDNO);
    name->setText(QStringLiteral("new"));
    dialog.AddClick();
    dialog.CancelClick();
    EXPECT_EQ(boxes.Count(), 3u);
    EXPECT_EQ(dialog.result(), 0);  // still open after No
    boxes.QueueAnswer(IDYES);
    dialog.CancelClick();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    // The row added before the cancel never reached the file.
    EXPECT_EQ(Read(0), (Rows{"old0"}));

    TInputList unchanged(nullptr, histories);
    unchanged.CancelClick();
    // Still four boxes, two refusals and two cancel questions: a dialog without changes closes
    // without asking.
    EXPECT_EQ(boxes.Count(), 4u);
}

TEST_F(InputListDialog, AHonorificStopsAtTenBytes) {
    TInputList dialog(nullptr, histories);
    dialog.SetListKind(2);
    auto* name = dialog.findChild<QLineEdit*>("edtName");
    // QLineEdit::setText does not emit textEdited, which only a user's typing does, so the helper
    // emits it by hand.
    const auto type = [name](const QString& text) {
        name->setText(text);
        emit name->textEdited(text);
    };
    type(QString::fromUtf8("御中御中御中"));  // 12 bytes
    // Each character takes two bytes in CP932, so five of the six fit in ten bytes.
    EXPECT_EQ(ToCp932(name->text()), Sjis("御中御中御"));
    dialog.SetListKind(0);
    // Exactly at the department list's limit of 100 bytes, so nothing may be cut.
    const QString long100 = QString(50, QChar(0x3042));  // 100 bytes
    type(long100);
    EXPECT_EQ(name->text(), long100);
}

TEST_F(InputListDialog, AListThatCannotBeWrittenKeepsTheDialogOpen) {
    TInputList dialog(nullptr, histories);
    dialog.SetListKind(0);
    dialog.findChild<QLineEdit*>("edtName")->setText(QStringLiteral("a"));
    dialog.AddClick();
    dialog.SetListKind(3);
    dialog.findChild<QLineEdit*>("edtName")->setText(QStringLiteral("b"));
    dialog.AddClick();
    // Keyword 1's file cannot be replaced: the department list is written first.
    std::filesystem::remove(lists[3]->FileName());
    // A folder under the file's name makes the write of kind 3 fail.
    std::filesystem::create_directory(lists[3]->FileName());
    boxes.QueueAnswer(IDOK);
    dialog.OkClick();
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_EQ(boxes.Count(), 1u);
    // Only the list that was written is reported, although kind 3 was edited too; its failure does
    // not undo kind 0.
    EXPECT_EQ(dialog.GetChangedKinds(), (std::set<int>{0}));
    EXPECT_EQ(Read(0), (Rows{"a", "old0"}));
}

}  // namespace
