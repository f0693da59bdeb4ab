// The entry editor's links: the addresses given to the browser and the mail program, the map
// request with the editor's rules, and the position taken back from a map into the entry's row.
#include <QCoreApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QPushButton>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "entry/DtInqiry.h"
#include "entry/EntryLinks.h"
#include "tests/entry/EntryWindowFixture.h"
#include "app/settings/MapSoftNames.h"
#include "tests/entry/FakeAddressReader.h"
#include "platform/testing/FakeProcessLauncher.h"
#include "tests/app/ListWindowFixture.h"
#include "platform/MessageBoxService.h"
#include "platform/QtText.h"
#include "platform/testing/ScriptedMessageBox.h"
#include "app/settings/Settings.h"
#include "entry/WebSch.h"
#include "entry/QRMap.h"
#include "platform/IniFile.h"

namespace qv {
namespace {

using namespace list_window_testing;

TEST(EntryLinkAddresses, HomePageAndMail) {
    struct Case {
        const char* typed;
        const char* page;
        const char* mail;
    };
    const Case cases[] = {
        {"www.example.jp", "http://www.example.jp", "mailto:www.example.jp"},
        {"  https://example.jp/a  ", "https://example.jp/a", "mailto:https://example.jp/a"},
        {"http://example.jp", "http://example.jp", "mailto:http://example.jp"},
        {"a@b", "http://a@b", "mailto:a@b"},
        {"mailto:a@b", "http://mailto:a@b", "mailto:a@b"},
        {"   ", "", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HomePageUrl(Q(c.typed)).toStdString(), c.page) << c.typed;
        EXPECT_EQ(MailUrl(Q(c.typed)).toStdString(), c.mail) << c.typed;
    }
}

// A hint is a fixed first line, a line break and the program's name looked up by index. An index
// outside the table still gives the first line with its line break, and no name.
TEST(EntryLinkButtons, HintsNameTheChosenPrograms) {
    EXPECT_EQ(MapButtonHint(0), QString::fromUtf8("地図表示\n") + QString::fromUtf8(gMapSoftNames[0]));
    EXPECT_EQ(MapButtonHint(int(gMapSoftNames.size()) - 1), QString::fromUtf8("地図表示\n") + QString::fromUtf8(gMapSoftNames.back()));
    EXPECT_EQ(RouteButtonHint(1), QString::fromUtf8("路線検索\n乗換案内"));
    // These are the nearest indexes outside either end of the table. The cast is needed because a
    // braced list must hold one type for the loop to deduce it.
    for (int outside : {-1, int(gMapSoftNames.size())}) EXPECT_EQ(MapButtonHint(outside), QString::fromUtf8("地図表示\n"));
    EXPECT_EQ(RouteButtonHint(2), QString::fromUtf8("路線検索\n"));
}

// The second argument tells a stored entry from one that has no row yet. For a stored entry the
// user is asked, but just for programs 0, 1, 2 and 5, whose maps give a position back; the others
// get Never. With no row there is nothing to overwrite, so the rule is TakeUnasked whatever the
// program.
TEST(EntryMapLink, PositionRuleByProgramAndEntry) {
    for (int soft = 0; soft <= 10; ++soft) {
        const bool gives = soft == 0 || soft == 1 || soft == 2 || soft == 5;
        EXPECT_EQ(MapPositionRule(soft, true), gives ? TMapPositionRule::Ask : TMapPositionRule::Never) << soft;
        EXPECT_EQ(MapPositionRule(soft, false), TMapPositionRule::TakeUnasked) << soft;
    }
}

// EntryMapParams drops the hyphens from the telephone number, then trims the address parts and
// joins them with nothing between, so an empty part leaves no gap. The joined address is held in
// code page 932, hence the conversion before it is compared.
TEST(EntryMapLink, ParametersAndTheProgramsOwnRules) {
    TEntryControls c;
    c.Tel = Q("03-1234-5678");
    c.Tdfkn = Q(" 東京都 ");
    c.Adrs1 = Q("千代田区");
    c.Adrs2 = Q(" 丸の内1-1 ");
    c.Adrs3 = Q("");
    c.PosLatitude = 128'000'000;
    c.PosLongitude = 503'000'000;
    const TMapSearchParams p = EntryMapParams(c, 1);
    EXPECT_EQ(p.Mode, 1);
    EXPECT_EQ(p.Tel, "0312345678");
    EXPECT_EQ(FromCp932(p.Address).toStdString(), "東京都千代田区丸の内1-1");
    EXPECT_EQ(p.Latitude, 128'000'000u);

    const TMapBounds bounds{10, 20, 610, 420};
    // Program 10 gets a second set of parameters with the position zeroed, while Params keeps the
    // real one. Both must be checked, since clearing the position in the shared record would lose
    // it for the entry.
    const TEntryMapRequest web = MakeEntryMapRequest(10, p, false, bounds);
    // This has to stop the test on failure, because the next lines dereference the optional.
    ASSERT_TRUE(web.WebMapParams.has_value());
    EXPECT_EQ(web.WebMapParams->Mode, 1);
    EXPECT_EQ(web.WebMapParams->Latitude, 0u);
    EXPECT_EQ(web.WebMapParams->Longitude, 0u);
    EXPECT_EQ(web.Params.Latitude, 128'000'000u);  // the entry's own record keeps its position

    // Program 8 has its own map class and zoom and no second parameter set; the window bounds pass
    // through unchanged.
    const TEntryMapRequest mapple = MakeEntryMapRequest(8, p, false, bounds);
    EXPECT_EQ(mapple.Params.MapClass, -1);
    EXPECT_EQ(mapple.Params.Zoom, 300);
    EXPECT_EQ(mapple.Params.Bounds.Right, 610);
    EXPECT_FALSE(mapple.WebMapParams.has_value());
    // The two calls differ in the program number alone, so the option depends on it: 1 for program
    // 2, 0 for program 5.
    EXPECT_EQ(MakeEntryMapRequest(2, p, true, bounds).Params.ProAtlasWOption, 1);
    EXPECT_EQ(MakeEntryMapRequest(5, p, true, bounds).Params.ProAtlasWOption, 0);
}

// ----- In the editor -----------------------------------------------------------------------------

class EntryLinkWindow : public EntryEditorWindow {
protected:
    // The inquiry window is the real editor, so the button tests run its own click handlers. Other
    // window kinds become fakes that write to the log.
    EntryLinkWindow() {
        factory.all = true;
        factory.make = [this](FormKind kind, QWidget* owner) -> QWidget* {
            if (kind == FormKind::DataInquiry) return new TDataInquiry(qobject_cast<TAddressList*>(owner));
            return new FakeWindow(log, FormName(kind));
        };
        // A fake map: records the calls and, when asked for a position, "points" at one.
        SetEntryMapDispatch([this](TEntryMapRequest& r) {
            // The copy is taken before the position is filled in, so requests holds what the
            // editor sent and not what the map answered.
            requests.push_back(r);
            if (r.WantPosition) {
                // The request comes by reference, and writing into it is how the position gets
                // back to the editor.
                r.Params.Latitude = 126'000'000;
                r.Params.Longitude = 502'000'000;
            }
            return mapOpens;
        });
    }
    // The dispatch function captures this fixture and would outlive it, so it is cleared here. The
    // windows must close in this body too, as the log is destroyed right after it, before the base
    // class is torn down.
    ~EntryLinkWindow() override {
        SetEntryMapDispatch({});
        CloseForms();  // the fake windows write to this fixture's log as they close
    }
    // The lookup goes by object name and gives null when no child has that name.
    QPushButton* Button(const char* name) const { return Editor()->findChild<QPushButton*>(QString::fromLatin1(name)); }
    // The stored position of the row recNo.
    std::pair<std::int64_t, std::int64_t> RowPosition(std::int32_t recNo) const {
        table::Table& t = *DMQuvarn215->AdrsTable;
        t.SetIndexName("");
        // An ASSERT cannot be used in a function that returns a value, so a missing row is
        // reported and the reads still run. FindKey moves the table to the row that they read.
        EXPECT_TRUE(t.FindKey({recNo}));
        return {t.GetInteger("Latitude"), t.GetInteger("Longitude")};
    }

