// The record range of the copy and the export, and the handling of its two edits (RecordRange.h).
#include "app/shared/RecordRange.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "app/shared/FormNames.h"
#include "platform/InputMethod.h"

namespace qv {

namespace {

// Stricter than std::stoi, which would accept leading blanks, a sign, or digits followed by other
// text such as "12a".
bool AllDigits(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A typed bound within [low, high]; nullopt for anything else. Six digits at most fit the edit.
std::optional<int> ParseBound(const std::string& text, int low, int high) {
    // Nine digits keep std::stoi from throwing: 999999999 still fits a 32-bit int.
    if (!AllDigits(text) || text.size() > 9) return std::nullopt;
    const int v = std::stoi(text);
    if (v < low || v > high) return std::nullopt;
    return v;
}

}  // namespace

// ----- The range ------------------------------------------------------------------------------------

void TCopyRange::SetLimits(int rowCount) {
    // With no rows all four values become 0, and a begin of 0 is what Count and RowsToCopy take as
    // an empty range.
    low = rowCount > 0 ? 1 : 0;
    high = std::max(rowCount, 0);
    begin = low;
    end = high;
}

void TCopyRange::Clamp(int storedBegin, int storedEnd) {
    // Needs the limits from SetLimits first. A bound that is zero, negative or above high falls
    // back to its own limit: with 50 rows, stored bounds 20 and 80 give 20 to 50.
    begin = storedBegin <= 0 || storedBegin > high ? low : storedBegin;
    end = storedEnd <= 0 || storedEnd > high ? high : storedEnd;
    // Two bounds valid by themselves may still be reversed. The end is kept and the begin reset:
    // 30 and 10 of 50 rows give 1 to 10.
    if (end < begin) begin = low;
}

bool TCopyRange::SetBegin(const std::string& text) {
    const std::optional<int> v = ParseBound(text, low, high);
    if (!v) return false;
    begin = *v;
    // With 5 to 10 set, a typed begin of 20 gives 20 to 20, so begin stays at or below end.
    if (begin > end) end = begin;
    return true;
}

bool TCopyRange::SetEnd(const std::string& text) {
    const std::optional<int> v = ParseBound(text, low, high);
    if (!v) return false;
    end = *v;
    if (end < begin) begin = end;
    return true;
}

void TCopyRange::StepBegin(int delta) {
    // std::clamp requires low not above high, which SetLimits ensures. A step past a limit stops
    // there: 45 plus 10 of 50 rows gives 50.
    begin = std::clamp(begin + delta, low, high);
    if (begin > end) end = begin;
}

void TCopyRange::StepEnd(int delta) {
    end = std::clamp(end + delta, low, high);
    if (end < begin) begin = end;
}

std::vector<int> RowsToCopy(const IAdrsCopyRows& rows, int choice, const TCopyRange& range) {
    std::vector<int> out;
    switch (choice) {
        case 0: {
            const int first = rows.FirstSelected();
            const int last = rows.LastSelected();
            if (first < 0) break;
            // Rows between the first and the last selected need not be selected themselves, so
            // each is asked.
            for (int i = first; i <= last; ++i)
                if (rows.IsSelected(i)) out.push_back(i);
            break;
        }
        case 1:
            // Turns 1-based numbers into 0-based indexes: 3 to 5 gives 2, 3 and 4. The indexes are
            // not checked against rows, so the range's limits must have been set for the same
            // list.
            if (range.begin > 0)
                for (int i = range.begin - 1; i <= range.end - 1; ++i) out.push_back(i);
            break;
        default:
            for (int i = 0; i < rows.RowCount(); ++i) out.push_back(i);
            break;
    }
    return out;
}

// The cases must match those of RowsToCopy, or the count shown would differ from the rows handled;
// in both, a choice other than 0 and 1 means every row.
int CopyCount(const IAdrsCopyRows& rows, int choice, const TCopyRange& range) {
    switch (choice) {
        case 0: return rows.SelCount();
        case 1: return range.Count();
        default: return rows.RowCount();
    }
}

// ----- Its edits ---------------------------------------------------------------------------------

void TRangeEdits::Show() const {
    // setText does not emit editingFinished, so showing the bounds does not set off another Take
    // through that signal.
    begin->setText(QString::number(range.begin));
    end->setText(QString::number(range.end));
}

bool TRangeEdits::Take(QLineEdit* edit) const {
    const std::string text = (trimTyped ? edit->text().trimmed() : edit->text()).toStdString();
    const bool ok = edit == begin ? range.SetBegin(text) : range.SetEnd(text);
    // Both edits are rewritten, since taking one bound may have dragged the other; a refused text
    // gives way to the bound still in force. This comes before selectAll because setText drops the
    // selection.
    Show();
    if (ok) edit->selectAll();
    recount();
    return ok;
}

void TRangeEdits::Step(QLineEdit* edit, int delta) const {
    // With 12 typed over 5, a step of 1 gives 13, not 6. When the text is refused, the step starts
    // from the old bound. Take has already called recount, so it runs twice for one step.
    Take(edit);  // a value typed but not yet taken counts first
    if (edit == begin) range.StepBegin(delta);
    else range.StepEnd(delta);
    Show();
    recount();
}

bool TRangeEdits::StepKey(QLineEdit* edit, int key) const {
    // The up keys raise the number, although the row it names lies further down the list.
    static const std::array<std::pair<int, int>, 4> kSteps = {
        {{Qt::Key_Up, 1}, {Qt::Key_PageUp, 10}, {Qt::Key_Down, -1}, {Qt::Key_PageDown, -10}}};
    for (auto [k, delta] : kSteps)
        if (key == k) {
            Step(edit, delta);
            return true;
        }
    return false;
}

QWidget* MakeUpDown(const QString& name, QToolButton*& up, QToolButton*& down, QWidget* parent) {
    auto* box = new QWidget(parent);
    box->setObjectName(name);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    up = new QToolButton(box);
    up->setArrowType(Qt::UpArrow);
    down = new QToolButton(box);
    down->setArrowType(Qt::DownArrow);
    for (QToolButton* b : {up, down}) {
        b->setFixedSize(18, 12);
        // A click on an arrow leaves the focus in the edit and so does not fire its
        // editingFinished; Step takes the typed text itself for that reason.
        b->setFocusPolicy(Qt::NoFocus);
        // Holding the button down emits clicked repeatedly, so the bound keeps stepping.
        b->setAutoRepeat(true);
        layout->addWidget(b);
    }
    return box;
}

// The handlers' functions are copied into the connections, so h need not outlive the call. Its
// owner is the context object of each connection, which ends when the owner is destroyed. No
// choice is checked here and the edits and the count start empty, so the caller fills them in.
TRecordChoiceControls MakeRecordChoice(QGroupBox* box, const QString& countCaption, const TRecordChoiceHandlers& h) {
    using forms::U;
    TRecordChoiceControls c;
    auto* layout = new QGridLayout(box);
    c.rbList = new QRadioButton(U("一覧で選択したデータ"), box);
    c.rbRange = new QRadioButton(U("数値で範囲を指定"), box);
    c.rbAll = new QRadioButton(U("一覧に表示されているすべてのデータ"), box);
    c.group = new QButtonGroup(box);
    // The ids follow the order of the list below and must stay the choice numbers that RowsToCopy
    // and CopyCount switch on.
    int tag = 0;
    for (auto [button, name] : {std::pair{c.rbList, "rbList"}, {c.rbRange, "rbRange"}, {c.rbAll, "rbAll"}}) {
        button->setObjectName(QString::fromLatin1(name));
        c.group->addButton(button, tag++);
    }
    c.edtRangeBegin = new QLineEdit(box);
    c.edtRangeEnd = new QLineEdit(box);
    c.edtRangeBegin->setAccessibleName(U("範囲の始め（件目）"));
    c.edtRangeEnd->setAccessibleName(U("範囲の終わり（件目）"));
    QToolButton *beginUp, *beginDown, *endUp, *endDown;
    c.udRangeBegin = MakeUpDown(QStringLiteral("udRangeBegin"), beginUp, beginDown, box);
    c.udRangeEnd = MakeUpDown(QStringLiteral("udRangeEnd"), endUp, endDown, box);
    c.lblRangeBegin = new QLabel(U("件目 ～"), box);
    c.lblRangeBegin->setObjectName(QStringLiteral("lblRangeBegin"));
    c.lblRangeEnd = new QLabel(U("件目"), box);
    c.lblRangeEnd->setObjectName(QStringLiteral("lblRangeEnd"));
    // edit = edit, what = what: clang 14 refuses to capture a structured binding.
    for (auto [edit, name] : {std::pair{c.edtRangeBegin, "edtRangeBegin"}, {c.edtRangeEnd, "edtRangeEnd"}}) {
        edit->setObjectName(QString::fromLatin1(name));
        edit->setMaxLength(6);
        edit->setAlignment(Qt::AlignRight);
        // Room for seven digits, one more than the edit accepts, plus 12 pixels.
        edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("0000000")) + 12);
        SetNumberInput(*edit, 6);
        edit->installEventFilter(h.owner);
        // Emitted when Enter is pressed in the edit or it loses the focus.
        QObject::connect(edit, &QLineEdit::editingFinished, h.owner, [edited = h.edited, edit = edit] { edited(edit); });
    }
    const std::pair<QToolButton*, std::pair<QLineEdit*, int>> steps[] = {
        {beginUp, {c.edtRangeBegin, 1}}, {beginDown, {c.edtRangeBegin, -1}},
        {endUp, {c.edtRangeEnd, 1}},     {endDown, {c.edtRangeEnd, -1}},
    };
    // Each button carries its edit and its sign, so one step handler serves all four.
    for (const auto& [button, what] : steps)
        QObject::connect(button, &QToolButton::clicked, h.owner, [step = h.step, what = what] { step(what.first, what.second); });
    auto* rangeRow = new QHBoxLayout;
    rangeRow->addSpacing(20);
    for (QWidget* w : std::initializer_list<QWidget*>{c.edtRangeBegin, c.udRangeBegin, c.lblRangeBegin, c.edtRangeEnd,
                                                      c.udRangeEnd, c.lblRangeEnd})
        rangeRow->addWidget(w);
    rangeRow->addStretch();
    layout->addWidget(c.rbList, 0, 0);
    layout->addWidget(c.rbRange, 1, 0);
    layout->addLayout(rangeRow, 2, 0);
    layout->addWidget(c.rbAll, 3, 0);
    auto* countRow = new QHBoxLayout;
    countRow->addStretch();
    countRow->addWidget(new QLabel(countCaption, box));
    c.lblDataCount = new QLabel(box);
    c.lblDataCount->setObjectName(QStringLiteral("lblDataCount"));
    // Wide enough for six digits from the start, so the row does not shift as the count grows.
    c.lblDataCount->setMinimumWidth(c.lblDataCount->fontMetrics().horizontalAdvance(U("000000 件")));
    c.lblDataCount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    countRow->addWidget(c.lblDataCount);
    layout->addLayout(countRow, 4, 0);
    return c;
}

}  // namespace qv
