/*
 * Builds the concrete dialogs behind the editors' dialog interfaces, so that callers depend on the
 * interfaces alone. Every call makes a new dialog and hands its ownership to the caller; nothing
 * is cached, so no state passes from one opening to the next through this class. Most dialogs need
 * only the owner window, while the print wizard also gets the list's rows, and the sender and
 * QR-code dialogs get the data module.
 */
#include "editors/ProgramDialogs.h"

#include "printdialogs/core/AddInfo.h"
#include "printdialogs/core/DataFrm.h"
#include "printdialogs/FgrSet.h"
#include "printdialogs/IlstSet.h"
#include "printdialogs/core/LblFmt.h"
#include "printdialogs/LytDtl.h"
#include "printdialogs/core/LytFmt.h"
#include "printdialogs/LytFont.h"
#include "printdialogs/LytPrt.h"
#include "printdialogs/NewDesignDialog.h"
#include "printdialogs/PrtMenu.h"
#include "printdialogs/PrtOpen.h"
#include "printdialogs/PrtSave.h"
#include "printdialogs/QRCode.h"
#include "printdialogs/Sender.h"
#include "printdialogs/WordEdit.h"
#include "printdialogs/WordSet.h"

namespace qv {

// The owner and the data module are kept as plain pointers and not owned, so both must outlive
// this object. The rows function is moved in and may be empty.
ProgramDialogs::ProgramDialogs(QWidget* owner, std::function<std::unique_ptr<ILayoutPrintRows>()> rows,
                               TDMQuvarn215* dm)
    : owner_(owner), rows_(std::move(rows)), dm_(dm) {}

std::unique_ptr<INewLayoutDialog> ProgramDialogs::NewLayoutDialog() { return std::make_unique<TNewLayoutDialog>(owner_); }
std::unique_ptr<INewLabelDialog> ProgramDialogs::NewLabelDialog() { return std::make_unique<TNewLabelDialog>(owner_); }
std::unique_ptr<IPrintMenuDialog> ProgramDialogs::PrintMenuDialog() { return std::make_unique<TPrintMenuDialog>(owner_); }
// Opening and saving share one interface, so a caller can treat both alike; only the class made
// here differs.
std::unique_ptr<IPrintDataFileDialog> ProgramDialogs::OpenDialog() { return std::make_unique<TPrintDataOpenDialog>(owner_); }
std::unique_ptr<IPrintDataFileDialog> ProgramDialogs::SaveDialog() { return std::make_unique<TPrintDataSaveDialog>(owner_); }
std::unique_ptr<ILayoutPrintDialog> ProgramDialogs::LayoutPrintDialog() {
    // The rows are made anew for each wizard, which takes them over. An empty function is tested
    // first, because calling it would throw; the wizard then gets null.
    return std::make_unique<TLayoutPrintDialog>(owner_, rows_ ? rows_() : nullptr);
}
std::unique_ptr<ISenderForm> ProgramDialogs::SenderForm() { return std::make_unique<TSenderForm>(owner_, dm_); }
std::unique_ptr<IAdditionInfoDialog> ProgramDialogs::AdditionInfoDialog() {
    return std::make_unique<TAdditionInfoDialog>(owner_);
}
std::unique_ptr<IWordEditDialog> ProgramDialogs::WordEditDialog() { return std::make_unique<TWordEditDialog>(owner_); }
std::unique_ptr<IFigureSettingDialog> ProgramDialogs::FigureSettingDialog() {
    return std::make_unique<TFigureSettingDialog>(owner_);
}
std::unique_ptr<IQRCodeSettingDialog> ProgramDialogs::QRCodeSettingDialog() {
    // The pointer is passed on unchecked, as for the sender form, so a null data module reaches
    // the dialog as null.
    return std::make_unique<TQRCodeSettingDialog>(owner_, dm_);
}
std::unique_ptr<IIllustSettingDialog> ProgramDialogs::IllustSettingDialog() {
    return std::make_unique<TIllustSettingDialog>(owner_);
}
std::unique_ptr<IWordSettingDialog> ProgramDialogs::WordSettingDialog() {
    return std::make_unique<TWordSettingDialog>(owner_);
}
std::unique_ptr<ILayoutFontDialog> ProgramDialogs::LayoutFontDialog() { return std::make_unique<TLayoutFontDialog>(owner_); }
std::unique_ptr<ILayoutDetailDialog> ProgramDialogs::LayoutDetailDialog() {
    return std::make_unique<TLayoutDetailDialog>(owner_);
}
std::unique_ptr<IDataFormDialog> ProgramDialogs::DataFormDialog() { return std::make_unique<TDataFormDialog>(owner_); }
std::unique_ptr<INewDesignDialog> ProgramDialogs::NewDesignDialog() { return std::make_unique<TNewDesignDialog>(owner_); }

}  // namespace qv
