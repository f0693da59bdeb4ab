// The table layer's own helpers, shared by its parts (Table.cpp, TableCursor.cpp, TableReading.cpp,
// TableWriting.cpp) and by no one else: the cells' conversions between the engine's values and the
// program's reads, CP932 for the texts read, and the guards around the engine's statements.
#pragma once

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <string_view>

#include "platform/text/Cp932.h"
#include "platform/table/Sql.h"
#include "platform/table/Table.h"
#include "platform/table/TableFile.h"

namespace qv::table::detail {

using Cell = Table::Cell;
using CellKind = Table::Cell::Kind;


// Switches the engine's zeroing of deleted content to what costs no extra writes, for one step,
// and back to what it was afterwards.
class SecureDeleteOff {
public:
    SecureDeleteOff(sqlite3* db, const std::string& subject) : db_(db) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db_, "PRAGMA secure_delete;", -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
            was_ = sqlite3_column_int(s, 0);
        sqlite3_finalize(s);
        sql::Exec(db_, "PRAGMA secure_delete=FAST;", subject);
    }
    ~SecureDeleteOff() {
        const char* restore = was_ == 2 ? "PRAGMA secure_delete=FAST;" : was_ ? "PRAGMA secure_delete=ON;" : "PRAGMA secure_delete=OFF;";
        sqlite3_exec(db_, restore, nullptr, nullptr, nullptr);
    }
    SecureDeleteOff(const SecureDeleteOff&) = delete;
    SecureDeleteOff& operator=(const SecureDeleteOff&) = delete;

private:
    sqlite3* db_;
    int was_ = 1;
};

// The key of qv_meta that says a pack is due (TableFile.cpp).
inline constexpr const char* kPackPending = "pack";

// Packs a table whose file says a pack is due, and then forgets that. wait: whether the pack may
// wait for readers elsewhere (as long as the connection's busy timeout) or gives up at once. A pack
// that cannot run now stays due. Only outside a transaction.
inline void FinishPack(sqlite3* db, bool wait) {
    if (!wait) sqlite3_busy_timeout(db, 0);
    if (sqlite3_exec(db, "VACUUM;", nullptr, nullptr, nullptr) == SQLITE_OK)
        sqlite3_exec(db, (std::string("DELETE FROM qv_meta WHERE key = '") + kPackPending + "';").c_str(), nullptr, nullptr, nullptr);
    else if (!sqlite3_get_autocommit(db))
        sqlite3_exec(db, "ROLLBACK;", nullptr, nullptr, nullptr);
    if (!wait) sqlite3_busy_timeout(db, kBusyTimeoutMs);
}

// Resets a statement and its bindings when a call is done with it, so no read lock outlives the call.
struct ResetOnExit {
    sqlite3_stmt* s;
    ~ResetOnExit() {
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
    }
};

inline std::string Upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return out;
}

inline std::string_view Trim(std::string_view s) {
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
    return s;
}

