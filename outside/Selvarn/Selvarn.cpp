// Selvarn.so: an address to its city's address code, the readings and the postal code of its
// town, from AddConv/Selvarn.dat (the address master's cities and towns, FORMAT.md of
// tools/addressmaster). Of its eight exports only YAdrsTo answers.
#include "outside/Selvarn/SelvarnApi.h"

#include <cstring>

#include "outside/dictdata/AddressMatch.h"
#include "outside/dictdata/DicCodes.h"

using namespace dicapi;

extern "C" __attribute__((visibility("default"))) bool YAdrsTo(const qv::TYAdrsToInput* input,
                                                               qv::TYAdrsToOutput* output, std::int32_t* code) {
    std::int32_t ignored = 0;
    if (!code) code = &ignored;
    if (!input || !output) {
        *code = qv::kSelvarnBadCall;
        return false;
    }
    const std::string folder(FieldText(input->Folder));
    const auto d = LoadDicData(folder.c_str(), qv::kSelvarnDataFile, "Selvarn");
    if (!d) {
        *code = qv::kSelvarnNoData;
        return false;
    }
    const std::string_view text = FieldText(input->Address);
    // The city whose whole name the text holds, the longest of them (札幌市中央区 before 札幌市).
    const CityMatch* best = nullptr;
    const std::vector<CityMatch> matches = text.empty() ? std::vector<CityMatch>{} : MatchCities(*d, text);
    for (const CityMatch& m : matches)
        if (m.whole && (!best || d->cities[m.city].name.size() > d->cities[best->city].name.size())) best = &m;
    if (!best) {
        *code = qv::kSelvarnNotFound;
        return false;
    }
    const City& c = d->cities[best->city];
    const CityBlock* b = d->Block(c);
    if (!b) {
        *code = qv::kSelvarnNoData;
        return false;
    }
    const Town* t = BestTown(*b, best->rest);
    std::memset(output, 0, sizeof *output);
    PutField(output->JisCode, c.jis);
    PutField(output->PrefectureKana, d->PrefectureOf(c).kana);
    PutField(output->MunicipalityKana, c.kana);
    if (t) {
        PutField(output->RestKana, t->kana());
        PutField(output->Postal, t->postal());
    }
    *code = qv::kSelvarnFound;
    return true;
}

// The other lookups of the library are not used by the program; they say so.
#define QV_SELVARN_NOT_PROVIDED(name)                                                                       \
    extern "C" __attribute__((visibility("default"))) bool name(const void*, void*, std::int32_t* code) { \
        if (code) *code = qv::kSelvarnNotProvided;                                                          \
        return false;                                                                                       \
    }
QV_SELVARN_NOT_PROVIDED(YZipTo)
QV_SELVARN_NOT_PROVIDED(YJis2To)
QV_SELVARN_NOT_PROVIDED(YJis5To)
QV_SELVARN_NOT_PROVIDED(YJgZipTo)
QV_SELVARN_NOT_PROVIDED(YJgNameTo)
QV_SELVARN_NOT_PROVIDED(YJgJis5To)
QV_SELVARN_NOT_PROVIDED(YJgZipToEx)
