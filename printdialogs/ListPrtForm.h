// The list printing window: the columns, title, date and page number, font, margins, ruled lines
// and colours, which records, copies and printer of a printed list of the open address book; it
// opens the preview and prints. The rules live in ListPrt, ListPrtRender and ListPrtSettings, and
// what the window shows and changes in ListPrtModel; this class shows them and passes the user's
// actions on. Its pages are built in ListPrtPages.cpp.
#pragma once

#include <memory>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "printdialogs/LPPrevw.h"
#include "printdialogs/ListPrtModel.h"
#include "printdialogs/core/ListPrtSettings.h"
#include "app/listwindow/ListWindowForms.h"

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
    const TLayoutInfo& Layout() const { return model_->Layout(); }
    const TListPrintColumns& Columns() const { return model_->Columns(); }
    const TDataRange& Range() const { return model_->Range(); }
    int RecordCount() const { return model_->RecordCount(); }
    int RecordsPerPage() const { return model_->RecordsPerPage(); }
    int SheetCount() const { return model_->SheetCount(); }
    TListPrintPreview* Preview() const { return preview_; }

    void ShowPage(int page);
    // False (said, focus on the title) when the title holds a character CP932 lacks.
    bool TitleStorable();
    void CollectLayout();
    // The layout the controls show, with the parts the model keeps.
    TLayoutInfo ControlsLayout() const;
    // False after a message when a file could not be written.
    bool WriteSettings();
    void UpdateCount();
    void CalcRecordsPerPage();
    // The print button's work; the pages drawn (0 when stopped or nothing printed).
    int PrintList();
    void TogglePreview();
    // Chooses a template by its entry in the template-name box (of the chosen type).
    void SelectTemplate(int index);

    // The alignments as the column list and the position boxes name them.
    static constexpr const char* kAlignNames[] = {"左", "中央", "右"};
    // What the item list hands to the chosen list when an item is dragged: its item number.
    static constexpr const char* kItemMime = "application/x-quvarn-listprint-item";

    // IListPreviewSource
    const TLayoutInfo& PreviewLayout() const override { return model_->Layout(); }
    const TListPrintColumns& PreviewColumns() const override { return model_->Columns(); }
    const TItemFormats& PreviewFormats() const override { return model_->Formats(); }
    IListPrintRows& PreviewRows() override { return model_->Rows(); }
    int PreviewBeginPos() const override { return model_->Range().BeginPos; }
    int PreviewEndPos() const override { return model_->Range().EndPos; }
    const TPrinterInfo& PreviewPrinter() const override { return *printer_; }
    int PreviewRecordCount() const override { return model_->RecordCount(); }
    int PreviewRecordsPerPage() const override { return model_->RecordsPerPage(); }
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
    // The range's bounds and positions into its editors.
    void ShowRange();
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

    std::unique_ptr<TListPrintModel> model_;
    std::unique_ptr<TPrinterInfo> printer_;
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
