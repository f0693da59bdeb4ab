/*
 * Reads tab-separated lines into directory entries, with the header line deciding which column
 * each field belongs to. ReadTsv maps the header names to rows of kColumns, and each later field
 * goes through the setter of its row, which returns a message or nothing. The setters check only
 * form and conversion; CheckEntry then judges the finished entry. The first fault throws, so no
 * partial list is returned.
 */
#include "tools/dirwriter/TsvReader.h"

#include "platform/text/Cp932.h"

#include <algorithm>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

namespace qv::dirwriter {
namespace {

using Setter = std::optional<std::string> (*)(DirectoryEntry&, std::string_view);

// Returns the fault, or nothing on success; on a fault target keeps its old value.
std::optional<std::string> ToCp932(std::string& target, std::string_view utf8) {
    auto converted = cp932::FromUtf8(utf8);
    if (!converted) return std::string("is not UTF-8 text that CP932 can hold");
    target = std::move(*converted);
    return std::nullopt;
}

std::optional<std::string> ToSmallNumber(int& target, std::string_view text) {
    // Three digits at most, so stoi cannot overflow. An empty field is refused as well: the
    // default applies only when the header omits the column.
    if (text.empty() || text.size() > 3 || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::string("must be a number");
    target = std::stoi(std::string(text));
    return std::nullopt;
}

// Category objects separated by ","; empty for none.
std::optional<std::string> ToCategories(std::vector<int>& target, std::string_view text) {
    target.clear();
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        const std::string_view item = text.substr(0, comma);
        // An empty item means a leading or doubled comma; the limit of five digits keeps stoi in
        // range.
        if (item.empty() || item.size() > 5 || !std::all_of(item.begin(), item.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return std::string("must be category numbers separated by \",\"");
        target.push_back(std::stoi(std::string(item)));
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
        // Without this test the loop would end on the empty rest and accept "13001,".
        if (text.empty()) return std::string("must not end in \",\"");
    }
    return std::nullopt;
}

struct Column {
    const char* name;
    bool required;
    Setter set;
};

// The columns of the format; the field names in CheckEntry's messages are the same.
const Column kColumns[] = {
    {"tel", true, [](DirectoryEntry& e, std::string_view v) { return ToCp932(e.tel, v); }},
    {"kind", false, [](DirectoryEntry& e, std::string_view v) { return ToSmallNumber(e.telKind, v); }},
    {"area", true, [](DirectoryEntry& e, std::string_view v) { return ToCp932(e.areaCode, v); }},
    {"form", false, [](DirectoryEntry& e, std::string_view v) { return ToSmallNumber(e.corpForm, v); }},
    {"month", true, [](DirectoryEntry& e, std::string_view v) { return ToCp932(e.pubMonth, v); }},
    {"name", true, [](DirectoryEntry& e, std::string_view v) { return ToCp932(e.name, v); }},
    {"reading", false, [](DirectoryEntry& e, std::string_view v) { return ToCp932(e.nameKana, v); }},
    {"address", false, [](DirectoryEntry& e, std::string_view v) { return ToCp932(e.address, v); }},
    {"detail", false, [](DirectoryEntry& e, std::string_view v) { return ToCp932(e.detail, v); }},
    {"category", false, [](DirectoryEntry& e, std::string_view v) { return ToCategories(e.categories, v); }},
};

std::vector<std::string_view> SplitTabs(std::string_view line) {
    // Empty fields are kept, so n tabs give n + 1 fields. The views point into the caller's text
    // and are valid only while it is unchanged.
    std::vector<std::string_view> fields;
    for (std::size_t start = 0;;) {
        const std::size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (tab == std::string_view::npos) return fields;
        start = tab + 1;
    }
}

[[noreturn]] void TsvFail(int lineNo, std::string_view message) {
    throw DirWriterError("line " + std::to_string(lineNo) + ": " + std::string(message));
}

}  // namespace

std::vector<DirectoryEntry> ReadTsv(std::istream& in) {
    std::vector<DirectoryEntry> entries;
    std::vector<const Column*> header;
    std::string raw;
    // Skipped lines are counted too, so a message gives the line's true position in the input.
    for (int lineNo = 1; std::getline(in, raw); ++lineNo) {
        std::string_view line = raw;
        // The mark and the "\r" go before the skip test, so that a comment right after the mark
        // and a blank "\r\n" line are still recognised.
        if (lineNo == 1 && line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (line.empty() || line.starts_with('#')) continue;
        const auto fields = SplitTabs(line);

        // An empty header means that no header line has been read yet. SplitTabs returns at least
        // one field, so the first line that is not skipped either fills it or throws.
        if (header.empty()) {
            for (const auto field : fields) {
                const auto* column = std::find_if(std::begin(kColumns), std::end(kColumns),
                                                  [&](const Column& c) { return field == c.name; });
                if (column == std::end(kColumns)) TsvFail(lineNo, "unknown column \"" + std::string(field) + "\"");
                // The elements point into kColumns, so comparing addresses is enough to identify a
                // column.
                if (std::find(header.begin(), header.end(), column) != header.end())
                    TsvFail(lineNo, "column \"" + std::string(field) + "\" appears twice");
                header.push_back(column);
            }
            for (const auto& column : kColumns)
                if (column.required && std::find(header.begin(), header.end(), &column) == header.end())
                    TsvFail(lineNo, "the header lacks the column \"" + std::string(column.name) + "\"");
            continue;
        }

        // A trailing tab counts as one more, empty field and fails here.
        if (fields.size() != header.size())
            TsvFail(lineNo, "has " + std::to_string(fields.size()) + " fields; the header names " +
                             std::to_string(header.size()));
        // A fresh entry for each line leaves the defaults in place for columns the header omits.
        DirectoryEntry entry;
        for (std::size_t i = 0; i < fields.size(); ++i)
            if (auto message = header[i]->set(entry, fields[i])) TsvFail(lineNo, std::string(header[i]->name) + ": " + *message);
        if (auto problem = CheckEntry(entry)) TsvFail(lineNo, problem->field + ": " + problem->message);
        entries.push_back(std::move(entry));
    }
    // getline also stops on a read error, which would otherwise pass for the end of the input. A
    // header with no entries after it is accepted and gives an empty list.
    if (in.bad()) throw DirWriterError("the input cannot be read");
    if (header.empty()) throw DirWriterError("the input has no header line");
    return entries;
}

std::vector<DirectoryEntry> ReadTsvFile(const std::filesystem::path& path) {
    // Binary mode leaves line ends unchanged on every platform; ReadTsv strips the "\r" itself.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw DirWriterError("cannot open " + path.string());
    return ReadTsv(in);
}

}  // namespace qv::dirwriter
