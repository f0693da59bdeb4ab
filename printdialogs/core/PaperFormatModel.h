// What the two paper dialogs (postcards and envelopes; labels and cards) hold and decide, free of
// widgets: the shipped and custom papers, the paper chosen with its grid and the barcode it takes,
// and the paper the layout had when the dialog opened, which can be neither deleted nor lost.
#pragma once

#include <cstdint>

#include "printdialogs/paper/PaperRecords.h"

namespace qv {

class TPaperFormatModel {
public:
    virtual ~TPaperFormatModel() = default;

    std::int32_t FormatId = 0;  // a shipped record's index, or minus a custom paper's Id
    TPaperFormat PaperFormat{};
    TPaperGrid PaperGrid{};
    bool NoBarcode = false;
    std::uint8_t BarcodeSize = 0;

    int PaperCount() const { return int(shipped_.formats.size()); }
    bool GetPaper(int index, TPaperFormat& out) const;
    const CustomPapers& Customs() const { return custom_; }

protected:
    // The paper of id made the chosen one with its grid and barcode; false, nothing changed, when
    // there is no such paper.
    bool TakePaper(std::int32_t id);
    // The grid and the barcode's length of a paper as the dialog's kind of paper has them (custom:
    // the custom paper it comes from, or none for a shipped one).
    virtual TPaperGrid GridOf(const TPaperFormat& f, const TCustomPaper* custom) const = 0;
    virtual int BarcodeLength(const TPaperFormat& f, bool custom) const = 0;

    enum class CustomDeletion { InUse, Missing, Deleted };
    // The custom paper of Id id deleted, unless it is the paper the layout had when opened.
    CustomDeletion DeleteCustom(std::int32_t id);
    // The layout's own custom paper is gone: another paper must be chosen before the dialog goes.
    bool OpenPaperDeleted() const { return openId_ < 0 && !custom_.Find(-openId_); }

    ShippedPapers shipped_;
    CustomPapers custom_;
    std::int32_t openId_ = 0;
};

}  // namespace qv
