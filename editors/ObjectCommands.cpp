#include "ObjectCommands.h"

#include <algorithm>
#include <array>

#include <QAction>
#include <QComboBox>

#include "AppSubText.h"
#include "Cp932.h"
#include "Cp932Wide.h"
#include "EditorActions.h"
#include "EditorCanvas.h"
#include "EditorWindow.h"
#include "QtText.h"
#include "SjisLiteral.h"
#include "UndoReplay.h"

namespace qv {

namespace {

// Byte ranges of the data-format record that a command takes from its dialog.
struct FieldSpan {
    std::size_t offset, width;
};
using Spans = std::vector<FieldSpan>;

const Spans kDetailAddress = {{60, 41}};
const Spans kDetailLabel = {{60, 4}, {64, 4}, {68, 4}, {84, 4}, {88, 4}, {92, 4}, {96, 1}, {97, 1}, {99, 1}, {100, 1}};
const Spans kDetailDesign = {{60, 4}, {64, 4}, {72, 4}, {76, 4}, {80, 4}, {84, 4},
                             {88, 4}, {92, 4}, {96, 1}, {98, 1}, {99, 1}, {100, 1}};
const Spans kFormatAddress = {{0, 4}, {4, 4}, {8, 4}, {12, 4}};
const Spans kFormatLabel = {{0, 4}, {4, 4}, {8, 4}};

void TakeSpans(TDataFormSetting& to, const TDataFormSetting& from, const Spans& spans) {
    for (const FieldSpan& s : spans)
        std::copy_n(from.Bytes().begin() + s.offset, s.width, to.Bytes().begin() + s.offset);
}

void TakeHonorifics(TDataFormSetting& to, const TDataFormSetting& from) {
    // Each is cut to its 10 bytes without splitting a double-byte character.
    to.SetDefHonor(from.DefHonor());
    to.SetCorpHonor(from.CorpHonor());
    to.SetPostHonor(from.PostHonor());
    to.SetSenderHonor(from.SenderHonor());
}

// The place of a kind in the frame-choice list: fixed frames, pictures, texts, figures, QR codes,
// the sender block.
int ViewRank(const TDrawRect* object) {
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
    to.SetFont(from.Font());
    to.SetAlign(from.Align());
    to.SetWrap(from.Wrap());
    to.SetFontSizeIndex(from.FontSizeIndex());
    to.SetVHRatio(from.VHRatio());
    to.SetLineSpace(from.LineSpace());
}

}  // namespace

TRect TurnedRect(const TRect& rect) {
    return {rect.Left, rect.Top, rect.Left + rect.Height(), rect.Top + rect.Width()};
}

TRect NaturalPictureRect(const TRect& old, int pixelWidth, int pixelHeight, int resolution, const TRect& printable,
                         int paperWidth, int paperHeight) {
    const int left = std::max(old.Left, 0), top = std::max(old.Top, 0);
    // A picture that names no resolution is taken at the screen's customary 72 dpi.
    const long double dpi = resolution > 0 ? resolution : 72;
    auto width = static_cast<std::int32_t>(RoundHalfAway(pixelWidth / dpi * 96));
    auto height = static_cast<std::int32_t>(RoundHalfAway(pixelHeight / dpi * 96));
    const int usableWidth = std::min(printable.Right, paperWidth) - std::max(printable.Left, 0);
    const int usableHeight = std::min(printable.Bottom, paperHeight) - std::max(printable.Top, 0);
    if (width > 0 && height > 0) {
        const long double ratio = std::min(static_cast<long double>(usableWidth) / width,
                                           static_cast<long double>(usableHeight) / height);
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
    const auto it = std::find(doc_.FixedFrames.begin(), doc_.FixedFrames.end(), object);
    return it == doc_.FixedFrames.end() ? -1 : static_cast<int>(it - doc_.FixedFrames.begin());
}

int ObjectCommands::ListIndex(const TDrawRect* object) const {
    switch (object->GetKind() & 0x7F) {
    case dkIllust:
    case dkWord:
    case dkFigure:
    case dkQRCode: return FreeListIndex(doc_, object);
    case dkSender: return -1;
    default: return FixedIndex(object);
    }
}

void ObjectCommands::NewGroup(std::uint8_t kind) { doc_.UndoGroup = std::make_unique<TUndoDatas>(kind); }

void ObjectCommands::StoreSelection(int state) { qv::StoreSelection(doc_, *doc_.UndoGroup, state); }

int ObjectCommands::RecordBefore(const TDrawRect& object, int listIndex) {
    doc_.UndoGroup->AddDrawRect(object, ZIndex(&object), listIndex, 0);
    return doc_.UndoGroup->GetCount() - 1;
}

void ObjectCommands::RecordAfter(int item, const TDrawRect& object) { doc_.UndoGroup->SetObjectState(item, object, 1); }

void ObjectCommands::MarkModified() {
    qv::MarkModified(doc_);
    if (!doc_.FileName.empty() && view_.captionChanged) view_.captionChanged();
}

void ObjectCommands::Repaint() {
    if (view_.repaint) view_.repaint();
}

void ObjectCommands::Finish() {
    StoreSelection(1);
    doc_.UndoHistory.Add(std::move(doc_.UndoGroup));
    MarkModified();
    Repaint();
}

void ObjectCommands::RefillFrames() {
    if (doc_.Hooks.fillFrames) doc_.Hooks.fillFrames(doc_);
}

// ---- free objects ----

void ObjectCommands::InsertViewEntry(const std::string& caption, TDrawRect* object) {
    auto& list = doc_.ViewRectList;
    const int rank = ViewRank(object);
    std::size_t at = list.size();
    for (std::size_t i = 1; i < list.size(); ++i)
        if (ViewRank(list[i].object) > rank) {
            at = i;
            break;
        }
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), {caption, object});
    if (view_.chooseViewRect) view_.chooseViewRect(static_cast<int>(at));
}

