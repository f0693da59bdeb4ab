/*
 * Holds the choices and text conversions the map links share. The three mode rules prefer the data
 * the mode asks for and fall back to the other kind; ResolveLinkMode also rewrites the caller's
 * mode and text, while the other two only return their result.
 */
#include "maplinks/MapCmn.h"

#include "app/shared/AppSubText.h"
#include "platform/text/Cp932.h"

namespace qv {

void ConvertTokyoToWorld(long double& latitude, long double& longitude) {
    // Both inputs are copied because each result needs both; otherwise the longitude would use the
    // shifted latitude. 35 and 135 degrees become about 35.003216 and 134.997218.
    const long double phi = latitude;
    const long double lambda = longitude;
    latitude = phi - 0.00010695L * phi + 0.000017464L * lambda + 0.0046017L;
    longitude = lambda - 0.000046038L * phi - 0.000083043L * lambda + 0.01004L;
}

std::string EncodeUrlUtf8(std::string_view cp932Text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    const std::string utf8 = cp932::ToUtf8Lossy(cp932Text);
    std::string out;
    out.reserve(utf8.size() * 3);
    for (const char c : utf8) {
        // A plain char may be signed, and a byte such as 0xE5 would then give a negative index
        // into kHex.
        const auto b = static_cast<unsigned char>(c);
        out.push_back('%');
        out.push_back(kHex[b >> 4]);
        out.push_back(kHex[b & 0x0F]);
    }
    return out;
}

int ResolveLinkMode(std::int32_t& mode, bool hasPosition, std::string& text, bool noTextSearch, bool nothingGives4) {
    if (mode == 0) {
        if (hasPosition) return kShowPosition;
        if (text.empty()) return kNothingFromPosition;
        mode = 1;
        return kShowText;
    }
    // Any mode but 0 comes here. The text is emptied before the tests, so it is gone even when the
    // position is shown.
    if (noTextSearch) text.clear();
    if (!text.empty()) return kShowText;
    if (hasPosition) {
        mode = 0;
        return kShowPosition;
    }
    return nothingGives4 ? kNothingOldVersion : kNothingFromText;
}

std::int32_t ResolveCommandLineMode(std::int32_t mode, bool hasPosition, bool hasAddress) {
    // The mode switches only when its own data is missing and the other is there; with neither it
    // stays.
    if (mode == 1 && !hasAddress && hasPosition) return 0;
    if (mode == 0 && !hasPosition && hasAddress) return 1;
    return mode;
}

MapTarget ChooseMapTarget(std::int32_t mode, bool hasPosition, bool hasAddress) {
    switch (mode) {
    case 0: return hasPosition || !hasAddress ? MapTarget::Position : MapTarget::Address;
    case 1: return !hasAddress && hasPosition ? MapTarget::Position : MapTarget::Address;
    default: return MapTarget::Nothing;
    }
}

}  // namespace qv

#include <charconv>

#include "platform/AppInfo.h"
#include "app/shared/AppSubMsgBox.h"
#include "platform/MessageBoxService.h"
#include "platform/RegistryStore.h"
#include "platform/text/SjisLiteral.h"
#include "platform/text/TrimBlanks.h"

namespace qv {

void ShowMapMessage(QWidget* owner, std::string_view utf8Text) {
    ShowMsgBoxPos(owner, text::Sjis(utf8Text), kProductTitle, MB_OK | MB_ICONINFORMATION);
}

std::string RegistryPath(std::string_view keyPath, std::string_view name) {
    const std::optional<std::string> value = ReadRegistryString(keyPath, name);
    if (!value) return {};
    // Invalid CP932 counts as no path, whereas ArgumentText converts lossily: an altered path
    // would name another folder.
    return cp932::ToUtf8(TrimBlanks(*value)).value_or(std::string());
}

std::string ArgumentText(std::string_view cp932Text) { return cp932::ToUtf8Lossy(cp932Text); }


}  // namespace qv
