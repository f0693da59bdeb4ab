// The entry editor's rules, apart from its widgets: how an address-book entry fills the controls
// (TEntryControls, EntryControls.h) and how they become an entry again, the test for unsaved changes,
// the three modes with their captions, the navigation state over the list the editor steps
// through, the gating of the protected fields and the unsaved-change prompt.
//
// Texts in the controls are QString (the name fields hold wide text that CP932 may lack); texts
// in records are CP932 bytes.
#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/books/DBInfo.h"
#include "entry/saving/EntryControls.h"

class QWidget;

namespace qv {

// What the mapping needs besides the record and the controls.
struct TMappingContext {
    // The sender RecNo each cbxSender item carries; item 0 ("標準") carries 0.
    std::vector<std::int32_t> SenderItems{0};
    // The protected fields are closed (administrator password set, administrator mode off).
    bool ProtectedClosed = false;
    // The key of the enciphered fields.
    std::string Key;
};

// The context the program's settings give: closed by gAdminPassword / gAdminMode, the field key.
TMappingContext ProgramMappingContext(std::vector<std::int32_t> senderItems);
bool ProtectedFieldsClosed();

// The cbxSender item that carries sender RecNo senderNo; 0 ("標準") when no other item does.
int SenderItemIndex(const std::vector<std::int32_t>& senderItems, std::int32_t senderNo);
// The common My Number of the settings (enciphered) as the editor shows it: deciphered, or one '*'
// a character while the protected fields are closed; empty when it cannot be deciphered.
QString CommonMyNumberShown(const std::string& stored, bool closed);

// The persons cbxJointOwner offers: "本人" (0), then each joint with a name, in joint order.
struct TJointOwnerItem {
    int Person;
    QString Text;
};
std::vector<TJointOwnerItem> JointOwnerItems(const TEntryControls& c);

// The record the controls are compared with when neither an entry nor a baseline is there.
TAdrsRecord DefaultEntryRecord();

// The clear state: empty texts, default buttons and colour; the group and the kind are kept, so
// that consecutive new entries keep them. The protected fields follow closed.
void ClearEntryControls(TEntryControls& c, bool protectedClosed);

// Fills the controls from an entry. A sender that no longer exists is shown as "標準" and the
// entry's Sender becomes 0, so that it is compared as 0.
void FillFromRecord(TAdrsRecord& rec, const TMappingContext& ctx, TEntryControls& c);

// The entry the controls stand for. RecNo, the dates and the codes come from shown (the entry the
// editor shows), else stay 0.
TAdrsRecord StoreToRecord(const TEntryControls& c, const TMappingContext& ctx, const TAdrsRecord* shown = nullptr);

// The first field, in mapping order, whose control differs from ref; nullptr when none does.
const char* FirstDifference(const TEntryControls& c, const TAdrsRecord& ref, const TMappingContext& ctx);
inline bool DiffersFrom(const TEntryControls& c, const TAdrsRecord& ref, const TMappingContext& ctx) {
    return FirstDifference(c, ref, ctx) != nullptr;
}

// Opens or closes the protected fields of the controls: closing takes what the widgets hold into
// the kept values and leaves masks; opening deciphers the kept values into the widgets.
void SetProtectedAccess(TEntryControls& c, const TMappingContext& ctx);

// The texts the controls show for a stored PubDate and Pos, and a stored date-time.
QString PubDateShown(std::string_view stored);
QString PosShown(std::string_view stored);
QString DateTimeShown(TDateTime value);

// ----- Modes ---------------------------------------------------------------------------------------

enum class EntryMode { NewEntry, BookEntry, DirectoryRecord };

struct TModeView {
    const char* Caption;  // UTF-8
    bool UpdateDelete;    // btnUpdate, btnDelete enabled
    bool ContinualAdd;    // chkContinualAdd enabled
    bool UntickContinual;  // chkContinualAdd unticked on entering the mode
};
const TModeView& ModeView(EntryMode mode);

// ----- The list the editor steps through ---------------------------------------------------------

// A list whose rows the editor shows: the address list, or the result list of a directory search.
class IEntrySource {
public:
    enum : int { kFirst = 0, kPrior = 1, kNext = 2, kLast = 3 };
    virtual ~IEntrySource() = default;
    virtual bool IsFirst() const = 0;
    virtual bool IsLast() const = 0;
    virtual int Count() const = 0;
    virtual int CurrentIndex() const = 0;
    virtual void SetCurrentIndex(int index) = 0;
    // The address-book entry the step reaches, made current; false when there is none or the
    // list holds no address-book entries.
    virtual bool ReadEntry(int step, TAdrsRecord& rec) = 0;
    // The directory record the step reaches in a search's result page, made current, as the fill
    // of the editor's controls for registration; false when there is none or the list holds no
    // directory records.
    virtual bool ReadResult(int, std::function<void(TEntryControls&)>&) { return false; }
};

struct TNavigation {
    bool First = false, Prior = false, Next = false, Last = false;
    QString NowRec = QStringLiteral("---"), TotalRec = QStringLiteral("---");
};
// The buttons and labels for source; a source that is not there gives the cleared state.
TNavigation NavigationOf(const IEntrySource* source);

// ----- Saving --------------------------------------------------------------------------------------

// What a save does. The editor calls it from the unsaved-change prompt and from its buttons.
class IEntrySaver {
public:
    enum : int { kWritten = 0 };
    virtual ~IEntrySaver() = default;
    // Checks the entry the controls hold (as a new entry when isNew); false once the user has been
    // told why it cannot be saved.
    virtual bool Validate(bool isNew) = 0;
    // Writes the row (the shown entry, or a new one) and refreshes the address list, selecting the
    // written row when reselect. kWritten when the row was written; anything else leaves the row
    // as it was.
    virtual int Write(bool reselect) = 0;
};

// The editor's state besides its controls, and the rules on it.
class TEntryEditorModel {
public:
    int SourceMode() const { return sourceMode_; }
    int ViewActive() const { return viewActive_; }
    // Store the value; true when it changed, so that the caller recolours the lists.
    bool SetSourceMode(int mode);
    bool SetViewActive(int value);
    void SetSkipSaveCheck(bool value) { skipSaveCheck_ = value; }
    bool SkipSaveCheck() const { return skipSaveCheck_; }

