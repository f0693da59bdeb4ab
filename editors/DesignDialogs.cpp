// The program's background and sender-block dialogs as the design editor's commands see them,
// centred on the editor.
#include <QDialog>

#include "editors/AddressFillWindow.h"
#include "app/shared/WorkArea.h"
#include "printdialogs/BackImageDialog.h"
#include "editors/PictureCommands.h"
#include "editors/ProgramDialogs.h"
#include "printdialogs/SenderSettingDialog.h"

namespace qv {

namespace {

// Any result other than Accepted counts as a cancel, including closing the dialog with Escape; the
// commands test for exactly these two values.
int ModalResult(QDialog& dialog, const QWidget* owner) {
    CenterFormOnOwner(&dialog, owner);
    return dialog.exec() == QDialog::Accepted ? kModalOk : kModalCancel;
}

// Owns the dialog as a member, so it lives as long as the wrapper the command holds. BackImage
// returns a reference into that dialog, and the caller has to copy the background before releasing
// the wrapper.
class ProgramBackImageDialog final : public IBackImageDialog {
public:
    explicit ProgramBackImageDialog(QWidget* owner) : owner_(owner), dialog_(owner) { AttachImageTool(dialog_); }
    int Execute() override { return ModalResult(dialog_, owner_); }
    void SetBackImage(const TBackImage& background) override { dialog_.SetBackImage(background); }
    TBackImage& BackImage() override { return dialog_.BackImage(); }

private:
    QWidget* owner_;
    TBackImageDialog dialog_;
};

// Adapts the sender settings dialog in the same way; the block from SenderRect is also valid only
// while the wrapper lives.
class ProgramSenderSettingDialog final : public ISenderSettingDialog {
public:
    ProgramSenderSettingDialog(QWidget* owner, SenderPreviewFill fill)
        : owner_(owner), senders_(ProgramDataFillServices(owner)), dialog_(senders_.list, std::move(fill), owner) {}
    int Execute() override { return ModalResult(dialog_, owner_); }
    void SetSenderRect(const TSenderRect& block) override { dialog_.SetSenderRect(block); }
    void SetScale(int scale) override { dialog_.SetScale(scale); }
    void SetDataForm(const TDataFormSetting& format) override { dialog_.DataForm = format; }
    TSenderRect& SenderRect() override { return dialog_.SenderRect(); }

private:
    QWidget* owner_;
    // Must stay declared before dialog_: members are initialised in declaration order, and dialog_
    // is built from senders_.list.
    DataFillServices senders_;  // the list window's senders for the choice
    TSenderSettingDialog dialog_;
};

}  // namespace

std::unique_ptr<IBackImageDialog> ProgramDialogs::BackImageDialog() {
    return std::make_unique<ProgramBackImageDialog>(owner_);
}

std::unique_ptr<ISenderSettingDialog> ProgramDialogs::SenderSettingDialog(
    std::function<void(TSenderRect&, std::int32_t, const TDataFormSetting&)> fill) {
    // The fill callback is moved on into the dialog, which uses it for previews while it runs.
    return std::make_unique<ProgramSenderSettingDialog>(owner_, std::move(fill));
}

}  // namespace qv
