#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include "printdialogs/BackImageDialog.h"
#include "app/settingsdialog/ColorDlg.h"
#include "platform/IniFile.h"
#include "app/settings/Settings.h"
#include "platform/testing/ScriptedMessageBox.h"
#include "platform/testing/TempDir.h"
#include "tests/support/SingleByteFields.h"

namespace {

using namespace qv;
namespace fs = std::filesystem;

// Both colours and the angle are set whatever the kind, so a test can see which of them the dialog
// keeps and which it replaces. The paper defaults to a tall sheet.
TBackImage Background(std::uint8_t kind, TPoint paper = {1000, 1480}) {
    TBackImage b;
    b.SetPaperSize(paper);
    b.SetKind(kind);
    b.SetColor1(0x112233);
    b.SetColor2(0x445566);
    b.SetAngle(45);
    return b;
}

// The picture is wider than tall, 30 by 20, so a quarter turn shows in its width alone.
fs::path Picture(const TempDir& dir) {
    QImage image(30, 20, QImage::Format_RGB32);
    image.fill(Qt::green);
    const fs::path file = dir.path() / "p.bmp";
    EXPECT_TRUE(image.save(QString::fromStdString(file.string()), "BMP"));
    return file;
}

// Controls are looked up by object name, which makes the names in the dialog part of what these
// tests rely on. A wrong name or type is reported with the name asked for.
template <class W>
W* BackFind(const QDialog& d, const char* name) {
    W* w = d.findChild<W*>(QString::fromLatin1(name));
    EXPECT_TRUE(w) << name;
    return w;
}

TEST(BackImageDialog, OpeningSetsColoursAndControlsByKind) {
    struct Case {
        std::uint8_t kind;
        const char* kindButton;
        TColor color1, color2;
        bool gradationShown;
    };
    // A colour that the kind does not use is replaced by the dialog's own starting value, 0x5BA0FF
    // for the first and white for the second. Only the gradient keeps both given colours and shows
    // the second colour and the angle controls.
    const Case cases[] = {
        {kBackNone, "rbNone", 0x5BA0FF, 0xFFFFFF, false},
        {kBackCentred, "rbPicture", 0x5BA0FF, 0xFFFFFF, false},
        {kBackColor, "rbColor", 0x112233, 0xFFFFFF, false},
        {kBackGradient, "rbColor", 0x112233, 0x445566, true},
    };
    for (const Case& c : cases) {
        TBackImageDialog d;
        d.SetBackImage(Background(c.kind));
        EXPECT_EQ(d.windowTitle(), QString::fromUtf8("背景の選択"));
        EXPECT_TRUE(BackFind<QRadioButton>(d, c.kindButton)->isChecked()) << int(c.kind);
        EXPECT_EQ(d.BackImage().Kind(), c.kind);
        EXPECT_EQ(d.BackImage().Color1(), c.color1) << int(c.kind);
        EXPECT_EQ(d.BackImage().Color2(), c.color2) << int(c.kind);
        for (const char* name : {"pnlColor2", "edtAngle", "udAngle", "lblAngle"}) {
            // The dialog is never shown here, so isVisible() would be false for every control.
            // isHidden() tells whether the control itself was hidden.
            EXPECT_EQ(!BackFind<QWidget>(d, name)->isHidden(), c.gradationShown) << int(c.kind) << name;
        }
        if (c.gradationShown) {
            EXPECT_EQ(BackFind<QLineEdit>(d, "edtAngle")->text(), "45");
        }
    }
    TBackImageDialog d;
    d.SetBackImage(Background(kBackCentred));
    EXPECT_TRUE(BackFind<QRadioButton>(d, "rbCenter")->isChecked());
    EXPECT_EQ(d.property("helpContext").toInt(), 121);
}

TEST(BackImageDialog, APictureKindWithoutAPictureClosesAsNone) {
    TBackImageDialog d;
    d.SetBackImage(Background(kBackNone));
    BackFind<QRadioButton>(d, "rbPicture")->click();
    // Choosing "picture" after "none" starts with the fitted placing; the placing buttons then
    // change the kind directly.
    EXPECT_EQ(d.BackImage().Kind(), kBackFitted);
    BackFind<QRadioButton>(d, "rbTile")->click();
    EXPECT_EQ(d.BackImage().Kind(), kBackTiled);
    // Flip and turn have nothing to work on.
    BackFind<QPushButton>(d, "btnFlip")->click();
    BackFind<QPushButton>(d, "btnRotate")->click();
    // Only closing settles the kind. Until then the picture kind stays in the record although no
    // picture was taken.
    d.done(QDialog::Accepted);
    EXPECT_EQ(d.BackImage().Kind(), kBackNone);
}

TEST(BackImageDialog, ATakenPictureChoosesThePictureKind) {
    TempDir dir;
    TBackImageDialog d;
    d.SetBackImage(Background(kBackColor));
    // A file that is no picture still moves the choice to "picture", but leaves the data empty.
    d.TakePicture(dir.WriteFile("not.jpg", "nothing"));
    EXPECT_TRUE(BackFind<QRadioButton>(d, "rbPicture")->isChecked());
    EXPECT_TRUE(d.BackImage().Data().IsEmpty());
    d.TakePicture(Picture(dir));
    EXPECT_FALSE(d.BackImage().Data().IsEmpty());
    EXPECT_EQ(d.BackImage().Kind(), kBackFitted);
    BackFind<QRadioButton>(d, "rbLeft90")->click();
    BackFind<QPushButton>(d, "btnRotate")->click();
    // A left turn by 90 degrees swaps the sides: 30 by 20 becomes 20 by 30.
    EXPECT_EQ(d.BackImage().Data().Picture().width, 20);
    d.done(QDialog::Rejected);
    EXPECT_EQ(d.BackImage().Kind(), kBackFitted);
}

TEST(BackImageDialog, TheAngleEditKeepsToItsRange) {
    TBackImageDialog d;
    d.SetBackImage(Background(kBackGradient));
    auto* edit = BackFind<QLineEdit>(d, "edtAngle");
    struct Case {
        const char* typed;
        int angle;
    };
    // A number out of range is not taken and stays shown, for OK to say so; an emptied edit shows
    // the angle again.
    const Case cases[] = {{"400", 45}, {"12", 12}, {"", 12}, {"360", 12}, {"359", 359}};
    for (const Case& c : cases) {
        edit->setText(QString::fromLatin1(c.typed));
        // While the edit holds text that is not settled, OK is not the default button, so Enter
        // cannot trigger it. AngleEditDone settles the text and makes OK the default again.
        EXPECT_FALSE(BackFind<QPushButton>(d, "btnOK")->isDefault()) << c.typed;
        d.AngleEditDone();
        EXPECT_EQ(d.AnglePosition(), c.angle) << c.typed;
        EXPECT_EQ(d.BackImage().Angle(), c.angle) << c.typed;
        EXPECT_EQ(edit->text(), *c.typed ? QString::fromLatin1(c.typed) : QString::number(c.angle)) << c.typed;
        EXPECT_TRUE(BackFind<QPushButton>(d, "btnOK")->isDefault()) << c.typed;
    }
    edit->setText(QStringLiteral("12"));
    d.AngleEditDone();
    // Page keys move by ten and the arrow by one, from the 12 just set: 12 + 10 = 22, 22 - 1 = 21,
    // 21 - 10 = 11.
    const std::pair<int, int> keys[] = {{Qt::Key_PageUp, 22}, {Qt::Key_Down, 21}, {Qt::Key_PageDown, 11}};
    for (const auto& [key, angle] : keys) {
        d.AngleKey(key);
        EXPECT_EQ(d.BackImage().Angle(), angle);
    }
    // From 11 the first step gives 1 and the next would pass zero. The angle stops at 0 instead of
    // wrapping round to 359.
    for (int i = 0; i < 5; ++i) d.AngleKey(Qt::Key_PageDown);
    EXPECT_EQ(d.AnglePosition(), 0);
}

// The angle is a number field: no input method, and full-width digits pasted come in half-width.
TEST(BackImageDialog, TheAngleIsANumberField) {
    TBackImageDialog d;
    d.SetBackImage(Background(kBackGradient));
    ExpectSingleByteFields(d, {{"edtAngle", "１８０", "180"}});
}

// The angle takes digits alone, typed key by key or pasted, as many as it holds: a key that types
// anything else does nothing, and a pasted text that holds anything else is refused whole.
TEST(BackImageDialog, TheAngleTakesDigitsAlone) {
    TBackImageDialog d;
    d.SetBackImage(Background(kBackGradient));
    auto* edit = BackFind<QLineEdit>(d, "edtAngle");
    struct Case {
        const char* typed;   // key by key
        const char* pasted;  // at once
        const char* kept;
    };
    // Typing filters key by key, so "abc45" keeps 45 and the fourth digit of "1234" finds no room.
    // Pasting is all or nothing, so "4a5" leaves the edit empty.
    const Case cases[] = {
        {"abc45", nullptr, "45"}, {"-5", nullptr, "5"},    {"1234", nullptr, "123"},
        {nullptr, "あ1", ""},     {nullptr, "4a5", ""},    {nullptr, "１８０", "180"},
    };
    for (const Case& c : cases) {
        const QString input = QString::fromUtf8(c.typed ? c.typed : c.pasted);
        SCOPED_TRACE(input.toStdString());
        edit->clear();
        if (c.typed) {
            for (QChar ch : input) {
                // The key code is 0 and only the event's text carries the character, which is what
                // the edit inserts from. This also allows characters that have no key code of
                // their own.
                QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
                QApplication::sendEvent(edit, &key);
            }
        } else {
            QApplication::clipboard()->setText(input);
            edit->paste();
        }
        EXPECT_EQ(edit->text().toStdString(), c.kept);
    }
}

// OK with a gradation angle out of range says so and keeps the dialog open, the angle as it was;
// an angle in range is taken.
TEST(BackImageDialog, OKSaysAnAngleOutOfRange) {
    struct Case {
        const char* typed;
        bool said;
        int angle;
    };
    const Case cases[] = {{"400", true, 45}, {"360", true, 45}, {"359", false, 359}, {"0", false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        ScriptedMessageBox boxes;
        // An answer is queued only for the rows that expect a message. The count below checks the
        // other direction, that no box appears for a valid angle.
        if (c.said) boxes.QueueAnswer(IDOK);
        TBackImageDialog d;
        d.SetBackImage(Background(kBackGradient));
        // The dialog has to be on screen before it is closed, otherwise the visibility check at
        // the end could not tell a refused OK from an accepted one.
        d.show();
        BackFind<QLineEdit>(d, "edtAngle")->setText(QString::fromLatin1(c.typed));
        d.AngleEditDone();  // the edit is left for OK
        d.done(QDialog::Accepted);
        // This has to stop the test on failure, since the text of box 0 is read next.
        ASSERT_EQ(boxes.Count(), c.said ? 1u : 0u);
        if (c.said) {
            EXPECT_EQ(boxes.TextUtf8(0), "角度は0～359の範囲で入力してください  ");
        }
        EXPECT_EQ(d.isVisible(), c.said);
        EXPECT_EQ(d.BackImage().Angle(), c.angle);
    }
}

TEST(BackImageDialog, TallAndWidePapersOfOneSizeGetOneZoom) {
    TBackImageDialog tall, wide;
    tall.SetBackImage(Background(kBackNone, {1000, 1480}));
    wide.SetBackImage(Background(kBackNone, {1480, 1000}));
    EXPECT_DOUBLE_EQ(tall.PreviewZoom(), wide.PreviewZoom());
    // The longer side, 559 units, takes 90 percent of a 315 pixel preview: 315 * 0.9 = 283.5, and
    // 283.5 / 559 is about 0.507. As the longer side decides, turning the paper leaves the zoom
    // alone.
    EXPECT_DOUBLE_EQ(tall.PreviewZoom(), 315 * 0.9 / 559);
    // 378 x 559 units at 283.5 / 559: a 192 x 284 card, centred.
    EXPECT_EQ(tall.CardGeometry(), QRect(61, 15, 192, 284));
    EXPECT_EQ(wide.CardGeometry().size(), tall.CardGeometry().size().transposed());
}

TEST(BackImageDialog, CustomColoursAreSavedAfterACancelledColourDialog) {
    TempDir dir;
    ResetGlobals();
    // The custom colours are saved under the user path, so it is pointed at the temporary
    // directory before the dialog is used.
    G().gUserPath = dir.path().string() + "/";
    // The runner takes the place of showing the colour dialog. It changes custom slot 3 and then
    // cancels, so the slot must reach the file while the background colour stays as it was.
    SetColorDialogRunner([](QColorDialog& dialog) {
        QColorDialog::setCustomColor(3, QColor(0, 0, 255));
        dialog.setCurrentColor(Qt::red);
        return int(QDialog::Rejected);
    });
    TBackImageDialog d;
    d.SetBackImage(Background(kBackColor));
    BackFind<QToolButton>(d, "btnColor1")->click();
    EXPECT_EQ(d.BackImage().Color1(), 0x112233u);
    // Blue is stored as FF0000 because the digits run blue, green, red. The same order makes
    // QColor(1, 2, 3) come out as 0x030201 below.
    EXPECT_EQ(IniFile(dir.path() / "CstmClr.ini").ReadString("COMMON", "3", ""), "FF0000");

    SetColorDialogRunner([](QColorDialog& dialog) {
        dialog.setCurrentColor(QColor(1, 2, 3));
        return int(QDialog::Accepted);
    });
    BackFind<QToolButton>(d, "btnColor1")->click();
    EXPECT_EQ(d.BackImage().Color1(), 0x030201u);
    // The runner is global and would otherwise answer the colour dialogs of later tests.
    SetColorDialogRunner(nullptr);
    ResetGlobals();
}

}  // namespace
