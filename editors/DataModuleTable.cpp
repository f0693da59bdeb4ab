/*
 * Gives the editors one IEditorTable over either of the data module's two tables, chosen by the
 * slot passed at construction. Open must have succeeded before rows can be read; First, Next and
 * the Locate calls then move the cursor, and Text, Int and Bool read the row it stands on. A
 * closed table, a cursor past the end or a field that cannot be read gives empty, 0 or false, not
 * an exception.
 */
#include "editors/DataModuleTable.h"

#include "platform/table/Table.h"

namespace qv {

DataModuleTable::DataModuleTable(TDMQuvarn215& module, TDMQuvarn215::TableSlot slot) : module_(module), slot_(slot) {}

table::Table* DataModuleTable::Table() const {
    // Any slot value other than Sender selects the address table. The module keeps ownership, and
    // the pointer may be null.
    return (slot_ == TDMQuvarn215::Sender ? module_.SenderTable : module_.AdrsTable).get();
}

bool DataModuleTable::Open() { return slot_ == TDMQuvarn215::Sender ? module_.OpenSender() : module_.OpenAdrs(); }

void DataModuleTable::Close() {
    if (slot_ == TDMQuvarn215::Sender)
        module_.CloseSender();
    else
        module_.CloseAdrs();
}

bool DataModuleTable::OnRow() const {
    const table::Table* t = Table();
    return t && t->Active() && !t->Eof();
}

int DataModuleTable::RecordCount() const {
    table::Table* t = Table();
    return t && t->Active() ? t->RecordCount() : 0;
}

bool DataModuleTable::First() {
    table::Table* t = Table();
    if (!t || !t->Active()) return false;
    t->SetIndexName("");
    t->First();
    return !t->Eof();
}

// True only when the move landed on a row: with two rows, First and the first Next return true,
// the second Next false.
bool DataModuleTable::Next() {
    if (!OnRow()) return false;
    Table()->Next();
    return !Table()->Eof();
}

bool DataModuleTable::LocateRecNo(std::int32_t recNo) {
    table::Table* t = Table();
    if (!t || !t->Active()) return false;
    // The index is set first because FindKey searches the current one.
    t->SetIndexName("");
    return t->FindKey({recNo});
}

bool DataModuleTable::LocateTitle(std::string_view title) {
    table::Table* t = Table();
    if (!t || !t->Active()) return false;
    try {
        return t->Locate("Title", table::KeyValue(std::string(title)));
    } catch (const std::exception&) {
        return false;  // a table without titles
    }
}

// A field the table lacks reads as empty (the contract), so the callers need no table definition.
std::string DataModuleTable::Text(std::string_view field) const {
    if (!OnRow()) return {};
    try {
        return Table()->GetString(field);
    } catch (const std::exception&) {
        return {};
    }
}

std::int32_t DataModuleTable::Int(std::string_view field) const {
    if (!OnRow()) return 0;
    try {
        return Table()->GetInteger(field);
    } catch (const std::exception&) {
        return 0;
    }
}

bool DataModuleTable::Bool(std::string_view field) const {
    if (!OnRow()) return false;
    try {
        return Table()->GetBoolean(field);
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace qv
