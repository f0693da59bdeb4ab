// What the manual says a command does to the user's data, against what the command does: the
// claim the page makes is chosen by what the program is seen to do, so that a page that promises
// to keep what the program clears (or the other way round) fails.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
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
#include "entry/EntryEditorModel.h"
#include "entry/EntryLinks.h"
#include "app/settings/Settings.h"
#include "printdialogs/core/DataFrm.h"
#include "printdialogs/core/LblFmt.h"
#include "printdialogs/core/LytFmt.h"
#include "printdialogs/paper/PaperRecords.h"
#include "search/SearchNames.h"
#include "platform/MessageBoxService.h"
#include "platform/table/Table.h"
#include "platform/testing/AnsweringBoxes.h"
#include "platform/testing/ScriptedMessageBox.h"
#include "platform/testing/TempDir.h"
#include "platform/text/SjisLiteral.h"
#include "tests/shell/ManualPageReading.h"
#include "tests/support/TestFolders.h"
#include "tools/manual/ManualText.h"

namespace qv::manual {
namespace {

namespace fs = std::filesystem;
using text::Sjis;

// A claim a page makes about what the program does, in the words of a section or an entry.
struct Claim {
    int context;
    const char* section;
    const char* entry;  // nullptr: the whole section
    Wording wording;
};

void ExpectClaim(const Claim& c, bool seen, const std::string& what) {
    const std::string page = c.entry ? EntryText(c.context, c.section, c.entry) : SectionText(c.context, c.section);
    ASSERT_FALSE(page.empty()) << c.context << ".md has no " << c.section << (c.entry ? std::string(" / ") + c.entry : "");
    ExpectSays(WithoutBlanks(page), seen, c.wording, what + " (" + std::to_string(c.context) + ".md)");
}

// 一括編集's 市町村コードを取得: a row without an address, and a row whose address the dictionary
// does not know.
TEST(ManualClaims, TheBatchChangeOfCodesIsDescribedAsItHappens) {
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
        {22, "項目", "項目の作成（対象に追加する名称）", {{"対象に追加する名称の一覧にそのまま加わります"}, {"候補に加わります", "候補の一覧に入ります", "追加を押して"}}},
        {22, "項目", "項目の作成（対象から除外する名称）", {{"対象から除外する名称の一覧にそのまま加わります"}, {"候補に加わります", "候補の一覧に入ります", "追加を押して"}}},
        {22, "操作の手順", nullptr, {{"にそのまま加わります"}, {"作ってから追加します", "候補から選んで", "候補に加わります"}}},
        {23, "目的", nullptr, {{"にそのまま加わります"}, {"候補に加わります", "候補の一覧に入ります"}}},
        {23, "操作の手順", nullptr, {{"一覧にそのまま加わっています"}, {"選んで追加を押します", "候補から選んで", "候補に加わります"}}},
    };
    ExpectClaim(claims[0], targetChosen, "a target item made by the user is " + std::string(targetChosen ? "" : "not ") + "chosen");
    for (const Claim& c : std::vector<Claim>(std::begin(claims) + 1, std::end(claims)))
        ExpectClaim(c, exclusionChosen, "an exclusion item made by the user is " + std::string(exclusionChosen ? "" : "not ") + "chosen");
}

// The pages of the password windows say which character stands for each typed one.
TEST(ManualClaims, ThePasswordEchoIsTheOneThePagesName) {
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
                if (QString::fromUtf8(other).mid(1, 1) != QString(echo)) {
                    EXPECT_EQ(page.find(std::string(other) + "で表示"), std::string::npos)
                        << e->objectName().toStdString() << " of help context " << w.context << " echoes "
                        << QString(echo).toStdString() << ", not " << other;
                }
        }
        EXPECT_GT(fields, 0) << "help context " << w.context << " has no password field";
    }
}

