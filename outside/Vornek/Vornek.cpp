// Vornek.so: our stand-in for the maker's telephone-hyphenation library. It writes a Japanese
// telephone number in its groups ("0312345678" → "03-1234-5678") by the area codes of its
// dictionary.
//
// Dictionary file <dicFolder>/Vornek.dic, written by the build from the one area-code table:
//   ASCII text, at most 64 KiB; lines end with LF (a CR before it is ignored)
//   empty lines and lines beginning with '#' are ignored; every other line is
//     code length g1 g2 g3      five fields separated by blanks or tabs
//   code    1 to 7 digits, the first a '0'          ("03", "0422", "090", "0829652")
//   length  digits of a whole number with this code, from the length of code up to 13
//   g1..g3  digits of each written group: g1 at least 1, g1 + g2 + g3 = length; a group of 0
//           digits is not written, and after one no later group may have digits
// A file that breaks any rule is refused whole: the numbers are then left unhyphenated.
//
// A number is hyphenated by the longest code of the dictionary that begins it among the codes for
// numbers of its length. Dictionaries are read once per folder and then shared read-only, so the
// search worker threads may call GetHyphen at the same time.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "outside/Vornek/VornekApi.h"

namespace {

struct Entry {
    std::string code;
    std::size_t length = 0;
    std::size_t groups[3] = {};
};

using Dictionary = std::vector<Entry>;

constexpr std::size_t kMaxFileSize = 64 * 1024;

bool AllDigits(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<std::size_t> SmallNumber(const std::string& s) {
    if (!AllDigits(s) || s.size() > 2) return std::nullopt;
    return static_cast<std::size_t>(std::stoi(s));
}

std::optional<Entry> ParseLine(const std::string& line) {
    std::istringstream fields(line);
    std::string code, length, g1, g2, g3, extra;
    if (!(fields >> code >> length >> g1 >> g2 >> g3) || (fields >> extra)) return std::nullopt;
    Entry e;
    e.code = code;
    const auto n = SmallNumber(length);
    const auto a = SmallNumber(g1), b = SmallNumber(g2), c = SmallNumber(g3);
    if (!AllDigits(code) || code.size() > 7 || code[0] != '0' || !n || !a || !b || !c) return std::nullopt;
    e.length = *n;
    e.groups[0] = *a;
    e.groups[1] = *b;
    e.groups[2] = *c;
    if (e.length < code.size() || e.length > 13 || *a == 0 || *a + *b + *c != e.length || (*b == 0 && *c != 0))
        return std::nullopt;
    return e;
}

std::shared_ptr<const Dictionary> ReadDictionary(const std::string& folder) {
    std::ifstream in(folder + vornek::kDictionaryFile, std::ios::binary);
    if (!in) return nullptr;
    // Read as long as it is, not into a buffer of the largest size: the file is a few kilobytes,
    // and the first telephone number shown waits for it.
    std::string content;
    char chunk[4096];
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        content.append(chunk, static_cast<std::size_t>(in.gcount()));
        if (content.size() > kMaxFileSize) return nullptr;
    }
    if (in.bad()) return nullptr;

    auto dictionary = std::make_shared<Dictionary>();
    std::istringstream lines(content);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        auto entry = ParseLine(line);
        if (!entry) return nullptr;
        dictionary->push_back(std::move(*entry));
    }
    return dictionary;
}

// The dictionary of a folder, read on first use. A folder whose file cannot be read is asked again
// next time (the file may be written meanwhile).
std::shared_ptr<const Dictionary> DictionaryOf(const std::string& folder) {
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<const Dictionary>> cache;
    std::lock_guard lock(mutex);
    auto& slot = cache[folder];
    if (!slot) slot = ReadDictionary(folder);
    return slot;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int GetHyphen(const char* tel, char* out, const char* dicFolder,
                                                                 const vornek::SystemTime* /*now*/) {
    if (!tel || !out || !dicFolder) return vornek::kHyphenBadArgument;
    std::string digits;
    for (const char* p = tel; *p; ++p) {
        if (*p >= '0' && *p <= '9') digits.push_back(*p);
        else if (*p != ' ' && *p != '-') return vornek::kHyphenNotANumber;
    }
    if (digits.empty()) return vornek::kHyphenNotANumber;

    std::string folder(dicFolder);
    if (!folder.empty() && folder.back() != '/') folder.push_back('/');
    const auto dictionary = DictionaryOf(folder);
    if (!dictionary) return vornek::kHyphenNoDictionary;

    const Entry* best = nullptr;
    for (const Entry& e : *dictionary)
        if (e.length == digits.size() && digits.compare(0, e.code.size(), e.code) == 0 &&
            (!best || e.code.size() > best->code.size()))
            best = &e;
    if (!best) return vornek::kHyphenUnknownCode;

    std::string written;
    std::size_t pos = 0;
    for (std::size_t g : best->groups) {
        if (g == 0) break;
        if (!written.empty()) written.push_back('-');
        written.append(digits, pos, g);
        pos += g;
    }
    if (written.size() > vornek::kHyphenBufferSize) return vornek::kHyphenTooLong;
    std::memset(out, 0, vornek::kHyphenBufferSize);
    std::memcpy(out, written.data(), written.size());
    return vornek::kHyphenOk;
}
