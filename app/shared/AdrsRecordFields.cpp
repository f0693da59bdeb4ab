#include "app/shared/AdrsRecordFields.h"

#include <string>
#include <string_view>

#include "platform/text/Cp932.h"
#include "app/shared/TelHyphen.h"
#include "platform/text/TrimBlanks.h"

namespace qv {

// In a namespace of their own: the units of a library are compiled in batches, where short local
// names such as these would meet those of the units beside them.
namespace adrsfields {
namespace {

using T = table::Table;
using R = TAdrsRecord;
using F = TAdrsRecordField;

std::string Trimmed(const T& t, int field) { return std::string(TrimBlanks(t.GetString(field))); }

// Lines of a memo, as a string list takes a text: CR LF, CR or LF end a line, and a break at the
// very end adds no empty line. None for an empty memo.
TLineList Lines(const std::string& memo) {
    if (memo.empty()) return std::nullopt;
    std::vector<std::string> lines;
    std::size_t i = 0;
    while (i < memo.size()) {
        std::size_t e = i;
        while (e < memo.size() && memo[e] != '\r' && memo[e] != '\n') ++e;
        lines.emplace_back(memo.substr(i, e - i));
        if (e < memo.size()) e += memo[e] == '\r' && e + 1 < memo.size() && memo[e + 1] == '\n' ? 2 : 1;
        i = e;
    }
    return lines;
}

std::string JoinLines(const TLineList& lines) {
    std::string out;
    if (!lines) return out;
    for (std::size_t i = 0; i < lines->size(); ++i) {
        if (i) out += "\r\n";
        out += (*lines)[i];
    }
    return out;
}

// The kinds of field, by the record's member M (an array of them for a numbered family).
template <auto M>
constexpr F Int(const char* name) {
    return {name, 0, [](const T& t, int f, R& r, std::size_t) { r.*M = t.GetInteger(f); },
            [](T& t, int f, const R& r, std::size_t) { t.SetInteger(f, r.*M); }};
}

template <auto M>
constexpr F Bool(const char* name) {
    return {name, 0, [](const T& t, int f, R& r, std::size_t) { r.*M = t.GetBoolean(f); },
            [](T& t, int f, const R& r, std::size_t) { t.SetBoolean(f, r.*M); }};
}

template <auto M>
constexpr F Text(const char* name) {
    return {name, 0, [](const T& t, int f, R& r, std::size_t) { r.*M = Trimmed(t, f); },
            [](T& t, int f, const R& r, std::size_t) { t.SetString(f, (r.*M).str()); }};
}

// A number as the list and the record show it: trimmed, then hyphenated when the library gives a
// form.
template <auto M>
constexpr F Tel(const char* name) {
    return {name, 0, [](const T& t, int f, R& r, std::size_t) { r.*M = FormatTelHyphen(Trimmed(t, f), ""); },
            [](T& t, int f, const R& r, std::size_t) { t.SetString(f, (r.*M).str()); }};
}

// Set by the table (RecNo) or by the writer of the row (the time stamps): read, never put.
template <auto M>
constexpr F ReadInt(const char* name) {
    return {name, 0, [](const T& t, int f, R& r, std::size_t) { r.*M = t.GetInteger(f); }, nullptr};
}

template <auto M>
constexpr F ReadDateTime(const char* name) {
    return {name, 0, [](const T& t, int f, R& r, std::size_t) { r.*M = t.GetDateTime(f); }, nullptr};
}

// A memo kept as its lines.
template <auto M>
constexpr F Memo(const char* name) {
    return {name, 0, [](const T& t, int f, R& r, std::size_t) { r.*M = Lines(t.GetString(f)); },
            [](T& t, int f, const R& r, std::size_t) { t.SetString(f, JoinLines(r.*M)); }};
}

template <auto M>
constexpr F Texts(const char* name, int count) {
    return {name, count, [](const T& t, int f, R& r, std::size_t n) { (r.*M)[n] = Trimmed(t, f); },
            [](T& t, int f, const R& r, std::size_t n) { t.SetString(f, (r.*M)[n].str()); }};
}

template <auto M>
constexpr F Bools(const char* name, int count) {
    return {name, count, [](const T& t, int f, R& r, std::size_t n) { (r.*M)[n] = t.GetBoolean(f); },
            [](T& t, int f, const R& r, std::size_t n) { t.SetBoolean(f, (r.*M)[n]); }};
}

constexpr F kFields[] = {
    ReadInt<&R::RecNo>("RecNo"),
    Int<&R::Group>("Group"),
    Text<&R::CustomCode>("CustomCode"),
    Tel<&R::Tel>("Tel"),
    Int<&R::TelDiv>("TelDiv"),
    Tel<&R::Fax>("Fax"),
    Text<&R::PubDate>("PubDate"),
    Tel<&R::Portable1>("Portable1"),
    Tel<&R::Portable2>("Portable2"),
    Text<&R::Pos>("Pos"),
    Text<&R::Tdfkn>("Tdfkn"),
    Text<&R::Adrs1>("Adrs1"),
    Text<&R::Adrs2>("Adrs2"),
    Text<&R::Adrs3>("Adrs3"),
    Text<&R::AdrsKana>("AdrsKana"),
    Text<&R::JisCode>("JisCode"),
    Text<&R::KajoCode>("KajoCode"),
    Int<&R::Latitude>("Latitude"),
    Int<&R::Longitude>("Longitude"),
    Bool<&R::PrivCorp>("PrivCorp"),
    Text<&R::MyNumber>("MyNumber"),
    Text<&R::CorpKanji>("CorpKanji"),
    Text<&R::CorpKana>("CorpKana"),
    Text<&R::Dptmnt>("Dptmnt"),
    Text<&R::Post>("Post"),
    Text<&R::EmployeeNo>("EmployeeNo"),
    Text<&R::NameKanji>("NameKanji"),
    Text<&R::NameKana>("NameKana"),
    Text<&R::Honor>("Honor"),
    Bool<&R::IgnoreName>("IgnoreName"),
    Text<&R::URL>("URL"),
    Text<&R::EMail1>("EMail1"),
    Text<&R::EMail2>("EMail2"),
    Texts<&R::Joint>("Joint", 5),
    Texts<&R::JointHonor>("JointHonor", 5),
    Texts<&R::JointMyNumber>("JointMyNumber", 5),
    Int<&R::JointOwner>("JointOwner"),
    Bool<&R::JointPrint>("JointPrint"),
    Bools<&R::JointPrints>("JointPrint", 5),
    Int<&R::PrintTarget>("PrintTarget"),
    Int<&R::Sender>("Sender"),
    Texts<&R::Keyword>("Keyword", 8),
    Memo<&R::Note>("Note"),
    Texts<&R::ProtectMemo>("ProtectMemo", 10),
    // A zero-terminated text in its field: the last byte is the terminator's.
    {"ProtectNote", 0,
     [](const T& t, int f, R& r, std::size_t) {
         r.ProtectNote = cp932::CutBytes(t.GetString(f), decltype(r.ProtectNote)::kWidth - 1);
     },
     [](T& t, int f, const R& r, std::size_t) { t.SetString(f, r.ProtectNote.str()); }},
    Memo<&R::ExtLink>("ExtLink"),
    {"SymbolMark", 0, [](const T& t, int f, R& r, std::size_t) { r.SymbolMark = t.GetString(f); },
     [](T& t, int f, const R& r, std::size_t) { t.SetString(f, r.SymbolMark.str()); }},
    Int<&R::SymbolColor>("SymbolColor"),
    ReadDateTime<&R::AddDateTime>("AddDateTime"),
    ReadDateTime<&R::UpdDateTime>("UpdDateTime"),
    Int<&R::CodeMain>("CodeMain"),
    Int<&R::CodeSub>("CodeSub"),
    Int<&R::CodeGenre>("CodeGenre"),
};

// Calls take(row, field number, place in the family) for every field of the table, in order; for
// those that a writer puts alone with putOnly.
template <class Take>
void ForEachField(const T& t, bool putOnly, Take take) {
    for (const TAdrsRecordField& row : kFields) {
        if (putOnly && !row.Put) continue;
        if (row.Count == 0) take(row, t.FieldNo(row.Name), std::size_t{0});
        for (int n = 1; n <= row.Count; ++n)
            take(row, t.FieldNo(NumberedField(row.Name, n)), static_cast<std::size_t>(n - 1));
    }
}

}  // namespace
}  // namespace adrsfields

using adrsfields::ForEachField;
using adrsfields::kFields;

std::span<const TAdrsRecordField> AdrsRecordFields() { return kFields; }

void FillAdrsRecord(const table::Table& t, TAdrsRecord& data) {
    ClearAdrsRecord(data);
    ForEachField(t, false, [&](const TAdrsRecordField& row, int field, std::size_t n) { row.Get(t, field, data, n); });
}

TAdrsFieldWriter::TAdrsFieldWriter(const table::Table& adrs) {
    ForEachField(adrs, true, [&](const TAdrsRecordField&, int field, std::size_t) { fields_.push_back(field); });
}

void TAdrsFieldWriter::Put(table::Table& t, const TAdrsRecord& r) const {
    std::size_t k = 0;
    for (const TAdrsRecordField& row : kFields) {
        if (!row.Put) continue;
        if (row.Count == 0) row.Put(t, fields_[k++], r, 0);
        for (int n = 0; n < row.Count; ++n) row.Put(t, fields_[k++], r, static_cast<std::size_t>(n));
    }
}

void PutAdrsFields(table::Table& t, const TAdrsRecord& r) { TAdrsFieldWriter(t).Put(t, r); }

}  // namespace qv
