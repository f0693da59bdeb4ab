// The print-data files as the print editors' dialogs see them: the head, the listing, deleting and
// renaming with their refusals, the save dialog's checks and the start menu's captions.
#include <cstdlib>
#include <fstream>
#include <iterator>

#include <QApplication>
#include <QBuffer>
#include <QKeyEvent>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "platform/text/Cp932.h"
#include "platform/MessageBoxService.h"
#include "printdialogs/core/PrtData.h"
#include "printdialogs/PrtMenu.h"
#include "printdialogs/PrtOpen.h"
#include "printdialogs/PrtSave.h"
#include "platform/testing/ScriptedMessageBox.h"
#include "app/settings/Settings.h"
#include "platform/text/SjisLiteral.h"
#include "platform/testing/TempDir.h"
#include "tests/support/ReproFiles.h"

namespace {

using namespace qv;
using text::Sjis;
namespace fs = std::filesystem;

// Takes print-data files from their raw head up to the dialogs, on a real temporary folder. The
// fixture points the global data paths there and writes files whose head carries a thumbnail; the
// file list and the open and save dialogs are given only a kind, and find the files through those
// globals. Message box answers are queued before the step that raises the box, and the recorded
// texts are checked by index afterwards. Rows are addressed by sorted position, so the file names
// chosen decide which row a number means. Thumbnails that must decode are solid-colour JPEGs
// encoded in memory; elsewhere plain bytes do.
std::string Jpeg(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return bytes.toStdString();
}

class PrintDataFolder : public ::testing::Test {
protected:
    TempDir tmp;
    ScriptedMessageBox box;
    // The same folder as gLayoutPath, kept as a path so that tests can join UTF-8 file names to
    // it.
    fs::path layout;

    // The globals outlive a test, so they are reset before the paths are set. The paths end in a
    // slash because folder names are appended to them as plain text.
    void SetUp() override {
        ResetGlobals();
        G().gDataPath = (tmp.path() / "data").string() + "/";
        G().gLayoutPath = G().gDataPath + "Layout/";
        G().gLabelPath = G().gDataPath + "Label/";
        layout = G().gLayoutPath;
        // Only the layout folder is made on disk; the label path serves just to build a file path
        // in TitleRules.
        fs::create_directories(layout);
    }
    // Without this the next test in the process would start with paths into this test's folder.
    void TearDown() override { ResetGlobals(); }