void ObjectCommands::WholeSenderBlock() {
    if (doc_.Kind() != EditorKind::Design || !doc_.SenderBlock || doc_.SenderBlock->BlockMode != 0) return;
    doc_.SenderBlock->BlockMode = 1;
    if (view_.senderBlockWhole) view_.senderBlockWhole();
}

void ObjectCommands::AfterAdd(TDrawRect& object, int listIndex) {
    static const std::array<const char*, 4> kWords = {"イラスト", "文章", "図形", "QRコード"};
    const int rank = ViewRank(&object);
    doc_.ZOrderList.insert(doc_.ZOrderList.begin(), &object);
    InsertViewEntry(text::Sjis(kWords[static_cast<std::size_t>(rank - 1)]) + std::to_string(listIndex + 1), &object);
    doc_.UndoGroup->AddDrawRect(object, 0, listIndex, 1);
    doc_.Selection = {&object};
    doc_.SelectionIndex = 0;
    if (doc_.Hooks.updateObjectActions) doc_.Hooks.updateObjectActions(doc_);
    WholeSenderBlock();
    Finish();
}

static GridSnap ObjectCommandsGrid(const ObjectCommandView& view) { return view.grid ? view.grid() : GridSnap{}; }

// The object, just given a copy's size, goes back to old's top-left corner.
static void KeepCorner(TDrawRect& object, const TRect& old) {
    const TRect size = object.GetLayoutRect();
    object.SetLayoutRect({old.Left, old.Top, old.Left + size.Width(), old.Top + size.Height()});
}

template <class T>
T* ObjectCommands::StartEdit() {
    auto* current = dynamic_cast<T*>(Current());
    if (!current) return nullptr;
    NewGroup(kUndoChanged);
    RecordBefore(*current, ListIndex(current));
    StoreSelection(0);
    return current;
}

template <class T>
void ObjectCommands::AddFree(std::unique_ptr<T> object, std::vector<std::unique_ptr<T>>& list) {
    T& added = *object;
    list.push_back(std::move(object));
    AfterAdd(added, static_cast<int>(list.size()) - 1);
}

void ObjectCommands::Word(bool edit) {
    TWordRect* current = nullptr;
    if (edit) {
        current = StartEdit<TWordRect>();
        if (!current) return;
    } else {
        NewGroup(kUndoAdded);
    }
    auto dialog = dialogs_.WordEditDialog();
    if (current) {
        QStringList lines;
        for (int i = 0; i < current->GetLineCount(); ++i) lines << QString::fromStdU16String(current->GetLine(i));
        dialog->SetLines(lines);
        dialog->SetTextFont(current->Font());
    }
    dialog->SetDirection(current ? current->Horizontal() : doc_.DefaultWord->Horizontal());
    if (dialog->Execute() != kModalOk) {
        doc_.UndoGroup.reset();
        return;
    }
    const QStringList lines = dialog->GetLines();
    const std::uint8_t horizontal = dialog->IsHorizontal() ? 1 : 0;
    dialog.reset();

    auto setLines = [&](TWordRect& text) {
        text.SetLineCount(static_cast<int>(lines.size()));
        for (int i = 0; i < static_cast<int>(lines.size()); ++i) text.SetLine(i, lines[i].toStdU16String());
    };
    auto takeDirectionAsDefault = [&] {
        if (doc_.DefaultWord->Horizontal() == horizontal) return;
        doc_.DefaultWord->SetHorizontal(horizontal);
        doc_.DefaultsChanged = true;
    };

    if (!current) {
        auto text = std::make_unique<TWordRect>();
        setLines(*text);
        CopyTextLook(*doc_.DefaultWord, *text);
        text->SetHorizontal(horizontal);
        takeDirectionAsDefault();
        PlaceNewObject(*text, horizontal ? kNewHorizontalWordRect : kNewVerticalWordRect, doc_.PaperPixelWidth,
                       doc_.PaperPixelHeight, doc_.Zoom, ObjectCommandsGrid(view_));
        AddFree(std::move(text), doc_.WordList);
        return;
    }

    setLines(*current);
    if (current->Horizontal() != horizontal) {
        current->SetHorizontal(horizontal);
        TRect r = TurnedRect(current->GetLayoutRect());
        if (r.Right < 0) r = {0, r.Top, r.Width(), r.Bottom};
        if (r.Bottom < 0) r = {r.Left, 0, r.Right, r.Height()};
        current->SetLayoutRect(r);
    }
    takeDirectionAsDefault();
    RecordAfter(0, *current);
    for (TDrawRect* object : FrameRefs(doc_.Selection)) {
        if (object == current) continue;
        if (auto* text = dynamic_cast<TWordRect*>(object)) {
            if (text->Horizontal() == horizontal) continue;
            const int item = RecordBefore(*text, ListIndex(text));
            text->SetHorizontal(horizontal);
            text->SetLayoutRect(TurnedRect(text->GetLayoutRect()));
            RecordAfter(item, *text);
        } else if (auto* block = dynamic_cast<TSenderRect*>(object)) {
            if (block->GetHorizontal() == horizontal) continue;
            const int item = RecordBefore(*block, -1);
            block->SetHorizontal(horizontal);
            block->SetLayoutRect(TurnedRect(block->GetBlockLayoutRect()));
            block->ResetItemRect(-1);
            RecordAfter(item, *block);
        }
    }
    Finish();
}

