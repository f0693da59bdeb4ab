// The narrow-down dialog "絞り込み": its controls, the item editor, a condition row's texts and its keys.
#include "app/listtools/AdrsSch.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/shared/AppSubForm.h"
#include "app/shared/AppSubMsgBox.h"
#include "app/shared/WorkArea.h"
#include "app/shared/AppSubText.h"
#include "app/books/DBInfo.h"
#include "app/shared/EnterKey.h"
#include "app/books/EntryFields.h"
#include "app/shared/FieldText.h"
#include "app/shared/ImeMode.h"
#include "platform/IniFile.h"
#include "platform/MessageBoxService.h"
#include "platform/QtText.h"
#include "app/settings/Settings.h"

namespace fs = std::filesystem;

namespace qv {

namespace {

constexpr const char* kSection = "ADRS SCH";
constexpr const char* kViewTypeKey = "ViewType";
// The limit counts CP932 bytes, not characters: 30 half-width characters fit, but only 15
// full-width ones, which take two bytes each.
constexpr std::size_t kPatternNameBytes = 30;
// The order is part of the data: an entry's position is the index in cbxCondition, and BuildItem
// stores that index as Match. The entries must stay in step with the match constants, of which
// kMatchPrefix is used as the starting index.
const char* const kMatchNames[] = {"前方一致", "あいまい", "後方一致"};

// 名前 and 連名1-5 take wide-character input and are kept in the wide-hex form.
bool IsWideRow(int row) { return row == kFieldName || (row >= kFieldJoint1 && row <= kFieldJoint5); }

// Rows whose entered text loses its "-": the numbers are stored without hyphens.
bool DropsHyphens(int row) {
    // BuildItem asks this before it stores a text, so "03-1234-5678" typed into the telephone row
    // is kept as "0312345678".
    return row == kFieldTel || row == kFieldFax || row == kFieldPortable1 || row == kFieldPortable2 ||
           row == kFieldPos;
}

// Rows whose plain edit takes hiragana input; the others take direct input.
bool TakesHiragana(int row) {
    // Used by PrepareEditor for edtContent, which changes its input mode with the row. The wide
    // rows have an edit of their own, set to hiragana once in CreateControls.
    return row == kFieldAddress || row == 11 || (row >= kFieldKeyword1 && row <= 28) || row == 32;
}

// Gives -1 for a row without a definition, which matches no input type, so the switches of the
// callers then do nothing.
int InputTypeOf(int row) {
    const TAdrsFieldDef* def = AdrsFieldDef(row);
    return def ? def->InputType : -1;
}

// w under its object name, the name that findChild and the tests know it by.
template <class Widget>
Widget* Named(Widget* w, const char* name) {
    w->setObjectName(QString::fromUtf8(name));
    return w;
}

// A layout over the whole of panel, without a border of its own.
template <class Layout>
Layout* BareLayout(QWidget* panel) {
    auto* layout = new Layout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    return layout;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const char* caption) {
    auto* b = Named(new QPushButton(QString::fromUtf8(caption), parent), name);
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter would then press
    // one of them. Turned off here, because Enter moves the focus in this dialog (see
    // eventFilter).
    b->setAutoDefault(false);
    return b;
}

QComboBox* MakeCombo(QWidget* parent, const char* name, bool editable) {
    auto* c = Named(new QComboBox(parent), name);
    c->setEditable(editable);
    // By default Enter in an editable combo box adds the typed text to its list. NoInsert keeps
    // the list to the entries that the code puts there.
    if (editable) c->setInsertPolicy(QComboBox::NoInsert);
    return c;
}

// An edit whose text may take at most the CP932 bytes of its "byteLimit" property (0: no limit);
// a longer text typed or pasted is cut at once.
void LimitBytes(QLineEdit* edit) {
    // textEdited reports the user's edits and not setText, so the cut below does not call this
    // handler again. The limit is read anew at each edit, which lets PrepareEditor change it with
    // the row without another connection.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
        const int limit = edit->property("byteLimit").toInt();
        if (limit <= 0) return;
        const QString cut = CutToCp932Bytes(text, static_cast<std::size_t>(limit));
        // setText moves the cursor to the end and drops the undo history, so it is called only
        // when something was really cut. With a limit of 30, a paste of 16 full-width characters
        // (32 bytes) comes back as 15.
        if (cut.size() != text.size()) edit->setText(cut);
    });
}

}  // namespace

