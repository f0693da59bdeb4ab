#include "AdrsList.h"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QStatusTipEvent>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "AdrsFolders.h"
#include "AdrsListView.h"
#include "AdrsSel.h"
#include "AppInfo.h"
#include "AppSubFont.h"
#include "AppSubMsgBox.h"
#include "BookCopy.h"
#include "DBInfo.h"
#include "GrpEdt.h"
#include "IniFile.h"
#include "MessageBoxService.h"
#include "QtText.h"
#include "Settings.h"
#include "SjisLiteral.h"
#include "TableError.h"
#include "WaitCursor.h"

namespace fs = std::filesystem;

namespace qv {

TAddressList* AddressList = nullptr;

namespace {

using text::Sjis;

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

constexpr const char* kPlacementSection = "ADRS LIST";
constexpr const char* kDupliSection = "DUPLI SEARCH";
constexpr int kDefaultWidth = 960;
constexpr int kDefaultHeight = 572;

// The actions of the window: object name, caption, short cut, hint ("short|long"; one text serves
// as both when it has no "|"), and whether the command needs rows in the list.
struct ActionDef {
    const char* name;
    const char* caption;
    const char* shortcut;
    const char* hint;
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
    std::vector<const char*> items;
};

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

// "Short|Long" into the tool tip and the status tip.
void SetHint(QAction* action, const QString& hint) {
    const int bar = hint.indexOf(u'|');
    action->setToolTip(bar < 0 ? hint : hint.left(bar));
    action->setStatusTip(bar < 0 ? hint : hint.mid(bar + 1));
}

void SetHint(QWidget* widget, const QString& hint) {
    const int bar = hint.indexOf(u'|');
    widget->setToolTip(bar < 0 ? hint : hint.left(bar));
    widget->setStatusTip(bar < 0 ? hint : hint.mid(bar + 1));
}

// The glyph of the group-name button: a pencil.
QIcon EditGlyph() {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(60, 60, 60), 1));
    p.setBrush(QColor(255, 200, 60));
    const QPointF body[] = {{3, 11}, {11, 3}, {13, 5}, {5, 13}};
    p.drawPolygon(body, 4);
    p.setBrush(QColor(60, 60, 60));
    const QPointF tip[] = {{3, 11}, {5, 13}, {2, 14}};
    p.drawPolygon(tip, 3);
    return QIcon(pixmap);
}

// The printing button's picture when the desktop's icon theme has none: a printer.
QIcon PrinterGlyph() {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(60, 60, 60), 1.5));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(9.5, 3.5, 13, 10));  // the sheet going in
    p.setBrush(QColor(150, 150, 160));
    p.drawRoundedRect(QRectF(3.5, 12.5, 25, 11), 2, 2);  // the body
    p.setBrush(Qt::white);
    p.drawRect(QRectF(8.5, 19.5, 15, 9));  // the printed sheet
    p.setPen(QPen(QColor(120, 120, 120), 1));
    for (int y : {22, 25}) p.drawLine(QPointF(11, y + 0.5), QPointF(21, y + 0.5));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(80, 200, 80));
    p.drawEllipse(QPointF(24.5, 15.5), 1.3, 1.3);
    return QIcon(pixmap);
}

QColor BgrColor(int bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

IniFile ProgramIni() { return IniFile(SettingsFilePath()); }

fs::path DataFile(const char* name) { return fs::path(G().gDataPath) / name; }

}  // namespace

// ----- Creation and destruction ------------------------------------------------------------------

