/*
 * Lets the user flip, turn, mask, make transparent and frame a picture on a working copy,
 * editRect_, shown in a scrolling preview. The buttons and the mouse handlers change the copy and
 * call Redraw; the preview draws that object and PaintMask puts the mask's handles over it.
 * LoadFromRect fills the copy and the controls, and SetZoomMode then zooms it and places it in the
 * preview. Dragging the mask runs through PreviewPress, PreviewMove and PreviewRelease, which
 * share the pressed state, the last point and the grabbed zones. The page and the zoom mode are
 * kept in the settings file.
 */
#include "printdialogs/IlstSet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "app/shared/AppSubForm.h"
#include "app/shared/WorkArea.h"
#include "platform/IniFile.h"
#include "printmodel/MetafileEx.h"
#include "printdialogs/ObjPreview.h"
#include "printdialogs/ObjSetCommon.h"
#include "app/shared/OkCancelRow.h"
#include "printdialogs/core/PrtEdits.h"
#include "app/settings/Settings.h"

namespace qv {

namespace {

constexpr const char* kIllustDesignSection = "DESIGN";
constexpr int kThumbSize = 62;
constexpr int kThumbGap = 8;
constexpr int kPreviewBox = 320;

// Built from the width and height, because QRect's own right and bottom lie one pixel inside the
// edge.
QRect ToQ(const TRect& r) { return QRect(r.Left, r.Top, r.Width(), r.Height()); }
// Swaps the red and blue bytes and drops anything above them: 0xFF8000 becomes 0x0080FF.
TColor BgrOf(std::uint32_t rgb) { return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF); }

QRadioButton* IllustRadio(QWidget* parent, const char* name, const char* caption) {
    auto* r = new QRadioButton(QString::fromUtf8(caption), parent);
    r->setObjectName(QString::fromLatin1(name));
    ShowCheckedInBlue(r);
    return r;
}

// A wheel turn scrolls the vertical bar when it shows, else the horizontal one, a step of the
// bar per notch; a forward turn scrolls up or to the left.
class WheelScroller final : public QObject {
public:
    // The area is also the parent, so the filter is deleted with it and needs no owner of its own.
    explicit WheelScroller(QScrollArea* area) : QObject(area), area_(area) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Wheel) return false;
        // Qt reports 120 per notch of a common wheel. A delta of 240 gives 2 notches; a smaller
        // turn such as 60 gives 0 and is passed on below.
        const int notches = static_cast<QWheelEvent*>(event)->angleDelta().y() / 120;
        QScrollBar* bar = area_->verticalScrollBar()->isVisible() ? area_->verticalScrollBar() : area_->horizontalScrollBar();
        // False hands the event on to the scroll area, so nothing is swallowed when there is no
        // bar to move.
        if (!bar->isVisible() || notches == 0) return false;
        // Subtracting makes a forward turn scroll back. Values beyond the ends are limited by the
        // scroll bar itself.
        bar->setValue(bar->value() - notches * bar->singleStep());
        return true;
    }

private:
    QScrollArea* area_;
};

}  // namespace

// The mask thumbnails in two rows, filled column by column; the chosen one outlined in red.
class TMaskThumbBox : public QWidget {
public:
    // The size is worked out once from the number of thumbnails, so the list must be complete
    // before the box is built. Three columns with 62 pixel thumbnails and 8 pixel gaps, unscaled,
    // give 3 * 70 + 8 = 218 by 2 * 70 + 8 = 148.
    TMaskThumbBox(const std::vector<QImage>& thumbs, QWidget* parent) : QWidget(parent), thumbs_(thumbs) {
        setObjectName(QStringLiteral("pnlThumbs"));
        setAccessibleName(QString::fromUtf8("切り抜きの形"));
        setFocusPolicy(Qt::StrongFocus);
        const int s = ScaleByDpi(kThumbSize, true), g = ScaleByDpi(kThumbGap, true);
        const int columns = ThumbColumns(int(thumbs.size()));
        setFixedSize(columns * (s + g) + g, 2 * (s + g) + g);
    }
    int selected = 0;
    std::function<void(int)> OnSelect;
    // Arrow keys are passed on as they are; the dialog works out the new selection and sets
    // selected.
    std::function<void(TThumbKey)> OnKey;

