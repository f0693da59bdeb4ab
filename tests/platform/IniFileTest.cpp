#include "platform/IniFile.h"

#include "platform/testing/FailingFileOpen.h"
#include "platform/testing/FileBytes.h"
#include "platform/testing/FileSizeLimit.h"
#include "platform/testing/NamedPipeInPlace.h"
#include "tests/support/ReproFiles.h"
#include "platform/testing/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <functional>
#include <map>
#include <cstdlib>
#include <optional>

#include <sys/stat.h>

namespace fs = std::filesystem;
using qv::IniFile;
using qv::ReadFileBytes;

namespace {

IniFile OneValue(std::string_view value) {
    return IniFile("mem.ini", "[S]\r\nK=" + std::string(value) + "\r\n");
}

}  // namespace

TEST(IniFile, ParsesIntegersAndBooleansAsTheClassLibraryDid) {
    struct Case {
        const char* text;
        std::optional<int> value;  // nullopt: not an integer, the default comes back
    };
    const Case cases[] = {
        {"0", 0},
        {"1", 1},
        {"-1", -1},
        {"+42", 42},
        {"00012", 12},
        {"  12\t ", 12},
        {"$1F", 31},
        {"0x1f", 31},
        {"0XFF", 255},
        {"-$10", -16},
        {"$FFFFFFFF", -1},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"$100000000", std::nullopt},
        {"", std::nullopt},
        {"  ", std::nullopt},
        {"true", std::nullopt},
        {"12a", std::nullopt},
        {"1 2", std::nullopt},
        {"1.5", std::nullopt},
        {"$", std::nullopt},
        {"0x", std::nullopt},
        {"-", std::nullopt},
        {"--1", std::nullopt},
        {"+-1", std::nullopt},
        {"0x-1", std::nullopt},
        {"$+1", std::nullopt},
        {"0x0x1", std::nullopt},
        {"\x82\x4f", std::nullopt},  // full-width digit zero
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("value \"") + c.text + "\"");
        const IniFile ini = OneValue(c.text);
        EXPECT_EQ(ini.ReadInteger("S", "K", 7), c.value.value_or(7));
        EXPECT_EQ(ini.ReadBool("S", "K", true), c.value ? *c.value != 0 : true);
        EXPECT_EQ(ini.ReadBool("S", "K", false), c.value ? *c.value != 0 : false);
    }
    const IniFile empty("mem.ini", "");
    EXPECT_EQ(empty.ReadInteger("S", "K", 7), 7);
    EXPECT_TRUE(empty.ReadBool("S", "K", true));
    EXPECT_FALSE(empty.ReadBool("S", "K", false));
}

TEST(IniFile, ParsesFloatsWithAPointAndWritesThemExactly) {
    struct Case {
        const char* text;
        std::optional<double> value;
    };
    const Case cases[] = {
        {"1.5", 1.5}, {" -0.25 ", -0.25}, {"+2", 2.0},  {".5", 0.5},           {"1e3", 1000.0},
        {"1,5", {}},  {"inf", {}},        {"nan", {}},  {"", {}},              {"1.5x", {}},
        {"--1", {}},  {"1e999", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("value \"") + c.text + "\"");
        EXPECT_EQ(OneValue(c.text).ReadFloat("S", "K", 9.75), c.value.value_or(9.75));
    }

    IniFile ini("mem.ini", "");
    ini.WriteFloat("S", "Tenth", 0.1);
    ini.WriteFloat("S", "Third", 1.0 / 3.0);
    EXPECT_EQ(ini.ReadString("S", "Tenth", ""), "0.1");
    EXPECT_EQ(ini.ReadFloat("S", "Third", 0), 1.0 / 3.0);
    ini.WriteInteger("S", "Int", -5);
    ini.WriteBool("S", "On", true);
    ini.WriteBool("S", "Off", false);
    EXPECT_EQ(ini.ReadSectionValues("S"),
              (std::vector<std::string>{"Tenth=0.1", "Third=" + ini.ReadString("S", "Third", ""), "Int=-5",
                                        "On=1", "Off=0"}));
}

