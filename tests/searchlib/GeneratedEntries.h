// Generated directory entries for the search tests: numbers of one to eight entries, names,
// readings and details that often share their beginnings (the masters front-code them), address
// codes of the sample places and one the dictionary lacks, all in a fixed pseudo-random order.
#pragma once

#include "platform/text/SjisLiteral.h"
#include "tests/searchlib/UnwatchedWriting.h"
#include "tools/dirwriter/DirectoryEntry.h"
#include "tools/sampledata/AddressSet.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace qv::testing {

using qv::dirwriter::DirectoryEntry;
using qv::text::Sjis;

// Picks the pieces of generated entries.
class EntryGenerator {
public:
    explicit EntryGenerator(unsigned seed) : rng_(seed) {
        for (const auto& pref : qv::sampledata::AddressSet())
            for (const auto& city : pref.cities)
                for (const auto& town : city.towns) codes_.push_back(qv::sampledata::AddressCode(pref, city, town));
        codes_.push_back("13999999999");  // not in the dictionary: address texts stay empty
        const std::string kanji = Sjis("山田川本中村小林商事工業株式会社東京大阪名古屋電機建設不動産運輸食品薬局医院歯科");
        for (std::size_t i = 0; i < kanji.size(); i += 2) kanji_.push_back(kanji.substr(i, 2));
        // half-width katakana, voiced marks, and the ASCII a reading may hold, blank and % among them
        readingBytes_ = Sjis("ｱｲｳｴｵｶｷｸｹｺｻｼｽｾｿﾀﾁﾂﾃﾄﾅﾆﾇﾈﾉﾊﾋﾌﾍﾎﾏﾐﾑﾒﾓﾔﾕﾖﾗﾘﾙﾚﾛﾜｦﾝﾞﾟｯｬ") + " %&-.0129AZ~";
    }

    int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

    std::string Kanji(int chars) {
        std::string s;
        s.reserve(static_cast<std::size_t>(chars) * 2);
        for (int i = 0; i < chars; ++i) s += kanji_[static_cast<std::size_t>(Below(static_cast<int>(kanji_.size())))];
        return s;
    }

    std::string Reading(int bytes) {
        std::string s;
        for (int i = 0; i < bytes; ++i) s += readingBytes_[static_cast<std::size_t>(Below(static_cast<int>(readingBytes_.size())))];
        return s;
    }

    // A text that often shares its beginning with the previous one (the masters front-code them);
    // fresh(n) makes n new units.
    template <typename Fresh>
    std::string Related(const std::string& previous, std::size_t unit, std::size_t maxUnits, const Fresh& fresh) {
        const std::size_t have = previous.size() / unit;
        switch (Below(5)) {
        case 0: return previous;  // the same text again
        case 1:                   // the previous text and more
            if (have < maxUnits) return previous + fresh(1 + Below(static_cast<int>(maxUnits - have)));
            return previous;
        case 2: {                 // part of it and something else
            const std::size_t keep = have ? static_cast<std::size_t>(Below(static_cast<int>(have))) : 0;
            return previous.substr(0, keep * unit) + fresh(1 + Below(static_cast<int>(maxUnits - keep)));
        }
        default: return fresh(1 + Below(static_cast<int>(maxUnits)));
        }
    }

    std::string Code() { return codes_[static_cast<std::size_t>(Below(static_cast<int>(codes_.size())))]; }

    std::mt19937& Rng() { return rng_; }

private:
    std::mt19937 rng_;
    std::vector<std::string> codes_;
    std::vector<std::string> kanji_;
    std::string readingBytes_;
};

inline std::string TelText(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, value < 100'000'000 ? "0%08u" : "0%09u", value);
    return text;
}

// Entries for about `numbers` numbers, each with one to eight entries (eight for every tenth),
// the numbers rising by 1, by a few, or by much; the entries of all numbers shuffled together.
inline std::vector<DirectoryEntry> MakeEntries(int numbers, unsigned seed, int maxIncrease = 1'000'000) {
    const UnwatchedWriting unwatched;
    EntryGenerator gen(seed);
    std::vector<DirectoryEntry> entries;
    // Room for three entries a number (the counts below give 2.8 on average), so that the entries
    // are not moved as the vector grows.
    entries.reserve(static_cast<std::size_t>(numbers) * 3);
    std::uint32_t value = 16'777'216 + static_cast<std::uint32_t>(gen.Below(1000));
    DirectoryEntry previous;
    previous.name = gen.Kanji(3);
    for (int n = 0; n < numbers; ++n) {
        const int step = gen.Below(4);
        value += step == 0 ? 1 : step == 1 ? 2 + gen.Below(98) : 1 + gen.Below(maxIncrease);
        if (value < 100'000'000 && gen.Below(40) == 0) value = 100'000'000 + static_cast<std::uint32_t>(gen.Below(1000));
        if (value > 999'999'999) break;  // no more 10-digit numbers
        const int count = n % 10 == 9 ? 8 : 1 + std::min(gen.Below(12), 7) / 3;
        for (int k = 0; k < count; ++k) {
            DirectoryEntry e;
            e.tel = TelText(value);
            e.telKind = gen.Below(4);
            e.areaCode = gen.Code();
            e.corpForm = gen.Below(16);
            e.pubMonth = std::to_string(1990 + gen.Below(40)) + (gen.Below(2) ? "0" : "1") + std::to_string(gen.Below(3));
            if (e.pubMonth.ends_with("00")) e.pubMonth.back() = '1';
            e.name = gen.Related(previous.name, 2, qv::dirwriter::kMaxNameChars, [&](int n) { return gen.Kanji(n); });
            e.nameKana = gen.Related(previous.nameKana, 1, qv::dirwriter::kMaxReadingBytes, [&](int n) { return gen.Reading(n); });
            e.address = gen.Kanji(1 + gen.Below(20));
            if (gen.Below(4)) e.detail = gen.Related(previous.detail, 2, 40, [&](int n) { return gen.Kanji(n); });
            previous = e;
            entries.push_back(std::move(e));
        }
    }
    std::shuffle(entries.begin(), entries.end(), gen.Rng());
    return entries;
}

}  // namespace qv::testing