// Without a dm the program's global data module is used. That may be null as well, and
// PrepareEditor then leaves the history lists empty.
TAddressSearch::TAddressSearch(QWidget* owner, TDMQuvarn215* dm)
    : QDialog(owner), dm_(dm ? dm : DMQuvarn215), owner_(owner) {
    setObjectName(QStringLiteral("AddressSearch"));
    FixDialogBorder(*this);

    const IniFile ini(SettingsFilePath());
    // Every stored value other than 1 counts as 0, the normal view. The value read is kept beside
    // the current one so that SaveViewType can tell whether the user changed it.
    readViewType_ = ini.ReadInteger(kSection, kViewTypeKey, 0) == 1 ? 1 : 0;
    viewType_ = readViewType_;

    // The steps below work on the controls, so this comes first. It also connects cbxItem, so
    // filling that list further down already reaches cbxItemChange.
    CreateControls();

    patterns_ = LoadPatterns(fs::path(G().gDataPath) / kSearchPatternFile);
    FillPatternList();

    // The index in cbxItem is the field's row number. cbxItemChange, ShowItem and
    // ConditionRowTexts rely on this, so no row may be skipped or sorted here. The keyword rows
    // show the names held in the settings instead of the fixed captions.
    for (int row = 0; row < kAdrsFieldDefCount; ++row) {
        const bool keyword = row >= kFieldKeyword1 && row <= kFieldKeyword8;
        cbxItem->addItem(FromCp932(keyword ? G().gKeywordNames[static_cast<std::size_t>(row - kFieldKeyword1)]
                                           : AdrsFieldDef(row)->Caption));
    }
    cbxItem->setCurrentIndex(0);
    // Adding the first entry has normally selected it and prepared the editor through the signal.
    // This call makes sure of it without counting on the signal, and lastRow_ turns it into
    // nothing when row 0 is already prepared.
    cbxItemChange();
    for (const char* name : kMatchNames) cbxCondition->addItem(QString::fromUtf8(name));
    cbxCondition->setCurrentIndex(kMatchPrefix);
    chkNotCondition->setChecked(false);
    rbAnd->setChecked(true);
    // A setChecked that changes nothing sends no toggled signal, so the captions are painted once
    // here whatever the starting states were.
    PaintChecks();
    UpdateButtons();
    // Comes last because it sizes and centres the dialog, which needs the captions and lists in
    // place.
    ApplyViewType();
}

// Saving here keeps the view however the dialog was closed, by a search, by cancel or by the title
// bar.
TAddressSearch::~TAddressSearch() { SaveViewType(); }

// Writes the value even when it is unchanged. A failed write is reported only when the view
// differs from the one read: a user who switches to the advanced view and back again sees no
// message.
void TAddressSearch::SaveViewType() {
    const fs::path file = SettingsFilePath();
    IniFile ini(file);
    ini.WriteInteger(kSection, kViewTypeKey, viewType_);
    // The view kept unchanged needs no word when the file cannot take it.
    if (!ini.UpdateFile() && viewType_ != readViewType_) ShowSaveFailed(owner_, file);
}

