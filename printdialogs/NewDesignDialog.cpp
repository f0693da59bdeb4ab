/*
 * Lets the user pick a design paper by kind, name and orientation and draws it to scale. A list
 * row carries the record index of the first record in its run of equal names, and choosing
 * landscape adds one to it. The result, paperIndex_, points into papers_, and both GetPaper and
 * ShowPreview work from it. A kind change refills the list and then goes through SelectFormat;
 * SetPaperIndex works the other way and sets the controls from a record. While busy_ is set,
 * SelectFormat ignores the signals that such filling causes.
 */
#include "printdialogs/NewDesignDialog.h"

#include <algorithm>
#include <cmath>

#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/shared/AppSubText.h"
#include "app/shared/EnterKey.h"
#include "platform/Folders.h"
#include "printdialogs/core/LayoutDlgParts.h"
#include "platform/QtText.h"
#include "app/shared/FormNames.h"

namespace qv {

namespace {

using ::qv::forms::U;

// Rounds to a whole number of pixels; nothing is halved here.
int Half(double x) { return static_cast<int>(RoundHalfAway(x)); }

}  // namespace

// Records of other kinds are skipped without ending a run. Names A, A, B, A of one kind at records
// 0 to 3 give A (0), B (2) and A (3): only neighbours are merged, so a name that comes back later
// gets a second row.
std::vector<ListEntry> DesignPaperEntries(const std::vector<TDesignPaper>& papers, std::uint8_t kind) {
    std::vector<ListEntry> out;
    std::string last;
    bool any = false;
    for (std::size_t i = 0; i < papers.size(); ++i) {
        if (papers[i].Kind != kind) continue;
        const std::string name = DesignPaperName(papers[i]);
        // any lets a first paper with an empty name through, which would otherwise equal the still
        // empty last.
        if (any && name == last) continue;
        out.push_back({name, std::int32_t(i)});
        last = name;
        any = true;
    }
    return out;
}

QRect DesignPaperCard(const TDesignPaper& paper, QSize panel) {
    const int w = PieceExtent(paper.Width), h = PieceExtent(paper.Height);
    // A paper without a size gives an empty rectangle and keeps the divisions below away from
    // zero.
    if (w <= 0 || h <= 0) return {};
    const int boxWidth = Half(panel.width() * 0.8), boxHeight = Half(panel.height() * 0.8);
    // The smaller ratio wins, so the card fits the box both ways and keeps its proportions. With
    // extents of 100 by 148 in a 200 by 220 panel the box is 160 by 176, the height decides, and
    // the card becomes 119 by 176 at (40, 21).
    const double s = std::min(double(boxHeight) / h, double(boxWidth) / w);
    // The card's size rounds to even, as the form's own arithmetic did.
    const int cw = int(std::nearbyint(w * s)), ch = int(std::nearbyint(h * s));
    return {(panel.width() - cw) / 2, (panel.height() - ch) / 2 - 1, cw, ch};
}

TNewDesignDialog::TNewDesignDialog(QWidget* owner, std::filesystem::path file) : QDialog(owner) {
    setObjectName("NewDesignDialog");
    setWindowTitle(U("用紙の設定"));
    SetHelpContext(this, kHelpContext);
    busy_ = true;

    auto* top = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    top->addLayout(left);
    cbxKind = new QComboBox(this);
    cbxKind->setObjectName("cbxKind");
    cbxKind->setAccessibleName(QString::fromUtf8("用紙の種類"));
    cbxKind->addItems({U("はがき"), U("普通紙")});
    left->addWidget(cbxKind);
    lbFormat = new QListWidget(this);
    lbFormat->setObjectName("lbFormat");
    lbFormat->setAccessibleName(QString::fromUtf8("書式"));
    left->addWidget(lbFormat, 1);
    auto* radios = new QHBoxLayout;
    rbVert = new QRadioButton(U("縦"), this);
    rbVert->setObjectName("rbVert");
    rbHorz = new QRadioButton(U("横"), this);
    rbHorz->setObjectName("rbHorz");
    rbVert->setChecked(true);
    radios->addWidget(rbVert);
    radios->addWidget(rbHorz);
    left->addLayout(radios);
    lblSize = new QLabel(this);
    lblSize->setObjectName("lblSize");
    left->addWidget(lblSize);

    auto* right = new QVBoxLayout;
    top->addLayout(right, 1);
    pnlImage = new QWidget(this);
    pnlImage->setObjectName("pnlImage");
    pnlImage->setMinimumSize(200, 220);
    pnlCard = new QFrame(pnlImage);
    pnlCard->setObjectName("pnlCard");
    pnlCard->setStyleSheet(QStringLiteral("QFrame#pnlCard { background: white; border: 1px solid gray; }"));
    // Installed once lblSize and pnlCard exist, because a resize of the panel runs ShowPreview,
    // which uses both.
    pnlImage->installEventFilter(this);
    right->addWidget(pnlImage, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnOK = new QPushButton(U("OK"), this);
    btnOK->setObjectName("btnOK");
    btnOK->setDefault(true);
    btnCancel = new QPushButton(U("キャンセル"), this);
    btnCancel->setObjectName("btnCancel");
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    right->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    const DesignPapers read = LoadDesignPapers(file.empty() ? folders::ProgramFolder() / "Common" / kDesignPaperFile : file);
    if (read.valid) papers_ = read.papers;
    lbFormat->setStyleSheet(QStringLiteral("QListWidget::item { height: %1px; }").arg(lbFormat->fontMetrics().height() + 1));

    FillList();
    if (lbFormat->count() > 0) {
        lbFormat->setCurrentRow(0);
        // The signals are not connected yet, so the index is taken from the row by hand. Portrait
        // is checked at this point, so the row's own record is the right one.
        paperIndex_ = lbFormat->item(0)->data(Qt::UserRole).toInt();
    }
    btnOK->setEnabled(lbFormat->count() > 0);
    ShowPreview();
    busy_ = false;

    // Connected only after the first fill, so building the dialog triggers none of these handlers.
    connect(cbxKind, &QComboBox::currentIndexChanged, this, [this] { KindChanged(); });
    connect(lbFormat, &QListWidget::currentRowChanged, this, [this] { SelectFormat(); });
    for (QRadioButton* r : {rbVert, rbHorz})
        connect(r, &QRadioButton::toggled, this, [this](bool on) {
            // One click toggles both radio buttons; acting only on the one switched on handles the
            // change once.
            if (on) SelectFormat();
        });
    // The list type is spelled out because the pointers have different classes and none could be
    // deduced.
    for (QWidget* w : std::initializer_list<QWidget*>{lbFormat, cbxKind, rbVert, rbHorz}) MoveOnEnter(w);
}

void TNewDesignDialog::SetChangeMode(bool change) { setWindowTitle(change ? U("用紙の変更") : U("用紙の設定")); }

// Every caller sets busy_ first, since clearing and refilling can move the current row and signal
// it.
void TNewDesignDialog::FillList() {
    lbFormat->clear();
    // The combo box row is the kind looked for. Without the lower bound, -1 for no row would turn
    // into kind 255.
    for (const ListEntry& e : DesignPaperEntries(papers_, std::uint8_t(std::max(cbxKind->currentIndex(), 0)))) {
        auto* item = new QListWidgetItem(FromCp932(e.text), lbFormat);
        item->setData(Qt::UserRole, e.value);
    }
}

void TNewDesignDialog::KindChanged() {
    // The old value is restored, not simply cleared: when SetPaperIndex changes the kind, busy_ is
    // already set and must stay so, or SelectFormat would replace the index being set.
    const bool was = busy_;
    busy_ = true;
    FillList();
    if (lbFormat->count() > 0) lbFormat->setCurrentRow(0);
    busy_ = was;
    SelectFormat();
}

void TNewDesignDialog::SelectFormat() {
    if (busy_) return;
    const QListWidgetItem* item = lbFormat->currentItem();
    if (!item) return;
    std::int32_t index = item->data(Qt::UserRole).toInt();
    // A name whose landscape record is missing stays on its portrait one.
    if (rbHorz->isChecked() && std::size_t(index) + 1 < papers_.size()) ++index;
    // Nothing is redrawn when the choice leads to the same record.
    if (index == paperIndex_) return;
    paperIndex_ = index;
    ShowPreview();
}

void TNewDesignDialog::SetPaperIndex(std::int32_t index) {
    // An index outside the papers is ignored and the present choice stays.
    if (index < 0 || std::size_t(index) >= papers_.size()) return;
    busy_ = true;
    const TDesignPaper& paper = papers_[std::size_t(index)];
    cbxKind->setCurrentIndex(paper.Kind == kDesignPostcard ? 0 : 1);
    FillList();
    // Rows are found by name, not by index, because a landscape record has no row value of its
    // own: record 5 may be shown by the row valued 4.
    const QString name = FromCp932(DesignPaperName(paper));
    for (int i = 0; i < lbFormat->count(); ++i)
        if (lbFormat->item(i)->text() == name) {
            lbFormat->setCurrentRow(i);
            break;
        }
    (paper.Orientation != 0 ? rbHorz : rbVert)->setChecked(true);
    // Set directly, since SelectFormat was held off while the controls changed.
    paperIndex_ = index;
    ShowPreview();
    busy_ = false;
}

void TNewDesignDialog::GetPaper(TDesignPaper& paper) const {
    if (paperIndex_ >= 0 && std::size_t(paperIndex_) < papers_.size())
        paper = papers_[std::size_t(paperIndex_)];
    else
        paper = TDesignPaper{};
}

QRect TNewDesignDialog::CardRect() const { return pnlCard->geometry(); }

// Shows the paper at paperIndex_; without a positive width and height both the size text and the
// card go away.
void TNewDesignDialog::ShowPreview() {
    TDesignPaper paper;
    GetPaper(paper);
    if (paper.Width <= 0 || paper.Height <= 0) {
        lblSize->clear();
        pnlCard->hide();
        return;
    }
    lblSize->setText(FromCp932(SizeText(paper.Width, paper.Height)));
    pnlCard->setGeometry(DesignPaperCard(paper, pnlImage->size()));
    pnlCard->show();
}

bool TNewDesignDialog::eventFilter(QObject* watched, QEvent* e) {
    // The card's geometry depends on the panel's size, so it is worked out again; the event still
    // goes on to the panel.
    if (watched == pnlImage && e->type() == QEvent::Resize) ShowPreview();
    return QDialog::eventFilter(watched, e);
}

}  // namespace qv
