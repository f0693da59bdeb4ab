#include "app/books/BookCopy.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace qv {

namespace {

// A RecNo and a group in one number that orders as the RecNo does: the RecNo, its sign bit turned
// so that the signed order becomes the unsigned one, in the upper half.
std::uint64_t PackEntry(std::int32_t recNo, std::int32_t group) {
    return std::uint64_t{static_cast<std::uint32_t>(recNo) ^ 0x80000000u} << 32 | static_cast<std::uint32_t>(group);
}

void UnpackEntry(std::uint64_t entry, std::int32_t& recNo, std::int32_t& group) {
    recNo = static_cast<std::int32_t>(static_cast<std::uint32_t>(entry >> 32) ^ 0x80000000u);
    group = static_cast<std::int32_t>(static_cast<std::uint32_t>(entry));
}

// The entries of a book put in RecNo order as they come in any other. RecNos are numbered from 1 and
// seldom have gaps, so each entry goes into the slot of its RecNo, and the slots read out in turn
// are in order. A RecNo beyond twice the entries so far (a book whose first entries were deleted,
// a damaged one), below 1, or met twice is kept aside, and merged in sorted.
class RecNoSlots {
public:
    void Put(std::int32_t recNo, std::int32_t group) {
        ++count_;
        if (recNo >= 1 && static_cast<std::size_t>(recNo) <= Limit()) {
            const auto at = static_cast<std::size_t>(recNo);
            if (at >= taken_.size()) Grow(at);
            if (!taken_[at]) {
                taken_[at] = 1;
                group_[at] = group;
                return;
            }
        }
        aside_.push_back(PackEntry(recNo, group));
    }

    void TakeOut(TBlockVector<std::int32_t>& recNos, TBlockVector<std::int32_t>& groups) {
        std::sort(aside_.begin(), aside_.end());
        recNos.reserve(count_);
        groups.reserve(count_);
        auto putAside = [&](std::uint64_t entry) {
            std::int32_t recNo = 0, group = 0;
            UnpackEntry(entry, recNo, group);
            recNos.push_back(recNo);
            groups.push_back(group);
        };
        auto next = aside_.begin();
        for (std::size_t at = 1; at < taken_.size(); ++at) {
            if (!taken_[at]) continue;
            const auto recNo = static_cast<std::int32_t>(at);
            for (; next != aside_.end() && *next < PackEntry(recNo, 0); ++next) putAside(*next);
            recNos.push_back(recNo);
            groups.push_back(group_[at]);
        }
        std::for_each(next, aside_.end(), putAside);
    }

private:
    std::size_t Limit() const { return 2 * count_ + kFirstSlots; }

    void Grow(std::size_t at) {
        const std::size_t size = std::min(std::max({at + 1, 2 * taken_.size(), kFirstSlots}), Limit() + 1);
        taken_.resize(size);
        group_.resize(size);
    }

    static constexpr std::size_t kFirstSlots = std::size_t{1} << 16;
    std::size_t count_ = 0;
    TBlockVector<std::uint8_t> taken_;
    TBlockVector<std::int32_t> group_;
    std::vector<std::uint64_t> aside_;
};

}  // namespace

std::optional<TBookStamp> TBookCopy::StampOf(const table::Table& adrs) { return adrs.Stamp(); }

bool TBookCopy::IsCurrent(const table::Table& adrs) const {
    return table_ == &adrs && stamp_ && StampOf(adrs) == stamp_;
}

void TBookCopy::ClearData() {
    recNo_.clear();
    group_.clear();
    telDiv_.clear();
    privCorp_.clear();
    passes_.clear();
    places_.fill(TextPlace{});
    for (auto& o : orders_) o.reset();
    loaded_ = TFieldNeeds{};
    ahead_.reset();
    stamp_.reset();
}

void TBookCopy::Clear() {
    ClearData();
    table_ = nullptr;
    rowsFrom_.reset();
}

void TBookCopy::Load(table::Table& adrs) {
    // The rows are read once a table: a load again after a change of the same table goes on
    // where the reading stands.
    const std::optional<std::int64_t> rowsFrom = table_ == &adrs ? rowsFrom_ : std::numeric_limits<std::int64_t>::min();
    Clear();
    table_ = &adrs;
    rowsFrom_ = rowsFrom;
    try {
        LoadBase();
        if (!adrs.IndexName().empty()) adrs.SetIndexName("");
    } catch (...) {
        Clear();
        throw;
    }
}

void TBookCopy::LoadBase() {
    ClearData();
    table::Table& t = *table_;
    stamp_ = StampOf(t);
    // Every entry's RecNo and group, which the engine takes from the group index, a few hundred
    // pages (the rows themselves are the whole file, and reading them all would make the open
    // several times slower), in its own order: the slots put them in RecNo order.
    RecNoSlots byRecNo;
    t.ReadIntegers({t.FieldNo("RecNo"), t.FieldNo("Group")}, [&](const std::int32_t* entry) { byRecNo.Put(entry[0], entry[1]); });
    byRecNo.TakeOut(recNo_, group_);
}