void ObjectCommands::Figure(bool edit) {
    TFigureRect* current = nullptr;
    std::unique_ptr<TFigureRect> fresh;
    if (edit) {
        current = StartEdit<TFigureRect>();
        if (!current) return;
    } else {
        fresh = std::make_unique<TFigureRect>();
        fresh->SetLayoutRect(kNewFigureRect);
        CopyFigureStyle(*doc_.DefaultFigure, *fresh);
        NewGroup(kUndoAdded);
    }
    auto dialog = dialogs_.FigureSettingDialog();
    dialog->LoadFromRect(current ? *current : *fresh);
    if (dialog->Execute() != kModalOk) {
        doc_.UndoGroup.reset();
        return;
    }
    const TFigureRect& copy = dialog->EditRect();
    if (fresh) {
        fresh->Assign(copy);
    } else {
        const TRect old = current->GetLayoutRect();
        current->Assign(copy);
        KeepCorner(*current, old);
    }
    // Every confirmed figure dialog sets the template, also without a change.
    CopyFigureStyle(copy, *doc_.DefaultFigure);
    doc_.DefaultsChanged = true;
    dialog.reset();

    if (fresh) {
        PlaceNewObject(*fresh, kNewFigureRect, doc_.PaperPixelWidth, doc_.PaperPixelHeight, doc_.Zoom,
                       ObjectCommandsGrid(view_));
        AddFree(std::move(fresh), doc_.FigureList);
        return;
    }
    RecordAfter(0, *current);
    for (TDrawRect* object : FrameRefs(doc_.Selection)) {
        auto* figure = dynamic_cast<TFigureRect*>(object);
        if (!figure || figure == current) continue;
        const int item = RecordBefore(*figure, ListIndex(figure));
        CopyFigureStyle(*current, *figure);
        RecordAfter(item, *figure);
    }
    Finish();
}

