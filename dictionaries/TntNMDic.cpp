/*
 * Shows the names for a reading in a grid under the field and hands the chosen one back to that
 * field. A request enters at NameDicConvertNeed, which creates the pop-up if needed, counts the
 * matches, lists them with ShowNames, then places and shows the window. Keys arrive through
 * HandleKey and mouse events through eventFilter; both can end in Pick, whose queued signal leads
 * to InsertPicked. SetPaths and CheckedColor must be set before Setup, the kind and Reading before
 * ShowNames. row_ and col_ mirror the grid's current cell, and closing clears TntNameDic at once.
 */
#include "dictionaries/TntNMDic.h"
#include "app/shared/AppSubForm.h"

#include <algorithm>
#include <cstring>

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/shared/WorkArea.h"
#include "platform/QtText.h"
#include "app/settings/Settings.h"
#include "dictionaries/TntNMDEdit.h"
#include "platform/WaitCursor.h"

namespace qv {

QPointer<TTntNameDic> TntNameDic;

namespace {

constexpr int kNamesPerRow = 5;
// One column for the reading plus kNamesPerRow names; this sizes the empty grid, while ShowNames
// sets the real column count.
constexpr int kDesignColumns = 6;
constexpr int kDesignRows = 11;
constexpr int kColumnWidth = 64;  // design pixels

enum : std::uint32_t { kEnter = 13, kPageUp = 33, kPageDown = 34, kLeft = 37, kUp = 38, kRight = 39, kDown = 40 };

// strnlen stops at the end of the field, so a name that fills its array without a terminating zero
// is still read correctly.
std::string FieldText(const char* field, std::size_t size) { return std::string(field, strnlen(field, size)); }

// Silver lines along the right and bottom edge of each cell, unless the list is empty.
class CellLines : public QStyledItemDelegate {
public:
    CellLines(const TTntNameDic* dic, QObject* parent) : QStyledItemDelegate(parent), dic_(dic) {}
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyledItemDelegate::paint(p, option, index);
        if (dic_->NoCandidates()) return;
        const QRect r = option.rect;
        p->save();
        p->setPen(QColor(0xC0, 0xC0, 0xC0));
        p->drawLine(r.topRight(), r.bottomRight());
        p->drawLine(r.bottomLeft(), r.bottomRight());
        p->restore();
    }

private:
    // Not owned. The delegate is a child of the grid, which is a child of this pop-up, so it goes
    // away together with the pop-up.
    const TTntNameDic* dic_;
};

void SetTextColour(QWidget* w, const QColor& colour) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, colour);
    pal.setColor(QPalette::ButtonText, colour);
    w->setPalette(pal);
}

bool IsMouseButtonEvent(QEvent::Type t) {
    return t == QEvent::MouseButtonPress || t == QEvent::MouseButtonDblClick || t == QEvent::MouseButtonRelease;
}

}  // namespace

