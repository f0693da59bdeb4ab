// The object commands' recording, the free objects (texts, figures, QR codes), the display settings
// and natural size, and the window's hook-up; the fixed frames' commands are in FrameCommands.cpp.
#include "editors/ObjectCommands.h"

#include <algorithm>
#include <array>

#include <QAction>
#include <QComboBox>

#include "app/shared/AppSubText.h"
#include "platform/text/Cp932.h"
#include "platform/text/Cp932Wide.h"
#include "editors/EditorActions.h"
#include "editors/EditorCanvas.h"
#include "editors/EditorWindow.h"
#include "platform/QtText.h"
#include "platform/text/SjisLiteral.h"
#include "editors/document/UndoReplay.h"

namespace qv {

namespace {

// The place of a kind in the frame-choice list: fixed frames, pictures, texts, figures, QR codes,
// the sender block.
int ViewRank(const TDrawRect* object) {
    // An entry without an object ranks below every kind, so InsertViewEntry never puts a new
    // object in front of it.
    if (!object) return -1;
    switch (object->GetKind() & 0x7F) {
    case dkIllust: return 1;
    case dkWord: return 2;
    case dkFigure: return 3;
    case dkQRCode: return 4;
    case dkSender: return 5;
    default: return 0;
    }
}

// The settings of a figure that new figures take and that other selected figures follow.
void CopyFigureStyle(const TFigureRect& from, TFigureRect& to) {
    // The rectangle is left out on purpose: the figures that follow another one keep their own
    // place and size.
    to.SetFigureKind(from.FigureKind());
    to.SetLineDirs(from.LineDirs());
    to.SetDiameter(0, from.GetDiameter(0));
    to.SetDiameter(1, from.GetDiameter(1));
    to.SetFrame(from.Frame());
    to.SetBack(from.Back());
    to.SetGradation(from.Gradation());
    to.SetLineType(from.LineType());
    to.SetLineWidth(from.LineWidth());
    to.SetLineColor(from.LineColor());
    to.SetColor1(from.Color1());
    to.SetColor2(from.Color2());
    to.SetAngle(from.Angle());
}

// The text attributes a text hands on (not its frame, not its direction).
void CopyTextLook(const TWordRect& from, TWordRect& to) {
    // Callers that also want the direction set it themselves, since for an existing text a change
    // of direction has to turn the rectangle too.
    to.SetFont(from.Font());
    to.SetAlign(from.Align());
    to.SetWrap(from.Wrap());
    to.SetFontSizeIndex(from.FontSizeIndex());
    to.SetVHRatio(from.VHRatio());
    to.SetLineSpace(from.LineSpace());
}

}  // namespace

TRect TurnedRect(const TRect& rect) {
    // 50,50,300,200 is 250 wide and 150 high and becomes 50,50,200,300. Turning twice restores the
    // rectangle, so callers must turn only when the direction really changes.
    return {rect.Left, rect.Top, rect.Left + rect.Height(), rect.Top + rect.Width()};
}

namespace {

// A rectangle wholly left of or above the paper moved onto its edge.
TRect OnPaper(TRect r) {
    // Only a rectangle with its far edge below 0 moves: -120,10,-20,60 becomes 0,10,100,60, while
    // one that still reaches the paper keeps its negative corner. Width and Height are read from
    // the old value before the assignment replaces it.
    if (r.Right < 0) r = {0, r.Top, r.Width(), r.Bottom};
    if (r.Bottom < 0) r = {r.Left, 0, r.Right, r.Height()};
    return r;
}

// A text or the sender block turned to horizontal (1) or vertical (0) writing about its corner.
void Turn(TWordRect& text, std::uint8_t horizontal) {
    text.SetHorizontal(horizontal);
    text.SetLayoutRect(TurnedRect(text.GetLayoutRect()));
}

// The block is turned by its block rectangle, not by GetLayoutRect as a text is, and its item
// rectangles are reset afterwards, once the new block rectangle is set.
void Turn(TSenderRect& block, std::uint8_t horizontal) {
    block.SetHorizontal(horizontal);
    block.SetLayoutRect(TurnedRect(block.GetBlockLayoutRect()));
    block.ResetItemRect(-1);
}

}  // namespace

TRect NaturalPictureRect(const TRect& old, int pixelWidth, int pixelHeight, int resolution, const TRect& printable,
                         int paperWidth, int paperHeight) {
    const int left = std::max(old.Left, 0), top = std::max(old.Top, 0);
    // A picture that names no resolution is taken at the screen's customary 72 dpi.
    const long double dpi = resolution > 0 ? resolution : 72;
    // Layout units count 96 to the inch: 600 by 300 pixels at 150 dpi become 384 by 192.
    auto width = static_cast<std::int32_t>(RoundHalfAway(pixelWidth / dpi * 96));
    auto height = static_cast<std::int32_t>(RoundHalfAway(pixelHeight / dpi * 96));
    // The usable area is the part of the printable rectangle that lies on the paper, so a
    // printable edge beyond the paper does not count.
    const int usableWidth = std::min(printable.Right, paperWidth) - std::max(printable.Left, 0);
    const int usableHeight = std::min(printable.Bottom, paperHeight) - std::max(printable.Top, 0);
    if (width > 0 && height > 0) {
        const long double ratio = std::min(static_cast<long double>(usableWidth) / width,
                                           static_cast<long double>(usableHeight) / height);
        // Pictures are shrunk here but never enlarged. With a usable width of 192 and enough
        // height, the 384 by 192 picture gets ratio 0.5 and becomes 192 by 96, keeping its
        // proportions apart from rounding.
        if (ratio < 1) {
            width = static_cast<std::int32_t>(RoundHalfAway(width * ratio));
            height = static_cast<std::int32_t>(RoundHalfAway(height * ratio));
        }
    }
    return {left, top, left + width, top + height};
}

ObjectCommands::ObjectCommands(PrintDocument& doc, IEditorDialogs& dialogs, ObjectCommandView view)
    : doc_(doc), dialogs_(dialogs), view_(std::move(view)) {}

// ---- recording ----

TDrawRect* ObjectCommands::Current() const { return doc_.CurrentObject(); }

int ObjectCommands::ZIndex(const TDrawRect* object) const { return ZIndexOf(doc_, object); }

int ObjectCommands::FixedIndex(const TDrawRect* object) const {
    // A result of -1 also serves as the test for "not a fixed frame", as in WordSet.
    const auto it = std::find(doc_.FixedFrames.begin(), doc_.FixedFrames.end(), object);
    return it == doc_.FixedFrames.end() ? -1 : static_cast<int>(it - doc_.FixedFrames.begin());
}

int ObjectCommands::ListIndex(const TDrawRect* object) const {
    // The object must not be null. The low seven bits of the kind select the list, as in ViewRank.
    switch (object->GetKind() & 0x7F) {
    case dkIllust:
    case dkWord:
    case dkFigure:
    case dkQRCode: return FreeListIndex(doc_, object);
    case dkSender: return -1;
    default: return FixedIndex(object);
    }
}

// Replaces any group still open, whose records are then lost; a command has to reach Finish before
// the next group starts.
void ObjectCommands::NewGroup(std::uint8_t kind) { doc_.UndoGroup = std::make_unique<TUndoDatas>(kind); }

// State 0 is the selection before the command and state 1 the one after it; the open group must
// exist.
void ObjectCommands::StoreSelection(int state) { qv::StoreSelection(doc_, *doc_.UndoGroup, state); }

int ObjectCommands::RecordBefore(const TDrawRect& object, int listIndex) {
    // Must run before the object is changed, because the group takes its "before" state (0) from
    // the object as it is now. The returned index is what RecordAfter needs to complete the same
    // record.
    doc_.UndoGroup->AddDrawRect(object, ZIndex(&object), listIndex, 0);
    return doc_.UndoGroup->GetCount() - 1;
}

void ObjectCommands::RecordAfter(int item, const TDrawRect& object) { doc_.UndoGroup->SetObjectState(item, object, 1); }

void ObjectCommands::MarkModified() {
    qv::MarkModified(doc_);
    // The caption callback runs only for a document that has a file name.
    if (!doc_.FileName.empty() && view_.captionChanged) view_.captionChanged();
}

void ObjectCommands::Repaint() {
    if (view_.repaint) view_.repaint();
}

void ObjectCommands::Finish() {
    // The selection has to be stored while the group is still here: the next line moves the group
    // into the history and leaves UndoGroup null. Nothing may be recorded after Finish without a
    // new NewGroup.
    StoreSelection(1);
    doc_.UndoHistory.Add(std::move(doc_.UndoGroup));
    MarkModified();
    Repaint();
}

void ObjectCommands::RefillFrames() {
    if (doc_.Hooks.fillFrames) doc_.Hooks.fillFrames(doc_);
}

void ObjectCommands::FramesChanged() {
    RefillFrames();
    MarkModified();
    Repaint();
}

// ---- free objects ----

void ObjectCommands::InsertViewEntry(const std::string& caption, TDrawRect* object) {
    auto& list = doc_.ViewRectList;
    // Places the entry behind those of its own and earlier kinds. With entries ranked 0, 0, 2, 3 a
    // new text (rank 2) goes to index 3, behind the existing text and before the figure.
    const int rank = ViewRank(object);
    std::size_t at = list.size();
    // The search starts at 1, so the first entry keeps its place whatever it holds.
    for (std::size_t i = 1; i < list.size(); ++i)
        if (ViewRank(list[i].object) > rank) {
            at = i;
            break;
        }
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), {caption, object});
    if (view_.chooseViewRect) view_.chooseViewRect(static_cast<int>(at));
}

