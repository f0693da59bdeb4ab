/*
 * Builds the widgets the paper dialogs have in common and draws the preview card. The Add
 * functions create named controls under the dialog or page they are given and hand back the
 * pointers, leaving lists empty for FillPaperBox and FillPaperList. Pictures go from
 * LoadPaperPicture through ResampledPicture into a Look, which SetLook hands to TPaperCard for
 * painting. Failed picture loads travel as null images, which the later steps accept.
 */
#include "printdialogs/core/PaperPanel.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/shared/AppSubMsgBox.h"
#include "app/shared/FieldText.h"
#include "platform/Folders.h"
#include "platform/MessageBoxService.h"
#include "platform/QtText.h"
#include "platform/text/SjisLiteral.h"
#include "printmodel/ImageUtils.h"
#include "printmodel/Resample.h"

namespace qv {

PaperFiles PaperFiles::Default() {
    const std::filesystem::path common = folders::ProgramFolder() / "Common";
    const auto data = folders::AppDataFolder();
    // Custom papers go to the user's data folder, or to the program folder when there is none.
    return {common / kShippedPaperFile, (data ? *data : folders::ProgramFolder()) / kCustomPaperFile, common / "Format"};
}

QImage LoadPaperPicture(const std::filesystem::path& folder, const std::string& name) {
    // The name comes from a file: it must stay a plain name inside the folder.
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") return {};
    try {
        int dpi = 96;
        auto graphic = LoadPictureFile(folder / name, dpi);
        if (!graphic) return {};
        return ToQImage(graphic->bitmap);
    } catch (const std::exception&) {
        // A picture that cannot be read gives a null image, so the paper is still shown, just
        // without its picture.
        return {};
    }
}

QImage ResampledPicture(const QImage& picture, QSize size) {
    if (picture.isNull() || size.isEmpty()) return {};
    Dib source = FromQImage(picture);
    // ResampleBitmap changes the Dib in place, so the picture passed in stays as it was. Width and
    // height are set separately, which lets the proportions change.
    ResampleBitmap(&source, nullptr, size.width(), ResampleMode::Area, size.height());
    return ToQImage(source);
}

namespace {

}  // namespace


// Checks run in order: empty, already used within this kind, then the CP932 field check, so one
// message about the first two problems appears at most. Each failure puts the focus back in the
// edit and returns false.
bool CustomPaperNameAccepted(QWidget* owner, QLineEdit* edit, const CustomPapers& custom, std::uint8_t kind) {
    const std::string name = CustomPaperName(ToCp932(edit->text()));
    const char* message = name.empty()                           ? "用紙名を入力してください  "
                          : CustomNameUsed(custom, kind, name) ? "指定された用紙名はすでに使われています  "
                                                               : nullptr;
    if (message) ShowMsgBoxPos(owner, text::Sjis(message), "", MB_OK | MB_ICONINFORMATION);
    else if (CheckCp932Field(owner, edit->text(), "用紙名", true)) return true;
    edit->setFocus();
    return false;
}

void FillPaperBox(QComboBox* box, const std::vector<ListEntry>& entries) {
    // Clearing and refilling can emit currentIndexChanged, so a connected handler must cope with a
    // half-filled box.
    box->clear();
    for (const ListEntry& e : entries) box->addItem(FromCp932(e.text), e.value);
}

void FillPaperList(QListWidget* list, const std::vector<ListEntry>& entries) {
    list->clear();
    for (const ListEntry& e : entries) {
        // Constructing the item with the list as parent appends it and gives the list ownership.
        // The entry's value travels under UserRole, separate from the text the row searches use.
        auto* item = new QListWidgetItem(FromCp932(e.text), list);
        item->setData(Qt::UserRole, e.value);
    }
}

// The match is exact and case-sensitive; the first matching row wins.
int FindPaperRow(const QListWidget* list, const QString& text) {
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text() == text) return i;
    return -1;
}

// With no match the current row stays as it is; with equal texts the last one ends up current.
void SelectPaperRow(QListWidget* list, const QString& text) {
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text() == text) list->setCurrentRow(i);
}

QRadioButton* PaperRadio(QWidget* parent, const char* name, const char* text) {
    auto* r = new QRadioButton(QString::fromUtf8(text), parent);
    r->setObjectName(name);
    return r;
}

void AddRadioPairs(QWidget* parent, QBoxLayout* layout, std::initializer_list<std::pair<QRadioButton*, QRadioButton*>> pairs) {
    for (auto [a, b] : pairs) {
        auto* row = new QHBoxLayout;
        row->addWidget(a);
        row->addWidget(b);
        layout->addLayout(row);
        // Radio buttons under one parent exclude each other by default. A group per pair keeps the
        // choices independent: without it, picking a writing direction would clear the paper
        // direction. The parent owns the groups.
        auto* group = new QButtonGroup(parent);
        group->addButton(a);
        group->addButton(b);
    }
}

