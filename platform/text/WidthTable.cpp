/*
 * Maps characters between half and full width by fixed tables, once for CP932 codes and once for
 * Unicode code points. Each table is indexed by the distance from the first half-width character,
 * so the forward lookup is a subtraction and the reverse one searches the same table for the value
 * and adds the index back. Voiced kana stand apart in a list of pairs, which a caller consults in
 * addition to the single-character lookups. Zero or false means that there is no counterpart.
 */
#include "platform/text/WidthTable.h"

#include <array>
#include <cstddef>

namespace qv::text {
namespace {

// The C runtime's single-byte to double-byte table of code page 932, for 0x20-0x7E.
constexpr std::array<std::uint16_t, 0x5F> kAsciiCodes = {
    0x8140, 0x8149, 0x8168, 0x8194, 0x8190, 0x8193, 0x8195, 0x8166,  // 20
    0x8169, 0x816A, 0x8196, 0x817B, 0x8143, 0x817C, 0x8144, 0x815E,  // 28
    0x824F, 0x8250, 0x8251, 0x8252, 0x8253, 0x8254, 0x8255, 0x8256,  // 30
    0x8257, 0x8258, 0x8146, 0x8147, 0x8183, 0x8181, 0x8184, 0x8148,  // 38
    0x8197, 0x8260, 0x8261, 0x8262, 0x8263, 0x8264, 0x8265, 0x8266,  // 40
    0x8267, 0x8268, 0x8269, 0x826A, 0x826B, 0x826C, 0x826D, 0x826E,  // 48
    0x826F, 0x8270, 0x8271, 0x8272, 0x8273, 0x8274, 0x8275, 0x8276,  // 50
    0x8277, 0x8278, 0x8279, 0x816D, 0x818F, 0x816E, 0x814F, 0x8151,  // 58
    0x8165, 0x8281, 0x8282, 0x8283, 0x8284, 0x8285, 0x8286, 0x8287,  // 60
    0x8288, 0x8289, 0x828A, 0x828B, 0x828C, 0x828D, 0x828E, 0x828F,  // 68
    0x8290, 0x8291, 0x8292, 0x8293, 0x8294, 0x8295, 0x8296, 0x8297,  // 70
    0x8298, 0x8299, 0x829A, 0x816F, 0x8162, 0x8170, 0x8150,          // 78
};

// The same for the half-width katakana and punctuation 0xA1-0xDF.
constexpr std::array<std::uint16_t, 0x3F> kKanaCodes = {
    0x8142, 0x8175, 0x8176, 0x8141, 0x8145, 0x8392, 0x8340, 0x8342,  // A1
    0x8344, 0x8346, 0x8348, 0x8383, 0x8385, 0x8387, 0x8362, 0x815B,  // A9
    0x8341, 0x8343, 0x8345, 0x8347, 0x8349, 0x834A, 0x834C, 0x834E,  // B1
    0x8350, 0x8352, 0x8354, 0x8356, 0x8358, 0x835A, 0x835C, 0x835E,  // B9
    0x8360, 0x8363, 0x8365, 0x8367, 0x8369, 0x836A, 0x836B, 0x836C,  // C1
    0x836D, 0x836E, 0x8371, 0x8374, 0x8377, 0x837A, 0x837D, 0x837E,  // C9
    0x8380, 0x8381, 0x8382, 0x8384, 0x8386, 0x8388, 0x8389, 0x838A,  // D1
    0x838B, 0x838C, 0x838D, 0x838F, 0x8393, 0x814A, 0x814B,          // D9
};

// Full-width code points of the half-width katakana U+FF61-U+FF9F (the Unicode compatibility
// forms; the two voiced marks as their spacing forms).
constexpr std::array<char32_t, 0x3F> kKanaCodePoints = {
    U'\u3002', U'\u300C', U'\u300D', U'\u3001', U'\u30FB', U'\u30F2', U'\u30A1', U'\u30A3',  // FF61
    U'\u30A5', U'\u30A7', U'\u30A9', U'\u30E3', U'\u30E5', U'\u30E7', U'\u30C3', U'\u30FC',  // FF69
    U'\u30A2', U'\u30A4', U'\u30A6', U'\u30A8', U'\u30AA', U'\u30AB', U'\u30AD', U'\u30AF',  // FF71
    U'\u30B1', U'\u30B3', U'\u30B5', U'\u30B7', U'\u30B9', U'\u30BB', U'\u30BD', U'\u30BF',  // FF79
    U'\u30C1', U'\u30C4', U'\u30C6', U'\u30C8', U'\u30CA', U'\u30CB', U'\u30CC', U'\u30CD',  // FF81
    U'\u30CE', U'\u30CF', U'\u30D2', U'\u30D5', U'\u30D8', U'\u30DB', U'\u30DE', U'\u30DF',  // FF89
    U'\u30E0', U'\u30E1', U'\u30E2', U'\u30E4', U'\u30E6', U'\u30E8', U'\u30E9', U'\u30EA',  // FF91
    U'\u30EB', U'\u30EC', U'\u30ED', U'\u30EF', U'\u30F3', U'\u309B', U'\u309C',             // FF99
};

// Both must equal the last two entries of kKanaCodePoints: a caller passes a half-width mark
// through FullWidthCodePoint first, so U+FF9E reaches CombineVoiced as U+309B.
constexpr char32_t kVoicedMark = U'\u309B';
constexpr char32_t kSemiVoicedMark = U'\u309C';

// One row serves both directions. No two rows share a combined character or the same kana and
// mark, so the first match is the only one.
struct VoicedPair {
    char32_t kana;
    char32_t mark;
    char32_t combined;
};

// Every voiced and semi-voiced katakana that a half-width kana and mark can make.
constexpr VoicedPair kVoicedPairs[] = {
    {U'\u30AB', kVoicedMark, U'\u30AC'}, {U'\u30AD', kVoicedMark, U'\u30AE'},  // カ キ
    {U'\u30AF', kVoicedMark, U'\u30B0'}, {U'\u30B1', kVoicedMark, U'\u30B2'},  // ク ケ
    {U'\u30B3', kVoicedMark, U'\u30B4'}, {U'\u30B5', kVoicedMark, U'\u30B6'},  // コ サ
    {U'\u30B7', kVoicedMark, U'\u30B8'}, {U'\u30B9', kVoicedMark, U'\u30BA'},  // シ ス
    {U'\u30BB', kVoicedMark, U'\u30BC'}, {U'\u30BD', kVoicedMark, U'\u30BE'},  // セ ソ
    {U'\u30BF', kVoicedMark, U'\u30C0'}, {U'\u30C1', kVoicedMark, U'\u30C2'},  // タ チ
    {U'\u30C4', kVoicedMark, U'\u30C5'}, {U'\u30C6', kVoicedMark, U'\u30C7'},  // ツ テ
    {U'\u30C8', kVoicedMark, U'\u30C9'},                                       // ト
    {U'\u30CF', kVoicedMark, U'\u30D0'}, {U'\u30CF', kSemiVoicedMark, U'\u30D1'},  // ハ
    {U'\u30D2', kVoicedMark, U'\u30D3'}, {U'\u30D2', kSemiVoicedMark, U'\u30D4'},  // ヒ
    {U'\u30D5', kVoicedMark, U'\u30D6'}, {U'\u30D5', kSemiVoicedMark, U'\u30D7'},  // フ
    {U'\u30D8', kVoicedMark, U'\u30D9'}, {U'\u30D8', kSemiVoicedMark, U'\u30DA'},  // ヘ
    {U'\u30DB', kVoicedMark, U'\u30DC'}, {U'\u30DB', kSemiVoicedMark, U'\u30DD'},  // ホ
    {U'\u30A6', kVoicedMark, U'\u30F4'},                                           // ウ
};

}  // namespace

std::uint16_t FullWidthCode(unsigned char c) {
    // 0x41 ('A') reads entry 0x21, which is 0x8260.
    if (c >= 0x20 && c <= 0x7E) return kAsciiCodes[c - 0x20];
    // 0xB6 (half-width ｶ) reads entry 0x15, which is 0x834A.
    if (c >= 0xA1 && c <= 0xDF) return kKanaCodes[c - 0xA1];
    return 0;
}

unsigned char HalfWidthByte(std::uint16_t code) {
    // Searching the forward table keeps the two directions in step: 0x8260 is found at index 0x21
    // and gives 0x41. No code stands in both tables, so the order of the two loops does not
    // matter.
    for (std::size_t i = 0; i < kAsciiCodes.size(); ++i)
        if (kAsciiCodes[i] == code) return static_cast<unsigned char>(0x20 + i);
    for (std::size_t i = 0; i < kKanaCodes.size(); ++i)
        if (kKanaCodes[i] == code) return static_cast<unsigned char>(0xA1 + i);
    return 0;
}

char32_t FullWidthCodePoint(char32_t cp) {
    // The blank needs its own case because U+3000 lies outside the block used below; the offset
    // would turn it into U+FF00.
    if (cp == U' ') return U'\u3000';
    // 'A' (0x41) is 0x20 past the start and becomes U+FF21.
    if (cp >= 0x21 && cp <= 0x7E) return cp - 0x21 + 0xFF01;
    // U+FF76 reads entry 0x15, U+30AB (カ).
    if (cp >= 0xFF61 && cp <= 0xFF9F) return kKanaCodePoints[cp - 0xFF61];
    return 0;
}

char32_t HalfWidthCodePoint(char32_t cp) {
    if (cp == U'\u3000') return U' ';
    if (cp >= 0xFF01 && cp <= 0xFF5E) return cp - 0xFF01 + 0x21;
    // U+30AB is found at index 0x15 and gives U+FF76. A voiced kana such as U+30AC is not in this
    // table and yields 0, so it has to go through SplitVoiced first.
    for (std::size_t i = 0; i < kKanaCodePoints.size(); ++i)
        if (kKanaCodePoints[i] == cp) return static_cast<char32_t>(0xFF61 + i);
    return 0;
}

// Expects full-width arguments: a half-width kana or mark matches no row and gives 0, as does a
// kana that takes no such mark.
char32_t CombineVoiced(char32_t kana, char32_t mark) {
    for (const auto& p : kVoicedPairs)
        if (p.kana == kana && p.mark == mark) return p.combined;
    return 0;
}

// The two outputs are written only on a match; after false they still hold what the caller put
// there.
bool SplitVoiced(char32_t cp, char32_t& kana, char32_t& mark) {
    for (const auto& p : kVoicedPairs) {
        if (p.combined == cp) {
            kana = p.kana;
            mark = p.mark;
            return true;
        }
    }
    return false;
}

}  // namespace qv::text