TEST(IniFile, NamesIgnoreAsciiCaseButNeverTheTrailByteOfADoubleByteCharacter) {
    IniFile ini("mem.ini", "[Base]\r\nDataPath=x\r\n");
    EXPECT_EQ(ini.ReadString("BASE", "datapath", "-"), "x");
    EXPECT_TRUE(ini.ValueExists("base", "DATAPATH"));

    // 0x83 0x61 and 0x83 0x41 are two katakana whose trail bytes are 'a' and 'A'.
    ini.WriteString("\x83\x61", "K", "1");
    ini.WriteString("\x83\x41", "K", "2");
    EXPECT_EQ(ini.ReadString("\x83\x61", "K", ""), "1");
    EXPECT_EQ(ini.ReadString("\x83\x41", "K", ""), "2");
    // An ASCII letter right after a double-byte character is folded as usual.
    ini.WriteString("\x83\x41x", "K", "3");
    EXPECT_EQ(ini.ReadString("\x83\x41X", "k", ""), "3");
    // Full-width letters are not folded: "ａ" and "Ａ" are two keys.
    ini.WriteString("Base", "\x82\x81", "small");
    ini.WriteString("Base", "\x82\x60", "capital");
    EXPECT_EQ(ini.ReadString("Base", "\x82\x81", ""), "small");
    EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"Base", "\x83\x61", "\x83\x41", "\x83\x41x"}));

    // The same holds after a round trip through the text.
    const IniFile again("mem.ini", ini.ToText());
    EXPECT_EQ(again.ReadString("\x83\x61", "k", ""), "1");
    EXPECT_EQ(again.ReadString("\x83\x41", "k", ""), "2");
}

TEST(IniFile, KeepsOrderAndFirstSpellingAndWritesCrLf) {
    IniFile ini("mem.ini", "[Window]\nLeft=1\nTop=2\n[base]\nX=1\n");
    ini.WriteString("WINDOW", "left", "5");
    ini.WriteString("window", "Width", "9");
    ini.WriteString("New", "K", "v");
    EXPECT_EQ(ini.ToText(),
              "[Window]\r\nLeft=5\r\nTop=2\r\nWidth=9\r\n\r\n"
              "[base]\r\nX=1\r\n\r\n"
              "[New]\r\nK=v\r\n\r\n");
}

TEST(IniFile, ReadsUntrustedTextAsDocumented) {
    const std::string text =
        "Orphan=before any section\r\n"
        "; comment\r\n"
        "\r\n"
        "  [ Main ]  \r\n"
        "Trail=  two blanks kept  \r\n"
        "  Spaced Key  = v=w\r\n"
        "no equals sign\r\n"
        "=no key\r\n"
        "trail=second spelling is dropped\r\n"
        "[\x83\x5D\r\n"  // ends in the trail byte 0x5D (']') of a katakana: not a header
        "Sep=\x83\x5D\r\n"
        "[\x83\x5D]\r\n"
        "K=\x93\xfa\x96\x7b\r\n"
        "[MAIN]\r\n"
        "Merged=yes\r\n"
        "Trail=third spelling is dropped\r\n"
        "Last=no line break at the end";
    const IniFile ini("mem.ini", text);
    EXPECT_EQ(ini.ReadString("Main", "Trail", ""), "  two blanks kept  ");
    EXPECT_EQ(ini.ToText(),
              "[Main]\r\n"
              "Trail=  two blanks kept  \r\n"
              "Spaced Key= v=w\r\n"
              "Sep=\x83\x5D\r\n"
              "Merged=yes\r\n"
              "Last=no line break at the end\r\n\r\n"
              "[\x83\x5D]\r\n"
              "K=\x93\xfa\x96\x7b\r\n\r\n");
}

TEST(IniFile, WrittenLineBreaksCannotStartALineOfTheirOwn) {
    IniFile ini("mem.ini", "");
    ini.WriteString("S", "Name", "a\r\n[Evil]\nX=1");
    ini.WriteString("S\n[T]", "K\r\nY", "v");
    ini.WriteString("S", "  ", "blank key");
    const IniFile again("mem.ini", ini.ToText());
    EXPECT_EQ(again.ReadSections(), (std::vector<std::string>{"S", "S [T]"}));
    EXPECT_EQ(again.ReadString("S", "Name", ""), "a  [Evil] X=1");
    EXPECT_EQ(again.ReadString("S [T]", "K  Y", ""), "v");
    EXPECT_EQ(again.ReadSection("S"), std::vector<std::string>{"Name"});
}

