/*
 * Turns one row of the sender table into the contents of layout frames, and keeps the address
 * editor's drawing order and selection in step with the result. The editor-side fills share one
 * path: clear the target frames, open the table, let ChooseSenderRow move to a row, copy that row
 * into a SenderRecord, close the table, then write address, name and contacts from the copy.
 * Choosing a row can also rewrite the document's SenderNo and the default sender, since both are
 * passed by reference. The name is gathered in a NameBlock, adapted by ConvertNameBlock and only
 * then written. In the auto set the contact items must have their codes from AssignAutoContacts
 * before FillSender runs.
 */
#include "editors/SenderFill.h"

#include <algorithm>

#include "app/shared/AppSubText.h"
#include "platform/text/Cp932.h"
#include "platform/text/Cp932Wide.h"
#include "editors/document/PrintDocument.h"
#include "printdialogs/SenderData.h"
#include "platform/text/SjisLiteral.h"
#include "platform/text/TrimBlanks.h"
#include "editors/document/UndoReplay.h"
#include "platform/WaitCursor.h"

namespace qv {

namespace {

std::u16string SenderW(std::string_view cp932) { return cp932::ToWide(cp932); }
// For names that are kept whole, such as a company's. A private person's name goes through
// SplitPersonalName instead, because the joint rules need family and given name apart.
std::u16string SenderStoredName(std::string_view stored) { return ToFullWidthW(DecodeWideHex(stored)); }

// a-z raised outside double-byte characters.
std::string UpperAscii(std::string_view s) {
    std::string out(s);
    for (std::size_t i = 0; i < out.size();) {
        const std::size_t n = cp932::CharLength(out, i);
        // The second byte of a CP932 double-byte character can fall in the a-z range, so only
        // characters of length 1 are changed. Raising a second byte of 0x61 to 0x41 would turn the
        // character into a different one.
        if (n == 1 && out[i] >= 'a' && out[i] <= 'z') out[i] = static_cast<char>(out[i] - 'a' + 'A');
        i += n;
    }
    return out;
}

bool Contains(std::string_view s, std::string_view sub) { return CountSubstr(s, sub) > 0; }

// Strips ASCII and full-width blanks from both ends and leaves blanks inside alone; a string of
// nothing but blanks gives an empty one.
std::u16string TrimWide(const std::u16string& s) {
    const std::size_t b = s.find_first_not_of(u" \u3000");
    if (b == std::u16string::npos) return {};
    const std::size_t e = s.find_last_not_of(u" \u3000");
    return s.substr(b, e - b + 1);
}

// The company lines of a sender: in their own frames (manual), or on the name frame, where with
// nothing for a name the post, else the department, else the company name takes its place.
void CompanyLines(const SenderRecord& s, bool manual, NameBlock& b) {
    b.corp = SenderW(ToFullWidth(s.Corp));
    b.dptmnt = SenderW(ToFullWidth(s.Dptmnt));
    b.post = SenderW(ToFullWidth(s.Post));
    // The manual set has a frame for each of these lines, so an empty name stays empty there and
    // nothing moves up.
    if (manual) return;
    if (b.line.empty()) b.ignore = 1;
    if (!b.ignore) return;
    if (!b.post.empty()) {
        b.line = b.post;
        // A line that moves up is cleared at its old place, or it would stand in the block twice.
        // With no name, no post, department X and company Y, the name line becomes X, dptmnt is
        // emptied and corp keeps Y.
        b.post.clear();
    } else if (!b.dptmnt.empty()) {
        b.line = b.dptmnt;
        b.dptmnt.clear();
    } else if (!b.corp.empty()) {
        b.line = b.corp;
        b.corp.clear();
    } else {
        b.line.clear();
    }
}

// The sender's name as the sender frames print it: no honorific; a private sender with the
// printed joints, each with its note, or (joint-name arrangement) two given names of one family
// joined per line by "・" without notes.
NameBlock SenderNameBlock(const SenderRecord& s, bool manual, const TDataFormSetting& f) {
    NameBlock b;
    b.type = static_cast<std::uint8_t>(s.SelectInfo);
    if (s.SelectInfo == kNamePrivate) {
        const SplitNameParts own = SplitPersonalName(s.Name);
        const bool arrangement = f.JointFamily() != 0;
        // When the sender's own name is not printed the line stays empty, and the first printed
        // joint below takes it over.
        if (s.NamePrint) b.line = own.family + own.given;
        bool joined = false;
        for (std::size_t i = 0; i < 5; ++i) {
            if (!s.JointPrints[i] || s.Joint[i].empty()) continue;
            const SplitNameParts joint = SplitPersonalName(s.Joint[i]);
            // A joint for which AnotherFamily answers true is written in full. Otherwise only a
            // blank and the given name are written, since the family name already stands above; on
            // a still empty line the sender's family name is put in front instead. The leading
            // blank also serves as the mark that the pairing test below looks for.
            std::u16string text;
            if (AnotherFamily(joint.family, own.family))
                text = joint.family + joint.given;
            else
                text = b.line.empty() ? own.family + joint.given : u" " + joint.given;
            const std::u16string note = SenderW(ToFullWidth(s.Note[i]));
            if (b.line.empty()) {
                b.line = text;
                if (!arrangement) b.note = note;
            } else if (arrangement && text[0] == u' ' && !joined) {
                // Refers to the line written last: the main line until a joint has a line of its
                // own, then the newest joint. TrimWide takes off the blank that marked the same
                // family, so the "・" touches both names.
                std::u16string& last = b.joints.empty() ? b.line : b.joints.back().name;
                last += u"・" + TrimWide(text);
                joined = true;
            } else {
                b.joints.push_back({text, {}, arrangement ? std::u16string() : note});
                joined = false;
            }
        }
    } else if (s.SelectInfo == kNameCompany) {
        b.line = SenderStoredName(s.Name);
        CompanyLines(s, manual, b);
    } else {
        b.line = SenderStoredName(s.Name);
    }
    return b;
}

// Tdfkn and Adrs1 go out as one first line. The mark is left to the caller because sender frames
// use SendPosMark and addressee frames use PosMark.
void WriteSenderAddress(const SenderRecord& s, const FrameSet& frames, std::int32_t mark, const FillRules& rules) {
    WriteAddress(frames, s.Pos, mark, {s.Tdfkn + s.Adrs1, s.Adrs2, s.Adrs3}, rules.format, rules.vertical);
}

void WriteContacts(const SenderRecord& s, const FillRules& rules, const FrameSet& frames) {
    for (TAdditionRect* item : frames.items) {
        // The item code selects the contact: 19 to 22 stand for indexes 0 to 3, so an item with
        // code 21 shows Head[2] and Addition[2]. Items with other codes are passed over, which
        // lets the label fill use them for its own contents.
        if (!item || item->ItemCode < 19 || item->ItemCode > 22) continue;
        const std::size_t k = std::size_t(item->ItemCode - 19);
        std::u16string caption, text;
        ContactItemTexts(s.Head[k], s.Addition[k], rules, caption, text);
        // A contact without text leaves the item's caption as it was, while the text is always
        // written and so becomes empty.
        if (!text.empty()) item->SetCaption(caption);
        item->SetText(text);
    }
}

void WriteSenderBarcode(const SenderRecord& s, const FillRules& rules, const FrameSet& frames) {
    if (rules.barcode) WriteBarcode(frames, s.Pos, s.Tdfkn + s.Adrs1 + s.Adrs2 + s.Adrs3, rules.folders);
}

}  // namespace

// Copies the values out of the current row, so that callers can close the table before they write
// any frame. The table must already stand on a row.
SenderRecord ReadSenderRecord(const IEditorTable& t) {
    SenderRecord s;
    s.RecNo = t.Int("RecNo");
    s.Title = t.Text("Title");
    s.Pos = t.Text("Pos");
    s.Tdfkn = t.Text("Tdfkn");
    s.Adrs1 = t.Text("Adrs1");
    s.Adrs2 = t.Text("Adrs2");
    s.Adrs3 = t.Text("Adrs3");
    s.Name = t.Text("Name");
    s.SelectInfo = t.Int("SelectInfo");
    s.NamePrint = t.Bool("NamePrint");
    for (std::size_t i = 0; i < 5; ++i) {
        // The columns are numbered from 1 and the arrays from 0: Joint[0] comes from Joint1,
        // Joint[4] from Joint5.
        const std::string n = std::to_string(i + 1);
        s.Joint[i] = t.Text("Joint" + n);
        s.Note[i] = t.Text("Note" + n);
        s.JointPrints[i] = t.Bool("JointPrint" + n);
    }
    s.Corp = t.Text("Corp");
    s.Dptmnt = t.Text("Dptmnt");
    s.Post = t.Text("Post");
    for (std::size_t i = 0; i < 4; ++i) {
        const std::string n = std::to_string(i + 1);
        s.Head[i] = t.Text("Head" + n);
        s.Addition[i] = t.Text("Addition" + n);
        s.AdditionPrint[i] = t.Bool("AdditionPrint" + n);
    }
    s.Tel = t.Text("Tel");
    return s;
}

bool ChooseSenderRow(IEditorTable& table, SenderChoice how, std::int32_t& senderNo, std::int32_t& defaultSender,
                     std::string_view title) {
    if (table.RecordCount() <= 0) return false;
    // A number of 0 or less counts as no sender and is not looked up.
    const auto locate = [&table](std::int32_t recNo) { return recNo > 0 && table.LocateRecNo(recNo); };
    switch (how) {
    case SenderChoice::Own:
        if (locate(senderNo)) return true;
        if (!table.First()) return false;
        senderNo = table.Int("RecNo");
        return true;
    case SenderChoice::EntryOrDefault:
        if (locate(senderNo)) return true;
        // With senderNo 7 gone and default 3 present, senderNo becomes 3. If 3 is gone too and the
        // first row has RecNo 12, both numbers become 12, so the next call finds the row at once.
        if (!locate(defaultSender)) {
            if (!table.First()) return false;
            defaultSender = table.Int("RecNo");
        }
        senderNo = defaultSender;
        return true;
    case SenderChoice::ByTitle: {
        // Neither number is changed here; the result is only the row the table stands on. Of
        // several rows with the same title the first one wins, and a blank title matches a row
        // whose title is blank.
        const std::string_view wanted = TrimBlanks(title);
        for (bool row = table.First(); row; row = table.Next())
            if (TrimBlanks(table.Text("Title")) == wanted) return true;
        return false;
    }
    }
    return false;
}

bool IsPhoneCaption(std::string_view caption) {
    // The whole caption has to match, so "Tel" counts as a phone but "Tel 1" does not.
    const std::string upper = UpperAscii(caption);
    return upper == "TEL" || upper == "FAX" || upper == "TEL/FAX" || caption == text::Sjis("携帯");
}

bool KeepsHalfWidth(std::string_view caption) {
    static const std::string mail = text::Sjis("メール");
    const std::string upper = UpperAscii(caption);
    // Unlike the phone test this one looks for a part of the caption, so "My Url" is kept half
    // width as well.
    return Contains(caption, mail) || Contains(caption, "E-Mail") || Contains(upper, "MAIL") || Contains(upper, "HP") ||
           Contains(upper, "URL");
}

void ContactItemTexts(std::string_view head, std::string_view value, const FillRules& rules, std::u16string& caption,
                      std::u16string& text) {
    caption.clear();
    text.clear();
    if (value.empty()) return;
    std::string v(value);
    // Hyphens are put in while the value is still CP932 text, before either branch below converts
    // it. Without a telHyphen function the number is printed as stored.
    if (IsPhoneCaption(head) && rules.telHyphen) v = rules.telHyphen(v);
    if (KeepsHalfWidth(head)) {
        // Mail and web addresses are only converted to wide characters. They skip ToFullWidth and
        // ContactText, and with them the format and vertical rules.
        caption = SenderW(head);
        text = SenderW(v);
    } else {
        caption = SenderW(ToFullWidth(head));
        text = ContactText(v, rules.format, rules.vertical);
    }
}

int AssignAutoContacts(const SenderRecord& s, const FrameSet& frames) {
    std::size_t found = 0;
    for (std::size_t j = 0; j < 4; ++j) {
        // With print flags off, on, off, on, the two items get codes 20 and 22 and the answer is
        // 2. The codes make WriteContacts pick the matching contacts later, so this has to run
        // first.
        if (!s.AdditionPrint[j]) continue;
        if (found >= frames.items.size() || found >= 2) break;
        if (TAdditionRect* item = frames.items[found]) item->ItemCode = static_cast<std::uint8_t>(19 + j);
        ++found;
    }
    // An item that got no contact is hidden but keeps its old code. With one flagged contact, the
    // first item is shown and the second is not.
    for (std::size_t i = 0; i < frames.items.size() && i < 2; ++i)
        if (frames.items[i]) frames.items[i]->SetVisible(i < found ? 1 : 0);
    return static_cast<int>(found);
}

// The frames' manual flag decides how company lines are laid out, and the sender's own mark and
// alignment settings are used rather than the addressee's.
void FillSender(const SenderRecord& s, const FillRules& rules, const FrameSet& frames) {
    const TDataFormSetting& f = rules.format;
    WriteSenderAddress(s, frames, f.SendPosMark(), rules);
    NameBlock b = SenderNameBlock(s, frames.manual, f);
    ConvertNameBlock(b, f, rules.vertical);
    WriteNameBlock(b, frames, f, f.SendNameAlign());
    WriteContacts(s, rules, frames);
}

void FillAddresseeFromSender(const SenderRecord& s, const FillRules& rules, const FrameSet& frames) {
    const TDataFormSetting& f = rules.format;
    WriteSenderAddress(s, frames, f.PosMark(), rules);
    NameBlock b;
    b.type = static_cast<std::uint8_t>(s.SelectInfo);
    b.honor = SenderW(f.SenderHonor());
    if (s.SelectInfo == kNamePrivate) {
        // A return paper prints one name only.
        const SplitNameParts own = SplitPersonalName(s.Name);
        // When the sender's own name is printed the joints are ignored. Otherwise the first joint
        // that is flagged and not empty is taken, with the sender's family name in front unless it
        // belongs to another family; if there is none, the line stays empty.
        if (s.NamePrint) {
            b.line = own.family + own.given;
        } else {
            for (std::size_t i = 0; i < 5; ++i) {
                if (!s.JointPrints[i] || s.Joint[i].empty()) continue;
                const SplitNameParts joint = SplitPersonalName(s.Joint[i]);
                b.line = AnotherFamily(joint.family, own.family) ? joint.family + joint.given : own.family + joint.given;
                break;
            }
        }
    } else {
        b.line = SenderStoredName(s.Name);
        if (s.SelectInfo == kNameCompany) {
            CompanyLines(s, frames.manual, b);
            // Tested after CompanyLines, which in the auto set may have moved a post, department
            // or company name into the empty line. If the line is still empty, the honorific would
            // stand alone, so it is dropped.
            if (b.line.empty()) b.honor.clear();
        }
    }
    ConvertNameBlock(b, f, rules.vertical);
    WriteNameBlock(b, frames, f, f.NameAlign());
    WriteSenderBarcode(s, rules, frames);
}

void FillLabelFromSender(const SenderRecord& s, const FillRules& rules, const FrameSet& frames) {
    const TDataFormSetting& f = rules.format;
    WriteSenderAddress(s, frames, f.PosMark(), rules);
    NameBlock b = SenderNameBlock(s, frames.manual, f);
    // SenderNameBlock sets no honorific, so a card stays without one.
    if (!rules.card) b.honor = SenderW(f.SenderHonor());
    // An honorific is dropped once a private sender has further name lines. Two names paired by
    // "・" on the main line leave joints empty, so that block keeps its honorific.
    if (s.SelectInfo == kNamePrivate && !b.joints.empty()) b.honor.clear();
    ConvertNameBlock(b, f, rules.vertical);
    WriteNameBlock(b, frames, f, f.NameAlign());
    for (TAdditionRect* item : frames.items) {
        if (!item) continue;
        // Codes 1 and 2 are filled here with the phone number and today's date, the date as eight
        // digits without separators. Both lose their caption. WriteContacts below passes over
        // these codes and so leaves the two texts standing.
        if (item->ItemCode == 1) {
            item->SetCaption(u"");
            item->SetText(s.Tel.empty() ? std::u16string() : SenderW(ReverseMbcsString(s.Tel)));
        } else if (item->ItemCode == 2) {
            item->SetCaption(u"");
            item->SetText(rules.today.toString(QStringLiteral("yyyyMMdd")).toStdU16String());
        }
    }
    WriteContacts(s, rules, frames);
    WriteSenderBarcode(s, rules, frames);
}

// The returned set holds pointers into the block, so it must not be used after the block is gone.
// In the compact set only the first of the three address frames is given.
FrameSet SenderBlockFrames(TSenderRect& block, bool compact) {
    FrameSet set;
    if (compact) {
        set.pos = &block.CompactPos();
        set.address[0] = &block.CompactAddress();
        set.name = &block.CompactName();
        for (int i = 0; i < 2; ++i) set.items.push_back(block.GetAddition(i));
        return set;
    }
    // This flag makes CompanyLines keep company, department and post in their own frames instead
    // of moving one of them up to the name.
    set.manual = true;
    set.pos = &block.DetailPos();
    for (int i = 0; i < 3; ++i) set.address[std::size_t(i)] = block.GetAddress(i);
    set.corp = &block.DetailCompany();
    set.dptmnt = block.GetDptmnt(0);
    set.post = &block.DetailPost();
    set.name = &block.DetailName();
    for (int i = 0; i < 4; ++i) set.items.push_back(block.GetContact(i));
    return set;
}

// ---- the editor side ----

DocumentSenderFill::DocumentSenderFill(PrintDocument& doc, DataFillServices services, std::int32_t* defaultSender)
    : doc_(doc), services_(std::move(services)), defaultSender_(defaultSender ? defaultSender : &gDefaultSender) {}

// A paper format with fewer than five auto areas has no place for a separate sender. The refill
// then puts the sender into the addressee frames.
bool DocumentSenderFill::HasSenderAreas() const { return doc_.PaperFormat.AutoAreaCount >= 5; }

// After true the table is open and the caller has to close it on each way out. After false there
// is nothing to close, since an empty table is closed here.
bool DocumentSenderFill::OpenSenders() {
    if (!services_.senderTable || !services_.senderTable->Open()) return false;
    if (services_.senderTable->RecordCount() > 0) return true;
    services_.senderTable->Close();
    return false;
}

int DocumentSenderFill::PrintedAutoItems() const {
    int n = 0;
    for (const auto& f : doc_.AutoFrames)
        if (auto* item = dynamic_cast<TAdditionRect*>(f.get())) n += item->Visible() ? 1 : 0;
    return n;
}

bool DocumentSenderFill::FillSenderFrames() {
    if (doc_.Kind() != EditorKind::Address) return false;
    const FrameSet frames = SenderFrames(doc_);
    // The frames are cleared before anything can fail, so each early return below leaves them
    // empty instead of showing the previous sender. The return value tells only whether the
    // drawing order changed, not whether a sender was found.
    frames.Clear();
    if (!OpenSenders()) return false;
    IEditorTable& table = *services_.senderTable;
    bool chosen = false;
    // With only the sender side shown, a sender is filled even without address entries. In the
    // other display modes it needs at least one entry in the list; with no list or an empty one
    // the frames stay empty.
    if (doc_.DisplaySides == 2)
        chosen = ChooseSenderRow(table, SenderChoice::Own, doc_.SenderNo, DefaultSender());
    else if (services_.list && services_.list->GetRecordCount() > 0)
        chosen = ChooseSenderRow(table, SenderChoice::EntryOrDefault, doc_.SenderNo, DefaultSender());
    if (!chosen) {
        table.Close();
        return false;
    }
    const SenderRecord sender = ReadSenderRecord(table);
    table.Close();

    bool changed = false;
    if (!frames.manual) {
        AssignAutoContacts(sender, frames);
        // While the sender is hidden (DisplaySides 1) its frames are kept out of the drawing
        // order, so a newly printed item must not be added here. ShowSender picks it up by its
        // Visible flag later.
        if (doc_.DisplaySides != 1) {
            // The contact items that came or went keep the drawing order in step.
            for (TAdditionRect* item : frames.items) {
                auto at = std::find(doc_.ZOrderList.begin(), doc_.ZOrderList.end(), item);
                const bool placed = at != doc_.ZOrderList.end();
                if (item->Visible() && !placed) {
                    doc_.ZOrderList.push_back(item);
                    item->SetZoom(doc_.Zoom);
                    changed = true;
                } else if (!item->Visible() && placed) {
                    doc_.ZOrderList.erase(at);
                    auto sel = std::find(doc_.Selection.begin(), doc_.Selection.end(), item);
                    if (sel != doc_.Selection.end()) {
                        const auto index = static_cast<std::int32_t>(sel - doc_.Selection.begin());
                        doc_.Selection.erase(sel);
                        // Keeps the index on the same object where possible. With three selected
                        // and index 2 current, removing entry 0 gives 1, the same object. Removing
                        // the current last entry steps back to the one before it, and removing a
                        // sole entry gives -1, no current object. A current entry removed from the
                        // middle passes the index to its successor.
                        if (index < doc_.SelectionIndex ||
                            (index == doc_.SelectionIndex && doc_.SelectionIndex >= std::int32_t(doc_.Selection.size())))
                            --doc_.SelectionIndex;
                    }
                    // Undo records name objects by their position in ZOrderList, so entries
                    // recorded before this change may now point to other objects. That is why
                    // callers empty the history.
                    changed = true;
                }
            }
        }
    }
    FillRules rules = DocumentDataFill(doc_, services_).Rules();
    FillSender(sender, rules, frames);
    return changed;
}

// For papers without sender areas: the sender takes the addressee's place. If SenderNo has no row
// any more, the choice also sets it to the first row's number.
void DocumentSenderFill::FillAddressFromSender() {
    const FrameSet frames = AddresseeFrames(doc_);
    frames.Clear();
    if (!OpenSenders()) return;
    IEditorTable& table = *services_.senderTable;
    if (ChooseSenderRow(table, SenderChoice::Own, doc_.SenderNo, DefaultSender())) {
        const SenderRecord sender = ReadSenderRecord(table);
        table.Close();
        FillAddresseeFromSender(sender, DocumentDataFill(doc_, services_).Rules(), frames);
        return;
    }
    table.Close();
}

void DocumentSenderFill::FillFromSender() {
    const FrameSet frames = AddresseeFrames(doc_);
    frames.Clear();
    if (!OpenSenders()) return;
    IEditorTable& table = *services_.senderTable;
    if (ChooseSenderRow(table, SenderChoice::Own, doc_.SenderNo, DefaultSender())) {
        const SenderRecord sender = ReadSenderRecord(table);
        table.Close();
        FillRules rules = DocumentDataFill(doc_, services_).Rules();
        rules.labelItems = false;
        FillLabelFromSender(sender, rules, frames);
        return;
    }
    table.Close();
}

// Editor kinds other than label and address are left untouched. Only the address editor with
// sender areas can change the drawing order, so only there is the history emptied.
void DocumentSenderFill::Refill() {
    if (doc_.Kind() == EditorKind::Label) {
        FillFromSender();
    } else if (doc_.Kind() == EditorKind::Address) {
        if (!HasSenderAreas()) {
            FillAddressFromSender();
        } else if (FillSenderFrames()) {
            ClearUndoHistory(doc_);
        }
    }
}

void DocumentSenderFill::SenderEdit(IEditorDialogs& dialogs) {
    const bool label = doc_.Kind() == EditorKind::Label;
    // Held open for the editor and the refill; only an open that worked is given back.
    const bool opened = services_.senderTable && services_.senderTable->Open();
    auto form = dialogs.SenderForm();
    form->SetSenderRecNo(doc_.SenderNo);
    const int result = form->Execute();
    // Runs after a cancel too, as does the refill further down; only the change of SenderNo
    // depends on OK.
    if (services_.list) services_.list->LoadSenderList();
    if (result == kModalOk) {
        const std::int32_t chosen = form->GetSenderRecNo();
        if (chosen != doc_.SenderNo) {
            // SenderNo has to be set before the refill, which looks the row up by it.
            doc_.SenderNo = chosen;
            // The one write to the address book: the shown entry takes the sender chosen for it.
            if (!label && DocumentDataFill(doc_, services_).PrintsAddressData() && services_.list &&
                services_.list->GetRecordCount() > 0)
                services_.list->SetSender(services_.list->GetRecNo(services_.list->GetSelectedIndex()), chosen);
        }
    }
    form.reset();
    WaitCursor wait;
    if (label) {
        FillFromSender();
    } else if (!HasSenderAreas()) {
        FillAddressFromSender();
    } else {
        // Counted before the refill, as the refill itself shows or hides these items. The
        // frame-choice list is rebuilt only if the count differs and the sender is on display.
        const int before = PrintedAutoItems();
        if (FillSenderFrames()) ClearUndoHistory(doc_);
        if ((doc_.DisplaySides == 0 || doc_.DisplaySides == 2) && PrintedAutoItems() != before) {
            if (rebuildViewRectList) rebuildViewRectList();
            if (syncViewRect) syncViewRect();
        }
    }
    // Closed last, because the fills above open and close the same table themselves while this
    // open is still held.
    if (opened) services_.senderTable->Close();
    if (repaint) repaint();
}

bool DocumentSenderFill::SenderEditEnabled() const {
    if (doc_.Kind() == EditorKind::Label) return doc_.LayoutReady && doc_.DisplaySides == 2;
    return doc_.LayoutReady;
}

bool DocumentSenderFill::SenderEnabled() const {
    return doc_.Kind() == EditorKind::Address && doc_.LayoutReady && doc_.DisplaySides != 2 && HasSenderAreas();
}

void DocumentSenderFill::ShowSender(bool show) {
    if (!SenderEnabled()) return;
    const bool manual = doc_.ManualLayout != 0;
    // FixedFrames holds the addressee's frames first. The sender's begin at index 9 in the manual
    // layout and at 4 in the auto layout, and run to the end.
    const std::size_t firstSender = manual ? 9 : 4;
    auto action = std::make_unique<TUndoDatas>(show ? ukAdd : ukDelete);
    // The selection before, as every recorded command keeps it.
    action->SetSelCount(0, static_cast<int>(doc_.Selection.size()));
    for (std::size_t i = 0; i < doc_.Selection.size(); ++i) {
        // The selection is stored as drawing-order positions, so this has to happen before the
        // loops below insert or remove frames and shift those positions.
        const auto at = std::find(doc_.ZOrderList.begin(), doc_.ZOrderList.end(), doc_.Selection[i]);
        action->SetSel(0, static_cast<int>(i), static_cast<int>(at - doc_.ZOrderList.begin()));
    }
    action->SetFocus(0, doc_.SelectionIndex);
    if (show) {
        doc_.DisplaySides = 0;
        int k = 0;
        for (std::size_t i = firstSender; i < doc_.FixedFrames.size(); ++i) {
            TDrawRect* frame = doc_.FixedFrames[i];
            if (!frame->Visible()) continue;
            // Visible frames go to the start of the list in their own order: if frames 4, 5 and 7
            // are visible, they land at positions 0, 1 and 2. Hidden frames are skipped and take
            // no position.
            doc_.ZOrderList.insert(doc_.ZOrderList.begin() + k, frame);
            frame->SetZoom(doc_.Zoom);
            action->AddDrawRect(*frame, k, static_cast<int>(i), 1);
            ++k;
        }
    } else {
        doc_.DisplaySides = 1;
        for (std::size_t i = firstSender; i < doc_.FixedFrames.size(); ++i) {
            TDrawRect* frame = doc_.FixedFrames[i];
            const auto at = std::find(doc_.ZOrderList.begin(), doc_.ZOrderList.end(), frame);
            if (at == doc_.ZOrderList.end()) continue;
            // The position is read just before the frame is removed, so it already counts the
            // earlier removals. Three frames at 0, 1 and 2 are each recorded at 0, which restores
            // the order only if they are put back in reverse.
            action->AddDrawRect(*frame, static_cast<int>(at - doc_.ZOrderList.begin()), static_cast<int>(i), 0);
            doc_.ZOrderList.erase(at);
        }
    }
    doc_.UndoHistory.Add(std::move(action));
    if (rebuildViewRectList) rebuildViewRectList();
    // Hidden frames may have been selected and shown ones have shifted the order, so the selection
    // starts empty. The earlier one survives in the recorded step.
    doc_.Selection.clear();
    doc_.SelectionIndex = -1;
    doc_.Modified = true;
    if (!doc_.FileName.empty())
        doc_.Caption = doc_.EditorTitle() + " - " + cp932::FromUtf8(doc_.FileName.stem().string()).value_or("") +
                       text::Sjis(" (更新)");
    doc_.SenderChecked = show;
    if (repaint) repaint();
}

}  // namespace qv
