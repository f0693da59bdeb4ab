// The record range of the copy and the export, and the handling of its two edits (RecordRange.h).
#include "RecordRange.h"

#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

namespace qv {

namespace {

// Empty text fails, and so does a sign or a blank, so "-3" and " 7" are no bounds.
bool AllDigits(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A typed bound within [low, high]; nullopt for anything else. Six digits at most fit the edit.
std::optional<int> ParseBound(const std::string& text, int low, int high) {
    // Nine digits at most keep std::stoi from throwing: 999999999 still fits a 32-bit int.
    if (!AllDigits(text) || text.size() > 9) return std::nullopt;
    const int v = std::stoi(text);
    if (v < low || v > high) return std::nullopt;
    return v;
}

}  // namespace

// ----- The range ------------------------------------------------------------------------------------

void TCopyRange::SetLimits(int rowCount) {
    // No rows give 0..0, which RowsToCopy takes as nothing to copy; 50 rows give 1..50.
    low = rowCount > 0 ? 1 : 0;
    high = std::max(rowCount, 0);
    begin = low;
    end = high;
}

// Fits a stored range to the limits, which SetLimits must have set before. A bound outside them
// goes to its own end of the list, and a reversed pair keeps its end: with 50 rows, 60 and 20
// become 1..20, and so do 40 and 20.
void TCopyRange::Clamp(int storedBegin, int storedEnd) {
    begin = storedBegin <= 0 || storedBegin > high ? low : storedBegin;
    end = storedEnd <= 0 || storedEnd > high ? high : storedEnd;
    if (end < begin) begin = low;
}

// Refused text leaves the range as it was. A begin past the end takes the end along: 8 typed into
// 3..5 gives 8..8.
bool TCopyRange::SetBegin(const std::string& text) {
    const std::optional<int> v = ParseBound(text, low, high);
    if (!v) return false;
    begin = *v;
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
    // The limit stops a step that would pass it: 5 less 10 becomes 1.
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
            // The selection may have gaps, so the first and last selected rows only bound the scan
            // and each row between them is tested.
            const int first = rows.FirstSelected();
            const int last = rows.LastSelected();
            if (first < 0) break;
            for (int i = first; i <= last; ++i)
                if (rows.IsSelected(i)) out.push_back(i);
            break;
        }
        case 1:
            // The range counts from 1 and the rows from 0: 3..5 gives rows 2, 3 and 4. A begin of
            // 0 is the empty list.
            if (range.begin > 0)
                for (int i = range.begin - 1; i <= range.end - 1; ++i) out.push_back(i);
            break;
        default:
            for (int i = 0; i < rows.RowCount(); ++i) out.push_back(i);
            break;
    }
    return out;
}

int CopyCount(const IAdrsCopyRows& rows, int choice, const TCopyRange& range) {
    switch (choice) {
        case 0: return rows.SelCount();
        case 1: return range.Count();
        default: return rows.RowCount();
    }
}

// ----- Its edits ---------------------------------------------------------------------------------

void TRangeEdits::Show() const {
    begin->setText(QString::number(range.begin));
    end->setText(QString::number(range.end));
}

bool TRangeEdits::Take(QLineEdit* edit) const {
    const std::string text = (trimTyped ? edit->text().trimmed() : edit->text()).toStdString();
    const bool ok = edit == begin ? range.SetBegin(text) : range.SetEnd(text);
    // Shown whether taken or not: refused text gives way to the last good value, and the other
    // edit follows if its bound was moved. It comes before selectAll because setText drops the
    // selection.
    Show();
    if (ok) edit->selectAll();
    recount();
    return ok;
}

// With 7 typed over 3, a step up gives 8, not 4.
void TRangeEdits::Step(QLineEdit* edit, int delta) const {
    Take(edit);  // a value typed but not yet taken counts first
    if (edit == begin) range.StepBegin(delta);
    else range.StepEnd(delta);
    Show();
    recount();
}

bool TRangeEdits::StepKey(QLineEdit* edit, int key) const {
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
        // A click on a button leaves the focus in the edit.
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoRepeat(true);
        layout->addWidget(b);
    }
    return box;
}

}  // namespace qv
