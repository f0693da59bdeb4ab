/*
 * Lets the user pick a label or card paper, shipped or custom, and previews it. SetPaperKind comes
 * first, since it loads the custom papers and fills both pages; SetFormatId can then open a given
 * paper. A change of category, row or direction ends in Choose, which turns the controls into a
 * format id, and ApplyChoice takes that paper, adjusts the radios and redraws the preview. Ids
 * below 0 mean custom papers, the rest index the shipped formats. While updating_ is set, changes
 * made by the code do not start another choice. Custom papers are edited in memory and saved by
 * the destructor.
 */
#include "printdialogs/core/LblFmt.h"

#include "printdialogs/core/LayoutDlgParts.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/shared/AppSubMsgBox.h"
#include "app/shared/WorkArea.h"
#include "printdialogs/core/CstmLbl.h"
#include "platform/MessageBoxService.h"
#include "platform/QtText.h"
#include "platform/text/SjisLiteral.h"
#include "app/shared/FormNames.h"

namespace qv {

namespace {

using ::qv::forms::U;

}  // namespace

// Builds the controls of one page; the prefix keeps object names apart, as in rbLblV and rbCrdV.
// Only the card page gets wordH and wordV, so code that touches them checks the kind first. No
// signal is connected yet, so the initial checks at the end start no choice.
TNewLabelDialog::Page TNewLabelDialog::MakePage(QWidget* parent, std::uint8_t kind) {
    const bool card = kind == pkCard;
    const char* prefix = card ? "Crd" : "Lbl";
    auto name = [prefix](const char* what) { return QString("%1%2").arg(prefix).arg(what); };
    Page p{};
    p.kind = kind;
    auto* layout = new QVBoxLayout(parent);
    p.category = new QComboBox(parent);
    p.category->setObjectName("cbx" + name("Category"));
    p.list = new QListWidget(parent);
    p.list->setObjectName(card ? "lbCard" : "lbLabel");
    p.category->setAccessibleName(QString::fromUtf8(card ? "名刺の種類" : "ラベルの種類"));
    p.list->setAccessibleName(QString::fromUtf8(card ? "名刺" : "ラベル用紙"));
    auto radio = [&](const QString& object, const char* text) { return PaperRadio(parent, object.toLatin1().constData(), text); };
    p.paperV = radio("rb" + name("V"), "縦");
    p.paperH = radio("rb" + name("H"), "横");
    p.adrs = radio("rb" + name("Adrs"), "宛先");
    p.sender = radio("rb" + name("Sender"), "差出人");
    layout->addWidget(p.category);
    layout->addWidget(p.list);
    if (card) {
        p.wordH = radio("rbCrdWordH", "横書き");
        p.wordV = radio("rbCrdWordV", "縦書き");
        // The radios share one parent, where Qt would make them all exclude each other, so they
        // are handed over as pairs, each a choice of its own.
        AddRadioPairs(parent, layout, {{p.paperV, p.paperH}, {p.wordH, p.wordV}, {p.adrs, p.sender}});
    } else {
        AddRadioPairs(parent, layout, {{p.paperV, p.paperH}, {p.adrs, p.sender}});
    }
    p.add = new QPushButton(U("登録"), parent);
    p.add->setObjectName("bbtn" + name("Add"));
    // In a QDialog a push button is auto-default unless told otherwise, and Enter could then press
    // it.
    p.add->setAutoDefault(false);
    p.remove = new QPushButton(U("削除"), parent);
    p.remove->setObjectName("bbtn" + name("Delete"));
    p.remove->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(p.add);
    buttons->addWidget(p.remove);
    layout->addLayout(buttons);
    p.count = new QLabel(parent);
    p.count->setObjectName("lbl" + name("Count"));
    layout->addWidget(p.count);
    p.paperV->setChecked(true);
    if (card) p.wordH->setChecked(true);
    p.adrs->setChecked(true);
    // Enabled later, when the custom category is in front and the custom papers can be written.
    p.remove->setEnabled(false);
    return p;
}

TNewLabelDialog::TNewLabelDialog(QWidget* owner, PaperFiles files) : QDialog(owner), files_(std::move(files)) {
    setObjectName("NewLabelDialog");
    // F1 opens the page of the paper in front; the paper choice changes it.
    SetHelpContext(this, helpContext_);
    setWindowTitle(U("新規作成"));
    auto* top = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    top->addLayout(left);
    pages_ = new QStackedWidget(this);
    pages_->setObjectName("pgcPapers");
    left->addWidget(pages_);
    auto* labelPage = new QWidget(pages_);
    auto* cardPage = new QWidget(pages_);
    label_ = MakePage(labelPage, pkLabel);
    card_ = MakePage(cardPage, pkCard);
    pages_->addWidget(labelPage);
    pages_->addWidget(cardPage);
    lblPieceSize = new QLabel(this);
    lblPaperSize = new QLabel(this);
    left->addWidget(lblPieceSize);
    left->addWidget(lblPaperSize);
    const PaperPreviewPane pane = AddPaperPreviewPane(this, top, true);
    pnlPreview = pane.panel;
    pnlCard = pane.card;
    lblNoBarcode = pane.noBarcode;

    // The custom papers are not read here but in SetPaperKind.
    shipped_ = LoadShippedPapers(files_.shipped);
    for (Page* p : {&label_, &card_}) {
        connect(p->category, &QComboBox::currentIndexChanged, this, [this, p] { CategoryChanged(*p); });
        connect(p->list, &QListWidget::currentRowChanged, this, [this] { Choose(); });
        connect(p->add, &QPushButton::clicked, this, &TNewLabelDialog::Register);
        connect(p->remove, &QPushButton::clicked, this, &TNewLabelDialog::Delete);
        for (QRadioButton* r : {p->adrs, p->sender})
            connect(r, &QRadioButton::toggled, this, [this](bool on) {
                // toggled fires for both radios of a pair; acting on the one switched on gives one
                // update per change.
                if (on) UpdatePreview();
            });
    }
    connect(label_.paperV, &QRadioButton::toggled, this, [this](bool on) {
        if (on) Choose();
    });
    connect(label_.paperH, &QRadioButton::toggled, this, [this](bool on) {
        if (on) Choose();
    });
    connect(card_.paperV, &QRadioButton::toggled, this, [this](bool on) {
        // Portrait cards have horizontal writing only. Checking wordH would run Choose through its
        // own handler, so updating_ holds that back and a single Choose follows once both radios
        // are right.
        if (!on || updating_) return;
        updating_ = true;
        card_.wordH->setChecked(true);
        card_.wordV->setEnabled(false);
        updating_ = false;
        Choose();
    });
    connect(card_.paperH, &QRadioButton::toggled, this, [this](bool on) {
        if (!on || updating_) return;
        card_.wordV->setEnabled(true);
        Choose();
    });
    for (QRadioButton* r : {card_.wordH, card_.wordV})
        connect(r, &QRadioButton::toggled, this, [this](bool on) {
            if (on) Choose();
        });
    card_.wordV->setEnabled(false);
}

TNewLabelDialog::~TNewLabelDialog() {
    // Saves whatever the modal result was, so Cancel does not undo a registration. customLoaded_
    // keeps a dialog that never ran SetPaperKind from saving a list it never read. The message
    // goes to the parent because this window is already being destroyed.
    if (customLoaded_ && !SaveCustomPapers(custom_, files_.custom)) ShowSaveFailed(parentWidget(), files_.custom);
}

// Fills both pages whatever the kind, which just decides the page in front. updating_ holds back
// the handlers until everything is filled; the one Choose at the end then takes the first row of
// the front page, or nothing if its list is empty.
void TNewLabelDialog::SetPaperKind(std::uint8_t kind) {
    updating_ = true;
    custom_ = LoadCustomPapers(files_.custom);
    customLoaded_ = true;
    for (Page* p : {&label_, &card_}) {
        FillPaperBox(p->category, CategoryEntries(shipped_, p->kind));
        // Added after the shipped categories and with data 0; CustomCategory and Delete rely on
        // both.
        if (custom_.HasKind(p->kind)) p->category->addItem(U("カスタム"), 0);
        p->category->setCurrentIndex(p->category->count() > 0 ? 0 : -1);
        p->count->setText(p->kind == pkCard ? U("カード数：") : U("ラベル数："));
        FillPaperList(*p);
        if (p->list->count() > 0) p->list->setCurrentRow(0);
        p->add->setEnabled(custom_.Writable());
    }
    updating_ = false;
    ShowPage(kind);
    Choose();
}

void TNewLabelDialog::ShowPage(std::uint8_t kind) {
    pgcPapers_ = kind == pkCard ? 1 : 0;
    pages_->setCurrentIndex(pgcPapers_);
    helpContext_ = kind == pkCard ? 97 : 89;
    SetHelpContext(this, helpContext_);
}

// An entry is custom only if its data is 0 or less and its text matches; an empty box, with index
// -1, is not.
bool TNewLabelDialog::CustomCategory(const Page& p) const {
    return p.category->currentIndex() >= 0 && p.category->currentData().toInt() <= 0 && p.category->currentText() == U("カスタム");
}

// Refilling can change the current row, so callers set updating_ first and select a row
// themselves. The qv:: is needed because this member hides the free function of the same name.
void TNewLabelDialog::FillPaperList(Page& p) {
    if (CustomCategory(p))
        qv::FillPaperList(p.list, CustomPaperEntries(custom_, p.kind));
    else
        qv::FillPaperList(p.list, p.category->currentIndex() >= 0 ? LabelPaperEntries(shipped_, p.category->currentData().toInt()) : std::vector<ListEntry>{});
}

// Combines the row's stored value with the radios, so the same row can give different ids for
// different directions. Without a current row the previous paper stays.
void TNewLabelDialog::Choose() {
    if (updating_) return;
    const Page& p = Current();
    if (!p.list->currentItem()) return;
    const int value = p.list->currentItem()->data(Qt::UserRole).toInt();
    const bool custom = CustomCategory(p);
    ApplyChoice(p.kind == pkCard ? CardFormatId(custom, value, p.wordV->isChecked(), p.paperH->isChecked())
                                 : LabelFormatId(custom, value, p.paperH->isChecked()));
}

TPaperGrid TNewLabelDialog::GridOf(const TPaperFormat& f, const TCustomPaper* custom) const {
    return custom ? custom_.GridOf(*custom) : shipped_.GridOf(f);
}

int TNewLabelDialog::BarcodeLength(const TPaperFormat& f, bool custom) const { return LabelBarcodeLength(f, custom); }

void TNewLabelDialog::ApplyChoice(std::int32_t id) {
    // TakePaper has to come first, as the radios and the preview are set from PaperFormat. If it
    // fails, both stay as they were.
    if (!TakePaper(id)) return;
    SetRadios(PaperFormat, id < 0);
    UpdatePreview();
}

// Direction 0 is portrait and anything else landscape; on cards 2 also means vertical writing. A
// custom paper has a fixed direction, so just its own radios stay enabled: a custom card with
// Direction 2 leaves paperH and wordV. A shipped card with Direction 0 keeps both paper radios but
// loses wordV.
void TNewLabelDialog::SetRadios(const TPaperFormat& f, bool custom) {
    Page& p = PageOf(f.Kind);
    // The earlier value is put back at the end, not false, so a caller's own hold would survive.
    const bool was = updating_;
    updating_ = true;
    (f.Direction == 0 ? p.paperV : p.paperH)->setChecked(true);
    p.paperV->setEnabled(!custom || f.Direction == 0);
    p.paperH->setEnabled(!custom || f.Direction != 0);
    if (p.kind == pkCard) {
        (f.Direction == 2 ? p.wordV : p.wordH)->setChecked(true);
        p.wordH->setEnabled(!custom || f.Direction != 2);
        p.wordV->setEnabled(custom ? f.Direction == 2 : f.Direction != 0);
    }
    updating_ = was;
}

// Lifts the locks a custom paper left on the radios. Vertical writing still depends on landscape
// being checked.
void TNewLabelDialog::EnableShippedRadios(Page& p) {
    p.paperV->setEnabled(true);
    p.paperH->setEnabled(true);
    if (p.kind == pkCard) {
        p.wordH->setEnabled(true);
        p.wordV->setEnabled(p.paperH->isChecked());
    }
}

void TNewLabelDialog::UpdatePreview() {
    // GridNo 0 means one piece per sheet: the sheet then has the piece's size and the count is 1
    // by 1.
    const bool grid = PaperFormat.GridNo > 0;
    const bool landscape = PaperFormat.Direction != 0;
    const std::string piece = SizeText(PaperFormat.Width, PaperFormat.Height);
    lblPieceSize->setText(U("一枚のサイズ：") + FromCp932(piece));
    lblPaperSize->setText(U("用紙サイズ：") + FromCp932(grid ? SizeText(PaperGrid.SheetWidth, PaperGrid.SheetHeight) : piece));
    const Page& p = PageOf(PaperFormat.Kind);
    const QString caption = p.kind == pkCard ? U("カード数：") : U("ラベル数：");
    // Landscape swaps the two counts: a grid of 2 columns and 5 rows is passed as 2, 5 in portrait
    // and as 5, 2 in landscape.
    p.count->setText(caption + FromCp932(!grid ? CountText(1, 1)
                                         : landscape ? CountText(PaperGrid.Rows, PaperGrid.Columns)
                                                     : CountText(PaperGrid.Columns, PaperGrid.Rows)));
    preview_ = LabelPreview(PaperFormat, grid ? &PaperGrid : nullptr, pnlPreview->size());
    pnlCard->setGeometry(preview_.card);
    TPaperCard::Look look;
    look.pieces = preview_.pieces;
    look.areas = preview_.areas;
    // NoBarcode hides the last area: of three areas, the flags become true, true, false.
    for (std::size_t i = 0; i < look.areas.size(); ++i) look.shownAreas.push_back(!(NoBarcode && i + 1 == look.areas.size()));
    pnlCard->SetLook(std::move(look));
    lblNoBarcode->setVisible(NoBarcode && PaperFormat.Kind == pkLabel);
}

// Selects the first row while the handlers are held back, so that a change of category ends in one
// Choose instead of one for each intermediate step.
void TNewLabelDialog::CategoryChanged(Page& p) {
    if (updating_) return;
    updating_ = true;
    FillPaperList(p);
    if (p.list->count() > 0) p.list->setCurrentRow(0);
    p.remove->setEnabled(CustomCategory(p) && custom_.Writable());
    if (!CustomCategory(p)) EnableShippedRadios(p);
    updating_ = false;
    Choose();
}

void TNewLabelDialog::SetFormatId(std::int32_t id) {
    // Keeps the id as asked for, before any fallback below replaces it.
    openId_ = id;
    const std::uint8_t shownKind = Current().kind;
    const int firstOfKind = shipped_.FirstOfKind(shownKind);
    // An id before the first paper of the shown kind opens that first paper: with firstOfKind 40,
    // id 0 becomes 40. A later id is kept, and the page follows the paper's own kind.
    if (id >= 0 && id < firstOfKind) id = firstOfKind;
    const TCustomPaper* c = id < 0 ? custom_.Find(-id) : nullptr;
    // A custom paper that is no longer found falls back the same way; the result is still below 0
    // if the kind has no shipped paper.
    if (id < 0 && !c) id = firstOfKind;
    if (id < 0 && !c) return;  // no paper of this kind at all
    if (id >= 0 && std::size_t(id) >= shipped_.formats.size()) return;
    const TPaperFormat f = c ? c->Format : shipped_.formats[std::size_t(id)];
    updating_ = true;
    ShowPage(f.Kind);
    Page& p = Current();
    p.category->setCurrentIndex(p.category->findText(FromCp932(ShortString(f.Category))));
    FillPaperList(p);
    p.list->setCurrentRow(FindPaperRow(p.list, FromCp932(ShortString(f.Name))));
    p.remove->setEnabled(c != nullptr && custom_.Writable());
    if (!c) EnableShippedRadios(p);
    updating_ = false;
    // Applies the id directly. Choose would build one from radios that still show the previous
    // paper's direction.
    ApplyChoice(id);
}

void TNewLabelDialog::SetSenderData(bool sender) {
    // Works on the page of the paper taken last, so the paper should be set before this; a kind
    // other than card counts as label.
    Page& p = PageOf(PaperFormat.Kind == pkCard ? pkCard : pkLabel);
    (sender ? p.sender : p.adrs)->setChecked(true);
}

bool TNewLabelDialog::IsSenderData() const {
    const Page& p = PaperFormat.Kind == pkCard ? card_ : label_;
    return !p.adrs->isChecked();
}

void TNewLabelDialog::SetChangeMode(bool change) { setWindowTitle(change ? U("用紙の変更") : U("新規作成")); }

bool TNewLabelDialog::IsHorizontal() const {
    if (FormatId < 0) {
        const TCustomPaper* c = custom_.Find(-FormatId);
        // A custom paper is judged by the shipped paper it is based on: FormatId -3 with BaseIndex
        // 12 asks shipped format 12. The cast turns a negative index into a huge one, which fails
        // the test and falls back to the paper's own format.
        if (c && std::size_t(c->BaseIndex) < shipped_.formats.size()) return IsHorizontalPaper(shipped_.formats[std::size_t(c->BaseIndex)]);
    }
    return IsHorizontalPaper(PaperFormat);
}

bool TNewLabelDialog::GetGrid(int index, TPaperGrid& out) const {
    // On failure out is left untouched.
    if (index < 0 || std::size_t(index) >= shipped_.grids.size()) return false;
    out = shipped_.grids[std::size_t(index)];
    return true;
}

void TNewLabelDialog::Register() {
    if (!custom_.Writable() || !customLoaded_) return;
    TPaperFormat start = PaperFormat;
    TPaperGrid grid = PaperGrid;
    int base = FormatId;
    // Starting from a custom paper, its own BaseIndex is passed on, so the base is a shipped index
    // and not another custom paper.
    if (FormatId < 0) {
        const TCustomPaper* c = custom_.Find(-FormatId);
        if (!c) return;
        start = c->Format;
        grid = custom_.GridOf(*c);
        base = c->BaseIndex;
    }
    if (base < 0 || std::size_t(base) >= shipped_.formats.size()) return;
    TCustomPaper paper{};
    TPaperGrid paperGrid{};
    bool ok = false;
    // A runner_, when set, supplies the result in place of the modal dialog.
    if (runner_) {
        ok = runner_(start, grid, base, paper, paperGrid);
    } else {
        TCustomLabelDialog dialog(this, shipped_, custom_);
        dialog.Start(start, grid, base);
        CenterFormOnOwner(&dialog, this);
        ok = dialog.exec() == QDialog::Accepted;
        if (ok) {
            paper = dialog.Result();
            paperGrid = dialog.ResultGrid();
        }
    }
    if (!ok) return;
    RegisterCustomPaper(custom_, paper, &paperGrid);
    Page& p = Current();
    updating_ = true;
    // The category is missing while this kind has no custom papers, so the first registration adds
    // it.
    if (p.category->findText(U("カスタム")) < 0) p.category->addItem(U("カスタム"), 0);
    p.category->setCurrentIndex(p.category->findText(U("カスタム")));
    FillPaperList(p);
    // The last row is taken as the paper just registered, and Choose then applies it.
    p.list->setCurrentRow(p.list->count() - 1);
    p.remove->setEnabled(true);
    updating_ = false;
    Choose();
}

void TNewLabelDialog::Delete() {
    Page& p = Current();
    if (!CustomCategory(p) || !p.list->currentItem() || !custom_.Writable()) return;
    const int id = p.list->currentItem()->data(Qt::UserRole).toInt();
    // Remembered before the refill, so the selection stays in place: deleting row 4 of rows 0 to 4
    // selects min(4, 3) = 3.
    const int row = p.list->currentRow();
    switch (DeleteCustom(id)) {
    case CustomDeletion::InUse: ShowPaperInUse(this); return;
    case CustomDeletion::Missing: return;
    case CustomDeletion::Deleted: break;
    }
    updating_ = true;
    FillPaperList(p);
    if (p.list->count() > 0) {
        p.list->setCurrentRow(std::min(row, p.list->count() - 1));
    } else {
        // With its last paper gone the custom category goes too. It was added last, so the last
        // entry is the one to remove; the page then returns to its first category.
        p.category->removeItem(p.category->count() - 1);
        p.category->setCurrentIndex(0);
        FillPaperList(p);
        if (p.list->count() > 0) p.list->setCurrentRow(0);
        p.remove->setEnabled(false);
        EnableShippedRadios(p);
    }
    updating_ = false;
    Choose();
}

void TNewLabelDialog::reject() {
    // If the paper the dialog was opened with has been deleted, cancelling would return to a paper
    // that is gone, so the dialog shows a message and stays open. Esc also arrives here.
    if (OpenPaperDeleted()) {
        ShowOpenPaperDeleted(this);
        return;
    }
    QDialog::reject();
}

}  // namespace qv
