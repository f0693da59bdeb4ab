/*
 * Checks an entry before it is saved, writes or deletes its row, and learns typed texts into
 * histories. CheckEntry works on plain values and answers the first refusal with the control it
 * belongs to, or nothing. WriteEntryRow and DeleteEntryRow work on a table whose current index and
 * row are changed by searches, so both pick their index first; they turn table failures into
 * result values and take the table out of its edit state. The histories touch no table, and
 * UpdateHistories reports which lists changed.
 */
#include "entry/saving/EntrySaving.h"

#include "app/shared/FieldText.h"
#include "platform/NonCp932.h"

#include <array>
#include <functional>

#include "app/bookdata/AdrsCopyEngine.h"
#include "platform/AppInfo.h"
#include "app/shared/AppSubMsgBox.h"
#include "app/shared/AppSubText.h"
#include "platform/MessageBoxService.h"
#include "platform/QtText.h"
#include "platform/SilentAbort.h"
#include "platform/text/SjisLiteral.h"
#include "platform/table/Table.h"
#include "platform/table/TableError.h"
#include "platform/text/TrimBlanks.h"

namespace qv {

using text::Sjis;

namespace {

constexpr const char* kMsgCodeChars =
    "顧客コードは、以下の半角文字で入力してください  \r\n　　英数字  \r\n　　スペース  \r\n"
    "　　ハイフン（ - ）  \r\n　　スラッシュ（ / ）  ";
constexpr const char* kMsgCodeUsed = "入力した顧客コードは既に使われています  \r\n別のコードに変更してください  ";
constexpr const char* kMsgPosChars = "正しい郵便番号を入力してください  ";
constexpr const char* kMsgPosDigits = "正しい桁数の郵便番号を入力してください  ";
constexpr const char* kMsgEditGone = "変更データを参照できませんでした  ";
constexpr const char* kMsgBookFull = "最大登録件数10万件に達しました  \r\nこれ以上登録できません  ";

// One row of the number check: the control to name, the member to read through a member pointer,
// and the two refusals, so that CheckEntry runs one loop for the four fields.
struct NumberRule {
    const char* field;
    QString TEntryControls::*text;
    const char* badChars;
    const char* tooLong;
};

const std::array<NumberRule, 4> kNumberRules = {{
    {"edtTel", &TEntryControls::Tel, "電話番号は半角数字かハイフンのみが有効です  ", "電話番号は11桁以内で入力してください  "},
    {"edtFax", &TEntryControls::Fax, "FAX番号は半角数字かハイフンのみが有効です  ", "FAX番号は11桁以内で入力してください  "},
    {"edtPortable1", &TEntryControls::Portable1, "携帯番号は半角数字かハイフンのみが有効です  ",
     "携帯番号は11桁以内で入力してください  "},
    {"edtPortable2", &TEntryControls::Portable2, "携帯番号は半角数字かハイフンのみが有効です  ",
     "携帯番号は11桁以内で入力してください  "},
}};

// Compares code units rather than asking isLetterOrNumber, which would also accept full-width
// letters and digits.
bool IsCodeChar(QChar ch) {
    const char16_t u = ch.unicode();
    return u == u' ' || u == u'-' || u == u'/' || (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') ||
           (u >= u'a' && u <= u'z');
}

// Only half-width digits and hyphens; the count of digits.
bool DigitsAndHyphens(const QString& text, std::size_t& digits) {
    // On false the count stops at the bad character and must not be used; empty text gives true
    // with 0.
    digits = 0;
    for (QChar ch : text) {
        if (ch.unicode() >= u'0' && ch.unicode() <= u'9') ++digits;
        else if (ch.unicode() != u'-') return false;
    }
    return true;
}

TEntryRefusal Refusal(const char* field, const char* utf8, bool caretAtEnd = false) {
    return {field, Sjis(utf8), caretAtEnd};
}

// The table back in browse state after a failure.
void Abandon(table::Table& adrs) {
    try {
        // Cancel fits only a table with a pending edit or append; in Browse there is nothing to
        // drop. A table error from it is swallowed because the caller is already reporting a
        // failure.
        if (adrs.GetState() != table::Table::State::Browse && adrs.GetState() != table::Table::State::Inactive)
            adrs.Cancel();
    } catch (const table::TableError&) {
    }
}

int Say(QWidget* owner, const char* utf8, unsigned flags) { return ShowMsgBoxPos(owner, Sjis(utf8), kProductTitle, flags); }

// The controls whose text is stored as CP932, with the captions the editor shows for them, in the
// order of its pages. The name fields keep wide text ("@XXXX" groups) and so hold any character.
struct StoredText {
    std::string field;    // objectName
    std::string caption;  // UTF-8
    std::function<const QString&(const TEntryControls&)> text;
};

const std::vector<StoredText>& StoredTexts() {
    // Built at the first call and then left unchanged, so the c_str() pointers that
    // CheckStorableTexts puts into a refusal keep pointing to live text.
    static const std::vector<StoredText> texts = [] {
        std::vector<StoredText> t;
        auto add = [&](std::string field, std::string caption, QString TEntryControls::*member) {
            // The return type is written out: a deduced one would copy the QString, and the
            // function's reference would point to a dead temporary.
            t.push_back({std::move(field), std::move(caption), [member](const TEntryControls& c) -> const QString& { return c.*member; }});
        };
        add("edtCustomCode", "顧客コード", &TEntryControls::CustomCode);
        add("edtTdfkn", "都道府県", &TEntryControls::Tdfkn);
        add("edtAdrs1", "住所1", &TEntryControls::Adrs1);
        add("edtAdrs2", "住所2", &TEntryControls::Adrs2);
        add("edtAdrs3", "住所3", &TEntryControls::Adrs3);
        add("edtAdrsKana", "住所フリガナ", &TEntryControls::AdrsKana);
        add("nmedtCorpKanji", "会社名", &TEntryControls::CorpKanji);
        add("edtCorpKana", "会社名フリガナ", &TEntryControls::CorpKana);
        add("cbxDptmnt", "部署", &TEntryControls::Dptmnt);
        add("cbxPost", "役職", &TEntryControls::Post);
        add("edtEmployeeNo", "社員番号", &TEntryControls::EmployeeNo);
        add("nmedtNameKana", "フリガナ", &TEntryControls::NameKana);
        add("cbxHonor", "敬称", &TEntryControls::Honor);
        t.push_back({"edtMyNumber", "マイナンバー", [](const TEntryControls& c) -> const QString& { return c.MyNumber.Text; }});
        add("edtURL", "URL", &TEntryControls::URL);
        add("edtEMail1", "メールアドレス1", &TEntryControls::EMail1);
        add("edtEMail2", "メールアドレス2", &TEntryControls::EMail2);
        for (std::size_t i = 0; i < 5; ++i) {
            const std::string n = std::to_string(i + 1);
            // i is captured by value, as the function is called long after the loop has ended.
            t.push_back({"cbxJointHonor" + n, "連名" + n + "の敬称",
                         [i](const TEntryControls& c) -> const QString& { return c.JointHonor[i]; }});
            t.push_back({"edtJointMyNumber" + n, "連名" + n + "のマイナンバー",
                         [i](const TEntryControls& c) -> const QString& { return c.JointMyNumber[i].Text; }});
        }
        for (std::size_t i = 0; i < 8; ++i) {
            const std::string n = std::to_string(i + 1);
            t.push_back({(i < 5 ? "edtKeyword" : "cbxKeyword") + n, "キーワード" + n,
                         [i](const TEntryControls& c) -> const QString& { return c.Keyword[i]; }});
        }
        add("mmoNote", "メモ", &TEntryControls::Note);
        for (std::size_t i = 0; i < 10; ++i) {
            const std::string n = std::to_string(i + 1);
            t.push_back({"edtProtectMemo" + n, "保護メモ" + n,
                         [i](const TEntryControls& c) -> const QString& { return c.ProtectMemo[i].Text; }});
        }
        t.push_back({"mmoProtectNote", "保護メモ", [](const TEntryControls& c) -> const QString& { return c.ProtectNote.Text; }});
        return t;
    }();
    return texts;
}

// The first control whose text CP932 cannot hold: what is typed or pasted is stored whole or not.
std::optional<TEntryRefusal> CheckStorableTexts(const TEntryControls& c) {
    for (const StoredText& t : StoredTexts())
        if (const auto gap = FirstNonCp932(t.text(c))) return TEntryRefusal{t.field.c_str(), NonCp932Text(t.caption, *gap, true)};
    for (const QString& link : c.ExtLinks)
        if (const auto gap = FirstNonCp932(link)) return TEntryRefusal{"lvExtLink", NonCp932Text("外部リンク", *gap, true)};
    return std::nullopt;
}

}  // namespace

// ----- Validation ----------------------------------------------------------------------------------

std::optional<TEntryRefusal> CheckEntry(const TEntryControls& c, bool isNew, const TAdrsRecord* shown,
                                        const TCodeInUse& codeInUse) {
    if (auto refusal = CheckStorableTexts(c)) return refusal;
    const QString code = TrimBlanks(c.CustomCode);
    if (!code.isEmpty()) {
        for (QChar ch : code)
            if (!IsCodeChar(ch)) return Refusal("edtCustomCode", kMsgCodeChars);
        const std::string stored = ToCp932(code);
        // An unchanged code of an existing entry is not looked up, since the search would find the
        // entry's own row. An empty codeInUse skips the lookup.
        if ((isNew || !shown || stored != shown->CustomCode.str()) && codeInUse && codeInUse(stored))
            return Refusal("edtCustomCode", kMsgCodeUsed);
    }
    for (const NumberRule& rule : kNumberRules) {
        std::size_t digits = 0;
        // Empty text passes as zero digits, and hyphens do not count: "03-1234-5678" has 10.
        if (!DigitsAndHyphens(TrimBlanks(c.*rule.text), digits)) return Refusal(rule.field, rule.badChars);
        if (digits > kEntryNumberDigits) return Refusal(rule.field, rule.tooLong);
    }
    const QString pos = TrimBlanks(c.Pos);
    if (!pos.isEmpty()) {
        std::size_t digits = 0;
        if (!DigitsAndHyphens(pos, digits)) return Refusal("edtPos", kMsgPosChars, true);
        // "100-0001" counts 7 and passes; "-" alone passes the character test but counts 0 and is
        // refused here.
        if (digits != 3 && digits != 5 && digits != 7) return Refusal("edtPos", kMsgPosDigits, true);
    }
    return std::nullopt;
}

bool CustomCodeInUse(table::Table& adrs, const std::string& code) {
    // Leaves the table on this index and, after a hit, on the found row; a caller that needs its
    // place must restore it.
    adrs.SetIndexName("CustomCode");
    return adrs.FindKey({code});
}

TCodeInUse BookCodeInUse(table::Table* adrs) {
    // Holds the bare pointer, so the table must outlive the returned function. With no table, or
    // on a table error, the answer is false and CheckEntry does not refuse the code.
    return [adrs](const std::string& code) {
        if (!adrs) return false;
        try {
            return CustomCodeInUse(*adrs, code);
        } catch (const table::TableError&) {
            return false;
        }
    };
}

// ----- Writing -------------------------------------------------------------------------------------

namespace {

struct SameNumber {
    const char* index;
    TShortString<13> TAdrsRecord::*field;
    const char* label;
};

const std::array<SameNumber, 4> kSameNumbers = {{
    {"Tel", &TAdrsRecord::Tel, "電話番号"},
    {"Fax", &TAdrsRecord::Fax, "FAX番号"},
    {"Portable1", &TAdrsRecord::Portable1, "携帯番号１"},
    {"Portable2", &TAdrsRecord::Portable2, "携帯番号２"},
}};

// Asks about the first number that another row has in the same field; false when declined.
bool SameNumbersAccepted(table::Table& adrs, const TAdrsRecord& rec, QWidget* owner) {
    for (const SameNumber& n : kSameNumbers) {
        const std::string digits = ExtractNumChars((rec.*n.field).str(), kNumDigits);
        // An empty number is no match: otherwise two entries without a fax could bring up the
        // question.
        if (digits.empty()) continue;
        adrs.SetIndexName(n.index);
        if (!adrs.FindKey({digits})) continue;
        const std::string text = Sjis("既に同一の") + Sjis(n.label) + Sjis("のデータが登録されています  ") + "\r\n" +
                                 Sjis("登録しますか？  ");
        // Either answer ends the check: after Yes the remaining numbers are not compared, so there
        // is at most one question.
        return ShowMsgBoxPos(owner, text, kProductTitle, MB_YESNO | MB_ICONQUESTION) == IDYES;
    }
    return true;
}

}  // namespace

int WriteEntryRow(table::Table& adrs, const TEntryWrite& w, QWidget* owner, std::int32_t* recNo) {
    try {
        // The empty name selects the order whose key is the record number, which the search below
        // needs; an earlier check may have left another index.
        adrs.SetIndexName("");
        if (w.Edit) {
            if (!adrs.FindKey({w.Rec.RecNo})) {
                Say(owner, kMsgEditGone, MB_OK | MB_ICONERROR);
                return kWriteDeclined;
            }
            adrs.Edit();
        } else {
            // The cap is the size of the book, whatever a narrowed list shows.
            if (adrs.RecordCount() >= kMaxAdrsRecords) {
                Say(owner, kMsgBookFull, MB_OK | MB_ICONINFORMATION);
                return kWriteDeclined;
            }
            // Runs only for new rows and before Append: its searches move the table, which must
            // not happen with a row pending.
            if (w.SameNumCheck && !SameNumbersAccepted(adrs, w.Rec, owner)) return kWriteDeclined;
            adrs.Append();
        }
        PutAdrsFields(adrs, w.Rec);
        // A zero Now means the clock. One value serves both stamps, so on a new row they differ by
        // the milliseconds at most.
        const TDateTime now = w.Now != 0 ? w.Now : NowDateTime();
        if (!w.Edit) adrs.SetDateTime("AddDateTime", WithoutMilliseconds(now));
        adrs.SetDateTime("UpdDateTime", now);
        // A row that did not post is no written row: the callers would show or select another.
        adrs.Post();
        // Read before AfterPost, which may move the table, and handed out only once the flush has
        // succeeded.
        const std::int32_t written = adrs.GetInteger("RecNo");
        if (w.AfterPost) w.AfterPost();
        adrs.FlushBuffers();
        if (recNo) *recNo = written;
        return kWriteDone;
    } catch (const table::TableError&) {
    } catch (const SilentAbort&) {
    } catch (const std::exception&) {
    }
    // The caught exceptions all end here: a row still in edit is dropped, and recNo keeps the
    // caller's value.
    Abandon(adrs);
    return kWriteError;
}

bool DeleteEntryRow(table::Table& adrs, std::int32_t recNo) {
    try {
        adrs.SetIndexName("");
        // A row that is already gone counts as deleted.
        if (!adrs.FindKey({recNo})) return true;
        adrs.Delete();
        adrs.FlushBuffers();
        return true;
    } catch (const table::TableError&) {
    } catch (const std::exception&) {
    }
    Abandon(adrs);
    return false;
}

// ----- Histories -----------------------------------------------------------------------------------

bool LearnHistory(THistoryData& list, const std::string& text, TDateTime stamp) {
    if (text.empty() || !list.Loaded()) return false;
    std::string first;
    if (list.Count() > 0) list.GetText(0, first);
    // The newest text again changes nothing, not even its stamp, and spares the file write.
    if (list.Count() > 0 && first == text) return false;
    const int old = list.IndexOf(text);
    // Moves a known text to the front instead of doubling it: learning C in A, B, C finds 2,
    // deletes it and gives C, A, B.
    if (old >= 0) list.Delete(old);
    list.Insert(0, text, stamp);
    try {
        list.SaveToFile();
    } catch (const EHistoryDataError&) {
        // The row is written; a list that could not be kept stays learnt for this run.
    }
    return true;
}

std::vector<THistoryData*> UpdateHistories(const std::vector<THistoryText>& texts, TDateTime stamp) {
    std::vector<THistoryData*> changed;
    // Later texts land in front: X then Y for one list leaves Y first. List must not be null,
    // since it is dereferenced.
    for (const THistoryText& t : texts) {
        if (!LearnHistory(*t.List, t.Text, stamp)) continue;
        // Two texts may share a list, which is still reported once.
        if (std::find(changed.begin(), changed.end(), t.List) == changed.end()) changed.push_back(t.List);
    }
    return changed;
}

}  // namespace qv