TTntNameDic::TTntNameDic(QWidget* owner)
    // Past the window manager: a pop-up of its field's form, without a frame, a task-bar button or
    // the focus, which stays in the field being typed in.
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus | Qt::BypassWindowManagerHint) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("TntNameDic"));
    setFocusPolicy(Qt::NoFocus);

    lblKind_ = new QLabel(QStringLiteral("姓名辞書の種類："), this);
    QFont bold = lblKind_->font();
    bold.setBold(true);
    lblKind_->setFont(bold);
    rbLineage = new QRadioButton(QStringLiteral("姓"), this);
    rbLineage->setObjectName(QStringLiteral("rbLineage"));
    rbLineage->setProperty("tag", 0);
    rbFirst = new QRadioButton(QStringLiteral("名"), this);
    rbFirst->setObjectName(QStringLiteral("rbFirst"));
    rbFirst->setProperty("tag", 1);
    btnClose_ = new QToolButton(this);
    btnClose_->setObjectName(QStringLiteral("btnClose"));
    btnClose_->setText(QStringLiteral("×"));
    btnClose_->setFont(bold);
    btnClose_->setAutoRaise(true);

    sgNameList = new QTableWidget(kDesignRows, kDesignColumns, this);
    sgNameList->setObjectName(QStringLiteral("sgNameList"));
    sgNameList->horizontalHeader()->hide();
    sgNameList->verticalHeader()->hide();
    sgNameList->setShowGrid(false);
    sgNameList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgNameList->setSelectionMode(QAbstractItemView::SingleSelection);
    sgNameList->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    sgNameList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sgNameList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sgNameList->setItemDelegate(new CellLines(this, sgNameList));

    // The child widgets must refuse the focus as well, or a click on one of them could take it
    // from the field being typed in.
    for (QWidget* w : std::initializer_list<QWidget*>{lblKind_, rbLineage, rbFirst, btnClose_, sgNameList})
        w->setFocusPolicy(Qt::NoFocus);

    auto* top = new QHBoxLayout;
    top->setContentsMargins(4, 2, 2, 0);
    top->addWidget(lblKind_);
    top->addWidget(rbLineage);
    top->addWidget(rbFirst);
    top->addStretch(1);
    top->addWidget(btnClose_);
    auto* all = new QVBoxLayout(this);
    all->setContentsMargins(1, 1, 1, 1);
    all->setSpacing(2);
    all->addLayout(top);
    all->addWidget(sgNameList);
    setStyleSheet(QString());
    setAutoFillBackground(true);

    tmrActive = new QTimer(this);
    tmrActive->setObjectName(QStringLiteral("tmrActive"));
    tmrActive->setInterval(100);
    connect(tmrActive, &QTimer::timeout, this, &TTntNameDic::CheckActive);
    connect(btnClose_, &QToolButton::clicked, this, &TTntNameDic::close);
    // A change of kind toggles both buttons, one off and one on; only the one switched on moves
    // the highlight.
    for (QRadioButton* rb : {rbLineage, rbFirst})
        connect(rb, &QRadioButton::toggled, this, [this, rb](bool on) {
            if (on) Highlight(rb->property("tag").toInt());
        });

    const std::string exe = G().gExePath;
    dllFolder_ = dicFolder_ = exe;
    CheckedColor = rbLineage->palette().color(QPalette::WindowText);
}

TTntNameDic::~TTntNameDic() {
    // A pop-up destroyed along with its owner gets no closeEvent, so the pointer is cleared here
    // too. The comparison matters because a closed pop-up is deleted later: by then TntNameDic may
    // already point to its successor, which must stay.
    if (TntNameDic == this) TntNameDic = nullptr;
}

void TTntNameDic::SetPaths(const std::string& dllFolder, const std::string& dicFolder) {
    dllFolder_ = dllFolder;
    dicFolder_ = dicFolder;
}

void TTntNameDic::Setup() {
    // The result can be ignored: without a library CountNames returns 0, and NameDicConvertNeed
    // then closes the pop-up before it is shown.
    library_.Load(dllFolder_);
    // Item views receive their mouse events on the viewport, so the filter goes there and not on
    // the grid itself.
    for (QObject* o : std::initializer_list<QObject*>{sgNameList->viewport(), rbLineage, rbFirst})
        o->installEventFilter(this);

    const int columnWidth = ScaleByDpi(kColumnWidth, true);
    const int rowHeight = sgNameList->fontMetrics().height() + 4;
    sgNameList->horizontalHeader()->setDefaultSectionSize(columnWidth);
    sgNameList->horizontalHeader()->setMinimumSectionSize(1);
    sgNameList->verticalHeader()->setMinimumSectionSize(1);
    sgNameList->verticalHeader()->setDefaultSectionSize(rowHeight);
    sgNameList->setMinimumSize(columnWidth * kDesignColumns + sgNameList->verticalScrollBar()->sizeHint().width() + 4,
                               rowHeight * kDesignRows + 4);
    Deselect();

    rbLineage->setChecked(true);
    // Coloured directly, because the toggled signal does not help here: highlighted_ is already 0,
    // so Highlight(0) returns without painting.
    SetTextColour(rbLineage, CheckedColor);
    highlighted_ = 0;
    lastColumn_ = 1;
    noCandidates_ = false;
}

