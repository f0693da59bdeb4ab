/*
 * Gives the tests one way to read the manual: pages are read with the shared fact table filled in,
 * then flattened into plain strings that can be searched. A check typically takes a passage from
 * EntryText or SectionText, narrows it with SentencesWith and hands it to ExpectSays or
 * ExpectNamesExactly. The fact table is the only state shared between calls.
 */
#include "tests/shell/ManualPageReading.h"

#include "tests/support/TestFolders.h"
#include "tools/manual/ManualSources.h"

#include <gtest/gtest.h>

#include <QString>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>

namespace qv::manual {

namespace fs = std::filesystem;

const FactTable& BuiltFacts() {
    // Read once, on the first call; later calls share the table, so its address stays good for the
    // readers below.
    static const FactTable facts = FactTable::Read(test_folders::Program() / ".." / "manual" / "shots" / kFactsFile);
    return facts;
}

ManualText FilledText(const fs::path& file) { return ReadManualText(file, &BuiltFacts()); }

std::map<int, ManualText> FilledTexts(const fs::path& folder) { return ReadManualTexts(folder, &BuiltFacts()); }

ManualText PageText(int context) { return FilledText(ManualTextFile(test_folders::Source() / "tools/manual/text", context)); }

bool FilledByReference(const ManualText& page, const std::string& words) {
    const std::string said = WithoutBlanks(words);
    // An empty string is found in every fact and would pass for filled in.
    if (said.empty()) return false;
    return std::any_of(page.facts.begin(), page.facts.end(), [&](const FilledFact& f) {
        const std::string fact = WithoutBlanks(f.text);
        // A typed fact is the page's own wording, so it proves nothing.
        if (f.kind == "typed" || fact.empty()) return false;
        const bool whole = f.kind == "len" || f.kind == "items" || f.kind == "range" || f.kind == "count";
        // With the len fact 全角15文字（半角30文字）, both 15文字 and the whole limit followed by まで count; a
        // title counts only in the first direction.
        return fact.find(said) != std::string::npos || (whole && said.find(fact) != std::string::npos);
    });
}

std::string EntryText(int context, const std::string& section, const std::string& entry) {
    const ManualText text = PageText(context);
    std::string all;
    // Entries of the same name run together, and lines join without a separator, so a phrase
    // broken across lines is still found.
    for (const ManualEntry& e : text.Section(section).entries)
        if (e.name == entry)
            for (const std::string& l : e.lines) all += l;
    return all;
}

std::string SectionText(int context, const std::string& section) {
    const ManualText text = PageText(context);
    const ManualSection& s = text.Section(section);
    std::string all;
    for (const std::string& l : s.lines) all += l;
    for (const ManualEntry& e : s.entries) {
        all += e.name;
        for (const std::string& l : e.lines) all += l;
    }
    return all;
}

int DeclaredHelpContext(const std::string& unit) {
    // A set, so one number repeated in source and header still counts as one; two different
    // numbers give 0.
    std::set<int> contexts;
    static const std::regex declared(R"re(kHelpContext\s*=\s*(\d+)|"helpContext",\s*(\d+)\))re");
    for (const char* ext : {".cpp", ".h"}) {
        const std::string text = ReadSource((test_folders::Source() / unit).replace_extension(ext));
        for (auto m = std::sregex_iterator(text.begin(), text.end(), declared); m != std::sregex_iterator(); ++m)
            contexts.insert(std::stoi((*m)[1].matched ? (*m)[1].str() : (*m)[2].str()));
    }
    return contexts.size() == 1 ? *contexts.begin() : 0;
}

std::string SentencesWith(const std::string& text, const std::vector<const char*>& words) {
    std::string out;
    // Blanks go before the split, so the words must be given without blanks: "A です。B です" with B
    // gives "Bです。".
    for (const QString& sentence : QString::fromStdString(WithoutBlanks(text)).split(QStringLiteral("。"))) {
        const std::string s = sentence.toStdString();
        if (std::any_of(words.begin(), words.end(), [&](const char* w) { return s.find(w) != std::string::npos; }))
            out += s + "。";
    }
    return out;
}

void ExpectSays(const std::string& passage, bool seen, const Wording& w, const std::string& what) {
    const std::vector<const char*>& right = seen ? w.yes : w.no;
    const std::vector<const char*>& wrong = seen ? w.no : w.yes;
    // Only the words are squeezed here; the passage must come squeezed already, as SentencesWith
    // returns it.
    const auto holds = [&](const char* words) { return passage.find(WithoutBlanks(words)) != std::string::npos; };
    EXPECT_TRUE(std::any_of(right.begin(), right.end(), holds)) << what << ", which the passage does not say: " << passage;
    for (const char* words : wrong) EXPECT_FALSE(holds(words)) << what << ", but the passage says \"" << words << "\": " << passage;
}

void ExpectNamesExactly(const std::string& passage, const std::vector<std::pair<std::string, bool>>& kinds, const std::string& what) {
    // When no kind holds, an empty passage is right; otherwise the assertion ends this function
    // before each name fails separately.
    const bool any = std::any_of(kinds.begin(), kinds.end(), [](const auto& k) { return k.second; });
    if (any) {
        ASSERT_FALSE(passage.empty()) << what << ": the page has no passage on it";
    }
    for (const auto& [name, holds] : kinds)
        EXPECT_EQ(passage.find(name) != std::string::npos, holds)
            << what << (holds ? " holds" : " does not hold") << " for " << name << "; the passage: " << passage;
}

}  // namespace qv::manual
