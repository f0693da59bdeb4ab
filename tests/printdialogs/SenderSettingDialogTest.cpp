/*
 * Exercises the sender display settings dialog without a database: a scripted list supplies two
 * senders, and a callback notes the record number of each fill the dialog asks for. The tests make
 * the dialog through one fixture, mostly hand it a block, work its controls and read the dialog's
 * own block back. The settings file lies in a temporary folder, which is how one dialog's page can
 * be checked after it has closed.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QTabWidget>

#include "editors/testing/EditorDoubles.h"
#include "platform/IniFile.h"
#include "printdialogs/ObjSetCommon.h"
#include "printdialogs/SenderSettingDialog.h"
#include "platform/text/SjisLiteral.h"
#include "platform/testing/TempDir.h"

namespace {

using namespace qv;
namespace fs = std::filesystem;

struct SenderDialog : ::testing::Test {
    SenderDialog() {
        // Each sender is a title and a record number. The block below carries the title of the
        // second, so the dialog should choose index 1 and ask for record 9.
        senders.senders = {{text::Sjis("自宅"), 7}, {text::Sjis("会社"), 9}};
        block.SetLayoutRect({100, 200, 300, 300});
        block.SenderTitle = text::Sjis("会社");
    }
    // The callback captures the fixture and the list is passed by address, so the dialog must not
    // outlive the test. Instead of loading a sender it notes the record number and passes the
    // block's zoom on to its name part.
    std::unique_ptr<TSenderSettingDialog> Make() {
        return std::make_unique<TSenderSettingDialog>(&senders, [this](TSenderRect& b, std::int32_t recNo, const TDataFormSetting&) {
            fills.push_back(recNo);
            b.CompactName().SetZoom(b.Zoom());
        }, nullptr, settings());
    }
    fs::path settings() const { return dir.path() / "Quvarn215.ini"; }

    TempDir dir;
    ScriptedAddressList senders;
    TSenderRect block;
    std::vector<std::int32_t> fills;
};

TEST_F(SenderDialog, TheStoredPageOpensAndIsKept) {
    // Pairs of stored page and page shown: 5 and -1 lie outside the two pages and open page 0.
    const std::pair<int, int> cases[] = {{5, 0}, {-1, 0}, {1, 1}, {0, 0}};
    for (const auto& [stored, shown] : cases) {
        IniFile ini(settings());
        ini.WriteInteger("DESIGN", "SenderSet", stored);
        ini.UpdateFile();
        {
            auto d = Make();
            EXPECT_EQ(d->findChild<QTabWidget*>("pgcSetting")->currentIndex(), shown) << stored;
            EXPECT_EQ(d->windowTitle(), QString::fromUtf8("差出人情報の表示設定"));
            // Turns to the other page, so that the value kept differs from the one shown. For a
            // stored 5, page 0 opens and 1 has to be in the file afterwards.
            d->findChild<QTabWidget*>("pgcSetting")->setCurrentIndex(1 - shown);
        }
        // Read after the scope has destroyed the dialog, since the page is expected in the file by
        // then. The default of -9 matches neither page, so a missing key fails too.
        EXPECT_EQ(IniFile(settings()).ReadInteger("DESIGN", "SenderSet", -9), 1 - shown) << stored;
    }
}

TEST_F(SenderDialog, TheBlockStandsCentredAndItsSenderIsChosen) {
    auto d = Make();
    d->SetSenderRect(block);
    // 200 x 100 units: zoom 239 x 0.9 / 200, centred in the square.
    EXPECT_DOUBLE_EQ(d->SenderRect().Zoom(), 239 * 0.9 / 200);
    const TRect r = d->SenderRect().GetBlockLayoutRect();
    EXPECT_EQ(r.Width(), 200);
    EXPECT_EQ(r.Height(), 100);
    // The layout rectangle keeps its unzoomed size, so the margins are (222 - 200) / 2 = 11 at the
    // left and (222 - 100) / 2 = 61 at the top.
    EXPECT_EQ(r.Left, (222 - 200) / 2);
    EXPECT_EQ(r.Top, (222 - 100) / 2);
    EXPECT_EQ(d->findChild<QComboBox*>("cbxSender")->currentIndex(), 1);
    d->SenderChosen();
    EXPECT_EQ(fills, (std::vector<std::int32_t>{9}));

    // A title that is not in the list selects nothing. Choosing then asks for no fill, and the
    // block keeps its title instead of losing it.
    block.SenderTitle = text::Sjis("実家");
    d->SetSenderRect(block);
    EXPECT_EQ(d->findChild<QComboBox*>("cbxSender")->currentIndex(), -1);
    d->SenderChosen();
    EXPECT_EQ(fills.size(), 1u) << "no sender, no fill";
    EXPECT_EQ(d->SenderRect().SenderTitle, text::Sjis("実家"));
}

TEST_F(SenderDialog, TurningTheWritingSwapsTheBlockAndFillsAgain) {
    auto d = Make();
    d->SetSenderRect(block);
    EXPECT_TRUE(d->findChild<QRadioButton*>("rbVertical")->isChecked());
    const TRect before = d->SenderRect().GetBlockLayoutRect();
    d->findChild<QRadioButton*>("rbHorizontal")->click();
    const TRect after = d->SenderRect().GetBlockLayoutRect();
    // Position and size both swap their axes: 200 x 100 at left 11, top 61 becomes 100 x 200 at
    // left 61, top 11.
    EXPECT_EQ(after, (TRect{before.Top, before.Left, before.Top + before.Height(), before.Left + before.Width()}));
    EXPECT_EQ(d->SenderRect().GetHorizontal(), 1);
    // One entry shows that setting the block does not fill it by itself, while turning the writing
    // does so once.
    EXPECT_EQ(fills, (std::vector<std::int32_t>{9}));
}

TEST_F(SenderDialog, TheFontLosesItsAtAndTheStyleIsOnlyBoldAndItalic) {
    AppFont font = block.GetFont();
    // A leading @ names the vertical variant of a font on Windows; the block in the dialog has to
    // carry the plain family name.
    font.font.setFamily(QString::fromUtf8("@ＭＳ 明朝"));
    font.font.setUnderline(true);
    block.SetFont(font);
    auto d = Make();
    d->SetSenderRect(block);
    d->ShowFont();
    EXPECT_EQ(d->SenderRect().GetFont().font.family(), QString::fromUtf8("ＭＳ 明朝"));
    // Checking bold sets the style from the dialog's boxes, so the underline the block came with
    // is gone as well.
    d->findChild<QCheckBox*>("cbBold")->setChecked(true);
    EXPECT_TRUE(d->SenderRect().GetFont().font.bold());
    EXPECT_FALSE(d->SenderRect().GetFont().font.underline());
    EXPECT_FALSE(d->SenderRect().GetFont().font.italic());
}

TEST_F(SenderDialog, AnUncheckedFrameOffersRedAndLightRed) {
    auto d = Make();
    d->SetSenderRect(block);
    // TColor holds red in its low byte, so 0x0000FF is red and 0xBFBFFF a light red. Both colours
    // are in place before the box is checked, and checking it then sets the frame line to 1.
    EXPECT_EQ(d->SenderRect().Frame().FrameColor(), 0x0000FFu);
    EXPECT_EQ(d->SenderRect().Frame().BackColor(), 0xBFBFFFu);
    d->findChild<QCheckBox*>("cbFrame")->setChecked(true);
    EXPECT_EQ(d->SenderRect().Frame().FrameLine(), 1);
}

}  // namespace