void ObjectCommands::QRCode(bool edit) {
    TQRCodeRect* current = nullptr;
    std::unique_ptr<TQRCodeRect> fresh;
    if (edit) {
        current = StartEdit<TQRCodeRect>();
        if (!current) return;
    } else {
        fresh = std::make_unique<TQRCodeRect>();
        NewGroup(kUndoAdded);
    }
    auto dialog = dialogs_.QRCodeSettingDialog();
    dialog->LoadFromRect(current ? *current : *fresh);
    if (dialog->Execute() != kModalOk) {
        doc_.UndoGroup.reset();
        return;
    }
    if (fresh) {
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
    for (TDrawRect* object : FrameRefs(doc_.Selection)) {
        auto* code = dynamic_cast<TQRCodeRect*>(object);
        if (!code || code == current) continue;
        const int item = RecordBefore(*code, ListIndex(code));
        code->SetSize(current->Size());
        code->SetColor(current->Color());
        code->SetBackColor(current->BackColor());
        RecordAfter(item, *code);
    }
    Finish();
}

// ---- fixed frames ----

void ObjectCommands::UpdateFramePlacement(TDrawRect& frame, bool shown, bool wasShown) {
    if (shown == wasShown) return;
    auto& z = doc_.ZOrderList;
    auto& sel = doc_.Selection;
    if (shown) {
        z.insert(z.begin(), &frame);
        frame.SetZoom(doc_.Zoom);
        if (!placedFirst_) {
            sel.clear();
            doc_.SelectionIndex = 0;
            placedFirst_ = true;
        } else {
            ++doc_.SelectionIndex;
        }
        sel.push_back(&frame);
        return;
    }
    z.erase(std::remove(z.begin(), z.end(), &frame), z.end());
    const auto it = std::find(sel.begin(), sel.end(), &frame);
    if (it == sel.end()) return;
    const int index = static_cast<int>(it - sel.begin());
    sel.erase(it);
    if (index == doc_.SelectionIndex)
        doc_.SelectionIndex = -1;
    else if (index < doc_.SelectionIndex)
        --doc_.SelectionIndex;
}

bool ObjectCommands::SyncFramePlacement(TDrawRect& frame) {
    const bool placed = ZIndex(&frame) >= 0;
    const bool shown = frame.Visible() != 0;
    if (shown == placed) return false;
    UpdateFramePlacement(frame, shown, placed);
    return true;
}

bool ObjectCommands::ApplyBarcodeSetting(TBarcodeRect& frame, bool shown, int sizeIndex) {
    const bool was = frame.Visible() != 0;
    if (was == shown && frame.SizeIndex() == sizeIndex) return false;
    if (!doc_.UndoGroup) NewGroup(kUndoChanged);
    doc_.UndoGroup->AddDrawRect(frame, shown && !was ? 0 : ZIndex(&frame), FixedIndex(&frame), 0);
    const int item = doc_.UndoGroup->GetCount() - 1;
    UpdateFramePlacement(frame, shown, was);
    frame.SetVisible(shown ? 1 : 0);
    frame.SetSizeIndex(static_cast<std::uint8_t>(std::clamp(sizeIndex, 0, 3)));
    RecordAfter(item, frame);
    return true;
}

bool ObjectCommands::ApplyAdditionItem(TAdditionRect& item, bool shown, int kind, const std::string& text) {
    const bool was = item.Visible() != 0;
    if (was == shown && kind == item.ItemCode && (kind != kAdditionFixedText || cp932::FromWide(item.Text()) == text))
        return false;
    if (!doc_.UndoGroup) NewGroup(kUndoChanged);
    doc_.UndoGroup->AddDrawRect(item, shown && !was ? 0 : ZIndex(&item), FixedIndex(&item), 0);
    const int index = doc_.UndoGroup->GetCount() - 1;
    UpdateFramePlacement(item, shown, was);
    item.SetVisible(shown ? 1 : 0);
    item.ItemCode = static_cast<std::uint8_t>(kind);
    if (kind == kAdditionFixedText) {
        item.SetCaption(u"");
        item.SetText(cp932::ToWide(text));
    }
    RecordAfter(index, item);
    return true;
}

bool ObjectCommands::BarcodeSetEnabled() const {
    return doc_.Kind() == EditorKind::Address && doc_.LayoutReady && doc_.DisplaySides != 2 && !doc_.NoBarcode;
}

void ObjectCommands::BarcodeSet() {
    if (!BarcodeSetEnabled()) return;
    TBarcodeRect* barcode = doc_.Barcode(doc_.ManualLayout != 0);
    if (!barcode) return;
    auto dialog = dialogs_.AdditionInfoDialog();
    dialog->SetPaperKind(doc_.PaperFormat.Kind);
    dialog->SetBarcode(barcode->Visible() != 0);
    dialog->SetBarcodeSize(barcode->SizeIndex());
    dialog->SetMaxBarcodeSize(doc_.BarcodeSize);
    if (dialog->Execute() != kModalOk) return;
    const bool shown = dialog->GetBarcode();
    const int size = dialog->GetBarcodeSize();
    dialog.reset();

    NewGroup(kUndoChanged);
    StoreSelection(0);
    BeginPlacement();
    if (!ApplyBarcodeSetting(*barcode, shown, size)) {
        doc_.UndoGroup.reset();
        return;
    }
    RefillFrames();
    if (doc_.Hooks.rebuildViewRectList) doc_.Hooks.rebuildViewRectList(doc_);
    if (view_.syncViewRect) view_.syncViewRect();
    Finish();
}

void ObjectCommands::AdditionSet() {
    if (doc_.Kind() != EditorKind::Label || !doc_.LayoutReady) return;
    std::vector<TAdditionRect*> items;
    for (TDrawRect* f : doc_.FixedFrames)
        if (auto* a = dynamic_cast<TAdditionRect*>(f)) items.push_back(a);
    if (items.size() > 4) items.resize(4);
    TBarcodeRect* barcode = doc_.LabelMode == kLabelModeLabel ? doc_.Barcode(doc_.ManualLayout != 0) : nullptr;

    auto dialog = dialogs_.AdditionInfoDialog();
    const std::uint8_t paperKind = doc_.PaperKind();
    dialog->SetPaperKind(paperKind);
    dialog->SetDataSource(doc_.DisplaySides);
    for (std::size_t i = 0; i < items.size(); ++i) {
        const int n = static_cast<int>(i);
        dialog->SetItemChecked(n, items[i]->Visible() != 0);
        dialog->SetItemKind(n, items[i]->ItemCode);
        if (items[i]->ItemCode == kAdditionFixedText) dialog->SetItemText(n, cp932::FromWide(items[i]->Text()));
    }
    if (barcode) {
        dialog->SetBarcode(barcode->Visible() != 0);
        dialog->SetBarcodeSize(barcode->SizeIndex());
    }
    if (paperKind == 2) {
        dialog->DisableBarcode(doc_.NoBarcode != 0);
        dialog->SetMaxBarcodeSize(doc_.BarcodeSize);
    } else {
        dialog->DisableBarcode(true);
    }
    if (dialog->Execute() != kModalOk) return;

    NewGroup(kUndoChanged);
    StoreSelection(0);
    BeginPlacement();
    bool changed = false;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const int n = static_cast<int>(i);
        changed |= ApplyAdditionItem(*items[i], dialog->GetItemChecked(n), dialog->GetItemKind(n), dialog->GetItemText(n));
    }
    if (barcode) changed |= ApplyBarcodeSetting(*barcode, dialog->GetBarcode(), dialog->GetBarcodeSize());
    dialog.reset();
    if (!changed) {
        doc_.UndoGroup.reset();
        return;
    }
    RefillFrames();
    if (doc_.Hooks.rebuildViewRectList) doc_.Hooks.rebuildViewRectList(doc_);
    if (view_.syncViewRect) view_.syncViewRect();
    Finish();
}

// ---- font ----

bool ObjectCommands::FontEnabled() const { return dynamic_cast<TMetaRect*>(Current()) != nullptr; }