    // The single source of a thumbnail's place: painting, hit testing and the scrolling in
    // ThumbKey all use it, with the same DPI scaling as the box's size.
    QRect Cell(int i) const { return ToQ(ThumbRect(i, ScaleByDpi(kThumbSize, true), ScaleByDpi(kThumbGap, true))); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::Window));
        for (int i = 0; i < int(thumbs_.size()); ++i) {
            const QRect cell = Cell(i);
            p.drawImage(cell, thumbs_[std::size_t(i)]);
            if (i == selected) {
                p.setPen(QPen(QColor(255, 0, 0), 3));
                // The pen is three pixels wide and centred on the outline, so the rectangle is
                // moved in to keep the red inside the cell.
                p.drawRect(cell.adjusted(1, 1, -2, -2));
            } else {
                p.setPen(QPen(QColor(128, 128, 128), 1));
                p.drawRect(cell.adjusted(0, 0, -1, -1));
            }
        }
    }
    // A click in a gap between the thumbnails takes the focus and selects nothing.
    void mousePressEvent(QMouseEvent* e) override {
        setFocus();
        for (int i = 0; i < int(thumbs_.size()); ++i)
            if (Cell(i).contains(e->position().toPoint())) {
                if (OnSelect) OnSelect(i);
                return;
            }
    }
    // Arrow keys end here even without a handler; other keys go to the base class, so that Enter
    // and Tab keep working in the dialog.
    void keyPressEvent(QKeyEvent* e) override {
        static const std::pair<int, TThumbKey> keys[] = {
            {Qt::Key_Left, TThumbKey::Left}, {Qt::Key_Right, TThumbKey::Right}, {Qt::Key_Up, TThumbKey::Up}, {Qt::Key_Down, TThumbKey::Down}};
        for (const auto& [key, thumbKey] : keys)
            if (e->key() == key) {
                if (OnKey) OnKey(thumbKey);
                return;
            }
        QWidget::keyPressEvent(e);
    }

private:
    // A reference to the dialog's list, not a copy: the list must stay alive as long as the box
    // may paint.
    const std::vector<QImage>& thumbs_;
};

