#include "platform/text/Cp932Derive.h"

#include <iconv.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/text/Cp932.h"

namespace qv::cp932 {
namespace {

std::optional<char32_t> ConvertWithIconv(iconv_t cd, const unsigned char* in, std::size_t inLen) {
    char32_t out = 0;
    char* inPtr = reinterpret_cast<char*>(const_cast<unsigned char*>(in));
    char* outPtr = reinterpret_cast<char*>(&out);
    std::size_t inLeft = inLen;
    std::size_t outLeft = sizeof out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1) || inLeft != 0 ||
        outLeft != 0)
        return std::nullopt;
    return out;
}

std::optional<std::uint16_t> EncodeWithIconv(iconv_t cd, char32_t cp) {
    unsigned char out[4] = {};
    char* inPtr = reinterpret_cast<char*>(&cp);
    char* outPtr = reinterpret_cast<char*>(out);
    std::size_t inLeft = sizeof cp;
    std::size_t outLeft = sizeof out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1) || inLeft != 0)
        return std::nullopt;
    const std::size_t written = sizeof out - outLeft;
    if (written == 1) return out[0];
    if (written == 2) return static_cast<std::uint16_t>(out[0] << 8 | out[1]);
    return std::nullopt;
}

struct IconvHandle {
    iconv_t cd;
    IconvHandle(const char* to, const char* from) : cd(iconv_open(to, from)) {
        if (cd == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error(std::string("CP932 converter not available: ") + from + " -> " + to);
    }
    ~IconvHandle() { iconv_close(cd); }
};

}  // namespace

DerivedTables DeriveTablesFromConverter() {
    DerivedTables tables;
    IconvHandle dec("UTF-32LE", "CP932");
    IconvHandle enc("CP932", "UTF-32LE");
    std::vector<std::uint8_t> duplicated(0x10000, 0);

    auto record = [&](std::uint16_t code, char32_t cp) {
        tables.decode[code] = cp;
        if (cp >= 0x10000) return;
        if (tables.encode[cp] != 0 || (cp == 0 && code != 0)) duplicated[cp] = 1;
        else tables.encode[cp] = code;
    };

    for (unsigned b = 0; b < 0x100; ++b) {
        if (IsLeadByte(static_cast<unsigned char>(b))) continue;
        const unsigned char in[1] = {static_cast<unsigned char>(b)};
        if (auto cp = ConvertWithIconv(dec.cd, in, 1)) record(static_cast<std::uint16_t>(b), *cp);
    }
    for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
        if (!IsLeadByte(static_cast<unsigned char>(lead))) continue;
        for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
            if (!IsTrailByte(static_cast<unsigned char>(trail))) continue;
            const unsigned char in[2] = {static_cast<unsigned char>(lead), static_cast<unsigned char>(trail)};
            if (auto cp = ConvertWithIconv(dec.cd, in, 2))
                record(static_cast<std::uint16_t>(lead << 8 | trail), *cp);
        }
    }
    for (char32_t cp = 1; cp < 0x10000; ++cp) {
        if (!duplicated[cp]) continue;
        if (auto code = EncodeWithIconv(enc.cd, cp)) tables.encode[cp] = *code;
    }
    // Characters the converter encodes without decoding to them (one-way mappings such as
    // U+00A5 YEN SIGN) are not added: a stored text must decode to what was typed. Only the
    // characters that JIS X 0208 and CP932 spell with different code points for one code are:
    // input methods and web pages give the JIS spelling ("−" U+2212 for "－" U+FF0D, "〜" U+301C
    // for "～" U+FF5E), which is the same character to the user and comes back in CP932's spelling.
    for (const auto& [jis, cp932] : kJisSpellings)
        if (tables.encode[jis] == 0) tables.encode[jis] = tables.encode[cp932];
    return tables;
}

}  // namespace qv::cp932
