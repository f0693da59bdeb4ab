// The entry editor: the mapping between an entry and the controls, the test for unsaved changes,
// the prompt, the protected fields, the modes, and the window opened from the list window.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/listwindow/AdrsList.h"
#include "app/listwindow/AdrsListView.h"
#include "app/shared/AppSubText.h"
#include "entry/DtInqiry.h"
#include "entry/EntryEditorModel.h"
#include "tests/entry/EntryWindowFixture.h"
#include "app/shared/FieldCipher.h"
#include "tests/app/ListWindowFixture.h"
#include "platform/MessageBoxService.h"
#include "platform/QtText.h"
#include "platform/testing/ScriptedMessageBox.h"
#include "app/settings/Settings.h"
#include "platform/text/SjisLiteral.h"
#include "tests/support/SingleByteFields.h"

namespace {

using namespace qv;
using namespace qv::list_window_testing;
using text::Sjis;

// Builds the context that the mapping calls share. The position of a number in senders is the item
// index that the controls hold, so the default {0} offers sender 0 alone. The key is the one that
// the tests pass to EncryptStr, so what they store deciphers here.
TMappingContext Context(std::vector<std::int32_t> senders = {0}, bool closed = false) {
    TMappingContext ctx;
    ctx.SenderItems = std::move(senders);
    ctx.ProtectedClosed = closed;
    ctx.Key = kDefaultProtectKey;
    return ctx;
}

// ----- Mapping -------------------------------------------------------------------------------------

// One stored value: what the control shows, what it is stored as again, and whether the untouched
// control counts as a change (the field named, or none).
struct MappingCase {
    // Names the case in the failure messages, since the table runs in one loop and a bare mismatch
    // would not tell which row failed.
    const char* what;
    // Sets the field under test in a default record, so that a difference found later can come
    // from no other stored value.
    std::function<void(TAdrsRecord&)> store;
    // Numbers and flags are turned into text here, which lets one string comparison serve every
    // kind of control.
    std::function<QString(const TEntryControls&)> shown;
    const char* expectShown;  // UTF-8
    std::function<std::string(const TAdrsRecord&)> storedBack;
    std::string expectStored;  // CP932
    // Compared with EXPECT_STREQ, which takes two null pointers as equal and a null against a name
    // as a failure. So nullptr here demands that no field differs.
    const char* difference;    // nullptr: not modified
};

TEST(EntryMapping, StoredValuesShowAndStoreBackUnchanged) {
    // The lambdas of the two enciphered cases capture this string by reference, so it has to be
    // declared before the table and outlive it.
    const std::string key = kDefaultProtectKey;
    // Storing back need not give the same bytes. "03-1234-5678" returns as "0312345678", two
    // blanks as a publication month return as an empty text, and a company name loses its outer
    // blank and tab. None of these counts as a change, or merely looking at such an entry would
    // raise the question about saving.
    const MappingCase cases[] = {
        {"telephone digits", [](TAdrsRecord& r) { r.Tel = "0312345678"; }, [](auto& c) { return c.Tel; }, "0312345678",
         [](auto& r) { return r.Tel.str(); }, "0312345678", nullptr},
        {"telephone with hyphens", [](TAdrsRecord& r) { r.Tel = "03-1234-5678"; }, [](auto& c) { return c.Tel; }, "03-1234-5678",
         [](auto& r) { return r.Tel.str(); }, "0312345678", nullptr},
        {"publication month", [](TAdrsRecord& r) { r.PubDate = "201503"; }, [](auto& c) { return c.PubDate; }, " 2015年03月",
         [](auto& r) { return r.PubDate.str(); }, "201503", nullptr},
        {"no publication month", [](TAdrsRecord& r) { r.PubDate = "  "; }, [](auto& c) { return c.PubDate; }, "",
         [](auto& r) { return r.PubDate.str(); }, "", nullptr},
        {"postal code of 7", [](TAdrsRecord& r) { r.Pos = "1000001"; }, [](auto& c) { return c.Pos; }, "100-0001",
         [](auto& r) { return r.Pos.str(); }, "1000001", nullptr},
        {"postal code of 5", [](TAdrsRecord& r) { r.Pos = "10000"; }, [](auto& c) { return c.Pos; }, "100-00",
         [](auto& r) { return r.Pos.str(); }, "10000", nullptr},
        {"postal code of 6", [](TAdrsRecord& r) { r.Pos = "100000"; }, [](auto& c) { return c.Pos; }, "100000",
         [](auto& r) { return r.Pos.str(); }, "100000", nullptr},
        {"main number", [](TAdrsRecord& r) { r.TelDiv = 3; }, [](auto& c) { return QString::number(c.MainNumber); }, "1",
         [](auto& r) { return std::to_string(r.TelDiv); }, "3", nullptr},
        {"company name with blanks", [](TAdrsRecord& r) { r.CorpKanji = Sjis(" 山田商事\t"); }, [](auto& c) { return c.CorpKanji; },
         " 山田商事\t", [](auto& r) { return r.CorpKanji.str(); }, Sjis("山田商事"), nullptr},
        {"wide name", [](TAdrsRecord& r) { r.NameKanji = EncodeWideHex(u"髙橋"); }, [](auto& c) { return c.NameKanji; }, "髙橋",
         [](auto& r) { return r.NameKanji.str(); }, EncodeWideHex(u"髙橋"), nullptr},
        {"joint name", [](TAdrsRecord& r) { r.Joint[2] = EncodeWideHex(u"花子"); }, [](auto& c) { return c.Joint[2]; }, "花子",
         [](auto& r) { return r.Joint[2].str(); }, EncodeWideHex(u"花子"), nullptr},
        {"my number", [&](TAdrsRecord& r) { r.MyNumber = EncryptStr("123456789018", key); },
         [](auto& c) { return c.MyNumber.Text; }, "123456789018", [](auto& r) { return r.MyNumber.str(); },
         EncryptStr("123456789018", key), nullptr},
        {"protect memo", [&](TAdrsRecord& r) { r.ProtectMemo[9] = EncryptStr(Sjis("秘密"), key); },
         [](auto& c) { return c.ProtectMemo[9].Text; }, "秘密", [](auto& r) { return r.ProtectMemo[9].str(); },
         EncryptStr(Sjis("秘密"), key), nullptr},
        {"note", [](TAdrsRecord& r) { r.Note = std::vector<std::string>{Sjis("一行目"), "", Sjis("三行目")}; },
         [](auto& c) { return c.Note; }, "一行目\n\n三行目",
         [](auto& r) { return r.Note ? std::to_string(r.Note->size()) + r.Note->back() : std::string("none"); },
         "3" + Sjis("三行目"), nullptr},
        {"print exclusion", [](TAdrsRecord& r) { r.PrintTarget = 2; }, [](auto& c) { return QString::number(c.PrintException); },
         "1", [](auto& r) { return std::to_string(r.PrintTarget); }, "2", nullptr},
        {"symbol mark", [](TAdrsRecord& r) { r.SymbolMark = Sjis("★"); }, [](auto& c) { return QString::number(c.SymbolMarkIndex); },
         "6", [](auto& r) { return r.SymbolMark.str(); }, Sjis("★"), nullptr},
        // A mark the list does not offer shows "指定しない", which is not the stored mark.
        {"unknown symbol mark", [](TAdrsRecord& r) { r.SymbolMark = Sjis("◎"); },
         [](auto& c) { return QString::number(c.SymbolMarkIndex); }, "0", [](auto& r) { return r.SymbolMark.str(); }, "",
         "SymbolMark"},
        {"sender that exists", [](TAdrsRecord& r) { r.Sender = 7; }, [](auto& c) { return QString::number(c.SenderItem); }, "2",
         [](auto& r) { return std::to_string(r.Sender); }, "7", nullptr},
        // A sender that is gone shows "標準" and the entry is compared with Sender 0.
        {"sender that is gone", [](TAdrsRecord& r) { r.Sender = 9; }, [](auto& c) { return QString::number(c.SenderItem); }, "0",
         [](auto& r) { return std::to_string(r.Sender); }, "0", nullptr},
        {"external links", [](TAdrsRecord& r) { r.ExtLink = std::vector<std::string>{"/home/u/A.pdf", "http://b.example/"}; },
         [](auto& c) { return c.ExtLinks.back(); }, "http://b.example/",
         [](auto& r) { return r.ExtLink ? r.ExtLink->front() : std::string(); }, "/home/u/A.pdf", nullptr},
        {"position", [](TAdrsRecord& r) { r.Latitude = 128000123; }, [](auto& c) { return QString::number(c.PosLatitude); },
         "128000123", [](auto& r) { return std::to_string(r.Latitude); }, "128000123", nullptr},
    };
    for (const MappingCase& m : cases) {
        TAdrsRecord rec;
        m.store(rec);
        TEntryControls c;
        // The list makes the two sender cases differ: sender 7 stands at index 2 and is stored
        // again as 7, while sender 9 is not in the list, falls back to index 0 and is stored as 0.
        const TMappingContext ctx = Context({0, 3, 7});
        FillFromRecord(rec, ctx, c);
        EXPECT_EQ(m.shown(c).toStdString(), m.expectShown) << m.what;
        // No earlier record is passed to StoreToRecord, so the stored value has to come from the
        // controls and the context alone. The comparison is on CP932 bytes, whereas the shown text
        // above is compared in UTF-8.
        EXPECT_EQ(m.storedBack(StoreToRecord(c, ctx)), m.expectStored) << m.what;
        // Gives the name of a differing field, or a null pointer when the controls still match the
        // record.
        const char* diff = FirstDifference(c, rec, ctx);
        EXPECT_STREQ(diff, m.difference) << m.what;
    }
}

// Starts from controls that match the record and makes one edit per case. Hyphens in a telephone
// number, a blank at the end of the company name and the letter case of a link are overlooked, but
// a blank after the JIS code is a change, so the comparison cannot be replaced by one common
// trimming rule.
TEST(EntryMapping, TypedTextComparesByTheFieldsRule) {
    TAdrsRecord rec;
    rec.Tel = "0312345678";
    rec.CorpKanji = Sjis("山田商事");
    rec.JisCode = "13101";
    // The mixed case in both host and path matters: the edited link differs from it in scheme,
    // host and path, and must still count as the same link.
    rec.ExtLink = std::vector<std::string>{"http://Example.COM/Path"};
    rec.MyNumber = EncryptStr("123456789018", kDefaultProtectKey);
    const TMappingContext ctx = Context();
    struct Case {
        const char* what;
        std::function<void(TEntryControls&)> edit;
        const char* difference;
    };
    const Case cases[] = {
        {"hyphens typed into the number", [](TEntryControls& c) { c.Tel = "03-1234-5678"; }, nullptr},
        {"a digit changed", [](TEntryControls& c) { c.Tel = "03-1234-5679"; }, "Tel"},
        {"a blank after the name", [](TEntryControls& c) { c.CorpKanji += " "; }, nullptr},
        {"the name changed", [](TEntryControls& c) { c.CorpKanji = QString::fromUtf8("山田物産"); }, "CorpKanji"},
        {"a link in other letter case", [](TEntryControls& c) { c.ExtLinks[0] = "HTTP://example.com/path"; }, nullptr},
        {"a link added", [](TEntryControls& c) { c.ExtLinks.push_back("/tmp/x"); }, "ExtLink"},
        {"my number changed", [](TEntryControls& c) { c.MyNumber.Text = "123456789017"; }, "MyNumber"},
        {"the read-only code gained a blank", [](TEntryControls& c) { c.JisCode += " "; }, "JisCode"},
        {"a note typed", [](TEntryControls& c) { c.Note = "x"; }, "Note"},
        {"exclusion pressed", [](TEntryControls& c) { c.PrintException = true; }, "PrintTarget"},
        {"company switched", [](TEntryControls& c) { c.Priv = !c.Priv; }, "PrivCorp"},
    };
    for (const Case& k : cases) {
        // Each case works on its own copy of the record and on new controls, so neither the
        // filling nor an edit can reach the next case.
        TAdrsRecord shown = rec;
        TEntryControls c;
        FillFromRecord(shown, ctx, c);
        // The edit has to follow the filling, which would otherwise overwrite it.
        k.edit(c);
        EXPECT_STREQ(FirstDifference(c, shown, ctx), k.difference) << k.what;
    }
}

TEST(EntryMapping, AnEmptyNewEntryIsNoChangeButAKeptGroupIs) {
    // This model has no shown record, so IsModified measures the controls against the values of an
    // empty entry.
    TEntryEditorModel model;
    const TMappingContext ctx = Context();
    TEntryControls c;
    c.Group = 4;
    c.Priv = false;
    c.Tel = "0312345678";
    // Clearing empties the telephone number but leaves group 4 and the company kind in place,
    // which is why the cleared controls below still count as modified.
    ClearEntryControls(c, false);
    EXPECT_EQ(c.Tel, QString());
    EXPECT_EQ(c.Group, 4);  // consecutive new entries keep the group and the kind
    EXPECT_FALSE(c.Priv);
    EXPECT_TRUE(model.IsModified(c, ctx));

    // Group 0 and the private kind are the values of an empty entry. With both put back nothing
    // differs any more, which shows that the change reported above came from the kept values and
    // not from a leftover of the telephone number.
    c.Group = 0;
    c.Priv = true;
    EXPECT_FALSE(model.IsModified(c, ctx));
}

// ----- Protected fields ----------------------------------------------------------------------------

TEST(EntryMapping, ClosedProtectedFieldsHoldNoPlainTextAndKeepTheStoredValue) {
    // The number and the memo are stored enciphered, the note as plain CP932 text. That is why the
    // closed note cannot rely on its stored form to stay hidden and has to be left out of the
    // control.
    TAdrsRecord rec;
    rec.MyNumber = EncryptStr("123456789018", kDefaultProtectKey);
    rec.ProtectMemo[0] = EncryptStr(Sjis("暗証"), kDefaultProtectKey);
    rec.ProtectNote = Sjis("社外秘");
    const TMappingContext closed = Context({0}, true);
    TEntryControls c;
    FillFromRecord(rec, closed, c);
    // The mask has one asterisk per character of the plain text, not per stored byte: twelve for
    // the number and two for 暗証, which takes four bytes in CP932. The note gets no mask and shows
    // empty.
    EXPECT_EQ(c.MyNumber.Text, QString("************"));
    EXPECT_EQ(c.ProtectMemo[0].Text, QString("**"));
    EXPECT_EQ(c.ProtectNote.Text, QString());
    EXPECT_TRUE(c.MyNumber.Locked);
    // The masks and the empty note are not the stored texts. The comparison must therefore not
    // take the visible text of a closed field at face value, or every closed entry with such
    // fields would count as edited.
    EXPECT_FALSE(DiffersFrom(c, rec, closed));
    // The original record is handed over, and the three protected values must come out as they
    // were stored. Storing the visible text instead would replace the number by asterisks and lose
    // the note.
    const TAdrsRecord stored = StoreToRecord(c, closed, &rec);
    EXPECT_EQ(stored.MyNumber.str(), rec.MyNumber.str());
    EXPECT_EQ(stored.ProtectMemo[0].str(), rec.ProtectMemo[0].str());
    EXPECT_EQ(stored.ProtectNote.str(), rec.ProtectNote.str());

    // Opening shows the texts; closing again keeps what was typed meanwhile.
    TMappingContext open = closed;
    // Only the closed flag differs between the two contexts, so the texts that appear next are due
    // to the change of access and not to another key or sender list.
    open.ProtectedClosed = false;
    // Works on the controls without the record, so they must carry the hidden values along while
    // the fields are closed.
    SetProtectedAccess(c, open);
    EXPECT_EQ(c.ProtectMemo[0].Text, QString::fromUtf8("暗証"));
    EXPECT_EQ(c.ProtectNote.Text, QString::fromUtf8("社外秘"));
    c.ProtectMemo[0].Text = QString::fromUtf8("新しい暗証");
    SetProtectedAccess(c, closed);
    // The new text has five characters and so gets five asterisks, where the old one had two.
    EXPECT_EQ(c.ProtectMemo[0].Text, QString("*****"));
    // No record is passed this time, and still the new memo is stored. The typed text must
    // therefore survive the closing inside the controls and not be fetched again from the old
    // record.
    EXPECT_EQ(StoreToRecord(c, closed).ProtectMemo[0].str(), EncryptStr(Sjis("新しい暗証"), kDefaultProtectKey));
    // The name counts from 1 while the array counts from 0, so ProtectMemo[0] is reported as
    // ProtectMemo1. A real edit is found even though the field is masked again.
    EXPECT_STREQ(FirstDifference(c, rec, closed), "ProtectMemo1");
}

TEST(EntryMapping, AFieldThatDoesNotDecipherShowsEmptyAndKeepsItsText) {
    TAdrsRecord rec;
    rec.CorpKanji = Sjis("山田商事");
    rec.MyNumber = EncryptStr("123456789018", "another key of 16");  // deciphers to the wrong length
    rec.ProtectMemo[1] = "0Z";                                        // not even hexadecimal
    const TMappingContext ctx = Context();
    TEntryControls c;
    FillFromRecord(rec, ctx, c);
    EXPECT_EQ(c.CorpKanji, QString::fromUtf8("山田商事"));  // the rest of the entry is shown
    // Both ways of failing, a wrong length and a text that is no hexadecimal, have to end in the
    // same state. The lock matters because the empty text stands for a value that could not be
    // read, not for one that the user removed.
    for (const TProtectedText* f : {&c.MyNumber, &c.ProtectMemo[1]}) {
        EXPECT_TRUE(f->Unreadable);
        EXPECT_TRUE(f->Locked);
        EXPECT_EQ(f->Text, QString());
    }
    // The stored text can be kept because the original record is passed. Built from the empty text
    // alone, a save would erase a value that another key might still open.
    const TAdrsRecord stored = StoreToRecord(c, ctx, &rec);
    EXPECT_EQ(stored.MyNumber.str(), rec.MyNumber.str());
    EXPECT_EQ(stored.ProtectMemo[1].str(), "0Z");
    EXPECT_FALSE(DiffersFrom(c, rec, ctx));
}

TEST(EntryMapping, TheSenderItemAndTheCommonMyNumber) {
    // The result is a position in this list, not a sender number: 7 gives 1 and 9 gives 2. Zero is
    // also the answer for a number that is not listed and for an empty list, so it does not prove
    // that an item exists.
    const std::vector<std::int32_t> items = {0, 7, 9};
    EXPECT_EQ(SenderItemIndex(items, 9), 2);
    EXPECT_EQ(SenderItemIndex(items, 7), 1);
    EXPECT_EQ(SenderItemIndex(items, 4), 0) << "a sender no longer listed shows as 標準";
    EXPECT_EQ(SenderItemIndex(items, 0), 0);
    EXPECT_EQ(SenderItemIndex({}, 7), 0);

    // CommonMyNumberShown takes no key, so the value is enciphered with ProtectKey() here and not
    // with the constant that the mapping tests put into their context.
    const std::string stored = EncryptStr("123456789018", ProtectKey());
    EXPECT_EQ(CommonMyNumberShown(stored, false), QStringLiteral("123456789018"));
    EXPECT_EQ(CommonMyNumberShown(stored, true), QStringLiteral("************")) << "closed: one mark a digit";
    // A setting that cannot be deciphered must give an empty text and not an exception, since
    // there is no record whose other fields would still be worth showing. An empty setting gives
    // no mask even when closed.
    EXPECT_EQ(CommonMyNumberShown("0Z", false), QString()) << "a damaged setting shows nothing";
    EXPECT_EQ(CommonMyNumberShown("", true), QString());
}

// ----- Modes and navigation state ----------------------------------------------------------------

class FakeSource : public IEntrySource {
public:
    // An index of -1 means that the list has no current row. The tests set both values directly
    // and nothing here checks that they fit together.
    int count = 0, current = -1;
    // With no current row (-1) this is true as well, so there is nothing to step back to.
    bool IsFirst() const override { return current <= 0; }
    // An empty list gives -1 >= -1 and so counts as being at its last row too. With five rows and
    // no current one, -1 >= 4 is false, which leaves stepping forward possible.
    bool IsLast() const override { return current >= count - 1; }
    int Count() const override { return count; }
    int CurrentIndex() const override { return current; }
    void SetCurrentIndex(int index) override { current = index; }
    // The navigation test asks for positions and counts alone, so no entry has to be supplied.
    bool ReadEntry(int, TAdrsRecord&) override { return false; }
};

TEST(EntryNavigation, ButtonsAndLabelsFollowTheSource) {
    struct Case {
        const char* what;
        bool source;
        int count, current;
        bool first, next;
        const char *now, *total;
    };
    // The position is shown counted from 1, so index 2 reads "3". A missing current row blanks the
    // position but keeps the total of "5", while an empty list blanks both. In the first case the
    // two numbers are not used, because a null pointer is passed instead of the source.
    const Case cases[] = {
        {"no source", false, 0, 0, false, false, "---", "---"},
        {"empty list", true, 0, -1, false, false, "---", "---"},
        {"no current row", true, 5, -1, false, true, "---", "5"},
        {"first row", true, 5, 0, false, true, "1", "5"},
        {"middle row", true, 5, 2, true, true, "3", "5"},
        {"last row", true, 5, 4, true, false, "5", "5"},
    };
    for (const Case& k : cases) {
        FakeSource s;
        s.count = k.count;
        s.current = k.current;
        const TNavigation n = NavigationOf(k.source ? &s : nullptr);
        // First and Prior share one condition and Next and Last the other, so the table holds two
        // flags for four buttons.
        EXPECT_EQ(n.First, k.first) << k.what;
        EXPECT_EQ(n.Prior, k.first) << k.what;
        EXPECT_EQ(n.Next, k.next) << k.what;
        EXPECT_EQ(n.Last, k.next) << k.what;
        EXPECT_EQ(n.NowRec.toStdString(), k.now) << k.what;
        EXPECT_EQ(n.TotalRec.toStdString(), k.total) << k.what;
    }
}

// The return value tells whether the setting changed. A new model already reports a change for
// view state 0, so its starting state is not 0 and a caller that opens the window for a new entry
// gets the signal to set it up.
TEST(EntryModel, SourceModeAndViewActiveReportOnlyAChange) {
    TEntryEditorModel m;
    EXPECT_TRUE(m.SetSourceMode(1));
    EXPECT_FALSE(m.SetSourceMode(1));
    EXPECT_TRUE(m.SetViewActive(0));
    EXPECT_FALSE(m.SetViewActive(0));
}

// ----- The prompt ----------------------------------------------------------------------------------

class FakeSaver : public IEntrySaver {
public:
    bool valid = true;
    // Anything other than kWritten counts as not written. The tests use 9 and 1 for that.
    int written = kWritten;
    std::vector<std::string> calls;
    // The call is recorded before the answer is given, so a refused check still appears in the
    // list and the tests can see that no write followed it.
    bool Validate(bool isNew) override {
        calls.push_back(isNew ? "validate new" : "validate shown");
        return valid;
    }
    int Write(bool reselect) override {
        calls.push_back(reselect ? "write reselect" : "write");
        return written;
    }
};

class EntryPrompt : public ::testing::Test {
protected:
    // The order matters: the model first gets the record to compare with, the controls are then
    // filled from the same record, and the company name is changed last. Each test thus begins
    // with exactly one edited field. The globals are reset beforehand because they decide whether
    // the question is asked at all.
    EntryPrompt() {
        ResetGlobals();
        shown.CorpKanji = Sjis("山田商事");
        model.SetShownRecord(shown);
        FillFromRecord(shown, ctx, controls);
        controls.CorpKanji = QString::fromUtf8("山田物産");
    }
    // The tests switch saving options in the shared globals, which would otherwise stay in force
    // for whichever test runs next.
    ~EntryPrompt() override { ResetGlobals(); }
    // The second argument reaches the saver as the request to select the entry again, hence "write
    // reselect" in the expected calls below.
    int Ask(bool onClose = false) { return model.SaveIfModified(onClose, true, controls, ctx, nullptr, saver); }

