// The facts of the program that the manual's texts name by reference instead of typing them:
// {{KIND:TARGET}} in a text is filled from the table ManualShots writes (facts.tsv: context,
// target, kind, value) while it photographs the windows on the stage, so that a page says what the
// program does and a change of a control changes the manual with it.
//
//   {{len:edtTitle}}        the limit the field cuts at: 全角15文字（半角30文字）, 13桁, 半角64文字
//   {{title:}}              the page's window title as its opener stages it: 「差出人の編集」
//   {{title:117}}           the window title of help context 117's page
//   {{title:053/QRCodeMap}} the title of the window of that objectName (else class) among the views
//   {{items:cbxKind}}       a list's, drop-down's or group's items in order: 「a」「b」「c」
//   {{item:cbxKind=b}}      one of the control's items, refused when it has no such item: 「b」
//   {{first:cbxKind}}       what the window opens on: 「a」 (a check box: チェックされています)
//   {{menu:actOpen}}        an action's menu path from the menu bar: 「ファイル」→「開く」
//   {{key:actOpen}}         an action's shortcut: Ctrl+O
//   {{button:btnOk}}        a button's or action's caption, bare: OK
//   {{caption:lblName}}     a control's caption (label, check box, group box, tab): 「名前」
//   {{range:spnCopies}}     a spin box's range and unit: 1～999枚
//   {{tip:btnColor}}        a control's or action's tool tip: 「色の変更」
//   {{count:kMaxSenders}}   a named constant of the program (ManualShots' table of constants)
//   {{typed:words|why}}     a fact the program cannot give: printed as the words; the tests count
//                           and print each with why
//
// TARGET is a control's objectName in the windows of the page's own help context, or NNN/name for
// a control of the windows of help context NNN (the views of ManualWindows.cpp); Window/name (or
// NNN/Window/name) is the control of the one window of that objectName (else class) where two
// windows of a context have a control of one name. A named QMenu gives its title as caption and its
// place as menu; an action that heads a submenu gives the submenu's place as menu. A reference whose
// fact is not there stops the build naming the file and line. Free of Qt, like ManualText.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace qv::manual {

// The kinds a reference may name, in facts.tsv's third column (typed is no fact of the table).
// item is no kind of the table either: it is one of a control's items.
inline const std::vector<std::string> kFactKinds = {"len", "title", "items", "item", "first", "menu", "key",
                                                    "button", "caption", "range", "count", "tip"};

// The file ManualShots writes beside the pictures.
inline constexpr const char* kFactsFile = "facts.tsv";

class FactTable {
public:
    // An empty table: every reference is refused.
    FactTable() = default;
    // facts.tsv as ManualShots writes it; a missing file throws naming it.
    static FactTable Read(const std::filesystem::path& file);

    // The first value given for context's target of kind wins (the first view of a window names
    // its state; a later view of the same control is that window in another state).
    void Add(int context, const std::string& target, const std::string& kind, const std::string& value);
    const std::string* Find(int context, const std::string& target, const std::string& kind) const;
    // The table's lines, in facts.tsv's form, in the order added.
    std::string Tsv() const;
    // Every fact: (context, target, kind) -> value.
    const std::map<std::tuple<int, std::string, std::string>, std::string>& All() const { return values_; }
    // Every fact in the order added, with its value.
    std::vector<std::pair<std::tuple<int, std::string, std::string>, std::string>> Entries() const;

private:
    std::map<std::tuple<int, std::string, std::string>, std::string> values_;
    std::vector<std::tuple<int, std::string, std::string>> order_;
};

// A fact a reference filled into a page: its kind, as written (KIND:TARGET) and what it printed.
struct FilledFact {
    std::string kind, reference, text;
    int line = 0;
    std::string why;  // typed only: why the program cannot give it
};

// The help context of a page's file (text/NNN.md), 0 for the first-start chapter.
int ContextOfTextFile(const std::filesystem::path& file);

// Checks the references of a line of file (line number number): {{NN}} and {{KIND:TARGET}} of a
// known kind, {{typed:words|why}} with both parts. Throws ManualTextError naming file and line.
void CheckReferences(const std::string& line, const std::filesystem::path& file, int number);

// Fills every {{KIND:TARGET}} and {{typed:…|…}} of line from facts (the page's help context the
// default for a target without NNN/); {{NN}} page references stay for the writer. A target that
// facts does not hold throws ManualTextError naming file and number. Each fact filled is added to
// filled when given.
std::string FillFacts(const std::string& line, int context, const FactTable& facts, const std::filesystem::path& file,
                      int number, std::vector<FilledFact>* filled = nullptr);

// How the facts are written (ManualShots renders each fact as the page prints it).
// A limit as a user meets it, of the characters a field keeps: 全角F文字（半角H文字） for a field of
// text, F文字 for one that keeps as many of either width (fullWidth 0: it takes none), H桁 for one
// that takes digits alone, else 半角H文字 (a field for a number that takes hyphens, one that takes
// no full-width text).
std::string LengthFact(int fullWidth, int halfWidth, bool digitsOnly);
std::string QuotedFact(const std::string& text);                      // 「text」
std::string ItemsFact(const std::vector<std::string>& items);         // 「a」「b」, a blank item left out
std::string MenuFact(const std::vector<std::string>& path);           // 「a」→「b」

}  // namespace qv::manual
