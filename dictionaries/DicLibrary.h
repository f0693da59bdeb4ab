// What the dictionary wrappers share: each object loads its library from a folder and binds its
// entry points at once (a failure is the class's library exception and no object results), keeps
// its own handle on the library and releases it when it goes, and turns a code it does not let
// through into the library exception with the entry point's name and the code. Also the address
// records the wrappers build and the postal-code form they write.
//
// The loader opens these libraries so that they stay mapped after the last release, so the data
// a library has read stays with it across the objects that load and free it.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "outside/dictdata/DicCodes.h"
#include "platform/LibraryLoader.h"

namespace qv {

// The code a dictionary library answered, carried by the library exception of each wrapper
// beside its text, so that a caller can tell the missing dictionary (dicapi::kNoDictionary) from
// another failure. 0 when the library could not be loaded or bound.
class DicLibraryCode {
public:
    explicit DicLibraryCode(std::int32_t code) : code_(code) {}
    virtual ~DicLibraryCode() = default;
    std::int32_t Code() const { return code_; }

private:
    std::int32_t code_;
};

// Whether e is a dictionary library's answer that its data are not installed.
bool IsNoDictionaryError(const std::exception& e);

class DicLibrary {
public:
    // Raises the class's library exception with text (CP932) and the code a call answered (0 when
    // the library could not be loaded or bound).
    using Raise = void (*)(const std::string& text, std::int32_t code);

    // dllFolder and dicFolder: an empty one is the program folder; both get a final '/'.
    // file: the library's file name ("Pamuro.so"); names: the entry points in binding order.
    DicLibrary(const std::string& dllFolder, const std::string& dicFolder, const char* file,
               std::initializer_list<const char*> names, Raise raise);
    DicLibrary(const DicLibrary&) = delete;
    DicLibrary& operator=(const DicLibrary&) = delete;
    virtual ~DicLibrary();

    const std::string& DllFolder() const { return dllFolder_; }
    const std::string& DicFolder() const { return dicFolder_; }

protected:
    template <typename Fn>
    Fn Entry(std::size_t index) const {
        return reinterpret_cast<Fn>(entries_[index]);
    }
    // The library exception for the code that entry point index answered.
    [[noreturn]] void CallError(std::size_t index, std::int32_t code) const;
    // Raises the call error unless code is one of accepted; answers code.
    std::int32_t Accept(std::size_t index, std::int32_t code, std::initializer_list<std::int32_t> accepted) const;

private:
    std::string dllFolder_, dicFolder_, file_;
    std::vector<const char*> names_;
    Raise raise_;
    std::unique_ptr<LoadedLibrary> library_;
    std::vector<void*> entries_;
};

// Whether index picks an item of list: an index outside it is refused like an empty list, never read.
template <typename T>
bool InRange(const std::vector<T>& list, int index) {
    return index >= 0 && static_cast<std::size_t>(index) < list.size();
}

// A folder as the wrappers keep it: the program folder when empty, and ending in '/'.
std::string DicFolderOf(const std::string& folder);

// The display form of a postal code: 5 or 7 characters after trimming become three, "-" and the
// rest; any other length is written unchanged (trimmed).
std::string FormatPostalCode(std::string_view code);

// Positions of the address-code library (1/256 seconds of arc) in milliseconds of arc.
std::int32_t SokeltToMilliseconds(std::uint32_t value);

// A field's text, read within the field and trimmed of blanks.
template <std::size_t N>
std::string FieldString(const char (&field)[N]) {
    std::string_view t = dicapi::FieldText(field);
    std::size_t b = 0, e = t.size();
    while (b < e && static_cast<unsigned char>(t[b]) <= 0x20) ++b;
    while (e > b && static_cast<unsigned char>(t[e - 1]) <= 0x20) --e;
    return std::string(t.substr(b, e - b));
}

// The address records the wrappers build (zero-terminated texts, CP932).
struct TKykbnAddressRecord {
    char Tel[14];
    char Pos[9];
    char TdfknKana[9];
    char Tdfkn[9];
    char CityKana[37];
    char City[37];
    char TownKana[101];
    char Town[101];
    char JisCode[6];
    char KajoCode[7];
    std::int32_t Latitude;  // milliseconds of arc
    std::int32_t Longitude;
};

struct TDicAddressRecord {
    char Pos[9];
    char TdfknKana[9];
    char Tdfkn[9];
    char CityKana[37];
    char City[37];
    char TownKana[101];
    char Town[101];
    char NameKana[61];  // reading and name of a large office
    char Name[61];
    char JisCode[6];
    char KajoCode[7];
    std::int32_t Latitude;
    std::int32_t Longitude;
};

}  // namespace qv
