#include "searchlib/Hyphenation.h"

#include "searchlib/FileCache.h"
#include "searchlib/NumberText.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>
#include <vector>

namespace zelmot {
namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Opens a dictionary file for reading (Regular when open); a name that exists but is no regular
// file cannot be read.
FileState OpenDictionaryFile(const std::string& path, File& file) {
    FileIdentity id;
    if (const FileState state = StatFile(path, id); state != FileState::Regular) return state;
    file.reset(std::fopen(path.c_str(), "rb"));
    return file ? FileState::Regular : FileState::Unreadable;
}

// The number written with the area-code length L. K is the 9-character key: the digits after the
// leading zero of a 10-digit number, or a whole 9-digit number (which begins with "0").
std::string FormatKey(std::string_view k, int len) {
    std::string out;
    if (k[0] != '0') {
        if (len == 0) return "0" + std::string(k);
        out = "0";
        if (len >= 2 && len <= 6) out += k.substr(0, static_cast<std::size_t>(len - 1));
        out += '-';
        if (len >= 1 && len <= 5) {
            out += k.substr(static_cast<std::size_t>(len - 1), static_cast<std::size_t>(6 - len));
            out += '-';
        }
        // A length above 6 leaves "0-" and the subscriber number; the final comparison of digits
        // refuses it.
    } else {
        if (len < 1 || len > 5) return {};
        out = std::string(k.substr(0, static_cast<std::size_t>(len))) + '-';
        if (len <= 4) {
            out += k.substr(static_cast<std::size_t>(len), static_cast<std::size_t>(5 - len));
            out += '-';
        }
    }
    out += k.substr(5, 4);
    return out;
}

// A 5- or 6-digit number was padded with four zeros to a whole key; they and their hyphen go again.
std::string DropPlaceholder(std::string s) {
    return s.size() >= 5 ? s.substr(0, s.size() - 5) : std::string();
}

int Nibble(unsigned char b, bool high) { return high ? b >> 4 : b & 0x0F; }

// The additions file as bytes, kept between calls while it stays the same (FileCache.h); null when
// it is missing or unreadable. A file larger than kKeptAdditionBytes is read on every call.
constexpr std::size_t kKeptAdditionBytes = 64 * 1024;
using AdditionBytes = std::vector<std::uint8_t>;

TFileCache<AdditionBytes>& AdditionCache() {
    static TFileCache<AdditionBytes> cache(2);
    return cache;
}

std::shared_ptr<const AdditionBytes> AdditionFile(const std::string& path) {
    FileIdentity id;
    if (StatFile(path, id) != FileState::Regular) return nullptr;
    if (auto kept = AdditionCache().Find(path, id)) return kept;
    auto bytes = std::make_shared<AdditionBytes>();
    std::int64_t readStart = 0;
    if (ReadWholeFile(path, *bytes, id, readStart) != FileState::Regular) return nullptr;
    if (bytes->size() <= kKeptAdditionBytes) AdditionCache().Keep(path, id, readStart, bytes);
    return bytes;
}

// The length that the first matching and effective addition gives the key, if any.
std::optional<int> AdditionLength(const std::string& path, std::string_view key, CivilDate date) {
    const auto file = AdditionFile(path);
    if (!file) return std::nullopt;
    for (std::size_t at = 0; at + 5 <= file->size(); at += 5) {
        const std::uint8_t* r = file->data() + at;
        const int digits[5] = {Nibble(r[0], false), Nibble(r[1], true), Nibble(r[1], false),
                               Nibble(r[2], true), Nibble(r[2], false)};
        bool matches = true;
        for (std::size_t i = 0; i < 5 && digits[i] != 15; ++i)
            if (key[i] != static_cast<char>('0' + digits[i])) {
                matches = false;
                break;
            }
        const CivilDate effective{1997 + Nibble(r[3], true), Nibble(r[3], false), r[4]};
        if (matches && date >= effective) return Nibble(r[0], true);
    }
    return std::nullopt;
}

// The length that DBHYP gives a sought value: the record with that value, else the last record
// below it (0 when none is). The file is read in chunks; a record cut short by the end of the file
// counts only when the search reaches it.
int TableLength(std::FILE* file, std::int64_t sought, int& len) {
    unsigned char buf[3 * 1365];
    std::size_t kept = 0;
    int last = 0;
    for (;;) {
        const std::size_t n = std::fread(buf + kept, 1, sizeof buf - kept, file);
        if (n == 0) break;
        const std::size_t have = kept + n;
        std::size_t i = 0;
        for (; i + 3 <= have; i += 3) {
            const int value = Nibble(buf[i], false) * 10000 + Nibble(buf[i + 1], true) * 1000 +
                              Nibble(buf[i + 1], false) * 100 + Nibble(buf[i + 2], true) * 10 +
                              Nibble(buf[i + 2], false);
            const int recordLength = Nibble(buf[i], true);
            if (value == sought) {
                len = recordLength;
                return kHyphenated;
            }
            if (value > sought) {
                len = last;
                return kHyphenated;
            }
            last = recordLength;
        }
        kept = have - i;
        std::memmove(buf, buf + i, kept);
    }
    if (std::ferror(file)) return kTableUnreadable;
    if (kept != 0) return kTableCut;
    len = last;
    return kHyphenated;
}

std::string WithoutHyphens(std::string_view s) {
    std::string out;
    for (char c : s)
        if (c != '-') out += c;
    return out;
}

// Writes a result whose digits are those of the number, else leaves the output empty. The output
// holds 13 characters: a longer text (only a number given with many hyphens can be) is cut first,
// so what is written always spells the number whole.
int Deliver(std::string text, const std::string& digits, char* output) {
    if (text.size() > kHyphenOutputSize - 1) text.resize(kHyphenOutputSize - 1);
    if (WithoutHyphens(text) != digits) return kNotHyphenated;
    std::memcpy(output, text.data(), text.size());
    return kHyphenated;
}

// The fixed forms of service numbers; empty for any other number.
std::string ServiceForm(const std::string& d) {
    auto groups = [&](std::initializer_list<std::size_t> lengths) {
        std::string out;
        std::size_t pos = 0;
        for (std::size_t g : lengths) {
            if (pos > 0) out += '-';
            out += d.substr(pos, g);
            pos += g;
        }
        return out;
    };
    if (d.size() == 11) return d.starts_with("0800") ? groups({4, 7}) : groups({3, 4, 4});
    if (d.size() == 10) {
        if (d.starts_with("0120")) return groups({4, 6});
        if (d.starts_with("0990")) return groups({4, 1, 5});
        if (d.starts_with("0180") || d.starts_with("0570")) return groups({4, 2, 4});
    }
    return {};
}

}  // namespace

