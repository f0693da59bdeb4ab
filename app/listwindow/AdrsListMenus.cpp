// The list window's commands as the user meets them: its actions with their captions, short cuts and
// hints, the menus and pop-up menus, the tool bar's row with the group and sort choices, and the
// list with its status bar.
#include "app/listwindow/AdrsList.h"

#include <string_view>

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>

#include "app/listwindow/AdrsListView.h"
#include "app/books/AdrsSel.h"
#include "platform/AppInfo.h"
#include "platform/QtText.h"
#include "app/settings/Settings.h"
#include "platform/table/TableError.h"
#include "app/shared/FormNames.h"
#include "app/listwindow/ToolGlyphs.h"

namespace qv {

namespace {

using ::qv::forms::U;

// The actions of the window: object name, caption, short cut, hint ("short|long"; one text serves
// as both when it has no "|"), and whether the command needs rows in the list.
struct ActionDef {
    // The name serves as the object name and as the key in actions_, and the menu lists refer to
    // it, so a renamed action must be changed in all these places.
    const char* name;
    const char* caption;
    // An empty string means no short cut, so CreateActions sets none.
    const char* shortcut;
    const char* hint;
    // CreateActions stores this as the dynamic property "needsRows" on the action, where other
    // code can read it without this table.
    bool needsRows;
};

constexpr ActionDef kActions[] = {
    {"actCreate", "アドレス帳の新規作成(&C)...", "", "アドレス帳の新規作成|新しくアドレス帳を作成します", false},
    {"actOpen", "開く(&O)...", "", "開く|別のアドレス帳を開きます", false},
    {"actEditGroup", "グループ名の設定(&G)...", "", "グループ名の設定|アドレス帳のグループ項目の名称を設定します", false},
    {"actAdrsCopy", "他のアドレス帳にコピー(&A)...", "", "他のアドレス帳にコピー|アドレス帳データを別のアドレス帳にコピーします", true},
    {"actImportFile", "テキストファイルの取り込み(&I)...", "", "テキストファイルの取り込み|テキストファイルの内容をアドレス帳に取り込みます", false},
    {"actExportFile", "テキストファイルの出力(&E)...", "", "テキストファイルの出力|アドレス帳データをテキストファイル出力します", true},
    {"actMarkExport", "マークファイルの出力(&M)", "", "マークファイルの出力|緯度経度情報の保存されているアドレス帳データをマークファイルとして出力します", true},
    {"actExit", "終了(&X)", "", "", false},
    {"actInquiry", "照会(&I)...", "Ctrl+I", "照会|選択しているアドレス帳データを照会します", true},
    {"actDelete", "削除(&D)", "Del", "削除|選択しているアドレス帳データを削除します", true},
    {"actBatchChange", "一括編集(&B)...", "", "一括編集|選択しているアドレス帳データの内容を一括で編集します", true},
    {"actNameAdrsSearch", "名称住所検索(&A)...", "Ctrl+S", "名称住所検索|名称と住所から検索します", false},
    {"actCategorySearch", "カテゴリ検索(&C)...", "Ctrl+C", "カテゴリ検索|業種カテゴリと住所から検索します", false},
    {"actNumerSearch", "番号検索(&N)...", "Ctrl+N", "番号検索|電話番号や郵便番号などから検索します", false},
    {"actWordSearch", "一覧内のワード検索(&W)...", "Ctrl+W", "一覧内のワード検索|アドレス帳一覧に表示されている内容を対象に、指定した文字列を検索します", false},
    {"actWordNext", "次の候補を検索(&S)", "F3", "次の候補を検索|ワード検索の次の候補を検索します", false},
    {"actAdrsSearch", "アドレス帳の絞り込み(&S)...", "Ctrl+F", "アドレス帳の絞り込み|一覧表示するアドレス帳データを絞り込みます", false},
    {"actDuplicateSearch", "重複データの表示(&D)...", "Ctrl+D", "重複データの表示|指定した項目内容が重複しているデータのみを一覧表示します", false},
    {"actDisableSearch", "絞り込みと重複表示の無効化(&N)", "", "絞り込みと重複表示の無効化|アドレス帳の絞り込みや重複データの表示を一時的に解除します", false},
    {"actCancelSearch", "絞り込みと重複表示の解除(&C)", "", "絞り込みと重複表示の解除|アドレス帳の絞り込みや重複データの表示を解除します", false},
    {"actKeywordEdit", "キーワード項目の設定(&K)...", "", "キーワード項目の設定|キーワード項目の設定します", false},
    {"actProtectMemoEdit", "保護メモ項目の設定(&P)...", "", "保護メモ項目の設定|保護メモ項目の設定します", false},
    {"actViewColumn", "表示項目の設定(&V)...", "", "表示項目の設定|一覧に表示する項目を設定します", false},
    {"actInitColumn", "項目幅の初期化(&I)", "", "項目幅の初期化|一覧に表示できる項目の表示幅を初期の状態に戻します", false},
    {"actReload", "一覧の再表示(&R)", "F5", "一覧の再表示|アドレス帳の一覧を表示し直します", false},
    {"actLayoutPrint", "宛名印刷(&A)...", "", "宛名印刷|宛名印刷をします", false},
    {"actLabelPrint", "ラベル印刷(&B)...", "", "ラベル印刷|ラベル印刷をします", false},
    {"actCardPrint", "名刺印刷(&C)...", "", "名刺印刷|名刺印刷をします", false},
    {"actDesignPrint", "文面印刷(&D)...", "", "文面印刷|文面印刷をします", false},
    {"actListPrint", "一覧表印刷(&L)...", "", "一覧表印刷|アドレス帳データの一覧を印刷します", true},
    {"actEnvironment", "環境設定(&E)...", "Ctrl+E", "環境設定|実行環境を設定します", false},
    {"actBackup", "バックアップ(&B)...", "", "バックアップ|データのバックアップを取ります", false},
    {"actRestore", "復元(&R)...", "", "復元|バックアップしたデータを復元します", false},
    {"actOptimize", "データの最適化(&O)...", "", "データの最適化|データベースを最適化します", true},
    {"actConvertKykbn", "局番変換(&K)...", "", "局番変換|アドレス帳データの局番を変換します", true},
    {"actConvertAdrsPos", "住所・郵便番号変換(&A)...", "", "住所・郵便番号変換|アドレス帳データの住所と郵便番号を変換します", true},
    {"actRepairIndex", "インデックス修復(&I)...", "", "インデックス修復|インデックスが破損したり古くなったりしたアドレス帳データを修復します", true},
    {"actSwitchAdminMode", "管理者モードへの移行(&S)...", "",
     "管理者モードへの移行を行います。管理者モードではマイナンバー/法人番号の閲覧・編集が可能になります。", false},
    {"actTopic", "操作ガイド(&H)", "", "", false},
    {"actInfo", "お知らせ(&I)", "", "お知らせ|製品情報などのお知らせを表示します", false},
    {"actVersion", "バージョン情報(&A)", "", "バージョン情報|バージョン情報を表示します", false},
};

// The menus: a title and its actions, "-" a separator.
struct MenuDef {
    const char* title;
    // Each item other than the separator must be the name of an entry in kActions, as it is looked
    // up through Action.
    std::vector<const char*> items;
};

// The list is built on the first call and kept for the life of the program, so the returned
// reference stays valid.
const std::vector<MenuDef>& MainMenus() {
    static const std::vector<MenuDef> menus = {
        {"ファイル(&F)",
         {"actCreate", "actOpen", "actEditGroup", "-", "actAdrsCopy", "actImportFile", "actExportFile", "-",
          "actMarkExport", "-", "actExit"}},
        {"編集(&E)", {"actInquiry", "actDelete", "-", "actBatchChange"}},
        {"検索(&S)", {"actNameAdrsSearch", "actCategorySearch", "actNumerSearch", "-", "actWordSearch", "actWordNext"}},
        {"表示(&V)",
         {"actAdrsSearch", "actDuplicateSearch", "actDisableSearch", "actCancelSearch", "-", "actKeywordEdit",
          "actProtectMemoEdit", "actViewColumn", "actInitColumn", "-", "actReload"}},
        {"印刷(&P)", {"actLayoutPrint", "actLabelPrint", "actCardPrint", "actDesignPrint", "-", "actListPrint"}},
        {"オプション(&O)",
         {"actEnvironment", "-", "actBackup", "actRestore", "-", "actOptimize", "actConvertKykbn", "actConvertAdrsPos",
          "actRepairIndex", "-", "actSwitchAdminMode"}},
        {"ヘルプ(&H)", {"actTopic", "-", "actInfo", "-", "actVersion"}},
    };
    return menus;
}

}  // namespace

void TAddressList::SetHint(QAction* action, const QString& hint) {
    // indexOf gives -1 without a bar, and the whole text then serves for both tips. For
    // "開く|別のアドレス帳を開きます" the bar is at 2: left(2) gives the tool tip "開く", and mid(3) the status
    // tip after the bar.
    const int bar = hint.indexOf(u'|');
    action->setToolTip(bar < 0 ? hint : hint.left(bar));
    action->setStatusTip(bar < 0 ? hint : hint.mid(bar + 1));
}

void TAddressList::SetHint(QWidget* widget, const QString& hint) {
    // The same split as for actions, needed a second time because QAction and QWidget have no
    // common base that offers these setters.
    const int bar = hint.indexOf(u'|');
    widget->setToolTip(bar < 0 ? hint : hint.left(bar));
    widget->setStatusTip(bar < 0 ? hint : hint.mid(bar + 1));
}

// This must run before SetTitleCaptions, CreateMenus and CreateToolBar, which all fetch the
// actions by name and use them at once.
void TAddressList::CreateActions() {
    for (const ActionDef& def : kActions) {
        auto* action = new QAction(U(def.caption), this);
        action->setObjectName(U(def.name));
        // The test looks at the first character, which is the terminating zero for an empty
        // string.
        if (*def.shortcut) action->setShortcut(QKeySequence(U(def.shortcut)));
        SetHint(action, U(def.hint));
        action->setProperty("needsRows", def.needsRows);
        // Each command starts disabled, so neither a menu nor a short cut can run it until other
        // code enables it. The tool bar buttons take over this state from their actions.
        action->setEnabled(false);
        // The window owns the action as its parent; the map only finds it. A second entry with the
        // same name would replace the first one here, while both actions would live on.
        actions_[action->objectName()] = action;
    }
    // The data tells creating a book from switching to another one, so code that handles both
    // actions can read the mode from the action.
    Action("actCreate")->setData(TAddressSelect::ModeCreate);
    Action("actOpen")->setData(TAddressSelect::ModeSwitch);
    Action("actDisableSearch")->setCheckable(true);
    // The action stays in the file menu's list but does not show. Its two neighbouring separators
    // then appear as one, since QMenu collapses adjacent separators by default.
    Action("actMarkExport")->setVisible(false);
    // The row pop-up shows these without their short cuts; the short cuts still work.
    Action("actInquiry")->setShortcutVisibleInContextMenu(false);
    Action("actDelete")->setShortcutVisibleInContextMenu(false);
    // Exit ends the window through reject, the same way as the close for an update in
    // actEnvironmentExecute.
    connect(Action("actExit"), &QAction::triggered, this, &TAddressList::reject);
}

// The exit and manual commands carry the product title.
void TAddressList::SetTitleCaptions() {
    // fromLatin1 takes one character per byte, so the title constant must hold nothing outside
    // Latin-1.
    const QString title = QString::fromLatin1(kProductTitle);
    Action("actExit")->setText(title + U("の終了(&X)"));
    // The table leaves this hint empty, so it is set here. With a title T the text before the bar
    // becomes the tool tip "T の終了", the rest the status tip "T を終了します". A bar inside the title
    // would move the split, as the first one counts.
    SetHint(Action("actExit"), title + U(" の終了|") + title + U(" を終了します"));
    Action("actTopic")->setText(title + U(" 操作ガイド(&H)"));
    SetHint(Action("actTopic"), title + U(" 操作ガイド|") + title + U(" の操作ガイドを表示します"));
}

void TAddressList::CreateMenus() {
    mmMain = new QMenuBar(this);
    mmMain->setObjectName("mmMain");
    // Menus and pop-ups share the same QAction objects, so a caption, check mark or enabled state
    // changed on an action shows in every menu that holds it.
    auto fill = [this](QMenu* menu, const std::vector<const char*>& items) {
        for (const char* item : items) {
            // The view compares the characters; a plain == on two const char* would compare
            // addresses.
            if (std::string_view(item) == "-") menu->addSeparator();
            else menu->addAction(Action(U(item)));
        }
    };
    for (const MenuDef& def : MainMenus()) fill(mmMain->addMenu(U(def.title)), def.items);
    // The pop-ups belong to the window and are made once. Capturing fill by reference is sound
    // because popup is called only within this method.
    auto popup = [this, &fill](const char* name, const std::vector<const char*>& items) {
        auto* menu = new QMenu(this);
        menu->setObjectName(U(name));
        fill(menu, items);
        return menu;
    };
    pmColumn = popup("pmColumn", {"actViewColumn", "-", "actInitColumn"});
    // pmPrint and pmSearch must exist before CreateToolBar runs, which attaches them to the print
    // and narrowing buttons.
    pmPrint = popup("pmPrint", {"actLayoutPrint", "actLabelPrint", "actCardPrint", "actDesignPrint", "-", "actListPrint"});
    pmSearch = popup("pmSearch", {"actAdrsSearch", "actDuplicateSearch", "actDisableSearch", "actCancelSearch"});
    pmAdrs = popup("pmAdrs", {"actInquiry", "actDelete", "-", "actBatchChange"});
}

// The tool bar's row: the buttons, then the spacer panel with the group and sort choices, then the
// exit button at the right edge. When the window is too narrow for all of them, the buttons give
// way (the rest of them under the bar's extension arrow, and in the menus), never the choices or
// the exit, which only the tool bar offers.
void TAddressList::CreateToolBar() {
    pnlTool = new QWidget(this);
    pnlTool->setObjectName("pnlTool");
    tbarTool = new QToolBar(pnlTool);
    tbarTool->setObjectName("tbarTool");
    tbarTool->setMovable(false);
    tbarTool->setFloatable(false);
    tbarTool->setIconSize(QSize(32, 32));
    tbarTool->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);

