// Every message box a window's own units can show is on that window's page of the manual, its whole
// text the heading of an entry of the page's メッセージ: the program's texts are literals, read here
// from the sources. Every unit of the program that shows a box is in the table below, so that a
// unit added without its page fails.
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
        {"start-up",
         {"app/startup/Main.cpp", "app/startup/StartupServices.cpp", "app/settings/Settings.cpp", "platform/AdminToolLock.cpp"},
         {1, kFirstStart}},
        // An output the last run left unfinished, put back at the start.
        {"the outputs", {"app/shared/DestinationWork.cpp"}, {70}},
        // Any window's operation that runs out of memory or fails unexpectedly.
        {"every window", {"platform/QvApplication.cpp"}, {kFirstStart}},
        {"the help", {"app/help/PdfHelp.cpp", "app/help/PdfManual.cpp"}, {kFirstStart}},
        {"TEnvironment",
         {"app/settingsdialog/Env.cpp", "app/settingsdialog/EnvModel.cpp", "app/settingsdialog/EnvPages.cpp",
          "app/settingsdialog/EnvRegistration.cpp"},
         {2, 10}},
        {"the update check", {"app/update/UpdDlg.cpp"}, {9}},
        {"THDDInstall", {"app/install/HDDInst.cpp"}, {3}},
        {"TChangeDisc", {"app/install/ChgDisc.cpp"}, {3}},
        // The directory's disc or installation, looked for by the searches and the backup.
        {"the directory data", {"app/install/DirData.cpp"}, {kFirstStart, 3}},
        {"TSwitchAdminMode", {"app/help/SwtichAdmin.cpp"}, {12}},
        {"TNameAdrsSearch",
         {"search/DirSchForm.cpp", "search/DirSchFormOutput.cpp", "search/DirSchFormPages.cpp", "search/NmAdSch.cpp",
          "search/NmAdSchModel.cpp", "search/SchOutput.cpp", "dictionaries/NoAddressDictionary.cpp", "dictionaries/Zelmot17.cpp"},
         {17}},
        {"TCategoryList", {"search/CtgryLst.cpp", "search/SearchNames.cpp"}, {21, 22, 23}},
        {"TTargetException", {"search/TgtExcpt.cpp"}, {22, 23}},
        {"TExportItemSelect", {"search/EItmSel.cpp", "entry/ItemSelDlg.cpp"}, {26, 32}},
        // DirSchFormOutput.cpp is the output of all hits, whose button the category search hides.
        {"TCategorySearch",
         {"search/DirSchForm.cpp", "search/DirSchFormPages.cpp", "search/CtgrySch.cpp", "search/CtgrySchModel.cpp",
          "search/SchOutput.cpp"},
         {27}},
        {"TDicSearch", {"dictionaries/DicSch.cpp", "dictionaries/DicSchLookup.cpp", "dictionaries/NoAddressDictionary.cpp"}, {34, 36, 37}},
        {"TAddressList",
         {"app/listwindow/AdrsList.cpp", "app/listwindow/AdrsListCmd.cpp", "app/listwindow/AdrsListMenuCmd.cpp",
          "app/listwindow/AdrsListMenus.cpp", "app/listwindow/AdrsListView.cpp", "app/books/AdrsFolders.cpp",
          "app/books/DBInfo.cpp", "app/books/RecordAccess.cpp"},
         {38}},
        {"TAddressSelect", {"app/books/AdrsSel.cpp"}, {40}},
        {"THeaderSelect", {"app/listtools/HdrSel.cpp"}, {42}},
        {"TGruopEdit", {"app/books/GrpEdt.cpp"}, {43}},
        {"TKeywordEdit", {"app/listtools/KeywdEdt.cpp"}, {43, 44}},
        {"TProtectMemoEdit", {"app/listtools/PrtctMemoEdt.cpp"}, {44}},
        {"TWordSearch", {"app/listtools/WordSch.cpp", "app/books/WordSearchTexts.cpp"}, {45}},
        {"TAddressSearch", {"app/listtools/AdrsSch.cpp", "app/listtools/AdrsSchConditions.cpp", "app/books/NarrowDown.cpp"}, {46, 47}},
        {"TDuplicateSearch", {"app/listtools/DupliSch.cpp"}, {49}},
        {"TDataInquiry",
         {"entry/DtInqiry.cpp", "entry/DtInqiryAids.cpp", "entry/DtInqiryControls.cpp", "entry/DtInqiryPages.cpp",
          "entry/EntryEditorModel.cpp", "entry/EntryLinks.cpp", "entry/saving/EntrySaving.cpp"},
         {52, 54, 55, 56, 57}},
        {"TWebSearch", {"entry/WebSch.cpp"}, {53}},
        {"TQRCodeMap", {"entry/QRMap.cpp"}, {53}},
        {"TAddExtURL", {"entry/AddURL.cpp"}, {57}},
        {"TInputList", {"entry/InputLst.cpp"}, {58}},
        {"TCopyItemSet", {"entry/CpItmSet.cpp"}, {60}},
        // The map programs the entry editor and the list open.
        {"the maps",
         {"maplinks/MapDispatch.cpp", "maplinks/AtlsMate.cpp", "maplinks/LinkLibrary.cpp", "maplinks/MapFanNet.cpp",
          "maplinks/Mapple.cpp", "maplinks/ProAtlsW.cpp", "maplinks/MapViewSub.cpp"},
         {60}},
        {"TExpertMain", {"maplinks/ExpMain.cpp", "maplinks/RouteMain.cpp", "maplinks/ExpStation.cpp"}, {61}},
        {"TNorikaeMain", {"maplinks/NoriMain.cpp", "maplinks/NoriSel.cpp"}, {61}},
        {"TAddressCopy", {"app/listtools/AdrsCopy.cpp"}, {63}},
        {"TBatchChange", {"entry/BatchChg.cpp"}, {65}},
        {"TFileImport",
         {"dataexchange/FImport.cpp", "dataexchange/FImportRun.cpp", "dataexchange/SetOrdVw.cpp", "dataexchange/ConstIn.cpp",
          "dataexchange/textmodel/ImportSource.cpp"},
         {66}},
        {"TFileExport", {"dataexchange/FExport.cpp", "dataexchange/FExportCipher.cpp"}, {70}},
        {"TFileExportPassword", {"dataexchange/FExpPw.cpp"}, {72}},
        {"the print editors",
         {"editors/EditorWindow.cpp", "editors/EditorWindowBars.cpp", "editors/LayoutForm.cpp", "editors/LabelForm.cpp",
          "editors/DesignForm.cpp", "editors/ImageToolBridge.cpp", "editors/PaperChange.cpp", "editors/document/EditorSettings.cpp",
          "editors/document/PaperLoad.cpp", "editors/document/PrintDataFile.cpp", "editors/document/PrintDocument.cpp",
          "printmodel/BarRect.cpp", "printmodel/ImageUtils.cpp", "printmodel/PictureData.cpp", "platform/stream/Dib.cpp"},
         {74, 87, 95, 103}},
        {"TPrintMenuDialog", {"printdialogs/PrtMenu.cpp"}, {75}},
        {"TNewLayoutDialog", {"printdialogs/core/LytFmt.cpp"}, {76, 82}},
        {"TCustomLayoutFormatDialog", {"printdialogs/core/CstmLyt.cpp"}, {77, 83}},
        // The paper lists of the new-paper dialogs and their custom papers.
        {"the paper lists", {"printdialogs/core/PaperPanel.cpp"}, {76, 77, 82, 83, 89, 90, 97, 98}},
        {"TPrintDataFileDialog",
         {"printdialogs/PrtFileDlg.cpp", "printdialogs/PrtOpen.cpp", "printdialogs/PrtSave.cpp", "printdialogs/core/PrtData.cpp"},
         {78, 84, 91, 99, 106}},
        {"TLayoutPrintDialog", {"printdialogs/LytPrt.cpp", "printdialogs/core/LytPrtRules.cpp"}, {79, 85, 92, 100}},
        // The printer's own failures, in every window that prints.
        {"the printer",
         {"editors/LayoutPrintJob.cpp", "platform/printer/PdfPrinter.cpp", "platform/printer/PrintSetupForm.cpp",
          "platform/printer/QtPrinters.cpp", "printmodel/PrtInfo.cpp"},
         {79, 85, 92, 100, 107, 134}},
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
        {"TListPrint", {"printdialogs/ListPrtForm.cpp", "printdialogs/core/ListPrt.cpp", "printdialogs/core/ListPrtSettings.cpp"},
         {134, 136, 137, 138}},
        {"TListPrintPreview", {"printdialogs/LPPrevw.cpp"}, {139}},
        {"TBackupData", {"dataexchange/BkupDat.cpp"}, {140}},
        {"TRestoreData", {"dataexchange/RestDat.cpp"}, {141}},
        {"TOptimizeData, TRepairIndex", {"dataexchange/OptDat.cpp"}, {142, 143}},
        {"TConvertKykbn", {"dataexchange/CnvKykbn.cpp"}, {142}},
        {"TConvertAdrsPos", {"dataexchange/CnvAdPos.cpp"}, {143}},
        // The library loader's failures, in the windows whose libraries it loads.
        {"the libraries", {"app/shared/TelHyphen.cpp"}, {143, 17}},
        {"TInfoDialog", {"app/news/Info.cpp", "app/news/InfoRegistration.cpp"}, {147}},
        // The boxes several windows share; those of one window's kind are placed below.
        {"the shared boxes", {"app/shared/AppSubMsgBox.cpp"}, {2, 17, 27, 46, 52, 66, 70, 77, 117, 134}},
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
    {"app/help/VerInfo.cpp", "利用可能なメモリ:", "a line of the version window, not a box"},
    {"maplinks/MapViewSub.cpp", "\\r\\n右下 北緯", "the corners printed under a map, not a box"},
    {"printmodel/ImageUtils.cpp", "ファイルを開けません", "a picture load's error, which its callers keep to themselves"},
    {"dataexchange/MExport.cpp", "", "the mark file window, whose command the list window hides"},
    {"entry/DestFile.cpp", "", "the mark file window's destination"},
};

