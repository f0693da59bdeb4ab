// Readings of place names: the place entries of the IPA dictionary where a town is one of them,
// else what MeCab makes of the name.
#include "tools/addressmaster/AddressMaster.h"

#include "platform/text/Cp932.h"
#include "platform/text/WidthConvert.h"

#include <fstream>
#include <sstream>

#ifdef QV_HAVE_MECAB
#include <mecab.h>
#include <memory>
#include <mutex>
#endif

namespace qv::addressmaster {
namespace {

// Splits at each comma and knows no quoting. Empty fields in the middle are kept, but one after a
// final comma is dropped: "a,,c" gives three fields, "a,b," two.
std::vector<std::string> SplitCsv(const std::string& line) {
    std::vector<std::string> out;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, ',')) out.push_back(field);
    return out;
}

// Small half-width kana and their large forms (ｧ → ｱ, ｯ → ﾂ).
unsigned char LargeKana(unsigned char c) {
    static constexpr unsigned char kLarge[] = {0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xD4, 0xD5, 0xD6, 0xC2};
    return c >= 0xA7 && c <= 0xAF ? kLarge[c - 0xA7] : c;
}

}  // namespace

// Maps each place name to its reading. Where a name has several entries the one of lowest cost
// wins, and on equal cost the earlier line stays.
std::map<std::string, std::string> ReadPlaceReadings(const std::filesystem::path& csv) {
    std::ifstream in(csv, std::ios::binary);
    if (!in) throw MasterError("cannot read " + csv.string());
    std::map<std::string, std::pair<long, std::string>> best;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const auto f = SplitCsv(line);
        // surface, left id, right id, cost, part of speech and its four subdivisions, two
        // inflection fields, base form, reading, pronunciation
        if (f.size() < 12 || f[5] != "固有名詞" || f[6] != "地域" || f[11].empty()) continue;
        long cost = 0;
        try {
            cost = std::stol(f[3]);
        } catch (...) {
            continue;
        }
        auto [it, added] = best.try_emplace(f[0], cost, f[11]);
        if (!added && cost < it->second.first) it->second = {cost, f[11]};
    }
    std::map<std::string, std::string> out;
    for (auto& [name, entry] : best) out.emplace(name, std::move(entry.second));
    return out;
}

// Reduces a name or reading to half-width kana and digits. Other characters are dropped, and
// complete, which may be null, tells whether that happened.
std::string ReadingForm(const std::string& text, bool* complete, bool smallKanaLarge) {
    bool all = true;
    std::string katakana;
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t len = 0;
        const auto decoded = cp932::DecodeUtf8At(text, pos, len);
        // Skips one undecodable byte and tries again at the next, so the loop always advances.
        if (!decoded) {
            all = false;
            ++pos;
            continue;
        }
        pos += len;
        char32_t cp = *decoded;
        // Must come before the switch, so that small or old hiragana are folded too: U+3096
        // becomes U+30F6 (ヶ) and then ケ.
        if (cp >= 0x3041 && cp <= 0x3096) cp += 0x60;  // hiragana as katakana
        switch (cp) {
        case U'ヵ': cp = U'カ'; break;
        case U'ヶ': cp = U'ケ'; break;
        case U'ヮ': cp = U'ワ'; break;
        case U'ヰ': cp = U'イ'; break;
        case U'ヱ': cp = U'エ'; break;
        default: break;
        }
        if (cp >= 0xFF10 && cp <= 0xFF19) cp = U'0' + (cp - 0xFF10);
        const bool kept = (cp >= 0x30A1 && cp <= 0x30F4) || cp == U'ー' || (cp >= U'0' && cp <= U'9') ||
                          (cp >= 0xFF66 && cp <= 0xFF9F);
        if (kept)
            cp932::AppendUtf8(katakana, cp);
        else
            all = false;
    }
    std::string out = width::ToHalfWidthCp932(cp932::FromUtf8(katakana).value_or(std::string()));
    // Works byte by byte, so it has to follow the half-width conversion; in a two-byte character
    // the same byte values could be half of something else.
    if (smallKanaLarge)
        for (char& c : out) c = static_cast<char>(LargeKana(static_cast<unsigned char>(c)));
    if (complete) *complete = all;
    return out;
}

// Accepts the CP932 bytes from ｦ (0xA6) to ﾟ (0xDF) and ASCII digits. The half-width punctuation
// just below 0xA6 is refused; an empty string passes.
bool IsReading(const std::string& s) {
    for (char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        if (!((c >= 0xA6 && c <= 0xDF) || (c >= '0' && c <= '9'))) return false;
    }
    return true;
}

#ifdef QV_HAVE_MECAB
// Returns an empty deriver when MeCab cannot start, so callers must test it before calling. Copies
// of the deriver share one tagger and one lock.
ReadingDeriver MeCabDeriver() {
    // The dictionary in UTF-8 (mecab-ipadic-utf8), whatever the machine's default is.
    const std::filesystem::path utf8Dic = "/var/lib/mecab/dic/ipadic-utf8";
    std::string args = "-Oyomi";
    std::error_code ec;
    if (std::filesystem::exists(utf8Dic / "sys.dic", ec)) args += " -d " + utf8Dic.string();
    std::shared_ptr<mecab_t> tagger(mecab_new2(args.c_str()), [](mecab_t* m) {
        // A shared_ptr given its own deleter calls it even for a null pointer, hence the test.
        if (m) mecab_destroy(m);
    });
    if (!tagger) return {};
    auto lock = std::make_shared<std::mutex>();
    return [tagger, lock](const std::string& name) -> std::optional<std::string> {
        // The result text belongs to the tagger and is overwritten by its next parse, so the lock
        // must cover the copy into reading as well as the call.
        std::lock_guard guard(*lock);
        const char* result = mecab_sparse_tostr(tagger.get(), name.c_str());
        if (!result) return std::nullopt;
        std::string reading = result;
        while (!reading.empty() && (reading.back() == '\n' || reading.back() == '\r' || reading.back() == ' '))
            reading.pop_back();
        return reading;
    };
}
#else
ReadingDeriver MeCabDeriver() { return {}; }
#endif

}  // namespace qv::addressmaster
