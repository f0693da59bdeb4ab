/*
 * Supplies a fixed CP932 error text, or an empty one if conversion fails.
 */
#include "PdfManual.h"

#include "Cp932.h"

namespace qv {

std::string NullPdfManual::ErrorText() const {
    return cp932::FromUtf8("Adobe Reader がインストールされていません  ").value_or(std::string());
}

}  // namespace qv