CivilDate UtcDateOf(std::int64_t seconds) {
    // Days since 1970-01-01 counted into 400-year eras of the Gregorian calendar, the year taken
    // to begin on 1 March so that the leap day falls at its end.
    const std::int64_t days = (seconds >= 0 ? seconds : seconds - 86'399) / 86'400 + 719'468;  // from 0000-03-01
    const std::int64_t era = (days >= 0 ? days : days - 146'096) / 146'097;
    const std::int64_t dayOfEra = days - era * 146'097;
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1'460 + dayOfEra / 36'524 - dayOfEra / 146'096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;  // 0 = March
    const int day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    const int month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    const int year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
    return {year, month, day};
}

CivilDate CurrentUtcDate() { return UtcDateOf(static_cast<std::int64_t>(std::time(nullptr))); }

namespace {

// DBHYP read record by record from its start for one lookup.
class FileScanLookup final : public THyphenLookup {
public:
    explicit FileScanLookup(const std::string& path) : path_(path) {}
    int Length(std::int64_t sought, int& len) override {
        File file;
        switch (OpenDictionaryFile(path_, file)) {
        case FileState::Missing: return kTableMissing;
        case FileState::Unreadable: return kTableUnreadable;
        case FileState::Regular: break;
        }
        return TableLength(file.get(), sought, len);
    }

private:
    const std::string& path_;
};

}  // namespace

namespace {

// The tables of the dictionary folders used lately.
TFileCache<THyphenTable::Table>& TableCache() {
    static TFileCache<THyphenTable::Table> cache(4);
    return cache;
}

}  // namespace

void THyphenTable::Load() {
    loaded_ = true;
    FileIdentity id;
    const auto failed = [this](FileState state) {
        status_ = state == FileState::Missing ? kTableMissing : kTableUnreadable;
    };
    if (const FileState state = StatFile(path_, id); state != FileState::Regular) return failed(state);
    if ((table_ = TableCache().Find(path_, id))) return;

    std::vector<std::uint8_t> bytes;
    std::int64_t readStart = 0;
    if (const FileState state = ReadWholeFile(path_, bytes, id, readStart); state != FileState::Regular)
        return failed(state);
    auto table = std::make_shared<Table>();
    const std::size_t count = bytes.size() / 3;
    table->values.reserve(count);
    table->lengths.reserve(count);
    for (std::size_t i = 0; i < count * 3; i += 3) {
        const unsigned char* r = &bytes[i];
        table->values.push_back(Nibble(r[0], false) * 10000 + Nibble(r[1], true) * 1000 + Nibble(r[1], false) * 100 +
                                Nibble(r[2], true) * 10 + Nibble(r[2], false));
        table->lengths.push_back(static_cast<std::uint8_t>(Nibble(r[0], true)));
    }
    table->cutTail = bytes.size() % 3 != 0;
    table->ascending = std::is_sorted(table->values.begin(), table->values.end());
    TableCache().Keep(path_, id, readStart, table);
    table_ = std::move(table);
}

int THyphenTable::Length(std::int64_t sought, int& len) {
    if (!loaded_) Load();
    if (status_ != kHyphenated) return status_;
    const std::vector<std::int32_t>& values = table_->values;
    const std::vector<std::uint8_t>& lengths = table_->lengths;
    // The scan stops at the first record at or above the sought value.
    const auto at = table_->ascending ? std::lower_bound(values.begin(), values.end(), sought)
                                      : std::find_if(values.begin(), values.end(),
                                                     [sought](std::int32_t v) { return v >= sought; });
    const auto i = static_cast<std::size_t>(at - values.begin());
    if (at == values.end()) {
        if (table_->cutTail) return kTableCut;
        len = values.empty() ? 0 : lengths.back();
    } else {
        len = *at == sought ? lengths[i] : i > 0 ? lengths[i - 1] : 0;
    }
    return kHyphenated;
}

int HyphenateTel(std::string_view number, char* output, const std::string& dbhypPath,
                 const std::string& dbhypaddPath, CivilDate date) {
    FileScanLookup table(dbhypPath);
    return HyphenateTel(number, output, table, dbhypaddPath, date);
}

int HyphenateTel(std::string_view number, char* output, THyphenLookup& table, const std::string& dbhypaddPath,
                 CivilDate date) {
    std::memset(output, 0, kHyphenOutputSize);
    number = number.substr(0, number.find('\0'));
    const std::string d = NumberCharacters(number);

    if (std::string service = ServiceForm(d); !service.empty()) return Deliver(service, d, output);

    std::string key;
    bool prefixOnly = false;  // the number is only the beginning of one
    switch (d.size()) {
    case 10: key = d.substr(1); break;
    case 9: key = d; break;
    case 6: key = d.substr(1) + "0000"; prefixOnly = true; break;
    case 5: key = d + "0000"; prefixOnly = true; break;
    default: return kNotHyphenated;
    }

    if (auto len = AdditionLength(dbhypaddPath, key, date)) {
        std::string text = FormatKey(key, *len);
        if (prefixOnly) text = DropPlaceholder(text);
        return Deliver(text, d, output);
    }

    int len = 0;
    if (int rc = table.Length(LeadingDecimal(std::string_view(key).substr(0, 5)), len); rc != kHyphenated)
        return rc;
    std::string text = FormatKey(key, len);
    if (text.empty()) text = std::string(number);
    else if (prefixOnly) text = DropPlaceholder(text);
    return Deliver(text, d, output);
}

}  // namespace zelmot
