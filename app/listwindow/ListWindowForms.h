// The windows that the address-book list window opens and talks to: what it calls on each of them,
// how it makes them, and the registry of the modeless ones.
//
// Every window the list window opens has one program-wide instance. The modeless ones (searches,
// entry editor, address copy, export, mark export, list printing and the three print editors)
// live in TModelessWindows until the user or the list window closes them; a window frees itself
// when it closes, so a window that is still registered after a close request refused to close.
// The modal ones are made, shown and freed by the command that opens them.
//
// A window is made through TFormFactory. ProgramFormFactory() holds one maker per window this
// build has; a window that has no maker yet cannot be made, and the list window keeps the
// commands that would open it disabled.
//
// The real windows derive from QWidget (or QDialog) and from the interface below that names what
// the list window calls on them; the registry finds the interface with dynamic_cast.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "app/listwindow/BatchItems.h"

namespace qv {

struct TAdrsRecord;

// ----- What the list window calls ---------------------------------------------------------------

// The name-and-address search and the business-category search.
class IDirectorySearchForm {
public:
    virtual ~IDirectorySearchForm() = default;
    // Cuts the saved search conditions to gHisCount and refreshes the condition history.
    virtual void ApplyHistoryLimit() = 0;
    // Colours the result list with gBGColor while the entry editor shows one of its rows.
    virtual void UpdateResultColor() = 0;
};

// The entry editor (view, edit, new entry).
class IEntryEditor {
public:
    // The list the editor navigates in.
    enum : int {
        kSourceClosed = -1,
        kSourceNameSearch = 0,
        kSourceAddressList = 1,
        kSourceCategorySearch = 2,
    };
    // Answers of SaveIfModified.
    enum : int { kSaveWritten = 0, kSaveNothing = 1, kSaveCancelled = 9 };

