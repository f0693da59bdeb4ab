/*
 * Binds one function of a shared library at run time and uses it to put hyphens into telephone
 * numbers. All state sits in a single Binding: loading, freeing and finalizing change it under an
 * exclusive lock, while lookups run under a shared one and may overlap. Both public lookups go
 * through Hyphenate, which yields text only when the library answers 0; otherwise the caller keeps
 * the number it had.
 */
#include "app/shared/TelHyphen.h"

#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>

#include "app/shared/AppSubMsgBox.h"
#include "platform/LibraryLoader.h"
#include "platform/MessageBoxService.h"
#include "platform/text/SjisLiteral.h"
#include "platform/text/TrimBlanks.h"
#include "outside/Vornek/VornekApi.h"

namespace qv {
namespace {

constexpr const char* kLibraryFile = "Vornek.so";
constexpr const char* kFunctionName = "GetHyphen";

// getHyphen points into library, so the two are set and cleared together under the exclusive lock;
// a non-null getHyphen means the library is loaded.
struct Binding {
    // Lookups from the search threads read under a shared lock; loading and freeing write.
    std::shared_mutex mutex;
    std::unique_ptr<LoadedLibrary> library;
    vornek::GetHyphenFn getHyphen = nullptr;
    int count = 0;
    int failure = 0;  // the code of a failed load, answered again for the rest of the run
    std::string dicFolder;
};

Binding& B() {
    static Binding binding;
    return binding;
}

std::string WithSlash(std::string folder) {
    if (!folder.empty() && folder.back() != '/') folder.push_back('/');
    return folder;
}

vornek::SystemTime NowUtc() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm tm{};
    gmtime_r(&t, &tm);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    // tm counts years from 1900 and months from 0, so 124 and 2 become 2024 and 3.
    return {static_cast<std::uint16_t>(tm.tm_year + 1900), static_cast<std::uint16_t>(tm.tm_mon + 1),
            static_cast<std::uint16_t>(tm.tm_wday), static_cast<std::uint16_t>(tm.tm_mday),
            static_cast<std::uint16_t>(tm.tm_hour), static_cast<std::uint16_t>(tm.tm_min),
            static_cast<std::uint16_t>(tm.tm_sec), static_cast<std::uint16_t>(ms)};
}

// Calls GetHyphen under the shared lock; the hyphenated text on success.
std::optional<std::string> Hyphenate(std::string_view tel, std::string_view dicFolder, int* result) {
    Binding& b = B();
    std::shared_lock lock(b.mutex);
    if (!b.getHyphen) {
        if (result) *result = kHyphenDllNotLoaded;
        return std::nullopt;
    }
    // A string_view need not end in a null character, so the number is copied before c_str() is
    // handed over.
    const std::string number(tel);
    const std::string folder = dicFolder.empty() ? b.dicFolder : WithSlash(std::string(dicFolder));
    const vornek::SystemTime now = NowUtc();
    // One char more than the buffer size, all zeroed; together with the bounded strnlen below, the
    // read stops even if the library fills the buffer without a terminator.
    char buffer[vornek::kHyphenBufferSize + 1] = {};
    const int r = b.getHyphen(number.c_str(), buffer, folder.c_str(), &now);
    if (result) *result = r;
    if (r != 0) return std::nullopt;
    return std::string(buffer, strnlen(buffer, vornek::kHyphenBufferSize));
}

}  // namespace

int LoadHyphenDll(const std::string& dllFolder, const std::string& dicFolder) {
    Binding& b = B();
    std::string text;
    std::string caption;
    int result = kHyphenDllOk;
    {
        std::unique_lock lock(b.mutex);
        // Counted before either early return, so that a failed or repeated load is still balanced
        // by its own FreeHyphenDll.
        ++b.count;
        if (b.failure) return b.failure;
        if (b.library) return kHyphenDllOk;

        const std::filesystem::path path = std::filesystem::path(dllFolder) / kLibraryFile;
        const std::string file = path.filename().string();  // messages name the file actually tried
        auto library = LibraryLoader::Current().Load(path);
        if (!library) {
            result = b.failure = kHyphenDllLoadFailed;
            text = file + text::Sjis("\r\nDLLのロードに失敗しました");
            caption = file + " LoadLibrary Error";
        } else if (auto fn = library->Function<vornek::GetHyphenFn>(kFunctionName); !fn) {
            // The library goes at once; the caller's paired FreeHyphenDll lowers the count.
            b.dicFolder = WithSlash(dicFolder);
            result = b.failure = kHyphenDllNoFunction;
            text = std::string(kFunctionName) + text::Sjis("\r\n関数の割り当てに失敗しました");
            caption = file + " GetProcAddress Error";
        } else {
            // Reached only once the function is found, so a library without it is never kept.
            b.library = std::move(library);
            b.getHyphen = fn;
            b.dicFolder = WithSlash(dicFolder);
        }
    }
    // Shown without the lock, so that the search threads go on while the box is up.
    if (result != kHyphenDllOk) ShowMsgBoxPos(nullptr, text, caption, MB_OK | MB_ICONERROR, kMsgBoxSystem);
    return result;
}

void FreeHyphenDll() {
    Binding& b = B();
    std::unique_lock lock(b.mutex);
    if (b.count == 0) return;
    // With two loads counted, the first free leaves 1 and the library stays; the second reaches 0
    // and unloads it. The exclusive lock waits for running lookups, so none is inside the library
    // as it goes. A remembered failure stays.
    if (--b.count == 0) {
        b.getHyphen = nullptr;
        b.library.reset();
    }
}

int GetTelHyphen(std::string& tel, std::string_view dicFolder) {
    int result = kHyphenDllNotLoaded;
    // Hyphenate sets result on every path, and tel is overwritten only after the library has
    // returned 0.
    if (auto hyphenated = Hyphenate(tel, dicFolder, &result)) tel = std::move(*hyphenated);
    return result;
}

std::string FormatTelHyphen(std::string_view tel, std::string_view dicFolder) {
    // A blank number returns empty without asking the library, whose answer is trimmed as well.
    const std::string_view trimmed = TrimBlanks(tel);
    if (trimmed.empty()) return {};
    if (auto hyphenated = Hyphenate(trimmed, dicFolder, nullptr)) return std::string(TrimBlanks(*hyphenated));
    return std::string(trimmed);
}

// Unloads whatever the count is; a FreeHyphenDll that comes afterwards finds 0 and does nothing.
// With the failure cleared, the next LoadHyphenDll tries the file again.
void FinalizeHyphenDll() {
    Binding& b = B();
    std::unique_lock lock(b.mutex);
    b.getHyphen = nullptr;
    b.library.reset();
    b.count = 0;
    b.failure = 0;
    b.dicFolder.clear();
}

}  // namespace qv