TEST(IniFile, EveryListedNameReadsBackAndASavedFileLoadsAsItWasSaved) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> sections;  // as listed after loading
    } const cases[] = {
        {"a bare CR in a key", ReadFileBytes(qv::ReproFile("ini-bare-cr-key.ini")), {"S"}},
        // The last section header holds control bytes and ends in a lead byte followed by one.
        {"control bytes in a section name", ReadFileBytes(qv::ReproFile("ini-not-idempotent.ini")),
         {"A", "B\x81]  `p  \x94\x04", ""}},
        {"a CR in a section name", "[a\rb]\r\nk=1\r\n", {"a b"}},
        {"a tab inside and around names", "[\tT\tab\t]\r\n\tk\tey\t=1\r\n", {"T ab"}},
        {"a lead byte taking the blank after it", "[x\x94 ]\r\n\x94\x01=1\r\n", {"x\x94 "}},
        {"a lead byte before the equals sign", "[s]\r\na\x94=b=c\r\n", {"s"}},
        {"DEL is not a blank", "[s]\r\n\x7f;k=1\r\n", {"s"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.text.empty());
        const IniFile loaded("mem.ini", c.text);
        EXPECT_EQ(loaded.ReadSections(), c.sections);
        for (const std::string& section : loaded.ReadSections())
            for (const std::string& key : loaded.ReadSection(section))
                EXPECT_TRUE(loaded.ValueExists(section, key)) << key;
        const std::string saved = loaded.ToText();
        EXPECT_EQ(IniFile("mem.ini", saved).ToText(), saved);
    }
    // The name given to a lookup takes the same form as the name read from the file.
    const IniFile crKey("mem.ini", ReadFileBytes(qv::ReproFile("ini-bare-cr-key.ini")));
    EXPECT_EQ(crKey.ReadSection("S"), std::vector<std::string>{"a b"});
    EXPECT_EQ(crKey.ReadString("S", "a\rb", "-"), "1");
}

TEST(IniFile, ErasesSectionsAndKeysAndListsThem) {
    IniFile ini("mem.ini", "[A]\r\nK1=1\r\nK2=2\r\nK3=3\r\n[B]\r\nX=x\r\n[Empty]\r\n[C]\r\nY=y\r\n");
    EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"A", "B", "Empty", "C"}));
    EXPECT_EQ(ini.ReadSection("a"), (std::vector<std::string>{"K1", "K2", "K3"}));
    EXPECT_EQ(ini.ReadSectionValues("A"), (std::vector<std::string>{"K1=1", "K2=2", "K3=3"}));
    EXPECT_TRUE(ini.ReadSection("Missing").empty());
    EXPECT_TRUE(ini.SectionExists("b"));
    EXPECT_FALSE(ini.SectionExists("Empty"));  // no keys: as the class library answered
    EXPECT_FALSE(ini.SectionExists("Missing"));

    ini.DeleteKey("A", "k2");
    ini.DeleteKey("A", "Missing");
    ini.DeleteKey("Missing", "K1");
    EXPECT_EQ(ini.ReadSectionValues("A"), (std::vector<std::string>{"K1=1", "K3=3"}));
    EXPECT_FALSE(ini.ValueExists("A", "K2"));
    EXPECT_EQ(ini.ReadString("A", "K3", ""), "3");  // keys after the deleted one are still found
    ini.WriteString("A", "K2", "again");
    EXPECT_EQ(ini.ReadSection("A"), (std::vector<std::string>{"K1", "K3", "K2"}));

    ini.EraseSection("b");
    ini.EraseSection("Missing");
    EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"A", "Empty", "C"}));
    EXPECT_FALSE(ini.ValueExists("B", "X"));
    EXPECT_EQ(ini.ReadString("C", "Y", ""), "y");  // sections after the erased one are still found

    ini.DeleteKey("C", "Y");
    EXPECT_FALSE(ini.SectionExists("C"));
    EXPECT_EQ(ini.ToText(), "[A]\r\nK1=1\r\nK3=3\r\nK2=again\r\n\r\n[Empty]\r\n\r\n[C]\r\n\r\n");
}

