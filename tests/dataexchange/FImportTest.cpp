// The import window offscreen: reading a file through it, the refusals with their messages, the
// automatic assignment's question, a drop and a fixed value, the parts view and its settings.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QMenu>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

#include <filesystem>
#include <memory>

#include "dataexchange/ConstIn.h"
#include "dataexchange/FImport.h"
#include "platform/IniFile.h"
#include "platform/MessageBoxService.h"
#include "platform/testing/ScriptedMessageBox.h"
#include "app/settings/Settings.h"
#include "platform/text/SjisLiteral.h"
#include "platform/testing/TempDir.h"
#include "platform/testing/TempHome.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using text::Sjis;

// fromStdString reads the path's bytes as UTF-8, so the helper suits paths whose narrow form is
// UTF-8 or plain ASCII.
QString Q(const fs::path& p) { return QString::fromStdString(p.string()); }

// GoogleTest builds a new fixture for each test, so every test starts with its own temporary
// folder, and settings saved by one window reach a later one within the same test.
class ImportWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // The reset comes before the two paths are set; done afterwards it could undo them.
        ResetGlobals();
        G().gUserPath = (tmp.path() / "user").string() + "/";
        fs::create_directories(G().gUserPath);
        SetDataPath((tmp.path() / "data").string());
        fs::create_directories(G().gDataPath);
        // Five columns, counted from 0 in the tests: 0 顧客コード, 1 名前, 2 ＴＥＬ, 3 without a name, 4 住所.
        // Tests below rely on these positions and on the Shift-JIS encoding, so a changed heading
        // breaks them.
        header = tmp.WriteFile("in/book.csv", Sjis("顧客コード,名前,ＴＥＬ,,住所\r\n1,山田,03,x,東京\r\n"));
    }
    // The window has no parent and belongs to the unique_ptr. Letting it go is what makes it store
    // its position, so a test that reads the settings afterwards must first end the window's life.
    std::unique_ptr<TFileImport> Open() { return std::make_unique<TFileImport>(nullptr); }
    // Built anew on each call, so a check made after the window has written does not look at an
    // object created before that.
    IniFile Ini() const { return IniFile(SettingsFilePath()); }

    TempDir tmp;
    fs::path header;
};

TEST_F(ImportWindow, StartsGreyWithTheStoredDefaults) {
    auto w = Open();
    EXPECT_FALSE(w->sgDest->isEnabled());
    EXPECT_FALSE(w->sgSrc->isEnabled());
    // Twenty blank rows stand in the source list until a file is read; reading one sets the count
    // to its number of columns.
    EXPECT_EQ(w->sgSrc->rowCount(), 20);
    EXPECT_EQ(w->sgDest->rowCount(), kImportItemCount);
    EXPECT_EQ(w->sgDest->horizontalHeaderItem(0)->text(), QString::fromUtf8("第1項目"));
    EXPECT_FALSE(w->bbtnSet->isEnabled());
    EXPECT_TRUE(w->bbtnAdd->isHidden());
    EXPECT_FALSE(w->bbtnAllSet->isEnabled());
    EXPECT_FALSE(w->btnImport->isEnabled());
    EXPECT_TRUE(w->rbImportAdd->isChecked());
    EXPECT_TRUE(w->rbRecNo->isChecked());
    EXPECT_TRUE(w->chkPriorityClass->isChecked());
    EXPECT_FALSE(w->chkPriorityClass->isEnabled());  // only with 会社名 set
    EXPECT_FALSE(w->cbxMatchingFileItem->isEnabled());
    EXPECT_TRUE(w->edtFile->text().isEmpty());
}

