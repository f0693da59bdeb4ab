#include "platform/RunNote.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <iterator>
#include <limits>
#include <map>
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
// Where the reach block's own checksum stands: of the bytes before it. The build before ended its
// block there, with '.' and '\n' and no checksum.
constexpr std::size_t kReachSumAt = kRunReachBytes - kRunSumHex - 1;
constexpr std::size_t kPreviousReachBytes = kReachSumAt;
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

// A number as a note holds it: a text that does not read as one leaves value 0, for the writer's
// text, compared last, to refuse.
template <class Number>
bool Read(std::string_view text, Number& value) {
    ParseNumber(text, value);
    return true;
}

// Hex digits in lower case, size of them: a checksum, a change time.
bool IsHex(std::string_view text, std::size_t size = kRunSumHex) {
    return text.size() == size && std::all_of(text.begin(), text.end(), [](char c) {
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
         // One it does not know stays an append, for the writer's text to refuse.
         const auto at = std::find(std::begin(kWays), std::end(kWays), v);
         if (at != std::end(kWays)) n.kind = static_cast<RunKind>(static_cast<int>(RunKind::Append) + (at - std::begin(kWays)));
         return true;
     }},
    // Whatever bytes a machine's name holds, none of them at all included.
    {"host", [](const RunNote& n, std::string& v) { return v = n.host, true; },
     [](RunNote& n, std::string_view v) { return n.host = v, true; }},
    {"machine", [](const RunNote& n, std::string& v) { return v = n.machine, true; },
     [](RunNote& n, std::string_view v) { return n.machine = v, true; }},
    {"pid", [](const RunNote& n, std::string& v) { return v = Decimal(n.pid), true; },
     [](RunNote& n, std::string_view v) { return Read(v, n.pid) && n.pid > 0; }},
    // None where the system tells no start times (and in the notes of the build before this key).
    {"start", [](const RunNote& n, std::string& v) { return n.start != 0 && (v = Decimal(n.start), true); },
     [](RunNote& n, std::string_view v) { return Read(v, n.start); }},
    // None where the system does not say (and in the notes of the builds before this key).
    {"pidns", [](const RunNote& n, std::string& v) { return n.pidSpace != 0 && (v = Decimal(n.pidSpace), true); },
     [](RunNote& n, std::string_view v) { return Read(v, n.pidSpace); }},
    {"disk", [](const RunNote& n, std::string& v) { return v = n.disk, true; },
     [](RunNote& n, std::string_view v) { return !v.empty() && (n.disk = v, true); }},
    {"disk-born", [](const RunNote& n, std::string& v) { return !n.diskBorn.empty() && (v = n.diskBorn, true); },
     [](RunNote& n, std::string_view v) { return IsWord(v) && (n.diskBorn = v, true); }},
    {"folder-changed", [](const RunNote& n, std::string& v) { return !n.folderChanged.empty() && (v = n.folderChanged, true); },
     [](RunNote& n, std::string_view v) { return IsHex(v, kRunChangeHex) && (n.folderChanged = v, true); }},
    {"ino", [](const RunNote& n, std::string& v) { return n.made && (v = Decimal(n.ino), true); },
     [](RunNote& n, std::string_view v) { return n.made = Read(v, n.ino); }},
    {"born", [](const RunNote& n, std::string& v) { return n.made && (v = n.born, true); },
     [](RunNote& n, std::string_view v) { return IsWord(v) && (n.born = v, true); }},
    {"gen", [](const RunNote& n, std::string& v) { return n.made && (v = n.generation, true); },
     [](RunNote& n, std::string_view v) { return IsWord(v) && (n.generation = v, true); }},
    {"place", [](const RunNote& n, std::string& v) { return n.made && !n.place.empty() && (v = n.place, true); },
     [](RunNote& n, std::string_view v) {
         return !v.empty() && v.front() == '/' && v.find('\0') == std::string_view::npos && (n.place = v, true);
     }},
    {"before", [](const RunNote& n, std::string& v) { return n.made && !n.before.empty() && (v = n.before, true); },
     [](RunNote& n, std::string_view v) { return IsHex(v, kRunChangeHex) && (n.before = v, true); }},
    {"base", [](const RunNote& n, std::string& v) { return v = Decimal(n.base), true; },
     [](RunNote& n, std::string_view v) { return Read(v, n.base); }},
    {"old", [](const RunNote& n, std::string& v) { return v = Decimal(n.old), true; },
     [](RunNote& n, std::string_view v) { return Read(v, n.old); }},
    {"copy-sum", [](const RunNote& n, std::string& v) { return !n.copySum.empty() && (v = n.copySum, true); },
     [](RunNote& n, std::string_view v) { return IsHex(v) && (n.copySum = v, true); }},
    {"file", [](const RunNote& n, std::string& v) { return v = n.file.string(), true; },
     [](RunNote& n, std::string_view v) {
         if (v.find('\0') != std::string_view::npos) return false;
         n.file = std::filesystem::path(std::string(v));
         return n.file.is_absolute();
     }},
};
// The reach block's values; its layout, padding and checksum are the writer's text's to match.
bool ReadReach(std::string_view block, RunNote& note) {
    std::size_t count = 0;
    Read(block.substr(0, 20), note.low);
    Read(block.substr(21, 20), note.high);
    Read(block.substr(44 + 2 * kRunSumHex, 3), count);
    note.lowSum = block.substr(42, kRunSumHex);
    note.highSum = block.substr(43 + kRunSumHex, kRunSumHex);
    if (note.low > note.high || !IsHex(note.lowSum) || !IsHex(note.highSum)) return false;
    // None (a change no kill leaves half done: the file emptied), or one for each page boundary
    // between low and high.
    const off_t first = note.low / kRunPage * kRunPage + kRunPage;
    const std::size_t boundaries = note.high > first ? static_cast<std::size_t>((note.high - 1 - first) / kRunPage + 1) : 0;
    if (count != 0 && count != boundaries) return false;
    std::size_t at = kReachHead;
    for (std::size_t i = 0; i < count; ++i, at += kRunSumHex + 1) {
        const std::string_view sum = block.substr(at, kRunSumHex);
        if (!IsHex(sum)) return false;
        note.between.emplace_back(sum);
    }
    // The change time, where the run has first changed the file: the padding's dots else.
    if (block[at] == '.') return true;
    note.changed = block.substr(at, kRunChangeHex);
    return IsHex(note.changed, kRunChangeHex);
}

