/*
 * Edits the look of a text on a private TWordRect that the preview draws. LoadFromRect copies the
 * caller's rectangle in, fits it to the preview and sets the controls from it; after that each
 * control's handler writes its setting into the copy and calls Redraw. The flag updating_ is
 * raised while controls are filled, so that their signals do not count as user changes. The caller
 * takes the result from EditRect. The tab page in use is remembered in the settings file between
 * dialogs.
 */
#include "printdialogs/WordSet.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/shared/AppSubFont.h"
#include "platform/text/Cp932.h"
#include "platform/IniFile.h"
#include "printdialogs/ObjPreview.h"
#include "printdialogs/ObjSetCommon.h"
#include "printdialogs/ObjSetRules.h"
#include "app/shared/OkCancelRow.h"
#include "printdialogs/core/PrtEdits.h"
#include "app/settings/Settings.h"

namespace qv {

namespace {

constexpr const char* kDesign = "DESIGN";
// The preview is square, so a rectangle has the same room before and after SetDirection turns it.
constexpr int kPreviewSide = 240;

// Radio buttons with the same parent exclude each other, so the parent passed in decides which
// group a button belongs to.
QRadioButton* Radio(QWidget* parent, const char* name, const char* caption) {
    auto* r = new QRadioButton(QString::fromUtf8(caption), parent);
    r->setObjectName(QString::fromLatin1(name));
    ShowCheckedInBlue(r);
    return r;
}

}  // namespace

// The working copy is created before the body runs because the preview receives its raw pointer
// there. That pointer has to stay valid, so LoadFromRect assigns into the object and does not
// replace it.
TWordSettingDialog::TWordSettingDialog(QWidget* owner) : QDialog(owner), editRect_(std::make_unique<TWordRect>()) {
    setObjectName(QStringLiteral("WordSettingDialog"));
    setWindowTitle(QString::fromUtf8("文章の表示設定"));

    pgcSetting_ = new QTabWidget(this);
    pgcSetting_->setObjectName(QStringLiteral("pgcSetting"));

    // ---- フォント ----
    auto* fontPage = new QWidget;
    fontPage->setObjectName("tsFont");
    lbFonts_ = new QListWidget(fontPage);
    lbFonts_->setObjectName(QStringLiteral("lbFonts"));
    for (const FontListEntry& e : ListFontNames(false, false)) {
        auto* item = new QListWidgetItem(QString::fromStdString(cp932::ToUtf8Lossy(e.name)), lbFonts_);
        // The character set travels with the row, because SelectFont must set it together with the
        // family name.
        item->setData(Qt::UserRole, e.charset);
    }
    lbFonts_->setMinimumWidth(lbFonts_->sizeHintForColumn(0) + 2 * lbFonts_->frameWidth() +
                              lbFonts_->verticalScrollBar()->sizeHint().width() + 4);
    lbFonts_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lblCharset_ = new QLabel(fontPage);
    lblCharset_->setObjectName(QStringLiteral("lblCharset"));
    cbBold_ = new QCheckBox(QString::fromUtf8("太字"), fontPage);
    cbBold_->setObjectName(QStringLiteral("cbBold"));
    cbItalic_ = new QCheckBox(QString::fromUtf8("斜体"), fontPage);
    cbItalic_->setObjectName(QStringLiteral("cbItalic"));
    fontColor_ = new TColorPanel(QStringLiteral("pnlFontColor"), true, fontPage);
    cbxFSize_ = new QComboBox(fontPage);
    cbxFSize_->setObjectName(QStringLiteral("cbxFSize"));
    // Entry 0 is the automatic size and the table's sizes follow from entry 1. The list index
    // itself is what the working copy stores, so the order must not change.
    cbxFSize_->addItem(QString::fromUtf8("自動"));
    for (int size : FontSizeTable) cbxFSize_->addItem(QString::number(size));
    edVHRatio_ = new TPrtNumberEdit(TPrtNumberEdit::Kind::Whole, 20, 300, 3, fontPage);
    edVHRatio_->setObjectName(QStringLiteral("edVHRatio"));
    edVHRatio_->SetRangeRule(TRangeRule::Clamp);
    auto* fontGrid = new QGridLayout(fontPage);
    fontGrid->addWidget(new QLabel(QString::fromUtf8("フォント："), fontPage), 0, 0);
    fontGrid->addWidget(lbFonts_, 1, 0, 6, 1);
    fontGrid->addWidget(lblCharset_, 0, 1, 1, 2);
    fontGrid->addWidget(cbBold_, 1, 1);
    fontGrid->addWidget(cbItalic_, 1, 2);
    fontGrid->addWidget(new QLabel(QString::fromUtf8("文字色："), fontPage), 2, 1);
    fontGrid->addWidget(fontColor_, 2, 2);
    fontGrid->addWidget(new QLabel(QString::fromUtf8("サイズ："), fontPage), 3, 1);
    fontGrid->addWidget(cbxFSize_, 3, 2);
    fontGrid->addWidget(new QLabel(QString::fromUtf8("縦横比(%)："), fontPage), 4, 1);
    fontGrid->addWidget(edVHRatio_, 4, 2);
    fontGrid->setRowStretch(5, 1);
    fontGrid->setColumnStretch(0, 1);
    pgcSetting_->addTab(fontPage, QString::fromUtf8("フォント"));

    // ---- 文字の配置 ----
    auto* alignPage = new QWidget;
    alignPage->setObjectName("tsAlign");
    auto* horz = new QGroupBox(QString::fromUtf8("横方向"), alignPage);
    auto* vert = new QGroupBox(QString::fromUtf8("縦方向"), alignPage);
    // The position in the array is the alignment tag: 0 right, 1 centre, 2 left. LoadFromRect uses
    // the same numbers to pick the button to check, and the vertical group counts from top to
    // bottom in the same way.
    rbHorz_[0] = Radio(horz, "rbRight", "右に寄せる");
    rbHorz_[1] = Radio(horz, "rbHCenter", "中央に表示");
    rbHorz_[2] = Radio(horz, "rbLeft", "左に寄せる");
    rbVert_[0] = Radio(vert, "rbTop", "上に寄せる");
    rbVert_[1] = Radio(vert, "rbVCenter", "中央に表示");
    rbVert_[2] = Radio(vert, "rbBottom", "下に寄せる");
    auto* hl = new QVBoxLayout(horz);
    auto* vl = new QVBoxLayout(vert);
    for (int i = 0; i < 3; ++i) {
        hl->addWidget(rbHorz_[i]);
        vl->addWidget(rbVert_[i]);
        // Changing the choice toggles two buttons, the one going off and the one going on. Only
        // the second is acted on, so one click sets the alignment once.
        connect(rbHorz_[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on) SetHorizontalAlign(i);
        });
        connect(rbVert_[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on) SetVerticalAlign(i);
        });
    }
    cbWrap_ = new QCheckBox(QString::fromUtf8("枠に合わせて自動改行する"), alignPage);
    cbWrap_->setObjectName(QStringLiteral("cbWrap"));
    cbLineSpace_ = new QCheckBox(QString::fromUtf8("行間の幅を指定する："), alignPage);
    cbLineSpace_->setObjectName(QStringLiteral("cbLineSpace"));
    cbxLineSpace_ = new QComboBox(alignPage);
    cbxLineSpace_->setObjectName(QStringLiteral("cbxLineSpace"));
    // The stored line spacing is the index here plus 1, from 1 for the first entry to 5 for the
    // last, because 0 stands for no spacing given.
    for (const char* s : {"なし", "狭い", "普通", "やや広い", "広い"}) cbxLineSpace_->addItem(QString::fromUtf8(s));
    auto* alignLayout = new QGridLayout(alignPage);
    alignLayout->addWidget(horz, 0, 0);
    alignLayout->addWidget(vert, 0, 1);
    alignLayout->addWidget(cbWrap_, 1, 0, 1, 2);
    alignLayout->addWidget(cbLineSpace_, 2, 0);
    alignLayout->addWidget(cbxLineSpace_, 2, 1);
    alignLayout->setRowStretch(3, 1);
    pgcSetting_->addTab(alignPage, QString::fromUtf8("文字の配置"));

    // ---- 飾り枠 ----
    framePage_ = new TFramePage(false, nullptr);
    framePage_->setObjectName("tsFrame");
    framePage_->Changed = [this] { Redraw(); };
    pgcSetting_->addTab(framePage_, QString::fromUtf8("飾り枠"));

    // ---- direction and preview ----
    auto* direction = new QGroupBox(QString::fromUtf8("方向"), this);
    // The index is the direction tag, 0 vertical and 1 horizontal, and is stored unchanged by
    // SetDirection.
    rbDirection_[0] = Radio(direction, "rbVertical", "縦書き");
    rbDirection_[1] = Radio(direction, "rbHorizontal", "横書き");
    auto* dl = new QHBoxLayout(direction);
    for (int i = 0; i < 2; ++i) {
        dl->addWidget(rbDirection_[i]);
        connect(rbDirection_[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on) SetDirection(i);
        });
    }
    preview_ = new TObjPreview(this);
    preview_->setObjectName(QStringLiteral("pnlPreview"));
    preview_->setFixedSize(kPreviewSide, kPreviewSide);
    preview_->SetObject(editRect_.get());
    // The frame is asked at each call, so the answer follows changes made on the frame page.
    preview_->HasOutline = [this] { return editRect_->Frame().FrameLine() || editRect_->Frame().Back(); };

    const OkCancelRow ok = MakeOkCancelRow(this);
    ok.ok->setDefault(true);
    connect(ok.ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(ok.cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* right = new QVBoxLayout;
    right->addWidget(direction);
    right->addWidget(preview_);
    right->addStretch();
    auto* body = new QHBoxLayout;
    body->addWidget(pgcSetting_, 1);
    body->addLayout(right);
    auto* main = new QVBoxLayout(this);
    main->addLayout(body);
    main->addLayout(ok.row);

    // ---- handlers ----
    connect(lbFonts_, &QListWidget::currentRowChanged, this, &TWordSettingDialog::SelectFont);
    // There is no updating_ test here: during LoadFromRect this writes back the index that was
    // just read from the same working copy, limited to the list.
    connect(cbxFSize_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index < 0) return;
        editRect_->SetFontSizeIndex(index);
        Redraw();
    });
    connect(edVHRatio_, &TPrtNumberEdit::valueChanged, this, [this](int value) {
        editRect_->SetVHRatio(value);
        Redraw();
    });
    connect(cbBold_, &QCheckBox::toggled, this, [this] { SetFontStyle(); });
    connect(cbItalic_, &QCheckBox::toggled, this, [this] { SetFontStyle(); });
    connect(fontColor_, &TColorPanel::colorChosen, this, [this](TColor c) {
        // The font is changed as a whole: take a copy, alter one part, set it back. The face,
        // style and character set are thereby kept.
        AppFont f = editRect_->Font();
        f.color = c;
        editRect_->SetFont(f);
        Redraw();
    });
    connect(cbLineSpace_, &QCheckBox::toggled, this, [this](bool on) {
        // This comes before the updating_ test so that the list follows the check box during
        // loading as well.
        cbxLineSpace_->setEnabled(on);
        if (updating_) return;
        // Switching the box on takes up the entry already shown: index 2 is stored as 3. Switching
        // it off stores 0 and leaves the list's entry for the next time.
        editRect_->SetLineSpace(on ? std::uint8_t(cbxLineSpace_->currentIndex() + 1) : 0);
        Redraw();
    });
    connect(cbxLineSpace_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (updating_ || index < 0) return;
        editRect_->SetLineSpace(std::uint8_t(index + 1));
        Redraw();
    });
    connect(cbWrap_, &QCheckBox::toggled, this, [this](bool on) {
        if (updating_) return;
        editRect_->SetWrap(on ? 1 : 0);
        Redraw();
    });

    // Enter moves on through the settings instead of closing the dialog.
    auto checkedDirection = [this]() -> QWidget* { return rbDirection_[rbDirection_[0]->isChecked() ? 0 : 1]; };
    for (QWidget* w : std::initializer_list<QWidget*>{lbFonts_, cbxFSize_, edVHRatio_, cbBold_, rbHorz_[0], rbHorz_[1], rbHorz_[2],
                                                      rbVert_[0], rbVert_[1], rbVert_[2], cbWrap_, cbLineSpace_, cbxLineSpace_,
                                                      rbDirection_[0], rbDirection_[1], framePage_->FrameBox(),
                                                      framePage_->LineCountList(), framePage_->CornerList()})
        MoveOnEnter(w);
    // Italic and the background box lead out of their tab page to the direction group. The target
    // is given as a function because which direction button is checked can change while the dialog
    // is open.
    MoveOnEnter(cbItalic_, checkedDirection);
    MoveOnEnter(framePage_->BackBox(), checkedDirection);
    MoveOnEnter(framePage_->LineWidthList(), [this] { return framePage_->BackBox(); });

    const IniFile ini(SettingsFilePath());
    // The stored number may not fit the pages there are, so it is checked against the page count.
    pgcSetting_->setCurrentIndex(StoredPageIndex(ini.ReadInteger(kDesign, "WordSet", 0), pgcSetting_->count()));
    // The help follows the page: the font and alignment pages share one topic.
    auto help = [this](int page) { setProperty("helpContext", page == 2 ? 127 : 126); };
    connect(pgcSetting_, &QTabWidget::currentChanged, this, help);
    // The signal reports only later changes, so the topic of the starting page is set by hand.
    help(pgcSetting_->currentIndex());
}