void ObjectCommands::Font() {
    TDrawRect* current = Current();
    auto* meta = dynamic_cast<TMetaRect*>(current);
    if (!meta) return;
    auto dialog = dialogs_.LayoutFontDialog();
    dialog->SetSampleFont(meta->Font());
    if (dialog->Execute() != kModalOk) return;
    const AppFont font = dialog->GetSampleFont();
    const bool all = dialog->GetChangeAll();
    dialog.reset();

    NewGroup(kUndoChanged);
    StoreSelection(0);
    auto apply = [&](TMetaRect& object) {
        const int item = RecordBefore(object, FixedIndex(&object));
        object.SetFont(font);
        RecordAfter(item, object);
    };
    apply(*meta);
    const auto& sel = doc_.Selection;
    auto selected = [&](const TDrawRect* o) { return std::find(sel.begin(), sel.end(), o) != sel.end(); };
    for (TDrawRect* frame : doc_.FixedFrames) {
        auto* m = dynamic_cast<TMetaRect*>(frame);
        if (m && frame != current && (all || selected(frame))) apply(*m);
    }
    for (const auto& text : doc_.WordList)
        if (text.get() != current && (all || selected(text.get()))) apply(*text);
    Finish();
}

// ---- layout details ----

namespace {

// The manual set's frames the detail dialog shows by index: postal code, address lines 1-3,
// company, department, post, name; the address editor's sender frames from 9 on.
enum : std::size_t { kMPos = 0, kMAddress1 = 1, kMCorp = 4, kMDptmnt = 5, kMPost = 6, kMName = 7 };
enum : std::size_t { kMSenderPos = 9, kMSenderAddress1 = 10, kMSenderCorp = 13, kMSenderDptmnt = 14, kMSenderPost = 15,
                     kMSenderName = 16, kMSenderContact1 = 17 };

bool FlagOf(const OwnedFrames& set, std::size_t i) { return i < set.size() && set[i]->Visible() != 0; }
void SetFlag(const OwnedFrames& set, std::size_t i, bool on) {
    if (i < set.size()) set[i]->SetVisible(on ? 1 : 0);
}

}  // namespace

void ObjectCommands::RelayoutAfterPlacement() {
    doc_.Selection.clear();
    doc_.SelectionIndex = -1;
    if (doc_.Hooks.rebuildViewRectList) doc_.Hooks.rebuildViewRectList(doc_);
    doc_.Zoom = 0;
    if (doc_.Hooks.layoutView) doc_.Hooks.layoutView(doc_);
}

void ObjectCommands::Detail() {
    if (!doc_.LayoutReady) return;
    if (doc_.Kind() == EditorKind::Design) {
        DetailSender();
        return;
    }
    const bool label = doc_.Kind() == EditorKind::Label;
    const bool fewAreas = doc_.PaperFormat.AutoAreaCount < 5;
    const bool senderFrames = !label && !fewAreas;
    const OwnedFrames& m = doc_.ManualFrames;

    auto dialog = dialogs_.LayoutDetailDialog();
    dialog->SetPaperKind(doc_.PaperKind());
    dialog->SetManualLayout(doc_.ManualLayout);
    dialog->SetSides(label || fewAreas ? 1 : 0);
    dialog->SetPosVisible(FlagOf(m, kMPos));
    for (int i = 0; i < 3; ++i) dialog->SetAddressVisible(i, FlagOf(m, kMAddress1 + std::size_t(i)));
    dialog->SetNameVisible(FlagOf(m, kMName));
    dialog->SetCorpVisible(FlagOf(m, kMCorp));
    dialog->SetDptmntVisible(FlagOf(m, kMDptmnt));
    dialog->SetPostVisible(FlagOf(m, kMPost));
    if (senderFrames) {
        dialog->SetSenderPosVisible(FlagOf(m, kMSenderPos));
        for (int i = 0; i < 3; ++i) dialog->SetSenderAddressVisible(i, FlagOf(m, kMSenderAddress1 + std::size_t(i)));
        dialog->SetSenderNameVisible(FlagOf(m, kMSenderName));
        dialog->SetSenderCorpVisible(FlagOf(m, kMSenderCorp));
        dialog->SetSenderDptmntVisible(FlagOf(m, kMSenderDptmnt));
        dialog->SetSenderPostVisible(FlagOf(m, kMSenderPost));
        for (int i = 0; i < 4; ++i) dialog->SetSenderAdditionVisible(i, FlagOf(m, kMSenderContact1 + std::size_t(i)));
    }
    dialog->SetLayoutDetail(doc_.DataFormSetting);
    if (dialog->Execute() != kModalOk) return;

    TDataFormSetting answer = doc_.DataFormSetting;
    dialog->GetLayoutDetail(answer);
    TakeSpans(doc_.DataFormSetting, answer, label ? kDetailLabel : kDetailAddress);
    doc_.ApplyDataFormToFrames();

    SetFlag(m, kMPos, dialog->GetPosVisible());
    for (int i = 0; i < 3; ++i) SetFlag(m, kMAddress1 + std::size_t(i), dialog->GetAddressVisible(i));
    SetFlag(m, kMName, dialog->GetNameVisible());
    SetFlag(m, kMCorp, dialog->GetCorpVisible());
    SetFlag(m, kMDptmnt, dialog->GetDptmntVisible());
    SetFlag(m, kMPost, dialog->GetPostVisible());
    if (senderFrames) {
        SetFlag(m, kMSenderPos, dialog->GetSenderPosVisible());
        for (int i = 0; i < 3; ++i) SetFlag(m, kMSenderAddress1 + std::size_t(i), dialog->GetSenderAddressVisible(i));
        SetFlag(m, kMSenderName, dialog->GetSenderNameVisible());
        SetFlag(m, kMSenderCorp, dialog->GetSenderCorpVisible());
        SetFlag(m, kMSenderDptmnt, dialog->GetSenderDptmntVisible());
        SetFlag(m, kMSenderPost, dialog->GetSenderPostVisible());
        for (int i = 0; i < 4; ++i) SetFlag(m, kMSenderContact1 + std::size_t(i), dialog->GetSenderAdditionVisible(i));
    }
    const std::uint8_t choice = dialog->ManualLayout() ? 1 : 0;
    dialog.reset();

    if (choice == doc_.ManualLayout) {
        for (TDrawRect* f : doc_.FixedFrames)
            if (auto* meta = dynamic_cast<TMetaRect*>(f)) meta->RecalcFontHeight();
        bool placementChanged = false;
        if (doc_.ManualLayout) {
            BeginPlacement();
            const std::size_t n = m.size();
            std::size_t from = 0, to = n;
            if (!label) {
                // The first nine frames are the addressee's and the barcode, the rest the sender's.
                const bool addressee = doc_.DisplaySides == 0 || doc_.DisplaySides == 1;
                const bool sender = doc_.DisplaySides == 0 || doc_.DisplaySides == 2;
                from = addressee ? 0 : std::min<std::size_t>(9, n);
                to = sender ? n : std::min<std::size_t>(9, n);
            }
            for (std::size_t i = from; i < to; ++i) placementChanged |= SyncFramePlacement(*m[i]);
        }
        if (placementChanged) {
            RelayoutAfterPlacement();
            // Frames came onto or left the paper: older steps would replay at stale drawing-order
            // indexes.
            doc_.UndoHistory.Clear();
        }
        RefillFrames();
    } else {
        doc_.SetManualLayout(choice);
        RefillFrames();
        doc_.UndoHistory.Clear();
        RelayoutAfterPlacement();
    }
    MarkModified();
    Repaint();
}

