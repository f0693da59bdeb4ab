#include "tools/dirgen/Generator.h"

#include "tools/dirgen/Categories.h"
#include "tools/dirgen/Vocabulary.h"

#include "tools/sampledata/Random.h"
#include "tools/sampledata/ScaledPlaces.h"

#include "platform/text/Prefectures.h"
#include "platform/text/SjisLiteral.h"

#include <algorithm>
#include <array>
#include <map>
#include <span>
#include <numeric>
#include <stdexcept>

namespace qv::dirgen {
namespace {

using dirwriter::DirectoryEntry;
using sampledata::PlaceSet;
using sampledata::Random;

constexpr double kCategoryPart = 0.27;  // entries that belong to a business category
constexpr double kRarePart = 0.001;     // names that begin with kRareWord
constexpr double kFaxLinePart = 0.30;   // companies with a line of kind 0 or 3 that add a fax line

// Legal-form codes and how often they occur: about a fifth of the entries have none; the affix
// of a stock company stands after the name more often than before it.
constexpr std::array<int, 15> kFormCodes = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
constexpr std::array<double, 15> kFormWeights = {180, 200, 370, 50, 140, 8, 7, 3, 2, 1, 1, 8, 7, 8, 7};

// Kinds of a company's own line: 0 line, 2 telephone and fax, 3 main number.
constexpr std::array<int, 3> kLineKinds = {0, 2, 3};
constexpr std::array<double, 3> kLineKindWeights = {78, 12, 10};

template <typename T, std::size_t N>
const T& Pick(Random& rng, const std::array<T, N>& values, const std::array<double, N>& weights) {
    return values[rng.Weighted(std::span<const double>(weights))];
}

template <typename T>
const T& Pick(Random& rng, const std::vector<T>& values) {
    return values[rng.Below(static_cast<std::uint32_t>(values.size()))];
}

// Where entries live: every town key of the place set, chosen by the shares of its city.
class PlacePicker {
public:
    explicit PlacePicker(const PlaceSet& set) : set_(set) {
        double sum = 0;
        for (std::size_t p = 0; p < set.prefectures.size(); ++p)
            for (std::size_t c = 0; c < set.prefectures[p].cities.size(); ++c) {
                sum += set.share[p][c];
                cumulative_.push_back(sum);
                cities_.push_back({p, c});
            }
    }

    struct Place {
        std::size_t pref, city, town;
    };
    Place Pick(Random& rng) const {
        const double x = rng.Unit() * cumulative_.back();
        const auto i = static_cast<std::size_t>(std::upper_bound(cumulative_.begin(), cumulative_.end(), x) - cumulative_.begin());
        const auto [p, c] = cities_[std::min(i, cities_.size() - 1)];
        const auto& towns = set_.prefectures[p].cities[c].towns;
        return {p, c, rng.Below(static_cast<std::uint32_t>(towns.size()))};
    }

private:
    const PlaceSet& set_;
    std::vector<double> cumulative_;
    std::vector<std::pair<std::size_t, std::size_t>> cities_;
};

// Telephone numbers of each area code, none given twice: the k-th number of a code is an affine
// step through all numbers of its exchanges in use, so consecutive numbers lie apart.
class NumberPlan {
public:
    explicit NumberPlan(const PlaceSet& set) : set_(set), next_(set.areaCodes.size(), 0) {}

