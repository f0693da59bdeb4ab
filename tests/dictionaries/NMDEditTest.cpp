// The name edits with the input method's events sent to them as Qt sends them: a pre-edit while the
// reading is typed (underlined), the same pre-edit highlighted once converted, a commit at the end.
// The events are the ones fcitx5-mozc sends under Xvfb (checked by hand): pre-edits with a dashed
// underline while typing (ｔ, た, たｎ, ...), the converted pre-edit with a background and a text
// colour, a commit with an empty pre-edit, and a blank outside a composition committed alone. The
// input method keeps Enter, the arrows and the Page keys during a composition, so the keys below
// are synthetic.
#include "dictionaries/NMDEdit.h"
#include "dictionaries/TntNMDEdit.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QTextCharFormat>

#include <memory>
#include <vector>

#include "platform/QtText.h"
#include "platform/text/SjisLiteral.h"

namespace qv {
namespace {

QString NmdText(const char* utf8) { return QString::fromUtf8(utf8); }

// One call of the OnConvertNeed handler as it arrived. The defaulted comparison lets a whole
// sequence be checked in one EXPECT_EQ, so an extra, missing or reordered request fails as well as
// a wrong value.
struct Request {
    QObject* sender;
    TNameDicKind kind;
    bool show;
    std::string value;
    bool operator==(const Request&) const = default;
};

// A single format covers the whole text, and the background is the only thing that tells a
// converted pre-edit from one still being typed. An empty text gives an empty pre-edit with
// nothing committed, which is how a cancelled composition looks.
void Preedit(QWidget* edit, const QString& text, bool converted = false) {
    QTextCharFormat f;
    f.setUnderlineStyle(QTextCharFormat::SingleUnderline);
    if (converted) f.setBackground(Qt::darkBlue);
    QInputMethodEvent e(text, {{QInputMethodEvent::TextFormat, 0, static_cast<int>(text.size()), f}});
    QCoreApplication::sendEvent(edit, &e);
}

// The event is built without a pre-edit, so during a composition it ends it and inserts the text
// in one step. Outside a composition it only inserts, as with the blank after a surname.
void Commit(QWidget* edit, const QString& text) {
    QInputMethodEvent e;
    e.setCommitString(text);
    QCoreApplication::sendEvent(edit, &e);
}

// Types the pre-edits of one composition and converts and commits it as kanji.
void Compose(QWidget* edit, std::initializer_list<const char*> preedits, const char* kanji) {
    for (const char* p : preedits) Preedit(edit, NmdText(p));
    Preedit(edit, NmdText(kanji), true);
    Commit(edit, NmdText(kanji));
}

class NameEdits : public ::testing::Test {
protected:
    void SetUp() override {
        kanji.SetAssociate(&kana);
        kanji.OnConvertNeed() = [this](QObject* s, TNameDicKind k, bool show, const std::string& v) {
            requests.push_back({s, k, show, v});
        };
    }
    // Pending events are run first, so that requests delivered from the event loop are counted
    // too. The list is emptied on return: each check sees only what came since the last Flush, and
    // a call with its result ignored discards the earlier requests.
    std::vector<Request> Flush() {
        QCoreApplication::processEvents();
        return std::exchange(requests, {});
    }
    Request Show(TNameDicKind k, const char* reading) { return {&kanji, k, true, text::Sjis(reading)}; }
    // The kind is read from the watch at the moment of the call, so build this after the events
    // under test. The value is empty, which does not match the hide sent on conversion, as that
    // one still carries the reading.
    Request Hide() { return {&kanji, kanji.Watch().Kind(), false, {}}; }

