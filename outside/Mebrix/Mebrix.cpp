// Mebrix.so: the postal-code dictionary, answering the cities, towns and large offices of a postal
// code (or of the codes that begin with 3 or 5 digits) from Dic/Mebrix.dat.
#include "outside/Mebrix/MebrixApi.h"

#include "outside/dictdata/DicData.h"

// Answers postal-code queries over a dictionary that stays loaded while a search needs it.
// MEBRIXFirst looks up the code, groups the hits by city and stores the result under a handle. The
// list calls then copy pages of that stored result into the caller's packed records, and
// MEBRIXClose ends the search. MEBRIXPost does its whole lookup in one call and needs no handle.
#define MEBRIX_EXPORT extern "C" __attribute__((visibility("default")))

using namespace mebrix;
using namespace dicapi;

namespace {

std::shared_ptr<const DicData> Data(const char* dic) { return LoadDicData(dic, kDataFile, "Mebrix"); }

// Digits only, so "100-0001" with its hyphen is refused while "100", "10000" and "1000001" pass.
bool Accepted(std::string_view p) {
    return (p.size() == 3 || p.size() == 5 || p.size() == 7) &&
           std::all_of(p.begin(), p.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// city is an index into DicData::cities, not a JIS code. The towns and offices are borrowed
// pointers that this struct does not own.
struct CityHits {
    std::size_t city = 0;
    std::vector<const Town*> towns;
    std::vector<const Office*> offices;
};
struct PostalSearch {
    // Held for as long as the search is open, because the hits refer to the dictionary by index
    // and raw pointer.
    std::shared_ptr<const DicData> data;
    std::vector<CityHits> cities;  // ascending by JIS code

    const CityHits* Find(const char (&code)[6]) const {
        const std::string_view jis = FieldText(code);
        // The returned pointer points into cities, so use it only while the search itself is held.
        for (const CityHits& h : cities)
            if (data->cities[h.city].jis == jis) return &h;
        return nullptr;
    }
};
HandleTable<PostalSearch>& Searches() {
    // Built at the first call and shared by all the handle functions, so a handle opened by one is
    // known to the others.
    static HandleTable<PostalSearch> table;
    return table;
}

void FillTown(std::string_view postal, std::string_view kana, std::string_view name, std::string_view kajo, TPosTownItem& item) {
    // Clears the whole record first, so Unused and the bytes behind short texts do not carry old
    // memory to the caller.
    std::memset(&item, 0, sizeof item);
    PutField(item.Postal, postal);
    PutField(item.NameKana, kana);
    PutField(item.Name, name);
    PutField(item.Kajo, kajo);
}
void FillTown(const Town& t, TPosTownItem& item) { FillTown(t.postal(), t.kana(), t.name(), t.kajo(), item); }

// first and count within a list of size n: the part of [first, first + count) that exists.
bool Range(std::int32_t first, std::int32_t count, std::size_t n, std::size_t& from, std::size_t& to) {
    if (first < 0 || count < 0) return false;
    // A first past the end is pulled back to n and gives an empty range, not an error. With n 10,
    // first 8 and count 5 give 8 to 10; first 12 gives 10 to 10.
    from = std::min<std::size_t>(static_cast<std::size_t>(first), n);
    to = std::min<std::size_t>(from + static_cast<std::size_t>(count), n);
    return true;
}

}  // namespace

MEBRIX_EXPORT std::int32_t MEBRIXFirst(const char* postal, std::int32_t* cityCount, std::int16_t* code, const char* dic) {
    // Checked before the rest because the other failures are reported through *code.
    if (!code) return 0;
    if (!postal || !cityCount) {
        *code = kBadArgument;
        return 0;
    }
    *cityCount = 0;
    // Reads 16 bytes at most. A longer text arrives as 16 characters and fails the length test in
    // Accepted.
    const std::string_view p(postal, strnlen(postal, 16));
    if (!Accepted(p)) {
        *code = kNotAccepted;
        return 0;
    }
    const auto d = Data(dic);
    if (!d) {
        *code = kNoDictionary;
        return 0;
    }
    const auto hits = d->WithPostal(p);
    // A lookup without a result counts as a dictionary failure; an empty hit list is the separate
    // "nothing found" case below.
    if (!hits) {
        *code = kNoDictionary;
        return 0;
    }
    PostalSearch s{d, {}};
    for (const PostalHit& hit : *hits) {
        auto h = std::find_if(s.cities.begin(), s.cities.end(), [&](const CityHits& x) { return x.city == hit.city; });
        // Takes the iterator insert returns, since growing the vector can invalidate the old one.
        if (h == s.cities.end()) h = s.cities.insert(s.cities.end(), CityHits{hit.city, {}, {}});
        // A hit without a town is taken to be an office hit.
        if (hit.town)
            h->towns.push_back(hit.town);
        else
            h->offices.push_back(hit.office);
    }
    if (s.cities.empty()) {
        *code = kNothingFound;
        return 0;
    }
    // Sorts by index, which is JIS order as long as the dictionary stores its cities that way. The
    // fixed order also lets callers page by first.
    std::sort(s.cities.begin(), s.cities.end(), [](const CityHits& a, const CityHits& b) { return a.city < b.city; });
    *cityCount = static_cast<std::int32_t>(s.cities.size());
    *code = kFound;
    // The caller now holds the handle until it passes it to MEBRIXClose.
    return Searches().Open(std::move(s));
}

MEBRIX_EXPORT std::int32_t MEBRIXCityList(std::int32_t handle, TPosCityItem* list, std::int32_t first, std::int32_t count) {
    const auto s = Searches().Find(handle);
    if (!s) return kBadHandle;
    std::size_t from = 0, to = 0;
    if (!list || !Range(first, count, s->cities.size(), from, to)) return kBadArgument;
    for (std::size_t i = from; i < to; ++i) {
        const CityHits& h = s->cities[i];
        const City& c = s->data->cities[h.city];
        const Prefecture& p = s->data->PrefectureOf(c);
        // Output starts at list[0] whatever first is: with first 20, city 20 goes to list[0].
        TPosCityItem& item = list[i - from];
        std::memset(&item, 0, sizeof item);
        PutField(item.Code, c.jis);
        PutField(item.NameKana, std::string(p.kana) + std::string(c.kana));
        PutField(item.Name, std::string(p.name) + std::string(c.name));
        // Capped to fit the 16-bit field, so 40000 towns are told as 32767 and not as a negative
        // number.
        item.TownCount = static_cast<std::int16_t>(std::min<std::size_t>(h.towns.size(), 32767));
        item.OfficeCount = static_cast<std::int16_t>(std::min<std::size_t>(h.offices.size(), 32767));
    }
    // An empty page, from a first past the end or a count of 0, answers kNothingFound, so a caller
    // can page until it sees that.
    return from < to ? kFound : kNothingFound;
}

MEBRIX_EXPORT std::int32_t MEBRIXTownList(std::int32_t handle, const TPosCityItem* city, TPosTownItem* list, std::int32_t first,
                                          std::int32_t count) {
    const auto s = Searches().Find(handle);
    if (!s) return kBadHandle;
    if (!city || !list) return kBadArgument;
    // Only the Code of the caller's city record is read.
    const CityHits* h = s->Find(city->Code);
    if (!h) return kNothingFound;
    std::size_t from = 0, to = 0;
    if (!Range(first, count, h->towns.size(), from, to)) return kBadArgument;
    for (std::size_t i = from; i < to; ++i) {
        FillTown(*h->towns[i], list[i - from]);
    }
    return from < to ? kFound : kNothingFound;
}

MEBRIX_EXPORT std::int32_t MEBRIXLgTownList(std::int32_t handle, const TPosCityItem* city, TPosTownItem* towns,
                                            TOfficeItem* offices, std::int32_t first, std::int32_t count) {
    const auto s = Searches().Find(handle);
    if (!s) return kBadHandle;
    if (!city || !towns || !offices) return kBadArgument;
    const CityHits* h = s->Find(city->Code);
    if (!h) return kNothingFound;
    std::size_t from = 0, to = 0;
    if (!Range(first, count, h->offices.size(), from, to)) return kBadArgument;
    const DicData& d = *s->data;
    // towns and offices are filled in parallel: the same index in both describes one office, so
    // both need room for count records.
    for (std::size_t i = from; i < to; ++i) {
        const Office& o = *h->offices[i];
        // The town may be missing from the dictionary; its name and reading are then left blank,
        // while the postal code and Kajo still come from the office.
        const Town* t = d.FindTown(d.cities[o.city], o.kajo);
        FillTown(o.postal, t ? t->kana() : std::string_view(), t ? t->name() : std::string_view(), o.kajo, towns[i - from]);
        TOfficeItem& item = offices[i - from];
        std::memset(&item, 0, sizeof item);
        PutField(item.NameKana, o.kana);
        PutField(item.Name, o.name);
    }
    return from < to ? kFound : kNothingFound;
}

MEBRIX_EXPORT void MEBRIXClose(std::int32_t handle) { Searches().Close(handle); }

MEBRIX_EXPORT std::int32_t MEBRIXPost(const char* postal, TPosTownItem* town, const char* dic) {
    if (!postal || !town) return kBadArgument;
    const std::string_view p(postal, strnlen(postal, 16));
    if (p.size() != 7 || !Accepted(p)) return kNotAccepted;
    const auto d = Data(dic);
    if (!d) return kNoDictionary;
    const auto hits = d->WithPostal(p);
    if (!hits) return kNoDictionary;
    // The first hit alone decides, and an office there answers kNothingFound.
    if (hits->empty() || !hits->front().town) return kNothingFound;
    FillTown(*hits->front().town, *town);
    return kFound;
}
