/*
 * Puts picture files on the paper as objects, or swaps the current picture's image, for the image
 * tool and for dropped files. AddIllustFile handles one file; ReceiveToolPicture and
 * DropPictureFiles open doc.UndoGroup before calling it, then close the group with Record or
 * discard it when no picture came in. Their PictureOutcome goes to ShowOutcome, which updates the
 * window. IllustList owns a new object, while the drawing order, the chooser list and the
 * selection keep plain pointers to it. Tool answers arrive later, so the window's state is checked
 * again on arrival.
 */
#include "editors/PictureCommands.h"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QWidget>

#include "app/shared/AppSubText.h"
#include "printdialogs/BackImageDialog.h"
#include "editors/EditorWindow.h"
#include "printmodel/IllustRect.h"
#include "editors/ImageToolBridge.h"
#include "outside/Feldrin/ImageToolProtocol.h"
#include "printmodel/ImageUtils.h"
#include "printmodel/OleDD.h"
#include "editors/document/PrintDocument.h"
#include "platform/QtText.h"
#include "printmodel/SenderRect.h"
#include "platform/text/SjisLiteral.h"
#include "editors/document/UndoReplay.h"
#include "platform/WaitCursor.h"

namespace qv {

namespace fs = std::filesystem;

namespace {

// Stores the selection as state 1, after the command; ReceiveToolPicture stores state 0, before
// it. The group must exist on entry and is handed to the history.
void Record(PrintDocument& doc) {
    StoreSelection(doc, *doc.UndoGroup, 1);
    doc.UndoHistory.Add(std::move(doc.UndoGroup));
    MarkModified(doc);
}

// An entry without an object is not free, so ChooserInsertAt passes over it like a fixed frame.
bool IsFreeEntry(const PrintDocument::ViewRectEntry& e) {
    return e.object && (e.object->GetKind() == dkWord || e.object->GetKind() == dkFigure || e.object->GetKind() == dkQRCode);
}

// Where the next picture's chooser entry goes: the address and label editors put it after the
// last picture (or fixed frame) entry, the design editor at the new number of pictures.
std::size_t ChooserInsertAt(const PrintDocument& doc) {
    // AddIllustFile calls this after the picture has joined IllustList, so the third picture goes
    // in at 3, or at the end of a shorter list.
    if (doc.Kind() == EditorKind::Design) return std::min(doc.IllustList.size(), doc.ViewRectList.size());
    std::size_t at = 0;
    // Stops at the first word, figure or QR code: two fixed frames, a picture and a word give 3.
    for (std::size_t i = 0; i < doc.ViewRectList.size(); ++i) {
        if (IsFreeEntry(doc.ViewRectList[i])) break;
        at = i + 1;
    }
    return at;
}

// The -1 for an unlisted object makes ShowOutcome leave the chooser alone.
int ChooserIndexOf(const PrintDocument& doc, const TDrawRect* object) {
    for (std::size_t i = 0; i < doc.ViewRectList.size(); ++i)
        if (doc.ViewRectList[i].object == object) return int(i);
    return -1;
}

// The design editor hands its sender block back to whole-block handling after a new picture.
void SenderBlockWhole(PrintDocument& doc) {
    if (doc.Kind() == EditorKind::Design && doc.SenderBlock && doc.SenderBlock->BlockMode == 0) {
        doc.SenderBlock->BlockMode = 1;
        doc.SenderChecked = false;
    }
}

// Converts to 96 units per inch: 600 pixels at 300 dpi give 192. One pixel at 300 dpi would round
// to 0, so the result is held at 1 or more.
int Natural(int pixels, int dpi) { return int(std::max<std::int64_t>(1, RoundHalfAway(pixels / double(dpi) * 96))); }

}  // namespace

bool IsPictureCandidate(const fs::path& file) { return imagetool::IsAcceptablePicturePath(file); }

// The file is loaded and checked before the document is touched, so one that yields no picture
// leaves it as it was. Opening the undo group and setting SelectionIndex are left to the callers.
bool AddIllustFile(PrintDocument& doc, const fs::path& file, TPoint pos, bool asNew, const PictureContext& context) {
    WaitCursor wait;
    int dpi = 72;
    const std::unique_ptr<TGraphic> graphic = IsPictureCandidate(file) ? LoadChosenPicture(file, dpi, doc.MessageOwner) : nullptr;
    if (!graphic || graphic->bitmap.IsEmpty()) return false;
    // Natural divides by the resolution, so it must not be 0.
    if (dpi <= 0) dpi = 72;
    if (asNew) {
        auto picture = std::make_unique<TIllustRect>();
        // The size is read before the graphic is moved into the object.
        int w = Natural(graphic->bitmap.width, dpi);
        int h = Natural(graphic->bitmap.height, dpi);
        picture->SetGraphic(std::move(*graphic));
        picture->Resolution = dpi;
        // The room is the printable area cut to the paper, and the smaller ratio makes both sides
        // fit: 1920 x 1080 in 960 x 700 has ratios 0.5 and about 0.65 and becomes 960 x 540.
        // Smaller pictures are not enlarged, and pos plays no part in the fit.
        const double aw = std::min(doc.PrintableRect.Right, doc.PaperPixelWidth) - std::max(doc.PrintableRect.Left, 0);
        const double ah = std::min(doc.PrintableRect.Bottom, doc.PaperPixelHeight) - std::max(doc.PrintableRect.Top, 0);
        const double k = std::min(aw / w, ah / h);
        if (aw > 0 && ah > 0 && k < 1) {
            w = int(std::max<std::int64_t>(1, RoundHalfAway(w * k)));
            h = int(std::max<std::int64_t>(1, RoundHalfAway(h * k)));
        }
        picture->SetLayoutRect({pos.X, pos.Y, pos.X + w, pos.Y + h});
        // Set before snapping, because the grid step counts in screen pixels. A zoom of 0, as a
        // paper change sets it, is taken as 1.
        picture->SetZoom(doc.Zoom > 0 ? doc.Zoom : 1.0);
        if (context.snapStep > 0) {
            const TRect s = picture->GetScreenRect();
            // The division drops the remainder, so with a step of 25 a left edge at 60 goes to 50.
            // Only the corner snaps; the size is kept.
            const int left = s.Left / context.snapStep * context.snapStep;
            const int top = s.Top / context.snapStep * context.snapStep;
            picture->SetScreenRect({left, top, left + s.Width(), top + s.Height()});
        }
        // Taken before the move empties the owning pointer.
        TIllustRect* object = picture.get();
        doc.IllustList.push_back(std::move(picture));
        doc.ZOrderList.insert(doc.ZOrderList.begin(), object);
        const std::size_t at = ChooserInsertAt(doc);
        doc.ViewRectList.insert(doc.ViewRectList.begin() + std::ptrdiff_t(at),
                                {text::Sjis("イラスト") + std::to_string(doc.IllustList.size()), object});
        doc.Selection.push_back(object);
        // Recorded at drawing position 0 and the last place in IllustList, with state 1 only,
        // since a new picture has no earlier state.
        if (doc.UndoGroup) doc.UndoGroup->AddDrawRect(*object, 0, int(doc.IllustList.size()) - 1, 1);
    } else {
        // Swapping the image needs a current object that is a picture; pos and context are not
        // used.
        if (doc.SelectionIndex < 0 || std::size_t(doc.SelectionIndex) >= doc.Selection.size()) return false;
        auto* current = dynamic_cast<TIllustRect*>(doc.Selection[std::size_t(doc.SelectionIndex)]);
        if (!current) return false;
        current->SetGraphic(std::move(*graphic));
        current->Resolution = dpi;
        // Object 0 is the picture that ReceiveToolPicture put into the group with its old state.
        if (doc.UndoGroup) doc.UndoGroup->SetObjectState(0, *current, 1);
    }
    doc.Modified = true;
    return true;
}

PictureOutcome ReceiveToolPicture(PrintDocument& doc, const fs::path& picture, const PictureContext& context) {
    TIllustRect* current = nullptr;
    if (doc.SelectionIndex >= 0 && std::size_t(doc.SelectionIndex) < doc.Selection.size())
        current = dynamic_cast<TIllustRect*>(doc.Selection[std::size_t(doc.SelectionIndex)]);
    // A current object of another kind counts as no current picture, so the answer becomes a new
    // one.
    const bool asNew = current == nullptr;
    if (asNew) {
        // Emptied so that the new picture is the only selected object, on which index 0 and
        // Selection.front() below rely.
        doc.Selection.clear();
        doc.SelectionIndex = -1;
        doc.UndoGroup = std::make_unique<TUndoDatas>(ukAdd);
    } else {
        doc.UndoGroup = std::make_unique<TUndoDatas>(ukChange);
        // The old image and selection must be stored before AddIllustFile replaces the image.
        doc.UndoGroup->AddDrawRect(*current, ZIndexOf(doc, current), FreeListIndex(doc, current), 0);
        StoreSelection(doc, *doc.UndoGroup, 0);
    }
    const TPoint pos{std::max(doc.PrintableRect.Left, 0), std::max(doc.PrintableRect.Top, 0)};
    if (!AddIllustFile(doc, picture, pos, asNew, context)) {
        doc.UndoGroup.reset();
        return {};
    }
    PictureOutcome outcome{true, -1};
    if (asNew) {
        doc.SelectionIndex = 0;
        outcome.chooserIndex = ChooserIndexOf(doc, doc.Selection.front());
        SenderBlockWhole(doc);
        if (doc.Hooks.updateObjectActions) doc.Hooks.updateObjectActions(doc);
    }
    Record(doc);
    return outcome;
}

PictureOutcome DropPictureFiles(PrintDocument& doc, const std::vector<fs::path>& files, QPoint clientPoint,
                                const PictureContext& context) {
    // Emptied so that Selection ends up with just the pictures made here. One group takes them
    // all, so they are undone together.
    doc.Selection.clear();
    doc.SelectionIndex = -1;
    doc.UndoGroup = std::make_unique<TUndoDatas>(ukAdd);
    const double zoom = doc.Zoom > 0 ? doc.Zoom : 1.0;
    // Turns screen pixels into layout units: 200 at zoom 0.5 is 400.
    const int x = int(RoundHalfAway(clientPoint.x() / zoom));
    const int y = int(RoundHalfAway(clientPoint.y() / zoom));
    int made = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
        // The step follows the file's place in the drop, not the number made: if the second of
        // three fails, the others are offset by 0 and 20.
        const int step = 10 * int(i);
        if (AddIllustFile(doc, files[i], {x + step, y + step}, true, context)) ++made;
    }
    // The last picture made becomes the current one; with none made this is -1, no current object.
    doc.SelectionIndex = made - 1;
    PictureOutcome outcome;
    // With no picture made, the chooser goes to the entry just ahead of where the next picture
    // would go. In the address and label editors that is -1 when there is no such entry.
    if (made > 0)
        outcome.chooserIndex = ChooserIndexOf(doc, doc.Selection.back());
    else if (doc.Kind() == EditorKind::Design)
        outcome.chooserIndex = int(std::min(doc.IllustList.size(), doc.ViewRectList.size() - 1));
    else
        outcome.chooserIndex = int(ChooserInsertAt(doc)) - 1;
    SenderBlockWhole(doc);
    if (doc.Hooks.updateObjectActions) doc.Hooks.updateObjectActions(doc);
    // The empty group is discarded, so a drop without pictures adds no undo step.
    if (made == 0) {
        doc.UndoGroup.reset();
        return outcome;
    }
    outcome.changed = true;
    Record(doc);
    return outcome;
}

