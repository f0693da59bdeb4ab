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

std::string RunSum::Of(std::string_view bytes) {
    RunSum sum;
    sum.Add(bytes);
    return sum.Hex();
}

namespace {

constexpr std::size_t kReachHead = 20 + 1 + 20 + 1 + kRunSumHex + 1 + kRunSumHex + 1 + 3 + 1;
// Where the reach block's own checksum stands: of the bytes before it.
constexpr std::size_t kReachSumAt = kRunReachBytes - kRunSumHex - 1;
constexpr std::string_view kSumKey = "sum";

template <class Number>
bool ParseNumber(std::string_view text, Number& value) {
    unsigned long long parsed = 0;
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

// A value of one word that a run writes (a birth time, a generation).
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
    // Whatever bytes a machine's name holds, none of them at all included.
    {"host", [](const RunNote& n, std::string& v) { return v = n.host, true; },
     [](RunNote& n, std::string_view v) { return n.host = v, true; }},
    {"machine", [](const RunNote& n, std::string& v) { return v = n.machine, true; },
     [](RunNote& n, std::string_view v) { return n.machine = v, true; }},
    {"pid", [](const RunNote& n, std::string& v) { return v = Decimal(n.pid), true; },
     [](RunNote& n, std::string_view v) { return ParseNumber(v, n.pid) && n.pid > 0; }},
    {"disk", [](const RunNote& n, std::string& v) { return v = n.disk, true; },
     [](RunNote& n, std::string_view v) { return !v.empty() && (n.disk = v, true); }},
    {"ino", [](const RunNote& n, std::string& v) { return n.made && (v = Decimal(n.ino), true); },
     [](RunNote& n, std::string_view v) { return (n.made = ParseNumber(v, n.ino)); }},
    {"born", [](const RunNote& n, std::string& v) { return n.made && (v = n.born, true); },
     [](RunNote& n, std::string_view v) { return IsWord(v) && (n.born = v, true); }},
    {"gen", [](const RunNote& n, std::string& v) { return n.made && (v = n.generation, true); },
     [](RunNote& n, std::string_view v) { return IsWord(v) && (n.generation = v, true); }},
    {"base", [](const RunNote& n, std::string& v) { return v = Decimal(n.base), true; },
     [](RunNote& n, std::string_view v) { return ParseNumber(v, n.base); }},
    {"old", [](const RunNote& n, std::string& v) { return v = Decimal(n.old), true; },
     [](RunNote& n, std::string_view v) { return ParseNumber(v, n.old); }},
    {"copy-sum", [](const RunNote& n, std::string& v) { return !n.copySum.empty() && (v = n.copySum, true); },
     [](RunNote& n, std::string_view v) { return IsSum(v) && (n.copySum = v, true); }},
    {"file", [](const RunNote& n, std::string& v) { return v = n.file.string(), true; },
     [](RunNote& n, std::string_view v) {
         if (v.find('\0') != std::string_view::npos) return false;
         n.file = std::filesystem::path(std::string(v));
         return n.file.is_absolute();
     }},
};
// The reach block's values; its layout, padding and checksum are the writer's text's to match.
bool ReadReach(std::string_view block, RunNote& note) {
    if (!ParseNumber(block.substr(0, 20), note.low) || !ParseNumber(block.substr(21, 20), note.high) || note.low > note.high)
        return false;
    note.lowSum = block.substr(42, kRunSumHex);
    note.highSum = block.substr(43 + kRunSumHex, kRunSumHex);
    std::size_t count = 0;
    if (!IsSum(note.lowSum) || !IsSum(note.highSum) || !ParseNumber(block.substr(44 + 2 * kRunSumHex, 3), count) ||
        count > static_cast<std::size_t>(kRunWritePages))
        return false;
    // None (a change no kill leaves half done: the file emptied), or one for each page boundary
    // between low and high.
    const off_t first = note.low / kRunPage * kRunPage + kRunPage;
    const std::size_t boundaries = note.high > first ? static_cast<std::size_t>((note.high - 1 - first) / kRunPage + 1) : 0;
    if (count != 0 && count != boundaries) return false;
    for (std::size_t i = 0, at = kReachHead; i < count; ++i, at += kRunSumHex + 1) {
        const std::string_view sum = block.substr(at, kRunSumHex);
        if (!IsSum(sum)) return false;
        note.between.emplace_back(sum);
    }
    return true;
}

}  // namespace

std::string RunReachBlock(off_t low, off_t high, const std::string& lowSum, const std::string& highSum,
                          const std::vector<std::string>& between) {
    char head[kReachHead + 1];
    std::snprintf(head, sizeof head, "%020lld %020lld %s %s %03zu\n", static_cast<long long>(low),
                  static_cast<long long>(high), lowSum.c_str(), highSum.c_str(), between.size());
    std::string block(head, kReachHead);
    for (const std::string& sum : between) block += sum + "\n";
    block.resize(kReachSumAt, '.');
    block += RunSum::Of(block) + "\n";
    return block;
}

std::string RunNoteText(const RunNote& note) {
    std::string body;
    for (const NoteKey& key : kNoteKeys) {
        std::string value;
        if (key.put(note, value)) body += std::string(key.name) + " " + std::to_string(value.size()) + " " + value + "\n";
    }
    return RunReachBlock(note.low, note.high, note.lowSum, note.highSum, note.between) + body + std::string(kSumKey) +
           " " + RunSum::Of(body) + "\n";
}

std::optional<RunNote> ReadRunNote(std::string_view text) {
    RunNote note;
    if (text.size() > kRunNoteLimit || text.size() < kRunReachBytes || !ReadReach(text.substr(0, kRunReachBytes), note))
        return std::nullopt;
    // The entries up to the checksum, each taken by its key; which keys, in which order, and the
    // checksums are the writer's text's to match.
    const std::string_view body = text.substr(kRunReachBytes);
    for (std::size_t at = 0;;) {
        const std::size_t blank = body.find(' ', at);
        if (blank == std::string_view::npos) return std::nullopt;
        const std::string_view name = body.substr(at, blank - at);
        if (name == kSumKey) break;
        const NoteKey* key =
            std::find_if(std::begin(kNoteKeys), std::end(kNoteKeys), [&](const NoteKey& k) { return k.name == name; });
        const std::size_t space = body.find(' ', blank + 1);
        std::size_t length = 0;
        if (key == std::end(kNoteKeys) || space == std::string_view::npos ||
            !ParseNumber(body.substr(blank + 1, space - blank - 1), length) || length >= body.size() - space - 1 ||
            !key->take(note, body.substr(space + 1, length)))
            return std::nullopt;
        at = space + 1 + length + 1;
    }
    // What goes together.
    if (!note.made && note.kind != RunKind::New) return std::nullopt;
    if ((note.kind == RunKind::Overwrite) == note.copySum.empty()) return std::nullopt;
    if (note.base > note.old || (note.kind != RunKind::Append && note.base != 0)) return std::nullopt;
    // A note is its writer's text to the byte (its keys in their order, each once, no number
    // spelled another way, its checksums right), and nothing after it.
    if (text != RunNoteText(note)) return std::nullopt;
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

}  // namespace qv