    // A button with its own caption that carries an action (mirrors its enabled state and hints).
    auto button = [this](const char* name, const char* caption, QAction* action) {
        auto* b = new QToolButton(tbarTool);
        b->setObjectName(U(name));
        b->setText(U(caption));
        // The glyph is chosen by the button's object name, so renaming a button affects its
        // picture too.
        b->setIcon(ToolBarGlyph(name));
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setIconSize(QSize(32, 32));
        b->setMinimumSize(66, 59);
        b->setAutoRaise(true);
        // Without an action the button is not connected to anything here and stays enabled; the
        // print button is the one made this way.
        if (action) {
            // The signal below reports later changes only, so the present state has to be copied
            // once by hand. As the actions start disabled, so do their buttons.
            b->setToolTip(action->toolTip());
            b->setStatusTip(action->statusTip());
            b->setEnabled(action->isEnabled());
            // The button is the context object of the connection, so Qt drops it when the button
            // is destroyed and the lambda cannot meet a dead pointer.
            connect(action, &QAction::changed, b, [b, action] {
                b->setEnabled(action->isEnabled());
                b->setToolTip(action->toolTip());
                b->setStatusTip(action->statusTip());
            });
            // A click goes through the action, so the button, the menu item and the short cut all
            // run the same handler.
            connect(b, &QToolButton::clicked, action, &QAction::trigger);
        }
        return b;
    };
    tbtnNameAdrsSearch = button("tbtnNameAdrsSearch", "名称検索", Action("actNameAdrsSearch"));
    tbtnCategorySearch = button("tbtnCategorySearch", "ｶﾃｺﾞﾘ検索", Action("actCategorySearch"));
    tbtnNew = button("tbtnNew", "番号検索", Action("actNumerSearch"));
    tbtnInquiry = button("tbtnInquiry", "照会", Action("actInquiry"));
    tbtnDelete = button("tbtnDelete", "削除", Action("actDelete"));
    tbtnAdrsSearch = button("tbtnAdrsSearch", "絞り込み", Action("actAdrsSearch"));
    tbtnAdrsSearch->setMenu(pmSearch);
    // With this mode the button itself runs the narrowing command, while its arrow opens the other
    // search choices.
    tbtnAdrsSearch->setPopupMode(QToolButton::MenuButtonPopup);
    tbtnPrint = button("tbtnPrint", "印刷", nullptr);
    SetHint(tbtnPrint, U("印刷|アドレス帳データを元に印刷処理をします"));
    tbtnPrint->setMenu(pmPrint);
    // The print button has no command of its own, so pressing it opens the menu at once.
    tbtnPrint->setPopupMode(QToolButton::InstantPopup);
    tbtnExit = button("tbtnExit", "終了", Action("actExit"));
    // The helper makes its buttons children of the tool bar. The exit button is moved to the
    // panel, since it stands beside the bar in the row and must not disappear under the extension
    // arrow.
    tbtnExit->setParent(pnlTool);

