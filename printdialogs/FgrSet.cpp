/*
 * Lets the user edit a figure through two pages of controls beside a preview. The controls write
 * straight into the working copy editRect_, and Redraw then repaints the preview, which was given
 * that same object. LoadFromRect must run before the dialog is shown with a figure: it fills the
 * copy and the controls with loading_ set, which mutes many of the handlers, and afterwards runs
 * SetKind, SetFrameLine and UpdateBackEnabled to settle what is visible and enabled. The open page
 * is read from the settings file on construction and written back on destruction.
 */
#include "printdialogs/FgrSet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/shared/AppSubForm.h"
#include "platform/IniFile.h"
#include "printdialogs/ObjPreview.h"
#include "printdialogs/ObjSetCommon.h"
#include "printdialogs/ObjSetRules.h"
#include "app/shared/OkCancelRow.h"
#include "printdialogs/core/PrtEdits.h"
#include "app/settings/Settings.h"

namespace qv {

namespace {

constexpr const char* kFigureDesignSection = "DESIGN";
constexpr int kFigurePreviewSide = 240;
// Painting and hit testing both use this row height, so the grid stays consistent when it is
// changed.
constexpr int kGridRow = 16;

}  // namespace

// The five line types, one row each, the chosen one on a light blue ground with a dotted outline.
class TLineTypeGrid : public QWidget {
public:
    explicit TLineTypeGrid(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("grdLineType"));
        setFocusPolicy(Qt::StrongFocus);
        // Five rows of 16 and a border pixel above and below give a height of 82.
        setFixedSize(120, 5 * kGridRow + 2);
    }
    int row = 0;
    // The grid does not change row on a click; it reports the row here, and SetLineType sets it,
    // repaints the grid and stores the type. It may be empty.
    std::function<void(int)> OnClick;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QColor ground = isEnabled() ? palette().color(QPalette::Base) : palette().color(QPalette::Button);
        p.fillRect(rect(), ground);
        // The order is the meaning of the stored line type: the row index is what SetLineType
        // writes into the figure.
        static const Qt::PenStyle styles[5] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine, Qt::DashDotDotLine};
        for (int r = 0; r < 5; ++r) {
            const QRect cell(1, 1 + r * kGridRow, width() - 2, kGridRow);
            if (r == row) {
                p.fillRect(cell, QColor(0xBF, 0xDF, 0xFF));
                QPen dotted(Qt::black);
                dotted.setStyle(Qt::DotLine);
                p.setPen(dotted);
                // With a one pixel pen drawRect reaches one pixel past the width and height, so
                // the rectangle is made smaller to stay inside the cell. The border below does the
                // same.
                p.drawRect(cell.adjusted(0, 0, -1, -1));
            }
            p.setPen(QPen(Qt::black, 1, styles[r]));
            const int y = cell.top() + cell.height() / 2;
            p.drawLine(cell.left() + 4, y, cell.right() - 4, y);
            // A second line one pixel lower makes the sample two pixels thick.
            p.drawLine(cell.left() + 4, y + 1, cell.right() - 4, y + 1);
        }
        p.setPen(palette().color(QPalette::Mid));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    void mousePressEvent(QMouseEvent* e) override {
        setFocus();
        // The border pixel is taken off first: y = 16 gives row 0 and y = 17 gives row 1. The
        // lower border at y = 81 gives 5 and is dropped by the range test.
        const int r = (int(e->position().y()) - 1) / kGridRow;
        if (r >= 0 && r < 5 && OnClick) OnClick(r);
    }
};

