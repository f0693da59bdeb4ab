// Record access of the address list: one entry of the open book read into the entry record by row
// or by RecNo, navigation through the shown rows, the cell texts of the list's columns, the sender
// list and an entry's sender. The other windows reach the book's entries through these.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/books/AdrsListDefs.h"
#include "app/shared/AdrsRecordFields.h"
#include "app/books/DBInfo.h"
#include "platform/table/Table.h"
#include "app/books/RowIndex.h"

namespace qv {

// The display text of one column (Id of AdrsListColumns) of the table's current row, as the list
// shows it; rowIndex gives the "No." column. nullopt when a protected field cannot be deciphered:
// the list then leaves this cell and the ones after it empty.
std::optional<std::u16string> CellText(const table::Table& adrs, int columnId, int rowIndex);

// The field numbers that the cells of the list's columns read, looked up once per table.
struct TCellFields {
    std::array<int, kAdrsListColumnCount> Field{};  // by column Id; -1: none (the "No." column)
    std::array<int, 4> Address{};                   // Tdfkn, Adrs1, Adrs2, Adrs3
    int SymbolColor = -1;
};
TCellFields CellFieldsOf(const table::Table& adrs);
// The fields a column's cell is built from.
std::vector<int> CellSourceFields(const TCellFields& fields, int columnId);
// CellText from a row of a bulk read of the address table: columnOf gives, by field number, the
// column of the row holding that field (every field of CellSourceFields must be there).
std::optional<std::u16string> CellText(const table::Table::ColumnRow& row, const std::vector<int>& columnOf,
                                       const TCellFields& fields, int columnId, int rowIndex);

// The texts of the columns of one shown row (rowIndex, entry recNo); nullopt when the entry is
// not in the table. A cell that cannot be deciphered and every cell after it stay empty.
std::optional<std::vector<std::u16string>> ReadRowCells(table::Table& adrs, std::int32_t recNo, int rowIndex,
                                                        const std::vector<int>& columnIds);

class TRecordAccess {
public:
    TRecordAccess(TRowIndex& rows, table::Table* adrs) : rows_(rows), adrs_(adrs) {}
    void SetTable(table::Table* adrs) { adrs_ = adrs; }

    // Row index; on success CurrentIndex = index and the row is selected alone and scrolled into
    // view. Outside the rows: false without a message.
    bool ReadRecord(int index, TAdrsRecord& data);
    // Whether shown or not; on success CurrentIndex = -1. Not found: "アドレス帳が読み出せませんでした  "
    // and data as it was.
    bool ReadRecordByRecNo(std::int32_t recNo, TAdrsRecord& data);
    bool ReadFirst(TAdrsRecord& data);
    bool ReadPrior(TAdrsRecord& data);
    bool ReadNext(TAdrsRecord& data);
    bool ReadLast(TAdrsRecord& data);

private:
    TRowIndex& rows_;
    table::Table* adrs_;
};

// Every sender in primary order, through the data module's counted open of the sender table;
// empty when it cannot be opened (the data module has said why).
std::vector<TSenderItem> LoadSenderList(TDMQuvarn215& dm);

// Sets an entry's Sender and writes it. False when the entry is not found or the write failed
// (the edit is then cancelled); nothing is said.
bool SetSender(table::Table& adrs, std::int32_t recNo, std::int32_t senderRecNo);

}  // namespace qv