int TTntNameDic::CountNames(const std::string& value, TNameDicKind kind) {
    if (!library_.Loaded()) return 0;
    std::int32_t count = 0;
    // The return code is dropped. A failure that still leaves a positive count shows up in
    // ShowNames, which checks the code of its own call.
    library_.Count(kind == nkFirst, value, count, dicFolder_);
    return count;
}

void TTntNameDic::ShowNames(int count) {
    std::vector<TNameDicItem> items;
    // Lists by kind_ and the Reading member, not by parameters. The close() in this branch clears
    // TntNameDic, which is how the caller learns that nothing was listed.
    if (library_.List(kind_ == 1, Reading, items, count, dicFolder_) != kTessalyFound) {
        close();
        return;
    }
    // A row per reading, a further row (without the reading) after every five names.
    std::vector<std::vector<std::string>> rows;
    std::string previous;
    for (const TNameDicItem& item : items) {
        const std::string reading = FieldText(item.Reading, sizeof item.Reading);
        // Compares with the previous item only, so names of one reading share a block only when
        // the library returns them next to each other.
        if (rows.empty() || reading != previous) {
            rows.push_back({reading});
            previous = reading;
        } else if (rows.back().size() > kNamesPerRow) {
            rows.push_back({std::string()});
        }
        rows.back().push_back(FieldText(item.Name, sizeof item.Name));
    }
    std::size_t widest = 1;
    for (const auto& row : rows) widest = std::max(widest, row.size());

    sgNameList->clearContents();
    sgNameList->setRowCount(static_cast<int>(rows.size()));
    sgNameList->setColumnCount(static_cast<int>(widest));
    const QBrush fixed = palette().brush(QPalette::Button);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        // Short rows are filled up with empty cells. Key and mouse handling take an empty text to
        // mean that there is no name at that place.
        for (std::size_t c = 0; c < widest; ++c) {
            auto* cell = new QTableWidgetItem(c < rows[r].size() ? FromCp932(rows[r][c]) : QString());
            if (c == 0) {
                // Without the selectable flag the reading column cannot be selected; names start
                // at column 1.
                cell->setFlags(Qt::ItemIsEnabled);
                cell->setBackground(fixed);
            } else {
                cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            }
            sgNameList->setItem(static_cast<int>(r), static_cast<int>(c), cell);
        }
    }
    FitColumns();
    Deselect();
    sgNameList->scrollToTop();
    noCandidates_ = false;
    sgNameList->viewport()->update();
}

void TTntNameDic::FitColumns() {
    // Each column as wide as its longest text (a long given name such as 太郎左衛門 whole), at
    // least the design width; the pop-up follows the grid.
    const QFontMetrics metrics(sgNameList->font());
    const int least = ScaleByDpi(kColumnWidth, true);
    const int padding = metrics.averageCharWidth() * 2;
    int total = 0;
    for (int c = 0; c < sgNameList->columnCount(); ++c) {
        // The reading column has no minimum and is only as wide as its text plus padding. A name
        // column with a least width of 64 stays at 64 for a text of 40 with padding 12, but grows
        // to 112 for a text of 100.
        int width = c == 0 ? 0 : least;
        for (int r = 0; r < sgNameList->rowCount(); ++r) width = std::max(width, metrics.horizontalAdvance(CellText(r, c)) + padding);
        sgNameList->setColumnWidth(c, width);
        total += width;
    }
    sgNameList->setMinimumWidth(total + sgNameList->verticalScrollBar()->sizeHint().width() + 2 * sgNameList->frameWidth());
    // A visible pop-up is resized at once and keeps its height; one not yet shown gets its size
    // from adjustSize in PlaceUnder.
    if (isVisible()) resize(sizeHint().width(), height());
}

void TTntNameDic::SetKind(int kind) {
    if (kind == kind_) return;
    kind_ = static_cast<std::uint8_t>(kind);
    (kind == 0 ? rbLineage : rbFirst)->setChecked(true);
}

