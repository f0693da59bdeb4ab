// The template part of Sokelt.h.
#pragma once

#include "DicLibrary.h"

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

}  // namespace qv
