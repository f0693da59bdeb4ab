#include "app/startup/ProgramStyle.h"

#include <QApplication>
#include <QImage>
#include <QMenuBar>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>

namespace qv {
namespace {

QImage Picture(const QIcon& icon) { return icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32); }

TEST(ProgramStyle, HintsWakeUpSooner) {
    TProgramStyle program;
    const QStyle& style = program;
    EXPECT_EQ(style.styleHint(QStyle::SH_ToolTip_WakeUpDelay), TProgramStyle::kToolTipPauseMs);
}

// The bars' extension buttons get their picture when it is drawn, and it is the platform style's
// picture; the other standard pictures come straight from that style.
TEST(ProgramStyle, ExtensionButtonsShowThePlatformsPicture) {
    auto program = std::make_unique<TProgramStyle>();  // outlives the menu bar below
    QStyle* style = program.get();
    const QStyle* base = program->baseStyle();
    for (QStyle::StandardPixmap which : {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ToolBarVerticalExtensionButton}) {
        const QIcon icon = style->standardIcon(which);
        EXPECT_FALSE(icon.isNull()) << which;
        const QImage want = Picture(base->standardIcon(which));
        ASSERT_FALSE(want.isNull()) << which;
        EXPECT_EQ(Picture(icon), want) << which;
        EXPECT_EQ(icon.availableSizes(), base->standardIcon(which).availableSizes()) << which;
    }
    EXPECT_EQ(Picture(style->standardIcon(QStyle::SP_TrashIcon)), Picture(base->standardIcon(QStyle::SP_TrashIcon)));

    QMenuBar bar;
    bar.setStyle(style);
    bar.addMenu(QStringLiteral("menu"));
    QToolButton* extension = bar.findChild<QToolButton*>(QStringLiteral("qt_menubar_ext_button"));
    ASSERT_NE(extension, nullptr);
    EXPECT_EQ(Picture(extension->icon()), Picture(base->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton)));
}

}  // namespace
}  // namespace qv
