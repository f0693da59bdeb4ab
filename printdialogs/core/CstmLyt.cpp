/*
 * Derives a custom postcard or envelope from a shipped base paper, with one page of choices for
 * each kind and a shared size and preview. A new paper or direction runs ChooseBase, then SetBase,
 * which loads the shipped record; a new size runs SetPaperSize, which derives the record again
 * from the base. Both end in ShowValues, which brings the edits, the picture, the barcode check
 * and the preview in line with built_. updating_ mutes the control signals while code sets the
 * controls. Start must come first, as it picks the page and sets base_ and built_.
 */
#include "printdialogs/core/CstmLyt.h"

#include "printdialogs/core/LayoutDlgParts.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/shared/AppSubMsgBox.h"
#include "app/shared/AppSubText.h"
#include "platform/MessageBoxService.h"
#include "printdialogs/paper/PaperLists.h"
#include "printdialogs/core/PrtEdits.h"
#include "platform/QtText.h"
#include "platform/text/SjisLiteral.h"
#include "app/shared/FormNames.h"

namespace qv {

namespace {

using ::qv::forms::U;

}  // namespace

// shipped and custom are kept as references and must outlive the dialog; the picture path is held
// by value.
TCustomLayoutFormatDialog::TCustomLayoutFormatDialog(QWidget* owner, const ShippedPapers& shipped, const CustomPapers& custom,
                                                     std::filesystem::path pictures)
    : QDialog(owner), shipped_(shipped), custom_(custom), pictures_(std::move(pictures)) {
    setObjectName("CustomLayoutFormatDialog");
    // F1 opens the page of the paper in front; the paper choice changes it.
    SetHelpContext(this, helpContext_);
    setWindowTitle(U("カスタム用紙の作成"));
    auto* top = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    top->addLayout(left);
    edName = AddPaperNameRow(this, left);
    pages = new QStackedWidget(this);
    left->addWidget(pages);
    const auto radio = PaperRadio;
    auto* pst = new QWidget(pages);
    auto* pstLayout = new QVBoxLayout(pst);
    lbPostcard = new QListWidget(pst);
    lbPostcard->setObjectName("lbPostcard");
    lbPostcard->setAccessibleName(QString::fromUtf8("はがき"));
    rbPostCardV = radio(pst, "rbPostCardV", "縦書き");
    rbPostCardH = radio(pst, "rbPostCardH", "横書き");
    pstLayout->addWidget(lbPostcard);
    pstLayout->addWidget(rbPostCardV);
    pstLayout->addWidget(rbPostCardH);
    pages->addWidget(pst);
    auto* env = new QWidget(pages);
    auto* envLayout = new QVBoxLayout(env);
    // Creates the envelope controls and sets the member pointers passed to it, so it has to run
    // before the connections below use them.
    AddEnvelopeChoice(env, envLayout, cbxEnvCategory, lbEnvelope, rbEnvCardV, rbEnvCardH, rbEnvWordV, rbEnvWordH);
    pages->addWidget(env);
    // Builds one size line. Values are in 0.1 mm, so 500 to 5940 is 50.0 to 594.0 mm, and entries
    // outside are clamped.
    auto sizeRow = [this, left](const char* caption, const char* editName, const char* udName) {
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(U(caption), this));
        auto* edit = new TPrtNumberEdit(TPrtNumberEdit::Kind::Decimal, 500, 5940, 6, this);
        edit->setObjectName(udName);
        edit->Editor()->setObjectName(editName);
        edit->SetRangeRule(TRangeRule::Clamp);
        edit->SetDecimalRule(TDecimalRule::Rounded);
        row->addWidget(edit);
        row->addWidget(new QLabel(U("mm"), this));
        left->addLayout(row);
        return edit;
    };
    udPaperWidth = sizeRow("幅", "edPaperWidth", "udPaperWidth");
    udPaperHeight = sizeRow("高さ", "edPaperHeight", "udPaperHeight");
    const PaperPreviewPane pane = AddPaperPreviewPane(this, top, false);
    pnlPreview = pane.panel;
    pnlCard = pane.card;

