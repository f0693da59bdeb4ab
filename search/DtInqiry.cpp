/*
 * Shows and edits one address book entry in a tabbed window, and turns a directory search result
 * into a new entry. Contents travel as a TEntryControls value: ShowControls puts it into the
 * widgets and keeps it as held_, and Controls reads the widgets back over a copy of held_. The
 * model_ object remembers what the contents are compared with, a shown record or a baseline, so
 * SaveIfModified has to run before either is released. Writes go through WriteEntry to the book's
 * table, after which the list window is refreshed and the entry is read again or the window
 * closes.
 */
#include "DtInqiry.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "AddURL.h"
#include "AdrsList.h"
#include "AppInfo.h"
#include "AppSubForm.h"
#include "AppSubMsgBox.h"
#include "AppSubSystem.h"
#include "EntryLinks.h"
#include "CpItmSet.h"
#include "MapSoftNames.h"
#include "QRMap.h"
#include "WebSch.h"
#include "ProcessLauncher.h"
#include "EntrySaving.h"
#include "EntrySource.h"
#include "FieldCipher.h"
#include "IniFile.h"
#include "NameEdit.h"
#include "NumEdit.h"
#include "MessageBoxService.h"
#include "QtText.h"
#include "Settings.h"
#include "SilentAbort.h"
#include "SjisLiteral.h"
#include "Table.h"
#include "WaitCursor.h"

