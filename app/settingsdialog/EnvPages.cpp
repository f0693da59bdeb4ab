// The settings dialog's pages as built: the seven pages of "環境設定" and the up-down arrows of the
// history edit. What the dialog does with them is in Env.cpp.
#include "app/settingsdialog/Env.h"
#include "app/settingsdialog/EnvGlyphs.h"
#include "app/widgets/DrawnIcon.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QAbstractItemView>
#include <QPainter>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "app/shared/AppSubForm.h"
#include "app/shared/AppSubText.h"
#include "app/settingsdialog/ColorDlg.h"
#include "app/settings/MapSoftNames.h"
#include "app/widgets/NumEdit.h"
#include "app/widgets/PaintPanel.h"
#include "platform/InputMethod.h"
#include "platform/QtText.h"
#include "app/settings/Settings.h"
#include "app/shared/FormNames.h"

namespace qv {

namespace {

// Builds the widgets of the settings dialog, one Make method for a page, and returns each page for
// the caller to place. The methods keep the controls the dialog needs later in TEnvironment's
// members, so a page has to be made before its members are used. They set limits and layout and
// connect the buttons to the dialog's handlers, but fill in no settings. The combo boxes and edits
// have the dialog as their event filter, so it sees their events first. TUpDown holds a number of
// its own, lets OnChanging refuse a step and reports an accepted one through Clicked, which the
// history edit follows.
constexpr int kMaxDataPathChars = 200;

using ::qv::forms::U;

// The glyphs of the two colour buttons: a swatch of colours, and the default colour with a cross.
QIcon ColorSetGlyph() {
    return DrawnIcon(16, [](QPainter& p) {
        const QColor colours[] = {Qt::red, Qt::yellow, Qt::green, Qt::blue};
        // The remainder of i picks the column and the quotient the row, so i = 3 puts blue at (8,
        // 8). Squares of 7 in steps of 8 leave a gap of one pixel between the colours.
        for (int i = 0; i < 4; ++i) p.fillRect(QRectF((i % 2) * 8, (i / 2) * 8, 7, 7), colours[i]);
    });
}

QIcon ColorDeleteGlyph() {
    return DrawnIcon(16, [](QPainter& p) {
        // The constant is in BGR order, so it has to pass through ColorFromBgr: 0xDFFFEF is red
        // EF, green FF and blue DF.
        p.fillRect(QRectF(1, 1, 14, 14), ColorFromBgr(kDefaultBGColor));
        p.setPen(QColor(Qt::darkGray));
        // The half pixels centre the one-pixel line on whole pixels. It runs from 1.5 to 14.5 and
        // so covers the outermost pixels of the square filled from 1 to 15.
        p.drawRect(QRectF(1.5, 1.5, 13, 13));
        p.setPen(QPen(Qt::red, 2));
        p.drawLine(QPointF(4, 4), QPointF(12, 12));
        p.drawLine(QPointF(12, 4), QPointF(4, 12));
    });
}

// A list of folders whose current path, when it is longer than the list is wide, shows with its
// middle left out (whole in its tip and in the drop-down) instead of widening the dialog.
class PathComboBox final : public QComboBox {
public:
    explicit PathComboBox(QWidget* parent) : QComboBox(parent) {
        // The width then follows the minimum contents length and not the longest item, which is
        // what keeps a long path from widening the dialog.
        setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        // An entry too long for the drop-down also loses its middle, so the start of the path and
        // its last folder stay readable.
        view()->setTextElideMode(Qt::ElideMiddle);
        // The signal also comes when the program changes the selection, so the tip keeps up
        // without a call from outside.
        connect(this, &QComboBox::currentTextChanged, this, [this](const QString& text) { setToolTip(text); });
    }

protected:
    // Draws in the usual two steps, first the frame with its arrow and then the label, so that the
    // text can be shortened in between.
    void paintEvent(QPaintEvent*) override {
        QStylePainter painter(this);
        painter.setPen(palette().color(QPalette::Text));
        QStyleOptionComboBox option;
        initStyleOption(&option);
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
        const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
        // The label's text starts after the icon and a gap of 4 pixels. Without taking both off,
        // the shortened text would still be too wide for the field.
        const int icon = option.currentIcon.isNull() ? 0 : option.iconSize.width() + 4;
        // Only the style option's copy of the text is shortened; currentText() still returns the
        // whole path. A field of 200 pixels with a 16-pixel icon leaves 180 for the text.
        option.currentText = fontMetrics().elidedText(option.currentText, Qt::ElideMiddle, field.width() - icon);
        painter.drawControl(QStyle::CE_ComboBoxLabel, option);
    }
};

}  // namespace

// ----- TUpDown ------------------------------------------------------------------------------------

TUpDown::TUpDown(int min, int max, QWidget* parent) : QWidget(parent), min_(min), max_(max), position_(min) {
    btnUp = new QToolButton(this);
    btnUp->setObjectName(QStringLiteral("btnUp"));
    btnUp->setArrowType(Qt::UpArrow);
    btnDown = new QToolButton(this);
    btnDown->setObjectName(QStringLiteral("btnDown"));
    btnDown->setArrowType(Qt::DownArrow);
    for (QToolButton* b : {btnUp, btnDown}) {
        // A click on an arrow leaves the focus where it was, so the edit beside it does not lose
        // it at every step.
        b->setFocusPolicy(Qt::NoFocus);
        // While an arrow is held down, Qt repeats clicked, and each repeat goes through Click as a
        // step of its own.
        b->setAutoRepeat(true);
        b->setFixedSize(16, 11);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(btnUp);
    layout->addWidget(btnDown);
    connect(btnUp, &QToolButton::clicked, this, [this] { Click(1); });
    connect(btnDown, &QToolButton::clicked, this, [this] { Click(-1); });
}

// Brings a value outside the range to the nearest limit and emits nothing, so code that sets the
// position gets no Clicked in return.
void TUpDown::SetPosition(int value) { position_ = std::clamp(value, min_, max_); }

void TUpDown::Click(int step) {
    const int wanted = position_ + step;
    // OnChanging is asked before the range is checked, so it can be given a number outside it,
    // such as 31 when the position is 30. With no OnChanging set, the step needs no consent.
    if (OnChanging && !OnChanging(wanted)) return;
    // A step past a limit is dropped, not clamped, so Clicked is not emitted again while an arrow
    // is held at the end of the range.
    if (wanted < min_ || wanted > max_) return;
    // The position is stored before the signal, so a handler that calls back into this object
    // works on the new number.
    position_ = wanted;
    emit Clicked(position_);
}
QWidget* TEnvironment::MakeBasicPage() {
    // The page belongs to the dialog, the groups to the page and the controls to their groups. Qt
    // deletes them along that chain, so nothing here is deleted by hand.
    auto* page = new QWidget(this);
    auto* drive = new QGroupBox(U("検索データドライブ"), page);
    cbxDrive = new PathComboBox(drive);
    cbxDrive->setObjectName(QStringLiteral("cbxDrive"));
    cbxDrive->setMinimumContentsLength(20);
    cbxDrive->installEventFilter(this);
    btnDriveRefresh = new QPushButton(style()->standardIcon(QStyle::SP_DriveCDIcon), U("更新"), drive);
    btnDriveRefresh->setObjectName(QStringLiteral("btnDriveRefresh"));
    btnHddInstall = new QPushButton(style()->standardIcon(QStyle::SP_DriveHDIcon), U("電話帳データのインストール"), drive);
    btnHddInstall->setObjectName(QStringLiteral("btnHddInstall"));
    auto* driveRow = new QHBoxLayout;
    driveRow->addWidget(cbxDrive, 1);
    driveRow->addWidget(btnDriveRefresh);
    auto* installRow = new QHBoxLayout;
    installRow->addStretch();
    installRow->addWidget(btnHddInstall);
    auto* driveLayout = new QVBoxLayout(drive);
    driveLayout->addLayout(driveRow);
    driveLayout->addLayout(installRow);

    auto* data = new QGroupBox(U("データ保存フォルダー"), page);
    cbxDataPath = new QComboBox(data);
    cbxDataPath->setObjectName(QStringLiteral("cbxDataPath"));
    cbxDataPath->setEditable(true);
    // Without this, Enter would add the typed text to the list even if the folder is later
    // refused.
    cbxDataPath->setInsertPolicy(QComboBox::NoInsert);
    // This limit counts characters while CheckDataFolder counts CP932 bytes. A path of 150 kanji
    // can be typed here and is still refused there at about 300 bytes.
    cbxDataPath->lineEdit()->setMaxLength(kMaxDataPathChars);
    cbxDataPath->setMinimumContentsLength(36);
    // Like PathComboBox, the list keeps its width however long the recent folders are; here the
    // minimum is 36 characters.
    cbxDataPath->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cbxDataPath->installEventFilter(this);
    btnDataPath = new QPushButton(style()->standardIcon(QStyle::SP_DirOpenIcon), U("参照"), data);
    btnDataPath->setObjectName(QStringLiteral("btnDataPath"));
    auto* dataRow = new QHBoxLayout(data);
    dataRow->addWidget(cbxDataPath, 1);
    dataRow->addWidget(btnDataPath);

    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(drive);
    layout->addWidget(data);
    // The stretch takes the spare height, so the groups keep their own height at the top. The
    // other pages end in the same way.
    layout->addStretch();

    connect(btnDriveRefresh, &QPushButton::clicked, this, &TEnvironment::btnDriveRefreshClick);
    connect(btnHddInstall, &QPushButton::clicked, this, &TEnvironment::btnHddInstallClick);
    connect(btnDataPath, &QPushButton::clicked, this, &TEnvironment::btnDataPathClick);
    return page;
}

QWidget* TEnvironment::MakeOperationPage() {
    auto* page = new QWidget(this);
    auto* start = new QGroupBox(U("起動時"), page);
    chkViewSplash = new QCheckBox(U("アプリケーション起動時にスプラッシュ画面を表示する"), start);
    chkViewSplash->setObjectName(QStringLiteral("chkViewSplash"));
    (new QVBoxLayout(start))->addWidget(chkViewSplash);

    auto* history = new QGroupBox(U("名称住所検索・カテゴリ検索"), page);
    edtHisCount = new QLineEdit(history);
    edtHisCount->setObjectName(QStringLiteral("edtHisCount"));
    // Two characters are enough for the highest count, 30, but still let 31 to 99 be typed, so the
    // range has to be checked when the text is taken.
    edtHisCount->setMaxLength(2);
    edtHisCount->setAlignment(Qt::AlignRight);
    // Measured in the edit's own font: room for three digits where two can be typed, and 12 pixels
    // for the frame and margins.
    edtHisCount->setFixedWidth(edtHisCount->fontMetrics().horizontalAdvance(QStringLiteral("000")) + 12);
    edtHisCount->setInputMethodHints(Qt::ImhDigitsOnly);
    SetNumberInput(*edtHisCount, 2);
    edtHisCount->installEventFilter(this);
    udHisCount = new TUpDown(0, kMaxHisCount, history);
    udHisCount->setObjectName(QStringLiteral("udHisCount"));
    // The same range as the one given to the constructor, so a step to -1 or 31 is already refused
    // here.
    udHisCount->OnChanging = [](int wanted) { return wanted >= 0 && wanted <= kMaxHisCount; };
    // An accepted step becomes the remembered count at once, so an edit that goes back to the
    // remembered value shows this number and not an older one.
    connect(udHisCount, &TUpDown::Clicked, this, [this](int position) {
        rememberedHisCount_ = position;
        edtHisCount->setText(QString::number(position));
        // With the number selected, the next digit typed replaces it; otherwise it would be held
        // back by the limit of two characters.
        edtHisCount->selectAll();
    });
    auto* row = new QHBoxLayout(history);
    row->addWidget(new QLabel(U("保存する検索履歴数"), history));
    row->addWidget(edtHisCount);
    row->addWidget(udHisCount);
    row->addStretch();

    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(start);
    layout->addWidget(history);
    layout->addStretch();
    return page;
}

QWidget* TEnvironment::MakeAddressPage() {
    auto* page = new QWidget(this);
    // The name is plain ASCII and the caption UTF-8, which is why the two are converted in
    // different ways.
    const auto box = [](QWidget* parent, const char* name, const char* caption) {
        auto* b = new QCheckBox(U(caption), parent);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    auto* save = new QGroupBox(U("詳細画面での自動保存"), page);
    chkChangeData = box(save, "chkChangeData", "別のデータを照会する時");
    chkFormClose = box(save, "chkFormClose", "画面を閉じる時");
    chkConfirmation = box(save, "chkConfirmation", "保存前に確認メッセージを表示する");
    chkOutOfTarget = box(save, "chkOutOfTarget", "検索した直後のデータは登録保存の対象にしない");
    auto* saveLayout = new QGridLayout(save);
    saveLayout->addWidget(chkChangeData, 0, 0, 1, 2);
    saveLayout->addWidget(chkFormClose, 1, 0, 1, 2);
    // Column 0 serves as an indent. The first two boxes span both columns and start at the left
    // edge, while the next two sit in column 1, 16 pixels in, as details of the saving chosen
    // above them.
    saveLayout->setColumnMinimumWidth(0, 16);
    saveLayout->addWidget(chkConfirmation, 2, 1);
    saveLayout->addWidget(chkOutOfTarget, 3, 1);

    auto* same = new QGroupBox(U("同一電話番号チェック"), page);
    chkSameNum = box(same, "chkSameNum", "登録時に同じ電話番号のデータが存在するかチェックする");
    (new QVBoxLayout(same))->addWidget(chkSameNum);

    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(save);
    layout->addWidget(same);
    layout->addStretch();
    return page;
}

QWidget* TEnvironment::MakeViewPage() {
    auto* page = new QWidget(this);
    auto* colour = new QGroupBox(U("一覧背景色"), page);
    chkBGPaint = new QCheckBox(U("データ照会画面の参照先となる一覧の背景に色をつける"), colour);
    chkBGPaint->setObjectName(QStringLiteral("chkBGPaint"));
    pnlBGColor = new TPaintPanel(colour);
    pnlBGColor->setObjectName(QStringLiteral("pnlBGColor"));
    pnlBGColor->SetBevelOuter(TBevelCut::bvLowered);
    pnlBGColor->setFixedSize(120, 40);
    // These buttons show only a picture, so the hint is the one place where their purpose is put
    // into words.
    const auto glyphButton = [colour](const char* name, const QIcon& glyph, const char* hint) {
        auto* b = new QToolButton(colour);
        b->setObjectName(QString::fromLatin1(name));
        b->setIcon(glyph);
        b->setToolTip(U(hint));
        b->setFixedSize(28, 28);
        // A tool button normally takes the focus by Tab alone. This lets a click move it there
        // too, so an edit or list that had the focus loses it.
        b->setFocusPolicy(Qt::StrongFocus);
        return b;
    };
    btnColorChange = glyphButton("btnColorChange", ColorSetGlyph(), "色の変更");
    btnColorInit = glyphButton("btnColorInit", ColorDeleteGlyph(), "色の初期化");
    auto* row = new QHBoxLayout;
    // The same 16-pixel indent as on the address page sets the colour row under its check box.
    row->addSpacing(16);
    row->addWidget(pnlBGColor);
    row->addWidget(btnColorChange);
    row->addWidget(btnColorInit);
    row->addStretch();
    auto* colourLayout = new QVBoxLayout(colour);
    colourLayout->addWidget(chkBGPaint);
    colourLayout->addLayout(row);

    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(colour);
    layout->addStretch();

    connect(btnColorChange, &QToolButton::clicked, this, &TEnvironment::btnColorChangeClick);
    connect(btnColorInit, &QToolButton::clicked, this, &TEnvironment::btnColorInitClick);
    return page;
}

QWidget* TEnvironment::MakeLinkPage() {
    auto* page = new QWidget(this);
    auto* map = new QGroupBox(U("使用する地図ソフト・サービス／検索方法"), page);
    cbxMapSoft = new QComboBox(map);
    cbxMapSoft->setObjectName(QStringLiteral("cbxMapSoft"));
    // The limit comes from the size of the name table, so it follows when a map program is added
    // or removed.
    LimitDropDown(*cbxMapSoft, static_cast<int>(gMapSoftNames.size()));
    cbxMapSearchKind = new QComboBox(map);
    cbxMapSearchKind->setObjectName(QStringLiteral("cbxMapSearchKind"));
    // The two lists share the group's title and have no labels of their own, so a screen reader
    // needs these names to tell them apart.
    cbxMapSoft->setAccessibleName(U("使用する地図ソフト・サービス"));
    cbxMapSearchKind->setAccessibleName(U("検索方法"));
    auto* mapLayout = new QVBoxLayout(map);
    mapLayout->addWidget(cbxMapSoft);
    mapLayout->addWidget(cbxMapSearchKind);

    auto* route = new QGroupBox(U("使用する路線検索ソフト"), page);
    cbxRootSoft = new QComboBox(route);
    cbxRootSoft->setObjectName(QStringLiteral("cbxRootSoft"));
    (new QVBoxLayout(route))->addWidget(cbxRootSoft);
    for (QComboBox* c : {cbxMapSoft, cbxMapSearchKind, cbxRootSoft}) {
        // These lists hold short names, not paths, so they may follow their contents. The width is
        // adjusted again when the search kinds are refilled for another map program.
        c->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        c->installEventFilter(this);
    }

    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(map);
    layout->addWidget(route);
    layout->addStretch();
    return page;
}

QWidget* TEnvironment::MakeUpdatePage() {
    auto* page = new QWidget(this);
    auto* update = new QGroupBox(U("アップデートの設定"), page);
    chkUpdateCheck = new QCheckBox(U("起動時に最新アップデートの確認をする"), update);
    chkUpdateCheck->setObjectName(QStringLiteral("chkUpdateCheck"));
    btnUpdate = new QPushButton(UpdateCheckGlyph(), U("アップデートの確認"), update);
    btnUpdate->setObjectName(QStringLiteral("btnUpdate"));
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(btnUpdate);
    auto* updateLayout = new QVBoxLayout(update);
    updateLayout->addWidget(chkUpdateCheck);
    updateLayout->addLayout(row);

    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(update);
    layout->addStretch();

    // Nothing here ties the button to the check box, so it can be pressed while the check at start
    // is switched off.
    connect(btnUpdate, &QPushButton::clicked, this, &TEnvironment::btnUpdateClick);
    return page;
}

QWidget* TEnvironment::MakeMyNumberPage() {
    auto* page = new QWidget(this);
    auto* group = new QGroupBox(U("マイナンバー/法人番号の設定"), page);
    auto* intro = new QLabel(U("Tovanaをご利用になられるお客様のマイナンバー/法人番号を登録します"), group);
    cbxMyNumberLabel = new QComboBox(group);
    cbxMyNumberLabel->setObjectName(QStringLiteral("cbxMyNumberLabel"));
    cbxMyNumberLabel->setEditable(true);
    // A label of the user's own can be typed, but Enter does not add it to the choices offered.
    cbxMyNumberLabel->setInsertPolicy(QComboBox::NoInsert);
    cbxMyNumberLabel->setMinimumContentsLength(14);
    cbxMyNumberLabel->installEventFilter(this);
    edtMyNumber = new TNumEdit(group);
    edtMyNumber->setObjectName(QStringLiteral("edtMyNumber"));
    edtMyNumber->SetNumOnly(true);
    edtMyNumber->setMinimumWidth(edtMyNumber->fontMetrics().horizontalAdvance(QStringLiteral("0000000000000")) + 16);
    // The hint only asks an on-screen keyboard for digits and filters nothing itself.
    edtMyNumber->setInputMethodHints(Qt::ImhDigitsOnly);
    // A corporate number has 13 digits and an individual My Number 12, so the limit admits both.
    // The minimum width is measured for the longer one.
    SetMyNumberInput(*edtMyNumber, 13);
    edtMyNumber->installEventFilter(this);
    imgMyNumber = new QLabel(group);
    imgMyNumber->setObjectName(QStringLiteral("imgMyNumber"));
    // With a fixed size, the count beside the picture stays in place when the picture changes or
    // is empty.
    imgMyNumber->setFixedSize(40, 22);
    lblMyNumberCount = new QLabel(group);
    lblMyNumberCount->setObjectName(QStringLiteral("lblMyNumberCount"));
    // Wide enough for the longest count expected, so the row does not shift as digits are typed.
    lblMyNumberCount->setMinimumWidth(lblMyNumberCount->fontMetrics().horizontalAdvance(U("13桁")) + 4);
    lblMyNumberNote = new QLabel(U("※管理者モードでなければ「マイナンバー/法人番号」は編集できません"), group);
    lblMyNumberNote->setObjectName(QStringLiteral("lblMyNumberNote"));
    lblMyNumberNote->setStyleSheet(QStringLiteral("color: red;"));

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(U("表示名："), group), 0, 0, Qt::AlignRight);
    // The label list spans the three columns that the number, picture and count take below it.
    // Aligned left, it keeps its own width instead of filling them.
    grid->addWidget(cbxMyNumberLabel, 0, 1, 1, 3, Qt::AlignLeft);
    grid->addWidget(new QLabel(U("マイナンバー/法人番号："), group), 1, 0, Qt::AlignRight);
    grid->addWidget(edtMyNumber, 1, 1);
    grid->addWidget(imgMyNumber, 1, 2);
    grid->addWidget(lblMyNumberCount, 1, 3);
    // Column 4 is empty and takes the spare width, which keeps the number, its picture and its
    // count close together.
    grid->setColumnStretch(4, 1);
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(intro);
    groupLayout->addLayout(grid);
    groupLayout->addWidget(lblMyNumberNote);
    // The note takes its room also while hidden, so the page keeps its size.
    QSizePolicy keep = lblMyNumberNote->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    // sizePolicy() returned a copy, so the change has no effect until it is set back on the label.
    lblMyNumberNote->setSizePolicy(keep);

    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(group);
    layout->addStretch();
    return page;
}

}  // namespace qv
