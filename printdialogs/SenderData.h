// The sender table Sender.DB as the sender editor keeps it: one row shown in the editor's controls
// and written back from them, the titles of new senders, the clearing of the last sender, the
// contact lines and their print marks, and Sender.ini (the default sender and the last number
// given out). Free of widgets so that tests drive it on a table alone.
//
// Texts in TSenderControls are the controls' texts (numbers hyphenated as shown); the table holds
// CP932, numbers as digits only and names in wide-hex.
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include <QString>

namespace qv {

namespace table {
class Table;
}

// RecNo of the default sender of the run, 0 while not known; the print editors set it from
// Sender.ini and the sender editor changes it.
extern int gDefaultSender;

inline constexpr const char* kSenderIniName = "Sender.ini";
inline constexpr const char* kSenderIniSection = "SENDER";

struct TSenderIni {
    int Default = 0;  // RecNo of the default sender, 0 when none is stored
    int LastNo = 0;   // highest RecNo given out
};
TSenderIni ReadSenderIni(const std::filesystem::path& file);
// False when the file could not be written.
bool WriteSenderIni(const std::filesystem::path& file, const TSenderIni& ini);

// The headings the four contact lines offer (UTF-8), index 0 empty.
inline constexpr std::array<const char*, 7> kSenderHeadings = {"", "TEL", "FAX", "TEL/FAX", "携帯", "URL", "E-Mail"};
// Index of a heading text in kSenderHeadings, -1 for a text of the user's own.
int SenderHeadingIndex(const QString& heading);

inline constexpr int kSenderJoints = 5;
inline constexpr int kSenderContacts = 4;

struct TSenderControls {
    QString Title, Name, Tel, Fax, Pos, Tdfkn, Adrs1, Adrs2, Adrs3;
    bool PrintJoint = false;  // 連名を印刷する
    bool PrintCorp = false;   // 会社情報を印刷する
    std::array<QString, kSenderJoints> Joint, Note;
    bool NamePrint = true;
    std::array<bool, kSenderJoints> JointPrint{true, true, true, true, true};
    QString Corp, Dptmnt, Post;
    std::array<QString, kSenderContacts> Head, Addition;
    std::array<bool, kSenderContacts> AdditionPrint{};
};

// SelectInfo of the check boxes: 1 joint names printed, 2 company data printed, 0 neither.
int SelectInfoOf(const TSenderControls& c);

// A stored postal code as shown: 5 or 7 digits get a hyphen after the third.
QString ShownPostalCode(std::string_view digits);

// The display form of a stored telephone or fax number (FormatTelHyphen in the program).
using TTelFormatter = std::function<std::string(std::string_view digits)>;

// The current row in the controls' form. Print marks of a third or later contact line are off;
// a TEL (FAX) contact that holds the telephone's (fax's) digits shows the shown number.
TSenderControls ReadSenderRow(const table::Table& t, const TTelFormatter& formatTel);

// The stored text of contact line i: under TEL or TEL/FAX a contact equal to the TEL edit becomes
// its digits, under FAX the same against the FAX edit; any other contact is trimmed.
std::string StoredContact(const TSenderControls& c, int i);

// Writes every field of c into the row being edited or appended (RecNo untouched). Titles and
// texts are trimmed and cut to their fields.
void WriteSenderRow(table::Table& t, const TSenderControls& c);

// The print marks of the contact lines after line index was switched to down: a third line
// switched on switches off the other line that is on with the highest number.
std::array<bool, kSenderContacts> ContactPrintAfterClick(std::array<bool, kSenderContacts> on, int index, bool down);

// Typing in the TEL (FAX) edit: every contact headed TEL or TEL/FAX (FAX) takes the text.
void CopyTelToContacts(TSenderControls& c);
void CopyFaxToContacts(TSenderControls& c);
// Contact i got heading index: TEL and TEL/FAX take the telephone's digits and hyphens, FAX the
// fax's, when there are any; another heading empties a contact equal to either.
void HeadingChosen(TSenderControls& c, int i, int headingIndex);

struct TDicFillResult;
// Takes a dictionary search's result: the name of a private person, the number by its kind (when
// the result has one: a postal-code or address look-up leaves the typed numbers), the postal code, the address when the result has one, a company's name. True when a company name
// was taken (the editor then shows its company page).
bool FillSenderFromDicResult(TSenderControls& c, const TDicFillResult& r);

// ----- Table operations (on the open sender table; each leaves the cursor as it says) -------------

// The title of a new sender: "差出人1" for an empty table, else "差出人" and the count of senders,
// raised while a sender bears it (CP932). The cursor may move.
std::string NewSenderTitle(table::Table& t);
// Whether a sender other than recNo bears title (trimmed, byte-exact). The cursor comes back to recNo.
bool TitleTakenByOther(table::Table& t, std::string_view title, int recNo);
// Appends a sender with recNo and title, its names marked for printing. False when the post
// failed (the append is cancelled).
bool AppendSender(table::Table& t, int recNo, std::string_view title);
// The current row becomes RecNo 1 "差出人1" with every text empty and nothing else printed but the
// names. False when the post failed (the edit is cancelled).
bool ClearSender(table::Table& t);
// Highest RecNo in the table, 0 when empty. The cursor moves to the last row.
int HighestSenderRecNo(table::Table& t);
// The sender a record button leads to from recNo (how: 0 first, 1 prior, 2 next, 3 last); past
// the end it is the last. The cursor rests on it. Throws what the table throws.
int MovedSender(table::Table& t, int recNo, int how);
// Deletes sender recNo, or clears it when it is the only one (it then becomes RecNo 1 and the
// default). On success recNo names the sender the cursor rests on, which takes over the default
// when the deleted sender held it; a failure leaves recNo and the default as they were. Throws
// what the table throws on finding the rows.
enum class TSenderDeletion { Cleared, Deleted, ClearFailed, DeleteFailed };
TSenderDeletion DeleteSender(table::Table& t, int& recNo, int& defaultSender);

}  // namespace qv
