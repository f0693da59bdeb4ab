// Address-book entries in the layout frames: the text rules that pour one entry into a frame set
// (postal code and its mark, address lines, names with their joint names and honorifics, company
// lines, legal forms, numerals, dashes, the customer barcode, the label's additional items), and
// the editor side around them: which entry is shown, the list window's notifications, stepping
// through the list, opening the shown entry and switching to the list windows.
//
// Everything here is free of widgets: the tables, the list window and the clock come in through
// the editors' contracts.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include <QDate>

#include "printmodel/BarRect.h"
#include "platform/stream/DataFormSetting.h"
#include "printdialogs/core/EditorContracts.h"
#include "editors/FrameSet.h"

namespace qv {

class PrintDocument;

// ---- the entry and the rules ----

// The fields of an address-book row that the fill reads (CP932 as stored).
struct AddressEntry {
    std::string Pos, Tdfkn, Adrs1, Adrs2, Adrs3;
    std::string NameKanji, Honor;
    bool PrivCorp = true;
    bool IgnoreName = false;
    std::int32_t JointOwner = 0;
    bool JointPrint = false;
    std::array<std::string, 5> Joint, JointHonor;
    std::array<bool, 5> JointPrints{};
    std::string CorpKanji, Dptmnt, Post;
    std::int32_t Sender = 0;
    std::string Tel, Fax, Portable1, Portable2, URL, EMail1, EMail2;
    std::array<std::string, 8> KeyWord;
};
// The current row of the address table.
AddressEntry ReadAddressEntry(const IEditorTable& table);

// The telephone hyphenation the fill uses (FormatTelHyphen without a dictionary folder unless a
// test puts its own).
using TelHyphenFn = std::function<std::string(std::string_view)>;
TelHyphenFn ProgramTelHyphen();

// What a fill needs besides the record.
struct FillRules {
    TDataFormSetting format;
    bool vertical = true;
    // Business cards carry no honorific at all.
    bool card = false;
    // The set's customer barcode may be made (the label editor: in label mode only).
    bool barcode = true;
    // The label editor's additional items are filled by their kind.
    bool labelItems = false;
    QDate today;
    BarcodeFolders folders;
    TelHyphenFn telHyphen;
};

// The program's barcode folders: the program folder, its Dic/ and the per-user data folder.
BarcodeFolders ProgramBarcodeFolders();

// ---- text rules (wide texts as the frames hold them) ----

// The postal code in full width with the mark of mode (0 none, 1 "〒" and hyphen, 2 hyphen only).
std::u16string PostalCodeText(std::string_view pos, std::int32_t mark);
// One address line: full width, then prefecture, numerals, "の" and vertical dashes as the
// format and the writing direction ask.
std::u16string AddressLineText(std::string_view line, const TDataFormSetting& format, bool vertical);
// A name as printed: decoded, full width, blanks normalised; the family part keeps its blank.
struct SplitNameParts {
    std::u16string family, given;
};
SplitNameParts SplitPersonalName(std::string_view stored);
// A joint is of another family when its family part is not blank and differs from family.
bool AnotherFamily(const std::u16string& jointFamily, const std::u16string& family);
// A text (CP932) as shown: full width, kanji numerals when set, dashes "ー" in vertical writing.
std::u16string ContactText(std::string_view text, const TDataFormSetting& format, bool vertical);

// The name frame's texts before they go into the frames.
struct NameBlock {
    struct Joint {
        std::u16string name, honor, note;
    };
    std::uint8_t type = 0;  // kNamePrivate, kNameCompany, or another SelectInfo
    std::uint8_t ignore = 0;
    std::u16string line, honor, note;
    std::vector<Joint> joints;
    // Company name, department and post: the name frame's lines (auto) or their frames (manual).
    std::u16string corp, dptmnt, post;
    std::u16string corpHonor, dptmntHonor, postHonor;
};
// Legal forms, numerals and vertical dashes on the name line, the joints and the company texts.
void ConvertNameBlock(NameBlock& block, const TDataFormSetting& format, bool vertical);
// Writes the block into the set's name and company frames, with the alignment and the format's
// spacing and company line break.
void WriteNameBlock(const NameBlock& block, const FrameSet& frames, const TDataFormSetting& format,
                    std::uint8_t align);
// Postal code and the three address lines into the set.
void WriteAddress(const FrameSet& frames, std::string_view pos, std::int32_t mark,
                  const std::array<std::string, 3>& lines, const TDataFormSetting& format, bool vertical);
// The customer barcode of the set when it is printed and the address is not empty.
void WriteBarcode(const FrameSet& frames, const std::string& pos, const std::string& address,
                  const BarcodeFolders& folders);

// Pours one entry into frames (already emptied by the caller).
void FillAddressee(const AddressEntry& entry, const FillRules& rules, const FrameSet& frames);
// The label editor's additional items by kind.
void FillLabelItems(const AddressEntry& entry, const FillRules& rules, const FrameSet& frames);

// ---- the editor side ----

// The list windows as the editors switch to them.
class IEditorListWindows {
public:
    virtual ~IEditorListWindows() = default;
    virtual bool ListWindowExists() const = 0;
    // Shows the list window, restored when minimised.
    virtual void ShowListWindow() = 0;
    virtual bool EntryEditorExists() const = 0;
    virtual void ShowEntryEditor() = 0;
    // The list window's entry command (actInquiry) on its selected row.
    virtual void ExecuteInquiry() = 0;
};

struct DataFillServices {
    IEditorTable* adrsTable = nullptr;
    IEditorTable* senderTable = nullptr;
    IEditorAddressList* list = nullptr;
    IEditorListWindows* windows = nullptr;
    const IClock* clock = nullptr;
    BarcodeFolders folders;
    TelHyphenFn telHyphen;
};

// Record navigation tags (actFirst, actPrior, actNext, actLast).
enum : int { kMoveFirst = 0, kMovePrior = 1, kMoveNext = 2, kMoveLast = 3 };

// The fill of one editor's document. Unset services leave the frames empty and the commands off.
class DocumentDataFill {
public:
    DocumentDataFill(PrintDocument& doc, DataFillServices services);

    // The sender side of the fill as the document stands: the address editor's sender frames (a
    // return paper: its addressee frames from the sender), the label editor's sender mode.
    std::function<void()> fillSender;
    // Repaints the canvas after a refill.
    std::function<void()> repaint;

    FillRules Rules() const;
    // A paper whose auto set places the sender (at least 5 areas); fewer: a return paper.
    bool HasSenderAreas() const;
    // The editor prints address-book data.
    bool PrintsAddressData() const;

    // Empties the addressee frames and fills them from the entry recNo (-1: the list's first
    // selected row). An entry the table does not hold leaves them empty.
    void FillAddressFrames(std::int32_t recNo = -1);
    // The whole refill (a new document, the document's fillFrames hook).
    void FillAll();

    void RecordsChanged() { Refresh(); }
    void RecordsDeleted() { Refresh(); }
    void ListChanged() { Refresh(); }

    void Move(int tag);
    bool MoveEnabled(int tag) const;
    void EditData();
    bool EditDataEnabled() const;
    // F6 (tag 0, the list window) and F7 (tag 1, the entry editor).
    void FormChange(int tag);
    bool AdrsListEnabled() const;
    bool AdrsViewEnabled() const;

protected:
    void Refresh();
    bool ListHasRows() const;

    PrintDocument& doc_;
    DataFillServices services_;
};

}  // namespace qv
