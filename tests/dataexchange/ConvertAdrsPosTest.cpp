// The address and postal-code conversion: the row rules through fake libraries, the loads and
// their messages, the built Hurmida.so and Selvarn.so over data written from a small address
// master, and the run over the data module's book.
#include <gtest/gtest.h>

#include <QProgressBar>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "app/books/AdrsFolders.h"
#include "dataexchange/CnvAdPos.h"
#include "app/books/DBInfo.h"
#include "tests/dictionaries/DicFixture.h"
#include "platform/testing/FakeLibraryLoader.h"
#include "tools/addconv/Mergers.h"
#include "platform/MessageBoxService.h"
#include "dictionaries/PosDicClass.h"
#include "platform/testing/ScriptedMessageBox.h"
#include "app/settings/Settings.h"
#include "platform/text/SjisLiteral.h"
#include "platform/table/Table.h"
#include "platform/testing/TempDir.h"
#include "tests/dataexchange/UpkeepTestSupport.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using text::Sjis;

// ---- fake libraries ---------------------------------------------------------------------------

struct FakeConversion {
    // The literals are UTF-8 and are turned into CP932 when the fake answers, while the map key
    // has to be CP932 already, so a test wraps the key in Sjis() but not these values.
    const char* pref;
    const char* city;
    const char* rest;
};
// Same split as above: the three kana parts are UTF-8 and converted on the way out. The JIS and
// postal codes are plain digits, so they are copied as they stand.
struct FakeCode {
    const char* jis;
    const char* prefKana;
    const char* cityKana;
    const char* restKana;
    const char* postal;
};
// Keyed by the address (CP932) as the library receives it.
std::map<std::string, FakeConversion>& Conversions() {
    static std::map<std::string, FakeConversion> m;
    return m;
}
// Keyed by the address as it stands after the municipality conversion. A merged row is found here
// under its new name, and a row that Conversions() does not know is found under the address it
// came with.
std::map<std::string, FakeCode>& Codes() {
    static std::map<std::string, FakeCode> m;
    return m;
}
// The fakes are plain functions without an object, so they leave what they received here. Each
// call overwrites the values, which means a test sees just the last call.
std::string lastCvtAddress, lastCvtFolder, lastYAddress, lastYFolder;

// Zero-fills the field before copying at most size - 1 bytes, so the text is terminated even when
// it is cut: a 10-byte field holds 9 bytes. The cut goes by bytes and may fall inside a two-byte
// character. The size must be at least 1, because size - 1 is unsigned.
void Put(char* field, std::size_t size, const std::string& text) {
    std::memset(field, 0, size);
    std::memcpy(field, text.data(), std::min(text.size(), size - 1));
}

// Read at the documented offsets, not through the structs.
bool FakeCvtAdrs(const TCvtAdrsInput* in, TCvtAdrsOutput* out, std::int32_t* code) {
    const char* bytes = reinterpret_cast<const char*>(in);
    // strnlen keeps the read inside the 186-byte field should the text fill it without a
    // terminator. The folder follows directly, at offset 186.
    lastCvtAddress = std::string(bytes, strnlen(bytes, 186));
    lastCvtFolder = std::string(bytes + 186, strnlen(bytes + 186, 256));
    const auto it = Conversions().find(lastCvtAddress);
    *code = it == Conversions().end() ? 1 : 0;
    // An unknown address gives code 1 and false and leaves the output untouched, so the caller has
    // to look at the result before it reads any field.
    if (it == Conversions().end()) return false;
    char* o = reinterpret_cast<char*>(out);
    const std::string pref = Sjis(it->second.pref), city = Sjis(it->second.city), rest = Sjis(it->second.rest);
    Put(o, 186, pref + city + rest);
    Put(o + 186, 10, pref);
    Put(o + 196, 26, city);
    // The rest is padded with blanks on purpose. The expected rows have none, so the table test
    // passes only if the conversion trims this field.
    Put(o + 222, 152, "  " + rest + " ");
    return true;
}
bool FakeYAdrsTo(const TYAdrsToInput* in, TYAdrsToOutput* out, std::int32_t* code) {
    const char* bytes = reinterpret_cast<const char*>(in);
    // The address starts at 194 and is 186 bytes long, which puts the folder at 194 + 186 = 380.
    lastYAddress = std::string(bytes + 194, strnlen(bytes + 194, 186));
    lastYFolder = std::string(bytes + 380, strnlen(bytes + 380, 256));
    const auto it = Codes().find(lastYAddress);
    *code = it == Codes().end() ? 1 : 0;
    if (it == Codes().end()) return false;
    char* o = reinterpret_cast<char*>(out);
    Put(o, 6, it->second.jis);
    // The three readings lie one after the other: 194 + 10 = 204, 204 + 26 = 230 and 230 + 152 =
    // 382, where the postal code begins. Its 8 bytes are seven digits and the terminator.
    Put(o + 194, 10, Sjis(it->second.prefKana));
    Put(o + 204, 26, Sjis(it->second.cityKana));
    Put(o + 230, 152, Sjis(it->second.restKana));
    Put(o + 382, 8, it->second.postal);
    return true;
}
// Stands in for the exports these tests do not call. It fails with a code different from the 1 of
// the other fakes, so a call bound to the wrong export would not look like an unknown address.
bool FakeOther(const void*, void*, std::int32_t* code) {
    *code = 4;
    return false;
}

