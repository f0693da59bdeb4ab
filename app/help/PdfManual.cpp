#include "PdfManual.h"

#include "SjisLiteral.h"

namespace qv {

std::string NullPdfManual::ErrorText() const {
    return text::Sjis("Adobe Reader がインストールされていません  ");
}

}  // namespace qv
