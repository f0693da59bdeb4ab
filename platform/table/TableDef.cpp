/*
 * Builds table definitions, looks names up in them and checks that they can be stored. Field and
 * Index append without checking anything, so a definition may be wrong until ValidateDefinition
 * has passed it. That check goes in order, fields first, then the primary index, then the
 * secondary ones, because each stage looks up names that an earlier stage has proved valid and
 * unique. Names compare without regard to case throughout, by way of EqualNoCase.
 */
#include "platform/table/TableDef.h"

#include <cctype>

#include "platform/table/TableError.h"

namespace qv::table {
namespace {

bool ValidName(std::string_view name) {
    // The cast matters: a char above 0x7F may be negative, and the cctype functions are undefined
    // for such values. The size test comes before name[0] is read.
    if (name.empty() || name.size() > 64 || !std::isalpha(static_cast<unsigned char>(name[0]))) return false;
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    return true;
}

// Being noreturn, it lets the checks below use a value straight after testing it, such as a field
// position that must not be negative.
[[noreturn]] void Invalid(const std::string& what) { throw TableError(TableErrorCode::InvalidDefinition, what); }

}  // namespace

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::vector<std::string> SplitFieldList(std::string_view fields) {
    std::vector<std::string> out;
    std::size_t start = 0;
    // With <= the part after the last ';' is kept even when it is empty: "A; B" gives "A" and "B",
    // "A;" gives "A" and "", and an empty list gives one empty name. ValidateDefinition refuses
    // such empty names, since no valid field matches them.
    while (start <= fields.size()) {
        std::size_t end = fields.find(';', start);
        if (end == std::string_view::npos) end = fields.size();
        std::string_view part = fields.substr(start, end - start);
        while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
        while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
        out.emplace_back(part);
        start = end + 1;
    }
    return out;
}

TableDef& TableDef::Field(std::string name, FieldType type, int width, bool required) {
    fields.push_back(FieldDef{std::move(name), type, width, required});
    return *this;
}

TableDef& TableDef::Index(std::string name, std::string_view fieldList, unsigned options) {
    indexes.push_back(IndexDef{std::move(name), SplitFieldList(fieldList), options});
    return *this;
}

int TableDef::FieldIndex(std::string_view name) const {
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (EqualNoCase(fields[i].name, name)) return static_cast<int>(i);
    return -1;
}

// The pointer leads into the indexes vector, so adding an index may invalidate it; the same holds
// for FindIndex.
const IndexDef* TableDef::Primary() const {
    for (const IndexDef& ix : indexes)
        if (ix.options & ixPrimary) return &ix;
    return nullptr;
}

const IndexDef* TableDef::FindIndex(std::string_view name) const {
    // The primary index is passed over, so its empty name never matches here.
    for (const IndexDef& ix : indexes)
        if (!(ix.options & ixPrimary) && EqualNoCase(ix.name, name)) return &ix;
    return nullptr;
}

void ValidateDefinition(const TableDef& def) {
    if (def.fields.empty()) Invalid("no fields");
    for (std::size_t i = 0; i < def.fields.size(); ++i) {
        const FieldDef& f = def.fields[i];
        if (!ValidName(f.name)) Invalid("field name '" + f.name + "'");
        // Comparing with the earlier fields only is enough to meet each pair once.
        for (std::size_t j = 0; j < i; ++j)
            if (EqualNoCase(def.fields[j].name, f.name)) Invalid("field '" + f.name + "' twice");
        switch (f.type) {
            case FieldType::Text:
                if (f.width < 1 || f.width > 255) Invalid("width of '" + f.name + "'");
                break;
            case FieldType::Memo:
                if (f.width < 0 || f.width > 240) Invalid("width of '" + f.name + "'");
                break;
            case FieldType::Integer:
            case FieldType::AutoInc:
            case FieldType::Boolean:
            case FieldType::Float:
            case FieldType::DateTime:
                if (f.width != 0) Invalid("width of '" + f.name + "'");
                break;
            default:
                Invalid("type of '" + f.name + "'");
        }
    }
    // The primary index must stand at position 0, which lets the loop over the secondary indexes
    // start at 1.
    if (def.indexes.empty() || !(def.indexes[0].options & ixPrimary)) Invalid("primary index missing");
    const IndexDef& primary = def.indexes[0];
    if (primary.fields.size() != 1 || !primary.name.empty()) Invalid("primary index");
    const int key = def.FieldIndex(primary.fields[0]);
    if (key < 0) Invalid("primary index field");
    const FieldType keyType = def.fields[static_cast<std::size_t>(key)].type;
    if (keyType != FieldType::Integer && keyType != FieldType::AutoInc) Invalid("primary index field type");
    // As only the key field may be AutoInc, this also rules out a second one.
    for (std::size_t i = 0; i < def.fields.size(); ++i)
        if (def.fields[i].type == FieldType::AutoInc && static_cast<int>(i) != key)
            Invalid("auto-increment field '" + def.fields[i].name + "' is not the key");

    for (std::size_t i = 1; i < def.indexes.size(); ++i) {
        const IndexDef& ix = def.indexes[i];
        if (ix.options & ixPrimary) Invalid("second primary index");
        // Any bit besides 2 and 4 is refused: options 6 passes, 8 does not.
        if (ix.options & ~(ixUnique | ixCaseInsensitive)) Invalid("options of index '" + ix.name + "'");
        if (!ValidName(ix.name)) Invalid("index name '" + ix.name + "'");
        for (std::size_t j = 1; j < i; ++j)
            if (EqualNoCase(def.indexes[j].name, ix.name)) Invalid("index '" + ix.name + "' twice");
        if (ix.fields.empty() || ix.fields.size() > 16) Invalid("fields of index '" + ix.name + "'");
        for (const std::string& name : ix.fields) {
            const int f = def.FieldIndex(name);
            if (f < 0) Invalid("field '" + name + "' of index '" + ix.name + "'");
            if (def.fields[static_cast<std::size_t>(f)].type == FieldType::Memo)
                Invalid("memo field '" + name + "' in index '" + ix.name + "'");
        }
    }
}

}  // namespace qv::table