    virtual ~IEntryEditor() = default;
    virtual int SourceMode() const = 0;
    // 1 while an entry or a search result is shown, else 0.
    virtual int ViewActive() const = 0;
    virtual void StartNewEntry() = 0;
    virtual int SaveIfModified(bool onClose, bool reselect) = 0;
    // Inquiry mode with the record's fields; the caller keeps and clears the record.
    virtual void ShowForInquiry(const TAdrsRecord& rec) = 0;
    virtual void SetSourceMode(int mode) = 0;
    // The next SaveIfModified returns at once.
    virtual void SetSkipSaveCheck(bool value) = 0;
    // RecNo of the shown address-book entry, -1 when none.
    virtual int GetRecNo() const = 0;
    virtual void UpdateNavigation() = 0;
    virtual void RefreshGroupList() = 0;
    virtual void RefreshSenderList() = 0;
    virtual void SetSender(int senderRecNo) = 0;
    virtual void UpdateKeywordLabels() = 0;
    virtual void UpdateKeywordImeModes() = 0;
    virtual void UpdateProtectMemoLabels() = 0;
    virtual void UpdateProtectMemoImeModes() = 0;
    virtual void UpdateProtectMemoAccess() = 0;
    virtual void UpdateLinkHints() = 0;
    virtual void ShowCommonMyNumber() = 0;
    // A batch change wrote into the entry the editor shows (the list's current row): the items
    // flagged (group, codes, individual or company, no name, print target, sender, keywords 1-8,
    // symbol mark, symbol colour) show the entry's values and count as unchanged.
    virtual void ApplyBatchChange(const TAdrsRecord& entry, const TBatchFlags& flags) = 0;
};

// The windows that work on a range of the list's rows (address copy, text export, mark export, list
// printing): called when the rows or the selection changed.
class IDataRangeWindow {
public:
    virtual ~IDataRangeWindow() = default;
    virtual void UpdateDataRange() = 0;
};

// The windows that show the keyword and protect-memo item names (text export, list printing).
class IItemNameWindow {
public:
    virtual ~IItemNameWindow() = default;
    virtual void UpdateKeywordNames() = 0;
    virtual void UpdateProtectMemoNames() = 0;
};

class IListPrint : public IDataRangeWindow, public IItemNameWindow {
public:
    virtual void RefreshPreview() = 0;
    // Rebuilds the address-list-layout template from the list's shown columns.
    virtual void UpdateListLayoutTemplate() = 0;
};

class IFileExport : public IDataRangeWindow, public IItemNameWindow {};

// The address-side layout editor and the label editor: refresh from the first selected row.
class IPrintEditor {
public:
    virtual ~IPrintEditor() = default;
    virtual void RecordsChanged(const std::vector<std::int32_t>& recNos) = 0;
    virtual void RecordsDeleted(const std::vector<std::int32_t>& recNos) = 0;
    virtual void ListChanged() = 0;
};

class ILabelEditor : public IPrintEditor {
public:
    // true right after creation switches the new editor to business cards; false does nothing.
    virtual void SetCardMode(bool value) = 0;
    virtual bool IsCardMode() const = 0;
};

// Modal windows whose answer the list window reads after they closed with OK.
class IRestoreData {
public:
    virtual ~IRestoreData() = default;
    // The restored folder became the data folder.
    virtual bool GetChangeDataPath() const = 0;
};

class IRepairIndex {
public:
    virtual ~IRepairIndex() = default;
    // The open book was among the repaired ones.
    virtual bool Repaired() const = 0;
};

// The settings dialog: what changed when it closed with OK.
class IEnvironment {
public:
    virtual ~IEnvironment() = default;
    // An update was started: the program must end (also after Cancel).
    virtual bool CloseForUpdate() const = 0;
    // The data folder changed; the dialog has already saved the narrow-down condition, closed the
    // modeless windows, saved the list settings and reset gAdrsName.
    virtual bool DataPathChanged() const = 0;
    virtual bool HisCountChanged() const = 0;
    virtual bool ListColorChanged() const = 0;
    virtual bool LinkSoftChanged() const = 0;
    virtual bool MyNumberChanged() const = 0;
};

// The news and update dialog as the list window uses it.
class IInfoDialog {
public:
    virtual ~IInfoDialog() = default;
    // Connects to the update service; silent: no message on failure. False when unreachable.
    virtual bool Connect(bool silent) = 0;
    virtual void ShowNews(bool firstStart) = 0;
    // Centres the dialog on owner and shows it modally.
    virtual void ShowModalOver(QWidget* owner) = 0;
    virtual bool GetInfoCheck() const = 0;
    virtual bool GetUpdateCheck() const = 0;
    // The update offer.
    virtual void ApplyUpdate() = 0;
    // The updater was started: the program must end.
    virtual bool CloseForUpdate() const = 0;
};

// The dialog of a build without the update client: reaches nothing, shows nothing, and keeps the
// user's two choices as they were.
class NullInfoDialog final : public IInfoDialog {
public:
    NullInfoDialog(bool infoCheck, bool updateCheck) : info_(infoCheck), update_(updateCheck) {}
    bool Connect(bool) override { return false; }
    void ShowNews(bool) override {}
    void ShowModalOver(QWidget*) override {}
    bool GetInfoCheck() const override { return info_; }
    bool GetUpdateCheck() const override { return update_; }
    void ApplyUpdate() override {}
    bool CloseForUpdate() const override { return false; }

private:
    bool info_;
    bool update_;
};

// ----- Making the windows ------------------------------------------------------------------------

enum class FormKind : std::uint8_t {
    // modeless, in the order CloseAllForms closes them
    NameAdrsSearch,
    CategorySearch,
    DataInquiry,
    AddressCopy,
    FileExport,
    MarkExport,
    ListPrint,
    LayoutForm,
    LabelForm,
    DesignForm,
    // modal
    BatchChange,
    FileImport,
    BackupData,
    RestoreData,
    OptimizeData,
    ConvertKykbn,
    ConvertAdrsPos,
    RepairIndex,
    InfoDialog,
    Environment,
    SwitchAdminMode,
    VersionInfo,
    Count
};

inline constexpr std::size_t kFormKindCount = static_cast<std::size_t>(FormKind::Count);
inline constexpr std::size_t kModelessKindCount = static_cast<std::size_t>(FormKind::BatchChange);

constexpr bool IsModeless(FormKind kind) { return static_cast<std::size_t>(kind) < kModelessKindCount; }

// The instance name of a window ("DataInquiry"), for messages and tests.
const char* FormName(FormKind kind);

class TFormFactory {
public:
    virtual ~TFormFactory() = default;
    // Whether this build can make the window.
    virtual bool Has(FormKind kind) const = 0;
    // A new window with owner as its owner, or nullptr when the build has none. The window
    // implements the interface of its kind; the modeless ones free themselves when closed.
    virtual QWidget* Create(FormKind kind, QWidget* owner) = 0;
};

// The program's windows.
TFormFactory& ProgramFormFactory();

// Adds the maker of a window whose unit lives above the list window (its address copy, the settings,
// news, administrator-mode and version dialogs, the searches, the entry editor, printing, data
// exchange and maintenance); each registers its makers before the program's first window opens.
using FormMaker = std::function<QWidget*(QWidget* owner)>;
void RegisterFormMaker(FormKind kind, FormMaker maker);

// ----- The modeless windows ----------------------------------------------------------------------

class TModelessWindows {
public:
    // The open window of kind, nullptr when none (also once it closed and waits to be freed).
    QWidget* Get(FormKind kind) const;
    template <class I>
    I* As(FormKind kind) const {
        return dynamic_cast<I*>(Get(kind));
    }
    IEntryEditor* DataInquiry() const { return As<IEntryEditor>(FormKind::DataInquiry); }

    // Registers a new window of a modeless kind; it is set to free itself when it closes.
    void Set(FormKind kind, QWidget* window);

    // Asks the window of kind to close; true when it is gone (or was not open).
    bool Close(FormKind kind);

    // Asks every modeless window to close: the searches, the entry editor, address copy, export,
    // mark export and list printing in this order, then the print editors. False as soon as one
    // stays open; the ones after it are not asked.
    bool CloseAllForms();

    // Print editor kinds for ClosePrintEditors' keep.
    enum : int { kKeepNone = 0, kKeepLayout = 1, kKeepLabel = 2, kKeepCard = 3, kKeepDesign = 4 };
    // Closes the print editors but the kind keep (the label editor counts as label or card editor
    // by its mode). False when one stays open.
    bool ClosePrintEditors(int keep);

    // UpdateDataRange of address copy, export, mark export and list printing, when open.
    void UpdateDataRange() const;
    // ListChanged / RecordsChanged / RecordsDeleted of the address-side and label editors, when open.
    void ListChanged() const;
    void RecordsChanged(const std::vector<std::int32_t>& recNos) const;
    void RecordsDeleted(const std::vector<std::int32_t>& recNos) const;

private:
    std::array<QPointer<QWidget>, kModelessKindCount> windows_;
};

}  // namespace qv
