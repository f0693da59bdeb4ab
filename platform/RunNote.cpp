#include "platform/RunNote.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <iterator>
#include <limits>
#include <type_traits>

#include <openssl/evp.h>

namespace qv {

RunSum::RunSum() : ctx_(EVP_MD_CTX_new()) { Reset(); }
RunSum::RunSum(const RunSum& other) : ctx_(EVP_MD_CTX_new()) { EVP_MD_CTX_copy_ex(ctx_, other.ctx_); }
RunSum& RunSum::operator=(const RunSum& other) {
    if (this != &other) EVP_MD_CTX_copy_ex(ctx_, other.ctx_);
    return *this;
}
RunSum::~RunSum() { EVP_MD_CTX_free(ctx_); }
void RunSum::Reset() { EVP_DigestInit_ex(ctx_, EVP_sha256(), nullptr); }
void RunSum::Add(std::string_view bytes) { EVP_DigestUpdate(ctx_, bytes.data(), bytes.size()); }

std::string RunSum::Hex() const {
    EVP_MD_CTX* end = EVP_MD_CTX_new();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_MD_CTX_copy_ex(end, ctx_);
    EVP_DigestFinal_ex(end, digest, &size);
    EVP_MD_CTX_free(end);
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < kRunSumHex / 2 && i < size; ++i) {
        hex += digits[digest[i] >> 4];
        hex += digits[digest[i] & 15];
    }
    return hex;
}

const std::string& RunSum::Empty() {
    static const std::string sum = RunSum().Hex();
    return sum;
}

namespace {

constexpr std::size_t kReachHead = 20 + 1 + 20 + 1 + kRunSumHex + 1 + kRunSumHex + 1 + 3 + 1;

template <class Number>
bool ParseNumber(std::string_view text, Number& value) {
    unsigned long long parsed = 0;
    if (text.empty() || text.front() == '+' || text.front() == '-') return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (ec != std::errc() || end != text.data() + text.size()) return false;
    // Lengths and process numbers are signed: a number beyond their range is none of a run's.
    if constexpr (std::is_signed_v<Number>) {
        if (parsed > static_cast<unsigned long long>(std::numeric_limits<Number>::max())) return false;
    } else if (parsed > std::numeric_limits<Number>::max()) {
        return false;
    }
    value = static_cast<Number>(parsed);
    return true;
}

bool IsSum(std::string_view text) {
    return text.size() == kRunSumHex && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// A value of one line that a run writes: printable bytes (a host's name, a birth time).
bool IsWord(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) > ' '; });
}

// The texts of RunKind's noted kinds, in its order from Append.
constexpr std::string_view kWays[] = {"append", "new", "overwrite"};

// One key of a note: how its value is written (false: the note has none) and read.
struct NoteKey {
    std::string_view name;
    bool (*put)(const RunNote& note, std::string& value);
    bool (*take)(RunNote& note, std::string_view value);
};

template <class Number>
std::string Decimal(Number n) {
    return std::to_string(n);
}