void TAddressSearch::CreateControls() {
    auto* layout = new QVBoxLayout(this);
    // Ties the dialog to the size its layout asks for: the user cannot resize it, and it shrinks
    // or grows when ApplyViewType hides or shows the panels.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // ---- patterns ----
    pnlPattern = Named(new QWidget(this), "pnlPattern");
    auto* patternRow = BareLayout<QHBoxLayout>(pnlPattern);
    patternRow->addWidget(new QLabel(QString::fromUtf8("パターン："), pnlPattern));
    cbxPattern = MakeCombo(pnlPattern, "cbxPattern", true);
    cbxPattern->setMinimumWidth(240);
    // LimitBytes reads this property at each edit. The pattern name has one fixed limit, whereas
    // the limits of the item editors are set by PrepareEditor.
    cbxPattern->lineEdit()->setProperty("byteLimit", static_cast<int>(kPatternNameBytes));
    LimitBytes(cbxPattern->lineEdit());
    SetImeMode(cbxPattern, kImeHiragana);
    patternRow->addWidget(cbxPattern);
    bbtnViewPattern = MakeButton(pnlPattern, "bbtnViewPattern", "表示");
    bbtnSavePattern = MakeButton(pnlPattern, "bbtnSavePattern", "保存");
    bbtnDeletePattern = MakeButton(pnlPattern, "bbtnDeletePattern", "削除");
    for (QPushButton* b : {bbtnViewPattern, bbtnSavePattern, bbtnDeletePattern}) patternRow->addWidget(b);
    layout->addWidget(pnlPattern);

    // ---- the item editor ----
    gbxItem = Named(new QGroupBox(QString::fromUtf8("絞り込む項目"), this), "gbxItem");
    auto* grid = new QGridLayout(gbxItem);
    grid->addWidget(new QLabel(QString::fromUtf8("項目："), gbxItem), 0, 0);
    cbxItem = MakeCombo(gbxItem, "cbxItem", false);
    LimitDropDown(*cbxItem, 10);
    grid->addWidget(cbxItem, 0, 1);
    grid->addWidget(new QLabel(QString::fromUtf8("内容："), gbxItem), 1, 0);
    auto* valueRow = new QHBoxLayout;
    // Five editors share this place in the grid: edtContent, edtContentTnt, cbxContentRW,
    // cbxContentRO and the date panel. PrepareEditor shows the one that suits the row and hides
    // the others.
    edtContent = Named(new QLineEdit(gbxItem), "edtContent");
    LimitBytes(edtContent);
    // Gets no LimitBytes, since its text is kept as wide-character hex and not in CP932.
    // PrepareEditor limits it by length with setMaxLength.
    edtContentTnt = Named(new QLineEdit(gbxItem), "edtContentTnt");
    SetImeMode(edtContentTnt, kImeHiragana);
    cbxContentRW = MakeCombo(gbxItem, "cbxContentRW", true);
    LimitBytes(cbxContentRW->lineEdit());
    cbxContentRO = MakeCombo(gbxItem, "cbxContentRO", false);
    pnlContentPubDate = Named(new QWidget(gbxItem), "pnlContentPubDate");
    auto* dateRow = BareLayout<QHBoxLayout>(pnlContentPubDate);
    cbxPubFromYear = MakeCombo(pnlContentPubDate, "cbxPubFromYear", false);
    cbxPubFromMonth = MakeCombo(pnlContentPubDate, "cbxPubFromMonth", false);
    cbxPubToYear = MakeCombo(pnlContentPubDate, "cbxPubToYear", false);
    cbxPubToMonth = MakeCombo(pnlContentPubDate, "cbxPubToMonth", false);
    for (QComboBox* years : {cbxPubFromYear, cbxPubToYear}) {
        // The years run downwards, so the latest is at index 0 and the earliest at the end;
        // PrepareEditor counts on that for its starting range. The number goes in as item data,
        // which BuildItem and ShowItem use instead of the displayed text.
        for (int y = kFirstYear; y >= kLastYear; --y) years->addItem(QString::fromUtf8("%1年").arg(y), y);
        years->setMaxVisibleItems(years->count());
    }
    for (QComboBox* months : {cbxPubFromMonth, cbxPubToMonth}) {
        // The item data is 1 to 12 while the index is 0 to 11, so the month must be read from the
        // data.
        for (int m = 1; m <= 12; ++m) months->addItem(QString::fromUtf8("%1月").arg(m), m);
        months->setMaxVisibleItems(months->count());
    }
    dateRow->addWidget(cbxPubFromYear);
    dateRow->addWidget(cbxPubFromMonth);
    dateRow->addWidget(new QLabel(QString::fromUtf8("～"), pnlContentPubDate));
    dateRow->addWidget(cbxPubToYear);
    dateRow->addWidget(cbxPubToMonth);
    for (QWidget* w : std::initializer_list<QWidget*>{edtContent, edtContentTnt, cbxContentRW, cbxContentRO,
                                                       pnlContentPubDate})
        valueRow->addWidget(w);
    grid->addLayout(valueRow, 1, 1);
    lblCondition = Named(new QLabel(QString::fromUtf8("条件："), gbxItem), "lblCondition");
    grid->addWidget(lblCondition, 2, 0);
    auto* conditionRow = new QHBoxLayout;
    cbxCondition = MakeCombo(gbxItem, "cbxCondition", false);
    chkNotCondition = Named(new QCheckBox(QString::fromUtf8("以外を検索"), gbxItem), "chkNotCondition");
    conditionRow->addWidget(cbxCondition);
    conditionRow->addWidget(chkNotCondition);
    conditionRow->addStretch();
    grid->addLayout(conditionRow, 2, 1);
    // The condition row keeps its height while a date item hides its controls, so the dialog
    // does not shrink and move its buttons as the item changes.
    grid->setRowMinimumHeight(2, std::max(cbxCondition->sizeHint().height(), chkNotCondition->sizeHint().height()));
    // A hidden widget normally gives up its place in the layout. With this flag the label keeps
    // its cell while a date item hides it.
    QSizePolicy keepRow = lblCondition->sizePolicy();
    keepRow.setRetainSizeWhenHidden(true);
    lblCondition->setSizePolicy(keepRow);
    layout->addWidget(gbxItem);

    // ---- the condition list ----
    pnlCondition = Named(new QWidget(this), "pnlCondition");
    auto* conditionPanel = BareLayout<QGridLayout>(pnlCondition);
    conditionPanel->addWidget(new QLabel(QString::fromUtf8("※条件は１０件まで指定できます"), pnlCondition), 0, 0);
    lvCondition = Named(new QTreeWidget(pnlCondition), "lvCondition");
    lvCondition->setColumnCount(3);
    lvCondition->setHeaderLabels({QString::fromUtf8("項目名"), QString::fromUtf8("内容"), QString::fromUtf8("条件")});
    lvCondition->setColumnWidth(0, 104);
    lvCondition->setColumnWidth(1, 272);
    lvCondition->setColumnWidth(2, 64);
    lvCondition->header()->setSectionsClickable(false);
    lvCondition->setRootIsDecorated(false);
    lvCondition->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The three column widths, 440 together, plus 4, so that the columns fit without being cut.
    lvCondition->setMinimumWidth(104 + 272 + 64 + 4);
    conditionPanel->addWidget(lvCondition, 1, 0);
    auto* listButtons = new QVBoxLayout;
    bbtnAdd = MakeButton(pnlCondition, "bbtnAdd", "追加");
    bbtnUpdate = MakeButton(pnlCondition, "bbtnUpdate", "変更");
    bbtnDelete = MakeButton(pnlCondition, "bbtnDelete", "削除");
    bbtnClear = MakeButton(pnlCondition, "bbtnClear", "クリア");
    for (QPushButton* b : {bbtnAdd, bbtnUpdate, bbtnDelete, bbtnClear}) listButtons->addWidget(b);
    listButtons->addStretch();
    conditionPanel->addLayout(listButtons, 1, 1);
    pnlKind = Named(new QWidget(pnlCondition), "pnlKind");
    auto* kindRow = BareLayout<QHBoxLayout>(pnlKind);
    // The two radio buttons exclude each other because they share pnlKind as parent. Moving one to
    // another parent would let both be checked.
    rbAnd = Named(new QRadioButton(QString::fromUtf8("すべて一致"), pnlKind), "rbAnd");
    rbOr = Named(new QRadioButton(QString::fromUtf8("いずれかが一致"), pnlKind), "rbOr");
    kindRow->addWidget(rbAnd);
    kindRow->addWidget(rbOr);
    kindRow->addStretch();
    conditionPanel->addWidget(pnlKind, 2, 0);
    layout->addWidget(pnlCondition);

    // ---- bottom buttons ----
    pnlButtons = Named(new QWidget(this), "pnlButtons");
    auto* bottom = BareLayout<QHBoxLayout>(pnlButtons);
    btnClear = MakeButton(pnlButtons, "btnClear", "絞り込みの解除");
    btnChangeView = MakeButton(pnlButtons, "btnChangeView", "高度な設定方法に切り替える");
    btnView = MakeButton(pnlButtons, "btnView", "絞り込む");
    btnCancel = MakeButton(pnlButtons, "btnCancel", "キャンセル");
    bottom->addWidget(btnChangeView);
    bottom->addWidget(btnClear);
    bottom->addStretch();
    bottom->addWidget(btnView);
    bottom->addWidget(btnCancel);
    layout->addWidget(pnlButtons);

    // Enter moves on (see eventFilter); editable drop-downs take their keys in their edits.
    for (QWidget* w : std::initializer_list<QWidget*>{
             cbxPattern, cbxItem, edtContent, edtContentTnt, cbxContentRW, cbxContentRO, cbxPubFromYear,
             cbxPubFromMonth, cbxPubToYear, cbxPubToMonth, cbxCondition, chkNotCondition, lvCondition, rbAnd, rbOr}) {
        w->installEventFilter(this);
        if (auto* combo = qobject_cast<QComboBox*>(w); combo && combo->lineEdit())
            combo->lineEdit()->installEventFilter(this);
    }

    // The signal comes for changes made in code as well as by the user. ShowItem profits from
    // this, and cbxItemChange guards against the repeated calls that result.
    connect(cbxItem, &QComboBox::currentIndexChanged, this, [this] { cbxItemChange(); });
    connect(bbtnAdd, &QPushButton::clicked, this, &TAddressSearch::bbtnAddClick);
    connect(bbtnUpdate, &QPushButton::clicked, this, &TAddressSearch::bbtnUpdateClick);
    connect(bbtnDelete, &QPushButton::clicked, this, &TAddressSearch::bbtnDeleteClick);
    connect(bbtnClear, &QPushButton::clicked, this, &TAddressSearch::bbtnClearClick);
    connect(bbtnViewPattern, &QPushButton::clicked, this, &TAddressSearch::bbtnViewPatternClick);
    connect(bbtnSavePattern, &QPushButton::clicked, this, &TAddressSearch::bbtnSavePatternClick);
    connect(bbtnDeletePattern, &QPushButton::clicked, this, &TAddressSearch::bbtnDeletePatternClick);
    connect(btnView, &QPushButton::clicked, this, &TAddressSearch::btnViewClick);
    connect(btnClear, &QPushButton::clicked, this, &TAddressSearch::btnClearClick);
    connect(btnChangeView, &QPushButton::clicked, this, &TAddressSearch::btnChangeViewClick);
    connect(btnCancel, &QPushButton::clicked, this, &TAddressSearch::reject);
    connect(lvCondition, &QTreeWidget::itemSelectionChanged, this, &TAddressSearch::UpdateButtons);
    // A click that leaves the selection as it was sends no itemSelectionChanged, so clicks refresh
    // the buttons too.
    connect(lvCondition, &QTreeWidget::itemClicked, this, [this] { UpdateButtons(); });
    connect(lvCondition, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { lvConditionDblClick(lvCondition->indexOfTopLevelItem(item)); });
    // One connection serves both radio buttons: checking rbOr unchecks rbAnd, which toggles as
    // well, and both states are settled by the time PaintChecks reads them.
    connect(rbAnd, &QRadioButton::toggled, this, &TAddressSearch::PaintChecks);
    connect(chkNotCondition, &QCheckBox::toggled, this, &TAddressSearch::PaintChecks);
}

