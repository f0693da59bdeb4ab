// Strobika.so: the postal customer barcode of a postal code and an address. The town part of the
// address is found through the postal data of the dictionary folder (Dic/Mebrix.dat, read once per
// process); the address number after it follows the published rules. The bars are drawn at the
// standard size of 10 points, 600 dpi; the program stretches them to the size it prints.
#include <cstring>
#include <fstream>
#include <string>

#include "outside/Strobika/CustomerBarcode.h"
#include "platform/text/Cp932Wide.h"
#include "outside/dictdata/DicData.h"
#include "outside/Strobika/StrobikaApi.h"

#define STROBIKA_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
constexpr int kDrawnPoints = 10;
}

STROBIKA_EXPORT std::int32_t CreateAdrsBar(const char* posCode, const char* address, std::int32_t vertical, char* work,
                                           const char* libraryFolder, const char* dicFolder, const char* fileName) {
    if (!posCode || !address || !fileName || !*fileName) return qv::kStrobikaBadArgument;
    const std::string postal = strobika::PostalDigits(posCode);
    if (postal.empty()) return qv::kStrobikaBadPostalCode;
    std::shared_ptr<const dicapi::DicData> data;
    if (dicFolder && *dicFolder) data = dicapi::LoadDicData(dicFolder, "Mebrix.dat", "Mebrix");
    const std::u16string rest = strobika::AfterTown(data.get(), postal, qv::cp932::ToWide(address));
    const std::string kinds = strobika::BarKinds(postal, strobika::AddressNumber(rest));
    const std::string bmp = qv::WriteBmp(strobika::BarBitmap(kinds, kDrawnPoints, vertical == 1));
    std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
    if (!out || !out.write(bmp.data(), static_cast<std::streamsize>(bmp.size())) || !out.flush())
        return qv::kStrobikaWriteFailed;
    return qv::kStrobikaOk;
}