TEST_F(ImportWindow, ClosingWithoutARunKeepsOnlyThePosition) {
    // Destroys the window at once, with neither a file nor a run, which is the close being tested.
    Open().reset();
    const IniFile ini = Ini();
    EXPECT_TRUE(ini.ValueExists(kImportSection, "Left"));
    EXPECT_TRUE(ini.ValueExists(kImportSection, "Top"));
    for (const char* key : {"File", "ImportType", "MatchingItem", "SkipRecord", "NotAutoSupplement", "SetCorp",
                            "SetCorpType", "PriorityClass"})
        EXPECT_FALSE(ini.ValueExists(kImportSection, key)) << key;
}

TEST_F(ImportWindow, ACompletedRunKeepsTheChoicesAndTheyComeBack) {
    {
        auto w = Open();
        ASSERT_TRUE(w->LoadSourceFile(Q(header)));
        w->edtFile->setText(Q(header));
        w->rbImportUpdate->setChecked(true);
        w->rbCustomCode->setChecked(true);
        w->chkSkipRecord->setChecked(true);
        int runs = 0;
        w->SetImportRun([&](TFileImport&) { return ++runs == 2; });
        w->btnImportClick();  // not completed: nothing kept, still open
        EXPECT_FALSE(Ini().ValueExists(kImportSection, "File"));
        // Rejected is also the result of a dialog that has not finished, so this check shows that
        // the window was not accepted, not that it was closed.
        EXPECT_EQ(w->result(), QDialog::Rejected);
        w->btnImportClick();
        EXPECT_EQ(w->result(), QDialog::Accepted);
    }
    const IniFile ini = Ini();
    // The fallback of -1 is no choice's number, so a missing key fails the check. 1 stands for the
    // update radio button, and in the next line for the customer code one.
    EXPECT_EQ(ini.ReadInteger(kImportSection, "ImportType", -1), 1);
    EXPECT_EQ(ini.ReadInteger(kImportSection, "MatchingItem", -1), 1);
    EXPECT_TRUE(ini.ReadBool(kImportSection, "SkipRecord", false));
    auto again = Open();
    EXPECT_EQ(again->edtFile->text(), Q(header));
    EXPECT_TRUE(again->rbImportUpdate->isChecked());
    EXPECT_TRUE(again->rbCustomCode->isChecked());
    EXPECT_FALSE(again->chkSetCorp->isEnabled());  // update mode
}

TEST_F(ImportWindow, ReadingAFileFillsTheListsAndMatchingColumn) {
    auto w = Open();
    // The mode and the matching item are chosen before the file is read, so the load itself has to
    // pick the matching column from the headings.
    w->rbImportUpdate->setChecked(true);
    w->rbCustomCode->setChecked(true);
    ASSERT_TRUE(w->LoadSourceFile(Q(header)));
    EXPECT_EQ(w->ImportFile(), Q(header));
    EXPECT_EQ(w->sgSrc->rowCount(), 5);
    // The position is counted from 1 and padded to three characters: row 2 shows two spaces and a
    // 3.
    EXPECT_EQ(w->sgSrc->item(2, 0)->text(), QStringLiteral("  3"));
    EXPECT_EQ(w->sgSrc->item(2, 1)->text(), QString::fromUtf8("ＴＥＬ"));
    EXPECT_EQ(w->cbxMatchingFileItem->currentText(), QString::fromUtf8("顧客コード"));
    EXPECT_TRUE(w->cbxMatchingFileItem->isEnabled());
    EXPECT_TRUE(w->sgDest->isEnabled());
    EXPECT_TRUE(w->bbtnSet->isEnabled() && w->bbtnConst->isEnabled() && w->bbtnAllSet->isEnabled());
    EXPECT_TRUE(w->btnImport->isEnabled());
    // Nothing is assigned yet. With the || inside EXPECT_FALSE, a single enabled button out of the
    // three is enough to fail.
    EXPECT_FALSE(w->bbtnDelete->isEnabled() || w->bbtnAllClear->isEnabled() || w->bbtnUp->isEnabled());

    // The unnamed fourth column, dropped on item 2, shows by its position and is drawn red.
    w->DropColumn(3, 2);
    // DropColumn takes the column from 0 and the item from 1. Column 3 therefore reads 項目4, and
    // item 2 sits in grid row 1.
    EXPECT_EQ(w->sgDest->item(1, 0)->text(), QString::fromUtf8("項目4"));
    EXPECT_EQ(w->sgDest->item(1, 0)->data(Qt::UserRole + 1).toInt(), static_cast<int>(ImportPartKind::UnnamedColumn));
    // The window is not shown in this test, so isVisible would be false whatever the button's
    // state; isVisibleTo asks whether it would appear along with the window.
    EXPECT_TRUE(w->bbtnAdd->isVisibleTo(w.get()));
    EXPECT_TRUE(w->bbtnDelete->isEnabled());
}