namespace qv {

namespace {
// Defined further down in a second unnamed namespace, which within one source file is the same
// namespace. ShowMapLink needs it before that point.
table::Table* BookTable();

constexpr const char* kSection = "DATA INQUIRY";

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// Returns the widget in its own type, so that it can be created, named and stored in one
// expression. The names are more than labels: ValidateEntry, LookupClick and UpdateKeywordLabels
// find widgets by them, so a renamed widget is silently no longer found there.
template <class W>
W* Named(W* w, const char* name) {
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

void LimitBytes(QLineEdit* edit, int maxBytes) { LimitTypedBytes(*edit, maxBytes); }

// The box must be made editable first, because a combo box has no line edit before that and
// lineEdit() would give null.
void LimitBytes(QComboBox* combo, int maxBytes) {
    combo->setEditable(true);
    LimitBytes(combo->lineEdit(), maxBytes);
}

// The same for a memo.
void LimitBytes(QPlainTextEdit* memo, int maxBytes) {
    // setPlainText inside the handler fires textChanged once more; that second run finds nothing
    // left to cut and returns, which ends the recursion. The memo is also the context object, so
    // the connection goes away with it.
    QObject::connect(memo, &QPlainTextEdit::textChanged, memo, [memo, maxBytes] {
        const QString text = memo->toPlainText();
        // The limit is in CP932 bytes and not in characters: 1000 bytes hold 1000 ASCII letters
        // but only 500 kanji of two bytes each.
        const QString cut = CutToCp932Bytes(text, static_cast<std::size_t>(maxBytes));
        if (cut.size() == text.size()) return;
        memo->setPlainText(cut);
        memo->moveCursor(QTextCursor::End);
    });
}

QToolButton* ToggleButton(QWidget* parent, const char* name, const char* text, const char* hint = nullptr) {
    auto* b = Named(new QToolButton(parent), name);
    b->setText(U(text));
    b->setCheckable(true);
    if (hint) b->setToolTip(U(hint));
    return b;
}

// The list, map, link and copy buttons: their work comes with the input aids and the links, so
// they stay disabled here. The look-up buttons are enabled once there is a dictionary dialog.
QPushButton* AidButton(QWidget* parent, const char* name, const char* text, const char* hint = nullptr) {
    auto* b = Named(new QPushButton(U(text), parent), name);
    if (hint) b->setToolTip(U(hint));
    b->setEnabled(false);
    b->setAutoDefault(false);
    return b;
}

// A maxBytes of 0 or less leaves the edit without a byte limit.
QLineEdit* Edit(QWidget* parent, const char* name, int maxBytes) {
    auto* e = Named(new QLineEdit(parent), name);
    if (maxBytes > 0) LimitBytes(e, maxBytes);
    return e;
}

QLineEdit* ReadOnlyEdit(QWidget* parent, const char* name) {
    auto* e = Named(new QLineEdit(parent), name);
    e->setReadOnly(true);
    return e;
}

// maxChars counts characters, where the other edits count CP932 bytes. A caller that needs both
// limits adds LimitBytes itself, as the company name and the name's reading do.
QLineEdit* NameEdit(NameEditKind kind, QWidget* parent, const char* name, int maxChars) {
    QLineEdit* e = Named(MakeNameEdit(kind, parent), name);
    e->setMaxLength(maxChars);  // the wide edits count characters
    return e;
}

TNumEdit* NumberEdit(QWidget* parent, const char* name) {
    auto* e = Named(new TNumEdit(parent), name);
    e->SetNumOnly(true);
    LimitBytes(e, 13);
    return e;
}

// NoInsert keeps Enter from adding the typed text to the drop-down list; without it an editable
// box would collect whatever is typed. The text itself can still be something that the list does
// not contain.
QComboBox* Combo(QWidget* parent, const char* name, int maxBytes) {
    auto* c = Named(new QComboBox(parent), name);
    LimitBytes(c, maxBytes);
    c->setInsertPolicy(QComboBox::NoInsert);
    return c;
}

// Wide enough for n digits, so that a full number shows whole.
void MinDigits(QWidget* w, int n) { w->setMinimumWidth(w->fontMetrics().horizontalAdvance(QString(n, QLatin1Char('0'))) + 16); }

QLabel* Caption(QWidget* parent, const char* text) { return new QLabel(U(text), parent); }

// A row of widgets as one grid cell.
QWidget* Row(QWidget* parent, std::initializer_list<QWidget*> widgets, bool stretch = false) {
    auto* box = new QWidget(parent);
    auto* h = new QHBoxLayout(box);
    h->setContentsMargins(0, 0, 0, 0);
    for (QWidget* w : widgets) {
        // The widgets were created on the page and move into the box here, so the box owns them
        // from now on. Looking them up by name from the window still works, since findChild
        // searches all levels.
        w->setParent(box);
        // Text fields and combo boxes share the spare width, while buttons and labels keep their
        // own. inherits also accepts derived classes, so the name edits and number edits count as
        // line edits.
        h->addWidget(w, w->inherits("QLineEdit") || w->inherits("QComboBox") ? 1 : 0);
    }
    if (stretch) h->addStretch();
    return box;
}

// A locked field shows the text it was given and cannot be typed into. The flag has to be kept in
// held_ as well, because ProtectedWidgetText goes by the held value and not by the widget.
void SetProtectedEdit(QLineEdit* edit, const TProtectedText& f) {
    edit->setText(f.Text);
    edit->setReadOnly(f.Locked);
}

// For a locked field the held text is the answer, whatever the widget displays, so a display text
// cannot find its way into a record.
QString ProtectedWidgetText(const QLineEdit* edit, const TProtectedText& held) { return held.Locked ? held.Text : edit->text(); }

}  // namespace

// ----- Creation ------------------------------------------------------------------------------------

TDataInquiry::TDataInquiry(TAddressList* list)
    : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowCloseButtonHint),
      list_(list) {
    setObjectName(QStringLiteral("DataInquiry"));
    setProperty("helpContext", kHelpContext);
    dicSearchMaker_ = ProgramDicSearchMaker();
    codeSearchMaker_ = ProgramAdrsCodeSearchMaker();
    extUrlAsker_ = [](QWidget* owner) -> std::optional<QString> { return AskExtURL(owner); };
    if (list_) {
        listSource_ = std::make_unique<TAddressListSource>(*list_);
        connect(list_, &QObject::destroyed, this, [this] { listSource_.reset(); });
    }
    BuildControls();
    ConnectInputAids();
    // The maker is already stored, but the look-up buttons exist only since BuildControls; setting
    // it again is what enables them.
    SetDicSearchMaker(dicSearchMaker_);
    bbtnGetJisCode->setEnabled(true);
    ReadSettings();

    // The lists are filled before ClearControls, because ShowControls selects by index and an
    // index into an empty box selects nothing.
    RefreshGroupList();
    RefreshSenderList();
    ShowCommonMyNumber();
    UpdateLinkHints();
    UpdateKeywordLabels();
    UpdateKeywordImeModes();
    UpdateProtectMemoLabels();
    UpdateProtectMemoImeModes();
    FillSymbolMarks();
    RefreshDptmntList();
    RefreshPostList();
    RefreshHonorLists();
    for (int i = 0; i < 3; ++i) RefreshKeywordList(i);
    // ClearControls starts from what Controls() reads, and the exclusive pair begins with neither
    // button down, so one is pressed before it runs.
    sbtnPriv->setChecked(true);

    ClearControls();
    UpdateProtectMemoAccess();
    btnUpdate->setEnabled(false);
    btnDelete->setEnabled(false);
    UpdateNavigation();
    pgctlData->setCurrentIndex(0);
    setWindowTitle(U(ModeView(EntryMode::NewEntry).Caption));
}

// Keeps the window's place and the continual-registration tick for the next start. The coordinates
// are stored with the screen scaling taken out, the form in which ReadSettings expects them. The
// copy items are not written here, since CopySettingClick saves them as soon as they change.
TDataInquiry::~TDataInquiry() {
    IniFile ini(SettingsFilePath());
    ini.WriteInteger(kSection, "Left", ScaleByDpi(x(), false));
    ini.WriteInteger(kSection, "Top", ScaleByDpi(y(), false));
    ini.WriteBool(kSection, "ContinualAdd", chkContinualAdd->isChecked());
    ini.UpdateFile();  // a position that could not be kept is not worth a message at close
}

// Restores the window's place, the tick and the items to copy. The size has to be settled by
// adjustSize first, because the default place is worked out from it.
void TDataInquiry::ReadSettings() {
    const IniFile ini(SettingsFilePath());
    adjustSize();
    const QRect area = screen() ? screen()->availableGeometry() : QRect(0, 0, 1024, 768);
    const QSize size = sizeHint();
    // Without a stored place the window is centred: on an area 1920 wide starting at 0, a window
    // 800 wide gets (1920 - 800) / 2 = 560. The default is unscaled before it is handed over,
    // since the value read is scaled again for move, whether it came from the file or not.
    const int left = ini.ReadInteger(kSection, "Left", ScaleByDpi(area.x() + (area.width() - size.width()) / 2, false));
    const int top = ini.ReadInteger(kSection, "Top", ScaleByDpi(area.y() + (area.height() - size.height()) / 2, false));
    move(ScaleByDpi(left, true), ScaleByDpi(top, true));
    chkContinualAdd->setChecked(ini.ReadBool(kSection, "ContinualAdd", false));
    copyItems_ = ReadOutputItems(ini.ReadString(kSection, "CopyItemIndex", ""), ini.ReadString(kSection, "CopyItemCopy", ""),
                                 AdrsExportNumbers());
    lastReturn_ = ini.ReadBool(kSection, "LastReturn", true);
}

void TDataInquiry::CopySettingClick() {
    TCopyItemSet dialog(this);
    {
        // The hourglass covers only the filling of the dialog; the block ends it before exec waits
        // for the user.
        WaitCursor wait;
        dialog.SetItems(copyItems_, lastReturn_);
        CenterFormOnOwner(&dialog, this);
    }
    if (dialog.exec() != QDialog::Accepted) return;
    dialog.GetItems(copyItems_, lastReturn_);
    IniFile ini(SettingsFilePath());
    // The item numbers and their on/off flags are stored as two lists under separate keys.
    // ReadSettings hands both to ReadOutputItems together, so they must be written as a pair.
    ini.WriteString(kSection, "CopyItemIndex", OutputItemIndexList(copyItems_));
    ini.WriteString(kSection, "CopyItemCopy", OutputItemFlagList(copyItems_));
    ini.WriteBool(kSection, "LastReturn", lastReturn_);
    if (!ini.UpdateFile()) ShowSaveFailed(this, SettingsFilePath());
}

// Builds the navigation row, the five pages and the button row. The constructor calls it before
// anything that touches a widget.
void TDataInquiry::BuildControls() {
    auto* top = new QVBoxLayout(this);

    auto* nav = new QHBoxLayout;
    sbtnFirst = Named(new QToolButton(this), "sbtnFirst");
    sbtnPrior = Named(new QToolButton(this), "sbtnPrior");
    sbtnNext = Named(new QToolButton(this), "sbtnNext");
    sbtnLast = Named(new QToolButton(this), "sbtnLast");
    const std::array<std::pair<QToolButton*, std::pair<const char*, const char*>>, 4> navButtons = {{
        {sbtnFirst, {"≪", "先頭のデータ"}},
        {sbtnPrior, {"＜", "１つ前のデータ"}},
        {sbtnNext, {"＞", "次のデータ"}},
        {sbtnLast, {"≫", "最後のデータ"}},
    }};
    // The position in the array is the step that StepClick passes on: 0 first, 1 previous, 2 next,
    // 3 last. Reordering the buttons would change what they do.
    for (int tag = 0; tag < 4; ++tag) {
        QToolButton* b = navButtons[std::size_t(tag)].first;
        b->setText(U(navButtons[std::size_t(tag)].second.first));
        b->setToolTip(U(navButtons[std::size_t(tag)].second.second));
        connect(b, &QToolButton::clicked, this, [this, tag] { StepClick(tag); });
        nav->addWidget(b);
    }
    lblNowRec = Named(new QLabel(this), "lblNowRec");
    lblTotalRec = Named(new QLabel(this), "lblTotalRec");
    nav->addSpacing(8);
    nav->addWidget(lblNowRec);
    nav->addWidget(new QLabel(QStringLiteral("/"), this));
    nav->addWidget(lblTotalRec);
    nav->addStretch();
    chkContinualAdd = Named(new QCheckBox(U("連続して登録"), this), "chkContinualAdd");
    bbtnNew = Named(new QPushButton(U("新規登録"), this), "bbtnNew");
    bbtnNew->setAutoDefault(false);
    connect(bbtnNew, &QPushButton::clicked, this, &TDataInquiry::NewClick);
    nav->addWidget(chkContinualAdd);
    nav->addWidget(bbtnNew);
    top->addLayout(nav);

    pgctlData = Named(new QTabWidget(this), "pgctlData");
    // The main page must stay the first one: ValidateEntry and ClearControls return to it by index
    // 0, and ShowEntry and ShowForRegister set the focus only while index 0 is current.
    pgctlData->addTab(BuildMainPage(), U("メイン"));
    pgctlData->addTab(BuildSubPage(), U("サブ"));
    pgctlData->addTab(BuildMemoPage(), U("メモ"));
    pgctlData->addTab(BuildProtectMemoPage(), U("保護メモ"));
    pgctlData->addTab(BuildOtherPage(), U("その他"));
    top->addWidget(pgctlData, 1);

    auto* bottom = new QHBoxLayout;
    btnCopy = AidButton(this, "btnCopy", "項目コピー");
    bbtnCopySetting = AidButton(this, "bbtnCopySetting", "設定", "コピーする項目の設定");
    connect(bbtnCopySetting, &QPushButton::clicked, this, &TDataInquiry::CopySettingClick);
    btnAdd = Named(new QPushButton(U("登録"), this), "btnAdd");
    btnUpdate = Named(new QPushButton(U("変更"), this), "btnUpdate");
    btnDelete = Named(new QPushButton(U("削除"), this), "btnDelete");
    btnClose = Named(new QPushButton(U("閉じる"), this), "btnClose");
    for (QPushButton* b : {btnAdd, btnUpdate, btnDelete, btnClose}) b->setAutoDefault(false);
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
    connect(btnAdd, &QPushButton::clicked, this, &TDataInquiry::AddClick);
    connect(btnUpdate, &QPushButton::clicked, this, &TDataInquiry::UpdateClick);
    connect(btnDelete, &QPushButton::clicked, this, &TDataInquiry::DeleteClick);
    bottom->addWidget(btnCopy);
    bottom->addWidget(bbtnCopySetting);
    bottom->addStretch();
    bottom->addWidget(btnAdd);
    bottom->addWidget(btnUpdate);
    bottom->addWidget(btnDelete);
    bottom->addWidget(btnClose);
    top->addLayout(bottom);
}

// r is the current grid row. The last cell placed in a row carries r++, so a new field has to go
// before that cell or bring a row of its own.
QWidget* TDataInquiry::BuildMainPage() {
    auto* page = Named(new QWidget, "tabstMain");
    auto* g = new QGridLayout(page);
    int r = 0;

    cbxGroup = Named(new QComboBox(page), "cbxGroup");
    cbxGroup->setMaxVisibleItems(11);
    edtCustomCode = Edit(page, "edtCustomCode", 20);
    g->addWidget(Caption(page, "グループ"), r, 0);
    g->addWidget(Row(page, {cbxGroup, AidButton(page, "bbtnEditGroup", "編集", "グループ名の設定")}), r, 1);
    g->addWidget(Caption(page, "顧客コード"), r, 2);
    g->addWidget(edtCustomCode, r++, 3);

    edtTel = Edit(page, "edtTel", 13);
    chkMainNumber = Named(new QCheckBox(U("代表電話"), page), "chkMainNumber");
    edtFax = Edit(page, "edtFax", 13);
    g->addWidget(Caption(page, "電話番号"), r, 0);
    bbtnLookup[0] = AidButton(page, "bbtnTelSch", "電話検索", "電話番号検索");
    g->addWidget(Row(page, {edtTel, chkMainNumber, bbtnLookup[0]}), r, 1);
    g->addWidget(Caption(page, "FAX番号"), r, 2);
    g->addWidget(edtFax, r++, 3);

    edtPortable1 = Edit(page, "edtPortable1", 13);
    edtPortable2 = Edit(page, "edtPortable2", 13);
    g->addWidget(Caption(page, "携帯電話1"), r, 0);
    g->addWidget(edtPortable1, r, 1);
    g->addWidget(Caption(page, "携帯電話2"), r, 2);
    g->addWidget(edtPortable2, r++, 3);

    edtPubDate = ReadOnlyEdit(page, "edtPubDate");
    edtJisCode = ReadOnlyEdit(page, "edtJisCode");
    edtJisCode->setMaxLength(8);
    g->addWidget(Caption(page, "掲載年月"), r, 0);
    g->addWidget(edtPubDate, r, 1);
    g->addWidget(Caption(page, "JISコード"), r, 2);
    bbtnGetJisCode = AidButton(page, "bbtnGetJisCode", "取得", "市町村コード取得");
    g->addWidget(Row(page, {edtJisCode, bbtnGetJisCode}), r++, 3);

    edtPos = Edit(page, "edtPos", 8);
    edtTdfkn = Edit(page, "edtTdfkn", 8);
    g->addWidget(Caption(page, "郵便番号"), r, 0);
    bbtnLookup[1] = AidButton(page, "bbtnPosSch", "郵便番号検索", "郵便番号検索");
    g->addWidget(Row(page, {edtPos, bbtnLookup[1]}), r, 1);
    g->addWidget(Caption(page, "都道府県"), r, 2);
    g->addWidget(edtTdfkn, r++, 3);

    edtAdrs1 = Edit(page, "edtAdrs1", 32);
    edtAdrs2 = Edit(page, "edtAdrs2", 100);
    edtAdrs3 = Edit(page, "edtAdrs3", 116);
    edtAdrsKana = Edit(page, "edtAdrsKana", 80);
    g->addWidget(Caption(page, "住所1"), r, 0);
    bbtnLookup[2] = AidButton(page, "bbtnAdrsSearch", "住所検索", "住所検索");
    g->addWidget(Row(page, {edtAdrs1, bbtnLookup[2]}), r++, 1, 1, 3);
    // The tags follow the order of bbtnLookup: 0 telephone, 1 postal code, 2 address.
    // OpenDicSearch receives the same number as the kind of search, so the array's order matters.
    for (int tag = 0; tag < 3; ++tag)
        connect(bbtnLookup[std::size_t(tag)], &QPushButton::clicked, this, [this, tag] { LookupClick(tag); });
    connect(bbtnGetJisCode, &QPushButton::clicked, this, &TDataInquiry::GetJisCodeClick);
    g->addWidget(Caption(page, "住所2"), r, 0);
    g->addWidget(edtAdrs2, r++, 1, 1, 3);
    g->addWidget(Caption(page, "住所3"), r, 0);
    g->addWidget(edtAdrs3, r++, 1, 1, 3);
    g->addWidget(Caption(page, "住所フリガナ"), r, 0);
    g->addWidget(edtAdrsKana, r++, 1, 1, 3);
    // Never shown: the label only carries the code from ShowControls or GetJisCodeClick to
    // Controls, which reads it back like the text of a visible field.
    lblKajoCode = Named(new QLabel(page), "lblKajoCode");
    lblKajoCode->hide();

    sbtnPriv = ToggleButton(page, "sbtnPriv", "個人");
    sbtnCorp = ToggleButton(page, "sbtnCorp", "会社");
    auto* kind = new QButtonGroup(page);
    // Pressing one button releases the other, so ShowControls needs to press only the right one,
    // and Controls can tell the kind from sbtnPriv alone.
    kind->setExclusive(true);
    kind->addButton(sbtnPriv);
    kind->addButton(sbtnCorp);
    g->addWidget(Caption(page, "区分"), r, 0);
    g->addWidget(Row(page, {sbtnPriv, sbtnCorp}, true), r, 1);
    bbtnMap = AidButton(page, "bbtnMap", "地図");
    bbtnRoot = AidButton(page, "bbtnRoot", "経路");
    auto* bbtnWebSearch = AidButton(page, "bbtnWebSearch", "Web検索", "Web検索");
    auto* bbtnQRMap = AidButton(page, "bbtnQRMap", "QR地図", "iMapFan/ケータイ地図MapFanにリンク");
    bbtnQRMap->setEnabled(true);
    connect(bbtnQRMap, &QPushButton::clicked, this, &TDataInquiry::QRMapClick);
    g->addWidget(Row(page, {bbtnMap, bbtnQRMap, bbtnRoot, bbtnWebSearch},
                     true),
                 r++, 2, 1, 2);
    bbtnWebSearch->setEnabled(true);
    connect(bbtnWebSearch, &QPushButton::clicked, this, &TDataInquiry::WebSearchClick);
    bbtnMap->setEnabled(true);
    bbtnRoot->setEnabled(true);
    connect(bbtnRoot, &QPushButton::clicked, this, &TDataInquiry::ShowRouteLink);
    connect(bbtnMap, &QPushButton::clicked, this, &TDataInquiry::ShowMapLink);

    nmedtCorpKanji = NameEdit(NameEditKind::CorpName, page, "nmedtCorpKanji", 112);
    LimitBytes(nmedtCorpKanji, 112);
    edtCorpKana = Edit(page, "edtCorpKana", 80);
    // Both edits must exist before they are linked, so this has to follow the creation of the
    // reading field.
    SetNameEditAssociate(nmedtCorpKanji, edtCorpKana);  // the company name fills its reading
    g->addWidget(Named(Caption(page, "会社名"), "lblCorpKanji"), r, 0);
    g->addWidget(nmedtCorpKanji, r++, 1, 1, 3);
    g->addWidget(Named(Caption(page, "会社名フリガナ"), "lblCorpKana"), r, 0);
    g->addWidget(edtCorpKana, r++, 1, 1, 3);

    cbxDptmnt = Combo(page, "cbxDptmnt", 100);
    cbxPost = Combo(page, "cbxPost", 50);
    g->addWidget(Named(Caption(page, "部署"), "lblDptmnt"), r, 0);
    g->addWidget(Row(page, {cbxDptmnt, AidButton(page, "bbtnDptmnt", "編集", "部署リストの編集")}), r++, 1, 1, 3);

    edtEmployeeNo = Edit(page, "edtEmployeeNo", 15);
    g->addWidget(Named(Caption(page, "役職"), "lblPost"), r, 0);
    g->addWidget(Row(page, {cbxPost, AidButton(page, "bbtnPost", "編集", "役職リストの編集")}), r, 1);
    g->addWidget(Named(Caption(page, "社員番号"), "lblEmployeeNo"), r, 2);
    g->addWidget(edtEmployeeNo, r++, 3);

    nmedtNameKanji = NameEdit(NameEditKind::Surname, page, "nmedtNameKanji", 15);
    nmedtNameKana = NameEdit(NameEditKind::Reading, page, "nmedtNameKana", 25);
    LimitBytes(nmedtNameKana, 25);
    cbxHonor = Combo(page, "cbxHonor", 10);
    g->addWidget(Caption(page, "氏名"), r, 0);
    g->addWidget(nmedtNameKanji, r, 1);
    g->addWidget(Caption(page, "フリガナ"), r, 2);
    g->addWidget(nmedtNameKana, r++, 3);
    chkIgnoreName = Named(new QCheckBox(U("宛名の印刷に名前を使用しない"), page), "chkIgnoreName");
    g->addWidget(Caption(page, "敬称"), r, 0);
    g->addWidget(Row(page, {cbxHonor, AidButton(page, "bbtnHonor", "編集", "敬称リストの編集")}), r, 1);
    g->addWidget(chkIgnoreName, r++, 2, 1, 2);

    edtMyNumber = NumberEdit(page, "edtMyNumber");
    g->addWidget(Caption(page, "マイナンバー"), r, 0);
    // Slot 0 belongs to the entry's own number; slots 1 to 5 are filled by BuildSubPage for the
    // joint names.
    imgMyNumberStatus[0] = Named(new QLabel(page), "imgMyNumberStatus");
    lblMyNumberCount[0] = Named(new QLabel(page), "lblMyNumberCount");
    g->addWidget(Row(page, {edtMyNumber, imgMyNumberStatus[0], lblMyNumberCount[0]}, true), r++, 1);
    for (QWidget* w : std::initializer_list<QWidget*>{edtTel, edtFax, edtPortable1, edtPortable2, edtMyNumber}) MinDigits(w, 14);
    MinDigits(edtPos, 9);
    g->setRowStretch(r, 1);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);
    return page;
}

