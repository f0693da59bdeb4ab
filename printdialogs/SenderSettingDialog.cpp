/*
 * Edits a private copy of a sender block and draws it live in a square preview. The caller hands
 * the block in with SetSenderRect and sets DataForm before showing the dialog, since showing it
 * already refills the block, and then reads the result from SenderRect(). The sender, direction
 * and font handlers write straight into block_ and request a repaint, so Cancel does not undo
 * them: the dialog's result code tells the caller whether to take the block over. While updating_
 * is set, the controls are being filled from the block and the toggle handlers write nothing back.
 */
#include "printdialogs/SenderSettingDialog.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/shared/AppSubForm.h"
#include "app/shared/AppSubFont.h"
#include "app/shared/AppSubText.h"
#include "platform/draw/Canvas.h"
#include "platform/draw/DisplayList.h"
#include "printdialogs/core/EditorContracts.h"
#include "platform/IniFile.h"
#include "printdialogs/core/LayoutDlgParts.h"
#include "printdialogs/ObjSetCommon.h"
#include "platform/QtText.h"
#include "app/settings/Settings.h"
#include "platform/draw/TextMetrics.h"
#include "app/shared/FormNames.h"

namespace qv {

namespace {

using ::qv::forms::U;

// These are the Windows charset numbers, compared with the charset stored on each font list entry.
constexpr int kCharsetAnsi = 0;
constexpr int kCharsetShiftJis = 128;

// A charset other than these two leaves the label as it was.
void ShowCharset(QLabel* label, int charset) {
    if (charset == kCharsetAnsi) label->setText(U("欧文"));
    else if (charset == kCharsetShiftJis) label->setText(U("日本語"));
}

}  // namespace

// block_ is an empty block until SetSenderRect assigns one. The settings path is tested for
// emptiness before it is moved from. LoadPage comes last because it checks the stored page against
// the tabs already added.
TSenderSettingDialog::TSenderSettingDialog(const IEditorAddressList* senders, SenderPreviewFill fill, QWidget* owner,
                                           std::filesystem::path settingsFile)
    : QDialog(owner), block_(std::make_unique<TSenderRect>()), fill_(std::move(fill)),
      settingsFile_(settingsFile.empty() ? SettingsFilePath() : std::move(settingsFile)) {
    setObjectName("SenderSettingDialog");
    setWindowTitle(U("差出人情報の表示設定"));
    SetHelpContext(this, kHelpContext);

    auto* root = new QVBoxLayout(this);
    auto* senderRow = new QHBoxLayout;
    senderRow->addWidget(new QLabel(U("表示差出人"), this));
    cbxSender_ = new QComboBox(this);
    cbxSender_->setObjectName("cbxSender");
    // Without a sender list the combo stays empty. The record number travels as item data, and
    // BuildPreview passes it on to the fill.
    if (senders)
        for (int i = 0; i < senders->GetSenderCount(); ++i)
            cbxSender_->addItem(FromCp932(senders->GetSenderTitle(i)), int(senders->GetSenderRecNo(i)));
    // Adding the first item to an empty combo selects it; this undoes that, so no sender counts as
    // chosen before one matches or is picked.
    cbxSender_->setCurrentIndex(-1);
    senderRow->addWidget(cbxSender_, 1);
    root->addLayout(senderRow);

    auto* body = new QHBoxLayout;
    root->addLayout(body);
    auto* left = new QVBoxLayout;
    body->addLayout(left, 1);
    pages_ = new QTabWidget(this);
    pages_->setObjectName("pgcSetting");

    auto* fontPage = new QWidget(pages_);
    fontPage->setObjectName("tsFont");
    auto* fontGrid = new QGridLayout(fontPage);
    fontGrid->addWidget(new QLabel(U("フォント名"), fontPage), 0, 0);
    lstFont_ = new QListWidget(fontPage);
    lstFont_->setObjectName("lstFont");
    for (const FontListEntry& e : ListFontNames(false, false)) {
        // The charset is kept with the entry, where ShowFont and FontChosen read it back.
        auto* item = new QListWidgetItem(FromCp932(e.name), lstFont_);
        item->setData(Qt::UserRole, e.charset);
    }
    fontGrid->addWidget(lstFont_, 1, 0, 4, 1);
    fontGrid->addWidget(new QLabel(U("書体："), fontPage), 0, 1);
    lblCharset_ = new QLabel(U("日本語"), fontPage);
    lblCharset_->setObjectName("lblCharset");
    fontGrid->addWidget(lblCharset_, 0, 2);
    fontGrid->addWidget(new QLabel(U("スタイル"), fontPage), 1, 1);
    cbBold_ = new QCheckBox(U("太字"), fontPage);
    cbBold_->setObjectName("cbBold");
    cbItalic_ = new QCheckBox(U("斜体"), fontPage);
    cbItalic_->setObjectName("cbItalic");
    fontGrid->addWidget(cbBold_, 2, 1);
    fontGrid->addWidget(cbItalic_, 2, 2);
    fontGrid->addWidget(new QLabel(U("色"), fontPage), 3, 1);
    fontColor_ = new TColorPanel(QStringLiteral("pnlFontColor"), true, fontPage);
    fontColor_->KeepCustomColorsOnCancel();
    fontGrid->addWidget(fontColor_, 3, 2);
    pages_->addTab(fontPage, U("フォント"));

    framePage_ = new TFramePage(true, pages_);
    framePage_->setObjectName("tsFrame");
    framePage_->KeepCustomColorsOnCancel();
    pages_->addTab(framePage_, U("飾り枠"));
    left->addWidget(pages_);

    auto* directionRow = new QHBoxLayout;
    directionRow->addWidget(new QLabel(U("方向"), this));
    // The position in directions_ carries meaning: 0 is vertical, 1 horizontal, and
    // DirectionChosen passes it to SetHorizontal. The buttons share a parent, so Qt keeps just one
    // checked.
    for (const auto& [name, caption] : {std::pair{"rbVertical", "縦書き"}, std::pair{"rbHorizontal", "横書き"}}) {
        auto* b = new QRadioButton(U(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        directionRow->addWidget(b);
        directions_.push_back(b);
    }
    directionRow->addStretch(1);
    left->addLayout(directionRow);

    preview_ = new QWidget(this);
    preview_->setObjectName("pnlPreview");
    preview_->setFixedSize(kPreviewSize, kPreviewSize);
    // Qt fills the background before it delivers the paint event, so the white ground is there
    // although eventFilter swallows that event.
    preview_->setAutoFillBackground(true);
    QPalette white = preview_->palette();
    white.setColor(QPalette::Window, Qt::white);
    preview_->setPalette(white);
    preview_->installEventFilter(this);
    body->addWidget(preview_, 0, Qt::AlignTop);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* ok = new QPushButton(U("OK"), this);
    ok->setObjectName("btnOK");
    ok->setDefault(true);
    auto* cancel = new QPushButton(U("キャンセル"), this);
    cancel->setObjectName("btnCancel");
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    root->addLayout(buttons);

    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // activated and itemClicked are not emitted when code selects an entry, so SetSenderRect and
    // ShowFont can do so freely. The toggled signals below do fire for setChecked, and their
    // handlers need updating_.
    connect(cbxSender_, &QComboBox::activated, this, [this] { SenderChosen(); });
    connect(lstFont_, &QListWidget::itemClicked, this, [this] { FontChosen(); });
    connect(cbBold_, &QCheckBox::toggled, this, [this] { StyleChanged(); });
    connect(cbItalic_, &QCheckBox::toggled, this, [this] { StyleChanged(); });
    for (std::size_t i = 0; i < directions_.size(); ++i)
        connect(directions_[i], &QRadioButton::toggled, this, [this, i](bool on) {
            // A change of direction toggles both buttons; only the one switched on acts, so the
            // block is turned once.
            if (on) DirectionChosen(int(i));
        });
    connect(fontColor_, &TColorPanel::colorChosen, this, [this](TColor color) {
        // The font is read, changed in one attribute and set as a whole, which leaves family and
        // style untouched.
        AppFont font = block_->GetFont();
        font.color = color;
        block_->SetFont(font);
        Repaint();
    });
    framePage_->Changed = [this] { Repaint(); };
    connect(pages_, &QTabWidget::currentChanged, this, [this] { SetHelpContext(this, kHelpContext); });

    LoadPage();
}

// Keeps the open page whether the dialog was accepted or cancelled. The tab widget still exists
// here, as child widgets are deleted later by the base class.
TSenderSettingDialog::~TSenderSettingDialog() { SavePage(); }

void TSenderSettingDialog::LoadPage() {
    const int page = IniFile(settingsFile_).ReadInteger("DESIGN", "SenderSet", 0);
    // A missing entry reads as 0, and a number outside the tabs, such as -1 or 2 with two pages,
    // also opens the first.
    pages_->setCurrentIndex(page >= 0 && page < pages_->count() ? page : 0);
}

void TSenderSettingDialog::SavePage() {
    IniFile ini(settingsFile_);
    ini.WriteInteger("DESIGN", "SenderSet", pages_->currentIndex());
    ini.UpdateFile();
}

void TSenderSettingDialog::SetScale(int scale) { block_->SetScale(scale); }

// The block as a whole, also when the editor handles it item by item.
void TSenderSettingDialog::PlaceBlock(const TRect& rect) {
    const std::uint8_t mode = block_->BlockMode;
    // The mode is switched only for this one call and then put back, so the block keeps the mode
    // it was assigned with.
    block_->BlockMode = 1;
    block_->SetLayoutRect(rect);
    block_->BlockMode = mode;
}

// Fits the block into 90 % of the preview and centres it. A block of 400 by 200 gets the smaller
// of 215.1 / 200 and 215.1 / 400, about 0.538. The preview is then 444 units wide, so dx is (444 -
// 400) / 2 = 22, dy is (444 - 200) / 2 = 122, and the rectangle becomes 22, 122, 422, 322.
void TSenderSettingDialog::SetSenderRect(const TSenderRect& source) {
    block_->Assign(source);
    const TRect r = block_->GetBlockLayoutRect();
    // At least 1, because an empty block would otherwise divide by zero below.
    const int w = std::max(1, r.Width()), h = std::max(1, r.Height());
    const double zoom = std::min(kPreviewSize * 0.9 / h, kPreviewSize * 0.9 / w);
    block_->SetZoom(zoom);
    const int dx = int((RoundHalfAway(kPreviewSize / zoom) - w) / 2);
    const int dy = int((RoundHalfAway(kPreviewSize / zoom) - h) / 2);
    PlaceBlock({dx, dy, dx + r.Width(), dy + r.Height()});

    // Titles are compared as CP932 bytes, the form the block stores. Of equal titles the first
    // wins; without a match no sender is chosen.
    cbxSender_->setCurrentIndex(-1);
    for (int i = 0; i < cbxSender_->count(); ++i)
        if (ToCp932(cbxSender_->itemText(i)) == block_->SenderTitle) {
            cbxSender_->setCurrentIndex(i);
            break;
        }

    // setChecked can run DirectionChosen, which would turn the block on its side without this
    // flag. The captions are set separately because a button that is already checked emits
    // nothing.
    updating_ = true;
    const int direction = block_->GetHorizontal() ? 1 : 0;
    directions_[std::size_t(direction)]->setChecked(true);
    for (std::size_t i = 0; i < directions_.size(); ++i) ShowCaptionChecked(*directions_[i], int(i) == direction);
    updating_ = false;
    framePage_->Load(block_->Frame());
    Repaint();
}

void TSenderSettingDialog::ShowFont() {
    AppFont font = block_->GetFont();
    // A leading @ names the vertical variant of a Windows font. It is removed from the block as
    // well, so that the name can match a list entry.
    if (font.font.family().startsWith(u'@')) {
        font.font.setFamily(font.font.family().mid(1));
        block_->SetFont(font);
    }
    const QString name = font.font.family();
    const int row = FontListRowFor(*lstFont_, name);
    // A font missing from the list leaves both the selection and the charset label unchanged.
    if (row >= 0) {
        lstFont_->setCurrentRow(row);
        ShowCharset(lblCharset_, lstFont_->item(row)->data(Qt::UserRole).toInt());
    }
    updating_ = true;
    cbBold_->setChecked(font.font.bold());
    cbItalic_->setChecked(font.font.italic());
    ShowCaptionChecked(*cbBold_, cbBold_->isChecked());
    ShowCaptionChecked(*cbItalic_, cbItalic_->isChecked());
    fontColor_->SetColor(font.color);
    updating_ = false;
}

void TSenderSettingDialog::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    ShowFont();
    SetHelpContext(this, kHelpContext);
    if (pages_->currentIndex() == 0) lstFont_->setFocus();
    else framePage_->FrameBox()->setFocus();
    // Each showing refills the block from the chosen sender. With none chosen, the block is shown
    // without contents.
    SenderChosen();
}

void TSenderSettingDialog::BuildPreview() {
    // Emptied first because the fill expects an empty block; it stays empty if no sender is chosen
    // or no fill was given.
    block_->ClearContents();
    const int chosen = cbxSender_->currentIndex();
    if (chosen >= 0 && fill_) fill_(*block_, std::int32_t(cbxSender_->itemData(chosen).toInt()), DataForm);
}

void TSenderSettingDialog::SenderChosen() {
    BuildPreview();
    // Without a choice the block keeps its stored title, so a sender absent from the list is not
    // lost.
    if (cbxSender_->currentIndex() >= 0) block_->SenderTitle = ToCp932(cbxSender_->currentText());
    Repaint();
}

void TSenderSettingDialog::DirectionChosen(int tag) {
    for (std::size_t i = 0; i < directions_.size(); ++i) ShowCaptionChecked(*directions_[i], int(i) == tag);
    if (updating_) return;
    block_->SetHorizontal(std::uint8_t(tag));
    const TRect r = block_->GetBlockLayoutRect();
    // Swaps the axes: 22, 122, 422, 322 becomes 122, 22, 322, 422. Since the preview is square,
    // the block stays centred and the zoom still fits.
    PlaceBlock({r.Top, r.Left, r.Top + r.Height(), r.Left + r.Width()});
    block_->ResetItemRect(-1);
    BuildPreview();
    Repaint();
}

void TSenderSettingDialog::FontChosen() {
    QListWidgetItem* item = lstFont_->currentItem();
    if (!item) return;
    // Starting from the current font keeps its style and colour; only family and charset change.
    AppFont font = block_->GetFont();
    font.charset = item->data(Qt::UserRole).toInt();
    font.font.setFamily(item->text());
    ShowCharset(lblCharset_, font.charset);
    block_->SetFont(font);
    Repaint();
}

void TSenderSettingDialog::StyleChanged() {
    // The captions follow the boxes even while updating_ is set; only the write to the block is
    // skipped then.
    ShowCaptionChecked(*cbBold_, cbBold_->isChecked());
    ShowCaptionChecked(*cbItalic_, cbItalic_->isChecked());
    if (updating_) return;
    AppFont font = block_->GetFont();
    font.font.setBold(cbBold_->isChecked());
    font.font.setItalic(cbItalic_->isChecked());
    // The dialog has no control for underline or strike-out, so a style change clears both.
    font.font.setUnderline(false);
    font.font.setStrikeOut(false);
    block_->SetFont(font);
    Repaint();
}

void TSenderSettingDialog::Repaint() { preview_->update(); }

bool TSenderSettingDialog::eventFilter(QObject* watched, QEvent* e) {
    // Paints the preview from outside, so it needs no widget class of its own. Returning true
    // keeps the widget's own paint handler from running.
    if (watched == preview_ && e->type() == QEvent::Paint) {
        QPainter painter(preview_);
        {
            PainterSink sink(painter, true);
            TCanvas canvas(sink, QtMetrics(), DeviceCaps{});
            block_->DrawScreen(canvas, 0, 0);
        }
        painter.setBrush(Qt::NoBrush);
        const auto outline = [&painter](const TRect& r, const QColor& color) {
            painter.setPen(QPen(color, 1, Qt::DotLine));
            // A one-pixel pen covers one pixel more than the given size, so 99 is passed for a
            // width of 100 to stay inside the rectangle.
            painter.drawRect(r.Left, r.Top, r.Width() - 1, r.Height() - 1);
        };
        for (const TMetaRect* item : block_->VisibleItems()) outline(item->GetScreenRect(), Qt::red);
        // A frame line or background already shows how far the block reaches; the grey outline
        // appears only when it has neither.
        if (!block_->Frame().FrameLine() && !block_->Frame().Back()) outline(block_->GetBlockScreenRect(), Qt::gray);
        return true;
    }
    return QDialog::eventFilter(watched, e);
}

}  // namespace qv