TIllustSettingDialog::TIllustSettingDialog(QWidget* owner) : QDialog(owner), editRect_(std::make_unique<TIllustRect>()) {
    setObjectName(QStringLiteral("IllustSettingDialog"));
    setWindowTitle(QString::fromUtf8("イラストの表示設定"));

    // One thumbnail is added for each mask number, even when its file cannot be loaded. It then
    // stays white, and the index in the list still equals the mask index.
    for (int i = 0; i < IllustMaskFileCount(); ++i) {
        QImage thumb(kThumbSize, kThumbSize, QImage::Format_RGB32);
        // A new QImage has undefined contents, so it is filled before anything is drawn.
        thumb.fill(Qt::white);
        if (const auto shape = TMetafileEx::LoadFromFile(IllustMaskFile(i))) {
            QPainter p(&thumb);
            shape->Draw(p, QRect(0, 0, kThumbSize, kThumbSize));
        }
        thumbs_.push_back(std::move(thumb));
    }

    pgcSetting_ = new QTabWidget(this);
    pgcSetting_->setObjectName(QStringLiteral("pgcSetting"));
    // Called once for each page, before that page is added, so the page count gives the names
    // their page number. Each call appends three buttons, and therefore index % 3 in zoomButtons_
    // is the zoom mode.
    auto zoomRow = [this](QWidget* page) {
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(QString::fromUtf8("表示倍率："), page));
        const char* captions[3] = {"全体", "ｘ１", "ｘ２"};
        for (int tag = 0; tag < 3; ++tag) {
            auto* b = new QToolButton(page);
            b->setObjectName(QStringLiteral("btnZoom%1_%2").arg(pgcSetting_->count()).arg(tag));
            b->setText(QString::fromUtf8(captions[tag]));
            b->setCheckable(true);
            b->setAutoExclusive(false);
            // A click toggles a checkable button, so clicking the active one would release it;
            // SetZoomMode sets all the checks again.
            connect(b, &QToolButton::clicked, this, [this, tag] { SetZoomMode(tag); });
            zoomButtons_.push_back(b);
            row->addWidget(b);
        }
        row->addStretch();
        return row;
    };

    // ---- 画像の向き ----
    auto* turnPage = new QWidget;
    turnPage->setObjectName("tsTurn");
    auto* flip = new QGroupBox(QString::fromUtf8("反転"), turnPage);
    // The array index is the kind handed to Flip: 0 turns the picture upside down, 1 swaps left
    // and right. The layout shows them in the other order.
    rbFlip_[1] = IllustRadio(flip, "rbFlipH", "左右に反転");
    rbFlip_[0] = IllustRadio(flip, "rbFlipV", "上下に反転");
    auto* btnFlip = new QPushButton(QString::fromUtf8("実行(&R)"), flip);
    btnFlip->setObjectName(QStringLiteral("btnFlip"));
    // Push buttons in a dialog normally take over Enter while focused; this leaves OK as the
    // default button.
    btnFlip->setAutoDefault(false);
    auto* fl = new QVBoxLayout(flip);
    fl->addWidget(rbFlip_[1]);
    fl->addWidget(rbFlip_[0]);
    fl->addWidget(btnFlip, 0, Qt::AlignRight);
    auto* turn = new QGroupBox(QString::fromUtf8("回転"), turnPage);
    rbRotate_[0] = IllustRadio(turn, "rbLeft90", "左90°");
    rbRotate_[1] = IllustRadio(turn, "rbRight90", "右90°");
    rbRotate_[2] = IllustRadio(turn, "rb180", "180°");
    auto* btnRotate = new QPushButton(QString::fromUtf8("実行(&T)"), turn);
    btnRotate->setObjectName(QStringLiteral("btnRotate"));
    btnRotate->setAutoDefault(false);
    auto* tl = new QVBoxLayout(turn);
    for (QRadioButton* r : rbRotate_) tl->addWidget(r);
    tl->addWidget(btnRotate, 0, Qt::AlignRight);
    auto* turnLayout = new QVBoxLayout(turnPage);
    turnLayout->addWidget(flip);
    turnLayout->addWidget(turn);
    turnLayout->addStretch();
    turnLayout->addLayout(zoomRow(turnPage));
    pgcSetting_->addTab(turnPage, QString::fromUtf8("画像の向き"));
    connect(btnFlip, &QPushButton::clicked, this, &TIllustSettingDialog::RunFlip);
    connect(btnRotate, &QPushButton::clicked, this, &TIllustSettingDialog::RunRotate);

    // ---- 型抜き・透明化 ----
    auto* cutPage = new QWidget;
    cutPage->setObjectName("tsCut");
    auto* display = new QGroupBox(QString::fromUtf8("表示"), cutPage);
    rbDisplay_[0] = IllustRadio(display, "rbAsIs", "そのまま");
    rbDisplay_[1] = IllustRadio(display, "rbMask", "型抜き");
    rbDisplay_[2] = IllustRadio(display, "rbTransparent", "透明色の指定");
    auto* dl = new QHBoxLayout(display);
    for (int tag = 0; tag < 3; ++tag) {
        dl->addWidget(rbDisplay_[tag]);
        // The clicked signal comes from the user alone, so LoadFromRect can check a button without
        // changing the mask or colour it has just read.
        connect(rbDisplay_[tag], &QRadioButton::clicked, this, [this, tag] { SetDisplay(tag); });
    }
    sbThumbs_ = new QScrollArea(cutPage);
    sbThumbs_->setObjectName(QStringLiteral("sbThumbs"));
    sbThumbs_->setAccessibleName(QString::fromUtf8("切り抜きの形"));
    sbThumbs_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Must follow the loop that fills thumbs_, since the box takes its size from that list.
    thumbBox_ = new TMaskThumbBox(thumbs_, sbThumbs_);
    sbThumbs_->setWidget(thumbBox_);
    // The vertical bar is off, so the height must hold both rows and also leave room for the
    // horizontal bar.
    sbThumbs_->setFixedHeight(thumbBox_->height() + sbThumbs_->horizontalScrollBar()->sizeHint().height() + 4);
    // Half a column per step: 35 pixels unscaled for 62 pixel thumbnails with gaps of 8.
    sbThumbs_->horizontalScrollBar()->setSingleStep((ScaleByDpi(kThumbSize, true) + ScaleByDpi(kThumbGap, true)) / 2);
    sbThumbs_->viewport()->installEventFilter(new WheelScroller(sbThumbs_));
    thumbBox_->OnSelect = [this](int i) { SelectMask(i); };
    thumbBox_->OnKey = [this](TThumbKey k) { ThumbKey(k); };
    lblHint_ = new QLabel(QString::fromUtf8("※切り抜き位置はドラッグで調整できます"), cutPage);
    lblHint_->setObjectName(QStringLiteral("lblHint"));
    pnlTransparent_ = new QWidget(cutPage);
    pnlTransparent_->setObjectName(QStringLiteral("pnlTransparent"));
    transparentSwatch_ = new QFrame(pnlTransparent_);
    transparentSwatch_->setObjectName(QStringLiteral("pnlTransparentColor"));
    transparentSwatch_->setFrameShape(QFrame::Panel);
    transparentSwatch_->setFrameShadow(QFrame::Sunken);
    transparentSwatch_->setFixedSize(40, 20);
    // Without this the swatch would not paint the window colour that SetTransparentPanel puts into
    // its palette.
    transparentSwatch_->setAutoFillBackground(true);
    auto* tp = new QHBoxLayout(pnlTransparent_);
    tp->addWidget(new QLabel(QString::fromUtf8("透明色："), pnlTransparent_));
    tp->addWidget(transparentSwatch_);
    tp->addWidget(new QLabel(QString::fromUtf8("(画像をクリックしてください)"), pnlTransparent_));
    tp->addStretch();
    auto* cutLayout = new QVBoxLayout(cutPage);
    cutLayout->addWidget(display);
    cutLayout->addWidget(sbThumbs_);
    cutLayout->addWidget(lblHint_);
    cutLayout->addWidget(pnlTransparent_);
    cutLayout->addStretch();
    cutLayout->addLayout(zoomRow(cutPage));
    pgcSetting_->addTab(cutPage, QString::fromUtf8("型抜き・透明化"));

    // ---- 飾り枠 ----
    framePage_ = new TFramePage(true, nullptr);
    framePage_->Changed = [this] { Redraw(); };
    auto* frameTab = new QWidget;
    frameTab->setObjectName("tsFrame");
    auto* frameLayout = new QVBoxLayout(frameTab);
    frameLayout->addWidget(framePage_);
    frameLayout->addLayout(zoomRow(frameTab));
    pgcSetting_->addTab(frameTab, QString::fromUtf8("飾り枠"));

    // ---- preview ----
    sbPreview_ = new QScrollArea(this);
    sbPreview_->setObjectName(QStringLiteral("sbPreview"));
    sbPreview_->setAccessibleName(QString::fromUtf8("プレビュー"));
    sbPreview_->setFixedSize(kPreviewBox, kPreviewBox);
    // PlaceInPreview sets the preview's size itself, so the area must not stretch it.
    sbPreview_->setWidgetResizable(false);
    preview_ = new TObjPreview;
    preview_->setObjectName(QStringLiteral("pbPreview"));
    preview_->SetObject(editRect_.get());
    preview_->HasOutline = [this] { return editRect_->Frame().FrameLine() || editRect_->Frame().Back(); };
    preview_->PaintOver = [this](QPainter& p) { PaintMask(p); };
    preview_->OnMousePress = [this](QMouseEvent* e) { PreviewPress(e); };
    preview_->OnMouseMove = [this](QMouseEvent* e) { PreviewMove(e); };
    preview_->OnMouseRelease = [this](QMouseEvent* e) { PreviewRelease(e); };
    sbPreview_->setWidget(preview_);
    sbPreview_->viewport()->installEventFilter(new WheelScroller(sbPreview_));

    const OkCancelRow ok = MakeOkCancelRow(this);
    ok.ok->setDefault(true);
    connect(ok.ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(ok.cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* body = new QHBoxLayout;
    body->addWidget(pgcSetting_, 1);
    body->addWidget(sbPreview_, 0, Qt::AlignTop);
    auto* main = new QVBoxLayout(this);
    main->addLayout(body);
    main->addLayout(ok.row);

    // Enter moves on through the settings instead of closing the dialog.
    QPushButton* okButton = ok.ok;
    // Looked up through a function so that Enter can go to the rotation that is checked then, with
    // the first one as a fallback.
    auto checkedTurn = [this]() -> QWidget* {
        for (QRadioButton* r : rbRotate_)
            if (r->isChecked()) return r;
        return rbRotate_[0];
    };
    for (QWidget* w : std::initializer_list<QWidget*>{rbDisplay_[0], rbDisplay_[1], rbDisplay_[2], framePage_->LineCountList(),
                                                      framePage_->CornerList(), framePage_->FrameBox()})
        MoveOnEnter(w);
    MoveOnEnter(rbFlip_[0], checkedTurn);
    MoveOnEnter(rbFlip_[1], checkedTurn);
    for (QWidget* w : std::initializer_list<QWidget*>{rbRotate_[0], rbRotate_[1], rbRotate_[2], framePage_->BackBox()})
        MoveOnEnter(w, [okButton] { return okButton; });
    MoveOnEnter(framePage_->LineWidthList(), [this] { return framePage_->BackBox(); });

    const IniFile ini(SettingsFilePath());
    // Needs all three pages to be in place, because their number is handed over with the stored
    // index.
    pgcSetting_->setCurrentIndex(StoredPageIndex(ini.ReadInteger(kIllustDesignSection, "IllustSet", 0), pgcSetting_->count()));
    // The help follows the page: the picture pages share one topic, the frame has its own.
    auto help = [this](int page) { setProperty("helpContext", page == 2 ? 124 : 123); };
    connect(pgcSetting_, &QTabWidget::currentChanged, this, help);
    help(pgcSetting_->currentIndex());
    // This restores the mode and the buttons; the zoom is first applied to a picture by
    // SetZoomMode, from LoadFromRect or showEvent.
    zoomMode_ = IllustZoomMode(ini.ReadInteger(kIllustDesignSection, "IllustSetRatio", 0));
    for (std::size_t i = 0; i < zoomButtons_.size(); ++i) zoomButtons_[i]->setChecked(int(i % 3) == zoomMode_);
    rbFlip_[0]->setChecked(true);
    rbRotate_[0]->setChecked(true);
}

// Stores page and zoom after cancel as well as after OK. The tab widget still exists at this
// point, as child widgets are deleted by the base class.
TIllustSettingDialog::~TIllustSettingDialog() {
    IniFile ini(SettingsFilePath());
    ini.WriteInteger(kIllustDesignSection, "IllustSet", pgcSetting_->currentIndex());
    ini.WriteInteger(kIllustDesignSection, "IllustSetRatio", zoomMode_);
    ini.UpdateFile();
}

// Remembers the colour and shows it, but leaves the working copy alone; callers that want it
// applied pass it to SetTransparentColor themselves.
void TIllustSettingDialog::SetTransparentPanel(TColor color) {
    transparentColor_ = color;
    QPalette p = transparentSwatch_->palette();
    p.setColor(QPalette::Window, ToQColor(color));
    transparentSwatch_->setPalette(p);
}

// Takes over the picture and derives the display from what is stored: a mask index of 0 or more
// wins over a transparent colour, and without either the picture is shown as it is.
void TIllustSettingDialog::LoadFromRect(const TIllustRect& rect) {
    editRect_->Assign(rect);
    const TRect l = editRect_->GetLayoutRect();
    // The place in the design is dropped and the size kept: the copy now starts at 0, 0.
    editRect_->SetLayoutRect({0, 0, l.Width(), l.Height()});
    selectedMask_ = 0;
    const Dib& picture = editRect_->GetBitmap();
    // Proposes a colour for a picture that has none: the pixel in column 0 of row height - 1. An
    // empty picture has no pixel to read, so it gets white.
    SetTransparentPanel(picture.IsEmpty() ? kWhite : BgrOf(picture.Rgb(0, picture.height - 1)));
    int display = 0;
    if (editRect_->MaskIndex() >= 0) {
        selectedMask_ = editRect_->MaskIndex();
        display = 1;
    } else if (editRect_->TransparentColor() != clNone) {
        SetTransparentPanel(editRect_->TransparentColor());
        display = 2;
    }
    rbDisplay_[display]->setChecked(true);
    sbThumbs_->setVisible(display == 1);
    lblHint_->setVisible(display == 1);
    pnlTransparent_->setVisible(display == 2);
    thumbBox_->selected = selectedMask_;
    framePage_->Load(editRect_->Frame());
    // Comes last, because it zooms, centres and redraws what was loaded above.
    SetZoomMode(zoomMode_);
}

// The radio buttons are the only record of the chosen display; 0 is the answer if none is checked.
int TIllustSettingDialog::Display() const {
    for (int tag = 0; tag < 3; ++tag)
        if (rbDisplay_[tag]->isChecked()) return tag;
    return 0;
}

void TIllustSettingDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    switch (pgcSetting_->currentIndex()) {
    case 0: rbFlip_[0]->setFocus(); break;
    case 1: rbDisplay_[Display()]->setFocus(); break;
    default: framePage_->FrameBox()->setFocus(); break;
    }
    // Repeated here because the viewport may not get its final size before the dialog is shown,
    // and both zoom and centring depend on it.
    SetZoomMode(zoomMode_);
}

