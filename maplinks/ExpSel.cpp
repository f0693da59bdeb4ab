/*
 * Runs a modal search over the station library and returns the chosen record in Info. Prepare
 * binds the library and replays the search described by Info; after that the radio buttons, the
 * kana box and Enter in the name field start SearchByName or SearchByKana. Both collect records
 * through ListStations and hand them to ShowStations, which replaces stations_ and resets the
 * model that reads it in place. OkClick writes the selected record and the search state back to
 * Info, so a later opening can start from it. SetPaths has to come before Prepare, because the
 * library is bound there.
 */
#include "maplinks/ExpSel.h"

#include <QAbstractTableModel>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "app/shared/AppSubMsgBox.h"
#include "platform/QtText.h"
#include "maplinks/RouteWidgets.h"
#include "app/settings/Settings.h"
#include "platform/text/TrimBlanks.h"

namespace qv {

// Info.KanaIndex is a position in this list, so changing the order would change what a remembered
// index means. The code ranges follow one another without gaps from 177 to 220; や行 has only three
// codes and わ行 one.
const std::vector<TKanaRow>& ExpertKanaRows() {
    static const std::vector<TKanaRow> rows = {
        {"あ行", 177, 181}, {"か行", 182, 186}, {"さ行", 187, 191}, {"た行", 192, 196}, {"な行", 197, 201},
        {"は行", 202, 206}, {"ま行", 207, 211}, {"や行", 212, 214}, {"ら行", 215, 219}, {"わ行", 220, 220},
    };
    return rows;
}

// The virtual list's rows: the stations found, read where they are.
class TStationListModel final : public QAbstractTableModel {
public:
    // Keeps a reference, not a copy: the vector must outlive any reading through the model, and
    // its contents may change only together with a Reset.
    explicit TStationListModel(QObject* parent, const std::vector<TStationRecord>& stations)
        : QAbstractTableModel(parent), stations_(stations) {}

    // A valid parent has no rows, which keeps the tree view a flat table.
    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : static_cast<int>(stations_.size());
    }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 2; }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid()) return {};
        const TStationRecord& s = stations_.at(static_cast<std::size_t>(index.row()));
        return FromCp932(index.column() == 0 ? FieldText(s.Name) : FieldText(s.Reading));
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
        return QString::fromUtf8(section == 0 ? "駅名" : "カナ");
    }
    // Makes the view drop its old indexes and selection and ask for the row count again. Without
    // it, the view could request rows that the replaced vector no longer has.
    void Reset() {
        beginResetModel();
        endResetModel();
    }

private:
    const std::vector<TStationRecord>& stations_;
};

