/*
 * Provides the colour choice and the frame and background page that object settings dialogs share.
 * A TColorPanel click runs ChooseObjectColor and emits colorChosen when a colour was picked.
 * TFramePage writes that colour, like its check boxes and lists, straight into the TRectFrame
 * given to Load and then calls Changed. Until Load has run there is no frame and edits are
 * dropped; during Load, loading_ keeps the controls from writing back what was just read.
 */
#include "printdialogs/ObjSetCommon.h"
#include "app/shared/AppSubForm.h"

#include <array>

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/settingsdialog/ColorDlg.h"
#include "app/shared/EnterKey.h"
#include "printdialogs/ObjSetRules.h"
#include "printdialogs/core/PrtEdits.h"
#include "printmodel/RectFrame.h"

namespace qv {

namespace {

// One chooser for the whole program, created on first use; while it is empty the real dialogs are
// shown.
ObjectColorChooser& Chooser() {
    static ObjectColorChooser chooser;
    return chooser;
}

// The colour button's picture: four colour squares.
QIcon ColorSetIcon() {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    const QColor colors[4] = {QColor(255, 0, 0), QColor(0, 160, 0), QColor(0, 0, 255), QColor(255, 200, 0)};
    // Squares of 7 pixels, two to a row: number 2 lands at (1, 8). Together they cover pixels 1 to
    // 14, inside the black border at 0 and 15.
    for (int i = 0; i < 4; ++i) p.fillRect(1 + (i % 2) * 7, 1 + (i / 2) * 7, 7, 7, colors[i]);
    p.setPen(Qt::black);
    p.drawRect(0, 0, 15, 15);
    return QIcon(pixmap);
}

// The order of items matters: TFramePage stores the row number as the frame's value.
QComboBox* List(QWidget* parent, const char* name, std::initializer_list<const char*> items) {
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    for (const char* item : items) box->addItem(QString::fromUtf8(item));
    return box;
}


}  // namespace


void SetObjectColorChooser(ObjectColorChooser chooser) { Chooser() = std::move(chooser); }

// Gives no value when the user cancels. keepOnCancel counts only with shared, where it decides
// whether custom colours are saved after a cancel too.
std::optional<TColor> ChooseObjectColor(QWidget* owner, TColor initial, bool shared, bool keepOnCancel) {
    // An installed chooser replaces both dialogs, and owner and keepOnCancel are then unused.
    if (Chooser()) return Chooser()(initial, shared);
    QColor color = ToQColor(initial);
    if (shared) {
        if (!ChooseColorWithCustomColors(owner, color, nullptr,
                                         keepOnCancel ? CustomColorSave::Always : CustomColorSave::OnAccept))
            return std::nullopt;
        return TColor(BgrFromColor(color));
    }
    // The custom colours of Qt's dialog are the whole program's: hide the shared ones meanwhile.
    std::array<QColor, kCustomColorCount> kept;
    for (int i = 0; i < int(kCustomColorCount); ++i) {
        kept[std::size_t(i)] = QColorDialog::customColor(i);
        QColorDialog::setCustomColor(i, Qt::white);
    }
    QColorDialog dialog(color, owner);
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    const bool ok = dialog.exec() == QDialog::Accepted;
    // Put back before the result is looked at, so a cancel restores them as well.
    for (int i = 0; i < int(kCustomColorCount); ++i) QColorDialog::setCustomColor(i, kept[std::size_t(i)]);
    if (!ok) return std::nullopt;
    return TColor(BgrFromColor(dialog.selectedColor().isValid() ? dialog.selectedColor() : dialog.currentColor()));
}

TColorPanel::TColorPanel(const QString& name, bool shared, QWidget* parent) : QWidget(parent), shared_(shared) {
    setObjectName(name);
    swatch_ = new QFrame(this);
    swatch_->setObjectName(name + QStringLiteral("Swatch"));
    swatch_->setFrameShape(QFrame::Panel);
    swatch_->setFrameShadow(QFrame::Sunken);
    swatch_->setFixedSize(40, 20);
    // The swatch shows its colour through the palette's Window role, which is painted only with
    // this on.
    swatch_->setAutoFillBackground(true);
    button_ = new QToolButton(this);
    button_->setObjectName(name + QStringLiteral("Button"));
    button_->setIcon(ColorSetIcon());
    // A button that shows a picture alone needs a name a user (and the manual) can call it by.
    button_->setToolTip(QString::fromUtf8("色の選択"));
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(swatch_);
    h->addWidget(button_);
    h->addStretch();
    connect(button_, &QToolButton::clicked, this, [this] { Choose(); });
    SetColor(kBlack);
}

// Changes the colour without emitting colorChosen, so loading a panel does not look like a user's
// choice.
void TColorPanel::SetColor(TColor color) {
    color_ = color;
    QPalette p = swatch_->palette();
    p.setColor(QPalette::Window, ToQColor(color));
    swatch_->setPalette(p);
}

bool TColorPanel::Choose() {
    const std::optional<TColor> c = ChooseObjectColor(window(), color_, shared_, keepOnCancel_);
    if (!c) return false;
    // Set before the signal, so that a receiver already finds the new colour in the panel.
    SetColor(*c);
    emit colorChosen(*c);
    return true;
}

TFramePage::TFramePage(bool sharedColors, QWidget* parent) : QWidget(parent) {
    auto* frameGroup = new QGroupBox(this);
    cbFrame_ = new QCheckBox(QString::fromUtf8("枠線"), this);
    cbFrame_->setObjectName(QStringLiteral("cbFrame"));
    cbxLineCount_ = List(frameGroup, "cbxLineCount", {"一重線", "二重線"});
    cbxCorner_ = List(frameGroup, "cbxCorner", {"四角", "丸"});
    cbxLineWidth_ = List(frameGroup, "cbxLineWidth", {"細い", "ふつう", "太い"});
    frameColor_ = new TColorPanel(QStringLiteral("pnlFrameColor"), sharedColors, frameGroup);
    lblLineCount_ = new QLabel(QString::fromUtf8("線の種類："), frameGroup);
    lblCorner_ = new QLabel(QString::fromUtf8("角の形："), frameGroup);
    lblLineWidth_ = new QLabel(QString::fromUtf8("線の太さ："), frameGroup);
    lblFrameColor_ = new QLabel(QString::fromUtf8("線の色："), frameGroup);
    auto* g = new QGridLayout(frameGroup);
    g->addWidget(cbFrame_, 0, 0, 1, 2);
    g->addWidget(lblLineCount_, 1, 0);
    g->addWidget(cbxLineCount_, 1, 1);
    g->addWidget(lblCorner_, 2, 0);
    g->addWidget(cbxCorner_, 2, 1);
    g->addWidget(lblLineWidth_, 3, 0);
    g->addWidget(cbxLineWidth_, 3, 1);
    g->addWidget(lblFrameColor_, 4, 0);
    g->addWidget(frameColor_, 4, 1);

    auto* backGroup = new QGroupBox(this);
    cbBack_ = new QCheckBox(QString::fromUtf8("背景"), this);
    cbBack_->setObjectName(QStringLiteral("cbBack"));
    backColor_ = new TColorPanel(QStringLiteral("pnlBackColor"), sharedColors, backGroup);
    lblBackColor_ = new QLabel(QString::fromUtf8("背景色："), backGroup);
    auto* b = new QGridLayout(backGroup);
    b->addWidget(cbBack_, 0, 0, 1, 2);
    b->addWidget(lblBackColor_, 1, 0);
    b->addWidget(backColor_, 1, 1);

    auto* v = new QVBoxLayout(this);
    v->addWidget(frameGroup);
    v->addWidget(backGroup);
    v->addStretch();

    // Caption and enabled state follow the box even during Load; only the write to the frame and
    // Changed are held back.
    connect(cbFrame_, &QCheckBox::toggled, this, [this](bool on) {
        ShowCaptionChecked(*cbFrame_, on);
        UpdateEnabled();
        if (loading_ || !frame_) return;
        frame_->SetFrame(on ? 1 : 0);
        if (Changed) Changed();
    });
    connect(cbBack_, &QCheckBox::toggled, this, [this](bool on) {
        ShowCaptionChecked(*cbBack_, on);
        UpdateEnabled();
        if (loading_ || !frame_) return;
        frame_->SetBack(on ? 1 : 0);
        if (Changed) Changed();
    });
    for (QComboBox* box : {cbxLineCount_, cbxCorner_, cbxLineWidth_})
        connect(box, &QComboBox::currentIndexChanged, this, &TFramePage::ListsChanged);
    // No loading_ test is needed, as colorChosen comes only from Choose and not from SetColor.
    connect(frameColor_, &TColorPanel::colorChosen, this, [this](TColor c) {
        if (!frame_) return;
        frame_->SetFrameColor(c);
        if (Changed) Changed();
    });
    connect(backColor_, &TColorPanel::colorChosen, this, [this](TColor c) {
        if (!frame_) return;
        frame_->SetBackColor(c);
        if (Changed) Changed();
    });
    UpdateEnabled();
}

// Any one list writes all three values. The lower bound keeps -1, no row, from being stored as
// 255.
void TFramePage::ListsChanged() {
    if (loading_ || !frame_) return;
    frame_->SetLineCount(std::uint8_t(std::max(0, cbxLineCount_->currentIndex())));
    frame_->SetCorner(std::uint8_t(std::max(0, cbxCorner_->currentIndex())));
    frame_->SetLineWidth(std::uint8_t(std::max(0, cbxLineWidth_->currentIndex())));
    if (Changed) Changed();
}

void TFramePage::UpdateEnabled() {
    const bool frame = cbFrame_->isChecked(), back = cbBack_->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{cbxLineCount_, cbxCorner_, cbxLineWidth_, frameColor_, lblLineCount_,
                                                      lblCorner_, lblLineWidth_, lblFrameColor_})
        w->setEnabled(frame);
    backColor_->setEnabled(back);
    lblBackColor_->setEnabled(back);
}

