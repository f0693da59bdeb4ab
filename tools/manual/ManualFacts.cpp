#include "tools/manual/ManualFacts.h"

#include "tools/manual/ManualPages.h"
#include "tools/manual/ManualText.h"

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>

namespace qv::manual {

namespace fs = std::filesystem;

namespace {

std::vector<std::string> SplitTabs(const std::string& line) {
    std::vector<std::string> fields(1);
    for (char c : line) {
        if (c == '\t')
            fields.emplace_back();
        else
            fields.back() += c;
    }
    return fields;
}

bool AllDigits(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool IsKind(const std::string& kind) { return std::find(kFactKinds.begin(), kFactKinds.end(), kind) != kFactKinds.end(); }

bool HasPage(int context) {
    return std::any_of(std::begin(kHelpPages), std::end(kHelpPages), [&](const HelpPage& p) { return p.context == context; });
}

// One {{…}} of a line: where it starts and ends (past the }}), and what it holds.
struct Reference {
    std::size_t at, end;
    std::string inner;
};

std::vector<Reference> References(const std::string& line, const fs::path& file, int number) {
    std::vector<Reference> found;
    for (std::size_t at = line.find("{{"); at != std::string::npos; at = line.find("{{", at + 2)) {
        const std::size_t end = line.find("}}", at);
        if (end == std::string::npos) throw ManualTextError(file, number, "a reference {{ without its }}");
        found.push_back({at, end + 2, line.substr(at + 2, end - at - 2)});
        at = end;
    }
    return found;
}

}  // namespace

FactTable FactTable::Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error(file.string() + " cannot be read: ManualShots writes the facts the texts name");
    FactTable table;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        const std::vector<std::string> f = SplitTabs(line);
        if (f.size() != 4 || !AllDigits(f[0])) throw std::runtime_error(file.string() + ": a line that is no fact: " + line);
        table.Add(std::stoi(f[0]), f[1], f[2], f[3]);
    }
    return table;
}

void FactTable::Add(int context, const std::string& target, const std::string& kind, const std::string& value) {
    auto key = std::make_tuple(context, target, kind);
    if (values_.emplace(key, value).second) order_.push_back(std::move(key));
}

const std::string* FactTable::Find(int context, const std::string& target, const std::string& kind) const {
    const auto f = values_.find({context, target, kind});
    return f == values_.end() ? nullptr : &f->second;
}

std::vector<std::pair<std::tuple<int, std::string, std::string>, std::string>> FactTable::Entries() const {
    std::vector<std::pair<std::tuple<int, std::string, std::string>, std::string>> entries;
    for (const auto& key : order_) entries.emplace_back(key, values_.at(key));
    return entries;
}

std::string FactTable::Tsv() const {
    std::string out;
    for (const auto& key : order_)
        out += std::to_string(std::get<0>(key)) + '\t' + std::get<1>(key) + '\t' + std::get<2>(key) + '\t' + values_.at(key) + '\n';
    return out;
}

int ContextOfTextFile(const fs::path& file) {
    const std::string stem = file.stem().string();
    return file.extension() == ".md" && stem.size() == 3 && AllDigits(stem) ? std::stoi(stem) : 0;
}

void CheckReferences(const std::string& line, const fs::path& file, int number) {
    for (const Reference& r : References(line, file, number)) {
        if (AllDigits(r.inner) && r.inner.size() <= 4) {
            if (!HasPage(std::stoi(r.inner)))
                throw ManualTextError(file, number, "{{" + r.inner + "}} names no window's page (tools/manual/ManualPages.h)");
            continue;
        }
        const std::size_t colon = r.inner.find(':');
        const std::string kind = colon == std::string::npos ? "" : r.inner.substr(0, colon);
        if (kind == "typed") {
            const std::string rest = r.inner.substr(colon + 1);
            const std::size_t bar = rest.find('|');
            if (bar == std::string::npos || bar == 0 || bar + 1 == rest.size())
                throw ManualTextError(file, number, "{{" + r.inner + "}}: a typed fact is {{typed:the words|why the program cannot give them}}");
            continue;
        }
        if (!IsKind(kind))
            throw ManualTextError(file, number,
                                  "{{" + r.inner +
                                      "}}: a reference is {{NN}}, the number of a help context, or {{KIND:TARGET}} of a kind "
                                      "len, title, items, item, first, menu, key, button, caption, range, count, tip (tools/manual/README.md)");
        const std::string target = r.inner.substr(colon + 1);
        if (target.empty() && kind != "title") throw ManualTextError(file, number, "{{" + r.inner + "}} names no control");
        const std::size_t equals = target.find('=');
        if (kind == "item" && (equals == std::string::npos || equals == 0 || equals + 1 == target.size()))
            throw ManualTextError(file, number, "{{" + r.inner + "}}: one item of a list is {{item:control=the item}}");
    }
}

