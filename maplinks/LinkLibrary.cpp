/*
 * Loads a library and resolves its named functions, all or nothing: library and entry table become
 * members only once every name is found. Function picks entries by their position in the
 * constructor's list, and Free drops both so that Bind can run again.
 */
#include "maplinks/LinkLibrary.h"

#include "platform/AppInfo.h"
#include "app/shared/AppSubMsgBox.h"
#include "platform/MessageBoxService.h"
#include "platform/text/SjisLiteral.h"

namespace qv {

LinkLibrary::LinkLibrary(const char* file, std::initializer_list<const char*> functions)
    : file_(file), names_(functions) {}

LinkLibrary::~LinkLibrary() = default;

int LinkLibrary::Bind(const std::filesystem::path& folder, QWidget* owner) {
    if (library_) return kBound;
    const std::filesystem::path path = folder / file_;
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return kNoFile;
    const std::string file = path.filename().string();
    std::unique_ptr<LoadedLibrary> library = LibraryLoader::Current().Load(path);
    if (!library) {
        ShowMsgBoxPos(owner, file + text::Sjis(" LoadLibrary Error\r\nDLLのロードに失敗しました"), kProductTitle,
                      MB_OK | MB_ICONERROR);
        return kLoadFailed;
    }
    std::vector<void*> entries;
    for (const char* name : names_) {
        void* entry = library->Symbol(name);
        if (!entry) {
            ShowMsgBoxPos(owner,
                          std::string(name) + " (" + file + text::Sjis(") GetProcAddress Error\r\n関数の割り当てに失敗しました"),
                          kProductTitle, MB_OK | MB_ICONERROR);
            // Only locals are given up here; the members stay untouched, so a later Bind starts
            // afresh.
            return kFunctionMissing;
        }
        entries.push_back(entry);
    }
    library_ = std::move(library);
    entries_ = std::move(entries);
    return kBound;
}

void LinkLibrary::Free() {
    // The entries point into the library, so they go before it does.
    entries_.clear();
    library_.reset();
}

}  // namespace qv
