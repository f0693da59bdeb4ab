// Reading the postal table of the package. Its four JSON files hold one object each ({"pref": {...}},
// {"city": {...}}, {"zip5": {...}}, {"zip7": {...}}); a postal code's towns are the values of its
// 5-digit group in zip5 followed by those of its own entry in zip7, where a number sets the JIS
// code of the towns after it and a string is a town. The package's own lookup code is not run:
// only its data are read, with a reader of just the JSON that these files use.
#include "tools/addressmaster/AddressMaster.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <variant>

namespace qv::addressmaster {
namespace {

// Declared ahead because JsonArray and JsonObject name Json as their element type, and Json itself
// is built from them.
struct Json;
using JsonArray = std::vector<Json>;
using JsonObject = std::vector<std::pair<std::string, Json>>;
// One JSON value; null is the monostate alternative. Objects are vectors of pairs, so entries stay
// in file order and a repeated key is kept twice, leaving its handling to the code that walks the
// table.
struct Json {
    std::variant<std::monostate, double, std::string, JsonArray, JsonObject> v;
};

// A recursive-descent reader with one forward-moving position, pos_. Each value read leaves pos_
// just past its last character, and whoever asked for the value checks the comma or bracket that
// follows.
class JsonReader {
public:
    JsonReader(const std::string& text, std::string what) : s_(text), what_(std::move(what)) {}