inline bool ParseInt(std::string_view s, std::int64_t& out) {
    s = Trim(s);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

inline bool ParseDouble(std::string_view s, double& out) {
    s = Trim(s);
    if (s.empty()) return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size() && std::isfinite(out);
}

inline std::string FormatDouble(double v) {
    char buf[64];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc() ? std::string(buf, p) : std::string();
}

inline bool ParseBool(std::string_view s, bool& out) {
    s = Trim(s);
    std::string u = Upper(s);
    if (u == "TRUE" || u == "T" || u == "1") out = true;
    else if (u == "FALSE" || u == "F" || u == "0" || u.empty()) out = false;
    else return false;
    return true;
}

inline std::int32_t ClampInt32(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

// Appends UTF-8 from the file in CP932. Text we wrote always converts; a character that CP932
// lacks, or a broken sequence (one byte at a time), can only come from a file written by another
// tool and becomes '?'; true when one did. CP932 never takes more bytes than UTF-8, so the text is
// written in place.
// Plain ASCII (numbers, codes, addresses in Latin letters) is the same in both.
inline bool IsAscii(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

inline bool AppendCp932(std::string& out, std::string_view utf8) {
    if (IsAscii(utf8)) {
        out.append(utf8);
        return false;
    }
    bool replaced = false;
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* end = p + utf8.size();
    const std::uint16_t* const encode = cp932::EncodeTable();  // one lookup per character
    const std::size_t start = out.size();
    out.resize(start + utf8.size());
    char* d = out.data() + start;
    auto more = [&](std::size_t i) { return p + i < end && (p[i] & 0xC0) == 0x80; };
    while (p < end) {
        const unsigned b0 = *p;
        if (b0 < 0x80) {
            *d++ = static_cast<char>(b0);
            ++p;
            continue;
        }
        // Kana and kanji take three bytes: the common case first.
        if ((b0 & 0xF0) == 0xE0 && end - p >= 3 && (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80) {
            const char32_t cp = ((b0 & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F);
            const std::uint16_t code = encode[cp];
            if (cp >= 0x800 && code > 0xFF) {  // surrogates have no code
                *d++ = static_cast<char>(code >> 8);
                *d++ = static_cast<char>(code & 0xFF);
                p += 3;
                continue;
            }
        }
        char32_t cp = 0;
        std::size_t n = 0;
        if ((b0 & 0xE0) == 0xC0 && more(1)) {
            cp = ((b0 & 0x1F) << 6) | (p[1] & 0x3F);
            n = cp >= 0x80 ? 2 : 0;
        } else if ((b0 & 0xF0) == 0xE0 && more(1) && more(2)) {
            cp = ((b0 & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F);
            n = cp >= 0x800 && (cp < 0xD800 || cp > 0xDFFF) ? 3 : 0;
        } else if ((b0 & 0xF8) == 0xF0 && more(1) && more(2) && more(3)) {
            cp = ((b0 & 0x07) << 18) | ((p[1] & 0x3F) << 12) | ((p[2] & 0x3F) << 6) | (p[3] & 0x3F);
            n = cp >= 0x10000 && cp <= 0x10FFFF ? 4 : 0;
        }
        const std::uint16_t code = n && cp < 0x10000 ? encode[cp] : 0;
        if (code == 0) {
            *d++ = '?';
            replaced = true;
        } else {
            if (code > 0xFF) *d++ = static_cast<char>(code >> 8);
            *d++ = static_cast<char>(code & 0xFF);
        }
        p += n ? n : 1;
    }
    out.resize(static_cast<std::size_t>(d - out.data()));
    return replaced;
}

inline bool IsTextType(FieldType t) { return t == FieldType::Text || t == FieldType::Memo; }
inline bool IsIntType(FieldType t) { return t == FieldType::Integer || t == FieldType::AutoInc || t == FieldType::Boolean; }

inline void BindCell(sqlite3_stmt* s, int param, const Cell& c) {
    switch (c.kind) {
        // Positions and written rows are whole rows: an unloaded cell never gets here.
        case CellKind::Unloaded:
        case CellKind::Null: sqlite3_bind_null(s, param); break;
        case CellKind::Integer: sqlite3_bind_int64(s, param, c.i); break;
        case CellKind::Real: sqlite3_bind_double(s, param, c.d); break;
        case CellKind::Text:
            sqlite3_bind_text(s, param, c.s.data(), static_cast<int>(c.s.size()), SQLITE_STATIC);
            break;
        case CellKind::Blob:
            sqlite3_bind_blob(s, param, c.s.data(), static_cast<int>(c.s.size()), SQLITE_STATIC);
            break;
    }
}

// A field's value as read, borrowed from a row's cell or straight from a statement's column.
struct Value {
    CellKind kind = CellKind::Null;
    std::int64_t i = 0;
    double d = 0;
    std::string_view s;  // UTF-8
};

inline Value ValueOf(const Cell& c) { return Value{c.kind, c.i, c.d, c.s}; }

// The value of a column as stored. The field's type decides only what a number becomes: a float
// field's value is a real whatever the engine kept. A storage class the type does not hold (a text
// in an integer column, written by another program or left by damage) is kept as it is, so that a
// walk goes on from the row in the engine's order instead of from a made-up value; Readable below
// turns it into no value for the reads.
inline Value ColumnValue(sqlite3_stmt* s, int col, FieldType type) {
    Value v;
    switch (sqlite3_column_type(s, col)) {
        case SQLITE_NULL: break;
        case SQLITE_INTEGER:
            if (type == FieldType::Float || type == FieldType::DateTime) {
                v.kind = CellKind::Real;
                v.d = sqlite3_column_double(s, col);
            } else {
                v.kind = CellKind::Integer;
                v.i = sqlite3_column_int64(s, col);
            }
            break;
        case SQLITE_FLOAT:
            v.kind = CellKind::Real;
            v.d = sqlite3_column_double(s, col);
            break;
        case SQLITE_TEXT:
            v.kind = CellKind::Text;
            v.s = sql::ColumnText(s, col);
            break;
        default: {
            v.kind = CellKind::Blob;
            const void* bytes = sqlite3_column_blob(s, col);
            v.s = std::string_view(static_cast<const char*>(bytes), bytes ? static_cast<std::size_t>(sqlite3_column_bytes(s, col)) : 0);
            break;
        }
    }
    return v;
}

// The value for the reads, nullptr (no value) when the field's type does not hold what is stored:
// a text field holds texts; an integer, auto-increment or boolean field integers; a float field
// numbers; a date-time field nothing (the empty date) or a day number that a calendar holds, so
// that a value another program wrote or damage left still lets the row be shown.
inline const Value* Readable(const FieldDef& f, const Value* v) {
    if (!v) return nullptr;
    switch (f.type) {
        case FieldType::Text:
        case FieldType::Memo: return v->kind == CellKind::Text ? v : nullptr;
        case FieldType::Float: return v->kind == CellKind::Real || v->kind == CellKind::Integer ? v : nullptr;
        case FieldType::DateTime:
            return v->kind == CellKind::Null || (v->kind == CellKind::Real && IsValidDateTime(v->d)) ? v : nullptr;
        default: return v->kind == CellKind::Integer ? v : nullptr;
    }
}

// The reads of a field's value, shared by the cursor's Get* and the bulk reads. A null v means no
// row: empty values.
inline void AppendFieldText(const FieldDef& f, const Value* v, std::string& out) {
    v = Readable(f, v);
    const Value empty;
    const Value& c = v ? *v : empty;
    switch (f.type) {
        case FieldType::Text:
        case FieldType::Memo: AppendCp932(out, c.s); return;
        case FieldType::Boolean: out += c.i ? "True" : "False"; return;
        case FieldType::Integer:
        case FieldType::AutoInc:
            if (v && c.kind != CellKind::Null) {
                char buf[24];
                const auto r = std::to_chars(buf, buf + sizeof buf, c.i);
                out.append(buf, r.ptr);
            }
            return;
        case FieldType::Float:
            if (v) out += FormatDouble(c.d);
            return;
        case FieldType::DateTime: {
            if (c.kind == CellKind::Null) return;
            int y, mo, d, h, mi, sec, ms;
            DecodeDateTime(c.d, y, mo, d, h, mi, sec, ms);
            char buf[32];
            std::snprintf(buf, sizeof buf, "%04d/%02d/%02d %02d:%02d:%02d", y, mo, d, h, mi, sec);
            out += buf;
            return;
        }
    }
}

inline std::int32_t IntegerOf(const FieldDef& f, const Value* v) {
    v = Readable(f, v);
    if (!v || v->kind == CellKind::Null) return 0;
    if (IsTextType(f.type)) {
        std::int64_t i = 0;
        if (Trim(v->s).empty()) return 0;
        if (!ParseInt(v->s, i)) throw TableError(TableErrorCode::TypeMismatch, f.name);
        return ClampInt32(i);
    }
    if (v->kind == CellKind::Real) return ClampInt32(std::llround(std::clamp(v->d, -4e18, 4e18)));
    return ClampInt32(v->i);
}

inline bool BooleanOf(const FieldDef& f, const Value* v) {
    v = Readable(f, v);
    if (!v) return false;
    if (IsTextType(f.type)) {
        bool b = false;
        if (!ParseBool(v->s, b)) throw TableError(TableErrorCode::TypeMismatch, f.name);
        return b;
    }
    if (v->kind == CellKind::Real) return v->d != 0;
    return v->i != 0;
}

inline double FloatOf(const FieldDef& f, const Value* v) {
    v = Readable(f, v);
    if (!v) return 0;
    switch (v->kind) {
        case CellKind::Unloaded:
        case CellKind::Blob:
        case CellKind::Null: return 0;
        case CellKind::Integer: return static_cast<double>(v->i);
        case CellKind::Real: return v->d;
        case CellKind::Text: {
            double d = 0;
            if (Trim(v->s).empty()) return 0;
            if (!ParseDouble(v->s, d)) throw TableError(TableErrorCode::TypeMismatch, f.name);
            return d;
        }
    }
    return 0;
}

inline bool NullOf(const FieldDef& f, const Value* v) {
    v = Readable(f, v);
    return !v || v->kind == CellKind::Null || (v->kind == CellKind::Text && v->s.empty());
}

inline Cell IntCell(std::int64_t v) {
    Cell c;
    c.kind = CellKind::Integer;
    c.i = v;
    return c;
}
inline Cell RealCell(double v) {
    Cell c;
    c.kind = CellKind::Real;
    c.d = v;
    return c;
}
inline Cell TextCell(std::string utf8) {
    Cell c;
    c.kind = CellKind::Text;
    c.s = std::move(utf8);
    return c;
}
}  // namespace qv::table::detail
