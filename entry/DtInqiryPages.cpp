// The entry editor's five pages and their controls.
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/listwindow/AdrsList.h"
#include "app/shared/AppSubForm.h"
#include "entry/DtInqiry.h"
#include "entry/EntryLinks.h"
#include "app/shared/FormNames.h"
#include "app/shared/ImeMode.h"
#include "entry/NameEdit.h"
#include "app/widgets/NumEdit.h"
#include "platform/InputMethod.h"
#include "platform/QtText.h"
#include "app/settings/Settings.h"

namespace qv {

namespace {

using forms::Named;
using forms::U;

// Builds the entry editor's window: a row of navigation buttons, five tab pages and a row of
// action buttons. BuildControls lays out the whole and calls one builder for each page; these
// store the widgets in members, which ShowControls and Controls later write and read. The small
// helpers set the name, length limit and input mode of each kind of field. Lists and
// setting-dependent labels are left empty here and filled by the refresh methods, so building
// comes before any filling or showing. Buttons from AidButton start disabled, and a page enables
// those it connects to a working handler.
void LimitBytes(QLineEdit* edit, int maxBytes) { LimitTypedBytes(*edit, maxBytes); }

// The combo box is made editable first, because lineEdit() is null until then.
void LimitBytes(QComboBox* combo, int maxBytes) {
    combo->setEditable(true);
    LimitBytes(combo->lineEdit(), maxBytes);
}

// The same for a memo.
void LimitBytes(QPlainTextEdit* memo, int maxBytes) {
    // Text is cut after the change, however it came in: typing, pasting or setPlainText.
    // Full-width characters take two bytes in CP932, so a limit of 1000 holds 500 of them. Setting
    // the cut text raises textChanged again; that second pass finds nothing to cut and returns.
    // The cursor is moved because setPlainText puts it back at the start.
    QObject::connect(memo, &QPlainTextEdit::textChanged, memo, [memo, maxBytes] {
        const QString text = memo->toPlainText();
        const QString cut = CutToCp932Bytes(text, static_cast<std::size_t>(maxBytes));
        if (cut.size() == text.size()) return;
        memo->setPlainText(cut);
        memo->moveCursor(QTextCursor::End);
    });
}

// Makes a button that stays down when clicked. Without a hint it gets no tip of its own.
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
    // In a dialog an auto-default button can be pressed by Enter from a field, which would start a
    // look-up or an edit while the user is only typing.
    b->setAutoDefault(false);
    return b;
}

// A limit of 0 or less leaves the length open.
QLineEdit* Edit(QWidget* parent, const char* name, int maxBytes) {
    auto* e = Named(new QLineEdit(parent), name);
    if (maxBytes > 0) LimitBytes(e, maxBytes);
    return e;
}

// A field of digits and hyphens (telephone numbers, the postal code): no input method, and what
// the user types or pastes in full width comes out half-width.
QLineEdit* NumberField(QWidget* parent, const char* name, int maxBytes) {
    auto* e = Named(new QLineEdit(parent), name);
    SetNumberInput(*e, maxBytes);
    return e;
}

// An address of single-byte characters (URL, e-mail): no input method. It may hold a ー, which
// stays.
QLineEdit* LatinField(QWidget* parent, const char* name, int maxBytes) {
    QLineEdit* e = Edit(parent, name, maxBytes);
    SetImeMode(e, kImeClose);
    return e;
}

// The user can't type here, but the program can still set the text, and Controls reads fields such
// as the dates back like any other.
QLineEdit* ReadOnlyEdit(QWidget* parent, const char* name) {
    auto* e = Named(new QLineEdit(parent), name);
    SetReadOnly(*e, true);
    return e;
}

// The limit counts characters, not bytes: 15 full-width characters pass a limit of 15 though they
// take 30 bytes in CP932. Callers that need a byte limit as well add LimitBytes.
QLineEdit* NameEdit(NameEditKind kind, QWidget* parent, const char* name, int maxChars) {
    QLineEdit* e = Named(MakeNameEdit(kind, parent), name);
    e->setMaxLength(maxChars);  // the wide edits count characters
    return e;
}

// A My Number: digits only, and the hyphens and blanks of one written in groups dropped.
TNumEdit* MyNumberEdit(QWidget* parent, const char* name) {
    auto* e = Named(new TNumEdit(parent), name);
    e->SetNumOnly(true);
    SetMyNumberInput(*e, 13);
    return e;
}

QComboBox* Combo(QWidget* parent, const char* name, int maxBytes) {
    auto* c = Named(new QComboBox(parent), name);
    LimitBytes(c, maxBytes);
    // An editable combo box would otherwise add the typed text to its list on Enter. The text
    // belongs to the entry only, and is read with currentText().
    c->setInsertPolicy(QComboBox::NoInsert);
    return c;
}

// Wide enough for n digits, so that a full number shows whole.
void MinDigits(QWidget* w, int n) { w->setMinimumWidth(w->fontMetrics().horizontalAdvance(QString(n, QLatin1Char('0'))) + 16); }

QLabel* Caption(QWidget* parent, const char* text) { return new QLabel(U(text), parent); }

// A row of widgets as one grid cell.
QWidget* Row(QWidget* parent, std::initializer_list<QWidget*> widgets, bool stretch = false) {
    // The box becomes the parent of the widgets, so they are placed and deleted with it.
    auto* box = new QWidget(parent);
    auto* h = new QHBoxLayout(box);
    h->setContentsMargins(0, 0, 0, 0);
    for (QWidget* w : widgets) {
        w->setParent(box);
        // Line edits and combo boxes take the spare width, and the other widgets keep their own
        // size. inherits() also matches derived classes, so TNumEdit counts as a line edit.
        h->addWidget(w, w->inherits("QLineEdit") || w->inherits("QComboBox") ? 1 : 0);
    }
    // Empty space at the end keeps a row of buttons or short fields together on the left.
    if (stretch) h->addStretch();
    return box;
}

}  // namespace