void ObjectCommands::WholeSenderBlock() {
    // Acts only when the design editor's block is in mode 0; in other cases neither the mode nor
    // the window's action is touched.
    if (doc_.Kind() != EditorKind::Design || !doc_.SenderBlock || doc_.SenderBlock->BlockMode != 0) return;
    doc_.SenderBlock->BlockMode = 1;
    if (view_.senderBlockWhole) view_.senderBlockWhole();
}

// Last part of each add command. The object must already be owned by its list, and NewGroup must
// have opened the group that is filled and finished here. Only the four free kinds may come in:
// their ranks 1 to 4 index the word table, and another rank would read outside it.
void ObjectCommands::AfterAdd(TDrawRect& object, int listIndex) {
    static const std::array<const char*, 4> kWords = {"イラスト", "文章", "図形", "QRコード"};
    const int rank = ViewRank(&object);
    // The new object goes to the front of the z-order, which is why it is recorded below with
    // z-index 0.
    doc_.ZOrderList.insert(doc_.ZOrderList.begin(), &object);
    // List indexes start at 0 and captions at 1, so the third text, with index 2, is shown as 文章3.
    InsertViewEntry(text::Sjis(kWords[static_cast<std::size_t>(rank - 1)]) + std::to_string(listIndex + 1), &object);
    // Only the state after (1) is recorded, since an added object has none before the command.
    doc_.UndoGroup->AddDrawRect(object, 0, listIndex, 1);
    doc_.Selection = {&object};
    doc_.SelectionIndex = 0;
    if (doc_.Hooks.updateObjectActions) doc_.Hooks.updateObjectActions(doc_);
    WholeSenderBlock();
    Finish();
}