// The pointers are set through the reference parameters, so the caller can use them as soon as
// this returns. No signals are connected here and no radio is checked.
void AddEnvelopeChoice(QWidget* page, QBoxLayout* layout, QComboBox*& category, QListWidget*& list, QRadioButton*& cardV,
                       QRadioButton*& cardH, QRadioButton*& wordV, QRadioButton*& wordH) {
    category = new QComboBox(page);
    category->setObjectName("cbxEnvCategory");
    category->setAccessibleName(QString::fromUtf8("封筒の種類"));
    list = new QListWidget(page);
    list->setObjectName("lbEnvelope");
    list->setAccessibleName(QString::fromUtf8("封筒"));
    cardV = PaperRadio(page, "rbEnvCardV", "縦");
    cardH = PaperRadio(page, "rbEnvCardH", "横");
    wordV = PaperRadio(page, "rbEnvWordV", "縦書き");
    wordH = PaperRadio(page, "rbEnvWordH", "横書き");
    layout->addWidget(category);
    layout->addWidget(list);
    AddRadioPairs(page, layout, {{cardV, cardH}, {wordV, wordH}});
}

QLineEdit* AddPaperNameRow(QWidget* owner, QBoxLayout* layout) {
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel(QStringLiteral("用紙名"), owner));
    auto* edName = new QLineEdit(owner);
    edName->setObjectName("edName");
    // The limit counts UTF-16 units, not bytes: 20 full-width characters take 40 bytes in CP932.
    edName->setMaxLength(20);
    nameRow->addWidget(edName);
    layout->addLayout(nameRow);
    return edName;
}

PaperPreviewPane AddPaperPreviewPane(QDialog* dialog, QHBoxLayout* top, bool noBarcodeNote) {
    PaperPreviewPane pane;
    auto* right = new QVBoxLayout;
    top->addLayout(right, 1);
    pane.panel = new QWidget(dialog);
    pane.panel->setObjectName("pnlPreview");
    pane.panel->setMinimumSize(240, 300);
    // The card is a plain child of the panel without a layout, so its size and position must be
    // set by whoever shows a paper.
    pane.card = new TPaperCard(pane.panel);
    right->addWidget(pane.panel, 1);
    if (noBarcodeNote) {
        pane.noBarcode = new QLabel(QStringLiteral("※バーコードは印刷できません"), dialog);
        pane.noBarcode->setObjectName("lblNoBarcode");
        // Starts hidden; the dialog shows it when the chosen paper takes no barcode.
        pane.noBarcode->hide();
        right->addWidget(pane.noBarcode);
    }
    pane.buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    pane.buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("キャンセル"));
    // Named as the other dialogs' buttons are: the manual's steps name the button they press.
    pane.buttons->button(QDialogButtonBox::Ok)->setObjectName("btnOK");
    pane.buttons->button(QDialogButtonBox::Cancel)->setObjectName("btnCancel");
    right->addWidget(pane.buttons);
    // Through the dialog's own accept and reject, which check before it goes.
    QObject::connect(pane.buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    // Both slots are virtual, so an override such as TNewLayoutDialog::reject is the one that
    // runs.
    QObject::connect(pane.buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return pane;
}

void ShowPaperInUse(QWidget* owner) {
    ShowMsgBoxPos(owner, text::Sjis("使用中の用紙は削除できません  "), "", MB_OK | MB_ICONINFORMATION);
}

void ShowOpenPaperDeleted(QWidget* owner) {
    ShowMsgBoxPos(owner, text::Sjis("選択した用紙は削除されています  \r\n新しい用紙を設定してください"), "",
                  MB_OK | MB_ICONINFORMATION);
}

TPaperCard::TPaperCard(QWidget* parent) : QWidget(parent) { setObjectName("pnlCard"); }

// Replaces the whole look, so nothing of the previous paper remains. update() only queues the
// repaint, and several calls in a row may end in one.
void TPaperCard::SetLook(Look look) {
    look_ = std::move(look);
    update();
}

// Paints from back to front: white ground, picture or ground colour, frame, pieces, then the blue
// areas, so that later outlines stay visible. The picture is drawn unscaled and must already have
// the size of the card or piece.
void TPaperCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    const bool picture = !look_.picture.isNull() && !look_.whiteBack;
    if (picture && look_.pieces.empty()) p.drawImage(QPoint(0, 0), look_.picture);
    // For a multi-piece sheet, a picture whose corner is not white lends its centre colour to the
    // whole card, so the gaps between pieces match the paper.
    if (picture && !look_.pieces.empty() && look_.picture.pixelColor(0, 0) != QColor(Qt::white))
        p.fillRect(rect(), look_.picture.pixelColor(look_.picture.width() / 2, look_.picture.height() / 2));
    p.setPen(look_.frame);
    // A one-pixel outline reaches one pixel past the rectangle's width and height; a 100 x 50 card
    // therefore draws 99 x 49 to keep its right and bottom edges visible.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    for (const QRect& piece : look_.pieces) {
        if (picture) p.drawImage(piece.topLeft(), look_.picture);
        p.setPen(Qt::gray);
        p.drawRect(piece);
    }
    p.setPen(Qt::blue);
    // An area without a flag counts as shown: three areas with the single flag false draw the
    // second and third.
    for (std::size_t i = 0; i < look_.areas.size(); ++i)
        if (i >= look_.shownAreas.size() || look_.shownAreas[i]) p.drawRect(look_.areas[i]);
}

}  // namespace qv
