/*
 * Keeps one shared, counted binding to the enciphering library for the whole program. LoadNirasko
 * must succeed before NiraskoCreate can build anything, and FreeNirasko ends the use; all of them
 * work on the single Binding behind B().
 */
#include "dataexchange/Nirasko.h"

#include <memory>
#include <string>

#include "platform/AppInfo.h"
#include "app/shared/AppSubMsgBox.h"
#include "platform/LibraryLoader.h"
#include "platform/MessageBoxService.h"
#include "platform/text/SjisLiteral.h"

namespace qv {
namespace {

struct Binding {
    int count = 0;
    std::unique_ptr<LoadedLibrary> library;
    nirasko::DCSXCreateFn create = nullptr;
    nirasko::DCSXCreateFn createTc = nullptr;
};

Binding& B() {
    static Binding b;
    return b;
}

void Say(QWidget* owner, const std::string& text) {
    ShowMsgBoxPos(owner, text, kProductTitle, MB_OK | MB_ICONERROR);
}

}  // namespace

int LoadNirasko(const std::filesystem::path& folder, QWidget* owner) {
    Binding& b = B();
    ++b.count;
    // Later callers share the library: two loads need two frees before it goes.
    if (b.library) return kNiraskoLoaded;
    auto library = LibraryLoader::Current().Load(folder / kNiraskoFile);
    if (!library) {
        Say(owner, std::string(kNiraskoFile) + " LoadLibrary Error\r\n" + text::Sjis("DLLのロードに失敗しました"));
        return kNiraskoLoadFailed;
    }
    b.library = std::move(library);
    for (auto [name, slot] : {std::pair{"DCSXCreate", &b.create}, std::pair{"DCSXCreate_TC", &b.createTc}}) {
        *slot = b.library->Function<nirasko::DCSXCreateFn>(name);
        if (!*slot) {
            Say(owner, std::string(name) + " (" + kNiraskoFile + ") GetProcAddress Error\r\n" +
                           text::Sjis("関数の割り当てに失敗しました"));
            // Cleared before the unload, so that no pointer into the unloaded library remains.
            b.create = b.createTc = nullptr;
            b.library.reset();
            // With the library already released, this only takes back the count added above.
            FreeNirasko();
            return kNiraskoNoFunction;
        }
    }
    return kNiraskoLoaded;
}

void FreeNirasko() {
    Binding& b = B();
    // A surplus call changes nothing, so the count cannot go negative and spoil the next load.
    if (b.count <= 0) return;
    if (--b.count == 0 && b.library) {
        b.create = b.createTc = nullptr;
        b.library.reset();
    }
}

int NiraskoCreate(nirasko::TDCSXCreateParams& params, char (&fileName)[nirasko::kFileNameBufferSize], QWidget* window) {
    Binding& b = B();
    if (!b.library || !b.create) return kNiraskoNotLoaded;
    return b.create(&params, fileName, window);
}

int NiraskoLoadCount() { return B().count; }

}  // namespace qv
