/*
 * Lets the user choose a background (none, a picture, one colour or a gradient) and previews it on
 * a scaled card. The dialog edits its own TBackImage: SetBackImage copies the caller's in, the
 * handlers change that copy and call Repaint, and eventFilter draws it when the card is painted.
 * kindTag_, placementTag_ and colorKindTag_ remember the choice made in each radio group, and
 * ApplyKind folds them into the model's single kind. angle_ holds the last accepted angle while
 * the field may hold unfinished typing. Closing goes through done, which can refuse and keep the
 * dialog open.
 */
#include "printdialogs/BackImageDialog.h"

#include <algorithm>

#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/shared/AppSubForm.h"
#include "app/shared/AppSubMsgBox.h"
#include "app/shared/AppSubText.h"
#include "platform/draw/Canvas.h"
#include "app/settingsdialog/ColorDlg.h"
#include "platform/draw/DisplayList.h"
#include "platform/draw/DrawTypes.h"
#include "printmodel/ImageUtils.h"
#include "printdialogs/core/LayoutDlgParts.h"
#include "printdialogs/ObjSetCommon.h"
#include "printmodel/OleDD.h"
#include "platform/draw/TextMetrics.h"
#include "platform/InputMethod.h"
#include "platform/MessageBoxService.h"
#include "platform/text/SjisLiteral.h"
#include "platform/WaitCursor.h"
#include "app/shared/FormNames.h"

