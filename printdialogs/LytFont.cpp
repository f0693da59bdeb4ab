/*
 * Runs the font dialog around one working font, sample_, which the controls show and change.
 * SetSampleFont fills it before the dialog is shown, and the show event copies it into the list,
 * the style boxes and the colour panel. From then on a choice of face, style or colour is written
 * back to sample_ first and then drawn by PaintSample, so the sample shows what GetSampleFont
 * would return. While ShowSampleFont loads the controls, updating_ keeps their change signals from
 * being taken for the user's choices.
 */
#include "printdialogs/LytFont.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/shared/AppSubForm.h"
#include "app/settingsdialog/ColorDlg.h"
#include "printdialogs/core/LayoutDlgParts.h"
#include "app/shared/OkCancelRow.h"
#include "printdialogs/core/PrtEdits.h"
#include "platform/QtText.h"
#include "app/shared/FormNames.h"

namespace qv {

namespace {

using ::qv::forms::U;

// The two texts ShowCharset switches between. The Japanese one mixes kana, kanji and Latin
// letters, so that a face can be judged on mixed text.
const char* const kLatinSample = "AaBbCcXxYyZz 0123";
const char* const kJapaneseSample = "あいうアイウ亜宇 AaBb 123";

// The colour button's picture: a small palette of four colours.
QIcon PaletteIcon() {
    // i % 2 gives the column and i / 2 the row, in steps of 8 pixels: square 3, yellow, starts at
    // (9, 9) and is 6 wide, which leaves a gap to the frame drawn last.
    QPixmap p(16, 16);
    p.fill(Qt::transparent);
    QPainter g(&p);
    const QColor colours[4] = {Qt::red, Qt::green, Qt::blue, Qt::yellow};
    for (int i = 0; i < 4; ++i) g.fillRect((i % 2) * 8 + 1, (i / 2) * 8 + 1, 6, 6, colours[i]);
    g.setPen(Qt::black);
    g.drawRect(0, 0, 15, 15);
    return QIcon(p);
}

// A plain label does not fill its own background, so without setAutoFillBackground the Window
// colour set here would not show.
void PaintPanel(QLabel* panel, const QColor& colour) {
    panel->setAutoFillBackground(true);
    QPalette p = panel->palette();
    p.setColor(QPalette::Window, colour);
    panel->setPalette(p);
}

// Keeps the faces of the two character sets ShowCharset has a text and a label for; a face of
// another set would leave the previous ones standing. Entries are moved out of the temporary list,
// which the loop keeps alive.
std::vector<FontListEntry> SystemFonts() {
    std::vector<FontListEntry> out;
    for (FontListEntry& f : ListFontNames(false, false))
        if (f.charset == kAnsiCharset || f.charset == kShiftJisCharset) out.push_back(std::move(f));
    return out;
}

}  // namespace

TLayoutFontDialog::TLayoutFontDialog(QWidget* owner) : TLayoutFontDialog(owner, SystemFonts()) {}

TLayoutFontDialog::TLayoutFontDialog(QWidget* owner, std::vector<FontListEntry> fonts) : QDialog(owner) {
    setObjectName("LayoutFontDialog");
    setWindowTitle(U("フォントの設定"));
    FixDialogBorder(*this);
    SetHelpContext(this, kHelpContext);

    auto* fontLabel = new QLabel(U("フォント名"), this);
    lbFont_ = new QListWidget(this);
    lbFont_->setObjectName("lbFont");
    lbFont_->setAccessibleName(QString::fromUtf8("フォント名"));
    lbFont_->setMinimumSize(220, 220);
    lbFont_->setSortingEnabled(true);
    for (const FontListEntry& f : fonts) {
        // The list sorts itself, so a row number says nothing about the position in fonts. The
        // character set therefore travels with the item, where FontChosen and ShowCharset's
        // callers read it. The list owns the item.
        auto* it = new QListWidgetItem(FromCp932(f.name), lbFont_);
        it->setData(Qt::UserRole, f.charset);
    }
    lbFont_->sortItems();
    fontLabel->setBuddy(lbFont_);
    // The signal also comes when ShowSampleFont selects a row in code, hence the test of
    // updating_.
    connect(lbFont_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!updating_) FontChosen(row);
    });

    auto* kindLabel = new QLabel(U("書体："), this);
    lblCharset_ = new QLabel(this);
    lblCharset_->setObjectName("lblCharset");
    auto* styleLabel = new QLabel(U("スタイル："), this);
    ckbBold_ = new QCheckBox(U("太字"), this);
    ckbBold_->setObjectName("ckbBold");
    ckbItalic_ = new QCheckBox(U("斜体"), this);
    ckbItalic_->setObjectName("ckbItalic");
    for (QCheckBox* c : {ckbBold_, ckbItalic_}) {
        ShowCheckedInBlue(c);
        // toggled reports changes made in code as well as clicks; StyleClicked itself drops those
        // made during loading.
        connect(c, &QCheckBox::toggled, this, [this] { StyleClicked(); });
    }
    auto* colorLabel = new QLabel(U("色："), this);
    pnlColor_ = new QLabel(this);
    pnlColor_->setObjectName("pnlColor");
    pnlColor_->setFrameShape(QFrame::Panel);
    pnlColor_->setFrameShadow(QFrame::Sunken);
    pnlColor_->setFixedSize(48, 22);
    btnColor_ = new QToolButton(this);
    btnColor_->setObjectName("btnColor");
    btnColor_->setIcon(PaletteIcon());
    btnColor_->setToolTip(U("色の選択"));  // a picture alone needs a name to be called by
    connect(btnColor_, &QToolButton::clicked, this, [this] { ChooseColor(); });

    auto* sampleBox = new QGroupBox(U("サンプル"), this);
    pnlSample_ = new QLabel(sampleBox);
    pnlSample_->setObjectName("pnlSample");
    pnlSample_->setAlignment(Qt::AlignCenter);
    pnlSample_->setMinimumSize(300, 72);
    (new QVBoxLayout(sampleBox))->addWidget(pnlSample_);

    ckbChangeAll_ = new QCheckBox(U("すべての枠のフォントを変更する"), this);
    ckbChangeAll_->setObjectName("ckbChangeAll");
    ShowCheckedInBlue(ckbChangeAll_);
    // On at the start, and ShowSampleFont does not touch it, so showing the dialog again keeps the
    // user's choice.
    ckbChangeAll_->setChecked(true);

    auto buttons = MakeOkCancelRow(this);
    buttons.ok->setDefault(true);
    connect(buttons.ok, &QPushButton::clicked, this, &QDialog::accept);
    // Cancel does not undo the edits in sample_, so the caller has to look at the dialog's result
    // before it takes the font.
    connect(buttons.cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* right = new QGridLayout;
    right->addWidget(kindLabel, 0, 0, 1, 2);
    right->addWidget(lblCharset_, 1, 1);
    right->addWidget(styleLabel, 2, 0, 1, 2);
    right->addWidget(ckbBold_, 3, 1);
    right->addWidget(ckbItalic_, 4, 1);
    right->addWidget(colorLabel, 5, 0, 1, 2);
    auto* colorRow = new QHBoxLayout;
    colorRow->addWidget(pnlColor_);
    colorRow->addWidget(btnColor_);
    colorRow->addStretch();
    right->addLayout(colorRow, 6, 1);
    right->setRowStretch(7, 1);
    right->setColumnMinimumWidth(0, 12);

    auto* g = new QGridLayout(this);
    g->addWidget(fontLabel, 0, 0);
    g->addWidget(lbFont_, 1, 0);
    g->addLayout(right, 1, 1);
    g->addWidget(sampleBox, 2, 0, 1, 2);
    g->addWidget(ckbChangeAll_, 3, 0, 1, 2);
    g->addLayout(buttons.row, 4, 0, 1, 2);

    (new TEnterMovesOn(this))->WatchChildren(this);
}