void TTntNameDic::Highlight(int tag) {
    if (tag == highlighted_) return;
    QRadioButton* previous = highlighted_ == 0 ? rbLineage : rbFirst;
    // An empty palette drops the colour set earlier, so the button takes its inherited colours
    // again.
    previous->setPalette(QPalette());
    SetTextColour(tag == 0 ? rbLineage : rbFirst, CheckedColor);
    highlighted_ = tag;
}

// Repeats the search for the current Reading under the other kind. It calls the library directly
// instead of CountNames because it needs the code: no match leaves the pop-up open with an empty
// list, so that the user can switch back, while other failures close it.
void TTntNameDic::ChangeKindByUser(int kind) {
    WaitCursor wait;
    SetKind(kind);
    std::int32_t count = 0;
    const std::int32_t code = library_.Count(kind_ == 1, Reading, count, dicFolder_);
    if (code == kTessalyFound) {
        ShowNames(count);
    } else if (code == kTessalyNone) {
        noCandidates_ = true;
        sgNameList->clearContents();
        sgNameList->setRowCount(0);
        Deselect();
    } else {
        close();
    }
}

QString TTntNameDic::CellText(int row, int column) const {
    const QTableWidgetItem* cell = sgNameList->item(row, column);
    return cell ? cell->text() : QString();
}

// Sets row_ and col_ together with the grid's current cell; moving one without the other would
// make Enter pick a name other than the one marked.
void TTntNameDic::Select(int row, int column) {
    row_ = row;
    col_ = column;
    sgNameList->setCurrentCell(row, column);
    if (QTableWidgetItem* cell = sgNameList->item(row, column)) sgNameList->scrollToItem(cell);
}

void TTntNameDic::Deselect() {
    row_ = col_ = -1;
    sgNameList->clearSelection();
    sgNameList->setCurrentCell(-1, -1);
}

void TTntNameDic::MoveToRow(int row) {
    // Steps left to the last name of a shorter row but leaves lastColumn_ alone. With lastColumn_
    // 4, a row of two names selects column 2, and the next full row selects column 4 again.
    int column = lastColumn_;
    while (column > 1 && CellText(row, column).isEmpty()) --column;
    Select(row, column);
}

int TTntNameDic::VisibleRows() const {
    const int height = std::max(sgNameList->verticalHeader()->defaultSectionSize(), 1);
    // At least 1, so Page Up and Page Down still move when the viewport is lower than a row. A
    // viewport of 230 with rows of 20 counts 11 whole rows.
    return std::max(sgNameList->viewport()->height() / height, 1);
}

void TTntNameDic::Pick(int row, int column) {
    SelectedName = ToCp932(CellText(row, column));
    // Continuation rows have an empty first column, so the search goes upwards to the row that
    // carries the reading of this block.
    for (int r = row; r >= 0; --r) {
        if (const QString reading = CellText(r, 0); !reading.isEmpty()) {
            Reading = ToCp932(reading);
            break;
        }
    }
    // Queued so that the key or mouse event that caused the pick is finished before the field's
    // text is changed. SelectedName and Reading are read only when the signal is delivered.
    QMetaObject::invokeMethod(this, [this] { emit NameDicSelect(); }, Qt::QueuedConnection);
}