TEST_F(ImportWindow, RefusedFilesLeaveTheFileReadBefore) {
    const fs::path errorFile = tmp.WriteFile("data/inerror.TXT", "a,b\r\n");
    const fs::path empty = tmp.WriteFile("in/empty.csv", "");
    auto w = Open();
    ASSERT_TRUE(w->LoadSourceFile(Q(header)));
    // An assignment made before the refusals, 名前 on item 24, so that the checks further down can
    // tell whether a refused file disturbed it.
    w->DropColumn(1, 24);

    ScriptedMessageBox boxes;
    // One answer for each of the three refusals; the boxes are then looked up by the same order, 0
    // to 2.
    boxes.QueueAnswers({IDOK, IDOK, IDOK});
    w->edtFile->setText(Q(errorFile));
    EXPECT_FALSE(w->LoadSourceFile(Q(errorFile)));
    EXPECT_TRUE(boxes.TextIs(0, "指定したテキストファイルは  \r\nエラー時に出力するファイルと同じため  \r\n入力ファイルとして指定できません  "));
    EXPECT_TRUE(boxes.FlagsAre(0, MB_OK | MB_ICONINFORMATION));
    // The edit was never given this path by the test: the refusal itself puts back the name of the
    // file read before.
    EXPECT_EQ(w->edtFile->text(), Q(header));

    EXPECT_FALSE(w->LoadSourceFile(Q(empty)));
    EXPECT_TRUE(boxes.TextIs(1, "指定したテキストファイルには内容がありませんでした  "));

    w->edtFile->setText(Q(tmp.path() / "in" / "none.csv"));
    w->edtFileEnter();
    EXPECT_TRUE(boxes.TextIs(2, "指定したテキストファイルが見つかりません  "));
    EXPECT_EQ(w->edtFile->text(), Q(header));

    EXPECT_EQ(w->ImportFile(), Q(header));
    EXPECT_EQ(w->Assignment().Part(24, 1).column, 1);
    EXPECT_EQ(w->sgSrc->rowCount(), 5);

    // Enter on the file already read keeps the assignments; another file drops them.
    w->edtFile->setText(QStringLiteral("  ") + Q(header));
    w->edtFileEnter();
    EXPECT_TRUE(w->Assignment().Assigned(24));
    const fs::path other = tmp.WriteFile("in/other.csv", "a\r\n");
    w->edtFile->setText(Q(other));
    w->edtFileEnter();
    EXPECT_FALSE(w->Assignment().Assigned(24));
    EXPECT_EQ(w->ImportFile(), Q(other));
}