QWidget* TDataInquiry::BuildSubPage() {
    auto* page = Named(new QWidget, "tabstSub");
    auto* g = new QGridLayout(page);
    int r = 0;
    edtURL = Edit(page, "edtURL", 128);
    edtEMail1 = Edit(page, "edtEMail1", 64);
    edtEMail2 = Edit(page, "edtEMail2", 64);
    g->addWidget(Caption(page, "URL"), r, 0);
    auto* bbtnOpenURL = AidButton(page, "bbtnOpenURL", "開く", "ブラウザー起動");
    std::array<QPushButton*, 2> bbtnEMail = {AidButton(page, "bbtnEMail1", "メール", "メーラー起動"),
                                             AidButton(page, "bbtnEMail2", "メール", "メーラー起動")};
    auto* bbtnGetURL = AidButton(page, "bbtnGetURL", "取得", "URL取り込み");
    bbtnGetURL->setEnabled(true);
    connect(bbtnGetURL, &QPushButton::clicked, this, &TDataInquiry::GetURLClick);
    g->addWidget(Row(page, {edtURL, bbtnGetURL, bbtnOpenURL}), r++, 1, 1, 4);
    g->addWidget(Caption(page, "メールアドレス1"), r, 0);
    g->addWidget(Row(page, {edtEMail1, bbtnEMail[0]}), r++, 1, 1, 4);
    g->addWidget(Caption(page, "メールアドレス2"), r, 0);
    g->addWidget(Row(page, {edtEMail2, bbtnEMail[1]}), r++, 1, 1, 4);
    bbtnOpenURL->setEnabled(true);
    connect(bbtnOpenURL, &QPushButton::clicked, this, &TDataInquiry::OpenURLClick);
    for (int tag = 0; tag < 2; ++tag) {
        bbtnEMail[std::size_t(tag)]->setEnabled(true);
        connect(bbtnEMail[std::size_t(tag)], &QPushButton::clicked, this, [this, tag] { EMailClick(tag); });
    }

    g->addWidget(Caption(page, "連名"), r, 1);
    g->addWidget(Caption(page, "敬称"), r, 2);
    g->addWidget(Caption(page, "マイナンバー"), r, 3);
    g->addWidget(Caption(page, "印刷"), r++, 4);
    // n is the number seen in captions and object names, from 1 to 5, and i the array index, from
    // 0 to 4.
    for (int n = 1; n <= 5; ++n) {
        const std::size_t i = std::size_t(n - 1);
        const std::string num = std::to_string(n);
        nmedtJoint[i] = NameEdit(NameEditKind::GivenName, page, ("nmedtJoint" + num).c_str(), 11);
        cbxJointHonor[i] = Combo(page, ("cbxJointHonor" + num).c_str(), 10);
        edtJointMyNumber[i] = NumberEdit(page, ("edtJointMyNumber" + num).c_str());
        sbtnJointPrint[i] = ToggleButton(page, ("sbtnJointPrint" + num).c_str(), "印刷");
        g->addWidget(new QLabel(U("連名") + QString::number(n), page), r, 0);
        g->addWidget(nmedtJoint[i], r, 1);
        g->addWidget(cbxJointHonor[i], r, 2);
        // The status arrays have one place more than the joint arrays, because slot 0 is the
        // entry's own number: joint name 1 has i = 0 and uses slot 1.
        imgMyNumberStatus[i + 1] = Named(new QLabel(page), ("imgJointMyNumberStatus" + num).c_str());
        lblMyNumberCount[i + 1] = Named(new QLabel(page), ("lblJointMyNumberCount" + num).c_str());
        g->addWidget(Row(page, {edtJointMyNumber[i], imgMyNumberStatus[i + 1], lblMyNumberCount[i + 1]}), r, 3);
        g->addWidget(sbtnJointPrint[i], r++, 4);
    }
    cbxJointOwner = Named(new QComboBox(page), "cbxJointOwner");
    sbtnJointPrintM = ToggleButton(page, "sbtnJointPrintM", "印刷", "本人の宛名を印刷");
    g->addWidget(Caption(page, "宛名"), r, 0);
    g->addWidget(Row(page, {cbxJointOwner, sbtnJointPrintM, AidButton(page, "bbtnJointHonor", "敬称編集", "敬称リストの編集")}),
                 r++, 1, 1, 4);

    sbtnPrintTarget = ToggleButton(page, "sbtnPrintTarget", "印刷");
    sbtnPrintException = ToggleButton(page, "sbtnPrintException", "除外");
    // A group that may have no button down.
    connect(sbtnPrintTarget, &QToolButton::toggled, this, [this](bool on) {
        // Pressing one button releases the other. That release fires toggled with false, which the
        // other handler ignores, so the two do not call each other in a circle. A button group
        // would not allow both to be up.
        if (on) sbtnPrintException->setChecked(false);
    });
    connect(sbtnPrintException, &QToolButton::toggled, this, [this](bool on) {
        if (on) sbtnPrintTarget->setChecked(false);
    });
    cbxSender = Named(new QComboBox(page), "cbxSender");
    // activated fires only when the user picks an item. The setCurrentIndex calls in ShowControls
    // and RefreshSenderList therefore leave held_.SenderNo alone, and a number set there is not
    // overwritten by the box.
    connect(cbxSender, &QComboBox::activated, this, [this](int index) {
        if (index >= 0) held_.SenderNo = cbxSender->itemData(index).toInt();
    });
    g->addWidget(Caption(page, "印刷対象"), r, 0);
    g->addWidget(Row(page, {sbtnPrintTarget, sbtnPrintException}, true), r++, 1);
    g->addWidget(Caption(page, "差出人"), r, 0);
    g->addWidget(cbxSender, r++, 1);
    lblEnvMyNumber = Named(new QLabel(page), "lblEnvMyNumber");
    edtEnvMyNumber = ReadOnlyEdit(page, "edtEnvMyNumber");
    g->addWidget(lblEnvMyNumber, r, 0);
    g->addWidget(edtEnvMyNumber, r++, 1);
    g->setRowStretch(r, 1);
    g->setColumnStretch(1, 2);
    g->setColumnStretch(3, 1);
    return page;
}