    TMappingContext ctx = Context();
    TAdrsRecord shown;
    TEntryEditorModel model;
    TEntryControls controls;
    FakeSaver saver;
};

TEST_F(EntryPrompt, AnswersAndWhatTheyDo) {
    struct Case {
        const char* what;
        int answer;
        bool valid;
        int written;
        int result;
        std::vector<std::string> calls;
    };
    // SaveIfModified answers 0 for saved, 1 for going on without saving and 9 for staying. The
    // result of the write is not passed through: a write that returns 1 has to become 9, since 1
    // would tell the caller that the user gave up the edits.
    const Case cases[] = {
        {"yes, written", IDYES, true, IEntrySaver::kWritten, 0, {"validate shown", "write reselect"}},
        {"yes, refused by the check", IDYES, false, IEntrySaver::kWritten, 9, {"validate shown"}},
        // A row that was not written must not let the caller step away from the edits.
        {"yes, the write failed", IDYES, true, 9, 9, {"validate shown", "write reselect"}},
        {"yes, the write declined", IDYES, true, 1, 9, {"validate shown", "write reselect"}},
        {"no", IDNO, true, IEntrySaver::kWritten, 1, {}},
        {"cancel", IDCANCEL, true, IEntrySaver::kWritten, 9, {}},
    };
    for (const Case& k : cases) {
        // One saver serves the whole table, so its calls are cleared per case. The controls are
        // left alone: even after the case that was written they still differ from the shown
        // record, so the next case is asked again.
        saver.calls.clear();
        saver.valid = k.valid;
        saver.written = k.written;
        // A new box per case makes index 0 below refer to this case's question.
        ScriptedMessageBox boxes;
        boxes.QueueAnswer(k.answer);
        EXPECT_EQ(Ask(), k.result) << k.what;
        EXPECT_EQ(saver.calls, k.calls) << k.what;
        EXPECT_TRUE(boxes.TextIs(0, "照会中のデータが変更されています  \r\n\r\n"
                                    "アドレス帳に保存する場合は「はい」  \r\n"
                                    "破棄する場合は「いいえ」  \r\n"
                                    "中止する場合は「キャンセル」  \r\n\r\n"
                                    "を押してください  "))
            << k.what;
        EXPECT_TRUE(boxes.CaptionIs(0, "Tovana2017 Ver.21.5 Omnar")) << k.what;
        EXPECT_TRUE(boxes.FlagsAre(0, MB_YESNOCANCEL | MB_ICONQUESTION)) << k.what;
    }
}

TEST_F(EntryPrompt, ANewEntryIsAskedAboutInItsOwnWordsAndValidatedAsNew) {
    // Without a shown record the model takes the entry for a new one. That chooses the other
    // wording and the check for new entries, although the controls are the same as in the tests
    // above.
    TEntryEditorModel fresh;
    ScriptedMessageBox boxes;
    boxes.QueueAnswer(IDYES);
    EXPECT_EQ(fresh.SaveIfModified(false, false, controls, ctx, nullptr, saver), 0);
    EXPECT_TRUE(boxes.TextIs(0, "入力途中のデータがあります  \r\n\r\n"
                                "アドレス帳に保存する場合は「はい」  \r\n"
                                "破棄する場合は「いいえ」  \r\n"
                                "中止する場合は「キャンセル」  \r\n\r\n"
                                "を押してください  "));
    // The second argument was false, so the write comes without the request to select the entry
    // again.
    EXPECT_EQ(saver.calls, (std::vector<std::string>{"validate new", "write"}));
}

TEST_F(EntryPrompt, SkipOnceOptionsAndNoConfirmation) {
    ScriptedMessageBox boxes;
    // The skip holds for one question. The call answers 1 despite the edit and clears the flag
    // itself, so the next one checks as usual.
    model.SetSkipSaveCheck(true);
    EXPECT_EQ(Ask(), 1);
    EXPECT_FALSE(model.SkipSaveCheck());
    EXPECT_EQ(boxes.Count(), 0u);

    // Two options govern the two occasions: gChangeData is for stepping and gFormClose for
    // closing. With the matching one off, an edited entry is given up with answer 1 and without a
    // box.
    G().gChangeData = false;
    EXPECT_EQ(Ask(false), 1);  // stepping does not check
    G().gFormClose = false;
    EXPECT_EQ(Ask(true), 1);  // nor closing
    EXPECT_EQ(boxes.Count(), 0u);

    G().gChangeData = true;
    // Leaving out the question does not leave out the check: the entry is still validated before
    // it is written.
    G().gConfirmation = false;  // saved without asking
    EXPECT_EQ(Ask(false), 0);
    EXPECT_EQ(boxes.Count(), 0u);
    // The list was never cleared in this test, so it also shows that the three earlier calls did
    // not reach the saver.
    EXPECT_EQ(saver.calls, (std::vector<std::string>{"validate shown", "write reselect"}));

    controls.CorpKanji = QString::fromUtf8("山田商事");  // nothing changed: nothing to save
    EXPECT_EQ(Ask(false), 1);
}

// ----- The window over the list window ---------------------------------------------------------------

class EntryWindow : public EntryEditorWindow {
protected:
    EntryWindow() {
        factory.all = true;
        factory.make = [this](FormKind kind, QWidget* owner) -> QWidget* {
            if (kind == FormKind::DataInquiry) return new TDataInquiry(qobject_cast<TAddressList*>(owner));
            return new FakeWindow(log, FormName(kind));
        };
    }
    std::string Label(const char* name) const { return Child<QLabel>(name)->text().toStdString(); }
    // The order is first, prior, next, last, which is how the expected vectors are to be read.
    std::vector<bool> NavButtons() const {
        std::vector<bool> out;
        for (const char* n : {"sbtnFirst", "sbtnPrior", "sbtnNext", "sbtnLast"}) out.push_back(Child<QToolButton>(n)->isEnabled());
        return out;
    }
};

TEST_F(EntryWindow, InquiryShowsTheEntryAndStepsThroughTheList) {
    Open();
    TDataInquiry* editor = Inquire(0);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->windowTitle().toStdString(), "アドレス帳情報照会");
    EXPECT_EQ(editor->SourceMode(), IEntryEditor::kSourceAddressList);
    EXPECT_EQ(editor->ViewActive(), 1);
    EXPECT_EQ(Text("nmedtCorpKanji"), Companies()[0]);
    EXPECT_EQ(Label("lblNowRec"), "1");
    EXPECT_EQ(Label("lblTotalRec"), "6");
    // The first two are off because row 0 is the first row, the same rule as in the navigation
    // table above but read from the real buttons.
    EXPECT_EQ(NavButtons(), (std::vector<bool>{false, false, true, true}));
    EXPECT_TRUE(Child<QPushButton>("btnUpdate")->isEnabled());
    EXPECT_TRUE(Child<QPushButton>("btnDelete")->isEnabled());
    EXPECT_FALSE(Child<QCheckBox>("chkContinualAdd")->isEnabled());
    EXPECT_FALSE(editor->IsModified());