// The page is stored however the dialog ended, even after Cancel. The body of a destructor runs
// before Qt deletes the child widgets, so the tab control can still be read here.
TWordSettingDialog::~TWordSettingDialog() {
    IniFile ini(SettingsFilePath());
    ini.WriteInteger(kDesign, "WordSet", pgcSetting_->currentIndex());
    ini.UpdateFile();
}

void TWordSettingDialog::LoadFromRect(const TWordRect& rect) {
    editRect_->Assign(rect);
    // From here on the working copy has the zoom and position of the preview, not those of the
    // caller's rectangle. The preview's fixed size was set in the constructor, so its width and
    // height are valid before the dialog is shown.
    const TPreviewPlacement place = CenterInPreview(editRect_->GetLayoutRect(), preview_->width(), preview_->height());
    editRect_->SetZoom(place.Zoom);
    editRect_->SetLayoutRect(place.Layout);

    // Without the flag, checking a direction button below would run SetDirection, and a layout of
    // 200 by 100 just placed in the preview would be turned to 100 by 200.
    updating_ = true;
    cbxFSize_->setCurrentIndex(std::clamp(editRect_->FontSizeIndex(), 0, cbxFSize_->count() - 1));
    edVHRatio_->SetValue(editRect_->VHRatio());
    rbDirection_[editRect_->Horizontal() ? 1 : 0]->setChecked(true);
    // One number from 0 to 8 holds both alignments, three by three. It is limited first, because
    // the two tags index arrays of three buttons.
    const TAlignTags tags = AlignTags(std::clamp(editRect_->Align(), 0, 8));
    rbVert_[tags.Vertical]->setChecked(true);
    rbHorz_[tags.Horizontal]->setChecked(true);
    const int space = editRect_->LineSpace();
    cbLineSpace_->setChecked(space != 0);
    // A spacing of 3 selects index 2, and values above 5 show the last entry. With 0 the first
    // entry is shown and the list is disabled.
    cbxLineSpace_->setCurrentIndex(space != 0 ? std::min(space - 1, 4) : 0);
    // Set directly as well, since the check box sends no signal when its state does not change.
    cbxLineSpace_->setEnabled(space != 0);
    cbWrap_->setChecked(editRect_->Wrap() != 0);
    // Cleared before ShowFont, which raises and clears the flag itself.
    updating_ = false;
    framePage_->Load(editRect_->Frame());
    ShowFont();
    Redraw();
}

