// The template part of Sokelt.h.
#pragma once

#include "dictionaries/DicLibrary.h"

namespace qv {

template <typename Record>
void ApplySokelt(Record& r, const TSokeltRecord& s, bool texts) {
    if (texts) {
        dicapi::PutField(r.Pos, FormatPostalCode(FieldString(s.Postal)));
        dicapi::PutField(r.TdfknKana, FieldString(s.TdfknKana));
        dicapi::PutField(r.Tdfkn, FieldString(s.Tdfkn));
        dicapi::PutField(r.CityKana, FieldString(s.CityKana));
        dicapi::PutField(r.City, FieldString(s.City));
        dicapi::PutField(r.TownKana, FieldString(s.TownKana) + FieldString(s.ChomeKana));
        dicapi::PutField(r.Town, FieldString(s.Town) + FieldString(s.Chome));
    }
    r.Latitude = SokeltToMilliseconds(s.Latitude);
    r.Longitude = SokeltToMilliseconds(s.Longitude);
}

// The part of an address record that a city's list of towns or large offices fills alike: the
// town's postal code, names and kajo code, the office's names and the city's JIS code; with
// withPos and a town, the position (and for a town that is no office, the texts) completed through
// Sokelt.
template <typename Town, typename Office>
void FillTownAndOffice(TDicAddressRecord& r, const Town* town, const Office* office, std::string_view jisCode,
                       bool withPos, const std::string& dllFolder, const std::string& dicFolder) {
    using dicapi::PutField;
    if (town) {
        PutField(r.Pos, FormatPostalCode(FieldString(town->Postal)));
        PutField(r.TownKana, FieldString(town->NameKana));
        PutField(r.Town, FieldString(town->Name));
    }
    if (office) {
        PutField(r.NameKana, FieldString(office->NameKana));
        PutField(r.Name, FieldString(office->Name));
    }
    PutField(r.JisCode, jisCode);
    if (town) PutField(r.KajoCode, FieldString(town->Kajo));
    if (town && withPos) {
        TSokeltRecord rec{};
        if (SokeltComplete(dllFolder, dicFolder, dicapi::FieldText(r.JisCode), dicapi::FieldText(r.KajoCode), rec))
            ApplySokelt(r, rec, office == nullptr);
    }
}

}  // namespace qv
