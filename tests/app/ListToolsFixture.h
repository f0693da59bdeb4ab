// The setting in which the list tools' dialogs run in tests: fresh program globals, a per-user
// folder and a data folder in a temporary folder, and the default keyword and protect-memo names.
#pragma once

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "app/books/AdrsListDefs.h"
#include "platform/text/Cp932.h"
#include "platform/IniFile.h"
#include "app/settings/Settings.h"
#include "platform/testing/TempDir.h"

namespace qv::testing_support {

class ListToolsTest : public ::testing::Test {
protected:
    ListToolsTest() {
        ResetGlobals();
        std::filesystem::create_directories(tmp.path() / "user");
        std::filesystem::create_directories(tmp.path() / "data");
        G().gUserPath = (tmp.path() / "user").string() + "/";
        G().gDataPath = (tmp.path() / "data").string() + "/";
        const TItemNames names = ReadItemNames(IniFile(std::filesystem::path(), ""));
        G().gKeywordNames = names.KeywordNames;
        G().gKeywordModes = names.KeywordModes;
        G().gProtectMemoNames = names.ProtectMemoNames;
        G().gProtectMemoModes = names.ProtectMemoModes;
    }
    ~ListToolsTest() override { ResetGlobals(); }

    std::filesystem::path DataFile(const char* name) const { return tmp.path() / "data" / name; }
    std::filesystem::path SettingsFile() const { return tmp.path() / "user" / "Quvarn215.ini"; }

    static std::string Utf8(std::string_view cp932) { return cp932::ToUtf8Lossy(cp932); }

    TempDir tmp;
};

}  // namespace qv::testing_support