FakeLibraryLoader::Exports HurmidaExports() { return {{"CvtAdrs", FakeLibraryLoader::Entry(&FakeCvtAdrs)}}; }
FakeLibraryLoader::Exports SelvarnExports() {
    FakeLibraryLoader::Exports e;
    // Loading fails as soon as one listed function is missing, so each name gets an entry. The
    // real fake for YAdrsTo is assigned after the loop, otherwise the loop could overwrite it with
    // FakeOther.
    for (const char* name : kSelvarnFunctions) e[name] = FakeLibraryLoader::Entry(&FakeOther);
    e["YAdrsTo"] = FakeLibraryLoader::Entry(&FakeYAdrsTo);
    return e;
}

const fs::path kFolder = "/opt/quvarn";

// Rows run against the fakes, with both libraries loaded before each test. The loader is declared
// before the libraries and is therefore destroyed after them.
class AddressRules : public ::testing::Test {
protected:
    void SetUp() override {
        // Both maps are static and outlive a test, so entries left by an earlier one would make
        // addresses known that the next test expects to be unknown.
        Conversions().clear();
        Codes().clear();
        loader.AddLibrary(kFolder / "Hurmida.so", HurmidaExports());
        loader.AddLibrary(kFolder / "Selvarn.so", SelvarnExports());
        ASSERT_EQ(libraries.LoadHurmida(kFolder), kAdrsConvLoaded);
        ASSERT_EQ(libraries.LoadSelvarn(kFolder), kAdrsConvLoaded);
    }
    FakeLibraryLoader loader;
    TAdrsConvLibraries libraries;
};

// Builds a row in the book's encoding from UTF-8 literals. The postal and JIS codes are passed
// through unconverted because they are ASCII.
TAdrsPosRow Row(const char* tdfkn, const char* adrs1, const char* adrs2, const char* adrs3, const char* pos,
                const char* jis = "", const char* kana = "") {
    return {Sjis(tdfkn), Sjis(adrs1), Sjis(adrs2), Sjis(adrs3), pos, jis, Sjis(kana)};
}