const NoteKey kNoteKeys[] = {
    {"way",
     [](const RunNote& n, std::string& v) {
         v = kWays[static_cast<int>(n.kind) - static_cast<int>(RunKind::Append)];
         return true;
     },
     [](RunNote& n, std::string_view v) {
         const auto at = std::find(std::begin(kWays), std::end(kWays), v);
         if (at == std::end(kWays)) return false;
         n.kind = static_cast<RunKind>(static_cast<int>(RunKind::Append) + (at - std::begin(kWays)));
         return true;
     }},
    {"host", [](const RunNote& n, std::string& v) { return !(v = n.host).empty(); },
     [](RunNote& n, std::string_view v) { return IsWord(v) && !(n.host = v).empty(); }},
    {"pid", [](const RunNote& n, std::string& v) { return !(v = Decimal(n.pid)).empty(); },
     [](RunNote& n, std::string_view v) { return ParseNumber(v, n.pid) && n.pid > 0; }},
    {"dev", [](const RunNote& n, std::string& v) { return n.made && !(v = Decimal(n.dev)).empty(); },
     [](RunNote& n, std::string_view v) { return ParseNumber(v, n.dev); }},
    {"ino", [](const RunNote& n, std::string& v) { return n.made && !(v = Decimal(n.ino)).empty(); },
     [](RunNote& n, std::string_view v) { return (n.made = ParseNumber(v, n.ino)); }},
    {"born", [](const RunNote& n, std::string& v) { return n.made && !(v = n.born).empty(); },
     [](RunNote& n, std::string_view v) { return IsWord(v) && !(n.born = v).empty(); }},
    {"gen", [](const RunNote& n, std::string& v) { return n.made && !(v = n.generation).empty(); },
     [](RunNote& n, std::string_view v) { return IsWord(v) && !(n.generation = v).empty(); }},
    {"base", [](const RunNote& n, std::string& v) { return !(v = Decimal(n.base)).empty(); },
     [](RunNote& n, std::string_view v) { return ParseNumber(v, n.base); }},
    {"old", [](const RunNote& n, std::string& v) { return !(v = Decimal(n.old)).empty(); },
     [](RunNote& n, std::string_view v) { return ParseNumber(v, n.old); }},
    {"copy", [](const RunNote& n, std::string& v) { return !(v = n.copy).empty(); },
     [](RunNote& n, std::string_view v) {
         // Only the name counts: the folder is the one the note lies in, however it was spelled.
         const std::string_view name = v.substr(v.rfind('/') + 1);
         if (name.empty() || name == "." || name == ".." || name.find('\0') != std::string_view::npos) return false;
         n.copy = name;
         return true;
     }},
    {"copy-dev", [](const RunNote& n, std::string& v) { return !n.copy.empty() && !(v = Decimal(n.copyDev)).empty(); },
     [](RunNote& n, std::string_view v) { return ParseNumber(v, n.copyDev); }},
    {"copy-ino", [](const RunNote& n, std::string& v) { return !n.copy.empty() && !(v = Decimal(n.copyIno)).empty(); },
     [](RunNote& n, std::string_view v) { return ParseNumber(v, n.copyIno); }},
    {"copy-sum", [](const RunNote& n, std::string& v) { return !n.copy.empty() && !(v = n.copySum).empty(); },
     [](RunNote& n, std::string_view v) { return IsSum(v) && !(n.copySum = v).empty(); }},
    // The last, to the note's end.
    {"file", [](const RunNote& n, std::string& v) { return !(v = n.file.string()).empty(); },
     [](RunNote& n, std::string_view v) {
         if (v.find('\0') != std::string_view::npos) return false;
         n.file = std::filesystem::path(std::string(v));
         return n.file.is_absolute();
     }},
};
constexpr std::size_t kKeys = std::size(kNoteKeys);

}  // namespace

std::string RunReachBlock(off_t low, off_t high, const std::string& lowSum, const std::string& highSum,
                          const std::vector<std::string>& between) {
    char head[kReachHead + 1];
    std::snprintf(head, sizeof head, "%020lld %020lld %s %s %03zu\n", static_cast<long long>(low),
                  static_cast<long long>(high), lowSum.c_str(), highSum.c_str(), between.size());
    std::string block(head, kReachHead);
    for (const std::string& sum : between) block += sum + "\n";
    block.resize(kRunReachBytes - 1, '.');
    block += '\n';
    return block;
}

std::string RunNoteText(const RunNote& note) {
    std::string text = RunReachBlock(note.low, note.high, note.lowSum, note.highSum, note.between);
    for (std::size_t i = 0; i < kKeys; ++i) {
        std::string value;
        if (!kNoteKeys[i].put(note, value)) continue;
        text += std::string(kNoteKeys[i].name) + " " + value;
        if (i + 1 < kKeys) text += '\n';
    }
    return text;
}

