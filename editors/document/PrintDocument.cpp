/*
 * Sets up, empties and closes a print layout document, and switches between its automatic and
 * manual sets of fixed frames. Tables of frame definitions decide the order of both sets, and the
 * paper areas, the captions and the first drawing order find frames by that position. The frame
 * vectors and free-object lists own their objects, while FixedFrames, ZOrderList, Selection and
 * the frame-choice list hold plain pointers that must be dropped or rebuilt with them. A new
 * layout takes its sizes from the paper, prepares the frames, hands them the data-format record
 * and then runs the hooks that fill and show them. Emptying keeps the fixed frames and resets
 * their content, so each set is built once and reused.
 */
#include "editors/document/PrintDocument.h"

#include <algorithm>

#include "platform/AppInfo.h"
#include "app/shared/AppSubFont.h"
#include "app/shared/AppSubMsgBox.h"
#include "printdialogs/core/DataFrm.h"
#include "printmodel/ImageUtils.h"
#include "platform/MessageBoxService.h"
#include "app/settings/Settings.h"
#include "platform/text/Cp932.h"
#include "platform/text/SjisLiteral.h"

namespace qv {

namespace {

using F = FrameClass;

// The positions are fixed: InitNewLayout puts 0 to 2 (addressee) and 4 to 6 (sender) into the
// drawing order, and AutoAreas[i] of the paper belongs to entry i. Inserting or moving an entry
// shifts all of these.
const std::vector<FixedFrameDef> kAddressAuto = {
    {F::Pos, false, "郵便番号", 0},          {F::Address, false, "住所", 0},
    {F::Name, false, "名前", 0},             {F::Barcode, false, "バーコード", 0},
    {F::Pos, true, "差出人郵便番号", 0},     {F::Address, true, "差出人住所", 0},
    {F::Name, true, "差出人名前", 0},        {F::Addition, false, "差出人連絡先１", 0},
    {F::Addition, false, "差出人連絡先２", 0},
};

// Company, department and post have frames of their own here, where the auto set leaves them to
// the name frame. The last four entries carry item codes 19 to 22, which ClearLayout leaves alone
// in the address editor.
const std::vector<FixedFrameDef> kAddressManual = {
    {F::Pos, false, "郵便番号", 0},         {F::Address, false, "住所１", 0},
    {F::Address, false, "住所２", 0},       {F::Address, false, "住所３", 0},
    {F::Corp, false, "会社", 0},            {F::Corp, false, "部署", 0},
    {F::Corp, false, "役職", 0},            {F::Name, false, "名前", 0},
    {F::Barcode, false, "バーコード", 0},   {F::Pos, true, "差出人郵便番号", 0},
    {F::Address, true, "差出人住所１", 0},  {F::Address, true, "差出人住所２", 0},
    {F::Address, true, "差出人住所３", 0},  {F::Corp, true, "差出人会社", 0},
    {F::Corp, true, "差出人部署", 0},       {F::Corp, true, "差出人役職", 0},
    {F::Name, true, "差出人名前", 0},       {F::Addition, false, "差出人連絡先１", 19},
    {F::Addition, false, "差出人連絡先２", 20}, {F::Addition, false, "差出人連絡先３", 21},
    {F::Addition, false, "差出人連絡先４", 22},
};

// Both label sets take these four in the same order, which lets SetManualLayout pair the items of
// the two sets by their rank.
const std::vector<FixedFrameDef> kLabelAdditions = {
    {F::Addition, false, "追加情報１", 0},
    {F::Addition, false, "追加情報２", 0},
    {F::Addition, false, "追加情報３", 0},
    {F::Addition, false, "追加情報４", 0},
};

// The barcode goes last so that a card and a label share the index of every other frame. In the
// auto set the data frames are 0 to 2, the additional items 3 to 6 and a label's barcode 7; in the
// manual set they are 0 to 7, 8 to 11 and 12.
std::vector<FixedFrameDef> LabelSet(std::vector<FixedFrameDef> data, bool withBarcode) {
    data.insert(data.end(), kLabelAdditions.begin(), kLabelAdditions.end());
    if (withBarcode) data.push_back({F::Barcode, false, "バーコード", 0});
    return data;
}

const std::vector<FixedFrameDef> kLabelAutoData = {
    {F::Pos, false, "郵便番号", 0}, {F::Address, false, "住所", 0}, {F::Name, false, "名前", 0}};
const std::vector<FixedFrameDef> kLabelManualData = {
    {F::Pos, false, "郵便番号", 0}, {F::Address, false, "住所１", 0}, {F::Address, false, "住所２", 0},
    {F::Address, false, "住所３", 0}, {F::Corp, false, "会社", 0},    {F::Corp, false, "部署", 0},
    {F::Corp, false, "役職", 0},     {F::Name, false, "名前", 0}};

// These sets are built at program start from the tables above. Objects of one source file are
// initialized in the order they are written, so the data tables and kLabelAdditions must stay
// above this line.
const std::vector<FixedFrameDef> kLabelAuto = LabelSet(kLabelAutoData, true);
const std::vector<FixedFrameDef> kCardAuto = LabelSet(kLabelAutoData, false);
const std::vector<FixedFrameDef> kLabelManual = LabelSet(kLabelManualData, true);
const std::vector<FixedFrameDef> kCardManual = LabelSet(kLabelManualData, false);
const std::vector<FixedFrameDef> kNone;

// The sender flag is used for postal code, address, company and name frames, and the item code for
// additional items; the other classes ignore them. The null result is reached for a value outside
// FrameClass, and callers do not test for it.
std::unique_ptr<TDrawRect> MakeFrame(const FixedFrameDef& def) {
    const std::uint8_t sender = def.sender ? 1 : 0;
    switch (def.cls) {
    case F::Pos: {
        auto r = std::make_unique<TPosRect>();
        r->SenderFlag = sender;
        return r;
    }
    case F::Address: {
        auto r = std::make_unique<TAddressRect>();
        r->SenderFlag = sender;
        return r;
    }
    case F::Corp: {
        auto r = std::make_unique<TCorpRect>();
        r->SenderFlag = sender;
        return r;
    }
    case F::Name: {
        auto r = std::make_unique<TNameRect>();
        r->SenderFlag = sender;
        return r;
    }
    case F::Addition: {
        auto r = std::make_unique<TAdditionRect>();
        r->ItemCode = def.itemCode;
        return r;
    }
    case F::Barcode:
        return std::make_unique<TBarcodeRect>();
    }
    return nullptr;
}

// The maximum character-size step of a text frame; nullptr for the others.
int* SizeStepOf(TDrawRect& frame) {
    if (auto* a = dynamic_cast<TAddressRect*>(&frame)) return &a->SizeStep;
    if (auto* n = dynamic_cast<TNameRect*>(&frame)) return &n->SizeStep;
    if (auto* c = dynamic_cast<TCorpRect*>(&frame)) return &c->SizeStep;
    if (auto* d = dynamic_cast<TAdditionRect*>(&frame)) return &d->SizeStep;
    return nullptr;
}

// The top bit of the kind is masked off before comparing, so a kind with 0x80 set counts the same
// as the kind without it.
bool IsSenderFrame(const TDrawRect& frame) {
    const std::uint8_t kind = frame.GetKind() & 0x7F;
    return kind == dkSenderPos || kind == dkSenderAddress || kind == dkSenderName;
}

// Turns a stored index into a scale in tenths, counting down from full size: 0 gives 1.0, 3 gives
// 0.7 and 5 gives 0.5.
double RatioOf(std::int32_t index) { return (10 - index) / 10.0; }

void SetRatios(TNameRect& name, const TDataFormSetting& d) {
    name.SetCorpRatio(RatioOf(d.CorpRatio()));
    name.SetDptmntRatio(RatioOf(d.DptmntRatio()));
    name.SetPostRatio(RatioOf(d.PostRatio()));
}

// The face name is converted to CP932 to match the Shift-JIS character set given with it.
AppFont NewFrameFont() {
    AppFont font;
    SetFontAttrs(&font, kShiftJisCharset, text::Sjis("ＭＳ 明朝"), 12, 0);
    return font;
}

// Leaves ItemCode as it is; the label branch of ClearLayout resets that itself.
void ClearAddition(TAdditionRect& item) {
    item.SetVisible(0);
    item.SetCaption(u"");
    item.SetText(u"");
}

}  // namespace

// Any label mode other than card yields the label set, and the address editor ignores the mode.
// The design editor gets the shared empty table, so callers can loop over the result without a
// test.
const std::vector<FixedFrameDef>& AutoFrameDefs(EditorKind kind, std::uint8_t labelMode) {
    switch (kind) {
    case EditorKind::Address: return kAddressAuto;
    case EditorKind::Label: return labelMode == kLabelModeCard ? kCardAuto : kLabelAuto;
    case EditorKind::Design: break;
    }
    return kNone;
}

const std::vector<FixedFrameDef>& ManualFrameDefs(EditorKind kind, std::uint8_t labelMode) {
    switch (kind) {
    case EditorKind::Address: return kAddressManual;
    case EditorKind::Label: return labelMode == kLabelModeCard ? kCardManual : kLabelManual;
    case EditorKind::Design: break;
    }
    return kNone;
}

// The label editor makes no frames here because LabelMode still has its default, and card sets
// lack the barcode. BackImage must exist from here on for a design, since ClearLayout and
// InitNewLayout use it without a null test.
PrintDocument::PrintDocument(EditorKind kind) : kind_(kind) {
    DefaultWord = std::make_unique<TWordRect>();
    DefaultFigure = std::make_unique<TFigureRect>();
    if (kind_ == EditorKind::Design) {
        BackImage = std::make_unique<TBackImage>();
        DefaultSender = std::make_unique<TSenderRect>();
    }
    if (kind_ == EditorKind::Address) MakeFrames();
    ResetViewRectList();
}

PrintDocument::~PrintDocument() = default;

// The mode has to be set before this call. Once the auto set exists a further call does nothing,
// so a later change of LabelMode does not rebuild the frames.
void PrintDocument::CreateFixedFrames() {
    if (kind_ == EditorKind::Label && AutoFrames.empty()) MakeFrames();
}

// Frames and captions are appended in step, so that index i of a caption list belongs to frame i;
// FrameCaption relies on it. The auto set becomes the active one, in agreement with the initial
// ManualLayout of 0.
void PrintDocument::MakeFrames() {
    for (const auto& def : AutoFrameDefs(kind_, LabelMode)) {
        AutoFrames.push_back(MakeFrame(def));
        autoCaptions_.push_back(text::Sjis(def.caption));
    }
    for (const auto& def : ManualFrameDefs(kind_, LabelMode)) {
        ManualFrames.push_back(MakeFrame(def));
        manualCaptions_.push_back(text::Sjis(def.caption));
    }
    FixedFrames.clear();
    for (auto& f : AutoFrames) FixedFrames.push_back(f.get());
}

std::uint8_t PrintDocument::PaperKind() const {
    return kind_ == EditorKind::Design ? 0 : PaperFormat.Kind;
}

// Looks the frame up by address, not by content, so it works for frames of the inactive set too
// and a null or free object gives the empty string.
std::string PrintDocument::FrameCaption(const TDrawRect* frame) const {
    for (std::size_t i = 0; i < AutoFrames.size(); ++i)
        if (AutoFrames[i].get() == frame) return autoCaptions_[i];
    for (std::size_t i = 0; i < ManualFrames.size(); ++i)
        if (ManualFrames[i].get() == frame) return manualCaptions_[i];
    return {};
}

TBarcodeRect* PrintDocument::Barcode(bool manual) const {
    const OwnedFrames& set = manual ? ManualFrames : AutoFrames;
    for (const auto& f : set)
        if (auto* b = dynamic_cast<TBarcodeRect*>(f.get())) return b;
    return nullptr;
}

// Writes to both sets, not just the active one, so a later switch of sets needs no second call. It
// must run after DataFormSetting has been replaced, as the frames keep copies of the values.
void PrintDocument::ApplyDataFormToFrames() {
    const TDataFormSetting& d = DataFormSetting;
    const bool label = kind_ == EditorKind::Label;
    for (OwnedFrames* set : {&AutoFrames, &ManualFrames}) {
        for (auto& f : *set) {
            // Frames without a size step are passed over. Of the rest, addresses and additional
            // items have their own settings, and the last branch gives name and company frames the
            // name size.
            int* step = SizeStepOf(*f);
            if (!step) continue;
            const bool sender = IsSenderFrame(*f);
            if (auto* a = dynamic_cast<TAddressRect*>(f.get())) {
                *step = sender ? d.SendAddressSize() : d.AddressSize();
                a->SetVertNumeral(d.VertNumeral());
            } else if (dynamic_cast<TAdditionRect*>(f.get())) {
                *step = label ? d.AdditionSize() : d.SendAdditionSize();
            } else {
                *step = sender ? d.SendNameSize() : d.NameSize();
            }
        }
    }
    // Ratios matter in the auto set, where one name frame also scales the company, department and
    // post lines.
    for (auto& f : AutoFrames)
        if (auto* n = dynamic_cast<TNameRect*>(f.get())) SetRatios(*n, d);
    if (SenderBlock) {
        // The design's sender block: its name and company information take the sender name step.
        SenderBlock->CompactName().SizeStep = d.SendNameSize();
        SenderBlock->DetailName().SizeStep = d.SendNameSize();
        SenderBlock->DetailCompany().SizeStep = d.SendNameSize();
        for (int i = 0; i < 2; ++i) SenderBlock->GetDptmnt(i)->SizeStep = d.SendNameSize();
        SenderBlock->DetailPost().SizeStep = d.SendNameSize();
    }
}

FrameRefs PrintDocument::FreeObjects() const {
    FrameRefs out;
    for (const auto& o : IllustList) out.push_back(o.get());
    for (const auto& o : WordList) out.push_back(o.get());
    for (const auto& o : FigureList) out.push_back(o.get());
    for (const auto& o : QRCodeList) out.push_back(o.get());
    return out;
}

// Destroys the objects, so any plain pointer to them dangles afterwards. ClearLayout therefore
// empties the selection and drawing order first and resets the frame-choice list before it runs a
// hook.
void PrintDocument::ClearFreeObjects() {
    IllustList.clear();
    WordList.clear();
    FigureList.clear();
    QRCodeList.clear();
}

// The first entry stands for no frame and has a null object, so users of the list must test the
// pointer.
void PrintDocument::ResetViewRectList() {
    ViewRectList.clear();
    ViewRectList.push_back({text::Sjis("なし"), nullptr});
}

// Drops the pointers to objects before the objects themselves. LayoutReady, Modified and Caption
// are not touched; CloseDocument or InitNewLayout sets what it needs of them afterwards.
void PrintDocument::ClearLayout() {
    Selection.clear();
    SelectionIndex = -1;
    ZOrderList.clear();
    Zoom = 0;
    if (kind_ == EditorKind::Design) {
        DataFormSetting = TDataFormSetting();
        DataFormSetting.SetSendPosMark(1);
        BackImage->Clear();
        ClearFreeObjects();
        SenderBlock.reset();
    } else {
        // Shows every manual frame, barcode and additional items included; the steps below hide
        // again those that must start hidden, so they have to come after this one.
        for (auto& f : ManualFrames) f->SetVisible(1);
        if (kind_ == EditorKind::Address) {
            // The auto set's two contact items are placed only when the sender has them; the
            // manual set's four stay placed and only lose their texts.
            for (auto& f : AutoFrames)
                if (auto* item = dynamic_cast<TAdditionRect*>(f.get())) ClearAddition(*item);
            for (auto& f : ManualFrames)
                if (auto* item = dynamic_cast<TAdditionRect*>(f.get())) {
                    item->SetCaption(u"");
                    item->SetText(u"");
                }
        } else {
            for (OwnedFrames* set : {&AutoFrames, &ManualFrames})
                for (auto& f : *set)
                    if (auto* item = dynamic_cast<TAdditionRect*>(f.get())) {
                        // In the label editor the item code is part of the content and goes with
                        // it. The address editor's codes come from the frame table and stay.
                        item->ItemCode = 0;
                        ClearAddition(*item);
                    }
        }
        // Runs after all manual frames were made visible; placed earlier, the manual set's emptied
        // barcode would show again.
        for (bool manual : {false, true})
            if (TBarcodeRect* b = Barcode(manual)) {
                b->ClearBarcode();
                b->SetVisible(0);
            }
        // The record is renewed before the loop below reads the vertical-digit flag from it. Size
        // steps and ratios in the frames keep their old values until ApplyDataFormToFrames runs.
        DataFormSetting = TDataFormSetting();
        for (OwnedFrames* set : {&AutoFrames, &ManualFrames})
            for (auto& f : *set)
                if (auto* a = dynamic_cast<TAddressRect*>(f.get())) a->SetVertNumeral(DataFormSetting.VertNumeral());
        ClearFreeObjects();
    }
    ResetViewRectList();
    Run(Hooks.updateObjectActions, *this);
    // The undo steps and any group still open describe the content just removed, so they go with
    // it.
    UndoHistory.Clear();
    UndoGroup.reset();
}

// Both images are unset first and set together at the end, so a paper without a usable picture
// leaves both empty rather than keeping those of the previous paper.
void PrintDocument::LoadPaperPicture() {
    PaperImage.reset();
    PaperScreenImage.reset();
    const std::string name = ShortString(PaperFormat.Picture);
    // A paper that names no picture is normal and gives no message, unlike a named picture that
    // cannot be loaded.
    if (name.empty()) return;
    // The name comes from a paper file: only a plain file name in the pictures' folder is read.
    const std::optional<std::string> utf8 = cp932::ToUtf8(name);
    const std::filesystem::path leaf = utf8 ? std::filesystem::path(*utf8) : std::filesystem::path();
    std::unique_ptr<TGraphic> picture;
    // Comparing with filename() refuses a name with a folder part: "a/b.bmp" differs from "b.bmp".
    // The names "." and ".." equal their own filename and need separate tests, as does a backslash
    // where the platform does not treat it as a separator. A refused name ends in the same message
    // as an unreadable file.
    if (utf8 && leaf.has_filename() && leaf == leaf.filename() && *utf8 != "." && *utf8 != ".." &&
        utf8->find('\\') == std::string::npos) {
        // An exception from the loader is turned into a missing picture, so it cannot break off
        // the set-up of the document half-way.
        try {
            int dpi = 0;
            picture = LoadPictureFile(std::filesystem::path(G().gExePath) / "Common" / "Format" / leaf, dpi);
        } catch (const std::exception&) {
            picture.reset();
        }
    }
    if (!picture || picture->bitmap.IsEmpty()) {
        // The document is still usable without the picture: the frames carry the layout.
        ShowMsgBoxPos(MessageOwner, text::Sjis("用紙の画像が読み込めませんでした  "), "", MB_OK | MB_ICONINFORMATION);
        return;
    }
    PaperImage = std::move(picture->bitmap);
    PaperScreenImage = Dib();
}

// Expects an emptied document with its paper copied in and, for address and label, its fixed
// frames made. Free objects, selection and undo history are not cleared here, so ClearLayout has
// to come first when something was open.
bool PrintDocument::InitNewLayout() {
    const bool design = kind_ == EditorKind::Design;
    const int width = design ? DesignPaper.Width : PaperFormat.Width;
    const int height = design ? DesignPaper.Height : PaperFormat.Height;

    if (kind_ == EditorKind::Address) LoadPaperPicture();
    // gPaperScale is not a member of the document: setting up another document replaces it.
    gPaperScale = PaperScaleFor(width, height, kind_ == EditorKind::Label);
    PaperPixelWidth = PieceExtent(width);
    PaperPixelHeight = PieceExtent(height);
    if (Hooks.updatePrintableRect)
        Hooks.updatePrintableRect(*this);
    else
        PrintableRect = {0, 0, PaperPixelWidth, PaperPixelHeight};

    // The background takes its rectangle from PrintableRect, so this must follow the hook or the
    // whole-paper default above.
    if (design) {
        BackImage->SetPaperSize({width, height});
        BackImage->SetRect(PrintableRect);
        DataFormSetting = NewLayoutDataFormat(TFormatEditor::Design);
    } else {
        // Every text frame but the postal codes starts at size step 3; the auto set's name frames
        // scale company, department and post lines to 0.7, 0.6 and 0.5.
        for (OwnedFrames* set : {&AutoFrames, &ManualFrames})
            for (auto& f : *set)
                if (int* step = SizeStepOf(*f)) *step = 3;
        // The steps and ratios set here are starting values. ApplyDataFormToFrames below writes
        // those of the new data-format record over them, where an index of 3 would again give 0.7.
        for (auto& f : AutoFrames)
            if (auto* n = dynamic_cast<TNameRect*>(f.get())) {
                n->SetCorpRatio(0.7);
                n->SetDptmntRatio(0.6);
                n->SetPostRatio(0.5);
            }

        // The label editor uses the document's own Horizontal, while the address editor takes the
        // paper's Direction and reduces any nonzero value to 1.
        const std::uint8_t direction =
            kind_ == EditorKind::Label ? Horizontal : static_cast<std::uint8_t>(PaperFormat.Direction != 0 ? 1 : 0);
        const AppFont font = NewFrameFont();
        for (OwnedFrames* set : {&AutoFrames, &ManualFrames})
            for (auto& f : *set) {
                // Barcodes take a direction but no font. For text frames the height is
                // recalculated last, once both font and direction are in place.
                if (auto* b = dynamic_cast<TBarcodeRect*>(f.get())) {
                    b->SetHorizontal(direction);
                } else if (auto* m = dynamic_cast<TMetaRect*>(f.get())) {
                    m->SetFont(font);
                    m->SetHorizontal(direction);
                    m->RecalcFontHeight();
                }
            }

        ZOrderList.clear();
        // DisplaySides 0 places both sides, 1 the addressee and 2 the sender. Index 0 of the list
        // is frontmost, so the postal code lies before the address and the address before the
        // name. The barcode at 3 and the contact items at 7 and 8 are not placed here.
        if (kind_ == EditorKind::Address) {
            if (DisplaySides == 0 || DisplaySides == 1)
                for (std::size_t i : {0u, 1u, 2u}) ZOrderList.push_back(AutoFrames[i].get());
            if (DisplaySides == 0 || DisplaySides == 2)
                for (std::size_t i : {4u, 5u, 6u}) ZOrderList.push_back(AutoFrames[i].get());
        } else {
            // The index is not checked, so CreateFixedFrames must have run before a label or card
            // is set up.
            for (std::size_t i : {0u, 1u, 2u}) ZOrderList.push_back(AutoFrames[i].get());
        }

        // The count comes from the paper record and is limited twice: by the clamp and by the
        // number of frames. A count of 13 in the address editor sets its 9 auto frames, a negative
        // one sets none, and frames beyond the count keep their rectangle.
        const auto n = static_cast<std::size_t>(std::clamp<std::int32_t>(PaperFormat.AutoAreaCount, 0, 13));
        for (std::size_t i = 0; i < n && i < AutoFrames.size(); ++i) AutoFrames[i]->SetLayoutRect(PaperFormat.AutoAreas[i]);
        const auto m = static_cast<std::size_t>(std::clamp<std::int32_t>(PaperFormat.ManualAreaCount, 0, 22));
        for (std::size_t i = 0; i < m && i < ManualFrames.size(); ++i)
            ManualFrames[i]->SetLayoutRect(PaperFormat.ManualAreas[i]);

        TFormatEditor editor = TFormatEditor::Address;
        if (kind_ == EditorKind::Label) editor = IsCard() ? TFormatEditor::Card : TFormatEditor::Label;
        // The second argument tests the picture's name in the paper record, so it is true even
        // when loading that picture failed.
        DataFormSetting = NewLayoutDataFormat(editor, !ShortString(PaperFormat.Picture).empty());
        ApplyDataFormToFrames();
        // Filling comes after rectangles, fonts and size steps are settled, and before the
        // frame-choice list is rebuilt.
        Run(Hooks.fillFrames, *this);
    }

    Run(Hooks.rebuildViewRectList, *this);
    if (kind_ == EditorKind::Address) SenderChecked = DisplaySides == 0 || DisplaySides == 2;
    // Set before the layoutView hook, so that State() already reports a document when the view is
    // laid out.
    LayoutReady = true;
    // A new layout counts as changed from the start, and the cleared file name shows that it has
    // no file yet.
    Modified = true;
    FileName.clear();
    Caption = EditorTitle() + text::Sjis(" - 新規");
    Run(Hooks.layoutView, *this);
    return true;
}

// The set to copy from is worked out from value alone, not from which set was active before. Any
// nonzero value is stored as 1.
void PrintDocument::SetManualLayout(std::uint8_t value) {
    if (kind_ == EditorKind::Design) return;
    // A copy is needed because FixedFrames is refilled below, while the hook at the end must still
    // know which frames to take out of the drawing order.
    const FrameRefs oldSet = FixedFrames;
    const bool toManual = value != 0;
    ManualLayout = toManual ? 1 : 0;
    const OwnedFrames& from = toManual ? AutoFrames : ManualFrames;
    const OwnedFrames& to = toManual ? ManualFrames : AutoFrames;
    FixedFrames.clear();
    for (const auto& f : to) FixedFrames.push_back(f.get());

    const bool barcodes = kind_ == EditorKind::Address || LabelMode == kLabelModeLabel;
    if (barcodes) {
        TBarcodeRect* oldBarcode = Barcode(!toManual);
        TBarcodeRect* newBarcode = Barcode(toManual);
        if (oldBarcode && newBarcode && oldBarcode != newBarcode) {
            // Size and visibility are carried over; the barcode's content is not copied here.
            newBarcode->SetSizeIndex(oldBarcode->SizeIndex());
            newBarcode->SetVisible(oldBarcode->Visible());
        }
    }
    if (kind_ == EditorKind::Label) {
        // The four additional items are the same items in both sets.
        std::vector<TAdditionRect*> oldItems, newItems;
        for (const auto& f : from)
            if (auto* a = dynamic_cast<TAdditionRect*>(f.get())) oldItems.push_back(a);
        for (const auto& f : to)
            if (auto* a = dynamic_cast<TAdditionRect*>(f.get())) newItems.push_back(a);
        // Pairs the items by rank, the first of one set with the first of the other. The address
        // editor is left out, as its auto set has two contact items and its manual set four.
        for (std::size_t i = 0; i < oldItems.size() && i < newItems.size(); ++i) {
            if (oldItems[i] == newItems[i]) continue;
            newItems[i]->SetVisible(oldItems[i]->Visible());
            newItems[i]->ItemCode = oldItems[i]->ItemCode;
            newItems[i]->SetText(oldItems[i]->Text());
        }
    }
    // This method leaves ZOrderList alone and relies on the hook to change it. During loading, or
    // before a layout is ready, the set is switched without placing anything.
    if (!Loading && LayoutReady && Hooks.placeFixedFrames) Hooks.placeFixedFrames(*this, oldSet);
}

// The preview wins over a ready layout; FileCommandsEnabled depends on that to block file commands
// while it is shown.
DocumentState PrintDocument::State() const {
    if (PreviewMetafile) return DocumentState::Preview;
    return LayoutReady ? DocumentState::Document : DocumentState::NoDocument;
}

std::string PrintDocument::EditorTitle() const {
    switch (kind_) {
    case EditorKind::Address: return text::Sjis("宛名印刷");
    case EditorKind::Label: return text::Sjis(IsCard() ? "名刺印刷" : "ラベル印刷");
    case EditorKind::Design: return text::Sjis("文面印刷");
    }
    return {};
}

// The preview goes first, so the hook run by ClearLayout no longer sees the Preview state;
// LayoutReady is still unchanged at that moment. FileName and Modified are left to the caller.
void PrintDocument::CloseDocument() {
    PreviewMetafile.reset();
    ClearLayout();
    LayoutReady = false;
    Caption = EditorTitle();
}

// The index is checked against the list on each call, so one that has outlived a shorter selection
// gives null: with two objects selected, an index of 2 names none.
TDrawRect* PrintDocument::CurrentObject() const {
    if (SelectionIndex < 0 || std::size_t(SelectionIndex) >= Selection.size()) return nullptr;
    return Selection[std::size_t(SelectionIndex)];
}

}  // namespace qv