    // The kind decides the head and the name decides the extension, so a caller can make the two
    // disagree. The default thumbnail is not a picture, which is enough where nothing decodes it.
    // A failed write is reported, but the path still comes back.
    fs::path Write(const std::string& utf8Name, PrintDataKind kind = PrintDataKind::Layout, std::string jpeg = "JPEG") {
        const fs::path file = layout / utf8Name;
        EXPECT_TRUE(WritePrintDataHead(file, kind, 600, jpeg, "rest of the layout"));
        return file;
    }
    // Titles are held in CP932; they are turned into UTF-8 to compare with the literals here. The
    // list's order is kept, so comparing the result checks the sorting too.
    std::vector<std::string> Titles(const TPrintDataFiles& files) const {
        std::vector<std::string> t;
        for (const PrintDataEntry& e : files.Entries()) t.push_back(cp932::ToUtf8Lossy(e.title));
        return t;
    }
};

TEST_F(PrintDataFolder, HeadReaderOnCraftedFiles) {
    std::string jpeg;
    const fs::path good = Write("a.gpl", PrintDataKind::Layout, "THUMB");
    // "THUMB" is no JPEG, so this also shows that the reader hands the bytes over without decoding
    // them.
    EXPECT_EQ(ReadPrintDataThumbnail(good, PrintDataKind::Layout, jpeg), ThumbnailRead::Ok);
    EXPECT_EQ(jpeg, "THUMB");
    // A design head is 4 bytes longer.
    const fs::path design = Write("d.gpd", PrintDataKind::Design, "DESIGN");
    EXPECT_EQ(ReadPrintDataThumbnail(design, PrintDataKind::Design, jpeg), ThumbnailRead::Ok);
    EXPECT_EQ(jpeg, "DESIGN");
    // A thumbnail length beyond the file's end is refused before anything is read.
    std::string bytes;
    // The signature is stored with its bits inverted: 'P', 0x50, becomes 0xAF.
    for (char c : std::string("Pelmir Layout File")) bytes += char(~c);
    // The 18 signature bytes and 32 zero bytes put the length at offset 50. Read lowest byte first
    // it is 2147483647, while only three bytes follow it.
    bytes += std::string(4 + 28, '\0') + std::string("\xFF\xFF\xFF\x7F", 4) + "abc";
    EXPECT_EQ(ReadPrintDataThumbnail(tmp.WriteFile("data/Layout/long.gpl", bytes), PrintDataKind::Layout, jpeg),
              ThumbnailRead::Damaged);
    // The string still held "DESIGN" from the read before, so an empty one shows that a failed
    // read clears the output.
    EXPECT_TRUE(jpeg.empty());
    // Three bytes are shorter than the signature itself; such a file counts as damaged, not as
    // missing.
    EXPECT_EQ(ReadPrintDataThumbnail(tmp.WriteFile("data/Layout/tiny.gpl", "abc"), PrintDataKind::Layout, jpeg),
              ThumbnailRead::Damaged);
    EXPECT_FALSE(HasPrintDataSignature(layout / "tiny.gpl", PrintDataKind::Layout));
    EXPECT_EQ(ReadPrintDataThumbnail(layout / "gone.gpl", PrintDataKind::Layout, jpeg), ThumbnailRead::Missing);
}

// Eight names go into the folder and three come out. A file must have the kind's extension and its
// signature, and a name that CP932 can hold.
TEST_F(PrintDataFolder, ListsOnlyTheKindsFilesSortedWithoutCase) {
    Write("b.gpl");
    Write("A.GPL");  // any case of the extension
    Write("宛名 1.gpl");
    Write("label.gpl", PrintDataKind::Label);  // a label file renamed: another signature
    tmp.WriteFile("data/Layout/tiny.gpl", "abc");
    tmp.WriteFile("data/Layout/\xFF\xFE.gpl", "x");  // not a name CP932 can hold
    // The reverse of label.gpl: the head is a layout's, but the extension is the one labels use.
    Write("c.gpa");
    // A folder with a fitting name must not be taken for a file.
    fs::create_directories(layout / "dir.gpl");
    TPrintDataFiles files;
    files.SetKind(PrintDataKind::Layout);
    EXPECT_EQ(Titles(files), (std::vector<std::string>{"A", "b", "宛名 1"}));
    // The title loses the extension, but the path keeps the spelling on disk, which matters where
    // file names are case-sensitive.
    EXPECT_EQ(files.Entries()[0].path.filename(), "A.GPL");
    // Ten characters with a slash after the fourth, the shape of 2024/05/31.
    EXPECT_EQ(files.Entries()[0].date.size(), 10u);
    EXPECT_EQ(files.Entries()[0].date[4], '/');
}

TEST_F(PrintDataFolder, TitleRules) {
    // 120 bytes cut to 100, or 99 where the hundredth byte begins a double-byte character.
    EXPECT_EQ(CutTitle(std::string(120, 'a')).size(), 100u);
    // "あ" would take bytes 100 and 101, so a plain cut at 100 would leave half a character behind.
    const std::string odd = std::string(99, 'a') + Sjis("あいう");
    EXPECT_EQ(CutTitle(odd), std::string(99, 'a'));
    // Here "あ" fills bytes 99 and 100 exactly, so the cut falls between characters and the full
    // 100 bytes stay.
    EXPECT_EQ(CutTitle(std::string(98, 'a') + Sjis("あいう")).size(), 100u);
    for (char c : std::string("\\/:;*?\"<>|")) EXPECT_TRUE(HasForbiddenTitleChar(std::string("a") + c)) << c;
    // "ソ" ends in the byte of a backslash: not a forbidden character.
    EXPECT_FALSE(HasForbiddenTitleChar(Sjis("ソフト")));
    EXPECT_EQ(ForbiddenTitleCharsMessage(), Sjis("ファイル名には次の文字は使えません") + "\r\n   \\ / : ; * ? \" < > | ");
    // A forbidden character gives no path at all, so a title cannot lead into another folder.
    EXPECT_FALSE(PrintDataPath(PrintDataKind::Layout, "a/b"));
    // The title goes in as CP932 and the file name comes out as UTF-8.
    EXPECT_EQ(PrintDataPath(PrintDataKind::Label, Sjis("ラベル"))->filename().string(), "ラベル.gpa");
}

TEST_F(PrintDataFolder, RenameAndDeleteWithTheirRefusals) {
    Write("one.gpl");
    Write("Two.gpl");
    Write("open.gpl");
    TPrintDataFiles files;
    files.SetKind(PrintDataKind::Layout);
    // Marks the file that is open in the editor; both renaming and deleting refuse it while this
    // title is set.
    files.CurrentTitle = "open";
    using R = TPrintDataFiles::RenameResult;
    // The typed name is trimmed before it is judged: "two " becomes "two" and collides with "Two"
    // because case is ignored, and "  " becomes empty and counts as no change. A null message
    // skips the text check.
    struct Case {
        const char* from;
        std::string to;
        R want;
        const char* message;
    } const cases[] = {
        {"one", "two ", R::Duplicate, "指定されたファイル名は既に存在します  "},
        {"one", " one ", R::Unchanged, ""},
        {"one", "  ", R::Unchanged, ""},
        {"one", "a:b", R::Forbidden, nullptr},
        {"open", "x", R::IsCurrent, "現在開いているファイルの名前は変更できません  "},
    };
    // These cases are all refusals, so "one" is still there for the next case, and FilesChanged
    // must still be false after the loop.
    for (const Case& c : cases) {
        EXPECT_EQ(files.Rename(files.IndexOf(c.from), c.to), c.want) << c.from << " -> " << c.to;
        if (c.message) {
            EXPECT_EQ(RenameResultMessage(c.want), Sjis(c.message)) << c.from << " -> " << c.to;
        }
    }
    EXPECT_FALSE(files.FilesChanged);
    int row = -1;
    // The new title is cut to 100 bytes before the file is renamed. The row reported back is where
    // the entry now stands, since a new title can move it in the sorted list.
    EXPECT_EQ(files.Rename(files.IndexOf("one"), std::string(120, 'z'), &row), R::Renamed);
    EXPECT_TRUE(fs::exists(layout / (std::string(100, 'z') + ".gpl")));
    EXPECT_EQ(files.Entries()[std::size_t(row)].title, std::string(100, 'z'));
    EXPECT_TRUE(files.FilesChanged);
    // A file on disk that the list does not show is never replaced.
    tmp.WriteFile("data/Layout/hidden.gpl", "not a layout");
    // hidden.gpl lacks the signature, so even a fresh listing would leave it out; the refusal has
    // to come from looking at the disk.
    EXPECT_EQ(files.Rename(files.IndexOf("Two"), "hidden"), R::Duplicate);
    EXPECT_TRUE(fs::exists(layout / "Two.gpl"));

    using D = TPrintDataFiles::DeleteResult;
    EXPECT_FALSE(files.CanChange(files.IndexOf("open")));
    EXPECT_EQ(files.Delete(files.IndexOf("open")), D::IsCurrent);
    EXPECT_EQ(DeleteResultMessage(D::IsCurrent), Sjis("現在開いているファイルは削除できません  "));
    EXPECT_EQ(files.Delete(files.IndexOf("Two")), D::Deleted);
    EXPECT_FALSE(fs::exists(layout / "Two.gpl"));
    // A file gone behind the list's back: the message, and the list shows the disk.
    fs::remove(layout / "open.gpl");
    // With the title still set, Delete() would answer IsCurrent and never reach the missing file.
    files.CurrentTitle.clear();
    EXPECT_EQ(files.Delete(files.IndexOf("open")), D::Failed);
    EXPECT_EQ(files.IndexOf("open"), -1);
}

// Sorted by title, "other" is row 0 and "wide" is row 1; the row numbers below rest on that.
TEST_F(PrintDataFolder, OpenDialogShowsThumbnailsAndDeletes) {
    Write("wide.gpl", PrintDataKind::Layout, Jpeg(400, 200));
    Write("other.gpl", PrintDataKind::Layout, Jpeg(100, 300));
    TPrintDataOpenDialog dialog;
    dialog.SetFileKind(0);
    // Selects the row and also marks it as the open file, which is why the delete button is
    // disabled until another row is chosen.
    dialog.SetCurrentTitle("wide");
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("開く"));
    EXPECT_EQ(dialog.GetTitle(), "wide");
    ASSERT_FALSE(dialog.PreviewImage().isNull());
    const QRect box1 = dialog.PreviewBox();
    // The box keeps the picture's proportions: 400 x 200 gives exactly two to one.
    EXPECT_EQ(box1.width(), 2 * box1.height());
    EXPECT_FALSE(dialog.findChild<QPushButton*>("btnDelete")->isEnabled());
    dialog.SelectIndex(0);  // other
    // At 100 x 300 a rounding of one pixel in the width is worth three in the height, hence the
    // tolerance of 3.
    EXPECT_NEAR(dialog.PreviewBox().height(), 3 * dialog.PreviewBox().width(), 3);
    // 0.9 of the panel's client height.
    EXPECT_NEAR(dialog.PreviewBox().height(), 0.9 * dialog.findChild<QWidget*>("pnlPreview")->contentsRect().height(), 1);
    EXPECT_TRUE(dialog.findChild<QPushButton*>("btnDelete")->isEnabled());
    box.QueueAnswer(IDYES);
    dialog.DeleteSelected();
    EXPECT_TRUE(box.TextIs(0, "選択中のファイルを削除します  \r\nよろしいですか？"));
    // The second button, No, is the default, so a stray Enter deletes nothing.
    EXPECT_TRUE(box.FlagsAre(0, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2));
    EXPECT_EQ(dialog.List()->topLevelItemCount(), 1);
    EXPECT_TRUE(dialog.FilesChanged());
    // A file removed behind the dialog's back is reported when chosen and dropped.
    fs::remove(layout / "wide.gpl");
    box.QueueAnswer(IDOK);
    // Clearing first makes the next line a real change of selection, even if the remaining row was
    // already selected after the deletion.
    dialog.List()->clearSelection();
    dialog.SelectIndex(0);
    EXPECT_TRUE(box.TextIs(1, "ファイルが見つかりません  "));
    EXPECT_EQ(dialog.List()->topLevelItemCount(), 0);
    EXPECT_EQ(dialog.GetTitle(), "");
}