namespace qv {

namespace fs = std::filesystem;

namespace {

using ::qv::forms::U;

// The low byte is red and the high byte blue: 0xFF = 255, 0xA0 = 160, 0x5B = 91.
constexpr TColor kFirstColor = 0x5BA0FF;  // RGB 255, 160, 91

// The parent widget owns the button. Callers list the results in a vector whose index serves as
// the button's tag, so the order of the calls carries meaning.
QRadioButton* BackImageRadio(QWidget* parent, const char* name, const char* caption, QLayout* layout) {
    auto* b = new QRadioButton(U(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    layout->addWidget(b);
    return b;
}

// Checks buttons[tag] (the others unchecked) without running any handler, and colours the captions.
void Mark(const std::vector<QRadioButton*>& buttons, int tag) {
    // Sibling radio buttons are exclusive, so unchecking the current one has no effect until
    // another is checked; checking the tagged one then clears it. The caption therefore follows
    // the wanted state and not isChecked().
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        const QSignalBlocker block(buttons[i]);
        buttons[i]->setChecked(int(i) == tag);
        ShowCaptionChecked(*buttons[i], int(i) == tag);
    }
}

QFrame* BackImageSwatch(QWidget* parent, const char* name) {
    auto* f = new QFrame(parent);
    f->setObjectName(QString::fromLatin1(name));
    f->setFrameShape(QFrame::Panel);
    f->setFrameShadow(QFrame::Sunken);
    f->setFixedSize(40, 20);
    // Without this the Window colour that Paint sets would not be filled in.
    f->setAutoFillBackground(true);
    return f;
}

// Changes the Window role on a copy of the palette, so the frame's other colours stay as they
// were.
void Paint(QFrame* swatch, TColor color) {
    QPalette p = swatch->palette();
    p.setColor(QPalette::Window, ColorFromBgr(int(color)));
    swatch->setPalette(p);
}

// The colour buttons' picture: four colour squares.
QIcon ColorSetGlyph() {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    const QColor colors[4] = {QColor(255, 0, 0), QColor(0, 160, 0), QColor(0, 0, 255), QColor(255, 200, 0)};
    // The squares start at 1 or 8 in each direction and are 7 wide, filling pixels 1 to 14; the
    // black outline takes pixels 0 and 15.
    for (int i = 0; i < 4; ++i) p.fillRect(1 + (i % 2) * 7, 1 + (i / 2) * 7, 7, 7, colors[i]);
    p.setPen(Qt::black);
    p.drawRect(0, 0, 15, 15);
    return QIcon(pixmap);
}

}  // namespace

TBackImageDialog::TBackImageDialog(QWidget* owner) : QDialog(owner), backImage_(std::make_unique<TBackImage>()) {
    setObjectName("BackImageDialog");
    setWindowTitle(U("背景の選択"));
    SetHelpContext(this, kHelpContext);

    auto* root = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    root->addLayout(left);

    auto* kindGroup = new QGroupBox(U("種類"), this);
    kindGroup->setObjectName("gbKind");
    auto* kindRow = new QHBoxLayout(kindGroup);
    // The index of a button here is the kind tag and also the index of its page in pages_, so the
    // buttons and the addWidget calls below must keep the same order.
    kinds_ = {BackImageRadio(kindGroup, "rbNone", "なし", kindRow), BackImageRadio(kindGroup, "rbPicture", "画像を使用", kindRow),
              BackImageRadio(kindGroup, "rbColor", "色を指定", kindRow)};
    left->addWidget(kindGroup);

    pages_ = new QStackedWidget(this);
    pages_->setObjectName("pgcKind");
    // An empty page for "none" keeps the picture page at index 1 and the colour page at index 2.
    pages_->addWidget(new QWidget(pages_));

    // The picture page: the button, then placement and orientation on two tabs.
    auto* picturePage = new QWidget(pages_);
    picturePage->setObjectName("tsPicture");
    auto* pictureColumn = new QVBoxLayout(picturePage);
    btnSelect_ = new QPushButton(U("画像を選択(&S)"), picturePage);
    btnSelect_->setObjectName("btnSelect");
    // Push buttons in a dialog are auto-default and would take over the Enter key while focused;
    // switching that off leaves it to OK.
    btnSelect_->setAutoDefault(false);
    pictureColumn->addWidget(btnSelect_, 0, Qt::AlignLeft);
    auto* pictureTabs = new QTabWidget(picturePage);
    pictureTabs->setObjectName("pgcPicture");
    auto* placementPage = new QWidget(pictureTabs);
    placementPage->setObjectName("tsPlacement");
    auto* placementColumn = new QVBoxLayout(placementPage);
    // The index is added to kBackFitted to get the kind, so the order must follow the kind
    // constants.
    placements_ = {BackImageRadio(placementPage, "rbFit", "用紙サイズにあわせて表示", placementColumn),
                   BackImageRadio(placementPage, "rbCenter", "中央に表示", placementColumn),
                   BackImageRadio(placementPage, "rbTile", "並べて表示", placementColumn)};
    pictureTabs->addTab(placementPage, U("画像の配置"));
    auto* turnPage = new QWidget(pictureTabs);
    turnPage->setObjectName("tsTurn");
    auto* turnColumn = new QVBoxLayout(turnPage);
    auto* flipGroup = new QGroupBox(U("反転"), turnPage);
    auto* flipRow = new QHBoxLayout(flipGroup);
    // Index 0 or 1 is passed to Flip as it is, so the order is part of the meaning; the same holds
    // for turns_ and Rotate.
    flips_ = {BackImageRadio(flipGroup, "rbFlipVertical", "上下に反転", flipRow), BackImageRadio(flipGroup, "rbFlipHorizontal", "左右に反転", flipRow)};
    auto* btnFlip = new QPushButton(U("実行(&R)"), flipGroup);
    btnFlip->setObjectName("btnFlip");
    btnFlip->setAutoDefault(false);
    flipRow->addWidget(btnFlip);
    turnColumn->addWidget(flipGroup);
    auto* turnGroup = new QGroupBox(U("回転"), turnPage);
    auto* turnRow = new QHBoxLayout(turnGroup);
    turns_ = {BackImageRadio(turnGroup, "rbLeft90", "左90°", turnRow), BackImageRadio(turnGroup, "rbRight90", "右90°", turnRow),
              BackImageRadio(turnGroup, "rb180", "180°", turnRow)};
    auto* btnTurn = new QPushButton(U("実行(&T)"), turnGroup);
    btnTurn->setObjectName("btnRotate");
    btnTurn->setAutoDefault(false);
    turnRow->addWidget(btnTurn);
    turnColumn->addWidget(turnGroup);
    pictureTabs->addTab(turnPage, U("画像の向き"));
    pictureColumn->addWidget(pictureTabs);
    pages_->addWidget(picturePage);

    // The colour page.
    auto* colorPage = new QWidget(pages_);
    colorPage->setObjectName("tsColor");
    auto* colorColumn = new QVBoxLayout(colorPage);
    auto* colorKindRow = new QHBoxLayout;
    colorKinds_ = {BackImageRadio(colorPage, "rbSingle", "単色", colorKindRow), BackImageRadio(colorPage, "rbGradation", "グラデーション", colorKindRow)};
    colorColumn->addLayout(colorKindRow);
    // Builds one colour row, stores its swatch and button in the members passed by reference, and
    // returns the label so that the caller can keep it.
    auto colorRow = [&](const char* label, const char* swatch, const char* button, QFrame*& panel, QToolButton*& b) {
        auto* row = new QHBoxLayout;
        auto* l = new QLabel(U(label), colorPage);
        row->addWidget(l);
        panel = BackImageSwatch(colorPage, swatch);
        row->addWidget(panel);
        b = new QToolButton(colorPage);
        b->setObjectName(QString::fromLatin1(button));
        b->setIcon(ColorSetGlyph());
        // A button that shows a picture alone needs a name a user (and the manual) can call it by.
        b->setToolTip(U("色の選択"));
        b->setAccessibleName(QString::fromUtf8(label) + QString::fromUtf8("の設定"));
        row->addWidget(b);
        row->addStretch(1);
        colorColumn->addLayout(row);
        return l;
    };
    colorRow("色１", "pnlColor1", "btnColor1", color1_, btnColor1_);
    // The second row's label is kept because ChooseColorKind hides it for a single colour; the
    // first row stays visible for both colour kinds.
    lblColor2_ = colorRow("色２", "pnlColor2", "btnColor2", color2_, btnColor2_);
    lblColor2_->setObjectName("lblColor2");
    auto* angleRow = new QHBoxLayout;
    lblAngle_ = new QLabel(U("角度"), colorPage);
    lblAngle_->setObjectName("lblAngle");
    angleRow->addWidget(lblAngle_);
    edtAngle_ = new QLineEdit(colorPage);
    edtAngle_->setObjectName("edtAngle");
    edtAngle_->setFixedWidth(48);
    SetDigitsInput(*edtAngle_, 3);
    // The filter sees Enter, the arrow keys and the loss of focus before the field does.
    edtAngle_->installEventFilter(this);
    angleRow->addWidget(edtAngle_);
    // Both arrows sit in one widget, so ChooseColorKind shows or hides them together.
    udAngle_ = new QWidget(colorPage);
    udAngle_->setObjectName("udAngle");
    auto* arrows = new QVBoxLayout(udAngle_);
    arrows->setContentsMargins(0, 0, 0, 0);
    arrows->setSpacing(0);
    auto* up = new QToolButton(udAngle_);
    up->setArrowType(Qt::UpArrow);
    up->setFixedSize(16, 11);
    auto* down = new QToolButton(udAngle_);
    down->setArrowType(Qt::DownArrow);
    down->setFixedSize(16, 11);
    arrows->addWidget(up);
    arrows->addWidget(down);
    angleRow->addWidget(udAngle_);
    angleRow->addStretch(1);
    colorColumn->addLayout(angleRow);
    colorColumn->addStretch(1);
    pages_->addWidget(colorPage);
    left->addWidget(pages_, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnOk_ = new QPushButton(U("OK"), this);
    btnOk_->setObjectName("btnOK");
    btnOk_->setDefault(true);
    auto* cancel = new QPushButton(U("キャンセル"), this);
    cancel->setObjectName("btnCancel");
    cancel->setAutoDefault(false);
    buttons->addWidget(btnOk_);
    buttons->addWidget(cancel);
    left->addLayout(buttons);

    preview_ = new QWidget(this);
    preview_->setObjectName("pnlPreview");
    preview_->setFixedSize(kPreviewSize, kPreviewSize);
    // The card is in no layout; SetBackImage places it inside the preview by hand.
    card_ = new QWidget(preview_);
    card_->setObjectName("pnlCard");
    card_->setAutoFillBackground(true);
    QPalette white = card_->palette();
    white.setColor(QPalette::Window, Qt::white);
    card_->setPalette(white);
    card_->installEventFilter(this);
    root->addWidget(preview_, 0, Qt::AlignTop);

    // The handlers listen to clicked, which setChecked does not emit, so Mark can change buttons
    // from within a handler without calling it again.
    for (std::size_t i = 0; i < kinds_.size(); ++i)
        connect(kinds_[i], &QRadioButton::clicked, this, [this, i] { ChooseKind(int(i)); });
    for (std::size_t i = 0; i < placements_.size(); ++i)
        connect(placements_[i], &QRadioButton::clicked, this, [this, i] { ChoosePlacement(int(i)); });
    for (std::size_t i = 0; i < colorKinds_.size(); ++i)
        connect(colorKinds_[i], &QRadioButton::clicked, this, [this, i] { ChooseColorKind(int(i)); });
    // Choosing a direction only marks it; the picture changes when the group's button is pressed.
    // The lambda holds a pointer to a member vector, which lives as long as the dialog.
    for (auto* group : {&flips_, &turns_})
        for (std::size_t i = 0; i < group->size(); ++i)
            connect((*group)[i], &QRadioButton::clicked, this, [group, i] { Mark(*group, int(i)); });
    connect(btnFlip, &QPushButton::clicked, this, [this] {
        if (backImage_->IsEmpty()) return;
        backImage_->Flip(CheckedIndex(flips_, 0));
        Repaint();
    });
    connect(btnTurn, &QPushButton::clicked, this, [this] {
        if (backImage_->IsEmpty()) return;
        backImage_->Rotate(CheckedIndex(turns_, 0));
        Repaint();
    });
    connect(btnSelect_, &QPushButton::clicked, this, [this] {
        if (OnSelectPicture) OnSelectPicture();
    });
    connect(btnColor1_, &QToolButton::clicked, this, [this] { ChooseColor(0); });
    connect(btnColor2_, &QToolButton::clicked, this, [this] { ChooseColor(1); });
    // ShowAngle comes first because it stores the clamped value in angle_, which SetAngle then
    // reads.
    const auto step = [this](int delta) {
        ShowAngle(std::clamp(angle_ + delta, 0, kMaxGradationAngle));
        backImage_->SetAngle(angle_);
        Repaint();
    };
    connect(up, &QToolButton::clicked, this, [step] { step(1); });
    connect(down, &QToolButton::clicked, this, [step] { step(-1); });
    // Typing takes the default mark from OK, while a text set by ShowAngle gives it back, as
    // angleUpdating_ is true only during that call.
    connect(edtAngle_, &QLineEdit::textChanged, this, [this] { btnOk_->setDefault(angleUpdating_); });
    connect(btnOk_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // A fresh background: none, fitted, upside down, left 90°, single colour; the up-down at 0.
    Mark(flips_, 0);
    Mark(turns_, 0);
    // The tags are set before ChooseColorKind and ChooseKind because ApplyKind reads them.
    placementTag_ = 0;
    colorKindTag_ = 0;
    Mark(placements_, 0);
    Mark(colorKinds_, 0);
    ChooseColorKind(0);
    ChooseKind(0);
    ShowAngle(0);
}

TBackImageDialog::~TBackImageDialog() {
    // Still set only when the dialog is destroyed without having passed through done since it was
    // last shown.
    if (drop_) drop_->Revoke();
}

QRect TBackImageDialog::CardGeometry() const { return card_->geometry(); }

void TBackImageDialog::SetBackImage(const TBackImage& source) {
    // Everything below works on this copy, so the caller's background is untouched whether the
    // dialog is accepted or cancelled.
    backImage_->Assign(source);
    const TPoint paper = backImage_->PaperSize();
    // Paper size is in tenths of a millimetre, 254 to the inch, and becomes pixels at 96 per inch:
    // 1000 by 1480 gives 378 by 559.
    const int w = int(RoundHalfAway(paper.X / 254.0L * 96)), h = int(RoundHalfAway(paper.Y / 254.0L * 96));
    // The longer side fills nine tenths of the preview. A paper without size would divide by zero,
    // so it keeps a zoom of 1.
    const double zoom = std::max(w, h) > 0 ? kPreviewSize * 0.9 / std::max(w, h) : 1.0;
    backImage_->SetZoom(zoom);
    const int cw = int(RoundHalfAway(w * zoom)), ch = int(RoundHalfAway(h * zoom));
    // Half of the space left over goes on each side, which centres the card.
    card_->setGeometry((kPreviewSize - cw) / 2, (kPreviewSize - ch) / 2, cw, ch);

    const std::uint8_t kind = backImage_->Kind();
    // The comparison relies on the order of the constants: none and the placements come up to
    // kBackTiled, the colour kinds after it.
    if (kind <= kBackTiled) {
        // A background without colours gets starting ones, so that switching to the colour page
        // shows a usable pair.
        backImage_->SetColor1(kFirstColor);
        backImage_->SetColor2(kWhite);
        if (kind == kBackNone) {
            ChooseKind(0);
        } else {
            // Set before ChooseKind, which rebuilds the kind as kBackFitted + placementTag_ and
            // would otherwise replace the loaded placement with the previous one.
            placementTag_ = kind - kBackFitted;
            Mark(placements_, placementTag_);
            ChooseKind(1);
        }
    } else if (kind == kBackColor) {
        backImage_->SetColor2(kWhite);
        colorKindTag_ = 0;
        Mark(colorKinds_, 0);
        ChooseKind(2);
        ChooseColorKind(0);
    } else {
        colorKindTag_ = 1;
        Mark(colorKinds_, 1);
        // Read before the two calls below set the kind again, so the field shows the angle that
        // came with the source.
        const int angle = backImage_->Angle();
        ChooseKind(2);
        ChooseColorKind(1);
        ShowAngle(std::clamp(angle, 0, kMaxGradationAngle));
    }
    ShowColors();
    Repaint();
}

// Stores the tag before ApplyKind, which derives the kind from it. The placement and colour tags
// are left alone, so going to another kind and back restores the earlier choice there.
void TBackImageDialog::ChooseKind(int tag) {
    kindTag_ = tag;
    Mark(kinds_, tag);
    pages_->setCurrentIndex(tag);
    SetHelpContext(this, kHelpContext);
    ApplyKind();
    Repaint();
}

void TBackImageDialog::ApplyKind() {
    if (kindTag_ == 0) backImage_->SetKind(kBackNone);
    else if (kindTag_ == 1) backImage_->SetKind(std::uint8_t(kBackFitted + placementTag_));
    else backImage_->SetKind(colorKindTag_ == 0 ? kBackColor : kBackGradient);
}

void TBackImageDialog::ChoosePlacement(int tag) {
    placementTag_ = tag;
    Mark(placements_, tag);
    // Sets the kind without looking at kindTag_: the placement buttons are on the picture page,
    // which is current only while that tag is 1.
    backImage_->SetKind(std::uint8_t(kBackFitted + tag));
    Repaint();
}

void TBackImageDialog::ChooseColorKind(int tag) {
    colorKindTag_ = tag;
    Mark(colorKinds_, tag);
    // The constructor calls this while no colour background is chosen, so the model's kind changes
    // only when the colour page is the current one; otherwise just the tag is remembered for
    // ApplyKind.
    if (kindTag_ == 2) backImage_->SetKind(tag == 0 ? kBackColor : kBackGradient);
    // The second colour and the angle mean something only for a gradient.
    for (QWidget* w : std::initializer_list<QWidget*>{color2_, btnColor2_, edtAngle_, udAngle_, lblColor2_, lblAngle_})
        w->setVisible(tag == 1);
    Repaint();
}

void TBackImageDialog::ShowColors() {
    Paint(color1_, backImage_->Color1());
    Paint(color2_, backImage_->Color2());
}

void TBackImageDialog::ChooseColor(int tag) {
    QColor color = ColorFromBgr(int(tag == 0 ? backImage_->Color1() : backImage_->Color2()));
    // A false result ends here with the model and swatches unchanged.
    if (!ChooseColorWithCustomColors(this, color, nullptr, CustomColorSave::Always)) return;
    const TColor chosen = TColor(BgrFromColor(color));
    if (tag == 0) backImage_->SetColor1(chosen);
    else backImage_->SetColor2(chosen);
    ShowColors();
    Repaint();
}

// Updates the field and angle_ but not the model; callers that change the angle pass it to
// SetAngle themselves. The flag tells the textChanged handler that the text does not come from
// typing.
void TBackImageDialog::ShowAngle(int position) {
    angle_ = position;
    angleUpdating_ = true;
    edtAngle_->setText(QString::number(position));
    angleUpdating_ = false;
}

// Accepts a whole number from 0 to kMaxGradationAngle with blanks around it. Empty text, other
// characters and numbers out of range all give nullopt. Both AngleEditDone and done judge the
// field by this one rule.
std::optional<int> GradationAngle(const QString& text) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok || value < 0 || value > kMaxGradationAngle) return std::nullopt;
    return value;
}

void TBackImageDialog::AngleEditDone() {
    // Needed even though ShowAngle can restore the default: when "45" was typed, setting "45"
    // again changes nothing and textChanged is not emitted.
    btnOk_->setDefault(true);
    const std::optional<int> angle = GradationAngle(edtAngle_->text());
    if (!angle) {
        // An emptied field goes back to the last accepted angle, while a wrong entry stays visible
        // for the user to correct and for done to refuse.
        if (edtAngle_->text().trimmed().isEmpty()) ShowAngle(angle_);
        return;
    }
    ShowAngle(*angle);
    backImage_->SetAngle(angle_);
    Repaint();
}

void TBackImageDialog::AngleKey(int key) {
    int delta = 0;
    switch (key) {
    case Qt::Key_PageUp: delta = 10; break;
    case Qt::Key_PageDown: delta = -10; break;
    case Qt::Key_Up: delta = 1; break;
    case Qt::Key_Down: delta = -1; break;
    default: return;
    }
    // Steps start from angle_, not from uncommitted typing, and stop at the ends without wrapping:
    // Page Down at 5 gives 0.
    ShowAngle(std::clamp(angle_ + delta, 0, kMaxGradationAngle));
    backImage_->SetAngle(angle_);
    Repaint();
}

bool TBackImageDialog::eventFilter(QObject* watched, QEvent* e) {
    if (watched == edtAngle_) {
        // Not consumed, so the field still handles its own loss of focus.
        if (e->type() == QEvent::FocusOut) AngleEditDone();
        if (e->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(e)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                AngleEditDone();
                // Consuming Enter makes it commit the angle only; passed on, it could reach the
                // dialog and press its default button.
                return true;
            }
            if (key == Qt::Key_PageUp || key == Qt::Key_PageDown || key == Qt::Key_Up || key == Qt::Key_Down) {
                AngleKey(key);
                return true;
            }
        }
    }
    if (watched == card_ && e->type() == QEvent::Paint) {
        QPainter painter(card_);
        PainterSink sink(painter, true);
        TCanvas canvas(sink, QtMetrics(), DeviceCaps{});
        // The origin is the card's corner, and the scale is the zoom that SetBackImage gave the
        // model. Qt has already filled the card with white before this event.
        backImage_->Draw(canvas, 0, 0);
        painter.setPen(QPen(QColor(128, 128, 128), 1));
        painter.setBrush(Qt::NoBrush);
        // A one-pixel outline extends one pixel past the rectangle's width and height, so without
        // the adjustment the right and bottom edges would be cut off.
        painter.drawRect(card_->rect().adjusted(0, 0, -1, -1));
        // Consumed, so the card's own paint handler does not run after this drawing.
        return true;
    }
    return QDialog::eventFilter(watched, e);
}

void TBackImageDialog::TakePicture(const fs::path& file) {
    // A picture dropped while another kind is shown switches the dialog to the picture page first,
    // with the placement chosen last.
    if (kindTag_ != 1) {
        ChooseKind(1);
        kinds_[1]->setFocus();
    }
    {
        WaitCursor wait;
        // Used when loading leaves the value alone; a result of zero or less falls back to 72 as
        // well.
        int dpi = 72;
        const std::unique_ptr<TGraphic> graphic = LoadChosenPicture(file, dpi, this);
        // When nothing was loaded, the previous picture and its resolution stay. The graphic is
        // destroyed at the end of this block, so its pointer must not be used later.
        if (graphic) {
            backImage_->SetGraphic(graphic.get());
            backImage_->SetResolution(dpi > 0 ? dpi : 72);
        }
    }
    Repaint();
}

void TBackImageDialog::SetPictureWaiting(bool waiting) { btnSelect_->setEnabled(!waiting); }

void TBackImageDialog::Repaint() { card_->update(); }

void TBackImageDialog::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Show events can come more than once, so the drop target is created only when there is none;
    // done removes it, and showing the dialog again makes a new one.
    if (!drop_) {
        drop_ = std::make_unique<TFileDD>(card_);
        drop_->OnDropFiles = [this](TFileDD*, const std::vector<fs::path>& files, Qt::KeyboardModifiers, QPoint,
                                    Qt::DropAction&) {
            // Of several dropped files only the first is used.
            if (!files.empty()) TakePicture(files.front());
        };
    }
}

void TBackImageDialog::done(int result) {
    // Checks the text in the field and not angle_, because a refused entry never reaches angle_.
    // Returning without QDialog::done keeps the dialog open; cancelling skips the check.
    if (result == Accepted && backImage_->Kind() == kBackGradient && !GradationAngle(edtAngle_->text())) {
        ShowMsgBoxPos(this, text::Sjis("角度は0～359の範囲で入力してください  "), "", MB_OK | MB_ICONINFORMATION);
        edtAngle_->setFocus();
        edtAngle_->selectAll();
        return;
    }
    const std::uint8_t kind = backImage_->Kind();
    // A placement without a picture has nothing to draw, so it is stored as no background, for
    // instance when the user picks the picture page and presses OK without selecting one.
    if (kind >= kBackFitted && kind <= kBackTiled && backImage_->Data().IsEmpty()) backImage_->SetKind(kBackNone);
    if (drop_) {
        drop_->Revoke();
        drop_.reset();
    }
    QDialog::done(result);
}

}  // namespace qv
