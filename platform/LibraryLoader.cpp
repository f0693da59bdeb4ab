#include "platform/LibraryLoader.h"

#include <dlfcn.h>

namespace qv {

namespace {

class DlLibrary final : public LoadedLibrary {
public:
    DlLibrary(void* handle, std::filesystem::path path) : handle_(handle), path_(std::move(path)) {}
    ~DlLibrary() override { dlclose(handle_); }
    DlLibrary(const DlLibrary&) = delete;
    DlLibrary& operator=(const DlLibrary&) = delete;

    void* Symbol(const std::string& name) const override { return dlsym(handle_, name.c_str()); }
    const std::filesystem::path& Path() const override { return path_; }

private:
    void* handle_;
    std::filesystem::path path_;
};

class DlLoader final : public LibraryLoader {
public:
    std::unique_ptr<LoadedLibrary> Load(const std::filesystem::path& path, std::string* error) override {
        if (path.empty()) {
            if (error) *error = "no library file named";
            return nullptr;
        }
        // dlopen searches the library path for a name without a slash; an absolute path is
        // loaded from exactly that place.
        std::error_code ec;
        std::filesystem::path full = std::filesystem::absolute(path, ec);
        if (ec) full = path;
        // RTLD_NOW: a library with an unresolved name fails here, not at its first call.
        // RTLD_LOCAL: the maker's libraries export the same names; none may bind another's.
        void* handle = dlopen(full.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        if (!handle) {
            if (error) {
                const char* why = dlerror();
                *error = why ? why : full.string() + ": cannot be loaded";
            }
            return nullptr;
        }
        return std::make_unique<DlLibrary>(handle, std::move(full));
    }
};

LibraryLoader* g_installedLoader = nullptr;

}  // namespace

LibraryLoader& LibraryLoader::Current() {
    if (g_installedLoader) return *g_installedLoader;
    static DlLoader dlLoader;
    return dlLoader;
}

LibraryLoader* LibraryLoader::Install(LibraryLoader* loader) {
    LibraryLoader* previous = g_installedLoader;
    g_installedLoader = loader;
    return previous;
}

}  // namespace qv
