// The data module TDMQuvarn215 that owns the table objects of the address books and the six history
// lists; the tables, the entry record and the item tables are in app/bookdata/DBInfoTables.h.
//
// Every text here is CP932 bytes in std::string; folders are UTF-8 paths.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/table/DateTime.h"
#include "app/bookdata/HisInfo.h"
#include "platform/table/Table.h"
#include "app/bookdata/DBInfoTables.h"

namespace qv {

// ----- The data module -------------------------------------------------------------------------------------

// The data folder's connection. Here it only remembers the folder: every table is a connection of
// its own.
struct TDatabase {
    std::filesystem::path DatabaseName;
    bool Connected = false;
};

class TDMQuvarn215 {
public:
    // DataModuleCreate: keeps the settings; the six open counts start at 0. Nothing else is made.
    explicit TDMQuvarn215(TDataModuleSettings settings);
    // DataModuleDestroy: closes and frees whatever is still there.
    ~TDMQuvarn215();
    TDMQuvarn215(const TDMQuvarn215&) = delete;
    TDMQuvarn215& operator=(const TDMQuvarn215&) = delete;

    // Takes new folders (after a change of data folder), for the objects created from now on.
    void SetSettings(TDataModuleSettings settings) { settings_ = std::move(settings); }
    const TDataModuleSettings& Settings() const { return settings_; }

    // --- Database and history lists ---
    void CreateDatabase();
    void FreeDatabase();
    // Connects and loads the six lists. A list whose file is damaged is reported once (warning) and
    // starts empty; any other failure disconnects and answers false, without a message.
    bool Connect();
    void Disconnect();

    // --- Table objects (made, not opened) ---
    // folder: the book's folder name under AdrsPath as the book list holds it (CP932, one path
    // component, found ignoring letter case); an unsafe name makes no table object.
    void CreateAdrsTable(const std::string& folder);
    void CreateSenderTable();
    void CreateCategoryTables();  // Category, Target, Exception and Original
    void FreeAdrsTable();
    void FreeSenderTable();
    void FreeCategoryTables();

    // --- Reference-counted opens: pair each Open with one Close, whatever the Open answered ---
    bool OpenAdrs();
    void CloseAdrs();
    bool OpenSender();
    void CloseSender();
    bool OpenCategory();
    void CloseCategory();
    bool OpenTarget();
    void CloseTarget();
    bool OpenException();
    void CloseException();
    bool OpenOriginal();
    void CloseOriginal();

    // --- Second, exclusive tables ---
    bool OpenSubAdrs(const std::string& folder);  // folder as for CreateAdrsTable
    void CloseSubAdrs();
    bool OpenSubSender();
    void CloseSubSender();

    // The open count of a table (AdrsTable ... OriginalTable), for tests and diagnostics.
    enum TableSlot { Adrs, Sender, Category, Target, Exception, Original, SlotCount };
    int OpenCount(TableSlot slot) const { return counts_[slot]; }

    std::unique_ptr<TDatabase> Database;
    std::unique_ptr<THistoryData> DptmntHistory;
    std::unique_ptr<THistoryData> PostHistory;
    std::unique_ptr<THistoryData> HonorHistory;
    std::array<std::unique_ptr<THistoryData>, 3> KeywordHistory;

    std::unique_ptr<table::Table> AdrsTable;
    std::unique_ptr<table::Table> SenderTable;
    std::unique_ptr<table::Table> CategoryTable;
    std::unique_ptr<table::Table> TargetTable;
    std::unique_ptr<table::Table> ExceptionTable;
    std::unique_ptr<table::Table> OriginalTable;
    std::unique_ptr<table::Table> SubAdrsTable;
    std::unique_ptr<table::Table> SubSenderTable;

private:
    std::unique_ptr<table::Table>& TableOf(TableSlot slot);
    bool OpenCounted(TableSlot slot);
    void CloseCounted(TableSlot slot);
    bool CreateWhenMissing(TableSlot slot);
    std::vector<THistoryData*> HistoryLists();

    TDataModuleSettings settings_;
    std::array<int, SlotCount> counts_{};
};

// The one data module of the run; the hidden main form creates it.
extern TDMQuvarn215* DMQuvarn215;

}  // namespace qv
