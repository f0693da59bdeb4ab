// The dialog as the entry editor reaches it: through the maker the program installs at start, in a
// program folder of its own (the built libraries beside the fixture's dictionaries in Dic/).
#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <filesystem>

#include <gtest/gtest.h>

#include "tests/dictionaries/DicFixture.h"
#include "entry/EntryFills.h"
#include "app/settings/Settings.h"
#include "platform/text/SjisLiteral.h"
#include "platform/testing/TempDir.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using text::Sjis;

// Runs the whole path of a postal search: maker, StartSearch, modal dialog, decision button and
// fill result. The expected codes are those of the fixture's town 千代田.
TEST(DicSearchMaker, PostalCodeAsTheEntryEditorAsksIt) {
    TempDir exe;
    // Links instead of copies give the folder the layout of an installed program, with the
    // libraries beside Dic/.
    for (const auto& e : fs::directory_iterator(testing::Dictionaries().bin))
        if (e.path().extension() == ".so") fs::create_symlink(e.path(), exe.path() / e.path().filename());
    fs::create_directory_symlink(testing::Dictionaries().folder, exe.path() / "Dic");
    // The paths are global to the test program. They are set before the maker is called and put
    // back at the end, so that later tests find the old ones.
    const std::string savedExe = G().gExePath, savedUser = G().gUserPath;
    G().gExePath = exe.path().string() + "/";
    G().gUserPath = exe.path().string() + "/";

    ASSERT_TRUE(ProgramDicSearchMaker()) << "the program hands the editor its dialog";
    QWidget editor;
    editor.resize(800, 600);
    std::unique_ptr<IDicSearchDialog> dialog = ProgramDicSearchMaker()(&editor);
    ASSERT_NE(dialog, nullptr);
    dialog->SetListHelpContext(34);
    dialog->SetOptions(15, 1, true);
    EXPECT_EQ(dialog->StartSearch(1, "1000001"), 0);
    // ExecModal blocks, so the click has to be queued beforehand; the timer fires inside the
    // dialog's own event loop, when the dialog is the active modal widget.
    QTimer::singleShot(0, [] {
        QWidget* shown = QApplication::activeModalWidget();
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->windowTitle(), QString::fromUtf8("検索"));
        shown->findChild<QPushButton*>("btnDecision")->click();
    });
    EXPECT_TRUE(dialog->ExecModal());
    EXPECT_EQ(dialog->ResultKind(), IDicSearchDialog::kPostalCode);
    TDicFillResult r;
    dialog->GetResult(r);
    EXPECT_EQ(r.Tdfkn + r.Adrs1 + r.Adrs2, Sjis("東京都千代田区千代田"));
    EXPECT_EQ(r.AdrsKana, Sjis("ﾄｳｷﾖｳﾄﾁﾖﾀﾞｸﾁﾖﾀﾞ"));
    EXPECT_EQ(r.Pos, "100-0001");
    EXPECT_EQ(r.JisCode, "13101");
    EXPECT_EQ(r.KajoCode, "002000");
    // Destroys the dialog while the global paths still point to the folder it was opened with.
    dialog.reset();
    G().gExePath = savedExe;
    G().gUserPath = savedUser;
}

}  // namespace
}  // namespace qv