// URL取り込み takes the address the user copied, so the pages tell to copy it first.
TEST(ManualClaims, TheAddressIsTakenFromWhereThePageSays) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    ASSERT_NE(clipboard, nullptr);
    const QString copied = QStringLiteral("https://example.jp/company");
    clipboard->setText(copied);
    TAddExtURL window(nullptr);
    window.btnGetURLClick();
    const bool fromClipboard = window.GetURL() == copied;
    const Claim claims[] = {
        {54, "項目", "取得（URL）", {{"クリップボードにコピーしてあるアドレス"}, {"起動しているWebブラウザー", "Webブラウザーで表示しているページ", "Webブラウザーが開いているページ"}}},
        {57, "項目", "URL取り込み（外部リンクの登録の画面）", {{"クリップボードにコピーしてあるアドレス"}, {"起動しているWebブラウザー", "Webブラウザーで表示しているページ", "Webブラウザーが開いているページ"}}},
        {57, "操作の手順", nullptr, {{"アドレスをコピーしておきます"}, {"表示しておきます", "開いておきます"}}},
    };
    for (const Claim& c : claims) ExpectClaim(c, fromClipboard, fromClipboard ? "the copied address is taken" : "the copied address is not taken");
    clipboard->clear();
}

// お知らせ from the menu on a machine without a network: the window opens only when the service
// answers, so its page says that its one task cannot be done offline.
TEST(ManualClaims, TheNewsWindowsPageSaysWhatHappensOffline) {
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
        {147, "開き方", nullptr, {{"接続できなければこの画面は開きません", "接続できないときはこの画面は開きません"}, {"接続できなくても開きます", "接続していなくても開きます", "オフラインでも開"}}},
        {147, "操作の手順", nullptr, {{"インターネットに接続できないときは"}, {"接続できなくても変えられます", "接続していなくても変えられます", "オフラインでも"}}},
    };
    for (const Claim& c : claims) ExpectClaim(c, !opens, opens ? "the window opens offline" : "the window does not open offline");
}


const Wording kAsked = {{"尋ねます", "確認します", "確認のメッセージが表示され", "確認のメッセージが出"},
                        {"尋ねずに", "尋ねません", "聞かずに", "確認せずに", "確認なしに", "メッセージも出ません", "メッセージは出ません",
                         "知らせずに"}};
const Wording kSaved = {{"保存します", "保存されます"}, {"保存されません", "保存せず", "破棄され", "捨てられ", "失われ", "消えます"}};

// The boxes a run shows are watched (AnsweringBoxes with the one answer given), so that a test can
// learn whether a box comes rather than fail when it does: whether exactly one came, with text (UTF-8).
bool OneSaying(const AnsweringBoxes& boxes, const char* text) {
    return boxes.texts.size() == 1 && boxes.texts[0] == Sjis(text);
}

class SavingEntry final : public IEntrySaver {
public:
    bool Validate(bool) override { return true; }
    int Write(bool) override {
        written = true;
        return kWritten;
    }
    bool written = false;
};

// 別のデータを照会する時 and 画面を閉じる時: what becomes of an edit in the entry editor when the user
// steps to another entry or closes the window, with the setting off (the confirmation on) and on
// (the confirmation off, which its own entry describes).
TEST(ManualClaims, TheAutomaticSaveSettingsSayWhatBecomesOfAnEdit) {
    ProgramGlobals& g = G();
    const ProgramGlobals kept = g;
    struct Seen {
        bool asked, saved;
    };
    auto run = [&](bool onClose, bool setting, bool confirmation) {
        (onClose ? g.gFormClose : g.gChangeData) = setting;
        g.gConfirmation = confirmation;
        TMappingContext ctx;
        ctx.SenderItems = {0};
        ctx.Key = kDefaultProtectKey;
        TAdrsRecord shown;
        shown.CorpKanji = Sjis("山田商事");
        TEntryEditorModel model;
        model.SetShownRecord(shown);
        TEntryControls controls;
        FillFromRecord(shown, ctx, controls);
        controls.CorpKanji = QString::fromUtf8("山田物産");
        AnsweringBoxes boxes(IDYES);
        SavingEntry saver;
        model.SaveIfModified(onClose, true, controls, ctx, nullptr, saver);
        return Seen{!boxes.texts.empty(), saver.written};
    };
    const struct {
        const char* entry;
        bool onClose;
    } settings[] = {{"別のデータを照会する時", false}, {"画面を閉じる時", true}};
    for (const auto& s : settings) {
        const std::string entry = EntryText(6, "項目", s.entry);
        ASSERT_FALSE(entry.empty()) << "006.md has no entry " << s.entry;
        const Seen off = run(s.onClose, false, true), on = run(s.onClose, true, false);
        const std::string unchecked = SentencesWith(entry, {"チェックしないと", "チェックを外すと", "チェックしていないと"});
        const std::string checked = SentencesWith(entry, {"チェックすると"});
        ExpectSays(unchecked, off.asked, kAsked, std::string(s.entry) + " off: the edit is " + (off.asked ? "" : "not ") + "asked about");
        ExpectSays(unchecked, off.saved, kSaved, std::string(s.entry) + " off: the edit is " + (off.saved ? "" : "not ") + "saved");
        ExpectSays(checked, on.saved, kSaved, std::string(s.entry) + " on: the edit is " + (on.saved ? "" : "not ") + "saved");
    }
    g = kept;
}

