#include "ResultCompleter.h"

#include "AddressCodes.h"
#include "Cp932.h"
#include "RecordFields.h"

#include <cstring>
#include <string>

namespace zelmot {
namespace {

// The result keeps fewer bytes of some texts than their fields hold; the cut never splits a
// double-byte character.
template <std::size_t N>
void CopyCut(char (&field)[N], std::string_view text, std::size_t keep) {
    SetField(field, text.substr(0, qv::cp932::CutLength(text, keep)));
}

}  // namespace

int TResultCompleter::CompleteTel(std::string_view number, char* dest, std::size_t destSize,
                                  std::string_view folder) {
    return Complete(number, dest, destSize, folder, nullptr);
}

int TResultCompleter::CompleteTel(std::string_view number, char* dest, std::size_t destSize, std::string_view folder,
                                  THyphenLookup& table) {
    return Complete(number, dest, destSize, folder, &table);
}

int TResultCompleter::Complete(std::string_view number, char* dest, std::size_t destSize, std::string_view folder,
                               THyphenLookup* table) {
    if (!dest || destSize == 0) return lastCode_ = kNotHyphenated;
    std::memset(dest, 0, destSize);
    number = number.substr(0, number.find('\0'));
    char hyphenated[kHyphenOutputSize];
    const std::string dir(folder);
    lastCode_ = table ? HyphenateTel(number, hyphenated, *table, dir + "DBHYPADD", today_())
                      : HyphenateTel(number, hyphenated, dir + "DBHYP", dir + "DBHYPADD", today_());
    const std::string_view text = lastCode_ == kHyphenated ? std::string_view(hyphenated) : number;
    const std::size_t n = qv::cp932::CutLength(text, destSize - 1);
    std::memcpy(dest, text.data(), n);
    return lastCode_;
}

void TResultCompleter::CompleteAddress(std::string_view code, TTelSearchResult* result, std::string_view folder) {
    TAddressCodeRecord found{};
    if (!result || !LookupAddressCode(code, &found, folder)) return;
    CopyCut(result->Pos, FieldText(found.Pos), 7);
    CopyCut(result->Tdfkn, FieldText(found.Tdfkn), 8);
    CopyCut(result->TdfknKana, FieldText(found.TdfknKana), 8);
    CopyCut(result->City, FieldText(found.City), 24);
    CopyCut(result->CityKana, FieldText(found.CityKana), 24);
    CopyCut(result->Town, FieldText(found.Town), 36);
    CopyCut(result->TownKana, FieldText(found.TownKana), 36);
    CopyCut(result->Chome, FieldText(found.Chome), 36);
    CopyCut(result->ChomeKana, FieldText(found.ChomeKana), 32);
    result->Latitude = found.Latitude;
    result->Longitude = found.Longitude;
}

}  // namespace zelmot
