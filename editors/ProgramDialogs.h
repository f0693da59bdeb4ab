// The real dialogs behind the editors' contracts, each made with the editor window as owner.
#pragma once

#include <functional>
#include <memory>

#include "printdialogs/core/EditorContracts.h"

class QWidget;

namespace qv {

class TDMQuvarn215;

class ProgramDialogs final : public IEditorDialogs {
public:
    // rows: the list window's rows for the print wizard; dm: the data module whose sender table
    // the sender editor and the QR-code dialog read.
    ProgramDialogs(QWidget* owner, std::function<std::unique_ptr<ILayoutPrintRows>()> rows, TDMQuvarn215* dm);

    std::unique_ptr<INewLayoutDialog> NewLayoutDialog() override;
    std::unique_ptr<INewLabelDialog> NewLabelDialog() override;
    std::unique_ptr<IPrintMenuDialog> PrintMenuDialog() override;
    std::unique_ptr<IPrintDataFileDialog> OpenDialog() override;
    std::unique_ptr<IPrintDataFileDialog> SaveDialog() override;
    std::unique_ptr<ILayoutPrintDialog> LayoutPrintDialog() override;
    std::unique_ptr<ISenderForm> SenderForm() override;
    std::unique_ptr<IAdditionInfoDialog> AdditionInfoDialog() override;
    std::unique_ptr<IWordEditDialog> WordEditDialog() override;
    std::unique_ptr<IFigureSettingDialog> FigureSettingDialog() override;
    std::unique_ptr<IQRCodeSettingDialog> QRCodeSettingDialog() override;
    std::unique_ptr<IIllustSettingDialog> IllustSettingDialog() override;
    std::unique_ptr<IWordSettingDialog> WordSettingDialog() override;
    std::unique_ptr<ILayoutFontDialog> LayoutFontDialog() override;
    std::unique_ptr<ILayoutDetailDialog> LayoutDetailDialog() override;
    std::unique_ptr<IDataFormDialog> DataFormDialog() override;
    std::unique_ptr<INewDesignDialog> NewDesignDialog() override;
    // The design editor's background and sender-block dialogs (DesignDialogs.cpp).
    std::unique_ptr<IBackImageDialog> BackImageDialog() override;
    std::unique_ptr<ISenderSettingDialog> SenderSettingDialog(
        std::function<void(TSenderRect&, std::int32_t, const TDataFormSetting&)> fill) override;

private:
    QWidget* owner_;
    std::function<std::unique_ptr<ILayoutPrintRows>()> rows_;
    TDMQuvarn215* dm_;
};

}  // namespace qv