void ObjectCommands::DetailSender() {
    TSenderRect* block = doc_.SenderBlock.get();
    if (!block) return;
    auto dialog = dialogs_.LayoutDetailDialog();
    dialog->SetDesignMode(true);
    dialog->SetManualLayout(block->Compact() ? 0 : 1);
    dialog->SetSides(2);
    dialog->SetSenderPosVisible(block->GetPosVisible() != 0);
    for (int i = 0; i < 3; ++i) dialog->SetSenderAddressVisible(i, block->GetAddressVisible(i) != 0);
    dialog->SetSenderNameVisible(block->GetNameVisible() != 0);
    dialog->SetSenderCorpVisible(block->GetCorpVisible() != 0);
    dialog->SetSenderDptmntVisible(block->GetDptmntVisible(0) != 0);
    dialog->SetSenderPostVisible(block->GetPostVisible() != 0);
    for (int i = 0; i < 4; ++i) dialog->SetSenderAdditionVisible(i, block->GetContactVisible(i) != 0);
    dialog->SetLayoutDetail(doc_.DataFormSetting);
    if (dialog->Execute() != kModalOk) return;

    TDataFormSetting answer = doc_.DataFormSetting;
    dialog->GetLayoutDetail(answer);
    TDataFormSetting& d = doc_.DataFormSetting;
    TakeSpans(d, answer, kDetailDesign);

    const int nameSize = d.SendNameSize();
    block->CompactName().SizeStep = nameSize;
    block->DetailName().SizeStep = nameSize;
    block->DetailCompany().SizeStep = nameSize;
    for (int i = 0; i < 2; ++i) block->GetDptmnt(i)->SizeStep = nameSize;
    block->DetailPost().SizeStep = nameSize;
    block->CompactAddress().SizeStep = d.SendAddressSize();
    for (int i = 0; i < 3; ++i) block->GetAddress(i)->SizeStep = d.SendAddressSize();
    for (int i = 0; i < 2; ++i) block->GetAddition(i)->SizeStep = d.SendAdditionSize();
    for (int i = 0; i < 4; ++i) block->GetContact(i)->SizeStep = d.SendAdditionSize();
    block->CompactName().SetCorpRatio((10 - d.CorpRatio()) / 10.0);
    block->CompactName().SetDptmntRatio((10 - d.DptmntRatio()) / 10.0);
    block->CompactName().SetPostRatio((10 - d.PostRatio()) / 10.0);

    const bool wasManual = block->Compact() == 0;
    block->SetCompact(0);
    block->SetPosVisible(dialog->GetSenderPosVisible() ? 1 : 0);
    for (int i = 0; i < 3; ++i) block->SetAddressVisible(i, dialog->GetSenderAddressVisible(i) ? 1 : 0);
    block->SetNameVisible(dialog->GetSenderNameVisible() ? 1 : 0);
    block->SetCorpVisible(dialog->GetSenderCorpVisible() ? 1 : 0);
    block->SetDptmntVisible(0, dialog->GetSenderDptmntVisible() ? 1 : 0);
    block->SetPostVisible(dialog->GetSenderPostVisible() ? 1 : 0);
    for (int i = 0; i < 4; ++i) block->SetContactVisible(i, dialog->GetSenderAdditionVisible(i) ? 1 : 0);
    const bool manual = dialog->ManualLayout() != 0;
    dialog.reset();
    if (manual != wasManual || !manual) {
        block->SetCompact(manual ? 0 : 1);
        block->SetSelectedItem(nullptr);
    }
    block->RecalcFontHeights();
    doc_.DefaultSender->Assign(*block);
    doc_.DefaultSender->Frame().Reset();
    doc_.DefaultsChanged = true;
    if (!block->SenderTitle.empty()) RefillFrames();
    MarkModified();
    Repaint();
}

