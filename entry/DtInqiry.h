// The entry editor "アドレス帳情報照会" / "アドレス帳情報登録": one entry of the open address book on
// five pages, viewed, edited or taken as a new entry, and a directory record taken over for
// registration. One instance at most, modeless, with a task-bar button of its own; the list
// window makes it (MakeDataInquiry) and talks to it through IEntryEditor.
//
// The rules live in EntryEditorModel.h, EntryFills.h, EntrySaving.h, EntryLinks.h and EntryAids.h;
// this class moves values between them and the widgets. Its pages are built in DtInqiryPages.cpp,
// its input aids wired in DtInqiryAids.cpp.
//
// Settings, section DATA INQUIRY of the settings file: Left, Top (96-dpi units; default centred on
// the screen) and ContinualAdd, written when the window goes.
#pragma once

#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "entry/EntryAids.h"
#include "entry/EntryEditorModel.h"
#include "entry/EntryFills.h"
#include "app/listwindow/ListWindowForms.h"
#include "entry/OutputItems.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
class QTreeWidget;

namespace qv {

class TAddressList;
class TAddressListSource;
class THistoryData;
class TNumEdit;
class TQRCodeMap;
class TWebSearch;

class TDataInquiry : public QWidget, public IEntryEditor {
    Q_OBJECT
public:
    static constexpr int kHelpContext = 52;

    // list: the address list the editor belongs to (its rows, senders and colour); may be null.
    explicit TDataInquiry(TAddressList* list);
    ~TDataInquiry() override;

    // ---- IEntryEditor ----
    int SourceMode() const override { return model_.SourceMode(); }
    int ViewActive() const override { return model_.ViewActive(); }
    void StartNewEntry() override;
    int SaveIfModified(bool onClose, bool reselect) override;
    void ShowForInquiry(const TAdrsRecord& rec) override;
    void SetSourceMode(int mode) override;
    void SetSkipSaveCheck(bool value) override { model_.SetSkipSaveCheck(value); }
    int GetRecNo() const override { return model_.GetRecNo(); }
    void UpdateNavigation() override;
    void RefreshGroupList() override;
    void RefreshSenderList() override;
    void SetSender(int senderRecNo) override;
    void UpdateKeywordLabels() override;
    void UpdateKeywordImeModes() override;
    void UpdateProtectMemoLabels() override;
    void UpdateProtectMemoImeModes() override;
    void UpdateProtectMemoAccess() override;
    void UpdateLinkHints() override;
    void ShowCommonMyNumber() override;
    void ApplyBatchChange(const TAdrsRecord& entry, const TBatchFlags& flags) override;

    // ---- the editor's own operations ----

    // A directory record for registration: the controls are cleared, fill puts the record's
    // values in, and what it left becomes the baseline when gOutOfTarget is on.
    void ShowForRegister(const std::function<void(TEntryControls&)>& fill);
    void SetViewActive(int value);
    void ClearNavigation();
    // The new-entry button.
    void NewClick();
    // The navigation buttons by their tags (IEntrySource::kFirst .. kLast).
    void StepClick(int step);

    // What the unsaved-change prompt's save does; the editor's own validation and write unless
    // another is set.
    void SetSaver(std::unique_ptr<IEntrySaver> saver);

    // ---- saving ----
    // The validation rules; false after a message, with the field focused.
    bool ValidateEntry(bool isNew);
    // Writes the shown entry's row (edit) or a new row: 0 written, 1 not written (declined or
    // refused, said in a box), 9 error. recNo: the written row's RecNo.
    int WriteEntry(bool edit, std::int32_t* recNo = nullptr);
    void AddClick();
    void UpdateClick();
    void DeleteClick();

    // ---- fills ----
    // The dictionary search (kind 0 telephone, 1 postal code, 2 address) and its result.
    void OpenDicSearch(int kind, const QString& text, bool showSaveTel);
    // The look-up buttons by their tags.
    void LookupClick(int tag);
    void GetJisCodeClick();

    // ---- links ----
    // The entry in the chosen map program; the position chosen there may come back into the entry.
    void ShowMapLink();
    // The chosen route program; none is part of this build, so it says so.
    void ShowRouteLink();
    // The home page in the browser, and the mail program for address 1 or 2 (tag 0, 1).
    void OpenURLClick();
    // The page address of a running browser into the home page field (emptied when there is none).
    void GetURLClick();
    // The web search dialog for the company name (none for a private entry).
    void WebSearchClick();
    std::unique_ptr<TWebSearch> MakeWebSearch();
    // The QR code of the mobile-map link for the entry's address.
    void QRMapClick();
    std::unique_ptr<TQRCodeMap> MakeQRMap();
    void EMailClick(int tag);
    // コピーする項目の設定: the copy's items and its final line break, stored on OK.
    void CopySettingClick();
    const TOutputItems& CopyItems() const { return copyItems_; }
    bool LastReturn() const { return lastReturn_; }
    // The dialog and the code search this editor uses (by default the program's).
    void SetDicSearchMaker(TDicSearchMaker maker);
    void SetAdrsCodeSearchMaker(TAdrsCodeSearchMaker maker) { codeSearchMaker_ = std::move(maker); }