// Centres the picture in the viewport at its present zoom. The screen rectangle is moved and keeps
// its size.
void TIllustSettingDialog::PlaceInPreview() {
    const QSize box = sbPreview_->viewport()->size();
    const TRect s = editRect_->GetScreenRect();
    const TPoint at = CenteredInBox(box.width(), box.height(), s.Width(), s.Height());
    editRect_->SetScreenRect({at.X, at.Y, at.X + s.Width(), at.Y + s.Height()});
    // The preview is as large as the picture, but at least nearly fills the viewport. With a
    // viewport of 318 pixels, a picture 100 wide gives 314 and one 500 wide gives 500, which
    // scrolls. The 4 pixels keep a small picture from bringing up scroll bars.
    preview_->resize(std::max(box.width() - 4, s.Width()), std::max(box.height() - 4, s.Height()));
}

void TIllustSettingDialog::SetZoomMode(int mode) {
    // Shrinking the preview first lets the scroll bars go, so that the viewport height read below
    // is not reduced by a horizontal bar.
    preview_->resize(0, 0);
    sbPreview_->horizontalScrollBar()->setValue(0);
    sbPreview_->verticalScrollBar()->setValue(0);
    const TRect l = editRect_->GetLayoutRect();
    const int box = sbPreview_->viewport()->height();
    zoomMode_ = IllustZoomMode(mode);
    // The three pages have their own buttons for the same mode, so all of them are brought into
    // line.
    for (std::size_t i = 0; i < zoomButtons_.size(); ++i) {
        const bool on = int(i % 3) == zoomMode_;
        zoomButtons_[i]->setChecked(on);
        ShowCaptionChecked(*zoomButtons_[i], on);
    }
    // The zoom must be set before PlaceInPreview, which reads the resulting screen rectangle.
    editRect_->SetZoom(IllustZoom(zoomMode_, box, l.Width(), l.Height()));
    PlaceInPreview();
    Redraw();
}