QWidget* TDataInquiry::BuildMemoPage() {
    auto* page = Named(new QWidget, "tabstMemo");
    auto* g = new QGridLayout(page);
    int r = 0;
    for (int n = 1; n <= 8; ++n) {
        const std::size_t i = std::size_t(n - 1);
        const std::string num = std::to_string(n);
        lblKeyword[i] = Named(new QLabel(page), ("lblKeyword" + num).c_str());
        g->addWidget(lblKeyword[i], r, 0);
        // Keywords 1 to 5 are plain edits and 6 to 8 are combo boxes, whose array starts again at
        // 0: keyword 6 has i = 5 and is cbxKeyword[0]. Controls and ShowControls split the eight
        // at the same place, so a change here has to be made there too.
        if (n <= 5) {
            edtKeyword[i] = Edit(page, ("edtKeyword" + num).c_str(), 100);
            g->addWidget(edtKeyword[i], r++, 1);
        } else {
            cbxKeyword[i - 5] = Combo(page, ("cbxKeyword" + num).c_str(), 100);
            g->addWidget(Row(page, {cbxKeyword[i - 5], AidButton(page, ("bbtnKeyword" + num).c_str(), "編集")}), r++, 1);
        }
    }
    mmoNote = Named(new QPlainTextEdit(page), "mmoNote");
    g->addWidget(Caption(page, "メモ"), r, 0, Qt::AlignTop);
    g->addWidget(mmoNote, r, 1);
    g->setRowStretch(r, 1);
    g->setColumnStretch(1, 1);
    return page;
}

QWidget* TDataInquiry::BuildProtectMemoPage() {
    auto* page = Named(new QWidget, "tabstProtectMemo");
    auto* g = new QGridLayout(page);
    int r = 0;
    for (int n = 1; n <= 10; ++n) {
        const std::size_t i = std::size_t(n - 1);
        const std::string num = std::to_string(n);
        lblProtectMemo[i] = Named(new QLabel(page), ("lblProtectMemo" + num).c_str());
        edtProtectMemo[i] = Edit(page, ("edtProtectMemo" + num).c_str(), 60);
        g->addWidget(lblProtectMemo[i], r, 0);
        g->addWidget(edtProtectMemo[i], r++, 1);
    }
    // The note above has no byte limit set here, while the protected note gets one of 1000 bytes
    // on the next line.
    mmoProtectNote = Named(new QPlainTextEdit(page), "mmoProtectNote");
    LimitBytes(mmoProtectNote, 1000);
    pnlProtectNoteMask = Named(new QLabel(U("閲覧・編集できません"), page), "pnlProtectNoteMask");
    pnlProtectNoteMask->setAlignment(Qt::AlignCenter);
    pnlProtectNoteMask->setFrameShape(QFrame::Panel);
    pnlProtectNoteMask->setAutoFillBackground(true);
    g->addWidget(Caption(page, "保護メモ"), r, 0, Qt::AlignTop);
    // The panel covers the memo in the same cell while the protected fields are closed.
    g->addWidget(mmoProtectNote, r, 1);
    g->addWidget(pnlProtectNoteMask, r, 1);
    g->setRowStretch(r, 1);
    g->setColumnStretch(1, 1);
    return page;
}

QWidget* TDataInquiry::BuildOtherPage() {
    auto* page = Named(new QWidget, "tabstOther");
    auto* g = new QGridLayout(page);
    int r = 0;
    lvExtLink = Named(new QTreeWidget(page), "lvExtLink");
    lvExtLink->setRootIsDecorated(false);
    lvExtLink->setHeaderLabels({U("番号"), U("リンク先")});
    lvExtLink->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    bbtnAddExtLink = AidButton(page, "bbtnAddExtLink", "登録", "外部リンクの登録");
    bbtnDelExtLink = AidButton(page, "bbtnDelExtLink", "解除", "登録の解除");
    bbtnOpenExtLink = AidButton(page, "bbtnOpenExtLink", "開く", "外部リンクを開く");
    g->addWidget(Caption(page, "外部リンク"), r, 0, Qt::AlignTop);
    g->addWidget(lvExtLink, r, 1);
    auto* linkButtons = new QVBoxLayout;
    for (QPushButton* b : {bbtnAddExtLink, bbtnDelExtLink, bbtnOpenExtLink}) linkButtons->addWidget(b);
    linkButtons->addStretch();
    g->addLayout(linkButtons, r++, 2);

    cbxSymbolMark = Named(new QComboBox(page), "cbxSymbolMark");
    pnlSymbolColor = Named(new QFrame(page), "pnlSymbolColor");
    pnlSymbolColor->setFrameShape(QFrame::Panel);
    pnlSymbolColor->setFrameShadow(QFrame::Sunken);
    pnlSymbolColor->setAutoFillBackground(true);
    pnlSymbolColor->setMinimumSize(40, 20);
    g->addWidget(Caption(page, "シンボル"), r, 0);
    g->addWidget(Row(page, {cbxSymbolMark, pnlSymbolColor, AidButton(page, "bbtnSymbolColor", "色の設定", "色の変更")}, true), r++, 1, 1, 2);

    edtAddDateTime = ReadOnlyEdit(page, "edtAddDateTime");
    edtUpdDateTime = ReadOnlyEdit(page, "edtUpdDateTime");
    g->addWidget(Caption(page, "登録日時"), r, 0);
    g->addWidget(edtAddDateTime, r++, 1);
    g->addWidget(Caption(page, "更新日時"), r, 0);
    g->addWidget(edtUpdDateTime, r++, 1);
    g->setRowStretch(0, 1);
    g->setColumnStretch(1, 1);
    return page;
}

// ----- Controls ------------------------------------------------------------------------------------

TEntryControls TDataInquiry::Controls() const {
    // Starting from held_ keeps the values that have no widget to read back, such as the map
    // position, the sender's record number, the symbol colour and the lock flags. Starting from an
    // empty value would lose them on the next save.
    TEntryControls c = held_;
    c.Group = cbxGroup->currentIndex();
    c.CustomCode = edtCustomCode->text();
    c.Tel = edtTel->text();
    c.MainNumber = chkMainNumber->isChecked();
    c.Fax = edtFax->text();
    c.PubDate = edtPubDate->text();
    c.Portable1 = edtPortable1->text();
    c.Portable2 = edtPortable2->text();
    c.Pos = edtPos->text();
    c.Tdfkn = edtTdfkn->text();
    c.Adrs1 = edtAdrs1->text();
    c.Adrs2 = edtAdrs2->text();
    c.Adrs3 = edtAdrs3->text();
    c.AdrsKana = edtAdrsKana->text();
    c.JisCode = edtJisCode->text();
    c.KajoCode = lblKajoCode->text();
    c.Priv = sbtnPriv->isChecked();
    // Only the text is read; the Locked flag comes along with the copy of held_. The same goes for
    // the joint numbers and the protected memos below.
    c.MyNumber.Text = ProtectedWidgetText(edtMyNumber, held_.MyNumber);
    c.CorpKanji = nmedtCorpKanji->text();
    c.CorpKana = edtCorpKana->text();
    c.Dptmnt = cbxDptmnt->currentText();
    c.Post = cbxPost->currentText();
    c.EmployeeNo = edtEmployeeNo->text();
    c.NameKanji = nmedtNameKanji->text();
    c.NameKana = nmedtNameKana->text();
    c.Honor = cbxHonor->currentText();
    c.IgnoreName = chkIgnoreName->isChecked();
    c.URL = edtURL->text();
    c.EMail1 = edtEMail1->text();
    c.EMail2 = edtEMail2->text();
    for (std::size_t i = 0; i < 5; ++i) {
        c.Joint[i] = nmedtJoint[i]->text();
        c.JointHonor[i] = cbxJointHonor[i]->currentText();
        c.JointMyNumber[i].Text = ProtectedWidgetText(edtJointMyNumber[i], held_.JointMyNumber[i]);
        c.JointPrints[i] = sbtnJointPrint[i]->isChecked();
    }
    c.JointPrintM = sbtnJointPrintM->isChecked();
    c.PrintTarget = sbtnPrintTarget->isChecked();
    c.PrintException = sbtnPrintException->isChecked();
    c.SenderItem = cbxSender->currentIndex();
    for (std::size_t i = 0; i < 8; ++i) c.Keyword[i] = i < 5 ? edtKeyword[i]->text() : cbxKeyword[i - 5]->currentText();
    c.Note = mmoNote->toPlainText();
    for (std::size_t i = 0; i < 10; ++i) c.ProtectMemo[i].Text = ProtectedWidgetText(edtProtectMemo[i], held_.ProtectMemo[i]);
    // While the note is locked, the text copied from held_ stays, as ProtectedWidgetText does for
    // the single-line fields.
    if (!held_.ProtectNote.Locked) c.ProtectNote.Text = mmoProtectNote->toPlainText();
    c.ExtLinks.clear();
    // Column 0 only shows the running number; the link itself is in column 1, and the order of the
    // rows becomes the order of the links.
    for (int row = 0; row < lvExtLink->topLevelItemCount(); ++row) c.ExtLinks.push_back(lvExtLink->topLevelItem(row)->text(1));
    // A box without a selection reports -1, which becomes 0, the item for no symbol.
    c.SymbolMarkIndex = std::max(0, cbxSymbolMark->currentIndex());
    c.AddDateTime = edtAddDateTime->text();
    c.UpdDateTime = edtUpdDateTime->text();
    return c;
}

