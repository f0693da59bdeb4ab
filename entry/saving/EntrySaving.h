// Saving an entry of the entry editor, apart from its widgets: the rules a save must pass, the
// writing of one row of Adrs.DB (a new row or the shown entry's), the same-number question, the
// size limit of a book, the time stamps, and the history lists that learn the list fields' texts.
//
// Texts in records are CP932 bytes; the controls' texts are QString (EntryControls.h).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/shared/AdrsRecordFields.h"  // PutAdrsFields and TAdrsFieldWriter, which the writers of entries use
#include "app/bookdata/DBInfoTables.h"
#include "app/bookdata/HisInfo.h"
#include "entry/saving/EntryControls.h"

class QWidget;

namespace qv {

namespace table {
class Table;
}

// ----- Validation ----------------------------------------------------------------------------------

// The digits a telephone, fax or mobile number holds in the book, while its field takes 13
// characters with hyphens; the manual gives it (tools/manual/WindowFacts.cpp).
inline constexpr std::size_t kEntryNumberDigits = 11;

// Why the controls cannot be saved: the message (CP932) and the control that takes the focus.
struct TEntryRefusal {
    const char* Field;      // objectName of the edit
    std::string Message;    // CP932
    bool CaretAtEnd = false;  // the caret goes to the end instead of selecting the text
};

// Whether a customer code (trimmed, CP932) is already used by a row of the book.
using TCodeInUse = std::function<bool(const std::string& code)>;

// The rules in their order; nullopt when the controls pass. isNew: the entry is saved as a new row;
// shown: the entry the editor shows (its code is not looked for again when unchanged).
std::optional<TEntryRefusal> CheckEntry(const TEntryControls& c, bool isNew, const TAdrsRecord* shown,
                                        const TCodeInUse& codeInUse);

// A key search on the CustomCode index.
bool CustomCodeInUse(table::Table& adrs, const std::string& code);
// The look-up CheckEntry takes for the book's table: no code is in use without a table or in a
// table that cannot be searched.
TCodeInUse BookCodeInUse(table::Table* adrs);

// ----- Writing -------------------------------------------------------------------------------------

enum : int { kWriteDone = 0, kWriteDeclined = 1, kWriteError = 9 };

struct TEntryWrite {
    // The values to store: what the controls stand for, with the codes of the shown entry.
    TAdrsRecord Rec;
    // Edit the row of Rec.RecNo, else append a new row.
    bool Edit = false;
    // Ask before appending a number another row already has in the same field.
    bool SameNumCheck = true;
    // The time of the write (tests fix it).
    TDateTime Now = 0;
    // After a successful post, before the buffers are flushed.
    std::function<void()> AfterPost;
};

// Writes the row: kWriteDone, kWriteDeclined (the row is gone, the book is full, or the user
// declined the same number; each said in a box over owner) or kWriteError (the table refused;
// nothing is written). recNo: the written row's RecNo when done.
int WriteEntryRow(table::Table& adrs, const TEntryWrite& w, QWidget* owner, std::int32_t* recNo = nullptr);

// Deletes the row of recNo. False when the table refused (the delete is undone); a row that is
// not there is nothing to delete.
bool DeleteEntryRow(table::Table& adrs, std::int32_t recNo);

// ----- Histories -----------------------------------------------------------------------------------

// Puts text at the top of the list (moving it when it is further down) with the time stamp and
// saves the list. False when there was nothing to do: an empty text, or the text already first.
bool LearnHistory(THistoryData& list, const std::string& text, TDateTime stamp);

// A text a history list learns, with its list.
struct THistoryText {
    THistoryData* List;
    std::string Text;  // CP932
};

// Learns each text; the lists that changed, each once.
std::vector<THistoryData*> UpdateHistories(const std::vector<THistoryText>& texts, TDateTime stamp);

}  // namespace qv
