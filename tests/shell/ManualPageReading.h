// Reading a page of the manual the way the tests that check its claims read it: a section or an
// entry as one text, its sentences that speak of something, and the check that a passage says what
// the program is seen to do in the words a page uses for it and none of the words of its opposite.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tools/manual/ManualText.h"

namespace qv::manual {

// The facts the build wrote beside the manual's pictures (build/manual/shots/facts.tsv), which the
// pages' references name: the tests read a page as the manual prints it, its facts filled by the
// writer's own function from the same table.
const FactTable& BuiltFacts();
// A text file of the manual (text/NNN.md, first-start.md), its facts filled from BuiltFacts().
ManualText FilledText(const std::filesystem::path& file);
// Every text/NNN.md of folder, their facts filled from BuiltFacts().
std::map<int, ManualText> FilledTexts(const std::filesystem::path& folder);

// The text of help context's page (text/NNN.md of the source folder QV_SOURCE_DIR), its facts filled.
ManualText PageText(int context);

// Whether words a test found as a claim of page were filled in by a reference to the program's
// facts, not typed: they lie within a filled fact, or hold a whole filled limit, list, range or
// count. Such a claim is the program's by construction; a test that cannot read it needs no
// excuse for it.
bool FilledByReference(const ManualText& page, const std::string& words);
// The text of an entry of a section of the page, lines joined; empty when there is none.
std::string EntryText(int context, const std::string& section, const std::string& entry);
// The whole text of a section of the page: its lines, its entries' headings and texts.
std::string SectionText(int context, const std::string& section);

// The help context a unit's window declares, when it declares one alone (kHelpContext = N in the
// unit or its header, or setProperty("helpContext", N)); 0 otherwise.
int DeclaredHelpContext(const std::string& unit);

// A fixed sentence would let a page say the right thing once and the opposite in other words. So a
// fact the program is seen to show is checked in the passage of the page that speaks of it, against
// the words a page may use for it and for its opposite: the passage must say it in words of the one
// list and use none of the other's. What no list holds goes unseen: the lists are the words these
// pages use and their plain opposites, not Japanese at large.
struct Wording {
    std::vector<const char*> yes;  // says that it happens
    std::vector<const char*> no;   // says that it does not
};

// The sentences of text (split at 。) that hold one of the words, squeezed, one after another.
std::string SentencesWith(const std::string& text, const std::vector<const char*>& words);

// The passage says what was seen (seen: that it happens) in the words of the one list, none of the
// other's; what names the fact in a failure.
void ExpectSays(const std::string& passage, bool seen, const Wording& w, const std::string& what);

// The passage names exactly the kinds for which the fact holds, of all the kinds' names.
void ExpectNamesExactly(const std::string& passage, const std::vector<std::pair<std::string, bool>>& kinds, const std::string& what);

}  // namespace qv::manual