// The counterpart of Controls. held_ takes the whole value first, so that anything without a
// widget is kept and the lock flags are known. The states that depend on several fields are
// brought up to date at the end, once the widgets have their new contents.
void TDataInquiry::ShowControls(const TEntryControls& c) {
    // Raised while the widgets are changed from code and not by the user, and lowered again before
    // the dependent states are shown.
    filling_ = true;
    held_ = c;
    cbxGroup->setCurrentIndex(c.Group);
    edtCustomCode->setText(c.CustomCode);
    edtTel->setText(c.Tel);
    chkMainNumber->setChecked(c.MainNumber);
    edtFax->setText(c.Fax);
    edtPubDate->setText(c.PubDate);
    edtPortable1->setText(c.Portable1);
    edtPortable2->setText(c.Portable2);
    edtPos->setText(c.Pos);
    edtTdfkn->setText(c.Tdfkn);
    edtAdrs1->setText(c.Adrs1);
    edtAdrs2->setText(c.Adrs2);
    edtAdrs3->setText(c.Adrs3);
    edtAdrsKana->setText(c.AdrsKana);
    edtJisCode->setText(c.JisCode);
    lblKajoCode->setText(c.KajoCode);
    (c.Priv ? sbtnPriv : sbtnCorp)->setChecked(true);
    nmedtCorpKanji->setText(c.CorpKanji);
    edtCorpKana->setText(c.CorpKana);
    cbxDptmnt->setEditText(c.Dptmnt);
    cbxPost->setEditText(c.Post);
    edtEmployeeNo->setText(c.EmployeeNo);
    nmedtNameKanji->setText(c.NameKanji);
    nmedtNameKana->setText(c.NameKana);
    cbxHonor->setEditText(c.Honor);
    chkIgnoreName->setChecked(c.IgnoreName);
    edtURL->setText(c.URL);
    edtEMail1->setText(c.EMail1);
    edtEMail2->setText(c.EMail2);
    for (std::size_t i = 0; i < 5; ++i) {
        nmedtJoint[i]->setText(c.Joint[i]);
        cbxJointHonor[i]->setEditText(c.JointHonor[i]);
        sbtnJointPrint[i]->setChecked(c.JointPrints[i]);
    }
    sbtnJointPrintM->setChecked(c.JointPrintM);
    sbtnPrintTarget->setChecked(c.PrintTarget);
    sbtnPrintException->setChecked(c.PrintException);
    cbxSender->setCurrentIndex(c.SenderItem);
    for (std::size_t i = 0; i < 8; ++i) {
        if (i < 5) edtKeyword[i]->setText(c.Keyword[i]);
        else cbxKeyword[i - 5]->setEditText(c.Keyword[i]);
    }
    mmoNote->setPlainText(c.Note);
    ApplyProtectedWidgets(c);
    lvExtLink->clear();
    for (std::size_t row = 0; row < c.ExtLinks.size(); ++row)
        new QTreeWidgetItem(lvExtLink, {QString::number(row + 1), c.ExtLinks[row]});
    cbxSymbolMark->setCurrentIndex(c.SymbolMarkIndex);
    ShowSymbolColor(c.SymbolColor);
    edtAddDateTime->setText(c.AddDateTime);
    edtUpdDateTime->setText(c.UpdDateTime);
    filling_ = false;
    ShowJointState(c);
    UpdateCompanyControls();
    UpdateMyNumberStatus(63);
    UpdateExtLinkButtons();
}

// Sets the protected fields alone, so that UpdateProtectMemoAccess can change their access without
// refilling the rest of the window. held_ is updated together with the widgets, because Controls
// decides by its Locked flags whether to read a widget or the held text.
void TDataInquiry::ApplyProtectedWidgets(const TEntryControls& c) {
    held_.MyNumber = c.MyNumber;
    held_.JointMyNumber = c.JointMyNumber;
    held_.ProtectMemo = c.ProtectMemo;
    held_.ProtectNote = c.ProtectNote;
    SetProtectedEdit(edtMyNumber, c.MyNumber);
    for (std::size_t i = 0; i < 5; ++i) SetProtectedEdit(edtJointMyNumber[i], c.JointMyNumber[i]);
    for (std::size_t i = 0; i < 10; ++i) SetProtectedEdit(edtProtectMemo[i], c.ProtectMemo[i]);
    mmoProtectNote->setPlainText(c.ProtectNote.Text);
    // Two separate states: Locked makes the note read-only, while closed protected fields also
    // disable it and lay the panel over it. The panel shares the note's grid cell and has to be
    // raised to cover it.
    const bool closed = MappingContext().ProtectedClosed;
    mmoProtectNote->setReadOnly(c.ProtectNote.Locked);
    mmoProtectNote->setEnabled(!closed);
    pnlProtectNoteMask->setVisible(closed);
    if (closed) pnlProtectNoteMask->raise();
}

// Item 0 means no symbol, so the marks begin at index 1. SymbolMarkIndex is an index into this
// box, which ties it to the order of SymbolMarks().
void TDataInquiry::FillSymbolMarks() {
    cbxSymbolMark->clear();
    cbxSymbolMark->addItem(U("指定しない"));
    for (const std::string& mark : SymbolMarks()) cbxSymbolMark->addItem(FromCp932(mark));
}

void TDataInquiry::ShowSymbolColor(std::int32_t bgr) {
    QPalette p = pnlSymbolColor->palette();
    // The value holds red in its lowest byte, then green, then blue: 0x00FF8000 gives red 0x00,
    // green 0x80 and blue 0xFF.
    p.setColor(QPalette::Window, QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF));
    pnlSymbolColor->setPalette(p);
}

// The record numbers are listed in the order of the sender box, so a SenderItem index and a place
// in this vector mean the same sender.
TMappingContext TDataInquiry::MappingContext() const {
    std::vector<std::int32_t> senders;
    for (int i = 0; i < cbxSender->count(); ++i) senders.push_back(cbxSender->itemData(i).toInt());
    return ProgramMappingContext(std::move(senders));
}

// Empties a copy of the present contents and shows that, so that the clearing rules can see the
// current values and the state of the protected fields.
void TDataInquiry::ClearControls() {
    TEntryControls c = Controls();
    ClearEntryControls(c, MappingContext().ProtectedClosed);
    ShowControls(c);
    pgctlData->setCurrentIndex(0);
}

// ----- Modes ---------------------------------------------------------------------------------------

void TDataInquiry::ApplyMode(EntryMode mode) {
    const TModeView& view = ModeView(mode);
    setWindowTitle(U(view.Caption));
    // 登録 is enabled again by each mode change, which also undoes the disabling that AddClick does
    // after a directory record has been registered.
    btnAdd->setEnabled(true);
    btnUpdate->setEnabled(view.UpdateDelete);
    btnDelete->setEnabled(view.UpdateDelete);
    chkContinualAdd->setEnabled(view.ContinualAdd);
    if (view.UntickContinual) chkContinualAdd->setChecked(false);
}

// Showing an entry this way also drops the current row of the directory searches when a baseline
// was held; AddClick calls ShowEntry directly when that row has to stay.
void TDataInquiry::ShowForInquiry(const TAdrsRecord& rec) { ShowEntry(rec, false); }

void TDataInquiry::ShowEntry(const TAdrsRecord& rec, bool keepSearchRow) {
    SetViewActive(1);
    // A baseline means that new or directory contents were on screen. It gives way to the record
    // shown now, as the contents are compared with the one or the other.
    if (model_.Baseline()) {
        model_.ReleaseBaseline();
        if (!keepSearchRow) ClearSourceRows(true, false);
    }
    ApplyMode(EntryMode::BookEntry);
    // The record is copied because callers clear their own right after the call. The copy becomes
    // the shown record, against which later edits are judged.
    TAdrsRecord shown = rec;
    TEntryControls c = Controls();
    FillFromRecord(shown, MappingContext(), c);
    ShowControls(c);
    model_.SetShownRecord(shown);
    UpdateNavigation();
    if (isVisible() && pgctlData->currentIndex() == 0) FocusGroup();
}

// Shows a directory record as a new entry that is not in the book yet. fill writes into controls
// that have just been cleared, so fields it does not set are not left over from the entry shown
// before. An empty fill gives a blank entry.
void TDataInquiry::ShowForRegister(const std::function<void(TEntryControls&)>& fill) {
    SetViewActive(1);
    // A book entry and a directory record are not shown at the same time, so the shown record goes
    // and the address list loses its current row with it.
    if (model_.ShownRecord()) {
        model_.ReleaseShownRecord();
        if (listSource_) listSource_->SetCurrentIndex(-1);
    }
    ApplyMode(EntryMode::DirectoryRecord);
    ClearControls();
    TEntryControls c = Controls();
    if (fill) fill(c);
    CutToEditLimits(c);
    // The baseline below is taken from Controls() after this call and not from c, so it matches
    // what the widgets really hold and not what was meant to go into them.
    ShowControls(c);
    // With OutOfTarget on, an untouched directory record is no change to ask about.
    model_.TakeBaseline(G().gOutOfTarget, Controls(), MappingContext());
    UpdateNavigation();
    if (isVisible() && pgctlData->currentIndex() == 0) FocusGroup();
}

// While the window is hidden only the view state is set to 0; showEvent sees that state and starts
// the new entry when the window appears. A visible window goes through the button, the same way as
// a click.
void TDataInquiry::StartNewEntry() {
    if (!isVisible()) {
        SetViewActive(0);
        return;
    }
    bbtnNew->click();
}

void TDataInquiry::NewClick() {
    {
        WaitCursor wait;
        // Comes before anything is released: the question about unsaved changes needs the shown
        // record or the baseline, and cancelling must leave the window as it is.
        if (SaveIfModified(false, true) == kSaveCancelled) return;
        SetViewActive(0);
        model_.ReleaseBaseline();
        model_.ReleaseShownRecord();
        ClearSourceRows(true, true);
        ApplyMode(EntryMode::NewEntry);
        UpdateNavigation();
        ClearControls();
    }
    // The dictionary dialog waits for the user: no hourglass over it.
    NewEntryStarted();
}