// The reach block, sealed by its own checksum, or as the build before wrote it (no checksum, no
// change time).
std::string ReachBlock(off_t low, off_t high, const std::string& lowSum, const std::string& highSum,
                       const std::vector<std::string>& between, const std::string& changed, bool sealed) {
    char head[kReachHead + 1];
    std::snprintf(head, sizeof head, "%020lld %020lld %s %s %03zu\n", static_cast<long long>(low),
                  static_cast<long long>(high), lowSum.c_str(), highSum.c_str(), between.size());
    std::string block(head, kReachHead);
    for (const std::string& sum : between) block += sum + "\n";
    block += changed;
    if (!sealed) {
        block.resize(kPreviousReachBytes - 1, '.');
        return block + "\n";
    }
    block.resize(kReachSumAt, '.');
    block += RunSum::Of(block) + "\n";
    return block;
}

// What goes together in a note of either layout: a file not made yet is a new one; an overwrite, and
// it alone, has its copy; a new file alone its folder's change time; a run's bytes begin at 0, but
// an append's at the old length, where it found the file (its cut-back goes there: an old length
// that is not where its bytes begin is a damaged one); and its reach never below where they begin.
bool Together(const RunNote& note, bool copy) {
    if (!note.made && (note.kind != RunKind::New || !note.place.empty() || !note.before.empty())) return false;
    if ((note.kind == RunKind::Overwrite) != copy) return false;
    if (!note.folderChanged.empty() && note.kind != RunKind::New) return false;
    if (note.low < note.base) return false;
    return note.kind == RunKind::Append ? note.base == note.old : note.base == 0;
}

