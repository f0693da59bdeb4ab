/*
 * Sets the barcode and the additional items printed with it, for a given kind of paper and data
 * source. AdditionEntries works out which entries may be listed, and SetDataSource puts them into
 * each item's combo box. An item is either a listed entry, known by its code, or typed text, and
 * typed_ decides which of the two GetItemKind and GetItemText report. Callers set the paper kind
 * before the data source, and the items after both, because filling the lists depends on the kind
 * and discards earlier choices.
 */
#include "printdialogs/core/AddInfo.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "app/shared/AppSubForm.h"
#include "app/shared/WorkArea.h"
#include "printdialogs/core/LayoutDlgParts.h"
#include "app/shared/OkCancelRow.h"
#include "printdialogs/core/PrtEdits.h"
#include "platform/QtText.h"
#include "app/settings/Settings.h"
#include "platform/text/SjisLiteral.h"
#include "app/shared/FormNames.h"

namespace qv {

namespace {

using ::qv::forms::U;

// Used by the check box accessors only: an item number out of range falls on the nearest item, so
// -1 means the first. The kind and text methods ignore such numbers instead.
int Item(int item) { return std::clamp(item, 0, TAdditionInfoDialog::kItemCount - 1); }

// Listed entries that do not depend on the keyword names: text, code, for which papers (label
// only) or which data source.
struct FixedEntry {
    const char* text;
    // Kept as the combo box data and handed out by GetItemKind. No entry may use 0, which means
    // that no listed entry is chosen.
    int code;
    int labelOnly;   // 1: only on label sheets
    int source;      // 0: any source, else the source that has it
};
constexpr FixedEntry kFixedEntries[] = {
    {"逆順電話番号", 1, 1, 0}, {"日付 (yyyymmdd)", 2, 1, 0}, {"TEL", 3, 0, 1},     {"FAX", 4, 0, 1},
    {"携帯1", 5, 0, 1},        {"携帯2", 6, 0, 1},            {"URL", 7, 0, 1},     {"E-Mail1", 9, 0, 1},
    {"E-Mail2", 10, 0, 1},
};
// The eight keywords take codes 11 to 18 and the four contacts 19 to 22, so the ranges meet
// neither each other nor the fixed entries, which end at 10.
constexpr int kFirstKeywordCode = 11;
constexpr int kFirstContactCode = 19;

}  // namespace

// Builds the list in display order: fixed entries, then those of the data source. Paper kind 2
// with source 1 gives all 9 fixed entries and 8 keywords, 17 in all; kind 3 with source 2 gives
// just the 4 contacts.
std::vector<TAdditionEntry> AdditionEntries(std::uint8_t paperKind, std::uint8_t dataSource,
                                            const std::array<std::string, 8>& keywordNames) {
    std::vector<TAdditionEntry> out;
    for (const FixedEntry& e : kFixedEntries) {
        if (e.labelOnly && paperKind != 2) continue;
        if (e.source && e.source != dataSource) continue;
        out.push_back({text::Sjis(e.text), e.code});
    }
    if (dataSource == 1)
        for (int i = 0; i < 8; ++i) out.push_back({keywordNames[std::size_t(i)], kFirstKeywordCode + i});
    // 0xFF11 is the full-width digit 1, so the contacts are numbered with full-width 1 to 4, and
    // the first has code 19.
    if (dataSource == 2)
        for (int i = 0; i < 4; ++i)
            out.push_back({text::Sjis("連絡先") + ToCp932(QString(QChar(0xFF11 + i))), kFirstContactCode + i});
    return out;
}

TAdditionInfoDialog::TAdditionInfoDialog(QWidget* owner) : QDialog(owner) {
    setObjectName("AdditionInfoDialog");
    setWindowTitle(U("追加情報の設定"));
    FixDialogBorder(*this);

    gbxBarcode_ = new QGroupBox(this);
    gbxBarcode_->setObjectName("gbxBarcode");
    ckbBarcode_ = new QCheckBox(U("バーコード："), this);
    ckbBarcode_->setObjectName("ckbBarcode");
    ShowCheckedInBlue(ckbBarcode_);
    lblBarcodeSize_ = new QLabel(U("サイズ（ポイント）："), gbxBarcode_);
    lblBarcodeSize_->setObjectName("lblBarcodeSize");
    cbxBarcodeSize_ = new QComboBox(gbxBarcode_);
    cbxBarcodeSize_->setObjectName("cbxBarcodeSize");
    // The index, not the point size, is what the size methods exchange: 0 is 8 points and 3 is 11.
    for (const char* size : {"8", "9", "10", "11"}) cbxBarcodeSize_->addItem(QString::fromLatin1(size));
    lblBarcodeSize_->setBuddy(cbxBarcodeSize_);
    auto* bh = new QHBoxLayout(gbxBarcode_);
    bh->addWidget(lblBarcodeSize_);
    bh->addWidget(cbxBarcodeSize_);
    bh->addStretch();
    connect(ckbBarcode_, &QCheckBox::toggled, this, [this] { BarcodeClicked(); });
    // A choice above the limit is set back to it. That fires this signal once more, now with an
    // index equal to the limit, and ends there.
    connect(cbxBarcodeSize_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index > maxBarcodeSize_) cbxBarcodeSize_->setCurrentIndex(maxBarcodeSize_);
    });

    gbxItems_ = new QGroupBox(U("追加情報："), this);
    gbxItems_->setObjectName("gbxItems");
    auto* ig = new QGridLayout(gbxItems_);
    for (int i = 0; i < kItemCount; ++i) {
        auto* check = new QCheckBox(U("項目") + QString::number(i + 1) + U("："), gbxItems_);
        check->setObjectName(QStringLiteral("ckbItem%1").arg(i + 1));
        ShowCheckedInBlue(check);
        auto* list = new QComboBox(gbxItems_);
        list->setObjectName(QStringLiteral("cbxItem%1").arg(i + 1));
        list->setEditable(true);
        list->setInsertPolicy(QComboBox::NoInsert);
        // Without a completer, typed text is not extended to a listed entry that begins the same
        // way.
        list->setCompleter(nullptr);
        list->lineEdit()->setMaxLength(kItemChars);
        list->setInputMethodHints(Qt::ImhPreferLatin);
        list->setMinimumWidth(220);
        LimitDropDown(*list, 15);
        ckbItems_[std::size_t(i)] = check;
        cbxItems_[std::size_t(i)] = list;
        ig->addWidget(check, i, 0);
        ig->addWidget(list, i, 1);
        connect(check, &QCheckBox::toggled, this, [this, i] { ItemClicked(i); });
        // textEdited and activated report only what the user does. Code that sets an item
        // therefore has to set typed_ itself, as SetItemKind and SetItemText do. The flag is
        // needed because typing over a listed entry does not change the combo box's current index.
        connect(list->lineEdit(), &QLineEdit::textEdited, this, [this, i] { typed_[std::size_t(i)] = true; });
        connect(list, &QComboBox::activated, this, [this, i] { typed_[std::size_t(i)] = false; });
        // Checked only after the connection is made and both arrays hold their widgets, since
        // ItemClicked runs at once and reads them.
        check->setChecked(true);
    }
    ckbBarcode_->setChecked(true);

    auto buttons = MakeOkCancelRow(this);
    buttons.ok->setDefault(true);
    connect(buttons.ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(buttons.cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* v = new QVBoxLayout(this);
    v->addWidget(ckbBarcode_);
    v->addWidget(gbxBarcode_);
    v->addWidget(gbxItems_);
    auto* line = new QFrame(this);
    line->setObjectName("bvlBorder");
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    v->addWidget(line);
    v->addLayout(buttons.row);

    (new TEnterMovesOn(this))->WatchChildren(this);
    if (owner) CenterFormOnOwner(this, owner);
}

// Kinds 0 and 1 have only the barcode, 2 and 3 keep the items as well. A kind above 3 is stored
// but changes nothing in the window.
void TAdditionInfoDialog::SetPaperKind(std::uint8_t kind) {
    paperKind_ = kind;
    if (kind > 3) return;
    if (kind < 2) ReduceToBarcode();
    SetHelpContext(this, kHelpContext);
}

// The items are only hidden: their check boxes keep their state, and GetItemChecked goes on
// reporting it.
void TAdditionInfoDialog::ReduceToBarcode() {
    setWindowTitle(U("バーコードの設定"));
    gbxItems_->hide();
    adjustSize();
}

void TAdditionInfoDialog::SetDataSource(std::uint8_t source) {
    dataSource_ = source;
    const auto entries = AdditionEntries(paperKind_, source, G().gKeywordNames);
    for (int i = 0; i < kItemCount; ++i) {
        QComboBox* list = cbxItems_[std::size_t(i)];
        list->clear();
        for (const TAdditionEntry& e : entries) list->addItem(FromCp932(e.text), e.code);
        // Adding the first entry to an empty combo box selects it, so the selection is removed to
        // let the item start blank.
        list->setCurrentIndex(-1);
        typed_[std::size_t(i)] = false;
    }
}

bool TAdditionInfoDialog::GetItemChecked(int item) const { return ckbItems_[std::size_t(Item(item))]->isChecked(); }
void TAdditionInfoDialog::SetItemChecked(int item, bool on) { ckbItems_[std::size_t(Item(item))]->setChecked(on); }

// Gives 0 for typed text, for no choice and for an item out of range. Typed text counts as such
// even if its wording equals a listed entry.
int TAdditionInfoDialog::GetItemKind(int item) const {
    if (item < 0 || item >= kItemCount || typed_[std::size_t(item)]) return 0;
    const QComboBox* list = cbxItems_[std::size_t(item)];
    return list->currentIndex() >= 0 ? list->currentData().toInt() : 0;
}

void TAdditionInfoDialog::SetItemKind(int item, int code) {
    if (item < 0 || item >= kItemCount) return;
    QComboBox* list = cbxItems_[std::size_t(item)];
    // A code that is not in the list gives index -1, which leaves the item blank.
    list->setCurrentIndex(list->findData(code));
    typed_[std::size_t(item)] = false;
}

std::string TAdditionInfoDialog::GetItemText(int item) const {
    // A listed entry gives no text, so a caller gets either a kind or a text for an item, never
    // both.
    if (item < 0 || item >= kItemCount || GetItemKind(item) != 0) return {};
    return ToCp932(TrimBlanks(cbxItems_[std::size_t(item)]->currentText()));
}

void TAdditionInfoDialog::SetItemText(int item, const std::string& text) {
    if (item < 0 || item >= kItemCount) return;
    QComboBox* list = cbxItems_[std::size_t(item)];
    // The selection goes first, because removing it also clears the edit field and would wipe out
    // text set before it.
    list->setCurrentIndex(-1);
    list->setEditText(FromCp932(text));
    typed_[std::size_t(item)] = true;
}

bool TAdditionInfoDialog::GetBarcode() const { return ckbBarcode_->isChecked(); }
void TAdditionInfoDialog::SetBarcode(bool on) { ckbBarcode_->setChecked(on); }

// After DisableBarcode the list is empty and its index is -1, which is reported as 0.
int TAdditionInfoDialog::GetBarcodeSize() const { return std::max(0, cbxBarcodeSize_->currentIndex()); }

void TAdditionInfoDialog::SetBarcodeSize(std::uint8_t size) {
    if (cbxBarcodeSize_->count() == 0) return;
    // The smallest of the three wins: size 3 with a limit of 2 selects index 2, which is 10
    // points.
    cbxBarcodeSize_->setCurrentIndex(std::min<int>({size, maxBarcodeSize_, cbxBarcodeSize_->count() - 1}));
}

// Works in one direction only; false does not enable the barcode again. The emptied size list
// makes SetBarcodeSize return without effect.
void TAdditionInfoDialog::DisableBarcode(bool disable) {
    if (!disable) return;
    ckbBarcode_->setChecked(false);
    ckbBarcode_->setEnabled(false);
    cbxBarcodeSize_->clear();
}

void TAdditionInfoDialog::SetMaxBarcodeSize(std::uint8_t size) {
    if (size == maxBarcodeSize_) return;
    maxBarcodeSize_ = size;
    // The selection is lowered before the entries above the limit are removed, so the current
    // entry is not among those taken out. A limit of 1 leaves 8 and 9 points. Raising the limit
    // later does not bring entries back.
    if (cbxBarcodeSize_->currentIndex() > size) cbxBarcodeSize_->setCurrentIndex(size);
    while (cbxBarcodeSize_->count() > size + 1) cbxBarcodeSize_->removeItem(cbxBarcodeSize_->count() - 1);
}

void TAdditionInfoDialog::BarcodeClicked() {
    const bool on = ckbBarcode_->isChecked();
    SetEnabled({lblBarcodeSize_, cbxBarcodeSize_}, on);
}

void TAdditionInfoDialog::ItemClicked(int item) {
    // Only the enabled state changes, so an item switched off and on again still has its entry or
    // text.
    cbxItems_[std::size_t(item)]->setEnabled(ckbItems_[std::size_t(item)]->isChecked());
}

}  // namespace qv
