/*
 * Lets the user set up and confirm printing of a design: printer, a fine shift of the print,
 * number of copies and a limited-printer option. Plain functions at the top hold the rules for
 * reading, writing and showing the values, and the dialog's methods apply them to the controls.
 * The constructor builds the controls, connects them and then loads the stored settings, which go
 * back to the ini file only when printing is confirmed. The copy count is shared by copies_, an
 * edit, a spin box and the printer's own settings, and SetCopies brings them into step. The shift,
 * the content rectangle and the printer's geometry meet in CheckPrintArea, which shows or hides
 * the red warning.
 */
#include "printdialogs/DsnPrt.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/shared/AppSubForm.h"
#include "app/shared/AppSubMsgBox.h"
#include "app/shared/WorkArea.h"
#include "app/shared/AppSubText.h"
#include "platform/printer/DevMode.h"
#include "platform/IniFile.h"
#include "platform/InputMethod.h"
#include "platform/MessageBoxService.h"
#include "platform/printer/PrinterService.h"
#include "printdialogs/core/PrtEdits.h"
#include "printmodel/PrtUtils.h"
#include "platform/QtText.h"
#include "app/settings/Settings.h"
#include "platform/text/SjisLiteral.h"

namespace qv {

namespace {

int ClampCopies(int copies) { return std::clamp(copies, kMinCopies, kMaxCopies); }

// Writes the count straight into the printer's device settings, so a change takes effect there at
// once, not on 印刷, and cancelling the dialog does not take it back. Callers pass copies_, which
// SetCopies has already clamped.
void SetPrinterCopies(int copies) { devmode::SetShort(Printer().Settings(), devmode::kCopies, std::int16_t(copies)); }

QLabel* Panel(QWidget* parent, const char* name) {
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setFrameShape(QFrame::Panel);
    l->setFrameShadow(QFrame::Sunken);
    l->setMinimumWidth(220);
    return l;
}

QLabel* Label(QWidget* parent, const char* text, const char* name = nullptr) {
    auto* l = new QLabel(QString::fromUtf8(text), parent);
    if (name) l->setObjectName(name);
    return l;
}

QPushButton* Button(QWidget* parent, const char* caption, const char* name) {
    auto* b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setObjectName(name);
    // Without this, QDialog would let Enter press one of these buttons while the focus is in
    // another control, and Enter is used here to move on to the next field.
    b->setAutoDefault(false);
    return b;
}

}  // namespace

// ---- the rules ----

TDesignPrintSettings ReadDesignPrintSettings(const IniFile& ini) {
    // Offsets are stored as raw bar positions, not as signed shifts, so a missing key falls back
    // to kOffsetNone, the position of no shift.
    TDesignPrintSettings s;
    // A hand-edited position beyond the bar would shift the print by more than the dialog offers.
    s.OffsetX = std::clamp(ini.ReadInteger(kDesignPrintSection, "OffsetX", kOffsetNone), 0, kOffsetMax);
    s.OffsetY = std::clamp(ini.ReadInteger(kDesignPrintSection, "OffsetY", kOffsetNone), 0, kOffsetMax);
    const int copies = ini.ReadInteger(kDesignPrintSection, "Copy", 1);
    // Unlike the offsets, a count out of range is not pulled to the nearest bound but dropped for
    // a single copy, so a damaged entry cannot start a print of kMaxCopies.
    s.Copy = copies < kMinCopies || copies > kMaxCopies ? 1 : copies;
    s.LimitedPrinter = ini.ReadBool(kDesignPrintSection, "LimitedPrinter", false);
    return s;
}

// Only fills the ini object; the caller has to call UpdateFile, as SaveSettings does. The keys
// must match those of ReadDesignPrintSettings.
void WriteDesignPrintSettings(IniFile& ini, const TDesignPrintSettings& s) {
    ini.WriteInteger(kDesignPrintSection, "OffsetX", s.OffsetX);
    ini.WriteInteger(kDesignPrintSection, "OffsetY", s.OffsetY);
    ini.WriteInteger(kDesignPrintSection, "Copy", s.Copy);
    ini.WriteBool(kDesignPrintSection, "LimitedPrinter", s.LimitedPrinter);
}

// Position kOffsetNone itself counts as 左 or 上, so an unshifted print reads "左：" with "0.0 mm".
std::string OffsetSide(bool horizontal, int position) {
    if (horizontal) return position <= kOffsetNone ? "左：" : "右：";
    return position <= kOffsetNone ? "上：" : "下：";
}

// One bar step is a tenth of a millimetre: 13 steps to either side of kOffsetNone give "1.3 mm".
// The sign is dropped because OffsetSide names the direction.
std::string OffsetAmount(int position) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f mm", std::abs(position - kOffsetNone) / 10.0);
    return text;
}

