/*
 * Writes sample books into temporary folders and reads them back through table::Table, which needs
 * the built-in password to open them. The first test compares whole dumps to show that the seed
 * alone decides the content, then checks two refusals. The second looks up the address of each row
 * in the sample address set, and deciphers the number and memo fields to see that real content
 * lies beneath.
 */
#include "tools/samplebook/SampleBook.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <stdexcept>

#include "app/shared/AppSubText.h"
#include "app/books/DBInfo.h"
#include "app/shared/FieldCipher.h"
#include "platform/testing/TempDir.h"
#include "tools/sampledata/AddressSet.h"

namespace fs = std::filesystem;
using namespace qv;

namespace {

// Every field of every row, in RecNo order.
std::vector<std::string> Dump(const fs::path& folder) {
    table::Table t(folder / kAdrsTableName);
    t.Open(kBuiltInTablePassword);
    std::vector<std::string> out;
    for (t.First(); !t.Eof(); t.Next()) {
        std::string row;
        // The bar after each field keeps the pairs "ab", "c" and "a", "bc" from giving the same
        // row text.
        for (int f = 0; f < static_cast<int>(t.Definition().fields.size()); ++f) row += t.GetString(f) + "|";
        out.push_back(row);
    }
    return out;
}

TEST(SampleBookTest, TheSameSeedWritesTheSameBook) {
    TempDir dir;
    samplebook::SampleBookOptions options;
    options.count = 300;
    options.seed = 5;
    samplebook::WriteSampleBook(dir.path() / "a", options);
    samplebook::WriteSampleBook(dir.path() / "b", options);
    options.seed = 6;
    samplebook::WriteSampleBook(dir.path() / "c", options);
    const auto a = Dump(dir.path() / "a");
    EXPECT_EQ(a.size(), 300u);
    EXPECT_EQ(a, Dump(dir.path() / "b"));
    EXPECT_NE(a, Dump(dir.path() / "c"));
    // The same options have just written "c", so it is the book already in "a" that causes the
    // refusal.
    EXPECT_THROW(samplebook::WriteSampleBook(dir.path() / "a", options), table::TableError);
    // One above the limit, into a fresh folder, so the count is the only thing left to object to.
    options.count = kMaxAdrsRecords + 1;
    EXPECT_THROW(samplebook::WriteSampleBook(dir.path() / "d", options), std::invalid_argument);
}

TEST(SampleBookTest, EntriesAgreeWithTheSamplePlacesAndCarryEncipheredFields) {
    TempDir dir;
    samplebook::SampleBookOptions options;
    options.count = 500;
    samplebook::WriteSampleBook(dir.path(), options);

    std::map<std::string, std::string> postalCodes;  // address code -> postal code
    for (const auto& pref : sampledata::AddressSet())
        for (const auto& city : pref.cities)
            for (const auto& town : city.towns) postalCodes[sampledata::AddressCode(pref, city, town)] = town.postalCode;

    table::Table t(dir.path() / kAdrsTableName);
    t.Open(kBuiltInTablePassword);
    int people = 0, numbers = 0, memos = 0;
    std::set<int> groups;
    for (t.First(); !t.Eof(); t.Next()) {
        const std::string code = t.GetString("JisCode") + t.GetString("KajoCode");
        // ASSERT rather than EXPECT, because postalCodes[code] below would insert an empty postal
        // code for an unknown address.
        ASSERT_TRUE(postalCodes.count(code)) << code;
        EXPECT_EQ(t.GetString("Pos"), postalCodes[code]);
        EXPECT_NE(t.GetInteger("Latitude"), 0);
        groups.insert(t.GetInteger("Group"));
        // Adds 1 for true; the same flag selects kIndividualNumber below, so true means a person.
        people += t.GetBoolean("PrivCorp");
        const std::string myNumber = t.GetString("MyNumber");
        if (!myNumber.empty()) {
            ++numbers;
            const std::string plain = DecryptStr(myNumber, ProtectKey());
            const int kind = t.GetBoolean("PrivCorp") ? kIndividualNumber : kCorporateNumber;
            EXPECT_EQ(CheckMyNumberDigit(plain, kind), kNumberValid) << plain;
        }
        if (!t.GetString("ProtectMemo1").empty()) {
            ++memos;
            EXPECT_FALSE(DecryptStr(t.GetString("ProtectMemo1"), ProtectKey()).empty());
        }
    }
    // The number and memo checks run only on filled fields; these lower bounds keep the loop from
    // passing with hardly anything checked.
    EXPECT_GT(people, 100);
    EXPECT_GT(numbers, 10);
    EXPECT_GT(memos, 10);
    EXPECT_GT(groups.size(), 5u);

    // The secondary indexes were built after the fill.
    t.SetIndexName("CorpKana");
    EXPECT_EQ(t.RecordCount(), 500);
}

}  // namespace