    const std::optional<TAdrsRecord>& ShownRecord() const { return shown_; }
    const std::optional<TAdrsRecord>& Baseline() const { return baseline_; }
    void SetShownRecord(const TAdrsRecord& rec) { shown_ = rec; }
    void ReleaseShownRecord() { shown_.reset(); }
    void ReleaseBaseline() { baseline_.reset(); }
    // Releases the baseline and, when take, builds a new one from the controls.
    void TakeBaseline(bool take, const TEntryControls& c, const TMappingContext& ctx);
    // Sets the Sender of the shown entry (RefreshSenderList, SetSender).
    void SetShownSender(std::int32_t sender) {
        if (shown_) shown_->Sender = sender;
    }
    int GetRecNo() const { return shown_ ? shown_->RecNo : -1; }

    // The controls against the shown entry, else the baseline, else the default record.
    bool IsModified(const TEntryControls& c, const TMappingContext& ctx) const;

    // The unsaved-change prompt. 0: the row was written; 1: nothing to save, or discarded;
    // 9: cancelled or not written (the caller keeps the window, its mode and its edits).
    int SaveIfModified(bool onClose, bool reselect, const TEntryControls& c, const TMappingContext& ctx,
                       QWidget* owner, IEntrySaver& saver);

private:
    int sourceMode_ = -1;
    int viewActive_ = -1;
    bool skipSaveCheck_ = false;
    std::optional<TAdrsRecord> shown_;
    std::optional<TAdrsRecord> baseline_;
};

// The prompt's text, by whether an entry is shown (CP932).
std::string SavePromptText(bool entryShown);

}  // namespace qv