void TAddressSearch::PaintChecks() {
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{rbAnd, rbOr, chkNotCondition})
        ShowCaptionChecked(*b, b->isChecked());
}

// The item editor and the bottom buttons stay in both views; only the pattern and condition panels
// come and go. Their visibility and the button caption must be set before adjustSize, and centring
// needs the size that results.
void TAddressSearch::ApplyViewType() {
    const bool advanced = viewType_ == 1;
    pnlPattern->setVisible(advanced);
    pnlCondition->setVisible(advanced);
    setWindowTitle(QString::fromUtf8(advanced ? "絞り込み - 高度な設定" : "絞り込み"));
    // Each view has its own page in the manual.
    setProperty("helpContext", HelpContext());
    btnChangeView->setText(QString::fromUtf8(advanced ? "通常の設定方法に戻す" : "高度な設定方法に切り替える"));
    adjustSize();
    CenterFormOnOwner(this, owner_);
}

void TAddressSearch::btnChangeViewClick() {
    viewType_ = viewType_ == 0 ? 1 : 0;
    ApplyViewType();
    // The item list is on show in both views, so the focus has a visible place to go after either
    // switch.
    cbxItem->setFocus();
}

// ---- the item editor ----

void TAddressSearch::cbxItemChange() {
    const int row = cbxItem->currentIndex();
    // Preparing the editor empties it, so a repeated call for the same row must not get through or
    // it would wipe what has been entered. The index is -1 while the list has no selection.
    if (row < 0 || row == lastRow_) return;
    PrepareEditor(row);
}

