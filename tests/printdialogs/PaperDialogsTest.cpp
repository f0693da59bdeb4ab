// The paper dialogs offscreen over the generated shipped papers: choosing, the change mode, the
// custom papers registered and deleted, the refused Cancel, and a foreign custom file left alone.
#include <cstdlib>
#include <fstream>
#include <iterator>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <cstring>
#include <gtest/gtest.h>

#include "printdialogs/core/CstmLbl.h"
#include "printdialogs/core/CstmLyt.h"
#include "printdialogs/core/LblFmt.h"
#include "printdialogs/core/LytFmt.h"
#include "printdialogs/core/PrtEdits.h"
#include "tools/paperformats/PaperFormatTable.h"
#include "platform/testing/ScriptedMessageBox.h"
#include "platform/text/SjisLiteral.h"
#include "platform/testing/TempDir.h"
#include "tests/support/ReproFiles.h"

namespace {

using namespace qv;
using qv::text::Sjis;

// Each test gets its own temporary directory with freshly generated shipped papers and no custom
// file, so a test that needs custom papers writes them itself before it builds a dialog.
struct PaperDialogs : ::testing::Test {
    TempDir dir;
    PaperFiles files;
    void SetUp() override {
        papertable::WriteShippedPapers(dir.path() / "Common");
        files = {dir.path() / "Common" / kShippedPaperFile, dir.path() / kCustomPaperFile, dir.path() / "Common" / "Format"};
    }
    // A missing widget is reported by name but the expectation does not end the test, so null
    // still goes back to the caller.
    template <class T>
    static T* Child(QWidget& w, const char* name) {
        T* c = w.findChild<T*>(name);
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    // The writing directions of one paper are separate records with the same name, so name and
    // direction are matched together. Returns -1 when no record fits.
    int ShippedIndex(const char* name, int direction) {
        const ShippedPapers p = LoadShippedPapers(files.shipped);
        for (std::size_t i = 0; i < p.formats.size(); ++i)
            if (ShortString(p.formats[i].Name) == Sjis(name) && p.formats[i].Direction == direction) return int(i);
        return -1;
    }
    // Starts from an empty list, so Ids run 1, 2, ... in the order given and an existing custom
    // file is replaced. Each paper is the first shipped record of its kind under a new name, at
    // that record's own size. Dialogs address these papers by the negated Id: the first is -1, the
    // second -2.
    void WriteCustom(std::initializer_list<std::pair<std::uint8_t, const char*>> papers) {
        CustomPapers c;
        const ShippedPapers shipped = LoadShippedPapers(files.shipped);
        for (auto [kind, name] : papers) {
            const int base = shipped.FirstOfKind(kind);
            const TPaperFormat& f = shipped.formats[std::size_t(base)];
            RegisterCustomPaper(c, MakeCustomPaper(f, base, Sjis(name), f.Width, f.Height), nullptr);
        }
        // ASSERT leaves this helper alone; the calling test carries on after a failed save.
        ASSERT_TRUE(SaveCustomPapers(c, files.custom));
    }
};

TEST_F(PaperDialogs, ChangeModeShowsTheHorizontalPostcard) {
    TNewLayoutDialog dialog(nullptr, files);
    dialog.SetChangeMode(true);
    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("用紙の変更"));
    // Direction 1 is the horizontal writing, stored right after the vertical record of the same
    // paper.
    const int id = ShippedIndex("通常はがき", 1);
    ASSERT_GE(id, 0);
    dialog.SetFormatId(id);
    EXPECT_EQ(dialog.FormatId, id);
    EXPECT_EQ(Child<QListWidget>(dialog, "lbPostcard")->currentItem()->text(), QString::fromUtf8("通常はがき"));
    EXPECT_TRUE(Child<QRadioButton>(dialog, "rbPostCardH")->isChecked());
    EXPECT_FALSE(dialog.NoBarcode);
    EXPECT_EQ(dialog.BarcodeSize, 3);  // 100 mm across takes the largest size
    // The nine automatic frames of a shipped postcard, not its manual ones.
    EXPECT_EQ(dialog.Preview().areas.size(), 9u);
    const TPaperCard* card = dialog.findChild<TPaperCard*>("pnlCard");
    ASSERT_NE(card, nullptr);
    EXPECT_FALSE(card->GetLook().picture.isNull());  // the blank postcard from Format/
    // Enter in the paper list goes to the checked direction, not to OK.
    dialog.show();
    // focusWidget() reports a widget of the active window, so the dialog is activated and the
    // events are processed before focus is checked.
    dialog.activateWindow();
    QApplication::processEvents();
    auto* list = Child<QListWidget>(dialog, "lbPostcard");
    list->setFocus();
    // sent straight to the list. Were the key left unhandled there, it would pass up to QDialog,
    // whose default button would close the dialog.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(list, &enter);
    EXPECT_EQ(QApplication::focusWidget(), Child<QRadioButton>(dialog, "rbPostCardH"));
    EXPECT_TRUE(dialog.isVisible());
    // Choosing 縦書き gives the paper's first record.
    Child<QRadioButton>(dialog, "rbPostCardV")->setChecked(true);
    EXPECT_EQ(dialog.FormatId, id - 1);
    // The envelope page: a landscape paper allows only horizontal writing.
    Child<QComboBox>(dialog, "cbxPaperKind")->setCurrentIndex(1);
    EXPECT_EQ(dialog.HelpContext(), 82);
    EXPECT_EQ(dialog.PaperFormat.Kind, pkEnvelope);
    // The record the envelope page opened with; the landscape check below counts from it.
    const int first = dialog.FormatId;
    Child<QRadioButton>(dialog, "rbEnvCardH")->setChecked(true);
    // Vertical writing is not offered on this paper, so the choice moves to horizontal by itself
    // and the index goes on by two records instead of one.
    EXPECT_TRUE(Child<QRadioButton>(dialog, "rbEnvWordH")->isChecked());
    EXPECT_FALSE(Child<QRadioButton>(dialog, "rbEnvWordV")->isEnabled());
    EXPECT_EQ(dialog.FormatId, first + 2);
}

TEST_F(PaperDialogs, DeletingTheOnlyCustomEnvelope) {
    // The envelope gets Id 1 and the label Id 2, so the dialog knows them as -1 and -2.
    WriteCustom({{pkEnvelope, "私の封筒"}, {pkLabel, "私のラベル"}});
    {
        TNewLayoutDialog dialog(nullptr, files);
        // SetFormatId also marks the paper as the one the open layout uses, which is what makes
        // Delete refuse it below.
        dialog.SetFormatId(-1);
        auto* category = Child<QComboBox>(dialog, "cbxEnvCategory");
        EXPECT_EQ(category->currentText(), QString::fromUtf8("カスタム"));
        EXPECT_TRUE(Child<QPushButton>(dialog, "bbtnEnvDelete")->isEnabled());
        {
            ScriptedMessageBox boxes;  // the paper of the open layout stays
            // The answer has to be queued before Delete runs, because the box is answered inside
            // that call.
            boxes.QueueAnswer(IDOK);
            dialog.Delete();
            EXPECT_TRUE(boxes.TextIs(0, "使用中の用紙は削除できません  "));
        }
        // With shipped paper 0 as the open layout's paper, the envelope is no longer in use. It is
        // then chosen through the combo boxes, as a user would, which leaves the open paper
        // unchanged.
        dialog.SetFormatId(0);
        Child<QComboBox>(dialog, "cbxPaperKind")->setCurrentIndex(1);
        category->setCurrentIndex(category->findText(QString::fromUtf8("カスタム")));
        // Choosing the category selects its one paper, so Delete acts on the envelope.
        ASSERT_EQ(dialog.FormatId, -1);
        dialog.Delete();
        // Categories belong to one kind: the custom label still in the file does not keep the
        // envelope page's custom category alive.
        EXPECT_EQ(category->findText(QString::fromUtf8("カスタム")), -1);
        EXPECT_EQ(category->currentIndex(), 0);
        EXPECT_FALSE(Child<QPushButton>(dialog, "bbtnEnvDelete")->isEnabled());
        // A shipped paper has an index from 0 up, so the selection has gone back to the shipped
        // envelopes.
        EXPECT_GE(dialog.FormatId, 0);
    }
    // The label stays; its Id is not issued again.
    const CustomPapers after = LoadCustomPapers(files.custom);
    ASSERT_EQ(after.papers.size(), 1u);
    EXPECT_EQ(after.papers[0].Format.Kind, pkLabel);
    // The counter is not lowered by a deletion, so the next paper would get 3.
    EXPECT_EQ(after.lastId, 2);
}

TEST_F(PaperDialogs, CancelIsRefusedAfterTheOpenPaperWasDeleted) {
    TNewLayoutDialog dialog(nullptr, files);
    // There is no custom file here at all, so Id 7 cannot be found and the dialog falls back to
    // shipped paper 0.
    dialog.SetFormatId(-7);  // not in the custom file any more
    EXPECT_EQ(dialog.FormatId, 0);
    dialog.show();
    ScriptedMessageBox boxes;
    boxes.QueueAnswer(IDOK);
    // Cancelling would leave the layout with a paper that no longer exists, so reject() shows the
    // message and keeps the dialog open; accept() takes the fallback paper and closes it.
    dialog.reject();
    EXPECT_TRUE(boxes.TextIs(0, "選択した用紙は削除されています  \r\n新しい用紙を設定してください"));
    EXPECT_TRUE(dialog.isVisible());
    dialog.accept();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(PaperDialogs, RegisteringKeepsThePaperAfterTheDialog) {
    {
        TNewLayoutDialog dialog(nullptr, files);
        int seenBase = -1;
        // The runner takes the place of the custom paper dialog: it fills in the paper, and
        // returning true stands for OK.
        dialog.SetCustomRunner([&](const TPaperFormat& start, int base, TCustomPaper& paper) {
            seenBase = base;
            // Sizes are in 0.1 mm, so this is 90 x 148 mm.
            paper = MakeCustomPaper(start, base, Sjis("細い葉書"), 900, 1480);
            return true;
        });
        dialog.Register();
        EXPECT_EQ(seenBase, 0);
        // The first paper of a new custom file has Id 1, hence -1.
        EXPECT_EQ(dialog.FormatId, -1);
        EXPECT_EQ(Child<QComboBox>(dialog, "cbxPstCategory")->currentText(), QString::fromUtf8("カスタム"));
        EXPECT_EQ(Child<QListWidget>(dialog, "lbPostcard")->currentItem()->text(), QString::fromUtf8("細い葉書"));
        // A custom paper is a single record with the direction of its base, here the vertical
        // record 0, so there is no horizontal one to switch to.
        EXPECT_TRUE(Child<QRadioButton>(dialog, "rbPostCardV")->isChecked());
        EXPECT_FALSE(Child<QRadioButton>(dialog, "rbPostCardH")->isEnabled());
        // Registering has already written the file, so Cancel does not take the new paper back.
        dialog.reject();
    }
    const CustomPapers after = LoadCustomPapers(files.custom);
    ASSERT_EQ(after.papers.size(), 1u);
    EXPECT_EQ(after.papers[0].Format.Width, 900);
}

// A custom paper whose base lies outside the shipped papers (a damaged CstmL.fmt) cannot be
// registered from, as a custom label cannot; nothing is asked and nothing written.
TEST_F(PaperDialogs, ACustomPaperWithoutItsBaseRegistersNothing) {
    // One below the first index, one far past the last, and the lowest int, where careless index
    // arithmetic would overflow.
    for (const std::int32_t base : {-1, 100000, INT32_MIN}) {
        SCOPED_TRACE(base);
        WriteCustom({{pkPostcard, "私の葉書"}, {pkLabel, "私のラベル"}});
        CustomPapers custom = LoadCustomPapers(files.custom);
        // WriteCustom stores valid bases, so the damage is done by loading, changing and saving
        // again.
        for (TCustomPaper& p : custom.papers) p.BaseIndex = base;
        ASSERT_TRUE(SaveCustomPapers(custom, files.custom));
        {
            TNewLayoutDialog layout(nullptr, files);
            layout.SetFormatId(-1);
            ASSERT_EQ(layout.FormatId, -1);
            // No runner is set and no answer is queued: Register has to return before it asks for
            // anything.
            EXPECT_NO_THROW(layout.Register());
            TNewLabelDialog label(nullptr, files);
            label.SetPaperKind(pkLabel);
            // The label was written second, so it is Id 2.
            label.SetFormatId(-2);
            ASSERT_EQ(label.FormatId, -2);
            EXPECT_NO_THROW(label.Register());
        }
        EXPECT_EQ(LoadCustomPapers(files.custom).papers.size(), 2u);
    }
}

// Paper pictures are held to the picture size limit: none is shown rather than gigabytes decoded.
TEST_F(PaperDialogs, APaperPictureAboveTheSizeLimitIsNotShown) {
    const std::filesystem::path repro = ReproDir();
    // At four bytes a pixel the first would decode to 14.4 GB, the second to about 391 MB although
    // it is just 1792 pixels wide.
    for (const char* name : {"picture-jpeg-60000x60000.jpg", "picture-jpeg-1792x54528.jpg"}) {
        std::filesystem::copy_file(repro / name, files.pictures / name);
        EXPECT_TRUE(LoadPaperPicture(files.pictures, name).isNull()) << name;
    }
}

TEST_F(PaperDialogs, AForeignCustomFileIsLeftAlone) {
    // Written before the dialog is built, since the Add buttons are judged against this file.
    dir.WriteFile(kCustomPaperFile, "not ours");
    {
        TNewLayoutDialog dialog(nullptr, files);
        EXPECT_FALSE(Child<QPushButton>(dialog, "bbtnPstAdd")->isEnabled());
        EXPECT_FALSE(Child<QPushButton>(dialog, "bbtnEnvAdd")->isEnabled());
        // Called directly, past the disabled button: Register itself must also leave the file
        // alone.
        dialog.Register();
    }
    std::ifstream in(files.custom, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, "not ours");
}

TEST_F(PaperDialogs, CustomPaperDialogSizesAndName) {
    const ShippedPapers shipped = LoadShippedPapers(files.shipped);
    // Empty, so no name entered below can already be in use.
    const CustomPapers custom;
    TCustomLayoutFormatDialog dialog(nullptr, shipped, custom, files.pictures);
    const int base = ShippedIndex("通常はがき", 1);
    dialog.Start(shipped.formats[std::size_t(base)], base);
    EXPECT_EQ(dialog.HelpContext(), 77);
    auto* width = Child<QLineEdit>(dialog, "edPaperWidth");
    // The line edit holds the typed text and this control reads it. Setting the text changes
    // nothing in the paper until ApplyText is called.
    auto* widthEdit = Child<TPrtNumberEdit>(dialog, "udPaperWidth");
    EXPECT_EQ(width->text(), "100.0");
    width->setText("89.96");
    widthEdit->ApplyText();
    // 89.96 mm is 899.6 units, which rounds to 900.
    EXPECT_EQ(dialog.Built().Width, 900);  // rounded to 0.1 mm
    width->setText("9.0.0");
    widthEdit->ApplyText();
    // Text that is not a number is replaced by the last accepted value, 900 units.
    EXPECT_EQ(width->text(), "90.0");
    width->setText("10");  // below the up-down's 50.0 mm
    widthEdit->ApplyText();
    // 10 mm is raised to the minimum of 50.0 mm, which is 500 units and too short for a barcode
    // across a horizontal postcard.
    EXPECT_EQ(dialog.Built().Width, 500);
    EXPECT_FALSE(dialog.BarcodeFits());
    {
        ScriptedMessageBox boxes;
        boxes.QueueAnswer(IDOK);
        dialog.accept();
        EXPECT_TRUE(boxes.TextIs(0, "用紙名を入力してください  "));
        // The four escaped bytes are the UTF-8 form of U+1F4EE, which Shift JIS cannot hold. It
        // follows two kanji, so the message names the third character.
        Child<QLineEdit>(dialog, "edName")->setText(QString::fromUtf8("葉書\xF0\x9F\x93\xAE"));
        boxes.QueueAnswer(IDOK);
        dialog.accept();
        EXPECT_TRUE(boxes.TextIs(1, "「用紙名」の3文字目（U+1F4EE）は保存できない文字です  \r\nこの文字を変えてから保存してください  "));
        EXPECT_NE(dialog.result(), QDialog::Accepted);
    }
    // The surrounding spaces are trimmed before the name is stored.
    Child<QLineEdit>(dialog, "edName")->setText(QString::fromUtf8(" 小さな葉書 "));
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const TCustomPaper p = dialog.Result();
    EXPECT_EQ(ShortString(p.Format.Name), Sjis("小さな葉書"));
    EXPECT_EQ(ShortString(p.Format.Picture), "");  // not the base's size
    EXPECT_EQ(p.BaseIndex, base);
}

}  // namespace

namespace {

using namespace qv;
using qv::text::Sjis;

TEST_F(PaperDialogs, LabelIndexOnTheCardPageSelectsTheFirstCard) {
    TNewLabelDialog dialog(nullptr, files);
    // The kind comes first: SetFormatId judges an index against the page that is set.
    dialog.SetPaperKind(pkCard);
    EXPECT_EQ(dialog.HelpContext(), 97);
    const ShippedPapers shipped = LoadShippedPapers(files.shipped);
    const int firstLabel = shipped.FirstOfKind(pkLabel), firstCard = shipped.FirstOfKind(pkCard);
    // The case needs labels stored ahead of cards, so that a label index lies below the card
    // page's range.
    ASSERT_LT(firstLabel, firstCard);
    dialog.SetFormatId(firstLabel + 1);
    EXPECT_EQ(dialog.FormatId, firstCard);
    EXPECT_EQ(dialog.PaperFormat.Kind, pkCard);
    EXPECT_TRUE(dialog.IsHorizontal());
    EXPECT_EQ(Child<QListWidget>(dialog, "lbCard")->currentItem()->text(), QString::fromUtf8("A4 10面（91×55）"));
    EXPECT_EQ(dialog.Preview().pieces.size(), 10u);
    // 横 paper, 縦書き: the third card record, written vertically.
    Child<QRadioButton>(dialog, "rbCrdH")->setChecked(true);
    Child<QRadioButton>(dialog, "rbCrdWordV")->setChecked(true);
    // Two records share the rbCrdH paper: the first card + 1 is written horizontally, + 2
    // vertically.
    EXPECT_EQ(dialog.FormatId, firstCard + 2);
    EXPECT_FALSE(dialog.IsHorizontal());
    // This paper has one record, written horizontally, so the vertical choice made above is
    // dropped and the index returns to the first card.
    Child<QRadioButton>(dialog, "rbCrdV")->setChecked(true);
    EXPECT_TRUE(Child<QRadioButton>(dialog, "rbCrdWordH")->isChecked());
    EXPECT_FALSE(Child<QRadioButton>(dialog, "rbCrdWordV")->isEnabled());
    EXPECT_EQ(dialog.FormatId, firstCard);
}

TEST_F(PaperDialogs, ACustomLabelSheetIsThereAgainInTheNextDialog) {
    {
        TNewLabelDialog dialog(nullptr, files);
        dialog.SetPaperKind(pkLabel);
        dialog.SetFormatId(0);  // below the labels: the first label
        EXPECT_EQ(dialog.PaperFormat.Kind, pkLabel);
        EXPECT_FALSE(dialog.NoBarcode);
        // A label runner also receives the current grid and returns one, because a label paper is
        // stored together with its sheet.
        dialog.SetCustomRunner([&](const TPaperFormat& start, const TPaperGrid& grid, int base, TCustomPaper& paper, TPaperGrid& g) {
            paper = MakeCustomPaper(start, base, Sjis("宛名シール"), 700, 300);
            g = grid;
            // Three pieces of 700 take 2100 units across and nine of 300 take 2700 down.
            g.Columns = 3;
            g.Rows = 9;
            return true;
        });
        dialog.Register();
        EXPECT_EQ(dialog.FormatId, -1);
        EXPECT_EQ(dialog.PaperGrid.Rows, 9);
        dialog.accept();
    }
    // A second dialog on the same files sees the label only through what the first one saved.
    TNewLabelDialog again(nullptr, files);
    again.SetPaperKind(pkLabel);
    auto* category = Child<QComboBox>(again, "cbxLblCategory");
    ASSERT_GE(category->findText(QString::fromUtf8("カスタム")), 0);
    again.SetFormatId(-1);
    EXPECT_EQ(ShortString(again.PaperFormat.Name), Sjis("宛名シール"));
    EXPECT_EQ(again.PaperGrid.Columns, 3);
    // Custom labels number their grids from 1 within the custom file, apart from the grids of the
    // shipped papers.
    EXPECT_EQ(again.PaperFormat.GridNo, 1);
    EXPECT_TRUE(Child<QPushButton>(again, "bbtnLblDelete")->isEnabled());
}

TEST_F(PaperDialogs, CustomLabelDialogLimitsAndTheTurnedCard) {
    const ShippedPapers shipped = LoadShippedPapers(files.shipped);
    const CustomPapers custom;
    const int label = shipped.FirstOfKind(pkLabel);
    TCustomLabelDialog dialog(nullptr, shipped, custom);
    dialog.Start(shipped.formats[std::size_t(label)], shipped.GridOf(shipped.formats[std::size_t(label)]), label);
    EXPECT_EQ(dialog.HelpContext(), 90);
    LabelShown s = dialog.Shown();
    s.width = 700;
    s.height = 300;
    s.columns = 3;
    s.rows = 9;
    // Three columns of 700 use up the sheet's 2100, so this margin has no room and is brought back
    // to 0.
    s.marginLeft = 50;
    dialog.ApplyShown(s);
    EXPECT_EQ(dialog.Limits().maxColumns, 3);
    EXPECT_EQ(dialog.Limits().maxRows, 9);
    EXPECT_EQ(dialog.Shown().marginLeft, 0);
    // With no width left over, the spacing has nothing to set and both of its controls are locked.
    EXPECT_FALSE(Child<TPrtNumberEdit>(dialog, "udSpaceX")->isEnabled());
    EXPECT_TRUE(Child<QLineEdit>(dialog, "edSpaceX")->isReadOnly());
    auto* columns = Child<QLineEdit>(dialog, "edCol");
    columns->setText("2");
    Child<TPrtNumberEdit>(dialog, "udCol")->ApplyText();
    auto* left = Child<QLineEdit>(dialog, "edOffsetX");
    left->setText("10");
    Child<TPrtNumberEdit>(dialog, "udOffsetX")->ApplyText();
    // 2100 less two columns of 700 and the 100 margin leaves 600 for the single gap.
    EXPECT_EQ(dialog.Limits().maxSpacingX, 600);
    EXPECT_TRUE(Child<TPrtNumberEdit>(dialog, "udSpaceX")->isEnabled());
    columns->setText("x");
    Child<TPrtNumberEdit>(dialog, "udCol")->ApplyText();
    EXPECT_EQ(columns->text(), "2");
    EXPECT_EQ(dialog.ResultGrid().Columns, 2);

    const int card = shipped.FirstOfKind(pkCard) + 1;  // 横 paper
    TCustomLabelDialog cards(nullptr, shipped, custom);
    const TPaperGrid grid = shipped.GridOf(shipped.formats[std::size_t(card)]);
    cards.Start(shipped.formats[std::size_t(card)], grid, card);
    EXPECT_EQ(cards.HelpContext(), 98);
    // A direction 1 card is shown with its sheet turned a quarter: width and height change places,
    // and so do columns and rows.
    EXPECT_EQ(cards.Shown().sheetWidth, grid.SheetHeight);
    EXPECT_EQ(cards.Shown().columns, grid.Rows);
    // The top margin as shown is the stored sheet's right margin. On a sheet 2100 wide with two
    // columns of 910, that is 280 less the left margin.
    EXPECT_EQ(cards.Shown().marginTop, grid.SheetWidth - 910 * grid.Columns - grid.MarginLeft);
    const TPaperGrid stored = cards.ResultGrid();
    EXPECT_EQ(std::memcmp(&stored, &grid, sizeof grid), 0);  // shown and stored again
    // accept() refuses an empty name, so one is given first.
    Child<QLineEdit>(cards, "edName")->setText(QString::fromUtf8("名刺"));
    cards.accept();
    // Direction 1 counts as horizontal writing for a card even though the stored piece is higher
    // than wide.
    EXPECT_EQ(cards.Result().Horizontal, 1);
}

}  // namespace
