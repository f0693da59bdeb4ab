/*
 * Copies chosen rows between two address tables inside one destination transaction. The
 * constructor resolves field numbers by name; Run then finds each source row by record number, and
 * CopyCurrentRow decides whether to skip, overwrite or append it before CopyFields writes the
 * values. The destination's current index and row are shared state: the duplicate checks move
 * them, and an overwrite edits the row the last lookup found.
 */
#include "app/bookdata/AdrsCopyEngine.h"

#include "platform/table/Table.h"
#include "platform/table/TableError.h"

namespace qv {

using table::FieldType;
using table::TableError;
using table::TableErrorCode;

namespace {

// Failures that belong to the one row being written (a value the destination cannot store); any
// other failure is the destination's and ends the copy.
bool IsRowFault(TableErrorCode code) {
    switch (code) {
        case TableErrorCode::InvalidText:
        case TableErrorCode::TypeMismatch:
        case TableErrorCode::RequiredField:
        case TableErrorCode::KeyViolation:
            return true;
        default:
            return false;
    }
}

}  // namespace

// Takes the moment apart and rebuilds it with zero milliseconds: 10:15:30.250 becomes
// 10:15:30.000.
TDateTime WithoutMilliseconds(TDateTime value) {
    int y, mo, d, h, mi, s, ms;
    DecodeDateTime(value, y, mo, d, h, mi, s, ms);
    return EncodeDateTime(y, mo, d, h, mi, s, 0);
}

TAdrsCopier::TAdrsCopier(table::Table& source, table::Table& dest, TAdrsCopyRules rules,
                         std::function<TDateTime()> now, int maxRows)
    : src_(source), dst_(dest), rules_(rules), now_(std::move(now)), maxRows_(maxRows) {
    const table::TableDef& def = src_.Definition();
    for (const table::FieldDef& f : def.fields) {
        // Record numbers are not carried over: the destination numbers an appended row itself, and
        // an overwritten row keeps its own.
        if (f.type == FieldType::AutoInc) continue;
        fields_.push_back({src_.FieldNo(f.name), dst_.FieldNo(f.name), static_cast<int>(f.type)});
    }
    dstAdd_ = dst_.FieldNo("AddDateTime");
    dstUpd_ = dst_.FieldNo("UpdDateTime");
    srcCustom_ = src_.FieldNo("CustomCode");
    dstCustom_ = dst_.FieldNo("CustomCode");
    for (std::size_t k = 0; k < kCopyNumberFields.size(); ++k) {
        srcNumber_[k] = src_.FieldNo(kCopyNumberFields[k]);
        dstNumber_[k] = dst_.FieldNo(kCopyNumberFields[k]);
    }
}

CopyOutcome TAdrsCopier::Run(const std::vector<std::int32_t>& recNos, const std::function<bool(int)>& progress,
                             TAdrsCopySummary& summary, std::string* error) {
    summary = {};
    try {
        // Counted once; CopyCurrentRow keeps the number current from here on. A failure in this
        // block leaves no rows to undo.
        destCount_ = dst_.RecordCount();
        dst_.StartTransaction();
    } catch (const TableError& e) {
        if (error) *error = e.what();
        return CopyOutcome::Failed;
    }
    int done = 0;
    try {
        // Set once for the whole run, since the row copying changes only the destination's index.
        src_.SetIndexName("");
        for (std::int32_t recNo : recNos) {
            if (!src_.FindKey({recNo})) continue;
            const CopyRowResult r = CopyCurrentRow();
            // The row that meets the limit enters no counter, and the break leads to the commit
            // below.
            if (r == CopyRowResult::LimitReached) {
                summary.limitReached = true;
                break;
            }
            if (r == CopyRowResult::Appended) ++summary.appended;
            else if (r == CopyRowResult::Overwritten) ++summary.overwritten;
            else ++summary.unprocessed;
            // Skipped rows count here too: after one append and two refusals, progress receives 3.
            ++done;
            if (progress && !progress(done)) {
                dst_.Rollback();
                summary = {};
                return CopyOutcome::Cancelled;
            }
        }
        dst_.Commit();
        return CopyOutcome::Done;
    } catch (const TableError& e) {
        if (error) *error = e.what();
    } catch (const std::exception& e) {
        if (error) *error = e.what();
    }
    try {
        // A row still being edited or appended is dropped first, then the transaction. The error
        // text was saved above, so a second failure here does not replace it.
        if (dst_.GetState() != table::Table::State::Browse) dst_.Cancel();
        if (dst_.InTransaction()) dst_.Rollback();
    } catch (const std::exception&) {
        // The file is beyond use; closing the table drops what is left of the transaction.
    }
    summary = {};
    return CopyOutcome::Failed;
}

// Leaves the destination on another index and row, so CopyCurrentRow must choose its index again
// afterwards. Empty source numbers are ignored; otherwise two rows that both lack a fax would
// count as the same.
bool TAdrsCopier::IsSameNumberInDest() {
    std::array<std::string, 4> values;
    for (std::size_t k = 0; k < values.size(); ++k)
        if (rules_.numberKinds[k]) values[k] = src_.GetString(srcNumber_[k]);

    // Each number is looked up on its own index, so one hit in any row is enough.
    if (rules_.anyKindMatches) {
        for (std::size_t k = 0; k < values.size(); ++k) {
            if (!rules_.numberKinds[k] || values[k].empty()) continue;
            dst_.SetIndexName(kCopyNumberFields[k]);
            if (dst_.FindKey({values[k]})) return true;
        }
        return false;
    }

    // Every checked kind that the source fills must match one destination row; the walk goes
    // along the index of the first such kind.
    std::size_t keyKind = values.size();
    // With Tel and Portable1 checked but Tel empty in the source, keyKind becomes 2 and the walk
    // uses the Portable1 index.
    for (std::size_t k = 0; k < values.size(); ++k)
        if (rules_.numberKinds[k] && !values[k].empty()) {
            keyKind = k;
            break;
        }
    // No checked number is filled, so there is nothing to compare and the row is not a duplicate.
    if (keyKind == values.size()) return false;
    dst_.SetIndexName(kCopyNumberFields[keyKind]);
    if (!dst_.FindKey({values[keyKind]})) return false;
    // Rows with equal keys are neighbours in the index, so the walk can stop at the first
    // different number.
    for (; !dst_.Eof() && dst_.GetString(dstNumber_[keyKind]) == values[keyKind]; dst_.Next()) {
        bool all = true;
        // Kinds before keyKind are unchecked or empty, and keyKind itself was compared by the loop
        // condition.
        for (std::size_t k = keyKind + 1; k < values.size() && all; ++k)
            if (rules_.numberKinds[k] && !values[k].empty()) all = dst_.GetString(dstNumber_[k]) == values[k];
        if (all) return true;
    }
    return false;
}

CopyRowResult TAdrsCopier::CopyCurrentRow() {
    // With maxRows_ at 100 and 98 rows present, two appends succeed and the next row reaches the
    // limit.
    if (destCount_ >= maxRows_) return CopyRowResult::LimitReached;
    if (rules_.skipSameNumber && rules_.AnyNumberKind() && IsSameNumberInDest()) return CopyRowResult::NotProcessed;

    bool overwrite = false;
    const std::string custom = src_.GetString(srcCustom_);
    if (!custom.empty()) {
        dst_.SetIndexName("CustomCode");
        if (dst_.FindKey({custom})) {
            if (!rules_.overwriteSameCustomer) return CopyRowResult::NotProcessed;
            overwrite = true;
        }
    }

    // Edit works on the row FindKey has just found, so nothing may move the destination between
    // the two.
    if (overwrite) dst_.Edit();
    else dst_.Append();
    try {
        // The clock is read once, so both time stamps of a row come from the same moment.
        CopyFields(now_());
        dst_.Post();
    } catch (const TableError& e) {
        // Other failures leave the row open and go up to Run, which cancels it and rolls
        // everything back.
        if (!IsRowFault(e.Code())) throw;
        dst_.Cancel();
        return CopyRowResult::NotProcessed;
    }
    if (overwrite) return CopyRowResult::Overwritten;
    // Only a posted new row makes the table grow; an overwrite does not.
    ++destCount_;
    return CopyRowResult::Appended;
}

void TAdrsCopier::CopyFields(TDateTime now) {
    for (const FieldPair& f : fields_) {
        switch (static_cast<FieldType>(f.type)) {
            case FieldType::Text:
            case FieldType::Memo:
                dst_.SetString(f.dst, src_.GetString(f.src));
                break;
            case FieldType::Integer:
            case FieldType::AutoInc:
                dst_.SetInteger(f.dst, src_.GetInteger(f.src));
                break;
            case FieldType::Boolean:
                dst_.SetBoolean(f.dst, src_.GetBoolean(f.src));
                break;
            case FieldType::Float:
                dst_.SetFloat(f.dst, src_.GetFloat(f.src));
                break;
            case FieldType::DateTime:
                // An unset time is passed on as null rather than read as a date.
                if (src_.IsNull(f.src)) dst_.SetNull(f.dst);
                else dst_.SetDateTime(f.dst, src_.GetDateTime(f.src));
                break;
        }
    }
    // Runs after the loop so that the stamps replace the copied times. Without sameAddDateTime
    // both times are new, even if sameUpdDateTime is set; with it, only the update time can
    // change.
    if (!rules_.sameAddDateTime) {
        dst_.SetDateTime(dstAdd_, WithoutMilliseconds(now));
        dst_.SetDateTime(dstUpd_, now);
    } else if (!rules_.sameUpdDateTime) {
        dst_.SetDateTime(dstUpd_, now);
    }
}

}  // namespace qv
