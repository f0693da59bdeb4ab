// Reading a page of the manual the way the tests that check its claims read it: a section or an
// entry as one text, its sentences that speak of something, and the check that a passage says what
// the program is seen to do in the words a page uses for it and none of the words of its opposite.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tools/manual/ManualText.h"

namespace qv::manual {

// The hand-written text of help context's page (text/NNN.md of the source folder QV_SOURCE_DIR).
ManualText PageText(int context);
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