bool TBookCopy::ReadRows(std::size_t rows) {
    if (!table_ || !rowsFrom_) return true;
    table::Table& t = *table_;
    std::size_t read = 0;
    std::int64_t next = *rowsFrom_;
    bool more = false;
    t.ReadColumnsFrom({t.FieldNo("RecNo"), t.FieldNo("Group")}, next, [&](const table::Table::ColumnRow& row) {
        if (read == rows) {
            more = true;
            return false;
        }
        (void)row.Integer(1);  // the row's record itself, not only its key
        next = std::int64_t{row.Integer(0)} + 1;
        ++read;
        return true;
    });
    if (more) rowsFrom_ = next;
    else rowsFrom_.reset();
    return !more;
}

void TBookCopy::Revalidate() {
    if (table_ && StampOf(*table_) != stamp_) LoadBase();
}

std::int64_t TBookCopy::RowOf(std::int32_t recNo) const {
    // RecNos are numbered from 1 and seldom have gaps: most rows sit at recNo - 1.
    if (recNo >= 1 && static_cast<std::size_t>(recNo) <= recNo_.size() && recNo_[static_cast<std::size_t>(recNo) - 1] == recNo)
        return recNo - 1;
    const auto it = std::lower_bound(recNo_.begin(), recNo_.end(), recNo);
    return it != recNo_.end() && *it == recNo ? it - recNo_.begin() : -1;
}

TFieldNeeds TBookCopy::MissingOf(const TFieldNeeds& needs) const {
    TFieldNeeds missing;
    missing.Texts = needs.Texts & ~loaded_.Texts;
    missing.TelDiv = needs.TelDiv && !loaded_.TelDiv;
    missing.PrivCorp = needs.PrivCorp && !loaded_.PrivCorp;
    return missing;
}

TBookCopy::Read TBookCopy::ReadMissing(const TFieldNeeds& needs) {
    if (!table_) return Read::Done;
    TFieldNeeds missing = MissingOf(needs);
    if (!missing.Any()) return Read::Done;
    // A reading ahead that holds some of them goes on from where it stands: what it read is not
    // read again.
    if (ahead_ && ahead_->fields.Overlaps(missing)) {
        FieldReading reading = std::move(*ahead_);
        ahead_.reset();
        if (ContinueReading(reading, std::numeric_limits<std::size_t>::max()) == Read::Changed) return Read::Changed;
        KeepReading(std::move(reading));
        missing = MissingOf(needs);
        if (!missing.Any()) return Read::Done;
    }
    FieldReading reading = StartReading(missing);
    if (ContinueReading(reading, std::numeric_limits<std::size_t>::max()) == Read::Changed) return Read::Changed;
    KeepReading(std::move(reading));
    return Read::Done;
}

bool TBookCopy::ReadAhead(const TFieldNeeds& needs, std::size_t rows) {
    if (!table_) return true;
    Revalidate();  // a change since the last part: the reading starts again on the new rows
    if (!ahead_) {
        const TFieldNeeds missing = MissingOf(needs);
        if (!missing.Any()) return true;
        ahead_ = StartReading(missing);
    }
    if (ContinueReading(*ahead_, std::max<std::size_t>(rows, 1)) == Read::Changed) {
        LoadBase();
        return false;
    }
    if (ahead_->row < Size()) return false;
    FieldReading reading = std::move(*ahead_);
    ahead_.reset();
    KeepReading(std::move(reading));
    return !MissingOf(needs).Any();
}

void TBookCopy::Require(const TFieldNeeds& needs) {
    if (!table_) return;
    // A table that changes under the reading is read again from the start, once.
    for (int attempt = 0; attempt < 2; ++attempt) {
        Revalidate();
        if (ReadMissing(needs) == Read::Done) return;
        LoadBase();
    }
    throw std::runtime_error("the address table changed while it was read");
}

const TBlockVector<std::uint32_t>& TBookCopy::Prepare(int sortType, const TFieldNeeds& needs) {
    if (sortType < 0 || sortType >= kAdrsListSortCount) sortType = 0;
    auto& cached = orders_[static_cast<std::size_t>(sortType)];
    for (int attempt = 0; attempt < 2; ++attempt) {
        Revalidate();
        const auto stamp = stamp_;
        if (!cached) {
            TBlockVector<std::uint32_t> order;
            if (LoadOrder(sortType, order) == Read::Done) cached = std::move(order);
        }
        if (cached && ReadMissing(needs) == Read::Done && (!table_ || StampOf(*table_) == stamp)) return *cached;
        if (table_) LoadBase();
    }
    throw std::runtime_error("the address table changed while it was read");
}

void TBookCopy::TextPass::Append(std::string_view text) {
    if (text.size() < 255) {
        bytes += static_cast<char>(text.size());
    } else {
        bytes += static_cast<char>(255);
        for (int i = 0; i < 4; ++i) bytes += static_cast<char>((text.size() >> (8 * i)) & 0xFF);
    }
    bytes += text;
}