std::string SheetCountCaption(int copies) { return std::to_string(copies) + " 枚"; }

// Empty text, text that is no whole number, a negative number and one too large for long long all
// keep the previous count. Other numbers are clamped, so 0 becomes kMinCopies.
int CopiesFromText(const std::string& text, int previous) {
    const QString t = QString::fromStdString(text).trimmed();
    bool ok = false;
    const long long n = t.toLongLong(&ok);
    if (!ok || n < 0) return previous;
    return int(std::clamp<long long>(n, kMinCopies, kMaxCopies));
}

// Takes the raw bar positions, as CheckPrintArea passes them, not the signed shifts that GetOffset
// returns.
bool DesignMayNotFit(const TContentRect& content, int offsetX, int offsetY, const TPrintableArea& area) {
    return !ContentFits(content, offsetX, offsetY, 0, area);
}

// ---- the dialog ----

TDesignPrintDialog::TDesignPrintDialog(QWidget* owner) : QDialog(owner) {
    setObjectName("DesignPrintDialog");
    setWindowTitle(QStringLiteral("文面印刷"));
    setProperty("helpContext", 107);
    FixDialogBorder(*this);

    auto* v = new QVBoxLayout(this);
    auto* gbPrinter = new QGroupBox(QStringLiteral("プリンタ"), this);
    auto* gp = new QGridLayout(gbPrinter);
    pnlPrinter_ = Panel(gbPrinter, "pnlPrinter");
    pnlPaperSize_ = Panel(gbPrinter, "pnlPaperSize");
    pnlOriental_ = Panel(gbPrinter, "pnlOriental");
    bbtnPrinters_ = Button(gbPrinter, "設定", "bbtnPrinters");
    gp->addWidget(Label(gbPrinter, "プリンタ名："), 0, 0);
    gp->addWidget(pnlPrinter_, 0, 1);
    gp->addWidget(bbtnPrinters_, 0, 2);
    gp->addWidget(Label(gbPrinter, "用紙サイズ："), 1, 0);
    gp->addWidget(pnlPaperSize_, 1, 1);
    gp->addWidget(Label(gbPrinter, "印刷の向き："), 2, 0);
    gp->addWidget(pnlOriental_, 2, 1);
    v->addWidget(gbPrinter);

    auto* gbOffset = new QGroupBox(QStringLiteral("印刷領域の微調整："), this);
    auto* go = new QGridLayout(gbOffset);
    // Both bars lie horizontally on the form; the names tell which way the print moves, so
    // scbVert_ shifts it up and down.
    scbVert_ = new QScrollBar(Qt::Horizontal, gbOffset);
    scbVert_->setObjectName("scbVert");
    scbHorz_ = new QScrollBar(Qt::Horizontal, gbOffset);
    scbHorz_->setObjectName("scbHorz");
    lblVert_ = Label(gbOffset, "上：", "lblVert");
    lblOffsetV_ = Label(gbOffset, "0.0 mm", "lblOffsetV");
    lblHorz_ = Label(gbOffset, "左：", "lblHorz");
    lblOffsetH_ = Label(gbOffset, "0.0 mm", "lblOffsetH");
    // An arrow step moves the print by 0.1 mm and a page step by 1.0 mm. The range is set before
    // the value because a scroll bar clamps its value to the current range.
    for (QScrollBar* s : {scbVert_, scbHorz_}) {
        s->setRange(0, kOffsetMax);
        s->setSingleStep(1);
        s->setPageStep(10);
        s->setMinimumWidth(200);
        s->setFocusPolicy(Qt::StrongFocus);
        s->setValue(kOffsetNone);
    }
    go->addWidget(Label(gbOffset, "縦："), 0, 0);
    go->addWidget(scbVert_, 0, 1);
    go->addWidget(lblVert_, 0, 2);
    go->addWidget(lblOffsetV_, 0, 3);
    go->addWidget(Label(gbOffset, "横："), 1, 0);
    go->addWidget(scbHorz_, 1, 1);
    go->addWidget(lblHorz_, 1, 2);
    go->addWidget(lblOffsetH_, 1, 3);
    v->addWidget(gbOffset);

    auto* copyRow = new QHBoxLayout;
    edCopy_ = new QLineEdit(this);
    edCopy_->setObjectName("edCopy");
    edCopy_->setMaxLength(4);
    edCopy_->setMaximumWidth(60);
    SetNumberInput(*edCopy_);
    // The typed count lives in edCopy_; this narrow spin box beside it supplies the stepping
    // arrows. Its range is set before valueChanged is connected, so the adjustment of its starting
    // value does not run SetCopies.
    udCopy_ = new NumberSpinBox(this);
    udCopy_->setObjectName("udCopy");
    udCopy_->setAccessibleName(QString::fromUtf8("部数"));
    udCopy_->setRange(kMinCopies, kMaxCopies);
    udCopy_->setMaximumWidth(18);
    lblCopy_ = Label(this, "1 枚", "lblCopy");
    copyRow->addWidget(Label(this, "部数："));
    copyRow->addWidget(edCopy_);
    copyRow->addWidget(udCopy_);
    copyRow->addWidget(Label(this, "部"));
    copyRow->addSpacing(20);
    copyRow->addWidget(Label(this, "用紙枚数："));
    copyRow->addWidget(lblCopy_);
    copyRow->addStretch();
    v->addLayout(copyRow);

    ckbLimitedPrinter_ = new QCheckBox(QStringLiteral("イラストの型抜き・透明化が正しく印刷できないプリンタを使う"), this);
    ckbLimitedPrinter_->setObjectName("ckbLimitedPrinter");
    v->addWidget(ckbLimitedPrinter_);
    v->addWidget(Label(this, "※この設定を有効にすると、印刷に時間がかかる場合があります"));
    lblRangeInfo_ = Label(this, "※※ 印刷内容が、印刷可能領域に入りきらない可能性があります ※※", "lblRangeInfo");
    lblRangeInfo_->setStyleSheet(QStringLiteral("color: red"));
    v->addWidget(lblRangeInfo_);

    auto* buttons = new QHBoxLayout;
    btnPrint_ = Button(this, "印刷", "btnPrint");
    btnCancel_ = Button(this, "キャンセル", "btnCancel");
    buttons->addStretch();
    buttons->addWidget(btnPrint_);
    buttons->addWidget(btnCancel_);
    v->addLayout(buttons);

    // Connected only now that all controls exist, since the handlers reach labels created further
    // up, down to lblRangeInfo_.
    connect(scbVert_, &QScrollBar::valueChanged, this, [this] { scbVertChange(); });
    connect(scbHorz_, &QScrollBar::valueChanged, this, [this] { scbHorzChange(); });
    connect(udCopy_, &QSpinBox::valueChanged, this, [this](int n) {
        SetCopies(n);
        CheckPrintArea();
    });
    connect(edCopy_, &QLineEdit::editingFinished, this, [this] { CommitCopyText(); });
    connect(bbtnPrinters_, &QPushButton::clicked, this, [this] { bbtnPrintersClick(); });
    connect(btnPrint_, &QPushButton::clicked, this, [this] { btnPrintClick(); });
    connect(btnCancel_, &QPushButton::clicked, this, [this] { done(kModalCancel); });
    for (QWidget* w : {static_cast<QWidget*>(scbVert_), static_cast<QWidget*>(scbHorz_), static_cast<QWidget*>(edCopy_)})
        w->installEventFilter(this);

    // Must follow the connections and the building of the controls: loading sets bars, edit, spin
    // box and labels, and puts the stored count into the printer's settings.
    LoadSettings();
    RefreshPrinter();
    SetPrinterCopies(copies_);
    lblRangeInfo_->hide();
    PrinterChanged = false;
}

