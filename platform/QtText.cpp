#include "QtText.h"

#include "Cp932.h"

namespace qv {

QString FromCp932(std::string_view s) {
    const std::string utf8 = cp932::ToUtf8Lossy(s);
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string ToCp932(const QString& s) {
    std::string out;
    const QByteArray utf8 = s.toUtf8();
    const std::string_view v(utf8.constData(), static_cast<std::size_t>(utf8.size()));
    std::size_t len = 0;
    for (std::size_t pos = 0; pos < v.size(); pos += len) {
        auto cp = cp932::DecodeUtf8At(v, pos, len);
        if (!cp) { len = 1; out.push_back('?'); continue; }
        const auto code = cp932::EncodeCodePoint(*cp);
        if (code == 0 && *cp != 0) out.push_back('?');
        else cp932::AppendCode(out, code);
    }
    return out;
}

bool TryToCp932(const QString& s, std::string& out) {
    const QByteArray utf8 = s.toUtf8();
    auto r = cp932::FromUtf8(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
    if (!r) return false;
    out = std::move(*r);
    return true;
}

}  // namespace qv
