// Shows the sender editor or the QR-code settings dialog over a sample sender in a temporary data
// folder, for a look on a screen (or under Xvfb), and writes its picture when given a file:
//   sender_dialogs_show sender|sender-company|sender-contact|qr [seconds] [picture.png]
#include <filesystem>

#include <QApplication>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>

#include "app/books/DBInfo.h"
#include "platform/draw/DrawFont.h"
#include "printdialogs/QRCode.h"
#include "printdialogs/Sender.h"
#include "app/settings/Settings.h"
#include "platform/text/SjisLiteral.h"
#include "platform/table/Table.h"
#include "platform/testing/TempDir.h"

using namespace qv;
using text::Sjis;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    InstallFontSubstitutes();
    // Declared before the data module, so it is destroyed after it and the folder outlasts the
    // tables in it.
    TempDir tmp;
    // The paths have to be set before DataModuleSettingsFromGlobals reads the globals for the data
    // module below.
    G().gUserPath = tmp.path().string() + "/";
    SetDataPath((tmp.path() / "data").string());
    for (const std::string& f : {G().gOtherPath, G().gHistoryPath}) std::filesystem::create_directories(f);
    TDMQuvarn215 dm(DataModuleSettingsFromGlobals());
    dm.CreateDatabase();
    dm.Connect();
    dm.CreateSenderTable();
    dm.OpenSender();
    table::Table& t = *dm.SenderTable;
    t.Append();
    // The editor is pointed at this record number further down through SenderRecNo.
    t.SetInteger("RecNo", 1);
    t.SetString("Title", Sjis("東京本社"));
    t.SetString("Name", "@5C71@7530@592A@90CE");
    t.SetString("Tel", "0312345678");
    t.SetString("Pos", "1000001");
    t.SetString("Tdfkn", Sjis("東京都"));
    t.SetString("Adrs1", Sjis("千代田区"));
    t.SetString("Adrs2", Sjis("千代田１－１"));
    t.SetString("Corp", Sjis("株式会社ケッサ"));
    t.SetString("Head1", "TEL");
    t.SetString("Addition1", "0312345678");
    t.SetString("Head2", Sjis("携帯"));
    t.SetString("Addition2", "090-1111-2222");
    t.SetBoolean("AdditionPrint1", true);
    t.SetBoolean("NamePrint", true);
    t.SetInteger("SelectInfo", 1);
    t.Post();

    const QString which = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("sender");
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 0;
    const QString picture = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();

    std::unique_ptr<QDialog> dlg;
    // Any word that begins with "sender" opens the editor, and an unknown suffix shows its first
    // page. Every other word, not just "qr", opens the QR-code dialog.
    if (which.startsWith("sender")) {
        auto* f = new TSenderForm(nullptr, &dm);
        f->SenderRecNo = 1;
        dlg.reset(f);
        f->show();
        if (auto* tabs = f->findChild<QTabWidget*>("pgcInfo"))
            tabs->setCurrentIndex(which == "sender-company" ? 1 : which == "sender-contact" ? 2 : 0);
    } else {
        auto* q = new TQRCodeSettingDialog(nullptr, &dm);
        TQRCodeRect source;
        // The kind is set first so that the dialog opens on the phone-book contents, which the
        // sender fill then completes and ApplyContents turns into the symbol.
        source.SetKind(qkMecard);
        q->LoadFromRect(source);
        dlg.reset(q);
        q->show();
        q->SenderFillClick();
        q->ApplyContents();
    }
    // A picture without a time still waits one second, which lets the event loop paint the dialog
    // before it is grabbed; 3 seconds give 3000 ms. With neither argument no timer is set and the
    // dialog stays until it is closed by hand.
    if (seconds > 0 || !picture.isEmpty())
        QTimer::singleShot(std::max(seconds, 1) * 1000, [&] {
            if (!picture.isEmpty()) dlg->grab().save(picture);
            dlg->hide();
            app.quit();
        });
    dlg->show();
    const int rc = app.exec();
    // The dialog holds a pointer to the data module, so it goes before the sender table is closed.
    dlg.reset();
    dm.CloseSender();
    return rc;
}