TDesignPrintDialog::~TDesignPrintDialog() = default;

int TDesignPrintDialog::Execute() {
    CenterFormOnOwner(this, parentWidget());
    // Any result other than kModalOk, such as closing the window with Esc, is reported as a
    // cancel.
    return exec() == kModalOk ? kModalOk : kModalCancel;
}

// Until a rectangle with some width and height is given here, CheckPrintArea keeps the warning
// hidden.
void TDesignPrintDialog::SetContentRect(const TContentRect& rect) {
    ContentRect = rect;
    CheckPrintArea();
}

// Returns signed shifts in tenths of a millimetre, negative for left and up. A bar 15 steps below
// kOffsetNone gives -15, shown in the dialog as 1.5 mm to the left or up.
void TDesignPrintDialog::GetOffset(int& x, int& y) const {
    x = scbHorz_->value() - kOffsetNone;
    y = scbVert_->value() - kOffsetNone;
}

bool TDesignPrintDialog::GetLimitedPrinter() const { return ckbLimitedPrinter_->isChecked(); }

void TDesignPrintDialog::LoadSettings() {
    const TDesignPrintSettings s = ReadDesignPrintSettings(IniFile(SettingsFilePath()));
    scbHorz_->setValue(s.OffsetX);
    scbVert_->setValue(s.OffsetY);
    // Called directly because setValue emits valueChanged only on a real change, and a stored
    // kOffsetNone equals the value the bars already have.
    scbHorzChange();
    scbVertChange();
    SetCopies(s.Copy);
    ckbLimitedPrinter_->setChecked(s.LimitedPrinter);
}

