// The list printing window: the columns, title, date and page number, font, margins, ruled lines
// and colours, which records, copies and printer of a printed list of the open address book; it
// opens the preview and prints. The rules live in ListPrt, ListPrtRender and ListPrtSettings; this
// class shows them and passes the user's actions on.
#pragma once

#include <memory>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "LPPrevw.h"
#include "ListPrtSettings.h"
#include "ListWindowForms.h"

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTableWidget;
class QToolButton;

namespace qv {

class TPrinterInfo;
class TPrtNumberEdit;

class TListPrint : public QWidget, public IListPrint, public IListPreviewSource {
    Q_OBJECT
public:
    // rows: the address list's rows; listItems: the print items of the columns the list shows.
    TListPrint(QWidget* owner, std::unique_ptr<IListPrintRows> rows, std::vector<int> listItems);
    ~TListPrint() override;

    // IListPrint
    void UpdateDataRange() override;
    void UpdateKeywordNames() override;
    void UpdateProtectMemoNames() override;
    void RefreshPreview() override;
    void UpdateListLayoutTemplate() override;

    // The window's state as tests and the preview read it.
    const TLayoutInfo& Layout() const { return layout_; }
    const TListPrintColumns& Columns() const { return editor_.Columns; }
    const TDataRange& Range() const { return range_; }
    int RecordCount() const { return recordCount_; }
    int RecordsPerPage() const { return recordsPerPage_; }
    int SheetCount() const { return sheetCount_; }
    TListPrintPreview* Preview() const { return preview_; }

    void ShowPage(int page);
    void CollectLayout();
    // False after a message when a file could not be written.
    bool WriteSettings();
    void UpdateCount();
    void CalcRecordsPerPage();
    // The print button's work; the pages drawn (0 when stopped or nothing printed).
    int PrintList();
    void TogglePreview();
    // Chooses a template by its entry in the template-name box (of the chosen type).
    void SelectTemplate(int index);

    // IListPreviewSource
    const TLayoutInfo& PreviewLayout() const override { return layout_; }
    const TListPrintColumns& PreviewColumns() const override { return editor_.Columns; }
    const TItemFormats& PreviewFormats() const override { return formats_; }
    IListPrintRows& PreviewRows() override { return *rows_; }
    int PreviewBeginPos() const override { return range_.BeginPos; }
    int PreviewEndPos() const override { return range_.EndPos; }
    const TPrinterInfo& PreviewPrinter() const override { return *printer_; }
    int PreviewRecordCount() const override { return recordCount_; }
    int PreviewRecordsPerPage() const override { return recordsPerPage_; }
    bool PreviewMasksProtected() const override;
    void PreviewShown(bool shown) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* BuildContentsPage();
    QWidget* BuildFormatPage();
    QWidget* BuildLinesPage();
    QWidget* BuildRangePage();
    void InitControls();
    void ReadPrinterPanels();
    void FillTemplateTypes();
    void FillTemplateNames();
    bool CustomChosen() const;
    void SaveTemplate();
    void DeleteTemplate();
    void FillItemList();
    void FillColumnList(int selectRow);
    void ColumnsChanged(int selectRow);
    void UpdateColumnButtons();
    void FillColorList(int select);
    void UpdateHeaderPanel();
    void UpdateSample();
    void UpdateLineButtons();
    void PressLine(TLineButton button);
    void DataSelectChosen(int option);
    void RangeTyped(bool begin, int value);
    // A setting changed: written into the layout and shown when the preview is open.
    void SettingChanged();
    void ChooseColor(bool header);
    void WritePosition();
    void ShowMessage(const std::string& text, unsigned flags);
    // A drag from the item list over the chosen-column list; true when handled.
    bool DragOntoColumns(QEvent* event);
    // Enter in the controls whose Enter goes elsewhere than the next control; true when handled.
    bool EnterMovesSpecially(QWidget* w);

    std::unique_ptr<IListPrintRows> rows_;
    std::vector<int> listItems_;
    std::unique_ptr<TPrinterInfo> printer_;
    TItemFormats formats_;
    TListTemplates templates_;
    TColumnEditor editor_;
    TLayoutInfo layout_;
    TRuledLines lines_;
    TDataRange range_;
    int recordsPerPage_ = 0, recordCount_ = 0, sheetCount_ = 0;
    int page_ = 0;
    QPointer<TListPrintPreview> preview_;
    bool filling_ = false;

    QStackedWidget* pages_ = nullptr;
    QButtonGroup* pageButtons_ = nullptr;
    // 印刷内容
    QComboBox* cbTemplateType_ = nullptr;
    QComboBox* cbTemplate_ = nullptr;
    QListWidget* lbItem_ = nullptr;
    QTableWidget* lvColumn_ = nullptr;
    QToolButton *btnAdd_ = nullptr, *btnRemove_ = nullptr, *btnClear_ = nullptr, *btnUp_ = nullptr, *btnDown_ = nullptr;
    QToolButton *btnSaveTpl_ = nullptr, *btnDeleteTpl_ = nullptr;
    TPrtNumberEdit* edWidth_ = nullptr;
    QComboBox* cbAlign_ = nullptr;
    QCheckBox* chkIgnoreTdfkn_ = nullptr;
    QLineEdit* edTitle_ = nullptr;
    QComboBox* cbTitlePos_ = nullptr;
    QCheckBox* chkDate_ = nullptr;
    QDateEdit* dtDate_ = nullptr;
    QComboBox *cbDatePosX_ = nullptr, *cbDatePosY_ = nullptr;
    QCheckBox* chkPage_ = nullptr;
    QComboBox *cbPageType_ = nullptr, *cbPagePosX_ = nullptr, *cbPagePosY_ = nullptr;
    bool titleWasEmpty_ = true;
    // 書式
    QListWidget* lbFont_ = nullptr;
    QComboBox* cbSize_ = nullptr;
    QCheckBox *chkBold_ = nullptr, *chkItalic_ = nullptr;
    QLabel *pnlCharset_ = nullptr, *pnlSample_ = nullptr;
    QComboBox* cbRows_ = nullptr;
    TPrtNumberEdit *edMarginX_ = nullptr, *edMarginY_ = nullptr;
    QLabel* lblPerPage_ = nullptr;
    // 罫線・色
    QListWidget* grdLineType_ = nullptr;
    QToolButton* btnLine_[6] = {};
    QWidget* pnlLineSample_ = nullptr;
    TPrtNumberEdit* edInterval_ = nullptr;
    QLabel* pnlHeaderColor_ = nullptr;
    QListWidget* lbColor_ = nullptr;
    // 範囲・プリンター
    QRadioButton* rbSelect_[3] = {};
    TPrtNumberEdit *edBegin_ = nullptr, *edEnd_ = nullptr;
    QLabel* lblCount_ = nullptr;
    TPrtNumberEdit* edCopies_ = nullptr;
    QLabel* lblSheets_ = nullptr;
    QLabel *pnlPrinter_ = nullptr, *pnlPaper_ = nullptr, *pnlOrientation_ = nullptr;
    // bottom
    QPushButton *btnPreview_ = nullptr, *btnSave_ = nullptr, *btnPrint_ = nullptr, *btnClose_ = nullptr;
};

// The list window's maker of the window: its rows and shown columns from the program's list window.
QWidget* MakeListPrint(QWidget* owner);
// Adds the maker to the program's form factory.
void RegisterListPrintForms();

}  // namespace qv
