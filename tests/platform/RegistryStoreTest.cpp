/*
 * Drives RegistryWriter and RegistryStore against registry files in temporary folders and checks
 * both what a reader gets back and the exact bytes on disk. The writer edits the file at its path,
 * and a store built on that path afterwards answers lookups by key and value name, so a test
 * builds a new store once the writes it must see are done. The last test goes through
 * ReadRegistryString instead, where environment variables and the key's root decide which file is
 * read. Refused and unreadable cases also compare the file's bytes, since a failed call must leave
 * them alone.
 */
#include "platform/RegistryStore.h"

#include "platform/testing/FailingFileOpen.h"
#include "platform/testing/FileBytes.h"
#include "platform/testing/OtherUser.h"
#include "platform/testing/ProcessGuards.h"
#include "platform/testing/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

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
    // The value holds '=' characters itself, so it comes back whole only if a line is split at its
    // first '='. That works because a name with '=' in it is refused by the writer.
    const std::string hash = "pbkdf2-sha256$100000$c2FsdA==$aGFzaA==";
    ASSERT_TRUE(writer.WriteString(kProgramKey, "Point", hash));
    ASSERT_TRUE(writer.WriteString(kProgramKey, "Type", ""));
    // Two-byte CP932 characters and two trailing spaces: a value is kept byte for byte, neither
    // converted nor trimmed.
    ASSERT_TRUE(writer.WriteString("HKEY_CLASSES_ROOT\\mailto", "Note", "\x93\xfa\x96\x7b  "));
    ASSERT_TRUE(writer.WriteString(kProgramKey, "Point", hash + "2"));  // replaced in place
    // The layout is fixed to the byte: CRLF line ends, a blank line after each section, sections
    // and values in the order they were first written. Point was rewritten last, yet it still
    // stands before Type.
    EXPECT_EQ(ReadFileBytes(file),
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Rumo\\Quvarn\\21.5]\r\nPoint=" + hash + "2\r\nType=\r\n\r\n"
              "[HKEY_CLASSES_ROOT\\mailto]\r\nNote=\x93\xfa\x96\x7b  \r\n\r\n");

    const RegistryStore store(file);
    // Key and value names match without regard to case, though the file keeps the spelling they
    // were written with.
    EXPECT_EQ(store.ReadString("hkey_local_machine\\software\\rumo\\quvarn\\21.5", "point"), hash + "2");
    EXPECT_EQ(store.ReadString(kProgramKey, "Type"), std::string());  // present but empty
    EXPECT_EQ(store.ReadString("HKEY_CLASSES_ROOT\\mailto", "Note"), "\x93\xfa\x96\x7b  ");
    // A missing name gives nullopt while Type above gives an empty string; callers can tell "not
    // set" from "set to nothing".
    EXPECT_EQ(store.ReadString(kProgramKey, "Missing"), std::nullopt);
    EXPECT_EQ(store.ReadString("HKEY_LOCAL_MACHINE\\SOFTWARE\\Other", "Type"), std::nullopt);
    EXPECT_TRUE(store.KeyExists("HKEY_LOCAL_MACHINE\\SOFTWARE\\RUMO\\QUVARN\\21.5"));
    // A key exists here by its own section header. The file has ...\Rumo\Quvarn\21.5, which does
    // not make its ancestor ...\Rumo a key.
    EXPECT_FALSE(store.KeyExists("HKEY_LOCAL_MACHINE\\SOFTWARE\\Rumo"));

    // Deleting a value keeps its key, as the registry does.
    ASSERT_TRUE(writer.DeleteValue(kProgramKey, "point"));
    ASSERT_TRUE(writer.DeleteValue(kProgramKey, "Type"));
    const RegistryStore after(file);
    EXPECT_TRUE(after.KeyExists(kProgramKey));
    EXPECT_EQ(after.ReadString(kProgramKey, "Point"), std::nullopt);
    // Deleting is judged by the end state: a value that is not there counts as deleted, so the
    // call succeeds.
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
    // Taken after one good write, so that a refused write which truncated or rewrote the file
    // would show up in the comparison.
    const std::string before = ReadFileBytes(file);

    struct Case {
        const char* what;
        std::string key, name, value;
    };
    // Each of these would read back as something else. The first value would end its line early
    // and open a section named Evil; the name "Point=" with value "x" would make the line
    // "Point==x", which reads as Point holding "=x".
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

// The store tells a missing file (no passwords) from one that is there but cannot be read; the
// writer never replaces a file it could not read (that would drop the values it holds).
TEST(RegistryStore, FileThatCannotBeReadIsNeverTakenForAnEmptyOne) {
    qv::TempDir dir;
    const fs::path file = dir.path() / "registry.ini";
    const std::string stored = "[" + std::string(kProgramKey) + "]\r\nType=t\r\nPoint=p\r\n\r\n";
    struct Case {
        const char* what;
        // Puts the case's object at the path, which the loop has just cleared; for the missing
        // case it does nothing.
        std::function<void()> make;
        bool refused;  // opens are refused (EACCES) through the file-open seam
        qv::RegistryState state;
    };
    const auto write = [&] { dir.WriteFile("registry.ini", stored); };
    // The FIFO has no writer, so a plain blocking open for reading would hang the test; the store
    // has to report it as unreadable without waiting. The folder is there but has no bytes to read
    // as a file.
    const Case cases[] = {
        {"missing", [] {}, false, qv::RegistryState::Missing},
        {"readable", write, false, qv::RegistryState::Read},
        {"refused", write, true, qv::RegistryState::Unreadable},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0); }, false, qv::RegistryState::Unreadable},
        {"a folder", [&] { fs::create_directory(file); }, false, qv::RegistryState::Unreadable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The case before may have left a file, a FIFO or a folder under this same name.
        fs::remove_all(file);
        c.make();
        // Held in an optional so that the refusal covers both the store and the writer below, and
        // can be ended before the bytes are compared.
        std::optional<qv::FailingFileOpen> refusal;
        if (c.refused) refusal.emplace(std::initializer_list<fs::path>{file});

        const RegistryStore store(file);
        EXPECT_EQ(store.State(), c.state);
        EXPECT_EQ(store.KeyExists(kProgramKey), c.state == qv::RegistryState::Read);
        RegistryWriter writer(file);
        const bool unreadable = c.state == qv::RegistryState::Unreadable;
        // Missing and readable files both take the write; for a missing one it creates the file,
        // and the delete of Point then succeeds because there is no such value.
        EXPECT_EQ(writer.WriteString(kProgramKey, "Type", "new"), !unreadable);
        EXPECT_EQ(writer.DeleteValue(kProgramKey, "Point"), !unreadable);
        if (refusal) {
            // Without this count the case could pass with no open ever having been refused.
            EXPECT_GT(refusal->Refusals(), 0) << "the file was really refused";
            refusal.reset();
            EXPECT_EQ(ReadFileBytes(file), stored) << "a file that could not be read is left as it was";
        }
    }
}