TAddressList::TAddressList(QWidget* parent, TFormFactory& factory)
    : QDialog(parent), factory_(factory), copy_(std::make_unique<TBookCopy>()), rows_(std::make_unique<TRowIndex>()) {
    AddressList = this;
    setObjectName("AddressList");
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    setProperty("helpContext", kHelpContext);
    InstallFontSubstitutes();
    setFont(QFont(U("ＭＳ Ｐゴシック"), 9));
    setSizeGripEnabled(false);
    setMinimumSize(520, 260);

    CreateActions();
    CreateMenus();
    CreateToolBar();
    CreateListAndStatus();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(mmMain);
    layout->addWidget(pnlTool);
    layout->addWidget(lvAddress, 1);
    layout->addWidget(stbarInfo);

    // 1. Captions with the product title.
    const QString title = QString::fromLatin1(kProductTitle);
    setWindowTitle(title);
    Action("actExit")->setText(title + U("の終了(&X)"));
    SetHint(Action("actExit"), title + U(" の終了|") + title + U(" を終了します"));
    Action("actTopic")->setText(title + U(" 操作ガイド(&H)"));
    SetHint(Action("actTopic"), title + U(" 操作ガイド|") + title + U(" の操作ガイドを表示します"));
    // 3.-7. Placement, list settings, news choice, narrow-down condition, duplicate display.
    RestorePlacement();
    LoadListSettings();
    G().gInfoCheck = ProgramIni().ReadBool("BASE", "Info", true);
    LoadSearchList(DataFile(kSearchListFile), NarrowDown);
    LoadDupliItems();
    rowReading_ = new QTimer(this);
    rowReading_->setInterval(0);
    connect(rowReading_, &QTimer::timeout, this, &TAddressList::ReadBookRows);
    // 8.-10. Sort choice, rows, search word, sort button.
    FillSortCombo();
    rows_->SetView(lvAddress);
    rows_->OnSelectionChanged = [this](bool any) { SelectionChanged(any); };
    rows_->OnFirstSelectedChanged = [this](int) { windows_.ListChanged(); };
    SetSearchWord(QString());
    UpdateSortButton();
    UpdateSortControls();
    ConnectCommands();
    UpdateActionStates();
    UpdateStatusCounts();
}

TAddressList::~TAddressList() {
    // The row index and the list let go of each other first: the list's widgets outlive this body.
    rows_->SetView(nullptr);
    rows_->OnSelectionChanged = nullptr;
    rows_->OnFirstSelectedChanged = nullptr;
    lvAddress->SetRowIndex(nullptr);
    lvAddress->SetCellSource(nullptr);
    senders_.clear();
    SaveSearchList(DataFile(kSearchListFile), NarrowDown);
    NarrowDown.Clear();
    SaveListSettings();
    SaveBookOrder();
    // The duplicate choice and the placement go into the settings file in one write, so that a
    // file that cannot be written is told once.
    IniFile ini = ProgramIni();
    WriteDupliItems(ini);
    WritePlacement(ini);
    if (!ini.UpdateFile()) ShowSaveFailed(this, SettingsFilePath());
    if (DMQuvarn215) DMQuvarn215->CloseAdrs();
    if (AddressList == this) AddressList = nullptr;
}

void TAddressList::CreateActions() {
    for (const ActionDef& def : kActions) {
        auto* action = new QAction(U(def.caption), this);
        action->setObjectName(U(def.name));
        if (*def.shortcut) action->setShortcut(QKeySequence(U(def.shortcut)));
        SetHint(action, U(def.hint));
        action->setProperty("needsRows", def.needsRows);
        action->setEnabled(false);
        actions_[action->objectName()] = action;
    }
    Action("actCreate")->setData(TAddressSelect::ModeCreate);
    Action("actOpen")->setData(TAddressSelect::ModeSwitch);
    Action("actDisableSearch")->setCheckable(true);
    Action("actMarkExport")->setVisible(false);
    // The row pop-up shows these without their short cuts; the short cuts still work.
    Action("actInquiry")->setShortcutVisibleInContextMenu(false);
    Action("actDelete")->setShortcutVisibleInContextMenu(false);
    connect(Action("actExit"), &QAction::triggered, this, &TAddressList::reject);
}