TEST(IniFile, LoadsAndUpdatesTheFileOnDisk) {
    qv::TempDir dir;
    const fs::path file = dir.path() / "Quvarn215.ini";

    IniFile missing(file);
    EXPECT_TRUE(missing.ReadSections().empty());
    EXPECT_EQ(missing.FileName(), file);
    missing.WriteString("BASE", "AdrsName", "\x83\x41\x83\x68\x83\x8c\x83\x58");  // アドレス
    ASSERT_TRUE(missing.UpdateFile());
    EXPECT_EQ(ReadFileBytes(file), "[BASE]\r\nAdrsName=\x83\x41\x83\x68\x83\x8c\x83\x58\r\n\r\n");

    IniFile loaded(file);
    EXPECT_EQ(loaded.ReadString("base", "adrsname", ""), "\x83\x41\x83\x68\x83\x8c\x83\x58");
    // Nothing reaches the disk before UpdateFile().
    loaded.WriteString("BASE", "Info", "0");
    EXPECT_EQ(ReadFileBytes(file), missing.ToText());

    // A folder in place of the file reads as an empty ini.
    EXPECT_TRUE(IniFile(dir.path()).ReadSections().empty());
}

TEST(IniFile, AnUpdateThatChangesNothingLeavesTheFileAsItIs) {
    qv::TempDir dir;
    const std::string text = "[BASE]\r\nInfo=1\r\n\r\n";
    const fs::path file = dir.WriteFile("Quvarn215.ini", text);
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    IniFile same(file);
    same.WriteBool("BASE", "Info", true);
    ASSERT_TRUE(same.UpdateFile());
    struct stat after {};
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "written over with the same bytes";

    // A value that differs, and the same bytes but a file that is longer, are written.
    IniFile changed(file);
    changed.WriteBool("BASE", "Info", false);
    ASSERT_TRUE(changed.UpdateFile());
    EXPECT_EQ(ReadFileBytes(file), "[BASE]\r\nInfo=0\r\n\r\n");
    const fs::path longer = dir.WriteFile("longer.ini", text + "x");
    IniFile trimmed(longer);
    trimmed.EraseSection("x");
    ASSERT_TRUE(trimmed.UpdateFile());
    EXPECT_EQ(ReadFileBytes(longer), text);
}

TEST(IniFile, UpdateKeepsThePermissionsOfTheOldFile) {
    qv::TempDir dir;
    const fs::path file = dir.WriteFile("registry.ini", "[K]\r\nV=1\r\n");
    ASSERT_EQ(::chmod(file.c_str(), 0604), 0);
    IniFile ini(file);
    ini.WriteString("K", "V", "2");
    ASSERT_TRUE(ini.UpdateFile());
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0604u);
}

TEST(IniFile, FailedUpdateLeavesTheOldFileAndNoTemporaryFile) {
    qv::TempDir dir;
    const std::string old = "[BASE]\r\nDataPath=/old\r\n\r\n";
    const fs::path file = dir.WriteFile("Quvarn215.ini", old);

    // The write runs out of room half way: a file-size limit stops it even for root.
    IniFile ini(file);
    ini.WriteString("BASE", "Big", std::string(64 * 1024, 'x'));
    bool written = true;
    {
        qv::FileSizeLimit full(4096);
        ASSERT_TRUE(full.Active());
        written = ini.UpdateFile();
    }

    EXPECT_FALSE(written);
    EXPECT_EQ(ReadFileBytes(file), old);
    std::vector<fs::path> left;
    for (const auto& entry : fs::directory_iterator(dir.path())) left.push_back(entry.path());
    EXPECT_EQ(left, std::vector<fs::path>{file});

    // A folder that cannot hold the file (its parent is a regular file) is a failure too.
    IniFile nowhere(file / "sub.ini");
    nowhere.WriteString("S", "K", "v");
    EXPECT_FALSE(nowhere.UpdateFile());
    EXPECT_EQ(ReadFileBytes(file), old);
}

