#include "app/help/PdfManual.h"

#include "platform/text/SjisLiteral.h"

namespace qv {

std::string NullPdfManual::ErrorText() const {
    return text::Sjis("Adobe Reader がインストールされていません  ");
}

}  // namespace qv