// The same for a real user: a registry left 0600 by a write under umask 077 cannot be read by
// anyone but root.
TEST(RegistryStore, FileClosedToTheUserIsUnreadableForHim) {
    if (!qv::CanRunAsOtherUser()) GTEST_SKIP() << "needs root to run as another user";
    qv::TempDir dir;
    // Other users must be able to pass through the folder, so that the file's own mode is what
    // stops them.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    const fs::path file = dir.WriteFile("registry.ini", "[" + std::string(kProgramKey) + "]\r\nType=t\r\n");
    ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
    // The exit code carries the verdict: 0 for the expected state, 1 for a wrong one, 10 when the
    // other user could read the file after all.
    const int rc = qv::RunAsOtherUser([&] {
        if (::access(file.c_str(), R_OK) == 0) return 10;  // the fault did not happen
        return RegistryStore(file).State() == qv::RegistryState::Unreadable ? 0 : 1;
    });
    EXPECT_EQ(rc, 0);
}

TEST(RegistryStore, SubkeyNamesAreTheNextComponentOfTheKeysBelow) {
    qv::TempDir dir;
    // "ソ" is 0x83 0x5C in CP932: its second byte is the delimiter's byte.
    const std::string so = "\x83\x5c\x83\x74\x83\x67";  // ソフト
    const fs::path file = dir.WriteFile("registry.ini",
                                        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Rdw\\4.0]\r\na=1\r\n"
                                        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Rdw\\V5\\Deep]\r\n"
                                        "[hkey_local_machine\\software\\rdw\\3.0]\r\n"
                                        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\RDW\\4.0\\Below]\r\n"
                                        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Rdw]\r\n"
                                        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\RdwX\\1.0]\r\n"
                                        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Rdw\\" + so + "\\1]\r\n");
    const RegistryStore store(file);
    // Names come in order of first appearance and once each: 4.0 appears again above Below but is
    // not repeated. V5 has no section of its own and is known from V5\Deep. RdwX merely shares
    // leading letters, so it adds nothing. A split at every 0x5C byte would cut the last name
    // after its first byte.
    EXPECT_EQ(store.SubkeyNames("HKEY_LOCAL_MACHINE\\SOFTWARE\\Rdw"),
              (std::vector<std::string>{"4.0", "V5", "3.0", so}));
    EXPECT_EQ(store.SubkeyNames("HKEY_LOCAL_MACHINE\\SOFTWARE\\Rdw\\V5"), std::vector<std::string>{"Deep"});
    EXPECT_TRUE(store.SubkeyNames("HKEY_LOCAL_MACHINE\\SOFTWARE\\Rdw\\3.0").empty());
    EXPECT_TRUE(store.SubkeyNames("HKEY_LOCAL_MACHINE\\SOFTWARE\\None").empty());
}

TEST(RegistryStore, UserKeysComeFromTheUsersFileAndTheOthersFromTheMachines) {
    qv::TempDir dir;
    qv::EnvGuard env;
    env.Set("QUVARN_APPDATA", (dir.path() / "app").c_str());
    env.Set("QUVARN_REGISTRY", (dir.path() / "machine.ini").c_str());
    const std::string user = "HKEY_CURRENT_USER\\Software\\Maker";
    const std::string machine = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Maker";
    // Each file also gets the other root's key with the value "wrong file", so a lookup sent to
    // the wrong file gives a visible wrong answer instead of nullopt.
    ASSERT_TRUE(RegistryWriter(dir.path() / "app" / "registry.ini").WriteString(user, "Path", "user"));
    ASSERT_TRUE(RegistryWriter(dir.path() / "app" / "registry.ini").WriteString(machine, "Path", "wrong file"));
    ASSERT_TRUE(RegistryWriter(dir.path() / "machine.ini").WriteString(machine, "Path", "machine"));
    ASSERT_TRUE(RegistryWriter(dir.path() / "machine.ini").WriteString(user, "Path", "wrong file"));

    EXPECT_EQ(qv::ReadRegistryString(user, "Path"), "user");
    // The root is recognised in lower case too, otherwise this lookup would go to the machine's
    // file.
    EXPECT_EQ(qv::ReadRegistryString("hkey_current_user\\software\\maker", "Path"), "user");
    EXPECT_EQ(qv::ReadRegistryString(machine, "Path"), "machine");
    EXPECT_EQ(qv::ReadRegistryString("HKEY_CLASSES_ROOT\\Maker", "Path"), std::nullopt);
}
