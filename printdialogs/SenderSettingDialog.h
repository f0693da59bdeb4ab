// The sender-block settings dialog of the message-side design editor (差出人情報の表示設定): which
// sender fills the block, vertical or horizontal writing, the font with bold, italic and colour,
// and the decorative frame, shown live on a copy of the editor's block in a square preview. The
// block is filled from the sender table by the editors' sender fill, handed in as PreviewFill.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include <QDialog>

#include "platform/stream/DataFormSetting.h"
#include "printmodel/SenderRect.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QRadioButton;
class QTabWidget;

namespace qv {

class IEditorAddressList;
class TColorPanel;
class TFramePage;

// Fills block (already emptied) from the sender row whose RecNo is senderRecNo, by format.
using SenderPreviewFill =
    std::function<void(TSenderRect& block, std::int32_t senderRecNo, const TDataFormSetting& format)>;

class TSenderSettingDialog : public QDialog {
public:
    static constexpr int kHelpContext = 120;
    static constexpr int kPreviewSize = 239;

    // senders: the list window's senders (none: an empty list); settingsFile: where the open page
    // is kept (empty: Quvarn215.ini of the per-user data folder).
    TSenderSettingDialog(const IEditorAddressList* senders, SenderPreviewFill fill, QWidget* owner = nullptr,
                         std::filesystem::path settingsFile = {});
    ~TSenderSettingDialog() override;

    void SetSenderRect(const TSenderRect& block);
    void SetScale(int scale);
    TDataFormSetting DataForm{};
    TSenderRect& SenderRect() { return *block_; }

    // The sender choice, as a click on the list does: fill, title, repaint.
    void SenderChosen();
    void ShowFont();
    bool Updating() const { return updating_; }

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void BuildPreview();
    void DirectionChosen(int tag);
    void FontChosen();
    void StyleChanged();
    void PlaceBlock(const TRect& rect);
    void LoadPage();
    void SavePage();
    void Repaint();

    std::unique_ptr<TSenderRect> block_;
    SenderPreviewFill fill_;
    std::filesystem::path settingsFile_;
    bool updating_ = false;

    QComboBox* cbxSender_ = nullptr;
    QTabWidget* pages_ = nullptr;
    QListWidget* lstFont_ = nullptr;
    QLabel* lblCharset_ = nullptr;
    QCheckBox* cbBold_ = nullptr;
    QCheckBox* cbItalic_ = nullptr;
    TColorPanel* fontColor_ = nullptr;
    TFramePage* framePage_ = nullptr;
    std::vector<QRadioButton*> directions_;
    QWidget* preview_ = nullptr;
};

}  // namespace qv
