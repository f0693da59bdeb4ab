// The paper dialogs offscreen over the generated shipped papers: choosing, the change mode, the
// custom papers registered and deleted, the refused Cancel, and a foreign custom file left alone.
#include <fstream>
#include <iterator>

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

#include "CstmLyt.h"
#include "LytFmt.h"
#include "PaperTable.h"
#include "ScriptedMessageBox.h"
#include "SjisLiteral.h"
#include "TempDir.h"

namespace {

using namespace qv;
using qv::text::Sjis;

struct PaperDialogs : ::testing::Test {
    TempDir dir;
    PaperFiles files;
    void SetUp() override {
        papertable::WriteShippedPapers(dir.path() / "Common");
        files = {dir.path() / "Common" / kShippedPaperFile, dir.path() / kCustomPaperFile, dir.path() / "Common" / "Format"};
    }
    template <class T>
    static T* Child(QWidget& w, const char* name) {
        T* c = w.findChild<T*>(name);
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    int ShippedIndex(const char* name, int direction) {
        const ShippedPapers p = LoadShippedPapers(files.shipped);
        for (std::size_t i = 0; i < p.formats.size(); ++i)
            if (ShortString(p.formats[i].Name) == Sjis(name) && p.formats[i].Direction == direction) return int(i);
        return -1;
    }
    void WriteCustom(std::initializer_list<std::pair<std::uint8_t, const char*>> papers) {
        CustomPapers c;
        const ShippedPapers shipped = LoadShippedPapers(files.shipped);
        for (auto [kind, name] : papers) {
            const int base = shipped.FirstOfKind(kind);
            const TPaperFormat& f = shipped.formats[std::size_t(base)];
            RegisterCustomPaper(c, MakeCustomPaper(f, base, Sjis(name), f.Width, f.Height), nullptr);
        }
        ASSERT_TRUE(SaveCustomPapers(c, files.custom));
    }
};

TEST_F(PaperDialogs, ChangeModeShowsTheHorizontalPostcard) {
    TNewLayoutDialog dialog(nullptr, files);
    dialog.SetChangeMode(true);
    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("用紙の変更"));
    const int id = ShippedIndex("通常はがき", 1);
    ASSERT_GE(id, 0);
    dialog.SetFormatId(id);
    EXPECT_EQ(dialog.FormatId, id);
    EXPECT_EQ(Child<QListWidget>(dialog, "lbPostcard")->currentItem()->text(), QString::fromUtf8("通常はがき"));
    EXPECT_TRUE(Child<QRadioButton>(dialog, "rbPostCardH")->isChecked());
    EXPECT_FALSE(dialog.NoBarcode);
    EXPECT_EQ(dialog.BarcodeSize, 3);  // 100 mm across takes the largest size
    EXPECT_EQ(dialog.Preview().areas.size(), 9u);
    // Choosing 縦書き gives the paper's first record.
    Child<QRadioButton>(dialog, "rbPostCardV")->setChecked(true);
    EXPECT_EQ(dialog.FormatId, id - 1);
    // The envelope page: a landscape paper allows only horizontal writing.
    Child<QComboBox>(dialog, "cbxPaperKind")->setCurrentIndex(1);
    EXPECT_EQ(dialog.HelpContext(), 82);
    EXPECT_EQ(dialog.PaperFormat.Kind, pkEnvelope);
    const int first = dialog.FormatId;
    Child<QRadioButton>(dialog, "rbEnvCardH")->setChecked(true);
    EXPECT_TRUE(Child<QRadioButton>(dialog, "rbEnvWordH")->isChecked());
    EXPECT_FALSE(Child<QRadioButton>(dialog, "rbEnvWordV")->isEnabled());
    EXPECT_EQ(dialog.FormatId, first + 2);
}

TEST_F(PaperDialogs, DeletingTheOnlyCustomEnvelope) {
    WriteCustom({{pkEnvelope, "私の封筒"}, {pkLabel, "私のラベル"}});
    {
        TNewLayoutDialog dialog(nullptr, files);
        dialog.SetFormatId(-1);
        auto* category = Child<QComboBox>(dialog, "cbxEnvCategory");
        EXPECT_EQ(category->currentText(), QString::fromUtf8("カスタム"));
        EXPECT_TRUE(Child<QPushButton>(dialog, "bbtnEnvDelete")->isEnabled());
        {
            ScriptedMessageBox boxes;  // the paper of the open layout stays
            boxes.QueueAnswer(IDOK);
            dialog.Delete();
            EXPECT_TRUE(boxes.TextIs(0, "使用中の用紙は削除できません  "));
        }
        dialog.SetFormatId(0);
        Child<QComboBox>(dialog, "cbxPaperKind")->setCurrentIndex(1);
        category->setCurrentIndex(category->findText(QString::fromUtf8("カスタム")));
        ASSERT_EQ(dialog.FormatId, -1);
        dialog.Delete();
        EXPECT_EQ(category->findText(QString::fromUtf8("カスタム")), -1);
        EXPECT_EQ(category->currentIndex(), 0);
        EXPECT_FALSE(Child<QPushButton>(dialog, "bbtnEnvDelete")->isEnabled());
        EXPECT_GE(dialog.FormatId, 0);
    }
    // The label stays; its Id is not issued again.
    const CustomPapers after = LoadCustomPapers(files.custom);
    ASSERT_EQ(after.papers.size(), 1u);
    EXPECT_EQ(after.papers[0].Format.Kind, pkLabel);
    EXPECT_EQ(after.lastId, 2);
}

TEST_F(PaperDialogs, CancelIsRefusedAfterTheOpenPaperWasDeleted) {
    TNewLayoutDialog dialog(nullptr, files);
    dialog.SetFormatId(-7);  // not in the custom file any more
    EXPECT_EQ(dialog.FormatId, 0);
    dialog.show();
    ScriptedMessageBox boxes;
    boxes.QueueAnswer(IDOK);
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
        dialog.SetCustomRunner([&](const TPaperFormat& start, int base, TCustomPaper& paper) {
            seenBase = base;
            paper = MakeCustomPaper(start, base, Sjis("細い葉書"), 900, 1480);
            return true;
        });
        dialog.Register();
        EXPECT_EQ(seenBase, 0);
        EXPECT_EQ(dialog.FormatId, -1);
        EXPECT_EQ(Child<QComboBox>(dialog, "cbxPstCategory")->currentText(), QString::fromUtf8("カスタム"));
        EXPECT_EQ(Child<QListWidget>(dialog, "lbPostcard")->currentItem()->text(), QString::fromUtf8("細い葉書"));
        EXPECT_TRUE(Child<QRadioButton>(dialog, "rbPostCardV")->isChecked());
        EXPECT_FALSE(Child<QRadioButton>(dialog, "rbPostCardH")->isEnabled());
        dialog.reject();
    }
    const CustomPapers after = LoadCustomPapers(files.custom);
    ASSERT_EQ(after.papers.size(), 1u);
    EXPECT_EQ(after.papers[0].Format.Width, 900);
}

