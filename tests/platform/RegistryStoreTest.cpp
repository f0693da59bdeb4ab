#include "RegistryStore.h"

#include "FileBytes.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace fs = std::filesystem;
using qv::kProgramKey;
using qv::ReadFileBytes;
using qv::RegistryStore;
using qv::RegistryWriter;

namespace {

}  // namespace

TEST(RegistryStore, RoundTripsValuesThroughTheFile) {
    qv::TempDir dir;
    const fs::path file = dir.path() / "etc" / "Kessa" / "registry.ini";  // folders missing

    RegistryWriter writer(file);
    const std::string hash = "pbkdf2-sha256$100000$c2FsdA==$aGFzaA==";
    ASSERT_TRUE(writer.WriteString(kProgramKey, "Point", hash));
    ASSERT_TRUE(writer.WriteString(kProgramKey, "Type", ""));
    ASSERT_TRUE(writer.WriteString("HKEY_CLASSES_ROOT\\mailto", "Note", "\x93\xfa\x96\x7b  "));
    ASSERT_TRUE(writer.WriteString(kProgramKey, "Point", hash + "2"));  // replaced in place
    EXPECT_EQ(ReadFileBytes(file),
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Rumo\\Quvarn\\21.5]\r\nPoint=" + hash + "2\r\nType=\r\n\r\n"
              "[HKEY_CLASSES_ROOT\\mailto]\r\nNote=\x93\xfa\x96\x7b  \r\n\r\n");

    const RegistryStore store(file);
    EXPECT_EQ(store.ReadString("hkey_local_machine\\software\\rumo\\quvarn\\21.5", "point"), hash + "2");
    EXPECT_EQ(store.ReadString(kProgramKey, "Type"), std::string());  // present but empty
    EXPECT_EQ(store.ReadString("HKEY_CLASSES_ROOT\\mailto", "Note"), "\x93\xfa\x96\x7b  ");
    EXPECT_EQ(store.ReadString(kProgramKey, "Missing"), std::nullopt);
    EXPECT_EQ(store.ReadString("HKEY_LOCAL_MACHINE\\SOFTWARE\\Other", "Type"), std::nullopt);
    EXPECT_TRUE(store.KeyExists("HKEY_LOCAL_MACHINE\\SOFTWARE\\RUMO\\QUVARN\\21.5"));
    EXPECT_FALSE(store.KeyExists("HKEY_LOCAL_MACHINE\\SOFTWARE\\Rumo"));

    // Deleting a value keeps its key, as the registry does.
    ASSERT_TRUE(writer.DeleteValue(kProgramKey, "point"));
    ASSERT_TRUE(writer.DeleteValue(kProgramKey, "Type"));
    EXPECT_TRUE(store.KeyExists(kProgramKey));
    EXPECT_EQ(store.ReadString(kProgramKey, "Point"), std::nullopt);
    EXPECT_TRUE(writer.DeleteValue(kProgramKey, "Point"));  // already gone
}

TEST(RegistryStore, MissingFileHasNoKeys) {
    qv::TempDir dir;
    const RegistryStore store(dir.path() / "registry.ini");
    EXPECT_FALSE(store.KeyExists(kProgramKey));
    EXPECT_EQ(store.ReadString(kProgramKey, "Type"), std::nullopt);
    EXPECT_TRUE(RegistryWriter(dir.path() / "registry.ini").DeleteValue(kProgramKey, "Type"));
    EXPECT_FALSE(fs::exists(dir.path() / "registry.ini"));  // nothing to delete, nothing written
}

TEST(RegistryStore, WriterRefusesWhatTheFileCouldNotGiveBackAndChangesNothing) {
    qv::TempDir dir;
    const fs::path file = dir.path() / "registry.ini";
    RegistryWriter writer(file);
    ASSERT_TRUE(writer.WriteString(kProgramKey, "Type", "t"));
    const std::string before = ReadFileBytes(file);

    struct Case {
        const char* what;
        std::string key, name, value;
    };
    const Case cases[] = {
        {"line break in the value", kProgramKey, "Type", "x\r\n[Evil]"},
        {"line break in the name", kProgramKey, "Ty\npe", "x"},
        {"line break in the key", std::string(kProgramKey) + "\n", "Type", "x"},
        {"'=' in the name", kProgramKey, "Point=", "x"},
        {"blank name", kProgramKey, " ", "x"},
        {"blank key", "", "Type", "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(writer.WriteString(c.key, c.name, c.value));
        EXPECT_EQ(ReadFileBytes(file), before);
    }

    // A folder that cannot be made (its parent is a regular file).
    EXPECT_FALSE(RegistryWriter(file / "sub" / "registry.ini").WriteString(kProgramKey, "Type", "x"));
    EXPECT_EQ(ReadFileBytes(file), before);
}