// Builds the pages, connects the controls and reopens the last used page. The working copy is
// created first because the preview and the lambdas refer to it; it stays the same object for the
// dialog's life, and LoadFromRect assigns into it.
TFigureSettingDialog::TFigureSettingDialog(QWidget* owner) : QDialog(owner), editRect_(std::make_unique<TFigureRect>()) {
    setObjectName(QStringLiteral("FigureSettingDialog"));
    setWindowTitle(QString::fromUtf8("図形の設定"));
    pgcSetting_ = new QTabWidget(this);
    pgcSetting_->setObjectName(QStringLiteral("pgcSetting"));

    // ---- 図形 ----
    auto* kindPage = new QWidget;
    kindPage->setObjectName("tsKind");
    lbKind_ = new QListWidget(kindPage);
    lbKind_->setObjectName(QStringLiteral("lbKind"));
    for (const char* k : {"直線", "四角", "四角（角丸）", "円", "扇形", "ひし形"}) lbKind_->addItem(QString::fromUtf8(k));
    // Room for all six kinds without scrolling. The items must be there already, as the height is
    // measured on the first row.
    lbKind_->setFixedHeight(lbKind_->sizeHintForRow(0) * 6 + 2 * lbKind_->frameWidth() + 2);

    pnlLineDir_ = new QGroupBox(QString::fromUtf8("線の方向"), kindPage);
    pnlLineDir_->setObjectName(QStringLiteral("pnlLineDir"));
    auto* ld = new QVBoxLayout(pnlLineDir_);
    const char* dirs[4] = {"水平線", "垂直線", "対角線： 左上から右下", "対角線： 右上から左下"};
    for (int tag = 0; tag < 4; ++tag) {
        cbDir_[tag] = new QCheckBox(QString::fromUtf8(dirs[tag]), pnlLineDir_);
        cbDir_[tag]->setObjectName(QStringLiteral("cbDir%1").arg(tag));
        ShowCheckedInBlue(cbDir_[tag]);
        ld->addWidget(cbDir_[tag]);
        connect(cbDir_[tag], &QCheckBox::toggled, this, [this, tag](bool on) {
            if (loading_) return;
            // The box's tag is its bit number in the line directions. With directions 5 (boxes 0
            // and 2), clearing box 0 leaves 4 and setting box 1 gives 7.
            const std::uint8_t bit = std::uint8_t(1u << tag);
            editRect_->SetLineDirs(on ? editRect_->LineDirs() | bit : editRect_->LineDirs() & ~bit);
            Redraw();
        });
    }

    pnlCorner_ = new QGroupBox(QString::fromUtf8("角の半径"), kindPage);
    pnlCorner_->setObjectName(QStringLiteral("pnlCorner"));
    auto* cl = new QGridLayout(pnlCorner_);
    const char* axes[2] = {"横方向：", "縦方向："};
    // The vertical axis is created first, so it comes first in the default tab order as well as in
    // the layout, while the array stays indexed by axis.
    for (int axis : {1, 0}) {
        cbxCorner_[axis] = new QComboBox(pnlCorner_);
        cbxCorner_[axis]->setObjectName(axis ? QStringLiteral("cbxCornerV") : QStringLiteral("cbxCornerH"));
        for (const char* s : {"小さい", "普通", "大きい"}) cbxCorner_[axis]->addItem(QString::fromUtf8(s));
        const int row = axis ? 0 : 1;
        cl->addWidget(new QLabel(QString::fromUtf8(axes[axis]), pnlCorner_), row, 0);
        cl->addWidget(cbxCorner_[axis], row, 1);
        connect(cbxCorner_[axis], &QComboBox::currentIndexChanged, this, [this, axis](int index) {
            // A combo box without a choice reports -1, which the cast would turn into 255. The
            // loading test matters too: a stored size above 2 is shown as 2 and would otherwise be
            // written back as 2.
            if (loading_ || index < 0) return;
            editRect_->SetDiameter(axis, std::uint8_t(index));
            Redraw();
        });
    }

    pnlApex_ = new QGroupBox(QString::fromUtf8("頂点の方向"), kindPage);
    pnlApex_->setObjectName(QStringLiteral("pnlApex"));
    auto* al = new QGridLayout(pnlApex_);
    const char* apexes[4] = {"右下", "左下", "右上", "左上"};
    for (int tag = 0; tag < 4; ++tag) {
        rbApex_[tag] = new QRadioButton(QString::fromUtf8(apexes[tag]), pnlApex_);
        rbApex_[tag]->setObjectName(QStringLiteral("rbApex%1").arg(tag));
        // Puts each button in the corner it names: tag 0 (右下) goes to row 1, column 1, and tag 3
        // (左上) to row 0, column 0.
        al->addWidget(rbApex_[tag], tag < 2 ? 1 : 0, tag % 2 == 0 ? 1 : 0);
        // The clicked signal is not sent by setChecked, so loading a figure does not reach
        // SetApex.
        connect(rbApex_[tag], &QRadioButton::clicked, this, [this, tag] { SetApex(tag); });
    }

    auto* kindLayout = new QGridLayout(kindPage);
    kindLayout->addWidget(new QLabel(QString::fromUtf8("種類："), kindPage), 0, 0);
    kindLayout->addWidget(lbKind_, 1, 0);
    auto* options = new QVBoxLayout;
    options->addWidget(pnlLineDir_);
    options->addWidget(pnlCorner_);
    options->addWidget(pnlApex_);
    options->addStretch();
    kindLayout->addLayout(options, 0, 1, 3, 1);
    kindLayout->setRowStretch(2, 1);
    pgcSetting_->addTab(kindPage, QString::fromUtf8("図形"));

    // ---- 色・設定 ----
    auto* colorPage = new QWidget;
    colorPage->setObjectName("tsColor");
    auto* frameGroup = new QGroupBox(colorPage);
    cbFrame_ = new QCheckBox(QString::fromUtf8("枠線"), frameGroup);
    cbFrame_->setObjectName(QStringLiteral("cbFrame"));
    grdLineType_ = new TLineTypeGrid(frameGroup);
    // The way from a click in the grid to the stored line type. A disabled grid gets no mouse
    // events, so the type cannot change while the frame line is off.
    grdLineType_->OnClick = [this](int row) { SetLineType(row); };
    edWidth_ = new TPrtNumberEdit(TPrtNumberEdit::Kind::Whole, 1, 50, 4, frameGroup);
    edWidth_->setObjectName(QStringLiteral("edWidth"));
    edWidth_->SetRangeRule(TRangeRule::Clamp);
    lineColor_ = new TColorPanel(QStringLiteral("pnlLineColor"), true, frameGroup);
    lblLineType_ = new QLabel(QString::fromUtf8("種類："), frameGroup);
    lblWidth_ = new QLabel(QString::fromUtf8("太さ："), frameGroup);
    lblWidthUnit_ = new QLabel(QString::fromUtf8("(ピクセル)"), frameGroup);
    lblLineColor_ = new QLabel(QString::fromUtf8("色："), frameGroup);
    auto* fg = new QGridLayout(frameGroup);
    fg->addWidget(cbFrame_, 0, 0, 1, 3);
    fg->addWidget(lblLineType_, 1, 0, Qt::AlignTop);
    fg->addWidget(grdLineType_, 1, 1, 1, 2);
    fg->addWidget(lblWidth_, 2, 0);
    fg->addWidget(edWidth_, 2, 1);
    fg->addWidget(lblWidthUnit_, 2, 2);
    fg->addWidget(lblLineColor_, 3, 0);
    fg->addWidget(lineColor_, 3, 1, 1, 2);

    auto* backGroup = new QGroupBox(colorPage);
    cbBack_ = new QCheckBox(QString::fromUtf8("背景"), backGroup);
    cbBack_->setObjectName(QStringLiteral("cbBack"));
    rbSingle_ = new QRadioButton(QString::fromUtf8("単色"), backGroup);
    rbSingle_->setObjectName(QStringLiteral("rbSingle"));
    rbGradation_ = new QRadioButton(QString::fromUtf8("グラデーション"), backGroup);
    rbGradation_->setObjectName(QStringLiteral("rbGradation"));
    ShowCheckedInBlue(rbSingle_);
    ShowCheckedInBlue(rbGradation_);
    color1_ = new TColorPanel(QStringLiteral("pnlColor1"), false, backGroup);
    color2_ = new TColorPanel(QStringLiteral("pnlColor2"), false, backGroup);
    lblColor1_ = new QLabel(QString::fromUtf8("色１："), backGroup);
    lblColor2_ = new QLabel(QString::fromUtf8("色２："), backGroup);
    lblAngle_ = new QLabel(QString::fromUtf8("角度："), backGroup);
    edAngle_ = new TPrtNumberEdit(TPrtNumberEdit::Kind::Whole, 0, 359, 3, backGroup);
    edAngle_->setObjectName(QStringLiteral("edAngle"));
    edAngle_->SetRangeRule(TRangeRule::Clamp);
    auto* bg = new QGridLayout(backGroup);
    bg->addWidget(cbBack_, 0, 0, 1, 3);
    bg->addWidget(rbSingle_, 1, 0);
    bg->addWidget(rbGradation_, 1, 1, 1, 2);
    bg->addWidget(lblColor1_, 2, 0);
    bg->addWidget(color1_, 2, 1, 1, 2);
    bg->addWidget(lblColor2_, 3, 0);
    bg->addWidget(color2_, 3, 1, 1, 2);
    bg->addWidget(lblAngle_, 4, 0);
    bg->addWidget(edAngle_, 4, 1);
    auto* colorLayout = new QHBoxLayout(colorPage);
    colorLayout->addWidget(frameGroup, 0, Qt::AlignTop);
    colorLayout->addWidget(backGroup, 0, Qt::AlignTop);
    pgcSetting_->addTab(colorPage, QString::fromUtf8("色・設定"));

    preview_ = new TObjPreview(this);
    preview_->setObjectName(QStringLiteral("pnlPreview"));
    preview_->setFixedSize(kFigurePreviewSide, kFigurePreviewSide);
    preview_->SetObject(editRect_.get());
    // Evaluated whenever the preview calls it, so it follows the current kind, frame and
    // background of the working copy.
    preview_->HasOutline = [this] {
        return editRect_->FigureKind() == fkRectangle && (editRect_->Frame() || editRect_->Back());
    };

    const OkCancelRow ok = MakeOkCancelRow(this);
    ok.ok->setDefault(true);
    connect(ok.ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(ok.cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* body = new QHBoxLayout;
    body->addWidget(pgcSetting_, 1);
    body->addWidget(preview_, 0, Qt::AlignTop);
    auto* main = new QVBoxLayout(this);
    main->addLayout(body);
    main->addLayout(ok.row);

    connect(lbKind_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0) SetKind(row);
    });
    connect(cbFrame_, &QCheckBox::toggled, this, &TFigureSettingDialog::SetFrameLine);
    connect(edWidth_, &TPrtNumberEdit::valueChanged, this, [this](int v) {
        editRect_->SetLineWidth(v);
        Redraw();
    });
    connect(lineColor_, &TColorPanel::colorChosen, this, [this](TColor c) {
        editRect_->SetLineColor(c);
        Redraw();
    });
    connect(cbBack_, &QCheckBox::toggled, this, &TFigureSettingDialog::SetBackground);
    // The two radio buttons exclude each other, so this one signal covers both choices: choosing
    // rbSingle_ arrives as false.
    connect(rbGradation_, &QRadioButton::toggled, this, &TFigureSettingDialog::SetGradation);
    connect(color1_, &TColorPanel::colorChosen, this, [this](TColor c) {
        editRect_->SetColor1(c);
        Redraw();
    });
    connect(color2_, &TColorPanel::colorChosen, this, [this](TColor c) {
        editRect_->SetColor2(c);
        Redraw();
    });
    connect(edAngle_, &TPrtNumberEdit::valueChanged, this, [this](int v) {
        editRect_->SetAngle(v);
        Redraw();
    });

    // Enter moves on through the settings instead of closing the dialog.
    for (QWidget* w : std::initializer_list<QWidget*>{lbKind_, cbDir_[0], cbDir_[1], cbDir_[2], cbDir_[3], cbxCorner_[0], cbxCorner_[1],
                                                      rbApex_[0], rbApex_[1], rbApex_[2], rbApex_[3], cbFrame_, cbBack_,
                                                      grdLineType_, edAngle_})
        MoveOnEnter(w);
    // The width names its own successor and goes on to the background box, passing over the line
    // colour.
    MoveOnEnter(edWidth_, [this] { return cbBack_; });
    QPushButton* okButton = ok.ok;
    // The angle edit is enabled only for a gradation, and a disabled widget cannot take the focus,
    // so a single colour leads on to OK.
    auto angleOrOk = [this, okButton]() -> QWidget* { return edAngle_->isEnabled() ? static_cast<QWidget*>(edAngle_) : okButton; };
    MoveOnEnter(rbSingle_, angleOrOk);
    MoveOnEnter(rbGradation_, angleOrOk);

    const IniFile ini(SettingsFilePath());
    // Must come after both pages are added, because the number of pages is handed over with the
    // stored index.
    pgcSetting_->setCurrentIndex(StoredPageIndex(ini.ReadInteger(kFigureDesignSection, "FigureSet", 0), pgcSetting_->count()));
    setProperty("helpContext", 128);  // one topic for both pages
}