void TDesignPrintDialog::SaveSettings() {
    IniFile ini(SettingsFilePath());
    // The braces fill the settings by field order, so the horizontal bar has to come first.
    WriteDesignPrintSettings(ini, {scbHorz_->value(), scbVert_->value(), copies_, ckbLimitedPrinter_->isChecked()});
    // A failed write is only reported; btnPrintClick still goes on to print.
    if (!ini.UpdateFile()) ShowSaveFailed(this, SettingsFilePath());
}

// The one place that changes copies_. Typed text, arrows, keys, the ini file and the printer setup
// all end here, so the range holds whatever the source.
void TDesignPrintDialog::SetCopies(int copies) {
    copies_ = ClampCopies(copies);
    if (udCopy_->value() != copies_) {
        // Without the blocker, setValue would emit valueChanged and enter SetCopies a second time.
        // When the change came from the spin box itself, the values already agree and this is
        // skipped.
        const QSignalBlocker block(udCopy_);
        udCopy_->setValue(copies_);
    }
    // Rewriting the text also tidies what was typed: "007" becomes "7", and rejected text gives
    // way to the count still in force.
    edCopy_->setText(QString::number(copies_));
    lblCopy_->setText(QString::fromStdString(SheetCountCaption(copies_)));
    SetPrinterCopies(copies_);
}

