// The rules of the business-category search that need no window: the category file, the requests
// of a job, the name cut, and the texts of the result list and status bar.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "searchlib/include/ZelmotRecords.h"

namespace qv {

// One entry of a category list: its text (CP932) and its object (main code, or main x 1000 + sub).
struct CategoryItem {
    std::string name;
    int code = 0;
};

inline constexpr int kCategoryMainCount = 18;

// List 0: the main categories in file order, once per run of lines of one main code; lists 1-18:
// the sub-categories of that main code.
struct CategoryTable {
    std::array<std::vector<CategoryItem>, kCategoryMainCount + 1> lists;
    const std::vector<CategoryItem>& Mains() const { return lists[0]; }
    const std::vector<CategoryItem>& Subs(int mainCode) const;
    bool Empty() const { return lists[0].empty(); }
};

// Reads the lines of the category file (CP932, one category a line: main code, sub code, main
// name, sub name). A line counts only with exactly three commas outside double-byte characters and
// both codes in range (main 1-18, sub 1-999); any other line is skipped.
CategoryTable ParseCategoryLines(std::string_view text);

// The conditions of one job, as the window's controls hold them.
struct CategoryConditions {
    std::string name;          // CP932
    int categoryObject = 0;    // main x 1000 + sub; 0 when no sub-category is chosen
    int telKindMask = 0;
    int corpForm = 0;          // 0-7
    int fromYear = 0;          // 0: no period
    int fromMonth = 1, toYear = 0, toMonth = 1;
    int pageSize = 20;
    std::vector<std::string> areaCodes;  // the held area codes; one empty code for the whole country
};

struct CategoryJob {
    std::vector<TAreaSearchRequest> requests;
    std::string include;  // name lists as the worker takes them
    std::string exclude;
};

// The requests of a job: the data folder is root followed by the category object as five digits,
// dicFolder the dictionary folder (both UTF-8 with a trailing '/'). A job without a category, or
// whose folders do not fit a request, has no requests.
CategoryJob BuildCategoryJob(const CategoryConditions& c, const std::string& root, const std::string& dicFolder);
// One request per held area code (one for the whole country) over dataPath with the match kind;
// none when a folder does not fit a request.
std::vector<TAreaSearchRequest> BuildAreaRequests(const CategoryConditions& c, const std::string& dataPath,
                                                  const std::string& dicFolder, int matchKind);

// The name cut to 50 bytes, or to 49 when the 50th byte would split a double-byte character.
std::string CutCategoryName(std::string_view name);

// The running number of a row over all pages.
inline int ResultRowNumber(int row, int pageSize, int page) { return row + 1 + pageSize * (page - 1); }

// The texts of the result list (UTF-8).
std::string TelKindColumnText(std::int32_t kind);
std::string PubDateColumnText(std::string_view pubDate);
// The address without the searched-area prefix (cut before "（丁目）"), first occurrence removed.
std::string ShortenAddress(const std::string& address, const std::string& prefix);
// Status panel 1: the kinds of the mask ("通Ｆ兼代" in this order).
std::string TelKindPanelText(int mask);
extern const std::array<const char*, 8> kCorpFormTexts;

// The data root of a category data folder: the folder with its last level removed.
std::string ParentDataFolder(std::string_view dataFolder);

}  // namespace qv
