// The hand-written text of one page of the manual (text/NNN.md, text/first-start.md): a title line
// "# <title>", then the sections 目的, 開き方, 項目, 操作の手順 and メッセージ in that order, each
// "## <name>"; the last three hold entries "### <name>" with their text. Inline only {{NN}} (a
// reference to the page of help context NN), **…** (emphasis) and the references to the program's
// facts (ManualFacts.h): {{len:edtTitle}}, {{title:}}, {{items:cbxKind}}, {{first:…}}, {{menu:…}},
// {{key:…}}, {{button:…}}, {{caption:…}}, {{range:…}}, {{count:…}} and {{typed:words|why}}, filled
// from the table ManualShots writes when the reader is given it (the writer and the tests that read
// the pages always are), so that a fact of the program is never typed. Free of Qt, so that a test
// can read the same files as the writer.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/manual/ManualFacts.h"

namespace qv::manual {

// A file that breaks the format: the message names the file and the line.
class ManualTextError : public std::runtime_error {
public:
    ManualTextError(const std::filesystem::path& file, int line, const std::string& what);
};

struct ManualEntry {
    std::string name;                // the ### heading
    std::vector<std::string> lines;  // its text, blank lines kept as ""
};

struct ManualSection {
    std::string name;                 // the ## heading
    std::vector<std::string> lines;   // text before the first ###
    std::vector<ManualEntry> entries;
};

struct ManualText {
    std::filesystem::path file;
    std::string title;
    std::vector<ManualSection> sections;  // kSectionNames, in order
    std::vector<FilledFact> facts;        // the facts filled in, in the order they stand
    const ManualSection& Section(const std::string& name) const;
    // Everything the file says, marks and all: headings and text.
    std::string AllText() const;
};

// The sections every file holds, in their order; the first two go on the window's page, the
// others onto the pages after the last window page.
inline const std::vector<std::string> kSectionNames = {"目的", "開き方", "項目", "操作の手順", "メッセージ"};
inline constexpr int kPageSections = 2;

// With facts, every fact's reference is filled (one the table has not stops the reading, naming
// the file and line); without, references are checked and kept as written.
ManualText ParseManualText(const std::string& utf8, const std::filesystem::path& file, const FactTable* facts = nullptr);
ManualText ReadManualText(const std::filesystem::path& file, const FactTable* facts = nullptr);

// Every text/NNN.md of folder by help context; first-start.md apart.
std::map<int, ManualText> ReadManualTexts(const std::filesystem::path& folder, const FactTable* facts = nullptr);
std::filesystem::path ManualTextFile(const std::filesystem::path& folder, int context);

// Replaces each {{NN}} of line with what reference(NN) returns; a number without a page is refused.
std::string ExpandReferences(const std::string& line, const std::function<std::string(int)>& reference);

// Text without blanks (ASCII and full-width): the pages break and space lines as they like.
std::string WithoutBlanks(const std::string& text);

// Whether a page gives title as the title of its window(s): its heading, a part of it (split at
// " - ", "・", "/"; not when orByPart is false), or 「title」 in a sentence of its 目的 or 開き方
// that gives it as the title (この画面のタイトルバーには「開く」と表示されます). A word that merely
// occurs on the page names no title. Blanks are not compared.
bool NamesTitle(const ManualText& text, const std::string& title, bool orByPart = true);

// A caption as the manual names it: the mnemonic "(&X)" or "&" taken out, "..." dropped.
std::string StripMnemonic(const std::string& caption);

}  // namespace qv::manual
