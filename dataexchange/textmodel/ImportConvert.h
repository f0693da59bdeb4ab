// How the assembled item values of one line of the text import become address-book fields: a new
// entry (add mode) or the changes to an existing one (update mode), and the completion of postal
// code, address codes and position from the address dictionary for new entries.
//
// Texts are CP932. Items are numbered 1-79 as the import window shows them.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "dictionaries/records/ConAdrsResult.h"
#include "app/bookdata/DBInfoTables.h"
#include "app/bookdata/HisInfo.h"
#include "dataexchange/textmodel/ImportAssignment.h"
#include "dataexchange/textmodel/ImportSource.h"

namespace qv {

namespace table {
class Table;
}

// The value of each item for the current line; index = item number (0 unused).
using TImportValues = std::array<std::string, kImportItemCount + 1>;

// A value that makes the whole line fail (a position that is not a number).
class EImportValueError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What the conversions need besides the values.
struct TImportContext {
    ImportSettings options;
    std::array<std::string, 11> groupNames;  // 0 is "指定なし"
    std::vector<TSenderItem> senders;        // in the list window's order
    TDateTime now = 0;                       // the clock of the run
    std::string protectKey;
    // The address dictionary: the result of a found address, nullopt when not found or failing.
    std::function<std::optional<TConAdrsResult>(const std::string& address)> lookupAddress;
};

// Why a value given in a line (not blank) is not stored at all.
enum class TDroppedValue {
    NoDigits,    // a number, a postal code or a date without a digit (a header line's 「電話番号」)
    NotFound,    // a group or sender not in the book's lists; a joint's value without the joint
    NotAChoice,  // a word that is none of the item's choices (個人/会社, 印刷 ...)
    NotValid,    // a position, colour or date out of its range
};
// The values dropped, by why.
using TDroppedValues = std::map<TDroppedValue, int>;
// The reason the import's result box gives for dropped values (CP932).
std::string DroppedValueReason(TDroppedValue why);

// Add mode: fills data (cleared first) from every item. Throws EImportValueError. A value longer
// than its field is stored cut to the field's width; cutValues, when given, gets how many were, and
// dropped the values not stored at all.
void BuildEntry(const TImportValues& values, const TImportContext& ctx, TAdrsRecord& data, int* cutValues = nullptr,
                TDroppedValues* dropped = nullptr);
// Completes the postal code, the address codes and the position of a new entry from its address.
void SupplementAddress(const TImportContext& ctx, TAdrsRecord& data);
// Update mode: writes the assigned items into the row the table is editing, each field only when
// it differs; true when a field was set (UpdDateTime then becomes ctx.now). Throws
// EImportValueError. cutValues, when given, gets how many values were written cut to their field's
// width (by the conversion, by the table or by both: each value once), and dropped the values of
// assigned items not written at all.
bool ApplyToEntry(const TImportValues& values, const ImportAssignment& assign, const TImportContext& ctx,
                  table::Table& adrs, int* cutValues = nullptr, TDroppedValues* dropped = nullptr);

// The stored form of Note and ExtLink: the value trimmed, every TAB starting a new line, each line
// followed by CR LF; empty for an empty value.
std::string ImportMemoText(std::string_view value);

}  // namespace qv
