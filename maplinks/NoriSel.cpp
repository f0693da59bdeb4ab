/*
 * Looks up station names for a typed text and returns the one the user picks in Info.
 * ConnectNorikae comes before showing, since it makes the candidates_ object that Search queries;
 * the first show then runs Prepare, which repeats the search remembered in Info. The list stores
 * no names: its model holds a plain pointer to candidates_ and asks it for a name when a cell is
 * displayed. For that reason the model is detached before a new query and before candidates_ is
 * destroyed.
 */
#include "maplinks/NoriSel.h"

#include <QAbstractListModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "platform/AppInfo.h"
#include "app/shared/AppSubMsgBox.h"
#include "platform/MessageBoxService.h"
#include "platform/QtText.h"
#include "maplinks/RouteWidgets.h"
#include "platform/text/SjisLiteral.h"
#include "platform/text/TrimBlanks.h"

namespace qv {

// The virtual list: the candidates are asked for as rows are drawn.
class TNorikaeCandidateModel final : public QAbstractTableModel {
public:
    explicit TNorikaeCandidateModel(QObject* parent) : QAbstractTableModel(parent) {}

    // Switches the list to a new result; null with 0 empties it. The model does not own the
    // object, so the caller must detach it before the object goes. The begin and end calls make
    // the view drop its old indexes and selection, and a negative count is taken as 0.
    void Reset(INorikaeStationCandidates* candidates, int rows) {
        beginResetModel();
        candidates_ = candidates;
        rows_ = std::max(rows, 0);
        endResetModel();
    }
    // A valid parent is a row of this flat list and has no children, hence 0.
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : rows_; }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 1; }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid() || !candidates_) return {};
        // Asks the route program again on each display request; a name that cannot be had gives an
        // empty cell.
        return FromCp932(TrimBlanks(candidates_->EkiKouhoList(index.row()).value_or(std::string())));
    }
    QVariant headerData(int, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
        return QString::fromUtf8("駅名");
    }

private:
    INorikaeStationCandidates* candidates_ = nullptr;
    int rows_ = 0;
};