void TFramePage::Load(TRectFrame& frame) {
    // Kept as a plain pointer and edited in place, so the frame must outlive its use by this page.
    frame_ = &frame;
    loading_ = true;
    // A part that is switched off gets its preset colour, in the frame itself and without Changed;
    // switching it on later starts from that colour.
    if (!frame.FrameLine()) frame.SetFrameColor(kUnsetFrameColor);
    if (!frame.Back()) frame.SetBackColor(kUnsetBackColor);
    cbFrame_->setChecked(frame.FrameLine() != 0);
    cbBack_->setChecked(frame.Back() != 0);
    // Called by hand because setChecked emits toggled only when the state really changes;
    // UpdateEnabled below is repeated for the same reason.
    ShowCaptionChecked(*cbFrame_, cbFrame_->isChecked());
    ShowCaptionChecked(*cbBack_, cbBack_->isChecked());
    // Values past the last row show as the last row: a line width of 5 selects row 2, and the next
    // list change then stores 2.
    cbxLineCount_->setCurrentIndex(std::min<int>(frame.LineCount(), 1));
    cbxCorner_->setCurrentIndex(std::min<int>(frame.Corner(), 1));
    cbxLineWidth_->setCurrentIndex(std::min<int>(frame.LineWidth(), 2));
    frameColor_->SetColor(frame.FrameColor());
    backColor_->SetColor(frame.BackColor());
    UpdateEnabled();
    loading_ = false;
}

// Has an effect only on a page built with sharedColors.
void TFramePage::KeepCustomColorsOnCancel() {
    frameColor_->KeepCustomColorsOnCancel();
    backColor_->KeepCustomColorsOnCancel();
}

}  // namespace qv
