// How an entry of Adrs.DB and its record map onto each other: one row per field of the table (a
// numbered family such as Joint1-Joint5 in one row with its count), each with how the field is
// read into the record and written from it. The reading of an entry and every writer of entries
// walk these rows, so that a field added to the record is added once.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "app/bookdata/DBInfoTables.h"
#include "platform/table/Table.h"

namespace qv {

struct TAdrsRecordField {
    // n: the place in a numbered family (0 for Joint1), 0 for a field of its own.
    using GetFn = void (*)(const table::Table& t, int field, TAdrsRecord& r, std::size_t n);
    using PutFn = void (*)(table::Table& t, int field, const TAdrsRecord& r, std::size_t n);

    const char* Name;
    int Count;  // 0: a field of its own; else the family Name1 to Name<Count>
    GetFn Get;
    PutFn Put;  // null for what the table or the writer of the row sets: RecNo and the time stamps
};

// Every field of the address table, in table order.
std::span<const TAdrsRecordField> AdrsRecordFields();

// Copies the current row of the address table into data (zero-filled first): texts trimmed and
// cut to the record's widths, numbers hyphenated, protected fields left enciphered.
void FillAdrsRecord(const table::Table& adrs, TAdrsRecord& data);

// Sets every field of the table's row in Append or Edit from rec, in table order (RecNo and the
// time stamps excepted: the table gives the one, the writer of the row the others).
void PutAdrsFields(table::Table& adrs, const TAdrsRecord& rec);

// The same for many rows: the fields are looked up by name once, then written by number.
class TAdrsFieldWriter {
public:
    // Throws TableError(UnknownField) when the table lacks a field of the record.
    explicit TAdrsFieldWriter(const table::Table& adrs);
    void Put(table::Table& adrs, const TAdrsRecord& rec) const;

private:
    std::vector<int> fields_;
};

}  // namespace qv
