// The list printing's column templates (LstPrint.tpl of the program folder, LPCustom.tpl of the data
// folder), loaded as the list printing window loads them. Saving the user's templates and reading
// them back gives the templates that were kept.
#include <cstdlib>

#include "fuzz/FuzzTarget.h"
#include "printdialogs/core/ListPrt.h"
#include "tests/support/TestFolders.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qv::fuzz::StartQt();
    static const qv::TItemFormats formats = qv::BuildItemFormats();
    const std::string_view bytes = qv::fuzz::Bytes(data, size);
    const fs::path exe = qv::fuzz::PutFile("exe/Common/LstPrint.tpl", bytes).parent_path().parent_path();
    const fs::path dataDir = qv::fuzz::PutFile("data/LPCustom.tpl", bytes).parent_path();
    qv::TListTemplates t;
    t.Load(exe, dataDir, {1, 16, 4}, {{4, 13, 0}}, formats);
    for (const qv::TListTemplateList* list : {&t.Shipped, &t.Custom})
        for (const qv::TListTemplate& tpl : *list) {
            qv::TColumnEditor editor;
            editor.Columns = tpl.Columns;
            (void)qv::FormatColumnLists(editor.Columns);
        }
    if (t.SaveCustomTemplates(dataDir)) {
        qv::TListTemplateList back;
        qv::ReadTemplateFile(dataDir / "LPCustom.tpl", back);
        if (back.size() != std::size_t(t.OwnCount())) std::abort();
        for (std::size_t i = 0; i < back.size(); ++i) {
            const qv::TListTemplate& own = t.Custom[std::size_t(t.ReservedCount()) + i];
            if (back[i].Name != own.Name || back[i].Columns != own.Columns) std::abort();
        }
    }
    return 0;
}

void qv::fuzz::WriteSeeds(const fs::path& folder) {
    // The user's templates as the window saves them, and the shipped file as it is built.
    StartQt();
    const fs::path dataDir = ScratchDir() / "seed-data";
    fs::create_directories(dataDir);
    TListTemplates t;
    t.Load(ScratchDir() / "seed-exe", dataDir, {1}, {}, BuildItemFormats());
    t.Custom.push_back({"\x8f\x5a\x8f\x8a\x98\x5e", {{1, 4, 0}, {16, 50, 0}, {11, 60, 0}, {4, 13, 2}}});  // 住所録
    t.Custom.push_back({"Phone list", {{0, 2, 0}, {21, 14, 1}, {4, 13, 2}, {0, 999, 0}}});
    if (t.SaveCustomTemplates(dataDir)) WriteSeed(folder, "LPCustom.tpl", FileBytes(dataDir / "LPCustom.tpl"));
    const std::string shipped = FileBytes(qv::test_folders::Program() / "Common" / "LstPrint.tpl");
    if (!shipped.empty()) WriteSeed(folder, "LstPrint.tpl", shipped);
}
