// The dictionary wrappers against the built dictionary libraries over a small master written at
// test time (DicFixture), and against fake libraries where a library must misbehave: missing
// entry points, codes that are not accepted, counts beyond the lists.
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dictionaries/AdrsDicClass.h"
#include "app/shared/AppSubText.h"
#include "tests/searchlib/ScratchDir.h"
#include "dictionaries/ConAdrsDicClass.h"
#include "outside/dictdata/DicData.h"
#include "tests/dictionaries/DicFixture.h"
#include "platform/testing/FakeLibraryLoader.h"
#include "dictionaries/KanaAdrsDic.h"
#include "dictionaries/KykbnDicClass.h"
#include "dictionaries/PosDicClass.h"
#include "platform/testing/ScriptedMessageBox.h"
#include "platform/text/SjisLiteral.h"
#include "dictionaries/Sokelt.h"
#include "app/shared/TelHyphen.h"

namespace qv {
namespace {

using testing::Dictionaries;
using text::Sjis;

// The position the dictionaries hold for a place at degrees, in milliseconds of arc as the records
// give it.
std::int64_t Ms(double degrees) {
    // The inner cast cuts the angle to whole 1/256 seconds of arc before the change to
    // milliseconds, so an expected value carries the same loss of precision as a stored one. For
    // 35.6812 degrees: 128452.32 seconds is 32883793.92 units, cut to 32883793, which gives
    // 128452316 ms and not 128452320.
    return RoundHalfAway(static_cast<long double>(static_cast<std::int32_t>(degrees * 3600 * 256)) * 1000 / 256);
}

// Taking the field by reference to an array keeps its size N, which a plain pointer would lose.
// The result is a copy, so it stays good when the record is filled again.
template <std::size_t N>
std::string F(const char (&field)[N]) {
    return std::string(dicapi::FieldText(field));
}

// The message of an exception of type E thrown by fn; fails when none or another is thrown.
template <typename E>
std::string MessageOf(const std::function<void()>& fn) {
    // The handler for E stands first, so a base class such as std::runtime_error also accepts the
    // exceptions derived from it. Tests that need one exact type must name that type.
    try {
        fn();
    } catch (const E& e) {
        return e.what();
    } catch (const std::exception& e) {
        ADD_FAILURE() << "another exception: " << e.what();
        // ADD_FAILURE does not leave the function, so an empty text is returned and the caller's
        // comparison normally fails as well, showing which message was expected.
        return {};
    }
    // Reached when fn returned normally, since both handlers above return.
    ADD_FAILURE() << "nothing thrown";
    return {};
}

// The exports of a built library, as a fake library's table: the real functions under a loader
// that can also leave a library out.
FakeLibraryLoader::Exports RealExports(const std::string& file, std::initializer_list<const char*> names) {
    // The handle is not closed and RTLD_NODELETE keeps the library mapped, so the addresses handed
    // to the fake loader stay valid to the end of the run. Opening the same file again gives the
    // same library with the same static state.
    void* handle = dlopen((Dictionaries().bin + file).c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    // An EXPECT, because gtest's ASSERT macros cannot be used in a function that returns a value.
    // The code therefore goes on with a null handle, and the loop below has to allow for it.
    EXPECT_NE(handle, nullptr) << file;
    FakeLibraryLoader::Exports out;
    for (const char* n : names) out[n] = handle ? dlsym(handle, n) : nullptr;
    return out;
}
// Used both for the family table and for passing the real library through a fake loader. The last
// name is the one the missing-entry test leaves out. A list at namespace scope keeps its array for
// the whole run.
const std::initializer_list<const char*> kMebrixNames = {"MEBRIXFirst", "MEBRIXCityList", "MEBRIXTownList",
                                                          "MEBRIXLgTownList", "MEBRIXClose", "MEBRIXPost"};

// Tests run against the shared dictionaries that Dictionaries() provides. The two folders are held
// as references, so what that function returns must outlive each test. Both are joined directly to
// file names and must end in a separator.
class DictionaryTest : public ::testing::Test {
protected:
    // gtest calls this even when a fatal assertion has ended the test early, so the hyphenation
    // library's state is not carried into the next test.
    void TearDown() override { FinalizeHyphenDll(); }
    const std::string& bin = Dictionaries().bin;
    const std::string& dic = Dictionaries().dic;
};

// ---- kana addresses ----

TEST_F(DictionaryTest, KanaAddressListsFollowTheDictionary) {
    TKanaAdrsSearch s(bin, dic);
    // 99 asks for the whole country. The count is the length of the prepared list, 47, although
    // just the first three entries are filled from this small master.
    EXPECT_EQ(s.SearchPrefectures(99), 0);
    ASSERT_EQ(s.GetPrefectureCount(), 47);
    EXPECT_EQ(s.GetPrefecture(0)->Code, 13);
    EXPECT_EQ(F(s.GetPrefecture(0)->Name), Sjis("東京都"));
    EXPECT_EQ(s.GetPrefecture(0)->CityCount, 3);
    EXPECT_EQ(s.GetPrefecture(2)->Code, 34);
    EXPECT_EQ(s.GetPrefecture(3)->Code, 0);  // the zero-filled rest

    // A region keeps only its named entries: 関東 holds 東京都 alone here; 北海道・東北 nothing.
    EXPECT_EQ(s.SearchPrefectures(1), 0);
    EXPECT_EQ(s.GetPrefectureCount(), 1);
    // Result 8 means nothing was found. The count then stays at the 10 slots prepared for the
    // call; the cut to the named entries seen for region 1 does not show after a search without a
    // result.
    EXPECT_EQ(s.SearchPrefectures(0), 8);
    EXPECT_EQ(s.GetPrefectureCount(), 10);

    // The second argument is the capacity of the list, normally the CityCount of the chosen
    // prefecture, here 3.
    ASSERT_EQ(s.SearchCities(13, 3), 0);
    ASSERT_EQ(s.GetCityCount(), 3);
    EXPECT_EQ(F(s.GetCity(1)->Code), "13104");
    EXPECT_EQ(F(s.GetCity(1)->Name), Sjis("新宿区"));
    EXPECT_EQ(F(s.GetCity(1)->KanaRow), Sjis("ｼ"));
    EXPECT_EQ(s.GetCity(0)->OhazaCount, 2);  // the code for the rest of the city is no district
    EXPECT_EQ(s.GetCity(1)->OhazaCount, 45);

    // The capacity 2 is the OhazaCount read from the city above. Index 1 is then the last entry.
    ASSERT_EQ(s.SearchOhazas("13101", 2, true), 0);
    EXPECT_EQ(F(s.GetOhaza(1)->Code), "13101003000");
    EXPECT_EQ(F(s.GetOhaza(1)->Name), Sjis("丸の内"));
    EXPECT_EQ(s.SearchOhazas("13101", 2, false), 0);
    EXPECT_EQ(s.SearchOhazas("99999", 5, true), 8);
    // As with the prefectures, a search that finds nothing leaves the list at the capacity asked
    // for, so a caller has to look at the result before it trusts the count.
    EXPECT_EQ(s.GetOhazaCount(), 5);

    EXPECT_EQ(s.SearchCities(13, -5), 8);  // a negative capacity is an empty list
    EXPECT_EQ(s.GetCityCount(), 0);

    // Each search empties the lists below it.
    s.SearchCities(27, 1);
    // The last search for districts left a count of 5, so 0 here shows that the city search
    // emptied that list.
    EXPECT_EQ(s.GetOhazaCount(), 0);
    s.SearchPrefectures(99);
    EXPECT_EQ(s.GetCityCount(), 0);
}

// The refused values lie just outside what is accepted: 0 and 48 around the prefectures 1 to 47,
// four and six digits around the five of a city code, and 98 beside 99, the whole country.
TEST_F(DictionaryTest, KanaAddressInputsOutOfRangeAreRefused) {
    TKanaAdrsSearch s(bin, dic);
    // The rows share one searcher and run in order. The three Get calls at the end expect no
    // result, which holds because every search before them was refused and left no list. A row
    // with a successful search placed earlier would change what they meet.
    const struct {
        std::function<void()> call;
        const char* message;
    } cases[] = {
        {[&] { s.SearchPrefectures(6); }, "検索地域が範囲外です"},
        {[&] { s.SearchPrefectures(98); }, "検索地域が範囲外です"},
        {[&] { s.SearchCities(0, 5); }, "検索都道府県が範囲外です"},
        {[&] { s.SearchCities(48, 5); }, "検索都道府県が範囲外です"},
        {[&] { s.SearchOhazas("1310", 5, true); }, "検索住所コードの桁数が違います"},
        {[&] { s.SearchOhazas("131010", 5, true); }, "検索住所コードの桁数が違います"},
        {[&] { s.GetCity(0); }, "市区郡町村検索の結果がありません"},
        {[&] { s.GetOhaza(0); }, "大字検索の結果がありません"},
        {[&] { s.GetPrefecture(0); }, "都道府県検索の結果がありません"},
    };
    for (const auto& c : cases) EXPECT_EQ(MessageOf<EKanaAdrsSearchError>(c.call), Sjis(c.message)) << c.message;
}

// ---- loading, binding and call errors, for every wrapper ----

struct Family {
    // One wrapper as the loading tests see it: the library it opens, the entry points it binds,
    // and a way to construct it.
    const char* file;
    // The order matters to the test, which leaves out the last name and expects the error to
    // mention exactly that one.
    std::vector<const char*> names;
    // Takes the program folder and the dictionary folder. The wrapper lives only inside the call,
    // so it is destroyed again before make returns, and nothing but its constructor and destructor
    // is exercised.
    std::function<void(const std::string&, const std::string&)> make;
};
std::vector<Family> Families() {
    return {
        {"Pamuro.so",
         {"PAMUROTdfkn", "PAMUROTdfknPart", "PAMUROCityAll", "PAMUROOhazaAll", "PAMUROOhazaAll_Chome", "PAMUROAzaAll"},
         [](const std::string& a, const std::string& b) { TKanaAdrsSearch s(a, b); }},
        {"Lunaro.so",
         {"LUNAROPrefix", "LUNAROCity2", "LUNAROTown2First", "LUNAROTown2Close", "LUNAROTown2Next", "LUNAROTown2Prev"},
         [](const std::string& a, const std::string& b) { TKykbnSearch s(a, b); }},
        {"Mebrix.so", kMebrixNames, [](const std::string& a, const std::string& b) { TPosSearch s(a, b); }},
        {"Koduna.so",
         {"KODUNAJisCount", "KODUNAJisList", "KODUNATownCount", "KODUNATownList", "KODUNALargeCount", "KODUNALargeList"},
         [](const std::string& a, const std::string& b) { TAdrsSearch s(a, b); }},
        {"Tirvane.so", {"TIRVANEAdrs"}, [](const std::string& a, const std::string& b) { TContinualAdrsSearch s(a, b); }},
    };
}

// Fills entry points whose work a test does not look at. It answers 0, the code for success, and
// takes no arguments, so lists and counts prepared by the caller stay as they were.
std::int32_t Dummy() { return 0; }

TEST_F(DictionaryTest, MissingLibraryOrEntryPointFailsTheConstructor) {
    for (const Family& f : Families()) {
        SCOPED_TRACE(f.file);
        // A new loader for each family knows no library yet, so the first construction fails at
        // loading. Libraries are added to it step by step below.
        FakeLibraryLoader loader;
        const std::string path = bin + f.file;
        std::string text;
        try {
            f.make(bin, dic);
        } catch (const std::runtime_error& e) {
            text = e.what();
        }
        // If nothing was thrown, text is still empty and the comparison fails, so no separate
        // check for the exception is needed.
        EXPECT_EQ(text, std::string(f.file) + " LoadLibrary Error\r\n" + Sjis("DLLのロードに失敗しました"));

        // Every entry point is bound, the ones no caller uses too: the last one missing fails.
        FakeLibraryLoader::Exports exports;
        // Binds all names but the last. For Lunaro.so these are five of six, with LUNAROTown2Prev
        // left out; for Tirvane.so, which has one name, the table stays empty.
        for (std::size_t i = 0; i + 1 < f.names.size(); ++i) exports[f.names[i]] = FakeLibraryLoader::Entry(&Dummy);
        loader.AddLibrary(path, exports);
        // Without this, the message of the failed load would still be there if the second
        // construction threw nothing.
        text.clear();
        try {
            f.make(bin, dic);
        } catch (const std::runtime_error& e) {
            text = e.what();
        }
        EXPECT_EQ(text, std::string(f.names.back()) + " (" + f.file + ") GetProcAddress Error\r\n" + Sjis("関数の割り当てに失敗しました"));
        // A constructor that throws gets no destructor call, so the library already loaded must be
        // released on the way out. Equal counts show that it was.
        EXPECT_EQ(loader.Loads(path), loader.Unloads(path));  // released again

        exports[f.names.back()] = FakeLibraryLoader::Entry(&Dummy);
        // Registers the same path again, now with the complete table, so that construction can
        // succeed.
        loader.AddLibrary(path, exports);
        ::setenv("QUVARN_EXEDIR", bin.c_str(), 1);
        // The variable is set to bin just for this call. The loader knows the library under bin
        // alone, so an empty folder that led anywhere else would fail to load. EXPECT_NO_THROW
        // catches what is thrown, so the variable is removed again in either case.
        EXPECT_NO_THROW(f.make("", dic)) << "an empty folder is the program folder";
        ::unsetenv("QUVARN_EXEDIR");
    }
}

TEST_F(DictionaryTest, ExceptionsNestUnderTheirInputException) {
    FakeLibraryLoader loader;
    // The first entry point fails with code 12, and the others merely have to exist for the
    // constructor to bind them. The plus sign turns the lambda into a plain function pointer,
    // which Entry can take.
    loader.AddLibrary(bin + "Pamuro.so",
                      {{"PAMUROTdfkn", FakeLibraryLoader::Entry(+[](TKanaPrefectureItem*, const char*) -> std::int32_t { return 12; })},
                       {"PAMUROTdfknPart", FakeLibraryLoader::Entry(&Dummy)},
                       {"PAMUROCityAll", FakeLibraryLoader::Entry(&Dummy)},
                       {"PAMUROOhazaAll", FakeLibraryLoader::Entry(&Dummy)},
                       {"PAMUROOhazaAll_Chome", FakeLibraryLoader::Entry(&Dummy)},
                       {"PAMUROAzaAll", FakeLibraryLoader::Entry(&Dummy)}});
    TKanaAdrsSearch s(bin, dic);
    EXPECT_EQ(MessageOf<EPAMUROError>([&] { s.SearchPrefectures(99); }), "PAMUROTdfkn (Pamuro.so) Call Error\r\nRC = 12");
    EXPECT_EQ(s.GetPrefectureCount(), 47);  // the zero-filled list prepared for the call stays
    // The same failure is caught here by the type used for refused input, so the call error
    // derives from it. Code that handles both must put the handler for EPAMUROError first, or it
    // will not be reached.
    EXPECT_THROW(s.SearchPrefectures(99), EKanaAdrsSearchError);
    // The search windows tell the missing dictionary (12) from other call errors by the code.
    try {
        s.SearchPrefectures(99);
        ADD_FAILURE() << "no call error";
    } catch (const EPAMUROError& e) {
        EXPECT_EQ(e.Code(), 12);
    }
}

// A missing or damaged data file is the library's failure code, reported as the call error of the
// entry point; nothing is read from it.
TEST_F(DictionaryTest, DamagedDataFilesAreCallErrors) {
    testing::ScratchDir dir;
    const std::string bad = dir.Folder();
    // Each file fails in its own way: a header naming another library, a record before its parent,
    // a number out of range, a missing field, no content at all. Lunaro.dat is not written, which
    // gives the case of an absent file.
    const struct {
        const char* file;
        std::string bytes;
    } files[] = {
        {"Mebrix.dat", "# Pamuro 2\n"},                                                // another library's file
        {"Koduna.dat", dicapi::LayOutFile("Koduna", "C\t13101\tx\tx\t03\t1\t1\n")},  // a city before its prefecture
        {"Tirvane.dat", dicapi::LayOutFile("Tirvane", "P\t99\tx\tx\t0\n")},          // no such prefecture
        {"Pamuro.dat", "# Pamuro 2\nP\t13\tx\tx\t1\nC\t13101\tx\tx\t03\t1\t1\t0\t0\t0\n"},  // a field short
        {"Sokelt.dat", ""},
    };
    for (const auto& f : files) dir.Write(f.file, f.bytes);
    // Each wrapper is built with the good program folder and the damaged data folder. The expected
    // messages name the entry point of the search, so construction succeeds and the data file is
    // first met by the call.
    const struct {
        const char* what;
        std::function<void()> call;
        const char* message;
    } cases[] = {
        {"postal", [&] { TPosSearch(bin, bad).Search("1000005"); }, "MEBRIXFirst (Mebrix.so) Call Error\r\nRC = 12"},
        {"address", [&] { TAdrsSearch(bin, bad).Search(Sjis("千代田区")); }, "KODUNAJisCount (Koduna.so) Call Error\r\nRC = 12"},
        {"continuation", [&] { TContinualAdrsSearch(bin, bad).Search(Sjis("千代田区")); }, "TIRVANEAdrs (Tirvane.so) Call Error\r\nRC = 12"},
        {"kana", [&] { TKanaAdrsSearch(bin, bad).SearchPrefectures(99); }, "PAMUROTdfkn (Pamuro.so) Call Error\r\nRC = 12"},
        {"telephone (no file)", [&] { TKykbnSearch(bin, bad).Search("0312345678"); }, "LUNAROPrefix (Lunaro.so) Call Error\r\nRC = 12"},
    };
    // std::runtime_error is the common base of the wrappers' errors, which lets one loop check
    // them all; the text tells which library and function failed.
    for (const auto& c : cases) EXPECT_EQ(MessageOf<std::runtime_error>(c.call), c.message) << c.what;
    TSokeltRecord rec{};
    ASSERT_EQ(LoadSokelt(bin), 0);
    // The data folder is an argument of each lookup and not of the load, so the library loads from
    // bin and fails only when it meets the empty file.
    EXPECT_EQ(SokeltLookup("13101003000", rec, bad), dicapi::kNoDictionary);
    // Balances the LoadSokelt above. The load count outlives the test, and SokeltKeysAndLookups
    // begins by expecting that nothing is loaded.
    FreeSokelt();
}

// Records whose fields break the format are refused like any damaged file; the same file with a
// sound town answers.
TEST_F(DictionaryTest, DamagedRecordsRefuseTheWholeFile) {
    // The sound part of each file: one prefecture with one city, whose block the extra record
    // joins.
    const std::string city = Sjis("P\t13\t東京都\tﾄｳｷﾖｳﾄ\t1\nC\t13101\t千代田区\tﾁﾖﾀﾞｸ\t03\t1\t1\n");
    const std::string town = Sjis("T\t13101\t001000\t1000005\t丸の内\tﾏﾙﾉｳﾁ\t1\t1\t1\n");
    // Every row looks up 1000005, which belongs to the sound town and not to the extra record. A
    // refusal therefore shows that one bad record spoils the whole file. The first row proves that
    // the common part is good; -1 is merely the table's mark for a refusal.
    const struct {
        const char* what;
        std::string extra;
        int code;
    } cases[] = {
        {"a sound town", "", 0},
        {"a postal code of 6 digits", "T\t13101\t002000\t100001\tx\tx\t1\t1\t1\n", -1},
        {"an office's postal code of letters", "O\t13101\t10O8111\tx\tx\t001000\n", -1},
        {"a town name of 300 bytes", "T\t13101\t002000\t1000006\t" + std::string(300, 'x') + "\tx\t1\t1\t1\n", -1},
        {"a tenth field", "T\t13101\t002000\t1000006\tx\tx\t1\t1\t1\t1\n", -1},
        {"towns out of kajo order", "T\t13101\t000500\t1000006\tx\tx\t1\t1\t1\n", -1},
        {"a record of another city in its block", "T\t13102\t002000\t1000006\tx\tx\t1\t1\t1\n", -1},
    };
    for (const auto& c : cases) {
        // Each row gets its own folder, because the library remembers what it has read: a file
        // once refused stays refused, even for a newly built wrapper.
        testing::ScratchDir dir;
        dir.Write("Mebrix.dat", dicapi::LayOutFile("Mebrix", city + town + c.extra));
        if (c.code == 0)
            EXPECT_EQ(TPosSearch(bin, dir.Folder()).Search("1000005"), 0) << c.what;
        else
            EXPECT_EQ(MessageOf<std::runtime_error>([&] { TPosSearch(bin, dir.Folder()).Search("1000005"); }),
                      "MEBRIXFirst (Mebrix.so) Call Error\r\nRC = 12")
                << c.what;
    }
}

// A library reads a city's records when a lookup first needs them: a damaged block is not met
// by lookups in other cities, and refuses the whole file once it is read. A directory that does not
// agree with the file is refused at once.
TEST_F(DictionaryTest, DamagedBlocksRefuseTheFileWhenRead) {
    // Two cities, the second with a fault in its town record: a kajo code of five characters,
    // 00100, where six are needed. The towns of the first city have postal codes beginning with
    // 100 and 101, which the directory lists as its groups.
    const std::string records = Sjis(
        "P\t13\t東京都\tﾄｳｷﾖｳﾄ\t1\n"
        "C\t13101\t千代田区\tﾁﾖﾀﾞｸ\t03\t1\t1\nT\t13101\t001000\t1000005\t丸の内\tﾏﾙﾉｳﾁ\t1\t1\t1\n"
        "T\t13101\t002000\t1010021\t外神田\tｿﾄｶﾝﾀﾞ\t1\t1\t1\n"
        "C\t13102\t中央区\tﾁﾕｳｵｳｸ\t03\t1\t1\nT\t13102\t00100\t1040061\t銀座\tｷﾞﾝｻﾞ\t1\t1\t1\n");
    // Builds a new wrapper for each lookup, so a refusal that lasts from one call to the next is
    // kept by the library and not by the wrapper. A refusal becomes -1, apart from the wrapper's
    // own results such as 0 and 8.
    const auto search = [&](const std::string& folder, const char* code) {
        try {
            return TPosSearch(bin, folder).Search(code);
        } catch (const std::runtime_error&) {
            return -1;  // the library's call error: the file refused
        }
    };
    {
        testing::ScratchDir dir;
        dir.Write("Mebrix.dat", dicapi::LayOutFile("Mebrix", records));
        EXPECT_EQ(search(dir.Folder(), "1000005"), 0);  // 13101's block alone is read
        EXPECT_EQ(search(dir.Folder(), "1040061"), -1);  // 13102's kajo code of 5 characters
        EXPECT_EQ(search(dir.Folder(), "1000005"), -1);  // the file is refused from then on
    }
    // Cuts the records off where the second city begins, which removes the faulty town. What is
    // left is the good file that the rows below change in one place each.
    const std::string sound = dicapi::LayOutFile("Mebrix", records.substr(0, records.find("C\t13102")));
    // The faults are in the file's structure and not in the looked-up town: the end is cut off by
    // 10 bytes, the directory leaves out a group, a town follows the blocks, the old header stands
    // without a directory, or a city's area code lacks its zero.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"blocks beyond the end of the file", sound.substr(0, sound.size() - 10)},
        {"postal groups that leave out a code of the block", [&] {
             std::string s = sound;
             // The 9 characters replaced are the tab, the seven of 100,101 and the line end. If
             // the layout changed and the text were not found, replace would throw
             // std::out_of_range and the test would fail, not pass unnoticed.
             s.replace(s.find("\t100,101\n"), 9, "\t100\n");
             return s;
         }()},
        {"a town after the blocks", sound + records.substr(records.find("T\t13101"), records.find("T\t13101\t002000") - records.find("T\t13101"))},
        {"the layout of version 1", "# Mebrix 1\n" + records.substr(0, records.find("C\t13102"))},
        {"an area code without its leading zero", [&] {
             std::string s = sound;
             // Four characters, the area code with the tabs around it, so that no other 03 in the
             // file can match.
             s.replace(s.find("\t03\t"), 4, "\t3\t");
             return s;
         }()},
    };
    // All rows ask for 1000005 and expect the refusal at the first lookup, in contrast to the
    // damaged block above, which was noticed only when its own city was needed.
    for (const auto& c : cases) {
        testing::ScratchDir dir;
        dir.Write("Mebrix.dat", c.bytes);
        EXPECT_EQ(search(dir.Folder(), "1000005"), -1) << c.what;
    }
    testing::ScratchDir dir;
    dir.Write("Mebrix.dat", sound);
    // Shows that the refusals above come from the changes made and not from the way the file was
    // cut.
    EXPECT_EQ(search(dir.Folder(), "1000005"), 0);  // the same file whole
}

// ---- telephone prefixes ----

TEST_F(DictionaryTest, TelephoneNumbersFindTheirCityAndItsTownsInChunks) {
    TKykbnSearch s(bin, dic);
    // Ten digits, split below into groups of 2, 4 and 4. Where the hyphens are typed does not
    // matter to the search.
    const std::string number = Dictionaries().NumberOf("13104");
    // Typed with hyphens between its groups: the digits alone are searched.
    const std::string typed = number.substr(0, 2) + "-" + number.substr(2, 4) + "-" + number.substr(6);
    char formatted[TKykbnSearch::kFormattedTelSize];
    // Characters the search left unwritten inside the text would show as x, which the next check
    // does not allow.
    std::memset(formatted, 'x', sizeof formatted);
    ASSERT_EQ(s.Search(typed, formatted), 0);
    // Checks the kind of characters only; where the hyphens stand is left open. The digits
    // themselves are compared after the hyphens are removed.
    EXPECT_EQ(std::string(formatted).find_first_not_of("0123456789-"), std::string::npos) << formatted;
    std::string digits(formatted);
    std::erase(digits, '-');
    EXPECT_EQ(digits, number);

    // Every city of the area code 03, in the dictionary's order.
    ASSERT_EQ(s.GetCityCount(), 2);
    EXPECT_EQ(F(s.GetCity(0)->Name), Sjis("東京都千代田区"));
    EXPECT_EQ(F(s.GetCity(1)->Name), Sjis("東京都新宿区"));
    EXPECT_EQ(s.GetCity(1)->TownCount, 45);
    ASSERT_EQ(s.SelectCity(1), 0);
    // The 45 towns reach the wrapper in pieces of 20, so the indexes 0 to 19, 20 to 39 and 40 to
    // 44 come from three different calls.
    ASSERT_EQ(s.GetTownCount(), 45);
    // Both sides of each chunk boundary and the last town.
    for (const int i : {0, 19, 20, 39, 40, 44})
        EXPECT_EQ(F(s.GetTown(i)->Name), Sjis("新町") + std::to_string(i + 1)) << i;
    // The full code is the city's five digits followed by the six of the town: index 44 is town
    // 45, hence 13104 and 045000.
    EXPECT_EQ(F(s.GetTown(44)->Code), "13104045000");
    EXPECT_EQ(s.SelectCity(1), 0);

    // Index -1 stands for the city without a town. There is no postal code then, and the position
    // stays 0 although completion is asked for.
    const TKykbnAddressRecord* city = s.GetAddress(-1, true);
    EXPECT_EQ(F(city->Tdfkn), Sjis("東京都"));
    EXPECT_EQ(F(city->City), Sjis("新宿区"));
    EXPECT_EQ(F(city->JisCode), "13104");
    EXPECT_EQ(F(city->Pos), "");
    EXPECT_EQ(F(city->Tel), formatted);
    EXPECT_EQ(city->Latitude, 0);

    // Index 20 is the first town of the second chunk and the 21st in all, so its postal code ends
    // in 0021, its kajo code is 021000 and its latitude is 35.69 + 0.0021 degrees.
    const TKykbnAddressRecord* town = s.GetAddress(20, true);
    EXPECT_EQ(F(town->Pos), "160-0021");
    EXPECT_EQ(F(town->KajoCode), "021000");
    EXPECT_EQ(F(town->TownKana), Sjis("ｼﾝﾏﾁ21"));  // readings come with the completion
    EXPECT_EQ(town->Latitude, Ms((35.69 + 21 * 0.0001)));
    // Without completion the position stays 0, even though the same town was completed just
    // before.
    EXPECT_EQ(s.GetAddress(20, false)->Latitude, 0);
}

TEST_F(DictionaryTest, TelephoneSearchResults) {
    TKykbnSearch s(bin, dic);
    // Code 4 means that the number has the wrong form, 8 that the form is right but no area
    // matches.
    const struct {
        std::string tel;
        int code;
    } cases[] = {
        {Dictionaries().NumberOf("13101"), 0},
        {"12345678", 4},      // no leading zero
        {"0312", 4},          // too short to tell the exchange
        {"0999999999", 8},    // no such area code
    };
    for (const auto& c : cases) EXPECT_EQ(s.Search(c.tel), c.code) << c.tel;
    // Nothing is left once the hyphens are taken out, so this counts as no input and is thrown as
    // an error, unlike a malformed number, which is a result code.
    EXPECT_EQ(MessageOf<EKykbnSearchError>([&] { s.Search("---"); }), Sjis("検索電話番号が未入力です"));
}

// A telephone dictionary that answers what the test sets: how many cities it claims and the codes
// of its chunks; it writes at most the 20 items its buffers hold.
struct FakeLunaro {
    // The state is static because the library's entry points are plain functions without a context
    // argument. It is kept from one search to the next, so each case sets what it depends on.
    static inline std::int16_t claimedCities = 1;
    static inline std::int32_t townCount = 45;
    // The code given with each chunk, in order: 1 says more follow, 0 says it is the last, and
    // others are errors. There must be an entry for each chunk the wrapper will ask for, as the
    // index is not checked.
    static inline std::vector<std::int32_t> chunkCodes;
    // The chunk to be delivered next. First sets it back to 0, and it moves on after Fill has used
    // it, so an item's name tells its chunk and its place: t2-4 is the fifth item of the third
    // chunk.
    static inline std::size_t nextChunk = 0;
    static inline int closes = 0, nexts = 0;
    static inline std::string lastFirstNumber;

