// Sokelt.so: an address code to its full address and position, from Dic/Sokelt.dat (which says
// for every code what the search library's dbmtad.dat says).
#include "outside/Sokelt/SokeltApi.h"

#include "outside/dictdata/DicData.h"

using namespace sokelt;
using namespace dicapi;

// Splits the code into 5 characters for the city and 6 for the town. Each refusal returns before
// the record is touched, so its old contents remain unless kFound is answered.
extern "C" __attribute__((visibility("default"))) std::int32_t SOKELTAdrs(const char* code, TSokeltRecord* record,
                                                                         const char* dic) {
    if (!code || !record) return kBadArgument;
    const std::string_view key(code, strnlen(code, 12));
    if (key.size() != 11) return kNotAccepted;
    const auto d = LoadDicData(dic, kDataFile, "Sokelt");
    if (!d) return kNoDictionary;
    const City* c = d->FindCity(key.substr(0, 5));
    if (!c) return kNothingFound;
    // Tested before the town search, so that town data which cannot be had is not reported as an
    // unknown code.
    if (!d->Block(*c)) return kNoDictionary;
    const Town* t = d->FindTown(*c, key.substr(5));
    // Only "000000" may go on without a town; the record then carries the city's position and no
    // postal code.
    if (!t && key.substr(5) != "000000") return kNothingFound;
    const Prefecture& p = d->PrefectureOf(*c);
    // Clears the fields not filled below, among them ChomeKana and Chome.
    std::memset(record, 0, sizeof *record);
    record->Latitude = static_cast<std::uint32_t>(t ? t->latitude : c->latitude);
    record->Longitude = static_cast<std::uint32_t>(t ? t->longitude : c->longitude);
    if (t) PutField(record->Postal, t->postal());
    PutField(record->TdfknKana, p.kana);
    PutField(record->Tdfkn, p.name);
    PutField(record->CityKana, c->kana);
    PutField(record->City, c->name);
    if (t) {
        PutField(record->TownKana, t->kana());
        PutField(record->Town, t->name());
    }
    return kFound;
}