// Works on the picture as it is now, so a second run of the same flip is applied on top of the
// first.
void TIllustSettingDialog::RunFlip() {
    editRect_->Flip(rbFlip_[0]->isChecked() ? 0 : 1);
    Redraw();
}

void TIllustSettingDialog::RunRotate() {
    // Left 90° is the fallback when neither of the other two is checked.
    const int kind = rbRotate_[1]->isChecked() ? 1 : rbRotate_[2]->isChecked() ? 2 : 0;
    editRect_->Rotate(kind);
    // A quarter turn swaps width and height: a layout of 300 by 200 becomes 200 by 300 with the
    // same top-left corner. The picture is then centred again from unscrolled bars. A half turn
    // keeps the size and needs none of this.
    if (kind != 2) {
        const TRect l = editRect_->GetLayoutRect();
        editRect_->SetLayoutRect({l.Left, l.Top, l.Left + l.Height(), l.Top + l.Width()});
        sbPreview_->horizontalScrollBar()->setValue(0);
        sbPreview_->verticalScrollBar()->setValue(0);
        PlaceInPreview();
    }
    Redraw();
}

void TIllustSettingDialog::SetDisplay(int tag) {
    // For calls that do not come from the button. It sends no clicked signal, so the method does
    // not call itself again.
    if (!rbDisplay_[tag]->isChecked()) rbDisplay_[tag]->setChecked(true);
    sbThumbs_->setVisible(tag == 1);
    lblHint_->setVisible(tag == 1);
    pnlTransparent_->setVisible(tag == 2);
    // The dialog remembers the last mask and colour by itself, so going back to a display brings
    // back the earlier choice.
    if (tag == 1) editRect_->SetMaskIndex(selectedMask_);
    else if (tag == 2) editRect_->SetTransparentColor(transparentColor_);
    else {
        editRect_->SetMaskIndex(-1);
        editRect_->SetTransparentColor(clNone);
    }
    Redraw();
}

