// The dictionary search dialog: the user looks an address up by telephone number (in the open
// address book, in the directory, then by area code), by postal code or by address text, and picks
// one town, large office, book entry or directory company. The opener takes the choice as one
// fixed record, TDicSchResult, or, for a book entry, as its row number.
//
// The rules (input checks, kana-row filter, building the result, the area-code file) are free
// functions and methods that tests call without showing the dialog.
#pragma once

#include <QDialog>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "EntryFills.h"
#include "ZelmotRecords.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QComboBox;
class QStackedWidget;
class QTabWidget;
class QTreeWidget;
class QWidget;

namespace qv {

namespace table {
class Table;
}

class TKykbnSearch;
class TPosSearch;
class TAdrsSearch;

// The record handed to the openers (CP932 texts, each trimmed and cut to its byte width).
struct TDicSchResult {
    bool Private = false;
    std::string Tel;  // 13 bytes
    std::int32_t TelKind = 0;
    std::string Pos, Tdfkn;  // 8 bytes each
    std::string Adrs1;       // 32
    std::string Adrs2;       // 100
    std::string Adrs3;       // 116, always empty
    std::string AdrsKana;    // 146
    std::string JisCode;     // 5
    std::string KajoCode;    // 6
    std::string Name;        // 120
    std::string NameKana;    // 62
    std::string PubDate;     // 6
    std::int32_t Latitude = 0, Longitude = 0;  // milliseconds of arc
};

// The result as the entry editor fills its fields from it.
TDicFillResult ToFillResult(const TDicSchResult& s);

// One address-book entry whose number matched.
struct TAdrsSchInfo {
    bool PrivCorp = false;
    std::string Name;    // the person for a private entry, else the company
    std::string Person;  // empty for a private entry, else the person
};

// ----- Rules shared by the pages ------------------------------------------------------------------

// The kana-row filter's entries: "すべて" then あ行 ... わ行 (UTF-8).
const std::array<const char*, 11>& KanaRowFilterNames();
// Whether a reading whose first byte is b shows under filter entry (0 shows everything).
bool KanaRowPasses(int entry, unsigned char b);
// The row label of a reading's first byte: its hiragana row initial, or the byte itself (CP932).
std::string KanaRowLabel(unsigned char b);

// The checks of a typed number or postal code: 0 accepted, else the label text (CP932 of the
// messages) and whether it is an error (maroon) rather than a prompt.
struct TInputCheck {
    bool ok = false;
    std::string message;  // UTF-8
    bool error = false;
};
TInputCheck CheckNumberInput(const std::string& trimmed, const char* emptyPrompt);

// The result of a directory company (every text trimmed; legal forms written out; the position
// from 1/256 seconds to milliseconds of arc).
TDicSchResult ResultFromDirectory(const TTelSearchResult& r);

// The address-book matches of a number: the fields Tel, Fax, Portable1, Portable2 in this order,
// the first that yields rows wins; label is "TEL", "FAX", "携帯１" or "携帯２" (CP932), empty when
// none. Reads the table in one statement of its own: the table's cursor and index stay as they are.
void FindBookTelMatches(table::Table& book, const std::string& digits, std::vector<TAdrsSchInfo>& matches,
                        std::vector<int>& recNos, std::string& label);

// Kykbn.dat: whether to remember the area code and the code remembered.
struct TKykbnSetting {
    bool Save = false;
    std::string Tel;
};
TKykbnSetting LoadKykbnSetting(const std::filesystem::path& file);
bool SaveKykbnSetting(const std::filesystem::path& file, const TKykbnSetting& setting);
// The area code that is stored for a searched number: the part before the first hyphen of its
// hyphenated form (the whole form when that hyphen is missing or leads), empty when it cannot be
// hyphenated or the box is not checked.
std::string AreaCodeToStore(bool checked, const std::string& hyphenated, bool hyphenOk);

// ----- The dialog -----------------------------------------------------------------------------------

class TDicSearch : public QDialog {
public:
    enum : int { kPageTel = 0, kPagePos = 1, kPageAdrs = 2 };
    enum : int { kKindTown = 0, kKindPostal = 1, kKindAddress = 2, kKindBook = 8, kKindDirectory = 9 };