std::string FillFacts(const std::string& line, int context, const FactTable& facts, const fs::path& file, int number,
                      std::vector<FilledFact>* filled) {
    CheckReferences(line, file, number);
    std::string out;
    std::size_t from = 0;
    for (const Reference& r : References(line, file, number)) {
        if (AllDigits(r.inner)) continue;  // a page reference, the writer's
        const std::size_t colon = r.inner.find(':');
        const std::string kind = r.inner.substr(0, colon);
        std::string target = r.inner.substr(colon + 1);
        FilledFact fact{kind, r.inner, "", number, ""};
        if (kind == "typed") {
            const std::size_t bar = target.find('|');
            fact.text = target.substr(0, bar);
            fact.why = target.substr(bar + 1);
        } else {
            int of = context;
            static const std::regex qualified(R"((\d{1,3})/(.*))");
            std::smatch m;
            if (kind == "count") {
                of = 0;
            } else if (kind == "title" && AllDigits(target)) {
                of = std::stoi(target);  // the first window of help context NN
                target.clear();
            } else if (std::regex_match(target, m, qualified)) {
                of = std::stoi(m[1]);
                target = m[2];
            }
            if (of == 0 && kind != "count")
                throw ManualTextError(file, number, "{{" + r.inner + "}}: this text is no window's page; name the window's help context (NNN/name)");
            // One item: the control's list must hold it.
            std::string item;
            if (kind == "item") {
                item = QuotedFact(target.substr(target.find('=') + 1));
                target = target.substr(0, target.find('='));
            }
            const std::string* value = facts.Find(of, target, kind == "item" ? "items" : kind);
            if (value && kind == "item" && value->find(item) == std::string::npos)
                throw ManualTextError(file, number,
                                      "{{" + r.inner + "}}: " + target + " of help context " + std::to_string(of) + " has no item " + item +
                                          "; its items are " + *value + " (" + kFactsFile + ")");
            if (!value)
                throw ManualTextError(file, number,
                                      "{{" + r.inner + "}}: " +
                                          (kind == "count" ? "the program's table of constants (ManualShots) has no " + target
                                                           : "the windows of help context " + std::to_string(of) + " have no " + kind +
                                                                 (target.empty() ? "" : " of a control " + target)) +
                                          " (" + kFactsFile + ")");
            fact.text = kind == "item" ? item : *value;
        }
        out += line.substr(from, r.at - from) + fact.text;
        from = r.end;
        if (filled) filled->push_back(std::move(fact));
    }
    return out + line.substr(from);
}

std::string LengthFact(int fullWidth, int halfWidth, bool digitsOnly) {
    // A field that counts characters keeps as many of either width.
    if (fullWidth > 0 && fullWidth == halfWidth) return std::to_string(fullWidth) + "文字";
    if (fullWidth > 0) return "全角" + std::to_string(fullWidth) + "文字（半角" + std::to_string(halfWidth) + "文字）";
    if (digitsOnly) return std::to_string(halfWidth) + "桁";
    return "半角" + std::to_string(halfWidth) + "文字";
}

std::string QuotedFact(const std::string& text) { return "「" + text + "」"; }

std::string ItemsFact(const std::vector<std::string>& items) {
    std::string out;
    // A blank choice (none) is no item a page names.
    for (const std::string& i : items)
        if (!i.empty()) out += QuotedFact(i);
    return out;
}

std::string MenuFact(const std::vector<std::string>& path) {
    std::string out;
    for (const std::string& p : path) out += (out.empty() ? "" : "→") + QuotedFact(p);
    return out;
}

}  // namespace qv::manual
