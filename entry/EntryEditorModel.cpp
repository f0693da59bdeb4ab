/*
 * Moves an address entry between its stored record and the editor's controls, and decides from the
 * same rules whether the entry was edited and must be saved. One table, built once, holds for each
 * field how to show it, store it and compare it; filling, storing and comparing are plain loops
 * over that table, so a field missing from it takes part in none of the three. Protected fields
 * keep their stored bytes beside the text on screen, so that a masked field can be saved
 * unchanged. The model compares the controls with the shown record, a baseline or a default
 * record, and SaveIfModified turns the result into a prompt, a validation and a write.
 */
#include "entry/EntryEditorModel.h"

#include <functional>

#include "platform/AppInfo.h"
#include "app/shared/AppSubMsgBox.h"
#include "app/shared/AppSubText.h"
#include "app/shared/FieldCipher.h"
#include "platform/MessageBoxService.h"
#include "platform/QtText.h"
#include "app/settings/Settings.h"
#include "platform/SilentAbort.h"
#include "platform/text/SjisLiteral.h"
#include "platform/text/TrimBlanks.h"

namespace qv {

using text::Sjis;

namespace {

QString Shown(std::string_view stored) { return FromCp932(stored); }
std::string Cp(const QString& s) { return ToCp932(s); }
// Returns a string of its own rather than a view, because TextDiffers passes in the temporary that
// Cp makes.
std::string Trimmed(std::string_view s) { return std::string(TrimBlanks(s)); }
std::string Digits(std::string_view s) { return ExtractNumChars(s, kNumDigits); }

// ----- Protected fields ----------------------------------------------------------------------------

enum class Protection { Enciphered, Hidden };

// One asterisk per character, so a masked field still shows how long its text is: four characters
// give "****".
QString Mask(const QString& plain) { return QString(plain.size(), QLatin1Char('*')); }

// The stored text into the control. A text that does not decipher leaves the field empty and
// locked instead of ending the display of the whole entry.
void ShowProtected(std::string_view stored, Protection kind, const TMappingContext& ctx, TProtectedText& f) {
    // Starts from a fresh value so that Unreadable, Locked and Text of the entry shown before do
    // not carry over. This also empties the old Kept, so stored must not be a view into f.
    f = TProtectedText{};
    // Kept is filled before deciphering is tried, so even a text that cannot be read can be
    // written back byte for byte.
    f.Kept = std::string(stored);
    QString plain;
    if (kind == Protection::Enciphered) {
        try {
            plain = FromCp932(DecryptStr(stored, ctx.Key));
        } catch (const SilentAbort&) {
            f.Unreadable = true;
        } catch (const EAESError&) {
            f.Unreadable = true;
        }
    } else {
        plain = FromCp932(stored);
    }
    // An unreadable field is locked even when the protected fields are open. StoredProtected then
    // returns Kept, and saving the entry does not replace the stored text with the empty one on
    // screen.
    if (f.Unreadable) {
        f.Locked = true;
        return;
    }
    // From here Locked means that Text is a mask or empty and does not hold the real value; the
    // code that stores or unlocks the field relies on this.
    f.Locked = ctx.ProtectedClosed;
    if (!f.Locked) f.Text = plain;
    else if (kind == Protection::Enciphered) f.Text = Mask(plain);
    // a closed note shows nothing: its panel covers it
}

// The field as the record should hold it. Both the store and the comparison of a protected row go
// through here, so they agree on what counts as the field's value.
std::string StoredProtected(const TProtectedText& f, Protection kind, const TMappingContext& ctx) {
    // The text of a locked field may be asterisks, which must not be enciphered and saved in place
    // of the value. Kept is what was loaded, or what SetAccess stored when it closed the field.
    if (f.Locked) return f.Kept;
    return kind == Protection::Enciphered ? EncryptStr(Cp(f.Text), ctx.Key) : Cp(f.Text);
}

// Brings one field to the state ctx asks for, keeping edits that are not saved yet. A field
// already in that state is left alone, and an unreadable one stays locked when the others open.
void SetAccess(TProtectedText& f, Protection kind, const TMappingContext& ctx) {
    if (ctx.ProtectedClosed && !f.Locked) {
        const QString plain = f.Text;
        TMappingContext open = ctx;
        open.ProtectedClosed = false;
        // Must run before Locked is set: for a locked field StoredProtected would return the old
        // Kept, and the text typed since loading would be lost.
        f.Kept = StoredProtected(f, kind, open);
        f.Locked = true;
        f.Text = kind == Protection::Enciphered ? Mask(plain) : QString();
    } else if (!ctx.ProtectedClosed && f.Locked && !f.Unreadable) {
        // A copy is needed because ShowProtected takes a view and resets f first, which would
        // empty the text it is about to read.
        const std::string kept = f.Kept;
        ShowProtected(kept, kind, ctx, f);
    }
}

// Visits the protected fields with the same kind their rows have in BuildMapping. A protected
// field added to the table must be added here too, or it would not follow when access is opened or
// closed.
template <class Fn>
void ForEachProtected(TEntryControls& c, Fn fn) {
    fn(c.MyNumber, Protection::Enciphered);
    for (TProtectedText& f : c.JointMyNumber) fn(f, Protection::Enciphered);
    for (TProtectedText& f : c.ProtectMemo) fn(f, Protection::Enciphered);
    fn(c.ProtectNote, Protection::Hidden);
}

// ----- The mapping table ---------------------------------------------------------------------------

// How a text field goes between record and control.
enum class Rule {
    Trimmed,  // shown as stored, stored and compared trimmed
    Digits,   // shown as stored, stored and compared as its digits
    PubDate,  // a date "YYYYMM" shown as " YYYY年MM月", stored and compared as digits
    Pos,      // a postal code shown with its hyphen, stored and compared as digits
    Code,     // a read-only code: stored trimmed, the control's text compared with the trimmed value
    WideHex,  // a wide name stored as "@XXXX" groups, stored and compared trimmed
};

using ShowFn = std::function<void(TAdrsRecord&, const TMappingContext&, TEntryControls&)>;
using StoreFn = std::function<void(const TEntryControls&, const TMappingContext&, TAdrsRecord&)>;
using DiffersFn = std::function<bool(const TEntryControls&, const TAdrsRecord&, const TMappingContext&)>;

// One line of the table. The name is what FirstDifference returns, and show takes a changeable
// record because the Sender row may correct it.
struct MappingRow {
    std::string name;
    ShowFn show;
    StoreFn store;
    DiffersFn differs;
};

// What the control shows for a stored text. Trimmed, Digits and Code fall to the default and
// appear with any blanks they were stored with; trimming happens on storing or comparing.
QString ShowText(Rule rule, std::string_view stored) {
    switch (rule) {
    case Rule::PubDate: return PubDateShown(stored);
    case Rule::Pos: return PosShown(stored);
    case Rule::WideHex: return QString::fromStdU16String(DecodeWideHex(stored));
    default: return Shown(stored);
    }
}

// The reverse of ShowText, in the record's encoding. For the digit rules the decoration drops out:
// " 2024年03月" becomes "202403" and "123-4567" becomes "1234567".
std::string StoreText(Rule rule, const QString& text) {
    switch (rule) {
    case Rule::Digits:
    case Rule::PubDate:
    case Rule::Pos: return Digits(Cp(text));
    case Rule::WideHex: return EncodeWideHex(TrimBlanks(text).toStdU16String());
    default: return Cp(TrimBlanks(text));
    }
}

// Compares after bringing both sides to a common form, so what ShowText adds does not count as an
// edit: a postal code shown as "123-4567" equals the stored "1234567".
bool TextDiffers(Rule rule, const QString& text, std::string_view stored) {
    switch (rule) {
    case Rule::Digits:
    case Rule::PubDate:
    case Rule::Pos: return Digits(Cp(text)) != Digits(stored);
    case Rule::Code: return Cp(text) != Trimmed(stored);
    // Compares the decoded names, not the "@XXXX" groups, so two stored spellings that decode to
    // the same name are equal.
    case Rule::WideHex: return TrimBlanks(text) != TrimBlanks(QString::fromStdU16String(DecodeWideHex(stored)));
    default: return Trimmed(Cp(text)) != Trimmed(stored);
    }
}

// ctl and field are accessors taking the controls / the record, const or not.
template <class Ctl, class Field>
MappingRow TextRow(std::string name, Rule rule, Ctl ctl, Field field) {
    // The three functions capture the rule and both accessors by copy, since they live on in the
    // static table after this call returns. The accessors are generic, so the same one gives a
    // writable reference in show and a const one in differs.
    return {std::move(name),
            [=](TAdrsRecord& r, const TMappingContext&, TEntryControls& c) { ctl(c) = ShowText(rule, field(r).str()); },
            [=](const TEntryControls& c, const TMappingContext&, TAdrsRecord& r) { field(r) = StoreText(rule, ctl(c)); },
            [=](const TEntryControls& c, const TAdrsRecord& r, const TMappingContext&) {
                return TextDiffers(rule, ctl(c), field(r).str());
            }};
}

template <class Ctl, class Field>
MappingRow ProtectedRow(std::string name, Protection kind, Ctl ctl, Field field) {
    return {std::move(name),
            [=](TAdrsRecord& r, const TMappingContext& ctx, TEntryControls& c) { ShowProtected(field(r).str(), kind, ctx, ctl(c)); },
            [=](const TEntryControls& c, const TMappingContext& ctx, TAdrsRecord& r) { field(r) = StoredProtected(ctl(c), kind, ctx); },
            [=](const TEntryControls& c, const TAdrsRecord& r, const TMappingContext& ctx) {
                // Compares stored forms. A locked field gives Kept and so equals the record it was
                // loaded from; an open one is enciphered again and counts as unchanged when that
                // yields the stored bytes.
                return StoredProtected(ctl(c), kind, ctx) != field(r).str();
            }};
}

// A value the control holds as it is stored.
template <class Ctl, class Field>
MappingRow ValueRow(std::string name, Ctl ctl, Field field) {
    // No conversion or trimming, so control and record need types that can be assigned to and
    // compared with each other.
    return {std::move(name), [=](TAdrsRecord& r, const TMappingContext&, TEntryControls& c) { ctl(c) = field(r); },
            [=](const TEntryControls& c, const TMappingContext&, TAdrsRecord& r) { field(r) = ctl(c); },
            [=](const TEntryControls& c, const TAdrsRecord& r, const TMappingContext&) { return ctl(c) != field(r); }};
}

#define QV_CTL(member) [](auto& c) -> auto& { return c.member; }
#define QV_FIELD(member) [](auto& r) -> auto& { return r.member; }

std::string Numbered(const char* family, int n) { return NumberedField(family, n); }

// The order of the rows is the order in which fields are shown, stored and compared, so it also
// decides which name FirstDifference returns when several fields differ.
std::vector<MappingRow> BuildMapping() {
    std::vector<MappingRow> m;
    m.push_back(ValueRow("Group", QV_CTL(Group), QV_FIELD(Group)));
    m.push_back(TextRow("CustomCode", Rule::Trimmed, QV_CTL(CustomCode), QV_FIELD(CustomCode)));
    m.push_back(TextRow("Tel", Rule::Digits, QV_CTL(Tel), QV_FIELD(Tel)));
    // The control knows two states, the record more: 3 is the main number and every other value
    // reads as not set. A stored 1 with the button up therefore counts as unchanged, although a
    // store writes 0.
    m.push_back({"TelDiv", [](TAdrsRecord& r, const TMappingContext&, TEntryControls& c) { c.MainNumber = r.TelDiv == 3; },
                 [](const TEntryControls& c, const TMappingContext&, TAdrsRecord& r) { r.TelDiv = c.MainNumber ? 3 : 0; },
                 [](const TEntryControls& c, const TAdrsRecord& r, const TMappingContext&) { return c.MainNumber != (r.TelDiv == 3); }});
    m.push_back(TextRow("Fax", Rule::Digits, QV_CTL(Fax), QV_FIELD(Fax)));
    m.push_back(TextRow("PubDate", Rule::PubDate, QV_CTL(PubDate), QV_FIELD(PubDate)));
    m.push_back(TextRow("Portable1", Rule::Digits, QV_CTL(Portable1), QV_FIELD(Portable1)));
    m.push_back(TextRow("Portable2", Rule::Digits, QV_CTL(Portable2), QV_FIELD(Portable2)));
    m.push_back(TextRow("Pos", Rule::Pos, QV_CTL(Pos), QV_FIELD(Pos)));
    m.push_back(TextRow("Tdfkn", Rule::Trimmed, QV_CTL(Tdfkn), QV_FIELD(Tdfkn)));
    m.push_back(TextRow("Adrs1", Rule::Trimmed, QV_CTL(Adrs1), QV_FIELD(Adrs1)));
    m.push_back(TextRow("Adrs2", Rule::Trimmed, QV_CTL(Adrs2), QV_FIELD(Adrs2)));
    m.push_back(TextRow("Adrs3", Rule::Trimmed, QV_CTL(Adrs3), QV_FIELD(Adrs3)));
    m.push_back(TextRow("AdrsKana", Rule::Trimmed, QV_CTL(AdrsKana), QV_FIELD(AdrsKana)));
    m.push_back(TextRow("JisCode", Rule::Code, QV_CTL(JisCode), QV_FIELD(JisCode)));
    m.push_back(TextRow("KajoCode", Rule::Code, QV_CTL(KajoCode), QV_FIELD(KajoCode)));
    m.push_back(ValueRow("Latitude", QV_CTL(PosLatitude), QV_FIELD(Latitude)));
    m.push_back(ValueRow("Longitude", QV_CTL(PosLongitude), QV_FIELD(Longitude)));
    m.push_back(ValueRow("PrivCorp", QV_CTL(Priv), QV_FIELD(PrivCorp)));
    m.push_back(ProtectedRow("MyNumber", Protection::Enciphered, QV_CTL(MyNumber), QV_FIELD(MyNumber)));
    m.push_back(TextRow("CorpKanji", Rule::Trimmed, QV_CTL(CorpKanji), QV_FIELD(CorpKanji)));
    m.push_back(TextRow("CorpKana", Rule::Trimmed, QV_CTL(CorpKana), QV_FIELD(CorpKana)));
    m.push_back(TextRow("Dptmnt", Rule::Trimmed, QV_CTL(Dptmnt), QV_FIELD(Dptmnt)));
    m.push_back(TextRow("Post", Rule::Trimmed, QV_CTL(Post), QV_FIELD(Post)));
    m.push_back(TextRow("EmployeeNo", Rule::Trimmed, QV_CTL(EmployeeNo), QV_FIELD(EmployeeNo)));
    m.push_back(TextRow("NameKanji", Rule::WideHex, QV_CTL(NameKanji), QV_FIELD(NameKanji)));
    // The reading is kept as CP932: converting it to wide text and back is what FromCp932 and
    // ToCp932 do.
    m.push_back(TextRow("NameKana", Rule::Trimmed, QV_CTL(NameKana), QV_FIELD(NameKana)));
    m.push_back(TextRow("Honor", Rule::Trimmed, QV_CTL(Honor), QV_FIELD(Honor)));
    m.push_back(ValueRow("IgnoreName", QV_CTL(IgnoreName), QV_FIELD(IgnoreName)));
    m.push_back(TextRow("URL", Rule::Trimmed, QV_CTL(URL), QV_FIELD(URL)));
    m.push_back(TextRow("EMail1", Rule::Trimmed, QV_CTL(EMail1), QV_FIELD(EMail1)));
    m.push_back(TextRow("EMail2", Rule::Trimmed, QV_CTL(EMail2), QV_FIELD(EMail2)));
    // The index is captured by copy because the accessors outlive the loop. Arrays count from 0
    // and field names from 1, so Joint[0] belongs to number 1.
    for (std::size_t i = 0; i < 5; ++i)
        m.push_back(TextRow(Numbered("Joint", int(i) + 1), Rule::WideHex, [i](auto& c) -> auto& { return c.Joint[i]; },
                            [i](auto& r) -> auto& { return r.Joint[i]; }));
    for (std::size_t i = 0; i < 5; ++i)
        m.push_back(TextRow(Numbered("JointHonor", int(i) + 1), Rule::Trimmed,
                            [i](auto& c) -> auto& { return c.JointHonor[i]; }, [i](auto& r) -> auto& { return r.JointHonor[i]; }));
    for (std::size_t i = 0; i < 5; ++i)
        m.push_back(ProtectedRow(Numbered("JointMyNumber", int(i) + 1), Protection::Enciphered,
                                 [i](auto& c) -> auto& { return c.JointMyNumber[i]; },
                                 [i](auto& r) -> auto& { return r.JointMyNumber[i]; }));
    m.push_back(ValueRow("JointOwner", QV_CTL(JointOwnerNo), QV_FIELD(JointOwner)));
    m.push_back(ValueRow("JointPrint", QV_CTL(JointPrintM), QV_FIELD(JointPrint)));
    for (std::size_t i = 0; i < 5; ++i)
        m.push_back(ValueRow(Numbered("JointPrint", int(i) + 1), [i](auto& c) -> auto& { return c.JointPrints[i]; },
                             [i](auto& r) -> auto& { return r.JointPrints[i]; }));
    m.push_back({"PrintTarget",
                 [](TAdrsRecord& r, const TMappingContext&, TEntryControls& c) {
                     c.PrintTarget = r.PrintTarget == 1;
                     c.PrintException = r.PrintTarget == 2;
                 },
                 [](const TEntryControls& c, const TMappingContext&, TAdrsRecord& r) {
                     // The record has one number for two buttons; if both were down, PrintTarget
                     // would win.
                     r.PrintTarget = c.PrintTarget ? 1 : c.PrintException ? 2 : 0;
                 },
                 [](const TEntryControls& c, const TAdrsRecord& r, const TMappingContext&) {
                     // A difference is a button down while the record has 0, or the recorded
                     // button being up. With 2 stored, PrintException down is unchanged, and
                     // switching to PrintTarget alone differs because PrintException is then up.
                     return ((c.PrintTarget || c.PrintException) && r.PrintTarget == 0) ||
                            (!c.PrintTarget && r.PrintTarget == 1) || (!c.PrintException && r.PrintTarget == 2);
                 }});
    m.push_back({"Sender",
                 [](TAdrsRecord& r, const TMappingContext& ctx, TEntryControls& c) {
                     // Item 0 stands for no sender, so the search begins at 1 and leaves 0 when
                     // the record's sender is not in the list.
                     c.SenderItem = 0;
                     for (std::size_t i = 1; i < ctx.SenderItems.size(); ++i)
                         if (ctx.SenderItems[i] == r.Sender) {
                             c.SenderItem = int(i);
                             break;
                         }
                     // Writes to the record itself: a sender that is no longer in the list becomes
                     // 0 there as well. Without this SenderNo and the record would have to
                     // disagree, or the control would keep a number it has no item for.
                     if (c.SenderItem == 0) r.Sender = 0;
                     c.SenderNo = r.Sender;
                 },
                 [](const TEntryControls& c, const TMappingContext&, TAdrsRecord& r) { r.Sender = c.SenderNo; },
                 [](const TEntryControls& c, const TAdrsRecord& r, const TMappingContext&) { return c.SenderNo != r.Sender; }});
    for (std::size_t i = 0; i < 8; ++i)
        m.push_back(TextRow(Numbered("Keyword", int(i) + 1), Rule::Trimmed, [i](auto& c) -> auto& { return c.Keyword[i]; },
                            [i](auto& r) -> auto& { return r.Keyword[i]; }));
    m.push_back({"Note",
                 [](TAdrsRecord& r, const TMappingContext&, TEntryControls& c) {
                     c.Note.clear();
                     if (!r.Note) return;
                     QStringList lines;
                     for (const std::string& line : *r.Note) lines << Shown(line);
                     c.Note = lines.join(QLatin1Char('\n'));
                 },
                 [](const TEntryControls& c, const TMappingContext&, TAdrsRecord& r) {
                     // An empty note is stored as no note at all, not as a note with one empty
                     // line.
                     r.Note.reset();
                     if (c.Note.isEmpty()) return;
                     QStringList lines = c.Note.split(QLatin1Char('\n'));
                     // Drops a single closing line break: "a\nb\n" splits into "a", "b" and an
                     // empty part, and two lines are stored. Further blank lines at the end are
                     // kept, so "a\n\n" is stored as "a" and an empty line.
                     if (lines.size() > 1 && lines.back().isEmpty()) lines.removeLast();
                     r.Note.emplace();
                     for (const QString& line : lines) r.Note->push_back(Cp(line));
                 },
                 [](const TEntryControls& c, const TAdrsRecord& r, const TMappingContext&) {
                     if (!r.Note) return !c.Note.isEmpty();
                     std::string joined;
                     // Joins the stored lines as the control shows them, with a break between
                     // lines and none after the last.
                     for (std::size_t i = 0; i < r.Note->size(); ++i) joined += (i ? "\n" : "") + (*r.Note)[i];
                     // The closing line break the memo gains on leaving is stored as no line.
                     QString note = c.Note;
                     if (note.size() > 1 && note.endsWith(QLatin1Char('\n'))) note.chop(1);
                     return Cp(note) != joined;
                 }});
    for (std::size_t i = 0; i < 10; ++i)
        m.push_back(ProtectedRow(Numbered("ProtectMemo", int(i) + 1), Protection::Enciphered,
                                 [i](auto& c) -> auto& { return c.ProtectMemo[i]; },
                                 [i](auto& r) -> auto& { return r.ProtectMemo[i]; }));
    m.push_back(ProtectedRow("ProtectNote", Protection::Hidden, QV_CTL(ProtectNote), QV_FIELD(ProtectNote)));
    m.push_back({"ExtLink",
                 [](TAdrsRecord& r, const TMappingContext&, TEntryControls& c) {
                     c.ExtLinks.clear();
                     if (r.ExtLink)
                         for (const std::string& line : *r.ExtLink) c.ExtLinks.push_back(Shown(line));
                 },
                 [](const TEntryControls& c, const TMappingContext&, TAdrsRecord& r) {
                     r.ExtLink.reset();
                     if (c.ExtLinks.empty()) return;
                     r.ExtLink.emplace();
                     for (const QString& link : c.ExtLinks) r.ExtLink->push_back(Cp(link));
                 },
                 [](const TEntryControls& c, const TAdrsRecord& r, const TMappingContext&) {
                     // No list and an empty list both count as 0 links, which matches the store
                     // writing no list when the control has none.
                     const std::size_t stored = r.ExtLink ? r.ExtLink->size() : 0;
                     if (stored != c.ExtLinks.size()) return true;
                     // Links are compared in order and ignoring case, so moving a link is an edit
                     // but changing only its capitals is not.
                     for (std::size_t i = 0; i < stored; ++i)
                         if (c.ExtLinks[i].compare(Shown((*r.ExtLink)[i]), Qt::CaseInsensitive) != 0) return true;
                     return false;
                 }});
    m.push_back({"SymbolMark",
                 [](TAdrsRecord& r, const TMappingContext&, TEntryControls& c) {
                     // The index is the mark's place in SymbolMarks plus 1. An empty or unknown
                     // mark leaves 0, the item for no mark.
                     c.SymbolMarkIndex = 0;
                     const auto& marks = SymbolMarks();
                     for (std::size_t i = 0; i < marks.size(); ++i)
                         if (!r.SymbolMark.empty() && r.SymbolMark == marks[i]) c.SymbolMarkIndex = int(i) + 1;
                 },
                 [](const TEntryControls& c, const TMappingContext&, TAdrsRecord& r) {
                     r.SymbolMark = c.SymbolMarkIndex >= 1 && c.SymbolMarkIndex <= 6 ? SymbolMarks()[std::size_t(c.SymbolMarkIndex - 1)]
                                                                                     : std::string();
                 },
                 [](const TEntryControls& c, const TAdrsRecord& r, const TMappingContext&) {
                     // An empty mark is settled here, because the text of item 0 is not empty and
                     // would differ from it below. A stored mark outside the list shows as item 0
                     // and is reported as a difference.
                     if (r.SymbolMark.empty()) return c.SymbolMarkIndex != 0;
                     // the combo's text: the first item reads "指定しない"
                     const std::string shown = c.SymbolMarkIndex >= 1 && c.SymbolMarkIndex <= 6
                                                   ? SymbolMarks()[std::size_t(c.SymbolMarkIndex - 1)]
                                                   : Sjis("指定しない");
                     return shown != r.SymbolMark.str();
                 }});
    m.push_back(ValueRow("SymbolColor", QV_CTL(SymbolColor), QV_FIELD(SymbolColor)));
    // Display only: this row shows both times, stores nothing and reports no difference.
    // StoreToRecord carries the times over from the shown record.
    m.push_back({"AddDateTime",
                 [](TAdrsRecord& r, const TMappingContext&, TEntryControls& c) {
                     c.AddDateTime = DateTimeShown(r.AddDateTime);
                     c.UpdDateTime = DateTimeShown(r.UpdDateTime);
                 },
                 [](const TEntryControls&, const TMappingContext&, TAdrsRecord&) {},
                 [](const TEntryControls&, const TAdrsRecord&, const TMappingContext&) { return false; }});
    return m;
}

#undef QV_CTL
#undef QV_FIELD

// Built on first use and kept until the program ends, which is what lets FirstDifference return a
// pointer into a row's name.
const std::vector<MappingRow>& Mapping() {
    static const std::vector<MappingRow> rows = BuildMapping();
    return rows;
}

}  // namespace

// ----- Mapping ---------------------------------------------------------------------------------------

bool ProtectedFieldsClosed() { return !G().gAdminPassword.empty() && !G().gAdminMode; }

// The combo item for a sender number, or 0 when none matches. Item 0 is not searched, as in the
// Sender row.
int SenderItemIndex(const std::vector<std::int32_t>& senderItems, std::int32_t senderNo) {
    for (std::size_t i = 1; i < senderItems.size(); ++i)
        if (senderItems[i] == senderNo) return int(i);
    return 0;
}

// A text that cannot be deciphered gives an empty result whether closed or not, so the caller
// cannot tell it from an empty number.
QString CommonMyNumberShown(const std::string& stored, bool closed) {
    QString plain;
    try {
        plain = FromCp932(DecryptStr(stored, ProtectKey()));
    } catch (const SilentAbort&) {
    } catch (const EAESError&) {
    }
    return closed ? QString(plain.size(), QLatin1Char('*')) : plain;
}

TMappingContext ProgramMappingContext(std::vector<std::int32_t> senderItems) {
    TMappingContext ctx;
    ctx.SenderItems = std::move(senderItems);
    // Keeps item 0 present even for an empty list, as the Sender row and SenderItemIndex treat
    // that position as no sender.
    if (ctx.SenderItems.empty()) ctx.SenderItems.push_back(0);
    ctx.ProtectedClosed = ProtectedFieldsClosed();
    ctx.Key = ProtectKey();
    return ctx;
}

// The person's own item comes first, then the joints with a non-blank name. Gaps close up, so an
// item's position is not its joint number: with joints 1 and 3 named, position 2 holds number 3.
std::vector<TJointOwnerItem> JointOwnerItems(const TEntryControls& c) {
    std::vector<TJointOwnerItem> items{{0, QString::fromUtf8("本人")}};
    for (int n = 1; n <= 5; ++n) {
        const QString name = TrimBlanks(c.Joint[std::size_t(n - 1)]);
        if (!name.isEmpty()) items.push_back({n, name});
    }
    return items;
}

// What an untouched new entry would store. IsModified compares with it when there is neither a
// shown record nor a baseline, so a changed starting value of the controls must be changed here
// too.
TAdrsRecord DefaultEntryRecord() {
    TAdrsRecord rec;
    rec.PrivCorp = true;  // sbtnPriv is down in a new window
    rec.JointPrint = true;
    rec.SymbolColor = kDefaultSymbolColor;
    return rec;
}

// Empties the controls but keeps the chosen group and the private or company choice for the next
// entry.
void ClearEntryControls(TEntryControls& c, bool protectedClosed) {
    TEntryControls cleared;
    cleared.Group = c.Group;
    cleared.Priv = c.Priv;
    c = std::move(cleared);
    // When closed, the fields are locked with an empty Kept, so storing them writes empty text.
    ForEachProtected(c, [&](TProtectedText& f, Protection) { f.Locked = protectedClosed; });
}

// Takes the record by reference and may set its Sender to 0, so a later comparison must use this
// same record and not an earlier copy.
void FillFromRecord(TAdrsRecord& rec, const TMappingContext& ctx, TEntryControls& c) {
    for (const MappingRow& row : Mapping()) row.show(rec, ctx, c);
}

// Builds a new record from the controls. Pass the shown record when updating; null is for a new
// entry or a baseline.
TAdrsRecord StoreToRecord(const TEntryControls& c, const TMappingContext& ctx, const TAdrsRecord* shown) {
    TAdrsRecord rec;
    for (const MappingRow& row : Mapping()) row.store(c, ctx, rec);
    // These members are not written by any row, so without the copy an update would lose the
    // record's number, times and codes.
    if (shown) {
        rec.RecNo = shown->RecNo;
        rec.AddDateTime = shown->AddDateTime;
        rec.UpdDateTime = shown->UpdDateTime;
        rec.CodeMain = shown->CodeMain;
        rec.CodeSub = shown->CodeSub;
        rec.CodeGenre = shown->CodeGenre;
    }
    return rec;
}

// The name of the first field that differs, or null when none does. It stops at the first hit, so
// later protected fields are not enciphered for nothing.
const char* FirstDifference(const TEntryControls& c, const TAdrsRecord& ref, const TMappingContext& ctx) {
    for (const MappingRow& row : Mapping())
        if (row.differs(c, ref, ctx)) return row.name.c_str();
    return nullptr;
}

// Opens or closes the protected fields in place, without reloading the entry, so edits in the
// other controls stay.
void SetProtectedAccess(TEntryControls& c, const TMappingContext& ctx) {
    ForEachProtected(c, [&](TProtectedText& f, Protection kind) { SetAccess(f, kind, ctx); });
}

// "202403" becomes " 2024年03月". Short values are allowed: "2024" gives " 2024年月", and the length
// test keeps an even shorter one from making substr throw.
QString PubDateShown(std::string_view stored) {
    const std::string v = Trimmed(stored);
    if (v.empty()) return {};
    return QStringLiteral(" ") + Shown(v.substr(0, 4)) + QString::fromUtf8("年") + Shown(v.size() > 4 ? v.substr(4, 2) : "") +
           QString::fromUtf8("月");
}

// Splits after the third character: "1234567" becomes "123-4567" and "12345" becomes "123-45". Any
// other length is shown as stored, which includes a code that already has its hyphen.
QString PosShown(std::string_view stored) {
    if (stored.size() != 5 && stored.size() != 7) return Shown(stored);
    return Shown(stored.substr(0, 3)) + QLatin1Char('-') + Shown(stored.substr(3));
}

QString DateTimeShown(TDateTime value) {
    int y, mo, d, h, mi, s, ms;
    DecodeDateTime(value, y, mo, d, h, mi, s, ms);
    return QString::asprintf(" %04d/%02d/%02d %02d:%02d:%02d", y, mo, d, h, mi, s);
}

// ----- Modes ---------------------------------------------------------------------------------------

const TModeView& ModeView(EntryMode mode) {
    // The order must follow the values of EntryMode, since the mode is used as the index.
    static const TModeView views[] = {
        {"アドレス帳情報登録", false, true, false},   // a new entry
        {"アドレス帳情報照会", true, false, false},   // an address-book entry
        {"アドレス帳情報登録", false, false, true},   // a directory record to register
    };
    return views[static_cast<int>(mode)];
}

// Without a source the default navigation is returned. Otherwise the index counts from 0 and the
// text from 1, so index 4 of 20 reads "5" and "20"; a negative index or an empty source reads
// "---".
TNavigation NavigationOf(const IEntrySource* source) {
    TNavigation n;
    if (!source) return n;
    const int count = source->Count();
    // The count is tested first, so an empty source disables both directions whatever IsFirst and
    // IsLast answer.
    n.First = n.Prior = count > 0 && !source->IsFirst();
    n.Next = n.Last = count > 0 && !source->IsLast();
    const int current = source->CurrentIndex();
    n.NowRec = current < 0 ? QStringLiteral("---") : QString::number(current + 1);
    n.TotalRec = count == 0 ? QStringLiteral("---") : QString::number(count);
    return n;
}

// ----- The editor's state --------------------------------------------------------------------------

bool TEntryEditorModel::SetSourceMode(int mode) {
    // Returns true when the mode changed and false when it was already set, so a caller can tell
    // whether there is anything to update.
    if (mode == sourceMode_) return false;
    sourceMode_ = mode;
    return true;
}

bool TEntryEditorModel::SetViewActive(int value) {
    if (value == viewActive_) return false;
    viewActive_ = value;
    return true;
}

// Remembers the controls as they are now, so that values filled in for the user do not count as
// edits. With take false the old baseline is dropped and IsModified falls back to the default
// record.
void TEntryEditorModel::TakeBaseline(bool take, const TEntryControls& c, const TMappingContext& ctx) {
    baseline_.reset();
    if (take) baseline_ = StoreToRecord(c, ctx);
}

// The shown record comes before a baseline, and the default record is the last resort. ctx must
// carry the key the fields were loaded with, or open protected fields would compare as changed.
bool TEntryEditorModel::IsModified(const TEntryControls& c, const TMappingContext& ctx) const {
    if (shown_) return DiffersFrom(c, *shown_, ctx);
    if (baseline_) return DiffersFrom(c, *baseline_, ctx);
    return DiffersFrom(c, DefaultEntryRecord(), ctx);
}

std::string SavePromptText(bool entryShown) {
    return Sjis(entryShown ? "照会中のデータが変更されています  " : "入力途中のデータがあります  ") +
           Sjis("\r\n\r\nアドレス帳に保存する場合は「はい」  \r\n破棄する場合は「いいえ」  \r\n"
                "中止する場合は「キャンセル」  \r\n\r\nを押してください  ");
}

// Returns 0 when the entry was written, 1 when the caller may go on without a write, and 9 when it
// must stay with the edits kept.
int TEntryEditorModel::SaveIfModified(bool onClose, bool reselect, const TEntryControls& c, const TMappingContext& ctx,
                                      QWidget* owner, IEntrySaver& saver) {
    // The flag works for one call: it is cleared here, so the next call checks for edits again.
    if (skipSaveCheck_) {
        skipSaveCheck_ = false;
        return 1;
    }
    // Closing the window and moving to another entry have separate settings. With the setting off,
    // edits are given up without a prompt, and the comparison is not even run.
    const bool check = onClose ? G().gFormClose : G().gChangeData;
    if (!check || !IsModified(c, ctx)) return 1;
    // With confirmation off the entry is saved without asking, as if the answer had been yes.
    if (G().gConfirmation) {
        const int answer = ShowMsgBoxPos(owner, SavePromptText(shown_.has_value()), kProductTitle,
                                         MB_YESNOCANCEL | MB_ICONQUESTION);
        if (answer == IDNO) return 1;
        // Anything but yes or no counts as cancel, so an unexpected answer does not lose the
        // edits.
        if (answer != IDYES) return 9;
    }
    // The argument is true for a new entry. Validation runs before the write, and a failure keeps
    // the user on the entry.
    if (!saver.Validate(!shown_)) return 9;
    // Only a written row lets the caller move on: a row that was not written keeps the window and
    // its edits, as a cancel does.
    return saver.Write(reselect) == IEntrySaver::kWritten ? 0 : 9;
}

}  // namespace qv