// A thumbnail claiming more pixels than the program takes is not shown; the next one is.
TEST_F(PrintDataFolder, OpenDialogLeavesOutAThumbnailAboveTheSizeLimit) {
    std::ifstream in(ReproFile("picture-jpeg-60000x60000.jpg"), std::ios::binary);
    Write("a.gpl", PrintDataKind::Layout, std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    Write("b.gpl", PrintDataKind::Layout, Jpeg(40, 20));
    TPrintDataOpenDialog dialog;
    dialog.SetFileKind(0);
    dialog.SetCurrentTitle("a");
    // The entry stays selected, but it has neither an image nor a box to draw it in.
    EXPECT_TRUE(dialog.PreviewImage().isNull());
    EXPECT_TRUE(dialog.PreviewBox().isEmpty());
    dialog.SelectIndex(1);
    // The image keeps its own size; fitting it to the panel concerns only PreviewBox().
    EXPECT_EQ(dialog.PreviewImage().size(), QSize(40, 20));
    // The oversized thumbnail is passed over silently, without a message.
    EXPECT_EQ(box.Count(), 0u);
}

TEST_F(PrintDataFolder, SaveDialogChecksTheTitle) {
    Write("Report.gpl");
    TPrintDataSaveDialog dialog;
    dialog.SetFileKind(0);
    dialog.SetCurrentTitle("Report");
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("名前を付けて保存"));
    EXPECT_EQ(dialog.TitleEdit()->text(), QStringLiteral("Report"));
    // Saving under the open title asks first.
    box.QueueAnswer(IDNO);
    dialog.accept();
    EXPECT_TRUE(box.TextIs(0, "同名のファイルが存在します．上書きしますか？  "));
    // After No the dialog must not count as accepted, so the user can type another title.
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    dialog.TitleEdit()->setText(QStringLiteral("  "));
    dialog.accept();  // refused without a message
    // Still only the overwrite question: a blank title is refused silently.
    EXPECT_EQ(box.Count(), 1u);
    dialog.TitleEdit()->setText(QStringLiteral("a?b"));
    box.QueueAnswer(IDOK);
    dialog.accept();
    EXPECT_EQ(box.TextUtf8(1), "ファイル名には次の文字は使えません\r\n   \\ / : ; * ? \" < > | ");
    // Trimmed and compared without case, this is Report.gpl again, so the overwrite question comes
    // back. The title handed out is the trimmed one in the case typed, "report".
    dialog.TitleEdit()->setText(QStringLiteral(" report "));
    box.QueueAnswer(IDYES);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.GetTitle(), "report");
}