    // Both lists share one handler; ChooseBase reads the list of the page in front.
    for (QListWidget* list : {lbPostcard, lbEnvelope}) connect(list, &QListWidget::currentRowChanged, this, [this] { ChooseBase(); });
    // rbEnvCardH is left out because it has to change the writing direction first and has its own
    // handler. Vertical writing is offered again once the envelope is no longer landscape; while
    // updating_ is raised, Start sets that state itself.
    for (QRadioButton* r : {rbPostCardV, rbPostCardH, rbEnvWordV, rbEnvWordH, rbEnvCardV})
        connect(r, &QRadioButton::toggled, this, [this](bool on) {
            if (on) {
                if (!updating_) rbEnvWordV->setEnabled(!rbEnvCardH->isChecked());
                ChooseBase();
            }
        });
    // A landscape envelope takes horizontal writing alone. rbEnvWordH is checked under updating_,
    // so that the base is looked up once, after both choices agree, and not with the old writing
    // direction.
    connect(rbEnvCardH, &QRadioButton::toggled, this, [this](bool on) {
        if (!on || updating_) return;
        updating_ = true;
        rbEnvWordH->setChecked(true);
        rbEnvWordV->setEnabled(false);
        updating_ = false;
        ChooseBase();
    });
    connect(cbxEnvCategory, &QComboBox::currentIndexChanged, this, [this] {
        if (updating_) return;
        // Keeps the refill and the jump to row 0 from choosing a base for a half-built list; the
        // one ChooseBase afterwards does it.
        updating_ = true;
        FillPaperList(lbEnvelope, LayoutPaperEntries(shipped_, cbxEnvCategory->currentData().toInt()));
        lbEnvelope->setCurrentRow(0);
        updating_ = false;
        ChooseBase();
    });
    // A change in either edit passes both values, as the record is derived from width and height
    // together.
    for (TPrtNumberEdit* edit : {udPaperWidth, udPaperHeight})
        connect(edit, &TPrtNumberEdit::valueChanged, this, [this] {
            if (!updating_) SetPaperSize(udPaperWidth->Value(), udPaperHeight->Value());
        });
}

// A baseIndex outside the shipped list throws from at(). Only the controls of the page in front
// are filled. The size and frames shown are those of start, taken as they are without deriving
// them again.
void TCustomLayoutFormatDialog::Start(const TPaperFormat& start, int baseIndex) {
    updating_ = true;
    base_ = baseIndex;
    const TPaperFormat& base = shipped_.formats.at(std::size_t(baseIndex));
    const bool postcard = base.Kind == pkPostcard;
    // ChooseBase relies on this order: page 0 is the postcard, page 1 the envelope.
    pages->setCurrentIndex(postcard ? 0 : 1);
    helpContext_ = postcard ? 77 : 83;
    SetHelpContext(this, helpContext_);
    if (postcard) {
        FillPaperList(lbPostcard, BasePostcardEntries(shipped_));
        SelectPaperRow(lbPostcard, FromCp932(ShortString(base.Name)));
        (base.Direction == 0 ? rbPostCardV : rbPostCardH)->setChecked(true);
    } else {
        // Envelope directions: 0 is portrait with vertical writing, 1 portrait with horizontal
        // writing, 2 landscape with horizontal writing. The category must be chosen before the
        // list is filled, because the list depends on it.
        FillPaperBox(cbxEnvCategory, CategoryEntries(shipped_, pkEnvelope));
        cbxEnvCategory->setCurrentIndex(cbxEnvCategory->findText(FromCp932(ShortString(base.Category))));
        FillPaperList(lbEnvelope, LayoutPaperEntries(shipped_, cbxEnvCategory->currentData().toInt()));
        SelectPaperRow(lbEnvelope, FromCp932(ShortString(base.Name)));
        (base.Direction == 2 ? rbEnvCardH : rbEnvCardV)->setChecked(true);
        (base.Direction == 0 ? rbEnvWordV : rbEnvWordH)->setChecked(true);
        rbEnvWordV->setEnabled(base.Direction != 2);
    }
    built_ = start;
    updating_ = false;
    ShowValues();
}