// Without a grid callback the default GridSnap has kind 0, so Active is false and nothing is
// snapped.
static GridSnap ObjectCommandsGrid(const ObjectCommandView& view) { return view.grid ? view.grid() : GridSnap{}; }

// The object, just given a copy's size, goes back to old's top-left corner.
static void KeepCorner(TDrawRect& object, const TRect& old) {
    // With a copy at 0,0,120,80 and an old corner at 50,60 the object ends at 50,60,170,140: the
    // size comes from the copy, the place from old.
    const TRect size = object.GetLayoutRect();
    object.SetLayoutRect({old.Left, old.Top, old.Left + size.Width(), old.Top + size.Height()});
}

template <class T>
T* ObjectCommands::StartEdit() {
    // The cast also gives null when there is no current object. Returning before NewGroup means a
    // refused command leaves UndoGroup as it was.
    auto* current = dynamic_cast<T*>(Current());
    if (!current) return nullptr;
    NewGroup(ukChange);
    // This is the first record of a new group, so its index is 0; the edit commands rely on that
    // when they call RecordAfter(0, ...).
    RecordBefore(*current, ListIndex(current));
    StoreSelection(0);
    return current;
}

template <class T>
bool ObjectCommands::StartCommand(bool edit, T*& current) {
    // When adding, current is left untouched, so callers initialise it to null and later tell
    // adding from editing by it.
    if (!edit) {
        NewGroup(ukAdd);
        return true;
    }
    current = StartEdit<T>();
    return current != nullptr;
}