    // ---- input aids ----
    // The company fields follow the individual/company switch.
    void UpdateCompanyControls();
    // The status of the My Number fields: bit 0 the entry's own, bits 1-5 joints 1-5.
    void UpdateMyNumberStatus(int fields);
    // The list combos refilled from their histories, each keeping the text it held.
    void RefreshDptmntList();
    void RefreshPostList();
    void RefreshHonorLists();
    void RefreshKeywordList(int index);
    // The input list editor on list kind (0 departments .. 5 keyword 8); the changed lists refilled.
    void EditInputList(int kind);
    // Appends an external link unless it is listed (ignoring case); the new row selected.
    void AddExtLink(const QString& link);
    void DeleteExtLinkClick();
    void OpenExtLinkClick();
    // "URLを登録": asks for an address (by default with the program's dialog).
    using TExtUrlAsker = std::function<std::optional<QString>(QWidget* owner)>;
    void SetExtUrlAsker(TExtUrlAsker asker) { extUrlAsker_ = std::move(asker); }
    void AddExtUrlClick();
    // "項目コピー": the chosen items of the shown entry onto the clipboard, as CopyText gives them.
    void CopyItemsToClipboard();
    std::string CopyText() const;
    void AddExtFileClick();
    void SymbolColorClick();
    // Enter in field: moves on as the editor's table says; true when the key was taken.
    bool EnterKey(QWidget* field);
    // The help context of the page shown.
    int PageHelpContext() const;

    // What the controls hold, and the state behind them.
    TEntryControls Controls() const;
    void ShowControls(const TEntryControls& c);
    const TEntryEditorModel& Model() const { return model_; }
    TMappingContext MappingContext() const;
    // The sender RecNo each cbxSender item carries.
    std::vector<std::int32_t> SenderItems() const;
    bool IsModified() const { return model_.IsModified(Controls(), MappingContext()); }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ConnectInputAids();
    void JointNameEdited(int n);
    void JointNameLeft(int n);
    void JointPrintClicked(int person, bool down);
    void ShowJointState(const TEntryControls& c);
    void ShowJointCombo();
    void ShowMyNumberStatus(int field);
    void UpdateExtLinkButtons();
    void RefillCombo(QComboBox* combo, THistoryData* history);
    void PageChanged(int page);
    TOutputItems copyItems_;
    bool lastReturn_ = true;
    void BuildControls();
    QWidget* BuildMainPage();
    QWidget* BuildSubPage();
    QWidget* BuildMemoPage();
    QWidget* BuildProtectMemoPage();
    QWidget* BuildOtherPage();
    void ReadSettings();
    void ApplyMode(EntryMode mode);
    void ClearControls();
    void ApplyNavigation(const TNavigation& nav);
    void FillSymbolMarks();
    void ShowSymbolColor(std::int32_t bgr);
    void ApplyProtectedWidgets(const TEntryControls& c);
    void FocusGroup();
    // The lists the editor can step through, by source mode; nullptr when that list is not open.
    IEntrySource* SourceFor(int mode) const;
    // Clears the current rows of the search result lists (and of the address list when list).
    void ClearSourceRows(bool searches, bool list);
    void Recolour();
    void NewEntryStarted();
    // The saves of the prompt: the write, the list refreshed, "update error" on an error.
    int WriteForPrompt(bool reselect);
    // Closes without the unsaved-change prompt.
    void CloseUnasked();
    // A search form whose result list has a current row.
    bool SearchHasCurrentRow() const;
    // Shows an entry of the book; keepSearchRow: the search result it was registered from stays
    // the search's current row.
    void ShowEntry(const TAdrsRecord& rec, bool keepSearchRow);
    friend class TEditorSaver;

    // The list window normally closes the editor before it goes; should it not, the editor stops
    // reaching for it.
    QPointer<TAddressList> list_;
    std::unique_ptr<TAddressListSource> listSource_;
    std::unique_ptr<IEntrySaver> saver_;
    TDicSearchMaker dicSearchMaker_;
    TAdrsCodeSearchMaker codeSearchMaker_;
    TEntryEditorModel model_;
    // The state behind the controls that the widgets do not hold (kept protected values, the
    // person addressed, the chosen sender).
    TEntryControls held_;
    TJointOwnerCombo jointCombo_;
    // The controls are being filled: their change handlers leave the rules alone.
    bool filling_ = false;
    TExtUrlAsker extUrlAsker_;

