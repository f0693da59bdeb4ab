// What the manual says a command does to the user's data, against what the command does: the
// claim the page makes is chosen by what the program is seen to do, so that a page that promises
// to keep what the program clears (or the other way round) fails.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QStyle>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/books/DBInfo.h"
#include "app/bookdata/DBInfoTables.h"
#include "app/help/SwtichAdmin.h"
#include "app/news/Info.h"
#include "app/startup/Main.h"
#include "app/update/UpdDlg.h"
#include "dataexchange/FExpPw.h"
#include "entry/AddURL.h"
#include "entry/BatchChg.h"
#include "entry/EntryLinks.h"
#include "search/SearchNames.h"
#include "platform/MessageBoxService.h"
#include "platform/table/Table.h"
#include "platform/testing/ScriptedMessageBox.h"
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

// The whole text of a section of a page.
std::string SectionText(int context, const std::string& section) {
    const char* root = std::getenv("QV_SOURCE_DIR");
    if (!root) return {};
    const ManualText text = ReadManualText(ManualTextFile(fs::path(root) / "tools/manual/text", context));
    const ManualSection& s = text.Section(section);
    std::string all;
    for (const std::string& l : s.lines) all += l;
    for (const ManualEntry& e : s.entries) {
        all += e.name;
        for (const std::string& l : e.lines) all += l;
    }
    return all;
}

// A claim a page makes about what the program does: what it must say when the program is seen to
// do it (said) and when not (unsaid); the page must hold the one and not the other.
struct Claim {
    int context;
    const char* section;
    const char* entry;  // nullptr: the whole section
    const char* said;
    const char* unsaid;
};

void ExpectClaim(const Claim& c, bool seen, const std::string& what) {
    const std::string page = c.entry ? EntryText(c.context, c.section, c.entry) : SectionText(c.context, c.section);
    ASSERT_FALSE(page.empty()) << c.context << ".md has no " << c.section << (c.entry ? std::string(" / ") + c.entry : "");
    const std::string right = seen ? c.said : c.unsaid, wrong = seen ? c.unsaid : c.said;
    EXPECT_NE(page.find(right), std::string::npos) << what << "; " << c.context << ".md should say \"" << right << "\": " << page;
    EXPECT_EQ(page.find(wrong), std::string::npos) << what << "; " << c.context << ".md says \"" << wrong << "\": " << page;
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

// 項目の作成: a name the user makes for a search name goes straight into the chosen list of its
// kind (not among the candidates), so that the target window's step needs no 追加.
TEST(ManualClaims, TheUsersOwnNamesAreDescribedWhereTheyAppear) {
    ASSERT_NE(std::getenv("QV_SOURCE_DIR"), nullptr) << "run through ctest, which names the source folder";
    TempDir tmp;
    auto open = [&](const char* name, const table::TableDef& def) {
        const fs::path file = tmp.path() / name;
        table::Table::Create(file, def, kBuiltInTablePassword);
        auto t = std::make_unique<table::Table>(file);
        t->Open(kBuiltInTablePassword);
        return t;
    };
    auto target = open("Target.DB", TargetTableDef()), exception = open("Exception.DB", ExceptionTableDef()),
         original = open("Original.DB", OriginalTableDef());
    ASSERT_EQ(AddOriginalItem(*original, *target, "Cafe", 0, "mine"), ItemRefusal::None);
    ASSERT_EQ(AddOriginalItem(*original, *exception, "Cafe", 1, "notmine"), ItemRefusal::None);
    const TTargetLists lists = LoadTargetLists(*target, *exception, *original, "Cafe");
    auto has = [](const std::vector<TKeyedName>& l, const char* name) {
        return std::any_of(l.begin(), l.end(), [&](const TKeyedName& n) { return n.Name == name; });
    };
    const bool targetChosen = has(lists.Targets, "mine"), exclusionChosen = has(lists.Exclusions, "notmine");
    const Claim claims[] = {
        {22, "項目", "項目の作成（対象に追加する名称）", "対象に追加する名称の一覧にそのまま加わります", "追加名称の候補に加わります"},
        {22, "項目", "項目の作成（対象から除外する名称）", "対象から除外する名称の一覧にそのまま加わります", "除外名称の候補に加わります"},
        {22, "操作の手順", nullptr, "にそのまま加わります", "作ってから追加します"},
        {23, "目的", nullptr, "にそのまま加わります", "候補に加わります"},
        {23, "操作の手順", nullptr, "一覧にそのまま加わっています", "選んで追加を押します"},
    };
    ExpectClaim(claims[0], targetChosen, "a target item made by the user is " + std::string(targetChosen ? "" : "not ") + "chosen");
    for (const Claim& c : std::vector<Claim>(std::begin(claims) + 1, std::end(claims)))
        ExpectClaim(c, exclusionChosen, "an exclusion item made by the user is " + std::string(exclusionChosen ? "" : "not ") + "chosen");
}

// The pages of the password windows say which character stands for each typed one.
TEST(ManualClaims, ThePasswordEchoIsTheOneThePagesName) {
    ASSERT_NE(std::getenv("QV_SOURCE_DIR"), nullptr) << "run through ctest, which names the source folder";
    struct Window {
        int context;
        std::unique_ptr<QWidget> widget;
    };
    Window windows[] = {{1, std::make_unique<TInputPassword>()},
                        {12, std::make_unique<TSwitchAdminMode>()},
                        {72, std::make_unique<TFileExportPassword>(nullptr)}};
    for (Window& w : windows) {
        int fields = 0;
        for (QLineEdit* e : w.widget->findChildren<QLineEdit*>()) {
            if (e->echoMode() != QLineEdit::Password) continue;
            ++fields;
            e->ensurePolished();
            const QChar echo(e->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, e));
            const std::string said = "「" + QString(echo).toStdString() + "」で表示され";
            const std::string page = SectionText(w.context, "項目");
            EXPECT_NE(page.find(said), std::string::npos)
                << e->objectName().toStdString() << " of help context " << w.context << " echoes " << QString(echo).toStdString()
                << "; its page says: " << page;
            for (const char* other : {"「*」", "「●」"})
                if (QString::fromUtf8(other).mid(1, 1) != QString(echo))
                    EXPECT_EQ(page.find(std::string(other) + "で表示"), std::string::npos)
                        << e->objectName().toStdString() << " of help context " << w.context << " echoes "
                        << QString(echo).toStdString() << ", not " << other;
        }
        EXPECT_GT(fields, 0) << "help context " << w.context << " has no password field";
    }
}

