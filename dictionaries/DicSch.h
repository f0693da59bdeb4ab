// The dictionary search dialog: the user looks an address up by telephone number (in the open
// address book, in the directory, then by area code), by postal code or by address text, and picks
// one town, large office, book entry or directory company. The opener takes the choice as one
// fixed record, TDicSchResult, or, for a book entry, as its row number.
//
// The rules (input checks, kana-row filter, the pages' look-ups, building the result, the area-code
// file) live in DicSchLookup.h, which tests call without showing the dialog.
#pragma once

#include <QDialog>

#include <array>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "dictionaries/DicSchLookup.h"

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

// ----- The dialog -----------------------------------------------------------------------------------

class TDicSearch : public QDialog {
public:
    enum : int { kPageTel = kDicPageTel, kPagePos = kDicPagePos, kPageAdrs = kDicPageAdrs };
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
    void ShowLibraryError(const std::exception& error);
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
    // The search of a page's dictionary with its result shown: the cities listed, or the failure
    // said and the lists emptied; the dictionary's result (9 after a library error).
    int PageSearch(int page, const std::string& key);
    void StoreAreaCode();
    void LoadAreaCode();

    Environment env_;
    TDicPageLookup lookup_;
    std::array<int, 3> lastCity_{-1, -1, -1};
    std::array<int, 3> kanaFilter_{0, 0, 0};
    QWidget* ownerHandle_ = nullptr;
    int helpContext_ = 34;
    int listHelpContext_ = 0;
    int lookInAddressBook_ = 1;
    bool lookInDirectory_ = true;
    bool confirmed_ = false;
    bool noDictionaryTold_ = false;  // the missing address dictionaries were said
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