    Child<QToolButton>("sbtnNext")->click();
    EXPECT_EQ(Text("nmedtCorpKanji"), Companies()[1]);
    EXPECT_EQ(Label("lblNowRec"), "2");
    EXPECT_EQ(NavButtons(), (std::vector<bool>{true, true, true, true}));
    Child<QToolButton>("sbtnLast")->click();
    EXPECT_EQ(Text("nmedtCorpKanji"), Companies()[5]);
    EXPECT_EQ(NavButtons(), (std::vector<bool>{true, true, false, false}));
    // Compared with the list's own record number for row 5, so the editor and the list must agree
    // on the entry and not merely on the company name.
    EXPECT_EQ(editor->GetRecNo(), window->GetRecNo(5));

    editor->ClearNavigation();
    EXPECT_EQ(Label("lblNowRec"), "---");
    EXPECT_EQ(Label("lblTotalRec"), "---");
    EXPECT_EQ(NavButtons(), (std::vector<bool>{false, false, false, false}));
}

TEST_F(EntryWindow, SteppingAfterAnEditAsksFirst) {
    Open();
    TDataInquiry* editor = Inquire(0);
    ASSERT_NE(editor, nullptr);
    Child<QLineEdit>("edtTel")->setText("03-9999-0000");
    ASSERT_TRUE(editor->IsModified());
    {
        // The box lives for this block alone, so its answer and its count cannot mix with those of
        // the next two steps.
        ScriptedMessageBox boxes;
        boxes.QueueAnswer(IDCANCEL);
        Child<QToolButton>("sbtnNext")->click();
        EXPECT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(Text("nmedtCorpKanji"), Companies()[0]);  // stayed, with the edit
        EXPECT_EQ(Text("edtTel"), "03-9999-0000");
    }
    {
        // "はい" with a write that failed keeps the window and the edit too.
        auto saver = std::make_unique<FakeSaver>();
        // 9 is not kWritten, so the prompt must answer that the editor stays where it is, even
        // though the user chose to save.
        saver->written = 9;
        editor->SetSaver(std::move(saver));
        ScriptedMessageBox boxes;
        boxes.QueueAnswer(IDYES);
        Child<QToolButton>("sbtnNext")->click();
        EXPECT_EQ(Text("edtTel"), "03-9999-0000");
    }
    {
        ScriptedMessageBox boxes;
        // The edit is still there after two refused steps. "No" drops it, and the entry shown next
        // starts unmodified. The failing saver is still installed but is not asked to write.
        boxes.QueueAnswer(IDNO);
        Child<QToolButton>("sbtnNext")->click();
        EXPECT_EQ(Text("nmedtCorpKanji"), Companies()[1]);
        EXPECT_FALSE(editor->IsModified());
    }
}