// What a note of the build before holds beyond a RunNote: its values as it wrote them.
struct PreviousNote {
    RunNote note;
    std::string dev, copy, copyDev, copyIno;  // empty: not written
};
// The build before's keys, in its writer's order; each line "<key> <value>\n", "file" last and unended.
constexpr std::string_view kPreviousKeys[] = {"way",  "host", "pid",      "dev",      "ino",      "born",     "gen",
                                              "base", "old",  "copy",     "copy-dev", "copy-ino", "copy-sum", "file"};

// The build before's writer: the text it wrote for what the note holds.
std::string PreviousText(const PreviousNote& p) {
    const RunNote& n = p.note;
    std::map<std::string_view, std::string> values = {
        {"way", std::string(kWays[static_cast<int>(n.kind) - static_cast<int>(RunKind::Append)])},
        {"host", n.host},
        {"pid", Decimal(n.pid)},
        {"base", Decimal(n.base)},
        {"old", Decimal(n.old)},
        {"file", n.file.string()},
    };
    if (n.made) {
        values["dev"] = p.dev;
        values["ino"] = Decimal(n.ino);
        values["born"] = n.born;
        values["gen"] = n.generation;
    }
    if (!p.copy.empty()) {
        values["copy"] = p.copy;
        values["copy-dev"] = p.copyDev;
        values["copy-ino"] = p.copyIno;
        values["copy-sum"] = n.copySum;
    }
    std::string text = ReachBlock(n.low, n.high, n.lowSum, n.highSum, n.between, {}, false);
    for (const std::string_view key : kPreviousKeys) {
        const auto value = values.find(key);
        if (value == values.end() || value->second.empty()) continue;
        text += std::string(key) + " " + value->second;
        if (key != kPreviousKeys[std::size(kPreviousKeys) - 1]) text += '\n';
    }
    return text;
}

}  // namespace

std::string RunChangeTime(const struct timespec& time) {
    char hex[kRunChangeHex + 1];
    std::snprintf(hex, sizeof hex, "%08llx%08llx", static_cast<unsigned long long>(time.tv_sec) & 0xFFFFFFFFull,
                  static_cast<unsigned long long>(time.tv_nsec) & 0xFFFFFFFFull);
    return hex;
}

std::string RunReachBlock(off_t low, off_t high, const std::string& lowSum, const std::string& highSum,
                          const std::vector<std::string>& between, const std::string& changed) {
    return ReachBlock(low, high, lowSum, highSum, between, changed, true);
}

std::string RunNoteText(const RunNote& note) {
    std::string body;
    for (const NoteKey& key : kNoteKeys) {
        std::string value;
        if (key.put(note, value)) body += std::string(key.name) + " " + std::to_string(value.size()) + " " + value + "\n";
    }
    return RunReachBlock(note.low, note.high, note.lowSum, note.highSum, note.between, note.changed) + body +
           std::string(kSumKey) +
           " " + RunSum::Of(body) + "\n";
}

std::optional<RunNote> ReadRunNote(std::string_view text) {
    RunNote note;
    if (text.size() > kRunNoteLimit || text.size() < kRunReachBytes || !ReadReach(text.substr(0, kRunReachBytes), note))
        return std::nullopt;
    // The entries up to the checksum, each taken by its key, the walk kept inside the text; which
    // keys, in which order, how each is framed, and the checksums are the writer's text's to match.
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
            !Read(body.substr(blank + 1, space - blank - 1), length) || length >= body.size() - space - 1 ||
            !key->take(note, body.substr(space + 1, length)))
            return std::nullopt;
        at = space + 1 + length + 1;
    }
    if (!Together(note, !note.copySum.empty())) return std::nullopt;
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