    // The spacer panel: group choice above, sort choice below; it takes the free width, so that
    // the exit button stands at the right edge.
    pnlSpacer = new QWidget(pnlTool);
    pnlSpacer->setObjectName("pnlSpacer");
    pnlSpacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* grid = new QGridLayout(pnlSpacer);
    grid->setContentsMargins(8, 2, 8, 2);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(4);
    cbxGroup = new QComboBox(pnlSpacer);
    cbxGroup->setObjectName("cbxGroup");
    cbxGroup->setMaxVisibleItems(12);
    cbxGroup->setMinimumContentsLength(16);
    sbtnEditGroup = new QToolButton(pnlSpacer);
    sbtnEditGroup->setObjectName("sbtnEditGroup");
    sbtnEditGroup->setIcon(EditGlyph());
    sbtnEditGroup->setAutoRaise(true);
    QAction* editGroup = Action("actEditGroup");
    // As with the helper's buttons, the present state is copied first and the signal keeps it up
    // to date. Only the enabled state is mirrored; the hint is set here once.
    sbtnEditGroup->setEnabled(editGroup->isEnabled());
    SetHint(sbtnEditGroup, U("グループ名の設定|アドレス帳のグループ項目の名称を設定します"));
    connect(editGroup, &QAction::changed, sbtnEditGroup, [this, editGroup] { sbtnEditGroup->setEnabled(editGroup->isEnabled()); });
    connect(sbtnEditGroup, &QToolButton::clicked, editGroup, &QAction::trigger);
    cbxSort = new QComboBox(pnlSpacer);
    cbxSort->setObjectName("cbxSort");
    cbxSort->setMaxVisibleItems(16);
    cbxSort->setMinimumContentsLength(16);
    sbtnSortDirection = new QToolButton(pnlSpacer);
    sbtnSortDirection->setObjectName("sbtnSortDirection");
    sbtnSortDirection->setAutoRaise(true);
    auto* lblGroup = new QLabel(U("グループ："), pnlSpacer);
    auto* lblSort = new QLabel(U("表示順："), pnlSpacer);
    grid->addWidget(lblGroup, 0, 0, Qt::AlignVCenter | Qt::AlignRight);
    grid->addWidget(cbxGroup, 0, 1, Qt::AlignVCenter);
    grid->addWidget(sbtnEditGroup, 0, 2, Qt::AlignVCenter);
    grid->addWidget(lblSort, 1, 0, Qt::AlignVCenter | Qt::AlignRight);
    grid->addWidget(cbxSort, 1, 1, Qt::AlignVCenter);
    grid->addWidget(sbtnSortDirection, 1, 2, Qt::AlignVCenter);
    // The empty fourth column takes the spare width, so labels, choices and buttons stay together
    // at the left of the panel.
    grid->setColumnStretch(3, 1);
    // activated is sent for a choice by the user, not when code sets the current entry, so filling
    // or resetting a combo box does not run these handlers.
    connect(cbxGroup, &QComboBox::activated, this, &TAddressList::cbxGroupClick);
    connect(cbxSort, &QComboBox::activated, this, &TAddressList::cbxSortClick);
    connect(sbtnSortDirection, &QToolButton::clicked, this, &TAddressList::sbtnSortDirectionClick);