// A new entry starts with the telephone look-up, its area code offered.
void TDataInquiry::NewEntryStarted() {
    OpenDicSearch(0, QString(), true);
    FocusGroup();
}

void TDataInquiry::FocusGroup() {
    // The box counts as visible only while the window and its page are on screen, so the focus is
    // not sent to a hidden page.
    if (cbxGroup->isVisible()) cbxGroup->setFocus();
}

// The source mode names the window that the arrow buttons step through. The lists are recoloured
// only when model_ answers true, here as in SetViewActive.
void TDataInquiry::SetSourceMode(int mode) {
    if (model_.SetSourceMode(mode)) Recolour();
}

void TDataInquiry::SetViewActive(int value) {
    if (model_.SetViewActive(value)) Recolour();
}

// ----- Navigation ----------------------------------------------------------------------------------

IEntrySource* TDataInquiry::SourceFor(int mode) const {
    // The search windows are looked up afresh on each call and not remembered, so no pointer to
    // one that has been closed is kept. The answer can be null, without a list window or in the
    // closed mode for instance, and the callers have to allow for that.
    switch (mode) {
    case kSourceAddressList: return listSource_.get();
    case kSourceNameSearch:
        return list_ ? dynamic_cast<IEntrySource*>(list_->Windows().Get(FormKind::NameAdrsSearch)) : nullptr;
    case kSourceCategorySearch:
        return list_ ? dynamic_cast<IEntrySource*>(list_->Windows().Get(FormKind::CategorySearch)) : nullptr;
    default: return nullptr;
    }
}

void TDataInquiry::ClearSourceRows(bool searches, bool list) {
    // An index of -1 means no current row. The two flags are separate because ShowEntry clears
    // only the searches, while a new entry and closing clear the list as well.
    if (searches)
        for (int mode : {kSourceNameSearch, kSourceCategorySearch})
            if (IEntrySource* s = SourceFor(mode)) s->SetCurrentIndex(-1);
    if (list && listSource_) listSource_->SetCurrentIndex(-1);
}

void TDataInquiry::Recolour() {
    if (!list_) return;
    for (FormKind kind : {FormKind::NameAdrsSearch, FormKind::CategorySearch})
        if (auto* search = list_->Windows().As<IDirectorySearchForm>(kind)) search->UpdateResultColor();
    list_->UpdateListColor();
}

void TDataInquiry::ApplyNavigation(const TNavigation& nav) {
    sbtnFirst->setEnabled(nav.First);
    sbtnPrior->setEnabled(nav.Prior);
    sbtnNext->setEnabled(nav.Next);
    sbtnLast->setEnabled(nav.Last);
    lblNowRec->setText(nav.NowRec);
    lblTotalRec->setText(nav.TotalRec);
}

void TDataInquiry::UpdateNavigation() { ApplyNavigation(NavigationOf(SourceFor(SourceMode()))); }

void TDataInquiry::ClearNavigation() { ApplyNavigation(TNavigation{}); }

// Saves first, then reads the neighbouring row, and refreshes the list only at the end, so the
// step is counted in the order of rows that was on screen. SaveIfModified is told not to reselect,
// because the selection is restored here afterwards.
void TDataInquiry::StepClick(int step) {
    WaitCursor wait;
    const int saved = SaveIfModified(false, false);
    if (saved == kSaveCancelled) return;
    // The result lists of the directory searches step through their own records, which they hand
    // over for registration; the address list gives entries.
    if (SourceMode() == kSourceAddressList && listSource_) {
        TAdrsRecord rec;
        if (listSource_->ReadEntry(step, rec)) ShowForInquiry(rec);
        // The local copy of the entry is cleared after use; ShowForInquiry has made its own by
        // then.
        ClearAdrsRecord(rec);
    } else if (IEntrySource* search = SourceMode() == kSourceAddressList ? nullptr : SourceFor(SourceMode())) {
        std::function<void(TEntryControls&)> fill;
        if (search->ReadResult(step, fill)) ShowForRegister(fill);
    }
    if (saved == kSaveWritten && list_) {
        list_->RefreshList(false, true, true);
        list_->SelectRow(list_->CurrentIndex(), false, false);
        UpdateNavigation();
    }
}

// ----- Lists and labels ----------------------------------------------------------------------------

void TDataInquiry::RefreshGroupList() {
    // clear() drops the selection, so the index is saved first. When nothing is selected yet, the
    // group of the held contents is used.
    const int index = cbxGroup->currentIndex() >= 0 ? cbxGroup->currentIndex() : held_.Group;
    cbxGroup->clear();
    cbxGroup->addItem(U("指定しない"));
    // Item 0 means no group, so group n sits at index n and the box index can be used as the group
    // number.
    for (int n = 1; n <= 10; ++n)
        cbxGroup->addItem(QString::asprintf("%2d", n) + U("： ") + FromCp932(G().gGroupNames[std::size_t(n)]));
    cbxGroup->setCurrentIndex(index);
}

void TDataInquiry::RefreshSenderList() {
    cbxSender->clear();
    // Each item carries the sender's record number as its data, and 0 stands for the standard
    // sender. Position and record number are different things: SenderItem is the first, SenderNo
    // the second.
    cbxSender->addItem(U("標準"), 0);
    if (list_) {
        for (int i = 0; i < list_->GetSenderCount(); ++i) {
            std::string title;
            list_->GetSenderTitle(i, title);
            cbxSender->addItem(FromCp932(title), list_->GetSenderRecNo(i));
        }
    }
    // The list may have changed, so the held sender is looked up again by record number. If it is
    // gone, index 0 remains and both held_ and the shown record are set to the standard sender, so
    // that the two agree.
    int index = 0;
    for (int i = 1; i < cbxSender->count(); ++i)
        if (cbxSender->itemData(i).toInt() == held_.SenderNo) {
            index = i;
            break;
        }
    cbxSender->setCurrentIndex(index);
    if (index == 0) {
        held_.SenderNo = 0;
        model_.SetShownSender(0);
    }
}

// Takes over a sender that was assigned from outside the editor. The shown record and the widgets
// both change, so the assignment does not look like an edit by the user. Without a shown book
// entry nothing happens.
void TDataInquiry::SetSender(int senderRecNo) {
    if (!model_.ShownRecord()) return;
    model_.SetShownSender(senderRecNo);
    int index = 0;
    for (int i = 1; i < cbxSender->count(); ++i)
        if (cbxSender->itemData(i).toInt() == senderRecNo) {
            index = i;
            break;
        }
    cbxSender->setCurrentIndex(index);
    held_.SenderNo = cbxSender->itemData(index).toInt();
}

void TDataInquiry::UpdateKeywordLabels() {
    for (std::size_t i = 0; i < 8; ++i) lblKeyword[i]->setText(FromCp932(G().gKeywordNames[i]));
    // Only keywords 6 to 8 have an edit button. The buttons are not kept in members and are found
    // by object name, so the pattern must match the one in BuildMemoPage. The names array starts
    // at 0: button 6 takes name 5.
    for (int n = 6; n <= 8; ++n)
        if (auto* b = findChild<QPushButton*>(QStringLiteral("bbtnKeyword%1").arg(n)))
            b->setToolTip(FromCp932(G().gKeywordNames[std::size_t(n - 1)]) + U("の編集"));
}

void TDataInquiry::UpdateProtectMemoLabels() {
    for (std::size_t i = 0; i < 10; ++i) lblProtectMemo[i]->setText(FromCp932(G().gProtectMemoNames[i]));
}

// The link buttons' hints come with the links.
void TDataInquiry::UpdateLinkHints() {
    // An index outside the table, negative or too large, gives an empty name, so the hint then
    // shows its first line alone.
    const auto name = [](const auto& names, int index) {
        return index >= 0 && std::size_t(index) < names.size() ? U(names[std::size_t(index)]) : QString();
    };
    bbtnMap->setToolTip(U("地図表示\n") + name(gMapSoftNames, G().gMapSoft));
    bbtnRoot->setToolTip(U("路線検索\n") + name(gRootSoftNames, G().gRootSoft));
}

// Opens the map for the entry and, if wanted, takes back the position chosen there. Whether the
// position is kept depends on the map program and on whether a book entry is shown: unasked, after
// a question, or not at all.
void TDataInquiry::ShowMapLink() {
    WaitCursor wait;
    const bool shown = model_.ShownRecord().has_value();
    const int mapSoft = G().gMapSoft;
    const TMapPositionRule rule = MapPositionRule(mapSoft, shown);
    bool store = rule == TMapPositionRule::TakeUnasked;
    if (rule == TMapPositionRule::Ask)
        store = ShowMsgBoxPos(this, text::Sjis("地図で指定した座標の緯度経度を保存してもよろしいですか？  "), kProductTitle,
                              MB_YESNO | MB_ICONQUESTION) == IDYES;

    const TEntryControls c = Controls();
    // QRect::right() and bottom() name the last pixel inside, while the request takes the edge
    // just outside, hence the + 1: a window at left 100 and 800 wide has right() 899 and passes
    // 900.
    const QRect frame = frameGeometry();
    TEntryMapRequest request = MakeEntryMapRequest(mapSoft, EntryMapParams(c, G().gMapSearchKind), store,
                                                   {frame.left(), frame.top(), frame.right() + 1, frame.bottom() + 1});
    request.Owner = this;
    request.NothingToShow = [this] {
        ShowMsgBoxPos(this, text::Sjis("電話番号を入力してください  "), kProductTitle, MB_OK | MB_ICONINFORMATION);
        edtTel->setFocus();
    };
    const TEntryMapDispatch& dispatch = EntryMapDispatch();
    // Nothing more to do when no map program is attached, when the map reports failure, or when
    // the position is not to be stored.
    if (!dispatch || !dispatch(request) || !store) return;

    const auto latitude = static_cast<std::int32_t>(request.Params.Latitude);
    const auto longitude = static_cast<std::int32_t>(request.Params.Longitude);
    // An unchanged position causes no write and no change to held_.
    if (latitude == c.PosLatitude && longitude == c.PosLongitude) return;
    // The position has no widget, so held_ is where it lives; Controls copies it from there into
    // the next save.
    held_.PosLatitude = latitude;
    held_.PosLongitude = longitude;
    // Contents that are not in the book yet have no row to update; the position is written when
    // they are registered.
    if (!shown) return;
    // The row takes the position at once. Should that fail, the shown record keeps the old one, so
    // the new position stays an unsaved change that the next save writes.
    table::Table* t = BookTable();
    TAdrsRecord rec = *model_.ShownRecord();
    if (t && WriteEntryPosition(*t, rec.RecNo, latitude, longitude)) {
        rec.Latitude = latitude;
        rec.Longitude = longitude;
        model_.SetShownRecord(rec);
    } else {
        ShowSaveFailed(this, t ? t->FileName() : std::filesystem::path());
    }
}

