/*
 * Checks how picture files get into a layout: placed at their natural size, put in place of the
 * current picture, dropped on the paper panel, or sent by the image tool. The first tests call the
 * document functions directly on a hand-set postcard; the window tests go through a real editor
 * form, with a scripted tool installed for the length of a test. Picture files are made on the
 * spot with a chosen pixel size and density, since the density decides the size on paper. Beyond
 * the rectangles, the tests follow the selection, z-order, undo history and Modified flag, which
 * have to change together or not at all.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QToolButton>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QUrl>

#include "printdialogs/BackImageDialog.h"
#include "printmodel/DrawRect.h"
#include "editors/testing/EditorDoubles.h"
#include "printmodel/IllustRect.h"
#include "editors/ImageToolBridge.h"
#include "editors/LayoutForm.h"
#include "editors/PictureCommands.h"
#include "editors/document/PrintDocument.h"
#include "platform/testing/ScriptedMessageBox.h"
#include "app/settings/Settings.h"
#include "platform/text/SjisLiteral.h"
#include "platform/testing/TempDir.h"
#include "tests/support/ReproFiles.h"

namespace {

using namespace qv;
namespace fs = std::filesystem;

// A picture file of w x h pixels: a JPEG with its JFIF density, or a bitmap stating ppm pixels
// per metre.
fs::path Jpeg(const TempDir& dir, const std::string& name, int w, int h, int dpi) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(200, 40, 40));
    // Qt stores the density per metre, so dpi is divided by 0.0254 and rounded: 96 dpi gives
    // 3779.5, stored as 3780.
    image.setDotsPerMeterX(int(dpi / 0.0254 + 0.5));
    image.setDotsPerMeterY(int(dpi / 0.0254 + 0.5));
    const fs::path file = dir.path() / name;
    EXPECT_TRUE(image.save(QString::fromStdString(file.string()), "JPG"));
    return file;
}

fs::path Bitmap(const TempDir& dir, const std::string& name, int w, int h, std::int32_t ppm) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(10, 120, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    // Overwrites the horizontal pixels-per-metre field of the BMP header, which begins at byte 38
    // and is little-endian; 3780 becomes C4 0E 00 00. Patching the saved bytes lets a test state a
    // density of 0 as well.
    for (int i = 0; i < 4; ++i) bytes[38 + i] = char((ppm >> (8 * i)) & 0xFF);
    return dir.WriteFile(name, std::string_view(bytes.constData(), std::size_t(bytes.size())));
}

// A postcard whose printable area is the whole paper of 378 x 559 units, shown at zoom 1.
void PicturePostcard(PrintDocument& doc, TRect area = {0, 0, 378, 559}) {
    doc.PaperPixelWidth = 378;
    doc.PaperPixelHeight = 559;
    doc.PrintableRect = area;
    doc.Zoom = 1.0;
    doc.LayoutReady = true;
}

TEST(AddIllustFile, NaturalSizeShrunkToTheAreaAtItsTopLeft) {
    TempDir dir;
    struct Case {
        const char* what;
        fs::path file;
        TRect area;
        TRect expected;
    };
    // Natural size is pixels x 96 / dpi. The first picture would be 1333 x 667 and shrinks to the
    // width of 378, so its height becomes 189. With no density 72 dpi is assumed: 96 x 96 / 72 =
    // 128. One pixel at 300 dpi comes to 0.32 and is kept at 1. A left edge of -5 moves to 0. The
    // tall picture is cut to the area's height of 519, so its width is 51.9, rounded to 52, and
    // its right edge 72.
    const Case cases[] = {
        {"1000 x 500 at 72 dpi", Jpeg(dir, "a.jpg", 1000, 500, 72), {0, 0, 378, 559}, {0, 0, 378, 189}},
        {"3780 ppm is 96 dpi", Bitmap(dir, "b.bmp", 100, 50, 3780), {0, 0, 378, 559}, {0, 0, 100, 50}},
        {"0 ppm is 72 dpi", Bitmap(dir, "c.bmp", 96, 48, 0), {0, 0, 378, 559}, {0, 0, 128, 64}},
        {"a pixel at 300 dpi keeps a size", Jpeg(dir, "d.JPEG", 1, 1, 300), {0, 0, 378, 559}, {0, 0, 1, 1}},
        {"the area's corner, kept on the paper", Jpeg(dir, "e.jpg", 96, 96, 96), {-5, 30, 378, 559}, {0, 30, 96, 126}},
        {"taller than the area", Jpeg(dir, "f.jpg", 100, 1000, 96), {20, 20, 358, 539}, {20, 20, 72, 539}},
    };
    for (const Case& c : cases) {
        PrintDocument doc(EditorKind::Address);
        PicturePostcard(doc, c.area);
        const PictureOutcome out = ReceiveToolPicture(doc, c.file, {});
        ASSERT_TRUE(out.changed) << c.what;
        ASSERT_EQ(doc.IllustList.size(), 1u) << c.what;
        EXPECT_EQ(doc.IllustList[0]->GetLayoutRect(), c.expected) << c.what;
        EXPECT_EQ(doc.ZOrderList.front(), doc.IllustList[0].get()) << c.what;
        // The outcome's chooserIndex is a position in ViewRectList, where the new picture is
        // listed under a numbered caption.
        EXPECT_EQ(doc.ViewRectList.at(out.chooserIndex).caption, text::Sjis("イラスト1")) << c.what;
        EXPECT_EQ(doc.SelectionIndex, 0) << c.what;
        EXPECT_TRUE(doc.Modified) << c.what;
    }
}

TEST(AddIllustFile, SnapsToTheGridByTruncationAndGoesInFront) {
    TempDir dir;
    PrintDocument doc(EditorKind::Address);
    PicturePostcard(doc);
    doc.Zoom = 0.5;
    // AddIllustFile is called without ReceiveToolPicture around it, so the test opens the undo
    // group itself.
    doc.UndoGroup = std::make_unique<TUndoDatas>(ukAdd);
    // The position is in layout units and the grid of 15 in screen units: at zoom 0.5, (70, 124)
    // is screen (35, 62), and the 96 units of width show as 48.
    ASSERT_TRUE(AddIllustFile(doc, Jpeg(dir, "a.jpg", 96, 96, 96), {70, 124}, true, {15}));
    // Screen (35, 62) snaps to (30, 60); the size stays.
    const TRect s = doc.IllustList[0]->GetScreenRect();
    EXPECT_EQ(s.Left, 30);
    EXPECT_EQ(s.Top, 60);
    EXPECT_EQ(s.Width(), 48);
    ASSERT_TRUE(AddIllustFile(doc, Jpeg(dir, "b.jpg", 96, 96, 96), {0, 0}, true, {}));
    // Lists grow at the back but the z-order starts at the front, so the second picture is last in
    // IllustList and first in ZOrderList.
    EXPECT_EQ(doc.ZOrderList.front(), doc.IllustList[1].get());
    EXPECT_EQ(doc.ViewRectList.back().caption, text::Sjis("イラスト2"));
}

TEST(ReceiveToolPicture, ReplacesTheCurrentPictureKeepingItsRect) {
    // Held for the whole test, so the undo states are written and read back under the same layout
    // globals.
    ScopedLayoutGlobals version{PrintFileVersion, 0};
    TempDir dir;
    PrintDocument doc(EditorKind::Address);
    PicturePostcard(doc);
    // With no current picture this call adds one and selects it, which is what makes the second
    // call a replacement.
    ASSERT_TRUE(ReceiveToolPicture(doc, Jpeg(dir, "old.jpg", 40, 20, 96), {}).changed);
    TIllustRect& picture = *doc.IllustList[0];
    // A rectangle unlike the natural size of either picture (40 x 20 and 7 x 9), so a replacement
    // that resized it would show.
    picture.SetLayoutRect({50, 60, 150, 110});
    const PictureOutcome out = ReceiveToolPicture(doc, Bitmap(dir, "new.bmp", 7, 9, 3780), {});
    ASSERT_TRUE(out.changed);
    ASSERT_EQ(doc.IllustList.size(), 1u);
    EXPECT_EQ(picture.GetLayoutRect(), (TRect{50, 60, 150, 110}));
    EXPECT_EQ(picture.GetBitmap().width, 7);
    EXPECT_EQ(picture.Resolution, 96);

    // One action of kind change whose one item holds the old picture as state 0 and the new as 1.
    ASSERT_EQ(doc.UndoHistory.GetCount(), 2);
    TUndoDatas& action = *doc.UndoHistory.GetItem(0);
    EXPECT_EQ(action.Kind(), ukChange);
    ASSERT_EQ(action.GetCount(), 1);
    // A cast to a reference throws if the item has another type, so the test fails here instead of
    // reading a wrong object.
    auto& item = dynamic_cast<TDrawRectUndoData&>(*action.GetItem(0));
    EXPECT_EQ(item.ListIndex(), 0);
    EXPECT_EQ(item.ListIndex2(), 0);
    for (int state : {0, 1}) {
        TIllustRect back;
        TStream& stream = item.GetStream(state);
        // The stream may stand anywhere after its last use, so it is rewound before the picture is
        // loaded.
        stream.SetPosition(0);
        back.LoadFromStream(stream);
        EXPECT_EQ(back.GetBitmap().width, state == 0 ? 40 : 7) << state;
    }
    // State 0 is the selection before the change and state 1 the one after it.
    EXPECT_EQ(action.GetSelCount(0), 1);
    EXPECT_EQ(action.GetFocus(1), 0);
}

TEST(ReceiveToolPicture, NoPictureChangesNothingButTheSelection) {
    TempDir dir;
    PrintDocument doc(EditorKind::Address);
    PicturePostcard(doc);
    const fs::path bad = dir.WriteFile("damaged.jpg", "\xFF\xD8not a picture");
    // Four refusals share one document, so anything left by one would still be seen in the next
    // round: a JPEG start marker followed by text, a file that does not exist, a .png, and a
    // relative path.
    for (const fs::path& file : {bad, dir.path() / "missing.jpg", dir.WriteFile("a.png", "x"), fs::path("rel.jpg")}) {
        const PictureOutcome out = ReceiveToolPicture(doc, file, {});
        EXPECT_FALSE(out.changed) << file;
        EXPECT_TRUE(doc.IllustList.empty());
        EXPECT_EQ(doc.UndoHistory.GetCount(), 0);
        // An undo group opened for the attempt must not stay behind, or a later action could end
        // up in it.
        EXPECT_FALSE(doc.UndoGroup);
        EXPECT_FALSE(doc.Modified);
    }
}

// ---- through the window ----

struct PictureWindow : ::testing::Test {
    PictureWindow() {
        ResetGlobals();
        SetDataPath(folder.path().string());
        G().gUserPath = folder.path().string() + "/";
        G().gExePath = folder.path().string() + "/";
        InstallImageTool(&tool);
    }
    ~PictureWindow() override {
        InstallImageTool(nullptr);
        ResetGlobals();
    }
    EditorServices Services() {
        EditorServices s;
        s.dialogs = &dialogs;
        s.settingsFile = folder.path() / "Quvarn215.ini";
        s.workArea = [] { return QRect(0, 0, 1280, 1024); };
        s.hasPrinter = [] { return false; };
        return s;
    }
    // A drag from the file manager, entered and dropped at point of the paper panel.
    static void DropOn(QWidget* panel, const std::vector<fs::path>& files, QPoint point) {
        QMimeData data;
        QList<QUrl> urls;
        for (const fs::path& f : files) urls << QUrl::fromLocalFile(QString::fromStdString(f.string()));
        data.setUrls(urls);
        QDragEnterEvent enter(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(panel, &enter);
        QDropEvent drop(QPointF(point), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(panel, &drop);
    }

    // Declared first and so destroyed last: the files outlast the boxes, dialogs and tool below.
    TempDir folder;
    ScriptedMessageBox boxes;
    ScriptedEditorDialogs dialogs;
    ScriptedImageTool tool;
};

TEST_F(PictureWindow, DroppedFilesCascadeAndMakeOneAction) {
    TLayoutForm form(Services());
    PrintDocument& doc = form.Document();
    PicturePostcard(doc);
    auto* card = form.findChild<QWidget*>("pnlCard");
    ASSERT_TRUE(card);
    const std::vector<fs::path> files = {Jpeg(folder, "1.jpg", 48, 48, 96), Jpeg(folder, "2.jpg", 48, 48, 96),
                                         Bitmap(folder, "3.bmp", 24, 24, 3780)};
    DropOn(card, files, {40, 30});
    ASSERT_EQ(doc.IllustList.size(), 3u);
    // The first picture lands on the drop point and each following one 10 units further right and
    // down: (40, 30), (50, 40), (60, 50). At zoom 1 a panel point is also a layout point, and 48
    // pixels at 96 dpi are 48 units.
    const TRect expected[] = {{40, 30, 88, 78}, {50, 40, 98, 88}, {60, 50, 84, 74}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(doc.IllustList[i]->GetLayoutRect(), expected[i]) << i;
        EXPECT_EQ(doc.Selection[i], doc.IllustList[i].get()) << i;
    }
    EXPECT_EQ(doc.SelectionIndex, 2);
    EXPECT_EQ(doc.ZOrderList.front(), doc.IllustList[2].get());
    // Three files make a single action of kind add, so one undo takes back the whole drop; its
    // state after the add has the three pictures selected.
    ASSERT_EQ(doc.UndoHistory.GetCount(), 1);
    EXPECT_EQ(doc.UndoHistory.GetItem(0)->Kind(), ukAdd);
    EXPECT_EQ(doc.UndoHistory.GetItem(0)->GetCount(), 3);
    EXPECT_EQ(doc.UndoHistory.GetItem(0)->GetSelCount(1), 3);
    auto* chooser = form.findChild<QComboBox*>("cbxViewRect");
    EXPECT_EQ(chooser->currentText(), QString::fromUtf8("イラスト3"));
    for (const char* name : {"actIllustSet", "actUndo", "actDelete"})
        EXPECT_TRUE(form.Action(name)->isEnabled()) << name;
}

TEST_F(PictureWindow, ATextFileAndAPngAddNothing) {
    TLayoutForm form(Services());
    PrintDocument& doc = form.Document();
    PicturePostcard(doc);
    DropOn(form.findChild<QWidget*>("pnlCard"), {folder.WriteFile("a.txt", "text"), folder.WriteFile("b.png", "png")}, {5, 5});
    EXPECT_TRUE(doc.IllustList.empty());
    EXPECT_TRUE(doc.Selection.empty());
    // -1 means that no object is current.
    EXPECT_EQ(doc.SelectionIndex, -1);
    EXPECT_EQ(doc.UndoHistory.GetCount(), 0);
    EXPECT_FALSE(doc.Modified);
}

TEST_F(PictureWindow, TheToolsAnswerReachesTheEditorThatAsked) {
    TLayoutForm form(Services());
    PrintDocument& doc = form.Document();
    PicturePostcard(doc);
    // The document was set up behind the window's back, so the actions have to be brought up to
    // date before one can be triggered.
    form.UpdateActions();
    ASSERT_TRUE(form.Action("actIllust")->isEnabled());
    form.Action("actIllust")->trigger();
    // Triggering the command just brings the tool forward; the picture arrives later, when the
    // tool sends a path.
    EXPECT_EQ(tool.log, (CallLog{"BringToFront"}));
    tool.Send(Jpeg(folder, "a.jpg", 96, 48, 96));
    ASSERT_EQ(doc.IllustList.size(), 1u);
    // The commands follow the new current picture without another command running first.
    for (const char* name : {"actIllustSet", "actUndo", "actDelete"})
        EXPECT_TRUE(form.Action(name)->isEnabled()) << name;
    EXPECT_TRUE(form.findChild<QToolButton*>("tbtnViewSet")->isEnabled());
    // In the preview the answer is dropped.
    doc.PreviewMetafile = std::make_unique<TMetafileEx>(10, 10);
    tool.Send(Jpeg(folder, "b.jpg", 96, 48, 96));
    EXPECT_EQ(doc.IllustList.size(), 1u);
    // The preview is left before the next check, so that the relative path is refused on its own
    // account.
    doc.PreviewMetafile.reset();
    // A path the tool should not send never arrives.
    tool.Send("relative.jpg");
    EXPECT_EQ(doc.IllustList.size(), 1u);
}

TEST_F(PictureWindow, WhileTheBackgroundDialogIsOpenItTakesTheAnswers) {
    TLayoutForm form(Services());
    PrintDocument& doc = form.Document();
    PicturePostcard(doc);
    form.UpdateActions();
    ASSERT_TRUE(form.Action("actIllust")->isEnabled());
    form.Action("actIllust")->trigger();
    {
        // The inner scope ends the dialog's life before the next Send, whose picture then goes to
        // the editor again. Attaching the dialog is what diverts the tool's answers while it
        // exists.
        TBackImageDialog dialog(&form);
        AttachImageTool(dialog);
        tool.Send(Jpeg(folder, "a.jpg", 10, 10, 96));
        EXPECT_FALSE(dialog.BackImage().Data().IsEmpty());
        EXPECT_TRUE(doc.IllustList.empty());
        dialog.done(QDialog::Rejected);
    }
    tool.Send(Jpeg(folder, "b.jpg", 10, 10, 96));
    EXPECT_EQ(doc.IllustList.size(), 1u);
    // A closed editor asks the tool to close and takes nothing more.
    form.show();
    // Queued before close(), which does not return until the questions it raises are answered.
    boxes.QueueAnswers({IDNO, IDYES});
    ASSERT_TRUE(form.close());
    EXPECT_TRUE(LogHas(tool.log, "Close"));
    // Closing emptied the document. LayoutReady is set again so that a missing layout cannot be
    // the reason the next picture is not taken.
    doc.LayoutReady = true;
    tool.Send(Jpeg(folder, "c.jpg", 10, 10, 96));
    EXPECT_TRUE(doc.IllustList.empty());
}

// The crafted pictures (tests/data/repro) claim 14 GB of pixels, or take half a minute to decode:
// the picture command, a drop and the background dialog refuse each with the message and keep
// what they had.
TEST_F(PictureWindow, PicturesAboveTheSizeLimitAreRefusedWithAMessage) {
    const fs::path repro = ReproDir();
    const std::vector<fs::path> crafted = {repro / "picture-jpeg-60000x60000.jpg", repro / "picture-jpeg-1792x54528.jpg"};
    TLayoutForm form(Services());
    PrintDocument& doc = form.Document();
    PicturePostcard(doc);
    form.UpdateActions();
    // One answer for each refusal: two files sent to the editor, the same two dropped, and one
    // sent to the dialog.
    boxes.QueueAnswers({IDOK, IDOK, IDOK, IDOK, IDOK});
    form.Action("actIllust")->trigger();
    for (const fs::path& file : crafted) tool.Send(file);
    DropOn(form.findChild<QWidget*>("pnlCard"), crafted, {5, 5});
    {
        TBackImageDialog dialog(&form);
        AttachImageTool(dialog);
        tool.Send(crafted.front());
        EXPECT_TRUE(dialog.BackImage().Data().IsEmpty());
        dialog.done(QDialog::Rejected);
    }
    ASSERT_EQ(boxes.Count(), 5u);
    for (std::size_t i = 0; i < boxes.Count(); ++i) {
        EXPECT_TRUE(boxes.TextIs(i, "画像が大きすぎます  ")) << i;
        EXPECT_TRUE(boxes.FlagsAre(i, MB_OK | MB_ICONINFORMATION)) << i;
    }
    // Four of the five refusals were aimed at this document, and none may leave a picture, an undo
    // step or the Modified flag.
    EXPECT_TRUE(doc.IllustList.empty());
    EXPECT_EQ(doc.UndoHistory.GetCount(), 0);
    EXPECT_FALSE(doc.Modified);
}

}  // namespace
