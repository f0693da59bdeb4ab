/*
 * Lets the user pick the postcard or envelope paper of a layout, from the shipped papers or from
 * custom ones that can be registered and deleted here. A change in a box, list or direction button
 * leads to Choose, which turns the widgets into a format id; ApplyChoice takes that paper, sets
 * the direction buttons to match and redraws the preview. Ids of 0 and above index the shipped
 * formats, negative ones name custom papers. While updating_ is set, Choose and CategoryChanged do
 * nothing, so code that changes several widgets sets it first, clears it and then calls Choose
 * once.
 */
#include "printdialogs/core/LytFmt.h"

#include "printdialogs/core/LayoutDlgParts.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/shared/AppSubMsgBox.h"
#include "app/shared/WorkArea.h"
#include "printdialogs/core/CstmLyt.h"
#include "platform/MessageBoxService.h"
#include "platform/QtText.h"
#include "platform/text/SjisLiteral.h"
#include "app/shared/FormNames.h"

namespace qv {

namespace {

using ::qv::forms::U;

// Gives 0 when the list has no current row, which cannot be told from an entry whose data is 0;
// callers check currentItem() first.
int ValueOf(const QListWidget* list) {
    const QListWidgetItem* item = list->currentItem();
    return item ? item->data(Qt::UserRole).toInt() : 0;
}

}  // namespace

TNewLayoutDialog::TNewLayoutDialog(QWidget* owner, PaperFiles files) : QDialog(owner), files_(std::move(files)) {
    setObjectName("NewLayoutDialog");
    // F1 opens the page of the paper in front; the paper choice changes it.
    SetHelpContext(this, helpContext_);
    setWindowTitle(U("新規作成"));
    updating_ = true;
    auto* top = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    top->addLayout(left);
    cbxPaperKind = new QComboBox(this);
    cbxPaperKind->setObjectName("cbxPaperKind");
    cbxPaperKind->setAccessibleName(QString::fromUtf8("用紙の種類"));
    cbxPaperKind->addItems({U("はがき"), U("封筒")});
    left->addWidget(cbxPaperKind);
    pgcPapers = new QStackedWidget(this);
    pgcPapers->setObjectName("pgcPapers");
    left->addWidget(pgcPapers);

    const auto radio = PaperRadio;
    auto button = [](QWidget* parent, const char* name, const char* text) {
        auto* b = new QPushButton(U(text), parent);
        b->setObjectName(name);
        b->setAutoDefault(false);
        return b;
    };
    // The postcard page.
    auto* pst = new QWidget(pgcPapers);
    auto* pstLayout = new QVBoxLayout(pst);
    cbxPstCategory = new QComboBox(pst);
    cbxPstCategory->setObjectName("cbxPstCategory");
    cbxPstCategory->setAccessibleName(QString::fromUtf8("はがきの種類"));
    lbPostcard = new QListWidget(pst);
    lbPostcard->setObjectName("lbPostcard");
    lbPostcard->setAccessibleName(QString::fromUtf8("はがき"));
    rbPostCardV = radio(pst, "rbPostCardV", "縦書き");
    rbPostCardH = radio(pst, "rbPostCardH", "横書き");
    bbtnPstAdd = button(pst, "bbtnPstAdd", "登録");
    bbtnPstDelete = button(pst, "bbtnPstDelete", "削除");
    lblPieceSize = new QLabel(pst);
    lblPaperSize = new QLabel(pst);
    lblCount = new QLabel(pst);
    pstLayout->addWidget(cbxPstCategory);
    pstLayout->addWidget(lbPostcard);
    auto* pstRadios = new QHBoxLayout;
    pstRadios->addWidget(rbPostCardV);
    pstRadios->addWidget(rbPostCardH);
    pstLayout->addLayout(pstRadios);
    auto* pstButtons = new QHBoxLayout;
    pstButtons->addWidget(bbtnPstAdd);
    pstButtons->addWidget(bbtnPstDelete);
    pstLayout->addLayout(pstButtons);
    pstLayout->addWidget(lblPieceSize);
    pstLayout->addWidget(lblPaperSize);
    pstLayout->addWidget(lblCount);
    pgcPapers->addWidget(pst);
    // The envelope page.
    auto* env = new QWidget(pgcPapers);
    auto* envLayout = new QVBoxLayout(env);
    // Sets the envelope members passed to it, so it has to run before the lines below that use
    // cbxEnvCategory, lbEnvelope and the four direction buttons.
    AddEnvelopeChoice(env, envLayout, cbxEnvCategory, lbEnvelope, rbEnvCardV, rbEnvCardH, rbEnvWordV, rbEnvWordH);
    rbEnvAdrs = radio(env, "rbEnvAdrs", "宛先");
    rbEnvSender = radio(env, "rbEnvSender", "差出人");
    bbtnEnvAdd = button(env, "bbtnEnvAdd", "登録");
    bbtnEnvDelete = button(env, "bbtnEnvDelete", "削除");
    lblEnvSize = new QLabel(env);
    AddRadioPairs(env, envLayout, {{rbEnvAdrs, rbEnvSender}});
    auto* envButtons = new QHBoxLayout;
    envButtons->addWidget(bbtnEnvAdd);
    envButtons->addWidget(bbtnEnvDelete);
    envLayout->addLayout(envButtons);
    envLayout->addWidget(lblEnvSize);
    pgcPapers->addWidget(env);

    // The pane has to exist before the first Choose, because UpdatePreview writes to pnlPreview,
    // pnlCard and lblNoBarcode.
    const PaperPreviewPane pane = AddPaperPreviewPane(this, top, true);
    pnlPreview = pane.panel;
    pnlCard = pane.card;
    lblNoBarcode = pane.noBarcode;
    pane.buttons->button(QDialogButtonBox::Ok)->setText(U("OK"));

    // The papers.
    shipped_ = LoadShippedPapers(files_.shipped);
    custom_ = LoadCustomPapers(files_.custom);
    FillPaperBox(cbxPstCategory, CategoryEntries(shipped_, pkPostcard));
    FillPaperBox(cbxEnvCategory, CategoryEntries(shipped_, pkEnvelope));
    // The custom category is offered only for a kind that has custom papers. It is added after the
    // shipped categories, and Delete relies on it being the last entry when it removes it.
    if (custom_.HasKind(pkPostcard)) cbxPstCategory->addItem(U("カスタム"), 0);
    if (custom_.HasKind(pkEnvelope)) cbxEnvCategory->addItem(U("カスタム"), 0);
    rbPostCardV->setChecked(true);
    rbEnvCardV->setChecked(true);
    rbEnvWordV->setChecked(true);
    rbEnvAdrs->setChecked(true);
    bbtnPstDelete->setEnabled(false);
    bbtnEnvDelete->setEnabled(false);
    // Someone else's custom file (or one that cannot be read) is left alone: nothing is registered.
    bbtnPstAdd->setEnabled(custom_.Writable());
    bbtnEnvAdd->setEnabled(custom_.Writable());
    // FillPaperList fills the list of the page in front, so the page is turned for each list.
    // Postcards come last, which leaves their page in front, matching the first entry of
    // cbxPaperKind.
    for (QListWidget* list : {lbEnvelope, lbPostcard}) {
        pgcPapers->setCurrentIndex(list == lbPostcard ? 0 : 1);
        FillPaperList();
        if (list->count() > 0) list->setCurrentRow(0);
    }
    updating_ = false;
    Choose();

    // The signals are connected after the first Choose, so filling the boxes and lists above does
    // not run these handlers.
    connect(cbxPaperKind, &QComboBox::currentIndexChanged, this, [this] { KindChanged(); });
    for (QComboBox* box : {cbxPstCategory, cbxEnvCategory}) connect(box, &QComboBox::currentIndexChanged, this, [this] { CategoryChanged(); });
    for (QListWidget* list : {lbPostcard, lbEnvelope}) connect(list, &QListWidget::currentRowChanged, this, [this] { Choose(); });
    // A change in a pair sends toggled from both buttons; acting on the one that went on gives one
    // Choose per change. The envelope's card direction is handled apart because it also affects
    // the writing direction.
    for (QRadioButton* r : {rbPostCardV, rbPostCardH, rbEnvWordV, rbEnvWordH})
        connect(r, &QRadioButton::toggled, this, [this](bool on) {
            if (on) Choose();
        });
    // An envelope laid horizontally offers horizontal writing only. The flag keeps the change of
    // rbEnvWordH from calling Choose on its own, and it is put back to its former value and not to
    // false, because SetRadios also gets here with updating_ set.
    connect(rbEnvCardH, &QRadioButton::toggled, this, [this](bool on) {
        if (!on) return;
        const bool was = updating_;
        updating_ = true;
        rbEnvWordH->setChecked(true);
        rbEnvWordV->setEnabled(false);
        updating_ = was;
        Choose();
    });
    // Vertical writing becomes available again, but the writing direction that is checked stays as
    // it is.
    connect(rbEnvCardV, &QRadioButton::toggled, this, [this](bool on) {
        if (!on) return;
        rbEnvWordV->setEnabled(true);
        Choose();
    });
    // The side changes which areas and which back the preview shows, not the paper, so a redraw is
    // enough.
    for (QRadioButton* r : {rbEnvAdrs, rbEnvSender})
        connect(r, &QRadioButton::toggled, this, [this](bool on) {
            if (on) UpdatePreview();
        });
    for (QWidget* w : std::initializer_list<QWidget*>{cbxPaperKind, cbxPstCategory, cbxEnvCategory, rbPostCardV, rbPostCardH, rbEnvCardV,
                                                      rbEnvCardH, rbEnvWordV, rbEnvWordH, rbEnvAdrs, rbEnvSender})
        MoveOnEnter(w);
    // The target is given as a function because the checked direction changes while the dialog is
    // open.
    MoveOnEnter(lbPostcard, [this]() -> QWidget* { return rbPostCardH->isChecked() ? rbPostCardH : rbPostCardV; });
    MoveOnEnter(lbEnvelope, [this]() -> QWidget* { return rbEnvCardH->isChecked() ? rbEnvCardH : rbEnvCardV; });
    connect(bbtnPstAdd, &QPushButton::clicked, this, &TNewLayoutDialog::Register);
    connect(bbtnEnvAdd, &QPushButton::clicked, this, &TNewLayoutDialog::Register);
    connect(bbtnPstDelete, &QPushButton::clicked, this, &TNewLayoutDialog::Delete);
    connect(bbtnEnvDelete, &QPushButton::clicked, this, &TNewLayoutDialog::Delete);
}

// The custom papers are written when the dialog is destroyed, so registrations and deletions held
// in custom_ do not depend on whether it was accepted or cancelled. The message belongs to the
// parent, as this dialog is already going away.
TNewLayoutDialog::~TNewLayoutDialog() {
    if (!SaveCustomPapers(custom_, files_.custom)) ShowSaveFailed(parentWidget(), files_.custom);
}

void TNewLayoutDialog::SetChangeMode(bool change) { setWindowTitle(change ? U("用紙の変更") : U("新規作成")); }

// Checking the button sends toggled if the side really changes, and that redraws the preview.
void TNewLayoutDialog::SetSenderSide(bool sender) { (sender ? rbEnvSender : rbEnvAdrs)->setChecked(true); }

bool TNewLayoutDialog::IsSenderSide() const { return !rbEnvAdrs->isChecked(); }

// Goes by the page in front and not by cbxPaperKind. Code that changes the kind must turn the page
// before it calls anything that asks this.
bool TNewLayoutDialog::Postcards() const { return pgcPapers->currentIndex() == 0; }

// The two boxes are judged differently: for postcards any entry after the first is custom, while
// for envelopes the entry must carry data below 1 and the custom caption. An empty box gives
// false.
bool TNewLayoutDialog::CustomCategory() const {
    if (Postcards()) return cbxPstCategory->currentIndex() > 0;
    return cbxEnvCategory->currentIndex() >= 0 && cbxEnvCategory->currentData().toInt() < 1 &&
           cbxEnvCategory->currentText() == U("カスタム");
}

// Refills the list of the page in front from its current category, so the category must be set
// first. It selects no row; the callers do that. The qv:: is needed because this method hides the
// free function of the same name.
void TNewLayoutDialog::FillPaperList() {
    QListWidget* list = Postcards() ? lbPostcard : lbEnvelope;
    const std::uint8_t kind = Postcards() ? pkPostcard : pkEnvelope;
    if (CustomCategory())
        qv::FillPaperList(list, CustomPaperEntries(custom_, kind));
    else if (Postcards())
        qv::FillPaperList(list, shipped_.formats.empty() ? std::vector<ListEntry>{} : LayoutPaperEntries(shipped_, 0));
    else
        qv::FillPaperList(list, LayoutPaperEntries(shipped_, cbxEnvCategory->currentData().toInt()));
}

// Without a current row the paper chosen before stays in force. The direction buttons go into the
// id, so a new direction can lead to another format for the same list row.
void TNewLayoutDialog::Choose() {
    if (updating_) return;
    QListWidget* list = Postcards() ? lbPostcard : lbEnvelope;
    if (!list->currentItem()) return;
    const int value = ValueOf(list);
    const bool custom = CustomCategory();
    ApplyChoice(Postcards() ? PostcardFormatId(custom, value, rbPostCardH->isChecked())
                            : EnvelopeFormatId(custom, value, rbEnvWordH->isChecked(), rbEnvCardH->isChecked()));
}

// A paper without a grid number gets an empty grid; UpdatePreview makes the same test before it
// reads PaperGrid.
TPaperGrid TNewLayoutDialog::GridOf(const TPaperFormat& f, const TCustomPaper*) const {
    return f.GridNo > 0 ? shipped_.GridOf(f) : TPaperGrid{};
}

int TNewLayoutDialog::BarcodeLength(const TPaperFormat& f, bool) const { return LayoutBarcodeLength(f); }

// TakePaper comes first because the steps after it read PaperFormat. When it returns false, the
// buttons, the picture and the preview keep their state.
void TNewLayoutDialog::ApplyChoice(std::int32_t id) {
    if (!TakePaper(id)) return;
    SetRadios(PaperFormat, id < 0);
    picture_ = LoadPaperPicture(files_.pictures, ShortString(PaperFormat.Picture));
    UpdatePreview();
}

// Shows the format's direction. For envelopes, Direction 0 is a vertical card with vertical
// writing, 2 a horizontal card with horizontal writing, and any other value a vertical card with
// horizontal writing. A custom paper has one fixed direction, so the buttons that do not match it
// are disabled.
void TNewLayoutDialog::SetRadios(const TPaperFormat& f, bool custom) {
    const bool was = updating_;
    updating_ = true;
    if (f.Kind == pkPostcard) {
        (f.Direction == 0 ? rbPostCardV : rbPostCardH)->setChecked(true);
        rbPostCardV->setEnabled(!custom || f.Direction == 0);
        rbPostCardH->setEnabled(!custom || f.Direction != 0);
    } else {
        (f.Direction == 2 ? rbEnvCardH : rbEnvCardV)->setChecked(true);
        (f.Direction == 0 ? rbEnvWordV : rbEnvWordH)->setChecked(true);
        // The enabling follows the checking on purpose: checking a card button can run its
        // handler, which sets rbEnvWordV itself, and the states set here have to win.
        rbEnvCardV->setEnabled(!custom || f.Direction != 2);
        rbEnvCardH->setEnabled(!custom || f.Direction == 2);
        rbEnvWordV->setEnabled(custom ? f.Direction == 0 : rbEnvCardV->isChecked());
        rbEnvWordH->setEnabled(!custom || f.Direction != 0);
    }
    updating_ = was;
}

void TNewLayoutDialog::UpdatePreview() {
    // Without a grid the sheet is the piece itself, so the paper size repeats the piece size and
    // the count is 1 by 1.
    const bool grid = PaperFormat.GridNo > 0;
    const std::string piece = SizeText(PaperFormat.Width, PaperFormat.Height);
    lblPieceSize->setText(U("一枚のサイズ：") + FromCp932(piece));
    lblPaperSize->setText(U("用紙サイズ：") + FromCp932(grid ? SizeText(PaperGrid.SheetWidth, PaperGrid.SheetHeight) : piece));
    lblCount->setText(U("枚数：") + FromCp932(grid ? CountText(PaperGrid.Columns, PaperGrid.Rows) : CountText(1, 1)));
    lblEnvSize->setText(U("一枚のサイズ：") + FromCp932(piece));
    preview_ = LayoutPreview(PaperFormat, grid ? &PaperGrid : nullptr, pnlPreview->size());
    pnlCard->setGeometry(preview_.card);
    TPaperCard::Look look;
    // Depends on preview_, so LayoutPreview has to run first; it gives the size the picture is
    // scaled to.
    look.picture = ResampledPicture(picture_, preview_.pieceSize);
    look.whiteBack = !Postcards() && rbEnvSender->isChecked();
    look.pieces = preview_.pieces;
    look.areas = preview_.areas;
    for (std::size_t i = 0; i < look.areas.size(); ++i) {
        // Area 3 is the barcode's and is hidden when the paper has none. On envelopes, areas 0 to
        // 3 belong to the address side and those from 4 on to the sender's side; postcards show
        // both groups.
        bool shown = !(NoBarcode && i == 3);
        if (!Postcards()) shown = shown && (rbEnvAdrs->isChecked() ? i <= 3 : i >= 4);
        look.shownAreas.push_back(shown);
    }
    pnlCard->SetLook(std::move(look));
    lblNoBarcode->setVisible(NoBarcode);
}

// The page is turned first, since the help page and Choose both go by the page in front. Each page
// keeps its own list row, so coming back to a kind brings back its paper.
void TNewLayoutDialog::KindChanged() {
    pgcPapers->setCurrentIndex(cbxPaperKind->currentIndex());
    helpContext_ = Postcards() ? 76 : 82;
    SetHelpContext(this, helpContext_);
    Choose();
}

void TNewLayoutDialog::CategoryChanged() {
    if (updating_) return;
    // Filling the list and selecting its first row would each run Choose; with the flag set, the
    // one call at the end does the work.
    updating_ = true;
    FillPaperList();
    QListWidget* list = Postcards() ? lbPostcard : lbEnvelope;
    if (list->count() > 0) list->setCurrentRow(0);
    (Postcards() ? bbtnPstDelete : bbtnEnvDelete)->setEnabled(CustomCategory() && custom_.Writable());
    if (!CustomCategory()) {
        // A shipped paper offers every direction again.
        for (QRadioButton* r : {rbPostCardV, rbPostCardH, rbEnvCardV, rbEnvCardH, rbEnvWordH}) r->setEnabled(true);
        // The same rule as in the card direction handlers: vertical writing needs a vertical card.
        rbEnvWordV->setEnabled(rbEnvCardV->isChecked());
    }
    updating_ = false;
    Choose();
}

// Shows the paper with this id, for example -3 for the custom paper that Find(3) gives. A custom
// paper that is no longer there is replaced by shipped format 0, but openId_ keeps the id asked
// for. An id past the shipped formats changes nothing else.
void TNewLayoutDialog::SetFormatId(std::int32_t id) {
    openId_ = id;
    const TCustomPaper* customPaper = id < 0 ? custom_.Find(-id) : nullptr;
    if (id < 0 && !customPaper) id = 0;
    if (id >= 0 && std::size_t(id) >= shipped_.formats.size()) return;
    const TPaperFormat f = customPaper ? customPaper->Format : shipped_.formats[std::size_t(id)];
    updating_ = true;
    cbxPaperKind->setCurrentIndex(f.Kind == pkEnvelope ? 1 : 0);
    // KindChanged runs from the box's signal only when the index really changes; these lines set
    // the page and the help page in either case.
    pgcPapers->setCurrentIndex(cbxPaperKind->currentIndex());
    helpContext_ = Postcards() ? 76 : 82;
    SetHelpContext(this, helpContext_);
    QComboBox* category = Postcards() ? cbxPstCategory : cbxEnvCategory;
    category->setCurrentIndex(category->findText(FromCp932(ShortString(f.Category))));
    FillPaperList();
    QListWidget* list = Postcards() ? lbPostcard : lbEnvelope;
    list->setCurrentRow(FindPaperRow(list, FromCp932(ShortString(f.Name))));
    if (customPaper) (Postcards() ? bbtnPstDelete : bbtnEnvDelete)->setEnabled(custom_.Writable());
    updating_ = false;
    // Applies the id itself instead of going through Choose, so the paper does not depend on the
    // direction buttons, which still show the earlier choice at this point.
    ApplyChoice(id);
}

// Adds the custom entry unless the box already has it, then selects it. Call it with updating_
// set, or CategoryChanged would refill the list and select the first row.
void TNewLayoutDialog::AddCustomCategory() {
    QComboBox* category = Postcards() ? cbxPstCategory : cbxEnvCategory;
    if (category->findText(U("カスタム")) < 0) category->addItem(U("カスタム"), 0);
    category->setCurrentIndex(category->findText(U("カスタム")));
}

void TNewLayoutDialog::Register() {
    if (!custom_.Writable()) return;
    TPaperFormat start;
    int base = 0;
    // Finds the shipped format a new custom paper builds on. A custom paper passes on its own
    // base, and a shipped one without a grid is its own base. A paper with a grid is not used as a
    // base: the first postcard format or the first envelope category's format stands in.
    if (FormatId < 0) {
        const TCustomPaper* p = custom_.Find(-FormatId);
        if (!p) return;
        start = p->Format;
        base = p->BaseIndex;
    } else if (PaperFormat.GridNo <= 0) {
        base = FormatId;
    } else {
        base = Postcards() ? 0 : (cbxEnvCategory->count() > 0 ? cbxEnvCategory->itemData(0).toInt() : 0);
    }
    // A custom paper's base comes from its file: one past the shipped papers is not there.
    if (base < 0 || std::size_t(base) >= shipped_.formats.size()) return;
    // Read only after the bounds check above, since base is the index here. For a custom paper,
    // start already holds that paper's own format.
    if (FormatId >= 0) start = shipped_.formats[std::size_t(base)];
    TCustomPaper paper{};
    bool ok = false;
    // When runner_ is set it takes the place of the dialog: it gets the same start values, fills
    // paper and tells by its result whether to register it.
    if (runner_) {
        ok = runner_(start, base, paper);
    } else {
        TCustomLayoutFormatDialog dialog(this, shipped_, custom_, files_.pictures);
        dialog.Start(start, base);
        CenterFormOnOwner(&dialog, this);
        ok = dialog.exec() == QDialog::Accepted;
        if (ok) paper = dialog.Result();
    }
    if (!ok) return;
    RegisterCustomPaper(custom_, paper, nullptr);
    updating_ = true;
    // The category has to be selected before the list is filled, because FillPaperList asks
    // CustomCategory which papers to show. The row chosen next is the last one, where the new
    // paper is expected.
    AddCustomCategory();
    FillPaperList();
    QListWidget* list = Postcards() ? lbPostcard : lbEnvelope;
    list->setCurrentRow(list->count() - 1);
    (Postcards() ? bbtnPstDelete : bbtnEnvDelete)->setEnabled(true);
    updating_ = false;
    Choose();
}

void TNewLayoutDialog::Delete() {
    QListWidget* list = Postcards() ? lbPostcard : lbEnvelope;
    if (!CustomCategory() || !list->currentItem() || !custom_.Writable()) return;
    // Remembered before the list is refilled, so that the selection can stay near the deleted
    // paper.
    const int row = list->currentRow();
    switch (DeleteCustom(ValueOf(list))) {
    case CustomDeletion::InUse: ShowPaperInUse(this); return;
    case CustomDeletion::Missing: return;
    case CustomDeletion::Deleted: break;
    }
    updating_ = true;
    FillPaperList();
    QComboBox* category = Postcards() ? cbxPstCategory : cbxEnvCategory;
    QPushButton* deleteButton = Postcards() ? bbtnPstDelete : bbtnEnvDelete;
    if (list->count() > 0) {
        // The next paper moves up into the row. After deleting row 2 of rows 0..2, the selection
        // goes to row 1.
        list->setCurrentRow(std::min(row, list->count() - 1));
    } else {
        // The last custom paper of this kind is gone, so its category goes too. CategoryChanged is
        // held off by updating_, which is why its work is done here: refill the list, select a row
        // and release the direction buttons.
        category->removeItem(category->count() - 1);
        category->setCurrentIndex(0);
        FillPaperList();
        if (list->count() > 0) list->setCurrentRow(0);
        deleteButton->setEnabled(false);
        for (QRadioButton* r : {rbPostCardV, rbPostCardH, rbEnvCardV, rbEnvCardH, rbEnvWordH}) r->setEnabled(true);
        rbEnvWordV->setEnabled(rbEnvCardV->isChecked());
    }
    updating_ = false;
    Choose();
}

// Qt also comes here for Esc and for closing the window, so none of these leaves the dialog while
// OpenPaperDeleted() is true; the user gets a message and stays in it.
void TNewLayoutDialog::reject() {
    if (OpenPaperDeleted()) {
        ShowOpenPaperDeleted(this);
        return;
    }
    QDialog::reject();
}

}  // namespace qv