// Sets the font controls from the working copy. A vertical face, marked by a leading @, is first
// replaced by its plain name in the copy too, so that the name looked up in the list is the one
// being edited.
void TWordSettingDialog::ShowFont() {
    AppFont f = editRect_->Font();
    QString face = f.font.family();
    if (face.startsWith(QLatin1Char('@'))) {
        face.remove(0, 1);
        f.font.setFamily(face);
        editRect_->SetFont(f);
    }
    const int row = FontListRowFor(*lbFonts_, face);
    updating_ = true;
    {
        // SelectFont does not test updating_, so the list's signals are blocked instead. Otherwise
        // choosing the row would overwrite the family and character set of the loaded font.
        const QSignalBlocker block(lbFonts_);
        lbFonts_->setCurrentRow(row);
    }
    lblCharset_->setText(QString::fromUtf8(f.charset == kAnsiCharset ? "欧文" : "日本語"));
    // If this ran SetFontStyle, the italic box, not yet set, would be written into the font;
    // updating_ prevents that.
    cbBold_->setChecked(f.font.bold());
    cbItalic_->setChecked(f.font.italic());
    fontColor_->SetColor(f.color);
    updating_ = false;
}

// Puts the focus on the first setting of the page that opens. On the alignment page that is the
// checked horizontal button, so the arrow keys start from the present choice.
void TWordSettingDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    switch (pgcSetting_->currentIndex()) {
    case 0: lbFonts_->setFocus(); break;
    case 1:
        for (QRadioButton* r : rbHorz_)
            if (r->isChecked()) r->setFocus();
        break;
    default: framePage_->FrameBox()->setFocus(); break;
    }
}

