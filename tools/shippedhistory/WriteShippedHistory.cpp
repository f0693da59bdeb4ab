// WriteShippedHistory <program folder>: writes the history lists that ship with the program,
// Common/History/Post.mtd (posts) and Common/History/Honor.mtd (honorifics), in the history-file
// format of the data module's lists.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/text/Cp932.h"
#include "platform/table/DateTime.h"
#include "app/bookdata/HisInfo.h"

namespace {

struct ShippedList {
    const char* file;
    int itemSize;  // as the data module opens the list
    std::vector<const char*> items;
};

const ShippedList kLists[] = {
    {"Post.mtd", 50, {"代表取締役", "取締役", "部長", "課長", "係長", "主任"}},
    {"Honor.mtd", 10, {"様", "殿", "御中", "先生", "各位"}},
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: WriteShippedHistory <program folder>\n");
        return 2;
    }
    const std::filesystem::path folder = std::filesystem::path(argv[1]) / "Common" / "History";
    // One fixed stamp, so that every build writes the same bytes.
    const qv::TDateTime stamp = qv::EncodeDateTime(2017, 1, 1);
    for (const ShippedList& list : kLists) {
        const std::filesystem::path file = folder / list.file;
        std::error_code ec;
        std::filesystem::remove(file, ec);
        qv::THistoryData history(file, list.itemSize, true);
        history.LoadFromFile();
        for (const char* item : list.items) history.Add(qv::cp932::FromUtf8(item).value(), stamp);
        if (!history.SaveToFile()) {
            std::fprintf(stderr, "WriteShippedHistory: cannot write %s\n", file.c_str());
            return 1;
        }
        // Shipped with the program: readable by every user, as the program's other files.
        std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                               std::filesystem::perms::group_read | std::filesystem::perms::others_read,
                                     ec);
    }
    return 0;
}