// 「選択した用紙は削除されています」 of the paper dialogs: the open layout's own paper cannot be deleted
// in the dialog, and the box comes on キャンセル when that paper was deleted elsewhere; the page gives
// the box one entry, whole.
TEST(ManualClaims, TheDeletedPaperBoxIsDescribedAsItComes) {
    TempDir tmp;
    const fs::path bin = test_folders::Program();
    const PaperFiles files{bin / "Common" / kShippedPaperFile, tmp.path() / kCustomPaperFile, bin / "Common" / "Format"};
    const ShippedPapers shipped = LoadShippedPapers(files.shipped);
    ASSERT_FALSE(shipped.formats.empty()) << files.shipped << " holds no papers";
    const char* const box = "選択した用紙は削除されています  \r\n新しい用紙を設定してください";
    const struct {
        int context;
        std::uint8_t kind;
    } pages[] = {{76, pkPostcard}, {82, pkEnvelope}, {89, pkLabel}, {97, pkCard}};
    for (const auto& p : pages) {
        SCOPED_TRACE("help context " + std::to_string(p.context));
        CustomPapers custom;
        const int base = shipped.FirstOfKind(p.kind);
        ASSERT_GE(base, 0);
        const TPaperFormat& f = shipped.formats[std::size_t(base)];
        const std::int32_t id = RegisterCustomPaper(custom, MakeCustomPaper(f, base, Sjis("私の用紙"), f.Width, f.Height), nullptr);
        ASSERT_TRUE(SaveCustomPapers(custom, files.custom));
        // The dialog as the editor opens it, for the paper its layout has (minus a custom paper's Id).
        auto open = [&](std::int32_t formatId) -> std::unique_ptr<QDialog> {
            if (p.kind == pkPostcard || p.kind == pkEnvelope) {
                auto d = std::make_unique<TNewLayoutDialog>(nullptr, files);
                d->SetFormatId(formatId);
                return d;
            }
            auto d = std::make_unique<TNewLabelDialog>(nullptr, files);
            d->SetPaperKind(p.kind);
            d->SetFormatId(formatId);
            return d;
        };
        auto remove = [](QDialog& d) {
            if (auto* l = qobject_cast<TNewLayoutDialog*>(&d)) {
                l->Delete();
            } else {
                static_cast<TNewLabelDialog&>(d).Delete();
            }
        };
        bool refusedHere = false;
        {
            auto d = open(-id);
            AnsweringBoxes boxes(IDOK);
            remove(*d);
            refusedHere = OneSaying(boxes, "使用中の用紙は削除できません  ");
        }
        bool onCancel = false;
        {
            auto d = open(-(id + 50));  // a paper no longer in the file
            d->show();
            AnsweringBoxes boxes(IDOK);
            d->reject();
            onCancel = OneSaying(boxes, box) && d->isVisible();
            d->hide();
        }
        const ManualText text = PageText(p.context);
        std::vector<const ManualEntry*> entries;
        for (const ManualEntry& e : text.Section("メッセージ").entries)
            if (WithoutBlanks(e.name).rfind("選択した用紙は削除されています", 0) == 0) entries.push_back(&e);
        ASSERT_EQ(entries.size(), 1u) << "the box has one cause and one entry";
        EXPECT_NE(WithoutBlanks(entries[0]->name).find("新しい用紙を設定してください"), std::string::npos) << entries[0]->name;
        std::string passage;
        for (const std::string& l : entries[0]->lines) passage += WithoutBlanks(l);
        ExpectSays(passage, onCancel, {{"キャンセルを押すと", "キャンセルを押したとき"}, {}},
                   onCancel ? "the box comes on キャンセル" : "the box does not come on キャンセル");
        ExpectSays(passage, refusedHere, {{"ほかの画面で削除", "別の画面で削除"}, {"この画面で削除"}},
                   refusedHere ? "this dialog refuses to delete the open paper" : "this dialog deletes the open paper");
    }
}

