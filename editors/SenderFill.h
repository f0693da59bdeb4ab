// Sender data in the layout frames: which sender record is shown, the text rules that pour it into
// a frame set (postal code, address, the name with its joints and notes, company lines, contact
// items), the addressee frames of return papers and the label editor's sender mode filled from
// it, and the editor side: the sender frames kept in step with the drawing order, the sender
// editor command and the switch that shows or hides the sender.
//
// The frame set is the same for the address editor's sender frames, the label editor's frames and
// the design's sender block (SenderBlockFrames), so all of them print a sender alike.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "editors/AddressFill.h"

namespace qv {

class PrintDocument;
class TSenderRect;

// The fields of a sender row that the fills read (CP932 as stored).
struct SenderRecord {
    std::int32_t RecNo = 0;
    std::string Title;
    std::string Pos, Tdfkn, Adrs1, Adrs2, Adrs3;
    std::string Name;
    std::int32_t SelectInfo = 0;  // 1 joint names printed (a private person), 2 company data printed
    bool NamePrint = false;
    std::array<std::string, 5> Joint, Note;
    std::array<bool, 5> JointPrints{};
    std::string Corp, Dptmnt, Post;
    std::array<std::string, 4> Head, Addition;
    std::array<bool, 4> AdditionPrint{};
    std::string Tel;
};
// The current row of the sender table.
SenderRecord ReadSenderRecord(const IEditorTable& table);

// ---- choosing the record ----

enum class SenderChoice : std::uint8_t {
    // The address editor showing addressee data: SenderNo, else the default sender, else the first
    // row, which becomes the default; SenderNo follows the default in both fallbacks.
    EntryOrDefault,
    // Sender only, return papers and the label editor: SenderNo, else the first row (SenderNo
    // becomes its RecNo; the default is left alone).
    Own,
    // The design's sender block: the row of a title (compared trimmed).
    ByTitle,
};
// Puts the table on the chosen row; false (nothing changed) for an empty table or a title no row
// has.
bool ChooseSenderRow(IEditorTable& table, SenderChoice how, std::int32_t& senderNo, std::int32_t& defaultSender,
                     std::string_view title = {});

// ---- text rules ----

// A contact caption's rules: hyphenated (TEL, FAX, TEL/FAX, 携帯 in any case) and kept half
// width (mail and web addresses).
bool IsPhoneCaption(std::string_view caption);
bool KeepsHalfWidth(std::string_view caption);
// The caption and text of one contact as printed; text empty: nothing to print.
void ContactItemTexts(std::string_view head, std::string_view value, const FillRules& rules, std::u16string& caption,
                      std::u16string& text);

// The auto set's two additional items take the first two contacts whose print flag is set (item
// codes 19-22) and are printed when they got one. Answers how many were taken.
int AssignAutoContacts(const SenderRecord& sender, const FrameSet& frames);
// The sender into a set of sender frames (already emptied): postal code with the sender's mark,
// address, name, contacts by their item codes.
void FillSender(const SenderRecord& sender, const FillRules& rules, const FrameSet& frames);
// A return paper's addressee frames (already emptied) from the sender, with the sender honorific
// and the barcode.
void FillAddresseeFromSender(const SenderRecord& sender, const FillRules& rules, const FrameSet& frames);
// The label and card editor's frames (already emptied) in sender mode.
void FillLabelFromSender(const SenderRecord& sender, const FillRules& rules, const FrameSet& frames);

// The children of a design's sender block as a frame set: the compact set (postal code, address,
// name, two additional items) or the detailed one (every item in its own frame; its first
// department frame takes the department).
FrameSet SenderBlockFrames(TSenderRect& block, bool compact);

// ---- the editor side ----

class DocumentSenderFill {
public:
    // defaultSender: the program's default sender (gDefaultSender when none is given).
    DocumentSenderFill(PrintDocument& doc, DataFillServices services, std::int32_t* defaultSender = nullptr);

    // The frame-choice list rebuilt, the current object chosen again, the canvas repainted.
    std::function<void()> rebuildViewRectList;
    std::function<void()> syncViewRect;
    std::function<void()> repaint;

    // The address editor's sender frames. True when showing or hiding the auto set's additional
    // items changed the drawing order: the caller then empties the undo history (after an undo
    // replay has read its stored selection).
    bool FillSenderFrames();
    void FillAddressFromSender();
    void FillFromSender();
    // The sender side of the editor's refill as the document stands, the undo history emptied
    // when the drawing order changed (DocumentDataFill::fillSender).
    void Refill();

    // The sender editor command (actSenderEdit) and its enabling.
    void SenderEdit(IEditorDialogs& dialogs);
    bool SenderEditEnabled() const;
    // The sender display switch (actSender): show true puts the sender frames in front, false
    // takes them away; one undo step each.
    void ShowSender(bool show);
    bool SenderEnabled() const;

private:
    bool HasSenderAreas() const;
    // Opens the sender table for a fill; false when it has no rows (then it is closed again).
    bool OpenSenders();
    std::int32_t& DefaultSender() { return *defaultSender_; }
    int PrintedAutoItems() const;

    PrintDocument& doc_;
    DataFillServices services_;
    std::int32_t* defaultSender_;
};

}  // namespace qv
