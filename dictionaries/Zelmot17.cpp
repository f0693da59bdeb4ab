#include "dictionaries/Zelmot17.h"

#include <array>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

#include "platform/AppInfo.h"
#include "platform/LibraryLoader.h"
#include "platform/MessageBoxService.h"
#include "platform/text/SjisLiteral.h"
#include "platform/text/TrimBlanks.h"

namespace qv {
namespace {

// The functions the program binds, in the order they are bound: the first one missing is the one
// the message names. A library without any of them is refused, even those no wrapper calls yet.
enum Entry : std::size_t {
    kTel,
    kTelOne,
    kArea,
    kAreaCount,
    kAreaFax,
    kAreaCountFax,
    kTelMask,
    kEntryCount,
};
constexpr std::array<const char*, kEntryCount> kBoundNames = {
    "corp_search_tel",      "corp_search_tel_one",        "corp_search_area", "corp_search_area_count",
    "corp_search_area_fax", "corp_search_area_count_fax", "zor_tel_mask",
};

// The library with its functions bound. A call in progress holds its own reference, so a free on
// another thread never takes the library away under it.
struct ZelmotBound {
    std::unique_ptr<LoadedLibrary> library;
    std::array<void*, kEntryCount> entries{};

    template <typename Fn>
    Fn Get(Entry e) const {
        return reinterpret_cast<Fn>(entries[e]);
    }
};

struct ZelmotBinding {
    std::mutex mutex;  // guards count and bound; never held during a call into the library
    int count = 0;
    std::shared_ptr<const ZelmotBound> bound;
};

ZelmotBinding& ZelmotB() {
    static ZelmotBinding binding;
    return binding;
}

std::shared_ptr<const ZelmotBound> Loaded() {
    ZelmotBinding& b = ZelmotB();
    const std::lock_guard lock(b.mutex);
    return b.bound;
}

// The application's own box (not the positioned one): no owner, where the system puts it.
void ShowLoadError(const std::string& text) {
    MsgBoxRequest box;
    box.text = text;
    box.caption = kProductTitle;
    box.flags = MB_OK | MB_ICONERROR;
    box.placement = MsgBoxPlacement::System;
    MessageBoxService::Current().Show(box);
}

constexpr std::size_t kFolderField = 256;

// A folder field as the library reads it: without blanks or control characters at either end and
// ending in one "/". Nothing when that, with its terminating zero, would not fit the field. A
// field without a zero is read up to its end, never beyond.
std::optional<std::string> NormalFolder(const char (&field)[kFolderField]) {
    std::string folder(TrimBlanks(std::string_view(field, strnlen(field, kFolderField))));
    if (folder.empty() || folder.back() != '/') folder.push_back('/');
    if (folder.size() >= kFolderField) return std::nullopt;
    return folder;
}

void StoreFolder(char (&field)[kFolderField], const std::string& folder) {
    std::memset(field, 0, kFolderField);
    std::memcpy(field, folder.data(), folder.size());
}

// The steps every wrapper takes before clearing its outputs: the library must be loaded and both
// folders must fit; only then are they written back. On failure code is set and the request is
// as it came.
template <typename Request>
std::shared_ptr<const ZelmotBound> Prepare(Request& request, std::int32_t& code) {
    std::shared_ptr<const ZelmotBound> bound = Loaded();
    if (!bound) {
        code = kZelmotNotLoaded;
        return nullptr;
    }
    const auto data = NormalFolder(request.DataPath);
    const auto dic = NormalFolder(request.DicPath);
    if (!data || !dic) {
        code = kZelmotFolderTooLong;
        return nullptr;
    }
    StoreFolder(request.DataPath, *data);
    StoreFolder(request.DicPath, *dic);
    return bound;
}

// Windows showed its own boxes for a missing disc or an unreadable drive unless the caller turned
// them off around each call; a failed read here is only an error code, so there is nothing to turn
// off around the calls below.

}  // namespace

std::int32_t LoadZelmot17(const std::string& folder) {
    ZelmotBinding& b = ZelmotB();
    std::string message;
    std::int32_t result = kZelmotLoaded;
    {
        const std::lock_guard lock(b.mutex);
        ++b.count;  // a failed load counts too: its caller frees it like any other
        if (b.bound) return kZelmotLoaded;

        const std::filesystem::path path = std::filesystem::path(folder) / kZelmotLibraryFile;
        const std::string file = path.filename().string();  // messages name the file actually tried
        auto library = LibraryLoader::Current().Load(path);
        if (!library) {
            result = kZelmotLoadFailed;
            message = file + " LoadLibrary Error  \r\n" + text::Sjis("DLLのロードに失敗しました  ");
        } else {
            auto bound = std::make_shared<ZelmotBound>();
            for (std::size_t e = 0; e < kEntryCount && result == kZelmotLoaded; ++e) {
                bound->entries[e] = library->Symbol(kBoundNames[e]);
                if (!bound->entries[e]) {
                    result = kZelmotMissingExport;
                    message = std::string(kBoundNames[e]) + " (" + file + ") GetProcAddress Error  \r\n" +
                              text::Sjis("関数の割り当てに失敗しました  ");
                }
            }
            if (result == kZelmotLoaded) {
                bound->library = std::move(library);
                b.bound = std::move(bound);
                return kZelmotLoaded;
            }
            // The library goes again (with `library`, at the end of this block) and this call's
            // reference is given back: the caller's matching free then finds nothing to give.
            // Giving back only the count would leave a library without the function bound when
            // an earlier failed load still holds its count.
            --b.count;
        }
    }
    // Shown without the lock, so that searches on other threads go on while the box is up.
    ShowLoadError(message);
    return result;
}

void FreeZelmot17() {
    ZelmotBinding& b = ZelmotB();
    std::shared_ptr<const ZelmotBound> released;  // let go after the lock: unloading may take a while
    {
        const std::lock_guard lock(b.mutex);
        if (b.count <= 0) return;
        if (--b.count == 0) released = std::move(b.bound);
    }
}

std::int32_t CorpSearchTel(TTelSearchRequest& request, TTelSearchResult* results, std::int32_t& count) {
    std::int32_t code = 0;
    const auto bound = Prepare(request, code);
    if (!bound) return code;
    std::memset(results, 0, sizeof(TTelSearchResult) * kTelResultSlots);
    count = 0;
    return bound->Get<CorpSearchTelFunc>(kTel)(&request, results, &count);
}

std::int32_t CorpSearchTelOne(TTelSearchRequest& request, TTelSearchResult& result, std::int32_t index) {
    std::int32_t code = 0;
    const auto bound = Prepare(request, code);
    if (!bound) return code;
    std::memset(&result, 0, sizeof result);
    return bound->Get<CorpSearchTelOneFunc>(kTelOne)(&request, &result, index);
}

std::int32_t CorpSearchArea(TAreaSearchRequest& request, TAreaSearchRow* rows, std::int32_t& count,
                            TAreaSearchCursor& cursor, std::int32_t interval, TSearchProgressFunc progress) {
    std::int32_t code = 0;
    const auto bound = Prepare(request, code);
    if (!bound) return code;
    if (request.MaxCount > 0) std::memset(rows, 0, sizeof(TAreaSearchRow) * static_cast<std::size_t>(request.MaxCount));
    count = 0;
    return bound->Get<CorpSearchAreaFunc>(kArea)(&request, rows, &count, &cursor, interval, progress);
}

std::int32_t CorpSearchAreaCount(TAreaSearchRequest& request, std::int32_t& count, std::int32_t interval,
                                 TSearchProgressFunc progress) {
    std::int32_t code = 0;
    const auto bound = Prepare(request, code);
    if (!bound) return code;
    count = 0;
    return bound->Get<CorpSearchAreaCountFunc>(kAreaCount)(&request, &count, interval, progress);
}

}  // namespace qv
