// Every message box a window's own units can show is on that window's page of the manual (its
// メッセージ, or anywhere in its text): the program's texts are literals, read here from the sources.
// A box's text is a literal whose lines end in two blanks or are broken by "\r\n" (the program's
// way of writing a box), or any literal inside the text of a ShowMsgBoxPos / ShowMessageBox call.
// A text with a variable part (a count, a file name, a result code) is matched by its fixed parts:
// each line of each literal must be on the page, blanks aside.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tools/manual/ManualText.h"

namespace qv::manual {
namespace {

namespace fs = std::filesystem;

constexpr int kFirstStart = -1;  // the chapter for the first start

// A window (or the start-up) and the units that show its boxes, and the pages that may describe
// them: a box is on one of them. A unit that two windows share is listed with each.
struct WindowUnits {
    const char* window;
    std::vector<const char*> units;
    std::vector<int> pages;
};

const std::vector<WindowUnits>& Windows() {
    static const std::vector<WindowUnits> windows = {
        // The start's boxes come before any window; the password dialog's are its page's.
        {"start-up", {"app/startup/Main.cpp", "app/startup/StartupServices.cpp"}, {1, kFirstStart}},
        {"TEnvironment",
         {"app/settingsdialog/Env.cpp", "app/settingsdialog/EnvModel.cpp", "app/settingsdialog/EnvPages.cpp",
          "app/settingsdialog/EnvRegistration.cpp"},
         {2, 5, 6, 7, 8, 9, 10}},
        {"THDDInstall", {"app/install/HDDInst.cpp"}, {3}},
        {"TChangeDisc", {"app/install/ChgDisc.cpp"}, {3}},
        {"TSwitchAdminMode", {"app/help/SwtichAdmin.cpp"}, {12}},
        {"TNameAdrsSearch",
         {"search/DirSchForm.cpp", "search/DirSchFormOutput.cpp", "search/DirSchFormPages.cpp", "search/NmAdSch.cpp",
          "search/NmAdSchModel.cpp", "search/SchOutput.cpp"},
         {17}},
        {"TCategoryList", {"search/CtgryLst.cpp"}, {21}},
        {"TTargetException", {"search/TgtExcpt.cpp"}, {22, 23}},
        {"TExportItemSelect", {"search/EItmSel.cpp", "entry/ItemSelDlg.cpp"}, {26, 32}},
        // DirSchFormOutput.cpp is the output of all hits, whose button the category search hides.
        {"TCategorySearch",
         {"search/DirSchForm.cpp", "search/DirSchFormPages.cpp", "search/CtgrySch.cpp", "search/CtgrySchModel.cpp",
          "search/SchOutput.cpp"},
         {27}},
        {"TDicSearch", {"dictionaries/DicSch.cpp", "dictionaries/DicSchLookup.cpp"}, {34, 36, 37}},
        {"TAddressList",
         {"app/listwindow/AdrsList.cpp", "app/listwindow/AdrsListCmd.cpp", "app/listwindow/AdrsListMenuCmd.cpp",
          "app/listwindow/AdrsListMenus.cpp", "app/listwindow/AdrsListView.cpp"},
         {38}},
        {"TAddressSelect", {"app/books/AdrsSel.cpp"}, {40}},
        {"THeaderSelect", {"app/listtools/HdrSel.cpp"}, {42}},
        {"TGruopEdit", {"app/books/GrpEdt.cpp"}, {43}},
        {"TKeywordEdit", {"app/listtools/KeywdEdt.cpp"}, {43, 44}},
        {"TProtectMemoEdit", {"app/listtools/PrtctMemoEdt.cpp"}, {44}},
        {"TWordSearch", {"app/listtools/WordSch.cpp"}, {45}},
        {"TAddressSearch", {"app/listtools/AdrsSch.cpp", "app/listtools/AdrsSchConditions.cpp"}, {46, 47}},
        {"TDuplicateSearch", {"app/listtools/DupliSch.cpp"}, {49}},
        {"TDataInquiry",
         {"entry/DtInqiry.cpp", "entry/DtInqiryAids.cpp", "entry/DtInqiryControls.cpp", "entry/DtInqiryPages.cpp"},
         {52, 54, 55, 56, 57}},
        {"TWebSearch", {"entry/WebSch.cpp"}, {53}},
        {"TQRCodeMap", {"entry/QRMap.cpp"}, {53}},
        {"TAddExtURL", {"entry/AddURL.cpp"}, {57}},
        {"TInputList", {"entry/InputLst.cpp"}, {58}},
        {"TCopyItemSet", {"entry/CpItmSet.cpp"}, {60}},
        {"TExpertMain", {"maplinks/ExpMain.cpp", "maplinks/RouteMain.cpp"}, {61}},
        {"TNorikaeMain", {"maplinks/NoriMain.cpp", "maplinks/NoriSel.cpp"}, {61}},
        {"TAddressCopy", {"app/listtools/AdrsCopy.cpp"}, {63}},
        {"TBatchChange", {"entry/BatchChg.cpp"}, {65}},
        {"TFileImport",
         {"dataexchange/FImport.cpp", "dataexchange/FImportRun.cpp", "dataexchange/SetOrdVw.cpp", "dataexchange/ConstIn.cpp"},
         {66}},
        {"TFileExport", {"dataexchange/FExport.cpp", "dataexchange/FExportCipher.cpp"}, {70}},
        {"TFileExportPassword", {"dataexchange/FExpPw.cpp"}, {72}},
        {"the print editors",
         {"editors/EditorWindow.cpp", "editors/EditorWindowBars.cpp", "editors/LayoutForm.cpp", "editors/LabelForm.cpp",
          "editors/DesignForm.cpp"},
         {74, 87, 95, 103}},
        {"TPrintMenuDialog", {"printdialogs/PrtMenu.cpp"}, {75}},
        {"TNewLayoutDialog", {"printdialogs/core/LytFmt.cpp"}, {76, 82}},
        {"TCustomLayoutFormatDialog", {"printdialogs/core/CstmLyt.cpp"}, {77, 83}},
        {"TPrintDataFileDialog", {"printdialogs/PrtFileDlg.cpp", "printdialogs/PrtOpen.cpp", "printdialogs/PrtSave.cpp"},
         {78, 84, 91, 99, 106}},
        {"TLayoutPrintDialog", {"printdialogs/LytPrt.cpp"}, {79, 85, 92, 100}},
        {"TNewLabelDialog", {"printdialogs/core/LblFmt.cpp"}, {89, 97}},
        {"TCustomLabelDialog", {"printdialogs/core/CstmLbl.cpp"}, {90, 98}},
        {"TNewDesignDialog", {"printdialogs/NewDesignDialog.cpp"}, {105}},
        {"TDesignPrintDialog", {"printdialogs/DsnPrt.cpp"}, {107}},
        {"TLayoutFontDialog", {"printdialogs/LytFont.cpp"}, {111}},
        {"TLayoutDetailDialog", {"printdialogs/LytDtl.cpp"}, {112, 113}},
        {"TDataFormDialog", {"printdialogs/core/DataFrm.cpp"}, {114}},
        {"TAdditionInfoDialog", {"printdialogs/core/AddInfo.cpp"}, {116}},
        {"TSenderForm", {"printdialogs/Sender.cpp", "printdialogs/SenderData.cpp", "printdialogs/SenderPages.cpp"}, {117}},
        {"TSenderSettingDialog", {"printdialogs/SenderSettingDialog.cpp"}, {120}},
        {"TBackImageDialog", {"printdialogs/BackImageDialog.cpp"}, {121}},
        {"TIllustSettingDialog", {"printdialogs/IlstSet.cpp"}, {123, 124}},
        {"TWordSettingDialog", {"printdialogs/WordSet.cpp", "printdialogs/WordEdit.cpp"}, {126, 127}},
        {"TFigureSettingDialog", {"printdialogs/FgrSet.cpp"}, {128}},
        {"TQRCodeSettingDialog", {"printdialogs/QRCode.cpp"}, {129, 130}},
        {"TListPrint", {"printdialogs/ListPrtForm.cpp"}, {134, 136, 137, 138}},
        {"TListPrintPreview", {"printdialogs/LPPrevw.cpp"}, {139}},
        {"TBackupData", {"dataexchange/BkupDat.cpp"}, {140}},
        {"TRestoreData", {"dataexchange/RestDat.cpp"}, {141}},
        {"TOptimizeData, TRepairIndex", {"dataexchange/OptDat.cpp"}, {142, 143}},
        {"TConvertKykbn", {"dataexchange/CnvKykbn.cpp"}, {142}},
        {"TConvertAdrsPos", {"dataexchange/CnvAdPos.cpp"}, {143}},
        {"TInfoDialog", {"app/news/Info.cpp", "app/news/InfoRegistration.cpp"}, {147}},
    };
    return windows;
}

// Literals of the units above that look like a box's text and are none, or belong to other pages.
struct NotItsBox {
    const char* unit;
    const char* begins;  // the literal's beginning, as written in the source
    const char* why;
};
const NotItsBox kNotItsBoxes[] = {
    {"app/news/Info.cpp", "Tovana2017 Ver.21.5 Omnar をお買い上げ", "the news window's own text, not a box"},
    {"dataexchange/BkupDat.cpp", "）が作成できませんでした", "the safety copy of the windows that change a book, on their pages"},
    {"dataexchange/BkupDat.cpp", "を中止します", "the safety copy of the windows that change a book, on their pages"},
};

std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// A string literal of a source as written (escapes kept) and where it starts.
struct Literal {
    std::size_t at;
    std::string text;
};

// The string literals of a C++ source, adjacent ones joined, and the spans of the argument lists of
// the message box calls. Comments and character literals are skipped.
struct SourceScan {
    std::vector<Literal> literals;
    std::vector<std::pair<std::size_t, std::size_t>> boxCalls;
};

SourceScan Scan(const std::string& src) {
    SourceScan scan;
    struct Token {
        std::size_t at;
        bool literal;
        std::string text;
    };
    std::vector<Token> tokens;
    for (std::size_t i = 0; i < src.size();) {
        if (src.compare(i, 2, "//") == 0) {
            i = src.find('\n', i);
            if (i == std::string::npos) break;
            continue;
        }
        if (src.compare(i, 2, "/*") == 0) {
            i = src.find("*/", i);
            if (i == std::string::npos) break;
            i += 2;
            continue;
        }
        if (src[i] == '"' || src[i] == '\'') {
            const char quote = src[i];
            std::size_t j = i + 1;
            std::string text;
            while (j < src.size() && src[j] != quote) {
                if (src[j] == '\\' && j + 1 < src.size()) text += src.substr(j++, 1);
                text += src[j++];
            }
            if (quote == '"') tokens.push_back({i, true, text});
            i = j + 1;
            continue;
        }
        if (!isspace(static_cast<unsigned char>(src[i]))) tokens.push_back({i, false, std::string(1, src[i])});
        ++i;
    }
    for (std::size_t t = 0; t < tokens.size(); ++t) {
        if (!tokens[t].literal) continue;
        Literal l{tokens[t].at, tokens[t].text};
        while (t + 1 < tokens.size() && tokens[t + 1].literal) l.text += tokens[++t].text;
        scan.literals.push_back(l);
    }
    for (const char* call : {"ShowMsgBoxPos(", "ShowMessageBox("}) {
        for (std::size_t at = src.find(call); at != std::string::npos; at = src.find(call, at + 1)) {
            if (at > 0 && (isalnum(static_cast<unsigned char>(src[at - 1])) || src[at - 1] == '_')) continue;
            const std::size_t open = at + std::string(call).size() - 1;
            int depth = 0;
            for (const Token& tok : tokens) {
                if (tok.at < open || tok.literal) continue;
                if (tok.text == "(") ++depth;
                if (tok.text == ")" && --depth == 0) {
                    scan.boxCalls.push_back({open, tok.at});
                    break;
                }
            }
        }
    }
    return scan;
}

bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

bool HasNonAscii(const std::string& s) {
    return std::any_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// The texts of the boxes a source can show.
std::vector<std::string> BoxTexts(const std::string& src) {
    const SourceScan scan = Scan(src);
    std::vector<std::string> texts;
    for (const Literal& l : scan.literals) {
        if (!HasNonAscii(l.text)) continue;
        const bool inCall = std::any_of(scan.boxCalls.begin(), scan.boxCalls.end(),
                                        [&](const auto& span) { return span.first < l.at && l.at < span.second; });
        if (inCall || EndsWith(l.text, "  ") || l.text.find("\\r\\n") != std::string::npos) texts.push_back(l.text);
    }
    return texts;
}

// Text without blanks (ASCII and full-width): the manual breaks and spaces lines as it likes.
std::string Squeezed(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r') continue;
        if (s.compare(i, 3, "\xE3\x80\x80") == 0) {  // U+3000
            i += 2;
            continue;
        }
        out += s[i];
    }
    return out;
}

// The fixed lines of a literal as the box shows them: escapes resolved, split at line breaks,
// blanks and the quotes around a variable part dropped.
std::vector<std::string> FixedLines(const std::string& literal) {
    std::vector<std::string> lines(1);
    for (std::size_t i = 0; i < literal.size(); ++i) {
        if (literal[i] != '\\' || i + 1 == literal.size()) {
            lines.back() += literal[i];
            continue;
        }
        const char e = literal[++i];
        if (e == 'n') lines.emplace_back();
        else if (e == 't' || e == 'r') lines.back() += ' ';
        else lines.back() += e;
    }
    std::vector<std::string> fixed;
    for (std::string& line : lines) {
        std::string s = Squeezed(line);
        while (!s.empty() && (s.front() == '\'' || s.front() == '"')) s.erase(0, 1);
        while (!s.empty() && (s.back() == '\'' || s.back() == '"')) s.pop_back();
        if (!s.empty()) fixed.push_back(s);
    }
    return fixed;
}

TEST(ManualMessages, FindBoxesInTheSourcesAsTheProgramWritesThem) {
    const std::string src =
        "// \"見出し  \" in a comment\n"
        "ShowMsgBoxPos(this, Sjis(\"印刷しました\"), kProductTitle, MB_OK);\n"
        "label->setText(U(\"名称\"));\n"
        "const char* k = \"件数確認エラー  \\r\\nRC = \";\n"
        "Say(this, \"アドレス帳 '\" \"' を削除します  \", MB_OK);\n"
        "char c = '\"'; auto url = \"http://例\";\n";
    EXPECT_EQ(BoxTexts(src), (std::vector<std::string>{"印刷しました", "件数確認エラー  \\r\\nRC = ", "アドレス帳 '' を削除します  "}));
    EXPECT_EQ(FixedLines("件数確認エラー  \\r\\nRC = "), (std::vector<std::string>{"件数確認エラー", "RC="}));
    EXPECT_EQ(FixedLines("' は存在します  \\r\\n開きますか？  "), (std::vector<std::string>{"は存在します", "開きますか？"}));
}

TEST(ManualMessages, AreOnThePagesOfTheWindowsThatShowThem) {
    const char* root = std::getenv("QV_SOURCE_DIR");
    ASSERT_NE(root, nullptr) << "run through ctest, which names the source folder";
    const fs::path text = fs::path(root) / "tools/manual/text";
    std::map<int, std::string> pages;
    auto page = [&](int context) -> const std::string& {
        auto it = pages.find(context);
        if (it != pages.end()) return it->second;
        const fs::path file = context == kFirstStart ? text / "first-start.md" : ManualTextFile(text, context);
        return pages[context] = fs::exists(file) ? Squeezed(ReadManualText(file).AllText()) : std::string();
    };
    for (const WindowUnits& w : Windows()) {
        for (const char* unit : w.units) {
            const fs::path file = fs::path(root) / unit;
            ASSERT_TRUE(fs::exists(file)) << unit << " (" << w.window << ") is no longer in the sources";
            for (const std::string& box : BoxTexts(ReadFile(file))) {
                const bool excused = std::any_of(std::begin(kNotItsBoxes), std::end(kNotItsBoxes), [&](const NotItsBox& n) {
                    return std::string(unit) == n.unit && box.rfind(n.begins, 0) == 0;
                });
                if (excused) continue;
                for (const std::string& line : FixedLines(box)) {
                    const bool named = std::any_of(w.pages.begin(), w.pages.end(),
                                                   [&](int c) { return page(c).find(line) != std::string::npos; });
                    EXPECT_TRUE(named) << w.window << " (" << unit << ") shows \"" << box << "\": \"" << line
                                       << "\" is on none of its pages";
                }
            }
        }
    }
}

}  // namespace
}  // namespace qv::manual