TEST(PrintMenu, CaptionsOfTheFourKinds) {
    struct Case {
        int kind;
        const char* caption;
        const char* choice;
    } const cases[] = {
        {0, "宛名印刷　メニュー", "新規に宛名面を作成する"},
        {1, "ラベル印刷　メニュー", "新規にラベルを作成する"},
        {2, "名刺印刷　メニュー", "新規に名刺を作成する"},
        {3, "文面印刷　メニュー", "新規に文面を作成する"},
    };
    for (const Case& c : cases) {
        TPrintMenuDialog menu;
        menu.SetKind(std::uint8_t(c.kind));
        EXPECT_EQ(menu.windowTitle(), QString::fromUtf8(c.caption));
        EXPECT_EQ(menu.findChild<QRadioButton*>("rbNew")->text(), QString::fromUtf8(c.choice));
        // The four kinds share one help page.
        EXPECT_EQ(menu.property("helpContext").toInt(), 75);
    }
    TPrintMenuDialog menu;
    EXPECT_TRUE(menu.GetShowMenu());
    menu.SetChoice(1);
    EXPECT_EQ(menu.GetChoice(), 1);
    // On a fresh dialog choice 1 leaves the continue button disabled; choice 2 both selects and
    // enables it.
    EXPECT_FALSE(menu.findChild<QRadioButton*>("rbContinue")->isEnabled());
    menu.SetChoice(2);
    EXPECT_EQ(menu.GetChoice(), 2);
    EXPECT_TRUE(menu.findChild<QRadioButton*>("rbContinue")->isEnabled());
}

}  // namespace