void TAddressList::CreateMenus() {
    mmMain = new QMenuBar(this);
    mmMain->setObjectName("mmMain");
    auto fill = [this](QMenu* menu, const std::vector<const char*>& items) {
        for (const char* item : items) {
            if (std::string_view(item) == "-") menu->addSeparator();
            else menu->addAction(Action(U(item)));
        }
    };
    for (const MenuDef& def : MainMenus()) fill(mmMain->addMenu(U(def.title)), def.items);
    auto popup = [this, &fill](const char* name, const std::vector<const char*>& items) {
        auto* menu = new QMenu(this);
        menu->setObjectName(U(name));
        fill(menu, items);
        return menu;
    };
    pmColumn = popup("pmColumn", {"actViewColumn", "-", "actInitColumn"});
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
    auto button = [this](const char* name, const char* caption, QStyle::StandardPixmap icon, QAction* action) {
        auto* b = new QToolButton(tbarTool);
        b->setObjectName(U(name));
        b->setText(U(caption));
        b->setIcon(style()->standardIcon(icon));
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setIconSize(QSize(32, 32));
        b->setMinimumSize(66, 59);
        b->setAutoRaise(true);
        if (action) {
            b->setToolTip(action->toolTip());
            b->setStatusTip(action->statusTip());
            b->setEnabled(action->isEnabled());
            connect(action, &QAction::changed, b, [b, action] {
                b->setEnabled(action->isEnabled());
                b->setToolTip(action->toolTip());
                b->setStatusTip(action->statusTip());
            });
            connect(b, &QToolButton::clicked, action, &QAction::trigger);
        }
        return b;
    };
    tbtnNameAdrsSearch = button("tbtnNameAdrsSearch", "名称検索", QStyle::SP_FileDialogContentsView, Action("actNameAdrsSearch"));
    tbtnCategorySearch = button("tbtnCategorySearch", "ｶﾃｺﾞﾘ検索", QStyle::SP_DirIcon, Action("actCategorySearch"));
    tbtnNew = button("tbtnNew", "番号検索", QStyle::SP_FileDialogInfoView, Action("actNumerSearch"));
    tbtnInquiry = button("tbtnInquiry", "照会", QStyle::SP_FileDialogDetailedView, Action("actInquiry"));
    tbtnDelete = button("tbtnDelete", "削除", QStyle::SP_TrashIcon, Action("actDelete"));
    tbtnAdrsSearch = button("tbtnAdrsSearch", "絞り込み", QStyle::SP_FileDialogListView, Action("actAdrsSearch"));
    tbtnAdrsSearch->setMenu(pmSearch);
    tbtnAdrsSearch->setPopupMode(QToolButton::MenuButtonPopup);
    tbtnPrint = button("tbtnPrint", "印刷", QStyle::SP_DialogSaveButton, nullptr);
    tbtnPrint->setIcon(QIcon::fromTheme(QStringLiteral("document-print"), PrinterGlyph()));
    SetHint(tbtnPrint, U("印刷|アドレス帳データを元に印刷処理をします"));
    tbtnPrint->setMenu(pmPrint);
    tbtnPrint->setPopupMode(QToolButton::InstantPopup);
    tbtnExit = button("tbtnExit", "終了", QStyle::SP_DialogCloseButton, Action("actExit"));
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
    grid->setColumnStretch(3, 1);
    connect(cbxGroup, &QComboBox::activated, this, &TAddressList::cbxGroupClick);
    connect(cbxSort, &QComboBox::activated, this, &TAddressList::cbxSortClick);
    connect(sbtnSortDirection, &QToolButton::clicked, this, &TAddressList::sbtnSortDirectionClick);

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
    row->addWidget(pnlSpacer, 1);
    row->addWidget(separator);
    row->addWidget(tbtnExit);
}

void TAddressList::CreateListAndStatus() {
    lvAddress = new TAdrsListView(this);
    lvAddress->SetRowIndex(rows_.get());
    lvAddress->SetColumnSlots(&settings_.Columns);
    lvAddress->SetCellSource([this](std::int32_t recNo, int row, const std::vector<int>& ids)
                                 -> std::optional<std::vector<std::u16string>> {
        table::Table* adrs = AdrsTable();
        if (!adrs) return std::nullopt;
        try {
            return ReadRowCells(*adrs, recNo, row, ids);
        } catch (const table::TableError&) {
            return std::nullopt;
        }
    });
    connect(lvAddress, &TAdrsListView::rowMenuRequested, this, [this](const QPoint& pos) { pmAdrs->popup(pos); });
    connect(lvAddress, &TAdrsListView::columnMenuRequested, this, [this](const QPoint& pos) { pmColumn->popup(pos); });
    connect(lvAddress, &TAdrsListView::rowDoubleClicked, this, [this](int) { Action("actInquiry")->trigger(); });

    stbarInfo = new TStatusBar(this);
    stbarInfo->SetOwnerDraw([this](int panel) -> std::optional<TStatusBar::PanelLook> {
        if (panel == 1) return AdminModePanel(G().gAdminMode);
        return NarrowDownPanel(Action("actDisableSearch")->isChecked(), !NarrowDown.Items.empty(), DuplicateDisplayOn());
    });
}

// ----- Actions ---------------------------------------------------------------------------------------

QAction* TAddressList::Action(const QString& name) const {
    const auto it = actions_.find(name);
    return it == actions_.end() ? nullptr : it->second;
}

void TAddressList::SetCommandAvailable(QAction* action, bool available) {
    if (!action) return;
    const auto it = std::find(available_.begin(), available_.end(), action);
    if (available && it == available_.end()) available_.push_back(action);
    if (!available && it != available_.end()) available_.erase(it);
    UpdateActionStates();
}

bool TAddressList::IsCommandAvailable(const QAction* action) const {
    return std::find(available_.begin(), available_.end(), action) != available_.end();
}