// Stores the open page however the dialog was closed, by OK or cancel. The tab widget can still be
// read here, since Qt deletes the child widgets later, in the base class destructor.
TFigureSettingDialog::~TFigureSettingDialog() {
    IniFile ini(SettingsFilePath());
    ini.WriteInteger(kFigureDesignSection, "FigureSet", pgcSetting_->currentIndex());
    ini.UpdateFile();
}

// Copies the figure and shows it. Changes made here to suit the preview or the controls go into
// the working copy and not into rect.
void TFigureSettingDialog::LoadFromRect(const TFigureRect& rect) {
    editRect_->Assign(rect);
    // From here on the layout rectangle and zoom of the working copy belong to the preview and no
    // longer give the figure's place in the design.
    const TPreviewPlacement place = CenterInPreview(editRect_->GetLayoutRect(), preview_->width(), preview_->height());
    editRect_->SetZoom(place.Zoom);
    editRect_->SetLayoutRect(place.Layout);

    // While this is set, the handlers that test it do not write back values that are half loaded.
    loading_ = true;
    // The list has six rows, so a larger stored kind is shown as the last one. SetKind below then
    // stores that limited value.
    const int kind = std::min<int>(editRect_->FigureKind(), 5);
    {
        // Without the blocker the row change would run SetKind now, which may tick the frame box
        // before the frame has been loaded.
        const QSignalBlocker block(lbKind_);
        lbKind_->setCurrentRow(kind);
    }
    // Bit n ticks box n: directions 6 tick boxes 1 and 2.
    for (int tag = 0; tag < 4; ++tag) cbDir_[tag]->setChecked((editRect_->LineDirs() >> tag) & 1);
    for (int axis = 0; axis < 2; ++axis) cbxCorner_[axis]->setCurrentIndex(std::min<int>(editRect_->GetDiameter(axis), 2));
    const int apex = std::min<int>(editRect_->SectorDir(), 3);
    rbApex_[apex]->setChecked(true);
    // The caption is marked by hand, because setChecked does not run SetApex.
    ShowCaptionChecked(*rbApex_[apex], true);
    cbFrame_->setChecked(editRect_->Frame() != 0);
    grdLineType_->row = std::min<int>(editRect_->LineType(), 4);
    edWidth_->SetValue(editRect_->LineWidth());
    lineColor_->SetColor(editRect_->LineColor());

    // Black without a background is replaced in the working copy before the colour panel is filled
    // below; black with the background on is kept as a real choice.
    if (!editRect_->Back() && editRect_->Color1() == kBlack) editRect_->SetColor1(kUnsetBackColor);
    if (editRect_->Gradation()) {
        rbGradation_->setChecked(true);
    } else {
        rbSingle_->setChecked(true);
        // Likewise a black second colour becomes white while no gradation is used, so switching
        // the gradation on starts from white.
        if (editRect_->Color2() == kBlack) editRect_->SetColor2(kWhite);
    }
    cbBack_->setChecked(editRect_->Back() != 0);
    edAngle_->SetValue(editRect_->Angle());
    color1_->SetColor(editRect_->Color1());
    color2_->SetColor(editRect_->Color2());
    // The calls below need the handlers to work again, since they store values as well as setting
    // the controls.
    loading_ = false;

    SetKind(kind);
    // Called directly because toggled is not sent when the box already had the loaded state; the
    // line controls would then keep an old enabled state.
    SetFrameLine(cbFrame_->isChecked());
    UpdateBackEnabled();
    Redraw();
}

