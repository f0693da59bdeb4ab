#include "app/books/WordSearchTexts.h"

#include <algorithm>
#include <limits>

#include "app/books/AdrsListDefs.h"
#include "platform/AppInfo.h"
#include "app/shared/AppSubMsgBox.h"
#include "app/shared/FieldCipher.h"
#include "platform/MessageBoxService.h"
#include "app/books/NarrowDown.h"
#include "platform/QtText.h"
#include "app/books/RecordAccess.h"
#include "app/settings/Settings.h"
#include "platform/text/SjisLiteral.h"
#include "platform/WaitCursor.h"

namespace qv {

bool FindWord(IWordSearchList& list, const std::u16string& word, int& wordSearchStart, QWidget* owner) {
    const int count = list.RowCount();
    if (count <= 0 || word.empty()) return false;

    WaitCursor wait;

    int start = wordSearchStart;
    if (start == -1) start = std::max(list.FocusedRow(), 0);
    // The row after a hit on the last row is the row count: the search wraps to the first row.
    if (start < 0 || start >= count) start = 0;
    for (int visited = 0; visited < count; ++visited) {
        const int row = (start + visited) % count;
        const std::optional<bool> found = list.RowContains(row, word);
        if (!found) {
            ShowMsgBoxPos(owner, text::Sjis("アドレス帳が読み出せませんでした  "), kProductTitle, MB_OK | MB_ICONERROR);
            return false;
        }
        if (*found) {
            list.SelectRow(row);
            wordSearchStart = row + 1;
            return true;
        }
    }
    return false;
}

std::optional<bool> IWordSearchList::RowContains(int row, std::u16string_view word) {
    const auto cells = ShownCells(row);
    if (!cells) return std::nullopt;
    for (const auto& cell : *cells)
        if (cell.find(word) != std::u16string::npos) return true;
    return false;
}

std::vector<int> WordSearchColumns(const TAdrsListSettings& settings, const std::vector<int>& shown) {
    std::vector<int> ids;
    for (int slot : shown) {
        const int id = settings.Columns[static_cast<std::size_t>(slot)].Id;
        if (id != kColSymbol) ids.push_back(id);
    }
    return ids;
}

bool ReadListAhead(TBookCopy& copy, TWordSearchTexts& texts, table::Table& adrs, const std::vector<int>& columnIds,
                   std::size_t rows) {
    return copy.ReadRows(rows) && texts.ReadAhead(adrs, columnIds, rows) && copy.ReadAhead(EveryNarrowDownNeed(), rows);
}

bool IsMyNumberColumn(int id) { return id == 13 || (id >= 29 && id <= 33); }

namespace {

bool NumbersMasked() { return !G().gAdminPassword.empty() && !G().gAdminMode; }

}  // namespace

TWordSearchTexts::Basis TWordSearchTexts::BasisOf(const table::Table& adrs, const std::vector<int>& columnIds) {
    Basis basis;
    basis.File = adrs.FileName();
    basis.Stamp = adrs.Stamp();
    basis.Columns = columnIds;
    basis.GroupNames = G().gGroupNames;
    basis.Masked = NumbersMasked();
    basis.ProtectKey = ProtectKey();
    return basis;
}

void TWordSearchTexts::Clear() {
    basis_.reset();
    rowNumber_ = false;
    recNo_.clear();
    start_.clear();
    text_.clear();
    reading_.reset();
}

TWordSearchTexts::Reading TWordSearchTexts::StartReading(table::Table& adrs, const std::vector<int>& columnIds,
                                                         Basis basis) {
    Reading r;
    r.basis = std::move(basis);
    r.fields = CellFieldsOf(adrs);
    // The columns that come from the entry, and the fields they read in one bulk read.
    for (int id : columnIds) {
        if (id == kColSymbol) continue;
        if (id == kColRowNumber) {
            r.rowNumber = true;
            continue;
        }
        r.columns.push_back(id);
    }
    r.read = {adrs.FieldNo("RecNo")};
    r.columnOf.assign(adrs.Definition().fields.size(), -1);
    for (int id : r.columns)
        for (int field : CellSourceFields(r.fields, id))
            if (r.columnOf[static_cast<std::size_t>(field)] < 0) {
                r.columnOf[static_cast<std::size_t>(field)] = static_cast<int>(r.read.size());
                r.read.push_back(field);
            }
    r.total = static_cast<std::size_t>(std::max(adrs.RecordCount(), 0));
    r.next = std::numeric_limits<std::int64_t>::min();
    r.recNos.reserve(r.total);
    r.starts.reserve(r.total + 1);
    return r;
}

TWordSearchTexts::Part TWordSearchTexts::ContinueReading(table::Table& adrs, Reading& r, std::size_t maxRows,
                                                         const std::function<bool(std::size_t, std::size_t)>& step) {
    constexpr std::size_t kSampleRows = 1024;
    std::size_t read = 0;
    bool more = false, stopped = false;
    adrs.ReadColumnsFrom(r.read, r.next, [&](const table::Table::ColumnRow& row) {
        if (read == maxRows) {
            more = true;
            return false;
        }
        const std::int32_t recNo = row.Integer(0);
        r.recNos.push_back(recNo);
        r.starts.push_back(r.text.size());
        for (int id : r.columns) {
            // A number that cannot be deciphered leaves its cell and the ones after it empty.
            const auto cell = CellText(row, r.columnOf, r.fields, id, 0);
            if (!cell) break;
            // The list shows a masked number as asterisks; the search must not find the number
            // behind them, nor the asterisks.
            if (r.basis.Masked && IsMyNumberColumn(id)) continue;
            r.text += *cell;
            r.text += u'\0';
        }
        ++read;
        r.next = std::int64_t{recNo} + 1;
        // The room for the texts is guessed from the first rows, so that they are not copied to
        // a larger block again and again while they come in.
        if (r.recNos.size() == kSampleRows && r.total > kSampleRows)
            r.text.reserve(r.text.size() / kSampleRows * r.total * 5 / 4 + 64);
        if (step && r.recNos.size() % 1024 == 0 && !step(r.recNos.size(), r.total)) stopped = true;
        return !stopped;
    });
    return stopped ? Part::Stopped : more ? Part::More : Part::Done;
}

void TWordSearchTexts::KeepReading(Reading&& r) {
    r.starts.push_back(r.text.size());
    recNo_ = std::move(r.recNos);
    start_ = std::move(r.starts);
    text_ = std::move(r.text);
    rowNumber_ = r.rowNumber;
    // The texts belong to the table as it was before the reading; a change meanwhile shows in the
    // stamp next time.
    basis_ = std::move(r.basis);
}

TWordSearchTexts::Reading& TWordSearchTexts::ReadingFor(table::Table& adrs, const std::vector<int>& columnIds,
                                                        Basis basis) {
    if (reading_ && reading_->basis == basis) return *reading_;
    Clear();
    reading_ = StartReading(adrs, columnIds, std::move(basis));
    return *reading_;
}

bool TWordSearchTexts::ReadOn(table::Table& adrs, const std::vector<int>& columnIds, Basis basis, std::size_t maxRows,
                              const std::function<bool(std::size_t, std::size_t)>& step) {
    try {
        Reading& reading = ReadingFor(adrs, columnIds, std::move(basis));
        if (ContinueReading(adrs, reading, maxRows, step) != Part::Done) return false;
    } catch (...) {
        Clear();
        throw;
    }
    Reading done = std::move(*reading_);
    reading_.reset();
    KeepReading(std::move(done));
    return true;
}

void TWordSearchTexts::Prepare(table::Table& adrs, const std::vector<int>& columnIds,
                               const std::function<bool(std::size_t, std::size_t)>& step) {
    Basis basis = BasisOf(adrs, columnIds);
    if (basis_ && *basis_ == basis && basis.Stamp) return;
    if (!basis.Stamp) Clear();  // without a stamp no part read before can be trusted
    ReadOn(adrs, columnIds, std::move(basis), std::numeric_limits<std::size_t>::max(), step);
}

bool TWordSearchTexts::ReadAhead(table::Table& adrs, const std::vector<int>& columnIds, std::size_t rows) {
    Basis basis = BasisOf(adrs, columnIds);
    if (!basis.Stamp) {
        Clear();
        return true;  // nothing to read
    }
    if (basis_ && *basis_ == basis) return true;
    return ReadOn(adrs, columnIds, std::move(basis), std::max<std::size_t>(rows, 1), {});
}

std::optional<bool> TWordSearchTexts::Contains(std::int32_t recNo, int rowIndex, std::u16string_view word) const {
    std::size_t row;
    // RecNos are numbered from 1 and seldom have gaps: most entries sit at recNo - 1.
    if (recNo >= 1 && static_cast<std::size_t>(recNo) <= recNo_.size() && recNo_[static_cast<std::size_t>(recNo) - 1] == recNo) {
        row = static_cast<std::size_t>(recNo) - 1;
    } else {
        const auto it = std::lower_bound(recNo_.begin(), recNo_.end(), recNo);
        if (it == recNo_.end() || *it != recNo) return std::nullopt;
        row = static_cast<std::size_t>(it - recNo_.begin());
    }
    if (rowNumber_) {
        const std::string number = std::to_string(rowIndex + 1);
        if (std::u16string(number.begin(), number.end()).find(word) != std::u16string::npos) return true;
    }
    // Every cell ends in a NUL that no word holds, so a hit never runs from one cell into the next.
    const std::u16string_view texts(text_.data() + start_[row], start_[row + 1] - start_[row]);
    if (word.find(u'\0') != std::u16string_view::npos) return false;
    return texts.find(word) != std::u16string_view::npos;
}

}  // namespace qv