TEST_F(AddressRules, RowsAsTable) {
    // The key has a full-width １ although the row below is typed with a half-width 1: the address
    // is widened before the library sees it. With a half-width key the lookup would miss and the
    // row would count as not merged.
    Conversions()[Sjis("兵庫県城崎郡城崎町湯島１")] = {"兵庫県", "豊岡市", "城崎町湯島１"};
    Conversions()[Sjis("東京都田無市南町５－６－１３ＡＢＣビル")] = {"東京都", "西東京市", "南町５－６－１３ＡＢＣビル"};
    Codes()[Sjis("兵庫県豊岡市城崎町湯島１")] = {"28209", "ﾋﾖｳｺﾞｹﾝ", "ﾄﾖｵｶｼ", "ｷﾉｻｷﾁﾖｳﾕｼﾏ", "6696101"};
    Codes()[Sjis("東京都西東京市南町５－６－１３ＡＢＣビル")] = {"13229", "ﾄｳｷﾖｳﾄ", "ﾆｼﾄｳｷﾖｳｼ", "ﾐﾅﾐﾁﾖｳ", "1880012"};
    Codes()[Sjis("東京都千代田区丸の内１")] = {"13101", "ﾄｳｷﾖｳﾄ", "ﾁﾖﾀﾞｸ", "ﾏﾙﾉｳﾁ", "1000005"};
    Codes()[Sjis("東京都千代田区不明町")] = {"13101", "ﾄｳｷﾖｳﾄ", "ﾁﾖﾀﾞｸ", "", ""};
    // Accepts just the office code, not the 1000005 that the library returns for the same address.
    // The row with 1008111 therefore stays only if the code already in the row is the one that is
    // asked about.
    const auto largeOffice = [](const std::string& code) { return code == "1008111" || code == "100-8111"; };
    // Merged rows take over the JIS code and the reading, which is prefecture, city and rest
    // joined; rows that are not merged keep both, as the one with ｶﾅ shows. In the Adrs3 case the
    // new rest 南町５－６－１３ＡＢＣビル ends with the old Adrs3, so ＡＢＣビル stays there and Adrs2 gets what
    // precedes it.
    struct Case {
        const char* what;
        TAdrsPosRow row;
        bool changed;
        TAdrsPosRow expected;
    } cases[] = {
        {"an empty address stays, even with a wrong code", Row("", "", "", "", "9999999"), false,
         Row("", "", "", "", "9999999")},
        {"merged: municipality, rest, code and reading", Row("兵庫県", "城崎郡城崎町", "湯島1", "", "6696100", "28000", "ｷﾉｻｷ"),
         true, Row("兵庫県", "豊岡市", "城崎町湯島１", "", "6696101", "28209", "ﾋﾖｳｺﾞｹﾝﾄﾖｵｶｼｷﾉｻｷﾁﾖｳﾕｼﾏ")},
        {"merged: an Adrs3 that ends the rest stays", Row("東京都", "田無市", "南町５－６－１３", "ＡＢＣビル", ""), true,
         Row("東京都", "西東京市", "南町５－６－１３", "ＡＢＣビル", "1880012", "13229", "ﾄｳｷﾖｳﾄﾆｼﾄｳｷﾖｳｼﾐﾅﾐﾁﾖｳ")},
        {"not merged, another code: only Pos", Row("東京都", "千代田区", "丸の内１", "", "1000001", "13101", "ｶﾅ"), true,
         Row("東京都", "千代田区", "丸の内１", "", "1000005", "13101", "ｶﾅ")},
        {"not merged, the same code: nothing", Row("東京都", "千代田区", "丸の内１", "", "1000005"), false,
         Row("東京都", "千代田区", "丸の内１", "", "1000005")},
        {"a large office's code stays", Row("東京都", "千代田区", "丸の内１", "", "1008111"), false,
         Row("東京都", "千代田区", "丸の内１", "", "1008111")},
        {"a hyphenated code is replaced", Row("東京都", "千代田区", "丸の内１", "", "100-0001"), true,
         Row("東京都", "千代田区", "丸の内１", "", "1000005")},
        {"no postal code from the library: Pos stays", Row("東京都", "千代田区", "不明町", "", "1000001"), false,
         Row("東京都", "千代田区", "不明町", "", "1000001")},
        {"neither library knows it", Row("北海道", "どこか", "", "", "0600000"), false, Row("北海道", "どこか", "", "", "0600000")},
    };
    for (Case& c : cases) {
        // The row is converted in place, so this call has to come before the comparison with the
        // expected row.
        EXPECT_EQ(ConvertAddress(c.row, libraries, "/opt/quvarn/AddConv/", largeOffice), c.changed) << c.what;
        EXPECT_TRUE(c.row == c.expected) << c.what << ": " << c.row.Adrs1 << "|" << c.row.Adrs2 << "|" << c.row.Adrs3 << "|"
                                         << c.row.Pos << "|" << c.row.JisCode;
    }
    EXPECT_EQ(lastCvtFolder, "/opt/quvarn/AddConv/");
    EXPECT_EQ(lastYFolder, "/opt/quvarn/AddConv/");
}