// Sets the focus after the base class has handled the event. On the colour page the frame box is
// disabled for a line, so the focus goes to the line types instead.
void TFigureSettingDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (pgcSetting_->currentIndex() == 0) lbKind_->setFocus();
    else if (cbFrame_->isEnabled()) cbFrame_->setFocus();
    else grdLineType_->setFocus();
}

// Only asks for a repaint; Qt merges several requests into one, so handlers may call it freely.
void TFigureSettingDialog::Redraw() { preview_->update(); }

// Stores the kind, shows the option group that belongs to it and ties the frame line to it. Kinds
// without options hide all three groups.
void TFigureSettingDialog::SetKind(int kind) {
    if (!loading_) editRect_->SetFigureKind(std::uint8_t(kind));
    pnlLineDir_->setVisible(kind == fkLine);
    pnlCorner_->setVisible(kind == fkRoundRect);
    pnlApex_->setVisible(kind == fkSector);
    if (kind == fkLine) {
        // A line must have its frame line on. If the box is already ticked, setChecked would send
        // no signal, so SetFrameLine is called directly; otherwise the toggled signal calls it.
        if (cbFrame_->isChecked()) SetFrameLine(true);
        else cbFrame_->setChecked(true);
        // The box is locked for a line. Changing to another kind unlocks it but leaves it ticked:
        // a rectangle without a frame that is made a line and then a rectangle again has its frame
        // on.
        cbFrame_->setEnabled(false);
    } else {
        cbFrame_->setEnabled(true);
    }
    Redraw();
}