// Every field the condition lacks in one reading of the table, in RecNo order: a reading per
// field would walk the rows' pages once for each.
TBookCopy::FieldReading TBookCopy::StartReading(const TFieldNeeds& fields) const {
    const table::Table& t = *table_;
    if (passes_.size() >= kNotRead) throw std::length_error("too many readings of the address table");
    FieldReading r;
    r.fields = fields;
    r.columns = {t.FieldNo("RecNo")};
    r.telDivColumn = r.columns.size();
    if (fields.TelDiv) r.columns.push_back(t.FieldNo("TelDiv"));
    r.privCorpColumn = r.columns.size();
    if (fields.PrivCorp) r.columns.push_back(t.FieldNo("PrivCorp"));
    r.firstText = r.columns.size();
    for (std::size_t i = 0; i < kEntryTextCount; ++i)
        if (fields.Texts.test(i)) {
            r.texts.push_back(i);
            r.columns.push_back(t.FieldNo(kEntryTextFieldNames[i]));
        }
    const std::size_t n = Size();
    if (fields.TelDiv) r.telDiv.reserve(n);
    if (fields.PrivCorp) r.privCorp.reserve(n);
    if (!r.texts.empty()) r.pass.starts.reserve(n);
    return r;
}

TBookCopy::Read TBookCopy::ContinueReading(FieldReading& reading, std::size_t maxRows) {
    table::Table& t = *table_;
    const std::size_t n = Size();
    // The texts' room is guessed from the first rows, so that they are not copied to a larger
    // block again and again while they come in.
    constexpr std::size_t kSampleRows = 1024;
    std::size_t read = 0;
    bool same = true, more = false;
    const std::int64_t from = reading.row < n        ? std::int64_t{recNo_[reading.row]}
                              : recNo_.empty() ? std::numeric_limits<std::int64_t>::min()
                                               : std::int64_t{recNo_.back()} + 1;
    t.ReadColumnsFrom(reading.columns, from, [&](const table::Table::ColumnRow& r) {
        if (read == maxRows && reading.row < n) {
            more = true;
            return false;
        }
        if (reading.row >= n || r.Integer(0) != recNo_[reading.row]) {
            same = false;
            return false;
        }
        if (reading.fields.TelDiv) reading.telDiv.push_back(r.Integer(reading.telDivColumn));
        if (reading.fields.PrivCorp) reading.privCorp.push_back(r.Boolean(reading.privCorpColumn) ? 1 : 0);
        if (!reading.texts.empty()) {
            TextPass& pass = reading.pass;
            if (pass.bytes.size() > std::numeric_limits<std::uint32_t>::max())
                throw std::length_error("the address table's texts are too large to keep in memory");
            pass.starts.push_back(static_cast<std::uint32_t>(pass.bytes.size()));
            for (std::size_t k = 0; k < reading.texts.size(); ++k) pass.Append(r.Text(reading.firstText + k));
        }
        ++read;
        if (++reading.row == kSampleRows && n > kSampleRows)
            reading.pass.bytes.reserve(reading.pass.bytes.size() / kSampleRows * n * 5 / 4 + 64);
        return true;
    });
    if (!same || (!more && reading.row != n)) return Read::Changed;
    return Read::Done;
}

void TBookCopy::KeepReading(FieldReading&& reading) {
    if (reading.fields.TelDiv) telDiv_ = std::move(reading.telDiv);
    if (reading.fields.PrivCorp) privCorp_ = std::move(reading.privCorp);
    if (!reading.texts.empty()) {
        for (std::size_t k = 0; k < reading.texts.size(); ++k)
            places_[reading.texts[k]] = TextPlace{static_cast<std::uint8_t>(passes_.size()), static_cast<std::uint8_t>(k)};
        passes_.push_back(std::move(reading.pass));
    }
    loaded_ |= reading.fields;
}

TBookCopy::Read TBookCopy::LoadOrder(int sortType, TBlockVector<std::uint32_t>& order) {
    order.clear();
    order.reserve(Size());
    const TAdrsListSortItem* item = AdrsListSortItem(sortType);
    if (!table_ || !item || item->IndexName.empty()) {
        // The primary index: the copy's own order.
        for (std::size_t i = 0; i < Size(); ++i) order.push_back(static_cast<std::uint32_t>(i));
        return Read::Done;
    }
    table::Table& t = *table_;
    bool same = true;
    t.ReadColumns({t.FieldNo("RecNo")}, item->IndexName, [&](const table::Table::ColumnRow& r) {
        const std::int64_t row = RowOf(r.Integer(0));
        if (row < 0) return same = false;
        order.push_back(static_cast<std::uint32_t>(row));
        return true;
    });
    return same && order.size() == Size() ? Read::Done : Read::Changed;
}

}  // namespace qv
