/*
 * Runs the print dialog, which settles what is to be printed and how but leaves the printing to
 * its caller. The caller sets the data page, the paper kind, then the pieces per sheet and the
 * content rectangle, and the first show loads the kept settings through Prepare. On page one a
 * change of range or limit rebuilds dataList_, which in turn renews the sheet count; on page two
 * the copies, label and offset controls renew the count or the printable area warning. Print and
 * Preview both store the settings and accept, and PreviewRequested tells them apart. While Prepare
 * fills the controls, updating_ holds back the rebuilding.
 */
#include "printdialogs/LytPrt.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/listwindow/AdrsList.h"
#include "app/shared/AppSubForm.h"
#include "app/shared/AppSubMsgBox.h"
#include "app/books/DBInfo.h"
#include "platform/printer/DevMode.h"
#include "app/shared/EnterKey.h"
#include "platform/IniFile.h"
#include "platform/MessageBoxService.h"
#include "platform/printer/PrinterService.h"
#include "printdialogs/core/PrtEdits.h"
#include "printmodel/PrtUtils.h"
#include "platform/QtText.h"
#include "app/settings/Settings.h"
#include "platform/text/SjisLiteral.h"
#include "platform/table/Table.h"

namespace qv {

namespace {

// The position in each table is the button's id, and the id goes unchanged into range_ or limit_
// and from there into the settings. Reordering the captions would change the meaning of kept
// settings.
const char* const kRangeCaptions[] = {"表示しているデータ", "一覧で選択したデータ", "数値で範囲を指定",
                                      "一覧に表示されているすべてのデータ"};
const char* const kLimitCaptions[] = {"すべて印刷する", "「印刷」 データだけを印刷する", "「除外」 データは印刷しない"};

QLabel* LayoutPanel(QWidget* parent, const char* name) {
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setFrameShape(QFrame::Panel);
    l->setFrameShadow(QFrame::Sunken);
    l->setMinimumWidth(220);
    return l;
}

QPushButton* LayoutButton(QWidget* parent, const char* caption, const char* name) {
    auto* b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setObjectName(name);
    // Push buttons in a dialog are by default auto-default and would take over the default role
    // when focused. Turning that off leaves the choice to ShowPage.
    b->setAutoDefault(false);
    return b;
}

void SetLayoutPrinterCopies(int copies) {
    // Writes to the shared printer's settings, so the value outlives the dialog. The narrowing to
    // 16 bits loses nothing, as the copies handled here run from 1 to 1000.
    devmode::SetShort(Printer().Settings(), devmode::kCopies, std::int16_t(copies));
}

const std::string kNoData = "印刷するデータがありません  ";

// The list window's rows; the print targets from the open book's address table.
class TListWindowRows final : public ILayoutPrintRows {
public:
    // Holds a reference, not a copy: the list window has to outlive these rows, and with them the
    // dialog that owns them.
    explicit TListWindowRows(TAddressList& list) : list_(list) {}
    int RecordCount() const override { return list_.GetRecordCount(); }
    bool IsSelected(int index) const override { return list_.IsSelected(index); }
    int SelectedIndex() const override { return list_.GetSelectedIndex(); }
    std::int32_t RecNo(int index) const override { return list_.GetRecNo(index); }
    std::optional<int> PrintTarget(std::int32_t recNo) const override {
        // No open book, a closed table, a record not found and a table error all give the same
        // empty answer, so the caller need not handle exceptions or tell these cases apart.
        if (!DMQuvarn215 || !DMQuvarn215->AdrsTable) return std::nullopt;
        table::Table& t = *DMQuvarn215->AdrsTable;
        try {
            if (!t.Active()) return std::nullopt;
            // The search below is by record number, so an index set by name is dropped first. The
            // table is the book's own and the change stays after the call.
            if (!t.IndexName().empty()) t.SetIndexName("");
            if (!t.FindKey({recNo})) return std::nullopt;
            return t.GetInteger("PrintTarget");
        } catch (const table::TableError&) {
            return std::nullopt;
        }
    }

private:
    TAddressList& list_;
};

}  // namespace

// Hands out the interface, so that the dialog depends neither on the list window nor on the book's
// table.
std::unique_ptr<ILayoutPrintRows> MakeLayoutPrintRows(TAddressList& list) {
    return std::make_unique<TListWindowRows>(list);
}

TLayoutPrintDialog::TLayoutPrintDialog(QWidget* owner, std::unique_ptr<ILayoutPrintRows> rows)
    : QDialog(owner), rows_(std::move(rows)) {
    setObjectName("LayoutPrintDialog");
    setWindowTitle(QStringLiteral("宛名印刷"));
    FixDialogBorder(*this);
    pages_ = new QStackedWidget(this);
    pages_->addWidget(BuildDataPage());
    pages_->addWidget(BuildPrinterPage());
    auto* v = new QVBoxLayout(this);
    v->addWidget(pages_);
    // Must come after both pages are built, because only widgets that exist now get the filter.
    // The search goes down through all levels and so reaches the line edits inside the number
    // editors, which eventFilter relies on.
    for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
    // The copies reach the printing through the printer itself.
    SetLayoutPrinterCopies(1);
    ReadPrinterPanels();
    // Starting state for a caller that sets nothing: a postcard, one piece per sheet. The order
    // matters here as for callers, since SetPaperKind hides what SetLabelsPerSheet may show.
    SetPaperKind(kPaperPostcard);
    SetLabelsPerSheet(1);
}

TLayoutPrintDialog::~TLayoutPrintDialog() = default;

QWidget* TLayoutPrintDialog::BuildDataPage() {
    auto* page = new QWidget(this);
    auto* v = new QVBoxLayout(page);
    auto* heading = new QLabel(QStringLiteral("データの選択"), page);
    QFont f = heading->font();
    f.setBold(true);
    heading->setFont(f);
    v->addWidget(heading);

    auto* gbRange = new QGroupBox(QStringLiteral("印刷するデータ"), page);
    gbRange->setObjectName("gbRange");
    auto* g = new QGridLayout(gbRange);
    auto* rangeGroup = new QButtonGroup(this);
    for (int i = 0; i < 4; ++i) {
        rbRange_[i] = new QRadioButton(QString::fromUtf8(kRangeCaptions[i]), gbRange);
        rbRange_[i]->setObjectName(QStringLiteral("rbRange%1").arg(i));
        rangeGroup->addButton(rbRange_[i], i);
        ShowCheckedInBlue(rbRange_[i]);
    }
    g->addWidget(rbRange_[0], 0, 0, 1, 5);
    g->addWidget(rbRange_[1], 1, 0, 1, 5);
    g->addWidget(rbRange_[2], 2, 0, 1, 5);
    lblStartRange_ = new QLabel(QStringLiteral("開始："), gbRange);
    lblEndRange_ = new QLabel(QStringLiteral("終了："), gbRange);
    // Both editors start with the bounds 1 to 1; Prepare widens them once the number of records is
    // known.
    edStartRange_ = new TPrtNumberEdit(TPrtNumberEdit::Kind::Whole, 1, 1, 6, gbRange);
    edEndRange_ = new TPrtNumberEdit(TPrtNumberEdit::Kind::Whole, 1, 1, 6, gbRange);
    edStartRange_->setObjectName("edStartRange");
    edEndRange_->setObjectName("edEndRange");
    for (TPrtNumberEdit* e : {edStartRange_, edEndRange_}) {
        e->SetRangeRule(TRangeRule::Clamp);
        e->setMinimumWidth(90);
    }
    g->addWidget(lblStartRange_, 3, 1);
    g->addWidget(edStartRange_, 3, 2);
    g->addWidget(lblEndRange_, 3, 3);
    g->addWidget(edEndRange_, 3, 4);
    g->setColumnMinimumWidth(0, 20);
    g->setColumnStretch(5, 1);
    g->addWidget(rbRange_[3], 4, 0, 1, 5);
    v->addWidget(gbRange);
    // idClicked reports the user's clicks and not setChecked, so ChooseRange and Prepare can check
    // a button without being called back.
    connect(rangeGroup, &QButtonGroup::idClicked, this, [this](int id) { ChooseRange(id); });
    // The flag tells RangeTyped which end was typed; the other end comes from bounds_.
    connect(edStartRange_, &TPrtNumberEdit::valueChanged, this, [this](int n) { RangeTyped(true, n); });
    connect(edEndRange_, &TPrtNumberEdit::valueChanged, this, [this](int n) { RangeTyped(false, n); });

    auto* gbLimit = new QGroupBox(QStringLiteral("印刷対象"), page);
    gbLimit->setObjectName("gbLimit");
    auto* l = new QVBoxLayout(gbLimit);
    auto* limitGroup = new QButtonGroup(this);
    for (int i = 0; i < 3; ++i) {
        rbLimit_[i] = new QRadioButton(QString::fromUtf8(kLimitCaptions[i]), gbLimit);
        rbLimit_[i]->setObjectName(QStringLiteral("rbLimit%1").arg(i));
        limitGroup->addButton(rbLimit_[i], i);
        ShowCheckedInBlue(rbLimit_[i]);
        l->addWidget(rbLimit_[i]);
    }
    v->addWidget(gbLimit);
    connect(limitGroup, &QButtonGroup::idClicked, this, [this](int id) { ChooseLimit(id); });

    auto* count = new QHBoxLayout;
    count->addWidget(new QLabel(QStringLiteral("印刷データ件数："), page));
    lblCount_ = LayoutPanel(page, "lblCount");
    lblCount_->setMinimumWidth(100);
    lblCount_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    count->addWidget(lblCount_);
    count->addStretch(1);
    v->addLayout(count);
    v->addStretch(1);

    auto* buttons = new QHBoxLayout;
    btnPreview1_ = LayoutButton(page, "プレビュー(&V)", "btnPreview1");
    btnNext_ = LayoutButton(page, "次へ(&N)", "btnNext");
    btnCancel1_ = LayoutButton(page, "キャンセル", "btnCancel1");
    // Matches page one as the starting page; ShowPage moves the default when the page changes.
    btnNext_->setDefault(true);
    buttons->addWidget(btnPreview1_);
    buttons->addStretch(1);
    buttons->addWidget(btnNext_);
    buttons->addWidget(btnCancel1_);
    v->addLayout(buttons);
    connect(btnPreview1_, &QPushButton::clicked, this, &TLayoutPrintDialog::PreviewClicked);
    connect(btnNext_, &QPushButton::clicked, this, &TLayoutPrintDialog::NextPage);
    connect(btnCancel1_, &QPushButton::clicked, this, &QDialog::reject);
    return page;
}

QWidget* TLayoutPrintDialog::BuildPrinterPage() {
    auto* page = new QWidget(this);
    auto* v = new QVBoxLayout(page);

    auto* gbPrinter = new QGroupBox(QStringLiteral("プリンター"), page);
    auto* p = new QGridLayout(gbPrinter);
    p->addWidget(new QLabel(QStringLiteral("プリンター名："), gbPrinter), 0, 0);
    pnlPrinter_ = LayoutPanel(gbPrinter, "pnlPrinter");
    p->addWidget(pnlPrinter_, 0, 1, 1, 2);
    p->addWidget(new QLabel(QStringLiteral("用紙サイズ："), gbPrinter), 1, 0);
    pnlPaperSize_ = LayoutPanel(gbPrinter, "pnlPaperSize");
    p->addWidget(pnlPaperSize_, 1, 1, 1, 2);
    p->addWidget(new QLabel(QStringLiteral("印刷方向："), gbPrinter), 2, 0);
    pnlOrientation_ = LayoutPanel(gbPrinter, "pnlOrientation");
    pnlOrientation_->setMinimumWidth(60);
    p->addWidget(pnlOrientation_, 2, 1);
    btnSetup_ = LayoutButton(gbPrinter, "設定", "btnSetup");
    p->addWidget(btnSetup_, 2, 2, Qt::AlignRight);
    p->setColumnStretch(1, 1);
    v->addWidget(gbPrinter);
    connect(btnSetup_, &QPushButton::clicked, this, &TLayoutPrintDialog::SetupClicked);

    auto* middle = new QHBoxLayout;
    auto* gbOffset = new QGroupBox(QStringLiteral("印刷位置の調整"), page);
    auto* o = new QGridLayout(gbOffset);
    o->addWidget(new QLabel(QStringLiteral("横方向"), gbOffset), 0, 0);
    scbHorz_ = new QScrollBar(Qt::Horizontal, gbOffset);
    scbVert_ = new QScrollBar(Qt::Horizontal, gbOffset);
    scbHorz_->setObjectName("scbHorz");
    scbVert_->setObjectName("scbVert");
    lblHorz_ = new QLabel(gbOffset);
    lblVert_ = new QLabel(gbOffset);
    lblHorz_->setObjectName("lblHorz");
    lblVert_->setObjectName("lblVert");
    for (QScrollBar* s : {scbHorz_, scbVert_}) {
        // The middle, 500, stands for no shift, which leaves 500 steps to either side; GetOffset
        // subtracts it again.
        s->setRange(0, 1000);
        s->setPageStep(10);
        s->setSingleStep(1);
        s->setValue(500);
        s->setMinimumWidth(160);
        s->setFocusPolicy(Qt::StrongFocus);
        // Connected after setValue: OffsetMoved ends in CheckPrintableArea, which uses the flap
        // editor and the warning label, and those are built further down.
        connect(s, &QScrollBar::valueChanged, this, &TLayoutPrintDialog::OffsetMoved);
    }
    o->addWidget(scbHorz_, 0, 1);
    o->addWidget(lblHorz_, 0, 2);
    o->addWidget(new QLabel(QStringLiteral("縦方向"), gbOffset), 1, 0);
    o->addWidget(scbVert_, 1, 1);
    o->addWidget(lblVert_, 1, 2);
    // Room for the longest caption is reserved up front, so the layout does not shift while a bar
    // is dragged. 500 steps from the middle reading 50.0 mm makes one step a tenth of a
    // millimetre.
    for (QLabel* l : {lblHorz_, lblVert_}) l->setMinimumWidth(l->fontMetrics().horizontalAdvance(QStringLiteral("右：50.0 mm")) + 8);
    middle->addWidget(gbOffset, 1);

    gbEnvelope_ = new QGroupBox(QStringLiteral("封筒"), page);
    gbEnvelope_->setObjectName("gbEnvelope");
    auto* e = new QGridLayout(gbEnvelope_);
    e->addWidget(new QLabel(QStringLiteral("ふたの長さ："), gbEnvelope_), 0, 0);
    edFlap_ = new TPrtNumberEdit(TPrtNumberEdit::Kind::Decimal, 0, 500, 4, gbEnvelope_);
    edFlap_->setObjectName("edFlap");
    edFlap_->SetRangeRule(TRangeRule::Clamp);
    edFlap_->SetDecimalRule(TDecimalRule::Rounded);
    edFlap_->setMinimumWidth(80);
    e->addWidget(edFlap_, 0, 1);
    e->addWidget(new QLabel(QStringLiteral("mm"), gbEnvelope_), 0, 2);
    ckbReverse_ = new QCheckBox(QStringLiteral("上下逆方向から印刷する(&R)"), gbEnvelope_);
    ckbReverse_->setObjectName("ckbReverse");
    ShowCheckedInBlue(ckbReverse_);
    e->addWidget(ckbReverse_, 1, 0, 1, 3);
    middle->addWidget(gbEnvelope_);
    // The flap length takes part in the fit test on envelopes, so a change may show or hide the
    // warning.
    connect(edFlap_, &TPrtNumberEdit::valueChanged, this, &TLayoutPrintDialog::CheckPrintableArea);
    v->addLayout(middle);

    auto* lower = new QHBoxLayout;
    gbSheet_ = new QGroupBox(QStringLiteral("ラベル用紙"), page);
    gbSheet_->setObjectName("gbSheet");
    auto* s = new QGridLayout(gbSheet_);
    s->addWidget(new QLabel(QStringLiteral("印刷開始位置："), gbSheet_), 0, 0);
    // Bounds of 1 to 1 until SetLabelsPerSheet gives the real number of positions.
    edLabelStart_ = new TPrtNumberEdit(TPrtNumberEdit::Kind::Whole, 1, 1, 4, gbSheet_);
    edLabelStart_->setObjectName("edLabelStart");
    s->addWidget(edLabelStart_, 0, 1);
    s->addWidget(new QLabel(QStringLiteral("1データの印刷枚数："), gbSheet_), 1, 0);
    edLabelCount_ = new TPrtNumberEdit(TPrtNumberEdit::Kind::Whole, 1, 100, 6, gbSheet_);
    edLabelCount_->setObjectName("edLabelCount");
    s->addWidget(edLabelCount_, 1, 1);
    for (TPrtNumberEdit* n : {edLabelStart_, edLabelCount_}) {
        n->SetRangeRule(TRangeRule::Clamp);
        n->setMinimumWidth(80);
        // Both the first position used and the number per record enter the sheet count, so either
        // editor renews it.
        connect(n, &TPrtNumberEdit::valueChanged, this, &TLayoutPrintDialog::UpdateSheetCount);
    }
    lower->addWidget(gbSheet_);

    auto* gbCopy = new QGroupBox(QStringLiteral("印刷部数"), page);
    auto* c = new QGridLayout(gbCopy);
    c->addWidget(new QLabel(QStringLiteral("部数："), gbCopy), 0, 0);
    edCopy_ = new TPrtNumberEdit(TPrtNumberEdit::Kind::Whole, 1, 1000, 4, gbCopy);
    edCopy_->setObjectName("edCopy");
    edCopy_->SetRangeRule(TRangeRule::Clamp);
    edCopy_->setMinimumWidth(80);
    c->addWidget(edCopy_, 0, 1);
    c->addWidget(new QLabel(QStringLiteral("用紙枚数："), gbCopy), 1, 0);
    lblSheets_ = LayoutPanel(gbCopy, "lblSheets");
    lblSheets_->setMinimumWidth(100);
    lblSheets_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    c->addWidget(lblSheets_, 1, 1);
    lower->addWidget(gbCopy);
    lower->addStretch(1);
    v->addLayout(lower);
    connect(edCopy_, &TPrtNumberEdit::valueChanged, this, &TLayoutPrintDialog::CopiesChanged);

    // Not part of TLayoutPrintSettings as used here: the box starts unticked in a new dialog and
    // is read through GetLimitedPrinter.
    ckbLimitedPrinter_ = new QCheckBox(QStringLiteral("イラストの型抜き・透明化が正しく印刷できないプリンターを使う"), page);
    ckbLimitedPrinter_->setObjectName("ckbLimitedPrinter");
    v->addWidget(ckbLimitedPrinter_);
    lblWarning_ = new QLabel(QStringLiteral("※※ 印刷内容が、印刷可能領域に入りきらない可能性があります ※※"), page);
    lblWarning_->setObjectName("lblWarning");
    QPalette red = lblWarning_->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    lblWarning_->setPalette(red);
    // The warning keeps its room while hidden, so that the page does not jump.
    QSizePolicy keep = lblWarning_->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    lblWarning_->setSizePolicy(keep);
    lblWarning_->hide();
    v->addWidget(lblWarning_);
    v->addStretch(1);

    auto* buttons = new QHBoxLayout;
    btnBack_ = LayoutButton(page, "戻る(&B)", "btnBack");
    btnPreview2_ = LayoutButton(page, "プレビュー(&V)", "btnPreview2");
    btnPrint_ = LayoutButton(page, "印刷(&P)", "btnPrint");
    btnCancel2_ = LayoutButton(page, "キャンセル", "btnCancel2");
    buttons->addWidget(btnBack_);
    buttons->addWidget(btnPreview2_);
    buttons->addStretch(1);
    buttons->addWidget(btnPrint_);
    buttons->addWidget(btnCancel2_);
    v->addLayout(buttons);
    connect(btnBack_, &QPushButton::clicked, this, &TLayoutPrintDialog::PriorPage);
    connect(btnPreview2_, &QPushButton::clicked, this, &TLayoutPrintDialog::PreviewClicked);
    connect(btnPrint_, &QPushButton::clicked, this, &TLayoutPrintDialog::PrintClicked);
    connect(btnCancel2_, &QPushButton::clicked, this, &QDialog::reject);
    return page;
}

// ---- what the editor sets ----

void TLayoutPrintDialog::SetDataPage(bool value) {
    // Without the data page the dialog stays on the printer page: Back is hidden, and Prepare
    // counts sheets without building a data list. To be set before the first show, since Prepare
    // runs once.
    dataPage_ = value;
    btnBack_->setVisible(value);
    ShowPage(value ? 0 : 1);
}

void TLayoutPrintDialog::SetPaperKind(int kind) {
    // An unknown kind is pulled to the nearest of 0 to 3. Prepare reads the settings kept for this
    // kind, so it has to be set before the first show.
    paperKind_ = std::clamp(kind, 0, 3);
    gbEnvelope_->setVisible(paperKind_ == kPaperEnvelope);
    // The sheet box and the preview buttons belong to sheets with several pieces. Hiding them here
    // means SetLabelsPerSheet must be called after this method, or its work is undone.
    gbSheet_->setVisible(false);
    btnPreview1_->setVisible(false);
    btnPreview2_->setVisible(false);
    setProperty("helpContext", LayoutPrintHelpContext(paperKind_));
    setWindowTitle(QString::fromUtf8(LayoutPrintCaption(paperKind_)));
}

void TLayoutPrintDialog::SetLabelsPerSheet(int n) {
    // For n = 10 there are ten pieces and the start may be 1 to 10; for n = 1, 0 or less, pieces_
    // becomes 1, multiUp_ is false and the method ends there, leaving visibility as SetPaperKind
    // set it.
    pieces_ = std::max(n, 1);
    multiUp_ = n > 1;
    if (!multiUp_) return;
    gbSheet_->setVisible(true);
    btnPreview1_->setVisible(true);
    btnPreview2_->setVisible(true);
    edLabelStart_->SetBounds(1, n);
    // Labels keep the title given when the page was built. The choice depends on paperKind_, one
    // more reason to set the kind first.
    if (paperKind_ != kPaperLabel)
        gbSheet_->setTitle(paperKind_ == kPaperCard ? QStringLiteral("名刺用紙") : QStringLiteral("面付用紙"));
}

void TLayoutPrintDialog::SetContentRect(const TContentRect& rect) {
    content_ = rect;
    // The warning depends on the content, so it is tested again at once instead of waiting for a
    // control to move.
    CheckPrintableArea();
}

// ---- the getters ----

void TLayoutPrintDialog::GetOffset(int& x, int& y) const {
    // Bar positions become signed shifts: 500 gives 0, 530 gives 30 and 470 gives -30.
    x = scbHorz_->value() - 500;
    y = scbVert_->value() - 500;
}
int TLayoutPrintDialog::GetFlap() const { return edFlap_->Value(); }
bool TLayoutPrintDialog::GetReverse() const { return ckbReverse_->isChecked(); }
int TLayoutPrintDialog::GetLabelStart() const { return edLabelStart_->Value(); }
int TLayoutPrintDialog::GetLabelCount() const { return edLabelCount_->Value(); }
bool TLayoutPrintDialog::GetLimitedPrinter() const { return ckbLimitedPrinter_->isChecked(); }
int TLayoutPrintDialog::Page() const { return pages_->currentIndex(); }
// isHidden looks at the label's own state. isVisible would also be false while page one is in
// front or the dialog is not yet shown, even with the warning on.
bool TLayoutPrintDialog::WarningShown() const { return !lblWarning_->isHidden(); }

// ---- showing ----

void TLayoutPrintDialog::showEvent(QShowEvent* event) {
    Prepare();
    QDialog::showEvent(event);
}

void TLayoutPrintDialog::Prepare() {
    // Loads once per dialog. A second show must not put the kept settings over what the user has
    // since chosen.
    if (prepared_) return;
    prepared_ = true;
    updating_ = true;
    const int count = rows_ ? rows_->RecordCount() : 0;
    // The current page and the full record count are filled in before reading, so the reader
    // receives them as starting values.
    TLayoutPrintSettings s;
    s.Page = Page();
    s.EndRange = count;
    ReadLayoutPrintSettings(IniFile(SettingsFilePath()), paperKind_, count, multiUp_, AfterPreview, s);
    bounds_ = {s.StartRange, s.EndRange};
    // Bounds go in before values, because the editors still stand at 1 to 1 and would clamp a kept
    // end such as 120. With no records the upper bound is still 1, so that the range does not turn
    // round.
    edStartRange_->SetBounds(1, std::max(count, 1));
    edEndRange_->SetBounds(1, std::max(count, 1));
    edStartRange_->SetValue(bounds_.start);
    edEndRange_->SetValue(bounds_.end);
    scbHorz_->setValue(s.OffsetX);
    scbVert_->setValue(s.OffsetY);
    edFlap_->SetValue(s.Flap);
    ckbReverse_->setChecked(s.Reverse);
    // The start may have been kept for a larger sheet: a kept 12 on a sheet of ten pieces becomes
    // 10.
    edLabelStart_->SetValue(std::min(s.LabelStart, pieces_));
    edLabelCount_->SetValue(s.LabelCount);
    if (AfterPreview) {
        edCopy_->SetValue(s.Copy);
        // Set directly, so the printer has the count whether or not the editor reported a change,
        // and read back from the editor so that both hold the same number. Outside a return from
        // the preview, the single copy set by the constructor stands.
        SetLayoutPrinterCopies(edCopy_->Value());
        if (dataPage_) ShowPage(s.Page);
    }
    range_ = s.Range;
    limit_ = s.Limit;
    // The values read serve as indexes into the button arrays, so the reader has to deliver 0 to 3
    // for the range and 0 to 2 for the limit.
    rbRange_[range_]->setChecked(true);
    rbLimit_[limit_]->setChecked(true);
    // Must be cleared before the calls below, since RebuildDataList returns at once while it is
    // set.
    updating_ = false;
    // Called outright because a bar set to the value it already has sends no signal; with both
    // kept at 500 the captions would stay empty.
    OffsetMoved();
    UpdateRangeControls();
    // Either way the sheet count is renewed, as RebuildDataList ends with UpdateSheetCount.
    if (dataPage_) RebuildDataList();
    else UpdateSheetCount();
}

void TLayoutPrintDialog::ShowPage(int page) {
    pages_->setCurrentIndex(page);
    // The default button follows the page, so that Enter cannot trigger a button on the hidden
    // page.
    if (page == 1) btnPrint_->setDefault(true), btnNext_->setDefault(false);
    else btnNext_->setDefault(true), btnPrint_->setDefault(false);
}

// ---- page one ----

void TLayoutPrintDialog::ChooseRange(int range) {
    // Clamped because range_ is the index on the next line. Checking the button serves calls that
    // do not come from a click; after a click it changes nothing.
    range_ = std::clamp(range, 0, 3);
    rbRange_[range_]->setChecked(true);
    UpdateRangeControls();
    RebuildDataList();
}

void TLayoutPrintDialog::ChooseLimit(int limit) {
    // The limit filters the chosen range, so the list is rebuilt here too, while the range editors
    // are unaffected.
    limit_ = std::clamp(limit, 0, 2);
    rbLimit_[limit_]->setChecked(true);
    RebuildDataList();
}

void TLayoutPrintDialog::UpdateRangeControls() {
    const bool on = range_ == kRangeNumbers;
    for (QWidget* w : std::initializer_list<QWidget*>{edStartRange_, edEndRange_, lblStartRange_, lblEndRange_})
        w->setEnabled(on);
    for (TPrtNumberEdit* e : {edStartRange_, edEndRange_}) {
        QPalette p = e->Editor()->palette();
        // The background is set by hand to look disabled. Both colours come from the application's
        // palette, not the editor's own, which this method has already altered, so the normal
        // colour can be restored.
        p.setColor(QPalette::Base, on ? QApplication::palette().color(QPalette::Base)
                                      : QApplication::palette().color(QPalette::Button));
        e->Editor()->setPalette(p);
    }
}

void TLayoutPrintDialog::RangeTyped(bool start, int value) {
    // During loading the editors change one after the other; taking the first change would mix a
    // new start with an old end.
    if (updating_) return;
    const int count = rows_ ? rows_->RecordCount() : 0;
    // The new pair is worked out from the old one, the typed value and the record count. Both
    // editors are then written, since the result is a whole pair and not just the end that was
    // typed.
    bounds_ = start ? WithStart(bounds_, value, count) : WithEnd(bounds_, value, count);
    edStartRange_->SetValue(bounds_.start);
    edEndRange_->SetValue(bounds_.end);
    RebuildDataList();
}

void TLayoutPrintDialog::RebuildDataList() {
    if (updating_) return;
    // Without a source of rows the list is empty, and NextPage then refuses to go on. The bounds
    // are passed for every kind of range; range_ tells BuildDataList which rule to use.
    dataList_ = rows_ ? BuildDataList(*rows_, range_, limit_, bounds_.start, bounds_.end) : TDataList();
    lblCount_->setText(QStringLiteral("%1 件").arg(dataList_.size()));
    UpdateSheetCount();
}

void TLayoutPrintDialog::NextPage() {
    // Page two is closed to an empty list, so that the user learns of it here and not at printing.
    // On success the focus goes to the copies editor, or to Print if that editor is not visible.
    if (dataList_.empty()) {
        ShowMsgBoxPos(this, text::Sjis(kNoData), "", MB_ICONINFORMATION);
        return;
    }
    ShowPage(1);
    (edCopy_->isVisible() ? static_cast<QWidget*>(edCopy_) : btnPrint_)->setFocus();
}

void TLayoutPrintDialog::PriorPage() { ShowPage(0); }

// ---- page two ----

void TLayoutPrintDialog::UpdateSheetCount() {
    // Gathers what the count depends on from both pages. Without a data page dataList_ is empty,
    // so dataPage_ is passed to let SheetCount tell that case from a selection with no records.
    sheets_ = SheetCount(multiUp_, dataPage_, int(dataList_.size()), edLabelCount_->Value(), edLabelStart_->Value(),
                         pieces_, edCopy_->Value());
    lblSheets_->setText(QStringLiteral("%1 枚").arg(sheets_));
}

void TLayoutPrintDialog::CopiesChanged(int copies) {
    // The printer's settings and the count on screen are changed together, so that what is shown
    // agrees with what will be printed.
    SetLayoutPrinterCopies(copies);
    UpdateSheetCount();
}

void TLayoutPrintDialog::OffsetMoved() {
    // Shared by both bars: renewing both captions is cheap and spares the slot from finding out
    // which bar moved.
    lblHorz_->setText(QString::fromStdString(OffsetCaption(true, scbHorz_->value())));
    lblVert_->setText(QString::fromStdString(OffsetCaption(false, scbVert_->value())));
    CheckPrintableArea();
}

void TLayoutPrintDialog::CheckPrintableArea() {
    // The geometry is read afresh on each call, since the setup dialog may have changed printer,
    // paper or direction in between.
    const PageGeometry g = Printer().Geometry();
    const TPrintableArea area{g.dpiX, g.dpiY, g.offsetX, g.offsetY, g.pageWidth, g.pageHeight};
    // The flap editor keeps its value for other paper kinds, where it is hidden; counting it there
    // would raise a warning the user could not explain.
    const int flap = paperKind_ == kPaperEnvelope ? edFlap_->Value() : 0;
    lblWarning_->setVisible(!ContentFits(content_, scbHorz_->value(), scbVert_->value(), flap, area));
}

void TLayoutPrintDialog::ReadPrinterPanels() {
    ShowPrinterPanels(*pnlPrinter_, *pnlPaperSize_, *pnlOrientation_);
}

void TLayoutPrintDialog::SetupClicked() {
    // The printer gets the current copies first, so that the setup dialog starts from the number
    // shown here.
    SetLayoutPrinterCopies(edCopy_->Value());
    if (!ExecutePrintSetup(this)) return;
    ReadPrinterPanels();
    // The setup dialog may return a number the editor does not take: 0 becomes 1 and 1500 becomes
    // 1000. The editor is touched only if the result differs.
    const int copies = std::clamp(Printer().Copies(), 1, 1000);
    if (copies != edCopy_->Value()) {
        edCopy_->SetValue(copies);
        UpdateSheetCount();
    }
    // Left for the caller to read. The warning is tested again because the new printer or paper
    // can have another printable area.
    PrinterChanged = true;
    CheckPrintableArea();
}

bool TLayoutPrintDialog::WriteSettings() {
    TLayoutPrintSettings s;
    // A negative range_, meaning no choice, is kept as 0, so that the value read back can serve as
    // an index.
    s.Range = std::max(range_, 0);
    s.Limit = limit_;
    s.StartRange = bounds_.start;
    s.EndRange = bounds_.end;
    // The raw bar positions from 0 to 1000 are kept, not the signed shifts of GetOffset, because
    // Prepare puts them straight back into the bars.
    s.OffsetX = scbHorz_->value();
    s.OffsetY = scbVert_->value();
    s.Flap = edFlap_->Value();
    s.Reverse = ckbReverse_->isChecked();
    s.LabelStart = edLabelStart_->Value();
    s.LabelCount = edLabelCount_->Value();
    s.Page = Page();
    s.Copy = edCopy_->Value();
    IniFile ini(SettingsFilePath());
    WriteLayoutPrintSettings(ini, paperKind_, dataPage_, multiUp_, s);
    // A failed write is reported to the user here; the callers carry on regardless of the result.
    if (ini.UpdateFile()) return true;
    ShowSaveFailed(this, SettingsFilePath());
    return false;
}

void TLayoutPrintDialog::PreviewClicked() {
    // Tested on page one alone: a dialog without a data page opens on page two with an empty
    // dataList_, and its preview must still work.
    if (Page() == 0 && dataList_.empty()) {
        ShowMsgBoxPos(this, text::Sjis(kNoData), "", MB_ICONINFORMATION);
        return;
    }
    // The choices are taken even when they could not be kept for next time.
    WriteSettings();
    // Set before accept, which ends the modal run; the result alone would look the same as for
    // Print.
    PreviewRequested = true;
    accept();
}

void TLayoutPrintDialog::PrintClicked() {
    // Any answer but Yes returns to the dialog with nothing stored.
    if (ShowMsgBoxPos(this, LayoutPrintQuestion(paperKind_), "", MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    WriteSettings();
    accept();
}

// ---- keys ----

void TLayoutPrintDialog::MoveFocusOn(QWidget* from) {
    // Enter goes from the last setting straight to Print, past Back and Preview, which come first
    // in the tab order. Tab is not handled here and keeps its normal order.
    if (from == ckbLimitedPrinter_) {
        btnPrint_->setFocus();
        return;
    }
    focusNextChild();
    // The normal next widget is taken first and then corrected: the preview buttons are passed
    // over in favour of Next or Print, and Setup leads on to the limited printer box.
    QWidget* now = QApplication::focusWidget();
    if (now == btnPreview1_) btnNext_->setFocus();
    else if (now == btnPreview2_) btnPrint_->setFocus();
    else if (now == btnSetup_) ckbLimitedPrinter_->setFocus();
    // The focus is asked for again because the corrections may have moved it. The cursor goes to
    // the end, ready for more digits.
    if (auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget())) edit->setCursorPosition(int(edit->text().size()));
}

bool TLayoutPrintDialog::eventFilter(QObject* watched, QEvent* event) {
    auto* w = qobject_cast<QWidget*>(watched);
    // Push buttons are left out so that Enter still presses them. For other widgets the key is
    // used up here, otherwise the dialog would also click its default button.
    if (w && IsEnterKey(event) && !qobject_cast<QPushButton*>(w)) {
        // A number editor applies its text first; a change keeps the focus there.
        if (auto* number = qobject_cast<TPrtNumberEdit*>(w->parentWidget()); number && number->Editor() == w)
            if (number->ApplyText()) return true;
        // Reached when the editor had nothing new to apply: after typing a number, the first Enter
        // takes it over and the second moves on.
        MoveFocusOn(w);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace qv