// The library receives the first 184 bytes; what it did not see is put back after the new rest,
// and a rest that the old Adrs3 does not end is split at 100 bytes, never inside a character.
TEST_F(AddressRules, LongAddressesKeepTheirTail) {
    // Static because the fake below must be a plain function pointer and cannot capture; a member
    // of a local class may still use a static variable of the enclosing function.
    static std::string rest;  // what the library gives back as the rest of the address
    struct Local {
        static bool Cvt(const TCvtAdrsInput* in, TCvtAdrsOutput* out, std::int32_t* code) {
            lastCvtAddress = std::string(in->Address, strnlen(in->Address, 186));
            *code = 0;
            Put(out->Prefecture, 10, Sjis("東京都"));
            Put(out->Municipality, 26, Sjis("西東京市"));
            Put(out->Rest, 152, rest);
            Put(out->Whole, 186, Sjis("東京都西東京市") + rest);
            return true;
        }
    };
    // Registers another library under the path used in SetUp and loads again, so the calls below
    // reach Local::Cvt. Codes() is empty in this test, so the postal lookup finds nothing and only
    // the address fields matter.
    loader.AddLibrary(kFolder / "Hurmida.so", {{"CvtAdrs", FakeLibraryLoader::Entry(&Local::Cvt)}});
    ASSERT_EQ(libraries.LoadHurmida(kFolder), kAdrsConvLoaded);
    auto repeat = [](const char* utf8, int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += Sjis(utf8);
        return s;
    };
    // 東京都田無市 (12 bytes) + Ａ and 49 あ (100) + 40 い (80): 192 bytes once in full width, of
    // which the library sees 184; the rest it gives back is shorter (its field holds 151 bytes).
    const std::string adrs3 = repeat("い", 40);
    const std::string whole = Sjis("東京都田無市Ａ") + repeat("あ", 49) + adrs3;
    ASSERT_EQ(whole.size(), 192u);
    // 192 - 184 = 8 bytes, the last four い.
    const std::string tail = whole.substr(184);
    // 2 + 40 + 72 = 114 bytes, which fits the field. With the four い of the tail put back, the
    // rest ends in 40 い, exactly the old Adrs3, and the 42 bytes before them go to Adrs2.
    rest = Sjis("Ａ") + repeat("あ", 20) + repeat("い", 36);
    TAdrsPosRow row{Sjis("東京都"), Sjis("田無市"), "A" + repeat("あ", 49), adrs3, "", "", ""};
    EXPECT_TRUE(ConvertAddress(row, libraries, "", nullptr));
    EXPECT_EQ(lastCvtAddress, whole.substr(0, 184));
    EXPECT_EQ(row.Adrs2, Sjis("Ａ") + repeat("あ", 20));
    EXPECT_EQ(row.Adrs3, adrs3);  // it ends the new rest with the tail, so it stays

    // A rest of odd length that Adrs3 does not end: 99 bytes in Adrs2, the rest and the tail in Adrs3.
    rest = "x" + repeat("う", 60);
    row = {Sjis("東京都"), Sjis("田無市"), "A" + repeat("あ", 49), adrs3, "", "", ""};
    EXPECT_TRUE(ConvertAddress(row, libraries, "", nullptr));
    EXPECT_EQ(row.Adrs2, "x" + repeat("う", 49));
    EXPECT_EQ(row.Adrs3, repeat("う", 11) + tail);
}

TEST(AddressLibraries, LoadFailuresAndTheirMessages) {
    FakeLibraryLoader loader;
    ScriptedMessageBox boxes;
    TAdrsConvLibraries libraries;
    TCvtAdrsInput in{};
    TCvtAdrsOutput out;
    std::int32_t code = 0;

    // The loader has no libraries yet, so each load shows one box. The box indexes run on through
    // the test: 0 and 1 belong to this round, 2 and 3 to the next.
    boxes.QueueAnswers({IDOK, IDOK});
    EXPECT_EQ(libraries.LoadHurmida(kFolder), kAdrsConvLoadFailed);
    EXPECT_EQ(libraries.LoadSelvarn(kFolder), kAdrsConvLoadFailed);
    ASSERT_EQ(boxes.Count(), 2u);
    EXPECT_TRUE(boxes.TextIs(0, "Hurmida.so\r\nDLLのロードに失敗しました"));
    EXPECT_TRUE(boxes.CaptionIs(0, "Hurmida.so LoadLibrary Error"));
    EXPECT_TRUE(boxes.FlagsAre(0, MB_OK | MB_ICONERROR));
    EXPECT_TRUE(boxes.CaptionIs(1, "Selvarn.so LoadLibrary Error"));
    // Calling without a loaded library is allowed: it returns false and sets its own code.
    EXPECT_FALSE(libraries.CallCvtAdrs(in, out, code));
    EXPECT_EQ(code, kAdrsConvNotLoaded);

    // Hurmida exports its function under a wrong name and Selvarn lacks one of its many. Either is
    // enough to fail the load, and the message names the function that was not found.
    loader.AddLibrary(kFolder / "Hurmida.so", {{"CvtAdr", FakeLibraryLoader::Entry(&FakeCvtAdrs)}});
    auto selvarn = SelvarnExports();
    selvarn.erase("YJgNameTo");
    loader.AddLibrary(kFolder / "Selvarn.so", selvarn);
    boxes.QueueAnswers({IDOK, IDOK});
    EXPECT_EQ(libraries.LoadHurmida(kFolder), kAdrsConvNoFunction);
    EXPECT_EQ(libraries.LoadSelvarn(kFolder), kAdrsConvNoFunction);
    ASSERT_EQ(boxes.Count(), 4u);
    EXPECT_TRUE(boxes.TextIs(2, "CvtAdrs\r\n関数の割り当てに失敗しました"));
    EXPECT_TRUE(boxes.CaptionIs(2, "Hurmida.so GetProcAddress Error"));
    EXPECT_TRUE(boxes.TextIs(3, "YJgNameTo\r\n関数の割り当てに失敗しました"));
    EXPECT_TRUE(boxes.CaptionIs(3, "Selvarn.so GetProcAddress Error"));
    // A library without its function is not kept.
    EXPECT_EQ(loader.Loads(kFolder / "Hurmida.so"), loader.Unloads(kFolder / "Hurmida.so"));
    EXPECT_EQ(loader.Loads(kFolder / "Selvarn.so"), loader.Unloads(kFolder / "Selvarn.so"));
    // With neither library usable the conversion reports the row as unchanged, which lets a run go
    // on without them.
    TAdrsPosRow row{Sjis("東京都"), Sjis("千代田区"), "", "", "1000001", "", ""};
    EXPECT_FALSE(ConvertAddress(row, libraries, "", nullptr));
}

