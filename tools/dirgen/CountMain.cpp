// zelmot-count DATA_ROOT DIC_FOLDER [AREA]: counts the entries of a directory through the search
// library beside this program (Zelmot17.so, loaded by name as the program loads it): the whole
// data root (or one area code's entries) and each category folder that exists. Exit status 0
// when the library answered, 1 when it did not, 2 for a wrong call.
#include "tools/dirgen/Categories.h"

#include "searchlib/include/ZelmotRecords.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

void Copy(char* field, std::size_t size, const std::string& text) {
    std::strncpy(field, text.c_str(), size - 1);
    field[size - 1] = '\0';
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: zelmot-count DATA_ROOT DIC_FOLDER [AREA]\n");
        return 2;
    }
    const fs::path library = fs::read_symlink("/proc/self/exe").parent_path() / "Zelmot17.so";
    void* handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        std::fprintf(stderr, "zelmot-count: %s\n", ::dlerror());
        return 1;
    }
    const auto count = reinterpret_cast<CorpSearchAreaCountFunc>(::dlsym(handle, "corp_search_area_count"));
    if (!count) {
        std::fprintf(stderr, "zelmot-count: %s does not export corp_search_area_count\n", library.c_str());
        return 1;
    }
    const fs::path root = argv[1];
    TSearchNameLists lists{"", ""};
    TAreaSearchRequest request{};
    request.Marker = 1;
    request.NameLists = &lists;
    Copy(request.AreaCode, sizeof request.AreaCode, argc == 4 ? argv[3] : "");
    Copy(request.DicPath, sizeof request.DicPath, std::string(argv[2]) + "/");

    const auto ask = [&](const fs::path& folder, const std::string& what) {
        Copy(request.DataPath, sizeof request.DataPath, folder.string() + "/");
        std::int32_t n = 0;
        const std::int32_t rc = count(&request, &n, 10000, nullptr);
        if (rc != 0 && rc != 1) {
            std::fprintf(stderr, "zelmot-count: %s: result %d\n", folder.c_str(), rc);
            return false;
        }
        std::printf("%-8s %10d\n", what.c_str(), n);
        return true;
    };
    bool ok = ask(root, "all");
    for (const auto& c : qv::dirgen::Categories()) {
        const std::string name = qv::dirgen::CategoryFolderName(c.Code());
        if (fs::is_directory(root / name)) ok = ask(root / name, name) && ok;
    }
    ::dlclose(handle);
    return ok ? 0 : 1;
}
