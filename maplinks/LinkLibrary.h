// A library of an outside map program, bound by the links: loaded by file name from the program
// folder, its functions bound by name in a fixed order. A missing file is no error of its own
// (the program is simply not there); a load or bind failure is said in an error box naming the
// file actually tried, and the library is freed again.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "platform/LibraryLoader.h"

class QWidget;

namespace qv {

class LinkLibrary {
public:
    enum : int {
        kBound = 0,
        kNoFile = 100,
        kLoadFailed = 101,
        kFunctionMissing = 102,
    };

    LinkLibrary(const char* file, std::initializer_list<const char*> functions);
    ~LinkLibrary();

    // Binds from folder; a library already bound stays as it is (kBound). Messages go to owner.
    int Bind(const std::filesystem::path& folder, QWidget* owner);
    bool Bound() const { return library_ != nullptr; }
    void Free();

    template <typename Fn>
    Fn Function(std::size_t index) const {
        return reinterpret_cast<Fn>(entries_.at(index));
    }

private:
    const char* file_;
    std::vector<const char*> names_;
    std::unique_ptr<LoadedLibrary> library_;
    std::vector<void*> entries_;
};

}  // namespace qv