    // This list fixes the order of the buttons from left to right. Each one is followed by a
    // separator, including the last, which sets off the spacer panel.
    for (QToolButton* b : {tbtnNameAdrsSearch, tbtnCategorySearch, tbtnNew, tbtnInquiry, tbtnDelete, tbtnAdrsSearch, tbtnPrint}) {
        tbarTool->addWidget(b);
        tbarTool->addSeparator();
    }
    // The bar shrinks to its extension arrow; it never takes more than its buttons need.
    tbarTool->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    auto* separator = new QFrame(pnlTool);
    separator->setFrameShape(QFrame::VLine);
    separator->setFrameShadow(QFrame::Sunken);
    auto* row = new QHBoxLayout(pnlTool);
    row->setContentsMargins(0, 0, 4, 0);
    row->setSpacing(4);
    row->addWidget(tbarTool);
    // Only this panel has a stretch factor, so the row gives it the spare width first and the
    // separator and exit button are pushed to the right.
    row->addWidget(pnlSpacer, 1);
    row->addWidget(separator);
    row->addWidget(tbtnExit);
}

void TAddressList::CreateListAndStatus() {
    lvAddress = new TAdrsListView(this);
    lvAddress->setAccessibleName(QString::fromUtf8("アドレス帳の一覧"));
    // The view is handed the raw pointer while rows_ keeps ownership. Emptying the index through
    // rows_->Clear(), as actEnvironmentExecute does, keeps that pointer valid; replacing the
    // object would not.
    lvAddress->SetRowIndex(rows_.get());
    // The columns are handed over by address, so settings_.Columns must stay in place for as long
    // as the view uses them.
    lvAddress->SetColumnSlots(&settings_.Columns);
    // The view asks this function for the texts of one row, given by record number, for the column
    // ids it lists. An empty optional means that the row could not be read, as opposed to a row of
    // empty texts.
    lvAddress->SetCellSource([this](std::int32_t recNo, int row, const std::vector<int>& ids)
                                 -> std::optional<std::vector<std::u16string>> {
        // The table is fetched anew for each request, not captured, because DropDataModule and
        // OpenBook can change it during the life of the view.
        table::Table* adrs = AdrsTable();
        if (!adrs) return std::nullopt;
        try {
            // A table error ends here as "no texts", so it does not travel up through the view
            // that asked. Other kinds of exception are not caught.
            return ReadRowCells(*adrs, recNo, row, ids);
        } catch (const table::TableError&) {
            return std::nullopt;
        }
    });
    // popup returns at once, without waiting for a choice, and takes a position in screen
    // coordinates, so the view's signals must deliver it in that form.
    connect(lvAddress, &TAdrsListView::rowMenuRequested, this, [this](const QPoint& pos) { pmAdrs->popup(pos); });
    connect(lvAddress, &TAdrsListView::columnMenuRequested, this, [this](const QPoint& pos) { pmColumn->popup(pos); });
    // The double click goes through the action, not straight to the handler. Qt ignores trigger on
    // a disabled action, so nothing opens while the inquiry command is unavailable.
    connect(lvAddress, &TAdrsListView::rowDoubleClicked, this, [this](int) { Action("actInquiry")->trigger(); });

    stbarInfo = new TStatusBar(this);
    // The look is worked out from the current state whenever a panel is asked for, so after a
    // change of mode or narrowing a repaint through stbarInfo->update() is enough.
    stbarInfo->SetOwnerDraw([this](int panel) -> std::optional<TStatusBar::PanelLook> {
        // Panel 1 shows the administrator mode; a request for another panel falls through to the
        // narrowing look.
        if (panel == 1) return AdminModePanel(G().gAdminMode);
        // Three facts are passed separately: whether the narrowing is switched off for now,
        // whether conditions exist, and whether duplicates are displayed. Conditions can thus
        // remain in NarrowDown while the check mark suspends them.
        return NarrowDownPanel(Action("actDisableSearch")->isChecked(), !NarrowDown.Items.empty(), DuplicateDisplayOn());
    });
}

}  // namespace qv
