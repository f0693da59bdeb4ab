// A private registry for the map links' tests: the machine file (QUVARN_REGISTRY) and the user's
// file (in QUVARN_APPDATA) in a temporary folder, with helpers to write keys and programs.
#pragma once

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "outside/mapprograms/AutomationFactory.h"
#include "platform/testing/ProcessGuards.h"
#include "platform/RegistryStore.h"
#include "platform/testing/TempDir.h"

namespace qv::testing_support {

class MapLinkFixture : public ::testing::Test {
protected:
    MapLinkFixture() {
        env_.Set("QUVARN_REGISTRY", (dir_.path() / "machine.ini").c_str());
        env_.Set("QUVARN_APPDATA", (dir_.path() / "app").c_str());
        env_.Set("QUVARN_STANDIN_LOG", nullptr);
    }

    const std::filesystem::path& Dir() const { return dir_.path(); }

    // key paths under HKEY_CURRENT_USER go to the user's file, the others to the machine file
    void WriteKey(const std::string& keyPath, const std::string& name, const std::string& value) {
        const bool user = keyPath.rfind("HKEY_CURRENT_USER\\", 0) == 0;
        const std::filesystem::path file = user ? dir_.path() / "app" / "registry.ini" : dir_.path() / "machine.ini";
        ASSERT_TRUE(RegistryWriter(file).WriteString(keyPath, name, value)) << keyPath;
    }
    void RegisterClass(const std::string& name) { WriteKey(ClassKeyPath(name), "Test", "1"); }

    // An executable file (its content does not matter to the links, which are given a fake launcher).
    std::filesystem::path MakeProgram(const std::filesystem::path& relative) {
        const std::filesystem::path file = dir_.WriteFile(relative, "#!/bin/sh\nexit 0\n");
        std::filesystem::permissions(file, std::filesystem::perms(0755));
        return file;
    }

private:
    TempDir dir_;
    EnvGuard env_;
};

}  // namespace qv::testing_support
