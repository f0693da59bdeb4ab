// The news dialog: what it shows for each state of the cache and of the service, what it caches,
// its messages, and the update offer at start.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QWidget>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "platform/testing/FailingFileOpen.h"
#include "platform/testing/FakeProcessLauncher.h"
#include "platform/testing/FileBytes.h"
#include "app/news/Info.h"
#include "app/listwindow/ListWindowForms.h"
#include "platform/MessageBoxService.h"
#include "platform/testing/ScriptedMessageBox.h"
#include "app/settings/Settings.h"
#include "platform/text/SjisLiteral.h"
#include "tests/app/UpdateFixture.h"

namespace qv::update_test {
namespace {

using text::Sjis;

// Lines end in a bare \n here because QPlainTextEdit::toPlainText returns them that way.
const QString kWelcomeShown = QString::fromUtf8(
    "Tovana2017 Ver.21.5 Omnar をお買い上げいただきましてありがとうございます。\n\n"
    "本製品は通常、検索に製品ディスクを使用しますので、挿入したままお使いください。\n\n"
    "詳しい使い方は、画面上部のメニューから\n"
    "　　［ヘルプ］－［Tovana2017 Ver.21.5 Omnar 操作ガイド］\n"
    "をクリックするか、キーボードの ［Ｆ１］キーを押してください。");

// Adds a news cache to the update fixture. The cache file starts with a ten-character date and a
// line break, followed by the news in Shift-JIS. The path is worked out from gUserPath on each
// call.
class NewsDialog : public UpdateFixture {
protected:
    fs::path CacheFile() const { return fs::path(G().gUserPath) / "info" / "info.dat"; }
    void WriteCache(const std::string& bytes) const {
        fs::create_directories(CacheFile().parent_path());
        std::ofstream(CacheFile(), std::ios::binary) << bytes;
    }
    // An empty date leaves out the info element altogether, which stands for a service without
    // news. The count of 0 means the manifest offers no files to update.
    static std::string NewsManifest(const std::string& date) {
        return ManifestXml((date.empty() ? "" : "<info><date>" + date + "</date></info>") + "<count>0</count>");
    }
};

// News is fetched only when the manifest has a date that differs from the cached one. A successful
// fetch replaces the cache, converted from UTF-8 to Shift-JIS without byte order mark or trailing
// line breaks. A failed fetch keeps the old text on screen and on disk. When there is no text to
// show, the welcome text appears instead.
TEST_F(NewsDialog, TheCacheDecidesWhatIsShownAndWhatIsFetched) {
    const std::string welcome = InfoWelcomeText();
    struct Case {
        const char* what;
        std::optional<std::string> cache;  // bytes of info.dat; none: no file
        bool unreadable;
        std::string infoDate;  // the manifest's news date
        TestUpdateService::Answer news;
        const char* shown;  // UTF-8 lines; nullptr: the welcome text
        bool fetched;
        std::optional<std::string> cacheAfter;  // none: no file
    };
    // A readable cache is written back even without a fetch: the one with a date only gains its
    // line break, and the one with a zero byte loses everything from that byte on. The 9-byte
    // cache is too short to contain a date and stays as it is.
    const Case cases[] = {
        {"no cache, no news date", std::nullopt, false, "", {200, "news"}, nullptr, false, std::nullopt},
        {"same date as the cache", "2026/12/01\r\ncached\r\nnews", false, "2026/12/01", {200, "new"}, "cached\nnews", false,
         "2026/12/01\r\ncached\r\nnews"},
        {"later date", "2026/12/01\r\nold", false, "2026/12/05", {200, "新しい\r\nお知らせ\r\n"}, "新しい\nお知らせ", true,
         "2026/12/05\r\n" + Sjis("新しい\r\nお知らせ")},
        {"later date, first news", std::nullopt, false, "2026/12/05", {200, "\xEF\xBB\xBFhello"}, "hello", true,
         "2026/12/05\r\nhello"},
        {"news are plain text", std::nullopt, false, "2026/12/05", {200, "<b>太字</b>"}, "<b>太字</b>", true,
         "2026/12/05\r\n<b>" + Sjis("太字") + "</b>"},
        {"later date, empty news", "2026/12/01\r\nold", false, "2026/12/05", {200, ""}, nullptr, true, "2026/12/05\r\n"},
        {"later date, news fail", "2026/12/01\r\nold", false, "2026/12/05", {404, "<html>Not Found</html>"}, "old", true,
         "2026/12/01\r\nold"},
        {"cache of 9 bytes", "2026/12/0", false, "", {200, "news"}, nullptr, false, "2026/12/0"},
        {"cache with a date only", "2026/12/01", false, "2026/12/01", {200, "news"}, nullptr, false, "2026/12/01\r\n"},
        {"cache cut at a zero byte", std::string("2026/12/01\r\nab\0cd", 18), false, "", {200, "x"}, "ab", false,
         "2026/12/01\r\nab"},
        {"unreadable cache", "2026/12/01\r\nold", true, "2026/12/05", {200, "news"}, "news", true, "2026/12/01\r\nold"},
    };
    for (const Case& c : cases) {
        // The folder goes before each case, so no cache is left over from the case before.
        fs::remove_all(fs::path(G().gUserPath) / "info");
        if (c.cache) WriteCache(*c.cache);
        service.Set(kManifestPath, NewsManifest(c.infoDate));
        service.Set(kNewsPath, c.news);
        // The request log grows over all cases, so only entries from this position on belong to
        // the current one.
        const std::size_t asked = service.Requests().size();
        {
            // The fault is confined to this block. It has to be gone before the cache is read
            // again below, where the unreadable file must turn out to be unchanged.
            std::optional<FailingFileOpen> fault;
            if (c.unreadable) fault.emplace(std::initializer_list<fs::path>{CacheFile()});
            TInfoDialog dialog;
            ASSERT_TRUE(dialog.Connect(true)) << c.what;
            // Connect comes first because it obtains the manifest whose date decides about the
            // fetch.
            dialog.ShowNews(false);
            const QString expected = c.shown ? QString::fromUtf8(c.shown) : kWelcomeShown;
            EXPECT_EQ(dialog.mmoInfo->toPlainText(), expected) << c.what;
            bool fetched = false;
            for (std::size_t i = asked; i < service.Requests().size(); ++i) fetched = fetched || service.Requests()[i].path == kNewsPath;
            EXPECT_EQ(fetched, c.fetched) << c.what;
        }
        if (c.cacheAfter) EXPECT_EQ(ReadFileBytes(CacheFile()), *c.cacheAfter) << c.what;
        else EXPECT_FALSE(fs::exists(CacheFile())) << c.what;
    }
}

TEST_F(NewsDialog, TheFirstStartShowsTheWelcomeTextAndTheSwitchesFollowTheSettings) {
    G().gInfoCheck = false;
    G().gUpdateCheck = true;
    WriteCache("2026/12/01\r\ncached");
    TInfoDialog dialog;
    // With true, the welcome text is shown although the cache contains news. No Connect is needed
    // for it.
    dialog.ShowNews(true);
    EXPECT_EQ(dialog.mmoInfo->toPlainText(), kWelcomeShown);
    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("お知らせ"));
    EXPECT_FALSE(dialog.GetInfoCheck());
    EXPECT_TRUE(dialog.GetUpdateCheck());
    // Once the boxes exist, the getters follow them and no longer the settings the dialog started
    // with.
    dialog.chkInfo->setChecked(true);
    dialog.chkUpdate->setChecked(false);
    EXPECT_TRUE(dialog.GetInfoCheck());
    EXPECT_FALSE(dialog.GetUpdateCheck());
    EXPECT_TRUE(dialog.mmoInfo->isReadOnly());
}

// The dialog copies both switches when it is constructed and creates its controls later, on show
// or ShowNews. Until then the getters answer from the copies, so a dialog used only to connect can
// still be asked.
TEST_F(NewsDialog, TheControlsAreMadeWhenFirstNeededWithTheSettingsOfTheStart) {
    G().gInfoCheck = false;
    G().gUpdateCheck = true;
    TInfoDialog dialog;
    // Both settings are flipped after construction, so a dialog that read them late would return
    // the opposite values.
    G().gInfoCheck = true;  // the settings move on; the dialog's switches do not
    G().gUpdateCheck = false;
    EXPECT_EQ(dialog.mmoInfo, nullptr);  // a dialog that only connects makes none
    EXPECT_FALSE(dialog.GetInfoCheck());
    EXPECT_TRUE(dialog.GetUpdateCheck());
    dialog.show();
    ASSERT_NE(dialog.mmoInfo, nullptr);
    ASSERT_NE(dialog.chkInfo, nullptr);
    EXPECT_TRUE(dialog.mmoInfo->isVisible());
    EXPECT_FALSE(dialog.chkInfo->isChecked());
    EXPECT_TRUE(dialog.chkUpdate->isChecked());
    dialog.hide();
}

// Connect returns false for both kinds of failure, with or without a message. The silent flag only
// suppresses the box, so the start of the program isn't interrupted.
TEST_F(NewsDialog, ConnectTellsItsFailureOnlyWhenAsked) {
    const std::string hints =
        "\r\n\r\n次の内容を確認をしてみてください  \r\n・インターネットに接続できる状態か  \r\n"
        "・セキュリティソフトなどで接続の制限をかけていないか  ";
    struct Case {
        const char* what;
        bool reachable;
        bool silent;
        const char* text;  // nullptr: no box
        unsigned flags;
    };
    // This string must outlive the table, which keeps only a pointer into it. It already includes
    // the blank line that begins the hints.
    const std::string refused = "お知らせ情報の取得がおこなえません  \r\n\r\n接続できませんでした  (404)  " + hints;
    const Case cases[] = {
        {"no internet, from the menu", false, false, "インターネットに接続できない環境です  ", MB_ICONWARNING},
        {"no internet, at start", false, true, nullptr, 0},
        {"service fails, from the menu", true, false, refused.c_str(), MB_ICONINFORMATION},
        {"service fails, at start", true, true, nullptr, 0},
    };
    // The manifest answers 404 in every case. With no internet connection, the warning about the
    // connection appears instead of the one with the status code.
    service.Set(kManifestPath, {404, "<html>Not Found</html>"});
    for (const Case& c : cases) {
        reachable = c.reachable;
        ScriptedMessageBox boxes;
        if (c.text) boxes.QueueAnswer(IDOK);
        TInfoDialog dialog;
        EXPECT_FALSE(dialog.Connect(c.silent)) << c.what;
        ASSERT_EQ(boxes.Count(), c.text ? 1u : 0u) << c.what;
        if (!c.text) continue;
        EXPECT_TRUE(boxes.TextIs(0, c.text)) << c.what;
        EXPECT_TRUE(boxes.FlagsAre(0, c.flags)) << c.what;
        EXPECT_TRUE(boxes.CaptionIs(0, "Tovana2017 Ver.21.5 Omnar")) << c.what;
        // The box belongs to the dialog itself, unlike the update question, which belongs to the
        // list window.
        EXPECT_EQ(boxes.Requests()[0].owner, &dialog) << c.what;
    }
}

// Accepting the update launches one process whether or not a restart is needed, but CloseForUpdate
// becomes true only when the manifest asks for a restart and the user says yes. Declining launches
// nothing, and a manifest without newer files doesn't even ask.
TEST_F(NewsDialog, TheUpdateOfferAtStartEndsTheProgramOnlyForARestart) {
    QWidget listWindow;
    struct Case {
        const char* what;
        std::string manifest;
        int answer;  // 0: no question expected
        bool closeForUpdate;
    };
    const Case cases[] = {
        {"nothing newer", ManifestXml("<count>0</count>"), 0, false},
        {"restart accepted",
         ManifestXml("<count>1</count><dlpath>/dl/</dlpath>" + FileXml("a.dat", 2, "<restart>1</restart>")), IDYES, true},
        {"restart declined",
         ManifestXml("<count>1</count><dlpath>/dl/</dlpath>" + FileXml("a.dat", 2, "<restart>1</restart>")), IDNO, false},
        {"no restart needed", ManifestXml("<count>1</count><dlpath>/dl/</dlpath>" + FileXml("a.dat", 2)), IDYES, false},
    };
    service.Set("/dl/a.dat/", "ok");
    for (const Case& c : cases) {
        service.Set(kManifestPath, c.manifest);
        // The launcher and the boxes are new for each case, so their counts start at zero.
        FakeProcessLauncher launcher;
        ScriptedMessageBox boxes;
        if (c.answer) boxes.QueueAnswer(c.answer);
        TInfoDialog dialog(&listWindow);
        ASSERT_TRUE(dialog.Connect(true)) << c.what;
        dialog.ApplyUpdate();
        EXPECT_EQ(dialog.CloseForUpdate(), c.closeForUpdate) << c.what;
        ASSERT_EQ(boxes.Count(), c.answer ? 1u : 0u) << c.what;
        if (c.answer) { EXPECT_EQ(boxes.Requests()[0].owner, &listWindow) << c.what; }
        EXPECT_EQ(launcher.Runs().size(), c.answer == IDYES ? 1u : 0u) << c.what;
        // However the offer ends, the list window must be usable again afterwards.
        EXPECT_TRUE(listWindow.isEnabled()) << c.what;
    }
}

TEST_F(NewsDialog, TheProgramsFactoryMakesTheDialog) {
    QWidget listWindow;
    TFormFactory& factory = ProgramFormFactory();
    ASSERT_TRUE(factory.Has(FormKind::InfoDialog));
    // The dialog is declared after its parent and is therefore destroyed first. A QWidget removes
    // itself from its parent on destruction, so the list window doesn't delete it a second time.
    std::unique_ptr<QWidget> made(factory.Create(FormKind::InfoDialog, &listWindow));
    // The factory returns a plain QWidget, and the cast gives null if the widget made doesn't
    // implement the dialog interface.
    EXPECT_NE(dynamic_cast<IInfoDialog*>(made.get()), nullptr);
    EXPECT_EQ(made->parentWidget(), &listWindow);
}

}  // namespace
}  // namespace qv::update_test
