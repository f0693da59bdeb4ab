// The entry editor's input aids on its controls: the company switch, the joint names, the My
// Number status, the external links and Enter.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <QDir>
#include <QUrl>

#include <filesystem>
#include <optional>

#include "app/settings/Settings.h"
#include "entry/DtInqiry.h"
#include "platform/testing/DesktopUrlCatcher.h"
#include "platform/testing/FakeProcessLauncher.h"
#include "platform/MessageBoxService.h"
#include "platform/testing/ScriptedMessageBox.h"
#include "platform/testing/TempDir.h"
#include "platform/testing/TempHome.h"
#include "platform/QtText.h"
#include "tests/support/ZipArchive.h"

namespace {

using namespace qv;

QString WindowText(const char* utf8) { return QString::fromUtf8(utf8); }

class EditorAids : public ::testing::Test {
protected:
    template <class W>
    W* Child(const char* name) {
        W* w = editor.findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    TDataInquiry editor{nullptr};
};

TEST_F(EditorAids, TheCompanyFieldsFollowTheSwitch) {
    EXPECT_FALSE(Child<QLineEdit>("nmedtCorpKanji")->isEnabled());
    EXPECT_FALSE(Child<QPushButton>("bbtnDptmnt")->isEnabled());
    EXPECT_FALSE(Child<QLabel>("lblPost")->isEnabled());
    Child<QToolButton>("sbtnCorp")->click();
    EXPECT_TRUE(Child<QLineEdit>("nmedtCorpKanji")->isEnabled());
    EXPECT_TRUE(Child<QComboBox>("cbxPost")->isEnabled());
    EXPECT_TRUE(Child<QPushButton>("bbtnDptmnt")->isEnabled());
    EXPECT_TRUE(Child<QLabel>("lblPost")->isEnabled());
}

TEST_F(EditorAids, EmptyingTheAddressedJointRaisesItsPrintButton) {
    auto* joint2 = Child<QLineEdit>("nmedtJoint2");
    auto* owner = Child<QComboBox>("cbxJointOwner");
    auto* print2 = Child<QToolButton>("sbtnJointPrint2");
    joint2->setText(WindowText("一郎"));
    emit joint2->editingFinished();
    EXPECT_TRUE(Child<QComboBox>("cbxJointHonor2")->isEnabled());
    ASSERT_EQ(owner->count(), 2);
    owner->setCurrentIndex(1);
    emit owner->activated(1);
    EXPECT_TRUE(print2->isChecked());
    print2->click();  // the person addressed stays printed
    EXPECT_TRUE(print2->isChecked());
    Child<QComboBox>("cbxJointHonor2")->setEditText(WindowText("様"));

    joint2->clear();
    EXPECT_EQ(owner->currentText(), WindowText("本人"));
    EXPECT_FALSE(print2->isChecked());
    EXPECT_TRUE(Child<QComboBox>("cbxJointHonor2")->currentText().isEmpty());
    EXPECT_EQ(editor.Controls().JointOwnerNo, 0);
    emit joint2->editingFinished();
    EXPECT_EQ(owner->count(), 1);

    Child<QToolButton>("sbtnJointPrint3")->click();  // no name: stays up
    EXPECT_FALSE(Child<QToolButton>("sbtnJointPrint3")->isChecked());
}

TEST_F(EditorAids, MyNumberStatusShowsTheLengthOfAWrongNumber) {
    auto* number = Child<QLineEdit>("edtMyNumber");
    number->setText(QStringLiteral("123456789012"));  // wrong check digit
    EXPECT_EQ(Child<QLabel>("lblMyNumberCount")->text(), WindowText("12桁"));
    EXPECT_FALSE(Child<QLabel>("lblMyNumberCount")->isHidden());
    number->setText(QStringLiteral("123456789018"));  // valid
    EXPECT_TRUE(Child<QLabel>("lblMyNumberCount")->isHidden());
    EXPECT_FALSE(Child<QLabel>("imgMyNumberStatus")->pixmap().isNull());
    Child<QLineEdit>("edtJointMyNumber3")->setText(QStringLiteral("1"));
    EXPECT_EQ(Child<QLabel>("lblJointMyNumberCount3")->text(), WindowText("1桁"));
}

// The file of an outside link is chosen from where the user keeps his files: the documents folder,
// else the home folder, never the data folder.
TEST_F(EditorAids, TheLinkFileDialogStartsInTheUsersFolders) {
    TempHome home;
    const ProgramGlobals saved = G();
    G().gUserPath = (home.path() / "user").string() + "/";
    std::filesystem::create_directories(G().gUserPath);
    struct Case {
        const char* what;
        bool documents;  // the documents folder is there
        std::filesystem::path folder;
    } cases[] = {
        {"the documents folder is there", true, home.Documents()},
        {"no documents folder", false, home.path()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.documents) std::filesystem::remove(home.Documents());
        std::string shown;
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            poll.stop();
            shown = dialog->directory().absolutePath().toStdString();
            dialog->reject();
        });
        poll.start();
        editor.AddExtFileClick();
        EXPECT_EQ(shown, c.folder.string());
    }
    G() = saved;
}