TNorikaeSelectStation::TNorikaeSelectStation(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("NorikaeSelectStation"));
    setWindowTitle(QString::fromUtf8("駅選択"));
    edName = new QLineEdit(this);
    edName->setObjectName(QStringLiteral("edName"));
    // Counts characters, not CP932 bytes: 22 full-width characters take 44 bytes.
    edName->setMaxLength(22);
    model_ = new TNorikaeCandidateModel(this);
    lvStation = new QTreeView(this);
    lvStation->setObjectName(QStringLiteral("lvStation"));
    lvStation->setModel(model_);
    lvStation->setRootIsDecorated(false);
    // Lets the view measure one row for the whole list instead of fetching candidates just to
    // learn their heights.
    lvStation->setUniformRowHeights(true);
    lvStation->setSelectionMode(QAbstractItemView::SingleSelection);
    lvStation->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvStation->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvStation->header()->setSectionsMovable(false);
    lvStation->header()->setSectionResizeMode(0, QHeaderView::Fixed);
    lvStation->setColumnWidth(0, 220);
    lvStation->setMinimumWidth(244);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = new QPushButton(QString::fromUtf8("キャンセル"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    auto* search = new QHBoxLayout;
    search->addWidget(new QLabel(QString::fromUtf8(" 駅検索： "), this));
    search->addWidget(edName);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* main = new QVBoxLayout(this);
    main->addLayout(search);
    main->addWidget(new QLabel(QString::fromUtf8("一覧："), this));
    main->addWidget(lvStation);
    main->addLayout(buttons);

    connect(btnOK, &QPushButton::clicked, this, &TNorikaeSelectStation::OkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(lvStation, &QTreeView::doubleClicked, this, [this] {
        // Goes through the button, so that a double click and OK end in the same OkClick.
        if (SelectedRow() >= 0) btnOK->click();
    });
    OnEnterKey(edName, [this] { NameEnter(); });
    // Enter in the list moves the focus but does not accept by itself.
    OnEnterKey(lvStation, [this] { (SelectedRow() >= 0 ? btnOK : btnCancel)->setFocus(); });
}

TNorikaeSelectStation::~TNorikaeSelectStation() {
    // candidates_ is destroyed right after this body, while the model and the view, being child
    // objects, live until the base class destructor. Without the detach the model would keep a
    // pointer to a destroyed object in between.
    model_->Reset(nullptr, 0);
}

bool TNorikaeSelectStation::ConnectNorikae() {
    sdk_ = AutomationFactory::Create<INorikaeSdk>(kNorikaeSdkClass);
    // Stays empty when there is no SDK object or Init gives no answer; that and a negative answer
    // both count as failure.
    std::optional<int> init;
    if (sdk_) init = sdk_->Init("", "9.99", "");
    if (sdk_ && init && *init >= 0) {
        if (auto kouho = sdk_->EkiKouho()) candidates_ = kouho->EkiHenkan();
    }
    if (candidates_) return true;
    // Leaves nothing half connected: without candidates the SDK object is released too.
    sdk_.reset();
    // The picker is not shown yet: the message stands over its opener.
    ShowMsgBoxPos(parentWidget(), text::Sjis("乗換案内が起動できませんでした  "), kProductTitle, MB_OK | MB_ICONERROR);
    return false;
}

void TNorikaeSelectStation::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A dialog can receive several show events; the flag keeps a later one from overwriting what
    // the user has typed.
    if (!prepared_) Prepare();
}

void TNorikaeSelectStation::Prepare() {
    prepared_ = true;
    if (Info.Name.empty()) return;
    edName->setText(FromCp932(Info.Name));
    Search();
    if (Rows() > 0) {
        // Search has selected row 0 already; this goes back to the remembered row if the new list
        // still reaches that far. Index 7 in a list of 5 rows falls back to 0.
        SelectRow(Info.Index >= 0 && Info.Index < Rows() ? Info.Index : 0);
        lvStation->setFocus();
    }
}

void TNorikaeSelectStation::Search() {
    // Detached before the query, because GetEkiKouho changes what candidates_ answers and the view
    // must not mix the old row count with new names.
    model_->Reset(nullptr, 0);
    if (!candidates_) return;
    std::string text;
    // A text that CP932 cannot spell leaves the list empty.
    if (!TryToCp932(edName->text(), text)) return;
    candidates_->GetEkiKouho(text);
    model_->Reset(candidates_.get(), candidates_->EkiKouhoCount().value_or(0));
    if (Rows() > 0) {
        SelectRow(0);
        lvStation->setFocus();
    }
}

void TNorikaeSelectStation::NameEnter() {
    if (!TrimBlanks(edName->text()).isEmpty()) {
        Search();
        // When nothing is found the focus stays in the text field, ready for another try.
        if (Rows() > 0) lvStation->setFocus();
    } else {
        btnCancel->setFocus();
    }
}

int TNorikaeSelectStation::Rows() const { return model_->rowCount({}); }

int TNorikaeSelectStation::SelectedRow() const {
    const QModelIndexList rows = lvStation->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.front().row();
}

void TNorikaeSelectStation::SelectRow(int row) {
    const QModelIndex index = model_->index(row, 0);
    lvStation->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    lvStation->scrollTo(index);
}

void TNorikaeSelectStation::OkClick() {
    const int row = SelectedRow();
    if (row < 0 || !candidates_) {
        // Without a selected row OK acts as Cancel, and Info keeps what the opener put in.
        reject();
        return;
    }
    // Name and Index are what Prepare needs to bring this choice back the next time; Station is
    // the result the route form uses.
    Info.Name = ToCp932(TrimBlanks(edName->text()));
    Info.Index = row;
    Info.Station = std::string(TrimBlanks(candidates_->EkiKouhoList(row).value_or(std::string())));
    accept();
}

}  // namespace qv