TEST_F(ImportWindow, AUtf8FileIsRefusedAsNotShiftJis) {
    auto w = Open();
    ASSERT_TRUE(w->LoadSourceFile(Q(header)));
    ScriptedMessageBox boxes;
    const std::string utf8Names = "顧客コード,名前,住所\r\n1,山田,東京\r\n";  // this file's own UTF-8
    // The first file is plain ASCII apart from its byte-order mark, the second has no mark and
    // must be recognised by its Japanese bytes. The literal is split after \xBF because a hex
    // escape takes in following hex digits, and the c of code is one.
    const std::vector<fs::path> files = {tmp.WriteFile("in/bom.csv", "\xEF\xBB\xBF" "code,name\r\n1,a\r\n"),
                                         tmp.WriteFile("in/utf8.csv", utf8Names)};
    for (std::size_t i = 0; i < files.size(); ++i) {
        boxes.QueueAnswer(IDOK);
        EXPECT_FALSE(w->LoadSourceFile(Q(files[i]))) << files[i];
        // Each refusal shows one box, so the file's index is also the box's index.
        EXPECT_TRUE(boxes.TextIs(i, "指定したテキストファイルはShift-JIS形式ではありません  \r\n"
                                                      "Shift-JIS形式で保存したファイルを指定してください  "))
            << boxes.TextUtf8(i);
        EXPECT_EQ(w->ImportFile(), Q(header));
        EXPECT_EQ(w->sgSrc->rowCount(), 5);
    }
}

// UTF-16 as editors save it: with a byte-order mark either way round, and without one, where the
// Latin letters of the first line leave every other byte NUL.
TEST_F(ImportWindow, AUtf16FileIsRefusedNamingItsEncoding) {
    auto w = Open();
    ASSERT_TRUE(w->LoadSourceFile(Q(header)));
    auto utf16 = [](std::u16string_view text, bool bigEndian) {
        std::string out;
        for (char16_t c : text) {
            const char hi = static_cast<char>(c >> 8), lo = static_cast<char>(c & 0xFF);
            // Byte order decides which half goes first: the letter c, U+0063, becomes 63 00 in
            // little-endian and 00 63 in big-endian. Building the pair from an initializer list
            // keeps the NUL, which a C string would end at.
            out += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
        }
        return out;
    };
    const std::u16string text = u"code,name,住所\r\nA1,山田,東京\r\n";
    const std::string files[] = {
        "\xFF\xFE" + utf16(text, false),
        "\xFE\xFF" + utf16(text, true),
        utf16(text, false),
        utf16(text, true),
    };
    ScriptedMessageBox boxes;
    for (std::size_t i = 0; i < std::size(files); ++i) {
        boxes.QueueAnswer(IDOK);
        EXPECT_FALSE(w->LoadSourceFile(Q(tmp.WriteFile("in/utf16.csv", files[i])))) << i;
        EXPECT_TRUE(boxes.TextIs(i, "指定したテキストファイルはUTF-16形式で保存されています  \r\n"
                                    "Shift-JIS形式で保存したファイルを指定してください  "))
            << i << ": " << boxes.TextUtf8(i);
        EXPECT_EQ(w->ImportFile(), Q(header));
    }
}

TEST_F(ImportWindow, AutoAssignmentAsksFirstAndChecksTheSkip) {
    auto w = Open();
    ASSERT_TRUE(w->LoadSourceFile(Q(header)));
    // Puts 住所 on item 50, where the automatic assignment does not put it. Whether it is still
    // there tells if the old assignments were replaced.
    w->DropColumn(4, 50);
    ScriptedMessageBox boxes;
    // No first, Yes second: the first click must change nothing, the second must clear item 50 and
    // tick the skip box.
    boxes.QueueAnswers({IDNO, IDYES});
    w->bbtnAllSetClick();
    EXPECT_TRUE(boxes.TextIs(0, "ファイルの項目にある情報を元に  \r\n入力する項目へまとめてセットします  \r\nよろしいですか？  \r\n\r\n"
                                "※認識する項目名については  \r\n  操作ガイドを参照してください  "));
    EXPECT_TRUE(boxes.FlagsAre(0, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON1));
    EXPECT_TRUE(w->Assignment().Assigned(50));
    EXPECT_FALSE(w->chkSkipRecord->isChecked());

    w->bbtnAllSetClick();
    EXPECT_FALSE(w->Assignment().Assigned(50));
    EXPECT_TRUE(w->chkSkipRecord->isChecked());
    EXPECT_EQ(w->sgDest->item(1, 0)->text(), QString::fromUtf8("顧客コード"));
    // The file's heading is the full-width ＴＥＬ, yet after the automatic assignment the cell shows
    // the half-width TEL.
    EXPECT_EQ(w->sgDest->item(2, 0)->text(), QStringLiteral("TEL"));
    EXPECT_EQ(w->sgDest->item(9, 0)->text(), QString::fromUtf8("住所"));
    EXPECT_TRUE(w->bbtnAllClear->isEnabled());
}