template <class Dialog>
bool ObjectCommands::Confirmed(Dialog& dialog) {
    if (dialog.Execute() == kModalOk) return true;
    // The group was opened before the dialog ran, so cancelling has to drop it. Callers must not
    // have changed the object yet, because nothing here restores it.
    doc_.UndoGroup.reset();
    return false;
}

template <class T, class F>
void ObjectCommands::ForOthersSelected(const T* current, F&& change) {
    // The current object is skipped because it already has its own record. Objects of other kinds
    // fail the cast and are neither changed nor recorded.
    for (TDrawRect* object : FrameRefs(doc_.Selection)) {
        auto* other = dynamic_cast<T*>(object);
        if (other && other != current) Change(*other, ListIndex(other), [&] { change(*other); });
    }
}

template <class T>
void ObjectCommands::AddFree(std::unique_ptr<T> object, std::vector<std::unique_ptr<T>>& list) {
    // The reference is taken before the move empties the pointer. It stays valid when the list
    // grows, because the list moves the owning pointers and not the objects.
    T& added = *object;
    list.push_back(std::move(object));
    AfterAdd(added, static_cast<int>(list.size()) - 1);
}

// Adds or edits a text through one dialog. The undo group is opened first, the dialog's answer is
// copied out, and only then does the code split: a new text ends in AddFree, an edited one in
// Finish, so either way there is one history step.
void ObjectCommands::Word(bool edit) {
    TWordRect* current = nullptr;
    if (!StartCommand(edit, current)) return;
    auto dialog = dialogs_.WordEditDialog();
    if (current) {
        QStringList lines;
        for (int i = 0; i < current->GetLineCount(); ++i) lines << QString::fromStdU16String(current->GetLine(i));
        dialog->SetLines(lines);
        dialog->SetTextFont(current->Font());
    }
    dialog->SetDirection(current ? current->Horizontal() : doc_.DefaultWord->Horizontal());
    if (!Confirmed(*dialog)) return;
    // Lines and direction are copied out here because the dialog is destroyed before they are
    // used.
    const QStringList lines = dialog->GetLines();
    const std::uint8_t horizontal = dialog->IsHorizontal() ? 1 : 0;
    dialog.reset();

    // The line count is set first, so that each index written afterwards exists and lines beyond
    // the new count do not remain.
    auto setLines = [&](TWordRect& text) {
        text.SetLineCount(static_cast<int>(lines.size()));
        for (int i = 0; i < static_cast<int>(lines.size()); ++i) text.SetLine(i, lines[i].toStdU16String());
    };
    auto takeDirectionAsDefault = [&] {
        // DefaultsChanged is raised only when the direction differs, so adding texts in the usual
        // direction leaves the defaults unmarked.
        if (doc_.DefaultWord->Horizontal() == horizontal) return;
        doc_.DefaultWord->SetHorizontal(horizontal);
        doc_.DefaultsChanged = true;
    };

    if (!current) {
        auto text = std::make_unique<TWordRect>();
        setLines(*text);
        // The look does not include the direction, so the dialog's choice is set separately; it
        // also selects the start rectangle.
        CopyTextLook(*doc_.DefaultWord, *text);
        text->SetHorizontal(horizontal);
        takeDirectionAsDefault();
        PlaceNewObject(*text, horizontal ? kNewHorizontalWordRect : kNewVerticalWordRect, doc_.PaperPixelWidth,
                       doc_.PaperPixelHeight, doc_.Zoom, ObjectCommandsGrid(view_));
        AddFree(std::move(text), doc_.WordList);
        return;
    }

    setLines(*current);
    // The rectangle is turned only when the direction changes; an edit of the words alone keeps
    // it. Turning about the corner can leave the text wholly off the paper: -100,10,50,-200 style
    // cases aside, OnPaper brings such a rectangle back to the edge.
    if (current->Horizontal() != horizontal) {
        current->SetHorizontal(horizontal);
        current->SetLayoutRect(OnPaper(TurnedRect(current->GetLayoutRect())));
    }
    takeDirectionAsDefault();
    // Record 0 is the one StartEdit made for the current text, and it is completed before the
    // others add theirs.
    RecordAfter(0, *current);
    // Other selected texts and the sender block follow the direction only and keep their words.
    // Those that already have it are skipped, since turning them would exchange their sides for
    // nothing and add an empty record.
    for (TDrawRect* object : FrameRefs(doc_.Selection)) {
        if (object == current) continue;
        if (auto* text = dynamic_cast<TWordRect*>(object)) {
            if (text->Horizontal() != horizontal) Change(*text, ListIndex(text), [&] { Turn(*text, horizontal); });
        } else if (auto* block = dynamic_cast<TSenderRect*>(object)) {
            if (block->GetHorizontal() != horizontal) Change(*block, -1, [&] { Turn(*block, horizontal); });
        }
    }
    Finish();
}

