/*
 * Turns the hand-written text of a manual page into title, sections and entries, stopping with
 * file and line at whatever breaks the format, and offers the text helpers for working with the
 * result. ReadManualTexts hands each numbered file to ReadManualText, which loads the bytes for
 * ParseManualText; there each kept line of text passes through FillFacts or CheckReferences.
 * NamesTitle looks sections up by name and so counts on a page the parser has accepted, with every
 * section present.
 */
#include "tools/manual/ManualText.h"


#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>

namespace qv::manual {

namespace fs = std::filesystem;

ManualTextError::ManualTextError(const fs::path& file, int line, const std::string& what)
    : std::runtime_error(file.string() + ":" + std::to_string(line) + ": " + what) {}

// The reference points into this object and lasts only as long as its sections stay unchanged; an
// unknown name throws.
const ManualSection& ManualText::Section(const std::string& name) const {
    for (const ManualSection& s : sections)
        if (s.name == name) return s;
    throw std::out_of_range("no section " + name + " in " + file.string());
}

std::string ManualText::AllText() const {
    std::string all = title + "\n";
    for (const ManualSection& s : sections) {
        all += s.name + "\n";
        for (const std::string& l : s.lines) all += l + "\n";
        for (const ManualEntry& e : s.entries) {
            all += e.name + "\n";
            for (const std::string& l : e.lines) all += l + "\n";
        }
    }
    return all;
}

namespace {

// Taking off '\r' lets files with CRLF line ends read like those with LF. A full-width blank at
// the end stays.
std::string TrimRight(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.pop_back();
    return s;
}

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

}  // namespace

ManualText ParseManualText(const std::string& utf8, const fs::path& file, const FactTable* facts) {
    ManualText text;
    text.file = file;
    std::istringstream in(utf8);
    std::string raw;
    int number = 0;
    while (std::getline(in, raw)) {
        ++number;
        std::string line = TrimRight(raw);
        // A byte order mark must go before the title check, which would otherwise refuse the line.
        if (number == 1 && StartsWith(line, "\xEF\xBB\xBF")) line.erase(0, 3);
        if (number == 1) {
            if (!StartsWith(line, "# ") || line.size() == 2)
                throw ManualTextError(file, number, "the first line must be \"# \" and the page's title");
            text.title = line.substr(2);
            continue;
        }
        if (StartsWith(line, "## ")) {
            const std::string name = line.substr(3);
            const std::size_t next = text.sections.size();
            // The number of sections read so far is the index of the only name allowed next, so a
            // repeated, skipped or misplaced section stops here: after 目的 (one read) only 開き方
            // passes.
            if (next >= kSectionNames.size() || name != kSectionNames[next])
                throw ManualTextError(file, number,
                                      "section \"" + name + "\" where \"## " +
                                          (next < kSectionNames.size() ? kSectionNames[next] : std::string("(none)")) +
                                          "\" belongs (目的, 開き方, 項目, 操作の手順, メッセージ in this order)");
            text.sections.push_back({name, {}, {}});
            continue;
        }
        if (StartsWith(line, "### ")) {
            // With two sections read, 開き方 is still the open one; entries are accepted from the
            // third, 項目.
            if (text.sections.size() <= kPageSections)
                throw ManualTextError(file, number, "an entry \"### \" belongs to 項目, 操作の手順 or メッセージ only");
            if (line.size() == 4) throw ManualTextError(file, number, "an entry without a name");
            text.sections.back().entries.push_back({line.substr(4), {}});
            continue;
        }
        if (StartsWith(line, "#")) throw ManualTextError(file, number, "a heading of a level the format has not");
        if (text.sections.empty()) {
            if (line.empty()) continue;
            throw ManualTextError(file, number, "text before the first section \"## 目的\"");
        }
        ManualSection& s = text.sections.back();
        // Text belongs to the latest entry once the section has one, else to the section itself.
        std::vector<std::string>& into = s.entries.empty() ? s.lines : s.entries.back().lines;
        // Drops blank lines at the start of a block and shrinks a run of them to one.
        if (line.empty() && (into.empty() || into.back().empty())) continue;
        // {{NN}} stays for the writer; a fact's reference is filled from the program's facts when
        // the reader has them, else checked and left as it stands.
        if (facts)
            line = FillFacts(line, ContextOfTextFile(file), *facts, file, number, &text.facts);
        else
            CheckReferences(line, file, number);
        into.push_back(line);
    }
    // Only input without a single line gets here with no title, as a bad first line has already
    // thrown.
    if (text.title.empty()) throw ManualTextError(file, 1, "the file is empty");
    // The order check makes the sections read a prefix of the list, so their count is the index of
    // the first one missing.
    if (text.sections.size() != kSectionNames.size())
        throw ManualTextError(file, number,
                              "the section \"## " + kSectionNames[text.sections.size()] + "\" is missing");
    // A blank line can be known as the last of its block only once the block is complete, hence
    // this second pass.
    for (ManualSection& s : text.sections) {
        while (!s.lines.empty() && s.lines.back().empty()) s.lines.pop_back();
        for (ManualEntry& e : s.entries)
            while (!e.lines.empty() && e.lines.back().empty()) e.lines.pop_back();
    }
    return text;
}

ManualText ReadManualText(const fs::path& file, const FactTable* facts) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw ManualTextError(file, 0, "cannot be read");
    std::stringstream bytes;
    bytes << in.rdbuf();
    return ParseManualText(bytes.str(), file, facts);
}