// ---- the built libraries over data written from the small address master ----------------------

const std::vector<addconv::Merger> kFixtureMergers = {
    {"1947-03-15", "東京都", "", "麹町区", "千代田区", "", "fixture"},
    {"1954-04-01", "東京都", "北多摩郡", "西府村", "府中市", "浅間町", "fixture"},
    {"2001-01-01", "東京都", "", "幻町", "幻市", "", "fixture: a municipality the postal table lacks"},
};

// A program folder of the built libraries with the fixture's Dic/ and the written AddConv/.
struct ProgramFolder {
    TempDir dir;
    std::string path;  // with its final '/'
    std::vector<std::string> report;
    // A constructor cannot use the ASSERT macros, so a failed write is recorded with ADD_FAILURE
    // and the test carries on to its own checks.
    ProgramFolder() {
        const auto& dic = testing::Dictionaries();
        path = dir.path().string() + "/";
        // Links rather than copies, so a test can take a library away by removing the link while
        // the built file stays for the others.
        for (const char* lib : {"Hurmida.so", "Selvarn.so", "Mebrix.so", "Sokelt.so"})
            fs::create_symlink(fs::path(dic.bin) / lib, dir.path() / lib);
        fs::create_directory_symlink(dic.folder, dir.path() / "Dic");
        std::string error;
        if (!addconv::WriteAddConv(dic.folder, dir.path() / "AddConv", kFixtureMergers, report, &error))
            ADD_FAILURE() << error;
    }
};

TEST(AddressStandIns, ConvertThroughTheBuiltLibraries) {
    ProgramFolder program;
    // Of the three fixture mergers, 幻町 to 幻市 has no town in the postal table and is reported
    // instead of written. The other two leave no line.
    ASSERT_EQ(program.report.size(), 1u);  // the municipality the postal table lacks
    EXPECT_NE(program.report[0].find("left out"), std::string::npos);
    TAdrsConvLibraries libraries;
    ASSERT_EQ(libraries.LoadHurmida(program.path), kAdrsConvLoaded);
    ASSERT_EQ(libraries.LoadSelvarn(program.path), kAdrsConvLoaded);
    TPosSearch postal(program.path, program.path + "Dic/");
    // The lambda holds postal by reference, so postal must live as long as the conversions that
    // use it.
    const auto largeOffice = [&postal](const std::string& code) { return IsLargeOfficeCode(postal, code); };
    const std::string data = program.path + "AddConv/";
    // For 西府村 the merger supplies the town name: 1-2 becomes 浅間町１－２, and the village is found
    // although the row omits its county. Only merged rows are rewritten in full width, so 梅田1
    // keeps its half-width digit while its code is corrected. A town that is not in the table,
    // like どこか, gets the code for the rest of its city, 1000000.
    struct Case {
        const char* what;
        TAdrsPosRow row;
        bool changed;
        TAdrsPosRow expected;
    } cases[] = {
        {"a former ward", Row("東京都", "麹町区", "丸の内1-1", "", ""), true,
         Row("東京都", "千代田区", "丸の内１－１", "", "1000005", "13101", "ﾄｳｷﾖｳﾄﾁﾖﾀﾞｸﾏﾙﾉｳﾁ")},
        {"a former village without its county, its town name kept", Row("東京都", "西府村", "1-2", "", ""), true,
         Row("東京都", "府中市", "浅間町１－２", "", "1830001", "13206", "ﾄｳｷﾖｳﾄﾌﾁﾕｳｼｾﾝｹﾞﾝﾁﾖｳ")},
        {"today's address, an old code", Row("大阪府", "大阪市北区", "梅田1", "", "5300000"), true,
         Row("大阪府", "大阪市北区", "梅田1", "", "5300001")},
        {"a large office keeps its code", Row("東京都", "千代田区", "千代田1", "", "1008111"), false,
         Row("東京都", "千代田区", "千代田1", "", "1008111")},
        {"the rest of the city", Row("東京都", "千代田区", "どこか", "", "1000001"), true,
         Row("東京都", "千代田区", "どこか", "", "1000000")},
    };
    for (Case& c : cases) {
        EXPECT_EQ(ConvertAddress(c.row, libraries, data, largeOffice), c.changed) << c.what;
        EXPECT_TRUE(c.row == c.expected) << c.what << ": " << c.row.Tdfkn << c.row.Adrs1 << "|" << c.row.Adrs2 << "|"
                                         << c.row.Pos << "|" << c.row.JisCode << "|" << c.row.AdrsKana;
    }
    // Only the seven-digit form counts as an office code. A hyphenated one, the code of an
    // ordinary town and an empty one do not, so they give no protection against replacement.
    EXPECT_FALSE(IsLargeOfficeCode(postal, "100-8111"));
    EXPECT_FALSE(IsLargeOfficeCode(postal, "1000005"));
    EXPECT_FALSE(IsLargeOfficeCode(postal, ""));
    EXPECT_TRUE(IsLargeOfficeCode(postal, "1008111"));
}