// Boxes checked on each of the pages named here instead of on one of their window's: those of a
// window spread over several pages that concern one of them, and those that every page of such a
// window can show. A box that two places name is checked on the pages of both.
struct BoxPlace {
    const char* unit;
    const char* begins;  // the literal's beginning, as written in the source; "" every literal
    std::vector<int> pages;
};
const std::vector<BoxPlace>& BoxPlaces() {
    static const std::vector<BoxPlace> places = {
        {"app/settingsdialog/Env.cpp", "使用可能なCD-ROM", {2}},
        {"app/settingsdialog/Env.cpp", "指定したフォルダー", {2}},
        {"app/settingsdialog/Env.cpp", "フォルダーが作成", {2}},
        {"app/settingsdialog/Env.cpp", "マイナンバー", {10}},
        {"app/settingsdialog/EnvModel.cpp", "", {2}},
        // 設定 saves every page's settings, on whichever page it is pressed.
        {"app/shared/AppSubMsgBox.cpp", "保存できませんでした", {2, 5, 6, 7, 8, 9, 10}},
        {"app/shared/AppSubMsgBox.cpp", " には他の出力が書き込み中です", {17, 27, 70}},
        {"app/update/UpdDlg.cpp", "インターネットに接続できない環境です", {9, 147}},
        {"app/update/UpdDlg.cpp", "\\r\\n\\r\\n次の内容を確認", {9, 147}},
        // The printer's failures, on the page of each window that prints through it.
        {"platform/printer/QtPrinters.cpp", "", {60, 79, 107, 134}},
        {"platform/printer/PdfPrinter.cpp", "", {60, 79, 107, 134}},
    };
    return places;
}

