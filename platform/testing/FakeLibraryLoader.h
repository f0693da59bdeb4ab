// The library loader double: while it lives it is the installed LibraryLoader. A test registers
// "libraries" by path, each a table of exported names, can make a load fail, and reads how often
// each path was loaded and unloaded. Paths that were not registered fail to load, as a missing
// file would.
//
//     qv::FakeLibraryLoader loader;
//     loader.AddLibrary(dir / "Vornek.so", {{"HyphenateTel", qv::FakeLibraryLoader::Entry(&FakeHyphenate)}});
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "platform/LibraryLoader.h"

namespace qv {

class FakeLibraryLoader final : public LibraryLoader {
public:
    using Exports = std::map<std::string, void*>;

    FakeLibraryLoader();
    ~FakeLibraryLoader() override;
    FakeLibraryLoader(const FakeLibraryLoader&) = delete;
    FakeLibraryLoader& operator=(const FakeLibraryLoader&) = delete;

    // A function as an export table entry.
    template <typename R, typename... A>
    static void* Entry(R (*fn)(A...)) {
        return reinterpret_cast<void*>(fn);
    }

    // Registers (or replaces) the library at path with its exports; it loads from now on.
    void AddLibrary(const std::filesystem::path& path, Exports exports);
    // Loads of path fail from now on with error as the reason.
    void FailLoad(const std::filesystem::path& path, std::string error = "cannot load the library");

    std::unique_ptr<LoadedLibrary> Load(const std::filesystem::path& path, std::string* error = nullptr) override;

    int Attempts(const std::filesystem::path& path) const;  // every call of Load
    int Loads(const std::filesystem::path& path) const;     // successful ones
    int Unloads(const std::filesystem::path& path) const;   // loaded libraries destroyed

    // One registered path; shared with the libraries it loaded, so they may outlive the loader.
    struct Registration;
private:
    std::shared_ptr<Registration> Find(const std::filesystem::path& path) const;
    std::shared_ptr<Registration>& Slot(const std::filesystem::path& path);

    LibraryLoader* previous_;
    std::map<std::filesystem::path, std::shared_ptr<Registration>> libraries_;
};

}  // namespace qv