TExpertSelectStation::TExpertSelectStation(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("ExpertSelectStation"));
    setWindowTitle(QString::fromUtf8("駅選択"));
    CheckedColor = UncheckedColor = palette().color(QPalette::WindowText);
    // Default dictionary folder, used unless SetPaths gives another.
    dicFolder_ = G().gExePath;

    auto* search = new QGroupBox(QString::fromUtf8(" 駅検索： "), this);
    rbName = new QRadioButton(QString::fromUtf8("駅名："), search);
    rbName->setObjectName(QStringLiteral("rbName"));
    rbKana = new QRadioButton(QString::fromUtf8("カナ："), search);
    rbKana->setObjectName(QStringLiteral("rbKana"));
    edName = new QLineEdit(search);
    edName->setObjectName(QStringLiteral("edName"));
    edName->setMaxLength(22);
    // Its caption is the radio button beside it, which names no field: the box's title would be said.
    edName->setAccessibleName(QString::fromUtf8("駅名"));
    cbxKana = new QComboBox(search);
    cbxKana->setObjectName(QStringLiteral("cbxKana"));
    cbxKana->setAccessibleName(QString::fromUtf8("読みの行"));
    for (const TKanaRow& r : ExpertKanaRows()) cbxKana->addItem(QString::fromUtf8(r.caption));
    auto* sg = new QGridLayout(search);
    sg->addWidget(rbName, 0, 0);
    sg->addWidget(edName, 0, 1);
    sg->addWidget(rbKana, 1, 0);
    sg->addWidget(cbxKana, 1, 1);

    model_ = new TStationListModel(this, stations_);
    lvStation = new QTreeView(this);
    lvStation->setObjectName(QStringLiteral("lvStation"));
    lvStation->setModel(model_);
    lvStation->setRootIsDecorated(false);
    lvStation->setUniformRowHeights(true);
    lvStation->setSelectionMode(QAbstractItemView::SingleSelection);
    lvStation->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvStation->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvStation->setAllColumnsShowFocus(true);
    lvStation->header()->setSectionsMovable(false);
    lvStation->header()->setStretchLastSection(false);
    const int widths[] = {160, 130};
    for (int c = 0; c < 2; ++c) {
        lvStation->header()->setSectionResizeMode(c, QHeaderView::Fixed);
        lvStation->setColumnWidth(c, widths[c]);
    }
    lvStation->setMinimumWidth(widths[0] + widths[1] + 24);

    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = new QPushButton(QString::fromUtf8("キャンセル"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);

    auto* main = new QVBoxLayout(this);
    main->addWidget(search);
    main->addWidget(new QLabel(QString::fromUtf8("一覧："), this));
    main->addWidget(lvStation);
    main->addLayout(buttons);

    // clicked comes only from the user, not from setChecked, so the code can switch the radio
    // buttons itself without starting a second search. activated on the combo box below is chosen
    // for the same reason.
    connect(rbName, &QRadioButton::clicked, this, [this] { RadioClicked(0); });
    connect(rbKana, &QRadioButton::clicked, this, [this] { RadioClicked(1); });
    connect(cbxKana, qOverload<int>(&QComboBox::activated), this, &TExpertSelectStation::KanaChosen);
    connect(btnOK, &QPushButton::clicked, this, &TExpertSelectStation::OkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(lvStation, &QTreeView::doubleClicked, this, [this] {
        // Goes through the button so that a double click and OK take the same path.
        if (SelectedRow() >= 0) btnOK->click();
    });
    OnEnterKey(edName, [this] { NameEnter(); });
    for (QWidget* w : std::initializer_list<QWidget*>{cbxKana, rbName, rbKana})
        OnEnterKey(w, [this] { focusNextChild(); });
    // With nothing selected, Enter leads to Cancel, since OK would only reject.
    OnEnterKey(lvStation, [this] { (SelectedRow() >= 0 ? btnOK : btnCancel)->setFocus(); });
}

TExpertSelectStation::~TExpertSelectStation() = default;

void TExpertSelectStation::SetPaths(const std::filesystem::path& programFolder, const std::filesystem::path& dicFolder) {
    programFolder_ = programFolder;
    dicFolder_ = dicFolder;
}

void TExpertSelectStation::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!prepared_) Prepare();
}

// Restores the picker from Info. A remembered name takes precedence over the kana row; the row is
// searched only when the name is empty. If the library can't be bound, Bind has already told the
// user, and the searches then leave the list empty.
void TExpertSelectStation::Prepare() {
    prepared_ = true;
    library_ = MorvaskBinding::Bind(programFolder_, {"StationListEx"}, this);
    // While this is set, KanaChosen only records the row. Otherwise it would check rbKana and
    // search before it is known whether a name is to be searched instead.
    loading_ = true;
    edName->setText(FromCp932(TrimBlanks(Info.Kana)));
    const int rows = static_cast<int>(ExpertKanaRows().size());
    // A row outside the list, such as the -1 read when nothing was stored, becomes the first row.
    const int kana = Info.KanaIndex >= 0 && Info.KanaIndex < rows ? Info.KanaIndex : 0;
    cbxKana->setCurrentIndex(kana);
    KanaChosen(kana);
    loading_ = false;
    if (!edName->text().isEmpty()) {
        rbName->setChecked(true);
        SearchByName();
    } else {
        rbKana->setChecked(true);
        SearchByKana();
    }
    PaintRadios();
    // The search may now give fewer stations than when the index was remembered. With index 12 and
    // 10 stations found, the selection stays on the first row, where ShowStations put it.
    if (!stations_.empty() && Info.ListIndex >= 0 && Info.ListIndex < static_cast<int>(stations_.size())) {
        const QModelIndex index = model_->index(Info.ListIndex, 0);
        lvStation->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        lvStation->scrollTo(index);
        lvStation->setFocus();
    }
}

void TExpertSelectStation::RadioClicked(int tag) {
    if (tag == 1)
        SearchByKana();
    else
        SearchByName();
    PaintRadios();
}

void TExpertSelectStation::PaintRadios() { PaintRadioCaptions({rbName, rbKana}, CheckedColor, UncheckedColor); }

