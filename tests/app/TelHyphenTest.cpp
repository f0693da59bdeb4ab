/*
 * Loads a phone number hyphenation library through a fake loader, looks numbers up in it and
 * releases it again. A test registers what the loader finds at lib, calls LoadHyphenDll, asks
 * GetTelHyphen or FormatTelHyphen, and balances the loads with FreeHyphenDll. The load count, the
 * remembered failure and the first dictionary folder live outside the fixture, so each test starts
 * and ends with FinalizeHyphenDll. Error boxes go to a scripted message box, where their number
 * and text are checked.
 */
#include "app/shared/TelHyphen.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "platform/testing/FakeLibraryLoader.h"
#include "platform/testing/ScriptedMessageBox.h"
#include "outside/Vornek/VornekApi.h"

namespace {

using namespace qv;

// A GetHyphen that knows one number and records the folders it was given.
std::vector<std::string> gFolders;
int FakeGetHyphen(const char* tel, char* out, const char* dicFolder, const vornek::SystemTime* now) {
    // Noted before the checks, so a lookup that is then refused counts too: the unknown 0999999999
    // adds its folder although it ends in 3.
    gFolders.emplace_back(dicFolder);
    // Without a plausible time the answer is 9, so a 0 in the tests also shows that the caller
    // passed one.
    if (!now || now->year < 2000) return 9;
    if (std::strcmp(tel, "0312345678") != 0) return 3;
    // Exactly 12 characters and no terminator: the fake leaves it to the caller to find where the
    // number ends.
    std::memcpy(out, "03-1234-5678", 12);
    return 0;
}
int FakeFullBuffer(const char*, char* out, const char*, const vornek::SystemTime*) {
    std::memcpy(out, "090-1234-56789", 14);  // 14 bytes, no terminator
    return 0;
}

class TelHyphenTest : public ::testing::Test {
protected:
    void SetUp() override {
        FinalizeHyphenDll();
        gFolders.clear();
    }
    // Runs while loader is still alive, since gtest destroys the fixture's members after TearDown.
    void TearDown() override { FinalizeHyphenDll(); }

    const std::filesystem::path lib = "/prog/Vornek.so";
    FakeLibraryLoader loader;
    ScriptedMessageBox boxes;
};

TEST_F(TelHyphenTest, CountedLoadHyphenatesAndFrees) {
    loader.AddLibrary(lib, {{"GetHyphen", FakeLibraryLoader::Entry(&FakeGetHyphen)}});
    EXPECT_EQ(LoadHyphenDll("/prog/", "/prog/Dic/"), kHyphenDllOk);
    EXPECT_EQ(LoadHyphenDll("/prog", "/other/Dic"), kHyphenDllOk);  // only the count moves
    EXPECT_EQ(loader.Loads(lib), 1);

    std::string tel = "0312345678";
    // An empty folder falls back on the one given at the first load; a folder passed with the
    // lookup wins, and gets the trailing slash it lacks.
    EXPECT_EQ(GetTelHyphen(tel, ""), 0);
    EXPECT_EQ(tel, "03-1234-5678");
    std::string unknown = "0999999999";
    EXPECT_EQ(GetTelHyphen(unknown, "/given/Dic"), 3);
    EXPECT_EQ(unknown, "0999999999");
    EXPECT_EQ(gFolders, (std::vector<std::string>{"/prog/Dic/", "/given/Dic/"}));  // the first folder is kept

    const struct {
        const char* in;
        const char* out;
    } formats[] = {
        {" 0312345678 ", "03-1234-5678"},
        {"0999999999\t", "0999999999"},
        {"   ", ""},
        {"", ""},
    };
    gFolders.clear();
    for (const auto& f : formats) EXPECT_EQ(FormatTelHyphen(f.in, ""), f.out) << f.in;
    EXPECT_EQ(gFolders.size(), 2u);  // blank numbers never reach the library

    // Two loads need two frees: after the first the count is 1 and the library stays, after the
    // second it is unloaded.
    FreeHyphenDll();
    EXPECT_EQ(loader.Unloads(lib), 0);
    FreeHyphenDll();
    FreeHyphenDll();  // one too many does nothing
    EXPECT_EQ(loader.Unloads(lib), 1);
    tel = "0312345678";
    EXPECT_EQ(GetTelHyphen(tel, ""), kHyphenDllNotLoaded);
    EXPECT_EQ(FormatTelHyphen(" 0312345678", ""), "0312345678");
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(TelHyphenTest, FullBufferIsTakenWhole) {
    loader.AddLibrary(lib, {{"GetHyphen", FakeLibraryLoader::Entry(&FakeFullBuffer)}});
    ASSERT_EQ(LoadHyphenDll("/prog/", "/prog/Dic/"), kHyphenDllOk);
    std::string tel = "09012345678";
    EXPECT_EQ(GetTelHyphen(tel, ""), 0);
    EXPECT_EQ(tel, "090-1234-56789");
}

TEST_F(TelHyphenTest, MissingLibraryIsReportedOnce) {
    boxes.QueueAnswer(IDOK);
    EXPECT_EQ(LoadHyphenDll("/prog/", "/prog/Dic/"), kHyphenDllLoadFailed);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_TRUE(boxes.TextIs(0, "Vornek.so\r\nDLLのロードに失敗しました"));
    EXPECT_TRUE(boxes.CaptionIs(0, "Vornek.so LoadLibrary Error"));
    EXPECT_TRUE(boxes.FlagsAre(0, MB_OK | MB_ICONERROR));

    // The wrappers load around every lookup: the same answer, no retry, no second box.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(LoadHyphenDll("/prog/", "/prog/Dic/"), kHyphenDllLoadFailed);
        EXPECT_EQ(FormatTelHyphen(" 0312345678 ", ""), "0312345678");
        FreeHyphenDll();
    }
    FreeHyphenDll();
    EXPECT_EQ(LoadHyphenDll("/prog/", "/prog/Dic/"), kHyphenDllLoadFailed);
    EXPECT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(loader.Attempts(lib), 1);
    std::string tel = "0312345678";
    EXPECT_EQ(GetTelHyphen(tel, ""), kHyphenDllNotLoaded);
}

TEST_F(TelHyphenTest, MissingFunctionReleasesTheLibrary) {
    loader.AddLibrary(lib, {{"SomethingElse", FakeLibraryLoader::Entry(&FakeGetHyphen)}});
    boxes.QueueAnswer(IDOK);
    EXPECT_EQ(LoadHyphenDll("/prog/", "/prog/Dic/"), kHyphenDllNoFunction);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_TRUE(boxes.TextIs(0, "GetHyphen\r\n関数の割り当てに失敗しました"));
    EXPECT_TRUE(boxes.CaptionIs(0, "Vornek.so GetProcAddress Error"));
    // Unloaded already inside the failed load, before FreeHyphenDll is called.
    EXPECT_EQ(loader.Unloads(lib), 1);
    FreeHyphenDll();

    EXPECT_EQ(LoadHyphenDll("/prog/", "/prog/Dic/"), kHyphenDllNoFunction);
    EXPECT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(loader.Attempts(lib), 1);
    FreeHyphenDll();
}

}  // namespace
