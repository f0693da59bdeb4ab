// Address-book entries in the layout frames, timed against their targets:
//   one entry into a postcard's frames, customer barcode included      <= 2 ms
//   a new postcard document, fill included (the second of the run)      <= 20 ms
//   one sender into a postcard's sender frames, its table read once      <= 1 ms
// The barcodes use the postal data of the program folder's Dic/ when it is there (run.sh writes
// it). Prints the figures and ends with 1 when one is missed.
#include <cstdio>
#include <cstdlib>

#include <QApplication>

#include "editors/AddressFill.h"
#include "editors/AddressFillWindow.h"
#include "bench/BenchSupport.h"
#include "editors/testing/EditorDoubles.h"
#include "editors/LayoutForm.h"
#include "editors/SenderFill.h"
#include "app/settings/Settings.h"
#include "platform/text/SjisLiteral.h"

namespace fs = std::filesystem;
using namespace qv;
using namespace qv::bench;

namespace {

// Builds the same person under each number, so fills of different rows do equal work and their
// times can be averaged. The sender table further down starts its rows from this one too and adds
// the sender fields.
ScriptedTable::Row BenchEntry(int recNo) {
    ScriptedTable::Row r;
    r["RecNo"] = std::to_string(recNo);
    r["Pos"] = "1000005";
    r["Tdfkn"] = text::Sjis("東京都");
    r["Adrs1"] = text::Sjis("千代田区丸の内二丁目７番３号");
    r["Adrs2"] = text::Sjis("　東京ビル２１Ｆ");
    r["NameKanji"] = text::Sjis("山田 太郎");
    r["PrivCorp"] = "1";
    r["JointPrint"] = "1";
    r["Joint1"] = text::Sjis("花子");
    r["JointPrint1"] = "1";
    r["Joint2"] = text::Sjis("佐藤 次郎");
    r["JointPrint2"] = "1";
    r["CorpKanji"] = text::Sjis("株式会社テスト商事");
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    // Has to come before the application object, which picks its platform plugin while it is
    // constructed. A platform already named in the environment is kept; otherwise the run needs no
    // display.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    const fs::path program = QCoreApplication::applicationDirPath().toStdString();
    Scratch scratch("qvfillbench");
    // User and data folders lie in the scratch folder, while the program folder is the one the
    // executable was started from, where Dic/ is looked for.
    G().gUserPath = scratch.path.string() + "/";
    G().gExePath = program.string() + "/";
    SetDataPath((scratch.path / "data").string());
    const BarcodeFolders folders{program, program / "Dic", scratch.path};

    ScriptedTable adrs;
    for (int i = 1; i <= 100; ++i) adrs.rows.push_back(BenchEntry(i));
    ScriptedAddressList list;
    for (int i = 1; i <= 100; ++i) list.recNos.push_back(i);
    list.selected = {true};
    FixedClock clock;
    // Holds pointers to the locals above, so the table, the list and the clock must outlive every
    // fill and the editor window that use it.
    const DataFillServices services{&adrs, nullptr, &list, nullptr, &clock, folders, ProgramTelHyphen()};

    // One entry, barcode included.
    PrintDocument doc(EditorKind::Address);
    doc.PaperFormat.AutoAreaCount = 9;
    doc.DisplaySides = 1;
    doc.DataFormSetting.SetPosMark(1);
    doc.DataFormSetting.SetChineseNumeral(1);
    doc.DataFormSetting.SetDefHonor(text::Sjis("様"));
    doc.Barcode(false)->SetVisible(1);
    DocumentDataFill fill(doc, services);
    fill.FillAddressFrames(1);  // loads the barcode library and the postal data
    // Taken from the untimed fill and needed again for the exit code: a run whose barcode stayed
    // empty ends with 1 even when all times are met.
    const bool barcode = !doc.Barcode(false)->Bitmap().IsEmpty();
    auto start = Clock::now();
    // The argument runs from 1 to 100 and starts over: i = 99 gives 100, i = 100 gives 1. It stays
    // within the 100 rows made above and changes with each fill.
    for (int i = 0; i < 1000; ++i) fill.FillAddressFrames(1 + i % 100);
    const double perFill = Ms(start) / 1000;

    // One sender into the sender frames.
    ScriptedTable senders;
    for (int i = 1; i <= 20; ++i) {
        ScriptedTable::Row r = BenchEntry(i);
        r["Name"] = r["NameKanji"];
        r["SelectInfo"] = "1";
        r["NamePrint"] = "1";
        r["Head1"] = "TEL";
        r["Addition1"] = "0312345678";
        r["AdditionPrint1"] = "1";
        r["Head2"] = "URL";
        r["Addition2"] = "https://example.jp/";
        r["AdditionPrint2"] = "1";
        senders.rows.push_back(r);
    }
    // A copy, so the sender table is added for this part alone and the editor window below still
    // gets the services without it.
    DataFillServices senderServices = services;
    senderServices.senderTable = &senders;
    std::int32_t defaultSender = 0;
    doc.DisplaySides = 0;
    DocumentSenderFill senderFill(doc, senderServices, &defaultSender);
    // An untimed first fill; clearing the log after it keeps its lookups out of the count that
    // must come to exactly 1,000.
    senderFill.FillSenderFrames();
    senders.log.clear();
    start = Clock::now();
    for (int i = 0; i < 1000; ++i) {
        // Neighbouring fills ask for different senders (i = 19 gives 20, i = 20 gives 1), so none
        // can pass by finding the previous sender still in place.
        doc.SenderNo = 1 + i % 20;
        senderFill.FillSenderFrames();
    }
    const double perSender = Ms(start) / 1000;
    int reads = 0;
    // Each logged call that begins with LocateRecNo or is exactly First adds one. Two lookups per
    // fill would give 2,000 and miss the target however fast they were.
    for (const std::string& call : senders.log) reads += call.rfind("LocateRecNo", 0) == 0 || call == "First";
    senders.log.clear();

    // New postcard documents in the address editor's window.
    ScriptedEditorDialogs dialogs;
    dialogs.printMenu.result = kModalCancel;
    TPaperFormat paper{};
    paper.Width = 1000;
    paper.Height = 1480;
    paper.AutoAreaCount = 9;
    dialogs.newLayout.choice.PaperFormat = paper;
    dialogs.newLayout.choice.FormatId = 1;
    EditorServices editor;
    editor.dialogs = &dialogs;
    editor.settingsFile = scratch.path / "Quvarn215.ini";
    editor.hasPrinter = [] { return false; };
    double secondNew = 0;
    {
        TLayoutForm form(editor);
        InstallDataFill(form, services);
        form.NewLayout();
        // The second layout starts from a document marked unmodified. The first one and this reset
        // stay outside the timed span, which leaves one-time costs out of the figure.
        form.Document().Modified = false;
        start = Clock::now();
        form.NewLayout();
        secondNew = Ms(start);
        const FrameSet shown = AddresseeFrames(form.Document());
        // A quick time for an empty postcard would mean nothing, so the run ends here before
        // printing figures. The null test must stand before the name is read.
        if (!form.Document().LayoutReady || !shown.name || shown.name->Name().empty()) {
            std::fprintf(stderr, "the new postcard shows no entry\n");
            return 1;
        }
    }

    // The sender target has two conditions: 0.4 ms per fill with 1,001 lookups is still marked as
    // missed.
    const bool fillMet = perFill <= 2, newMet = secondNew <= 20, senderMet = perSender <= 1 && reads == 1000;
    std::printf("postal data: %s\n", fs::exists(program / "Dic" / "Mebrix.dat") ? "Dic/Mebrix.dat" : "none (whole addresses)");
    std::printf("one entry into a postcard (barcode %s)  %8.3f ms   (target <= 2 ms)%s\n", barcode ? "made" : "NOT made",
                perFill, fillMet ? "" : "  MISSED");
    std::printf("a new postcard document, fill included  %8.3f ms   (target <= 20 ms)%s\n", secondNew,
                newMet ? "" : "  MISSED");
    std::printf("one sender into the sender frames        %8.3f ms   (target <= 1 ms; %d row lookups in 1,000 fills)%s\n",
                perSender, reads, senderMet ? "" : "  MISSED");
    return fillMet && newMet && senderMet && barcode ? 0 : 1;
}
