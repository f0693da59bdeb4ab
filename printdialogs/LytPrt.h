// The address print wizard: which address-book entries a layout prints (page one) and how the
// printer prints them (page two). It prints nothing itself: after OK the editor that opened it
// reads the chosen entries and settings through the getters and prints or previews.
// The rules live in LytPrtRules.h.
#pragma once

#include <memory>

#include <QDialog>

#include "printdialogs/core/EditorContracts.h"
#include "printdialogs/core/LytPrtRules.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QStackedWidget;

namespace qv {

class TAddressList;
class TPrtNumberEdit;

class TLayoutPrintDialog : public QDialog, public ILayoutPrintDialog {
    Q_OBJECT
public:
    // Shown modally (the editors' contract).
    int Execute() override { return exec(); }
    void SetAfterPreview(bool value) override { AfterPreview = value; }
    bool IsPreviewRequested() const override { return PreviewRequested; }
    bool IsPrinterChanged() const override { return PrinterChanged; }
    TLayoutPrintDialog(QWidget* owner, std::unique_ptr<ILayoutPrintRows> rows);
    ~TLayoutPrintDialog() override;

    // What the editor sets, in this order, before showing.
    void SetDataPage(bool value);
    void SetPaperKind(int kind);
    void SetLabelsPerSheet(int n);
    void SetContentRect(const TContentRect& rect);
    bool AfterPreview = false;

    // What the editor reads after OK.
    const TDataList& DataList() const { return dataList_; }
    void GetOffset(int& x, int& y) const;
    int GetFlap() const;
    bool GetReverse() const;
    int GetLabelStart() const;
    int GetLabelCount() const;
    bool GetLimitedPrinter() const;
    bool PreviewRequested = false;
    bool PrinterChanged = false;

    // The work done when the dialog is shown (tests call it without showing).
    void Prepare();
    // State as tests look at it.
    int Page() const;
    int SheetCountValue() const { return sheets_; }
    bool WarningShown() const;
    int RangeChoice() const { return range_; }
    int LimitChoice() const { return limit_; }

    // The buttons' work.
    void ChooseRange(int range);
    void ChooseLimit(int limit);
    void NextPage();
    void PriorPage();
    void PreviewClicked();
    void PrintClicked();
    void SetupClicked();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* BuildDataPage();
    QWidget* BuildPrinterPage();
    void ShowPage(int page);
    void RebuildDataList();
    void UpdateRangeControls();
    void RangeTyped(bool start, int value);
    void UpdateSheetCount();
    void CheckPrintableArea();
    void ReadPrinterPanels();
    void CopiesChanged(int copies);
    void OffsetMoved();
    bool WriteSettings();
    void MoveFocusOn(QWidget* from);

    std::unique_ptr<ILayoutPrintRows> rows_;
    int paperKind_ = kPaperPostcard;
    bool dataPage_ = true;
    bool multiUp_ = false;
    int pieces_ = 1;
    TContentRect content_;
    int range_ = -1, limit_ = kLimitNone;
    TRangeBounds bounds_;
    TDataList dataList_;
    int sheets_ = 0;
    bool prepared_ = false;
    bool updating_ = false;

    QStackedWidget* pages_ = nullptr;
    QRadioButton* rbRange_[4] = {};
    QRadioButton* rbLimit_[3] = {};
    TPrtNumberEdit *edStartRange_ = nullptr, *edEndRange_ = nullptr;
    QLabel *lblStartRange_ = nullptr, *lblEndRange_ = nullptr, *lblCount_ = nullptr;
    QPushButton *btnPreview1_ = nullptr, *btnNext_ = nullptr, *btnCancel1_ = nullptr;

    QLabel *pnlPrinter_ = nullptr, *pnlPaperSize_ = nullptr, *pnlOrientation_ = nullptr;
    QPushButton* btnSetup_ = nullptr;
    QScrollBar *scbHorz_ = nullptr, *scbVert_ = nullptr;
    QLabel *lblHorz_ = nullptr, *lblVert_ = nullptr;
    QGroupBox* gbEnvelope_ = nullptr;
    TPrtNumberEdit* edFlap_ = nullptr;
    QCheckBox* ckbReverse_ = nullptr;
    QGroupBox* gbSheet_ = nullptr;
    TPrtNumberEdit *edLabelStart_ = nullptr, *edLabelCount_ = nullptr, *edCopy_ = nullptr;
    QLabel* lblSheets_ = nullptr;
    QCheckBox* ckbLimitedPrinter_ = nullptr;
    QLabel* lblWarning_ = nullptr;
    QPushButton *btnBack_ = nullptr, *btnPreview2_ = nullptr, *btnPrint_ = nullptr, *btnCancel2_ = nullptr;
};

// The rows of the program's list window and the open book's print targets.
std::unique_ptr<ILayoutPrintRows> MakeLayoutPrintRows(TAddressList& list);

}  // namespace qv