// Calls the library twice: first with a null buffer to learn the count, then with a buffer of that
// size. Appends to into only if the second call succeeds, so a failure leaves the stations
// gathered earlier unchanged. The caller has to make sure library_ is not null.
int TExpertSelectStation::ListStations(const std::string& key, std::vector<TStationRecord>& into) {
    const auto list = library_->Function<morvask::StationListExFn>("StationListEx");
    // Held in a local so that the pointer passed to both calls stays valid.
    const std::string dic = dicFolder_.string();
    std::int32_t count = 0;
    int rc = list(key.c_str(), &count, nullptr, dic.c_str());
    // Nothing to fetch; with a count of zero the result can still be kOk, and into is left as it
    // was.
    if (rc != morvask::kOk || count <= 0) return rc;
    std::vector<TStationRecord> found(static_cast<std::size_t>(count));
    rc = list(key.c_str(), &count, found.data(), dic.c_str());
    // The second call may report another count. If the first said 12, a second count of 15 is held
    // to the 12 records allocated, and a count of 9 drops the unused tail.
    if (rc == morvask::kOk) found.resize(static_cast<std::size_t>(std::clamp<std::int32_t>(count, 0, static_cast<std::int32_t>(found.size()))));
    if (rc == morvask::kOk) into.insert(into.end(), found.begin(), found.end());
    return rc;
}

// Replaces the list, resets the model before any index is made from it, then selects the first row
// and moves the focus there. An empty list leaves the focus where it is, so clearing before a
// search does not disturb the user's field.
void TExpertSelectStation::ShowStations(std::vector<TStationRecord> stations) {
    stations_ = std::move(stations);
    model_->Reset();
    if (stations_.empty()) return;
    const QModelIndex first = model_->index(0, 0);
    lvStation->selectionModel()->setCurrentIndex(first, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    lvStation->setFocus();
}

// The old list is cleared first, so a blank key, a text that can't be converted to CP932 or a
// failed call leaves no stale stations to pick from. kNotFound counts as an empty result, not as
// an error.
void TExpertSelectStation::SearchByName() {
    ShowStations({});
    std::string key;
    if (!library_ || !TryToCp932(TrimBlanks(edName->text()), key) || key.empty()) return;
    std::vector<TStationRecord> found;
    const int rc = ListStations(key, found);
    if (rc != morvask::kOk && rc != morvask::kNotFound) {
        ShowMorvaskCallError(this, "StationListEx", library_->FileName(), rc);
        return;
    }
    ShowStations(std::move(found));
}

// Searches each kana of the row as a key of one CP932 byte and joins the results in code order: や行
// makes three searches, with 212, 213 and 214. A kana without stations does not stop the loop;
// another error does, and what was gathered up to then is not shown.
void TExpertSelectStation::SearchByKana() {
    ShowStations({});
    if (!library_) return;
    const TKanaRow& row = ExpertKanaRows().at(static_cast<std::size_t>(kanaIndex_));
    std::vector<TStationRecord> found;
    int rc = morvask::kOk;
    for (int code = row.first; code <= row.last; ++code) {
        rc = ListStations(std::string(1, static_cast<char>(code)), found);
        // Leaving at once keeps rc from being overwritten by the next kana, so the message below
        // reports the call that failed.
        if (rc != morvask::kOk && rc != morvask::kNotFound) break;
    }
    if (rc != morvask::kOk && rc != morvask::kNotFound) {
        ShowMorvaskCallError(this, "StationListEx", library_->FileName(), rc);
        return;
    }
    ShowStations(std::move(found));
}

void TExpertSelectStation::KanaChosen(int index) {
    if (index < 0 || index >= static_cast<int>(ExpertKanaRows().size())) return;
    // Choosing the row already listed does not search again. While the name search is active the
    // same row does count as a new choice, because the list then shows something else.
    if (rbKana->isChecked() && index == kanaIndex_ && !loading_) return;
    kanaIndex_ = index;
    if (loading_) return;
    if (!rbKana->isChecked()) rbKana->setChecked(true);
    SearchByKana();
    PaintRadios();
}

void TExpertSelectStation::NameEnter() {
    if (!TrimBlanks(edName->text()).isEmpty()) {
        // Enter in the name field switches to the name search even if the kana search was active.
        if (!rbName->isChecked()) rbName->setChecked(true);
        SearchByName();
        PaintRadios();
        if (!stations_.empty()) lvStation->setFocus();
    } else {
        (rbKana->isChecked() ? static_cast<QWidget*>(rbKana) : cbxKana)->setFocus();
    }
}

// Gives -1 when no row is selected, which callers test before using it as an index.
int TExpertSelectStation::SelectedRow() const {
    const QModelIndexList rows = lvStation->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.front().row();
}

void TExpertSelectStation::OkClick() {
    const int row = SelectedRow();
    // Without a usable row the dialog closes as cancelled, and Info keeps what the opener gave.
    if (row < 0 || row >= static_cast<int>(stations_.size())) {
        reject();
        return;
    }
    // The record is copied, so it stays valid after the dialog's list is gone.
    Info.Station = stations_[static_cast<std::size_t>(row)];
    Info.KanaIndex = kanaIndex_;
    Info.ListIndex = row;
    Info.Kana = ToCp932(TrimBlanks(edName->text()));
    accept();
}

}  // namespace qv