bool TTntNameDic::HandleKey(std::uint32_t key) {
    // With nothing selected, only Down and Page Down enter the list, and only if it has a first
    // name. Other keys return false and stay with the field, so Enter and the arrows keep their
    // normal meaning while typing.
    if (row_ < 0) {
        if (key != kDown && key != kPageDown) return false;
        if (CellText(0, 1).isEmpty()) return false;
        Select(0, 1);
        lastColumn_ = 1;
        sgNameList->viewport()->update();
        return true;
    }
    const int last = sgNameList->rowCount() - 1;
    switch (key) {
    case kEnter:
        if (!CellText(row_, col_).isEmpty()) Pick(row_, col_);
        break;
    case kUp:
    case kPageUp:
        // Going up from the first row leaves the list, and the keys belong to the field again.
        if (row_ == 0) {
            Deselect();
            lastColumn_ = 1;
        } else {
            MoveToRow(key == kUp ? row_ - 1 : std::max(row_ - VisibleRows(), 0));
        }
        break;
    case kDown:
        if (row_ < last) MoveToRow(row_ + 1);
        break;
    case kPageDown:
        if (row_ < last) MoveToRow(std::min(row_ + VisibleRows(), last));
        break;
    case kLeft:
        if (col_ > 1) {
            Select(row_, col_ - 1);
            // Read after Select, so this is the new column; only sideways moves and clicks change
            // the column that vertical moves aim for.
            lastColumn_ = col_;
        }
        break;
    case kRight:
        // Past the last column CellText finds no item and returns an empty text, so this one test
        // covers both short rows and the edge of the grid.
        if (!CellText(row_, col_ + 1).isEmpty()) {
            Select(row_, col_ + 1);
            lastColumn_ = col_;
        }
        break;
    default:
        break;
    }
    sgNameList->viewport()->update();
    // While a cell is selected each key counts as used, even one that moved nothing.
    return true;
}

// Swallows wheel, move and button events so that the grid never scrolls or changes its selection
// by itself, which would leave row_ and col_ behind. A left press on a name selects it and a
// double-click picks it; empty cells and the reading column do nothing.
bool TTntNameDic::GridMouse(QEvent* event) {
    const QEvent::Type t = event->type();
    if (t == QEvent::Wheel) return true;
    if (t == QEvent::MouseMove) return true;
    if (!IsMouseButtonEvent(t)) return false;
    const auto* me = static_cast<QMouseEvent*>(event);
    if (me->button() == Qt::LeftButton && t != QEvent::MouseButtonRelease) {
        const QModelIndex at = sgNameList->indexAt(me->position().toPoint());
        const bool nameCell = at.isValid() && at.column() >= 1 && !CellText(at.row(), at.column()).isEmpty();
        if (nameCell && t == QEvent::MouseButtonPress) {
            Select(at.row(), at.column());
            lastColumn_ = at.column();
            sgNameList->viewport()->update();
        } else if (nameCell) {
            Pick(at.row(), at.column());
        }
    }
    return true;
}

bool TTntNameDic::RadioMouse(QRadioButton* button, QEvent* event) {
    const QEvent::Type t = event->type();
    if (!IsMouseButtonEvent(t)) return false;
    const auto* me = static_cast<QMouseEvent*>(event);
    // Other buttons have their press and double-click swallowed, while their release is passed on.
    if (me->button() != Qt::LeftButton) return t != QEvent::MouseButtonRelease;
    if (t == QEvent::MouseButtonDblClick) return true;
    if (t == QEvent::MouseButtonPress) {
        const int tag = button->property("tag").toInt();
        // A press on the kind already shown goes to the button as usual. A press on the other kind
        // is consumed, since ChangeKindByUser checks the button itself through SetKind.
        if (tag == kind_) return false;
        ChangeKindByUser(tag);
        return true;
    }
    return false;
}

bool TTntNameDic::eventFilter(QObject* watched, QEvent* event) {
    if (watched == sgNameList->viewport()) return GridMouse(event);
    if (watched == rbLineage || watched == rbFirst) return RadioMouse(static_cast<QRadioButton*>(watched), event);
    return false;
}

void TTntNameDic::closeEvent(QCloseEvent* event) {
    tmrActive->stop();
    // Cleared here and not only in the destructor, because deletion on close is deferred.
    // NameDicConvertNeed relies on this when it closes one pop-up and creates the next in the same
    // call.
    if (TntNameDic == this) TntNameDic = nullptr;
    event->accept();
}

// Only a shown pop-up watches the activation: one made and filled but not shown stays.
void TTntNameDic::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    tmrActive->start();
}

void TTntNameDic::hideEvent(QHideEvent* event) {
    tmrActive->stop();
    QWidget::hideEvent(event);
}

// Polled every 100 ms while shown. The pop-up never becomes the active window, so its owner's form
// has to be the active one; switching to another window or application closes the pop-up.
void TTntNameDic::CheckActive() {
    const QWidget* form = parentWidget() ? parentWidget()->window() : nullptr;
    if (QGuiApplication::applicationState() != Qt::ApplicationActive || QApplication::activeWindow() != form) close();
}