TEST_F(ImportWindow, FixedValuesAndThePartsView) {
    auto w = Open();
    ASSERT_TRUE(w->LoadSourceFile(Q(header)));
    int askedLimit = -1;
    // A value stands for OK and an empty optional for Cancel. The hook captures this variable by
    // reference, so resetting it later changes what the next call returns.
    std::optional<QString> answer = QString::fromUtf8("様");
    w->constantInput = [&](int limit) {
        askedLimit = limit;
        return answer;
    };
    QStringList shown;
    w->partsView = [&](const QStringList& parts) { shown = parts; };

    w->SelectItem(24);
    w->SelectColumn(1);
    w->bbtnSetClick();
    w->bbtnConstClick();
    // The limit handed to the hook for item 24; the starting -1 would remain if the hook were
    // never called.
    EXPECT_EQ(askedLimit, 30);
    answer.reset();  // Cancel
    w->bbtnConstClick();
    // The column 名前 and the fixed value 様 make two parts; the cancelled second request adds none.
    EXPECT_EQ(w->Assignment().UsedParts(24), 2);
    EXPECT_EQ(w->sgDest->item(23, 1)->data(Qt::UserRole + 1).toInt(), static_cast<int>(ImportPartKind::Fixed));

    w->pmiSetViewClick();
    // The view is handed nine entries even though two parts are used; the unused one checked below
    // is an empty string.
    ASSERT_EQ(shown.size(), 9);
    EXPECT_EQ(shown[0], QString::fromUtf8("名前"));
    EXPECT_EQ(shown[1], QString::fromUtf8("様"));
    EXPECT_TRUE(shown[2].isEmpty());

    // Moving up takes the parts along with the selection: item 24 in row 23 becomes row 22, and 様
    // is still the second part there.
    w->bbtnUpClick();
    EXPECT_EQ(w->sgDest->currentRow(), 22);
    EXPECT_EQ(w->sgDest->item(22, 1)->text(), QString::fromUtf8("様"));
}