// The Dic folder does not exist. The writer must fail with the name of the file it could not read,
// and leave neither data file behind, since a lone one would look like a usable folder.
TEST(AddressStandIns, NoTownsNoData) {
    TempDir dir;
    std::vector<std::string> report;
    std::string error;
    EXPECT_FALSE(addconv::WriteAddConv(dir.path() / "Dic", dir.path() / "AddConv", kFixtureMergers, report, &error));
    EXPECT_NE(error.find("Tirvane.dat"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir.path() / "AddConv" / "Hurmida.dat"));
    EXPECT_FALSE(fs::exists(dir.path() / "AddConv" / "Selvarn.dat"));
}

TEST(AddressStandIns, TheLibrariesRefuseMissingData) {
    // The libraries come from the complete program folder, but the calls name this empty one. The
    // data is looked up in the folder given with each call, not beside the library.
    TempDir empty;
    ProgramFolder program;
    TAdrsConvLibraries libraries;
    ASSERT_EQ(libraries.LoadHurmida(program.path), kAdrsConvLoaded);
    ASSERT_EQ(libraries.LoadSelvarn(program.path), kAdrsConvLoaded);
    TCvtAdrsInput in{};
    std::strcpy(in.Address, Sjis("東京都麹町区").c_str());
    std::strcpy(in.Folder, (empty.path().string() + "/").c_str());
    TCvtAdrsOutput out;
    std::int32_t code = 0;
    EXPECT_FALSE(libraries.CallCvtAdrs(in, out, code));
    EXPECT_EQ(code, kHurmidaNoData);
    TYAdrsToInput yin{};
    std::strcpy(yin.Address, Sjis("東京都千代田区").c_str());
    std::strcpy(yin.Folder, in.Folder);
    TYAdrsToOutput yout;
    EXPECT_FALSE(libraries.CallYAdrsTo(yin, yout, code));
    EXPECT_EQ(code, kSelvarnNoData);
}

// ---- the run ----------------------------------------------------------------------------------

class AdrsPosRun : public ::testing::Test {
protected:
    // The globals are reset first because they are shared by the whole process. The book's folder
    // has to exist before the table is created in it.
    void SetUp() override {
        ResetGlobals();
        ProgramGlobals& g = G();
        g.gUserPath = (tmp.path() / "user").string() + "/";
        fs::create_directories(g.gUserPath);
        SetDataPath((tmp.path() / "data").string());
        g.gAdrsFolders = {{Sjis("顧客"), Sjis("顧客"), kAdrsNormal}};
        g.gAdrsIndex = 0;
        fs::create_directories(BookFolderPath(g.gAdrsPath, Sjis("顧客")));
        table::Table::Create(BookFile(), AdrsTableDef(), kBuiltInTablePassword);
    }
    void TearDown() override {
        // The module goes before the globals are reset and before the temporary folder is removed,
        // which happens when the fixture is destroyed. If a test stopped before OpenModule the
        // pointer is null, and deleting it does nothing.
        delete DMQuvarn215;
        DMQuvarn215 = nullptr;
        ResetGlobals();
    }
    // Call it after AddRows, which opens the book through a table of its own. The module takes its
    // settings from the globals, so SetUp must have filled them.
    void OpenModule() {
        DMQuvarn215 = new TDMQuvarn215(DataModuleSettingsFromGlobals());
        DMQuvarn215->CreateAdrsTable(Sjis("顧客"));
        ASSERT_TRUE(DMQuvarn215->OpenAdrs());
    }
    static fs::path BookFile() { return BookFolderPath(G().gAdrsPath, Sjis("顧客")) / kAdrsTableName; }
    // Appends the given rows as many times as copies says, all in one transaction. The table is
    // closed on return, when t goes out of scope.
    static void AddRows(int copies, const std::vector<std::vector<std::pair<const char*, const char*>>>& rows) {
        table::Table t(BookFile());
        t.Open(kBuiltInTablePassword);
        t.StartTransaction();
        for (int i = 0; i < copies; ++i)
            for (const auto& row : rows) {
                t.Append();
                for (const auto& [field, value] : row) t.SetString(field, Sjis(value));
                // A fixed old stamp marks the rows: one that a run rewrites gets a new time, and
                // one that it passes over still shows 2001.
                t.SetDateTime("UpdDateTime", EncodeDateTime(2001, 1, 1));
                t.Post();
            }
        t.Commit();
    }