void TDesignPrintDialog::CommitCopyText() { SetCopies(CopiesFromText(edCopy_->text().toStdString(), copies_)); }

// A step past either end stops at the bound, as SetCopies clamps the sum.
void TDesignPrintDialog::StepCopies(int delta) { SetCopies(copies_ + delta); }

void TDesignPrintDialog::scbVertChange() {
    lblVert_->setText(QString::fromStdString(OffsetSide(false, scbVert_->value())));
    lblOffsetV_->setText(QString::fromStdString(OffsetAmount(scbVert_->value())));
    CheckPrintArea();
}

void TDesignPrintDialog::scbHorzChange() {
    lblHorz_->setText(QString::fromStdString(OffsetSide(true, scbHorz_->value())));
    lblOffsetH_->setText(QString::fromStdString(OffsetAmount(scbHorz_->value())));
    CheckPrintArea();
}

void TDesignPrintDialog::CheckPrintArea() {
    const TContentRect& c = ContentRect;
    // An empty or inverted rectangle means there is nothing to measure, so no warning is shown.
    if (c.right <= c.left || c.bottom <= c.top) {
        lblRangeInfo_->hide();
        return;
    }
    // Read anew on each call, because the printer or paper may have changed through 設定 since the
    // last check.
    const PageGeometry g = Printer().Geometry();
    const TPrintableArea area{g.dpiX, g.dpiY, g.offsetX, g.offsetY, g.pageWidth, g.pageHeight};
    lblRangeInfo_->setVisible(DesignMayNotFit(c, scbHorz_->value(), scbVert_->value(), area));
}

void TDesignPrintDialog::RefreshPrinter() {
    ShowPrinterPanels(*pnlPrinter_, *pnlPaperSize_, *pnlOriental_);
}

void TDesignPrintDialog::bbtnPrintersClick() {
    // A cancelled setup leaves panels, copies and PrinterChanged as they were.
    if (!ExecutePrintSetup(this)) return;
    RefreshPrinter();
    // The setup may have changed the count in the printer's settings, and that count wins: with 3
    // in the dialog and 5 from the setup, the dialog goes to 5.
    const int printerCopies = Printer().Copies();
    if (printerCopies != copies_) SetCopies(printerCopies);
    // Set after every accepted setup, even if the same printer was confirmed again.
    PrinterChanged = true;
    CheckPrintArea();
}

void TDesignPrintDialog::btnPrintClick() {
    // Any answer but Yes returns to the open dialog with nothing saved.
    if (ShowMsgBoxPos(this, text::Sjis("文面デザインを印刷します  \r\nよろしいですか？"), "", MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    SaveSettings();
    done(kModalOk);
}

// Watches the two bars and the copies edit. Returning true swallows a key that was handled here;
// everything else goes on to QDialog and the control.
bool TDesignPrintDialog::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
        if (watched == scbVert_ || watched == scbHorz_) {
            if (enter) {
                focusNextChild();
                return true;
            }
        } else if (watched == edCopy_) {
            static const struct {
                int key, delta;
            } steps[] = {{Qt::Key_PageUp, 10}, {Qt::Key_PageDown, -10}, {Qt::Key_Up, 1}, {Qt::Key_Down, -1}};
            // Steps start from copies_, and SetCopies then replaces the text in the edit.
            for (const auto& s : steps)
                if (key == s.key) {
                    StepCopies(s.delta);
                    return true;
                }
            if (enter) {
                // Commits before the focus moves. The focus change commits again, which alters
                // nothing because the text has by then been rewritten from copies_.
                CommitCopyText();
                btnPrint_->setFocus();
                return true;
            }
        }
    } else if (e->type() == QEvent::FocusOut && watched == edCopy_) {
        // Takes over a typed count when the user leaves the edit by Tab or mouse. The event is not
        // swallowed, since the edit needs it to end its own editing state.
        CommitCopyText();
    }
    return QDialog::eventFilter(watched, e);
}

}  // namespace qv
