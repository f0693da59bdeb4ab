// フォント・配置の詳細設定: the second half of a layout's data-format record (the largest character
// sizes, the company lines' size ratios, alignments, joint names, line breaks and spacing), the
// choice between automatic and manual layout of the fixed frames and, in manual layout, which of
// them are printed. The editors set everything through the setters and read it back after OK.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include <QDialog>

#include "printdialogs/core/EditorContracts.h"
#include "platform/stream/DataFormSetting.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QRadioButton;
class QTabWidget;

namespace qv {

class TExTrackBar;

class TLayoutDetailDialog : public QDialog, public ILayoutDetailDialog {
    Q_OBJECT
public:
    // Shown modally (the editors' contract).
    int Execute() override { return exec(); }
    static constexpr int kPageCount = 3;
    static constexpr int kHelpFonts = 112;   // the first two pages
    static constexpr int kHelpPlacing = 113;  // 配置
    // Settings file, the page shown last.
    static constexpr const char* kSection = "PRINTFORM";
    static constexpr const char* kPageKey = "Detail";
    // The size ratio of each list entry to the name, in tenths.
    static constexpr std::array<int, 6> kRatios = {10, 9, 8, 7, 6, 5};
    // What a ratio index outside the list reads back as: company, department, post.
    static constexpr std::array<int, 3> kDefaultRatios = {3, 4, 5};

    explicit TLayoutDetailDialog(QWidget* owner);

    // 0 postcard, 1 envelope, 2 label, 3 business card.
    void SetPaperKind(std::uint8_t kind);
    // 1 manual layout, 0 automatic.
    void SetManualLayout(std::uint8_t manual);
    // Which items apply in manual layout: 0 addressee and sender, 1 addressee only, 2 sender only.
    void SetSides(std::uint8_t sides);
    void SetDesignMode(bool design);
    std::uint8_t ManualLayout() const { return manualLayout_; }
    std::uint8_t PaperKind() const { return paperKind_; }

    // Bytes 60-100 of the record.
    void SetLayoutDetail(const TDataFormSetting& detail);
    // Writes bytes 60-100 of detail; the others stay.
    void GetLayoutDetail(TDataFormSetting& detail) const;

    // The printed items of manual layout. Address lines 0, 1, else 2; contacts 0, 1, 2, else 3.
    bool GetPosVisible() const;
    void SetPosVisible(bool on);
    bool GetAddressVisible(int line) const;
    void SetAddressVisible(int line, bool on);
    bool GetNameVisible() const;
    void SetNameVisible(bool on);
    bool GetCorpVisible() const;
    void SetCorpVisible(bool on);
    bool GetDptmntVisible() const;
    void SetDptmntVisible(bool on);
    bool GetPostVisible() const;
    void SetPostVisible(bool on);
    bool GetSenderPosVisible() const;
    void SetSenderPosVisible(bool on);
    bool GetSenderAddressVisible(int line) const;
    void SetSenderAddressVisible(int line, bool on);
    bool GetSenderNameVisible() const;
    void SetSenderNameVisible(bool on);
    bool GetSenderCorpVisible() const;
    void SetSenderCorpVisible(bool on);
    bool GetSenderDptmntVisible() const;
    void SetSenderDptmntVisible(bool on);
    bool GetSenderPostVisible() const;
    void SetSenderPostVisible(bool on);
    bool GetSenderAdditionVisible(int contact) const;
    void SetSenderAdditionVisible(int contact, bool on);

    // Moves slider straight to the step under a click at x (the sliders' shared click handler).
    void SliderClicked(TExTrackBar* slider, int x);

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // One slider with its caption and the 小 and 大 at its ends.
    struct SizeRow {
        QLabel* caption;
        QLabel* small;
        TExTrackBar* slider;
        QLabel* large;
    };
    enum SizeIndex { kName, kAddress, kAddition, kSendName, kSendAddress, kSendAddition };

    QWidget* BuildItemsPage();
    QWidget* BuildFontPage();
    QWidget* BuildPlacingPage();
    SizeRow MakeSizeRow(QWidget* parent, const char* caption, const char* name);
    // The automatic-layout box's consequences (checked: automatic).
    void ApplyAuto(bool automatic);
    void PageChanged(int page);
    void EnableRow(const SizeRow& row, bool enabled);

    std::uint8_t paperKind_ = 0;
    std::uint8_t manualLayout_ = 0;
    std::uint8_t sides_ = 0;

    QTabWidget* pgcDetail_ = nullptr;
    QCheckBox* ckbAuto_ = nullptr;
    // 郵便番号, 住所１-３, 名前, 会社名, 部署, 役職
    std::array<QCheckBox*, 8> items_{};
    std::array<QCheckBox*, 8> senderItems_{};
    std::array<QCheckBox*, 4> additions_{};
    QLabel *lblItemsAddressee_ = nullptr, *lblItemsSender_ = nullptr;

    QLabel *lblSizeAddressee_ = nullptr, *lblSizeSender_ = nullptr;
    std::array<SizeRow, 6> sizes_{};
    QLabel *lblRatioName_ = nullptr, *lblNameRatio_ = nullptr;
    std::array<QLabel*, 3> lblRatios_{};
    std::array<QComboBox*, 3> ratios_{};

    QLabel *lblAlign_ = nullptr, *lblSendAlign_ = nullptr;
    std::vector<QRadioButton*> align_, sendAlign_, joint_;
    QCheckBox *ckbCorpBreak_ = nullptr, *ckbCharSpace_ = nullptr;
};

}  // namespace qv
