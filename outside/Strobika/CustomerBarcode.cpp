#include "outside/Strobika/CustomerBarcode.h"

#include <algorithm>
#include <cmath>

#include "platform/text/Cp932Wide.h"
#include "outside/dictdata/DicData.h"

namespace strobika {

namespace {

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsLetter(char16_t c) { return c >= u'A' && c <= u'Z'; }

// Value of a kanji numeral digit; -1 for another character. 十, 百 and 千 are multipliers.
int KanjiDigit(char16_t c) {
    static constexpr std::u16string_view kDigits = u"〇一二三四五六七八九";
    const std::size_t at = kDigits.find(c);
    return at == std::u16string_view::npos ? -1 : static_cast<int>(at);
}
int KanjiMultiplier(char16_t c) {
    switch (c) {
    case u'十': return 10;
    case u'百': return 100;
    case u'千': return 1000;
    default: return 0;
    }
}
bool IsKanjiNumeral(char16_t c) { return KanjiDigit(c) >= 0 || KanjiMultiplier(c) > 0; }

// The number a run of kanji numerals writes: 二十三 23, 百五 105, 二〇 20 (digit by digit when it
// has no multiplier).
std::u16string KanjiNumber(std::u16string_view run) {
    const bool positional = std::none_of(run.begin(), run.end(), [](char16_t c) { return KanjiMultiplier(c) > 0; });
    std::u16string out;
    if (positional) {
        for (char16_t c : run) out += static_cast<char16_t>(u'0' + KanjiDigit(c));
        return out;
    }
    long total = 0, digit = -1;
    for (char16_t c : run) {
        if (const int m = KanjiMultiplier(c)) {
            total += (digit < 0 ? 1 : digit) * m;
            digit = -1;
        } else {
            digit = KanjiDigit(c);
        }
    }
    if (digit > 0) total += digit;
    for (char ch : std::to_string(total)) out += static_cast<char16_t>(ch);
    return out;
}

// The words after which a kanji numeral is a number of the address.
constexpr std::u16string_view kNumberWords[] = {u"丁目", u"丁", u"番地", u"番", u"号", u"地割", u"線", u"の", u"ノ"};

bool NumberWordAt(std::u16string_view s, std::size_t at) {
    for (std::u16string_view w : kNumberWords)
        if (s.substr(at, w.size()) == w) return true;
    return false;
}

// The check value of a code character: digits their value, '-' 10, CC1-CC8 ('a'-'h') 11-18.
int CodeValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c == '-') return 10;
    return 11 + (c - 'a');
}

// The three bars of each code character, by check value (the published table).
constexpr const char* kCodeBars[19] = {"144", "114", "132", "312", "123", "141", "321", "213", "231", "411",
                                       "414", "324", "342", "234", "432", "243", "423", "441", "111"};

int Pixels(double mm, int points) { return static_cast<int>(std::lround(mm * points / 10.0 / 25.4 * 600.0)); }

}  // namespace

std::u16string NormalizeAddress(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (char16_t c : text) {
        if (c >= 0xFF01 && c <= 0xFF5E) c = static_cast<char16_t>(c - 0xFEE0);
        if (c == 0x3000) c = u' ';
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
        // Dashes and the long-vowel mark, which addresses write for a hyphen after a number.
        if (c == 0x2010 || c == 0x2011 || c == 0x2012 || c == 0x2013 || c == 0x2014 || c == 0x2015 || c == 0x2212 ||
            c == 0x30FC || c == 0x2500 || c == 0xFF70)
            c = u'-';
        out += c;
    }
    return out;
}

std::string PostalDigits(std::string_view cp932) {
    std::string digits;
    for (char16_t c : NormalizeAddress(qv::cp932::ToWide(cp932))) {
        if (IsDigit(c))
            digits += static_cast<char>(c);
        else if (c != u'-' && c != u' ' && c != u'〒')
            return {};
    }
    return digits.size() == 7 ? digits : std::string();
}

std::u16string AfterTown(const dicapi::DicData* data, std::string_view postal7, std::u16string_view address) {
    const std::u16string text = NormalizeAddress(address);
    if (!data) return text;
    // The end of the longest town (or, failing all, city) name found: the city first, the town after it.
    std::size_t best = 0;
    bool found = false;
    const auto hits = postal7.size() == 7 ? data->WithPostal(postal7) : std::nullopt;
    for (const dicapi::PostalHit& hit : hits ? *hits : std::vector<dicapi::PostalHit>()) {
        const std::size_t cityIndex = hit.city;
        std::string_view townName = hit.town ? hit.town->name() : std::string_view();
        if (hit.office)
            if (const dicapi::Town* t = data->FindTown(data->cities[cityIndex], hit.office->kajo)) townName = t->name();
        const std::u16string city = NormalizeAddress(qv::cp932::ToWide(data->cities[cityIndex].name));
        std::size_t from = 0;
        if (const std::size_t at = text.find(city); !city.empty() && at != std::u16string::npos) {
            from = at + city.size();
            if (!found || from > best) best = from;
            found = true;
        }
        const std::u16string town = NormalizeAddress(qv::cp932::ToWide(townName));
        if (town.empty()) continue;
        if (const std::size_t at = text.find(town, from); at != std::u16string::npos) {
            if (!found || at + town.size() > best) best = at + town.size();
            found = true;
        }
    }
    return found ? text.substr(best) : text;
}

