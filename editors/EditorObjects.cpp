/*
 * Reports a barcode as empty from its bitmap, or through HasPicture when BarRect.h is not found.
 */
#include "EditorObjects.h"

namespace qv {

bool BarcodeEmpty(const TBarcodeRect& barcode) {
#if __has_include("BarRect.h")
    return barcode.Bitmap().IsEmpty();
#else
    return !barcode.HasPicture();
#endif
}

}  // namespace qv