// An index outside the list or equal to the selection changes nothing. The current mask need not
// be stored again, since SetDisplay does that when masking is chosen.
void TIllustSettingDialog::SelectMask(int index) {
    if (index < 0 || index >= int(thumbs_.size()) || index == selectedMask_) return;
    selectedMask_ = index;
    thumbBox_->selected = index;
    thumbBox_->update();
    editRect_->SetMaskIndex(index);
    Redraw();
}

void TIllustSettingDialog::ThumbKey(TThumbKey key) {
    const int next = MoveThumbSelection(selectedMask_, key, int(thumbs_.size()));
    // No change means there was nowhere to go, so the area is not scrolled either.
    if (next == selectedMask_) return;
    SelectMask(next);
    const QRect cell = thumbBox_->Cell(next);
    // The margin on either side of the centre is half a thumbnail and the gap, 31 + 8 = 39 pixels
    // unscaled, which brings the whole thumbnail into view. The vertical margin is 0, as only the
    // horizontal bar is used.
    sbThumbs_->ensureVisible(cell.center().x(), cell.center().y(), cell.width() / 2 + kThumbGap, 0);
}

void TIllustSettingDialog::Redraw() { preview_->update(); }

// Draws the mask's dotted outline and eight handles over the picture, while masking is chosen and
// a mask shape exists.
void TIllustSettingDialog::PaintMask(QPainter& p) {
    if (Display() != 1 || !editRect_->MaskShape()) return;
    const TRect m = editRect_->MaskScreenRect();
    p.save();
    // Combining by exclusive or keeps the yellow visible on light and dark pictures: white turns
    // blue and black turns yellow. The save and restore keep this mode away from later painting.
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    QPen pen(QColor(255, 255, 0));
    pen.setStyle(Qt::DotLine);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRect(m.Left, m.Top, m.Width() - 1, m.Height() - 1));
    const int cx = (m.Left + m.Right) / 2 - 3, cy = (m.Top + m.Bottom) / 2 - 3;
    // Each handle is 7 pixels wide and centred on the outline. For a mask from 10 to 110 they
    // start at 7, 57 and 106, with centres at 10, 60 and 109, the last pixel inside.
    const int xs[3] = {m.Left - 3, cx, m.Right - 4}, ys[3] = {m.Top - 3, cy, m.Bottom - 4};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (i != 1 || j != 1) p.fillRect(xs[i], ys[j], 7, 7, QColor(255, 255, 0));
    p.restore();
}