// Every save is read, change, write whole: after a read that failed, a save would put defaults in
// place of what the user stored. Such a file is reported once and never written in this run,
// whichever object tries; a missing file is no failure.
TEST(IniFile, AFileThatIsThereButCannotBeReadIsReportedOnceAndNeverWrittenOver) {
    qv::TempDir dir;
    const std::string stored = "[BASE]\r\nDataPath=/home/user/data/\r\n\r\n";
    std::map<fs::path, int> reports;
    IniFile::SetReadFailureReport([&](const fs::path& p) { ++reports[p]; });

    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make;  // puts the fault in place at the path
    };
    std::optional<qv::FailingFileOpen> refusing;
    std::optional<qv::NamedPipeInPlace> pipe;  // kept until the case is done
    const Case cases[] = {
        {"no right to read it (the open fails with EACCES)",
         [&](const fs::path& p) {
             dir.WriteFile(p.filename(), stored);
             refusing.emplace(std::initializer_list<fs::path>{p});
         }},
        {"a named pipe", [&](const fs::path& p) { pipe.emplace(p); }},
        {"a folder", [&](const fs::path& p) { fs::create_directory(p); }},
    };
    int n = 0;
    for (const Case& c : cases) {
        const fs::path file = dir.path() / ("case" + std::to_string(++n) + ".ini");
        c.make(file);
        const std::string before = fs::is_regular_file(file) ? ReadFileBytes(file) : std::string();

        std::optional<IniFile> first;
        const bool returned = qv::ReturnsWithin([&] { first.emplace(file); }, std::chrono::seconds(10), file);
        ASSERT_TRUE(returned) << c.what << ": the read waited";
        if (refusing) { EXPECT_GT(refusing->Refusals(), 0) << c.what; }
        EXPECT_TRUE(first->ReadFailed()) << c.what;
        EXPECT_TRUE(first->ReadSections().empty()) << c.what;
        first->WriteString("BASE", "AdrsName", "x");
        EXPECT_FALSE(first->UpdateFile()) << c.what;

        // A second reader of the same file, spelled another way, is not told again and cannot
        // save either; neither can a writer that never read it.
        IniFile second(dir.path() / "." / file.filename());
        second.WriteString("BASE", "AdrsName", "y");
        EXPECT_FALSE(second.UpdateFile()) << c.what;
        IniFile blank(file, "");
        blank.WriteString("S", "K", "v");
        EXPECT_FALSE(blank.UpdateFile()) << c.what;
        EXPECT_TRUE(IniFile::IsUnreadable(file)) << c.what;

        EXPECT_EQ(reports[file], 1) << c.what;
        EXPECT_EQ(fs::is_regular_file(file) ? ReadFileBytes(file) : std::string(), before) << c.what;
        EXPECT_EQ(fs::status(file).type(), n == 1 ? fs::file_type::regular
                                            : n == 2 ? fs::file_type::fifo
                                                     : fs::file_type::directory)
            << c.what;
        refusing.reset();
        pipe.reset();
    }

    // A reader with words of its own for the failure: the installed report stays silent, for
    // that reader and for the later ones.
    const fs::path own = dir.WriteFile("registry.ini", stored);
    {
        qv::FailingFileOpen refused({own});
        EXPECT_TRUE(IniFile(own, IniFile::ReadReport::ByCaller).ReadFailed());
        EXPECT_TRUE(IniFile(own).ReadFailed());
        EXPECT_EQ(refused.Refusals(), 2);
    }
    EXPECT_EQ(reports.count(own), 0u);
    EXPECT_FALSE(IniFile(own).UpdateFile());

    // Missing is not unreadable: nothing is said and the save goes through.
    const fs::path fresh = dir.path() / "fresh.ini";
    IniFile missing(fresh);
    EXPECT_FALSE(missing.ReadFailed());
    missing.WriteString("S", "K", "v");
    EXPECT_TRUE(missing.UpdateFile());
    EXPECT_EQ(reports.count(fresh), 0u);
    IniFile::SetReadFailureReport(nullptr);
}
