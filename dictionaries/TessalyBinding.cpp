/*
 * Binds the four functions of the name library and passes searches on to them. Load fills the
 * function pointers and hands over the library last, so a non-null library_ means that all four
 * pointers are set. Count and List test only library_ before they call through them.
 */
#include "dictionaries/TessalyBinding.h"

#include <algorithm>
#include <filesystem>

#include "platform/LibraryLoader.h"

namespace qv {

TTessalyBinding::TTessalyBinding() = default;
// Defined here because the header only forward-declares LoadedLibrary, and unique_ptr needs the
// complete type to delete it.
TTessalyBinding::~TTessalyBinding() = default;

bool TTessalyBinding::Load(const std::string& folder) {
    Release();
    auto lib = LibraryLoader::Current().Load(std::filesystem::path(folder) / kTessalyLibraryFile);
    if (!lib) return false;
    seiCount_ = lib->Function<TessalyCountFn>("TESSALYSeiCount");
    meiCount_ = lib->Function<TessalyCountFn>("TESSALYMeiCount");
    seiList_ = lib->Function<TessalyListFn>("TESSALYSeiList");
    meiList_ = lib->Function<TessalyListFn>("TESSALYMeiList");
    // On failure lib is still local and is dropped on return, so pointers already bound must be
    // cleared too.
    if (!seiCount_ || !meiCount_ || !seiList_ || !meiList_) {
        Release();
        return false;
    }
    library_ = std::move(lib);
    return true;
}

void TTessalyBinding::Release() {
    library_.reset();
    seiCount_ = meiCount_ = nullptr;
    seiList_ = meiList_ = nullptr;
}

std::int32_t TTessalyBinding::Count(bool given, const std::string& reading, std::int32_t& count,
                                    const std::string& dicFolder) const {
    count = 0;
    if (!library_) return kTessalyNoData;
    return (given ? meiCount_ : seiCount_)(reading.c_str(), 0, &count, dicFolder.c_str());
}

std::int32_t TTessalyBinding::List(bool given, const std::string& reading, std::vector<TNameDicItem>& items,
                                   std::int32_t count, const std::string& dicFolder) const {
    // A negative count gives an empty list.
    items.assign(static_cast<std::size_t>(std::max(count, 0)), TNameDicItem{});
    if (!library_) return kTessalyNoData;
    return (given ? meiList_ : seiList_)(reading.c_str(), 0, items.data(), static_cast<std::int32_t>(items.size()),
                                         dicFolder.c_str());
}

}  // namespace qv
