// WriteListTemplates <program folder>: writes Common/LstPrint.tpl, the column templates that ship
// with list printing: an ini file in CP932, one section per template, its columns as the comma
// lists ItemNo (item numbers), ItemSize (widths in half-width characters) and ItemAlign
// (0 left, 1 centre, 2 right).
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/text/Cp932.h"
#include "platform/tempfiles/TempFiles.h"

namespace {

struct Column {
    int item, width, align;
};
struct Template {
    const char* name;
    std::vector<Column> columns;
};

// Items: 1 running number, 4 telephone, 6 fax, 8 mobile 1, 10 postal code, 11 address,
// 16 company, 17 company kana, 18 department, 19 post, 21 name, 24 mail 1, 44 note.
const Template kTemplates[] = {
    {"住所録", {{1, 4, 2}, {16, 30, 0}, {21, 14, 0}, {10, 8, 0}, {11, 50, 0}, {4, 13, 0}}},
    {"電話帳", {{1, 4, 2}, {16, 40, 0}, {17, 30, 0}, {4, 13, 0}, {6, 13, 0}, {8, 13, 0}}},
    {"宛名一覧", {{10, 8, 0}, {11, 50, 0}, {16, 40, 0}, {18, 30, 0}, {19, 20, 0}, {21, 14, 0}}},
    {"連絡先一覧", {{1, 4, 2}, {21, 14, 0}, {16, 30, 0}, {4, 13, 0}, {8, 13, 0}, {24, 30, 0}, {44, 40, 0}}},
};

std::string Join(const std::vector<Column>& columns, int Column::*field) {
    std::string s;
    for (const Column& c : columns) s += (s.empty() ? "" : ",") + std::to_string(c.*field);
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: WriteListTemplates <program folder>\n");
        return 2;
    }
    const std::filesystem::path folder = std::filesystem::path(argv[1]) / "Common";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    std::string text;
    for (const Template& t : kTemplates) {
        text += "[" + qv::cp932::FromUtf8(t.name).value() + "]\r\n";
        text += "ItemNo=" + Join(t.columns, &Column::item) + "\r\n";
        text += "ItemSize=" + Join(t.columns, &Column::width) + "\r\n";
        text += "ItemAlign=" + Join(t.columns, &Column::align) + "\r\n\r\n";
    }
    const std::filesystem::path file = folder / "LstPrint.tpl";
    if (!qv::tempfiles::ReplaceFile(file, text)) {
        std::fprintf(stderr, "WriteListTemplates: cannot write %s\n", file.c_str());
        return 1;
    }
    return 0;
}
