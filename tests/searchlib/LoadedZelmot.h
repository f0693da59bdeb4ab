// Zelmot17.so of this build, loaded by file name from the program folder and bound by name, as the
// program loads it. Qt-free, so the sanitizer build can use it.
#pragma once

#include <dlfcn.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "tests/support/TestFolders.h"

namespace qv::testing {

class LoadedZelmot {
public:
    LoadedZelmot() {
        handle_ = ::dlopen((test_folders::Program() / "Zelmot17.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle_) throw std::runtime_error(::dlerror());
    }
    ~LoadedZelmot() { ::dlclose(handle_); }
    LoadedZelmot(const LoadedZelmot&) = delete;
    LoadedZelmot& operator=(const LoadedZelmot&) = delete;

    template <typename F>
    F Bind(const char* name) const {
        auto f = reinterpret_cast<F>(::dlsym(handle_, name));
        if (!f) throw std::runtime_error(std::string("Zelmot17.so does not export ") + name);
        return f;
    }

private:
    void* handle_ = nullptr;
};

}  // namespace qv::testing