    // Must stay declared before the edits. Members are destroyed in reverse order, so the two
    // children leave their parent before it goes; the other way round the parent would delete
    // objects it does not own on the heap.
    QWidget form;
    TTntNMDEdit kanji{&form};
    QLineEdit kana{&form};
    std::vector<Request> requests;
};

TEST_F(NameEdits, TypingASurnameAsksAfterEachKanaAndTheCommitFillsTheReading) {
    // Each pre-edit is paired with the readings it should ask for, in half-width katakana. A
    // pre-edit that still ends in a roman letter asks for nothing: たｎ gives no request, たな gives
    // ﾀﾅ.
    const std::pair<const char*, std::vector<const char*>> steps[] = {
        {"ｔ", {}}, {"た", {"ﾀ"}}, {"たｎ", {}}, {"たな", {"ﾀﾅ"}}, {"たなｋ", {}}, {"たなか", {"ﾀﾅｶ"}},
    };
    for (const auto& [preedit, asked] : steps) {
        Preedit(&kanji, NmdText(preedit));
        std::vector<Request> want;
        for (const char* r : asked) want.push_back(Show(nkLineage, r));
        EXPECT_EQ(Flush(), want) << preedit;
    }
    // Converting hides the candidates: the reading is kept, the composition is no longer kana.
    Preedit(&kanji, NmdText("田中"), true);
    EXPECT_EQ(Flush(), (std::vector<Request>{{&kanji, nkLineage, false, text::Sjis("ﾀﾅｶ")}}));
    Commit(&kanji, NmdText("田中"));
    // The commit sends a second hide, now with an empty value. The partner is filled from the
    // reading kept since たなか, as the committed 田中 holds no kana to take it from.
    EXPECT_EQ(Flush(), std::vector<Request>{Hide()});
    EXPECT_EQ(kanji.text(), NmdText("田中"));
    EXPECT_EQ(kana.text(), NmdText("ﾀﾅｶ"));
    EXPECT_TRUE(kanji.Watch().Idle());
}

TEST_F(NameEdits, AfterTheSurnameAndABlankTheGivenNameIsAskedFor) {
    Compose(&kanji, {"た", "たな", "たなか"}, "田中");
    Commit(&kanji, NmdText("　"));  // a blank typed outside a composition
    // The full-width blank goes into the name as typed but reaches the reading as a half-width
    // one.
    EXPECT_EQ(kana.text(), NmdText("ﾀﾅｶ "));
    Flush();
    Preedit(&kanji, NmdText("は"));
    // With a surname and a blank already in the field, the kind changes from nkLineage to nkFirst,
    // and the reading asked for is that of the new composition alone, ﾊ and not ﾀﾅｶ ﾊ.
    EXPECT_EQ(Flush(), std::vector<Request>{Show(nkFirst, "ﾊ")});
    Preedit(&kanji, NmdText("はな"));
    Preedit(&kanji, NmdText("花"), true);
    Commit(&kanji, NmdText("花"));
    EXPECT_EQ(kanji.text(), NmdText("田中　花"));
    EXPECT_EQ(kana.text(), NmdText("ﾀﾅｶ ﾊﾅ"));
}

// U+3042 takes two bytes in Shift-JIS, so 14 of them make 28 and 15 make 30. The limit is counted
// on the pre-edit as typed: in half-width form the same 15 kana would be only 15 bytes.
TEST_F(NameEdits, AReadingOfThirtyBytesOrMoreAsksNothing) {
    Preedit(&kanji, QString(14, QChar(0x3042)));  // 28 bytes
    EXPECT_EQ(Flush().size(), 1u);
    Preedit(&kanji, QString(15, QChar(0x3042)));  // 30 bytes
    EXPECT_TRUE(Flush().empty());
}

TEST_F(NameEdits, TheCommitAppendsToTheReadingOrReplacesItWhenTheNameWasEmptyOrSelected) {
    struct Case {
        const char* name;
        const char* kanji;
        bool selectAll;
        const char* kanaBefore;
        const char* kanaAfter;
    } const cases[] = {
        {"empty name", "", false, "ｽｽﾞｷ", "ｻﾄｳ"},
        {"name typed on", "鈴木", false, "ｽｽﾞｷ", "ｽｽﾞｷｻﾄｳ"},
        {"name wholly selected", "鈴木", true, "ｽｽﾞｷ", "ｻﾄｳ"},
    };
    for (const Case& c : cases) {
        // The name is set before the reading because emptying a name also empties its partner; in
        // the other order an empty name could wipe the reading just prepared.
        kanji.setText(NmdText(c.kanji));
        kana.setText(NmdText(c.kanaBefore));
        if (c.selectAll) kanji.selectAll();
        // The same composition runs in each case, so only the state of the name decides the
        // result: ｻﾄｳ is added after ｽｽﾞｷ when 鈴木 stays, and takes its place when the name is
        // empty or wholly selected.
        Compose(&kanji, {"さ", "さと", "さとう"}, "佐藤");
        EXPECT_EQ(kana.text(), NmdText(c.kanaAfter)) << c.name;
    }
}

TEST_F(NameEdits, TheReadingIsCutToItsEditsLengthAndLosesWhatIsNotHalfWidth) {
    kana.setMaxLength(4);
    Compose(&kanji, {"さ", "さとう", "さとう田"}, "佐藤田");
    EXPECT_EQ(kana.text(), NmdText("ｻﾄｳ"));  // 田 dropped
    kanji.clear();
    EXPECT_EQ(kana.text(), QString());  // emptying the name empties the reading
    // In half-width form だ becomes two characters, ﾀ and a separate voicing mark. The reading is
    // therefore five characters long, ﾀﾅｶﾀﾞ, and the cut to four takes off the mark but leaves the
    // ﾀ.
    Compose(&kanji, {"た", "たなか", "たなかだ"}, "田中田");
    EXPECT_EQ(kana.text(), NmdText("ﾀﾅｶﾀ"));
}

TEST_F(NameEdits, AReadingEditFillsNoPartnerAndACancelledCompositionAddsNothing) {
    // The partner is filled only from an edit of kind itKanji. With itKana the same steps leave
    // the other field empty, though the composition itself runs as usual.
    kanji.SetInputType(itKana);
    Compose(&kanji, {"た", "たなか"}, "ﾀﾅｶ");
    EXPECT_EQ(kana.text(), QString());
    kanji.SetInputType(itKanji);
    Preedit(&kanji, NmdText("さとう"));
    // An empty pre-edit without a commit ends the composition, and the reading gathered so far is
    // dropped instead of going to the partner.
    Preedit(&kanji, QString());  // the user deleted the composition
    EXPECT_EQ(kana.text(), QString());
    EXPECT_TRUE(kanji.Watch().Idle());
}

TEST_F(NameEdits, HeldKeysGoToTheOwnerOnlyDuringAComposition) {
    std::vector<std::uint32_t> keys;
    bool use = true;
    // The handler answers through result: true means the owner has used the key and the edit must
    // not act on it, false lets the edit handle it as usual.
    kanji.OnConvertKeyDown() = [&](QObject*, std::uint32_t& key, bool& result) {
        keys.push_back(key);
        result = use;
    };
    kanji.setText(NmdText("abc"));
    kanji.setCursorPosition(1);
    auto press = [&](int key) {
        QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(&kanji, &e);
    };
    // No composition is running yet, so the key goes straight to the edit and moves the caret from
    // 1 to 2 without a call to the handler.
    press(Qt::Key_Right);
    EXPECT_TRUE(keys.empty());
    EXPECT_EQ(kanji.cursorPosition(), 2);
    Preedit(&kanji, NmdText("さ"));
    for (int k : {Qt::Key_Return, Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_Left, Qt::Key_Up, Qt::Key_Right, Qt::Key_Down})
        press(k);
    // The owner receives Windows virtual-key codes, not Qt's: 13 for Return, 33 and 34 for the
    // Page keys, 37 to 40 for left, up, right and down.
    EXPECT_EQ(keys, (std::vector<std::uint32_t>{13, 33, 34, 37, 38, 39, 40}));
    EXPECT_EQ(kanji.cursorPosition(), 2);  // the owner used them
    use = false;
    press(Qt::Key_Left);
    // The handler was called again but declined the key, so this time the caret moves, from 2 to
    // 1.
    EXPECT_EQ(kanji.cursorPosition(), 1);
}

TEST_F(NameEdits, LeavingTheFieldHidesTheCandidatesAndEndsTheComposition) {
    // The form is never shown, so focus changes are sent by hand. Focus coming in sets the hook
    // and focus going out removes it.
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    QCoreApplication::sendEvent(&kanji, &in);
    EXPECT_TRUE(kanji.Watch().Hooked());
    Preedit(&kanji, NmdText("さ"));
    Flush();
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(&kanji, &out);
    const std::vector<Request> got = Flush();
    ASSERT_FALSE(got.empty());
    // The number of hides is left open; what matters is that there is at least one and that no
    // show request is among them.
    for (const Request& r : got) EXPECT_EQ(r, Hide());  // leaving, and the composition's end
    EXPECT_TRUE(kanji.Watch().Idle());
    EXPECT_FALSE(kanji.Watch().Hooked());
}

TEST_F(NameEdits, AnEditIsNotItsOwnPartnerAndForgetsADestroyedOne) {
    // An attempt to make the edit its own partner is ignored and the earlier partner stays, so a
    // commit cannot write its reading into the name itself.
    kanji.SetAssociate(&kanji);
    EXPECT_EQ(kanji.Associate(), &kana);
    auto other = std::make_unique<QLineEdit>();
    kanji.SetAssociate(other.get());
    other.reset();
    EXPECT_EQ(kanji.Associate(), nullptr);
    Compose(&kanji, {"た"}, "田");  // no partner to fill
    EXPECT_EQ(kanji.text(), NmdText("田"));
}

// A surname is followed by a blank, full-width in the written form and half-width in the reading,
// and a given name by none. The input kind decides which form goes into the field and which into
// the partner. The cursor ends after the text, ready for the next name.
TEST(InsertDicName, PutsTheNameIntoTheFieldAndItsPartner) {
    struct Case {
        const char* name;
        TInputKind input;
        const char* field;
        bool selectAll;
        const char* partner;
        TNameDicKind kind;
        const char* fieldAfter;
        const char* partnerAfter;
    } const cases[] = {
        {"surname into an empty name", itKanji, "", false, "", nkLineage, "佐藤　", "ｻﾄｳ "},
        {"given name after the surname", itKanji, "佐藤　", false, "ｻﾄｳ ", nkFirst, "佐藤　花子", "ｻﾄｳ ﾊﾅｺ"},
        {"surname over a selected name", itKanji, "鈴木", true, "ｽｽﾞｷ", nkLineage, "佐藤　", "ｻﾄｳ "},
        {"surname into an empty reading", itKana, "", false, "", nkLineage, "ｻﾄｳ ", "佐藤　"},
        {"given name after a reading", itKana, "ｻﾄｳ ", false, "佐藤　", nkFirst, "ｻﾄｳ ﾊﾅｺ", "佐藤　花子"},
    };
    for (const Case& c : cases) {
        TTntNMDEdit edit;
        QLineEdit partner;
        edit.SetInputType(c.input);
        edit.SetAssociate(&partner);
        partner.setText(NmdText(c.partner));
        edit.setText(NmdText(c.field));
        if (c.selectAll) edit.selectAll();
        const bool kanjiEdit = c.input == itKanji;
        const QString written = c.kind == nkLineage ? NmdText("佐藤") : NmdText("花子");
        const QString reading = c.kind == nkLineage ? NmdText("ｻﾄｳ") : NmdText("ﾊﾅｺ");
        edit.InsertDicName(written, reading, c.kind);
        EXPECT_EQ(edit.text(), NmdText(c.fieldAfter)) << c.name;
        EXPECT_EQ(partner.text(), NmdText(c.partnerAfter)) << c.name;
        EXPECT_EQ(edit.cursorPosition(), edit.text().size()) << c.name;
        (void)kanjiEdit;
    }
}

TEST(InsertDicName, CutsBothEditsToTheirLengthsAndEndsTheComposition) {
    TTntNMDEdit edit;
    QLineEdit partner;
    edit.SetAssociate(&partner);
    edit.setMaxLength(3);
    partner.setMaxLength(2);
    std::vector<bool> shows;
    edit.OnConvertNeed() = [&](QObject*, TNameDicKind, bool show, const std::string&) { shows.push_back(show); };
    Preedit(&edit, NmdText("さと"));
    edit.InsertDicName(NmdText("佐藤"), NmdText("ｻﾄｳ"), nkLineage);
    EXPECT_EQ(edit.text(), NmdText("佐藤　"));
    EXPECT_EQ(partner.text(), NmdText("ｻﾄ"));
    EXPECT_TRUE(edit.Watch().Idle());
    // No events are run before this check, so it also shows that the hide is sent at once, while
    // the show request for さと had not been delivered.
    EXPECT_EQ(shows, std::vector<bool>{false});  // the candidates go with the composition
    // An input method commits what it held when it is reset: the picked name has replaced it.
    Commit(&edit, NmdText("さと"));
    EXPECT_EQ(edit.text(), NmdText("佐藤　"));
    EXPECT_EQ(partner.text(), NmdText("ｻﾄ"));

}

// In 田中abc each kanji counts two bytes and each letter one. The caret after three characters is
// thus at byte 2+2+1 = 5, and byte 4 is the caret position 2, just before the a.
TEST(XPSel, PositionsAreCountedInBytes) {
    TNMDEdit edit;
    edit.setText(NmdText("田中abc"));
    edit.setCursorPosition(3);
    EXPECT_EQ(edit.XPSelStart(), 5);
    edit.SetXPSelStart(4);
    EXPECT_EQ(edit.cursorPosition(), 2);
    edit.SetXPSelLength(2);
    EXPECT_EQ(edit.selectedText(), NmdText("ab"));
    edit.SetXPSelStart(3);  // inside 中: the caret goes after it
    EXPECT_EQ(edit.cursorPosition(), 2);
    edit.SetXPSelStart(0);
    // The length is in bytes as well: two bytes from the start select one kanji, while the same
    // length after 田中 selected two letters.
    edit.SetXPSelLength(2);
    EXPECT_EQ(edit.selectedText(), NmdText("田"));
    EXPECT_EQ(edit.XPSelLength(), 2);
}

TEST(NMDComboBox, OnlyTheEditableStyleWatchesTheComposition) {
    TNMDComboBox combo;
    EXPECT_EQ(combo.Watch(), nullptr);
    std::vector<Request> requests;
    combo.OnConvertNeed = [&](QObject* s, TNameDicKind k, bool show, const std::string& v) {
        requests.push_back({s, k, show, v});
    };
    QLineEdit kana;
    // The partner is given before the combo box is editable, when there is no watch yet, and it
    // must still be filled once there is one.
    combo.SetAssociate(&kana);
    combo.setEditable(true);
    QCoreApplication::processEvents();
    ASSERT_NE(combo.Watch(), nullptr);
    Preedit(combo.lineEdit(), NmdText("さ"));
    QCoreApplication::processEvents();
    // The events go to the inner line edit, but the sender reported is the combo box, so the owner
    // never has to know the inner widget.
    EXPECT_EQ(requests, (std::vector<Request>{{&combo, nkLineage, true, text::Sjis("ｻ")}}));
    Preedit(combo.lineEdit(), NmdText("佐"), true);
    Commit(combo.lineEdit(), NmdText("佐"));
    EXPECT_EQ(kana.text(), NmdText("ｻ"));
    combo.lineEdit()->setText(NmdText("佐藤"));
    combo.lineEdit()->setCursorPosition(2);
    // Byte 2 lies just after 佐, which is caret position 1 in the line edit; reading it back
    // through the combo box gives bytes again.
    combo.SetXPSelStart(2);
    EXPECT_EQ(combo.lineEdit()->cursorPosition(), 1);
    EXPECT_EQ(combo.XPSelStart(), 2);
}

}  // namespace
}  // namespace qv