void TAddressSearch::PrepareEditor(int row) {
    // The row is remembered because BuildItem and ContentSearchable go by lastRow_, the row the
    // editor was set up for, and not by the drop-down.
    lastRow_ = row;
    // Used without a null check: the row must be one of those listed in cbxItem, each of which has
    // a definition.
    const TAdrsFieldDef* def = AdrsFieldDef(row);
    const int type = def->InputType;
    QWidget* value = nullptr;
    switch (type) {
        case kInputFree:
            if (IsWideRow(row)) {
                // 32767 is QLineEdit's own default. It has to be set again here, or a row without
                // a limit would inherit the shorter one of the row before.
                edtContentTnt->setMaxLength(def->MaxLength > 0 ? def->MaxLength : 32767);
                edtContentTnt->clear();
                value = edtContentTnt;
            } else {
                // Here MaxLength counts CP932 bytes and is enforced by LimitBytes, where 0 means
                // no limit. For the wide rows above, the same field counts characters.
                edtContent->setProperty("byteLimit", def->MaxLength);
                edtContent->clear();
                SetImeMode(edtContent, TakesHiragana(row) ? kImeHiragana : kImeClose);
                value = edtContent;
            }
            break;
        case kInputHistory: {
            cbxContentRW->lineEdit()->setProperty("byteLimit", def->MaxLength);
            cbxContentRW->clear();
            const THistoryData* history = nullptr;
            if (dm_) {
                // The keyword histories are numbered from row 29, so row 31 takes
                // KeywordHistory[2]. Any other row leaves the pointer null and gets an empty list
                // that can still be typed into.
                if (row == 12) history = dm_->DptmntHistory.get();
                else if (row == 13) history = dm_->PostHistory.get();
                else if (row >= 29 && row <= kFieldKeyword8) history = dm_->KeywordHistory[static_cast<std::size_t>(row - 29)].get();
            }
            if (history && history->Items())
                for (const auto& h : *history->Items()) cbxContentRW->addItem(FromCp932(h.Text));
            // Adding the first entry selects it and puts its text into the edit. Both are undone
            // so that the editor starts blank and the latest history is not searched for by
            // mistake.
            cbxContentRW->setCurrentIndex(-1);
            cbxContentRW->setEditText(QString());
            value = cbxContentRW;
            break;
        }
        case kInputList:
            cbxContentRO->clear();
            // BuildItem stores the index of the chosen entry as Value1, and ConditionRowTexts
            // looks it up in the same AdrsFieldList, so the order must be kept as it is.
            for (const auto& entry : AdrsFieldList(row)) cbxContentRO->addItem(FromCp932(entry));
            cbxContentRO->setCurrentIndex(0);
            // Keeps a tick made for an earlier list item from reversing the search for this one.
            chkNotCondition->setChecked(false);
            value = cbxContentRO;
            break;
        case kInputYearMonth:
            // Starts with the widest range: January of the earliest year, which is last in the
            // list, to December of the latest, which is first.
            cbxPubFromYear->setCurrentIndex(cbxPubFromYear->count() - 1);
            cbxPubFromMonth->setCurrentIndex(0);
            cbxPubToYear->setCurrentIndex(0);
            cbxPubToMonth->setCurrentIndex(cbxPubToMonth->count() - 1);
            value = pnlContentPubDate;
            break;
    }
    for (QWidget* w : std::initializer_list<QWidget*>{edtContent, edtContentTnt, cbxContentRW, cbxContentRO,
                                                       pnlContentPubDate})
        w->setVisible(w == value);
    // A date range has neither a way of matching nor an exclusion, so the whole row is blank for
    // it. Text items show the match list, and list items show the exclusion box.
    lblCondition->setVisible(type != kInputYearMonth);
    cbxCondition->setVisible(type == kInputFree || type == kInputHistory);
    chkNotCondition->setVisible(type == kInputList);
}

