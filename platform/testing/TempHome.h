// A home of the test's own: while the object lives, HOME and XDG_CONFIG_HOME point into a
// temporary folder, so that the desktop's folders are the test's: the documents folder
// (xdg-user-dir DOCUMENTS, which Qt reads from $XDG_CONFIG_HOME/user-dirs.dirs) is
// path()/Documents, made by the constructor. Header-only.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/testing/TempDir.h"

namespace qv {

class TempHome {
public:
    TempHome() {
        Set("HOME", home_.path(), savedHome_);
        Set("XDG_CONFIG_HOME", home_.path() / ".config", savedConfig_);
        std::filesystem::create_directories(Documents());
    }
    ~TempHome() {
        Restore("HOME", savedHome_);
        Restore("XDG_CONFIG_HOME", savedConfig_);
    }
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    const std::filesystem::path& path() const { return home_.path(); }
    std::filesystem::path Documents() const { return home_.path() / "Documents"; }

private:
    static void Set(const char* name, const std::filesystem::path& value, std::optional<std::string>& saved) {
        if (const char* old = std::getenv(name)) saved = old;
        ::setenv(name, value.c_str(), 1);
    }
    static void Restore(const char* name, const std::optional<std::string>& saved) {
        if (saved) ::setenv(name, saved->c_str(), 1);
        else ::unsetenv(name);
    }

    TempDir home_;
    std::optional<std::string> savedHome_, savedConfig_;
};

}  // namespace qv
