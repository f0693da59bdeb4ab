// What the manual says a command does to the user's data, against what the command does: the
// claim the page makes is chosen by what the program is seen to do, so that a page that promises
// to keep what the program clears (or the other way round) fails.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/books/DBInfo.h"
#include "entry/BatchChg.h"
#include "platform/table/Table.h"
#include "platform/testing/TempDir.h"
#include "platform/text/SjisLiteral.h"
#include "tools/manual/ManualText.h"

namespace qv::manual {
namespace {

namespace fs = std::filesystem;
using text::Sjis;

std::string EntryText(int context, const std::string& section, const std::string& entry) {
    const char* root = std::getenv("QV_SOURCE_DIR");
    if (!root) return {};
    const ManualText text = ReadManualText(ManualTextFile(fs::path(root) / "tools/manual/text", context));
    std::string all;
    for (const ManualEntry& e : text.Section(section).entries)
        if (e.name == entry)
            for (const std::string& l : e.lines) all += l;
    return all;
}

// 一括編集's 市町村コードを取得: a row without an address, and a row whose address the dictionary
// does not know.
TEST(ManualClaims, TheBatchChangeOfCodesIsDescribedAsItHappens) {
    ASSERT_NE(std::getenv("QV_SOURCE_DIR"), nullptr) << "run through ctest, which names the source folder";
    TempDir tmp;
    const fs::path file = tmp.path() / kAdrsTableName;
    table::Table::Create(file, AdrsTableDef(), kBuiltInTablePassword);
    table::Table t;
    t.SetFileName(file);
    t.Open(kBuiltInTablePassword);
    std::vector<std::int32_t> recNos;
    for (const char* address : {"", "知らない町"}) {
        t.Append();
        t.SetString("Adrs1", Sjis(address));
        t.SetString("JisCode", "13101");
        t.Post();
        recNos.push_back(t.GetInteger("RecNo"));
    }
    TBatchSelection selection;
    selection.GetSelectedIndex = [] { return 0; };
    selection.GetLastSelectedIndex = [] { return 1; };
    selection.IsSelected = [](int) { return true; };
    selection.GetRecNo = [&](int i) { return recNos[std::size_t(i)]; };
    selection.CurrentIndex = [] { return -1; };
    TBatchValues values;
    values.Flags[kBatchCodes] = true;
    const TBatchOutcome out = RunBatchChange(
        t, selection, values, [](const std::string&, std::string&, std::string&) { return 1; }, [] { return 46000.0; });
    ASSERT_EQ(out.status, TBatchOutcome::Done) << out.message;
    auto codeOf = [&](std::int32_t recNo) {
        for (t.First(); !t.Eof(); t.Next())
            if (t.GetInteger("RecNo") == recNo) return t.GetString("JisCode");
        return std::string("?");
    };
    const std::string withoutAddress = codeOf(recNos[0]), unknownAddress = codeOf(recNos[1]);
    t.Close();

    const std::string page = EntryText(65, "項目", "市町村コードを取得（メイン）");
    ASSERT_FALSE(page.empty()) << "065.md has no entry 市町村コードを取得（メイン）";
    const std::string noAddress = withoutAddress.empty() ? "住所欄がすべて空のデータでは、市町村コードが消えて空になります"
                                                         : "住所欄が空のデータは変わりません";
    EXPECT_NE(page.find(noAddress), std::string::npos) << "a row without an address keeps the code \"" << withoutAddress
                                                       << "\"; the page says: " << page;
    const std::string unknown = unknownAddress == "13101" ? "市町村コードは、そのまま残ります" : "見つからないデータの市町村コードは空になります";
    EXPECT_NE(page.find(unknown), std::string::npos) << "a row of an unknown address has the code \"" << unknownAddress
                                                     << "\"; the page says: " << page;
}

}  // namespace
}  // namespace qv::manual