// Changes the copy and not the controls; on a dialog already open, ShowSampleFont must follow.
// Height and width are zeroed so that the caller's size does not linger beside the point size set
// here.
void TLayoutFontDialog::SetSampleFont(const AppFont& font) {
    sample_ = font;
    MakeHorizontalFont(sample_);
    sample_.font.setPointSize(kSamplePoints);
    sample_.height = 0;
    sample_.width = 0;
}

bool TLayoutFontDialog::GetChangeAll() const { return ckbChangeAll_->isChecked(); }

void TLayoutFontDialog::showEvent(QShowEvent* event) {
    // Loaded before the base class handles the event, so the dialog appears with its values in
    // place. A later show is harmless, since sample_ already holds the user's changes.
    ShowSampleFont();
    QDialog::showEvent(event);
}

void TLayoutFontDialog::ShowSampleFont() {
    // Without the flag, loading would damage the font being loaded: for a bold italic font,
    // ticking the bold box would call StyleClicked, which would read the still empty italic box
    // and clear italic in sample_.
    updating_ = true;
    // A vertical face is listed under its horizontal name.
    QString face = FromCp932(FaceName(sample_));
    if (face.startsWith(QLatin1Char('@'))) face.remove(0, 1);
    lbFont_->setCurrentRow(FontListRowFor(*lbFont_, face));
    // With no current item, as in an empty list, the label and the sample text stay as they are.
    if (QListWidgetItem* it = lbFont_->currentItem()) ShowCharset(it->data(Qt::UserRole).toInt());
    ckbBold_->setChecked(sample_.font.bold());
    ckbItalic_->setChecked(sample_.font.italic());
    PaintPanel(pnlColor_, ToQColor(sample_.color));
    updating_ = false;
    // Needed here because the handlers that normally repaint were held back during loading.
    PaintSample();
}