TEST_F(PaperDialogs, AForeignCustomFileIsLeftAlone) {
    dir.WriteFile(kCustomPaperFile, "not ours");
    {
        TNewLayoutDialog dialog(nullptr, files);
        EXPECT_FALSE(Child<QPushButton>(dialog, "bbtnPstAdd")->isEnabled());
        EXPECT_FALSE(Child<QPushButton>(dialog, "bbtnEnvAdd")->isEnabled());
        dialog.Register();
    }
    std::ifstream in(files.custom, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, "not ours");
}

TEST_F(PaperDialogs, CustomPaperDialogSizesAndName) {
    const ShippedPapers shipped = LoadShippedPapers(files.shipped);
    const CustomPapers custom;
    TCustomLayoutFormatDialog dialog(nullptr, shipped, custom, files.pictures);
    const int base = ShippedIndex("通常はがき", 1);
    dialog.Start(shipped.formats[std::size_t(base)], base);
    EXPECT_EQ(dialog.HelpContext(), 77);
    auto* width = Child<QLineEdit>(dialog, "edPaperWidth");
    EXPECT_EQ(width->text(), "100.0");
    width->setText("90");
    emit width->editingFinished();
    EXPECT_EQ(dialog.Built().Width, 900);
    width->setText("9.0.0");
    emit width->editingFinished();
    EXPECT_EQ(width->text(), "90.0");
    width->setText("10");  // below the up-down's 50.0 mm
    emit width->editingFinished();
    EXPECT_EQ(dialog.Built().Width, 500);
    EXPECT_FALSE(dialog.BarcodeFits());
    {
        ScriptedMessageBox boxes;
        boxes.QueueAnswer(IDOK);
        dialog.accept();
        EXPECT_TRUE(boxes.TextIs(0, "用紙名を入力してください  "));
    }
    Child<QLineEdit>(dialog, "edName")->setText(QString::fromUtf8(" 小さな葉書 "));
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const TCustomPaper p = dialog.Result();
    EXPECT_EQ(ShortString(p.Format.Name), Sjis("小さな葉書"));
    EXPECT_EQ(ShortString(p.Format.Picture), "");  // not the base's size
    EXPECT_EQ(p.BaseIndex, base);
    const std::pair<const char*, int> parsed[] = {{"12.34", 123}, {"100", 1000}, {"9999", 32767}, {"1.25", 13}};
    for (auto [text, value] : parsed) EXPECT_EQ(ParseTenthMm(text), value) << text;
    for (const char* bad : {"", ".", "1..2", "1.2.3", "-1", "１０", "1e3"}) EXPECT_FALSE(ParseTenthMm(bad)) << bad;
}

}  // namespace