void TAddressList::UpdateActionStates() {
    const bool hasRows = rows_->GetRecordCount() > 0;
    const bool narrowing = !NarrowDown.Items.empty() || DuplicateDisplayOn();
    for (const auto& [name, action] : actions_) {
        bool enabled = IsCommandAvailable(action);
        if (action->property("needsRows").toBool()) enabled = enabled && hasRows;
        if (name == "actDisableSearch" || name == "actCancelSearch") enabled = enabled && narrowing;
        if (name == "actWordNext") enabled = enabled && !SearchWord.isEmpty();
        if (name == "actSwitchAdminMode") enabled = enabled && !G().gAdminPassword.empty();
        action->setEnabled(enabled);
    }
}

// ----- The window ------------------------------------------------------------------------------------

int TAddressList::RunModal(QDialog& dialog) {
    // The hourglass of the command that opens the dialog is not the dialog's.
    const bool waiting = QApplication::overrideCursor() != nullptr;
    if (waiting) QApplication::setOverrideCursor(Qt::ArrowCursor);
    const int result = modalRunner_ ? modalRunner_(dialog) : dialog.exec();
    if (waiting) QApplication::restoreOverrideCursor();
    return result;
}

void TAddressList::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (startState_ != StartState::NotShown) return;
    // The continuation connects to the update service, which loads the network and TLS back ends:
    // it waits for the window's first paint, so that the user sees the window first. A window
    // that the system does not paint soon (one that starts hidden) goes on all the same.
    startState_ = StartState::WaitingForPaint;
    QTimer::singleShot(kStartPaintWaitMs, this, &TAddressList::PostStartup);
}

void TAddressList::PostStartup() {
    if (startState_ != StartState::WaitingForPaint) return;
    startState_ = StartState::Posted;
    // Posted, so that it runs once the paint has reached the screen.
    QMetaObject::invokeMethod(this, &TAddressList::ContinueStartup, Qt::QueuedConnection);
}