    static std::int32_t Prefix(const char*, char*, std::int16_t* count, const char*) {
        *count = claimedCities;
        return 0;
    }
    // Fills the list to its full capacity whatever claimedCities says, so the caller's buffer must
    // always have that size. A count that is too high or negative is left for the wrapper to deal
    // with.
    static std::int32_t City2(const char*, TKykbnCityItem* list, const char*) {
        for (int i = 0; i < lunaro::kCityCapacity; ++i) {
            std::snprintf(list[i].Code, sizeof list[i].Code, "%05d", 13000 + i);
            list[i].TownCount = townCount;
        }
        return 0;
    }
    // Writes all 20 items even for a last chunk that should hold fewer, so a wrapper that copied
    // whole chunks would run past its town count.
    static void Fill(TKykbnTownItem* buffer) {
        for (int i = 0; i < lunaro::kTownChunk; ++i) std::snprintf(buffer[i].Name, sizeof buffer[i].Name, "t%zu-%d", nextChunk, i);
    }
    // Returns the handle, 7, and passes the chunk's code through the pointer, whereas Next returns
    // the code itself.
    static std::int32_t First(const char* number, const TKykbnCityItem*, TKykbnTownItem* buffer, std::int32_t* code, const char*) {
        lastFirstNumber = number;
        nextChunk = 0;
        Fill(buffer);
        *code = chunkCodes[nextChunk++];
        return 7;
    }
    static std::int32_t Next(std::int32_t handle, TKykbnTownItem* buffer) {
        ++nexts;
        if (handle != 7) return 16;
        Fill(buffer);
        return chunkCodes[nextChunk++];
    }
    // Counts a close only when it brings the handle First gave out, so a wrong handle shows as a
    // missing close.
    static void Close(std::int32_t handle) { closes += handle == 7; }