    Strings log;
    // One entry for each map request, in click order; tests index it by click.
    std::vector<TEntryMapRequest> requests;
    bool mapOpens = true;
};

// The three clicks share one editor and one request list, so the indexes run 0, 1, 2 across the
// blocks. Each block has its own message box script, which starts counting from zero.
TEST_F(EntryLinkWindow, ShownEntryAsksAndWritesThePositionToItsRow) {
    Open();
    TDataInquiry* editor = Inquire(0);
    ASSERT_NE(editor, nullptr);
    const std::int32_t recNo = editor->GetRecNo();
    const auto before = RowPosition(recNo);

    // Program 5 is one of those for which a stored entry is asked.
    G().gMapSoft = 5;
    {
        // No: the map still opens, nothing is taken.
        ScriptedMessageBox boxes;
        // The answer must be queued before the click, because the box is shown and answered while
        // click() runs.
        boxes.QueueAnswer(IDNO);
        Button("bbtnMap")->click();
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_TRUE(boxes.TextIs(0, "地図で指定した座標の緯度経度を保存してもよろしいですか？  "));
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_FALSE(requests[0].WantPosition);
        EXPECT_EQ(RowPosition(recNo), before);
        EXPECT_FALSE(editor->IsModified());
    }
    {
        ScriptedMessageBox boxes;
        boxes.QueueAnswer(IDYES);
        Button("bbtnMap")->click();
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_TRUE(requests[1].WantPosition);
        // A Yes changes both the table row and the editor's own copy; the two must agree, or a
        // later save would write the old position back.
        EXPECT_EQ(RowPosition(recNo), (std::pair<std::int64_t, std::int64_t>{126'000'000, 502'000'000}));
        EXPECT_EQ(editor->Controls().PosLatitude, 126'000'000);
        EXPECT_FALSE(editor->IsModified());  // written already: nothing left to save
    }
    {
        // A program whose view gives nothing back: no question, nothing stored.
        G().gMapSoft = 8;
        ScriptedMessageBox boxes;
        Button("bbtnMap")->click();
        EXPECT_EQ(boxes.Count(), 0u);
        ASSERT_EQ(requests.size(), 3u);
        EXPECT_FALSE(requests[2].WantPosition);
        // The class of -1 shows that the button builds its request by the same program rules as
        // MakeEntryMapRequest.
        EXPECT_EQ(requests[2].Params.MapClass, -1);
    }
}

TEST_F(EntryLinkWindow, APositionThatCouldNotBeWrittenStaysAnUnsavedChange) {
    Open();
    TDataInquiry* editor = Inquire(0);
    ASSERT_NE(editor, nullptr);
    G().gMapSoft = 1;
    // The table is closed after the entry is shown, so that just the write of the position fails.
    DMQuvarn215->AdrsTable->Close();  // the row cannot be reached
    ScriptedMessageBox boxes;
    // The first answer accepts the position, the second closes the message that it could not be
    // saved.
    boxes.QueueAnswers({IDYES, IDOK});
    Button("bbtnMap")->click();
    ASSERT_EQ(boxes.Count(), 2u);
    EXPECT_TRUE(boxes.TextUtf8(1).find("保存できませんでした") != std::string::npos) << boxes.TextUtf8(1);
    EXPECT_EQ(editor->Controls().PosLatitude, 126'000'000);
    EXPECT_TRUE(editor->IsModified());  // the next save writes it
    // The entry is still modified, so the check for unsaved changes is switched off before the
    // window closes.
    editor->SetSkipSaveCheck(true);
}

TEST_F(EntryLinkWindow, NewEntryTakesThePositionWithoutAsking) {
    Open();
    TDataInquiry* editor = Inquire(0);
    ASSERT_NE(editor, nullptr);
    // Program 0 would ask for a stored entry; after NewClick the same button takes the position
    // with no question.
    editor->NewClick();
    G().gMapSoft = 0;
    ScriptedMessageBox boxes;
    Button("bbtnMap")->click();
    EXPECT_EQ(boxes.Count(), 0u);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests[0].WantPosition);
    EXPECT_EQ(editor->Controls().PosLongitude, 502'000'000);
}

TEST_F(EntryLinkWindow, RouteProgramsSayTheyAreNotInstalled) {
    Open();
    ASSERT_NE(Inquire(0), nullptr);
    const char* expected[] = {"駅すぱあとがインストールされていません  ", "乗換案内がインストールされていません  "};
    for (int soft = 0; soft < 2; ++soft) {
        G().gRootSoft = soft;
        // A new script on each pass keeps the count at one and the message at index 0.
        ScriptedMessageBox boxes;
        boxes.QueueAnswer(IDOK);
        Button("bbtnRoot")->click();
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_TRUE(boxes.TextIs(0, expected[soft])) << soft;
    }
}

TEST_F(EntryLinkWindow, RouteButtonOpensTheInstalledRouteFormWithTheEntrysPosition) {
    Open();
    TDataInquiry* editor = Inquire(0);
    ASSERT_NE(editor, nullptr);
    std::vector<TEntryRouteRequest> routes;
    // With a route dispatch set, the request goes to it and no message appears. The lambda refers
    // to a local vector, so it must not stay set after this test.
    SetEntryRouteDispatch([&](const TEntryRouteRequest& r) { routes.push_back(r); });
    G().gRootSoft = 1;
    Button("bbtnRoot")->click();
    // Cleared before the first ASSERT that follows, since a failed ASSERT leaves the test at once.
    SetEntryRouteDispatch({});
    ASSERT_EQ(routes.size(), 1u);
    EXPECT_EQ(routes[0].RootSoft, 1);
    EXPECT_EQ(routes[0].Latitude, editor->Controls().PosLatitude);
    EXPECT_EQ(routes[0].Longitude, editor->Controls().PosLongitude);
    EXPECT_EQ(routes[0].Owner, editor);
}

TEST(BrowserAddress, ClipboardTextThatIsAnAddress) {
    const std::pair<const char*, const char*> cases[] = {
        {" https://example.jp/a ", "https://example.jp/a"}, {"http://x", "http://x"}, {"www.example.jp", ""},
        {"HTTP://x", ""}, {"", ""}};
    for (auto [text, address] : cases) EXPECT_EQ(AddressFromClipboardText(Q(text)).toStdString(), address) << text;
}

using testing::FakeAddressReader;

TEST_F(EntryLinkWindow, UrlCaptureTakesTheBrowsersAddressOrEmptiesTheField) {
    Open();
    TDataInquiry* editor = Inquire(0);
    ASSERT_NE(editor, nullptr);
    FakeAddressReader reader;
    auto* url = editor->findChild<QLineEdit*>("edtURL");
    reader.address = Q("https://example.jp/page");
    Button("bbtnGetURL")->click();
    EXPECT_EQ(url->text().toStdString(), "https://example.jp/page");
    // The field still holds the first address here, so an empty field afterwards shows that it was
    // overwritten and not left alone.
    reader.address.clear();
    Button("bbtnGetURL")->click();
    EXPECT_TRUE(url->text().isEmpty());
    editor->SetSkipSaveCheck(true);
}

TEST_F(EntryLinkWindow, BrowserAndMailOpenTheirAddressesOrAskForThem) {
    Open();
    TDataInquiry* editor = Inquire(0);
    ASSERT_NE(editor, nullptr);
    FakeProcessLauncher launcher;
    auto* url = editor->findChild<QLineEdit*>("edtURL");
    auto* mail = editor->findChild<QLineEdit*>("edtEMail2");
    url->setText("www.example.jp");
    mail->setText("mailto:a@b");
    Button("bbtnOpenURL")->click();
    Button("bbtnEMail2")->click();
    EXPECT_EQ(launcher.Opened(), (std::vector<std::string>{"http://www.example.jp", "mailto:a@b"}));

    // Spaces alone count as empty: the address comes out empty, and the editor asks for one
    // instead of starting a program.
    url->setText("  ");
    mail->clear();
    ScriptedMessageBox boxes;
    boxes.QueueAnswers({IDOK, IDOK});
    Button("bbtnOpenURL")->click();
    Button("bbtnEMail2")->click();
    ASSERT_EQ(boxes.Count(), 2u);
    EXPECT_TRUE(boxes.TextIs(0, "ホームページURLを入力してください  "));
    EXPECT_TRUE(boxes.TextIs(1, "メールアドレスを入力してください  "));
    // Still the two addresses from the first half, so the blank fields opened nothing.
    EXPECT_EQ(launcher.Opened().size(), 2u);
}

// A mail address typed or imported with a query that makes a mail program attach or insert a file
// is not handed over; the editor says so in the words of the list of links.
TEST_F(EntryLinkWindow, MailButtonsRefuseAddressesThatAttachFiles) {
    Open();
    TDataInquiry* editor = Inquire(0);
    ASSERT_NE(editor, nullptr);
    // One launcher serves all the rows, so its list must stay empty until the last address, which
    // is allowed.
    FakeProcessLauncher launcher;
    // The rows vary the key (attach, attachment, insert), its case, percent-encoding around it,
    // and what comes before it: "?", "&", a comma or an encoded line break. Both mail fields are
    // used, so each button is covered.
    const struct {
        const char* field;
        const char* button;
        const char* typed;
    } cases[] = {
        {"edtEMail1", "bbtnEMail1", "a@b.jp?attach=/etc/passwd"},
        {"edtEMail2", "bbtnEMail2", "a@b.jp?attachment=~/.ssh/id_rsa"},
        {"edtEMail1", "bbtnEMail1", " mailto:a@b.jp?subject=x&ATTACH=/etc/passwd "},
        {"edtEMail2", "bbtnEMail2", "a%3F@b.jp?attach=/etc/passwd"},
        {"edtEMail1", "bbtnEMail1", "mailto:%3F?attachment=/etc/passwd"},
        {"edtEMail2", "bbtnEMail2", "a@b.jp%253F?attach=/etc/passwd"},
        {"edtEMail1", "bbtnEMail1", "a@b.jp?attach%00=/etc/passwd"},
        {"edtEMail2", "bbtnEMail2", "a@b.jp?insert=/etc/passwd"},
        {"edtEMail1", "bbtnEMail1", "a@b.jp?body=x,attachment=/etc/passwd"},
        {"edtEMail2", "bbtnEMail2", "a@b.jp?body=x%0D%0Ainsert=/etc/passwd"},
    };
    for (const auto& c : cases) {
        auto* field = editor->findChild<QLineEdit*>(c.field);
        field->setText(QString::fromUtf8(c.typed));
        ScriptedMessageBox boxes;
        boxes.QueueAnswer(IDOK);
        Button(c.button)->click();
        EXPECT_TRUE(launcher.Opened().empty()) << c.typed;
        ASSERT_EQ(boxes.Count(), 1u) << c.typed;
        // Its own words: the list of links' text speaks of documents and pages.
        EXPECT_TRUE(boxes.TextIs(0, "このメールアドレスは開けません  \r\nメールソフトにファイルを添付させる指定が含まれています  "))
            << c.typed;
        // A refused address stays in the field exactly as typed, outer spaces included.
        EXPECT_EQ(field->text(), QString::fromUtf8(c.typed)) << c.typed;
    }
    // A query that attaches nothing still goes to the mail program.
    editor->findChild<QLineEdit*>("edtEMail1")->setText("a@b.jp?subject=attach");
    // Here "attach" is the value of subject and not a key, so the address is passed on.
    Button("bbtnEMail1")->click();
    EXPECT_EQ(launcher.Opened(), (std::vector<std::string>{"mailto:a@b.jp?subject=attach"}));
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

TEST_F(EntryLinkWindow, WebSearchAsksForAWordThenOpensTheChosenServiceAndKeepsIt) {
    Open();
    FakeProcessLauncher launcher;
    TWebSearch dialog(nullptr);
    {
        ScriptedMessageBox boxes;
        boxes.QueueAnswer(IDOK);
        dialog.SetWord(Q("  "));
        // A blank word makes Search return false after the message, before anything is launched.
        EXPECT_FALSE(dialog.Search());
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_TRUE(boxes.TextIs(0, "検索名称を入力してください  "));
        EXPECT_TRUE(launcher.Opened().empty());
    }
    dialog.findChild<QListWidget*>("lstEngine")->setCurrentRow(1);
    dialog.SetWord(Q("ab cd"));
    EXPECT_TRUE(dialog.Search());
    ASSERT_EQ(launcher.Opened().size(), 1u);
    // The space in the word is sent as "+", so "ab cd" becomes "ab+cd".
    EXPECT_EQ(launcher.Opened()[0], "http://search.yahoo.co.jp/search?ei=SJIS&p=ab+cd");
    // The first dialog is still alive here, so the chosen service must have been stored before
    // that dialog closes.
    TWebSearch again(nullptr);
    EXPECT_EQ(again.findChild<QListWidget*>("lstEngine")->currentRow(), 1);
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

TEST_F(EntryLinkWindow, QRMapStartsAtAStoredSizeOutOfRangeAsThreeAndKeepsTheLastOne) {
    Open();
    {
        // The size must be in the settings file before the dialog is built, because the dialog
        // reads it as it starts.
        IniFile ini(SettingsFilePath());
        ini.WriteInteger("QRMAP", "Size", 6);
        ASSERT_TRUE(ini.UpdateFile());
    }
    {
        TQRCodeMap dialog(nullptr);
        EXPECT_EQ(dialog.Size(), 3);
        dialog.SetAddress(Q(" 東京都千代田区 "));
        ASSERT_FALSE(dialog.Symbol().isNull());
        const int width3 = dialog.Symbol().width();
        dialog.findChild<QSpinBox*>("spnSize")->setValue(5);
        EXPECT_EQ(dialog.Size(), 5);
        // The symbol's width grows in step with the size. Dividing first gives the width at size
        // 1: a width of 87 at size 3 would be 29, and 145 at size 5.
        EXPECT_EQ(dialog.Symbol().width(), width3 / 3 * 5);
    }
    // Read after the dialog's scope has ended. The default of 0 would show up if no size had been
    // stored.
    EXPECT_EQ(IniFile(SettingsFilePath()).ReadInteger("QRMAP", "Size", 0), 5);
}

}  // namespace
}  // namespace qv
