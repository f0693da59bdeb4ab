// The data module: table objects with reference-counted opens, the two exclusive second tables, and
// the six history lists.
#include "app/books/DBInfo.h"

#include <stdexcept>

#include "app/books/AdrsFolders.h"
#include "platform/AppInfo.h"
#include "platform/MessageBoxService.h"
#include "platform/text/PathText.h"
#include "platform/text/SjisLiteral.h"

namespace qv {

// Holds the application's table objects and history lists and controls when their files are opened
// and closed. For the six shared tables, a Create method makes the object, the matching Open and
// Close go through one count per slot, and the Free methods drop the object without touching that
// count, so opens should be closed before a table is freed or replaced. The two second tables
// bypass the counts: each is made exclusive and opened in one step. The history lists have to be
// made by CreateDatabase before Connect can load them, and a Connect that fails unloads what it
// had loaded.
TDMQuvarn215* DMQuvarn215 = nullptr;

namespace {

using text::PathText;
using text::Sjis;

struct SlotInfo {
    const char* file;
    const char* failedOpen;  // UTF-8
};

// Rows are found by slot number, so they must stand in the order of TableSlot. A slot added
// without a row here would still compile and get null pointers.
constexpr SlotInfo kSlots[TDMQuvarn215::SlotCount] = {
    {kAdrsTableName, "アドレス帳ファイルがオープンできませんでした  "},
    {kSenderTableName, "差出人ファイルがオープンできませんでした  "},
    {kCategoryTableName, "カテゴリファイルがオープンできませんでした  "},
    {kTargetTableName, "対象ファイルがオープンできませんでした  "},
    {kExceptionTableName, "除外ファイルがオープンできませんでした  "},
    {kOriginalTableName, "オリジナルファイルがオープンできませんでした  "},
};

const table::TableDef& DefinitionOf(TDMQuvarn215::TableSlot slot) {
    switch (slot) {
        case TDMQuvarn215::Adrs: return AdrsTableDef();
        case TDMQuvarn215::Sender: return SenderTableDef();
        case TDMQuvarn215::Category: return CategoryTableDef();
        case TDMQuvarn215::Target: return TargetTableDef();
        case TDMQuvarn215::Exception: return ExceptionTableDef();
        // Original arrives through the default, as it does in TableOf. A new slot needs its own
        // case in both switches, or it would silently work on Original's table and definition.
        default: return OriginalTableDef();
    }
}

// The application's message box: product title, error icon, wherever the system puts it.
void ShowAppMessage(std::string_view utf8Text, unsigned icon, const std::string& tail = {}) {
    MsgBoxRequest r;
    // Only the first part is converted from UTF-8. The tail is appended byte for byte, so the
    // caller must pass it already in the message's encoding.
    r.text = Sjis(utf8Text) + tail;
    r.caption = kProductTitle;
    r.flags = MB_OK | icon;
    r.placement = MsgBoxPlacement::System;
    MessageBoxService::Current().Show(r);
}

// A book's folder name comes from the book list: it must stay one component under AdrsPath.
std::unique_ptr<table::Table> MakeTable(const std::filesystem::path& folder, const char* name, bool exclusive) {
    return std::make_unique<table::Table>(folder / name, exclusive);
}

// A book's table, found ignoring letter case as on the file systems books were first kept on.
std::unique_ptr<table::Table> MakeBookTable(const std::filesystem::path& bookFolder, bool exclusive) {
    return std::make_unique<table::Table>(FileInFolder(bookFolder, kAdrsTableName), exclusive);
}

}  // namespace

TDMQuvarn215::TDMQuvarn215(TDataModuleSettings settings) : settings_(std::move(settings)) {}

TDMQuvarn215::~TDMQuvarn215() {
    CloseSubAdrs();
    CloseSubSender();
    FreeCategoryTables();
    FreeSenderTable();
    FreeAdrsTable();
    FreeDatabase();
    // The global may already point to another module by now, so it is cleared only when it still
    // means this one.
    if (DMQuvarn215 == this) DMQuvarn215 = nullptr;
}

// ----- database and history lists --------------------------------------------------------------------

std::vector<THistoryData*> TDMQuvarn215::HistoryLists() {
    // The pointers are borrowed from the unique_ptr members and dangle once FreeDatabase runs.
    // Lists not yet made are left out, which lets Connect tell from the size whether the set is
    // complete.
    std::vector<THistoryData*> lists;
    for (auto* list : {&DptmntHistory, &PostHistory, &HonorHistory, &KeywordHistory[0], &KeywordHistory[1],
                       &KeywordHistory[2]})
        if (*list) lists.push_back(list->get());
    return lists;
}

void TDMQuvarn215::CreateDatabase() {
    try {
        Database = std::make_unique<TDatabase>();
        Database->DatabaseName = settings_.DataPath;
        const std::filesystem::path& h = settings_.HistoryPath;
        DptmntHistory = std::make_unique<THistoryData>(h / "Dptmnt.mtd", 100, true);
        PostHistory = std::make_unique<THistoryData>(h / "Post.mtd", 50, true);
        HonorHistory = std::make_unique<THistoryData>(h / "Honor.mtd", 10, true);
        for (std::size_t i = 0; i < KeywordHistory.size(); ++i)
            KeywordHistory[i] = std::make_unique<THistoryData>(h / KeywordHistoryFiles[i], 100, true);
    } catch (const std::exception&) {
        // A failure midway drops the lists already made as well, so there is never a partial set.
        // Nothing is reported here; the caller learns of it when Connect finds no Database and
        // returns false.
        FreeDatabase();
    }
}

void TDMQuvarn215::FreeDatabase() {
    for (auto* list : {&DptmntHistory, &PostHistory, &HonorHistory, &KeywordHistory[0], &KeywordHistory[1],
                       &KeywordHistory[2]})
        list->reset();
    Database.reset();
}

bool TDMQuvarn215::Connect() {
    if (!Database) return false;
    std::error_code ec;
    // With the error code overload a missing or unreadable folder gives false instead of an
    // exception.
    Database->Connected = std::filesystem::is_directory(Database->DatabaseName, ec);
    bool ok = Database->Connected && HistoryLists().size() == 6;
    // A damaged list no longer keeps the book closed: it is reported once and starts empty, and the
    // next save of the list replaces the file.
    auto damaged = [](THistoryData* list) {
        ShowAppMessage("履歴ファイルが壊れているため読み込めませんでした  \r\n", MB_ICONWARNING,
                       PathText(list->FileName()) + "  ");
        list->Clear();
    };
    for (THistoryData* list : HistoryLists()) {
        if (!ok) break;
        try {
            // When the load throws, the assignment never happens and ok keeps its true. That is
            // why a damaged list, handled below, does not stop the loop, while a plain false
            // return does.
            ok = list->LoadFromFile();
        } catch (const EHistoryDataError&) {
            // This handler and the length_error one must stay ahead of std::exception, which would
            // otherwise catch a length_error first and turn a damaged list into a failed connect.
            damaged(list);
        } catch (const std::length_error&) {
            damaged(list);
        } catch (const std::exception&) {
            ok = false;
        }
    }
    // Lists loaded before the failure are unloaded again: if the third list fails, the first two
    // do not stay in memory.
    if (!ok) Disconnect();
    return ok;
}

void TDMQuvarn215::Disconnect() {
    for (THistoryData* list : HistoryLists())
        if (list->Loaded()) list->Unload();
    if (Database) Database->Connected = false;
}

// ----- table objects -------------------------------------------------------------------------------------

void TDMQuvarn215::CreateAdrsTable(const std::string& folder) {
    // The former book goes first, so a refused folder name leaves no table at all rather than the
    // previous book's.
    AdrsTable.reset();
    // A folder name that would leave the Adrs folder makes no table object: its open then fails.
    const std::filesystem::path bookFolder = BookFolderPath(settings_.AdrsPath, folder);
    if (!bookFolder.empty()) AdrsTable = MakeBookTable(bookFolder, false);
}

void TDMQuvarn215::CreateSenderTable() { SenderTable = MakeTable(settings_.OtherPath, kSenderTableName, false); }

void TDMQuvarn215::CreateCategoryTables() {
    // Making the objects opens no file; that waits for the first counted open of each slot.
    CategoryTable = MakeTable(settings_.CategoryPath, kCategoryTableName, false);
    TargetTable = MakeTable(settings_.CategoryPath, kTargetTableName, false);
    ExceptionTable = MakeTable(settings_.CategoryPath, kExceptionTableName, false);
    OriginalTable = MakeTable(settings_.OtherPath, kOriginalTableName, false);
}

void TDMQuvarn215::FreeAdrsTable() { AdrsTable.reset(); }
void TDMQuvarn215::FreeSenderTable() { SenderTable.reset(); }

void TDMQuvarn215::FreeCategoryTables() {
    CategoryTable.reset();
    TargetTable.reset();
    ExceptionTable.reset();
    OriginalTable.reset();
}

std::unique_ptr<table::Table>& TDMQuvarn215::TableOf(TableSlot slot) {
    switch (slot) {
        case Adrs: return AdrsTable;
        case Sender: return SenderTable;
        case Category: return CategoryTable;
        case Target: return TargetTable;
        case Exception: return ExceptionTable;
        default: return OriginalTable;
    }
}

bool TDMQuvarn215::CreateWhenMissing(TableSlot slot) {
    // The slot's table object must exist; OpenCounted checks that before calling.
    const table::Table& t = *TableOf(slot);
    const std::filesystem::path folder = t.FileName().parent_path();
    std::error_code ec;
    if (std::filesystem::exists(t.FileName(), ec)) return true;
    // A book's folder is made by the book selection, never here.
    if (slot != Adrs && !std::filesystem::is_directory(folder, ec)) {
        std::filesystem::create_directories(folder, ec);
        if (ec) return false;
    }
    try {
        table::Table::Create(t.FileName(), DefinitionOf(slot), settings_.TablePassword);
    } catch (const table::TableError&) {
        return false;
    }
    return true;
}

bool TDMQuvarn215::OpenCounted(TableSlot slot) {
    std::unique_ptr<table::Table>& t = TableOf(slot);
    // The count rises even when the open fails, so every call needs its Close, whatever it
    // returned. Two opens take it 0, 1, 2 and touch the file once; two closes bring it back to 0,
    // and only the second closes the table. After a failed first open the file is not tried again
    // until the count has returned to 0.
    if (++counts_[slot] >= 2) {
        if (t && t->Active()) return true;
        // The first open failed and the table is still closed: this open fails as well, and its
        // Close will bring the count back.
        ShowAppMessage(kSlots[slot].failedOpen, MB_ICONERROR);
        return false;
    }
    if (t) {
        // The result is not used: whether the slot opens is decided by the Open that follows.
        CreateWhenMissing(slot);
        try {
            t->Open(settings_.TablePassword);
            t->SetIndexName("");
            return true;
        } catch (const table::TableError&) {
        }
    }
    ShowAppMessage(kSlots[slot].failedOpen, MB_ICONERROR);
    return false;
}

void TDMQuvarn215::CloseCounted(TableSlot slot) {
    // A surplus close is ignored, so the count cannot go negative and make a later first open look
    // like something else.
    if (counts_[slot] <= 0) return;
    if (--counts_[slot] == 0) {
        std::unique_ptr<table::Table>& t = TableOf(slot);
        // The count can reach 0 with nothing to close, after a failed open or once the table
        // object has been freed.
        if (t && t->Active()) t->Close();
    }
}

bool TDMQuvarn215::OpenAdrs() { return OpenCounted(Adrs); }
void TDMQuvarn215::CloseAdrs() { CloseCounted(Adrs); }
bool TDMQuvarn215::OpenSender() { return OpenCounted(Sender); }
void TDMQuvarn215::CloseSender() { CloseCounted(Sender); }
bool TDMQuvarn215::OpenCategory() { return OpenCounted(Category); }
void TDMQuvarn215::CloseCategory() { CloseCounted(Category); }
bool TDMQuvarn215::OpenTarget() { return OpenCounted(Target); }
void TDMQuvarn215::CloseTarget() { CloseCounted(Target); }
bool TDMQuvarn215::OpenException() { return OpenCounted(Exception); }
void TDMQuvarn215::CloseException() { CloseCounted(Exception); }
bool TDMQuvarn215::OpenOriginal() { return OpenCounted(Original); }
void TDMQuvarn215::CloseOriginal() { CloseCounted(Original); }

// ----- second tables -----------------------------------------------------------------------------------------

bool TDMQuvarn215::OpenSubAdrs(const std::string& folder) {
    // An earlier second table is released before the new one is made. Unlike the counted opens,
    // this one never creates a missing file.
    SubAdrsTable.reset();
    const std::filesystem::path bookFolder = BookFolderPath(settings_.AdrsPath, folder);
    if (!bookFolder.empty()) {
        SubAdrsTable = MakeBookTable(bookFolder, true);
        try {
            SubAdrsTable->Open(settings_.TablePassword);
            return true;
        } catch (const table::TableError&) {
        }
    }
    // Reached with SubAdrsTable either null or made but not opened, so callers must go by the
    // result and not by the pointer.
    ShowAppMessage("アドレス帳ファイルがオープンできませんでした（サブ）  ", MB_ICONERROR);
    return false;
}

void TDMQuvarn215::CloseSubAdrs() { SubAdrsTable.reset(); }

bool TDMQuvarn215::OpenSubSender() {
    // The assignment destroys any earlier second table before the Open below, so an exclusive hold
    // from a previous call is not still in place.
    SubSenderTable = MakeTable(settings_.OtherPath, kSenderTableName, true);
    try {
        SubSenderTable->Open(settings_.TablePassword);
        return true;
    } catch (const table::TableError&) {
    }
    ShowAppMessage("差出人ファイルがオープンできませんでした（サブ）  ", MB_ICONERROR);
    return false;
}

void TDMQuvarn215::CloseSubSender() { SubSenderTable.reset(); }

}  // namespace qv
