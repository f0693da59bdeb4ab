// The program's sources as the manual reads them, for what the windows say in literals: the titles
// a window can show (for the index and the contents) and, in the tests, the boxes. The sources are
// read, not compiled: comments and the insides of literals are told from code, brackets matched,
// and the literals a call names picked out. Free of Qt, as ManualText.h.
#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace qv::manual {

// A string literal of a source as written (escapes kept), adjacent ones joined, and where its
// opening quote stands.
struct SourceLiteral {
    std::size_t at;
    std::string text;
};

// A source read once for its code and its literals: the code with its comments and the insides of
// its literals blanked (the quotes and the line breaks kept), so that names, parentheses and
// braces are the code's alone, at the places they have in the source; and its string literals.
struct SourceReading {
    std::string code;
    std::vector<SourceLiteral> literals;
};
SourceReading ReadCode(const std::string& source);
// Each of the two alone.
std::string CodeOnly(const std::string& source);
std::vector<SourceLiteral> SourceLiterals(const std::string& source);

// Where the bracket ((, {, [) at open closes in code (npos when it does not).
std::size_t Closing(const std::string& code, std::size_t open);

// Whether a folder at the top of the source tree holds the program's sources: not the tools,
// tests, benchmarks, fuzz targets, scripts or build trees.
bool IsProgramFolder(const std::filesystem::path& relative);

// The program's .cpp units under root, as paths relative to it with '/'.
std::vector<std::string> ProgramUnits(const std::filesystem::path& root);

std::string ReadSource(const std::filesystem::path& file);

// The literals the fields of tables of structs hold, by the field's name, each with its struct:
// for `struct T { const char* Caption; bool Edit; };` and `T views[] = {{"A", true}, {"B", false}};`,
// Caption -> (T, A), (T, B). Read from the code of the sources given (headers and units alike).
struct FieldText {
    std::string type;
    std::string text;  // UTF-8
};
using FieldTexts = std::map<std::string, std::vector<FieldText>>;
FieldTexts FieldTextsIn(const std::vector<std::string>& sources);
// The structs a source declares.
std::vector<std::string> StructsIn(const std::string& source);

// A title a window of the program can show, as the sources write it: the literal handed to
// setWindowTitle (either one of a choice, cond ? "A" : "B"), a literal joined to each entry of a
// table of literals of its unit (kPrefixes[k] + "印刷　メニュー"), or each literal a field of a
// table of structs holds (view.Caption of a table of views). A title joined to anything else (a
// file's name, the book's name) is the program's to make and is left out.
struct SourceTitle {
    std::string unit;   // relative to root
    std::string title;  // UTF-8
};
// fields: the struct tables' texts of the whole program, of which those of the structs the unit
// sees (its own, those of the headers it includes); the unit's own tables when left out.
struct ProgramStructs {
    FieldTexts fields;
    std::vector<std::string> seen;
};
std::vector<SourceTitle> WindowTitlesInSource(const std::string& unit, const std::string& source,
                                              const ProgramStructs* structs = nullptr);
std::vector<SourceTitle> WindowTitlesInSources(const std::filesystem::path& root);

}  // namespace qv::manual
