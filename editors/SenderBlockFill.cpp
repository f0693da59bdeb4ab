#include "editors/SenderBlockFill.h"

#include "editors/document/PrintDocument.h"
#include "editors/SenderFill.h"

namespace qv {

namespace {

// The table opened for one fill and closed again however the fill ends.
class OpenedTable {
public:
    explicit OpenedTable(IEditorTable* table) : table_(table && table->Open() ? table : nullptr) {}
    ~OpenedTable() {
        if (table_) table_->Close();
    }
    OpenedTable(const OpenedTable&) = delete;
    OpenedTable& operator=(const OpenedTable&) = delete;
    // The open table when it has rows.
    IEditorTable* Rows() const { return table_ && table_->RecordCount() > 0 ? table_ : nullptr; }

private:
    IEditorTable* table_;
};

}  // namespace

FillRules DesignFillRules(const PrintDocument& doc, TelHyphenFn telHyphen) {
    FillRules r;
    r.format = doc.DataFormSetting;
    r.vertical = doc.DesignPaper.Orientation == 0;
    r.barcode = false;
    r.telHyphen = std::move(telHyphen);
    return r;
}

void FillSenderBlockRow(TSenderRect& block, const SenderRecord& sender, const FillRules& rules) {
    // The shared rule sets the items' print flags directly; the block must hear of each change
    // itself, so the old flags go back first and the new ones are set through the block.
    const FrameSet compact = SenderBlockFrames(block, true);
    std::uint8_t before[2];
    for (int i = 0; i < 2; ++i) before[i] = block.GetAddition(i)->Visible();
    AssignAutoContacts(sender, compact);
    for (int i = 0; i < 2; ++i) {
        const std::uint8_t now = block.GetAddition(i)->Visible();
        block.GetAddition(i)->SetVisible(before[i]);
        block.SetAdditionVisible(i, now);
    }
    FillSender(sender, rules, block.Compact() ? compact : SenderBlockFrames(block, false));
}

void FillSenderBlock(TSenderRect& block, IEditorTable* table, const FillRules& rules, TSenderRect* defaultSender) {
    block.ClearContents();
    const OpenedTable opened(table);
    IEditorTable* rows = opened.Rows();
    if (!rows) return;
    if (!rows->LocateTitle(block.SenderTitle)) {
        if (!rows->First()) return;
        block.SenderTitle = rows->Text("Title");
        if (defaultSender) defaultSender->SenderTitle = block.SenderTitle;
    }
    FillSenderBlockRow(block, ReadSenderRecord(*rows), rules);
}

void FillSenderBlockByRecNo(TSenderRect& block, IEditorTable* table, std::int32_t senderRecNo, const FillRules& rules) {
    block.ClearContents();
    const OpenedTable opened(table);
    IEditorTable* rows = opened.Rows();
    if (!rows || !rows->LocateRecNo(senderRecNo)) return;
    FillSenderBlockRow(block, ReadSenderRecord(*rows), rules);
}

}  // namespace qv
