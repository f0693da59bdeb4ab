#include "tools/manual/ManualSources.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <sstream>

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

}  // namespace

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

std::vector<std::string> ProgramUnits(const fs::path& root) {
    std::vector<std::string> units;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const fs::path relative = fs::relative(it->path(), root);
        if (it->is_directory() && it.depth() == 0 && !IsProgramFolder(relative)) {
            it.disable_recursion_pending();
            continue;
        }
        if (it->is_regular_file() && it->path().extension() == ".cpp") units.push_back(relative.generic_string());
    }
    std::sort(units.begin(), units.end());
    return units;
}

std::string ReadSource(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::vector<SourceTitle> WindowTitlesInSource(const std::string& unit, const std::string& source) {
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
    std::vector<SourceTitle> titles;
    for (const std::string& unit : ProgramUnits(root))
        for (SourceTitle& t : WindowTitlesInSource(unit, ReadSource(root / unit))) titles.push_back(std::move(t));
    return titles;
}

}  // namespace qv::manual
