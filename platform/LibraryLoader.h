// Loading the maker's libraries by file name and binding their functions by name: one interface
// with the dlopen implementation and a fake for tests (platform/testing/FakeLibraryLoader.h).
// The binding styles of the callers (counted loads with result codes, per-object loads with
// exceptions, silent loads) are built on top of this.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace qv {

class LoadedLibrary {
public:
    virtual ~LoadedLibrary() = default;  // unloads
    // Address of an exported function or object; nullptr when the library has no such name.
    virtual void* Symbol(const std::string& name) const = 0;
    // The file actually loaded (messages that name a library name this).
    virtual const std::filesystem::path& Path() const = 0;

    template <typename Fn>
    Fn Function(const std::string& name) const {
        return reinterpret_cast<Fn>(Symbol(name));
    }
};

class LibraryLoader {
public:
    virtual ~LibraryLoader() = default;
    // Loads the library at path (a full path; never searched for). nullptr on failure, with
    // the reason in *error when error is not null.
    virtual std::unique_ptr<LoadedLibrary> Load(const std::filesystem::path& path, std::string* error = nullptr) = 0;

    // The loader in force: dlopen unless a test installed another.
    static LibraryLoader& Current();
    // Installs a loader (not owned) and returns the previous one; nullptr restores dlopen.
    static LibraryLoader* Install(LibraryLoader* loader);
};

}  // namespace qv