// 書式の設定's 敬称 and 郵便記号 for each kind of paper and for 文面印刷: where the note
// 「※連名のない場合のみ」 shows and which parts are greyed, each said in a sentence of its own.
TEST(ManualClaims, TheDataFormatsPartsAreDescribedForEachPaper) {
    struct Kind {
        const char* name;  // as the page names it
        int paperKind;     // -1: 文面印刷
        bool note = false, honorGreyed = false, senderMarkGreyed = false, addresseeMarkGreyed = false;
    };
    std::vector<Kind> kinds = {{"はがき", pkPostcard}, {"封筒", pkEnvelope}, {"ラベル", pkLabel}, {"名刺", pkCard}, {"文面印刷", -1}};
    for (Kind& k : kinds) {
        TDataFormDialog dialog(nullptr);
        if (k.paperKind < 0) dialog.SetDesignMode(true);
        else dialog.SetPaperKind(std::uint8_t(k.paperKind));
        auto* note = dialog.findChild<QLabel*>(QStringLiteral("lblNote"));
        auto* honor = dialog.findChild<QGroupBox*>(QStringLiteral("gbxHonor"));
        auto* sender = dialog.findChild<QLabel*>(QStringLiteral("lblSendPosMark"));
        auto* addressee = dialog.findChild<QLabel*>(QStringLiteral("lblPosMark"));
        ASSERT_TRUE(note && honor && sender && addressee) << "the window's parts have other names";
        ASSERT_EQ(note->text(), QString::fromUtf8("※連名のない場合のみ"));
        k.note = note->isVisibleTo(&dialog);
        k.honorGreyed = !honor->isEnabled();
        k.senderMarkGreyed = !sender->isEnabled();
        k.addresseeMarkGreyed = !addressee->isEnabled();
    }
    auto names = [&](bool Kind::*fact) {
        std::vector<std::pair<std::string, bool>> out;
        for (const Kind& k : kinds) out.push_back({k.name, k.*fact});
        return out;
    };
    const std::vector<const char*> greyed = {"灰色", "選べません", "変えられません"};
    const std::string honor = EntryText(114, "項目", "敬称"), mark = EntryText(114, "項目", "郵便記号");
    ASSERT_FALSE(honor.empty() || mark.empty()) << "114.md lacks 敬称 or 郵便記号";
    const std::string noteSentences = SentencesWith(honor, {"※連名のない場合のみ"});
    ExpectNamesExactly(noteSentences, names(&Kind::note), "the note 「※連名のない場合のみ」 shows");
    for (const char* entryWords : {"連名があるとき", "連名のあるとき", "連名がある場合", "連名のあるデータ"})
        EXPECT_EQ(noteSentences.find(entryWords), std::string::npos)
            << "the note shows for a kind of paper, whatever the entry, but the page says \"" << entryWords << "\": " << noteSentences;
    ExpectNamesExactly(SentencesWith(honor, greyed), names(&Kind::honorGreyed), "the whole 敬称 group is greyed");
    auto markSentences = [&](const char* side) {
        std::string out;
        for (const QString& s : QString::fromStdString(SentencesWith(mark, greyed)).split(QStringLiteral("。")))
            if (s.contains(QString::fromUtf8(side))) out += s.toStdString() + "。";
        return out;
    };
    ExpectNamesExactly(markSentences("差出人"), names(&Kind::senderMarkGreyed), "the sender's 郵便記号 is greyed");
    ExpectNamesExactly(markSentences("宛先"), names(&Kind::addresseeMarkGreyed), "the addressee's 郵便記号 is greyed");
}

}  // namespace
}  // namespace qv::manual
