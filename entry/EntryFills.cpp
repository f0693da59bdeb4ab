/*
 * Moves values that do not come from the keyboard into the entry editor's controls, and reads the
 * controls back as search texts. A dictionary result is taken field by field, typed text being
 * kept where it already extends the result, and the texts are cut to size at the end. A batch
 * change goes to the controls and the shown record in pairs, so that comparing the two finds no
 * new difference. The makers are program-wide slots that stay empty until one is assigned.
 */
#include "entry/EntryFills.h"

#include "platform/QtText.h"

namespace qv {

namespace {

QString FillShown(const std::string& cp932) { return FromCp932(cp932); }
QString FillTrimmed(const std::string& cp932) { return TrimBlanks(FromCp932(cp932)); }

// Takes value unless the typed text, trimmed, already begins with it.
bool Replaces(const QString& typed, const QString& value) {
    const QString t = TrimBlanks(typed);
    // With "東京都港区" as value, a typed "東京都港区1-2" is kept and "大阪市" is replaced. An empty value
    // replaces nothing, since every text begins with it.
    return t.isEmpty() || !t.startsWith(value);
}

}  // namespace

// Returned by reference, so that assigning to the result installs the maker; the static is built
// on the first call.
TDicSearchMaker& ProgramDicSearchMaker() {
    static TDicSearchMaker maker;
    return maker;
}

TAdrsCodeSearchMaker& ProgramAdrsCodeSearchMaker() {
    static TAdrsCodeSearchMaker maker;
    return maker;
}

void FillFromDicResult(TEntryControls& c, const TDicFillResult& r, int kind) {
    // A search by postal code or address settles no telephone number, so the typed numbers stay.
    if (kind != IDicSearchDialog::kPostalCode && kind != IDicSearchDialog::kAddress) {
        // TelKind 0 and 3 fill Tel alone, 1 fills Fax alone, and 2 puts the same number in both.
        if (r.TelKind != 1) c.Tel = FillTrimmed(r.Tel);
        if (r.TelKind == 1 || r.TelKind == 2) c.Fax = FillTrimmed(r.Tel);
    }
    c.MainNumber = r.TelKind == 3;
    c.PubDate = PubDateShown(r.PubDate);
    c.Pos = FillShown(r.Pos);

    // The four parts are compared as one text and then replaced or kept together, so that the
    // address never mixes parts of two places.
    const QString address = FillShown(r.Tdfkn + r.Adrs1 + r.Adrs2 + r.Adrs3);
    if (Replaces(c.Tdfkn + c.Adrs1 + c.Adrs2 + c.Adrs3, address)) {
        c.Tdfkn = FillShown(r.Tdfkn);
        c.Adrs1 = FillShown(r.Adrs1);
        c.Adrs2 = FillShown(r.Adrs2);
        c.Adrs3 = FillShown(r.Adrs3);
    }
    if (Replaces(c.AdrsKana, FillShown(r.AdrsKana))) c.AdrsKana = FillShown(r.AdrsKana);

    // Taken without a test: whichever way the comparison went, the address now shown is the
    // result's or begins with it, so these values still belong to it.
    c.JisCode = FillShown(r.JisCode);
    c.KajoCode = FillShown(r.KajoCode);
    c.PosLatitude = r.Latitude;
    c.PosLongitude = r.Longitude;

    // A result names a company or a person only when it has a name: a town's (a postal code, an
    // address) has none, and the name the user typed stays, as does the choice of 個人 or 会社.
    const bool named = !FillTrimmed(r.Name).isEmpty();
    // A company's name is taken whatever the kind, a person's only from a directory record found
    // by number. The fields of the other sort keep their text.
    if (named && !r.Private) {
        c.CorpKanji = FillShown(r.Name);
        c.CorpKana = FillShown(r.NameKana);
        c.Priv = false;
    } else if (named && kind == IDicSearchDialog::kDirectoryByTel) {
        c.NameKanji = FillShown(r.Name);
        c.NameKana = FillShown(r.NameKana);
        c.Priv = true;
    }
    // Must come last, after every text above has its final value.
    CutToEditLimits(c);
}

void CutToEditLimits(TEntryControls& c) {
    const std::pair<QString TEntryControls::*, std::size_t> limits[] = {
        {&TEntryControls::Adrs2, 100}, {&TEntryControls::AdrsKana, 80}, {&TEntryControls::CorpKanji, 112}};
    // The limits count CP932 bytes, not characters: a kanji takes two, so 100 bytes hold 50 of
    // them.
    for (const auto& [text, bytes] : limits) c.*text = CutToCp932Bytes(c.*text, bytes);
}

TLookup LookupOf(const TEntryControls& c, int tag) {
    switch (tag) {
    case 0: {
        const std::pair<const QString*, const char*> numbers[] = {
            {&c.Tel, "edtTel"}, {&c.Fax, "edtFax"}, {&c.Portable1, "edtPortable1"}, {&c.Portable2, "edtPortable2"}};
        // The first filled number wins, in the order of the array: with Tel empty and Fax filled,
        // the fax number is searched and its edit gets the caret.
        for (const auto& [text, name] : numbers)
            if (!text->isEmpty()) return {*text, name};
        // With no number typed the text is empty, but Target still names an edit.
        return {c.Tel, "edtTel"};
    }
    case 1: return {c.Pos, "edtPos"};
    default: return {c.Tdfkn + c.Adrs1 + c.Adrs2 + c.Adrs3, "edtTdfkn"};
    }
}

QString AddressForCode(const TEntryControls& c) {
    return TrimBlanks(c.Tdfkn) + TrimBlanks(c.Adrs1) + TrimBlanks(c.Adrs2) + TrimBlanks(c.Adrs3);
}

std::optional<TAdrsCodes> FindAdrsCodes(const TAdrsCodeSearchMaker& maker, const std::filesystem::path& exeDir,
                                        const QString& address) {
    if (!maker) return std::nullopt;
    // Each call makes its own search, and the pointer frees it on every way out, an exception
    // included.
    std::unique_ptr<IAdrsCodeSearch> search = maker(exeDir, exeDir / "Dic");
    if (!search) return std::nullopt;
    std::string jis, kajo;
    if (search->Search(ToCp932(address), jis, kajo) != 0) return std::nullopt;
    return TAdrsCodes{TrimBlanks(FromCp932(jis)), TrimBlanks(FromCp932(kajo))};
}

void ApplyBatchItems(TEntryControls& c, TAdrsRecord& shown, const TAdrsRecord& e, const TBatchFlags& flags,
                     const TMappingContext& ctx) {
    if (flags[kBatchGroup]) {
        c.Group = e.Group;
        shown.Group = e.Group;
    }
    if (flags[kBatchCodes]) {
        c.JisCode = FillShown(e.JisCode);
        c.KajoCode = FillShown(e.KajoCode);
        shown.JisCode = e.JisCode.str();
        shown.KajoCode = e.KajoCode.str();
    }
    if (flags[kBatchPrivCorp]) {
        c.Priv = e.PrivCorp;
        shown.PrivCorp = e.PrivCorp;
    }
    if (flags[kBatchIgnoreName]) {
        c.IgnoreName = e.IgnoreName;
        shown.IgnoreName = e.IgnoreName;
    }
    if (flags[kBatchPrintTarget]) {
        // One stored number drives two controls: 1 ticks PrintTarget, 2 ticks PrintException, and
        // any other value clears both.
        c.PrintTarget = e.PrintTarget == 1;
        c.PrintException = e.PrintTarget == 2;
        shown.PrintTarget = e.PrintTarget;
    }
    if (flags[kBatchSender]) {
        // A sender that no item carries changes neither the control nor the record, so the two
        // stay in step. With items {0, 5, 7} and Sender 7, item 2 is chosen.
        for (std::size_t i = 0; i < ctx.SenderItems.size(); ++i)
            if (ctx.SenderItems[i] == e.Sender) {
                c.SenderItem = int(i);
                c.SenderNo = e.Sender;
                shown.Sender = e.Sender;
                break;
            }
    }
    // Relies on the eight keyword flags being consecutive from kBatchKeyword1, in the order of the
    // Keyword array.
    for (std::size_t i = 0; i < 8; ++i)
        if (flags[kBatchKeyword1 + i]) {
            c.Keyword[i] = FillShown(e.Keyword[i].str());
            shown.Keyword[i] = e.Keyword[i].str();
        }
    if (flags[kBatchSymbolMark]) {
        // Item 0 stands for no known mark, so marks[i] is shown as item i + 1.
        c.SymbolMarkIndex = 0;
        const auto& marks = SymbolMarks();
        for (std::size_t i = 0; i < marks.size(); ++i)
            if (!e.SymbolMark.empty() && e.SymbolMark == marks[i]) c.SymbolMarkIndex = int(i) + 1;
        shown.SymbolMark = e.SymbolMark.str();
    }
    if (flags[kBatchSymbolColor]) {
        c.SymbolColor = e.SymbolColor;
        shown.SymbolColor = e.SymbolColor;
    }
    // Here the time shows without the leading blank of the entry's display.
    c.UpdDateTime = DateTimeShown(e.UpdDateTime).trimmed();
    shown.UpdDateTime = e.UpdDateTime;
}

}  // namespace qv
