/*
 * Derives a label or card sheet from a shipped base record and shows the result as it is edited.
 * Start fills the controls from a base; after that, choosing another paper or direction goes
 * through ChooseBase, which reloads the shipped values, while a number edit goes straight to
 * ApplyShown. Both ways end in ApplyShown, which clamps the values, rebuilds built_ and grid_, and
 * refreshes the controls and the preview. updating_ is raised while code sets controls, so that
 * their signals do not start another round. Start has to run before Result means anything, since
 * Result builds on base_ and built_.
 */
#include "printdialogs/core/CstmLbl.h"

#include "printdialogs/core/LayoutDlgParts.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/shared/AppSubMsgBox.h"
#include "platform/MessageBoxService.h"
#include "printdialogs/paper/PaperLists.h"
#include "printdialogs/core/PrtEdits.h"
#include "platform/QtText.h"
#include "platform/text/SjisLiteral.h"
#include "app/shared/FormNames.h"
#include "platform/InputMethod.h"

namespace qv {

namespace {

using ::qv::forms::U;

}  // namespace

// shipped and custom are kept as references, so both must outlive the dialog.
TCustomLabelDialog::TCustomLabelDialog(QWidget* owner, const ShippedPapers& shipped, const CustomPapers& custom)
    : QDialog(owner), shipped_(shipped), custom_(custom) {
    setObjectName("CustomLabelDialog");
    // F1 opens the page of the paper in front; the paper choice changes it.
    SetHelpContext(this, helpContext_);
    setWindowTitle(U("カスタム用紙の作成"));
    auto* top = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    top->addLayout(left);
    edName = AddPaperNameRow(this, left);
    cbxCategory = new QComboBox(this);
    cbxCategory->setObjectName("cbxCategory");
    lbPaper = new QListWidget(this);
    lbPaper->setObjectName("lbPaper");
    cbxCategory->setAccessibleName(QString::fromUtf8("ラベルの種類"));
    lbPaper->setAccessibleName(QString::fromUtf8("ラベル用紙"));
    left->addWidget(cbxCategory);
    left->addWidget(lbPaper);
    rbV = PaperRadio(this, "rbV", "縦");
    rbH = PaperRadio(this, "rbH", "横");
    rbWordH = PaperRadio(this, "rbWordH", "横書き");
    rbWordV = PaperRadio(this, "rbWordV", "縦書き");
    AddRadioPairs(this, left, {{rbV, rbH}, {rbWordH, rbWordV}});
    auto* grid = new QGridLayout;
    left->addLayout(grid);
    struct FieldRow {
        const char *caption, *edit, *ud;
        bool count;
        int LabelShown::*member;
    };
    // The order is binding: fields_ is filled in this order, and ShowControls pairs each entry
    // with its limits by position. A row added or moved here needs the same change in the ranges
    // there.
    const FieldRow rows[] = {
        {"用紙：幅", "edPaperWidth", "udPaperWidth", false, &LabelShown::sheetWidth},
        {"用紙：高さ", "edPaperHeight", "udPaperHeight", false, &LabelShown::sheetHeight},
        {"ラベル：幅", "edWidth", "udWidth", false, &LabelShown::width},
        {"ラベル：高さ", "edHeight", "udHeight", false, &LabelShown::height},
        {"枚数：横", "edCol", "udCol", true, &LabelShown::columns},
        {"枚数：縦", "edRow", "udRow", true, &LabelShown::rows},
        {"余白：左", "edOffsetX", "udOffsetX", false, &LabelShown::marginLeft},
        {"余白：上", "edOffsetY", "udOffsetY", false, &LabelShown::marginTop},
        {"間隔：横", "edSpaceX", "udSpaceX", false, &LabelShown::spacingX},
        {"間隔：縦", "edSpaceY", "udSpaceY", false, &LabelShown::spacingY},
    };
    int row = 0;
    for (const FieldRow& s : rows) {
        // The bounds 0 to 32767 are provisional; ShowControls replaces them with the real limits
        // whenever values are applied.
        auto* edit = new TPrtNumberEdit(s.count ? TPrtNumberEdit::Kind::Whole : TPrtNumberEdit::Kind::Decimal, 0, 32767, 6, this);
        edit->setObjectName(s.ud);
        edit->Editor()->setObjectName(s.edit);
        edit->SetRangeRule(TRangeRule::Clamp);
        edit->SetDecimalRule(TDecimalRule::Rounded);
        grid->addWidget(new QLabel(U(s.caption), this), row, 0);
        grid->addWidget(edit, row, 1);
        ++row;
        fields_.push_back({edit, s.member});
    }
    const PaperPreviewPane pane = AddPaperPreviewPane(this, top, false);
    pnlPreview = pane.panel;
    pnlCard = pane.card;

    // An edit changes one member in a copy of shown_, and the whole set is applied again because
    // one value can move the limits of the others. The Field is captured by value, as the loop
    // variable is gone when the signal comes.
    for (const Field& f : fields_)
        connect(f.edit, &TPrtNumberEdit::valueChanged, this, [this, f](int value) {
            if (updating_) return;
            LabelShown s = shown_;
            s.*f.member = value;
            ApplyShown(s);
        });
    connect(lbPaper, &QListWidget::currentRowChanged, this, [this] { ChooseBase(); });
    connect(cbxCategory, &QComboBox::currentIndexChanged, this, [this] {
        if (updating_) return;
        // Refilling the list and choosing its first row would call ChooseBase in between; with
        // updating_ raised it runs once, after the new list is complete.
        updating_ = true;
        FillPaperList(lbPaper, LabelPaperEntries(shipped_, cbxCategory->currentData().toInt()));
        lbPaper->setCurrentRow(0);
        updating_ = false;
        ChooseBase();
    });
    // Switching a pair sends toggled from both buttons, so the one going off is ignored. A
    // portrait card takes horizontal writing alone: rbWordH is checked first, without its own
    // ChooseBase, and the base is then looked up once with both choices settled.
    connect(rbV, &QRadioButton::toggled, this, [this](bool on) {
        if (!on || updating_) return;
        if (kind_ == pkCard) {
            updating_ = true;
            rbWordH->setChecked(true);
            rbWordV->setEnabled(false);
            updating_ = false;
        }
        ChooseBase();
    });
    connect(rbH, &QRadioButton::toggled, this, [this](bool on) {
        if (!on || updating_) return;
        rbWordV->setEnabled(kind_ == pkCard);
        ChooseBase();
    });
    for (QRadioButton* r : {rbWordH, rbWordV})
        connect(r, &QRadioButton::toggled, this, [this](bool on) {
            if (on) ChooseBase();
        });
}

// A baseIndex outside the shipped list throws from at(). The controls show the base's category,
// name and direction, while the numbers come from start and grid. For cards, Direction 0 is rbV
// with rbWordH, 1 is rbH with rbWordH, and 2 is rbH with rbWordV.
void TCustomLabelDialog::Start(const TPaperFormat& start, const TPaperGrid& grid, int baseIndex) {
    updating_ = true;
    base_ = baseIndex;
    const TPaperFormat& base = shipped_.formats.at(std::size_t(baseIndex));
    kind_ = base.Kind;
    helpContext_ = kind_ == pkCard ? 98 : 90;
    SetHelpContext(this, helpContext_);
    FillPaperBox(cbxCategory, CategoryEntries(shipped_, kind_));
    cbxCategory->setCurrentIndex(cbxCategory->findText(FromCp932(ShortString(base.Category))));
    FillPaperList(lbPaper, LabelPaperEntries(shipped_, cbxCategory->currentData().toInt()));
    SelectPaperRow(lbPaper, FromCp932(ShortString(base.Name)));
    (base.Direction == 0 ? rbV : rbH)->setChecked(true);
    rbWordH->setVisible(kind_ == pkCard);
    rbWordV->setVisible(kind_ == pkCard);
    (base.Direction == 2 ? rbWordV : rbWordH)->setChecked(true);
    rbWordV->setEnabled(kind_ == pkCard && base.Direction != 0);
    built_ = start;
    grid_ = grid;
    updating_ = false;
    ApplyShown(ShownFromStored(built_, grid_));
}

// Turns the list row and the radio buttons into a shipped record index. Labels have no writing
// direction, so rbWordV counts for cards alone.
void TCustomLabelDialog::ChooseBase() {
    if (updating_ || !lbPaper->currentItem()) return;
    const int value = lbPaper->currentItem()->data(Qt::UserRole).toInt();
    const int index = kind_ == pkCard ? CardFormatId(false, value, rbWordV->isChecked(), rbH->isChecked())
                                      : LabelFormatId(false, value, rbH->isChecked());
    // Landing on the same base changes nothing, which keeps the numbers already typed. An index
    // outside the list leaves the current base in place.
    if (index == base_ || index < 0 || std::size_t(index) >= shipped_.formats.size()) return;
    base_ = index;
    // A new base replaces the typed sizes, counts, margins and spacings with its own.
    built_ = shipped_.formats[std::size_t(index)];
    grid_ = shipped_.GridOf(built_);
    ApplyShown(ShownFromStored(built_, grid_));
}

void TCustomLabelDialog::ApplyShown(LabelShown shown) {
    shown_ = ClampShown(shown);
    limits_ = ComputeLabelLimits(shown_);
    const TPaperFormat& base = shipped_.formats[std::size_t(base_)];
    // Deriving from the shipped base, not from the previous built_, keeps successive edits from
    // adding up. built_ is replaced whole here, so StoreShown has to come after it.
    built_ = DeriveFormat(base, shown_.width, shown_.height);
    StoreShown(shown_, built_, grid_);
    // False for cards too, which have no barcode here; UpdatePreview therefore tests the kind
    // before it hides an area.
    barcodeFits_ = kind_ == pkLabel && !FitBarcode(CustomLabelBarcodeLength(built_, base)).noBarcode;
    ShowControls();
    UpdatePreview();
}

// Setting bounds and values can emit valueChanged, which must not re-enter ApplyShown with half
// the fields set. updating_ is false on return whatever it was before, so a caller cannot keep it
// raised across this call.
void TCustomLabelDialog::ShowControls() {
    updating_ = true;
    // Same order as fields_. Entries 4 and 5 are counts, the others lengths in 0.1 mm: 500 to 5940
    // is 50.0 to 594.0 mm.
    const std::pair<int, int> ranges[] = {
        {500, 5940}, {500, 5940}, {50, limits_.maxWidth}, {50, limits_.maxHeight}, {1, limits_.maxColumns},
        {1, limits_.maxRows}, {0, limits_.maxMarginLeft}, {0, limits_.maxMarginTop}, {0, limits_.maxSpacingX}, {0, limits_.maxSpacingY}};
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        const Field& f = fields_[i];
        const auto [low, high] = ranges[i];
        // A limit below the minimum must not reverse the bounds: a column limit of 0 gives 1 to 1.
        // From entry 4 on, such a field is also locked, as is a spacing whose limit is 0; sheet
        // and piece sizes stay editable.
        f.edit->SetBounds(low, std::max(low, high));
        f.edit->SetValue(shown_.*f.member);
        // Nothing to choose: the control is disabled and its edit read-only.
        const bool fixed = i >= 4 && high <= low;
        f.edit->setEnabled(!fixed);
        SetReadOnly(*f.edit->Editor(), fixed);
        f.edit->Editor()->setBackgroundRole(fixed ? QPalette::Button : QPalette::Base);
    }
    updating_ = false;
}

void TCustomLabelDialog::UpdatePreview() {
    const PaperPreview p = LabelPreview(built_, &grid_, pnlPreview->size());
    pnlCard->setGeometry(p.card);
    TPaperCard::Look look;
    look.frame = Qt::black;
    look.pieces = p.pieces;
    look.areas = p.areas;
    // On labels the last area is the barcode's, hidden when the barcode does not fit: of five
    // areas, i = 4 is left out.
    for (std::size_t i = 0; i < p.areas.size(); ++i) look.shownAreas.push_back(kind_ != pkLabel || barcodeFits_ || i + 1 != p.areas.size());
    pnlCard->SetLook(std::move(look));
}

// A refused name keeps the dialog open with its values.
void TCustomLabelDialog::accept() {
    if (CustomPaperNameAccepted(this, edName, custom_, built_.Kind)) QDialog::accept();
}

// Width and height come from the stored record built_, not from shown_, which may be turned.
// Counts, margins and spacings are not passed here; the caller takes them from ResultGrid.
TCustomPaper TCustomLabelDialog::Result() const {
    return MakeCustomPaper(shipped_.formats[std::size_t(base_)], base_, ToCp932(edName->text()), built_.Width, built_.Height);
}

}  // namespace qv
