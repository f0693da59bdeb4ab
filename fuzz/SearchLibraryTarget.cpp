// The search library's files: a small generated directory with one of its files (index, master,
// telephone, name, detail, address-code, fax or dictionary file) replaced by the input, searched
// through Zelmot17.so as the program calls it. The first byte of the input chooses the file.
#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "fuzz/FuzzTarget.h"
#include "searchlib/include/ZelmotRecords.h"
#include "tests/support/TestFolders.h"
#include "tools/dirgen/Categories.h"
#include "tools/dirgen/Profiles.h"
#include "tools/dirgen/SampleDirectory.h"

namespace fs = std::filesystem;

namespace {

struct Library {
    CorpSearchAreaFunc area = nullptr;
    CorpSearchAreaFunc areaFax = nullptr;
    CorpSearchAreaCountFunc count = nullptr;
    decltype(&corp_search_tel) tel = nullptr;
    decltype(&corp_search_tel_one) telOne = nullptr;
    decltype(&zor_tel_mask) mask = nullptr;
};

// Zelmot17.so of this build: beside the program in the program folder.
Library Load() {
    const std::string file = (qv::test_folders::Program() / "Zelmot17.so").string();
    void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) throw std::runtime_error(::dlerror());
    const auto bind = [&](const char* name) {
        void* f = ::dlsym(handle, name);
        if (!f) throw std::runtime_error(std::string("Zelmot17.so lacks ") + name);
        return f;
    };
    Library l;
    l.area = reinterpret_cast<CorpSearchAreaFunc>(bind("corp_search_area"));
    l.areaFax = reinterpret_cast<CorpSearchAreaFunc>(bind("corp_search_area_fax"));
    l.count = reinterpret_cast<CorpSearchAreaCountFunc>(bind("corp_search_area_count"));
    l.tel = reinterpret_cast<decltype(l.tel)>(bind("corp_search_tel"));
    l.telOne = reinterpret_cast<decltype(l.telOne)>(bind("corp_search_tel_one"));
    l.mask = reinterpret_cast<decltype(l.mask)>(bind("zor_tel_mask"));
    return l;
}

void Copy(char* field, std::size_t size, const std::string& text) {
    std::strncpy(field, text.c_str(), size - 1);
    field[size - 1] = '\0';
}

// The tiny profile written once; the files an input may stand in for, with their own bytes.
struct Directory {
    fs::path root, dic, category;
    std::vector<std::pair<fs::path, std::string>> files;
    std::vector<std::string> numbers;  // telephone numbers the directory holds
    Library lib;

    Directory() : lib(Load()) {
        root = qv::fuzz::ScratchDir() / "Quvarn215";
        dic = qv::fuzz::ScratchDir() / "Dic";
        qv::dirgen::WriteSampleDirectory(*qv::dirgen::FindProfile("tiny"), qv::dirgen::kDefaultSeed, root, dic);
        for (const auto& c : qv::dirgen::Categories())
            if (fs::is_directory(root / qv::dirgen::CategoryFolderName(c.Code()))) {
                category = root / qv::dirgen::CategoryFolderName(c.Code());
                break;
            }
        for (const fs::path& folder : {root, dic, category})
            for (const auto& entry : fs::directory_iterator(folder))
                if (entry.is_regular_file()) files.emplace_back(entry.path(), qv::fuzz::FileBytes(entry.path()));
        std::sort(files.begin(), files.end());
        TAreaSearchRow rows[20]{};
        Page(root, rows);
        for (const TAreaSearchRow& row : rows)
            if (row.Tel[0]) numbers.emplace_back(row.Tel);
    }

    std::int32_t Page(const fs::path& data, TAreaSearchRow (&rows)[20], std::int32_t mode = 0,
                      TAreaSearchCursor* cursor = nullptr, bool fax = false) const {
        TSearchNameLists lists{"", ""};
        TAreaSearchRequest request{};
        request.Marker = 1;
        request.NameLists = &lists;
        request.SearchMode = mode;
        request.AddAffix = 1;
        request.MaxCount = 20;
        Copy(request.DataPath, sizeof request.DataPath, data.string() + "/");
        Copy(request.DicPath, sizeof request.DicPath, dic.string() + "/");
        TAreaSearchCursor own{};
        std::int32_t n = 0;
        return (fax ? lib.areaFax : lib.area)(&request, rows, &n, cursor ? cursor : &own, 10000, nullptr);
    }

    void Search() const {
        for (const fs::path& data : {root, category}) {
            TAreaSearchRow rows[20]{};
            TAreaSearchCursor cursor{};
            if (Page(data, rows, 0, &cursor) == 0 && !cursor.AreaEnded) Page(data, rows, 1, &cursor);
            Page(data, rows, 0, nullptr, true);
            TSearchNameLists lists{"\x8a\x94\x8e\xae,", ""};  // 株式
            TAreaSearchRequest request{};
            request.Marker = 1;
            request.NameLists = &lists;
            Copy(request.AreaCode, sizeof request.AreaCode, "13");
            Copy(request.DataPath, sizeof request.DataPath, data.string() + "/");
            Copy(request.DicPath, sizeof request.DicPath, dic.string() + "/");
            std::int32_t n = 0;
            lib.count(&request, &n, 10000, nullptr);
        }
        for (const std::string& number : numbers) {
            TTelSearchRequest request{};
            Copy(request.Tel, sizeof request.Tel, number);
            request.AddAffix = 1;
            Copy(request.DataPath, sizeof request.DataPath, root.string() + "/");
            Copy(request.DicPath, sizeof request.DicPath, dic.string() + "/");
            TTelSearchResult results[kTelResultSlots]{};
            std::int32_t n = 0;
            lib.tel(&request, results, &n);
            lib.telOne(&request, results, 0);
            lib.mask(number.c_str(), (dic.string() + "/").c_str());
        }
    }
};

const Directory& TheDirectory() {
    static const Directory d;
    return d;
}

}  // namespace

// libFuzzer calls this before the first input: the directory is written once, outside the time
// limit of any input (the replay writes it on its first input).
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    (void)TheDirectory();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const Directory& d = TheDirectory();
    const auto& [file, own] = d.files[data[0] % d.files.size()];
    const fs::path relative = fs::relative(file, qv::fuzz::ScratchDir());
    qv::fuzz::PutFile(relative.string(), qv::fuzz::Bytes(data + 1, size - 1));
    d.Search();
    qv::fuzz::PutFile(relative.string(), own);
    return 0;
}

void qv::fuzz::WriteSeeds(const fs::path& folder) {
    // Each file of the directory as it was written, behind the byte that chooses it.
    const Directory& d = TheDirectory();
    for (std::size_t i = 0; i < d.files.size(); ++i)
        WriteSeed(folder, std::to_string(i) + "-" + d.files[i].first.filename().string(),
                  std::string(1, static_cast<char>(i)) + d.files[i].second);
}
