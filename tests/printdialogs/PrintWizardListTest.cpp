// The address print wizard over the list window's open book: the entries it counts come from the
// list's rows and selection and the book's print targets; opened again after a preview it shows
// the page and copies it had. With QV_SHOT_DIR set it leaves pictures of its pages there.
#include <algorithm>

#include <QApplication>
#include <QBuffer>
#include <QLabel>
#include <QScreen>

#include <gtest/gtest.h>

#include "platform/testing/FakePrinter.h"
#include "tests/app/ListWindowFixture.h"
#include "printdialogs/LytPrt.h"
#include "printdialogs/core/PrtData.h"
#include "printdialogs/core/PrtEdits.h"
#include "printdialogs/PrtMenu.h"
#include "printdialogs/PrtOpen.h"
#include "printdialogs/PrtSave.h"
#include "platform/testing/ScriptedMessageBox.h"

namespace {

using namespace qv;
using namespace qv::list_window_testing;

// Runs the print wizard over a real list window whose table lies on disk, with a printer service
// that holds one fake device. The fixture stores print targets before a test opens the window, and
// builds wizards that are already prepared. The main test takes one wizard as far as a preview
// request, destroys it, and opens a second to see its state come back. The picture test only saves
// images, and is skipped unless an environment variable names a folder for them.
class WizardOverListWindow : public ListWindow {
protected:
    ScriptedMessageBox box;
    std::unique_ptr<PrinterService> service;
    // Declared after the service so that it is destroyed first, while the service it was given
    // still exists.
    std::unique_ptr<ScopedPrinterService> scope;

    // Runs once the base fixture is built and before the test body calls Open(), so the window
    // finds these targets already in the table.
    WizardOverListWindow() {
        // 印刷 for RecNo 1 and 3, 除外 for RecNo 2.
        table::Table t(fs::path(G().gAdrsPath) / "取引先" / kAdrsTableName);
        t.Open(kBuiltInTablePassword);
        // Records 4 to 6 are not touched here, which leaves one excluded entry among the six.
        for (auto [recNo, target] : {std::pair{1, 1}, {2, 2}, {3, 1}}) {
            EXPECT_TRUE(t.FindKey({recNo}));
            t.Edit();
            t.SetInteger("PrintTarget", target);
            t.Post();
        }
        // Closed before the window opens the same table for itself.
        t.Close();
        std::vector<std::unique_ptr<IPrinterDevice>> devices;
        devices.push_back(std::make_unique<FakePrinterDevice>());
        service = std::make_unique<PrinterService>(std::move(devices), 0);
        scope = std::make_unique<ScopedPrinterService>(*service);
    }

    // Everything the wizard depends on is set before Prepare(); afterPreview decides whether it
    // takes up the page and copies it kept.
    std::unique_ptr<TLayoutPrintDialog> Wizard(bool afterPreview) {
        auto w = std::make_unique<TLayoutPrintDialog>(window.get(), MakeLayoutPrintRows(*window));
        w->SetDataPage(true);
        w->SetPaperKind(kPaperLabel);
        w->SetLabelsPerSheet(12);
        w->SetContentRect({10, 10, 200, 100});
        w->AfterPreview = afterPreview;
        w->Prepare();
        return w;
    }

    static void Shot(QWidget& w, const char* name) {
        const QByteArray dir = qgetenv("QV_SHOT_DIR");
        if (dir.isEmpty()) return;
        w.show();
        w.adjustSize();
        // Handling one event can post others, such as layout and paint requests after show(), so a
        // few rounds are run before the picture is taken.
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
        w.grab().save(QString::fromUtf8(dir) + "/" + name + ".png");
    }
};

TEST_F(WizardOverListWindow, CountsTheBooksEntriesAndRemembersPageAndCopies) {
    Open();
    // The rows and counts below rest on six records, so the test stops here if the book differs.
    ASSERT_EQ(window->GetRecordCount(), 6);
    window->SelectRow(0, true, true);
    window->SetSelected(2, true);
    window->SetSelected(4, true);
    {
        auto w = Wizard(false);
        w->ChooseRange(kRangeSelected);
        EXPECT_EQ(w->DataList().size(), 3u);
        w->ChooseRange(kRangeAll);
        w->ChooseLimit(kLimitPrintOnly);
        // The data list follows the window's order, which need not be the order of record numbers,
        // so a sorted copy is compared.
        std::vector<std::int32_t> sorted = w->DataList();
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, (TDataList{1, 3}));
        w->ChooseLimit(kLimitNoExcluded);
        // Entries without a target stay in; only record 2 drops out, 6 - 1 = 5.
        EXPECT_EQ(w->DataList().size(), 5u);
        Shot(*w, "wizard-data");
        w->NextPage();
        auto* copies = w->findChild<TPrtNumberEdit*>("edCopy");
        copies->Editor()->setText("2");
        // Takes over the typed text, clamps it and notifies the wizard; setText() on the inner
        // editor alone would not.
        copies->ApplyText();
        auto* prints = w->findChild<TPrtNumberEdit*>("edLabelCount");
        prints->Editor()->setText("3");
        prints->ApplyText();
        // 5 entries x 3 prints from piece 1 on 12-piece sheets: 2 sheets, twice.
        EXPECT_EQ(w->findChild<QLabel*>("lblSheets")->text(), QStringLiteral("4 枚"));
        Shot(*w, "wizard-printer");
        w->PreviewClicked();
        EXPECT_TRUE(w->PreviewRequested);
    }
    // The first wizard is gone by now, so what this one shows was kept outside the dialog.
    auto again = Wizard(true);
    EXPECT_EQ(again->Page(), 1);
    EXPECT_EQ(again->findChild<TPrtNumberEdit*>("edCopy")->Value(), 2);
    // Four also needs the print count of 3 back: at one print an entry, even six entries would fit
    // one 12-piece sheet, and two copies would give 2.
    EXPECT_EQ(again->SheetCountValue(), 4);
    EXPECT_EQ(service->Copies(), 2);
}

TEST_F(WizardOverListWindow, DialogPictures) {
    if (qgetenv("QV_SHOT_DIR").isEmpty()) GTEST_SKIP() << "pictures only with QV_SHOT_DIR";
    G().gLayoutPath = G().gDataPath + "Layout/";
    // The open and save dialogs list this folder, so it is filled before they are given their
    // kind.
    fs::create_directories(G().gLayoutPath);
    QImage image(300, 200, QImage::Format_RGB32);
    image.fill(QColor(230, 240, 255));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    for (const char* name : {"年賀状 2027", "暑中見舞い", "Invitation"})
        WritePrintDataHead(fs::path(G().gLayoutPath) / (std::string(name) + ".gpl"), PrintDataKind::Layout, 600,
                           jpeg.toStdString());
    TPrintMenuDialog menu;
    menu.SetKind(0);
    menu.SetChoice(2);
    Shot(menu, "menu");
    TPrintDataOpenDialog open;
    open.SetFileKind(0);
    open.SetCurrentTitle(text::Sjis("暑中見舞い"));
    Shot(open, "open");
    TPrintDataSaveDialog save;
    save.SetFileKind(0);
    save.SetCurrentTitle("Invitation");
    Shot(save, "save");
}

}  // namespace
