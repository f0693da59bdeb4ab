// 追加情報の設定 (バーコードの設定 on postcards and envelopes): whether the postal customer barcode
// is printed and in which size, and the four additional items of labels and cards, each a listed
// kind of data or a free text.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;

#include "printdialogs/core/EditorContracts.h"

namespace qv {

// One entry of the item lists: its text (CP932) and the kind code the additional-item frames take.
struct TAdditionEntry {
    std::string text;
    int code;
};
// The entries for a paper kind (0 postcard, 1 envelope, 2 label, 3 card) and a data source (1 the
// address book, 2 the sender table), with the address book's eight keyword item names.
std::vector<TAdditionEntry> AdditionEntries(std::uint8_t paperKind, std::uint8_t dataSource,
                                            const std::array<std::string, 8>& keywordNames);

class TAdditionInfoDialog : public QDialog, public IAdditionInfoDialog {
    Q_OBJECT
public:
    // Shown modally (the editors' contract).
    int Execute() override { return exec(); }
    static constexpr int kHelpContext = 116;
    static constexpr int kItemCount = 4;
    static constexpr int kItemChars = 50;
    // Size index 0-3: 8, 9, 10 and 11 points.
    static constexpr int kLargestBarcodeSize = 3;

    explicit TAdditionInfoDialog(QWidget* owner);

    void SetPaperKind(std::uint8_t kind) override;
    // Fills the item lists; call after SetPaperKind. Keyword names come from the settings.
    void SetDataSource(std::uint8_t source) override;
    std::uint8_t PaperKind() const { return paperKind_; }
    std::uint8_t DataSource() const { return dataSource_; }

    // Items 0, 1, 2, else 3.
    bool GetItemChecked(int item) const override;
    void SetItemChecked(int item, bool on) override;
    // The kind code of the chosen entry; 0 when none is chosen or the item is not 0-3.
    int GetItemKind(int item) const override;
    // Chooses the entry with code; none when no entry has it.
    void SetItemKind(int item, int code) override;
    // The typed text without its outer blanks when no entry is chosen, else empty.
    std::string GetItemText(int item) const override;
    void SetItemText(int item, const std::string& text) override;

    bool GetBarcode() const override;
    void SetBarcode(bool on) override;
    // The chosen size index; 0 when no size is offered.
    int GetBarcodeSize() const override;
    // Chooses min(size, the largest size offered).
    void SetBarcodeSize(std::uint8_t size) override;
    // No barcode fits the paper: unchecked, disabled and without sizes.
    void DisableBarcode(bool disable) override;
    // The largest size index that fits the paper; larger sizes leave the list.
    void SetMaxBarcodeSize(std::uint8_t size) override;
    std::uint8_t MaxBarcodeSize() const { return maxBarcodeSize_; }

private:
    // The barcode part alone, for papers without additional items.
    void ReduceToBarcode();
    void BarcodeClicked();
    void ItemClicked(int item);

    std::uint8_t paperKind_ = 0;
    std::uint8_t dataSource_ = 0;
    std::uint8_t maxBarcodeSize_ = kLargestBarcodeSize;

    QCheckBox* ckbBarcode_;
    QGroupBox* gbxBarcode_;
    QLabel* lblBarcodeSize_;
    QComboBox* cbxBarcodeSize_;
    QGroupBox* gbxItems_;
    std::array<QCheckBox*, kItemCount> ckbItems_{};
    std::array<QComboBox*, kItemCount> cbxItems_{};
    // The item's text was typed (or set as free text) after an entry was chosen.
    std::array<bool, kItemCount> typed_{};
};

}  // namespace qv
