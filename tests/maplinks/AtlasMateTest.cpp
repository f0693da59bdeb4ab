/*
 * Checks TAtlasMateView against fake AtlasMate libraries: what it hands them, what it makes of
 * their answers, and which message box or map window results. The fakes are plain functions that
 * copy their arguments into the shared g and answer from values put there beforehand. The fixture
 * resets g, creates the three library files and registers the functions under their export names.
 * A test then gives a view its program path, calls ShowModal or SaveMarkFile, and reads g, so an
 * answer in g has to be set before the call it is meant to affect.
 */
#include "maplinks/AtlsMate.h"

#include <cstring>

#include <gtest/gtest.h>

#include "platform/testing/FakeLibraryLoader.h"
#include "tests/maplinks/MapLinkFixture.h"
#include "outside/AtlasMate/MeshScheme.h"
#include "platform/testing/ScriptedMessageBox.h"
#include "platform/text/SjisLiteral.h"

namespace qv {
namespace {

using namespace atlasmate;

// What the fake libraries were given and answer; the functions are plain C entry points, so the
// state is the file's.
struct FakeAtlasMate {
    TAtlasBearings bearingsIn{};   // last given to AtlasBearingsToMesh
    TAtlasMeshPos meshOut{};       // answered by AtlasBearingsToMesh
    TAtlasBearings bearingsOut{};  // answered by AtlasMeshToBearings
    TAtlasWindowPos windowIn{};
    // Zero counts as a map that opened; the failure test answers 5 and gets the "not installed"
    // text.
    int windowResult = 0;
    // Adds up over a whole test, so a test with several views resets it or compares with an
    // earlier value.
    int windows = 0;
    std::string tel;
    std::string dataFolder;
    int dtCode = 0;
    TDTMapAdrsResult dtResult{};
    std::string markFile;
    TAtlasMark mark{};
    // Version, count and mode, in the order SaveMark stores them.
    int markArgs[3] = {};
    std::uint16_t markResult = 0;
};
FakeAtlasMate g;

// Copies the record so that a test can read it after ShowModal has returned. Style and flags are
// the same for each map these tests open, so they are checked here.
int CreateWindow2(void*, int style, TAtlasWindowPos* pos, int flags) {
    ++g.windows;
    g.windowIn = *pos;
    EXPECT_EQ(style, 400);
    EXPECT_EQ(flags, 1);
    return g.windowResult;
}
// Ignores the mesh it is given: the position a view reads back is whatever bearingsOut holds,
// whatever was shown.
void MeshToBearings(const TAtlasMeshPos*, TAtlasBearings* b, int) { *b = g.bearingsOut; }
void BearingsToMesh(TAtlasMeshPos* m, const TAtlasBearings* b, int) {
    g.bearingsIn = *b;
    *m = g.meshOut;
}
// Fills the record even when the code is an error, so the number-search rows prove that the code
// alone can stop the map although a good position came with it.
int DTMapAdrs(const char* tel, TDTMapAdrsResult* r, const char* folder) {
    g.tel = tel;
    g.dataFolder = folder;
    *r = g.dtResult;
    return g.dtCode;
}
std::uint16_t SaveMark(const char* file, int version, const TAtlasMark* m, int count, int mode) {
    g.markFile = file;
    g.mark = *m;
    g.markArgs[0] = version;
    g.markArgs[1] = count;
    g.markArgs[2] = mode;
    return g.markResult;
}

// The record starts zeroed and the copies leave out the terminator, so the rest of a field stays
// zero. A text has to fit its field.
TDTMapAdrsResult DtResult(const char* mesh, const char* x, const char* y) {
    TDTMapAdrsResult r{};
    std::memcpy(r.Mesh, mesh, std::strlen(mesh));
    std::memcpy(r.X, x, std::strlen(x));
    std::memcpy(r.Y, y, std::strlen(y));
    return r;
}

class AtlasMate : public testing_support::MapLinkFixture {
protected:
    AtlasMate() {
        // g outlives the test, so answers and counts of the test before would otherwise carry
        // over.
        g = {};
        g.meshOut = {0x14DB, 0x40, 0x00, 30'000, 12'345};
        // Longitude comes first: 139°43′20.000″, then 35°40′12.345″, which are 503'000'000 and
        // 128'412'345 in milliseconds of arc.
        g.bearingsOut = {139, 43, 20, 0, 35, 40, 12, 345};
        gAtlasMateDataPath = "/data/dtmp/";
        // The files must exist in the folder as well as be known to the loader: once Atm95.so is
        // removed from disk, a view shows nothing although its functions are still registered.
        for (const char* file : {"Atm95.so", "DTMap32.so", "MarkDll.so"}) MakeProgram(std::string("bin/") + file);
        loader_.AddLibrary(Bin() / "Atm95.so", {{"AtlasCreateWindow2", FakeLibraryLoader::Entry(&CreateWindow2)},
                                                {"AtlasMeshToBearings", FakeLibraryLoader::Entry(&MeshToBearings)},
                                                {"AtlasBearingsToMesh", FakeLibraryLoader::Entry(&BearingsToMesh)}});
        loader_.AddLibrary(Bin() / "DTMap32.so", {{"DTMapAdrs", FakeLibraryLoader::Entry(&DTMapAdrs)}});
        loader_.AddLibrary(Bin() / "MarkDll.so", {{"AtlasSaveMarkFile", FakeLibraryLoader::Entry(&SaveMark)}});
    }