int WindowSnapStep(const TEditorWindow& window) {
    // A missing action counts as unchecked, and the first checked size gives the step.
    const QAction* adjust = window.Action("actAdjustGrid");
    if (!adjust || !adjust->isChecked()) return 0;
    // The grid pitches of the small, normal and big grid, in screen pixels.
    constexpr struct {
        const char* action;
        int pitch;
    } kPitches[] = {{"actGridSmall", 15}, {"actGridNomal", 25}, {"actGridBig", 35}};
    for (const auto& p : kPitches)
        if (const QAction* a = window.Action(p.action); a && a->isChecked()) return p.pitch;
    return 0;
}

namespace {

// Ends the editor's share in the tool when the window goes: the wait stops, later answers are
// dropped and the tool is asked to close.
class PictureWindowWatch : public QObject {
public:
    PictureWindowWatch(TEditorWindow& window, ImageToolRequest& request)
        : QObject(&window), window_(window), request_(request) {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        // A spontaneous hide comes from the window system, as on minimizing, and must not end the
        // wait; only a hide by the program counts.
        if (watched == &window_ && e->type() == QEvent::Hide && !e->spontaneous()) {
            request_.Stop();
            ProgramImageToolAnswers().Forget(&window_);
            ProgramImageTool().Close();
        }
        return QObject::eventFilter(watched, e);
    }

private:
    TEditorWindow& window_;
    ImageToolRequest& request_;
};

void ShowOutcome(TEditorWindow& window, const PictureOutcome& outcome) {
    if (auto* chooser = window.findChild<QComboBox*>("cbxViewRect"); chooser && outcome.chooserIndex >= 0) {
        const PrintDocument& doc = window.Document();
        // A new picture makes the list longer than the chooser, which is then refilled with its
        // signals blocked, so no slot sees it half filled. The blocker ends before
        // setCurrentIndex, so a change of entry is still signalled.
        if (chooser->count() != int(doc.ViewRectList.size())) {
            const QSignalBlocker block(chooser);
            chooser->clear();
            for (const auto& entry : doc.ViewRectList) chooser->addItem(FromCp932(entry.caption));
        }
        chooser->setCurrentIndex(outcome.chooserIndex);
    }
    if (outcome.changed) {
        // Matches SenderBlockWhole, which has turned off the separate handling of the sender
        // block.
        if (window.Document().Kind() == EditorKind::Design)
            if (QAction* layout = window.Action("actSenderLayout")) layout->setChecked(false);
        window.setWindowTitle(FromCp932(window.Document().Caption));
        if (auto* card = window.findChild<QWidget*>("pnlCard")) card->update();
        // The picture arrives outside any command: the settings button, undo and the rest follow
        // the new current object here.
        window.UpdateActions();
    }
}

}  // namespace