bool TAddressSearch::ContentSearchable() {
    const int type = InputTypeOf(lastRow_);
    // Lists and dates hold no typed text, and the wide rows are stored as hex of wide characters,
    // so the CP932 check concerns the remaining text rows only.
    if ((type != kInputFree && type != kInputHistory) || IsWideRow(lastRow_)) return true;
    QWidget* field = type == kInputHistory ? static_cast<QWidget*>(cbxContentRW) : edtContent;
    const QString text = type == kInputHistory ? cbxContentRW->currentText() : edtContent->text();
    if (CheckCp932Field(this, text, cbxItem->currentText().toStdString(), false)) return true;
    // On refusal the focus returns to the field at fault so that the user can correct it, and
    // false tells the caller not to go on.
    field->setFocus();
    return false;
}

TNarrowDownItem TAddressSearch::BuildItem() const {
    TNarrowDownItem item;
    const int row = lastRow_;
    const int type = InputTypeOf(row);
    // The item number is the row, so ShowItem can select the same entry of cbxItem again later.
    item.ItemNo = row;
    switch (type) {
        case kInputFree:
        case kInputHistory:
            item.ValueKind = kNarrowText;
            if (type == kInputHistory) {
                item.Text = ToCp932(cbxContentRW->currentText());
            } else if (IsWideRow(row)) {
                item.Text = EncodeWideHex(edtContentTnt->text().toStdU16String());
            } else {
                item.Text = ToCp932(edtContent->text());
            }
            // Must come before the empty test below: a telephone entry of just "-" becomes empty
            // here and is then treated as a search for blank.
            if (DropsHyphens(row)) std::erase(item.Text, '-');  // '-' is never a trail byte
            break;
        case kInputList:
            item.ValueKind = kNarrowList;
            item.Value1 = cbxContentRO->currentIndex();
            break;
        case kInputYearMonth:
            item.ValueKind = kNarrowYearMonth;
            // Year and month form one decimal number, April 2008 being 200804. Such numbers
            // compare in date order and split again with / 100 and % 100.
            item.Value1 = cbxPubFromYear->currentData().toInt() * 100 + cbxPubFromMonth->currentData().toInt();
            item.Value2 = cbxPubToYear->currentData().toInt() * 100 + cbxPubToMonth->currentData().toInt();
            // A range entered backwards is turned round: 200912 to 200804 is stored as 200804 to
            // 200912.
            if (item.Value2 < item.Value1) std::swap(item.Value1, item.Value2);
            break;
    }
    const bool conditionShown = type == kInputFree || type == kInputHistory;
    // An empty text means the field is blank, for which a way of matching has no sense, so it
    // takes the other branch and gets kMatchNone.
    if (!item.Text.empty() && conditionShown) {
        item.Match = cbxCondition->currentIndex();
        item.NotFlag = false;
    } else {
        item.Match = kMatchNone;
        // The box keeps its tick while a text item hides it, so the type is tested too; otherwise
        // a hidden tick would reverse a text search.
        item.NotFlag = type == kInputList && chkNotCondition->isChecked();
    }
    return item;
}

