/*
 * Looks up shipped and custom papers by one signed id and makes one of them the chosen paper.
 * TakePaper fills the public fields together, asking the derived dialog for grid and barcode
 * length.
 */
#include "printdialogs/core/PaperFormatModel.h"

namespace qv {

bool TPaperFormatModel::GetPaper(int index, TPaperFormat& out) const {
    if (index < 0 || index >= PaperCount()) return false;
    out = shipped_.formats[std::size_t(index)];
    return true;
}

bool TPaperFormatModel::TakePaper(std::int32_t id) {
    const TCustomPaper* c = nullptr;
    if (id < 0) {
        // Id -3 means the custom paper with Id 3; 0 is the first shipped record.
        c = custom_.Find(-id);
        if (!c) return false;
        PaperFormat = c->Format;
    } else {
        if (std::size_t(id) >= shipped_.formats.size()) return false;
        PaperFormat = shipped_.formats[std::size_t(id)];
    }
    PaperGrid = GridOf(PaperFormat, c);
    FormatId = id;
    const BarcodeFit fit = FitBarcode(BarcodeLength(PaperFormat, c != nullptr));
    NoBarcode = fit.noBarcode;
    BarcodeSize = fit.size;
    return true;
}

TPaperFormatModel::CustomDeletion TPaperFormatModel::DeleteCustom(std::int32_t id) {
    // Here id is the positive Id, while openId_ holds it negated.
    if (openId_ == -id) return CustomDeletion::InUse;
    const int index = custom_.IndexOf(id);
    if (index < 0) return CustomDeletion::Missing;
    DeleteCustomPaper(custom_, std::size_t(index));
    return CustomDeletion::Deleted;
}

}  // namespace qv
