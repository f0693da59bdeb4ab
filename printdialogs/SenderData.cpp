/*
 * Converts between a row of the sender table and the plain struct of control texts, and carries
 * out the edits on both sides. ReadSenderRow and WriteSenderRow are a pair: a contact that repeats
 * the telephone or fax number is stored as the same bare digits as that number, which is how the
 * next read recognises it and shows the hyphenated form. The functions on TSenderControls touch no
 * table, while those on the table move its one shared cursor, so a caller must not assume the
 * cursor stayed put unless the function brings it back. Failures while appending, clearing or
 * deleting a row are caught and come back as results, but exceptions from searching and moving
 * pass through to the caller.
 */
#include "printdialogs/SenderData.h"

#include <exception>

#include "app/shared/AppSubText.h"
#include "platform/text/Cp932.h"
#include "app/books/DBInfo.h"
#include "entry/EntryFills.h"
#include "platform/IniFile.h"
#include "platform/QtText.h"
#include "platform/table/Table.h"
#include "platform/text/TrimBlanks.h"

namespace qv {

int gDefaultSender = 0;

TSenderIni ReadSenderIni(const std::filesystem::path& file) {
    IniFile ini(file);
    TSenderIni out;
    out.Default = ini.ReadInteger(kSenderIniSection, "Default", 0);
    out.LastNo = ini.ReadInteger(kSenderIniSection, "LastNo", 0);
    return out;
}

// Both values are written on every call, so a caller that changes one must pass the other as it
// was read, or it is overwritten.
bool WriteSenderIni(const std::filesystem::path& file, const TSenderIni& values) {
    IniFile ini(file);
    ini.WriteInteger(kSenderIniSection, "Default", values.Default);
    ini.WriteInteger(kSenderIniSection, "LastNo", values.LastNo);
    return ini.UpdateFile();
}

// The comparison is exact, with no trimming or case folding. Other functions here test the result
// against fixed numbers (1 TEL, 2 FAX, 3 TEL/FAX), so reordering kSenderHeadings would change
// which contacts follow which number.
int SenderHeadingIndex(const QString& heading) {
    for (std::size_t i = 0; i < kSenderHeadings.size(); ++i)
        if (heading == QString::fromUtf8(kSenderHeadings[i])) return static_cast<int>(i);
    return -1;
}

// Joint names win if both boxes are set, because the field can hold only one choice.
int SelectInfoOf(const TSenderControls& c) { return c.PrintJoint ? 1 : c.PrintCorp ? 2 : 0; }

// Only the length is tested: 1234567 becomes 123-4567 and 12345 becomes 123-45, while a text of
// any other length is shown as stored, apart from the trimming.
QString ShownPostalCode(std::string_view digits) {
    const std::string d(TrimBlanks(digits));
    if (d.size() == 5 || d.size() == 7) return FromCp932(d.substr(0, 3) + "-" + d.substr(3));
    return FromCp932(d);
}

namespace {

QString Trimmed(const table::Table& t, const std::string& field) { return FromCp932(TrimBlanks(t.GetString(field))); }

QString Wide(const table::Table& t, const std::string& field) {
    const std::u16string w = DecodeWideHex(TrimBlanks(t.GetString(field)));
    return QString::fromStdU16String(w);
}

std::string Text(const QString& s) { return std::string(TrimBlanks(ToCp932(s))); }

// Drops hyphens and everything else that is not a digit, so 03-1234-5678 is stored as 0312345678.
std::string Digits(const QString& s) { return ExtractNumChars(ToCp932(s), kNumDigits); }

bool IsTelHeading(int index) { return index == 1 || index == 3; }

// The text of a number edit when it holds digits or hyphens: those characters.
QString NumberText(const QString& s) { return FromCp932(ExtractNumChars(ToCp932(s), kNumDigits | kNumHyphen)); }

}  // namespace

TSenderControls ReadSenderRow(const table::Table& t, const TTelFormatter& formatTel) {
    TSenderControls c;
    // The stored digits are kept beside the formatted texts because the contact lines below are
    // compared with them in stored form.
    const std::string tel(TrimBlanks(t.GetString("Tel"))), fax(TrimBlanks(t.GetString("Fax")));
    c.Title = Trimmed(t, "Title");
    c.Name = Wide(t, "Name");
    // Without a formatter the stored digits are shown unchanged.
    c.Tel = FromCp932(formatTel ? formatTel(tel) : tel);
    c.Fax = FromCp932(formatTel ? formatTel(fax) : fax);
    c.Pos = ShownPostalCode(t.GetString("Pos"));
    c.Tdfkn = Trimmed(t, "Tdfkn");
    c.Adrs1 = Trimmed(t, "Adrs1");
    c.Adrs2 = Trimmed(t, "Adrs2");
    c.Adrs3 = Trimmed(t, "Adrs3");
    const int select = t.GetInteger("SelectInfo");
    // A SelectInfo other than 1 or 2 leaves both boxes off, so the two are never on together after
    // a read.
    c.PrintJoint = select == 1;
    c.PrintCorp = select == 2;
    for (int i = 0; i < kSenderJoints; ++i) {
        c.Joint[std::size_t(i)] = Wide(t, NumberedField("Joint", i + 1));
        c.Note[std::size_t(i)] = Trimmed(t, NumberedField("Note", i + 1));
        c.JointPrint[std::size_t(i)] = t.GetBoolean(NumberedField("JointPrint", i + 1));
    }
    c.NamePrint = t.GetBoolean("NamePrint");
    c.Corp = Trimmed(t, "Corp");
    c.Dptmnt = Trimmed(t, "Dptmnt");
    c.Post = Trimmed(t, "Post");
    int printed = 0;
    for (int i = 0; i < kSenderContacts; ++i) {
        const auto n = std::size_t(i);
        c.Head[n] = Trimmed(t, NumberedField("Head", i + 1));
        const std::string contact(TrimBlanks(t.GetString(NumberedField("Addition", i + 1))));
        c.Addition[n] = FromCp932(contact);
        // At most two lines print; a table written elsewhere may mark more.
        const bool on = t.GetBoolean(NumberedField("AdditionPrint", i + 1)) && printed < 2;
        c.AdditionPrint[n] = on;
        if (on) ++printed;
        const int heading = SenderHeadingIndex(c.Head[n]);
        // The contact takes the text of the telephone edit itself, so the two are equal strings
        // and StoredContact can match them again when the row is saved.
        if (IsTelHeading(heading) && !contact.empty() && contact == tel) c.Addition[n] = c.Tel;
        else if (heading == 2 && !contact.empty() && contact == fax) c.Addition[n] = c.Fax;
    }
    return c;
}

std::string StoredContact(const TSenderControls& c, int i) {
    const auto n = std::size_t(i);
    const int heading = SenderHeadingIndex(c.Head[n]);
    // The test is on the shown text, not on the digits. A contact typed with other hyphens than
    // the TEL edit counts as different and is stored with its hyphens.
    if (IsTelHeading(heading) && c.Addition[n] == c.Tel) return Digits(c.Addition[n]);
    if (heading == 2 && c.Addition[n] == c.Fax) return Digits(c.Addition[n]);
    return Text(c.Addition[n]);
}

void WriteSenderRow(table::Table& t, const TSenderControls& c) {
    // The byte limit comes from the table's own definition, so no field length is repeated in this
    // code.
    auto text = [&t](const std::string& field, const std::string& value) {
        t.SetString(field, cp932::CutBytes(value, std::size_t(t.Definition().fields[std::size_t(t.FieldNo(field))].width)));
    };
    auto wide = [&](const std::string& field, const QString& value) {
        // Names go from UTF-16 straight to hex without passing through CP932, so characters CP932
        // lacks survive; the other texts do not have this.
        text(field, EncodeWideHex(value.trimmed().toStdU16String()));
    };
    text("Title", Text(c.Title));
    wide("Name", c.Name);
    text("Tel", Digits(c.Tel));
    text("Fax", Digits(c.Fax));
    text("Pos", Digits(c.Pos));
    text("Tdfkn", Text(c.Tdfkn));
    text("Adrs1", Text(c.Adrs1));
    text("Adrs2", Text(c.Adrs2));
    text("Adrs3", Text(c.Adrs3));
    t.SetInteger("SelectInfo", SelectInfoOf(c));
    for (int i = 0; i < kSenderJoints; ++i) {
        wide(NumberedField("Joint", i + 1), c.Joint[std::size_t(i)]);
        text(NumberedField("Note", i + 1), Text(c.Note[std::size_t(i)]));
        t.SetBoolean(NumberedField("JointPrint", i + 1), c.JointPrint[std::size_t(i)]);
    }
    t.SetBoolean("NamePrint", c.NamePrint);
    text("Corp", Text(c.Corp));
    text("Dptmnt", Text(c.Dptmnt));
    text("Post", Text(c.Post));
    for (int i = 0; i < kSenderContacts; ++i) {
        text(NumberedField("Head", i + 1), Text(c.Head[std::size_t(i)]));
        text(NumberedField("Addition", i + 1), StoredContact(c, i));
        t.SetBoolean(NumberedField("AdditionPrint", i + 1), c.AdditionPrint[std::size_t(i)]);
    }
}

std::array<bool, kSenderContacts> ContactPrintAfterClick(std::array<bool, kSenderContacts> on, int index, bool down) {
    if (index < 0 || index >= kSenderContacts) return on;
    on[std::size_t(index)] = false;
    if (down) {
        int count = 0;
        for (bool b : on) count += b ? 1 : 0;
        if (count >= 2)
            for (int i = kSenderContacts - 1; i >= 0; --i)
                if (on[std::size_t(i)]) {
                    // One line is switched off and no more, so at most two stay on as long as the
                    // marks passed in obey that limit, as those from ReadSenderRow do.
                    on[std::size_t(i)] = false;
                    break;
                }
    }
    on[std::size_t(index)] = down;
    return on;
}

// The contact is overwritten whatever it held, also with an empty text, which keeps it equal to
// the TEL edit for StoredContact.
void CopyTelToContacts(TSenderControls& c) {
    for (int i = 0; i < kSenderContacts; ++i)
        if (IsTelHeading(SenderHeadingIndex(c.Head[std::size_t(i)]))) c.Addition[std::size_t(i)] = c.Tel;
}

void CopyFaxToContacts(TSenderControls& c) {
    for (int i = 0; i < kSenderContacts; ++i)
        if (SenderHeadingIndex(c.Head[std::size_t(i)]) == 2) c.Addition[std::size_t(i)] = c.Fax;
}

// The heading comes in as headingIndex; c.Head is neither read nor set here. When the matching
// number is empty, the contact keeps its text.
void HeadingChosen(TSenderControls& c, int i, int headingIndex) {
    const auto n = std::size_t(i);
    const QString tel = NumberText(c.Tel), fax = NumberText(c.Fax);
    if (IsTelHeading(headingIndex)) {
        if (!tel.isEmpty()) c.Addition[n] = tel;
    } else if (headingIndex == 2) {
        if (!fax.isEmpty()) c.Addition[n] = fax;
    } else if (!c.Addition[n].isEmpty() && ((!tel.isEmpty() && c.Addition[n] == tel) || (!fax.isEmpty() && c.Addition[n] == fax))) {
        // Reached for the empty heading, URL and the like, and the user's own headings (-1). Only
        // a contact that still equals one of the numbers goes; a typed mail address stays when the
        // heading changes.
        c.Addition[n].clear();
    }
}

bool FillSenderFromDicResult(TSenderControls& c, const TDicFillResult& r) {
    if (r.Private && !r.Name.empty()) c.Name = FromCp932(r.Name);
    const QString tel = FromCp932(r.Tel);
    // A postal-code or address look-up finds no number: the typed ones stay.
    if (!tel.isEmpty()) switch (r.TelKind) {
        // Kind 1 is a fax number, 2 serves both, and anything else is a telephone. The edit the
        // result does not cover is emptied so that no number of a previous entry stays beside the
        // new one.
        case 1: c.Fax = tel; c.Tel.clear(); break;
        case 2: c.Tel = tel; c.Fax = tel; break;
        default: c.Tel = tel; c.Fax.clear(); break;
    }
    // Unlike the numbers and the address, the postal code is replaced even when the result has
    // none.
    c.Pos = FromCp932(r.Pos);
    if (!r.Tdfkn.empty() || !r.Adrs1.empty() || !r.Adrs2.empty() || !r.Adrs3.empty()) {
        c.Tdfkn = FromCp932(r.Tdfkn);
        c.Adrs1 = FromCp932(r.Adrs1);
        const QString adrs2 = FromCp932(r.Adrs2), adrs3 = FromCp932(r.Adrs3);
        // With 本町 found and 本町1-2 typed, the typed text stays. An empty found text also counts as
        // a prefix, so a result without this part does not wipe what was typed.
        if (c.Adrs2.startsWith(adrs2)) {
            // A house number typed after the found town survives.
            if (!adrs3.isEmpty()) c.Adrs3 = adrs3;
        } else {
            c.Adrs2 = adrs2;
            c.Adrs3 = adrs3;
        }
    }
    if (!r.Private && !r.Name.empty()) {
        c.Corp = FromCp932(r.Name);
        return true;
    }
    return false;
}

// ----- Table operations ----------------------------------------------------------------------------

std::string NewSenderTitle(table::Table& t) {
    const std::string base = ToCp932(QStringLiteral("差出人"));
    const int count = t.RecordCount();
    if (count == 0) return base + "1";
    // Starting at the count usually needs few passes: titles 1 to 3 give 差出人3, which is taken,
    // then 差出人4. With 1 and 3 left after a deletion, 差出人2 is free at once. The loop ends because a
    // finite table cannot hold every number.
    for (int n = count;; ++n) {
        const std::string title = base + std::to_string(n);
        bool taken = false;
        for (t.First(); !t.Eof() && !taken; t.Next()) taken = TrimBlanks(t.GetString("Title")) == title;
        if (!taken) return title;
    }
}

bool TitleTakenByOther(table::Table& t, std::string_view title, int recNo) {
    const std::string_view wanted = TrimBlanks(title);
    bool taken = false;
    // The sender's own row is skipped by RecNo, so saving it under its unchanged title is no
    // duplicate.
    for (t.First(); !t.Eof() && !taken; t.Next())
        taken = t.GetInteger("RecNo") != recNo && TrimBlanks(t.GetString("Title")) == wanted;
    t.FindKey({recNo});
    return taken;
}

namespace {

void MarkNamesPrinted(table::Table& t) {
    t.SetBoolean("NamePrint", true);
    for (int i = 1; i <= kSenderJoints; ++i) t.SetBoolean(NumberedField("JointPrint", i), true);
}

// An error from Cancel is swallowed too, so the caller sees a failed post as false and never as an
// exception.
bool PostOrCancel(table::Table& t) {
    try {
        t.Post();
        return true;
    } catch (const std::exception&) {
        try {
            t.Cancel();
        } catch (const std::exception&) {
        }
        return false;
    }
}

}  // namespace

bool AppendSender(table::Table& t, int recNo, std::string_view title) {
    try {
        t.Append();
        t.SetInteger("RecNo", recNo);
        t.SetString("Title", title);
        MarkNamesPrinted(t);
    } catch (const std::exception&) {
        try {
            t.Cancel();
        } catch (const std::exception&) {
        }
        return false;
    }
    return PostOrCancel(t);
}

bool ClearSender(table::Table& t) {
    try {
        t.Edit();
        const auto& fields = t.Definition().fields;
        // Going through the table definition resets each column without naming it. Any type
        // besides text and boolean is set as an integer.
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const int f = static_cast<int>(i);
            switch (fields[i].type) {
                case table::FieldType::Text: t.SetString(f, ""); break;
                case table::FieldType::Boolean: t.SetBoolean(f, false); break;
                default: t.SetInteger(f, 0); break;
            }
        }
        // Must follow the loop, which has just set RecNo to 0 and emptied the title and print
        // marks.
        t.SetInteger("RecNo", 1);
        t.SetString("Title", ToCp932(QStringLiteral("差出人1")));
        MarkNamesPrinted(t);
    } catch (const std::exception&) {
        try {
            t.Cancel();
        } catch (const std::exception&) {
        }
        return false;
    }
    return PostOrCancel(t);
}