// Finds the shipped record for the chosen row and directions; without a chosen row the base stays
// as it is.
void TCustomLayoutFormatDialog::ChooseBase() {
    if (updating_) return;
    int index = 0;
    if (pages->currentIndex() == 0) {
        if (!lbPostcard->currentItem()) return;
        index = PostcardFormatId(false, lbPostcard->currentItem()->data(Qt::UserRole).toInt(), rbPostCardH->isChecked());
    } else {
        if (!lbEnvelope->currentItem()) return;
        index = EnvelopeFormatId(false, lbEnvelope->currentItem()->data(Qt::UserRole).toInt(), rbEnvWordH->isChecked(),
                                 rbEnvCardH->isChecked());
    }
    // The same base again keeps the typed size. A negative index becomes a huge value in the cast,
    // so the one comparison rejects both ends.
    if (index == base_ || std::size_t(index) >= shipped_.formats.size()) return;
    SetBase(index);
}

// Takes over the shipped size, dropping a typed one. The index is not checked here; ChooseBase has
// done that.
void TCustomLayoutFormatDialog::SetBase(int index) {
    base_ = index;
    built_ = shipped_.formats[std::size_t(index)];
    ShowValues();
}

// The edits are set under updating_, since their valueChanged would otherwise call SetPaperSize
// and come back here. The picture belongs to the base, whereas the barcode check uses the derived
// record.
void TCustomLayoutFormatDialog::ShowValues() {
    updating_ = true;
    udPaperWidth->SetValue(built_.Width);
    udPaperHeight->SetValue(built_.Height);
    updating_ = false;
    const TPaperFormat& base = shipped_.formats[std::size_t(base_)];
    picture_ = LoadPaperPicture(pictures_, ShortString(base.Picture));
    barcodeFits_ = !FitBarcode(LayoutBarcodeLength(built_)).noBarcode;
    UpdatePreview();
}

// Passing the values through the edits applies their limits: a width of 400 is read back as 500, a
// height of 6000 as 5940. Deriving from the shipped base keeps repeated changes from building on
// each other, so returning to an earlier size gives the earlier record.
void TCustomLayoutFormatDialog::SetPaperSize(int width, int height) {
    updating_ = true;
    udPaperWidth->SetValue(width);
    udPaperHeight->SetValue(height);
    updating_ = false;
    built_ = DeriveFormat(shipped_.formats[std::size_t(base_)], udPaperWidth->Value(), udPaperHeight->Value());
    ShowValues();
}

void TCustomLayoutFormatDialog::UpdatePreview() {
    const PaperPreview p = LayoutPreview(built_, nullptr, pnlPreview->size());
    pnlCard->setGeometry(p.card);
    const TPaperFormat& base = shipped_.formats[std::size_t(base_)];
    TPaperCard::Look look;
    // The picture is drawn at the base's exact size alone; one step of 0.1 mm in either direction
    // leaves the card without it.
    if (built_.Width == base.Width && built_.Height == base.Height) look.picture = ResampledPicture(picture_, p.pieceSize);
    look.frame = Qt::black;
    look.areas = p.areas;
    // Area 3 is the barcode's place and is hidden when the barcode does not fit; the other areas
    // stay shown.
    for (std::size_t i = 0; i < p.areas.size(); ++i) look.shownAreas.push_back(barcodeFits_ || i != 3);
    pnlCard->SetLook(std::move(look));
}

// A refused name leaves the dialog open.
void TCustomLayoutFormatDialog::accept() {
    if (CustomPaperNameAccepted(this, edName, custom_, built_.Kind)) QDialog::accept();
}

// From built_ just the width and height go into the result; the derived frame places are not
// handed over.
TCustomPaper TCustomLayoutFormatDialog::Result() const {
    TCustomPaper p = MakeCustomPaper(shipped_.formats[std::size_t(base_)], base_, ToCp932(edName->text()), built_.Width, built_.Height);
    return p;
}

}  // namespace qv
