// The entry editor's input aids, apart from its widgets (the My Number fields show their status
// as MyNumberView.h says): the joint names with the person addressed and the print buttons, the byte cuts on leaving a field,
// where Enter goes, the list of external links and what of it may be opened, and the text of the
// item copy. The editor moves values between these rules and its controls.
#pragma once

#include <QString>

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "entry/EntryEditorModel.h"

namespace qv {

// ----- Joint names -----------------------------------------------------------------------------------

// cbxJointOwner as the editor keeps it: its items and the chosen one (-1 none).
struct TJointOwnerCombo {
    std::vector<TJointOwnerItem> Items;
    int Chosen = -1;
};
// The combo for filled-in controls: every joint with a name, the person addressed chosen.
TJointOwnerCombo JointOwnerComboOf(const TEntryControls& c);

// Joint n (1-5) was edited to c.Joint[n - 1]: the person addressed's item follows the text, an
// emptied name falls back to "本人", clears its honorific and raises its print button.
void JointNameChanged(TEntryControls& c, TJointOwnerCombo& combo, int n);
// Leaving joint n: its item is added (in joint order), renamed or removed; then the person
// addressed is chosen.
void JointNameLeft(const TEntryControls& c, TJointOwnerCombo& combo, int n);
// The user chose combo item index: a different person becomes the one addressed and that
// person's print button goes down.
void JointOwnerChosen(TEntryControls& c, TJointOwnerCombo& combo, int index);
// The print button of person (0 the entry's own, 1-5 the joints) was clicked into down: the state
// it is left in. A joint without a name cannot be printed; the person addressed is always printed.
bool JointPrintAfterClick(const TEntryControls& c, int person, bool down);
inline bool JointHonorEnabled(const TEntryControls& c, int n) { return !c.Joint[std::size_t(n - 1)].isEmpty(); }

// ----- Fields ----------------------------------------------------------------------------------------

// Leaving the note: a non-blank text gets a closing line break.
QString NoteOnLeave(const QString& text);

// Two text combos' rule for refilling from a history: the index of the first item equal to the
// held text (both trimmed), or -1 to set the text back as it was.
int RestoredComboIndex(const std::vector<QString>& items, const QString& held);

// ----- Enter -----------------------------------------------------------------------------------------

struct TEnterState {
    bool TdfknFilled = false;    // edtTdfkn holds a trimmed text
    bool ProtectedOpen = true;   // the protected fields are open
    bool Company = false;        // sbtnCorp is down
    bool EntryShown = false;     // an entry is shown (btnUpdate, else btnAdd)
};
// The object name of the control Enter in field moves to; nullptr: the next control in tab order.
const char* EnterTarget(std::string_view field, const TEnterState& s);

// ----- External links --------------------------------------------------------------------------------

inline constexpr int kMaxExtLinks = 10;

// Appends link unless a row holds it ignoring case: the new row's index, or -1.
int AddExtLink(std::vector<QString>& links, const QString& link);
// Removes row; the row then selected (the same position, or the last; -1 when none is left).
int DeleteExtLink(std::vector<QString>& links, int row);
inline bool CanAddExtLink(std::size_t rows) { return rows < std::size_t(kMaxExtLinks); }

// Links come from imported files too, so a link opens only as a page (http, https, or mailto
// without files to attach), a folder whose name says no kind of file other than a document, picture
// or page, or an existing file that is not executable and is a document, picture or page both by
// its name and by its content (MIME types; an office document's archive must hold its type's marker
// entries, and no other document may end in a Java archive); every other file stays shut. A file is
// named by an absolute path or a file: link to this machine without a query or fragment.
enum class ExtLinkOpen { Web, Document, Refused };
struct ExtLinkCheck {
    ExtLinkOpen kind = ExtLinkOpen::Refused;
    QString file;         // a file or folder: the path that was checked, with links resolved
    std::string open;     // what is handed over: a page's link as it is, a file's or folder's path
    bool folder = false;  // a folder: shown by the file manager, which opens no file
};
ExtLinkCheck CheckExtLink(const QString& link);
inline ExtLinkOpen ClassifyExtLink(const QString& link) { return CheckExtLink(link).kind; }
// What opening a link came to: handed over, refused (nothing handed over), or a folder that no file
// manager was there to show.
enum class ExtLinkOpened { Handed, Refused, NoFileManager };
// Checks link and hands what was checked over: a page or a file to the desktop, a folder to the file
// manager, so that a file put in the folder's place after the check is never opened.
ExtLinkOpened OpenExtLink(const QString& link);
// What the editor says for a refused link (UTF-8).
inline constexpr const char* kExtLinkRefusedText =
    "このリンクは開けません  \r\n外部リンクで開けるのは文書・画像・Webページ・フォルダーだけです  ";
// What the editor says for a folder when no file manager answers (UTF-8).
inline constexpr const char* kExtFolderNoFileManagerText =
    "このフォルダーは表示できません  \r\nフォルダーを表示するファイルマネージャーが見つかりません  ";
// What the mail buttons say for an address that asks the mail program to attach a file (UTF-8).
inline constexpr const char* kMailLinkRefusedText =
    "このメールアドレスは開けません  \r\nメールソフトにファイルを添付させる指定が含まれています  ";

// ----- Item copy -------------------------------------------------------------------------------------

inline constexpr std::size_t kCopyItemCount = 73;

// What the copy reads besides the controls.
struct TCopySnapshot {
    TEntryControls Controls;
    QString GroupName, EnvMyNumber, JointOwnerText, SenderText, SymbolMark;
    std::optional<TDateTime> AddDateTime, UpdDateTime;  // with an entry shown
    bool ProtectedClosed = false;
};
// The 73 item texts (CP932) in the order of AdrsExportItems; the protected ones masked when closed.
std::array<std::string, kCopyItemCount> CopyItemTexts(const TCopySnapshot& s);
// The chosen items (indexes into texts, in copy order) each followed by ",", the last character
// removed, "\r\n" added when lastReturn.
std::string JoinCopyItems(const std::array<std::string, kCopyItemCount>& texts, const std::vector<int>& chosen,
                          bool lastReturn);

}  // namespace qv
