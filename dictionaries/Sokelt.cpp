/*
 * Shares one loaded copy of the address-code library among all its users. LoadSokelt and
 * FreeSokelt move a count under a mutex, and the first load publishes the library with its
 * function as one shared object. SokeltLookup copies that pointer under the lock and calls the
 * library after releasing it, so lookups on several threads do not wait for each other. The
 * library is unloaded when the last copy of the pointer goes.
 */
#include "dictionaries/Sokelt.h"

#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>

#include "platform/AppInfo.h"
#include "platform/LibraryLoader.h"
#include "platform/MessageBoxService.h"
#include "platform/text/SjisLiteral.h"

namespace qv {
namespace {

// The library and its one function. A lookup holds its own reference, so a free on another thread
// never takes the library away under it.
struct Bound {
    // Owns the code that adrs points into, so the two are kept and released together.
    std::unique_ptr<LoadedLibrary> library;
    sokelt::AdrsFn adrs = nullptr;
};

struct Binding {
    std::mutex mutex;  // guards count and bound; never held during a lookup
    int count = 0;
    std::shared_ptr<const Bound> bound;
};

Binding& B() {
    static Binding binding;
    return binding;
}

void ShowError(const std::string& text, const std::string& caption) {
    MsgBoxRequest box;
    box.text = text;
    box.caption = caption;
    box.flags = MB_OK | MB_ICONERROR;
    box.placement = MsgBoxPlacement::System;
    MessageBoxService::Current().Show(box);
}

}  // namespace

std::int32_t LoadSokelt(const std::string& folder) {
    Binding& b = B();
    std::string text, caption;
    std::int32_t result = kSokeltLoaded;
    {
        const std::lock_guard lock(b.mutex);
        // The count rises before the load is tried. The lock is held throughout, so a second
        // caller returns only after the first attempt has ended.
        if (++b.count > 1) return kSokeltLoaded;
        const std::filesystem::path path = std::filesystem::path(DicFolderOf(folder)) / kSokeltLibraryFile;
        auto library = LibraryLoader::Current().Load(path);
        const std::string file = library ? library->Path().filename().string() : path.filename().string();
        if (!library) {
            result = kSokeltLoadFailed;
            text = file + "\r\n" + text::Sjis("DLLのロードに失敗しました");
            caption = file + " LoadLibrary Error";
        } else if (auto adrs = library->Function<sokelt::AdrsFn>("SOKELTAdrs"); !adrs) {
            result = kSokeltMissingExport;
            text = "SOKELTAdrs\r\n" + text::Sjis("関数の割り当てに失敗しました");
            caption = file + " GetProcAddress Error";
        } else {
            auto bound = std::make_shared<Bound>();
            bound->library = std::move(library);
            bound->adrs = adrs;
            b.bound = std::move(bound);
            return kSokeltLoaded;
        }
    }
    // The box waits for the user: never with the binding locked.
    ShowError(text, caption);
    // Gives the reference back for a missing function only. After a failed load the count stays
    // raised until the caller's own FreeSokelt.
    if (result == kSokeltMissingExport) FreeSokelt();
    return result;
}

void FreeSokelt() {
    // Locals are destroyed in reverse order, so this must stay declared before the lock for the
    // unloading to happen after the unlock.
    std::shared_ptr<const Bound> last;  // released outside the lock
    Binding& b = B();
    const std::lock_guard lock(b.mutex);
    if (b.count <= 0) return;
    if (--b.count == 0) last = std::move(b.bound);
}

std::int32_t SokeltLookup(std::string_view code, TSokeltRecord& rec, const std::string& dicFolder) {
    std::shared_ptr<const Bound> bound;
    {
        const std::lock_guard lock(B().mutex);
        bound = B().bound;
    }
    // Returns before rec is touched, so the caller's record keeps its contents in this case.
    if (!bound) return kSokeltNotLoaded;
    std::memset(&rec, 0, sizeof rec);
    // A string_view need not end in a null, which the library's C string argument needs.
    const std::string key(code);
    return bound->adrs(key.c_str(), &rec, dicFolder.c_str());
}

std::string SokeltKey(std::string_view jisCode, std::string_view kajoCode) {
    std::string key = std::string(jisCode) + std::string(kajoCode);
    // For example, 13101 and 001 make 8 characters and become 13101001000.
    key.resize(11, '0');
    return key;
}

bool SokeltComplete(const std::string& dllFolder, const std::string& dicFolder, std::string_view jisCode,
                    std::string_view kajoCode, TSokeltRecord& rec) {
    // The result can be ignored, since without a library the lookup answers 103 and found is
    // false. If nobody else holds a reference, each call loads and unloads the library, so hold
    // one around a series of calls.
    LoadSokelt(dllFolder);
    const bool found = SokeltLookup(SokeltKey(jisCode, kajoCode), rec, dicFolder) == 0;
    FreeSokelt();
    return found;
}

}  // namespace qv
