/*
 * Builds the detail dialog for fonts and placing: one tab picks the items shown, one the text
 * sizes and company ratios, one the alignment and spacing. The controls themselves hold the values
 * being edited. SetLayoutDetail spreads a TDataFormSetting over the font and placing tabs and
 * GetLayoutDetail collects it again, while the item boxes go through their own getter and setter
 * pairs. manualLayout_ and sides_ together decide which item boxes can be used, and ApplyAuto puts
 * that decision into effect. Paper kind and design mode switch off further controls. The open tab
 * is kept in the settings file between uses.
 */
#include "printdialogs/LytDtl.h"

#include <algorithm>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/shared/AppSubForm.h"
#include "printdialogs/ExTrackBar.h"
#include "platform/IniFile.h"
#include "printdialogs/core/LayoutDlgParts.h"
#include "app/shared/OkCancelRow.h"
#include "printdialogs/core/PrtEdits.h"
#include "app/settings/Settings.h"
#include "app/shared/FormNames.h"

namespace qv {

namespace {

using ::qv::forms::U;

// Returns the widget with its own type, so a control can be created, named and stored in one
// expression.
template <class W>
W* Named(W* w, const QString& name) {
    w->setObjectName(name);
    return w;
}

// The check box belongs to parent but is in no layout yet; the caller places it.
QCheckBox* Check(QWidget* parent, const QString& name, const QString& caption) {
    auto* c = Named(new QCheckBox(caption, parent), name);
    ShowCheckedInBlue(c);
    return c;
}

// Each set gets its own QButtonGroup. Qt makes radio buttons with the same parent exclude one
// another, so without the groups the addressee and sender alignments, which share one box, would
// allow a single choice between them. The group is a child of parent and is deleted with it.
std::vector<QRadioButton*> Radios(QWidget* parent, const QString& prefix, std::initializer_list<const char*> captions) {
    auto* group = new QButtonGroup(parent);
    std::vector<QRadioButton*> out;
    for (const char* caption : captions) {
        // out.size() is read before the push, so the name's number, the group id and the place in
        // the returned vector agree: the third alignment button is rbNameAlign2 with id 2.
        auto* r = Named(new QRadioButton(U(caption), parent), prefix + QString::number(out.size()));
        group->addButton(r, static_cast<int>(out.size()));
        ShowCheckedInBlue(r);
        out.push_back(r);
    }
    return out;
}

// The item boxes' names after their prefix, and their captions, in the record's order of items.
constexpr const char* kItemNames[8] = {"Pos", "Address1", "Address2", "Address3", "Name", "Corp", "Dptmnt", "Post"};
// A position here, in kItemNames and in the constants below must mean the same item. Address2 and
// Address3 have no constant because they are reached as kItemAddress1 plus a line number.
constexpr const char* kItemCaptions[8] = {"郵便番号", "住所１", "住所２", "住所３", "名前", "会社名", "部署", "役職"};
// Named apart from the dialog's own size indexes, which would win inside its members.
enum { kItemPos, kItemAddress1, kItemName = 4, kItemCorp, kItemDptmnt, kItemPost };

int Line(int line) { return std::clamp(line, 0, 2); }

}  // namespace

// The order of the tabs is fixed by other code: the saved page number, the help choice in
// PageChanged and the focus table in showEvent all count them as 0 items, 1 fonts, 2 placing.
TLayoutDetailDialog::TLayoutDetailDialog(QWidget* owner) : QDialog(owner) {
    setObjectName("LayoutDetailDialog");
    setWindowTitle(U("フォント・配置の詳細設定"));
    FixDialogBorder(*this);

    pgcDetail_ = Named(new QTabWidget(this), "pgcDetail");
    pgcDetail_->addTab(BuildItemsPage(), U("自動レイアウト"));
    pgcDetail_->addTab(BuildFontPage(), U("フォント"));
    pgcDetail_->addTab(BuildPlacingPage(), U("配置"));

    auto buttons = MakeOkCancelRow(this);
    buttons.ok->setDefault(true);
    connect(buttons.ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(buttons.cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* v = new QVBoxLayout(this);
    v->addWidget(pgcDetail_);
    v->addLayout(buttons.row);

    // Must follow the building of the pages, since it touches the item boxes of the first and the
    // ratio lists of the second.
    ApplyAuto(true);
    const int page = IniFile(SettingsFilePath()).ReadInteger(kSection, kPageKey, 0);
    // The number comes from a file and may be out of range, for instance after a tab was removed;
    // the first page is shown then.
    pgcDetail_->setCurrentIndex(page >= 0 && page < kPageCount ? page : 0);
    // Called by hand because the signal is connected only afterwards, and because setCurrentIndex
    // emits nothing when the page is already the current one.
    PageChanged(pgcDetail_->currentIndex());
    connect(pgcDetail_, &QTabWidget::currentChanged, this, &TLayoutDetailDialog::PageChanged);

    (new TEnterMovesOn(this))->WatchChildren(this);
}

// Both sides' boxes share one grid of four columns: row 0 the addressee label, rows 1 and 2 its
// items, row 3 the sender label, rows 4 and 5 its items, row 6 the sender's contacts. The page has
// no parent here; the tab widget takes it over in addTab.
QWidget* TLayoutDetailDialog::BuildItemsPage() {
    auto* page = Named(new QWidget, "tsAutoLayout");
    ckbAuto_ = Check(page, "ckbAuto", U("表示情報のレイアウトを自動でおこなう"));
    // clicked is emitted for the user's clicks but not for setChecked, so code that sets the box
    // has to call ApplyAuto itself, as SetManualLayout does.
    connect(ckbAuto_, &QCheckBox::clicked, this, [this](bool on) { ApplyAuto(on); });

    auto* group = Named(new QGroupBox(U("表示情報："), page), "gbxItems");
    lblItemsAddressee_ = Named(new QLabel(U("宛先："), group), "lblItemsAddressee");
    lblItemsSender_ = Named(new QLabel(U("差出人："), group), "lblItemsSender");
    auto* g = new QGridLayout(group);
    g->addWidget(lblItemsAddressee_, 0, 0, 1, 4);
    g->addWidget(lblItemsSender_, 3, 0, 1, 4);
    for (int i = 0; i < 8; ++i) {
        items_[std::size_t(i)] = Check(group, U("ckb") + kItemNames[i], U(kItemCaptions[i]));
        senderItems_[std::size_t(i)] = Check(group, U("ckbS_") + kItemNames[i], U(kItemCaptions[i]));
        // For i = 5, the company, this gives row 1 + 1 = 2 and column 1; the sender's box lands
        // three rows lower, in row 5.
        g->addWidget(items_[std::size_t(i)], 1 + i / 4, i % 4);
        g->addWidget(senderItems_[std::size_t(i)], 4 + i / 4, i % 4);
    }
    for (int i = 0; i < 4; ++i) {
        // Names and captions count from 1 while the array counts from 0. 0xFF11 is the full-width
        // digit one, so i = 3 gives the full-width four.
        additions_[std::size_t(i)] =
            Check(group, U("ckbAddition") + QString::number(i + 1), U("連絡先") + QChar(0xFF11 + i));
        g->addWidget(additions_[std::size_t(i)], 6, i);
    }

    auto* v = new QVBoxLayout(page);
    v->addWidget(ckbAuto_);
    v->addWidget(group);
    v->addStretch();
    return page;
}

// Creates the four widgets of one size setting without placing them; BuildFontPage puts them in
// its grid. The slider has five steps, 1 to 5.
TLayoutDetailDialog::SizeRow TLayoutDetailDialog::MakeSizeRow(QWidget* parent, const char* caption, const char* name) {
    SizeRow r;
    r.caption = new QLabel(U(caption), parent);
    r.small = new QLabel(U("小"), parent);
    r.large = new QLabel(U("大"), parent);
    r.slider = Named(new TExTrackBar(parent), QString::fromLatin1(name));
    r.slider->setRange(1, 5);
    r.slider->setMinimumWidth(140);
    r.caption->setBuddy(r.slider);
    // The slider pointer is captured by value because r is a local that is gone when the signal
    // arrives.
    connect(r.slider, &TExTrackBar::channelClicked, this,
            [this, s = r.slider](QPoint at, Qt::KeyboardModifiers) { SliderClicked(s, at.x()); });
    return r;
}

QWidget* TLayoutDetailDialog::BuildFontPage() {
    auto* page = Named(new QWidget, "tsFont");
    auto* sizeBox = Named(new QGroupBox(U("文字の最大サイズ："), page), "gbxMaxSize");
    lblSizeAddressee_ = Named(new QLabel(U("宛先："), sizeBox), "lblSizeAddressee");
    lblSizeSender_ = Named(new QLabel(U("差出人："), sizeBox), "lblSizeSender");
    sizes_[kName] = MakeSizeRow(sizeBox, "名前：", "tbrName");
    sizes_[kAddress] = MakeSizeRow(sizeBox, "住所：", "tbrAddress");
    sizes_[kAddition] = MakeSizeRow(sizeBox, "追加情報：", "tbrAddition");
    sizes_[kSendName] = MakeSizeRow(sizeBox, "名前：", "tbrSendName");
    sizes_[kSendAddress] = MakeSizeRow(sizeBox, "住所：", "tbrSendAddress");
    sizes_[kSendAddition] = MakeSizeRow(sizeBox, "連絡先：", "tbrSendAddition");
    auto* g = new QGridLayout(sizeBox);
    g->addWidget(lblSizeAddressee_, 0, 0);
    g->addWidget(lblSizeSender_, 0, 5);
    // Indexes 0 to 2 fill the left half and 3 to 5 the right, so the addressee's sizes must come
    // before the sender's. Index 4 goes to row 1 + 1 = 2, starting at column 5.
    for (int i = 0; i < 6; ++i) {
        const SizeRow& r = sizes_[std::size_t(i)];
        const int row = 1 + i % 3, col = i < 3 ? 0 : 5;
        g->addWidget(r.caption, row, col);
        g->addWidget(r.small, row, col + 1);
        g->addWidget(r.slider, row, col + 2);
        g->addWidget(r.large, row, col + 3);
    }
    // Column 4 holds no widget; it is the gap between the addressee and sender halves.
    g->setColumnMinimumWidth(4, 16);

    auto* ratioBox = Named(new QGroupBox(U("会社情報の文字サイズの比率："), page), "gbxRatio");
    auto* h = new QHBoxLayout(ratioBox);
    lblRatioName_ = Named(new QLabel(U("名前"), ratioBox), "lblRatioName");
    lblNameRatio_ = Named(new QLabel(QStringLiteral("10"), ratioBox), "lblNameRatio");
    h->addWidget(lblRatioName_);
    h->addWidget(lblNameRatio_);
    const char* const captions[3] = {"： 会社", "： 部署", "： 役職"};
    const char* const names[3] = {"cbxCorpRatio", "cbxDptmntRatio", "cbxPostRatio"};
    for (int i = 0; i < 3; ++i) {
        auto* label = new QLabel(U(captions[i]), ratioBox);
        auto* list = Named(new QComboBox(ratioBox), QString::fromLatin1(names[i]));
        // Entries are added in the order of kRatios, so the current index of a list is an index
        // into kRatios. That index, not the ratio shown, is what the record stores.
        for (int ratio : kRatios) list->addItem(QString::number(ratio));
        label->setBuddy(list);
        lblRatios_[std::size_t(i)] = label;
        ratios_[std::size_t(i)] = list;
        h->addSpacing(8);
        h->addWidget(label);
        h->addWidget(list);
    }
    h->addStretch();

    auto* v = new QVBoxLayout(page);
    v->addWidget(sizeBox);
    v->addWidget(ratioBox);
    v->addStretch();
    return page;
}

QWidget* TLayoutDetailDialog::BuildPlacingPage() {
    auto* page = Named(new QWidget, "tsPlacing");
    auto* alignBox = Named(new QGroupBox(U("名前の文字揃え："), page), "gbxNameAlign");
    lblAlign_ = Named(new QLabel(U("宛先："), alignBox), "lblNameAlign");
    lblSendAlign_ = Named(new QLabel(U("差出人："), alignBox), "lblSendNameAlign");
    // The order of the captions is the meaning of the stored value: the button's position is what
    // NameAlign holds. Reordering them would change how existing records are read. The same goes
    // for the sender's set.
    align_ = Radios(alignBox, "rbNameAlign", {"均等", "左・上寄せ", "右・下寄せ", "中央寄せ"});
    sendAlign_ = Radios(alignBox, "rbSendNameAlign", {"均等", "左・上寄せ", "右・下寄せ", "中央寄せ"});
    auto* ag = new QGridLayout(alignBox);
    ag->addWidget(lblAlign_, 0, 0);
    ag->addWidget(lblSendAlign_, 1, 0);
    for (int i = 0; i < 4; ++i) {
        ag->addWidget(align_[std::size_t(i)], 0, i + 1);
        ag->addWidget(sendAlign_[std::size_t(i)], 1, i + 1);
    }

    auto* jointBox = Named(new QGroupBox(U("差出人の連名："), page), "gbxJoint");
    // Position 0 stands for a JointFamily of zero and position 1 for any other value.
    joint_ = Radios(jointBox, "rbJointFamily", {"横に並べる", "まとめて表示する"});
    auto* jh = new QHBoxLayout(jointBox);
    for (QWidget* w : joint_) jh->addWidget(w);
    jh->addStretch();

    auto* corpBox = Named(new QGroupBox(U("会社情報："), page), "gbxCorpBreak");
    ckbCorpBreak_ = Check(corpBox, "ckbCorpBreak", U("長い会社情報を空白で改行する"));
    (new QVBoxLayout(corpBox))->addWidget(ckbCorpBreak_);

    auto* spaceBox = Named(new QGroupBox(U("名前の文字間："), page), "gbxCharSpace");
    ckbCharSpace_ = Check(spaceBox, "ckbCharSpace", U("枠にあわせて文字間を広げる"));
    (new QVBoxLayout(spaceBox))->addWidget(ckbCharSpace_);

    auto* v = new QVBoxLayout(page);
    for (QWidget* w : {static_cast<QWidget*>(alignBox), static_cast<QWidget*>(jointBox), static_cast<QWidget*>(corpBox),
                       static_cast<QWidget*>(spaceBox)})
        v->addWidget(w);
    v->addStretch();
    return page;
}

void TLayoutDetailDialog::EnableRow(const SizeRow& row, bool enabled) {
    SetEnabled({row.caption, row.small, row.slider, row.large}, enabled);
}

// Automatic layout greys all the item boxes. In manual layout sides_ 1 leaves the addressee's
// boxes usable and greys the sender's and the contacts, 2 does the reverse, and other values leave
// both usable. Greying does not clear a check mark, so the choices are still there when automatic
// is switched off again.
void TLayoutDetailDialog::ApplyAuto(bool automatic) {
    manualLayout_ = automatic ? 0 : 1;
    for (QCheckBox* c : items_) c->setEnabled(!automatic && sides_ != 2);
    for (QCheckBox* c : senderItems_) c->setEnabled(!automatic && sides_ != 1);
    for (QCheckBox* c : additions_) c->setEnabled(!automatic && sides_ != 1);
    // The ratios only apply to the frames that automatic layout sizes.
    SetEnabled({lblNameRatio_, lblRatioName_}, automatic);
    for (QLabel* l : lblRatios_) l->setEnabled(automatic);
    for (QComboBox* c : ratios_) c->setEnabled(automatic);
}

// Kinds 2 and 3 lose the sender's sizes and name alignment; other kinds lose the addressee's
// addition size instead. This only disables, so a later call with another kind does not bring
// controls back: set it once on a new dialog.
void TLayoutDetailDialog::SetPaperKind(std::uint8_t kind) {
    paperKind_ = kind;
    if (kind != 2 && kind != 3) {
        SetEnabled({sizes_[kAddition].caption, sizes_[kAddition].slider}, false);
        return;
    }
    SetEnabled({lblItemsSender_, lblSizeSender_, lblSendAlign_}, false);
    for (int i : {kSendName, kSendAddress, kSendAddition}) EnableRow(sizes_[std::size_t(i)], false);
    for (QWidget* w : sendAlign_) w->setEnabled(false);
}

void TLayoutDetailDialog::SetManualLayout(std::uint8_t manual) {
    ckbAuto_->setChecked(manual == 0);
    ApplyAuto(manual == 0);
    // ApplyAuto has just reduced the value to 0 or 1; the caller's own value is put back after it,
    // so this line must stay last.
    manualLayout_ = manual;
}

// With automatic layout the boxes are off whatever the side, so the value is only stored, and
// ApplyAuto uses it when the user switches to manual.
void TLayoutDetailDialog::SetSides(std::uint8_t sides) {
    sides_ = sides;
    if (manualLayout_ != 0) ApplyAuto(false);
}

// Design mode takes the addressee's name and address sizes and name alignment out of the user's
// hands. Like SetPaperKind it only disables, and passing false does not undo an earlier true.
void TLayoutDetailDialog::SetDesignMode(bool design) {
    if (!design) return;
    lblSizeAddressee_->setEnabled(false);
    for (int i : {kName, kAddress}) EnableRow(sizes_[std::size_t(i)], false);
    lblAlign_->setEnabled(false);
    for (QWidget* w : align_) w->setEnabled(false);
}

void TLayoutDetailDialog::SetLayoutDetail(const TDataFormSetting& d) {
    // Listed in the order of the size indexes kName to kSendAddition, because the loop below
    // matches them to sizes_ by position.
    const std::int32_t steps[6] = {d.NameSize(), d.AddressSize(), d.AdditionSize(),
                                   d.SendNameSize(), d.SendAddressSize(), d.SendAdditionSize()};
    for (int i = 0; i < 6; ++i) sizes_[std::size_t(i)].slider->setValue(steps[i]);
    const std::int32_t ratios[3] = {d.CorpRatio(), d.DptmntRatio(), d.PostRatio()};
    for (int i = 0; i < 3; ++i) {
        const bool listed = ratios[i] >= 0 && ratios[i] < static_cast<int>(kRatios.size());
        // An index outside kRatios selects nothing, leaving the list blank, instead of showing a
        // ratio the record does not have.
        ratios_[std::size_t(i)]->setCurrentIndex(listed ? ratios[i] : -1);
    }
    ckbCharSpace_->setChecked(d.CharSpace() != 0);
    CheckAt(align_, d.NameAlign());
    CheckAt(sendAlign_, d.SendNameAlign());
    joint_[d.JointFamily() != 0 ? 1 : 0]->setChecked(true);
    ckbCorpBreak_->setChecked(d.CorpBreak() != 0);
}

// Writes just the fields edited on the font and placing tabs and leaves the rest of d as it was,
// so the caller can pass the record it loaded. Greyed controls are read as well and give back the
// value they were loaded with.
void TLayoutDetailDialog::GetLayoutDetail(TDataFormSetting& d) const {
    d.SetNameSize(sizes_[kName].slider->value());
    d.SetAddressSize(sizes_[kAddress].slider->value());
    d.SetAdditionSize(sizes_[kAddition].slider->value());
    d.SetSendNameSize(sizes_[kSendName].slider->value());
    d.SetSendAddressSize(sizes_[kSendAddress].slider->value());
    d.SetSendAdditionSize(sizes_[kSendAddition].slider->value());
    // A ratio that the list does not hold (a damaged record) is never handed out as an index: the
    // editors look it up in the six-entry list.
    auto ratio = [this](int i) {
        const int at = ratios_[std::size_t(i)]->currentIndex();
        // A list left blank by SetLayoutDetail reports -1 and gets its default here; once the user
        // picks an entry, that index is used.
        return at >= 0 ? at : kDefaultRatios[std::size_t(i)];
    };
    d.SetCorpRatio(ratio(0));
    d.SetDptmntRatio(ratio(1));
    d.SetPostRatio(ratio(2));
    d.SetCharSpace(ckbCharSpace_->isChecked());
    d.SetNameAlign(static_cast<std::uint8_t>(CheckedIndex(align_, 3)));
    d.SetSendNameAlign(static_cast<std::uint8_t>(CheckedIndex(sendAlign_, 3)));
    d.SetJointFamily(joint_[1]->isChecked());
    d.SetCorpBreak(ckbCorpBreak_->isChecked());
}

// These pairs read and write the check marks alone, whether or not the box is enabled, so with
// automatic layout they still report the manual choice.
bool TLayoutDetailDialog::GetPosVisible() const { return items_[kItemPos]->isChecked(); }
void TLayoutDetailDialog::SetPosVisible(bool on) { items_[kItemPos]->setChecked(on); }
bool TLayoutDetailDialog::GetAddressVisible(int line) const { return items_[std::size_t(kItemAddress1 + Line(line))]->isChecked(); }
void TLayoutDetailDialog::SetAddressVisible(int line, bool on) { items_[std::size_t(kItemAddress1 + Line(line))]->setChecked(on); }
bool TLayoutDetailDialog::GetNameVisible() const { return items_[kItemName]->isChecked(); }
void TLayoutDetailDialog::SetNameVisible(bool on) { items_[kItemName]->setChecked(on); }
bool TLayoutDetailDialog::GetCorpVisible() const { return items_[kItemCorp]->isChecked(); }
void TLayoutDetailDialog::SetCorpVisible(bool on) { items_[kItemCorp]->setChecked(on); }
bool TLayoutDetailDialog::GetDptmntVisible() const { return items_[kItemDptmnt]->isChecked(); }
void TLayoutDetailDialog::SetDptmntVisible(bool on) { items_[kItemDptmnt]->setChecked(on); }
bool TLayoutDetailDialog::GetPostVisible() const { return items_[kItemPost]->isChecked(); }
void TLayoutDetailDialog::SetPostVisible(bool on) { items_[kItemPost]->setChecked(on); }
bool TLayoutDetailDialog::GetSenderPosVisible() const { return senderItems_[kItemPos]->isChecked(); }
void TLayoutDetailDialog::SetSenderPosVisible(bool on) { senderItems_[kItemPos]->setChecked(on); }
bool TLayoutDetailDialog::GetSenderAddressVisible(int line) const {
    return senderItems_[std::size_t(kItemAddress1 + Line(line))]->isChecked();
}
void TLayoutDetailDialog::SetSenderAddressVisible(int line, bool on) {
    senderItems_[std::size_t(kItemAddress1 + Line(line))]->setChecked(on);
}
bool TLayoutDetailDialog::GetSenderNameVisible() const { return senderItems_[kItemName]->isChecked(); }
void TLayoutDetailDialog::SetSenderNameVisible(bool on) { senderItems_[kItemName]->setChecked(on); }
bool TLayoutDetailDialog::GetSenderCorpVisible() const { return senderItems_[kItemCorp]->isChecked(); }
void TLayoutDetailDialog::SetSenderCorpVisible(bool on) { senderItems_[kItemCorp]->setChecked(on); }
bool TLayoutDetailDialog::GetSenderDptmntVisible() const { return senderItems_[kItemDptmnt]->isChecked(); }
void TLayoutDetailDialog::SetSenderDptmntVisible(bool on) { senderItems_[kItemDptmnt]->setChecked(on); }
bool TLayoutDetailDialog::GetSenderPostVisible() const { return senderItems_[kItemPost]->isChecked(); }
void TLayoutDetailDialog::SetSenderPostVisible(bool on) { senderItems_[kItemPost]->setChecked(on); }
// contact counts from 0, and values outside 0 to 3 are moved to the nearest end: 4 reaches the
// fourth box, as 3 does.
bool TLayoutDetailDialog::GetSenderAdditionVisible(int contact) const {
    return additions_[std::size_t(std::clamp(contact, 0, 3))]->isChecked();
}
void TLayoutDetailDialog::SetSenderAdditionVisible(int contact, bool on) {
    additions_[std::size_t(std::clamp(contact, 0, 3))]->setChecked(on);
}

// Takes the slider to the step under the click. The channel's left and right edges stand for the
// ends of the slider's range, so x must be in the slider's own coordinates, like ChannelRect.
void TLayoutDetailDialog::SliderClicked(TExTrackBar* slider, int x) {
    const QRect channel = slider->ChannelRect();
    slider->setValue(TrackPositionAt(x, channel.left(), channel.right(), slider->minimum(), slider->maximum()));
}

// The items and font pages share one help topic; placing, page 2, has its own.
void TLayoutDetailDialog::PageChanged(int page) {
    SetHelpContext(this, page == 2 ? kHelpPlacing : kHelpFonts);
}

void TLayoutDetailDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    const int page = pgcDetail_->currentIndex();
    PageChanged(page);
    // One control per tab, in tab order, takes the focus when the dialog appears. The clamp below
    // keeps the lookup inside the table even for the -1 that a tab widget reports when it has no
    // current page.
    QWidget* first[kPageCount] = {ckbAuto_, sizes_[kName].slider, ckbCharSpace_};
    first[std::clamp(page, 0, kPageCount - 1)]->setFocus();
}

// QDialog's accept and reject both end here, so the open tab is remembered after Cancel as well as
// after OK.
void TLayoutDetailDialog::done(int result) {
    IniFile ini(SettingsFilePath());
    ini.WriteInteger(kSection, kPageKey, pgcDetail_->currentIndex());
    ini.UpdateFile();
    QDialog::done(result);
}

}  // namespace qv
