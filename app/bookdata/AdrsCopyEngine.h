// Copying entries of the open address book into another book, apart from its window: which rows
// count as already there (the same numbers, the same customer code), what a copied row carries,
// and how the whole copy lands.
//
// The copy runs in one transaction of the destination. A row the table refuses for one of its
// fields (a value it cannot store) is skipped and counted as not processed; any other failure of
// the destination (a read or write error, a full disk) undoes the whole copy, as does a cancel.
// Reaching the row limit keeps what was copied so far. The source is only read: its rows, the
// enciphered fields among them, go over exactly as they are stored.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/bookdata/DBInfoTables.h"
#include "platform/table/DateTime.h"

namespace qv {

namespace table {
class Table;
}

// The number kinds that the same-number rule compares, in the order it takes them.
inline constexpr std::array<const char*, 4> kCopyNumberFields = {"Tel", "Fax", "Portable1", "Portable2"};

struct TAdrsCopyRules {
    std::array<bool, 4> numberKinds{};  // Tel, Fax, Portable1, Portable2
    bool anyKindMatches = false;         // one checked kind is enough (else every checked kind)
    bool skipSameNumber = false;         // a row whose numbers are in the destination is not copied
    bool overwriteSameCustomer = false;  // a row with the customer code of a destination row replaces it
    bool sameAddDateTime = true;         // take over the source's registration time
    bool sameUpdDateTime = true;         // ... and its update time (only with sameAddDateTime)

    bool AnyNumberKind() const {
        for (bool k : numberKinds)
            if (k) return true;
        return false;
    }
};

// What one row came to.
enum class CopyRowResult : int {
    Appended = 0,
    Overwritten = 1,
    NotProcessed = 2,  // a duplicate the rules keep out, or a row the destination refused
    LimitReached = 9,  // the destination is full: the walk ends
};

struct TAdrsCopySummary {
    int appended = 0;
    int overwritten = 0;
    int unprocessed = 0;
    bool limitReached = false;
};

enum class CopyOutcome {
    Done,       // committed (also when the limit was reached)
    Cancelled,  // rolled back on the caller's word
    Failed,     // rolled back after a failure of the destination
};

class TAdrsCopier {
public:
    // source: the open book's table (read only); dest: the destination's table, open and, as the
    // data module opens it, exclusive. now: the clock, read once per copied row.
    TAdrsCopier(table::Table& source, table::Table& dest, TAdrsCopyRules rules,
                std::function<TDateTime()> now = NowDateTime, int maxRows = kMaxAdrsRecords);

    // Copies the entries with these RecNos, in this order; an entry the source no longer has is
    // passed over. progress(done) after each copied row; false from it cancels the copy. A failure
    // leaves its text (CP932) in *error when error is given.
    CopyOutcome Run(const std::vector<std::int32_t>& recNos, const std::function<bool(int done)>& progress,
                    TAdrsCopySummary& summary, std::string* error = nullptr);

private:
    // The source's current row into the destination, by the rules. Throws TableError for failures
    // that are not the row's own.
    CopyRowResult CopyCurrentRow();
    bool IsSameNumberInDest();
    void CopyFields(TDateTime now);

    table::Table& src_;
    table::Table& dst_;
    TAdrsCopyRules rules_;
    std::function<TDateTime()> now_;
    int maxRows_;
    int destCount_ = 0;
    // Field numbers of the copied fields (every field but the auto-numbered RecNo), source and
    // destination side by side, with their types.
    struct FieldPair {
        int src;
        int dst;
        int type;
    };
    std::vector<FieldPair> fields_;
    int dstAdd_ = -1, dstUpd_ = -1, srcCustom_ = -1, dstCustom_ = -1;
    std::array<int, 4> srcNumber_{}, dstNumber_{};
};

// The moment without its milliseconds, as a registration time keeps it.
TDateTime WithoutMilliseconds(TDateTime value);

}  // namespace qv