void TFigureSettingDialog::SetApex(int tag) {
    const int current = editRect_->SectorDir();
    if (tag == current) return;
    // The stored direction may lie outside the four buttons, so it is checked before it is used as
    // an index.
    if (current >= 0 && current < 4) ShowCaptionChecked(*rbApex_[current], false);
    editRect_->SetSectorDir(std::uint8_t(tag));
    ShowCaptionChecked(*rbApex_[tag], true);
    Redraw();
}

void TFigureSettingDialog::SetFrameLine(bool on) {
    // The caption is marked before the loading test, so it is right during a load too; the value
    // and the enabled states wait until loading is over.
    ShowCaptionChecked(*cbFrame_, on);
    if (loading_) return;
    editRect_->SetFrame(on ? 1 : 0);
    for (QWidget* w : std::initializer_list<QWidget*>{grdLineType_, edWidth_, lineColor_, lblLineType_, lblWidth_, lblWidthUnit_, lblLineColor_})
        w->setEnabled(on);
    Redraw();
}

// The first colour serves both a single colour and a gradation; the second colour and the angle
// need both the background and the gradation on. The gradation is read from the working copy, so
// it must be stored before this is called, as SetGradation does.
void TFigureSettingDialog::UpdateBackEnabled() {
    const bool back = cbBack_->isChecked(), gradation = back && editRect_->Gradation();
    for (QWidget* w : std::initializer_list<QWidget*>{rbSingle_, rbGradation_, color1_, lblColor1_}) w->setEnabled(back);
    for (QWidget* w : std::initializer_list<QWidget*>{color2_, lblColor2_, edAngle_, lblAngle_}) w->setEnabled(gradation);
}

// Reached through the box's toggled signal. As with the frame line, the caption is marked even
// during a load, while storing is skipped.
void TFigureSettingDialog::SetBackground(bool on) {
    ShowCaptionChecked(*cbBack_, on);
    if (loading_) return;
    editRect_->SetBack(on ? 1 : 0);
    UpdateBackEnabled();
    Redraw();
}

// Gets false when the single colour is chosen. The colours themselves are left alone, so changing
// back shows the same gradation.
void TFigureSettingDialog::SetGradation(bool on) {
    if (loading_) return;
    editRect_->SetGradation(on ? 1 : 0);
    UpdateBackEnabled();
    Redraw();
}

// Also moves the highlight, because the grid itself only reports the clicked row.
void TFigureSettingDialog::SetLineType(int row) {
    grdLineType_->row = row;
    grdLineType_->update();
    editRect_->SetLineType(std::uint8_t(row));
    Redraw();
}

}  // namespace qv
