// The rules of the name-and-address search that need no window: the name cleaning, the check of
// the conditions before a job, and the requests with their include and exclude texts.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "search/CtgrySchModel.h"
#include "search/SearchWorker.h"

namespace qv {

namespace table {
class Table;
}

// The match kinds, by radio-button tag.
enum NameMatchKind : int { kMatchFront = 0, kMatchAmbiguous = 1, kMatchRear = 2, kMatchFull = 3 };
// Their captions (UTF-8), also the status panel's text.
const char* MatchKindText(int kind);

// Keeps every double-byte character, and of the single bytes only 0x20-0x7F and the half-width
// katakana 0xA1-0xDF (CP932 in and out).
std::string CleanSearchName(std::string_view name);
// The name with every half-width and full-width blank removed.
std::string WithoutBlanks(std::string_view name);

// What the check before a job looks at.
struct NameJobCheck {
    bool enableVicinage = false;
    SearchJobKind job = kPageSearchJob;
    int telKindMask = 1;
    std::string name;       // CP932, as typed
    int codeKind = 0;       // AreaCodeKind of the held codes
    int prefectures = 0;    // prefectures selected
};
// The refusal's message (UTF-8), or empty when the job may start.
std::string NameJobRefusal(const NameJobCheck& check);

// The requests on the data root (with its trailing '/'); include: the cleaned name and the targets,
// exclude: the exclusions, each name followed by ',' and the whole by a NUL.
CategoryJob BuildNameAdrsJob(const CategoryConditions& c, int matchKind, const std::vector<std::string>& targets,
                             const std::vector<std::string>& exclusions, const std::string& root,
                             const std::string& dicFolder);

// The names shown under the name box: the chosen targets and exclusions of name (CP932) from the
// three tables; both empty unless the match kind is あいまい and the name is not empty.
struct ShownTargetNames {
    std::vector<std::string> targets, exclusions;
};
ShownTargetNames LoadShownTargetNames(table::Table* target, table::Table* exception, table::Table* original,
                                      int matchKind, const std::string& name);

}  // namespace qv