// ---- data format ----

void ObjectCommands::DataForm() {
    if (!doc_.LayoutReady) return;
    if (doc_.Kind() == EditorKind::Design) {
        DataFormSender();
        return;
    }
    auto dialog = dialogs_.DataFormDialog();
    dialog->SetDataFormat(doc_.DataFormSetting);
    dialog->SetPaperKind(doc_.PaperKind());
    if (dialog->Execute() != kModalOk) return;
    TDataFormSetting answer = doc_.DataFormSetting;
    dialog->GetDataFormat(answer);
    dialog.reset();
    TDataFormSetting& d = doc_.DataFormSetting;
    TakeSpans(d, answer, doc_.Kind() == EditorKind::Label ? kFormatLabel : kFormatAddress);
    TakeHonorifics(d, answer);
    for (OwnedFrames* set : {&doc_.AutoFrames, &doc_.ManualFrames})
        for (auto& f : *set)
            if (auto* a = dynamic_cast<TAddressRect*>(f.get())) a->SetVertNumeral(d.VertNumeral());
    RefillFrames();
    MarkModified();
    Repaint();
}

void ObjectCommands::DataFormSender() {
    TSenderRect* block = doc_.SenderBlock.get();
    if (!block || Current() != block) return;
    auto dialog = dialogs_.DataFormDialog();
    dialog->SetDataFormat(doc_.DataFormSetting);
    dialog->SetDesignMode(true);
    if (dialog->Execute() != kModalOk) return;
    TDataFormSetting answer = doc_.DataFormSetting;
    dialog->GetDataFormat(answer);
    dialog.reset();
    TDataFormSetting& d = doc_.DataFormSetting;
    TakeSpans(d, answer, kFormatAddress);
    block->CompactAddress().SetVertNumeral(d.VertNumeral());
    for (int i = 0; i < 3; ++i) block->GetAddress(i)->SetVertNumeral(d.VertNumeral());
    RefillFrames();
    MarkModified();
    Repaint();
}

// ---- display settings ----

void ObjectCommands::PutBack(TDrawRect& object, const TDrawRect& copy) {
    const TRect old = object.GetLayoutRect();
    object.Assign(copy);
    KeepCorner(object, old);
    object.SetZoom(doc_.Zoom);
    TRect r = object.GetLayoutRect();
    if (r.Right < 0) r = {0, r.Top, r.Width(), r.Bottom};
    if (r.Bottom < 0) r = {r.Left, 0, r.Right, r.Height()};
    if (!(r == object.GetLayoutRect())) object.SetLayoutRect(r);
}

void ObjectCommands::IllustSet() {
    auto* picture = dynamic_cast<TIllustRect*>(Current());
    if (!picture) return;
    auto dialog = dialogs_.IllustSettingDialog();
    dialog->LoadFromRect(*picture);
    if (dialog->Execute() != kModalOk) return;
    NewGroup(kUndoChanged);
    const int first = RecordBefore(*picture, ListIndex(picture));
    StoreSelection(0);
    PutBack(*picture, dialog->EditRect());
    RecordAfter(first, *picture);
    dialog.reset();

    for (TDrawRect* object : FrameRefs(doc_.Selection)) {
        if (object == picture) continue;
        if (auto* other = dynamic_cast<TIllustRect*>(object)) {
            const int item = RecordBefore(*other, ListIndex(other));
            other->SetMaskIndex(picture->MaskIndex());
            other->Frame().Assign(picture->Frame());
            RecordAfter(item, *other);
        } else if (auto* text = dynamic_cast<TWordRect*>(object)) {
            const int item = RecordBefore(*text, ListIndex(text));
            text->Frame().Assign(picture->Frame());
            RecordAfter(item, *text);
        } else if (auto* block = dynamic_cast<TSenderRect*>(object)) {
            const int item = RecordBefore(*block, -1);
            block->Frame().Assign(picture->Frame());
            RecordAfter(item, *block);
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
    NewGroup(kUndoChanged);
    const int first = RecordBefore(*text, ListIndex(text));
    StoreSelection(0);
    PutBack(*text, dialog->EditRect());

    // New texts are Japanese: a Latin face gives its size and style to the default Gothic face.
    TWordRect& def = *doc_.DefaultWord;
    CopyTextLook(*text, def);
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
            const int item = RecordBefore(*other, ListIndex(other));
            if (other->Horizontal() != text->Horizontal()) {
                other->SetHorizontal(text->Horizontal());
                other->SetLayoutRect(TurnedRect(other->GetLayoutRect()));
            }
            CopyTextLook(*text, *other);
            other->Frame().Assign(text->Frame());
            RecordAfter(item, *other);
        } else if (auto* picture = dynamic_cast<TIllustRect*>(object)) {
            const int item = RecordBefore(*picture, ListIndex(picture));
            picture->Frame().Assign(text->Frame());
            RecordAfter(item, *picture);
        } else if (auto* block = dynamic_cast<TSenderRect*>(object)) {
            const int item = RecordBefore(*block, -1);
            if (block->GetHorizontal() != text->Horizontal()) {
                block->SetHorizontal(text->Horizontal());
                block->SetLayoutRect(TurnedRect(block->GetBlockLayoutRect()));
                block->ResetItemRect(-1);
            }
            block->SetFont(text->Font());
            block->Frame().Assign(text->Frame());
            RecordAfter(item, *block);
        } else if (auto* frame = dynamic_cast<TMetaRect*>(object); frame && FixedIndex(object) >= 0) {
            const int item = RecordBefore(*frame, FixedIndex(frame));
            frame->SetFont(text->Font());
            RecordAfter(item, *frame);
        }
    }
    Finish();
}

