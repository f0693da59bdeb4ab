// The demo data on a machine without the disc: written once where the program looks, never over
// what exists, and the settings' override set only when absent.
#include "tools/dirgen/DemoData.h"

#include "platform/testing/FileBytes.h"
#include "tests/searchlib/ScratchDir.h"
#include "platform/IniFile.h"
#include "platform/testing/OtherUser.h"
#include "platform/text/SjisLiteral.h"
#include "tools/sampledata/ScaledPlaces.h"

#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>
#include <sstream>

namespace fs = std::filesystem;
using namespace qv::dirgen;
using qv::FileTree;
using qv::ReadFileBytes;
using qv::testing::ScratchDir;

namespace {

const Profile& DemoTiny() { return *FindProfile("tiny"); }

struct Machine {
    ScratchDir appData, program;
    fs::path Ini() const { return appData.Path() / "Quvarn215.ini"; }
    fs::path Disc() const { return appData.Path() / "DemoDisc"; }
    fs::path Dic() const { return program.Path() / "Dic"; }
    DemoDataResult Run() const {
        std::ostringstream log;
        return EnsureDemoData(DemoTiny(), appData.Path(), program.Path(), log);
    }
};

}  // namespace

TEST(DemoData, AFreshMachineGetsDataDictionariesAndTheOverrideOnce) {
    Machine m;
    const DemoDataResult first = m.Run();
    EXPECT_TRUE(first.wroteDirectory);
    EXPECT_EQ(first.wroteDictionaries, 6);
    EXPECT_TRUE(first.setOverride);
    EXPECT_TRUE(fs::exists(m.Disc() / "Quvarn215" / "corpam"));
    EXPECT_TRUE(fs::exists(m.Disc() / "Quvarn215" / "18042" / "corpam"));
    for (const char* f : {"dbmtad.dat", "DBHYP", "DBHYPADD", "Dbzormsk", "dbctgry.dat", "Morvask.dat"}) EXPECT_TRUE(fs::exists(m.Dic() / f)) << f;
    EXPECT_EQ(qv::IniFile(m.Ini()).ReadString("HIDDEN PARAMETER", "Path", ""), m.Disc().string());

    const auto data = FileTree(m.appData.Path());
    const auto dic = FileTree(m.Dic());
    const DemoDataResult second = m.Run();
    EXPECT_FALSE(second.wroteDirectory);
    EXPECT_EQ(second.wroteDictionaries, 0);
    EXPECT_FALSE(second.setOverride);
    EXPECT_EQ(FileTree(m.appData.Path()), data);
    EXPECT_EQ(FileTree(m.Dic()), dic);
}

TEST(DemoData, AnOverrideOfTheAdministratorIsLeftAloneAndNothingIsWritten) {
    Machine m;
    ScratchDir other;
    qv::IniFile ini(m.Ini());
    ini.WriteString("HIDDEN PARAMETER", "Path", other.Path().string());
    ASSERT_TRUE(ini.UpdateFile());
    const std::string before = ReadFileBytes(m.Ini());

    const DemoDataResult r = m.Run();
    EXPECT_FALSE(r.wroteDirectory || r.wroteDictionaries || r.setOverride);
    EXPECT_EQ(ReadFileBytes(m.Ini()), before);
    EXPECT_FALSE(fs::exists(m.Disc()));
    EXPECT_FALSE(fs::exists(m.Dic()));
}

TEST(DemoData, MissingPiecesAreWrittenAgainAndExistingOnesKept) {
    Machine m;
    // The override already names the demo disc (spelled with a trailing slash); the data are gone
    // and one dictionary file is the user's own.
    qv::IniFile ini(m.Ini());
    ini.WriteString("HIDDEN PARAMETER", "Path", m.Disc().string() + "/");
    ASSERT_TRUE(ini.UpdateFile());
    const std::string settings = ReadFileBytes(m.Ini());
    fs::create_directories(m.Dic());
    std::ofstream(m.Dic() / "DBHYP") << "own";

    const DemoDataResult r = m.Run();
    EXPECT_TRUE(r.wroteDirectory);
    EXPECT_EQ(r.wroteDictionaries, 5);
    EXPECT_FALSE(r.setOverride);
    EXPECT_EQ(ReadFileBytes(m.Ini()), settings);
    EXPECT_EQ(ReadFileBytes(m.Dic() / "DBHYP"), "own");
    EXPECT_EQ(FileTree(m.Dic()).size(), 6u) << "no temporary folder left in Dic";

    // A dictionary deleted later comes back without the data being written again.
    fs::remove(m.Dic() / "Dbzormsk");
    const DemoDataResult again = m.Run();
    EXPECT_FALSE(again.wroteDirectory);
    EXPECT_EQ(again.wroteDictionaries, 1);
    EXPECT_TRUE(fs::exists(m.Dic() / "Dbzormsk"));
}