// The folders of the program's sources: everything but the tools, tests, benchmarks and fuzz
// targets, and the build trees.
bool IsProgramFolder(const fs::path& relative) {
    const std::string top = relative.begin()->string();
    for (const char* other : {"tools", "tests", "bench", "fuzz", "cmake", "scripts"})
        if (top == other) return false;
    return top.rfind("build", 0) != 0 && top[0] != '.';
}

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
        // A place holder of QString::arg ("%1") is a variable part.
        if (literal[i] == '%' && i + 1 < literal.size() && isdigit(static_cast<unsigned char>(literal[i + 1]))) {
            lines.emplace_back();
            ++i;
            continue;
        }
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
    EXPECT_EQ(FixedLines("用紙「%1」がないため、\\r\\n"), (std::vector<std::string>{"用紙「", "」がないため、"}));
}

fs::path SourceRoot() {
    const char* root = std::getenv("QV_SOURCE_DIR");
    return root ? fs::path(root) : fs::path();
}

// The pages as the test reads them: all their text, and the headings of their メッセージ, blanks
// squeezed out.
struct PageMessages {
    std::string text;
    std::vector<std::string> headings;
};
const PageMessages& Page(int context) {
    static std::map<int, PageMessages> pages;
    if (auto it = pages.find(context); it != pages.end()) return it->second;
    const fs::path folder = SourceRoot() / "tools/manual/text";
    const fs::path file = context == kFirstStart ? folder / "first-start.md" : ManualTextFile(folder, context);
    PageMessages& p = pages[context];
    if (!fs::exists(file)) return p;
    const ManualText text = ReadManualText(file);
    p.text = Squeezed(text.AllText());
    for (const ManualEntry& e : text.Section("メッセージ").entries) p.headings.push_back(Squeezed(e.name));
    return p;
}

