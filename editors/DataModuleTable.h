// The address table and the sender table of the data module as the editors' IEditorTable: opens
// and closes through the module's reference counts, walks and finds rows on the primary index.
#pragma once

#include "app/books/DBInfo.h"
#include "printdialogs/core/EditorContracts.h"

namespace qv {

class DataModuleTable final : public IEditorTable {
public:
    // slot: TDMQuvarn215::Adrs or TDMQuvarn215::Sender.
    DataModuleTable(TDMQuvarn215& module, TDMQuvarn215::TableSlot slot);

    bool Open() override;
    void Close() override;
    int RecordCount() const override;
    bool First() override;
    bool Next() override;
    bool LocateRecNo(std::int32_t recNo) override;
    bool LocateTitle(std::string_view title) override;
    std::string Text(std::string_view field) const override;
    std::int32_t Int(std::string_view field) const override;
    bool Bool(std::string_view field) const override;

private:
    table::Table* Table() const;
    // The row is readable: the table is open and not past its end.
    bool OnRow() const;

    TDMQuvarn215& module_;
    TDMQuvarn215::TableSlot slot_;
};

}  // namespace qv