void ObjectCommands::Figure(bool edit) {
    TFigureRect* current = nullptr;
    std::unique_ptr<TFigureRect> fresh;
    if (!StartCommand(edit, current)) return;
    if (!edit) {
        // The dialog loads from an object in either case, so a new figure gets its rectangle and
        // the template's style before the dialog opens.
        fresh = std::make_unique<TFigureRect>();
        fresh->SetLayoutRect(kNewFigureRect);
        CopyFigureStyle(*doc_.DefaultFigure, *fresh);
    }
    auto dialog = dialogs_.FigureSettingDialog();
    dialog->LoadFromRect(current ? *current : *fresh);
    if (!Confirmed(*dialog)) return;
    // This is a reference into the dialog, so the dialog must live until the template has taken
    // the style below.
    const TFigureRect& copy = dialog->EditRect();
    if (fresh) {
        fresh->Assign(copy);
    } else {
        // The corner is read before Assign, which may overwrite the rectangle; KeepCorner then
        // needs the old one.
        const TRect old = current->GetLayoutRect();
        current->Assign(copy);
        KeepCorner(*current, old);
    }
    // Every confirmed figure dialog sets the template, also without a change.
    CopyFigureStyle(copy, *doc_.DefaultFigure);
    doc_.DefaultsChanged = true;
    dialog.reset();

    if (fresh) {
        // The start rectangle is applied again after the dialog, now with paper size, zoom and
        // grid taken into account.
        PlaceNewObject(*fresh, kNewFigureRect, doc_.PaperPixelWidth, doc_.PaperPixelHeight, doc_.Zoom,
                       ObjectCommandsGrid(view_));
        AddFree(std::move(fresh), doc_.FigureList);
        return;
    }
    RecordAfter(0, *current);
    // The others take the style from the current figure after its change, and keep their
    // rectangles.
    ForOthersSelected<TFigureRect>(current, [&](TFigureRect& figure) { CopyFigureStyle(*current, figure); });
    Finish();
}