    std::filesystem::path Bin() const { return Dir() / "bin"; }

    static TMapSearchParams Params(int mode, std::uint32_t latitude, std::uint32_t longitude, const char* tel) {
        TMapSearchParams p;
        p.Mode = mode;
        p.Latitude = latitude;
        p.Longitude = longitude;
        p.Tel = tel;
        return p;
    }

    FakeLibraryLoader loader_;
};

TEST_F(AtlasMate, RecordsKeepTheirLayout) {
    // The stand-ins' mesh scheme gives back exactly what it was given.
    for (const auto& [lat, lon] : {std::pair<std::int64_t, std::int64_t>{128'412'345, 503'000'000},
                                   {155'999'999, 527'999'999}, {86'400'000, 446'400'001}}) {
        // The pairs sit close to round values, where a slip of one unit would show: 155'999'999 is
        // 43°19′59.999″, and 446'400'001 is one millisecond past 124°.
        const TAtlasMeshPos m = MeshOf(lat, lon);
        EXPECT_EQ(LatitudeOf(m), lat);
        EXPECT_EQ(LongitudeOf(m), lon);
    }
    // A zero record stands for "no position"; a view that gets one from the conversion opens no
    // map.
    EXPECT_TRUE(IsZero(MeshOf(0, 0)));
    const TAtlasMeshPos tokyo = MeshOf(128'412'345, 503'000'000);
    // 5339 is 0x14DB, the same Primary the fixture's meshOut carries.
    EXPECT_EQ(tokyo.Primary, 5339);
    EXPECT_EQ(tokyo.Y, 12'345);

    // 35° 40′ 12.345″ goes out as the bearings 35, 40, 12, 345 and comes back from them.
    TAtlasMateView view(nullptr);
    view.SetProgramPath(Bin());
    view.SetSearchParams(Params(0, 128'412'345, 503'000'000, ""));
    view.ShowModal();
    EXPECT_EQ(g.bearingsIn.LatDegrees, 35);
    EXPECT_EQ(g.bearingsIn.LatMinutes, 40);
    EXPECT_EQ(g.bearingsIn.LatSeconds, 12);
    EXPECT_EQ(g.bearingsIn.LatMilliseconds, 345);
    EXPECT_EQ(g.bearingsIn.LonDegrees, 139);
    EXPECT_EQ(g.bearingsIn.LonMinutes, 43);
    EXPECT_EQ(g.windows, 1);
    // The converted mesh must reach the window byte for byte, so the records are compared as
    // memory and not field by field.
    EXPECT_EQ(std::memcmp(&g.windowIn.Mesh, &g.meshOut, sizeof g.meshOut), 0);
    EXPECT_EQ(g.windowIn.Ten, 10);
    EXPECT_EQ(g.windowIn.Zero, 0);
    EXPECT_EQ(view.MapLatitude, 128'412'345u);
    // The bearings read back are summed to milliseconds: 500'400'000 + 2'580'000 + 20'000 =
    // 503'000'000.
    EXPECT_EQ(view.MapLongitude, 139u * 3'600'000 + 43 * 60'000 + 20'000);
}

TEST_F(AtlasMate, AMarkIsWrittenInTheMarkLayout) {
    TAtlasMateView view(nullptr);
    view.SetProgramPath(Bin());
    ASSERT_TRUE(view.SaveMarkFile(Dir() / "marks.atm", 128'412'345, 503'000'000, text::Sjis("株式会社サンプル")));
    EXPECT_EQ(g.markFile, (Dir() / "marks.atm").string());
    EXPECT_EQ((std::vector<int>{g.markArgs[0], g.markArgs[1], g.markArgs[2]}), (std::vector<int>{1, 1, 2}));
    unsigned char bytes[sizeof(TAtlasMark)];
    std::memcpy(bytes, &g.mark, sizeof bytes);
    // Little-endian bytes of the record's start: a 32-bit 1, then the mesh from meshOut as 0x14DB,
    // 0x40, 0x00, 30'000 (0x7530) and 12'345 (0x3039). A changed field size or padding would shift
    // them.
    const unsigned char head[] = {1, 0, 0, 0, 0xDB, 0x14, 0x40, 0x00, 0x30, 0x75, 0, 0, 0x39, 0x30, 0, 0};
    EXPECT_EQ(std::memcmp(bytes, head, sizeof head), 0);
    EXPECT_EQ(std::string(g.mark.Title), text::Sjis("株式会社サンプル"));
    const unsigned char tail[] = {0, 0, 1, 0};
    // The 16 bytes of head and the 512 that follow put the tail at 528, so this also catches a
    // text area of another length.
    EXPECT_EQ(std::memcmp(bytes + 528, tail, 4), 0);

    // A failed write, and an entry without a position, which touches no library.
    g.markResult = 1;
    EXPECT_FALSE(view.SaveMarkFile(Dir() / "marks.atm", 128'412'345, 503'000'000, "x"));
    // Built here so that its attempt counts start at zero; the saves above have already loaded the
    // libraries through loader_.
    FakeLibraryLoader fresh;
    TAtlasMateView other(nullptr);
    other.SetProgramPath(Bin());
    EXPECT_FALSE(other.SaveMarkFile(Dir() / "marks.atm", 0, 503'000'000, "x"));
    EXPECT_FALSE(other.SaveMarkFile(Dir() / "marks.atm", 128'412'345, 0, "x"));
    EXPECT_EQ(fresh.Attempts(Bin() / "Atm95.so") + fresh.Attempts(Bin() / "MarkDll.so"), 0);
}

TEST_F(AtlasMate, DataAreFoundInTheRegistryElseOnALabelledDisc) {
    // The label of /media/a matches in spite of its blanks and capitals, while "AtlasMate2" on
    // /media/b does not: the whole name has to agree, not just its beginning.
    const auto labels = [](const std::string& mount) -> std::optional<QString> {
        if (mount == "/media/a") return QString("  ATLASMATE  ");
        if (mount == "/media/b") return QString("AtlasMate2");
        return std::nullopt;
    };
    gAtlasMateDataPath = "unchanged";
    // No mount matches, so the stored path must be left as it was.
    EXPECT_FALSE(FindAtlasMateData({"/media/b", "/media/c"}, labels));
    EXPECT_EQ(gAtlasMateDataPath, "unchanged");
    EXPECT_TRUE(FindAtlasMateData({"/media/b", "/media/a"}, labels));
    EXPECT_EQ(gAtlasMateDataPath, "/media/a/dtmp/");

    // From here on the registry wins over the disc, although /media/a is still offered and would
    // match. The data folder is dtmp beside the program: /opt/am4/AtlasMate gives /opt/am4/dtmp/.
    WriteKey(kAtlasMate4Key, "exe", "/opt/am4/AtlasMate");
    WriteKey(kAtlasMate5Key, "exe", "  ");  // blank: falls through to 4.0
    EXPECT_TRUE(FindAtlasMateData({"/media/a"}, labels));
    EXPECT_EQ(gAtlasMateDataPath, "/opt/am4/dtmp/");
    // With both versions registered, 5.0 is taken before 4.0, and no mount is needed.
    WriteKey(kAtlasMate5Key, "exe", "/opt/am5/bin/AtlasMate");
    EXPECT_TRUE(FindAtlasMateData({}, labels));
    EXPECT_EQ(gAtlasMateDataPath, "/opt/am5/bin/dtmp/");
}

TEST_F(AtlasMate, TheNumberSearchSaysWhatItFound) {
    struct Case {
        int code;
        TDTMapAdrsResult result;
        const char* text;  // "" = no box
        unsigned icon;
        bool shown;
    };
    const TDTMapAdrsResult good = DtResult("14DB4000", "30000", "12345");
    // Codes 0 and 1 go on to the map, 1 after a notice; the other codes end with their text. The
    // last three rows succeed by code but hold a field that cannot be read as a number, and are
    // treated like code 8.
    const Case cases[] = {
        {0, good, "", 0, true},
        {1, good, "電話番号で該当する座標が求められませんでした\r\n付近の地図を表示します", MB_ICONINFORMATION, true},
        {3, good, "CD-ROMが違います", MB_ICONINFORMATION, false},
        {4, good, "電話番号に誤りがあります", MB_ICONINFORMATION, false},
        {8, good, "該当するデータが見つかりません", MB_ICONWARNING, false},
        {42, good, "DTMapAdrs (DTMap32.so) Call Error\r\nRC = 42", MB_ICONERROR, false},
        {0, DtResult("14DB40ZZ", "30000", "12345"), "該当するデータが見つかりません", MB_ICONWARNING, false},
        {0, DtResult("14DB4000", "3x", "12345"), "該当するデータが見つかりません", MB_ICONWARNING, false},
        {0, DtResult("14DB4000", "30000", ""), "該当するデータが見つかりません", MB_ICONWARNING, false},
    };
    for (const Case& c : cases) {
        // The rows share g, so the count starts again for each.
        g.windows = 0;
        g.dtCode = c.code;
        g.dtResult = c.result;
        ScriptedMessageBox boxes;
        // An answer is queued just for the rows that expect a box; the count below then shows that
        // the others stayed silent.
        if (*c.text) boxes.QueueAnswer(IDOK);
        TAtlasMateView view(nullptr);
        view.SetProgramPath(Bin());
        ASSERT_EQ(view.SetSearchParams(Params(1, 0, 0, "0312345678")), kShowText);
        view.ShowModal();
        EXPECT_EQ(g.tel, "0312345678");
        EXPECT_EQ(g.dataFolder, "/data/dtmp/");
        EXPECT_EQ(boxes.Count(), *c.text ? 1u : 0u) << c.code;
        if (*c.text) {
            EXPECT_TRUE(boxes.TextIs(0, c.text));
            EXPECT_TRUE(boxes.FlagsAre(0, MB_OK | c.icon));
            EXPECT_TRUE(boxes.CaptionIs(0, "Tovana2017 Ver.21.5 Omnar"));
        }
        EXPECT_EQ(g.windows, c.shown ? 1 : 0) << c.code;
        if (c.shown) {
            // The mesh text "14DB4000" is read as hexadecimal, giving 0x14DB and then 0x40, while
            // "30000" and "12345" are decimal.
            EXPECT_EQ(g.windowIn.Mesh.Primary, 0x14DB);
            EXPECT_EQ(g.windowIn.Mesh.Sub1, 0x40);
            EXPECT_EQ(g.windowIn.Mesh.X, 30'000);
            EXPECT_EQ(g.windowIn.Mesh.Y, 12'345);
        }
    }
}

TEST_F(AtlasMate, LibraryFailuresAndAMapLeftNowhere) {
    // A missing library file says nothing and shows nothing.
    std::filesystem::remove(Bin() / "Atm95.so");
    {
        ScriptedMessageBox boxes;
        TAtlasMateView view(nullptr);
        view.SetProgramPath(Bin());
        view.SetSearchParams(Params(0, 128'412'345, 503'000'000, ""));
        view.ShowModal();
        EXPECT_EQ(boxes.Count(), 0u);
        EXPECT_EQ(g.windows, 0);
        // MarkDll.so is still in place, but a mark needs its position converted by Atm95.so first,
        // so the save fails too.
        EXPECT_FALSE(view.SaveMarkFile(Dir() / "m", 128'412'345, 503'000'000, "x"));
    }
    MakeProgram("bin/Atm95.so");
    {
        loader_.FailLoad(Bin() / "DTMap32.so");
        // Registering the library again replaces its functions, here leaving out the two
        // conversions.
        loader_.AddLibrary(Bin() / "Atm95.so", {{"AtlasCreateWindow2", FakeLibraryLoader::Entry(&CreateWindow2)}});
        ScriptedMessageBox boxes;
        boxes.QueueAnswers({IDOK, IDOK});
        TAtlasMateView view(nullptr);
        view.SetProgramPath(Bin());
        view.SetSearchParams(Params(0, 128'412'345, 503'000'000, ""));
        view.ShowModal();
        // The first function not found is named, and the view goes on to try DTMap32.so, so both
        // problems are told, in this order.
        EXPECT_TRUE(boxes.TextIs(0, "AtlasMeshToBearings (Atm95.so) GetProcAddress Error\r\n関数の割り当てに失敗しました"));
        EXPECT_TRUE(boxes.FlagsAre(0, MB_OK | MB_ICONERROR));
        EXPECT_TRUE(boxes.TextIs(1, "DTMap32.so LoadLibrary Error\r\nDLLのロードに失敗しました"));
        EXPECT_EQ(g.windows, 0);
        // A library that loaded but lacks a function must still be freed.
        EXPECT_EQ(loader_.Loads(Bin() / "Atm95.so"), loader_.Unloads(Bin() / "Atm95.so"));
    }
    // Puts the full set back and ends the load failure set above, which the next views depend on.
    loader_.AddLibrary(Bin() / "Atm95.so", {{"AtlasCreateWindow2", FakeLibraryLoader::Entry(&CreateWindow2)},
                                            {"AtlasMeshToBearings", FakeLibraryLoader::Entry(&MeshToBearings)},
                                            {"AtlasBearingsToMesh", FakeLibraryLoader::Entry(&BearingsToMesh)}});
    loader_.AddLibrary(Bin() / "DTMap32.so", {{"DTMapAdrs", FakeLibraryLoader::Entry(&DTMapAdrs)}});
    {
        // The map could not be opened; then one left where the conversion gives no longitude.
        g.windowResult = 5;
        ScriptedMessageBox boxes;
        boxes.QueueAnswer(IDOK);
        TAtlasMateView view(nullptr);
        view.SetProgramPath(Bin());
        view.SetSearchParams(Params(0, 128'412'345, 503'000'000, ""));
        view.ShowModal();
        EXPECT_TRUE(boxes.TextIs(0, "AtlasMateがインストールされていないか\r\nまたは、AtlasMateのCD-ROMが入っていません"));
        EXPECT_EQ(view.MapLatitude, 128'412'345u);
        g.windowResult = 0;
        // Latitude 35° with longitude zero: half a position is not taken over, so both values stay
        // as they were given, and the latitude does not become 126'000'000.
        g.bearingsOut = {0, 0, 0, 0, 35, 0, 0, 0};
        TAtlasMateView left(nullptr);
        left.SetProgramPath(Bin());
        left.SetSearchParams(Params(0, 128'412'345, 503'000'000, ""));
        left.ShowModal();
        EXPECT_EQ(left.MapLatitude, 128'412'345u);
        EXPECT_EQ(left.MapLongitude, 503'000'000u);
    }
    {
        // A position the conversion cannot place is not shown.
        g.meshOut = {};
        // Earlier views in this test have already raised the count.
        const int before = g.windows;
        TAtlasMateView view(nullptr);
        view.SetProgramPath(Bin());
        view.SetSearchParams(Params(0, 128'412'345, 503'000'000, ""));
        view.ShowModal();
        EXPECT_EQ(g.windows, before);
    }
}

}  // namespace
}  // namespace qv