    // Where the dialog reads its dictionaries, the directory and Kykbn.dat; the program's folders
    // unless a test gives others. bookTable answers the open address book's table or nullptr.
    struct Environment {
        std::string exeFolder;   // libraries, with final '/'
        std::string dicFolder;   // dictionaries, with final '/'
        std::string dataFolder;  // directory data root, with final '/'
        std::filesystem::path kykbnFile;
        std::function<table::Table*()> bookTable;
    };
    static Environment ProgramEnvironment();

    explicit TDicSearch(QWidget* owner, Environment env = ProgramEnvironment());
    ~TDicSearch() override;

    void SetOwnerHandle(QWidget* owner) { ownerHandle_ = owner; }
    void SetListHelpContext(int context) { listHelpContext_ = context; }
    void SetOptions(int pages, int lookInAddressBook, bool showSaveTel);
    int StartSearch(int kind, const std::string& text);

    int ResultKind() const { return resultKind_; }
    int HelpContext() const { return helpContext_; }
    bool Confirmed() const { return confirmed_; }
    void GetResult(TDicSchResult& dest) const { dest = result_; }
    int GetSelectedRecNo() const;

    // The actions the controls start (tests call them).
    void PosSearchClick();
    void AdrsSearchClick();
    int TelSearch();  // 0 a search ran, 9 refused or cancelled
    void DecisionClick();
    void PriorClick();
    void SetPage(int page);  // a page change made by the dialog
    void SetKanaFilter(int page, int entry);
    void SetOfficeView(int page, bool offices);

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    struct Page;
    void BuildForm();
    void PageChanged();
    void Label(int page, const QString& text, bool error);
    void ShowLibraryError(const std::string& text);
    QWidget* BoxOwner();
    void ClearLists(int page);
    void FillCities(int page);
    void CitySelected(int page);
    void FillTowns(int page);
    bool BuildResult();
    void ConfirmOrList();
    void ListDirectMatches();
    int BookLookup();
    int DirectoryLookup();
    int AreaCodeSearch();
    void StoreAreaCode();
    void LoadAreaCode();

    Environment env_;
    std::unique_ptr<TKykbnSearch> kykbn_;
    std::unique_ptr<TPosSearch> pos_;
    std::unique_ptr<TAdrsSearch> adrs_;
    std::array<int, 3> lastCity_{-1, -1, -1};
    std::array<int, 3> kanaFilter_{0, 0, 0};
    QWidget* ownerHandle_ = nullptr;
    int helpContext_ = 34;
    int listHelpContext_ = 0;
    int lookInAddressBook_ = 1;
    bool lookInDirectory_ = true;
    bool confirmed_ = false;
    bool directoryMasked_ = false;
    bool showSaveTel_ = false;
    int resultKind_ = 0;
    TDicSchResult result_;
    std::vector<TAdrsSchInfo> bookMatches_;
    std::vector<int> bookRecNos_;
    bool bookLookupRan_ = false;
    std::string matchLabel_;
    std::array<TTelSearchResult, kTelResultSlots> dirResults_{};
    int matchCount_ = 0;
    int chosen_ = 0;
    std::array<bool, 3> pageVisible_{true, true, true};

    QStackedWidget* pgctlDicSch_ = nullptr;
    QTabWidget* pgctlDicType_ = nullptr;
    std::array<QWidget*, 3> tabs_{};
    std::array<QLabel*, 3> lbl_{};
    std::array<QLineEdit*, 3> edt_{};
    std::array<QPushButton*, 3> bbtn_{};
    std::array<QListWidget*, 3> lvCity_{};
    std::array<QComboBox*, 3> cbxKana_{};
    std::array<QTreeWidget*, 3> lvTown_{};
    std::array<QRadioButton*, 3> rbTown_{};
    std::array<QRadioButton*, 3> rbOhguchi_{};
    QCheckBox* chkSaveTel_ = nullptr;
    QLabel* lblTelList1_ = nullptr;
    QLabel* pnlSchTel_ = nullptr;
    QLabel* pnlSchKey_ = nullptr;
    QTreeWidget* lvTelList_ = nullptr;
    QPushButton* btnPrior_ = nullptr;
    QPushButton* btnDecision_ = nullptr;
    QPushButton* btnCancel_ = nullptr;
};

}  // namespace qv