    QTabWidget* pgctlData = nullptr;
    QToolButton *sbtnFirst = nullptr, *sbtnPrior = nullptr, *sbtnNext = nullptr, *sbtnLast = nullptr;
    QLabel *lblNowRec = nullptr, *lblTotalRec = nullptr;
    QCheckBox* chkContinualAdd = nullptr;
    QPushButton* bbtnNew = nullptr;
    QPushButton *btnAdd = nullptr, *btnUpdate = nullptr, *btnDelete = nullptr, *btnClose = nullptr, *btnCopy = nullptr;
    QPushButton* bbtnCopySetting = nullptr;
    std::array<QPushButton*, 3> bbtnLookup{};  // bbtnTelSch, bbtnPosSch, bbtnAdrsSearch by tag
    QPushButton* bbtnGetJisCode = nullptr;

    QComboBox* cbxGroup = nullptr;
    QLineEdit *edtCustomCode = nullptr, *edtTel = nullptr, *edtFax = nullptr, *edtPubDate = nullptr;
    QCheckBox* chkMainNumber = nullptr;
    QLineEdit *edtPortable1 = nullptr, *edtPortable2 = nullptr, *edtPos = nullptr, *edtTdfkn = nullptr;
    QLineEdit *edtAdrs1 = nullptr, *edtAdrs2 = nullptr, *edtAdrs3 = nullptr, *edtAdrsKana = nullptr, *edtJisCode = nullptr;
    QLabel* lblKajoCode = nullptr;
    QToolButton *sbtnPriv = nullptr, *sbtnCorp = nullptr;
    TNumEdit* edtMyNumber = nullptr;
    QLineEdit *nmedtCorpKanji = nullptr, *edtCorpKana = nullptr, *edtEmployeeNo = nullptr;
    QComboBox *cbxDptmnt = nullptr, *cbxPost = nullptr, *cbxHonor = nullptr;
    QLineEdit *nmedtNameKanji = nullptr, *nmedtNameKana = nullptr;
    QCheckBox* chkIgnoreName = nullptr;

    QPushButton *bbtnMap = nullptr, *bbtnRoot = nullptr;
    QLineEdit *edtURL = nullptr, *edtEMail1 = nullptr, *edtEMail2 = nullptr;
    std::array<QLineEdit*, 5> nmedtJoint{};
    std::array<QComboBox*, 5> cbxJointHonor{};
    std::array<TNumEdit*, 5> edtJointMyNumber{};
    std::array<QToolButton*, 5> sbtnJointPrint{};
    QComboBox* cbxJointOwner = nullptr;
    QToolButton* sbtnJointPrintM = nullptr;
    QToolButton *sbtnPrintTarget = nullptr, *sbtnPrintException = nullptr;
    QComboBox* cbxSender = nullptr;
    QLabel* lblEnvMyNumber = nullptr;
    QLineEdit* edtEnvMyNumber = nullptr;

    std::array<QLabel*, 8> lblKeyword{};
    std::array<QLineEdit*, 5> edtKeyword{};
    std::array<QComboBox*, 3> cbxKeyword{};  // keywords 6-8
    QPlainTextEdit* mmoNote = nullptr;

    std::array<QLabel*, 10> lblProtectMemo{};
    std::array<QLineEdit*, 10> edtProtectMemo{};
    QPlainTextEdit* mmoProtectNote = nullptr;
    QLabel* pnlProtectNoteMask = nullptr;

    QTreeWidget* lvExtLink = nullptr;
    QPushButton *bbtnAddExtLink = nullptr, *bbtnDelExtLink = nullptr, *bbtnOpenExtLink = nullptr;
    QComboBox* cbxSymbolMark = nullptr;
    QFrame* pnlSymbolColor = nullptr;
    QLineEdit *edtAddDateTime = nullptr, *edtUpdDateTime = nullptr;
    // The My Number fields' status pictures and digit counts: [0] the entry's own, [1..5] joints.
    std::array<QLabel*, 6> imgMyNumberStatus{};
    std::array<QLabel*, 6> lblMyNumberCount{};
    QMenu* pmAddExtLink = nullptr;
};

// The form factory's maker: the editor of the list window listWindow (a TAddressList).
QWidget* MakeDataInquiry(QWidget* listWindow);

}  // namespace qv
