/*
 * Holds the editors' commands, pop-up menus and button bars as constant tables. kDefs describes
 * each command once, with its caption, shortcut, hint and the editors it belongs to; the menus and
 * bars refer to commands by name. Blocks shared between editors are joined into one list per
 * editor kind before use, and the accessors at the end pick the list by kind. A command renamed in
 * kDefs must be renamed in the menus, the bars and wherever a handler is bound to it, as the
 * compiler does not check these strings.
 */
#include "editors/EditorActions.h"

#include <initializer_list>

namespace qv {

namespace {

using S = ActionStyle;

// The file commands' hints are the editor's own (set after the table by the window); the others
// speak of frames, as the editors call every object on the paper.
const std::vector<EditorActionDef> kDefs = {
    // File
    {"actNew", "新規作成(&N)", "Ctrl+N", "", kForAll, S::Command, nullptr, 0},
    {"actOpen", "開く(&O)...", "Ctrl+O", "", kForAll, S::Command, nullptr, 0},
    {"actRecent", "最近開いたファイル(&R)", "", "最近開いたファイル|最近開いたファイルを開きます", kForAll, S::Parent,
     nullptr, 0},
    {"actClose", "閉じる(&C)", "Ctrl+F4", "", kForAll, S::Command, nullptr, 0},
    {"actSave", "上書き保存(&S)", "Ctrl+S", "", kForAll, S::Command, nullptr, 0},
    {"actSaveAs", "名前を付けて保存(&A)...", "Ctrl+Shift+S", "", kForAll, S::Command, nullptr, 0},
    {"actFormat", "用紙の設定(&P)...", "", "用紙|用紙の種類を変更します", kForAll, S::Command, nullptr, 0},
    {"actPrintSet", "印刷設定(&U)...", "", "印刷設定|プリンターと用紙の設定をします", kForAll, S::Command, nullptr, 0},
    {"actPrint", "印刷(&P)...", "", "", kForAll, S::Command, nullptr, 0},
    {"actExit", "印刷の終了(&E)", "", "", kForAll, S::Command, nullptr, 0},
    // Edit
    {"actUndo", "元に戻す(&U)", "Ctrl+Z", "元に戻す|直前の操作を取り消します", kForAll, S::Command, nullptr, 0},
    {"actRedo", "やり直し(&R)", "Ctrl+Shift+Z", "やり直し|取り消した操作をやり直します", kForAll, S::Command, nullptr, 1},
    {"actCopy", "枠のコピー(&C)", "Ctrl+C", "コピー|選択されている枠をコピーします", kForAll, S::Command, nullptr, 0},
    {"actPaste", "枠の貼り付け(&P)", "Ctrl+V", "貼り付け|コピーした枠を貼り付けます", kForAll, S::Command, nullptr, 0},
    {"actDelete", "枠の削除(&D)", "", "削除|選択されている枠を削除します", kForAll, S::Command, nullptr, 0},
    {"actBackImage", "背景の選択(&B)...", "", "背景|文面の背景を設定します", kForDesign, S::Command, nullptr, 0},
    {"pmiBackClear", "背景のクリア(&R)", "", "背景のクリア|文面の背景を取り除きます", kForDesign, S::Command, nullptr, 0},
    {"actIllust", "イラストの選択(&I)...", "", "イラストの選択|画像参照ツールでイラストや写真を選択します", kForAll,
     S::Command, nullptr, 0},
    {"pmiIllustDef", "もとのサイズに戻す(&A)", "", "もとのサイズ|イラストをもとの大きさに戻します", kForAll, S::Command,
     nullptr, 0},
    {"actWord", "文章の追加(&W)...", "", "文章|新しい文章を追加します", kForAll, S::Command, nullptr, 0},
    {"actWordEdit", "文章の編集(&W)...", "", "文章の編集|選択されている文章を編集します", kForAll, S::Command, nullptr,
     0},
    {"actFigure", "図形の追加(&F)...", "", "図形|新しい図形を追加します", kForAll, S::Command, nullptr, 0},
    {"actQRCode", "QRコードの追加(&Q)...", "", "QRコード|新しいQRコードを追加します", kForAll, S::Command, nullptr, 0},
    {"actIllustSet", "表示の設定(&V)...", "", "表示の設定|イラストの表示方法を設定します", kForAll, S::Command, nullptr,
     0},
    {"actWordSet", "表示の設定(&V)...", "", "表示の設定|文章の表示方法を設定します", kForAll, S::Command, nullptr, 0},
    {"actFigureSet", "図形の設定(&V)...", "", "図形の設定|図形の表示方法を設定します", kForAll, S::Command, nullptr, 0},
    {"actQRCodeSet", "QRコードの設定(&V)...", "", "QRコードの設定|QRコードの内容と表示方法を設定します", kForAll,
     S::Command, nullptr, 0},
    {"actSender", "差出人の表示(&S)", "", "差出人の表示|差出人の情報を表示します", kForAddress | kForDesign, S::Command,
     nullptr, 0},
    {"actSenderEdit", "差出人の編集(&N)...", "", "差出人の編集|差出人の情報を編集します", kForAll, S::Command, nullptr,
     0},
    {"actSenderSet", "表示の設定(&V)...", "", "差出人の表示設定|差出人情報の表示方法を設定します", kForDesign,
     S::Command, nullptr, 0},
    {"actSenderLayout", "各情報を個別に配置(&B)", "", "個別に配置|差出人の各情報を個別に配置します", kForDesign,
     S::Command, nullptr, 0},
    {"pmiSenderDef", "標準の配置に戻す(&L)", "", "標準の配置|差出人の各情報を標準の配置に戻します", kForDesign,
     S::Command, nullptr, 0},
    {"actEditData", "データの編集(&E)...", "", "データの編集|表示中のアドレス帳データを編集します", kForAddressLabel,
     S::Command, nullptr, 0},
    {"actBarcodeSet", "バーコードの設定(&B)...", "", "バーコード|カスタマバーコードを設定します", kForAddress,
     S::Command, nullptr, 0},
    {"actAdditionSet", "追加情報の設定(&A)...", "", "追加情報|追加情報とバーコードを設定します", kForLabel, S::Command,
     nullptr, 0},
    {"actFont", "フォントの設定(&T)...", "", "フォント|表示情報のフォントを設定します", kForAddressLabel, S::Command,
     nullptr, 0},
    {"actDetail", "フォント・配置の詳細設定(&Y)...", "",
     "フォント・配置の詳細設定|フォントの基準サイズや枠内での情報の配置などを設定します", kForAll, S::Command, nullptr,
     0},
    {"actDataForm", "表示情報の書式の設定(&F)...", "", "書式の設定|表示情報の書式を設定します", kForAll, S::Command,
     nullptr, 0},
    // Record navigation
    {"mmiMove", "表示データの移動(&M)", "", "表示データの移動|表示するアドレス帳データを切り替えます",
     kForAddressLabel, S::Parent, nullptr, 0},
    {"actFirst", "先頭のデータ(&F)", "", "先頭|選択されている先頭のデータを表示します", kForAddressLabel, S::Command,
     nullptr, 0},
    {"actPrior", "前のデータ(&P)", "", "前|ひとつ前のデータを表示します", kForAddressLabel, S::Command, nullptr, 1},
    {"actNext", "次のデータ(&N)", "", "次|次のデータを表示します", kForAddressLabel, S::Command, nullptr, 2},
    {"actLast", "最後のデータ(&L)", "", "最後|選択されている最後のデータを表示します", kForAddressLabel, S::Command,
     nullptr, 3},
    // Arrangement
    {"actRectPos", "枠の移動(&M)", "", "枠の移動|枠を用紙の中央に移動します", kForAll, S::Parent, nullptr, 0},
    {"actPaperCenterV", "用紙の上下中央に移動(&V)", "", "上下中央|枠を用紙の上下中央に移動します", kForAll,
     S::Command, nullptr, 0},
    {"actPaperCenterH", "用紙の左右中央に移動(&H)", "", "左右中央|枠を用紙の左右中央に移動します", kForAll,
     S::Command, nullptr, 1},
    {"actPaperCenter", "用紙の中央に移動(&C)", "", "中央|枠を用紙の中央に移動します", kForAll, S::Command, nullptr, 2},
    {"actRectUnite", "枠の位置あわせ(&O)", "", "枠の位置あわせ|選択されている枠の位置や大きさを揃えます", kForAll,
     S::Parent, nullptr, 0},
    {"actEqualPaperH", "用紙に合わせて横に等間隔に並べる(&E)", "", "横に等間隔|用紙に合わせて横に等間隔に並べます",
     kForAll, S::Command, nullptr, 0},
    {"actEqualPaperV", "用紙に合わせて縦に等間隔に並べる(&Q)", "", "縦に等間隔|用紙に合わせて縦に等間隔に並べます",
     kForAll, S::Command, nullptr, 1},
    {"actEqualEndsH", "両端の枠に合わせて横に等間隔に並べる(&N)", "",
     "横に等間隔|両端の枠に合わせて横に等間隔に並べます", kForAll, S::Command, nullptr, 2},
    {"actEqualEndsV", "両端の枠に合わせて縦に等間隔に並べる(&D)", "",
     "縦に等間隔|両端の枠に合わせて縦に等間隔に並べます", kForAll, S::Command, nullptr, 3},
    {"actRectTop", "上に揃える(&T)", "", "上に揃える|枠の上端を揃えます", kForAll, S::Command, nullptr, 0},
    {"actRectBottom", "下に揃える(&B)", "", "下に揃える|枠の下端を揃えます", kForAll, S::Command, nullptr, 1},
    {"actRectRight", "右に揃える(&R)", "", "右に揃える|枠の右端を揃えます", kForAll, S::Command, nullptr, 2},
    {"actRectLeft", "左に揃える(&L)", "", "左に揃える|枠の左端を揃えます", kForAll, S::Command, nullptr, 3},
    {"actRectCenterV", "上下中央に揃える(&F)", "", "上下中央に揃える|枠の上下の中央を揃えます", kForAll, S::Command,
     nullptr, 4},
    {"actRectCenterH", "左右中央に揃える(&D)", "", "左右中央に揃える|枠の左右の中央を揃えます", kForAll, S::Command,
     nullptr, 5},
    {"actRectCenter", "中心に揃える(&O)", "", "中心に揃える|枠の中心を揃えます", kForAll, S::Command, nullptr, 6},
    {"actRectWidth", "幅を揃える(&W)", "", "幅を揃える|枠の幅を揃えます", kForAll, S::Command, nullptr, 7},
    {"actRectHeight", "高さを揃える(&E)", "", "高さを揃える|枠の高さを揃えます", kForAll, S::Command, nullptr, 8},
    {"actRectSize", "幅・高さを揃える(&A)", "", "幅・高さを揃える|枠の幅と高さを揃えます", kForAll, S::Command, nullptr,
     9},
    {"actZOrder", "枠の上下(&Z)", "", "枠の上下|枠の重なりの順序を変更します", kForAll, S::Parent, nullptr, 0},
    {"actTop", "最も上へ(&T)", "", "最も上へ|枠を最も上に重ねます", kForAll, S::Command, nullptr, 0},
    {"actUp", "ひとつ上へ(&U)", "", "ひとつ上へ|枠をひとつ上に重ねます", kForAll, S::Command, nullptr, 1},
    {"actDown", "ひとつ下へ(&D)", "", "ひとつ下へ|枠をひとつ下に重ねます", kForAll, S::Command, nullptr, 2},
    {"actBottom", "最も下へ(&B)", "", "最も下へ|枠を最も下に重ねます", kForAll, S::Command, nullptr, 3},
    {"actDefaultLayout", "標準の配置に戻す(&L)", "", "標準の配置|枠を標準の位置と大きさに戻します", kForAddressLabel,
     S::Command, nullptr, 0},
    // View
    {"mmiToolBar", "ツールバー表示(&T)", "Ctrl+T", "ツールバーを表示します", kForAll, S::Check, nullptr, 0},
    {"mmiRatio", "表示倍率(&R)", "", "表示倍率|表示倍率を設定します", kForAll, S::Parent, nullptr, 0},
    {"mmiPaperSize", "用紙全体を表示", "", "用紙全体が画面に表示されるように表示倍率を設定します", kForAll, S::Radio,
     "ratio", 0},
    {"mmi200", "200%", "", "表示倍率を指定の値に設定します", kForAll, S::Radio, "ratio", 1},
    {"mmi175", "175%", "", "表示倍率を指定の値に設定します", kForAll, S::Radio, "ratio", 2},
    {"mmi150", "150%", "", "表示倍率を指定の値に設定します", kForAll, S::Radio, "ratio", 3},
    {"mmi125", "125%", "", "表示倍率を指定の値に設定します", kForAll, S::Radio, "ratio", 4},
    {"mmi100", "100%", "", "表示倍率を指定の値に設定します", kForAll, S::Radio, "ratio", 5},
    {"mmi75", "75%", "", "表示倍率を指定の値に設定します", kForAll, S::Radio, "ratio", 6},
    {"mmi50", "50%", "", "表示倍率を指定の値に設定します", kForAll, S::Radio, "ratio", 7},
    {"actPrintRange", "印刷領域の表示(&P)", "", "印刷領域|プリンターで印刷できる範囲を表示します", kForAll, S::Check,
     nullptr, 0},
    {"actGrid", "グリッドの表示(&G)", "", "グリッド|グリッドを表示します", kForAll, S::Parent, nullptr, 0},
    {"actGridNone", "表示しない(&N)", "", "グリッドを表示しません", kForAll, S::Radio, "grid", 0},
    {"actGridSmall", "小さめ(&S)", "", "小さめのグリッドを表示します", kForAll, S::Radio, "grid", 1},
    {"actGridNomal", "ふつう(&O)", "", "ふつうのグリッドを表示します", kForAll, S::Radio, "grid", 2},
    {"actGridBig", "大きめ(&B)", "", "大きめのグリッドを表示します", kForAll, S::Radio, "grid", 3},
    {"actAdjustGrid", "グリッドに合わせる(&L)", "", "グリッドに合わせる|枠の移動や大きさの変更をグリッドに合わせます",
     kForAll, S::Check, nullptr, 0},
    {"actAdrsList", "アドレス帳一覧(&L)", "F6", "アドレス帳一覧|アドレス帳の一覧画面を表示します", kForAll,
     S::Command, nullptr, 0},
    {"actAdrsView", "データ表示(&D)", "F7", "データ表示|アドレス帳のデータ表示画面を表示します", kForAll, S::Command,
     nullptr, 1},
    // Option
    {"mmiShowMenu", "メニュー表示(&M)", "", "印刷画面を開いたときに印刷メニューを表示します", kForAll, S::Check,
     nullptr, 0},
};

// Copies several lists into one vector, in the order given. Copying matters: the blocks written
// inline at the calls are temporaries that end with the call expression, while the vector lives
// on. Callers name T themselves, so that bare braces convert to it.
template <class T>
std::vector<T> Joined(std::initializer_list<std::initializer_list<T>> parts) {
    std::vector<T> all;
    // Duplicates are kept and empty parts add nothing, so the callers see to it that no item
    // appears twice.
    for (const auto& part : parts) all.insert(all.end(), part);
    return all;
}

// The pop-up menus and button bars of the address and label editors differ only in their frame
// items (the sender and the barcode; the additional items); the design editor's shares their end.
const std::initializer_list<PopupItemDef> kSetupPopupItems = {
    {"pmiFont", "actFont"},
    {"pmiDetail", "actDetail"},
    {"pmiDataForm", "actDataForm", "書式の設定(&F)..."},
    {"pmiBorder1", nullptr},
    {"pmiEditData", "actEditData"},
    {"pmiSenderEdit", "actSenderEdit"},
};
// Items for pictures and texts, used by the address and label menus. The design menu lists the
// same ones in its own order, so adding this block there would double them. pmiIllustDef is the
// name of both the menu item and its command.
const std::initializer_list<PopupItemDef> kObjectPopupItems = {
    {"pmiBorder2", nullptr},
    {"pmiIllust", "actIllust"},
    {"pmiIllustDef", "pmiIllustDef"},
    {"pmiViewSet", "", "表示の設定"},
    {"pmiWordEdit", "actWordEdit"},
};
// The closing blocks of all three menus start here. Item and command names do not run parallel:
// pmiRectMove belongs to actRectPos, and pmiRectPos to actRectUnite. All three commands have the
// Parent style in kDefs, so they head sub-menus.
const std::initializer_list<PopupItemDef> kArrangePopupItems = {
    {"pmiBorder3", nullptr},
    {"pmiRectMove", "actRectPos"},
    {"pmiRectPos", "actRectUnite"},
    {"pmiZOrder", "actZOrder"},
};
// Kept apart from the arrangement block because the address and label menus put the default layout
// item between the two. The numbered border items differ from block to block, which keeps the item
// names unique within a joined menu.
const std::initializer_list<PopupItemDef> kClipboardPopupItems = {
    {"pmiBorder4", nullptr},
    {"pmiCopy", "actCopy"},
    {"pmiPaste", "actPaste"},
    {"pmiDelete", "actDelete"},
};

// The blocks joined here must be defined above this point, since objects of one source file are
// initialised in order of definition. The result has 6 + 2 + 5 + 4 + 1 + 4 = 22 items.
const std::vector<PopupItemDef> kAddressPopup =
    Joined<PopupItemDef>({kSetupPopupItems,
                          {{"pmiSender", "actSender"}, {"pmiBarcode", "actBarcodeSet"}},
                          kObjectPopupItems,
                          kArrangePopupItems,
                          {{"pmiDefaultLayout", "actDefaultLayout"}},
                          kClipboardPopupItems});

// Same as the address menu but for one item in place of two. actSender and actBarcodeSet are not
// offered to labels in kDefs, and actAdditionSet is offered to labels alone.
const std::vector<PopupItemDef> kLabelPopup = Joined<PopupItemDef>({kSetupPopupItems,
                                                                    {{"pmiAddition", "actAdditionSet"}},
                                                                    kObjectPopupItems,
                                                                    kArrangePopupItems,
                                                                    {{"pmiDefaultLayout", "actDefaultLayout"}},
                                                                    kClipboardPopupItems});

// Its first block is its own, because the setup block holds actFont and actEditData, which kDefs
// does not give to the design editor; actDefaultLayout is left out for the same reason. The
// shorter caption of pmiDataForm is repeated from the setup block, so a change of wording belongs
// in both places.
const std::vector<PopupItemDef> kDesignPopup = Joined<PopupItemDef>({{
                                                                         {"pmiBackImage", "actBackImage"},
                                                                         {"pmiBackClear", "pmiBackClear"},
                                                                         {"pmiBackBorder", nullptr},
                                                                         {"pmiIllust", "actIllust"},
                                                                         {"pmiWord", "actWord"},
                                                                         {"pmiFigure", "actFigure"},
                                                                         {"pmiQRCode", "actQRCode"},
                                                                         {"pmiSender", "actSender"},
                                                                         {"pmiViewSet", "", "表示の設定"},
                                                                         {"pmiIllustDef", "pmiIllustDef"},
                                                                         {"pmiWordEdit", "actWordEdit"},
                                                                         {"pmiSenderLayout", "actSenderLayout"},
                                                                         {"pmiSenderDef", "pmiSenderDef"},
                                                                         {"pmiDetail", "actDetail"},
                                                                         {"pmiDataForm", "actDataForm", "書式の設定(&F)..."},
                                                                         {"pmiSenderEdit", "actSenderEdit"},
                                                                     },
                                                                     kArrangePopupItems,
                                                                     kClipboardPopupItems});

// The start of the address and label bars. It contains the record navigation and actEditData,
// which kDefs limits to those two editors, so the design bar cannot use this block.
const std::initializer_list<CommandButtonDef> kDataButtons = {
    {"actFormat", "用紙"}, {"actUndo", "↶"},      {"actRedo", "↷"},          {"actFirst", "|◀"},         {"actPrior", "◀"},
    {"actNext", "▶"},     {"actLast", "▶|"},      {"actEditData", "データ"}, {"actSenderEdit", "差出人"},
};
// The first entry has neither name nor caption and sets these buttons off from the ones before, so
// a reader of the list must test for null before using the strings. pmiViewSet has no row in
// kDefs: it is the name of a pop-up menu item, and a lookup among the commands will not find it.
const std::initializer_list<CommandButtonDef> kSettingButtons = {
    {nullptr, nullptr}, {"pmiViewSet", "設定"}, {"actFont", "フォント"}, {"actDetail", "詳細"}, {"actDataForm", "書式"}, {"actDelete", "✕"},
};

// The editor's own buttons go between the shared blocks: 9 + 2 + 6 = 17 entries, the empty one
// included.
const std::vector<CommandButtonDef> kAddressButtons = Joined<CommandButtonDef>(
    {kDataButtons, {{"actSender", "差出表示"}, {"actBarcodeSet", "バーコード"}}, kSettingButtons});

const std::vector<CommandButtonDef> kLabelButtons =
    Joined<CommandButtonDef>({kDataButtons, {{"actAdditionSet", "追加情報"}}, kSettingButtons});

// Written out in full, since its order mixes commands found in the shared blocks with the design
// editor's own. A button added to those blocks therefore does not appear here. The entry of nulls
// has the same meaning as in kSettingButtons.
const std::vector<CommandButtonDef> kDesignButtons = {
    {"actFormat", "用紙"},          {"actUndo", "↶"},       {"actRedo", "↷"},
    {"actBackImage", "背景"},       {"actIllust", "イラスト"},     {"actWord", "文章"},
    {"actFigure", "図形"},          {"actQRCode", "QRコード"},     {"actSender", "差出表示"},
    {"actSenderEdit", "差出人"}, {nullptr, nullptr},           {"pmiViewSet", "設定"},
    {"actSenderLayout", "個別配置"}, {"actDelete", "✕"},
};

// Turns the editor kind into the flag used in the editors field of kDefs; nothing else in the
// identity counts. The switch has no default, so a compiler can warn when a new kind is not
// handled.
std::uint8_t MaskOf(EditorIdentity id) {
    switch (id.kind) {
    case EditorKind::Address: return kForAddress;
    case EditorKind::Label: return kForLabel;
    case EditorKind::Design: return kForDesign;
    }
    // A value outside the known kinds matches no command at all.
    return 0;
}

}  // namespace

// Returns the commands of all editors together; EditorHasAction tells which belong to a given one.
// The table is filled during static initialisation, so it must not be read from another source
// file's static initialisers, which may run earlier. The reference stays valid while the program
// runs.
const std::vector<EditorActionDef>& EditorActionDefs() { return kDefs; }

// Relies on each editor flag having a bit of its own. For a label editor, actSender carries only
// the address and design flags, so the result is 0 and the command is refused.
bool EditorHasAction(const EditorActionDef& def, EditorIdentity id) { return (def.editors & MaskOf(id)) != 0; }


// The items come in display order and are not filtered here: each list was put together with
// commands its editor has.
const std::vector<PopupItemDef>& PopupItems(EditorIdentity id) {
    switch (id.kind) {
    case EditorKind::Address: return kAddressPopup;
    case EditorKind::Label: return kLabelPopup;
    case EditorKind::Design: return kDesignPopup;
    }
    // A reference has to refer to something, so an unknown kind gets the address menu, although
    // EditorHasAction would refuse it every command.
    return kAddressPopup;
}

// Chooses by kind alone, like PopupItems, and returns a reference to the shared list, not a copy.
const std::vector<CommandButtonDef>& CommandButtons(EditorIdentity id) {
    switch (id.kind) {
    case EditorKind::Address: return kAddressButtons;
    case EditorKind::Label: return kLabelButtons;
    case EditorKind::Design: return kDesignButtons;
    }
    // The same fallback as for the menus, so that the bar and the menu agree.
    return kAddressButtons;
}

}  // namespace qv
