// The address master and the dictionary files written from it (one record format, FORMAT.md of
// tools/addressmaster): AddressMaster.txt as the sample-directory tools read it, and the data files of
// the dictionary libraries as those libraries read and search them. The input stands for each file in
// turn; a reader refuses a file that does not name it in its first line.
#include "outside/dictdata/DicData.h"
#include "fuzz/FuzzTarget.h"
#include "fuzz/SeedDictionaries.h"
#include "tools/addressmaster/AddressMaster.h"
#include "tools/addressmaster/Dictionaries.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qv::addressmaster;
    const std::string_view bytes = qv::fuzz::Bytes(data, size);
    try {
        const Master master = ReadMasterFile(qv::fuzz::PutFile("AddressMaster.txt", bytes));
        (void)CheckMaster(master);
        (void)Count(master);
        (void)MasterPlaceSet(master);
    } catch (const MasterError&) {
    }
    const std::string folder = (qv::fuzz::ScratchDir() / "Dic").string();
    for (const StandInFile& f : StandInFiles()) {
        qv::fuzz::PutFile(std::string("Dic/") + f.file, bytes);
        const auto dic = dicapi::LoadDicData(folder.c_str(), f.file, f.library);
        if (!dic) continue;
        // A city's block is read when first asked for, as a lookup of a town or a postal code does.
        for (const dicapi::City& city : dic->cities) {
            (void)dic->PrefectureOf(city);
            if (dic->FindCity(city.jis) == nullptr) std::abort();
            if (const dicapi::CityBlock* block = dic->Block(city))
                for (const dicapi::Town& town : block->towns) (void)dic->FindTown(city, town.kajo());
            dicapi::ForEachItem(city.postalGroups, [&](std::string_view group) { (void)dic->WithPostal(group); });
        }
        (void)dic->Areas();
    }
    return 0;
}

void qv::fuzz::WriteSeeds(const fs::path& folder) {
    const fs::path dic = ScratchDir() / "seed-dictionaries";
    WriteSeedDictionaries(dic);
    WriteSeed(folder, "AddressMaster.txt", FileBytes(dic / "AddressMaster.txt"));
    for (const qv::addressmaster::StandInFile& f : qv::addressmaster::StandInFiles())
        WriteSeed(folder, f.file, FileBytes(dic / f.file));
}
