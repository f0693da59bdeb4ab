/*
 * Drives the dialogs that ProgramDialogs hands out purely through their interfaces, putting values
 * in with a setter and reading them back with the matching getter. One TDataFormSetting goes into
 * both the layout detail and the data format dialog, which shows which of its fields either one
 * carries.
 */
#include <gtest/gtest.h>

#include <QWidget>

#include "printmodel/FigureRect.h"
#include "editors/ProgramDialogs.h"

namespace {

using namespace qv;

// The editors reach the real dialogs through their contracts alone.
TEST(ProgramDialogs, TheRealDialogsAnswerThroughTheContracts) {
    QWidget editor;
    ProgramDialogs dialogs(&editor, nullptr, nullptr);

    TDataFormSetting record;
    record.SetNameSize(5);
    record.SetPostRatio(2);
    record.SetPosMark(2);
    const std::unique_ptr<ILayoutDetailDialog> detail = dialogs.LayoutDetailDialog();
    detail->SetPaperKind(0);
    detail->SetLayoutDetail(record);
    // Read into a fresh record: reusing the input, whose PosMark is 2, would hide that this dialog
    // leaves the field out.
    TDataFormSetting back;
    detail->GetLayoutDetail(back);
    EXPECT_EQ(back.NameSize(), 5);
    EXPECT_EQ(back.PostRatio(), 2);
    EXPECT_EQ(back.PosMark(), 0);  // the data format is not the detail dialog's

    const std::unique_ptr<IDataFormDialog> format = dialogs.DataFormDialog();
    format->SetDataFormat(record);
    TDataFormSetting formatBack;
    format->GetDataFormat(formatBack);
    EXPECT_EQ(formatBack.PosMark(), 2);
    // The reverse split: the 5 that went in does not come back from the format dialog.
    EXPECT_EQ(formatBack.NameSize(), 0);

    TFigureRect figure;
    figure.SetLineWidth(4);
    const std::unique_ptr<IFigureSettingDialog> figureDialog = dialogs.FigureSettingDialog();
    figureDialog->LoadFromRect(figure);
    EXPECT_EQ(figureDialog->EditRect().LineWidth(), 4);

    const std::unique_ptr<ISenderForm> sender = dialogs.SenderForm();
    sender->SetSenderRecNo(12);
    EXPECT_EQ(sender->GetSenderRecNo(), 12);
}

}  // namespace
