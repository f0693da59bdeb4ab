// The name-and-address search window driven through its worker over the built Zelmot17.so and
// the tiny sample directory: a search of the whole country shows its page with the match kind in
// its own panel, turns the page, and keeps its conditions in the saved-conditions file.
#include <QPushButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <memory>

#include "tests/search/NoAreas.h"
#include "tests/app/WaitFor.h"
#include "tests/dictionaries/TinyDirectory.h"
#include "search/NmAdSch.h"
#include "search/SchThred.h"
#include "platform/testing/ScriptedMessageBox.h"
#include "app/settings/Settings.h"
#include "platform/testing/TempDir.h"
#include "dictionaries/Zelmot17.h"

namespace {

using namespace qv;
using qv::testing_support::TinyDirectory;
using qv::testing_support::WaitFor;

using qv::testing_support::NoAreas;

TEST(NameAdrsSearchOverTheTinyDirectory, PagesAndSavedConditions) {
    const TinyDirectory& tiny = TinyDirectory::Get();
    ProgramGlobals& g = G();
    const ProgramGlobals before = g;
    std::string root = tiny.Data();
    root.resize(root.size() - std::string("/Quvarn215/").size());
    g.gHddInstalled = false;
    g.gSearchDrive = root;
    g.gExePath = root;
    g.gEnableVicinage = true;  // no name and the whole country

    TempDir tmp;
    ScriptedMessageBox boxes;
    {
        TNameAdrsSearch w(nullptr, std::make_unique<NoAreas>(), TSearchNameTables{}, tmp.path() / "NmAd.shc");
        w.SetWorker(std::make_unique<TSearchThread>(testing_support::ZelmotFolder()));
        w.bbtnSearch->click();
        ASSERT_TRUE(WaitFor([&] { return !w.IsSearching(); }, 60000));
        ASSERT_EQ(boxes.Count(), 0u) << boxes.TextUtf8(0);
        ASSERT_EQ(w.GetResultCount(), 20);
        EXPECT_EQ(w.lvResult->topLevelItemCount(), 20);
        EXPECT_EQ(w.StatusText(-1).toStdString(), "前方一致");
        EXPECT_EQ(w.StatusText(6).toStdString(), "検索完了");
        EXPECT_EQ(w.PageShown(), 1);
        EXPECT_STREQ(w.Job().requests[0].DataPath, tiny.Data().c_str());
        ASSERT_TRUE(w.bbtnNext->isEnabled());
        w.bbtnNext->click();
        ASSERT_TRUE(WaitFor([&] { return !w.IsSearching(); }, 60000));
        EXPECT_EQ(w.PageShown(), 2);
        EXPECT_EQ(w.lvResult->topLevelItem(0)->text(0).toStdString(), "21");
        EXPECT_TRUE(w.bbtnPrior->isEnabled());
        // The entry editor's steps through the page shown, each fetching the row's record.
        ASSERT_EQ(LoadZelmot17(testing_support::ZelmotFolder()), 0);
        TTelSearchResult rec{};
        struct Step {
            int step;
            bool ok;
            int current;
        };
        const Step steps[] = {{IEntrySource::kPrior, false, -1}, {IEntrySource::kNext, true, 0},
                              {IEntrySource::kPrior, false, 0},  {IEntrySource::kLast, true, 19},
                              {IEntrySource::kNext, false, 19},  {IEntrySource::kPrior, true, 18},
                              {IEntrySource::kFirst, true, 0}};
        for (const Step& s : steps) {
            EXPECT_EQ(w.StepResult(s.step, rec), s.ok) << s.step;
            EXPECT_EQ(w.CurrentIndex(), s.current) << s.step;
        }
        EXPECT_STRNE(rec.Tel, "");
        std::function<void(TEntryControls&)> fill;
        EXPECT_TRUE(w.ReadResult(IEntrySource::kLast, fill));
        EXPECT_TRUE(static_cast<bool>(fill));
        EXPECT_TRUE(w.IsLast());
        FreeZelmot17();
        ASSERT_EQ(w.History().Saved().size(), 1u);  // a page turn is no new search
        EXPECT_EQ(w.History().Current().MatchKind, 0);
    }
    SearchConditionHistory saved(tmp.path() / "NmAd.shc", ShcLayout::NameAddress);
    saved.Load(10);
    EXPECT_EQ(saved.Saved().size(), 1u);
    g = before;
}

}  // namespace
