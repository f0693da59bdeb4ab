/*
 * Brings outdated telephone numbers to their newer form, judging by prefix and length alone.
 * RewriteOldTelNumber applies the mobile, pager and 06 rules first, then the dated area code rule
 * to their result.
 */
#include "dataexchange/textmodel/TelRewrite.h"

#include <array>

namespace qv {

std::string RewriteOldNumber(std::string_view n) {
    // The upper limit keeps a second pass from changing a full mobile number: 0301234567 becomes
    // 09031234567, whose 11 digits are left alone.
    if (n.size() <= 3 || n.size() > 10) return std::string(n);
    const std::string_view head = n.substr(0, 3);
    static constexpr std::array<std::string_view, 5> kMobile = {"010", "020", "030", "040", "080"};
    static constexpr std::array<std::string_view, 2> kPhs = {"050", "060"};
    for (std::string_view m : kMobile)
        if (head == m) return "090" + std::string(1, n[1]) + std::string(n.substr(3));
    for (std::string_view p : kPhs)
        if (head == p) return "070" + std::string(1, n[1]) + std::string(n.substr(3));
    // 061234567 becomes 0661234567, whose ten digits no longer match.
    if (n.starts_with("06") && n.size() < 10) return "066" + std::string(n.substr(2));
    return std::string(n);
}

std::string RewriteOldAreaCode(std::string_view n, TDateTime today) {
    static const TDateTime kChange = EncodeDateTime(2000, 1, 1);
    if (today >= kChange && n.size() > 4 && n.starts_with("0720")) return "0728" + std::string(n.substr(4));
    return std::string(n);
}

std::string RewriteOldTelNumber(std::string_view number, TDateTime today, std::size_t maxDigits) {
    std::string n = RewriteOldNumber(number).substr(0, maxDigits);
    return RewriteOldAreaCode(n, today).substr(0, maxDigits);
}

}  // namespace qv
