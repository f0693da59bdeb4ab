/*
 * Builds the list of objects that can be picked by name and ties it to the document's selection.
 * RebuildViewRectList refills ViewRectList from the caption tables below and from the document's
 * object lists; ViewRectIndexOf and ChooseViewRect then translate between a position in that list
 * and the current object. The entries hold plain pointers and own nothing, so the list must be
 * rebuilt after objects are added or removed and before an index is used again.
 */
#include "editors/ViewRectList.h"

#include <algorithm>

#include "printdialogs/core/LytPrtRules.h"
#include "platform/text/SjisLiteral.h"

namespace qv {

namespace {

// A frame as the active set names it (the frame tables' caption) and how the list names it.
struct Entry {
    const char* frame;
    const char* shown;
    bool always;  // listed whatever its print flag
};

// Address editor, addressee side.
constexpr Entry kAddressManualTo[] = {
    {"郵便番号", "郵便番号", false}, {"住所１", "住所１", false}, {"住所２", "住所２", false},
    {"住所３", "住所３", false},     {"名前", "名前", false},     {"会社", "会社", false},
    {"部署", "部署", false},         {"役職", "役職", false},     {"バーコード", "バーコード", false},
};
// An automatic layout has one address frame in place of the three numbered ones, and here only the
// barcode still follows its print flag.
constexpr Entry kAddressAutoTo[] = {
    {"郵便番号", "郵便番号", true},
    {"住所", "住所", true},
    {"名前", "名前", true},
    {"バーコード", "バーコード", false},
};
// Address editor, sender side.
constexpr Entry kAddressManualFrom[] = {
    {"差出人郵便番号", "差出人郵便番号", false}, {"差出人住所１", "差出人住所１", false},
    {"差出人住所２", "差出人住所２", false},     {"差出人住所３", "差出人住所３", false},
    {"差出人名前", "差出人名前", false},         {"差出人会社", "差出人会社", false},
    {"差出人部署", "差出人部署", false},         {"差出人役職", "差出人役職", false},
    {"差出人連絡先１", "差出人連絡先１", false}, {"差出人連絡先２", "差出人連絡先２", false},
    {"差出人連絡先３", "差出人連絡先３", false}, {"差出人連絡先４", "差出人連絡先４", false},
};
constexpr Entry kAddressAutoFrom[] = {
    {"差出人郵便番号", "差出人郵便番号", true}, {"差出人住所", "差出人住所", true},
    {"差出人名前", "差出人名前", true},         {"差出人連絡先１", "差出人連絡先１", false},
    {"差出人連絡先２", "差出人連絡先２", false},
};
// Label and card editor: one group of data frames, named after the data they show.
constexpr Entry kLabelManualTo[] = {
    {"郵便番号", "郵便番号", false}, {"住所１", "住所１", false}, {"住所２", "住所２", false},
    {"住所３", "住所３", false},     {"名前", "名前", false},     {"会社", "会社", false},
    {"部署", "部署", false},         {"役職", "役職", false},
};
constexpr Entry kLabelAutoTo[] = {{"郵便番号", "郵便番号", true}, {"住所", "住所", true}, {"名前", "名前", true}};
// The frames carry the same captions as on the addressee side, so only the shown name tells the
// two apart: 住所１ is listed as 差出人住所１.
constexpr Entry kLabelManualFrom[] = {
    {"郵便番号", "差出人郵便番号", false}, {"住所１", "差出人住所１", false}, {"住所２", "差出人住所２", false},
    {"住所３", "差出人住所３", false},     {"名前", "差出人名前", false},     {"会社", "差出人会社", false},
    {"部署", "差出人部署１", false},       {"役職", "差出人役職", false},
};
constexpr Entry kLabelAutoFrom[] = {
    {"郵便番号", "差出人郵便番号", true}, {"住所", "差出人住所", true}, {"名前", "差出人名前", true}};
constexpr Entry kLabelItems[] = {
    {"追加情報１", "追加情報１", false}, {"追加情報２", "追加情報２", false},
    {"追加情報３", "追加情報３", false}, {"追加情報４", "追加情報４", false},
};
constexpr Entry kLabelBarcode[] = {{"バーコード", "バーコード", false}};

// The frame of the active set with that caption.
TDrawRect* ActiveFrame(const PrintDocument& doc, const std::string& caption) {
    // The first match wins. A caption the active set lacks gives null, which AddFrames skips.
    for (TDrawRect* f : doc.FixedFrames)
        if (doc.FrameCaption(f) == caption) return f;
    return nullptr;
}

template <std::size_t N>
void AddFrames(PrintDocument& doc, const Entry (&entries)[N]) {
    for (const Entry& e : entries) {
        TDrawRect* frame = ActiveFrame(doc, text::Sjis(e.frame));
        // A frame that is not in the active set is left out even when always is set, and the null
        // test must come first because Visible() is called through the pointer.
        if (frame && (e.always || frame->Visible())) doc.ViewRectList.push_back({text::Sjis(e.shown), frame});
    }
}

// Names follow the position in the list, counted from 1, so the third picture is イラスト3; when an
// earlier one is removed, the next rebuild renumbers those after it.
template <class T>
void AddFree(PrintDocument& doc, const char* word, const std::vector<std::unique_ptr<T>>& list) {
    const std::string prefix = text::Sjis(word);
    for (std::size_t i = 0; i < list.size(); ++i)
        doc.ViewRectList.push_back({prefix + std::to_string(i + 1), list[i].get()});
}

}  // namespace

void RebuildViewRectList(PrintDocument& doc) {
    doc.ViewRectList.clear();
    // This entry must stay first: ViewRectIndexOf returns 0 for "nothing current" and starts its
    // search behind it.
    doc.ViewRectList.push_back({text::Sjis("なし"), nullptr});
    const bool manual = doc.ManualLayout != 0;
    switch (doc.Kind()) {
    case EditorKind::Address:
        // With DisplaySides 0 both this block and the next one run, addressee frames first; 1 or 2
        // runs just one of them.
        if (doc.DisplaySides == 0 || doc.DisplaySides == 1) {
            if (manual)
                AddFrames(doc, kAddressManualTo);
            else
                AddFrames(doc, kAddressAutoTo);
        }
        if (doc.DisplaySides == 0 || doc.DisplaySides == 2) {
            if (manual)
                AddFrames(doc, kAddressManualFrom);
            else
                AddFrames(doc, kAddressAutoFrom);
        }
        break;
    case EditorKind::Label:
        // The addressee and sender tables name the same frame captions, so at most one of them may
        // be applied, or a frame would be listed twice. DisplaySides 0 adds neither.
        if (doc.DisplaySides == 1) {
            if (manual)
                AddFrames(doc, kLabelManualTo);
            else
                AddFrames(doc, kLabelAutoTo);
        } else if (doc.DisplaySides == 2) {
            if (manual)
                AddFrames(doc, kLabelManualFrom);
            else
                AddFrames(doc, kLabelAutoFrom);
        }
        AddFrames(doc, kLabelItems);
        if (doc.PaperKind() == kPaperLabel) AddFrames(doc, kLabelBarcode);
        break;
    // The design editor has no caption table; its entries come from the free objects and the
    // sender block below.
    case EditorKind::Design: break;
    }
    AddFree(doc, "イラスト", doc.IllustList);
    AddFree(doc, "文章", doc.WordList);
    AddFree(doc, "図形", doc.FigureList);
    AddFree(doc, "QRコード", doc.QRCodeList);
    if (doc.Kind() == EditorKind::Design && doc.SenderBlock)
        doc.ViewRectList.push_back({text::Sjis("差出人"), doc.SenderBlock.get()});
}

int ViewRectIndexOf(const PrintDocument& doc) {
    const TDrawRect* current = doc.CurrentObject();
    if (!current) return 0;
    // Objects are matched by pointer, not by name.
    for (std::size_t i = 1; i < doc.ViewRectList.size(); ++i)
        if (doc.ViewRectList[i].object == current) return int(i);
    return 0;
}

bool ChooseViewRect(PrintDocument& doc, int index) {
    if (index < 0 || std::size_t(index) >= doc.ViewRectList.size()) return false;
    TDrawRect* object = doc.ViewRectList[std::size_t(index)].object;
    if (!object) {
        // Has to be worked out before the two lines below reset the state it looks at.
        const bool changed = !doc.Selection.empty() || doc.SelectionIndex != -1;
        doc.Selection.clear();
        doc.SelectionIndex = -1;
        return changed;
    }
    const auto at = std::find(doc.Selection.begin(), doc.Selection.end(), object);
    // Only the current index moves, so a multiple selection survives. With A, B and C selected and
    // A current, choosing C sets SelectionIndex to 2 and returns true; choosing C again returns
    // false.
    if (at != doc.Selection.end()) {
        const int i = int(at - doc.Selection.begin());
        const bool changed = doc.SelectionIndex != i;
        doc.SelectionIndex = i;
        return changed;
    }
    // Replaces the whole selection; SelectionIndex is set along with it so that it points at the
    // one remaining object.
    doc.Selection.assign(1, object);
    doc.SelectionIndex = 0;
    return true;
}

std::vector<ObjectActionState> ObjectActionStates(const PrintDocument& doc) {
    const TDrawRect* current = doc.CurrentObject();
    // The top bit of the kind byte is masked off before comparing. With no current object the kind
    // is -1, a value the mask cannot produce.
    const int kind = current ? (current->GetKind() & 0x7F) : -1;
    std::vector<ObjectActionState> out = {
        {"actIllustSet", kind == dkIllust}, {"actWordEdit", kind == dkWord},   {"actWordSet", kind == dkWord},
        {"actFigureSet", kind == dkFigure}, {"actQRCodeSet", kind == dkQRCode},
    };
    // The states keep these pointers after the loop ends, which works because string literals live
    // as long as the program.
    if (doc.Kind() == EditorKind::Design)
        for (const char* name : {"actSenderSet", "actDetail", "actDataForm", "actSenderLayout"})
            out.push_back({name, kind == dkSender});
    return out;
}

}  // namespace qv
