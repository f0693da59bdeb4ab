#include "tools/manual/ManualSources.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <initializer_list>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string_view>

namespace qv::manual {

namespace fs = std::filesystem;

namespace {

bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// A literal as its text reads: the escaped quote and backslash resolved (line breaks and the like
// are kept escaped: titles have none).
std::string Unescaped(const std::string& literal) {
    std::string out;
    for (std::size_t i = 0; i < literal.size(); ++i) {
        if (literal[i] == '\\' && i + 1 < literal.size() && (literal[i + 1] == '"' || literal[i + 1] == '\\')) ++i;
        out += literal[i];
    }
    return out;
}

// The literals of the table name[] = {"…", …} of a unit, in order; empty when the unit has none.
std::vector<std::string> TableOfLiterals(const std::string& code, const std::vector<SourceLiteral>& literals, const std::string& name) {
    for (std::size_t at = code.find(name); at != std::string::npos; at = code.find(name, at + 1)) {
        if ((at > 0 && IsNameChar(code[at - 1])) || IsNameChar(code[at + name.size()])) continue;
        std::size_t k = at + name.size();
        while (k < code.size() && std::isspace(static_cast<unsigned char>(code[k]))) ++k;
        if (k >= code.size() || code[k] != '[') continue;
        const std::size_t close = Closing(code, k), brace = code.find_first_of("{;", close);
        if (close == std::string::npos || brace == std::string::npos || code[brace] != '{' ||
            code.substr(close + 1, brace - close - 1).find('=') == std::string::npos)
            continue;
        const std::size_t end = Closing(code, brace);
        std::vector<std::string> table;
        for (const SourceLiteral& l : literals)
            if (l.at > brace && l.at < end) table.push_back(Unescaped(l.text));
        return table;
    }
    return {};
}

// The parts of code between from and to split at its commas (those of brackets inside aside), each
// with where it starts.
std::vector<std::pair<std::size_t, std::string>> SplitAtCommas(const std::string& code, std::size_t from, std::size_t to) {
    std::vector<std::pair<std::size_t, std::string>> parts = {{from, ""}};
    int depth = 0;
    for (std::size_t i = from; i < to; ++i) {
        const char c = code[i];
        depth += (c == '(' || c == '{' || c == '[') ? 1 : (c == ')' || c == '}' || c == ']') ? -1 : 0;
        if (c == ',' && depth == 0) parts.push_back({i + 1, ""});
        else parts.back().second += c;
    }
    return parts;
}

// The name a declarator declares: the last name before an initializer ("Caption", "x" of "int x = 1").
std::string DeclaredName(const std::string& declarator) {
    const std::string d = declarator.substr(0, declarator.find('='));
    std::size_t end = d.size();
    while (end > 0 && !IsNameChar(d[end - 1])) --end;
    std::size_t begin = end;
    while (begin > 0 && IsNameChar(d[begin - 1])) --begin;
    return d.substr(begin, end - begin);
}

// The fields of each struct the code declares, in order: struct T { const char* A; bool B, C; }.
std::map<std::string, std::vector<std::string>> StructFields(const std::string& code) {
    std::map<std::string, std::vector<std::string>> structs;
    static const std::string keyword = "struct";
    for (std::size_t at = code.find(keyword); at != std::string::npos; at = code.find(keyword, at + 1)) {
        if ((at > 0 && IsNameChar(code[at - 1])) || IsNameChar(code[at + keyword.size()])) continue;
        std::size_t k = at + keyword.size();
        while (k < code.size() && std::isspace(static_cast<unsigned char>(code[k]))) ++k;
        std::size_t nameEnd = k;
        while (nameEnd < code.size() && IsNameChar(code[nameEnd])) ++nameEnd;
        const std::size_t brace = code.find_first_of("{;", nameEnd);
        if (nameEnd == k || brace == std::string::npos || code[brace] != '{') continue;
        const std::size_t close = Closing(code, brace);
        if (close == std::string::npos) continue;
        std::vector<std::string>& fields = structs[code.substr(k, nameEnd - k)];
        fields.clear();
        std::size_t from = brace + 1;
        for (std::size_t end = code.find(';', from); end != std::string::npos && end < close; end = code.find(';', from)) {
            const std::string declaration = code.substr(from, end - from);
            from = end + 1;
            // Members' functions and nested blocks are no fields.
            if (declaration.find_first_of("({}") != std::string::npos) continue;
            for (const auto& [place, declarator] : SplitAtCommas(declaration, 0, declaration.size()))
                if (const std::string name = DeclaredName(declarator); !name.empty()) fields.push_back(name);
        }
    }
    return structs;
}

}  // namespace

FieldTexts FieldTextsIn(const std::vector<std::string>& sources) {
    std::map<std::string, std::vector<std::string>> structs;
    std::vector<SourceReading> read;
    for (const std::string& source : sources) {
        read.push_back(ReadCode(source));
        for (auto& [name, fields] : StructFields(read.back().code)) structs[name] = fields;
    }
    FieldTexts texts;
    for (const SourceReading& r : read) {
        const std::string& code = r.code;
        for (const auto& [type, fields] : structs) {
            // T name[] = { {…}, {…} } (const, static and the like before it alike)
            for (std::size_t at = code.find(type); at != std::string::npos; at = code.find(type, at + 1)) {
                if ((at > 0 && IsNameChar(code[at - 1])) || IsNameChar(code[at + type.size()])) continue;
                const std::size_t bracket = code.find_first_of("[;({=", at + type.size());
                if (bracket == std::string::npos || code[bracket] != '[') continue;
                const std::size_t closeBracket = Closing(code, bracket);
                const std::size_t brace = closeBracket == std::string::npos ? std::string::npos : code.find_first_of("{;", closeBracket);
                if (brace == std::string::npos || code[brace] != '{' ||
                    code.substr(closeBracket + 1, brace - closeBracket - 1).find('=') == std::string::npos)
                    continue;
                const std::size_t end = Closing(code, brace);
                if (end == std::string::npos) continue;
                for (const auto& [rowAt, row] : SplitAtCommas(code, brace + 1, end)) {
                    const std::size_t open = code.find('{', rowAt);
                    if (open == std::string::npos || open >= end) continue;
                    const std::size_t close = Closing(code, open);
                    const auto elements = SplitAtCommas(code, open + 1, close);
                    for (std::size_t f = 0; f < elements.size() && f < fields.size(); ++f)
                        for (const SourceLiteral& l : r.literals)
                            if (l.at >= elements[f].first && l.at < elements[f].first + elements[f].second.size())
                                texts[fields[f]].push_back({type, Unescaped(l.text)});
                }
            }
        }
    }
    return texts;
}

std::vector<std::string> StructsIn(const std::string& source) {
    std::vector<std::string> names;
    for (const auto& [name, fields] : StructFields(CodeOnly(source))) names.push_back(name);
    return names;
}

SourceReading ReadCode(const std::string& src) {
    SourceReading read{src, {}};
    std::string& code = read.code;
    const auto blank = [&](std::size_t from, std::size_t to) {
        for (std::size_t k = from; k < to && k < code.size(); ++k)
            if (code[k] != '\n') code[k] = ' ';
    };
    // The literals one by one as written (char literals are blanked but not kept), then joined.
    std::vector<SourceLiteral> single;
    for (std::size_t i = 0; i < src.size();) {
        if (src.compare(i, 2, "//") == 0) {
            const std::size_t end = std::min(src.find('\n', i), src.size());
            blank(i, end);
            i = end;
        } else if (src.compare(i, 2, "/*") == 0) {
            const std::size_t close = src.find("*/", i + 2);
            const std::size_t end = close == std::string::npos ? src.size() : close + 2;
            blank(i, end);
            i = end;
        } else if (src[i] == '"' || src[i] == '\'') {
            const char quote = src[i];
            std::size_t j = i + 1;
            while (j < src.size() && src[j] != quote) j += src[j] == '\\' ? 2 : 1;
            if (quote == '"') single.push_back({i, src.substr(i + 1, std::min(j, src.size()) - i - 1)});
            blank(i + 1, j);
            i = j + 1;
        } else {
            ++i;
        }
    }
    std::size_t lastEnd = 0;
    for (SourceLiteral& l : single) {
        const bool adjacent = !read.literals.empty() && code.find_first_not_of(" \t\r\n", lastEnd) == l.at;
        lastEnd = l.at + l.text.size() + 2;
        if (adjacent) read.literals.back().text += l.text;
        else read.literals.push_back(std::move(l));
    }
    return read;
}

std::string CodeOnly(const std::string& source) { return ReadCode(source).code; }

std::size_t Closing(const std::string& code, std::size_t open) {
    const char o = code[open], c = o == '(' ? ')' : o == '{' ? '}' : ']';
    int depth = 0;
    for (std::size_t i = open; i < code.size(); ++i) {
        if (code[i] == o) ++depth;
        else if (code[i] == c && --depth == 0) return i;
    }
    return std::string::npos;
}

std::vector<SourceLiteral> SourceLiterals(const std::string& source) { return ReadCode(source).literals; }

bool IsProgramFolder(const fs::path& relative) {
    const std::string top = relative.begin()->string();
    for (const char* other : {"tools", "tests", "bench", "fuzz", "cmake", "scripts"})
        if (top == other) return false;
    return top.rfind("build", 0) != 0 && top[0] != '.';
}

namespace {

// The program's files under root of the extensions given, as paths relative to it with '/', sorted.
std::vector<std::string> ProgramFiles(const fs::path& root, std::initializer_list<std::string_view> extensions) {
    std::vector<std::string> files;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const fs::path relative = fs::relative(it->path(), root);
        if (it->is_directory() && it.depth() == 0 && !IsProgramFolder(relative)) {
            it.disable_recursion_pending();
            continue;
        }
        if (it->is_regular_file() && std::find(extensions.begin(), extensions.end(), it->path().extension().string()) != extensions.end())
            files.push_back(relative.generic_string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

std::vector<std::string> ProgramUnits(const fs::path& root) { return ProgramFiles(root, {".cpp"}); }

std::string ReadSource(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::vector<SourceTitle> WindowTitlesInSource(const std::string& unit, const std::string& source, const ProgramStructs* structs) {
    const ProgramStructs own = structs ? ProgramStructs{} : ProgramStructs{FieldTextsIn({source}), StructsIn(source)};
    if (!structs) structs = &own;
    const auto [code, literals] = ReadCode(source);
    static const std::string call = "setWindowTitle";
    std::vector<SourceTitle> titles;
    for (std::size_t at = code.find(call); at != std::string::npos; at = code.find(call, at + 1)) {
        if ((at > 0 && IsNameChar(code[at - 1])) || IsNameChar(code[at + call.size()])) continue;
        const std::size_t open = code.find_first_not_of(" \t\r\n", at + call.size());
        if (open == std::string::npos || code[open] != '(') continue;
        const std::size_t close = Closing(code, open);
        if (close == std::string::npos) continue;
        // The argument's pieces in order: its literals and the tables of literals it indexes.
        std::map<std::size_t, std::vector<std::string>> pieces;
        for (const SourceLiteral& l : literals)
            if (l.at > open && l.at < close) pieces[l.at] = {Unescaped(l.text)};
        const std::string argument = code.substr(open + 1, close - open - 1);
        bool unknownIndexed = false;
        for (std::size_t k = 0; k < argument.size(); ++k) {
            if (argument[k] != '[') continue;
            std::size_t s = k;
            while (s > 0 && IsNameChar(argument[s - 1])) --s;
            const std::vector<std::string> table = TableOfLiterals(code, literals, argument.substr(s, k - s));
            if (table.empty()) unknownIndexed = true;
            else pieces[open + 1 + s] = table;
        }
        // A field of a struct of a table of them: view.Caption, ModeView(mode).Caption.
        if (pieces.empty() && !unknownIndexed) {
            for (std::size_t k = 0; k < argument.size(); ++k) {
                const bool member = argument[k] == '.' || (argument[k] == '>' && k > 0 && argument[k - 1] == '-');
                if (!member) continue;
                std::size_t e = k + 1;
                while (e < argument.size() && IsNameChar(argument[e])) ++e;
                if (const auto it = structs->fields.find(argument.substr(k + 1, e - k - 1)); it != structs->fields.end())
                    for (const FieldText& t : it->second)
                        if (std::find(structs->seen.begin(), structs->seen.end(), t.type) != structs->seen.end())
                            titles.push_back({unit, t.text});
            }
            continue;
        }
        if (pieces.empty() || unknownIndexed) continue;
        if (argument.find('+') == std::string::npos) {
            // One literal, or one of a choice.
            for (const auto& [place, piece] : pieces)
                for (const std::string& t : piece) titles.push_back({unit, t});
            continue;
        }
        // Joined: every piece of the join must be a literal or a table's; each entry of the
        // tables gives a title.
        std::size_t joinedParts = 1;
        int depth = 0;
        for (char c : argument) {
            depth += c == '(' ? 1 : c == ')' ? -1 : 0;
            if (c == '+' && depth <= 1) ++joinedParts;
        }
        if (joinedParts != pieces.size()) continue;
        std::vector<std::string> made = {""};
        for (const auto& [place, piece] : pieces) {
            std::vector<std::string> next;
            for (const std::string& before : made)
                for (const std::string& t : piece) next.push_back(before + t);
            made = next;
        }
        for (const std::string& t : made) titles.push_back({unit, t});
    }
    return titles;
}

std::vector<SourceTitle> WindowTitlesInSources(const fs::path& root) {
    // Each file read once, by its path under root.
    std::map<std::string, std::string> read;
    const auto source = [&](const std::string& relative) -> const std::string& {
        auto it = read.find(relative);
        if (it == read.end()) it = read.emplace(relative, ReadSource(root / relative)).first;
        return it->second;
    };
    // The tables of structs of the whole program: a table's unit is not always the window's.
    std::vector<std::string> sources;
    for (const std::string& file : ProgramFiles(root, {".h", ".cpp"})) sources.push_back(source(file));
    ProgramStructs structs{FieldTextsIn(sources), {}};
    // What a header gives the units that include it: the structs it declares, the files it includes.
    struct Header {
        std::vector<std::string> structs, includes;
    };
    std::map<std::string, Header> headers;
    static const std::regex include(R"re(#include\s+"([^"]+)")re");
    const auto includes = [](const std::string& text) {
        std::vector<std::string> named;
        for (auto m = std::sregex_iterator(text.begin(), text.end(), include); m != std::sregex_iterator(); ++m)
            named.push_back((*m)[1].str());
        return named;
    };
    const auto header = [&](const std::string& relative) -> const Header& {
        auto it = headers.find(relative);
        if (it == headers.end()) {
            const std::string& text = source(relative);
            it = headers.emplace(relative, Header{StructsIn(text), includes(text)}).first;
        }
        return it->second;
    };
    std::vector<SourceTitle> titles;
    for (const std::string& unit : ProgramUnits(root)) {
        const std::string& text = source(unit);
        // The structs the unit sees: its own and those of the headers it includes, and those
        // the headers include in turn.
        structs.seen = StructsIn(text);
        std::vector<std::string> open = includes(text);
        std::set<std::string> included;
        while (!open.empty()) {
            const std::string name = std::move(open.back());
            open.pop_back();
            if (!included.insert(name).second || !fs::is_regular_file(root / name)) continue;
            const Header& h = header(name);
            structs.seen.insert(structs.seen.end(), h.structs.begin(), h.structs.end());
            open.insert(open.end(), h.includes.begin(), h.includes.end());
        }
        for (SourceTitle& t : WindowTitlesInSource(unit, text, &structs)) titles.push_back(std::move(t));
    }
    return titles;
}

}  // namespace qv::manual