TEST_F(EditorAids, TenLinksFillTheListAndTheNextEntryCanAddAgain) {
    for (int i = 0; i < 10; ++i) editor.AddExtLink(QStringLiteral("https://example.jp/%1").arg(i));
    editor.AddExtLink(QStringLiteral("https://example.jp/extra"));
    auto* list = Child<QTreeWidget>("lvExtLink");
    EXPECT_EQ(list->topLevelItemCount(), 10);
    EXPECT_FALSE(Child<QPushButton>("bbtnAddExtLink")->isEnabled());
    list->setCurrentItem(list->topLevelItem(3));
    editor.DeleteExtLinkClick();
    EXPECT_EQ(list->topLevelItem(3)->text(0), QStringLiteral("4"));
    EXPECT_EQ(list->topLevelItem(3)->text(1), QStringLiteral("https://example.jp/4"));
    EXPECT_TRUE(Child<QPushButton>("bbtnAddExtLink")->isEnabled());

    FakeProcessLauncher launcher;
    list->setCurrentItem(list->topLevelItem(0));
    editor.OpenExtLinkClick();
    ASSERT_EQ(launcher.Opened().size(), 1u);
    EXPECT_EQ(launcher.Opened()[0], "https://example.jp/0");

    // A file that is not a document is not handed to the desktop, and the editor says why.
    TempDir tmp;
    const auto jar = tmp.WriteFile("tool.jar", std::string("PK\x03\x04", 4) + "META-INF/MANIFEST.MF");
    editor.AddExtLink(QString::fromStdString(jar.string()));
    list->setCurrentItem(list->topLevelItem(list->topLevelItemCount() - 1));
    ScriptedMessageBox boxes;
    boxes.QueueAnswer(IDOK);
    editor.OpenExtLinkClick();
    EXPECT_EQ(launcher.Opened().size(), 1u);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_TRUE(boxes.TextIs(0, "このリンクは開けません  \r\n外部リンクで開けるのは文書・画像・Webページ・フォルダーだけです  "));

    TEntryControls empty = editor.Controls();
    empty.ExtLinks.clear();
    editor.ShowControls(empty);
    EXPECT_TRUE(Child<QPushButton>("bbtnAddExtLink")->isEnabled());
    EXPECT_FALSE(Child<QPushButton>("bbtnDelExtLink")->isEnabled());
}