// ----- The pages -----------------------------------------------------------------------------------

void TDataInquiry::BuildControls() {
    // Creates everything once, from top to bottom. The pages have to be built here before a method
    // that uses their member pointers is called.
    auto* top = new QVBoxLayout(this);

    auto* nav = new QHBoxLayout;
    sbtnFirst = Named(new QToolButton(this), "sbtnFirst");
    sbtnPrior = Named(new QToolButton(this), "sbtnPrior");
    sbtnNext = Named(new QToolButton(this), "sbtnNext");
    sbtnLast = Named(new QToolButton(this), "sbtnLast");
    // The position in this table is the tag given to StepClick: 0 first, 1 previous, 2 next, 3
    // last. Changing the order changes what the buttons do.
    const std::array<std::pair<QToolButton*, std::pair<const char*, const char*>>, 4> navButtons = {{
        {sbtnFirst, {"≪", "先頭のデータ"}},
        {sbtnPrior, {"＜", "１つ前のデータ"}},
        {sbtnNext, {"＞", "次のデータ"}},
        {sbtnLast, {"≫", "最後のデータ"}},
    }};
    for (int tag = 0; tag < 4; ++tag) {
        QToolButton* b = navButtons[std::size_t(tag)].first;
        b->setText(U(navButtons[std::size_t(tag)].second.first));
        b->setToolTip(U(navButtons[std::size_t(tag)].second.second));
        // The tag is captured by value, since the loop variable is gone by the time of a click.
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
    // The pages are created without a parent, and the tab widget takes ownership of them. The main
    // page has to stay at index 0, where ClearControls returns to.
    pgctlData->addTab(BuildMainPage(), U("メイン"));
    pgctlData->addTab(BuildSubPage(), U("サブ"));
    pgctlData->addTab(BuildMemoPage(), U("メモ"));
    pgctlData->addTab(BuildProtectMemoPage(), U("保護メモ"));
    pgctlData->addTab(BuildOtherPage(), U("その他"));
    // The tab pages get all the spare height; the button rows above and below keep theirs.
    top->addWidget(pgctlData, 1);

    auto* bottom = new QHBoxLayout;
    btnCopy = AidButton(this, "btnCopy", "項目コピー");
    bbtnCopySetting = AidButton(this, "bbtnCopySetting", "設定", "コピーする項目の設定");
    // A disabled button sends no clicks, so this connection has no effect until the button is
    // enabled.
    connect(bbtnCopySetting, &QPushButton::clicked, this, &TDataInquiry::CopySettingClick);
    btnAdd = Named(new QPushButton(U("登録"), this), "btnAdd");
    btnUpdate = Named(new QPushButton(U("変更"), this), "btnUpdate");
    btnDelete = Named(new QPushButton(U("削除"), this), "btnDelete");
    btnClose = Named(new QPushButton(U("閉じる"), this), "btnClose");
    for (QPushButton* b : {btnAdd, btnUpdate, btnDelete, btnClose}) b->setAutoDefault(false);
    // This takes the same way as closing the window from its frame, so a close event handler sees
    // both.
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

// Lays the fields out in four columns: caption, field, caption, field. r is the current row, and
// r++ stands in the last widget of each row, so a widget added after it falls into the next row.
// Fields of full width start in column 1 and span three columns.
QWidget* TDataInquiry::BuildMainPage() {
    auto* page = Named(new QWidget, "tabstMain");
    auto* g = new QGridLayout(page);
    int r = 0;

    cbxGroup = Named(new QComboBox(page), "cbxGroup");
    // The ten groups and the item for no group, as filled by RefreshGroupList, show without
    // scrolling.
    cbxGroup->setMaxVisibleItems(11);
    edtCustomCode = Edit(page, "edtCustomCode", 20);
    g->addWidget(Caption(page, "グループ"), r, 0);
    g->addWidget(Row(page, {cbxGroup, AidButton(page, "bbtnEditGroup", "編集", "グループ名の設定")}), r, 1);
    g->addWidget(Caption(page, "顧客コード"), r, 2);
    g->addWidget(edtCustomCode, r++, 3);

    edtTel = NumberField(page, "edtTel", 13);
    chkMainNumber = Named(new QCheckBox(U("代表電話"), page), "chkMainNumber");
    edtFax = NumberField(page, "edtFax", 13);
    g->addWidget(Caption(page, "電話番号"), r, 0);
    // The place in bbtnLookup is the tag for LookupClick: 0 telephone number, 1 postal code, 2
    // address.
    bbtnLookup[0] = AidButton(page, "bbtnTelSch", "電話検索", "電話番号検索");
    g->addWidget(Row(page, {edtTel, chkMainNumber, bbtnLookup[0]}), r, 1);
    g->addWidget(Caption(page, "FAX番号"), r, 2);
    g->addWidget(edtFax, r++, 3);

    edtPortable1 = NumberField(page, "edtPortable1", 13);
    edtPortable2 = NumberField(page, "edtPortable2", 13);
    g->addWidget(Caption(page, "携帯電話1"), r, 0);
    g->addWidget(edtPortable1, r, 1);
    g->addWidget(Caption(page, "携帯電話2"), r, 2);
    g->addWidget(edtPortable2, r++, 3);

    edtPubDate = ReadOnlyEdit(page, "edtPubDate");
    edtJisCode = ReadOnlyEdit(page, "edtJisCode");
    // The limit also cuts text set by the program, so a longer code would be shown, and read back
    // by Controls, as its first 8 characters.
    edtJisCode->setMaxLength(8);
    g->addWidget(Caption(page, "掲載年月"), r, 0);
    g->addWidget(edtPubDate, r, 1);
    g->addWidget(Caption(page, "JISコード"), r, 2);
    bbtnGetJisCode = AidButton(page, "bbtnGetJisCode", "取得", "市町村コード取得");
    g->addWidget(Row(page, {edtJisCode, bbtnGetJisCode}), r++, 3);

    // Eight characters hold a postal code with its hyphen, such as 123-4567.
    edtPos = NumberField(page, "edtPos", 8);
    // Eight bytes are four full-width characters, enough for 神奈川県.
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
    // The loop stands here because the third look-up button is created just above. Connecting
    // earlier would use a pointer that is not yet set.
    for (int tag = 0; tag < 3; ++tag)
        connect(bbtnLookup[std::size_t(tag)], &QPushButton::clicked, this, [this, tag] { LookupClick(tag); });
    connect(bbtnGetJisCode, &QPushButton::clicked, this, &TDataInquiry::GetJisCodeClick);
    g->addWidget(Caption(page, "住所2"), r, 0);
    g->addWidget(edtAdrs2, r++, 1, 1, 3);
    g->addWidget(Caption(page, "住所3"), r, 0);
    g->addWidget(edtAdrs3, r++, 1, 1, 3);
    g->addWidget(Caption(page, "住所フリガナ"), r, 0);
    g->addWidget(edtAdrsKana, r++, 1, 1, 3);
    // Carries a value without showing it: the label is hidden and not in the grid, but
    // ShowControls writes its text and Controls reads it back.
    lblKajoCode = Named(new QLabel(page), "lblKajoCode");
    lblKajoCode->hide();

    sbtnPriv = ToggleButton(page, "sbtnPriv", "個人");
    sbtnCorp = ToggleButton(page, "sbtnCorp", "会社");
    // Exactly one of the two can be down once either has been checked. Controls therefore reads
    // only sbtnPriv, and ShowControls checks one button without releasing the other.
    auto* kind = new QButtonGroup(page);
    kind->setExclusive(true);
    kind->addButton(sbtnPriv);
    kind->addButton(sbtnCorp);
    g->addWidget(Caption(page, "区分"), r, 0);
    g->addWidget(Row(page, {sbtnPriv, sbtnCorp}, true), r, 1);
    bbtnMap = AidButton(page, "bbtnMap", "地図");
    bbtnRoot = AidButton(page, "bbtnRoot", "経路");
    auto* bbtnWebSearch = AidButton(page, "bbtnWebSearch", "Web検索", "Web検索");
    auto* bbtnQRMap = AidButton(page, "bbtnQRMap", "QR地図", "iMapFan/ケータイ地図MapFanにリンク");
    // AidButton leaves its buttons disabled, so each one with a handler on this page is enabled
    // explicitly, here and for the three below.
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
    // The byte limit is the tighter one for Japanese text: 112 bytes are 56 full-width characters,
    // while the limit of 112 characters alone would let through twice the bytes.
    LimitBytes(nmedtCorpKanji, 112);
    edtCorpKana = Edit(page, "edtCorpKana", 80);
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
    // Half-width katakana take one byte each in CP932, so 25 of them fit, but only 12 full-width
    // characters.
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

    edtMyNumber = MyNumberEdit(page, "edtMyNumber");
    g->addWidget(Caption(page, "マイナンバー"), r, 0);
    // Index 0 of the status and count labels is the entry's own number. The five joint names use 1
    // to 5, set in BuildSubPage.
    imgMyNumberStatus[0] = Named(new QLabel(page), "imgMyNumberStatus");
    lblMyNumberCount[0] = Named(new QLabel(page), "lblMyNumberCount");
    g->addWidget(Row(page, {edtMyNumber, imgMyNumberStatus[0], lblMyNumberCount[0]}, true), r++, 1);
    // One digit wider than the limit set for these fields, 14 for 13, and the postal code below
    // likewise has 9 for 8.
    for (QWidget* w : std::initializer_list<QWidget*>{edtTel, edtFax, edtPortable1, edtPortable2, edtMyNumber}) MinDigits(w, 14);
    MinDigits(edtPos, 9);
    // r is now the row after the last one. Giving it the spare height keeps the fields packed at
    // the top.
    g->setRowStretch(r, 1);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);
    return page;
}

// Uses five columns, set by the table of joint names: caption, name, honorific, My Number and
// print button. The URL and mail rows above it span the last four.
QWidget* TDataInquiry::BuildSubPage() {
    auto* page = Named(new QWidget, "tabstSub");
    auto* g = new QGridLayout(page);
    int r = 0;
    edtURL = LatinField(page, "edtURL", 128);
    edtEMail1 = LatinField(page, "edtEMail1", 64);
    edtEMail2 = LatinField(page, "edtEMail2", 64);
    g->addWidget(Caption(page, "URL"), r, 0);
    auto* bbtnOpenURL = AidButton(page, "bbtnOpenURL", "開く", "ブラウザー起動");
    // The array is local, but the buttons belong to the page and outlive it. Their index is the
    // tag for EMailClick.
    std::array<QPushButton*, 2> bbtnEMail = {AidButton(page, "bbtnEMail1", "メール", "メーラー起動"),
                                             AidButton(page, "bbtnEMail2", "メール", "メーラー起動")};
    // One caption and one tip: a screen reader tells them apart by the address each mails to.
    bbtnEMail[0]->setAccessibleName(U("メールアドレス1にメール"));
    bbtnEMail[1]->setAccessibleName(U("メールアドレス2にメール"));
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
    // n counts from 1 for object names and captions, i from 0 for the arrays. For n = 3 the name
    // edit is nmedtJoint3, kept in nmedtJoint[2], while its status label is imgMyNumberStatus[3],
    // because index 0 belongs to the main page.
    for (int n = 1; n <= 5; ++n) {
        const std::size_t i = std::size_t(n - 1);
        const std::string num = std::to_string(n);
        // The string behind c_str() lives only to the end of this statement, so a helper has to
        // copy the name and must not keep the pointer.
        nmedtJoint[i] = NameEdit(NameEditKind::GivenName, page, ("nmedtJoint" + num).c_str(), 11);
        cbxJointHonor[i] = Combo(page, ("cbxJointHonor" + num).c_str(), 10);
        edtJointMyNumber[i] = MyNumberEdit(page, ("edtJointMyNumber" + num).c_str());
        // Every print toggle shows 「印刷」: its tip says whose name it prints.
        sbtnJointPrint[i] = ToggleButton(page, ("sbtnJointPrint" + num).c_str(), "印刷", ("連名" + num + "を印刷").c_str());
        g->addWidget(new QLabel(U("連名") + QString::number(n), page), r, 0);
        g->addWidget(nmedtJoint[i], r, 1);
        g->addWidget(cbxJointHonor[i], r, 2);
        imgMyNumberStatus[i + 1] = Named(new QLabel(page), ("imgJointMyNumberStatus" + num).c_str());
        lblMyNumberCount[i + 1] = Named(new QLabel(page), ("lblJointMyNumberCount" + num).c_str());
        g->addWidget(Row(page, {edtJointMyNumber[i], imgMyNumberStatus[i + 1], lblMyNumberCount[i + 1]}), r, 3);
        g->addWidget(sbtnJointPrint[i], r++, 4);
    }
    // Starts without items, and Controls does not read it.
    cbxJointOwner = Named(new QComboBox(page), "cbxJointOwner");
    sbtnJointPrintM = ToggleButton(page, "sbtnJointPrintM", "印刷", "本人の宛名を印刷");
    g->addWidget(Caption(page, "宛名"), r, 0);
    g->addWidget(Row(page, {cbxJointOwner, sbtnJointPrintM, AidButton(page, "bbtnJointHonor", "敬称編集", "敬称リストの編集")}),
                 r++, 1, 1, 4);

    sbtnPrintTarget = ToggleButton(page, "sbtnPrintTarget", "印刷", "印刷対象");
    sbtnPrintException = ToggleButton(page, "sbtnPrintException", "除外", "印刷除外");
    // No other button shows 「除外」, which says too little alone.
    sbtnPrintException->setAccessibleName(sbtnPrintException->toolTip());
    // A group that may have no button down.
    connect(sbtnPrintTarget, &QToolButton::toggled, this, [this](bool on) {
        // Switching one on releases the other. The released button reports toggled(false), which
        // neither handler acts on, so the two don't set each other off in turn. Clicking the
        // button that is down leaves both up, which an exclusive QButtonGroup would not allow.
        if (on) sbtnPrintException->setChecked(false);
    });
    connect(sbtnPrintException, &QToolButton::toggled, this, [this](bool on) {
        if (on) sbtnPrintTarget->setChecked(false);
    });
    cbxSender = Named(new QComboBox(page), "cbxSender");
    // activated is raised only by the user's choice, not by setCurrentIndex. Refilling the list or
    // showing an entry therefore can't overwrite the held sender number with that of a passing
    // selection.
    connect(cbxSender, &QComboBox::activated, this, [this](int index) {
        // The record number is kept, not the index, so that RefreshSenderList can find the sender
        // again when the list has changed.
        if (index >= 0) held_.SenderNo = cbxSender->itemData(index).toInt();
    });
    g->addWidget(Caption(page, "印刷対象"), r, 0);
    g->addWidget(Row(page, {sbtnPrintTarget, sbtnPrintException}, true), r++, 1);
    g->addWidget(Caption(page, "差出人"), r, 0);
    g->addWidget(cbxSender, r++, 1);
    // The label gets no text here, and Controls does not read the field beside it.
    lblEnvMyNumber = Named(new QLabel(page), "lblEnvMyNumber");
    edtEnvMyNumber = ReadOnlyEdit(page, "edtEnvMyNumber");
    g->addWidget(lblEnvMyNumber, r, 0);
    g->addWidget(edtEnvMyNumber, r++, 1);
    g->setRowStretch(r, 1);
    g->setColumnStretch(1, 2);
    g->setColumnStretch(3, 1);
    return page;
}

// Keywords 1 to 5 are plain edits, and 6 to 8 are combo boxes with an edit button. Controls and
// ShowControls split them at the same place, so the three have to change together. The captions
// stay empty until UpdateKeywordLabels sets them.
QWidget* TDataInquiry::BuildMemoPage() {
    auto* page = Named(new QWidget, "tabstMemo");
    auto* g = new QGridLayout(page);
    int r = 0;
    for (int n = 1; n <= 8; ++n) {
        const std::size_t i = std::size_t(n - 1);
        const std::string num = std::to_string(n);
        lblKeyword[i] = Named(new QLabel(page), ("lblKeyword" + num).c_str());
        g->addWidget(lblKeyword[i], r, 0);
        if (n <= 5) {
            edtKeyword[i] = Edit(page, ("edtKeyword" + num).c_str(), 100);
            g->addWidget(edtKeyword[i], r++, 1);
        } else {
            // The combo boxes have an array of their own, starting at 0: keyword 6 has i = 5 and
            // goes into cbxKeyword[0].
            cbxKeyword[i - 5] = Combo(page, ("cbxKeyword" + num).c_str(), 100);
            // UpdateKeywordLabels looks the button up by this name to set its tip, so the two
            // spellings must agree.
            g->addWidget(Row(page, {cbxKeyword[i - 5], AidButton(page, ("bbtnKeyword" + num).c_str(), "編集")}), r++, 1);
        }
    }
    // No byte limit is set on this memo, unlike the protected one.
    mmoNote = Named(new QPlainTextEdit(page), "mmoNote");
    g->addWidget(Caption(page, "メモ"), r, 0, Qt::AlignTop);
    g->addWidget(mmoNote, r, 1);
    g->setRowStretch(r, 1);
    g->setColumnStretch(1, 1);
    return page;
}

// Builds ten short protected fields and one long note. The captions come from
// UpdateProtectMemoLabels, and ApplyProtectedWidgets sets the texts, the locks and the state of
// the panel.
QWidget* TDataInquiry::BuildProtectMemoPage() {
    auto* page = Named(new QWidget, "tabstProtectMemo");
    auto* g = new QGridLayout(page);
    int r = 0;
    for (int n = 1; n <= 10; ++n) {
        const std::size_t i = std::size_t(n - 1);
        const std::string num = std::to_string(n);
        lblProtectMemo[i] = Named(new QLabel(page), ("lblProtectMemo" + num).c_str());
        // Sixty bytes hold 30 full-width characters.
        edtProtectMemo[i] = Edit(page, ("edtProtectMemo" + num).c_str(), 60);
        g->addWidget(lblProtectMemo[i], r, 0);
        g->addWidget(edtProtectMemo[i], r++, 1);
    }
    mmoProtectNote = Named(new QPlainTextEdit(page), "mmoProtectNote");
    // The limit works on textChanged, so it also applies to the text that ApplyProtectedWidgets
    // puts in.
    LimitBytes(mmoProtectNote, 1000);
    pnlProtectNoteMask = Named(new QLabel(U("閲覧・編集できません"), page), "pnlProtectNoteMask");
    pnlProtectNoteMask->setAlignment(Qt::AlignCenter);
    pnlProtectNoteMask->setFrameShape(QFrame::Panel);
    // A label normally paints no background, so the note would show through the panel without
    // this.
    pnlProtectNoteMask->setAutoFillBackground(true);
    g->addWidget(Caption(page, "保護メモ"), r, 0, Qt::AlignTop);
    // The panel covers the memo in the same cell while the protected fields are closed.
    g->addWidget(mmoProtectNote, r, 1);
    g->addWidget(pnlProtectNoteMask, r, 1);
    // The note's own row takes the spare height, so the note grows with the window.
    g->setRowStretch(r, 1);
    g->setColumnStretch(1, 1);
    return page;
}

// Holds the external links, the symbol with its colour, and the two read-only time stamps. Here
// the first row takes the spare height, so the link list grows and the rest stays at the bottom.
QWidget* TDataInquiry::BuildOtherPage() {
    auto* page = Named(new QWidget, "tabstOther");
    auto* g = new QGridLayout(page);
    int r = 0;
    lvExtLink = Named(new QTreeWidget(page), "lvExtLink");
    lvExtLink->setRootIsDecorated(false);
    // The column order matters: ShowControls writes the number to column 0 and the target to
    // column 1, and Controls reads the target from column 1.
    lvExtLink->setHeaderLabels({U("番号"), U("リンク先")});
    lvExtLink->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    // These three stay disabled here; ShowControls calls UpdateExtLinkButtons each time it has
    // filled the list.
    bbtnAddExtLink = AidButton(page, "bbtnAddExtLink", "登録", "外部リンクの登録");
    bbtnDelExtLink = AidButton(page, "bbtnDelExtLink", "解除", "登録の解除");
    bbtnOpenExtLink = AidButton(page, "bbtnOpenExtLink", "開く", "外部リンクを開く");
    g->addWidget(Caption(page, "外部リンク"), r, 0, Qt::AlignTop);
    g->addWidget(lvExtLink, r, 1);
    auto* linkButtons = new QVBoxLayout;
    for (QPushButton* b : {bbtnAddExtLink, bbtnDelExtLink, bbtnOpenExtLink}) linkButtons->addWidget(b);
    linkButtons->addStretch();
    g->addLayout(linkButtons, r++, 2);

    // Has no items until FillSymbolMarks runs. That has to come before ShowControls, since an
    // index can't be selected in an empty list and Controls would then give 0.
    cbxSymbolMark = Named(new QComboBox(page), "cbxSymbolMark");
    pnlSymbolColor = Named(new QFrame(page), "pnlSymbolColor");
    pnlSymbolColor->setFrameShape(QFrame::Panel);
    pnlSymbolColor->setFrameShadow(QFrame::Sunken);
    // ShowSymbolColor changes only the Window colour of the palette, which the frame paints only
    // with this set.
    pnlSymbolColor->setAutoFillBackground(true);
    // An empty frame has no content to give it a size, so without a minimum the colour patch could
    // shrink to almost nothing.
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

}  // namespace qv