void TDataInquiry::ShowRouteLink() {
    // An attached route program gets the kept position and does the rest. Otherwise a message
    // explains, and an empty message means there is nothing to say.
    if (const TEntryRouteDispatch& dispatch = EntryRouteDispatch()) {
        const TEntryControls c = Controls();
        dispatch({G().gRootSoft, c.PosLatitude, c.PosLongitude, this});
        return;
    }
    const char* message = RouteNotInstalledMessage(G().gRootSoft);
    if (*message) ShowMsgBoxPos(this, text::Sjis(message), kProductTitle, MB_OK | MB_ICONINFORMATION);
}

void TDataInquiry::QRMapClick() {
    TQRCodeMap dialog(this);
    CenterFormOnOwner(&dialog, this);
    dialog.SetAddress(edtTdfkn->text() + edtAdrs1->text() + edtAdrs2->text() + edtAdrs3->text());
    dialog.exec();
}

void TDataInquiry::WebSearchClick() {
    TWebSearch dialog(this);
    CenterFormOnOwner(&dialog, this);
    // The company name is offered only while its field is enabled; for other entries the search
    // starts with an empty word.
    dialog.SetWord(nmedtCorpKanji->isEnabled() ? nmedtCorpKanji->text() : QString());
    dialog.exec();
}

void TDataInquiry::GetURLClick() {
    edtURL->setText(BrowserAddressReader::Current().ReadAddress().trimmed());
    edtURL->end(false);
    edtURL->setFocus();
}

// An address that HomePageUrl turns into nothing is reported and the cursor returns to the field,
// so the desktop is not asked to open an empty address.
void TDataInquiry::OpenURLClick() {
    const QString url = HomePageUrl(edtURL->text());
    if (url.isEmpty()) {
        ShowMsgBoxPos(this, text::Sjis("ホームページURLを入力してください  "), kProductTitle, MB_OK | MB_ICONINFORMATION);
        edtURL->end(false);
        edtURL->setFocus();
        return;
    }
    ProcessLauncher::Current().OpenWithDesktop(url.toStdString());
}

// Tag 0 is the first mail field and 1 the second; a refusal puts the focus back into the field the
// button belongs to.
void TDataInquiry::EMailClick(int tag) {
    QLineEdit* field = tag == 0 ? edtEMail1 : edtEMail2;
    const QString url = MailUrl(field->text());
    if (url.isEmpty()) {
        ShowMsgBoxPos(this, text::Sjis("メールアドレスを入力してください  "), kProductTitle, MB_OK | MB_ICONINFORMATION);
        field->end(false);
        field->setFocus();
        return;
    }
    EnsureMailtoUrlProtocol();
    if (!ProcessLauncher::Current().OpenWithDesktop(url.toStdString()))
        ShowMsgBoxPos(this, text::Sjis("メールソフトが起動できませんでした  \r\nResult = 0  "), kProductTitle,
                      MB_OK | MB_ICONINFORMATION);
}

void TDataInquiry::ShowCommonMyNumber() {
    lblEnvMyNumber->setText(G().gMyNumberLabel.empty() ? U("共通マイナンバー") : FromCp932(G().gMyNumberLabel));
    QString plain;
    // If the number cannot be decrypted, plain stays empty and the field is simply blank. With the
    // protected fields closed, one asterisk per character is shown, so 12 characters give 12
    // asterisks.
    try {
        plain = FromCp932(DecryptStr(G().gMyNumber, ProtectKey()));
    } catch (const SilentAbort&) {
    } catch (const EAESError&) {
    }
    edtEnvMyNumber->setText(ProtectedFieldsClosed() ? QString(plain.size(), QLatin1Char('*')) : plain);
}

// Works out the locks again for the contents now on screen. Only the protected widgets are set
// again, so what has been typed into the other fields stays as it is.
void TDataInquiry::UpdateProtectMemoAccess() {
    TEntryControls c = Controls();
    SetProtectedAccess(c, MappingContext());
    ApplyProtectedWidgets(c);
    ShowCommonMyNumber();
}

// ----- Saving and closing --------------------------------------------------------------------------

// The editor's own saving, for the unsaved-change prompt.
class TEditorSaver final : public IEntrySaver {
public:
    // Keeps a reference to the editor, so it must not outlive it; the editor owns it through
    // saver_.
    explicit TEditorSaver(TDataInquiry& editor) : editor_(editor) {}
    bool Validate(bool isNew) override { return editor_.ValidateEntry(isNew); }
    int Write(bool reselect) override { return editor_.WriteForPrompt(reselect); }

private:
    TDataInquiry& editor_;
};

void TDataInquiry::SetSaver(std::unique_ptr<IEntrySaver> saver) { saver_ = std::move(saver); }

int TDataInquiry::SaveIfModified(bool onClose, bool reselect) {
    // Made on first use, unless SetSaver has already supplied another one. Callers must stop at
    // kSaveCancelled, and kSaveWritten tells them that the list needs a refresh.
    if (!saver_) saver_ = std::make_unique<TEditorSaver>(*this);
    return model_.SaveIfModified(onClose, reselect, Controls(), MappingContext(), this, *saver_);
}

void TDataInquiry::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A state other than 0 means that contents were prepared before the window was shown, and
    // these must not be replaced by a new entry.
    if (ViewActive() != 0) {
        FocusGroup();
        return;
    }
    setWindowTitle(U(ModeView(EntryMode::NewEntry).Caption));
    // Queued, because the look-up dialog waits for the user: run directly, it would hold up the
    // show event and come before the window is fully shown.
    QMetaObject::invokeMethod(this, [this] { NewEntryStarted(); }, Qt::QueuedConnection);
}

void TDataInquiry::closeEvent(QCloseEvent* event) {
    // The check runs while the shown record and the baseline still exist, since both are released
    // below. After a cancel the event is ignored and nothing has been given up yet.
    if (SaveIfModified(true, true) == kSaveCancelled) {
        event->ignore();
        return;
    }
    model_.ReleaseBaseline();
    model_.ReleaseShownRecord();
    model_.SetSourceMode(kSourceClosed);
    ClearSourceRows(true, true);
    Recolour();
    event->accept();
}