// Reads only the last row, so it relies on the table being ordered by RecNo.
int HighestSenderRecNo(table::Table& t) {
    if (t.RecordCount() == 0) return 0;
    t.Last();
    return t.GetInteger("RecNo");
}

int MovedSender(table::Table& t, int recNo, int how) {
    t.FindKey({recNo});
    switch (how) {
        case 0: t.First(); break;
        case 1: t.Prior(); break;
        case 2: t.Next(); break;
        default: t.Last(); break;
    }
    // Next on the last row runs past the end; stepping back to the last row gives GetInteger a row
    // to read.
    if (t.Eof()) t.Last();
    return t.GetInteger("RecNo");
}

// recNo must be in the table, since the deletion acts on the row the cursor rests on. Both
// references are changed only after the table operation succeeded.
TSenderDeletion DeleteSender(table::Table& t, int& recNo, int& defaultSender) {
    t.FindKey({recNo});
    // The only sender is cleared instead of deleted, so the table is never left empty by this
    // call.
    if (t.RecordCount() == 1) {
        if (!ClearSender(t)) return TSenderDeletion::ClearFailed;
        t.First();
        recNo = 1;
        defaultSender = 1;
        return TSenderDeletion::Cleared;
    }
    const int doomed = recNo;
    try {
        t.Delete();
    } catch (const std::exception&) {
        try {
            t.Cancel();
        } catch (const std::exception&) {
        }
        t.FindKey({doomed});
        return TSenderDeletion::DeleteFailed;
    }
    // After the deletion the cursor rests on another row, whose number is read back. If sender 4
    // was the default and the cursor now rests on 5, both recNo and the default become 5; a
    // default held by another sender stays.
    recNo = t.GetInteger("RecNo");
    if (doomed == defaultSender) defaultSender = recNo;
    return TSenderDeletion::Deleted;
}

}  // namespace qv