void TAddressSearch::ShowItem(const TNarrowDownItem& item) {
    // Items from a hand-made file may name no row: the editor stays as it is.
    if (!AdrsFieldDef(item.ItemNo)) return;
    // The row has to be switched before the value is set, because preparing the editor empties it.
    // The signal usually does that already, and the call below then returns at once.
    cbxItem->setCurrentIndex(item.ItemNo);
    cbxItemChange();
    const int row = item.ItemNo;
    switch (InputTypeOf(row)) {
        case kInputFree:
            // The reverse of BuildItem's encoding. Hyphens dropped there are not put back, so a
            // telephone number shows as bare digits.
            if (IsWideRow(row)) edtContentTnt->setText(QString::fromStdU16String(DecodeWideHex(item.Text)));
            else edtContent->setText(FromCp932(item.Text));
            break;
        case kInputHistory:
            cbxContentRW->setEditText(FromCp932(item.Text));
            break;
        case kInputList:
            // An index outside the list, possible in a hand-made file, leaves the selection alone.
            if (item.Value1 >= 0 && item.Value1 < cbxContentRO->count()) cbxContentRO->setCurrentIndex(item.Value1);
            break;
        case kInputYearMonth: {
            // A year or month the lists lack leaves that list as the editor prepared it.
            const auto put = [](QComboBox* box, int value) {
                const int i = box->findData(value);
                if (i >= 0) box->setCurrentIndex(i);
            };
            // 200804 splits into 2008 and 4, which are looked up among the item data.
            put(cbxPubFromYear, item.Value1 / 100);
            put(cbxPubFromMonth, item.Value1 % 100);
            put(cbxPubToYear, item.Value2 / 100);
            put(cbxPubToMonth, item.Value2 % 100);
            break;
        }
    }
    // An item without a way of matching, such as a blank search or a list item, shows the first
    // choice, so the drop-down is never left without a selection.
    cbxCondition->setCurrentIndex(item.Match >= 0 && item.Match < cbxCondition->count() ? item.Match : kMatchPrefix);
    // Has to follow cbxItemChange, since preparing a list row clears this box.
    chkNotCondition->setChecked(item.NotFlag);
}