// A second user of a program folder that the first user's run (./run.sh) filled, who may not write
// it: the demo data come into his own data folder with his own override, and the program folder is
// not touched. Where the program folder lacks a dictionary he cannot put there (one, or all of them
// where no first run filled it), he is told so at once, before the directory is announced or
// written, and nothing is left behind: no demo folder, no settings file.
TEST(DemoData, ASecondUserOfASharedProgramFolderGetsDemoDataOfHisOwn) {
    if (!qv::CanRunAsOtherUser()) GTEST_SKIP() << "needs root to run as another user";
    Machine m;
    m.Run();
    for (const fs::path& f : {m.program.Path(), m.Dic()}) fs::permissions(f, fs::perms(0755));
    ScratchDir other;
    const fs::path data = other.Path() / "data";
    ASSERT_EQ(::chown(other.Path().c_str(), qv::kOtherUserId, qv::kOtherGroupId), 0);
    const auto dic = FileTree(m.Dic());
    // 0 when written; 2 when refused naming the program folder's dictionaries before anything was
    // announced, 3 when refused after, 1 for any other failure.
    const auto run = [&] {
        return qv::RunAsOtherUser([&] {
            std::ostringstream log;
            try {
                fs::create_directories(data);
                EnsureDemoData(DemoTiny(), data, m.program.Path(), log);
                return 0;
            } catch (const std::exception& e) {
                if (std::string(e.what()).find("cannot write into " + m.Dic().string()) == std::string::npos) return 1;
                return log.str().find("writing the") == std::string::npos ? 2 : 3;
            }
        });
    };
    ASSERT_EQ(run(), 0);
    EXPECT_TRUE(fs::exists(data / "DemoDisc" / "Quvarn215" / "corpam"));
    EXPECT_EQ(qv::IniFile(data / "Quvarn215.ini").ReadString("HIDDEN PARAMETER", "Path", ""), (data / "DemoDisc").string());
    EXPECT_EQ(FileTree(m.Dic()), dic);

    fs::remove_all(data);
    fs::remove(m.Dic() / "Dbzormsk");
    EXPECT_EQ(run(), 2) << "the refusal names the program folder's dictionaries";
    EXPECT_FALSE(fs::exists(data / "DemoDisc")) << "a failed run leaves no demo folder";
    EXPECT_FALSE(fs::exists(m.Dic() / "Dbzormsk"));

    // A program folder that no first run filled.
    fs::remove_all(data);
    fs::remove_all(m.Dic());
    EXPECT_EQ(run(), 2) << "the refusal comes first and names the program folder's dictionaries";
    EXPECT_FALSE(fs::exists(data / "DemoDisc")) << "a failed run leaves no demo folder";
    EXPECT_FALSE(fs::exists(data / "Quvarn215.ini")) << "a failed run sets no override";
    EXPECT_FALSE(fs::exists(m.Dic()));
}

// Demo data made from other places (an address master built since) are written anew with the
// dictionaries of theirs that differ; the same places again change nothing.
TEST(DemoData, DataOfOtherPlacesAreWrittenAnewWithTheirDictionaries) {
    Machine m;
    m.Run();
    const std::string sampleMaster = ReadFileBytes(m.Disc() / "Quvarn215" / "corpam");
    const std::string sampleCodes = ReadFileBytes(m.Dic() / "dbmtad.dat");
    const auto sampleDic = FileTree(m.Dic());

    // Other places: the sample set with its first town renamed.
    auto prefectures = qv::sampledata::AddressSet();
    prefectures[0].cities[0].towns[0].town = qv::text::Sjis("新町");
    const auto places = qv::sampledata::PlaceSetOf(prefectures, qv::sampledata::AreaCodes(), true);
    std::ostringstream log;
    const DemoDataResult r = EnsureDemoData(DemoTiny(), m.appData.Path(), m.program.Path(), log, &places, "other places");
    EXPECT_TRUE(r.wroteDirectory);
    int changed = 0;
    for (const auto& [name, bytes] : FileTree(m.Dic())) changed += sampleDic.at(name) != bytes;
    EXPECT_EQ(r.wroteDictionaries, changed);
    EXPECT_EQ(FileTree(m.Dic()).size(), 6u);
    EXPECT_NE(ReadFileBytes(m.Disc() / "Quvarn215" / "corpam"), sampleMaster);
    EXPECT_NE(ReadFileBytes(m.Dic() / "dbmtad.dat"), sampleCodes);
    EXPECT_EQ(ReadFileBytes(m.Disc() / "Places.txt"), "other places\n");

    const auto data = FileTree(m.appData.Path());
    const DemoDataResult again = EnsureDemoData(DemoTiny(), m.appData.Path(), m.program.Path(), log, &places, "other places");
    EXPECT_FALSE(again.wroteDirectory);
    EXPECT_EQ(again.wroteDictionaries, 0);
    EXPECT_EQ(FileTree(m.appData.Path()), data);
}
