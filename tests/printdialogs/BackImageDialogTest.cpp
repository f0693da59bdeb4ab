#include <gtest/gtest.h>

#include <QColorDialog>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include "printdialogs/BackImageDialog.h"
#include "app/settingsdialog/ColorDlg.h"
#include "platform/IniFile.h"
#include "app/settings/Settings.h"
#include "platform/testing/TempDir.h"
#include "tests/support/SingleByteFields.h"

namespace {

using namespace qv;
namespace fs = std::filesystem;

TBackImage Background(std::uint8_t kind, TPoint paper = {1000, 1480}) {
    TBackImage b;
    b.SetPaperSize(paper);
    b.SetKind(kind);
    b.SetColor1(0x112233);
    b.SetColor2(0x445566);
    b.SetAngle(45);
    return b;
}

fs::path Picture(const TempDir& dir) {
    QImage image(30, 20, QImage::Format_RGB32);
    image.fill(Qt::green);
    const fs::path file = dir.path() / "p.bmp";
    EXPECT_TRUE(image.save(QString::fromStdString(file.string()), "BMP"));
    return file;
}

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
    EXPECT_EQ(d.BackImage().Kind(), kBackFitted);
    BackFind<QRadioButton>(d, "rbTile")->click();
    EXPECT_EQ(d.BackImage().Kind(), kBackTiled);
    // Flip and turn have nothing to work on.
    BackFind<QPushButton>(d, "btnFlip")->click();
    BackFind<QPushButton>(d, "btnRotate")->click();
    d.done(QDialog::Accepted);
    EXPECT_EQ(d.BackImage().Kind(), kBackNone);
}

TEST(BackImageDialog, ATakenPictureChoosesThePictureKind) {
    TempDir dir;
    TBackImageDialog d;
    d.SetBackImage(Background(kBackColor));
    d.TakePicture(dir.WriteFile("not.jpg", "nothing"));
    EXPECT_TRUE(BackFind<QRadioButton>(d, "rbPicture")->isChecked());
    EXPECT_TRUE(d.BackImage().Data().IsEmpty());
    d.TakePicture(Picture(dir));
    EXPECT_FALSE(d.BackImage().Data().IsEmpty());
    EXPECT_EQ(d.BackImage().Kind(), kBackFitted);
    BackFind<QRadioButton>(d, "rbLeft90")->click();
    BackFind<QPushButton>(d, "btnRotate")->click();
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
    const Case cases[] = {{"400", 359}, {"-5", 359}, {"ab", 359}, {"12", 12}, {"", 12}};
    for (const Case& c : cases) {
        edit->setText(QString::fromLatin1(c.typed));
        EXPECT_FALSE(BackFind<QPushButton>(d, "btnOK")->isDefault()) << c.typed;
        d.AngleEditDone();
        EXPECT_EQ(d.AnglePosition(), c.angle) << c.typed;
        EXPECT_EQ(d.BackImage().Angle(), c.angle) << c.typed;
        EXPECT_EQ(edit->text().toInt(), c.angle) << c.typed;
        EXPECT_TRUE(BackFind<QPushButton>(d, "btnOK")->isDefault()) << c.typed;
    }
    const std::pair<int, int> keys[] = {{Qt::Key_PageUp, 22}, {Qt::Key_Down, 21}, {Qt::Key_PageDown, 11}};
    for (const auto& [key, angle] : keys) {
        d.AngleKey(key);
        EXPECT_EQ(d.BackImage().Angle(), angle);
    }
    for (int i = 0; i < 5; ++i) d.AngleKey(Qt::Key_PageDown);
    EXPECT_EQ(d.AnglePosition(), 0);
}

// The angle is a number field: no input method, and full-width digits pasted come in half-width.
TEST(BackImageDialog, TheAngleIsANumberField) {
    TBackImageDialog d;
    d.SetBackImage(Background(kBackGradient));
    ExpectSingleByteFields(d, {{"edtAngle", "１８０", "180"}});
}

TEST(BackImageDialog, TallAndWidePapersOfOneSizeGetOneZoom) {
    TBackImageDialog tall, wide;
    tall.SetBackImage(Background(kBackNone, {1000, 1480}));
    wide.SetBackImage(Background(kBackNone, {1480, 1000}));
    EXPECT_DOUBLE_EQ(tall.PreviewZoom(), wide.PreviewZoom());
    EXPECT_DOUBLE_EQ(tall.PreviewZoom(), 315 * 0.9 / 559);
    // 378 x 559 units at 283.5 / 559: a 192 x 284 card, centred.
    EXPECT_EQ(tall.CardGeometry(), QRect(61, 15, 192, 284));
    EXPECT_EQ(wide.CardGeometry().size(), tall.CardGeometry().size().transposed());
}

TEST(BackImageDialog, CustomColoursAreSavedAfterACancelledColourDialog) {
    TempDir dir;
    ResetGlobals();
    G().gUserPath = dir.path().string() + "/";
    SetColorDialogRunner([](QColorDialog& dialog) {
        QColorDialog::setCustomColor(3, QColor(0, 0, 255));
        dialog.setCurrentColor(Qt::red);
        return int(QDialog::Rejected);
    });
    TBackImageDialog d;
    d.SetBackImage(Background(kBackColor));
    BackFind<QToolButton>(d, "btnColor1")->click();
    EXPECT_EQ(d.BackImage().Color1(), 0x112233u);
    EXPECT_EQ(IniFile(dir.path() / "CstmClr.ini").ReadString("COMMON", "3", ""), "FF0000");

    SetColorDialogRunner([](QColorDialog& dialog) {
        dialog.setCurrentColor(QColor(1, 2, 3));
        return int(QDialog::Accepted);
    });
    BackFind<QToolButton>(d, "btnColor1")->click();
    EXPECT_EQ(d.BackImage().Color1(), 0x030201u);
    SetColorDialogRunner(nullptr);
    ResetGlobals();
}

}  // namespace