// Pads to three digits, the form ReadManualTexts looks for: 7 gives 007.md.
fs::path ManualTextFile(const fs::path& folder, int context) {
    char name[16];
    std::snprintf(name, sizeof name, "%03d.md", context);
    return folder / name;
}

std::map<int, ManualText> ReadManualTexts(const fs::path& folder, const FactTable* facts) {
    std::map<int, ManualText> texts;
    // The whole name must match, so first-start.md is passed over. A page that breaks the format
    // ends the reading of the folder.
    static const std::regex numbered(R"((\d{3})\.md)");
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        std::smatch m;
        if (std::regex_match(name, m, numbered)) texts.emplace(std::stoi(m[1]), ReadManualText(entry.path(), facts));
    }
    return texts;
}

// For "see {{12}}." the text before the braces, reference(12) and the final "." are joined; what
// reference returns is not searched again.
std::string ExpandReferences(const std::string& line, const std::function<std::string(int)>& reference) {
    std::string out;
    std::size_t from = 0;
    for (std::size_t at = line.find("{{"); at != std::string::npos; at = line.find("{{", from)) {
        const std::size_t end = line.find("}}", at);
        // An opening without its close ends the search, and the rest of the line is copied
        // unchanged.
        if (end == std::string::npos) break;
        // all_of holds for an empty range, so the extra test keeps "{{}}" from std::stoi, which
        // would throw.
        const std::string inner = line.substr(at + 2, end - at - 2);
        out += line.substr(from, at - from);
        // A fact's reference left unfilled stays as written.
        out += std::all_of(inner.begin(), inner.end(), [](char c) { return c >= '0' && c <= '9'; }) && !inner.empty()
                   ? reference(std::stoi(inner))
                   : "{{" + inner + "}}";
        from = end + 2;
    }
    return out + line.substr(from);
}

std::string StripMnemonic(const std::string& caption) {
    std::string s = caption;
    // "登録(&R)" and "登録(&R)..." lose the bracket; "&OK" its ampersand; "&&" stands for "&".
    static const std::regex bracket(R"(\(&[^)]\))");
    // The bracket goes first: the loop below would only take out its ampersand and leave "(R)"
    // behind.
    s = std::regex_replace(s, bracket, "");
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '&') {
            // Skips the second ampersand too, so "A&&B" becomes "A&B".
            if (i + 1 < s.size() && s[i + 1] == '&') out += '&', ++i;
            continue;
        }
        out += s[i];
    }
    for (const char* tail : {"...", "\xE2\x80\xA6"})  // "..." and "…"
        if (out.size() >= std::strlen(tail) && out.compare(out.size() - std::strlen(tail), std::string::npos, tail) == 0)
            out.erase(out.size() - std::strlen(tail));
    // Trimming comes last because dropping the dots can bare a blank: "Open ..." becomes "Open".
    return TrimRight(out);
}

std::string WithoutBlanks(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r') continue;
        if (s.compare(i, 3, "\xE3\x80\x80") == 0) {  // U+3000
            // The character is three bytes long; the loop's own step adds the third.
            i += 2;
            continue;
        }
        out += s[i];
    }
    return out;
}

namespace {

// s cut at every one of the separators.
std::vector<std::string> SplitAt(const std::string& s, const std::vector<std::string>& separators) {
    // Starts with one part, so even an empty string gives one; neighbouring separators give empty
    // parts. A separator must not be empty, or i would never advance.
    std::vector<std::string> parts(1);
    for (std::size_t i = 0; i < s.size();) {
        const auto sep = std::find_if(separators.begin(), separators.end(), [&](const std::string& x) { return s.compare(i, x.size(), x) == 0; });
        if (sep != separators.end()) {
            parts.emplace_back();
            i += sep->size();
        } else {
            parts.back() += s[i++];
        }
    }
    return parts;
}

}  // namespace

bool NamesTitle(const ManualText& text, const std::string& title, bool orByPart) {
    const std::string wanted = WithoutBlanks(title);
    // An empty title would otherwise match an empty part of the heading.
    if (wanted.empty()) return false;
    if (WithoutBlanks(text.title) == wanted) return true;
    for (const std::string& part : SplitAt(text.title, {" - ", "・", "/", "／"}))
        if (orByPart && WithoutBlanks(part) == wanted) return true;
    // The quoted title and the word タイトル must stand in the same sentence of one line; a sentence
    // broken over two lines is not joined.
    for (const char* section : {"目的", "開き方"})
        for (const std::string& line : text.Section(section).lines)
            for (const std::string& sentence : SplitAt(line, {"。"}))
                if (sentence.find("タイトル") != std::string::npos &&
                    WithoutBlanks(sentence).find("「" + wanted + "」") != std::string::npos)
                    return true;
    return false;
}

}  // namespace qv::manual