// Does one of two things: picks the transparent colour under the mouse, or begins dragging the
// mask.
void TIllustSettingDialog::PreviewPress(QMouseEvent* e) {
    preview_->setFocus();
    const QPoint pt = e->position().toPoint();
    if (pgcSetting_->currentIndex() == 1 && Display() == 2) {
        const TRect s = editRect_->GetScreenRect();
        if (pt.x() >= s.Left && pt.x() < s.Right && pt.y() >= s.Top && pt.y() < s.Bottom) {
            // The colour is read from the preview as displayed, with zoom and frame, and not from
            // the picture's own data.
            const QImage shown = preview_->grab().toImage();
            const QColor c = shown.pixelColor(pt);
            // Red goes into the low byte, the order BgrOf also produces: red 255, green 128, blue
            // 0 gives 0x0080FF.
            SetTransparentPanel(TColor(c.red() | (c.green() << 8) | (c.blue() << 16)));
            editRect_->SetTransparentColor(transparentColor_);
            Redraw();
        }
        return;
    }
    if (Display() != 1 || e->button() != Qt::LeftButton) return;
    const Qt::CursorShape cursor = editRect_->GetMaskCursor(pt.x(), pt.y());
    // The arrow stands for a point where the mask cannot be grabbed, so no drag begins.
    if (cursor == Qt::ArrowCursor) return;
    pressed_ = true;
    dragStarted_ = false;
    // The four-way cursor means the whole mask is moved; other cursors mean that an edge or corner
    // is pulled.
    dragMove_ = cursor == Qt::SizeAllCursor;
    last_ = pt;
    const std::uint16_t zones = editRect_->GetMaskHitZone(pt.x(), pt.y());
    // The two zones share one number, horizontal in the low byte and vertical in the high one:
    // 0x0201 gives 1 and 2.
    hZone_ = zones & 0xFF;
    vZone_ = zones >> 8;
}