    // A number of the code that serves city c of prefecture p: from the city's own exchanges when
    // the set shares them out among its cities, else from all of the code's.
    std::string Next(std::size_t code, std::size_t p, std::size_t c) {
        const auto& all = set_.exchanges[code];
        std::span<const std::uint32_t> exchanges(all);
        std::uint64_t* counter = &next_[code];
        if (!set_.cityExchanges.empty()) {
            const auto [first, last] = set_.cityExchanges[p][c];
            exchanges = exchanges.subspan(first, last - first);
            counter = &byCity_[{p, c}];
        }
        const std::uint64_t space = exchanges.size() * 10'000ull;
        const std::uint64_t k = (*counter)++;
        if (k >= space)
            throw std::logic_error("sample number plan: area code " + set_.areaCodes[code].code + " has no number left");
        const std::uint64_t index = (Stride(space) * k + 7919) % space;
        char buf[16];
        std::snprintf(buf, sizeof buf, "0%05u%04u", static_cast<unsigned>(exchanges[index / 10'000]),
                      static_cast<unsigned>(index % 10'000));
        return buf;
    }

private:
    // A step that is prime to the space (a multiple of 10,000): 1 + a multiple of 2, 5 and of
    // every prime the number of exchanges has would not do, so try primes until one is coprime.
    static std::uint64_t Stride(std::uint64_t space) {
        for (std::uint64_t s : {7'368'787ull, 6'700'417ull, 4'093'181ull, 2'147'483'647ull})
            if (std::gcd(s, space) == 1) return s % space;
        return 1;
    }

    const PlaceSet& set_;
    std::vector<std::uint64_t> next_;
    std::map<std::pair<std::size_t, std::size_t>, std::uint64_t> byCity_;
};

std::string Month(Random& rng) {
    const int year = rng.Between(1995, 2016);
    const int month = rng.Between(1, 12);
    return std::to_string(year) + (month < 10 ? "0" : "") + std::to_string(month);
}

// House number ("１２－３"), sometimes with a building and its floor.
std::string Detail(Random& rng) {
    const Vocabulary& w = Words();
    const double u = rng.Unit();
    std::string out = FullWidthNumber(1 + static_cast<int>(40 * u * u));
    static const std::string dash = text::Sjis("－");
    if (rng.Chance(0.8)) out += dash + FullWidthNumber(rng.Between(1, 25));
    if (rng.Chance(0.6)) {
        static const std::string blank = text::Sjis("　");
        static const std::string floor = text::Sjis("Ｆ");
        out += blank + Pick(rng, w.buildings).text + FullWidthNumber(rng.Between(1, 9)) + floor;
    }
    return out;
}

// The name of a company: its prefix, its trade (the category's word when it has one) and for
// some a branch named after its town.
void NameEntry(Random& rng, DirectoryEntry& e, const Word& prefix, int category, const std::string& townName,
               const std::string& townKana) {
    const Vocabulary& w = Words();
    const Word& trade = category ? w.categoryWords[static_cast<std::size_t>(
                                       std::find_if(Categories().begin(), Categories().end(),
                                                    [&](const Category& c) { return c.Code() == category; }) -
                                       Categories().begin())]
                                 : Pick(rng, w.trades);
    e.name = prefix.text + trade.text;
    e.nameKana = prefix.kana + trade.kana;
    if (rng.Chance(0.3)) {  // 山田建設工業
        const Word& more = Pick(rng, w.trades);
        if (more.text != trade.text) {
            e.name += more.text;
            e.nameKana += more.kana;
        }
    }
    if (!townName.empty() && rng.Chance(0.12)) {
        const Word& branch = Pick(rng, w.branches);
        e.name += townName + branch.text;
        e.nameKana += townKana + branch.kana;
    }
    e.name = e.name.substr(0, std::min(e.name.size(), dirwriter::kMaxNameChars * 2));
    e.nameKana = e.nameKana.substr(0, std::min(e.nameKana.size(), dirwriter::kMaxReadingBytes));
}

Word Prefix(Random& rng) {
    const Vocabulary& w = Words();
    if (rng.Chance(kRarePart)) return w.rare;
    const double u = rng.Unit();
    if (u < 0.55) return Pick(rng, w.surnames);
    if (u < 0.82) return Pick(rng, w.placeWords);
    return Pick(rng, w.brands);
}

// The category of a company: the first 72 companies take one category each, so that every
// category's folder has entries even in the smallest profile; the others one at random, or none.
int CategoryOf(Random& rng, std::uint64_t company) {
    if (company < Categories().size()) return Categories()[company].Code();
    if (!rng.Chance(kCategoryPart)) return 0;
    static const std::vector<double> weights = [] {
        std::vector<double> out;
        for (const Category& c : Categories()) out.push_back(c.weight);
        return out;
    }();
    return Categories()[rng.Weighted(std::span<const double>(weights))].Code();
}

}  // namespace

GeneratedDirectory Generate(const Profile& profile, std::uint64_t seed, const PlaceSet* given) {
    const PlaceSet& places = given                  ? *given
                             : profile.wholeCountry ? sampledata::LargePlaceSet()
                                                    : sampledata::SamplePlaceSet();
    const PlacePicker picker(places);
    NumberPlan numbers(places);
    GeneratedDirectory out;
    out.entries.reserve(profile.entries);
    std::vector<std::string> allNumbers;

    // A group of two to eight companies sharing a number brings one number; a single company brings
    // its line and, now and then, a fax line. This part of the companies makes the profile's part
    // of shared numbers.
    const double linesPerCompany = 1 + kFaxLinePart * 0.88;
    const double s = profile.sharedNumbers;
    const double groupPart = s * linesPerCompany / (1 - s + s * linesPerCompany);

    for (std::uint64_t company = 0; out.entries.size() < profile.entries; ++company) {
        Random rng(seed, company);
        const auto place = picker.Pick(rng);
        const auto& pref = places.prefectures[place.pref];
        const auto& city = pref.cities[place.city];
        const auto& town = city.towns[place.town];
        const std::size_t code = places.cityCode[place.pref][place.city];

        DirectoryEntry base;
        base.areaCode = sampledata::AddressCode(pref, city, town);
        base.detail = Detail(rng);
        base.address = city.name + town.town + town.chome + base.detail;
        const std::size_t room = dirwriter::kMaxAddressBytes - text::PrefectureName(pref.number).size();
        if (base.address.size() > room) {
            base.detail.clear();
            base.address = city.name + town.town + town.chome;
        }
        const Word prefix = Prefix(rng);

        // Adds an entry while the profile has room; a number counts once an entry carries it.
        const auto add = [&](DirectoryEntry e, int category) {
            if (out.entries.size() >= profile.entries) return;
            if (allNumbers.empty() || allNumbers.back() != e.tel) allNumbers.push_back(e.tel);
            if (category) e.categories = {category};
            out.entries.push_back(std::move(e));
        };

        if (rng.Chance(groupPart)) {
            // Companies of one group in one building, answering one number.
            const int members = rng.Between(2, 8);
            const std::string tel = numbers.Next(code, place.pref, place.city);
            const int kind = rng.Chance(0.5) ? 0 : 3;
            for (int m = 0; m < members; ++m) {
                DirectoryEntry e = base;
                const int category = CategoryOf(rng, company);
                NameEntry(rng, e, prefix, category, {}, {});
                e.tel = tel;
                e.telKind = kind;
                e.corpForm = Pick(rng, kFormCodes, kFormWeights);
                e.pubMonth = Month(rng);
                add(std::move(e), category);
            }
            continue;
        }

        DirectoryEntry e = base;
        const int category = CategoryOf(rng, company);
        NameEntry(rng, e, prefix, category, town.town, town.townKana);
        e.tel = numbers.Next(code, place.pref, place.city);
        e.telKind = Pick(rng, kLineKinds, kLineKindWeights);
        e.corpForm = Pick(rng, kFormCodes, kFormWeights);
        e.pubMonth = Month(rng);
        const bool faxLine = e.telKind != 2 && rng.Chance(kFaxLinePart);
        DirectoryEntry fax = e;
        add(std::move(e), category);
        if (faxLine) {
            fax.tel = numbers.Next(code, place.pref, place.city);
            fax.telKind = 1;
            add(std::move(fax), category);
        }
    }

    // The masked numbers: numbers of the directory whose owners asked not to be listed.
    Random rng(seed, ~0ull);
    const std::size_t masked = std::min(profile.maskedNumbers, allNumbers.size());
    for (std::size_t i = 0; i < masked; ++i)
        std::swap(allNumbers[i], allNumbers[i + rng.Below(static_cast<std::uint32_t>(allNumbers.size() - i))]);
    out.maskedNumbers.assign(allNumbers.begin(), allNumbers.begin() + static_cast<std::ptrdiff_t>(masked));
    return out;
}

}  // namespace qv::dirgen
