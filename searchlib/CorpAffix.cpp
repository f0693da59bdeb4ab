/*
 * Turns a legal-form code into its affix text and joins that to a name within a byte limit;
 * prefecture names come straight from the text library.
 */
#include "searchlib/CorpAffix.h"

#include "platform/text/Cp932.h"
#include "platform/text/Prefectures.h"
#include "platform/text/SjisLiteral.h"

#include <array>

namespace zelmot {
namespace {

const std::array<std::string, 7>& Affixes() {
    // Built once on first use and kept, so the views LegalFormAffix returns stay valid.
    static const std::array<std::string, 7> affixes = {
        qv::text::Sjis("（株）"), qv::text::Sjis("（有）"), qv::text::Sjis("（資）"), qv::text::Sjis("（名）"),
        qv::text::Sjis("（相）"), qv::text::Sjis("（財）"), qv::text::Sjis("（社）"),
    };
    return affixes;
}

}  // namespace

std::string_view LegalFormAffix(int form) {
    if (form < 1 || form > 7) return {};
    return Affixes()[form - 1];
}

std::string AppendCorpAffix(int code, std::string_view text) {
    if (code < 1 || code > 14) return std::string(text);
    // Codes 3 and 4 both give form 2; parity then picks the side.
    const std::string_view affix = LegalFormAffix((code + 1) / 2);
    std::string combined;
    if (code % 2 == 1) {
        combined.append(affix).append(text);
    } else {
        combined.append(text).append(affix);
    }
    // The cut can split a trailing affix: 116 bytes of double-byte text plus 6 become 118, keeping
    // only its "（".
    combined.resize(qv::cp932::CutLength(combined, kAffixedNameMax));
    return combined;
}

std::string_view GetPrefectureName(int number) { return qv::text::PrefectureName(number); }

}  // namespace zelmot