    static void Install(FakeLibraryLoader& loader, const std::string& bin) {
        // Resets the two counters alone; the claimed counts and chunk codes are up to the test.
        nexts = closes = 0;
        loader.AddLibrary(bin + "Lunaro.so", {{"LUNAROPrefix", FakeLibraryLoader::Entry(&Prefix)},
                                              {"LUNAROCity2", FakeLibraryLoader::Entry(&City2)},
                                              {"LUNAROTown2First", FakeLibraryLoader::Entry(&First)},
                                              {"LUNAROTown2Close", FakeLibraryLoader::Entry(&Close)},
                                              {"LUNAROTown2Next", FakeLibraryLoader::Entry(&Next)},
                                              {"LUNAROTown2Prev", FakeLibraryLoader::Entry(&Dummy)}});
    }
};

TEST_F(DictionaryTest, TownChunksAndCountsStayWithinTheLists) {
    FakeLibraryLoader loader;
    FakeLunaro::Install(loader, bin);
    TKykbnSearch s(bin, dic);
    // With 45 towns and codes 1, 1, 0, First brings 20 and two Next calls the rest, so the last
    // town is t2-4. With 30 towns and codes that always promise more, the wrapper stops after one
    // Next, at t1-9. With 25, it keeps five of the 20 items in the second chunk, ending at t1-4.
    const struct {
        const char* what;
        std::int16_t cities;
        std::int32_t towns;
        std::vector<std::int32_t> codes;
        int cityCount, townCount, nexts;
        std::string lastTown;
    } cases[] = {
        {"45 towns in three chunks", 1, 45, {1, 1, 0}, 1, 45, 2, "t2-4"},
        {"exactly 20 towns, one chunk", 1, 20, {0}, 1, 20, 0, "t0-19"},
        {"more cities claimed than the list holds", static_cast<std::int16_t>(lunaro::kCityCapacity + 5), 3, {0}, lunaro::kCityCapacity, 3, 0, "t0-2"},
        {"a negative count of cities", -3, 3, {0}, 0, 0, 0, ""},
        {"chunks that keep coming past the town count", 1, 30, {1, 1, 1, 1}, 1, 30, 1, "t1-9"},
        {"a last chunk that claims more than is left", 1, 25, {1, 0}, 1, 25, 1, "t1-4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeLunaro::claimedCities = c.cities;
        FakeLunaro::townCount = c.towns;
        FakeLunaro::chunkCodes = c.codes;
        FakeLunaro::nexts = FakeLunaro::closes = 0;
        ASSERT_EQ(s.Search("03-1234-5678"), 0);
        // Search fetches the cities alone; the towns wait for SelectCity. The text is cleared
        // further down so that this also holds for the next row.
        EXPECT_EQ(FakeLunaro::lastFirstNumber, "");  // not yet asked
        ASSERT_EQ(s.GetCityCount(), c.cityCount);
        // No city is left to select when the claimed count was negative.
        if (c.cityCount == 0) continue;
        ASSERT_EQ(s.SelectCity(0), 0);
        EXPECT_EQ(FakeLunaro::lastFirstNumber, "0312345678");
        FakeLunaro::lastFirstNumber.clear();
        ASSERT_EQ(s.GetTownCount(), c.townCount);
        EXPECT_EQ(F(s.GetTown(c.townCount - 1)->Name), c.lastTown);
        EXPECT_EQ(FakeLunaro::nexts, c.nexts);
        // One close for each First, also when the wrapper stopped before the library had announced
        // its last chunk.
        EXPECT_EQ(FakeLunaro::closes, 1);
        EXPECT_EQ(s.SelectCity(0), 0);  // the current city: no new search
        EXPECT_EQ(FakeLunaro::closes, 1);
    }
    FakeLunaro::claimedCities = 1;
    // The town count is still 25 from the last row, so a second chunk is needed and the 9 from
    // Next is met. With 20 towns or fewer the wrapper would not ask for it.
    FakeLunaro::chunkCodes = {1, 9};
    // A new search is needed here, since selecting the city that is already current would not ask
    // the library again.
    s.Search("0312345678");
    EXPECT_EQ(MessageOf<ELunaroError>([&] { s.SelectCity(0); }), "LUNAROTown2Next (Lunaro.so) Call Error\r\nRC = 9");
}

TEST_F(DictionaryTest, ClosedOrUnknownHandlesAreRefused) {
    // These calls go to the built libraries directly, without the wrappers, to reach handle values
    // that a wrapper would not pass.
    void* lunaro = dlopen((bin + "Lunaro.so").c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    void* mebrix = dlopen((bin + "Mebrix.so").c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    ASSERT_TRUE(lunaro && mebrix);
    const auto next = reinterpret_cast<lunaro::Town2NextFn>(dlsym(lunaro, "LUNAROTown2Next"));
    const auto close = reinterpret_cast<lunaro::Town2CloseFn>(dlsym(lunaro, "LUNAROTown2Close"));
    const auto cities = reinterpret_cast<mebrix::CityListFn>(dlsym(mebrix, "MEBRIXCityList"));
    const auto first = reinterpret_cast<mebrix::FirstFn>(dlsym(mebrix, "MEBRIXFirst"));
    const auto mclose = reinterpret_cast<mebrix::CloseFn>(dlsym(mebrix, "MEBRIXClose"));
    TKykbnTownItem towns[lunaro::kTownChunk] = {};
    for (const std::int32_t h : {0, -1, 123456}) EXPECT_EQ(next(h, towns), dicapi::kBadHandle) << h;
    // Close has no result to compare; the point is that an unknown handle does no harm.
    close(123456);

    std::int32_t count = 0;
    std::int16_t code = -1;
    // First returns the handle and gives its result through code, which starts at -1 so that the 0
    // checked next must have been written by the call.
    const std::int32_t h = first("1000005", &count, &code, dic.c_str());
    ASSERT_EQ(code, 0);
    TPosCityItem list[1] = {};
    // Asks for one city, which is all the list can hold. It succeeds while the handle is open, so
    // the same call after the close fails because of the handle alone.
    EXPECT_EQ(cities(h, list, 0, 1), 0);
    mclose(h);
    EXPECT_EQ(cities(h, list, 0, 1), dicapi::kBadHandle);
    mclose(h);  // twice: nothing
}

// ---- postal codes ----

TEST_F(DictionaryTest, PostalCodeFormatting) {
    // Seven digits are split 3-4 and five digits 3-2, after blanks around them are dropped. Other
    // lengths, such as 100000 with six, come back without a hyphen.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {{"1000005", "100-0005"}, {" 10000 ", "100-00"}, {"100000", "100000"}, {"100", "100"}, {"", ""}};
    for (const auto& c : cases) EXPECT_EQ(FormatPostalCode(c.in), c.out) << c.in;
}

TEST_F(DictionaryTest, PostalCodesFindTheirTownsAndOffices) {
    TPosSearch s(bin, dic);
    // Old codes of three and five digits are accepted as beginnings of full codes. Six digits are
    // a wrong form, 4, and a full code without an entry is 8.
    const struct {
        const char* code;
        int result;
        const char* formatted;
        int cities;
    } cases[] = {
        {"100-0005", 0, "100-0005", 1}, {"1000005", 0, "100-0005", 1}, {"10000", 0, "100-00", 1},
        {"530", 0, "530", 1},           {"100000", 4, "", 0},          {"9999999", 8, "", 0},
    };
    for (const auto& c : cases) {
        // Cleared for each row, so the empty text expected with results 4 and 8 shows that a
        // failed search writes nothing into it.
        char formatted[TPosSearch::kFormattedPostalSize] = {};
        EXPECT_EQ(s.Search(c.code, formatted), c.result) << c.code;
        EXPECT_STREQ(formatted, c.formatted) << c.code;
        if (c.result == 0) {
            EXPECT_EQ(s.GetCityCount(), c.cities) << c.code;
        }
    }
    EXPECT_EQ(MessageOf<EPosSearchError>([&] { s.Search("abc"); }), Sjis("検索郵便番号が未入力です"));

    ASSERT_EQ(s.Search("100"), 0);
    ASSERT_EQ(s.GetCityCount(), 1);
    EXPECT_EQ(F(s.GetCity(0)->Name), Sjis("東京都千代田区"));
    EXPECT_EQ(F(s.GetCity(0)->NameKana), Sjis("ﾄｳｷﾖｳﾄﾁﾖﾀﾞｸ"));
    // Searching by 100 collects the city's towns whose codes begin with it, and the office with
    // 100-8111 is counted separately.
    EXPECT_EQ(s.GetCity(0)->TownCount, 3);
    EXPECT_EQ(s.GetCity(0)->OfficeCount, 1);
    ASSERT_EQ(s.SelectCity(0, TPosSearch::kTowns), 0);
    EXPECT_EQ(F(s.GetTown(2)->Name), Sjis("丸の内"));
    const TDicAddressRecord* a = s.GetAddress(2, true);
    EXPECT_EQ(F(a->Pos), "100-0005");
    EXPECT_EQ(F(a->TdfknKana), Sjis("ﾄｳｷﾖｳﾄ"));
    EXPECT_EQ(F(a->CityKana), Sjis("ﾁﾖﾀﾞｸ"));
    EXPECT_EQ(F(a->City), Sjis("千代田区"));
    EXPECT_EQ(F(a->KajoCode), "003000");
    EXPECT_EQ(a->Latitude, Ms(35.6812));

    // The large-office view: the office's own postal code and name stay, the position comes.
    ASSERT_EQ(s.SelectCity(0, TPosSearch::kOffices), 0);
    ASSERT_EQ(s.GetOfficeCount(), 1);
    const TDicAddressRecord* o = s.GetAddress(0, true);
    EXPECT_EQ(F(o->Pos), "100-8111");
    EXPECT_EQ(F(o->Name), Sjis("千代田区役所"));
    // An office record also names the town in which the office lies, next to the name of the
    // office.
    EXPECT_EQ(F(o->Town), Sjis("千代田"));
    EXPECT_NE(o->Latitude, 0);
    // Going back to the towns empties the list of offices, so an index that was good a moment ago
    // is refused. The comma puts both calls into one expression.
    EXPECT_EQ(MessageOf<EPosSearchError>([&] { s.SelectCity(0, TPosSearch::kTowns), s.GetOffice(0); }),
              Sjis("大口事業所検索の結果がありません"));
}

// A postal dictionary whose city count is out of all proportion: the list is made no longer than
// such a list can be, and a negative count makes none.
struct FakeMebrix {
    static inline std::int32_t count = 0;
    // The length of list the wrapper last asked to have filled; -1 until the first call.
    static inline std::int32_t asked = -1;
    static std::int32_t First(const char*, std::int32_t* cities, std::int16_t* code, const char*) {
        *cities = count;
        *code = 0;
        return 5;
    }
    // Notes the length asked for and writes nothing, so even a very large count costs no more than
    // the wrapper's own list.
    static std::int32_t CityList(std::int32_t, TPosCityItem*, std::int32_t, std::int32_t n) {
        asked = n;
        return 0;
    }
};

TEST_F(DictionaryTest, PostalCityCountsAreClamped) {
    FakeLibraryLoader loader;
    loader.AddLibrary(bin + "Mebrix.so", {{"MEBRIXFirst", FakeLibraryLoader::Entry(&FakeMebrix::First)},
                                          {"MEBRIXCityList", FakeLibraryLoader::Entry(&FakeMebrix::CityList)},
                                          {"MEBRIXTownList", FakeLibraryLoader::Entry(&Dummy)},
                                          {"MEBRIXLgTownList", FakeLibraryLoader::Entry(&Dummy)},
                                          {"MEBRIXClose", FakeLibraryLoader::Entry(+[](std::int32_t) {})},
                                          {"MEBRIXPost", FakeLibraryLoader::Entry(&Dummy)}});
    TPosSearch s(bin, dic);
    // 32767 is the largest count kept. For -1 the wrapper still calls CityList, with a length of
    // 0: asked would otherwise keep the 32767 of the row before.
    for (const auto& [count, kept] : {std::pair{INT32_MAX, 32767}, {-1, 0}, {3, 3}}) {
        FakeMebrix::count = count;
        ASSERT_EQ(s.Search("1000005"), 0);
        EXPECT_EQ(s.GetCityCount(), kept) << count;
        EXPECT_EQ(FakeMebrix::asked, kept) << count;
    }
}

// ---- address texts ----

TEST_F(DictionaryTest, AddressTextsFindCitiesAndTowns) {
    TAdrsSearch s(bin, dic);
    // A text may stop at any level: a prefecture alone gives all its cities, and 府中市 gives two
    // because two prefectures have a city of that name. Blanks around the text do not count.
    const struct {
        const char* text;
        int result;
        int cities;
    } cases[] = {
        {"東京都千代田区丸の内", 0, 1}, {" 千代田区丸の内１－１ ", 0, 1}, {"府中市", 0, 2},
        {"東京都", 0, 3},               {"大阪市", 0, 1},                 {"北海道札幌市", 8, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(s.Search(Sjis(c.text)), c.result) << c.text;
        if (c.result == 0) {
            EXPECT_EQ(s.GetCityCount(), c.cities) << c.text;
        }
    }
    EXPECT_EQ(MessageOf<EAdrsSearchError>([&] { s.Search("   "); }), Sjis("検索住所が未入力です"));

    ASSERT_EQ(s.Search(Sjis("千代田区丸の内1-2-3")), 0);  // typed in half width: searched in full width
    EXPECT_EQ(s.SearchedAddress(), Sjis("千代田区丸の内１－２－３"));
    ASSERT_EQ(s.SelectCity(0, TAdrsSearch::kTowns), 0);
    // The text named a town, so the city's list is narrowed to that town and does not show the
    // others.
    ASSERT_EQ(s.GetTownCount(), 1);
    const TDicAddressRecord* a = s.GetAddress(0, true);
    EXPECT_EQ(F(a->Pos), "100-0005");
    EXPECT_EQ(F(a->Tdfkn), Sjis("東京都"));
    EXPECT_EQ(F(a->Town), Sjis("丸の内"));
    EXPECT_EQ(F(a->JisCode), "13101");
    EXPECT_NE(a->Latitude, 0);
    // The town in the text narrows the offices as well. The result is 8 and the list is empty,
    // while the search for the city alone, below, does find the office.
    EXPECT_EQ(s.SelectCity(0, TAdrsSearch::kOffices), 8);  // the office lies in another town
    EXPECT_EQ(s.GetOfficeCount(), 0);

    ASSERT_EQ(s.Search(Sjis("千代田区")), 0);
    ASSERT_EQ(s.SelectCity(0, TAdrsSearch::kOffices), 0);
    EXPECT_EQ(F(s.GetOffice(0)->Name), Sjis("千代田区役所"));
    EXPECT_EQ(F(s.GetAddress(0, false)->Pos), "100-8111");
}

// A Koduna that records the text it was given and fails its office count.
struct FakeKoduna {
    static inline std::string lastAddress;
    // Claims one city, so that there is an index 0 to select in the second half of the test.
    static std::int32_t JisCount(const char* address, std::int32_t* count, const char*) {
        lastAddress = address;
        *count = 1;
        return 0;
    }
    static std::int32_t LargeCount(const char*, const TAdrsCityItem*, std::int32_t*, const char*) { return 12; }
};

TEST_F(DictionaryTest, AddressTextIsCutAndCountErrorsNameTheirFunction) {
    FakeLibraryLoader loader;
    loader.AddLibrary(bin + "Koduna.so", {{"KODUNAJisCount", FakeLibraryLoader::Entry(&FakeKoduna::JisCount)},
                                          {"KODUNAJisList", FakeLibraryLoader::Entry(&Dummy)},
                                          {"KODUNATownCount", FakeLibraryLoader::Entry(&Dummy)},
                                          {"KODUNATownList", FakeLibraryLoader::Entry(&Dummy)},
                                          {"KODUNALargeCount", FakeLibraryLoader::Entry(&FakeKoduna::LargeCount)},
                                          {"KODUNALargeList", FakeLibraryLoader::Entry(&Dummy)}});
    TAdrsSearch s(bin, dic);
    std::string text;
    // 150 characters of two bytes each make 300 bytes, more than the search passes on.
    for (int i = 0; i < 150; ++i) text += Sjis("あ");
    ASSERT_EQ(s.Search(text), 0);
    // 254 bytes are 127 whole characters, so the cut does not split one here.
    EXPECT_EQ(FakeKoduna::lastAddress, text.substr(0, 254));
    // The count is asked for before the list, so the error names KODUNALargeCount and not the list
    // function after it.
    EXPECT_EQ(MessageOf<EKODUNAError>([&] { s.SelectCity(0, TAdrsSearch::kOffices); }),
              "KODUNALargeCount (Koduna.so) Call Error\r\nRC = 12");
}

// ---- address continuation ----

TEST_F(DictionaryTest, AddressContinuation) {
    // Result 0 is one match, 1 an ambiguous text and 8 no match; just the first has a record to
    // read. 一番町 is not in the small master, so that row gets the city's code for the rest, with an
    // empty town name.
    const struct {
        const char* text;
        int result;
        const char* pos;
        const char* jis;
        const char* kajo;
        const char* town;
    } cases[] = {
        {"東京都千代田区丸の内1-1-1", 0, "100-0005", "13101", "003000", "丸の内"},
        {"千代田区丸の内２丁目", 0, "100-0005", "13101", "003000", "丸の内"},
        {"大阪府大阪市北区曽根崎新地1-1", 0, "530-0002", "27127", "002000", "曽根崎新地"},  // the longer name wins
        {"大阪市北区曽根崎2-3", 0, "530-0057", "27127", "003000", "曽根崎"},
        {"千代田区一番町", 0, "100-0000", "13101", "001000", ""},  // the code for the rest of the city
        {"広島県府中市出口町", 0, "726-0001", "34208", "001000", "出口町"},
        {"府中市", 1, "", "", "", ""},  // cities of two prefectures
        {"北海道札幌市", 8, "", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // A new searcher for each text, so no result kept from the row before can answer for this
        // one.
        TContinualAdrsSearch s(bin, dic);
        ASSERT_EQ(s.Search(Sjis(c.text)), c.result);
        if (c.result != 0) continue;
        const TConAdrsResult* r = s.GetResult(false);
        EXPECT_EQ(F(r->Pos), c.pos);
        EXPECT_EQ(F(r->JisCode), c.jis);
        EXPECT_EQ(F(r->KajoCode), c.kajo);
        EXPECT_EQ(F(r->Town), Sjis(c.town));
        // The position is added only on request, and GetResult(false) made none.
        EXPECT_EQ(r->Latitude, 0);
    }
}

TEST_F(DictionaryTest, ContinuationResultIsCachedAndPositionAddedOnce) {
    TContinualAdrsSearch s(bin, dic);
    ASSERT_EQ(s.Search(Sjis("東京都千代田区丸の内")), 0);
    const TConAdrsResult* r = s.GetResult(false);
    EXPECT_EQ(r->Latitude, 0);
    r = s.GetResult(true);  // rebuilt with the position
    // The value is copied because r points into a record the searcher owns, and the next GetResult
    // might fill that record again.
    const std::int32_t lat = r->Latitude;
    EXPECT_EQ(lat, Ms(35.6812));
    EXPECT_EQ(F(r->TownKana), Sjis("ﾏﾙﾉｳﾁ"));
    // false means that no position is needed, not that one is taken away: once added, it stays
    // until the next search.
    EXPECT_EQ(s.GetResult(false)->Latitude, lat);  // the cached result
    EXPECT_EQ(s.Search(Sjis("府中市")), 1);
    EXPECT_EQ(MessageOf<EContinualAdrsSearchError>([&] { s.Search(""); }), Sjis("検索住所が未入力です"));
}

// ---- Sokelt ----

TEST_F(DictionaryTest, SokeltKeysAndLookups) {
    // A key is always 11 digits, the city's five and the town's six. An empty town becomes six
    // zeros, which is the key of the city itself.
    EXPECT_EQ(SokeltKey("13101", ""), "13101000000");
    EXPECT_EQ(SokeltKey("13101", "003000"), "13101003000");
    TSokeltRecord rec{};
    // Holds only if earlier tests gave back each load they made, since the library and its count
    // are shared by the whole program.
    EXPECT_EQ(SokeltLookup("13101003000", rec, dic), kSokeltNotLoaded);
    ASSERT_EQ(LoadSokelt(bin), 0);
    EXPECT_EQ(SokeltLookup("13101003000", rec, dic), 0);
    // The raw record has the postal code as seven digits; the wrappers' records show it with the
    // hyphen.
    EXPECT_EQ(F(rec.Postal), "1000005");
    EXPECT_EQ(F(rec.Town), Sjis("丸の内"));
    EXPECT_EQ(SokeltLookup("13101000000", rec, dic), 0);  // the city itself
    EXPECT_EQ(F(rec.City), Sjis("千代田区"));
    EXPECT_EQ(F(rec.Town), "");
    EXPECT_EQ(SokeltLookup("13101999000", rec, dic), 8);
    // A key of the wrong length is refused with 4, apart from 8 for a well-formed key without an
    // entry.
    EXPECT_EQ(SokeltLookup("1310", rec, dic), 4);
    FreeSokelt();
    FreeSokelt();  // one too many: nothing
    EXPECT_EQ(SokeltLookup("13101003000", rec, dic), kSokeltNotLoaded);
}

TEST_F(DictionaryTest, SokeltIsLoadedPerCompletionAndAMissingOneIsReported) {
    // The fake loader passes on the real functions, so the answers are genuine while loads and
    // releases can be counted and made to fail.
    FakeLibraryLoader loader;
    loader.AddLibrary(bin + "Mebrix.so", RealExports("Mebrix.so", kMebrixNames));
    loader.AddLibrary(bin + "Sokelt.so", RealExports("Sokelt.so", {"SOKELTAdrs"}));
    TPosSearch s(bin, dic);
    ASSERT_EQ(s.Search("1000005"), 0);
    ASSERT_EQ(s.SelectCity(0, 0), 0);
    EXPECT_NE(s.GetAddress(0, true)->Latitude, 0);
    EXPECT_NE(s.GetAddress(0, true)->Latitude, 0);
    EXPECT_EQ(loader.Loads(bin + "Sokelt.so"), 2);  // loaded by each completion, released after it
    EXPECT_EQ(loader.Unloads(bin + "Sokelt.so"), 2);

    loader.FailLoad(bin + "Sokelt.so");
    {
        ScriptedMessageBox boxes;
        // Two answers for two boxes, one for each completion below.
        boxes.QueueAnswers({IDOK, IDOK});
        const TDicAddressRecord* a = s.GetAddress(0, true);
        EXPECT_EQ(F(a->Town), Sjis("丸の内"));  // the dictionary's own values, no position
        EXPECT_EQ(a->Latitude, 0);
        s.GetAddress(0, true);
        ASSERT_EQ(boxes.Count(), 2u);  // every completion tries again
        EXPECT_TRUE(boxes.TextIs(0, "Sokelt.so\r\nDLLのロードに失敗しました"));
        EXPECT_TRUE(boxes.CaptionIs(0, "Sokelt.so LoadLibrary Error"));
        EXPECT_TRUE(boxes.FlagsAre(0, MB_OK | MB_ICONERROR));
    }
    {
        // Address continuation keeps no reference after a failed load: the count stays raised for
        // the run, no further box, every lookup 103.
        ScriptedMessageBox boxes;
        // One answer is enough, because only the first failed load in this block shows a box.
        boxes.QueueAnswer(IDOK);
        loader.AddLibrary(bin + "Tirvane.so", RealExports("Tirvane.so", {"TIRVANEAdrs"}));
        {
            TContinualAdrsSearch c(bin, dic);
            ASSERT_EQ(c.Search(Sjis("千代田区丸の内")), 0);
            EXPECT_EQ(c.GetResult(true)->Latitude, 0);
            EXPECT_EQ(F(c.GetResult(true)->Pos), "100-0005");
        }
        // The library could be loaded again from here on, but the raised count makes it look
        // loaded already, so no attempt is made and the position stays 0.
        loader.AddLibrary(bin + "Sokelt.so", RealExports("Sokelt.so", {"SOKELTAdrs"}));
        EXPECT_EQ(s.GetAddress(0, true)->Latitude, 0);
        EXPECT_EQ(boxes.Count(), 1u);
        TSokeltRecord rec{};
        // Returns 0 because the count is above 0 and no load is tried. Success here does not mean
        // that lookups work, as the next line shows.
        EXPECT_EQ(LoadSokelt(bin), 0);
        EXPECT_EQ(SokeltLookup("13101003000", rec, dic), kSokeltNotLoaded);
        // Gives back the reference taken by the LoadSokelt just above; the second call below is
        // for the one left over.
        FreeSokelt();
        FreeSokelt();  // the reference the failed load left raised
    }
    EXPECT_NE(s.GetAddress(0, true)->Latitude, 0);  // the count is back at 0: loaded again
}

TEST_F(DictionaryTest, SokeltWithoutItsFunctionIsReleased) {
    FakeLibraryLoader loader;
    // A library with an empty table: loading succeeds and the search for the function fails, which
    // is a different error from a missing file.
    loader.AddLibrary(bin + "Sokelt.so", {});
    ScriptedMessageBox boxes;
    boxes.QueueAnswer(IDOK);
    EXPECT_EQ(LoadSokelt(bin), kSokeltMissingExport);
    EXPECT_TRUE(boxes.TextIs(0, "SOKELTAdrs\r\n関数の割り当てに失敗しました"));
    EXPECT_TRUE(boxes.CaptionIs(0, "Sokelt.so GetProcAddress Error"));
    // The library was loaded before its function was found missing, so it has to be released on
    // this path too.
    EXPECT_EQ(loader.Unloads(bin + "Sokelt.so"), 1);
    TSokeltRecord rec{};
    // After the failure the module counts as not loaded, so a lookup is refused and does not call
    // through a missing function.
    EXPECT_EQ(SokeltLookup("13101003000", rec, dic), kSokeltNotLoaded);
}

}  // namespace
}  // namespace qv
