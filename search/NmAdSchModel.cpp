/*
 * Judges whether a name-and-address job may start and builds that job from the typed conditions.
 * The typed name goes through the same cleaning in the check and in the include text, so a name of
 * nothing but dropped bytes counts as empty in both. The functions keep no state between calls.
 */
#include "search/NmAdSchModel.h"

#include "search/AreaChoice.h"
#include "platform/text/Cp932.h"
#include "search/SearchNames.h"

namespace qv {

// A kind outside 0 to 3 gives an empty text, never a null pointer.
const char* MatchKindText(int kind) {
    static const char* const texts[4] = {"前方一致", "あいまい", "後方一致", "完全一致"};
    return kind >= 0 && kind < 4 ? texts[kind] : "";
}

std::string CleanSearchName(std::string_view name) {
    std::string out;
    for (std::size_t i = 0; i < name.size();) {
        // The step is a whole character, since the second byte of a CP932 pair can look like an
        // ordinary single byte and must not be tested alone.
        const std::size_t n = cp932::CharLength(name, i);
        const auto b = static_cast<unsigned char>(name[i]);
        if (n > 1 || (b >= 0x20 && b <= 0x7F) || (b >= 0xA1 && b <= 0xDF)) out.append(name.substr(i, n));
        i += n;
    }
    return out;
}

std::string WithoutBlanks(std::string_view name) {
    std::string out;
    for (std::size_t i = 0; i < name.size();) {
        const std::size_t n = cp932::CharLength(name, i);
        const std::string_view c = name.substr(i, n);
        // The bytes 81 40 are the full-width blank in CP932.
        if (c != " " && c != "\x81\x40") out.append(c);
        i += n;
    }
    return out;
}

// The first rule that applies decides. The two area refusals for file output come before the name
// rule, so they hold even when a name is typed.
std::string NameJobRefusal(const NameJobCheck& c) {
    if (c.enableVicinage) return {};
    if (c.job == kOutputJob && c.codeKind == kAreaWholeCountry) return "全国を指定したファイル出力はできません  ";
    if (c.job == kOutputJob && c.prefectures > 1) return "複数都道府県を指定したファイル出力はできません  ";
    // Only a mask with bit 0 or bit 3 needs a name: mask 6 passes here, mask 9 goes on to the name
    // check.
    if ((c.telKindMask & (1 | 8)) == 0) return {};
    if (!WithoutBlanks(CleanSearchName(c.name)).empty()) return {};
    // Without a name, file output needs exactly kAreaDistrict, while the other jobs accept
    // kAreaCity and every kind numbered above it.
    if (c.job == kOutputJob ? c.codeKind == kAreaDistrict : c.codeKind >= kAreaCity) return {};
    static const char* const jobs[3] = {"検索", "ファイル出力", "件数確認"};
    // The job's value is the index, so the order of the texts must follow SearchJobKind.
    return std::string("この条件で") + jobs[c.job] + "を行うために  \r\n名称が入力されている必要があります  ";
}

CategoryJob BuildNameAdrsJob(const CategoryConditions& c, int matchKind, const std::vector<std::string>& targets,
                             const std::vector<std::string>& exclusions, const std::string& root,
                             const std::string& dicFolder) {
    CategoryJob job;
    const std::string name = CleanSearchName(c.name);
    // Name A with targets B and C gives "A,B,C," and then the NUL; an empty name adds no comma of
    // its own.
    if (!name.empty()) job.include = name + ',';
    for (const std::string& t : targets) job.include += t + ',';
    job.include += '\0';
    for (const std::string& e : exclusions) job.exclude += e + ',';
    job.exclude += '\0';
    job.requests = BuildAreaRequests(c, root, dicFolder, matchKind);
    return job;
}

ShownTargetNames LoadShownTargetNames(table::Table* target, table::Table* exception, table::Table* original,
                                      int matchKind, const std::string& name) {
    ShownTargetNames shown;
    if (matchKind != kMatchAmbiguous || name.empty() || !target || !exception || !original) return shown;
    const TTargetLists lists = LoadTargetLists(*target, *exception, *original, name);
    for (const TKeyedName& n : lists.Targets) shown.targets.push_back(n.Name);
    for (const TKeyedName& n : lists.Exclusions) shown.exclusions.push_back(n.Name);
    return shown;
}

}  // namespace qv