    Json Document() {
        Json j = Value();
        Blank();
        if (pos_ != s_.size()) Fail("text after the document");
        return j;
    }

private:
    [[noreturn]] void Fail(const std::string& why) const {
        throw MasterError(what_ + ": not the JSON expected at byte " + std::to_string(pos_) + " (" + why + ")");
    }
    void Blank() {
        while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\n' || s_[pos_] == '\r' || s_[pos_] == '\t')) ++pos_;
    }
    // Skips blanks, then consumes c only if it is next. On false pos_ stands on the next non-blank
    // character, so another Take can be tried at once.
    bool Take(char c) {
        Blank();
        if (pos_ < s_.size() && s_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    // Chooses the kind of value by its first character and calls itself for nested values. There
    // is no branch for true and false, so they end in the Fail at the bottom.
    Json Value() {
        Blank();
        if (pos_ >= s_.size()) Fail("the text ends");
        const char c = s_[pos_];
        if (c == '"') return Json{String()};
        if (c == '{') {
            ++pos_;
            JsonObject o;
            // The empty object needs its own test, since the loop below demands a key on each
            // round. For the same reason a comma before the closing brace is refused.
            if (Take('}')) return Json{std::move(o)};
            do {
                Blank();
                if (pos_ >= s_.size() || s_[pos_] != '"') Fail("a key is expected");
                std::string key = String();
                if (!Take(':')) Fail("':' is expected");
                o.emplace_back(std::move(key), Value());
            } while (Take(','));
            if (!Take('}')) Fail("'}' is expected");
            return Json{std::move(o)};
        }
        if (c == '[') {
            ++pos_;
            JsonArray a;
            if (Take(']')) return Json{std::move(a)};
            do a.push_back(Value());
            while (Take(','));
            if (!Take(']')) Fail("']' is expected");
            return Json{std::move(a)};
        }
        // Takes a sign, digits and points only. An exponent is not consumed: 1e5 is read as 1, and
        // the e then fails where a comma or closing bracket is expected.
        if (c == '-' || (c >= '0' && c <= '9')) {
            const std::size_t start = pos_;
            ++pos_;
            while (pos_ < s_.size() && ((s_[pos_] >= '0' && s_[pos_] <= '9') || s_[pos_] == '.')) ++pos_;
            return Json{std::stod(s_.substr(start, pos_ - start))};
        }
        // compare() stops at the end of the text, so a file that breaks off inside "null" is
        // refused and not read past its end.
        if (s_.compare(pos_, 4, "null") == 0) {
            pos_ += 4;
            return Json{};
        }
        Fail("an unexpected character");
    }
    // Strings of these files are plain UTF-8; the escapes of JSON are read all the same.
    std::string String() {
        // pos_ must stand on the opening quote here; both callers have checked that.
        ++pos_;
        std::string out;
        while (pos_ < s_.size() && s_[pos_] != '"') {
            char c = s_[pos_++];
            if (c != '\\') {
                out += c;
                continue;
            }
            // A backslash as the last byte leaves the loop and is reported below as an
            // unterminated string.
            if (pos_ >= s_.size()) break;
            c = s_[pos_++];
            switch (c) {
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            case 'r': out += '\r'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'u': {
                if (pos_ + 4 > s_.size()) Fail("a short \\u escape");
                const auto cp = static_cast<char32_t>(std::stoul(s_.substr(pos_, 4), nullptr, 16));
                pos_ += 4;
                // Characters beyond U+FFFF are escaped in JSON as two surrogates; such pairs are
                // refused rather than joined.
                if (cp >= 0xD800 && cp <= 0xDFFF) Fail("a surrogate escape");
                if (cp < 0x80) {
                    out += static_cast<char>(cp);
                } else if (cp < 0x800) {
                    out += static_cast<char>(0xC0 | (cp >> 6));
                    out += static_cast<char>(0x80 | (cp & 0x3F));
                } else {
                    out += static_cast<char>(0xE0 | (cp >> 12));
                    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
                    out += static_cast<char>(0x80 | (cp & 0x3F));
                }
                break;
            }
            // Covers the quote, backslash and slash, which stand for themselves after a backslash.
            default: out += c;
            }
        }
        if (pos_ >= s_.size()) Fail("an unterminated string");
        ++pos_;
        return out;
    }

    // Only a reference, so the text must outlive the reader.
    const std::string& s_;
    std::string what_;
    std::size_t pos_ = 0;
};

// The object under the one key of a file ({"city": {...}}).
JsonObject ReadTable(const std::filesystem::path& folder, const char* name, const char* key) {
    const std::filesystem::path file = folder / (std::string(name) + ".json");
    std::ifstream in(file, std::ios::binary);
    if (!in) throw MasterError("cannot read " + file.string());
    std::stringstream buf;
    buf << in.rdbuf();
    // The temporary text lives until the end of this statement, which is as long as the reader
    // needs it; the values returned own their strings.
    Json doc = JsonReader(buf.str(), file.string()).Document();
    auto* top = std::get_if<JsonObject>(&doc.v);
    if (!top || top->size() != 1 || top->front().first != key)
        throw MasterError(file.string() + ": the file does not hold the table \"" + key + "\"");
    auto* table = std::get_if<JsonObject>(&top->front().second.v);
    if (!table) throw MasterError(file.string() + ": \"" + key + "\" is not a table");
    return std::move(*table);
}

// Restores the leading zero that a JSON number cannot carry: 1101 becomes "01101", the same
// five-digit form as the keys of the city table.
std::string Jis(double v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%05d", static_cast<int>(v));
    return buf;
}

bool Digits(const std::string& s, std::size_t n) {
    return s.size() == n && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

// Reads the four tables and joins zip5 and zip7 into rows of postal code, JIS code and town. zip5
// has to be loaded before zip7 is walked, because each 7-digit code looks up its group there. An
// entry of unexpected shape throws MasterError and no partial table is returned.
PostalTable ReadPostalTable(const std::filesystem::path& folder) {
    PostalTable out;
    for (auto& [code, value] : ReadTable(folder, "pref", "pref")) {
        const auto* pair = std::get_if<JsonArray>(&value.v);
        // The order of the tests matters: the null and empty checks must come before the first
        // element is looked at.
        if (!Digits(code, 2) || !pair || pair->empty() || !std::get_if<std::string>(&(*pair)[0].v))
            throw MasterError("pref.json: the entry \"" + code + "\" is not a 2-digit code with a name");
        out.prefectures[std::stoi(code)] = std::get<std::string>((*pair)[0].v);
    }
    for (auto& [code, value] : ReadTable(folder, "city", "city")) {
        const auto* pair = std::get_if<JsonArray>(&value.v);
        if (!Digits(code, 5) || !pair || pair->size() != 2 || !std::get_if<std::string>(&(*pair)[0].v) ||
            !std::get_if<std::string>(&(*pair)[1].v))
            throw MasterError("city.json: the entry \"" + code + "\" is not a 5-digit code with a name and a reading");
        out.cities[code] = {std::get<std::string>((*pair)[0].v), std::get<std::string>((*pair)[1].v)};
    }
    // Held in a map for lookup by prefix; if a group occurs twice, emplace keeps the first.
    std::map<std::string, Json> zip5;
    for (auto& [code, value] : ReadTable(folder, "zip5", "zip5")) zip5.emplace(code, std::move(value));
    std::map<std::string, bool> zip5Used;

    // Adds the rows of one postal code. jis is shared by the group and the code's own entry, so a
    // city set in the group still holds for the own towns: group [13101, "A"] with own entry "B"
    // puts both A and B under "13101".
    const auto rowsOf = [&](const std::string& postal, const Json* group, const Json& own) {
        std::string jis;
        const auto take = [&](const Json& item) {
            if (const double* n = std::get_if<double>(&item.v)) {
                jis = Jis(*n);
            } else if (const std::string* town = std::get_if<std::string>(&item.v)) {
                // jis is empty until the first number, and a row without a city is refused.
                if (jis.empty()) throw MasterError("zip7.json: the postal code " + postal + " has a town before its city");
                out.rows.push_back({postal, jis, *town});
            } else {
                throw MasterError("zip7.json: the postal code " + postal + " holds something other than codes and towns");
            }
        };
        const auto row = [&](const Json& j) {
            // An array is taken item by item, a lone number or string counts as a list of one, and
            // null adds nothing.
            if (const auto* a = std::get_if<JsonArray>(&j.v)) {
                for (const Json& item : *a) take(item);
            } else if (!std::holds_alternative<std::monostate>(j.v)) {
                take(j);
            }
        };
        if (group) row(*group);
        row(own);
    };
    for (auto& [code, value] : ReadTable(folder, "zip7", "zip7")) {
        if (!Digits(code, 7)) throw MasterError("zip7.json: \"" + code + "\" is not a 7-digit postal code");
        // A missing group is normal: the code then has only the towns of its own entry.
        const auto g = zip5.find(code.substr(0, 5));
        if (g != zip5.end()) zip5Used[g->first] = true;
        rowsOf(code, g == zip5.end() ? nullptr : &g->second, value);
    }
    // A group whose codes all had one city and one town lost its 7-digit entries in the package.
    for (const auto& [code, value] : zip5)
        if (!zip5Used.contains(code)) ++out.leftOut;
    // Codes all have seven digits, so comparing them as text gives numeric order. The sort must be
    // stable to keep the towns of one code in the order group first, own entry after.
    std::stable_sort(out.rows.begin(), out.rows.end(),
                     [](const PostalRow& a, const PostalRow& b) { return a.postalCode < b.postalCode; });
    return out;
}

}  // namespace qv::addressmaster