std::string AddressNumber(std::u16string_view afterTown) {
    const std::u16string s = NormalizeAddress(afterTown);
    // Pass 1: drop the ignored signs, turn kanji numbers before their words into digits.
    std::u16string t;
    for (std::size_t i = 0; i < s.size();) {
        const char16_t c = s[i];
        if (c == u'&' || c == u'/' || c == u'・' || c == u'.' || c == 0xFF65) {
            ++i;
            continue;
        }
        if (IsKanjiNumeral(c)) {
            std::size_t end = i;
            while (end < s.size() && IsKanjiNumeral(s[end])) ++end;
            const std::u16string_view run = std::u16string_view(s).substr(i, end - i);
            t += NumberWordAt(s, end) ? KanjiNumber(run) : std::u16string(run);
            i = end;
            continue;
        }
        t += c;
        ++i;
    }
    // Pass 2: digits and lone letters are kept, everything else separates.
    std::string out;
    auto separate = [&out] {
        if (!out.empty() && out.back() != '-') out += '-';
    };
    for (std::size_t i = 0; i < t.size();) {
        if (IsDigit(t[i])) {
            out += static_cast<char>(t[i++]);
            continue;
        }
        if (IsLetter(t[i])) {
            std::size_t end = i;
            while (end < t.size() && IsLetter(t[end])) ++end;
            const bool floor = end - i == 1 && t[i] == u'F' && i > 0 && IsDigit(t[i - 1]);
            if (end - i == 1 && !floor) {
                if (!out.empty() && out.back() == '-') out.pop_back();
                out += static_cast<char>(t[i]);
            } else {
                separate();
            }
            i = end;
            continue;
        }
        separate();
        ++i;
    }
    // No separator after a letter nor at the end.
    std::string clean;
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (out[i] == '-' && (i + 1 == out.size() || (!clean.empty() && IsLetter(clean.back())) ||
                              (i + 1 < out.size() && IsLetter(out[i + 1]))))
            continue;
        clean += out[i];
    }
    while (!clean.empty() && clean.front() == '-') clean.erase(0, 1);
    return clean;
}

std::string CodeCharacters(std::string_view postal7, std::string_view addressNumber) {
    std::string codes(postal7);
    for (char c : addressNumber) {
        if (codes.size() >= 20) break;
        if (c >= 'A' && c <= 'Z') {
            const int n = c - 'A';
            codes += static_cast<char>('a' + n / 10);
            codes += static_cast<char>('0' + n % 10);
        } else {
            codes += c;
        }
    }
    codes.resize(20, 'd');  // a control code of a letter at the 20th place stands alone
    return codes;
}

char CheckCharacter(std::string_view codes) {
    int sum = 0;
    for (char c : codes) sum += CodeValue(c);
    const int check = (19 - sum % 19) % 19;
    if (check <= 9) return static_cast<char>('0' + check);
    if (check == 10) return '-';
    return static_cast<char>('a' + check - 11);
}

std::string BarKinds(std::string_view postal7, std::string_view addressNumber) {
    const std::string codes = CodeCharacters(postal7, addressNumber);
    std::string bars = "13";
    for (char c : codes) bars += kCodeBars[CodeValue(c)];
    bars += kCodeBars[CodeValue(CheckCharacter(codes))];
    bars += "31";
    return bars;
}

qv::Dib BarBitmap(std::string_view kinds, int points, bool vertical) {
    const int bar = std::max(1, Pixels(0.6, points)), third = std::max(1, Pixels(1.2, points));
    const int count = static_cast<int>(kinds.size());
    const int length = count > 0 ? (2 * count - 1) * bar : 0, height = 3 * third;
    qv::Dib dib = qv::Dib::Make(vertical ? height : length, vertical ? length : height, 1);
    dib.palette = {0xFFFFFF, 0x000000};
    dib.xPelsPerMeter = dib.yPelsPerMeter = 23622;  // 600 dpi
    for (int i = 0; i < count; ++i) {
        // Rows of the bar from the top: long 0-3, ascender 0-2, descender 1-3, timing 1-2 (thirds).
        const char k = kinds[static_cast<std::size_t>(i)];
        const int from = (k == '1' || k == '2') ? 0 : third;
        const int to = (k == '1' || k == '3') ? height : 2 * third;
        const int start = i * 2 * bar;
        if (vertical) {
            // Turned a quarter clockwise: the first bar at the top, the ascenders to the right.
            for (int along = start; along < start + bar; ++along)
                for (int across = from; across < to; ++across) dib.SetRaw(height - 1 - across, along, 1);
        } else {
            for (int across = from; across < to; ++across) {
                std::uint8_t* row = dib.bits.data() + static_cast<std::size_t>(across) * static_cast<std::size_t>(dib.Stride());
                for (int along = start; along < start + bar; ++along) row[along >> 3] |= static_cast<std::uint8_t>(0x80 >> (along & 7));
            }
        }
    }
    return dib;
}

}  // namespace strobika