TEST_F(EntryWindow, TheSavePathGoesThroughTheSaverAndRefreshesTheList) {
    Open();
    TDataInquiry* editor = Inquire(0);
    ASSERT_NE(editor, nullptr);
    auto saver = std::make_unique<FakeSaver>();
    // The editor takes over the saver, so this pointer is taken before the move. It may be used
    // only as long as the editor keeps that saver.
    FakeSaver* seen = saver.get();
    editor->SetSaver(std::move(saver));
    Child<QLineEdit>("edtCustomCode")->setText("C-1");
    ScriptedMessageBox boxes;
    boxes.QueueAnswer(IDYES);
    Child<QToolButton>("sbtnNext")->click();
    // Stepping asks for a plain write without selecting the entry again, since the step itself
    // goes on to another row.
    EXPECT_EQ(seen->calls, (std::vector<std::string>{"validate shown", "write"}));
    EXPECT_EQ(Text("nmedtCorpKanji"), Companies()[1]);
    EXPECT_EQ(Label("lblNowRec"), "2");
}

TEST_F(EntryWindow, NumberSearchOpensAnEmptyNewEntry) {
    Open();
    window->Action("actNumerSearch")->trigger();
    TDataInquiry* editor = Editor();
    ASSERT_NE(editor, nullptr);
    // Gives events posted by the action a chance to run before the state of the window is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(editor->ViewActive(), 0);
    EXPECT_EQ(editor->windowTitle().toStdString(), "アドレス帳情報登録");
    EXPECT_EQ(Text("nmedtCorpKanji"), "");
    EXPECT_FALSE(Child<QPushButton>("btnUpdate")->isEnabled());
    EXPECT_TRUE(Child<QCheckBox>("chkContinualAdd")->isEnabled());
    EXPECT_FALSE(editor->IsModified());
    EXPECT_EQ(editor->GetRecNo(), -1);

    // Closing the empty window asks nothing.
    ScriptedMessageBox boxes;
    // No answer is queued, as an empty entry must close without a question.
    EXPECT_TRUE(window->Windows().Close(FormKind::DataInquiry));
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(EntryWindow, NewEntryAfterAnInquiryClearsAndKeepsTheGroup) {
    Open();
    TDataInquiry* editor = Inquire(1);  // 青木工業, group 1
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(Child<QComboBox>("cbxGroup")->currentIndex(), 1);
    EXPECT_EQ(Child<QComboBox>("cbxGroup")->itemText(1).toStdString(), " 1： 営業");
    Child<QPushButton>("bbtnNew")->click();
    EXPECT_EQ(editor->windowTitle().toStdString(), "アドレス帳情報登録");
    EXPECT_EQ(Text("nmedtCorpKanji"), "");
    EXPECT_EQ(Child<QComboBox>("cbxGroup")->currentIndex(), 1);
    // The list gives up its current row as well, which is what turns the position label to "---".
    // Otherwise the editor would show a new entry beside the number of an old one.
    EXPECT_EQ(window->CurrentIndex(), -1);
    EXPECT_EQ(Label("lblNowRec"), "---");
    // The kept group differs from the default record's.
    ScriptedMessageBox boxes;
    boxes.QueueAnswer(IDNO);
    // "No" drops the entry and lets the window close, so Close reports success.
    EXPECT_TRUE(window->Windows().Close(FormKind::DataInquiry));
    EXPECT_TRUE(boxes.TextIs(0, "入力途中のデータがあります  \r\n\r\n"
                                "アドレス帳に保存する場合は「はい」  \r\n"
                                "破棄する場合は「いいえ」  \r\n"
                                "中止する場合は「キャンセル」  \r\n\r\n"
                                "を押してください  "));
}

TEST_F(EntryWindow, ADirectoryRecordCountsAsAChangeOnlyWithoutOutOfTarget) {
    Open();
    for (bool outOfTarget : {true, false}) {
        G().gOutOfTarget = outOfTarget;
        window->Action("actNumerSearch")->trigger();
        TDataInquiry* editor = Editor();
        ASSERT_NE(editor, nullptr);
        // Ticked beforehand, so that the checks below show that ShowForRegister clears it and not
        // just that it was never set.
        Child<QCheckBox>("chkContinualAdd")->setChecked(true);
        editor->ShowForRegister([](TEntryControls& c) {
            c.Priv = false;
            c.CorpKanji = QString::fromUtf8("鈴木食品");
            c.Tel = "0455551234";
        });
        EXPECT_EQ(editor->windowTitle().toStdString(), "アドレス帳情報登録");
        EXPECT_FALSE(Child<QCheckBox>("chkContinualAdd")->isChecked());
        EXPECT_FALSE(Child<QCheckBox>("chkContinualAdd")->isEnabled());
        EXPECT_FALSE(Child<QPushButton>("btnUpdate")->isEnabled());
        // The content is the same in both rounds, so the option alone decides whether the filled
        // entry counts as a change.
        EXPECT_EQ(editor->IsModified(), !outOfTarget) << outOfTarget;
        // With the option off the entry counts as modified, and closing would ask a question for
        // which no answer has been prepared.
        editor->SetSkipSaveCheck(true);
        EXPECT_TRUE(window->Windows().Close(FormKind::DataInquiry));
        // Carries out a pending deferred deletion now, as no event loop runs between the rounds.
        // The next round should find a new editor and not the closed one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(EntryWindow, ClosedProtectedFieldsAreMaskedReadOnlyAndKeptThroughASave) {
    MakeBook("保護", {{0, "保護商事", "ﾎｺﾞｼｮｳｼﾞ", "0311112222", 0, "123456789018"}});
    ListBook("保護");
    G().gAdrsName = Sjis("保護");
    // A set administrator password together with administrator mode off is what closes the
    // protected fields here.
    G().gAdminPassword = "pbkdf2-sha256$1000$c2FsdA$aGFzaA";
    G().gAdminMode = false;
    Open();
    TDataInquiry* editor = Inquire(0);
    ASSERT_NE(editor, nullptr);
    auto* number = Child<QLineEdit>("edtMyNumber");
    EXPECT_EQ(number->text().toStdString(), "************");
    EXPECT_TRUE(number->isReadOnly());
    EXPECT_TRUE(Child<QLineEdit>("edtProtectMemo1")->isReadOnly());
    // The note shows no asterisks. It is disabled and covered by a label, and both must change
    // together when the access changes.
    EXPECT_FALSE(Child<QPlainTextEdit>("mmoProtectNote")->isEnabled());
    EXPECT_FALSE(Child<QLabel>("pnlProtectNoteMask")->isHidden());
    EXPECT_FALSE(editor->IsModified());

    // What a save writes keeps the stored number.
    const TAdrsRecord& shown = *editor->Model().ShownRecord();
    // Uses the editor's own controls, context and shown record, so the masked text in the control
    // is tested on the way that leads to a stored entry.
    const TAdrsRecord saved = StoreToRecord(editor->Controls(), editor->MappingContext(), &shown);
    EXPECT_EQ(saved.MyNumber.str(), EncryptStr("123456789018", ProtectKey()));

    // Administrator mode opens them.
    G().gAdminMode = true;
    // The editor takes up the changed mode through this call, which exchanges the mask for the
    // number. That exchange must not count as an edit.
    editor->UpdateProtectMemoAccess();
    EXPECT_EQ(number->text().toStdString(), "123456789018");
    EXPECT_FALSE(number->isReadOnly());
    EXPECT_TRUE(Child<QLabel>("pnlProtectNoteMask")->isHidden());
    EXPECT_FALSE(editor->IsModified());
}

TEST_F(EntryWindow, TypedTextStopsAtTheFieldsByteLimitWithoutSplittingACharacter) {
    TDataInquiry editor(nullptr);
    struct Case {
        const char* edit;
        const char* typed;  // UTF-8
        const char* kept;
    };
    // The address stops at 16 two-byte characters, which is 32 bytes. The customer code holds one
    // single byte and nine two-byte characters, 19 bytes; a tenth would make 21 and pass the
    // limit, so it is left out whole instead of being cut in half. The name is measured in
    // characters, not in bytes.
    const Case cases[] = {
        {"edtTel", "03-1234-5678-90", "03-1234-5678-"},              // 13 bytes
        {"edtAdrs1", "東京都千代田区丸の内一丁目二番三号四階", "東京都千代田区丸の内一丁目二番三"},  // 32 bytes
        {"edtCustomCode", "A顧客コード番号だよね", "A顧客コード番号だよ"},  // 19 bytes: the next would split
        {"nmedtNameKanji", "寿限無寿限無五劫の擦り切れ海砂利水魚", "寿限無寿限無五劫の擦り切れ海砂"},  // 15 characters
    };
    for (const Case& k : cases) {
        auto* edit = editor.findChild<QLineEdit*>(QString::fromLatin1(k.edit));
        ASSERT_NE(edit, nullptr) << k.edit;
        edit->clear();
        edit->insert(QString::fromUtf8(k.typed));  // as typing does
        EXPECT_EQ(edit->text().toStdString(), k.kept) << k.edit;
    }
}

// The fields of digits, URLs and e-mail addresses take no input method: one left on, as office
// users leave Mozc, types full-width digits that the byte limit cuts. A number pasted in full width
// fits whole, with the dashes an input method types for '-'; a URL keeps its ー.
TEST_F(EntryWindow, SingleByteFieldsTakeNoInputMethod) {
    TDataInquiry editor(nullptr);
    // The conversion to half width has to come before the limit is applied: the fax number is 14
    // characters once converted and loses just its last digit. Thirteen digits in a My Number
    // field all stay, so taking out the separators does not shorten a number that is too long.
    ExpectSingleByteFields(editor, {
        {"edtTel", "０３－１２３４－５６７８", "03-1234-5678"},
        {"edtFax", "０３ー１２３４ー５６７８９０", "03-1234-56789"},  // 13 bytes once half-width
        {"edtPortable1", "０９０‐１２３４‐５６７８", "090-1234-5678"},
        {"edtPortable2", "０８０−１２３４―５６７８", "080-1234-5678"},
        {"edtPos", "１００－０００５", "100-0005"},
        {"edtMyNumber", "１２３４５６７８９０１８", "123456789018"},
        {"edtJointMyNumber1", "１２３４", "1234"},
        {"edtJointMyNumber5", "５６７８", "5678"},
        // A My Number written in groups keeps its twelve digits: its hyphens and blanks go.
        {"edtMyNumber", "１２３４ー５６７８ー９０１２", "123456789012"},
        {"edtJointMyNumber2", "1234-5678-9012", "123456789012"},
        {"edtJointMyNumber3", "1234 5678 9012", "123456789012"},
        {"edtJointMyNumber4", "１２３４　５６７８－９０１２３", "1234567890123"},
        {"edtURL", "https://example.jp/ブログー", "https://example.jp/ブログー"},
        {"edtEMail1", "sato@example.jp", "sato@example.jp"},
        {"edtEMail2", nullptr, nullptr},
    });
    // The counter-check: it shows that the input method is refused by particular fields and not by
    // the editor as a whole.
    EXPECT_TRUE(AcceptsInputMethod(*editor.findChild<QWidget*>("nmedtNameKanji"))) << "a name takes it";
}

// The fields the user cannot change take nothing an input method left on sends them, so that
// 登録 stores what they showed.
TEST_F(EntryWindow, ReadOnlyFieldsTakeNoInputMethodText) {
    TDataInquiry editor(nullptr);
    ExpectReadOnlyFields(editor, {"edtJisCode", "edtPubDate", "edtEnvMyNumber", "edtAddDateTime", "edtUpdDateTime"});
}

TEST_F(EntryWindow, TheFactoryOfTheProgramMakesTheEditor) {
    EXPECT_TRUE(ProgramFormFactory().Has(FormKind::DataInquiry));
    // Created without an owner, so the caller has to delete the widget, which the unique_ptr does.
    std::unique_ptr<QWidget> w(ProgramFormFactory().Create(FormKind::DataInquiry, nullptr));
    EXPECT_NE(dynamic_cast<IEntryEditor*>(w.get()), nullptr);
    EXPECT_EQ(w->objectName().toStdString(), "DataInquiry");
}

}  // namespace