// Crafted file links go the editor's whole way to the desktop (the program's launcher, with the
// desktop's URL handlers catching what it is handed): a refused link hands nothing over, any other
// hands over exactly the file that the check read, a folder to the file manager (the launcher's
// double) and nothing to the desktop. Beside a PDF lie a Java archive whose name adds a query to the
// PDF's, and a Java archive beside a folder of its name with a blank at the end.
TEST_F(EditorAids, AFileLinkOpensTheFileItChecked) {
    namespace fs = std::filesystem;
    TempDir tmp;
    const fs::path dir = fs::canonical(tmp.path());
    const std::string jar = Zip({{"META-INF/MANIFEST.MF", "Main-Class: Run\r\n"}, {"Run.class", "\xCA\xFE\xBA\xBE"}});
    tmp.WriteFile("x.pdf", "%PDF-1.4\n");
    tmp.WriteFile("x.pdf?.jar", jar);
    tmp.WriteFile("tool.jar", jar);
    fs::create_directory(dir / "tool.jar ");
    const QString d = QString::fromStdString(dir.string());
    // The folder's first part as a host: "file://tmp/rest" is read as the path "//tmp/rest".
    const QString top = QString::fromStdString(std::next(dir.begin())->string());
    const QString rest = d.mid(1 + top.size());
    const QString saved = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(d));

    struct Case {
        QString link;
        std::optional<fs::path> opens;  // nothing: refused
        bool folder = false;
    } const cases[] = {
        {"file://" + d + "/x.pdf?.jar", std::nullopt},
        {"file://" + d + "/x.pdf#.jar", std::nullopt},
        {"file://" + top + rest + "/x.pdf", std::nullopt},
        {"file://" + d + "/x.pdf%3F.jar", std::nullopt},
        {"x.pdf", std::nullopt},
        {"file:x.pdf", std::nullopt},
        {"file://" + d + "/x.pdf", dir / "x.pdf"},
        {"FILE://localhost" + d + "/x.pdf", dir / "x.pdf"},
        {"file:" + d + "/x.pdf", dir / "x.pdf"},
        {"file:///" + d + "/./x.pdf", dir / "x.pdf"},
        {d + "/x.pdf", dir / "x.pdf"},
        {"file://" + d + "/tool.jar%20", dir / "tool.jar ", true},
        {d + "/tool.jar ", std::nullopt},  // the link's own blanks are trimmed: the archive
    };
    auto* list = Child<QTreeWidget>("lvExtLink");
    DesktopUrlCatcher desktop;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link.toStdString());
        TEntryControls controls = editor.Controls();
        controls.ExtLinks = {c.link};
        editor.ShowControls(controls);
        list->setCurrentItem(list->topLevelItem(0));
        desktop.Clear();
        ScriptedMessageBox boxes;
        if (!c.opens) boxes.QueueAnswer(IDOK);
        std::optional<FakeProcessLauncher> fileManager;
        if (c.folder) fileManager.emplace();
        editor.OpenExtLinkClick();
        if (c.folder) {
            EXPECT_TRUE(desktop.Urls().empty());
            EXPECT_EQ(fileManager->ShownFolders(), std::vector<std::string>{c.opens->string()});
            EXPECT_EQ(boxes.Count(), 0u);
        } else if (c.opens) {
            ASSERT_EQ(desktop.Urls().size(), 1u);
            EXPECT_EQ(desktop.Urls()[0], QUrl::fromLocalFile(QString::fromStdString(c.opens->string())));
            EXPECT_EQ(boxes.Count(), 0u);
        } else {
            EXPECT_TRUE(desktop.Urls().empty()) << desktop.Urls()[0].toString().toStdString();
            EXPECT_EQ(boxes.Count(), 1u);
        }
    }
    QDir::setCurrent(saved);
}

// A folder that no file manager is there to show: the editor says so, and nothing is opened.
TEST_F(EditorAids, AFolderWithoutAFileManagerIsSaidSo) {
    TempDir tmp;
    TEntryControls controls = editor.Controls();
    controls.ExtLinks = {QString::fromStdString(tmp.path().string())};
    editor.ShowControls(controls);
    auto* list = Child<QTreeWidget>("lvExtLink");
    list->setCurrentItem(list->topLevelItem(0));
    FakeProcessLauncher launcher;
    launcher.showResult = false;
    ScriptedMessageBox boxes;
    boxes.QueueAnswer(IDOK);
    editor.OpenExtLinkClick();
    EXPECT_TRUE(launcher.Opened().empty());
    EXPECT_EQ(launcher.ShownFolders().size(), 1u);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_TRUE(boxes.TextIs(0, "このフォルダーは表示できません  \r\nフォルダーを表示するファイルマネージャーが見つかりません  "));
}

TEST_F(EditorAids, EnterMovesByTheTableAndSwallowsTheKey) {
    editor.show();
    auto* group = Child<QComboBox>("cbxGroup");
    group->setFocus();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(group, &enter);
    EXPECT_EQ(editor.focusWidget(), Child<QLineEdit>("edtCustomCode"));
    Child<QLineEdit>("edtAdrs1")->setFocus();
    QApplication::sendEvent(Child<QLineEdit>("edtAdrs1"), &enter);
    EXPECT_EQ(editor.focusWidget(), Child<QLineEdit>("edtAdrs2"));
    editor.SetSkipSaveCheck(true);
    editor.close();
}

TEST_F(EditorAids, TheItemCopyTakesTheControlsInTheChosenOrder) {
    Child<QLineEdit>("edtTel")->setText(QStringLiteral("03-1111-2222"));
    Child<QLineEdit>("nmedtNameKanji")->setText(WindowText("山田"));
    // Without stored settings every item is copied in table order, with a closing line break.
    const std::string text = editor.CopyText();
    ASSERT_GE(text.size(), 2u);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    std::vector<std::string> fields;
    std::size_t from = 0;
    const std::string body = text.substr(0, text.size() - 2);
    for (std::size_t at; (at = body.find(',', from)) != std::string::npos; from = at + 1) fields.push_back(body.substr(from, at - from));
    fields.push_back(body.substr(from));
    ASSERT_EQ(fields.size(), 73u);
    EXPECT_EQ(fields[3], "03-1111-2222");
    EXPECT_EQ(fields[23], ToCp932(WindowText("山田")));
    EXPECT_EQ(fields[45], ToCp932(WindowText("指定なし")));
}

}  // namespace