TEST_F(ImportWindow, KeysAndTheItemMenu) {
    auto w = Open();
    // The rows need to be laid out for visualRect to give points that the mouse events further
    // down can hit.
    w->show();
    ASSERT_TRUE(w->LoadSourceFile(Q(header)));
    auto key = [](QWidget* target, int code) {
        // sendEvent delivers straight to the grid and returns once it is handled, so keyboard
        // focus does not matter and the result can be checked on the next line.
        QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
    };
    w->SelectItem(2);
    w->SelectColumn(0);
    key(w->sgSrc, Qt::Key_Insert);  // Set
    w->SelectColumn(4);
    key(w->sgSrc, Qt::Key_Insert);  // Add
    EXPECT_EQ(w->Assignment().UsedParts(2), 2);
    EXPECT_EQ(w->Assignment().Part(2, 2).column, 4);
    key(w->sgDest, Qt::Key_Delete);
    EXPECT_EQ(w->Assignment().UsedParts(2), 1);
    // A double click on a column adds it.
    const QPoint onColumn2 = w->sgSrc->visualRect(w->sgSrc->model()->index(1, 1)).center();
    // A Qt item view reports a double click only if the same cell was pressed before, so the press
    // has to be sent first. Mouse events go to the viewport, whose coordinates visualRect uses.
    QMouseEvent press(QEvent::MouseButtonPress, onColumn2, w->sgSrc->viewport()->mapToGlobal(onColumn2), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w->sgSrc->viewport(), &press);
    QMouseEvent dbl(QEvent::MouseButtonDblClick, onColumn2, w->sgSrc->viewport()->mapToGlobal(onColumn2), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w->sgSrc->viewport(), &dbl);
    EXPECT_EQ(w->Assignment().UsedParts(2), 2);
    EXPECT_EQ(w->Assignment().Part(2, 2).column, 1);
    const int current = w->sgDest->currentColumn();
    key(w->sgDest, Qt::Key_Right);
    EXPECT_EQ(w->sgDest->currentColumn(), current);  // the parts scroll, the cell stays

    // A right press on an item row selects it and opens the menu for it.
    const QPoint onItem5 = w->sgDest->visualRect(w->sgDest->model()->index(4, 0)).center();
    emit w->sgDest->customContextMenuRequested(onItem5);
    EXPECT_EQ(w->Assignment().CurrentItem(), 5);
    // Item 5 has no parts to view, while clearing everything stays possible because item 2 still
    // has some.
    EXPECT_FALSE(w->pmiSetView->isEnabled());
    EXPECT_TRUE(w->pmiAllClear->isEnabled());
    w->pmDest->hide();
    const QPoint onItem2 = w->sgDest->visualRect(w->sgDest->model()->index(1, 0)).center();
    emit w->sgDest->customContextMenuRequested(onItem2);
    EXPECT_TRUE(w->pmiSetView->isEnabled());
    EXPECT_TRUE(w->pmiRowClear->isEnabled());
    w->pmDest->hide();
}

