// The saved search conditions of the two directory search windows (Ctgry.shc, NmAd.shc), loaded as
// the windows load them, chosen from the drop-down, and saved again.
#include "fuzz/FuzzTarget.h"
#include "search/conditions/SearchCond.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qv::fuzz::StartQt();
    const std::string_view bytes = qv::fuzz::Bytes(data, size);
    for (const qv::ShcLayout layout : {qv::ShcLayout::Category, qv::ShcLayout::NameAddress}) {
        // The input is put down afresh for each layout, so the second round starts from the raw
        // bytes whatever the first did to the file.
        qv::SearchConditionHistory history(qv::fuzz::PutFile("conditions.shc", bytes), layout);
        history.Load(30);
        (void)history.Names();
        // The size is read again on every turn, so the index stays in range even if a choice
        // changes the list. An empty history skips the loop.
        for (std::size_t i = 0; i < history.Saved().size(); ++i) (void)history.Choose(static_cast<int>(i));
        history.AddCurrent(history.Current(), 30);
        // Loads into a history that already holds entries, which the first Load cannot exercise.
        history.Load(30);
    }
    return 0;
}

void qv::fuzz::WriteSeeds(const fs::path& folder) {
    TSearchConditionEntry a;
    a.Name = "\x8a\x94\x8e\xae\x89\xef\x8e\xd0";  // 株式会社
    a.TelKindMask = 15;
    a.PubFrom = "200001";
    a.PubTo = "202312";
    a.PageSize = 50;
    a.MainCode = 13;
    a.SubCode = 13001;
    a.SetArea(2, {"13101", "13102"}, 5);
    // Sets no name, dates or codes, so the seeds also hold a sparse entry beside the full one.
    TSearchConditionEntry b;
    b.MatchKind = 3;
    b.SetArea(1, {"27"}, 2);
    for (const ShcLayout layout : {ShcLayout::Category, ShcLayout::NameAddress}) {
        const std::string name = layout == ShcLayout::Category ? "Ctgry.shc" : "NmAd.shc";
        WriteSeed(folder, name, WriteShc({&a, &b}, layout));
        WriteSeed(folder, "one-" + name, WriteShc({&b}, layout));
    }
}