    TempDir tmp;
    ProgramFolder program;
};

// The first row is merged, the second already has the right code and the third has no address. All
// three count as processed but only the first as converted.
TEST_F(AdrsPosRun, ConvertsTheBookAndCountsTheRows) {
    AddRows(1, {{{"Tdfkn", "東京都"}, {"Adrs1", "麹町区"}, {"Adrs2", "丸の内１"}},
                {{"Tdfkn", "東京都"}, {"Adrs1", "千代田区"}, {"Adrs2", "丸の内１"}, {"Pos", "1000005"}},
                {{"Pos", "1000005"}}});
    OpenModule();
    TConvertAdrsPos w(DMQuvarn215, [] { return true; }, program.path);
    ScriptedMessageBox boxes;
    boxes.QueueAnswers({IDYES, IDOK});
    w.btnConvertClick();
    ASSERT_EQ(boxes.Count(), 2u);
    EXPECT_TRUE(boxes.TextIs(0, "アドレス帳に登録してあるデータの住所・郵便番号変換を行います  \r\nよろしいですか？  "));
    EXPECT_TRUE(boxes.FlagsAre(0, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2));
    EXPECT_TRUE(boxes.TextIs(1, "住所・郵便番号変換が完了しました  \r\n\r\n  処理件数 = 3 件  \r\n  変換件数 = 1 件  "));
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(w.pgbProgress->value(), 3);
    EXPECT_TRUE(fs::exists(fs::path(G().gDataPath) / "backup.cap"));
    table::Table& t = *DMQuvarn215->AdrsTable;
    // The checks below take the rows in the order in which AddRows wrote them, so the index is set
    // before First().
    t.SetIndexName("");
    t.First();
    EXPECT_EQ(t.GetString("Adrs1"), Sjis("千代田区"));
    EXPECT_EQ(t.GetString("Pos"), "1000005");
    EXPECT_EQ(t.GetString("JisCode"), "13101");
    EXPECT_NE(t.GetDateTime("UpdDateTime"), EncodeDateTime(2001, 1, 1));
    t.Next();
    // The second row was processed but not changed, so it must not get a new stamp.
    EXPECT_EQ(t.GetDateTime("UpdDateTime"), EncodeDateTime(2001, 1, 1));
}

TEST_F(AdrsPosRun, AnEmptyBookCompletesWithAnIdleBar) {
    OpenModule();
    TConvertAdrsPos w(DMQuvarn215, [] { return true; }, program.path);
    ScriptedMessageBox boxes;
    boxes.QueueAnswers({IDYES, IDOK});
    w.btnConvertClick();
    ASSERT_EQ(boxes.Count(), 2u);
    EXPECT_TRUE(boxes.TextIs(1, "住所・郵便番号変換が完了しました  \r\n\r\n  処理件数 = 0 件  \r\n  変換件数 = 0 件  "));
    // Qt draws a moving busy bar when minimum and maximum are both 0, which a maximum taken
    // straight from an empty table's row count would cause.
    EXPECT_GT(w.pgbProgress->maximum(), w.pgbProgress->minimum());  // not a busy indicator
}

TEST_F(AdrsPosRun, AMissingLibraryIsSaidAndTheRunCompletes) {
    AddRows(1, {{{"Tdfkn", "東京都"}, {"Adrs1", "千代田区"}, {"Adrs2", "丸の内１"}, {"Pos", "1000001"}}});
    fs::remove(fs::path(program.path) / "Hurmida.so");
    OpenModule();
    TConvertAdrsPos w(DMQuvarn215, [] { return true; }, program.path);
    ScriptedMessageBox boxes;
    // Three boxes: the question, the load error and the completion message. The row still counts
    // as converted, because Selvarn alone corrects 1000001 to 1000005 and no merger is needed for
    // that.
    boxes.QueueAnswers({IDYES, IDOK, IDOK});
    w.btnConvertClick();
    ASSERT_EQ(boxes.Count(), 3u);
    EXPECT_TRUE(boxes.CaptionIs(1, "Hurmida.so LoadLibrary Error"));
    EXPECT_TRUE(boxes.TextIs(2, "住所・郵便番号変換が完了しました  \r\n\r\n  処理件数 = 1 件  \r\n  変換件数 = 1 件  "));
}