std::optional<RunNote> ReadRunNote(std::string_view text) {
    RunNote note;
    if (text.size() > kRunNoteLimit || text.size() < kRunReachBytes || text[kRunReachBytes - 1] != '\n' ||
        text[20] != ' ' || text[41] != ' ' || text[42 + kRunSumHex] != ' ' || text[43 + 2 * kRunSumHex] != ' ' ||
        text[kReachHead - 1] != '\n')
        return std::nullopt;
    if (!ParseNumber(text.substr(0, 20), note.low) || !ParseNumber(text.substr(21, 20), note.high) || note.low > note.high)
        return std::nullopt;
    note.lowSum = text.substr(42, kRunSumHex);
    note.highSum = text.substr(43 + kRunSumHex, kRunSumHex);
    std::size_t count = 0;
    if (!IsSum(note.lowSum) || !IsSum(note.highSum) || !ParseNumber(text.substr(44 + 2 * kRunSumHex, 3), count) ||
        count > static_cast<std::size_t>(kRunWritePages))
        return std::nullopt;
    // None (a change no kill leaves half done: the file emptied), or one for each page boundary
    // between low and high.
    const off_t first = note.low / kRunPage * kRunPage + kRunPage;
    const std::size_t boundaries = note.high > first ? static_cast<std::size_t>((note.high - 1 - first) / kRunPage + 1) : 0;
    if (count != 0 && count != boundaries) return std::nullopt;
    std::size_t at = kReachHead;
    for (std::size_t i = 0; i < count; ++i, at += kRunSumHex + 1) {
        const std::string_view sum = text.substr(at, kRunSumHex + 1);
        if (sum.size() != kRunSumHex + 1 || sum.back() != '\n' || !IsSum(sum.substr(0, kRunSumHex))) return std::nullopt;
        note.between.emplace_back(sum.substr(0, kRunSumHex));
    }
    if (text.substr(at, kRunReachBytes - 1 - at).find_first_not_of('.') != std::string_view::npos) return std::nullopt;
    text.remove_prefix(kRunReachBytes);
    bool seen[kKeys] = {};
    while (!seen[kKeys - 1]) {
        const std::size_t blank = text.find(' ');
        if (blank == std::string_view::npos) return std::nullopt;
        const std::string_view key = text.substr(0, blank);
        text.remove_prefix(blank + 1);
        const auto it = std::find_if(std::begin(kNoteKeys), std::end(kNoteKeys), [&](const NoteKey& k) { return k.name == key; });
        const std::size_t index = static_cast<std::size_t>(it - std::begin(kNoteKeys));
        if (it == std::end(kNoteKeys) || seen[index]) return std::nullopt;
        seen[index] = true;
        const std::size_t end = index == kKeys - 1 ? text.size() : text.find('\n');
        if (end == std::string_view::npos || !it->take(note, text.substr(0, end))) return std::nullopt;
        text.remove_prefix(std::min(text.size(), end + 1));
    }
    const auto has = [&](std::string_view name) {
        return seen[std::find_if(std::begin(kNoteKeys), std::end(kNoteKeys), [&](const NoteKey& k) { return k.name == name; }) -
                    std::begin(kNoteKeys)];
    };
    // What every run notes, and what goes together.
    if (!has("way") || !has("host") || !has("pid") || has("dev") != has("ino")) return std::nullopt;
    if (!note.made && (note.kind != RunKind::New || has("born") || has("gen"))) return std::nullopt;
    const bool copied = has("copy") && has("copy-dev") && has("copy-ino") && has("copy-sum");
    if ((note.kind == RunKind::Overwrite) != copied ||
        (!copied && (has("copy") || has("copy-dev") || has("copy-ino") || has("copy-sum"))))
        return std::nullopt;
    if (note.base > note.old || (note.kind != RunKind::Append && note.base != 0)) return std::nullopt;
    return note;
}

std::optional<std::string> NotedSum(const RunNote& note, off_t length) {
    if (length == note.high) return note.highSum;
    if (length == note.low) return note.lowSum;
    const off_t first = note.low / kRunPage * kRunPage + kRunPage;
    if (length < first || length > note.high || length % kRunPage != 0) return std::nullopt;
    const std::size_t at = static_cast<std::size_t>((length - first) / kRunPage);
    if (at >= note.between.size()) return std::nullopt;
    return note.between[at];
}

std::string RunNoteValue(std::string_view text, std::string_view key) {
    const std::string marker = "\n" + std::string(key) + " ";
    const std::size_t at = text.find(marker);
    if (at == std::string_view::npos) return {};
    std::string_view value = text.substr(at + marker.size());
    if (key != "file") value = value.substr(0, value.find('\n'));
    if (value.find('\0') != std::string_view::npos) return {};
    return std::string(value);
}

}  // namespace qv
