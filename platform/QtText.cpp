/*
 * Converts text between CP932 bytes and QString by way of UTF-8, and measures QStrings against
 * what CP932 can hold. The conversions lean on the cp932 functions for the codes; the gap search
 * and the byte cut walk the UTF-16 units themselves, joining surrogate pairs before asking for a
 * code.
 */
#include "platform/QtText.h"

#include "platform/NonCp932.h"

#include "platform/text/Cp932.h"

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
        // An undecodable byte becomes one '?', and len is set to 1 so that the loop still moves
        // on.
        if (!cp) { len = 1; out.push_back('?'); continue; }
        const auto code = cp932::EncodeCodePoint(*cp);
        // Code 0 stands for "no such character", except for U+0000, whose own code is 0.
        if (code == 0 && *cp != 0) out.push_back('?');
        else cp932::AppendCode(out, code);
    }
    return out;
}

std::string PathToCp932(const std::filesystem::path& p) { return ToCp932(QString::fromStdString(p.string())); }

bool TryToCp932(const QString& s, std::string& out) {
    const QByteArray utf8 = s.toUtf8();
    auto r = cp932::FromUtf8(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
    // On failure out keeps what it held.
    if (!r) return false;
    out = std::move(*r);
    return true;
}

std::optional<Cp932Gap> FirstNonCp932(const QString& s) {
    int position = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        // Counts characters from 1, not UTF-16 units: a surrogate pair after one letter is
        // reported at 2.
        ++position;
        char32_t cp = s[i].unicode();
        if (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(s[i], s[i + 1]);
            ++i;
        }
        // A lone surrogate has no code either: EncodeCodePoint gives it none.
        if (cp != 0 && cp932::EncodeCodePoint(cp) == 0) return Cp932Gap{position, cp};
    }
    return std::nullopt;
}

QString TrimBlanks(const QString& s) {
    qsizetype b = 0, e = s.size();
    while (b < e && s[b].unicode() <= 0x20) ++b;
    while (e > b && s[e - 1].unicode() <= 0x20) --e;
    return s.mid(b, e - b);
}

QString CutToCp932Bytes(const QString& text, std::size_t maxBytes) {
    std::size_t bytes = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        char32_t cp = text[i].unicode();
        qsizetype len = 1;
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(text[i], text[i + 1]);
            len = 2;
        }
        const std::size_t width = cp932::EncodeCodePoint(cp) > 0xFF ? 2 : 1;
        // With maxBytes 3, two double-byte characters give 2 + 2 > 3, so only the first is kept.
        if (bytes + width > maxBytes) break;
        bytes += width;
        i += len;
    }
    return text.left(i);
}

}  // namespace qv