TEST_F(AdrsPosRun, NoPostalDictionaryEndsTheRunBeforeAnyRow) {
    AddRows(1, {{{"Tdfkn", "東京都"}, {"Adrs1", "麹町区"}}});
    fs::remove(fs::path(program.path) / "Mebrix.so");
    OpenModule();
    TConvertAdrsPos w(DMQuvarn215, [] { return true; }, program.path);
    ScriptedMessageBox boxes;
    boxes.QueueAnswers({IDYES, IDOK});
    w.btnConvertClick();
    ASSERT_EQ(boxes.Count(), 2u);
    EXPECT_TRUE(boxes.FlagsAre(1, MB_OK | MB_ICONERROR));
    EXPECT_NE(w.result(), QDialog::Accepted);
    // The address is still the old one although 麹町区 would have been converted, so the run stopped
    // before it wrote anything.
    DMQuvarn215->AdrsTable->First();
    EXPECT_EQ(DMQuvarn215->AdrsTable->GetString("Adrs1"), Sjis("麹町区"));
}

// An engine failure at the 500th row (not a field check): the book stays byte for byte.
TEST_F(AdrsPosRun, AFailureMidTableLeavesTheBookByteForByte) {
    AddRows(600, {{{"Tdfkn", "東京都"}, {"Adrs1", "麹町区"}, {"Adrs2", "丸の内１"}}});
    OpenModule();
    // Needs the open table's handle, so it comes after OpenModule. Each of the 600 rows has a
    // merger and needs a write, so the failure falls inside the table with converted rows already
    // pending.
    testing::InstallWriteFailure(DMQuvarn215->AdrsTable->Handle(), 500);
    const std::string before = testing::Bytes(BookFile());
    TConvertAdrsPos w(DMQuvarn215, [] { return true; }, program.path);
    ScriptedMessageBox boxes;
    boxes.QueueAnswers({IDYES, IDOK});
    w.btnConvertClick();
    ASSERT_EQ(boxes.Count(), 2u);
    EXPECT_TRUE(boxes.TextIs(1, "変換できませんでした  \r\nアドレス帳は変換前のままです  "));
    EXPECT_NE(w.result(), QDialog::Accepted);
    EXPECT_FALSE(DMQuvarn215->AdrsTable->InTransaction());
    DMQuvarn215->CloseAdrs();
    // Compared with == inside EXPECT_TRUE so that a mismatch does not print two whole book files.
    EXPECT_TRUE(testing::Bytes(BookFile()) == before);
}

// A run killed mid-table leaves the book as it was once the table layer has opened it again (and
// so rolled the unfinished transaction back).
TEST_F(AdrsPosRun, AKilledRunLeavesTheBookByteForByte) {
    AddRows(600, {{{"Tdfkn", "東京都"}, {"Adrs1", "麹町区"}, {"Adrs2", "丸の内１"}}});
    const std::string before = testing::Bytes(BookFile());
    // Loaded before the fork, so the child inherits them ready for use. The book is opened in the
    // child only, and the parent holds no handle to it while the child writes.
    TAdrsConvLibraries libraries;
    ASSERT_EQ(libraries.LoadHurmida(program.path), kAdrsConvLoaded);
    ASSERT_EQ(libraries.LoadSelvarn(program.path), kAdrsConvLoaded);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        table::Table t(BookFile(), true);
        t.Open(kBuiltInTablePassword);
        int rows = 0;
        ConvertAdrsPosTable(t, libraries, program.path + "AddConv/", nullptr, NowDateTime(), [&] {
            // At the 300th row the child reports through the pipe and then stops inside the
            // callback, which keeps the transaction open until it is killed. The loop is there
            // because pause() returns after a handled signal.
            if (++rows == 300) {
                const char c = 1;
                (void)!::write(ready[1], &c, 1);
                for (;;) ::pause();
            }
        });
        ::_exit(0);
    }
    ::close(ready[1]);
    // The parent has closed its own write end by now. If the child ended early, the read would
    // then return 0 and fail the check, where an open write end would leave it waiting for ever.
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);  // 300 rows converted, none committed
    ::close(ready[0]);
    ::kill(child, SIGKILL);
    // SIGKILL cannot be caught, so the child runs no rollback or destructor. Waiting for it makes
    // sure the process and its hold on the file are gone before the book is opened again.
    int status = 0;
    ::waitpid(child, &status, 0);
    // Shows that the kill really hit an unfinished transaction. Without this check the comparison
    // at the end could pass because nothing had been written.
    ASSERT_TRUE(fs::exists(BookFile().string() + "-journal"));
    {
        // Opening performs the rollback, and the inner block closes the table again before the
        // file's bytes are read.
        table::Table t(BookFile());
        t.Open(kBuiltInTablePassword);
        t.First();
        EXPECT_EQ(t.GetString("Adrs1"), Sjis("麹町区"));
    }
    EXPECT_TRUE(testing::Bytes(BookFile()) == before);
}

}  // namespace
}  // namespace qv