// A box is listed on a page when one heading of its メッセージ holds every fixed line of the
// literal, in order: the heading quotes the box, not its first line alone.
bool Lists(const PageMessages& page, const std::vector<std::string>& lines) {
    return std::any_of(page.headings.begin(), page.headings.end(), [&](const std::string& heading) {
        std::size_t at = 0;
        for (const std::string& line : lines) {
            at = heading.find(line, at);
            if (at == std::string::npos) return false;
            at += line.size();
        }
        return true;
    });
}

std::string PageName(int context) { return context == kFirstStart ? "first-start.md" : std::to_string(context); }

TEST(ManualMessages, FindAHeadingThatQuotesTheWholeBox) {
    PageMessages page;
    page.headings = {Squeezed(std::string("件数確認エラー RC = ○")), Squeezed(std::string("アドレス帳 '○' を削除します"))};
    const struct {
        const char* literal;
        bool listed;
    } cases[] = {
        {"件数確認エラー  \\r\\nRC = ", true},
        {"' を削除します  ", true},
        {"件数確認エラー  \\r\\n終わってからもう一度  ", false},  // the first line alone
        {"RC = \\r\\n件数確認エラー  ", false},                  // the lines of two boxes
    };
    for (const auto& c : cases) EXPECT_EQ(Lists(page, FixedLines(c.literal)), c.listed) << c.literal;
}

TEST(ManualMessages, AreOnThePagesOfTheWindowsThatShowThem) {
    ASSERT_FALSE(SourceRoot().empty()) << "run through ctest, which names the source folder";
    const fs::path root = SourceRoot();
    for (const WindowUnits& w : Windows()) {
        for (const char* unit : w.units) {
            const fs::path file = root / unit;
            ASSERT_TRUE(fs::exists(file)) << unit << " (" << w.window << ") is no longer in the sources";
            for (const std::string& box : BoxTexts(ReadFile(file))) {
                const bool excused = std::any_of(std::begin(kNotItsBoxes), std::end(kNotItsBoxes), [&](const NotItsBox& n) {
                    return std::string(unit) == n.unit && box.rfind(n.begins, 0) == 0;
                });
                const std::vector<std::string> lines = FixedLines(box);
                if (excused || lines.empty()) continue;
                bool placed = false;
                for (const BoxPlace& p : BoxPlaces()) {
                    if (std::string(unit) != p.unit || box.rfind(p.begins, 0) != 0) continue;
                    placed = true;
                    for (int c : p.pages)
                        EXPECT_TRUE(Lists(Page(c), lines)) << w.window << " (" << unit << ") shows \"" << box
                                                           << "\": no heading of the メッセージ of " << PageName(c) << " quotes it";
                }
                if (placed) continue;
                const bool listed = std::any_of(w.pages.begin(), w.pages.end(), [&](int c) { return Lists(Page(c), lines); });
                std::string pages;
                for (int c : w.pages) pages += " " + PageName(c);
                EXPECT_TRUE(listed) << w.window << " (" << unit << ") shows \"" << box
                                    << "\": no heading of the メッセージ of its pages (" << pages << " ) quotes it";
            }
        }
    }
}