// ---- a condition row's texts ----

TAddressSearch::RowTexts TAddressSearch::ConditionRowTexts(const TNarrowDownItem& item) const {
    RowTexts t;
    // Taken from the drop-down, so keyword rows show the user's names for them. An item number
    // outside the list leaves the caption empty.
    if (item.ItemNo >= 0 && item.ItemNo < cbxItem->count()) t.caption = cbxItem->itemText(item.ItemNo);
    switch (item.ValueKind) {
        case kNarrowText:
            // A blank search would otherwise look like a row whose value is missing.
            if (item.Text.empty()) t.value = QString::fromUtf8("＜空白＞");
            else if (IsWideRow(item.ItemNo)) t.value = QString::fromStdU16String(DecodeWideHex(item.Text));
            else t.value = FromCp932(item.Text);
            break;
        case kNarrowList: {
            const auto& list = AdrsFieldList(item.ItemNo);
            if (item.Value1 >= 0 && static_cast<std::size_t>(item.Value1) < list.size())
                t.value = FromCp932(list[static_cast<std::size_t>(item.Value1)]);
            break;
        }
        case kNarrowYearMonth:
            // 200804 and 200912 give "2008年04月～2009年12月".
            t.value = QString::asprintf("%.4d年%.2d月～%.4d年%.2d月", item.Value1 / 100, item.Value1 % 100,
                                        item.Value2 / 100, item.Value2 % 100);
            break;
    }
    // A match index beyond the known names leaves the column empty. The exclusion is shown only
    // for items that have no way of matching.
    if (item.Match >= 0) {
        if (item.Match < cbxCondition->count()) t.condition = cbxCondition->itemText(item.Match);
    } else if (item.NotFlag) {
        t.condition = QString::fromUtf8("以外");
    }
    return t;
}

// ---- keys ----

bool TAddressSearch::eventFilter(QObject* watched, QEvent* event) {
    if (!IsEnterKey(event)) return QDialog::eventFilter(watched, event);
    // An editable drop-down's keys arrive at its edit.
    QObject* control = watched;
    // A plain edit such as edtContent has no combo box as parent and stays the control itself.
    if (auto* edit = qobject_cast<QLineEdit*>(watched))
        if (auto* combo = qobject_cast<QComboBox*>(edit->parent())) control = combo;

    if (control == cbxPattern) {
        cbxItem->setFocus();
    } else if (control == lvCondition) {
        (rbAnd->isChecked() ? rbAnd : rbOr)->setFocus();
    } else if (control == rbAnd || control == rbOr) {
        btnView->setFocus();
    } else if (control == cbxCondition || control == chkNotCondition) {
        // The normal view has no condition list to go on to, so Enter leads straight to the search
        // button.
        if (viewType_ == 1) focusNextChild();
        else btnView->setFocus();
    } else if (control == cbxItem || control == edtContent || control == edtContentTnt || control == cbxContentRW ||
               control == cbxContentRO || control == cbxPubFromYear || control == cbxPubFromMonth ||
               control == cbxPubToYear || control == cbxPubToMonth) {
        // Follows the tab order, which in Qt is the order of creation unless set otherwise, and
        // passes over hidden controls. From cbxItem it therefore reaches whichever editor is
        // showing; creating the controls in another order would change the path.
        focusNextChild();
    } else {
        return QDialog::eventFilter(watched, event);
    }
    // The key is used up, so the control and the dialog do not act on it as well.
    return true;
}

}  // namespace qv