// The file choice starts where the user keeps his files: where the file edit points, else in the
// folder of the file chosen last (here, or in the settings from an earlier run even when the file
// is gone), else in the documents folder, else at home; never in the data folder.
TEST_F(ImportWindow, TheFileChoiceStartsInTheUsersFolders) {
    // Created before the windows, so that the home and documents folders they look up are the
    // temporary ones.
    TempHome home;
    const fs::path earlier = tmp.path() / "earlier", gone = tmp.path() / "gone" / "x.csv";
    fs::create_directories(earlier);
    struct Case {
        const char* what;
        fs::path stored;  // the settings' file
        fs::path typed;   // the file edit's text
        bool documents;   // the documents folder is there
        fs::path folder, file;
    } cases[] = {
        {"nothing yet", {}, {}, true, home.Documents(), {}},
        {"nothing yet, no documents folder", {}, {}, false, home.path(), {}},
        {"the earlier run's file is gone", earlier / "old.csv", {}, true, earlier, {}},
        {"the edit names a file", earlier / "old.csv", header, true, header.parent_path(), "book.csv"},
        {"the edit's folder is gone", {}, gone, true, home.Documents(), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set up again on each turn, since the second case removes the folder and the later ones
        // need it back.
        if (c.documents) fs::create_directories(home.Documents());
        else fs::remove_all(home.Documents());
        IniFile ini = Ini();
        ini.WriteString(kImportSection, "File", c.stored.string());
        // The settings must be on disk before Open, because the window takes the earlier file from
        // there.
        ASSERT_TRUE(ini.UpdateFile());
        auto w = Open();
        // Replaces the text the window loaded from the settings. With an empty typed path this
        // clears the edit, so the third case tests the stored folder and not the edit.
        w->edtFile->setText(Q(c.typed));
        QString folder, file;
        // Records what the window proposes and returns an empty name, as a cancelled choice would,
        // so no file is read.
        w->chooseFile = [&](const QString& f, const QString& name) {
            folder = f;
            file = name;
            return QString();
        };
        w->bbtnBrowseFileClick();
        EXPECT_EQ(folder, Q(c.folder));
        EXPECT_EQ(file, Q(c.file));
    }

    // The folder of a file chosen in this window, once the edit is emptied.
    const fs::path chosen = tmp.WriteFile("chosen/b.csv", Sjis("名前\r\n山田\r\n"));
    auto w = Open();
    QString folder;
    w->chooseFile = [&](const QString& f, const QString&) {
        folder = f;
        return Q(chosen);
    };
    w->bbtnBrowseFileClick();
    EXPECT_EQ(w->ImportFile(), Q(chosen));
    // With the edit empty and an empty file name left in the settings by the last case, the folder
    // can come only from the choice just made in this window.
    w->edtFile->clear();
    w->bbtnBrowseFileClick();
    EXPECT_EQ(folder, Q(chosen.parent_path()));
}

TEST(ImportGridColours, FixedValuesBlueUnnamedColumnsRed) {
    // An empty optional means the function sets no colour of its own, as for named columns and
    // empty parts. Selected cells get different colours from unselected ones.
    const struct {
        ImportPartKind kind;
        bool selected;
        std::optional<QColor> colour;
    } cases[] = {
        {ImportPartKind::Fixed, false, QColor(Qt::blue)},          {ImportPartKind::Fixed, true, QColor(Qt::cyan)},
        {ImportPartKind::UnnamedColumn, false, QColor(Qt::red)},   {ImportPartKind::UnnamedColumn, true, QColor(Qt::yellow)},
        {ImportPartKind::Column, false, std::nullopt},             {ImportPartKind::Empty, true, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ImportPartTextColour(c.kind, c.selected), c.colour) << static_cast<int>(c.kind);
}

TEST(ConstantInput, BlankTextEndsWithCancel) {
    const struct {
        const char* text;
        // Two half-width spaces count as blank, but a full-width space is a value of its own and
        // is accepted. Since Rejected is also a fresh dialog's result, the first case shows that
        // OK did not accept the text.
        int result;
    } cases[] = {{"  ", QDialog::Rejected}, {"　", QDialog::Accepted}, {" x ", QDialog::Accepted}};
    for (const auto& c : cases) {
        TConstantInput d(nullptr, 5);
        d.edtConst->setText(QString::fromUtf8(c.text));
        d.btnOkClick();
        EXPECT_EQ(d.result(), c.result) << c.text;
    }
    TConstantInput d(nullptr, 0);
    d.edtConst->setText(QStringLiteral(" 20260101 "));
    // The blanks around the text are trimmed from the value, leaving the eight digits.
    EXPECT_EQ(d.GetConstValue(), QStringLiteral("20260101"));
}

}  // namespace
}  // namespace qv

#include <QRegularExpression>

namespace {

// The names a filter of the file choice shows.
bool FilterShows(const QString& filter, const QString& name) {
    // Takes what follows the last opening bracket and drops the closing one: "Text (*.txt *.csv)"
    // gives "*.txt *.csv". A filter that does not end in the bracket would lose a character of its
    // last pattern.
    const QString patterns = filter.section(u'(', -1).chopped(1);
    // The wildcard conversion anchors the expression, so a pattern has to fit the whole name:
    // *.csv does not show a file called a.csv.bak.
    for (const QString& p : patterns.split(u' ', Qt::SkipEmptyParts))
        if (QRegularExpression(QRegularExpression::wildcardToRegularExpression(p)).match(name).hasMatch()) return true;
    return false;
}

TEST(ImportFileChoice, TheFirstFilterShowsTextAndCsvFiles) {
    const QStringList filters = qv::TFileImport::FileFilters();
    // An assertion that ends the test, because front and back must not be called on an empty list.
    ASSERT_FALSE(filters.isEmpty());
    for (const char* name : {"顧客.csv", "顧客.txt"}) EXPECT_TRUE(FilterShows(filters.front(), QString::fromUtf8(name))) << name;
    EXPECT_FALSE(FilterShows(filters.front(), QStringLiteral("顧客.xlsx")));
    EXPECT_TRUE(FilterShows(filters.back(), QStringLiteral("顧客.xlsx")));
}

}  // namespace
