#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QPixmap>
#include <QPalette>
#include <QTabWidget>

#include "app/shared/AppSubForm.h"

namespace qv {
namespace {

// A checked caption stays blue and reads on the window colour it is drawn on: pure blue on a light
// window, a lighter blue on a dark one (qt6ct's darker scheme, Fusion's dark window), a darker one
// on a mid-grey window.
TEST(CheckedCaption, IsABlueThatReadsOnTheWindowColour) {
    const struct {
        const char* what;
        QColor window;
        bool pureBlue;
    } cases[] = {
        {"the default palette", QApplication::palette().color(QPalette::Window), true},
        {"white", QColor(QRgb(0xffffff)), true},
        {"qt6ct's darker scheme", QColor(QRgb(0x222020)), false},
        {"a dark grey", QColor(QRgb(0x353535)), false},
        {"black", QColor(QRgb(0x000000)), false},
        {"a mid grey", QColor(QRgb(0x777777)), false},
    };
    for (const auto& c : cases) {
        const QColor blue = CheckedCaptionColour(c.window);
        EXPECT_GE(ContrastRatio(blue, c.window), 4.5) << c.what << ": " << blue.name().toStdString();
        EXPECT_EQ(blue == QColor(0, 0, 255), c.pureBlue) << c.what << ": " << blue.name().toStdString();
        EXPECT_EQ(blue.hsvHue(), 240) << c.what << ": " << blue.name().toStdString();
        EXPECT_GE(blue.hsvSaturationF(), 0.4) << c.what << ": " << blue.name().toStdString();
    }
    // The ratio itself, at its ends and at the figure of the dark palette's pure blue.
    EXPECT_DOUBLE_EQ(ContrastRatio(Qt::black, Qt::white), 21.0);
    EXPECT_DOUBLE_EQ(ContrastRatio(QColor(QRgb(0x222020)), QColor(QRgb(0x222020))), 1.0);
    EXPECT_NEAR(ContrastRatio(QColor(0, 0, 255), QColor(QRgb(0x222020))), 1.9, 0.05);
}

// A colour the program gives a text stays as it is where it reads on what lies under it, and else
// becomes the nearest that does, of the same hue: a palette's light text on the list's pale green
// tint turns a dark grey, a link's blue on a dark window a lighter blue.
TEST(ReadableColour, KeepsTheColourWhereItReadsElseTheNearestThatDoes) {
    const struct {
        const char* what;
        QRgb wanted, background;
        bool kept;
    } cases[] = {
        {"black text on white", 0x000000, 0xffffff, true},
        {"a dark palette's text on its base", 0xdddddd, 0x3d3d3d, true},
        {"blue on the pale green tint", 0x0000ff, 0xefffdf, true},
        {"a dark palette's text on the pale green tint", 0xdddddd, 0xefffdf, false},
        {"white text on the pale green tint", 0xffffff, 0xefffdf, false},
        {"blue on qt6ct's darker window", 0x0000ff, 0x222020, false},
        {"blue on a mid grey", 0x0000ff, 0x777777, false},
        {"a red on black", 0xc00000, 0x000000, false},
    };
    for (const auto& c : cases) {
        const QColor wanted(c.wanted), background(c.background);
        const QColor shown = ReadableColour(wanted, background);
        EXPECT_GE(ContrastRatio(shown, background), 4.5) << c.what << ": " << shown.name().toStdString();
        EXPECT_EQ(shown == wanted, c.kept) << c.what << ": " << shown.name().toStdString();
        EXPECT_EQ(shown.hsvHue(), wanted.hsvHue()) << c.what << ": " << shown.name().toStdString();
    }
    // The nearest: of the steps towards white and black, the first that reads.
    EXPECT_EQ(ReadableColour(QColor(0, 0, 255), QColor(QRgb(0x222020))), CheckedCaptionColour(QColor(QRgb(0x222020))));
    EXPECT_LT(ContrastRatio(ReadableColour(QColor(QRgb(0xdddddd)), QColor(QRgb(0xefffdf))).lighter(105), QColor(QRgb(0xefffdf))),
              4.5);
}

// The caption a form marks through the shared helper takes the blue of its own window colour.
TEST(CheckedCaption, MarkCheckedUsesTheBlueOfTheCaptionsWindow) {
    QCheckBox box(QStringLiteral("通常"));
    QPalette dark = box.palette();
    dark.setColor(QPalette::Window, QColor(QRgb(0x222020)));
    box.setPalette(dark);
    box.setChecked(true);
    MarkChecked(box);
    box.ensurePolished();
    EXPECT_EQ(box.palette().color(QPalette::WindowText), CheckedCaptionColour(QColor(QRgb(0x222020))));
    box.setChecked(false);
    MarkChecked(box);
    EXPECT_EQ(box.styleSheet(), QString());
}

// The caption a form colours through its palette: blue over its window colour while checked, and
// once unchecked again the text colours its parent gives it, each of its own role.
TEST(CheckedCaption, ShowCaptionCheckedGivesBackTheParentsColours) {
    QWidget parent;
    QPalette dark = parent.palette();
    dark.setColor(QPalette::Window, QColor(QRgb(0x222020)));
    dark.setColor(QPalette::WindowText, QColor(QRgb(0xdddddd)));
    dark.setColor(QPalette::ButtonText, QColor(QRgb(0xeeeeee)));
    parent.setPalette(dark);
    auto* box = new QCheckBox(QStringLiteral("通常"), &parent);
    const QColor blue = CheckedCaptionColour(QColor(QRgb(0x222020)));
    for (const bool checked : {true, false, true, false}) {
        ShowCaptionChecked(*box, checked);
        EXPECT_EQ(box->palette().color(QPalette::WindowText), checked ? blue : QColor(QRgb(0xdddddd))) << checked;
        EXPECT_EQ(box->palette().color(QPalette::ButtonText), checked ? blue : QColor(QRgb(0xeeeeee))) << checked;
    }
}

// A box the form disables (連続して登録 while an entry is only shown) reads as disabled, ticked or
// not: drawn disabled it looks as a box the program never marked looks disabled, in its parent's
// greyed text.
TEST(CheckedCaption, ADisabledCaptionLooksDisabled) {
    QWidget parent;
    auto* box = new QCheckBox(QStringLiteral("連続して登録"), &parent);
    auto* plain = new QCheckBox(QStringLiteral("連続して登録"), &parent);
    for (QCheckBox* b : {box, plain}) {
        b->resize(b->sizeHint());
        b->setEnabled(false);
    }
    for (const bool checked : {false, true}) {
        box->setChecked(checked);
        plain->setChecked(checked);
        ShowCaptionChecked(*box, checked);
        EXPECT_EQ(box->grab().toImage(), plain->grab().toImage()) << "checked " << checked;
        EXPECT_EQ(box->palette().color(QPalette::Disabled, QPalette::WindowText),
                  parent.palette().color(QPalette::Disabled, QPalette::WindowText))
            << "checked " << checked;
    }
}

// A checked caption on a tab widget's page reads on the pane the style draws there, which on a
// dark palette is lighter than the window (Fusion draws it from the button colour): marked through
// the style sheet or through the palette, the blue reads on what is drawn under it.
TEST(CheckedCaption, ReadsOnATabPagesPane) {
    QTabWidget tabs;
    QPalette dark = tabs.palette();
    dark.setColor(QPalette::Window, QColor(QRgb(0x222020)));
    dark.setColor(QPalette::Button, QColor(QRgb(0x555555)));
    dark.setColor(QPalette::WindowText, QColor(QRgb(0xdddddd)));
    tabs.setPalette(dark);
    auto* page = new QWidget;
    auto* byStyleSheet = new QCheckBox(QStringLiteral("代表電話"), page);
    auto* byPalette = new QCheckBox(QStringLiteral("代表電話"), page);
    byPalette->move(0, 40);
    tabs.addTab(page, QStringLiteral("基本"));
    tabs.resize(300, 200);
    for (QCheckBox* b : {byStyleSheet, byPalette}) {
        b->setChecked(true);
        b->resize(b->sizeHint());
    }
    tabs.show();
    QApplication::processEvents();
    MarkChecked(*byStyleSheet);
    ShowCaptionChecked(*byPalette, true);
    const QImage drawn = tabs.grab().toImage();
    for (QCheckBox* b : {byStyleSheet, byPalette}) {
        SCOPED_TRACE(b == byStyleSheet ? "MarkChecked" : "ShowCaptionChecked");
        b->ensurePolished();
        // What lies under the caption: the colour of the point just past its right end.
        const QPoint past = b->mapTo(&tabs, QPoint(b->width() + 2, b->height() / 2));
        const QColor under = drawn.pixelColor(past);
        EXPECT_EQ(CaptionBackground(*b), under);
        const QColor text = b->palette().color(QPalette::WindowText);
        EXPECT_GE(ContrastRatio(text, under), 4.5) << text.name().toStdString() << " on " << under.name().toStdString();
    }
}

}  // namespace
}  // namespace qv