// A unit of the program that shows a box (a new window, or a helper a window calls) is in the
// table, with the pages of the windows that show its boxes.
TEST(ManualMessages, EveryUnitThatShowsABoxHasItsPages) {
    ASSERT_FALSE(SourceRoot().empty()) << "run through ctest, which names the source folder";
    const fs::path root = SourceRoot();
    std::set<std::string> listed;
    for (const WindowUnits& w : Windows()) listed.insert(w.units.begin(), w.units.end());
    int units = 0;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const fs::path relative = fs::relative(it->path(), root);
        if (it->is_directory() && it.depth() == 0 && !IsProgramFolder(relative)) {
            it.disable_recursion_pending();
            continue;
        }
        if (!it->is_regular_file() || it->path().extension() != ".cpp") continue;
        const std::string unit = relative.generic_string();
        const std::vector<std::string> boxes = BoxTexts(ReadFile(it->path()));
        const bool shows = std::any_of(boxes.begin(), boxes.end(), [&](const std::string& box) {
            return std::none_of(std::begin(kNotItsBoxes), std::end(kNotItsBoxes), [&](const NotItsBox& n) {
                return unit == n.unit && box.rfind(n.begins, 0) == 0;
            });
        });
        if (!shows) continue;
        ++units;
        EXPECT_TRUE(listed.count(unit)) << unit << " shows \"" << boxes.front()
                                        << "\" and is in no window's row: give it the pages of the windows that show it";
    }
    EXPECT_GT(units, 50) << "the walk found too few units that show boxes: are the sources under " << root << "?";
}

// The headings quote a box as the user sees it: a variable part as ○ or （…）, never the value a
// trial run happened to show.
TEST(ManualMessages, HeadingsShowNoValueOfATrialRun) {
    ASSERT_FALSE(SourceRoot().empty()) << "run through ctest, which names the source folder";
    const fs::path folder = SourceRoot() / "tools/manual/text";
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() != ".md") continue;
        const ManualText text = ReadManualText(entry.path());
        for (const ManualEntry& e : text.Section("メッセージ").entries)
            for (const char* value : {"U+0000", "1文字目"})
                EXPECT_EQ(e.name.find(value), std::string::npos) << entry.path().filename() << ": \"" << e.name << "\"";
    }
}

// The texts a line quotes as a box's: 「…」 followed by と出, と表示され or のメッセージ, unless a
// bar shows it (ステータスバーに「絞り込み中」と表示されます).
std::vector<std::string> QuotedBoxes(const std::string& line) {
    const std::string open = "「", close = "」";
    std::vector<std::string> texts;
    for (std::size_t at = line.find(open); at != std::string::npos; at = line.find(open, at + open.size())) {
        const std::size_t end = line.find(close, at);
        if (end == std::string::npos) break;
        const std::string after = line.substr(end + close.size());
        static const char* const kSays[] = {"と出", "と表示され", "のメッセージ"};
        const bool box =
            std::any_of(std::begin(kSays), std::end(kSays), [&](const char* w) { return after.rfind(w, 0) == 0; });
        if (box && !EndsWith(line.substr(0, at), "バーに")) texts.push_back(line.substr(at + open.size(), end - at - open.size()));
    }
    return texts;
}

TEST(ManualMessages, FindTheBoxesAStepQuotes) {
    EXPECT_EQ(QuotedBoxes("4. 「最適化が完了しました」と出たら OK を押します。「オプション」→「閉じる」を選びます。"),
              (std::vector<std::string>{"最適化が完了しました"}));
    EXPECT_EQ(QuotedBoxes("ステータスバーに「絞り込み中」と表示されます。「保存できませんでした」のメッセージで"),
              (std::vector<std::string>{"保存できませんでした"}));
}

// A step that tells what a box says (「…」と出たら, 「…」と表示されます) quotes a box some page
// lists; the status bar's and title bar's texts aside.
TEST(ManualMessages, StepsQuoteOnlyListedBoxes) {
    ASSERT_FALSE(SourceRoot().empty()) << "run through ctest, which names the source folder";
    const fs::path folder = SourceRoot() / "tools/manual/text";
    std::vector<int> contexts = {kFirstStart};
    for (const auto& [context, text] : ReadManualTexts(folder)) contexts.push_back(context);
    int quotes = 0;
    for (int context : contexts) {
        const fs::path file = context == kFirstStart ? folder / "first-start.md" : ManualTextFile(folder, context);
        const ManualText text = ReadManualText(file);
        for (const ManualEntry& step : text.Section("操作の手順").entries) {
            for (const std::string& line : step.lines) {
                for (const std::string& text : QuotedBoxes(line)) {
                    ++quotes;
                    const bool listed =
                        std::any_of(contexts.begin(), contexts.end(), [&](int c) { return Lists(Page(c), {Squeezed(text)}); });
                    EXPECT_TRUE(listed) << file.filename() << ", " << step.name << ": 「" << text
                                        << "」 is the heading of no page's message";
                }
            }
        }
    }
    EXPECT_GT(quotes, 5);
}

}  // namespace
}  // namespace qv::manual
