/*
 * Turns one address-book row into the texts of the layout frames and decides when that has to
 * happen again. A row is copied into an AddressEntry, the name and company texts are arranged in a
 * NameBlock, the format's conversions run over the finished block, and only then is it written to
 * the frames. The document side picks the row from the list selection, derives the rules from the
 * document's present state and clears the addressee frames before each fill. That clearing matters
 * because absent barcodes and unknown label items are skipped, not overwritten. The sender hook
 * runs after the addressee fill, when the document's sender number has been updated from the
 * entry.
 */
#include "editors/AddressFill.h"

#include "app/shared/AppSubText.h"
#include "platform/text/Cp932Wide.h"
#include "editors/document/PrintDocument.h"
#include "app/settings/Settings.h"
#include "app/shared/TelHyphen.h"

namespace qv {

namespace {

std::u16string W(std::string_view cp932) { return cp932::ToWide(cp932); }

// The three tables run parallel and are indexed from 0, while JointOwner counts from 1: owner 2 is
// Joint[1], read from "Joint2".
const char* const kJointFields[5] = {"Joint1", "Joint2", "Joint3", "Joint4", "Joint5"};
const char* const kJointHonorFields[5] = {"JointHonor1", "JointHonor2", "JointHonor3", "JointHonor4", "JointHonor5"};
const char* const kJointPrintFields[5] = {"JointPrint1", "JointPrint2", "JointPrint3", "JointPrint4", "JointPrint5"};

// A name decoded from its stored form and made full width.
std::u16string StoredName(std::string_view stored) { return ToFullWidthW(DecodeWideHex(stored)); }

// Passes company as false for the name line and joints and true for the three company texts.
// Honorifics and notes are not passed to f, so no conversion changes them.
void ApplyToBlock(NameBlock& b, const std::function<std::u16string(const std::u16string&, bool company)>& f) {
    b.line = f(b.line, false);
    for (NameBlock::Joint& j : b.joints) j.name = f(j.name, false);
    b.corp = f(b.corp, true);
    b.dptmnt = f(b.dptmnt, true);
    b.post = f(b.post, true);
}

// The additional items of the label and card editor: caption and text of a kind, false for the
// kinds the entry does not fill.
bool LabelItem(const AddressEntry& e, const FillRules& rules, int kind, std::u16string& caption, std::u16string& text) {
    // Without a hyphenation function the number goes on as given. Hyphenation has to come before
    // ContactText, which turns the hyphens into vertical dashes.
    const auto phone = [&](std::string_view number) {
        std::string digits = rules.telHyphen ? rules.telHyphen(number) : std::string(number);
        return ContactText(digits, rules.format, rules.vertical);
    };
    // Emptied first, so a kind that is handled but has no data overwrites the item with empty
    // texts.
    caption.clear();
    text.clear();
    switch (kind) {
    case 1:
        if (!e.Tel.empty()) text = W(ReverseMbcsString(e.Tel));
        return true;
    case 2: text = rules.today.toString(QStringLiteral("yyyyMMdd")).toStdU16String(); return true;
    case 3:
        caption = u"ＴＥＬ";
        // The telephone goes to the hyphenation as stored, whereas fax and mobile numbers are
        // first reduced by ExtractNumChars.
        text = phone(e.Tel);
        return true;
    case 4:
        caption = u"ＦＡＸ";
        text = phone(ExtractNumChars(e.Fax, kNumDigits));
        return true;
    case 5:
    case 6:
        caption = u"携帯";
        text = phone(ExtractNumChars(kind == 5 ? e.Portable1 : e.Portable2, kNumDigits));
        return true;
    case 7:
        caption = u"URL";
        text = W(e.URL);
        return true;
    case 9:
    case 10:
        caption = u"E-Mail";
        text = W(kind == 9 ? e.EMail1 : e.EMail2);
        return true;
    default:
        // Kinds 11 to 18 map to KeyWord[0] to KeyWord[7]; kind 13, for example, shows KeyWord[2],
        // read from the field "KeyWord3". Kinds such as 8 or 19 return false, and FillLabelItems
        // then leaves that item alone.
        if (kind >= 11 && kind <= 18) {
            text = W(e.KeyWord[std::size_t(kind - 11)]);
            return true;
        }
        return false;
    }
}

}  // namespace

// ---- the entry ----

AddressEntry ReadAddressEntry(const IEditorTable& t) {
    // The table must already stand on the wanted row; nothing here moves it. FillAddressFrames
    // locates the row first.
    AddressEntry e;
    e.Pos = t.Text("Pos");
    e.Tdfkn = t.Text("Tdfkn");
    e.Adrs1 = t.Text("Adrs1");
    e.Adrs2 = t.Text("Adrs2");
    e.Adrs3 = t.Text("Adrs3");
    e.NameKanji = t.Text("NameKanji");
    e.Honor = t.Text("Honor");
    e.PrivCorp = t.Bool("PrivCorp");
    e.IgnoreName = t.Bool("IgnoreName");
    e.JointOwner = t.Int("JointOwner");
    e.JointPrint = t.Bool("JointPrint");
    for (std::size_t i = 0; i < 5; ++i) {
        e.Joint[i] = t.Text(kJointFields[i]);
        e.JointHonor[i] = t.Text(kJointHonorFields[i]);
        e.JointPrints[i] = t.Bool(kJointPrintFields[i]);
    }
    e.CorpKanji = t.Text("CorpKanji");
    e.Dptmnt = t.Text("Dptmnt");
    e.Post = t.Text("Post");
    e.Sender = t.Int("Sender");
    e.Tel = t.Text("Tel");
    e.Fax = t.Text("Fax");
    e.Portable1 = t.Text("Portable1");
    e.Portable2 = t.Text("Portable2");
    e.URL = t.Text("URL");
    e.EMail1 = t.Text("EMail1");
    e.EMail2 = t.Text("EMail2");
    // The field names count from 1, the array from 0.
    for (std::size_t i = 0; i < 8; ++i) e.KeyWord[i] = t.Text("KeyWord" + std::to_string(i + 1));
    return e;
}

TelHyphenFn ProgramTelHyphen() {
    return [](std::string_view tel) { return FormatTelHyphen(tel, ""); };
}

BarcodeFolders ProgramBarcodeFolders() {
    // The three paths are matched by position, so their order must follow the members of
    // BarcodeFolders.
    const std::filesystem::path program(G().gExePath);
    return {program, program / "Dic", std::filesystem::path(G().gUserPath)};
}

// ---- text rules ----

std::u16string PostalCodeText(std::string_view pos, std::int32_t mark) {
    // Position 3 counts full-width characters, so the widening comes first. The mark goes in last,
    // because in front of the digits it would shift the hyphen one place to the left. Mode 1 turns
    // 1234567 into "〒１２３-４５６７" and mode 2 gives the same without the mark; a code of three
    // characters or fewer gets no hyphen.
    std::u16string text = W(ToFullWidth(pos));
    if (text.empty() || (mark != 1 && mark != 2)) return text;
    if (text.size() > 3) text.insert(3, u"-");
    if (mark == 1) text.insert(0, u"〒");
    return text;
}

std::u16string AddressLineText(std::string_view line, const TDataFormSetting& format, bool vertical) {
    std::u16string text = W(ToFullWidth(line));
    if (format.HideTdfkn()) text = RemovePrefectureNames(text);
    if (format.ChineseNumeral()) text = ToChineseNumeral(text);
    // The "の" replacement runs before the vertical dashes; in the other order the hyphens would
    // already be gone when ConnectNo looked for them.
    if (format.ConnectNo()) text = ConvertConnectHyphen(text, kHyphenToNo);
    if (vertical) text = ConvertConnectHyphen(text, kHyphenToLongVowel);
    return text;
}

// Cuts at the first blank, so family + given always gives back the whole normalised name. "ＡＢ ＣＤ"
// becomes "ＡＢ " and "ＣＤ"; a name without a blank has an empty family part and stands entirely in
// given.
SplitNameParts SplitPersonalName(std::string_view stored) {
    const std::u16string name = NormalizeNameBlank(StoredName(stored));
    const std::size_t blank = name.find(u' ');
    if (blank == std::u16string::npos) return {{}, name};
    return {name.substr(0, blank + 1), name.substr(blank + 1)};
}

// The comparison is exact and includes the trailing blank, so both parts should come from
// SplitPersonalName. An empty family part, as in a joint stored with a given name only, counts as
// the same family.
bool AnotherFamily(const std::u16string& jointFamily, const std::u16string& family) {
    const bool blank = jointFamily.find_first_not_of(u" \u3000") == std::u16string::npos;
    return !blank && jointFamily != family;
}

std::u16string ContactText(std::string_view text, const TDataFormSetting& format, bool vertical) {
    std::u16string wide = W(ToFullWidth(text));
    if (format.ChineseNumeral()) wide = ToChineseNumeral(wide);
    if (vertical) wide = ConvertConnectHyphen(wide, kHyphenToLongVowel);
    return wide;
}

void ConvertNameBlock(NameBlock& block, const TDataFormSetting& format, bool vertical) {
    // OmitCorpType receives the flag inverted: true for the name line and joints, false for
    // company texts. A company text that FillAddressee has moved to the name line is therefore
    // handled as a name line. Values other than 1 and 2 leave the legal forms as they are.
    if (format.CorpOmit() == 1)
        ApplyToBlock(block, [](const std::u16string& s, bool company) { return OmitCorpType(s, !company); });
    else if (format.CorpOmit() == 2)
        ApplyToBlock(block, [](const std::u16string& s, bool) { return ExpandCorpType(s); });
    if (format.ChineseNumeral())
        ApplyToBlock(block, [](const std::u16string& s, bool) { return ToChineseNumeral(s); });
    if (vertical)
        ApplyToBlock(block, [](const std::u16string& s, bool) { return ConvertConnectHyphen(s, kHyphenToLongVowel); });
}

// In an automatic layout the name frame also carries the company lines; in a manual one they go to
// frames of their own, and only there are the separate company honorifics written.
void WriteNameBlock(const NameBlock& b, const FrameSet& frames, const TDataFormSetting& format, std::uint8_t align) {
    if (TNameRect* name = frames.name) {
        name->SetPrivCorp(b.type);
        name->SetIgnoreName(b.ignore);
        name->SetName(b.line);
        name->SetHonor(b.honor);
        name->SetNote(b.note);
        name->SetJointCount(int(b.joints.size()));
        for (std::size_t i = 0; i < b.joints.size(); ++i) {
            name->SetJointName(int(i), b.joints[i].name);
            name->SetJointHonor(int(i), b.joints[i].honor);
            name->SetJointNote(int(i), b.joints[i].note);
        }
        name->SetNameAlign(align);
        name->SetCharSpace(format.CharSpace());
        if (!frames.manual) {
            name->SetCorpName(b.corp);
            name->SetCorpItem(1, b.dptmnt);
            name->SetPost(b.post);
            name->SetCorpBreak(format.CorpBreak());
        }
    }
    if (frames.manual) {
        const std::pair<TCorpRect*, const std::u16string*> lines[3] = {
            {frames.corp, &b.corp}, {frames.dptmnt, &b.dptmnt}, {frames.post, &b.post}};
        // Same order as lines, since one index serves both arrays.
        const std::u16string* honors[3] = {&b.corpHonor, &b.dptmntHonor, &b.postHonor};
        for (int i = 0; i < 3; ++i) {
            TCorpRect* c = lines[i].first;
            // A manual layout may lack any of the three frames; its text is then dropped.
            if (!c) continue;
            c->SetText(*lines[i].second);
            c->SetHonor(*honors[i]);
            c->SetCorpBreak(format.CorpBreak());
        }
    }
}

void WriteAddress(const FrameSet& frames, std::string_view pos, std::int32_t mark,
                  const std::array<std::string, 3>& lines, const TDataFormSetting& format, bool vertical) {
    if (frames.pos) frames.pos->SetPosText(PostalCodeText(pos, mark));
    for (int i = 0; i < 3; ++i) {
        int inFrame = 0;
        // AddressLine yields the frame that holds line i and sets inFrame to the line's index
        // there, so several lines can share a frame. A line without a frame is skipped.
        if (TAddressRect* a = frames.AddressLine(i, inFrame))
            a->SetLine(inFrame, AddressLineText(lines[std::size_t(i)], format, vertical));
    }
}

void WriteBarcode(const FrameSet& frames, const std::string& pos, const std::string& address,
                  const BarcodeFolders& folders) {
    // Only the address is tested for emptiness; an empty postal code is passed on.
    if (!frames.barcode || !frames.barcode->Visible() || address.empty()) return;
    frames.barcode->MakeBarcode(pos, address, folders);
}

// ---- one entry ----

void FillAddressee(const AddressEntry& e, const FillRules& rules, const FrameSet& frames) {
    const TDataFormSetting& f = rules.format;
    // The prefecture and the first address field form one line, so that HideTdfkn can remove the
    // prefecture from it.
    WriteAddress(frames, e.Pos, f.PosMark(), {e.Tdfkn + e.Adrs1, e.Adrs2, e.Adrs3}, f, rules.vertical);

    const std::u16string defHonor = rules.card ? std::u16string() : W(f.DefHonor());
    NameBlock b;
    const std::u16string name = StoredName(e.NameKanji);
    std::u16string honor = rules.card ? std::u16string() : W(ToFullWidth(e.Honor));
    // The default honorific is used only where there is a name to follow it. On cards both texts
    // are empty, so this changes nothing.
    if (!name.empty() && honor.empty()) honor = defHonor;
    b.type = e.PrivCorp ? kNamePrivate : kNameCompany;
    b.ignore = 0;

    if (e.PrivCorp) {
        const SplitNameParts own = SplitPersonalName(e.NameKanji);
        std::u16string family = own.family;
        const int J = e.JointOwner;
        // The owner is the joint person who takes the entry's place on the name line. A number
        // outside 1 to 5, or one pointing to an empty joint, counts as no owner.
        const bool owner = J >= 1 && J <= 5 && !e.Joint[std::size_t(J - 1)].empty();
        if (owner) {
            const std::size_t j = std::size_t(J - 1);
            const SplitNameParts joint = SplitPersonalName(e.Joint[j]);
            std::u16string ownText = own.given;
            // For the entry "ＡＢ ＣＤ", an owner "ＥＦ" gives the line "ＡＢ ＥＦ" with "ＣＤ" as joint text.
            // An owner "ＧＨ ＥＦ" keeps the full name on the line and the entry is written out as "ＡＢ
            // ＣＤ". In that case family changes as well, so the remaining joints are compared with
            // the family now on the line.
            if (AnotherFamily(joint.family, family)) {
                b.line = joint.family + joint.given;
                ownText = own.family + own.given;
                family = joint.family;
            } else {
                b.line = family + joint.given;
            }
            if (!rules.card) b.honor = e.JointHonor[j].empty() ? defHonor : W(e.JointHonor[j]);
            // JointPrint says whether the entry's own name is printed; beside an owner it becomes
            // the first joint.
            if (e.JointPrint) b.joints.push_back({ownText, honor, {}});
        } else if (e.JointPrint) {
            b.line = family + own.given;
            b.honor = honor;
        }
        // The owner is skipped because that name is already on the line. At most five joints
        // result: either the entry's own name and four others, or all five below the entry's own
        // name.
        for (int i = 1; i <= 5; ++i) {
            const std::size_t j = std::size_t(i - 1);
            if ((owner && i == J) || !e.JointPrints[j] || e.Joint[j].empty()) continue;
            const SplitNameParts joint = SplitPersonalName(e.Joint[j]);
            std::u16string text;
            if (AnotherFamily(joint.family, family))
                text = joint.family + joint.given;
            else
                text = b.line.empty() ? family + joint.given : u" " + joint.given;
            std::u16string jointHonor;
            if (!rules.card) jointHonor = e.JointHonor[j].empty() ? defHonor : W(ToFullWidth(e.JointHonor[j]));
            if (!b.line.empty()) {
                b.joints.push_back({text, jointHonor, {}});
            } else {
                // With neither an owner nor the entry's own name printed, the first printable
                // joint moves up to the name line and later ones follow as its joints. If none is
                // printable, line and honorific stay empty.
                b.line = text;
                b.honor = jointHonor;
            }
        }
    } else {
        b.line = name;
        b.honor = honor;
        b.ignore = e.IgnoreName ? 1 : 0;
        b.corp = W(ToFullWidth(e.CorpKanji));
        b.dptmnt = W(ToFullWidth(e.Dptmnt));
        b.post = W(ToFullWidth(e.Post));
        if (frames.manual) {
            if (b.ignore) b.line.clear();
            const bool namePrinted = frames.name && frames.name->Visible();
            // When no personal name will be seen, the honorific moves to a company text. Post is
            // tried first, then department, then company, and only the first one whose frame
            // exists, is visible and has text receives it. With the post frame hidden and a
            // department filled in, the department gets CorpHonor.
            if (b.line.empty() || !namePrinted) {
                b.honor.clear();
                if (!rules.card) {
                    const auto shows = [](TCorpRect* c, const std::u16string& text) {
                        return c && c->Visible() && !text.empty();
                    };
                    if (shows(frames.post, b.post))
                        b.postHonor = W(f.PostHonor());
                    else if (shows(frames.dptmnt, b.dptmnt))
                        b.dptmntHonor = W(f.CorpHonor());
                    else if (shows(frames.corp, b.corp))
                        b.corpHonor = W(f.CorpHonor());
                }
            }
        } else {
            // An entry without a name is treated like one whose name is to be ignored.
            if (b.line.empty()) b.ignore = 1;
            if (b.ignore) {
                const std::u16string postHonor = rules.card ? std::u16string() : W(f.PostHonor());
                const std::u16string corpHonor = rules.card ? std::u16string() : W(f.CorpHonor());
                // The most specific company text takes the name line and is cleared in its old
                // place, or it would print twice. With company "Ａ", department "Ｂ" and no post,
                // the line becomes "Ｂ" with CorpHonor and "Ａ" stays as the company.
                if (!b.post.empty()) {
                    b.line = b.post;
                    b.honor = postHonor;
                    b.post.clear();
                } else {
                    b.honor = corpHonor;
                    if (!b.dptmnt.empty()) {
                        b.line = b.dptmnt;
                        b.dptmnt.clear();
                    } else if (!b.corp.empty()) {
                        b.line = b.corp;
                        b.corp.clear();
                    } else {
                        // The line may still hold the ignored name, so with no company text to
                        // replace it both line and honorific must be emptied.
                        b.line.clear();
                        b.honor.clear();
                    }
                }
            }
        }
    }

    // Runs after the texts have found their places, so a text moved to the name line is converted
    // too.
    ConvertNameBlock(b, f, rules.vertical);
    WriteNameBlock(b, frames, f, f.NameAlign());
    if (rules.labelItems) FillLabelItems(e, rules, frames);
    // The barcode gets the stored fields joined without separators, not the converted lines;
    // hiding the prefecture or using kanji numerals does not affect it.
    if (rules.barcode) WriteBarcode(frames, e.Pos, e.Tdfkn + e.Adrs1 + e.Adrs2 + e.Adrs3, rules.folders);
}

void FillLabelItems(const AddressEntry& e, const FillRules& rules, const FrameSet& frames) {
    for (TAdditionRect* item : frames.items) {
        if (!item) continue;
        std::u16string caption, text;
        if (!LabelItem(e, rules, item->ItemCode, caption, text)) continue;
        item->SetCaption(caption);
        item->SetText(text);
    }
}

// ---- the editor side ----

DocumentDataFill::DocumentDataFill(PrintDocument& doc, DataFillServices services)
    : doc_(doc), services_(std::move(services)) {}

FillRules DocumentDataFill::Rules() const {
    // Built anew for each fill, so changed document settings take effect at the next refill.
    FillRules r;
    r.format = doc_.DataFormSetting;
    const bool label = doc_.Kind() == EditorKind::Label;
    // Label documents keep their writing direction in Horizontal, the others in the paper format;
    // 0 means vertical in both.
    r.vertical = label ? doc_.Horizontal == 0 : doc_.PaperFormat.Direction == 0;
    r.card = doc_.PaperKind() == 3;
    r.barcode = !label || doc_.LabelMode == kLabelModeLabel;
    r.labelItems = label;
    // The clock service, when set, decides the date that label items of kind 2 show.
    r.today = services_.clock ? services_.clock->Now().date() : QDate::currentDate();
    r.folders = services_.folders;
    r.telHyphen = services_.telHyphen;
    return r;
}

bool DocumentDataFill::HasSenderAreas() const { return doc_.PaperFormat.AutoAreaCount >= 5; }

bool DocumentDataFill::PrintsAddressData() const {
    if (doc_.Kind() == EditorKind::Label) return doc_.DisplaySides == 1;
    if (doc_.Kind() != EditorKind::Address) return false;
    return doc_.DisplaySides == 0 || (doc_.DisplaySides == 1 && HasSenderAreas());
}

bool DocumentDataFill::ListHasRows() const { return services_.list && services_.list->GetRecordCount() > 0; }

void DocumentDataFill::FillAddressFrames(std::int32_t recNo) {
    const FrameSet frames = AddresseeFrames(doc_);
    // Cleared before the checks below, so every early return leaves empty frames instead of the
    // previous entry.
    frames.Clear();
    if (doc_.Kind() == EditorKind::Address && doc_.DisplaySides == 2) return;
    if (!ListHasRows() || !services_.adrsTable) return;
    // Any negative number asks for the selection; if the list also answers with a negative record
    // number, there is nothing to fill.
    if (recNo < 0) recNo = services_.list->GetRecNo(services_.list->GetSelectedIndex());
    if (recNo < 0) return;
    // An entry that is gone must not show whatever row the table happens to be on.
    if (!services_.adrsTable->LocateRecNo(recNo)) return;
    const AddressEntry entry = ReadAddressEntry(*services_.adrsTable);
    FillAddressee(entry, Rules(), frames);
    // Set only after a successful fill; the early returns above keep the previous sender number.
    // FillAll and Refresh call fillSender after this point.
    doc_.SenderNo = entry.Sender;
}

void DocumentDataFill::FillAll() {
    if (doc_.Kind() == EditorKind::Address) {
        // A return paper skips the addressee fill and goes straight to fillSender, which supplies
        // its frames.
        if (HasSenderAreas()) FillAddressFrames(-1);
    } else if (doc_.Kind() == EditorKind::Label) {
        // A label document shows either addressees or the sender, so this path returns before the
        // sender hook.
        if (doc_.DisplaySides != 2) {
            FillAddressFrames(-1);
            return;
        }
    } else {
        return;
    }
    // The hook may be unset, and calling an empty std::function throws.
    if (fillSender) fillSender();
}

// Narrower than FillAll, since it answers changes in the address list: return papers, side 2 of
// the address editor and label documents not on side 1 are left untouched and not repainted.
void DocumentDataFill::Refresh() {
    if (doc_.Kind() == EditorKind::Address) {
        if (!HasSenderAreas() || doc_.DisplaySides == 2) return;
        FillAddressFrames(-1);
        if (fillSender) fillSender();
    } else if (doc_.Kind() == EditorKind::Label) {
        if (doc_.DisplaySides != 1) return;
        FillAddressFrames(-1);
    } else {
        return;
    }
    if (repaint) repaint();
}

void DocumentDataFill::Move(int tag) {
    if (!services_.list) return;
    IEditorAddressList& list = *services_.list;
    // The last row is the default, used for kMoveLast and for any unknown tag. Prior and next are
    // not bounded here: from row 0, kMovePrior asks for row -1, so callers should ask MoveEnabled
    // first.
    int row = list.GetRecordCount() - 1;
    if (tag == kMoveFirst)
        row = 0;
    else if (tag == kMovePrior)
        row = list.GetSelectedIndex() - 1;
    else if (tag == kMoveNext)
        row = list.GetSelectedIndex() + 1;
    // The list's selection change comes back as ListChanged, which refills the frames.
    list.SelectRow(row, true, true);
    if (repaint) repaint();
}

bool DocumentDataFill::MoveEnabled(int tag) const {
    if (!doc_.LayoutReady || !PrintsAddressData() || !ListHasRows()) return false;
    const int selected = services_.list->GetSelectedIndex();
    // First and prior need a row above the selected one, next and last a row below. With three
    // rows and row 2 selected, only the first pair is enabled.
    if (tag == kMoveFirst || tag == kMovePrior) return selected > 0;
    return selected < services_.list->GetRecordCount() - 1;
}

void DocumentDataFill::EditData() {
    if (!services_.list) return;
    // ExecuteInquiry works on the list's selected row, so the selection is set before it is
    // called.
    services_.list->SelectRow(services_.list->GetSelectedIndex(), true, true);
    if (services_.windows) services_.windows->ExecuteInquiry();
}

bool DocumentDataFill::EditDataEnabled() const { return doc_.LayoutReady && PrintsAddressData() && ListHasRows(); }

void DocumentDataFill::FormChange(int tag) {
    if (!services_.windows) return;
    if (tag == 0)
        services_.windows->ShowListWindow();
    else if (tag == 1 && services_.windows->EntryEditorExists())
        services_.windows->ShowEntryEditor();
}

// Both answers are false without a windows service, in line with FormChange, which then returns at
// once.
bool DocumentDataFill::AdrsListEnabled() const { return services_.windows && services_.windows->ListWindowExists(); }
bool DocumentDataFill::AdrsViewEnabled() const { return services_.windows && services_.windows->EntryEditorExists(); }

}  // namespace qv