void ObjectCommands::QRCode(bool edit) {
    TQRCodeRect* current = nullptr;
    std::unique_ptr<TQRCodeRect> fresh;
    if (!StartCommand(edit, current)) return;
    if (!edit) fresh = std::make_unique<TQRCodeRect>();
    auto dialog = dialogs_.QRCodeSettingDialog();
    dialog->LoadFromRect(current ? *current : *fresh);
    if (!Confirmed(*dialog)) return;
    if (fresh) {
        // The dialog's copy must be assigned before the dialog is destroyed on the next line.
        fresh->Assign(dialog->EditRect());
        dialog.reset();
        PlaceNewQRCode(*fresh, doc_.PaperPixelWidth, doc_.PaperPixelHeight, doc_.Zoom, ObjectCommandsGrid(view_));
        AddFree(std::move(fresh), doc_.QRCodeList);
        return;
    }
    const TRect old = current->GetLayoutRect();
    current->Assign(dialog->EditRect());
    dialog.reset();
    KeepCorner(*current, old);  // a QR code keeps the size its content gives it
    RecordAfter(0, *current);
    // Size setting and colours are handed on, but not the content, so each selected code still
    // encodes its own data.
    ForOthersSelected<TQRCodeRect>(current, [&](TQRCodeRect& code) {
        code.SetSize(current->Size());
        code.SetColor(current->Color());
        code.SetBackColor(current->BackColor());
    });
    Finish();
}

// ---- display settings ----

void ObjectCommands::PutBack(TDrawRect& object, const TDrawRect& copy) {
    // The old corner is saved before Assign, and the document's zoom is set again afterwards so
    // that the object does not keep the zoom of the dialog's copy. The rectangle is written a
    // second time only if OnPaper had to move it.
    const TRect old = object.GetLayoutRect();
    object.Assign(copy);
    KeepCorner(object, old);
    object.SetZoom(doc_.Zoom);
    const TRect r = OnPaper(object.GetLayoutRect());
    if (!(r == object.GetLayoutRect())) object.SetLayoutRect(r);
}

void ObjectCommands::IllustSet() {
    auto* picture = dynamic_cast<TIllustRect*>(Current());
    if (!picture) return;
    auto dialog = dialogs_.IllustSettingDialog();
    dialog->LoadFromRect(*picture);
    // Here the group is opened after the dialog is confirmed, so cancelling has nothing to drop,
    // unlike the commands that go through StartCommand.
    if (dialog->Execute() != kModalOk) return;
    NewGroup(ukChange);
    // State and selection must be recorded before PutBack changes the picture.
    const int first = RecordBefore(*picture, ListIndex(picture));
    StoreSelection(0);
    PutBack(*picture, dialog->EditRect());
    RecordAfter(first, *picture);
    dialog.reset();

    // Other pictures take mask and frame, while texts and the sender block take the frame alone.
    // Each change is a record in the same group, so one undo step covers the whole selection.
    for (TDrawRect* object : FrameRefs(doc_.Selection)) {
        if (object == picture) continue;
        if (auto* other = dynamic_cast<TIllustRect*>(object)) {
            Change(*other, ListIndex(other), [&] {
                other->SetMaskIndex(picture->MaskIndex());
                other->Frame().Assign(picture->Frame());
            });
        } else if (auto* text = dynamic_cast<TWordRect*>(object)) {
            Change(*text, ListIndex(text), [&] { text->Frame().Assign(picture->Frame()); });
        } else if (auto* block = dynamic_cast<TSenderRect*>(object)) {
            Change(*block, -1, [&] { block->Frame().Assign(picture->Frame()); });
        }
    }
    Finish();
}

