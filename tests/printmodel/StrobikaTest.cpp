// The customer-barcode library: the address number by the published rules and their worked
// examples, the town found through the postal data, the bars against libzint's Japanese postal
// symbology, and the library itself writing a bitmap that reads back.
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "tests/printmodel/BarcodeReading.h"
#include "platform/text/Cp932Wide.h"
#include "outside/Strobika/CustomerBarcode.h"
#include "outside/dictdata/DicData.h"
#include "tests/dictionaries/DicFixture.h"
#include "printmodel/ImageUtils.h"
#include "platform/LibraryLoader.h"
#include "platform/text/SjisLiteral.h"
#include "outside/Strobika/StrobikaApi.h"
#include "platform/testing/TempDir.h"

#ifdef QV_HAVE_ZINT
#include <zint.h>
#endif

namespace {

using namespace qv;
using qv::text::Sjis;

std::u16string W(const char* utf8) { return cp932::ToWide(Sjis(utf8)); }

TEST(StrobikaAddressNumber, PublishedExamples) {
    // The part after the town, and the address number the rules give.
    const std::pair<const char*, const char*> cases[] = {
        {"3丁目30-8 郵便ビル403号", "3-30-8-403"},
        {" 南田茂木 添60-1", "60-1"},
        {"5-6-3 ABCビル10F", "5-6-3-10"},
        {"4丁目 郵便センター6号館", "4-6"},
        {"下條南割 韮崎400", "400"},
        {"東3丁目-20-5 郵便・A&bコーポB604号", "3-20-5B604"},
        {"十一丁目六番地一号 郵便タワー601", "11-6-1-601"},
        {"第二十一地割大淵川", "21"},
        {"四丁六番十九号", "4-6-19"},
        {"南七線西28", "7-28"},
        {"6丁目7-14 ABCビル2F", "6-7-14-2"},
        {"綾部6-7 LプラザB106", "6-7LB106"},
        {"１丁目９－１", "1-9-1"},                // full-width, as the program hands addresses over
        {"二〇番地ー三号", "20-3"},                 // digit by digit, a long-vowel mark for the hyphen
        {"五郎ビル百号", "100"},                  // a numeral not before its word stays a name
        {"", ""},
    };
    for (auto [rest, number] : cases) EXPECT_EQ(strobika::AddressNumber(W(rest)), number) << rest;
}

TEST(StrobikaAddressNumber, TownFoundThroughThePostalData) {
    const auto& fixture = qv::testing::Dictionaries();
    const auto data = dicapi::LoadDicData(fixture.dic.c_str(), "Mebrix.dat", "Mebrix");
    ASSERT_TRUE(data);
    struct Case {
        const char *postal, *address, *rest;
    };
    const Case cases[] = {
        {"1000005", "東京都千代田区丸の内１丁目９－１", "1丁目9-1"},
        {"1000005", "丸の内二丁目", "二丁目"},              // no city written
        {"1008111", "東京都千代田区千代田１－１", "1-1"},   // a large office: the town it lies in
        {"1000000", "東京都千代田区一番町３", "一番町3"},   // the rest of the city: after the city
        {"5300057", "大阪府大阪市北区曽根崎２", "2"},       // not 曽根崎新地 of another code
        {"9999999", "東京都千代田区丸の内１", "東京都千代田区丸の内1"},
    };
    for (const Case& c : cases) EXPECT_EQ(strobika::AfterTown(data.get(), c.postal, W(c.address)), W(c.rest)) << c.address;
    EXPECT_EQ(strobika::AfterTown(nullptr, "1000005", W("丸の内１")), W("丸の内1"));
    EXPECT_EQ(strobika::PostalDigits(Sjis("〒１００－０００５")), "1000005");
    EXPECT_EQ(strobika::PostalDigits("100-000"), "");
    EXPECT_EQ(strobika::PostalDigits("100-00051"), "");
}

TEST(StrobikaBars, CodeCharactersCheckAndPadding) {
    EXPECT_EQ(strobika::CodeCharacters("1000005", "1-9-1"), "10000051-9-1dddddddd");
    EXPECT_EQ(strobika::CodeCharacters("6230011", "6-7LB106"), "62300116-7b1a1106ddd");
    // Cut to 20; a letter whose digit would be the 21st leaves its control code alone.
    EXPECT_EQ(strobika::CodeCharacters("1234567", "123456789012Z"), "1234567123456789012c");
    EXPECT_EQ(strobika::CodeCharacters("1234567", "12345678901234"), "12345671234567890123");
    // The published example 263-0023 "3-30-8-403": the check character is 9 (sum 2 x 19 - 9 ... ).
    const std::string codes = strobika::CodeCharacters("2630023", "3-30-8-403");
    int sum = 0;
    for (char c : codes + strobika::CheckCharacter(codes)) sum += c >= '0' && c <= '9' ? c - '0' : c == '-' ? 10 : 11 + c - 'a';
    EXPECT_EQ(sum % 19, 0);
    EXPECT_EQ(strobika::BarKinds("2630023", "3-30-8-403").size(), 67u);
}

#ifdef QV_HAVE_ZINT
// libzint's bars of data: row 0 the upper half, row 1 the timing part, row 2 the lower half.
std::string ZintBars(const std::string& data) {
    zint_symbol* symbol = ZBarcode_Create();
    symbol->symbology = BARCODE_JAPANPOST;
    const int error = ZBarcode_Encode(symbol, reinterpret_cast<const unsigned char*>(data.data()), int(data.size()));
    std::string kinds;
    auto set = [&](int row, int col) { return (symbol->encoded_data[row][col >> 3] >> (col & 7)) & 1; };
    if (error < 5)
        for (int col = 0; col < symbol->width; col += 2) {
            const bool up = set(0, col), down = set(2, col);
            kinds += up && down ? '1' : up ? '2' : down ? '3' : '4';
        }
    ZBarcode_Delete(symbol);
    return kinds;
}
#endif

TEST(StrobikaBars, EqualLibzintsJapanesePostalSymbology) {
#ifndef QV_HAVE_ZINT
    FAIL() << "libzint is missing: install the Debian package libzint-dev";
#else
    const std::pair<const char*, const char*> cases[] = {
        {"2630023", "3-30-8-403"}, {"0140113", "60-1"},   {"1100016", "5-6-3-10"}, {"6230011", "6-7LB106"},
        {"2730102", "3-20-5B604"}, {"1980036", "11-6-1-601"}, {"0270203", "21"},     {"1000005", ""},
        {"1234567", "ABCDE"},      {"9876543", "U-Z9"},     {"1234567", "1234567890123"},
    };
    for (auto [postal, number] : cases) {
        const std::string ours = strobika::BarKinds(postal, number);
        EXPECT_EQ(ours, ZintBars(std::string(postal) + number)) << postal << number;
        EXPECT_EQ(qv::testing::DecodeBarKinds(ours), std::string(postal) + number);
    }
#endif
}

TEST(StrobikaBars, BitmapSizesAt600Dpi) {
    const std::string kinds = strobika::BarKinds("1000005", "1-9-1");
    // 10 points: bars and spaces of 0.6 mm = 14 pixels, a third of the height 1.2 mm = 28.
    const Dib across = strobika::BarBitmap(kinds, 10, false);
    EXPECT_EQ(across.bitsPerPixel, 1);
    EXPECT_EQ(across.width, 133 * 14);
    EXPECT_EQ(across.height, 84);
    EXPECT_EQ(across.xPelsPerMeter, 23622);
    EXPECT_EQ(qv::testing::ReadBarKinds(ToQImage(across), QRect(0, 0, across.width, across.height)), kinds);
    const Dib down = strobika::BarBitmap(kinds, 8, true);
    EXPECT_EQ(down.width, 3 * 23);
    EXPECT_EQ(down.height, 133 * 11);
    EXPECT_EQ(qv::testing::ReadBarKinds(ToQImage(down), QRect(0, 0, down.width, down.height), true), kinds);
}

TEST(StrobikaLibrary, WritesTheBarcodeOfTheAddress) {
    const auto& fixture = qv::testing::Dictionaries();
    auto library = LibraryLoader::Current().Load(std::filesystem::path(fixture.bin) / kStrobikaLibraryFile);
    ASSERT_TRUE(library);
    auto create = library->Function<CreateAdrsBarFn>("CreateAdrsBar");
    ASSERT_TRUE(create);
    TempDir dir;
    const std::string file = (dir.path() / "bar.bmp").string();
    char work[kStrobikaWorkSize] = {};
    for (int vertical : {0, 1}) {
        ASSERT_EQ(create("100-0005", Sjis("東京都千代田区丸の内１丁目９－１　丸の内ビル３Ｆ").c_str(), vertical, work,
                         fixture.bin.c_str(), fixture.dic.c_str(), file.c_str()),
                  kStrobikaOk);
        std::ifstream in(file, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const auto dib = ReadBmp(bytes);
        ASSERT_TRUE(dib);
        EXPECT_EQ(BmpDpi(bytes), 600);
        const QImage image = ToQImage(*dib);
        EXPECT_EQ(qv::testing::DecodeBarKinds(qv::testing::ReadBarKinds(image, image.rect(), vertical == 1)), "10000051-9-1-3")
            << vertical;
    }
    EXPECT_EQ(create("10000", "", 0, work, "", fixture.dic.c_str(), file.c_str()), kStrobikaBadPostalCode);
    EXPECT_EQ(create("1000005", "", 0, work, "", fixture.dic.c_str(), (dir.path() / "no" / "x.bmp").string().c_str()),
              kStrobikaWriteFailed);
}

}  // namespace
