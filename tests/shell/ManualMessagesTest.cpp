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
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/testing/TempDir.h"
#include "tests/support/TestFolders.h"
#include "tools/manual/ManualSources.h"
#include "tests/shell/ManualPageReading.h"
#include "tools/manual/ManualText.h"

namespace qv::manual {
namespace {

namespace fs = std::filesystem;

constexpr int kFirstStart = -1;  // the chapter for the first start

// A window (or the start-up) and the units that show its boxes, and the pages F1 opens from it
// (those that may describe the boxes of what is no window): a box of its own units is on one of
// them; one a shared helper shows (ShowSaveFailed, the colour panel) on each, as it can come up on
// any. A unit that two windows share is listed with each.
struct WindowUnits {
    const char* window;
    std::vector<const char*> units;
    std::vector<int> pages;
    bool anyPage = false;  // the pages are places to describe what is no window: a box on one
    bool shared = false;   // the units are helpers of every window of the pages: each box on each
};

const std::vector<WindowUnits>& Windows() {
    static const std::vector<WindowUnits> windows = {
        // The start's boxes come before any window; the password dialog's are its page's.
        {"start-up",
         {"program/main.cpp", "app/startup/Main.cpp", "app/startup/StartupServices.cpp", "app/settings/Settings.cpp",
          "platform/AdminToolLock.cpp"},
         {1, kFirstStart}, true},
        // An output the last run left unfinished, put back at the start.
        {"the outputs", {"app/shared/DestinationWork.cpp"}, {70}, true},
        // Any window's operation that runs out of memory or fails unexpectedly.
        {"every window", {"platform/QvApplication.cpp"}, {kFirstStart}, true},
        {"the help", {"app/help/PdfHelp.cpp", "app/help/PdfManual.cpp"}, {kFirstStart}, true},
        {"TEnvironment",
         {"app/settingsdialog/Env.cpp", "app/settingsdialog/EnvModel.cpp", "app/settingsdialog/EnvPages.cpp",
          "app/settingsdialog/EnvRegistration.cpp"},
         {2, 10}, true},
        {"the update check", {"app/update/UpdDlg.cpp"}, {9}},
        {"THDDInstall", {"app/install/HDDInst.cpp"}, {3}},
        {"TChangeDisc", {"app/install/ChgDisc.cpp"}, {3}},
        // The directory's disc or installation, looked for by the searches and the backup.
        {"the directory data", {"app/install/DirData.cpp"}, {kFirstStart, 3}, true},
        {"TSwitchAdminMode", {"app/help/SwtichAdmin.cpp"}, {12}},
        {"TNameAdrsSearch",
         {"search/DirSchForm.cpp", "search/DirSchFormOutput.cpp", "search/DirSchFormPages.cpp", "search/NmAdSch.cpp",
          "search/NmAdSchModel.cpp", "search/SchOutput.cpp", "search/SearchWorker.cpp", "search/conditions/SearchCond.cpp",
          "dictionaries/NoAddressDictionary.cpp", "dictionaries/Zelmot17.cpp"},
         {17}},
        {"TCategoryList", {"search/CtgryLst.cpp", "search/SearchNames.cpp"}, {21, 22, 23}, true},
        {"TTargetException", {"search/TgtExcpt.cpp"}, {22, 23}, true},
        {"TExportItemSelect", {"search/EItmSel.cpp", "entry/ItemSelDlg.cpp"}, {26, 32}},
        // The output of all hits (DirSchFormOutput.cpp) has its button hidden in the category
        // search, whose 選択出力 it shares: its boxes are placed below.
        {"TCategorySearch",
         {"search/DirSchForm.cpp", "search/DirSchFormOutput.cpp", "search/DirSchFormPages.cpp", "search/CtgrySch.cpp",
          "search/CtgrySchModel.cpp", "search/SchOutput.cpp", "search/SearchWorker.cpp", "search/conditions/SearchCond.cpp"},
         {27}},
        {"TDicSearch",
         {"dictionaries/DicSch.cpp", "dictionaries/DicSchLookup.cpp", "dictionaries/NoAddressDictionary.cpp",
          "dictionaries/KykbnDicClass.cpp"},
         {34, 36, 37}},
        {"TAddressList",
         {"app/listwindow/AdrsList.cpp", "app/listwindow/AdrsListCmd.cpp", "app/listwindow/AdrsListMenuCmd.cpp",
          "app/listwindow/AdrsListMenus.cpp", "app/listwindow/AdrsListView.cpp", "app/books/AdrsFolders.cpp",
          "app/books/DBInfo.cpp", "app/books/RecordAccess.cpp"},
         {38}},
        {"TAddressSelect", {"app/books/AdrsSel.cpp"}, {40}},
        {"THeaderSelect", {"app/listtools/HdrSel.cpp"}, {42}},
        {"TGruopEdit", {"app/books/GrpEdt.cpp"}, {43}},
        {"TKeywordEdit", {"app/listtools/KeywdEdt.cpp"}, {43, 44}, true},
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
          "maplinks/Mapple.cpp", "maplinks/ProAtlsW.cpp", "maplinks/MapViewSub.cpp", "maplinks/MapFan.cpp", "maplinks/ProAtlas.cpp"},
         {60}},
        {"TExpertMain", {"maplinks/ExpMain.cpp", "maplinks/RouteMain.cpp", "maplinks/ExpStation.cpp", "maplinks/ExpSch.cpp"}, {61}},
        {"TNorikaeMain", {"maplinks/NoriMain.cpp", "maplinks/NoriSel.cpp"}, {61}},
        {"TAddressCopy", {"app/listtools/AdrsCopy.cpp"}, {63}},
        {"TBatchChange", {"entry/BatchChg.cpp"}, {65}},
        // The registration hands the import window its run (RunFileImport).
        {"TFileImport",
         {"dataexchange/FImport.cpp", "dataexchange/FImportRun.cpp", "dataexchange/SetOrdVw.cpp", "dataexchange/ConstIn.cpp",
          "dataexchange/textmodel/ImportSource.cpp", "dataexchange/DataExchangeForms.cpp", "program/DataExchangeRegistration.cpp"},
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
        {"the paper lists", {"printdialogs/core/PaperPanel.cpp"}, {76, 77, 82, 83, 89, 90, 97, 98}, true},
        {"TPrintDataFileDialog",
         {"printdialogs/PrtFileDlg.cpp", "printdialogs/PrtOpen.cpp", "printdialogs/PrtSave.cpp", "printdialogs/core/PrtData.cpp"},
         {78, 84, 91, 99, 106}},
        {"TLayoutPrintDialog", {"printdialogs/LytPrt.cpp", "printdialogs/core/LytPrtRules.cpp"}, {79, 85, 92, 100}},
        // The printer's own failures, in every window that prints (the list printing on each of its
        // pages).
        {"the printer",
         {"editors/LayoutPrintJob.cpp", "platform/printer/PdfPrinter.cpp", "platform/printer/PrintSetupForm.cpp",
          "platform/printer/QtPrinters.cpp", "printmodel/PrtInfo.cpp"},
         {79, 85, 92, 100, 107, 134, 136, 137, 138}, false, true},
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
        // 印刷 and 設定保存 stand on every tab of the list printing: a box is on each tab's page
        // unless it is placed below with the one tab whose controls show it. The window's class
        // is built in two units: both are its, or its members would be read as a helper's.
        {"TListPrint",
         {"printdialogs/ListPrtForm.cpp", "printdialogs/ListPrtPages.cpp", "printdialogs/ListPrtModel.cpp",
          "printdialogs/core/ListPrt.cpp", "printdialogs/core/ListPrtSettings.cpp"},
         {134, 136, 137, 138}, false, true},
        {"TListPrintPreview", {"printdialogs/LPPrevw.cpp"}, {139}},
        {"TBackupData", {"dataexchange/BkupDat.cpp"}, {140}},
        {"TRestoreData", {"dataexchange/RestDat.cpp"}, {141}},
        {"TOptimizeData, TRepairIndex", {"dataexchange/OptDat.cpp"}, {142, 143}},
        {"TConvertKykbn", {"dataexchange/CnvKykbn.cpp"}, {142}},
        {"TConvertAdrsPos", {"dataexchange/CnvAdPos.cpp"}, {143}},
        // The library loader's failures, in the windows whose libraries it loads.
        {"the libraries", {"app/shared/TelHyphen.cpp"}, {143, 17}, true},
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
    {"app/help/VerInfo.cpp", "利用可能なメモリ:", "a line of the version window, not a box"},
    {"maplinks/MapViewSub.cpp", "\\r\\n右下 北緯", "the corners printed under a map, not a box"},
    {"printmodel/ImageUtils.cpp", "ファイルを開けません", "a picture load's error, which its callers keep to themselves"},
    {"printmodel/PictureData.cpp", "画像が読み込めませんでした", "a picture's read error, which the print data's reader tells as its own"},
    {"dataexchange/MExport.cpp", "", "the mark file window, whose command the list window hides"},
};

// Boxes checked on each of the pages named here instead of on one of their window's: those of a
// window spread over several pages that concern one of them, those that every page of such a
// window can show, and those a window shows for another's sake. A box that two places name is
// checked on the pages of both.
struct BoxPlace {
    const char* unit;    // the unit that shows it (of its own or through a helper)
    const char* begins;  // the literal's beginning, as written in the source; "" every literal
    std::vector<int> pages;
    const char* via = "";  // the helper the unit calls to show it; "" any, or its own
};
const std::vector<BoxPlace>& BoxPlaces() {
    static const std::vector<BoxPlace> places = {
        {"app/settingsdialog/Env.cpp", "使用可能なCD-ROM", {2}},
        {"app/settingsdialog/Env.cpp", "指定したフォルダー", {2}},
        {"app/settingsdialog/Env.cpp", "フォルダーが作成", {2}},
        {"app/settingsdialog/Env.cpp", "マイナンバー", {10}},
        {"app/settingsdialog/EnvModel.cpp", "", {2}},
        // 設定 saves every page's settings, on whichever page it is pressed.
        {"app/settingsdialog/Env.cpp", "保存できませんでした", {2, 5, 6, 7, 8, 9, 10}},
        // The check for updates of the update page.
        {"app/settingsdialog/Env.cpp", "", {9}, "CheckForUpdate"},
        // At the start: an output the last run left unfinished, told on the output's page; the
        // address books the data folder holds, on the list window's.
        {"app/startup/Main.cpp", "", {70}, "TellRunsLeft"},
        {"app/startup/StartupServices.cpp", "", {38}, "AdrsScanMessage"},
        // The output of all hits, which the name search alone shows; the search results are
        // written over or added to, never written over only.
        {"search/DirSchFormOutput.cpp", "検索条件に該当するデータを", {17}},
        {"search/DirSchFormOutput.cpp", "ファイル出力エラー", {17}},
        {"search/DirSchFormOutput.cpp", "既にあるファイルを指定しました  \\r\\n上書きしてもよろしいですか", {}},
        // The paper dialogs keep their custom papers whichever kind of paper they show.
        {"printdialogs/core/LytFmt.cpp", "保存できませんでした", {76, 82}},
        {"printdialogs/core/LblFmt.cpp", "保存できませんでした", {89, 97}},
        {"app/update/UpdDlg.cpp", "インターネットに接続できない環境です", {9, 147}},
        {"app/update/UpdDlg.cpp", "\\r\\n\\r\\n次の内容を確認", {9, 147}},
        // The printer's failures, on the page of each window that prints through it.
        {"platform/printer/QtPrinters.cpp", "", {60, 79, 85, 92, 100, 107, 134, 136, 137, 138}},
        {"platform/printer/PdfPrinter.cpp", "", {60, 79, 85, 92, 100, 107, 134, 136, 137, 138}},
        // Boxes of one page of a window of several: the directory's telephone search, the advanced
        // conditions' patterns, the entry's route button on its main page, the customer barcode of
        // postcards and labels, the design's paper.
        {"dictionaries/DicSch.cpp", "", {34}, "SearchDirectoryTel"},
        {"dictionaries/KykbnDicClass.cpp", "", {34}, "LoadHyphenDll"},
        {"app/listtools/AdrsSchConditions.cpp", "", {47}},
        {"entry/DtInqiry.cpp", "", {52}, "RouteNotInstalledMessage"},
        {"printmodel/BarRect.cpp", "", {74, 87}},
        // The list printing's templates, which only its tab 印刷内容 shows, and the paper the
        // printer reports, which is read when the window opens on 印刷内容 and when 範囲・プリンター
        // sets a printer up.
        {"printdialogs/core/ListPrt.cpp", "", {134}},
        {"printdialogs/ListPrtForm.cpp", "用紙名が", {134}},
        {"printdialogs/ListPrtForm.cpp", "用紙サイズが", {134}},
        {"printdialogs/ListPrtForm.cpp", "用紙の種類数が", {138}},
        // The editors' printing, after their wizards, not the list's; the printer set-up the
        // design's 印刷設定 asks for.
        {"editors/LayoutPrintJob.cpp", "印刷するデータ", {74, 87, 95, 103}},
        {"editors/LayoutPrintJob.cpp", "プリンター", {74, 87, 95, 103}},
        {"editors/LayoutPrintJob.cpp", "プリンタが", {103}},
        {"editors/DesignForm.cpp", "", {103}, "ShowPaperFileMissing"},
    };
    return places;
}

using Literal = SourceLiteral;

// The string literals of a C++ source, adjacent ones joined, and the spans of the argument lists of
// the message box calls.
struct SourceScan {
    std::vector<Literal> literals;
    std::vector<std::pair<std::size_t, std::size_t>> boxCalls;
};

SourceScan Scan(const std::string& src) {
    auto [code, literals] = ReadCode(src);
    SourceScan scan{std::move(literals), {}};
    for (const std::string call : {"ShowMsgBoxPos(", "ShowMessageBox("}) {
        for (std::size_t at = code.find(call); at != std::string::npos; at = code.find(call, at + 1)) {
            if (at > 0 && (isalnum(static_cast<unsigned char>(code[at - 1])) || code[at - 1] == '_')) continue;
            const std::size_t open = at + call.size() - 1, close = Closing(code, open);
            if (close != std::string::npos) scan.boxCalls.push_back({open, close});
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

// Text without blanks: the manual breaks and spaces lines as it likes.
std::string Squeezed(const std::string& s) { return WithoutBlanks(s); }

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

fs::path SourceRoot() { return test_folders::Source(); }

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
    const ManualText text = FilledText(file);
    p.text = Squeezed(text.AllText());
    for (const ManualEntry& e : text.Section("メッセージ").entries) p.headings.push_back(Squeezed(e.name));
    return p;
}

// Whether a heading holds every fixed line of a box, in order.
bool Holds(const std::string& heading, const std::vector<std::string>& lines) {
    std::size_t at = 0;
    for (const std::string& line : lines) {
        at = heading.find(line, at);
        if (at == std::string::npos) return false;
        at += line.size();
    }
    return true;
}

// Whether a heading quotes a box whole: it holds every fixed line of the box, in order, and is not
// another box one of whose lines holds the box's first with more words of its own ("プリンタ設定
// ファイルを保存できませんでした ○" quotes the printer's box, not 「保存できませんでした」 in it).
bool Quotes(const std::string& heading, const std::vector<std::string>& lines, const std::vector<std::vector<std::string>>& boxes) {
    if (!Holds(heading, lines)) return false;
    const std::string& first = lines.front();
    // A word or two ("件", "RC=") is a part of a box, never one alone.
    if (first.size() < 9) return true;
    return std::none_of(boxes.begin(), boxes.end(), [&](const std::vector<std::string>& other) {
        const bool longer = std::any_of(other.begin(), other.end(),
                                        [&](const std::string& l) { return l.size() > first.size() && l.find(first) != std::string::npos; });
        return longer && Holds(heading, other);
    });
}

const std::vector<std::vector<std::string>>& ProgramBoxes();

// A box is listed on a page when one heading of its メッセージ quotes it whole (of the boxes of the
// program, or of those given).
bool Lists(const PageMessages& page, const std::vector<std::string>& lines,
           const std::vector<std::vector<std::string>>& boxes = ProgramBoxes()) {
    return std::any_of(page.headings.begin(), page.headings.end(), [&](const std::string& h) { return Quotes(h, lines, boxes); });
}

std::string PageName(int context) { return context == kFirstStart ? "first-start.md" : std::to_string(context); }

// ----- The boxes a unit shows through the functions it calls -------------------------------------
// A window shows the boxes of its own units and those of the helpers they call: a free function
// declared in its unit's header (ShowSaveFailed, CheckCp932Field, a text made for a box) shows its
// boxes in the window of each unit that calls it. The calls are followed in the sources: from a unit
// to the helpers of the headers it includes (and its own), and on through the functions a helper
// calls, its unit's and those of the headers its unit includes. A literal a bool parameter chooses
// ("stored ? A : B") comes from a call that passes true or false only where it fits.
// The sources are read, not compiled: a call made through a pointer the helper was handed, or under
// another name, is not followed; a helper named by its address (&ShowReadFailed) is.

bool IsNameChar(char c) { return isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The last position before at that is no blank (npos when none).
std::size_t LastBefore(const std::string& code, std::size_t at) {
    while (at > 0)
        if (!isspace(static_cast<unsigned char>(code[--at]))) return at;
    return std::string::npos;
}

// The name that ends at end (inclusive), and where it starts.
std::string NameEndingAt(const std::string& code, std::size_t end, std::size_t* start = nullptr) {
    if (end == std::string::npos || !IsNameChar(code[end])) return {};
    std::size_t s = end;
    while (s > 0 && IsNameChar(code[s - 1])) --s;
    if (start) *start = s;
    return code.substr(s, end - s + 1);
}

// The arguments of a call or the parameters of a definition: the text between the parentheses
// split at its own commas (not those of the brackets inside; a template's angle brackets are not
// told from a comparison and count for nothing).
std::vector<std::string> SplitArguments(const std::string& code, std::size_t open, std::size_t close) {
    std::vector<std::string> parts(1);
    int depth = 0;
    for (std::size_t i = open + 1; i < close; ++i) {
        const char c = code[i];
        if (c == '(' || c == '{' || c == '[') ++depth;
        if (c == ')' || c == '}' || c == ']') --depth;
        if (c == ',' && depth == 0) parts.emplace_back();
        else parts.back() += c;
    }
    if (parts.size() == 1 && std::all_of(parts[0].begin(), parts[0].end(), [](char c) { return isspace(static_cast<unsigned char>(c)); }))
        parts.clear();
    return parts;
}

std::string Trimmed(const std::string& s) {
    const std::size_t b = s.find_first_not_of(" \t\r\n"), e = s.find_last_not_of(" \t\r\n");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// A free function defined in a unit (at namespace level, not a class's).
struct Function {
    std::string name;
    std::size_t open = 0, close = 0;   // its body's braces
    std::vector<std::string> params;  // its parameters' names
    bool internal = false;            // in an unnamed namespace, or static
    std::string cls;                  // of a class's member (Class::Name): the class
};

// The free functions a unit defines, and the names of the members it defines (Class::Name). A
// namespace's braces open a level on which definitions are
// looked for; any other block (a function, a class, an initializer) is passed over whole.
std::vector<Function> FreeFunctions(const std::string& code, std::set<std::string>* memberNames, std::vector<Function>* members = nullptr) {
    std::vector<Function> functions;
    std::vector<bool> namespaces;  // the namespaces open, true an unnamed one
    std::size_t headStart = 0;
    for (std::size_t i = 0; i < code.size(); ++i) {
        const char ch = code[i];
        if (ch == ';' || ch == '}') {
            if (ch == '}' && !namespaces.empty()) namespaces.pop_back();
            headStart = i + 1;
            continue;
        }
        if (ch != '{') continue;
        // The declaration before the brace, preprocessor lines left out.
        std::string head;
        std::istringstream lines(code.substr(headStart, i - headStart));
        for (std::string line; std::getline(lines, line);)
            if (Trimmed(line).rfind('#', 0) != 0) head += line + "\n";
        head = Trimmed(head);
        headStart = i + 1;
        if (head.rfind("namespace", 0) == 0 || head.rfind("extern", 0) == 0) {
            namespaces.push_back(head == "namespace");
            continue;
        }
        const std::size_t close = Closing(code, i);
        if (close == std::string::npos) break;
        // name(parameters) [const] [noexcept] [override] {
        std::string h = head;
        for (bool trimmed = true; trimmed;) {
            trimmed = false;
            for (const char* word : {"const", "noexcept", "override", "final"}) {
                const std::string w(word);
                if (h.size() > w.size() && h.compare(h.size() - w.size(), w.size(), w) == 0 && !IsNameChar(h[h.size() - w.size() - 1])) {
                    h = Trimmed(h.substr(0, h.size() - w.size()));
                    trimmed = true;
                }
            }
        }
        if (!h.empty() && h.back() == ')') {
            std::size_t depth = 0, open = std::string::npos;
            for (std::size_t k = h.size(); k-- > 0;) {
                if (h[k] == ')') ++depth;
                if (h[k] == '(' && --depth == 0) {
                    open = k;
                    break;
                }
            }
            std::size_t nameStart = 0;
            const std::string name = open == std::string::npos ? "" : NameEndingAt(h, LastBefore(h, open), &nameStart);
            // A class's member (Class::Name, ~Class) or a member's initializer (: base(x), m(y)).
            const std::size_t mark = LastBefore(h, nameStart);
            const bool member = mark != std::string::npos && std::string(":~,").find(h[mark]) != std::string::npos;
            if (!name.empty() && member && h[mark] == ':' && mark > 0 && h[mark - 1] == ':') memberNames->insert(name);
            // A class's member defined here (its constructor too, initializers and all).
            static const std::regex memberHead(R"re(\b([A-Za-z_]\w*)::~?([A-Za-z_]\w*)\s*\()re");
            if (std::smatch m; members && std::regex_search(h, m, memberHead) && m[1] != "std")
                members->push_back({m[2], i, close, {}, false, m[1]});
            if (!name.empty() && !member && !isdigit(static_cast<unsigned char>(name[0]))) {
                Function f{name, i, close, {}, false, {}};
                for (const std::string& param : SplitArguments(h, open, h.size() - 1)) {
                    const std::string p = Trimmed(param.substr(0, param.find('=')));
                    f.params.push_back(NameEndingAt(p, p.empty() ? std::string::npos : p.size() - 1));
                }
                const std::string prefix = " " + h.substr(0, nameStart);
                f.internal = std::count(namespaces.begin(), namespaces.end(), true) > 0 || prefix.find(" static ") != std::string::npos ||
                             prefix.find("\nstatic ") != std::string::npos;
                functions.push_back(f);
            }
        }
        i = close;
        headStart = close + 1;
    }
    return functions;
}

// Whether a header's code declares a function of that name: the name, then its parameters.
bool Declares(const std::string& code, const std::string& name) {
    for (std::size_t at = code.find(name); at != std::string::npos; at = code.find(name, at + 1)) {
        if ((at > 0 && IsNameChar(code[at - 1])) || (at + name.size() < code.size() && IsNameChar(code[at + name.size()]))) continue;
        std::size_t next = at + name.size();
        while (next < code.size() && isspace(static_cast<unsigned char>(code[next]))) ++next;
        if (next < code.size() && code[next] == '(') return true;
    }
    return false;
}

// Whether the parameters that close at close are a definition's: a body follows them.
bool Defines(const std::string& code, std::size_t close) {
    std::size_t next = close + 1;
    for (bool skipped = true; skipped;) {
        skipped = false;
        while (next < code.size() && isspace(static_cast<unsigned char>(code[next]))) ++next;
        for (const char* word : {"const", "noexcept", "override", "final"})
            if (code.compare(next, std::strlen(word), word) == 0 && !IsNameChar(code[next + std::strlen(word)])) {
                next += std::strlen(word);
                skipped = true;
            }
    }
    return next < code.size() && code[next] == '{';
}

// A call in the code: the name called and its arguments (none known for a function's address).
struct Call {
    std::string name;
    std::vector<std::string> args;
};

std::vector<Call> CallsIn(const std::string& code, std::size_t from, std::size_t to) {
    std::vector<Call> calls;
    for (std::size_t i = from; i < std::min(to, code.size()); ++i) {
        if (!IsNameChar(code[i]) || (i > 0 && IsNameChar(code[i - 1])) || isdigit(static_cast<unsigned char>(code[i]))) continue;
        std::size_t end = i;
        while (end + 1 < code.size() && IsNameChar(code[end + 1])) ++end;
        const std::string name = code.substr(i, end - i + 1);
        const std::size_t before = LastBefore(code, i);
        const bool member = before != std::string::npos &&
                            (code[before] == '.' || (code[before] == '>' && before > 0 && code[before - 1] == '-'));
        std::size_t next = end + 1;
        while (next < code.size() && isspace(static_cast<unsigned char>(code[next]))) ++next;
        if (!member && next < code.size() && code[next] == '(') {
            const std::size_t close = Closing(code, next);
            if (close != std::string::npos && !Defines(code, close)) calls.push_back({name, SplitArguments(code, next, close)});
        } else if (!member && i > 0 && code[i - 1] == '&' && (i < 2 || code[i - 2] != '&')) {
            calls.push_back({name, {}});
        } else if (!member && std::isupper(static_cast<unsigned char>(name[0])) && before != std::string::npos &&
                   (code[before] == '(' || code[before] == ',') && next < code.size() && (code[next] == ')' || code[next] == ',')) {
            // A function handed by its name (SetImportRun(RunFileImport)): the program's functions
            // are named in capitals, its variables not.
            calls.push_back({name, {}});
        }
        i = end;
    }
    return calls;
}

// A box's text and how the unit comes to show it.
struct ShownBox {
    std::string text;  // the literal as written
    std::string via;   // "" its own, else the chain of helpers called ("ShowOutputFailed → ShowSaveFailed")
    std::string from;  // the unit of the literal
};

bool Excused(const std::string& unit, const std::string& literal) {
    return std::any_of(std::begin(kNotItsBoxes), std::end(kNotItsBoxes),
                       [&](const NotItsBox& n) { return unit == n.unit && literal.rfind(n.begins, 0) == 0; });
}

// The program's units read once, with the free functions each defines and the helpers among them
// (those a header declares).
bool BeginsABox(const std::string& literal);

class ProgramSources {
public:
    // windowUnits: the units of the windows' rows, whose classes are windows, not helpers.
    ProgramSources(const fs::path& root, const std::set<std::string>& windowUnits) {
        std::map<std::string, std::string> headers;               // the program's headers' code
        std::map<std::string, std::set<std::string>> headerIncludes;  // and the headers each includes
        static const std::regex include(R"re(#include\s+"([^"]+)")re");
        const auto includesOf = [](const std::string& text) {
            std::set<std::string> included;
            for (auto m = std::sregex_iterator(text.begin(), text.end(), include); m != std::sregex_iterator(); ++m)
                included.insert((*m)[1]);
            return included;
        };
        for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
            const fs::path relative = fs::relative(it->path(), root);
            if (it->is_directory() && it.depth() == 0 && !IsProgramFolder(relative)) {
                it.disable_recursion_pending();
                continue;
            }
            if (!it->is_regular_file()) continue;
            if (it->path().extension() == ".h") {
                const std::string text = ReadSource(it->path());
                headers[relative.generic_string()] = CodeOnly(text);
                headerIncludes[relative.generic_string()] = includesOf(text);
            }
            if (it->path().extension() != ".cpp") continue;
            Unit& u = units_[relative.generic_string()];
            u.text = ReadSource(it->path());
            u.code = CodeOnly(u.text);
            u.scan = Scan(u.text);
            u.functions = FreeFunctions(u.code, &u.members, &u.memberFunctions);
            u.includes = includesOf(u.text);
        }
        // A unit sees what the headers it includes include in turn.
        for (auto& [name, u] : units_) {
            std::vector<std::string> open(u.includes.begin(), u.includes.end());
            while (!open.empty()) {
                const std::string header = open.back();
                open.pop_back();
                if (const auto it = headerIncludes.find(header); it != headerIncludes.end())
                    for (const std::string& next : it->second)
                        if (u.includes.insert(next).second) open.push_back(next);
            }
        }
        // A helper: a free function of a unit that a header declares (not always the unit's own:
        // AppSubMsgBox.cpp defines what FieldText.h declares).
        for (const auto& [name, u] : units_)
            for (const Function& f : u.functions) {
                if (f.internal) continue;
                std::set<std::string>& declaring = declaredIn_[f.name];
                for (const auto& [header, code] : headers)
                    if (Declares(code, f.name)) declaring.insert(header);
                if (!declaring.empty()) helpersNamed_[f.name].push_back(name);
            }
        // A helper class: one a header declares whose members a unit of no window defines (the
        // colour panel of the object dialogs); the boxes of its members show in each window of a
        // unit that names it.
        static const std::regex declaration(R"re(\b(?:class|struct)\s+([A-Za-z_]\w*)\s*(?:final\s*)?[:{])re");
        for (const auto& [header, code] : headers)
            for (auto m = std::sregex_iterator(code.begin(), code.end(), declaration); m != std::sregex_iterator(); ++m)
                classDeclaredIn_[(*m)[1]].insert(header);
        for (auto& [name, u] : units_) {
            if (windowUnits.count(name)) continue;
            for (const Function& f : u.memberFunctions)
                if (classDeclaredIn_.count(f.cls)) helperClasses_[f.cls].push_back({name, &f});
        }
    }

    std::vector<std::string> Units() const {
        std::vector<std::string> names;
        for (const auto& [name, u] : units_) names.push_back(name);
        return names;
    }
    bool Has(const std::string& unit) const { return units_.count(unit) > 0; }

    // The boxes a unit shows: its own literals (but those in the helpers it exports, which are
    // their callers'), and the boxes of the helpers it calls.
    std::vector<ShownBox> Boxes(const std::string& unit) {
        if (Excused(unit, "")) return {};  // a unit none of whose boxes are the manual's
        const Unit& u = units_.at(unit);
        std::vector<std::pair<std::size_t, std::size_t>> helperBodies;
        for (const Function& f : u.functions)
            if (Exports(unit, f.name)) helperBodies.push_back({f.open, f.close});
        for (const Function& f : u.memberFunctions)
            if (helperClasses_.count(f.cls)) helperBodies.push_back({f.open, f.close});
        std::sort(helperBodies.begin(), helperBodies.end());
        const auto inHelper = [&](std::size_t at) {
            return std::any_of(helperBodies.begin(), helperBodies.end(), [&](const auto& b) { return b.first < at && at < b.second; });
        };
        std::vector<ShownBox> boxes;
        for (const Literal& l : u.scan.literals)
            if (!inHelper(l.at) && IsBoxLiteral(u.scan, l) && !Excused(unit, l.text)) boxes.push_back({l.text, "", unit});
        std::size_t from = 0;
        for (std::size_t b = 0; b <= helperBodies.size(); ++b) {
            const std::size_t to = b < helperBodies.size() ? helperBodies[b].first : u.code.size();
            for (const Call& call : CallsIn(u.code, from, to))
                for (const auto& [target, f] : Targets(unit, call.name, true))
                    for (ShownBox box : Follow(target, *f, Bindings(call, *f, {}, {}))) {
                        box.via = call.name + (box.via.empty() ? "" : " → " + box.via);
                        boxes.push_back(box);
                    }
            for (const std::string& cls : ClassesNamed(unit, from, to))
                if (helperClasses_.at(cls).front().first != unit)  // its own are its callers'
                    for (ShownBox box : FollowClass(cls)) boxes.push_back(box);
            if (b < helperBodies.size()) from = helperBodies[b].second;
        }
        std::set<std::string> seen;
        boxes.erase(std::remove_if(boxes.begin(), boxes.end(), [&](const ShownBox& b) { return !seen.insert(b.text).second; }), boxes.end());
        return boxes;
    }

    // The boxes whole, as fixed lines: from each literal that begins a box, it and the literals
    // joined to it by "+" in one expression ("照会中のデータが変更されています  " +
    // "\\r\\n\\r\\nアドレス帳に保存する場合は…"), each way a choice joined to it can go (add ?
    // "登録件数 : " : "更新件数 : "); the other branch of the choice it is itself (a : b) passed over.
    std::vector<std::vector<std::string>> WholeBoxes() const {
        std::vector<std::vector<std::string>> whole;
        for (const auto& [name, u] : units_) {
            const std::vector<Literal>& literals = u.scan.literals;
            for (std::size_t i = 0; i < literals.size(); ++i) {
                if (!IsBoxLiteral(u.scan, literals[i]) || Excused(name, literals[i].text) || !BeginsABox(literals[i].text)) continue;
                // The parts in order, each with its alternatives.
                std::vector<std::vector<std::vector<std::string>>> parts = {{FixedLines(literals[i].text)}};
                for (std::size_t j = i, k = i + 1; k < literals.size(); j = k++) {
                    const std::size_t end = literals[j].at + literals[j].text.size() + 2;
                    const std::string gap = literals[k].at > end ? u.code.substr(end, literals[k].at - end) : std::string();
                    if (gap.find_first_of(";{},") != std::string::npos) break;
                    if (gap.find('+') != std::string::npos) parts.push_back({FixedLines(literals[k].text)});
                    else if (gap.find(':') == std::string::npos) break;
                    else if (parts.size() > 1) parts.back().push_back(FixedLines(literals[k].text));
                }
                std::vector<std::vector<std::string>> ways = {{}};
                for (const auto& part : parts) {
                    std::vector<std::vector<std::string>> next;
                    for (const auto& way : ways)
                        for (const auto& alternative : part) {
                            next.push_back(way);
                            next.back().insert(next.back().end(), alternative.begin(), alternative.end());
                        }
                    ways = std::move(next);
                    if (ways.size() > 64) break;
                }
                for (auto& way : ways)
                    if (!way.empty()) whole.push_back(std::move(way));
            }
        }
        return whole;
    }

    // Every box literal of the program, with its unit.
    std::vector<std::pair<std::string, std::string>> AllBoxLiterals() const {
        std::vector<std::pair<std::string, std::string>> all;
        for (const auto& [name, u] : units_)
            for (const Literal& l : u.scan.literals)
                if (IsBoxLiteral(u.scan, l) && !Excused(name, l.text)) all.push_back({name, l.text});
        return all;
    }

private:
    struct Unit {
        std::string text, code;
        SourceScan scan;
        std::vector<Function> functions;
        std::set<std::string> members;  // the names of the members it defines
        std::vector<Function> memberFunctions;  // the members it defines, each with its class
        std::set<std::string> includes;  // the headers it includes, directly or through others
    };

    bool Exports(const std::string& unit, const std::string& name) const {
        const auto it = helpersNamed_.find(name);
        return it != helpersNamed_.end() && std::find(it->second.begin(), it->second.end(), unit) != it->second.end();
    }

    static bool IsBoxLiteral(const SourceScan& scan, const Literal& l) {
        if (!HasNonAscii(l.text)) return false;
        const bool inCall = std::any_of(scan.boxCalls.begin(), scan.boxCalls.end(),
                                        [&](const auto& span) { return span.first < l.at && l.at < span.second; });
        return inCall || EndsWith(l.text, "  ") || l.text.find("\\r\\n") != std::string::npos;
    }

    // The functions a call by name in unit reaches: the unit's own of that name (from a caller's
    // own code, only those it exports: the others' literals are its own already), else the helpers
    // of that name whose headers the unit includes.
    std::vector<std::pair<std::string, const Function*>> Targets(const std::string& unit, const std::string& name, bool fromCaller) const {
        const Unit& u = units_.at(unit);
        std::vector<std::pair<std::string, const Function*>> targets;
        for (const Function& f : u.functions)
            if (f.name == name && (!fromCaller || Exports(unit, name))) targets.push_back({unit, &f});
        // A name the unit defines itself, a member's too, is its own (a call of a class's own
        // LoadSettings is not the settings' LoadSettings).
        const bool ownName = u.members.count(name) ||
                             std::any_of(u.functions.begin(), u.functions.end(), [&](const Function& f) { return f.name == name; });
        if (ownName) return targets;
        const auto it = helpersNamed_.find(name);
        if (it == helpersNamed_.end()) return targets;
        const std::set<std::string>& declaring = declaredIn_.at(name);
        if (std::none_of(declaring.begin(), declaring.end(), [&](const std::string& h) { return u.includes.count(h) > 0; })) return targets;
        for (const std::string& helperUnit : it->second) {
            for (const Function& f : units_.at(helperUnit).functions)
                if (f.name == name && !f.internal) targets.push_back({helperUnit, &f});
        }
        return targets;
    }

    // The bool parameters of callee a call fixes: a literal true or false, or a parameter of the
    // calling function whose value is known.
    static std::map<std::string, bool> Bindings(const Call& call, const Function& callee, const std::vector<std::string>& callerParams,
                                                const std::map<std::string, bool>& known) {
        std::map<std::string, bool> bound;
        for (std::size_t i = 0; i < call.args.size() && i < callee.params.size(); ++i) {
            const std::string arg = Trimmed(call.args[i]);
            if (arg == "true" || arg == "false") bound[callee.params[i]] = arg == "true";
            else if (std::find(callerParams.begin(), callerParams.end(), arg) != callerParams.end() && known.count(arg))
                bound[callee.params[i]] = known.at(arg);
        }
        return bound;
    }

    // The parameter a literal's ternary tests and the value that chooses it: "p ? lit" (true) or
    // "p ? "…" : lit" (false); empty when none.
    static std::pair<std::string, bool> Condition(const std::string& code, std::size_t at) {
        std::size_t k = LastBefore(code, at);
        if (k == std::string::npos) return {};
        if (code[k] == '?') return {NameEndingAt(code, LastBefore(code, k)), true};
        if (code[k] != ':' || (k > 0 && code[k - 1] == ':')) return {};
        // The literal(s) of the other branch, then the question mark.
        k = LastBefore(code, k);
        while (k != std::string::npos && code[k] == '"') {
            const std::size_t open = code.rfind('"', k - 1);
            if (open == std::string::npos) return {};
            k = LastBefore(code, open);
        }
        if (k == std::string::npos || code[k] != '?') return {};
        return {NameEndingAt(code, LastBefore(code, k)), false};
    }

    // The boxes a helper shows with its bool parameters bound: its literals, and those of the
    // functions it calls.
    std::vector<ShownBox> Follow(const std::string& unit, const Function& f, const std::map<std::string, bool>& bound) {
        if (Excused(unit, "")) return {};
        std::string key = unit + "#" + f.name + "#" + std::to_string(f.open);
        for (const auto& [name, value] : bound) key += "#" + name + "=" + (value ? "1" : "0");
        if (const auto it = followed_.find(key); it != followed_.end()) return it->second;
        followed_[key] = {};  // a call back into a function on the way adds nothing
        const Unit& u = units_.at(unit);
        std::vector<ShownBox> boxes;
        for (const Literal& l : u.scan.literals) {
            if (l.at < f.open || l.at > f.close || !IsBoxLiteral(u.scan, l) || Excused(unit, l.text)) continue;
            const auto [param, value] = Condition(u.code, l.at);
            if (!param.empty() && bound.count(param) && bound.at(param) != value) continue;
            boxes.push_back({l.text, "", unit});
        }
        for (const Call& call : CallsIn(u.code, f.open, f.close))
            for (const auto& [target, callee] : Targets(unit, call.name, false)) {
                if (callee == &f) continue;
                for (ShownBox box : Follow(target, *callee, Bindings(call, *callee, f.params, bound))) {
                    box.via = call.name + (box.via.empty() ? "" : " → " + box.via);
                    boxes.push_back(box);
                }
            }
        for (const std::string& cls : ClassesNamed(unit, f.open, f.close))
            for (ShownBox box : FollowClass(cls)) boxes.push_back(box);
        followed_[key] = boxes;
        return boxes;
    }

    // The helper classes the code of unit names between from and to where the unit sees them (a
    // header it includes declares them, or they are its own).
    std::vector<std::string> ClassesNamed(const std::string& unit, std::size_t from, std::size_t to) const {
        const Unit& u = units_.at(unit);
        std::vector<std::string> named;
        for (const auto& [cls, members] : helperClasses_) {
            bool names = false;
            for (std::size_t at = u.code.find(cls, from); at != std::string::npos && at < to && !names; at = u.code.find(cls, at + 1))
                names = (at == 0 || !IsNameChar(u.code[at - 1])) && !IsNameChar(u.code[at + cls.size()]);
            const std::set<std::string>& declaring = classDeclaredIn_.at(cls);
            const bool sees = members.front().first == unit ||
                              std::any_of(declaring.begin(), declaring.end(), [&](const std::string& h) { return u.includes.count(h) > 0; });
            if (names && sees) named.push_back(cls);
        }
        return named;
    }

    // The boxes the members of a helper class show.
    std::vector<ShownBox> FollowClass(const std::string& cls) {
        if (const auto it = followedClasses_.find(cls); it != followedClasses_.end()) return it->second;
        followedClasses_[cls] = {};  // a member that names its own class adds nothing
        std::vector<ShownBox> boxes;
        for (const auto& [unit, member] : helperClasses_.at(cls))
            for (ShownBox box : Follow(unit, *member, {})) {
                box.via = cls + "::" + member->name + (box.via.empty() ? "" : " → " + box.via);
                boxes.push_back(box);
            }
        followedClasses_[cls] = boxes;
        return boxes;
    }

    std::map<std::string, Unit> units_;
    std::map<std::string, std::vector<std::string>> helpersNamed_;  // name -> the units that define a helper of that name
    std::map<std::string, std::set<std::string>> declaredIn_;        // name -> the headers that declare it
    std::map<std::string, std::vector<ShownBox>> followed_;
    std::map<std::string, std::set<std::string>> classDeclaredIn_;  // class -> the headers that declare it
    // helper class -> the units and members that define it
    std::map<std::string, std::vector<std::pair<std::string, const Function*>>> helperClasses_;
    std::map<std::string, std::vector<ShownBox>> followedClasses_;
};

ProgramSources& Sources() {
    static ProgramSources sources(SourceRoot(), [] {
        std::set<std::string> units;
        for (const WindowUnits& w : Windows()) units.insert(w.units.begin(), w.units.end());
        return units;
    }());
    return sources;
}

// The fixed lines of each box literal of the program (a text joined of several literals is not one
// box that holds the others: each of its literals is its own).
const std::vector<std::vector<std::string>>& ProgramBoxes() {
    static const std::vector<std::vector<std::string>> boxes = [] {
        std::vector<std::vector<std::string>> all;
        for (const auto& [unit, literal] : Sources().AllBoxLiterals()) all.push_back(FixedLines(literal));
        return all;
    }();
    return boxes;
}

TEST(ManualMessages, FollowTheCallsToTheHelpersThatShowBoxes) {
    const std::string code = CodeOnly(
        "namespace qv {\n"
        "namespace {\n"
        "void Local() { Say(\"x\"); }\n"
        "}  // namespace\n"
        "std::string Text(const std::string& field, bool stored) {\n"
        "    return Sjis(stored ? \"保存できません  \" : \"検索できません  \");\n"
        "}\n"
        "bool Check(QWidget* owner, bool stored) { return Show(owner, Text(\"名\", stored)); }\n"
        "TForm::TForm() { if (x) { Check(this, true); } }\n"
        "}  // namespace qv\n");
    std::set<std::string> members;
    const std::vector<Function> functions = FreeFunctions(code, &members);
    ASSERT_EQ(functions.size(), 3u);
    EXPECT_EQ(functions[0].name, "Local");
    EXPECT_TRUE(functions[0].internal);
    EXPECT_EQ(functions[1].name, "Text");
    EXPECT_EQ(functions[1].params, (std::vector<std::string>{"field", "stored"}));
    EXPECT_FALSE(functions[1].internal);
    EXPECT_EQ(functions[2].name, "Check");  // TForm::TForm is a member, not a free function
    EXPECT_EQ(members, (std::set<std::string>{"TForm"}));
    const std::vector<Call> calls = CallsIn(code, functions[2].open, functions[2].close);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].name, "Text");
    EXPECT_EQ(calls[1].args.size(), 2u);
    // Install and the address, not the member's call nor the definition
    EXPECT_EQ(CallsIn(CodeOnly("Install(&ShowReadFailed); a.Save(x); b && Not; void F(int x) const {}"), 0, 80).size(), 2u);
    // A function handed by its name, not a variable
    const std::vector<Call> handed = CallsIn(CodeOnly("w->SetImportRun(RunFileImport); Say(owner, text);"), 0, 60);
    ASSERT_EQ(handed.size(), 2u);
    EXPECT_EQ(handed[0].name, "RunFileImport");
}

// A class a header declares, defined in a unit of no window, is a helper: a window that names it
// shows the boxes of its members. A box's text joined of several literals is one box, each way a
// choice in it goes.
TEST(ManualMessages, FollowHelperClassesAndJoinedTexts) {
    TempDir tree;
    tree.WriteFile("app/x/Panel.h", "namespace qv {\nclass TPanel : public QWidget {\npublic:\n    bool Choose();\n};\n}\n");
    tree.WriteFile("app/x/Panel.cpp",
               "#include \"app/x/Panel.h\"\nnamespace qv {\nbool TPanel::Choose() { Say(\"色を保存できませんでした  \"); return false; }\n}\n");
    tree.WriteFile("app/x/Form.cpp", "#include \"app/x/Panel.h\"\nnamespace qv {\nTForm::TForm() { panel_ = new TPanel(this); }\n}\n");
    tree.WriteFile("app/x/Other.cpp", "namespace qv {\nTOther::TOther() { panel_ = new TPanel(this); }\n}\n");
    tree.WriteFile("app/x/Texts.cpp",
               "namespace qv {\nstd::string Prompt(bool shown) {\n    return Sjis(shown ? \"照会中です  \" : \"入力中です  \") + Sjis(\"\\r\\n保存しますか？  \") +\n"
               "           Sjis(shown ? \"はい\" : \"いいえ\");\n}\n}\n");
    ProgramSources sources(tree.path(), {"app/x/Form.cpp", "app/x/Other.cpp"});
    const std::vector<ShownBox> boxes = sources.Boxes("app/x/Form.cpp");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "色を保存できませんでした  ");
    EXPECT_EQ(boxes[0].via, "TPanel::Choose");
    EXPECT_TRUE(sources.Boxes("app/x/Other.cpp").empty()) << "a unit that does not include the class's header";
    EXPECT_TRUE(sources.Boxes("app/x/Panel.cpp").empty()) << "the helper's boxes are its callers'";
    std::vector<std::vector<std::string>> whole = sources.WholeBoxes(), ways = {
        {"入力中です", "保存しますか？", "はい"}, {"入力中です", "保存しますか？", "いいえ"},
        {"照会中です", "保存しますか？", "はい"}, {"照会中です", "保存しますか？", "いいえ"}, {"色を保存できませんでした"}};
    std::sort(whole.begin(), whole.end());
    std::sort(ways.begin(), ways.end());
    EXPECT_EQ(whole, ways) << "each choice after the first literal goes either way";
}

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
    for (const auto& c : cases) EXPECT_EQ(Lists(page, FixedLines(c.literal), {}), c.listed) << c.literal;
    // A box within another box's text is not quoted by that box's heading.
    PageMessages printer;
    printer.headings = {Squeezed(std::string("プリンタ設定ファイルを保存できませんでした ○"))};
    const std::vector<std::vector<std::string>> boxes = {FixedLines("保存できませんでした  \\r\\n"),
                                                         FixedLines("プリンタ設定ファイルを保存できませんでした  \\r\\n")};
    EXPECT_FALSE(Lists(printer, boxes[0], boxes));
    EXPECT_TRUE(Lists(printer, boxes[1], boxes));
    printer.headings.push_back(Squeezed(std::string("保存できませんでした （Quvarn215.ini）")));
    EXPECT_TRUE(Lists(printer, boxes[0], boxes));
}

TEST(ManualMessages, AreOnThePagesOfTheWindowsThatShowThem) {
    for (const WindowUnits& w : Windows()) {
        for (const char* unit : w.units) {
            ASSERT_TRUE(Sources().Has(unit)) << unit << " (" << w.window << ") is no longer in the sources";
            for (const ShownBox& box : Sources().Boxes(unit)) {
                const std::vector<std::string> lines = FixedLines(box.text);
                if (lines.empty()) continue;
                const std::string shows = std::string(w.window) + " (" + unit + ") shows \"" + box.text + "\"" +
                                          (box.via.empty() ? "" : " through " + box.via + " of " + box.from);
                bool placed = false;
                for (const BoxPlace& p : BoxPlaces()) {
                    if (std::string(unit) != p.unit || box.text.rfind(p.begins, 0) != 0) continue;
                    if (*p.via && box.via.rfind(std::string(p.via), 0) != 0) continue;
                    placed = true;
                    for (int c : p.pages)
                        EXPECT_TRUE(Lists(Page(c), lines)) << shows << ": no heading of the メッセージ of " << PageName(c) << " quotes it";
                }
                if (placed) continue;
                if ((!box.via.empty() || w.shared) && !w.anyPage) {
                    for (int c : w.pages)
                        EXPECT_TRUE(Lists(Page(c), lines)) << shows << ": no heading of the メッセージ of " << PageName(c)
                                                           << ", which F1 opens from the window, quotes it";
                    continue;
                }
                const bool listed = std::any_of(w.pages.begin(), w.pages.end(), [&](int c) { return Lists(Page(c), lines); });
                std::string pages;
                for (int c : w.pages) pages += " " + PageName(c);
                EXPECT_TRUE(listed) << shows << ": no heading of the メッセージ of its pages (" << pages << " ) quotes it";
            }
        }
    }
}

// A unit of the program that shows a box, of its own or through the helpers it calls (a new
// window, or a new caller of a helper), is in the table with the pages of the windows that show
// its boxes.
TEST(ManualMessages, EveryUnitThatShowsABoxHasItsPages) {
    std::set<std::string> listed;
    for (const WindowUnits& w : Windows()) listed.insert(w.units.begin(), w.units.end());
    int units = 0;
    for (const std::string& unit : Sources().Units()) {
        const std::vector<ShownBox> boxes = Sources().Boxes(unit);
        if (boxes.empty()) continue;
        ++units;
        EXPECT_TRUE(listed.count(unit)) << unit << " shows \"" << boxes.front().text << "\""
                                        << (boxes.front().via.empty() ? "" : " through " + boxes.front().via)
                                        << " and is in no window's row: give it the pages of the windows that show it";
    }
    EXPECT_GT(units, 50) << "the walk found too few units that show boxes: are the sources under " << SourceRoot() << "?";
}

// A heading that quotes the first line of a box quotes the box whole, on every page: a heading
// holding a box's first line (one of some length, not a word that many boxes begin with) must hold
// all the lines of that box, or be the whole of another box one of whose lines holds it.
// Whether a literal begins a box's text, rather than going on after a variable part (" 件の…",
// "' を削除…", "）が読み込めません…"): only a beginning is a first line.
bool BeginsABox(const std::string& literal) {
    for (const char* after : {" ", "'", "\\", "）", "」", "』"})
        if (literal.rfind(after, 0) == 0) return false;
    return true;
}

std::vector<std::string> PartlyQuotedBoxes(const std::string& heading, const std::vector<std::vector<std::string>>& boxes) {
    std::vector<std::string> partly;
    for (const std::vector<std::string>& lines : boxes) {
        if (lines.size() < 2 || lines[0].size() < 15 || heading.find(lines[0]) == std::string::npos) continue;
        const bool whole = std::any_of(boxes.begin(), boxes.end(), [&](const std::vector<std::string>& other) {
            return std::any_of(other.begin(), other.end(), [&](const std::string& l) { return l.find(lines[0]) != std::string::npos; }) &&
                   Lists(PageMessages{"", {heading}}, other, boxes);
        });
        if (!whole) partly.push_back(lines[0] + " … " + lines.back());
    }
    return partly;
}

TEST(ManualMessages, FindAHeadingThatQuotesOnlyTheFirstLineOfABox) {
    const std::vector<std::vector<std::string>> boxes = {
        FixedLines("選択した用紙は削除されています  \\r\\n新しい用紙を設定してください"),
        FixedLines("印刷を中止しました  "),
        FixedLines("選択した用紙は削除されていますので  "),
        FixedLines("印刷を中止しました  \\r\\nプリンターを確かめてください  "),
    };
    const struct {
        const char* heading;
        std::size_t partly;
    } cases[] = {
        {"選択した用紙は削除されています", 1},
        {"選択した用紙は削除されています 新しい用紙を設定してください", 0},
        {"印刷を中止しました", 0},  // the whole of the one-line box
        {"選択した用紙は削除されていますので", 0},  // the whole of another box
        {"保存できませんでした", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(PartlyQuotedBoxes(Squeezed(std::string(c.heading)), boxes).size(), c.partly) << c.heading;
}

TEST(ManualMessages, HeadingsQuoteTheirBoxesWhole) {
    const std::vector<std::vector<std::string>> boxes = Sources().WholeBoxes();
    const fs::path folder = SourceRoot() / "tools/manual/text";
    std::vector<int> contexts = {kFirstStart};
    for (const auto& [context, text] : FilledTexts(folder)) contexts.push_back(context);
    for (int context : contexts)
        for (const std::string& heading : Page(context).headings)
            for (const std::string& partly : PartlyQuotedBoxes(heading, boxes))
                ADD_FAILURE() << PageName(context) << ": the heading \"" << heading << "\" quotes only the first line of the box \"" << partly << "\"";
}

// The headings quote a box as the user sees it: a variable part as ○ or （…）, never the value a
// trial run happened to show.
TEST(ManualMessages, HeadingsShowNoValueOfATrialRun) {
    const fs::path folder = SourceRoot() / "tools/manual/text";
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() != ".md") continue;
        const ManualText text = FilledText(entry.path());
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
    const fs::path folder = SourceRoot() / "tools/manual/text";
    std::vector<int> contexts = {kFirstStart};
    for (const auto& [context, text] : FilledTexts(folder)) contexts.push_back(context);
    int quotes = 0;
    for (int context : contexts) {
        const fs::path file = context == kFirstStart ? folder / "first-start.md" : ManualTextFile(folder, context);
        const ManualText text = FilledText(file);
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