void ObjectCommands::IllustNaturalSize() {
    if (!dynamic_cast<TIllustRect*>(Current())) return;
    bool any = false;
    for (TDrawRect* object : FrameRefs(doc_.Selection)) {
        auto* picture = dynamic_cast<TIllustRect*>(object);
        if (!picture) continue;
        if (!any) {
            NewGroup(kUndoMoved);
            StoreSelection(0);
            any = true;
        }
        const TRect old = picture->GetLayoutRect();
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

namespace {

// Screen pixels between grid points by grid kind; the grid does not scale with the zoom.

}  // namespace

void InstallObjectCommands(TEditorWindow& window, IEditorDialogs& dialogs) {
    TEditorWindow* w = &window;
    PrintDocument& doc = window.Document();
    ObjectCommandView view;
    view.grid = [w] {
        GridSnap grid;
        for (int kind = 0; kind < 4; ++kind)
            if (QAction* a = w->Action(kGridActionNames[kind]); a && a->isChecked()) grid.kind = kind;
        grid.pitch = GridPitchTable[std::size_t(grid.kind)];
        QAction* adjust = w->Action("actAdjustGrid");
        grid.adjust = adjust && adjust->isChecked();
        return grid;
    };
    view.chooseViewRect = [w](int index) {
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
    auto cmd = std::make_shared<ObjectCommands>(doc, dialogs, view);

    auto ready = [&doc] { return doc.LayoutReady; };
    auto currentIs = [cmd](std::uint8_t kind) {
        return [cmd, kind] {
            const TDrawRect* c = cmd->Current();
            return c && (c->GetKind() & 0x7F) == kind;
        };
    };
    using C = TEditorWindow::EditorCommand;
    window.SetCommand("actWord", C{[cmd] { cmd->Word(false); }, ready, {}, {}});
    window.SetCommand("actWordEdit", C{[cmd] { cmd->Word(true); }, currentIs(dkWord), {}, currentIs(dkWord)});
    window.SetCommand("actFigure", C{[cmd] { cmd->Figure(false); }, ready, {}, {}});
    window.SetCommand("actFigureSet", C{[cmd] { cmd->Figure(true); }, currentIs(dkFigure), {}, currentIs(dkFigure)});
    window.SetCommand("actQRCode", C{[cmd] { cmd->QRCode(false); }, ready, {}, {}});
    window.SetCommand("actQRCodeSet", C{[cmd] { cmd->QRCode(true); }, currentIs(dkQRCode), {}, currentIs(dkQRCode)});
    window.SetCommand("actIllustSet", C{[cmd] { cmd->IllustSet(); }, currentIs(dkIllust), {}, currentIs(dkIllust)});
    window.SetCommand("actWordSet", C{[cmd] { cmd->WordSet(); }, currentIs(dkWord), {}, currentIs(dkWord)});
    window.SetCommand("pmiIllustDef", C{[cmd] { cmd->IllustNaturalSize(); }, currentIs(dkIllust), {}, currentIs(dkIllust)});
    if (doc.Kind() == EditorKind::Design) {
        // The design editor's detail and format commands work on the sender block.
        window.SetCommand("actDetail", C{[cmd] { cmd->Detail(); }, ready, {}, currentIs(dkSender)});
        window.SetCommand("actDataForm", C{[cmd] { cmd->DataForm(); }, ready, {}, currentIs(dkSender)});
        return;
    }
    window.SetCommand("actDetail", C{[cmd] { cmd->Detail(); }, ready, {}, {}});
    window.SetCommand("actDataForm", C{[cmd] { cmd->DataForm(); }, ready, {}, {}});
    window.SetCommand("actFont", C{[cmd] { cmd->Font(); }, [cmd] { return cmd->FontEnabled(); }, {}, {}});
    if (doc.Kind() == EditorKind::Address)
        window.SetCommand("actBarcodeSet", C{[cmd] { cmd->BarcodeSet(); }, [cmd] { return cmd->BarcodeSetEnabled(); }, {}, {}});
    else
        window.SetCommand("actAdditionSet", C{[cmd] { cmd->AdditionSet(); }, ready, {}, {}});
}

}  // namespace qv