void ObjectCommands::WordSet() {
    auto* text = dynamic_cast<TWordRect*>(Current());
    if (!text) return;
    auto dialog = dialogs_.WordSettingDialog();
    dialog->LoadFromRect(*text);
    if (dialog->Execute() != kModalOk) return;
    NewGroup(ukChange);
    const int first = RecordBefore(*text, ListIndex(text));
    StoreSelection(0);
    PutBack(*text, dialog->EditRect());

    // New texts are Japanese: a Latin face gives its size and style to the default Gothic face.
    TWordRect& def = *doc_.DefaultWord;
    // Runs after PutBack, so the template gets the confirmed look and not the one before the
    // dialog.
    CopyTextLook(*text, def);
    // This is a copy: the edited text keeps its Latin face, and only the template's font is
    // replaced.
    AppFont font = text->Font();
    if (font.charset != kShiftJisCharset) {
        font.font.setFamily(QString::fromUtf8("ＭＳ Ｐゴシック"));
        font.charset = kShiftJisCharset;
        def.SetFont(font);
    }
    def.SetHorizontal(text->Horizontal());
    doc_.DefaultsChanged = true;
    RecordAfter(first, *text);
    dialog.reset();

    for (TDrawRect* object : FrameRefs(doc_.Selection)) {
        if (object == text) continue;
        if (auto* other = dynamic_cast<TWordRect*>(object)) {
            Change(*other, ListIndex(other), [&] {
                // Turn exchanges the sides each time it runs, so it is called only when the
                // directions differ.
                if (other->Horizontal() != text->Horizontal()) Turn(*other, text->Horizontal());
                CopyTextLook(*text, *other);
                other->Frame().Assign(text->Frame());
            });
        } else if (auto* picture = dynamic_cast<TIllustRect*>(object)) {
            Change(*picture, ListIndex(picture), [&] { picture->Frame().Assign(text->Frame()); });
        } else if (auto* block = dynamic_cast<TSenderRect*>(object)) {
            Change(*block, -1, [&] {
                if (block->GetHorizontal() != text->Horizontal()) Turn(*block, text->Horizontal());
                block->SetFont(text->Font());
                block->Frame().Assign(text->Frame());
            });
        } else if (auto* frame = dynamic_cast<TMetaRect*>(object); frame && FixedIndex(object) >= 0) {
            Change(*frame, FixedIndex(frame), [&] { frame->SetFont(text->Font()); });
        }
    }
    Finish();
}

void ObjectCommands::IllustNaturalSize() {
    // The current object must be a picture, yet the loop then treats each selected picture, not
    // just the current one.
    if (!dynamic_cast<TIllustRect*>(Current())) return;
    bool any = false;
    for (TDrawRect* object : FrameRefs(doc_.Selection)) {
        auto* picture = dynamic_cast<TIllustRect*>(object);
        if (!picture) continue;
        // The group is opened at the first picture found. With none there is no group, and Finish
        // must not run because it would use a null one.
        if (!any) {
            NewGroup(ukRect);
            StoreSelection(0);
            any = true;
        }
        const TRect old = picture->GetLayoutRect();
        // This group records rectangles only, not whole objects: old is stored as state 0 and the
        // new rectangle as state 1 under the same item index.
        doc_.UndoGroup->AddRect(old, ZIndex(picture), -1, 0);
        const int item = doc_.UndoGroup->GetCount() - 1;
        const Dib& bitmap = picture->GetBitmap();
        picture->SetLayoutRect(NaturalPictureRect(old, bitmap.width, bitmap.height, picture->Resolution,
                                                  doc_.PrintableRect, doc_.PaperPixelWidth, doc_.PaperPixelHeight));
        doc_.UndoGroup->SetRect(item, picture->GetLayoutRect(), 1);
    }
    if (any) Finish();
}

// ---- the window ----