void TTntNameDic::PlaceUnder(const QWidget* field) {
    adjustSize();
    QPoint at = field->mapToGlobal(QPoint(0, field->height()));
    if (const QScreen* screen = field->screen()) {
        const QRect area = screen->availableGeometry();
        // QRect::bottom() is the last pixel inside, hence the + 1. With a screen area of 0 to
        // 1079, a field from 980 to 1000 and a height of 250, the lower edge would be at 1250, so
        // the pop-up goes above the field, to 730.
        if (at.y() + height() > area.bottom() + 1) at.setY(field->mapToGlobal(QPoint(0, 0)).y() - height());
        // The inner max keeps the upper bound from falling below the lower one when the pop-up is
        // wider than the screen area, which std::clamp does not allow.
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() + 1 - width())));
        at.setY(std::max(at.y(), area.top()));
    }
    move(at);
}

// --- the openers' part ---

namespace {

// Adds the slash only where it is needed: "/opt/app" and "/opt/app/" both give "/opt/app/Dic/",
// and an empty folder gives the relative "Dic/".
std::string DicFolder(std::string exe) {
    if (!exe.empty() && exe.back() != '/') exe += '/';
    return exe + "Dic/";
}

void InsertPicked(TTntNameDic* dic) {
    auto* field = dynamic_cast<TTntNMDEdit*>(dic->Field.data());
    // Field is a QPointer, so a field deleted before the queued signal arrives reads as null and
    // the pick is dropped.
    if (!field) return;
    field->InsertDicName(FromCp932(dic->SelectedName), FromCp932(dic->Reading), dic->Kind() == 1 ? nkFirst : nkLineage);
}

}  // namespace

void NameDicConvertNeed(TTntNMDEdit* field, TNameDicKind kind, bool show, const std::string& value) {
    if (!show) {
        if (TntNameDic) TntNameDic->close();
        return;
    }
    QWidget* owner = field->window();
    // The pop-up is tied to the form that owns it, so a field on another form needs a new one.
    if (TntNameDic && TntNameDic->parentWidget() != owner) TntNameDic->close();
    if (!TntNameDic) {
        auto* dic = new TTntNameDic(owner);
        TntNameDic = dic;
        dic->CheckedColor = CheckedCaptionColour(*dic);
        dic->SetPaths(G().gExePath, DicFolder(G().gExePath));
        dic->Setup();
        QObject::connect(dic, &TTntNameDic::NameDicSelect, dic, [dic] { InsertPicked(dic); });
    }
    TTntNameDic* dic = TntNameDic;
    const int count = dic->CountNames(value, kind);
    if (count <= 0) {
        dic->close();
        return;
    }
    const bool placed = dic->isVisible();
    if (!placed) {
        dic->sgNameList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        // Has to come before ShowNames, which lists by the pop-up's own kind.
        dic->SetKind(kind == nkFirst ? 1 : 0);
        dic->Field = field;
    }
    dic->Reading = value;
    dic->ShowNames(count);
    if (TntNameDic != dic) return;  // the library failed and the pop-up closed
    // Placed after the list is filled, because its size depends on the columns, and before show()
    // so that it appears in its final position. On later requests it stays where it is.
    if (!placed) dic->PlaceUnder(field);
    dic->show();
}

// With no pop-up the answer is false and the field handles the key itself.
bool NameDicKeyDown(std::uint32_t key) { return TntNameDic && TntNameDic->HandleKey(key); }

void ConnectNameDic(TTntNMDEdit* field) {
    field->OnConvertNeed() = [](QObject* sender, TNameDicKind kind, bool show, const std::string& value) {
        if (auto* f = dynamic_cast<TTntNMDEdit*>(sender)) NameDicConvertNeed(f, kind, show, value);
    };
    field->OnConvertKeyDown() = [](QObject*, std::uint32_t& key, bool& result) { result = NameDicKeyDown(key); };
}

}  // namespace qv