std::optional<RunNote> ReadPreviousRunNote(std::string_view text) {
    PreviousNote p;
    RunNote& note = p.note;
    note.previous = true;
    if (text.size() > kRunNoteLimit || text.size() < kPreviousReachBytes || !ReadReach(text.substr(0, kPreviousReachBytes), note))
        return std::nullopt;
    // Its lines by key, the walk kept inside the text; which keys, in which order, each once, and
    // every number's spelling are its writer's text's to match.
    std::map<std::string_view, std::string_view> values;
    for (std::string_view rest = text.substr(kPreviousReachBytes); !rest.empty();) {
        const std::size_t blank = rest.find(' ');
        if (blank == std::string_view::npos) return std::nullopt;
        const std::string_view key = rest.substr(0, blank);
        rest.remove_prefix(blank + 1);
        const std::size_t end = key == "file" ? rest.size() : rest.find('\n');
        if (end == std::string_view::npos) return std::nullopt;
        values.emplace(key, rest.substr(0, end));
        rest.remove_prefix(std::min(rest.size(), end + 1));
    }
    const auto value = [&](std::string_view key) {
        const auto at = values.find(key);
        return at == values.end() ? std::string_view() : at->second;
    };
    // Its values as this build's keys take them: one a key refuses (a birth time of two words, a
    // checksum that is none) stays as a note starts, for its writer's text to refuse.
    const auto take = [&](std::string_view key) {
        return std::find_if(std::begin(kNoteKeys), std::end(kNoteKeys), [&](const NoteKey& k) { return k.name == key; })
            ->take(note, value(key));
    };
    unsigned long long number = 0;
    if (!take("way") || !IsWord(value("host")) || !take("pid") || !take("base") || !take("old") || !take("file"))
        return std::nullopt;
    note.host = value("host");
    if (values.count("ino") > 0) {
        take("ino"), take("born"), take("gen");
        if (!ParseNumber(value("dev"), number)) return std::nullopt;
        p.dev = value("dev");
        note.disk = "dev " + p.dev;
    }
    if (values.count("copy") > 0) {
        take("copy-sum");
        if (!ParseNumber(value("copy-dev"), number) || !ParseNumber(value("copy-ino"), number)) return std::nullopt;
        p.copy = value("copy");
        p.copyDev = value("copy-dev");
        p.copyIno = value("copy-ino");
    }
    if (!Together(note, !p.copy.empty())) return std::nullopt;
    if (text != PreviousText(p)) return std::nullopt;
    return note;
}

std::string PreviousHostTag(std::string_view hostName) {
    std::string tag;
    for (const char c : hostName)
        if (tag.size() < 24 && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) tag += c;
    return tag;
}

std::optional<std::filesystem::path> FileNamedIn(std::string_view damaged) {
    // The file's entry stands last but the checksum: looked for from the end, each candidate taken
    // only where its own length frames it to a line end.
    constexpr std::string_view kFileEntry = "\nfile ";
    for (std::size_t at = damaged.rfind(kFileEntry); at != std::string_view::npos;
         at = at == 0 ? std::string_view::npos : damaged.rfind(kFileEntry, at - 1)) {
        const std::size_t from = at + kFileEntry.size();
        const std::size_t space = damaged.find(' ', from);
        std::size_t length = 0;
        if (space == std::string_view::npos || !Read(damaged.substr(from, space - from), length) ||
            length >= damaged.size() - space - 1 || damaged[space + 1 + length] != '\n')
            continue;
        const std::string_view value = damaged.substr(space + 1, length);
        const std::filesystem::path file{std::string(value)};
        if (value.find('\0') == std::string_view::npos && file.is_absolute() && !file.filename().empty()) return file;
    }
    return std::nullopt;
}

}  // namespace qv