void InstallObjectCommands(TEditorWindow& window, IEditorDialogs& dialogs) {
    // The callbacks hold this pointer, and the commands hold references to the document and the
    // dialogs, so all of them must outlive the installed commands.
    TEditorWindow* w = &window;
    PrintDocument& doc = window.Document();
    ObjectCommandView view;
    view.grid = [w] {
        GridSnap grid;
        // If several grid actions were checked the highest kind would win; with none checked, or
        // only the first, kind stays 0 and no grid is used.
        for (int kind = 0; kind < 4; ++kind)
            if (QAction* a = w->Action(kGridActionNames[kind]); a && a->isChecked()) grid.kind = kind;
        grid.pitch = GridPitchTable[std::size_t(grid.kind)];
        QAction* adjust = w->Action("actAdjustGrid");
        grid.adjust = adjust && adjust->isChecked();
        return grid;
    };
    view.chooseViewRect = [w](int index) {
        // The index comes from ViewRectList, so it is checked against the box, which may hold
        // fewer entries.
        if (auto* box = w->findChild<QComboBox*>("cbxViewRect"); box && index < box->count()) box->setCurrentIndex(index);
    };
    view.repaint = [w] {
        if (auto* card = w->findChild<QWidget*>("pnlCard")) card->update();
    };
    view.syncViewRect = [w] {
        if (TEditorCanvas* canvas = CanvasOf(*w)) canvas->SyncViewRect();
    };
    view.captionChanged = [w] { w->setWindowTitle(FromCp932(w->Document().Caption)); };
    view.senderBlockWhole = [w] {
        if (QAction* a = w->Action("actSenderLayout")) a->setChecked(false);
    };
    // Each command's lambda holds a copy of this shared pointer, so the object lives as long as
    // one of them does.
    auto cmd = std::make_shared<ObjectCommands>(doc, dialogs, view);

    auto ready = [&doc] { return doc.LayoutReady; };
    // Builds a condition that is evaluated afresh on each call, so it follows the selection. The
    // null check covers a document without a current object.
    auto currentIs = [cmd](std::uint8_t kind) {
        return [cmd, kind] {
            const TDrawRect* c = cmd->Current();
            return c && (c->GetKind() & 0x7F) == kind;
        };
    };
    using C = TEditorWindow::EditorCommand;
    // The adding commands depend on the layout being ready, the editing ones on a current object
    // of the matching kind.
    window.SetCommand("actWord", C{[cmd] { cmd->Word(false); }, ready, {}, {}});
    window.SetCommand("actWordEdit", C{[cmd] { cmd->Word(true); }, currentIs(dkWord), {}, currentIs(dkWord)});
    window.SetCommand("actFigure", C{[cmd] { cmd->Figure(false); }, ready, {}, {}});
    window.SetCommand("actFigureSet", C{[cmd] { cmd->Figure(true); }, currentIs(dkFigure), {}, currentIs(dkFigure)});
    window.SetCommand("actQRCode", C{[cmd] { cmd->QRCode(false); }, ready, {}, {}});
    window.SetCommand("actQRCodeSet", C{[cmd] { cmd->QRCode(true); }, currentIs(dkQRCode), {}, currentIs(dkQRCode)});
    window.SetCommand("actIllustSet", C{[cmd] { cmd->IllustSet(); }, currentIs(dkIllust), {}, currentIs(dkIllust)});
    window.SetCommand("actWordSet", C{[cmd] { cmd->WordSet(); }, currentIs(dkWord), {}, currentIs(dkWord)});
    window.SetCommand("pmiIllustDef", C{[cmd] { cmd->IllustNaturalSize(); }, currentIs(dkIllust), {}, currentIs(dkIllust)});
    // The design editor stops here, so the font, barcode and additional-item commands are not set
    // for it.
    if (doc.Kind() == EditorKind::Design) {
        // The design editor's detail and format commands work on the sender block.
        window.SetCommand("actDetail", C{[cmd] { cmd->Detail(); }, ready, {}, currentIs(dkSender)});
        window.SetCommand("actDataForm", C{[cmd] { cmd->DataForm(); }, ready, {}, currentIs(dkSender)});
        return;
    }
    window.SetCommand("actDetail", C{[cmd] { cmd->Detail(); }, ready, {}, {}});
    window.SetCommand("actDataForm", C{[cmd] { cmd->DataForm(); }, ready, {}, {}});
    window.SetCommand("actFont", C{[cmd] { cmd->Font(); }, [cmd] { return cmd->FontEnabled(); }, {}, {}});
    // The address editor gets the barcode command, and the remaining editors get the additional
    // items instead.
    if (doc.Kind() == EditorKind::Address)
        window.SetCommand("actBarcodeSet", C{[cmd] { cmd->BarcodeSet(); }, [cmd] { return cmd->BarcodeSetEnabled(); }, {}, {}});
    else
        window.SetCommand("actAdditionSet", C{[cmd] { cmd->AdditionSet(); }, ready, {}, {}});
}

}  // namespace qv