// URL取り込み takes the address the user copied, so the pages tell to copy it first.
TEST(ManualClaims, TheAddressIsTakenFromWhereThePageSays) {
    ASSERT_NE(std::getenv("QV_SOURCE_DIR"), nullptr) << "run through ctest, which names the source folder";
    QClipboard* clipboard = QGuiApplication::clipboard();
    ASSERT_NE(clipboard, nullptr);
    const QString copied = QStringLiteral("https://example.jp/company");
    clipboard->setText(copied);
    TAddExtURL window(nullptr);
    window.btnGetURLClick();
    const bool fromClipboard = window.GetURL() == copied;
    const Claim claims[] = {
        {54, "項目", "取得（URL）", "クリップボードにコピーしてあるアドレス", "起動しているWebブラウザー"},
        {57, "項目", "URL取り込み（外部リンクの登録の画面）", "クリップボードにコピーしてあるアドレス", "起動しているWebブラウザー"},
        {57, "操作の手順", nullptr, "アドレスをコピーしておきます", "表示しておきます"},
    };
    for (const Claim& c : claims) ExpectClaim(c, fromClipboard, fromClipboard ? "the copied address is taken" : "the copied address is not taken");
    clipboard->clear();
}

// お知らせ from the menu on a machine without a network: the window opens only when the service
// answers, so its page says that its one task cannot be done offline.
TEST(ManualClaims, TheNewsWindowsPageSaysWhatHappensOffline) {
    ASSERT_NE(std::getenv("QV_SOURCE_DIR"), nullptr) << "run through ctest, which names the source folder";
    TUpdateDialog::SetReachabilityProbe([] { return false; });
    bool opens = false;
    {
        ScriptedMessageBox boxes;
        boxes.QueueAnswer(IDOK);
        TInfoDialog news;
        opens = news.Connect(false);
    }
    TUpdateDialog::SetReachabilityProbe(nullptr);
    const Claim claims[] = {
        {147, "開き方", nullptr, "接続できなければこの画面は開きません", "接続できなくても開きます"},
        {147, "操作の手順", nullptr, "インターネットに接続できないときは", "接続できなくても変えられます"},
    };
    for (const Claim& c : claims) ExpectClaim(c, !opens, opens ? "the window opens offline" : "the window does not open offline");
}

}  // namespace
}  // namespace qv::manual