void TDataInquiry::keyPressEvent(QKeyEvent* event) {
    // Escape goes through close(), so unsaved changes are asked about as with the close button.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

// ----- Validation and writing ----------------------------------------------------------------------

namespace {
// Null while the data module or its table is not there. Each caller tests for it, so that a
// missing book ends in a failure code or a message.
table::Table* BookTable() { return DMQuvarn215 && DMQuvarn215->AdrsTable ? DMQuvarn215->AdrsTable.get() : nullptr; }
}  // namespace

// Returns true when the entry may be written. CheckEntry decides and looks up the customer code
// through the callback; a missing table or a table error counts as not in use, so trouble with the
// look-up does not by itself refuse the entry.
bool TDataInquiry::ValidateEntry(bool isNew) {
    const auto& shown = model_.ShownRecord();
    const auto refusal = CheckEntry(Controls(), isNew, shown ? &*shown : nullptr, [](const std::string& code) {
        table::Table* t = BookTable();
        if (!t) return false;
        try {
            return CustomCodeInUse(*t, code);
        } catch (const table::TableError&) {
            return false;
        }
    });
    if (!refusal) return true;
    ShowMsgBoxPos(this, refusal->Message, kProductTitle, MB_OK | MB_ICONINFORMATION);
    // The page has to come to the front first, as a field on a hidden page cannot show the focus.
    // The field is found by its object name and is skipped if there is none by that name.
    pgctlData->setCurrentIndex(0);
    if (auto* edit = findChild<QLineEdit*>(QString::fromLatin1(refusal->Field))) {
        if (refusal->CaretAtEnd) edit->end(false);
        else edit->selectAll();
        edit->setFocus();
    }
    return false;
}

// Writes the window's contents as a new row, or over the shown one when edit is true. It shows
// nothing itself for a missing table but returns kWriteError; the callers give the message. recNo
// is filled by WriteEntryRow.
int TDataInquiry::WriteEntry(bool edit, std::int32_t* recNo) {
    table::Table* t = BookTable();
    if (!t) return kWriteError;
    const auto& shown = model_.ShownRecord();
    const TEntryControls c = Controls();
    TEntryWrite w;
    w.Rec = StoreToRecord(c, MappingContext(), shown ? &*shown : nullptr);
    w.Edit = edit;
    w.SameNumCheck = G().gSameNum;
    // The callback refers to c and other locals by reference, so it may run only inside
    // WriteEntryRow and must not be kept for later. It adds the entry's texts to the input
    // histories.
    w.AfterPost = [&] {
        if (DMQuvarn215) UpdateHistories(HistoryTexts(c, *DMQuvarn215), NowDateTime());
    };
    return WriteEntryRow(*t, w, this, recNo);
}

// Used when the unsaved-change question is answered with saving. A shown book entry is updated and
// other contents are added as a new row. With reselect false the caller refreshes the list itself,
// as StepClick and OpenDicSearch do.
int TDataInquiry::WriteForPrompt(bool reselect) {
    const bool shown = model_.ShownRecord().has_value();
    std::int32_t recNo = -1;
    const int result = WriteEntry(shown, &recNo);
    if (result == kWriteError) ShowMsgBoxPos(this, "update error", std::string(), MB_OK);
    if (result != kWriteDone || !list_) return result;
    if (reselect) {
        list_->RefreshList(false, true, true);
        list_->SelectRow(list_->IndexOfRecNo(recNo), false, true);
    }
    // Only a changed row is announced; a newly added one has no earlier contents that others could
    // be showing.
    if (shown) list_->NotifyRecordsChanged({recNo});
    return result;
}

bool TDataInquiry::SearchHasCurrentRow() const {
    for (int mode : {kSourceNameSearch, kSourceCategorySearch})
        if (IEntrySource* s = SourceFor(mode); s && s->CurrentIndex() >= 0) return true;
    return false;
}

void TDataInquiry::CloseUnasked() {
    // Must be set before close(), because closeEvent runs the unsaved-change check within that
    // call.
    model_.SetSkipSaveCheck(true);
    close();
}

// Registers the contents as a new row, even when a book entry is shown. What follows depends on
// where the contents came from: a blank form for continual registration, the new row in place of
// the old, the same record now as a book entry, or a closed window.
void TDataInquiry::AddClick() {
    int row = -1;
    {
        WaitCursor wait;
        if (!ValidateEntry(true)) return;
        std::int32_t recNo = -1;
        const int result = WriteEntry(false, &recNo);
        if (result == kWriteError) ShowMsgBoxPos(this, "add error", std::string(), MB_OK);
        if (result != kWriteDone) return;
        if (list_) {
            list_->RefreshList(false, true, true);
            // Looked up after the refresh, since the new row can move the others. A negative index
            // means that the list does not show the row, and the branches below then do without
            // it.
            row = list_->IndexOfRecNo(recNo);
            list_->SelectRow(row, false, true);
        }
    }
    if (!model_.ShownRecord() && chkContinualAdd->isChecked()) {
        // The contents have just been written, but model_ still sees them as a change; without
        // this the new entry would begin with a question about saving them.
        model_.SetSkipSaveCheck(true);
        bbtnNew->click();
    } else if (model_.ShownRecord()) {
        // The shown entry was registered again as a new row: that row is shown now.
        TAdrsRecord rec;
        if (list_ && row >= 0 && list_->ReadRecord(row, rec)) ShowForInquiry(rec);
        else CloseUnasked();
        ClearAdrsRecord(rec);
    } else if (SearchHasCurrentRow()) {
        // The registered record is an entry of the book now: it shows as one (the search keeps its
        // row, so stepping goes on from there), and 登録 cannot add it a second time.
        TAdrsRecord rec;
        // The search's row is kept by the true. If the new row cannot be read back, the contents
        // on screen become the baseline instead.
        if (list_ && row >= 0 && list_->ReadRecord(row, rec)) ShowEntry(rec, true);
        else model_.TakeBaseline(true, Controls(), MappingContext());
        ClearAdrsRecord(rec);
        // Must come after ShowEntry, whose mode change enables the button again.
        btnAdd->setEnabled(false);
    } else {
        CloseUnasked();
    }
}

void TDataInquiry::UpdateClick() {
    WaitCursor wait;
    // An entry without changes is not written, and the window stays open as it is.
    if (!ValidateEntry(false) || !IsModified()) return;
    std::int32_t recNo = -1;
    const int result = WriteEntry(true, &recNo);
    if (result == kWriteError) ShowMsgBoxPos(this, "update error", std::string(), MB_OK);
    if (result != kWriteDone || !list_) return;
    // Remembered in case the refresh leaves the list without a current row. The result is then
    // limited to the last row: with 9 remembered and 9 rows left, row becomes 8. An empty list
    // gives -1, and the window closes.
    const int remembered = list_->CurrentIndex();
    list_->RefreshList(false, true, true);
    int row = list_->CurrentIndex() >= 0 ? list_->CurrentIndex() : remembered;
    row = std::min(row, list_->GetRecordCount() - 1);
    list_->SelectRow(row, false, true);
    list_->NotifyRecordsChanged({recNo});
    TAdrsRecord rec;
    if (row >= 0 && list_->ReadRecord(row, rec)) ShowForInquiry(rec);
    else CloseUnasked();
    ClearAdrsRecord(rec);
}

void TDataInquiry::DeleteClick() {
    if (!model_.ShownRecord()) return;
    if (ShowMsgBoxPos(this, text::Sjis("このデータを削除します  \r\nよろしいですか？  "), kProductTitle,
                      MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
        return;
    WaitCursor wait;
    // Taken as a copy before the deletion, because the number is still needed to tell the other
    // windows which record has gone.
    const std::int32_t recNo = model_.ShownRecord()->RecNo;
    table::Table* t = BookTable();
    if (!t || !DeleteEntryRow(*t, recNo)) {
        // Said, so that the entry is not taken for gone; the window stays.
        ShowMsgBoxPos(this, text::Sjis("データを削除できませんでした  "), kProductTitle, MB_OK | MB_ICONERROR);
        return;
    }
    if (list_) {
        // The row after the deleted one moves up into its place, so the same index selects it.
        // After deleting the last of five rows, index 4 is limited to 3. With no rows left it is
        // -1.
        const int remembered = list_->CurrentIndex();
        list_->RefreshList(false, true, true);
        list_->SelectRow(std::min(remembered, list_->GetRecordCount() - 1), false, true);
        list_->NotifyRecordsDeleted({recNo});
    }
    // The contents belong to a row that no longer exists, so there is nothing to ask about saving.
    CloseUnasked();
}

// ----- Fills ---------------------------------------------------------------------------------------

void TDataInquiry::SetDicSearchMaker(TDicSearchMaker maker) {
    // The buttons follow the maker: without one they are disabled, since OpenDicSearch would
    // return at once.
    dicSearchMaker_ = std::move(maker);
    for (QPushButton* b : bbtnLookup) b->setEnabled(static_cast<bool>(dicSearchMaker_));
}

// Runs the dictionary dialog and takes over its result. If the user picked an entry of the book,
// that entry replaces the one on screen; otherwise the result is filled into the present contents.
// The kind is the look-up tag: 0 telephone, 1 postal code, 2 address.
void TDataInquiry::OpenDicSearch(int kind, const QString& text, bool showSaveTel) {
    if (!dicSearchMaker_) return;
    std::unique_ptr<IDicSearchDialog> dialog = dicSearchMaker_(this);
    if (!dialog) return;
    dialog->SetListHelpContext(34);
    dialog->SetOptions(IDicSearchDialog::kTelWithDirectory | IDicSearchDialog::kTelPage | IDicSearchDialog::kPostalPage |
                           IDicSearchDialog::kAddressPage,
                       1, showSaveTel);
    // Three outcomes: 1 means the result is ready and the dialog is not shown, 0 opens it and goes
    // on only if it is accepted, and other values end here. ExecModal is reached only with 0.
    const int started = dialog->StartSearch(kind, ToCp932(text));
    if (started != 1 && (started != 0 || !dialog->ExecModal())) return;
    if (dialog->ResultKind() == IDicSearchDialog::kBookEntry) {
        // The number is read out before the dialog is destroyed, which happens ahead of the
        // question about saving so that the dialog is gone by then.
        const int recNo = dialog->GetSelectedRecNo();
        dialog.reset();
        // Another entry is about to be shown: what was typed is offered for saving first.
        const int saved = SaveIfModified(false, false);
        if (saved == kSaveCancelled || !list_) return;
        if (saved == kSaveWritten) list_->RefreshList(false, true, true);
        TAdrsRecord rec;
        // Looked up after the refresh, as saving can change the order of rows. An entry that the
        // list does not show at the moment is read by its record number instead.
        const int row = list_->IndexOfRecNo(recNo);
        const bool read = row >= 0 ? list_->ReadRecord(row, rec) : list_->ReadRecordByRecNo(recNo, rec);
        if (read) {
            SetSourceMode(kSourceAddressList);
            ShowForInquiry(rec);
        }
        ClearAdrsRecord(rec);
        return;
    }
    TDicFillResult result;
    // Result and kind are copied out while the dialog still exists; the lines after the reset use
    // only the copies.
    dialog->GetResult(result);
    const int resultKind = dialog->ResultKind();
    dialog.reset();
    // The result goes over the present contents, so fields that it does not concern keep what was
    // typed.
    TEntryControls c = Controls();
    FillFromDicResult(c, result, resultKind);
    ShowControls(c);
    model_.TakeBaseline(G().gOutOfTarget, Controls(), MappingContext());
}

void TDataInquiry::LookupClick(int tag) {
    // LookupOf chooses both the text to search for and the field to return to. The focus goes to
    // that field however the dialog ended, with the caret at the end so typing can continue.
    const TLookup lookup = LookupOf(Controls(), tag);
    OpenDicSearch(tag, lookup.Text, false);
    if (auto* target = findChild<QLineEdit*>(QString::fromLatin1(lookup.Target))) {
        target->end(false);
        target->setFocus();
    }
}

void TDataInquiry::GetJisCodeClick() {
    const QString address = AddressForCode(Controls());
    // Without an address no code can apply, so both codes are emptied. In the cases below, no
    // search available or nothing found, the old codes stay.
    if (address.isEmpty()) {
        edtJisCode->clear();
        lblKajoCode->clear();
        return;
    }
    if (!codeSearchMaker_) return;
    try {
        const std::filesystem::path exe(G().gExePath);
        std::unique_ptr<IAdrsCodeSearch> search = codeSearchMaker_(exe, exe / "Dic");
        if (!search) return;
        std::string jis, kajo;
        if (search->Search(ToCp932(address), jis, kajo) != 0) return;
        edtJisCode->setText(TrimBlanks(FromCp932(jis)));
        lblKajoCode->setText(TrimBlanks(FromCp932(kajo)));
    } catch (const SilentAbort&) {
    } catch (const std::exception& e) {
        // The library's own message, as any error that reaches the program is shown.
        ShowMsgBoxPos(this, e.what(), std::string(), MB_OK | MB_ICONERROR);
    }
}

// Brings the entry on screen into line with a change made to many entries at once. Both the
// controls and the shown record take the changed items, so these do not count as unsaved edits,
// while the user's own edits in other fields remain.
void TDataInquiry::ApplyBatchChange(const TAdrsRecord& entry, const std::array<bool, 16>& flags) {
    if (!model_.ShownRecord()) return;
    TAdrsRecord shown = *model_.ShownRecord();
    TEntryControls c = Controls();
    ApplyBatchItems(c, shown, entry, flags, MappingContext());
    ShowControls(c);
    model_.SetShownRecord(shown);
}

// The cast gives null for a widget that is not the address list, and the editor then works without
// a list. The new window has no Qt parent, so it is not deleted along with the list window.
QWidget* MakeDataInquiry(QWidget* listWindow) { return new TDataInquiry(qobject_cast<TAddressList*>(listWindow)); }

}  // namespace qv