void InstallPictureCommands(TEditorWindow& window) {
    auto* request = new ImageToolRequest(&window, ProgramImageTool());
    request->setObjectName("ImageToolRequest");
    TEditorWindow* w = &window;
    // Waiting is part of what illust.enabled answers, so the actions are refreshed when it
    // changes.
    request->OnWaitingChanged = [w](bool) { w->UpdateActions(); };
    new PictureWindowWatch(window, *request);

    TEditorWindow::EditorCommand illust;
    illust.run = [w, request] {
        if (!w->Document().LayoutReady || request->Waiting()) return;
        // The receiver runs when the tool answers, so it tests the window again and reads the snap
        // step at that moment. PictureWindowWatch removes it when the window is hidden.
        ProgramImageToolAnswers().SetEditor(w, [w](const fs::path& picture) {
            PrintDocument& doc = w->Document();
            // A modal dialog (the background dialog takes pictures itself) or the preview: ignored.
            if (!w->isEnabled() || QApplication::activeModalWidget() || !doc.LayoutReady) return;
            if (doc.Kind() != EditorKind::Design && doc.PreviewMetafile) return;
            ShowOutcome(*w, ReceiveToolPicture(doc, picture, {WindowSnapStep(*w)}));
        });
        request->Run();
    };
    illust.enabled = [w, request] { return w->Document().LayoutReady && !request->Waiting(); };
    window.SetCommand("actIllust", std::move(illust));

    if (auto* card = window.findChild<QWidget*>("pnlCard")) {
        auto* drop = new TFileDD(card);
        // Made for the card but owned by the window.
        drop->setParent(&window);
        drop->setObjectName("FileDrop");
        drop->OnDropFiles = [w, card](TFileDD*, const std::vector<fs::path>& files, Qt::KeyboardModifiers, QPoint screen,
                                      Qt::DropAction&) {
            PrintDocument& doc = w->Document();
            if (!doc.LayoutReady || (doc.Kind() != EditorKind::Design && doc.PreviewMetafile)) return;
            // DropPictureFiles expects a point on the paper panel, so the screen position is
            // mapped first.
            const PictureOutcome outcome = DropPictureFiles(doc, files, card->mapFromGlobal(screen), {WindowSnapStep(*w)});
            if (outcome.changed && doc.Kind() == EditorKind::Design) {
                w->raise();
                w->activateWindow();
            }
            ShowOutcome(*w, outcome);
        };
    }
}

void AttachImageTool(TBackImageDialog& dialog) {
    auto* request = new ImageToolRequest(&dialog, ProgramImageTool());
    request->setObjectName("ImageToolRequest");
    TBackImageDialog* d = &dialog;
    request->OnWaitingChanged = [d](bool waiting) { d->SetPictureWaiting(waiting); };
    dialog.OnSelectPicture = [request] { request->Run(); };
    ProgramImageToolAnswers().SetDialog(d, [d](const fs::path& picture) { d->TakePicture(picture); });
    // Qt sends finished for accept and reject alike, so the receiver holding the dialog's pointer
    // is removed either way. Unlike PictureWindowWatch, this does not ask the tool to close.
    QObject::connect(d, &QDialog::finished, d, [d, request] {
        request->Stop();
        ProgramImageToolAnswers().Forget(d);
    });
}

}  // namespace qv
