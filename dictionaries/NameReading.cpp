/*
 * Turns typed kana into half width, judges from the last bytes of a reading whether a kana is
 * still being spelt in romaji, and converts caret positions between characters and CP932 bytes.
 * The kana tables work in pairs matched by index. Only these constant tables outlive a call; the
 * pending flag of RomajiAsks belongs to its caller.
 */
#include "dictionaries/NameReading.h"

#include <cstring>

#include "platform/text/Cp932.h"
#include "platform/QtText.h"
#include "platform/text/WidthConvert.h"

namespace qv {
namespace {

const QString& PlainKana() {
    static const QString s = QString::fromUtf8(
        "あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめもやゆよらりるれろわをんぁぃぅぇぉっゃゅょー、。");
    return s;
}
const QString& PlainHalf() {
    static const QString s = QString::fromUtf8(
        "ｱｲｳｴｵｶｷｸｹｺｻｼｽｾｿﾀﾁﾂﾃﾄﾅﾆﾇﾈﾉﾊﾋﾌﾍﾎﾏﾐﾑﾒﾓﾔﾕﾖﾗﾘﾙﾚﾛﾜｦﾝｧｨｩｪｫｯｬｭｮｰ､｡");
    return s;
}
const QString& VoicedKana() {
    static const QString s = QString::fromUtf8("ヴがぎぐげござじずぜぞだぢづでどばびぶべぼぱぴぷぺぽ");
    return s;
}
// Holds two characters for each entry of VoicedKana, so entry v starts at 2v: が is entry 1 and
// takes characters 2 and 3, ｶﾞ. Both tables must keep the same order.
const QString& VoicedHalf() {
    static const QString s =
        QString::fromUtf8("ｳﾞｶﾞｷﾞｸﾞｹﾞｺﾞｻﾞｼﾞｽﾞｾﾞｿﾞﾀﾞﾁﾞﾂﾞﾃﾞﾄﾞﾊﾞﾋﾞﾌﾞﾍﾞﾎﾞﾊﾟﾋﾟﾌﾟﾍﾟﾎﾟ");
    return s;
}

bool IsLatin(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsHalfKanaByte(unsigned char c) { return c >= 0xAC && c <= 0xDF; }
// strchr also finds the terminating null, so 0, which RomajiAsks reads for a position before the
// start, is ruled out first.
bool IsOneOf(unsigned char c, const char* set) { return c != 0 && std::strchr(set, c) != nullptr; }

}  // namespace

QString ToHalfKana(const QString& wide) {
    QString mapped;
    mapped.reserve(wide.size() * 2);
    for (const QChar c : wide) {
        if (const qsizetype n = PlainKana().indexOf(c); n >= 0) {
            mapped += PlainHalf().at(n);
        } else if (const qsizetype v = VoicedKana().indexOf(c); v >= 0) {
            mapped += VoicedHalf().mid(v * 2, 2);
        } else {
            mapped += c;
        }
    }
    return QString::fromStdU16String(width::ToHalfWidth(mapped.toStdU16String()));
}

std::string DropDoubleByte(const std::string& cp932) {
    std::string out;
    for (std::size_t i = 0; i < cp932.size();) {
        // Steps by whole characters, because the second byte of a double-byte character can have
        // the value of an ASCII letter.
        const std::size_t len = cp932::CharLength(cp932, i);
        if (len == 1) out += cp932[i];
        i += len;
    }
    return out;
}

bool RomajiAsks(bool& pending, const std::string& reading) {
    const std::size_t len = reading.size();
    if (len == 0) return false;
    auto at = [&](std::size_t back) -> unsigned char {
        return back <= len ? static_cast<unsigned char>(reading[len - back]) : 0;
    };
    const unsigned char c1 = at(1), c2 = at(2), c3 = at(3);
    if (!pending || len == 1) {
        if (IsLatin(c1)) {
            pending = true;
            return false;
        }
        return true;
    }
    // A letter repeated: a doubled consonant waits for its kana, a third one cannot make one.
    const auto tripled = [&](unsigned char c) { return c2 == c && len > 2 && c3 == c; };
    // Once "ｱk" has set pending, "ｱky" and "ｱkk" still wait, while "ｱｶ" and "ｱkkk" ask.
    switch (c1) {
    case 'h':
        if (IsOneOf(c2, "cstw")) return false;
        if (c2 == 'h') return tripled('h');
        return true;
    case 't':
        if (c2 == 'l') return false;
        if (c2 == 't') return tripled('t');
        return true;
    case 'y':
        if (IsOneOf(c2, "aeiouvw")) return true;
        if (c2 == 'y') return tripled('y');
        return false;
    default:
        if (IsHalfKanaByte(c1)) return true;
        if (c1 != c2) return true;
        return tripled(c1);
    }
}

int CharsToBytes(const QString& text, int chars) {
    return static_cast<int>(ToCp932(text.left(chars)).size());
}

// In "山a", bytes 1 and 2 both give 1 character and byte 3 gives 2. Zero or less gives 0, and a
// position past the end gives the text's length.
int BytesToChars(const QString& text, int bytes) {
    int used = 0;
    int chars = 0;
    while (chars < text.size() && used < bytes) {
        used += static_cast<int>(ToCp932(text.mid(chars, 1)).size());
        ++chars;
    }
    return chars;
}

}  // namespace qv