// Without a drag it just shows what a press here would do; during one it moves or resizes the mask
// step by step.
void TIllustSettingDialog::PreviewMove(QMouseEvent* e) {
    if (Display() != 1) {
        preview_->unsetCursor();
        return;
    }
    const QPoint pt = e->position().toPoint();
    // The button alone is not enough: pressed_ stays false when the press missed the mask, and
    // moving on with the button held must not drag it.
    if (!(e->buttons() & Qt::LeftButton) || !pressed_) {
        preview_->setCursor(editRect_->GetMaskCursor(pt.x(), pt.y()));
        return;
    }
    // Set on the first move, so a plain click does not count as a drag on release.
    dragStarted_ = true;
    const TMaskDrag step = DragMaskStep({editRect_->MaskScreenRect(), hZone_, vZone_}, dragMove_, {last_.x(), last_.y()},
                                        {pt.x(), pt.y()}, e->modifiers() & Qt::ShiftModifier);
    editRect_->SetMaskRect(step.Rect);
    // The step returns zones along with the rectangle, and both feed the next step.
    hZone_ = step.HZone;
    vZone_ = step.VZone;
    // Each step is measured from the previous point, not from where the press was.
    last_ = pt;
    Redraw();
}

void TIllustSettingDialog::PreviewRelease(QMouseEvent*) {
    pressed_ = false;
    if (!dragStarted_) return;
    // The finished mask is fitted to the picture's rectangle here, once per drag. A click without
    // a move returns above and leaves the mask as it was.
    editRect_->SetMaskRect(PullMaskOntoPicture(editRect_->MaskScreenRect(), editRect_->GetScreenRect()));
    dragStarted_ = false;
    Redraw();
}

}  // namespace qv
