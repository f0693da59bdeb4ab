// The layout editors' setting dialogs: what they are given comes back byte for byte in the record
// or through their getters, the controls each paper kind and mode leaves enabled, the slider's
// click rule, the additional-item lists and the font dialog's choice of face.
#include <filesystem>

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>

#include <gtest/gtest.h>

#include "platform/testing/TypeKeys.h"

#include "printdialogs/core/AddInfo.h"
#include "app/settingsdialog/ColorDlg.h"
#include "printdialogs/core/DataFrm.h"
#include "printdialogs/ExTrackBar.h"
#include "platform/IniFile.h"
#include "printdialogs/LytDtl.h"
#include "printdialogs/LytFont.h"
#include "platform/QtText.h"
#include "app/settings/Settings.h"
#include "platform/text/SjisLiteral.h"
#include "platform/testing/TempDir.h"

namespace {

using namespace qv;
namespace fs = std::filesystem;
using text::Sjis;

// The lookup is by object name and type. A miss adds a failure with the name, so a renamed control
// shows up as such in the log.
template <class W>
W* Find(QWidget& form, const char* name) {
    W* w = form.findChild<W*>(QString::fromLatin1(name));
    if (!w) ADD_FAILURE() << "no control " << name;
    return w;
}

// A record whose every byte is set: the patterned bytes stand for what a file brought along.
TDataFormSetting Patterned() {
    TDataFormSetting::Raw raw;
    // The values wrap at 256: byte 36 holds 253 and byte 37 holds 4. Neighbouring bytes differ, so
    // a field written one place off does not go unnoticed.
    for (std::size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<std::uint8_t>(i * 7 + 1);
    TDataFormSetting d(raw);
    // The fields the two dialogs edit then get values that their controls can show. A value
    // outside the choices would be changed on the way through, and the record could not come back
    // equal.
    d.SetHideTdfkn(1);
    d.SetVertNumeral(0);
    d.SetChineseNumeral(1);
    d.SetConnectNo(0);
    d.SetCorpOmit(1);
    d.SetPosMark(0);
    d.SetSendPosMark(2);
    d.SetDefHonor(Sjis("様"));
    d.SetCorpHonor(Sjis("御中"));
    d.SetPostHonor(Sjis("殿"));
    d.SetSenderHonor(Sjis("行"));
    d.SetAddressSize(2);
    d.SetNameSize(5);
    d.SetAdditionSize(1);
    d.SetSendAddressSize(4);
    d.SetSendNameSize(3);
    d.SetSendAdditionSize(2);
    d.SetCorpRatio(0);
    d.SetDptmntRatio(5);
    d.SetPostRatio(2);
    d.SetCharSpace(1);
    d.SetNameAlign(2);
    d.SetSendNameAlign(0);
    d.SetJointFamily(1);
    d.SetCorpBreak(0);
    return d;
}

// Gives each test fresh globals and a user path of its own. tmp is a member and so exists before
// the constructor body uses it, and the destructor body clears the colour runner and the globals
// while the directory object is still alive.
class LayoutDialogs : public ::testing::Test {
protected:
    LayoutDialogs() {
        ResetGlobals();
        G().gUserPath = tmp.path().string() + "/";
    }
    ~LayoutDialogs() override {
        SetColorDialogRunner(nullptr);
        ResetGlobals();
    }
    TempDir tmp;
};

// ---- 書式の設定 ----

TEST_F(LayoutDialogs, DataFormatComesBackByteForByte) {
    const TDataFormSetting given = Patterned();
    TDataFormDialog dlg(nullptr);
    dlg.SetDataFormat(given);
    // The copy starts out equal to the given record, because the getter fills in only the dialog's
    // own part. Any byte that differs afterwards was changed by the dialog.
    TDataFormSetting back = given;
    dlg.GetDataFormat(back);
    EXPECT_EQ(back.Bytes(), given.Bytes());  // string tails, the layout detail and the reserved bytes kept

    // Only bytes 0-59 are written.
    TDataFormSetting blank;
    dlg.GetDataFormat(blank);
    // Byte 60 is where the layout detail dialog's part begins. If this dialog wrote there, it
    // would undo the sizes and ratios chosen in the other one.
    for (std::size_t i = 60; i < TDataFormSetting::kSize; ++i) EXPECT_EQ(blank.Bytes()[i], 0) << i;
    EXPECT_EQ(blank.CorpOmit(), 1);
    EXPECT_EQ(blank.SenderHonor(), Sjis("行"));
}

TEST_F(LayoutDialogs, DataFormatValuesOutsideTheChoicesShowTheThirdButton) {
    struct Case { std::int32_t corp, pos, send; };
    // The third button stands for the value 2 and also catches everything unknown, negative or
    // large. The middle row is the regular case beside the two odd ones.
    for (const Case c : {Case{7, 255, -1}, Case{2, 2, 2}, Case{-5, 3, 100}}) {
        TDataFormSetting d;
        d.SetCorpOmit(c.corp);
        d.SetPosMark(c.pos);
        d.SetSendPosMark(c.send);
        TDataFormDialog dlg(nullptr);
        dlg.SetDataFormat(d);
        EXPECT_TRUE(Find<QRadioButton>(dlg, "rbFull")->isChecked()) << c.corp;
        EXPECT_TRUE(Find<QRadioButton>(dlg, "rbPosHyphen")->isChecked()) << c.pos;
        EXPECT_TRUE(Find<QRadioButton>(dlg, "rbSendPosHyphen")->isChecked()) << c.send;
        // Reading back gives the value of the button shown, not the stored one, so a corp value of
        // 7 comes back as 2 even though nobody touched the dialog.
        dlg.GetDataFormat(d);
        EXPECT_EQ(d.CorpOmit(), 2);
        EXPECT_EQ(d.PosMark(), 2);
        EXPECT_EQ(d.SendPosMark(), 2);
    }
}

TEST_F(LayoutDialogs, HonorificsHoldTenBytes) {
    TDataFormSetting d;
    // Five characters of two bytes each fill the ten bytes exactly, so this text has to survive
    // unchanged.
    d.SetDefHonor(Sjis("御中御中様"));  // five double-byte characters
    TDataFormDialog dlg(nullptr);
    dlg.SetDataFormat(d);
    auto* edit = Find<QLineEdit>(dlg, "edCorpHonor");
    // The text goes in by keys because the limit acts on what is typed. ご担当者様 already fills the
    // ten bytes, so the two characters after it are dropped.
    qv::testing::TypeKeys(edit, QString::fromUtf8("ご担当者様各位"));  // 14 bytes typed: the sixth character on is refused
    EXPECT_EQ(edit->text(), QString::fromUtf8("ご担当者様"));
    // Nine single bytes leave room for one more, but 様 needs two. It has to be refused as a whole,
    // or the field would end in a lone lead byte.
    qv::testing::TypeKeys(Find<QLineEdit>(dlg, "edPostHonor"), QStringLiteral("abcdefghi") + QString::fromUtf8("様"));  // 11 bytes
    TDataFormSetting back;
    dlg.GetDataFormat(back);
    EXPECT_EQ(back.DefHonor(), Sjis("御中御中様"));
    EXPECT_EQ(back.CorpHonor(), Sjis("ご担当者様"));
    EXPECT_EQ(back.PostHonor(), "abcdefghi");  // never half a character
}

TEST_F(LayoutDialogs, DataFormatPaperKindsAndDesignModeEnabling) {
    // kind (-1: design mode), addressee marks, sender marks, honorifics, note shown
    struct Case { int kind; bool pos, send, honor, note; };
    // Kinds 0 and 1 leave everything enabled, kind 2 loses the sender's marks and shows the note,
    // and kind 3 keeps only the addressee's marks. Design mode is the reverse of kind 3: only the
    // sender's marks remain.
    const Case cases[] = {
        {0, true, true, true, false}, {1, true, true, true, false}, {2, true, false, true, true},
        {3, true, false, false, false}, {-1, false, true, false, false},
    };
    for (const Case& c : cases) {
        TDataFormDialog dlg(nullptr);
        if (c.kind >= 0) dlg.SetPaperKind(static_cast<std::uint8_t>(c.kind));
        else dlg.SetDesignMode(true);
        for (const char* n : {"lblPosMark", "rbPosNone", "rbPosMark", "rbPosHyphen"})
            EXPECT_EQ(Find<QWidget>(dlg, n)->isEnabled(), c.pos) << c.kind << n;
        for (const char* n : {"lblSendPosMark", "rbSendPosNone", "rbSendPosMark", "rbSendPosHyphen"})
            EXPECT_EQ(Find<QWidget>(dlg, n)->isEnabled(), c.send) << c.kind << n;
        for (const char* n : {"edDefHonor", "edCorpHonor", "edPostHonor", "edSenderHonor"})
            EXPECT_EQ(Find<QWidget>(dlg, n)->isEnabled(), c.honor) << c.kind << n;
        // isVisibleTo tells whether the note would appear once the dialog is shown, so the dialog
        // need not be opened.
        EXPECT_EQ(Find<QWidget>(dlg, "lblNote")->isVisibleTo(&dlg), c.note) << c.kind;
        EXPECT_EQ(dlg.property("helpContext").toInt(), TDataFormDialog::kHelpContext);
    }
    TDataFormDialog plain(nullptr);
    // Passing false must leave a new dialog as it is, not switch it through the restrictions of
    // design mode.
    plain.SetDesignMode(false);
    EXPECT_TRUE(Find<QWidget>(plain, "rbPosMark")->isEnabled());
}

TEST(NewLayoutDataFormat, DefaultsPerEditor) {
    // editor, paper picture, addition size, honorifics set, postal mark, sender's postal mark
    struct Case { TFormatEditor editor; bool picture; int addition; bool honors; int pos, send; };
    // The paper picture matters for the address editor: with one, both postal marks drop to 0,
    // from 2 for the addressee and 1 for the sender. The design editor is the one with an addition
    // size of 0.
    const Case cases[] = {
        {TFormatEditor::Address, false, 3, true, 2, 1}, {TFormatEditor::Address, true, 3, true, 0, 0},
        {TFormatEditor::Label, false, 3, true, 2, 0},   {TFormatEditor::Card, false, 3, false, 1, 0},
        {TFormatEditor::Design, false, 0, false, 0, 1},
    };
    for (const Case& c : cases) {
        const TDataFormSetting d = NewLayoutDataFormat(c.editor, c.picture);
        const int at = static_cast<int>(c.editor);
        EXPECT_EQ(d.AdditionSize(), c.addition) << at;
        EXPECT_EQ(d.NameSize(), 3);
        EXPECT_EQ(d.SendAdditionSize(), 3);
        EXPECT_EQ(d.CorpRatio(), 3);
        EXPECT_EQ(d.DptmntRatio(), 4);
        EXPECT_EQ(d.PostRatio(), 5);
        EXPECT_EQ(d.CharSpace(), 1);
        EXPECT_EQ(d.DefHonor(), c.honors ? Sjis("様") : "") << at;
        EXPECT_EQ(d.CorpHonor(), c.honors ? Sjis("御中") : "") << at;
        EXPECT_EQ(d.SenderHonor(), c.honors ? Sjis("行") : "") << at;
        EXPECT_EQ(d.PosMark(), c.pos) << at;
        EXPECT_EQ(d.SendPosMark(), c.send) << at;
        // Everything else zero, the reserved bytes included.
        EXPECT_EQ(d.HideTdfkn() + d.CorpOmit() + d.NameAlign() + d.JointFamily() + d.CorpBreak(), 0);
        // The fields the two dialogs edit end at byte 100, and nothing may leave stray values
        // behind them.
        for (std::size_t i = 101; i < TDataFormSetting::kSize; ++i) EXPECT_EQ(d.Bytes()[i], 0);
    }
}

TEST_F(LayoutDialogs, EnterMovesToTheNextControl) {
    TDataFormDialog dlg(nullptr);
    TDataFormSetting d;
    d.SetDefHonor(Sjis("様"));
    dlg.SetDataFormat(d);
    dlg.show();
    dlg.activateWindow();
    // Qt reports a focus widget only inside the active window. Making the dialog active here keeps
    // the test from depending on a window manager.
    QApplication::setActiveWindow(&dlg);
    // The key goes to whatever has the focus at that moment, so each call also follows on from
    // where the last one moved it.
    auto enter = [] {
        QWidget* w = QApplication::focusWidget();
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(w, &key);
    };
    Find<QCheckBox>(dlg, "ckbTdfkn")->setFocus();
    enter();
    EXPECT_EQ(QApplication::focusWidget(), Find<QWidget>(dlg, "ckbVertNumeral"));
    EXPECT_TRUE(dlg.isVisible());  // Enter did not close the dialog
    auto* edit = Find<QLineEdit>(dlg, "edDefHonor");
    // The cursor is put at the start first, so finding it at the end later shows that arriving by
    // Enter moved it there.
    edit->setCursorPosition(0);
    // Searches the focus chain backwards for the nearest enabled control that Tab can reach. The
    // chain also holds labels and containers, and Enter pressed on one of those would not show the
    // normal step into the edit.
    QWidget* before = edit->previousInFocusChain();
    while (before && (!(before->focusPolicy() & Qt::TabFocus) || !before->isEnabled())) before = before->previousInFocusChain();
    ASSERT_TRUE(before);
    before->setFocus();
    enter();
    EXPECT_EQ(QApplication::focusWidget(), edit);
    EXPECT_EQ(edit->cursorPosition(), edit->text().size());
    dlg.hide();
}

// ---- フォント・配置の詳細設定 ----

TEST_F(LayoutDialogs, LayoutDetailComesBackByteForByte) {
    const TDataFormSetting given = Patterned();
    TLayoutDetailDialog dlg(nullptr);
    dlg.SetLayoutDetail(given);
    TDataFormSetting back = given;
    dlg.GetLayoutDetail(back);
    EXPECT_EQ(back.Bytes(), given.Bytes());

    // Bytes 60-100 only.
    TDataFormSetting blank;
    // This dialog owns the part the data format dialog leaves alone, so both can be applied to one
    // record in either order without overwriting each other.
    dlg.GetLayoutDetail(blank);
    for (std::size_t i = 0; i < 60; ++i) EXPECT_EQ(blank.Bytes()[i], 0) << i;
    for (std::size_t i = 101; i < TDataFormSetting::kSize; ++i) EXPECT_EQ(blank.Bytes()[i], 0) << i;
    EXPECT_EQ(blank.NameSize(), 5);
    EXPECT_EQ(blank.DptmntRatio(), 5);
}

TEST_F(LayoutDialogs, LayoutDetailOutOfRangeValues) {
    // The values lie just or far outside what the controls offer. Each kind of control answers in
    // its own way: alignment falls to the last button, sizes are pulled to the nearest end of 1 to
    // 5, and the joint family box takes any value but zero as checked.
    TDataFormSetting d;
    d.SetNameAlign(9);
    d.SetSendNameAlign(4);
    d.SetCorpRatio(6);
    d.SetDptmntRatio(-1);
    d.SetPostRatio(1);
    d.SetNameSize(0);
    d.SetAddressSize(9);
    d.SetJointFamily(7);
    TLayoutDetailDialog dlg(nullptr);
    dlg.SetLayoutDetail(d);
    EXPECT_TRUE(Find<QRadioButton>(dlg, "rbNameAlign3")->isChecked());
    // An index of -1 means that the list shows no choice. The getter must not pass this on as a
    // ratio.
    EXPECT_EQ(Find<QComboBox>(dlg, "cbxCorpRatio")->currentIndex(), -1);
    dlg.GetLayoutDetail(d);
    EXPECT_EQ(d.NameAlign(), 3);
    EXPECT_EQ(d.SendNameAlign(), 3);
    // Ratios the list does not hold come back as the defaults, never as an index outside it.
    EXPECT_EQ(d.CorpRatio(), 3);
    EXPECT_EQ(d.DptmntRatio(), 4);
    EXPECT_EQ(d.PostRatio(), 1);
    EXPECT_EQ(d.NameSize(), 1);
    EXPECT_EQ(d.AddressSize(), 5);
    EXPECT_EQ(d.JointFamily(), 1);
}

TEST_F(LayoutDialogs, LayoutDetailOpensOnThePageShownLast) {
    struct Case { const char* stored; int page; };
    for (const Case c : {Case{"5", 0}, Case{"-1", 0}, Case{"2", 2}, Case{"1", 1}, Case{"x", 0}}) {
        // The settings have to be on disk before the dialog is made, because the constructor
        // already picks the page. Values that name no page, and text that is no number, open page
        // 0.
        tmp.WriteFile(kSettingsFileName, std::string("[PRINTFORM]\r\nDetail=") + c.stored + "\r\n");
        TLayoutDetailDialog dlg(nullptr);
        auto* pages = Find<QTabWidget>(dlg, "pgcDetail");
        EXPECT_EQ(pages->currentIndex(), c.page) << c.stored;
        // The help topic follows the page: 113 belongs to the placing page, 112 to the other two.
        EXPECT_EQ(dlg.property("helpContext").toInt(), c.page == 2 ? 113 : 112);
    }
    TLayoutDetailDialog dlg(nullptr);
    Find<QTabWidget>(dlg, "pgcDetail")->setCurrentIndex(1);
    EXPECT_EQ(dlg.property("helpContext").toInt(), 112);
    dlg.reject();
    // Cancelling stores the page as well. The fallback of -9 is no page number, so a missing entry
    // cannot pass for a stored one.
    EXPECT_EQ(IniFile(SettingsFilePath()).ReadInteger("PRINTFORM", "Detail", -9), 1);
}

TEST_F(LayoutDialogs, AutomaticLayoutAndSides) {
    const char* const addressee[] = {"ckbPos", "ckbAddress1", "ckbAddress2", "ckbAddress3",
                                     "ckbName", "ckbCorp", "ckbDptmnt", "ckbPost"};
    const char* const sender[] = {"ckbS_Pos", "ckbS_Address1", "ckbS_Address2", "ckbS_Address3", "ckbS_Name", "ckbS_Corp",
                                  "ckbS_Dptmnt", "ckbS_Post", "ckbAddition1", "ckbAddition2", "ckbAddition3", "ckbAddition4"};
    // Checks both groups in full after each step, so a change that enables one side cannot quietly
    // affect the other.
    auto expectItems = [&](TLayoutDetailDialog& dlg, bool addresseeOn, bool senderOn, const char* when) {
        for (const char* n : addressee) EXPECT_EQ(Find<QWidget>(dlg, n)->isEnabled(), addresseeOn) << when << n;
        for (const char* n : sender) EXPECT_EQ(Find<QWidget>(dlg, n)->isEnabled(), senderOn) << when << n;
    };
    {
        // Automatic layout, then Sides 1: nothing changes.
        TLayoutDetailDialog dlg(nullptr);
        dlg.SetManualLayout(0);
        // The sides are remembered although automatic layout keeps every item box disabled. They
        // take effect when the box is switched off below, where 1 enables the addressee's items
        // and not the sender's.
        dlg.SetSides(1);
        expectItems(dlg, false, false, "automatic");
        EXPECT_TRUE(Find<QCheckBox>(dlg, "ckbAuto")->isChecked());
        EXPECT_TRUE(Find<QComboBox>(dlg, "cbxCorpRatio")->isEnabled());
        // The box switched off: manual layout of the addressee's items only.
        Find<QCheckBox>(dlg, "ckbAuto")->click();
        EXPECT_EQ(dlg.ManualLayout(), 1);
        expectItems(dlg, true, false, "switched off, sides 1");
        // The ratios serve automatic layout only. They are disabled while the items are placed by
        // hand and come back when the box is switched on again.
        for (const char* n : {"cbxCorpRatio", "cbxDptmntRatio", "cbxPostRatio", "lblNameRatio", "lblRatioName"})
            EXPECT_FALSE(Find<QWidget>(dlg, n)->isEnabled()) << n;
        Find<QCheckBox>(dlg, "ckbAuto")->click();
        EXPECT_EQ(dlg.ManualLayout(), 0);
        expectItems(dlg, false, false, "switched on");
        EXPECT_TRUE(Find<QComboBox>(dlg, "cbxPostRatio")->isEnabled());
    }
    struct Case { int sides; bool addresseeOn, senderOn; };
    // 0 stands for both sides, 1 for the addressee alone and 2 for the sender alone.
    for (const Case c : {Case{0, true, true}, Case{1, true, false}, Case{2, false, true}}) {
        TLayoutDetailDialog dlg(nullptr);
        dlg.SetManualLayout(1);
        dlg.SetSides(static_cast<std::uint8_t>(c.sides));
        expectItems(dlg, c.addresseeOn, c.senderOn, "manual");
        EXPECT_FALSE(Find<QCheckBox>(dlg, "ckbAuto")->isChecked());
        EXPECT_EQ(dlg.ManualLayout(), 1);
    }
}

TEST_F(LayoutDialogs, LayoutDetailPaperKindsAndDesignMode) {
    // kind (-1: design mode): addition slider, sender sliders and alignment, addressee sliders and alignment
    struct Case { int kind; bool addition, sender, addressee; };
    // The addition slider and the sender's controls exclude each other for the paper kinds: 0 and
    // 1 have the sender, 2 and 3 the addition. Design mode enables both and takes away the
    // addressee's controls instead.
    for (const Case c : {Case{0, false, true, true}, Case{1, false, true, true}, Case{2, true, false, true},
                         Case{3, true, false, true}, Case{-1, true, true, false}}) {
        TLayoutDetailDialog dlg(nullptr);
        if (c.kind >= 0) dlg.SetPaperKind(static_cast<std::uint8_t>(c.kind));
        else dlg.SetDesignMode(true);
        EXPECT_EQ(Find<QWidget>(dlg, "tbrAddition")->isEnabled(), c.addition) << c.kind;
        for (const char* n : {"tbrSendName", "tbrSendAddress", "tbrSendAddition", "lblSizeSender", "lblItemsSender",
                              "lblSendNameAlign", "rbSendNameAlign0", "rbSendNameAlign3"})
            EXPECT_EQ(Find<QWidget>(dlg, n)->isEnabled(), c.sender) << c.kind << n;
        for (const char* n : {"tbrName", "tbrAddress", "lblSizeAddressee", "lblNameAlign", "rbNameAlign0", "rbNameAlign3"})
            EXPECT_EQ(Find<QWidget>(dlg, n)->isEnabled(), c.addressee) << c.kind << n;
    }
}

TEST_F(LayoutDialogs, ItemVisibilityLinesAndContacts) {
    TLayoutDetailDialog dlg(nullptr);
    dlg.SetAddressVisible(7, true);  // any line after the second is the third
    dlg.SetSenderAdditionVisible(9, true);
    // Lines count from 0, so 1 is the box named ckbS_Address2. An index past the end ticks the
    // last box, as the checks on ckbAddress3 and ckbAddition4 show.
    dlg.SetSenderAddressVisible(1, true);
    EXPECT_TRUE(Find<QCheckBox>(dlg, "ckbAddress3")->isChecked());
    EXPECT_TRUE(Find<QCheckBox>(dlg, "ckbAddition4")->isChecked());
    EXPECT_TRUE(Find<QCheckBox>(dlg, "ckbS_Address2")->isChecked());
    EXPECT_TRUE(dlg.GetAddressVisible(2));
    EXPECT_FALSE(dlg.GetAddressVisible(0));
    EXPECT_TRUE(dlg.GetSenderAdditionVisible(3));
}

TEST_F(LayoutDialogs, EachItemSetterAndGetterIsItsOwnBox) {
    using Set = void (TLayoutDetailDialog::*)(bool);
    using Get = bool (TLayoutDetailDialog::*)() const;
    // Setter and getter are held as member pointers, so a pair wired to the wrong box fails under
    // the name of the box it should serve.
    struct Case {
        const char* box;
        Set set;
        Get get;
    } cases[] = {
        {"ckbPos", &TLayoutDetailDialog::SetPosVisible, &TLayoutDetailDialog::GetPosVisible},
        {"ckbName", &TLayoutDetailDialog::SetNameVisible, &TLayoutDetailDialog::GetNameVisible},
        {"ckbCorp", &TLayoutDetailDialog::SetCorpVisible, &TLayoutDetailDialog::GetCorpVisible},
        {"ckbDptmnt", &TLayoutDetailDialog::SetDptmntVisible, &TLayoutDetailDialog::GetDptmntVisible},
        {"ckbPost", &TLayoutDetailDialog::SetPostVisible, &TLayoutDetailDialog::GetPostVisible},
        {"ckbS_Pos", &TLayoutDetailDialog::SetSenderPosVisible, &TLayoutDetailDialog::GetSenderPosVisible},
        {"ckbS_Name", &TLayoutDetailDialog::SetSenderNameVisible, &TLayoutDetailDialog::GetSenderNameVisible},
        {"ckbS_Corp", &TLayoutDetailDialog::SetSenderCorpVisible, &TLayoutDetailDialog::GetSenderCorpVisible},
        {"ckbS_Dptmnt", &TLayoutDetailDialog::SetSenderDptmntVisible, &TLayoutDetailDialog::GetSenderDptmntVisible},
        {"ckbS_Post", &TLayoutDetailDialog::SetSenderPostVisible, &TLayoutDetailDialog::GetSenderPostVisible},
    };
    for (const Case& c : cases) {
        // A new dialog for each row keeps boxes ticked by earlier rows out of the comparison.
        TLayoutDetailDialog dlg(nullptr);
        (dlg.*c.set)(true);
        // All boxes are visited, not just the expected one, so a setter that ticks a second box is
        // caught. ckbAuto is left out because it chooses the layout mode and is no item.
        for (QCheckBox* box : dlg.findChildren<QCheckBox*>()) {
            const QString name = box->objectName();
            if (name == "ckbAuto") continue;
            EXPECT_EQ(box->isChecked(), name == QLatin1String(c.box)) << c.box << " " << name.toStdString();
        }
        EXPECT_TRUE((dlg.*c.get)()) << c.box;
        // The box is cleared directly, not through the setter, which shows that the getter reads
        // the control and not a remembered value.
        Find<QCheckBox>(dlg, c.box)->setChecked(false);
        EXPECT_FALSE((dlg.*c.get)()) << c.box;
    }
}

TEST(ExTrackBar, ClickPositionRule) {
    // x, channel 20..120, steps 1..5
    struct Case { int x, expected; };
    // Four gaps share 100 pixels, so the steps sit at 20, 45, 70, 95 and 120, and the nearest one
    // wins. The border between steps 1 and 2 is 32.5: 32 gives 1 and 33 gives 2. Likewise 107
    // gives 4 and 108 gives 5. Points outside the channel take the end steps.
    for (const Case c : {Case{20, 1}, Case{5, 1}, Case{120, 5}, Case{300, 5}, Case{70, 3}, Case{32, 1}, Case{33, 2},
                         Case{95, 4}, Case{107, 4}, Case{108, 5}})
        EXPECT_EQ(TrackPositionAt(c.x, 20, 120, 1, 5), c.expected) << c.x;
}

TEST_F(LayoutDialogs, ClickOnTheChannelMovesStraightToTheStep) {
    TLayoutDetailDialog dlg(nullptr);
    dlg.resize(700, 400);
    // The slider's page is brought to the front and the dialog shown before the channel is
    // measured, as controls on a page not shown may not have their final size yet.
    Find<QTabWidget>(dlg, "pgcDetail")->setCurrentIndex(1);
    dlg.show();
    auto* slider = Find<TExTrackBar>(dlg, "tbrName");
    int ended = 0;
    QObject::connect(slider, &TExTrackBar::changed, [&] { ++ended; });
    // Press and release are both sent straight to the slider, with the local point and its screen
    // position matching, so no real pointer is needed.
    auto click = [slider](QPoint at) {
        QMouseEvent press(QEvent::MouseButtonPress, at, slider->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(slider, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, slider->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(slider, &release);
    };
    slider->setValue(1);
    const QRect channel = slider->ChannelRect();
    // The click lands at the far end from step 1. An ordinary page step would stop short of 5,
    // while the rule goes there at once.
    click(QPoint(channel.right(), channel.center().y()));
    EXPECT_EQ(slider->value(), 5);
    // The middle of the channel is two of four gaps along, which is step 3.
    click(QPoint((channel.left() + channel.right() + 1) / 2, channel.center().y()));
    EXPECT_EQ(slider->value(), 3);
    // Where the platform activates no window there is no focus widget at all, and the focus check
    // is then passed over.
    EXPECT_TRUE(slider->hasFocus() || !QApplication::focusWidget());
    dlg.hide();
}

TEST(ExTrackBar, DownKeyDirection) {
    for (bool downIsLeft : {false, true}) {
        TExTrackBar bar;
        bar.setRange(1, 5);
        bar.setValue(3);
        // The flag decides which way the Down key goes: with it set, 3 becomes 2, without it 4.
        bar.SetDownIsLeft(downIsLeft);
        int ended = 0;
        QObject::connect(&bar, &TExTrackBar::changed, [&] { ++ended; });
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        QApplication::sendEvent(&bar, &down);
        QKeyEvent up(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier);
        QApplication::sendEvent(&bar, &up);
        EXPECT_EQ(bar.value(), downIsLeft ? 2 : 4);
        // Press and release together make one changed signal, so a listener handles a key stroke
        // once.
        EXPECT_EQ(ended, 1);
    }
}

// ---- 追加情報の設定 ----

std::vector<std::string> Texts(const std::vector<TAdditionEntry>& entries) {
    std::vector<std::string> out;
    for (const auto& e : entries) out.push_back(e.text);
    return out;
}

TEST(AdditionEntries, PerPaperKindAndSource) {
    std::array<std::string, 8> keywords;
    for (int i = 0; i < 8; ++i) keywords[std::size_t(i)] = "kw" + std::to_string(i + 1);
    // The arguments are the paper kind, the source of the data and the eight keyword names. Kind 3
    // with source 1 gives seven contact entries followed by the keywords.
    const auto card = AdditionEntries(3, 1, keywords);
    const std::vector<std::string> cardTexts = {"TEL", "FAX", Sjis("携帯1"), Sjis("携帯2"), "URL", "E-Mail1", "E-Mail2",
                                                "kw1", "kw2", "kw3", "kw4", "kw5", "kw6", "kw7", "kw8"};
    EXPECT_EQ(Texts(card), cardTexts);
    std::vector<int> codes;
    for (const auto& e : card) codes.push_back(e.code);
    // The codes are not list positions: 8 is left out and the keywords start at 11, so kw8 sits at
    // position 14 with code 18. Code that maps between list and record has to go through these
    // numbers.
    EXPECT_EQ(codes, (std::vector<int>{3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}));

    const auto label = AdditionEntries(2, 1, keywords);
    // Two more than the 15 entries of a card; the first two, checked below, are ones the card list
    // lacks.
    ASSERT_EQ(label.size(), 17u);
    EXPECT_EQ(label[0].text, Sjis("逆順電話番号"));
    EXPECT_EQ(label[1].text, Sjis("日付 (yyyymmdd)"));
    EXPECT_EQ(label[1].code, 2);

    const auto sender = AdditionEntries(2, 2, keywords);
    // Source 2 replaces the single contact entries and keywords by four numbered contacts, the
    // last of which has code 22.
    EXPECT_EQ(Texts(sender), (std::vector<std::string>{Sjis("逆順電話番号"), Sjis("日付 (yyyymmdd)"), Sjis("連絡先１"),
                                                       Sjis("連絡先２"), Sjis("連絡先３"), Sjis("連絡先４")}));
    EXPECT_EQ(sender.back().code, 22);
    // No source means no entries, and the result is an empty list rather than a failure.
    EXPECT_TRUE(AdditionEntries(3, 0, keywords).empty());
}

TEST_F(LayoutDialogs, AdditionItemsKindsAndFreeText) {
    // The name is set before the dialog exists, so it is there when the lists are filled. Index 7
    // is the eighth keyword, which comes after seven contacts and seven other keywords and so is
    // item 14.
    G().gKeywordNames[7] = Sjis("趣味");
    TAdditionInfoDialog dlg(nullptr);
    dlg.SetPaperKind(3);
    dlg.SetDataSource(1);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(dlg.GetItemChecked(i));
    EXPECT_EQ(Find<QComboBox>(dlg, "cbxItem1")->count(), 15);
    EXPECT_EQ(Find<QComboBox>(dlg, "cbxItem4")->itemText(14), QString::fromUtf8("趣味"));

    dlg.SetItemKind(0, 18);
    dlg.SetItemKind(1, 1);  // not on a card: nothing chosen
    dlg.SetItemText(2, Sjis("お得意様"));
    // Kind and text exclude each other. A chosen entry reports its code and an empty text, a free
    // text reports kind 0 and the text itself.
    EXPECT_EQ(dlg.GetItemKind(0), 18);
    EXPECT_EQ(dlg.GetItemText(0), "");
    EXPECT_EQ(dlg.GetItemKind(1), 0);
    EXPECT_EQ(dlg.GetItemKind(2), 0);
    EXPECT_EQ(dlg.GetItemText(2), Sjis("お得意様"));
    // An item number beyond the four is answered with 0, the same as nothing chosen.
    EXPECT_EQ(dlg.GetItemKind(9), 0);

    // Typed over a chosen entry: a free text, trimmed.
    dlg.SetItemKind(3, 3);
    auto* edit = Find<QComboBox>(dlg, "cbxItem4")->lineEdit();
    // Selecting the old text first makes the typing replace it. The entry chosen before must then
    // lose its code, or the item would still count as code 3.
    edit->selectAll();
    qv::testing::TypeKeys(edit, QString::fromUtf8("  会員番号 "));
    EXPECT_EQ(dlg.GetItemKind(3), 0);
    EXPECT_EQ(dlg.GetItemText(3), Sjis("会員番号"));

    dlg.SetItemChecked(1, false);
    // An item that is switched off keeps its list on view but disabled.
    EXPECT_FALSE(Find<QComboBox>(dlg, "cbxItem2")->isEnabled());
    EXPECT_TRUE(Find<QGroupBox>(dlg, "gbxItems")->isVisibleTo(&dlg));
    EXPECT_EQ(dlg.windowTitle(), QString::fromUtf8("追加情報の設定"));
}

TEST_F(LayoutDialogs, BarcodeSizes) {
    TAdditionInfoDialog dlg(nullptr);
    auto* sizes = Find<QComboBox>(dlg, "cbxBarcodeSize");
    EXPECT_TRUE(dlg.GetBarcode());
    // Sizes are passed as positions in the list, not as the numbers shown: position 3 reads 11 and
    // position 1 reads 9.
    dlg.SetBarcodeSize(3);  // 11
    EXPECT_EQ(dlg.GetBarcodeSize(), 3);
    // The limit is a position too, so 1 leaves two entries. The choice of 3 no longer exists and
    // falls to the largest one left, and asking for 3 again gives 1 as well.
    dlg.SetMaxBarcodeSize(1);
    ASSERT_EQ(sizes->count(), 2);
    EXPECT_EQ(sizes->itemText(1), QStringLiteral("9"));
    EXPECT_EQ(dlg.GetBarcodeSize(), 1);
    dlg.SetBarcodeSize(3);
    EXPECT_EQ(dlg.GetBarcodeSize(), 1);
    dlg.SetBarcodeSize(0);
    EXPECT_EQ(dlg.GetBarcodeSize(), 0);

    dlg.SetBarcode(false);
    EXPECT_FALSE(sizes->isEnabled());
    EXPECT_FALSE(Find<QLabel>(dlg, "lblBarcodeSize")->isEnabled());
    dlg.SetBarcode(true);
    EXPECT_TRUE(sizes->isEnabled());

    // Goes further than SetBarcode(false): the box is cleared and cannot be ticked by the user,
    // and the size reads 0. A size set afterwards is not taken.
    dlg.DisableBarcode(true);
    EXPECT_EQ(dlg.GetBarcodeSize(), 0);
    EXPECT_FALSE(dlg.GetBarcode());
    EXPECT_FALSE(Find<QCheckBox>(dlg, "ckbBarcode")->isEnabled());
    dlg.SetBarcodeSize(2);
    EXPECT_EQ(dlg.GetBarcodeSize(), 0);
}

TEST_F(LayoutDialogs, PostcardsAndEnvelopesShowTheBarcodeAlone) {
    // For these two kinds the same dialog gets another title and help topic and hides the item
    // group.
    for (std::uint8_t kind : {0, 1}) {
        TAdditionInfoDialog dlg(nullptr);
        dlg.SetPaperKind(kind);
        EXPECT_EQ(dlg.windowTitle(), QString::fromUtf8("バーコードの設定"));
        EXPECT_FALSE(Find<QGroupBox>(dlg, "gbxItems")->isVisibleTo(&dlg));
        EXPECT_EQ(dlg.property("helpContext").toInt(), 116);
    }
}

// ---- フォントの設定 ----

std::vector<FontListEntry> SomeFonts() {
    // The list is out of order on purpose for the sorting check. The second value is the character
    // set the dialog turns into a label: 128 shows as 日本語, 0 as 欧文.
    return {{"Zeta Sans", 0}, {Sjis("ＭＳ 明朝"), 128}, {"Alpha Serif", 0}, {Sjis("ＭＳ ゴシック"), 128}};
}

// A bold font of 30 points with a colour of its own, so each attribute differs from what the
// dialog tests later set or expect.
AppFont FontNamed(const std::string& face) {
    AppFont f;
    SetFontAttrs(&f, 128, face, 30, kFontBold);
    f.color = Rgb(0x12, 0x34, 0x56);
    return f;
}

TEST_F(LayoutDialogs, FontDialogSelectsTheHorizontalFace) {
    TLayoutFontDialog dlg(nullptr, SomeFonts());
    // The list holds only plain face names. The leading @ of the vertical variant has to be
    // dropped, or no row would match and the font would come back vertical.
    dlg.SetSampleFont(FontNamed(Sjis("@ＭＳ 明朝")));
    dlg.ShowSampleFont();
    auto* list = Find<QListWidget>(dlg, "lbFont");
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("Alpha Serif"));  // sorted
    EXPECT_EQ(list->currentItem()->text(), QString::fromUtf8("ＭＳ 明朝"));
    EXPECT_EQ(FaceName(dlg.GetSampleFont()), Sjis("ＭＳ 明朝"));
    // The font went in with 30 points. The sample uses a size of its own, so its point size must
    // not be copied back to the frame.
    EXPECT_EQ(dlg.GetSampleFont().font.pointSize(), 14);
    EXPECT_EQ(Find<QLabel>(dlg, "lblCharset")->text(), QString::fromUtf8("日本語"));
    EXPECT_TRUE(Find<QCheckBox>(dlg, "ckbBold")->isChecked());
    EXPECT_FALSE(Find<QCheckBox>(dlg, "ckbItalic")->isChecked());
    EXPECT_TRUE(dlg.GetChangeAll());
    EXPECT_EQ(dlg.property("helpContext").toInt(), 111);
}

TEST_F(LayoutDialogs, FontDialogKeepsAFaceThatIsNotInstalled) {
    TLayoutFontDialog dlg(nullptr, SomeFonts());
    dlg.SetSampleFont(FontNamed(Sjis("ＨＧ行書体")));
    dlg.ShowSampleFont();
    // A face that is not in the list leaves the first row highlighted. That row must not count as
    // a choice, or merely opening the dialog would swap the font for Alpha Serif.
    EXPECT_EQ(Find<QListWidget>(dlg, "lbFont")->currentRow(), 0);
    EXPECT_EQ(FaceName(dlg.GetSampleFont()), Sjis("ＨＧ行書体"));
}

TEST_F(LayoutDialogs, FontDialogWorksOnItsOwnCopy) {
    const AppFont given = FontNamed(Sjis("ＭＳ 明朝"));
    // The copy plays the part of the caller's font, and given keeps the starting values it is
    // compared with at the end.
    AppFont frame = given;
    TLayoutFontDialog dlg(nullptr, SomeFonts());
    dlg.SetSampleFont(frame);
    dlg.ShowSampleFont();
    // Moving to the row acts like a choice by the user: it brings the face and also its character
    // set, which goes from 128 to 0.
    Find<QListWidget>(dlg, "lbFont")->setCurrentRow(0);  // Alpha Serif, Latin
    // Clicks toggle, and the given font is bold but not italic, so these two turn bold off and
    // italic on.
    Find<QCheckBox>(dlg, "ckbBold")->click();
    Find<QCheckBox>(dlg, "ckbItalic")->click();
    // The runner has to be in place before the colour button is clicked, as it answers in place of
    // the real dialog. The fixture removes it afterwards.
    SetColorDialogRunner([](QColorDialog& d) {
        d.setCurrentColor(QColor(0xAA, 0xBB, 0xCC));
        return int(QDialog::Accepted);
    });
    Find<QToolButton>(dlg, "btnColor")->click();
    Find<QCheckBox>(dlg, "ckbChangeAll")->click();

    const AppFont& chosen = dlg.GetSampleFont();
    EXPECT_EQ(FaceName(chosen), "Alpha Serif");
    EXPECT_EQ(chosen.charset, 0);
    EXPECT_FALSE(chosen.font.bold());
    EXPECT_TRUE(chosen.font.italic());
    EXPECT_EQ(chosen.color, Rgb(0xAA, 0xBB, 0xCC));
    EXPECT_EQ(Find<QLabel>(dlg, "lblCharset")->text(), QString::fromUtf8("欧文"));
    EXPECT_FALSE(dlg.GetChangeAll());
    dlg.reject();
    // Cancelled: the frame's font is as it was.
    EXPECT_EQ(FaceName(frame), FaceName(given));
    EXPECT_EQ(frame.color, given.color);
    EXPECT_TRUE(frame.font.bold());
    EXPECT_EQ(frame.font.pointSize(), 30);
}

}  // namespace
