// What the entry editor takes from outside besides the keyboard, apart from its widgets: the
// dictionary search dialog's result, the municipal code of the typed address, and the values a
// batch change wrote into the shown entry.
//
// The dictionary dialog and the address-continuation search are reached through the small
// interfaces below, so that the editor does not depend on how they are built and tests answer
// them with fakes.
#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/listwindow/BatchItems.h"
#include "app/books/DBInfo.h"
#include "entry/EntryEditorModel.h"

class QWidget;

namespace qv {

// ----- The dictionary search dialog ----------------------------------------------------------------

// The dialog's result record, the fields the editor reads (CP932 texts).
struct TDicFillResult {
    bool Private = false;
    std::string Tel;  // hyphenated
    std::int32_t TelKind = 0;  // 0 ordinary, 1 fax only, 2 fax on the same number, 3 main number
    std::string Pos, Tdfkn, Adrs1, Adrs2, Adrs3, AdrsKana, JisCode, KajoCode, Name, NameKana;
    std::string PubDate;  // six digits "year, month", or empty
    std::int32_t Latitude = 0, Longitude = 0;  // milliseconds of arc
};

// The dialog as the editor drives it.
class IDicSearchDialog {
public:
    // What the search settled on (ResultKind).
    enum : int {
        kTownByTel = 0,
        kPostalCode = 1,
        kAddress = 2,
        kBookEntry = 8,       // an entry of the open address book has the number
        kDirectoryByTel = 9,  // a directory record found by the number
    };
    // Pages of SetOptions, summed.
    enum : int { kTelWithDirectory = 1, kTelPage = 2, kPostalPage = 4, kAddressPage = 8 };

    virtual ~IDicSearchDialog() = default;
    virtual void SetListHelpContext(int context) = 0;
    virtual void SetOptions(int pages, int lookInAddressBook, bool showSaveTel) = 0;
    // 0: show the dialog; 1: settled without it; anything else: nothing to take.
    virtual int StartSearch(int kind, const std::string& text) = 0;
    // Shows the dialog modally; true when the user chose a result.
    virtual bool ExecModal() = 0;
    virtual int ResultKind() const = 0;
    virtual void GetResult(TDicFillResult& result) const = 0;
    virtual int GetSelectedRecNo() const = 0;
};

// Makes the dialog owned and centred by the editor (owner), its message boxes owned by the editor;
// nullptr when the program has none.
using TDicSearchMaker = std::function<std::unique_ptr<IDicSearchDialog>(QWidget* owner)>;
// The program's maker, which every new editor takes; none until the program sets one.
TDicSearchMaker& ProgramDicSearchMaker();

// Fills the controls from a dialog result other than an address-book entry: the number (for the
// kinds found by a number), the main-number mark, the month, the postal code, the address and its
// reading (each kept when the typed one already begins with the result's, so that a house number
// typed after the looked-up address survives), the codes and the position, and the name from a
// result that has one (a town's result keeps the name typed and the choice of 個人 or 会社).
void FillFromDicResult(TEntryControls& c, const TDicFillResult& r, int resultKind);

// A fill can make a text longer than its edit takes (an address joined from its parts, a legal
// form written out): such texts are cut, without splitting a character, to the edit's limit, so
// that what the edit shows is what a save writes.
void CutToEditLimits(TEntryControls& c);

// What a look-up button searches for (tag 0 telephone, 1 postal code, 2 address) and which edit
// gets the caret afterwards.
struct TLookup {
    QString Text;
    const char* Target;  // objectName
};
TLookup LookupOf(const TEntryControls& c, int tag);

// ----- The municipal code of an address --------------------------------------------------------------

// The address-continuation search: 0 and the two codes when the address is known.
class IAdrsCodeSearch {
public:
    virtual ~IAdrsCodeSearch() = default;
    virtual int Search(const std::string& address, std::string& jisCode, std::string& kajoCode) = 0;
};
// Made with the folder of its library and the folder of its data; throws when the library cannot
// be used (the message is CP932 in what()).
using TAdrsCodeSearchMaker =
    std::function<std::unique_ptr<IAdrsCodeSearch>(const std::filesystem::path& library, const std::filesystem::path& data)>;
TAdrsCodeSearchMaker& ProgramAdrsCodeSearchMaker();

// The address the search takes: the four address fields trimmed and joined.
QString AddressForCode(const TEntryControls& c);

// The codes of an address (trimmed): the search made over exeDir's library and its Dic folder;
// nullopt when none could be made or the address is not known. The library's errors pass on.
struct TAdrsCodes {
    QString Jis, Kajo;
};
std::optional<TAdrsCodes> FindAdrsCodes(const TAdrsCodeSearchMaker& maker, const std::filesystem::path& exeDir,
                                        const QString& address);

// ----- A batch change of the shown entry -----------------------------------------------------------

// Every item set: the control shows the entry's value and the shown record takes it, so that the
// change does not count as an unsaved one; then the update time, whatever the flags.
void ApplyBatchItems(TEntryControls& c, TAdrsRecord& shown, const TAdrsRecord& entry, const TBatchFlags& flags,
                     const TMappingContext& ctx);

}  // namespace qv
