#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/LibraryLoader.h"
#include "platform/testing/TempDir.h"
#include "outside/Vornek/VornekApi.h"
#include "tests/support/TestFolders.h"
#include "tools/sampledata/AreaCodes.h"

namespace {

namespace fs = std::filesystem;

// The built Vornek.so from the program folder, with the dictionary of the sample area-code table
// written at test time (the program folder's own may come from the address master instead).
class VornekTest : public ::testing::Test {
protected:
    void SetUp() override {
        binDir = qv::test_folders::Program();
        std::string error;
        library = qv::LibraryLoader::Current().Load(binDir / "Vornek.so", &error);
        ASSERT_NE(library, nullptr) << error;
        getHyphen = library->Function<vornek::GetHyphenFn>("GetHyphen");
        ASSERT_NE(getHyphen, nullptr);
        dicFolder.WriteFile(vornek::kDictionaryFile,
                            qv::sampledata::VornekDictionaryText(qv::sampledata::AreaCodes(), "the test"));
        dic = dicFolder.path().string() + "/";
    }

    // The library's answer: its result and the written text.
    std::pair<int, std::string> Call(const char* tel, const std::string& folder) const {
        char out[vornek::kHyphenBufferSize] = {};
        std::memset(out, 'x', sizeof out);
        const vornek::SystemTime now{2017, 9, 6, 30, 1, 2, 3, 4};
        const int r = getHyphen(tel, out, folder.c_str(), &now);
        return {r, r == 0 ? std::string(out, strnlen(out, sizeof out)) : std::string()};
    }

    fs::path binDir;
    qv::TempDir dicFolder;
    std::string dic;
    std::unique_ptr<qv::LoadedLibrary> library;
    vornek::GetHyphenFn getHyphen = nullptr;
};

TEST_F(VornekTest, HyphenatesByAreaCodeLength) {
    const struct {
        const char* tel;
        int result;
        const char* out;
    } cases[] = {
        {"0312345678", 0, "03-1234-5678"},
        {"0422123456", 0, "0422-12-3456"},   // inside 042
        {"0421234567", 0, "042-123-4567"},
        {"0126712345", 0, "01267-1-2345"},   // a 5-digit code
        {"09012345678", 0, "090-1234-5678"},
        {"05012345678", 0, "050-1234-5678"},
        {"0120123456", 0, "0120-123456"},
        {"03-1234-5678", 0, "03-1234-5678"},  // already hyphenated
        {" 0312345678 ", 0, "03-1234-5678"},
        {"031234567", vornek::kHyphenUnknownCode, ""},    // one digit short
        {"0101234567", vornek::kHyphenUnknownCode, ""},   // no number of the plan
        {"03(1234)5678", vornek::kHyphenNotANumber, ""},
        {"", vornek::kHyphenNotANumber, ""},
    };
    for (const auto& c : cases) {
        const auto [r, out] = Call(c.tel, dic);
        EXPECT_EQ(r, c.result) << c.tel;
        EXPECT_EQ(out, c.out) << c.tel;
    }
}

// Numbers from anywhere in the country, as a user imports them (the import keeps the digits):
// every one is written in its groups, those of the sample directory's codes as the search library
// writes them.
TEST_F(VornekTest, EveryFixedLineNumberOfTheCountryIsWrittenInItsGroups) {
    const struct {
        const char* tel;
        const char* out;
    } cases[] = {
        {"0221112222", "022-111-2222"},  // Sendai, not a code of the sample
        {"0471234567", "04-7123-4567"},  // a 1-digit area code
        {"0997123456", "0997-12-3456"},
        {"0829652123", "0829-65-2123"},  // a range inside a 3-digit code
        {"0312345678", "03-1234-5678"},
        {"0428123456", "042-812-3456"},  // inside the sample's 042: as the directory has it
        {"0120123456", "0120-123456"},
    };
    for (const auto& c : cases) EXPECT_EQ(Call(c.tel, dic), std::make_pair(0, std::string(c.out))) << c.tel;
    for (const auto& n : qv::sampledata::NationalPrefixes()) {
        std::string number = n.prefix;
        while (number.size() < 10) number.push_back('1');
        EXPECT_EQ(Call(number.c_str(), dic).first, 0) << number;
    }
}

TEST_F(VornekTest, AgreesWithTheAreaCodeTable) {
    for (const auto& a : qv::sampledata::AreaCodes()) {
        std::string number = a.code;
        for (int d = 1; number.size() < static_cast<std::size_t>(a.length); ++d) number.push_back(char('0' + d % 10));
        EXPECT_EQ(Call(number.c_str(), dic).second, qv::sampledata::HyphenateNumber(number)) << number;
    }
}

TEST_F(VornekTest, RefusesMissingAndBrokenDictionaries) {
    qv::TempDir tmp;
    const std::string folder = tmp.path().string() + "/";
    EXPECT_EQ(Call("0312345678", folder).first, vornek::kHyphenNoDictionary);
    EXPECT_EQ(getHyphen(nullptr, nullptr, folder.c_str(), nullptr), vornek::kHyphenBadArgument);

    // A dictionary of the largest size the library reads, and one byte more: a comment fills it.
    const std::string line = "03 10 2 4 4\n";
    auto ofSize = [&](std::size_t size) { return line + "#" + std::string(size - line.size() - 2, 'x') + "\n"; };
    const struct {
        const char* name;
        std::string content;
        int result;
    } dictionaries[] = {
        {"largest", ofSize(64 * 1024), 0},
        {"one byte too large", ofSize(64 * 1024 + 1), vornek::kHyphenNoDictionary},
        {"good", "# comment\r\n\n03 10 2 4 4\r\n", 0},
        {"groups do not add up", "03 10 2 4 3\n", vornek::kHyphenNoDictionary},
        {"letters", "0a 10 2 4 4\n", vornek::kHyphenNoDictionary},
        {"missing field", "03 10 2 4\n", vornek::kHyphenNoDictionary},
        {"extra field", "03 10 2 4 4 1\n", vornek::kHyphenNoDictionary},
        {"group after an empty one", "03 10 6 0 4\n", vornek::kHyphenNoDictionary},
        {"too long", "03 99 2 4 93\n", vornek::kHyphenNoDictionary},
    };
    for (const auto& d : dictionaries) {
        const fs::path dir = tmp.path() / d.name;
        tmp.WriteFile(fs::path(d.name) / vornek::kDictionaryFile, d.content);
        EXPECT_EQ(Call("0312345678", dir.string() + "/").first, d.result) << d.name;
    }
}

TEST_F(VornekTest, SafeFromManyThreads) {
    const std::vector<std::pair<std::string, std::string>> numbers = {
        {"0312345678", "03-1234-5678"}, {"0422123456", "0422-12-3456"}, {"09012345678", "090-1234-5678"}};
    std::vector<std::thread> threads;
    std::vector<int> wrong(8, 0);
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i) {
                const auto& [in, expected] = numbers[(i + t) % numbers.size()];
                if (Call(in.c_str(), dic).second != expected) ++wrong[t];
            }
        });
    for (auto& th : threads) th.join();
    for (int w : wrong) EXPECT_EQ(w, 0);
}

}  // namespace
