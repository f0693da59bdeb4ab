// An address book from elsewhere (a backup being restored, a book from another machine): the file
// checked and copied as the restore copies a table, opened as the data module opens a book, every
// row read in the order of every index as the list, its sorts and its key searches read them, then
// written as the program writes a book: an entry changed, entries added, some deleted, and every
// entry copied into a book of the machine's own as the address copy does.
#include <string>
#include <vector>

#include "app/bookdata/AdrsCopyEngine.h"
#include "app/books/DBInfo.h"
#include "fuzz/FuzzTarget.h"
#include "tools/samplebook/SampleBook.h"
#include "platform/table/Table.h"
#include "platform/table/TableError.h"

namespace fs = std::filesystem;
using qv::table::FieldType;
using qv::table::Key;
using qv::table::KeyValue;
using qv::table::Table;
using qv::table::TableError;

namespace {

constexpr const char* kPassword = qv::kBuiltInTablePassword;
constexpr const char* kProtectKey = "0123456789abcdef";

// Runs one step; a table error is what the program reports as a book it cannot read or write.
template <class Step>
void Try(Step step) {
    try {
        step();
    } catch (const TableError&) {
    }
}

void ReadFields(const Table& t) {
    const auto& fields = t.Definition().fields;
    for (int f = 0; f < static_cast<int>(fields.size()); ++f) {
        (void)t.IsNull(f);
        switch (fields[static_cast<std::size_t>(f)].type) {
            case FieldType::Text:
            case FieldType::Memo: (void)t.GetString(f); break;
            case FieldType::Boolean: (void)t.GetBoolean(f); break;
            case FieldType::Float:
            case FieldType::DateTime: (void)t.GetFloat(f); break;
            default: (void)t.GetInteger(f); break;
        }
    }
}

// The key of the current row on the current index, as the list's jump and narrowing build one.
Key CurrentKey(const Table& t) {
    Key key;
    const auto* index = t.Definition().FindIndex(t.IndexName());
    if (!index) index = t.Definition().Primary();
    if (!index) return key;
    for (const std::string& name : index->fields) {
        const int f = t.Definition().FieldIndex(name);
        switch (t.Definition().fields[static_cast<std::size_t>(f)].type) {
            case FieldType::Text:
            case FieldType::Memo: key.emplace_back(t.GetString(f)); break;
            case FieldType::Float:
            case FieldType::DateTime: key.emplace_back(t.GetFloat(f)); break;
            default: key.emplace_back(t.GetInteger(f)); break;
        }
    }
    return key;
}

// Every row in the order of every index, as the list's sorts read them; the cursor through the
// primary order field by field, as the entry windows read an entry; a key search and a range on
// every index, as the list's jump and the narrowing down do.
void Walk(Table& t) {
    const auto& def = t.Definition();
    std::vector<int> all;
    std::vector<int> integers;
    for (int f = 0; f < static_cast<int>(def.fields.size()); ++f) {
        all.push_back(f);
        const FieldType type = def.fields[static_cast<std::size_t>(f)].type;
        if (type == FieldType::Integer || type == FieldType::AutoInc || type == FieldType::Boolean) integers.push_back(f);
    }
    Try([&] { t.ReadIntegers(integers, [](const std::int32_t*) {}); });
    Try([&] { t.ReadColumnsFrom(all, 0, [](const Table::ColumnRow&) { return true; }); });
    Try([&] {
        t.SetIndexName("");
        for (t.First(); !t.Eof(); t.Next()) ReadFields(t);
    });
    for (const auto& index : def.indexes) {
        Try([&] {
            t.ReadColumns(all, index.name, [&](const Table::ColumnRow& row) {
                for (std::size_t c = 0; c < all.size(); ++c) (void)row.Text(c), (void)row.IsNull(c);
                return true;
            });
        });
        Try([&] {
            t.SetIndexName(index.name);
            t.Last();
            const Key last = CurrentKey(t);
            t.Prior();
            t.First();
            const Key first = CurrentKey(t);
            t.Next();
            (void)t.RecordNumber();
            (void)t.FindKey(first);
            t.FindNearest(last);
            t.SetRange(first, last);
            (void)t.RecordCount();
            t.CancelRange();
        });
    }
    Try([&] { t.SetIndexName(""); });
}

std::vector<std::int32_t> RecNos(Table& t) {
    std::vector<std::int32_t> recNos;
    Try([&] {
        const int field = t.FieldNo("RecNo");
        t.ReadColumns({field}, "", [&](const Table::ColumnRow& row) {
            recNos.push_back(row.Integer(0));
            return true;
        });
    });
    return recNos;
}

// The writes of the program into the opened book.
void Write(Table& t, const std::vector<std::int32_t>& recNos) {
    Try([&] {
        t.SetIndexName("");
        t.First();
        if (t.IsEmpty()) return;
        t.Edit();
        t.SetString("CorpKanji", "\x8a\x94\x8e\xae\x89\xef\x8e\xd0");
        t.SetString("Tel", "0312345678");
        t.SetInteger("Group", 2);
        t.SetDateTime("UpdDateTime", 45000.5);
        t.Post();
    });
    Try([&] {
        qv::samplebook::SampleEntries entries(7, kProtectKey);
        qv::table::Transaction tx(t);
        for (int i = 0; i < 3; ++i) entries.AppendNext(t);
        tx.Commit();
    });
    Try([&] {
        std::vector<std::int64_t> doomed;
        for (std::size_t i = 0; i < recNos.size(); i += 2) doomed.push_back(recNos[i]);
        (void)t.DeleteKeys(doomed);
    });
}

// The bytes of an empty book of this machine, made once and put anew for every input.
const std::string& EmptyBook() {
    static const std::string book = [] {
        const fs::path folder = qv::fuzz::ScratchDir() / "empty";
        qv::samplebook::WriteSampleBook(folder, {0, 1, kPassword, kProtectKey});
        return qv::fuzz::FileBytes(folder / qv::kAdrsTableName);
    }();
    return book;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path brought = qv::fuzz::PutFile("brought/Adrs.DB", qv::fuzz::Bytes(data, size));
    const fs::path restored = qv::fuzz::ScratchDir() / "restored" / qv::kAdrsTableName;
    fs::create_directories(restored.parent_path());
    fs::remove(restored);
    try {
        Table::CopyFile(brought, restored, kPassword);
    } catch (const TableError&) {
        return 0;  // the restore reports the book as not copied
    }
    Table book(restored);
    try {
        book.Open(kPassword);
        book.SetIndexName("");
    } catch (const TableError&) {
        return 0;  // the data module's "cannot open"
    }
    Walk(book);
    const std::vector<std::int32_t> recNos = RecNos(book);

    const fs::path mine = qv::fuzz::PutFile(std::string("mine/") + qv::kAdrsTableName, EmptyBook());
    Try([&] {
        Table dest(mine, /*exclusive=*/true);
        dest.Open(kPassword);
        qv::TAdrsCopyRules rules;
        rules.numberKinds = {true, true, false, false};
        rules.skipSameNumber = true;
        rules.overwriteSameCustomer = true;
        qv::TAdrsCopySummary summary;
        (void)qv::TAdrsCopier(book, dest, rules, [] { return 45000.25; }).Run(recNos, [](int) { return true; }, summary);
    });

    Write(book, recNos);
    (void)RecNos(book);  // what the list reads again after a change
    book.Close();
    return 0;
}

void qv::fuzz::WriteSeeds(const fs::path& folder) {
    // Books as the sample writer makes them: empty, a few entries, and enough for several pages of
    // rows and of every index.
    const int counts[] = {0, 4, 40};
    for (const int count : counts) {
        const fs::path book = ScratchDir() / "seeds" / std::to_string(count);
        fs::remove_all(book);
        samplebook::WriteSampleBook(book, {count, static_cast<std::uint32_t>(count + 1), kPassword, kProtectKey});
        WriteSeed(folder, "book-" + std::to_string(count) + ".DB", FileBytes(book / kAdrsTableName));
    }
}