// update only asks for a repaint, so several changes made in one go are drawn together, from the
// state the working copy has by then.
void TWordSettingDialog::Redraw() { preview_->update(); }

void TWordSettingDialog::SetDirection(int tag) {
    if (updating_) return;
    editRect_->SetHorizontal(std::uint8_t(tag));
    // The layout is turned along with the writing direction. Each call turns it, whatever the
    // direction was before, so this should run only on a real change; the toggled signal that
    // leads here ensures that.
    editRect_->SetLayoutRect(TransposedRect(editRect_->GetLayoutRect()));
    Redraw();
}

void TWordSettingDialog::SetHorizontalAlign(int tag) {
    if (updating_) return;
    // The present alignment goes in with the new tag, so that the vertical choice is carried over.
    // SetVerticalAlign does the same for the horizontal one.
    editRect_->SetAlign(AlignWithHorizontal(editRect_->Align(), tag));
    Redraw();
}

void TWordSettingDialog::SetVerticalAlign(int tag) {
    if (updating_) return;
    editRect_->SetAlign(AlignWithVertical(editRect_->Align(), tag));
    Redraw();
}

void TWordSettingDialog::SelectFont(int row) {
    // Row -1 arrives when the list has no current row; the font then stays as it is.
    if (row < 0 || row >= lbFonts_->count()) return;
    const QListWidgetItem* item = lbFonts_->item(row);
    AppFont f = editRect_->Font();
    f.charset = item->data(Qt::UserRole).toInt();
    f.font.setFamily(item->text());
    editRect_->SetFont(f);
    lblCharset_->setText(QString::fromUtf8(f.charset == kAnsiCharset ? "欧文" : "日本語"));
    Redraw();
}

void TWordSettingDialog::SetFontStyle() {
    if (updating_) return;
    // Either check box leads here, so both states are read and set together; the rest of the font
    // is carried over.
    AppFont f = editRect_->Font();
    f.font.setBold(cbBold_->isChecked());
    f.font.setItalic(cbItalic_->isChecked());
    editRect_->SetFont(f);
    Redraw();
}

}  // namespace qv