void TAddressList::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (isEnabled()) Action("actExit")->trigger();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TAddressList::event(QEvent* event) {
    if (event->type() == QEvent::StatusTip) {
        ShowHint(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    const bool handled = QDialog::event(event);
    if (event->type() == QEvent::Paint) PostStartup();
    return handled;
}

void TAddressList::ShowHint(const QString& longHint) {
    if (longHint.trimmed().isEmpty()) stbarInfo->SetPanelText(0, QString());
    else if (frameGeometry().contains(QCursor::pos())) stbarInfo->SetPanelText(0, longHint);
}

bool TAddressList::FormCloseQuery() { return CloseAllForms(); }

void TAddressList::reject() {
    if (!FormCloseQuery()) return;
    QDialog::reject();
}

void TAddressList::RestorePlacement() {
    const IniFile ini = ProgramIni();
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize area = screen ? screen->geometry().size() : QSize(1024, 768);
    const int left = ini.ReadInteger(kPlacementSection, "Left", (ScaleByDpi(area.width(), false) - kDefaultWidth) / 2);
    const int top = ini.ReadInteger(kPlacementSection, "Top", (ScaleByDpi(area.height(), false) - kDefaultHeight) / 2);
    const int width = ini.ReadInteger(kPlacementSection, "Width", kDefaultWidth);
    const int height = ini.ReadInteger(kPlacementSection, "Height", kDefaultHeight);
    setGeometry(ScaleByDpi(left, true), ScaleByDpi(top, true), ScaleByDpi(width, true), ScaleByDpi(height, true));
}

void TAddressList::WritePlacement(IniFile& ini) const {
    const QRect r = isMaximized() || isMinimized() ? normalGeometry() : geometry();
    ini.WriteInteger(kPlacementSection, "Left", ScaleByDpi(r.x(), false));
    ini.WriteInteger(kPlacementSection, "Top", ScaleByDpi(r.y(), false));
    ini.WriteInteger(kPlacementSection, "Width", ScaleByDpi(r.width(), false));
    ini.WriteInteger(kPlacementSection, "Height", ScaleByDpi(r.height(), false));
}

void TAddressList::WriteDupliItems(IniFile& ini) const {
    ini.WriteInteger(kDupliSection, "Item1", DupliItems[0]);
    ini.WriteInteger(kDupliSection, "Item2", DupliItems[1]);
}

void TAddressList::LoadDupliItems() {
    const IniFile ini = ProgramIni();
    auto item = [&ini](const char* key) {
        const int v = ini.ReadInteger(kDupliSection, key, 0);
        return static_cast<unsigned>(v) > 4u ? 0 : v;
    };
    DupliItems = {item("Item1"), item("Item2")};
    if (DupliItems[0] == 0) DupliItems[1] = 0;
}

// A choice of the user that did not reach its file is lost at the next start: say so.
bool TAddressList::SaveDupliItems() {
    IniFile ini = ProgramIni();
    WriteDupliItems(ini);
    if (ini.UpdateFile()) return true;
    ShowSaveFailed(this, SettingsFilePath());
    return false;
}

bool TAddressList::SaveNewsSetting() {
    IniFile ini = ProgramIni();
    ini.WriteBool("BASE", "Info", G().gInfoCheck);
    ini.WriteBool("UPDATE", "UpdateCheck", G().gUpdateCheck);
    if (ini.UpdateFile()) return true;
    ShowSaveFailed(this, SettingsFilePath());
    return false;
}

bool TAddressList::SaveBookName() {
    IniFile ini = ProgramIni();
    ini.WriteString("BASE", "AdrsName", G().gAdrsName);
    if (ini.UpdateFile()) return true;
    ShowSaveFailed(this, SettingsFilePath());
    return false;
}

void TAddressList::SaveBookOrder() {
    const ProgramGlobals& g = G();
    if (!g.gAdrsFolders.empty() && !WriteAdrsOrder(fs::path(g.gAdrsPath), g.gAdrsFolders))
        ShowSaveFailed(this, fs::path(g.gAdrsPath) / kAdrsMngFile);
}

// ----- The start continued ---------------------------------------------------------------------------

void TAddressList::ContinueStartup() {
    repaint();
    ProgramGlobals& g = G();
    std::unique_ptr<QWidget> dialog(factory_.Create(FormKind::InfoDialog, this));
    NullInfoDialog noService(g.gInfoCheck, g.gUpdateCheck);
    IInfoDialog* info = dynamic_cast<IInfoDialog*>(dialog.get());
    if (!info) info = &noService;
    auto showNews = [&](bool firstStart) {
        info->ShowNews(firstStart);
        info->ShowModalOver(this);
        g.gInfoCheck = info->GetInfoCheck();
        g.gUpdateCheck = info->GetUpdateCheck();
    };
    if (g.gFirstStart) showNews(true);
    if ((g.gInfoCheck || g.gUpdateCheck) && info->Connect(true)) {
        if (g.gInfoCheck && !g.gFirstStart) showNews(false);
        if (g.gUpdateCheck) {
            info->ApplyUpdate();
            if (info->CloseForUpdate()) {
                reject();
                return;
            }
        }
    }
    dialog.reset();
    SaveNewsSetting();

    const char* message = g.gFirstStart      ? "使用するアドレス帳を指定するために  \r\nアドレス帳の作成画面に入ります  "
                          : g.gDataPathReset ? "データ保存フォルダーが切り替わりました  \r\n新しく開くアドレス帳を指定してください  "
                          : g.gAdrsNameReset ? "開くアドレス帳を指定してください  "
                                             : nullptr;
    if (message) ShowMsgBoxPos(this, Sjis(message), kProductTitle, MB_ICONINFORMATION);
    OpenBook(g.gDataPathReset || g.gAdrsNameReset);
}

void TAddressList::OpenBook(bool chooseFirst) {
    ProgramGlobals& g = G();
    if (chooseFirst) {
        int result = QDialog::Rejected;
        {
            TAddressSelect select(this, g.gAdrsFolders, fs::path(g.gAdrsPath));
            CenterFormOnOwner(&select, this);
            select.SetAdrsName(g.gAdrsName);
            select.SetMode(TAddressSelect::ModeStartUp);
            result = RunModal(select);
            if (result == QDialog::Accepted) g.gAdrsName = select.AdrsName();
        }
        if (result != QDialog::Accepted) {
            Action("actExit")->trigger();
            return;
        }
        SaveBookName();
    }
    for (std::size_t i = 0; i < g.gAdrsFolders.size(); ++i) {
        if (g.gAdrsFolders[i].Name == g.gAdrsName) {
            g.gAdrsIndex = static_cast<int>(i);
            break;
        }
    }
    setWindowTitle(QString::fromLatin1(kProductTitle) + QStringLiteral(" - ") + FromCp932(g.gAdrsName));

    TDMQuvarn215* dm = DMQuvarn215;
    if (!dm) return;
    dm->CreateDatabase();
    if (!dm->Connect()) return;
    // No book to open (none exists and none was made): the list stays empty.
    if (g.gAdrsIndex < 0 || g.gAdrsIndex >= static_cast<int>(g.gAdrsFolders.size())) return;
    if (!OpenBookTable(g.gAdrsIndex)) return;
    dm->CreateSenderTable();
    dm->CreateCategoryTables();

    LoadGroupNames();
    FillGroupCombo();
    RefreshList(true, true, false);
    SelectRow(0, false, false);
    LoadSenderList();
}

bool TAddressList::OpenBookTable(int index) {
    TDMQuvarn215* dm = DMQuvarn215;
    const std::vector<TAdrsFolderInfo>& folders = G().gAdrsFolders;
    if (!dm || index < 0 || index >= static_cast<int>(folders.size())) return false;
    // The new table object may live where the old one did: the copy of the old book must not pass
    // for a copy of this one.
    copy_->Clear();
    dm->CreateAdrsTable(folders[static_cast<std::size_t>(index)].Folder);
    return dm->OpenAdrs();
}

void TAddressList::CloseFailedBook() {
    TDMQuvarn215* dm = DMQuvarn215;
    if (!dm || !dm->AdrsTable) return;
    dm->CloseAdrs();
    // Other windows' opens of the book close with it: none of them can read it either.
    try {
        if (dm->AdrsTable->Active()) dm->AdrsTable->Close();
    } catch (const table::TableError&) {
    }
}

void TAddressList::LoadGroupNames() {
    ProgramGlobals& g = G();
    if (g.gAdrsIndex < 0 || g.gAdrsIndex >= static_cast<int>(g.gAdrsFolders.size())) return;
    g.gGroupNames = ReadGroupNames(BookFolderPath(fs::path(g.gAdrsPath), g.gAdrsFolders[static_cast<std::size_t>(g.gAdrsIndex)].Folder));
}

// ----- The list's settings and choices ---------------------------------------------------------------

bool TAddressList::PrepareDataPathSwitch() {
    SaveSearchList(DataFile(kSearchListFile), NarrowDown);
    if (!CloseAllForms()) return false;
    SaveListSettings();
    return true;
}

void TAddressList::LoadListSettings() { qv::LoadListSettings(DataFile(kAdrsListIniFile), settings_); }

void TAddressList::SaveListSettings() {
    const fs::path file = DataFile(kAdrsListIniFile);
    if (!qv::SaveListSettings(file, settings_)) ShowSaveFailed(this, file);
}

void TAddressList::FillGroupCombo() {
    const ProgramGlobals& g = G();
    cbxGroup->clear();
    cbxGroup->addItem(U("すべて"));
    cbxGroup->addItem(U("未指定のみ"));
    for (int n = 1; n <= 10; ++n)
        cbxGroup->addItem(QStringLiteral("%1").arg(n, 2) + U("： ") + FromCp932(g.gGroupNames[static_cast<std::size_t>(n)]));
    cbxGroup->setCurrentIndex(settings_.ViewGroup);
}

void TAddressList::FillSortCombo() {
    cbxSort->clear();
    for (int i = 0; i < kAdrsListSortCount; ++i) cbxSort->addItem(FromCp932(SortItemCaption(i)));
    cbxSort->setCurrentIndex(settings_.SortType);
}

void TAddressList::UpdateSortButton() {
    sbtnSortDirection->setArrowType(settings_.SortDir ? Qt::UpArrow : Qt::DownArrow);
    SetHint(sbtnSortDirection, settings_.SortDir ? U("表示方向： 昇順|指定中の表示順の昇順と降順を切り替えます")
                                                 : U("表示方向： 降順|指定中の表示順の昇順と降順を切り替えます"));
}

// The refresh after a change of group, sort or direction.
void TAddressList::ChoiceChanged() {
    repaint();
    RefreshList(false, true, false);
    SelectRow(rows_->CurrentIndex, false, true);
    windows_.ListChanged();
    lvAddress->setFocus();
}

void TAddressList::cbxGroupClick(int index) {
    if (index < 0 || index == settings_.ViewGroup) return;
    settings_.ViewGroup = index;
    ChoiceChanged();
}

void TAddressList::cbxSortClick(int index) {
    if (index < 0 || index == settings_.SortType) return;
    settings_.SortType = index;
    settings_.SortDir = true;
    UpdateSortButton();
    ChoiceChanged();
}

void TAddressList::sbtnSortDirectionClick() {
    settings_.SortDir = !settings_.SortDir;
    UpdateSortButton();
    ChoiceChanged();
}

// ----- Rows -------------------------------------------------------------------------------------------

table::Table* TAddressList::AdrsTable() const {
    if (!DMQuvarn215 || !DMQuvarn215->AdrsTable || !DMQuvarn215->AdrsTable->Active()) return nullptr;
    return DMQuvarn215->AdrsTable.get();
}

TRowQuery TAddressList::Query() const {
    TRowQuery q;
    q.ViewGroup = settings_.ViewGroup;
    q.SortType = settings_.SortType;
    q.SortDir = settings_.SortDir;
    q.NarrowDown = &NarrowDown;
    q.DisableSearch = Action("actDisableSearch")->isChecked();
    q.DupliItem1 = DupliItems[0];
    q.DupliItem2 = DupliItems[1];
    return q;
}

void TAddressList::RefreshList(bool rebuildColumns, bool reload, bool keepScroll) {
    const int top = keepScroll && rows_->GetRecordCount() > 0 ? lvAddress->TopRow() : -1;
    WaitCursor wait;
    lvAddress->setUpdatesEnabled(false);
    try {
        if (rebuildColumns) lvAddress->BuildColumns();
        else lvAddress->MeasureColumns();
        IEntryEditor* editor = windows_.DataInquiry();
        const std::int32_t keep = rows_->CurrentIndex >= 0 ? rows_->CurrentRecNo() : editor ? editor->GetRecNo() : -1;
        if (reload) {
            table::Table* adrs = AdrsTable();
            if (!adrs) {
                copy_->Clear();
                rows_->Clear();
            } else {
                if (!copy_->IsCurrent(*adrs)) copy_->Load(*adrs);
                rows_->Rebuild(*copy_, Query(), keep);
                // What the next search and narrow-down read, read while the window waits: from a
                // second after the list last changed, so that neither the start nor a run of edits
                // shares the processor with it (a search made before then reads what it needs).
                constexpr int kReadAheadDelayMs = 1000;
                rowReading_->start(kReadAheadDelayMs);
            }
        } else {
            lvAddress->ResetRows(rows_->GetRecordCount());
        }
    } catch (const table::TableError& e) {
        BookFailed(e);
    } catch (const std::exception&) {
        // The copy of the book could not be made (memory, a book that kept changing while it was
        // read): the list is empty, the book stays open for the next refresh.
        copy_->Clear();
        rows_->Clear();
        ShowMsgBoxPos(this, Sjis("アドレス帳が読み出せませんでした  "), kProductTitle, MB_ICONERROR);
    }
    lvAddress->setUpdatesEnabled(true);
    lvAddress->viewport()->update();
    UpdateStatusCounts();
    const int count = rows_->GetRecordCount();
    if (top >= 0 && count > 0) lvAddress->PutRowOnTop(std::min(top, count - 1));
    UpdateActionStates();
    if (IEntryEditor* editor = windows_.DataInquiry(); editor && editor->SourceMode() == IEntryEditor::kSourceAddressList)
        editor->UpdateNavigation();
    if (count == 0) windows_.UpdateDataRange();
}

void TAddressList::BookFailed(const table::TableError& e) {
    // The book fails at every reading from now on (a damaged file does not mend itself): it is
    // told once and closed, and the list stays empty until another book is chosen.
    rowReading_->stop();
    copy_->Clear();
    rows_->Clear();
    CloseFailedBook();
    ShowMsgBoxPos(this, e.what(), kProductTitle, MB_ICONERROR);
}

void TAddressList::ReadBookRows() {
    // A part at a time, so that the window answers the user meanwhile; never under a modal window
    // or a command at work, which may be using the table (a damaged page would close it).
    constexpr std::size_t kRowsAtATime = 4000;
    constexpr int kBusyPauseMs = 100;
    const bool busy = QApplication::activeModalWidget() || QApplication::overrideCursor();
    rowReading_->setInterval(busy ? kBusyPauseMs : 0);
    if (busy) return;
    try {
        table::Table* adrs = AdrsTable();
        if (adrs && !ReadListAhead(*copy_, wordTexts_, *adrs, WordSearchColumns(settings_, lvAddress->ShownColumns()),
                                   kRowsAtATime))
            return;
    } catch (const table::TableError& e) {
        BookFailed(e);
        RefreshList(false, true, true);
        return;
    } catch (const std::exception&) {
        // Memory, or texts too large to keep: the search and the narrow-down read what they need
        // when asked, and say so there when they cannot.
    }
    rowReading_->stop();
}

void TAddressList::SelectionChanged(bool hasSelection) {
    UpdateStatusCounts();
    if (hasSelection) windows_.UpdateDataRange();
    WordSearchStart = -1;
}

void TAddressList::SetSearchWord(const QString& word) {
    SearchWord = word;
    lvAddress->SetSearchWord(word);
    UpdateActionStates();
}

void TAddressList::UpdateStatusCounts() {
    stbarInfo->SetPanelText(3, U("選択件数： ") + QString::number(GetSelCount()));
    stbarInfo->SetPanelText(4, U("表示件数： ") + QString::number(GetRecordCount()));
}

void TAddressList::SelectRow(int index, bool exclusive, bool makeVisible) { rows_->SelectRow(index, exclusive, makeVisible); }

bool TAddressList::ReadRecord(int index, TAdrsRecord& data) { return TRecordAccess(*rows_, AdrsTable()).ReadRecord(index, data); }
bool TAddressList::ReadRecordByRecNo(int recNo, TAdrsRecord& data) {
    return TRecordAccess(*rows_, AdrsTable()).ReadRecordByRecNo(recNo, data);
}
bool TAddressList::ReadFirst(TAdrsRecord& data) { return TRecordAccess(*rows_, AdrsTable()).ReadFirst(data); }
bool TAddressList::ReadPrior(TAdrsRecord& data) { return TRecordAccess(*rows_, AdrsTable()).ReadPrior(data); }
bool TAddressList::ReadNext(TAdrsRecord& data) { return TRecordAccess(*rows_, AdrsTable()).ReadNext(data); }
bool TAddressList::ReadLast(TAdrsRecord& data) { return TRecordAccess(*rows_, AdrsTable()).ReadLast(data); }
int TAddressList::IndexOfRecNo(int recNo) const { return rows_->IndexOfRecNo(recNo); }

void TAddressList::LoadSenderList() {
    senders_ = DMQuvarn215 ? qv::LoadSenderList(*DMQuvarn215) : std::vector<TSenderItem>();
    if (IEntryEditor* editor = windows_.DataInquiry()) editor->RefreshSenderList();
}

void TAddressList::SetSender(int recNo, int senderRecNo) {
    table::Table* adrs = AdrsTable();
    if (!adrs || !qv::SetSender(*adrs, recNo, senderRecNo)) return;
    IEntryEditor* editor = windows_.DataInquiry();
    if (editor && editor->SourceMode() == IEntryEditor::kSourceAddressList && rows_->CurrentIndex >= 0 &&
        recNo == rows_->GetRecNo(rows_->CurrentIndex))
        editor->SetSender(senderRecNo);
}

bool TAddressList::ListTinted() const {
    const IEntryEditor* editor = windows_.DataInquiry();
    return editor && editor->SourceMode() == IEntryEditor::kSourceAddressList && editor->ViewActive() == 1 &&
           G().gBGPaint;
}

void TAddressList::UpdateListColor() { lvAddress->SetTinted(ListTinted(), BgrColor(G().gBGColor)); }

bool TAddressList::IsFirst() const { return rows_->IsFirst(); }
bool TAddressList::IsLast() const { return rows_->IsLast(); }
int TAddressList::CurrentIndex() const { return rows_->CurrentIndex; }
void TAddressList::SetCurrentIndex(int index) { rows_->SetCurrentIndex(index); }
int TAddressList::GetRecordCount() const { return rows_->GetRecordCount(); }
int TAddressList::GetSelCount() const { return rows_->GetSelCount(); }
bool TAddressList::IsSelected(int index) const { return rows_->IsSelected(index); }
void TAddressList::SetSelected(int index, bool select) { rows_->SetSelected(index, select); }
int TAddressList::GetRecNo(int index) const { return rows_->GetRecNo(index); }
int TAddressList::GetFocusedIndex() const { return rows_->GetFocusedIndex(); }
int TAddressList::GetSelectedIndex() const { return rows_->GetSelectedIndex(); }
int TAddressList::GetLastSelectedIndex() const { return rows_->GetLastSelectedIndex(); }
int TAddressList::GetSenderCount() const { return static_cast<int>(senders_.size()); }

void TAddressList::GetSenderTitle(int index, std::string& title) const {
    title = index >= 0 && index < GetSenderCount() ? senders_[static_cast<std::size_t>(index)].Title : std::string();
}

int TAddressList::GetSenderRecNo(int index) const {
    return index >= 0 && index < GetSenderCount() ? senders_[static_cast<std::size_t>(index)].RecNo : -1;
}

int TAddressList::GetColumnCount() const { return static_cast<int>(lvAddress->ShownColumns().size()); }

int TAddressList::GetColumnItem(int index) const {
    const std::vector<int>& shown = lvAddress->ShownColumns();
    if (index < 0 || index >= static_cast<int>(shown.size())) return -1;
    return settings_.Columns[static_cast<std::size_t>(shown[static_cast<std::size_t>(index)])].Item;
}

}  // namespace qv
