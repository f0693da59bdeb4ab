// Shows one of the layout editors' setting dialogs filled with a new label layout's defaults, for a
// look at it on a screen (or under Xvfb with a screenshot):
//   layout_dialogs_show dataform|detail|detail-font|detail-placing|addition|barcode|font [seconds]
#include <QApplication>
#include <QTabWidget>
#include <QTimer>

#include "printdialogs/core/AddInfo.h"
#include "printdialogs/core/DataFrm.h"
#include "platform/draw/DrawFont.h"
#include "printdialogs/LytDtl.h"
#include "printdialogs/LytFont.h"
#include "app/settings/Settings.h"
#include "platform/text/SjisLiteral.h"
#include "platform/testing/TempDir.h"

using namespace qv;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    InstallFontSubstitutes();
    TempDir tmp;
    // The user path points into a temporary directory, so whatever the dialogs store there does
    // not touch real settings. The directory object is declared before the dialog and therefore
    // outlives it.
    G().gUserPath = tmp.path().string() + "/";
    const QString which = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("dataform");
    // Without a number, or with text that atoi reads as 0, no timer is started and the dialog
    // stays until it is closed by hand.
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 0;

    const TDataFormSetting d = NewLayoutDataFormat(TFormatEditor::Label);

    // The dialogs are made without a parent, so this pointer is their only owner.
    std::unique_ptr<QDialog> dlg;
    if (which == "dataform") {
        auto* f = new TDataFormDialog(nullptr);
        f->SetDataFormat(d);
        f->SetPaperKind(2);
        dlg.reset(f);
    } else if (which.startsWith("detail")) {
        auto* f = new TLayoutDetailDialog(nullptr);
        f->SetPaperKind(2);
        // Plain "detail" opens with manual layout, which enables the item boxes; the two page
        // variants open with automatic layout.
        f->SetManualLayout(which == "detail" ? 1 : 0);
        f->SetSides(1);
        f->SetPosVisible(true);
        f->SetNameVisible(true);
        f->SetAddressVisible(0, true);
        f->SetLayoutDetail(d);
        // The word picks the tab: 0 for "detail", 1 for "detail-font", 2 for "detail-placing".
        const int page = which == "detail-font" ? 1 : which == "detail-placing" ? 2 : 0;
        f->findChild<QTabWidget*>("pgcDetail")->setCurrentIndex(page);
        dlg.reset(f);
    } else if (which == "addition" || which == "barcode") {
        auto* f = new TAdditionInfoDialog(nullptr);
        // Paper kind 0 reduces the same dialog to its barcode part, while kind 2 shows the item
        // lists too.
        f->SetPaperKind(which == "addition" ? 2 : 0);
        f->SetDataSource(1);
        f->SetItemKind(0, 3);
        f->SetItemKind(1, 4);
        f->SetItemText(2, text::Sjis("お得意様"));
        f->SetItemChecked(3, false);
        f->SetBarcodeSize(1);
        dlg.reset(f);
    } else {
        // Any word not matched above ends up here, not only "font".
        auto* f = new TLayoutFontDialog(nullptr);
        AppFont font;
        // The leading @ names the vertical variant of the face, which lets the dialog show how it
        // treats one.
        font.font.setFamily(QString::fromUtf8("@ＭＳ 明朝"));
        font.charset = kShiftJisCharset;
        font.color = Rgb(0x20, 0x40, 0xC0);
        f->SetSampleFont(font);
        dlg.reset(f);
    }
    // A timed close counts as a cancel, so the program then ends with 1. Only an accepted dialog
    // gives 0.
    if (seconds > 0) QTimer::singleShot(seconds * 1000, dlg.get(), &QDialog::reject);
    return dlg->exec() == QDialog::Accepted ? 0 : 1;
}
