/*
 * Drives the paper-choosing dialog through its named child widgets, against a paper table written
 * to a temporary folder, and checks the record index and size label that result. The last test
 * checks the geometry of the preview card without any dialog. The dialog tests read results
 * straight after each widget change, so they rely on the signals updating the chosen record at
 * once.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include "tools/designpapers/DesignPaperTable.h"
#include "printdialogs/NewDesignDialog.h"
#include "platform/QtText.h"
#include "platform/text/SjisLiteral.h"
#include "platform/testing/TempDir.h"

namespace {

using namespace qv;

struct DesignDialog : ::testing::Test {
    DesignDialog() { designpapers::WriteShippedDesignPapers(folder.path()); }
    std::filesystem::path File() const { return folder.path() / kDesignPaperFile; }
    TempDir folder;
};

template <class W>
W* Child(QWidget& dialog, const char* name) {
    W* w = dialog.findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

TEST_F(DesignDialog, ChoosingAPaperItsOrientationAndItsKind) {
    TNewDesignDialog dialog(nullptr, File());
    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("用紙の設定"));
    dialog.SetChangeMode(true);
    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("用紙の変更"));
    auto* kind = Child<QComboBox>(dialog, "cbxKind");
    auto* list = Child<QListWidget>(dialog, "lbFormat");
    auto* horz = Child<QRadioButton>(dialog, "rbHorz");
    auto* vert = Child<QRadioButton>(dialog, "rbVert");
    auto* size = Child<QLabel>(dialog, "lblSize");

    dialog.SetPaperIndex(5);  // B5 landscape
    EXPECT_EQ(kind->currentIndex(), 1);
    // The paper index counts records in the table while a row counts paper names. The portrait and
    // landscape records of a size share one name, so index 5 and a row number are not
    // interchangeable.
    ASSERT_EQ(list->count(), 3);  // each name once
    EXPECT_EQ(list->currentItem()->text(), QString::fromUtf8("B5"));
    EXPECT_TRUE(horz->isChecked());
    EXPECT_EQ(dialog.PaperIndex(), 5);
    EXPECT_EQ(size->text(), QString::fromUtf8("257.0 x 182.0 mm"));

    list->setCurrentRow(0);  // A4, still 横: the record after A4's portrait one
    EXPECT_EQ(dialog.PaperIndex(), 3);
    vert->setChecked(true);
    EXPECT_EQ(dialog.PaperIndex(), 2);
    EXPECT_EQ(size->text(), QString::fromUtf8("210.0 x 297.0 mm"));
    TDesignPaper paper{};
    dialog.GetPaper(paper);
    EXPECT_EQ(DesignPaperName(paper), "A4");

    kind->setCurrentIndex(0);  // the first postcard
    EXPECT_EQ(list->count(), 1);
    EXPECT_EQ(dialog.PaperIndex(), 0);
    EXPECT_TRUE(Child<QPushButton>(dialog, "btnOK")->isEnabled());
}

TEST_F(DesignDialog, WithoutItsFileThereIsNothingToChoose) {
    TNewDesignDialog dialog(nullptr, folder.path() / "none.fmt");
    EXPECT_EQ(dialog.PaperCount(), 0);
    EXPECT_FALSE(Child<QPushButton>(dialog, "btnOK")->isEnabled());
    dialog.SetPaperIndex(2);
    TDesignPaper paper{};
    // A nonzero width beforehand shows that GetPaper overwrites the record with zeros when there
    // is no paper, rather than leaving the caller's values in place.
    paper.Width = 5;
    dialog.GetPaper(paper);
    EXPECT_EQ(paper.Width, 0);
}

// 80 % of the panel, the scale of the tighter side, centred one pixel above the middle.
TEST(DesignPaperCard, ScaledAndCentred) {
    const TDesignPaper postcard = MakeDesignPaper(0, "", 0, 1000, 1480);  // 378 x 559 units
    const QRect card = DesignPaperCard(postcard, QSize(300, 250));        // box 240 x 200
    // The height limits the scale here, since 200 / 559 is about 0.358 and 240 / 378 about 0.635.
    // The card becomes 135 x 200 at 82,24.
    const double s = 200.0 / 559;
    const int w = int(std::nearbyint(378 * s)), h = int(std::nearbyint(559 * s));
    EXPECT_EQ(card, QRect((300 - w) / 2, (250 - h) / 2 - 1, w, h));
    EXPECT_EQ(h, 200);

    const TDesignPaper wide = MakeDesignPaper(1, "", 1, 2970, 2100);
    EXPECT_EQ(DesignPaperCard(wide, QSize(300, 250)).width(), 240);
}

}  // namespace
