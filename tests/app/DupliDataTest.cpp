/*
 * Checks how entries with the same data are found and listed. Entries become records holding one
 * or two key texts, and these are sorted by key or built into the list of duplicates, with results
 * compared by record number. Each test makes its own records, so none depends on another having
 * run.
 */
#include "app/books/DupliData.h"

#include <gtest/gtest.h>

#include "tests/app/FakeEntry.h"

namespace {

using namespace qv;
using qv::testing_support::FakeEntry;
using Rows = std::vector<std::int32_t>;

struct E {
    std::int32_t recNo;
    std::int32_t group;
    const char* tel;
    const char* corp;
};

// Records of entries in primary order for the items given.
std::vector<TDupliData> Records(const std::vector<E>& entries, int item1, int item2) {
    std::vector<TDupliData> out;
    for (const auto& e : entries) {
        // Just these two texts are filled in, so the tables below compare by telephone, by
        // company, or by both.
        FakeEntry f(e.recNo, {{EntryText::Tel, e.tel}, {EntryText::CorpKanji, e.corp}});
        f.group = e.group;
        out.push_back(MakeDupliData(f, item1, item2));
    }
    return out;
}

TEST(DupliData, KeysOfTheFourItems) {
    FakeEntry f(3, {{EntryText::Tel, "0311112222 "},
                    {EntryText::Tdfkn, "東京都"},
                    {EntryText::Adrs1, "港区 "},
                    {EntryText::Adrs2, "芝公園"},
                    {EntryText::Adrs3, "4-2-8"},
                    {EntryText::CorpKanji, "商事"},
                    {EntryText::NameKanji, "@5C71@7530"}});
    // The trailing blank stays in the key. The address key likewise joins its parts as stored,
    // keeping the blank after 港区.
    EXPECT_EQ(DupliKey(f, kDupliTel), "0311112222 ");
    EXPECT_EQ(DupliKey(f, kDupliAddress), text::Sjis("東京都港区 芝公園4-2-8"));
    EXPECT_EQ(DupliKey(f, kDupliCorp), text::Sjis("商事"));
    EXPECT_EQ(DupliKey(f, kDupliName), "@5C71@7530");
    const TDupliData one = MakeDupliData(f, kDupliTel, kDupliNone);
    EXPECT_EQ(one.RecNo, 3);
    // Without a second item Key2 has no value at all, which is not the same as an empty text.
    EXPECT_FALSE(one.Key2);
    EXPECT_EQ(MakeDupliData(f, kDupliTel, kDupliCorp).Key2, text::Sjis("商事"));
}

TEST(DupliData, SortIsStableByKeysThenGroup) {
    std::vector<TDupliData> list = {
        {1, 2, "b", std::nullopt}, {2, 1, "a", std::nullopt}, {3, 1, "b", std::nullopt},
        {4, 0, "ab", std::nullopt}, {5, 0, "B", std::nullopt}, {6, 1, "b", std::nullopt},
    };
    auto recNos = [](const std::vector<TDupliData>& l) {
        Rows r;
        for (const auto& d : l) r.push_back(d.RecNo);
        return r;
    };
    auto byKeys = list;
    SortDupliData(byKeys, 0);
    EXPECT_EQ(recNos(byKeys), (Rows{5, 2, 4, 1, 3, 6}));  // "B" < "a" < "ab" < "b"; equal keys in table order
    auto byGroup = list;
    // With a group chosen, the group breaks ties between equal keys: of the three "b" records, 3
    // and 6 (group 1) now come before 1 (group 2), and 3 stays ahead of 6 as in the table.
    SortDupliData(byGroup, 2);
    EXPECT_EQ(recNos(byGroup), (Rows{5, 2, 4, 3, 6, 1}));

    std::vector<TDupliData> pairs = {{1, 0, "x", "b"}, {2, 0, "x", ""}, {3, 0, "x", "a"}};
    SortDupliData(pairs, 0);
    EXPECT_EQ(recNos(pairs), (Rows{2, 3, 1}));
}

struct DupliCase {
    const char* name;
    std::vector<E> entries;
    // viewGroup is the entry's group plus one, and 0 takes all groups: 3 shows group 2, and 1
    // shows group 0.
    int item1, item2, viewGroup;
    std::int32_t current;
    Rows rows;
    int currentIndex;
};

TEST(DupliData, Builds) {
    // In the first case "0311" sorts before "0422" and equal keys keep table order, giving 5, 3,
    // 9, 2, 4, so record 9 is at index 2. A single space counts as a key, an empty text does not;
    // with two items, one filled key is enough.
    const std::vector<DupliCase> cases = {
        {"same number, lower RecNo first, third follows",
         {{5, 0, "0311", ""}, {2, 0, "0422", ""}, {3, 0, "0311", ""}, {9, 0, "0311", ""}, {4, 0, "0422", ""}},
         kDupliTel, kDupliNone, 0, 9, {5, 3, 9, 2, 4}, 2},
        {"a record alone is not shown; the current entry hidden",
         {{1, 0, "0311", ""}, {2, 0, "0422", ""}, {3, 0, "0311", ""}}, kDupliTel, kDupliNone, 0, 2, {1, 3}, -1},
        {"blank keys are never shown", {{1, 0, "", "a"}, {2, 0, "", "a"}, {3, 0, " ", ""}, {4, 0, " ", ""}},
         kDupliTel, kDupliNone, 0, -1, {3, 4}, -1},
        {"two items: both must agree",
         {{1, 0, "0311", "甲"}, {2, 0, "0311", "乙"}, {3, 0, "", "丙"}, {4, 0, "", "丙"}, {5, 0, "", ""},
          {6, 0, "", ""}},
         kDupliTel, kDupliCorp, 0, 4, {3, 4}, 1},
        {"keys differ in case and width", {{1, 0, "ab", ""}, {2, 0, "AB", ""}, {3, 0, "ＡＢ", ""}}, kDupliTel,
         kDupliNone, 0, -1, {}, -1},
        {"chosen group: twins in group 2 only",
         {{1, 2, "0311", ""}, {2, 3, "0311", ""}, {3, 2, "0311", ""}, {4, 2, "0422", ""}, {5, 3, "0422", ""}},
         kDupliTel, kDupliNone, 3, -1, {1, 3}, -1},
        {"chosen group 1 keeps entries without a group", {{1, 0, "0311", ""}, {2, 4, "0311", ""}, {3, 0, "0311", ""}},
         kDupliTel, kDupliNone, 1, 3, {1, 3}, 1},
    };
    for (const auto& c : cases) {
        const TDupliRows r = BuildDuplicateList(Records(c.entries, c.item1, c.item2), c.viewGroup, c.current);
        EXPECT_EQ(r.Rows, c.rows) << c.name;
        EXPECT_EQ(r.CurrentIndex, c.currentIndex) << c.name;
    }
}

TEST(DupliData, AddressSplitDifferentlyIsTheSame) {
    FakeEntry a(1, {{EntryText::Tdfkn, "東京都"}, {EntryText::Adrs1, "港区芝"}, {EntryText::Adrs2, "公園"}});
    FakeEntry b(2, {{EntryText::Tdfkn, "東京都"}, {EntryText::Adrs1, "港区"}, {EntryText::Adrs2, "芝公園"}});
    // Both addresses join to 東京都港区芝公園, so where the text was split between the fields does not
    // matter.
    const TDupliRows r =
        BuildDuplicateList({MakeDupliData(a, kDupliAddress, 0), MakeDupliData(b, kDupliAddress, 0)}, 0, -1);
    EXPECT_EQ(r.Rows, (Rows{1, 2}));
}

TEST(DupliData, ItemNames) {
    ASSERT_EQ(DupliItemNames().size(), 4u);
    EXPECT_EQ(DupliItemNames()[1], text::Sjis("住所"));
}

}  // namespace