namespace {

TEST_F(PrintDataFolder, CaptionEditsRenameOrComeBack) {
    Write("first.gpl");
    Write("second.gpl");
    TPrintDataOpenDialog dialog;
    dialog.SetFileKind(0);
    QTreeWidget* list = dialog.List();
    // Setting an item's text makes the tree signal a changed item, as a finished caption edit
    // does. Running the event loop lets any work the dialog has put off finish before the checks.
    auto edit = [&](int row, const QString& text) {
        list->topLevelItem(row)->setText(0, text);  // what the caption editor writes when it ends
        QApplication::processEvents();
    };
    box.QueueAnswer(IDOK);
    edit(0, QStringLiteral("bad|name"));
    EXPECT_EQ(box.TextUtf8(0), "ファイル名には次の文字は使えません\r\n   \\ / : ; * ? \" < > | ");
    EXPECT_EQ(list->topLevelItem(0)->text(0), QStringLiteral("first"));
    // A character no file name here can keep is refused the same way.
    box.QueueAnswer(IDOK);
    // The emoji has no CP932 code, so the title could not be stored; the second message and the
    // untouched first.gpl show the refusal.
    edit(0, QStringLiteral("名前\U0001F600"));
    EXPECT_EQ(box.Count(), 2u);
    EXPECT_TRUE(fs::exists(layout / "first.gpl"));
    // The blanks around the name are dropped before the file is renamed.
    edit(0, QStringLiteral("  最初  "));
    EXPECT_TRUE(fs::exists(layout / "最初.gpl"));
    EXPECT_FALSE(fs::exists(layout / "first.gpl"));
    EXPECT_TRUE(dialog.FilesChanged());
    // The new title sorts after "second", so the entry has left row 0; the selection has to follow
    // the entry, not the row number.
    EXPECT_EQ(dialog.GetTitle(), Sjis("最初"));
    // Delete key on the list asks first; No keeps the file.
    box.QueueAnswer(IDNO);
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    // sendEvent() runs the handler before it returns and does not take the event over, so a local
    // event will do.
    QApplication::sendEvent(list, &del);
    EXPECT_TRUE(fs::exists(layout / "最初.gpl"));
}

}  // namespace