void TLayoutFontDialog::FontChosen(int row) {
    // The row is -1 when the list has no current item; item() then returns null and the font
    // stays.
    QListWidgetItem* it = lbFont_->item(row);
    if (!it) return;
    const int charset = it->data(Qt::UserRole).toInt();
    // The style bits are read from the working font and passed along with the new face, so
    // choosing a face is not meant to cost the user bold or italic.
    SetFontAttrs(&sample_, charset, ToCp932(it->text()), kSamplePoints, GetFontStyleBits(sample_.font));
    ShowCharset(charset);
    PaintSample();
}

void TLayoutFontDialog::StyleClicked() {
    if (updating_) return;
    // Both boxes are read whichever of them was clicked, so the font matches the pair.
    sample_.font.setBold(ckbBold_->isChecked());
    sample_.font.setItalic(ckbItalic_->isChecked());
    PaintSample();
}

void TLayoutFontDialog::ChooseColor() {
    QColor colour = ToQColor(sample_.color);
    // colour goes in as the starting choice and comes back as the chosen one; if the choice is
    // cancelled, sample_ and the panel stay untouched.
    if (!ChooseColorWithCustomColors(this, colour)) return;
    sample_.color = static_cast<TColor>(BgrFromColor(colour));
    PaintPanel(pnlColor_, colour);
    PaintSample();
}

void TLayoutFontDialog::ShowCharset(int charset) {
    // Sets the words, not the face they are drawn in; callers run PaintSample afterwards for that.
    if (charset == kAnsiCharset) {
        pnlSample_->setText(U(kLatinSample));
        lblCharset_->setText(U("欧文"));
    } else if (charset == kShiftJisCharset) {
        pnlSample_->setText(U(kJapaneseSample));
        lblCharset_->setText(U("日本語"));
    }
}

void TLayoutFontDialog::PaintSample() {
    // Builds a new font from the family, style and sample size instead of using sample_.font
    // directly, so other attributes of the working font do not reach the sample. DrawFamily
    // supplies the family name to draw with.
    QFont f(DrawFamily(FromCp932(FaceName(sample_))));
    f.setPointSize(kSamplePoints);
    f.setBold(sample_.font.bold());
    f.setItalic(sample_.font.italic());
    pnlSample_->setFont(f);
    QPalette p = pnlSample_->palette();
    // A label draws its text in the WindowText role, so the text takes the font's colour while the
    // background stays.
    p.setColor(QPalette::WindowText, ToQColor(sample_.color));
    pnlSample_->setPalette(p);
}

}  // namespace qv
